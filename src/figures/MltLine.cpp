/*
 * Keeps a chain of vertices and derives its edges from them, with editing, snapping and handle
 * functions that work for any figure holding a vertex list and an edge list. Interactive edits
 * change the vertices in local coordinates and then run Changed; painting, bounds, hit tests and
 * edge snapping read the edge list, which must therefore be rebuilt after a change before they are
 * used. Points passed in are in world units, except that inserting and deleting a vertex take
 * device points when a view is given.
 */
#include "figures/MltLine.h"

#include <cmath>

#include "drawing/Environment.h"
#include "figures/FigureKind.h"
#include "figures/forms/MltLineForm.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomMltLine, TCustomFigure)
KX_DRAW_CLASS_INFO(TMulLine, TCustomMltLine)

// ---- shared by the edge-list kinds ----

void VertexHandle(const TCustomFigure& f, const TTxCollectBxdy& v, const TSegmentList& edges, Integer index,
                  TPoint& p) {
  // With three vertices and two edges, handles 1 to 3 are the vertices and 4 and 5 the edge
  // midpoints; an index outside that range leaves p as the caller set it.
  const Integer n = v.GetCount();
  TFloatPoint q;
  if (index >= 1 && index <= n) {
    q = {v.Vertex(index - 1)->X, v.Vertex(index - 1)->Y};
  } else if (index > n && size_t(index - n - 1) < edges.size()) {
    q = EdgeMidpoint(edges[index - n - 1]);
  } else {
    return;
  }
  TFloatPoint w;
  f.LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void DragVertexHandle(TCustomFigure& f, TTxCollectBxdy& v, const TSegmentList& edges, Integer index, const TPoint& p) {
  const Integer n = v.GetCount();
  f.Invalidate();
  WithUpdating(f, [&] {
    if (index >= 1 && index <= n) {
      // The local point is held in integers, so a dragged vertex lands on whole local units.
      TPoint q;
      f.WorldPointToLocal(p, q);
      v.Vertex(index - 1)->X = q.X;
      v.Vertex(index - 1)->Y = q.Y;
    } else if (index > n) {
      const Integer j = index - n - 1;
      // Edge j starts at vertex j, whose IsArc flag decides; dragging the midpoint of a straight
      // edge leaves the geometry as it is. The test against n guards Vertex(j) and still admits
      // the closing edge of a polygon.
      if (j < n && v.Vertex(j)->IsArc && size_t(j) < edges.size()) {
        TPoint q;
        f.WorldPointToLocal(p, q);
        BendArcThrough(*v.Vertex(j), edges[j].StartPoint, PointToFloat(q), edges[j].EndPoint);
      }
    }
  });
  f.Changed();
}

bool SnapToEdges(const TCustomFigure& f, const TSegmentList& edges, TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                 Byte flags) {
  // The midpoints of all edges are tried before the nearest-point pass, which would otherwise win
  // almost anywhere along an edge.
  if (flags & 4)
    for (const TOutlineSegment& e : edges) {
      TFloatPoint w;
      if (e.Kind == 1) {
        const TFloatPoint m = EdgeMidpoint(e);
        f.LocalToWorld(m.X, m.Y, w);
      } else {
        TFloatPoint a, b;
        f.LocalToWorld(e.StartPoint.X, e.StartPoint.Y, a);
        f.LocalToWorld(e.EndPoint.X, e.EndPoint.Y, b);
        w = {(a.X + b.X) / 2, (a.Y + b.Y) / 2};
      }
      if (f.InSnapRange(p, w)) {
        snapPt = w;
        kind = 2;
        return true;
      }
    }
  if (flags & 0x20) {
    TFloatPoint local;
    f.WorldToLocal(p.X, p.Y, local);
    for (const TOutlineSegment& e : edges) {
      const bool hit = e.Kind == 1 ? f.SnapToArc(local, e.Centre, e.Radius, e.StartAngle, e.EndAngle, snapPt)
                                   : f.SnapToSegment(p, e.StartPoint, e.EndPoint, snapPt);
      if (hit) {
        kind = 5;
        return true;
      }
    }
  }
  return false;
}

void PlaceVertexAt(TCustomFigure& f, TTxCollectBxdy& v, Integer index, const TFloatPoint& p) {
  ChangeGeometry(f, [&] {
    if (index < 0) {
      v.AddNew();
      index = v.GetCount() - 1;
    }
    TFloatPoint l;
    f.WorldToLocal(p.X, p.Y, l);
    v.Vertex(index)->X = l.X;
    v.Vertex(index)->Y = l.Y;
  });
}

TFloatPoint LocalBoundsCentre(TCustomFigure& f) {
  TRect r;
  f.GetBounds(r);
  TFloatPoint c;
  // Halved as doubles, so the sum of two large coordinates cannot overflow and a half unit is
  // kept.
  f.WorldToLocal((double(r.Left) + r.Right) / 2, (double(r.Top) + r.Bottom) / 2, c);
  return c;
}

void RotateVerticesByHandle(TCustomFigure& f, TTxCollectBxdy& v, Integer index, const TPoint& p) {
  const TFloatPoint c = LocalBoundsCentre(f);
  TPoint h, hl, ql;
  f.GetHandle(index, h);
  f.WorldPointToLocal(h, hl);
  f.WorldPointToLocal(p, ql);
  // Only directions from the centre count, not distances: a handle seen at 30 degrees and a cursor
  // at 75 turn the chain by 45. Centre and handle are read before the vertices move.
  const double angle = LineAngle(c, PointToFloat(ql)) - LineAngle(c, PointToFloat(hl));
  f.Invalidate();
  RotateVertices(v, c, angle);
  f.Changed();
}

void ScaleVerticesAboutCentre(TCustomFigure& f, TTxCollectBxdy& v, double factor) {
  const TFloatPoint c = LocalBoundsCentre(f);
  ScaleVertices(v, c, factor);
  f.Changed();
}

bool InsertVertexOnEdges(TCustomFigure& f, TTxCollectBxdy& v, const TSegmentList& edges, const TPoint& p,
                         TDocView* view) {
  TPoint world = p;
  if (view) view->DeviceToLogical(world);
  TPoint qi;
  f.WorldPointToLocal(world, qi);
  const TFloatPoint q = PointToFloat(qi);
  for (size_t j = 0; j < edges.size(); ++j) {
    if (!PointNearSegment(q, edges[j], 1)) continue;
    if (view) view->SaveUndo(2);
    // Edge j runs from vertex j to the one after it, so the new vertex goes in at j + 1: a hit on
    // edge 0 makes it the second vertex. The undo step is saved first, and the search ends after
    // the insertion because the numbering that edges relies on has shifted.
    v.InsertNew(Integer(j) + 1);
    TTxPolygonBxdy* x = v.Vertex(Integer(j) + 1);
    x->X = q.X;
    x->Y = q.Y;
    f.Changed();
    f.SetDocModified();
    return true;
  }
  return false;
}

// ---- TCustomMltLine ----

TCustomMltLine::TCustomMltLine(TMyPersistent* owner) : TCustomFigure(owner), Vertices(new TTxCollectBxdy(this)) {
  KindName = Utf8ToAnsi("折线");
}

TCustomMltLine::~TCustomMltLine() { delete Vertices; }

void TCustomMltLine::SetVertices(const TTxCollectBxdy* source) {
  Vertices->Assign(source);
  Changed();
}

void TCustomMltLine::RebuildSegments() {
  TSegmentList edges;
  // Writing the bound as i + 1 gives no edges for zero or one vertex; otherwise n vertices give n
  // - 1 edges.
  for (Integer i = 0; i + 1 < VertexCount(); ++i) edges.push_back(BuildVertexEdge(*Vertex(i), *Vertex(i + 1)));
  Segments = std::move(edges);
}

void TCustomMltLine::AddVertex(const TFloatPoint& p, double, double) { PlaceVertexAt(*this, *Vertices, -1, p); }

void TCustomMltLine::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  Vertices->Clear();
  Vertices->ReadData(reader);
}

