#pragma once
// The small modal dialogs of the drawing editor: align ("排列"), move and copy ("平移拷贝"), the
// line style ("定义线型") and the custom paper size ("输入数据"). Each is created by its command,
// filled, shown modally and read back when it closes with OK (modal result 1; Cancel gives 2).
// What the commands do with the answers is here too, so that a command is a few lines.
#include <string>

#include "drawing/DrawDocument.h"
#include "drawing/library/StyleViews.h"
#include "platform/controls/DialogForm.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

// The drawing dialogs' form: the platform's dialog form with the OK and Cancel buttons and the
// radio groups they place.
class TDrawDialog : public TDialogForm {
 public:
  using TDialogForm::TDialogForm;

 protected:
  // OK (default, modal result 1) and Cancel (cancel, modal result 2).
  TButton* OkButton(Integer left, Integer top, const std::string& caption = "确定");
  TButton* CancelButton(Integer left, Integer top, const std::string& caption = "取消");
  TRadioGroup* Group(Integer left, Integer top, Integer width, Integer height, const std::string& caption,
                     std::initializer_list<const char*> items);
};

class TItemAlign : public TDrawDialog {
 public:
  explicit TItemAlign(TComponent* owner);
  TRadioGroup* RadioGroup1;  // vertical placement: 不改变, 下对齐, 中对齐, 上对齐
  TRadioGroup* RadioGroup2;  // horizontal placement: 不改变, 左对齐, 中对齐, 右对齐
  TButton* B_ok;
  TButton* B_cancel;
};

// The offset that aligns Figure's box with the reference box (world coordinates, y up: Top is
// the lower edge) for the items of RadioGroup2 (Horz) and RadioGroup1 (Vert); centres round
// halves to even.
TPoint AlignOffset(const TRect& reference, const TRect& figure, Integer horz, Integer vert);
// The align command's use of an accepted dialog: every selected figure after the first is moved
// to the first one's box.
void AlignSelection(TDocView* view, Integer horz, Integer vert);

class TMoveCopyFigures : public TDrawDialog {
 public:
  explicit TMoveCopyFigures(TComponent* owner);
  TRadioGroup* RadioGroup1;  // 直角坐标 (X, Y) or 矢量坐标 (length, angle)
  TRadioGroup* RadioGroup2;  // 相对位置平移 or 绝对位置平移
  TLabel* Label1;
  TLabel* Label2;
  TEdit* Edit1;
  TEdit* edit2;
  TButton* B_ok;
  TButton* B_cancel;
  // The coordinate kind changed: the labels follow it and both fields go back to "0".
  void CoordinateKindClick();
  // The offset entered, in display lengths; false when a field is not a number.
  bool EnteredOffset(double& x, double& y) const;
};

// The move and move-copy commands' use of an accepted dialog: the offset, display lengths
// converted through the first selected figure to world lengths, moves every selected figure
// (Copy: clones that are added to the page and take their places in the selection) relatively,
// or puts each at (0, 0) for an absolute move. A move records the figures as changed before it
// moves them, a copy records its clones as added. Nothing happens when a field is not a number.
void MoveSelection(TDocView* view, const TMoveCopyFigures& form, bool copy);

// The line-style dialog (named apart from the pen-style enumeration TPenStyle).
class TPenStyleDialog : public TDrawDialog {
 public:
  explicit TPenStyleDialog(TComponent* owner);
  TPenStyleView* PenStyleView1;
  TButton* BtnOk;
  TButton* BtnCancel;
};

// The last accepted texts of the custom paper size; "1" at start.
extern std::string LastCustomWidthText;
extern std::string LastCustomHeightText;

class TF_InputSize : public TDrawDialog {
 public:
  explicit TF_InputSize(TComponent* owner);
  TSpinEdit* Edit_Width;   // centimetres
  TSpinEdit* Edit_Height;
  TButton* BtnOk;
  TButton* BtnCancel;
  // The input check of a size field against its last accepted text: a text that is not a number
  // or has more than three decimals (without a point, more than three characters) is replaced by
  // the last accepted one with the caret at its end; otherwise it becomes the last accepted one.
  static void CheckSize(TCustomEdit& edit, std::string& lastAccepted);
};

}  // namespace kx
