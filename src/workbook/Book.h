#pragma once
// The workbook: an ordered list of sheets and what they share (style cache, palette, event hub
// with its update lock, regional settings, text measurer), the sheet, and the cell object through
// which cells are read and written from outside the storage. The book is headless: nothing here
// paints or takes input.
//
// The formula engine and the edit history are reached through the interfaces IFormulaEngine and
// IEditHistory; a book without them stores formula text uncompiled and records nothing.
//
// Every text of the book is UTF-8: cell texts, the texts a cell shows, sheet names, formula texts
// and their string constants, defined names. A file's strings are UTF-16 and every letter of them
// is kept; only font names are ANSI (code page 936), as the documents' text styles hold them.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"
#include "workbook/CellStorage.h"
#include "workbook/StyleCache.h"

namespace kx {

class TKxBook;
class TKxCustomBook;

// The formula engine as the cells see it.
class IFormulaEngine {
 public:
  virtual ~IFormulaEngine() = default;
  // Compiles the formula text stored in the cell and sets the cell's kind and value (ckFormula
  // with the engine's record, or a text cell when the text does not compile).
  virtual void CompileCell(TDataSave& storage, Integer col, Integer row) = 0;
  virtual void ReleaseFormula(TFormulaRec* rec) = 0;
  // The formula's text as the cell's edit text shows it, without the leading "=".
  virtual std::string FormulaText(TFormulaRec* rec) = 0;
  // What a shown cell displays: the formula's value (formatted under the cell's format), or
  // its text when formulas are shown.
  virtual std::string DisplayText(TFormulaRec* rec, bool /*formatted*/) { return FormulaText(rec); }
  // Whether what DisplayText gives is a number, which the sheet aligns as one: a number result,
  // whatever its format makes of it ("1,234.00", "50%"), and not a text result that reads as a
  // number. TextReadsAsNumber (whether the shown text reads as a number) decides where the
  // engine does not know.
  virtual bool ShowsNumber(TFormulaRec* /*rec*/, bool textReadsAsNumber) { return textReadsAsNumber; }
  // A copy of a formula record for a cell of another storage (sheet assignment).
  virtual TFormulaRec* CopyFormula(TFormulaRec* rec, TDataSave& target, Integer col,
                                   Integer row) = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual void RecalculateAll() = 0;
  virtual Integer RecordCount() const = 0;
  // True while a file is read (the engine's quiet flag).
  virtual bool IsReadingFile() const = 0;
  virtual void Clear() = 0;
  virtual void SheetDeleted(Integer index) = 0;
  // References move after whole columns or rows of a sheet were deleted or inserted.
  virtual void CellsDeleted(TKxBook& sheet, const TRect& rect, TShiftKind kind) = 0;
  virtual void CellsInserted(TKxBook& sheet, const TRect& rect, TShiftKind kind) = 0;
};

// The edit history as the storage and the cell objects see it.
class IEditHistory {
 public:
  virtual ~IEditHistory() = default;
  virtual bool IsRecording() const = 0;
  // Called before the cell changes.
  virtual void RecordCellChange(TDataSave& storage, Integer col, Integer row) = 0;
  virtual void RecordDelete(TDataSave& storage, const TRect& rect, TShiftKind kind) = 0;
  virtual void RecordInsert(TDataSave& storage, const TRect& rect, TShiftKind kind) = 0;
  virtual void RecordMerge(TDataSave& storage, const TRect& rect, bool merge) = 0;
  // A group opened by a cell object or a clear; returns False when nothing was opened.
  virtual bool BeginGroup(const std::string& caption) = 0;
  virtual void EndGroup() = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  // Sheets are about to be released: steps that refer to them must never be replayed.
  virtual void SheetsReleased() = 0;
  // Undoes or redoes Count top-level steps (-1: all).
  virtual void Undo(Integer) {}
  virtual void Redo(Integer) {}
};

// The book's event hub and update lock.
class TKxGCZ {
 public:
  explicit TKxGCZ(TKxCustomBook* book) : book_(book) {}
  Integer Lock() { return ++lock_; }
  Integer Unlock() {
    if (lock_ > 0) --lock_;
    return lock_;
  }
  bool IsLocked() const { return lock_ > 0; }
  Integer LockCount() const { return lock_; }

