#pragma once
// Printing items across pages. The paginating printer of the print copy keeps, for an item that
// may be split, a draw line that holds a list of page slices (TmItemsPaint); it asks the line
// whether the item may be split at a device position and has it split there, then prints each
// slice through the item's PrintToBitmap with the slice index. The picture and control items make
// their line a TKxGrasPrintC, whose slices are TGraphicPrintRect.
#include <functional>
#include <memory>

#include "core/DeviceScale.h"
#include "core/KxLists.h"
#include "document/layout/DrawLine.h"
#include "document/model/DocItem.h"

namespace kx {

class TBitmap;
class TControl;
class TSquareEle;

// The slices of one printed item, owned.
using TKxPaintItemTable = TKxList<TKxSelfPaintEle>;

// The draw line of a printed item with its page slices.
class TmItemsPaint : public TCanvasLine {
 public:
  TKxPaintItemTable Slices;
  // The slice being printed (-1 the whole item), set by the printer before the item prints.
  Integer PrintPart = -1;

  // The slicing operations are the draw line's (StartSlices, CanSplitAt, SplitAt): the base
  // never splits.
};

// One page slice of a picture or control: the slice height in device pixels, its offset from the
// item's top and its height in screen pixels.
class TGraphicPrintRect : public TKxSelfPaintEle {
 public:
  Integer DeviceHeight = 0;
  Integer Offset = 0;
  Integer ScreenHeight = 0;
  Integer GetSliceOffset() const override { return Offset; }
};

// The print slicer of a picture or control item.
class TKxGrasPrintC : public TmItemsPaint {
 public:
  // Width and height are the item's box converted to device pixels.
  TKxGrasPrintC(TSquareEle* item, const TDeviceScale& scale);

  TDeviceScale Scale;
  TSquareEle* Item;

  // The size comes from the item; setting it does nothing.
  void SetSize(Integer, Integer) override {}
  bool StartSlices() override;
  bool CanSplitAt(Integer devicePos) override;
  bool SplitAt(Integer devicePos) override;
  // The slice at Index (nil when out of range).
  TGraphicPrintRect* GetSlice(Integer index) const;
};

// The printing host that the print copy hands to PrintToBitmap: it may paint an embedded control
// into a new bitmap itself (the caller owns the bitmap); without the event the control item
// paints the control through ControlToBitmap (ControlBitmap.h).
struct TItemPrintHost {
  std::function<std::unique_ptr<TBitmap>(TControl* control)> OnPaintControl;
};

}  // namespace kx
