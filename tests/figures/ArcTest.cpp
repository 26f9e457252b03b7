// The arc, the circular segment and the sector: the circle through three points, sweep, handles,
// hit tests, snap, mirror and placement, the stored records, painting by pixels, the three-point
// tool, and the working-copy forms.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/Arc.h"
#include "figures/CirPart.h"
#include "figures/forms/ArcForm.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Arcs = FigureFixture;
// Angles in the geometry fields are radians, measured from the positive X axis toward positive Y.
// The placement block and the forms below use degrees instead.
constexpr double kHalfPi = kPi / 2;

// Writes the geometry straight into the fields, past any setter, so Changed() has to come last,
// once all five values are in place. The figure is created without a document and the caller takes
// the raw pointer: the tests either wrap it in a unique_ptr or hand it to Add.
template <class T>
T* Make(TFloatPoint c, double r, double start, double end, Integer dir) {
  auto* a = new T(nullptr);
  a->Centre = c, a->Radius = r, a->StartAngle = start, a->EndAngle = end, a->Direction = dir;
  a->Changed();
  return a;
}

TEST_F(Arcs, ThreePointsGiveCentreRadiusAnglesAndDirection) {
  struct Case {
    TFloatPoint p1, p2, p3;
    TFloatPoint centre;
    double radius, start, end;
    Integer dir;
  };
  // The middle point only decides which way round the arc goes. In the last row, rising from angle
  // 0 to 3π/2 passes (0, 10) at π/2, so the direction is 1. The end angle is expected as 3π/2, not
  // as the equivalent -π/2.
  const Case cases[] = {
      {{0, 0}, {10, 10}, {20, 0}, {10, 0}, 10, kPi, 0, 0},  // clockwise over the top
      {{20, 0}, {10, 10}, {0, 0}, {10, 0}, 10, 0, kPi, 1},  // the same arc the other way
      {{10, 0}, {0, 10}, {0, -10}, {0, 0}, 10, 0, 3 * kHalfPi, 1},  // through the far side
  };
  for (const Case& c : cases) {
    TFigArcLine arc(nullptr);
    arc.DefineFromPoints(PointList({c.p1, c.p2, c.p3}).get());
    EXPECT_NEAR(arc.Centre.X, c.centre.X, 1e-9);
    EXPECT_NEAR(arc.Centre.Y, c.centre.Y, 1e-9);
    EXPECT_NEAR(arc.Radius, c.radius, 1e-9);
    EXPECT_NEAR(arc.StartAngle, c.start, 1e-9);
    EXPECT_NEAR(arc.EndAngle, c.end, 1e-9);
    EXPECT_EQ(arc.Direction, c.dir);
  }
  // A fresh arc has radius 0 and direction 1, so a refused fit shows up as exactly these values.
  TFigArcLine arc(nullptr);
  arc.DefineFromPoints(PointList({{0, 0}, {5, 5}, {10, 10}}).get());  // collinear: unchanged
  EXPECT_EQ(arc.Radius, 0);
  EXPECT_EQ(arc.Direction, 1);
  arc.DefineFromPoints(PointList({{0, 0}, {5, 5}}).get());  // not three points
  EXPECT_EQ(arc.Radius, 0);
  EXPECT_EQ(arc.KindName, Utf8ToAnsi("弧线"));
  // With scale 2 the stored radius is the fitted one halved.
  arc.Scale = 2;
  // The points lie on a circle of radius 10, and 10 / 2 = 5 is stored. The visible radius is
  // Radius times Scale.
  arc.DefineFromPoints(PointList({{20, 0}, {10, 10}, {0, 0}}).get());
  EXPECT_NEAR(arc.Radius, 5, 1e-9);
}

