#pragma once
// The table item TInForm (style number -60): a rectangular grid of rows whose positions hold
// cells, every cell a formatted sub-document of its own. This header holds the data model (table,
// row list, row, cell and the owned-document base of cells), the stored form's component classes,
// the layout state and the operations of layout, painting and the cell selection.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/KxLists.h"
#include "document/Background.h"
#include "document/RichValue.h"
#include "document/StyleSheet.h"
#include "platform/classes/Classes.h"
#include "platform/classes/Filer.h"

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
};

// Cell state bits (TkxCusRichValue::State of a cell).
enum : Cardinal {
  kxcsSelected = 0x80,          // painted as inside the selection
  kxcsLaidOutByTable = 0x1000,  // the table is laying the cell out
  kxcsDeselecting = 0x2000,
  kxcsStopping = 0x4000,
};

// What the table asks of the editor that shows its document (the editor control installs the
// answers; without them a document is never printing and never read-only).
struct TTableEditorHooks {
  // The editor's print-in-progress flag: row 0 of every table then has no height.
  std::function<bool(TkxCustomValue* root)> PrintInProgress;
  // The editor is read-only: no guide lines are drawn for invisible cell edges.
  std::function<bool(TkxCustomValue* root)> ReadOnly;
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
  // Painting a nested document covers all of it.
  Integer GetFirstVisibleItem() override { return 0; }
  Integer GetLastVisibleItem() override { return ItemCount() - 1; }
  // The rectangle moved by this document's origin in the root, handed to the root.
  void ScrollIntoView(Integer x, Integer y, Integer height, Integer width) override;
};

// A table cell: a sub-document with its published properties, spans and layout box.
class TInFormCell : public TValueWithFormatted, public TPersistent {
  KX_CLASS(TInFormCell)

 public:
  explicit TInFormCell(TInFormRows* row);
  ~TInFormCell() override;

  // Published properties.
  AnsiString Param;
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  Byte BoderLineW = 85;
  TColor Color = clNone;
  TColor BorderColor = clNone;
  TColor BorderLightColor = clNone;
  Integer InnerWidth = 0;
  Integer InnerHeight = 0;
  TBoderVisible* VisibleBorders() const { return visible_.get(); }
  TInFormTextVA VAlign = vaDefault;
  TGraphic* GetBackgroundImage() const;
  void SetBackgroundImage(TGraphic* graphic);  // a copy is kept
  TObjectDownStyle GetBackgroundStyle() const;
  void SetBackgroundStyle(TObjectDownStyle value);
  AnsiString Hint;
  TCellType CellType = ctText;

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
  Integer GetContentMinWidth(const TDeviceScale* scale, TCanvas& canvas);
  TInFormTextVA GetEffectiveVAlign() const;
  Integer GetVAlignOffset() override;

  // Overrides of the document value.
  Integer GetOptions() override;
  TkxCustomValue* GetEditingValue() override { return this; }
  void DoItemAction(Integer action, TCusDocElement* item, AnsiString& text) override;
  void GetOriginInRoot(Integer& x, Integer& y) override;
  Integer GetAreaWidth() override { return GetClientWidth(); }
  Integer GetClientWidth() override;
  Integer GetClientHeight() override;
  Integer GetHScrollPos() override;
  Integer GetVScrollPos() override;
  TBackground* GetBackground() override;
  TColor GetBackgroundColor() override;
  bool AllowsTables() override { return false; }
  AnsiString GetItemHint(Integer itemNo, const AnsiString& defaultHint) override;
  // The table's index in its document: a table inside the document's selection shows its cells
  // selected.
  Integer GetHostItemNo() override;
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
  bool readOnly_ = false;
  std::unique_ptr<TBoderVisible> visible_;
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
  TInFormCell* AddCell();
  Integer GetFixedHeight() const;
  Integer GetContentHeight(bool useInner) const;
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
  void Reset(Integer rowCount, Integer colCount);
  TInFormRows* AddRow(Integer n);
  TInFormRows* InsertRow(Integer index, Integer n);
  TInFormCell* GetCoveringCell(Integer row, Integer col, Integer& cellCol, Integer& cellRow) const;
  // Merges a block into its top-left cell; False when the block would cut a span.
  bool MergeCellBlock(Integer row, Integer col, Integer rowCount, Integer colCount,
                      bool wholeLineTestOff, bool recomputeWidth);
  Integer GetColMinWidth(Integer col, const TDeviceScale* scale, TCanvas& canvas) const;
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
  std::unique_ptr<std::vector<void*>> PrintCells;
  void ClearLists();
  void ResetLists();
};

