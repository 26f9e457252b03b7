// The table's own rectangular cell selection beside the document's text selection.
#include <algorithm>

#include "tables/InForm.h"

namespace kx {

// The extents are distances from the anchor to the opposite corner, not counts, and the column
// extent comes first: 0 and 0 select a single cell.
void TInForm::SelectCells(Integer anchorRow, Integer anchorCol, Integer extentCols,
                          Integer extentRows) {
  if (!(Flags & ifAttached)) return;
  // A block of cells replaces the cell being edited: its editor closes, keeping its content.
  CloseCellEditor(true);
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  if (!doc || !(doc->GetOptions() & 1)) return;
  // The document makes the table its active item, deselecting first.
  doc->Deselect(this, false);
  doc->ActiveItem = this;
  // The flag has to be set before UpdateSelectionMarks runs, since IsCellSelected answers false
  // without it.
  Flags |= ifCellSelection;
  SelAnchorRow = anchorRow;
  SelAnchorCol = anchorCol;
  SelExtentRows = extentRows;
  SelExtentCols = extentCols;
  UpdateSelectionMarks();
  doc->RefreshHost();
  doc->DoSelectionChanged();
}

void TInForm::SelectColumns(Integer first, Integer count) {
  // In a table of 5 rows, first 2 and count 3 give the anchor at row 0, column 2 and extents of 2
  // columns and 4 rows: columns 2 to 4 from top to bottom.
  SelectCells(0, first, count - 1, RowCount() - 1);
}

void TInForm::SelectRows(Integer first, Integer count) {
  const Integer cols = first >= 0 && first < RowCount() ? Rows->GetRow(first)->Count() : 0;
  SelectCells(first, 0, cols - 1, count - 1);
}

void TInForm::ClearCellSelection() {
  CloseCellEditor(true);
  // Flag and anchor are reset before the marks are updated: then no cell counts as selected, and
  // an anchor of -1 exempts none from being deselected.
  Flags &= Word(~ifCellSelection);
  SelAnchorRow = SelAnchorCol = -1;
  SelExtentRows = SelExtentCols = 0;
  UpdateSelectionMarks();
  StopEditedCell();
  if (auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument())) {
    doc->RefreshHost();
    doc->DoSelectionChanged();
  }
}

bool TInForm::BeginCellSelection(Integer row, Integer col) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  if (!doc || !(doc->GetOptions() & 1) || HasOption(fpKillFocus)) return false;
  SelAnchorRow = row;
  SelAnchorCol = col;
  SelExtentRows = SelExtentCols = 0;
  // An anchor alone is not yet a block: until ifCellSelection is set again, IsCellSelected answers
  // false for every cell.
  Flags &= Word(~ifCellSelection);
  doc->ActiveItem = this;
  doc->CaptureMouseTable(this, ClientPosX, ClientPosY);
  UpdateSelectionMarks();
  CellSelectionActive = 1;
  return true;
}

bool TInForm::GetSelectedRange(bool allowEditedCell, Integer& top, Integer& rowCount,
                               Integer& colCount, Integer& left) {
  // A block without an anchor is no block: the selection drag that made it ends too.
  if ((Flags & ifCellSelection) && (SelAnchorRow < 0 || SelAnchorCol < 0)) {
    Flags &= Word(~ifCellSelection);
    if (auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument())) {
      doc->ReleaseMouseTable(this);
      if (TkxCustomValue* sub = doc->GetActiveSubValue()) doc->RefreshInplaceEditing(sub);
    }
    CellSelectionActive = 0;
  }
  if (!(Flags & ifCellSelection)) {
    // Without a block, the cell being edited in place is the range when it is asked for.
    if (!allowEditedCell || !InPlaceEditor || !InPlaceEditor->GetCell()) return false;
    top = InPlaceEditor->GetRow();
    left = InPlaceEditor->GetCol();
    rowCount = InPlaceEditor->GetCell()->RowSpan;
    colCount = InPlaceEditor->GetCell()->ColSpan;
    return top >= 0 && left >= 0;
  }
  const Integer R = RowCount(), C = ColCount();
  if (R == 0 || C == 0) return false;
  // Anchor and extent can reach outside the grid, so both corners are held inside it before their
  // cells are looked up.
  auto clampR = [&](Integer r) { return std::clamp(r, 0, R - 1); };
  auto clampC = [&](Integer c) { return std::clamp(c, 0, C - 1); };
  Integer ac, ar, bc, br;
  TInFormCell* a = Rows->GetCoveringCell(clampR(SelAnchorRow), clampC(SelAnchorCol), ac, ar);
  TInFormCell* b = Rows->GetCoveringCell(clampR(SelAnchorRow + SelExtentRows),
                                         clampC(SelAnchorCol + SelExtentCols), bc, br);
  if (!a || !b) return false;
  // Each corner is widened to the merged cell that covers it. If the anchor's cell starts at row 1
  // with RowSpan 2 and the other corner's cell is at row 0 with RowSpan 1, top is 0, bottom 2 and
  // rowCount 3.
  top = std::min(ar, br);
  left = std::min(ac, bc);
  const Integer bottom = std::max(ar + a->RowSpan - 1, br + b->RowSpan - 1);
  const Integer right = std::max(ac + a->ColSpan - 1, bc + b->ColSpan - 1);
  rowCount = bottom - top + 1;
  colCount = right - left + 1;
  return true;
}

bool TInForm::IsCellSelected(Integer row, Integer col) {
  if (!(Flags & ifCellSelection)) return false;
  Integer top, rows, cols, left;
  if (!GetSelectedRange(false, top, rows, cols, left)) return false;
  Integer cc, cr;
  TInFormCell* cell = Rows->GetCoveringCell(row, col, cc, cr);
  if (!cell) return false;
  // An overlap is enough, the cell need not lie wholly in the block: with rows 2 to 3 selected, a
  // cell that starts at row 1 with RowSpan 2 reaches row 2 and so passes the row test.
  return cr <= top + rows - 1 && cr + cell->RowSpan - 1 >= top && cc <= left + cols - 1 &&
         cc + cell->ColSpan - 1 >= left;
}

bool TInForm::IsInDocumentSelection() {
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  const Integer index = GetItemIndex();
  if (!doc || index < 0) return false;
  // The document's own selection (not that of a cell edited in it).
  Integer sl = -1, slo = 0, el = -1, elo = 0;
  doc->GetSelectionLines(sl, slo, el, elo, true);
  if (sl < 0 || el < 0 || (sl == el && slo == elo)) return false;
  Integer si = -1, so = 0, ei = -1, eo = 0;
  doc->GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0) return false;
  // The selection must take in the table's item from offset 0 to offset 1. For index 5, a
  // selection from item 5 offset 0 to item 5 offset 1 holds it; one that starts at item 5 offset 1
  // does not.
  return (si < index || (si == index && so <= 0)) && (ei > index || (ei == index && eo >= 1));
}

void TInForm::UpdateSelectionMarks() {
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;
      if (IsCellSelected(r, c)) {
        cell->State |= kxcsSelected;
        continue;
      }
      // The anchor cell keeps its own inner selection, but it loses the selected mark below like
      // the other cells outside the block.
      if (!(r == SelAnchorRow && c == SelAnchorCol)) cell->Deselect(nullptr, false);
      cell->State &= ~Cardinal(kxcsSelected);
    }
}

}  // namespace kx
