/*
 * Draws and runs a cell grid, adds stored texts to it, and builds a key and value editor on top.
 * The lengths of the width and height vectors are the column and row counts, and painting and hit
 * testing both take their geometry from CellRect. Clicks and arrow keys go through SetCurrent,
 * which can refuse a move. In TValueListEditor the lines of strings_ are the master copy: edits
 * change a line, the list's change callback runs Rebuild, and Rebuild writes the cells anew, so
 * text put straight into a cell lasts until the next rebuild.
 */
#include "platform/controls/Grids.h"

#include <algorithm>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

TDrawGrid::TDrawGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 320;
  height_ = 120;
  color_ = clWindow;
  SetTabStop(true);
  colWidths_.assign(5, defaultColWidth_);
  rowHeights_.assign(5, defaultRowHeight_);
}

// At least one column stays, and at least one that is not fixed: going from 5 columns to 1 with
// one fixed leaves fixedCols_ and col_ at 0. Kept columns keep their widths; new ones get the
// default.
void TDrawGrid::SetColCount(Integer v) {
  v = std::max(v, 1);
  colWidths_.resize(size_t(v), defaultColWidth_);
  fixedCols_ = std::min(fixedCols_, v - 1);
  col_ = std::min(col_, v - 1);
  Invalidate();
}

void TDrawGrid::SetRowCount(Integer v) {
  v = std::max(v, 1);
  rowHeights_.resize(size_t(v), defaultRowHeight_);
  fixedRows_ = std::min(fixedRows_, v - 1);
  row_ = std::min(row_, v - 1);
  Invalidate();
}

void TDrawGrid::SetFixedCols(Integer v) {
  v = std::clamp(v, 0, GetColCount() - 1);
  // An unchanged number must return here, since ShowFromFirstCell would move the current cell;
  // TValueListEditor::Rebuild relies on this to keep it.
  if (v == fixedCols_) return;
  fixedCols_ = v;
  ShowFromFirstCell();
}

void TDrawGrid::SetFixedRows(Integer v) {
  v = std::clamp(v, 0, GetRowCount() - 1);
  if (v == fixedRows_) return;
  fixedRows_ = v;
  ShowFromFirstCell();
}

void TDrawGrid::ShowFromFirstCell() {
  LeftCol = col_ = fixedCols_;
  TopRow = row_ = fixedRows_;
  selection_ = TGridRect{col_, row_, col_, row_};
  Invalidate();
}

void TDrawGrid::SetDefaultColWidth(Integer v) {
  defaultColWidth_ = v;
  std::fill(colWidths_.begin(), colWidths_.end(), v);
  Invalidate();
}

void TDrawGrid::SetDefaultRowHeight(Integer v) {
  defaultRowHeight_ = v;
  std::fill(rowHeights_.begin(), rowHeights_.end(), v);
  Invalidate();
}

void TDrawGrid::SetColWidth(Integer col, Integer w) {
  colWidths_.at(size_t(col)) = w;
  Invalidate();
}

void TDrawGrid::SetRowHeight(Integer row, Integer h) {
  rowHeights_.at(size_t(row)) = h;
  Invalidate();
}

bool TDrawGrid::SetCurrent(Integer col, Integer row) {
  if (col < fixedCols_ || row < fixedRows_ || col >= GetColCount() || row >= GetRowCount()) return false;
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, col, row, can);
  if (!can) return false;
  // State changes only after OnSelectCell has agreed, so a refused move leaves the current cell
  // and the selection as they were.
  col_ = col;
  row_ = row;
  selection_ = TGridRect{col, row, col, row};
  Invalidate();
  return true;
}

// Takes the rectangle as given, with no range check and no OnSelectCell; its top-left corner
// becomes the current cell.
void TDrawGrid::SetSelection(const TGridRect& r) {
  selection_ = r;
  col_ = r.Left;
  row_ = r.Top;
  Invalidate();
}

