#include "app/print/PageEngine.h"

#include <algorithm>
#include <cmath>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/model/CheckBoxName.h"
#include "document/model/ControlItems.h"
#include "document/settings/PageSetup.h"
#include "editor/commands/CheckBoxPicture.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

constexpr Integer kTableKind = -60;
constexpr Integer kControlKind = -5;
constexpr Integer kPictureKind = -3;

AnsiString TrimText(const AnsiString& s) { return Trim(s); }

}  // namespace

AnsiString ExpandHeaderFooterText(const AnsiString& text, Integer page, Integer pageCount,
                                  const AnsiString& date) {
  AnsiString out;
  out.reserve(text.size() + 16);
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '&' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    const char code = text[i + 1];
    switch (code) {
      case '&': out += '&'; break;
      case 'D': case 'd': out += date; break;
      case 'P': case 'p': out += IntToStr(page); break;
      case 'S': case 's': out += IntToStr(pageCount); break;
      default:
        out += c;
        out += code;
        break;
    }
    ++i;
  }
  return out;
}

// Where the draw lines of a cell's document are placed: the cell's content origin (page pixels,
// document coordinates) and its vertical alignment offset.
struct TPageEngine::TCellPlace {
  Integer X = 0, Y = 0;
  Integer VAlign = 0;
};

TPageEngine::TPageEngine(TCusPageWeaver* editor) : Editor(editor) {}
TPageEngine::~TPageEngine() = default;

TkxCusRichValue* TPageEngine::Document() const { return Editor ? Editor->GetValue() : nullptr; }

// Paper, margins and body come from the one page geometry the editor lays out and cuts with.
void TPageEngine::CalcPaperSize() {
  const TPageGeometry g = PageGeometryOf(PageSetupRec());
  PaperWidth = g.PaperWidth;
  PaperHeight = g.PaperHeight;
}

void TPageEngine::CalcMargins() {
  const TPageGeometry g = PageGeometryOf(PageSetupRec());
  LeftMargin = g.Left;
  TopMargin = g.Top;
  RightMargin = g.Right;
  BottomMargin = g.Bottom;
}

void TPageEngine::CalcBodySize() {
  BodyWidth = PaperWidth - LeftMargin - RightMargin;
  BodyHeight = PaperHeight - TopMargin - BottomMargin;
}

void TPageEngine::CalcPageCount() {
  TkxCusRichValue* doc = Document();
  PageCount = 0;
  if (!doc || doc->ItemCount() == 0 || BodyHeight <= 0) return;
  Integer extra = 0;
  for (Integer i = doc->Lines.Count() - 1; i >= 0; --i)
    if (const TCanvasLine* l = doc->Lines[i]) {
      extra = l->ExtraSpacing;
      break;
    }
  const double h = double(doc->DocHeight - extra - TopMargin - BottomMargin) / BodyHeight;
  PageCount = std::max(0, Integer(std::ceil(h)));
}

bool TPageEngine::TargetIsPrinter() const {
  return Target && Target->GetSurface() && Target->GetSurface()->IsPrinter();
}

void TPageEngine::InitResolution() {
  ResolutionX = ResolutionY = 96;
  OffsetX = OffsetY = 0;
  if (!TargetIsPrinter()) return;
  const TPixelSurface* s = Target->GetSurface();
  ResolutionX = s->DpiX();
  ResolutionY = s->DpiY();
  if (PageSetupRec().Orientation != 1) std::swap(ResolutionX, ResolutionY);
  OffsetX = s->PhysicalOffset().X;
  OffsetY = s->PhysicalOffset().Y;
  // A sheet smaller than the page, or turned the other way (another paper or orientation chosen
  // in the print dialog), takes the page whole: scaled down to fit, in the middle of the sheet.
  // The pages stay cut as the contract's page setup cuts them, as the preview shows them.
  const TSize sheet = s->PhysicalSize();
  const double pageX = PaperWidth / 96.0 * ResolutionX, pageY = PaperHeight / 96.0 * ResolutionY;
  if (pageX <= 0 || pageY <= 0 || sheet.cx <= 0 || sheet.cy <= 0) return;
  // A sheet that is the page's paper, to the rounding of its size (half a millimetre), takes it
  // as it is.
  const double slackX = 2 * ResolutionX / 96.0, slackY = 2 * ResolutionY / 96.0;
  if (sheet.cx + slackX >= pageX && sheet.cy + slackY >= pageY) return;
  const double fit = std::min({1.0, sheet.cx / pageX, sheet.cy / pageY});
  ResolutionX = std::max(1, TruncToInt(ResolutionX * fit));
  ResolutionY = std::max(1, TruncToInt(ResolutionY * fit));
  OffsetX -= Div(sheet.cx - TruncToInt(PaperWidth / 96.0 * ResolutionX), 2);
  OffsetY -= Div(sheet.cy - TruncToInt(PaperHeight / 96.0 * ResolutionY), 2);
}

