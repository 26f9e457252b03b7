/*
 * Paints documents for print from copies that share the source's items but keep their own line
 * layout and scale. For a whole document, PrepareForCanvas fixes the target and scale, FormatPages
 * lays out the lines and cuts them into Pages, and DrawPage then paints one page, line by line.
 * DrawPage leaves the current page, line and vertical offset in fields, which the hooks and
 * GetOutputRange depend on while it runs. A table cell gets a nested copy of the same kind, which
 * treats its content as a single page and can take its background from the parent copy.
 */
#include "app/printcopy/PrintCopy.h"

#include <algorithm>

#include "core/ColorRoutines.h"
#include "core/KxErrors.h"
#include "document/layout/PrintSlices.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/graphics/Bitmap.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// TPrintRichEditValue

TPrintRichEditValue::TPrintRichEditValue(TCusPageWeaverPare* editor) : TRichEditValue(editor) {}

TPrintRichEditValue::~TPrintRichEditValue() {
  // The shared items must be left alone: Destroy runs while IsSharedItems still answers True.
  Destroy();
}

// The copy's own list is remembered before ShareItemsOf replaces it and is freed afterwards. Call
// this once for a copy: a second call would free the list that belongs to the source.
void TPrintRichEditValue::ShareItems(TkxCustomValue& source) {
  TkxItemList* own = items_;
  ShareItemsOf(source);
  delete own;
}

Word TPrintRichEditValue::GetStateFlags() {
  // The print layout, without hot links and without moving the editor's controls; the rest of
  // the editor's word (wrapping, leading) lays the copy out as the editor does.
  const Word editor = GetEditor() ? GetEditor()->StateFlags : Word(0);
  // The two removed flags are masked out after both words are merged, so neither word can bring
  // them back. The last two are added after the mask and are therefore set whatever the editor
  // says.
  return Word(((editor | stateFlags_) & ~(kxesHotLinks | kxesEditorBound)) | kxesItemDrawLines |
              kxesKeepControls);
}

// Here the whole document is one page, and a firstPart of -1 means that it does not begin inside a
// cut item. Without lines lastLine becomes -1, so the loop in DrawPage does not run.
void TPrintRichEditValue::GetPageLineRange(Integer, Integer& firstLine, Integer& firstPart,
                                           Integer& lastLine) {
  firstLine = 0;
  firstPart = -1;
  lastLine = Lines.Count() - 1;
}

void TPrintRichEditValue::PaintPageBackground(TCanvas& canvas, const TDeviceScale& scale,
                                              Integer colorMode) {
  const Integer ox = GetPrintOriginX(), oy = GetPrintOriginY();
  const Integer w = GetClientWidth(), h = GetClientHeight();
  TBackground* background = GetPrintBackground();
  if (background && background->HasImage() && w > 0 && h > 0) {
    // The picture is kept in PageBackground after it is drawn, because DrawItemAt copies the piece
    // behind an item from it. DrawPage frees it at the end of the page.
    PageBackground = std::make_unique<TBitmap>(w, h);
    TColor color = GetBackgroundColor();
    if (color != clNone) color = ApplyBackColorMode(color, colorMode);
    background->PaintScaled(*PageBackground->Canvas(), TRect{0, 0, w, h}, color, scale,
                            TRect{0, 0, w, h});
    canvas.Draw(ox, oy, PageBackground.get());
    return;
  }
  const TColor color = GetBackgroundColor();
  if (color == clNone || !FillsPageBackground()) return;
  canvas.Brush()->SetStyle(bsSolid);
  canvas.Brush()->SetColor(ApplyBackColorMode(color, colorMode));
  canvas.FillRect(TRect{ox, oy, ox + w, oy + h});
  // The text that follows needs the clear brush DrawPage has set, or it would be drawn on filled
  // boxes.
  canvas.Brush()->SetStyle(bsClear);
}

