// Initial letters of pinyin readings by GBK code ranges.
#include "app/Pinyin.h"

#include <cctype>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The first code of each letter's range, in order; the last range ends at 55289.
struct TInitialRange {
  // Inclusive lower bound; the range runs to one below the next entry's First, so the entries must
  // stay in ascending order.
  Integer First;
  char Letter;
};
constexpr TInitialRange kRanges[] = {
    {45217, 'A'}, {45253, 'B'}, {45761, 'C'}, {46318, 'D'}, {46826, 'E'}, {47010, 'F'},
    {47297, 'G'}, {47614, 'H'}, {48119, 'J'}, {49062, 'K'}, {49324, 'L'}, {49896, 'M'},
    {50371, 'N'}, {50614, 'O'}, {50622, 'P'}, {50906, 'Q'}, {51387, 'R'}, {51446, 'S'},
    {52218, 'T'}, {52698, 'W'}, {52980, 'X'}, {53689, 'Y'}, {54481, 'Z'},
};
constexpr Integer kLastCode = 55289;

}  // namespace

// Bytes 192 and 205 give 192 * 256 + 205 = 49357: the scan passes 'L' (49324), stops at 'M'
// (49896) and returns 'L'.
char GetGbkInitial(Byte first, Byte second) {
  const Integer code = Integer(first) * 256 + Integer(second);
  // The upper bound has to be tested here: no entry follows 'Z', so the loop would give 'Z' for
  // every larger code.
  if (code < kRanges[0].First || code > kLastCode) return '*';
  char letter = '*';
  for (const TInitialRange& r : kRanges) {
    if (code < r.First) break;
    letter = r.Letter;
  }
  return letter;
}

std::string GetPinyinInitials(std::string_view text) {
  const WideString wide = Utf8ToWide(Trim(text));
  std::string result;
  for (char16_t c : wide) {
    if (c > 127) {
      // Decided before the conversion, so this letter does not depend on the range table.
      if (c == u'砼') {
        result += 't';
        continue;
      }
      const AnsiString gbk = WideToAnsi(std::u16string_view(&c, 1), 936);
      // Also guards the gbk[1] below; a character that does not convert to exactly two bytes is
      // skipped.
      if (gbk.size() != 2) continue;
      const char letter = GetGbkInitial(Byte(gbk[0]), Byte(gbk[1]));
      if (letter != '*') result += char(std::tolower(Byte(letter)));
    } else if ((c >= 65 && c <= 122) || (c >= 48 && c <= 57)) {
      result += char(std::tolower(int(c)));
    }
  }
  return result;
}

}  // namespace kx
