/*
 * Holds the working core of a workbook: the book with its sheets, the hub that passes changes on
 * to event handlers, the wrapping of cell text, and the object through which a cell is edited.
 * Changes are bracketed by BeginUpdate and EndUpdate, which count locks on the hub; when the last
 * lock goes, the book recalculates. Many hub notifications are dropped while it is locked. A sheet
 * keeps its cells in a storage that Init creates, so Init must run before the sheet is used. Text
 * entered through a cell object is stored, may choose a number format, fits the row height and
 * then updates the book.
 */
#include "workbook/Book.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/LineBreaks.h"
#include "workbook/NumberFormats.h"

namespace kx {

// --- TKxGCZ --------------------------------------------------------------------------------------

void TKxGCZ::SelectionChanging(TKxBook* sheet, const TPoint& cell, bool& allow) {
  // While the hub is locked, allow keeps the value the caller gave it, so a batch of changes is
  // not held up by a handler.
  if (IsLocked()) return;
  if (book_->Events.OnSelectionChanging) book_->Events.OnSelectionChanging(sheet, cell, allow);
}

void TKxGCZ::PageChanging(Integer index, bool& allow) {
  if (IsLocked()) return;
  if (book_->Events.OnPageChanging) book_->Events.OnPageChanging(book_, index, allow);
}

void TKxGCZ::CellChanged(TKxBook* sheet, Integer col, Integer row) {
  if (IsLocked()) return;
  // The view is brought up to date before the handler runs, and just for a sheet that is shown.
  if (sheet && sheet->Shown()) sheet->ViewCellChanged(col, row);
  if (book_->Events.OnCellChanged) book_->Events.OnCellChanged(sheet, col, row);
}

void TKxGCZ::SelectionChanged(TKxBook* sheet, const TRect& oldRect, const TRect& newRect) {
  if (IsLocked()) return;
  if (sheet && sheet->Shown()) sheet->ViewSelectionChanged();
  if (book_->Events.OnSelectionChanged) book_->Events.OnSelectionChanged(sheet, oldRect, newRect);
}

void TKxGCZ::SheetRenaming(TKxBook* sheet, std::string& name) {
  if (IsLocked()) return;
  if (book_->Events.OnSheetRenaming) book_->Events.OnSheetRenaming(sheet, name);
}

void TKxGCZ::HeaderSizeChanging(TKxBook* sheet, Byte kind, Word& size, Integer index) {
  if (IsLocked()) return;
  if (book_->Events.OnHeaderSizeChanging) book_->Events.OnHeaderSizeChanging(sheet, kind, size, index);
}

void TKxGCZ::HeaderVisibilityChanged(TKxBook* sheet, Byte kind, bool visible, Integer index) {
  if (IsLocked()) return;
  if (sheet && sheet->Shown()) sheet->RefreshView();
  // The handler gets the new state and the former one, which is taken to be the opposite.
  if (book_->Events.OnHeaderVisibilityChanged)
    book_->Events.OnHeaderVisibilityChanged(sheet, kind, visible, !visible, index);
}

void TKxGCZ::HeaderEntryChanged(TKxBook* sheet, Byte kind, Integer index) {
  // Has no lock test: the view of a shown sheet learns of header changes during a batch too.
  if (sheet && sheet->Shown()) sheet->ViewHeaderChanged(kind, index);
}

void TKxGCZ::BeforeClear(TKxBook* sheet, const TRect& rect, bool& allow, bool& withFormats) {
  // Asked even while the hub is locked, so a handler can still refuse a clearing, or change
  // whether formats go with it, inside a batch.
  if (book_->Events.OnBeforeClear) book_->Events.OnBeforeClear(sheet, rect, allow, withFormats);
}

void TKxGCZ::AfterClear(TKxBook* sheet, const TRect& rect) {
  if (IsLocked()) return;
  // Recalculated before the view is refreshed, so that the view shows results that already take
  // the cleared cells into account.
  book_->Recalculate();
  if (sheet && sheet->Shown()) sheet->RefreshView();
  if (book_->Events.OnAfterClear) book_->Events.OnAfterClear(sheet, rect);
}

void TKxGCZ::BeforeMerge(TKxBook* sheet, const TRect& rect, bool& merge) {
  if (IsLocked()) return;
  if (book_->Events.OnBeforeMerge) book_->Events.OnBeforeMerge(sheet, rect, merge, merge);
}

void TKxGCZ::DefaultStyleChanged(const TStyleRec& oldRec, const TStyleRec& newRec) {
  if (book_->Events.OnDefaultStyleChanged) book_->Events.OnDefaultStyleChanged(oldRec, newRec);
}

void TKxGCZ::ScrollChanging(TKxBook* sheet, Integer& firstCol, Integer& firstRow) {
  if (book_->Events.OnScrollChanging) book_->Events.OnScrollChanging(sheet, firstCol, firstRow);
}

void TKxGCZ::EditStarting(TKxBook* sheet, Integer col, bool& allow, Integer row) {
  if (IsLocked()) return;
  if (book_->Events.OnEditStarting) book_->Events.OnEditStarting(sheet, col, allow, row);
}

void TKxGCZ::EditEnded(TKxBook* sheet) {
  // Reported without a lock test, unlike EditStarting.
  if (book_->Events.OnEditEnded) book_->Events.OnEditEnded(sheet);
}

void TKxGCZ::HistoryChanged() {
  if (IsLocked()) return;
  if (book_->Events.OnHistoryChanged) book_->Events.OnHistoryChanged();
}

// --- TKxCustomBook -------------------------------------------------------------------------------

TKxCustomBook::TKxCustomBook(const TRegionalSettings& settings, const ITextMeasurer* measurer)
    : settings_(settings),
      measurer_(measurer ? measurer : &FixedTextMeasurer()),
      hub_(this),
      palette_(DefaultPalette()) {
  // Created in the body, when the settings, measurer, hub and palette are already set, because the
  // cache is handed the book itself.
  cache_ = std::make_unique<TMODECache>(this);
}

TKxCustomBook::~TKxCustomBook() {
  // Keeps the lock-tested notifications quiet while the sheets are destroyed.
  hub_.Lock();
  // Sheets hold references into the style cache: they go first.
  pages_.clear();
}

std::unique_ptr<TKxBook> TKxCustomBook::CreateSheet() { return std::make_unique<TKxBook>(this); }

std::unique_ptr<TDataSave> TKxCustomBook::CreateStorage(TKxBook* sheet) {
  return std::make_unique<TDataSave>(sheet);
}

std::unique_ptr<TKxHeader> TKxCustomBook::CreateHeader(TDataSave* storage, Word size, Byte kind) {
  return std::make_unique<TKxHeader>(storage, size, kind);
}

TKxBook* TKxCustomBook::AddPage(const std::string& name) {
  BeginUpdate();
  TKxBook* added = nullptr;
  try {
    std::unique_ptr<TKxBook> sheet = CreateSheet();
    // Creates the storage, which the next line needs for the name.
    sheet->Init();
    // Without a name the sheet is numbered after the present count: in a book of two sheets it
    // becomes Sheet3.
    sheet->Storage().SetName(name.empty() ? "Sheet" + std::to_string(pages_.size() + 1) : name);
    // Kept as a plain pointer, since ownership moves into the book on the next line.
    added = sheet.get();
    AddPageObject(std::move(sheet));
  } catch (...) {
    // EndUpdate is called on the failing path as well, otherwise the book would stay locked.
    EndUpdate();
    throw;
  }
  EndUpdate();
  return added;
}

void TKxCustomBook::AddPageObject(std::unique_ptr<TKxBook> sheet) {
  const bool first = pages_.empty();
  // The first sheet of a book is shown and becomes the active one; later sheets start hidden.
  sheet->SetShown(first);
  TKxBook* added = sheet.get();
  pages_.push_back(std::move(sheet));
  if (first) activePage_ = 0;
  if (first || Integer(pages_.size()) - 1 == activePage_) PageActivated(added);
}

void TKxCustomBook::ReleaseSheetsFrom(size_t first) {
  if (first >= pages_.size()) return;
  // The history hears of the release while the sheets still exist.
  if (history_) history_->SheetsReleased();
  while (pages_.size() > first) pages_.pop_back();
}

void TKxCustomBook::ClearPages() {
  ReleaseSheetsFrom(0);
  if (formulas_) formulas_->Clear();
  // The style cache is reset after the sheets are gone, because they hold references into it.
  cache_->Reset();
  activePage_ = 0;
}

TKxBook* TKxCustomBook::GetPage(Integer index) const {
  // Null for an index outside the book. SetActivePage relies on this when activePage_ is -1.
  if (index < 0 || index >= Integer(pages_.size())) return nullptr;
  return pages_[size_t(index)].get();
}

Integer TKxCustomBook::IndexOfPage(const TKxBook* sheet) const {
  for (size_t i = 0; i < pages_.size(); ++i)
    if (pages_[i].get() == sheet) return Integer(i);
  return -1;
}

void TKxCustomBook::SetActivePage(Integer index) {
  // Choosing the sheet that is already active does nothing, so the handler is not asked and the
  // selection stays as it is.
  if (index == activePage_ || index < 0 || index >= Integer(pages_.size())) return;
  // Stays true when the hub is locked or no handler is set.
  bool allow = true;
  hub_.PageChanging(index, allow);
  if (!allow) return;
  TKxBook* fresh = GetPage(index);
  fresh->SetShown(true);
  // There is no old sheet when SetPageCount has just removed the active one.
  if (TKxBook* old = GetPage(activePage_)) old->SetShown(false);
  activePage_ = index;
  TRect sel;
  // The selection is widened to whole merged cells before the sheet is activated.
  fresh->Storage().ExpandToMerged(fresh->Storage().GetSelection(), sel);
  fresh->Storage().SetSelection(sel);
  PageActivated(fresh);
}

// Shrinking removes sheets from the end and makes the first sheet active, even if the former
// active one is still there. Growing adds sheets with default names.
void TKxCustomBook::SetPageCount(Word count) {
  if (count == PageCount()) return;
  BeginUpdate();
  try {
    if (count < PageCount()) {
      ReleaseSheetsFrom(count);
      // With 5 sheets, sheet 3 active and a count of 2, the index would point past the end.
      // Setting -1 also keeps SetActivePage(0) from taking the first sheet for the active one and
      // returning early.
      if (activePage_ >= Integer(pages_.size())) activePage_ = -1;
      if (!pages_.empty()) {
        SetActivePage(0);
        // Set here as well, because SetActivePage returns early when the index is already 0.
        activePage_ = 0;
        pages_[0]->SetShown(true);
      } else {
        activePage_ = 0;
      }
    } else {
      while (PageCount() < count) AddPage(std::string());
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

Integer TKxCustomBook::BeginUpdate() {
  // Calls may be nested; the hub's count is returned, and each call needs its own EndUpdate.
  Integer n = hub_.Lock();
  if (formulas_) formulas_->Suspend();
  return n;
}

Integer TKxCustomBook::EndUpdate() {
  // Formulas are resumed before the hub is unlocked, so they are running again by the time Update
  // recalculates.
  if (formulas_) formulas_->Resume();
  Integer n = hub_.Unlock();
  // Inner calls stop here; the outermost one does the recalculation for the whole batch.
  if (n <= 0) Update();
  return n;
}

void TKxCustomBook::Update() {
  if (hub_.IsLocked()) return;
  Recalculate();
  Changed();
}

void TKxCustomBook::Changed() {
  // A shown book refreshes the active sheet's view and its scroll bars here.
}

void TKxCustomBook::Recalculate() {
  if (hub_.IsLocked()) return;
  if (!pages_.empty() && formulas_) formulas_->RecalculateAll();
  // A book without formula records reports no calculation.
  if (formulas_ && formulas_->RecordCount() > 0) {
    try {
      if (Events.OnCalculated) {
        // Locked while the handler runs, so that an Update or Recalculate called from it returns
        // at once and does not start another round.
        hub_.Lock();
        try {
          Events.OnCalculated(this);
        } catch (...) {
          hub_.Unlock();
          throw;
        }
        hub_.Unlock();
      }
    } catch (...) {
      // The view is told of the new results even if the handler failed; the exception then goes on
      // to the caller.
      Changed();
      throw;
    }
    Changed();
  }
}

void TKxCustomBook::Assign(const TKxCustomBook& source) {
  // Held for the whole copy, so the EndUpdate inside each AddPage does not reach zero and
  // recalculate a half-copied book.
  hub_.Lock();
  try {
    ClearPages();
    palette_ = source.palette_;
    // Set after ClearPages has reset the cache and before sheets are added that use it.
    SetDefaultStyleRecord(*source.Cache().DefaultRecord());
    for (const auto& page : source.pages_) {
      TKxBook* sheet = AddPage(std::string());
      sheet->Assign(*page);
    }
  } catch (...) {
    hub_.Unlock();
    throw;
  }
  hub_.Unlock();
}

void TKxCustomBook::SetDefaultStyleRecord(const TStyleRec& rec) {
  TStyleRec* def = cache_->DefaultRecord();
  // The count belongs to the uses of this book's record, not to the values being copied, so it is
  // saved and put back after the assignment.
  Integer count = def->RefCount;
  // The given record may come from another book, whose font record belongs to that book's cache.
  // An equal font is found or added here, with font 0 as the fallback.
  TFR* font = cache_->FindOrAddFontRec(rec.Font);
  *def = rec;
  def->Font = font ? font : cache_->GetFont(0);
  def->RefCount = count;
  cache_->DefaultStyle().Refresh();
}

void TKxCustomBook::SetReadOnly(bool value) {
  if (value == readOnly_) return;
  cache_->DefaultStyle().SetReadOnly(value);
  readOnly_ = value;
}

void TKxCustomBook::SetR1C1(bool value) {
  if (value == rcs_) return;
  rcs_ = value;
  // Recalculates and refreshes, unless the hub is locked; then the end of the batch does it.
  Update();
}

// --- TBook ---------------------------------------------------------------------------------------

std::unique_ptr<TBook> TBook::Create(const TRegionalSettings& settings,
                                     const ITextMeasurer* measurer) {
  std::unique_ptr<TBook> book(new TBook(settings, measurer));
  // A book made here starts with one sheet, and DeletePage refuses to remove the last one.
  book->AddPage(std::string());
  return book;
}

void TBook::DeletePage(Integer index) {
  if (index < 0 || index >= Integer(pages_.size()) || pages_.size() <= 1) return;
  if (index == activePage_) {
    const bool last = index == Integer(pages_.size()) - 1;
    // The neighbour is activated before the sheet goes. With 3 sheets and sheet 1 active, deleting
    // it activates sheet 2, which then moves down to index 1. If the last sheet is deleted, the
    // one before it takes over and keeps its index.
    const Integer target = last ? index - 1 : index + 1;
    SetActivePage(target);
    // A page-changing handler may refuse; the active sheet is then kept.
    if (activePage_ != target) return;
    // The following sheet moves down into Index.
    if (!last) activePage_ = index;
  } else if (index < activePage_) {
    // The active sheet moves down one place, so its index follows it.
    --activePage_;
  }
  // The history is told before the sheet is destroyed, the formula engine after it, with the index
  // the sheet had.
  if (History()) History()->SheetsReleased();
  pages_.erase(pages_.begin() + index);
  if (FormulaEngine()) FormulaEngine()->SheetDeleted(index);
  Update();
}

// --- TKxBook -------------------------------------------------------------------------------------

TKxBook::TKxBook(TKxCustomBook* book)
    : ShowGrid(book->ShowGridDefault()), ShowFormulas(book->ShowFormulasDefault()), book_(book) {}

TKxBook::~TKxBook() = default;

void TKxBook::Init() {
  // A second call keeps the existing storage and its cells.
  if (!storage_) storage_ = book_->CreateStorage(this);
}

bool TKxBook::IsCellReadOnly(Integer col, Integer row) {
  // A read-only book overrides the cell's own style. Otherwise the flag in the style decides, and
  // a cell without a style can be written.
  if (book_->ReadOnly()) return true;
  TCellRec rec;
  storage_->GetCell(col, row, rec);
  return rec.Style && (rec.Style->Flags & sfReadOnly);
}

void TKxBook::CellsChanged(const TRect& rect) {
  // Calls the handler directly and not through the hub, so the changes are reported even while the
  // hub is locked. Both edges of the range are included.
  if (!book_->Events.OnCellChanged) return;
  for (Integer col = rect.Left; col <= rect.Right; ++col)
    for (Integer row = rect.Top; row <= rect.Bottom; ++row)
      book_->Events.OnCellChanged(this, col, row);
}

void TKxBook::Assign(const TKxBook& source) {
  book_->Hub().Lock();
  try {
    ShowGrid = source.ShowGrid;
    ShowHeaders = source.ShowHeaders;
    ShowFormulas = source.ShowFormulas;
    PrintArea = source.PrintArea;
    std::string name = storage_->Name();
    storage_->Assign(*source.storage_);
    // Header 0 belongs to the columns and header 1 to the rows.
    storage_->Header(0).Assign(&source.storage_->Header(0));
    storage_->Header(1).Assign(&source.storage_->Header(1));
  } catch (...) {
    book_->Hub().Unlock();
    throw;
  }
  book_->Hub().Unlock();
}

void TKxBook::ClearAll() {
  IEditHistory* history = book_->History();
  // EndGroup is called below just when BeginGroup reported success, so that the groups stay
  // paired.
  bool group = history && history->BeginGroup(std::string());
  try {
    storage_->ClearRange(Rect(-1, -1, -1, -1), true);
  } catch (...) {
    if (group) history->EndGroup();
    throw;
  }
  if (group) history->EndGroup();
}

void TKxBook::Clear(const TRect& rect, bool withFormats) {
  IEditHistory* history = book_->History();
  bool group = history && history->BeginGroup(std::string());
  try {
    storage_->ClearRange(rect, withFormats);
  } catch (...) {
    if (group) history->EndGroup();
    // Reported on failure too, as part of the range may already be cleared.
    CellsChanged(rect);
    throw;
  }
  if (group) history->EndGroup();
  CellsChanged(rect);
}

std::unique_ptr<TKxDYGObj> TKxBook::GetCellObject(Integer col, Integer row) {
  return storage_->CreateCellObject(col, row);
}

void TKxBook::SetName(std::string name) {
  // The handler may change the name; what it leaves there is compared with the present name and
  // stored if different.
  book_->Hub().SheetRenaming(this, name);
  if (name != storage_->Name()) storage_->SetName(name);
}

std::string TKxBook::ShownText(Integer col, Integer row, Integer& colorIndex, bool& number) const {
  return storage_->ShownText(storage_->CellAt(col, row), colorIndex, number);
}

void TKxBook::MergeCells(const TRect& rect, bool merge) {
  if (book_->ReadOnly()) return;
  storage_->MergeCells(rect, merge);
}

void TKxBook::DeleteCells(const TRect& rect, TShiftKind kind) {
  storage_->DeleteCells(rect, kind);
  // The formula engine is told after the storage has changed, and for whole-column and whole-row
  // kinds alone.
  if ((kind == skColumns || kind == skRows) && book_->FormulaEngine())
    book_->FormulaEngine()->CellsDeleted(*this, rect, kind);
}

void TKxBook::InsertCells(const TRect& rect, TShiftKind kind) {
  storage_->InsertCells(rect, kind);
  if ((kind == skColumns || kind == skRows) && book_->FormulaEngine())
    book_->FormulaEngine()->CellsInserted(*this, rect, kind);
}

void TKxBook::SetHeaderEntry(Byte kind, Integer index, Word size, bool visible) {
  TKxHeader& h = storage_->Header(kind);
  h.SetSize(index, size);
  h.SetVisible(index, visible);
}

void TKxBook::SetDefaultSize(Byte kind, Word size) { storage_->Header(kind).SetDefaultSize(size); }

void TKxBook::SetDisplay(const TRect& selection, bool showFormulas, bool showGrid,
                         bool showHeaders) {
  ShowFormulas = showFormulas;
  ShowGrid = showGrid;
  ShowHeaders = showHeaders;
  storage_->SetSelection(selection);
  // One update after the options and the selection are all in place.
  book_->Update();
}

// --- wrapping ------------------------------------------------------------------------------------

std::vector<TTextLine> BreakTextLines(const std::string& text, Integer usable,
                                      const std::function<Integer(std::string_view)>& widthOf) {
  // Lines are given as offset and length into the text, not as copies. Empty text gives no line,
  // and a line break at the very end adds none after it: "a" followed by one break is one line, by
  // two breaks two lines.
  std::vector<TTextLine> lines;
  const size_t n = text.size();
  auto add = [&](size_t from, size_t to) {
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\r')) --to;
    lines.push_back(TTextLine{from, to - from});
  };
  size_t start = 0;
  while (start < n) {
    size_t pos = start;
    // The last blank, and the last place before a character where the line may break without
    // one (beside a Chinese character), on this line.
    size_t lastBlank = std::string::npos, lastBreak = std::string::npos;
    char32_t before = 0;
    bool ended = false;
    while (pos < n) {
      if (text[pos] == '\n') {
        // Two breaks in a row give an empty line here, which keeps blank lines in the layout.
        add(start, pos);
        start = pos + 1;
        ended = true;
        break;
      }
      if (text[pos] == '\r') {
        ++pos;
        continue;
      }
      const size_t len = Utf8CharLength(text, pos);
      size_t decoded = pos;
      const char32_t c = DecodeUtf8Char(text, decoded);
      // Noted before the width test, so the character that no longer fits can itself begin the
      // next line. Places after a blank are left to lastBlank.
      if (pos > start && before != U' ' && LineMayBreakBetween(before, c)) lastBreak = pos;
      before = c;
      // The first character of a line always stays on it.
      if (pos > start &&
          widthOf(std::string_view(text).substr(start, pos + len - start)) > usable) {
        // The later of the two possible places wins, which keeps as much as possible on the line.
        if (lastBreak != std::string::npos && (lastBlank == std::string::npos || lastBreak > lastBlank)) {
          add(start, lastBreak);
          start = lastBreak;
        } else if (lastBlank != std::string::npos && lastBlank > start) {
          add(start, lastBlank);
          // The blank at the break belongs to neither line. With room for four equally wide
          // characters, "ab cd" becomes "ab" and "cd", and the second line starts at offset 3.
          start = lastBlank + 1;
        } else {
          // A word longer than the line is cut before the character that does not fit. As that is
          // not the line's first character, each round moves forward and the loop ends.
          add(start, pos);
          start = pos;
        }
        while (start < n && text[start] == ' ') ++start;
        ended = true;
        break;
      }
      // Set after the width test, so a blank that itself does not fit is not used as the break.
      if (text[pos] == ' ') lastBlank = pos;
      pos += len;
    }
    if (!ended) {
      // The rest of the text fits and forms the last line.
      add(start, n);
      break;
    }
  }
  return lines;
}

Integer CountWrappedLines(const ITextMeasurer& measurer, const TKxFontSpec& font,
                          const std::string& text, Integer width) {
  auto widthOf = [&](std::string_view run) {
    return measurer.TextExtent(font, run).cx;
  };
  // Two units of the width are kept free. For a cell 100 wide, FitRow passes 96 and the text is
  // broken at 94.
  return Integer(BreakTextLines(text, width - 2, widthOf).size());
}

// --- TKxDYGObj -----------------------------------------------------------------------------------

TKxDYGObj::TKxDYGObj(TDataSave* storage, Integer col, Integer row)
    : col_(col), storage_(storage), row_(row) {
  // The history group stays open as long as the object lives, so the edits made through it are
  // undone together.
  if (IEditHistory* history = storage_->Book()->History())
    group_ = history->BeginGroup(std::string());
}

TKxDYGObj::~TKxDYGObj() {
  // The style object goes before the group is closed, while the group still covers whatever its
  // release does.
  style_.reset();
  if (group_)
    if (IEditHistory* history = storage_->Book()->History()) history->EndGroup();
}

std::string TKxDYGObj::GetText() const { return storage_->GetCellText(col_, row_); }

TKxCellStyle& TKxDYGObj::Style() {
  // Created on first use and then kept, so later calls work on the same style object.
  if (!style_) style_ = storage_->CreateCellStyle(col_, row_);
  return *style_;
}

void TKxDYGObj::SetTextEx(const std::string& text, bool force, bool parse) {
  // A read-only cell ignores the text without reporting anything.
  if (storage_->Sheet()->IsCellReadOnly(col_, row_)) return;
  const TRegionalSettings& rs = storage_->Book()->Settings();
  const Word f = Style().FormatId();
  // Text may become a date in a cell with format 0 or one that already has a date format; other
  // formats rule it out.
  const bool dateCandidate = f == 0 || IsDateTimeFormat(f);
  double when = 0;
  Int64 amount = 0;
  // A plain number stays a number even if it could also be read as a date.
  if (dateCandidate && TextToDateTime(text, when, rs) && !IsNumberText(text, rs)) {
    SetDateTime(when);
  } else if (f != 0 && !IsCurrencyFormat(f)) {
    storage_->SetCellText(col_, row_, parse, force, text);
  } else if (!TextToCurrency(text, amount, rs) || IsNumberText(text, rs)) {
    storage_->SetCellText(col_, row_, parse, force, text);
  } else {
    // The amount counts ten-thousandths: 125000 is stored as 12.5, without the currency sign that
    // was typed.
    storage_->SetCellTextParsed(col_, row_, DecimalText(double(amount) / 10000.0, rs));
    // A cell that already has a currency format keeps it.
    if (f == 0) Style().SetFormat(8);
  }
  // Comes after the text and its format are set, because the row height depends on the text as it
  // is shown.
  FitRow();
  storage_->Book()->Update();
}

void TKxDYGObj::SetDateTime(double value) {
  storage_->SetCellNumber(col_, row_, value);
  if (Style().FormatId() != 0) return;
  // Cut towards zero, so for negative values too the whole part is separated from the fraction.
  const double whole = value >= 0 ? std::floor(value) : std::ceil(value);
  // 0.75 has no whole part and gets the time format, 45000.5 the format with date and time, and
  // 45000 the date format.
  if (whole == 0)
    Style().SetFormat(fmtTime);
  else if (value != whole)
    Style().SetFormat(fmtDateTime);
  else
    Style().SetFormat(fmtShortDate);
}

void TKxDYGObj::Assign(TKxDYGObj& source) {
  // Lifted first, since SetTextEx would otherwise skip a cell whose style is read-only.
  Style().SetReadOnly(false);
  SetText(source.GetText());
  // Copied last, so that the source's format replaces one chosen while the text was entered and
  // its read-only flag is taken over.
  Style().Assign(source.Style());
}

void TKxDYGObj::FitRow() {
  TKxCustomBook* book = storage_->Book();
  TRect range;
  storage_->GetMergedRange(Point(col_, row_), range);
  // The width runs across the columns of the merged range, less 4 units. A range too narrow to
  // leave any room ends the fitting on the next line.
  Integer w = storage_->Header(0).Distance(range.Left, range.Right + 1) - 4;
  if (w <= 0) return;
  // Row heights are left alone while a file is being read.
  if (book->FormulaEngine() && book->FormulaEngine()->IsReadingFile()) return;
  TKxCellStyle& style = Style();
  // Without wrapping the text cannot need more lines, so the row keeps its height.
  if (!style.GetWordBreak()) return;
  const TFR* font = style.Working().Font;
  // A fill-aligned text is laid out on one line.
  Integer lines = style.GetHorzTextAlign() == haFILL
                      ? 1
                      : CountWrappedLines(book->Measurer(), book->Cache().FontSpec(*font),
                                          GetText(), w);
  TKxHeader& rows = storage_->Header(1);
  Integer h = font->TextHeight;
  // Empty text counts as one line. With a text height of 14 and a default row size of 20, one line
  // needs 20 and three lines need 42; the default size plays no part once the text wraps.
  if (lines <= 1) {
    lines = 1;
    h = std::max<Integer>(h, rows.DefaultSize());
  }
  rows.AutoSize(row_, rows.GetSize(row_), h * lines);
}

}  // namespace kx
