#pragma once
// UTF-16 text by character: a character beyond U+FFFF is a pair of units, a lead (D800-DBFF) and
// a trail (DC00-DFFF). A unit of either range without its partner is a character of its own (a
// broken text), never half of one.
#include <string>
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

// Half of a surrogate pair that stands alone in UTF-16 text from outside (a text file, an RTF
// file's or the clipboard's "\u", a stored document, a sheet's cell) is no letter: it becomes
// "#", as the text import says of it. Returns how many did. Every reader does this before it takes
// anything else out of the text, so that two halves around a letter taken out never join into a
// letter the text never held.
inline size_t ReplaceLoneSurrogates(std::u16string& text) {
  size_t replaced = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsLeadSurrogate(text[i]) && i + 1 < text.size() && IsTrailSurrogate(text[i + 1])) {
      ++i;  // a pair
    } else if (IsLeadSurrogate(text[i]) || IsTrailSurrogate(text[i])) {
      text[i] = u'#';
      ++replaced;
    }
  }
  return replaced;
}

}  // namespace kx
