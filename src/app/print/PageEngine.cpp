#include "app/print/PageEngine.h"

#include <algorithm>
#include <cmath>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "document/view/ControlBitmap.h"
#include "drawing/view/KxCAD.h"
#include "editor/commands/CheckBoxPicture.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {

namespace {

constexpr Integer kTableKind = -60;
constexpr Integer kMarkerKind = -11;
constexpr Integer kControlKind = -5;
constexpr Integer kPictureKind = -3;

// The full-width pound sign (GBK A1 EA): printed as a filled box.
constexpr char16_t kBoxMark = 0xFFE1;

// The text of a draw line as UTF-16: UTF-16 items as they are stored, ANSI items through the
// document's code page, or byte by byte in a symbol font (a check-box cell's box in "Wingdings 2").
WideString LineTextW(TkxCusRichValue* value, Integer lineIndex, const TFontEx& style) {
  const TCanvasLine* line = value->Lines[lineIndex];
  const AnsiString& all = value->GetItemText(line->ItemNo);
  const bool unicode = value->GetItem(line->ItemNo)->IsUnicode();
  const size_t unit = unicode ? 2 : 1;
  const size_t from = size_t(std::max(0, line->Offset - 1)) * unit;
  const AnsiString raw = from < all.size() ? all.substr(from, size_t(std::max(0, line->Length)) * unit) : AnsiString();
  if (unicode) return RawToWideString(raw);
  return AnsiToWideForFont(style.FontName, style.Charset, raw, value->GetDoOriginIndex());
}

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
  Target->Font()->SetHeight(-RoundToInt(points * ResolutionY / 72.0));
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
  const TRect r = ScaleRect(TRect{LeftMargin, top, LeftMargin + BodyWidth, top + h});
  c.Brush()->SetStyle(bsClear);
  c.TextOut(r.Left, r.Top, AnsiToWide(expanded));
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
    const TPoint p[3] = {TPoint{ScaleX(x + dx), ScaleY(y)}, TPoint{ScaleX(x), ScaleY(y)},
                         TPoint{ScaleX(x), ScaleY(y + dy)}};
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
  PageIndex = pageIndex;
  PaintHeaderFooter();
  if (!TargetIsPrinter() && MarginMarks) PaintMarginMarks();
  if (pageIndex < 0 || pageIndex >= Integer(Pages.size())) return;
  const TPageSpan& span = Pages[size_t(pageIndex)];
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
  const bool cutAbove = span.Into > 0;
  const bool cutBelow = size_t(pageIndex) + 1 < Pages.size() && Pages[size_t(pageIndex) + 1].Into > 0;
  // A page cut between the text lines of a table row shows down to the cut only.
  // The cut is as far below the top of this page's body as the next page begins below this one's
  // (on a page that begins above the row too).
  const Integer shown = cutBelow ? std::min(BodyHeight, Pages[size_t(pageIndex) + 1].Origin - span.Origin)
                                 : BodyHeight + 2;
  const Integer saved = c.SaveDC();
  const TRect body = ScaleRect(TRect{0, TopMargin - (cutAbove ? 0 : 2), PaperWidth, TopMargin + shown});
  c.IntersectClipRect(body.Left, body.Top, body.Right, body.Bottom);
  for (Integer i = firstLine_; i <= lastLine_ && i < doc->Lines.Count(); ++i) {
    const TCanvasLine* line = doc->Lines[i];
    if (!line) continue;
    if (doc->GetItemStyle(line->ItemNo) != kTableKind) {
      PaintDrawLine(doc, i, nullptr);
      continue;
    }
    auto* table = dynamic_cast<TInForm*>(doc->GetItem(line->ItemNo));
    if (!table || table->IsEmpty()) continue;
    Integer firstRow = 0, lastRow = -1;
    TableRowsOnPage(*table, TPageSpan{i == firstLine_ ? i : -1, firstRow_, i == lastLine_ ? i : -1, lastRow_},
                    i, firstRow, lastRow);
    PaintTable(*table, *line, firstRow, lastRow, nullptr);
  }
  c.RestoreDC(saved);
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

TRect TPageEngine::PlaceDrawLine(const TCanvasLine& line, const TCellPlace* cell) {
  const TPoint p = LineOrigin(line, cell);
  return ScaleRect(TRect{p.X, p.Y, p.X + line.Width, p.Y + line.Height});
}

void TPageEngine::PaintDrawLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell) {
  const TCanvasLine& line = *value->Lines[lineIndex];
  TCusDocElement* item = value->GetItem(line.ItemNo);
  const Integer kind = value->GetItemStyle(line.ItemNo);
  TCanvas& c = *Target;
  if (kind >= 0) {
    TFormat* sheet = value->GetStyle();
    if (!sheet) return;
    PaintTextLine(value, lineIndex, cell, *sheet->kxTextFormats.GetItem(kind));
    return;
  }
  switch (kind) {
    case kMarkerKind: {
      auto* marker = dynamic_cast<TFlager*>(item);
      if (!marker) return;
      const TRect r = PlaceDrawLine(line, cell);
      c.Brush()->SetStyle(bsClear);
      // The number in the font the layout measured it with (its list level's: a clause number
      // in bold 11 points), at the target's resolution, as on screen.
      WideString shown;
      if (marker->SelectTextFont(c, value->GetStyle(), ResolutionX / 96.0, shown)) {
        c.TextOut(r.Left, r.Top, shown);
        return;
      }
      const AnsiString& text = marker->MarkerText;
      const bool symbol = text.size() == 1 && Byte(text[0]) == 183;
      c.Font()->SetName(symbol ? "Symbol" : "Arial");
      c.Font()->SetCharset(symbol ? SYMBOL_CHARSET : DEFAULT_CHARSET);
      c.Font()->SetStyle(0);
      c.Font()->SetColor(clBlack);
      SetFontSize(9);
      c.TextOut(r.Left, r.Top, symbol ? WideString(1, char16_t(0x00B7)) : AnsiToWide(text));
      return;
    }
    case kControlKind: {
      auto* ctl = dynamic_cast<TKxVisiObjectElement*>(item);
      if (!ctl || !ctl->GetControl()) return;
      if (auto* edit = dynamic_cast<TCustomEdit*>(ctl->GetControl())) {
        PaintEditBox(line, cell, edit->GetText());
        return;
      }
      // A drawing (its page, without the screen's grid) or any other control: rendered into a new
      // bitmap, stretched into the line.
      const TRect r = PlaceDrawLine(line, cell);
      std::unique_ptr<TBitmap> bmp;
      if (auto* drawing = dynamic_cast<TkxCAD*>(ctl->GetControl())) {
        bmp = std::make_unique<TBitmap>();
        drawing->DrawToBitmap(*bmp);
      } else {
        bmp = ControlToBitmap(*ctl->GetControl());
      }
      if (bmp && !bmp->Empty()) c.StretchDraw(r, bmp.get());
      return;
    }
    case kPictureKind: {
      auto* pic = dynamic_cast<TKxPictureEle*>(item);
      if (!pic) return;
      const AnsiString& text = value->GetItemText(line.ItemNo);
      if (IsCheckBoxName(text)) {
        PaintCheckBox(line, cell, text);
        return;
      }
      const TRect r = PlaceDrawLine(line, cell);
      if (pic->GetPicture() && !pic->GetPicture()->Empty()) c.StretchDraw(r, pic->GetPicture());
      return;
    }
    case kTableKind: {
      // A table in a table cell: every row of it, placed in the cell as the cell's other lines.
      auto* table = dynamic_cast<TInForm*>(item);
      if (!table || table->IsEmpty() || !cell) return;
      PaintTable(*table, line, 0, table->RowCount() - 1, cell);
      return;
    }
    default:
      return;  // rules, hot spots, bullets, tabs: not painted
  }
}

