/*
 * Checks text conversion between ANSI code pages, UTF-8 and UTF-16, and the helpers that find
 * character boundaries in GBK bytes. Conversions to and from ANSI put a # for what they cannot
 * map, while those between UTF-8 and UTF-16 use U+FFFD. Many cases feed damaged input: cut
 * characters, stray bytes, lone surrogates and overlong forms. The last test runs one conversion
 * on several threads at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/rtl/CodePage.h"

using namespace kx;

namespace {

// "中文" in GBK and in UTF-8.
const std::string kZhongWenGbk = "\xD6\xD0\xCE\xC4";
const std::string kZhongWenUtf8 = u8"中文";

// Serves both directions: AnsiToUtf8 turns ansi into utf8, Utf8ToAnsi the reverse. Rows with a #
// work one way only, as the original character is lost.
struct AnsiCase {
  const char* name;
  std::string ansi;
  Integer codePage;
  std::string utf8;
};

}  // namespace

// 0x30 is no GBK trail byte, so 81 alone becomes # and 30 is still read as the digit 0. Under
// CP_LATIN1 the byte 0x80 is the euro sign, as in Windows-1252 and unlike ISO 8859-1.
TEST(CodePage, AnsiToUtf8) {
  const AnsiCase cases[] = {
      {"ascii", "Hello, world", CP_GBK, "Hello, world"},
      {"chinese", "a" + kZhongWenGbk + "b", CP_GBK, "a" + kZhongWenUtf8 + "b"},
      {"euro is 0x80 in 936", "\x80", CP_GBK, u8"€"},
      {"cut double-byte character", "x\xD6\xD0\xCE", CP_GBK, u8"x中#"},
      {"lead byte without trail", "\x81\x30", CP_GBK, "#0"},
      {"byte 0xFF", "a\xFF", CP_GBK, "a#"},
      {"latin-1", "caf\xE9 \x80", CP_LATIN1, u8"café €"},
      {"1252 undefined byte", "\x81", CP_LATIN1, "#"},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiToUtf8(c.ansi, c.codePage), c.utf8) << c.name;
}

// One # stands for one character, not one byte: the emoji takes four UTF-8 bytes and two UTF-16
// units but gives a single #.
TEST(CodePage, Utf8ToAnsi) {
  const AnsiCase cases[] = {
      {"ascii", "plain", CP_GBK, "plain"},
      {"chinese", kZhongWenGbk, CP_GBK, kZhongWenUtf8},
      {"euro", "\x80", CP_GBK, u8"€"},
      {"emoji is one #", "\xD6\xD0#!", CP_GBK, u8"中😀!"},
      {"not in GBK", "#", CP_GBK, u8"ℵ"},
      {"malformed UTF-8", "a#b", CP_GBK, "a\xFF" "b"},
      {"latin-1", "caf\xE9", CP_LATIN1, u8"café"},
      {"chinese in 1252", "##", CP_LATIN1, kZhongWenUtf8},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToAnsi(c.utf8, c.codePage), c.ansi) << c.name;
}

TEST(CodePage, WideAndAnsi) {
  EXPECT_EQ(AnsiToWide(kZhongWenGbk), u"中文");
  EXPECT_EQ(AnsiToWide("\xD6"), u"#");
  EXPECT_EQ(WideToAnsi(u"中文"), kZhongWenGbk);
  // An unpaired surrogate and a pair outside GBK: one "#" each.
  EXPECT_EQ(WideToAnsi(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a#b");
  EXPECT_EQ(WideToAnsi(u"\U0001F600"), "#");
  EXPECT_EQ(WideToAnsi(std::u16string(1, char16_t(0xDBFF))), "#");
}

TEST(CodePage, MalformedUtf8BecomesReplacement) {
  // A valid but cut start of a character becomes one U+FFFD; other bad bytes count singly. ED A0
  // 80 gives three because A0 may not follow ED, which leaves each byte on its own. Literals are
  // split after some escapes because a following b or A would be read as another hex digit.
  struct {
    std::string utf8;
    std::u16string wide;
  } cases[] = {
      {"a\xFF" "b", u"a\uFFFDb"},
      {"\xE4\xB8", u"\uFFFD"},               // a cut three-byte character
      {"\xE4\xB8" "A", u"\uFFFDA"},
      {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
      {"\xC0\xAF", u"\uFFFD\uFFFD"},          // an overlong form
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
  EXPECT_EQ(WideToUtf8(std::u16string(1, char16_t(0xDC00))), u8"\uFFFD");
  EXPECT_EQ(WideToUtf8(u"\U0001F600x"), u8"😀x");
}

TEST(CodePage, WellFormedUtf8) {
  // U+FFFD written out has to pass, so decoding and searching for U+FFFD would not do as a check.
  struct {
    std::string bytes;
    bool wellFormed, multiByte;
  } cases[] = {
      {"", true, false},
      {"plain", true, false},
      {kZhongWenUtf8, true, true},
      {"\xEF\xBF\xBD", true, true},  // U+FFFD written out
      {"\xF0\x9F\x98\x80", true, true},
      {kZhongWenGbk, false, false},
      {"\xE4\xB8", false, false},  // cut at the end
      {"\xEF\xBF" "A", false, false},
      {"\xED\xA0\x80", false, false},  // an encoded surrogate
      {"\xC0\xAF", false, false},  // an overlong form
      {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    bool multiByte = false;
    EXPECT_EQ(IsWellFormedUtf8(c.bytes, &multiByte), c.wellFormed) << c.bytes;
    // After a failed check the flag's value is left open.
    if (c.wellFormed) {
      EXPECT_EQ(multiByte, c.multiByte) << c.bytes;
    }
  }
}

TEST(CodePage, GbkByteHelpers) {
  const std::string s = "a" + kZhongWenGbk + "\x81";  // a, two characters, a lone lead byte
  EXPECT_EQ(AnsiCharCount(s), 4);
  EXPECT_EQ(AnsiCharLength(s, 1), 2);
  EXPECT_EQ(AnsiCharLength(s, 5), 1);
  EXPECT_TRUE(IsAnsiCharStart(s, 3));
  // Offset 2 holds D0, which is also in the lead byte range, so the byte alone does not settle it;
  // the bytes before it do.
  EXPECT_FALSE(IsAnsiCharStart(s, 2));
  // A cut at 2 would split the pair at offsets 1 and 2, so it moves back to 1. A length past the
  // end comes down to the size, 6.
  EXPECT_EQ(AnsiSafeCut(s, 2), 1u);
  EXPECT_EQ(AnsiSafeCut(s, 3), 3u);
  EXPECT_EQ(AnsiSafeCut(s, 100), s.size());
  EXPECT_TRUE(IsGbkLeadByte(0x81));
  EXPECT_FALSE(IsGbkLeadByte(0x80));
  EXPECT_FALSE(IsGbkTrailByte(0x7F));
  EXPECT_TRUE(IsGbkTrailByte(0x40));
}

// GB18030-2005's four-byte forms of the characters GB18030-2022 moved to pairs read as those
// characters (the first and last of each run); a stray 0xFF between a pair's bytes is one "#"
// after the pair, in GBK and in GB18030.
TEST(CodePage, Gb18030MovedFormsAndAStrayByteInAPair) {
  // Starts at a value that no call here should leave: the count must be set afresh by each
  // conversion, not added to.
  size_t bad = 9;
  EXPECT_EQ(AnsiToWide("\x82\x35\x90\x37\x82\x35\x91\x34\x84\x31\x82\x36\x84\x31\x83\x35", CP_GB18030, &bad),
            u"\u9FB4\u9FBB\uFE10\uFE19");
  EXPECT_EQ(bad, 0u);
  for (const Integer codePage : {CP_GBK, CP_GB18030}) {
    EXPECT_EQ(AnsiToWide("\xD6\xFF\xD0\xCE\xC4", codePage, &bad), u"中#文") << codePage;
    EXPECT_EQ(bad, 1u);
  }
}

TEST(CodePage, ConvertsOnSeveralThreads) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // Each thread adds to its own element, so no lock is needed; the counts are read after the
      // joins.
      for (int i = 0; i < 200; ++i) ok[size_t(t)] += AnsiToUtf8(kZhongWenGbk) == kZhongWenUtf8;
    });
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 200);
}
