// The table commands of the editing control: the current table and its selected block of cells,
// and the commands that address a table by its number in the document. Every command that
// changes a table asks CanChange, makes one undo step of kind 13 (the table engine's records and
// the cell property and content records of this file join it), lays the table's line out again
// and signals the change.
#include <algorithm>
#include <string>

#include "core/TextRoutines.h"
#include "document/model/ItemKinds.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/value/FlatText.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/TableUndo.h"
#include "editor/dialogs/CellType.h"
#include "editor/dialogs/RowColSize.h"
#include "formats/text/PlainText.h"
#include "platform/controls/Dialogs.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

// Texts of the translation table, in a message box captioned with the translated "Error".
void ShowTranslated(const std::string& text) { MessageBox(text, SharedMessages().Error, MB_OK); }
// Fixed texts, in the error message dialog.
void ShowFixed(const std::string& text) { MessageDlg(text, mtError, mbOK); }

// A change that would make the table larger than a table may be (MoreRows and MoreCols more) is
// refused with the reason, headed by What: True.
bool RefusedGrowth(const TInForm& table, Int64 moreRows, Int64 moreCols, const char* what) {
  const std::string why = TableSizeRefusal(table.RowCount() + moreRows, table.ColCount() + moreCols);
  if (why.empty()) return false;
  ShowFixed(std::string(what) + ": " + why);
  return true;
}

std::string CellOutOfBounds(Integer col, Integer row) {
  return "the cell[" + std::to_string(col) + "," + std::to_string(row) + "] is out of bounds";
}

bool Inside(const TInForm& t, Integer row, Integer col) {
  return row >= 0 && col >= 0 && row < t.RowCount() && col < t.ColCount();
}

AnsiString Trimmed(const AnsiString& s) {
  const size_t a = s.find_first_not_of(" \t\r\n");
  if (a == AnsiString::npos) return AnsiString();
  return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

// One undo step of kind 13 on the root document around a table command, with the minimum width
// of the table's paragraph taken before, for the re-layout after.
class TTableStep {
 public:
  TTableStep(TCusPageWeaver& editor, TInForm& table)
      : editor_(editor), v_(*editor.GetDocValue()), table_(&table), item_(table.GetItemIndex()) {
    oldMin_ = item_ >= 0 ? v_.GetItemParaMinWidth(item_) : 0;
    v_.BeginUndoStep(kxukItemProps, true);
    v_.NestUndoGroup(true);
  }
  ~TTableStep() {
    v_.NestUndoGroup(false);
    v_.UndoList->DropEmptyStep();
  }
  TTableStep(const TTableStep&) = delete;
  TTableStep& operator=(const TTableStep&) = delete;
  Integer ItemNo() const { return item_; }
  // A published integer property of the cell at (Row, Col), with the table's undo record.
  void SetCell(Integer row, Integer col, const char* name, Int64 value) {
    table_->SetCellProperty(item_, name, 1, 1, row, col, value);
  }
  void RecordContent(Integer row, Integer col) { RecordCellContent(v_, item_, row, col); }
  // The table's line laid out again, then the change signalled.
  void Finish() {
    table_->MarkChanged();
    item_ = table_->GetItemIndex();
    if (item_ >= 0) v_.ReformatAfterResize(item_, oldMin_);
    editor_.Invalidate();
    editor_.Changed();
  }

 private:
  TCusPageWeaver& editor_;
  TDocValue& v_;
  TInForm* table_;
  Integer item_;
  Integer oldMin_ = 0;
};

// The text Text in a cell that is emptied first: style and paragraph style as given.
void FillCell(TInFormCell& cell, const AnsiString& text, Integer style, Integer para) {
  cell.Clear();
  cell.AddTextBlock(text, style, para, para, TkxTag());
  if (cell.ItemCount() == 0) cell.AddEmptyItem();
}

// The text style of the column numbers of row 0: the style at the caret in the size "五号".
Integer NumberStyle(TCusPageWeaver& e) {
  TFormat* sheet = e.GetStyle();
  const Integer base = e.GetCurEffectiveTextStyle();
  TFontEx f(nullptr);
  f.Assign(sheet->kxTextFormats.GetItem(base));
  Integer height = 0, points = 0;
  FontSizeNameToHeight("\xce\xe5\xba\xc5", height, points);
  f.Size = points;
  f.FontHeight = height;
  return sheet->kxTextFormats.FindOrAdd(base, f);
}

// The number row holds the column numbers from column From on, centred; a table without one
// keeps its row 0 as it is.
void NumberRowZero(TCusPageWeaver& e, TTableStep& step, TInForm& t, Integer from) {
  if (!t.HasNumberRow()) return;
  const Integer style = NumberStyle(e);
  for (Integer c = std::max(from, 0); c < t.ColCount(); ++c) {
    TInFormCell* cell = t.GetCell(0, c);
    if (!cell || cell->GetReadOnly()) continue;
    step.RecordContent(0, c);
    FillCell(*cell, std::to_string(c), style, 0);
    step.SetCell(0, c, "VAlign", vaCenter);
  }
}

// The line weight word of a cell with one edge (0 left, 1 top, 2 right, 3 bottom) at Weight.
Int64 WithEdgeWeight(const TInFormCell& cell, Integer edge, Integer weight) {
  const Integer shift = 6 - 2 * edge;
  return (cell.BoderLineW & ~(3 << shift)) | ((weight & 3) << shift);
}

// Line Side of a cell (0 left, 1 top, 2 right, 3 bottom, 4 to 8 the diagonal rules and marks)
// shown or hidden; the four edges take the line weight 1 (thin) when shown, 0 when hidden.
void SetCellLine(TInForm& table, TTableStep& step, Integer row, Integer col, Integer side,
                 bool visible) {
  TInFormCell* cell = table.GetCell(row, col);
  if (side < 4) step.SetCell(row, col, "BoderLineW", WithEdgeWeight(*cell, side, visible ? 1 : 0));
  const TBoderVisible& b = *cell->VisibleBorders();
  bool lines[9] = {b.Left, b.Top, b.Right, b.Bottom, b.TopToBottomBias, b.TopToBottomTwoBias,
                   b.BottomToTopBias, b.zhg1, b.zhg2};
  lines[side] = visible;
  table.SetCellBorders(step.ItemNo(), row, col, lines[0], lines[1], lines[2], lines[3], lines[4],
                       lines[5], lines[6], lines[7], lines[8]);
}

// The row-height and column-width dialog's view of the editor.
class TRowColSizeAdapter : public TRowColSizeEditor {
 public:
  explicit TRowColSizeAdapter(TCusPageWeaver& e) : e_(e) {}
  Integer GetCurTableNo() override { return e_.GetCurTableNo(); }
  Integer GetCurTableColCount() override { return e_.GetCurTableColCount(); }
  Integer GetCurTableRowCount() override { return e_.GetCurTableRowCount(); }
  bool CurTableHasNumberRow() override {
    const TInForm* t = e_.GetCurrentTable();
    return t && t->HasNumberRow();
  }
  Integer GetSelTopRow() override { return e_.GetSelTopRow(); }
  Integer GetSelBottomRow() override { return e_.GetSelBottomRow(); }
  Integer GetSelLeftCol() override { return e_.GetSelLeftCol(); }
  Integer GetSelRightCol() override { return e_.GetSelRightCol(); }
  Integer GetTableRowHeight(Integer tableNo, Integer row) override {
    return e_.GetTableRowHeight(TTableNo(tableNo), TRowNo(row));
  }
  Integer GetTableColWidth(Integer tableNo, Integer col) override {
    return e_.GetTableColWidth(TTableNo(tableNo), TColNo(col));
  }
  void SetSelRowsHeight(Integer height) override { e_.SetSelRowsHeight(height); }
  void SetTableColWidth(Integer tableNo, Integer col, Integer width) override {
    e_.SetTableColWidth(TTableNo(tableNo), TColNo(col), TColWidth(width), false);
  }
  void SelectTableCell(Integer tableNo, Integer col, Integer row) override {
    e_.SelectTableCell(TTableNo(tableNo), TColNo(col), TRowNo(row));
  }
  void MarkCurrentRow(Integer, Integer) override {}

 private:
  TCusPageWeaver& e_;
};

}  // namespace

