// The document string's container: the zlib stream, the length field, and damaged strings.
#include <gtest/gtest.h>

#include <string>

#include "editor/exchange/DocString.h"
#include "platform/rtl/ZLib.h"

namespace kx {
namespace {

TEST(DocString, BlockLayoutAndZlibForm) {
  std::string block = MakeDocStringBlock("9;1", "-8 1 1\r\n");
  // The length field is four bytes, low byte first, and counts only the page-setup text: "9;1"
  // gives 3. The explicit size 4 keeps the zero bytes, where a plain C string would end after the
  // first byte.
  EXPECT_EQ(block, std::string("\x03\x00\x00\x00", 4) + "9;1" + "-8 1 1\r\n");
  std::string s = MakeDocString("9;1", "-8 1 1\r\n");
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(Byte(s[0]), 0x78);  // zlib header, default level
  EXPECT_EQ(Byte(s[1]), 0x9C);
  EXPECT_EQ(InflateDocString(s), block);
  TDocStringBlock b = ReadDocString(s);
  EXPECT_EQ(b.PageSetupText, "9;1");
  EXPECT_EQ(b.NativeStream, "-8 1 1\r\n");
}

TEST(DocString, LargeBlocksCrossTheCompressorChunks) {
  std::string native;
  // The changing digits keep the text from shrinking to almost nothing, so the compressed side is
  // long as well.
  for (int i = 0; native.size() < 200000; ++i) native += std::to_string(i * 7919) + " ";
  std::string s = MakeDocString("9;250;200;150;200;1;-1;&p/&s &d;", native);
  EXPECT_EQ(ReadDocString(s).NativeStream, native);
}

// Compresses a block whose length field need not match what follows. The cast to Cardinal makes
// the shifts work on the two's complement bits: -5 is stored as FB FF FF FF.
std::string WithLength(Integer n, const std::string& rest) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[size_t(i)] = char((Cardinal(n) >> (8 * i)) & 0xFF);
  return ZCompress(b + rest);
}

TEST(DocString, DamagedStringsFailCleanly) {
  std::string good = MakeDocString("9;250;200;150;200;1;-1;h;", std::string(5000, 'x'));
  std::string flipped = good;
  // XOR with a nonzero value is sure to change the byte, and the size stays the same.
  flipped[flipped.size() / 2] ^= 0x55;
  struct Case {
    const char* Name;
    std::string Data;
  } cases[] = {
      {"empty", ""},
      {"not zlib", "9;250;200;150;200;1;-1;h;-8 1 1"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"damaged", flipped},
      {"trailing bytes", good + "x"},
      {"no length field", ZCompress("ab")},
      {"length past the end", WithLength(100, "9;1;")},
      {"negative length", WithLength(-5, "9;1;")},
  };
  // "ab" inflates to two bytes, too few for the length field; a length of 100 has only four bytes
  // after it.
  for (const Case& k : cases) {
    EXPECT_THROW(ReadDocString(k.Data), EDocStringError) << k.Name;
  }
  // N = 0 is a well-formed block (its empty page-setup text fails later, as a field).
  EXPECT_EQ(ReadDocString(WithLength(0, "-8 1 1")).PageSetupText, "");
}

TEST(DocString, TheInflatedSizeIsCapped) {
  std::string s = MakeDocString("x", std::string(100000, 'a'));  // compresses to a few hundred bytes
  EXPECT_THROW(ReadDocString(s, 50000), EDocStringError);
  // The block is 4 + 1 + 100000 = 100005 bytes, so a cap equal to the inflated size still passes.
  EXPECT_EQ(ReadDocString(s, 100005).NativeStream.size(), 100000u);
  EXPECT_THROW(ZDecompress(ZCompress(std::string(70000, 'b')), 69999), EDecompressionError);
}

}  // namespace
}  // namespace kx
