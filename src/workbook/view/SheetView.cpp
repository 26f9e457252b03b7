/*
 * Turns a sheet's stored sizes, styles, texts and selection into the slot grid that the cell
 * painters draw and HitTest searches. Relayout rebuilds it in a fixed order: headers, cells with
 * their text overflow, merged edges, then border lines and the shrinking of cells around them.
 * Cells is indexed by column slot, then row slot; slot 0 holds the headers, whose rectangles keep
 * the unshrunk geometry that hit testing relies on. UpdateSelection patches the grid in place,
 * while ScrollTo rebuilds it.
 */
#include "workbook/view/SheetView.h"

#include <algorithm>

#include "workbook/Book.h"
#include "workbook/CellStorage.h"
#include "workbook/NumberFormats.h"
#include "workbook/view/BookControl.h"

namespace kx {

namespace {

TRect Widened(const TRect& r, Integer d) { return Rect(r.Left - d, r.Top - d, r.Right + d, r.Bottom + d); }

TRect Union(const TRect& a, const TRect& b) {
  return Rect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
              std::max(a.Bottom, b.Bottom));
}

// Both ends belong to a range, so sharing a single cell is enough: columns 0 to 1 and 1 to 3 meet
// in column 1.
bool Intersects(const TRect& a, const TRect& b) {
  return a.Left <= b.Right && b.Left <= a.Right && a.Top <= b.Bottom && b.Top <= a.Bottom;
}

}  // namespace

TPAGEv::TPAGEv(TKxViewSheet* sheet) : sheet_(sheet) {}

Integer TPAGEv::RowHeaderWidth() const {
  return sheet_->ShowHeaders ? sheet_->ViewBook()->RowHeaderBand() : 0;
}

Integer TPAGEv::ColHeaderHeight() const {
  return sheet_->ShowHeaders ? sheet_->ViewBook()->ColHeaderBand() : 0;
}

// Collects the indices with a size above 0 until they cover the given pixels. For sizes 64, 0, 64,
// 64 from index 5 and 150 pixels, the run is 5, 7, 8 and then the next visible one. It is never
// empty, even when pixels is 0 or less.
std::vector<Integer> TPAGEv::VisibleRun(Byte kind, Integer first, Integer pixels) const {
  const TKxHeader& header = sheet_->Storage().Header(kind);
  std::vector<Integer> run;
  Integer total = 0;
  Integer index = std::max(0, first);
  // Indices beyond the stored entries are default entries, so the walk always ends.
  while (total < pixels) {
    const Integer size = header.GetSize(index);
    if (size > 0) {
      run.push_back(index);
      total += size;
    }
    ++index;
  }
  // One more, so that the last cells that show know their neighbours.
  run.push_back(header.GetSize(index) > 0 ? index : header.NextVisible(index, true));
  return run;
}

bool TPAGEv::InSelection(Integer col, Integer row) const {
  const TRect& s = v_.Selection;
  return col >= s.Left && col <= s.Right && row >= s.Top && row <= s.Bottom;
}

std::string TPAGEv::DisplayText(Integer col, Integer row, Integer& colorIndex, bool& number) const {
  return sheet_->ShownText(col, row, colorIndex, number);
}

