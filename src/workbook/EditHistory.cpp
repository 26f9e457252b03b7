/*
 * Keeps copies of cells and merged ranges as a tree of actions and replays them backwards or
 * forwards. A Record call links a new action under the insertion point, then lets it copy what the
 * coming change will touch, so it has to run before that change. Replaying moves a step from one
 * list to the other with recording locked. Steps that hold cells trade their copies with the sheet
 * as they replay, so undo and redo of such a step must alternate. If a step throws, both lists are
 * emptied and the exception reaches the caller.
 */
#include "workbook/EditHistory.h"

#include <algorithm>
#include <exception>

#include "workbook/StyleCache.h"

namespace kx {

// --- TActionA ------------------------------------------------------------------------------------

TActionA::~TActionA() { ClearChildren(); }

void TActionA::ClearChildren() {
  // Newest first, as the chain is walked.
  while (!children_.empty()) {
    // The child leaves the list before it is destroyed, so the list never shows a node that is
    // half gone.
    std::unique_ptr<TActionA> child = std::move(children_.front());
    children_.pop_front();
    child->parent_ = nullptr;
  }
}

void TActionA::Undo() {
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Undo();
}

void TActionA::Redo() {
  for (size_t i = children_.size(); i-- > 0;) children_[i]->Redo();
}

void TActionA::AppendChild(std::unique_ptr<TActionA> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
}

void TActionA::PrependChild(std::unique_ptr<TActionA> child) {
  child->parent_ = this;
  children_.push_front(std::move(child));
}

// Searches the parent's list for this node. A caller that drops the result destroys the node,
// which is how Insert trims the oldest step and TidyGroup frees an empty group.
std::unique_ptr<TActionA> TActionA::Unlink() {
  if (!parent_) return nullptr;
  auto& list = parent_->children_;
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->get() == this) {
      std::unique_ptr<TActionA> self = std::move(*it);
      list.erase(it);
      parent_ = nullptr;
      return self;
    }
  parent_ = nullptr;
  return nullptr;
}

TActionA* TActionA::Child(Integer index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[size_t(index)].get();
}

// --- saved cells ---------------------------------------------------------------------------------

TSavedCell SaveCell(const TDataSave& storage, Integer col, Integer row) {
  TCellRec rec;
  storage.GetCell(col, row, rec);
  TSavedCell saved;
  // An object cell is kept as its text alone; the object itself is not saved.
  saved.Kind = rec.Kind == ckObject ? ckText : rec.Kind;
  // The formula is kept as text because its record belongs to the formula engine and may be
  // released before the undo.
  saved.Text = rec.Kind == ckFormula ? storage.GetCellText(col, row) : rec.Text;
  saved.Number = rec.Kind == ckNumber ? rec.Value.AsNumber() : 0;
  const TStyleRec* style = rec.Style ? rec.Style : storage.Cache().DefaultRecord();
  saved.Style = *style;
  // The copy must not point into the style cache or count as a reference there, so the font is
  // copied by value instead.
  saved.Style.Font = nullptr;
  saved.Style.RefCount = 0;
  if (style->Font) saved.Font = *style->Font;
  return saved;
}

void RestoreCell(TDataSave& storage, Integer col, Integer row, const TSavedCell& saved) {
  TMODECache& cache = storage.Cache();
  TStyleRec style = saved.Style;
  // The font pointer is lent to the import for this call; the saved cell keeps its font.
  style.Font = const_cast<TFR*>(&saved.Font);
  TStyleRec* fresh = cache.ImportRecord(style);  // one reference, handed to the cell
  TCellRec current;
  // Read before anything is written, since the old style and formula can be released only after
  // the cell stops using them.
  storage.GetCell(col, row, current);
  TFormulaRec* oldFormula = current.Kind == ckFormula ? current.Value.AsFormula() : nullptr;
  if (saved.Kind == ckFormula) {
    storage.SetCellStyleRec(col, row, fresh);
    cache.Release(current.Style);
    // Compiles the formula again; the old formula record is released there.
    storage.SetCellText(col, row, false, true, saved.Text);
    return;
  }
  TCellRec rec;
  rec.Text = saved.Text;
  rec.Style = fresh;
  rec.Kind = saved.Kind;
  if (saved.Kind == ckNumber) rec.Value = TCellValue::Number(saved.Number);
  storage.PutCell(col, row, rec);
  cache.Release(current.Style);
  if (oldFormula)
    if (IFormulaEngine* engine = storage.Book()->FormulaEngine()) engine->ReleaseFormula(oldFormula);
}

// --- TActionAB -----------------------------------------------------------------------------------

void TActionAB::Init(TKxBook* sheet, const TRect& rect, bool capture) {
  sheet_ = sheet;
  rect_ = rect;
  if (capture) Capture();
}

void TActionAB::Capture() {
  cells_.clear();
  if (!sheet_) return;
  const TDataSave& st = sheet_->Storage();
  for (Integer col = rect_.Left; col <= rect_.Right; ++col) {
    cells_.emplace_back();
    for (Integer row = rect_.Top; row <= rect_.Bottom; ++row)
      cells_.back().push_back(SaveCell(st, col, row));
  }
}

