#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "../LayoutHost.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

struct SearchCase {
  Integer CaretItem, CaretOffset;
  bool Down, MatchCase, WholeWord;
  const char* Needle;
  Integer Item, From, To;  // the selected match (item -1: none found)
};

void RunCases(TLayoutDoc& d, const std::vector<SearchCase>& cases, const char* form) {
  for (const SearchCase& c : cases) {
    d.SetSelectionItemRange(c.CaretItem, c.CaretOffset, c.CaretItem, c.CaretOffset);
    const bool found = d.SearchText(c.Down, c.MatchCase, Utf8ToWide(c.Needle), c.WholeWord);
    SCOPED_TRACE(std::string(form) + " " + c.Needle + " from " + std::to_string(c.CaretItem) +
                 "," + std::to_string(c.CaretOffset) + (c.Down ? " down" : " up"));
    ASSERT_EQ(found, c.Item >= 0);
    if (!found) continue;
    Integer si = 0, so = 0, ei = 0, eo = 0;
    d.GetSelectionItemRange(si, so, ei, eo, true);
    EXPECT_EQ(si, c.Item);
    EXPECT_EQ(ei, c.Item);
    EXPECT_EQ(so, c.From);
    EXPECT_EQ(eo, c.To);
    // Downward the caret ends after the match, upward before it.
    Integer caretItem = 0, caretOffset = 0;
    d.LineToItemPos(d.SelEndLine, d.SelEndOffset, caretOffset, caretItem);
    EXPECT_EQ(caretOffset, c.Down ? c.To : c.From);
  }
}

const std::vector<SearchCase> kCases = {
    {0, 1, true, false, false, "hello", 0, 1, 6},
    {0, 2, true, false, false, "hello", 0, 13, 18},
    {0, 1, true, true, false, "hello", 0, 13, 18},
    {1, 1, false, false, false, "hello", 0, 13, 18},  // upward: the nearest before the caret
    {0, 18, false, false, false, "hello", 0, 13, 18},
    {0, 13, false, false, false, "hello", 0, 1, 6},
    {0, 1, true, false, false, "wor", 0, 7, 10},
    {0, 1, true, false, true, "wor", 1, 7, 10},  // whole word: not the start of "world"
    {0, 1, true, false, true, "hello", 0, 1, 6},
    {0, 2, true, false, true, "hello", 0, 13, 18},  // the last word of a paragraph
    {1, 10, true, false, false, "wor", -1, 0, 0},
    {0, 1, true, true, false, "WORLD", 1, 1, 6},
    {1, 10, false, true, false, "Hello", 0, 1, 6},
    {0, 1, true, false, false, "xyz", -1, 0, 0},
};

void Build(TLayoutDoc& d) {
  d.Add("Hello world hello");
  d.Add("WORLD wor");
  d.Layout();
}

TEST(SearchTest, CaseWholeWordAndDirectionInUtf16Items) {
  TLayoutDoc d(400);
  Build(d);
  ASSERT_TRUE(d.GetItem(0)->IsUnicode());
  RunCases(d, kCases, "UTF-16");
}

TEST(SearchTest, CaseWholeWordAndDirectionInAnsiItems) {
  TLayoutDoc d(400);
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  Build(d);
  ASSERT_FALSE(d.GetItem(0)->IsUnicode());
  RunCases(d, kCases, "ANSI");
}

TEST(SearchTest, ChineseTextInBothForms) {
  for (bool unicode : {true, false}) {
    TLayoutDoc d(400);
    d.Sheet.kxTextFormats.GetItem(0)->Unicode = unicode;
    d.Add("合同中文测试");
    d.Layout();
    // Offsets count characters in UTF-16 items and bytes in ANSI ones.
    const Integer from = unicode ? 3 : 5, to = unicode ? 5 : 9;
    RunCases(d, {{0, 1, true, false, false, "中文", 0, from, to}}, unicode ? "UTF-16" : "ANSI");
  }
}