// Lays out one cell's text and widens its rectangle where the text doesn't fit. textRect is read
// once, at the start, which lets LayoutCell pass the same rectangle for both parameters.
void TPAGEv::LayoutCellText(Integer col, Integer row, const TRect& textRect, TstringCS& text,
                            TRect& grownRect) {
  grownRect = textRect;
  text = TstringCS();
  Integer colorIndex = -1;
  bool number = false;
  const std::string display = DisplayText(col, row, colorIndex, number);
  // A text without lines marks the cell as empty, so OverflowRow may let a neighbour's text run
  // across it.
  if (display.empty()) return;
  TDataSave& st = sheet_->Storage();
  TCellRec rec;
  st.GetCell(col, row, rec);
  const TStyleRec& style = rec.Style ? *rec.Style : *st.Cache().DefaultRecord();
  TCanvasSelf& painter = sheet_->ViewBook()->CanvasPainter();
  const TFR* font = style.Font ? style.Font : st.Cache().GetFont(0);
  painter.SelectFont(st.Cache().FontSpec(*font));
  Byte kind = style.HorzAlign;
  if (kind == haGENERAL) {
    // The text format is tested first, so a number in a text cell still goes left.
    if (style.FormatId == fmtText)
      kind = haLEFT;
    else if (number)
      kind = haRIGHT;
    else if (display == "TRUE" || display == "FALSE")
      kind = haCENTER;
    else
      kind = haLEFT;
  }
  const bool wrap = style.WordBreak != 0;
  if (!wrap) {
    // A text 100 pixels wide in a 60 pixel rectangle has an excess of 44. Centred text takes 22 on
    // each side, right-aligned text all of it on the left, other kinds on the right. Wrapped text
    // never grows.
    const Integer excess = painter.TextWidth(display) + 4 - (grownRect.Right - grownRect.Left);
    if (excess > 0) {
      if (kind == haCENTER) {
        grownRect.Left -= excess / 2;
        grownRect.Right += excess - excess / 2;
      } else if (kind == haRIGHT) {
        grownRect.Left -= excess;
      } else {
        grownRect.Right += excess;
      }
    }
  }
  painter.LayoutText(display, grownRect, text, wrap, style.VertAlign, kind);
  // A colour from ShownText wins over the font's; a font colour above 55 becomes -1, the current
  // text colour.
  text.ColorIndex = colorIndex >= 0 ? colorIndex : (font->Color <= 55 ? font->Color : -1);
}

// Returns the index of the entry for the merged range over this cell, adding it on first use, or
// -1 if there is no range. It is an index because the vector may move its entries as it grows, and
// it holds until Relayout clears the list.
Integer TPAGEv::MergedEntry(Integer col, Integer row) {
  TDataSave& st = sheet_->Storage();
  TRect range;
  if (!st.GetMergedRange(Point(col, row), range)) return -1;
  for (size_t i = 0; i < v_.Merged.size(); ++i)
    if (v_.Merged[i].Range == range) return Integer(i);
  TUteInfo entry;
  entry.Range = range;
  TCellRec rec;
  // The top left cell supplies fill and text for the whole range, even when it is scrolled out of
  // view.
  st.GetCell(range.Left, range.Top, rec);
  const TStyleRec& style = rec.Style ? *rec.Style : *st.Cache().DefaultRecord();
  entry.FillPattern = style.FillStyle;
  entry.PatternColor = style.FillFore;
  entry.BackColor = style.FillBack;
  // Selected when the range overlaps the selection, unless it starts at the selection's first
  // (active) cell.
  entry.Selected = Intersects(range, v_.Selection) &&
                   !(range.Left == v_.Selection.Left && range.Top == v_.Selection.Top);
  TRect pixels;
  st.CellRect(v_.FirstCol, v_.FirstRow, range.Left, range.Top, true, pixels);
  const Integer hw = RowHeaderWidth(), hh = ColHeaderHeight();
  entry.ScreenRect = Rect(pixels.Left + hw, pixels.Top + hh, pixels.Right + hw, pixels.Bottom + hh);
  const TRect textRect = Rect(entry.ScreenRect.Left + 1, entry.ScreenRect.Top + 2,
                              entry.ScreenRect.Right - 1, entry.ScreenRect.Bottom + 1);
  // Laid out before the clamping below, so that the text is placed within the whole range and
  // doesn't shift as the range scrolls under the headers.
  LayoutCellText(range.Left, range.Top, textRect, entry.Text, entry.TextRect);
  auto clamp = [&](TRect& r) {
    r.Left = std::max(r.Left, hw);
    r.Top = std::max(r.Top, hh);
  };
  clamp(entry.ScreenRect);
  clamp(entry.TextRect);
  v_.Merged.push_back(std::move(entry));
  return Integer(v_.Merged.size()) - 1;
}

