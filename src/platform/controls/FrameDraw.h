#pragma once
// The window manager's edge and frame-control drawing (DrawEdge, DrawFrameControl) in the system
// colours, for code that paints standard controls by hand.
#include "platform/graphics/Canvas.h"

namespace kx {

enum : Cardinal {
  BDR_RAISEDOUTER = 0x1, BDR_SUNKENOUTER = 0x2, BDR_RAISEDINNER = 0x4, BDR_SUNKENINNER = 0x8,
  EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER, EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER,
  EDGE_ETCHED = BDR_SUNKENOUTER | BDR_RAISEDINNER, EDGE_BUMP = BDR_RAISEDOUTER | BDR_SUNKENINNER
};
enum : Cardinal {
  BF_LEFT = 0x1, BF_TOP = 0x2, BF_RIGHT = 0x4, BF_BOTTOM = 0x8,
  BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM, BF_MIDDLE = 0x800, BF_ADJUST = 0x2000
};
enum : Cardinal { DFC_BUTTON = 4 };
enum : Cardinal { DFCS_BUTTONPUSH = 0x10, DFCS_PUSHED = 0x200 };

// Draws up to two one-pixel bevels on the chosen sides; with BF_ADJUST Rect shrinks by the
// width drawn, with BF_MIDDLE the inside is filled in the face colour.
bool DrawEdge(TCanvas& canvas, TRect& rect, Cardinal edge, Cardinal flags);
// A push button's face (DFC_BUTTON with DFCS_BUTTONPUSH): the face colour inside a raised edge,
// or a sunken one when pushed. Other kinds are not drawn (False).
bool DrawFrameControl(TCanvas& canvas, const TRect& rect, Cardinal type, Cardinal state);

}  // namespace kx