void TPrintRichEditValue::DrawItemAt(Integer x, Integer y, Integer, Integer,
                                     const TDeviceScale&, TBitmap& bitmap) {
  TCanvas& c = *bitmap.Canvas();
  const TRect all{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
  if (PageBackground) {
    // x and y are places on the canvas, while the background bitmap begins at the print origin, so
    // the origin is taken off before copying.
    const Integer sx = x - GetPrintOriginX(), sy = y - GetPrintOriginY();
    c.CopyRect(all, PageBackground->Canvas(),
               TRect{sx, sy, sx + bitmap.GetWidth(), sy + bitmap.GetHeight()});
    return;
  }
  const TColor color = GetBackgroundColor();
  c.Brush()->SetStyle(bsSolid);
  c.Brush()->SetColor(color == clNone ? clWhite : color);
  c.FillRect(all);
}

// An item is printed through a bitmap when it asks for that and has a size. If PrintToBitmap
// refuses, or the item does not ask, it draws straight onto the canvas with Print.
void TPrintRichEditValue::PrintNonText(TCanvas& canvas, Integer page, Integer line, Integer part,
                                       Integer y, bool preview, Integer colorMode,
                                       const TDeviceScale& scale) {
  TCanvasLine* l = Lines[line];
  const Integer itemNo = l->ItemNo;
  TCusDocElement* item = GetItem(itemNo);
  TFormat* sheet = GetStyle();
  const Integer x = l->Left + GetPrintOriginX();
  const Integer printable =
      GetClientWidth() - ScaleX(GetLeftMargin() + GetRightMargin(), scale);
  const Integer width = item->QueryFlag(0) ? printable : l->Width;
  Integer height = l->Height;
  Integer screenHeight = DeviceToScreenY(height, scale);
  auto* sliced = dynamic_cast<TmItemsPaint*>(l);
  if (sliced) {
    sliced->PrintPart = part;
    // A part of -1 or one beyond the list gives a null slice, and the height of the full line then
    // stays. Only a graphic slice replaces both heights, so that the bitmap and its place on the
    // page cover the slice alone.
    if (auto* slice = dynamic_cast<TGraphicPrintRect*>(
            part >= 0 && part < sliced->Slices.Count() ? sliced->Slices.GetItem(part) : nullptr)) {
      height = slice->DeviceHeight;
      screenHeight = slice->ScreenHeight;
    }
  }
  PrintItemHook(page, itemNo, TRect{x, y, x + width, y + height});
  if (item->QueryFlagEx(0, sheet) && width > 0 && height > 0) {
    // The item paints into a bitmap of its screen size over what lies under it, which is drawn
    // scaled to its place.
    TBitmap bitmap(std::max(1, DeviceToScreenX(width, scale)), std::max(1, screenHeight));
    DrawItemAt(x, y, itemNo, page, scale, bitmap);
    TItemPrintHost host;
    if (item->PrintToBitmap(&bitmap, false, this, part, l, &host)) {
      canvas.StretchDraw(TRect{x, y, x + width, y + height}, &bitmap);
      return;
    }
  }
  item->Print(&canvas, x, y, x + width, preview, false, &scale, this, l, colorMode);
}

void TPrintRichEditValue::DrawPage(Integer page, TCanvas& canvas, bool preview, bool colorFlag) {
  TFormat* sheet = GetStyle();
  if (!sheet) RaiseInnerError();
  CheckPageNo(page);
  TDeviceScale scale;
  GetDeviceResolution(canvas, scale);
  Integer first = 0, firstPart = -1, last = -1;
  GetPageLineRange(page, first, firstPart, last);
  last = std::min(last, Lines.Count() - 1);
  const Integer pageTop = GetPageTopY(page), ox = GetPrintOriginX(), oy = GetPrintOriginY();
  const Integer colorMode = colorFlag ? 0 : 2;
  // Set before any hook runs, since GetOutputRange answers for this page.
  PaintedPage = page;
  canvas.Brush()->SetStyle(bsClear);
  BeforePagePaint();
  PaintPageBackground(canvas, scale, colorMode);
  // No style has this number, so the first text line applies its style to the canvas.
  Integer currentStyle = -1;
  for (Integer j = std::max(first, 0); j <= last; ++j) {
    TCanvasLine* l = Lines[j];
    PaintedLine = l;
    const Integer itemNo = l->ItemNo;
    auto* sliced = dynamic_cast<TmItemsPaint*>(l);
    Integer part = -1;
    // Only the first line of a page can continue an item from the page before. A cut item that
    // begins further down shows its slice 0 here.
    if (sliced && sliced->Slices.Count() > 0) part = (j == first && firstPart >= 0) ? firstPart : 0;
    // A page that begins inside an item shows the slice at its top.
    LineOffsetY = part > 0 ? oy : l->Top - pageTop;
    // The paragraph's background and border, from its first line to its last on this page.
    const bool paraStart = l->FromNewLine && ItemStartsParagraph(itemNo) &&
                           (IsTextItem(itemNo) ? l->Offset <= 1 : true);
    // A paragraph that continues from the previous page also gets its background here, but not the
    // hook below, which is for true paragraph starts.
    if (paraStart || j == first) {
      Integer k = j + 1;
      // One text item can wrap over several lines that each begin a new row. Comparing item
      // numbers keeps these in one paragraph, where the other two tests alone would end it at
      // every wrapped line.
      while (k <= last && !(Lines[k]->FromNewLine && ItemStartsParagraph(Lines[k]->ItemNo) &&
                            Lines[k]->ItemNo != Lines[k - 1]->ItemNo))
        ++k;
      PaintParaBackground(canvas, j, k, -ox, l->Top - LineOffsetY, scale, kxppBoth);
      if (paraStart) PrintParaHook(page, itemNo, LineOffsetY, l->Left + ox);
    }
    // The paragraph mark at the end of the line, when the document shows them (an item cut
    // across pages shows none).
    const Integer markScrollY = l->Top - LineOffsetY;
    if (!IsTextItem(itemNo)) {
      PrintNonText(canvas, page, j, part, LineOffsetY, preview, colorMode, scale);
      // The item may have changed the canvas font, so the next text line must apply its style
      // again, even if it is the same one.
      currentStyle = -1;
      if (part < 0) PaintParaMark(canvas, j, -ox, markScrollY, currentStyle);
      continue;
    }
    const Integer style = GetItemStyle(itemNo);
    if (style != currentStyle) {
      sheet->ApplyStyle(canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(itemNo))), false);
      canvas.SetTextCharacterExtra(
          ScreenToDeviceX(sheet->kxTextFormats.GetItem(style)->CharSpacing, scale));
      currentStyle = style;
    }
    PaintTextLine(canvas, j, l, false, 1, l->Length, 0, -ox, markScrollY, l->Top,
                  l->Top + l->Height, PaintsAsPrinted());
    PaintParaMark(canvas, j, -ox, markScrollY, currentStyle);
  }
  PaintedLine = nullptr;
  AfterPagePaint(canvas, page, preview);
  // Freed only after AfterPagePaint, so the page picture still exists while that runs.
  PageBackground.reset();
}