Integer TPageEngine::ScaleX(Integer x) const { return RoundToInt(x / 96.0 * ResolutionX) - OffsetX; }
Integer TPageEngine::ScaleY(Integer y) const { return RoundToInt(y / 96.0 * ResolutionY) - OffsetY; }

TRect TPageEngine::ScaleRect(const TRect& r) const {
  return TRect{ScaleX(r.Left), ScaleY(r.Top), ScaleX(r.Right), ScaleY(r.Bottom)};
}

Integer TPageEngine::TableRowHeight(TInForm* table, Integer row) {
  return PageTableRowHeight(table, row);
}

void TPageEngine::BuildLineBlocks() { Blocks = BuildPageBlocks(Document()); }

void TPageEngine::Paginate() {
  Pages = PaginateBlocks(Document(), Blocks, TopMargin, BodyHeight);
  PageCount = Integer(Pages.size());
}

void TPageEngine::Prepare() {
  CalcPaperSize();
  CalcMargins();
  CalcBodySize();
  CalcPageCount();
  InitResolution();
  BuildLineBlocks();
  Paginate();
  AfterPaginate();
  BeforeFirstPaint();
}

void TPageEngine::SetFontSize(Integer points) {
  Target->Font()->SetHeight(-RoundToInt(points * 96 / 72.0));
}

void TPageEngine::MapPagePixels() {
  if (ResolutionX == 96 && ResolutionY == 96 && OffsetX == 0 && OffsetY == 0) return;
  TCanvas& c = *Target;
  c.SetMapMode(MM_ANISOTROPIC);
  c.SetWindowExtEx(96, 96);
  c.SetViewportExtEx(ResolutionX, ResolutionY);
  c.SetWindowOrgEx(0, 0);
  c.SetViewportOrgEx(-OffsetX, -OffsetY);
}

void TPageEngine::PaintHeaderText(const AnsiString& text, bool header) {
  if (TrimText(text).empty()) return;
  const AnsiString expanded =
      ExpandHeaderFooterText(text, PageIndex + 1, PageCount, AnsiString(DateToStr(Date())));
  TCanvas& c = *Target;
  c.Font()->SetName("Arial");
  c.Font()->SetCharset(DEFAULT_CHARSET);
  c.Font()->SetColor(clBlack);
  c.Font()->SetStyle(0);
  const Integer size = PdfLook ? 10 : 9;
  // The height on a screen bitmap, in page pixels.
  TBitmap screen(1, 1);
  screen.Canvas()->Font()->SetName("Arial");
  screen.Canvas()->Font()->SetHeight(-RoundToInt(size * 96 / 72.0));
  const Integer h = screen.Canvas()->TextHeight(AnsiToWide(expanded));
  SetFontSize(size);
  const Integer top = header ? Div(TopMargin - h, 2) : TopMargin + BodyHeight + Div(BottomMargin - h, 2);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(LeftMargin, top, AnsiToWide(expanded));
}

void TPageEngine::PaintHeaderFooter() {
  Target->Font()->SetStyle(0);
  PaintHeaderText(PageHeaderText(), true);
  PaintHeaderText(PageFooterText(), false);
}

