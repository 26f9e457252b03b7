/*
 * Computes intersections, distances and angles on points and lines, and builds from them hit tests
 * and the area of overlapping convex polygons. For areas, CombinePolygonLists intersects polygons
 * pair by pair; IntersectPolygons marks the parts of each outline that lie inside the other and
 * chains them into a new polygon, and PolygonListArea adds everything up by the Hole flag. The
 * Active marks on the edges carry the state between these steps and must be zero when an
 * intersection starts. Clip polygons are owned through raw pointers, so each belongs in one list
 * only.
 */
#include "drawing/Geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

// Tolerance of the parameter tests of the clipping routines: a crossing at the very end of an
// edge still counts.
constexpr double kParamLimit = 1.0000001;
// Smallest intersection area that counts as an overlap (square units).
constexpr double kMinOverlapArea = 10;
// The inclusion-exclusion list doubles with every region that overlaps all before it; past this
// many polygons further overlaps are no longer collected (the area then counts them twice)
// rather than letting a self-crossing outline exhaust memory.
constexpr size_t kMaxAreaPolygons = 4096;

double Finite(double v) { return std::isfinite(v) ? v : 0; }

TFloatPoint Add(const TFloatPoint& a, const TFloatPoint& b) { return {a.X + b.X, a.Y + b.Y}; }

}  // namespace

void ClearClipPolygon(TClipPolygon& polygon) { polygon.Edges.clear(); }

void FreeClipPolygon(TClipPolygon* polygon) { delete polygon; }

// The vector holds owning raw pointers, so clearing it alone would leak; emptying it after the
// deletes leaves no dangling entries.
void FreeClipPolygonList(TClipPolygonList& list) {
  for (TClipPolygon* p : list) FreeClipPolygon(p);
  list.clear();
}

double MinFloat(double a, double b) { return a >= b ? b : a; }
double MaxFloat(double a, double b) { return a > b ? a : b; }

TFloatPoint PointDelta(const TFloatPoint& a, const TFloatPoint& b) { return {b.X - a.X, b.Y - a.Y}; }

double VectorLength(const TFloatPoint& v) { return std::sqrt(v.X * v.X + v.Y * v.Y); }

double DotProduct(const TFloatPoint& a, const TFloatPoint& b) { return a.X * b.X + a.Y * b.Y; }

double VectorAngle(const TFloatPoint& a, const TFloatPoint& b) {
  double p = VectorLength(a) * VectorLength(b);
  // Written as a negated comparison so that NaN is caught too. The same form below keeps acos
  // within its domain when rounding makes the cosine slightly larger than 1.
  if (!(p >= kGeomEpsilon)) return 0;
  double c = DotProduct(a, b) / p;
  if (!(std::fabs(c) <= 1)) return 0;
  return Finite(std::acos(c));
}

TFloatPoint RotateVector(const TFloatPoint& v, double angle) {
  double c = std::cos(angle), s = std::sin(angle);
  return {v.X * c - v.Y * s, v.X * s + v.Y * c};
}

TFloatPoint RotatePointAbout(const TFloatPoint& centre, const TFloatPoint& p, double angle) {
  return Add(centre, RotateVector(PointDelta(centre, p), angle));
}

// Odd indices are corners and even ones are side middles: handle 6 of a 40 by 20 box is at (20,
// 20). An index outside 2 to 8 gives the corner (0, 0).
TFloatPoint BoxHandleOffset(Integer index, double w, double h) {
  switch (index) {
    case 2: return {w / 2, 0};
    case 3: return {w, 0};
    case 4: return {w, h / 2};
    case 5: return {w, h};
    case 6: return {w / 2, h};
    case 7: return {0, h};
    case 8: return {0, h / 2};
    default: return {0, 0};
  }
}

TFloatPoint PointToFloat(const TPoint& p) { return {double(p.X), double(p.Y)}; }

TPoint FloatToPoint(const TFloatPoint& p) { return TPoint{RoundToInt(p.X), RoundToInt(p.Y)}; }

TFloatLine MakeLine(const TFloatPoint& a, const TFloatPoint& b) { return {a, b}; }

// A parameter on this line counts in hundreds of units: t = 0.5 lies 50 units from P.
TFloatLine MakeDirectionLine(const TFloatPoint& p, double angle) {
  return {p, {p.X + 100 * std::cos(angle), p.Y + 100 * std::sin(angle)}};
}

