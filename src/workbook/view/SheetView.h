#pragma once
// The layout of a shown sheet: from the scroll position, which rows and columns show, the header
// cells, and for every visible cell its screen rectangle, display text laid out into lines, fill,
// border lines, merged range and selection state. The cell painter draws from it; the sheet uses
// it for hit testing, scrolling and repainting.
//
// The grid is indexed [column slot][row slot]; slot 0 of each direction is the header strip and
// [0][0] the corner. Past the columns and rows that fill the client area the grid holds one more
// slot each way, so that the last visible cells know their right and bottom neighbours.
#include <array>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/rtl/Types.h"
#include "workbook/StyleCache.h"
#include "workbook/view/CanvasPainter.h"

namespace kx {

class TKxViewSheet;

struct TtextInfo {
  Integer Col = 0, Row = 0;
  TRect CellRect;
  TRect TextRect;
  Byte FillPattern = 0;
  Word PatternColor = ciNone, BackColor = ciNone;
  TKxEdge Edges[4];  // left, top, right, bottom; style 14: no line
  std::array<TRect, 3> TopLines{};   // inclusive rectangles of the top border line
  std::array<TRect, 3> LeftLines{};  // and of the left one
  Integer TopLineCount = 0, LeftLineCount = 0;
  TstringCS Text;
  bool Selected = false;
  bool Merged = false;
  Integer MergedEntry = -1;
};

// A merged range that shows.
struct TUteInfo {
  TRect Range;  // cells, inclusive
  Byte FillPattern = 0;
  Word PatternColor = ciNone, BackColor = ciNone;
  TRect TextRect;
  TRect ScreenRect;
  bool Selected = false;
  TstringCS Text;
};

struct TVvalue {
  TRect Client;
  Integer FirstCol = 0, FirstRow = 0;
  Integer ColSlots = 0, RowSlots = 0;
  bool ShowHeaders = true;
  TRect Selection;
  TRect SelectionSlots{-1, -1, -1, -1};
  TColor HeaderFill = clBtnFace, HeaderText = clWindowText;
  std::vector<TUteInfo> Merged;
  std::vector<std::vector<TtextInfo>> Cells;  // [column slot][row slot]
};

// Hit-test flags.
enum : Integer { htCell = 1, htRowHeader = 2, htColHeader = 4, htBorder = 8, htCorner = 16 };

struct THitInfo {
  Integer Flags = 0;
  Integer Col = -1, Row = -1;
};

class TPAGEv {
 public:
  explicit TPAGEv(TKxViewSheet* sheet);
  virtual ~TPAGEv() = default;
  TPAGEv(const TPAGEv&) = delete;
  TPAGEv& operator=(const TPAGEv&) = delete;

  virtual Integer MergedEntry(Integer col, Integer row);
  virtual void Relayout();
  virtual void InvalidateRect(const TRect& r);
  virtual void InvalidateCell(Integer colSlot, Integer rowSlot);
  virtual void InvalidateGrid();
  virtual void LayoutCell(Integer colSlot, Integer rowSlot);

  const TVvalue& Layout() const { return v_; }
  bool Valid() const { return valid_; }
  void Invalidated() { valid_ = false; }
  THitInfo HitTest(TPoint p) const;
  void UpdateSelection();
  void ScrollTo(Integer firstCol, Integer firstRow);
  void ScrollToCol(Integer col) { ScrollTo(col, v_.FirstRow); }
  void ScrollToRow(Integer row) { ScrollTo(v_.FirstCol, row); }
  // Scrolls so that the cell becomes the last visible one.
  void ScrollToLast(Integer col, Integer row);
  Integer FirstCol() const { return v_.FirstCol; }
  Integer FirstRow() const { return v_.FirstRow; }
  // The last column (row) that shows wholly or partly in the client area.
  Integer LastVisibleCol() const;
  Integer LastVisibleRow() const;
  // The grid slot of a column or row; -1 when it does not show.
  Integer ColSlot(Integer col) const;
  Integer RowSlot(Integer row) const;
  void InvalidateRowsFrom(Integer row);
  void InvalidateColsFrom(Integer col);
  // Header sizes of the sheet's strips (0 when headers are hidden).
  Integer RowHeaderWidth() const;
  Integer ColHeaderHeight() const;
  // The display text of a cell and whether it is a number.
  std::string DisplayText(Integer col, Integer row, Integer& colorIndex, bool& number) const;

  bool ShowGrid = true;
  bool ShowFormulas = false;

 private:
  // Lays out the text of a cell or merged range in Rect by the cell's style.
  void LayoutCellText(Integer col, Integer row, const TRect& textRect, TstringCS& text,
                      TRect& grownRect);
  void OverflowRow(Integer rowSlot);
  void ComputeLineRects(TtextInfo& cell) const;
  void AdjustForBorders(TtextInfo& cell) const;
  void MapSelection();
  bool InSelection(Integer col, Integer row) const;
  // Visible indices from First on whose sizes fill Pixels, plus one more.
  std::vector<Integer> VisibleRun(Byte kind, Integer first, Integer pixels) const;

  TVvalue v_;
  bool valid_ = false;
  TKxViewSheet* sheet_;
};

}  // namespace kx
