#pragma once
// What the circle, the ellipse and the rounded rectangle share: they paint themselves (they are
// not closed-outline figures) with the brush, or with their fill block tiled inside their region
// and the shape then drawn unfilled.
//
// The ellipse and the rounded rectangle are drawn, filled, hit and combined as a polygon of world
// points that GetBounds rebuilds (the drawing model asks for the bounds before it paints).
#include <functional>
#include <vector>

#include "drawing/Figure.h"
#include "drawing/Outline.h"

namespace kx {

// Without a fill block Draw(true); with one, the block tiled over Bounds inside F's device region,
// then Draw(false).
void PaintFilledShape(TCustomFigure& f, TDrawContext ctx, const TRect& bounds, const std::function<void(bool)>& draw);

class TPolygonShape : public TCustomFigure {
  KX_CLASS(TPolygonShape)

 public:
  using TCustomFigure::TCustomFigure;

  std::vector<TPoint> Polygon;  // world vertices, not closed; rebuilt with the bounds

  void Paint(TDrawContext ctx) override;
  std::unique_ptr<TRegion> GetRegion() override;
  std::unique_ptr<TRegion> GetDeviceRegion(TCanvas* dc) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;

  // The closed outline of the polygon's vertices (world), regions built.
  TOutline PolygonOutline() const;
  // Nearest-point snap (kind 5): the foot on an edge of the polygon within the snap aperture.
  bool SnapToPolygonEdges(TFloatPoint& snapPt, Byte& kind, const TPoint& p) const;
  // Vertex Index of the polygon as a snap candidate (kind 1).
  bool SnapToVertex(TFloatPoint& snapPt, Byte& kind, const TPoint& p, size_t index) const;
};

}  // namespace kx
