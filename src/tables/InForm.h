#pragma once
// The table item TInForm (style number -60): a rectangular grid of rows whose positions hold
// cells, every cell a formatted sub-document of its own. This header holds the data model (table,
// row list, row, cell and the owned-document base of cells), the stored form's component classes,
// the layout state and the operations of layout, painting and the cell selection.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KxErrors.h"
#include "core/KxLists.h"
#include "document/layout/PrintSlices.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "document/view/Background.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"
#include "tables/TableSize.h"

namespace kx {

class TInForm;
class TD;
class TInFormRows;
class TInFormRowAll;
class TInFormCell;

enum TInFormPara : Byte {
  fpEditing, fpRowSize, fpColSize, fpRowFocus, fpColFocus, fpKillFocus, fpWriteCellBW,
  fpAutoSize, fpLostCBorder, fpOTurn, fpCellDBound, fpForgetValueW, fpForgetValueH,
};
using TInFormParas = Cardinal;  // bit n = element n
constexpr TInFormParas fpBit(TInFormPara p) { return TInFormParas(1) << p; }

enum TInFormPrintPara : Byte { fppNotAllEdge, fppHorBreak, fppTransparent };
using TInFormPrintParas = Cardinal;
constexpr TInFormPrintParas fppBit(TInFormPrintPara p) { return TInFormPrintParas(1) << p; }

enum TInFormBoundAspec : Byte { baColor1, baColor2, baColorBest, baColor4, baColor5, baColorUse };
enum TInFormTextVA : Byte { vaTop, vaCenter, vaBottom, vaDefault };
enum TCellType : Byte { ctText, ctCheckBox, ctCombo, ctDate, ctTime, ctTree, ctError };

KX_DECLARE_EXCEPTION(EInFormError, Exception)

// Flags word of a table.
enum : Word {
  ifAttached = 0x0001,
  ifEditorRoot = 0x0002,
  ifChanged = 0x0004,
  ifPaddingChanged = 0x0008,
  ifSizingRow = 0x0010,
  ifSizingVariant = 0x0020,
  ifNew = 0x0040,
  ifReplacingEditor = 0x0080,
  ifCellSelection = 0x0100,
  ifWidthsOnly = 0x0200,  // a layout places the columns and cells' widths, not their content
};

// Cell state bits (TkxCusRichValue::State of a cell).
enum : Cardinal {
  kxcsSelected = 0x80,          // painted as inside the selection
  kxcsLaidOutByTable = 0x1000,  // the table is laying the cell out
  kxcsDeselecting = 0x2000,
  kxcsStopping = 0x4000,
};

// The kinds of table undo records.
enum class TTableUndoKind : Byte {
  TUpSetCellInteger,      // a cell's InnerWidth or InnerHeight (PropName, OldValue)
  TUpSetInteger,          // a cell's format (FormatCell holds the old one)
  TCancleSpanOper,        // a cell's ColSpan (WhichSpan 1) or RowSpan (OldValue)
  TUpMerge,               // a merged block (Terms hold the absorbed cells)
  TmUndoSplit,            // a spanning cell given a cell for each spanned column or row
  TUpInsertNoAssignCell,  // nil positions in a block of rows
  TUpAddCell,             // one new cell
  TUpNewRow,              // Count new rows at Index
  TUpWasteNullCell,       // the cells of a block freed to nil
  TCancelSpecialCells,    // a cell spanning Count columns over freed positions
  TCancelCellSplitOnH,    // a spanning cell split at row SplitAt
  TCancelCellSplitOnV,    // a spanning cell split at column SplitAt
  TCancelDeleRow,         // rows taken out (HeldRows)
  TCancelDeleCol,         // columns taken out (Cells)
  TUpSetTableInteger,     // an integer property of the table (PropName, OldValue)
  TUpSetBorders,          // a cell's nine line flags (OldValue, one bit each)
  TUpSetBackgroundP,      // a cell's (Row -1: the table's) background picture (Picture)
  TCancelCellEmpty,       // cells replaced by empty ones (Terms hold the old cells)
};
const char* TableUndoKindName(TTableUndoKind kind);

// One record of a table change, kept by the editor's undo stack to take the change back. Kind
// names the change; the fields that kind uses are set, and the cells and rows a change removed
// from the grid are held here (owned) until the record is freed. Direction names the step that
// applying the record does: a change records Direction 0 (applying takes it back); applying a
// record records the same kind with the other Direction (ApplyTableUndoRecord).
struct TUpMergeTerm {
  Integer Row = 0, Col = 0;
  Integer ItemCount = 0;  // items the absorbed cell gave to the top-left cell
  TInFormCell* Cell = nullptr;
};
class TTableUndoRecord {
 public:
  explicit TTableUndoRecord(TTableUndoKind kind) : Kind(kind) {}
  TTableUndoRecord(const TTableUndoRecord&) = delete;
  TTableUndoRecord& operator=(const TTableUndoRecord&) = delete;
  ~TTableUndoRecord();
  TTableUndoKind Kind;
  Integer ItemIndex = -1;
  Byte AffectsWidth = 1, AffectsLayout = 1;
  Byte Direction = 0;
  Integer Row = -1, Col = -1;        // the cell or the block's top-left position
  Integer Index = -1, Count = 0;     // rows or columns inserted or deleted
  Integer RowCount = 0, ColCount = 0;
  Integer WhichSpan = 0;             // TCancleSpanOper: 1 ColSpan, 0 RowSpan
  Integer OldValue = 0;              // old span, old property value
  std::string PropName;              // TUpSetCellInteger
  Integer OldColSpan = 1, OldRowSpan = 1, OldInnerWidth = 0, OldInnerHeight = 0;
  Integer SplitAt = -1;              // the split row or column
  bool ResizeSpanning = false;
  bool SplitCols = false, SplitRows = false;
  bool TopLeftWasEmpty = false;      // TUpMerge: the top-left cell's lone empty item was dropped
  std::vector<TUpMergeTerm> Terms;
  std::vector<TInFormCell*> Cells;   // held cells, owned
  std::vector<TInFormRows*> HeldRows;  // held rows with their cells, owned
  TInFormCell* FormatCell = nullptr;   // TUpSetInteger: the old format, owned
  std::unique_ptr<TGraphic> Picture;   // TUpSetBackgroundP: the old picture (none: no picture)
};

// Applies a record to the table at its item index in Doc: does the step its Direction names
// and records the inverse through the table's recorder (when it records). A record whose item
// index names no table raises EInvalidCast.
void ApplyTableUndoRecord(TkxCustomValue& doc, TTableUndoRecord& record);

// Where a table's changes are recorded: the editor's undo stack implements it.
class TTableUndoRecorder {
 public:
  virtual ~TTableUndoRecorder() = default;
  // A step of kind 13 opens and the undo group counter rises; EndGroup lowers it.
  virtual void BeginGroup() = 0;
  virtual void EndGroup() = 0;
  // Brackets the records of an insertion or deletion as one change of the table item.
  virtual void UpdateBracket(Integer itemIndex, bool open) = 0;
  // The record joins the open step; the recorder owns it from now on.
  virtual void Add(std::unique_ptr<TTableUndoRecord> record) = 0;
};

// The in-place editor of a table cell as the table sees it: an editor control placed over the
// cell, into whose document the cell's items have moved. The editor library implements it.
class TCellEditorLink {
 public:
  virtual ~TCellEditorLink() = default;
  virtual TWinControl* GetControl() = 0;
  // The editor's document value: the cell's live content while the editor is open.
  virtual TkxCusRichValue* GetDocument() = 0;
  virtual TInFormCell* GetCell() const = 0;
  virtual Integer GetRow() const = 0;
  virtual Integer GetCol() const = 0;
  // The left button went down inside the editor and started a cell selection.
  virtual bool IsMouseDownInside() const = 0;
  // Laid-out height of the editor's content without the cell padding.
  virtual Integer GetContentHeight() = 0;
  // The editor shows only part of its content (taller than the cell, or the height cut).
  virtual bool IsContentCut() const = 0;
  virtual void GetSelectionBounds(Integer& startItem, Integer& startOffset, Integer& endItem,
                                  Integer& endOffset) = 0;
  virtual void SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                                  Integer endOffset) = 0;
  // The block-selection look (the style sheet's selection colour) on or off.
  virtual void SetBlockSelected(bool on) = 0;
  // The cell's colour, transparency and padding taken again; placed over the cell again.
  virtual void TakeCellLook() = 0;
  virtual void PlaceOverCell() = 0;
  // A mouse press handed on from the table, in the editor's client coordinates.
  virtual void PressAt(Integer button, Integer shift, Integer x, Integer y) = 0;
  // Closes the editor: Keep moves the content back with layout (else the table is going).
  virtual void Close(bool keep) = 0;
  // Hands the editor's undo and redo steps to the host document's stacks.
  virtual void MoveHistoryToHost(bool closing) = 0;
  // The host's link numbering reaches the edited cell: its links are numbered from First; the
  // answer is the number after them.
  virtual Integer NumberHotLinks(Integer first) = 0;
};

