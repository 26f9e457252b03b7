// The sheet view's layout: slots, header cells, cell rectangles and borders, hidden columns,
// merged ranges, text alignment and overflow, R1C1 headers, selection state and hit testing.
#include "workbook/view/SheetView.h"

#include "ViewFixture.h"

namespace kx {
namespace {

using SheetViewTest = testing::ViewFixture;

TEST_F(SheetViewTest, LaysOutHeadersAndCellsFromTheScrollPosition) {
  const TVvalue& v = layout();
  const TRect client = sheet().ClientRect();
  EXPECT_EQ(v.Client, client);
  // Column slots: header, the columns that fill the width after the 85-pixel row headers, one
  // more; rows likewise under the 20-pixel column headers.
  const Integer cols = (client.Right - 85 + 84) / 85, rows = (client.Bottom - 20 + 19) / 20;
  EXPECT_EQ(v.ColSlots, cols + 2);
  EXPECT_EQ(v.RowSlots, rows + 2);
  EXPECT_EQ(v.Cells[0][0].CellRect, Rect(0, 0, 85, 20));
  EXPECT_EQ(v.Cells[1][0].CellRect, Rect(85, 0, 170, 20));
  EXPECT_EQ(v.Cells[1][0].Text.Lines.at(0).Text, "A");
  EXPECT_EQ(v.Cells[0][2].CellRect, Rect(0, 40, 85, 60));
  EXPECT_EQ(v.Cells[0][2].Text.Lines.at(0).Text, "2");
  // A cell sits inside its grid lines: one pixel in at the left and top, one at the right and
  // bottom; the line rectangles run along its top and left edges.
  const TtextInfo& b2 = cell(1, 1);
  EXPECT_EQ(b2.CellRect, Rect(171, 41, 254, 59));
  ASSERT_EQ(b2.TopLineCount, 1);
  EXPECT_EQ(b2.TopLines[0], Rect(170, 40, 254, 40));
  EXPECT_EQ(b2.LeftLines[0], Rect(170, 40, 170, 59));

  // Scrolled, the first visible column and row move; hidden columns take no slot.
  sheet().ColHeader().SetVisible(3, false);
  sheet().View().ScrollTo(2, 5);
  const TVvalue& s = layout();
  EXPECT_EQ(s.Cells[1][0].Col, 2);
  EXPECT_EQ(s.Cells[2][0].Col, 4);
  EXPECT_EQ(s.Cells[2][0].CellRect.Left, 170);
  EXPECT_EQ(s.Cells[0][1].Row, 5);
  EXPECT_EQ(s.Cells[0][1].Text.Lines.at(0).Text, "6");
  // R1C1 style numbers the columns.
  sheet().View().ScrollTo(0, 0);
  book().SetR1C1(true);
  const TVvalue& r = layout();
  EXPECT_EQ(r.Cells[1][0].Text.Lines.at(0).Text, "1");
  EXPECT_EQ(r.Cells[3][0].Text.Lines.at(0).Text, "3");
}

TEST_F(SheetViewTest, AlignsByKindAndFormat) {
  Set(0, 0, "12");
  Set(1, 0, "TRUE");
  Set(2, 0, "text");
  st().CreateCellStyle(3, 0)->SetFormat(34);  // the "@" text format
  Set(3, 0, "12");
  Set(0, 1, "3.14159");
  {
    auto c = sheet().GetCellObject(1, 1);
    c->Style().SetFormat(9);
    c->SetText("0.5");
  }
  EXPECT_EQ(cell(0, 0).Text.Kind, haRIGHT);
  EXPECT_EQ(cell(0, 0).Text.AnchorX, 170 - 2 - 3);
  EXPECT_EQ(cell(1, 0).Text.Kind, haCENTER);
  EXPECT_EQ(cell(2, 0).Text.Kind, haLEFT);
  EXPECT_EQ(cell(2, 0).Text.AnchorX, 255 + 2 + 3);
  EXPECT_EQ(cell(3, 0).Text.Kind, haLEFT);
  // Numbers show in their format.
  EXPECT_EQ(cell(0, 1).Text.Lines.at(0).Text, "3.14159");
  EXPECT_EQ(cell(1, 1).Text.Lines.at(0).Text, "50%");
  // An explicit alignment wins.
  st().CreateCellStyle(0, 0)->SetHorzTextAlign(haCENTER);
  EXPECT_EQ(cell(0, 0).Text.Kind, haCENTER);
}

TEST_F(SheetViewTest, LongTextsSpillOverEmptyNeighboursOnly) {
  Set(0, 0, std::string(30, 'x'));  // 180 pixels in an 81-pixel text area
  Set(2, 0, "stop");
  const TtextInfo& a1 = cell(0, 0);
  EXPECT_EQ(a1.TextRect.Left, 87);
  EXPECT_EQ(a1.TextRect.Right, 255 - 2);  // stopped before C1
  EXPECT_EQ(cell(1, 0).Edges[0].Style, yNone);  // no grid line between A1 and B1
  EXPECT_EQ(cell(1, 0).LeftLineCount, 0);
  EXPECT_NE(cell(2, 0).Edges[0].Style, yNone);
  // A right-aligned text spills to the left, never over the row headers.
  st().CreateCellStyle(1, 2)->SetHorzTextAlign(haRIGHT);
  Set(1, 2, std::string(40, 'r'));
  const TtextInfo& b3 = cell(1, 2);
  EXPECT_EQ(b3.Text.Kind, haRIGHT);
  EXPECT_EQ(b3.TextRect.Left, 85);
  EXPECT_EQ(cell(0, 2).Edges[2].Style, yNone);
  // A wrapped text does not spill.
  st().CreateCellStyle(0, 4)->SetWordBreak(true);
  Set(0, 4, "aaaa bbbb cccc dddd");
  EXPECT_EQ(cell(0, 4).TextRect.Right, 170 - 2);
}

TEST_F(SheetViewTest, MergedRangesLayOutOnceWithoutInnerEdges) {
  Set(1, 1, "merged");
  sheet().MergeCells(Rect(1, 1, 2, 2), true);
  Select(Rect(0, 0, 0, 0));
  const TVvalue& v = layout();
  ASSERT_EQ(v.Merged.size(), 1u);
  EXPECT_EQ(v.Merged[0].Range, Rect(1, 1, 2, 2));
  EXPECT_EQ(v.Merged[0].ScreenRect, Rect(170, 40, 340, 80));
  EXPECT_EQ(v.Merged[0].Text.Lines.at(0).Text, "merged");
  const TtextInfo& c2 = cell(2, 1);
  EXPECT_TRUE(c2.Merged);
  EXPECT_EQ(c2.MergedEntry, 0);
  EXPECT_EQ(c2.Edges[0].Style, yNone);  // inside the range
  EXPECT_EQ(c2.Edges[3].Style, yNone);
  EXPECT_NE(c2.Edges[1].Style, yNone);  // the range's own top edge
  // Selecting the range's first cell selects the range, which is then the active cell: not
  // drawn as selected; a selection that takes the range in further on highlights it.
  Select(Rect(1, 1, 1, 1));
  EXPECT_EQ(st().GetSelection(), Rect(1, 1, 2, 2));
  EXPECT_FALSE(layout().Merged[0].Selected);
  Select(Rect(0, 0, 2, 2));
  EXPECT_TRUE(layout().Merged[0].Selected);
  EXPECT_FALSE(cell(0, 0).Selected);  // the active cell
  EXPECT_TRUE(cell(0, 1).Selected);
}

TEST_F(SheetViewTest, HitTestsCellsHeadersAndBorders) {
  TPAGEv& v = sheet().LaidOutView();
  auto hit = [&](Integer x, Integer y) { return v.HitTest(Point(x, y)); };
  EXPECT_EQ(hit(100, 30).Flags, htCell);
  EXPECT_EQ(hit(100, 30).Col, 0);
  EXPECT_EQ(hit(180, 45).Row, 1);
  EXPECT_EQ(hit(10, 5).Flags, htCorner);
  EXPECT_EQ(hit(10, 45).Flags, htRowHeader);
  EXPECT_EQ(hit(10, 45).Row, 1);
  // Three pixels below a row header's top edge: the border of the row above.
  EXPECT_EQ(hit(10, 43).Flags, htRowHeader | htBorder);
  EXPECT_EQ(hit(10, 43).Row, 0);
  EXPECT_EQ(hit(172, 10).Flags, htColHeader | htBorder);
  EXPECT_EQ(hit(172, 10).Col, 0);
  // The first visible row and column have no border above or left of them that could be sized.
  EXPECT_EQ(hit(10, 22).Flags, htRowHeader);
  EXPECT_EQ(hit(10, 22).Row, 0);
  EXPECT_EQ(hit(87, 10).Flags, htColHeader);
  EXPECT_EQ(hit(87, 10).Col, 0);
  v.ScrollTo(0, 7);
  EXPECT_EQ(hit(10, 22).Flags, htRowHeader);
  EXPECT_EQ(hit(10, 22).Row, 7);
  // A point outside is clamped into the client area.
  EXPECT_EQ(hit(5000, 5000).Flags, htCell);
}

TEST_F(SheetViewTest, WithoutHeadersOrGridTheCellsStartAtTheCorner) {
  sheet().ShowHeaders = false;
  sheet().ShowGrid = false;
  sheet().RefreshView();
  const TtextInfo& a1 = cell(0, 0);
  EXPECT_EQ(a1.CellRect, Rect(0, 0, 85, 20));  // no lines: no inset
  EXPECT_EQ(a1.TopLineCount, 0);
  EXPECT_EQ(a1.Edges[0].Style, yNone);
}

}  // namespace
}  // namespace kx
