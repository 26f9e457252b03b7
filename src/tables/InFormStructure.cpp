// Structure operations of a table: merging a block of cells, splitting cells into columns or
// rows, inserting and deleting rows and columns. Every operation keeps the grid whole: each nil
// position lies in exactly one cell's block and no span reaches past the grid. When the table
// records undo, each step first hands its inverse to the editor's recorder (TTableUndoRecord);
// cells taken out of the grid then live in the record instead of being freed.
#include <algorithm>

#include "tables/InForm.h"
#include "tables/InFormStructure.h"
#include "tables/InFormSteps.h"

namespace kx {

namespace {

[[noreturn]] void RaiseBadIndex() { throw EmyRichEditError("Invalid row or column index"); }

// Opens the recorder's bracket for an insertion or deletion and closes it on every way out.
class TUpdateBracket {
 public:
  explicit TUpdateBracket(TInForm* table) {
    index_ = table ? table->GetUndoItemIndex() : -1;
    recorder_ = index_ >= 0 ? table->GetUndoRecorder() : nullptr;
    if (recorder_) recorder_->UpdateBracket(index_, true);
  }
  ~TUpdateBracket() {
    if (recorder_) recorder_->UpdateBracket(index_, false);
  }
  TUpdateBracket(const TUpdateBracket&) = delete;
  TUpdateBracket& operator=(const TUpdateBracket&) = delete;

