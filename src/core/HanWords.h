#pragma once
// Common words of two Chinese characters, for telling which reading of a text's bytes is Chinese.

namespace kx {

// About 2,600 common words of two characters of everyday text, in simplified forms, UTF-8, each
// followed by a blank ("我们 因为 今天 ..."): the traditional forms of a word are its words too.
const char* HanCommonWords();

}  // namespace kx
