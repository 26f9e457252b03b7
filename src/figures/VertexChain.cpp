/*
 * Turns vertices into line or arc edges, tests points against those edges and transforms whole
 * vertex lists. A vertex carries the data of the edge that starts at it, so BuildVertexEdge takes
 * radius, direction and centre from its first argument and writes the chosen centre back there.
 * The transforms go through MapVertices, which moves arc centres along with the positions, because
 * a stored centre decides which of two possible circles is used when the edge is next built.
 */
#include "figures/VertexChain.h"

#include <cmath>

namespace kx {

TOutlineSegment BuildVertexEdge(TTxPolygonBxdy& a, const TTxPolygonBxdy& b) {
  TOutlineSegment s;
  s.StartPoint = {a.X, a.Y};
  s.EndPoint = {b.X, b.Y};
  s.Radius = a.Radius;
  s.Direction = a.Direction;
  if (!a.IsArc) return s;
  TFloatPoint c1, c2;
  // Without a circle of this radius through both ends, the edge is returned without being marked
  // as an arc.
  if (!ChordCircleCenters(MakeLine(s.StartPoint, s.EndPoint), a.Radius, c1, c2)) return s;
  const TFloatPoint hint{a.CentreX, a.CentreY};
  // Two circles fit a chord, and the stored centre picks one. From (0, 0) to (6, 0) with radius 5
  // the centres are (3, 4) and (3, -4); a stored (3, 3) selects (3, 4).
  const TFloatPoint c = VectorLength(PointDelta(hint, c2)) < VectorLength(PointDelta(hint, c1)) ? c2 : c1;
  a.CentreX = c.X;
  a.CentreY = c.Y;
  s.Kind = 1;
  s.Centre = c;
  UpdateArcSegmentAngles(s);
  return s;
}

void BendArcThrough(TTxPolygonBxdy& a, const TFloatPoint& s, const TFloatPoint& m, const TFloatPoint& e) {
  const double d = 2 * (s.X * (e.Y - m.Y) + e.X * (m.Y - s.Y) + m.X * (s.Y - e.Y));
  // D is near zero when the three points lie on one line or coincide; no circle exists then and
  // the vertex stays unchanged.
  if (std::fabs(d) <= kGeomEpsilon) return;
  const double ss = s.X * s.X + s.Y * s.Y, mm = m.X * m.X + m.Y * m.Y, ee = e.X * e.X + e.Y * e.Y;
  const TFloatPoint c{(ss * (e.Y - m.Y) + ee * (m.Y - s.Y) + mm * (s.Y - e.Y)) / d,
                      (ss * (m.X - e.X) + ee * (s.X - m.X) + mm * (e.X - s.X)) / d};
  const double u = LineAngle(c, s), v = LineAngle(c, m), w = LineAngle(c, e);
  a.CentreX = c.X;
  a.CentreY = c.Y;
  a.Radius = VectorLength(PointDelta(c, s));
  // Direction 1 runs from S to E with growing angle, 0 with falling angle, whichever passes M. For
  // S (1, 0), M (0, 1), E (-1, 0) the angles are 0, 90 and 180 degrees, which gives 1; with S and
  // E swapped it gives 0.
  if (u <= w)
    a.Direction = u < v && v < w ? 1 : 0;
  else
    a.Direction = w < v && v < u ? 0 : 1;
}

TFloatPoint EdgeMidpoint(const TOutlineSegment& edge) {
  if (edge.Kind == 1) return ArcPointAtAngle(SegmentToArc(edge), (edge.StartAngle + edge.EndAngle) / 2);
  return {(edge.StartPoint.X + edge.EndPoint.X) / 2, (edge.StartPoint.Y + edge.EndPoint.Y) / 2};
}

bool PointNearLineWithin(const TFloatPoint& p, const TFloatPoint& a, const TFloatPoint& b, double tol) {
  auto dist = [](const TFloatPoint& u, const TFloatPoint& v) { return VectorLength(PointDelta(u, v)); };
  // Catches points on the segment itself, ends included. The tests below exclude the ends: from
  // (0, 0) to (10, 0) with tolerance 2, (5, 1) is near but (11, 0) is not.
  if (std::fabs(dist(a, p) + dist(p, b) - dist(a, b)) < kGeomEpsilon) return true;
  if (std::fabs(a.X - b.X) < kGeomEpsilon)
    return p.Y > std::min(a.Y, b.Y) && p.Y < std::max(a.Y, b.Y) && std::fabs(p.X - a.X) < tol;
  if (std::fabs(a.Y - b.Y) < kGeomEpsilon)
    return p.X > std::min(a.X, b.X) && p.X < std::max(a.X, b.X) && std::fabs(p.Y - a.Y) < tol;
  const TFloatLine ab = MakeLine(a, b);
  double t1, t2;
  TFloatPoint at;
  LineIntersection(ab, MakeDirectionLine(p, LineAngle(a, b) + kPi / 2), t1, at, t2);
  return t1 > 0 && t1 < 1 && dist(p, at) < tol;
}

bool PointNearArcWithin(const TFloatPoint& p, const TOutlineSegment& arc, double tol) {
  const double a = LineAngle(arc.Centre, p);
  bool inside = false;
  // The arc's angles may run past a full turn, so the point's angle is also tried one turn lower
  // and higher. For an arc from 6.0 to 7.0 radians, a point at 0.2 matches as 6.48.
  for (double x : {a, a - 2 * kPi, a + 2 * kPi}) inside = inside || (x >= arc.StartAngle && x <= arc.EndAngle);
  return inside && std::fabs(VectorLength(PointDelta(arc.Centre, p)) - arc.Radius) < tol;
}

namespace {

// Applies F to every vertex position and to the centres that move with it.
template <class F>
void MapVertices(TTxCollectBxdy& v, bool allCentres, F f) {
  for (Integer i = 0; i < v.GetCount(); ++i) {
    TTxPolygonBxdy* x = v.Vertex(i);
    const TFloatPoint p = f(TFloatPoint{x->X, x->Y});
    x->X = p.X;
    x->Y = p.Y;
    if (allCentres || x->IsArc) {
      const TFloatPoint c = f(TFloatPoint{x->CentreX, x->CentreY});
      x->CentreX = c.X;
      x->CentreY = c.Y;
    }
  }
}

}  // namespace

void TranslateVertices(TTxCollectBxdy& v, double dx, double dy, bool allCentres) {
  MapVertices(v, allCentres, [&](const TFloatPoint& p) { return TFloatPoint{p.X + dx, p.Y + dy}; });
}

void RotateVertices(TTxCollectBxdy& v, const TFloatPoint& c, double angle) {
  MapVertices(v, false, [&](const TFloatPoint& p) { return RotatePointAbout(c, p, angle); });
}

void ScaleVertices(TTxCollectBxdy& v, const TFloatPoint& c, double factor) {
  MapVertices(v, false, [&](const TFloatPoint& p) {
    return TFloatPoint{c.X + factor * (p.X - c.X), c.Y + factor * (p.Y - c.Y)};
  });
}

void PlaceVertices(TTxCollectBxdy& v, double scale, double angleDegrees, const TFloatPoint& origin) {
  MapVertices(v, false, [&](const TFloatPoint& p) {
    const TFloatPoint r = RotateVector({p.X * scale, p.Y * scale}, angleDegrees * kPi / 180);
    return TFloatPoint{r.X + origin.X, r.Y + origin.Y};
  });
  // The radius has to grow with the chord: at scale 2 a chord of 6 becomes 12, and a radius left
  // at 5 could no longer span it, so the arc would turn into a line.
  for (Integer i = 0; i < v.GetCount(); ++i)
    if (v.Vertex(i)->IsArc) v.Vertex(i)->Radius *= scale;
}

void MirrorVertices(TTxCollectBxdy& v, const TFloatLine& axis) {
  MapVertices(v, false, [&](const TFloatPoint& p) { return MirrorPoint(p, axis); });
  // A reflection reverses the sense of turning, so 0 and 1 change places; the radius is
  // unaffected.
  for (Integer i = 0; i < v.GetCount(); ++i)
    if (v.Vertex(i)->IsArc) v.Vertex(i)->Direction = 1 - v.Vertex(i)->Direction;
}

}  // namespace kx
