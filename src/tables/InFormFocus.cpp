// The table and the keyboard focus: Tab and Shift+Tab move through the focusable items of the
// cells in reading order (nested tables included), a cell that takes the focus tells the table's
// document, and the table finds the cell that holds an embedded control.
#include "tables/InForm.h"

namespace kx {

namespace {

bool ValidFocusCell(const TInForm& t, Integer row, Integer col) {
  return row >= 0 && col >= 0 && row < t.RowCount() && col < t.Rows->GetRow(row)->Count() &&
         t.GetCell(row, col) != nullptr;
}

TkxCusRichValue* CellValue(const TInForm& t, Integer row, Integer col) {
  return dynamic_cast<TkxCusRichValue*>(t.GetCell(row, col)->GetEditingValue());
}

}  // namespace

void TInFormCell::SetFocusedItem(Integer index, TkxCusRichValue* value, Integer itemNo) {
  TValueWithFormatted::SetFocusedItem(index, value, itemNo);
  TInForm* table = GetTable();
  if (!table) return;
  Integer row = -1, col = -1;
  table->FindCellPosition(this, row, col);
  if (row >= 0) table->SetFocusCell(row, col, value, itemNo);
}

void TInForm::SetFocusCell(Integer row, Integer col, TkxCusRichValue* value, Integer itemNo) {
  FocusRow = row;
  FocusCol = col;
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  if (!doc) return;
  const Integer index = GetItemIndex();
  if (index >= 0) doc->SetFocusedItem(index, value, itemNo);
}

bool TInForm::FindControlCell(const TControl* control, Integer& row, Integer& col,
                              Integer& itemNo) const {
  if (!control) return false;
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;
      const Integer i = cell->GetEditingValue()->FindControlItem(control);
      if (i != -1) {
        row = r;
        col = c;
        itemNo = i;
        return true;
      }
    }
  return false;
}

bool TInForm::OwnsControl(const TControl* control) const {
  Integer row, col, itemNo;
  return FindControlCell(control, row, col, itemNo);
}

bool TInForm::GetControlPlace(const TControl* control, TkxCusRichValue*& value,
                              Integer& itemNo) {
  Integer row, col, i;
  if (!FindControlCell(control, row, col, i)) return false;
  FocusRow = row;
  FocusCol = col;
  TkxCusRichValue* cell = CellValue(*this, row, col);
  if (!cell) return true;
  cell->FocusedItem = i;
  TCusDocElement* item = cell->GetItem(i);
  item->GetControlPlace(control, value, itemNo);
  if (item->QueryFlag(7)) {
    value = cell;
    itemNo = i;
  }
  return true;
}

bool TInForm::FindNextFocusItem(bool forward, TkxCusRichValue*& document, Integer& itemNo) {
  if (!ValidFocusCell(*this, FocusRow, FocusCol)) FocusRow = FocusCol = -1;
  Integer row = FocusRow, col = FocusCol;
  // A cell entered afresh is searched from its first (last) item: a focused item left over from
  // an earlier visit must not make the search skip it.
  auto enter = [&](Integer r, Integer c) {
    row = r;
    col = c;
    if (TkxCusRichValue* v = CellValue(*this, r, c)) v->FocusedItem = -1;
  };
  if (row < 0) {
    if (IsEmpty()) return false;
    const Integer r = forward ? 0 : RowCount() - 1;
    const Integer c = forward ? 0 : Rows->GetRow(r)->Count() - 1;
    Integer cc, cr;
    if (!Rows->GetCoveringCell(r, c, cc, cr)) return false;
    enter(cr, cc);
  }
  for (;;) {
    if (TkxCusRichValue* v = CellValue(*this, row, col)) {
      const Integer found = v->FindNextFocusItem(v->FocusedItem, forward, document, itemNo);
      if (found >= 0) {
        v->FocusedItem = found;
        FocusRow = row;
        FocusCol = col;
        return true;
      }
      v->FocusedItem = -1;
    }
    Integer row2 = -1, col2 = -1;
    if (!FindNeighbourCell(row, col, true, col2, row2, forward ? 6 : 7)) break;
    enter(row2, col2);
  }
  FocusRow = FocusCol = -1;
  return false;
}

void TInForm::LeaveFocusedItem() {
  if (FocusRow < 0 && FocusCol < 0) return;
  if (ValidFocusCell(*this, FocusRow, FocusCol))
    if (TkxCusRichValue* v = CellValue(*this, FocusRow, FocusCol)) {
      v->LeaveFocusedItem();
      v->FocusedItem = -1;
    }
  FocusRow = FocusCol = -1;
}

}  // namespace kx