// The current table and its block -----------------------------------------------------------------

TInForm* TCusPageWeaver::GetCurrentTable() {
  // The innermost editor edits a cell of the current table, or the document's active item is a
  // table with a block of cells.
  if (auto* cellEditor = dynamic_cast<TCellEditorLink*>(GetInnermostEditor()))
    if (TInFormCell* cell = cellEditor->GetCell()) return cell->GetTable();
  return dynamic_cast<TInForm*>(GetDocValue()->ActiveItem);
}

Integer TCusPageWeaver::GetSelCellBlock(Integer& leftCol, Integer& topRow, Integer& rightCol,
                                        Integer& bottomRow) {
  TInForm* table = GetCurrentTable();
  if (!table) return 0;
  Integer top = 0, rows = 0, cols = 0, left = 0;
  if (!table->GetSelectedRange(true, top, rows, cols, left)) return 0;
  leftCol = left;
  topRow = top;
  rightCol = left + cols - 1;
  bottomRow = top + rows - 1;
  Integer count = 0;
  for (Integer r = top; r <= bottomRow; ++r)
    for (Integer c = left; c <= rightCol; ++c)
      if (Inside(*table, r, c) && table->GetCell(r, c)) ++count;
  return count;
}

Integer TCusPageWeaver::SelectedCellCount() {
  try {
    Integer l = 0, t = 0, r = 0, b = 0;
    return GetSelCellBlock(l, t, r, b);
  } catch (...) {
    return 0;
  }
}

namespace {

// A bound of the block, -1 with no current table or no block.
Integer BlockBound(TCusPageWeaver& e, Integer which) {
  Integer b[4] = {0, 0, 0, 0};
  TInForm* table = e.GetCurrentTable();
  Integer top = 0, rows = 0, cols = 0, left = 0;
  if (!table || !table->GetSelectedRange(true, top, rows, cols, left)) return -1;
  b[0] = top;
  b[1] = left;
  b[2] = top + rows - 1;
  b[3] = left + cols - 1;
  return b[which];
}

}  // namespace

Integer TCusPageWeaver::GetSelTopRow() { return BlockBound(*this, 0); }
Integer TCusPageWeaver::GetSelLeftCol() { return BlockBound(*this, 1); }
Integer TCusPageWeaver::GetSelBottomRow() { return BlockBound(*this, 2); }
Integer TCusPageWeaver::GetSelRightCol() { return BlockBound(*this, 3); }