TRect TDrawGrid::CellRect(Integer col, Integer row) const {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return TRect();
  // Start of a column or row: the fixed ones come first, then those from the first one shown. With
  // widths of 64, a line of 1, one fixed column and LeftCol 3, column 3 starts at 65, while column
  // 2 gives -1 and so an empty rectangle.
  auto offset = [this](const std::vector<Integer>& sizes, Integer fixed, Integer first, Integer index) {
    Integer pos = 0;
    for (Integer i = 0; i < fixed && i < index; ++i) pos += sizes[size_t(i)] + GridLineWidth;
    if (index < fixed) return pos;
    if (index < first) return -1;
    for (Integer i = first; i < index; ++i) pos += sizes[size_t(i)] + GridLineWidth;
    return pos;
  };
  // LeftCol and TopRow are public and may lie below the fixed count; without max the fixed cells
  // would be counted twice.
  Integer x = offset(colWidths_, fixedCols_, std::max(LeftCol, fixedCols_), col);
  Integer y = offset(rowHeights_, fixedRows_, std::max(TopRow, fixedRows_), row);
  if (x < 0 || y < 0) return TRect();
  return Rect(x, y, x + colWidths_[size_t(col)], y + rowHeights_[size_t(row)]);
}

// Both results start at -1, and a miss in one direction can still leave the other one set, so use
// them only when true is returned.
bool TDrawGrid::MouseToCell(Integer x, Integer y, Integer& col, Integer& row) const {
  col = row = -1;
  // Columns are measured along a row that is shown (a fixed one, else the top scrollable one),
  // rows along a column that is shown.
  const Integer shownRow = std::min(fixedRows_ > 0 ? 0 : std::max(TopRow, 0), GetRowCount() - 1);
  const Integer shownCol = std::min(fixedCols_ > 0 ? 0 : std::max(LeftCol, 0), GetColCount() - 1);
  for (Integer c = 0; c < GetColCount(); ++c) {
    TRect r = CellRect(c, shownRow);
    // The line after a cell counts as part of it: a 64 wide column at 0 with a line of 1 takes x
    // from 0 to 64. Scrolled-out cells have no width and are passed over.
    if (r.Width() > 0 && x >= r.Left && x < r.Right + GridLineWidth) col = c;
  }
  for (Integer k = 0; k < GetRowCount(); ++k) {
    TRect r = CellRect(shownCol, k);
    if (r.Height() > 0 && y >= r.Top && y < r.Bottom + GridLineWidth) row = k;
  }
  return col >= 0 && row >= 0;
}

void TDrawGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  if (OnDrawCell) OnDrawCell(this, col, row, rect, state);
}

void TDrawGrid::Paint() {
  for (Integer r = 0; r < GetRowCount(); ++r) {
    for (Integer c = 0; c < GetColCount(); ++c) {
      TRect rect = CellRect(c, r);
      if (rect.Width() <= 0 || rect.Left >= ClientWidth() || rect.Top >= ClientHeight()) continue;
      TGridDrawState state = 0;
      if (c < fixedCols_ || r < fixedRows_) state |= gdFixed;
      if (c >= selection_.Left && c <= selection_.Right && r >= selection_.Top && r <= selection_.Bottom)
        state |= gdSelected;
      if (c == col_ && r == row_ && Focused()) state |= gdFocused;
      DrawCell(c, r, rect, state);
    }
  }
}

void TDrawGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (CanFocus() && !Focused()) SetFocus();
  Integer c, r;
  // The cell changes before the inherited MouseDown, which therefore runs with the new current
  // cell. A click on a fixed cell is refused by SetCurrent.
  if (Button == mbLeft && MouseToCell(X, Y, c, r)) SetCurrent(c, r);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDrawGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  switch (Key) {
    case VK_LEFT: SetCurrent(col_ - 1, row_); break;
    case VK_RIGHT: SetCurrent(col_ + 1, row_); break;
    case VK_UP: SetCurrent(col_, row_ - 1); break;
    case VK_DOWN: SetCurrent(col_, row_ + 1); break;
    case VK_HOME: SetCurrent(fixedCols_, row_); break;
    case VK_END: SetCurrent(GetColCount() - 1, row_); break;
    default: break;
  }
}

// The base constructor fills its vectors without the virtual setters, so the cells have to be
// sized here.
TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) { ResizeCells(); }

void TStringGrid::ResizeCells() {
  cells_.resize(size_t(GetRowCount()));
  for (auto& row : cells_) row.resize(size_t(GetColCount()));
}

void TStringGrid::SetColCount(Integer v) {
  // The base goes first because ResizeCells reads the new counts; cells cut off lose their text
  // and object.
  TDrawGrid::SetColCount(v);
  ResizeCells();
}

