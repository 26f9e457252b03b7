#pragma once
// The device scale record: screen and device pixels per inch. Document lengths are screen
// pixels; printing and preview convert them with this record.
#include "platform/rtl/Types.h"

namespace kx {

struct TDeviceScale {
  Integer ScreenPpiX = 96;
  Integer ScreenPpiY = 96;
  Integer DevicePpiX = 96;
  Integer DevicePpiY = 96;
};

Integer ScreenToDeviceX(Integer v, const TDeviceScale& scale);
Integer ScreenToDeviceY(Integer v, const TDeviceScale& scale);
Integer DeviceToScreenX(Integer v, const TDeviceScale& scale);
Integer DeviceToScreenY(Integer v, const TDeviceScale& scale);
// All four edges by DeviceToScreenX/Y; without a scale, each edge x 96 / PrinterPpiX.
TRect DeviceRectToScreen(const TRect& rect, const TDeviceScale* scale, Integer printerPpiX);
// left <= x < left + width and top <= y < top + height.
bool PtInBounds(Integer x, Integer y, Integer left, Integer top, Integer width, Integer height);

}  // namespace kx
