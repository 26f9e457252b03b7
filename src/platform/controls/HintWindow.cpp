/*
 * Shows a popup window with one line of hint text, and keeps the cursor position. ActivateHint
 * sets text and bounds before the window first appears; Paint then draws from the caption and
 * client area.
 */
#include "platform/controls/HintWindow.h"

#include "platform/rtl/CodePage.h"

namespace kx {

namespace {
TPoint g_cursorPos;
}  // namespace

THintWindow::THintWindow(TComponent* AOwner) : TCustomControl(AOwner) {
  SetVisible(false);
  SetColor(clInfoBk);
  GetFont()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Assigned, not combined: the inherited style bits are dropped.
  Params.Style = WS_POPUP;
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
  SetCaption(hint);
  SetBoundsRect(rect);
  // A window already shown is just moved and repainted.
  if (!GetVisible()) {
    HandleNeeded();
    Show();
  }
  Invalidate();
}

void THintWindow::ReleaseHandle() {
  if (GetVisible()) Hide();
}

void THintWindow::Paint() {
  TCanvas& canvas = *GetCanvas();
  TRect r = GetClientRect();
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(GetColor());
  canvas.FillRect(r);
  canvas.Pen()->SetColor(clInfoText);
  canvas.Brush()->SetStyle(bsClear);
  canvas.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
  canvas.Font()->SetColor(clInfoText);
  canvas.TextOut(2, 1, Utf8ToWide(GetCaption()));
}

TPoint GetCursorPos() {
  if (TPlatformBackend* b = PlatformBackend()) return b->CursorPos();
  return g_cursorPos;
}

void SetCursorPos(Integer x, Integer y) {
  // Kept even with a backend, as the answer GetCursorPos falls back on without one.
  g_cursorPos = TPoint{x, y};
  if (TPlatformBackend* b = PlatformBackend()) b->SetCursorPos(g_cursorPos);
}

}  // namespace kx
