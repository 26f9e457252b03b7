// Table painting: the table's background, every visible cell's background, content, edges and
// marks, guide lines for hidden edges while the table is edited, and the selection colour.
#include <algorithm>

#include "core/ColorRoutines.h"
#include "platform/rtl/Arithmetic.h"
#include "tables/InForm.h"

namespace kx {

namespace {
// Stands in ColRight and RowBottom for an edge not recorded yet. Zero or -1 would not do, as a
// scrolled table can have real edges there.
constexpr Integer kNoCache = -1234;
constexpr TColor kGuideSilver = 0xC0C0C0;
}  // namespace

// The state of one paint.
struct TInForm::TPaintState {
  Integer Left = 0, Top = 0, Right = 0;
  Integer ColorMode = 0;
  // Bit 1 paints the cells as selected, bit 8 paints as printed.
  Integer Flags = 0;
  TRect Clip;
  TFormat* Sheet = nullptr;
  // The layout being painted; it may hold print cells with boxes of their own, which then replace
  // the positions kept in the cells.
  TInFormFormatDoing* Layout = nullptr;
  TColor SelColor = clNone;
  bool Editable = false;
  // Negative until the first PaintCellEdges call that gets as far as the edges.
  Integer ThickWidth = -1, ThinWidth = -1;
  // The row and the top edge of the first cell whose edges are drawn in this paint; -1 until then.
  Integer FirstRow = -1, FirstTop = 0;
  // The right edge by column and the bottom edge by row, as painted so far. Later cells join their
  // lines to these.
  std::vector<Integer> ColRight, RowBottom;
  // Belongs to the caller and must outlive the paint; null shows both pictures and centre marks.
  const TTablePageLook* Look = nullptr;  // a printed page's choices
  bool Printing() const { return (Flags & 8) != 0; }
  bool CentreMarks() const { return !Look || Look->CentreMarks; }
  bool Pictures() const { return !Look || Look->Pictures; }
};

namespace {

// The triangle (Triangle) and the circle (Circle) marks of a cell around a centre.
void PaintCentreMarks(TCanvas& canvas, Integer cx, double cy, bool triangle, bool circle) {
  const Integer icy = Integer(Round(cy));
  if (triangle) {
    canvas.Brush()->SetStyle(bsClear);
    // An equilateral triangle with its corners 7 from the centre: 7 times cos 30 is 6.062 and 7
    // times sin 30 is 3.5. Around x 100 the lower corners fall at 94 and 106.
    const std::vector<TPoint> tri = {TPoint{cx, Integer(Round(cy - 7))},
                                     TPoint{Integer(Round(cx - 6.062)), Integer(Round(cy + 3.5))},
                                     TPoint{Integer(Round(cx + 6.062)), Integer(Round(cy + 3.5))}};
    canvas.Polygon(tri);
  }
  if (circle) {
    // The clear brush leaves the cell's content visible inside the mark.
    canvas.Brush()->SetStyle(bsClear);
    canvas.Ellipse(cx - 7, icy - 7, cx + 7, icy + 7);
  }
}

// Rectangles that merely touch do not meet: 0 to 10 and 10 to 20 share no pixel.
bool Meets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

void Line(TCanvas& canvas, Integer x0, Integer y0, Integer x1, Integer y1) {
  canvas.MoveTo(x0, y0);
  canvas.LineTo(x1, y1);
}

}  // namespace

void TInForm::PaintFullWidth(Integer left, Integer right, Integer top, TCanvas* canvas,
                             Integer drawState, TFormat* styleSheet, TkxCustomValue* document) {
  if (!canvas) return;
  if (document) Rows->Document = document;
  // Kept for PaintBehindCellEditor, which places the pictures by the position painted last.
  ClientPosX = left;
  ClientPosY = top;
  (void)right;
  TRect clip = canvas->GetClipRect();
  // Painted as printed (an export's picture): no selection and no screen marks.
  auto* rich = dynamic_cast<TkxCusRichValue*>(document);
  // Painting as printed replaces the draw state altogether, so the selection bit cannot come
  // through with it.
  const Integer flags = rich && rich->PaintsAsPrinted() ? 8 : (drawState & 1);
  PaintTable(left, 0, clip, *LayoutState, styleSheet ? styleSheet : (document ? document->GetStyle() : nullptr),
             flags, *canvas, RowCount(), 0, top);
}

// Negative bounds choose the defaults. With 2 heading rows the search starts at row 3, with none
// at row 1, so a break before the very first row is not counted. An empty range answers false.
bool TInForm::HasPageBreakInRows(Integer firstRow, Integer lastRow) const {
  if (firstRow < 0) firstRow = HeadingRowCount + 1;
  if (lastRow < 0) lastRow = RowCount() - 1;
  for (Integer r = std::max(firstRow, 0); r <= lastRow && r < RowCount(); ++r)
    if (Rows->GetRow(r)->RowPageBreakBefore) return true;
  return false;
}

void TInForm::PaintTable(Integer left, Integer colorMode, const TRect& clip,
                         TInFormFormatDoing& st, TFormat* sheet, Integer paintFlags,
                         TCanvas& canvas, Integer rowCount, Integer firstRow, Integer top) {
  // Without a style sheet nothing is painted, as the selection colours come from it.
  if (IsEmpty() || !sheet) return;
  TPaintState ps;
  ps.Left = left;
  ps.Top = top;
  ps.ColorMode = colorMode;
  ps.Flags = paintFlags;
  ps.Clip = clip;
  ps.Sheet = sheet;
  ps.Layout = &st;
  PaintRows(ps, canvas, rowCount, firstRow);
}

// Both row bounds are inclusive, so rows 4 to 6 are passed on as 3 rows from row 4. The sheet
// comes from the table's document, and the printing flag is set here.
void TInForm::PaintPageRows(TCanvas& canvas, Integer left, Integer top, Integer firstRow,
                            Integer lastRow, const TTablePageLook& look) {
  TkxCustomValue* doc = GetDocument();
  TFormat* sheet = doc ? doc->GetStyle() : nullptr;
  if (IsEmpty() || !sheet || !LayoutState || lastRow < firstRow) return;
  TPaintState ps;
  ps.Left = left;
  ps.Top = top;
  ps.Flags = 8;
  canvas.GetClipBox(ps.Clip);
  ps.Sheet = sheet;
  ps.Layout = LayoutState.get();
  ps.Look = &look;
  PaintRows(ps, canvas, lastRow - firstRow + 1, firstRow);
}

void TInForm::PaintRows(TPaintState& ps, TCanvas& canvas, Integer rowCount, Integer firstRow) {
  TInFormFormatDoing& st = *ps.Layout;
  TFormat* sheet = ps.Sheet;
  const TRect& clip = ps.Clip;
  const Integer left = ps.Left, top = ps.Top, colorMode = ps.ColorMode;
  // Sized for the whole table even when a few rows are painted, because the entries are indexed by
  // the table's own row and column numbers.
  ps.ColRight.assign(size_t(ColCount()), kNoCache);
  ps.RowBottom.assign(size_t(RowCount()), kNoCache);
  TkxCustomValue* doc = GetDocument();
  const bool printing = ps.Printing();
  // The selection and the guide lines of an edited table are the screen's alone (a printed page
  // may be painted away from the thread of the editor).
  if (!printing) {
    auto* root = doc ? dynamic_cast<TkxCusRichValue*>(doc->GetRootValue()) : nullptr;
    const bool focused = root && root->HasFocus();
    ps.SelColor = focused ? sheet->SelColor : sheet->InactiveSelColor;
    const auto& readOnly = TableEditorHooks().ReadOnly;
    ps.Editable = (Flags & ifAttached) && (Flags & ifEditorRoot) &&
                  !(readOnly && doc && readOnly(doc->GetRootValue()));
  }
  const bool transparent = printing && (PrintOptions & fppBit(fppTransparent));

  // Rows to paint.
  const Integer lastRow = std::min(RowCount(), firstRow + rowCount) - 1;
  Integer from = firstRow;
  // On screen the rows above the clip are skipped by a binary search, which needs row bottoms that
  // do not decrease. With bottoms 20, 40, 60, 80 and y 50 it tries row 1, then row 2, and stops at
  // row 2. When no row reaches y it ends on the last one.
  if (!printing && Integer(st.RowTops.size()) >= 2) {
    const Integer y = clip.Top - top - ScaleY(BorderWidth);
    Integer lo = 0, hi = Integer(st.RowTops.size()) - 1;
    // The first row whose box reaches below Y.
    while (lo < hi) {
      const Integer mid = (lo + hi) / 2;
      if (st.RowTops[size_t(mid)] + st.RowHeights[size_t(mid)] < y)
        lo = mid + 1;
      else
        hi = mid;
    }
    // The search covers the whole table, so its answer must not go before the row asked for.
    from = std::max(from, lo);
  }

  // Table background.
  const TRect table{left, top, left + st.TableWidth, top + st.TableHeight};
  // The part of the table inside the clip; when they do not overlap a left is not below its right,
  // or a top not below its bottom, and no background is painted.
  const TRect visible{std::max(table.Left, clip.Left), std::max(table.Top, clip.Top),
                      std::min(table.Right, clip.Right), std::min(table.Bottom, clip.Bottom)};
  if (Background && GetBackgroundImage() && ps.Pictures() && visible.Left < visible.Right &&
      visible.Top < visible.Bottom) {
    TColor fill = Color == clNone ? clNone : (transparent ? clWhite : ApplyBackColorMode(Color, colorMode));
    // The picture gets the full table's size and origin beside the visible part, so it stays in
    // place whichever part is repainted. Height goes before width and top before left.
    Background->Paint(canvas, visible, true, fill, st.TableHeight, st.TableWidth, top, left, 0, 0);
  } else if (Color != clNone && visible.Left < visible.Right && visible.Top < visible.Bottom) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(transparent ? clWhite : ApplyBackColorMode(Color, colorMode));
    canvas.FillRect(visible);
  }

