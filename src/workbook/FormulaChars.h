#pragma once
// Lengths and positions of formula texts, as the text functions (LEN, LEFT, RIGHT, MID and the
// others that count or cut) take them: in characters, a character beyond the Basic Multilingual
// Plane counting two as in the files' UTF-16 texts. Every function that counts or cuts a text goes
// through here, so the engine's string form is known in this one place: UTF-8.
#include <string>
#include <string_view>

namespace kx {

// Length of the text in characters (UTF-16 units).
size_t FormulaTextLength(std::string_view s);
// The byte offset of the character at Index (0-based, in UTF-16 units); the text's size when
// Index reaches its end. An index that falls on the second half of a character beyond the
// Basic Multilingual Plane gives the offset after that character, so that no character is cut.
size_t FormulaTextOffset(std::string_view s, size_t index);
// Count characters from character Start (0-based): whole characters only.
std::string FormulaTextMid(std::string_view s, size_t start, size_t count);
std::string FormulaTextLeft(std::string_view s, size_t count);
std::string FormulaTextRight(std::string_view s, size_t count);

}  // namespace kx
