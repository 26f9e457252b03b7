/*
 * Keeps a ticked base line whose two ends are stored and whose arc is derived from them.
 * Recalculate picks the centre from the chord and the scaled radius and rebuilds Outline, which
 * Paint flattens for the curve, so it has to run after a change to the ends, radius or direction.
 * ArcHolds is the switch between arc and straight handling in bounds, handles, painting and hit
 * tests. The ends and Centre are local points, while Radius and the tick sizes still have to be
 * multiplied by GetScale.
 */
#include "figures/ConstructionLine.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/FigureKind.h"
#include "figures/Line.h"
#include "figures/LinePaint.h"
#include "figures/forms/ConstructionLineForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomConstructionLine, TCustomFigure)
KX_DRAW_CLASS_INFO(TConstructionLine, TCustomConstructionLine)

namespace {

// More ticks than this are not painted (a gap far below a pixel).
constexpr double kMaxTicks = 1e6;

}  // namespace

TCustomConstructionLine::TCustomConstructionLine(TMyPersistent* owner) : TCustomFigure(owner), TickAngle(kPi / 4) {
  KindName = Utf8ToAnsi("边缘线");
}

bool TCustomConstructionLine::ArcHolds() const {
  // The chord is measured in local units, so the radius is scaled before comparing. Ends 6 apart
  // have half a chord of 3: Radius 2 fails at scale 1 but holds at scale 2, where it counts as 4.
  return IsArc && VectorLength(PointDelta(StartPoint, EndPoint)) / 2 <= GetScale() * Radius;
}

TArcGeometry TCustomConstructionLine::ArcOf() const {
  TArcGeometry g;
  g.Centre = Centre;
  // The radius goes in unscaled, so callers pass the scale separately to PointAt. The angles are
  // worked out from the ends on each call and so follow a moved end or centre.
  g.Radius = Radius;
  g.StartAngle = LineAngle(Centre, StartPoint);
  g.EndAngle = LineAngle(Centre, EndPoint);
  g.Direction = Direction;
  return g;
}

TFloatPoint TCustomConstructionLine::ArcMiddle() const {
  const TArcGeometry g = ArcOf();
  return g.PointAt(g.HandleMidAngle(), GetScale());
}

void TCustomConstructionLine::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  // These eleven floats must keep the order of the list in WriteData, since the record carries no
  // field names.
  for (double* v : {&StartPoint.X, &StartPoint.Y, &EndPoint.X, &EndPoint.Y, &TickAngle, &TickLength1, &TickLength2,
                    &TickGap, &Centre.X, &Centre.Y, &Radius})
    *v = reader.ReadFloat();
  IsArc = reader.ReadInteger() != 0;
  Direction = reader.ReadInteger();
}

void TCustomConstructionLine::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  for (double v : {StartPoint.X, StartPoint.Y, EndPoint.X, EndPoint.Y, TickAngle, TickLength1, TickLength2, TickGap,
                   Centre.X, Centre.Y, Radius})
    writer.WriteFloat(v);
  writer.WriteInteger(IsArc ? 1 : 0);
  writer.WriteInteger(Direction);
}

void TCustomConstructionLine::Recalculate() {
  // Clearing first leaves a straight figure with an empty outline.
  Outline.clear();
  if (IsArc) {
    const double r = GetScale() * Radius;
    TFloatPoint c1, c2;
    // Two circles of radius r pass through both ends, and the one nearer the old centre is taken
    // so that the arc stays on its side. For ends (0,0) and (6,0) with r = 5 the centres are (3,4)
    // and (3,-4); an old centre of (3,3) picks (3,4). If no circle fits, Centre stays as it was.
    if (ChordCircleCenters(MakeLine(StartPoint, EndPoint), r, c1, c2))
      Centre = VectorLength(PointDelta(c2, Centre)) < VectorLength(PointDelta(c1, Centre)) ? c2 : c1;
    TOutlineSegment s;
    s.Kind = 1;
    s.Centre = Centre;
    s.Radius = r;
    s.Direction = Direction;
    // The ends are projected onto the circle along their angles, so the outline starts and stops
    // at distance r from Centre even when Centre was not recomputed.
    s.StartPoint = Along(Centre, r, LineAngle(Centre, StartPoint));
    s.EndPoint = Along(Centre, r, LineAngle(Centre, EndPoint));
    UpdateArcSegmentAngles(s);
    Outline.push_back(s);
  }
  TCustomFigure::Recalculate();
}