  // The outline.
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  // The outline shares the cells' edge painter. The null cell and the -1 positions keep it from
  // recording edges in the caches.
  if (BorderWidth > 0)
    PaintCellEdges(ps, canvas, table, -1, -1, VisibleBorders(), false, BorderColor,
                   ScaleY(BorderWidth), nullptr);

  // Cells that start above the first painted row but reach into it.
  if (from > firstRow || from > 0) {
    // A spanning cell is painted only at its own first column, so once. For a cell at row 2,
    // column 1 covering 3 rows and 2 columns, with painting from row 4, column 2 is passed over
    // and column 1 paints it.
    for (Integer c = ColCount() - 1; c >= 0; --c) {
      if (GetCell(from, c)) continue;
      Integer cc, cr;
      TInFormCell* cell = Rows->GetCoveringCell(from, c, cc, cr);
      if (cell && cc == c && cr < from) PaintCell(ps, cr, cc, canvas);
    }
  }
  for (Integer r = from; r <= lastRow; ++r) {
    TInFormRows* row = Rows->GetRow(r);
    // Rows lie in order downwards, so the first one starting below the clip ends the painting. The
    // border width is allowed for because edges reach outside the cell's box.
    if (top + st.RowTops[size_t(r)] - ScaleY(CellBorderWidth) > clip.Bottom) break;
    for (Integer c = 0; c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      if (!cell) continue;
      const Integer cellLeft = st.HasPrintCells() ? CellBoxIn(st, r, c).Left : cell->Left;
      // The same cut for columns: the cells further right in this row are outside the clip too.
      if (left + cellLeft - ScaleY(CellBorderWidth) > clip.Right) break;
      PaintCell(ps, r, c, canvas);
    }
    // A break before the first row has nothing above it in the table to separate, so it is not
    // shown.
    if (r > 0 && !printing && (doc && (doc->GetOptions() & kxoShowPageBreaks)) &&
        row->RowPageBreakBefore) {
      sheet->DrawPageBreak(canvas, top + st.RowTops[size_t(r)], nullptr, clip.Right, dssA1, 0);
    }
  }
  canvas.Pen()->SetWidth(1);
}