TEST_F(Arcs, SweepHitsAndBounds) {
  struct Case {
    double start, end;
    Integer dir;
    double sweep;
  };
  // Direction 1 counts upward from start to end and wraps past 2π, so from π/2 to 0 it covers
  // 3π/2. Equal angles are the edge case: direction 1 gives an empty sweep, direction 0 a full
  // circle. Painting and hit tests depend on that difference.
  const Case sweeps[] = {{0, kHalfPi, 1, kHalfPi}, {kHalfPi, 0, 1, 3 * kHalfPi}, {0, kHalfPi, 0, 3 * kHalfPi},
                         {kHalfPi, 0, 0, kHalfPi}, {1, 1, 1, 0},                  {1, 1, 0, 2 * kPi}};
  for (const Case& c : sweeps) {
    TArcGeometry g;
    g.StartAngle = c.start, g.EndAngle = c.end, g.Direction = c.dir;
    EXPECT_NEAR(g.Sweep(), c.sweep, 1e-12) << c.start << " " << c.end << " " << c.dir;
  }
  std::unique_ptr<TFigArcLine> top(Make<TFigArcLine>({10, 0}, 10, kPi, 0, 0));
  EXPECT_TRUE(top->HitTest({10, 11}, 1));
  // The distances from the curve are 4.4 here and 4.6 in the next check. A pen of width 1 puts the
  // limit between them, at 0.5 + 4 = 4.5.
  EXPECT_TRUE(top->HitTest({10, 14.4}, 1));   // within half the pen width plus 4
  EXPECT_FALSE(top->HitTest({10, 14.6}, 1));
  EXPECT_FALSE(top->HitTest({10, -10}, 1));   // on the circle outside the span
  // The point is 9 from the centre, so it passes the distance test with 1 to spare. It is refused
  // by angle alone, because the hit span leaves out its own ends, unlike the nearest-point snap
  // further down.
  EXPECT_FALSE(top->HitTest({1, 0}, 1));      // exactly at the start angle
  TRect b;
  top->GetBounds(b);
  EXPECT_EQ(b, Rect(0, -10, 20, 10));  // the whole circle
  // Direction 1 with equal angles sweeps nothing, so even a point exactly on the circle misses.
  std::unique_ptr<TFigArcLine> none(Make<TFigArcLine>({0, 0}, 10, 1, 1, 1));
  EXPECT_FALSE(none->HitTest({10 * std::cos(1.2), 10 * std::sin(1.2)}, 1));
}

TEST_F(Arcs, HandlesAndTheirDrags) {
  std::unique_ptr<TFigArcLine> a(Make<TFigArcLine>({10, 0}, 10, kPi, 0, 0));
  // Handles are numbered from 1: start, middle of the sweep, end. Here they sit at the angles π,
  // π/2 and 0.
  const TPoint expected[3] = {Point(0, 0), Point(10, 10), Point(20, 0)};
  for (Integer i = 1; i <= 3; ++i) {
    TPoint p;
    a->GetHandle(i, p);
    EXPECT_EQ(p, expected[i - 1]) << i;
  }
  // The cursor is straight below the centre, which gives 3π/2. Its distance of 20 is ignored.
  a->MoveHandle(3, Point(10, -20), nullptr);  // the end follows the direction, the radius stays
  EXPECT_NEAR(a->EndAngle, 3 * kHalfPi, 1e-12);
  EXPECT_EQ(a->Radius, 10);
  // The middle handle bends the arc through both ends.
  std::unique_ptr<TFigArcLine> b(Make<TFigArcLine>({10, 0}, 10, 0, kPi, 1));
  // The offset (12, 16) has length 20 and is laid along the middle ray at π/2, giving (10, 20).
  // For a centre (10, k) at equal distance from that point and both ends, 100 + k² = (20 - k)², so
  // k = 7.5 and the radius is 12.5.
  b->MoveHandle(2, Point(22, 16), nullptr);  // its distance 20 from the centre, on the middle ray
  EXPECT_NEAR(b->Centre.X, 10, 1e-9);
  EXPECT_NEAR(b->Centre.Y, 7.5, 1e-9);  // through (20, 0), (10, 20) and (0, 0)
  EXPECT_NEAR(b->Radius, 12.5, 1e-9);
  EXPECT_EQ(b->Direction, 1);
}