void TCustomConstructionLine::GetBounds(TRect& r) {
  const double k = GetScale(), m = k * std::max(TickLength1, TickLength2);
  // The box is that of the whole circle, not of the swept part, widened by the longer tick. With
  // both scales 1, Radius 50 and ticks of 20 and 10, it reaches 70 from the centre each way.
  if (ArcHolds()) {
    TFloatPoint c;
    LocalToWorld(Centre.X, Centre.Y, c);
    const TPoint pc = FloatToPoint(c);
    r = Rect(pc.X, pc.Y, pc.X, pc.Y);
    NormalizeRect(r, RoundedLength(GetChainScale() * (k * Radius + m)));
    return;
  }
  // The longer tick's reach along each axis is added on both sides, whichever side the ticks are
  // on. A horizontal line with ticks of 20 at pi/4 gains about 14.1 in each direction.
  const double theta = LineAngle(StartPoint, EndPoint) + TickAngle;
  const double dx = std::fabs(m * std::cos(theta)), dy = std::fabs(m * std::sin(theta));
  TFloatPoint a, b;
  LocalToWorld(std::min(StartPoint.X, EndPoint.X) - dx, std::min(StartPoint.Y, EndPoint.Y) - dy, a);
  LocalToWorld(std::max(StartPoint.X, EndPoint.X) + dx, std::max(StartPoint.Y, EndPoint.Y) + dy, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, 0);
}

