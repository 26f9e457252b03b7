// The geometry kernel: angles, intersections, hit tests at their tolerances, convex containment,
// clipping and the inclusion-exclusion area, including the degenerate fallbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "drawing/Geometry.h"

namespace kx::test {
namespace {

// Feeds small figures with known answers to the geometry functions and compares with values worked
// out by hand. Results that come from arithmetic are compared within a tolerance, while fixed
// fallback values such as 0 are mostly compared exactly. Polygons are heap objects that the tests
// own, singly through unique_ptr or together in a list that must be freed.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The caller owns the polygon. A nonzero hole byte makes its area count as negative in a list.
TClipPolygon* Poly(std::initializer_list<TFloatPoint> pts, Byte hole = 0) {
  auto* p = new TClipPolygon;
  p->Hole = hole;
  std::vector<TFloatPoint> v(pts);
  for (size_t i = 0; i < v.size(); ++i) {
    TClipEdge e;
    // The remainder closes the ring: with four points the last edge runs from point 3 back to
    // point 0. Two points give two opposite edges, used below as a polygon without area.
    e.Line = MakeLine(v[i], v[(i + 1) % v.size()]);
    p->Edges.push_back(e);
  }
  return p;
}

TClipPolygon* Square(double x, double y, double side) {
  // The corners run counter-clockwise when Y points up.
  return Poly({{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}});
}

// Angles run from 0 up to a full turn, not from -pi to pi. Two equal points give 3 pi / 2. The
// last case leans by 1e-8 over a length of 5, a true difference of about 2e-9 radians, yet it must
// match 3 pi / 2 within 1e-12, so a nearly vertical line counts as vertical.
TEST(Geometry, LineAngleCoversEveryQuadrantAndTheDegenerateCases) {
  struct Case { TFloatPoint a, b; double angle; } cases[] = {
      {{0, 0}, {1, 0}, 0},           {{0, 0}, {1, 1}, kPi / 4},        {{0, 0}, {0, 1}, kPi / 2},
      {{0, 0}, {-1, 1}, 3 * kPi / 4}, {{0, 0}, {-1, 0}, kPi},           {{0, 0}, {-1, -1}, 5 * kPi / 4},
      {{0, 0}, {0, -1}, 3 * kPi / 2}, {{0, 0}, {1, -1}, 7 * kPi / 4},   {{2, 2}, {2, 2}, 3 * kPi / 2},
      {{0, 0}, {1e-8, -5}, 3 * kPi / 2}};
  for (const Case& c : cases) EXPECT_NEAR(LineAngle(c.a, c.b), c.angle, 1e-12) << c.b.X << "," << c.b.Y;
}

TEST(Geometry, VectorAngleFallsBackToZero) {
  EXPECT_NEAR(VectorAngle({1, 0}, {0, 2}), kPi / 2, 1e-12);
  EXPECT_NEAR(VectorAngle({1, 0}, {-3, 0}), kPi, 1e-12);
  // A zero vector has no direction, and NaN or infinity would spoil the result, so these cases
  // give exactly 0.
  EXPECT_EQ(VectorAngle({0, 0}, {1, 0}), 0);
  EXPECT_EQ(VectorAngle({kNaN, 0}, {1, 0}), 0);
  EXPECT_EQ(VectorAngle({kInf, 0}, {1, 0}), 0);
}

TEST(Geometry, LineIntersectionOfCrossingAndParallelLines) {
  double t1, t2;
  TFloatPoint p;
  // The second line crosses y = 0 after 2 of its 8 units, so t2 is 0.25. On the first line x = 4
  // of 10 gives t1 = 0.4.
  LineIntersection(MakeLine({0, 0}, {10, 0}), MakeLine({4, -2}, {4, 6}), t1, p, t2);
  EXPECT_NEAR(t1, 0.4, 1e-12);
  EXPECT_NEAR(t2, 0.25, 1e-12);
  EXPECT_NEAR(p.X, 4, 1e-12);
  EXPECT_NEAR(p.Y, 0, 1e-12);
  // Parallel: the first line's start, and L2's ends as parameters along L1 (by X).
  LineIntersection(MakeLine({0, 0}, {10, 0}), MakeLine({5, 0}, {20, 0}), t1, p, t2);
  EXPECT_EQ(p.X, 0);
  EXPECT_DOUBLE_EQ(t1, 0.5);
  EXPECT_DOUBLE_EQ(t2, 2);
  // Vertical parallels go by Y; a point line gives 0, 0.
  LineIntersection(MakeLine({0, 0}, {0, 4}), MakeLine({0, 1}, {0, 2}), t1, p, t2);
  EXPECT_DOUBLE_EQ(t1, 0.25);
  EXPECT_DOUBLE_EQ(t2, 0.5);
  // A first line without length has nothing to measure along, and the zeros avoid a division by
  // zero.
  LineIntersection(MakeLine({3, 3}, {3, 3}), MakeLine({0, 1}, {0, 2}), t1, p, t2);
  EXPECT_EQ(t1, 0);
  EXPECT_EQ(t2, 0);
}

TEST(Geometry, PointsOnLinesFeetMirrorsAndChordCentres) {
  TFloatLine l = MakeLine({0, 0}, {10, 10});
  EXPECT_TRUE(PointOnLine({5, 5}, l));
  // PointOnLine stops at the ends of the segment, while PointCollinear takes the line as endless.
  EXPECT_FALSE(PointOnLine({11, 11}, l));
  EXPECT_TRUE(PointCollinear({11, 11}, l));
  EXPECT_TRUE(PointCollinear({0, 0}, l));
  EXPECT_FALSE(PointCollinear({1, 0}, l));
  // The parameter comes from X alone, so the Y of 99 has no influence. A vertical line goes by Y
  // instead, and one without length gives 0.
  EXPECT_DOUBLE_EQ(LineParamOfPoint({5, 99}, l), 0.5);
  EXPECT_DOUBLE_EQ(LineParamOfPoint({7, 2}, MakeLine({7, 0}, {7, 4})), 0.5);
  EXPECT_EQ(LineParamOfPoint({7, 2}, MakeLine({7, 0}, {7, 0})), 0);

  double t;
  TFloatPoint foot;
  PerpendicularFoot({0, 10}, l, t, foot);
  EXPECT_NEAR(t, 0.5, 1e-12);
  EXPECT_NEAR(foot.X, 5, 1e-12);
  // The mirror image lies as far behind the foot as the point is before it: 2 * (5, 5) - (0, 10) =
  // (10, 0).
  TFloatPoint m = MirrorPoint({0, 10}, l);
  EXPECT_NEAR(m.X, 10, 1e-9);
  EXPECT_NEAR(m.Y, 0, 1e-9);

  TFloatPoint c1, c2;
  // Half the chord is 3, so the centres are sqrt(25 - 9) = 4 away from its middle, one on either
  // side.
  ASSERT_TRUE(ChordCircleCenters(MakeLine({0, 0}, {6, 0}), 5, c1, c2));
  EXPECT_NEAR(c1.X, 3, 1e-12);
  EXPECT_NEAR(c1.Y, 4, 1e-12);  // left of the chord's direction
  EXPECT_NEAR(c2.Y, -4, 1e-12);
  ASSERT_TRUE(ChordCircleCenters(MakeLine({0, 0}, {10, 0}), 5, c1, c2));
  // The chord is a diameter, so both centres fall together. A longer chord fits no circle of this
  // radius and gives false.
  EXPECT_NEAR(c1.Y, c2.Y, 1e-12);
  EXPECT_FALSE(ChordCircleCenters(MakeLine({0, 0}, {10.1, 0}), 5, c1, c2));
}

TEST(Geometry, PointNearLineAtItsTolerance) {
  // The tolerance is 4 divided by the scale and is itself no hit: at scale 1 a distance of 3.9
  // hits and 4 does not. The foot must also lie on the segment, which is why the last case misses
  // although it is only about 0.35 from the endless line.
  struct Case { TFloatPoint p; TFloatLine l; double scale; bool hit; } cases[] = {
      {{5, 3.9}, MakeLine({0, 0}, {10, 0}), 1, true},
      {{5, 4}, MakeLine({0, 0}, {10, 0}), 1, false},
      {{10.5, 0}, MakeLine({0, 0}, {10, 0}), 1, false},  // beyond the end
      {{10, 0}, MakeLine({0, 0}, {10, 0}), 1, true},     // the end itself
      {{5, 1.9}, MakeLine({0, 0}, {10, 0}), 2, true},    // tolerance 4 / 2
      {{5, 2.1}, MakeLine({0, 0}, {10, 0}), 2, false},
      {{3.9, 5}, MakeLine({0, 10}, {0, 0}), 1, true},    // vertical, either order
      {{0, 10.5}, MakeLine({0, 10}, {0, 0}), 1, false},
      {{5, 7.5}, MakeLine({0, 0}, {10, 10}), 1, true},   // 1.77 off the diagonal
      {{5, 11}, MakeLine({0, 0}, {10, 10}), 1, false},   // 4.24 off
      {{-1, -1.5}, MakeLine({0, 0}, {10, 10}), 1, false},  // foot before the start
  };
  for (const Case& c : cases)
    EXPECT_EQ(PointNearLine(c.p, c.l, c.scale), c.hit) << c.p.X << "," << c.p.Y << " scale " << c.scale;
}

TEST(Geometry, ArcsSpanAndHitAcrossAngleZero) {
  // The span runs from -pi / 2 through 0 to pi / 2, the right half of the circle, so an angle
  // given between pi and 2 pi has to be tested a full turn lower as well.
  TArcData arc{-kPi / 2, kPi / 2, {0, 0}, 10};
  TFloatPoint at = ArcPointAtAngle(arc, 7 * kPi / 4);
  EXPECT_TRUE(PointNearArc(at, arc, 1));  // 7 pi / 4 tested as -pi / 4
  // The tolerance is 3 here and strict: 2.9 off the radius hits, 3 misses.
  EXPECT_TRUE(PointNearArc({12.9, 0}, arc, 1));
  EXPECT_FALSE(PointNearArc({13, 0}, arc, 1));
  EXPECT_FALSE(PointNearArc({-10, 0}, arc, 1));  // pi is outside the span
  // A full turn lower this is -pi / 2, the start of the span, so the ends belong to it.
  EXPECT_TRUE(AngleInArcSpan(arc, 3 * kPi / 2));
  EXPECT_FALSE(AngleInArcSpan(arc, 3 * kPi / 4));
}

TEST(Geometry, PointInConvexPolygonOnEdgesAndVertices) {
  std::unique_ptr<TClipPolygon> sq(Square(0, 0, 1));
  EXPECT_TRUE(PointInPolygon({0.5, 0.5}, *sq));
  // Seen from a corner, the two edges that do not touch it span a quarter turn, far from the full
  // turn of an inside point. From the middle of an edge, that edge spans half a turn and the other
  // three the rest, so it counts as inside.
  EXPECT_FALSE(PointInPolygon({0, 0}, *sq));        // a vertex
  EXPECT_TRUE(PointInPolygon({0.5, 0}, *sq));       // an edge
  EXPECT_FALSE(PointInPolygon({1.00005, 0.5}, *sq));  // passes the box, fails the angle sum
  EXPECT_FALSE(PointInPolygon({1.5, 0.5}, *sq));
  EXPECT_FALSE(PointInPolygon({0.5, 0.5}, TClipPolygon{}));
}

TEST(Geometry, TriangleAndPolygonAreas) {
  // The true area is 0.1, but the perimeter is about 1.54, and triangles this small count as
  // nothing.
  EXPECT_EQ(TriangleArea({0, 0}, {0.5, 0}, {0, 0.4}), 0);  // perimeter below 2
  EXPECT_NEAR(TriangleArea({0, 0}, {4, 0}, {0, 3}), 6, 1e-12);
  EXPECT_EQ(TriangleArea({0, 0}, {5, 0}, {10, 0}), 0);
  std::unique_ptr<TClipPolygon> sq(Square(0, 0, 10));
  EXPECT_NEAR(PolygonArea(*sq), 100, 1e-9);
  EXPECT_EQ(PolygonArea(*std::unique_ptr<TClipPolygon>(Poly({{0, 0}, {10, 0}}))), 0);
  TClipPolygonList list{Square(0, 0, 10), Square(0, 0, 5)};
  list[1]->Hole = 1;
  // The second square is a hole, so its 25 is taken from the first one's 100.
  EXPECT_NEAR(PolygonListArea(list), 75, 1e-9);
  // The list holds plain pointers, so its polygons have to be freed by hand.
  FreeClipPolygonList(list);
}

TEST(Geometry, ClipSegmentToPolygon) {
  std::unique_ptr<TClipPolygon> sq(Square(0, 0, 10));
  // The result says how many parameters are set. The second segment is 20 long and meets the
  // square after 5 and 15 units, giving 0.25 and 0.75. The third starts inside and leaves after 5
  // of 10 units, so it has one value.
  struct Case { TFloatLine s; Integer result; double t0, t1; } cases[] = {
      {MakeLine({2, 2}, {8, 8}), 2, 0, 1},        // inside
      {MakeLine({-5, 5}, {15, 5}), 2, 0.25, 0.75},  // through
      {MakeLine({5, 5}, {15, 5}), 1, 0.5, 0},     // leaves once
      {MakeLine({20, 20}, {30, 30}), 0, 0, 0},    // misses
      {MakeLine({2, 0}, {20, 0}), 2, 0, 8.0 / 18},  // along an edge
  };
  for (const Case& c : cases) {
    double t0 = 0, t1 = 0;
    Integer r = ClipSegmentToPolygon(c.s, *sq, t0, t1);
    EXPECT_EQ(r, c.result) << c.s.StartPoint.X << "," << c.s.StartPoint.Y;
    // Parameters beyond the reported count carry no meaning and are not looked at.
    if (r >= 1) {
      EXPECT_NEAR(t0, c.t0, 1e-9);
    }
    if (r == 2) {
      EXPECT_NEAR(t1, c.t1, 1e-9);
    }
  }
}

TEST(Geometry, IntersectionOfConvexPolygons) {
  std::unique_ptr<TClipPolygon> a(Square(0, 0, 10)), b(Square(5, 5, 10));
  std::unique_ptr<TClipPolygon> s(IntersectPolygons(*a, *b));
  // The overlap runs from 5 to 10 both ways, a square of area 25.
  ASSERT_EQ(s->Edges.size(), 4u);
  EXPECT_NEAR(PolygonArea(*s), 25, 1e-9);
  // The marks are work state on the input polygons. They must be back at 0, because a is
  // intersected again below.
  for (const TClipEdge& e : a->Edges) EXPECT_EQ(e.Active, 0);  // marks cleared
  // Below 10 square units an overlap is no overlap.
  std::unique_ptr<TClipPolygon> u(Square(0, 0, 1)), v(Poly({{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}}));
  EXPECT_TRUE(std::unique_ptr<TClipPolygon>(IntersectPolygons(*u, *v))->Edges.empty());
  // Disjoint and edge-sharing squares.
  std::unique_ptr<TClipPolygon> far(Square(50, 50, 10)), side(Square(10, 0, 10));
  EXPECT_TRUE(std::unique_ptr<TClipPolygon>(IntersectPolygons(*a, *far))->Edges.empty());
  EXPECT_TRUE(std::unique_ptr<TClipPolygon>(IntersectPolygons(*a, *side))->Edges.empty());
}

TEST(Geometry, UnionAreaByInclusionExclusion) {
  // The first pair gives 100 + 100 - 50. In the second the overlap of 0.5 is too small to count,
  // so the sum stays 2 instead of 1.5. In the third the pairs overlap by 25, 64 and 49, and the
  // part common to all three, 25, is added back.
  struct Case { std::vector<TClipPolygon*> regions; double area; } cases[] = {
      {{Square(0, 0, 10), Poly({{5, 0}, {15, 0}, {15, 10}, {5, 10}})}, 150},
      {{Square(0, 0, 1), Poly({{0.5, 0}, {1.5, 0}, {1.5, 1}, {0.5, 1}})}, 2},
      {{Square(0, 0, 10), Square(5, 5, 10), Square(2, 2, 10)}, 300 - 25 - 64 - 49 + 25},
  };
  for (Case& c : cases) {
    TClipPolygonList p;
    for (TClipPolygon* r : c.regions) {
      TClipPolygonList l{r};
      CombinePolygonLists(p, l);
      // The combined list has taken over the region, so the one-element list comes back empty and
      // p alone is freed at the end.
      EXPECT_TRUE(l.empty());
    }
    EXPECT_NEAR(PolygonListArea(p), c.area, 1e-6);
    FreeClipPolygonList(p);
  }
}

TEST(Geometry, FloatToPointRoundsHalvesToEvenAndNeverOverflows) {
  EXPECT_EQ(FloatToPoint({2.5, -2.5}), Point(2, -2));
  EXPECT_EQ(FloatToPoint({3.5, 0.49}), Point(4, 0));
  // NaN becomes 0, and a value too large for an integer becomes the largest one.
  TPoint p = FloatToPoint({kNaN, 1e300});
  EXPECT_EQ(p.X, 0);
  EXPECT_EQ(p.Y, std::numeric_limits<Integer>::max());
  TRect r = Rect(10, 20, 0, 5);
  // The swapped sides are put in order first, giving (0, 5, 10, 20), and then each side moves out
  // by 2.
  NormalizeRect(r, 2);
  EXPECT_EQ(r, Rect(-2, 3, 12, 22));
  // The size is positive even when the sides are swapped.
  EXPECT_EQ(GetRectSize(Rect(10, 20, 0, 5)), (TSize{10, 15}));
}

}  // namespace
}  // namespace kx::test
