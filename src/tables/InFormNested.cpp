// The table as a container of nested documents: iterating its cells, the edited cell (the
// active sub-document) and style clean-up reaching into the cells.
#include <algorithm>

#include "document/view/HotLink.h"
#include "platform/controls/Controls.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// The tests run left to right, so the row is known to be in range before GetRow uses it. An empty
// slot, such as one covered by a spanning cell, counts as not valid.
bool ValidCell(const TInForm& t, Integer row, Integer col) {
  return row >= 0 && col >= 0 && row < t.RowCount() && col < t.Rows->GetRow(row)->Count() &&
         t.GetCell(row, col) != nullptr;
}

// The position of the cell covering (Row, Col), into State (made when missing).
TkxCustomValue* AnswerCovering(TInForm& t, TKxSaveChildValue*& state, Integer row, Integer col) {
  Integer cc, cr;
  // The column comes back before the row here, while TInFormSaveChild takes the row first.
  TInFormCell* cell = t.Rows->GetCoveringCell(row, col, cc, cr);
  if (!cell) return nullptr;
  // The old state is replaced only once a cell is found; on a null answer the caller keeps the
  // state it passed in. The caller's pointer is updated through the reference, so copies of the
  // old pointer are dead after this.
  delete state;
  state = new TInFormSaveChild(cr, cc);
  return cell->GetEditingValue();
}

}  // namespace

// Kinds 0 and 1 answer the first and the last cell, 2 and 3 the end and the start of the selected
// range or else the edited cell, and 4 and 5 step on from the position in State. A null answer
// means there is no such cell.
TkxCustomValue* TInForm::GetNextChild(TKxSaveChildValue*& state, Integer kind) {
  if (IsEmpty()) return nullptr;
  const Integer lastRow = RowCount() - 1;
  switch (kind) {
    case 0:
      return AnswerCovering(*this, state, 0, 0);
    case 1:
      return AnswerCovering(*this, state, lastRow, Rows->GetRow(lastRow)->Count() - 1);
    case 2:
    case 3: {
      Integer top, rowCount, colCount, left;
      if (GetSelectedRange(true, top, rowCount, colCount, left)) {
        // The far corner of the range: top 1 with 2 rows and left 0 with 3 columns gives row 2,
        // column 2.
        if (kind == 2) return AnswerCovering(*this, state, top + rowCount - 1, left + colCount - 1);
        return AnswerCovering(*this, state, top, left);
      }
      // An edited position that no longer names a cell, for instance after rows were removed, is
      // forgotten here.
      if (!ValidCell(*this, EditedRow, EditedCol)) {
        EditedRow = EditedCol = -1;
        return nullptr;
      }
      return AnswerCovering(*this, state, EditedRow, EditedCol);
    }
    case 4:
    case 5: {
      // Stepping needs a state made by an earlier call; a null or foreign one ends the walk.
      auto* pos = dynamic_cast<TInFormSaveChild*>(state);
      if (!pos) return nullptr;
      Integer row2 = -1, col2 = -1;
      // FindNeighbourCell fills the column before the row. State is written only after it
      // succeeds, so a failed step leaves the walk on its last cell.
      if (!ValidCell(*this, pos->Row, pos->Col) ||
          !FindNeighbourCell(pos->Row, pos->Col, true, col2, row2, kind == 4 ? 6 : 7))
        return nullptr;
      pos->Row = row2;
      pos->Col = col2;
      return GetCell(row2, col2)->GetEditingValue();
    }
    default:
      return nullptr;
  }
}

// This does more than look up: the cell also becomes the edited one. The value is fetched after
// SetEditedCell because an editor opened there brings its own document as the editing value.
TkxCustomValue* TInForm::GetChildByState(TKxSaveChildValue* state) {
  auto* pos = dynamic_cast<TInFormSaveChild*>(state);
  if (!pos || !ValidCell(*this, pos->Row, pos->Col)) return nullptr;
  SetEditedCell(pos->Row, pos->Col);
  return GetCell(pos->Row, pos->Col)->GetEditingValue();
}

