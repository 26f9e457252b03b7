// Printing a table through a print copy of its document: the print slicer holds the table's
// layout for the device and cuts the table into page slices of whole rows, never inside a cell
// that spans rows; a slice prints with the heading rows repeated above it when they stand alone.
#include <algorithm>
#include <memory>

#include "core/ColorRoutines.h"

#include "tables/InForm.h"

namespace kx {

TInFormOutDevi::TInFormOutDevi(TInForm* table, const TPrintScale& scale)
    : Scale(scale), Table(table), RepeatHeadings(table->HeadingRowsClosed() ? 1 : 0) {}

TInFormOutNoAll* TInFormOutDevi::GetSlice(Integer index) const {
  if (index < 0 || index >= Slices.Count()) return nullptr;
  return dynamic_cast<TInFormOutNoAll*>(Slices.GetItem(index));
}

Integer TInFormOutDevi::FirstBodyRow() const {
  return RepeatHeadings ? std::min(Table->HeadingRowCount, Table->RowCount()) : 0;
}

bool TInFormOutDevi::StartSlices() {
  const Integer rows = Table->RowCount();
  const Integer h = std::min(Table->HeadingRowCount, rows);
  if (!(Table->PrintOptions & fppBit(fppHorBreak)) && !Table->HasPageBreakInRows(h, rows - 1))
    return false;
  if (RepeatHeadings && Table->HeadingRowCount >= rows) return false;
  const Integer laidOut = LaidOutRows();
  auto* slice = new TInFormOutNoAll();
  slice->FirstRow = RepeatHeadings ? std::min(Table->HeadingRowCount, laidOut) : 0;
  slice->RowCount = laidOut - slice->FirstRow;
  slice->Height = Layout.TableHeight;
  Slices.Add(slice);
  return true;
}

bool TInFormOutDevi::CanSplitAt(Integer available) {
  const Integer b = FirstBodyRow();
  const Integer laidOut = LaidOutRows();
  if (b >= laidOut) return false;
  const Integer d = std::min(Table->NextCleanRowEnd(b), laidOut - 1);
  const Integer below = Layout.TableHeight - RowBottom(laidOut - 1);
  return RowBottom(d) < available - below;
}

bool TInFormOutDevi::SplitAt(Integer available) {
  if (Slices.Count() == 0) RaiseInnerError();
  TInFormOutNoAll* slice = GetSlice(Slices.Count() - 1);
  if (!slice) RaiseInnerError();
  if (slice->RowCount <= 1) return false;
  const Integer first = slice->FirstRow;
  const Integer end = first + slice->RowCount;  // the row after the slice
  const Integer laidOut = LaidOutRows();
  if (first < 0 || end > laidOut) RaiseInnerError();
  // A page break before row R is kept where an edge of R can be cut; one whose cut falls on
  // the slice's first row has been kept already (the slice starts there).
  auto breakHere = [&](Integer r) {
    return r < Table->RowCount() && Table->Rows->GetRow(r)->RowPageBreakBefore &&
           (Table->RowEndsCleanly(r - 1) || Table->RowEndsCleanly(r)) &&
           Table->PrevCleanRowStart(r) > first;
  };
  if (available >= slice->Height) {
    bool forced = false;
    for (Integer r = first + 1; r < end && !forced; ++r) forced = breakHere(r);
    if (!forced) return false;
  }
  const Integer b = FirstBodyRow();
  if (Table->RowCount() == b) return false;
  const Integer extra = Layout.TableHeight + RowTop(b) - RowBottom(laidOut - 1);
  // The first row that does not fit, or a row that starts a new page where the table can be cut.
  Integer d = -1;
  for (Integer r = first + 1; r < end; ++r) {
    if (RowBottom(r) >= available + RowTop(first) - extra) {
      d = r;
      break;
    }
    if (breakHere(r)) {
      d = r;
      break;
    }
  }
  if (d < 0) return false;
  Integer e = Table->PrevCleanRowStart(d);
  if (e <= first + 1) e = Table->NextCleanRowEnd(first) + 1;
  if (e > end) RaiseInnerError();
  if (e == end) return false;
  slice->RowCount = e - first;
  slice->Height = extra + RowBottom(e - 1) - RowTop(first);
  auto* next = new TInFormOutNoAll();
  next->FirstRow = e;
  next->RowCount = laidOut - e;
  next->Height = extra + RowBottom(laidOut - 1) - RowTop(e);
  Slices.Add(next);
  return true;
}

TCanvasLine* TInForm::CreateDrawItem(const TDeviceScale* scale, TkxCustomValue* document) {
  if (!scale) return TKxwholeLineEle::CreateDrawItem(scale, document);
  return CreatePrintItem(document, *scale);
}

TInFormOutDevi* TInForm::CreatePrintItem(TkxCustomValue* printValue, const TDeviceScale& scale) {
  auto item = std::make_unique<TInFormOutDevi>(
      this, printValue ? printValue->GetPrintScale(scale) : TPrintScale{scale, 0, 0});
  const auto& make = TableEditorHooks().MakeCellPrintDocument;
  if (!make || !printValue) return item.release();
  const Integer R = RowCount(), C = ColCount();
  auto& cells = *item->Layout.PrintCells;
  cells.resize(size_t(R) * size_t(C));
  for (Integer r = 0; r < R; ++r)
    for (Integer c = 0; c < C && c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;  // covered by a span
      if (cell->RowSpan == 1 && cell->ColSpan == 1 && !cell->HasContent(true)) continue;
      std::unique_ptr<TInFormPrintCell> doc = make(this, cell, printValue);
      if (!doc) continue;
      doc->BackColor = GetCellColor(cell);
      doc->ColorNone = cell->IsColorNone();
      cells[size_t(r) * size_t(C) + size_t(c)] = std::move(doc);
    }
  return item.release();
}

void TInForm::PaintItemBackground(TCanvas& canvas, const TRect& rect, Integer mode,
                                  Integer colorMode, const TRect& area) {
  if (mode == 0) return;
  const bool transparent = (PrintOptions & fppBit(fppTransparent)) != 0;
  auto output = [&](TColor c) {
    if (c == clNone) return c;
    return transparent ? TColor(0xFFFFFF) : ApplyBackColorMode(c, colorMode);
  };
  auto paint = [&](TBackground* background, TColor color, const TRect& place) {
    if (background && background->HasImage()) {
      background->Paint(canvas, rect, true, color, place.Bottom - place.Top,
                        place.Right - place.Left, place.Top, place.Left, 0, 0);
    } else if (color != clNone) {
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(color);
      canvas.FillRect(rect);
    }
  };
  paint(Background.get(), output(Color), area);
  if (mode == 2 && paintingCell_)
    paint(paintingCell_->Background.get(), output(paintingCell_->Color), paintingCellBox_);
}

void TInForm::PaintBackground(TCanvas* canvas, const TRect& rect, TkxCustomValue*) {
  if (canvas) PaintItemBackground(*canvas, rect, 1, 0, rect);
}

void TInForm::LayoutForPrint(TInFormOutDevi& item, Integer availableWidth, TCanvas& canvas) {
  const TDeviceScale* saved = DeviceScale;
  DeviceScale = &item.Scale.Scale;
  struct Restore {
    TInForm* t;
    const TDeviceScale* s;
    bool relayout;
    // Without print documents the cells' boxes now hold the print layout: the screen layout is
    // made again.
    ~Restore() {
      t->DeviceScale = s;
      if (relayout) t->MarkChanged();
    }
  } restore{this, saved, !item.Layout.HasPrintCells()};
  item.AvailableWidth = availableWidth;
  item.Layout.TableWidth = 0;
  LayoutTable(availableWidth, item.Layout, false, true, canvas);
  item.Width = item.Layout.TableWidth;
  item.Height = item.Layout.TableHeight;
}

void TInForm::Print(TCanvas* canvas, Integer x, Integer y, Integer, bool, bool,
                    const TDeviceScale*, TkxCustomValue*, TCanvasLine* drawItem,
                    Integer colorMode) {
  auto* item = dynamic_cast<TInFormOutDevi*>(drawItem);
  if (canvas && item && item->Table == this)
    PrintSlice(*canvas, x, y, item->PrintPart, *item, colorMode);
}

void TInForm::PrintSlice(TCanvas& canvas, Integer x, Integer y, Integer sliceIndex,
                         TInFormOutDevi& item, Integer colorMode) {
  TFormat* sheet = GetDocument() ? GetDocument()->GetStyle() : nullptr;
  if (IsEmpty() || !sheet) return;
  const TDeviceScale* saved = DeviceScale;
  DeviceScale = &item.Scale.Scale;
  const bool ownCells = !item.Layout.HasPrintCells();
  struct Restore {
    TInForm* t;
    const TDeviceScale* s;
    bool relayout;
    ~Restore() {
      t->DeviceScale = s;
      if (relayout) t->MarkChanged();
    }
  } restore{this, saved, ownCells};
  // Without print documents the cells themselves hold the boxes: the print layout is made again
  // (the screen layout has replaced it since).
  if (ownCells) LayoutTable(item.AvailableWidth, item.Layout, false, true, canvas);
  TInFormFormatDoing& st = item.Layout;
  const Integer width = st.TableWidth;
  const Integer laidOut = Integer(st.RowTops.size());
  const Integer printFlags = 8;
  TInFormOutNoAll* slice = item.GetSlice(sliceIndex);
  if (!slice) {
    PaintTable(x, colorMode, TRect{x, y, x + width, y + st.TableHeight}, st, sheet, printFlags,
               canvas, RowCount(), 0, y);
    return;
  }
  // Each part is painted at its place with the canvas clipped to its band.
  auto paintBand = [&](const TRect& band, Integer top, Integer firstRow, Integer rowCount) {
    if (band.Top >= band.Bottom || rowCount <= 0) return;
    const Integer dc = canvas.SaveDC();
    canvas.IntersectClipRect(band.Left, band.Top, band.Right, band.Bottom);
    PaintTable(x, colorMode, band, st, sheet, printFlags, canvas, rowCount, firstRow, top);
    canvas.RestoreDC(dc);
  };
  const Integer b = std::min(item.FirstBodyRow(), laidOut);
  const Integer headings = item.RepeatHeadings ? std::min(b, slice->FirstRow) : 0;
  const Integer bodyTop = b < laidOut ? st.RowTops[size_t(b)] : st.TableHeight;
  if (headings > 0) paintBand(TRect{x, y, x + width, y + bodyTop}, y, 0, headings);
  if (slice->FirstRow >= laidOut) return;
  // The slice's first row follows the heading rows (or the table's top part).
  const Integer top = y + bodyTop - st.RowTops[size_t(slice->FirstRow)];
  const Integer bandTop = (headings > 0 || slice->FirstRow > 0) ? y + bodyTop : y;
  paintBand(TRect{x, bandTop, x + width, y + slice->Height}, top, slice->FirstRow,
            slice->RowCount);
}

}  // namespace kx