// The hidden formatting editor of TInForm::FormatCells as the table sees it: each cell's content
// goes through it, the command runs over all of it and it comes back; the steps it made are kept
// for the host's undo (one record for all the cells, joining the host's open step at Finish).
class TCellFormatter {
 public:
  virtual ~TCellFormatter() = default;
  // Runs the command over the whole content of the cell at (Row, Col); True when it changed.
  virtual bool FormatCell(Integer row, Integer col, TInFormCell& cell) = 0;
  virtual void Finish() = 0;
};

// Options of opening the in-place editor (TInForm::ActivateCellEditor).
enum : Cardinal {
  ceoSkipCellEditing = 0x01,  // OnCellEditing is not asked
  ceoKeepClickTime = 0x02,    // the opening click and the next make a double click
  ceoCaretAtEnd = 0x04,
  ceoCaretAtStart = 0x08,
  ceoReadOnly = 0x10,
  ceoHotLinks = 0x20,         // opened with Ctrl held: its hot links active
  ceoShowCaret = 0x40,        // the host scrolls to the editor's caret (a cell entered without
                              // the mouse: from the keyboard, or by a command that leaves the
                              // caret there)
};

// The print document of one cell in a table's print layout: a document over the cell's items,
// laid out at the device width of the cell's content box and painted at a place on the device
// canvas. Its class derives from the print copy's document value, above this layer; the layout
// places it and the table painter paints through it.
class TInFormPrintCell {
 public:
  virtual ~TInFormPrintCell() = default;
  // The content box in device pixels, from the table's top-left corner (the cell's box moved in
  // by the padding).
  Integer Left = 0, Top = 0, Width = 0, Height = 0;
  // The cell's colour for printing (its own, else the table's) and whether its own is clNone.
  TColor BackColor = clNone;
  bool ColorNone = true;
  // Lays the document out at Width device pixels.
  virtual void LayoutAt(Integer width, TCanvas& canvas) = 0;
  // The laid-out height in device pixels.
  virtual Integer GetContentHeight() = 0;
  // Paints the document with the content's top-left corner at (X, Y).
  virtual void PaintAt(TCanvas& canvas, Integer x, Integer y, Integer colorMode) = 0;
};

// What the table asks of the editor that shows its document (the editor control installs the
// answers; without them a document is never printing and never read-only).
struct TTableEditorHooks {
  // Opens the in-place editor of the editor library on the cell at (Row, Col) of the table
  // (options ceo...); False when it did not open.
  std::function<bool(TInForm* table, Integer row, Integer col, Cardinal options)> OpenCellEditor;
  // The change protocol of the editor whose document is Root: may the document change (read-only,
  // no style sheet, the OnChanging veto; a refusal beeps), and the change notification.
  std::function<bool(TkxCustomValue* root)> CanChange;
  std::function<void(TkxCustomValue* root, bool clearRedo)> NotifyChanged;
  // Re-lays out the document from item ItemIndex after it changed size (the whole document when
  // the paragraph's minimum width ParaMinWidth changed) and repaints.
  std::function<void(TkxCustomValue* root, Integer itemIndex, Integer paraMinWidth)>
      ReformatAfterResize;
  // The paragraph minimum width of an item (for ReformatAfterResize).
  std::function<Integer(TkxCustomValue* root, Integer itemIndex)> ItemParaMinWidth;
  // Shows Text in the shared hint window at the pointer (empty: hides it).
  std::function<void(TkxCustomValue* root, const AnsiString& text)> ShowSizeHint;
  // Gives the editor control of the document the keyboard focus.
  std::function<void(TkxCustomValue* root)> FocusEditor;
  // The editor's print-in-progress flag: the number row of every table then has no height.
  std::function<bool(TkxCustomValue* root)> PrintInProgress;
  // The editor is read-only: no guide lines are drawn for invisible cell edges.
  std::function<bool(TkxCustomValue* root)> ReadOnly;
  // The recorder of the editor whose document is Root; none when that editor records no table
  // undo (cell undo limit 0, undo off).
  std::function<TTableUndoRecorder*(TkxCustomValue* root)> UndoRecorder;
  // The print document of a cell in a print layout made for PrintValue (the print copy makes
  // them; without it a print layout has no cell documents and lays the cells out themselves).
  std::function<std::unique_ptr<TInFormPrintCell>(TInForm* table, TInFormCell* cell,
                                                  TkxCustomValue* printValue)>
      MakeCellPrintDocument;
  // The hidden formatting editor of FormatCells for a command (Mode 0 paragraph style, 1 text
  // style, 2 paragraph conversion, 3 text conversion, 4 paragraph template, 5 text template; Data
  // its argument), made over the editor that shows the table's document; none without one.
  std::function<std::unique_ptr<TCellFormatter>(TInForm* table, Integer mode, Integer data)>
      MakeCellFormatter;
};
TTableEditorHooks& TableEditorHooks();

// A list of owned document values with the state word that every value of the list reports.
class TValueWithFormatted;
class TKxValueSetNoFormat : public TKxList<TValueWithFormatted> {
 public:
  Word StateFlags = 0x1040;
  // The document the values of the list belong to; none here.
  virtual TkxCustomValue* GetParentValue() { return nullptr; }
};

// A formatted document owned by a list, without a control of its own: every host question is
// answered from its owner or with "nothing".
class TValueWithFormatted : public TkxCusRichValue {
 public:
  explicit TValueWithFormatted(TKxValueSetNoFormat* owner) : OwnerList(owner) {}
  TKxValueSetNoFormat* OwnerList;

