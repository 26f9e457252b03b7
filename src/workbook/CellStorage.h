#pragma once
// Cell storage of one sheet: the cell records (column-major), the used extent, the selection,
// the sheet's name, its headers and its merged ranges.
#include <array>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Types.h"
#include "workbook/Header.h"

namespace kx {

class TKxBook;
class TKxCustomBook;
class TKxDYGObj;
class TKxCellStyle;
class TMODECache;
struct TStyleRec;
class TFormulaRec;  // owned by the formula engine

// ckText is a text as typed, read as the number, date or truth value it may spell; ckString a
// text that is a text whatever it spells (a file's text cell: an ID number or "TRUE" stays the
// text); ckError an error value, its Text the error's name ("#N/A").
enum TCellKind : Byte { ckText = 0, ckFormula = 1, ckNumber = 2, ckObject = 3, ckString = 4, ckError = 5 };

// The value of a cell, tagged by what it holds: nothing (text cells), a number, the formula
// engine's record of a formula, or an owned object.
class TCellValue {
 public:
  TCellValue() = default;
  static TCellValue Number(double v) { TCellValue c; c.v_ = v; return c; }
  static TCellValue Formula(TFormulaRec* rec) { TCellValue c; c.v_ = rec; return c; }
  static TCellValue Object(std::shared_ptr<void> obj) { TCellValue c; c.v_ = std::move(obj); return c; }
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(v_); }
  double AsNumber() const { auto p = std::get_if<double>(&v_); return p ? *p : 0.0; }
  TFormulaRec* AsFormula() const { auto p = std::get_if<TFormulaRec*>(&v_); return p ? *p : nullptr; }
  bool IsZero() const { return IsEmpty() || (std::holds_alternative<double>(v_) && AsNumber() == 0); }
  friend bool operator==(const TCellValue& a, const TCellValue& b) { return a.v_ == b.v_; }
  friend bool operator!=(const TCellValue& a, const TCellValue& b) { return !(a == b); }

 private:
  std::variant<std::monostate, double, TFormulaRec*, std::shared_ptr<void>> v_;
};

struct TCellRec {
  std::string Text;  // UTF-8
  TStyleRec* Style = nullptr;
  TCellKind Kind = ckText;
  TCellValue Value;

  // A sheet holds its records by the hundred thousand: they come from the item pool.
  static void* operator new(std::size_t size) { return AllocateItemBlock(size); }
  static void operator delete(void* block, std::size_t size) noexcept { FreeItemBlock(block, size); }
};

using TRects = std::vector<TRect>;

enum TShiftKind : Byte { skLeftRight = 0, skUpDown = 1, skColumns = 2, skRows = 3 };

class TDataSave;

// The row slots of one column. Slots live in blocks of BlockRows that are allocated when a record
// is stored in them, so that memory follows the records present and not the highest row used: a
// single cell far down a sheet costs one block. A lookup is one search among the column's blocks
// and one array index.
class TRowSlots {
 public:
  static constexpr Integer BlockRows = 256;
  using TSlot = std::unique_ptr<TCellRec>;

  TCellRec* Get(Integer row) const;
  // The slot of Row, allocating its block.
  TSlot& Ref(Integer row);
  // The slot of Row when its block exists, else nil.
  TSlot* Find(Integer row);
  TSlot Take(Integer row);
  // Stores Rec (nil empties the slot without allocating a block).
  void Put(Integer row, TSlot rec);
  // Calls F(row, slot) for every record present in rows From..To-1, in row order.
  template <class F>
  void ForEach(Integer from, Integer to, F f) const {
    if (from < 0) from = 0;
    for (auto it = blocks_.lower_bound(from / BlockRows); it != blocks_.end(); ++it) {
      const Integer base = it->first * BlockRows;
      if (base >= to) break;
      for (Integer i = 0; i < BlockRows; ++i) {
        const Integer row = base + i;
        if (row < from) continue;
        if (row >= to) break;
        TSlot& slot = (*it->second)[size_t(i)];
        if (slot) f(row, slot);
      }
    }
  }
  void Clear() { blocks_.clear(); }
  // Slots held in allocated blocks.
  Integer SlotCount() const { return Integer(blocks_.size()) * BlockRows; }

