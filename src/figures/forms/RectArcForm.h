#pragma once
// The pole's working-copy form "定义杆形属性": the two ends in display coordinates, the width, the
// bend ("弧形": radius and turning direction) and the line width go into a clone of the pole as
// they change; the perimeter and area follow the clone's outline. On OK the pole takes the clone
// back with one undo step, then the fill block, then the layer move.
#include <memory>

#include "figures/RectArc.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_RectArc : public TFigureForm {
 public:
  TP_RectArc(TComponent* owner, TCustomRectArc* workingCopy);

  std::unique_ptr<TCustomRectArc> Working;
  TEdit* E_qdx;
  TEdit* E_qdy;
  TEdit* E_zdx;
  TEdit* E_zdy;
  TEdit* E_Width;
  TCheckBox* CK_Arc;  // "弧形"
  TEdit* E_Bj;
  TRadioGroup* RG_Fx;  // 顺时针 (0), 逆时针 (1)
  TLabel* L_Zc;
  TLabel* L_Mj;
  TLabel* L_Handle;  // hidden identification

  // Fills the boxes from the working copy (the handlers stay quiet meanwhile).
  void ShowValues();
  void RefreshMeasures();
  void PointChange(bool end);
  void WidthChange();
  void ArcClick();
  void RadiusChange();
  void DirectionClick();
  void LineWidthChange();

 private:
  bool guard_ = false;
};

void ShowRectArcProperties(TCustomRectArc* figure, TDocView* view);

}  // namespace kx
