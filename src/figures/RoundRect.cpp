/*
 * Describes a rounded rectangle by its centre, full sizes and corner radii, and samples it into a
 * polygon. GetBounds does two jobs: it returns the box and rebuilds Polygon. Offsets u and v are
 * scaled distances from the centre along the figure's own axes; World and TurnedPoint turn them
 * into positions, and OwnAxesPoint goes the other way for the cursor. Reading, resizing and radius
 * dragging each hold the radii to at most half the size.
 */
#include "figures/RoundRect.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/Ellipse.h"
#include "figures/FigureKind.h"
#include "figures/forms/ShapeForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomRoundRect, TPolygonShape)
KX_DRAW_CLASS_INFO(TmyRoundRect, TCustomRoundRect)

TCustomRoundRect::TCustomRoundRect(TMyPersistent* owner) : TPolygonShape(owner) {
  KindName = Utf8ToAnsi("圆角矩形");
}

void TCustomRoundRect::ReadData(TReader& reader) {
  TPolygonShape::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  RadiusX = reader.ReadFloat();
  RadiusY = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  // The corner radii are at most half the size, as the form keeps them; a damaged record's
  // larger radius would put the corner arcs far outside the figure.
  RadiusX = std::min(RadiusX, Width / 2);
  // The caps need the sizes, so they follow the last read.
  RadiusY = std::min(RadiusY, Height / 2);
}

void TCustomRoundRect::WriteData(TWriter& writer) {
  TPolygonShape::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(RadiusX);
  writer.WriteFloat(RadiusY);
  writer.WriteFloat(Width);
  writer.WriteFloat(Height);
}

TFloatPoint TCustomRoundRect::World(double u, double v) const {
  const TFloatPoint l = TurnedPoint(*this, X, Y, u, v);
  TFloatPoint w;
  LocalToWorld(l.X, l.Y, w);
  return w;
}

// The box is taken from the unrounded corners, so on a turned figure it can reach past the rounded
// outline.
void TCustomRoundRect::GetBounds(TRect& r) {
  const double s = GetScale(), a = Width / 2, b = Height / 2;
  bool first = true;
  for (const TFloatPoint& d : {TFloatPoint{-a, -b}, TFloatPoint{a, -b}, TFloatPoint{a, b}, TFloatPoint{-a, b}}) {
    const TPoint p = FloatToPoint(World(s * d.X, s * d.Y));
    if (first) r = Rect(p.X, p.Y, p.X, p.Y);
    first = false;
    r.Left = std::min(r.Left, p.X);
    r.Right = std::max(r.Right, p.X);
    r.Top = std::min(r.Top, p.Y);
    r.Bottom = std::max(r.Bottom, p.Y);
  }
  // Ten vertices on each corner arc, the corners' centres at (+-(a - rx), +-(b - ry)).
  Polygon.clear();
  const double sx[4] = {1, -1, -1, 1}, sy[4] = {1, 1, -1, -1};
  for (Integer k = 0; k < 4; ++k)
    for (Integer j = 0; j < 10; ++j) {
      // j from 0 to 9 covers both ends of the quarter, and the straight sides appear as the joins
      // between corners. With size 100 x 60, radii 10 and scale 1, corner 0 runs from (50, 20) to
      // (40, 30) and corner 1 starts at (-40, 30).
      const double t = (90 * k + 10 * j) * kRadPerDeg;
      const double u = s * (RadiusX * std::cos(t) + sx[k] * (a - RadiusX));
      const double v = s * (RadiusY * std::sin(t) + sy[k] * (b - RadiusY));
      Polygon.push_back(FloatToPoint(World(u, v)));
    }
}

// Odd handles up to 7 are corners and even ones sides, going round from (-a, -b); 9 is the centre
// of the arc at (a, -b), which is (40, -20) for size 100 x 60 with radii 10. Any other index also
// reaches the default, so GetHandle checks the range first.
TFloatPoint TCustomRoundRect::HandleOffset(Integer index) const {
  const double s = GetScale(), a = s * Width / 2, b = s * Height / 2;
  switch (index) {
    case 1: return {-a, -b};
    case 2: return {0, -b};
    case 3: return {a, -b};
    case 4: return {a, 0};
    case 5: return {a, b};
    case 6: return {0, b};
    case 7: return {-a, b};
    case 8: return {-a, 0};
    default: return {a - s * RadiusX, -(b - s * RadiusY)};
  }
}

void TCustomRoundRect::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > 9) return;
  const TFloatPoint d = HandleOffset(index);
  p = FloatToPoint(World(d.X, d.Y));
}

