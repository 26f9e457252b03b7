// The table commands of the editing control: the current table and its selected block of cells,
// and the commands that address a table by its number in the document.
#include <algorithm>

#include "document/model/ItemKinds.h"
#include "editor/DocValue.h"
#include "editor/PageWeaver.h"
#include "tables/InForm.h"

namespace kx {

TInForm* TCusPageWeaver::GetCurrentTable() {
  // The editor whose in-place editor is the innermost one holds the table as its active item.
  TCusPageWeaver* host = this;
  TCusPageWeaver* e = this;
  while (auto* inner = dynamic_cast<TCusPageWeaver*>(e->GetInplaceEditor())) {
    host = e;
    e = inner;
  }
  return dynamic_cast<TInForm*>(host->GetDocValue()->ActiveItem);
}

Integer TCusPageWeaver::GetSelCellBlock(Integer& leftCol, Integer& topRow, Integer& rightCol,
                                        Integer& bottomRow) {
  TInForm* table = GetCurrentTable();
  if (!table) return 0;
  Integer top = 0, rows = 0, cols = 0, left = 0;
  if (!table->GetSelectedRange(true, top, rows, cols, left)) return 0;
  leftCol = left;
  topRow = top;
  rightCol = left + cols - 1;
  bottomRow = top + rows - 1;
  Integer count = 0;
  for (Integer r = top; r <= bottomRow && r < table->RowCount(); ++r)
    for (Integer c = left; c <= rightCol && c < table->ColCount(); ++c)
      if (table->GetCell(r, c)) ++count;
  return count;
}

Integer TCusPageWeaver::SelectedCellCount() {
  try {
    Integer l = 0, t = 0, r = 0, b = 0;
    return GetSelCellBlock(l, t, r, b);
  } catch (...) {
    return 0;
  }
}

bool TCusPageWeaver::EnterTableCell(TInForm* table, Integer row, Integer col) {
  if (!table || row < 0 || col < 0 || row >= table->RowCount() || col >= table->ColCount() ||
      !table->GetCell(row, col))
    return false;
  return false;
}

void TCusPageWeaver::ApplyCommandToCells(TInForm* table, Integer left, Integer top, Integer right,
                                         Integer bottom,
                                         const std::function<void(TCusPageWeaver*)>& command) {
  if (!table) return;
  for (Integer r = std::max(top, 0); r <= bottom && r < table->RowCount(); ++r)
    for (Integer c = std::max(left, 0); c <= right && c < table->ColCount(); ++c) {
      if (!table->GetCell(r, c) || !EnterTableCell(table, r, c)) continue;
      TCusPageWeaver* cellEditor = GetInnermostEditor();
      if (cellEditor == this) continue;
      cellEditor->SelectAll();
      command(cellEditor);
    }
}

}  // namespace kx
