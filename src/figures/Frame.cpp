/*
 * Does the arithmetic of an upright frame that is stored as origin and unscaled size.
 * TFrameGeometry works purely in local units and gets the scale as an argument, while the free
 * functions add the owning figure's scale, its world conversion and its change protocol. Bounds,
 * handles and snapping all rest on the same rule: the far side lies at origin plus scale times
 * size.
 */
#include "figures/Frame.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

TFloatPoint TFrameGeometry::HandlePoint(Integer index, double s) const {
  const double w = s * Width, h = s * Height;
  // Fractions of the scaled width and height for handles 1 to 8. A 1000 by 1000 frame at scale 2
  // has handle 4 at (X + 2000, Y + 1000).
  static const double fx[8] = {0, 0.5, 1, 1, 1, 0.5, 0, 0}, fy[8] = {0, 0, 0, 0.5, 1, 1, 1, 0.5};
  if (index < 1 || index > 8) return {X, Y};
  return {X + fx[index - 1] * w, Y + fy[index - 1] * h};
}

void TFrameGeometry::DragHandle(Integer index, double px, double py, double s) {
  // Both offsets are taken from the old origin, before a case moves it, and are in unscaled units
  // like Width and Height. Example for handle 8: X = 100, Width = 50, scale 2, so the right side
  // is at 200. Dragged to 120, dx is 10, Width becomes 40 and X 120, and the right side is still
  // 120 + 80 = 200.
  const double dx = (px - X) / s, dy = (py - Y) / s;
  switch (index) {
    case 1:
      if (dx < Width && dy < Height) Width -= dx, Height -= dy, X = px, Y = py;
      break;
    case 2:
      if (dy < Height) Height -= dy, Y = py;
      break;
    case 3:
      if (dx > 0 && dy < Height) Width = dx, Height -= dy, Y = py;
      break;
    case 4:
      if (dx > 0) Width = dx;
      break;
    case 5:
      if (dx > 0 && dy > 0) Width = dx, Height = dy;
      break;
    case 6:
      if (dy > 0) Height = dy;
      break;
    case 7:
      if (dx < Width && dy > 0) Width -= dx, Height = dy, X = px;
      break;
    case 8:
      if (dx < Width) Width -= dx, X = px;
      break;
    default:
      break;
  }
}

void TFrameGeometry::Corners(double s, TFloatPoint c[4]) const {
  // The odd handles 1, 3, 5 and 7 are the corners; SnapToFrame takes the even ones as side
  // middles.
  for (Integer i = 0; i < 4; ++i) c[i] = HandlePoint(1 + 2 * i, s);
}

TRect FrameBounds(const TCustomFigure& f, const TFrameGeometry& g) {
  const double s = f.GetScale();
  TFloatPoint a, b;
  f.LocalToWorld(g.X, g.Y, a);
  f.LocalToWorld(g.X + s * g.Width, g.Y + s * g.Height, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  return Rect(pa.X, pa.Y, pb.X, pb.Y);
}

TPoint FrameHandle(const TCustomFigure& f, const TFrameGeometry& g, Integer index) {
  const TFloatPoint q = g.HandlePoint(index, f.GetScale());
  TFloatPoint w;
  f.LocalToWorld(q.X, q.Y, w);
  return FloatToPoint(w);
}

void MoveFrameTo(TCustomFigure& f, TFrameGeometry& g, double x, double y) {
  ChangeGeometry(f, [&] {
    g.X = x;
    g.Y = y;
  });
}

bool SnapToFrame(const TCustomFigure& f, const TFrameGeometry& g, TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                 Byte flags) {
  const double s = f.GetScale();
  TFloatPoint c[4];
  g.Corners(s, c);
  if (flags & 2)
    for (const TFloatPoint& q : c)
      if (SnapLocalPoint(f, p, q, 1, snapPt, kind)) return true;
  if (flags & 4)
    for (Integer i = 0; i < 4; ++i)
      if (SnapLocalPoint(f, p, g.HandlePoint(2 + 2 * i, s), 2, snapPt, kind)) return true;
  if (flags & 0x20)
    for (Integer i = 0; i < 4; ++i)
      if (f.SnapToSegment(p, c[i], c[(i + 1) % 4], snapPt)) {
        kind = 5;
        return true;
      }
  return false;
}

bool FrameFromPoints(TTxCollectBxdy* points, TFrameGeometry& g) {
  if (!points || points->GetCount() < 2) return false;
  const double x1 = double(Round(points->Vertex(0)->X)), y1 = double(Round(points->Vertex(0)->Y));
  const double x2 = double(Round(points->Vertex(1)->X)), y2 = double(Round(points->Vertex(1)->Y));
  // The smaller coordinates become the origin, so the picks may come in either order: (30.2, 5)
  // and (10, 25.4) give origin (10, 5) and size 20 by 20.
  g.X = std::min(x1, x2);
  g.Y = std::min(y1, y2);
  g.Width = std::fabs(x2 - x1);
  g.Height = std::fabs(y2 - y1);
  return true;
}

void PlaceFrameOrigin(TFrameGeometry& g, TCustomFigureSet* set) {
  const double k = set->GetScale();
  // The set's angle moves the origin but leaves the sides upright. Width and Height are not
  // touched either, so the caller has to multiply the set's scale into the figure's own.
  const TFloatPoint r = RotateVector({k * g.X, k * g.Y}, set->Angle * kRadPerDeg);
  g.X = r.X + set->Origin.X;
  g.Y = r.Y + set->Origin.Y;
}

}  // namespace kx
