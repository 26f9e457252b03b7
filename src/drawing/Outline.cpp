/*
 * Turns outlines of straight and arc segments into points, chords and convex regions, and answers
 * length, extent, hit and area questions on them. CloseOutline repairs the chain, FlattenOutline
 * replaces arcs by points, and BuildOutlineRegions cuts that point ring into convex pieces stored
 * in Regions. PointInOutline and GetOutlineAreaPolygons read only Regions, so these must be
 * rebuilt after the segments change. Arc angles are stored as a counterclockwise sweep whatever
 * way the segment runs, so code that walks an arc first finds out at which angle its start point
 * lies.
 */
#include "drawing/Outline.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

constexpr double kStep4 = 0.0698131700797732;    // 4 degrees
constexpr double kStep10 = 0.17453292519943295;  // 10 degrees
// Steps of one arc: a stored span is at most 4 pi, which gives 180 steps of 4 degrees; a span
// from damaged data must not turn into millions of points.
constexpr Int64 kMaxArcSteps = 360;
// Pieces with more points than this are kept whole: the split rules cost the cube of the point
// count, and no figure of a real drawing comes near it.
constexpr size_t kMaxSplitPoints = 1024;

double Distance(const TFloatPoint& a, const TFloatPoint& b) { return VectorLength(PointDelta(a, b)); }

// Round(span / step) limited to 0 .. kMaxArcSteps (NaN gives 0).
Int64 StepCount(double span, double step) {
  double n = span / step;
  if (!(n > 0)) return 0;
  if (n > double(kMaxArcSteps)) return kMaxArcSteps;
  return Round(n);
}

// Emits the points after the start, which FlattenInto has already added, up to and including the
// end. A half circle gives 45 steps of 4 degrees; a short arc still gets two, so that it keeps a
// point off its chord.
void EmitArcPoints(const TOutlineSegment& s, TPointList& out) {
  TArcData arc = SegmentToArc(s);
  double span = s.EndAngle - s.StartAngle;
  Int64 n = StepCount(span, kStep4);
  if (n < 2) n = 2;
  double step = span / double(n);
  // The sweep is stored counterclockwise. If the segment does not start at StartAngle it runs
  // clockwise, and the angles are walked down from EndAngle.
  bool forward = SamePoint(ArcPointAtAngle(arc, s.StartAngle), s.StartPoint);
  for (Int64 i = 1; i <= n; ++i)
    out.push_back(ArcPointAtAngle(arc, forward ? s.StartAngle + double(i) * step : s.EndAngle - double(i) * step));
}

void FlattenInto(const TSegmentList& segments, TPointList& out) {
  for (const TOutlineSegment& s : segments) {
    out.push_back(s.StartPoint);
    if (s.Kind == 1) EmitArcPoints(s, out);
  }
}

// Compares with the last point kept, so only neighbours are merged. The last point may still equal
// the first one, which BuildOutlineRegions allows for.
void DropRepeatedPoints(TPointList& points) {
  TPointList kept;
  kept.reserve(points.size());
  for (const TFloatPoint& p : points)
    if (kept.empty() || !SamePoint(kept.back(), p)) kept.push_back(p);
  points.swap(kept);
}

TOutlineSegment StraightSegment(const TFloatPoint& a, const TFloatPoint& b) {
  TOutlineSegment s;
  s.Kind = 0;
  s.StartPoint = a;
  s.EndPoint = b;
  return s;
}

}  // namespace

TFloatLine SegmentToLine(const TOutlineSegment& segment) { return MakeLine(segment.StartPoint, segment.EndPoint); }

// A segment that is not an arc is given the full circle around its centre.
TArcData SegmentToArc(const TOutlineSegment& segment) {
  TArcData a;
  if (segment.Kind == 1) {
    a.StartAngle = segment.StartAngle;
    a.EndAngle = segment.EndAngle;
  } else {
    a.StartAngle = 0;
    a.EndAngle = 2 * kPi;
  }
  a.Centre = segment.Centre;
  a.Radius = segment.Radius;
  return a;
}

