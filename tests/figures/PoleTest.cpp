// The pole: straight and bent outlines, the centre of the bend, handles, placement, mirroring,
// snap, the stored record, the two-point tool and the working-copy form.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/RectArc.h"
#include "figures/forms/RectArcForm.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Poles = FigureFixture;

TPoleRect* NewPole(TFloatPoint a, TFloatPoint b, double width, Byte arc = 0, double radius = 0, Integer dir = 0) {
  auto* p = new TPoleRect(nullptr);
  p->StartPoint = a, p->EndPoint = b, p->Width = width, p->IsArc = arc, p->Radius = radius, p->Direction = dir;
  p->Changed();
  return p;
}

TEST_F(Poles, StraightAndBentOutlines) {
  std::unique_ptr<TPoleRect> straight(NewPole({0, 0}, {100, 0}, 10));
  TRect b;
  straight->GetBounds(b);
  EXPECT_EQ(b, Rect(0, -5, 100, 5));
  EXPECT_NEAR(GetOutlineLength(straight->Outline), 220, 1e-9);
  EXPECT_TRUE(straight->HitTest({50, 4}, 1));
  EXPECT_FALSE(straight->HitTest({50, 6}, 1));

  // Radius 50 over a chord of 100: one centre, a half ring between radii 45 and 55.
  for (Integer dir : {0, 1}) {
    std::unique_ptr<TPoleRect> ring(NewPole({0, 0}, {100, 0}, 10, 1, 50, dir));
    EXPECT_NEAR(ring->ArcCentre.X, 50, 1e-9);
    EXPECT_NEAR(ring->ArcCentre.Y, 0, 1e-9);
    const double side = dir == 1 ? -1 : 1;  // counter-clockwise from the start runs below
    EXPECT_TRUE(ring->HitTest({50, side * 50}, 1)) << dir;
    EXPECT_FALSE(ring->HitTest({50, -side * 50}, 1)) << dir;
    EXPECT_FALSE(ring->HitTest({50, side * 40}, 1)) << dir;
  }
  // Two candidate centres: the one nearer the previous centre.
  std::unique_ptr<TPoleRect> up(NewPole({0, 0}, {100, 0}, 10, 1, 100));
  EXPECT_NEAR(up->ArcCentre.Y, std::sqrt(7500.0), 1e-9);  // a tie at the origin keeps the first
  std::unique_ptr<TPoleRect> down(new TPoleRect(nullptr));
  down->StartPoint = {0, 0}, down->EndPoint = {100, 0}, down->IsArc = 1, down->Radius = 100, down->ArcCentre = {0, -1};
  down->Changed();
  EXPECT_NEAR(down->ArcCentre.Y, -std::sqrt(7500.0), 1e-9);
  // A chord longer than the diameter, or radius 0: straight again.
  std::unique_ptr<TPoleRect> tooLong(NewPole({0, 0}, {100, 0}, 10, 1, 40));
  EXPECT_EQ(tooLong->Outline.Segments.size(), 4u);
  EXPECT_EQ(tooLong->Outline.Segments[0].Kind, 0);
  EXPECT_FALSE(tooLong->IsBent());
}

TEST_F(Poles, HandlesDragsPlacementAndMirror) {
  std::unique_ptr<TPoleRect> ring(NewPole({0, 0}, {100, 0}, 10, 1, 50, 0));
  TPoint h;
  ring->GetHandle(3, h);
  EXPECT_EQ(h, Point(50, 0));  // a half ring: the strict test of the chord keeps it on the chord
  std::unique_ptr<TPoleRect> arch(NewPole({0, 0}, {100, 0}, 10, 1, 50 * std::sqrt(2.0), 1));
  arch->GetHandle(3, h);
  EXPECT_EQ(h, FloatToPoint({50, 50 - 50 * std::sqrt(2.0)}));  // on the bent centre line
  ring->MoveHandle(2, Point(50, 80), nullptr);  // slides along the centre-line circle
  EXPECT_NEAR(ring->EndPoint.X, 50, 1e-9);
  EXPECT_NEAR(ring->EndPoint.Y, 50, 1e-9);
  EXPECT_EQ(ring->Radius, 50);

  std::unique_ptr<TPoleRect> bar(NewPole({0, 0}, {100, 0}, 10));
  bar->MoveHandle(3, Point(50, 30), nullptr);  // the middle of a straight pole: nothing
  EXPECT_EQ(bar->Radius, 0);
  bar->GetHandle(3, h);
  EXPECT_EQ(h, Point(50, 0));
  bar->MoveHandle(1, Point(-10, 5), nullptr);
  EXPECT_EQ(bar->StartPoint.X, -10);
  EXPECT_EQ(bar->StartPoint.Y, 5);

  // The middle handle of a bent pole refits the bend through the cursor.
  std::unique_ptr<TPoleRect> bend(NewPole({0, 0}, {100, 0}, 10, 1, 50, 0));
  bend->MoveHandle(3, Point(50, 25), nullptr);
  EXPECT_NEAR(bend->ArcCentre.Y, -37.5, 1e-9);
  EXPECT_NEAR(bend->Radius, 62.5, 1e-9);

  std::unique_ptr<TPoleRect> m(NewPole({0, 0}, {100, 0}, 10, 1, 50, 1));
  m->Mirror(MakeLine({0, 0}, {1, 0}), 0);
  m->Changed();
  EXPECT_EQ(m->Direction, 0);
  EXPECT_TRUE(m->HitTest({50, 50}, 1));  // the lower half ring mirrored up

  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {10, 0};
  std::unique_ptr<TPoleRect> placed(NewPole({0, 0}, {10, 0}, 4));
  placed->ApplyPlacement(&set);
  EXPECT_NEAR(placed->EndPoint.X, 10, 1e-9);
  EXPECT_NEAR(placed->EndPoint.Y, 20, 1e-9);
  EXPECT_EQ(placed->Scale, 2);
  EXPECT_EQ(placed->Angle, 90);
}