  Word GetStateFlags() override { return OwnerList ? OwnerList->StateFlags : Word(0x1040); }
  void SetStateFlags(Word) override;
  TkxCustomValue* GetParentValue() override;
  TkxCustomValue* GetRootValue() override;
  TkxCustomValue* GetHostParentValue() override;
  TkxCustomValue* GetTopValue() override;
  Integer GetAreaWidth() override { return 0; }
  Integer GetAreaHeight() override { return 0; }
  Integer GetLeftMargin() override { return 0; }
  Integer GetRightMargin() override { return 0; }
  Integer GetTopMargin() override { return 0; }
  Integer GetBottomMargin() override { return 0; }
  Integer GetMinTextWidth() override { return 0; }
  Integer GetMaxTextWidth() override { return 0; }
  void UpdateScrollRange(Integer, Integer, bool) override {}
  void AdjustScrollStep() override {}
  void SetVScrollPos(Integer, bool) override {}
  void SetHScrollPos(Integer) override {}
  Integer GetVScrollUnit() override { return 0; }
  TBackground* GetBackground() override { return nullptr; }
  void DoControlAction(Integer, Integer, TControl*) override {}
  // The host's focus (its selection shows in the focused colour while the host has the focus).
  bool HasFocus() override;
  // The host control repaints (a selection dragged inside the document shows as it grows).
  void RefreshHost() override;
  // Painting a nested document covers all of it.
  Integer GetFirstVisibleItem() override { return 0; }
  Integer GetLastVisibleItem() override { return ItemCount() - 1; }
  // The rectangle moved by this document's origin in the root, handed to the root.
  void ScrollIntoView(Integer x, Integer y, Integer height, Integer width) override;
  // The root document's host names exported pictures and shows the mouse cursor.
  void DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                       std::string& fileName, Integer backColor, const std::string& path) override;
  void SetHostCursor(Integer cursor) override;
  Integer GetHostDefaultCursor() override;
};

// A table cell: a sub-document with its published properties, spans and layout box.
class TInFormCell : public TValueWithFormatted, public TPersistent {
  KX_CLASS(TInFormCell)

 public:
  explicit TInFormCell(TInFormRows* row);
  ~TInFormCell() override;

  // Published properties.
  // The kind's parameter (a caption, an item list, a date or time and its style), in the
  // code page or, when that would lose a letter, in the whole form (WholeText in CodePage.h).
  AnsiString Param;
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  Byte BoderLineW = 85;
  TColor Color = clNone;
  bool IsColorNone() const { return Color == clNone; }
  TColor BorderColor = clNone;
  TColor BorderLightColor = clNone;
  Integer InnerWidth = 0;
  Integer InnerHeight = 0;
  TBoderVisible* VisibleBorders() const { return &visible_; }
  TInFormTextVA VAlign = vaDefault;
  TGraphic* GetBackgroundImage() const;
  void SetBackgroundImage(TGraphic* graphic);  // a copy is kept
  // The picture object itself out of the background, and a picture object taken in as it is
  // (none or an empty one clears the picture): the undo of a picture change moves objects.
  std::unique_ptr<TGraphic> TakeBackgroundImage();
  void PutBackgroundImage(std::unique_ptr<TGraphic> graphic);
  TObjectDownStyle GetBackgroundStyle() const;
  void SetBackgroundStyle(TObjectDownStyle value);
  AnsiString Hint;
  TCellType CellType = ctText;
  // What the sheet cell that an XLS import made this cell of held beside the text it showed, for
  // the XLS export to write it so again (both in the code page or, when that would lose a
  // letter, in the whole form). SheetFormat: the number format of a formula or a number (the
  // file's code; empty for General); the export writes a formula under it, and a text that it
  // shows of a number as that number. SheetValue: that number (its shortest decimal form) where
  // the text does not give it back (a percent or a date shown without all its digits, a result
  // the tables cannot compute), or a text or truth value as typed where the text does not give it
  // back ("'张三" or "TRUE" that ";;;" shows as nothing, "'=abc" that '@" 先生"' shows as
  // "=abc 先生", which the export would take for a formula); the export writes it while the
  // format shows it as the text.
  // Neither is copied to another cell: they are what this cell's text came from.
  AnsiString SheetFormat;
  AnsiString SheetValue;

  Integer RowSpan = 1;
  Integer ColSpan = 1;
  Integer Left = 0, Top = 0, Width = 0, Height = 0;  // layout box in table coordinates
  TInFormRows* Row;                                    // none while held by an undo record
  void* UndoHolder = nullptr;
  std::unique_ptr<TBackground> Background;
  AnsiString HtmlBackgroundFile;

  TInForm* GetTable() const;
  // Adds one empty text item in text style 0 and paragraph style 0.
  void AddEmptyItem();
  bool HasContent(bool ignoreEmptyDefault);
  bool IsContentDeletable();
  Integer GetContentHeight(bool useInner);
  // The least width of the content; Measured (when given) receives what the cell's own layout
  // pass would measure for it at unit scale (kNoKnownMinWidth when that was not measured).
  Integer GetContentMinWidth(const TDeviceScale* scale, TCanvas& canvas, Integer* measured = nullptr);
  TInFormTextVA GetEffectiveVAlign() const;
  // Colours, borders, visible borders, vertical alignment, background picture (a copy) and
  // style, the exported picture name and Hint; with WithSizes the sizes divided.
  void CopyCellFormat(const TInFormCell& source, bool withSizes, Integer rowDiv, Integer colDiv);
  // The cell leaves the grid for an undo record (its items are told) and comes back.
  void DetachForUndo(TTableUndoRecord* record);
  void AttachFromUndo(TInFormRows* row);
  Integer GetVAlignOffset() override;

  // Overrides of the document value.
  Integer GetOptions() override;
  // The in-place editor's document while the cell is edited in place, else the cell.
  TkxCustomValue* GetEditingValue() override;
  TWinControl* GetCellEditor() override;
  // The table's item index and the cell's position, so that lists number through the cells.
  void GetChildPosition(Integer& index, TKxSaveChildValue*& state) override;
  // None while the cell is held by an undo record or its table is in no document.
  TFlagers* GetMarkerList(bool create) override;
  // The cell is edited in place when it is not yet: the table opens its editor on it.
  TkxCustomValue* GetValueForEditing() override;
  void DoItemAction(Integer action, TCusDocElement* item, AnsiString& text) override;
  // A control of the cell acts: the table's document hears it with the table's item index.
  void DoControlAction(Integer action, Integer itemNo, TControl* control) override;
  void GetOriginInRoot(Integer& x, Integer& y) override;
  void GetOriginInParent(Integer& x, Integer& y) override;
  // The parent document learns it too, and the table takes its place in its document again.
  void PositionChanged() override;
  Integer GetAreaWidth() override { return GetClientWidth(); }
  Integer GetClientWidth() override;
  Integer GetClientHeight() override;
  Integer GetHScrollPos() override;
  Integer GetVScrollPos() override;
  TBackground* GetBackground() override;
  TColor GetBackgroundColor() override;
  bool AllowsTables() override { return false; }
  AnsiString GetItemHint(Integer itemNo, const AnsiString& defaultHint) override;
  // The base, then this cell becomes the table's focus cell and the table's document learns that
  // the table holds the focused item.
  void SetFocusedItem(Integer index, TkxCusRichValue* value, Integer itemNo) override;
  // The table's index in its document: a table inside the document's selection shows its cells
  // selected.
  Integer GetHostItemNo() override;
  // In-place editing: a full deselect of the cell ends its in-place editing in the table's
  // document; a nested document (a picture caption, a nested table's cell) edited inside the
  // cell is kept as its active sub-document until it is stopped.
  void Deselect(TCusDocElement* keepItem, bool notify) override;
  void StartInplaceEditing(TkxCustomValue* value, TCusDocElement* item) override;
  void StopInplaceEditing(TkxCustomValue* value) override;
  TkxCustomValue* GetActiveSubValue() override { return activeSub_; }
  TCusDocElement* GetActiveSubItem() override { return activeSubItem_; }
  // The colour (and picture) behind an item painted transparently: paragraph colour, selection
  // colour, the cell's colour and picture, and through the table what lies behind the table.
  void GetItemBackground(Integer itemNo, TRect& rect, bool& usedBitmap,
                         std::unique_ptr<TBitmap>& bitmap, TColor& color,
                         bool useItemRect) override;

  // Stored data of the "Data" property: Int32 length and the native stream of the live content.
  void WriteData(TStream& stream);
  void ReadData(TStream& stream);
  void DefineProperties(TFiler& filer) override;