TEST_F(Arcs, MirrorPlacementAndMoves) {
  std::unique_ptr<TFigArcLine> a(Make<TFigArcLine>({0, 0}, 10, 0, kHalfPi, 1));
  // Mirroring on the X axis negates the angles and flips the direction, and both must happen
  // together. From 0 down to -π/2 with direction 0 is still a quarter turn, while direction 1
  // would give the other three quarters. The end angle is left negative.
  a->Mirror(MakeLine({0, 0}, {1, 0}), 0);
  EXPECT_NEAR(a->StartAngle, 0, 1e-12);
  EXPECT_NEAR(a->EndAngle, -kHalfPi, 1e-12);
  EXPECT_EQ(a->Direction, 0);

  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {100, 50};
  std::unique_ptr<TFigArcLine> m(Make<TFigArcLine>({10, 0}, 5, 0, kHalfPi, 1));
  // The centre (10, 0) is doubled to (20, 0), turned by 90 degrees to (0, 20) and shifted to (100,
  // 70). The turn goes into the start and end angles, so Angle stays 0, and the factor goes into
  // Scale, so Radius stays 5.
  m->ApplyPlacement(&set);
  EXPECT_NEAR(m->Centre.X, 100, 1e-9);
  EXPECT_NEAR(m->Centre.Y, 70, 1e-9);
  EXPECT_NEAR(m->StartAngle, kHalfPi, 1e-12);
  EXPECT_NEAR(m->EndAngle, kPi, 1e-12);
  EXPECT_EQ(m->Scale, 2);
  EXPECT_EQ(m->Radius, 5);
  EXPECT_EQ(m->Angle, 0);

  auto* onPage = Add(Make<TFigArcLine>({10, 10}, 5, 0, 1, 1));
  onPage->MoveBy(view.get(), 3, -4);
  EXPECT_EQ(onPage->Centre.X, 13);
  EXPECT_EQ(onPage->Centre.Y, 6);
  // MoveBy is relative, MoveTo absolute: the centre's Y goes from 6 to 1.
  onPage->MoveTo(view.get(), 0, 1);
  EXPECT_EQ(onPage->Centre.Y, 1);
}

TEST_F(Arcs, SnapsInTheirOrder) {
  auto* a = Add(Make<TFigArcLine>({50, 50}, 20, 0, kHalfPi, 1));
  struct Case {
    TPoint cursor;
    Byte flags;
    bool hit;
    Byte kind;
    TFloatPoint at;
  };
  const double m = 50 + 20 * std::cos(kPi / 4);
  // Each flag allows one sort of snap and is answered with its own kind: 2 an end (1), 4 the
  // middle (2), 8 the centre (3), 0x20 the nearest point (5). The last row is close to the centre
  // but allows only ends and middle, so nothing is found.
  const Case cases[] = {
      {Point(68, 52), 2, true, 1, {70, 50}},     {Point(52, 68), 2, true, 1, {50, 70}},
      {Point(65, 65), 4, true, 2, {m, m}},       {Point(52, 52), 8, true, 3, {50, 50}},
      {Point(72, 50), 0x20, true, 5, {70, 50}},  // the nearest-point span includes its ends
      {Point(30, 50), 0x20, false, 0, {}},       // outside the span
      {Point(52, 52), 2 | 4, false, 0, {}},
  };
  for (const Case& c : cases) {
    TFloatPoint at;
    Byte kind = 0;
    EXPECT_EQ(a->Snap(at, kind, view.get(), c.cursor, c.flags), c.hit) << c.cursor.X << "," << c.cursor.Y;
    if (!c.hit) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(at.X, c.at.X, 1e-9);
    EXPECT_NEAR(at.Y, c.at.Y, 1e-9);
  }
  // The same cursor and flag hit the centre in the table above. Selecting the figure is the only
  // change, and it stops the figure from snapping.
  view->Select(a, false);
  TFloatPoint at;
  Byte kind;
  EXPECT_FALSE(a->Snap(at, kind, view.get(), Point(52, 52), 8));
}

