#pragma once
// The rectangle "矩形": a corner A, a width and a height along the rectangle's own axes, turned
// by the figure's angle (degrees) about A; the figure's scale multiplies width and height but
// not the corner. Its outline runs A -> B -> C -> D -> A with
//   B = A + R(angle)(s W, 0), C = A + R(angle)(s W, s H), D = A + R(angle)(0, s H).
// Painting, filling, hit testing, bounds and regions are those of the closed-outline base.
//
// Stored record ("P", after the figure part): Float X, Float Y, Float Width, Float Height.
#include "drawing/FigureSet.h"
#include "figures/TurnedBox.h"

namespace kx {

class TCustomRectangle : public TCustomWdbxFigure {
  KX_CLASS(TCustomRectangle)

 public:
  explicit TCustomRectangle(TMyPersistent* owner);

  double X = 0, Y = 0;  // corner A, figure-local
  double Width = 0, Height = 0;

  // The corners A, B, C, D (figure-local).
  void Corners(TFloatPoint c[4]) const;
  // The corner, size, scale and angle as one box (references to the fields).
  TTurnedBox Box();

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  Integer GetHandleCount() override { return 8; }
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

class TmyRectangle : public TCustomRectangle {
  KX_CLASS(TmyRectangle)

 public:
  using TCustomRectangle::TCustomRectangle;
  TDocItem* Clone() override;
};

}  // namespace kx
