/*
 * Keeps an arc and closes it into a fillable outline, either by its chord or by two radii through
 * the centre. ThroughCentre is fixed at construction and selects the closing in Recalculate, the
 * length in Perimeter and the snapping order. The arc's centre, radius and angles are the lasting
 * data, and Recalculate derives Outline, the regions and the device polygon from them. Snap looks
 * for edges in that Outline, so it has to be rebuilt after a change to the arc.
 */
#include "figures/CirPart.h"

#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/FigureKind.h"
#include "figures/MltLine.h"
#include "figures/forms/ArcForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TArcClosedFigure, TCustomWdbxFigure)
KX_DRAW_CLASS_INFO(TCustomCirpart, TArcClosedFigure)
KX_DRAW_CLASS_INFO(TPartCir, TCustomCirpart)
KX_DRAW_CLASS_INFO(TCustomChord, TArcClosedFigure)
KX_DRAW_CLASS_INFO(TChord, TCustomChord)

TArcClosedFigure::TArcClosedFigure(TMyPersistent* owner, bool throughCentre)
    : TCustomWdbxFigure(owner), ThroughCentre(throughCentre) {
  // Both are inherited members, so they are set in the body and not in the initializer list.
  Radius = 1000.0;
  Direction = 0;
}

// The kind closed by its chord: false keeps the centre out of the outline.
TCustomCirpart::TCustomCirpart(TMyPersistent* owner) : TArcClosedFigure(owner, false) {
  KindName = Utf8ToAnsi("弦形");
}

// Whatever its name suggests, this is the kind closed by two radii: true leads the outline through
// the centre.
TCustomChord::TCustomChord(TMyPersistent* owner) : TArcClosedFigure(owner, true) { KindName = Utf8ToAnsi("扇形"); }

void TArcClosedFigure::SetRadius(double r) { SetPositiveSize(*this, Radius, r); }

void TArcClosedFigure::SetDirection(Integer d) {
  if (d == Direction) return;
  Direction = d;
  Changed();
}

// With radius 10, scale 1 and a sweep of pi / 2 the arc is 15.71 long. The sector adds two radii
// for 35.71, the segment its chord of 14.14 for 29.85.
double TArcClosedFigure::Perimeter() const {
  const double s = GetScale(), arc = s * Sweep() * Radius;
  if (ThroughCentre) return arc + 2 * s * Radius;
  return VectorLength(PointDelta(PointAt(StartAngle, s), PointAt(EndAngle, s))) + arc;
}

// Does not look at ThroughCentre, so a segment also gets the area of the sector over its arc.
// Radius 10, scale 1 and a sweep of pi / 2 give 78.54.
double TArcClosedFigure::SectorArea() const {
  const double r = GetScale() * Radius;
  return r * r * Sweep() / 2;
}

// Fills the fields directly, bypassing SetRadius and SetDirection, so reading them triggers no
// Changed of its own. The order must match WriteData.
void TArcClosedFigure::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  StartAngle = reader.ReadFloat();
  EndAngle = reader.ReadFloat();
  Centre.X = reader.ReadFloat();
  Centre.Y = reader.ReadFloat();
  Radius = reader.ReadFloat();
  Direction = reader.ReadInteger();
}

void TArcClosedFigure::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  writer.WriteFloat(StartAngle);
  writer.WriteFloat(EndAngle);
  writer.WriteFloat(Centre.X);
  writer.WriteFloat(Centre.Y);
  writer.WriteFloat(Radius);
  writer.WriteInteger(Direction);
}

// The edges are joined head to tail, from the arc's end back to its start, so that they enclose an
// area. Outline is replaced before UpdateDevicePolygon and the inherited Recalculate run, so both
// find the new one.
void TArcClosedFigure::Recalculate() {
  const double s = GetScale();
  const TOutlineSegment arc = Segment(s);
  auto line = [](const TFloatPoint& a, const TFloatPoint& b) {
    TOutlineSegment l;
    l.StartPoint = a;
    l.EndPoint = b;
    return l;
  };
  TOutline outline;
  outline.Segments.push_back(arc);
  if (ThroughCentre) {
    outline.Segments.push_back(line(arc.EndPoint, Centre));
    outline.Segments.push_back(line(Centre, arc.StartPoint));
  } else {
    outline.Segments.push_back(line(arc.EndPoint, arc.StartPoint));
    CloseOutline(outline);
  }
  BuildOutlineRegions(outline);
  Outline = std::move(outline);
  UpdateDevicePolygon();
  TCustomWdbxFigure::Recalculate();
}