TEST_F(Arcs, RecordBytesAndRoundTrip) {
  std::unique_ptr<TFigArcLine> a(Make<TFigArcLine>({1, 2}, 3, 0.5, 4.5, 0));
  const std::string bytes = RecordBytes(*a);
  // The s suffix is required: the literal holds a zero byte, and a plain C string would end there
  // and lose the direction. That last byte is 0 here and 1 for the sector below.
  const std::string own = ExtBytes(1) + ExtBytes(2) + ExtBytes(3) + ExtBytes(0.5) + ExtBytes(4.5) + "\x02\x00"s;
  // Only the tail is compared, since the arc's own values follow the data that comes before them
  // in the record.
  EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own);
  TFigArcLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  EXPECT_EQ(back.Segments.size(), 1u);
  std::unique_ptr<TDocItem> clone(a->Clone());
  EXPECT_EQ(clone->ClassName(), "TFigArcLine");
  EXPECT_EQ(dynamic_cast<TFigArcLine*>(clone.get())->EndAngle, 4.5);

  // The segment and the sector store their angles first.
  std::unique_ptr<TChord> s(Make<TChord>({1, 2}, 3, 0.5, 4.5, 1));
  // The values are the same as the arc's but in another order, so one layout cannot be read as the
  // other. Changing either order breaks stored records.
  const std::string sb = RecordBytes(*s);
  const std::string sown = ExtBytes(0.5) + ExtBytes(4.5) + ExtBytes(1) + ExtBytes(2) + ExtBytes(3) + "\x02\x01"s;
  EXPECT_EQ(sb.substr(sb.size() - sown.size()), sown);
  TChord sback(nullptr);
  ReadRecord(sback, sb);
  EXPECT_EQ(RecordBytes(sback), sb);
  // The sector's outline is made of the arc and two radii.
  EXPECT_EQ(sback.Outline.Segments.size(), 3u);
}

TEST_F(Arcs, PaintedAlongTheSpanOnly) {
  auto* a = Add(Make<TFigArcLine>({100, 50}, 30, kPi, 0, 0));  // over the top, clockwise
  a->Pen.SetColor(clRed);
  a->Pen.SetWidth(3);
  Paint();
  // This pixel lies at angle π/2, inside the span. The next one lies at 3π/2 on the same circle
  // and must stay white until the arc is made a full circle.
  EXPECT_EQ(Pixel(100, 80), clRed);
  EXPECT_EQ(Pixel(100, 20), clWhite);
  a->EndAngle = kPi;  // equal angles clockwise: the whole circle
  a->Changed();
  Paint();
  EXPECT_EQ(Pixel(100, 20), clRed);
}

TEST_F(Arcs, TheThreePointToolDrawsEachKind) {
  for (const char* name : {"TFigArcLine", "TPartCir", "TChord"}) {
    // Figures pile up over the loop, and each new one is found at index 0. That is why the count
    // is only checked as at least 1 here and as exactly 3 at the end.
    UseTool(name);
    Click(20, 0);
    Move(15, 5);
    Click(10, 10);
    Click(0, 0);
    ASSERT_GE(FigureCount(), 1) << name;
    auto* f = Figure(0);
    EXPECT_EQ(f->ClassName(), name);
    // The geometry is reached from the figure by a dynamic_cast, so the same checks serve the
    // three classes.
    auto* g = dynamic_cast<TArcGeometry*>(f);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->Centre.X, 10, 1e-9) << name;
    EXPECT_NEAR(g->Radius, 10, 1e-9) << name;
    EXPECT_EQ(g->Direction, 1) << name;
    EXPECT_TRUE(view->IsSelected(f));
  }
  EXPECT_EQ(FigureCount(), 3);
}

// ---- segment and sector ----

