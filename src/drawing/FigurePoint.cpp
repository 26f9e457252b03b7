/*
 * Implements the point figure, drawn as a star, a round mark or a square, along with polygon
 * vertex records and class registration. X and Y are local coordinates; painting, hit testing,
 * bounds and handles bring them to world coordinates through the owner chain. The move methods
 * call Invalidate before they touch the position and Changed after it, so that both the old and
 * the new place are covered. Records are read in the order they are written, after the base
 * class's part.
 */
#include "drawing/FigurePoint.h"

#include <cmath>

#include "drawing/Block.h"
#include "drawing/Environment.h"
#include "drawing/Page.h"
#include "platform/rtl/CodePage.h"

namespace kx {

const char* const DrawingFormatVersion = "3.01";

// ---- TFigPoint ----

KX_DRAW_CLASS_INFO(TFigPoint, TCustomFigure)

TFigPoint::TFigPoint(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("点"); }

void TFigPoint::SetPointType(Integer t) {
  PointType = t;
  // The brush colour is derived from the pen colour at this moment, so a later pen change needs
  // another call. Type 0 leaves the brush alone.
  if (t == 1 || t == 3)
    Brush.SetColor(Pen.GetColor());
  else if (t == 2 || t == 4)
    Brush.SetColor(0xFFFFFF);
}

TPoint TFigPoint::WorldPoint() const {
  TFloatPoint w;
  LocalToWorld(X, Y, w);
  return FloatToPoint(w);
}

void TFigPoint::Paint(TDrawContext ctx) {
  double k = GetChainScale();
  switch (PointType) {
    case 0:
      // The star's radius is scaled by the chain again, so dividing first keeps the mark at Size:
      // 6 / 3 = 2 local units, drawn as 6.
      DrawStarMark({X, Y}, ctx.Canvas, Size / k);
      break;
    case 1:
    case 2:
      DrawPointMark({X, Y}, ctx.Canvas, Size / k);
      break;
    case 3:
    case 4: {
      TFloatPoint w;
      LocalToWorld(X, Y, w);
      TPoint p;
      if (CheckedWorldPoint(w, p)) ctx.Canvas->Rectangle(p.X - Size, p.Y - Size, p.X + Size, p.Y + Size);
      break;
    }
    default:
      break;
  }
}

bool TFigPoint::HitTest(const TFloatPoint& p, double) {
  TFloatPoint w;
  LocalToWorld(X, Y, w);
  // The reach grows with the mark: Size 4 is hit at distances under 9 world units.
  return VectorLength(PointDelta(w, p)) < Size + 5;
}

bool TFigPoint::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (view && (view->IsSelected(this) || view->GetMode() == 7 || view->GetMode() == 8)) return false;
  if (!(flags & 2)) return false;
  // Written before the range test, so snapPt may have changed even when the result is false.
  LocalToWorld(X, Y, snapPt);
  if (!InSnapRange(p, snapPt)) return false;
  kind = 1;
  return true;
}

void TFigPoint::ApplyPlacement(TCustomFigureSet* set) {
  // Works the set's scale, angle and origin into the position, in that order: with scale 2, angle
  // 0 and origin (10, 5), point (3, 4) becomes (16, 13).
  TFloatPoint r = RotateVector({X * set->GetScale(), Y * set->GetScale()}, set->Angle * kPi / 180);
  X = r.X + set->Origin.X;
  Y = r.Y + set->Origin.Y;
}

void TFigPoint::Mirror(const TFloatLine& axis, double) {
  TFloatPoint m = MirrorPoint({X, Y}, axis);
  X = m.X;
  Y = m.Y;
}

void TFigPoint::MoveBy(TDocView*, double dx, double dy) {
  // The offset is a vector: rotated and scaled into the local frame, without the chain origin.
  Invalidate();
  double k = GetChainScale();
  TFloatPoint d = RotateVector({dx / k, dy / k}, -GetChainAngle() * kPi / 180);
  X += d.X;
  Y += d.Y;
  Changed();
}

// Takes local coordinates as they are, whereas MoveBy takes a world offset and converts it.
void TFigPoint::MoveTo(TDocView*, double x, double y) {
  Invalidate();
  X = x;
  Y = y;
  Changed();
}

void TFigPoint::GetBounds(TRect& r) {
  TPoint w = WorldPoint();
  r = Rect(w.X - Size, w.Y - Size, w.X + Size, w.Y + Size);
}

void TFigPoint::GetHandle(Integer, TPoint& p) { p = WorldPoint(); }

void TFigPoint::MoveHandle(Integer, const TPoint& p, TDocView*) {
  Invalidate();
  // P is a world position; the local result is rounded to whole units. Changed comes after the
  // block because it does nothing while Updating is set.
  WithUpdating(*this, [&] {
    TFloatPoint l;
    WorldToLocal(p.X, p.Y, l);
    TPoint q = FloatToPoint(l);
    X = q.X;
    Y = q.Y;
  });
  Changed();
}

std::function<void(TFigPoint*, TDocView*)> PointPropertiesForm;

void TFigPoint::ShowProperties(TDocView* view) {
  if (PointPropertiesForm) PointPropertiesForm(this, view);
}

void TFigPoint::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  // Stored directly, not through SetPointType, so the brush colour read by the base class stays.
  PointType = reader.ReadInteger();
  Size = reader.ReadInteger();
}

void TFigPoint::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteInteger(PointType);
  writer.WriteInteger(Size);
}

void TFigPoint::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TFigPoint*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    TCustomFigure::AssignTo(d);
    d->X = X;
    d->Y = Y;
    // Must follow the base copy, because SetPointType takes the brush colour from the target's
    // pen.
    d->SetPointType(PointType);
    d->Size = Size;
  });
}

// ---- vertices ----

KX_DRAW_CLASS_INFO(TTxPolygonBxdy, TCapPersistent)
KX_DRAW_CLASS_INFO(TTxCollectBxdy, TTxCollectFound)

void TTxPolygonBxdy::ReadData(TReader& reader) {
  TCapPersistent::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  // The flag takes a whole Integer in the record; a value other than 0 means an arc.
  IsArc = reader.ReadInteger() != 0;
  CentreX = reader.ReadFloat();
  CentreY = reader.ReadFloat();
  Radius = reader.ReadFloat();
  Direction = reader.ReadInteger();
}

void TTxPolygonBxdy::WriteData(TWriter& writer) {
  TCapPersistent::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteInteger(IsArc ? 1 : 0);
  writer.WriteFloat(CentreX);
  writer.WriteFloat(CentreY);
  writer.WriteFloat(Radius);
  writer.WriteInteger(Direction);
}

void TTxPolygonBxdy::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TTxPolygonBxdy*>(dest)) {
    d->X = X, d->Y = Y, d->IsArc = IsArc, d->CentreX = CentreX, d->CentreY = CentreY;
    d->Radius = Radius, d->Direction = Direction;
  }
  TCapPersistent::AssignTo(dest);
}

TTxCollectBxdy::TTxCollectBxdy(TMyPersistent* owner) : TTxCollectFound(owner) {
  ItemClass = TTxPolygonBxdy::StaticClass();
}

void RegisterFigureUnitClasses() {
  RegisterDrawObjectClasses();
  RegisterEnvironmentClasses();
  RegisterClasses({TCustomFigure::StaticClass(), TTxBlock::StaticClass(), TTxPolygonBxdy::StaticClass(),
                   TFigPoint::StaticClass(), TTxFigureSet::StaticClass(), TChildFigureSet::StaticClass(),
                   TTxCollectFigure::StaticClass()});
}


}  // namespace kx
