/*
 * Turns picked points into a smooth curve and serves painting, hit testing and snapping from one
 * sampled polyline. Points, in local whole units, is the lasting data; Rebuild carries it to world
 * coordinates, loads the spline, solves it and fills Samples. Rebuild runs from GetBounds, and
 * from HitTest when there are no samples yet, while Paint and Snap use the samples they find.
 * GetBounds therefore has to run after a change to Points before the new curve can be drawn.
 */
#include "figures/Bezier.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/CurveForms.h"
#include "platform/controls/Dialogs.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomBezier, TCustomFigure)
KX_DRAW_CLASS_INFO(TPolyBezier, TCustomBezier)

// ---- TBSpline ----

void TBSpline::Clear() {
  Count = 0;
  Solved = false;
}

// Index 0 is reserved for the reflected start, so the first point goes to entry 1. The reflection
// is redone after each point because the last point and its neighbour have changed.
void TBSpline::AddPoint(const TFloatPoint& p) {
  if (Count >= MaxPoints) {
    MessageBox("样条曲线已达到最大端点数！", "信息", MB_OK | MB_ICONWARNING);
    return;
  }
  Points[Count + 1] = p;
  ++Count;
  ReflectEnds();
}

// With Points[0] = 2a - b the weights at the start give (2a - b) / 6 + 2a / 3 + b / 6 = a, so the
// curve begins exactly on the first point; the far end works the same way. Two points thus give a
// straight line without solving.
void TBSpline::ReflectEnds() {
  if (Count < 2) return;
  const TFloatPoint &a = Points[1], &b = Points[2], &y = Points[Count], &z = Points[Count - 1];
  Points[0] = {2 * a.X - b.X, 2 * a.Y - b.Y};
  Points[Count + 1] = {2 * y.X - z.X, 2 * y.Y - z.Y};
}

// Solves a linear system for control points whose weighted sums hit the data points. For three
// points with x = 0, 6, 0 the middle row gives (6 - 0) / (2/3) = 9, and PointAt(0.5) returns 2/3 *
// 9 = 6 again.
void TBSpline::Solve() {
  const Integer n = Count;
  // A second pass would take the control points for data points and bend the curve further; Clear
  // resets the flag.
  if (n < 3 || Solved) return;
  // Rows 1 and n fix the ends; inner rows weigh the neighbours 1/6, 2/3, 1/6 (single precision).
  std::vector<float> a(size_t(n * n), 0.0f);
  auto at = [&](Integer row, Integer col) -> float& { return a[size_t((row - 1) * n + (col - 1))]; };
  std::vector<TFloatPoint> d(Points + 1, Points + 1 + n);
  at(1, 1) = at(n, n) = 1.0f;
  for (Integer k = 2; k < n; ++k) {
    at(k, k - 1) = at(k, k + 1) = 1.0f / 6;
    at(k, k) = 2.0f / 3;
  }
  // A point equal to both neighbours: the three rows become identity rows (a corner).
  auto same = [](const TFloatPoint& p, const TFloatPoint& q) {
    return std::fabs(p.X - q.X) < 1e-5 && std::fabs(p.Y - q.Y) < 1e-5;
  };
  // The test reads the data in d, which is still unchanged here, so overlapping runs of equal
  // points are all found whatever rows were already replaced.
  for (Integer k = 2; k < n; ++k)
    if (same(d[size_t(k - 1)], d[size_t(k - 2)]) && same(d[size_t(k - 1)], d[size_t(k)]))
      for (Integer r = k - 1; r <= k + 1; ++r)
        for (Integer c = 1; c <= n; ++c) at(r, c) = r == c ? 1.0f : 0.0f;
  // Gaussian elimination without row exchange: an inner diagonal of 2/3 outweighs its two
  // neighbours of 1/6, so no pivot becomes zero. The matrix has no entries beyond column k + 1 in
  // row k, which is why the back substitution needs one neighbour.
  for (Integer m = 1; m <= n; ++m)
    for (Integer i = m + 1; i <= n; ++i) {
      if (at(i, m) == 0.0f) continue;
      const float f = at(i, m) / at(m, m);
      for (Integer c = m; c <= n; ++c) at(i, c) -= f * at(m, c);
      d[size_t(i - 1)].X -= f * d[size_t(m - 1)].X;
      d[size_t(i - 1)].Y -= f * d[size_t(m - 1)].Y;
    }
  Points[n] = {d[size_t(n - 1)].X / at(n, n), d[size_t(n - 1)].Y / at(n, n)};
  for (Integer k = n - 1; k >= 1; --k) {
    const TFloatPoint& next = Points[k + 1];
    Points[k] = {(d[size_t(k - 1)].X - at(k, k + 1) * next.X) / at(k, k),
                 (d[size_t(k - 1)].Y - at(k, k + 1) * next.Y) / at(k, k)};
  }
  ReflectEnds();
  Solved = true;
}

