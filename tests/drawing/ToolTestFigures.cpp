/*
 * Implements simple shapes for the drawing tests and registers their classes. Vertex shapes store
 * local coordinates: points given in world coordinates are converted on the way in, and bounds and
 * hit tests convert them back through WorldPoints. The rectangle works from a centre and a size
 * instead. Vertex insertion and deletion and the arrow line's setters change no geometry but
 * append a line of text to a log that a test can compare. RegisterToolTestFigures should run
 * before these shapes are streamed.
 */
#include "ToolTestFigures.h"

#include <algorithm>
#include <cmath>

#include "drawing/project/FiguresDoc.h"
#include "platform/rtl/Arithmetic.h"

namespace kx::test {

KX_DRAW_CLASS_INFO(TTestVertexFigure, TCustomFigure)
KX_DRAW_CLASS_INFO(TMulLine, TTestVertexFigure)
KX_DRAW_CLASS_INFO(TmyPolygon, TTestVertexFigure)
KX_DRAW_CLASS_INFO(TFreeLine, TTestVertexFigure)
KX_DRAW_CLASS_INFO(TPolyBezier, TFreeLine)
KX_DRAW_CLASS_INFO(TmyRectangle, TTestBox)
KX_DRAW_CLASS_INFO(TmyLabel, TmyRectangle)
KX_DRAW_CLASS_INFO(TArrowLine, TTestVertexFigure)

TTestVertexFigure::TTestVertexFigure(TMyPersistent* owner) : TCustomFigure(owner) { KindName = "vertices"; }

void TTestVertexFigure::Append(const TFloatPoint& world) {
  Invalidate();
  TFloatPoint l;
  WorldToLocal(world.X, world.Y, l);
  Vertices.AddNew();
  TTxPolygonBxdy* v = Vertices.Vertex(Vertices.GetCount() - 1);
  v->X = l.X;
  v->Y = l.Y;
  Changed();
}

std::vector<TFloatPoint> TTestVertexFigure::WorldPoints() const {
  std::vector<TFloatPoint> pts;
  for (Integer i = 0; i < Vertices.GetCount(); ++i) {
    TFloatPoint w;
    LocalToWorld(Vertices.Vertex(i)->X, Vertices.Vertex(i)->Y, w);
    pts.push_back(w);
  }
  return pts;
}

void TTestVertexFigure::Paint(TDrawContext ctx) {
  const Integer n = Vertices.GetCount();
  // A closed shape gets one more pass, whose end index wraps to 0: with 4 vertices the last
  // segment runs from 3 to 0. Two vertices get no closing segment, as it would repeat the first,
  // and with none the loop ends before the modulo.
  for (Integer i = 0; i + 1 < n + (Closed && n > 2 ? 1 : 0); ++i) {
    TTxPolygonBxdy* a = Vertices.Vertex(i);
    TTxPolygonBxdy* b = Vertices.Vertex((i + 1) % n);
    DrawSegment({a->X, a->Y}, {b->X, b->Y}, ctx.Canvas);
  }
}

void TTestVertexFigure::GetBounds(TRect& r) {
  std::vector<TFloatPoint> pts = WorldPoints();
  if (pts.empty()) {
    r = TRect{};
    return;
  }
  double x0 = pts[0].X, x1 = x0, y0 = pts[0].Y, y1 = y0;
  for (const TFloatPoint& p : pts) {
    x0 = std::min(x0, p.X), x1 = std::max(x1, p.X), y0 = std::min(y0, p.Y), y1 = std::max(y1, p.Y);
  }
  // The right and bottom edges lie one past the largest point, so a single vertex at 5,5 gives
  // 5,5,6,6 and not an empty rectangle.
  r = Rect(RoundToInt(x0), RoundToInt(y0), RoundToInt(x1) + 1, RoundToInt(y1) + 1);
}

bool TTestVertexFigure::HitTest(const TFloatPoint& p, double) {
  std::vector<TFloatPoint> pts = WorldPoints();
  // Written as i + 1 < size because size() - 1 would wrap around for an empty list.
  for (size_t i = 0; i + 1 < pts.size(); ++i)
    if (PointNearLine(p, MakeLine(pts[i], pts[i + 1]), 1)) return true;
  return false;
}

void TTestVertexFigure::MoveBy(TDocView*, double dx, double dy) {
  Invalidate();
  // The distance comes in world units and the vertices are local: with a chain scale of 2, a dx of
  // 10 adds 5.
  const double k = GetChainScale();
  for (Integer i = 0; i < Vertices.GetCount(); ++i) {
    Vertices.Vertex(i)->X += dx / k;
    Vertices.Vertex(i)->Y += dy / k;
  }
  Changed();
}

void TTestVertexFigure::DefineFromPoints(TTxCollectBxdy* points) {
  Vertices.Assign(points);
  Changed();
}

// The axis is applied to the stored coordinates directly, so it must be given in the figure's
// local frame.
void TTestVertexFigure::Mirror(const TFloatLine& axis, double) {
  for (Integer i = 0; i < Vertices.GetCount(); ++i) {
    const TFloatPoint q = MirrorPoint({Vertices.Vertex(i)->X, Vertices.Vertex(i)->Y}, axis);
    Vertices.Vertex(i)->X = q.X;
    Vertices.Vertex(i)->Y = q.Y;
  }
}

namespace {
// Scales, then rotates, then shifts; shifting earlier would scale and turn the origin too. With
// scale 2, angle 0 and origin 10,5, the point 3,4 becomes 16,13.
TFloatPoint Placed(const TFloatPoint& p, TCustomFigureSet* set) {
  TFloatPoint r = RotateVector({p.X * set->GetScale(), p.Y * set->GetScale()}, set->Angle * kPi / 180);
  return {r.X + set->Origin.X, r.Y + set->Origin.Y};
}
}  // namespace

void TTestVertexFigure::ApplyPlacement(TCustomFigureSet* set) {
  for (Integer i = 0; i < Vertices.GetCount(); ++i) {
    const TFloatPoint q = Placed({Vertices.Vertex(i)->X, Vertices.Vertex(i)->Y}, set);
    Vertices.Vertex(i)->X = q.X;
    Vertices.Vertex(i)->Y = q.Y;
  }
}

void TmyRectangle::ApplyPlacement(TCustomFigureSet* set) {
  const TFloatPoint q = Placed({CX, CY}, set);
  CX = q.X, CY = q.Y;
  // Lengths take the scale alone, since a shift has no meaning for them.
  W *= set->GetScale(), H *= set->GetScale();
}

void TTestVertexFigure::AssignTo(TPersistent* dest) const {
  // Vertices are copied only into another vertex shape; the base class handles its part for every
  // destination.
  if (auto* d = dynamic_cast<TTestVertexFigure*>(dest)) d->Vertices.Assign(&Vertices);
  TCustomFigure::AssignTo(dest);
}

bool TTestVertexFigure::InsertVertex(const TPoint& p, TDocView*) {
  VertexEdits.push_back("+" + PointText(PointToFloat(p)));
  return true;
}

bool TTestVertexFigure::DeleteVertex(const TPoint& p, TDocView*) {
  VertexEdits.push_back("-" + PointText(PointToFloat(p)));
  return true;
}

void TmyPolygon::DeleteLastVertex() {
  if (Vertices.GetCount() > 0) Vertices.Delete(Vertices.GetCount() - 1);
}

void TmyPolygon::MoveLastVertex(const TFloatPoint& p) {
  if (Vertices.GetCount() == 0) return;
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  Vertices.Vertex(Vertices.GetCount() - 1)->X = l.X;
  Vertices.Vertex(Vertices.GetCount() - 1)->Y = l.Y;
}

void TmyRectangle::DefineFromPoints(TTxCollectBxdy* points) {
  // Fewer than two points leave the box as it was. The two corners may come in either order: 10,2
  // and 4,10 give the centre 7,6 with W 6 and H 8.
  if (points->GetCount() < 2) return;
  TTxPolygonBxdy* a = points->Vertex(0);
  TTxPolygonBxdy* b = points->Vertex(1);
  CX = (a->X + b->X) / 2, CY = (a->Y + b->Y) / 2;
  W = std::fabs(a->X - b->X), H = std::fabs(a->Y - b->Y);
  Changed();
}

void TmyRectangle::MoveBy(TDocView*, double dx, double dy) {
  Invalidate();
  CX += dx / GetChainScale();
  CY += dy / GetChainScale();
  Changed();
}

void TArrowLine::SetStartPoint(const TFloatPoint& p) { Calls.push_back("start " + PointText(p)); }
void TArrowLine::SetEndPoint(const TFloatPoint& p) { Calls.push_back("end " + PointText(p)); }
void TArrowLine::SetAlignedOffset(const TFloatPoint& s, const TFloatPoint& e, const TFloatPoint& c) {
  Calls.push_back("aligned " + PointText(s) + " " + PointText(e) + " " + PointText(c));
}
void TArrowLine::SetOrthoOffset(const TFloatPoint& s, const TFloatPoint& e, Byte orientation, const TFloatPoint& c) {
  Calls.push_back("ortho " + std::to_string(orientation) + " " + PointText(s) + " " + PointText(e) + " " +
                  PointText(c));
}

// Rounding keeps small floating-point differences out of the logs: 2.9999 and 4 read as 3,4.
std::string PointText(const TFloatPoint& p) {
  return std::to_string(RoundToInt(p.X)) + "," + std::to_string(RoundToInt(p.Y));
}

void RegisterToolTestFigures() {
  RegisterDrawTestClasses();
  RegisterProjectClasses();
  // The flag guards only this list; the two calls above run every time.
  static bool done = false;
  if (done) return;
  done = true;
  RegisterClasses({TMulLine::StaticClass(), TmyPolygon::StaticClass(), TFreeLine::StaticClass(),
                   TPolyBezier::StaticClass(), TmyRectangle::StaticClass(), TmyLabel::StaticClass(),
                   TArrowLine::StaticClass()});
}

}  // namespace kx::test