bool TCusPageWeaver::EnterTableCell(TInForm* table, Integer row, Integer col, bool showCaret) {
  if (!table || !Inside(*table, row, col) || !table->GetCell(row, col)) return false;
  table->ActivateCell(row, col, true, ceoCaretAtStart | (showCaret ? Cardinal(ceoShowCaret) : 0));
  return table->InPlaceEditor && table->InPlaceEditor->GetRow() == row &&
         table->InPlaceEditor->GetCol() == col;
}

// The table runs the conversion over the whole content of each cell: of its selected block, or
// of all its cells when it lies inside the selection (then laid out again here).
void TCusPageWeaver::ApplyCommandToCells(TInForm* table, bool wholeTable, Integer command,
                                         bool paragraph) {
  if (!table || !CanChange(false)) return;
  const Integer mode = paragraph ? 2 : 3;
  if (!wholeTable) return table->FormatCells(mode, command, true);
  TTableStep step(*this, *table);
  table->FormatCells(mode, command, false);
  step.Finish();
}

// Creating and naming tables ----------------------------------------------------------------------

void TCusPageWeaver::InsertTable(TRowCount rows, TColCount cols, TRowHeight rowHeight,
                                 TColWidth colWidth, const AnsiString& name) {
  if (!GetStyle()) {
    auto* sheet = new TFormat(this);
    sheet->kxSegFormats.GetItem(0)->LineSpacing = 120;
    SetStyle(sheet);
  }
  Integer l = 0, t = 0, r = 0, b = 0;
  if (GetSelCellBlock(l, t, r, b) > 0 || GetInnermostEditor() != this) {
    ShowTranslated(SharedMessages().CannotInsertSheetInCell);
    return;
  }
  TDocValue* v = GetDocValue();
  for (Integer i = 0; i < v->ItemCount(); ++i)
    if (v->GetItem(i)->StyleNo == kxsTable && v->GetItemText(i) == name) {
      ShowTranslated(name + " " + SharedMessages().AlreadyExists);
      return;
    }
  if (rows.Value < 1 || cols.Value < 1 || !CanChange(false)) return;
  if (const std::string why = TableSizeRefusal(rows.Value, cols.Value); !why.empty())
    return ShowFixed("不能插入表格: " + why);
  TInForm* table = TInForm::CreateSized(rows.Value, cols.Value, v, name);
  table->Color = clNone;
  table->BorderColor = clNone;
  table->BorderStyle = baColorBest;
  table->BorderWidth = table->BorderVSpacing = table->BorderHSpacing = 0;
  table->CellBorderStyle = baColorBest;
  table->CellBorderWidth = 1;
  table->SetCellPadding(0);
  table->CellVSpacing = table->CellHSpacing = 0;
  auto option = [table](TInFormPara p, bool on) {
    table->TableOptions = on ? (table->TableOptions | fpBit(p)) : (table->TableOptions & ~fpBit(p));
  };
  option(fpLostCBorder, !SharedSettings().TableBorders);
  option(fpForgetValueW, false);
  option(fpRowSize, false);
  option(fpColSize, false);
  TFormat* sheet = GetStyle();
  const Integer base = GetCurEffectiveTextStyle();
  TFontEx numbers(nullptr);
  numbers.Assign(sheet->kxTextFormats.GetItem(base));
  numbers.FontHeight = -14;
  numbers.Size = 11;
  const Integer numberStyle = sheet->kxTextFormats.FindOrAdd(base, numbers);
  const Integer numberPara = sheet->kxSegFormats.Count() > 1 ? 1 : 0;
  // A row lower than the cell's frame keeps an inner height of one pixel.
  const Integer innerHeight = std::max(rowHeight.Value - 6, 1);
  for (Integer row = 0; row < rows.Value; ++row)
    for (Integer c = 0; c < cols.Value; ++c) {
      TInFormCell* cell = table->GetCell(row, c);
      cell->InnerWidth = colWidth.Value;
      if (row == 0) {
        FillCell(*cell, std::to_string(c), numberStyle, numberPara);
        cell->VAlign = vaCenter;
      }
      cell->InnerHeight = innerHeight;
      for (Integer edge = 0; edge < 4; ++edge) SetCellEdgeLineWeight(cell, edge, 1);
    }
  table->NumberRow = true;
  if (!InsertItem(name, table)) return;
  // The new table's first cell takes the caret, in view (inserting put the caret after a table
  // that may be far wider than the view).
  if (rows.Value > 1) EnterTableCell(table, 1, 0, true);
}

Integer TCusPageWeaver::GetTableCount() {
  TDocValue* v = GetDocValue();
  Integer n = 0;
  for (Integer i = 0; i < v->ItemCount(); ++i)
    if (v->GetItem(i)->StyleNo == kxsTable) ++n;
  return n;
}

void TCusPageWeaver::SetTableName(TTableNo tableNo, const AnsiString& name) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  SetItemTextCmd(table->GetItemIndex(), name);
}

Integer TCusPageWeaver::FindTableByName(const AnsiString& name) {
  TDocValue* v = GetDocValue();
  for (Integer i = 0, n = 0; i < v->ItemCount(); ++i) {
    if (v->GetItem(i)->StyleNo != kxsTable) continue;
    if (Trimmed(v->GetItemText(i)) == name) return n;
    ++n;
  }
  return -1;
}

Integer TCusPageWeaver::GetCurTableNo() { return TableNoOf(*this, GetCurrentTable()); }

Integer TCusPageWeaver::GetCurTableRowCount() {
  TInForm* t = GetCurrentTable();
  return t ? t->RowCount() : -1;
}