void TCustomConstructionLine::GetHandle(Integer index, TPoint& p) {
  TFloatPoint q;
  switch (index) {
    case 1: q = StartPoint; break;
    case 2: q = EndPoint; break;
    case 3: q = ArcHolds() ? ArcMiddle() : TFloatPoint{(StartPoint.X + EndPoint.X) / 2, (StartPoint.Y + EndPoint.Y) / 2}; break;
    // An unknown index leaves p untouched.
    default: return;
  }
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomConstructionLine::MoveHandle(Integer index, const TPoint& p, TDocView* view) {
  TPoint qi;
  WorldPointToLocal(p, qi);
  TFloatPoint q = PointToFloat(qi);
  const double k = GetScale();
  // The old area is invalidated before any field changes, while the bounds still describe it.
  Invalidate();
  if (index == 1 || index == 2) {
    if (ArcHolds()) {
      // While the arc holds, a dragged end can only slide along the circle: just the cursor's
      // angle about Centre counts, and the cursor is then put on the resulting point.
      q = Along(Centre, k * Radius, LineAngle(Centre, q));
      PutCursorOnLocalPoint(*this, view, q);
    }
    (index == 1 ? StartPoint : EndPoint) = q;
  } else if (index == 3 && IsArc) {
    // The arc is redrawn through both ends and the dragged point. The test is IsArc, not ArcHolds,
    // so a drag can bring back an arc whose chord has outgrown its radius. If no arc can be
    // defined, the old one is kept; on a straight figure this handle changes nothing.
    TArcGeometry g;
    if (g.DefineFromThree(StartPoint, q, EndPoint, k)) {
      Centre = g.Centre;
      Radius = g.Radius;
      Direction = g.Direction;
    }
  }
  Changed();
}

void TCustomConstructionLine::ShowProperties(TDocView* view) { ShowConstructionLineProperties(this, view); }

void TCustomConstructionLine::MoveBy(TDocView*, double dx, double dy) {
  ChangeGeometry(*this, [&] {
    MoveLineEnds(*this, StartPoint, EndPoint, dx, dy);
    // Centre is a local point, so the world shift is divided by the chain's scale: a shift of 10
    // under a scale of 2 moves it by 5.
    if (IsArc) Centre = {Centre.X + dx / GetChainScale(), Centre.Y + dy / GetChainScale()};
  });
}

void TCustomConstructionLine::Paint(TDrawContext ctx) {
  if (Pen.GetStyle() == psClear) return;
  TCanvas* c = ctx.Canvas;
  const double k = GetScale();
  auto tick = [&](const TFloatPoint& b, Int64 i, double direction) {
    // Even indexes take TickLength1, so the tick at the start point has that length.
    DrawSegment(b, Along(b, k * (i % 2 == 0 ? TickLength1 : TickLength2), direction), c);
  };
  if (ArcHolds()) {
    const TPointList flat = FlattenSegments(Outline);
    if (flat.size() < 2) return;
    StrokeLocal(flat, c);
    // A radius or gap of zero has no tick count: the arc goes without ticks.
    if (!(Radius > 0) || !(TickGap > 0)) return;
    const TArcGeometry g = ArcOf();
    // Radius and gap are both in units of the figure's scale, which therefore cancels out. A
    // quarter arc of Radius 100 with a gap of 10 gives 157.1 / 10, rounded to 16 ticks, set 0.1
    // radian apart from 0 to 1.5.
    const double n = Round(g.Sweep() * Radius / TickGap);
    // Written as a negated comparison so that a count that is not a number is refused too.
    if (!(n <= kMaxTicks)) return;
    const bool ccw = Direction != 0;
    const double step = ccw ? TickGap / Radius : -TickGap / Radius;
    for (Int64 i = 0; i < Int64(n); ++i) {
      const double phi = g.StartAngle + double(i) * step;
      // The direction of travel is the radius angle turned by a quarter circle, forwards for
      // counter-clockwise. At phi = 0 counter-clockwise it is 90 degrees, so a TickAngle of 45
      // degrees points the tick at 135.
      tick(g.PointAt(phi, k), i, TickAngle + phi + (ccw ? kPi / 2 : -kPi / 2));
    }
    return;
  }
  DrawSegment(StartPoint, EndPoint, c);
  const double d = VectorLength(PointDelta(StartPoint, EndPoint)), s = LineAngle(StartPoint, EndPoint);
  if (!(TickGap > 0) || !(k > 0) || !(d > 0)) return;
  const double n = Round(d / (k * TickGap));
  if (!(n <= kMaxTicks)) return;
  const TFloatLine line = MakeLine(StartPoint, EndPoint);
  // The position is a fraction of the line. With d = 100, scale 1 and gap 10 there are 10 ticks at
  // fractions 0 to 0.9, so the end point itself gets none.
  for (Int64 i = 0; i < Int64(n); ++i) tick(LinePointAt(line, k * double(i) * TickGap / d), i, s + TickAngle);
}

bool TCustomConstructionLine::HitTest(const TFloatPoint& p, double unitsPerPixel) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  if (!ArcHolds()) return PointNearLine(l, MakeLine(StartPoint, EndPoint), unitsPerPixel);
  const TArcGeometry g = ArcOf();
  const double phi = LineAngle(Centre, l);
  // This is the angle travelled from the start, brought into one turn; the added 4 pi keeps the
  // operand of fmod positive. Counter-clockwise from 3 pi/2 to phi = pi/4 it gives 11 pi/4, which
  // reduces to 3 pi/4. The limits are strict, so the exact ends do not count.
  const double offset = std::fmod(Direction != 0 ? phi - g.StartAngle + 4 * kPi : g.StartAngle - phi + 4 * kPi, 2 * kPi);
  if (!(offset > 0 && offset < g.Sweep())) return false;
  // The tolerance is half the pen width in local units, but at least 10.
  const double tol = std::max(WorldLengthToLocal(unitsPerPixel * Pen.GetWidth()) / 2, 10.0);
  return std::fabs(VectorLength(PointDelta(Centre, l)) - GetScale() * Radius) < tol;
}

