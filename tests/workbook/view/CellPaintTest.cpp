// Cell painting, checked by pixels: fills and patterns, grid and border lines, the selection
// frame, text placement and wrapping, and the tab painter.
#include "workbook/view/CellPainter.h"

#include "ViewFixture.h"

namespace kx {
namespace {

using testing::Rgb;

class CellPaintTest : public testing::ViewFixture {
 protected:
  void Paint() {
    surface.SetSize(400, 300, 0xFF000000u);
    TCanvas canvas(&surface);
    control->PaintTo(canvas, 0, 0);
  }
  uint32_t Px(Integer x, Integer y) { return surface.ScanLine(y)[x]; }
  // Whether any pixel of the inclusive rectangle has the colour.
  bool Any(const TRect& r, uint32_t colour) {
    for (Integer y = r.Top; y <= r.Bottom; ++y)
      for (Integer x = r.Left; x <= r.Right; ++x)
        if (Px(x, y) == colour) return true;
    return false;
  }
  // A text in a cell that wraps it.
  void SetWrapped(Integer col, Integer row, const std::string& text) {
    auto c = sheet().GetCellObject(col, row);
    c->Style().SetWordBreak(true);
    c->SetText(text);
  }
  TMemorySurface surface;
  const uint32_t white = Rgb(clWhite), black = Rgb(clBlack), red = Rgb(clRed);
};

TEST_F(CellPaintTest, FillsAndPatterns) {
  Select(Rect(5, 5, 5, 5));
  st().CreateCellStyle(1, 1)->Brush().SetBrush(0, 2, ciNone);  // solid red
  st().CreateCellStyle(2, 1)->Brush().SetBrush(2, 1, 2);       // red on white, checkered
  Paint();
  EXPECT_EQ(Px(200, 50), red);
  EXPECT_EQ(Px(171, 41), red);  // just inside the grid lines
  const uint32_t a = Px(300, 50), b = Px(301, 50), c = Px(300, 51);
  EXPECT_TRUE((a == red && b == white) || (a == white && b == red));
  EXPECT_EQ(a, Px(301, 51));
  EXPECT_EQ(b, c);
  // Selected, both colours are blended with the highlight colour.
  Select(Rect(1, 1, 2, 1));
  Paint();
  const TColor blendedRed = book().CanvasPainter().Blend(clRed);
  EXPECT_EQ(Px(200, 50), red);  // the active cell is not highlighted
  EXPECT_TRUE(Any(Rect(290, 45, 310, 55), Rgb(blendedRed)));
  EXPECT_TRUE(Any(Rect(290, 45, 310, 55), Rgb(book().CanvasPainter().Blend(clWhite))));
  EXPECT_FALSE(Any(Rect(290, 45, 310, 55), red));
}

TEST_F(CellPaintTest, GridAndBorderLines) {
  Select(Rect(5, 5, 5, 5));
  st().CreateCellStyle(1, 1)->Borders().Bottom().SetStyle(yDouble);
  st().CreateCellStyle(3, 3)->Borders().Left().SetStyle(yThick);
  Paint();
  const uint32_t grid = Rgb(clBtnFace);
  EXPECT_EQ(Px(170, 30), grid);  // between A1 and B1
  EXPECT_EQ(Px(120, 40), grid);  // between A1 and A2
  // The double line under B2: line, background, line.
  EXPECT_EQ(Px(200, 59), black);
  EXPECT_EQ(Px(200, 60), white);
  EXPECT_EQ(Px(200, 61), black);
  EXPECT_EQ(Px(200, 58), white);
  // A thick line is three pixels wide, one of them left of the edge.
  EXPECT_EQ(Px(339, 90), black);
  EXPECT_EQ(Px(340, 90), black);
  EXPECT_EQ(Px(341, 90), black);
  EXPECT_EQ(Px(342, 90), white);
  // Without the grid, the edges of style 0 show nothing.
  sheet().ShowGrid = false;
  sheet().RefreshView();
  Paint();
  EXPECT_EQ(Px(170, 30), white);
  EXPECT_EQ(Px(200, 59), black);
}

TEST_F(CellPaintTest, SelectionFrameCoversOnePixelOutAndThreeIn) {
  Select(Rect(1, 1, 2, 2));
  Paint();
  // The selection spans x 170..340 and y 40..80.
  EXPECT_EQ(Px(169, 60), black);
  EXPECT_EQ(Px(172, 60), black);
  EXPECT_EQ(Px(300, 70), Rgb(book().CanvasPainter().Blend(clWhite)));  // a selected cell
  EXPECT_EQ(Px(250, 39), black);
  EXPECT_EQ(Px(250, 42), black);
  EXPECT_EQ(Px(341, 60), black);
  EXPECT_EQ(Px(338, 60), black);
  EXPECT_EQ(Px(250, 81), black);
  EXPECT_EQ(Px(250, 78), black);
  EXPECT_EQ(Px(168, 60), Rgb(clBtnFace));  // the grid line left of it is untouched
}

TEST_F(CellPaintTest, TextsSitByTheirAlignment) {
  Select(Rect(5, 5, 5, 5));
  Set(0, 0, "12");    // a number: right-aligned
  Set(0, 1, "ab");    // a text: left-aligned
  Paint();
  EXPECT_TRUE(Any(Rect(150, 21, 165, 39), black));
  EXPECT_FALSE(Any(Rect(87, 21, 140, 39), black));
  EXPECT_TRUE(Any(Rect(88, 41, 100, 59), black));
  EXPECT_FALSE(Any(Rect(110, 41, 168, 59), black));
}

TEST_F(CellPaintTest, WrappedTextsCentreVerticallyAndAlwaysAdvance) {
  sheet().RowHeader().SetSize(0, 60);
  {
    auto c = sheet().GetCellObject(0, 0);
    c->Style().SetWordBreak(true);
    c->Style().SetVertTextAlign(vaCENTER);
    c->SetText("aaaaaaaa bbbbbbbb");
  }
  const TtextInfo& a1 = cell(0, 0);
  ASSERT_EQ(a1.Text.Lines.size(), 2u);
  EXPECT_EQ(a1.Text.Lines[0].Text, "aaaaaaaa");
  EXPECT_EQ(a1.Text.Lines[1].Text, "bbbbbbbb");
  // 58 usable pixels, two lines of 11: moved down by half of the 36 left over.
  EXPECT_EQ(a1.Text.Lines[0].Y, 22 + 18);
  EXPECT_EQ(a1.Text.Lines[1].Y, 22 + 18 + 11);
  // A column narrower than one character still puts one character on each line.
  sheet().ColHeader().SetSize(1, 6);
  SetWrapped(1, 0, "WWW");
  EXPECT_EQ(cell(1, 0).Text.Lines.size(), 3u);
  Select(Rect(5, 5, 5, 5));
  Paint();
  EXPECT_TRUE(Any(Rect(88, 40, 160, 50), black));  // the first line
  EXPECT_TRUE(Any(Rect(88, 51, 160, 61), black));  // the second
  EXPECT_FALSE(Any(Rect(88, 22, 160, 36), black));
}

// Letters that code page 936 lacks paint as themselves: "김철수" takes three full-width glyphs,
// where "###" took three narrow ones, and a column narrower than a letter wraps it between its
// letters.
TEST_F(CellPaintTest, LettersOfEveryScriptPaintAsThemselves) {
  Select(Rect(5, 5, 5, 5));
  Set(0, 0, "김철수");
  Paint();
  Integer first = -1, last = -1;
  for (Integer x = 88; x < 168; ++x)
    if (Any(Rect(x, 21, x, 39), black)) {
      if (first < 0) first = x;
      last = x;
    }
  const Integer wide = book().CanvasPainter().TextWidth("김");
  EXPECT_EQ(wide, 11);
  // The third glyph's box reaches past two full widths; three narrow ones would stop at 18.
  EXPECT_GT(last - first + 1, 2 * wide) << first << ".." << last;
  sheet().ColHeader().SetSize(1, 12);
  SetWrapped(1, 0, "김철수");
  const TtextInfo& b1 = cell(1, 0);
  ASSERT_EQ(b1.Text.Lines.size(), 3u);
  EXPECT_EQ(b1.Text.Lines[0].Text, "김");
  EXPECT_EQ(b1.Text.Lines[1].Text, "철");
  EXPECT_EQ(b1.Text.Lines[2].Text, "수");
}

TEST_F(CellPaintTest, FlatHeadersAndTabs) {
  book().SetPaintStyle(1);
  Select(Rect(0, 0, 0, 0));
  Paint();
  // The selected column header of a flat book is the window colour blended with the highlight.
  EXPECT_EQ(Px(120, 10), Rgb(book().CanvasPainter().Blend(clWindow)));
  EXPECT_EQ(Px(250, 10), Rgb(clBtnFace));

  TCanvasSelf painter(&book().Palette());
  TMemorySurface bar(200, 20, 0xFF000000u);
  TCanvas canvas(&bar);
  painter.Attach(&canvas);
  TtitleInfo tabs;
  tabs.Bar = Rect(0, 0, 200, 20);
  tabs.Tabs = {Ttitle{0, "One", Rect(0, 0, 80, 18)}, Ttitle{1, "Two", Rect(60, 0, 140, 18)}};
  Tmzh().Paint(painter, tabs);
  EXPECT_EQ(bar.ScanLine(10)[100], Rgb(clWindow));   // the selected tab
  EXPECT_EQ(bar.ScanLine(5)[30], Rgb(clBtnFace));    // the other one
  EXPECT_EQ(bar.ScanLine(18)[170], Rgb(clBtnFace));  // the bar
  EXPECT_EQ(bar.ScanLine(0)[60], black);              // an outline
}

}  // namespace
}  // namespace kx
