/*
 * Holds a sheet's cells in columns of sparse row blocks, together with its merged ranges,
 * selection and headers. Writes of text, numbers and styles read the cell's record, change the
 * copy and store it through PutCell, which skips equal records, calls the history before the
 * change and raises the change event after it. Deleting and inserting record one step for the
 * whole operation, lock the history, move the records and then adjust headers and merged ranges.
 * Cells without a record of their own read as the default record. Formula records belong to the
 * engine and styles to the book's cache, so a record that goes gives both back.
 */
#include "workbook/CellStorage.h"

#include <algorithm>

#include "platform/rtl/SysUtils.h"
#include "workbook/Book.h"
#include "workbook/NumberFormats.h"
#include "workbook/StyleCache.h"

namespace kx {

namespace {

// Puts the corners in order, so that a rectangle given from its bottom right to its top left
// covers the same cells: (3,5,1,2) becomes (1,2,3,5).
TRect Normalised(const TRect& r) {
  return Rect(std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
              std::max(r.Top, r.Bottom));
}

// Stored-form (exclusive) rectangles.
bool StoredIntersect(const TRect& a, const TRect& b) {
  // Ranges that merely touch do not intersect: (0,0,2,2) and (2,0,4,2) share the edge value 2 but
  // no cell, and the test 2 < 2 fails.
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}
bool StoredInside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
         inner.Bottom <= outer.Bottom;
}
// The list keeps Right and Bottom one past the last cell, while callers give and get inclusive
// corners: the cells (1,1,2,2) are held as (1,1,3,3). Mixing the two forms makes a range one
// column and one row too large or too small.
TRect ToStored(const TRect& r) { return Rect(r.Left, r.Top, r.Right + 1, r.Bottom + 1); }
TRect ToInclusive(const TRect& r) { return Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1); }
bool StoredEmpty(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

}  // namespace

// --- TMCellsSaver --------------------------------------------------------------------------------

void TMCellsSaver::Assign(const TMCellsSaver& source) { ranges_ = source.ranges_; }

void TMCellsSaver::Add(const TRect& range) { ranges_.push_back(ToStored(Normalised(range))); }

void TMCellsSaver::AddRanges(const TRects& ranges) {
  for (const TRect& r : ranges) Add(r);
}

void TMCellsSaver::Delete(Integer index) {
  if (index >= 0 && index < Count()) ranges_.erase(ranges_.begin() + index);
}

// A cell outside the merged ranges still fills range, with the cell itself, so a caller may use
// the rectangle without testing the result.
bool TMCellsSaver::FindAt(const TPoint& cell, TRect& range) const {
  for (const TRect& r : ranges_)
    if (cell.X >= r.Left && cell.X < r.Right && cell.Y >= r.Top && cell.Y < r.Bottom) {
      range = ToInclusive(r);
      return true;
    }
  range = Rect(cell.X, cell.Y, cell.X, cell.Y);
  return false;
}

bool TMCellsSaver::Intersects(const TRect& rect) const {
  TRect s = ToStored(Normalised(rect));
  for (const TRect& r : ranges_)
    if (StoredIntersect(r, s)) return true;
  return false;
}

// Gives the ranges that lie wholly inside rect; one that sticks out on any side is left out and is
// found by FirstCutting instead.
void TMCellsSaver::RangesIn(const TRect& rect, TRects& out) const {
  out.clear();
  TRect s = ToStored(Normalised(rect));
  for (const TRect& r : ranges_)
    if (StoredInside(r, s)) out.push_back(ToInclusive(r));
}

bool TMCellsSaver::FirstCutting(const TRect& rect, Integer& index) const {
  TRect s = ToStored(Normalised(rect));
  for (size_t i = 0; i < ranges_.size(); ++i)
    if (StoredIntersect(ranges_[i], s) && !StoredInside(ranges_[i], s)) {
      index = Integer(i);
      return true;
    }
  index = -1;
  return false;
}

// Grows the rectangle until no merged range crosses its border. One pass is not enough, because
// growing can reach a range already passed: (0,0,1,0) takes in (1,0,3,1) and becomes (0,0,3,1),
// which now cuts (3,1,4,2) and grows to (0,0,4,2). The loop ends because a range taken in lies
// inside from then on.
void TMCellsSaver::Expand(const TRect& corners, TRect& out) const {
  TRect s = ToStored(Normalised(corners));
  bool changed = true;
  while (changed) {
    changed = false;
    for (const TRect& r : ranges_)
      if (StoredIntersect(r, s) && !StoredInside(r, s)) {
        s = Rect(std::min(s.Left, r.Left), std::min(s.Top, r.Top), std::max(s.Right, r.Right),
                 std::max(s.Bottom, r.Bottom));
        changed = true;
      }
  }
  out = ToInclusive(s);
}

// Ranges that merely cross the border of rect stay as they are.
void TMCellsSaver::RemoveInside(const TRect& rect) {
  TRect s = ToStored(Normalised(rect));
  ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                               [&](const TRect& r) { return StoredInside(r, s); }),
                ranges_.end());
}

// Moves the far edges and leaves the top left corner in place. A range with no column or no row
// left is removed from the list.
void TMCellsSaver::Resize(Integer index, Integer dCols, Integer dRows) {
  if (index < 0 || index >= Count()) return;
  TRect& r = ranges_[size_t(index)];
  r.Right += dCols;
  r.Bottom += dRows;
  if (StoredEmpty(r)) {
    Delete(index);
    // Delete has erased the entry that r refers to, so r must not be used after it.
    return;
  }
  // Cells that a range gained do not carry the merged mark yet; marking the whole range again
  // covers them.
  if (dCols > 0 || dRows > 0) MarkCells(ToInclusive(r), true);
}

void TMCellsSaver::OffsetRange(Integer index, Integer dCols, Integer dRows) {
  if (index < 0 || index >= Count()) return;
  TRect& r = ranges_[size_t(index)];
  // The near edges stop at 0 while the far edges move the full distance, so a range pushed over
  // the sheet's edge loses that part: columns [1,4) moved by -2 become [0,2).
  r.Left = std::max(0, r.Left + dCols);
  r.Right += dCols;
  r.Top = std::max(0, r.Top + dRows);
  r.Bottom += dRows;
  if (StoredEmpty(r)) Delete(index);
}

