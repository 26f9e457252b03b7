#pragma once
// A grid of equal cells painted by its owner (OnDrawCell), with one current cell and a vertical
// scroll bar over the rows: the pages of the symbol picker. Cells have a fixed size and the
// client area follows (btByCellBounds), or the cells share the client area (btByGridBounds).
#include <functional>

#include "editor/control/ScrollControl.h"
#include "platform/controls/Controls.h"

namespace kx {

enum TGridBoundsType : Byte { btByCellBounds, btByGridBounds };

using TGridDrawCellEvent =
    std::function<void(TObject* Sender, Integer Col, Integer Row, TRect Rect, bool Selected)>;

class TmyCustomGrid : public TCustomControl {
 public:
  explicit TmyCustomGrid(TComponent* AOwner);
  void AfterConstruction() override;

  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  TGridBoundsType GetBoundsType() const { return boundsType_; }
  void SetBoundsType(TGridBoundsType value);
  Integer GetRowCount() const { return rowCount_; }
  // Scrolls back to the top.
  void SetRowCount(Integer value);
  Integer GetRowsVisible() const { return rowsVisible_; }
  // Raises "Incorrect RowsVisible value %d" below 1.
  void SetRowsVisible(Integer value);
  Integer GetColCount() const { return colCount_; }
  // Raises "Incorrect ColCount value %d" below 1.
  void SetColCount(Integer value);
  TColor GetGridLineColor() const { return gridLineColor_; }
  void SetGridLineColor(TColor value);
  Integer GetGridLineWidth() const { return gridLineWidth_; }
  void SetGridLineWidth(Integer value);
  Integer GetDefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(Integer value);
  Integer GetDefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(Integer value);
  Integer GetRow() const { return row_; }
  Integer GetCol() const { return col_; }
  Integer TopRow = 0;

  // Cell geometry in client pixels: a column's left and a row's top (rows counted from TopRow),
  // a cell's rectangle (up to the next cell less the grid line) and the cell under a point (-1
  // when none).
  Integer ColLeft(Integer col) const;
  virtual Integer RowTop(Integer row) const;
  TRect CellRect(Integer col, Integer row) const;
  Integer ColAt(Integer x) const;
  Integer RowAt(Integer y) const;
  // Makes a cell current; each index is taken only when valid. True when both were.
  virtual bool SetCurrent(Integer col, Integer row);

  TGridDrawCellEvent OnDrawCell;
  TNotifyEvent OnSelectCell;
  TNotifyEvent OnTopLeftChanged;

 protected:
  virtual void InitDefaults();
  virtual void DrawGridLines();
  // Sets the brush and font colours of a cell and lets OnDrawCell paint it.
  virtual void DrawCell(Integer col, Integer row, bool selected, const TRect& rect);
  virtual void SelectCellChanged();
  virtual void TopLeftChanged();

  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void Resize() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos) override;
  bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos) override;

 private:
  bool NeedsScrollBar() const { return rowsVisible_ < rowCount_; }
  Integer MaxTopRow() const { return std::max(0, rowCount_ - rowsVisible_); }
  Integer ClientW() const { return GetClientRect().Width(); }
  Integer ClientH() const { return GetClientRect().Height(); }
  void UpdateScrollBar();
  void FitClientToCells();
  void ScrollTo(Integer topRow);
  void WMVScroll(TMessage& m);
  void MouseSelect(Integer x, Integer y);

  TBorderStyle borderStyle_ = bsSingleBorder;
  TGridBoundsType boundsType_ = btByCellBounds;
  Integer rowCount_ = 10, rowsVisible_ = 10, colCount_ = 10;
  TColor gridLineColor_ = clScrollBar;
  Integer gridLineWidth_ = 1;
  Integer defaultColWidth_ = 16, defaultRowHeight_ = 16;
  Integer col_ = 0, row_ = 0;
  // For btByGridBounds: a column's width and a row's height in thousandths of a pixel.
  Integer colWidth1000_ = 0, rowHeight1000_ = 0;
  bool fitting_ = false;
};

class TSymbolGrid : public TmyCustomGrid {
 public:
  explicit TSymbolGrid(TComponent* AOwner) : TmyCustomGrid(AOwner) {}
};

}  // namespace kx
