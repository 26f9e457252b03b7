#include "workbook/FormulaChars.h"

#include "platform/rtl/CodePage.h"

namespace kx {

namespace {
// UTF-16 units of the UTF-8 character of Bytes bytes.
size_t UnitsOfUtf8Char(size_t bytes) { return bytes == 4 ? 2 : 1; }
}  // namespace

size_t FormulaTextLength(std::string_view s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t len = Utf8CharLength(s, i);
    n += UnitsOfUtf8Char(len);
    i += len;
  }
  return n;
}

size_t FormulaTextOffset(std::string_view s, size_t index) {
  size_t units = 0, i = 0;
  while (i < s.size() && units < index) {
    const size_t len = Utf8CharLength(s, i);
    units += UnitsOfUtf8Char(len);
    i += len;
  }
  return i;
}

std::string FormulaTextMid(std::string_view s, size_t start, size_t count) {
  const size_t from = FormulaTextOffset(s, start);
  // The end is sought from the first whole character: a pair cut at the start is left out.
  size_t units = 0, i = from;
  while (i < s.size()) {
    const size_t len = Utf8CharLength(s, i);
    if (units + UnitsOfUtf8Char(len) > count) break;
    units += UnitsOfUtf8Char(len);
    i += len;
  }
  return std::string(s.substr(from, i - from));
}

std::string FormulaTextLeft(std::string_view s, size_t count) { return FormulaTextMid(s, 0, count); }

std::string FormulaTextRight(std::string_view s, size_t count) {
  const size_t length = FormulaTextLength(s);
  return count >= length ? std::string(s) : FormulaTextMid(s, length - count, count);
}

}  // namespace kx
