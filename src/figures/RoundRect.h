#pragma once
// The rounded rectangle "圆角矩形": a centre, a full width and height and corner radii along its
// own axes, all before the figure's scale, turned by the figure's angle about the centre. It is
// drawn, filled, hit and combined as a polygon of 40 vertices, ten on each quarter-ellipse
// corner, so that consecutive corners are joined by the straight edges. Handle 9 sets the corner
// radii; the others size the figure symmetrically about its centre.
//
// Stored record ("P", after the figure part): Float centre x, Float centre y, Float RadiusX,
// Float RadiusY, Float Width, Float Height.
#include "figures/Shape.h"

namespace kx {

class TCustomRoundRect : public TPolygonShape {
  KX_CLASS(TCustomRoundRect)

 public:
  explicit TCustomRoundRect(TMyPersistent* owner);

  double X = 0, Y = 0;  // centre, figure-local
  double RadiusX = 0, RadiusY = 0;
  double Width = 0, Height = 0;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 9; }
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

 private:
  // The local point Centre + R(angle)(u, v) in world coordinates.
  TFloatPoint World(double u, double v) const;
  // Handle Index's offset (u, v) in the figure's own axes.
  TFloatPoint HandleOffset(Integer index) const;
};

class TmyRoundRect : public TCustomRoundRect {
  KX_CLASS(TmyRoundRect)

 public:
  using TCustomRoundRect::TCustomRoundRect;
  TDocItem* Clone() override;
};

}  // namespace kx