// The mark is set through each cell's style object, apart from the list of ranges, so code that
// changes the list has to keep the marks in step. A list without an owner has no cells to mark.
void TMCellsSaver::MarkCells(const TRect& range, bool merged) {
  if (!owner_) return;
  TRect r = Normalised(range);
  for (Integer c = std::max(0, r.Left); c <= r.Right; ++c)
    for (Integer row = std::max(0, r.Top); row <= r.Bottom; ++row) {
      TKxCellStyle style(&owner_->Cache(), c, row, owner_);
      style.SetMerged(merged);
    }
}

void TMCellsSaver::Merge(const TRect& rect, bool merge) {
  TRect expanded;
  // The rectangle grows to whole ranges first, so the ranges removed below disappear completely
  // and no remainder of one is left outside the area.
  Expand(rect, expanded);
  IEditHistory* history = owner_ && owner_->Book() ? owner_->Book()->History() : nullptr;
  bool locked = false;
  if (history && history->IsRecording()) {
    // The history sees the old ranges, hence the call before any change. The lock then covers the
    // style writes of MarkCells, which belong to this one step.
    history->RecordMerge(*owner_, expanded, merge);
    history->Lock();
    locked = true;
  }
  try {
    TRect s = ToStored(expanded);
    // Older ranges in the area go whether merging or splitting; merging then adds one range over
    // the whole area, so that ranges of the list do not overlap.
    ranges_.erase(std::remove_if(ranges_.begin(), ranges_.end(),
                                 [&](const TRect& r) { return StoredIntersect(r, s); }),
                  ranges_.end());
    MarkCells(expanded, merge);
    if (merge) ranges_.push_back(s);
  } catch (...) {
    if (locked) history->Unlock();
    throw;
  }
  if (locked) history->Unlock();
}

// rect is in stored form, its far edge one past the last inserted entry. A range that starts at or
// after the insertion moves, one that the insertion falls into grows: two columns inserted at 3
// turn [2,5) into [2,7), inserted at 2 they turn it into [4,7).
void TMCellsSaver::AdjustForInsert(const TRect& rect, TShiftKind kind) {
  const bool cols = kind == skColumns;
  if (!cols && kind != skRows) return;
  const Integer start = cols ? rect.Left : rect.Top;
  const Integer d = cols ? rect.Right - rect.Left : rect.Bottom - rect.Top;
  if (d <= 0) return;
  for (Integer i = 0; i < Count(); ++i) {
    TRect& r = ranges_[size_t(i)];
    const Integer first = cols ? r.Left : r.Top;
    const Integer far = cols ? r.Right : r.Bottom;
    if (first >= start) {
      if (cols) {
        r.Left += d;
        r.Right += d;
      } else {
        r.Top += d;
        r.Bottom += d;
      }
    } else if (far > start) {
      Resize(i, cols ? d : 0, cols ? 0 : d);
    }
  }
}

void TMCellsSaver::AdjustForDelete(const TRect& rect, TShiftKind kind) {
  // The deleted band is [start, start + d). A range loses the part that overlaps it and moves by
  // the count of deleted entries that lie before it; a range that loses everything goes.
  const bool cols = kind == skColumns;
  if (!cols && kind != skRows) return;
  const Integer start = cols ? rect.Left : rect.Top;
  const Integer d = cols ? rect.Right - rect.Left : rect.Bottom - rect.Top;
  if (d <= 0) return;
  // Counts the deleted entries that lie before an edge, from 0 to d. With [4,8) deleted, a range
  // [2,6) keeps its start and its end moves by 2, giving [2,4); [5,7) moves to [4,4) and goes.
  auto shiftOf = [&](Integer edge) { return std::clamp(edge - start, 0, d); };
  for (Integer i = 0; i < Count();) {
    TRect& r = ranges_[size_t(i)];
    Integer& first = cols ? r.Left : r.Top;
    Integer& far = cols ? r.Right : r.Bottom;
    const Integer newFirst = std::max(0, first - shiftOf(first));
    const Integer newFar = far - shiftOf(far);
    first = newFirst;
    far = newFar;
    if (StoredEmpty(r)) {
      // The next range slides into place i, so i must not advance after a removal.
      Delete(i);
      continue;
    }
    ++i;
  }
}

// Both lists are in stored form and pass through unconverted, unlike those of AddRanges and
// GetRangesInclusive. The cells' merged marks are left alone.
void TMCellsSaver::SetRanges(const TRects& ranges, TRects& old) {
  old = ranges_;
  ranges_ = ranges;
}

void TMCellsSaver::GetRangesInclusive(TRects& out) const {
  out.clear();
  for (const TRect& r : ranges_) out.push_back(ToInclusive(r));
}

// --- TRowSlots -----------------------------------------------------------------------------------

TCellRec* TRowSlots::Get(Integer row) const {
  // Rows lie in blocks of BlockRows slots under the key row / BlockRows, so a lone record far down
  // costs one block and not all the rows above it. A block that does not exist reads as empty.
  if (row < 0) return nullptr;
  auto it = blocks_.find(row / BlockRows);
  return it == blocks_.end() ? nullptr : (*it->second)[size_t(row % BlockRows)].get();
}

// Creates the block when it is not there, so it is meant for writing; Get and Find look without
// allocating. The row must not be negative, which is not tested here as it is in the other two.
TRowSlots::TSlot& TRowSlots::Ref(Integer row) {
  std::unique_ptr<TBlock>& block = blocks_[row / BlockRows];
  if (!block) block = std::make_unique<TBlock>();
  return (*block)[size_t(row % BlockRows)];
}

TRowSlots::TSlot* TRowSlots::Find(Integer row) {
  if (row < 0) return nullptr;
  auto it = blocks_.find(row / BlockRows);
  return it == blocks_.end() ? nullptr : &(*it->second)[size_t(row % BlockRows)];
}

// Leaves an empty slot behind and hands the record to the caller, who owns it from then on.
TRowSlots::TSlot TRowSlots::Take(Integer row) {
  TSlot* slot = Find(row);
  return slot ? std::move(*slot) : TSlot();
}

// Putting an empty record clears an existing slot but allocates no block, so shifting long empty
// stretches costs no memory.
void TRowSlots::Put(Integer row, TSlot rec) {
  if (rec) {
    Ref(row) = std::move(rec);
  } else if (TSlot* slot = Find(row)) {
    slot->reset();
  }
}

// --- TDataSave -----------------------------------------------------------------------------------

