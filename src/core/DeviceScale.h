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

// The scale record of a print layout: the device scale of the target, followed by the left and
// top margins of the printed page in device pixels. Items cut across pages keep a copy of the
// record they were laid out with.
struct TPrintScale {
  TDeviceScale Scale;
  Integer LeftMargin = 0;
  Integer TopMargin = 0;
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