// ---------------------------------------------------------------------------------------------
// TPrintRichEditValueChild

TPrintRichEditValueChild::TPrintRichEditValueChild(TCusPageWeaverPare* editor)
    : TPrintRichEditValue(editor) {
  if (editor) ShareItems(*editor->GetValue());
}

// Destroy is called here, while the object is still of this class, and once more by the base
// destructor, so it must bear being called twice.
TPrintRichEditValueChild::~TPrintRichEditValueChild() { Destroy(); }

TkxCustomValue* TPrintRichEditValueChild::GetSourceValue() {
  return GetEditor() ? GetEditor()->GetValue() : nullptr;
}

TBackground* TPrintRichEditValueChild::GetPrintBackground() {
  return GetEditor() ? &GetEditor()->GetBackgroundObject() : nullptr;
}

// The canvas is ignored: painting uses the scale of the layout, so lines keep the positions they
// were given.
void TPrintRichEditValueChild::GetDeviceResolution(TCanvas&, TDeviceScale& scale) {
  scale = Scale;
}

// Must run before FormatPages. The canvas is only pointed to, so it has to live until the layout
// is done.
void TPrintRichEditValueChild::PrepareForCanvas(TCanvas& canvas, Integer leftMargin,
                                                Integer topMargin, Integer bodyWidth,
                                                Integer bodyHeight) {
  target_ = &canvas;
  // The base method is named outright because the override in this class would only hand back
  // Scale itself.
  TkxCusRichValue::GetDeviceResolution(canvas, Scale);
  // This comes before the margins and body are converted, as all four conversions use the screen
  // resolution.
  if (ScreenResolution > 0) Scale.ScreenPpiX = Scale.ScreenPpiY = ScreenResolution;
  LeftMarginDev = ScreenToDeviceX(leftMargin, Scale);
  TopMarginDev = ScreenToDeviceY(topMargin, Scale);
  bodyWidthDev_ = ScreenToDeviceX(bodyWidth, Scale);
  bodyHeightDev_ = ScreenToDeviceY(bodyHeight, Scale);
}