 private:
  using TBlock = std::array<TSlot, BlockRows>;
  std::map<Integer, std::unique_ptr<TBlock>> blocks_;
};

// The merged ranges of a sheet. Ranges are held with exclusive far edges (Right and Bottom one
// past the last cell); the operations that take or give cells use inclusive edges.
class TMCellsSaver {
 public:
  explicit TMCellsSaver(TDataSave* owner) : owner_(owner) {}
  virtual ~TMCellsSaver() = default;
  virtual void Assign(const TMCellsSaver& source);

  Integer Count() const { return Integer(ranges_.size()); }
  // Stored form (exclusive far edges).
  const TRect& Range(Integer index) const { return ranges_[size_t(index)]; }
  void Add(const TRect& range);  // inclusive
  void AddRanges(const TRects& ranges);  // inclusive
  void Delete(Integer index);
  void Clear() { ranges_.clear(); }
  bool FindAt(const TPoint& cell, TRect& range) const;  // inclusive result
  bool Intersects(const TRect& rect) const;              // inclusive
  void RangesIn(const TRect& rect, TRects& out) const;   // inclusive
  bool FirstCutting(const TRect& rect, Integer& index) const;
  void Expand(const TRect& corners, TRect& out) const;   // inclusive
  void RemoveInside(const TRect& rect);                  // inclusive
  void Resize(Integer index, Integer dCols, Integer dRows);
  void OffsetRange(Integer index, Integer dCols, Integer dRows);
  void MarkCells(const TRect& range, bool merged);       // inclusive
  void Merge(const TRect& rect, bool merge);             // inclusive
  // Rect in stored form.
  void AdjustForInsert(const TRect& rect, TShiftKind kind);
  void AdjustForDelete(const TRect& rect, TShiftKind kind);
  void GetRanges(TRects& out) const { out = ranges_; }
  void SetRanges(const TRects& ranges, TRects& old);
  void GetRangesInclusive(TRects& out) const;

 private:
  TDataSave* owner_;
  TRects ranges_;
};

class TDataSave {
 public:
  explicit TDataSave(TKxBook* sheet);
  virtual ~TDataSave();
  TDataSave(const TDataSave&) = delete;
  TDataSave& operator=(const TDataSave&) = delete;

  virtual void GetCell(Integer col, Integer row, TCellRec& rec) const;
  virtual void PutCell(Integer col, Integer row, const TCellRec& rec);
  virtual void SetActiveCol(Integer col);
  virtual void SetActiveRow(Integer row);
  virtual void Assign(const TDataSave& source);
  virtual void CellRect(Integer firstCol, Integer firstRow, Integer col, Integer row, bool withMerge,
                        TRect& rect) const;
  virtual void ExpandToMerged(const TRect& corners, TRect& rect) const;
  virtual void ClearAll();
  virtual void ClearRange(TRect rect, bool withFormats);
  virtual void MoveCells(Integer destCol, Integer srcCol, Integer srcRow, Integer destRow,
                         Integer count, bool clearSource);
  virtual std::unique_ptr<TKxDYGObj> CreateCellObject(Integer col, Integer row);
  virtual void DeleteCells(TRect rect, TShiftKind kind);
  virtual void InsertCells(TRect rect, TShiftKind kind);
  virtual Integer UsedColCount() const;
  virtual Integer UsedRowCount() const;
  virtual void MergeCells(const TRect& rect, bool merge);
  virtual void SetCapacity(Integer cols, Integer rows);

