#include "app/dialogs/CheckBoxCaption.h"

#include <memory>

#include "core/LostLetters.h"
#include "platform/rtl/CodePage.h"

namespace kx {

TFCheckBoxCaption::TFCheckBoxCaption(TComponent* owner) : TDialogForm(owner, "插入检查框", 300, 110) {
  AddLabel("检查框的标题", 16, 16);
  EdtCaption = AddEdit("同意", 120, 16, 160);
  BtnOK = AddButton("确定", 60, 60, mrOk);
  BtnCancel = AddButton("取消", 160, 60, mrCancel);
  BtnCancel->Cancel = true;
  EdtCaption->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { EdtCaptionKeyDown(s, k, sh); };
  OnCloseQuery = [this](TObject*, bool& canClose) { CheckCaption(canClose); };
}

// The caption is stored in GBK inside the check box picture's name, which the exports and the
// ticking read back: a letter GBK lacks is said, and the dialog stays open with its box ready.
void TFCheckBoxCaption::CheckCaption(bool& canClose) {
  if (ModalResult != mrOk) return;
  if (LettersFitCodePage("检查框的标题", EdtCaption->GetText())) return;
  canClose = false;
  if (EdtCaption->CanFocus()) EdtCaption->SetFocus();
}

void TFCheckBoxCaption::EdtCaptionKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN) return;
  key = 0;
  ModalResult = mrOk;
}

bool ExecuteCheckBoxCaption(AnsiString& caption) {
  std::unique_ptr<TFCheckBoxCaption> dialog(CreateForm<TFCheckBoxCaption>(nullptr));
  if (dialog->ShowModal() != mrOk) return false;
  caption = Utf8ToAnsi(dialog->EdtCaption->GetText());
  return true;
}

}  // namespace kx