void TPageEngine::PaintMarginMarks() {
  TCanvas& c = *Target;
  c.Pen()->SetColor(clBlue);
  c.Pen()->SetWidth(1);
  c.Pen()->SetStyle(psSolid);
  const Integer l = LeftMargin, t = TopMargin, r = LeftMargin + BodyWidth, b = TopMargin + BodyHeight;
  auto mark = [&](Integer x, Integer y, Integer dx, Integer dy) {
    const TPoint p[3] = {TPoint{x + dx, y}, TPoint{x, y}, TPoint{x, y + dy}};
    c.Polyline(p, 3);
  };
  mark(l, t, -30, -30);
  mark(r, t, 30, -30);
  mark(l, b, -30, 30);
  mark(r, b, 30, 30);
}

void TPageEngine::TableRowsOnPage(const TInForm& table, const TPageSpan& span, Integer lineIndex,
                                  Integer& firstRow, Integer& lastRow) {
  // A page that begins inside the table starts at its row; one that ends inside it stops at its
  // row; otherwise the table runs to its end.
  firstRow = lineIndex == span.FirstLine && span.FirstRow >= 0 ? span.FirstRow : 0;
  lastRow = lineIndex == span.LastLine && span.LastRow != -1
                ? std::min(span.LastRow, table.RowCount() - 1)
                : table.RowCount() - 1;
}

namespace {

// Whether a document's lines hold a control, in the cells of its tables too (nested ones at any
// depth).
bool ValueShowsControls(TkxCusRichValue* value);

bool CellsShowControls(TInForm& table, Integer firstRow, Integer lastRow) {
  for (Integer r = std::max<Integer>(0, firstRow); r <= lastRow && r < table.RowCount(); ++r) {
    TInFormRows* row = table.Rows->GetRow(r);
    for (Integer col = 0; col < row->Count(); ++col)
      if (TInFormCell* cell = row->GetCell(col))
        if (auto* value = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue()))
          if (ValueShowsControls(value)) return true;
  }
  return false;
}

bool ValueShowsControls(TkxCusRichValue* value) {
  for (Integer i = 0; i < value->Lines.Count(); ++i) {
    const TCanvasLine* l = value->Lines[i];
    if (!l) continue;
    const Integer kind = value->GetItemStyle(l->ItemNo);
    if (kind == kControlKind) return true;
    if (kind != kTableKind) continue;
    if (auto* table = dynamic_cast<TInForm*>(value->GetItem(l->ItemNo)))
      if (CellsShowControls(*table, 0, table->RowCount() - 1)) return true;
  }
  return false;
}

}  // namespace

bool TPageEngine::PageShowsControls(Integer pageIndex) const {
  TkxCusRichValue* doc = Document();
  if (!doc || pageIndex < 0 || pageIndex >= Integer(Pages.size())) return false;
  const TPageSpan& span = Pages[size_t(pageIndex)];
  for (Integer i = std::max(0, span.FirstLine); i <= span.LastLine && i < doc->Lines.Count(); ++i) {
    const TCanvasLine* line = doc->Lines[i];
    if (!line) continue;
    const Integer kind = doc->GetItemStyle(line->ItemNo);
    if (kind == kControlKind) return true;
    if (kind != kTableKind) continue;
    auto* table = dynamic_cast<TInForm*>(doc->GetItem(line->ItemNo));
    if (!table) continue;
    Integer firstRow = 0, lastRow = -1;
    TableRowsOnPage(*table, span, i, firstRow, lastRow);
    if (CellsShowControls(*table, firstRow, lastRow)) return true;
  }
  return false;
}

