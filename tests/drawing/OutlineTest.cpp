// Outline geometry: closing and tidying chains, flattening arcs, chords for text, the convex
// decomposition (including degenerate chains) and the measured area.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "drawing/Outline.h"

namespace kx::test {
namespace {

TOutlineSegment Line(TFloatPoint a, TFloatPoint b) {
  TOutlineSegment s;
  s.StartPoint = a;
  s.EndPoint = b;
  return s;
}

TOutlineSegment Arc(TFloatPoint centre, double radius, double fromDeg, double toDeg, bool ccw) {
  TOutlineSegment s;
  s.Kind = 1;
  s.Centre = centre;
  s.Radius = radius;
  s.Direction = ccw ? 1 : 0;
  auto at = [&](double d) {
    return TFloatPoint{centre.X + radius * std::cos(d * kPi / 180), centre.Y + radius * std::sin(d * kPi / 180)};
  };
  s.StartPoint = at(fromDeg);
  s.EndPoint = at(toDeg);
  UpdateArcSegmentAngles(s);
  return s;
}

TOutline Polygon(std::initializer_list<TFloatPoint> pts) {
  TOutline o;
  std::vector<TFloatPoint> v(pts);
  for (size_t i = 0; i < v.size(); ++i) o.Segments.push_back(Line(v[i], v[(i + 1) % v.size()]));
  return o;
}

// "x,y x,y ..." with coordinates rounded to 1e-6.
std::string Text(const TPointList& pts) {
  std::ostringstream s;
  for (const TFloatPoint& p : pts) {
    if (s.tellp() > 0) s << ' ';
    s << std::round(p.X * 1e6) / 1e6 << ',' << std::round(p.Y * 1e6) / 1e6;
  }
  return s.str();
}

std::string RegionText(const TOutlineRegion& r) {
  TPointList pts;
  for (const TFloatLine& e : r.Edges) pts.push_back(e.StartPoint);
  return Text(pts);
}

TEST(Outline, ArcAnglesRunCounterclockwiseWhateverTheDirection) {
  TOutlineSegment ccw = Arc({0, 0}, 10, 350, 10, true);
  EXPECT_NEAR(ccw.StartAngle, -10 * kPi / 180, 1e-12);
  EXPECT_NEAR(ccw.EndAngle, 10 * kPi / 180, 1e-12);
  TOutlineSegment cw = Arc({0, 0}, 10, 90, 0, false);  // clockwise from 90 to 0 degrees
  EXPECT_NEAR(cw.StartAngle, 0, 1e-12);
  EXPECT_NEAR(cw.EndAngle, kPi / 2, 1e-12);
  EXPECT_NEAR(SegmentLength(cw), 10 * kPi / 2, 1e-9);
  TOutlineSegment around = Arc({0, 0}, 10, 0, 0, false);  // equal directions: the full circle
  EXPECT_NEAR(around.EndAngle - around.StartAngle, 2 * kPi, 1e-12);
}

TEST(Outline, FlatteningStepsArcsByAboutFourDegrees) {
  TSegmentList sixty{Arc({0, 0}, 100, 0, 60, true)};
  TPointList pts = FlattenSegments(sixty);
  ASSERT_EQ(pts.size(), 16u);  // the start and 15 steps of 4 degrees
  EXPECT_NEAR(pts.back().X, 50, 1e-9);
  TSegmentList five{Arc({0, 0}, 100, 0, 5, true)};
  EXPECT_EQ(FlattenSegments(five).size(), 3u);  // at least two steps
  // A clockwise arc is walked from its StartPoint down to its EndPoint.
  TSegmentList back{Arc({0, 0}, 100, 60, 0, false)};
  TPointList b = FlattenSegments(back);
  EXPECT_NEAR(b.front().X, 50, 1e-9);
  EXPECT_NEAR(b.back().X, 100, 1e-9);
  // A span from damaged data is bounded.
  TOutlineSegment wild = sixty[0];
  wild.EndAngle = 1e300;
  EXPECT_LE(FlattenSegments({wild}).size(), 400u);
  EXPECT_TRUE(FlattenOutline(TOutline{}).empty());
}

TEST(Outline, CloseOutlineJoinsDropsAndMerges) {
  struct Case { TSegmentList in; std::string out; } cases[] = {
      // The last segment ends where the first ends: the first goes.
      {{Line({0, 0}, {10, 0}), Line({10, 0}, {10, 10}), Line({10, 10}, {0, 10}), Line({0, 10}, {10, 0})},
       "10,0 10,10 0,10"},
      // An open chain gets its closing segment.
      {{Line({0, 0}, {10, 0}), Line({10, 0}, {10, 10})}, "0,0 10,0 10,10"},
      // Collinear straight segments merge; a closing one collinear with the first merges into it.
      {{Line({0, 0}, {5, 0}), Line({5, 0}, {10, 0}), Line({10, 0}, {10, 10}), Line({10, 10}, {-5, 0}),
        Line({-5, 0}, {0, 0})},
       "-5,0 10,0 10,10"},
      // Zero-length segments vanish.
      {{Line({0, 0}, {10, 0}), Line({10, 0}, {10, 0}), Line({10, 0}, {0, 10}), Line({0, 10}, {0, 0})},
       "0,0 10,0 0,10"},
      // A whole-circle arc starts and ends at one point, yet stays; a line back onto it goes.
      {{Arc({0, 0}, 10, 0, 360, false), Line({10, 0}, {10, 0})}, "10,0"},
  };
  for (Case& c : cases) {
    TOutline o;
    o.Segments = c.in;
    CloseOutline(o);
    TPointList starts;
    for (const TOutlineSegment& s : o.Segments) starts.push_back(s.StartPoint);
    EXPECT_EQ(Text(starts), c.out);
  }
}

TEST(Outline, ChordsForTextAlongArcs) {
  TSegmentList fwd{Arc({0, 0}, 100, 0, 30, true)};
  TSegmentList chords = SegmentsToChords(fwd, 1);
  ASSERT_EQ(chords.size(), 4u);
  for (int i = 0; i < 3; ++i) EXPECT_NEAR(VectorLength(chords[size_t(i)].EndPoint), 100.28624, 1e-6);
  EXPECT_NEAR(SegmentLength(chords[3]), 0.28624, 1e-6);
  TSegmentList bwd{Arc({0, 0}, 100, 30, 0, false)};
  EXPECT_EQ(SegmentsToChords(bwd, 1).size(), 3u);
  TSegmentList twenty{Arc({0, 0}, 100, 0, 20, true)};
  TSegmentList c20 = SegmentsToChords(twenty, 1);
  EXPECT_EQ(c20.size(), 6u);  // 5 steps of 4 degrees and the closing chord
  EXPECT_NEAR(VectorLength(c20[0].EndPoint), 100.0675, 1e-6);
  TSegmentList straight{Line({0, 0}, {5, 0})};
  EXPECT_EQ(SegmentsToChords(straight, 100).size(), 1u);
}

TEST(Outline, ConvexDecompositionOfConcaveAndCrossingChains) {
  TOutline l = Polygon({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  BuildOutlineRegions(l);
  ASSERT_EQ(l.Regions.size(), 2u);
  EXPECT_EQ(RegionText(l.Regions[0]), "10,10 10,20 0,20 0,10");
  EXPECT_EQ(RegionText(l.Regions[1]), "0,10 0,0 20,0 20,10");
  TClipPolygonList area = GetOutlineAreaPolygons(l);
  EXPECT_NEAR(PolygonListArea(area), 300, 1e-6);
  FreeClipPolygonList(area);
  EXPECT_NEAR(GetOutlineLength(l), 80, 1e-9);

  TOutline bow = Polygon({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
  BuildOutlineRegions(bow);
  ASSERT_EQ(bow.Regions.size(), 2u);
  EXPECT_EQ(RegionText(bow.Regions[0]), "10,10 10,0 5,5");
  EXPECT_EQ(RegionText(bow.Regions[1]), "5,5 0,10 0,0");
  EXPECT_TRUE(PointInOutline({8, 5}, bow));
  EXPECT_FALSE(PointInOutline({5, 2}, bow));
  EXPECT_FALSE(PointInOutline({5, 5}, bow));
}

TEST(Outline, DegenerateChainsEndWithBoundedRegions) {
  // Repeated, collinear, backtracking and many-times self-crossing chains: the split ends and
  // every region it keeps is a real polygon.
  std::vector<TOutline> cases;
  cases.push_back(Polygon({{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
  cases.push_back(Polygon({{0, 0}, {5, 0}, {10, 0}, {20, 0}}));
  cases.push_back(Polygon({{0, 0}, {10, 0}, {0, 0}, {10, 0}, {5, 5}}));
  cases.push_back(Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  TOutline star;
  for (int i = 0; i < 41; ++i) {
    double a = i * 2 * kPi * 17 / 41, b = (i + 1) * 2 * kPi * 17 / 41;
    star.Segments.push_back(Line({100 * std::cos(a), 100 * std::sin(a)}, {100 * std::cos(b), 100 * std::sin(b)}));
  }
  cases.push_back(star);
  TOutline zigzag;
  for (int i = 0; i < 200; ++i)
    zigzag.Segments.push_back(Line({double(i), double(i % 2 ? 50 : -50)}, {double(i + 1), double(i % 2 ? -50 : 50)}));
  cases.push_back(zigzag);
  for (TOutline& o : cases) {
    CloseOutline(o);
    BuildOutlineRegions(o);
    for (const TOutlineRegion& r : o.Regions) EXPECT_GE(r.Edges.size(), 3u);
    TClipPolygonList area = GetOutlineAreaPolygons(o);
    EXPECT_TRUE(std::isfinite(PolygonListArea(area)));
    FreeClipPolygonList(area);
  }
  EXPECT_TRUE(cases[0].Regions.empty());
  EXPECT_TRUE(cases[1].Regions.empty());
  EXPECT_FALSE(PointInOutline({5, 0}, cases[1]));
}

TEST(Outline, RectanglesAndEmptyChains) {
  TOutline r;
  MakeRectOutline(r, 10, 20, 8, 4, 0);
  ASSERT_EQ(r.Regions.size(), 1u);
  EXPECT_EQ(RegionText(r.Regions[0]), "6,18 14,18 14,22 6,22");
  TOutline rot;
  MakeRectOutline(rot, 0, 0, 8, 4, kPi / 2);
  EXPECT_TRUE(PointInOutline({0, 3.9}, rot));
  EXPECT_FALSE(PointInOutline({3.9, 0}, rot));
  // No segments: the old regions stay.
  r.Segments.clear();
  BuildOutlineRegions(r);
  EXPECT_EQ(r.Regions.size(), 1u);
}

TEST(Outline, SegmentHitsAndConversions) {
  TOutlineSegment arc = Arc({0, 0}, 10, 0, 90, true);
  EXPECT_TRUE(PointNearSegment({7.07, 7.07}, arc, 1));
  EXPECT_FALSE(PointNearSegment({-7.07, 7.07}, arc, 1));
  TOutlineSegment line = Line({0, 0}, {10, 0});
  EXPECT_TRUE(PointNearSegment({5, 3}, line, 1));
  TArcData full = SegmentToArc(line);
  EXPECT_EQ(full.StartAngle, 0);
  EXPECT_NEAR(full.EndAngle, 2 * kPi, 1e-15);
  EXPECT_NEAR(GetSegmentListLength({arc, line}), 10 * kPi / 2 + 10, 1e-9);
}

}  // namespace
}  // namespace kx::test
