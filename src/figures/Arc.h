#pragma once
// The arc "弧线" and the circular geometry it shares with the circular segment, the sector and the
// pole: a centre, a radius before the figure's scale, a start and an end angle (radians, any real
// value) and a turning direction (1 counter-clockwise from the start angle to the end angle, 0
// clockwise), fitted through three points.
//
// The arc is open and stroked only; it paints the flattened arc, its bounds are those of the
// whole circle, and a point hits when its direction lies strictly inside the span and it lies
// within half the pen width plus 4 world units of the circle.
//
// Stored record ("P", after the figure part): Float centre x, Float centre y, Float Radius,
// Float StartAngle, Float EndAngle, Integer Direction.
#include "drawing/Figure.h"
#include "drawing/Outline.h"

namespace kx {

// The circle through three points: the centre, the directions of the first and the third point
// from it (0..2 pi) and the turning direction that passes the middle point.
struct TThreePointCircle {
  TFloatPoint Centre;
  double StartAngle = 0;
  double EndAngle = 0;
  Integer Direction = 1;
};
// False for collinear or coinciding points (either determinant within 1e-7).
bool FitThreePointCircle(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& p3, TThreePointCircle& out);

struct TArcGeometry {
  TFloatPoint Centre;
  double Radius = 0;  // before the figure's scale
  double StartAngle = 0;
  double EndAngle = 0;
  Integer Direction = 1;

  // The swept angle from StartAngle to EndAngle in the turning direction (0 .. 2 pi).
  double Sweep() const;
  // The angle of the middle grip handle: the mean of both angles, turned by pi when it lies on
  // the other side of the span.
  double HandleMidAngle() const;
  // The angle of the midpoint snap (differs from the handle's when both angles are equal).
  double SnapMidAngle() const;
  // The point at Angle on the circle of radius S * Radius.
  TFloatPoint PointAt(double angle, double s) const;
  // The circle through three points; the radius divided by S. False (nothing changed) when
  // they are collinear.
  bool DefineFromThree(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& p3, double s);
  // A drag of grip handle Index (1 start, 2 middle, 3 end) to the local point Q.
  void DragHandle(Integer index, const TFloatPoint& q, double s);
  // Out of a set's frame: the centre scaled, rotated and moved, both angles turned.
  void Place(double setScale, double setAngleDegrees, const TFloatPoint& origin);
  // Reflected in the axis: the angles become AxisAngle2 (degrees) minus themselves, the turning
  // direction flips.
  void Reflect(const TFloatLine& axis, double axisAngle2);
  // The arc of radius S * Radius as an outline segment (its angle pair derived from its ends).
  TOutlineSegment Segment(double s) const;
  // Copies the fields of another geometry.
  void AssignArc(const TArcGeometry& g) { *this = g; }
};

class TCustomArc : public TCustomFigure, public TArcGeometry {
  KX_CLASS(TCustomArc)

 public:
  explicit TCustomArc(TMyPersistent* owner);

  TSegmentList Segments;  // the one arc segment, rebuilt by Recalculate

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void Recalculate() override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 3; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TFigArcLine : public TCustomArc {
  KX_CLASS(TFigArcLine)

 public:
  using TCustomArc::TCustomArc;
  TDocItem* Clone() override;
};

// What the three-point kinds share: the handle at Index on F's arc, rounded world point.
void ArcHandle(const TCustomFigure& f, const TArcGeometry& g, Integer index, TPoint& p);
// The three points a three-point tool picked; false unless there are exactly three.
bool ThreePickedPoints(TTxCollectBxdy* points, TFloatPoint p[3]);

}  // namespace kx
