/*
 * Maintains a closed polygon whose vertices are the stored data and whose outline is derived from
 * them. RebuildOutline turns the vertices into edges and regions; handles, vertex insertion, edge
 * snapping and the displayed measures then read that outline, so it must be rebuilt after the
 * vertices change. Two vertices enclose no area and are treated as a plain segment for painting
 * and bounds. Much of the vertex editing is passed to shared helpers that take the figure, its
 * vertices and sometimes the edges.
 */
#include "figures/Polygon.h"

#include "figures/FigureKind.h"
#include "figures/MltLine.h"
#include "figures/forms/PolygonForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomPolygon, TCustomWdbxFigure)
KX_DRAW_CLASS_INFO(TmyPolygon, TCustomPolygon)

TCustomPolygon::TCustomPolygon(TMyPersistent* owner) : TCustomWdbxFigure(owner), Vertices(new TTxCollectBxdy(this)) {
  KindName = Utf8ToAnsi("多边形");
}

// The constructor creates the collection and the figure owns it through a raw pointer, so it is
// freed here.
TCustomPolygon::~TCustomPolygon() { delete Vertices; }

void TCustomPolygon::SetVertices(const TTxCollectBxdy* source) {
  Vertices->Assign(source);
  Changed();
}

void TCustomPolygon::RebuildOutline() {
  const Integer n = VertexCount();
  if (n == 0) return;
  TOutline outline;
  // The remainder closes the shape: four vertices give the edges 0-1, 1-2, 2-3 and 3-0. Two
  // vertices give an edge there and one back.
  for (Integer i = 0; i < n; ++i) outline.Segments.push_back(BuildVertexEdge(*Vertex(i), *Vertex((i + 1) % n)));
  BuildOutlineRegions(outline);
  // The outline is completed in a local variable first, so an exception on the way leaves the
  // former one whole. The device polygon is updated last, once the new outline is in place.
  Outline = std::move(outline);
  UpdateDevicePolygon();
}

double TCustomPolygon::DisplayPerimeter() { return ToDisplayLength(GetOutlineLength(Outline)); }

double TCustomPolygon::DisplayArea() {
  TClipPolygonList list = GetOutlineAreaPolygons(Outline);
  const double area = PolygonListArea(list);
  // The polygon list belongs to this method and is freed once its area has been taken.
  FreeClipPolygonList(list);
  // An area holds the length factor twice, so the conversion is applied twice: with a factor of
  // 0.1, an area of 500 shows as 5.
  return ToDisplayLength(ToDisplayLength(area));
}

// Passes -1 in place of a vertex index to add a new one, where MoveLastVertex passes the index of
// an existing vertex.
void TCustomPolygon::AddVertex(const TFloatPoint& p) { PlaceVertexAt(*this, *Vertices, -1, p); }

void TCustomPolygon::MoveLastVertex(const TFloatPoint& p) {
  if (VertexCount() > 0) PlaceVertexAt(*this, *Vertices, VertexCount() - 1, p);
}

void TCustomPolygon::DeleteLastVertex() {
  if (VertexCount() == 0) return;
  ChangeGeometry(*this, [&] { Vertices->Delete(VertexCount() - 1); });
}

void TCustomPolygon::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  // Vertices held before the read must not mix with those of the record.
  Vertices->Clear();
  Vertices->ReadData(reader);
}

void TCustomPolygon::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  Vertices->WriteData(writer);
}

void TCustomPolygon::Recalculate() {
  // Comes before the inherited step so that the step already finds the new outline.
  RebuildOutline();
  TCustomWdbxFigure::Recalculate();
}

void TCustomPolygon::GetBounds(TRect& r) {
  // Matches the special case in Paint: the box of a two-vertex polygon comes straight from its
  // ends, without the outline.
  if (VertexCount() != 2) return TCustomWdbxFigure::GetBounds(r);
  TFloatPoint a, b;
  LocalToWorld(Vertex(0)->X, Vertex(0)->Y, a);
  LocalToWorld(Vertex(1)->X, Vertex(1)->Y, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, 2);
}

