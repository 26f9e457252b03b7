#pragma once
// The index-box dialog "插入编号框": how many edit boxes, and the width of each in pixels. Enter
// in either box closes it as "确定" does.
#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFIndexBox : public TDialogForm {
 public:
  explicit TFIndexBox(TComponent* owner);
  TEdit* EdtCount;
  TEdit* EdtWidth;
  TButton* BtnOK;
  TButton* BtnCancel;
  // Digits, Backspace and Enter.
  void EdtCountKeyPress(TObject* sender, char& key);
  // Enter closes the dialog with the OK result.
  void EdtCountKeyDown(TObject* sender, Word& key, TShiftState shift);
};

// Runs the dialog; Width and Count as whole numbers (the framework's conversion error
// propagates). False when it was cancelled.
bool ExecuteIndexBox(Integer& width, Integer& count);

}  // namespace kx
