#include <gtest/gtest.h>

#include <vector>

#include "../TestValue.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {
namespace {

using test::TTestValue;

void Add(TkxCustomValue& v, Integer style, Byte options, const AnsiString& text,
         const AnsiString& hint = AnsiString()) {
  TCusDocElement* item = CreateDocItem(style, &v);
  item->ItemOptions = options;
  item->Hint = hint;
  v.AppendItem(text, item);
}

std::vector<AnsiString> Texts(const TkxCustomValue& v) {
  std::vector<AnsiString> r;
  for (Integer i = 0; i < v.ItemCount(); ++i) r.push_back(v.GetItemText(i));
  return r;
}

class Joining : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet.kxTextFormats.Clear();
    sheet.kxTextFormats.Add()->Unicode = false;                   // 0
    sheet.kxTextFormats.Add()->Unicode = false;                   // 1
    sheet.kxTextFormats.Add()->Protection = doTexting;            // 2
    sheet.kxTextFormats.GetItem(2)->Unicode = false;
    sheet.kxTextFormats.Add()->Unicode = true;                    // 3
  }
  TFormat sheet;
};

TEST_F(Joining, LikeItemsContinuingTheLineJoin) {
  TTestValue v(&sheet);
  Add(v, 0, 0, "a");
  Add(v, 0, kxioSameAsPrev, "b");              // joins
  Add(v, 0, kxioSameAsPrev, "c", "hint");      // another hint
  Add(v, 1, kxioSameAsPrev, "d");              // another style
  Add(v, 1, 0, "e");                           // a new paragraph
  Add(v, 2, 0, "f");
  Add(v, 2, kxioSameAsPrev, "g");              // protected against typing
  v.SetPendingCheckpoint("cp", false, TkxTag(0));
  Add(v, 1, kxioSameAsPrev, "h");              // carries a checkpoint
  v.JoinItemsInRange(0, v.ItemCount() - 1);
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"ab", "c", "d", "e", "f", "g", "h"}));
}

TEST_F(Joining, EmptyItemsJoinWhateverTheirStyles) {
  TTestValue v(&sheet);
  Add(v, 0, 0, "x");
  Add(v, 3, kxioSameAsPrev | kxioUnicode, "");   // empty Unicode item
  Add(v, 1, kxioSameAsPrev, "y");
  Add(v, 3, kxioUnicode, "");                    // starts a paragraph: stays
  Add(v, 0, kxioSameAsPrev, "z");                // joins into the empty Unicode item
  v.JoinItemsInRange(0, v.ItemCount() - 1);
  // Each empty Unicode item takes its follower's text, held in its own encoding; "x" and the
  // Unicode "y" differ in style and stay apart.
  EXPECT_EQ(Texts(v), (std::vector<AnsiString>{"x", std::string("y\0", 2), std::string("z\0", 2)}));
}

// An empty 8-bit item joined by a UTF-16 text its code page lacks takes that text's style and
// encoding, pair by pair and in one pass; a text the code page holds still takes the empty
// item's form, as any empty item's follower does.
TEST_F(Joining, AnEmptyItemKeepsEveryLetterOfItsFollower) {
  const AnsiString beyond = WideToRawString(u"\U0001F600\u4E2D");
  const AnsiString within = WideToRawString(u"\u4E2D");
  for (bool onePass : {false, true}) {
    TTestValue v(&sheet);
    Add(v, 0, 0, "");
    Add(v, 3, kxioSameAsPrev | kxioUnicode, beyond);
    Add(v, 1, 0, "");
    Add(v, 3, kxioSameAsPrev | kxioUnicode, within);
    if (onePass) {
      v.JoinItemsInRange(0, v.ItemCount() - 1);
    } else {
      v.JoinItems(2, v.GetItem(3));
      v.JoinItems(0, v.GetItem(1));
    }
    ASSERT_EQ(v.ItemCount(), 2) << onePass;
    EXPECT_EQ(v.GetItemText(0), beyond) << onePass;
    EXPECT_EQ(v.GetItem(0)->StyleNo, 3) << onePass;
    EXPECT_TRUE(v.GetItem(0)->IsUnicode()) << onePass;
    EXPECT_EQ(v.GetItemText(1), "\xD6\xD0") << onePass;
    EXPECT_EQ(v.GetItem(1)->StyleNo, 1) << onePass;
    EXPECT_FALSE(v.GetItem(1)->IsUnicode()) << onePass;
  }
}

