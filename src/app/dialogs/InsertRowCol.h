#pragma once
// The insert-rows-or-columns dialog "插入行或列": how many, and on which side of the selected
// block. The insert-columns command shows it with the column captions.
#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFInsertRowCol : public TDialogForm {
 public:
  explicit TFInsertRowCol(TComponent* owner);
  TLabel* LabelCount;
  TEdit* Edit1;
  TCheckBox* CheckBox1;
  TButton* BtnOK;
  TButton* BtnCancel;
  // Digits, Backspace, Enter and ",".
  void Edit1KeyPress(TObject* sender, char& key);
  // The captions of the insert-columns command: "Col Count" and "Left".
  void ShowForColumns();
};

// Runs the dialog for rows or columns. Count is Edit1 as a whole number (the framework's
// conversion error propagates) and Before whether the check box is checked (above, or left).
// False when it was cancelled.
bool ExecuteInsertRowCol(bool columns, Integer& count, bool& before);

}  // namespace kx