  void SelectionChanging(TKxBook* sheet, const TPoint& cell, bool& allow);
  void PageChanging(Integer index, bool& allow);
  void CellChanged(TKxBook* sheet, Integer col, Integer row);
  void SelectionChanged(TKxBook* sheet, const TRect& oldRect, const TRect& newRect);
  void SheetRenaming(TKxBook* sheet, std::string& name);
  void HeaderSizeChanging(TKxBook* sheet, Byte kind, Word& size, Integer index);
  void HeaderVisibilityChanged(TKxBook* sheet, Byte kind, bool visible, Integer index);
  void HeaderEntryChanged(TKxBook* sheet, Byte kind, Integer index);
  void BeforeClear(TKxBook* sheet, const TRect& rect, bool& allow, bool& withFormats);
  void AfterClear(TKxBook* sheet, const TRect& rect);
  void BeforeMerge(TKxBook* sheet, const TRect& rect, bool& merge);
  void DefaultStyleChanged(const TStyleRec& oldRec, const TStyleRec& newRec);
  void HistoryChanged();
  // Not lock-tested: a handler may move the new scroll position.
  void ScrollChanging(TKxBook* sheet, Integer& firstCol, Integer& firstRow);
  void EditStarting(TKxBook* sheet, Integer col, bool& allow, Integer row);
  void EditEnded(TKxBook* sheet);

 private:
  TKxCustomBook* book_;
  Integer lock_ = 0;
};

// Optional book events (nothing in the system assigns them; tests do).
struct TKxBookEvents {
  std::function<void(TKxBook*, const TPoint&, bool&)> OnSelectionChanging;
  std::function<void(TKxCustomBook*, Integer, bool&)> OnPageChanging;
  std::function<void(TKxBook*, Integer, Integer)> OnCellChanged;
  std::function<void(TKxBook*, const TRect&, const TRect&)> OnSelectionChanged;
  std::function<void(TKxBook*, std::string&)> OnSheetRenaming;
  std::function<void(TKxBook*, Byte, Word&, Integer)> OnHeaderSizeChanging;
  std::function<void(TKxBook*, Byte, bool, bool, Integer)> OnHeaderVisibilityChanged;
  std::function<void(TKxBook*, const TRect&, bool&, bool&)> OnBeforeClear;
  std::function<void(TKxBook*, const TRect&)> OnAfterClear;
  std::function<void(TKxBook*, const TRect&, bool&, bool)> OnBeforeMerge;
  std::function<void(const TStyleRec&, const TStyleRec&)> OnDefaultStyleChanged;
  std::function<void()> OnHistoryChanged;
  std::function<void(TKxBook*, Integer&, Integer&)> OnScrollChanging;
  std::function<void(TKxBook*, Integer, bool&, Integer)> OnEditStarting;
  std::function<void(TKxBook*)> OnEditEnded;
  std::function<void(TKxCustomBook*)> OnCalculated;
  // The refusal of a shift through merged ranges (a message box in a shown book).
  std::function<void(const std::string&)> OnRefusal;
};

// The book's own font (the default style's font).
struct TKxBookFont {
  std::string Name = "MS Sans Serif";  // UTF-8
  Integer Size = 8;
  Byte Style = 0;
  Byte Charset = 1;
  TKxColor Color = 0xFF000008;  // the window text colour
};

// What the last read of a file left out because the file was damaged there: records of a sheet
// that could not be read (a cell, a row, a merged range) and cells naming a shared string that
// the file's string table does not hold. Each is named by its cell (Sheet1!B3) where the record
// gives it, else by its sheet; the first kMaxPlaces are kept.
struct TBookReadLosses {
  static constexpr size_t kMaxPlaces = 100;
  Integer DamagedRecords = 0;
  std::vector<std::string> DamagedPlaces;
  Integer MissingStrings = 0;
  std::vector<std::string> MissingStringCells;
  bool Any() const { return DamagedRecords > 0 || MissingStrings > 0; }
};

// What the last read of a file says of the file beyond its cells, for a reader of its records:
// whether it counts dates from 1904 (its cells' dates were moved to the 1900 system, which counts
// 1,462 days more), and the code page of its 8-bit texts (an older BIFF5 workbook's).
struct TBookFileFacts {
  bool Date1904 = false;
  Integer ByteCodePage = 1252;
};

class TKxCustomBook {
 public:
  // Settings are copied; the measurer must outlive the book (nil: fixed metrics).
  explicit TKxCustomBook(const TRegionalSettings& settings = DefaultRegionalSettings(),
                         const ITextMeasurer* measurer = nullptr);
  virtual ~TKxCustomBook();
  TKxCustomBook(const TKxCustomBook&) = delete;
  TKxCustomBook& operator=(const TKxCustomBook&) = delete;

