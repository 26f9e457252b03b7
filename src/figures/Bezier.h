#pragma once
// The spline "样条曲线": a smooth open curve through up to 50 picked points, an interpolating
// uniform cubic B-spline with natural end conditions (TBSpline), sampled at 201 parameter values
// and drawn as a polyline. The picked points are kept in figure-local whole units; the curve is
// rebuilt in world coordinates by every GetBounds. A point entered three times in a row becomes a
// corner the curve passes through.
//
// Stored record ("P", after the figure part): Integer n, then n times Integer x, Integer y.
#include <vector>

#include "drawing/Figure.h"
#include "drawing/tools/ToolFigures.h"

namespace kx {

class TBSpline {
 public:
  static constexpr Integer MaxPoints = 50;
  // Entries 1..Count hold the points (data points, control points once solved); entries 0 and
  // Count + 1 the ends reflected through the first and the last point.
  TFloatPoint Points[MaxPoints + 2];
  Integer Count = 0;
  bool Solved = false;

  void Clear();
  // A 51st point is refused with the warning "样条曲线已达到最大端点数！".
  void AddPoint(const TFloatPoint& p);
  void ReflectEnds();
  // Replaces the data points by the control points of the curve through them (three or more).
  void Solve();
  // The curve's point at T (0..1): the data points at 0, 1 / (Count - 1), ..., 1.
  TFloatPoint PointAt(double t) const;
};

class TCustomBezier : public TCustomFigure, public TPointCurveOps {
  KX_CLASS(TCustomBezier)

 public:
  static constexpr Integer SampleCount = 201;
  explicit TCustomBezier(TMyPersistent* owner);

  std::vector<TPoint> Points;  // figure-local whole units
  TBSpline Spline;             // world coordinates, rebuilt by GetBounds
  std::vector<TFloatPoint> Samples;

  void SetPoints(const std::vector<TPoint>& points);
  // Appends the world point P (local, whole units) unless the curve holds 50 points.
  void AddPoint(const TPoint& p) override;
  Integer GetPointCount() override { return Integer(Points.size()); }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return Integer(Points.size()); }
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

 private:
  // The curve through the points in world coordinates, sampled.
  void Rebuild();
};

class TPolyBezier : public TCustomBezier {
  KX_CLASS(TPolyBezier)

 public:
  using TCustomBezier::TCustomBezier;
  TDocItem* Clone() override;
};

}  // namespace kx
