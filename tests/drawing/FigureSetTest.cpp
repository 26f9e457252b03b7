// Figure sets and closed-outline figures: layers and their states, moving figures between
// layers, the set frame, closed outlines painted, hit and filled with a tiled block.
#include <gtest/gtest.h>

#include <algorithm>

#include "DrawTestClasses.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

class FigureSets : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDrawTestClasses(); }
};

void PaintOn(TCanvas& canvas, TCustomFigure& figure) {
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  figure.Draw(ctx);
}

TTestBar* Bar(TColor color, double y) {
  auto* b = new TTestBar(nullptr);
  b->Start = {0, y};
  b->Length = 40;
  b->Pen.SetColor(color);
  b->Pen.SetWidth(3);
  return b;
}

TTestBox* Box(double cx, double cy, double w, double h) {
  auto* b = new TTestBox(nullptr);
  b->CX = cx, b->CY = cy, b->W = w, b->H = h;
  b->Changed();
  return b;
}

// A fill pattern: a 10 x 10 frame with a red spot of 4 x 4 at (2, 2).
void MakeRedSpotPattern(TTxBlock& pattern) {
  pattern.SetFrameSize(10, 10);
  TTestBox* dot = Box(2, 2, 4, 4);
  dot->Brush.SetStyle(bsSolid);
  dot->Brush.SetColor(clRed);
  dot->Pen.SetStyle(psClear);
  pattern.AddFigure(dot);
}

// The red pixels of a 100 x 100 canvas, and the longest row of them.
struct TRedPixels {
  Integer Count = 0, LongestRun = 0;
};
TRedPixels RedPixels(const TCanvas& canvas) {
  TRedPixels r;
  for (Integer y = 0; y < 100; ++y)
    for (Integer x = 0, run = 0; x < 100; ++x) {
      const bool red = canvas.GetPixel(x, y) == clRed;
      r.Count += red;
      run = red ? run + 1 : 0;
      r.LongestRun = std::max(r.LongestRun, run);
    }
  return r;
}

TTxCollectFigure* AddLayer(TCustomFigureSet& set, const char* line) {
  auto* list = new TTxCollectFigure(&set);
  set.Layers.AddObject(line, list);
  return list;
}

TEST_F(FigureSets, LayersPaintInOrderAndOnlyVisibleOnesAreHit) {
  TTxFigureSet page(nullptr);
  page.Width = page.Height = 100;
  page.Layers.Clear();  // the current list stays alive; no line names it here
  TTxCollectFigure* a = AddLayer(page, "A=1");
  TTxCollectFigure* b = AddLayer(page, "B=3");
  TTxCollectFigure* c = AddLayer(page, "C=0");
  a->Insert(0, Bar(clRed, 10));
  b->Insert(0, Bar(clBlue, 10));  // above A
  c->Insert(0, Bar(clLime, 30));
  for (auto* l : {a, b, c}) static_cast<TCustomFigure*>(l->GetItem(0))->OwnerSet = &page;
  TRecordingCanvas canvas(100, 100);
  PaintOn(canvas, page);
  EXPECT_EQ(canvas.GetPixel(20, 10), clBlue);
  EXPECT_EQ(canvas.GetPixel(20, 30), clWhite);  // hidden layer
  // A point search finds the unlocked visible layer only.
  EXPECT_EQ(page.FindFigureAt({20, 10}, nullptr, 1), a->GetItem(0));
  EXPECT_EQ(page.FindFigureAt({20, 30}, nullptr, 1), nullptr);
  EXPECT_EQ(page.FindFigureAt({50, 50}, TTxFigureSet::StaticClass(), 1), &page);
  EXPECT_EQ(LayerLineState("X=abc"), 0);
}