void TInForm::PaintCell(TPaintState& ps, Integer row, Integer col, TCanvas& canvas) {
  TInFormCell* cell = GetCell(row, col);
  if (!cell) return;
  const bool printing = ps.Printing();
  const bool printDocs = ps.Layout->HasPrintCells();
  TRect box{cell->Left, cell->Top, cell->Left + cell->Width, cell->Top + cell->Height};
  if (printDocs) box = CellBoxIn(*ps.Layout, row, col);
  // From here on the box is in canvas coordinates.
  box = TRect{ps.Left + box.Left, ps.Top + box.Top, ps.Left + box.Right, ps.Top + box.Bottom};
  // Fill colour.
  TColor color = clNone;
  bool markSet = false;
  // The selected bit is lent to the cell for the time of its painting. MarkSet remembers whether
  // it was set here, so that a cell selected already keeps its bit; each way out must take it off
  // again.
  if (ps.Flags & 1) {
    if (!(cell->State & kxcsSelected)) {
      cell->State |= kxcsSelected;
      markSet = true;
    }
    color = ps.SelColor;
  } else if (!printing && IsCellSelected(row, col)) {
    color = ps.SelColor;
  }
  const bool selected = color != clNone;
  // The selection colour wins over the cell's own, which differs between paper and screen.
  if (color == clNone) color = printing ? PrintedCellColor(*cell) : cell->Color;
  // On screen the current column's number is highlighted in the button face colour.
  if (!selected && !printing && IsNumberRow(row) && col == MarkedColumn) color = clBtnFace;
  // On screen, a cell whose editor shows only part of its content is hatched, so that the cut
  // shows below the editor.
  const bool cut = !printing && InPlaceEditor && InPlaceEditor->GetCell() == cell &&
                   InPlaceEditor->IsContentCut();
  // The hatching needs a colour for its gaps, so an uncoloured cell takes the window's.
  if (cut && color == clNone) color = clWindow;
  TGraphic* picture = ps.Pictures() ? cell->GetBackgroundImage() : nullptr;
  if (color != clNone || picture) {
    TColor fill = color;
    // Transparent printing fills with white, also where the cell has a picture and no colour.
    if (printing && (PrintOptions & fppBit(fppTransparent))) fill = clWhite;
    fill = ApplyBackColorMode(fill, ps.ColorMode);
    TRect r = box;
    // With this option the fill also covers the room of the borders around the box.
    if (HasOption(fpCellDBound)) {
      r.Left -= ScaleX(CellBorderWidth);
      r.Right += ScaleX(CellBorderWidth);
      r.Top -= ScaleY(CellBorderWidth);
      r.Bottom += ScaleY(CellBorderWidth);
    }
    const TRect v{std::max(r.Left, ps.Clip.Left), std::max(r.Top, ps.Clip.Top),
                  std::min(r.Right, ps.Clip.Right), std::min(r.Bottom, ps.Clip.Bottom)};
    if (v.Left < v.Right && v.Top < v.Bottom) {
      if (cut) {
        // Background colour, background mode and brush origin all change for the hatching; the
        // saved state brings them back.
        const Integer saved = canvas.SaveDC();
        canvas.SetBkColor(fill);
        // In opaque mode the gaps between the hatch lines are filled with the background colour.
        canvas.SetBkMode(OPAQUE);
        // The pattern starts at the cell's corner, so it moves with the cell when the table
        // scrolls and partial repaints fit together.
        canvas.SetBrushOrg(TPoint{box.Left, box.Top});
        canvas.Brush()->SetStyle(bsFDiagonal);
        canvas.Brush()->SetColor(CellBorderColor);
        canvas.FillRect(v);
        canvas.RestoreDC(saved);
      } else if (!selected && picture) {
        // The picture is laid out on the whole cell while only the visible part is painted. A
        // selected cell shows the plain selection colour instead.
        cell->Background->Paint(canvas, v, true, fill, r.Bottom - r.Top, r.Right - r.Left, r.Top,
                                r.Left, 0, 0);
      } else if (fill != clNone) {
        canvas.Brush()->SetStyle(bsSolid);
        canvas.Brush()->SetColor(fill);
        canvas.FillRect(v);
      }
    }
    canvas.Brush()->SetStyle(bsSolid);
  }
  // A number row has no height in the print layout: its text and its borders are not printed, as
  // the page painter leaves them out.
  if (printing && IsNumberRow(row)) {
    // This early way out has to take the lent mark off as well.
    if (markSet) cell->State &= ~Cardinal(kxcsSelected);
    return;
  }
  // Content.
  const TRect content{std::max(box.Left, ps.Clip.Left), std::max(box.Top, ps.Clip.Top),
                      std::min(box.Right, ps.Clip.Right), std::min(box.Bottom, ps.Clip.Bottom)};
  const bool clipContent = HasOption(fpForgetValueW) || HasOption(fpForgetValueH);
  // Content comes from one of three sources: the page look's own painter, the print layout's
  // document for the cell, or the cell's screen lines. Each is used only when the box meets the
  // clip.
  if (ps.Look && ps.Look->Content) {
    if (content.Left < content.Right && content.Top < content.Bottom) ps.Look->Content(*cell, row, col, box);
  } else if (printDocs) {
    if (content.Left < content.Right && content.Top < content.Bottom)
      PaintPrintCellContent(ps, cell, row, col, box, canvas);
  } else if (content.Left < content.Right && content.Top < content.Bottom) {
    const Integer saved = canvas.SaveDC();
    if (clipContent)
      canvas.IntersectClipRect(content.Left, content.Top, content.Right, content.Bottom);
    // The cell paints its lines on a canvas whose origin is the clip rectangle's top-left.
    const TRect area = clipContent ? content : ps.Clip;
    // Moving the origin by the negative corner makes the cell's 0, 0 land on the area's top left:
    // with area.Left 100, a line drawn at x 0 appears at 100.
    canvas.OffsetWindowOrgEx(-area.Left, -area.Top);
    try {
      cell->PaintLines(canvas, area);
    } catch (...) {
      // The canvas and the mark outlive this call, so both are put back before the exception goes
      // on.
      canvas.RestoreDC(saved);
      if (markSet) cell->State &= ~Cardinal(kxcsSelected);
      throw;
    }
    canvas.RestoreDC(saved);
  }
  // Edges.
  const TColor borderColor = cell->BorderColor != clNone ? cell->BorderColor : CellBorderColor;
  const Integer bw = ScaleY(CellBorderWidth);
  // Edges run outside the content box: with a width of 1, a box from 20 to 80 gets its lines at 19
  // and 81.
  TRect edges{box.Left - bw, box.Top - bw, box.Right + bw, box.Bottom + bw};
  PaintCellEdges(ps, canvas, edges, col, row, cell->VisibleBorders(), !HasOption(fpLostCBorder),
                 borderColor, CellBorderWidth, cell);
  if (markSet) cell->State &= ~Cardinal(kxcsSelected);
}