 private:
  void OriginThroughTable(Integer& x, Integer& y, bool inRoot);
  TkxCustomValue* activeSub_ = nullptr;
  TCusDocElement* activeSubItem_ = nullptr;
  bool readOnly_ = false;
  mutable TBoderVisible visible_{true};  // within the cell: tables hold cells by the thousand
};

// One row: the positions of a row, each a cell or nil.
class TInFormRows : public TKxValueSetNoFormat {
 public:
  explicit TInFormRows(TInFormRowAll* list) : RowList(list) {}
  // The cells go while the row is still a row (they ask it for their table).
  ~TInFormRows() override { Clear(); }
  TInFormRowAll* RowList;
  TInFormTextVA RowVAlign = vaTop;
  bool RowPageBreakBefore = false;

  TkxCustomValue* GetParentValue() override;
  TInFormCell* GetCell(Integer col) const { return static_cast<TInFormCell*>(GetItem(col)); }
  // A new cell at the end, holding one empty text item unless Empty (a cell its maker fills).
  TInFormCell* AddCell(bool empty = false);
  Integer GetFixedHeight() const;
  Integer GetContentHeight(bool useInner) const;
  // This row, number R, lies at or below Top and one of its cells ends (R + RowSpan - 1) no
  // lower than the last row of a block of Span rows from Top (with ExceptWhole, cells merged over
  // the whole block not counted).
  bool HasCellEndingWithin(Integer r, Integer top, Integer span, bool exceptWhole = false) const;
};

// The rows of a table, owned.
class TInFormRowAll : public TKxList<TInFormRows> {
 public:
  explicit TInFormRowAll(TInForm* table) : Table(table) {}
  ~TInFormRowAll() override { Clear(); }
  TInForm* Table;
  TkxCustomValue* Document = nullptr;  // the document the table lives in

  TInFormRows* GetRow(Integer index) const { return GetItem(index); }
  Integer ColCount() const { return Count() > 0 ? GetRow(0)->Count() : 0; }
  bool IsEmpty() const { return Count() == 0 || GetRow(0)->Count() == 0; }
  // Rows of new cells (AddCell: Empty ones hold no item).
  void Reset(Integer rowCount, Integer colCount, bool empty = false);
  TInFormRows* AddRow(Integer n, bool empty = false);
  TInFormRows* InsertRow(Integer index, Integer n, bool empty = false);
  TInFormCell* GetCoveringCell(Integer row, Integer col, Integer& cellCol, Integer& cellRow) const;
  // Merges a block into its top-left cell; False when the block would cut a span.
  // A refused merge beeps and changes nothing.
  bool MergeCellBlock(Integer row, Integer col, Integer rowCount, Integer colCount,
                      bool wholeLineTestOff, bool recomputeWidth);
  // Structure operations (undo recorded through the table's recorder when it has one).
  Integer SplitCellCols(Integer row, Integer col, Integer count);
  Integer SplitCellRows(Integer row, Integer col, Integer count);
  Integer SplitRangeCols(Integer topRow, Integer leftCol, Integer count, Integer rowCount,
                         Integer colCount);
  Integer SplitRangeRows(Integer topRow, Integer leftCol, Integer count, Integer rowCount,
                         Integer colCount);
  void InsertCols(Integer index, Integer count, bool shrinkSource, Integer formatCol);
  void InsertRows(Integer index, Integer count, bool shrinkSource, Integer formatRow);
  void DeleteRows(Integer index, Integer count, bool resizeSpanning);
  void DeleteCols(Integer index, Integer count, bool resizeSpanning);
  bool IsPercentCol(Integer col) const;
  Integer GetColPercentWidth(Integer col, Integer tableWidth) const;
  Integer GetColPixelWidth(Integer col) const;
};

// The layout state of one table: column and row sizes from the last pass.
class TInFormFormatDoing {
 public:
  explicit TInFormFormatDoing(bool withPrintCells = false);
  std::vector<Integer> ColWidths, RowHeights, ColLefts, RowTops;
  Integer TableWidth = 0;
  Integer TableHeight = 0;
  // Print layouts only: the print document of each grid position, row by row (none at covered
  // positions and for empty single cells).
  std::unique_ptr<std::vector<std::unique_ptr<TInFormPrintCell>>> PrintCells;
  // The print document at (Row, Col), or nil.
  TInFormPrintCell* GetPrintCell(Integer row, Integer col, Integer colCount) const;
  bool HasPrintCells() const { return PrintCells && !PrintCells->empty(); }
  void ClearLists();
  void ResetLists();
};

using TqCellEditOn = std::function<void(TInForm* sender, Integer row, Integer col, bool automatic,
                                        bool& allowChange)>;
using TCellEdited = std::function<void(TObject* sender, const std::string& formCaption,
                                       Integer col, Integer row)>;

class TInFormOutDevi;

// How a printed page (the page engine) paints a table's rows through the table's own painter: as
// the screen paints them as printed (the cells' colours over their boxes, their edges around them
// in their colours and weights, shared with the neighbours, the table's outline), with these
// choices of the page's look.
struct TTablePageLook {
  // The triangle and circle marks across cells.
  bool CentreMarks = true;
  // The pictures behind the table and its cells.
  bool Pictures = true;
  // Paints the content of a cell whose box on the canvas is Box; the cell's colour comes
  // before, its edges after. Without it a cell paints its own lines.
  std::function<void(TInFormCell& cell, Integer row, Integer col, const TRect& box)> Content;
};

// The cursors of a table's border zones: 104 selects rows (an arrow pointing right, shown on the
// left border), 105 selects columns (an arrow pointing down, on the top border). Registered with
// the screen once, by the first table made.
constexpr Integer kSelectRowCursor = 104, kSelectColCursor = 105;
void RegisterTableCursors();

class TInForm : public TKxwholeLineEle, public TPersistent {
  KX_CLASS(TInForm)

 public:
  TInForm();
  ~TInForm() override;
  TDocItemClass GetItemClass() const override;
  // The one-by-one constructor's body: a 1 x 1 table in Document.
  void Create(TkxCustomValue* document) override;
  // A table of RowCount x ColCount new cells; Name becomes the hint. The caller owns it. With
  // EmptyCells the cells hold no item: the caller gives each its content.
  static TInForm* CreateSized(Integer rowCount, Integer colCount, TkxCustomValue* document,
                              const AnsiString& name, bool emptyCells = false);

  // State.
  Integer UpdateCount = 0;
  Integer ItemIndexCache = -1;
  Integer ClientPosX = 0, ClientPosY = 0;
  // Made while the editor pastes: the paste gives the table a fresh name afterwards.
  bool JustPasted = false;
  // Row 0 holds the column numbers that the program put there (the insert-table command, the
  // number rows of an import, a paste or a drop), a row that only the screen shows. A table read
  // from RTF or made from a sheet has none until its number row is added. A table read from the
  // native stream has what its record says (the "numberrow" line, written where its row 0 alone
  // would tell otherwise); a record without that line (every record of earlier builds and of the
  // original program, which stored pasted tables without one) has it when its row 0 is a number
  // row (RowZeroHoldsColumnNumbers).
  bool NumberRow = false;
  std::unique_ptr<TInFormRowAll> Rows;
  Integer SelAnchorRow = -1, SelAnchorCol = -1;
  Integer SelExtentRows = 0, SelExtentCols = 0;
  Integer FocusRow = -1, FocusCol = -1;
  Integer EditedRow = -1, EditedCol = -1;
  Byte PartialSave = 0;
  Integer PartialFirstRow = 0, PartialRowCount = 0;
  Word Flags = ifNew;
  AnsiString FileName;
  // While a record is read: its "numberrow" line, -1 when it has none (yet), else 0 or 1.
  Integer ReadNumberRowLine = -1;
  // The rows and columns of the stored form that its last reading left out, the table being
  // larger than a table may be (TableSize.h): a table an earlier build let grow past it.
  Integer RowsLeftOutOnRead = 0, ColsLeftOutOnRead = 0;
  std::unique_ptr<TBackground> Background;
  std::unique_ptr<TInFormFormatDoing> LayoutState;
  const TDeviceScale* DeviceScale = nullptr;
  Byte CellSelectionActive = 0;
  // The column whose number in row 0 the screen shows highlighted (the column of the cell being
  // edited), -1 for none. A view state like the selection: never stored, copied or printed.
  Integer MarkedColumn = -1;

