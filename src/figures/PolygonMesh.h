#pragma once
// The mesh "三维网格": Rows x Columns points (row by row) drawn as a wire net: every row as a
// polyline, or as a filled closed polygon when RowsClosed; every column as a polyline that
// returns to its first row when ColumnsClosed. Meshes come only from stored drawings and copies;
// there is no tool and no form. A paint draws at most 8192 points: the rows that fit.
//
// Stored record ("P", after the figure part): Integer rows, Integer columns, Boolean columns
// closed, Boolean rows closed, then rows x columns times Float x, Float y.
#include <vector>

#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"

namespace kx {

class TCustomPolygonMesh : public TCustomFigure {
  KX_CLASS(TCustomPolygonMesh)

 public:
  explicit TCustomPolygonMesh(TMyPersistent* owner);

  std::vector<TFloatPoint> Points;
  Integer Rows = 0;
  Integer Columns = 0;
  bool ColumnsClosed = false;
  bool RowsClosed = false;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return Integer(Points.size()); }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TPolygonMesh : public TCustomPolygonMesh {
  KX_CLASS(TPolygonMesh)

 public:
  using TCustomPolygonMesh::TCustomPolygonMesh;
  TDocItem* Clone() override;
};

}  // namespace kx
