/*
 * Captures a rectangle of the screen chosen with the mouse. CaptureScreenRegion waits, copies the
 * screen into a bitmap, publishes it through SnapScreenBitmap and shows TFSnap modally over it.
 * The form paints that bitmap, turns mouse movement into Band and, on release, has TakeRegion copy
 * the chosen part into Region. Band is kept in screen coordinates, while mouse events and drawing
 * use client coordinates, so each conversion goes through ClientOrigin.
 */
#include "editor/dialogs/Snap.h"

#include <algorithm>
#include <memory>

#include "platform/controls/Backend.h"
#include "platform/controls/Services.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// Returns a reference so that CaptureScreenRegion can set and clear the pointer. It does not own
// the bitmap.
TBitmap*& SnapScreenBitmap() {
  static TBitmap* bitmap = nullptr;
  return bitmap;
}

TFSnap::TFSnap(TComponent* owner) : TForm(owner) {
  SetBorderStyle(bsNone);
  // Lets the form see keys before a focused control does, so Escape reaches KeyDown.
  KeyPreview = true;
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFSnap::FormShow(TObject*) { SetBounds(0, 0, Screen().Width(), Screen().Height()); }

std::string TFSnap::BandLabel(const TRect& band) {
  return IntToStr(band.Width()) + "*" + IntToStr(band.Height());
}

void TFSnap::Paint() {
  TCanvas* canvas = GetCanvas();
  // Painting the whole frozen picture first wipes the previous band, which DrawBand would
  // otherwise invert a second time.
  if (TBitmap* screen = SnapScreenBitmap()) canvas->Draw(0, 0, screen);
  DrawBand(*canvas);
}

// The band drawn over the frozen picture: its edges inverted, and the size label combined with
// the picture by XOR (blue text on black, so only the letters show). The next paint removes it.
void TFSnap::DrawBand(TCanvas& canvas) {
  if (Band.Width() <= 0 || Band.Height() <= 0) return;
  const TPoint o = ClientOrigin();
  const TRect r{Band.Left - o.X, Band.Top - o.Y, Band.Right - o.X, Band.Bottom - o.Y};
  // Inverting keeps the edge visible on light and dark parts alike. LineTo leaves out its end
  // point, so each corner is inverted once and not turned back.
  canvas.Pen()->SetMode(pmNot);
  canvas.Pen()->SetWidth(1);
  canvas.MoveTo(r.Left, r.Top);
  canvas.LineTo(r.Right - 1, r.Top);
  canvas.LineTo(r.Right - 1, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Bottom - 1);
  canvas.LineTo(r.Left, r.Top);
  canvas.Pen()->SetMode(pmCopy);
  const AnsiString label = BandLabel(Band);
  const TSize size = canvas.TextExtent(label);
  // A bitmap of at least one pixel each way, even if the label measures nothing.
  TBitmap text(std::max(1, size.cx), std::max(1, size.cy));
  TCanvas* tc = text.Canvas();
  tc->Brush()->SetColor(clBlack);
  tc->FillRect(TRect{0, 0, text.GetWidth(), text.GetHeight()});
  tc->SetFont(*canvas.Font());
  tc->Font()->SetColor(TColor(0xFF0000));
  tc->SetBkMode(TRANSPARENT);
  tc->TextOut(0, 0, label);
  const Integer x = r.Left + (r.Width() - size.cx) / 2, y = r.Top + (r.Height() - size.cy) / 2;
  const TCopyMode saved = canvas.CopyMode;
  // XOR with the black background leaves the picture as it is; only the letters' pixels change it.
  // The canvas's own copy mode is restored afterwards.
  canvas.CopyMode = SRCINVERT;
  canvas.CopyRect(TRect{x, y, x + text.GetWidth(), y + text.GetHeight()}, tc,
                  TRect{0, 0, text.GetWidth(), text.GetHeight()});
  canvas.CopyMode = saved;
}

void TFSnap::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  SetCursor(crCross);
  const TPoint o = ClientOrigin();
  origin_ = TPoint{X + o.X, Y + o.Y};
  Band = TRect{origin_.X, origin_.Y, origin_.X, origin_.Y};
  tracking_ = true;
  // With the mouse captured, moves and the release still arrive when the pointer leaves the form.
  SetMouseCapture(true);
}

void TFSnap::TrackTo(Integer x, Integer y) {
  const TPoint o = ClientOrigin();
  const TPoint p{x + o.X, y + o.Y};
  // Sorting the two corners lets the drag go in any direction: from (300, 200) to (100, 250) gives
  // Left 100, Top 200, Right 300, Bottom 250.
  Band = TRect{std::min(origin_.X, p.X), std::min(origin_.Y, p.Y), std::max(origin_.X, p.X),
               std::max(origin_.Y, p.Y)};
  Invalidate();
}