// Needs the headers of its column and row in place, since the cell takes its indices and position
// from them.
void TPAGEv::LayoutCell(Integer colSlot, Integer rowSlot) {
  TtextInfo& cell = v_.Cells[size_t(colSlot)][size_t(rowSlot)];
  const TtextInfo& colHead = v_.Cells[size_t(colSlot)][0];
  const TtextInfo& rowHead = v_.Cells[0][size_t(rowSlot)];
  TDataSave& st = sheet_->Storage();
  cell = TtextInfo();
  cell.Col = colHead.Col;
  cell.Row = rowHead.Row;
  cell.CellRect = Rect(colHead.CellRect.Left, rowHead.CellRect.Top, colHead.CellRect.Right,
                       rowHead.CellRect.Bottom);
  TCellRec rec, right, below;
  st.GetCell(cell.Col, cell.Row, rec);
  st.GetCell(cell.Col + 1, cell.Row, right);
  st.GetCell(cell.Col, cell.Row + 1, below);
  const TStyleRec* def = st.Cache().DefaultRecord();
  const TStyleRec& style = rec.Style ? *rec.Style : *def;
  cell.FillPattern = style.FillStyle;
  cell.PatternColor = style.FillFore;
  cell.BackColor = style.FillBack;
  cell.Edges[0] = style.Edges[0];
  cell.Edges[1] = style.Edges[1];
  // Edges run left, top, right, bottom. The right and bottom borders come from the neighbours, as
  // their left and top edges, so both sides of a border agree.
  cell.Edges[2] = (right.Style ? *right.Style : *def).Edges[0];
  cell.Edges[3] = (below.Style ? *below.Style : *def).Edges[1];
  if (!ShowGrid)
    for (TKxEdge& e : cell.Edges)
      if (e.Style == yDefault) e.Style = yNone;
  cell.TextRect = Rect(cell.CellRect.Left + 2, cell.CellRect.Top + 2, cell.CellRect.Right - 2,
                       cell.CellRect.Bottom + 2);
  // The text stays empty here because the range's entry holds it. A flagged cell for which no
  // range is found goes on as a plain cell.
  if (style.Flags & sfMerged) {
    const Integer entry = MergedEntry(cell.Col, cell.Row);
    if (entry >= 0) {
      const TUteInfo& m = v_.Merged[size_t(entry)];
      cell.Merged = true;
      cell.MergedEntry = entry;
      cell.FillPattern = m.FillPattern;
      cell.PatternColor = m.PatternColor;
      cell.BackColor = m.BackColor;
      cell.Selected = m.Selected;
      return;
    }
  }
  // The first cell of the selection is not marked: with B2 to C3 selected, B2 keeps its plain
  // colours.
  cell.Selected = InSelection(cell.Col, cell.Row) &&
                  !(cell.Col == v_.Selection.Left && cell.Row == v_.Selection.Top);
  LayoutCellText(cell.Col, cell.Row, cell.TextRect, cell.Text, cell.TextRect);
}