// A nonzero Direction means counterclockwise from StartPoint to EndPoint; otherwise the ends swap
// roles. One turn is subtracted where needed to keep StartAngle below EndAngle: a counterclockwise
// arc from 3pi/2 to pi/2 is stored as -pi/2 to pi/2. Equal angles give an empty sweep in the first
// case and a full circle in the second.
void UpdateArcSegmentAngles(TOutlineSegment& segment) {
  double a = LineAngle(segment.Centre, segment.StartPoint);
  double b = LineAngle(segment.Centre, segment.EndPoint);
  if (segment.Direction != 0) {
    segment.StartAngle = a > b ? a - 2 * kPi : a;
    segment.EndAngle = b;
  } else {
    segment.StartAngle = a > b ? b : b - 2 * kPi;
    segment.EndAngle = a;
  }
}

double SegmentLength(const TOutlineSegment& segment) {
  if (segment.Kind == 1) return (segment.EndAngle - segment.StartAngle) * segment.Radius;
  return Distance(segment.StartPoint, segment.EndPoint);
}

double GetSegmentListLength(const TSegmentList& segments) {
  double sum = 0;
  for (const TOutlineSegment& s : segments) sum += SegmentLength(s);
  return sum;
}

double GetOutlineLength(const TOutline& outline) { return GetSegmentListLength(outline.Segments); }

bool PointNearSegment(const TFloatPoint& p, const TOutlineSegment& segment, double scale) {
  if (segment.Kind == 1) return PointNearArc(p, SegmentToArc(segment), scale);
  return PointNearLine(p, SegmentToLine(segment), scale);
}

void CloseOutline(TOutline& outline) {
  TSegmentList& s = outline.Segments;
  if (s.size() < 2) return;
  {
    TOutlineSegment& f = s.front();
    TOutlineSegment& l = s.back();
    // Closes a gap by the smallest change that fits: drop an end segment that doubles back to a
    // shared point, shorten one that overshoots, and only then add a straight piece. References f
    // and l are not used after an erase, which would invalidate them.
    if (!SamePoint(l.EndPoint, f.StartPoint)) {
      if (SamePoint(l.EndPoint, f.EndPoint))
        s.erase(s.begin());
      else if (SamePoint(l.StartPoint, f.StartPoint))
        s.pop_back();
      else if (PointOnLine(l.EndPoint, SegmentToLine(f)))
        f.StartPoint = l.EndPoint;
      else if (PointOnLine(f.StartPoint, SegmentToLine(l)))
        l.EndPoint = f.StartPoint;
      else
        s.push_back(StraightSegment(l.EndPoint, f.StartPoint));
    }
  }
  TSegmentList kept;
  // A whole-circle arc starts and ends at one point but is not empty: only its sweep tells.
  for (const TOutlineSegment& seg : s)
    if (seg.Kind == 1 ? seg.EndAngle - seg.StartAngle > kGeomEpsilon : !SamePoint(seg.StartPoint, seg.EndPoint))
      kept.push_back(seg);
  s.swap(kept);
  // Neighbours share a point, so parallel means that they lie on one line. The index stays put
  // after a merge, so a run of three or more collapses into one segment.
  for (size_t i = 0; i + 1 < s.size();) {
    if (s[i].Kind == 0 && s[i + 1].Kind == 0 && LinesParallel(SegmentToLine(s[i]), SegmentToLine(s[i + 1]))) {
      s[i].EndPoint = s[i + 1].EndPoint;
      s.erase(s.begin() + Int64(i) + 1);
    } else {
      ++i;
    }
  }
  // The same merge across the seam. At least two segments are required, as otherwise front and
  // back would be the same one.
  if (s.size() >= 2 && s.front().Kind == 0 && s.back().Kind == 0 &&
      LinesParallel(SegmentToLine(s.front()), SegmentToLine(s.back()))) {
    s.front().StartPoint = s.back().StartPoint;
    s.pop_back();
  }
}

// The end of the last segment is not added on purpose, because in a closed outline it is the first
// point again. FlattenSegments serves open chains and adds it.
TPointList FlattenOutline(const TOutline& outline) {
  TPointList points;
  FlattenInto(outline.Segments, points);
  DropRepeatedPoints(points);
  return points;
}

TPointList FlattenSegments(const TSegmentList& segments) {
  TPointList points;
  FlattenInto(segments, points);
  if (!segments.empty()) points.push_back(segments.back().EndPoint);
  DropRepeatedPoints(points);
  return points;
}