const TSavedCell& TActionAB::Saved(Integer col, Integer row) const {
  // For a rectangle starting at column 2, row 5, cell (3, 7) is at [1][2]. A cell outside the
  // rectangle makes at() throw, as a negative difference turns into a huge index.
  return cells_.at(size_t(col - rect_.Left)).at(size_t(row - rect_.Top));
}

void TActionAB::Swap() {
  if (!sheet_) return;
  TDataSave& st = sheet_->Storage();
  for (size_t c = 0; c < cells_.size(); ++c)
    for (size_t r = 0; r < cells_[c].size(); ++r) {
      const Integer col = rect_.Left + Integer(c), row = rect_.Top + Integer(r);
      // The present content is read first and stored only after the restore succeeds, so a failed
      // restore leaves the saved cell intact.
      TSavedCell now = SaveCell(st, col, row);
      try {
        RestoreCell(st, col, row, cells_[c][r]);
      } catch (...) {
        sheet_->CellsChanged(Rect(col, row, col, row));
        throw;
      }
      cells_[c][r] = std::move(now);
      sheet_->CellsChanged(Rect(col, row, col, row));
    }
}

// --- deleting, inserting and merging -------------------------------------------------------------

void TActionABD::InitShift(TKxBook* sheet, const TRect& rect, TShiftKind kind, bool capture) {
  kind_ = kind;
  shiftRect_ = rect;
  const TDataSave& st = sheet->Storage();
  st.Merged().GetRanges(merged_);
  // The cells that the deletion clears: whole rows and columns over the used area.
  TRect area = rect;
  // With 5 used columns, deleting rows 3 to 4 captures columns 0 to 4. On an empty sheet max()
  // keeps column 0, so the area is never inverted.
  if (kind == skRows) {
    area.Left = 0;
    area.Right = std::max(0, st.UsedColumns() - 1);
  } else if (kind == skColumns) {
    area.Top = 0;
    area.Bottom = std::max(0, st.UsedRows() - 1);
  }
  Init(sheet, area, capture);
}

void TActionABDI::Undo() {
  if (sheet_) sheet_->DeleteCells(shiftRect_, kind_);
}

void TActionABDI::Redo() {
  if (sheet_) sheet_->InsertCells(shiftRect_, kind_);
}

void TActionABDD::Undo() {
  if (!sheet_) return;
  // The gap must be reopened first: until then these positions hold the cells that moved in. The
  // merged ranges are then set back as a whole, and the swap fills the gap.
  sheet_->InsertCells(shiftRect_, kind_);
  TRects current;
  sheet_->Storage().Merged().SetRanges(merged_, current);
  Swap();
}

void TActionABDD::Redo() {
  if (!sheet_) return;
  // Swapping before the deletion takes the contents back into the action; otherwise the next undo
  // would have only the blanks to restore.
  Swap();
  sheet_->DeleteCells(shiftRect_, kind_);
}

void TActionABM::InitMerge(TKxBook* sheet, const TRect& rect) {
  sheet->Storage().Merged().GetRanges(merged_);
  Init(sheet, rect, true);
}

void TActionABM::SwapWithRanges() {
  if (!sheet_) return;
  Swap();
  TRects current;
  sheet_->Storage().Merged().SetRanges(merged_, current);
  // The ranges just replaced become the saved ones, so the same routine works in both directions.
  merged_ = std::move(current);
}

// --- TOrigin -------------------------------------------------------------------------------------

TOrigin::TOrigin(TKxCustomBook* book) : insertion_(&undo_), book_(book) {
  undo_.SetOwner(this);
  redo_.SetOwner(this);
}

TOrigin::~TOrigin() {
  // The raised lock makes Insert refuse anything that arrives while the actions are being
  // destroyed.
  ++lock_;
  undo_.ClearChildren();
  redo_.ClearChildren();
}

void TOrigin::Changed() {
  if (OnChange) OnChange();
}

bool TOrigin::Insert(std::unique_ptr<TActionA> action) {
  if (IsLocked()) return false;
  try {
    // Trimming applies to top-level steps only: with 15 present, the oldest is unlinked and freed
    // before the new one enters. Actions inside an open group are not counted.
    if (insertion_ == &undo_ && undo_.ChildCount() >= limit_) undo_.LastChild()->Unlink();
    // A new change makes every undone step unreachable; opening a group does not.
    if (!action->IsGroup()) redo_.ClearChildren();
  } catch (...) {
    Clear();
    throw;
  }
  action->SetOwner(this);
  insertion_->PrependChild(std::move(action));
  return true;
}

TActionAC* TOrigin::BeginGroup(std::unique_ptr<TActionAC> group, const std::string& caption) {
  if (IsLocked()) return nullptr;
  group->SetCaption(caption);
  TActionAC* raw = group.get();
  if (!Insert(std::move(group))) return nullptr;
  insertion_ = raw;
  return raw;
}

