/*
 * Implements a scrolling grid that computes cell positions and leaves the painting of cell
 * contents to a handler. Mouse and keyboard input ends in SetCurrent, which moves the current cell
 * and brings its row into view; the scroll bar and the wheel end in ScrollTo, which moves TopRow
 * and then pulls the current row into the visible range. Painting and hit testing share ColLeft
 * and RowTop, so they agree on where a cell lies. Setters that affect the layout go through
 * Resize, which either fits the control to its cells or divides the client area among them.
 */
#include "editor/dialogs/SymbolGrid.h"

#include <algorithm>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TmyCustomGrid::TmyCustomGrid(TComponent* AOwner) : TCustomControl(AOwner) {
  ControlStyle |= csDoubleClicks;
  HandleMessage(WM_VSCROLL, [this](TMessage& m) { WMVScroll(m); });
  // Asks the dialog for the arrow keys, which would otherwise move the focus between controls and
  // not reach KeyDown.
  HandleMessage(WM_GETDLGCODE, [](TMessage& m) { m.Result = DLGC_WANTARROWS; });
}

// InitDefaults is virtual, so it is called here and not in the constructor, where an override in a
// derived class would not be reached.
void TmyCustomGrid::AfterConstruction() {
  TCustomControl::AfterConstruction();
  InitDefaults();
}

void TmyCustomGrid::InitDefaults() {
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 100, 100);
}

void TmyCustomGrid::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingleBorder) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // The scroll bar is a window style fixed at creation, which is why the row setters recreate the
  // window when NeedsScrollBar changes its answer.
  if (NeedsScrollBar()) Params.Style |= WS_VSCROLL;
}

void TmyCustomGrid::CreateWnd() {
  TCustomControl::CreateWnd();
  UpdateScrollBar();
  // Border and scroll bar take their share of the window, so the fit is made again once the real
  // client area is known.
  FitClientToCells();
}

void TmyCustomGrid::SetBorderStyle(TBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  if (HandleAllocated()) RecreateWnd();
}

void TmyCustomGrid::SetBoundsType(TGridBoundsType value) {
  if (value == boundsType_) return;
  boundsType_ = value;
  Resize();
  Invalidate();
}

void TmyCustomGrid::SetRowCount(Integer value) {
  // Taken before the counts change, to tell afterwards whether the scroll bar has to appear or go.
  const bool needed = NeedsScrollBar();
  rowCount_ = std::max(0, value);
  TopRow = 0;
  if (needed != NeedsScrollBar() && HandleAllocated()) RecreateWnd();
  UpdateScrollBar();
  Invalidate();
}

void TmyCustomGrid::SetRowsVisible(Integer value) {
  // Refused before anything changes; Resize divides by this count, as it does by the column count.
  if (value < 1) throw Exception(Format("Incorrect RowsVisible value %d", {value}));
  const bool needed = NeedsScrollBar();
  rowsVisible_ = value;
  // Showing more rows lowers the last valid top: with 100 rows, going from 10 to 20 visible moves
  // it from 90 to 80.
  TopRow = std::min(TopRow, MaxTopRow());
  if (needed != NeedsScrollBar() && HandleAllocated()) RecreateWnd();
  UpdateScrollBar();
  Resize();
  Invalidate();
}

void TmyCustomGrid::SetColCount(Integer value) {
  if (value < 1) throw Exception(Format("Incorrect ColCount value %d", {value}));
  colCount_ = value;
  Resize();
  Invalidate();
}

void TmyCustomGrid::SetGridLineColor(TColor value) {
  gridLineColor_ = value;
  Invalidate();
}

void TmyCustomGrid::SetGridLineWidth(Integer value) {
  gridLineWidth_ = std::max(0, value);
  Resize();
  Invalidate();
}

void TmyCustomGrid::SetDefaultColWidth(Integer value) {
  defaultColWidth_ = value;
  Resize();
  Invalidate();
}

void TmyCustomGrid::SetDefaultRowHeight(Integer value) {
  defaultRowHeight_ = value;
  Resize();
  Invalidate();
}

// Geometry -------------------------------------------------------------------------------------

Integer TmyCustomGrid::ColLeft(Integer col) const {
  const Integer gl = gridLineWidth_;
  if (boundsType_ == btByCellBounds) return col * (defaultColWidth_ + gl);
  // Multiplying before dividing keeps rounding errors from adding up. A client width of 100 with 3
  // columns and 1-pixel lines gives colWidth1000_ = 98000 / 3 = 32667, so the lefts are 0, 33 and
  // 67, and the last cell ends at 101 - 1 = 100. Int64 holds the product for large indexes.
  return Integer((Int64(col) * (Int64(gl) * 1000 + colWidth1000_)) / 1000);
}

