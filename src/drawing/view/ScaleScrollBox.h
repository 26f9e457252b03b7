#pragma once
// TScaleScrollBox: the scrolling base of the drawing view. It keeps its scroll offset in an
// invisible marker control at the contents' origin (the scroll box moves it with the contents,
// so its Left and Top are the negated scroll positions) and converts between logical and device
// coordinates through PrepareDC, which a derived view extends with its logical mapping.
//
// Scroll mapping of a device context: a range smaller than the client area is centred (dx is
// (range - client) div 2, so 0 or negative), MM_TEXT, viewport origin (marker.Left - dx,
// marker.Top - dy).
#include "platform/controls/ExtCtrls.h"

namespace kx {

class TScaleScrollBox : public TScrollBox {
 public:
  explicit TScaleScrollBox(TComponent* owner);

  TControl* OriginMarker;  // owned as a child control
  TNotifyEvent OnPaint;    // fired at the end of every paint

  virtual void RefreshView() {}
  virtual void PrepareDC(TCanvas& dc);
  // The centring offsets of the scroll mapping: (range - client) div 2 for a range smaller than
  // the client area, else 0.
  void GetCentringOffsets(Integer& dx, Integer& dy) const;
  virtual void LPtoDPRect(TRect& r);
  virtual void LPtoDPPoint(TPoint& p);
  virtual void DPtoLPPoint(TPoint& p);
  virtual void DPtoLPRect(TRect& r);

  // The same conversions under the names the figures use.
  void LogicalToDevice(TPoint& p) { LPtoDPPoint(p); }
  void DeviceToLogical(TPoint& p) { DPtoLPPoint(p); }
  void LogicalToDevice(TRect& r) { LPtoDPRect(r); }
  void DeviceToLogical(TRect& r) { DPtoLPRect(r); }

  Integer GetHorzPosition() const { return HorzScrollBar.Position; }
  Integer GetVertPosition() const { return VertScrollBar.Position; }
  void SetHorzPosition(Integer pos) { SetScrollPosition(SB_HORZ, pos); }
  void SetVertPosition(Integer pos) { SetScrollPosition(SB_VERT, pos); }
  // The ranges of both bars (the scroll box shows them).
  void SetScrollRanges(Integer horz, Integer vert);

  // A canvas on the window outside painting (the view's window DC), in device pixels; drawing on
  // it shows at once (ShowDrawn). Without a window image it draws nothing.
  TCanvas* WindowCanvas();
  void ShowDrawn() { ShowWindowImage(); }

 protected:
  void Paint() override;

 private:
  TCanvas windowCanvas_;
};

}  // namespace kx
