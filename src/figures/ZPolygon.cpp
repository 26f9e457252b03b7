/*
 * Derives a closed outline of straight edges from a centre, a radius, a side count and an angle.
 * VertexAt is the one place where a vertex is computed: the outline and the handles both use it,
 * and the drag methods invert its formula. Recalculate rebuilds the outline before the base class
 * does its part, and snapping reads the segments left there. Moves, placement and mirroring change
 * only the defining values, never the outline's points.
 */
#include "figures/ZPolygon.h"

#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/FigureKind.h"
#include "figures/MltLine.h"
#include "figures/forms/ZPolygonForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomZPolygon, TCustomWdbxFigure)
KX_DRAW_CLASS_INFO(TmyRegularPolygon, TCustomZPolygon)

bool SnapToOutline(const TCustomFigure& f, const TSegmentList& segments, TFloatPoint& snapPt, Byte& kind,
                   const TPoint& p, Byte flags) {
  // Vertices are tried before edges, so near a corner the vertex wins over a point on the edge.
  if (flags & 2)
    for (const TOutlineSegment& s : segments)
      if (SnapLocalPoint(f, p, s.StartPoint, 1, snapPt, kind)) return true;
  return SnapToEdges(f, segments, snapPt, kind, p, flags);
}

TCustomZPolygon::TCustomZPolygon(TMyPersistent* owner) : TCustomWdbxFigure(owner) {
  KindName = Utf8ToAnsi("正多边形");
}

// K may equal SideCount: the full turn leads back to vertex 0, apart from rounding. With 4 sides,
// angle 0, scale 1 and Radius 10, vertex 1 lies at (Centre.X, Centre.Y + 10).
TFloatPoint TCustomZPolygon::VertexAt(Integer k) const {
  const double r = Radius * GetScale(), a = Angle * kRadPerDeg + 2 * kPi * k / SideCount;
  return {Centre.X + r * std::cos(a), Centre.Y + r * std::sin(a)};
}

void TCustomZPolygon::RebuildOutline() {
  // Without sides there is nothing to build, and the outline from before stays in place.
  if (SideCount < 1) return;
  TOutline outline;
  for (Integer i = 1; i <= SideCount; ++i) {
    TOutlineSegment s;
    s.StartPoint = VertexAt(i - 1);
    s.EndPoint = VertexAt(i);
    outline.Segments.push_back(s);
  }
  CloseOutline(outline);
  BuildOutlineRegions(outline);
  // The new outline is completed in a local variable and then replaces the member; the device
  // polygon is updated only after that.
  Outline = std::move(outline);
  UpdateDevicePolygon();
}

void TCustomZPolygon::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  Centre.X = reader.ReadFloat();
  Centre.Y = reader.ReadFloat();
  SideCount = reader.ReadInteger();
  Radius = reader.ReadFloat();
  // A side count from outside data bounds the outline's size.
  if (SideCount < 1 || SideCount > 100000) throw EReadError(SInvalidPropertyValue);
}

void TCustomZPolygon::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  writer.WriteFloat(Centre.X);
  writer.WriteFloat(Centre.Y);
  writer.WriteInteger(SideCount);
  writer.WriteFloat(Radius);
}

void TCustomZPolygon::Recalculate() {
  RebuildOutline();
  TCustomWdbxFigure::Recalculate();
}

void TCustomZPolygon::GetHandle(Integer index, TPoint& p) {
  // Handles count from 1 and vertices from 0. An index out of range leaves P untouched.
  if (index < 1 || index > SideCount) return;
  const TFloatPoint v = VertexAt(index - 1);
  TFloatPoint w;
  LocalToWorld(v.X, v.Y, w);
  p = FloatToPoint(w);
}

void TCustomZPolygon::MoveHandle(Integer, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  // VertexAt multiplies by the scale, so the distance is divided by it: at scale 2 a cursor 50
  // local units from the centre gives Radius 25.
  ChangeGeometry(*this, [&] { Radius = VectorLength(PointDelta(Centre, PointToFloat(q))) / GetScale(); });
}

void TCustomZPolygon::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  ChangeGeometry(*this, [&] {
    // Takes the dragged vertex's own offset off the cursor's direction to get that of vertex 0.
    // For a hexagon with handle 3 and the cursor at 150 degrees: 150 - 60 * 2 = 30.
    Angle = LineAngle(Centre, PointToFloat(q)) / kRadPerDeg - 360.0 / SideCount * (index - 1);
  });
}

void TCustomZPolygon::ShowProperties(TDocView* view) { ShowZPolygonProperties(this, view); }

void TCustomZPolygon::MoveBy(TDocView*, double dx, double dy) {
  // Called while Centre still holds the old position; the new one is reported by Changed.
  Invalidate();
  Centre.X += WorldLengthToLocal(dx);
  Centre.Y += WorldLengthToLocal(dy);
  Changed();
}

void TCustomZPolygon::DefineFromPoints(TTxCollectBxdy* points) {
  // Two points are required, centre and then vertex; further ones are ignored. (0, 0) and (3, 4)
  // give Radius 5, and SideCount is kept.
  if (!points || points->GetCount() < 2) return;
  const TFloatPoint a{points->Vertex(0)->X, points->Vertex(0)->Y}, b{points->Vertex(1)->X, points->Vertex(1)->Y};
  WithUpdating(*this, [&] {
    Centre = a;
    Radius = VectorLength(PointDelta(a, b));
    Angle = LineAngle(a, b) / kRadPerDeg;
  });
  Changed();
}

void TCustomZPolygon::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale();
  // Scale, turn, then shift by the origin. With set scale 2, angle 180 and origin (10, 0), a
  // centre at (3, 0) goes to (-6, 0) and then to (4, 0).
  const TFloatPoint r = RotateVector({k * Centre.X, k * Centre.Y}, set->Angle * kRadPerDeg);
  Centre = {r.X + set->Origin.X, r.Y + set->Origin.Y};
  Scale = k * Scale;
  Angle = set->Angle + Angle;
}

void TCustomZPolygon::Mirror(const TFloatLine& axis, double axisAngle2) {
  Centre = MirrorPoint(Centre, axis);
  // A direction a mirrored in an axis at angle m becomes 2m - a. The vertices then run the other
  // way round, but a regular polygon started from the mirrored first vertex covers the same
  // points, so no turning sense needs storing.
  Angle = axisAngle2 - Angle;
}

bool TCustomZPolygon::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  return SnapToOutline(*this, Outline.Segments, snapPt, kind, p, flags);
}

void TCustomZPolygon::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomZPolygon*>(dest);
  if (!d) return TCustomWdbxFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Centre = Centre;
    d->SideCount = SideCount;
    d->Radius = Radius;
    TCustomWdbxFigure::AssignTo(d);
  });
}

TDocItem* TmyRegularPolygon::Clone() { return CloneFigure(this); }

}  // namespace kx
