#include <gtest/gtest.h>

#include "TableHost.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

using test::TTableDoc;

// A 2 x 2 table whose columns are 100 pixels wide and whose row 1 is 100 pixels high: row 1's
// cells lie at x 2..104 and 106..208, y 18..120 of the table, which is 210 pixels wide.
struct Painted {
  TTableDoc Doc{400, 300};
  TInForm* T = nullptr;
  Integer X = 0, Y = 0;  // the table's top-left on the canvas

  explicit Painted(Word stateFlags = 0) {
    Doc.StateFlags = stateFlags;
    Doc.Options = 1;
    Doc.Sheet.SelColor = clBlue;
    Doc.Sheet.InactiveSelColor = clGray;
    T = Doc.AddTable(2, 2);
    for (Integer r = 0; r < 2; ++r)
      for (Integer c = 0; c < 2; ++c) {
        T->GetCell(r, c)->InnerWidth = 100;
        if (r == 1) T->GetCell(r, c)->InnerHeight = 100;
      }
    T->Color = clAqua;
    T->CellBorderColor = clRed;
  }
  void Paint() {
    Doc.Layout();
    X = Doc.Lines[0]->Left;
    Y = Doc.Lines[0]->Top;
    Doc.Surface.SetSize(400, 300);
    TRect clip{0, 0, 400, 300};
    Doc.PaintBackground(*Doc.Canvas, clip);
    Doc.PaintLines(*Doc.Canvas, clip);
  }
  TColor Px(Integer x, Integer y) { return Doc.Canvas->GetPixel(X + x, Y + y); }
  // Whether Colour lies within one pixel of (x, y).
  bool Near(Integer x, Integer y, TColor colour) {
    for (Integer dy = -1; dy <= 1; ++dy)
      for (Integer dx = -1; dx <= 1; ++dx)
        if (Px(x + dx, y + dy) == colour) return true;
    return false;
  }
};

TEST(TablePaint, BordersBackgroundsAndTheColumnRule) {
  Painted p;
  p.T->GetCell(1, 1)->Color = clYellow;
  p.Paint();
  ASSERT_EQ(p.T->GetBoxWidth(), 210);
  // Edges of cell (1, 1) in the cell border colour.
  EXPECT_EQ(p.Px(106, 60), clRed);
  EXPECT_EQ(p.Px(208, 60), clRed);
  EXPECT_EQ(p.Px(150, 18), clRed);
  EXPECT_EQ(p.Px(150, 120), clRed);
  // The cell's own colour inside, the table's colour in the spacing between cells.
  EXPECT_EQ(p.Px(180, 40), clYellow);
  EXPECT_EQ(p.Px(105, 60), clAqua);
  EXPECT_EQ(p.Px(50, 60), clAqua);  // cell (1, 0) has no colour of its own
  // The silver rule with its triangle under the column-number row runs past the table.
  EXPECT_EQ(p.Px(220, 18), TColor(0xC0C0C0));
  EXPECT_TRUE(p.Near(229, 23, TColor(0xC0C0C0)));
  EXPECT_EQ(p.Px(220, 30), clWhite);
}

TEST(TablePaint, DiagonalsAndMarks) {
  Painted p;
  TBoderVisible* v = p.T->GetCell(1, 1)->VisibleBorders();
  v->TopToBottomBias = true;
  TBoderVisible* w = p.T->GetCell(1, 0)->VisibleBorders();
  w->BottomToTopBias = true;
  w->zhg2 = true;
  p.Paint();
  // Cell (1, 1): from (106, 18) to (208, 120).
  EXPECT_TRUE(p.Near(156, 68, clRed));
  EXPECT_TRUE(p.Near(126, 38, clRed));
  EXPECT_FALSE(p.Near(126, 100, clRed));
  // Cell (1, 0) (edges drawn black after the rule): from (2, 120) up to (104, 18), and a circle
  // of radius 7 around the centre (53, 70).
  EXPECT_TRUE(p.Near(53, 69, clBlack));
  EXPECT_TRUE(p.Near(28, 94, clBlack));
  EXPECT_TRUE(p.Near(53, 63, clBlack));
  EXPECT_FALSE(p.Near(40, 40, clBlack));
}

TEST(TablePaint, BackgroundPictureOfACell) {
  Painted p;
  auto pic = std::make_unique<TBitmap>(2, 2);
  pic->Canvas()->Brush()->SetColor(clFuchsia);
  pic->Canvas()->FillRect(TRect{0, 0, 2, 2});
  p.T->GetCell(1, 0)->SetBackgroundImage(pic.get());
  p.T->GetCell(1, 0)->SetBackgroundStyle(csStretched);
  p.Paint();
  EXPECT_EQ(p.Px(50, 60), clFuchsia);
  EXPECT_EQ(p.Px(150, 60), clAqua);
}