void TCustomMltLine::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  Vertices->WriteData(writer);
}

void TCustomMltLine::Recalculate() {
  // The edges come first, because GetBounds reads Segments and not the vertices.
  RebuildSegments();
  TCustomFigure::Recalculate();
}

void TCustomMltLine::GetBounds(TRect& r) {
  TFloatPoint lo, hi;
  if (!SegmentExtent(Segments, lo, hi)) {
    r = TRect{};
    return;
  }
  TFloatPoint a, b;
  LocalToWorld(lo.X, lo.Y, a);
  LocalToWorld(hi.X, hi.Y, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, Pen.GetWidth() + 1);
}

// Without the limit an empty chain would report -1 handles; three vertices give 5.
Integer TCustomMltLine::GetHandleCount() { return std::max<Integer>(0, 2 * VertexCount() - 1); }

void TCustomMltLine::GetHandle(Integer index, TPoint& p) { VertexHandle(*this, *Vertices, Segments, index, p); }

void TCustomMltLine::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  DragVertexHandle(*this, *Vertices, Segments, index, p);
}

void TCustomMltLine::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  RotateVerticesByHandle(*this, *Vertices, index, p);
}

void TCustomMltLine::ShowProperties(TDocView* view) { ShowMltLineProperties(this, view); }

void TCustomMltLine::MoveBy(TDocView*, double dx, double dy) {
  const double lx = WorldLengthToLocal(dx), ly = WorldLengthToLocal(dy);
  ChangeGeometry(*this, [&] { TranslateVertices(*Vertices, lx, ly, true); });
}