  // The in-place editor (none while no cell is edited in place), the minimum widths last seen and
  // the editor suspended around a sizing.
  TCellEditorLink* InPlaceEditor = nullptr;
  Integer ParaMinWidth = 0;
  Integer EditorMinWidth = 0;
  struct TSavedEditor {
    Integer StartItem = 0, StartOffset = 0, EndItem = 0, EndOffset = 0;
    Integer Row = -1, Col = -1;
    bool Pending = false;
  } SavedEditor;

  // Mouse state: sizing (0 none, 1 a column boundary, 2 a row boundary), the border zones of
  // row and column selection, and the pressed boundary.
  Byte SizingMode = 0;
  bool ColSelectHot = false, RowSelectHot = false;
  bool ColSelecting = false, RowSelecting = false;
  Integer ColSelectAnchor = -1, RowSelectAnchor = -1;
  Integer ColHotStart = -2, RowHotStart = -2;
  Integer SizingBoundary = -1, SizingBase = 0, SizingStart = 0, SizingOffset = 0;
  mutable Integer HitRow = -1, HitCol = -1;
  Integer ShownCursor = 0;  // the cursor the last mouse move chose

  // Published properties.
  TInFormParas TableOptions = fpBit(fpEditing) | fpBit(fpRowSize) | fpBit(fpColSize) |
                              fpBit(fpRowFocus) | fpBit(fpColFocus);
  TInFormPrintParas PrintOptions = fppBit(fppNotAllEdge) | fppBit(fppHorBreak);
  Integer InnerWidth = 0;
  TColor Color = clWindow;
  TGraphic* GetBackgroundImage() const;
  void SetBackgroundImage(TGraphic* graphic);  // a copy is kept
  std::unique_ptr<TGraphic> TakeBackgroundImage();  // as the cell's
  void PutBackgroundImage(std::unique_ptr<TGraphic> graphic);
  TObjectDownStyle GetBackgroundStyle() const;
  void SetBackgroundStyle(TObjectDownStyle value);
  Integer HeadingRowCount = 0;
  AnsiString TextRowSeparator = "\r\n";
  AnsiString TextColSeparator = "\r\n";
  Integer BorderWidth = 0;
  TColor BorderColor = clWindowText;
  TColor BorderLightColor = clBtnHighlight;
  TInFormBoundAspec BorderStyle = baColor1;
  Integer BorderVSpacing = 2;
  Integer BorderHSpacing = 2;
  TBoderVisible* VisibleBorders() const { return visible_.get(); }
  Integer CellBorderWidth = 0;
  TColor CellBorderColor = clWindowText;
  TColor CellBorderLightColor = clBtnHighlight;
  Integer GetCellPadding() const { return cellPadding_; }
  void SetCellPadding(Integer value);
  TInFormBoundAspec CellBorderStyle = baColor2;
  Integer VRuleWidth = 0;
  TColor VRuleColor = clWindowText;
  Integer HRuleWidth = 0;
  TColor HRuleColor = clWindowText;
  Integer CellVSpacing = 2;
  Integer CellHSpacing = 2;
  bool VOutermostRule = false;
  bool HOutermostRule = false;
  TqCellEditOn OnCellEditing;
  TCellEdited OnCellEndEdit;
  std::function<void(TInForm*, TCanvas*, Integer, Integer, Integer, Integer, Integer, TColor,
                     TColor, TColor, TInFormBoundAspec, bool, TBoderVisible*, Integer, Integer,
                     bool&)>
      OnDrawBorder;

  bool HasOption(TInFormPara p) const { return (TableOptions & fpBit(p)) != 0; }

  // Access.
  Integer RowCount() const { return Rows->Count(); }
  Integer ColCount() const { return Rows->ColCount(); }
  bool IsEmpty() const { return Rows->IsEmpty(); }
  TInFormCell* GetCell(Integer row, Integer col) const { return Rows->GetRow(row)->GetCell(col); }
  // Whether row 0 is the table's number row (NumberRow): the window shows that row above the
  // table and printing leaves it out.
  bool HasNumberRow() const { return NumberRow && !IsEmpty(); }
  // The first row the writers (RTF, HTML, text, spreadsheets) write: 1 with a number row, so
  // that a file holds the table as printed and an import, which adds the number row again,
  // gets it back unchanged; 0 for a table without one, whatever its first row says.
  Integer FirstWrittenRow() const { return HasNumberRow() ? 1 : 0; }
  // Whether row 0 is what the program writes as a number row: the table has rows below it, and
  // each column of row 0 is a cell of its own holding its column number alone (as text). What a
  // stored record without the "numberrow" line is read as.
  bool RowZeroHoldsColumnNumbers() const;
  TkxCustomValue* GetDocument() const { return Rows->Document; }
  void FindCellPosition(const TkxCustomValue* cell, Integer& row, Integer& col) const;
  Integer GetItemIndex();
  // The item index, in the root document, of the outermost table that holds this one (its own
  // index when it lies in no cell).
  Integer GetRootItemIndex();
  bool HasEditorDocument() const;
  bool FindNeighbourCell(Integer row, Integer col, bool silent, Integer& col2, Integer& row2,
                         Integer direction);
  // Row is this table's number row: row 0 of a table that has one (HasNumberRow). It holds the
  // column numbers, the screen's and no text of the contract: no caret goes there, nothing
  // changes it, no search finds it, printing and the writers leave it out. A table without a
  // number row (a nested table read from a file) keeps its row 0 as text like every other row.
  // The one rule every reader, writer, painter and editor path asks.
  bool IsNumberRow(Integer row) const { return row == 0 && HasNumberRow(); }
  // The cell at (Row, Col) takes typing: it exists, is not read-only and is no number row.
  bool CellTakesTyping(Integer row, Integer col) const;
  bool RowEndsCleanly(Integer r) const;
  Integer NextCleanRowEnd(Integer r) const;
  Integer PrevCleanRowStart(Integer r) const;
  bool HeadingRowsClosed() const;
  TColor GetCellColor(const TInFormCell* cell) const;
  TColor GetTableColor(bool useDocument) const;
  bool IsCellColorUnset(const TInFormCell* cell) const;
  // The colour a cell shows on paper (printing, preview, the PDF and the picture of the
  // document): the colour given to the cell, but not the grey that marks a read-only cell on the
  // screen; clNone for none.
  static TColor PrintedCellColor(const TInFormCell& cell);
  Integer ScaleX(Integer n) const;
  Integer ScaleY(Integer n) const;
  void MarkChanged() { Flags |= ifChanged; }

  // The editor allows the document to change (True without an editor).
  bool CanChange();
  void NotifyDocumentChanged(bool clearRedo);
  // Re-lays out the table's document after a size change (the paragraph minimum width taken
  // before the change) and tells it of the change.
  void ReformatAfterResize(Integer paraMinWidth);
  Integer GetParaMinWidth();

