#pragma once
// Grids: TDrawGrid (cells drawn by the program), TStringGrid (cells with texts and objects) and
// TValueListEditor (name=value rows).
#include <functional>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

struct TGridRect {
  Integer Left = 0, Top = 0, Right = 0, Bottom = 0;
};
using TGridDrawState = Byte;
enum : TGridDrawState { gdSelected = 0x1, gdFocused = 0x2, gdFixed = 0x4 };
using TGridOptions = Cardinal;
enum : TGridOptions {
  goFixedVertLine = 0x1, goFixedHorzLine = 0x2, goVertLine = 0x4, goHorzLine = 0x8,
  goRangeSelect = 0x10, goDrawFocusSelected = 0x20, goRowSizing = 0x40, goColSizing = 0x80,
  goRowMoving = 0x100, goColMoving = 0x200, goEditing = 0x400, goTabs = 0x800,
  goRowSelect = 0x1000, goAlwaysShowEditor = 0x2000, goThumbTracking = 0x4000
};

class TDrawGrid : public TCustomControl {
 public:
  explicit TDrawGrid(TComponent* AOwner);
  Integer GetColCount() const { return Integer(colWidths_.size()); }
  Integer GetRowCount() const { return Integer(rowHeights_.size()); }
  virtual void SetColCount(Integer v);
  virtual void SetRowCount(Integer v);
  // The fixed (title) columns and rows. Changing their number shows the grid from its first
  // scrollable cell (LeftCol and TopRow become the first column and row after the fixed ones), and
  // that cell becomes the current one, without OnSelectCell: nothing was chosen yet.
  Integer GetFixedCols() const { return fixedCols_; }
  void SetFixedCols(Integer v);
  Integer GetFixedRows() const { return fixedRows_; }
  void SetFixedRows(Integer v);
  Integer GetDefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(Integer v);
  Integer GetDefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(Integer v);
  Integer GetColWidth(Integer col) const { return colWidths_.at(size_t(col)); }
  void SetColWidth(Integer col, Integer w);
  Integer GetRowHeight(Integer row) const { return rowHeights_.at(size_t(row)); }
  void SetRowHeight(Integer row, Integer h);
  Integer GridLineWidth = 1;
  TGridOptions Options = goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goRangeSelect;
  Integer GetCol() const { return col_; }
  Integer GetRow() const { return row_; }
  // Moves the current cell: OnSelectCell may refuse.
  bool SetCurrent(Integer col, Integer row);
  void SetCol(Integer v) { SetCurrent(v, row_); }
  void SetRow(Integer v) { SetCurrent(col_, v); }
  TGridRect GetSelection() const { return selection_; }
  void SetSelection(const TGridRect& r);
  // The first scrollable row and column shown (the grid is scrolled by them).
  Integer TopRow = 1;
  Integer LeftCol = 1;
  // The rectangle of a cell in client coordinates (scrolling by TopRow and LeftCol); empty for a
  // cell scrolled out of view.
  TRect CellRect(Integer col, Integer row) const;
  // The cell at a client point; false outside every cell.
  bool MouseToCell(Integer x, Integer y, Integer& col, Integer& row) const;

  std::function<void(TObject* Sender, Integer ACol, Integer ARow, TRect Rect, TGridDrawState State)>
      OnDrawCell;
  std::function<void(TObject* Sender, Integer ACol, Integer ARow, bool& CanSelect)> OnSelectCell;
  TNotifyEvent OnTopLeftChanged;
  // Paints every visible cell through OnDrawCell (the backend calls it within a paint).
  void Paint() override;

 protected:
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  virtual void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state);
  std::vector<Integer> colWidths_;
  std::vector<Integer> rowHeights_;
  // The top-left scrollable cell shown and current (after the fixed number changed).
  void ShowFromFirstCell();
  Integer fixedCols_ = 1;
  Integer fixedRows_ = 1;
  Integer defaultColWidth_ = 64;
  Integer defaultRowHeight_ = 24;
  Integer col_ = 1;
  Integer row_ = 1;
  TGridRect selection_{1, 1, 1, 1};
};

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* AOwner);
  std::string GetCell(Integer col, Integer row) const;
  void SetCell(Integer col, Integer row, const std::string& text);
  TObject* GetObject(Integer col, Integer row) const;
  void SetObject(Integer col, Integer row, TObject* object);
  // The texts of a column or a row, top to bottom or left to right.
  std::vector<std::string> Cols(Integer col) const;
  std::vector<std::string> Rows(Integer row) const;
  void SetColCount(Integer v) override;
  void SetRowCount(Integer v) override;

 protected:
  // Without OnDrawCell the grid draws its cells itself: the background (fixed cells in the button
  // face, the selection highlighted), the text 2 pixels in, and the grid lines of Options.
  void DrawCell(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;

 private:
  struct Cell {
    std::string Text;
    TObject* Object = nullptr;
  };
  void ResizeCells();
  std::vector<std::vector<Cell>> cells_;  // [row][col]
};

class TValueListEditor : public TStringGrid {
 public:
  explicit TValueListEditor(TComponent* AOwner);
  // The rows as "name=value" lines; changing them rebuilds the grid.
  TControlStrings& Strings() { return strings_; }
  std::string GetValue(const std::string& key) const;
  void SetValue(const std::string& key, const std::string& value);
  std::string Keys(Integer row) const;  // row from 1
  Integer RowCountOfStrings() const { return strings_.Count(); }
  std::vector<std::string> TitleCaptions = {"Key", "Value"};
  // Sets the titles and shows them in the title row.
  void SetTitleCaptions(std::vector<std::string> titles);
  void InsertRow(const std::string& key, const std::string& value, bool append);
  void DeleteRow(Integer row);

 protected:
  // With goEditing, a typed character (after OnKeyPress) goes to the end of the current cell and
  // Backspace takes the cell's last character off; the row's line follows.
  void KeyPress(char& Key) override;

 private:
  void Rebuild();
  // Whether the current cell takes typing; Cell as its new text, the row's line following.
  bool CurrentCellEditable() const;
  void PutCurrentCell(const std::string& cell);
  TControlStrings strings_;
};

}  // namespace kx
