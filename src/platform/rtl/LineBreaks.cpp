#include "platform/rtl/LineBreaks.h"

namespace kx {

bool BreaksAnywhere(char32_t c) {
  // Hangul letters, and everything from the CJK radicals on: ideographs, kana, Hangul
  // syllables, CJK punctuation, full-width forms, the ideographs beyond the basic plane. A lone
  // surrogate unit (a broken text) is no character of those scripts.
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && !(c >= 0xD800 && c <= 0xDFFF));
}

bool LineMayBreakBetween(char32_t before, char32_t after) {
  return before == U' ' || BreaksAnywhere(before) || BreaksAnywhere(after);
}

}  // namespace kx