// Entry j has its peak at s = j - 1 and reaches less than 2 to either side. With Count = 5 and t =
// 0.5, s is 2: entry 3 weighs 2/3, entries 2 and 4 weigh 1/6, and the rest drop out. The loop from
// c - 2 to c + 3 covers that reach however a half is rounded.
TFloatPoint TBSpline::PointAt(double t) const {
  const double s = t * (Count - 1);
  const Int64 c = Round(s);
  TFloatPoint sum;
  for (Int64 j = c - 2; j <= c + 3; ++j) {
    if (j < 0 || j > Count + 1) continue;
    const double dd = std::fabs(s - double(j - 1));
    double w;
    if (dd < 1)
      w = 2.0 / 3 - dd * dd + dd * dd * dd / 2;
    else if (dd < 2)
      w = (2 - dd) * (2 - dd) * (2 - dd) / 6;
    else
      continue;
    sum.X += w * Points[j].X;
    sum.Y += w * Points[j].Y;
  }
  return sum;
}

// ---- TCustomBezier ----

TCustomBezier::TCustomBezier(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("样条曲线"); }

void TCustomBezier::SetPoints(const std::vector<TPoint>& points) {
  Points = points;
  Changed();
}

void TCustomBezier::AddPoint(const TPoint& p) {
  if (Integer(Points.size()) >= TBSpline::MaxPoints) return;
  Invalidate();
  TPoint q;
  WorldPointToLocal(p, q);
  Points.push_back(q);
  Changed();
}

void TCustomBezier::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  const Integer n = reader.ReadInteger();
  // Refused before Points is cleared, so a bad count leaves the former points in place.
  if (n < 0) throw EReadError(SInvalidPropertyValue);
  // The stream runs out before a count larger than its data is reached.
  Points.clear();
  for (Integer i = 0; i < n; ++i) {
    // x is read in a statement of its own because C++ does not fix the order in which arguments
    // are evaluated; two reads inside one call could swap the coordinates.
    const Integer x = reader.ReadInteger();
    Points.push_back(Point(x, reader.ReadInteger()));
  }
}

void TCustomBezier::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteInteger(Integer(Points.size()));
  for (const TPoint& p : Points) {
    writer.WriteInteger(p.X);
    writer.WriteInteger(p.Y);
  }
}

void TCustomBezier::Rebuild() {
  Spline.Clear();
  // A stored curve of more points is built from its first 50 (quietly: this runs on every paint).
  const size_t n = std::min(Points.size(), size_t(TBSpline::MaxPoints));
  for (size_t i = 0; i < n; ++i) {
    TPoint w;
    LocalPointToWorld(Points[i], w);
    Spline.AddPoint(PointToFloat(w));
  }
  Spline.Solve();
  Samples.clear();
  if (Spline.Count < 2) return;
  // 201 samples over 200 steps include both t = 0 and t = 1, so the polyline reaches the first and
  // the last point.
  for (Integer i = 0; i < SampleCount; ++i) Samples.push_back(Spline.PointAt(i / 200.0));
}

