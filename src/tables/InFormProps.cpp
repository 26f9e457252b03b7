// Changing the properties of a table and of its cells: by name with undo when the table lies in
// an editor's document, cell borders and background pictures, and emptying the selected cells.
#include <algorithm>

#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"
#include "tables/InForm.h"
#include "tables/InFormSteps.h"

namespace kx {

// Table properties -------------------------------------------------------------------------------

void TInForm::SetPropertyUndoable(const std::string& name, Int64 value, Byte affectsWidth,
                                  Byte affectsLayout) {
  // Undo is recorded only for a table attached to an editor's document. Both branches detach the
  // table before the value is stored: while ifAttached is set, the published setter of an undoable
  // property calls this method, which would then call itself without end.
  if ((Flags & ifAttached) && HasEditorDocument()) {
    CancelEditing();
    InUndoGroup(*this, [&] {
      const Int64 old = GetOrdProp(*this, name);
      // An unchanged value leaves no record; the old value has to be read before SetOrdProp
      // overwrites it.
      if (old != value)
        if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetTableInteger, affectsWidth,
                                               affectsLayout)) {
          rec->PropName = name;
          rec->OldValue = Integer(old);
        }
      TTableDetached detached(*this);
      SetOrdProp(*this, name, value);
    });
    if (auto* doc = dynamic_cast<TkxCusRichValue*>(GetDocument())) doc->RefreshHost();
  } else {
    TTableDetached detached(*this);
    SetOrdProp(*this, name, value);
  }
  // An open cell editor shows the cell's colour and padding.
  if (InPlaceEditor) InPlaceEditor->TakeCellLook();
  MarkChanged();
}

void TInForm::SetTableProperty(const std::string& name, Int64 value) {
  // Both stay 0 for a name that UndoableTablePropFlags does not know. CellPadding gives 1 and 1,
  // BorderVSpacing 0 and 1, Color 0 and 0, so the first two lead to a reformat below and Color
  // does not.
  Byte w = 0, l = 0;
  UndoableTablePropFlags(name, w, l);
  // The minimum paragraph width has to be taken before the change, since ReformatAfterResize is
  // given the old one.
  const Integer paraMin = GetParaMinWidth();
  SetPropertyUndoable(name, value, w, l);
  if (l) ReformatAfterResize(paraMin);
  NotifyDocumentChanged(true);
}

void TInForm::ChangeBackgroundImage(TGraphic* graphic) {
  if (graphic && graphic == GetBackgroundImage()) return;
  if ((Flags & ifAttached) && HasEditorDocument()) {
    CancelEditing();
    InUndoGroup(*this, [&] {
      // The record keeps the picture object itself, which its undo gives back.
      if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetBackgroundP, 0, 0))
        rec->Picture = TakeBackgroundImage();
      // This runs after the old picture has moved to the record; the other way round the record
      // would take the new one.
      SetBackgroundImage(graphic);
    });
  } else {
    SetBackgroundImage(graphic);
  }
  MarkChanged();
}

// Cell properties --------------------------------------------------------------------------------

void TInForm::SetCellProperty(Integer, const std::string& name, Byte affectsWidth,
                              Byte affectsLayout, Integer row, Integer col, Int64 value) {
  TInFormCell* cell = GetCell(row, col);
  if (!cell) return;
  if ((Flags & ifAttached) && HasEditorDocument()) {
    InUndoGroup(*this, [&] {
      const Int64 old = GetOrdProp(*cell, name);
      if (old != value)
        if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetCellInteger, affectsWidth,
                                               affectsLayout)) {
          rec->PropName = name;
          rec->Row = row;
          rec->Col = col;
          rec->OldValue = Integer(old);
        }
      TTableDetached detached(*this);
      SetOrdProp(*cell, name, value);
    });
  } else {
    SetOrdProp(*cell, name, value);
  }
  // Setting a cell property does not cancel editing, so an editor may still be open on this very
  // cell and has to take the new look.
  if (InPlaceEditor && InPlaceEditor->GetCell() == cell) InPlaceEditor->TakeCellLook();
  MarkChanged();
}

