#pragma once
// Device scale from a canvas and the two graphic routines of the writers and painting code.
#include "core/DeviceScale.h"
#include "platform/rtl/Types.h"

namespace kx {

class TCanvas;
class TGraphic;
class TBitmap;

// Device values from the canvas (LOGPIXELSX, LOGPIXELSY); screen values from a memory canvas
// compatible with the screen.
void InitDeviceScale(TDeviceScale& scale, const TCanvas& canvas);
// The vertical resolution used for layout: LOGPIXELSY of a memory canvas.
Integer GetScreenPpiY();
// A bitmap's Transparent; True for any other graphic but JPEG.
bool IsTransparentGraphic(const TGraphic& graphic);
// The size at which a picture of Width x Height shows in a room of RoomWidth x RoomHeight: its
// own when it fits, else the largest size of its proportions that fits (at least a pixel each
// way). A room of 0 or less in a direction bounds nothing that way.
TSize FitWithin(Integer width, Integer height, Integer roomWidth, Integer roomHeight);
// Sends a bitmap stretched to Width x Height at (X, Y).
void StretchBitmapToDC(TCanvas& canvas, Integer x, Integer y, TBitmap& bitmap, Integer height,
                       Integer width);
// Width and height default to the graphic's (when negative) and are scaled to the device; with
// Stretch the canvas stretch-draws any graphic, otherwise only a bitmap is sent.
void DrawGraphicScaled(TCanvas& canvas, Integer x, Integer y, bool stretch, TGraphic& graphic,
                       const TDeviceScale* scale, Integer height, Integer width);
// A frame of a solid one-pixel pen in Color round (L, T, R, B), the inside left as it is.
void DrawFrameBox(TCanvas& canvas, Integer color, Integer l, Integer t, Integer r, Integer b);

}  // namespace kx