  // Undo.
  TTableUndoRecorder* GetUndoRecorder() const;
  bool CanRecordUndo() const;
  // The item index for undo records; -1 when nothing is recorded.
  Integer GetUndoItemIndex();
  void BeginUndoGroup();
  void EndUndoGroup();
  // Adds a record for this table when it records undo; the answer (none otherwise) stays valid
  // while the recorder keeps the record.
  TTableUndoRecord* RecordUndo(TTableUndoKind kind, Byte affectsWidth, Byte affectsLayout);

  // Structure commands.
  bool MergeCellRange(Integer row, Integer col, Integer rowCount, Integer colCount,
                      bool wholeLineTestOff);
  bool MergeSelection(bool wholeLineTestOff);
  Integer SplitCellIntoCols(Integer row, Integer col, Integer count);
  void SplitSelectionIntoCols(Integer count);
  void SplitSelectionIntoRows(Integer count);
  void InsertColsAt(Integer index, Integer count, bool select, Integer formatCol);
  void InsertRowsAt(Integer index, Integer count, bool select, Integer formatRow);
  void DeleteRowsAt(Integer index, Integer count, bool resizeSpanning);
  void DeleteColsAt(Integer index, Integer count, bool resizeSpanning);
  void DeleteRowsOfSelection();
  void DeleteColsOfSelection();
  void DeleteCoveredCols();
  void DeleteCoveredRows();
  void InsertColsBeforeSelection(Integer count);
  void InsertColsAfterSelection(Integer count);
  void InsertRowsBeforeSelection(Integer count);
  void InsertRowsAfterSelection(Integer count);
  // Undoable cell sizes (item index -1: the table's own).
  void SetCellInnerHeight(Integer itemIndex, Integer row, Integer col, Integer value);
  void SetCellInnerWidth(Integer itemIndex, Integer row, Integer col, Integer value);
  void ChangeCellInnerHeight(Integer row, Integer col, Integer value) {
    SetCellInnerHeight(-1, row, col, value);
  }
  void ChangeCellInnerWidth(Integer row, Integer col, Integer value) {
    SetCellInnerWidth(-1, row, col, value);
  }

  // Property editing (InFormProps.cpp). A property set by name: with undo when the table lies in
  // an editor's document; the table is marked changed either way.
  void SetPropertyUndoable(const std::string& name, Int64 value, Byte affectsWidth,
                           Byte affectsLayout);
  // A published table property by name with its re-layout flags.
  void SetTableProperty(const std::string& name, Int64 value);
  void SetCellProperty(Integer itemIndex, const std::string& name, Byte affectsWidth,
                       Byte affectsLayout, Integer row, Integer col, Int64 value);
  void SetCellBackgroundStyle(Integer itemIndex, Integer row, Integer col, TObjectDownStyle style);
  void ChangeCellBackgroundStyle(Integer row, Integer col, TObjectDownStyle style) {
    SetCellBackgroundStyle(-1, row, col, style);
  }
  void SetCellBorders(Integer itemIndex, Integer row, Integer col, bool left, bool top, bool right,
                      bool bottom, bool topToBottomBias, bool topToBottomTwoBias,
                      bool bottomToTopBias, bool zhg1, bool zhg2);
  // The cell's background picture (a copy of Graphic; none clears it), with undo.
  void ChangeCellBackgroundImage(TGraphic* graphic, Integer row, Integer col);
  // The table's background picture, with undo.
  void ChangeBackgroundImage(TGraphic* graphic);
  bool CanClearSelectedCells();
  // Empties every selected cell that OnCellEditing allows (one undo step); False when nothing
  // was allowed to change.
  bool ClearSelectedCells();
  bool ClearInnerSelection() override { return ClearSelectedCells(); }
  bool DoCellEditing(Integer row, Integer col, bool automatic);

  // Runs a text or paragraph command over the content of the cells (the selected ones with
  // SelectedOnly, else all) through the hidden formatting editor; one undo step with SelectedOnly.
  void FormatCells(Integer mode, Integer data, bool selectedOnly);
  // A style or command given to the table: Active, it works on its selected cells; else (the
  // table lies in a range that gets the style) on all of them.
  void ApplyTextStyle(Integer value, bool active, Integer mode) override;

  // Gives the cell at (Row, Col) the format of Source.
  void AssignCellFormat(Integer itemIndex, Integer row, Integer rowDiv, Integer colDiv,
                        bool withSizes, const TInFormCell& source, Integer col);

  // Item operations.
  // The table belongs to Document: attached, and editable when the root is an editor's.
  void BindToDocument(TkxCustomValue* document);
  void BeforeInsert(TkxCustomValue* document, AnsiString& text) override;
  void AfterInsert(TkxCustomValue* document, Integer itemNo) override;
  void BeforeLoading(Integer kind) override;
  void AfterLoading(Integer kind) override;
  // The table leaves its document data (into an undo record) and comes back.
  void BeforeRemove(Integer itemNo, TkxCustomValue* document, void* record) override;
  void AfterRestore(Integer itemNo, TkxCustomValue* document) override;
  // The in-place editor's steps go to the host document (before an outer step opens).
  void CancelEditing() override;
  bool IsOwnEditor(const TControl* editor) const override;
  void SetPosition(Integer x, Integer y, bool show) override;
  bool PlacesControl() const override { return true; }
  void BeginUpdate() override { ++UpdateCount; }
  void EndUpdate() override { --UpdateCount; }
  void Attach() override { Flags |= ifAttached; MarkChanged(); }
  void Detach() override { Flags &= Word(~ifAttached); }
  bool SetStrProp(Integer key, const AnsiString& value) override;
  bool GetStrProp(Integer key, AnsiString& value) const override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  Integer GetBreakPosition(Integer n) override;
  // A copy of another table: properties, grid and cells as the stored form carries them.
  void AssignItem(const TCusDocElement& source) override;

  // Output to the document's writers (InFormExport.cpp): the colour-table entries and rows of
  // RTF, the table element of HTML (with CSS under Css) and the plain text of the cells.
  void FillRtfTables(TMyRGBs& colors, TkxIntList* listCounts, TkxCustomValue* document) override;
  void SaveRtf(TStream& stream, TkxCustomValue* document, const std::string& path,
               const AnsiString& text, Integer itemNo, double twipsPerPixel, Integer level,
               TRtfTables* tables) override;
  void SaveHtml(TStream& stream, TkxCustomValue* document, THtmlImageNames* imageNames, bool css,
                Integer options, Integer pageColor, Integer& imageCounter,
                const std::string& imagesPrefix, const std::string& path, const AnsiString& text,
                Integer itemNo) override;
  void SaveText(AnsiString& text, Integer lineWidth, TkxCustomValue* document,
                const std::string& path, bool unicode, Integer itemNo) override;