void TPageEngine::SelectTextFont(const TFontEx& style) {
  TFont& f = *Target->Font();
  f.SetStyle(style.DocuFormat);
  f.SetName(style.FaceUtf8());  // the face as the layout selects it
  f.SetColor(style.Color);
  f.SetCharset(style.Charset);
  // The height the layout measured the text with, the PDF look's too: the style's point size is
  // rounded (五号 is 10.5 points, kept as 11, laid out 14 pixels high) and the grow and shrink
  // commands change it alone, so a font of that size would paint runs wider than the layout
  // placed them, into the next run.
  if (style.FontHeight != 0)
    f.SetHeight(RoundToInt(ResolutionX / 96.0 * style.FontHeight));
  else
    f.SetHeight(-RoundToInt(style.Size * ResolutionY / 72.0));
}

void TPageEngine::PaintTextLine(TkxCusRichValue* value, Integer lineIndex, const TCellPlace* cell,
                                const TFontEx& style) {
  const TCanvasLine& line = *value->Lines[lineIndex];
  SelectTextFont(style);
  const TRect r = PlaceDrawLine(line, cell);
  TCanvas& c = *Target;
  c.Brush()->SetStyle(bsClear);
  // The text is drawn as Unicode: every character prints, whatever the code page.
  const WideString text = LineTextW(value, lineIndex, style);
  if (text.size() == 1 && text[0] == kBoxMark) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(clBlack);
    c.FillRect(TRect{r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2});
    c.Brush()->SetStyle(bsClear);
  } else {
    c.TextOut(r.Left, r.Top, text);
  }
  if (style.StyleEx == 0) return;
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(std::max(1, ResolutionX / 96));
  if (style.StyleEx & fseTopline) {
    c.MoveTo(r.Left, r.Top);
    c.LineTo(r.Right, r.Top);
  }
  if (style.StyleEx & fseDoubleLine) {
    const Integer y1 = r.Top + Div(r.Height(), 2), y2 = r.Top + RoundToInt(r.Height() * 0.6);
    c.MoveTo(r.Left, y1);
    c.LineTo(r.Right, y1);
    c.MoveTo(r.Left, y2);
    c.LineTo(r.Right, y2);
  }
  c.Brush()->SetStyle(bsClear);
  if (style.StyleEx & fseTriangle) {
    const TPoint p[4] = {TPoint{r.Left + Div(r.Width(), 2), r.Top}, TPoint{r.Left, r.Bottom},
                         TPoint{r.Right, r.Bottom}, TPoint{r.Left + Div(r.Width(), 2), r.Top}};
    c.Polyline(p, 4);
  }
  if (style.StyleEx & fseRECTANGLE) c.Rectangle(r);
  if (style.StyleEx & fseCircle) c.Ellipse(r);
}

