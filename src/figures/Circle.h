#pragma once
// The circle "圆形": a centre and a radius before the figure's scale (the drawn radius is
// scale x Radius); the inherited angle is stored but does not change it. A solid pen of width 1
// draws a GDI ellipse; other pens a polygon of 61 points. A point hits inside the disc.
//
// Stored record ("P", after the figure part): Float centre x, Float centre y, Float Radius.
#include "figures/Shape.h"

namespace kx {

class TCustomCircle : public TCustomFigure {
  KX_CLASS(TCustomCircle)

 public:
  explicit TCustomCircle(TMyPersistent* owner);

  double X = 0, Y = 0;  // centre, figure-local
  double Radius = 0;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 4; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void Paint(TDrawContext ctx) override;
  std::unique_ptr<TRegion> GetRegion() override;
  std::unique_ptr<TRegion> GetDeviceRegion(TCanvas* dc) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void DrawCircle(TCanvas* canvas, const TRect& b, bool fill);
};

class TCircle : public TCustomCircle {
  KX_CLASS(TCircle)

 public:
  using TCustomCircle::TCustomCircle;
  TDocItem* Clone() override;
};

}  // namespace kx
