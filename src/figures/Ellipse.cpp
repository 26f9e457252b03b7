/*
 * Keeps an ellipse as centre, half axes and angle, and turns it into a closed polygon for
 * everything that works on vertices. GetBounds is the step that fills the inherited Polygon, in
 * world coordinates, so it must run after a geometry change before the vertices are read. Cursor
 * positions go the other way, from world to local units to the ellipse's own axes, where they
 * become a radius or an angle. The half axes are multiplied by the figure's scale; the centre is
 * not.
 */
#include "figures/Ellipse.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/ShapeForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomEllipse, TPolygonShape)
KX_DRAW_CLASS_INFO(TEllipse, TCustomEllipse)

TFloatPoint TurnedPoint(const TCustomFigure& f, double cx, double cy, double u, double v) {
  const TFloatPoint r = RotateVector({u, v}, f.Angle * kRadPerDeg);
  return {cx + r.X, cy + r.Y};
}

// Inverse of TurnedPoint for a cursor: the centre is subtracted before the turn is undone, because
// Angle turns about the centre and not about the local origin.
TFloatPoint OwnAxesPoint(const TCustomFigure& f, double cx, double cy, const TPoint& p) {
  TPoint q;
  f.WorldPointToLocal(p, q);
  return RotateVector({q.X - cx, q.Y - cy}, -f.Angle * kRadPerDeg);
}

double DirectionDegrees(const TCustomFigure& f, double cx, double cy, const TPoint& p) {
  TPoint q;
  f.WorldPointToLocal(p, q);
  return LineAngle({cx, cy}, PointToFloat(q)) / kRadPerDeg;
}

void DefineCentredFromPoints(TCustomFigure& f, TTxCollectBxdy* points,
                             const std::function<void(double cx, double cy, double w, double h)>& take) {
  if (!points || points->GetCount() < 2) return;
  const TTxPolygonBxdy *a = points->Vertex(0), *b = points->Vertex(1);
  // Each coordinate is rounded before the subtraction, but the midpoint is not: x values 0.4 and
  // 10.6 give a width of 11 - 0 = 11 and a centre at 5.5.
  const double w = std::fabs(double(Round(b->X)) - double(Round(a->X)));
  const double h = std::fabs(double(Round(b->Y)) - double(Round(a->Y)));
  WithUpdating(f, [&] { take((a->X + b->X) / 2, (a->Y + b->Y) / 2, w, h); });
  f.Changed();
}

void PlaceCentred(TCustomFigure& f, double& cx, double& cy, TCustomFigureSet* set) {
  const double k = set->GetScale();
  // Scaling and turning are about the set's local origin, so both come before the shift by Origin.
  // With scale 2, angle 0 and Origin (100, 0), a centre (10, 0) lands on (120, 0).
  const TFloatPoint r = RotateVector({k * cx, k * cy}, set->Angle * kRadPerDeg);
  cx = r.X + set->Origin.X;
  cy = r.Y + set->Origin.Y;
  f.Scale = k * f.Scale;
  f.Angle = set->Angle + f.Angle;
}

void MirrorCentred(TCustomFigure& f, double& cx, double& cy, const TFloatLine& axis, double axisAngle2) {
  const TFloatPoint m = MirrorPoint({cx, cy}, axis);
  cx = m.X;
  cy = m.Y;
  // Reflection takes a direction t to twice the axis direction minus t, so axisAngle2 must be that
  // doubled angle in degrees: 180 for a vertical axis, which takes an ellipse at 30 to 150.
  f.Angle = axisAngle2 - f.Angle;
}

TCustomEllipse::TCustomEllipse(TMyPersistent* owner) : TPolygonShape(owner) { KindName = Utf8ToAnsi("椭圆"); }

void TCustomEllipse::SetRadiusX(double v) { SetPositiveSize(*this, RadiusX, v); }

void TCustomEllipse::SetRadiusY(double v) { SetPositiveSize(*this, RadiusY, v); }

void TCustomEllipse::ReadData(TReader& reader) {
  TPolygonShape::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  RadiusX = reader.ReadFloat();
  RadiusY = reader.ReadFloat();
}