TDataSave::TDataSave(TKxBook* sheet) : merged_(this), sheet_(sheet) {
  // Cells without a record read as default_, so its style must be the cache's default record from
  // the start. The sheet must already know its book here, because the cache and the header factory
  // are reached through it.
  default_.Style = Cache().DefaultRecord();
  TKxCustomBook* book = Book();
  colHeader_ = book->CreateHeader(this, book->DefaultColWidth(), 0);
  rowHeader_ = book->CreateHeader(this, book->DefaultRowHeight(), 1);
}

// An exception must not leave a destructor. Clearing gives styles and formulas back, so the book's
// cache and engine must still exist at this point.
TDataSave::~TDataSave() {
  try {
    ClearAll();
  } catch (...) {
  }
}

TKxCustomBook* TDataSave::Book() const { return sheet_->Book(); }

TMODECache& TDataSave::Cache() const { return sheet_->Book()->Cache(); }

// Gives null for a cell without a record, whether its column, its row or just its slot is missing.
// Being within the used area does not mean that a record exists.
TCellRec* TDataSave::Slot(Integer col, Integer row) const {
  if (col < 0 || row < 0 || col >= usedCols_ || col >= AllocatedColumns()) return nullptr;
  const TColumn& c = cols_[size_t(col)];
  if (row >= c.UsedRows) return nullptr;
  return c.Rows.Get(row);
}

void TDataSave::GetCell(Integer col, Integer row, TCellRec& rec) const {
  const TCellRec* slot = Slot(col, row);
  rec = slot ? *slot : default_;
}

bool TDataSave::SameCell(const TCellRec& a, const TCellRec& b) const {
  return a.Text == b.Text && a.Style == b.Style && a.Kind == b.Kind && a.Value == b.Value;
}

void TDataSave::MarkModified() {
  if (TKxCustomBook* book = Book()) book->SetModified(true);
}

void TDataSave::RecordCellUndo(Integer col, Integer row) {
  IEditHistory* history = Book()->History();
  if (history && history->IsRecording()) history->RecordCellChange(*this, col, row);
}

void TDataSave::RaiseCellChanged(Integer col, Integer row) {
  Book()->Hub().CellChanged(sheet_, col, row);
}

// The common way in for a changed cell. Negative positions are ignored.
void TDataSave::PutCell(Integer col, Integer row, const TCellRec& rec) {
  if (col < 0 || row < 0) return;
  // Compared in place: a copy of the record held costs as much as storing the new one.
  const TCellRec* held = Slot(col, row);
  // An equal record ends the call before the book is marked as modified, an undo step is recorded
  // or an event is raised. A default record written to a missing cell therefore allocates nothing.
  if (SameCell(rec, held ? *held : default_)) return;
  MarkModified();
  try {
    // The history must see the old record, so this comes before the slot is written. Bulk
    // operations have recorded themselves as a whole or are not recorded.
    if (!bulk_) RecordCellUndo(col, row);
    // Growing ahead saves a resize for each new column. The growth step must be at least 1, or
    // cols_[col] below would lie past the end.
    if (col >= AllocatedColumns()) SetCapacity(col + colGrowth_, allocRows_);
    if (row >= allocRows_) SetCapacity(AllocatedColumns(), row + rowGrowth_);
    TColumn& c = cols_[size_t(col)];
    auto& slot = c.Rows.Ref(row);
    if (!slot) slot = std::make_unique<TCellRec>(rec);
    else *slot = rec;
    // These counters are high-water marks: writing raises them, and emptying a cell does not lower
    // them. UsedColCount and UsedRowCount look at the cells themselves.
    if (row >= c.UsedRows) c.UsedRows = row + 1;
    if (col >= usedCols_) usedCols_ = col + 1;
    if (row >= usedRows_) usedRows_ = row + 1;
  } catch (...) {
    // The change is announced even when storing failed, as it may have been done in part.
    RaiseCellChanged(col, row);
    throw;
  }
  RaiseCellChanged(col, row);
}

void TDataSave::SetCapacity(Integer cols, Integer rows) {
  // Row slots are allocated when records are stored; the row capacity is only a number.
  if (rows > allocRows_) allocRows_ = rows;
  if (cols > AllocatedColumns()) cols_.resize(size_t(cols));
}

// The engine owns the formula record and the cell just points to it, so it is released there
// before the pointer is dropped. Without an engine the pointer is simply forgotten.
void TDataSave::ReleaseValue(TCellRec& rec) {
  if (rec.Kind == ckFormula) {
    if (TFormulaRec* f = rec.Value.AsFormula())
      if (IFormulaEngine* engine = Book()->FormulaEngine()) engine->ReleaseFormula(f);
  }
  rec.Value = TCellValue();
}

void TDataSave::FreeRecord(std::unique_ptr<TCellRec>& slot, bool releaseStyle) {
  if (!slot) return;
  // Style and formula are given back before the slot is reset, since both are reached through the
  // record.
  if (releaseStyle && slot->Style) Cache().Release(slot->Style);
  ReleaseValue(*slot);
  slot.reset();
}

// Drops cells, counters and merged ranges without recording an undo step or raising cell events.
// Name, selection and headers stay.
void TDataSave::ClearAll() {
  bulk_ = true;
  try {
    for (TColumn& c : cols_)
      c.Rows.ForEach(0, c.UsedRows, [&](Integer, TRowSlots::TSlot& slot) { FreeRecord(slot, true); });
  } catch (...) {
    cols_.clear();
    allocRows_ = usedCols_ = usedRows_ = 0;
    bulk_ = false;
    merged_.Clear();
    throw;
  }
  cols_.clear();
  allocRows_ = usedCols_ = usedRows_ = 0;
  bulk_ = false;
  merged_.Clear();
}

