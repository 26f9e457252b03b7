/*
 * Paints, hit-tests and snaps to figures kept as a ring of integer world points. A subclass's
 * GetBounds refills Polygon, so Paint and HitTest call it first even where the rectangle goes
 * unused. The region, outline and snap methods take Polygon as it stands, so their callers must
 * have asked for the bounds since the last change.
 */
#include "figures/Shape.h"

#include "drawing/Environment.h"
#include "drawing/FigureSet.h"
#include "platform/graphics/Region.h"

namespace kx {

KX_DRAW_CLASS_INFO(TPolygonShape, TCustomFigure)

void PaintFilledShape(TCustomFigure& f, TDrawContext ctx, const TRect& bounds, const std::function<void(bool)>& draw) {
  // A fill block of another class, or a missing device region, skips the tiles, but the outline is
  // still drawn unfilled over whatever was laid down.
  if (!f.FillBlock) return draw(true);
  auto* block = dynamic_cast<TCustomFigureSet*>(f.FillBlock);
  auto region = f.GetDeviceRegion(ctx.Canvas);
  if (block && region) PaintFillTiles(f, ctx, block, *region, bounds);
  draw(false);
}

void TPolygonShape::Paint(TDrawContext ctx) {
  TRect bounds;
  GetBounds(bounds);
  if (Polygon.size() < 3) return;
  std::vector<TPoint> closed = Polygon;
  closed.push_back(Polygon.front());
  PaintFilledShape(*this, ctx, bounds, [&](bool fill) {
    PaintClosedPolygon(ctx.Canvas, closed, Brush.GetStyle(), Pen.GetStyle(), fill);
  });
}

std::unique_ptr<TRegion> TPolygonShape::GetRegion() {
  return std::make_unique<TRegion>(TRegion::CreatePolygon(Polygon.data(), Integer(Polygon.size()), WINDING));
}

std::unique_ptr<TRegion> TPolygonShape::GetDeviceRegion(TCanvas* dc) {
  std::vector<TPoint> pts = Polygon;
  dc->LPtoDP(pts.data(), Integer(pts.size()));
  return std::make_unique<TRegion>(TRegion::CreatePolygon(pts.data(), Integer(pts.size()), WINDING));
}

TOutline TPolygonShape::PolygonOutline() const {
  TOutline outline;
  const size_t n = Polygon.size();
  for (size_t i = 0; i < n; ++i) {
    TOutlineSegment s;
    s.StartPoint = PointToFloat(Polygon[i]);
    // The modulo closes the ring: with 40 vertices, edge 39 runs from vertex 39 back to vertex 0.
    s.EndPoint = PointToFloat(Polygon[(i + 1) % n]);
    outline.Segments.push_back(s);
  }
  BuildOutlineRegions(outline);
  return outline;
}

bool TPolygonShape::HitTest(const TFloatPoint& p, double) {
  TRect bounds;
  GetBounds(bounds);
  return PointInOutline(p, PolygonOutline());
}

bool TPolygonShape::SnapToPolygonEdges(TFloatPoint& snapPt, Byte& kind, const TPoint& p) const {
  const TFloatPoint cursor = PointToFloat(p);
  for (const TOutlineSegment& s : PolygonOutline().Segments) {
    double t;
    TFloatPoint foot;
    PerpendicularFoot(cursor, SegmentToLine(s), t, foot);
    // t is the foot's place along the edge, 0 at its start and 1 at its end, so a foot on the
    // edge's extension is refused. The first edge in vertex order that qualifies wins.
    if (t >= 0 && t <= 1 && VectorLength(PointDelta(cursor, foot)) < Environment().Aperture) {
      snapPt = foot;
      kind = 5;
      return true;
    }
  }
  return false;
}

bool TPolygonShape::SnapToVertex(TFloatPoint& snapPt, Byte& kind, const TPoint& p, size_t index) const {
  if (index >= Polygon.size()) return false;
  const TFloatPoint w = PointToFloat(Polygon[index]);
  if (!InSnapRange(p, w)) return false;
  snapPt = w;
  kind = 1;
  return true;
}

}  // namespace kx
