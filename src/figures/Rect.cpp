/*
 * Keeps a turned rectangle as one corner, two sizes, a scale and an angle, and rebuilds its closed
 * outline from them in Recalculate. Handle work goes through Box, whose references let the box
 * helper write straight into the fields. Dragging, turning and defining run inside ChangeGeometry,
 * while MoveBy and MoveTo end in MoveAnchorTo. Cursor points are converted to figure-local ones
 * before the box sees them.
 */
#include "figures/Rect.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/TurnedBox.h"
#include "figures/forms/RectForm.h"
#include "drawing/FigurePoint.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomRectangle, TCustomWdbxFigure)
KX_DRAW_CLASS_INFO(TmyRectangle, TCustomRectangle)

TCustomRectangle::TCustomRectangle(TMyPersistent* owner) : TCustomWdbxFigure(owner) {
  KindName = Utf8ToAnsi("矩形");
}

// Scale applies to the sizes before the turn and the corner is added afterwards, so A stays put
// under both. With A (10, 10), size 40 x 20, scale 2 and angle 0, C is (10 + 80, 10 + 40) = (90,
// 50).
void TCustomRectangle::Corners(TFloatPoint c[4]) const {
  const double s = GetScale(), t = Angle * kRadPerDeg;
  const TFloatPoint local[4] = {{0, 0}, {s * Width, 0}, {s * Width, s * Height}, {0, s * Height}};
  for (int i = 0; i < 4; ++i) {
    TFloatPoint r = RotateVector(local[i], t);
    c[i] = {X + r.X, Y + r.Y};
  }
}

void TCustomRectangle::ReadData(TReader& reader) {
  TCustomWdbxFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
}

void TCustomRectangle::WriteData(TWriter& writer) {
  TCustomWdbxFigure::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(Width);
  writer.WriteFloat(Height);
}

void TCustomRectangle::Recalculate() {
  const double s = GetScale(), t = Angle * kRadPerDeg;
  // MakeRectOutline takes the centre, so half the scaled diagonal is turned and added to the
  // corner: corner (10, 10) and size 40 x 20 at scale 1, angle 0 give (30, 20).
  TFloatPoint half = RotateVector({s * Width / 2, s * Height / 2}, t);
  TOutline outline;
  MakeRectOutline(outline, X + half.X, Y + half.Y, s * Width, s * Height, t);
  Outline = std::move(outline);
  UpdateDevicePolygon();
  TCustomWdbxFigure::Recalculate();
}

TTurnedBox TCustomRectangle::Box() { return {X, Y, Width, Height, GetScale(), Angle}; }

void TCustomRectangle::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > 8) return;
  const TFloatPoint q = Box().Handle(index);
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomRectangle::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint qi;
  WorldPointToLocal(p, qi);
  // Nothing is assigned here because the box refers to the fields themselves, so the drag lands in
  // them directly.
  ChangeGeometry(*this, [&] { Box().DragHandle(index, PointToFloat(qi)); });
}

void TCustomRectangle::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint qi;
  WorldPointToLocal(p, qi);
  ChangeGeometry(*this, [&] { Angle = Box().TurnAngle(index, PointToFloat(qi), Angle); });
}

void TCustomRectangle::ShowProperties(TDocView* view) { ShowRectProperties(this, view); }

void TCustomRectangle::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomRectangle::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

void TCustomRectangle::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() < 2) return;
  const TTxPolygonBxdy* p1 = points->Vertex(0);
  const TTxPolygonBxdy* p2 = points->Vertex(1);
  const double x1 = double(Round(p1->X)), y1 = double(Round(p1->Y));
  const double x2 = double(Round(p2->X)), y2 = double(Round(p2->Y));
  // Minimum and absolute difference make the drag direction irrelevant: (50, 30) to (10, 70) gives
  // corner (10, 30) and size 40 x 40. Both points were rounded first, so the sizes are whole
  // numbers.
  ChangeGeometry(*this, [&] {
    X = std::min(x1, x2);
    Y = std::min(y1, y2);
    Width = std::fabs(x2 - x1);
    Height = std::fabs(y2 - y1);
  });
}

void TCustomRectangle::ApplyPlacement(TCustomFigureSet* set) {
  PlaceBoxCorner(X, Y, set);
  // Width and Height stay as stored; the set's scale reaches them through Scale, so 2 on the set
  // and 1.5 here become 3.
  Scale = set->GetScale() * Scale;
  Angle = set->Angle + Angle;
}

void TCustomRectangle::Mirror(const TFloatLine& axis, double axisAngle2) { Angle = Box().Mirror(axis, axisAngle2); }

bool TCustomRectangle::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  TFloatPoint c[4];
  Corners(c);
  return SnapToQuad(*this, c, snapPt, kind, p, flags);
}

void TCustomRectangle::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomRectangle*>(dest);
  if (!d) return TCustomWdbxFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->Width = Width;
    d->Height = Height;
    TCustomWdbxFigure::AssignTo(d);
  });
}

TDocItem* TmyRectangle::Clone() { return CloneFigure(this); }

}  // namespace kx