void TPrintRichEditValueChild::FormatPages() {
  if (!target_) RaiseInnerError();
  FormatAll(target_);
  Paginate();
}

// Walks the visual lines from top to bottom and starts a page whenever the next one does not fit.
// Without lines there are no pages, and DrawPage then paints nothing.
void TPrintRichEditValueChild::Paginate() {
  Pages.Clear();
  const Integer n = Lines.Count();
  if (n == 0) return;
  const Integer body = std::max(1, bodyHeightDev_);
  auto startPage = [&](Integer line, Integer part, Integer topY) {
    // The previous page ends where the new one starts. The last page keeps its full body height.
    if (Pages.Count() > 0) Pages.GetItem(Pages.Count() - 1).BottomY = topY;
    TKxSheet& s = Pages.Add();
    s.FirstLine = line;
    s.Part = part;
    s.TopY = topY;
    s.BottomY = topY + body;
  };
  startPage(0, 0, 0);
  Integer pageTop = 0;
  for (Integer j = 0; j < n;) {
    // The visual line j .. k - 1.
    Integer k = j + 1;
    while (k < n && !Lines[k]->FromNewLine) ++k;
    // Pieces that share a row can differ in height, so the row is measured from its highest top to
    // its lowest bottom.
    Integer top = Lines[j]->Top, bottom = Lines[j]->Top + Lines[j]->Height;
    for (Integer i = j + 1; i < k; ++i) {
      top = std::min(top, Lines[i]->Top);
      bottom = std::max(bottom, Lines[i]->Top + Lines[i]->Height);
    }
    // A break before a line that already opens the page is ignored, as it would leave an empty
    // page.
    const bool atPageTop = Pages.GetItem(Pages.Count() - 1).FirstLine == j;
    if (GetItem(Lines[j]->ItemNo)->GetPageBreakBefore() && !atPageTop && j > 0) {
      startPage(j, 0, top);
      pageTop = top;
    }
    if (bottom - pageTop > body) {
      // Only an item alone in its row can be cut across pages.
      auto* sliced = k == j + 1 ? dynamic_cast<TmItemsPaint*>(Lines[j]) : nullptr;
      const bool onTop = Pages.GetItem(Pages.Count() - 1).FirstLine == j;
      if (sliced && sliced->Slices.Count() == 0 && sliced->StartSlices()) {
        // The room left on this page: with pageTop 0, a body of 1000 and top 700 it is 300. If the
        // item cannot be cut there, it moves to a new page with the full 1000.
        Integer available = pageTop + body - top;
        if (!onTop && !sliced->CanSplitAt(available)) {
          startPage(j, 0, top);
          pageTop = top;
          available = body;
        }
        while (sliced->SplitAt(available)) {
          const Integer part = sliced->Slices.Count() - 1;
          // Part holds the slice number counted from 1. The top given here is provisional for a
          // continued item: DrawPage puts its slice at the print origin, and the last page is
          // corrected below.
          startPage(j, part + 1, top);
          available = body;
        }
        // Lines after the item follow its last slice on the page that holds it.
        const Integer slices = sliced->Slices.Count();
        if (slices > 1) {
          Integer lastHeight = 0;
          if (auto* t = dynamic_cast<TInFormOutNoAll*>(sliced->Slices.GetItem(slices - 1)))
            lastHeight = t->Height;
          else if (auto* g = dynamic_cast<TGraphicPrintRect*>(sliced->Slices.GetItem(slices - 1)))
            lastHeight = g->DeviceHeight;
          // The page top is moved as if the last slice began there. With top 700, height 2500 and
          // a last slice of 200 it becomes 3000, so the next line at 3200 lands 200 down, right
          // under the slice.
          pageTop = top + Lines[j]->Height - lastHeight;
          TKxSheet& s = Pages.GetItem(Pages.Count() - 1);
          s.TopY = pageTop;
          s.BottomY = pageTop + body;
        }
      } else if (!onTop) {
        // A row too tall for any page stays where it is when it already opens one, since a new
        // page would give it no more room.
        startPage(j, 0, top);
        pageTop = top;
      }
    }
    j = k;
  }
}