void TInForm::PaintPrintCellContent(TPaintState& ps, TInFormCell* cell, Integer row,
                                    Integer col, const TRect& box, TCanvas& canvas) {
  TInFormPrintCell* doc = ps.Layout->GetPrintCell(row, col, ColCount());
  if (!doc) return;
  // The content sits in its box by the cell's vertical alignment.
  const Integer free = doc->Height - doc->GetContentHeight();
  Integer dy = 0;
  switch (cell->GetEffectiveVAlign()) {
    case vaTop: break;
    case vaBottom: dy = free; break;
    default: dy = free / 2; break;
  }
  const Integer saved = canvas.SaveDC();
  // The destructor also runs when painting throws, so paintingCell_ does not stay on a finished
  // cell and the canvas state is restored.
  struct Restore {
    TInForm* t;
    TCanvas& c;
    Integer dc;
    ~Restore() {
      t->paintingCell_ = nullptr;
      c.RestoreDC(dc);
    }
  } restore{this, canvas, saved};
  paintingCell_ = cell;
  paintingCellBox_ = box;
  if (HasOption(fpForgetValueW) || HasOption(fpForgetValueH))
    canvas.IntersectClipRect(box.Left, box.Top, box.Right, box.Bottom);
  // Content taller than its box gives a negative offset; the maximum with 0 keeps its beginning at
  // the top.
  doc->PaintAt(canvas, ps.Left + doc->Left, ps.Top + doc->Top + std::max(0, dy), ps.ColorMode);
}

