#pragma once
// UTF-16 text by character: a character beyond U+FFFF is a pair of units, a lead (D800-DBFF) and
// a trail (DC00-DFFF). A unit of either range without its partner is a character of its own (a
// broken text), never half of one.
#include <string_view>

namespace kx {

constexpr bool IsLeadSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsTrailSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Whether unit I is the trail of a pair whose lead stands at I - 1.
inline bool IsPairTrailAt(std::u16string_view text, size_t i) {
  return i > 0 && i < text.size() && IsTrailSurrogate(text[i]) && IsLeadSurrogate(text[i - 1]);
}

// The character that begins at unit I (I < size): the code point of a pair whose lead is there,
// else the unit itself. Units, when given, receives the units the character takes (1 or 2).
inline char32_t WideCharAt(std::u16string_view text, size_t i, size_t* units = nullptr) {
  const char16_t c = text[i];
  if (IsLeadSurrogate(c) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
    if (units) *units = 2;
    return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
  }
  if (units) *units = 1;
  return c;
}

}  // namespace kx
