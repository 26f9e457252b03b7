/*
 * Exercises the built-in non-text items (pictures, hotspots, rules, tabs, controls and bullets),
 * mostly on a recording canvas, so that painting is checked as exact calls and coordinates. Items
 * are made by CreateDocItem, by a class's New or directly, and then asked to measure, paint, print
 * or save. In the paint state, 1 means selected, 2 current, and 0x80 picks the active selection
 * colour. Scales turn screen pixels into device pixels for printing, and tall items are cut into
 * slices. Some tests turn on a process-wide font metrics switch, which they must turn off again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../ItemsTestSupport.h"
#include "document/layout/DrawLine.h"
#include "document/layout/PrintSlices.h"
#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/styles/StyleSheet.h"
#include "platform/graphics/RecordingCanvas.h"

namespace kx {
namespace {

using test::TItemsValue;
using test::TTestPanel;

// Returns the recorded texts of one kind of call in the order they were made, so a comparison with
// a list checks count, order and coordinates at once.
std::vector<std::string> Named(const TRecordingCanvas& c, const std::string& name) {
  std::vector<std::string> out;
  for (const TRecordedCall& call : c.CallsNamed(name)) out.push_back(call.Text);
  return out;
}

std::unique_ptr<TBitmap> Solid(Integer w, Integer h) { return std::make_unique<TBitmap>(w, h); }

// The kinds and the test panel are registered again before each test, so registering must stand
// repetition. The sheet belongs to the fixture object, which googletest builds anew for each test,
// so changes to it do not carry over.
class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDocItemKinds();
    test::RegisterTestPanel();
    test::FillItemsSheet(sheet);
  }
  TFormat sheet;
};

TEST_F(Items, FactoryMakesEveryBuiltInKind) {
  TItemsValue v(&sheet);
  struct Case {
    Integer Kind;
    const char* Class;
  } cases[] = {{kxsBreak, "TKxBreakElement"},     {kxsPicture, "TKxPictureEle"},
               {kxsHotspot, "TEnteredspotEle"},   {kxsControl, "TKxVisiObjectElement"},
               {kxsBullet, "TKxBulleElement"},    {kxsHotPicture, "TActivePictureEle"},
               {kxsListMarker, "TFlager"},        {kxsTab, "TFormEle"}};
  for (const Case& c : cases) {
    std::unique_ptr<TCusDocElement> item(CreateDocItem(c.Kind, &v));
    ASSERT_NE(item, nullptr) << c.Kind;
    EXPECT_STREQ(item->ClassName(), c.Class);
    EXPECT_EQ(item->StyleNo, c.Kind);
    std::unique_ptr<TCusDocElement> clone(CloneDocItem(*item, &v, false));
    EXPECT_STREQ(clone->ClassName(), c.Class);
  }
  std::unique_ptr<TCusDocElement> control(CreateDocItem(kxsControl, &v));
  EXPECT_EQ(static_cast<TKxVisiObjectElement*>(control.get())->Visible, 1);
  EXPECT_FALSE(control->QueryFlag(1));  // no control yet: incomplete
}

TEST_F(Items, PictureSizesAndTraits) {
  auto* pic = TKxPictureEle::New(0, Solid(100, 50));
  std::unique_ptr<TKxPictureEle> guard(pic);
  // The box adds one pixel of spacing on each side: 100 + 2 = 102 by 50 + 2 = 52. At 192 dpi the
  // whole box doubles, so the minimum width is 204.
  EXPECT_EQ(pic->GetBoxWidth(), 102);
  EXPECT_EQ(pic->GetBoxHeight(), 52);
  TDeviceScale scale{96, 96, 192, 192};
  EXPECT_EQ(pic->GetMinWidth(&scale, nullptr), 204);
  EXPECT_TRUE(pic->QueryFlag(8));
  EXPECT_TRUE(pic->QueryFlagEx(0, nullptr));
  EXPECT_FALSE(pic->QueryFlagEx(1, nullptr));
  // The override replaces the graphic's width but not its height. Painting at (10,5) starts after
  // the spacing at (11,6) and ends at 11 + 200 = 211 and 6 + 50 = 56.
  pic->WidthOverride = 200;
  TRecordingCanvas rec(400, 100);
  pic->Paint(10, 5, nullptr, &sheet, 0, &rec, nullptr);
  EXPECT_EQ(Named(rec, "StretchDraw"), std::vector<std::string>{"StretchDraw(11,6,211,56)"});

  // A copy has a graphic of its own.
  std::unique_ptr<TCusDocElement> copy(CloneDocItem(*pic, nullptr, false));
  auto* c = static_cast<TKxPictureEle*>(copy.get());
  EXPECT_NE(c->GetPicture(), pic->GetPicture());
  EXPECT_EQ(c->GetWidth(), 200);
  EXPECT_STREQ(c->GetPicture()->ClassName(), "TBitmap");

  std::unique_ptr<TActivePictureEle> hot(TActivePictureEle::New(0, Solid(4, 4)));
  EXPECT_EQ(hot->StyleNo, kxsHotPicture);
  EXPECT_TRUE(hot->QueryFlagEx(1, nullptr));
  EXPECT_TRUE(hot->QueryFlagEx(4, nullptr));
}

TEST_F(Items, SelectedPictureTintAndFrame) {
  // State 1 below lacks the 0x80 bit, so the tint comes from InactiveSelColor. The frame goes
  // round the whole box, 10 + 2 = 12 pixels each way.
  sheet.InactiveSelColor = clRed;
  for (Integer tag : {0, 1}) {
    std::unique_ptr<TKxPictureEle> pic(TKxPictureEle::New(0, Solid(10, 10)));
    pic->Tag = TkxTag(tag);
    TRecordingCanvas rec(50, 50);
    pic->Paint(0, 0, nullptr, &sheet, 1, &rec, nullptr);
    // A check-box picture (tag 1) is never tinted or framed.
    EXPECT_EQ(Named(rec, "CopyRect").size(), tag == 1 ? 0u : 1u) << tag;
    EXPECT_EQ(Named(rec, "Rectangle"),
              tag == 1 ? std::vector<std::string>{} : std::vector<std::string>{"Rectangle(0,0,12,12)"});
  }
}

TEST_F(Items, HotspotTraits) {
  TEnteredspotEle spot;
  spot.ImageIndex = 2;
  spot.HotImageIndex = 2;
  EXPECT_FALSE(spot.QueryFlagEx(3, nullptr));
  spot.HotImageIndex = 3;
  EXPECT_TRUE(spot.QueryFlagEx(3, nullptr));
  EXPECT_EQ(spot.GetImageIndex(true), 3);
  EXPECT_EQ(spot.GetImageIndex(false), 2);
}

TEST_F(Items, RulePainting) {
  TKxBreakElement rule;
  rule.LineWidth = 3;
  rule.LineStyle = 1;
  rule.Color = clBlue;
  TRecordingCanvas rec(300, 50);
  // The rule is inset 5 pixels at both ends (0 + 5 to 200 - 5) and centred 5 below the top, on row
  // 15. Three pixels thick, it starts at 15 - 3 div 2 = 14 and ends before 17.
  rule.PaintFullWidth(0, 200, 10, &rec, 0, &sheet, nullptr);
  EXPECT_EQ(Named(rec, "Rectangle"), std::vector<std::string>{"Rectangle(5,14,195,17)"});
  EXPECT_EQ(rec.CallsNamed("Rectangle")[0].PenColor, clBlue);

  // Selected: the line again in the selection colour, unless that is clNone.
  rule.LineStyle = 0;
  // Both colours are cleared, so the selected rule is drawn just once; with SelColor red a second
  // line goes over the first.
  sheet.SelColor = clNone;
  sheet.InactiveSelColor = clNone;
  rec.Clear();
  rule.PaintFullWidth(0, 200, 10, &rec, 0x81, &sheet, nullptr);
  EXPECT_EQ(Named(rec, "LineTo").size(), 1u);
  sheet.SelColor = clRed;
  rec.Clear();
  rule.PaintFullWidth(0, 200, 10, &rec, 0x81, &sheet, nullptr);
  ASSERT_EQ(Named(rec, "LineTo").size(), 2u);
  EXPECT_EQ(rec.CallsNamed("LineTo")[1].PenColor, clRed);
  // The pen must be left at width 1 and solid, or the next thing painted on this canvas would
  // inherit the rule's pen.
  EXPECT_EQ(rec.Pen()->GetWidth(), 1);
  EXPECT_EQ(rec.Pen()->GetStyle(), psSolid);

  // clNone takes text style 0's colour.
  rule.Color = clNone;
  sheet.kxTextFormats.GetItem(0)->Color = clGreen;
  EXPECT_EQ(rule.EffectiveColor(&sheet), clGreen);

  // Printed at twice the resolution: offsets and thickness double.
  TItemsValue v(&sheet);
  rule.LineWidth = 2;
  rec.Clear();
  TDeviceScale scale{96, 96, 192, 192};
  // The 5 pixel offsets become 10 device pixels: the line runs from 10 to 400 - 10 = 390, on row
  // 20 + 10 = 30.
  rule.Print(&rec, 0, 20, 400, false, false, &scale, &v, nullptr, 0);
  EXPECT_EQ(Named(rec, "MoveTo"), std::vector<std::string>{"MoveTo(10,30)"});
  EXPECT_EQ(Named(rec, "LineTo"), std::vector<std::string>{"LineTo(390,30)"});
  EXPECT_EQ(rec.CallsNamed("LineTo")[0].PenColor, clGreen);
}

TEST_F(Items, UnderlinedTabJoinsTheTextUnderline) {
  // Switches the whole process to fixed font metrics; the exact rows and columns below rely on
  // them, and the switch must be undone before the test ends.
  SetFixedMetricsFonts(true);
  TCustomFontEx* style = sheet.kxTextFormats.GetItem(0);
  style->Size = 27;  // 36 pixels: ascent 29, underline 2 thick, its top 3 below the base line
  style->FontHeight = -36;
  style->Color = clRed;
  TItemsValue v(&sheet);
  TFormEle tab;
  tab.Create(&v);
  TCanvasLine line;
  line.Width = 30;
  line.Height = 40;
  // Tests columns from up to but not including to, so 39 to 71 covers x 39 through 70.
  auto rowRed = [](TCanvas& c, Integer y, Integer from, Integer to) {
    for (Integer x = from; x < to; ++x)
      if (c.GetPixel(x, y) != clRed) return false;
    return true;
  };
  for (bool underlined : {false, true}) {
    style->DocuFormat = underlined ? fsUnderline : 0;
    TBitmap bmp(120, 60);
    TCanvas& c = *bmp.Canvas();
    c.Brush()->SetColor(clWhite);
    c.FillRect(TRect{0, 0, 120, 60});
    // Text ending at x 40 in the same style, then the tab from 40 to 70.
    sheet.ApplyStyle(c, 0, 0, false);
    c.Font()->SetColor(clRed);
    c.Brush()->SetStyle(bsClear);
    c.TextOut(4, 5, AnsiString("ab"));
    tab.Paint(40, 5, &line, &sheet, 0, &c, &v);
    SCOPED_TRACE(underlined);
    // Rows 5 + 32 and 5 + 33 carry the line from x 39 to 70, as under the text before it.
    EXPECT_EQ(rowRed(c, 37, 39, 71), underlined);
    EXPECT_EQ(rowRed(c, 38, 39, 71), underlined);
    EXPECT_EQ(rowRed(c, 37, 4, 40), underlined);
    // The rows just above and below must not be solid red, and column 71 is clear: the line is 2
    // thick and stops where the tab does.
    EXPECT_FALSE(rowRed(c, 36, 39, 71));
    EXPECT_FALSE(rowRed(c, 39, 39, 71));
    EXPECT_NE(c.GetPixel(71, 37), clRed);
  }
  SetFixedMetricsFonts(false);
}


TEST_F(Items, TabLeaderAndMark) {
  SetFixedMetricsFonts(true);
  sheet.kxTextFormats.GetItem(0)->Size = 6;  // 8 pixels high: "." is 4 pixels wide
  sheet.kxTextFormats.GetItem(0)->FontHeight = -8;
  TItemsValue v(&sheet);
  TFormEle tab;
  tab.Create(&v);
  tab.Leader = ".";
  TCanvasLine line;
  line.Width = 20;
  line.Height = 10;
  TRecordingCanvas rec(100, 30);
  // Three dots of 4 pixels fill x 34 to 46 of a tab that runs from 30 to 50, so one dot's width
  // stays free at each end.
  tab.Paint(30, 2, &line, &sheet, 0, &rec, &v);
  EXPECT_EQ(Named(rec, "TextOut"),
            (std::vector<std::string>{"TextOut(34,2,\".\")", "TextOut(38,2,\".\")",
                                      "TextOut(42,2,\".\")"}));

  // The measured height is the style's font height; the width is the layout's.
  Integer xOffset = -1, descent = -1, height = -1;
  line.Width = 99;
  tab.CalcSize(100, &line, false, &rec, &v, nullptr, xOffset, descent, height);
  EXPECT_EQ(line.Width, 0);
  EXPECT_EQ(line.Height, 8);
  EXPECT_EQ(xOffset, 0);
  EXPECT_GT(descent, 0);
  SetFixedMetricsFonts(false);

  struct Case {
    Integer Width;
    bool Left;
    std::vector<std::string> Lines;
  } cases[] = {
      // A = 5: Xc = (0 + 3 + 5) div 2 = 4.
      {3, false, {"MoveTo(4,5)", "MoveTo(3,4)", "MoveTo(2,3)", "MoveTo(1,3)"}},
      // A = 10: Xc = (0 + 40 + 10) div 2 = 25.
      {40, false, {"MoveTo(25,5)", "MoveTo(24,4)", "MoveTo(23,3)", "MoveTo(22,3)"}},
      // Pointing left: strokes at Xc - A + 1, + 2, + 3.
      {40, true, {"MoveTo(25,5)", "MoveTo(16,4)", "MoveTo(17,3)", "MoveTo(18,3)"}},
  };
  for (const Case& c : cases) {
    TRecordingCanvas mark(60, 20);
    DrawTabMark(mark, TRect{0, 0, c.Width, 10}, clBlack, c.Left);
    EXPECT_EQ(Named(mark, "MoveTo"), c.Lines) << c.Width;
  }
}

TEST_F(Items, ControlItemVisibilityAndFrames) {
  TItemsValue v(&sheet);
  TWinControl host(nullptr);
  auto* panel = new TTestPanel(nullptr);
  panel->SetWidth(30);
  panel->SetHeight(20);
  std::unique_ptr<TKxVisiObjectElement> item(TKxVisiObjectElement::New(0, panel, &v));
  EXPECT_EQ(item->GetBoxWidth(), 32);
  EXPECT_TRUE(item->OwnsControl(panel));
  // Without the shown flag only Left is set (10 + 1 for spacing); the wanted top, 40 + 1 = 41, is
  // parked in the control's Tag until the layout is done.
  item->SetPosition(10, 40, false);
  EXPECT_EQ(panel->GetLeft(), 11);
  EXPECT_EQ(panel->GetTag(), 41);
  EXPECT_EQ(panel->GetTop(), 0) << "placed vertically only when shown";
  EXPECT_TRUE(panel->GetVisible());
  // Shown (after layout): the control's top comes from the Tag, clamped to the window range.
  item->SetPosition(10, 40, true);
  EXPECT_EQ(panel->GetTop(), 41);
  item->SetPosition(10, 50000, true);
  EXPECT_EQ(panel->GetTop(), 10000);

  // Setting the visible property to 0 on a parented control hides it at once.
  panel->SetParent(&host);
  item->SetIntProp(15, 0);
  EXPECT_FALSE(panel->GetVisible());
  Integer value = -1;
  EXPECT_TRUE(item->GetIntProp(15, value));
  EXPECT_EQ(value, 0);

  // A hidden control item paints no frame and prints nothing.
  sheet.CurrentItemColor = clRed;
  TRecordingCanvas rec(100, 100);
  // State 3 includes the current bit, which draws a frame once the item is visible (below), so an
  // empty record shows that a hidden item is skipped altogether.
  item->Paint(0, 0, nullptr, &sheet, 3, &rec, &v);
  EXPECT_TRUE(rec.Calls.empty());
  TItemPrintHost printer;
  Integer painted = 0;
  printer.OnPaintControl = [&](TControl*) {
    ++painted;
    return std::make_unique<TBitmap>(30, 20);
  };
  TBitmap target(10, 10);
  EXPECT_FALSE(item->PrintToBitmap(&target, false, &v, -1, nullptr, &printer));
  EXPECT_EQ(painted, 0);

  item->SetIntProp(15, 1);
  EXPECT_TRUE(panel->GetVisible());
  item->Paint(0, 0, nullptr, &sheet, 2, &rec, &v);
  // The box is 32 by 22 with the spacing, and the current-item frame lies one pixel outside it,
  // from -1 to 33 and 23.
  EXPECT_EQ(Named(rec, "Rectangle"), std::vector<std::string>{"Rectangle(-1,-1,33,23)"});
  // Printed without slices: the target grows to the picture and the picture is centred.
  EXPECT_TRUE(item->PrintToBitmap(&target, false, &v, -1, nullptr, &printer));
  EXPECT_EQ(painted, 1);
  EXPECT_EQ(target.GetWidth(), 30);
  EXPECT_EQ(target.GetHeight(), 20);
  // Detached before the objects go: host outlives the item, and must not hold on to a panel that
  // the item frees.
  panel->SetParent(nullptr);
}

// The print slicer of pictures and controls: where an item may be split, and the slices it makes.
TEST_F(Items, PrintSliceTables) {
  std::unique_ptr<TKxPictureEle> pic(TKxPictureEle::New(0, Solid(80, 300)));
  pic->MinHeightOnPage = 0;
  std::unique_ptr<TCanvasLine> plain(pic->CreateDrawItem(nullptr));
  EXPECT_EQ(dynamic_cast<TKxGrasPrintC*>(plain.get()), nullptr);  // never split
  pic->MinHeightOnPage = 50;
  pic->HeightOverride = 200;  // a height that changes the graphic's: not split either
  plain.reset(pic->CreateDrawItem(nullptr));
  EXPECT_EQ(dynamic_cast<TKxGrasPrintC*>(plain.get()), nullptr);
  pic->HeightOverride = 0;

  struct SplitCase {
    Integer DevicePpi;
    Integer DevicePos;
    bool Can;
  } can[] = {
      {96, 100, true},  {96, 280, false}, {96, 50, true},   {96, 49, false}, {96, 0, false},
      {96, 250, true},  {96, 251, false}, {96, 301, true},  {192, 200, true}, {192, 560, false},
      {192, 97, false},
  };
  // DevicePos is measured from the item's top and brought back to screen pixels; a cut inside the
  // picture must then leave at least MinHeightOnPage (50) above and below. Of 300 rows, 250 leaves
  // 50 and passes, 251 leaves 49 and fails; at 192 dpi, 97 becomes 48 and fails. A position past
  // the end, such as 301, is accepted.
  for (const SplitCase& c : can) {
    TDeviceScale scale{96, 96, c.DevicePpi, c.DevicePpi};
    std::unique_ptr<TCanvasLine> line(pic->CreateDrawItem(&scale));
    auto* slicer = dynamic_cast<TKxGrasPrintC*>(line.get());
    ASSERT_NE(slicer, nullptr);
    EXPECT_EQ(slicer->Width, 82 * c.DevicePpi / 96);
    EXPECT_EQ(slicer->Height, 302 * c.DevicePpi / 96);
    EXPECT_EQ(slicer->CanSplitAt(c.DevicePos), c.Can) << c.DevicePpi << " " << c.DevicePos;
  }

  // Splitting 300 pixels at 100 and then 120 below the second slice's top, at twice the
  // resolution.
  TDeviceScale scale{96, 96, 192, 192};
  std::unique_ptr<TCanvasLine> line(pic->CreateDrawItem(&scale));
  auto* slicer = static_cast<TKxGrasPrintC*>(line.get());
  // SplitAt needs StartSlices first, which makes the whole item one slice; each successful split
  // then divides the last one.
  EXPECT_THROW(slicer->SplitAt(200), EmyRichEditError);  // no slices yet: "Inner Error"
  ASSERT_TRUE(slicer->StartSlices());
  EXPECT_FALSE(slicer->SplitAt(60));    // 30 pixels: below the minimum
  EXPECT_TRUE(slicer->SplitAt(200));    // 100 pixels
  EXPECT_FALSE(slicer->SplitAt(320));   // 160 of 200: 40 left
  EXPECT_TRUE(slicer->SplitAt(240));    // 120 of 200
  // SplitAt counts from the top of the last slice, so the second offset is 100 and the third 100 +
  // 120 = 220, leaving 300 - 220 = 80. Device heights are twice the screen heights.
  struct Slice {
    Integer Offset, Screen, Device;
  } slices[] = {{0, 100, 200}, {100, 120, 240}, {220, 80, 160}};
  ASSERT_EQ(slicer->Slices.Count(), 3);
  for (Integer i = 0; i < 3; ++i) {
    TGraphicPrintRect* r = slicer->GetSlice(i);
    EXPECT_EQ(r->Offset, slices[i].Offset) << i;
    EXPECT_EQ(r->GetSliceOffset(), slices[i].Offset) << i;
    EXPECT_EQ(r->ScreenHeight, slices[i].Screen) << i;
    EXPECT_EQ(r->DeviceHeight, slices[i].Device) << i;
  }
  // 100 device pixels are 50 screen pixels, enough above the cut, but only 30 would be left below.
  EXPECT_FALSE(slicer->SplitAt(100));  // the last slice (80) is too small to split again

  // Each slice prints shifted up by its offset.
  TBitmap page(80, 120);
  ASSERT_TRUE(pic->PrintToBitmap(&page, false, nullptr, 1, slicer, nullptr));

  // A control item: a slicer whenever MinHeightOnPage is set; slice 2 drawn 220 pixels up.
  auto* panel = new TTestPanel(nullptr);
  panel->SetWidth(40);
  panel->SetHeight(300);
  std::unique_ptr<TKxVisiObjectElement> control(TKxVisiObjectElement::New(0, panel));
  control->MinHeightOnPage = 50;
  std::unique_ptr<TCanvasLine> cline(control->CreateDrawItem(nullptr));
  auto* cs = dynamic_cast<TKxGrasPrintC*>(cline.get());
  ASSERT_NE(cs, nullptr);
  ASSERT_TRUE(cs->StartSlices());
  ASSERT_TRUE(cs->SplitAt(100));
  ASSERT_TRUE(cs->SplitAt(120));
  TItemPrintHost printer;
  printer.OnPaintControl = [](TControl* c) {
    auto b = std::make_unique<TBitmap>(c->GetWidth(), c->GetHeight());
    b->Canvas()->Brush()->SetColor(clRed);
    // Red and blue meet at row 230, inside slice 2, which begins at row 220; the edge lands on
    // slice row 10, between the two rows tested.
    b->Canvas()->FillRect(TRect{0, 0, c->GetWidth(), 230});
    b->Canvas()->Brush()->SetColor(clBlue);
    b->Canvas()->FillRect(TRect{0, 230, c->GetWidth(), c->GetHeight()});
    return b;
  };
  TBitmap slice(40, 80);
  ASSERT_TRUE(control->PrintToBitmap(&slice, false, nullptr, 2, cs, &printer));
  EXPECT_EQ(slice.Canvas()->Pixels(5, 5), clRed);    // control row 225
  EXPECT_EQ(slice.Canvas()->Pixels(5, 15), clBlue);  // control row 235
  control->MinHeightOnPage = 0;
  cline.reset(control->CreateDrawItem(nullptr));
  EXPECT_EQ(dynamic_cast<TKxGrasPrintC*>(cline.get()), nullptr);
}

TEST_F(Items, BulletPaintingAndRecord) {
  TItemsValue v(&sheet);
  TKxBulleElement bullet;
  bullet.Create(&v);
  bullet.ImageList = &v.Images;
  bullet.ImageIndex = 1;
  EXPECT_EQ(bullet.GetBoxWidth(), 10);
  EXPECT_TRUE(bullet.QueryFlag(1));
  sheet.CurrentItemColor = clRed;
  TRecordingCanvas rec(40, 40);
  bullet.Paint(0, 0, nullptr, &sheet, 2, &rec, &v);
  EXPECT_EQ(Named(rec, "Rectangle"), std::vector<std::string>{"Rectangle(0,0,10,10)"});
  AnsiString param;
  bullet.GetHeaderParam(&v, param);
  EXPECT_EQ(param, "7 1");
  bullet.Alt = "a";
  TMemoryStream ms;
  bullet.SaveToStream(ms, &v, false, "t", 0, 0);
  // The record is a header line that starts with the kind and ends with the GetHeaderParam text,
  // then the item's text, then its property lines, each closed by CR LF.
  EXPECT_EQ(ms.Bytes(), "-6 2 0 0 0 0 7 1\r\nt\r\nalt=a\r\n");
}

}  // namespace
}  // namespace kx
