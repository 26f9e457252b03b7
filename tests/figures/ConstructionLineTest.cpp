// The edge line: ticks along a straight line and along an arc, the arc's hold test, handles
// (ends kept on the circle, the middle bending through three points), bounds, hit tests, snaps,
// mirror, the record, the tool and the form.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/ConstructionLine.h"
#include "figures/forms/ConstructionLineForm.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using EdgeLines = FigureFixture;

// Records the strokes a paint makes as pairs of end points (world, y up).
struct TStrokeCanvas : TCanvas {
  TStrokeCanvas() : TCanvas(&surface) { surface.SetSize(10, 10, 0xFFFFFFFFu); }
  std::vector<std::vector<TPoint>> Strokes;
  void Polyline(const TPoint* pts, Integer count) override {
    Strokes.emplace_back(pts, pts + count);
    TCanvas::Polyline(pts, count);
  }
  TMemorySurface surface;
};

std::unique_ptr<TConstructionLine> Straight(double length) {
  auto e = std::make_unique<TConstructionLine>(nullptr);
  auto pts = PointList({{0, 0}, {length, 0}});
  e->DefineFromPoints(pts.get());
  return e;
}

TEST_F(EdgeLines, TicksAlongAStraightLine) {
  auto e = Straight(100);
  EXPECT_EQ(e->KindName, Utf8ToAnsi("边缘线"));
  TStrokeCanvas c;
  TDrawContext ctx;
  ctx.Canvas = &c;
  e->Paint(ctx);
  ASSERT_EQ(c.Strokes.size(), 11u);  // the line and ten ticks at 0, 10, ..., 90
  EXPECT_EQ(c.Strokes[0], (std::vector<TPoint>{Point(0, 0), Point(100, 0)}));
  EXPECT_EQ(c.Strokes[1], (std::vector<TPoint>{Point(0, 0), Point(14, 14)}));  // 20 long at 45 degrees
  EXPECT_EQ(c.Strokes[2], (std::vector<TPoint>{Point(10, 0), Point(17, 7)}));   // 10 long
  EXPECT_EQ(c.Strokes[10][0], Point(90, 0));
  TRect r;
  e->GetBounds(r);
  EXPECT_EQ(r, Rect(-14, -14, 114, 14));
  EXPECT_TRUE(e->HitTest({50, 3.9}, 1));
  EXPECT_FALSE(e->HitTest({5, 10}, 1));  // ticks do not hit

  e->TickGap = 0;  // no tick count: the line alone
  TStrokeCanvas bare;
  ctx.Canvas = &bare;
  e->Paint(ctx);
  EXPECT_EQ(bare.Strokes.size(), 1u);

  e->Pen.SetStyle(psClear);
  TStrokeCanvas hidden;
  ctx.Canvas = &hidden;
  e->Paint(ctx);
  EXPECT_TRUE(hidden.Strokes.empty());

  e->Mirror(MakeLine({0, 0}, {1, 0}), 0);  // the ends change places: ticks on the mirrored side
  EXPECT_EQ(e->StartPoint.X, 100);
  EXPECT_EQ(e->EndPoint.X, 0);
}

