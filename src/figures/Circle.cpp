/*
 * Keeps a circle as a local centre and a radius that is multiplied by GetScale wherever its size
 * is needed. GetBounds turns both into one whole-unit world box, and painting and the two region
 * methods start from that box, so they agree on the shape. Hit testing and snapping go back to the
 * unrounded centre and radius.
 */
#include "figures/Circle.h"

#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/ShapeForms.h"
#include "platform/graphics/Region.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomCircle, TCustomFigure)
KX_DRAW_CLASS_INFO(TCircle, TCustomCircle)

TCustomCircle::TCustomCircle(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("圆形"); }

void TCustomCircle::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Radius = reader.ReadFloat();
}

void TCustomCircle::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(Radius);
}

void TCustomCircle::GetBounds(TRect& r) {
  TFloatPoint c;
  LocalToWorld(X, Y, c);
  const TPoint p = FloatToPoint(c);
  // The radius is converted on its own and not as a difference of two corners, so the box stays
  // square about the converted centre. World centre (10, 5) and world radius 3 give left 7, top 2,
  // right 13, bottom 8.
  const Integer rr = FloatToPoint({LocalLengthToWorld(GetScale() * Radius), 0}).X;
  r = Rect(p.X - rr, p.Y - rr, p.X + rr, p.Y + rr);
}

void TCustomCircle::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > 4) return;
  const double r = GetScale() * Radius, q = kPi / 2;
  TFloatPoint w;
  // The cosines, a quarter turn apart, yield 0 or plus or minus 1: index 1 is at (-r, 0), 2 at (0,
  // -r), 3 at (r, 0) and 4 at (0, r) from the centre.
  LocalToWorld(X + r * std::cos((index + 1) * q), Y + r * std::cos(index * q), w);
  p = FloatToPoint(w);
}

// The handles all act alike, so the index is ignored: the cursor's distance from the centre
// becomes the new size. Dividing by the scale undoes the later multiplication; a distance of 10 at
// scale 2 is stored as 5.
void TCustomCircle::MoveHandle(Integer, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  Invalidate();
  Radius = VectorLength(PointDelta({X, Y}, PointToFloat(q))) / GetScale();
  Changed();
}

void TCustomCircle::ShowProperties(TDocView* view) { ShowCircleProperties(this, view); }

void TCustomCircle::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomCircle::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

void TCustomCircle::DrawCircle(TCanvas* canvas, const TRect& b, bool fill) {
  // The canvas ellipse serves just the filled shape with a solid pen of width 1. Other cases go
  // through a polygon with a corner every 6 degrees; its 61st point repeats the first and closes
  // it.
  if (fill && Pen.GetStyle() == psSolid && Pen.GetWidth() == 1) return canvas->Ellipse(b);
  const double cx = (b.Left + b.Right) / 2.0, cy = (b.Top + b.Bottom) / 2.0, r = (b.Bottom - b.Top) / 2.0;
  std::vector<TPoint> pts;
  for (Integer i = 0; i <= 60; ++i)
    pts.push_back(FloatToPoint({cx + r * std::cos(6 * i * kRadPerDeg), cy + r * std::sin(6 * i * kRadPerDeg)}));
  PaintClosedPolygon(canvas, pts, Brush.GetStyle(), Pen.GetStyle(), fill);
}

void TCustomCircle::Paint(TDrawContext ctx) {
  TRect b;
  GetBounds(b);
  PaintFilledShape(*this, ctx, b, [&](bool fill) { DrawCircle(ctx.Canvas, b, fill); });
}

std::unique_ptr<TRegion> TCustomCircle::GetRegion() {
  TRect b;
  GetBounds(b);
  return std::make_unique<TRegion>(TRegion::CreateEllipse(b.Left, b.Top, b.Right, b.Bottom));
}

std::unique_ptr<TRegion> TCustomCircle::GetDeviceRegion(TCanvas* dc) {
  TRect b;
  GetBounds(b);
  TPoint corners[2] = {Point(b.Left, b.Top), Point(b.Right, b.Bottom)};
  // The mapping to device units can flip an axis, leaving the top below the bottom, so the
  // rectangle is put in order before the region is made.
  dc->LPtoDP(corners, 2);
  TRect d = Rect(corners[0].X, corners[0].Y, corners[1].X, corners[1].Y);
  NormalizeRect(d, 0);
  return std::make_unique<TRegion>(TRegion::CreateEllipse(d.Left, d.Top, d.Right, d.Bottom));
}