TEST_F(FigureSets, FiguresMoveBetweenLayersWithoutChangingTheirSet) {
  TTestSet set(nullptr);
  TTxCollectFigure* second = AddLayer(set, "second=1");
  TTestBar* x = Bar(clRed, 0);
  TTestBar* y = Bar(clRed, 5);
  set.AddFigure(x);
  set.AddFigure(y);
  EXPECT_EQ(set.CurrentList->GetItem(0), y);  // added at the front
  EXPECT_EQ(x->Owner, set.CurrentList);
  set.MoveFigureToLayer(x, 0, 0);
  EXPECT_EQ(set.CurrentList->GetCount(), 2);
  set.MoveFigureToLayer(x, 0, 1);
  EXPECT_EQ(second->GetItem(0), x);
  EXPECT_EQ(x->OwnerSet, &set);
  EXPECT_EQ(set.GetLayerNameOf(x), "second");
  EXPECT_EQ(set.GetLayerIndexOf(x), 1);
  std::string name;
  x->GetLayerName(name);
  EXPECT_EQ(name, "second");
  EXPECT_EQ(set.GetCurrentLayerName(), Utf8ToAnsi("图层1"));
  EXPECT_FALSE(x->IsBehind(y));  // a later layer is painted later, above
  EXPECT_TRUE(y->IsBehind(x));
  set.RemoveFigure(x);  // from a layer that is not the current one
  EXPECT_EQ(second->GetCount(), 0);
  EXPECT_EQ(x->OwnerSet, nullptr);
  delete x;
  TTestBar* z = Bar(clRed, 9);
  set.AddFigure(z);
  EXPECT_FALSE(z->IsBehind(y));
  EXPECT_TRUE(y->IsBehind(z));
}

TEST_F(FigureSets, MovingTheFrameToItsOwnOriginChangesNothing) {
  TTestSet set(nullptr);
  TTestBar* bar = Bar(clRed, 0);
  set.AddFigure(bar);
  set.Origin = {5, 5};
  Integer before = bar->Recalculated;
  set.MoveTo(nullptr, 5, 5);
  EXPECT_EQ(bar->Recalculated, before);
  set.MoveBy(nullptr, 10, 0);
  EXPECT_EQ(set.Origin.X, 15);
  set.Width = 20, set.Height = 10;
  TRect r;
  set.GetBounds(r);
  EXPECT_EQ(r, Rect(15, 5, 35, 15));
  EXPECT_TRUE(set.HitTest({30, 10}, 1));
  EXPECT_FALSE(set.HitTest({36, 10}, 1));
  set.SetWidth(-1);
  EXPECT_EQ(set.Width, 20);
}

TEST_F(FigureSets, CopiesOfASetTakeTheCurrentLayer) {
  TTestSet a(nullptr), b(nullptr);
  a.AddFigure(Bar(clRed, 0));
  a.Width = 7;
  b.Assign(&a);
  ASSERT_EQ(b.CurrentList->GetCount(), 1);
  EXPECT_NE(b.CurrentList->GetItem(0), a.CurrentList->GetItem(0));
  EXPECT_EQ(static_cast<TCustomFigure*>(b.CurrentList->GetItem(0))->OwnerSet, &b);
  EXPECT_EQ(b.Width, 7);
}

TEST_F(FigureSets, ClosedOutlinesFillStrokeAndHit) {
  std::unique_ptr<TTestBox> box(Box(50, 50, 40, 20));
  box->Pen.SetWidth(1);
  box->Brush.SetStyle(bsSolid);
  box->Brush.SetColor(clYellow);
  TRect r;
  box->GetBounds(r);
  EXPECT_EQ(r, Rect(30, 40, 70, 60));
  TRecordingCanvas canvas(100, 100);
  PaintOn(canvas, *box);
  EXPECT_EQ(canvas.GetPixel(50, 50), clYellow);
  EXPECT_EQ(canvas.GetPixel(30, 50), clBlack);
  EXPECT_TRUE(box->HitTest({50, 50}, 1));
  EXPECT_FALSE(box->HitTest({75, 50}, 1));
  EXPECT_TRUE(box->GetRegion()->PtInRegion(50, 50));

  box->Brush.SetStyle(bsClear);
  TRecordingCanvas outline(100, 100);
  PaintOn(outline, *box);
  EXPECT_EQ(outline.GetPixel(50, 50), clWhite);
  EXPECT_EQ(outline.GetPixel(30, 50), clBlack);
  box->Pen.SetStyle(psClear);
  TRecordingCanvas none(100, 100);
  PaintOn(none, *box);
  EXPECT_TRUE(none.CallsNamed("StrokePath").empty());
  EXPECT_TRUE(none.CallsNamed("FillPath").empty());

  // A dashed outline (dash-dot) runs on around the corners.
  box->Pen.SetStyle(psDashDot);
  TRecordingCanvas dashed(100, 100);
  PaintOn(dashed, *box);
  EXPECT_EQ(dashed.GetPixel(31, 40), clBlack);  // first 4 units from the corner (30, 40)
  EXPECT_EQ(dashed.GetPixel(36, 40), clWhite);  // then a gap of 8

  TTestBox single(nullptr);
  TOutlineSegment s;
  s.EndPoint = {10, 0};
  single.Outline.Segments.push_back(s);
  single.GetBounds(r);
  EXPECT_EQ(r, TRect{});
}

