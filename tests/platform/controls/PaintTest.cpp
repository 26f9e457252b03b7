// Painting through the graphics layer's canvas: the background, the control's own Paint and its
// graphic children, checked by the colour of pixels in regions.
#include <gtest/gtest.h>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/HintWindow.h"

namespace kx {
namespace {

uint32_t Rgb(TColor c) {
  TColor v = ColorToRGB(c);
  return 0xFF000000u | (uint32_t(v & 0xFF) << 16) | (uint32_t(v) & 0xFF00) | (uint32_t(v >> 16) & 0xFF);
}

class Box : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;

 protected:
  void Paint() override {
    GetCanvas()->Brush()->SetColor(clRed);
    GetCanvas()->FillRect(Rect(0, 0, 10, 10));
  }
};

TEST(Paint, ControlChildrenAndParentColour) {
  InitApplication();
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 80);
  form.SetColor(clWhite);
  auto* box = new Box(&form);
  box->SetParent(&form);
  box->SetBounds(20, 20, 40, 30);
  box->SetParentColor(true);
  EXPECT_EQ(box->GetColor(), clWhite);
  auto* pb = new TPaintBox(&form);
  pb->SetParent(&form);
  pb->SetBounds(70, 5, 20, 20);
  pb->OnPaint = [pb](TObject*) {
    pb->GetCanvas()->Brush()->SetColor(clBlue);
    pb->GetCanvas()->FillRect(Rect(0, 0, 100, 100));  // clipped to the paint box
  };
  form.SetColor(clYellow);
  EXPECT_EQ(box->GetColor(), clYellow);  // follows the parent

  TMemorySurface target(120, 100, 0xFF000000u);
  TCanvas canvas(&target);
  form.PaintTo(canvas, 10, 10);
  auto px = [&](Integer x, Integer y) { return target.ScanLine(y)[x]; };
  EXPECT_EQ(px(5, 5), 0xFF000000u);           // outside the form: untouched
  EXPECT_EQ(px(12, 12), Rgb(clYellow));       // form background
  EXPECT_EQ(px(10 + 25, 10 + 25), Rgb(clRed));     // the box's own painting
  EXPECT_EQ(px(10 + 45, 10 + 40), Rgb(clYellow));  // the box's background (parent colour)
  EXPECT_EQ(px(10 + 75, 10 + 10), Rgb(clBlue));    // the paint box
  EXPECT_EQ(px(10 + 75, 10 + 30), Rgb(clYellow));  // below the paint box: clipped
  DoneApplication();
}

TEST(Paint, ShapeDrawsWithItsPenAndBrush) {
  InitApplication();
  TForm form(nullptr);
  form.SetBounds(0, 0, 100, 80);
  form.SetColor(clWhite);
  auto* shape = new TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 40, 30);
  shape->Brush.SetColor(clLime);
  shape->Pen.SetColor(clBlue);
  TMemorySurface target(100, 80, 0xFF000000u);
  TCanvas canvas(&target);
  form.PaintTo(canvas, 0, 0);
  auto px = [&](Integer x, Integer y) { return target.ScanLine(y)[x]; };
  EXPECT_EQ(px(30, 25), Rgb(clLime));  // the brush inside
  EXPECT_EQ(px(10, 25), Rgb(clBlue));  // the pen on the left edge
  EXPECT_EQ(px(60, 25), Rgb(clWhite));
  shape->Shape = stEllipse;
  shape->Brush.SetStyle(bsClear);
  form.PaintTo(canvas, 0, 0);
  EXPECT_EQ(px(30, 25), Rgb(clWhite));  // a clear brush leaves the background
  EXPECT_EQ(px(11, 11), Rgb(clWhite));  // outside the ellipse's corner
  DoneApplication();
}

