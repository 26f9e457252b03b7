#include "core/GraphicRoutines.h"

#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace kx {

namespace {
Integer ScreenCaps(Integer index) {
  TMemorySurface surface(1, 1);
  TCanvas canvas(&surface);
  return canvas.GetDeviceCaps(index);
}
}  // namespace

void InitDeviceScale(TDeviceScale& scale, const TCanvas& canvas) {
  scale.DevicePpiX = canvas.GetDeviceCaps(LOGPIXELSX);
  scale.DevicePpiY = canvas.GetDeviceCaps(LOGPIXELSY);
  scale.ScreenPpiX = ScreenCaps(LOGPIXELSX);
  scale.ScreenPpiY = ScreenCaps(LOGPIXELSY);
}

Integer GetScreenPpiY() { return ScreenCaps(LOGPIXELSY); }

bool IsTransparentGraphic(const TGraphic& graphic) {
  if (auto* bmp = dynamic_cast<const TBitmap*>(&graphic)) return bmp->GetTransparent();
  return std::strcmp(graphic.ClassName(), "TJPEGImage") != 0;
}

void StretchBitmapToDC(TCanvas& canvas, Integer x, Integer y, TBitmap& bitmap, Integer height,
                       Integer width) {
  canvas.StretchDraw(TRect{x, y, x + width, y + height}, &bitmap);
}

void DrawGraphicScaled(TCanvas& canvas, Integer x, Integer y, bool stretch, TGraphic& graphic,
                       const TDeviceScale* scale, Integer height, Integer width) {
  if (width < 0) width = graphic.GetWidth();
  if (height < 0) height = graphic.GetHeight();
  if (scale) {
    width = ScreenToDeviceX(width, *scale);
    height = ScreenToDeviceY(height, *scale);
  }
  if (stretch)
    canvas.StretchDraw(TRect{x, y, x + width, y + height}, &graphic);
  else if (auto* bmp = dynamic_cast<TBitmap*>(&graphic))
    StretchBitmapToDC(canvas, x, y, *bmp, height, width);
}

}  // namespace kx