TEST_F(EdgeLines, ArcHoldsOnlyWithARadiusForTheChord) {
  auto e = Straight(100);
  e->IsArc = true;
  e->Radius = 40;  // below half the chord: straight in every respect
  e->Changed();
  EXPECT_FALSE(e->ArcHolds());
  TPoint h;
  e->GetHandle(3, h);
  EXPECT_EQ(h, Point(50, 0));
  e->Radius = 50;
  e->Direction = 1;
  e->Centre = {50, 10};
  e->Changed();
  ASSERT_TRUE(e->ArcHolds());
  EXPECT_NEAR(e->Centre.X, 50, 1e-9);
  EXPECT_NEAR(e->Centre.Y, 0, 1e-9);
  // Counter-clockwise from (0, 0) round (50, 0) to (100, 0): the half below.
  e->GetHandle(3, h);
  EXPECT_EQ(h, Point(50, -50));
  TRect r;
  e->GetBounds(r);
  EXPECT_EQ(r, Rect(-20, -70, 120, 70));  // the centre widened by radius and the longer tick
  EXPECT_TRUE(e->HitTest({50, -55}, 1));
  EXPECT_FALSE(e->HitTest({50, 55}, 1));  // outside the span
  TStrokeCanvas c;
  TDrawContext ctx;
  ctx.Canvas = &c;
  e->Paint(ctx);
  ASSERT_EQ(c.Strokes.size(), 1u + 16u);  // the arc and round(pi * 50 / 10) ticks
  EXPECT_EQ(c.Strokes[1][0], Point(0, 0));

  // Dragging the middle through the other side of the chord flips the direction.
  e->MoveHandle(3, Point(50, 50), nullptr);
  EXPECT_EQ(e->Direction, 0);
  EXPECT_NEAR(e->Radius, 50, 1e-9);
  // An end stays on the circle.
  e->MoveHandle(2, Point(130, 0), nullptr);
  EXPECT_NEAR(e->EndPoint.X, 100, 1e-9);
  EXPECT_NEAR(e->EndPoint.Y, 0, 1e-9);

  TFloatPoint at;
  Byte kind = 0;
  EXPECT_TRUE(e->Snap(at, kind, nullptr, Point(52, 2), 8));
  EXPECT_EQ(kind, 3);
  EXPECT_TRUE(e->Snap(at, kind, nullptr, Point(51, 51), 4));
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(e->Snap(at, kind, nullptr, Point(15, 35), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_NEAR(at.X, 50 - 25 * std::sqrt(2.0), 1e-9);
  EXPECT_FALSE(e->Snap(at, kind, nullptr, Point(15, -35), 0x20));  // the other half of the circle

  const std::string bytes = RecordBytes(*e);
  TConstructionLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_TRUE(back.IsArc);
  EXPECT_EQ(back.Direction, 0);
  EXPECT_EQ(RecordBytes(back), bytes);
}

TEST_F(EdgeLines, ToolAndForm) {
  UseTool("TConstructionLine");
  Down(10, 10);
  Up(110, 10);
  Click(110, 10);
  ASSERT_EQ(FigureCount(), 1);
  auto* e = dynamic_cast<TConstructionLine*>(Figure(0));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->EndPoint.X, 110);
  view->Select(e, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_ConstrutionLine&>(form);
    EXPECT_EQ(p.GetCaption(), "定义边缘线属性");
    EXPECT_EQ(p.E_Gap->GetText(), "10.000");
    EXPECT_EQ(p.E_Jd->GetText(), "45.0");
    EXPECT_FALSE(p.E_Bj->GetEnabled());
    EXPECT_EQ(p.E_Bj->GetText(), "");
    p.CK_Arc->SetChecked(true);
    EXPECT_TRUE(p.E_Bj->GetEnabled());
    p.E_Bj->SetText("60");
    p.RG_Fx->SetItemIndex(1);
    p.E_Gap->SetText("5");
    p.E_Length1->SetText("x");  // ends the block: length 1 and everything after stay
    return Integer(mrOk);
  });
  e->ShowProperties(view.get());
  EXPECT_EQ(e->TickGap, 5);
  EXPECT_EQ(e->TickLength1, 20);
  EXPECT_FALSE(e->IsArc);
  EXPECT_EQ(doc->GetUndoCount(), 2);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_ConstrutionLine&>(form);
    p.CK_Arc->SetChecked(true);
    p.E_Bj->SetText("60");
    p.RG_Fx->SetItemIndex(1);
    return Integer(mrOk);
  });
  e->ShowProperties(view.get());
  EXPECT_TRUE(e->IsArc);
  EXPECT_EQ(e->Radius, 60);
  EXPECT_EQ(e->Direction, 1);
  EXPECT_TRUE(e->ArcHolds());
}

}  // namespace
}  // namespace kx::test
