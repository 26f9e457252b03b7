#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "../LayoutHost.h"
#include "core/TextRoutines.h"

namespace kx::test {
namespace {

void Ansi(TLayoutDoc& d) { d.Sheet.kxTextFormats.GetItem(0)->Unicode = false; }

// "abc defgh" (ANSI, which wraps at its space) wrapped at 60 pixels ("abc " over "defgh"), then a
// 20 x 10 box in a new paragraph.
void BuildWrapped(TLayoutDoc& d) {
  Ansi(d);
  d.Add("abc defgh");
  d.AddItemAt(new TLayoutBox(), 0, true);
  d.Layout();
}

TEST(HitTestTest, LayoutOfTheFixture) {
  TLayoutDoc d(60);
  BuildWrapped(d);
  ASSERT_EQ(d.Lines.Count(), 3);
  EXPECT_EQ(d.Lines[0]->Length, 4);
  EXPECT_EQ(d.Lines[1]->Offset, 5);
  EXPECT_EQ(d.Lines[1]->Top, 13);
  EXPECT_EQ(d.Lines[2]->Top, 26);
  EXPECT_EQ(d.Lines[2]->Width, 20);
}

TEST(HitTestTest, LineToItemPosTable) {
  TLayoutDoc d(60);
  BuildWrapped(d);
  // line, line offset -> item, item offset
  const std::vector<std::tuple<Integer, Integer, Integer, Integer>> cases = {
      {0, 1, 0, 1}, {0, 5, 0, 5}, {1, 1, 0, 5}, {1, 6, 0, 10}, {2, 0, 1, 0}, {2, 1, 1, 1},
      {-1, 3, -1, 3}};
  for (auto [line, lineOffset, item, itemOffset] : cases) {
    Integer gotItem = 99, gotOffset = 99;
    d.LineToItemPos(line, lineOffset, gotOffset, gotItem);
    EXPECT_EQ(gotItem, item) << line << "," << lineOffset;
    EXPECT_EQ(gotOffset, itemOffset) << line << "," << lineOffset;
  }
}

TEST(HitTestTest, ItemToLinePosTable) {
  TLayoutDoc d(60);
  BuildWrapped(d);
  // item, item offset -> line, line offset; a position at the soft wrap is the upper line's end
  const std::vector<std::tuple<Integer, Integer, Integer, Integer>> cases = {
      {0, 1, 0, 1}, {0, 4, 0, 4}, {0, 5, 0, 5}, {0, 6, 1, 2}, {0, 10, 1, 6},
      {1, 0, 2, 0}, {1, 1, 2, 1}, {-1, 0, -1, 0}};
  for (auto [item, itemOffset, line, lineOffset] : cases) {
    Integer gotLine = 99, gotOffset = 99;
    d.ItemToLinePos(item, itemOffset, gotOffset, gotLine);
    EXPECT_EQ(gotLine, line) << item << "," << itemOffset;
    EXPECT_EQ(gotOffset, lineOffset) << item << "," << itemOffset;
    // Both ways agree.
    if (line >= 0) {
      Integer backItem = 0, backOffset = 0;
      d.LineToItemPos(gotLine, gotOffset, backOffset, backItem);
      EXPECT_EQ(backItem, item);
      EXPECT_EQ(backOffset, itemOffset);
    }
  }
}

TEST(HitTestTest, SwallowedSpaceAtWrapMapsToTheLineEnd) {
  TLayoutDoc d(60);
  d.StateFlags = kxesWrapSpaces;  // the space at the wrap belongs to no run
  Ansi(d);
  d.Add("abc defgh");
  d.Layout();
  ASSERT_EQ(d.Lines.Count(), 2);
  ASSERT_EQ(d.Lines[0]->Length, 3);
  Integer line = 0, offset = 0;
  d.ItemToLinePos(0, 4, offset, line);  // before the space
  EXPECT_EQ(line, 0);
  EXPECT_EQ(offset, 4);
  d.ItemToLinePos(0, 5, offset, line);  // after it: the start of "defgh"
  EXPECT_EQ(line, 1);
  EXPECT_EQ(offset, 1);
}

TEST(HitTestTest, PointsBeforeInsideAndAfterLines) {
  TLayoutDoc d(60);
  BuildWrapped(d);
  // x, y -> line, offset (not exact)
  const std::vector<std::tuple<Integer, Integer, Integer, Integer>> cases = {
      {-5, 5, 0, 1},    // left of the first run
      {3, 5, 0, 1},     // nearer the start of "a"
      {4, 5, 0, 2},     // past half of "a"
      {10, 5, 0, 2},    // nearer the boundary at 7
      {11, 5, 0, 3},    // nearer the boundary at 14
      {200, 5, 0, 5},   // right of the run: its end
      {3, 20, 1, 1},    // second visual line
      {33, 20, 1, 6},   // last boundary of "defgh"
      {5, 30, 2, 0},    // left half of the box
      {15, 30, 2, 1},   // right half of the box
      {50, 300, 2, 1},  // below the last line: in the last visual line
      {2, -40, 0, 1},   // above the first line
  };
  for (auto [x, y, line, offset] : cases) {
    Integer gotLine = 99, gotOffset = 99;
    d.FindLinePosAtPoint(x, y, false, gotOffset, gotLine);
    EXPECT_EQ(gotLine, line) << x << "," << y;
    EXPECT_EQ(gotOffset, offset) << x << "," << y;
  }
  // Exact mode finds nothing beside a run.
  Integer line = 0, offset = 0;
  d.FindLinePosAtPoint(45, 5, true, offset, line);
  EXPECT_EQ(line, -1);
  d.FindLinePosAtPoint(20, 5, true, offset, line);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(offset, 4);
}

TEST(HitTestTest, FindLineAtPointUsesHalfOpenRectangles) {
  TLayoutDoc d(60);
  BuildWrapped(d);
  const std::vector<std::tuple<Integer, Integer, Integer>> cases = {
      {0, 0, 0},  {27, 12, 0}, {28, 5, -1}, {0, 13, 1}, {34, 25, 1}, {35, 20, -1},
      {19, 35, 2}, {20, 30, -1}, {5, 36, -1}, {5, -1, -1}};
  for (auto [x, y, line] : cases) EXPECT_EQ(d.FindLineAtPoint(x, y), line) << x << "," << y;
  EXPECT_EQ(d.GetLineAtY(13, 3), 1);
  EXPECT_EQ(d.GetLineAtY(14, 3), 2);
  EXPECT_EQ(d.GetLineAtY(100, 3), 2);
  EXPECT_EQ(d.GetLineAtY(30, 1), 0);
  EXPECT_EQ(d.GetLineNumberAt(0, 7), 2);
  EXPECT_EQ(d.GetLineNumberAt(1, 0), 3);
}

TEST(HitTestTest, CaretNeverFallsInsideADoubleByteCharacterOrASurrogatePair) {
  {
    TLayoutDoc d(100);
    Ansi(d);
    d.Add("中文");  // two 13-pixel characters, four bytes
    d.Layout();
    Integer line = 0, offset = 0;
    d.FindLinePosAtPoint(5, 5, false, offset, line);
    EXPECT_EQ(offset, 1);
    d.FindLinePosAtPoint(8, 5, false, offset, line);
    EXPECT_EQ(offset, 3);
    d.FindLinePosAtPoint(25, 5, false, offset, line);
    EXPECT_EQ(offset, 5);
  }
  {
    TLayoutDoc d(100);
    d.Add("a\xF0\x9F\x98\x80" "b");  // a, a surrogate pair, b
    d.Layout();
    ASSERT_EQ(d.Lines[0]->Length, 4);
    for (Integer x = 0; x < 40; ++x) {
      Integer line = 0, offset = 0;
      d.FindLinePosAtPoint(x, 5, false, offset, line);
      EXPECT_NE(offset, 3) << x;  // between the two halves of the pair
    }
  }
}

TEST(HitTestTest, PredicatesOfDrawLines) {
  TLayoutDoc d(60);
  Ansi(d);
  d.Add("abc defgh");
  d.Add("xy", 0, 0, false);  // continues the line
  d.Add("z");                // a new paragraph
  d.Layout();
  // Lines: "abc " | "defgh" "xy" | "z"
  ASSERT_EQ(d.Lines.Count(), 4);
  EXPECT_TRUE(d.IsParaStartLine(0));
  EXPECT_FALSE(d.IsParaStartLine(1));
  EXPECT_FALSE(d.IsParaStartLine(2));
  EXPECT_TRUE(d.IsParaStartLine(3));
  EXPECT_TRUE(d.IsItemStartLine(2));
  EXPECT_FALSE(d.IsLineStartLine(2));
  EXPECT_TRUE(d.IsParaEndLine(2));
  EXPECT_TRUE(d.IsParaEndLine(3));
  EXPECT_TRUE(d.IsWrappedLine(0));
  EXPECT_FALSE(d.IsWrappedLine(2));
  EXPECT_TRUE(d.StartsVisualLine(1));
  EXPECT_FALSE(d.StartsVisualLine(2));
  EXPECT_FALSE(d.LineEndsInsideItem(0));  // the text goes on directly on line 1
  EXPECT_FALSE(d.LineEndsInsideItem(1));
  Integer first = 0, last = 0;
  d.GetWrappedLineRange(2, first, last);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 2);
  Integer left = 0, top = 0;
  EXPECT_TRUE(d.GetItemCoords(1, left, top));
  EXPECT_EQ(left, 35);
  EXPECT_EQ(top, 13);
}

TEST(HitTestTest, WordAtPoint) {
  TLayoutDoc d(300);
  Ansi(d);
  d.Add("hello world, foo");
  d.Layout();
  AnsiString word;
  TkxCusRichValue* doc = nullptr;
  Integer offset = 0, item = 0, style = 0;
  ASSERT_TRUE(d.GetWordAtPoint(word, 7 * 7 + 3, doc, offset, item, style, 5));  // on "o" of world
  EXPECT_EQ(word, "world");
  EXPECT_EQ(offset, 7);
  EXPECT_EQ(doc, &d);
  ASSERT_TRUE(d.GetWordAtPoint(word, 5 * 7 + 3, doc, offset, item, style, 5));  // on the space
  EXPECT_EQ(word, "");
  EXPECT_EQ(offset, 6);
  ASSERT_TRUE(d.GetWordAtPoint(word, 11 * 7 + 3, doc, offset, item, style, 5));  // on the comma
  EXPECT_EQ(word, "");
  EXPECT_FALSE(d.GetWordAtPoint(word, 5, doc, offset, item, style, 50));  // below the text
}

// A nested document placed at an origin inside its host's root, as a table cell is.
class TCellDoc : public TLayoutDoc {
 public:
  using TLayoutDoc::TLayoutDoc;
  Integer OriginX = 0, OriginY = 0;
  void GetOriginInRoot(Integer& x, Integer& y) override {
    x = OriginX;
    y = OriginY;
  }
};

// A box that holds a nested document over its whole area.
class TCellBox : public TLayoutBox {
 public:
  TkxCustomValue* Cell = nullptr;
  TkxCustomValue* GetSubValueAt(Integer x, Integer y) override {
    return x >= 0 && y >= 0 && x < W && y < H ? Cell : nullptr;
  }
};

TEST(HitTestTest, ItemAtPointGoesIntoTheNestedDocument) {
  TLayoutDoc d(200);
  d.Add("ab");
  auto* box = new TCellBox();
  box->W = 100;
  box->H = 40;
  d.AddItemAt(box, 0, true);
  d.Layout();
  ASSERT_EQ(d.Lines[1]->Top, 13);
  TCellDoc cell(100);
  cell.Add("xyz");
  cell.Layout();
  cell.OriginX = 0;
  cell.OriginY = 13;
  box->Cell = &cell;

  bool answer = true;
  Integer offset = 0, item = 0;
  TkxCusRichValue* doc = nullptr;
  d.GetItemAtPoint(15, 13 + 5, answer, false, offset, item, doc);
  EXPECT_EQ(doc, &cell);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(offset, 3);  // x 15 is nearest the boundary after "xy"
  d.GetItemAtPoint(8, 5, answer, false, offset, item, doc);
  EXPECT_EQ(doc, &d);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(offset, 2);
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A right-to-left paragraph of two boxes (item 0 20 wide, item 1 30 wide) and a left-to-right
// one of the same: the runs are chosen in visual order and a box's halves are mirrored.
TEST(HitTestTest, RightToLeftParagraphsTakeRunsInVisualOrderAndMirrorBoxHalves) {
  struct Case {
    Integer X;
    Integer Line, Offset;
  };
  for (const bool rtl : {false, true}) {
    TLayoutDoc d(200);
    d.Sheet.kxSegFormats.GetItem(0)->BiDiMode = rtl ? kxbdRToL : kxbdLToR;
    auto* a = new TLayoutBox();
    auto* b = new TLayoutBox();
    b->W = 30;
    d.AddItemAt(a, 0, true);
    d.AddItemAt(b, 0, false);
    d.Layout();
    ASSERT_EQ(d.Lines.Count(), 2);
    const TCanvasLine* la = d.Lines[0];
    const TCanvasLine* lb = d.Lines[1];
    // Left to right: a then b; right to left: b stands left of a.
    if (rtl)
      ASSERT_LT(lb->Left, la->Left);
    else
      ASSERT_LT(la->Left, lb->Left);
    const TCanvasLine* left = rtl ? lb : la;
    const TCanvasLine* right = rtl ? la : lb;
    const Integer leftLine = rtl ? 1 : 0, rightLine = rtl ? 0 : 1;
    // The half that lies on the reading side's start gives offset 0.
    const Integer startHalf = rtl ? 1 : 0, endHalf = rtl ? 0 : 1;
    const std::vector<Case> cases = {
        {left->Left - 5, leftLine, startHalf},
        {left->Left + 2, leftLine, startHalf},
        {left->Left + left->Width - 2, leftLine, endHalf},
        {right->Left + 1, rightLine, startHalf},
        {right->Left + right->Width - 1, rightLine, endHalf},
        {right->Left + right->Width + 40, rightLine, endHalf},
    };
    for (const Case& c : cases) {
      Integer line = -1, offset = -1;
      d.FindLinePosAtPoint(c.X, 2, false, offset, line);
      EXPECT_EQ(line, c.Line) << rtl << " x " << c.X;
      EXPECT_EQ(offset, c.Offset) << rtl << " x " << c.X;
    }
  }
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A Hebrew run in a right-to-left paragraph: its first character stands at the right, so a point
// at the right edge is the run's start and one at the left edge its end.
TEST(HitTestTest, RightToLeftTextTakesTheNearestCaretBoundaryInItsVisualPlace) {
  TLayoutDoc d(200);
  d.Sheet.kxSegFormats.GetItem(0)->BiDiMode = kxbdRToL;
  d.Add("\xD7\x90\xD7\x91\xD7\x92");  // alef, bet, gimel
  d.Layout();
  ASSERT_EQ(d.Lines.Count(), 1);
  const TCanvasLine* l = d.Lines[0];
  ASSERT_EQ(l->Length, 3);
  Integer line = -1, offset = -1;
  d.FindLinePosAtPoint(l->Left + l->Width - 1, 3, false, offset, line);
  EXPECT_EQ(offset, 1);
  d.FindLinePosAtPoint(l->Left + 1, 3, false, offset, line);
  EXPECT_EQ(offset, 4);
  d.FindLinePosAtPoint(l->Left + l->Width + 30, 3, false, offset, line);
  EXPECT_EQ(offset, 1);
}

}  // namespace
}  // namespace kx::test
