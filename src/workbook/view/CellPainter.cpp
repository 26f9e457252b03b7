/*
 * Paints a laid-out sheet and its tab bar through a canvas painter. What must stay on top of the
 * sheet is painted first and then excluded, so later fills leave it alone: the selection frame,
 * then merged ranges, then headers as the rows go by. Tyh draws raised headers, and Txyh overrides
 * that step with flat ones. Tmzh instead paints tabs from back to front and excludes nothing.
 */
#include "workbook/view/CellPainter.h"

#include <algorithm>

namespace kx {

// --- Tyh -----------------------------------------------------------------------------------------

void Tyh::Paint(TCanvasSelf& painter, const TVvalue& layout) {
  v_ = layout;
  painter_ = &painter;
  // The frame step reads the corner cell, so a layout without cells must stop here.
  if (v_.Cells.empty()) return;
  PaintSelectionFrame();
  PaintCells();
}

void Tyh::PaintCells() {
  TCanvasSelf& p = *painter_;
  // Merged ranges first: fill, text, and keep the cells under them from painting over them.
  for (TUteInfo& m : v_.Merged) {
    // The 3 pixel rim is left to the cells of the range, which paint their own fills and outer
    // border lines there.
    const TRect inner = Rect(m.ScreenRect.Left + 3, m.ScreenRect.Top + 3, m.ScreenRect.Right - 3,
                             m.ScreenRect.Bottom - 3);
    p.FillCell(inner, m.FillPattern, m.Selected && !Plain, m.PatternColor, m.BackColor);
    if (m.Text.ColorIndex < 0 && p.Canvas()) p.Canvas()->SetTextColor(ColorToRGB(clWindowText));
    p.DrawText(m.TextRect, m.Text);
    p.ExcludeRect(inner);
  }
  // A cell draws just its top and left lines; its right and bottom borders are the left and top
  // lines of its neighbours.
  auto lines = [&](TtextInfo& c) {
    if (c.TopLineCount > 0)
      p.DrawBorderLine(c.TopLines.data(), c.TopLineCount, c.Selected && !Plain, c.Edges[1].Color,
                       c.BackColor, false, c.Edges[1].Style);
    if (c.LeftLineCount > 0)
      p.DrawBorderLine(c.LeftLines.data(), c.LeftLineCount, c.Selected && !Plain, c.Edges[0].Color,
                       c.BackColor, true, c.Edges[0].Style);
  };
  const Integer cols = v_.ColSlots, rows = v_.RowSlots;
  for (Integer rs = 0; rs < rows; ++rs) {
    for (Integer cs = 0; cs < cols; ++cs) {
      TtextInfo& c = v_.Cells[size_t(cs)][size_t(rs)];
      if (cs == 0 || rs == 0) {
        if (v_.ShowHeaders) PaintHeaderCell(c, cs == 0 && rs == 0);
        continue;
      }
      p.FillCell(c.CellRect, c.FillPattern, c.Selected && !Plain, c.PatternColor, c.BackColor);
      // The lines of the row above go over this row's fills; the last row draws its own too.
      if (rs >= 2) lines(v_.Cells[size_t(cs)][size_t(rs - 1)]);
      // With four row slots, rows 2 and 3 draw the lines of rows 1 and 2, and row 3 adds its own
      // because no row follows.
      if (rs == rows - 1) lines(c);
    }
    // Texts wait until the row is filled, or the fills of empty neighbours would cover a text that
    // runs over them.
    for (Integer cs = 1; cs < cols && rs > 0; ++cs) {
      TtextInfo& c = v_.Cells[size_t(cs)][size_t(rs)];
      if (c.Merged || c.Text.Lines.empty()) continue;
      // Automatic text colour.
      if (c.Text.ColorIndex < 0 && p.Canvas()) p.Canvas()->SetTextColor(ColorToRGB(clWindowText));
      p.DrawText(c.TextRect, c.Text);
    }
  }
}

void Tyh::PaintHeaderCell(TtextInfo& cell, bool corner) {
  TCanvasSelf& p = *painter_;
  const TRect& r = cell.CellRect;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  const bool selected = cell.Selected && !Plain;
  // CellRect ends one past its last pixel, the painter's rectangles on it: a header from 0 to 64
  // has its frame on 0 to 63, bevel on 1 to 62 and fill on 2 to 61.
  const TRect frame = Rect(r.Left, r.Top, r.Right - 1, r.Bottom - 1);
  p.DrawFrame(frame, selected ? clBlack : clBtnShadow, false);
  const TRect bevel = Rect(frame.Left + 1, frame.Top + 1, frame.Right - 1, frame.Bottom - 1);
  p.DrawBevel(bevel, clBtnHighlight, selected ? clBtnShadow : clBtnFace);
  p.FillSolid(Rect(bevel.Left + 1, bevel.Top + 1, bevel.Right - 1, bevel.Bottom - 1), v_.HeaderFill);
  if (!corner) DrawCaption(cell);
  p.ExcludeRect(frame);
}

void Tyh::DrawCaption(const TtextInfo& cell) {
  // The caption sits 2 pixels lower than laid out, in the header text colour.
  TstringCS caption = cell.Text;
  for (TWordExtent& line : caption.Lines) line.Y += 2;
  if (painter_->Canvas()) painter_->Canvas()->SetTextColor(v_.HeaderText);
  // Drops the laid-out index so that DrawText takes the header colour just set.
  caption.ColorIndex = -1;
  painter_->DrawText(cell.CellRect, caption);
}

void Tyh::PaintSelectionFrame() {
  if (Plain) return;
  const TRect& sel = v_.Selection;
  // The selection clamped to the grid; nothing when it lies wholly outside.
  Integer l = -1, t = -1, r = -1, b = -1;
  // Searches the visible slots, since SelectionSlots holds -1 for an end that is scrolled out of
  // view.
  for (Integer cs = 1; cs < v_.ColSlots; ++cs) {
    const Integer col = v_.Cells[size_t(cs)][0].Col;
    if (col >= sel.Left && col <= sel.Right) {
      if (l < 0) l = cs;
      r = cs;
    }
  }
  for (Integer rs = 1; rs < v_.RowSlots; ++rs) {
    const Integer row = v_.Cells[0][size_t(rs)].Row;
    if (row >= sel.Top && row <= sel.Bottom) {
      if (t < 0) t = rs;
      b = rs;
    }
  }
  if (l < 0 || t < 0) return;
  const Integer X1 = v_.Cells[size_t(l)][0].CellRect.Left;
  const Integer X2 = v_.Cells[size_t(r)][0].CellRect.Right;
  const Integer Y1 = v_.Cells[0][size_t(t)].CellRect.Top;
  const Integer Y2 = v_.Cells[0][size_t(b)].CellRect.Bottom;
  const Integer hw = v_.Cells[0][0].CellRect.Right, hh = v_.Cells[0][0].CellRect.Bottom;
  // The strips straddle the outline: with X1 at 100 the left one covers 99 to 102, with X2 at 200
  // the right one 198 to 201.
  const TRect strips[4] = {Rect(X1 - 1, Y1 - 1, X1 + 2, Y2 - 1), Rect(X1 + 2, Y1 - 1, X2 - 1, Y1 + 2),
                           Rect(X2 - 2, Y1 - 1, X2 + 1, Y2 - 1), Rect(X1 - 1, Y2 - 2, X2 + 1, Y2 + 1)};
  for (TRect s : strips) {
    // Keeps the frame off the headers; a strip wholly behind them turns inside out and is dropped.
    s.Left = std::max(s.Left, hw);
    s.Top = std::max(s.Top, hh);
    if (s.Right < s.Left || s.Bottom < s.Top) continue;
    painter_->FillSolid(s, clBlack);
    painter_->ExcludeRect(s);
  }
}

// --- Txyh ----------------------------------------------------------------------------------------

void Txyh::PaintHeaderCell(TtextInfo& cell, bool corner) {
  TCanvasSelf& p = *painter_;
  TRect r = Rect(cell.CellRect.Left, cell.CellRect.Top, cell.CellRect.Right - 1, cell.CellRect.Bottom - 1);
  if (r.Right < r.Left || r.Bottom < r.Top) return;
  // The first column header starts one pixel further left, the first row header one higher.
  if (!corner && cell.Row == 0 && v_.ColSlots > 1 && &cell == &v_.Cells[1][0]) --r.Left;
  // Both tests compare addresses, so cell must be an element of v_.Cells. With row headers 40 wide
  // the corner has already excluded 0 to 39, so the shifted left line falls on 39 and just the
  // corner's line shows there.
  if (!corner && cell.Col == 0 && v_.RowSlots > 1 && &cell == &v_.Cells[0][1]) --r.Top;
  const bool selected = cell.Selected && !Plain;
  p.FillSolid(r, selected ? p.Blend(clWindow) : v_.HeaderFill);
  p.DrawFrame(r, clBtnShadow, selected);
  if (!corner) DrawCaption(cell);
  p.ExcludeRect(r);
}

// --- Tmzh ----------------------------------------------------------------------------------------

void Tmzh::Paint(TCanvasSelf& painter, const TtitleInfo& layout) {
  painter_ = &painter;
  t_ = layout;
  PaintTabs();
}

void Tmzh::PaintTabs() {
  TCanvasSelf& p = *painter_;
  p.FillSolid(Rect(t_.Bar.Left, t_.Bar.Top, t_.Bar.Right - 1, t_.Bar.Bottom - 1), t_.BarColor);
  const Integer first = std::max<Integer>(0, t_.FirstVisible);
  const Ttitle* selected = nullptr;
  // Right to left, so a tab overlaps its right neighbour, with the selected one on top at the end.
  // If several are flagged selected, just the leftmost is painted.
  for (Integer i = Integer(t_.Tabs.size()) - 1; i >= first; --i) {
    const Ttitle& tab = t_.Tabs[size_t(i)];
    if (tab.Flags & 2) continue;
    if (tab.Flags & 1) {
      selected = &tab;
      continue;
    }
    PaintTab(tab);
  }
  if (selected) PaintTab(*selected);
}

void Tmzh::PaintTab(const Ttitle& tab) {
  TCanvasSelf& p = *painter_;
  TCanvas* c = p.Canvas();
  if (!c) return;
  const Integer L = tab.Rect.Left, T = tab.Rect.Top, R = tab.Rect.Right, B = tab.Rect.Bottom;
  const bool selected = tab.Flags & 1;
  p.FillPolygon({{L, T}, {L + 10, B}, {R - 10, B}, {R, T}},
                selected ? p.Colour(TCanvasSelf::ciCellBack) : t_.BarColor);
  auto line = [&](std::initializer_list<TPoint> points, TColor color) {
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(color);
    const TPoint* pts = points.begin();
    c->MoveTo(pts[0].X, pts[0].Y);
    for (size_t i = 1; i < points.size(); ++i) c->LineTo(pts[i].X, pts[i].Y);
  };
  if (!selected) {
    line({{L + 2, T + 1}, {L + 11, B}}, clBtnHighlight);
    line({{L + 11, B - 1}, {R - 10, B - 1}}, clBtnShadow);
    line({{R - 11, B}, {R - 1, T}, {L + 1, T}}, clBtnShadow);
  }
  // The outline leaves the top open; an unselected tab has a shadow line there already.
  line({{L, T}, {L + 10, B}, {R - 10, B}, {R, T}}, clBlack);
  // LayoutText measures in the selected font, so the font comes first.
  p.SelectFont(t_.Font);
  c->SetTextColor(p.Colour(TCanvasSelf::ciTabCaption));
  TstringCS caption;
  const TRect area = Rect(L + 10, T, R - 10, B - 2);
  p.LayoutText(tab.Caption, area, caption, false, vaCENTER, haCENTER);
  p.DrawText(area, caption);
}

}  // namespace kx