// The deselecting needs the edited position, so it comes first. The position is then cleared
// before the editor closes, so a call coming back from the closing finds no edited cell.
void TInForm::ResetChildState() {
  if (ValidCell(*this, EditedRow, EditedCol))
    if (auto* v = dynamic_cast<TkxCusRichValue*>(GetCell(EditedRow, EditedCol)->GetEditingValue()))
      v->Deselect(nullptr, false);
  EditedRow = EditedCol = -1;
  CloseCellEditor(true);
}

// The cell becomes the one edited in place: the table's document edits it through the table
// item, and where the table lies in a writable editor the cell editor opens on it. The cell's
// selection survives: it is taken over by the editor's document when one opens.
void TInForm::SetEditedCell(Integer row, Integer col) {
  if (row == EditedRow && col == EditedCol) return;
  if (!ValidCell(*this, row, col)) return;
  TInFormCell* cell = GetCell(row, col);
  // Read before anything else, as starting the in-place editing or opening the editor may change
  // the selection. Indexes left at -1 mean there is nothing to carry over.
  Integer si = -1, so = 0, ei = -1, eo = 0;
  if (auto* v = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue()))
    v->GetSelectionBounds(si, so, ei, eo, false);
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  const Integer index = GetItemIndex();
  if (doc && index >= 0) {
    // Both ends lie at offset 1 of the table's item, so the outer document has an empty selection
    // there while the cell is edited.
    doc->SetSelectionBounds(index, 1, index, 1);
    doc->StartInplaceEditing(cell, this);
  }
  // Recorded before ActivateCell, so a request for the same cell coming back from there returns at
  // the first line.
  EditedRow = row;
  EditedCol = col;
  // A read-only editor shows the cell's selection without an editor.
  TkxCustomValue* root = GetDocument() ? GetDocument()->GetRootValue() : nullptr;
  // The hook is optional; without it the editor counts as writable.
  const bool readOnly = root && TableEditorHooks().ReadOnly && TableEditorHooks().ReadOnly(root);
  if ((Flags & ifAttached) && HasEditorDocument() && !readOnly) ActivateCell(row, col, false);
  const bool remembered = si >= 0 && ei >= 0;
  // With an editor open on this cell the selection goes to the editor, otherwise to the cell
  // itself.
  if (InPlaceEditor && InPlaceEditor->GetCell() == cell) {
    if (remembered) InPlaceEditor->SetSelectionBounds(si, so, ei, eo);
    if (TWinControl* c = InPlaceEditor->GetControl()) c->Invalidate();
    return;
  }
  if (remembered) cell->SetSelectionBounds(si, so, ei, eo);
  cell->RefreshHost();
}

// Unlike ResetChildState, this neither deselects the cell nor closes the editor itself; it tells
// the enclosing document and forgets the position.
void TInForm::StopEditedCell() {
  if (ValidCell(*this, EditedRow, EditedCol))
    if (auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument()))
      doc->StopInplaceEditing(GetCell(EditedRow, EditedCol));
  EditedRow = EditedCol = -1;
}

// Sets Bits on the cell and on its editing value for the life of the guard. The editor whose
// document that is may close meanwhile: the bits are cleared on it only while it still edits
// the cell.
namespace {
struct TCellStateGuard {
  TInFormCell* Cell;
  TkxCustomValue* Editing;
  Cardinal Bits;
  TCellStateGuard(TInFormCell* cell, Cardinal bits)
      : Cell(cell), Editing(cell->GetEditingValue()), Bits(bits) {
    Cell->State |= Bits;
    if (auto* v = dynamic_cast<TkxCusRichValue*>(Editing)) v->State |= Bits;
  }
  ~TCellStateGuard() {
    Cell->State &= ~Bits;
    // Only the pointers are compared before the bits are cleared, since the old editing value may
    // be gone by now. The cell's own bits are cleared already, hence the first test.
    if (Editing != Cell && Editing == Cell->GetEditingValue())
      if (auto* v = dynamic_cast<TkxCusRichValue*>(Editing)) v->State &= ~Bits;
  }
};
}  // namespace

void TInFormCell::Deselect(TCusDocElement* keepItem, bool notify) {
  TValueWithFormatted::Deselect(keepItem, notify);
  // Stopping the editing in the document can deselect this cell again; the kxcsDeselecting bit
  // ends that second pass after the inherited part.
  if (UndoHolder || (State & kxcsDeselecting)) return;
  TCellStateGuard guard(this, kxcsDeselecting);
  TInForm* table = GetTable();
  if (keepItem || !table) return;
  if (auto* doc = dynamic_cast<TkxCusRichValue*>(table->GetDocument()))
    doc->StopInplaceEditing(this);
}