// Lets unwrapped texts run over empty neighbours and cuts them off at the first occupied or merged
// one. It must run before AdjustForBorders, while adjoining cell rectangles still share their
// edges.
void TPAGEv::OverflowRow(Integer rowSlot) {
  const Integer hw = RowHeaderWidth();
  auto at = [&](Integer colSlot) -> TtextInfo& { return v_.Cells[size_t(colSlot)][size_t(rowSlot)]; };
  auto empty = [&](const TtextInfo& c) { return c.Text.Lines.empty() && !c.Merged; };
  for (Integer cs = v_.ColSlots - 1; cs >= 1; --cs) {
    TtextInfo& cell = at(cs);
    if (cell.Merged || cell.Text.Lines.empty() || cell.Text.Wrap) continue;
    // To the left.
    for (Integer k = cs - 1; k >= 1 && cell.TextRect.Left < at(k + 1).CellRect.Left; --k) {
      // Take columns 64 wide, a cell from 128 to 192 and text starting at 60. The empty neighbour
      // at 64 is crossed; 60 still lies left of 64, so the next cell is looked at, and if that
      // holds text the left end becomes 66.
      TtextInfo& n = at(k);
      if (!empty(n)) {
        cell.TextRect.Left = n.CellRect.Right + 2;
        break;
      }
      // A border is recorded in both cells that share it. Both records go, so no line cuts through
      // the text and neither fill leaves room for one.
      n.Edges[2].Style = yNone;
      at(k + 1).Edges[0].Style = yNone;
    }
    cell.TextRect.Left = std::max(cell.TextRect.Left, hw);
    // To the right.
    for (Integer k = cs + 1; k < v_.ColSlots && cell.TextRect.Right > at(k - 1).CellRect.Right; ++k) {
      TtextInfo& n = at(k);
      if (!empty(n)) {
        cell.TextRect.Right = n.CellRect.Left - 2;
        break;
      }
      n.Edges[0].Style = yNone;
      at(k - 1).Edges[2].Style = yNone;
    }
  }
}

// Builds the inclusive line rectangles from the full cell rectangle, so it must run before
// AdjustForBorders. A count of 0 makes the painter draw nothing.
void TPAGEv::ComputeLineRects(TtextInfo& cell) const {
  const TRect& r = cell.CellRect;
  auto make = [&](const TKxEdge& edge, bool top, std::array<TRect, 3>& out, Integer& count) {
    count = 0;
    Byte style = edge.Style;
    if (style == yDefault && !ShowGrid) style = yNone;
    if (style >= yNone) return;
    const Integer width = BorderLineWidth(style);
    const Integer shift = width == 3 ? 1 : 0;
    if (style == yDouble) {
      for (Integer i = 0; i < 3; ++i)
        out[size_t(i)] = top ? Rect(r.Left, r.Top - shift + i, r.Right - 1, r.Top - shift + i)
                             : Rect(r.Left - shift + i, r.Top, r.Left - shift + i, r.Bottom - 1);
      count = 3;
      return;
    }
    out[0] = top ? Rect(r.Left, r.Top - shift, r.Right - 1, r.Top - shift + width - 1)
                 : Rect(r.Left - shift, r.Top, r.Left - shift + width - 1, r.Bottom - 1);
    count = 1;
  };
  make(cell.Edges[1], true, cell.TopLines, cell.TopLineCount);
  make(cell.Edges[0], false, cell.LeftLines, cell.LeftLineCount);
}

// Shrinks the cell to the part its fill may paint, after which its rectangle serves as an
// inclusive one. With the right edge at 164, a thin border ends the fill at 163; a thick or double
// one ends it at 162, as the neighbour's line reaches back onto 163.
void TPAGEv::AdjustForBorders(TtextInfo& cell) const {
  auto far = [](Byte style) { return style == yThick || style == yDouble ? 2 : 1; };
  if (cell.Edges[0].Style != yNone) cell.CellRect.Left += BorderInset(cell.Edges[0].Style);
  if (cell.Edges[1].Style != yNone) cell.CellRect.Top += BorderInset(cell.Edges[1].Style);
  if (cell.Edges[2].Style != yNone) cell.CellRect.Right -= far(cell.Edges[2].Style);
  if (cell.Edges[3].Style != yNone) cell.CellRect.Bottom -= far(cell.Edges[3].Style);
}

