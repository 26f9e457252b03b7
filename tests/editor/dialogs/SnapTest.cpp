// Screen capture on a frozen picture from the recording screen grab: the band, its label, what
// goes to the clipboard, Escape, and a click without a drag.
#include <gtest/gtest.h>

#include "editor/dialogs/Snap.h"
#include "platform/controls/Services.h"

namespace kx {
namespace {

class SnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    services = &InstallRecordingServices();
    // A screen of 1024 × 768 whose pixel at (x, y) tells where it is.
    TScreenImage& image = services->ScreenGrab.Answer;
    image.Width = 1024;
    image.Height = 768;
    image.Pixels.resize(size_t(1024 * 768));
    for (Integer y = 0; y < 768; ++y)
      for (Integer x = 0; x < 1024; ++x) image.Pixels[size_t(y * 1024 + x)] = Pixel(x, y);
  }
  void TearDown() override { DoneApplication(); }
  static uint32_t Pixel(Integer x, Integer y) { return 0xFF000000u | uint32_t(x << 10 | y); }
  static void Drag(TForm& f, TPoint from, TPoint to) {
    f.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(from.X), Word(from.Y)));
    f.DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(Word((from.X + to.X) / 2), Word(to.Y)));
    f.DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(Word(to.X), Word(to.Y)));
    f.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(to.X), Word(to.Y)));
  }
  TRecordingServices* services = nullptr;
};

// The dragged rectangle of the frozen screen is handed over as it is; the clipboard keeps what
// the person had put on it.
TEST_F(SnapTest, ADragHandsOverTheFrozenRectangleAndLeavesTheClipboard) {
  for (bool reverse : {false, true}) {
    services->Dialogs.ModalScripts.push_back([reverse](TForm& f) {
      EXPECT_EQ(f.GetWidth(), 1024);
      EXPECT_EQ(f.GetHeight(), 768);
      const TPoint a{100, 50}, b{300, 150};
      reverse ? Drag(f, b, a) : Drag(f, a, b);
      return mrNone;
    });
    services->Clipboard.Content = {{CF_TEXT, std::string("kept\0", 5)}};
    services->Clipboard.SetCount = 0;
    const std::unique_ptr<TBitmap> picture = CaptureScreenRegion(300);
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(picture->GetWidth(), 200);
    ASSERT_EQ(picture->GetHeight(), 100);
    // The frozen picture, not the band or its label.
    EXPECT_EQ(picture->ScanLine(0)[0] & 0xFFFFFF, Pixel(100, 50) & 0xFFFFFF);
    EXPECT_EQ(picture->ScanLine(99)[199] & 0xFFFFFF, Pixel(299, 149) & 0xFFFFFF);
    EXPECT_EQ(picture->ScanLine(50)[100] & 0xFFFFFF, Pixel(200, 100) & 0xFFFFFF);
    EXPECT_EQ(services->Clipboard.SetCount, 0);
    EXPECT_EQ(services->Clipboard.Content, (std::map<Word, std::string>{{CF_TEXT, std::string("kept\0", 5)}}));
  }
  EXPECT_EQ(SnapScreenBitmap(), nullptr);
}

TEST_F(SnapTest, TheBandFollowsTheMouseWithItsSize) {
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& snap = dynamic_cast<TFSnap&>(f);
    f.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(400, 300));
    f.DeliverMessage(WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(200, 200));
    EXPECT_EQ(snap.Band, (TRect{200, 200, 400, 300}));
    EXPECT_EQ(TFSnap::BandLabel(snap.Band), "200*100");
    EXPECT_EQ(f.GetCursor(), crCross);
    f.DeliverMessage(WM_KEYDOWN, VK_ESCAPE, 0);  // cancels in the middle of a drag
    return mrNone;
  });
  EXPECT_EQ(CaptureScreenRegion(0), nullptr);
  EXPECT_EQ(services->Clipboard.SetCount, 0);
}

TEST_F(SnapTest, AClickWithoutADragCapturesNothing) {
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    Drag(f, TPoint{10, 10}, TPoint{10, 10});
    EXPECT_EQ(f.ModalResult, mrNone);  // still open for a drag or Escape
    Drag(f, TPoint{10, 10}, TPoint{200, 10});  // no height either
    EXPECT_EQ(f.ModalResult, mrNone);
    f.DeliverMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    return mrNone;
  });
  EXPECT_EQ(CaptureScreenRegion(0), nullptr);
  EXPECT_EQ(services->Clipboard.SetCount, 0);

  // Without a picture of the screen there is nothing to show.
  services->ScreenGrab.Available = false;
  EXPECT_EQ(CaptureScreenRegion(0), nullptr);
  EXPECT_EQ(services->Dialogs.Calls.size(), 1u);
}

}  // namespace
}  // namespace kx
