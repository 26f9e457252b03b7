/*
 * Rescales lengths and rectangles between screen and device pixels by the ratio of the two
 * resolutions on each axis. The record is passed in by the caller, so no state is kept here.
 */
#include "core/DeviceScale.h"

#include "platform/rtl/Arithmetic.h"

namespace kx {

Integer ScreenToDeviceX(Integer v, const TDeviceScale& s) { return MulDiv(v, s.DevicePpiX, s.ScreenPpiX); }
Integer ScreenToDeviceY(Integer v, const TDeviceScale& s) { return MulDiv(v, s.DevicePpiY, s.ScreenPpiY); }
Integer DeviceToScreenX(Integer v, const TDeviceScale& s) { return MulDiv(v, s.ScreenPpiX, s.DevicePpiX); }
Integer DeviceToScreenY(Integer v, const TDeviceScale& s) { return MulDiv(v, s.ScreenPpiY, s.DevicePpiY); }

TRect DeviceRectToScreen(const TRect& r, const TDeviceScale* scale, Integer printerPpiX) {
  if (scale)
    return TRect{DeviceToScreenX(r.Left, *scale), DeviceToScreenY(r.Top, *scale),
                 DeviceToScreenX(r.Right, *scale), DeviceToScreenY(r.Bottom, *scale)};
  if (printerPpiX <= 0) return r;
  // The product is formed in 64 bits so it cannot overflow, and the division truncates: 100 at 600
  // ppi gives 9600 / 600 = 16.
  auto conv = [&](Integer v) { return Integer(Int64(v) * 96 / printerPpiX); };
  return TRect{conv(r.Left), conv(r.Top), conv(r.Right), conv(r.Bottom)};
}

bool PtInBounds(Integer x, Integer y, Integer left, Integer top, Integer width, Integer height) {
  return left <= x && x < left + width && top <= y && y < top + height;
}

}  // namespace kx