Integer TmyCustomGrid::RowTop(Integer row) const {
  const Integer gl = gridLineWidth_;
  // Negative for rows scrolled off above, whose tops then lie above the client area.
  const Integer r = row - TopRow;
  if (boundsType_ == btByCellBounds) return r * (defaultRowHeight_ + gl);
  return Integer((Int64(r) * (Int64(gl) * 1000 + rowHeight1000_)) / 1000);
}

TRect TmyCustomGrid::CellRect(Integer col, Integer row) const {
  const Integer gl = gridLineWidth_;
  return TRect{ColLeft(col), RowTop(row), ColLeft(col + 1) - gl, RowTop(row + 1) - gl};
}

// Finds the last column whose left is strictly less than x. With steps of 26 pixels, 27 gives
// column 1 and 26 still column 0; a grid line counts with the cell before it, and a point beyond
// the last column gives the last column.
Integer TmyCustomGrid::ColAt(Integer x) const {
  Integer found = -1;
  for (Integer c = 0; c < colCount_ && ColLeft(c) < x; ++c) found = c;
  return found;
}

Integer TmyCustomGrid::RowAt(Integer y) const {
  Integer found = -1;
  // Only rows on view are candidates, so a drag below the grid stops at the last visible row.
  const Integer last = std::min(rowCount_, TopRow + rowsVisible_);
  for (Integer r = TopRow; r < last && RowTop(r) < y; ++r) found = r;
  return found;
}

void TmyCustomGrid::Resize() {
  TCustomControl::Resize();
  const Integer gl = gridLineWidth_;
  if (boundsType_ == btByGridBounds) {
    colWidth1000_ = MulDiv(ClientW() - (colCount_ - 1) * gl, 1000, colCount_);
    rowHeight1000_ = MulDiv(ClientH() - (rowsVisible_ - 1) * gl, 1000, rowsVisible_);
  } else {
    FitClientToCells();
  }
}

// The client area of fixed cells: as many columns and visible rows as the grid has.
void TmyCustomGrid::FitClientToCells() {
  if (boundsType_ != btByCellBounds || fitting_) return;
  const Integer gl = gridLineWidth_;
  // Lines lie between cells only, hence one line width less: 9 rows of 25 pixels with 1-pixel
  // lines need 26 * 9 - 1 = 233.
  const Integer w = (defaultColWidth_ + gl) * colCount_ - gl;
  const Integer h = (defaultRowHeight_ + gl) * rowsVisible_ - gl;
  const Integer dw = w - ClientW(), dh = h - ClientH();
  if (dw == 0 && dh == 0) return;
  // SetBounds can lead back here through Resize; the flag ends that recursion.
  fitting_ = true;
  // Adding the difference to the outer size spares computing the border and scroll bar widths.
  SetBounds(GetLeft(), GetTop(), GetWidth() + dw, GetHeight() + dh);
  fitting_ = false;
}

// Painting -------------------------------------------------------------------------------------

void TmyCustomGrid::Paint() {
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(*GetFont());
  DrawGridLines();
  const Integer last = std::min(rowCount_, TopRow + rowsVisible_);
  for (Integer c = 0; c < colCount_; ++c)
    for (Integer r = TopRow; r < last; ++r) DrawCell(c, r, c == col_ && r == row_, CellRect(c, r));
}

void TmyCustomGrid::DrawGridLines() {
  const Integer gl = gridLineWidth_;
  if (gl <= 0) return;
  TCanvas* canvas = GetCanvas();
  canvas->Pen()->SetColor(gridLineColor_);
  canvas->Pen()->SetWidth(gl);
  canvas->Pen()->SetStyle(psSolid);
  // A wide pen is centred on its path, so the shift puts the line in the gap before the cell:
  // width 1 draws at left - 1, width 3 is centred on left - 2.
  const Integer w = ClientW(), h = ClientH(), shift = (gl + 1) / 2;
  for (Integer c = 1; c < colCount_; ++c) {
    canvas->MoveTo(ColLeft(c) - shift, 0);
    canvas->LineTo(ColLeft(c) - shift, h);
  }
  for (Integer r = TopRow + 1; r < TopRow + rowsVisible_; ++r) {
    canvas->MoveTo(0, RowTop(r) - shift);
    canvas->LineTo(w, RowTop(r) - shift);
  }
}

void TmyCustomGrid::DrawCell(Integer col, Integer row, bool selected, const TRect& rect) {
  TCanvas* canvas = GetCanvas();
  // Both colours are set anew for each cell, so the highlight does not carry over to the next one.
  // Nothing is filled here; the handler does that with this brush.
  canvas->Brush()->SetColor(selected ? clHighlight : GetColor());
  canvas->Font()->SetColor(selected ? clHighlightText : GetFont()->GetColor());
  if (OnDrawCell) OnDrawCell(this, col, row, rect, selected);
}

// Current cell and scrolling ------------------------------------------------------------------