// The cell first becomes the edited one in its own table, which passes the start on to the
// document around that table. With tables nested in cells this climbs level by level, so the outer
// levels are set before the inner one is recorded here.
void TInFormCell::StartInplaceEditing(TkxCustomValue* value, TCusDocElement* item) {
  if (TInForm* table = GetTable()) {
    Integer row = -1, col = -1;
    table->FindCellPosition(this, row, col);
    if (row >= 0) table->SetEditedCell(row, col);
  }
  TValueWithFormatted::StartInplaceEditing(value, item);
  // Another sub-document is stopped before its place is taken; starting the same one again just
  // renews the item.
  if (activeSub_ && activeSub_ != value) StopInplaceEditing(activeSub_);
  activeSub_ = value;
  activeSubItem_ = item;
}

void TInFormCell::StopInplaceEditing(TkxCustomValue* value) {
  TValueWithFormatted::StopInplaceEditing(value);
  if (State & kxcsStopping) return;
  TCellStateGuard guard(this, kxcsStopping);
  // The caller may name either the sub-document or the value that edits it, such as an open
  // editor's document.
  if (!activeSub_ || (value != activeSub_ && value != activeSub_->GetEditingValue())) return;
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(activeSub_)) sub->Deselect(nullptr, false);
  activeSub_ = nullptr;
  // Both fields are cleared before the item is reset, with the item held in a local, so a nested
  // call finds no active sub-document.
  if (TCusDocElement* item = activeSubItem_) {
    activeSubItem_ = nullptr;
    item->ResetChildState();
  }
}

// The editing value is asked, so a selection made in an open cell editor counts too.
bool TInForm::EditedCellHasSelection() {
  if (!ValidCell(*this, EditedRow, EditedCol)) return false;
  auto* v = dynamic_cast<TkxCusRichValue*>(GetCell(EditedRow, EditedCol)->GetEditingValue());
  return v && v->SelectionExists(false, false);
}

// Slots without a cell are skipped, so a spanning cell is listed once.
void TInForm::CollectSubValues(std::vector<TkxCustomValue*>& list) {
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c)) list.push_back(cell->GetEditingValue());
}

// Next runs on from cell to cell, which keeps the link numbers continuous through the table.
void TInForm::CollectSubValues(Integer dx, Integer dy,
                               std::vector<std::unique_ptr<TKxHttpC>>& list, Integer& next) {
  auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument());
  const Integer base = doc ? doc->FirstJumpNo : 0;
  const Integer pad = GetCellPadding();
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;
      cell->FirstJumpNo = base;
      // The open editor numbers its own links: Next moves on, but nothing is added to the list for
      // this cell.
      if (InPlaceEditor && InPlaceEditor->GetCell() == cell) {
        next = InPlaceEditor->NumberHotLinks(next);
        continue;
      }
      // Only the links this cell appended are shifted. With 3 links in the list and 2 added,
      // entries 3 and 4 move; with dx 10, a cell at 50 and padding 2 they go 62 to the right.
      const size_t first = list.size();
      cell->BuildHotLinks(next, &list);
      for (size_t i = first; i < list.size(); ++i) {
        list[i]->Left += dx + cell->Left + pad;
        list[i]->Top += dy + cell->Top + pad + cell->GetVAlignOffset();
      }
    }
}

// The editing values are asked, so styles used only in an open editor are counted as well.
void TInForm::MarkUsedStyles(TStyleUsageLists& usage) {
  TKxwholeLineEle::MarkUsedStyles(usage);
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c)) cell->GetEditingValue()->MarkUsedStyles(usage);
}

// Walks the same values as MarkUsedStyles, so the cells counted there are the ones remapped here;
// the two loops must stay alike.
void TInForm::RemapStyles(const TStyleUsageLists& usage) {
  TKxwholeLineEle::RemapStyles(usage);
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c)) cell->GetEditingValue()->RemapStyles(usage);
}

}  // namespace kx
