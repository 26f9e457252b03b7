#pragma once
// The straight line kinds: the arrow line "箭头线" (a line between two points with an optional
// arrow head at either end).
//
// Stored record of the arrow line ("P", after the figure part): Float start x, start y, end x,
// end y; Float ArrowAngle (radians, half the opening); Float ArrowLength (world units, divided by
// the chain scale when painted); Boolean StartArrow, EndArrow, FilledArrows.
#include "drawing/FigureSet.h"

namespace kx {

class TCustomTxLine : public TCustomFigure {
  KX_CLASS(TCustomTxLine)

 public:
  explicit TCustomTxLine(TMyPersistent* owner);

  TFloatPoint StartPoint{0, 0};
  TFloatPoint EndPoint{0, 0};
  double ArrowAngle;  // pi / 20
  double ArrowLength = 15.0;
  bool StartArrow = false;
  bool EndArrow = true;
  bool FilledArrows = true;

  void SetStartPoint(const TFloatPoint& p);
  void SetEndPoint(const TFloatPoint& p);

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
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TNormalLine : public TCustomTxLine {
  KX_CLASS(TNormalLine)

 public:
  using TCustomTxLine::TCustomTxLine;
  TDocItem* Clone() override;
};

// What the two-point line kinds share.
// A point of a set's frame placed in the set owner's frame.
TFloatPoint PlacePoint(const TFloatPoint& p, const TCustomFigureSet* set);
// Object snap on a straight line: its ends (flag 2, kind 1), the middle of its world ends (flag
// 4, kind 2) and the nearest point (flag $20, kind 5); the first candidate in range wins.
bool SnapToLine(const TCustomFigure& f, const TFloatPoint& a, const TFloatPoint& b, TFloatPoint& snapPt, Byte& kind,
                const TPoint& p, Byte flags);
// Both points moved by the world offset in whole local units (rounded).
void MoveLineEnds(const TCustomFigure& f, TFloatPoint& a, TFloatPoint& b, double dx, double dy);

}  // namespace kx