void TPAGEv::Relayout() {
  valid_ = true;
  TKxViewBook* book = sheet_->ViewBook();
  TDataSave& st = sheet_->Storage();
  v_.Client = sheet_->ClientRect();
  ShowGrid = sheet_->ShowGrid;
  ShowFormulas = sheet_->ShowFormulas;
  v_.ShowHeaders = sheet_->ShowHeaders;
  const Integer hw = RowHeaderWidth(), hh = ColHeaderHeight();
  const std::vector<Integer> cols = VisibleRun(0, v_.FirstCol, v_.Client.Right - hw);
  const std::vector<Integer> rows = VisibleRun(1, v_.FirstRow, v_.Client.Bottom - hh);
  v_.ColSlots = Integer(cols.size()) + 1;
  v_.RowSlots = Integer(rows.size()) + 1;
  // Cleared together with the cells, which hold indices into this list.
  v_.Merged.clear();
  v_.Cells.assign(size_t(v_.ColSlots), std::vector<TtextInfo>(size_t(v_.RowSlots)));
  v_.Selection = st.GetSelection();
  v_.HeaderFill = ColorToRGB(book->HeaderColor());
  v_.HeaderText = ColorToRGB(clWindowText);
  TCanvasSelf& painter = book->CanvasPainter();
  // The header captions are laid out in this font before LayoutCellText selects the fonts of the
  // cells.
  painter.SelectFont(book->HeaderFont());

  // Row headers, then column headers and the corner.
  Integer top = hh;
  for (size_t i = 0; i < rows.size(); ++i) {
    TtextInfo& h = v_.Cells[0][i + 1];
    h.Col = 0;
    h.Row = rows[i];
    const Integer size = st.Header(1).GetSize(rows[i]);
    h.CellRect = Rect(0, top, hw, top + size);
    h.TextRect = h.CellRect;
    if (hw > 0) painter.LayoutHeaderCaption(std::to_string(rows[i] + 1), h.CellRect, h.Text);
    h.Selected = rows[i] >= v_.Selection.Top && rows[i] <= v_.Selection.Bottom;
    top += size;
  }
  Integer left = hw;
  for (size_t i = 0; i < cols.size(); ++i) {
    TtextInfo& h = v_.Cells[i + 1][0];
    h.Col = cols[i];
    h.Row = 0;
    const Integer size = st.Header(0).GetSize(cols[i]);
    h.CellRect = Rect(left, 0, left + size, hh);
    h.TextRect = h.CellRect;
    if (hh > 0) painter.LayoutHeaderCaption(TYYs::ColumnName(cols[i], book->R1C1()), h.CellRect, h.Text);
    h.Selected = cols[i] >= v_.Selection.Left && cols[i] <= v_.Selection.Right;
    left += size;
  }
  TtextInfo& corner = v_.Cells[0][0];
  corner.Col = corner.Row = -1;
  corner.CellRect = Rect(0, 0, hw, hh);
  corner.TextRect = corner.CellRect;

  // The cells, row by row, each row followed by its overflow pass.
  for (Integer rs = 1; rs < v_.RowSlots; ++rs) {
    for (Integer cs = 1; cs < v_.ColSlots; ++cs) LayoutCell(cs, rs);
    // Looks at neighbours on both sides, so the whole row must be laid out first.
    OverflowRow(rs);
  }
  // Edges inside merged ranges show no line.
  for (Integer cs = 1; cs < v_.ColSlots; ++cs)
    for (Integer rs = 1; rs < v_.RowSlots; ++rs) {
      TtextInfo& c = v_.Cells[size_t(cs)][size_t(rs)];
      if (!c.Merged) continue;
      const TRect& m = v_.Merged[size_t(c.MergedEntry)].Range;
      // For a range over columns 1 to 3, column 1 keeps its left edge, column 3 its right edge and
      // column 2 neither.
      if (c.Col > m.Left) c.Edges[0].Style = yNone;
      if (c.Row > m.Top) c.Edges[1].Style = yNone;
      if (c.Col < m.Right) c.Edges[2].Style = yNone;
      if (c.Row < m.Bottom) c.Edges[3].Style = yNone;
    }
  // The edges are final only now, after the overflow and merged passes, so lines and shrinking
  // come last.
  for (Integer cs = 1; cs < v_.ColSlots; ++cs)
    for (Integer rs = 1; rs < v_.RowSlots; ++rs) {
      TtextInfo& c = v_.Cells[size_t(cs)][size_t(rs)];
      ComputeLineRects(c);
      AdjustForBorders(c);
    }
  MapSelection();
  sheet_->UpdateScrollBars();
}