void TPageEngine::PaintPage(Integer pageIndex, bool clear) {
  if (!Target) return;
  TCanvas& c = *Target;
  // Every page starts from the same font, pen and brush, whatever the page before left.
  c.Font()->Assign(TFont());
  c.Pen()->Assign(TPen());
  c.Brush()->Assign(TBrush());
  if (clear) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clWhite);
    // On a target that is white already a fill of one pixel (white on white) sets the canvas up
    // as the whole fill would (brush, pen, raster operation).
    const TRect all = c.GetClipRect();
    c.FillRect(TargetIsClear ? TRect{all.Left, all.Top, all.Left + 1, all.Top + 1} : all);
  }
  // The page is painted in page pixels, which the canvas maps to the target's: the document's
  // own painters draw its lines, paragraphs and tables at any resolution as on the screen.
  const Integer mapped = c.SaveDC();
  MapPagePixels();
  PageIndex = pageIndex;
  PaintHeaderFooter();
  if (!TargetIsPrinter() && MarginMarks) PaintMarginMarks();
  if (pageIndex >= 0 && pageIndex < Integer(Pages.size())) PaintBody(Pages[size_t(pageIndex)]);
  c.RestoreDC(mapped);
}

void TPageEngine::PaintBody(const TPageSpan& span) {
  TCanvas& c = *Target;
  firstLine_ = span.FirstLine;
  firstRow_ = span.FirstRow;
  lastLine_ = span.LastLine;
  lastRow_ = span.LastRow;
  into_ = span.Into;
  origin_ = span.Origin;
  shiftPending_ = true;
  pageShift_ = 0;
  TkxCusRichValue* doc = Document();
  if (!doc) return;
  // The page's content stays inside the body. Where a line or row taller than the body is cut,
  // the cut is the body's edge itself, so that the next page goes on where this one ends.
  const size_t pageIndex = size_t(&span - Pages.data());
  const bool cutAbove = span.Into > 0;
  const bool cutBelow = pageIndex + 1 < Pages.size() && Pages[pageIndex + 1].Into > 0;
  FixPageShift(doc);
  // A page cut inside a line or row taller than the body shows down to the cut only: as far
  // below the top of this page's body as the next page begins below this one's, and in a table
  // row between the text lines of its cells, where this page places them.
  Integer shown = BodyHeight + 2;
  if (cutBelow) {
    const TPageSpan& next = Pages[pageIndex + 1];
    Integer rowCut = 0;
    shown = std::min(BodyHeight, RowCutOnPage(doc, next, rowCut) ? rowCut - TopMargin : next.Origin - span.Origin);
  }
  const Integer bodyTop = TopMargin - (cutAbove ? 0 : 2), bodyBottom = TopMargin + shown;
  PaintParagraphs(doc, cutAbove, cutBelow, bodyTop, bodyBottom);
  const Integer saved = c.SaveDC();
  c.IntersectClipRect(0, bodyTop, PaperWidth, bodyBottom);
  for (Integer i = firstLine_; i <= lastLine_ && i < doc->Lines.Count(); ++i) {
    const TCanvasLine* line = doc->Lines[i];
    if (!line) continue;
    if (doc->GetItemStyle(line->ItemNo) != kTableKind) {
      PaintDrawLine(doc, i, nullptr);
      continue;
    }
    Integer firstRow = 0, lastRow = -1;
    TInForm* table = TableRowsAtLine(doc, i, firstRow, lastRow);
    if (!table) continue;
    PaintTable(*table, *line, firstRow, lastRow, nullptr);
  }
  c.RestoreDC(saved);
}

TInForm* TPageEngine::TableRowsAtLine(TkxCusRichValue* doc, Integer i, Integer& firstRow, Integer& lastRow) const {
  auto* table = dynamic_cast<TInForm*>(doc->GetItem(doc->Lines[i]->ItemNo));
  if (!table || table->IsEmpty()) return nullptr;
  TableRowsOnPage(*table, TPageSpan{i == firstLine_ ? i : -1, firstRow_, i == lastLine_ ? i : -1, lastRow_}, i,
                  firstRow, lastRow);
  return table;
}

