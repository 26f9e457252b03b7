/*
 * Draws a control onto a canvas, choosing the way by its kind. Buttons and edits are drawn here
 * from their caption, text, font and colour; panels paint themselves and then their children
 * through the same function; other windowed controls get their handles and paint themselves. A
 * control of no such kind leaves the canvas untouched.
 */
#include "document/view/ControlBitmap.h"

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/FrameDraw.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// The edit frame: the control's colour, a sunken edge (edits are three-dimensional, single
// bordered), and one more pixel inside it.
TRect EditFrame(TControl& control, TCanvas& canvas, Integer x, Integer y) {
  TRect r{x, y, x + control.GetWidth(), y + control.GetHeight()};
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(control.GetColor());
  canvas.FillRect(r);
  // BF_ADJUST shrinks r to the inside of the edge, two pixels a side. With the extra pixel below,
  // a control 100 wide at x 0 leaves 3 to 97 for text.
  DrawEdge(canvas, r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  r.Left += 1;
  r.Top += 1;
  r.Right -= 1;
  r.Bottom -= 1;
  return r;
}

void UseControlFont(TControl& control, TCanvas& canvas) {
  canvas.SetFont(*control.GetFont());
  // A clear brush keeps the text from painting a box over the frame or button face.
  canvas.Brush()->SetStyle(bsClear);
}

}  // namespace

void EnsureHandles(TControl& control) {
  auto* win = dynamic_cast<TWinControl*>(&control);
  if (!win) return;
  win->HandleNeeded();
  for (Integer i = 0; i < win->ControlCount(); ++i) EnsureHandles(*win->Controls(i));
}

void PaintControl(TControl& control, TCanvas& canvas, Integer x, Integer y) {
  if (dynamic_cast<TButton*>(&control)) {
    TRect r{x, y, x + control.GetWidth(), y + control.GetHeight()};
    DrawFrameControl(canvas, r, DFC_BUTTON, DFCS_BUTTONPUSH);
    UseControlFont(control, canvas);
    canvas.DrawText(Utf8ToWide(control.GetCaption()), r, DT_SINGLELINE | DT_VCENTER | DT_CENTER);
    return;
  }
  // Has to come before the TCustomEdit test, which a memo passes too and which would put its text
  // on a single line.
  if (auto* memo = dynamic_cast<TMemo*>(&control)) {
    TRect r = EditFrame(control, canvas, x, y);
    UseControlFont(control, canvas);
    // One line per line of the text, never wrapped at the right edge.
    canvas.DrawText(Utf8ToWide(memo->GetText()), r, DT_EDITCONTROL);
    return;
  }
  if (dynamic_cast<TCustomEdit*>(&control)) {
    TRect r = EditFrame(control, canvas, x, y);
    UseControlFont(control, canvas);
    canvas.DrawText(Utf8ToWide(control.GetText()), r, DT_EDITCONTROL | DT_SINGLELINE);
    return;
  }
  if (auto* panel = dynamic_cast<TPanel*>(&control)) {
    panel->PaintTo(canvas, x, y);
    for (Integer i = 0; i < panel->ControlCount(); ++i) {
      TControl* child = panel->Controls(i);
      // Children are placed relative to their panel, so offsets add up through nested panels: a
      // child at left 5 in a panel drawn at x 10 is drawn at 15.
      PaintControl(*child, canvas, x + child->GetLeft(), y + child->GetTop());
    }
    return;
  }
  if (auto* win = dynamic_cast<TWinControl*>(&control)) {
    EnsureHandles(*win);
    win->PaintTo(canvas, x, y);
  }
}

std::unique_ptr<TBitmap> ControlToBitmap(TControl& control) {
  auto bitmap = std::make_unique<TBitmap>(control.GetWidth(), control.GetHeight());
  // Painted at (0, 0): the control's own position in its parent plays no part.
  PaintControl(control, *bitmap->Canvas(), 0, 0);
  return bitmap;
}

}  // namespace kx