// Returns the slot that shows a stored column, or -1 when it is scrolled out or hidden. Slot 0 is
// the header and is never returned.
Integer TPAGEv::ColSlot(Integer col) const {
  for (Integer cs = 1; cs < v_.ColSlots; ++cs)
    if (v_.Cells[size_t(cs)][0].Col == col) return cs;
  return -1;
}

Integer TPAGEv::RowSlot(Integer row) const {
  for (Integer rs = 1; rs < v_.RowSlots; ++rs)
    if (v_.Cells[0][size_t(rs)].Row == row) return rs;
  return -1;
}

// An end that isn't shown becomes -1, so a selection starting above the view has no top slot even
// if part of it shows.
void TPAGEv::MapSelection() {
  v_.SelectionSlots = Rect(ColSlot(v_.Selection.Left), RowSlot(v_.Selection.Top),
                           ColSlot(v_.Selection.Right), RowSlot(v_.Selection.Bottom));
}

THitInfo TPAGEv::HitTest(TPoint p) const {
  THitInfo hit;
  if (v_.Cells.empty()) return hit;
  // Pulls a point outside the client area to its edge, so it still hits something: with a width of
  // 800, x = 900 becomes 799. The inner max keeps the upper bound from dropping below the lower
  // one, which std::clamp requires.
  p.X = std::clamp(p.X, v_.Client.Left, std::max(v_.Client.Left, v_.Client.Right - 1));
  p.Y = std::clamp(p.Y, v_.Client.Top, std::max(v_.Client.Top, v_.Client.Bottom - 1));
  const Integer hw = RowHeaderWidth(), hh = ColHeaderHeight();
  auto colAt = [&](Integer x) {
    for (Integer cs = 1; cs < v_.ColSlots; ++cs) {
      const TRect& r = v_.Cells[size_t(cs)][0].CellRect;
      // The right end is exclusive, so a pixel on a shared edge belongs to the later column.
      if (x >= r.Left && x < r.Right) return cs;
    }
    return Integer(-1);
  };
  auto rowAt = [&](Integer y) {
    for (Integer rs = 1; rs < v_.RowSlots; ++rs) {
      const TRect& r = v_.Cells[0][size_t(rs)].CellRect;
      if (y >= r.Top && y < r.Bottom) return rs;
    }
    return Integer(-1);
  };
  if (p.X < hw && p.Y < hh) {
    hit.Flags = htCorner;
    return hit;
  }
  if (p.X < hw) {
    const Integer rs = rowAt(p.Y);
    if (rs < 0) return hit;
    hit.Flags = htRowHeader;
    hit.Row = v_.Cells[0][size_t(rs)].Row;
    // Near a row's top edge the drag sizes the row above; the first visible row has none that
    // shows, so its top edge is no border.
    if (rs > 1 && p.Y - v_.Cells[0][size_t(rs)].CellRect.Top < 4) {
      // With the row's top at 60, y from 60 to 63 counts as the border. The row above is taken
      // from the previous slot, so hidden rows in between are passed over.
      hit.Flags |= htBorder;
      hit.Row = v_.Cells[0][size_t(rs - 1)].Row;
    }
    return hit;
  }
  if (p.Y < hh) {
    const Integer cs = colAt(p.X);
    if (cs < 0) return hit;
    hit.Flags = htColHeader;
    hit.Col = v_.Cells[size_t(cs)][0].Col;
    if (cs > 1 && p.X - v_.Cells[size_t(cs)][0].CellRect.Left < 4) {
      hit.Flags |= htBorder;
      hit.Col = v_.Cells[size_t(cs - 1)][0].Col;
    }
    return hit;
  }
  const Integer cs = colAt(p.X), rs = rowAt(p.Y);
  if (cs < 0 || rs < 0) return hit;
  hit.Flags = htCell;
  hit.Col = v_.Cells[size_t(cs)][0].Col;
  hit.Row = v_.Cells[0][size_t(rs)].Row;
  return hit;
}

