#pragma once
// The point figure "点", the vertex records of polyline and polygon kinds and of the drawing
// tools, and the class registrations of the figure unit.
//
// Stored records ("P"): TFigPoint: the figure part, Float X, Float Y, Integer PointType, Integer
// Size. TTxPolygonBxdy (no figure part): String Caption, String Text, Float X, Float Y, Integer
// IsArc (0 or 1), Float CentreX, Float CentreY, Float Radius, Integer Direction. A vertex list is
// stored in the TSameComponentList form.
#include <functional>

#include "drawing/FigureSet.h"

namespace kx {

// The format version written as the version of every drawing and library document.
extern const char* const DrawingFormatVersion;  // "3.01"

class TFigPoint;
// The point's property form, installed by the figure kinds at start-up; without it the point
// shows no form.
extern std::function<void(TFigPoint* point, TDocView* view)> PointPropertiesForm;

// Point types: 0 six spokes, 1 filled circle, 2 hollow circle, 3 filled square, 4 hollow square.
class TFigPoint : public TCustomFigure {
  KX_CLASS(TFigPoint)

 public:
  explicit TFigPoint(TMyPersistent* owner);
  double X = 0, Y = 0;
  Integer PointType = 0;
  Integer Size = 4;  // half the mark size, world units

  // Types 1 and 3 take the pen colour as brush colour, 2 and 4 white.
  void SetPointType(Integer t);

  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 1; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  TDocItem* Clone() override { return CloneByClass(); }
  void ShowProperties(TDocView* view) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  TPoint WorldPoint() const;
};

class TTxPolygonBxdy : public TCapPersistent {
  KX_CLASS(TTxPolygonBxdy)

 public:
  using TCapPersistent::TCapPersistent;
  double X = 0, Y = 0;
  bool IsArc = false;
  double CentreX = 0, CentreY = 0;
  double Radius = 0;
  Integer Direction = 0;  // 1 counterclockwise, 0 clockwise

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

// A vertex list; its owner is the figure (or tool) it belongs to.
class TTxCollectBxdy : public TTxCollectFound {
  KX_CLASS(TTxCollectBxdy)

 public:
  explicit TTxCollectBxdy(TMyPersistent* owner);
  TTxPolygonBxdy* Vertex(Integer index) const { return static_cast<TTxPolygonBxdy*>(GetItem(index)); }
};

// Registers the classes the drawing readers create by name: TCustomFigure, TTxBlock,
// TTxPolygonBxdy, TFigPoint, TTxFigureSet, TChildFigureSet, TTxCollectFigure (with the object
// root's and the environment's classes).
void RegisterFigureUnitClasses();

}  // namespace kx
