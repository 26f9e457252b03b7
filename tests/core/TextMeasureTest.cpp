// Measuring, fitting, caret placement and clipped drawing of raw text on the fixed-metrics font:
// a character below U+0100 advances (H + 1) div 2, any other H.
#include <gtest/gtest.h>

#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "platform/graphics/Canvas.h"

namespace kx {
namespace {

struct FixedCanvas : ::testing::Test {
  void SetUp() override {
    SetFixedMetricsFonts(true);
    Canvas.Font()->SetHeight(-16);  // Latin 8, CJK 16 pixels
  }
  void TearDown() override { SetFixedMetricsFonts(false); }
  TMemorySurface Surface{120, 40};
  TCanvas Canvas{&Surface};
  TColor At(Integer x, Integer y) { return PixelToColor(Surface.ScanLine(y)[x]); }
};

TEST_F(FixedCanvas, WidthAndFit) {
  const AnsiString wide = WideToRawString(u"ab\u4e2dc");
  EXPECT_EQ(RawTextWidth(wide, Canvas, 8), 40);
  EXPECT_EQ(RawTextWidth("ab\xd6\xd0" "c", Canvas, 0), 40);
  TSize size;
  const std::u16string w = u"ab\u4e2d";
  WideTextExtent(Canvas, w.data(), 2, size);
  EXPECT_EQ(size, (TSize{16, 16}));

  struct Case {
    AnsiString Text;
    Integer Flags, Max, Fit;
    std::vector<Integer> Extents;
  };
  const Case cases[] = {
      {wide, 8, 31, 2, {8, 16, 32, 40}},
      {wide, 8, 32, 3, {8, 16, 32, 40}},
      {wide, 8, 7, 0, {8, 16, 32, 40}},
      {"ab\xd6\xd0" "c", 0, 32, 4, {8, 16, 32, 32, 40}},
      {"", 0, 100, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<Integer> extents;
    Integer fit = -1;
    RawTextFit(Canvas, c.Text, c.Max, c.Flags, &extents, fit);
    EXPECT_EQ(fit, c.Fit) << c.Max;
    if (!c.Text.empty()) {
      EXPECT_EQ(extents, c.Extents) << c.Max;
    }
  }
  Integer fit = -1;
  RawTextFit(Canvas, wide, 1000, 8, nullptr, fit);
  EXPECT_EQ(fit, 4);
}

TEST_F(FixedCanvas, CaretPositions) {
  std::vector<Integer> pos;
  // Left to right: each boundary one pixel past the advances before it.
  EXPECT_TRUE(GetTextCaretPositions(Canvas, WideToRawString(u"ab\u4e2d"), pos, 32, 8));
  EXPECT_EQ(pos, (std::vector<Integer>{0, 9, 17, 33}));
  EXPECT_TRUE(GetTextCaretPositions(Canvas, "ab", pos, 16, 0));
  EXPECT_EQ(pos, (std::vector<Integer>{0, 9, 17}));
  // A width that differs by more than a pixel: the placement is not used.
  EXPECT_FALSE(GetTextCaretPositions(Canvas, "ab", pos, 20, 0));
  EXPECT_EQ(pos, (std::vector<Integer>{-1, -1, -1}));
  EXPECT_TRUE(GetTextCaretPositions(Canvas, "ab", pos, 17, 0));
}

TEST_F(FixedCanvas, DrawCharRangeClipsToTheRange) {
  Canvas.Brush()->SetColor(clWhite);
  Canvas.FillRect(TRect{0, 0, 120, 40});
  Canvas.Font()->SetColor(clBlack);
  Canvas.Brush()->SetColor(clYellow);
  const AnsiString text = WideToRawString(u"abcd");
  // Characters 2 and 3 only: x from 8 to 24 is painted, the rest stays white.
  EXPECT_TRUE(DrawCharRange(10, 5, 32, 8, 3, 2, Canvas, text, 16));
  EXPECT_EQ(At(10 + 4, 10), clWhite);
  EXPECT_NE(At(10 + 8 + 1, 10), clWhite);
  EXPECT_NE(At(10 + 23, 10), clWhite);
  EXPECT_EQ(At(10 + 25, 10), clWhite);
  EXPECT_EQ(At(15, 5 + 17), clWhite);  // clipped to the height
  EXPECT_FALSE(DrawCharRange(10, 5, 99, 8, 3, 2, Canvas, text, 16));
  EXPECT_FALSE(DrawCharRangeIf(10, 5, 32, false, 8, 3, 2, Canvas, text, 16));
  EXPECT_EQ(FindWideBreakPosition(text, 2), -1);
}

}  // namespace
}  // namespace kx
