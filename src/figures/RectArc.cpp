/*
 * Turns a centre line, a width and optional bend data into a closed outline. Setters and edits
 * change the fields, Recalculate then chooses between BuildBent and BuildStraight and replaces
 * Outline, and the middle handle and Snap read that outline, so they reflect the last
 * recalculation. ArcCentre is both input and result: of the two circles through the ends, the one
 * nearer the old centre is taken, which is why moving, placing and mirroring a bent pole carry the
 * centre along with the ends. IsArc counts as set only at the value 1.
 */
#include "figures/RectArc.h"

#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/Arc.h"
#include "figures/FigureKind.h"
#include "figures/ZPolygon.h"
#include "figures/forms/RectArcForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomRectArc, TCustomWdbxFigure)
KX_DRAW_CLASS_INFO(TPoleRect, TCustomRectArc)

TCustomRectArc::TCustomRectArc(TMyPersistent* owner) : TCustomWdbxFigure(owner) { KindName = Utf8ToAnsi("杆形"); }

void TCustomRectArc::SetStartPoint(const TFloatPoint& p) {
  StartPoint = p;
  Changed();
}

void TCustomRectArc::SetEndPoint(const TFloatPoint& p) {
  EndPoint = p;
  Changed();
}

void TCustomRectArc::SetWidth(double w) { SetPositiveSize(*this, Width, w); }

void TCustomRectArc::SetRadius(double r) {
  // Written as !(r >= 0) so that a NaN is refused along with negative radii.
  if (r == Radius || !(r >= 0)) return;
  Radius = r;
  Changed();
}

void TCustomRectArc::SetIsArc(Byte v) {
  if (v == IsArc) return;
  IsArc = v;
  Changed();
}

// The value is stored as given. BuildBent and Mirror form the opposite sense as 1 - Direction, so
// 0 and 1 are the values that work.
void TCustomRectArc::SetDirection(Integer d) {
  Direction = d;
  Changed();
}

// Compares half the chord with the scaled radius. Ends 60 apart with Radius 25 are straight at
// scale 1 (30 > 25) and bent at scale 2 (30 <= 50).
bool TCustomRectArc::IsBent() const {
  return IsArc == 1 && VectorLength(PointDelta(StartPoint, EndPoint)) / 2 <= GetScale() * Radius;
}

void TCustomRectArc::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  IsArc = Byte(reader.ReadInteger());
  Width = reader.ReadFloat();
  StartPoint.X = reader.ReadFloat();
  StartPoint.Y = reader.ReadFloat();
  EndPoint.X = reader.ReadFloat();
  EndPoint.Y = reader.ReadFloat();
  ArcCentre.X = reader.ReadFloat();
  ArcCentre.Y = reader.ReadFloat();
  Radius = reader.ReadFloat();
  Direction = reader.ReadInteger();
}

void TCustomRectArc::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  writer.WriteInteger(IsArc);
  writer.WriteFloat(Width);
  writer.WriteFloat(StartPoint.X);
  writer.WriteFloat(StartPoint.Y);
  writer.WriteFloat(EndPoint.X);
  writer.WriteFloat(EndPoint.Y);
  writer.WriteFloat(ArcCentre.X);
  writer.WriteFloat(ArcCentre.Y);
  writer.WriteFloat(Radius);
  writer.WriteInteger(Direction);
}

// The angle comes from the slope alone, so swapping the ends gives the same bar. From (0, 0) to
// (30, 40) the centre is (15, 20), the length 50 and the angle about 53 degrees. Scale widens the
// bar but does not lengthen it, since the ends are already figure-local.
void TCustomRectArc::BuildStraight(TOutline& outline) const {
  const double dx = EndPoint.X - StartPoint.X, dy = EndPoint.Y - StartPoint.Y;
  double angle;
  if (std::fabs(dy) < kGeomEpsilon)
    angle = 0;
  else if (std::fabs(dx) < kGeomEpsilon)
    angle = kPi / 2;
  else
    angle = std::atan(dy / dx);
  MakeRectOutline(outline, (StartPoint.X + EndPoint.X) / 2, (StartPoint.Y + EndPoint.Y) / 2,
                  VectorLength({dx, dy}), GetScale() * Width, angle);
}

