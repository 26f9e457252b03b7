/*
 * Keeps a circular arc as a centre, an unscaled radius, two angles and a turning direction, and
 * fits, drags, draws, hit-tests and snaps it. TArcGeometry works in the figure's local coordinates
 * and receives the figure's scale as s; TCustomArc adds world conversion, storage and change
 * handling. Definition by three points and a drag of the middle handle both end in
 * FitThreePointCircle, and a failed fit leaves the old arc standing. Segments is derived data:
 * Recalculate rebuilds it from the geometry and Paint takes the shape from it, so changed geometry
 * needs a Recalculate before painting.
 */
#include "figures/Arc.h"

#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/ArcForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomArc, TCustomFigure)
KX_DRAW_CLASS_INFO(TFigArcLine, TCustomArc)

bool FitThreePointCircle(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& p3, TThreePointCircle& out) {
  const double x1 = p1.X, y1 = p1.Y, x2 = p2.X, y2 = p2.Y, x3 = p3.X, y3 = p3.Y;
  // g and h are the same determinant with opposite signs, near zero when the points are collinear
  // or two coincide. For (1,0), (0,1), (-1,0) g is -4, h is 4 and the centre comes out as (0,0).
  // The limit is absolute, so very small triangles are refused too.
  const double g = 2 * (x1 * (y3 - y2) + x3 * (y2 - y1) + x2 * (y1 - y3));
  if (std::fabs(g) <= kGeomEpsilon) return false;
  const double h = 2 * (y1 * (x3 - x2) + y3 * (x2 - x1) + y2 * (x1 - x3));
  if (std::fabs(h) <= kGeomEpsilon) return false;
  const double l1 = x1 * x1 + y1 * y1, l2 = x2 * x2 + y2 * y2, l3 = x3 * x3 + y3 * y3;
  out.Centre = {(l1 * (y3 - y2) + l3 * (y2 - y1) + l2 * (y1 - y3)) / g,
                (l1 * (x3 - x2) + l3 * (x2 - x1) + l2 * (x1 - x3)) / h};
  out.StartAngle = LineAngle(out.Centre, p1);
  out.EndAngle = LineAngle(out.Centre, p3);
  const double u = LineAngle(out.Centre, p2);
  // Direction is 1 when the middle point is met going counter-clockwise from start to end. If the
  // end angle is the smaller one, that span crosses zero, hence the "or": start 3 pi/2, end pi/2
  // and middle 0 give 1.
  if (out.EndAngle >= out.StartAngle)
    out.Direction = out.StartAngle < u && u < out.EndAngle ? 1 : 0;
  else
    out.Direction = u >= out.StartAngle || u <= out.EndAngle ? 1 : 0;
  return true;
}

// ---- TArcGeometry ----

double TArcGeometry::Sweep() const {
  // Equal angles mean an empty arc for direction 1 and a full turn for direction 0. Start 3 pi/2
  // and end pi/2 counter-clockwise give 2 pi - pi = pi.
  if (Direction == 1) return StartAngle <= EndAngle ? EndAngle - StartAngle : 2 * kPi - (StartAngle - EndAngle);
  return StartAngle <= EndAngle ? StartAngle + 2 * kPi - EndAngle : StartAngle - EndAngle;
}

double TArcGeometry::HandleMidAngle() const {
  const double mid = (StartAngle + EndAngle) / 2;
  // The mean of the angles lies on the arc only if the direction runs straight from the smaller to
  // the larger one or back. From 0 to pi/2 it is pi/4 for direction 1, but 5 pi/4 for direction 0.
  const bool other = StartAngle <= EndAngle ? Direction != 1 : Direction != 0;
  return other ? mid + kPi : mid;
}

double TArcGeometry::SnapMidAngle() const {
  const double mid = (StartAngle + EndAngle) / 2;
  const bool other = (Direction == 1 && EndAngle < StartAngle) || (Direction == 0 && EndAngle > StartAngle);
  return other ? mid + kPi : mid;
}

TFloatPoint TArcGeometry::PointAt(double angle, double s) const {
  const TFloatPoint r = RotateVector({s * Radius, 0}, angle);
  return {Centre.X + r.X, Centre.Y + r.Y};
}

bool TArcGeometry::DefineFromThree(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& p3, double s) {
  TThreePointCircle c;
  if (!FitThreePointCircle(p1, p2, p3, c)) return false;
  Centre = c.Centre;
  // Dividing by s keeps Radius unscaled, so that s * Radius is again the fitted radius; s must not
  // be zero.
  Radius = VectorLength(PointDelta(c.Centre, p1)) / s;
  StartAngle = c.StartAngle;
  EndAngle = c.EndAngle;
  Direction = c.Direction;
  return true;
}

