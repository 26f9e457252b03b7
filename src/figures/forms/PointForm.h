#pragma once
// The point figure's property form "定义点属性": colour, layer, the position, the marker shape and
// its size.
#include "drawing/FigurePoint.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_Point : public TFigureForm {
 public:
  explicit TP_Point(TComponent* owner);
  TEdit* E_ydx;
  TEdit* E_ydy;
  TRadioGroup* RG_Xz;  // 梅花形, 实圆形, 空圆形, 实方形, 空方形
  TEdit* E_Bj;
};

void ShowPointProperties(TFigPoint* point, TDocView* view);

}  // namespace kx
