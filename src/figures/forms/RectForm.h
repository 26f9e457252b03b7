#pragma once
// The rectangle's property form "定义矩形属性": the corner A in display units, length and width in
// metres, the rotation in whole degrees, and the perimeter and area of the typed length and
// width.
#include "figures/Rect.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_Rect : public TFigureForm {
 public:
  explicit TP_Rect(TComponent* owner);
  TEdit* E_ydx;
  TEdit* E_ydy;
  TEdit* E_Width;
  TEdit* E_Height;
  TEdit* E_Xzjd;
  TLabel* L_Zc;
  TLabel* L_Mj;
  // Perimeter and area from the two edits; kept while either is not a number.
  void SizeChange();
};

void ShowRectProperties(TCustomRectangle* figure, TDocView* view);

}  // namespace kx