void TCustomMltLine::MoveTo(TDocView*, double x, double y) {
  if (VertexCount() == 0) return;
  const double lx = WorldLengthToLocal(x), ly = WorldLengthToLocal(y);
  // Shifts the whole chain so that its first vertex lands on the target: if that vertex goes from
  // local X 10 to 25, all vertices move by 15.
  ChangeGeometry(*this, [&] { TranslateVertices(*Vertices, lx - Vertex(0)->X, ly - Vertex(0)->Y, true); });
}

void TCustomMltLine::SetScale(double factor) { ScaleVerticesAboutCentre(*this, *Vertices, factor); }

void TCustomMltLine::Paint(TDrawContext ctx) { StrokeLocal(FlattenSegments(Segments), ctx.Canvas); }

bool TCustomMltLine::InsertVertex(const TPoint& p, TDocView* view) {
  return InsertVertexOnEdges(*this, *Vertices, Segments, p, view);
}

bool TCustomMltLine::DeleteVertex(const TPoint& p, TDocView* view) {
  // At least two vertices must remain, since fewer would leave no edge.
  if (VertexCount() <= 2) return false;
  TPoint world = p;
  if (view) view->DeviceToLogical(world);
  const TFloatPoint q = PointToFloat(world);
  for (Integer i = 0; i < VertexCount(); ++i) {
    TFloatPoint w;
    LocalToWorld(Vertex(i)->X, Vertex(i)->Y, w);
    // Compared in world units, unlike insertion, which compares in local ones. The first match is
    // deleted and the loop left, as later indices shift down.
    if (!PointsClose(w, q)) continue;
    if (view) view->SaveUndo(2);
    Invalidate();
    Vertices->Delete(i);
    Changed();
    return true;
  }
  return false;
}

bool TCustomMltLine::NearEdges(const TFloatPoint& p, double tol) const {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  for (const TOutlineSegment& s : Segments) {
    const bool hit = s.Kind == 1 ? PointNearArcWithin(l, s, tol) : PointNearLineWithin(l, s.StartPoint, s.EndPoint, tol);
    if (hit) return true;
  }
  return false;
}

bool TCustomMltLine::HitTest(const TFloatPoint& p, double) {
  // Half the pen width plus 4, turned from world into local units: a pen of 2 at chain scale 2
  // gives 2.5.
  return NearEdges(p, (Pen.GetWidth() / 2.0 + 4) / GetChainScale());
}

void TCustomMltLine::ApplyPlacement(TCustomFigureSet* set) {
  PlaceVertices(*Vertices, set->GetScale(), set->Angle, set->Origin);
  RebuildSegments();
}

void TCustomMltLine::Mirror(const TFloatLine& axis, double) { MirrorVertices(*Vertices, axis); }

bool TCustomMltLine::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  // A selected figure offers no snap points, except in view modes 7 and 8; without a view this
  // check is skipped.
  if (view && view->IsSelected(this) && view->GetMode() != 7 && view->GetMode() != 8) return false;
  // Vertices come before the edges, so a corner wins over a midpoint or nearest point that is also
  // in range.
  if (flags & 2)
    for (Integer i = 0; i < VertexCount(); ++i) {
      TFloatPoint w;
      LocalToWorld(Vertex(i)->X, Vertex(i)->Y, w);
      if (VectorLength(PointDelta(w, PointToFloat(p))) < Environment().Aperture) {
        snapPt = w;
        kind = 1;
        return true;
      }
    }
  return SnapToEdges(*this, Segments, snapPt, kind, p, flags);
}

void TCustomMltLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomMltLine*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // SetVertices already runs Changed on the target, so the copy is wrapped in WithUpdating until
  // the base part has been copied as well.
  WithUpdating(*d, [&] {
    d->SetVertices(Vertices);
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TMulLine::Clone() { return CloneFigure(this); }

}  // namespace kx
