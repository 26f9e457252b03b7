#pragma once
// The resize frame of a selected picture or embedded control: eight square handles on the item's
// box. It holds the geometry of the frame and does its arithmetic: where the handles are and which
// one is under the mouse, the cursor each shows, how the dragged box follows the mouse (a box never
// thinner than 2 pixels, corners and Shift keeping the aspect ratio, Ctrl resizing about the
// centre), and how the handles and the dotted outline of the dragged box are drawn. The document
// value makes one frame for the selected item, forwards paint and mouse events to it and applies
// the new size when a drag ends.
//
// Handles, relative to the box origin (W, H the box size, halves truncated): 0 top-left (0, 0),
// 1 top-right (W, 0), 2 bottom-right (W, H), 3 bottom-left (0, H), 4 top-middle (W div 2, 0),
// 5 right-middle (W, H div 2), 6 bottom-middle (W div 2, H), 7 left-middle (0, H div 2). A handle
// is shown 3 pixels inside the box on each side it lies on, or 3 pixels outside for items that ask
// for outside handles and for boxes narrower or lower than 12 pixels.
#include "platform/controls/Controls.h"
#include "platform/rtl/Types.h"

namespace kx {

class TCanvas;
class TCanvasLine;
class TCusDocElement;

class TKxItemZoomer {
 public:
  // The frame of the item shown by DrawItem (the draw line with index DrawItemNo).
  TKxItemZoomer(TCanvasLine* drawItem, Integer drawItemNo, TCusDocElement* item);

  // Fields, in order.
  Integer Width = 0, Height = 0;  // the box size; the new size once a drag ended
  TCanvasLine* DrawItem = nullptr;
  Integer DrawItemNo = -1;
  Integer ItemNo = -1;
  bool Dragging = false;
  bool Cancelled = false;
  Byte Handle = 0;
  Integer GrabX = 0, GrabY = 0;
  Integer NewLeft = 0, NewTop = 0, NewRight = 0, NewBottom = 0;  // relative to the box origin
  TCusDocElement* Item = nullptr;
  Byte OutsideHandles = 0;  // 0 inside the box, 1 outside

  // Handles 0 .. 7 in black and green squares at their displayed places.
  void DrawHandles(TCanvas& canvas, Integer scrollX, Integer scrollY) const;
  // The first handle within 3 pixels of the mouse in both directions.
  bool HitTest(Integer x, Integer y, Integer scrollX, Integer scrollY, Integer& handle) const;
  static TCursor GetHandleCursor(Integer handle);
  bool BeginDrag(Integer x, Integer y, Integer scrollX, Integer scrollY);
  void DragTo(TShiftState shift, Integer x, Integer y, Integer scrollX, Integer scrollY);
  // The dragged box as a dotted inverted rectangle: drawing it twice removes it.
  void DrawOutline(TCanvas& canvas, Integer scrollX, Integer scrollY) const;
  void EndDrag();
  void CancelDrag();

  // The undisplaced position of a handle, relative to the box origin, and its displayed position.
  void HandlePos(Integer handle, Integer& x, Integer& y) const;
  void DisplayedHandlePos(Integer handle, Integer& x, Integer& y) const;

 private:
  Integer BoxLeft() const;
  Integer BoxTop() const;
  Integer BoxWidth() const;
  Integer BoxHeight() const;
};

}  // namespace kx
