/*
 * Implements a straight line between two local points with an optional arrowhead at each end. Both
 * ends are stored as coordinates, so moving, placing and mirroring transform the two points and
 * need no separate angle. Edits made by hand go through ChangeGeometry, whereas ApplyPlacement and
 * Mirror change the fields without announcing it. The free functions hold the point and snap
 * arithmetic apart from the class, working on whatever ends they are given.
 */
#include "figures/Line.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "drawing/FigurePoint.h"
#include "figures/forms/LineForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomTxLine, TCustomFigure)
KX_DRAW_CLASS_INFO(TNormalLine, TCustomTxLine)

TFloatPoint PlacePoint(const TFloatPoint& p, const TCustomFigureSet* set) {
  const double k = set->GetScale();
  const TFloatPoint r = RotateVector({k * p.X, k * p.Y}, set->Angle * kRadPerDeg);
  return {r.X + set->Origin.X, r.Y + set->Origin.Y};
}

bool SnapToLine(const TCustomFigure& f, const TFloatPoint& a, const TFloatPoint& b, TFloatPoint& snapPt, Byte& kind,
                const TPoint& p, Byte flags) {
  TFloatPoint wa, wb;
  f.LocalToWorld(a.X, a.Y, wa);
  f.LocalToWorld(b.X, b.Y, wb);
  // Writes the outputs only for a point in range of the cursor. The tests below run ends, middle,
  // then nearest point, and the first hit wins, so an end is preferred to a nearer point on the
  // line.
  auto accept = [&](const TFloatPoint& w, Byte k) {
    if (!f.InSnapRange(p, w)) return false;
    snapPt = w;
    kind = k;
    return true;
  };
  if ((flags & 2) && (accept(wa, 1) || accept(wb, 1))) return true;
  if ((flags & 4) && accept({(wa.X + wb.X) / 2, (wa.Y + wb.Y) / 2}, 2)) return true;
  if (flags & 0x20) {
    TFloatPoint foot;
    if (f.SnapToSegment(p, a, b, foot) && accept(foot, 5)) return true;
  }
  return false;
}

void MoveLineEnds(const TCustomFigure& f, TFloatPoint& a, TFloatPoint& b, double dx, double dy) {
  // One rounded offset serves both ends, which keeps the line's length and direction. With a chain
  // scale of 4, a world move of 9 is 2.25 local units and shifts both ends by 2.
  const double lx = double(Round(dx / f.GetChainScale())), ly = double(Round(dy / f.GetChainScale()));
  a = {a.X + lx, a.Y + ly};
  b = {b.X + lx, b.Y + ly};
}

// ---- TCustomTxLine ----

TCustomTxLine::TCustomTxLine(TMyPersistent* owner) : TCustomFigure(owner), ArrowAngle(kPi / 20) {
  KindName = Utf8ToAnsi("箭头线");
}

void TCustomTxLine::SetStartPoint(const TFloatPoint& p) {
  StartPoint = p;
  Changed();
}

void TCustomTxLine::SetEndPoint(const TFloatPoint& p) {
  EndPoint = p;
  Changed();
}

void TCustomTxLine::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  StartPoint.X = reader.ReadFloat();
  StartPoint.Y = reader.ReadFloat();
  EndPoint.X = reader.ReadFloat();
  EndPoint.Y = reader.ReadFloat();
  ArrowAngle = reader.ReadFloat();
  ArrowLength = reader.ReadFloat();
  StartArrow = reader.ReadBoolean();
  EndArrow = reader.ReadBoolean();
  FilledArrows = reader.ReadBoolean();
}

void TCustomTxLine::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  // Six floats, then three booleans: ReadData must take them in this same order, after the base
  // class part.
  for (double v : {StartPoint.X, StartPoint.Y, EndPoint.X, EndPoint.Y, ArrowAngle, ArrowLength}) writer.WriteFloat(v);
  writer.WriteBoolean(StartArrow);
  writer.WriteBoolean(EndArrow);
  writer.WriteBoolean(FilledArrows);
}

void TCustomTxLine::GetBounds(TRect& r) {
  TFloatPoint a, b;
  // The margin of 5 local units gives a horizontal or vertical line a box with some thickness: (0,
  // 0) to (100, 0) becomes (-5, -5) to (105, 5).
  LocalToWorld(std::min(StartPoint.X, EndPoint.X) - 5, std::min(StartPoint.Y, EndPoint.Y) - 5, a);
  LocalToWorld(std::max(StartPoint.X, EndPoint.X) + 5, std::max(StartPoint.Y, EndPoint.Y) + 5, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, 0);
}

void TCustomTxLine::GetHandle(Integer index, TPoint& p) {
  if (index != 1 && index != 2) return;
  const TFloatPoint& q = index == 1 ? StartPoint : EndPoint;
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomTxLine::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  // The fields are set directly because ChangeGeometry already ends with Changed, which the
  // setters would call once more. An index other than 1 or 2 moves nothing.
  ChangeGeometry(*this, [&] {
    if (index == 1) StartPoint = PointToFloat(q);
    if (index == 2) EndPoint = PointToFloat(q);
  });
}

