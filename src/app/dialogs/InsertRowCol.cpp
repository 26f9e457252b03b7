/*
 * Asks how many rows or columns to insert and on which side. One form serves both commands: for
 * columns only the captions change, so the results are read the same way.
 */
#include "app/dialogs/InsertRowCol.h"

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace kx {

TFInsertRowCol::TFInsertRowCol(TComponent* owner) : TDialogForm(owner, "插入行或列", 260, 150) {
  LabelCount = AddLabel("行数", 16, 16);
  Edit1 = AddEdit("2", 100, 16, 120);
  AddLabel("插入方向", 16, 48);
  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetParent(this);
  CheckBox1->SetBounds(100, 48, 150, 17);
  CheckBox1->SetCaption("在当前行的上方插入");
  CheckBox1->SetChecked(true);
  BtnOK = AddButton("确定", 40, 90, mrOk);
  BtnCancel = AddButton("取消", 140, 90, mrCancel);
  BtnCancel->Cancel = true;
  Edit1->OnKeyPress = [this](TObject* s, char& k) { Edit1KeyPress(s, k); };
}

void TFInsertRowCol::Edit1KeyPress(TObject*, char& key) { FilterNumberKey(key, ","); }

void TFInsertRowCol::ShowForColumns() {
  LabelCount->SetCaption("Col Count");
  CheckBox1->SetCaption("Left");
}

bool ExecuteInsertRowCol(bool columns, Integer& count, bool& before) {
  std::unique_ptr<TFInsertRowCol> dialog(CreateForm<TFInsertRowCol>(nullptr));
  // The captions must be set before ShowModal, which returns only when the form has closed.
  if (columns) dialog->ShowForColumns();
  if (dialog->ShowModal() != mrOk) return false;
  count = StrToInt(dialog->Edit1->GetText());
  before = dialog->CheckBox1->GetChecked();
  return true;
}

}  // namespace kx
