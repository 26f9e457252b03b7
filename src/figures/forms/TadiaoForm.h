#pragma once
// The tower crane's form "定义塔吊属性" (direct protocol): the centre, the caption ("<>" for the
// automatic working radius), the working radius in metres, "固定半径", the caption's place and
// position along the arrow (a track bar of 0 to 10 in steps of 0.1) and its font. On OK the
// swatch's pen, fixed radius, caption, position, place and font are taken first; then the guarded
// block: line width, centre, working radius, layer.
#include "figures/Tadiao.h"
#include "figures/forms/LineForms.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

class TP_Tadiao : public TPointsForm {
 public:
  explicit TP_Tadiao(TComponent* owner);
  TGroupBox* GroupBox1;
  TEdit* E_ydx;
  TEdit* E_ydy;
  TEdit* E_Text;
  TEdit* E_Bj;
  TCheckBox* CK_FixedBj;
  TRadioGroup* RG_TextAlign;
  TTrackBar* TrackBar1;
  TButton* Button7;  // "字体"
  TLabel* L_Handle = nullptr;
  TMyFont FormFont;
};

void ShowTadiaoProperties(TCustomTadiao* figure, TDocView* view);

}  // namespace kx