bool TOrigin::BeginCaptionGroup(const std::string& caption) {
  return BeginGroup(std::make_unique<TActionAC>(), caption) != nullptr;
}

namespace {

// Drops the groups under Group that recorded nothing, then Group itself when it is left empty.
// Answers whether Group is still there.
bool TidyGroup(TActionA* group) {
  // The index advances only past a group that stays, because a removed one lets its neighbour
  // slide into the same place. The first child that is not a group ends the scan.
  for (Integer i = 0; i < group->ChildCount();) {
    TActionA* child = group->Child(i);
    if (!child->IsGroup()) break;
    if (TidyGroup(child)) ++i;
  }
  if (group->ChildCount() == 0) {
    group->Unlink();  // frees it
    return false;
  }
  return true;
}

}  // namespace

void TOrigin::EndGroup() {
  if (!insertion_->IsGroup()) return;
  TActionA* group = insertion_;
  // Moved up before tidying, which may free the group.
  insertion_ = group->Parent() ? group->Parent() : &undo_;
  if (TidyGroup(group)) Changed();
}

void TOrigin::Clear() {
  // Guards against a nested call while the lists are being emptied.
  if (clearing_) return;
  clearing_ = true;
  // Reset first, as it may point at a group about to be freed.
  insertion_ = &undo_;
  undo_.ClearChildren();
  redo_.ClearChildren();
  clearing_ = false;
  Changed();
}

// A negative count replays everything. With steps A, B, C recorded in that order, undoing 2 leaves
// A in the undo list and B, C in the redo list, so redo starts with B.
void TOrigin::Replay(bool undo, Integer count) {
  TselfActionList& from = undo ? undo_ : redo_;
  TselfActionList& to = undo ? redo_ : undo_;
  for (Integer done = 0; (count < 0 || done < count) && from.FirstChild(); ++done) {
    TActionA* step = from.FirstChild();
    if (undo)
      step->Undo();
    else
      step->Redo();
    to.PrependChild(step->Unlink());
  }
}

void TOrigin::Undo(Integer count) { Run(true, count); }

void TOrigin::Redo(Integer count) { Run(false, count); }

void TOrigin::Run(bool undo, Integer count) {
  if (book_) book_->BeginUpdate();
  // The replay writes through the same storage that asks for recording; the lock keeps those
  // writes out of the history.
  Lock();
  std::exception_ptr error;
  try {
    SetUpdating(false);
    Replay(undo, count);
  } catch (...) {
    // Held back until the lock and the update counts are balanced again, then rethrown at the end.
    error = std::current_exception();
  }
  // A step that failed half-way leaves the sheets unlike what the history holds.
  if (error) Clear();
  try {
    SetUpdating(true);
  } catch (...) {
    if (!error) error = std::current_exception();
  }
  // An undone step may be a group that was still open; new actions must not land in it once it
  // sits in the redo list.
  if (undo) insertion_ = &undo_;
  Unlock();
  if (undo) {
    Changed();
    if (book_) book_->EndUpdate();
  } else {
    if (book_) book_->EndUpdate();
    Changed();
  }
  if (error) std::rethrow_exception(error);
}

// --- the cell storage's requests -----------------------------------------------------------------

void TOrigin::RecordCellChange(TDataSave& storage, Integer col, Integer row) {
  if (auto* action = AddAction<TActionABCHSJ>()) action->Init(storage.Sheet(), Rect(col, row, col, row), true);
}

void TOrigin::RecordDelete(TDataSave& storage, const TRect& rect, TShiftKind kind) {
  if (auto* action = AddAction<TActionABDD>()) action->InitShift(storage.Sheet(), rect, kind, true);
}

void TOrigin::RecordInsert(TDataSave& storage, const TRect& rect, TShiftKind kind) {
  // Nothing is captured, since undoing an insertion just deletes the inserted rectangle again.
  if (auto* action = AddAction<TActionABDI>()) action->InitShift(storage.Sheet(), rect, kind, false);
}

void TOrigin::RecordMerge(TDataSave& storage, const TRect& rect, bool merge) {
  TActionABM* action = merge ? static_cast<TActionABM*>(AddAction<TActionABMM>())
                             : static_cast<TActionABM*>(AddAction<TActionABMS>());
  if (action) action->InitMerge(storage.Sheet(), rect);
}

// --- TSOrigin ------------------------------------------------------------------------------------

void TSOrigin::SetUpdating(bool updating) {
  if (!Book()) return;
  // The flag reads in reverse: false opens the book's update and true closes it, nested inside the
  // pair that Run makes itself.
  if (updating)
    Book()->EndUpdate();
  else
    Book()->BeginUpdate();
}

TSOrigin* TSOrigin::Install(TKxCustomBook& book) {
  auto history = std::make_unique<TSOrigin>(&book);
  TSOrigin* raw = history.get();
  // The callback holds the book by reference, so the history must not outlive the book that takes
  // ownership of it below.
  history->OnChange = [&book]() { book.Hub().HistoryChanged(); };
  book.SetHistory(std::move(history));
  return raw;
}

}  // namespace kx
