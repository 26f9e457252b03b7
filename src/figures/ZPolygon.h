#pragma once
// The regular polygon "正多边形": a centre, a number of sides and the distance from the centre to
// a vertex before the figure's scale; the figure's angle is the direction of the first vertex.
// Vertex k lies at Centre + s Radius (cos, sin)(angle + 2 pi k / SideCount). Painting, filling,
// hit testing, bounds and regions are the closed-outline base's. Every handle (one per vertex)
// resizes; turning by a handle makes the dragged vertex follow the cursor.
//
// Stored record ("P", after the figure part): Float centre x, Float centre y, Integer SideCount,
// Float Radius.
#include "drawing/FigureSet.h"

namespace kx {

class TCustomZPolygon : public TCustomWdbxFigure {
  KX_CLASS(TCustomZPolygon)

 public:
  explicit TCustomZPolygon(TMyPersistent* owner);

  TFloatPoint Centre;
  Integer SideCount = 3;
  double Radius = 0;

  // Vertex K (0-based), local.
  TFloatPoint VertexAt(Integer k) const;
  void RebuildOutline();

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  Integer GetHandleCount() override { return SideCount; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TmyRegularPolygon : public TCustomZPolygon {
  KX_CLASS(TmyRegularPolygon)

 public:
  using TCustomZPolygon::TCustomZPolygon;
  TDocItem* Clone() override;
};

// Snap to the start points of an outline's segments (flag 2, kind 1), then the midpoints and
// nearest points of its segments (flags 4 and $20).
bool SnapToOutline(const TCustomFigure& f, const TSegmentList& segments, TFloatPoint& snapPt, Byte& kind,
                   const TPoint& p, Byte flags);

}  // namespace kx
