#pragma once
// Standard controls drawn into a bitmap, so that an embedded control prints, previews and exports
// as a picture: buttons, edits and memos by hand from their properties, panels with their
// children, any other windowed control by its own PaintTo.
#include <memory>

#include "platform/graphics/Bitmap.h"

namespace kx {

class TControl;

// A new bitmap of the control's size with the control painted at (0, 0).
std::unique_ptr<TBitmap> ControlToBitmap(TControl& control);
void PaintControl(TControl& control, TCanvas& canvas, Integer x, Integer y);
// Creates the window handle of the control and, recursively, of its windowed children.
void EnsureHandles(TControl& control);

}  // namespace kx