TSegmentList SegmentsToChords(const TSegmentList& segments, double minLength) {
  TSegmentList chords;
  for (const TOutlineSegment& s : segments) {
    if (s.Kind != 1) {
      chords.push_back(StraightSegment(s.StartPoint, s.EndPoint));
      continue;
    }
    double span = s.EndAngle - s.StartAngle;
    Int64 n = StepCount(span, kStep10);
    TArcData onChord = SegmentToArc(s);
    // Inner points lie slightly outside the arc so that the chords straddle it: with steps of 10
    // degrees the corners are 0.29% outside and the chord middles, at 1.0028624 * cos(5 degrees),
    // about 0.1% inside.
    onChord.Radius = s.Radius * 1.0028624;
    // Arcs too short for three coarse steps use the finer one: a span of 20 degrees gives 2, then
    // 5 steps of 4 degrees.
    if (n < 3) {
      n = StepCount(span, kStep4);
      onChord.Radius = s.Radius * 1.000675;
    }
    if (n < 2) n = 1;
    TFloatPoint c = s.StartPoint;
    bool forward = Distance(ArcPointAtAngle(SegmentToArc(s), s.StartAngle), s.StartPoint) < 5;
    Int64 last = forward ? n : n - 1;
    for (Int64 i = 1; i <= last; ++i) {
      double f = span * double(i) / double(n);
      TFloatPoint q = ArcPointAtAngle(onChord, forward ? s.StartAngle + f : s.EndAngle - f);
      // Points nearer than minLength to the last corner are skipped. The closing chord below ends
      // exactly on EndPoint and may be shorter than that.
      if (Distance(c, q) >= minLength) {
        chords.push_back(StraightSegment(c, q));
        c = q;
      }
    }
    chords.push_back(StraightSegment(c, s.EndPoint));
  }
  return chords;
}

// ---- convex decomposition ----

