/*
 * Runs the insert-table dialog and turns its texts into the editor's arguments. ExecuteAddTable
 * presets the name and shows the form. Pressing OK brings CheckValues in, which holds the form
 * open while CheckNewTableLimits returns a text, and ReadNewTableArgs converts the boxes once the
 * form has closed. The texts are therefore converted twice, first to judge them and then to use
 * them.
 */
#include "app/dialogs/AddTable.h"

#include <memory>

#include "core/LostLetters.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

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
  // The key filters judge one character at a time, so a box can still hold a text that is no
  // number; the conversions have to cope with that.
  auto counts = [this](TObject* s, char& k) { ERowsKeyPress(s, k); };
  auto lengths = [this](TObject* s, char& k) { ERowHKeyPress(s, k); };
  ERows->OnKeyPress = counts;
  ECols->OnKeyPress = counts;
  ERowH->OnKeyPress = lengths;
  EColW->OnKeyPress = lengths;
  OnCloseQuery = [this](TObject*, bool& canClose) { CheckValues(canClose); };
}

void TFAddTable::ERowsKeyPress(TObject*, char& key) { FilterNumberKey(key, ""); }
void TFAddTable::ERowHKeyPress(TObject*, char& key) { FilterNumberKey(key, ",."); }

// OK keeps the dialog open while a value lies outside what a table holds: the person is told
// which, and that box takes the keyboard with its text selected. A box without a number is left
// to the caller's conversion, which abandons the command.
void TFAddTable::CheckValues(bool& canClose) {
  // Cancelling must work whatever the boxes hold, so only an OK result is checked.
  if (ModalResult != mrOk) return;
  // The name is stored in GBK: a letter it cannot hold is said, and its box takes the keyboard.
  if (!LettersFitCodePage("表格的名称", ECaption->GetText())) {
    canClose = false;
    if (ECaption->CanFocus()) ECaption->SetFocus();
    return;
  }
  TNewTableLimit limit;
  try {
    // One failing conversion skips the limits of all four boxes: the form closes with OK, and
    // ReadNewTableArgs meets the same text and raises.
    limit = CheckNewTableLimits(StrToInt(ERows->GetText()), StrToInt(ECols->GetText()),
                                StrToFloat(ERowH->GetText()), StrToFloat(EColW->GetText()));
  } catch (const EConvertError&) {
    return;
  }
  if (limit.Text.empty()) return;
  canClose = false;
  Services().Dialogs->MessageBox(limit.Text, "信息", MB_OK | MB_ICONWARNING);
  // The order must match TNewTableLimit::Field, which indexes this array.
  TEdit* const boxes[] = {ERows, ECols, ERowH, EColW};
  TEdit* box = boxes[limit.Field];
  if (box->CanFocus()) box->SetFocus();
}

std::string ProposedTableName(Integer tableCount) { return "表" + IntToStr(tableCount); }

TNewTableLimit CheckNewTableLimits(Integer rows, Integer cols, double rowHeightMm, double colWidthMm) {
  // Written as a negated "inside" test so that a NaN, which fails every comparison, counts as
  // outside.
  auto outside = [](double v, double low, double high) { return !(v >= low && v <= high); };
  auto range = [](const char* what, Integer low, Integer high, const char* unit) {
    return std::string(what) + "应在 " + IntToStr(low) + " 到 " + IntToStr(high) + unit + " 之间";
  };
  if (outside(rows, 1, kMaxTableRows)) return {range("行数", 1, kMaxTableRows, ""), 0};
  if (outside(cols, 1, kMaxTableCols)) return {range("列数", 1, kMaxTableCols, ""), 1};
  // Each count is already within its own range here, so this judges the two together; the rows box
  // gets the blame.
  if (!TableSizeFits(rows, cols)) return {TableSizeRefusal(rows, cols) + "，请减少行数或列数", 0};
  if (outside(rowHeightMm, kMinNewRowHeightMm, kMaxTableSizeMm))
    return {range("行高", kMinNewRowHeightMm, kMaxTableSizeMm, " 毫米"), 2};
  if (outside(colWidthMm, kMinNewColWidthMm, kMaxTableSizeMm))
    return {range("列宽", kMinNewColWidthMm, kMaxTableSizeMm, " 毫米"), 3};
  return {};
}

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
  // Assigned only after every conversion has succeeded, so a cancel or a conversion error leaves
  // args as the caller had it.
  args = ReadNewTableArgs(*dialog);
  return true;
}

}  // namespace kx
