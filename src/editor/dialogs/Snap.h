#pragma once
// Screen capture: a borderless form over the whole screen shows a frozen picture of it; the person
// drags a rectangle (a band with its size label follows the mouse) and its contents are handed
// over as a bitmap (the clipboard keeps what the person had on it). Escape cancels; a click
// without a drag captures nothing.
#include <memory>

#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"

namespace kx {

// The picture of the whole screen, taken before the form is shown; nil outside a capture.
TBitmap*& SnapScreenBitmap();

class TFSnap : public TForm {
 public:
  explicit TFSnap(TComponent* owner);
  // The band in screen coordinates, ordered (Left <= Right, Top <= Bottom); empty before a drag.
  TRect Band;
  bool Tracking() const { return tracking_; }
  void FormShow(TObject* sender);
  // The band's label: width "*" height in decimal pixels.
  static std::string BandLabel(const TRect& band);
  // Takes the band's part of the frozen picture as Region; nothing for an empty band.
  bool TakeRegion(const TRect& band);
  // The part taken, once the person has dragged a rectangle.
  std::unique_ptr<TBitmap> Region;

 protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  void TrackTo(Integer x, Integer y);
  void DrawBand(TCanvas& canvas);
  TPoint origin_;
  bool tracking_ = false;
};

// The screen capture before the editor inserts: waits on a timer (WaitMs, while messages are
// handled, so that menus and the minimised window are gone), freezes the screen, runs the
// capture form modally and frees the frozen picture. The rectangle the person dragged, or nil.
std::unique_ptr<TBitmap> CaptureScreenRegion(Cardinal waitMs);

}  // namespace kx
