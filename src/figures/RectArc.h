#pragma once
// The pole "杆形": a bar of a given width along the centre line from StartPoint to EndPoint,
// straight, or (IsArc 1) bent along the circle of radius s Radius through both ends whose centre
// lies on the side of the previous ArcCentre. A bent pole whose chord is longer than the circle's
// diameter, or whose radius is 0, is drawn straight. Painting, bounds, regions and the hit test
// are the closed-outline base's.
//
// Stored record ("P", after the figure part): Integer IsArc, Float Width, Float start x, Float
// start y, Float end x, Float end y, Float arc centre x, Float arc centre y, Float Radius,
// Integer Direction.
#include "drawing/FigureSet.h"

namespace kx {

class TCustomRectArc : public TCustomWdbxFigure {
  KX_CLASS(TCustomRectArc)

 public:
  explicit TCustomRectArc(TMyPersistent* owner);

  TFloatPoint StartPoint, EndPoint;
  double Width = 15.0;
  TFloatPoint ArcCentre;
  double Radius = 0;
  Byte IsArc = 0;
  Integer Direction = 0;

  // The form's setters (each ends with Changed): the width only above 0 and the radius only at 0
  // or above, both only when they differ; the arc flag only when it differs.
  void SetStartPoint(const TFloatPoint& p);
  void SetEndPoint(const TFloatPoint& p);
  void SetWidth(double w);
  void SetRadius(double r);
  void SetIsArc(Byte v);
  void SetDirection(Integer d);
  // True while the bend is drawn: the arc flag on and the chord within the circle's diameter.
  bool IsBent() const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  Integer GetHandleCount() override { return 3; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void BuildStraight(TOutline& outline) const;
  void BuildBent(TOutline& outline) const;
};

class TPoleRect : public TCustomRectArc {
  KX_CLASS(TPoleRect)

 public:
  using TCustomRectArc::TCustomRectArc;
  TDocItem* Clone() override;
};

}  // namespace kx