void TInForm::SetCellBackgroundStyle(Integer itemIndex, Integer row, Integer col,
                                     TObjectDownStyle style) {
  SetCellProperty(itemIndex, "BackgroundStyle", 0, 0, row, col, Int64(style));
}

void TInForm::SetCellBorders(Integer, Integer row, Integer col, bool left, bool top, bool right,
                             bool bottom, bool topToBottomBias, bool topToBottomTwoBias,
                             bool bottomToTopBias, bool zhg1, bool zhg2) {
  TInFormCell* cell = GetCell(row, col);
  if (!cell) return;
  TBoderVisible* v = cell->VisibleBorders();
  // Equal lines end the call before a group is opened, so a call that changes nothing leaves no
  // undo step.
  if (v->SameLines(left, top, right, bottom, topToBottomBias, topToBottomTwoBias, bottomToTopBias,
                   zhg1, zhg2))
    return;
  InUndoGroup(*this, [&] {
    if ((Flags & ifAttached) && HasEditorDocument())
      if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetBorders, 0, 0)) {
        rec->Row = row;
        rec->Col = col;
        // All nine flags go into the one integer of the record, and they are read before SetLines
        // overwrites them.
        rec->OldValue = Integer(GetCellBorderBits(cell));
      }
    v->SetLines(left, top, right, bottom, topToBottomBias, topToBottomTwoBias, bottomToTopBias,
                zhg1, zhg2);
  });
  MarkChanged();
}

void TInForm::ChangeCellBackgroundImage(TGraphic* graphic, Integer row, Integer col) {
  TInFormCell* cell = GetCell(row, col);
  if (!cell || (graphic && graphic == cell->GetBackgroundImage())) return;
  if ((Flags & ifAttached) && HasEditorDocument()) {
    CancelEditing();
    InUndoGroup(*this, [&] {
      if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetBackgroundP, 0, 0)) {
        // The table's own picture uses the same record kind without setting these; row and column
        // say which cell the picture belongs to.
        rec->Row = row;
        rec->Col = col;
        rec->Picture = cell->TakeBackgroundImage();
      }
      cell->SetBackgroundImage(graphic);
    });
  } else {
    cell->SetBackgroundImage(graphic);
  }
  if (InPlaceEditor && InPlaceEditor->GetCell() == cell)
    if (TWinControl* c = InPlaceEditor->GetControl()) c->Invalidate();
  MarkChanged();
}

// Formatting the content of cells -------------------------------------------------------------

void TInForm::FormatCells(Integer mode, Integer data, bool selectedOnly) {
  if (!HasOption(fpEditing) || !TableEditorHooks().MakeCellFormatter) return;
  Integer top = 0, rowCount = RowCount(), colCount = ColCount(), left = 0;
  Integer paraMin = 0;
  if (selectedOnly) {
    if (!GetSelectedRange(false, top, rowCount, colCount, left) || !CanChange()) return;
    paraMin = GetParaMinWidth();
  }
  // The cell being edited holds its content in the editor: it gives it back first.
  CloseCellEditor(true);
  // The group is opened after the early returns above, so it meets exactly one EndUndoGroup, in
  // the catch or at the end.
  if (selectedOnly) BeginUndoGroup();
  bool changed = false;
  try {
    if (std::unique_ptr<TCellFormatter> formatter =
            TableEditorHooks().MakeCellFormatter(this, mode, data)) {
      for (Integer r = top; r < top + rowCount; ++r)
        for (Integer c = left; c < left + colCount; ++c) {
          TInFormCell* cell = GetCell(r, c);
          // DoCellEditing comes last, so it is asked only about cells that exist and, with
          // selectedOnly, lie in the block.
          if (!cell || (selectedOnly && !IsCellSelected(r, c)) || !DoCellEditing(r, c, true))
            continue;
          if (formatter->FormatCell(r, c, *cell)) {
            changed = true;
            MarkChanged();
          }
        }
      formatter->Finish();
    }
  } catch (...) {
    if (selectedOnly) EndUndoGroup();
    throw;
  }
  // Formatting the whole table stops here: it opened no undo group, and it neither reformats nor
  // notifies the document.
  if (!selectedOnly) return;
  if (changed) ReformatAfterResize(paraMin);
  EndUndoGroup();
  NotifyDocumentChanged(true);
}

