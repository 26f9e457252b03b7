#pragma once
// Letters a stored form kept in the code page (GBK) cannot hold: named for the person before the
// text is taken, where a stored form can hold only GBK (the page setup's header and footer, a
// table's name, a chart's texts).
#include <string>
#include <string_view>

namespace kx {

// The letters of a UTF-8 text that GBK cannot hold, each once, in the order they come, each with
// its code ("한(U+D55C)"), separated by "、"; a control, a format control or a combining mark by
// its code alone ("U+202E"), so that it cannot turn the message around or sit on its neighbour.
std::string LettersOutsideCodePage(std::string_view utf8);

// The message that names them for a text of Place ("复选框的标题"): "<Place>中的“<letters>”不能存入
// 合同：<Place>只能存国标码 (GBK) 中的字。请删去或换用别的字。"; empty when GBK holds every letter.
std::string LostLettersMessage(const std::string& place, std::string_view utf8);

// Shows that message when there is one (a warning box); true when GBK holds every letter, so that
// the text may be taken.
bool LettersFitCodePage(const std::string& place, std::string_view utf8);

}  // namespace kx