// Draws, in this order, the guide lines, the number row's rule, the edges and the marks. A null
// Cell means the table's outline, and a null Visible means all sides and marks are shown.
void TInForm::PaintCellEdges(TPaintState& ps, TCanvas& canvas, TRect box, Integer col,
                             Integer row, TBoderVisible* visible, bool drawCellBorders,
                             TColor borderColor, Integer borderWidth, TInFormCell* cell) {
  // A box outside the clip leaves no trace in the edge caches either.
  if (!Meets(box, ps.Clip)) return;
  const bool printing = ps.Printing();
  // Vertical lines are cut to one pixel beyond the clip: with a clip from 0 to 500, a side from
  // -3000 to 9000 is drawn from -1 to 501.
  const Integer vTop = ps.Clip.Top - 1, vBottom = ps.Clip.Bottom + 1;
  auto clipV = [&](Integer& y0, Integer& y1) {
    y0 = std::max(y0, vTop);
    y1 = std::min(y1, vBottom);
  };
  // Guide lines for hidden sides while the table is edited.
  if (cell && drawCellBorders && !printing && ps.Editable && visible &&
      !visible->AllSidesEqual(true)) {
    // Tells whether the cell covering the given position shows the named side. Positions outside
    // the table answer false.
    auto neighbourFacing = [&](Integer r, Integer c, bool TBoderVisible::*side) {
      if (r < 0 || c < 0 || r >= RowCount() || c >= ColCount()) return false;
      Integer cc, cr;
      TInFormCell* n = Rows->GetCoveringCell(r, c, cc, cr);
      return n && n->VisibleBorders()->*side;
    };
    const TBoderVisible* tv = VisibleBorders();
    // The last column and row the cell covers: column 1 with a span of 3 ends at column 3.
    const Integer lastCol = col + cell->ColSpan - 1, lastRow = row + cell->RowSpan - 1;
    // With negative spacing neighbouring boxes overlap, so a guide line could fall on a real edge.
    // It is left out where the table's outline, for an outer side, or the facing side of the
    // neighbour is shown.
    auto skip = [&](int side) {
      switch (side) {
        case 0:  // top
          return row == 0 ? (BorderVSpacing < 0 && BorderWidth > 0 && tv->Top)
                          : (CellVSpacing < 0 && neighbourFacing(row - 1, col, &TBoderVisible::Bottom));
        case 1:  // bottom
          return lastRow == RowCount() - 1
                     ? (BorderVSpacing < 0 && BorderWidth > 0 && tv->Bottom)
                     : (CellVSpacing < 0 && neighbourFacing(lastRow + 1, col, &TBoderVisible::Top));
        case 2:  // left
          return col == 0 ? (BorderHSpacing < 0 && BorderWidth > 0 && tv->Left)
                          : (CellHSpacing < 0 && neighbourFacing(row, col - 1, &TBoderVisible::Right));
        default:  // right
          return lastCol == ColCount() - 1
                     ? (BorderHSpacing < 0 && BorderWidth > 0 && tv->Right)
                     : (CellHSpacing < 0 && neighbourFacing(row, lastCol + 1, &TBoderVisible::Left));
      }
    };
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetStyle(psSolid);
    if (!visible->Bottom && !skip(1)) {
      canvas.Pen()->SetColor(kGuideSilver);
      Line(canvas, box.Left, box.Bottom, box.Right, box.Bottom);
    }
    if (!visible->Right && !skip(3)) {
      canvas.Pen()->SetColor(kGuideSilver);
      Integer y0 = box.Top, y1 = box.Bottom;
      clipV(y0, y1);
      Line(canvas, box.Right, y0, box.Right, y1);
    }
    if (!visible->Top && !skip(0)) {
      // The colour already on the canvas is reused, so a line painted there before is not covered
      // by silver. The probe lies 2 pixels in from the corner, away from the crossing side. An
      // unreadable pixel gives the silver.
      TColor shown = canvas.GetPixel(box.Left + 2, box.Top);
      canvas.Pen()->SetColor(shown == TColor(clNone) || shown == TColor(0xFFFFFFFF) ? kGuideSilver : shown);
      Line(canvas, box.Left, box.Top, box.Right, box.Top);
    }
    if (!visible->Left && !skip(2)) {
      TColor shown = canvas.GetPixel(box.Left, box.Top + 2);
      canvas.Pen()->SetColor(shown == TColor(clNone) || shown == TColor(0xFFFFFFFF) ? kGuideSilver : shown);
      Integer y0 = box.Top, y1 = box.Bottom;
      clipV(y0, y1);
      Line(canvas, box.Left, y0, box.Left, y1);
    }
  }
  canvas.Brush()->SetStyle(bsClear);
  // Without a border colour there are neither edges nor marks, but the guide lines above are drawn
  // already.
  if (borderColor == clNone) return;
  canvas.Pen()->SetColor(ApplyColorMode(borderColor, ps.ColorMode));
  // The column-number row's rule, on screen.
  if (!printing && row == 1 && col == 0 && HasNumberRow()) {
    // Sums the first row's widths with 4 for each cell. Widths 50 and 70 give 128: the rule runs
    // to 148 and then folds back through 138, 10 below, to 128, forming a small triangle at its
    // end.
    Integer total = 0;
    TInFormRows* r0 = Rows->GetRow(0);
    for (Integer c = 0; c < r0->Count(); ++c)
      if (TInFormCell* h = r0->GetCell(c)) total += h->Width + 4;
    canvas.Pen()->SetWidth(1);
    canvas.Pen()->SetColor(kGuideSilver);
    canvas.MoveTo(box.Left, box.Top);
    canvas.LineTo(box.Left + total + 20, box.Top);
    canvas.LineTo(box.Left + total + 10, box.Top + 10);
    canvas.LineTo(box.Left + total, box.Top);
    canvas.Pen()->SetColor(clBlack);
  }
  if (ps.ThickWidth < 0) {
    ps.ThickWidth = ScaleY(borderWidth);
    ps.ThinWidth = ScaleY(1);
  }
  // The first cell to get here may start above the painted rows; its row then counts as the first.
  if (row >= 0 && ps.FirstRow < 0) {
    ps.FirstRow = row;
    ps.FirstTop = box.Top;
  }
  Integer x0 = box.Left, x1 = box.Right, y0 = box.Top, y1 = box.Bottom;
  const Integer lastCol = cell ? col + cell->ColSpan - 1 : -1;
  const Integer lastRow = cell ? row + cell->RowSpan - 1 : -1;
  auto cached = [](const std::vector<Integer>& v, Integer i) {
    return i >= 0 && i < Integer(v.size()) ? v[size_t(i)] : kNoCache;
  };
  // The first cell ending in a column or row fixes the coordinate for the whole paint; later ones
  // do not overwrite it.
  if (cell) {
    if (lastCol < Integer(ps.ColRight.size()) && ps.ColRight[size_t(lastCol)] == kNoCache)
      ps.ColRight[size_t(lastCol)] = x1;
    if (lastRow < Integer(ps.RowBottom.size()) && ps.RowBottom[size_t(lastRow)] == kNoCache)
      ps.RowBottom[size_t(lastRow)] = y1;
  }
  // Shared edges take the coordinates of the neighbours painted before.
  Integer vStart = y0;
  // The sides start at the bottom edge of the row above, so no gap opens between rows: with that
  // edge at 40 and this top at 42 they start at 40.
  if (cell) {
    if (row == ps.FirstRow)
      vStart = ps.FirstTop;
    else if (cached(ps.RowBottom, row - 1) != kNoCache)
      vStart = cached(ps.RowBottom, row - 1);
  }
  // The horizontal edges likewise start at the right edge of the column before. Column 0 asks for
  // index -1, which counts as not recorded.
  Integer hStart = x0;
  if (cell && cached(ps.ColRight, col - 1) != kNoCache) hStart = cached(ps.ColRight, col - 1);
  // On paper the box itself moves to the recorded edges, so neighbours draw their common side at
  // one coordinate.
  if (cell && printing) {
    if (cached(ps.ColRight, col - 1) != kNoCache) x0 = cached(ps.ColRight, col - 1);
    if (cached(ps.ColRight, lastCol) != kNoCache) x1 = cached(ps.ColRight, lastCol);
    if (row != ps.FirstRow && cached(ps.RowBottom, row - 1) != kNoCache)
      y0 = cached(ps.RowBottom, row - 1);
    if (cached(ps.RowBottom, lastRow) != kNoCache) y1 = cached(ps.RowBottom, lastRow);
    vStart = y0;
  }
  // The edge numbers here are 0 left, 1 top, 2 right and 3 bottom, not the order used for the
  // guide lines.
  auto weight = [&](Integer edge) {
    return cell ? GetCellEdgeLineWeight(cell, edge) : borderWidth;
  };
  const bool all = visible == nullptr;
  if (all || visible->Left) {
    canvas.Pen()->SetWidth(weight(0));
    Integer a = vStart, b = y1;
    clipV(a, b);
    Line(canvas, x0, a, x0, b);
  }
  if (all || visible->Right) {
    canvas.Pen()->SetWidth(weight(2));
    Integer a = vStart, b = y1;
    clipV(a, b);
    Line(canvas, x1, a, x1, b);
  }
  if (all || visible->Top) {
    canvas.Pen()->SetWidth(weight(1));
    Line(canvas, hStart, y0, x1, y0);
  }
  if (all || visible->Bottom) {
    canvas.Pen()->SetWidth(weight(3));
    Line(canvas, hStart, y1, x1, y1);
  }
  // Marks across the cell, with the thin pen.
  canvas.Pen()->SetWidth(std::max(ps.ThinWidth, 1));
  if (all || visible->TopToBottomBias) Line(canvas, x0, y0, x1, y1);
  // Two lines fan out from the top left corner to the middles of the right and the bottom side: in
  // a box of 100 by 40 they end at 100, 20 and 50, 40.
  if (all || visible->TopToBottomTwoBias) {
    Line(canvas, x0, y0, x1, y0 + Div(y1 - y0, 2));
    Line(canvas, x0, y0, x0 + Div(x1 - x0, 2), y1);
  }
  if (all || visible->BottomToTopBias) Line(canvas, x0, y1, x1, y0);
  if (ps.CentreMarks())
    PaintCentreMarks(canvas, x0 + Div(x1 - x0, 2), (y0 + 1 + y1 + 1) / 2.0, all || visible->zhg1,
                     all || visible->zhg2);
}

