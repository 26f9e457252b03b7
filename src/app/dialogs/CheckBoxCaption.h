#pragma once
// The check-box dialog "插入检查框": the caption of the check box to insert. Enter closes it as
// "确定" does; a caption with letters GBK lacks keeps it open and names them.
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
  // Keeps the dialog open while the caption holds letters GBK lacks, naming them.
  void CheckCaption(bool& canClose);
};

// Runs the dialog; Caption in the system code page. False when it was cancelled.
bool ExecuteCheckBoxCaption(AnsiString& caption);

}  // namespace kx
