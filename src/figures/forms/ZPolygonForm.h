#pragma once
// The regular polygon's form "定义正多边形属性" (direct protocol): the centre, the number of sides
// (3 or more), the rotation in whole degrees and the side length in metres, with the perimeter
// and area of the typed side and count.
#include "figures/ZPolygon.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_ZPolygon : public TFigureForm {
 public:
  explicit TP_ZPolygon(TComponent* owner);
  TEdit* E_ydx;
  TEdit* E_ydy;
  TSpinEdit* E_LineCount;
  TEdit* E_Xzjd;
  TEdit* E_Bc;
  TLabel* L_Zc;
  TLabel* L_Mj;
  void SideChange();
};

void ShowZPolygonProperties(TCustomZPolygon* figure, TDocView* view);

}  // namespace kx