void TDataSave::ClearRange(TRect rect, bool withFormats) {
  TKxGCZ& hub = Book()->Hub();
  if (!bulk_) {
    // A handler may refuse the clear or change withFormats. Inside a bulk operation the question
    // is not asked.
    bool allow = true;
    hub.BeforeClear(sheet_, rect, allow, withFormats);
    if (!allow) return;
  }
  // A rectangle of four -1 stands for the whole sheet. Its far corner lies one past the used area,
  // which the loops below cut back.
  if (rect == Rect(-1, -1, -1, -1)) rect = Rect(0, 0, usedCols_, usedRows_);
  rect = Normalised(rect);
  hub.Lock();
  IEditHistory* history = Book()->History();
  bool group = false;
  try {
    // Ranges that reach beyond the cleared area survive; only those wholly inside it go with their
    // formats.
    if (withFormats) merged_.RemoveInside(rect);
    group = history && history->BeginGroup(std::string());
    for (Integer col = std::max(0, rect.Left); col <= rect.Right && col < usedCols_; ++col) {
      TColumn& c = cols_[size_t(col)];
      c.Rows.ForEach(rect.Top, std::min(c.UsedRows, rect.Bottom + 1), [&](Integer row, TRowSlots::TSlot& slot) {
        TCellRec* rec = slot.get();
        // Recorded cell by cell, before the record is touched. The group opened above makes one
        // step of them.
        if (!bulk_) RecordCellUndo(col, row);
        MarkModified();
        if (withFormats && rec->Style != Cache().DefaultRecord()) {
          Cache().Release(rec->Style);
          rec->Style = Cache().DefaultRecord();
          // The cell now refers to the default record, and this counts that reference; FreeRecord
          // in the second pass gives it back.
          ++rec->Style->RefCount;
        }
        ReleaseValue(*rec);
        rec->Kind = ckText;
        rec->Text.clear();
      });
    }
    // A second pass frees the records themselves, after each has been emptied and recorded.
    // Without formats the records stay, since they still carry their styles.
    if (withFormats)
      for (Integer col = std::max(0, rect.Left); col <= rect.Right && col < usedCols_; ++col) {
        TColumn& c = cols_[size_t(col)];
        c.Rows.ForEach(rect.Top, std::min(c.UsedRows, rect.Bottom + 1),
                       [&](Integer, TRowSlots::TSlot& slot) { FreeRecord(slot, true); });
      }
  } catch (...) {
    if (group) history->EndGroup();
    hub.Unlock();
    hub.AfterClear(sheet_, rect);
    throw;
  }
  if (group) history->EndGroup();
  // The hub is unlocked first, so that the closing event is not raised under this method's own
  // lock.
  hub.Unlock();
  hub.AfterClear(sheet_, rect);
}

void TDataSave::MoveCells(Integer destCol, Integer srcCol, Integer srcRow, Integer destRow,
                          Integer count, bool clearSource) {
  if (srcCol < 0 || srcCol >= usedCols_ || srcRow < 0 || destCol < 0 || destRow < 0) return;
  // Cuts the run to the rows the source column uses: 10 rows from row 4 of a column with 6 used
  // rows move 2.
  count = std::min(count, cols_[size_t(srcCol)].UsedRows - srcRow);
  if (count <= 0) return;
  // Records are copied, never shared between two slots.
  std::vector<std::unique_ptr<TCellRec>> moved;
  // The whole run is taken out before anything is written, so source and destination may overlap.
  for (Integer k = 0; k < count; ++k) {
    TRowSlots::TSlot* found = cols_[size_t(srcCol)].Rows.Find(srcRow + k);
    if (!found || !*found) {
      moved.emplace_back();
    } else if (clearSource) {
      moved.push_back(std::move(*found));
    } else {
      auto copy = std::make_unique<TCellRec>(**found);
      // The copy is a further user of its style, so the record is obtained from the cache again
      // instead of sharing the pointer uncounted.
      if (copy->Style) copy->Style = Cache().ImportRecord(*copy->Style);
      // A copied formula cell becomes a text cell with the formula's text, because one engine
      // record must not be held by two cells. Numbers keep their value.
      copy->Kind = copy->Kind == ckFormula ? ckText : copy->Kind;
      copy->Value = copy->Kind == ckNumber ? copy->Value : TCellValue();
      moved.push_back(std::move(copy));
    }
  }
  if (destCol >= AllocatedColumns()) SetCapacity(destCol + colGrowth_, allocRows_);
  if (destRow + count > allocRows_) SetCapacity(AllocatedColumns(), destRow + count + rowGrowth_);
  // The reference is taken after SetCapacity, which may move the column array.
  TColumn& d = cols_[size_t(destCol)];
  for (Integer k = 0; k < count; ++k) {
    if (TRowSlots::TSlot* slot = d.Rows.Find(destRow + k)) FreeRecord(*slot, true);
    d.Rows.Put(destRow + k, std::move(moved[size_t(k)]));
  }
  d.UsedRows = std::max(d.UsedRows, destRow + count);
  usedCols_ = std::max(usedCols_, destCol + 1);
  usedRows_ = std::max(usedRows_, d.UsedRows);
}

std::unique_ptr<TKxDYGObj> TDataSave::CreateCellObject(Integer col, Integer row) {
  return std::make_unique<TKxDYGObj>(this, col, row);
}

std::unique_ptr<TKxCellStyle> TDataSave::CreateCellStyle(Integer col, Integer row) {
  return std::make_unique<TKxCellStyle>(&Cache(), col, row, this);
}

// Tells whether a sideways or upward and downward shift meets merged cells. The whole band of rows
// or columns counts, wherever in it the range lies. Merged ranges are in stored form and rect is
// inclusive, hence <= on one side and > on the other.
bool TDataSave::MergedInBand(const TRect& rect, TShiftKind kind) const {
  for (Integer i = 0; i < merged_.Count(); ++i) {
    const TRect& r = merged_.Range(i);
    if (kind == skLeftRight && r.Top <= rect.Bottom && r.Bottom > rect.Top) return true;
    if (kind == skUpDown && r.Left <= rect.Right && r.Right > rect.Left) return true;
  }
  return false;
}

void TDataSave::Refuse() {
  TKxCustomBook* book = Book();
  if (book->Events.OnRefusal)
    book->Events.OnRefusal("This operation would move part of a merged cell range.");
}

