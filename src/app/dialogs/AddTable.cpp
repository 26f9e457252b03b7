#include "app/dialogs/AddTable.h"

#include <memory>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TFAddTable::TFAddTable(TComponent* owner) : TDialogForm(owner, "插入表格", 260, 220) {
  AddLabel("表名", 16, 16);
  ECaption = AddEdit(std::string(), 100, 16, 140);
  AddLabel("行数", 16, 44);
  ERows = AddEdit("10", 100, 44, 140);
  AddLabel("列数", 16, 72);
  ECols = AddEdit("10", 100, 72, 140);
  AddLabel("行高(mm)", 16, 100);
  ERowH = AddEdit("5", 100, 100, 140);
  AddLabel("列宽(mm)", 16, 128);
  EColW = AddEdit("16", 100, 128, 140);
  BtnOK = AddButton("确定", 40, 170, mrOk);
  BtnCancel = AddButton("取消", 140, 170, mrCancel);
  BtnCancel->Cancel = true;
  auto counts = [this](TObject* s, char& k) { ERowsKeyPress(s, k); };
  auto lengths = [this](TObject* s, char& k) { ERowHKeyPress(s, k); };
  ERows->OnKeyPress = counts;
  ECols->OnKeyPress = counts;
  ERowH->OnKeyPress = lengths;
  EColW->OnKeyPress = lengths;
}

void TFAddTable::ERowsKeyPress(TObject*, char& key) { FilterNumberKey(key, ""); }
void TFAddTable::ERowHKeyPress(TObject*, char& key) { FilterNumberKey(key, ",."); }

std::string ProposedTableName(Integer tableCount) { return "表" + IntToStr(tableCount); }

Integer MmTextToPixels(const std::string& text) {
  return MmToPixels(StrToFloat(text));
}

TNewTableArgs ReadNewTableArgs(const TFAddTable& dialog) {
  TNewTableArgs a;
  a.Rows = StrToInt(dialog.ERows->GetText());
  a.Cols = StrToInt(dialog.ECols->GetText());
  a.Name = Utf8ToAnsi(dialog.ECaption->GetText());
  a.RowHeight = MmTextToPixels(dialog.ERowH->GetText());
  a.ColWidth = MmTextToPixels(dialog.EColW->GetText());
  return a;
}

bool ExecuteAddTable(Integer tableCount, TNewTableArgs& args) {
  std::unique_ptr<TFAddTable> dialog(CreateForm<TFAddTable>(nullptr));
  dialog->ECaption->SetText(ProposedTableName(tableCount));
  if (dialog->ShowModal() != mrOk) return false;
  args = ReadNewTableArgs(*dialog);
  return true;
}

}  // namespace kx