void TCustomConstructionLine::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() < 2) return;
  WithUpdating(*this, [&] {
    StartPoint = {points->Vertex(0)->X, points->Vertex(0)->Y};
    EndPoint = {points->Vertex(1)->X, points->Vertex(1)->Y};
    const double k = GetChainScale();
    // The tick sizes are divided by the chain's scale so that they come out at their set size in
    // the drawing: under a scale of 2 a length of 20 becomes 10. Each call divides the current
    // values again, so it suits a newly drawn figure.
    TickLength1 /= k;
    TickLength2 /= k;
    TickGap /= k;
  });
  Changed();
}

void TCustomConstructionLine::ApplyPlacement(TCustomFigureSet* set) {
  StartPoint = PlacePoint(StartPoint, set);
  EndPoint = PlacePoint(EndPoint, set);
  Centre = PlacePoint(Centre, set);
  // Radius, tick lengths and gap are not touched because they are multiplied by Scale, which takes
  // in the set's scale here. Placing them as well would scale them twice.
  Scale = set->GetScale() * Scale;
  Angle = Angle + set->Angle;
}

void TCustomConstructionLine::Mirror(const TFloatLine& axis, double axisAngle2) {
  Centre = MirrorPoint(Centre, axis);
  // A reflection reverses the sense of an arc, and so does swapping its ends. Doing both lets
  // Direction keep its value.
  const TFloatPoint s = MirrorPoint(StartPoint, axis);
  StartPoint = MirrorPoint(EndPoint, axis);
  EndPoint = s;
  Angle = axisAngle2 - Angle;
}

bool TCustomConstructionLine::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  auto local = [&](const TFloatPoint& q, Byte k) { return SnapLocalPoint(*this, p, q, k, snapPt, kind); };
  // The tests run from the most specific point to the least: ends, middle, centre, then any place
  // on the line. A cursor near an end therefore snaps to the end although the line would accept it
  // too.
  if ((flags & 2) && (local(StartPoint, 1) || local(EndPoint, 1))) return true;
  if (flags & 4) {
    if (IsArc && local(ArcMiddle(), 2)) return true;
    if (!IsArc) {
      TFloatPoint a, b;
      LocalToWorld(StartPoint.X, StartPoint.Y, a);
      LocalToWorld(EndPoint.X, EndPoint.Y, b);
      const TFloatPoint m{(a.X + b.X) / 2, (a.Y + b.Y) / 2};
      if (InSnapRange(p, m)) return snapPt = m, kind = 2, true;
    }
  }
  if ((flags & 8) && IsArc && local(Centre, 3)) return true;
  if (flags & 0x20) {
    if (IsArc) {
      TFloatPoint cursor;
      WorldToLocal(p.X, p.Y, cursor);
      const TArcGeometry g = ArcOf();
      // The limits are passed in counter-clockwise order, so a clockwise arc hands over its end
      // angle first.
      const double lo = Direction != 0 ? g.StartAngle : g.EndAngle, hi = Direction != 0 ? g.EndAngle : g.StartAngle;
      if (SnapToArc(cursor, Centre, GetScale() * Radius, lo, hi, snapPt)) return kind = 5, true;
    } else if (SnapToSegment(p, StartPoint, EndPoint, snapPt)) {
      return kind = 5, true;
    }
  }
  return false;
}

void TCustomConstructionLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomConstructionLine*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // Outline is not copied, since Recalculate derives it from the fields assigned here.
  WithUpdating(*d, [&] {
    d->StartPoint = StartPoint;
    d->EndPoint = EndPoint;
    d->TickAngle = TickAngle;
    d->TickLength1 = TickLength1;
    d->TickLength2 = TickLength2;
    d->TickGap = TickGap;
    d->Centre = Centre;
    d->Radius = Radius;
    d->IsArc = IsArc;
    d->Direction = Direction;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TConstructionLine::Clone() { return CloneFigure(this); }

}  // namespace kx