Integer TCusPageWeaver::GetCurTableColCount() {
  TInForm* t = GetCurrentTable();
  return t ? (t->RowCount() > 0 ? t->Rows->GetRow(0)->Count() : 0) : -1;
}

// Cells by number ---------------------------------------------------------------------------------

namespace {

// The cell of a command by number; the messages of a missing table, a position outside the
// table (columns counted in row 0) and a covered position. Nil after a message.
TInFormCell* NumberedCell(TCusPageWeaver& e, TTableNo tableNo, TColNo col, TRowNo row,
                          TInForm*& table) {
  table = FindTableNo(e, tableNo.Value);
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return nullptr;
  }
  if (!Inside(*table, row.Value, col.Value)) {
    ShowTranslated(SharedMessages().CellOutOfBounds);
    return nullptr;
  }
  TInFormCell* cell = table->GetCell(row.Value, col.Value);
  if (!cell) ShowTranslated(SharedMessages().CellNotExist);
  return cell;
}

}  // namespace

Integer TCusPageWeaver::CheckTableCell(TTableNo tableNo, TColNo col, TRowNo row) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) return 0;
  if (!Inside(*table, row.Value, col.Value)) return 2;
  return table->GetCell(row.Value, col.Value) ? 0 : 1;
}

void TCusPageWeaver::GetCellText(TTableNo tableNo, TColNo col, TRowNo row, AnsiString& text) {
  text.clear();
  TInForm* table = nullptr;
  TInFormCell* cell = NumberedCell(*this, tableNo, col, row, table);
  if (!cell) return;
  WideString wide;
  RetrieveDocTextW(*cell->GetEditingValue(), wide);
  text = WideToAnsi(wide);
}

void TCusPageWeaver::SetCellText(TTableNo tableNo, TColNo col, TRowNo row, const AnsiString& text) {
  TInForm* table = nullptr;
  TInFormCell* cell = NumberedCell(*this, tableNo, col, row, table);
  if (!cell || cell->GetReadOnly() || !CanChange(false)) return;
  if (table->InPlaceEditor) table->CloseCellEditor(true);
  TTableStep step(*this, *table);
  step.RecordContent(row.Value, col.Value);
  FillCell(*cell, text, GetCurTextStyle(), 0);
  step.Finish();
}

namespace {

// One integer property of a cell by number, as one undo step.
void SetNumberedCellProperty(TCusPageWeaver& e, TTableNo tableNo, TColNo col, TRowNo row,
                             const char* name, Int64 value) {
  TInForm* table = nullptr;
  TInFormCell* cell = NumberedCell(e, tableNo, col, row, table);
  if (!cell || !e.CanChange(false)) return;
  TTableStep step(e, *table);
  step.SetCell(row.Value, col.Value, name, value);
  step.Finish();
}

}  // namespace

void TCusPageWeaver::SetCellColor(TTableNo tableNo, TColNo col, TRowNo row, TColor color) {
  SetNumberedCellProperty(*this, tableNo, col, row, "Color", color);
}

void TCusPageWeaver::SetCellVAlign(TTableNo tableNo, TColNo col, TRowNo row, TInFormTextVA vAlign) {
  SetNumberedCellProperty(*this, tableNo, col, row, "VAlign", vAlign);
}

void TCusPageWeaver::SelectTableCell(TTableNo tableNo, TColNo col, TRowNo row) {
  try {
    EnterTableCell(FindTableNo(*this, tableNo.Value), row.Value, col.Value);
  } catch (...) {
  }
}

bool TCusPageWeaver::IsCellReadOnly(TTableNo tableNo, TColNo col, TRowNo row) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return false;
  }
  if (!Inside(*table, row.Value, col.Value)) {
    ShowFixed(CellOutOfBounds(col.Value, row.Value));
    return false;
  }
  TInFormCell* cell = table->GetCell(row.Value, col.Value);
  return cell && (row.Value == 0 || cell->GetReadOnly());
}

namespace {

Integer CellLast(TCusPageWeaver& e, TTableNo tableNo, TColNo col, TRowNo row, bool column) {
  TInForm* table = FindTableNo(e, tableNo.Value);
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return -1;
  }
  if (!Inside(*table, row.Value, col.Value)) {
    ShowFixed(CellOutOfBounds(col.Value, row.Value));
    return -1;
  }
  TInFormCell* cell = table->GetCell(row.Value, col.Value);
  if (!cell) return -1;
  return column ? col.Value + cell->ColSpan - 1 : row.Value + cell->RowSpan - 1;
}

}  // namespace

Integer TCusPageWeaver::GetCellLastCol(TTableNo tableNo, TColNo col, TRowNo row) {
  return CellLast(*this, tableNo, col, row, true);
}

Integer TCusPageWeaver::GetCellLastRow(TTableNo tableNo, TColNo col, TRowNo row) {
  return CellLast(*this, tableNo, col, row, false);
}