void TStringGrid::SetRowCount(Integer v) {
  TDrawGrid::SetRowCount(v);
  ResizeCells();
}

std::string TStringGrid::GetCell(Integer col, Integer row) const {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return std::string();
  return cells_[size_t(row)][size_t(col)].Text;
}

void TStringGrid::SetCell(Integer col, Integer row, const std::string& text) {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
    throw EInvalidOperation("Grid index out of range");
  cells_[size_t(row)][size_t(col)].Text = text;
  Invalidate();
}

TObject* TStringGrid::GetObject(Integer col, Integer row) const {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount()) return nullptr;
  return cells_[size_t(row)][size_t(col)].Object;
}

void TStringGrid::SetObject(Integer col, Integer row, TObject* object) {
  if (col < 0 || row < 0 || col >= GetColCount() || row >= GetRowCount())
    throw EInvalidOperation("Grid index out of range");
  cells_[size_t(row)][size_t(col)].Object = object;
}

void TStringGrid::DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  if (OnDrawCell) return TDrawGrid::DrawCell(col, row, rect, state);
  TCanvas& canvas = *GetCanvas();
  const bool fixed = state & gdFixed;
  // The focused cell stays in the plain colour unless goDrawFocusSelected is set, which the
  // default Options leave out.
  const bool highlighted = !fixed && (state & gdSelected) && (!(state & gdFocused) || (Options & goDrawFocusSelected));
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(fixed ? clBtnFace : highlighted ? clHighlight : GetColor());
  canvas.FillRect(rect);
  canvas.Font()->Assign(*GetFont());
  canvas.Font()->SetColor(highlighted ? clHighlightText : clWindowText);
  canvas.SetBkMode(TRANSPARENT);
  canvas.TextRect(rect, rect.Left + 2, rect.Top + 2, Utf8ToWide(GetCell(col, row)));
  // The line on the right and the one below, in the gap of GridLineWidth after the cell.
  if (GridLineWidth <= 0) return;
  const TGridOptions vert = fixed ? goFixedVertLine : goVertLine, horz = fixed ? goFixedHorzLine : goHorzLine;
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetColor(fixed ? clBtnShadow : clSilver);
  if (Options & vert) {
    canvas.MoveTo(rect.Right, rect.Top);
    canvas.LineTo(rect.Right, rect.Bottom + 1);
  }
  if (Options & horz) {
    canvas.MoveTo(rect.Left, rect.Bottom);
    canvas.LineTo(rect.Right + 1, rect.Bottom);
  }
}

std::vector<std::string> TStringGrid::Cols(Integer col) const {
  std::vector<std::string> v;
  for (Integer r = 0; r < GetRowCount(); ++r) v.push_back(GetCell(col, r));
  return v;
}

std::vector<std::string> TStringGrid::Rows(Integer row) const {
  std::vector<std::string> v;
  for (Integer c = 0; c < GetColCount(); ++c) v.push_back(GetCell(c, row));
  return v;
}

// The order matters: SetFixedCols makes column 0 current, so SetSelection must follow. The last
// Rebuild finds the fixed counts unchanged and keeps that cell.
TValueListEditor::TValueListEditor(TComponent* AOwner) : TStringGrid(AOwner) {
  SetFixedCols(0);  // both columns are shown
  SetSelection(TGridRect{1, 1, 1, 1});  // the value of the first row is the current cell
  Options |= goEditing | goColSizing;
  strings_.OnListChange = [this] { Rebuild(); };
  // Letters beyond ASCII come as an input method's result: each goes whole to the end of the
  // current cell (the control's default would hand it on as 8-bit characters, which a cell of
  // UTF-8 text cannot take). ASCII goes as typed keys; OnKeyPress sees each other letter as the
  // first byte of its GBK form (0x80 when GBK lacks it), so a filter of keys refuses it as before.
  HandleMessage(WM_IME_COMPOSITION, [this, inherited = InheritedHandler(WM_IME_COMPOSITION)](TMessage& m) {
    const WideString result =
        (Cardinal(m.LParam) & GCS_RESULTSTR) ? GetCompositionString(GCS_RESULTSTR) : WideString();
    if (result.empty()) return inherited(m);
    // Code run by Perform or OnKeyPress may destroy the control, hence the check before each
    // letter.
    const TControlGuard guard(*this);
    for (size_t i = 0; i < result.size() && guard.Alive();) {
      const size_t units = result[i] >= 0xD800 && result[i] < 0xDC00 && i + 1 < result.size() ? 2 : 1;
      const std::u16string_view letter = std::u16string_view(result).substr(i, units);
      i += units;
      if (letter[0] < 0x80) {
        Perform(WM_CHAR, WPARAM(letter[0]), 1);
        continue;
      }
      const AnsiString gbk = WideToAnsi(letter);
      // The round trip through GBK shows whether the letter survived the conversion.
      char key = AnsiToWide(gbk) == letter && !gbk.empty() ? gbk[0] : char(0x80);
      if (OnKeyPress) OnKeyPress(this, key);
      if (key != 0 && guard.Alive() && CurrentCellEditable())
        PutCurrentCell(GetCell(GetCol(), GetRow()) + WideToUtf8(letter));
    }
  });
  Rebuild();
}