void TPageEngine::PaintEditBox(const TCanvasLine& line, const TCellPlace* cell, const std::string& text) {
  const TPoint p = LineOrigin(line, cell);
  const TRect r = ScaleRect(TRect{p.X + 1, p.Y, p.X + line.Width, p.Y + line.Height - 1});
  TCanvas& c = *Target;
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(std::max(1, ResolutionX / 96));
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(r);
  c.Font()->SetName("宋体");
  c.Font()->SetCharset(DEFAULT_CHARSET);
  c.Font()->SetStyle(0);
  c.Font()->SetColor(clBlack);
  SetFontSize(10);
  const WideString w = Utf8ToWide(Trim(text));
  const TSize ext = c.TextExtent(w);
  // Centred in its box; a text wider than the box starts at the box's left edge and is cut at its
  // right one, as the box shows it on the screen (centred, it would begin left of its box and run
  // over the next one).
  const Integer inset = std::max(1, ResolutionX / 48);
  const Integer x = ext.cx <= r.Width() - 2 * inset ? r.Left + Div(r.Width() - ext.cx, 2) : r.Left + inset;
  const Integer saved = c.SaveDC();
  c.IntersectClipRect(r.Left, r.Top, r.Right, r.Bottom);
  c.TextOut(x, r.Top + Div(r.Height() - ext.cy, 2), w);
  c.RestoreDC(saved);
}

void TPageEngine::PaintCheckBox(const TCanvasLine& line, const TCellPlace* cell, const AnsiString& text) {
  const AnsiString t = Trim(text);
  const bool ticked = CheckBoxChecked(t);
  const WideString caption = CheckBoxCaption(t);
  const WideString mark = ticked ? WideString(1, char16_t(0x221A)) : WideString(u" ");
  // Measured in page pixels on a screen bitmap.
  TBitmap screen(1, 1);
  TCanvas& m = *screen.Canvas();
  m.Font()->SetName("MS Sans Serif");
  m.Font()->SetHeight(-RoundToInt(10 * 96 / 72.0));
  const Integer markWidth = m.TextWidth(mark);
  const Integer captionHeight = m.TextHeight(caption.empty() ? WideString(u"M") : caption);
  const TPoint p = LineOrigin(line, cell);
  const Integer left = p.X, top = p.Y;
  TCanvas& c = *Target;
  c.Font()->SetName("MS Sans Serif");
  c.Font()->SetCharset(DEFAULT_CHARSET);
  c.Font()->SetColor(clBlack);
  c.Font()->SetStyle(0);
  SetFontSize(10);
  c.Brush()->SetStyle(bsClear);
  c.TextOut(ScaleX(left + markWidth + 7), ScaleY(top + 2), caption);
  c.Pen()->SetColor(clBlack);
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(std::max(1, ResolutionX / 96));
  c.Rectangle(ScaleRect(TRect{left + 1, top + 2, left + captionHeight + 1, top + captionHeight + 2}));
  c.Font()->SetStyle(fsBold);
  c.TextOut(ScaleX(left + 1), ScaleY(top + 2), mark);
  c.Font()->SetStyle(0);
}

