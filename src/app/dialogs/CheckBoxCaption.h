#pragma once
// The check-box dialog "插入检查框": the caption of the check box to insert. Enter closes it as
// "确定" does.
#include <string>

#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFCheckBoxCaption : public TDialogForm {
 public:
  explicit TFCheckBoxCaption(TComponent* owner);
  TEdit* EdtCaption;
  TButton* BtnOK;
  TButton* BtnCancel;
  // Enter closes the dialog with the OK result.
  void EdtCaptionKeyDown(TObject* sender, Word& key, TShiftState shift);
};

// Runs the dialog; Caption whole, every letter as typed. False when it was cancelled.
bool ExecuteCheckBoxCaption(WideString& caption);

}  // namespace kx