void TCusPageWeaver::SetCellBackgroundPicture(TTableNo tableNo, TColNo col, TRowNo row,
                                              const std::string& fileName) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  if (!Inside(*table, row.Value, col.Value)) return ShowTranslated(SharedMessages().CellOutOfBounds);
  TInFormCell* cell = table->GetCell(row.Value, col.Value);
  if (!cell) return;
  std::unique_ptr<TGraphic> graphic;
  if (!Trimmed(fileName).empty()) {
    try {
      TPicture picture;
      picture.LoadFromFile(fileName);
      TGraphic* loaded = picture.GetGraphic();
      if (!loaded || loaded->Empty()) throw Exception("empty picture");
      if (dynamic_cast<TIcon*>(loaded)) {
        auto bitmap = std::make_unique<TBitmap>(loaded->GetWidth(), loaded->GetHeight());
        loaded->Draw(*bitmap->Canvas(), TRect{0, 0, loaded->GetWidth(), loaded->GetHeight()});
        graphic = std::move(bitmap);
      } else {
        graphic = loaded->NewOfSameClass();
        graphic->Assign(loaded);
      }
    } catch (...) {
      MessageBox("can not open the picture file: " + fileName, "Error", MB_OK | MB_ICONERROR);
      return;
    }
  }
  if (!CanChange(false)) return;
  TTableStep step(*this, *table);
  if (graphic) table->ChangeCellBackgroundImage(graphic.get(), row.Value, col.Value);
  table->ChangeCellBackgroundStyle(row.Value, col.Value, graphic ? csNormal : csNone);
  step.Finish();
}

void TCusPageWeaver::SetTableColWidth(TTableNo tableNo, TColNo col, TColWidth width, bool /*flag*/) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  if (col.Value < 0 || col.Value >= table->ColCount())
    return ShowFixed("List index out of bounds[col:" + std::to_string(col.Value) + "]");
  if (!CanChange(false)) return;
  TTableStep step(*this, *table);
  table->SetColWidth(col.Value, width.Value);
  step.Finish();
}

Integer TCusPageWeaver::GetTableColWidth(TTableNo tableNo, TColNo col) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return -1;
  }
  if (col.Value < 0 || col.Value >= table->ColCount()) {
    ShowFixed("List index out of bounds[col:" + std::to_string(col.Value) + "]");
    return -1;
  }
  for (Integer r = 0; r < table->RowCount(); ++r)
    if (TInFormCell* cell = table->GetCell(r, col.Value); cell && cell->ColSpan == 1)
      return cell->Width;
  return -1;
}

Integer TCusPageWeaver::GetTableRowHeight(TTableNo tableNo, TRowNo row) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return 0;
  }
  if (row.Value < 0 || row.Value >= table->RowCount()) {
    ShowFixed("List index out of bounds[row:" + std::to_string(row.Value) + "]");
    return 0;
  }
  for (Integer c = 0; c < table->ColCount(); ++c)
    if (TInFormCell* cell = table->GetCell(row.Value, c); cell && cell->RowSpan == 1)
      return cell->Height + 2;
  return 0;
}

void TCusPageWeaver::MergeCells(TTableNo tableNo, TColNo leftCol, TRowNo topRow, TColNo rightCol,
                                TRowNo bottomRow) {
  TInForm* table = FindTableNo(*this, tableNo.Value);
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  if (!CanChange(false)) return;
  // A cell edited in place holds its items in its editor: they go back before cells merge.
  FreeInplaceEditor();
  TTableStep step(*this, *table);
  // Without the whole-line test: a row or column the merge leaves without a cell of its own is
  // deleted afterwards.
  try {
    table->MergeCellRange(topRow.Value, leftCol.Value, bottomRow.Value - topRow.Value + 1,
                          rightCol.Value - leftCol.Value + 1, true);
  } catch (const Exception& e) {
    ShowFixed(e.Message);
  }
  table->DeleteCoveredRows();
  table->DeleteCoveredCols();
  step.Finish();
}

namespace {

// Merges each row (or column) of a block on its own, all in one undo step.
void MergeEachLine(TCusPageWeaver& e, TTableNo tableNo, Integer first, Integer last,
                   const std::function<void(Integer)>& mergeOne) {
  if (!FindTableNo(e, tableNo.Value)) return ShowTranslated(SharedMessages().TableNotExist);
  if (!e.CanChange(false)) return;
  {
    TUndoStepScope step(*e.GetDocValue(), kxukItemProps);
    for (Integer i = first; i <= last; ++i) mergeOne(i);
  }
  e.GetDocValue()->UndoList->DropEmptyStep();
}

}  // namespace

void TCusPageWeaver::MergeCellsInRows(TTableNo tableNo, TColNo leftCol, TRowNo firstRow,
                                      TColNo rightCol, TRowNo lastRow) {
  MergeEachLine(*this, tableNo, firstRow.Value, lastRow.Value, [&](Integer r) {
    MergeCells(tableNo, leftCol, TRowNo(r), rightCol, TRowNo(r));
  });
}

void TCusPageWeaver::MergeCellsInCols(TTableNo tableNo, TColNo firstCol, TRowNo topRow,
                                      TColNo lastCol, TRowNo bottomRow) {
  MergeEachLine(*this, tableNo, firstCol.Value, lastCol.Value, [&](Integer c) {
    MergeCells(tableNo, TColNo(c), topRow, TColNo(c), bottomRow);
  });
}

// Commands on the current table -------------------------------------------------------------------

void TCusPageWeaver::MergeSelectedCells() {
  TInForm* table = GetCurrentTable();
  Integer l = 0, t = 0, r = 0, b = 0;
  if (!table || GetSelCellBlock(l, t, r, b) == 0)
    return ShowTranslated(SharedMessages().SelectTableOrCell);
  if (!CanChange(false)) return;
  // A cell edited in place holds its items in its editor: they go back before cells merge.
  FreeInplaceEditor();
  TTableStep step(*this, *table);
  // Without the whole-line test, as MergeCells.
  try {
    table->MergeSelection(true);
  } catch (const Exception& e) {
    ShowFixed(e.Message);
  }
  table->DeleteCoveredRows();
  table->DeleteCoveredCols();
  step.Finish();
}