TEST(SearchTest, Utf16CharactersWithoutAnAnsiFormDoNotMatchHash) {
  TLayoutDoc d(400);
  d.Add("x\xF0\x9F\x98\x80y\xC5\x99z");  // an emoji and a letter that the ANSI code page lacks
  d.Add("a#b");
  d.Layout();
  // Only the real "#" in the second item is found.
  RunCases(d, {{0, 1, true, false, false, "#", 1, 2, 3}}, "UTF-16");
  RunCases(d, {{0, 1, true, false, false, "y", 0, 4, 5}}, "UTF-16");  // after the pair
}

// The needle is UTF-16: letters beyond the code page and beyond the BMP are found whole, in both
// directions and whatever the case option; they never match an ANSI item (whose "#" is a "#").
TEST(SearchTest, LettersBeyondTheCodePageAreFoundWhole) {
  TLayoutDoc d(400);
  d.Add("x\xF0\x9F\x98\x80y#z");  // x 😀 y # z: the emoji is two code units
  d.Add("\xC4\x8Cl\xC3\xA1nek \xF0\xA0\x80\x80\xE5\x85\xAC\xE5\x8F\xB8");  // Článek 𠀀公司
  d.Layout();
  RunCases(d,
           {{0, 1, true, true, false, "\xF0\x9F\x98\x80", 0, 2, 4},
            {1, 12, false, false, false, "\xF0\x9F\x98\x80", 0, 2, 4},
            {0, 1, true, false, false, "#", 0, 5, 6},
            {0, 1, true, true, false, "\xF0\xA0\x80\x80\xE5\x85\xAC", 1, 8, 11},
            {0, 1, true, false, false, "\xC4\x8D" "l\xC3\xA1nek", 1, 1, 7},  // článek
            {0, 1, true, true, false, "\xC4\x8D" "l\xC3\xA1nek", -1, 0, 0}},
           "UTF-16");

  TLayoutDoc a(400);
  a.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  a.Add("a#b");
  a.Add("\xE7\x94\xB2\xE6\x96\xB9");  // 甲方
  a.Layout();
  ASSERT_FALSE(a.GetItem(0)->IsUnicode());
  RunCases(a,
           {{0, 1, true, false, false, "\xF0\x9F\x98\x80", -1, 0, 0},
            {0, 1, true, false, false, "\xF0\xA0\x80\x80", -1, 0, 0},
            {0, 1, true, false, false, "#", 0, 2, 3},
            {0, 1, true, false, false, "\xE7\x94\xB2\xE6\x96\xB9", 1, 1, 5}},
           "ANSI");
}

TEST(SearchTest, AnsiMatchesNeverStartInsideADoubleByteCharacter) {
  TLayoutDoc d(400);
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  // A double-byte character whose second byte is "a", then a real "a".
  const AnsiString raw("\xB0\x61", 2);
  d.Add(WideToUtf8(AnsiToWide(raw, 936)) + "a");
  d.Layout();
  ASSERT_EQ(d.GetItemText(0), raw + "a");
  RunCases(d, {{0, 1, true, true, false, "a", 0, 3, 4}}, "ANSI");
  RunCases(d, {{0, 1, true, false, false, "A", 0, 3, 4}}, "ANSI");  // the trail byte is not upper-cased
  RunCases(d, {{0, 4, false, false, false, "a", 0, 3, 4}}, "ANSI");
}

TEST(SearchTest, FindInTextTable) {
  TLayoutDoc d;
  const std::vector<std::tuple<const char*, const char*, bool, Integer, Integer>> cases = {
      {"ab", "xxabyyab", false, 3, 7},   {"ab", "abc ab", true, 5, 5},
      {"ab", "ab", true, 1, 1},          {"ab", "cab", true, 0, 0},
      {"ab", "a,ab,", true, 3, 3},       {"", "abc", false, 0, 0},
      {"abcd", "abc", false, 0, 0},
  };
  for (auto [needle, text, whole, first, last] : cases) {
    EXPECT_EQ(d.FindInText(needle, text, whole), first) << needle << " in " << text;
    EXPECT_EQ(d.FindLastInText(needle, text, whole), last) << needle << " in " << text;
  }
}

}  // namespace
}  // namespace kx::test
