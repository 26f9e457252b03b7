/*
 * Converts between logical and device points by setting up a temporary canvas from the scroll
 * state and letting it do the arithmetic. The marker's position and the two bar ranges feed
 * PrepareDC, and all four conversions go through that virtual call, so an override changes them
 * together.
 */
#include "drawing/view/ScaleScrollBox.h"

namespace kx {

namespace {

// The invisible marker that moves with the scrolled contents.
class TOriginMarker : public TGraphicControl {
 public:
  explicit TOriginMarker(TComponent* owner) : TGraphicControl(owner) {}
};

}  // namespace

TScaleScrollBox::TScaleScrollBox(TComponent* owner) : TScrollBox(owner) {
  OriginMarker = new TOriginMarker(this);
  OriginMarker->SetBounds(0, 0, 0, 0);
  OriginMarker->SetVisible(false);
  OriginMarker->SetParent(this);
}

// With a client width of 500 and a range of 300, dx is -100; PrepareDC subtracts it, which moves
// the origin 100 pixels right.
void TScaleScrollBox::GetCentringOffsets(Integer& dx, Integer& dy) const {
  const Integer cw = ClientWidth(), ch = ClientHeight();
  const Integer hr = HorzScrollBar.Range, vr = VertScrollBar.Range;
  // A range smaller than the client area is centred in it.
  dx = cw > hr ? (hr - cw) / 2 : 0;
  dy = ch > vr ? (vr - ch) / 2 : 0;
}

void TScaleScrollBox::PrepareDC(TCanvas& dc) {
  Integer dx, dy;
  GetCentringOffsets(dx, dy);
  dc.SetMapMode(MM_TEXT);
  dc.SetViewportOrgEx(OriginMarker->GetLeft() - dx, OriginMarker->GetTop() - dy);
}

void TScaleScrollBox::LPtoDPPoint(TPoint& p) {
  TCanvas dc;
  PrepareDC(dc);
  p = dc.LPtoDP(p);
}

void TScaleScrollBox::DPtoLPPoint(TPoint& p) {
  TCanvas dc;
  PrepareDC(dc);
  p = dc.DPtoLP(p);
}

// The corners are mapped separately and not reordered, so a mapping that flips the vertical axis
// yields Top greater than Bottom.
void TScaleScrollBox::LPtoDPRect(TRect& r) {
  TPoint a = Point(r.Left, r.Top), b = Point(r.Right, r.Bottom);
  LPtoDPPoint(a);
  LPtoDPPoint(b);
  r = Rect(a.X, a.Y, b.X, b.Y);
}

void TScaleScrollBox::DPtoLPRect(TRect& r) {
  TPoint a = Point(r.Left, r.Top), b = Point(r.Right, r.Bottom);
  DPtoLPPoint(a);
  DPtoLPPoint(b);
  r = Rect(a.X, a.Y, b.X, b.Y);
}

void TScaleScrollBox::SetScrollRanges(Integer horz, Integer vert) {
  HorzScrollBar.Range = horz;
  VertScrollBar.Range = vert;
  UpdateScrollBars();
}

// Each call resets the one shared canvas, so a mapping set by an earlier caller is lost.
TCanvas* TScaleScrollBox::WindowCanvas() {
  windowCanvas_.SetSurface(WindowImage());
  windowCanvas_.SetMapMode(MM_TEXT);
  windowCanvas_.SetViewportOrgEx(0, 0);
  windowCanvas_.SetWindowOrgEx(0, 0);
  return &windowCanvas_;
}

void TScaleScrollBox::Paint() {
  if (OnPaint) OnPaint(this);
}

}  // namespace kx