void TCusPageWeaver::InsertRows(Integer count, bool above) {
  TInForm* table = GetCurrentTable();
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  Integer l = 0, t = 0, r = 0, b = 0;
  if (GetSelCellBlock(l, t, r, b) == 0 || count < 1 || !CanChange(false)) return;
  if (RefusedGrowth(*table, count, 0, "不能插入行")) return;
  TTableStep step(*this, *table);
  if (above)
    table->InsertRowsBeforeSelection(count);
  else
    table->InsertRowsAfterSelection(count);
  step.Finish();
}

void TCusPageWeaver::InsertRowsAt(TRowNo row, Integer count) {
  TInForm* table = GetCurrentTable();
  if (!table || count < 1 || row.Value < 0 || row.Value > table->RowCount() || !CanChange(false))
    return;
  if (RefusedGrowth(*table, count, 0, "不能插入行")) return;
  TTableStep step(*this, *table);
  table->InsertRowsAt(row.Value, count, false, std::min(row.Value, table->RowCount() - 1));
  step.Finish();
}

void TCusPageWeaver::InsertCols(Integer count, bool left) {
  TInForm* table = GetCurrentTable();
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  Integer l = 0, t = 0, r = 0, b = 0;
  if (GetSelCellBlock(l, t, r, b) == 0) return ShowFixed("please select a cell first.");
  if (count < 1 || !CanChange(false)) return;
  if (RefusedGrowth(*table, 0, count, "不能插入列")) return;
  TTableStep step(*this, *table);
  if (left)
    table->InsertColsBeforeSelection(count);
  else
    table->InsertColsAfterSelection(count);
  NumberRowZero(*this, step, *table, l);
  step.Finish();
}

namespace {

// Every row or every column of the table is in the block: the table item goes, as one deletion.
void DeleteWholeTable(TCusPageWeaver& e, TInForm* table) {
  TDocValue* v = e.GetDocValue();
  const Integer item = table->GetItemIndex();
  table->ClearCellSelection();
  v->ActiveItem = nullptr;
  v->SetSelectionBounds(item, 0, item, 1);
  v->BeginUndoStep(kxukDelete, true);
  if (v->DeleteSelection()) {
    e.Invalidate();
    e.Changed();
  }
}

}  // namespace

void TCusPageWeaver::DeleteSelectedCols() {
  TInForm* table = GetCurrentTable();
  Integer l = 0, t = 0, r = 0, b = 0;
  if (!table || GetSelCellBlock(l, t, r, b) == 0 || !CanChange(false)) return;
  if (r - l + 1 >= table->ColCount()) return DeleteWholeTable(*this, table);
  TTableStep step(*this, *table);
  table->DeleteColsOfSelection();
  table->DeleteCoveredRows();
  table->DeleteCoveredCols();
  NumberRowZero(*this, step, *table, l);
  step.Finish();
}

void TCusPageWeaver::DeleteSelectedRows() {
  TInForm* table = GetCurrentTable();
  Integer l = 0, t = 0, r = 0, b = 0;
  if (!table || GetSelCellBlock(l, t, r, b) == 0 || !CanChange(false)) return;
  if (b - t + 1 >= table->RowCount()) return DeleteWholeTable(*this, table);
  TTableStep step(*this, *table);
  table->DeleteRowsOfSelection();
  table->DeleteCoveredRows();
  table->DeleteCoveredCols();
  step.Finish();
}

void TCusPageWeaver::SplitSelectedCells(Integer rows, Integer cols) {
  TInForm* table = GetCurrentTable();
  Integer l = 0, t = 0, r = 0, b = 0;
  if (!table || GetSelCellBlock(l, t, r, b) == 0 || rows < 1 || cols < 1 || !CanChange(false))
    return;
  // The lines the split may add: a cell alone adds what its spans lack of the counts; in a block
  // of cells each may add as many (the split can need fewer, but not more).
  Int64 moreRows = Int64(b - t + 1) * (rows - 1), moreCols = Int64(r - l + 1) * (cols - 1);
  Integer cellRow = -1, cellCol = -1;
  if (TInFormCell* cell = table->Rows->GetCoveringCell(t, l, cellCol, cellRow);
      cell && cellRow + cell->RowSpan - 1 >= b && cellCol + cell->ColSpan - 1 >= r) {
    moreRows = std::max<Integer>(rows - cell->RowSpan, 0);
    moreCols = std::max<Integer>(cols - cell->ColSpan, 0);
  }
  if (RefusedGrowth(*table, moreRows, moreCols, "不能拆分单元格")) return;
  TTableStep step(*this, *table);
  table->SplitSelectionIntoCols(cols);
  table->SplitSelectionIntoRows(rows);
  // The number row keeps one cell per column: a heading cell that now spans columns is split.
  for (Integer c = 0; table->HasNumberRow() && c < table->ColCount(); ++c)
    if (TInFormCell* cell = table->GetCell(0, c); cell && cell->ColSpan > 1)
      table->SplitCellIntoCols(0, c, cell->ColSpan);
  NumberRowZero(*this, step, *table, 0);
  step.Finish();
}

void TCusPageWeaver::SplitRowZeroCell(TRowNo row, TColNo col, Integer count) {
  TInForm* table = GetCurrentTable();
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  if (!Inside(*table, row.Value, col.Value) || !table->GetCell(row.Value, col.Value) ||
      count < 1 || !CanChange(false))
    return;
  if (RefusedGrowth(*table, 0, std::max<Integer>(count - table->GetCell(row.Value, col.Value)->ColSpan, 0),
                    "不能拆分单元格"))
    return;
  TTableStep step(*this, *table);
  table->SplitCellIntoCols(row.Value, col.Value, count);
  step.Finish();
}

