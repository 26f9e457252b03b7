/*
 * Paints classic raised and sunken edges as one-pixel filled strips in system colours.
 * DrawFrameControl turns a push button's state into an edge kind and hands it to DrawEdge, which
 * draws the outer bevel, moves the rectangle in, and repeats this for the inner one before filling
 * the middle.
 */
#include "platform/controls/FrameDraw.h"

namespace kx {

namespace {

// One bevel: the top and left sides in one colour, the bottom and right sides in another.
void Bevel(TCanvas& canvas, const TRect& r, TColor topLeft, TColor bottomRight, Cardinal flags) {
  auto line = [&](Integer x1, Integer y1, Integer x2, Integer y2, TColor c) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(c);
    canvas.FillRect(TRect{x1, y1, x2, y2});
  };
  // The bottom and right strips come last, so with all sides drawn the top-right and bottom-left
  // corner pixels take bottomRight.
  if (flags & BF_TOP) line(r.Left, r.Top, r.Right, r.Top + 1, topLeft);
  if (flags & BF_LEFT) line(r.Left, r.Top, r.Left + 1, r.Bottom, topLeft);
  if (flags & BF_BOTTOM) line(r.Left, r.Bottom - 1, r.Right, r.Bottom, bottomRight);
  if (flags & BF_RIGHT) line(r.Right - 1, r.Top, r.Right, r.Bottom, bottomRight);
}

// Moves in just the sides that were drawn: two bevels with BF_RECT turn 0,0,20,10 into 2,2,18,8.
void Shrink(TRect& r, Cardinal flags) {
  if (flags & BF_LEFT) ++r.Left;
  if (flags & BF_TOP) ++r.Top;
  if (flags & BF_RIGHT) --r.Right;
  if (flags & BF_BOTTOM) --r.Bottom;
}

}  // namespace

bool DrawEdge(TCanvas& canvas, TRect& rect, Cardinal edge, Cardinal flags) {
  TRect r = rect;
  if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
    // Raised wins when both outer bits are set.
    if (edge & BDR_RAISEDOUTER)
      Bevel(canvas, r, cl3DLight, cl3DDkShadow, flags);
    else
      Bevel(canvas, r, clBtnShadow, clBtnHighlight, flags);
    Shrink(r, flags);
  }
  if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
    if (edge & BDR_RAISEDINNER)
      Bevel(canvas, r, clBtnHighlight, clBtnShadow, flags);
    else
      Bevel(canvas, r, cl3DDkShadow, cl3DLight, flags);
    Shrink(r, flags);
  }
  if (flags & BF_MIDDLE) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(clBtnFace);
    canvas.FillRect(r);
  }
  if (flags & BF_ADJUST) rect = r;
  return true;
}

bool DrawFrameControl(TCanvas& canvas, const TRect& rect, Cardinal type, Cardinal state) {
  if (type != DFC_BUTTON || !(state & DFCS_BUTTONPUSH)) return false;
  TRect r = rect;
  DrawEdge(canvas, r, (state & DFCS_PUSHED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE);
  return true;
}

}  // namespace kx