void TCustomRectArc::BuildBent(TOutline& outline) const {
  // The ratios need no scale: the ends lie s * Radius from the centre, so ki and ko put them on
  // the scaled inner and outer radii. Radius 100, Width 20 and s 2 give 0.9 and 1.1, hence 180 and
  // 220. Radius must be above 0, which Recalculate checks first.
  const double s = GetScale(), ki = (Radius - Width / 2) / Radius, ko = (Radius + Width / 2) / Radius;
  const TFloatPoint m = ArcCentre;
  auto at = [&](const TFloatPoint& p, double k) { return TFloatPoint{m.X + k * (p.X - m.X), m.Y + k * (p.Y - m.Y)}; };
  auto arc = [&](const TFloatPoint& a, const TFloatPoint& b, double r, Integer dir) {
    TOutlineSegment seg;
    seg.Kind = 1;
    seg.StartPoint = a;
    seg.EndPoint = b;
    seg.Centre = m;
    seg.Radius = r;
    seg.Direction = dir;
    UpdateArcSegmentAngles(seg);
    return seg;
  };
  auto line = [](const TFloatPoint& a, const TFloatPoint& b) {
    TOutlineSegment seg;
    seg.StartPoint = a;
    seg.EndPoint = b;
    return seg;
  };
  const TFloatPoint si = at(StartPoint, ki), ti = at(EndPoint, ki), so = at(StartPoint, ko), to = at(EndPoint, ko);
  // The segments run inner arc, end cap, outer arc back in the opposite sense, start cap.
  // GetHandle depends on the arcs being at 0 and 2.
  outline.Segments = {arc(si, ti, s * (Radius - Width / 2), Direction), line(ti, to),
                      arc(to, so, s * (Radius + Width / 2), 1 - Direction), line(so, si)};
  BuildOutlineRegions(outline);
}

void TCustomRectArc::Recalculate() {
  TOutline outline;
  bool bent = false;
  if (IsArc == 1 && Radius > 0) {
    TFloatPoint c1, c2;
    if (ChordCircleCenters(MakeLine(StartPoint, EndPoint), GetScale() * Radius, c1, c2)) {
      // Ends (0, 0) and (80, 0) with scaled radius 50 have centres (40, 30) and (40, -30); an old
      // centre of (40, 10) selects the first, 20 away against 40. A tie takes c1.
      const bool second = VectorLength(PointDelta(c1, ArcCentre)) > VectorLength(PointDelta(c2, ArcCentre));
      ArcCentre = second ? c2 : c1;
      BuildBent(outline);
      bent = true;
    }
  }
  if (!bent) BuildStraight(outline);
  Outline = std::move(outline);
  UpdateDevicePolygon();
  TCustomWdbxFigure::Recalculate();
}