bool SamePoint(const TFloatPoint& a, const TFloatPoint& b) {
  return std::fabs(a.X - b.X) < kGeomEpsilon && std::fabs(a.Y - b.Y) < kGeomEpsilon;
}

bool PointsClose(const TFloatPoint& a, const TFloatPoint& b) {
  return std::fabs(a.X - b.X) < 10 && std::fabs(a.Y - b.Y) < 10;
}

double LineAngle(const TFloatPoint& a, const TFloatPoint& b) {
  double dx = b.X - a.X, dy = b.Y - a.Y;
  double r;
  if (std::fabs(dx) < kGeomEpsilon) {
    r = dy > 0 ? kPi / 2 : -kPi / 2;
  } else if (std::fabs(dy) < kGeomEpsilon) {
    r = dx > 0 ? 0 : kPi;
  } else {
    // atan only knows the slope, so the sign of dy picks the half plane. For a step of (-1, -1) it
    // gives pi/4, which becomes -3pi/4 here and 5pi/4 after the final wrap; for (-1, 1) it gives
    // -pi/4, which becomes 3pi/4.
    r = std::atan(dy / dx);
    if (std::isnan(r)) r = kPi / 2;
    if (r > 0 && dy < 0)
      r -= kPi;
    else if (r < 0 && dy > 0)
      r += kPi;
  }
  if (r < 0) r += 2 * kPi;
  return r;
}

double LineParamOfPoint(const TFloatPoint& p, const TFloatLine& l) {
  const TFloatPoint& s = l.StartPoint;
  const TFloatPoint& e = l.EndPoint;
  if (std::fabs(s.X - e.X) > kGeomEpsilon) return (p.X - s.X) / (e.X - s.X);
  if (std::fabs(s.Y - e.Y) <= kGeomEpsilon) return 0;
  return (p.Y - s.Y) / (e.Y - s.Y);
}

TFloatPoint LinePointAt(const TFloatLine& l, double t) {
  return {l.StartPoint.X + t * (l.EndPoint.X - l.StartPoint.X),
          l.StartPoint.Y + t * (l.EndPoint.Y - l.StartPoint.Y)};
}

void LineIntersection(const TFloatLine& l1, const TFloatLine& l2, double& t1, TFloatPoint& point,
                      double& t2) {
  double x1 = l1.StartPoint.X, y1 = l1.StartPoint.Y, x2 = l1.EndPoint.X, y2 = l1.EndPoint.Y;
  double x3 = l2.StartPoint.X, y3 = l2.StartPoint.Y, x4 = l2.EndPoint.X, y4 = l2.EndPoint.Y;
  // Cross product of the two directions, near zero for parallel lines. It grows with both lengths,
  // so two very short edges can count as parallel at a clear angle. Example: (0,0)-(10,0) against
  // (5,-5)-(5,5) gives o = 100, t1 = 50/100 and t2 = 50/100, so the point is (5, 0).
  double o = (x3 - x4) * (y2 - y1) - (x2 - x1) * (y3 - y4);
  if (std::fabs(o) > kGeomEpsilon) {
    t1 = ((x3 - x1) * (y4 - y3) - (x4 - x3) * (y3 - y1)) / o;
    t2 = ((y2 - y1) * (x3 - x1) - (x2 - x1) * (y3 - y1)) / o;
    if (!std::isfinite(t1) || !std::isfinite(t2)) t1 = t2 = 0;
    point = {x1 + (x2 - x1) * t1, y1 + (y2 - y1) * t1};
    return;
  }
  // Here both parameters are measured along L1, unlike above, and the lines need not coincide.
  // Callers that care must ask LinesParallel first, which tests the same determinant.
  point = l1.StartPoint;
  if (std::fabs(x1 - x2) > kGeomEpsilon) {
    t1 = (x3 - x1) / (x2 - x1);
    t2 = (x4 - x1) / (x2 - x1);
  } else if (std::fabs(y1 - y2) > kGeomEpsilon) {
    t1 = (y3 - y1) / (y2 - y1);
    t2 = (y4 - y1) / (y2 - y1);
  } else {
    t1 = t2 = 0;
  }
}

