#pragma once
// The free curve "自由曲线": the positions of a freehand drag, each kept when it lies at least 4
// world units from the previous one, drawn as a polyline; optionally with ticks ("带斜线") at a
// fixed spacing along the curve, alternating between two lengths, at an angle to the piece they
// stand on (pi / 2: square to it, on its left). The tick lengths and spacing follow the figure's
// scale; a new curve starts them at 10 world units.
//
// Stored record ("P", after the figure part): Integer n, n times Float x, Float y; Boolean
// Hatched; Float HatchAngle (radians); Float HatchLength1; Float HatchLength2; Float
// HatchSpacing.
#include <functional>
#include <vector>

#include "drawing/Figure.h"
#include "drawing/tools/ToolFigures.h"

namespace kx {

class TCustomPenLine : public TCustomFigure, public TPointCurveOps {
  KX_CLASS(TCustomPenLine)

 public:
  explicit TCustomPenLine(TMyPersistent* owner);

  std::vector<TFloatPoint> Points;  // figure-local
  bool Hatched = false;
  double HatchAngle = kPi / 2;
  double HatchLength1 = 10;
  double HatchLength2 = 10;
  double HatchSpacing = 10;

  void SetPoints(const std::vector<TFloatPoint>& points);
  // Keeps the world point P (whole local units) unless it lies closer than 4 world units to the
  // last kept one; the first point sets the tick values to 10 world units.
  void AddPoint(const TPoint& p) override;
  Integer GetPointCount() override { return Integer(Points.size()); }
  // The sum of the distances between consecutive points.
  double GetLength() const;
  // Calls Stroke with every piece of the curve and then every tick (local points).
  void ForEachStroke(const std::function<void(const TFloatPoint&, const TFloatPoint&)>& stroke) const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 2; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TFreeLine : public TCustomPenLine {
  KX_CLASS(TFreeLine)

 public:
  using TCustomPenLine::TCustomPenLine;
  TDocItem* Clone() override;
};

}  // namespace kx