void TDataSave::DeleteCells(TRect rect, TShiftKind kind) {
  MarkModified();
  rect = Normalised(rect);
  rect.Left = std::max(0, rect.Left);
  rect.Top = std::max(0, rect.Top);
  rect.Right = std::max(rect.Left, rect.Right);
  rect.Bottom = std::max(rect.Top, rect.Bottom);
  TRect clear = rect;
  // Whole rows are cleared over all used columns and whole columns over all used rows, whatever
  // the other two edges of rect say.
  if (kind == skRows) {
    clear.Left = 0;
    clear.Right = std::max(0, usedCols_ - 1);
  } else if (kind == skColumns) {
    clear.Top = 0;
    clear.Bottom = std::max(0, usedRows_ - 1);
  }
  if ((kind == skLeftRight || kind == skUpDown) && MergedInBand(rect, kind)) {
    Refuse();
    return;
  }
  IEditHistory* history = Book()->History();
  bool locked = false;
  bulk_ = true;
  try {
    if (history && history->IsRecording()) {
      // One record describes the whole deletion, so it is made while the cells still exist. The
      // lock and bulk_ keep the clearing below from adding steps of its own.
      history->RecordDelete(*this, rect, kind);
      history->Lock();
      locked = true;
    }
    ClearRange(clear, true);
  } catch (...) {
    bulk_ = false;
    if (locked) history->Unlock();
    throw;
  }
  bulk_ = false;

  const Integer n = rect.Right - rect.Left + 1;
  const Integer m = rect.Bottom - rect.Top + 1;
  // Closes the gap of m rows in one column, whose cells in the band are already freed. With rows 2
  // to 3 deleted and 6 used rows, rows 4 and 5 move to 2 and 3 and 4 used rows remain. A column
  // that ends inside the band is just cut at its top.
  auto shiftUp = [&](TColumn& c) {
    if (c.UsedRows <= rect.Top) return;
    if (c.UsedRows <= rect.Bottom + 1) {
      c.UsedRows = rect.Top;
      return;
    }
    // Going downwards in rising order, each target is either in the cleared band or has already
    // given its record away.
    for (Integer r = rect.Bottom + 1; r < c.UsedRows; ++r) c.Rows.Put(r - m, c.Rows.Take(r));
    c.UsedRows -= m;
  };
  switch (kind) {
    case skLeftRight:
      // From left to right, so that a column's own records have left before others arrive in it.
      // Both the old and the new place are announced.
      for (Integer col = rect.Right + 1; col < usedCols_; ++col) {
        TColumn& src = cols_[size_t(col)];
        TColumn& dst = cols_[size_t(col - n)];
        src.Rows.ForEach(rect.Top, std::min(src.UsedRows, rect.Bottom + 1),
                         [&](Integer row, TRowSlots::TSlot& slot) {
          if (TRowSlots::TSlot* old = dst.Rows.Find(row)) FreeRecord(*old, true);
          dst.Rows.Put(row, std::move(slot));
          dst.UsedRows = std::max(dst.UsedRows, row + 1);
          RaiseCellChanged(col - n, row);
          RaiseCellChanged(col, row);
        });
      }
      break;
    case skUpDown:
      for (Integer col = rect.Left; col <= rect.Right && col < usedCols_; ++col)
        shiftUp(cols_[size_t(col)]);
      break;
    case skColumns: {
      // The index stays the same for each call, because the following entries slide into the place
      // of the deleted one.
      for (Integer k = 0; k < n; ++k) colHeader_->Delete(rect.Left);
      for (Integer dst = rect.Left; dst < usedCols_; ++dst) {
        Integer src = dst + n;
        TColumn& d = cols_[size_t(dst)];
        if (src < usedCols_) {
          d = std::move(cols_[size_t(src)]);
          // A moved-from column may keep its old row count, so it is replaced by a fresh one.
          cols_[size_t(src)] = TColumn();
        } else {
          // The last n used columns have no successor to take over and end up empty: with 6 used
          // columns and columns 1 to 2 deleted, 3, 4 and 5 move to 1, 2 and 3, and 4 and 5 are
          // emptied.
          d.Rows.ForEach(0, d.UsedRows, [&](Integer, TRowSlots::TSlot& slot) { FreeRecord(slot, true); });
          d.Rows.Clear();
          d.UsedRows = 0;
        }
      }
      break;
    }
    case skRows:
      for (Integer k = 0; k < m; ++k) rowHeader_->Delete(rect.Top);
      for (Integer col = 0; col < usedCols_; ++col) shiftUp(cols_[size_t(col)]);
      break;
  }
  // The list expects the stored form here. Sideways and vertical shifts need no adjustment, as
  // those that meet a merged range were refused above.
  if (kind == skColumns || kind == skRows) merged_.AdjustForDelete(ToStored(rect), kind);
  if (locked) history->Unlock();
  Book()->Update();
}

void TDataSave::InsertCells(TRect rect, TShiftKind kind) {
  MarkModified();
  rect = Normalised(rect);
  rect.Left = std::max(0, rect.Left);
  rect.Top = std::max(0, rect.Top);
  rect.Right = std::max(rect.Left, rect.Right);
  rect.Bottom = std::max(rect.Top, rect.Bottom);
  if ((kind == skLeftRight || kind == skUpDown) && MergedInBand(rect, kind)) {
    Refuse();
    return;
  }
  IEditHistory* history = Book()->History();
  bool locked = false;
  if (history && history->IsRecording()) {
    // Recorded before the shift; the lock keeps the marks that growing merged ranges set out of
    // the history.
    history->RecordInsert(*this, rect, kind);
    history->Lock();
    locked = true;
  }
  const Integer n = rect.Right - rect.Left + 1;
  const Integer m = rect.Bottom - rect.Top + 1;
  try {
    auto shiftRight = [&](Integer top, Integer bottom) {
      const Integer lastCol = usedCols_ - 1;
      if (lastCol < rect.Left) return;
      // Room is made before any column reference is taken, as resizing the array would leave src
      // and dst dangling.
      if (lastCol + n >= AllocatedColumns()) SetCapacity(lastCol + n + colGrowth_, allocRows_);
      // Runs from the last column back to the first, so that no column is overwritten before its
      // records have moved on.
      for (Integer col = lastCol; col >= rect.Left; --col) {
        TColumn& src = cols_[size_t(col)];
        TColumn& dst = cols_[size_t(col + n)];
        src.Rows.ForEach(top, std::min(src.UsedRows, bottom + 1), [&](Integer row, TRowSlots::TSlot& slot) {
          if (TRowSlots::TSlot* old = dst.Rows.Find(row)) FreeRecord(*old, true);
          dst.Rows.Put(row, std::move(slot));
          dst.UsedRows = std::max(dst.UsedRows, row + 1);
          usedCols_ = std::max(usedCols_, col + n + 1);
        });
      }
    };
    auto shiftDown = [&](Integer left, Integer right) {
      for (Integer col = left; col <= right && col < usedCols_; ++col) {
        TColumn& c = cols_[size_t(col)];
        if (c.UsedRows <= rect.Top) continue;
        if (c.UsedRows + m > allocRows_) SetCapacity(AllocatedColumns(), c.UsedRows + m + rowGrowth_);
        // From the bottom up for the same reason. Three rows inserted at 2 in a column of 5 used
        // rows move 4 to 7, 3 to 6 and 2 to 5, leaving 8 used rows.
        for (Integer r = c.UsedRows - 1; r >= rect.Top; --r) c.Rows.Put(r + m, c.Rows.Take(r));
        c.UsedRows += m;
        usedRows_ = std::max(usedRows_, c.UsedRows);
      }
    };
    switch (kind) {
      case skLeftRight: shiftRight(rect.Top, rect.Bottom); break;
      case skUpDown: shiftDown(rect.Left, rect.Right); break;
      case skColumns:
        shiftRight(0, std::max(0, usedRows_ - 1));
        for (Integer k = 0; k < n; ++k)
          colHeader_->Insert(rect.Left, Book()->DefaultColWidth(), true, true, false);
        break;
      case skRows:
        shiftDown(0, std::max(0, usedCols_ - 1));
        for (Integer k = 0; k < m; ++k)
          rowHeader_->Insert(rect.Top, Book()->DefaultRowHeight(), true, true, false);
        break;
    }
    // Follows the shift of the cells, because a range that grows marks its cells, the inserted
    // ones included, at their new places.
    if (kind == skColumns || kind == skRows) merged_.AdjustForInsert(ToStored(rect), kind);
  } catch (...) {
    if (locked) history->Unlock();
    Book()->Update();
    throw;
  }
  if (locked) history->Unlock();
  Book()->Update();
}

