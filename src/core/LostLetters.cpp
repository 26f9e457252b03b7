#include "core/LostLetters.h"

#include <utility>

#include "core/TextRoutines.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// A letter that shows nothing of its own or changes how the text around it shows: a control, a
// format control (the bidirectional marks, embeddings, overrides and isolates, zero-width spaces
// and joiners, the byte-order mark), a line or paragraph separator, a variation selector or a
// combining mark (which would sit on the letter before it, the message's own).
bool ShownByCodeOnly(char32_t c) {
  static const std::pair<char32_t, char32_t> kRanges[] = {
      {0x0000, 0x001F},   {0x007F, 0x009F},   {0x00AD, 0x00AD},   {0x0300, 0x036F},
      {0x0483, 0x0489},   {0x0591, 0x05BD},   {0x05BF, 0x05BF},   {0x05C1, 0x05C2},
      {0x05C4, 0x05C5},   {0x05C7, 0x05C7},   {0x0600, 0x0605},   {0x0610, 0x061A},
      {0x061C, 0x061C},   {0x064B, 0x065F},   {0x0670, 0x0670},   {0x06D6, 0x06DD},
      {0x06DF, 0x06E4},   {0x06E7, 0x06E8},   {0x06EA, 0x06ED},   {0x070F, 0x070F},
      {0x0711, 0x0711},   {0x0730, 0x074A},   {0x0900, 0x0903},   {0x093A, 0x093C},
      {0x093E, 0x094F},   {0x0951, 0x0957},   {0x0962, 0x0963},   {0x0E31, 0x0E31},
      {0x0E34, 0x0E3A},   {0x0E47, 0x0E4E},   {0x180B, 0x180F},   {0x1AB0, 0x1AFF},
      {0x1DC0, 0x1DFF},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
      {0x20D0, 0x20FF},   {0x302A, 0x302F},   {0x3099, 0x309A},   {0xFE00, 0xFE0F},
      {0xFE20, 0xFE2F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x1D167, 0x1D169},
      {0x1D173, 0x1D182}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
  };
  for (const auto& [from, to] : kRanges)
    if (c >= from && c <= to) return true;
  return false;
}

}  // namespace

std::string LettersOutsideCodePage(std::string_view utf8) {
  std::string lost;
  for (size_t i = 0; i < utf8.size();) {
    const size_t from = i;
    DecodeUtf8Char(utf8, i);
    const std::string_view letter = utf8.substr(from, i - from);
    if (CodePageHoldsText(CP_GBK, Utf8ToWide(letter))) continue;
    size_t at = 0;
    const char32_t code = DecodeUtf8Char(letter, at);
    // With its code: a font of the screen may have no picture of it. A letter that would turn
    // the message around or sit on its neighbour is named by its code alone.
    const std::string named = Format("(U+%.4X)", {Integer(code)});
    const std::string entry = ShownByCodeOnly(code) ? named.substr(1, named.size() - 2)
                                                    : std::string(letter) + named;
    if (("、" + lost + "、").find("、" + entry + "、") != std::string::npos) continue;
    lost += (lost.empty() ? "" : "、") + entry;
  }
  return lost;
}

std::string LostLettersMessage(const std::string& place, std::string_view utf8) {
  const std::string lost = LettersOutsideCodePage(utf8);
  if (lost.empty()) return std::string();
  return Format("%s中的“%s”不能存入合同：%s只能存国标码 (GBK) 中的字。请删去或换用别的字。", {place, lost, place});
}

bool LettersFitCodePage(const std::string& place, std::string_view utf8) {
  const std::string message = LostLettersMessage(place, utf8);
  if (message.empty()) return true;
  Services().Dialogs->MessageBox(message, "信息", MB_OK | MB_ICONWARNING);
  return false;
}

}  // namespace kx
