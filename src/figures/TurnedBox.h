#pragma once
// The box shared by the rectangle, the label and the text boxes: a corner A (figure-local), a
// width W and a height H along the box's own axes, multiplied by the figure's scale S and turned
// by its angle about A. Grip handles 1-8 run A, the middle of the bottom side, B, the middle of
// the right side, C, the top, D, the left (B = A + R(S W, 0), C = A + R(S W, S H), D = A + R(0, S H)).
#include "drawing/Geometry.h"
#include "platform/rtl/Types.h"

namespace kx {

class TCustomFigure;
class TCustomFigureSet;

struct TTurnedBox {
  double& X;
  double& Y;
  double& W;
  double& H;
  double S;
  double Angle;  // degrees

  // Handle Index (1-8) in local coordinates.
  TFloatPoint Handle(Integer index) const;
  // Drags handle Index to the local point Q: the opposite sides stay; a drag onto or past the
  // opposite side changes nothing.
  void DragHandle(Integer index, const TFloatPoint& q);
  // The angle (degrees) that turns handle Index towards Q about A: handles 2 and 3 give Q's
  // direction, 4 to 8 the angle between Q and the unturned handle; handle 1 keeps Current.
  double TurnAngle(Integer index, const TFloatPoint& q, double current) const;
  // Reflects the box's centre in the axis and keeps the size about it under the new angle
  // (AxisAngle2 - Angle), which it returns.
  double Mirror(const TFloatLine& axis, double axisAngle2);
};

// Whether the world point, rounded, lies in F's bounds (edges included).
bool HitInBounds(TCustomFigure& f, const TFloatPoint& p);
// Object snap on a four-cornered box (local corners in order round it): the corners (flag 2,
// kind 1), the middles of the sides (flag 4, kind 2) and the nearest point of a side (flag $20,
// kind 5); the first candidate in range wins.
bool SnapToQuad(const TCustomFigure& f, const TFloatPoint c[4], TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                Byte flags);

// The corner (X, Y) out of a set's frame: scaled, turned and moved as the set places it.
void PlaceBoxCorner(double& x, double& y, const TCustomFigureSet* set);

}  // namespace kx