TEST_F(Poles, SnapRecordAndTool) {
  TPoleRect* p = Add(NewPole({20, 50}, {120, 50}, 10));
  TFloatPoint at;
  Byte kind = 0;
  ASSERT_TRUE(p->Snap(at, kind, view.get(), Point(118, 46), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(at.X, 120, 1e-9);
  EXPECT_NEAR(at.Y, 45, 1e-9);
  ASSERT_TRUE(p->Snap(at, kind, view.get(), Point(70, 57), 4));
  EXPECT_EQ(kind, 2);
  EXPECT_FALSE(p->Snap(at, kind, view.get(), Point(70, 50), 8));  // no centre snap

  std::unique_ptr<TPoleRect> r(NewPole({1, 2}, {3, 4}, 5, 1, 6, 1));
  const std::string bytes = RecordBytes(*r);
  const std::string own = "\x02\x01"s + ExtBytes(5) + ExtBytes(1) + ExtBytes(2) + ExtBytes(3) + ExtBytes(4) +
                          ExtBytes(r->ArcCentre.X) + ExtBytes(r->ArcCentre.Y) + ExtBytes(6) + "\x02\x01"s;
  EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own);
  TPoleRect back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  EXPECT_EQ(back.KindName, Utf8ToAnsi("杆形"));

  UseTool("TPoleRect");
  Down(20, 20);
  Up(80, 20);
  Click(80, 20);
  auto* drawn = dynamic_cast<TPoleRect*>(Figure(0));
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->Width, 15);
  EXPECT_TRUE(drawn->HitTest({50, 27}, 1));
}

TEST_F(Poles, FormEditsAWorkingCopy) {
  TPoleRect* p = Add(NewPole({0, 0}, {100, 0}, 10));
  view->Select(p, false);
  RunForm<TP_RectArc>(p, [](TP_RectArc& f) {
    EXPECT_EQ(f.GetCaption(), "定义杆形属性");
    EXPECT_EQ(f.E_zdx->GetText(), "100.000");
    EXPECT_EQ(f.L_Zc->GetCaption(), "220.000");
    EXPECT_EQ(f.L_Mj->GetCaption(), "1000.000");
    EXPECT_FALSE(f.E_Bj->GetEnabled());
    EXPECT_EQ(f.E_Bj->GetText(), "");
    f.E_Width->SetText("12.5");
    EXPECT_EQ(f.L_Mj->GetCaption(), "1250.000");
    f.E_Width->SetText("-1");  // ignored
    f.CK_Arc->SetChecked(true);
    EXPECT_TRUE(f.E_Bj->GetEnabled());
    EXPECT_EQ(f.E_Bj->GetText(), "0.000");
    f.E_Bj->SetText("50");
    f.RG_Fx->SetItemIndex(1);
    f.E_LineWidth->SetText("thick");  // not a number: width 1
    EXPECT_EQ(f.E_LineWidth->GetText(), "1");
    return Integer(mrOk);
  });
  EXPECT_EQ(p->Width, 12.5);
  EXPECT_EQ(p->IsArc, 1);
  EXPECT_EQ(p->Radius, 50);
  EXPECT_EQ(p->Direction, 1);
  EXPECT_EQ(p->Pen.GetWidth(), 1);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_TRUE(p->HitTest({50, -50}, 1));
  RunForm<TP_RectArc>(p, [](TP_RectArc& f) {
    EXPECT_TRUE(f.CK_Arc->GetChecked());
    EXPECT_EQ(f.E_Bj->GetText(), "50.000");
    EXPECT_EQ(f.RG_Fx->GetItemIndex(), 1);
    f.CK_Arc->SetChecked(false);
    return Integer(mrCancel);
  });
  EXPECT_EQ(p->IsArc, 1);
  EXPECT_EQ(doc->GetUndoCount(), 1);
}

}  // namespace
}  // namespace kx::test