namespace {

// A view of a point ring whose index wraps round, so loops may run past the end: At(k + n) is
// At(k). It keeps a reference, so the list must outlive it and stay unchanged.
struct Piece {
  const TPointList& V;
  size_t n;
  const TFloatPoint& At(size_t i) const { return V[i % n]; }
};

// Signed offset of P from the infinite line of S: vertical distance, or horizontal distance when
// S is vertical.
double Side(const TFloatLine& s, const TFloatPoint& p) {
  static const TFloatLine kYAxis{{0, 0}, {0, 1}};
  const TFloatPoint& a = s.StartPoint;
  const TFloatPoint& b = s.EndPoint;
  // Parallel to the y axis means that the x difference is below the tolerance, and the slope
  // formula at the end would divide by it.
  if (LinesParallel(s, kYAxis)) {
    if (std::fabs(b.Y - a.Y) < kGeomEpsilon) return p.X - a.X;
    return p.X - (a.X + (p.Y - a.Y) * (b.X - a.X) / (b.Y - a.Y));
  }
  return p.Y - (a.Y + (p.X - a.X) * (b.Y - a.Y) / (b.X - a.X));
}

struct Crossing {
  size_t f = 0;  // candidate index i of the single crossing edge
  TFloatPoint x;
};

// Counts the crossings of the candidate edges with the line of the edge at K; true with the
// crossing when there is exactly one. With forwardOnly, crossings behind V[k] are not considered.
bool SingleCrossing(const Piece& p, size_t k, bool forwardOnly, Crossing& out) {
  TFloatLine s = MakeLine(p.At(k), p.At(k + 1));
  Integer count = 0;
  double reference = 0;
  // These bounds leave out the edge at K and its two neighbours, which always touch the line at a
  // shared corner. A triangle therefore has no candidates.
  for (size_t i = 1; i + 3 <= p.n; ++i) {
    TFloatLine e = MakeLine(p.At(k + 1 + i), p.At(k + 2 + i));
    double s0 = Side(s, e.StartPoint), s1 = Side(s, e.EndPoint);
    if (!(s0 * s1 <= 0)) continue;
    double t, u;
    TFloatPoint x;
    LineIntersection(s, e, t, x, u);
    if (forwardOnly && t <= -kGeomEpsilon) continue;
    if (count == 0) {
      count = 1;
      out.f = i;
      out.x = x;
      reference = s0;
    } else if (!SamePoint(x, out.x)) {
      // A line through a vertex meets two edges at one point. If the outline changes sides there
      // it is a single crossing; if it turns back to the side it came from, it only touches, and
      // the count is raised to reject this line.
      ++count;
    } else if (count == 1 && s1 * reference >= 0) {
      ++count;
    }
  }
  return count == 1;
}

// Cuts along the extended edge at K. For the L shape (0,0), (20,0), (20,10), (10,10), (10,20),
// (0,20), the edge at K = 2 lies on y = 10 and meets only the left side, at (0,10). The pieces are
// (10,10), (10,20), (0,20), (0,10) and (0,10), (0,0), (20,0), (20,10).
bool SplitAtCrossing(const Piece& p, bool forwardOnly, TPointList& a, TPointList& b) {
  for (size_t k = 0; k < p.n; ++k) {
    Crossing c;
    if (!SingleCrossing(p, k, forwardOnly, c)) continue;
    for (size_t j = k + 1; j <= k + 1 + c.f; ++j) a.push_back(p.At(j));
    // Where the crossing coincides with a corner, the piece that already has this corner does not
    // get it twice. This also keeps each piece at no more than n - 1 points.
    if (!SamePoint(c.x, p.At(k + 1 + c.f))) a.push_back(c.x);
    if (!SamePoint(c.x, p.At(k + 2 + c.f))) b.push_back(c.x);
    for (size_t j = k + 2 + c.f; j <= k + p.n; ++j) b.push_back(p.At(j));
    return true;
  }
  return false;
}

// Handles a ring in which another edge lies on the line of the edge at K. The cut joins existing
// corners along that line, so no new point is needed.
bool SplitAtCollinearEdge(const Piece& p, TPointList& a, TPointList& b) {
  for (size_t k = 0; k < p.n; ++k) {
    TFloatLine s = MakeLine(p.At(k), p.At(k + 1));
    double ref = Side(s, p.At(k + 2));
    for (size_t i = 1; i + 3 <= p.n; ++i) {
      TFloatLine e = MakeLine(p.At(k + 1 + i), p.At(k + 2 + i));
      if (!LinesParallel(s, e) || !PointCollinear(e.StartPoint, s) || !PointCollinear(e.EndPoint, s)) continue;
      double d0 = LineParamOfPoint(e.StartPoint, s), d1 = LineParamOfPoint(e.EndPoint, s);
      if (!((d0 > 0 && d1 > 0) || (d0 < 0 && d1 < 0))) continue;
      bool before = false, after = false;
      for (size_t j = k + 3; j <= k + i; ++j)
        if (Side(s, p.At(j)) * ref < -kGeomEpsilon) before = true;
      for (size_t j = k + 3 + i; j <= k + p.n - 1; ++j)
        if (Side(s, p.At(j)) * ref < -kGeomEpsilon) after = true;
      // Splits only if the corners between the two edges stay on one side of the line and some
      // later corner lies on the other, so the line really separates the two parts.
      if (before || !after) continue;
      for (size_t j = k + 1; j <= k + 1 + i; ++j) a.push_back(p.At(j));
      for (size_t j = k + 2 + i; j <= k + p.n; ++j) b.push_back(p.At(j));
      return true;
    }
  }
  return false;
}

}  // namespace

std::vector<TPointList> SplitIntoConvexPieces(const TPointList& points) {
  std::vector<TPointList> result;
  // Depth-first, first piece first. Each split gives two pieces with fewer points than their
  // parent, so the decomposition ends whatever the input (repeated, collinear or crossing points).
  std::vector<TPointList> stack{points};
  while (!stack.empty()) {
    TPointList v = std::move(stack.back());
    stack.pop_back();
    if (v.size() < 3) continue;
    TPointList a, b;
    bool split = false;
    if (v.size() <= kMaxSplitPoints) {
      Piece p{v, v.size()};
      // The unrestricted cut goes first, then the collinear one, and last the cut that ignores
      // crossings behind the edge and so accepts lines the first attempt had to reject. A failed
      // attempt may not leave points behind, hence the clearing.
      split = SplitAtCrossing(p, false, a, b);
      if (!split) {
        a.clear(), b.clear();
        split = SplitAtCollinearEdge(p, a, b);
      }
      if (!split) {
        a.clear(), b.clear();
        split = SplitAtCrossing(p, true, a, b);
      }
    }
    if (split && a.size() < v.size() && b.size() < v.size()) {
      // The second piece is pushed first, so that the first one is taken next.
      stack.push_back(std::move(b));
      stack.push_back(std::move(a));
    } else {
      result.push_back(std::move(v));
    }
  }
  return result;
}

