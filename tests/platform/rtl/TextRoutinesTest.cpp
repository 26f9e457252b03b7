/*
 * Checks string helpers on UTF-8 literals: trimming, case mapping, comparison, quoting, replacing
 * and searching. The plain case routines are expected to change ASCII letters only, the Ansi ones
 * also accented Latin, Greek, Cyrillic and full-width letters. Tables drive the comparison and
 * replacement checks, and a failing row prints strings it tried. The tests share no state.
 */
#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"

using namespace kx;

namespace {
// Reduces a comparison result to -1, 0 or 1, so CompareText may return any magnitude.
int Sign(int v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }
}  // namespace

TEST(TextRoutines, TrimRemovesControlCharactersAndBlanks) {
  // The explicit length 9 keeps the trailing NUL in the string; built from the bare literal, it
  // would end before it.
  EXPECT_EQ(Trim(std::string("\t a b \r\n\0", 9)), "a b");
  EXPECT_EQ(TrimLeft("  x  "), "x  ");
  EXPECT_EQ(TrimRight("  x  "), "  x");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("中文 "), "中文");
}

TEST(TextRoutines, AsciiCaseLeavesOtherBytesAlone) {
  EXPECT_EQ(UpperCase("abcÄä中"), "ABCÄä中");
  EXPECT_EQ(LowerCase("ABCÄ"), "abcÄ");
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"abc", "ABC", 0}, {"abc", "ABD", -1}, {"ab", "a", 1}, {"", "", 0},
      {"a", "", 1},      {"ä", "Ä", 1},      {"[", "a", 1},  // compared in upper case: "[" lies after "A"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sign(CompareText(c.a, c.b)), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(SameText(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
  }
  EXPECT_TRUE(SameText("Hello", "hELLO"));
  EXPECT_GT(CompareStr("a", "A"), 0);
}

TEST(TextRoutines, AnsiCaseFollowsUnicodeLetters) {
  EXPECT_EQ(AnsiUpperCase("straße äöü ÿ αβγς άέ абв ёђ ｆｕｌｌ 中文 ž"), "STRAßE ÄÖÜ Ÿ ΑΒΓΣ ΆΈ АБВ ЁЂ ＦＵＬＬ 中文 Ž");
  EXPECT_EQ(AnsiLowerCase("ÄÖÜ Ÿ ΑΒΓ ΆΈ АБВ ЁЂ ＦＵＬＬ 中文 Ž"), "äöü ÿ αβγ άέ абв ёђ ｆｕｌｌ 中文 ž");
  // Bytes that are not UTF-8 pass through unchanged.
  EXPECT_EQ(AnsiUpperCase("\xFF" "a\xC3"), "\xFF" "A\xC3");
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"Äpfel", "äPFEL", 0},   {"Привет", "ПРИВЕТ", 0}, {"中文", "中文", 0},
      {"a", "b", -1},          {"B", "a", 1},           {"ab", "a", 1},
      {"Ωmega", "ωMEGA", 0},   {"中", "丁", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(AnsiCompareText(c.a, c.b), c.sign) << c.a << " / " << c.b;
  // Opposite to CompareStr above, which orders by byte (0x61 after 0x41): here lower case sorts
  // before upper.
  EXPECT_EQ(AnsiCompareStr("a", "A"), -1);
  EXPECT_EQ(AnsiCompareStr("A", "b"), -1);
  EXPECT_EQ(AnsiCompareStr("Ä", "Ä"), 0);
}

TEST(TextRoutines, QuoteReplaceAndPos) {
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(QuotedStr(""), "''");
  // Matches do not overlap: in "aaa" the first "aa" becomes "b" and the search goes on after it,
  // leaving "ba". An empty search string changes nothing.
  struct Case {
    const char* s;
    const char* from;
    const char* to;
    bool all, ignoreCase;
    const char* expected;
  } cases[] = {
      {"aXbxc", "x", "-", true, false, "aXb-c"},
      {"aXbxc", "x", "-", true, true, "a-b-c"},
      {"aXbxc", "x", "-", false, true, "a-bxc"},
      {"aaa", "aa", "b", true, false, "ba"},
      {"Привет мир", "ПРИВЕТ", "Hello", true, true, "Hello мир"},
      {"中文中文", "文", "字", true, true, "中字中字"},
      {"abc", "", "x", true, false, "abc"},
      {"abc", "abc", "", true, true, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(StringReplace(c.s, c.from, c.to, c.all, c.ignoreCase), c.expected) << c.s << " " << c.from;
  // Positions count from 1, so 0 is free to mean not found, an empty search string included.
  EXPECT_EQ(Pos("b", "abc"), 2);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Pos("z", "abc"), 0);
  EXPECT_EQ(Pos("abcd", "abc"), 0);
}
