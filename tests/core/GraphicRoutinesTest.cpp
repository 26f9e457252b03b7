#include <gtest/gtest.h>

#include "core/GraphicRoutines.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace kx {
namespace {

TEST(GraphicRoutines, ScaleFromCanvasAndTransparency) {
  TMemorySurface surface(10, 10);
  TCanvas canvas(&surface);
  TDeviceScale scale{0, 0, 0, 0};
  InitDeviceScale(scale, canvas);
  EXPECT_EQ(scale.ScreenPpiX, 96);
  EXPECT_EQ(scale.ScreenPpiY, 96);
  EXPECT_EQ(scale.DevicePpiX, canvas.GetDeviceCaps(LOGPIXELSX));
  EXPECT_EQ(GetScreenPpiY(), 96);
  TBitmap bmp(2, 2);
  EXPECT_FALSE(IsTransparentGraphic(bmp));
  bmp.SetTransparent(true);
  EXPECT_TRUE(IsTransparentGraphic(bmp));
}

TEST(GraphicRoutines, DrawScaledStretchesTheBitmap) {
  TMemorySurface surface(40, 40);
  TCanvas canvas(&surface);
  canvas.Brush()->SetColor(clWhite);
  canvas.FillRect(TRect{0, 0, 40, 40});
  TBitmap bmp(4, 4);
  bmp.Canvas()->Brush()->SetColor(clRed);
  bmp.Canvas()->FillRect(TRect{0, 0, 4, 4});
  TDeviceScale twice{96, 96, 192, 192};
  DrawGraphicScaled(canvas, 2, 2, false, bmp, &twice, -1, -1);  // 8 x 8 at (2, 2)
  auto at = [&](Integer x, Integer y) { return PixelToColor(surface.ScanLine(y)[x]); };
  EXPECT_EQ(at(2, 2), clRed);
  EXPECT_EQ(at(9, 9), clRed);
  EXPECT_EQ(at(10, 10), clWhite);
  DrawGraphicScaled(canvas, 20, 20, true, bmp, nullptr, 3, 5);  // 5 x 3 at (20, 20)
  EXPECT_EQ(at(24, 22), clRed);
  EXPECT_EQ(at(25, 22), clWhite);
  EXPECT_EQ(at(24, 23), clWhite);
}

// A picture fits a room at its own size, else at the largest size of its proportions: the
// narrower of the two bounds decides, a side that fits exactly stays, and a room of 0 bounds
// nothing that way.
TEST(FitWithin, KeepsTheProportionsInsideTheRoom) {
  struct Case {
    Integer W, H, RoomW, RoomH;
    TSize Fit;
  };
  const Case cases[] = {
      {4032, 3024, 604, 980, {604, 453}},   // a phone photo on a page: as wide as the text
      {4032, 3024, 604, 300, {400, 300}},   // a low page: as high as the body
      {200, 3000, 604, 980, {65, 980}},     // a tall picture
      {604, 453, 604, 980, {604, 453}},     // exactly as wide
      {50, 40, 604, 980, {50, 40}},         // small: its own size
      {4032, 3024, 604, 0, {604, 453}},     // no height bound
      {4032, 3024, 0, 0, {4032, 3024}},     // no bound at all
      {10000, 1, 100, 100, {100, 1}},       // never thinner than a pixel
      {0, 0, 100, 100, {0, 0}},             // an empty picture
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitWithin(c.W, c.H, c.RoomW, c.RoomH), c.Fit) << c.W << " x " << c.H << " in " << c.RoomW << " x " << c.RoomH;
}

}  // namespace
}  // namespace kx
