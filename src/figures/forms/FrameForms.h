#pragma once
// The forms of the framed kinds: the OLE figure "定义Ole对象属性" (origin, size, "显示边框") and the
// picture figure "定义图片属性" (origin, size, "锁定纵横比", "保持原始尺寸", "另存为..."). Both take
// their values on OK in order up to the first that is not a number, then move the figure to the
// chosen layer, with one undo step.
#include "figures/Ole.h"
#include "figures/Picture.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TFrameForm : public TFigureForm {
 public:
  TFrameForm(TComponent* owner, const std::string& caption);
  TGroupBox* GroupBox1;  // "原点："
  TEdit* E_Ydx;
  TEdit* E_Ydy;
  TEdit* E_Width;
  TEdit* E_Height;
  TLabel* L_Handle;  // hidden identification

  // Fills origin and size from the frame of F.
  void ShowFrame(TCustomFigure* f, const TFrameGeometry& g);
  // The typed origin and size into the frame (raises TFormValueError at a text that is not a
  // number; the values before it stay set).
  void TakeFrame(TCustomFigure* f, TFrameGeometry& g);
};

class TP_Ole : public TFrameForm {
 public:
  explicit TP_Ole(TComponent* owner);
  TCheckBox* CK_Frame;  // "显示边框"
};

class TP_Picture : public TFrameForm {
 public:
  explicit TP_Picture(TComponent* owner);
  TCheckBox* CK_SameScale;  // "锁定纵横比"
  TCheckBox* CK_Stretch;    // "保持原始尺寸"
  TButton* TB_SaveAs;       // "另存为..."
  TSaveDialog* SaveDialog1;
  TPicture* Picture = nullptr;  // the figure's, for saving
  double Ratio = 0;             // picture width / height in pixels; 0 without a picture

  // The other size box follows the typed one while the aspect is locked.
  void SizeChange(bool height);
  void SaveAsClick();

 private:
  bool guard_ = false;
};

void ShowOleProperties(TCustomOle* figure, TDocView* view);
void ShowPictureProperties(TCustomTxPicture* figure, TDocView* view);

}  // namespace kx