void TValueListEditor::Rebuild() {
  SetColCount(2);
  // Title row plus one row per line, at least 2, so an empty list still has a blank row to type
  // in.
  SetRowCount(std::max(2, strings_.Count() + 1));
  SetFixedRows(1);
  SetFixedCols(0);
  for (Integer c = 0; c < 2; ++c)
    SetCell(c, 0, size_t(c) < TitleCaptions.size() ? TitleCaptions[size_t(c)] : std::string());
  for (Integer i = 0; i < std::max(1, strings_.Count()); ++i) {
    std::string line = i < strings_.Count() ? strings_[i] : std::string();
    size_t eq = line.find('=');
    // Only the first = splits: a=b=c gives key a and value b=c. A line without one is all key.
    SetCell(0, i + 1, eq == std::string::npos ? line : line.substr(0, eq));
    SetCell(1, i + 1, eq == std::string::npos ? std::string() : line.substr(eq + 1));
  }
}

void TValueListEditor::SetTitleCaptions(std::vector<std::string> titles) {
  TitleCaptions = std::move(titles);
  Rebuild();
}

std::string TValueListEditor::GetValue(const std::string& key) const { return strings_.GetValue(key); }

void TValueListEditor::SetValue(const std::string& key, const std::string& value) {
  strings_.SetValue(key, value);
}

std::string TValueListEditor::Keys(Integer row) const { return GetCell(0, row); }

void TValueListEditor::InsertRow(const std::string& key, const std::string& value, bool append) {
  std::string line = key + "=" + value;
  if (append || GetRow() - 1 >= strings_.Count())
    strings_.Add(line);
  else
    strings_.Insert(std::max(0, GetRow() - 1), line);
}

void TValueListEditor::KeyPress(char& Key) {
  TStringGrid::KeyPress(Key);
  if (Key == 0 || !CurrentCellEditable()) return;
  std::string cell = GetCell(GetCol(), GetRow());
  if (Key == 8) {
    // The last character, with the continuation bytes of a UTF-8 sequence.
    while (!cell.empty() && (Byte(cell.back()) & 0xC0) == 0x80) cell.pop_back();
    // This takes the lead byte, or the lone ASCII one: for C3 A9 the loop drops A9 and this line
    // C3.
    if (!cell.empty()) cell.pop_back();
  } else if (Byte(Key) >= 32 && Byte(Key) < 128) {
    cell += Key;
  } else {
    return;
  }
  PutCurrentCell(cell);
}

bool TValueListEditor::CurrentCellEditable() const {
  const Integer row = GetRow(), col = GetCol();
  return (Options & goEditing) && row >= 1 && col >= 0 && col <= 1;
}

void TValueListEditor::PutCurrentCell(const std::string& cell) {
  // Row, column and line are taken before the list changes, since Rebuild then rewrites the cells
  // and may move the current one; SetCurrent at the end puts it back.
  const Integer row = GetRow(), col = GetCol();
  const std::string line = col == 0 ? cell + "=" + GetCell(1, row) : GetCell(0, row) + "=" + cell;
  if (row - 1 < strings_.Count())
    strings_.Put(row - 1, line);
  else
    strings_.Add(line);
  SetCurrent(col, row);
}

void TValueListEditor::DeleteRow(Integer row) {
  // Row 0 is the title, and the blank row of an empty list has no line to delete.
  if (row >= 1 && row <= strings_.Count()) strings_.Delete(row - 1);
}

}  // namespace kx