// Changes the selected states and invalidates just what differs, plus the areas of the old and new
// frames; texts and positions stay as they are. Without a valid layout it does nothing, since
// Relayout reads the selection itself.
void TPAGEv::UpdateSelection() {
  if (!valid_) return;
  const TRect fresh = sheet_->Storage().GetSelection();
  if (fresh == v_.Selection) return;
  const TRect old = v_.Selection;
  v_.Selection = fresh;
  // Merged entries go first because their cells copy the state from them in the next loop.
  for (size_t i = 0; i < v_.Merged.size(); ++i) {
    TUteInfo& m = v_.Merged[i];
    const bool selected = Intersects(m.Range, fresh) &&
                          !(m.Range.Left == fresh.Left && m.Range.Top == fresh.Top);
    if (selected != m.Selected) {
      m.Selected = selected;
      InvalidateRect(m.ScreenRect);
    }
  }
  for (Integer cs = 0; cs < v_.ColSlots; ++cs)
    for (Integer rs = 0; rs < v_.RowSlots; ++rs) {
      if (cs == 0 && rs == 0) continue;
      TtextInfo& c = v_.Cells[size_t(cs)][size_t(rs)];
      bool selected;
      if (cs == 0)
        selected = c.Row >= fresh.Top && c.Row <= fresh.Bottom;
      else if (rs == 0)
        selected = c.Col >= fresh.Left && c.Col <= fresh.Right;
      else if (c.Merged)
        selected = v_.Merged[size_t(c.MergedEntry)].Selected;
      else
        selected = InSelection(c.Col, c.Row) && !(c.Col == fresh.Left && c.Row == fresh.Top);
      if (selected != c.Selected) {
        c.Selected = selected;
        InvalidateCell(cs, rs);
      }
    }
  // The frame moves with the selection: the old and new first cells and the frames' areas.
  auto frameArea = [&](const TRect& sel) {
    TRect area{0, 0, -1, -1};
    // An end without a slot falls back to the edge of the view, so the area may be too large but
    // still covers the visible part of the frame.
    const Integer l = ColSlot(sel.Left), t = RowSlot(sel.Top);
    const Integer r = ColSlot(sel.Right), b = RowSlot(sel.Bottom);
    const Integer L = l > 0 ? v_.Cells[size_t(l)][0].CellRect.Left : RowHeaderWidth();
    const Integer T = t > 0 ? v_.Cells[0][size_t(t)].CellRect.Top : ColHeaderHeight();
    const Integer R = r > 0 ? v_.Cells[size_t(r)][0].CellRect.Right : v_.Client.Right;
    const Integer B = b > 0 ? v_.Cells[0][size_t(b)].CellRect.Bottom : v_.Client.Bottom;
    area = Rect(L, T, R, B);
    return area;
  };
  InvalidateRect(frameArea(old));
  InvalidateRect(frameArea(fresh));
  MapSelection();
}

void TPAGEv::ScrollTo(Integer firstCol, Integer firstRow) {
  firstCol = std::max(0, firstCol);
  firstRow = std::max(0, firstRow);
  if (firstCol == v_.FirstCol && firstRow == v_.FirstRow) return;
  // The hub is told before the view changes. The lower bound is applied again afterwards to
  // whatever firstCol and firstRow then hold.
  sheet_->Book()->Hub().ScrollChanging(sheet_, firstCol, firstRow);
  v_.FirstCol = std::max(0, firstCol);
  v_.FirstRow = std::max(0, firstRow);
  Relayout();
  sheet_->Invalidate();
}