void TCustomRectArc::GetHandle(Integer index, TPoint& p) {
  TFloatPoint q;
  const TSegmentList& segs = Outline.Segments;
  if (index == 1) {
    q = StartPoint;
  } else if (index == 2) {
    q = EndPoint;
  } else if (index == 3) {
    const bool onArc = IsArc == 1 && segs.size() >= 4 && segs[0].Kind == 1 &&
                       VectorLength(PointDelta(StartPoint, EndPoint)) / 2 < GetScale() * Radius;
    if (onArc) {
      const double a = (segs[0].StartAngle + segs[0].EndAngle) / 2, r = (segs[0].Radius + segs[2].Radius) / 2;
      q = {segs[0].Centre.X + r * std::cos(a), segs[0].Centre.Y + r * std::sin(a)};
    } else {
      q = {(StartPoint.X + EndPoint.X) / 2, (StartPoint.Y + EndPoint.Y) / 2};
    }
  } else {
    return;
  }
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomRectArc::MoveHandle(Integer index, const TPoint& p, TDocView* view) {
  TPoint qi;
  WorldPointToLocal(p, qi);
  const TFloatPoint q = PointToFloat(qi);
  const bool bent = IsBent();
  ChangeGeometry(*this, [&] {
    if (index == 1 || index == 2) {
      TFloatPoint& end = index == 1 ? StartPoint : EndPoint;
      if (bent) {
        // The end slides along the centre-line circle; the cursor follows it.
        const TFloatPoint r = RotateVector({GetScale() * Radius, 0}, LineAngle(ArcCentre, q));
        // Only the direction of the cursor counts: centre (0, 0), scaled radius 100 and cursor
        // (30, 40) put the end at (60, 80).
        end = {ArcCentre.X + r.X, ArcCentre.Y + r.Y};
        PutCursorOnLocalPoint(*this, view, end);
      } else {
        end = q;
      }
    } else if (index == 3 && bent && Outline.Segments.size() > 3) {
      TThreePointCircle c;
      if (FitThreePointCircle(StartPoint, q, EndPoint, c)) {
        ArcCentre = c.Centre;
        Radius = VectorLength(PointDelta(c.Centre, StartPoint));
        Direction = c.Direction;
      }
    }
  });
}

void TCustomRectArc::ShowProperties(TDocView* view) { ShowRectArcProperties(this, view); }

void TCustomRectArc::MoveBy(TDocView*, double dx, double dy) {
  const TFloatPoint d{WorldLengthToLocal(dx), WorldLengthToLocal(dy)};
  ChangeGeometry(*this, [&] {
    for (TFloatPoint* p : {&StartPoint, &EndPoint}) *p = {p->X + d.X, p->Y + d.Y};
    if (IsArc == 1) ArcCentre = {ArcCentre.X + d.X, ArcCentre.Y + d.Y};
  });
}

void TCustomRectArc::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() != 2) return;
  WithUpdating(*this, [&] {
    StartPoint = {points->Vertex(0)->X, points->Vertex(0)->Y};
    EndPoint = {points->Vertex(1)->X, points->Vertex(1)->Y};
    // Where the chain scale is 0.5, the default width of 15 becomes 30.
    Width = Width / GetChainScale();
  });
  Changed();
}

void TCustomRectArc::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale(), phi = set->Angle * kRadPerDeg;
  for (TFloatPoint* p : {&ArcCentre, &StartPoint, &EndPoint}) {
    // Scale, then turn, then shift: scale 2, angle 0 and origin (100, 50) take (10, 5) to (120,
    // 60). Radius is left alone because Scale, multiplied below, enlarges it by the same factor.
    const TFloatPoint r = RotateVector({k * p->X, k * p->Y}, phi);
    *p = {r.X + set->Origin.X, r.Y + set->Origin.Y};
  }
  Scale = k * Scale;
  Angle = set->Angle + Angle;
}

void TCustomRectArc::Mirror(const TFloatLine& axis, double axisAngle2) {
  if (IsArc == 1) {
    ArcCentre = MirrorPoint(ArcCentre, axis);
    // A reflection reverses the sense of turning; without this swap the arc would run the other
    // way round the circle.
    Direction = 1 - Direction;
  }
  StartPoint = MirrorPoint(StartPoint, axis);
  EndPoint = MirrorPoint(EndPoint, axis);
  Angle = axisAngle2 - Angle;
}

bool TCustomRectArc::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  return SnapToOutline(*this, Outline.Segments, snapPt, kind, p, flags);
}

void TCustomRectArc::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomRectArc*>(dest);
  if (!d) return TCustomWdbxFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->StartPoint = StartPoint;
    d->EndPoint = EndPoint;
    d->Width = Width;
    d->ArcCentre = ArcCentre;
    d->Radius = Radius;
    d->IsArc = IsArc;
    d->Direction = Direction;
    TCustomWdbxFigure::AssignTo(d);
  });
}

TDocItem* TPoleRect::Clone() { return CloneFigure(this); }

}  // namespace kx