bool TDataSave::IsContentFree(Integer col, Integer row, const TCellRec& rec) const {
  // Decides whether a record counts as used. Text or a value makes it used at once; of the style,
  // fill and edges count, while a differing font or number format alone does not.
  if (!rec.Text.empty() || !rec.Value.IsZero()) return false;
  const TStyleRec* s = rec.Style;
  if (!s || s == default_.Style) return true;
  const TStyleRec* d = default_.Style;
  if (s->FillStyle != d->FillStyle || s->FillFore != d->FillFore || s->FillBack != d->FillBack)
    return false;
  // Right and bottom edges as the default; a left or top edge counts only when it is not the
  // copy of the neighbour's right or bottom edge that setting that edge propagated here.
  for (int i = 2; i < 4; ++i)
    if (!(s->Edges[i] == d->Edges[i])) return false;
  // When a cell's right edge is set, the cell to its right carries the same line as its left edge.
  // That copy must not make the neighbour count as used, so it is compared with the edge it would
  // come from; a cell without a style lends the default's edges.
  auto propagated = [&](int edge, Integer ncol, Integer nrow, int nedge) {
    if (s->Edges[edge] == d->Edges[edge]) return true;
    if (ncol < 0 || nrow < 0) return false;
    const TCellRec* n = Slot(ncol, nrow);
    const TStyleRec* ns = n && n->Style ? n->Style : default_.Style;
    return ns->Edges[nedge] == s->Edges[edge];
  };
  return propagated(0, col - 1, row, 2) && propagated(1, col, row - 1, 3);
}

bool TDataSave::IsCellEmpty(Integer col, Integer row) const {
  const TCellRec* rec = Slot(col, row);
  if (!rec) return true;
  return IsContentFree(col, row, *rec);
}

Integer TDataSave::UsedColCount() const {
  // Searches from the right and stops at the first column holding a cell that counts, so emptied
  // columns at the end are left out.
  for (Integer col = std::min(usedCols_, AllocatedColumns()) - 1; col >= 0; --col) {
    const TColumn& c = cols_[size_t(col)];
    bool found = false;
    c.Rows.ForEach(0, c.UsedRows, [&](Integer row, TRowSlots::TSlot&) {
      found = found || !IsCellEmpty(col, row);
    });
    if (found) return col + 1;
  }
  return 0;
}

Integer TDataSave::UsedRowCount() const {
  Integer best = 0;
  for (Integer col = 0; col < std::min(usedCols_, AllocatedColumns()); ++col) {
    const TColumn& c = cols_[size_t(col)];
    // Starts at the best row found so far, since rows above it cannot raise the result.
    c.Rows.ForEach(best, c.UsedRows, [&](Integer row, TRowSlots::TSlot&) {
      if (!IsCellEmpty(col, row)) best = std::max(best, row + 1);
    });
  }
  return best;
}

void TDataSave::MergeCells(const TRect& rect, bool merge) {
  TKxGCZ& hub = Book()->Hub();
  // The handler gets merge by reference and may turn a merge into a split or the other way round.
  hub.BeforeMerge(sheet_, rect, merge);
  Book()->BeginUpdate();
  try {
    merged_.Merge(rect, merge);
  } catch (...) {
    Book()->EndUpdate();
    throw;
  }
  Book()->EndUpdate();
}

bool TDataSave::GetMergedRange(const TPoint& cell, TRect& rect) const {
  return merged_.FindAt(cell, rect);
}

std::string TDataSave::CellText(const TCellRec& rec) const {
  // A text of the file and an error are edited as they stand, whatever the format.
  if (rec.Kind == ckString || rec.Kind == ckError) return rec.Text;
  const TRegionalSettings& rs = Book()->Settings();
  const Word id = rec.Style ? rec.Style->FormatId : 0;
  // A number, or a typed text that is one (TypedCellNumber, as the sheet shows it): a typed
  // "042" under a date format is edited as the text it shows.
  double v = 0;
  TTextNumber typed;
  // A number cell is parsed from its text. A formula cell is not a number here, so it passes the
  // date branch and reaches its own below.
  const bool isNumber = rec.Kind == ckNumber ? TextToNumber(rec.Text, v, rs)
                        : rec.Kind == ckText && TypedCellNumber(rec.Text, id, rs, typed);
  if (rec.Kind == ckText) v = typed.Value;
  if (IsDateTimeFormat(id) && isNumber) {
    Integer color = -1;
    // A time-only format shows the time alone, not the day zero before it; a date-only format
    // shows the date alone, not a midnight time after it.
    if (IsTimeOnlyFormat(id)) return FormatDateTime(rs.ShortTimeFormat, v, rs);
    std::string date = TYYs::FormatValue(fmtShortDate, 0, color, v, rs);
    if (IsDateOnlyFormat(id)) return date;
    return date + " " + FormatDateTime(rs.ShortTimeFormat, v, rs);
  }
  if (rec.Kind == ckFormula) {
    TFormulaRec* f = rec.Value.AsFormula();
    IFormulaEngine* engine = Book()->FormulaEngine();
    if (f && engine) return "=" + engine->FormulaText(f);
    return rec.Text;
  }
  // Shows the stored fraction as a percent for editing, 0.25 as "25%"; SetCellText divides by 100
  // again when the text comes back.
  if ((id == fmtPercent || id == fmtPercent2) && isNumber) return DecimalText(v * 100, rs) + "%";
  return rec.Text;
}