void TFSnap::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TForm::MouseMove(Shift, X, Y);
  if (tracking_) TrackTo(X, Y);
}

void TFSnap::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  TForm::MouseUp(Button, Shift, X, Y);
  // A release without a drag begun on this form is ignored.
  if (Button != mbLeft || !tracking_) return;
  // The release point counts too, as it may differ from that of the last move.
  TrackTo(X, Y);
  tracking_ = false;
  SetMouseCapture(false);
  SetCursor(crDefault);
  // A click without a drag captures nothing: the form stays for another drag or Escape.
  if (TakeRegion(Band)) ModalResult = mrOk;
  Band = TRect{};
  Invalidate();
}

void TFSnap::KeyDown(Word& Key, TShiftState Shift) {
  TForm::KeyDown(Key, Shift);
  if (Key != VK_ESCAPE) return;
  Key = 0;
  // Escape during a drag also gives the mouse back before the form closes.
  if (tracking_) SetMouseCapture(false);
  tracking_ = false;
  ModalResult = mrCancel;
}

bool TFSnap::TakeRegion(const TRect& band) {
  TBitmap* screen = SnapScreenBitmap();
  if (!screen || band.Width() <= 0 || band.Height() <= 0) return false;
  // The part of the band that lies on the frozen picture.
  const TRect r{std::max(0, band.Left), std::max(0, band.Top), std::min(screen->GetWidth(), band.Right),
                std::min(screen->GetHeight(), band.Bottom)};
  // The clipped part can be empty even when the band is not: a band from -50 to -10 across becomes
  // 0 to -10. One from -10 to 50 keeps 0 to 50.
  if (r.Width() <= 0 || r.Height() <= 0) return false;
  auto part = std::make_unique<TBitmap>(r.Width(), r.Height());
  part->Canvas()->CopyRect(TRect{0, 0, r.Width(), r.Height()}, screen->Canvas(), r);
  Region = std::move(part);
  return true;
}

namespace {

// Handles messages until a timer of WaitMs has fired (nothing to wait for without a display).
void WaitHandlingMessages(Cardinal waitMs) {
  if (!PlatformBackend() || !Application || waitMs == 0) return;
  // Declared before the timer, whose handler refers to it, so it outlives the timer.
  bool elapsed = false;
  TTimer timer(nullptr);
  timer.SetInterval(waitMs);
  timer.SetOnTimer([&elapsed](TObject*) { elapsed = true; });
  timer.SetEnabled(true);
  while (!elapsed && !Application->Terminated()) Application->HandleMessage();
}

bool GrabScreen(TBitmap& bitmap) {
  TScreenImage image;
  const TRect all{0, 0, Screen().Width(), Screen().Height()};
  if (!Services().ScreenGrab->Grab(all, image) || image.Width <= 0 || image.Height <= 0) return false;
  // The grabbed image must hold a full Width by Height of pixels, or the row copies below would
  // read past its end.
  if (image.Pixels.size() < size_t(image.Width) * size_t(image.Height)) return false;
  bitmap.SetSize(image.Width, image.Height);
  // Copied row by row, since each bitmap row is reached through its own ScanLine; the source rows
  // follow each other without gaps.
  for (Integer y = 0; y < image.Height; ++y)
    std::copy_n(image.Pixels.begin() + ptrdiff_t(y) * image.Width, image.Width, bitmap.ScanLine(y));
  return true;
}

}  // namespace

std::unique_ptr<TBitmap> CaptureScreenRegion(Cardinal waitMs) {
  WaitHandlingMessages(waitMs);
  auto screen = std::make_unique<TBitmap>();
  // A failed grab ends the capture before any form is shown; the caller gets nullptr, as after
  // Escape.
  if (!GrabScreen(*screen)) return nullptr;
  SnapScreenBitmap() = screen.get();
  std::unique_ptr<TBitmap> region;
  try {
    std::unique_ptr<TFSnap> form(CreateForm<TFSnap>(nullptr));
    if (form->ShowModal() == mrOk) region = std::move(form->Region);
  } catch (...) {
    // The global pointer is cleared on this path as well, since the bitmap is freed when the
    // exception leaves the function.
    SnapScreenBitmap() = nullptr;
    throw;
  }
  // Must be cleared before the return, which destroys the bitmap; the region is a separate copy
  // and stays valid.
  SnapScreenBitmap() = nullptr;
  return region;
}

}  // namespace kx