void TPageEngine::PaintTable(TInForm& tableRef, const TCanvasLine& line, Integer firstRow,
                             Integer lastRow, const TCellPlace* outer) {
  TInForm* table = &tableRef;
  // The table's top-left corner in page pixels, document coordinates: its line in the document,
  // or, for a table in a cell, its line in the cell's document placed where the cell's lines go.
  const Integer lineLeft = outer ? outer->X + line.Left : line.Left;
  const Integer lineTop = outer ? outer->Y + outer->VAlign + line.Top : line.Top;
  // The edges this table's cells share (a nested table has its own).
  TTableEdges edges;
  edges.ColRights.assign(size_t(table->ColCount()), {0, 0});
  edges.RowBottoms.assign(size_t(table->RowCount()), {0, 0});
  const Integer pad = table->GetCellPadding();
  const Integer cols = table->ColCount();
  // Printing lowers a cell's lines by 2 pixels, the PDF look places them at the content origin.
  // Both leave a number row (the column numbers, laid out without height for print) out; the
  // first row of a table without one is printed as every other.
  const Integer lowering = PdfLook ? 0 : 2;
  const Integer firstPainted = table->HasNumberRow() ? 1 : 0;
  auto placeOf = [&](const TInFormCell& cell) {
    TCellPlace place;
    place.X = lineLeft + cell.Left + pad;
    place.Y = lineTop + cell.Top + pad;
    if (shiftPending_) {
      pageShift_ = TopMargin - (place.Y + lowering) + kRowContentTop - into_;
      shiftPending_ = false;
    }
    return place;
  };
  // The page's first cell (the first of its first row) fixes the page's shift.
  if (shiftPending_ && firstRow <= lastRow) {
    TInFormRows* row = table->Rows->GetRow(firstRow);
    for (Integer col = 0; col < cols && col < row->Count() && shiftPending_; ++col)
      if (TInFormCell* cell = row->GetCell(col)) placeOf(*cell);
  }
  // The colours given to the cells, all before any cell's content and lines, so that no fill
  // covers a line of the cell beside or above it.
  for (Integer r = std::max(firstRow, firstPainted); r <= lastRow; ++r) {
    TInFormRows* row = table->Rows->GetRow(r);
    for (Integer col = 0; col < cols && col < row->Count(); ++col) {
      TInFormCell* cell = row->GetCell(col);
      if (!cell) continue;
      const TCellPlace place = placeOf(*cell);
      const TColor color = TInForm::PrintedCellColor(*cell);
      if (color == clNone) continue;
      const Integer y = place.Y + pageShift_;
      Target->Brush()->SetStyle(bsSolid);
      Target->Brush()->SetColor(color);
      Target->FillRect(ScaleRect(TRect{place.X, y, place.X + cell->Width + 1, y + cell->Height + 1}));
    }
  }
  Target->Brush()->SetStyle(bsClear);
  for (Integer r = firstRow; r <= lastRow; ++r) {
    TInFormRows* row = table->Rows->GetRow(r);
    for (Integer col = 0; col < cols && col < row->Count(); ++col) {
      TInFormCell* cell = row->GetCell(col);
      if (!cell) continue;
      TCellPlace place = placeOf(*cell);
      // The PDF look paints no cell background pictures.
      if (TGraphic* bg = PdfLook ? nullptr : cell->GetBackgroundImage())
        if (!bg->Empty())
          Target->StretchDraw(ScaleRect(TRect{place.X - 1, place.Y + pageShift_ - 1,
                                              place.X - 1 + bg->GetWidth(),
                                              place.Y + pageShift_ - 1 + bg->GetHeight()}),
                              bg);
      place.VAlign = cell->GetVAlignOffset();
      auto* value = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue());
      if (value) {
        TCellPlace lines = place;
        lines.Y += lowering;
        for (Integer i = 0; i < value->Lines.Count(); ++i) {
          const TCanvasLine* l = value->Lines[i];
          if (!l) continue;
          if (r < firstPainted && value->GetItemStyle(l->ItemNo) >= 0) continue;
          PaintDrawLine(value, i, &lines);
        }
      }
      if (r >= firstPainted) PaintCellBorders(edges, cell, r, col, place.X, place.Y + pageShift_);
    }
  }
}