TEST_F(FigureSets, FillBlocksTileTheInteriorAndAZeroTileIsSkipped) {
  TTxBlock pattern(nullptr);
  MakeRedSpotPattern(pattern);
  std::unique_ptr<TTestBox> box(Box(50, 50, 60, 40));
  box->Pen.SetStyle(psClear);
  box->SetFillBlock(&pattern);
  TRect bounds;
  box->GetBounds(bounds);
  TRecordingCanvas canvas(100, 100);
  PaintOn(canvas, *box);
  Integer red = 0;
  for (Integer y = 30; y < 70; ++y)
    for (Integer x = 20; x < 80; ++x) red += canvas.GetPixel(x, y) == clRed;
  EXPECT_GT(red, 6 * 4 * 8);       // a red spot in most of the 24 tiles
  EXPECT_EQ(canvas.GetPixel(10, 10), clWhite);  // nothing outside the outline

  // A tile that rounds to no pixels: the fill is skipped, the outline still drawn.
  box->FillBlock->Scale = 0.01;
  box->Pen.SetStyle(psSolid);
  TRecordingCanvas tiny(100, 100);
  PaintOn(tiny, *box);
  EXPECT_EQ(tiny.GetPixel(50, 50), clWhite);
  EXPECT_EQ(tiny.GetPixel(20, 50), clBlack);
  TMemorySurface printer(100, 100);
  printer.SetDevice(600, 600, true);
  TCanvas onPrinter(&printer);
  PaintOn(onPrinter, *box);  // the printer path skips it as well
}

// A filled member of a scaled set: its pattern is tiled in the member's own set, as the fill
// sized it, on every paint, the first one after a change too, and keeps the owner the change
// gave it (the page).
TEST_F(FigureSets, FillTilesOfAMemberOfAScaledSetKeepTheirSize) {
  TTestSet page(nullptr);
  page.Page = true;
  auto* set = new TTestSet(nullptr);
  set->Scale = 2;
  set->Width = set->Height = 50;
  set->FrameVisible = false;
  page.AddFigure(set);
  TTxBlock pattern(nullptr);
  MakeRedSpotPattern(pattern);
  TTestBox* box = Box(25, 25, 40, 40);
  box->Pen.SetStyle(psClear);
  set->AddFigure(box);
  box->SetFillBlock(&pattern);  // sized for the set: 10 pixels a tile here
  box->Changed();
  TRecordingCanvas first(100, 100), second(100, 100);
  PaintOn(first, *box);
  EXPECT_EQ(box->FillBlock->OwnerSet, &page);
  PaintOn(second, *box);
  Integer differ = 0;
  for (Integer y = 0; y < 100; ++y)
    for (Integer x = 0; x < 100; ++x) differ += first.GetPixel(x, y) != second.GetPixel(x, y);
  EXPECT_EQ(differ, 0);
  // The box spans 80 x 80 pixels: 8 x 8 tiles of 10, each with a red spot of 4 x 4; a printer
  // draws the tiles one by one, of the same size.
  TMemorySurface printer(100, 100);
  printer.SetDevice(96, 96, true);
  TCanvas onPrinter(&printer);
  PaintOn(onPrinter, *box);
  EXPECT_EQ(box->FillBlock->OwnerSet, &page);
  for (const TCanvas* c : {static_cast<const TCanvas*>(&first), static_cast<const TCanvas*>(&onPrinter)}) {
    const TRedPixels red = RedPixels(*c);
    EXPECT_EQ(red.LongestRun, 4);
    EXPECT_EQ(red.Count, 64 * 16);
  }
}

}  // namespace
}  // namespace kx::test
