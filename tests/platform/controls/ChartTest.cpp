// The chart painter, checked by the colour of pixels: pie slices clockwise from the top in the
// order and share of their values, bars as tall as their values, the legend's colour boxes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/controls/Chart.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"

namespace kx {
namespace {

class ChartTest : public ::testing::Test {
 protected:
  void SetUp() override { InitApplication(); }
  void TearDown() override { DoneApplication(); }
  // A chart of the values drawn into a bitmap of W x H, without marks.
  std::unique_ptr<TBitmap> Draw(bool pie, std::initializer_list<double> values, Integer w, Integer h,
                                bool legend) {
    TChart chart(nullptr);
    chart.LegendVisible = legend;
    std::unique_ptr<TChartSeries> s;
    if (pie) s = std::make_unique<TPieSeries>();
    else s = std::make_unique<TBarSeries>();
    s->MarksVisible = false;
    Integer i = 0;
    for (double v : values) s->Add(v, "v" + std::to_string(i++));
    chart.AddSeries(std::move(s));
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    chart.Draw(*b->Canvas(), Rect(0, 0, w, h));
    return b;
  }
};

TEST_F(ChartTest, PieSlicesRunClockwiseFromTheTopByShare) {
  auto b = Draw(true, {10, 30, 60}, 200, 160, false);
  // The plot is (0, 2) - (197, 155): the centre (98, 78), the radius 75.
  auto at = [&](double angle, double r) {
    const double a = angle * 3.14159265358979 / 180;
    return b->Canvas()->GetPixel(98 + Integer(std::lround(r * std::sin(a))),
                                 78 - Integer(std::lround(r * std::cos(a))));
  };
  EXPECT_EQ(at(18, 40), ChartPaletteColor(0));   // 0-36 degrees
  EXPECT_EQ(at(90, 40), ChartPaletteColor(1));   // 36-144
  EXPECT_EQ(at(140, 60), ChartPaletteColor(1));
  EXPECT_EQ(at(150, 60), ChartPaletteColor(2));  // 144-360
  EXPECT_EQ(at(300, 40), ChartPaletteColor(2));
  EXPECT_EQ(at(45, 90), clWhite);
  EXPECT_EQ(b->Canvas()->GetPixel(2, 2), clWhite);
}

TEST_F(ChartTest, BarsAreAsTallAsTheirValuesAndTheLegendShowsTheirColours) {
  auto b = Draw(false, {1, 2, 4}, 300, 200, false);
  TCanvas* c = b->Canvas();
  // Bar centres at 50, 148 and 247; the tallest reaches the top of the plot.
  EXPECT_EQ(c->GetPixel(247, 6), ChartPaletteColor(2));
  EXPECT_EQ(c->GetPixel(148, 6), clWhite);
  EXPECT_EQ(c->GetPixel(50, 6), clWhite);
  Integer top2 = 0, top0 = 0;
  for (Integer y = 199; y > 0; --y) {
    if (c->GetPixel(148, y) == ChartPaletteColor(1)) top2 = y;
    if (c->GetPixel(50, y) == ChartPaletteColor(0)) top0 = y;
  }
  ASSERT_GT(top2, 0);
  ASSERT_GT(top0, 0);
  const Integer base = [&] {
    for (Integer y = 199; y > 0; --y)
      if (c->GetPixel(247, y) == ChartPaletteColor(2)) return y;
    return 0;
  }();
  // Heights 1 : 2 : 4 within a pixel of rounding.
  const Integer h4 = base - 6, h2 = base - top2, h1 = base - top0;
  EXPECT_NEAR(h2 * 2, h4, 4);
  EXPECT_NEAR(h1 * 4, h4, 6);

  auto withLegend = Draw(false, {1, 2, 4}, 300, 200, true);
  Integer boxes = 0;
  for (Integer y = 0; y < 200; ++y)
    for (Integer x = 240; x < 300; ++x)
      if (withLegend->Canvas()->GetPixel(x, y) == ChartPaletteColor(0)) {
        ++boxes;
        y = 200;
        break;
      }
  EXPECT_EQ(boxes, 1);
}

}  // namespace
}  // namespace kx
