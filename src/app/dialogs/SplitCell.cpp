/*
 * Asks for two counts and delivers them by one of two routes: Enter in a box passes them to the
 * split callback at once, while the OK button ends the modal run with mrOk and the caller receives
 * them to split by. Both routes parse the boxes through ReadCounts.
 */
#include "app/dialogs/SplitCell.h"

#include <memory>

#include "platform/rtl/SysUtils.h"

namespace kx {

TFSplitCell::TFSplitCell(TComponent* owner) : TDialogForm(owner, "拆分单元格", 260, 130) {
  AddLabel("拆分后的行数", 16, 16);
  EdRows = AddEdit("2", 120, 16, 100);
  AddLabel("拆分后的列数", 16, 44);
  EdCols = AddEdit("2", 120, 44, 100);
  BtnOK = AddButton("确定", 40, 84, mrOk);
  BtnCancel = AddButton("取消", 140, 84, mrCancel);
  BtnCancel->Cancel = true;
  auto keys = [this](TObject* s, char& k) { EdColsKeyPress(s, k); };
  EdRows->OnKeyPress = keys;
  EdCols->OnKeyPress = keys;
}

void TFSplitCell::ReadCounts(Integer& rows, Integer& cols) const {
  rows = StrToInt(EdRows->GetText());
  cols = StrToInt(EdCols->GetText());
}

void TFSplitCell::EdColsKeyPress(TObject*, char& key) {
  FilterNumberKey(key, ",.");
  if (key != 13) return;
  // Clears the key so that the box does not handle Enter as well.
  key = 0;
  Integer rows = 0, cols = 0;
  ReadCounts(rows, cols);  // a box without a number stops here; the dialog stays open
  if (OnSplit) OnSplit(rows, cols);
  ModalResult = mrCancel;
}

bool ExecuteSplitCell(Integer presetRows, Integer presetCols,
                      const std::function<void(Integer rows, Integer cols)>& split, Integer& rows,
                      Integer& cols) {
  std::unique_ptr<TFSplitCell> dialog(CreateForm<TFSplitCell>(nullptr));
  dialog->EdRows->SetText(IntToStr(presetRows));
  dialog->EdCols->SetText(IntToStr(presetCols));
  dialog->OnSplit = split;
  // On this path rows and cols keep the values the caller had in them.
  if (dialog->ShowModal() != mrOk) return false;
  dialog->ReadCounts(rows, cols);
  return true;
}

}  // namespace kx