Integer TPAGEv::LastVisibleCol() const {
  const TKxHeader& h = sheet_->Storage().Header(0);
  // Works from the stored sizes, not the slots, so it needs no layout. If the column reached is
  // hidden, the loop steps back to one with a size, but not past FirstCol.
  Integer col = h.IndexReach(v_.FirstCol, sheet_->ClientRect().Right - RowHeaderWidth(), true);
  while (col > v_.FirstCol && h.GetSize(col) == 0) --col;
  return col;
}

Integer TPAGEv::LastVisibleRow() const {
  const TKxHeader& h = sheet_->Storage().Header(1);
  Integer row = h.IndexReach(v_.FirstRow, sheet_->ClientRect().Bottom - ColHeaderHeight(), true);
  while (row > v_.FirstRow && h.GetSize(row) == 0) --row;
  return row;
}

// Reaches back from the given column and row by the size of the view, so that they end up at its
// far end.
void TPAGEv::ScrollToLast(Integer col, Integer row) {
  const TKxHeader& ch = sheet_->Storage().Header(0);
  const TKxHeader& rh = sheet_->Storage().Header(1);
  const Integer firstCol = ch.IndexReach(col, sheet_->ClientRect().Right - RowHeaderWidth(), false);
  const Integer firstRow = rh.IndexReach(row, sheet_->ClientRect().Bottom - ColHeaderHeight(), false);
  ScrollTo(firstCol, firstRow);
}

// The margin takes in what is drawn past the rectangle, such as the selection frame.
void TPAGEv::InvalidateRect(const TRect& r) { sheet_->InvalidateRect(Widened(r, 5)); }

// Slots outside the grid are ignored. The text rectangle is included because text may run past the
// cell, and the margin because border lines lie outside the shrunk cell rectangle.
void TPAGEv::InvalidateCell(Integer colSlot, Integer rowSlot) {
  if (colSlot < 0 || rowSlot < 0 || colSlot >= v_.ColSlots || rowSlot >= v_.RowSlots) return;
  const TtextInfo& c = v_.Cells[size_t(colSlot)][size_t(rowSlot)];
  sheet_->InvalidateRect(Widened(Union(c.CellRect, c.TextRect), 3));
}

void TPAGEv::InvalidateGrid() {
  // Without a laid-out first cell there is no grid origin, so the whole sheet is invalidated.
  if (v_.Cells.size() < 2 || v_.Cells[1].size() < 2) return sheet_->Invalidate();
  const TRect& first = v_.Cells[1][1].CellRect;
  sheet_->InvalidateRect(Widened(Rect(first.Left, first.Top, v_.Client.Right, v_.Client.Bottom), 3));
}

// Invalidates from a stored row down to the bottom, row headers included. If the row has no slot,
// the area starts below the column headers.
void TPAGEv::InvalidateRowsFrom(Integer row) {
  const Integer rs = RowSlot(row);
  const Integer top = rs > 0 ? v_.Cells[0][size_t(rs)].CellRect.Top : ColHeaderHeight();
  sheet_->InvalidateRect(Rect(0, top - 3, v_.Client.Right, v_.Client.Bottom));
  // A range that starts above the row but reaches it is repainted whole, as its fill and text are
  // drawn in one piece.
  for (const TUteInfo& m : v_.Merged)
    if (m.Range.Bottom >= row) InvalidateRect(m.ScreenRect);
}

// Does for columns what InvalidateRowsFrom does for rows, out to the right side of the view.
void TPAGEv::InvalidateColsFrom(Integer col) {
  const Integer cs = ColSlot(col);
  const Integer left = cs > 0 ? v_.Cells[size_t(cs)][0].CellRect.Left : RowHeaderWidth();
  sheet_->InvalidateRect(Rect(left - 3, 0, v_.Client.Right, v_.Client.Bottom));
  for (const TUteInfo& m : v_.Merged)
    if (m.Range.Right >= col) InvalidateRect(m.ScreenRect);
}

}  // namespace kx