// Compares in local units and accepts the whole disc including the rim, whether or not the circle
// is filled.
bool TCustomCircle::HitTest(const TFloatPoint& p, double) {
  TFloatPoint q;
  WorldToLocal(p.X, p.Y, q);
  return VectorLength(PointDelta({X, Y}, q)) <= GetScale() * Radius;
}

// The first vertex is the centre, the second a point on the rim: (1, 1) and (4, 5) give radius 5.
// Another number of vertices changes nothing.
void TCustomCircle::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() != 2) return;
  const TFloatPoint a{points->Vertex(0)->X, points->Vertex(0)->Y}, b{points->Vertex(1)->X, points->Vertex(1)->Y};
  WithUpdating(*this, [&] {
    X = a.X;
    Y = a.Y;
    Radius = VectorLength(PointDelta(a, b));
  });
  Changed();
}

// The centre is multiplied by the set's scale, while Radius stays as stored and grows through
// Scale; multiplying it here too would count the scale twice. With scale 2, angle 0 and origin
// (10, 0) the centre (3, 4) moves to (16, 8).
void TCustomCircle::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale();
  const TFloatPoint r = RotateVector({k * X, k * Y}, set->Angle * kRadPerDeg);
  X = r.X + set->Origin.X;
  Y = r.Y + set->Origin.Y;
  Scale = k * Scale;
}

// A reflected circle keeps its size and has no direction, so moving the centre is enough and the
// axis angle is not needed.
void TCustomCircle::Mirror(const TFloatLine& axis, double) {
  const TFloatPoint m = MirrorPoint({X, Y}, axis);
  X = m.X;
  Y = m.Y;
}

bool TCustomCircle::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  TFloatPoint c;
  LocalToWorld(X, Y, c);
  const double r = LocalLengthToWorld(GetScale() * Radius);
  auto accept = [&](const TFloatPoint& w, Byte k) {
    if (!InSnapRange(p, w)) return false;
    snapPt = w;
    kind = k;
    return true;
  };
  // The four outermost points are tried first; they also lie on the rim, whose general test at the
  // end would report kind 5 for them.
  if (flags & 2)
    for (const TFloatPoint& d : {TFloatPoint{r, 0}, TFloatPoint{-r, 0}, TFloatPoint{0, r}, TFloatPoint{0, -r}})
      if (accept({c.X + d.X, c.Y + d.Y}, 1)) return true;
  if ((flags & 8) && accept(c, 3)) return true;
  if ((flags & 0x10) && view && view->DrawingInProgress) {
    // The two points where lines from the reference point touch the circle.
    const TFloatPoint d = PointDelta(c, PointToFloat(view->LastFixedPoint));
    const double cc = d.X * d.X + d.Y * d.Y;
    // From inside the circle no tangent exists and the root below would be of a negative number.
    // The second condition prevents a division by zero when the radius is 0 and the reference
    // point is the centre.
    if (cc >= r * r && cc > 0) {
      const double h = r * std::sqrt(cc - r * r);
      for (double sign : {1.0, -1.0}) {
        // Offsets from the centre, rounded to whole units. With r = 3 and d = (5, 0), cc is 25 and
        // h is 3 * 4 = 12, giving (1.8, -2.4) and (1.8, 2.4), rounded to (2, -2) and (2, 2).
        const double ox = double(Round((r * r * d.X + sign * h * d.Y) / cc));
        const double oy = double(Round((r * r * d.Y - sign * h * d.X) / cc));
        if (accept({c.X + ox, c.Y + oy}, 4)) return true;
      }
    }
  }
  if (flags & 0x20) {
    TFloatPoint local;
    // Unlike the tests above, this one works in local units, so the cursor is converted and the
    // radius is taken without the world conversion.
    WorldToLocal(p.X, p.Y, local);
    if (SnapToArc(local, {X, Y}, GetScale() * Radius, 0, 2 * kPi, snapPt)) {
      kind = 5;
      return true;
    }
  }
  return false;
}

void TCustomCircle::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomCircle*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->Radius = Radius;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TCircle::Clone() { return CloneFigure(this); }

}  // namespace kx
