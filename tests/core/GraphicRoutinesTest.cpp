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

}  // namespace
}  // namespace kx
