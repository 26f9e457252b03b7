/*
 * Asks for the caption of a check box and returns it as wide text. The caller's caption is written
 * only after OK or Enter.
 */
#include "app/dialogs/CheckBoxCaption.h"

#include <memory>

#include "platform/rtl/CodePage.h"

namespace kx {

TFCheckBoxCaption::TFCheckBoxCaption(TComponent* owner) : TDialogForm(owner, "插入检查框", 300, 110) {
  AddLabel("检查框的标题", 16, 16);
  EdtCaption = AddEdit("同意", 120, 16, 160);
  BtnOK = AddButton("确定", 60, 60, mrOk);
  BtnCancel = AddButton("取消", 160, 60, mrCancel);
  BtnCancel->Cancel = true;
  EdtCaption->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { EdtCaptionKeyDown(s, k, sh); };
}

void TFCheckBoxCaption::EdtCaptionKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN) return;
  // Zeroing the key marks Enter as handled, so it gets no further processing; setting ModalResult
  // is what ends ShowModal.
  key = 0;
  ModalResult = mrOk;
}

bool ExecuteCheckBoxCaption(WideString& caption) {
  std::unique_ptr<TFCheckBoxCaption> dialog(CreateForm<TFCheckBoxCaption>(nullptr));
  if (dialog->ShowModal() != mrOk) return false;
  // The check box keeps the caption whole in its name (document/model/CheckBoxName.h).
  caption = Utf8ToWide(dialog->EdtCaption->GetText());
  return true;
}

}  // namespace kx
