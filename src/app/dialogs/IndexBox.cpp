/*
 * Asks how many index boxes to insert and how wide each is. Both edit boxes share one key filter
 * and one Enter handler, and the texts become numbers only after the form has closed with OK.
 */
#include "app/dialogs/IndexBox.h"

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace kx {

TFIndexBox::TFIndexBox(TComponent* owner) : TDialogForm(owner, "插入编号框", 300, 130) {
  AddLabel("编号框的数量", 16, 16);
  EdtCount = AddEdit("2", 140, 16, 100);
  AddLabel("每个编号框的宽度", 16, 44);
  EdtWidth = AddEdit("20", 140, 44, 100);
  AddLabel("像素", 248, 44);
  BtnOK = AddButton("确定", 60, 84, mrOk);
  BtnCancel = AddButton("取消", 160, 84, mrCancel);
  BtnCancel->Cancel = true;
  for (TEdit* e : {EdtCount, EdtWidth}) {
    e->OnKeyPress = [this](TObject* s, char& k) { EdtCountKeyPress(s, k); };
    e->OnKeyDown = [this](TObject* s, Word& k, TShiftState sh) { EdtCountKeyDown(s, k, sh); };
  }
}

void TFIndexBox::EdtCountKeyPress(TObject*, char& key) { FilterNumberKey(key, ""); }

void TFIndexBox::EdtCountKeyDown(TObject*, Word& key, TShiftState) {
  if (key != VK_RETURN) return;
  key = 0;
  ModalResult = mrOk;
}

bool ExecuteIndexBox(Integer& width, Integer& count) {
  std::unique_ptr<TFIndexBox> dialog(CreateForm<TFIndexBox>(nullptr));
  if (dialog->ShowModal() != mrOk) return false;
  // Width is stored before the count is converted, so when the count's text raises, width has
  // already changed and count has not.
  width = StrToInt(dialog->EdtWidth->GetText());
  count = StrToInt(dialog->EdtCount->GetText());
  return true;
}

}  // namespace kx
