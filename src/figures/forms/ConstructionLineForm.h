#pragma once
// The edge line's form "定义边缘线属性" (direct protocol, the figure itself): the two ends, the tick
// gap and lengths in metres, the tick angle in degrees, "弧形" with the radius and the turning
// direction (enabled only while it is checked; the radius typed is kept while it is unchecked).
// On OK the swatch's colour and style are taken; then, stopping at the first value that is not a
// number: line width, gap, length 1, length 2, angle, start, end, the arc settings, layer.
#include "figures/ConstructionLine.h"
#include "figures/forms/LineForms.h"

namespace kx {

class TP_ConstrutionLine : public TPointsForm {
 public:
  explicit TP_ConstrutionLine(TComponent* owner);
  TGroupBox* GroupBox1;
  TEdit* E_qdx;
  TEdit* E_qdy;
  TGroupBox* GroupBox2;
  TEdit* E_zdx;
  TEdit* E_zdy;
  TEdit* E_Gap;
  TEdit* E_Length1;
  TEdit* E_Length2;
  TEdit* E_Jd;
  TCheckBox* CK_Arc;
  TEdit* E_Bj;
  TRadioGroup* RG_Fx;  // 顺时针 (0), 逆时针 (1)
  TLabel* L_Handle = nullptr;
  double KeptRadius = 0;  // display length
  bool Filling = false;

  void ArcClick();
};

void ShowConstructionLineProperties(TCustomConstructionLine* figure, TDocView* view);

}  // namespace kx