void TArcGeometry::DragHandle(Integer index, const TFloatPoint& q, double s) {
  const double b = LineAngle(Centre, q);
  if (index == 1) {
    StartAngle = b;
  } else if (index == 3) {
    EndAngle = b;
  } else if (index == 2) {
    // The dragged point projected onto the ray of the middle handle bends the arc; both ends stay.
    const double mu = HandleMidAngle(), d = VectorLength(PointDelta(Centre, q));
    const TFloatPoint ps = PointAt(StartAngle, s), pe = PointAt(EndAngle, s);
    const TFloatPoint pm{Centre.X + d * std::cos(mu), Centre.Y + d * std::sin(mu)};
    DefineFromThree(ps, pm, pe, s);
  }
}

void TArcGeometry::Place(double setScale, double setAngleDegrees, const TFloatPoint& origin) {
  const double phi = setAngleDegrees * kRadPerDeg;
  // The centre is not multiplied by the figure's own scale, so the set's scale must be applied to
  // it here. Radius stays as it is, because ApplyPlacement puts the same factor into Scale.
  const TFloatPoint r = RotateVector({setScale * Centre.X, setScale * Centre.Y}, phi);
  Centre = {r.X + origin.X, r.Y + origin.Y};
  StartAngle += phi;
  EndAngle += phi;
}

void TArcGeometry::Reflect(const TFloatLine& axis, double axisAngle2) {
  const double a2 = axisAngle2 * kRadPerDeg;
  Centre = MirrorPoint(Centre, axis);
  // a2 is twice the direction of the axis: for an upright axis it is 180 degrees, and an angle of
  // 30 becomes 150. A reflection reverses the sense of rotation, so Direction, which must be 0 or
  // 1, is swapped as well.
  StartAngle = a2 - StartAngle;
  EndAngle = a2 - EndAngle;
  Direction = 1 - Direction;
}

TOutlineSegment TArcGeometry::Segment(double s) const {
  TOutlineSegment seg;
  seg.Kind = 1;
  seg.StartPoint = PointAt(StartAngle, s);
  seg.EndPoint = PointAt(EndAngle, s);
  seg.Centre = Centre;
  seg.Radius = s * Radius;
  seg.Direction = Direction;
  // Must come last, since the angle pair is derived from the fields filled in above.
  UpdateArcSegmentAngles(seg);
  return seg;
}

void ArcHandle(const TCustomFigure& f, const TArcGeometry& g, Integer index, TPoint& p) {
  double a;
  switch (index) {
    case 1: a = g.StartAngle; break;
    case 2: a = g.HandleMidAngle(); break;
    case 3: a = g.EndAngle; break;
    default: return;
  }
  // Any other index has returned by now with p untouched.
  const TFloatPoint q = g.PointAt(a, f.GetScale());
  TFloatPoint w;
  f.LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

bool ThreePickedPoints(TTxCollectBxdy* points, TFloatPoint p[3]) {
  if (!points || points->GetCount() != 3) return false;
  for (Integer i = 0; i < 3; ++i) p[i] = {points->Vertex(i)->X, points->Vertex(i)->Y};
  return true;
}

// ---- TCustomArc ----

TCustomArc::TCustomArc(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("弧线"); }

// The order must match WriteData field by field. Segments is not stored, as it follows from these
// values.
void TCustomArc::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  Centre.X = reader.ReadFloat();
  Centre.Y = reader.ReadFloat();
  Radius = reader.ReadFloat();
  StartAngle = reader.ReadFloat();
  EndAngle = reader.ReadFloat();
  Direction = reader.ReadInteger();
}

void TCustomArc::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(Centre.X);
  writer.WriteFloat(Centre.Y);
  writer.WriteFloat(Radius);
  writer.WriteFloat(StartAngle);
  writer.WriteFloat(EndAngle);
  writer.WriteInteger(Direction);
}

void TCustomArc::Recalculate() {
  Segments = {Segment(GetScale())};
  TCustomFigure::Recalculate();
}

void TCustomArc::GetBounds(TRect& r) {
  TFloatPoint c;
  LocalToWorld(Centre.X, Centre.Y, c);
  const TPoint p = FloatToPoint(c);
  // The radius is rounded the same way as the centre, by passing it as the X of a point.
  const TPoint rr = FloatToPoint({LocalLengthToWorld(GetScale() * Radius), 0});
  r = Rect(p.X - rr.X, p.Y - rr.X, p.X + rr.X, p.Y + rr.X);
}

