#pragma once
// The leader "引出线": a polyline through Points that writes Text (default "100") at its last
// point, standing on a horizontal shelf as long as the text, to the right of that point (Side 1)
// or to the left (Side 0). The figure's angle turns only the text; the font height is in local
// units before the figure's own scale. TextWidth and TextHeight (of "W") are measured in local
// units by every paint and when the figure is drawn; the bounds use the last measure.
//
// Stored record ("P", after the figure part): the font group; String text; Integer side; Integer
// point count; per point Float x, Float y.
#include <vector>

#include "drawing/DrawObjects.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"

namespace kx {

class TCustomDimension : public TCustomFigure, public TFontFigure {
  KX_CLASS(TCustomDimension)

 public:
  explicit TCustomDimension(TMyPersistent* owner);

  std::vector<TFloatPoint> Points;
  AnsiString Text;
  WideString TextW;  // the whole text when GBK cannot hold it (see SetWholeText)
  TMyFont Font;
  double TextWidth = 0;
  double TextHeight = 0;
  Integer Side = 1;

  TMyFont* GetFigureFont() override { return &Font; }
  void SetFont(const TMyFont& font);

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return Integer(Points.size()); }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void Paint(TDrawContext ctx) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void DefineFromPoints(TTxCollectBxdy* points) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TDimension : public TCustomDimension {
  KX_CLASS(TDimension)

 public:
  using TCustomDimension::TCustomDimension;
  TDocItem* Clone() override;
};

}  // namespace kx