void TInForm::ApplyTextStyle(Integer value, bool active, Integer mode) {
  FormatCells(mode, value, active);
}

// Emptying the selected cells ----------------------------------------------------------------

bool TInForm::CanClearSelectedCells() {
  if (!HasOption(fpEditing)) return false;
  Integer top = 0, rowCount = 0, colCount = 0, left = 0;
  // True without a block only means that nothing forbids the command; ClearSelectedCells checks
  // for a block itself.
  if (!GetSelectedRange(false, top, rowCount, colCount, left) || !HasEditorDocument()) return true;
  for (Integer r = top; r < top + rowCount; ++r)
    for (Integer c = left; c < left + colCount; ++c)
      if (TInFormCell* cell = GetCell(r, c); cell && IsCellSelected(r, c) && !cell->IsContentDeletable())
        return false;
  return true;
}

bool TInForm::ClearSelectedCells() {
  Integer top = 0, rowCount = 0, colCount = 0, left = 0;
  if (!GetSelectedRange(false, top, rowCount, colCount, left)) return false;
  // Refused as a whole when a selected cell holds content that may not be deleted, and in a
  // document that may not change (read-only, vetoed): nothing is touched then.
  if (!CanClearSelectedCells() || !CanChange()) return false;
  // The cells are gathered before anything changes, so DoCellEditing is asked while the table is
  // intact. A read-only cell is left out without stopping the others: of three selected cells with
  // one read-only, two can still be emptied.
  std::vector<std::pair<Integer, Integer>> cells;
  for (Integer r = top; r < top + rowCount; ++r)
    for (Integer c = left; c < left + colCount; ++c)
      if (TInFormCell* cell = GetCell(r, c);
          cell && IsCellSelected(r, c) && !cell->GetReadOnly() && DoCellEditing(r, c, true))
        cells.emplace_back(r, c);
  if (cells.empty()) return false;
  // The editor gives its content back first, so that the cell which goes to the record is
  // complete.
  CloseCellEditor(true);
  const Integer paraMin = GetParaMinWidth();
  InUndoGroup(*this, [&] {
    TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TCancelCellEmpty, 1, 1);
    for (auto [r, c] : cells) {
      TInFormRows* row = Rows->GetRow(r);
      TInFormCell* old = row->GetCell(c);
      if (rec) {
        // The old cell goes to the record; a fresh empty cell with its format takes its place.
        TInFormCell* fresh = NewCell(row);
        fresh->CopyCellFormat(*old, true, 1, 1);
        fresh->BoderLineW = old->BoderLineW;  // the edges' line weights are the cell's look too
        // The positions the old cell covers hold no cell of their own, so the fresh cell must take
        // over the same spans or they would belong to none.
        fresh->RowSpan = old->RowSpan;
        fresh->ColSpan = old->ColSpan;
        fresh->Left = old->Left;
        fresh->Top = old->Top;
        fresh->Width = old->Width;
        fresh->Height = old->Height;
        fresh->CellType = old->CellType;
        fresh->Param = old->Param;
        row->SetItem(c, fresh);
        // The old cell is out of the grid now but still alive: the record keeps it with its row
        // and column, so that undo has the same object to put back.
        old->DetachForUndo(rec);
        rec->Terms.push_back(TUpMergeTerm{r, c, 0, old});
      } else {
        // With no record nothing has to be kept, so the cell is emptied in place and gets one
        // empty item, as NewCell gives a fresh cell.
        old->Clear();
        old->AddEmptyItem();
      }
    }
  });
  // The block still stands but may now hold fresh cells, so the selected marks are set again.
  UpdateSelectionMarks();
  ReformatAfterResize(paraMin);
  NotifyDocumentChanged(true);
  return true;
}

}  // namespace kx