void TPageEngine::PaintCellBorders(TTableEdges& edges, TInFormCell* cell, Integer row, Integer col,
                                   Integer x, Integer y) {
  auto& colRights_ = edges.ColRights;
  auto& rowBottoms_ = edges.RowBottoms;
  Integer left = x - 1, top = y - 1, right = x + cell->Width + 1, bottom = y + cell->Height + 1;
  // Printing lets neighbouring cells share their edges; in the PDF look each cell draws its own
  // box.
  if (!PdfLook) {
    const Integer lastCol = std::min(col + cell->ColSpan - 1, Integer(colRights_.size()) - 1);
    const Integer lastRow = std::min(row + cell->RowSpan - 1, Integer(rowBottoms_.size()) - 1);
    if (colRights_[size_t(lastCol)].first < 1) colRights_[size_t(lastCol)] = {right, lastCol};
    if (rowBottoms_[size_t(lastRow)].first < 1) rowBottoms_[size_t(lastRow)] = {bottom, lastRow};
    if (col > 0 && colRights_[size_t(col) - 1].first >= 1) left = colRights_[size_t(col) - 1].first;
    if (row > 0 && rowBottoms_[size_t(row) - 1].first >= 1) top = rowBottoms_[size_t(row) - 1].first;
    right = colRights_[size_t(lastCol)].first;
    bottom = rowBottoms_[size_t(lastRow)].first;
  }
  const TRect box = ScaleRect(TRect{left, top, right, bottom});
  TCanvas& c = *Target;
  const TBoderVisible* visible = cell->VisibleBorders();
  // A side hidden in the cell's visible borders prints no line, as on screen.
  auto weight = [&](Integer side) {
    if (visible) {
      const bool shown = side == 0 ? visible->Left : side == 1 ? visible->Top
                         : side == 2 ? visible->Right : visible->Bottom;
      if (!shown) return 0;
    }
    return GetCellEdgeLineWeight(cell, side);
  };
  auto side = [&](Integer which, TPoint from, TPoint to) {
    const Integer w = TruncToInt(weight(which) / 96.0 * ResolutionX);
    c.Pen()->SetColor(clBlack);
    c.Pen()->SetWidth(std::max(1, w));
    c.Pen()->SetStyle(w > 0 ? psSolid : psClear);
    c.MoveTo(from.X, from.Y);
    c.LineTo(to.X, to.Y);
  };
  const TPoint tl{box.Left, box.Top}, bl{box.Left, box.Bottom}, br{box.Right, box.Bottom},
      tr{box.Right, box.Top};
  side(0, tl, bl);
  side(3, bl, br);
  side(2, br, tr);
  side(1, tr, tl);
  if (!visible) return;
  c.Pen()->SetStyle(psSolid);
  c.Pen()->SetWidth(PdfLook ? 1 : std::max(1, ResolutionX / 96));
  if (visible->TopToBottomBias) {
    c.MoveTo(tl.X, tl.Y);
    c.LineTo(br.X, br.Y);
  }
  if (visible->BottomToTopBias) {
    c.MoveTo(bl.X, bl.Y);
    c.LineTo(tr.X, tr.Y);
  }
  if (visible->TopToBottomTwoBias) {
    c.MoveTo(tl.X, tl.Y);
    c.LineTo(box.Right, box.Top + Div(box.Height(), 2));
    c.MoveTo(tl.X, tl.Y);
    c.LineTo(box.Left + Div(box.Width(), 2), box.Bottom);
  }
  // The centre marks are printed only; the PDF look leaves them out.
  if (PdfLook) return;
  const TRect moved = ScaleRect(TRect{left, top + 1, right, bottom + 1});
  const Integer cx = moved.Left + Div(moved.Width(), 2), cy = moved.Top + Div(moved.Height(), 2);
  c.Brush()->SetStyle(bsClear);
  if (visible->zhg2) {
    const Integer rad = RoundToInt(ResolutionX * 7 / 96.0);
    c.Ellipse(cx - rad, cy - rad, cx + rad, cy + rad);
  }
  if (visible->zhg1) {
    const double k = ResolutionX / 96.0;
    const TPoint p[4] = {TPoint{cx, cy - RoundToInt(7 * k)},
                         TPoint{cx - RoundToInt(6.062 * k), cy + RoundToInt(3.5 * k)},
                         TPoint{cx + RoundToInt(6.062 * k), cy + RoundToInt(3.5 * k)},
                         TPoint{cx, cy - RoundToInt(7 * k)}};
    c.Polyline(p, 4);
  }
}

}  // namespace kx