TEST_F(Arcs, SegmentAndSectorOutlinesAndMeasures) {
  std::unique_ptr<TPartCir> seg(new TPartCir(nullptr));
  std::unique_ptr<TChord> sec(new TChord(nullptr));
  EXPECT_EQ(seg->Radius, 1000);
  EXPECT_EQ(seg->Direction, 0);
  EXPECT_EQ(sec->KindName, Utf8ToAnsi("扇形"));
  for (TArcClosedFigure* f : {static_cast<TArcClosedFigure*>(seg.get()), static_cast<TArcClosedFigure*>(sec.get())}) {
    f->Changed();
    EXPECT_TRUE(f->HitTest({0, 900}, 1));  // the defaults: a whole disc of radius 1000
    // For a half disc the chord runs through the centre and is as long as two radii. Segment and
    // sector therefore share the perimeter 20 + 10π, and one loop can test both.
    f->DefineFromPoints(PointList({{20, 0}, {10, 10}, {0, 0}}).get());
    EXPECT_TRUE(f->HitTest({10, 5}, 1));  // the upper half disc
    EXPECT_FALSE(f->HitTest({10, -5}, 1));
    EXPECT_NEAR(f->Perimeter(), 20 + 10 * kPi, 1e-9);
  }
  EXPECT_NEAR(sec->SectorArea(), 50 * kPi, 1e-9);
  // A quarter: the segment is closed by the chord, the sector by the two radii.
  std::unique_ptr<TPartCir> qs(Make<TPartCir>({0, 0}, 10, 0, kHalfPi, 1));
  std::unique_ptr<TChord> qc(Make<TChord>({0, 0}, 10, 0, kHalfPi, 1));
  // The chord is the line x + y = 10. (2, 2) lies on the centre's side of it, so only the sector
  // contains it; (6, 6) lies beyond it at 8.49 from the centre, still inside the circle.
  EXPECT_FALSE(qs->HitTest({2, 2}, 1));
  EXPECT_TRUE(qc->HitTest({2, 2}, 1));
  EXPECT_TRUE(qs->HitTest({6, 6}, 1));
  EXPECT_NEAR(qc->SectorArea(), 25 * kPi, 1e-9);
  EXPECT_NEAR(qc->Perimeter(), 5 * kPi + 20, 1e-9);
  EXPECT_NEAR(qs->Perimeter(), std::sqrt(200.0) + 5 * kPi, 1e-9);
}

TEST_F(Arcs, SegmentAndSectorRotateMoveAndSnap) {
  std::unique_ptr<TChord> c(Make<TChord>({0, 0}, 100, 0, kHalfPi, 1));
  const TFloatPoint at30{100 * std::cos(kPi / 6), 100 * std::sin(kPi / 6)};
  // The start angle goes to the cursor and the end follows, so the sweep is kept. The expected
  // angle is taken from the rounded point, because the handle receives whole coordinates and not
  // exactly 30 degrees.
  c->RotateByHandle(1, FloatToPoint(at30), nullptr);
  EXPECT_NEAR(c->StartAngle, LineAngle({0, 0}, PointToFloat(FloatToPoint(at30))), 1e-12);
  EXPECT_NEAR(c->Sweep(), kHalfPi, 1e-12);
  c->MoveBy(nullptr, 5, 6);
  EXPECT_EQ(c->Centre.X, 5);
  EXPECT_EQ(c->Centre.Y, 6);
  // A small figure: the sector snaps to its centre first, the segment to an outline midpoint.
  auto* sec = Add(Make<TChord>({50, 50}, 4, 0, kHalfPi, 1));
  auto* seg = Add(Make<TPartCir>({50, 50}, 4, 0, kHalfPi, 1));
  TFloatPoint at;
  Byte kind = 0;
  // With radius 4 both the centre and an outline midpoint are within reach, so the kind returned
  // shows which is tried first. The order differs between the two classes.
  ASSERT_TRUE(sec->Snap(at, kind, view.get(), Point(50, 50), 4 | 8));
  EXPECT_EQ(kind, 3);
  ASSERT_TRUE(seg->Snap(at, kind, view.get(), Point(50, 50), 4 | 8));
  EXPECT_EQ(kind, 2);
  // A radius of zero or less does not pass through the setter or the assignment.
  TChord other(nullptr);
  other.Radius = -1;
  c->Assign(&other);
  EXPECT_EQ(c->Radius, 100);
}

TEST_F(Arcs, SectorPaintsItsFill) {
  auto* s = Add(Make<TChord>({100, 50}, 40, 0, kHalfPi, 1));
  s->Brush.SetStyle(bsSolid);
  s->Brush.SetColor(clRed);
  s->Pen.SetColor(clBlue);
  Paint();
  // (115, 65) is 21.2 from the centre and inside the quarter. The two white pixels are just as far
  // away but in neighbouring quarters.
  EXPECT_EQ(Pixel(115, 65), clRed);
  EXPECT_EQ(Pixel(85, 65), clWhite);
  EXPECT_EQ(Pixel(115, 35), clWhite);
}

// ---- forms ----

