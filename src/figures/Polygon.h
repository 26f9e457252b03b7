#pragma once
// The polygon "多边形": a closed outline through its vertices and back to the first; every edge,
// the closing one included, is a line or an arc as the polyline builds them (VertexChain.h).
// Filling, stroking, hit testing and regions are those of the closed-outline base; while it is
// drawn with two vertices it is one stroked line. 2n grip handles: n vertices, n edge midpoints.
//
// Stored record ("P", after the figure part): the vertex list as the polyline stores it.
#include "drawing/tools/ToolFigures.h"
#include "figures/VertexChain.h"
#include "drawing/FigureSet.h"

namespace kx {

class TCustomPolygon : public TCustomWdbxFigure, public TPolygonOps {
  KX_CLASS(TCustomPolygon)

 public:
  explicit TCustomPolygon(TMyPersistent* owner);
  ~TCustomPolygon() override;

  TTxCollectBxdy* Vertices;  // owned

  Integer VertexCount() const { return Vertices->GetCount(); }
  TTxPolygonBxdy* Vertex(Integer i) const { return Vertices->Vertex(i); }
  void SetVertices(const TTxCollectBxdy* source);
  void RebuildOutline();
  // The perimeter in metres and the area in square metres, as the form shows them.
  double DisplayPerimeter();
  double DisplayArea();

  // The polygon tool's operations (world points).
  void AddVertex(const TFloatPoint& p) override;
  void MoveLastVertex(const TFloatPoint& p) override;
  void DeleteLastVertex() override;
  Integer GetVertexCount() override { return VertexCount(); }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 2 * VertexCount(); }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void SetScale(double factor) override;
  void Paint(TDrawContext ctx) override;
  bool InsertVertex(const TPoint& p, TDocView* view) override;
  bool DeleteVertex(const TPoint& p, TDocView* view) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TmyPolygon : public TCustomPolygon {
  KX_CLASS(TmyPolygon)

 public:
  using TCustomPolygon::TCustomPolygon;
  TDocItem* Clone() override;
};

}  // namespace kx