// DrawPage subtracts this from a line's top. With TopY 3000, no top margin and an origin of 100 it
// is 2900, so a line at 3200 is painted at 300. FirstPageTopOffset moves the lines of page 1
// further down.
Integer TPrintRichEditValueChild::GetPageTopY(Integer page) {
  CheckPageNo(page);
  Integer y = Pages.GetItem(page - 1).TopY - GetTopMargin() - GetPrintOriginY();
  if (page == 1) y -= FirstPageTopOffset;
  return y;
}

Integer TPrintRichEditValueChild::GetPageBottomY(Integer page) {
  CheckPageNo(page);
  Integer y = Pages.GetItem(page - 1).BottomY - GetTopMargin() - GetPrintOriginY();
  if (page == 1) y -= FirstPageTopOffset;
  return y;
}

void TPrintRichEditValueChild::GetPageLineRange(Integer page, Integer& firstLine,
                                                Integer& firstPart, Integer& lastLine) {
  CheckPageNo(page);
  TKxSheet& s = Pages.GetItem(page - 1);
  firstLine = s.FirstLine;
  // Turns the slice number into an index: Part 2 is slice 1, and Part 0 gives -1, a line that is
  // not continued.
  firstPart = s.Part - 1;
  if (page == Pages.Count()) {
    lastLine = Lines.Count() - 1;
    return;
  }
  TKxSheet& next = Pages.GetItem(page);
  // When the next page opens with a continued slice, its first line also belongs to this page.
  // Otherwise this page ends one line earlier.
  lastLine = next.Part > 1 ? next.FirstLine : next.FirstLine - 1;
}

void TPrintRichEditValueChild::CheckPageNo(Integer page) {
  if (page < 1 || page > Pages.Count()) RaiseInnerError();
}

void TPrintRichEditValueChild::DrawPage(Integer page, TCanvas& canvas, bool preview,
                                        bool colorFlag) {
  // A page out of range is skipped quietly, where the base method would raise an error through
  // CheckPageNo.
  if (page < 1 || page > Pages.Count()) return;
  TPrintRichEditValue::DrawPage(page, canvas, preview, colorFlag);
}

void TPrintRichEditValueChild::Clear() {
  CarriedSelStart = CarriedSelEnd = -1;
  markers_.reset();
  TPrintRichEditValue::Clear();
}

TKxList<TCusDocElement>* TPrintRichEditValueChild::GetCarriedMarkerList() {
  if (!markers_) markers_ = std::make_unique<TKxList<TCusDocElement>>();
  return markers_.get();
}

