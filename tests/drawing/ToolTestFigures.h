#pragma once
// Stand-ins for the figure kinds the drawing tools create, registered under the kinds' class
// names: a polyline (also the tools' temporary line), a polygon, a free curve, a spline, a
// rectangle, a label, a dimension line that notes what the tool asks of it, and a multi-line
// kind. Each keeps world-frame vertices in its local frame and paints them as a polyline.
#include <string>
#include <vector>

#include "DrawTestClasses.h"
#include "drawing/tools/ToolFigures.h"

namespace kx::test {

class TTestVertexFigure : public TCustomFigure {
  KX_CLASS(TTestVertexFigure)

 public:
  explicit TTestVertexFigure(TMyPersistent* owner);
  TTxCollectBxdy Vertices{this};
  bool Closed = false;

  void Append(const TFloatPoint& world);
  std::vector<TFloatPoint> WorldPoints() const;
  void Paint(TDrawContext ctx) override;
  void GetBounds(TRect& r) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  TDocItem* Clone() override { return CloneByClass(); }
  Integer ShownProperties = 0;
  void ShowProperties(TDocView*) override { ++ShownProperties; }
  // Notes the device point of a vertex insertion (+) or deletion (-).
  std::vector<std::string> VertexEdits;
  bool InsertVertex(const TPoint& p, TDocView*) override;
  bool DeleteVertex(const TPoint& p, TDocView*) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TMulLine : public TTestVertexFigure, public TVertexChainOps {
  KX_CLASS(TMulLine)

 public:
  using TTestVertexFigure::TTestVertexFigure;
  void AddVertex(const TFloatPoint& p, double, double) override { Append(p); }
  TTxCollectBxdy* GetVertices() override { return &Vertices; }
};

class TmyPolygon : public TTestVertexFigure, public TPolygonOps {
  KX_CLASS(TmyPolygon)

 public:
  explicit TmyPolygon(TMyPersistent* owner) : TTestVertexFigure(owner) { Closed = true; }
  void AddVertex(const TFloatPoint& p) override { Append(p); }
  void DeleteLastVertex() override;
  void MoveLastVertex(const TFloatPoint& p) override;
  Integer GetVertexCount() override { return Vertices.GetCount(); }
};

class TFreeLine : public TTestVertexFigure, public TPointCurveOps {
  KX_CLASS(TFreeLine)

 public:
  using TTestVertexFigure::TTestVertexFigure;
  void AddPoint(const TPoint& p) override { Append(PointToFloat(p)); }
  Integer GetPointCount() override { return Vertices.GetCount(); }
};

class TPolyBezier : public TFreeLine {
  KX_CLASS(TPolyBezier)

 public:
  using TFreeLine::TFreeLine;
};

// A two-point figure: the box spanned by its two points.
class TmyRectangle : public TTestBox {
  KX_CLASS(TmyRectangle)

 public:
  using TTestBox::TTestBox;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  TDocItem* Clone() override { return CloneByClass(); }
};

// A one-point figure: a 4 x 4 box about its place.
class TmyLabel : public TmyRectangle {
  KX_CLASS(TmyLabel)

 public:
  explicit TmyLabel(TMyPersistent* owner) : TmyRectangle(owner) { W = H = 4; }
};

class TArrowLine : public TTestVertexFigure, public TArrowLineOps {
  KX_CLASS(TArrowLine)

 public:
  using TTestVertexFigure::TTestVertexFigure;
  std::vector<std::string> Calls;
  void SetStartPoint(const TFloatPoint& p) override;
  void SetEndPoint(const TFloatPoint& p) override;
  void SetAlignedOffset(const TFloatPoint& s, const TFloatPoint& e, const TFloatPoint& c) override;
  void SetOrthoOffset(const TFloatPoint& s, const TFloatPoint& e, Byte orientation, const TFloatPoint& c) override;
};

// Registers the drawing test classes and the stand-ins (before a figures document is made).
void RegisterToolTestFigures();
std::string PointText(const TFloatPoint& p);

}  // namespace kx::test
