#pragma once
// What the drawing tools call on the figure kinds they create. The figure kinds live above the
// drawing layer; each kind that a tool draws vertex by vertex implements the operations of its
// family below (next to its figure base class), and the tools reach them with dynamic_cast.
// A tool whose figure class lacks its family's operations draws nothing.
//
// Points are world (logical) points; each kind converts them to its local frame.
#include "drawing/Figure.h"

namespace kx {

class TTxCollectBxdy;

// Polyline-like kinds (TCustomMltLine: text line, polyline, double, telecom, power and railway
// lines); the polyline TMulLine is also the tools' temporary line of clicked points.
class TVertexChainOps {
 public:
  virtual ~TVertexChainOps() = default;
  // Appends a vertex at P between Invalidate and Changed.
  virtual void AddVertex(const TFloatPoint& p, double a, double b) = 0;
  // The vertex list (figure-local points), owned by the figure.
  virtual TTxCollectBxdy* GetVertices() = 0;
};

// The polygon (TCustomPolygon).
class TPolygonOps {
 public:
  virtual ~TPolygonOps() = default;
  virtual void AddVertex(const TFloatPoint& p) = 0;
  // Nothing when the polygon has no vertex.
  virtual void DeleteLastVertex() = 0;
  virtual void MoveLastVertex(const TFloatPoint& p) = 0;
  virtual Integer GetVertexCount() = 0;
};

// Curves of sampled or control points (TCustomPenLine: the free curve, which skips a point
// closer than 4 units to the last; TCustomBezier: the spline, at most 50 points).
class TPointCurveOps {
 public:
  virtual ~TPointCurveOps() = default;
  virtual void AddPoint(const TPoint& p) = 0;
  virtual Integer GetPointCount() = 0;
};

// The dimension line (TCustomArrowLine).
class TArrowLineOps {
 public:
  virtual ~TArrowLineOps() = default;
  virtual void SetStartPoint(const TFloatPoint& p) = 0;
  virtual void SetEndPoint(const TFloatPoint& p) = 0;
  // The dimension line parallel to Start-End through Cursor.
  virtual void SetAlignedOffset(const TFloatPoint& start, const TFloatPoint& end, const TFloatPoint& cursor) = 0;
  // Orientation 0 a vertical dimension through Cursor's X, 1 a horizontal one through its Y.
  virtual void SetOrthoOffset(const TFloatPoint& start, const TFloatPoint& end, Byte orientation,
                              const TFloatPoint& cursor) = 0;
};

}  // namespace kx