TEST(Paint, FontFollowsTheParentUntilSetOwn) {
  TForm form(nullptr);
  auto* box = new Box(&form);
  box->SetParent(&form);
  form.GetFont()->SetSize(14);
  EXPECT_EQ(box->GetFont()->GetSize(), 14);
  box->GetFont()->SetSize(9);
  EXPECT_FALSE(box->GetParentFont());
  form.GetFont()->SetSize(20);
  EXPECT_EQ(box->GetFont()->GetSize(), 9);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(Paint, ImageDrawsItsPictureWhereItsFlagsSay) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 60, 60);
  form.SetColor(clWhite);
  auto* image = new TImage(&form);
  image->SetParent(&form);
  image->SetBounds(10, 10, 40, 40);
  TCanvas* c = image->GetCanvas();  // a bitmap of the image's size
  c->Brush()->SetColor(clGreen);
  c->FillRect(Rect(0, 0, 40, 40));
  ASSERT_NE(dynamic_cast<TBitmap*>(image->GetGraphic()), nullptr);
  auto small = std::make_unique<TBitmap>();
  small->SetSize(10, 10);
  small->Canvas()->Brush()->SetColor(clRed);
  small->Canvas()->FillRect(Rect(0, 0, 10, 10));
  image->SetGraphic(std::move(small));
  image->Center = true;
  EXPECT_EQ(image->DestRect(), Rect(15, 15, 25, 25));
  image->Stretch = true;
  image->Proportional = true;
  EXPECT_EQ(image->DestRect(), Rect(0, 0, 40, 40));

  image->Stretch = false;
  TMemorySurface target(60, 60, 0xFF000000u);
  TCanvas canvas(&target);
  form.PaintTo(canvas, 0, 0);
  EXPECT_EQ(target.ScanLine(30)[30], Rgb(clRed));    // the centred picture
  EXPECT_EQ(target.ScanLine(12)[12], Rgb(clWhite));  // around it: the form
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST(Paint, HintWindowShowsItsTextOverTheGivenScreenRectangle) {
  InitApplication();
  SetFixedMetricsFonts(true);
  THintWindow hint(nullptr);
  EXPECT_FALSE(hint.IsActive());
  hint.ActivateHint(Rect(200, 100, 249, 115), "Open it");
  EXPECT_TRUE(hint.IsActive());
  EXPECT_EQ(hint.GetCaption(), "Open it");
  EXPECT_EQ(hint.BoundsRect(), Rect(200, 100, 249, 115));
  EXPECT_EQ(hint.GetParent(), nullptr);
  EXPECT_TRUE(hint.GetCreateParams().Style & WS_POPUP);

  // Painted: a frame and the text in the info colours.
  TMemorySurface target(49, 15, 0xFF000000u);
  TCanvas canvas(&target);
  hint.PaintTo(canvas, 0, 0);
  const uint32_t back = Rgb(clInfoBk), text = Rgb(clInfoText);
  EXPECT_EQ(target.ScanLine(0)[10], text);  // frame
  EXPECT_EQ(target.ScanLine(13)[47], back);
  Integer ink = 0;
  for (Integer y = 1; y < 14; ++y)
    for (Integer x = 1; x < 48; ++x) ink += target.ScanLine(y)[x] == text;
  EXPECT_GT(ink, 10);

  // A new hint moves the window; releasing takes it off the screen.
  hint.ActivateHint(Rect(10, 20, 31, 35), "abc");
  EXPECT_EQ(hint.BoundsRect(), Rect(10, 20, 31, 35));
  EXPECT_EQ(hint.GetCaption(), "abc");
  hint.ReleaseHandle();
  EXPECT_FALSE(hint.IsActive());
  SetFixedMetricsFonts(false);
  DoneApplication();
}

// A speed button shows its caption (the drop-downs' OK and cancel buttons are "√" and "×"):
// flat, only the caption; raised, a frame in the button colours; disabled, a grey caption.
TEST(Paint, SpeedButtonsShowTheirCaption) {
  InitApplication();
  SetFixedMetricsFonts(true);
  TForm form(nullptr);
  form.SetBounds(0, 0, 60, 30);
  form.SetColor(clWhite);
  auto* flat = new TSpeedButton(&form);
  flat->SetParent(&form);
  flat->SetBounds(0, 0, 18, 19);
  flat->Flat = true;
  flat->SetCaption("√");
  auto* raised = new TSpeedButton(&form);
  raised->SetParent(&form);
  raised->SetBounds(30, 0, 18, 19);
  raised->SetCaption("×");
  raised->SetEnabled(false);
  TMemorySurface target(60, 30, 0xFF000000u);
  TCanvas canvas(&target);
  form.PaintTo(canvas, 0, 0);
  auto count = [&](Integer left, uint32_t colour) {
    Integer n = 0;
    for (Integer y = 0; y < 19; ++y)
      for (Integer x = left; x < left + 18; ++x) n += target.ScanLine(y)[x] == colour;
    return n;
  };
  EXPECT_GT(count(0, Rgb(clBtnText)), 10);
  EXPECT_EQ(target.ScanLine(0)[0], Rgb(clWhite));  // flat: no frame
  EXPECT_GT(count(30, Rgb(clGrayText)), 10);
  EXPECT_EQ(target.ScanLine(0)[30], Rgb(clBtnHighlight));
  EXPECT_EQ(target.ScanLine(18)[47], Rgb(clBtnShadow));
  SetFixedMetricsFonts(false);
  DoneApplication();
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A string grid without a drawing event shows its titles and rows: fixed cells in the button face,
// text in the cells, grid lines between them.
TEST(Paint, AValueListShowsItsTitlesAndRows) {
  InitApplication();
  TForm form(nullptr);
  form.SetBounds(0, 0, 220, 100);
  auto* list = new TValueListEditor(&form);
  list->SetParent(&form);
  list->SetBounds(0, 0, 220, 100);
  list->SetColWidth(0, 100);
  list->SetColWidth(1, 100);
  list->SetTitleCaptions({"Value", "Label"});
  list->Strings().Add("10=WWW");
  TMemorySurface target(220, 100, 0xFF000000u);
  TCanvas canvas(&target);
  form.PaintTo(canvas, 0, 0);
  auto count = [&](TRect r, TColor c) {
    Integer n = 0;
    for (Integer y = r.Top; y < r.Bottom; ++y)
      for (Integer x = r.Left; x < r.Right; ++x) n += target.ScanLine(y)[x] == Rgb(c);
    return n;
  };
  // Cell (1, 1) is the current one, highlighted.
  const TRect title = list->CellRect(0, 0), value = list->CellRect(0, 1), label = list->CellRect(1, 1);
  EXPECT_GT(count(title, clBtnFace), title.Width() * title.Height() / 2);  // the fixed row
  EXPECT_GT(count(title, clWindowText), 10);                                // "Value"
  EXPECT_GT(count(value, clWindowText), 10);                                // "10"
  EXPECT_GT(count(label, clHighlightText), 10);                             // "WWW"
  EXPECT_GT(count(list->CellRect(1, 0), clBtnFace), 0);
  EXPECT_GT(count(Rect(value.Right, value.Top, value.Right + 1, value.Bottom), clSilver), 0);  // a grid line
  DoneApplication();
}

}  // namespace
}  // namespace kx