  virtual void AddPageObject(std::unique_ptr<TKxBook> sheet);
  virtual TKxBook* AddPage(const std::string& name);
  // Factories: a descendant substitutes its own parts.
  virtual std::unique_ptr<TKxBook> CreateSheet();
  virtual std::unique_ptr<TDataSave> CreateStorage(TKxBook* sheet);
  virtual std::unique_ptr<TKxHeader> CreateHeader(TDataSave* storage, Word size, Byte kind);
  virtual void Changed();
  virtual void Recalculate();
  virtual void Update();
  // A shown book lays out and shows the sheet that became active.
  virtual void PageActivated(TKxBook*) {}

  void ClearPages();
  TKxBook* GetPage(Integer index) const;
  TKxBook* ActivePage() const { return GetPage(activePage_); }
  Integer ActivePageIndex() const { return activePage_; }
  void SetActivePage(Integer index);
  Word PageCount() const { return Word(pages_.size()); }
  void SetPageCount(Word count);
  Integer IndexOfPage(const TKxBook* sheet) const;
  Integer BeginUpdate();
  Integer EndUpdate();
  void Assign(const TKxCustomBook& source);

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  bool Loading() const { return loading_; }
  void SetLoading(bool value) { loading_ = value; }
  bool R1C1() const { return rcs_; }
  void SetR1C1(bool value);
  Word DefaultColWidth() const { return defaultColWidth_; }
  Word DefaultRowHeight() const { return defaultRowHeight_; }
  Byte GeneralDigits() const { return generalDigits_; }
  bool ShowFormulasDefault() const { return showFormulasDefault_; }
  bool ShowGridDefault() const { return showGridDefault_; }

  TKxGCZ& Hub() { return hub_; }
  TMODECache& Cache() { return *cache_; }
  const TMODECache& Cache() const { return *cache_; }
  TKxPalette& Palette() { return palette_; }
  const TKxPalette& Palette() const { return palette_; }
  void SetPalette(const TKxPalette& palette) { palette_ = palette; }
  const TRegionalSettings& Settings() const { return settings_; }
  const ITextMeasurer& Measurer() const { return *measurer_; }
  const TKxBookFont& Font() const { return font_; }
  // Replaces the default record (read from a file): its fields, font and the default style.
  void SetDefaultStyleRecord(const TStyleRec& rec);

  IFormulaEngine* FormulaEngine() const { return formulas_.get(); }
  void SetFormulaEngine(std::unique_ptr<IFormulaEngine> engine) { formulas_ = std::move(engine); }
  IEditHistory* History() const { return history_.get(); }
  void SetHistory(std::unique_ptr<IEditHistory> history) { history_ = std::move(history); }

  TKxBookEvents Events;
  // Set by each read of a file (cleared when it starts).
  TBookReadLosses ReadLosses;
  TBookFileFacts FileFacts;
  // When set, asked by a read of a file before the whole of it is read: Sheet (the book's page)
  // and the rows and columns that its cells holding a value reach so far, or that its
  // DIMENSIONS record claims (the claim is confirmed by its cells before it counts). False stops
  // the read (EXlsTooLarge), so that a book too large for its reader is refused at its cost.
  std::function<bool(Integer sheet, Integer rows, Integer cols)> ReadSizeCheck;

 protected:
  std::vector<std::unique_ptr<TKxBook>> pages_;
  Integer activePage_ = 0;

 private:
  void ReleaseSheetsFrom(size_t first);

  Word defaultColWidth_ = 85;
  Word defaultRowHeight_ = 20;
  Byte generalDigits_ = 2;
  bool readOnly_ = false;
  bool modified_ = false;
  bool loading_ = false;
  bool rcs_ = false;
  bool showFormulasDefault_ = false;
  bool showGridDefault_ = true;
  TRegionalSettings settings_;
  const ITextMeasurer* measurer_;
  TKxBookFont font_;
  TKxGCZ hub_;
  TKxPalette palette_;
  std::unique_ptr<TMODECache> cache_;
  std::unique_ptr<IFormulaEngine> formulas_;
  std::unique_ptr<IEditHistory> history_;
};

class TBook : public TKxCustomBook {
 public:
  // A new book with one sheet "Sheet1".
  static std::unique_ptr<TBook> Create(const TRegionalSettings& settings = DefaultRegionalSettings(),
                                       const ITextMeasurer* measurer = nullptr);
  void DeletePage(Integer index);

 protected:
  using TKxCustomBook::TKxCustomBook;
};

// One sheet of a book.
class TKxBook {
 public:
  explicit TKxBook(TKxCustomBook* book);
  virtual ~TKxBook();
  TKxBook(const TKxBook&) = delete;
  TKxBook& operator=(const TKxBook&) = delete;
  // Second construction step: creates the storage through the book's factory.
  void Init();