bool LinesParallel(const TFloatLine& l1, const TFloatLine& l2) {
  double o = (l2.StartPoint.X - l2.EndPoint.X) * (l1.EndPoint.Y - l1.StartPoint.Y) -
             (l1.EndPoint.X - l1.StartPoint.X) * (l2.StartPoint.Y - l2.EndPoint.Y);
  return std::fabs(o) < kGeomEpsilon;
}

// Compares directions, so the tolerance is an angle and not a distance. The start point of L
// counts as collinear, because VectorAngle gives 0 for a zero vector.
bool PointCollinear(const TFloatPoint& p, const TFloatLine& l) {
  double a = VectorAngle(PointDelta(p, l.StartPoint), PointDelta(l.StartPoint, l.EndPoint));
  return std::fabs(a) < kGeomEpsilon || std::fabs(a - kPi) < kGeomEpsilon;
}

// Uses the triangle inequality: the way over P is longer than the segment unless P lies on it. The
// sideways slack is therefore wider than the tolerance: at the middle of a 10 unit segment, a
// point 0.0005 aside adds only about 5e-8 and still passes.
bool PointOnLine(const TFloatPoint& p, const TFloatLine& l) {
  double d = VectorLength(PointDelta(l.StartPoint, p)) + VectorLength(PointDelta(p, l.EndPoint)) -
             VectorLength(PointDelta(l.StartPoint, l.EndPoint));
  return std::fabs(d) < kGeomEpsilon;
}

// Crosses L with a line through P turned by a quarter circle. The parameter t belongs to L and may
// lie outside 0..1. If L is a point, the foot is that point and t is 0.
void PerpendicularFoot(const TFloatPoint& p, const TFloatLine& l, double& t, TFloatPoint& foot) {
  TFloatLine d = MakeDirectionLine(p, LineAngle(l.StartPoint, l.EndPoint) + kPi / 2);
  double u;
  LineIntersection(l, d, t, foot, u);
}

// The foot is the middle between P and its image, hence twice the foot minus P.
TFloatPoint MirrorPoint(const TFloatPoint& p, const TFloatLine& l) {
  double t;
  TFloatPoint foot;
  PerpendicularFoot(p, l, t, foot);
  return {2 * foot.X - p.X, 2 * foot.Y - p.Y};
}

bool ChordCircleCenters(const TFloatLine& chord, double radius, TFloatPoint& c1, TFloatPoint& c2) {
  double c = VectorLength(PointDelta(chord.StartPoint, chord.EndPoint));
  if (!(c / 2 <= radius)) return false;
  // Distance from the middle of the chord to either centre: a chord of 6 with radius 5 gives
  // sqrt(25 - 9) = 4. When the chord is a diameter this is 0 and both centres coincide. On a false
  // return above, C1 and C2 are left untouched.
  double h = std::sqrt(radius * radius - (c / 2) * (c / 2));
  TFloatPoint m{(chord.StartPoint.X + chord.EndPoint.X) / 2, (chord.StartPoint.Y + chord.EndPoint.Y) / 2};
  double g = LineAngle(chord.StartPoint, chord.EndPoint);
  c1 = Add(m, RotateVector({h, 0}, g + kPi / 2));
  c2 = Add(m, RotateVector({h, 0}, g - kPi / 2));
  return true;
}

void NormalizeRect(TRect& r, Integer n) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  // Bounds of a figure far out on the page lie at the ends of the range: they stay there.
  auto grow = [](Integer v, Int64 by) {
    return Integer(std::clamp<Int64>(Int64(v) + by, std::numeric_limits<Integer>::min(),
                                     std::numeric_limits<Integer>::max()));
  };
  // N is widened before it is negated, since the lowest Integer has no positive counterpart in its
  // own type.
  r.Left = grow(r.Left, -Int64(n));
  r.Top = grow(r.Top, -Int64(n));
  r.Right = grow(r.Right, n);
  r.Bottom = grow(r.Bottom, n);
}

TSize GetRectSize(const TRect& r) {
  return TSize{Integer(std::abs(Int64(r.Right) - r.Left)), Integer(std::abs(Int64(r.Bottom) - r.Top))};
}

