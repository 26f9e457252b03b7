#pragma once
// What the OLE figure and the picture figure share: an unrotated frame from an origin (the corner
// with the smallest coordinates) of a width and a height before the figure's own scale S, its
// eight grip handles (corners and side middles, counter-clockwise from the origin), the drags
// that move one side or corner and refuse to cross the opposite side, and its snap points.
#include "drawing/Figure.h"

namespace kx {

struct TFrameGeometry {
  double X = 0, Y = 0;
  double Width = 1000, Height = 1000;

  // The local point of handle Index (1..8) for the scale S.
  TFloatPoint HandlePoint(Integer index, double s) const;
  // Handle Index dragged to the local point (px, py) (whole units): sides that would reach or
  // cross the opposite side leave the frame as it was.
  void DragHandle(Integer index, double px, double py, double s);
  // The frame's corners, counter-clockwise from the origin.
  void Corners(double s, TFloatPoint c[4]) const;
};

// The world rectangle of the frame's two corners (origin first), rounded, not reordered.
TRect FrameBounds(const TCustomFigure& f, const TFrameGeometry& g);
// The rounded world point of handle Index.
TPoint FrameHandle(const TCustomFigure& f, const TFrameGeometry& g, Integer index);
// Places the frame's origin at (X, Y) by the change protocol.
void MoveFrameTo(TCustomFigure& f, TFrameGeometry& g, double x, double y);

// Snap to the frame of F: corners (flag 2), side middles (flag 4), nearest on the sides bottom,
// right, top, left (flag $20).
bool SnapToFrame(const TCustomFigure& f, const TFrameGeometry& g, TFloatPoint& snapPt, Byte& kind, const TPoint& p,
                 Byte flags);
// The origin and size from the rectangle of two picked points rounded to whole units; false
// with fewer than two points.
bool FrameFromPoints(TTxCollectBxdy* points, TFrameGeometry& g);
// Out of a set's frame: the origin scaled, turned and moved.
void PlaceFrameOrigin(TFrameGeometry& g, TCustomFigureSet* set);

}  // namespace kx
