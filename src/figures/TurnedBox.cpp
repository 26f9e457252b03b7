/*
 * Does the geometry of a box given by corner, size, scale and angle: finding and dragging its
 * handles, turning and mirroring it, and snapping to its outline. TTurnedBox holds references to
 * the position and size, so DragHandle and Mirror write straight into the caller's variables,
 * while S and Angle are its own copies. A caller that wants the mirrored angle must therefore take
 * it from Mirror's result.
 */
#include "figures/TurnedBox.h"

#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"

namespace kx {

TFloatPoint TTurnedBox::Handle(Integer index) const {
  const TFloatPoint r = RotateVector(BoxHandleOffset(index, S * W, S * H), Angle * kRadPerDeg);
  return {X + r.X, Y + r.Y};
}

void TTurnedBox::DragHandle(Integer index, const TFloatPoint& q) {
  const double t = Angle * kRadPerDeg;
  const TFloatPoint uv = RotateVector({q.X - X, q.Y - Y}, -t);
  // u and v are lengths along the box's axes with S included, as the corner shift needs; du and dv
  // are the same in units of W and H. With S 2, W 10, angle 0 and A at 0, dragging handle 8 to x =
  // 4 gives du 2, W 8 and A at 4, so the right side stays at 20.
  const double u = uv.X, v = uv.Y, du = u / S, dv = v / S;
  auto shiftA = [&](double a, double b) {
    const TFloatPoint d = RotateVector({a, b}, t);
    X += d.X;
    Y += d.Y;
  };
  switch (index) {
    case 1:
      if (du < W && dv < H) W -= du, H -= dv, X = q.X, Y = q.Y;
      break;
    case 2:
      if (dv < H) H -= dv, shiftA(0, v);
      break;
    case 3:
      if (du > 0 && dv < H) W = du, H -= dv, shiftA(0, v);
      break;
    case 4:
      if (du > 0) W = du;
      break;
    case 5:
      if (du > 0 && dv > 0) W = du, H = dv;
      break;
    case 6:
      if (dv > 0) H = dv;
      break;
    case 7:
      if (du < W && dv > 0) W -= du, H = dv, shiftA(u, 0);
      break;
    case 8:
      if (du < W) W -= du, shiftA(u, 0);
      break;
    default:
      break;
  }
}

double TTurnedBox::TurnAngle(Integer index, const TFloatPoint& q, double current) const {
  const TFloatPoint a{X, Y};
  // Unturned, both handles lie straight along the box's X axis from A, so there is no angle of
  // their own to subtract.
  if (index == 2 || index == 3) return LineAngle(a, q) / kRadPerDeg;
  if (index < 4 || index > 8) return current;
  const TFloatPoint o = BoxHandleOffset(index, S * W, S * H);
  return (LineAngle(a, q) - LineAngle(a, {X + o.X, Y + o.Y})) / kRadPerDeg;
}

double TTurnedBox::Mirror(const TFloatLine& axis, double axisAngle2) {
  TFloatPoint half = RotateVector({S * W / 2, S * H / 2}, Angle * kRadPerDeg);
  const TFloatPoint m = MirrorPoint({X + half.X, Y + half.Y}, axis);
  // The centre had to be reflected with the old angle first. The corner is then found back from it
  // with the new one, because a mirrored A would be a different corner of the new box.
  Angle = axisAngle2 - Angle;
  half = RotateVector({S * W / 2, S * H / 2}, Angle * kRadPerDeg);
  X = m.X - half.X;
  Y = m.Y - half.Y;
  return Angle;
}

bool HitInBounds(TCustomFigure& f, const TFloatPoint& p) {
  TRect r;
  f.GetBounds(r);
  TPoint q;
  if (!CheckedWorldPoint(p, q)) return false;
  return q.X >= r.Left && q.X <= r.Right && q.Y >= r.Top && q.Y <= r.Bottom;
}

bool SnapToQuad(const TCustomFigure& f, const TFloatPoint c[4], TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                Byte flags) {
  auto accept = [&](const TFloatPoint& local, Byte k) {
    TFloatPoint w;
    f.LocalToWorld(local.X, local.Y, w);
    if (!f.InSnapRange(p, w)) return false;
    snapPt = w;
    kind = k;
    return true;
  };
  if (flags & 2)
    for (int i = 0; i < 4; ++i)
      if (accept(c[i], 1)) return true;
  if (flags & 4)
    for (int i = 0; i < 4; ++i)
      if (accept({(c[i].X + c[(i + 1) % 4].X) / 2, (c[i].Y + c[(i + 1) % 4].Y) / 2}, 2)) return true;
  // Comes last because corners and middles also lie on the sides and would otherwise be reported
  // as kind 5.
  if (flags & 0x20)
    for (int i = 0; i < 4; ++i) {
      TFloatPoint foot;
      if (f.SnapToSegment(p, c[i], c[(i + 1) % 4], foot)) {
        snapPt = foot;
        kind = 5;
        return true;
      }
    }
  return false;
}

void PlaceBoxCorner(double& x, double& y, const TCustomFigureSet* set) {
  const double k = set->GetScale();
  const TFloatPoint r = RotateVector({k * x, k * y}, set->Angle * kRadPerDeg);
  x = r.X + set->Origin.X;
  y = r.Y + set->Origin.Y;
}

}  // namespace kx
