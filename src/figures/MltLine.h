#pragma once
// The polyline "折线" and the vertex-chain base of the line kinds: an open chain of vertices whose
// edges are straight lines or circular arcs (VertexChain.h). Segments is the edge list rebuilt
// from Vertices by every Recalculate; it is never stored. There are 2n - 1 grip handles: the n
// vertices, then the n - 1 edge midpoints.
//
// Stored record ("P", after the figure part): the vertex list: Integer count, then per vertex
// String "TTxPolygonBxdy" and the vertex record.
#include "drawing/tools/ToolFigures.h"
#include "figures/VertexChain.h"

namespace kx {

class TCustomMltLine : public TCustomFigure, public TVertexChainOps {
  KX_CLASS(TCustomMltLine)

 public:
  explicit TCustomMltLine(TMyPersistent* owner);
  ~TCustomMltLine() override;

  TTxCollectBxdy* Vertices;  // owned
  TSegmentList Segments;

  // Replaces the vertices by copies of Source's, then Changed.
  void SetVertices(const TTxCollectBxdy* source);
  void RebuildSegments();
  // True when the world point P lies within Tol local units of an edge.
  bool NearEdges(const TFloatPoint& p, double tol) const;
  Integer VertexCount() const { return Vertices->GetCount(); }
  TTxPolygonBxdy* Vertex(Integer i) const { return Vertices->Vertex(i); }

  // Appends a vertex at the world point P (the multi-line tool).
  void AddVertex(const TFloatPoint& p, double a = 0, double b = 0) override;
  TTxCollectBxdy* GetVertices() override { return Vertices; }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override;
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void SetScale(double factor) override;
  void Paint(TDrawContext ctx) override;
  bool InsertVertex(const TPoint& p, TDocView* view) override;
  bool DeleteVertex(const TPoint& p, TDocView* view) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TMulLine : public TCustomMltLine {
  KX_CLASS(TMulLine)

 public:
  using TCustomMltLine::TCustomMltLine;
  TDocItem* Clone() override;
};

// What the polyline and the polygon share on their edge lists.
// Handles: vertex k (1..n), then the midpoint of edge j at n + 1 + j.
void VertexHandle(const TCustomFigure& f, const TTxCollectBxdy& v, const TSegmentList& edges, Integer index, TPoint& p);
// Vertex handles take the whole local point; edge handles bend arc edges through P.
void DragVertexHandle(TCustomFigure& f, TTxCollectBxdy& v, const TSegmentList& edges, Integer index, const TPoint& p);
// Midpoints (flag 4, kind 2) and nearest points (flag $20, kind 5) of an edge list.
bool SnapToEdges(const TCustomFigure& f, const TSegmentList& edges, TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                 Byte flags);
// Puts vertex Index (a new last one for -1) at the world point P, between Invalidate and Changed.
void PlaceVertexAt(TCustomFigure& f, TTxCollectBxdy& v, Integer index, const TFloatPoint& p);
// The centre of F's bounds in local coordinates (the pivot of rotating and scaling a chain).
TFloatPoint LocalBoundsCentre(TCustomFigure& f);
// Turns the vertices about the bounds centre by the angle between handle Index and P, between
// Invalidate and Changed.
void RotateVerticesByHandle(TCustomFigure& f, TTxCollectBxdy& v, Integer index, const TPoint& p);
// Scales the vertices about the bounds centre (radii kept), then Changed.
void ScaleVerticesAboutCentre(TCustomFigure& f, TTxCollectBxdy& v, double factor);
// The add-vertex command on an edge list: a vertex after the first edge near the cursor (device
// point), with an undo step; false when no edge is near.
bool InsertVertexOnEdges(TCustomFigure& f, TTxCollectBxdy& v, const TSegmentList& edges, const TPoint& p,
                         TDocView* view);

}  // namespace kx
