/*
 * Draws single controls into bitmaps with ControlToBitmap and probes chosen pixels for edges,
 * faces and text. The controls sit on a form that is never shown, so the drawing cannot rely on
 * anything already on screen. Bitmap coordinates start at the control's own top left corner.
 */
#include <gtest/gtest.h>

#include "document/view/ControlBitmap.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Graphics.h"

namespace kx {
namespace {

class ControlBitmapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The text probes below name exact pixels, so they depend on these fixed font metrics.
    SetFixedMetricsFonts(true);
    InitApplication();
  }
  void TearDown() override { DoneApplication(); }
};

TEST_F(ControlBitmapTest, ButtonFaceAndCentredCaption) {
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetBounds(0, 0, 100, 20);
  button->SetCaption("OK");
  button->GetFont()->SetColor(clRed);
  std::unique_ptr<TBitmap> bmp = ControlToBitmap(*button);
  ASSERT_EQ(bmp->GetWidth(), 100);
  ASSERT_EQ(bmp->GetHeight(), 20);
  TCanvas& c = *bmp->Canvas();
  EXPECT_EQ(c.GetPixel(0, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(c.GetPixel(99, 19), ColorToRGB(cl3DDkShadow));
  EXPECT_EQ(c.GetPixel(10, 10), ColorToRGB(clBtnFace));
  // The button's middle is at (50, 10), so a red pixel here means the caption is centred; (10, 10)
  // above lies left of it and shows the bare face.
  EXPECT_EQ(c.GetPixel(52, 9), clRed);  // inside the caption, centred
}

TEST_F(ControlBitmapTest, MemoLinesAreNotWrapped) {
  TForm form(nullptr);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  memo->SetBounds(0, 0, 40, 50);
  memo->SetColor(clWhite);
  memo->GetFont()->SetColor(clBlue);
  // This height gives the line step of 13 pixels behind the probes: text tops at 3, 16 and, if the
  // first line wrapped, 29.
  memo->GetFont()->SetHeight(-13);
  memo->SetText("abcdefghij\r\nxy");
  std::unique_ptr<TBitmap> bmp = ControlToBitmap(*memo);
  TCanvas& c = *bmp->Canvas();
  EXPECT_EQ(c.GetPixel(0, 0), ColorToRGB(clBtnShadow));  // sunken edge
  EXPECT_EQ(c.GetPixel(1, 1), ColorToRGB(cl3DDkShadow));
  // Text starts inside the frame (2 edge pixels and 1 more): line 1 at y 3, line 2 at y 16.
  EXPECT_EQ(c.GetPixel(5, 3 + 5), clBlue);
  EXPECT_EQ(c.GetPixel(5, 16 + 5), clBlue);
  // The long first line runs out at the right edge instead of wrapping to a third line.
  EXPECT_EQ(c.GetPixel(5, 29 + 5), clWhite);
}

// A child control must appear in its parent's bitmap at its own offset: the edit's corner is
// expected at (10, 20), with the panel's yellow still visible outside it.
TEST_F(ControlBitmapTest, PanelWithAnEditDrawnByHand) {
  TForm form(nullptr);
  auto* panel = new TPanel(&form);
  panel->SetParent(&form);
  panel->SetBounds(0, 0, 80, 60);
  panel->SetColor(clYellow);
  auto* edit = new TEdit(&form);
  edit->SetParent(panel);
  edit->SetBounds(10, 20, 50, 20);
  edit->SetColor(clWhite);
  std::unique_ptr<TBitmap> bmp = ControlToBitmap(*panel);
  TCanvas& c = *bmp->Canvas();
  EXPECT_EQ(c.GetPixel(5, 10), clYellow);
  EXPECT_EQ(c.GetPixel(10, 20), ColorToRGB(clBtnShadow));
  EXPECT_EQ(c.GetPixel(30, 35), clWhite);
}

TEST_F(ControlBitmapTest, ControlNeverShownGetsItsHandlesAndPaints) {
  TForm form(nullptr);
  auto* box = new TCheckBox(&form);
  box->SetParent(&form);
  box->SetBounds(0, 0, 60, 20);
  box->SetColor(clLime);
  // Confirms the starting state; otherwise the later check could pass without ControlToBitmap
  // having created the handle.
  EXPECT_FALSE(box->HandleAllocated());
  std::unique_ptr<TBitmap> bmp = ControlToBitmap(*box);
  EXPECT_TRUE(box->HandleAllocated());
  EXPECT_EQ(bmp->GetWidth(), 60);
}

}  // namespace
}  // namespace kx