std::string TDataSave::ShownText(const TCellRec& rec, Integer& colorIndex, bool& number) const {
  TKxCustomBook* book = Book();
  const TRegionalSettings& rs = book->Settings();
  const Word format = rec.Style ? rec.Style->FormatId : 0;
  colorIndex = -1;
  number = false;
  if (rec.Kind == ckFormula) {
    IFormulaEngine* engine = book->FormulaEngine();
    TFormulaRec* f = rec.Value.AsFormula();
    std::string text = f && engine ? engine->DisplayText(f, true) : rec.Text;
    // The look of the text is a first guess, and the engine may overrule it, as it knows the type
    // of the result.
    number = IsNumberText(text, rs);
    if (f && engine) number = engine->ShowsNumber(f, number);
    return text;
  }
  if (rec.Kind == ckNumber) {
    number = true;
    return TYYs::FormatValue(format, book->GeneralDigits(), colorIndex, rec.Value.AsNumber(), rs);
  }
  if (rec.Kind == ckError) return rec.Text;
  // A text of the file shows as it stands ("110105194912310021" under "0" too), or through the
  // code's text section.
  if (rec.Kind == ckString) {
    if (format != fmtGeneral && !rec.Text.empty() && (IsTextFormat(format) || HasTextSection(format)))
      return TextUnderFormat(format, rec.Text);
    return rec.Text;
  }
  // A text format shows a text as it is; an empty cell shows nothing, whatever its code's text
  // section adds to a text.
  if (format == fmtText || rec.Text.empty()) return rec.Text;
  // A typed text shows as a number when it is one to the formulas and to the file
  // (TypedCellNumber): "042", "1e5" and a long digit code show as typed, as the texts they are.
  // A number typed with grouped thousands, or as a percent, an amount, a date or a time, shows
  // as typed under General, as the file's format for it shows it.
  TTextNumber typed;
  if (TypedCellNumber(rec.Text, format, rs, typed)) {
    number = true;
    if (format == fmtGeneral && (typed.Grouped || !typed.Code.empty())) return rec.Text;
    return TYYs::FormatValue(format, book->GeneralDigits(), colorIndex, typed.Value, rs);
  }
  if (format == fmtGeneral) return rec.Text;
  // Any other text, a truth value too, through the code's text section (";;;" hides TRUE and
  // FALSE as it hides a text).
  return IsTextFormat(format) || HasTextSection(format) ? TextUnderFormat(format, rec.Text) : rec.Text;
}

bool TDataSave::IsFormulaText(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  // After trimming, a lone "=" is a text, and so is a formula holding a "#": " =A1 " is compiled,
  // "=A1+#REF!" is kept as typed.
  if (e - b <= 1 || text[b] != '=') return false;
  return text.find('#', b) == std::string::npos || text.find('#', b) >= e;
}

void TDataSave::SetCellText(Integer col, Integer row, bool parse, bool force,
                            const std::string& text) {
  TCellRec rec;
  GetCell(col, row, rec);
  const Word id = rec.Style ? rec.Style->FormatId : 0;
  TFormulaRec* oldFormula = rec.Kind == ckFormula ? rec.Value.AsFormula() : nullptr;
  IFormulaEngine* engine = Book()->FormulaEngine();
  // Called after PutCell, because the history reads the old cell during it and the old formula
  // record must still exist then.
  auto releaseOld = [&]() {
    if (oldFormula && engine) engine->ReleaseFormula(oldFormula);
  };
  rec.Text = text;
  // force makes a formula of any text, even under the text format and without a leading "=".
  if (force || (parse && IsFormulaText(text) && id != fmtText)) {
    // The formula engine compiles the stored text and sets the kind and the value; without an
    // engine the cell keeps its formula text uncompiled.
    rec.Kind = ckFormula;
    rec.Value = TCellValue();
    // Stored first, since CompileCell reads the text back from the storage.
    PutCell(col, row, rec);
    releaseOld();
    if (engine) engine->CompileCell(*this, col, row);
    return;
  }
  const TRegionalSettings& rs = Book()->Settings();
  if ((id == fmtPercent || id == fmtPercent2)) {
    size_t p = text.find('%');
    if (p != std::string::npos) {
      std::string rest = text;
      // Under a percent format "25%" is stored as the text "0.25". If the rest is not a number,
      // the text is kept as typed.
      rest.erase(p, 1);
      double v = 0;
      if (TextToNumber(rest, v, rs)) rec.Text = DecimalText(v / 100, rs);
    }
  }
  rec.Value = TCellValue();
  rec.Kind = ckText;
  PutCell(col, row, rec);
  releaseOld();
}

void TDataSave::SetCellNumber(Integer col, Integer row, double value) {
  TCellRec rec;
  GetCell(col, row, rec);
  TFormulaRec* oldFormula = rec.Kind == ckFormula ? rec.Value.AsFormula() : nullptr;
  // The number is stored as text too, in the regional form, for the readers that go by Text.
  rec.Text = DecimalText(value, Book()->Settings());
  rec.Value = TCellValue::Number(value);
  rec.Kind = ckNumber;
  PutCell(col, row, rec);
  if (oldFormula)
    if (IFormulaEngine* engine = Book()->FormulaEngine()) engine->ReleaseFormula(oldFormula);
}

// Stores the text under the kind given, without looking for a formula, a percent or a number in
// it.
void TDataSave::SetCellValueText(Integer col, Integer row, TCellKind kind, const std::string& text) {
  TCellRec rec;
  GetCell(col, row, rec);
  TFormulaRec* oldFormula = rec.Kind == ckFormula ? rec.Value.AsFormula() : nullptr;
  rec.Text = text;
  rec.Value = TCellValue();
  rec.Kind = kind;
  PutCell(col, row, rec);
  if (oldFormula)
    if (IFormulaEngine* engine = Book()->FormulaEngine()) engine->ReleaseFormula(oldFormula);
}

void TDataSave::SetCellStyleRec(Integer col, Integer row, TStyleRec* style) {
  TCellRec rec;
  GetCell(col, row, rec);
  // The pointer is swapped as it is; no reference count changes here, neither for the old style
  // nor for the new.
  rec.Style = style;
  PutCell(col, row, rec);
}