bool PointNearLine(const TFloatPoint& p, const TFloatLine& l, double scale) {
  double tol = 4 / scale;
  // Accepts the end points first, because the strict range tests below exclude them.
  if (PointOnLine(p, l)) return true;
  const TFloatPoint& s = l.StartPoint;
  const TFloatPoint& e = l.EndPoint;
  auto strictlyBetween = [](double v, double a, double b) { return (a < v && v < b) || (b < v && v < a); };
  if (std::fabs(s.X - e.X) < kGeomEpsilon)
    return strictlyBetween(p.Y, s.Y, e.Y) && std::fabs(p.X - s.X) < tol;
  if (std::fabs(s.Y - e.Y) < kGeomEpsilon)
    return strictlyBetween(p.X, s.X, e.X) && std::fabs(p.Y - s.Y) < tol;
  double t;
  TFloatPoint foot;
  PerpendicularFoot(p, l, t, foot);
  return t > 0 && t < 1 && VectorLength(PointDelta(p, foot)) < tol;
}

TFloatPoint ArcPointAtAngle(const TArcData& arc, double angle) {
  return {arc.Centre.X + arc.Radius * std::cos(angle), arc.Centre.Y + arc.Radius * std::sin(angle)};
}

// LineAngle returns 0 to 2 pi, while a span may start below zero, so the angle is also tried one
// turn lower and higher. With a span from -pi/2 to pi/2, the angle 7pi/4 matches as -pi/4.
bool AngleInArcSpan(const TArcData& arc, double angle) {
  for (double a : {angle, angle - 2 * kPi, angle + 2 * kPi})
    if (arc.StartAngle <= a && a <= arc.EndAngle) return true;
  return false;
}

bool PointNearArc(const TFloatPoint& p, const TArcData& arc, double scale) {
  if (!AngleInArcSpan(arc, LineAngle(arc.Centre, p))) return false;
  return std::fabs(VectorLength(PointDelta(arc.Centre, p)) - arc.Radius) < 3 / scale;
}

namespace {

// Adds up the angles under which P sees each edge. Inside a convex polygon they make a full turn,
// four times pi/2 from the centre of a square, and outside they stay below it. The angles are
// unsigned, so the direction of the outline does not matter, but a concave outline could reach the
// sum from outside.
template <class EdgeList, class LineOf>
bool PointInEdges(const TFloatPoint& p, const EdgeList& edges, LineOf lineOf) {
  if (edges.empty()) return false;
  // Start points alone give the bounding box, because in a closed chain each end is the start of
  // another edge.
  double minX = lineOf(edges.front()).StartPoint.X, maxX = minX;
  double minY = lineOf(edges.front()).StartPoint.Y, maxY = minY;
  for (const auto& e : edges) {
    const TFloatPoint& s = lineOf(e).StartPoint;
    minX = std::min(minX, s.X);
    maxX = std::max(maxX, s.X);
    minY = std::min(minY, s.Y);
    maxY = std::max(maxY, s.Y);
  }
  if (p.X > maxX + 1e-4 || p.Y > maxY + 1e-4 || p.X < minX - 1e-4 || p.Y < minY - 1e-4) return false;
  double sum = 0;
  for (const auto& e : edges) {
    const TFloatLine& l = lineOf(e);
    sum += VectorAngle(PointDelta(p, l.StartPoint), PointDelta(p, l.EndPoint));
  }
  return std::fabs(sum - 2 * kPi) < kGeomEpsilon || sum >= 2 * kPi;
}

}  // namespace

bool PointInPolygon(const TFloatPoint& p, const std::vector<TFloatLine>& edges) {
  return PointInEdges(p, edges, [](const TFloatLine& l) -> const TFloatLine& { return l; });
}

bool PointInPolygon(const TFloatPoint& p, const TClipPolygon& polygon) {
  return PointInEdges(p, polygon.Edges, [](const TClipEdge& e) -> const TFloatLine& { return e.Line; });
}

double TriangleArea(const TFloatPoint& a, const TFloatPoint& b, const TFloatPoint& c) {
  double la = VectorLength(PointDelta(b, c));
  double lb = VectorLength(PointDelta(a, c));
  double lc = VectorLength(PointDelta(a, b));
  double s = (la + lb + lc) / 2;
  // S is half the perimeter. For a nearly flat triangle rounding can make the product below
  // negative, which then counts as no area instead of reaching sqrt.
  if (!(s >= 1)) return 0;
  double d = s * (s - la) * (s - lb) * (s - lc);
  return d >= 0 ? std::sqrt(d) : 0;
}

