#pragma once
// The check-box picture (document/model/CheckBoxName.h) is drawn as a box (ticked or empty)
// before the caption. The editor inserts and toggles them; table cells of the check-box kind hold
// one.
#include <memory>

#include "document/model/CheckBoxName.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Types.h"

namespace kx {

// The bitmap for a caption and a state: a bold tick (or a blank) in a box before the caption.
std::unique_ptr<TBitmap> DrawCheckBoxPicture(const WideString& caption, bool checked);
// The same for a caption in GBK.
std::unique_ptr<TBitmap> DrawCheckBoxPicture(const AnsiString& caption, bool checked);
// The check box drawn onto a canvas at (X, Y), as the picture shows it: the printed page draws it
// so at the printer's resolution.
void PaintCheckBox(TCanvas& canvas, Integer x, Integer y, const WideString& caption, bool checked);

}  // namespace kx
