/*
 * Reads device and screen resolutions and draws pictures and frames on a canvas. InitDeviceScale
 * fills the kind of scale that DrawGraphicScaled takes to turn a picture's size into device
 * pixels; the position is used unscaled. FitWithin is arithmetic alone and touches no canvas.
 */
#include "core/GraphicRoutines.h"

#include <algorithm>
#include <cstring>

#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Canvas.h"

namespace kx {

namespace {
Integer ScreenCaps(Integer index) {
  // Declared before the canvas, so that it is destroyed after the canvas made on it.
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

TSize FitWithin(Integer width, Integer height, Integer roomWidth, Integer roomHeight) {
  if (width <= 0 || height <= 0) return TSize{width, height};
  // The scale that fits, as the fraction Num / Den of the picture's size.
  Int64 num = 1, den = 1;
  if (roomWidth > 0 && width > roomWidth) num = roomWidth, den = width;
  // Compares roomHeight / height with num / den by cross-multiplying, so the smaller scale wins
  // without rounding: 400 x 300 in a room of 200 x 100 goes from 200/400 to 100/300 and gives 133
  // x 100.
  if (roomHeight > 0 && height > roomHeight && Int64(roomHeight) * den < num * height)
    num = roomHeight, den = height;
  if (num == den) return TSize{width, height};
  // Rounded down, so that the side that fits exactly stays within the room.
  return TSize{Integer(std::max<Int64>(1, Int64(width) * num / den)),
               Integer(std::max<Int64>(1, Int64(height) * num / den))};
}

void StretchBitmapToDC(TCanvas& canvas, Integer x, Integer y, TBitmap& bitmap, Integer height,
                       Integer width) {
  canvas.StretchDraw(TRect{x, y, x + width, y + height}, &bitmap);
}

void DrawGraphicScaled(TCanvas& canvas, Integer x, Integer y, bool stretch, TGraphic& graphic,
                       const TDeviceScale* scale, Integer height, Integer width) {
  if (width < 0) width = graphic.GetWidth();
  if (height < 0) height = graphic.GetHeight();
  // Comes after the defaults, so a graphic's own size is scaled like a given one; a null scale
  // leaves both unscaled.
  if (scale) {
    width = ScreenToDeviceX(width, *scale);
    height = ScreenToDeviceY(height, *scale);
  }
  if (stretch)
    canvas.StretchDraw(TRect{x, y, x + width, y + height}, &graphic);
  else if (auto* bmp = dynamic_cast<TBitmap*>(&graphic))
    StretchBitmapToDC(canvas, x, y, *bmp, height, width);
}

void DrawFrameBox(TCanvas& canvas, Integer color, Integer l, Integer t, Integer r, Integer b) {
  canvas.Pen()->SetColor(color);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  // Keeps Rectangle from filling the inside. Pen and brush are not restored, so the canvas keeps
  // these settings afterwards.
  canvas.Brush()->SetStyle(bsClear);
  canvas.Rectangle(l, t, r, b);
}

}  // namespace kx