TEST_F(Arcs, ArcFormEditsAWorkingCopy) {
  auto* a = Add(Make<TFigArcLine>({10, 0}, 10, 0, kPi, 1));
  a->Pen.SetWidth(2);
  view->Select(a, false);
  // The lambda acts as the user while the form is open, and the value it returns closes the form.
  // Captions are compared with UTF-8 literals, whereas KindName needs Utf8ToAnsi.
  RunForm<TArcKindForm>(a, [](TArcKindForm& f) {
    EXPECT_EQ(f.GetCaption(), "定义弧线属性");
    EXPECT_EQ(f.Button4, nullptr);  // no fill
    EXPECT_EQ(f.E_yxx->GetText(), "10.000");
    EXPECT_EQ(f.E_bj->GetText(), "10.000");
    EXPECT_EQ(f.E_qj->GetText(), "0");
    EXPECT_EQ(f.E_zj->GetText(), "180");
    EXPECT_EQ(f.RG_Fx->GetItemIndex(), 1);
    EXPECT_EQ(f.L_hc->GetCaption(), Fixed3(10 * kPi));
    EXPECT_EQ(f.L_Sumjd->GetCaption(), "180 度");
    EXPECT_EQ(f.L_Handle->GetCaption().substr(0, 1), "$");
    f.E_zj->SetText("90");
    EXPECT_EQ(f.L_Sumjd->GetCaption(), "90 度");
    f.E_bj->SetText("abc");  // ignored
    f.E_yxy->SetText("4");
    // The labels follow each edit at once. From 0 to 90 degrees with direction 0 is the long way
    // round, hence 270.
    f.RG_Fx->SetItemIndex(0);
    EXPECT_EQ(f.L_Sumjd->GetCaption(), "270 度");
    f.E_LineWidth->SetText("5");
    return Integer(mrOk);
  });
  // However many fields were edited, confirming the form makes one undo step. Cancelling makes
  // none.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_NEAR(a->EndAngle, kHalfPi, 1e-12);
  EXPECT_EQ(a->Radius, 10);
  EXPECT_EQ(a->Centre.Y, 4);
  EXPECT_EQ(a->Direction, 0);
  EXPECT_EQ(a->Pen.GetWidth(), 5);

  RunForm<TArcKindForm>(a, [](TArcKindForm& f) {
    f.E_bj->SetText("30");
    return Integer(mrCancel);
  });
  EXPECT_EQ(a->Radius, 10);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  RunForm<TArcKindForm>(a, [](TArcKindForm& f) {
    f.E_LineWidth->SetText("wide");  // keeps the width, the rest is applied
    f.E_bj->SetText("7");
    return Integer(mrOk);
  });
  EXPECT_EQ(a->Pen.GetWidth(), 5);
  EXPECT_EQ(a->Radius, 7);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

TEST_F(Arcs, SectorFormShowsAreaAndTakesOnlyAPositiveRadius) {
  auto* s = Add(Make<TChord>({0, 0}, 10, 0, kHalfPi, 1));
  // The form shows scaled measures: radius 10 × 2 = 20, area π · 400 / 4 = 100π, and perimeter 10π
  // for the arc plus 40 for the radii.
  s->Scale = 2;
  s->Changed();
  view->Select(s, false);
  RunForm<TArcKindForm>(s, [](TArcKindForm& f) {
    EXPECT_EQ(f.GetCaption(), "定义扇形属性");
    EXPECT_NE(f.Button4, nullptr);
    EXPECT_EQ(f.E_bj->GetText(), "20.000");  // the scaled radius
    EXPECT_EQ(f.L_Mj->GetCaption(), Fixed3(100 * kPi));
    EXPECT_EQ(f.L_hc->GetCaption(), Fixed3(10 * kPi + 40));
    // A radius that is not positive is ignored, so the area label keeps its value.
    f.E_bj->SetText("-3");
    EXPECT_EQ(f.L_Mj->GetCaption(), Fixed3(100 * kPi));
    f.E_bj->SetText("5");  // stored unscaled
    return Integer(mrOk);
  });
  EXPECT_EQ(s->Radius, 5);
  RunForm<TArcKindForm>(Add(new TPartCir(nullptr)), [](TArcKindForm& f) {
    EXPECT_EQ(f.GetCaption(), "定义弦形属性");
    // The segment's form has no area label, so code shared by the kinds must test L_Mj before
    // using it.
    EXPECT_EQ(f.L_Mj, nullptr);
    return Integer(mrCancel);
  });
}

}  // namespace
}  // namespace kx::test
