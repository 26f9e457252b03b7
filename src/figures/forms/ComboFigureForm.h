#pragma once
// The combined figure's form "定义组合块属性" and the block commands' dialogs: the array dialog
// "阵列" and the make-block dialog "生成图块" (both read by the drawing editor after OK).
//
// On OK the form turns the page's scale override off and, with the figure's update flag set,
// takes the pen colour, a solid pen style and the brush; then, stopping at the first value that
// is not a number: origin, length, width, angle, line width (1 for a width that is not a number)
// and layer; the fill block when the fill dialog was confirmed; then Changed.
#include "figures/ComboFigure.h"
#include "figures/forms/LineForms.h"
#include "platform/controls/ExtCtrls.h"

namespace kx {

class TP_ComboFigure : public TPointsForm {
 public:
  explicit TP_ComboFigure(TComponent* owner);
  TGroupBox* GroupBox1;
  TEdit* E_ydx;
  TEdit* E_ydy;
  TEdit* E_Width;
  TEdit* E_Height;
  TEdit* E_Xzjd;
  TLabel* L_Handle = nullptr;
};

void ShowComboFigureProperties(TComboFigure* figure, TDocView* view);

class TArrayFigure : public TDrawDialog {
 public:
  explicit TArrayFigure(TComponent* owner);
  TRadioGroup* RadioGroup1;  // 矩形阵列 (0), 圆阵列 (1)
  TPanel* Panel1;
  TSpinEdit* E_RowCount;
  TSpinEdit* E_ColCount;
  TEdit* E_RowDistance;
  TEdit* E_ColDistance;
  TPanel* Panel2;
  TEdit* E_Yxx;
  TEdit* E_Yxy;
  TSpinEdit* E_Count;
  TSpinEdit* E_Jd;
  TCheckBox* CK_Rotate;
  TButton* B_ok;
  TButton* B_cancel;
};

class TMakeItemInfo : public TDrawDialog {
 public:
  explicit TMakeItemInfo(TComponent* owner);
  TEdit* E_Scale;
  TCheckBox* CheckBox1;  // "保留原图形"
  TButton* B_ok;
  TButton* B_cancel;
};

// The drawing editor's hooks for these dialogs and for a new combined figure.
bool RunArrayDialog(TArrayChoice& choice);
bool RunMakeBlockDialog(TMakeBlockChoice& choice);
TCustomFigureSet* NewComboFigure(Byte mode);

}  // namespace kx