void TCustomEllipse::WriteData(TWriter& writer) {
  TPolygonShape::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(RadiusX);
  writer.WriteFloat(RadiusY);
}

void TCustomEllipse::GetBounds(TRect& r) {
  const double s = GetScale();
  Polygon.clear();
  for (Integer i = 0; i < 36; ++i) {
    const double t = 10 * i * kRadPerDeg;
    // Sine goes with the x half axis, so vertices 0, 9, 18 and 27 fall on the axis ends; Snap
    // relies on these indices.
    const TFloatPoint l = TurnedPoint(*this, X, Y, s * RadiusX * std::sin(t), s * RadiusY * std::cos(t));
    TFloatPoint w;
    LocalToWorld(l.X, l.Y, w);
    Polygon.push_back(FloatToPoint(w));
  }
  r = Rect(Polygon[0].X, Polygon[0].Y, Polygon[0].X, Polygon[0].Y);
  for (const TPoint& p : Polygon) {
    r.Left = std::min(r.Left, p.X);
    r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
}

void TCustomEllipse::GetHandle(Integer index, TPoint& p) {
  const double s = GetScale();
  const TFloatPoint d[4] = {{-s * RadiusX, 0}, {s * RadiusX, 0}, {0, s * RadiusY}, {0, -s * RadiusY}};
  if (index < 1 || index > 4) return;
  const TFloatPoint l = TurnedPoint(*this, X, Y, d[index - 1].X, d[index - 1].Y);
  TFloatPoint w;
  LocalToWorld(l.X, l.Y, w);
  p = FloatToPoint(w);
}

void TCustomEllipse::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  Invalidate();
  const TFloatPoint uv = OwnAxesPoint(*this, X, Y, p);
  // The centre stays put, so the opposite handle moves as well. At scale 2 a cursor 50 local units
  // out along the own x axis stores 25; a distance of 0 is refused by the setter and keeps the old
  // radius.
  if (index == 1 || index == 2) SetRadiusX(std::fabs(uv.X) / GetScale());
  if (index == 3 || index == 4) SetRadiusY(std::fabs(uv.Y) / GetScale());
}

void TCustomEllipse::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  // Directions of handles 1 to 4 at Angle 0, in GetHandle's order. DirectionDegrees still contains
  // the turn, so dragging handle 3 to direction 120 gives 120 - 90 = 30.
  static const double offset[4] = {180, 0, 90, 270};
  if (index < 1 || index > 4) return;
  Invalidate();
  SetAngle(DirectionDegrees(*this, X, Y, p) - offset[index - 1]);
}

void TCustomEllipse::ShowProperties(TDocView* view) { ShowEllipseProperties(this, view); }

void TCustomEllipse::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomEllipse::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

void TCustomEllipse::DefineFromPoints(TTxCollectBxdy* points) {
  DefineCentredFromPoints(*this, points, [&](double cx, double cy, double w, double h) {
    X = cx;
    Y = cy;
    RadiusX = w / 2;
    RadiusY = h / 2;
  });
}

void TCustomEllipse::ApplyPlacement(TCustomFigureSet* set) { PlaceCentred(*this, X, Y, set); }

void TCustomEllipse::Mirror(const TFloatLine& axis, double axisAngle2) { MirrorCentred(*this, X, Y, axis, axisAngle2); }

bool TCustomEllipse::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  TRect b;
  // Needed for the rebuilt Polygon, not for the box. The tests below return on the first hit, so
  // an axis end in range wins over the centre, and the centre over an edge.
  GetBounds(b);
  if (flags & 2)
    for (size_t i : {0, 9, 18, 27})
      if (SnapToVertex(snapPt, kind, p, i)) return true;
  if ((flags & 8) && SnapLocalPoint(*this, p, {X, Y}, 3, snapPt, kind)) return true;
  return (flags & 0x20) && SnapToPolygonEdges(snapPt, kind, p);
}

void TCustomEllipse::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomEllipse*>(dest);
  if (!d) return TPolygonShape::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->RadiusX = RadiusX;
    d->RadiusY = RadiusY;
    TPolygonShape::AssignTo(d);
  });
}

TDocItem* TEllipse::Clone() { return CloneFigure(this); }

}  // namespace kx