void TPageEngine::FixPageShift(TkxCusRichValue* doc) {
  // The page's first visual line or the first cell of the table row it begins with, as the
  // painting places them one after the other.
  for (Integer i = firstLine_; shiftPending_ && i <= lastLine_ && i < doc->Lines.Count(); ++i) {
    const TCanvasLine* line = doc->Lines[i];
    if (!line) continue;
    if (doc->GetItemStyle(line->ItemNo) != kTableKind) {
      LineOrigin(*line, nullptr);
      return;
    }
    Integer firstRow = 0, lastRow = -1;
    TInForm* table = TableRowsAtLine(doc, i, firstRow, lastRow);
    if (!table) continue;
    FixShiftAtRows(*table, line->Top, firstRow, lastRow);
  }
}

bool TPageEngine::RowCutOnPage(TkxCusRichValue* doc, const TPageSpan& next, Integer& y) const {
  if (next.FirstRow < 0 || next.FirstLine < 0 || next.FirstLine >= doc->Lines.Count()) return false;
  const TCanvasLine* line = doc->Lines[next.FirstLine];
  auto* table = line && doc->GetItemStyle(line->ItemNo) == kTableKind ? dynamic_cast<TInForm*>(doc->GetItem(line->ItemNo))
                                                                       : nullptr;
  if (!table || next.FirstRow >= table->RowCount()) return false;
  // The pagination measures the cut from the content origin of the row's first cell, which a
  // page that begins with the row places kRowContentTop below the top of its body.
  TInFormRows* row = table->Rows->GetRow(next.FirstRow);
  for (Integer col = 0; col < row->Count(); ++col)
    if (const TInFormCell* cell = row->GetCell(col)) {
      const Integer origin = line->Top + cell->Top + table->GetCellPadding() + (PdfLook ? 0 : kLineLowering);
      y = origin + pageShift_ + next.Into - kRowContentTop;
      return true;
    }
  return false;
}

void TPageEngine::FixShiftAtRows(TInForm& table, Integer tableTop, Integer firstRow, Integer lastRow) {
  const Integer lowering = PdfLook ? 0 : kLineLowering;
  for (Integer r = std::max(0, firstRow); shiftPending_ && r <= lastRow && r < table.RowCount(); ++r) {
    TInFormRows* row = table.Rows->GetRow(r);
    for (Integer col = 0; col < row->Count(); ++col)
      if (const TInFormCell* cell = row->GetCell(col)) {
        pageShift_ = TopMargin - (tableTop + cell->Top + table.GetCellPadding() + lowering) + kRowContentTop - into_;
        shiftPending_ = false;
        return;
      }
  }
}

void TPageEngine::PaintParagraphs(TkxCusRichValue* doc, bool cutAbove, bool cutBelow, Integer bodyTop,
                                  Integer bodyBottom) {
  TCanvas& c = *Target;
  // A paragraph that begins on the page shows its border and background above the body's top,
  // in the margin, as the screen shows it above its first line; one that goes on from the page
  // before, or on to the next, is cut at the body.
  for (auto part : {TkxCusRichValue::kxppBack, TkxCusRichValue::kxppBorder})
    for (Integer i = std::max(0, firstLine_); i <= lastLine_ && i < doc->Lines.Count();) {
      Integer first = i, end = i + 1;
      doc->GetParagraphLines(i, first, end);
      const bool startsHere = first > firstLine_ || (first == firstLine_ && !cutAbove);
      const bool endsHere = end - 1 < lastLine_ || (end - 1 == lastLine_ && !cutBelow);
      const Integer saved = c.SaveDC();
      c.IntersectClipRect(0, startsHere ? 0 : bodyTop, PaperWidth, endsHere ? PaperHeight : bodyBottom);
      doc->PaintParaBackground(c, first, end, 0, -pageShift_, TDeviceScale(), part);
      c.RestoreDC(saved);
      i = std::max(end, i + 1);
    }
}

