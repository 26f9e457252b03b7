#pragma once
// Screen capture: a borderless form over the whole screen shows a frozen picture of it; the person
// drags a rectangle (a band with its size label follows the mouse) and its contents go to the
// clipboard as a bitmap. Escape cancels; a click without a drag captures nothing.
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"

namespace kx {

// The picture of the whole screen, taken before the form is shown; nil outside a capture.
TBitmap*& SnapScreenBitmap();
// The window given as owner of the clipboard.
HWND& SnapClipboardOwner();

class TFSnap : public TForm {
 public:
  explicit TFSnap(TComponent* owner);
  // The band in screen coordinates, ordered (Left <= Right, Top <= Bottom); empty before a drag.
  TRect Band;
  bool Tracking() const { return tracking_; }
  void FormShow(TObject* sender);
  // The band's label: width "*" height in decimal pixels.
  static std::string BandLabel(const TRect& band);
  // Copies the band's part of the frozen picture to the clipboard; nothing for an empty band.
  bool CopyRegionToClipboard(const TRect& band);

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

// The screen-capture steps before the editor pastes: waits on a timer (WaitMs, while messages
// are handled, so that menus and the minimised window are gone), freezes the screen, runs the
// capture form modally and frees the picture. True when a rectangle went to the clipboard; the
// caller pastes only then.
bool CaptureScreenRegion(HWND clipboardOwner, Cardinal waitMs);

}  // namespace kx