using TqCellEditOn = std::function<void(TInForm* sender, Integer row, Integer col, bool automatic,
                                        bool& allowChange)>;
using TCellEdited = std::function<void(TObject* sender, const std::string& formCaption,
                                       Integer col, Integer row)>;

class TInForm : public TKxwholeLineEle, public TPersistent {
  KX_CLASS(TInForm)

 public:
  TInForm();
  ~TInForm() override;
  TDocItemClass GetItemClass() const override;
  // The one-by-one constructor's body: a 1 x 1 table in Document.
  void Create(TkxCustomValue* document) override;
  // A table of RowCount x ColCount new cells; Name becomes the hint. The caller owns it.
  static TInForm* CreateSized(Integer rowCount, Integer colCount, TkxCustomValue* document,
                              const AnsiString& name);

  // State.
  Integer UpdateCount = 0;
  Integer ItemIndexCache = -1;
  Integer ClientPosX = 0, ClientPosY = 0;
  std::unique_ptr<TInFormRowAll> Rows;
  Integer SelAnchorRow = -1, SelAnchorCol = -1;
  Integer SelExtentRows = 0, SelExtentCols = 0;
  Integer FocusRow = -1, FocusCol = -1;
  Integer EditedRow = -1, EditedCol = -1;
  Byte PartialSave = 0;
  Integer PartialFirstRow = 0, PartialRowCount = 0;
  Word Flags = ifNew;
  AnsiString FileName;
  std::unique_ptr<TBackground> Background;
  std::unique_ptr<TInFormFormatDoing> LayoutState;
  const TDeviceScale* DeviceScale = nullptr;
  Byte CellSelectionActive = 0;

  // Published properties.
  TInFormParas TableOptions = fpBit(fpEditing) | fpBit(fpRowSize) | fpBit(fpColSize) |
                              fpBit(fpRowFocus) | fpBit(fpColFocus);
  TInFormPrintParas PrintOptions = fppBit(fppNotAllEdge) | fppBit(fppHorBreak);
  Integer InnerWidth = 0;
  TColor Color = clWindow;
  TGraphic* GetBackgroundImage() const;
  void SetBackgroundImage(TGraphic* graphic);  // a copy is kept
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
  TkxCustomValue* GetDocument() const { return Rows->Document; }
  void FindCellPosition(const TkxCustomValue* cell, Integer& row, Integer& col) const;
  Integer GetItemIndex();
  bool HasEditorDocument() const;
  bool FindNeighbourCell(Integer row, Integer col, bool silent, Integer& col2, Integer& row2,
                         Integer direction);
  bool RowEndsCleanly(Integer r) const;
  Integer NextCleanRowEnd(Integer r) const;
  Integer PrevCleanRowStart(Integer r) const;
  bool HeadingRowsClosed() const;
  TColor GetCellColor(const TInFormCell* cell) const;
  TColor GetTableColor(bool useDocument) const;
  bool IsCellColorUnset(const TInFormCell* cell) const;
  Integer ScaleX(Integer n) const;
  Integer ScaleY(Integer n) const;
  void MarkChanged() { Flags |= ifChanged; }

  // Item operations.
  void BeforeInsert(TkxCustomValue* document, AnsiString& text) override;
  void AfterInsert(TkxCustomValue* document, Integer itemNo) override;
  void BeforeLoading(Integer kind) override;
  void AfterLoading(Integer kind) override;
  void BeginUpdate() override { ++UpdateCount; }
  void EndUpdate() override { --UpdateCount; }
  void Attach() override { Flags |= ifAttached; MarkChanged(); }
  void Detach() override { Flags &= Word(~ifAttached); }
  bool SetStrProp(Integer key, const AnsiString& value) override;
  bool GetStrProp(Integer key, AnsiString& value) const override;
  Integer GetPropLineCount() const override;
  void WritePropLines(TStream& stream, TkxCustomValue* document) override;
  Integer GetBreakPosition(Integer n) override;