// Repeats the marks of the edited cell on the editor's own canvas, in client coordinates. Without
// an open editor nothing is drawn.
void TInForm::PaintUnderCellEditor(TCanvas& canvas, const TRect& client) {
  TInFormCell* cell = InPlaceEditor ? InPlaceEditor->GetCell() : nullptr;
  if (!cell) return;
  const Integer x0 = client.Left, y0 = client.Top, x1 = client.Right, y1 = client.Bottom;
  canvas.Pen()->SetWidth(1);
  canvas.Pen()->SetStyle(psSolid);
  canvas.Pen()->SetColor(clBlack);
  // The number row: a strip closing the cell at its top.
  if (IsNumberRow(InPlaceEditor->GetRow())) {
    canvas.FillRect(TRect{x0, y0, x1, y0 + 2});
    Line(canvas, x0, y0 + 1, x1, y0 + 1);
  }
  // The diagonals as far as they cross the part of the cell the editor covers.
  const TBoderVisible* v = cell->VisibleBorders();
  // The share of the cell's height above the editor. With a cell 100 high, a client area 60 high
  // and 200 wide it is 0.4: the falling diagonal enters at x 80 and the rising one leaves at x
  // 120. A cell without height gives 0, which avoids the division.
  const double r = cell->Height > 0 ? double(cell->Height - (y1 - y0)) / cell->Height : 0.0;
  if (v->TopToBottomBias) Line(canvas, x0 + Integer(Round((x1 - x0) * r)), y0, x1, y1);
  if (v->BottomToTopBias) Line(canvas, x0, y1, x1 - Integer(Round((x1 - x0) * r)), y0);
  if (v->TopToBottomTwoBias && (cell->VAlign == vaTop || cell->VAlign == vaDefault)) {
    Line(canvas, x0, y0, x1, y0 + Div(y1 - y0, 2));
    Line(canvas, x0, y0, x0 + Div(x1 - x0, 2), y1);
  }
  // A typed cell's corner, where a click opens its drop-down.
  if (cell->CellType != ctText) {
    // A filled triangle with sides of 12 pixels in the lower right corner. TColor keeps blue in
    // the high byte, so the value is pure blue.
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(TColor(0xFF0000));
    canvas.Pen()->SetColor(TColor(0xFF0000));
    canvas.Polygon({TPoint{x1, y1 - 12}, TPoint{x1, y1}, TPoint{x1 - 12, y1}});
    canvas.Pen()->SetColor(clBlack);
  }
  PaintCentreMarks(canvas, x0 + Div(x1 - x0, 2), double(y0 + Div(y1 - y0, 2)), v->zhg1, v->zhg2);
  // The centre marks may have left the clear brush set.
  canvas.Brush()->SetStyle(bsSolid);
}

// The table's picture goes first and the cell's own over it. Both get their full size and origin
// from the last painted position, so what shows behind the editor continues the picture around it.
// LayoutState must exist when the table has a picture.
void TInForm::PaintBehindCellEditor(TCanvas& canvas, const TRect& rect, const TInFormCell& cell) {
  if (Background && Background->HasImage())
    Background->Paint(canvas, rect, false, clNone, LayoutState->TableHeight,
                      LayoutState->TableWidth, ClientPosY, ClientPosX, 0, 0);
  // The cell's picture is painted only when the cell has no colour of its own.
  if (cell.Background && cell.Background->HasImage() && cell.IsColorNone())
    cell.Background->Paint(canvas, rect, false, clNone, cell.Height, cell.Width,
                           ClientPosY + cell.Top, ClientPosX + cell.Left, 0, 0);
}

}  // namespace kx