void TCustomArc::GetHandle(Integer index, TPoint& p) { ArcHandle(*this, *this, index, p); }

void TCustomArc::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  // q has been rounded to whole local units, so a dragged handle works from a whole-unit position.
  ChangeGeometry(*this, [&] { DragHandle(index, PointToFloat(q), GetScale()); });
}

void TCustomArc::ShowProperties(TDocView* view) { ShowArcProperties(this, this, view); }

void TCustomArc::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, Centre.X + WorldLengthToLocal(dx), Centre.Y + WorldLengthToLocal(dy));
}

void TCustomArc::MoveTo(TDocView*, double x, double y) {
  // Radius and angles are relative to the centre, so setting the centre moves the arc without
  // bending or turning it.
  ChangeGeometry(*this, [&] { Centre = {x, y}; });
}

void TCustomArc::Paint(TDrawContext ctx) {
  if (Pen.GetStyle() == psClear) return;
  const TPointList flat = FlattenSegments(Segments);
  std::vector<TPoint> pts;
  if (flat.size() < 2 || !LocalPointsToPixels(*this, flat, pts)) return;
  StrokePixels(ctx.Canvas, Pen.GetStyle(), pts);
}

bool TCustomArc::HitTest(const TFloatPoint& p, double) {
  TFloatPoint q;
  WorldToLocal(p.X, p.Y, q);
  const double a = LineAngle(Centre, q), s0 = StartAngle, e0 = EndAngle;
  bool inside;
  // The ends themselves do not count as inside. For start 1, end 2 and direction 0 the arc is the
  // outer part: 0.5 is inside, 1.5 is not.
  if (s0 <= e0)
    inside = Direction == 1 ? (s0 < a && a < e0) : (a < s0 || a > e0);
  else
    inside = Direction == 0 ? (e0 < a && a < s0) : (a < e0 || a > s0);
  if (!inside) return false;
  const double off = std::fabs(VectorLength(PointDelta(Centre, q)) - GetScale() * Radius);
  // The division brings the world tolerance into local units: pen width 2 at chain scale 2 allows
  // (1 + 4) / 2 = 2.5.
  return off < (Pen.GetWidth() / 2.0 + 4) / GetChainScale();
}

void TCustomArc::DefineFromPoints(TTxCollectBxdy* points) {
  TFloatPoint p[3];
  if (!ThreePickedPoints(points, p)) return;
  WithUpdating(*this, [&] { DefineFromThree(p[0], p[1], p[2], GetScale()); });
  Changed();
}

void TCustomArc::ApplyPlacement(TCustomFigureSet* set) {
  Place(set->GetScale(), set->Angle, set->Origin);
  Scale = set->GetScale() * Scale;
}

void TCustomArc::Mirror(const TFloatLine& axis, double axisAngle2) { Reflect(axis, axisAngle2); }

bool TCustomArc::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  const double s = GetScale();
  // Ends, midpoint and centre are tried before the arc as a whole, so a distinct point wins over
  // an arbitrary one on the curve.
  if (flags & 2)
    for (double a : {StartAngle, EndAngle})
      if (SnapLocalPoint(*this, p, PointAt(a, s), 1, snapPt, kind)) return true;
  if ((flags & 4) && SnapLocalPoint(*this, p, PointAt(SnapMidAngle(), s), 2, snapPt, kind)) return true;
  if ((flags & 8) && SnapLocalPoint(*this, p, Centre, 3, snapPt, kind)) return true;
  if (flags & 0x20) {
    TFloatPoint local;
    WorldToLocal(p.X, p.Y, local);
    // The limits are ordered so that the span runs counter-clockwise from lo to hi; a clockwise
    // arc from 2 to 1 is passed as 1 to 2.
    const double lo = Direction == 1 ? StartAngle : EndAngle, hi = Direction == 1 ? EndAngle : StartAngle;
    if (SnapToArc(local, Centre, s * Radius, lo, hi, snapPt)) {
      kind = 5;
      return true;
    }
  }
  return false;
}

void TCustomArc::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomArc*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    // Copies the TArcGeometry part alone; Segments of the destination is not assigned here.
    d->AssignArc(*this);
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TFigArcLine::Clone() { return CloneFigure(this); }

}  // namespace kx