  virtual bool IsCellReadOnly(Integer col, Integer row);
  virtual void CellsChanged(const TRect& rect);
  virtual void Assign(const TKxBook& source);
  virtual void ClearAll();
  virtual std::unique_ptr<TKxDYGObj> GetCellObject(Integer col, Integer row);
  // The view of a shown sheet follows these (a headless sheet has none).
  virtual void RefreshView() {}
  virtual void ViewCellChanged(Integer, Integer) {}
  virtual void ViewSelectionChanged() {}
  virtual void ViewHeaderChanged(Byte, Integer) {}

  void Clear(const TRect& rect, bool withFormats);
  // The text a cell shows: a formula cell its result (an error as the error's text), a number
  // or a number text outside the text format in the cell's number format, any other cell its
  // text. ColorIndex is the colour the number format asks for (-1 none); Number tells whether
  // the text shows a number.
  std::string ShownText(Integer col, Integer row, Integer& colorIndex, bool& number) const;
  TKxHeader& ColHeader() { return storage_->Header(0); }
  TKxHeader& RowHeader() { return storage_->Header(1); }
  const std::string& Name() const { return storage_->Name(); }
  void SetName(std::string name);
  Integer UsedColCount() const { return storage_->UsedColCount(); }
  Integer UsedRowCount() const { return storage_->UsedRowCount(); }
  void MergeCells(const TRect& rect, bool merge);
  // Deleting and inserting cells; for whole columns and rows the formula engine moves references.
  void DeleteCells(const TRect& rect, TShiftKind kind);
  void InsertCells(const TRect& rect, TShiftKind kind);

  // The file reader's and writer's page interface.
  void SetHeaderEntry(Byte kind, Integer index, Word size, bool visible);
  void SetDefaultSize(Byte kind, Word size);
  void SetCapacity(Integer cols, Integer rows) { storage_->SetCapacity(cols, rows); }
  void SetDisplay(const TRect& selection, bool showFormulas, bool showGrid, bool showHeaders);
  std::unique_ptr<TKxDYGObj> GetCell(Integer col, Integer row) { return GetCellObject(col, row); }

  TDataSave& Storage() { return *storage_; }
  const TDataSave& Storage() const { return *storage_; }
  TKxCustomBook* Book() const { return book_; }
  bool Shown() const { return shown_; }
  void SetShown(bool shown) { shown_ = shown; }

  bool ShowGrid = true;
  bool ShowHeaders = true;
  bool ShowFormulas = false;
  // The cells the sheet prints (its print area), inclusive; Left below 0 for none. A sheet written
  // from a table prints the whole table, its empty rows and columns too, which no cell's content
  // or look marks. Read only from a book this program's writer wrote: another program's print
  // area is its own choice and may reach over formatted empty cells beyond the data.
  TRect PrintArea{-1, -1, -1, -1};

 private:
  TKxCustomBook* book_;
  std::unique_ptr<TDataSave> storage_;
  bool shown_ = false;
};

// One line of a wrapped text: a run of its bytes, trailing blanks dropped.
struct TTextLine {
  size_t Start = 0;
  size_t Length = 0;
};
// Wraps text (UTF-8) into Usable pixels as cells wrap it: a line feed ends a line, carriage returns
// are skipped; a line that overflows breaks at its last blank, else before the character that
// did not fit, and takes at least one character, so that a character wider than the cell still
// moves the wrap on. WidthOf measures a run of the text.
std::vector<TTextLine> BreakTextLines(const std::string& text, Integer usable,
                                      const std::function<Integer(std::string_view)>& widthOf);
// Counts the lines that text takes in a cell Width pixels wide (two pixels of it are margin).
Integer CountWrappedLines(const ITextMeasurer& measurer, const TKxFontSpec& font,
                          const std::string& text, Integer width);

// A short-lived handle on one cell: reads and writes its text and hands out its style.
class TKxDYGObj {
 public:
  TKxDYGObj(TDataSave* storage, Integer col, Integer row);
  virtual ~TKxDYGObj();
  TKxDYGObj(const TKxDYGObj&) = delete;
  TKxDYGObj& operator=(const TKxDYGObj&) = delete;

  std::string GetText() const;
  TKxCellStyle& Style();
  void SetText(const std::string& text) { SetTextEx(text, false, true); }
  void SetTextEx(const std::string& text, bool force, bool parse);
  void SetDateTime(double value);
  virtual void Assign(TKxDYGObj& source);
  Integer Col() const { return col_; }
  Integer Row() const { return row_; }

 private:
  void FitRow();

  Integer col_;
  bool group_ = false;
  std::unique_ptr<TKxCellStyle> style_;
  TDataSave* storage_;
  Integer row_;
};

}  // namespace kx