// Measures the samples and not the picked points, since the curve can bulge beyond them. With
// fewer than two points, or a corner that CheckedWorldPoint rejects, the result is the empty
// rectangle.
void TCustomBezier::GetBounds(TRect& r) {
  Rebuild();
  r = TRect{};
  if (Samples.empty()) return;
  TFloatPoint lo = Samples[0], hi = Samples[0];
  for (const TFloatPoint& s : Samples) {
    lo = {std::min(lo.X, s.X), std::min(lo.Y, s.Y)};
    hi = {std::max(hi.X, s.X), std::max(hi.Y, s.Y)};
  }
  TPoint a, b;
  if (!CheckedWorldPoint(lo, a) || !CheckedWorldPoint(hi, b)) return;
  r = Rect(a.X, a.Y, b.X, b.Y);
}

// Handles count from 1; an index out of range leaves p untouched.
void TCustomBezier::GetHandle(Integer index, TPoint& p) {
  if (index >= 1 && index <= Integer(Points.size())) LocalPointToWorld(Points[size_t(index - 1)], p);
}

void TCustomBezier::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  Invalidate();
  if (index < 1 || index > Integer(Points.size())) return;
  WorldPointToLocal(p, Points[size_t(index - 1)]);
  Changed();
}

void TCustomBezier::ShowProperties(TDocView* view) { ShowBezierProperties(this, view); }

void TCustomBezier::MoveBy(TDocView*, double dx, double dy) {
  // The shift is rounded once and applied to all points alike, so the shape is kept exactly. A
  // shift of 0.4 local units rounds to 0 and moves nothing.
  const Integer ix = Integer(Round(WorldLengthToLocal(dx))), iy = Integer(Round(WorldLengthToLocal(dy)));
  ChangeGeometry(*this, [&] {
    for (TPoint& p : Points) p = Point(p.X + ix, p.Y + iy);
  });
}

void TCustomBezier::Paint(TDrawContext ctx) {
  if (Pen.GetStyle() == psClear || Points.size() < 2 || Samples.size() < 2) return;
  std::vector<TPoint> pts;
  for (const TFloatPoint& s : Samples) {
    TPoint q;
    // One sample that cannot be converted cancels the whole stroke, so no partial curve appears.
    if (!CheckedWorldPoint(s, q)) return;
    pts.push_back(q);
  }
  StrokePixels(ctx.Canvas, Pen.GetStyle(), pts);
}

// Measures the distance to the sample points in world units, with a fixed limit of 4 that does not
// follow the zoom.
bool TCustomBezier::HitTest(const TFloatPoint& p, double) {
  if (Points.size() < 2) return false;
  if (Samples.empty()) Rebuild();
  for (const TFloatPoint& s : Samples)
    if (VectorLength(PointDelta(p, s)) < 4) return true;
  return false;
}

void TCustomBezier::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale(), phi = set->Angle * kRadPerDeg;
  for (TPoint& p : Points) {
    // Scale first, then rotation, then the origin: with scale 2, angle 0 and origin (10, 0) the
    // point (3, 4) becomes (16, 8). The result is rounded to whole units again.
    const TFloatPoint r = RotateVector({k * p.X, k * p.Y}, phi);
    p = FloatToPoint({r.X + set->Origin.X, r.Y + set->Origin.Y});
  }
  Scale = k * Scale;
  Recalculate();
}

void TCustomBezier::Mirror(const TFloatLine& axis, double) {
  for (TPoint& p : Points) p = FloatToPoint(MirrorPoint(PointToFloat(p), axis));
}

bool TCustomBezier::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  // Picked points are tried before the curve, which also runs through them and would otherwise win
  // with kind 5. Within either group the first match counts, not the nearest.
  if (flags & 2)
    for (const TPoint& q : Points) {
      TPoint w;
      LocalPointToWorld(q, w);
      if (InSnapRange(p, PointToFloat(w))) {
        snapPt = PointToFloat(w);
        kind = 1;
        return true;
      }
    }
  if ((flags & 0x20) && Points.size() >= 2)
    for (const TFloatPoint& s : Samples)
      if (InSnapRange(p, s)) {
        snapPt = s;
        kind = 5;
        return true;
      }
  return false;
}

void TCustomBezier::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomBezier*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // Spline and Samples are not copied; the target derives its own from the points.
  WithUpdating(*d, [&] {
    d->SetPoints(Points);
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TPolyBezier::Clone() { return CloneFigure(this); }

}  // namespace kx