// Works on a local list and replaces the old regions at the end. An outline without segments keeps
// the regions it has.
void BuildOutlineRegions(TOutline& outline) {
  if (outline.Segments.empty()) return;
  std::vector<TOutlineRegion> regions;
  for (const TPointList& piece : SplitIntoConvexPieces(FlattenOutline(outline))) {
    TOutlineRegion r;
    for (size_t i = 0; i + 1 < piece.size(); ++i)
      if (!SamePoint(piece[i], piece[i + 1])) r.Edges.push_back(MakeLine(piece[i], piece[i + 1]));
    // Closes the ring, unless the flattened points already end where they began.
    if (!SamePoint(piece.back(), piece.front())) r.Edges.push_back(MakeLine(piece.back(), piece.front()));
    if (r.Edges.size() >= 3) regions.push_back(std::move(r));
  }
  FreeOutlineRegions(outline);
  outline.Regions = std::move(regions);
}

bool PointInOutline(const TFloatPoint& p, const TOutline& outline) {
  for (const TOutlineRegion& r : outline.Regions)
    if (PointInPolygon(p, r.Edges)) return true;
  return false;
}

// Adds the regions one at a time, so each is intersected with everything collected so far and
// overlaps are counted once by PolygonListArea. The caller owns the polygons and releases them
// with FreeClipPolygonList.
TClipPolygonList GetOutlineAreaPolygons(const TOutline& outline) {
  TClipPolygonList p;
  for (const TOutlineRegion& r : outline.Regions) {
    auto* poly = new TClipPolygon;
    for (const TFloatLine& e : r.Edges) {
      TClipEdge edge;
      edge.Line = e;
      poly->Edges.push_back(edge);
    }
    TClipPolygonList l{poly};
    CombinePolygonLists(p, l);
  }
  return p;
}

// Reads the start of the first segment and then only ends, which relies on a connected chain. With
// no segments it returns false and leaves lo and hi unchanged.
bool SegmentExtent(const TSegmentList& segs, TFloatPoint& lo, TFloatPoint& hi) {
  if (segs.empty()) return false;
  lo = hi = segs[0].StartPoint;
  auto widen = [&](const TFloatPoint& p) {
    lo.X = std::min(lo.X, p.X), hi.X = std::max(hi.X, p.X);
    lo.Y = std::min(lo.Y, p.Y), hi.Y = std::max(hi.Y, p.Y);
  };
  for (const TOutlineSegment& s : segs) {
    widen(s.EndPoint);
    if (s.Kind != 1) continue;
    const TArcData arc = SegmentToArc(s);
    // An arc can bulge past its ends only at its rightmost, top, leftmost or bottom point, so
    // those four directions are enough. AngleInArcSpan also tries them a full turn away, so -pi/2
    // covers 3pi/2.
    for (double a : {kPi / 2, -kPi / 2, 0.0, kPi})
      if (AngleInArcSpan(arc, a)) widen(ArcPointAtAngle(arc, a));
  }
  return true;
}

void MakeRectOutline(TOutline& outline, double centreX, double centreY, double width, double height,
                     double angle) {
  // Corners run counterclockwise around the origin, so the turn happens about the centre before
  // the box is moved into place. The sides are appended: segments already in the outline stay and
  // become part of the regions.
  const TFloatPoint corners[4] = {{-width / 2, -height / 2}, {width / 2, -height / 2},
                                  {width / 2, height / 2}, {-width / 2, height / 2}};
  TFloatPoint p[4];
  for (int i = 0; i < 4; ++i) {
    TFloatPoint r = RotateVector(corners[i], angle);
    p[i] = {r.X + centreX, r.Y + centreY};
  }
  for (int i = 0; i < 4; ++i) outline.Segments.push_back(StraightSegment(p[i], p[(i + 1) % 4]));
  BuildOutlineRegions(outline);
}

void FreeOutline(TOutline* outline) { delete outline; }

void FreeOutlineRegions(TOutline& outline) { outline.Regions.clear(); }

void FreePointList(TPointList& points) { points.clear(); }

}  // namespace kx