  // Stored form.
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  // Saves rows FirstRow .. FirstRow + RowCount - 1 after the heading rows (a page slice).
  void SaveSliceToStream(TStream& stream, TkxCustomValue* document, const AnsiString& text,
                         Integer paraNo, Integer firstRow, Integer rowCount);
  bool ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read) override;
  bool GetKeyValue(const AnsiString& key, const AnsiString& value) override;
  // The component stream of the table (root TInFormGS).
  std::string SaveComponent();
  bool LoadComponent(std::string_view bytes);
  void WriteCells(TWriter& writer, TD& cellComponent);
  void ReadCells(TReader& reader, TD& cellComponent);
  void DefineProperties(TFiler& filer) override;

  // Layout.
  Integer GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) override;
  void CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool measureOnly, TCanvas* canvas,
                TkxCustomValue* document, const TDeviceScale* scale, Integer& xOffset,
                Integer& descent, Integer& lineHeight) override;
  Integer GetBoxWidth() const override { return LayoutState->TableWidth; }
  Integer GetBoxHeight() const override { return LayoutState->TableHeight; }
  bool QueryFlag(Integer trait) const override;
  void SetBorderLook(Integer cellBorderWidth, Integer spacing) override {
    CellBorderWidth = cellBorderWidth;
    BorderVSpacing = BorderHSpacing = CellVSpacing = CellHSpacing = spacing;
  }
  bool QueryFlagEx(Integer trait, TFormat* styleSheet) const override;
  void LayoutTable(Integer availableWidth, TInFormFormatDoing& state, bool refreshEditor,
                   bool force, TCanvas& canvas);
  bool AllColumnsFixed() const;
  Integer GetMinWidthOn(const TDeviceScale* scale, TCanvas& canvas);

  // Painting.
  void PaintFullWidth(Integer left, Integer right, Integer top, TCanvas* canvas, Integer drawState,
                      TFormat* styleSheet, TkxCustomValue* document) override;
  void PaintTable(Integer left, Integer colorMode, const TRect& clip, TInFormFormatDoing& state,
                  TFormat* styleSheet, Integer paintFlags, TCanvas& canvas, Integer rowCount,
                  Integer firstRow, Integer top);
  // Rows FirstRow .. LastRow with the table's top-left corner at (Left, Top) on the canvas, as a
  // printed page shows them in Look, within the canvas's clip.
  void PaintPageRows(TCanvas& canvas, Integer left, Integer top, Integer firstRow, Integer lastRow,
                     const TTablePageLook& look);
  bool HasPageBreakInRows(Integer firstRow, Integer lastRow) const;
  // The edited cell's marks drawn over the in-place editor (its client box): the number row's
  // closing strip, the diagonals as far as the editor covers the cell, a typed cell's corner and
  // the centre marks.
  void PaintUnderCellEditor(TCanvas& canvas, const TRect& client);
  // The table's picture and the cell's (when the cell has no colour) behind a transparent cell
  // editor, for Rect in the host's client coordinates on a canvas whose origin is Rect's corner.
  void PaintBehindCellEditor(TCanvas& canvas, const TRect& rect, const TInFormCell& cell);

  // Cell selection.
  void SelectCells(Integer anchorRow, Integer anchorCol, Integer extentCols, Integer extentRows);
  void SelectColumns(Integer first, Integer count);
  void SelectRows(Integer first, Integer count);
  void ClearCellSelection();
  bool BeginCellSelection(Integer row, Integer col);
  bool IsCellSelected(Integer row, Integer col);
  // The table item lies wholly inside its document's selection.
  bool IsInDocumentSelection();
  bool GetSelectedRange(bool allowEditedCell, Integer& top, Integer& rowCount, Integer& colCount,
                        Integer& left);
  void UpdateSelectionMarks();
  void Deactivate() override { ClearCellSelection(); }
  bool HasInnerSelection() const override { return (Flags & ifCellSelection) != 0; }

  // Printing.
  // A print slicer (TInFormOutDevi, CreatePrintItem) when a device scale is given.
  TCanvasLine* CreateDrawItem(const TDeviceScale* scale,
                              TkxCustomValue* document = nullptr) override;
  // The print slicer with a copy of Scale and one print document per cell that needs one, made
  // for the print document PrintValue.
  TInFormOutDevi* CreatePrintItem(TkxCustomValue* printValue, const TDeviceScale& scale);
  // The table's background for output (Mode 0 nothing; 2 also the cell being painted), aligned
  // to Area; the item's PaintBackground is mode 1.
  void PaintItemBackground(TCanvas& canvas, const TRect& rect, Integer mode, Integer colorMode,
                           const TRect& area);
  void PaintBackground(TCanvas* canvas, const TRect& rect, TkxCustomValue* document) override;
  // Prints the slice of the print slicer's PrintPart (Print; -1 the whole table) or a given
  // slice (PrintSlice; -1 the whole table) of a print slicer whose layout CalcSize made, at
  // (X, Y) on a device canvas.
  void Print(TCanvas* canvas, Integer x, Integer y, Integer x2, bool preview, bool correctY,
             const TDeviceScale* scale, TkxCustomValue* document, TCanvasLine* drawItem,
             Integer colorMode) override;
  void PrintSlice(TCanvas& canvas, Integer x, Integer y, Integer sliceIndex, TInFormOutDevi& item,
                  Integer colorMode);
  // The print layout of a slicer at the available device width (CalcSize makes it when the
  // document lays the table out into a slicer).
  void LayoutForPrint(TInFormOutDevi& item, Integer availableWidth, TCanvas& canvas);

  // Nested documents.
  TkxCustomValue* GetNextChild(TKxSaveChildValue*& state, Integer kind) override;
  TkxCustomValue* GetChildByState(TKxSaveChildValue* state) override;
  bool ChildIsShownOnly(const TkxCustomValue* child) const override {
    Integer row = -1, col = -1;
    FindCellPosition(child, row, col);
    return row >= 0 && IsNumberRow(row);
  }
  void ResetChildState() override;
  // Every cell's live document, row by row.
  void CollectSubValues(std::vector<TkxCustomValue*>& list) override;
  // Every cell's links, numbered on from Next and placed over the cell's content box; the edited
  // cell's are numbered through its in-place editor.
  void CollectSubValues(Integer dx, Integer dy, std::vector<std::unique_ptr<TKxHttpC>>& list,
                        Integer& next) override;
  void MarkUsedStyles(TStyleUsageLists& usage) override;
  void RemapStyles(const TStyleUsageLists& usage) override;
  // The cell at (Row, Col) becomes the edited cell (the active sub-document).
  void SetEditedCell(Integer row, Integer col);
  void StopEditedCell();
  bool EditedCellHasSelection();
  // The editing value of the cell whose box holds the point (table coordinates).
  TkxCustomValue* GetSubValueAt(Integer x, Integer y) override;
  TInFormCell* CellAtPoint(Integer x, Integer y, Integer& row, Integer& col) const;
  // The table's client position becomes its item's client coordinates.
  void ChildChanged() override;
  // The caret enters the table: 0 from the left, 1 from the right, 2 from above at X, 3 from
  // below at X (table coordinates). True when a cell editor opened.
  bool MoveFocus(Integer direction, Integer x) override;
  // Opens the in-place editor on a cell (an outer table's cell first when this table lies in one).
  void ActivateCell(Integer row, Integer col, bool force, Cardinal options = 0);

  // The in-place editor (InFormMouse.cpp; the editor library opens it through the hooks).
  bool ActivateCellEditor(Integer itemIndex, Integer row, Integer col, Cardinal options);
  void CloseCellEditor(bool keep);
  void SuspendCellEditor();
  void ResumeCellEditor();
  // The table's position changed (after layout): the open editor is placed over its cell again.
  void PlaceEditorAgain();

  // Mouse interaction and sizing (table coordinates).
  bool MouseMove(TkxCustomValue* document, Integer itemNo, Integer x, Integer y,
                 Integer shift) override;
  bool MouseDown(TkxCustomValue* document, Integer button, Integer shift, Integer x, Integer y,
                 Integer itemNo) override;
  bool MouseUp(TkxCustomValue* document, Integer button, Integer shift, Integer x, Integer y,
               Integer itemNo) override;
  Integer ColBoundaryAt(Integer x, Integer& base, Integer& centre) const;
  Integer RowBoundaryAt(Integer y, Integer& base, Integer& centre) const;
  Integer ColumnAt(Integer x) const;
  Integer RowAt(Integer y) const;
  void DrawSizingLine(TkxCusRichValue* document, Integer x, Integer y);
  // A column's width from its cell box left to the new boundary centre, and a row's height, as
  // one undo step with re-layout.
  void SetColWidth(Integer col, Integer width);
  void SetRowHeight(Integer row, Integer height);
  // The size hint of a sizing at the pointer position X or Y (table coordinates).
  AnsiString SizingHintText(Integer pos) const;

  // Keyboard focus on the embedded controls of the cells (InFormFocus.cpp). FocusRow/FocusCol
  // name the cell whose document holds the focused item.
  // The first cell (row by row) whose editing value holds Control: its position and item index.
  bool FindControlCell(const TControl* control, Integer& row, Integer& col, Integer& itemNo) const;
  bool OwnsControl(const TControl* control) const override;
  bool GetControlPlace(const TControl* control, TkxCusRichValue*& value,
                       Integer& itemNo) override;
  bool FindNextFocusItem(bool forward, TkxCusRichValue*& document, Integer& itemNo) override;
  void LeaveFocusedItem() override;
  // The focus cell becomes (Row, Col); the table's document is told that the table holds the
  // focused item, Value's item ItemNo.
  void SetFocusCell(Integer row, Integer col, TkxCusRichValue* value, Integer itemNo);

 private:
  struct TPaintState;
  struct TSpread;
  struct TMinWidths;
  // The content minimum width of a cell at (Row, Col) and the widest of a column's single cells:
  // measured once a table layout pass (the pass asks for each several times).
  Integer CellMinWidth(Integer row, Integer col, TInFormCell* cell, const TDeviceScale* scale,
                       TCanvas& canvas);
  Integer ColMinWidth(Integer col, const TDeviceScale* scale, TCanvas& canvas);
  void InitTable(TkxCustomValue* document);
  void SpreadSpanWidth(TSpread& sp, TInFormCell* cell, Integer col, Integer rq, Integer depth,
                       bool constrained, Integer levels);
  void SpreadSpanPixelWidths(TSpread& sp, Integer& fixedCount, Integer& pixelCount);
  void SizeColumns(Integer W, bool fixed, TInFormFormatDoing& st, TCanvas& canvas);
  void SpreadSpanHeight(TInFormFormatDoing& st, TInFormCell* cell, Integer row, Integer need);
  void PlaceColumns(TInFormFormatDoing& st, bool refreshEditor, TCanvas& canvas);
  void PlaceRows(TInFormFormatDoing& st);
  Integer CellContentHeight(TInFormCell* cell);
  bool PrintInProgress() const;
  void PaintRows(TPaintState& ps, TCanvas& canvas, Integer rowCount, Integer firstRow);
  void PaintCell(TPaintState& ps, Integer row, Integer col, TCanvas& canvas);
  void PaintCellEdges(TPaintState& ps, TCanvas& canvas, TRect box, Integer col, Integer row,
                      TBoderVisible* visible, bool drawCellBorders, TColor borderColor,
                      Integer borderWidth, TInFormCell* cell);
  void WriteBackgroundImg(TStream& stream);
  void ReadBackgroundImg(TStream& stream);

  // The box of the cell at (Row, Col) in a layout state (the print layout keeps no boxes in the
  // cells).
  TRect CellBoxIn(const TInFormFormatDoing& st, Integer row, Integer col) const;
  void PaintPrintCellContent(TPaintState& ps, TInFormCell* cell, Integer row, Integer col,
                             const TRect& box, TCanvas& canvas);

  Integer cellPadding_ = 1;
  // The minimum widths measured in the layout pass that is running (none outside one).
  TMinWidths* minWidths_ = nullptr;
  // The minimum widths measured during a layout pass of the root document, for the rest of that
  // pass: the root measures its least width (its tables' among it) before it lays the tables out.
  std::shared_ptr<TMinWidths> rootPassWidths_;
  TMinWidths* RootPassMinWidths(bool create);
  std::unique_ptr<TBoderVisible> visible_;
  // The cell the painter is painting and its box (for the background of mode 2).
  TInFormCell* paintingCell_ = nullptr;
  TRect paintingCellBox_;
};