void TDataSave::SetSelection(const TRect& rect) {
  if (rect == selection_) return;
  TRect fresh;
  // A selection may not cut a merged range, so it grows first, and the second comparison catches
  // one that grows back to the current selection.
  ExpandToMerged(rect, fresh);
  if (fresh == selection_) return;
  const TRect old = selection_;
  TKxGCZ& hub = Book()->Hub();
  // The handler is asked when the top left cell moves, not when just the far corner does. reentry_
  // lets a handler set the selection itself without being called again.
  if ((fresh.Left != old.Left || fresh.Top != old.Top) && !reentry_) {
    bool allow = true;
    reentry_ = true;
    try {
      hub.SelectionChanging(sheet_, Point(fresh.Left, fresh.Top), allow);
    } catch (...) {
      reentry_ = false;
      throw;
    }
    reentry_ = false;
    if (!allow) return;
  }
  selection_ = fresh;
  if (!reentry_) {
    reentry_ = true;
    try {
      hub.SelectionChanged(sheet_, old, fresh);
    } catch (...) {
      reentry_ = false;
      throw;
    }
    reentry_ = false;
  }
  TRect merged;
  // Kind 0 is a single cell, 2 exactly one merged range, 1 any other area.
  if (fresh.Left == fresh.Right && fresh.Top == fresh.Bottom)
    selectionKind_ = 0;
  else if (merged_.FindAt(Point(fresh.Left, fresh.Top), merged) && merged == fresh)
    selectionKind_ = 2;
  else
    selectionKind_ = 1;
}

void TDataSave::ExpandToMerged(const TRect& corners, TRect& rect) const {
  merged_.Expand(corners, rect);
}

void TDataSave::SetActiveCol(Integer col) {
  bool allow = true;
  Book()->Hub().SelectionChanging(sheet_, Point(col, ActiveRow()), allow);
  if (!allow || col < 0 || col == ActiveCol()) return;
  TRect range;
  // Stepping onto any cell of a merged range selects the whole range.
  if (merged_.FindAt(Point(col, ActiveRow()), range)) {
    SetSelection(range);
    return;
  }
  // Hidden columns have size 0 and are skipped in the direction of travel: with column 3 hidden,
  // going there from 2 ends at 4 and from 5 at 2. When no visible column is left before the first,
  // the search turns round from col.
  const bool forward = col > ActiveCol();
  Integer c = col;
  while (c >= 0 && colHeader_->GetSize(c) == 0) c += forward ? 1 : -1;
  if (c < 0) c = colHeader_->NextVisible(col, true);
  SetSelection(Rect(c, ActiveRow(), c, ActiveRow()));
}

void TDataSave::SetActiveRow(Integer row) {
  bool allow = true;
  Book()->Hub().SelectionChanging(sheet_, Point(ActiveCol(), row), allow);
  if (!allow || row < 0 || row == ActiveRow()) return;
  TRect range;
  if (merged_.FindAt(Point(ActiveCol(), row), range)) {
    SetSelection(range);
    return;
  }
  Integer r = row;
  while (rowHeader_->GetSize(r) == 0) ++r;
  SetSelection(Rect(ActiveCol(), r, ActiveCol(), r));
}

void TDataSave::CellRect(Integer firstCol, Integer firstRow, Integer col, Integer row,
                         bool withMerge, TRect& rect) const {
  TRect range = Rect(col, row, col, row);
  if (withMerge) GetMergedRange(Point(col, row), range);
  // Pixel positions count from the left edge of firstCol and the top edge of firstRow. The width
  // runs to Right + 1, so that the last column of the range is included.
  Integer left = colHeader_->Distance(firstCol, range.Left);
  Integer top = rowHeader_->Distance(firstRow, range.Top);
  rect = Rect(left, top, left + colHeader_->Distance(range.Left, range.Right + 1),
              top + rowHeader_->Distance(range.Top, range.Bottom + 1));
}

void TDataSave::Assign(const TDataSave& source) {
  // Without this test ClearAll would empty the source before it is copied.
  if (&source == this) return;
  ClearAll();
  colGrowth_ = source.colGrowth_;
  rowGrowth_ = source.rowGrowth_;
  SetCapacity(source.AllocatedColumns(), source.allocRows_);
  usedCols_ = source.usedCols_;
  usedRows_ = source.usedRows_;
  // Copies the ranges alone; the merged marks come along with the cells' styles.
  merged_.Assign(source.merged_);
  selection_ = source.selection_;
  selectionKind_ = source.selectionKind_;
  name_ = source.name_;
  IFormulaEngine* engine = Book()->FormulaEngine();
  for (Integer col = 0; col < source.AllocatedColumns(); ++col) {
    const TColumn& s = source.cols_[size_t(col)];
    TColumn& d = cols_[size_t(col)];
    d.UsedRows = s.UsedRows;
    s.Rows.ForEach(0, s.UsedRows, [&](Integer row, TRowSlots::TSlot& slot) {
      const TCellRec* rec = slot.get();
      auto copy = std::make_unique<TCellRec>(*rec);
      // The source may belong to another book with its own cache, so the style is brought into
      // this one instead of copying the pointer.
      copy->Style = rec->Style ? Cache().ImportRecord(*rec->Style) : Cache().DefaultRecord();
      if (rec->Kind == ckFormula) {
        TFormulaRec* f = rec->Value.AsFormula();
        // Each cell needs an engine record of its own. Without an engine the copy stays a formula
        // cell that has its text but no record.
        copy->Value = TCellValue::Formula(f && engine ? engine->CopyFormula(f, *this, col, row)
                                                      : nullptr);
      }
      d.Rows.Put(row, std::move(copy));
    });
  }
}

void TDataSave::SetName(const std::string& name) {
  if (name != name_) name_ = name;
}

Integer TDataSave::AllocatedSlots() const {
  Integer n = 0;
  for (const TColumn& c : cols_) n += c.Rows.SlotCount();
  return n;
}

// Gives the column's high-water mark, which may include emptied cells; a column outside the used
// area gives 0.
Integer TDataSave::ColUsedRows(Integer col) const {
  if (col < 0 || col >= usedCols_ || col >= AllocatedColumns()) return 0;
  return cols_[size_t(col)].UsedRows;
}

Integer TDataSave::SheetIndex() const {
  Integer i = Book()->IndexOfPage(sheet_);
  // A sheet that the book does not list, as before it is added, counts as index 0.
  return i < 0 ? 0 : i;
}

}  // namespace kx