// The centre stays put, so the cursor's distance from it is half the new size: handle 4 at u 70,
// scale 1, makes Width 140. A distance below the scaled radius is ignored on that axis, which
// keeps the radius within half the size.
void TCustomRoundRect::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  Invalidate();
  const TFloatPoint uv = OwnAxesPoint(*this, X, Y, p);
  const double s = GetScale(), u = std::fabs(uv.X), v = std::fabs(uv.Y);
  const bool sizesWidth = index == 4 || index == 8 || (index % 2 == 1 && index < 9);
  const bool sizesHeight = index == 2 || index == 6 || (index % 2 == 1 && index < 9);
  if (sizesWidth && u >= s * RadiusX) Width = 2 * u / s;
  if (sizesHeight && v >= s * RadiusY) Height = 2 * v / s;
  if (index == 9) {
    const double a = Width / 2, b = Height / 2;
    // With half width 50, u 35 gives radius 15, while u 120 gives 70 and is refused. The two axes
    // are judged separately.
    const double rx = std::fabs(s * a - u) / s, ry = std::fabs(s * b - v) / s;
    if (rx <= a) RadiusX = rx;
    if (ry <= b) RadiusY = ry;
  }
  Changed();
}

void TCustomRoundRect::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  if (index < 1 || index > 8) return;
  Invalidate();
  const double d = DirectionDegrees(*this, X, Y, p);
  // The handle's direction in the unrotated figure: a corner's by its offset, a side's fixed.
  static const double sides[4] = {270, 0, 90, 180};
  // The new angle is the cursor's direction less the handle's own: handle 4 (own 0) with the
  // cursor at 30 degrees gives 30, and handle 2 (own 270) with 300 also gives 30.
  SetAngle(index % 2 == 0 ? d - sides[index / 2 - 1] : d - LineAngle({0, 0}, HandleOffset(index)) / kRadPerDeg);
}

void TCustomRoundRect::ShowProperties(TDocView* view) { ShowRoundRectProperties(this, view); }

void TCustomRoundRect::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomRoundRect::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

void TCustomRoundRect::DefineFromPoints(TTxCollectBxdy* points) {
  DefineCentredFromPoints(*this, points, [&](double cx, double cy, double w, double h) {
    X = cx;
    Y = cy;
    Width = w;
    Height = h;
    // A quarter of each size stays within the limit of half: 80 x 40 starts with radii 20 and 10.
    RadiusX = w / 4;
    RadiusY = h / 4;
  });
}

void TCustomRoundRect::ApplyPlacement(TCustomFigureSet* set) { PlaceCentred(*this, X, Y, set); }

void TCustomRoundRect::Mirror(const TFloatLine& axis, double axisAngle2) {
  MirrorCentred(*this, X, Y, axis, axisAngle2);
}

bool TCustomRoundRect::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  TRect bounds;
  // Called to rebuild Polygon for the edge snap at the end; the bounds themselves are not used.
  GetBounds(bounds);
  const double s = GetScale(), a = Width / 2, b = Height / 2, ea = s * (a - RadiusX), eb = s * (b - RadiusY);
  auto accept = [&](double u, double v, Byte k) {
    return SnapLocalPoint(*this, p, TurnedPoint(*this, X, Y, u, v), k, snapPt, kind);
  };
  // The eight points where sides meet arcs come first, then the side midpoints, then the edges, so
  // a distinct point wins over the edge it lies on.
  if (flags & 2) {
    const TFloatPoint ends[8] = {{-ea, -s * b}, {ea, -s * b}, {-ea, s * b}, {ea, s * b},
                                 {s * a, -eb},  {s * a, eb},  {-s * a, -eb}, {-s * a, eb}};
    for (const TFloatPoint& e : ends)
      if (accept(e.X, e.Y, 1)) return true;
  }
  if (flags & 4)
    for (const TFloatPoint& m : {TFloatPoint{0, -s * b}, TFloatPoint{s * a, 0}, TFloatPoint{0, s * b}, TFloatPoint{-s * a, 0}})
      if (accept(m.X, m.Y, 2)) return true;
  return (flags & 0x20) && SnapToPolygonEdges(snapPt, kind, p);
}

void TCustomRoundRect::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomRoundRect*>(dest);
  if (!d) return TPolygonShape::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->RadiusX = RadiusX;
    d->RadiusY = RadiusY;
    d->Width = Width;
    d->Height = Height;
    TPolygonShape::AssignTo(d);
  });
}

TDocItem* TmyRoundRect::Clone() { return CloneFigure(this); }

}  // namespace kx