void TCustomTxLine::ShowProperties(TDocView* view) { ShowLineProperties(this, view); }

void TCustomTxLine::MoveBy(TDocView*, double dx, double dy) {
  ChangeGeometry(*this, [&] { MoveLineEnds(*this, StartPoint, EndPoint, dx, dy); });
}

void TCustomTxLine::Paint(TDrawContext ctx) {
  TCanvas* c = ctx.Canvas;
  DrawSegment(StartPoint, EndPoint, c);
  if (!StartArrow && !EndArrow) return;
  // Dividing by the chain scale cancels the enlargement on the way to world units, so arrowheads
  // keep their length whatever the scale: ArrowLength 30 at chain scale 3 is 10 local units.
  // ArrowAngle is the angle in radians between the line and one barb.
  const double s = LineAngle(StartPoint, EndPoint), a = ArrowLength / GetChainScale(), al = ArrowAngle;
  auto dir = [](double t) { return TFloatPoint{std::cos(t), std::sin(t)}; };
  const TFloatPoint u = dir(s + al), v = dir(s - al);
  const TFloatPoint s1{StartPoint.X + a * u.X, StartPoint.Y + a * u.Y}, s2{StartPoint.X + a * v.X, StartPoint.Y + a * v.Y};
  // The end's barbs point back along the line, hence the minus signs, and v is used first so that
  // e1 lies on the same side as s1. For a line from (0, 0) to (100, 0) with a = 10 and 9 degrees,
  // s1 is about (9.88, 1.56) and e1 about (90.12, 1.56).
  const TFloatPoint e1{EndPoint.X - a * v.X, EndPoint.Y - a * v.Y}, e2{EndPoint.X - a * u.X, EndPoint.Y - a * u.Y};
  if (FilledArrows) {
    c->Brush()->SetColor(Pen.GetColor());
    auto triangle = [&](const TFloatPoint& tip, const TFloatPoint& p1, const TFloatPoint& p2) {
      std::vector<TPoint> pts(3);
      // A head is left out as a whole when one of its corners has no pixel position, since a
      // polygon needs all three.
      if (LocalToPixel(tip, pts[0]) && LocalToPixel(p1, pts[1]) && LocalToPixel(p2, pts[2])) c->Polygon(pts);
    };
    if (StartArrow) triangle(StartPoint, s1, s2);
    if (EndArrow) triangle(EndPoint, e1, e2);
    return;
  }
  if (StartArrow) {
    DrawSegment(StartPoint, s1, c);
    DrawSegment(StartPoint, s2, c);
  }
  if (EndArrow) {
    DrawSegment(EndPoint, e1, c);
    DrawSegment(EndPoint, e2, c);
  }
}

bool TCustomTxLine::HitTest(const TFloatPoint& p, double unitsPerPixel) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  // Tested in local units against the line between the ends; the arrowheads take no part.
  return PointNearLine(l, MakeLine(StartPoint, EndPoint), unitsPerPixel);
}

void TCustomTxLine::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() < 2) return;
  ChangeGeometry(*this, [&] {
    // The picked coordinates are taken unrounded, and points after the second are ignored.
    StartPoint = {points->Vertex(0)->X, points->Vertex(0)->Y};
    EndPoint = {points->Vertex(1)->X, points->Vertex(1)->Y};
  });
}

void TCustomTxLine::ApplyPlacement(TCustomFigureSet* set) {
  StartPoint = PlacePoint(StartPoint, set);
  EndPoint = PlacePoint(EndPoint, set);
  // The ends already carry the set's scale, turn and shift; what remains is the figure's own
  // scale, which is multiplied so that nested sets accumulate.
  Scale = set->GetScale() * Scale;
}

void TCustomTxLine::Mirror(const TFloatLine& axis, double) {
  // Two reflected ends fix the new direction, so the axis angle that turned figures need is not
  // used.
  StartPoint = MirrorPoint(StartPoint, axis);
  EndPoint = MirrorPoint(EndPoint, axis);
}

bool TCustomTxLine::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  return SnapToLine(*this, StartPoint, EndPoint, snapPt, kind, p, flags);
}

void TCustomTxLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomTxLine*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // The arrow fields have no setters here, so a field added to the class must be copied in this
  // block as well as in ReadData and WriteData, or clones will lose it.
  WithUpdating(*d, [&] {
    d->SetStartPoint(StartPoint);
    d->SetEndPoint(EndPoint);
    d->StartArrow = StartArrow;
    d->EndArrow = EndArrow;
    d->FilledArrows = FilledArrows;
    d->ArrowAngle = ArrowAngle;
    d->ArrowLength = ArrowLength;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TNormalLine::Clone() { return CloneFigure(this); }

}  // namespace kx
