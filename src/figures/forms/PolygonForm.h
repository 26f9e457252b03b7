#pragma once
// The polygon's property form "定义多边形属性": a working copy edited edge by edge (the closing
// edge included; points shown read-only), its arc settings, the vertex editor, the fill, and
// the perimeter and area of the working copy. The figure takes the copy back on OK.
#include <memory>

#include "figures/Polygon.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_Polygon : public TFigureForm {
 public:
  TP_Polygon(TComponent* owner, TCustomPolygon* workingCopy);

  std::unique_ptr<TCustomPolygon> Working;
  Integer EdgeIndex = 0;
  bool Guard = false;

  TLabel* L_LineCount;
  TLabel* L_Zc;
  TLabel* L_Mj;
  TLabel* L_LineIndex;
  TButton* B_NextEdge;  // "下一边线"
  TLabel* L_qdx;
  TLabel* L_qdy;
  TLabel* L_zdx;
  TLabel* L_zdy;
  TCheckBox* CK_Arc;
  TEdit* E_Bj;
  TRadioGroup* RG_Fx;
  TButton* Button5;  // "编辑端点"

  void NextEdgeClick();
  void ShowEdge();
  void RefreshMeasures();
  void ArcClick();
  void RadiusChange();
  void DirectionClick();
  void LineWidthChange();
  void EditPointsClick();
  void WorkingFillClick();
};

void ShowPolygonProperties(TCustomPolygon* figure, TDocView* view);

}  // namespace kx