// Splits the polygon into a fan of triangles around the start of the first edge. The first and
// last edges touch that point and add nothing, so they are skipped: four edges give two triangles.
// The areas are unsigned, which is right only for a convex, closed chain in order.
double PolygonArea(const TClipPolygon& polygon) {
  const auto& edges = polygon.Edges;
  if (edges.size() < 3) return 0;
  const TFloatPoint& v0 = edges[0].Line.StartPoint;
  double sum = 0;
  for (size_t i = 1; i + 1 < edges.size(); ++i)
    sum += TriangleArea(v0, edges[i].Line.StartPoint, edges[i].Line.EndPoint);
  return sum;
}

// Two 10 by 10 squares that share a 5 by 10 strip are listed as 100, 100 and a hole of 50, which
// makes 150.
double PolygonListArea(const TClipPolygonList& list) {
  double sum = 0;
  for (const TClipPolygon* p : list) sum += p->Hole ? -PolygonArea(*p) : PolygonArea(*p);
  return sum;
}

// The outputs mean something only as far as the result says: with 0 neither parameter is to be
// used, with 1 only t0.
Integer ClipSegmentToPolygon(const TFloatLine& segment, const TClipPolygon& polygon, double& t0,
                             double& t1) {
  // In a convex polygon, two inside ends mean that the whole segment is inside, so no edge needs
  // testing.
  if (PointInPolygon(segment.StartPoint, polygon) && PointInPolygon(segment.EndPoint, polygon)) {
    t0 = 0;
    t1 = 1;
    return 2;
  }
  Integer result = 0;
  for (const TClipEdge& edge : polygon.Edges) {
    const TFloatLine& e = edge.Line;
    if (!LinesParallel(segment, e)) {
      double t, u;
      TFloatPoint pt;
      LineIntersection(segment, e, t, pt, u);
      if (!(t >= 0 && t <= kParamLimit && u >= 0 && u <= kParamLimit)) continue;
      if (result == 0) {
        t0 = t;
        // A segment through a vertex meets two edges at the same parameter. That counts as one
        // crossing, and the search goes on for a different one.
        result = 1;
      } else if (std::fabs(t - t0) > kGeomEpsilon) {
        if (t > t0) {
          t1 = t;
        } else {
          t1 = t0;
          t0 = t;
        }
        return 2;
      }
    } else if (PointCollinear(segment.StartPoint, e)) {
      double d, f;
      TFloatPoint pt;
      // For parallel lines this yields the parameters of the edge's ends along the segment. A
      // segment (0,0)-(10,0) with an edge from (15,0) to (5,0) gives d = 1.5 and f = 0.5, clamped
      // to the part 0.5 to 1.
      LineIntersection(segment, e, d, pt, f);
      auto inRange = [](double v) { return v >= 0 && v <= kParamLimit; };
      if (!inRange(d) && !inRange(f)) continue;
      if (d > f) {
        if (d <= 0) return 0;
        t1 = std::min(d, 1.0);
        t0 = std::max(f, 0.0);
      } else {
        if (d >= 1) return 0;
        t0 = std::max(d, 0.0);
        t1 = std::min(f, 1.0);
      }
      return std::fabs(t0 - t1) < kGeomEpsilon ? 1 : 2;
    }
  }
  return result;
}

// Stores on each edge of A the stretch that lies in B. Edges without such a stretch are not
// written to, so an Active mark left from before would be taken for a result.
void MarkEdgesInside(TClipPolygon& a, const TClipPolygon& b) {
  for (TClipEdge& e : a.Edges) {
    double t0 = 0, t1 = 0;
    Integer r = ClipSegmentToPolygon(e.Line, b, t0, t1);
    double from = 0, to = 0;
    bool inside = false;
    // One crossing means that the edge enters or leaves B, or only touches it. Whichever end is
    // inside decides the stretch; if neither qualifies, it was a touch and nothing is marked.
    if (r == 1) {
      if (t0 > kGeomEpsilon && PointInPolygon(e.Line.StartPoint, b)) {
        from = 0, to = t0, inside = true;
      } else if (t0 < 1 - kGeomEpsilon && PointInPolygon(e.Line.EndPoint, b)) {
        from = t0, to = 1, inside = true;
      }
    } else if (r == 2 && t1 - t0 > kGeomEpsilon) {
      from = t0, to = t1, inside = true;
    }
    if (inside) {
      e.Active = 1;
      e.InsideFrom = from;
      e.InsideTo = to;
    }
  }
}

