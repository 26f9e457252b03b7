// Replaying a table's undo records. A structure operation records, before each elementary step,
// a record with Direction 0 that takes the step back; applying a record does the step its
// Direction names and first records the same kind with the other Direction, so that undo and
// redo run through the same code. Cells and rows that leave the grid are held by the record that
// took them out, and come back with their content.
#include <algorithm>

#include "core/KxErrors.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/Exceptions.h"
#include "tables/InForm.h"
#include "tables/InFormStructure.h"
#include "tables/InFormSteps.h"

namespace kx {

// The text returned is the enumerator's own spelling. The switch has no default, so a compiler can
// warn when a new kind is left without a case.
const char* TableUndoKindName(TTableUndoKind kind) {
  switch (kind) {
    case TTableUndoKind::TUpSetCellInteger: return "TUpSetCellInteger";
    case TTableUndoKind::TUpSetInteger: return "TUpSetInteger";
    case TTableUndoKind::TCancleSpanOper: return "TCancleSpanOper";
    case TTableUndoKind::TUpMerge: return "TUpMerge";
    case TTableUndoKind::TmUndoSplit: return "TmUndoSplit";
    case TTableUndoKind::TUpInsertNoAssignCell: return "TUpInsertNoAssignCell";
    case TTableUndoKind::TUpAddCell: return "TUpAddCell";
    case TTableUndoKind::TUpNewRow: return "TUpNewRow";
    case TTableUndoKind::TUpWasteNullCell: return "TUpWasteNullCell";
    case TTableUndoKind::TCancelSpecialCells: return "TCancelSpecialCells";
    case TTableUndoKind::TCancelCellSplitOnH: return "TCancelCellSplitOnH";
    case TTableUndoKind::TCancelCellSplitOnV: return "TCancelCellSplitOnV";
    case TTableUndoKind::TCancelDeleRow: return "TCancelDeleRow";
    case TTableUndoKind::TCancelDeleCol: return "TCancelDeleCol";
    case TTableUndoKind::TUpSetTableInteger: return "TUpSetTableInteger";
    case TTableUndoKind::TUpSetBorders: return "TUpSetBorders";
    case TTableUndoKind::TUpSetBackgroundP: return "TUpSetBackgroundP";
    case TTableUndoKind::TCancelCellEmpty: return "TCancelCellEmpty";
  }
  // Reached when the value matches none of the cases above.
  return "";
}

namespace {

// The inverse of Record: the same kind, the other Direction, the same place.
TTableUndoRecord* RecordInverse(TInForm& t, const TTableUndoRecord& r) {
  // The inverse is recorded before the grid is touched. RecordUndo may give no record; the callers
  // then still do the step, and whatever would have been held is deleted or dropped instead.
  // OldValue, Terms, Cells, HeldRows, Picture and FormatCell are not copied here, because they
  // describe the state just before this step and the caller has to fill them in.
  TTableUndoRecord* inv = t.RecordUndo(r.Kind, r.AffectsWidth, r.AffectsLayout);
  if (!inv) return nullptr;
  // An undo record (0) yields a redo record (1), and a redo record yields an undo record.
  inv->Direction = r.Direction ? 0 : 1;
  inv->Row = r.Row;
  inv->Col = r.Col;
  inv->Index = r.Index;
  inv->Count = r.Count;
  inv->RowCount = r.RowCount;
  inv->ColCount = r.ColCount;
  inv->WhichSpan = r.WhichSpan;
  inv->PropName = r.PropName;
  inv->SplitAt = r.SplitAt;
  inv->ResizeSpanning = r.ResizeSpanning;
  inv->SplitCols = r.SplitCols;
  inv->SplitRows = r.SplitRows;
  inv->OldColSpan = r.OldColSpan;
  inv->OldRowSpan = r.OldRowSpan;
  inv->OldInnerWidth = r.OldInnerWidth;
  inv->OldInnerHeight = r.OldInnerHeight;
  return inv;
}

TInFormCell* CellAt(TInForm& t, Integer row, Integer col) {
  // The row is checked before it is fetched for the column check, so a bad row index cannot reach
  // GetRow.
  if (row < 0 || row >= t.Rows->Count() || col < 0 || col >= t.Rows->GetRow(row)->Count())
    throw EmyRichEditError("Invalid row or column index");
  // May be null for a position inside the grid, one that a neighbouring cell spans, for example.
  return t.Rows->GetRow(row)->GetCell(col);
}

// Deletes the cells but keeps their positions as null, so the row's column count and the indexes
// after them do not change. With col 3 and count 2, positions 3 and 4 become null; a count of 0
// does nothing.
void FreeCellsTo(TInFormRows* row, Integer col, Integer count) {
  for (Integer c = col; c < col + count; ++c) {
    delete row->GetCell(c);
    row->SetItem(c, nullptr);
  }
}

// Counterpart of FreeCellsTo: the positions must exist and be null already, because a cell still
// standing there is not deleted here.
void NewCellsAt(TInFormRows* row, Integer col, Integer count) {
  for (Integer c = col; c < col + count; ++c) row->SetItem(c, NewCell(row));
}

void ApplySpan(TInForm& t, TTableUndoRecord& r) {
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  // WhichSpan chooses between the two spans: nonzero is ColSpan, zero is RowSpan. The reference
  // lets the same field be saved and then overwritten.
  Integer& span = r.WhichSpan ? cell->ColSpan : cell->RowSpan;
  // The current span has to be saved before the next line replaces it. With a span of 3 and
  // OldValue 1, the inverse holds 3 and the cell gets 1; applying the inverse swaps them back.
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->OldValue = span;
  span = r.OldValue;
}

void ApplyCellSize(TInForm& t, TTableUndoRecord& r) {
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  // A position without a cell has no size to restore, so nothing is changed and no inverse is
  // recorded.
  if (!cell) return;
  if (r.PropName != "InnerHeight" && r.PropName != "InnerWidth") {
    // Any other integer property of the cell, by name.
    if (TTableUndoRecord* inv = RecordInverse(t, r))
      inv->OldValue = Integer(GetOrdProp(*cell, r.PropName));
    SetOrdProp(*cell, r.PropName, r.OldValue);
    return;
  }
  // The two inner sizes are read and written directly as fields, without the by-name property
  // access used above.
  Integer& field = r.PropName == "InnerHeight" ? cell->InnerHeight : cell->InnerWidth;
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->OldValue = field;
  field = r.OldValue;
}

void ApplyTableProp(TInForm& t, TTableUndoRecord& r) {
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->OldValue = Integer(GetOrdProp(t, r.PropName));
  // The ifAttached bit is taken off while the property is set, so the setter sees a table that is
  // not attached. The variable holds either that bit or 0, so the final OR brings back what was
  // there and leaves other flags the setter changed as they are.
  const Word attached = t.Flags & ifAttached;
  t.Flags &= Word(~ifAttached);
  SetOrdProp(t, r.PropName, r.OldValue);
  t.Flags |= attached;
}

void ApplyBorders(TInForm& t, TTableUndoRecord& r) {
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  if (!cell) return;
  // The border bits travel in the integer OldValue as one pattern; the cast back to Cardinal below
  // restores the same bits.
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->OldValue = Integer(GetCellBorderBits(cell));
  SetCellBorderBits(cell, Cardinal(r.OldValue));
}

void ApplyBackgroundPicture(TInForm& t, TTableUndoRecord& r) {
  // A negative Row means the background of the table itself, not of a cell.
  TInFormCell* cell = r.Row >= 0 ? CellAt(t, r.Row, r.Col) : nullptr;
  // Checked before any picture is taken out, so a missing cell leaves both pictures where they
  // are.
  if (r.Row >= 0 && !cell) return;
  // The picture objects change places: the inverse takes the current one, the background the
  // record's, neither copied.
  std::unique_ptr<TGraphic> current = cell ? cell->TakeBackgroundImage() : t.TakeBackgroundImage();
  // Without an inverse to hold it, the replaced picture is destroyed when this function returns.
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->Picture = std::move(current);
  if (cell)
    cell->PutBackgroundImage(std::move(r.Picture));
  else
    t.PutBackgroundImage(std::move(r.Picture));
}

// Cells emptied: the held cells go back, the empty ones into the inverse (and the other way).
void ApplyCellEmpty(TInForm& t, TTableUndoRecord& r) {
  TTableUndoRecord* inv = RecordInverse(t, r);
  // The list is moved out of the record first, so the cells about to go back into the grid are no
  // longer listed in it as held cells.
  std::vector<TUpMergeTerm> terms = std::move(r.Terms);
  r.Terms.clear();
  for (TUpMergeTerm& term : terms) {
    TInFormRows* row = t.Rows->GetRow(term.Row);
    // The cell now in the grid is fetched before SetItem overwrites its position; afterwards this
    // pointer is the one way left to reach it.
    TInFormCell* now = row->GetCell(term.Col);
    row->SetItem(term.Col, term.Cell);
    term.Cell->AttachFromUndo(row);
    if (now) {
      if (inv) {
        now->DetachForUndo(inv);
        // The whole cell is held, so no count of moved items is needed and ItemCount is 0.
        inv->Terms.push_back(TUpMergeTerm{term.Row, term.Col, 0, now});
      } else {
        // With no record to take the replaced cell, nothing would own it any longer.
        delete now;
      }
    }
  }
}

void ApplyFormat(TInForm& t, TTableUndoRecord& r) {
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  if (!cell || !r.FormatCell) return;
  if (TTableUndoRecord* inv = RecordInverse(t, r)) {
    // A cell without an owning row serves purely as a container for the format values.
    inv->FormatCell = new TInFormCell(nullptr);
    // Copied with the last argument true whatever the record says. Whether the sizes are applied
    // later is decided by AffectsWidth, which RecordInverse passes on to the inverse.
    CopyCellOrdFormat(*inv->FormatCell, *cell, true);
  }
  // The line flags and the picture have records of their own; the sizes when they were set.
  CopyCellOrdFormat(*cell, *r.FormatCell, r.AffectsWidth != 0);
}

void ApplyMerge(TInForm& t, TTableUndoRecord& r) {
  TInFormRowAll& rows = *t.Rows;
  if (r.Direction) {
    // Merge again: the merge records its own inverse.
    rows.MergeCellBlock(r.Row, r.Col, r.RowCount, r.ColCount, true, true);
    return;
  }
  // From here on the merge is taken back: absorbed cells return to their positions with the items
  // they gave, then the top-left cell gets its former spans.
  TInFormCell* top = CellAt(t, r.Row, r.Col);
  if (TTableUndoRecord* inv = RecordInverse(t, r)) inv->Direction = 1;
  top->InnerWidth = r.OldInnerWidth;
  // Backwards, because the items of the cell absorbed last lie at the end of the top-left cell. If
  // A gave 2 items and then B gave 3, B first takes the last 3, and A's 2 are then at the end.
  for (auto it = r.Terms.rbegin(); it != r.Terms.rend(); ++it) {
    TInFormRows* row = rows.GetRow(it->Row);
    TInFormCell* cell = it->Cell;
    // The term lets go of the cell before the grid receives it, so the cell does not have two
    // holders.
    it->Cell = nullptr;
    row->SetItem(it->Col, cell);
    cell->AttachFromUndo(row);
    // The absorbed cell takes back the items it gave, the last ones of the top-left cell.
    const Integer n = std::min(it->ItemCount, top->ItemCount());
    if (n > 0) {
      // Emptied first, so that the cell ends up with the returned items and nothing else.
      cell->Clear();
      top->MoveTailItemsTo(*cell, n);
    }
  }
  r.Terms.clear();
  // Items that remain in a top-left cell that was empty before the merge are removed; the next
  // line then makes sure that a cell keeps at least one item.
  if (r.TopLeftWasEmpty) top->Clear();
  if (top->ItemCount() == 0) top->AddEmptyItem();
  top->ColSpan = r.OldColSpan;
  top->RowSpan = r.OldRowSpan;
}

void ApplySplit(TInForm& t, TTableUndoRecord& r) {
  TInFormRowAll& rows = *t.Rows;
  if (r.Direction) {
    // Split again: the split records its own inverse.
    Unmerge(rows, r.Row, r.Col, r.SplitCols);
    return;
  }
  // The freed cells are not held for redo: splitting again through Unmerge gives the positions
  // cells of their own.
  RecordInverse(t, r);
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  // The first cell stays, so one cell less than the span is freed. With Col 2 and OldColSpan 3
  // these are columns 3 and 4 of the same row; a row split instead frees one cell in each row
  // below.
  if (r.SplitCols) FreeCellsTo(rows.GetRow(r.Row), r.Col + 1, r.OldColSpan - 1);
  else
    for (Integer k = 1; k < r.OldRowSpan; ++k) FreeCellsTo(rows.GetRow(r.Row + k), r.Col, 1);
  cell->ColSpan = r.OldColSpan;
  cell->RowSpan = r.OldRowSpan;
  cell->InnerWidth = r.OldInnerWidth;
  cell->InnerHeight = r.OldInnerHeight;
}

// Shared by both split directions: cols true joins two cells side by side, false two cells one
// above the other.
void ApplySpanningSplit(TInForm& t, TTableUndoRecord& r, bool cols) {
  TInFormRowAll& rows = *t.Rows;
  if (r.Direction) {
    SplitSpanningCell(rows, r.Row, r.Col, r.SplitAt, r.ResizeSpanning, cols, true);
    return;
  }
  RecordInverse(t, r);
  TInFormCell* cell = CellAt(t, r.Row, r.Col);
  // SplitAt is the column or the row where the second part begins; the other coordinate is the
  // same as the first part's.
  TInFormRows* partRow = rows.GetRow(cols ? r.Row : r.SplitAt);
  const Integer partCol = cols ? r.SplitAt : r.Col;
  TInFormCell* part = partRow->GetCell(partCol);
  if (cols) {
    // The first cell takes back the span of the second. A cell at column 2 with ColSpan 5, split
    // at 4, became spans 2 and 3, and 2 + 3 gives 5 again. A missing second part adds nothing.
    cell->ColSpan += part ? part->ColSpan : 0;
    // The size comes from the record and is not computed from the two parts.
    cell->InnerWidth = r.OldInnerWidth;
  } else {
    cell->RowSpan += part ? part->RowSpan : 0;
    cell->InnerHeight = r.OldInnerHeight;
  }
  // Freed last, since its span was still needed above.
  FreeCellsTo(partRow, partCol, 1);
}

void ApplyDeleteRows(TInForm& t, TTableUndoRecord& r) {
  TInFormRowAll& rows = *t.Rows;
  TTableUndoRecord* inv = RecordInverse(t, r);
  if (r.Direction) {
    for (Integer k = 0; k < r.Count; ++k) {
      // The same index each time, because the rows below move up after each removal: with Index 4
      // and Count 2, row 4 is taken out twice.
      TInFormRows* row = rows.GetRow(r.Index);
      rows.Delete(r.Index);
      if (inv) {
        for (Integer c = 0; c < row->Count(); ++c)
          if (TInFormCell* cell = row->GetCell(c)) {
            cell->DetachForUndo(inv);
            // Set after DetachForUndo, so that a held cell still points to the row that is held
            // with it.
            cell->OwnerList = row;
          }
        // A held row belongs to no table's list until it is put back, when RowList is set again.
        row->RowList = nullptr;
        // Rows are held from top to bottom; putting them back at Index + k relies on this order.
        inv->HeldRows.push_back(row);
      } else {
        delete row;
      }
    }
    return;
  }
  for (size_t k = 0; k < r.HeldRows.size(); ++k) {
    TInFormRows* row = r.HeldRows[k];
    row->RowList = &rows;
    rows.Insert(r.Index + Integer(k), row);
    // The cells are attached after their row is in the table's list again.
    for (Integer c = 0; c < row->Count(); ++c)
      if (TInFormCell* cell = row->GetCell(c)) cell->AttachFromUndo(row);
  }
  // The grid has the rows now, so the record must stop listing them.
  r.HeldRows.clear();
}

void ApplyDeleteCols(TInForm& t, TTableUndoRecord& r) {
  TInFormRowAll& rows = *t.Rows;
  TTableUndoRecord* inv = RecordInverse(t, r);
  if (r.Direction) {
    const Integer end = r.Index + r.Count;
    for (Integer rr = 0; rr < rows.Count(); ++rr) {
      TInFormRows* row = rows.GetRow(rr);
      // From the highest column down, so that a removal does not shift the columns still to be
      // removed.
      for (Integer c = end - 1; c >= r.Index; --c) {
        TInFormCell* cell = row->GetCell(c);
        row->Delete(c);
        if (inv) {
          if (cell) cell->DetachForUndo(inv);
          // A null position is held as well. Each row thus contributes exactly Count entries, and
          // putting the columns back depends on that to find where the next row's cells begin.
          inv->Cells.push_back(cell);
        } else {
          delete cell;
        }
      }
    }
    return;
  }
  // The cells of each row are held from the highest column down: inserting each at Index
  // restores the order.
  size_t next = 0;
  for (Integer rr = 0; rr < rows.Count() && next < r.Cells.size(); ++rr) {
    TInFormRows* row = rows.GetRow(rr);
    for (Integer k = 0; k < r.Count && next < r.Cells.size(); ++k) {
      TInFormCell* cell = r.Cells[next++];
      // With Index 1 and Count 2 the cells were held as column 2, then column 1. Inserting the
      // first at 1 and the second at 1 again pushes the first back to 2.
      row->Insert(r.Index, cell);
      if (cell) cell->AttachFromUndo(row);
    }
  }
  r.Cells.clear();
}

}  // namespace

void ApplyTableUndoRecord(TkxCustomValue& doc, TTableUndoRecord& r) {
  // An index outside the document is reported with the same exception as an item that is not a
  // table.
  if (r.ItemIndex < 0 || r.ItemIndex >= doc.ItemCount()) throw EInvalidCast("Invalid class typecast");
  auto* t = dynamic_cast<TInForm*>(doc.GetItem(r.ItemIndex));
  if (!t) throw EInvalidCast("Invalid class typecast");
  TInFormRowAll& rows = *t->Rows;
  switch (r.Kind) {
    case TTableUndoKind::TUpSetCellInteger:
      ApplyCellSize(*t, r);
      break;
    case TTableUndoKind::TUpSetInteger:
      ApplyFormat(*t, r);
      break;
    case TTableUndoKind::TCancleSpanOper:
      ApplySpan(*t, r);
      break;
    case TTableUndoKind::TUpMerge:
      ApplyMerge(*t, r);
      break;
    case TTableUndoKind::TmUndoSplit:
      ApplySplit(*t, r);
      break;
    case TTableUndoKind::TUpInsertNoAssignCell:
      // These kinds move positions or make fresh cells, so the fields copied by RecordInverse are
      // enough and its result needs no filling in.
      RecordInverse(*t, r);
      for (Integer k = 0; k < r.RowCount; ++k) {
        TInFormRows* row = rows.GetRow(r.Row + k);
        for (Integer c = 0; c < r.ColCount; ++c) {
          // The null is inserted without creating a cell. The reverse deletes at the same column
          // each time, as the rest of the row moves left after each deletion.
          if (r.Direction) row->Insert(r.Col, nullptr);
          else row->Delete(r.Col);
        }
      }
      break;
    case TTableUndoKind::TUpAddCell: {
      RecordInverse(*t, r);
      TInFormRows* row = rows.GetRow(r.Row);
      if (r.Direction) {
        row->Insert(r.Col, NewCell(row));
      } else {
        // Taking the position out of the row does not free the cell here, so the cell is deleted
        // first.
        delete row->GetCell(r.Col);
        row->Delete(r.Col);
      }
      break;
    }
    case TTableUndoKind::TUpNewRow:
      RecordInverse(*t, r);
      for (Integer k = 0; k < r.Count; ++k) {
        if (r.Direction) {
          // New rows get the table's present column count. Taking them back removes Index
          // repeatedly, as the rows below move up.
          rows.InsertRow(r.Index + k, rows.ColCount());
        } else {
          TInFormRows* row = rows.GetRow(r.Index);
          rows.Delete(r.Index);
          delete row;
        }
      }
      break;
    case TTableUndoKind::TUpWasteNullCell:
      RecordInverse(*t, r);
      for (Integer k = 0; k < r.RowCount; ++k) {
        // Direction 1 frees the cells and leaves null positions; Direction 0 fills those positions
        // with new cells.
        if (r.Direction) FreeCellsTo(rows.GetRow(r.Row + k), r.Col, r.ColCount);
        else NewCellsAt(rows.GetRow(r.Row + k), r.Col, r.ColCount);
      }
      break;
    case TTableUndoKind::TCancelSpecialCells: {
      RecordInverse(*t, r);
      TInFormRows* row = rows.GetRow(r.Row);
      TInFormCell* cell = row->GetCell(r.Col);
      if (r.Direction) {
        // With Count 3, the two positions after the cell are freed and the cell spans 3. The other
        // branch gives both positions new cells and sets the span back to 1.
        FreeCellsTo(row, r.Col + 1, r.Count - 1);
        cell->ColSpan = r.Count;
      } else {
        NewCellsAt(row, r.Col + 1, r.Count - 1);
        cell->ColSpan = 1;
      }
      break;
    }
    case TTableUndoKind::TCancelCellSplitOnH:
      ApplySpanningSplit(*t, r, false);
      break;
    case TTableUndoKind::TCancelCellSplitOnV:
      ApplySpanningSplit(*t, r, true);
      break;
    case TTableUndoKind::TCancelDeleRow:
      ApplyDeleteRows(*t, r);
      break;
    case TTableUndoKind::TCancelDeleCol:
      ApplyDeleteCols(*t, r);
      break;
    case TTableUndoKind::TUpSetTableInteger:
      ApplyTableProp(*t, r);
      break;
    case TTableUndoKind::TUpSetBorders:
      ApplyBorders(*t, r);
      break;
    case TTableUndoKind::TUpSetBackgroundP:
      ApplyBackgroundPicture(*t, r);
      break;
    case TTableUndoKind::TCancelCellEmpty:
      ApplyCellEmpty(*t, r);
      break;
  }
  // Reached once the step is done; an exception from a step skips it.
  t->MarkChanged();
}

}  // namespace kx