  bool GetMergedRange(const TPoint& cell, TRect& rect) const;
  // The record at Col, Row in place (the default record where none is), without the copy that
  // GetCell makes: valid until the sheet changes.
  const TCellRec& CellAt(Integer col, Integer row) const {
    const TCellRec* slot = Slot(col, row);
    return slot ? *slot : default_;
  }
  std::string GetCellText(Integer col, Integer row) const { return CellText(CellAt(col, row)); }
  // The edit text of Rec, a record of this sheet.
  std::string CellText(const TCellRec& rec) const;
  // The text Rec, a record of this sheet, shows: a formula cell its result (an error as the
  // error's text), a number or a number text outside the text formats in the cell's number
  // format, a text under a format with a text section as that section shows it, any other cell
  // its text. ColorIndex is the colour the number format asks for (-1 none); Number tells
  // whether the text shows a number.
  std::string ShownText(const TCellRec& rec, Integer& colorIndex, bool& number) const;
  void SetCellText(Integer col, Integer row, bool parse, bool force, const std::string& text);
  void SetCellTextParsed(Integer col, Integer row, const std::string& text) {
    SetCellText(col, row, true, false, text);
  }
  void SetCellNumber(Integer col, Integer row, double value);
  // Stores Text as a value of KIND (ckString or ckError) as it stands: no formula, number or
  // percent recognition.
  void SetCellValueText(Integer col, Integer row, TCellKind kind, const std::string& text);
  void SetCellStyleRec(Integer col, Integer row, TStyleRec* style);
  std::unique_ptr<TKxCellStyle> CreateCellStyle(Integer col, Integer row);
  // A cell whose text is a formula: trimmed longer than one character, starting with "=", no "#".
  static bool IsFormulaText(const std::string& text);

  const TRect& GetSelection() const { return selection_; }
  void SetSelection(const TRect& rect);
  Integer ActiveCol() const { return selection_.Left; }
  Integer ActiveRow() const { return selection_.Top; }
  Byte SelectionKind() const { return selectionKind_; }

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  TKxHeader& Header(Integer kind) { return kind == 0 ? *colHeader_ : *rowHeader_; }
  const TKxHeader& Header(Integer kind) const { return kind == 0 ? *colHeader_ : *rowHeader_; }
  Integer ColUsedRows(Integer col) const;
  Integer UsedColumns() const { return usedCols_; }
  Integer UsedRows() const { return usedRows_; }
  Integer AllocatedColumns() const { return Integer(cols_.size()); }
  // The row capacity (a bound on the rows written so far, not memory held).
  Integer AllocatedRows() const { return allocRows_; }
  // Cell slots held in memory over all columns.
  Integer AllocatedSlots() const;
  Integer SheetIndex() const;
  bool IsCellEmpty(Integer col, Integer row) const;
  bool SameCell(const TCellRec& a, const TCellRec& b) const;
  void RecordCellUndo(Integer col, Integer row);
  void MarkModified();
  TMCellsSaver& Merged() { return merged_; }
  const TMCellsSaver& Merged() const { return merged_; }
  TKxBook* Sheet() const { return sheet_; }
  TKxCustomBook* Book() const;
  TMODECache& Cache() const;
  const TCellRec& DefaultRecord() const { return default_; }

 private:
  struct TColumn {
    Integer UsedRows = 0;
    TRowSlots Rows;
  };
  TCellRec* Slot(Integer col, Integer row) const;
  void FreeRecord(std::unique_ptr<TCellRec>& slot, bool releaseStyle);
  void ReleaseValue(TCellRec& rec);
  bool MergedInBand(const TRect& rect, TShiftKind kind) const;
  void Refuse();
  void RaiseCellChanged(Integer col, Integer row);
  bool IsContentFree(Integer col, Integer row, const TCellRec& rec) const;

  std::string name_;
  Integer allocRows_ = 0;
  Integer colGrowth_ = 10;
  std::vector<TColumn> cols_;
  Integer usedCols_ = 0;
  TCellRec default_;
  std::unique_ptr<TKxHeader> colHeader_, rowHeader_;
  bool reentry_ = false;
  bool bulk_ = false;
  Integer usedRows_ = 0;
  TMCellsSaver merged_;
  TKxBook* sheet_;
  Integer rowGrowth_ = 1000;
  TRect selection_;
  Byte selectionKind_ = 0;
};

}  // namespace kx