void TCustomPolygon::GetHandle(Integer index, TPoint& p) { VertexHandle(*this, *Vertices, Outline.Segments, index, p); }

void TCustomPolygon::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  DragVertexHandle(*this, *Vertices, Outline.Segments, index, p);
}

void TCustomPolygon::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  RotateVerticesByHandle(*this, *Vertices, index, p);
}

void TCustomPolygon::ShowProperties(TDocView* view) { ShowPolygonProperties(this, view); }

void TCustomPolygon::MoveBy(TDocView*, double dx, double dy) {
  const double lx = WorldLengthToLocal(dx), ly = WorldLengthToLocal(dy);
  ChangeGeometry(*this, [&] { TranslateVertices(*Vertices, lx, ly, false); });
}

void TCustomPolygon::SetScale(double factor) { ScaleVerticesAboutCentre(*this, *Vertices, factor); }

void TCustomPolygon::Paint(TDrawContext ctx) {
  if (VertexCount() == 2) return DrawSegment({Vertex(0)->X, Vertex(0)->Y}, {Vertex(1)->X, Vertex(1)->Y}, ctx.Canvas);
  TCustomWdbxFigure::Paint(ctx);
}

bool TCustomPolygon::InsertVertex(const TPoint& p, TDocView* view) {
  return InsertVertexOnEdges(*this, *Vertices, Outline.Segments, p, view);
}

// Removes the first vertex in list order that lies within 10 world units of P, which need not be
// the nearest. With a view, P is a device position and is converted on a copy; without one it is
// taken as a world position. Returns false when nothing was removed.
bool TCustomPolygon::DeleteVertex(const TPoint& p, TDocView* view) {
  // A polygon keeps at least three vertices here, so with exactly three the request is refused.
  if (VertexCount() <= 3) return false;
  TPoint world = p;
  if (view) view->DeviceToLogical(world);
  for (Integer i = 0; i < VertexCount(); ++i) {
    TFloatPoint w;
    LocalToWorld(Vertex(i)->X, Vertex(i)->Y, w);
    if (!(VectorLength(PointDelta(w, PointToFloat(world))) < 10)) continue;
    // The undo state must be saved while the vertex is still in the list.
    if (view) view->SaveUndo(2);
    Invalidate();
    Vertices->Delete(i);
    Changed();
    SetDocModified();
    // Returning at once removes a single vertex per call and avoids going on with indexes that the
    // deletion has shifted.
    return true;
  }
  return false;
}

void TCustomPolygon::ApplyPlacement(TCustomFigureSet* set) {
  PlaceVertices(*Vertices, set->GetScale(), set->Angle, set->Origin);
  // The vertices were changed without a call to Changed, so the outline is rebuilt directly.
  RebuildOutline();
}

void TCustomPolygon::Mirror(const TFloatLine& axis, double) { MirrorVertices(*Vertices, axis); }

bool TCustomPolygon::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  // Vertices are tried before edges; otherwise a position near a corner could be caught by an edge
  // beside it.
  if (flags & 2)
    for (Integer i = 0; i < VertexCount(); ++i) {
      TFloatPoint w;
      LocalToWorld(Vertex(i)->X, Vertex(i)->Y, w);
      if (InSnapRange(p, w)) {
        snapPt = w;
        kind = 1;
        return true;
      }
    }
  return SnapToEdges(*this, Outline.Segments, snapPt, kind, p, flags);
}

void TCustomPolygon::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomPolygon*>(dest);
  if (!d) return TCustomWdbxFigure::AssignTo(dest);
  // SetVertices calls Changed before the inherited part is copied, so both steps share one
  // WithUpdating.
  WithUpdating(*d, [&] {
    d->SetVertices(Vertices);
    TCustomWdbxFigure::AssignTo(d);
  });
}

TDocItem* TmyPolygon::Clone() { return CloneFigure(this); }

}  // namespace kx