 private:
  Integer index_ = -1;
  TTableUndoRecorder* recorder_ = nullptr;
};


// The width of one of Parts pieces of a width: at least one pixel (or one percent) when the
// width is not 0.
Integer DividedSize(Integer size, Integer parts) {
  if (parts <= 1) return size;
  Integer w = size / parts;
  if (w == 0 && size != 0) w = size > 0 ? 1 : -1;
  return w;
}

}  // namespace

// Splits the cell at (Row, Col) that spans across row (Cols: column) At into the part before At
// and a new cell from At on with the cell's format, kind of protection and the rest of the span;
// the sizes are shared in proportion (the first part's only with ResizeSpanning).
void SplitSpanningCell(TInFormRowAll& rows, Integer row, Integer col, Integer at,
                       bool resizeSpanning, bool cols, bool record) {
  TInFormCell* cell = rows.GetRow(row)->GetCell(col);
  const Integer oldSpan = cols ? cell->ColSpan : cell->RowSpan;
  const Integer rest = (cols ? col : row) + oldSpan - at;
  TInForm* table = record ? rows.Table : nullptr;
  if (TTableUndoRecord* rec = table ? table->RecordUndo(cols ? TTableUndoKind::TCancelCellSplitOnV
                                                             : TTableUndoKind::TCancelCellSplitOnH,
                                                        cols ? 1 : 0, 1)
                                    : nullptr) {
    rec->Row = row;
    rec->Col = col;
    rec->SplitAt = at;
    rec->OldInnerHeight = cell->InnerHeight;
    rec->OldInnerWidth = cell->InnerWidth;
    rec->ResizeSpanning = resizeSpanning;
  }
  TInFormRows* target = rows.GetRow(cols ? row : at);
  TInFormCell* part = NewCell(target);
  part->CopyCellFormat(*cell, false, 1, 1);
  if (cell->GetReadOnly()) {
    part->SetReadOnly(true);
    part->Color = cell->Color;
  }
  if (cols) {
    part->InnerHeight = cell->InnerHeight;
    part->InnerWidth = Integer(Int64(cell->InnerWidth) * rest / oldSpan);
    part->RowSpan = cell->RowSpan;
    part->ColSpan = rest;
    target->SetItem(at, part);
    if (resizeSpanning) cell->InnerWidth = Integer(Int64(cell->InnerWidth) * (at - col) / oldSpan);
    cell->ColSpan = at - col;
  } else {
    part->InnerWidth = cell->InnerWidth;
    part->InnerHeight = Integer(Int64(cell->InnerHeight) * rest / oldSpan);
    part->ColSpan = cell->ColSpan;
    part->RowSpan = rest;
    target->SetItem(col, part);
    if (resizeSpanning)
      cell->InnerHeight = Integer(Int64(cell->InnerHeight) * (at - row) / oldSpan);
    cell->RowSpan = at - row;
  }
}

// ---------------------------------------------------------------------------------------------
// Undo records

TTableUndoRecord::~TTableUndoRecord() {
  for (TUpMergeTerm& t : Terms) delete t.Cell;
  for (TInFormCell* c : Cells) delete c;
  for (TInFormRows* r : HeldRows) delete r;
  delete FormatCell;
}

TTableUndoRecorder* TInForm::GetUndoRecorder() const {
  TkxCustomValue* doc = GetDocument();
  if (!doc || !TableEditorHooks().UndoRecorder) return nullptr;
  TkxCustomValue* root = doc->GetRootValue();
  return TableEditorHooks().UndoRecorder(root ? root : doc);
}

bool TInForm::CanRecordUndo() const {
  return (Flags & ifAttached) && (Flags & ifEditorRoot) && GetUndoRecorder() != nullptr;
}

Integer TInForm::GetUndoItemIndex() {
  if (!(Flags & ifAttached) || !HasEditorDocument() || !CanRecordUndo()) return -1;
  return GetItemIndex();
}

void TInForm::BeginUndoGroup() {
  if (!(Flags & ifAttached) || !HasEditorDocument()) return;
  if (TTableUndoRecorder* r = GetUndoRecorder()) r->BeginGroup();
}

void TInForm::EndUndoGroup() {
  if (!(Flags & ifAttached) || !HasEditorDocument()) return;
  if (TTableUndoRecorder* r = GetUndoRecorder()) r->EndGroup();
}

TTableUndoRecord* TInForm::RecordUndo(TTableUndoKind kind, Byte affectsWidth,
                                      Byte affectsLayout) {
  const Integer index = GetUndoItemIndex();
  if (index < 0) return nullptr;
  TTableUndoRecorder* recorder = GetUndoRecorder();
  auto record = std::make_unique<TTableUndoRecord>(kind);
  record->ItemIndex = index;
  record->AffectsWidth = affectsWidth;
  record->AffectsLayout = affectsLayout;
  TTableUndoRecord* raw = record.get();
  recorder->Add(std::move(record));
  return raw;
}

void TInFormCell::DetachForUndo(TTableUndoRecord* record) {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->BeforeRemove(i, this, record);
  UndoHolder = record;
  Row = nullptr;
  // The row may go before the record does.
  OwnerList = nullptr;
}

void TInFormCell::AttachFromUndo(TInFormRows* row) {
  UndoHolder = nullptr;
  Row = row;
  OwnerList = row;
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->AfterRestore(i, this);
}

void TInFormCell::CopyCellFormat(const TInFormCell& source, bool withSizes, Integer rowDiv,
                                 Integer colDiv) {
  Color = source.Color;
  BorderColor = source.BorderColor;
  BorderLightColor = source.BorderLightColor;
  VisibleBorders()->Assign(source.VisibleBorders());
  VAlign = source.VAlign;
  SetBackgroundImage(source.GetBackgroundImage());
  SetBackgroundStyle(source.GetBackgroundStyle());
  HtmlBackgroundFile = source.HtmlBackgroundFile;
  Hint = source.Hint;
  if (withSizes) {
    InnerWidth = colDiv != 0 ? source.InnerWidth / colDiv : source.InnerWidth;
    InnerHeight = rowDiv != 0 ? source.InnerHeight / rowDiv : source.InnerHeight;
  }
}

void TInForm::AssignCellFormat(Integer itemIndex, Integer row, Integer rowDiv, Integer colDiv,
                               bool withSizes, const TInFormCell& source, Integer col) {
  TInFormCell* cell = GetCell(row, col);
  if (!cell) return;
  if ((Flags & ifAttached) && HasEditorDocument()) {
    // The editor's form: the line flags and the picture with their own records, then the plain
    // properties as one record of their old values; Hint and the exported picture name stay.
    const TBoderVisible& v = *source.VisibleBorders();
    SetCellBorders(itemIndex, row, col, v.Left, v.Top, v.Right, v.Bottom, v.TopToBottomBias,
                   v.TopToBottomTwoBias, v.BottomToTopBias, v.zhg1, v.zhg2);
    ChangeCellBackgroundImage(source.GetBackgroundImage(), row, col);
    const Integer width = colDiv != 0 ? source.InnerWidth / colDiv : source.InnerWidth;
    const Integer height = rowDiv != 0 ? source.InnerHeight / rowDiv : source.InnerHeight;
    const bool same = cell->Color == source.Color && cell->BorderColor == source.BorderColor &&
                      cell->BorderLightColor == source.BorderLightColor &&
                      cell->VAlign == source.VAlign &&
                      cell->GetBackgroundStyle() == source.GetBackgroundStyle() &&
                      (!withSizes || (cell->InnerWidth == width && cell->InnerHeight == height));
    if (!same) {
      BeginUndoGroup();
      if (TTableUndoRecord* rec = RecordUndo(TTableUndoKind::TUpSetInteger, withSizes, withSizes)) {
        rec->Row = row;
        rec->Col = col;
        rec->FormatCell = new TInFormCell(nullptr);
        CopyCellOrdFormat(*rec->FormatCell, *cell, true);
      }
      CopyCellOrdFormat(*cell, source, false);
      if (withSizes) {
        cell->InnerWidth = width;
        cell->InnerHeight = height;
      }
      EndUndoGroup();
    }
  } else {
    cell->CopyCellFormat(source, withSizes, rowDiv, colDiv);
  }
  MarkChanged();
}

namespace {

void SetCellSize(TInForm& t, Integer row, Integer col, Integer value, bool height) {
  TInFormCell* cell = t.GetCell(row, col);
  if (!cell) return;
  Integer& field = height ? cell->InnerHeight : cell->InnerWidth;
  if (field != value)
    if (TTableUndoRecord* rec =
            t.RecordUndo(TTableUndoKind::TUpSetCellInteger, height ? 0 : 1, 1)) {
      rec->PropName = height ? "InnerHeight" : "InnerWidth";
      rec->Row = row;
      rec->Col = col;
      rec->OldValue = field;
    }
  field = value;
  t.MarkChanged();
}

}  // namespace

void TInForm::SetCellInnerHeight(Integer, Integer row, Integer col, Integer value) {
  SetCellSize(*this, row, col, value, true);
}

void TInForm::SetCellInnerWidth(Integer, Integer row, Integer col, Integer value) {
  SetCellSize(*this, row, col, value, false);
}

namespace {

// Records the old value of a span before it changes.
void RecordSpan(TInForm* t, Integer row, Integer col, bool colSpan, Integer oldValue) {
  if (!t) return;
  if (TTableUndoRecord* rec = t->RecordUndo(TTableUndoKind::TCancleSpanOper, 1, 1)) {
    rec->WhichSpan = colSpan ? 1 : 0;
    rec->Row = row;
    rec->Col = col;
    rec->OldValue = oldValue;
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Merge

bool TInFormRowAll::MergeCellBlock(Integer row, Integer col, Integer rowCount, Integer colCount,
                                   bool wholeLineTestOff, bool recomputeWidth) {
  if (row < 0 || col < 0 || row >= Count() || col >= GetRow(row)->Count()) return false;
  rowCount = std::min(rowCount, Count() - row);
  colCount = std::min(colCount, GetRow(row)->Count() - col);
  if (rowCount <= 1 && colCount <= 1) return true;
  if (rowCount < 1 || colCount < 1)
    throw EmyRichEditError("Parameters for cell merging are not correct");
  TInFormCell* top = GetRow(row)->GetCell(col);
  if (!top || (top->RowSpan >= rowCount && top->ColSpan >= colCount)) return true;
  auto refuse = [&] {
    if (Document) Document->Beep();
    return false;
  };
  // Cut test: no cell of the block may reach out of it.
  Integer distinct = 0;
  for (Integer r = row; r < row + rowCount; ++r) {
    for (Integer c = col; c < col + colCount; ++c) {
      Integer cc, cr;
      TInFormCell* cell = GetCoveringCell(r, c, cc, cr);
      if (!cell) return refuse();
      if (cr < row || cc < col || cr + cell->RowSpan > row + rowCount ||
          cc + cell->ColSpan > col + colCount)
        return refuse();
      if (cr == r && cc == c) ++distinct;
    }
  }
  if (wholeLineTestOff) {
    if (distinct <= 1) return refuse();
  } else {
    // Every column and row of the block after the first must keep a cell of its own.
    for (Integer c = col + 1; c < col + colCount; ++c) {
      bool own = false;
      for (Integer r = 0; r < Count() && !own; ++r)
        if ((r < row || r >= row + rowCount) && GetRow(r)->GetCell(c)) own = true;
      if (!own) return refuse();
    }
    for (Integer r = row + 1; r < row + rowCount; ++r) {
      bool own = false;
      for (Integer c = 0; c < GetRow(r)->Count() && !own; ++c)
        if ((c < col || c >= col + colCount) && GetRow(r)->GetCell(c)) own = true;
      if (!own) return refuse();
    }
  }
  TTableUndoRecord* rec = Table ? Table->RecordUndo(TTableUndoKind::TUpMerge, 1, 1) : nullptr;
  if (rec) {
    rec->Row = row;
    rec->Col = col;
    rec->RowCount = rowCount;
    rec->ColCount = colCount;
    rec->OldColSpan = top->ColSpan;
    rec->OldRowSpan = top->RowSpan;
    rec->OldInnerWidth = top->InnerWidth;
  }
  if (recomputeWidth) {
    Integer bestPercent = 0, bestPixel = 0;
    for (Integer r = row; r < row + rowCount; ++r) {
      Integer pixels = 0, percent = 0;
      for (Integer c = col; c < col + colCount; ++c) {
        TInFormCell* cell = GetRow(r)->GetCell(c);
        if (!cell) continue;
        if (cell->InnerWidth < 0)
          percent += cell->InnerWidth;
        else if (percent == 0)
          pixels += cell->InnerWidth;
      }
      if (percent < 0)
        bestPercent = std::min(bestPercent, percent);
      else
        bestPixel = std::max(bestPixel, pixels);
    }
    top->InnerWidth = bestPercent < 0 ? bestPercent : bestPixel;
  }
  // A top-left cell without content takes the absorbed content in place of its lone empty
  // item, so that the merged cell does not start with a blank paragraph.
  bool topEmpty = !top->HasContent(false);
  for (Integer r = row; r < row + rowCount; ++r) {
    for (Integer c = col; c < col + colCount; ++c) {
      if (r == row && c == col) continue;
      TInFormCell* cell = GetRow(r)->GetCell(c);
      if (!cell) continue;
      Integer given = 0;
      if (cell->HasContent(false)) {
        if (topEmpty) {
          top->Clear();
          topEmpty = false;
          if (rec) rec->TopLeftWasEmpty = true;
        }
        given = cell->ItemCount();
        top->MoveItemsFrom(*cell);
      }
      GetRow(r)->SetItem(c, nullptr);
      if (rec) {
        cell->DetachForUndo(rec);
        rec->Terms.push_back(TUpMergeTerm{r, c, given, cell});
      } else {
        delete cell;
      }
    }
  }
  if (top->ItemCount() == 0) top->AddEmptyItem();
  top->RowSpan = rowCount;
  top->ColSpan = colCount;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Split

// Gives every column (Cols) or row of a spanning cell a cell of its own with the cell's format.
void Unmerge(TInFormRowAll& rows, Integer row, Integer col, bool cols) {
  TInFormCell* cell = rows.GetRow(row)->GetCell(col);
  const Integer n = cols ? cell->ColSpan : cell->RowSpan;
  if (TTableUndoRecord* rec = rows.Table ? rows.Table->RecordUndo(TTableUndoKind::TmUndoSplit, 1, 1) : nullptr) {
    rec->Row = row;
    rec->Col = col;
    rec->OldColSpan = cell->ColSpan;
    rec->OldRowSpan = cell->RowSpan;
    rec->OldInnerWidth = cell->InnerWidth;
    rec->OldInnerHeight = cell->InnerHeight;
    rec->SplitCols = cols;
    rec->SplitRows = !cols;
  }
  const Integer size = DividedSize(cols ? cell->InnerWidth : cell->InnerHeight, n);
  for (Integer k = 1; k < n; ++k) {
    TInFormRows* target = rows.GetRow(cols ? row : row + k);
    TInFormCell* piece = NewCell(target);
    piece->CopyCellFormat(*cell, true, 1, 1);
    // The pieces of a read-only cell stay read-only (its colour is copied with the format).
    if (cell->GetReadOnly()) {
      piece->SetReadOnly(true);
      piece->Color = cell->Color;
    }
    if (cols) {
      piece->InnerWidth = size;
      piece->RowSpan = cell->RowSpan;
    } else {
      piece->InnerHeight = size;
      piece->ColSpan = cell->ColSpan;
    }
    target->SetItem(cols ? col + k : col, piece);
  }
  if (cols) {
    cell->InnerWidth = size;
    cell->ColSpan = 1;
  } else {
    cell->InnerHeight = size;
    cell->RowSpan = 1;
  }
}

namespace {

// The cells a split inserted next to a read-only cell are pieces of it.
void KeepReadOnly(TInFormRowAll& rows, const TInFormCell& source, Integer row, Integer col,
                  Integer count, bool cols) {
  if (!source.GetReadOnly()) return;
  for (Integer k = 0; k < count; ++k) {
    TInFormCell* piece = rows.GetRow(cols ? row : row + k)->GetCell(cols ? col + k : col);
    if (!piece || piece == &source) continue;
    piece->SetReadOnly(true);
    piece->Color = source.Color;
  }
}

// What a cell is beyond its format: its kind, its data, edge weights and protection.
struct TCellKind {
  AnsiString Param;
  TCellType CellType = ctText;
  Byte BoderLineW = 85;
  bool ReadOnly = false;
  TColor Color = clNone;
  void Take(const TInFormCell& c) {
    Param = c.Param;
    CellType = c.CellType;
    BoderLineW = c.BoderLineW;
    ReadOnly = c.GetReadOnly();
    Color = c.Color;
  }
  void Give(TInFormCell& c) const {
    c.Param = Param;
    c.CellType = CellType;
    c.BoderLineW = BoderLineW;
    c.SetReadOnly(ReadOnly);
    c.Color = Color;
  }
};

Integer SplitCell(TInFormRowAll& rows, Integer row, Integer col, Integer count, bool cols) {
  if (count <= 1 || row < 0 || row >= rows.Count() || col < 0 ||
      col >= rows.GetRow(row)->Count())
    return 0;
  TInFormCell* cell = rows.GetRow(row)->GetCell(col);
  if (!cell) return 0;
  Integer c = cols ? cell->ColSpan : cell->RowSpan;
  if (c > 1) Unmerge(rows, row, col, cols);
  const Integer origin = cols ? col : row;
  if (c >= count) {
    // Merge the single columns back into Count groups, from the right.
    Integer n = count, left = c;
    while (n > 0 && left > 0) {
      const Integer g = left / n;
      const Integer start = origin + left - g;
      if (g > 1) {
        TInFormCell* first = cols ? rows.GetRow(row)->GetCell(start) : rows.GetRow(start)->GetCell(col);
        if (cols)
          rows.MergeCellBlock(row, start, first ? first->RowSpan : 1, g, true, true);
        else
          rows.MergeCellBlock(start, col, g, first ? first->ColSpan : 1, true, true);
      }
      left -= g;
      --n;
    }
    return 0;
  }
  // Add lines: from the cell's last column to its first, each takes its share.
  Integer d = origin + c - 1, n = c, e = count;
  while (n > 0) {
    const Integer f = e / n;
    if (f > 1) {
      TInFormCell* src = cols ? rows.GetRow(row)->GetCell(d) : rows.GetRow(d)->GetCell(col);
      if (cols)
        rows.InsertCols(d, f - 1, true, d);
      else
        rows.InsertRows(d, f - 1, true, d);
      if (src) KeepReadOnly(rows, *src, cols ? row : d, cols ? d : col, f, cols);
      // Elsewhere the cell across the line is made whole again over the new lines.
      const Integer splitFirst = cols ? row : col;
      const Integer splitSpan = src ? (cols ? src->RowSpan : src->ColSpan) : 1;
      const Integer others = cols ? rows.Count() : rows.ColCount();
      for (Integer k = 0; k < others; ++k) {
        if (k >= splitFirst && k < splitFirst + splitSpan) continue;
        Integer cc, cr, oc, orow;
        TInFormCell* cov = cols ? rows.GetCoveringCell(k, d, cc, cr) : rows.GetCoveringCell(d, k, cc, cr);
        if (!cov || (cols ? cr != k : cc != k)) continue;
        // The cell that stood there before the new lines came is made whole again: the merged
        // cell is that cell, its kind, data and protection included, not a new one.
        TInFormCell* original = cols ? rows.GetCoveringCell(k, d + f - 1, oc, orow)
                                     : rows.GetCoveringCell(d + f - 1, k, oc, orow);
        TCellKind kind;
        if (original && original != cov) kind.Take(*original);
        const bool merged =
            cols ? rows.MergeCellBlock(cr, cc, cov->RowSpan, d + f - cc, true, true)
                 : rows.MergeCellBlock(cr, cc, d + f - cr, cov->ColSpan, true, true);
        if (merged && original && original != cov) kind.Give(*cov);
      }
    }
    --d;
    --n;
    e -= f;
  }
  return count - c;
}

}  // namespace

Integer TInFormRowAll::SplitCellCols(Integer row, Integer col, Integer count) {
  return SplitCell(*this, row, col, count, true);
}

Integer TInFormRowAll::SplitCellRows(Integer row, Integer col, Integer count) {
  return SplitCell(*this, row, col, count, false);
}

Integer TInFormRowAll::SplitRangeCols(Integer topRow, Integer leftCol, Integer count,
                                      Integer rowCount, Integer colCount) {
  Integer total = 0;
  for (Integer c = leftCol + colCount - 1; c >= leftCol; --c) {
    Integer t = 0;
    for (Integer r = topRow; r < topRow + rowCount && r < Count(); ++r) {
      if (c >= GetRow(r)->Count()) continue;
      TInFormCell* cell = GetRow(r)->GetCell(c);
      if (!cell) continue;
      if (t > 0) {
        Integer j = 0;
        for (Integer k = c + 1; k <= c + t && k < GetRow(r)->Count(); ++k)
          if (GetRow(r)->GetCell(k)) ++j;
        if (j > 0) MergeCellBlock(r, c, cell->RowSpan, cell->ColSpan + j, true, true);
      }
      t += SplitCellCols(r, c, count);
    }
    total += t;
  }
  return total;
}

Integer TInFormRowAll::SplitRangeRows(Integer topRow, Integer leftCol, Integer count,
                                      Integer rowCount, Integer colCount) {
  Integer total = 0;
  for (Integer r = topRow + rowCount - 1; r >= topRow; --r) {
    if (r >= Count()) continue;
    Integer t = 0;
    for (Integer c = leftCol; c < leftCol + colCount && c < GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetRow(r)->GetCell(c);
      if (!cell) continue;
      if (t > 0) {
        Integer j = 0;
        for (Integer k = r + 1; k <= r + t && k < Count(); ++k)
          if (GetRow(k)->GetCell(c)) ++j;
        if (j > 0) MergeCellBlock(r, c, cell->RowSpan + j, cell->ColSpan, true, true);
      }
      t += SplitCellRows(r, c, count);
    }
    total += t;
  }
  return total;
}

// ---------------------------------------------------------------------------------------------
// Insert

namespace {

// A table never grows past what a table may be (TableSize.h): the commands ask first and say
// why; this holds for any other caller, before anything changes.
void RefuseGrowth(Int64 rows, Int64 cols) {
  if (const std::string why = TableSizeRefusal(rows, cols); !why.empty()) throw EInFormError(why);
}

}  // namespace

void TInFormRowAll::InsertCols(Integer index, Integer count, bool shrinkSource, Integer formatCol) {
  const Integer cols = ColCount(), rows = Count();
  if (index < 0 || index > cols || formatCol < -1 || formatCol >= cols) RaiseBadIndex();
  if (count <= 0) return;
  RefuseGrowth(rows, Int64(cols) + count);
  TUpdateBracket bracket(Table);
  std::vector<bool> marked(size_t(rows), false);
  if (index < cols) {
    // Cells across the new columns' place grow over them.
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < index; ++c) {
        TInFormCell* cell = GetRow(r)->GetCell(c);
        if (!cell || c + cell->ColSpan - 1 < index) continue;
        RecordSpan(Table, r, c, true, cell->ColSpan);
        cell->ColSpan += count;
        for (Integer k = r; k < r + cell->RowSpan && k < rows; ++k) marked[size_t(k)] = true;
      }
  }
  auto insertNils = [&](Integer r) {
    if (TTableUndoRecord* rec = Table ? Table->RecordUndo(TTableUndoKind::TUpInsertNoAssignCell, 1, 1) : nullptr) {
      rec->Row = r;
      rec->Col = index;
      rec->RowCount = 1;
      rec->ColCount = count;
    }
    for (Integer k = 0; k < count; ++k) GetRow(r)->Insert(index, nullptr);
  };
  const Integer itemIndex = Table ? Table->GetUndoItemIndex() : -1;
  Integer r = 0;
  while (r < rows) {
    TInFormRows* row = GetRow(r);
    if (marked[size_t(r)]) {
      insertNils(r);
      ++r;
      continue;
    }
    TInFormCell* fmt = formatCol >= 0 ? row->GetCell(formatCol) : nullptr;
    Integer span = 1;
    if (fmt) {
      if (shrinkSource && Table)
        Table->SetCellInnerWidth(itemIndex, r, formatCol,
                                 Integer(Int64(fmt->InnerWidth) * fmt->ColSpan /
                                         (count + fmt->ColSpan)));
      // The new cells take the format cell's rows, but never rows whose new positions a
      // widened cell covers already.
      while (span < fmt->RowSpan && r + span < rows && !marked[size_t(r + span)]) ++span;
    }
    for (Integer k = 0; k < count; ++k) {
      TInFormCell* cell = NewCell(row);
      row->Insert(index + k, cell);
      if (TTableUndoRecord* rec = Table ? Table->RecordUndo(TTableUndoKind::TUpAddCell, 1, 1) : nullptr) {
        rec->Row = r;
        rec->Col = index + k;
      }
      if (fmt) {
        if (Table)
          Table->AssignCellFormat(itemIndex, r, 1, fmt->ColSpan, true, *fmt, index + k);
        else
          cell->CopyCellFormat(*fmt, true, 1, fmt->ColSpan);
        if (span > 1) {
          RecordSpan(Table, r, index + k, false, cell->RowSpan);
          cell->RowSpan = span;
        }
      }
    }
    for (Integer k = r + 1; k < r + span; ++k) insertNils(k);
    r += span;
  }
}

void TInFormRowAll::InsertRows(Integer index, Integer count, bool shrinkSource, Integer formatRow) {
  const Integer rows = Count(), cols = ColCount();
  if (index < 0 || index > rows || formatRow < -1 || formatRow >= rows) RaiseBadIndex();
  if (count <= 0) return;
  RefuseGrowth(Int64(rows) + count, cols);
  TUpdateBracket bracket(Table);
  std::vector<bool> marked(size_t(cols), false);
  if (index < rows) {
    for (Integer r = 0; r < index; ++r)
      for (Integer c = 0; c < cols; ++c) {
        TInFormCell* cell = GetRow(r)->GetCell(c);
        if (!cell || r + cell->RowSpan - 1 < index) continue;
        RecordSpan(Table, r, c, false, cell->RowSpan);
        cell->RowSpan += count;
        for (Integer k = c; k < c + cell->ColSpan && k < cols; ++k) marked[size_t(k)] = true;
      }
  }
  if (formatRow >= index) formatRow += count;
  if (TTableUndoRecord* rec = Table ? Table->RecordUndo(TTableUndoKind::TUpNewRow, 1, 1) : nullptr) {
    rec->Index = index;
    rec->Count = count;
  }
  for (Integer k = 0; k < count; ++k) InsertRow(index + k, cols);
  const Integer itemIndex = Table ? Table->GetUndoItemIndex() : -1;
  // Frees N cells of row R from column C; Spanning is the cell that grows over them (-1 when the
  // positions are covered from elsewhere).
  auto freeCells = [&](Integer r, Integer c, Integer n, Integer spanning) {
    const TTableUndoKind kind =
        spanning < 0 ? TTableUndoKind::TUpWasteNullCell : TTableUndoKind::TCancelSpecialCells;
    if (TTableUndoRecord* rec = Table ? Table->RecordUndo(kind, 1, 1) : nullptr) {
      rec->Row = r;
      rec->Col = spanning < 0 ? c : spanning;
      rec->RowCount = 1;
      rec->ColCount = n;
      rec->Count = spanning < 0 ? n : n + 1;
    }
    for (Integer k = c; k < c + n; ++k) {
      delete GetRow(r)->GetCell(k);
      GetRow(r)->SetItem(k, nullptr);
    }
  };
  TInFormRows* fmtRow = formatRow >= 0 ? GetRow(formatRow) : nullptr;
  if (fmtRow && shrinkSource && Table)
    for (Integer c = 0; c < cols; ++c)
      if (TInFormCell* fmt = fmtRow->GetCell(c))
        Table->SetCellInnerHeight(itemIndex, formatRow, c,
                                  Integer(Int64(fmt->InnerHeight) * fmt->RowSpan /
                                          (count + fmt->RowSpan)));
  for (Integer r = index; r < index + count; ++r) {
    Integer c = 0;
    while (c < cols) {
      if (marked[size_t(c)]) {
        freeCells(r, c, 1, -1);
        ++c;
        continue;
      }
      TInFormCell* fmt = fmtRow ? fmtRow->GetCell(c) : nullptr;
      if (!fmt) {
        ++c;
        continue;
      }
      if (Table)
        Table->AssignCellFormat(itemIndex, r, fmt->RowSpan, 1, true, *fmt, c);
      else
        GetRow(r)->GetCell(c)->CopyCellFormat(*fmt, true, fmt->RowSpan, 1);
      Integer span = 1;
      while (span < fmt->ColSpan && c + span < cols && !marked[size_t(c + span)]) ++span;
      if (span > 1) {
        freeCells(r, c + 1, span - 1, c);
        GetRow(r)->GetCell(c)->ColSpan = span;
      }
      c += span;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Delete

namespace {

// Before rows (Cols: columns) Index to End - 1 are deleted: cells that start in them and reach
// beyond leave their far part behind, and cells before them that reach into them lose those
// lines (their inner size in proportion when ResizeSpanning).
void ShrinkSpansOverDeleted(TInFormRowAll& rows, Integer index, Integer end, bool resizeSpanning, bool cols) {
  TInForm* table = rows.Table;
  const Integer rowCount = rows.Count(), colCount = rows.ColCount();
  const Integer count = end - index;
  const Integer itemIndex = table ? table->GetUndoItemIndex() : -1;
  // The cells of rows [R0, R1) and columns [C0, C1), row by row: Body gets each cell, its row,
  // its column and its place along the axis.
  auto each = [&](Integer r0, Integer r1, Integer c0, Integer c1, auto body) {
    for (Integer r = r0; r < r1; ++r)
      for (Integer c = c0; c < c1; ++c)
        if (TInFormCell* cell = rows.GetRow(r)->GetCell(c)) body(*cell, r, c, cols ? c : r);
  };
  if (end < (cols ? colCount : rowCount))
    each(cols ? 0 : index, cols ? rowCount : end, cols ? index : 0, cols ? end : colCount,
         [&](TInFormCell& cell, Integer r, Integer c, Integer at) {
           if (at + (cols ? cell.ColSpan : cell.RowSpan) > end)
             SplitSpanningCell(rows, r, c, end, resizeSpanning, cols, true);
         });
  each(0, cols ? rowCount : index, 0, cols ? index : colCount, [&](TInFormCell& cell, Integer r, Integer c, Integer at) {
    Integer& span = cols ? cell.ColSpan : cell.RowSpan;
    if (at + span - 1 < index) return;
    const Integer oldSpan = span;
    const Integer newSpan = at + oldSpan > end ? oldSpan - count : index - at;
    if (resizeSpanning && table) {
      if (cols)
        table->SetCellInnerWidth(itemIndex, r, c, Integer(Int64(newSpan) * cell.InnerWidth / oldSpan));
      else
        table->SetCellInnerHeight(itemIndex, r, c, Integer(Int64(newSpan) * cell.InnerHeight / oldSpan));
    }
    RecordSpan(table, r, c, cols, oldSpan);
    span = newSpan;
  });
}

// The undo record of a deletion of Count rows or columns from Index (nil without a table or
// while nothing is recorded).
TTableUndoRecord* RecordDeletion(TInForm* table, TTableUndoKind kind, Integer index, Integer count) {
  TTableUndoRecord* rec = table ? table->RecordUndo(kind, 1, 1) : nullptr;
  if (rec) {
    rec->Index = index;
    rec->Count = count;
  }
  return rec;
}

}  // namespace

void TInFormRowAll::DeleteRows(Integer index, Integer count, bool resizeSpanning) {
  const Integer rows = Count();
  if (index < 0 || index >= rows || count <= 0 || (index == 0 && count > rows)) RaiseBadIndex();
  count = std::min(count, rows - index);
  TUpdateBracket bracket(Table);
  ShrinkSpansOverDeleted(*this, index, index + count, resizeSpanning, false);
  TTableUndoRecord* rec = RecordDeletion(Table, TTableUndoKind::TCancelDeleRow, index, count);
  for (Integer k = 0; k < count; ++k) {
    TInFormRows* row = GetRow(index);
    Delete(index);
    if (rec) {
      for (Integer c = 0; c < row->Count(); ++c)
        if (TInFormCell* cell = row->GetCell(c)) {
          cell->DetachForUndo(rec);
          cell->OwnerList = row;  // the row goes with its cells into the record
        }
      row->RowList = nullptr;
      rec->HeldRows.push_back(row);
    } else {
      delete row;
    }
  }
}

void TInFormRowAll::DeleteCols(Integer index, Integer count, bool resizeSpanning) {
  const Integer cols = ColCount(), rows = Count();
  if (index < 0 || index >= cols || count <= 0 || (index == 0 && count > cols)) RaiseBadIndex();
  count = std::min(count, cols - index);
  const Integer end = index + count;
  TUpdateBracket bracket(Table);
  ShrinkSpansOverDeleted(*this, index, end, resizeSpanning, true);
  TTableUndoRecord* rec = RecordDeletion(Table, TTableUndoKind::TCancelDeleCol, index, count);
  for (Integer r = 0; r < rows; ++r) {
    TInFormRows* row = GetRow(r);
    for (Integer c = end - 1; c >= index; --c) {
      TInFormCell* cell = row->GetCell(c);
      row->Delete(c);
      if (!cell) {
        if (rec) rec->Cells.push_back(nullptr);
        continue;
      }
      if (rec) {
        cell->DetachForUndo(rec);
        rec->Cells.push_back(cell);
      } else {
        delete cell;
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Table-level commands

namespace {

// A cell position along the axis after lines Index to End - 1 are deleted: one after them moves
// back with its line, one in them is lost (-1).
void MoveOverDeleted(Integer& pos, Integer index, Integer end) {
  if (pos >= end)
    pos -= end - index;
  else if (pos >= index)
    pos = -1;
}

// The selected range of cells, the edited cell counting as one; without one the document beeps
// and the answer is false.
bool SelectedRangeOrBeep(TInForm& t, Integer& top, Integer& rowCount, Integer& colCount, Integer& left) {
  if (t.GetSelectedRange(true, top, rowCount, colCount, left)) return true;
  if (t.GetDocument()) t.GetDocument()->Beep();
  return false;
}

// The table's number row taken out of a selected range from Top: false when no row is left.
bool WithoutNumberRow(const TInForm& t, Integer& top, Integer& rowCount) {
  if (t.IsNumberRow(top)) {
    top = 1;
    --rowCount;
  }
  return rowCount > 0;
}

// The cell positions a table keeps, forgotten when they no longer name a cell of the grid.
void ForgetStalePositions(TInForm& t) {
  auto valid = [&](Integer r, Integer c) {
    return r >= 0 && c >= 0 && r < t.RowCount() && c < t.ColCount() && t.GetCell(r, c);
  };
  if (!valid(t.FocusRow, t.FocusCol)) t.FocusRow = t.FocusCol = -1;
  if (!valid(t.EditedRow, t.EditedCol)) t.EditedRow = t.EditedCol = -1;
}

}  // namespace

bool TInForm::MergeCellRange(Integer row, Integer col, Integer rowCount, Integer colCount,
                             bool wholeLineTestOff) {
  return InUndoGroup(*this, [&] {
    return Rows->MergeCellBlock(row, col, rowCount, colCount, wholeLineTestOff, true);
  });
}

bool TInForm::MergeSelection(bool wholeLineTestOff) {
  if (!(Flags & ifCellSelection)) return false;
  Integer top, rowCount, colCount, left;
  if (!GetSelectedRange(false, top, rowCount, colCount, left) || !WithoutNumberRow(*this, top, rowCount)) return false;
  return MergeCellRange(top, left, rowCount, colCount, wholeLineTestOff);
}

Integer TInForm::SplitCellIntoCols(Integer row, Integer col, Integer count) {
  return InUndoGroup(*this, [&] { return Rows->SplitCellCols(row, col, count); });
}

void TInForm::SplitSelectionIntoCols(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!GetSelectedRange(true, top, rowCount, colCount, left) || !WithoutNumberRow(*this, top, rowCount)) return;
  const Integer added = InUndoGroup(
      *this, [&] { return Rows->SplitRangeCols(top, left, count, rowCount, colCount); });
  SelectCells(top, left, colCount + added - 1, rowCount - 1);
}

void TInForm::SplitSelectionIntoRows(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!GetSelectedRange(true, top, rowCount, colCount, left) || !WithoutNumberRow(*this, top, rowCount)) return;
  const Integer added = InUndoGroup(
      *this, [&] { return Rows->SplitRangeRows(top, left, count, rowCount, colCount); });
  SelectCells(top, left, colCount - 1, rowCount + added - 1);
}

void TInForm::InsertColsAt(Integer index, Integer count, bool select, Integer formatCol) {
  InUndoGroup(*this, [&] { Rows->InsertCols(index, count, false, formatCol); });
  if (select && count > 0) SelectColumns(index, count);
}

void TInForm::InsertRowsAt(Integer index, Integer count, bool select, Integer formatRow) {
  InUndoGroup(*this, [&] { Rows->InsertRows(index, count, false, formatRow); });
  if (select && count > 0) SelectRows(index, count);
}

namespace {

// A deletion of lines Index .. Index + Count - 1 of one axis (Rows: rows, else columns) with the
// in-place editor closed around it: the edited cell's content goes back first, so that no editor
// stays on a cell that left the grid. Afterwards, in a table whose cells may be edited, the editor
// opens on the cell that covers the edited position, which moved back with its line when it lay
// after the deleted ones and is clamped into the grid when its line went. Without an edited cell
// it opens where the deleted lines were: (Index, 0) for rows, (0, Index) for columns. Only a table
// shown in an editor gets one (ActivateCellEditor), so the readers' tables stay without.
template <class F>
void DeleteLinesAt(TInForm& t, bool rows, Integer index, Integer count, F&& remove) {
  const Integer lines = rows ? t.RowCount() : t.ColCount();
  const Integer end = std::min(index + count, lines);
  Integer row = -1, col = -1;
  if (t.InPlaceEditor) {
    row = t.EditedRow;
    col = t.EditedCol;
  }
  t.CloseCellEditor(true);
  if (t.Flags & ifCellSelection) t.ClearCellSelection();
  if (row < 0 || col < 0) {
    row = rows ? index : 0;
    col = rows ? 0 : index;
  } else {
    // A cell position after the deleted lines moves back with its line.
    Integer& along = rows ? row : col;
    if (along >= end) along -= end - index;
  }
  MoveOverDeleted(rows ? t.EditedRow : t.EditedCol, index, end);
  MoveOverDeleted(rows ? t.FocusRow : t.FocusCol, index, end);
  InUndoGroup(t, remove);
  ForgetStalePositions(t);
  if (t.IsEmpty() || !t.HasOption(fpEditing)) return;
  row = std::min(row, t.RowCount() - 1);
  col = std::min(col, t.ColCount() - 1);
  Integer cellRow = -1, cellCol = -1;
  if (t.Rows->GetCoveringCell(row, col, cellCol, cellRow))
    t.ActivateCellEditor(-1, cellRow, cellCol, ceoSkipCellEditing | ceoCaretAtStart);
}

}  // namespace

void TInForm::DeleteRowsAt(Integer index, Integer count, bool resizeSpanning) {
  if (IsEmpty()) return;
  const Integer rows = RowCount();
  if (index < 0 || index >= rows || count <= 0 || (index == 0 && count > rows)) RaiseBadIndex();
  DeleteLinesAt(*this, true, index, count, [&] { Rows->DeleteRows(index, count, resizeSpanning); });
}

void TInForm::DeleteColsAt(Integer index, Integer count, bool resizeSpanning) {
  if (IsEmpty()) return;
  const Integer cols = ColCount();
  if (index < 0 || index >= cols || count <= 0 || (index == 0 && count > cols)) RaiseBadIndex();
  DeleteLinesAt(*this, false, index, count, [&] { Rows->DeleteCols(index, count, resizeSpanning); });
}

void TInForm::DeleteRowsOfSelection() {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  if (WithoutNumberRow(*this, top, rowCount)) DeleteRowsAt(top, rowCount, true);
}

void TInForm::DeleteColsOfSelection() {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  DeleteColsAt(left, colCount, true);
}

void TInForm::DeleteCoveredCols() {
  for (Integer c = ColCount() - 1; c >= 0 && !IsEmpty(); --c) {
    bool own = false;
    for (Integer r = 0; r < RowCount() && !own; ++r) own = GetCell(r, c) != nullptr;
    if (!own) DeleteColsAt(c, 1, false);
  }
}

void TInForm::DeleteCoveredRows() {
  for (Integer r = RowCount() - 1; r >= 0 && !IsEmpty(); --r) {
    bool own = false;
    for (Integer c = 0; c < Rows->GetRow(r)->Count() && !own; ++c) own = GetCell(r, c) != nullptr;
    if (!own) DeleteRowsAt(r, 1, false);
  }
}

void TInForm::InsertColsBeforeSelection(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  InsertColsAt(left, count, true, left);
}

void TInForm::InsertColsAfterSelection(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  InsertColsAt(left + colCount, count, true, left + colCount - 1);
}

void TInForm::InsertRowsBeforeSelection(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  InsertRowsAt(top, count, true, top);
}

void TInForm::InsertRowsAfterSelection(Integer count) {
  Integer top, rowCount, colCount, left;
  if (!SelectedRangeOrBeep(*this, top, rowCount, colCount, left)) return;
  InsertRowsAt(top + rowCount, count, true, top + rowCount - 1);
}

}  // namespace kx