// Joining a range in one pass gives what joining pair by pair from the end gives, over random
// runs of empty and filled items in styles of both encodings, with and without line breaks.
TEST_F(Joining, OnePassJoinsAsPairByPair) {
  uint32_t seed = 7;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  auto state = [](const TkxCustomValue& v) {
    std::vector<std::string> r;
    for (Integer i = 0; i < v.ItemCount(); ++i)
      r.push_back(std::to_string(v.GetItem(i)->StyleNo) + ":" + v.GetItemText(i));
    return r;
  };
  for (int round = 0; round < 3000; ++round) {
    TTestValue a(&sheet), b(&sheet);
    const int count = int(next(10));
    for (int k = 0; k < count; ++k) {
      const Integer style = Integer(next(4));
      const bool unicode = style == 3;
      const Byte options = Byte((next(3) ? kxioSameAsPrev : 0) | (unicode ? kxioUnicode : 0));
      const char* texts[] = {"", "a", "b"};
      AnsiString text = texts[next(3)];
      if (unicode && !text.empty()) text = AnsiToRawUnicode(936, text);
      if (unicode && !next(4)) text = WideToRawString(u"\U0001F600");  // a letter GBK lacks
      const AnsiString hint = next(5) ? "" : "h";
      Add(a, style, options, text, hint);
      Add(b, style, options, text, hint);
    }
    a.JoinItemsInRange(0, a.ItemCount() - 1);
    for (Integer c = b.ItemCount() - 1; c > 0; --c)
      if (b.CanJoinItems(c - 1, b.GetItem(c - 1), false, b.GetItem(c)))
        b.JoinItems(c - 1, b.GetItem(c));
    ASSERT_EQ(state(a), state(b)) << "round " << round;
  }
}

TEST_F(Joining, CleanUpClosesOverStyleReferences) {
  TFormat s;
  s.kxTextFormats.Clear();
  s.kxSegFormats.Clear();
  for (int i = 0; i < 6; ++i) s.kxTextFormats.Add()->Standard = false;
  s.kxTextFormats.GetItem(1)->NextStyleNo = 2;   // used 1 -> 2 -> (base) 3
  s.kxTextFormats.GetItem(2)->BaseStyleNo = 3;
  s.kxTextFormats.GetItem(3)->NextStyleNo = 99;  // past the collection: cleared
  for (int i = 0; i < 4; ++i) s.kxSegFormats.Add()->Standard = false;
  s.kxSegFormats.GetItem(0)->NextParaNo = 2;     // used 0 -> 2
  s.kxSegFormats.GetItem(2)->DefStyleNo = 5;     // 2 names text style 5
  s.kxSegFormats.GetItem(3)->DefStyleNo = 4;     // 3 is unused: 4 stays unused
  TTestValue v(&s);
  TCusDocElement* item = CreateDocItem(1, &v);
  item->ParaNo = 0;
  v.AppendItem("a", item);
  TStyleUsageLists usage;
  usage.ConvertTextStyles = usage.ConvertParaStyles = true;
  v.DeleteUnusedStyles(usage);
  EXPECT_EQ(usage.TextStyles.Values(), (std::vector<Integer>{0, 1, 1, 1, 0, 1}));
  EXPECT_EQ(usage.ParaStyles.Values(), (std::vector<Integer>{1, 0, 1, 0}));
  EXPECT_EQ(s.kxTextFormats.GetItem(3)->NextStyleNo, -1);
}

TEST_F(Joining, FindItemHolding) {
  TTestValue v(&sheet);
  Add(v, 0, 0, "a");
  Add(v, 0, 0, "b");
  EXPECT_EQ(v.FindItemHolding(0, v.GetItem(1)), 1);
  EXPECT_EQ(v.FindItemHolding(0, nullptr), -1);
}

}  // namespace
}  // namespace kx
