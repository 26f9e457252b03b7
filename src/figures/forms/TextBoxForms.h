#pragma once
// The forms of the boxed texts (direct protocol): the edit box's "定义编辑框属性", the text box's
// "定义文本框属性" and the label's "定义标签属性". They share the pen colour, line style and width,
// the origin, length and width of the box in metres, the text, the font ("字体", a copy of the
// figure font at S times its height), "显示边框" (the pen visible), "透明" (the brush clear) and,
// but for the text box, "自动计算尺寸"; the label also has its angle. On OK, in this order: line
// width, origin, length, width, [angle], text, font, frame, transparent, auto size, layer.
#include "figures/TxLabel.h"
#include "figures/XLabel.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TTextBoxForm : public TFigureForm {
 public:
  TTextBoxForm(TComponent* owner, const std::string& caption, bool memo, bool autoSize, bool angle);

  TGroupBox* GroupBox1;
  TEdit* E_ydx;
  TEdit* E_ydy;
  TEdit* E_Width;
  TEdit* E_Height;
  TEdit* E_Xzjd = nullptr;  // the label's angle
  TEdit* E_Text = nullptr;  // one line (edit box, label)
  TMemo* M_Text = nullptr;  // lines (text box)
  TCheckBox* CK_Frame;
  TCheckBox* CK_Transparent;
  TCheckBox* CK_AutoSize = nullptr;
  TLabel* L_Handle;  // hidden identification
  TMyFont FormFont;  // height times S

  void FontClick();
  // Fills the common controls from F and its box.
  void FillBox(TCustomFigure* f, double x, double y, double w, double h, const TMyFont& font);
  // The frame and transparency boxes on F's pen and brush.
  void ApplyFrame(TCustomFigure* f);
};

class TP_Edit : public TTextBoxForm {
 public:
  explicit TP_Edit(TComponent* owner) : TTextBoxForm(owner, "定义编辑框属性", false, true, false) {}
};
class TP_Memo : public TTextBoxForm {
 public:
  explicit TP_Memo(TComponent* owner) : TTextBoxForm(owner, "定义文本框属性", true, false, false) {}
};
class TP_XLabel : public TTextBoxForm {
 public:
  explicit TP_XLabel(TComponent* owner) : TTextBoxForm(owner, "定义标签属性", false, true, true) {}
};

void ShowEditProperties(TCustomTxEdit* figure, TDocView* view);
void ShowMemoProperties(TCustomTxMemo* figure, TDocView* view);
void ShowXLabelProperties(TCustomXLabel* figure, TDocView* view);

// "$" and the figure's identity as 8 hex digits (the hidden identification of the forms).
std::string FigureIdentity(const TCustomFigure* figure);

}  // namespace kx
