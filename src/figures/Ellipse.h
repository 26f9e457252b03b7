#pragma once
// The ellipse "椭圆": a centre, two half axes along its own axes before the figure's scale, and
// the figure's angle turning it about the centre. It is drawn, filled, hit and combined as the
// polygon of 36 vertices taken every 10 degrees: vertex 0 ends its own y axis, vertex 9 its x
// axis.
//
// Stored record ("P", after the figure part): Float centre x, Float centre y, Float RadiusX,
// Float RadiusY.
#include "figures/Shape.h"

namespace kx {

class TCustomEllipse : public TPolygonShape {
  KX_CLASS(TCustomEllipse)

 public:
  explicit TCustomEllipse(TMyPersistent* owner);

  double X = 0, Y = 0;  // centre, figure-local
  double RadiusX = 0, RadiusY = 0;

  // Store and Changed only a value above 0 that differs.
  void SetRadiusX(double v);
  void SetRadiusY(double v);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 4; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TEllipse : public TCustomEllipse {
  KX_CLASS(TEllipse)

 public:
  using TCustomEllipse::TCustomEllipse;
  TDocItem* Clone() override;
};

// What the ellipse and the rounded rectangle share: a centre turned and scaled by the figure.
// The local point Centre + R(angle)(u, v).
TFloatPoint TurnedPoint(const TCustomFigure& f, double cx, double cy, double u, double v);
// P (world) in the figure's own axes about the centre (whole local units first).
TFloatPoint OwnAxesPoint(const TCustomFigure& f, double cx, double cy, const TPoint& p);
// The direction of P (world) from the centre in degrees (0..360).
double DirectionDegrees(const TCustomFigure& f, double cx, double cy, const TPoint& p);
// DefineFromPoints of the centred kinds: with two picked points or more, Take gets the midpoint
// of the first two and the size of their rectangle (the coordinates rounded to whole units) under
// the update flag, then the figure is Changed; fewer points change nothing.
void DefineCentredFromPoints(TCustomFigure& f, TTxCollectBxdy* points,
                             const std::function<void(double cx, double cy, double w, double h)>& take);
// Out of a set's frame: the centre scaled, turned and moved, the scale multiplied, the angle added.
void PlaceCentred(TCustomFigure& f, double& cx, double& cy, TCustomFigureSet* set);
// Reflected: the centre mirrored, the angle AxisAngle2 minus itself.
void MirrorCentred(TCustomFigure& f, double& cx, double& cy, const TFloatLine& axis, double axisAngle2);

}  // namespace kx