namespace {

// Walks the block row by row, column by column, over the positions that hold a cell; a position
// outside the table shows the bounds message and ends the walk (False).
bool ForBlockCells(TInForm& table, Integer l, Integer t, Integer r, Integer b,
                   const std::function<void(TInFormCell&, Integer row, Integer col)>& f) {
  for (Integer row = t; row <= b; ++row)
    for (Integer col = l; col <= r; ++col) {
      if (!Inside(table, row, col)) {
        ShowFixed(CellOutOfBounds(col, row));
        return false;
      }
      if (TInFormCell* cell = table.GetCell(row, col)) f(*cell, row, col);
    }
  return true;
}

}  // namespace

namespace {

struct TBlock {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TBlockCellCommand = std::function<void(TInForm& table, TTableStep& step, TInFormCell& cell,
                                             Integer row, Integer col, const TBlock& block)>;

// A command on the cell properties of the current table's block: one undo step over the whole
// block; False when it did not run to its end.
bool RunBlockCommand(TCusPageWeaver& e, const TBlockCellCommand& command) {
  TInForm* table = e.GetCurrentTable();
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return false;
  }
  TBlock k;
  if (e.GetSelCellBlock(k.Left, k.Top, k.Right, k.Bottom) == 0 || !e.CanChange(false)) return false;
  TTableStep step(e, *table);
  if (!ForBlockCells(*table, k.Left, k.Top, k.Right, k.Bottom,
                     [&](TInFormCell& cell, Integer row, Integer col) {
                       command(*table, step, cell, row, col, k);
                     }))
    return false;
  step.Finish();
  return true;
}

}  // namespace

void TCusPageWeaver::SetSelCellColor(TColor color) {
  RunBlockCommand(*this, [color](TInForm&, TTableStep& step, TInFormCell&, Integer row, Integer col,
                                 const TBlock&) { step.SetCell(row, col, "Color", color); });
}

void TCusPageWeaver::SetSelCellVAlign(TInFormTextVA vAlign) {
  RunBlockCommand(*this, [vAlign](TInForm&, TTableStep& step, TInFormCell&, Integer row,
                                  Integer col, const TBlock&) {
    step.SetCell(row, col, "VAlign", vAlign);
  });
}

void TCusPageWeaver::SetSelCellsReadOnly(bool readOnly) {
  // The read-only setter colours a cell whose state changes: that colour is set first, so that an
  // undo gives the cell its old colour back. A cell already in the state keeps its colour.
  if (RunBlockCommand(*this, [readOnly](TInForm&, TTableStep& step, TInFormCell& cell, Integer row,
                                        Integer col, const TBlock&) {
        if (cell.GetReadOnly() == readOnly) return;
        step.SetCell(row, col, "Color", readOnly ? clBtnFace : clWhite);
        step.SetCell(row, col, "ReadOnly", readOnly);
      }))
    CellEditorLocked() = readOnly;
  SetModified(true);
}

void TCusPageWeaver::SetSelCellBorder(Integer side, bool visible) {
  if (side < 0 || side > 8) return;
  RunBlockCommand(*this, [side, visible](TInForm& table, TTableStep& step, TInFormCell&,
                                         Integer row, Integer col, const TBlock&) {
    SetCellLine(table, step, row, col, side, visible);
  });
  if (side >= 4)
    if (TWinControl* inner = GetInplaceEditor()) inner->Invalidate();
}

void TCusPageWeaver::SetSelCellAllBorders(bool visible) {
  RunBlockCommand(*this, [visible](TInForm& table, TTableStep& step, TInFormCell&, Integer row,
                                   Integer col, const TBlock&) {
    for (Integer edge = 0; edge < 4; ++edge) SetCellLine(table, step, row, col, edge, visible);
  });
}

void TCusPageWeaver::SetSelOutlineBorder(bool visible) {
  const bool single = SelectedCellCount() == 1;
  RunBlockCommand(*this, [single, visible](TInForm& table, TTableStep& step, TInFormCell& cell,
                                           Integer row, Integer col, const TBlock& k) {
    const bool edges[4] = {single || col == k.Left, single || row == k.Top,
                           single || col + cell.ColSpan - 1 == k.Right,
                           single || row + cell.RowSpan - 1 == k.Bottom};
    for (Integer edge = 0; edge < 4; ++edge)
      if (edges[edge]) SetCellLine(table, step, row, col, edge, visible);
  });
}

Integer TCusPageWeaver::GetSelCellVAlign() {
  TInForm* table = GetCurrentTable();
  if (!table) {
    ShowTranslated(SharedMessages().TableNotExist);
    return 0;
  }
  Integer l = 0, t = 0, r = 0, b = 0;
  const Integer cells = GetSelCellBlock(l, t, r, b);
  if (cells == 0) {
    ShowFixed("there is not selected cell.");
    return 0;
  }
  if (cells != 1) return 0;
  TInFormCell* cell = table->GetCell(t, l);
  return cell ? cell->VAlign : 0;
}

