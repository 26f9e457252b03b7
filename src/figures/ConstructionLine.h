#pragma once
// The edge line "边缘线": a base line from StartPoint to EndPoint, straight or bent into a
// circular arc, with ticks leaving it at TickAngle against the direction of travel every TickGap,
// alternately TickLength1 (the first) and TickLength2 long. Lengths, the gap and the radius are in
// units of the figure's scale k. The arc is in force ("holds") only while IsArc is set and half
// the chord is at most k * Radius; otherwise the figure is straight in every respect.
//
// Stored record ("P", after the figure part): Float start x, start y, end x, end y; Float
// TickAngle, TickLength1, TickLength2, TickGap; Float centre x, centre y; Float Radius; Integer
// IsArc (1 or 0); Integer Direction (1 counter-clockwise, 0 clockwise).
#include "drawing/FigureSet.h"
#include "drawing/Outline.h"
#include "figures/Arc.h"

namespace kx {

class TCustomConstructionLine : public TCustomFigure {
  KX_CLASS(TCustomConstructionLine)

 public:
  explicit TCustomConstructionLine(TMyPersistent* owner);

  TFloatPoint StartPoint{0, 0};
  TFloatPoint EndPoint{0, 0};
  double TickAngle;  // pi / 4
  double TickLength1 = 20.0;
  double TickLength2 = 10.0;
  double TickGap = 10.0;
  TFloatPoint Centre{0, 0};
  double Radius = 0;
  bool IsArc = false;
  Integer Direction = 0;
  TSegmentList Outline;  // the arc, rebuilt by Recalculate; not stored

  bool ArcHolds() const;
  // The arc through the two ends about Centre with the figure's Direction.
  TArcGeometry ArcOf() const;
  TFloatPoint ArcMiddle() const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 3; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TConstructionLine : public TCustomConstructionLine {
  KX_CLASS(TConstructionLine)

 public:
  using TCustomConstructionLine::TCustomConstructionLine;
  TDocItem* Clone() override;
};

}  // namespace kx