  // Stored form.
  void SaveToStream(TStream& stream, TkxCustomValue* document, bool continuesLine,
                    const AnsiString& text, Integer paraNo, Integer itemNo) override;
  // Saves rows FirstRow .. FirstRow + RowCount - 1 after the heading rows (a page slice).
  void SaveSliceToStream(TStream& stream, TkxCustomValue* document, const AnsiString& text,
                         Integer paraNo, Integer firstRow, Integer rowCount);
  bool ReadData(const AnsiString& line, TkxCustomValue* document, TItemRecordRead& read) override;
  // The component stream of the table (root TInFormGS).
  std::string SaveComponent();
  bool LoadComponent(const std::string& bytes);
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
  bool HasPageBreakInRows(Integer firstRow, Integer lastRow) const;

  // Cell selection.
  void SelectCells(Integer anchorRow, Integer anchorCol, Integer extentCols, Integer extentRows);
  void SelectColumns(Integer first, Integer count);
  void SelectRows(Integer first, Integer count);
  void ClearCellSelection();
  bool BeginCellSelection(Integer row, Integer col);
  bool IsCellSelected(Integer row, Integer col);
  bool GetSelectedRange(bool allowEditedCell, Integer& top, Integer& rowCount, Integer& colCount,
                        Integer& left);
  void UpdateSelectionMarks();
  void Deactivate() override { ClearCellSelection(); }
  bool HasInnerSelection() const override { return (Flags & ifCellSelection) != 0; }

  // Nested documents.
  // The editing value of the cell whose box holds the point (table coordinates).
  TkxCustomValue* GetSubValueAt(Integer x, Integer y) override;
  TInFormCell* CellAtPoint(Integer x, Integer y, Integer& row, Integer& col) const;
  // The table's client position becomes its item's client coordinates.
  void ChildChanged() override;

 private:
  struct TPaintState;
  struct TSpread;
  void InitTable(TkxCustomValue* document);
  void SpreadSpanWidth(TSpread& sp, TInFormCell* cell, Integer col, Integer rq, Integer depth,
                       bool constrained, Integer levels);
  void SpreadSpanHeight(TInFormFormatDoing& st, TInFormCell* cell, Integer row, Integer need);
  void PlaceColumns(TInFormFormatDoing& st, bool refreshEditor, TCanvas& canvas);
  void PlaceRows(TInFormFormatDoing& st);
  Integer CellContentHeight(TInFormCell* cell);
  bool PrintInProgress() const;
  void PaintCell(TPaintState& ps, Integer row, Integer col, TCanvas& canvas);
  void PaintCellEdges(TPaintState& ps, TCanvas& canvas, TRect box, Integer col, Integer row,
                      TBoderVisible* visible, bool drawCellBorders, TColor borderColor,
                      Integer borderWidth, TInFormCell* cell);
  void WriteBackgroundImg(TStream& stream);
  void ReadBackgroundImg(TStream& stream);

  Integer cellPadding_ = 1;
  std::unique_ptr<TBoderVisible> visible_;
};

// Edge line weights of a cell: left in bits 6-7, top 4-5, right 2-3, bottom 0-1.
void SetCellEdgeLineWeight(TInFormCell* cell, Integer edge, Integer weight);
Integer GetCellEdgeLineWeight(const TInFormCell* cell, Integer edge);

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

// Registers the table item class (-60) and the stored form's component classes.
void RegisterTableClasses();

// Limits of the stored form's reader.
constexpr Integer kMaxTableRows = 32767;
constexpr Integer kMaxTableCols = 1024;
constexpr Integer kMaxTablePositions = 1 << 20;
constexpr Integer kMaxTableNesting = 8;

}  // namespace kx