TPoint TPageEngine::LineOrigin(const TCanvasLine& line, const TCellPlace* cell) {
  // The page's first visual line (its highest draw line, not the first one painted) or what it
  // continues of a line taller than the body stands at the top of the body.
  if (shiftPending_) {
    pageShift_ = cell ? TopMargin - cell->Y + kRowContentTop - into_ : TopMargin - origin_;
    shiftPending_ = false;
  }
  if (!cell) return TPoint{line.Left, line.Top + pageShift_};
  return TPoint{line.Left + cell->X, line.Top + cell->Y + pageShift_ + cell->VAlign};
}

void TPageEngine::PaintDrawLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell) {
  const TCanvasLine& line = *value->Lines[lineIndex];
  TCusDocElement* item = value->GetItem(line.ItemNo);
  const Integer kind = value->GetItemStyle(line.ItemNo);
  if (kind == kTableKind) {
    // A table in a table cell: every row of it, placed in the cell as the cell's other lines.
    auto* table = dynamic_cast<TInForm*>(item);
    if (table && !table->IsEmpty() && cell) PaintTable(*table, line, 0, table->RowCount() - 1, cell);
    return;
  }
  const TPoint p = LineOrigin(line, cell);
  if (kind == kPictureKind) {
    // A check box drawn at the target's resolution, as its picture shows it on the screen.
    const AnsiString text = Trim(value->GetItemText(line.ItemNo));
    if (IsCheckBoxName(text)) {
      PaintCheckBox(*Target, p.X, p.Y, CheckBoxCaption(text), CheckBoxChecked(text));
      return;
    }
  }
  value->PaintLineAsPrinted(*Target, lineIndex, line.Left - p.X, line.Top - p.Y);
}

void TPageEngine::PaintCellContent(TkxCusRichValue& value, const TCellPlace& place) {
  TCanvas& c = *Target;
  const Integer scrollX = -place.X, scrollY = -(place.Y + place.VAlign + pageShift_);
  for (auto part : {TkxCusRichValue::kxppBack, TkxCusRichValue::kxppBorder})
    for (Integer i = 0; i < value.Lines.Count();) {
      Integer first = i, end = i + 1;
      value.GetParagraphLines(i, first, end);
      value.PaintParaBackground(c, first, end, scrollX, scrollY, TDeviceScale(), part);
      i = std::max(end, i + 1);
    }
  for (Integer i = 0; i < value.Lines.Count(); ++i)
    if (value.Lines[i]) PaintDrawLine(&value, i, &place);
}

void TPageEngine::PaintTable(TInForm& table, const TCanvasLine& line, Integer firstRow, Integer lastRow,
                             const TCellPlace* outer) {
  // The table's top-left corner in page pixels, document coordinates: its line in the document,
  // or, for a table in a cell, its line in the cell's document placed where the cell's lines go.
  const Integer lineLeft = outer ? outer->X + line.Left : line.Left;
  const Integer lineTop = outer ? outer->Y + outer->VAlign + line.Top : line.Top;
  // The page's first cell (the first of its first row) fixes the page's shift.
  if (shiftPending_) FixShiftAtRows(table, lineTop, firstRow, lastRow);
  // The table paints its rows as the screen paints them as printed: the cells' colours, their
  // edges in their colours around their boxes, the text at the cells' padding. Printing lowers a
  // cell's lines by 2 pixels, the PDF look places them at the content origin; the PDF look also
  // leaves out the centre marks and the pictures behind the cells.
  const Integer lowering = PdfLook ? 0 : kLineLowering;
  const Integer pad = table.GetCellPadding();
  TTablePageLook look;
  look.CentreMarks = !PdfLook;
  look.Pictures = !PdfLook;
  look.Content = [&](TInFormCell& cell, Integer, Integer, const TRect& box) {
    auto* value = dynamic_cast<TkxCusRichValue*>(cell.GetEditingValue());
    if (!value) return;
    TCellPlace place;
    place.X = box.Left + pad;
    place.Y = box.Top - pageShift_ + pad + lowering;
    place.VAlign = cell.GetVAlignOffset();
    PaintCellContent(*value, place);
  };
  table.PaintPageRows(*Target, lineLeft, lineTop + pageShift_, firstRow, lastRow, look);
}

}  // namespace kx