void TArcClosedFigure::GetHandle(Integer index, TPoint& p) { ArcHandle(*this, *this, index, p); }

void TArcClosedFigure::MoveHandle(Integer index, const TPoint& p, TDocView* view) {
  TPoint q;
  WorldPointToLocal(p, q);
  const TFloatPoint local = PointToFloat(q);
  ChangeGeometry(*this, [&] {
    if (index == 2) {
      // The cursor stays on the middle handle, where the projected point lies.
      const double mu = HandleMidAngle(), d = VectorLength(PointDelta(Centre, local));
      // The cursor is projected onto the ray at the middle angle, keeping its distance from the
      // centre: with centre (0, 0) and angle 0, (3, 4) goes to (5, 0). The angle is taken before
      // DragHandle alters the arc.
      PutCursorOnLocalPoint(*this, view, {Centre.X + d * std::cos(mu), Centre.Y + d * std::sin(mu)});
    }
    DragHandle(index, local, GetScale());
  });
}

// Turns the arc about its centre until the dragged end points at the cursor, keeping the sweep.
// The middle handle does nothing.
void TArcClosedFigure::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  const double a = LineAngle(Centre, PointToFloat(q));
  ChangeGeometry(*this, [&] {
    if (index == 1) {
      // The other end is set first because it needs the old StartAngle. From 0 and pi / 2 with a =
      // pi / 4 the angles become pi / 4 and 3 pi / 4; in reverse order EndAngle would stay at pi /
      // 2.
      EndAngle = a + EndAngle - StartAngle;
      StartAngle = a;
    } else if (index == 3) {
      StartAngle = a + StartAngle - EndAngle;
      EndAngle = a;
    }
  });
}

void TArcClosedFigure::ShowProperties(TDocView* view) { ShowArcProperties(this, this, view); }

void TArcClosedFigure::MoveBy(TDocView*, double dx, double dy) {
  ChangeGeometry(*this, [&] {
    Centre.X += WorldLengthToLocal(dx);
    Centre.Y += WorldLengthToLocal(dy);
  });
}

void TArcClosedFigure::DefineFromPoints(TTxCollectBxdy* points) {
  TFloatPoint p[3];
  // Without three usable points the figure stays as it was and Changed is not called.
  if (!ThreePickedPoints(points, p)) return;
  WithUpdating(*this, [&] { DefineFromThree(p[0], p[1], p[2], GetScale()); });
  Changed();
}

void TArcClosedFigure::ApplyPlacement(TCustomFigureSet* set) {
  Place(set->GetScale(), set->Angle, set->Origin);
  Scale = set->GetScale() * Scale;
}

void TArcClosedFigure::Mirror(const TFloatLine& axis, double axisAngle2) { Reflect(axis, axisAngle2); }

bool TArcClosedFigure::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  const double s = GetScale();
  // The arc's ends come first, so they win over an edge that passes through them.
  if (flags & 2)
    for (double a : {StartAngle, EndAngle})
      if (SnapLocalPoint(*this, p, PointAt(a, s), 1, snapPt, kind)) return true;
  auto centre = [&] { return (flags & 8) && SnapLocalPoint(*this, p, Centre, 3, snapPt, kind); };
  // The sector tries its centre before the midpoints of its outline, the segment after them.
  if (ThroughCentre && centre()) return true;
  if (SnapToEdges(*this, Outline.Segments, snapPt, kind, p, flags & 4)) return true;
  if (!ThroughCentre && centre()) return true;
  // Edges get a second pass for flag 0x20 alone, last of all, so the more specific points are
  // preferred.
  return SnapToEdges(*this, Outline.Segments, snapPt, kind, p, flags & 0x20);
}

void TArcClosedFigure::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TArcClosedFigure*>(dest);
  if (!d) return TCustomWdbxFigure::AssignTo(dest);
  // ThroughCentre is const and not copied: a segment assigned from a sector takes over the arc but
  // stays closed by its chord.
  WithUpdating(*d, [&] {
    d->Centre = Centre;
    d->StartAngle = StartAngle;
    d->EndAngle = EndAngle;
    d->Direction = Direction;
    d->SetRadius(Radius);
    TCustomWdbxFigure::AssignTo(d);
  });
}

TDocItem* TPartCir::Clone() { return CloneFigure(this); }
TDocItem* TChord::Clone() { return CloneFigure(this); }

}  // namespace kx