// Edge line weights of a cell: left in bits 6-7, top 4-5, right 2-3, bottom 0-1.
void SetCellEdgeLineWeight(TInFormCell* cell, Integer edge, Integer weight);
Integer GetCellEdgeLineWeight(const TInFormCell* cell, Integer edge);

// Clears a table's attached flag for the life of the scope, so that what changes meanwhile
// records no undo (a property stored by name, a table being made); the flag comes back on every
// way out.
class TTableDetached {
 public:
  explicit TTableDetached(TInForm& t) : t_(t), was_(t.Flags & ifAttached) { t_.Flags &= Word(~ifAttached); }
  ~TTableDetached() { t_.Flags |= was_; }
  TTableDetached(const TTableDetached&) = delete;
  TTableDetached& operator=(const TTableDetached&) = delete;

 private:
  TInForm& t_;
  Word was_;
};

// Three one-pixel dashes every 8 pixels (the sizing guide).
void DrawDottedVLine(TCanvas& canvas, Integer x, Integer top, Integer bottom);
void DrawDottedHLine(TCanvas& canvas, Integer left, Integer right, Integer y);

// The root of the stored table: published T (the table) and the defined properties "C",
// "RowVAlign" and "RowPageBreakBefore".
class TD;
class TInFormGS : public TComponent {
  KX_CLASS(TInFormGS)

 public:
  explicit TInFormGS(TComponent* owner = nullptr);
  ~TInFormGS() override;
  TInForm* T = nullptr;
  std::unique_ptr<TD> Cell;
  void DefineProperties(TFiler& filer) override;
  bool HasRowVAlign() const;
  bool HasRowPageBreaks() const;
};

// The component of one cell in the "C" list: published C, pointed at each cell in turn.
class TD : public TComponent {
  KX_CLASS(TD)

 public:
  explicit TD(TComponent* owner = nullptr) : TComponent(owner) {}
  TInFormCell* C = nullptr;
};

// A page slice of a printed table: a run of whole rows. Height is the printed height of the
// slice with what is repeated above it and the table's part below its last row.
class TInFormOutNoAll : public TKxSelfPaintEle {
 public:
  Integer Height = 0;
  Integer FirstRow = 0;
  Integer RowCount = 0;
  Integer GetFirstRow() const { return FirstRow; }
};

// The print slicer of a table: the table's print layout and its page slices. The paginator asks
// whether the table may start at a place (CanSplitAt: the available height) and has the last
// slice cut to the available height (SplitAt).
class TInFormOutDevi : public TmItemsPaint {
 public:
  TInFormOutDevi(TInForm* table, const TPrintScale& scale);
  // The print layout's scale record (the device scale first: the table prints through it).
  TPrintScale Scale;
  TInForm* Table;
  // The heading rows are repeated on every page: no cell of the last heading row reaches below.
  Byte RepeatHeadings = 0;
  TInFormFormatDoing Layout{true};
  Integer AvailableWidth = 0;

  void SetSize(Integer, Integer) override {}
  bool StartSlices() override;
  bool CanSplitAt(Integer available) override;
  bool SplitAt(Integer available) override;
  TInFormOutNoAll* GetSlice(Integer index) const;
  Integer FirstBodyRow() const;

 private:
  Integer LaidOutRows() const { return Integer(Layout.RowTops.size()); }
  Integer RowTop(Integer r) const { return Layout.RowTops[size_t(r)]; }
  Integer RowBottom(Integer r) const {
    return Layout.RowTops[size_t(r)] + Layout.RowHeights[size_t(r)];
  }
};

// An iteration position over the cells of a table.
class TInFormSaveChild : public TKxSaveChildValue {
 public:
  TInFormSaveChild(Integer row, Integer col) : Row(row), Col(col) {}
  Integer Row, Col;
  TInFormSaveChild* Clone() const { return new TInFormSaveChild(Row, Col); }
  // Column difference within one row, else row difference.
  Integer Compare(const TInFormSaveChild& other) const {
    return Row == other.Row ? Col - other.Col : Row - other.Row;
  }
};

// Registers the table item class (-60) and the stored form's component classes.
void RegisterTableClasses();

}  // namespace kx
