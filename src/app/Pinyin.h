#pragma once
// Initial letters of the pinyin readings of Chinese text, for finding a contract by the first
// letters of its name (劳动合同 → "ldht"). The first level of GB2312 hanzi is ordered by reading,
// so the letter of such a character follows from its GBK code by range.
#include <string>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

// The upper-case initial of a two-byte GBK character (first byte × 256 + second byte within the
// range of a letter), '*' for every other code: second-level hanzi, symbols, bytes that are no
// hanzi. There are no ranges for I, U and V.
char GetGbkInitial(Byte first, Byte second);

// Trims Text (UTF-8) of blanks and control characters at both ends, then collects, in lower case:
// for each character above 127 the initial of its GBK code (nothing for '*'; "砼" gives "t"), each
// character from 'A' to 'z' and each digit as itself; every other character adds nothing.
std::string GetPinyinInitials(std::string_view text);

}  // namespace kx
