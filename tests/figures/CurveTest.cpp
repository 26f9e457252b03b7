// The regular polygon, the spline and the free curve: geometry, handles, hit tests, snap,
// placement, records, painting, their tools, and their forms.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/Bezier.h"
#include "figures/PenLine.h"
#include "figures/ZPolygon.h"
#include "figures/forms/CurveForms.h"
#include "figures/forms/ZPolygonForm.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Curves = FigureFixture;

// Returns an ownerless figure: the caller wraps it in a unique_ptr or hands it to Add. The fields
// are written directly, so Changed() follows once the last of them is set.
TmyRegularPolygon* NewZPolygon(double x, double y, double r, Integer n, double angle = 0, double scale = 1) {
  auto* z = new TmyRegularPolygon(nullptr);
  z->Centre = {x, y}, z->Radius = r, z->SideCount = n, z->Angle = angle, z->Scale = scale;
  z->Changed();
  return z;
}

// Ownerless like the polygon above. The points are whole numbers, which is why later moves of a
// spline end on rounded positions.
TPolyBezier* NewSpline(std::initializer_list<TPoint> points) {
  auto* b = new TPolyBezier(nullptr);
  b->SetPoints(points);
  return b;
}

// Works on bare figures first, then on one drawn with the tool. With 4 sides and angle 90 the
// first vertex is straight up at (0, 10), and the others follow counter-clockwise in steps of 360
// / 4 = 90 degrees. Handles count from 1, hence v[i - 1].
TEST_F(Curves, RegularPolygonVerticesHandlesAndTool) {
  std::unique_ptr<TmyRegularPolygon> z(NewZPolygon(0, 0, 10, 4, 90));
  ASSERT_EQ(z->GetHandleCount(), 4);
  const TPoint v[4] = {Point(0, 10), Point(-10, 0), Point(0, -10), Point(10, 0)};
  for (Integer i = 1; i <= 4; ++i) {
    TPoint p;
    z->GetHandle(i, p);
    EXPECT_EQ(p, v[i - 1]) << i;
  }
  // Both points are about 1.41 from the edge x + y = 10, one on each side of it, so lying inside
  // decides the hit and not the distance to the outline.
  EXPECT_TRUE(z->HitTest({4, 4}, 1));
  EXPECT_FALSE(z->HitTest({6, 6}, 1));
  std::unique_ptr<TmyRegularPolygon> hex(NewZPolygon(0, 0, 10, 6));
  // Handle 2 of a hexagon at angle 0 stands at 60 degrees. Dragging it to (20, 20), which is at 45
  // degrees, turns the figure by 45 - 60 = -15.
  hex->RotateByHandle(2, Point(20, 20), nullptr);
  EXPECT_NEAR(hex->Angle, -15, 1e-9);
  std::unique_ptr<TmyRegularPolygon> big(NewZPolygon(0, 0, 5, 5, 0, 2));
  // The handle is dropped 20 from the centre, and the stored radius excludes the scale: 20 / 2 =
  // 10. Moving a handle changes the size only, so the angle stays 0.
  big->MoveHandle(3, Point(0, 20), nullptr);
  EXPECT_EQ(big->Radius, 10);
  EXPECT_EQ(big->Angle, 0);
  // A placement multiplies the scale, 2 * 2 = 4, and leaves the radius as stored.
  TTxBlock set(nullptr);
  set.Scale = 2;
  big->ApplyPlacement(&set);
  EXPECT_EQ(big->Radius, 10);
  EXPECT_EQ(big->Scale, 4);

  // The press sets the centre and the release 10 to the right sets the radius; the first vertex
  // lies on the released point.
  UseTool("TmyRegularPolygon");
  Down(50, 50);
  Up(60, 50);
  Click(60, 50);
  auto* drawn = dynamic_cast<TmyRegularPolygon*>(Figure(0));
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->SideCount, 3);
  EXPECT_EQ(drawn->Radius, 10);
  EXPECT_EQ(drawn->Angle, 0);
  TPoint first;
  drawn->GetHandle(1, first);
  EXPECT_EQ(first, Point(60, 50));
  TFloatPoint at;
  Byte kind = 0;
  EXPECT_FALSE(drawn->Snap(at, kind, view.get(), Point(60, 50), 2));  // selected: never snaps
  // The tool leaves its new figure selected, so it has to be deselected before it can offer a
  // snap.
  view->Deselect(drawn);
  ASSERT_TRUE(drawn->Snap(at, kind, view.get(), Point(59, 51), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_NEAR(at.X, 60, 1e-9);
}

TEST_F(Curves, RegularPolygonRecordAndForm) {
  auto* z = Add(NewZPolygon(0, 0, 10, 4, 90));
  view->Select(z, false);
  const std::string bytes = RecordBytes(*z);
  // Only the tail of the record is compared, so the inherited fields before it do not matter here.
  // It holds two zero Floats, the side count as a one-byte integer (tag 2, value 4) and the
  // radius.
  const std::string own = ExtBytes(0) + ExtBytes(0) + "\x02\x04"s + ExtBytes(10);
  EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own);
  TmyRegularPolygon back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  EXPECT_EQ(z->KindName, Utf8ToAnsi("正多边形"));

  RunForm<TP_ZPolygon>(z, [](TP_ZPolygon& f) {
    EXPECT_EQ(f.GetCaption(), "定义正多边形属性");
    // The side is 2 * 10 * sin(45 degrees) = 14.142. The area is 14.142 squared, 199.996, where
    // the unrounded side would give 200.
    EXPECT_EQ(f.E_Bc->GetText(), "14.142");
    EXPECT_EQ(f.L_Mj->GetCaption(), "199.996");  // from the side as shown
    EXPECT_EQ(f.E_Xzjd->GetText(), "90");
    f.E_LineCount->SetText("2");  // fewer than 3 becomes 3
    f.E_Bc->SetText("6");
    return Integer(mrOk);
  });
  EXPECT_EQ(z->SideCount, 3);
  // The side length is turned into a radius with the new side count, so the count has to be
  // applied first: 6 / 2 / sin(60 degrees) is about 3.464.
  EXPECT_NEAR(z->Radius, 6 / 2 / std::sin(kPi / 3), 1e-9);
  RunForm<TP_ZPolygon>(z, [](TP_ZPolygon& f) {
    f.E_Xzjd->SetText("45");
    f.E_LineCount->SetText("many");  // ends the applying after the angle
    f.E_Bc->SetText("60");
    return Integer(mrOk);
  });
  EXPECT_EQ(z->Angle, 45);
  EXPECT_EQ(z->SideCount, 3);
  // Each accepted form makes one undo step, even the second one, which stopped at the bad side
  // count.
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

// Points are added first, then Solve() finds the control points that make the curve pass through
// them. PointAt takes 0 to 1 over the whole curve, so three points lie at 0, 0.5 and 1.
TEST_F(Curves, SplineSolvesThroughItsPoints) {
  TBSpline s;
  for (const TFloatPoint& p : {TFloatPoint{0, 0}, TFloatPoint{10, 10}, TFloatPoint{20, 0}}) s.AddPoint(p);
  s.Solve();
  const TFloatPoint expected[3] = {{0, 0}, {10, 10}, {20, 0}};
  for (Integer i = 0; i < 3; ++i) {
    const TFloatPoint p = s.PointAt(i / 2.0);
    EXPECT_NEAR(p.X, expected[i].X, 1e-5) << i;
    EXPECT_NEAR(p.Y, expected[i].Y, 1e-5) << i;
  }
  // Two points need no Solve(): the curve is the straight line between them, exact enough for the
  // much tighter tolerance.
  TBSpline two;
  two.AddPoint({0, 0});
  two.AddPoint({10, 4});
  EXPECT_NEAR(two.PointAt(0.5).X, 5, 1e-12);
  EXPECT_NEAR(two.PointAt(0.5).Y, 2, 1e-12);
  TBSpline line;  // three equally spaced collinear points: a straight line
  for (double x : {0.0, 10.0, 20.0}) line.AddPoint({x, x});
  line.Solve();
  for (double t : {0.1, 0.3, 0.77}) EXPECT_NEAR(line.PointAt(t).X, line.PointAt(t).Y, 1e-5);
  // A, B, B, B, C: the three rows at B become identity rows, and the curve passes B (at its
  // middle parameter) with a corner.
  TBSpline corner;
  for (const TFloatPoint& p : {TFloatPoint{0, 0}, TFloatPoint{10, 10}, TFloatPoint{10, 10}, TFloatPoint{10, 10},
                               TFloatPoint{20, 0}})
    corner.AddPoint(p);
  corner.Solve();
  // Points is read from index 1 here, so 2 to 4 are the three copies of B; solving must leave them
  // where they were.
  for (Integer k = 2; k <= 4; ++k) EXPECT_NEAR(corner.Points[k].X, 10, 1e-6);
  EXPECT_NEAR(corner.PointAt(0.5).X, 10, 1e-6);
  EXPECT_NEAR(corner.PointAt(0.5).Y, 10, 1e-6);
  // Five points make four spans, so 0.4 is 1.6 spans in, still before the middle copy of B at 2. A
  // and B both lie on x = y, and so must the curve between them.
  EXPECT_NEAR(corner.PointAt(0.4).X, corner.PointAt(0.4).Y, 1e-6);  // straight in from A
}

TEST_F(Curves, SplineFigureBoundsHitsSnapAndLimit) {
  std::unique_ptr<TPolyBezier> b(NewSpline({Point(0, 0), Point(10, 10), Point(20, 0)}));
  b->Pen.SetWidth(9);
  TRect r;
  b->GetBounds(r);
  EXPECT_EQ(r.Top, 0);
  EXPECT_EQ(r.Bottom, 10);  // no margin for the pen
  EXPECT_EQ(r.Left, 0);
  EXPECT_EQ(r.Right, 20);
  EXPECT_TRUE(b->HitTest({10, 12}, 1));
  EXPECT_FALSE(b->HitTest({10, 15}, 1));
  std::unique_ptr<TPolyBezier> one(NewSpline({Point(5, 5)}));
  // A single point makes no curve: the bounds are reset to an empty rectangle, overwriting the
  // earlier result in r, and even the point itself is not hit.
  one->GetBounds(r);
  EXPECT_EQ(r, TRect{});
  EXPECT_FALSE(one->HitTest({5, 5}, 1));

  TPolyBezier* onPage = Add(NewSpline({Point(0, 0), Point(50, 50), Point(100, 0)}));
  TFloatPoint at;
  Byte kind = 0;
  ASSERT_TRUE(onPage->Snap(at, kind, view.get(), Point(48, 52), 2));  // every point, not only the ends
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(at.X, 50);
  // In the snaps on this page the kind reported is the number of the mask bit asked for: 2 gives 1
  // and 0x20 gives 5.
  ASSERT_TRUE(onPage->Snap(at, kind, view.get(), Point(25, 38), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_FALSE(onPage->Snap(at, kind, view.get(), Point(25, 38), 4));  // no midpoint snap
  // Handles count from 1 and Points from 0, so handle 2 moves Points[1].
  onPage->MoveHandle(2, Point(50, 60), nullptr);
  EXPECT_EQ(onPage->Points[1], Point(50, 60));
  // The moved position is rounded to whole numbers: (2.4, -3.6) becomes (2, -4).
  onPage->MoveBy(view.get(), 2.4, -3.6);
  EXPECT_EQ(onPage->Points[0], Point(2, -4));

  UseTool("TPolyBezier");
  for (Integer i = 0; i < 51; ++i) Click(i * 3, (i % 2) * 5);
  RightClick(0, 0);
  // The new figure is at index 0 although onPage was added earlier: it goes in front of the
  // existing ones.
  auto* drawn = dynamic_cast<TPolyBezier*>(Figure(0));
  ASSERT_NE(drawn, nullptr);
  EXPECT_EQ(drawn->Points.size(), 50u);  // the 51st click adds nothing
  EXPECT_TRUE(services->Dialogs.Calls.empty());  // silently
}

TEST_F(Curves, SplineRecordPaintAndForm) {
  TPolyBezier* b = Add(NewSpline({Point(20, 20), Point(100, 80), Point(180, 20)}));
  const std::string bytes = RecordBytes(*b);
  // The point count, then X and Y of each point. Values up to 127 take tag 2 and one byte; 180
  // does not fit, so it takes tag 3 and two bytes, low byte first (B4 00). The s suffix keeps the
  // zero byte inside the string.
  const std::string own = "\x02\x03\x02\x14\x02\x14\x02\x64\x02\x50\x03\xB4\x00\x02\x14"s;
  EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own);
  TPolyBezier back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  b->Pen.SetColor(clRed);
  b->Pen.SetWidth(3);
  Paint();
  EXPECT_EQ(Pixel(100, 80), clRed);
  EXPECT_EQ(Pixel(100, 50), clWhite);

  view->Select(b, false);
  RunForm<TP_Bezier>(b, [](TP_Bezier& f) {
    EXPECT_EQ(f.GetCaption(), "定义样条曲线属性");
    EXPECT_EQ(f.Points.GetCount(), 3);
    // Vertex counts from 0, and the typed 60.4 is rounded to 60 when the points go back to the
    // figure.
    f.Points.Vertex(1)->Y = 60.4;
    f.E_LineWidth->SetText("x");  // skips the width and the layer, not the points
    return Integer(mrOk);
  });
  EXPECT_EQ(b->Points[1], Point(100, 60));
  EXPECT_EQ(b->Pen.GetWidth(), 3);
  EXPECT_EQ(doc->GetUndoCount(), 1);
}

// The distance is measured from the last point kept: 3 is dropped, 5 is 5 away from 0, and 9 is
// exactly 4 away from 5, which is enough.
TEST_F(Curves, FreeCurveKeepsPositionsFourApart) {
  TFreeLine f(nullptr);
  for (Integer x : {0, 3, 5, 9}) f.AddPoint(Point(x, 0));
  ASSERT_EQ(f.Points.size(), 3u);
  EXPECT_EQ(f.Points[1].X, 5);
  EXPECT_EQ(f.Points[2].X, 9);
  EXPECT_EQ(f.HatchSpacing, 10);
  f.MoveHandle(1, Point(-3, 0), nullptr);  // 3 from the first point: nothing
  EXPECT_EQ(f.Points.size(), 3u);
  f.MoveHandle(1, Point(-5, 0), nullptr);
  EXPECT_EQ(f.Points.front().X, -5);
  f.MoveHandle(2, Point(20, 0), nullptr);
  EXPECT_EQ(f.Points.back().X, 20);
  // The ends now lie at -5 and 20, so the length is 25.
  EXPECT_EQ(f.GetLength(), 25);
}

TEST_F(Curves, FreeCurveTicks) {
  struct Tick {
    TFloatPoint a, b;
  };
  // Separates ticks from curve pieces in the strokes reported. A stroke starting at the next
  // expected curve point is a piece; the rest are ticks. The bound on pieces matters for a tick on
  // the last point, as in the bent curve below: without it that tick would be taken for another
  // piece. A tick starting on an inner point still to come would be miscounted, so the test curves
  // avoid that.
  auto ticks = [](TFreeLine& f) {
    std::vector<Tick> out;
    Integer pieces = 0;
    f.ForEachStroke([&](const TFloatPoint& a, const TFloatPoint& b) {
      if (pieces < Integer(f.Points.size()) - 1 && SamePoint(a, f.Points[size_t(pieces)])) {
        ++pieces;
        return;
      }
      out.push_back({a, b});
    });
    return out;
  };
  TFreeLine straight(nullptr);
  straight.Points = {{0, 0}, {25, 0}};
  straight.Hatched = true;
  // With the default spacing of 10 a curve 25 long has ticks at 10 and 20, and none at its start.
  auto t = ticks(straight);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_NEAR(t[0].a.X, 10, 1e-9);
  EXPECT_NEAR(t[0].b.Y, 10, 1e-9);  // square to the curve, on its left
  EXPECT_NEAR(t[1].a.X, 20, 1e-9);

  TFreeLine bent(nullptr);
  bent.Points = {{0, 0}, {15, 0}, {15, 15}};
  bent.Hatched = true;
  bent.HatchLength2 = 4;
  // The spacing runs on round the corner: 10, 20 and 30 along the way are (10, 0), (15, 5) and
  // (15, 15). The last falls exactly on the end and is still drawn.
  t = ticks(bent);
  ASSERT_EQ(t.size(), 3u);
  EXPECT_NEAR(t[1].a.Y, 5, 1e-9);    // 20 along the curve
  EXPECT_NEAR(t[1].b.X, 11, 1e-9);   // the second tick has the second length, left of going up
  EXPECT_NEAR(t[2].a.Y, 15, 1e-9);
  EXPECT_NEAR(t[2].b.X, 5, 1e-9);    // the third the first length again

  bent.Pen.SetWidth(2);
  bent.Scale = 2;
  TRect r;
  bent.GetBounds(r);
  // The margin is 10 * 2 + 2 / 2 = 21 on every side of the points' frame from 0 to 15.
  EXPECT_EQ(r, Rect(-21, -21, 36, 36));  // the longer tick times the scale plus half the pen
  straight.Mirror(MakeLine({0, 0}, {0, 1}), 180);
  t = ticks(straight);
  EXPECT_NEAR(t[0].a.X, -10, 1e-9);
  EXPECT_NEAR(t[0].b.Y, -10, 1e-9);  // still on the left of the way, now going to -x
}

TEST_F(Curves, FreeCurveToolHitsSnapRecordAndForm) {
  UseTool("TFreeLine");
  Down(10, 10);
  for (Integer x = 12; x <= 60; x += 2) Move(x, 10, MK_LBUTTON);
  Up(60, 10);
  auto* f = dynamic_cast<TFreeLine*>(Figure(0));
  ASSERT_NE(f, nullptr);
  // Moves come every 2 units but only points 4 apart are kept: 10, 14, ..., 58. The release at 60
  // is just 2 further and adds nothing, which is also why the form shows a length of 58 - 10 = 48.
  EXPECT_EQ(f->Points.size(), 13u);
  EXPECT_TRUE(f->HitTest({32, 13}, 1));
  EXPECT_FALSE(f->HitTest({32, 15}, 1));
  view->Deselect(f);
  TFloatPoint at;
  Byte kind = 0;
  ASSERT_TRUE(f->Snap(at, kind, view.get(), Point(31, 14), 4));
  EXPECT_EQ(kind, 2);
  ASSERT_TRUE(f->Snap(at, kind, view.get(), Point(31, 14), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_NEAR(at.Y, 10, 1e-9);
  f->Hatched = true;
  const std::string bytes = RecordBytes(*f);
  TFreeLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  // Each Float takes 11 bytes, a tag and ten bytes of value, so the Boolean sits 4 * 11 + 1 bytes
  // before the end. Its tag 9 alone means true.
  EXPECT_EQ(bytes.substr(bytes.size() - 1 - 4 * 11, 1), "\x09");  // the Boolean before four Floats
  view->Select(f, false);

  RunForm<TP_PenLine>(f, [](TP_PenLine& form) {
    EXPECT_EQ(form.GetCaption(), "定义自由曲线属性");
    EXPECT_TRUE(form.CK_XLine->GetChecked());
    EXPECT_TRUE(form.E_Gap->GetEnabled());
    EXPECT_EQ(form.E_Jd->GetText(), "90.0");
    EXPECT_EQ(form.L_Sumcd->GetText(), "48.000");
    form.E_Gap->SetText("5");
    form.E_Length1->SetText("?");  // stops after the spacing
    return Integer(mrOk);
  });
  EXPECT_EQ(f->HatchSpacing, 5);
  EXPECT_EQ(f->HatchLength1, 10);
  RunForm<TP_PenLine>(f, [](TP_PenLine& form) {
    // Clearing the box disables the tick fields at once, while the form is still open; the figure
    // itself changes on OK.
    form.CK_XLine->SetChecked(false);
    EXPECT_FALSE(form.E_Gap->GetEnabled());
    return Integer(mrOk);
  });
  EXPECT_FALSE(f->Hatched);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

}  // namespace
}  // namespace kx::test