void TCusPageWeaver::SetSelRowsHeight(Integer height) {
  TInForm* table = GetCurrentTable();
  if (!table) return ShowTranslated(SharedMessages().TableNotExist);
  Integer l = 0, t = 0, r = 0, b = 0;
  if (GetSelCellBlock(l, t, r, b) == 0) return ShowFixed("there are not  selected rows.");
  if (!CanChange(false)) return;
  TTableStep step(*this, *table);
  for (Integer row = t; row <= b && row < table->RowCount(); ++row)
    table->SetRowHeight(row, height);
  step.Finish();
}

void TCusPageWeaver::SetTablesDragResize(bool allow) {
  tablesDragResize_ = allow ? 1 : 0;
  ApplyTablesDragResize();
}

namespace {

// Documents written while the current column's number was highlighted by colouring its row-0
// cell hold that colour. The highlight gave the cell the button face, which nothing else gives a
// cell that is not read-only (the colour dialogs answer plain RGB colours): such a cell gets the
// white the highlight gave the other numbers. Tables in cells are looked at too.
void ClearColumnHighlights(TkxCustomValue& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    if (doc.GetItemStyle(i) != kxsTable) continue;
    auto* t = dynamic_cast<TInForm*>(doc.GetItem(i));
    if (!t) continue;
    for (Integer r = 0; r < t->RowCount(); ++r)
      for (Integer c = 0; c < t->ColCount(); ++c) {
        TInFormCell* cell = t->GetCell(r, c);
        if (!cell) continue;
        // Row 0 of every table, nested ones too: where those builds put the highlight.
        if (r == 0 && cell->Color == clBtnFace && !cell->GetReadOnly()) cell->Color = clWhite;
        ClearColumnHighlights(*cell);
      }
  }
}

}  // namespace

void TCusPageWeaver::ClearStoredColumnHighlights() { ClearColumnHighlights(*GetDocValue()); }

void TCusPageWeaver::ApplyTablesDragResize() {
  if (tablesDragResize_ < 0) return;
  const bool allow = tablesDragResize_ != 0;
  TDocValue* v = GetDocValue();
  for (Integer i = 0; i < v->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(v->GetItem(i))) {
      const TInFormParas bits = fpBit(fpRowSize) | fpBit(fpColSize);
      t->TableOptions = allow ? (t->TableOptions | bits) : (t->TableOptions & ~bits);
    }
}

void TCusPageWeaver::EditCellType() {
  TInForm* table = GetCurrentTable();
  if (!table) return ShowTranslated(SharedMessages().SelectTableFirst);
  Integer l = 0, t = 0, r = 0, b = 0;
  if (GetSelCellBlock(l, t, r, b) == 0) return ShowTranslated(SharedMessages().SelectCellFirst);
  AnsiString param;
  for (Integer row = t; row <= b; ++row)
    for (Integer col = l; col <= r; ++col)
      if (Inside(*table, row, col))
        if (TInFormCell* cell = table->GetCell(row, col)) param = cell->Param;
  TCellTypeWrite write;
  if (!ExecuteCellTypeDialog(param, Now(), write) || write.CellType < 0 || !CanChange(false))
    return;
  TFormat* sheet = GetStyle();
  Integer markStyle = 0;
  if (write.CheckMark) {
    const Integer base = GetCurEffectiveTextStyle();
    TFontEx f(nullptr);
    f.Assign(sheet->kxTextFormats.GetItem(base));
    f.FontName = "Wingdings 2";
    markStyle = sheet->kxTextFormats.FindOrAdd(base, f);
  }
  if (table->InPlaceEditor) table->CloseCellEditor(true);
  TTableStep step(*this, *table);
  ForBlockCells(*table, l, t, r, b, [&](TInFormCell& cell, Integer row, Integer col) {
    if (cell.GetReadOnly()) return;
    step.RecordContent(row, col);
    if (write.ClearContent) {
      cell.Clear();
      // A text with letters the code page lacks goes in whole, in a style that holds them.
      const bool whole = IsWholeTextUtf8(write.Text);
      const WideString wide = whole ? WholeTextToWide(write.Text) : WideString();
      const Integer textStyle = whole ? StyleHoldingText(cell, 0, 0, wide) : 0;
      if (write.CheckMark) {
        cell.AddTextBlock("R", markStyle, 0, 0, TkxTag());
        if (!write.Text.empty()) {
          TCusDocElement* caption = CreateDocItem(textStyle, &cell);
          const bool unicode = whole && cell.StyleIsUnicode(textStyle, 0);
          caption->ItemOptions = unicode ? kxioSameAsPrev | kxioUnicode : kxioSameAsPrev;
          caption->ParaNo = 0;
          if (unicode)
            cell.AppendItem(WideToRawString(wide), caption);
          else
            cell.AppendItem(whole ? WideToAnsi(wide, cell.GetStyleCodePage(textStyle)) : write.Text, caption);
        }
      } else if (whole) {
        cell.AddTextW(wide, textStyle, TkxTag(), 0);
      } else if (!write.Text.empty()) {
        cell.AddTextBlock(write.Text, 0, 0, 0, TkxTag());
      }
      if (cell.ItemCount() == 0) cell.AddEmptyItem();
    }
    step.SetCell(row, col, "CellType", write.CellType);
    if (write.SetParam) cell.Param = write.Param;
  });
  step.Finish();
}

void TCusPageWeaver::ShowRowColSizeDialog(bool isRow) {
  TRowColSizeAdapter adapter(*this);
  kx::ShowRowColSizeDialog(adapter, isRow);
  TCusPageWeaver* focus = GetInnermostEditor();
  if (focus->CanFocus()) focus->SetFocus();
}

}  // namespace kx
