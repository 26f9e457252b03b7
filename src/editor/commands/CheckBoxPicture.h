#pragma once
// The check-box picture: a picture item (tag 1) whose name is its caption followed by a state
// marker, drawn as a box (ticked or empty) before the caption. The editor inserts and toggles
// them; table cells of the check-box kind hold one.
#include <memory>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Types.h"

namespace kx {

constexpr const char* kCheckBoxTicked = "tickmkT";
constexpr const char* kCheckBoxUnticked = "tickmkF";

// The bitmap for a caption and a state: a bold tick (or a blank) in a box before the caption.
std::unique_ptr<TBitmap> DrawCheckBoxPicture(const AnsiString& caption, bool checked);
// The caption part of a check-box picture's name (before the marker), empty without a marker.
AnsiString CheckBoxCaption(const AnsiString& name);
bool CheckBoxChecked(const AnsiString& name);
// The name holds either marker.
bool IsCheckBoxName(const AnsiString& name);

}  // namespace kx
