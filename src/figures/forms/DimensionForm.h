#pragma once
// The leader's form "定义引出线属性" (direct protocol): the text, its side ("左边" 0, "右边" 1) and
// its font. On OK the pen colour and style and the text are taken; then, stopping at the first
// value that is not a number: line width, side, font, layer.
#include "figures/Dimension.h"
#include "figures/forms/LineForms.h"

namespace kx {

class TP_Dimension : public TPointsForm {
 public:
  explicit TP_Dimension(TComponent* owner);
  TEdit* E_Text;
  TRadioGroup* RG_TextAlign;
  TLabel* L_Handle = nullptr;
  TMyFont FormFont;  // height times the figure's scale
};

void ShowDimensionProperties(TCustomDimension* figure, TDocView* view);

}  // namespace kx