bool TmyCustomGrid::SetCurrent(Integer col, Integer row) {
  const bool colOk = col >= 0 && col < colCount_;
  const bool rowOk = row >= 0 && row < rowCount_;
  if (colOk) col_ = col;
  if (rowOk) row_ = row;
  // Scrolls just far enough: with 9 rows visible from 0, row 15 makes TopRow 15 - 9 + 1 = 7.
  // OnTopLeftChanged is not raised on this path.
  if (row_ < TopRow) {
    TopRow = row_;
    UpdateScrollBar();
  } else if (row_ >= TopRow + rowsVisible_) {
    TopRow = std::max(row_ - rowsVisible_ + 1, 0);
    UpdateScrollBar();
  }
  Invalidate();
  // Raised even when an index was refused or the cell stayed the same, so handlers must bear
  // repeated calls.
  SelectCellChanged();
  return colOk && rowOk;
}

void TmyCustomGrid::SelectCellChanged() {
  if (OnSelectCell) OnSelectCell(this);
}

void TmyCustomGrid::TopLeftChanged() {
  // Keeps the current row on view: with 9 rows visible from row 5, row 2 becomes 5 and row 20
  // becomes 13. OnSelectCell is not raised for this move.
  if (row_ < TopRow) row_ = TopRow;
  else if (row_ >= TopRow + rowsVisible_) row_ = std::min(rowCount_, TopRow + rowsVisible_) - 1;
  if (OnTopLeftChanged) OnTopLeftChanged(this);
}

void TmyCustomGrid::UpdateScrollBar() {
  TScrollInfo si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  // With a page size set, Windows limits the position to nMax - nPage + 1, which equals MaxTopRow:
  // 3275 rows with 8 visible give 3274 - 8 + 1 = 3267.
  si.nMax = NeedsScrollBar() ? rowCount_ - 1 : 0;
  si.nPage = NeedsScrollBar() ? Cardinal(rowsVisible_) : 0;
  si.nPos = TopRow;
  SetScrollInfo(SB_VERT, si, true);
}

void TmyCustomGrid::ScrollTo(Integer topRow) {
  // The limits are applied here, so callers may pass a row before the first or past the last.
  TopRow = std::max(0, std::min(topRow, MaxTopRow()));
  UpdateScrollBar();
  Invalidate();
  TopLeftChanged();
}

void TmyCustomGrid::WMVScroll(TMessage& m) {
  switch (Integer(LoWord(m.WParam))) {
    case SB_LINEUP: ScrollTo(TopRow - 1); break;
    case SB_LINEDOWN: ScrollTo(TopRow + 1); break;
    case SB_PAGEUP: ScrollTo(TopRow - rowsVisible_); break;
    case SB_PAGEDOWN: ScrollTo(TopRow + rowsVisible_); break;
    case SB_TOP: ScrollTo(0); break;
    case SB_BOTTOM: ScrollTo(MaxTopRow()); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: {
      TScrollInfo si;
      // The message carries only 16 bits of the thumb position, so the full value is asked for and
      // the message's serves as a fallback.
      si.fMask = SIF_TRACKPOS;
      ScrollTo(GetScrollInfo(SB_VERT, si) ? si.nTrackPos : Integer(HiWord(m.WParam)));
      break;
    }
    default: break;
  }
}

bool TmyCustomGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  // Scrolls one row only if the inherited handling did not take the wheel; either way the event is
  // reported as handled.
  if (!TCustomControl::DoMouseWheelDown(Shift, MousePos)) ScrollTo(TopRow + 1);
  return true;
}

bool TmyCustomGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (!TCustomControl::DoMouseWheelUp(Shift, MousePos)) ScrollTo(TopRow - 1);
  return true;
}

// Input ----------------------------------------------------------------------------------------

void TmyCustomGrid::MouseSelect(Integer x, Integer y) {
  const Integer col = ColAt(x), row = RowAt(y);
  if (col < 0 || row < 0) return;
  SetCurrent(col, row);
}

void TmyCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    // Focus comes first, so that the keys pressed after a click go to this grid.
    if (CanFocus()) SetFocus();
    MouseSelect(X, Y);
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TmyCustomGrid::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (Shift & ssLeft) MouseSelect(X, Y);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TmyCustomGrid::KeyDown(Word& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  Integer col = col_, row = row_;
  const bool ctrlOnly = (Shift & (ssCtrl | ssShift | ssAlt)) == ssCtrl;
  // Page Up and Page Down go to the first and last row of the whole grid, not by one page. Steps
  // past an edge need no test here: SetCurrent refuses the index, so Left in column 0 stays there
  // and does not wrap.
  switch (Key) {
    case VK_PRIOR: row = 0; break;
    case VK_NEXT: row = rowCount_ - 1; break;
    case VK_HOME:
      col = 0;
      if (ctrlOnly) row = 0;
      break;
    case VK_END:
      col = colCount_ - 1;
      if (ctrlOnly) row = rowCount_ - 1;
      break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    default:
      Invalidate();
      // Returning here keeps other keys from raising OnSelectCell.
      return;
  }
  SetCurrent(col, row);
}

}  // namespace kx