namespace {

// Tries to chain one inside piece onto the result; true when it was attached.
bool AttachPiece(TClipEdge& piece, std::vector<TClipEdge>& result) {
  TFloatPoint f = LinePointAt(piece.Line, piece.InsideFrom);
  TFloatPoint m = LinePointAt(piece.Line, piece.InsideTo);
  for (const TClipEdge& r : result) {
    const TFloatPoint& s = r.Line.StartPoint;
    const TFloatPoint& e = r.Line.EndPoint;
    // A side common to both polygons is delivered by each of them. The second copy is dropped, in
    // either direction, and returns false so that it does not count as progress.
    if ((SamePoint(s, f) && SamePoint(e, m)) || (SamePoint(s, m) && SamePoint(e, f))) {
      piece.Active = 0;
      return false;
    }
  }
  auto edge = [](const TFloatPoint& a, const TFloatPoint& b) {
    TClipEdge e;
    e.Line = MakeLine(a, b);
    return e;
  };
  bool attached = true;
  if (result.empty()) {
    result.push_back(edge(f, m));
  } else {
    // Copies, because inserting may move the vector's storage. New edges reuse these coordinates,
    // so neighbours meet exactly and not just within the tolerance. A piece is turned round where
    // needed, since the two outlines may run in opposite directions.
    TFloatPoint h = result.front().Line.StartPoint;
    TFloatPoint t = result.back().Line.EndPoint;
    if (SamePoint(h, m))
      result.insert(result.begin(), edge(f, h));
    else if (SamePoint(h, f))
      result.insert(result.begin(), edge(m, h));
    else if (SamePoint(t, f))
      result.push_back(edge(t, m));
    else if (SamePoint(t, m))
      result.push_back(edge(t, f));
    else
      attached = false;
  }
  if (attached) piece.Active = 0;
  return attached;
}

}  // namespace

// The caller owns the result. Both outlines must be marked before chaining, since pieces of A and
// B alternate along the border. Several passes may be needed because a piece can only join the
// ends of the chain as it is at that moment.
TClipPolygon* IntersectPolygons(TClipPolygon& a, TClipPolygon& b) {
  MarkEdgesInside(a, b);
  MarkEdgesInside(b, a);
  auto* result = new TClipPolygon;
  // Every pass that goes on attaches at least one piece, so the passes end.
  for (bool attachedAny = true; attachedAny;) {
    attachedAny = false;
    for (TClipPolygon* poly : {&a, &b})
      for (TClipEdge& e : poly->Edges)
        if (e.Active && AttachPiece(e, result->Edges)) attachedAny = true;
  }
  const auto& edges = result->Edges;
  if (edges.size() < 3 || !SamePoint(edges.front().Line.StartPoint, edges.back().Line.EndPoint) ||
      !(PolygonArea(*result) >= kMinOverlapArea))
    ClearClipPolygon(*result);
  // Pieces that never joined are still marked; clearing them lets the same polygons enter the next
  // intersection.
  for (TClipPolygon* poly : {&a, &b})
    for (TClipEdge& e : poly->Edges) e.Active = 0;
  return result;
}

// With n polygons in P and one in L, P grows to at most 2n + 1: regions A, B and C end as three
// polygons, three pair overlaps and one triple overlap. Overlaps within L itself are not looked
// for.
void CombinePolygonLists(TClipPolygonList& p, TClipPolygonList& l) {
  TClipPolygonList collected;
  for (TClipPolygon* q : p) {
    for (TClipPolygon* r : l) {
      TClipPolygon* s = IntersectPolygons(*q, *r);
      if (s->Edges.size() <= 2 || p.size() + l.size() + collected.size() >= kMaxAreaPolygons) {
        FreeClipPolygon(s);
        continue;
      }
      // The overlap takes the opposite sign of the product of both signs: two added polygons give
      // a subtracted one, while a subtracted and an added one give an added one.
      s->Hole = q->Hole == r->Hole ? 1 : 0;
      collected.push_back(s);
    }
  }
  collected.insert(collected.end(), p.begin(), p.end());
  collected.insert(collected.end(), l.begin(), l.end());
  // The pointers now live in P, so L must let go of them or they would be freed twice.
  l.clear();
  p = std::move(collected);
}

}  // namespace kx