void TPrintRichEditValueChild::GetOutputRange(Integer kind, Integer& first, Integer& last,
                                              Integer& firstOffset, Integer& lastOffset,
                                              TkxCustomValue*& firstInner,
                                              TkxCustomValue*& lastInner) {
  // Only kind 2 while a valid page is set is answered from the page. Everything else goes to the
  // base class.
  if (kind != 2 || PaintedPage < 1 || PaintedPage > Pages.Count() || Lines.Count() == 0) {
    TPrintRichEditValue::GetOutputRange(kind, first, last, firstOffset, lastOffset, firstInner,
                                        lastInner);
    return;
  }
  // The items of the page being painted.
  Integer firstLine = 0, part = -1, lastLine = 0;
  GetPageLineRange(PaintedPage, firstLine, part, lastLine);
  const TCanvasLine* a = Lines[firstLine];
  const TCanvasLine* b = Lines[std::max(firstLine, lastLine)];
  first = a->ItemNo;
  firstOffset = IsTextItem(a->ItemNo) ? a->Offset : 0;
  last = b->ItemNo;
  // The end is the offset just past the last character: a piece at offset 5 with 10 characters
  // ends at 15. An item that is not text runs from 0 to 1.
  lastOffset = IsTextItem(b->ItemNo) ? b->Offset + b->Length : 1;
  firstInner = lastInner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TSquarePForm and TCellPtblValue

TSquarePForm::TSquarePForm(TCusPageWeaverPare* editor, TPrintRichEditValue* parent,
                           TkxCustomValue* source)
    : TPrintRichEditValue(editor), SourceValue(source), ParentPrintValue(parent) {
  if (source) ShareItems(*source);
}

TSquarePForm::~TSquarePForm() { Destroy(); }

TPrintRichEditValue* TSquarePForm::Root() {
  return static_cast<TPrintRichEditValue*>(ParentPrintValue->GetRootValue());
}

// The paragraph's own colour comes first, then the parent's background, then that of this copy.
// The item's own background is painted over whichever was used.
void TSquarePForm::DrawItemAt(Integer x, Integer y, Integer itemNo, Integer page,
                              const TDeviceScale& scale, TBitmap& bitmap) {
  TFormat* sheet = GetStyle();
  const TParagra* para =
      sheet && itemNo >= 0 && itemNo < ItemCount()
          ? sheet->kxSegFormats.GetItem(GetItemParaNo(itemNo))
          : nullptr;
  TCanvas& c = *bitmap.Canvas();
  const TRect all{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
  if (para && para->dbBackground()->Color != clNone) {
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(para->dbBackground()->Color);
    c.FillRect(all);
  } else if (PaintParentBackground) {
    ParentPrintValue->DrawItemAt(x, y, itemNo, page, scale, bitmap);
  } else {
    TPrintRichEditValue::DrawItemAt(x, y, itemNo, page, scale, bitmap);
  }
  if (itemNo >= 0 && itemNo < ItemCount()) GetItem(itemNo)->PaintBackground(&c, all, this);
}

TCellPtblValue::TCellPtblValue(TCusPageWeaverPare* editor, TPrintRichEditValue* parent,
                               TInForm* table, TInFormCell* cell)
    : TSquarePForm(editor, parent, cell->GetEditingValue()), Table(table) {}

// The styles come from the document that holds the table, so style numbers in the cell's items
// refer to the right sheet.
TFormat* TCellPtblValue::GetStyle() {
  TkxCustomValue* doc = Table ? Table->GetDocument() : nullptr;
  return doc ? doc->GetStyle() : TSquarePForm::GetStyle();
}

// The width must be set before formatting because lines wrap to it; the height is known only
// afterwards.
void TCellPtblValue::LayoutAt(Integer width, TCanvas& canvas) {
  ClientWidth = std::max(0, width);
  FormatAll(&canvas);
  ClientHeight = DocHeight;
}

void TCellPtblValue::PaintAt(TCanvas& canvas, Integer x, Integer y, Integer colorMode) {
  HOffset1 = x;
  VOffset1 = y;
  // The cell is one page. Mode 0 prints in colour; any other mode reaches the painting as 2.
  DrawPage(1, canvas, false, colorMode == 0);
}

// Installs the factory for cell copies, so it must run before tables are printed. The factory
// returns null without a cell or when the print value is of another class. A copy points to its
// parent and table without owning them, so both must outlive it.
void RegisterPrintCopyClasses() {
  TableEditorHooks().MakeCellPrintDocument =
      [](TInForm* table, TInFormCell* cell,
         TkxCustomValue* printValue) -> std::unique_ptr<TInFormPrintCell> {
    auto* parent = dynamic_cast<TPrintRichEditValue*>(printValue);
    if (!parent || !cell) return nullptr;
    auto doc = std::make_unique<TCellPtblValue>(parent->GetEditor(), parent, table, cell);
    doc->BackgroundColor = table->GetCellColor(cell);
    return doc;
  };
}

}  // namespace kx