TEST(TablePaint, SelectedCellsTakeTheSelectionColourOfTheFocus) {
  for (bool focused : {true, false}) {
    SCOPED_TRACE(focused);
    Painted p;
    p.Doc.Focused = focused;
    p.T->GetCell(1, 1)->Color = clYellow;
    p.T->SelectCells(1, 1, 0, 0);
    ASSERT_TRUE(p.T->HasInnerSelection());
    p.Paint();
    EXPECT_EQ(p.Px(180, 40), focused ? clBlue : clGray);
    EXPECT_EQ(p.Px(50, 60), clAqua);
    p.T->ClearCellSelection();
    p.Paint();
    EXPECT_EQ(p.Px(180, 40), clYellow);
  }
  // A selection colour of clNone shows the cell's own colour.
  Painted p;
  p.Doc.Sheet.SelColor = clNone;
  p.T->GetCell(1, 1)->Color = clYellow;
  p.T->SelectCells(1, 1, 0, 0);
  p.Paint();
  EXPECT_EQ(p.Px(180, 40), clYellow);
}

// The current column's number is a view state: painted on screen in the button face over the
// cell's own colour, never printed, and never a colour of the cell.
TEST(TablePaint, TheMarkedColumnsNumberIsHighlightedOnScreenOnly) {
  Painted p;
  p.T->GetCell(0, 0)->Color = clYellow;
  p.T->GetCell(0, 1)->Color = clYellow;
  p.T->MarkedColumn = 1;
  p.Paint();
  const TColor face = ColorToRGB(clBtnFace);
  ASSERT_NE(face, clYellow);
  EXPECT_EQ(p.Px(150, 8), face);
  EXPECT_EQ(p.Px(50, 8), clYellow);
  EXPECT_EQ(p.T->GetCell(0, 1)->Color, clYellow);
  // The page painter's pass (paint flag 8) paints the cell's own colour.
  const TRect clip{0, 0, 400, 300};
  p.T->PaintTable(p.X, 0, clip, *p.T->LayoutState, &p.Doc.Sheet, 8, *p.Doc.Canvas, p.T->RowCount(), 0,
                  p.Y);
  EXPECT_EQ(p.Px(150, 8), clYellow);
}

TEST(TablePaint, GuideLinesForHiddenEdgesOnlyWhileEditable) {
  struct Case {
    Word StateFlags;
    bool ReadOnly;
    bool Guides;
  } cases[] = {{0x400, false, true}, {0x400, true, false}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.StateFlags << " " << c.ReadOnly);
    Painted p(c.StateFlags);
    p.T->GetCell(1, 1)->VisibleBorders()->SetLines(false, true, false, false, false, false, false,
                                                   false, false);
    TableEditorHooks().ReadOnly = [&](TkxCustomValue*) { return c.ReadOnly; };
    p.Paint();
    TableEditorHooks().ReadOnly = nullptr;
    EXPECT_EQ(p.Px(150, 18), clRed);  // the visible top
    const TColor guide = 0xC0C0C0;
    EXPECT_EQ(p.Px(150, 120) == guide, c.Guides);
    EXPECT_EQ(p.Px(208, 60) == guide, c.Guides);
    EXPECT_NE(p.Px(150, 120), clRed);
  }
}

TEST(TablePaint, CellContentIsPaintedInsideTheCell) {
  Painted p;
  p.Doc.Sheet.kxTextFormats.GetItem(0)->Color = clGreen;
  test::SetCellText(p.T->GetCell(1, 1), "WWWW");
  p.T->Rows->GetRow(1)->RowVAlign = vaTop;
  p.Paint();
  // The text starts at the cell's left plus its padding, at the cell's top plus its padding.
  bool green = false;
  for (Integer y = 19; y < 19 + 13 && !green; ++y)
    for (Integer x = 107; x < 107 + 28 && !green; ++x) green = p.Px(x, y) == clGreen;
  EXPECT_TRUE(green);
  bool outside = false;
  for (Integer y = 40; y < 110; ++y)
    for (Integer x = 107; x < 200; ++x) outside |= p.Px(x, y) == clGreen;
  EXPECT_FALSE(outside);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(TablePaint, PageBreakMarksOfRowsWhenTheDocumentShowsThem) {
  for (bool shown : {true, false}) {
    SCOPED_TRACE(shown);
    Painted p;
    if (shown) p.Doc.Options |= kxoShowPageBreaks;
    p.T->Rows->GetRow(0)->RowPageBreakBefore = true;  // row 0 never shows one
    p.T->Rows->GetRow(1)->RowPageBreakBefore = true;
    p.Paint();
    const TColor mark = ColorToRGB(p.Doc.Sheet.PageBreakColor);
    EXPECT_EQ(p.Px(300, 18) == mark, shown);
    EXPECT_NE(p.Px(300, 2), mark);
  }
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(TablePaint, ATableInsideTheDocumentSelectionPaintsEveryCellSelected) {
  Painted p;
  p.T->GetCell(1, 1)->Color = clYellow;
  p.Paint();
  p.T->PaintFullWidth(p.X, 400, p.Y, p.Doc.Canvas.get(), 1, &p.Doc.Sheet, &p.Doc);
  EXPECT_EQ(p.Px(180, 40), clBlue);
  EXPECT_EQ(p.Px(50, 60), clBlue);
  EXPECT_EQ(p.Px(105, 60), clAqua);  // the spacing keeps the table's colour
  // The selected mark is taken off again after the paint.
  EXPECT_FALSE(p.T->GetCell(1, 1)->State & kxcsSelected);
}

}  // namespace
}  // namespace kx
