// Painting the laid-out draw lines: paragraph backgrounds and borders, text runs in their styles
// with the selection, non-text items, page-break and checkpoint marks.
#include <algorithm>

#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {

// Draws the laid-out lines and holds helpers for the tracker, the table that has the mouse,
// scrolling and item backgrounds. PaintLines works in passes: paragraph backgrounds, their
// borders, text backgrounds of the host, soft page breaks, and then each line with its selection
// and marks through PaintTextLine or PaintItemLine. Lines stay in document coordinates, and the
// scroll values handed down turn them into canvas ones. During the last pass currentStyle names
// the text style set on the canvas; steps that disturb the canvas set it to -1 so that the next
// text applies its style again.
Integer TkxCusRichValue::GetLineNearY(Integer y) {
  // The draw lines of one visual line are not in the order of their tops or bottoms (a tall run
  // reaches higher and lower than the short ones around it): the search starts safely above Y.
  return Lines.Count() == 0 ? -1 : GetLineAtY(y, 1);
}

// One routine both shows and hides the tracker: drawing in XOR mode a second time at the same
// point restores the pixels. XorDrawn tells which of the two states the screen is in.
void TkxCusRichValue::DoXorDraw() {
  if (XorDrawMethod.Draw) XorDrawMethod.Draw(this, 0, XorX, XorY);
  XorDrawn = XorDrawn ? 0 : 1;
}

// The tracker has to be hidden before this call, because the new point overwrites the one needed
// to erase the old drawing.
void TkxCusRichValue::XorDrawAt(Integer x, Integer y) {
  XorX = x;
  XorY = y;
  DoXorDraw();
}

// The result tells the caller whether a tracker was on the screen and may have to be drawn again.
bool TkxCusRichValue::HideXorDraw() {
  if (!XorDrawn) return false;
  DoXorDraw();
  return true;
}

void TkxCusRichValue::AssignXorDraw(const TXorDrawMethod& method) {
  // The old method must erase its own drawing before it is replaced.
  HideXorDraw();
  XorDrawMethod = method;
}

void TkxCusRichValue::UnassignXorDraw(const void* owner) {
  // An owner can take away only its own method, not one that another owner has assigned since.
  if (!IsXorDrawAssigned(owner)) return;
  HideXorDraw();
  XorDrawMethod = TXorDrawMethod();
}

bool TkxCusRichValue::IsXorDrawAssigned(const void* owner) const {
  // An empty method counts as unassigned even if both owner pointers are null.
  return XorDrawMethod.Draw && XorDrawMethod.Owner == owner;
}

void TkxCusRichValue::CaptureMouseTable(TCusDocElement* table, Integer& left, Integer& top) {
  left = top = 0;
  // While a table holds the mouse, MouseMove and MouseUp send events to the item on HoveredLine.
  // The line is therefore moved to the table's first one if it points elsewhere.
  if (HoveredLine < 0 || HoveredLine >= Lines.Count() ||
      GetItem(Lines[HoveredLine]->ItemNo) != table) {
    Integer itemNo = IndexOfItem(table);
    HoveredLine = itemNo >= 0 ? ItemFirstLine(itemNo) : -1;
  }
  MouseTable = table;
  // The table's top-left corner in client coordinates.
  if (HoveredLine >= 0 && HoveredLine < Lines.Count()) {
    left = Lines[HoveredLine]->Left - GetHScrollPos();
    top = Lines[HoveredLine]->Top - GetVScrollPos();
  }
}

void TkxCusRichValue::ReleaseMouseTable(TCusDocElement* table) {
  // A table that lets go late does not take the mouse from another one that holds it by then.
  if (MouseTable == table) MouseTable = nullptr;
}

void TkxCusRichValue::FreeItem(TCusDocElement* item, bool keepNumbering) {
  // The pointer is dropped before the item is freed, or later mouse events would still count a
  // deleted table as the holder.
  if (item && item == MouseTable) MouseTable = nullptr;
  TkxCustomValue::FreeItem(item, keepNumbering);
}

bool TkxCusRichValue::ClearSoftPageBreaks() {
  bool had = SoftPageBreaks != nullptr;
  SoftPageBreaks.reset();
  return had;
}

void TkxCusRichValue::ScrollIntoView(Integer x, Integer y, Integer height, Integer width) {
  const Integer hpos = GetHScrollPos(), cw = GetClientWidth();
  // Places the rectangle's left edge a quarter of the view in: x 500 in a view 400 wide scrolls to
  // 400, which leaves 100 before it.
  if (x < hpos || x + width > hpos + cw) SetHScrollPos(x - cw / 4);
  const Integer vpos = GetVScrollPos(), chh = GetClientHeight(), unit = GetVScrollUnit();
  const Integer bottom = y + height;
  // A rectangle taller than the view that already covers it stays where it is.
  if (bottom > vpos + chh - 2 * unit && y < vpos + unit) return;
  // Leaves one scroll unit free below the rectangle: bottom 900, unit 10 and view height 300
  // scroll to 610, so the view shows 610 to 910.
  if (bottom > vpos + chh)
    SetVScrollPos(bottom + unit - chh, true);
  else if (y < vpos)
    SetVScrollPos(y, true);
}

// Gives what lies behind an item in one of two forms: a plain colour, or, if the paragraph has no
// colour and the document has a background image, a bitmap with the piece of that image. A bitmap
// passed in by the caller is reused.
void TkxCusRichValue::GetItemBackground(Integer itemNo, TRect& rect, bool& usedBitmap,
                                        std::unique_ptr<TBitmap>& bitmap, TColor& color,
                                        bool useItemRect) {
  usedBitmap = false;
  color = GetStyle()->kxSegFormats.GetItem(GetItemParaNo(itemNo))->dbBackground()->Color;
  if (color != clNone) return;
  color = GetBackgroundColor();
  TBackground* bg = GetBackground();
  if (!bg || bg->Style == kxbgNone) return;
  TCusDocElement* item = GetItem(itemNo);
  const Integer firstLine = ItemFirstLine(itemNo);
  if (firstLine < 0 || firstLine >= Lines.Count()) return;
  usedBitmap = true;
  if (useItemRect) {
    TCanvasLine* l = Lines[firstLine];
    TFormat* sheet = GetStyle();
    // The item's outer spacing is left out, so the rectangle covers only the item itself.
    rect.Left = l->Left + item->GetHSpacing();
    rect.Top = l->Top + item->GetVSpacing();
    rect.Right = rect.Left + item->GetWidth(sheet);
    rect.Bottom = rect.Top + item->GetHeight(sheet);
  }
  if (!bitmap) bitmap = std::make_unique<TBitmap>();
  // Negative sizes become 0; the empty bitmap then returns at the next test without any painting.
  bitmap->SetSize(std::max(0, rect.Right - rect.Left), std::max(0, rect.Bottom - rect.Top));
  if (bitmap->Empty()) return;
  bitmap->Canvas()->Brush()->SetStyle(bsSolid);
  // The colour goes in first, so it shows wherever the image does not cover the bitmap.
  bitmap->Canvas()->Brush()->SetColor(color);
  bitmap->Canvas()->FillRect(TRect{0, 0, bitmap->GetWidth(), bitmap->GetHeight()});
  TRect moved{rect.Left - GetHScrollPos(), rect.Top - GetVScrollPos(),
              rect.Right - GetHScrollPos(), rect.Bottom - GetVScrollPos()};
  PaintBackground(*bitmap->Canvas(), moved);
}

// Finds the draw line that holds a position of an item, or -1 if the item does not exist or has no
// line. A non-text item answers with its first line whatever the offset.
Integer TkxCusRichValue::ItemPosToLine(Integer itemNo, Integer offset) {
  if (itemNo < 0 || itemNo >= ItemCount()) return -1;
  Integer first = ItemFirstLine(itemNo);
  if (first < 0 || first >= Lines.Count()) return -1;
  if (!IsTextItem(itemNo)) return first;
  for (Integer j = first; j < Lines.Count() && Lines[j]->ItemNo == itemNo; ++j) {
    TCanvasLine* l = Lines[j];
    // A run at offset 11 with length 10 holds positions 11 to 20, and 21 belongs to the next line.
    // The item's last run takes every further position, so the end of the text also finds a line.
    if (offset < l->Offset + l->Length ||
        j + 1 >= Lines.Count() || Lines[j + 1]->ItemNo != itemNo)
      return j;
  }
  return first;
}

namespace {
// The kinds of special characters shown when special characters are on; $4 the paragraph mark.
constexpr Integer kShownSpecialKinds = 0x0F;
}  // namespace

void TkxCusRichValue::PaintParaMark(TCanvas& canvas, Integer j, Integer scrollX, Integer scrollY,
                                    Integer& currentStyle) {
  if (!(GetOptions() & kxoShowSpecialChars) || !(kShownSpecialKinds & 0x4) || PaintsAsPrinted()) return;
  TCanvasLine* l = Lines[j];
  const bool lastLine = j + 1 >= Lines.Count();
  if (!lastLine) {
    TCanvasLine* next = Lines[j + 1];
    // No mark where the same item merely wraps or where the next item goes on in the same visual
    // line.
    if (next->ItemNo == l->ItemNo || !ItemStartsLine(next->ItemNo)) return;
  }
  TFormat* sheet = GetStyle();
  TFont saved;
  // The whole font is saved, since name, charset, size, colour and style are all changed below.
  saved.Assign(*canvas.Font());
  const Integer style = IsTextItem(l->ItemNo) ? GetItemStyle(l->ItemNo) : 0;
  sheet->ApplyStyle(canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(l->ItemNo))), false);
  sheet->ApplyStyleColor(canvas, style, 0, false, 0);
  if (SymbolFontOf(canvas.Font()->GetName(), canvas.Font()->GetCharset()) != TSymbolFont::None) {
    canvas.Font()->SetName("Arial");
    canvas.Font()->SetCharset(DEFAULT_CHARSET);
  }
  // Makes PaintLines apply the text style again after the changes made to the canvas here.
  currentStyle = -1;
  // The end of a paragraph and a line break within it get different marks; the last line of the
  // document counts as a paragraph's end.
  const bool paraEnd = lastLine || ItemStartsParagraph(Lines[j + 1]->ItemNo);
  WideString mark;
  if (paraEnd) {
    canvas.Font()->SetName("Symbol");
    canvas.Font()->SetCharset(SYMBOL_CHARSET);
    mark = WideString(1, char16_t(0xBF));
  } else {
    canvas.Font()->SetName("MS Sans Serif");
    canvas.Font()->SetCharset(DEFAULT_CHARSET);
    mark = u"\u2193";
  }
  canvas.Font()->SetSize(6);
  canvas.Font()->SetColor(TColor(0x808080));
  canvas.Font()->SetStyle(0);
  canvas.Brush()->SetStyle(bsClear);
  const TSize size = canvas.TextExtent(mark);
  const bool rtl = GetParaBiDiMode(GetItemParaNo(l->ItemNo)) == kxbdRToL;
  // The mark stands after the text in reading direction, so in a right-to-left paragraph it ends
  // at the line's left edge. It rests on the line's bottom: top 100, height 20 and a mark 8 high
  // give 112.
  const Integer x = rtl ? l->Left - size.cx : l->Left + l->Width;
  const Integer y = l->Top + l->Height - size.cy;
  canvas.TextOut(x - scrollX, y - scrollY, mark);
  canvas.Font()->Assign(saved);
}

void TkxCusRichValue::PaintBackground(TCanvas& canvas, const TRect& rect) {
  Integer ox = 0, oy = 0;
  GetOriginInRoot(ox, oy);
  TBackground* bg = GetBackground();
  TColor color = GetBackgroundColor();
  // Without a background object only the plain colour is left, and clNone paints nothing. The
  // canvas begins at the rectangle's corner, so the fill starts at 0.
  if (!bg) {
    if (color != clNone) {
      canvas.Brush()->SetStyle(bsSolid);
      canvas.Brush()->SetColor(color);
      canvas.FillRect(TRect{0, 0, rect.Right - rect.Left, rect.Bottom - rect.Top});
    }
    return;
  }
  bg->Paint(canvas, rect, false, color, GetClientHeight(), GetClientWidth(), 0, 0,
            GetVScrollPos() + oy, GetHScrollPos() + ox);
}

// Takes the lines from first up to, but not including, end. They should be one whole paragraph,
// because the rectangle's height comes from these lines alone.
void TkxCusRichValue::PaintParaBackground(TCanvas& canvas, Integer first, Integer end,
                                          Integer scrollX, Integer scrollY,
                                          const TDeviceScale& scale, TParaParts parts) {
  TFormat* sheet = GetStyle();
  const Integer item = Lines[first]->ItemNo;
  const Integer paraNo = GetItemParaNo(item);
  const TParagra* para = sheet->kxSegFormats.GetItem(paraNo);
  // Without border, colour and host handler there is nothing to draw, and a break item gets no
  // shading at all.
  if (GetItemStyle(item) == kxsBreak ||
      (para->GetBorder()->DocuFormat == tbZero && para->dbBackground()->Color == clNone &&
       !sheet->OnDrawParaBack))
    return;
  const Integer left = ScaleX(GetLeftMargin(), scale), right = ScaleX(GetRightMargin(), scale);
  TRect r;
  // A hanging first line widens the rectangle to the left: left indent 40 with first indent -15
  // starts at 25, while a first indent of 15 still starts at 40.
  r.Left = left + ScaleX(para->LeftIndent + std::min(para->FirstIndent, 0), scale);
  // The right edge comes from the client width, the scroll area or the greatest text width, in
  // this order of choice. With a left margin of 10, a greatest width of 500 and a right indent of
  // 20 it is 490 at scale one.
  if (GetOptions() & kxoClientWidth)
    r.Right = GetClientWidth() - right - ScaleX(para->RightIndent, scale);
  else if (GetMaxTextWidth() < 1)
    r.Right = GetAreaWidth() - right - ScaleX(para->RightIndent, scale);
  else
    r.Right = left + ScaleX(GetMaxTextWidth() - para->RightIndent, scale);
  r.Top = MaxInt;
  r.Bottom = -MaxInt;
  for (Integer i = first; i < end; ++i) {
    TCanvasLine* pl = Lines[i];
    // A line that runs past the text width, such as a wide picture, pushes the edge out, so that
    // shading and border still enclose it.
    r.Right = std::max(r.Right, pl->Left + pl->Width);
    r.Top = std::min(r.Top, pl->Top);
    r.Bottom = std::max(r.Bottom, pl->Top + pl->Height + pl->ExtraSpacing);
  }
  r.Left -= scrollX;
  r.Right -= scrollX;
  r.Top -= scrollY;
  r.Bottom -= scrollY;
  if (parts != kxppBorder) {
    // The padding is applied to a copy, because the border below needs the rectangle as it was.
    TRect back = r;
    para->dbBackground()->InflateRect(back);
    sheet->DrawParaBack(canvas, paraNo, 0, back);
  }
  if (parts != kxppBack) para->GetBorder()->Draw(r, canvas, 0, scale);
}

bool TkxCusRichValue::PaintsAsPrinted() {
  if (State & kxdsPaintAsPrinted) return true;
  // A nested document also obeys the bit of its root, so setting it there covers the documents in
  // its tables.
  TkxCustomValue* root = GetRootValue();
  return root && root != this && (root->State & kxdsPaintAsPrinted);
}

void TkxCusRichValue::PaintLines(TCanvas& canvas, const TRect& clipRect) {
  TFormat* sheet = GetStyle();
  if (!sheet || Lines.Count() == 0) return;
  const bool asPrinted = PaintsAsPrinted();
  Integer startLine = -1, startOffset = 0, endLine = -1, endOffset = 0;
  // Left false when painting as printed, which keeps the selection out of the output.
  const bool hasSelection = !asPrinted && GetSelectionLines(startLine, startOffset, endLine, endOffset);
  // Document coordinates to the canvas, whose origin is the clip rectangle's top-left.
  const Integer scrollX = GetHScrollPos() + clipRect.Left;
  // With a scroll position of 200 and a clip top of 50, document position 260 lands at 10 on the
  // canvas.
  const Integer scrollY = GetVScrollPos() + clipRect.Top;
  const TRect clip{clipRect.Left + GetHScrollPos(), clipRect.Top + GetVScrollPos(),
                   clipRect.Right + GetHScrollPos(), clipRect.Bottom + GetVScrollPos()};
  canvas.Brush()->SetStyle(bsClear);
  const Integer options =
      asPrinted ? GetOptions() & ~Integer(kxoShowPageBreaks | kxoShowCheckpoints | kxoShowSpecialChars)
                : GetOptions();
  const bool focused = !asPrinted && HasFocus();
  const Word textFocus = focused ? 0x40 : 0;
  const bool allSelected = !asPrinted && (State & kxdsPaintAllSelected);
  TDeviceScale unit;

  Integer first = GetLineNearY(clip.Top);
  if (first < 0) return;
  Integer last = Lines.Count() - 1;

  // Paragraph backgrounds, from the first line of the first painted paragraph, then their
  // borders: a paragraph's shading does not cover the border of the one above it.
  Integer j = first, k = first;
  GetParagraphLines(first, j, k);
  const Integer firstPara = j;
  while (j < Lines.Count()) {
    TCanvasLine* l = Lines[j];
    // Tested only at the start of a visual line. Its other runs may reach higher than this one, so
    // stopping in the middle could cut off a run that is still visible.
    if (l->FromNewLine && l->Top > clip.Bottom) {
      last = j - 1;
      break;
    }
    // The line number is passed by value, so j can serve as input and result at once. The end is
    // at least one past the line asked for, so the loop moves on.
    GetParagraphLines(j, j, k);
    PaintParaBackground(canvas, j, k, scrollX, scrollY, unit, kxppBack);
    j = k;
  }
  for (j = firstPara; j <= last && j < Lines.Count(); j = k) {
    GetParagraphLines(j, j, k);
    PaintParaBackground(canvas, j, k, scrollX, scrollY, unit, kxppBorder);
  }

  // Text backgrounds drawn by the host.
  if (sheet->OnDrawTextBack)
    for (Integer i = first; i <= last; ++i) {
      TCanvasLine* l = Lines[i];
      if (!IsTextItem(l->ItemNo)) continue;
      sheet->DrawTextBack(canvas, l->ItemNo, GetItemStyle(l->ItemNo), this, l->Left - scrollX,
                          l->Top - scrollY, l->Width, l->Height, 0);
    }

  // Soft page breaks made by pagination.
  if (SoftPageBreaks && (options & kxoShowPageBreaks)) {
    const Integer firstItem = Lines[first]->ItemNo;
    for (const TKxSoftPageBreak& b : *SoftPageBreaks) {
      if (b.ItemNo < firstItem) continue;
      Integer line = ItemPosToLine(b.ItemNo, b.Offset);
      if (line < 0) continue;
      // Relies on the breaks being listed in document order: the first one below the painted lines
      // ends the loop.
      if (line > last) break;
      // A break before the very first line separates nothing; one inside the first item is still
      // drawn.
      if (line == 0 && b.InnerPos < 0) continue;
      Integer y;
      if (b.InnerPos >= 0) {
        // A break inside an item, such as between table rows, is measured from the top of the
        // item's line.
        y = GetItem(b.ItemNo)->GetBreakPosition(b.InnerPos) + Lines[line]->Top;
      } else {
        // Goes back to the start of the visual line and then takes the smallest top in it, so that
        // the mark stays clear of the tallest run. Tops of 100, 96 and 98 give 96, and the mark is
        // drawn one pixel above.
        Integer v = line;
        while (v > 0 && !Lines[v]->FromNewLine) --v;
        y = Lines[v]->Top;
        for (Integer k = v + 1; k < Lines.Count() && !Lines[k]->FromNewLine; ++k)
          y = std::min(y, Lines[k]->Top);
      }
      sheet->DrawPageBreak(canvas, y - 1 - scrollY, nullptr, GetClientWidth(), dssA2, scrollX);
    }
  }

  Integer currentStyle = -1;
  Integer bandTop = 0, bandBottom = 0;
  bool band = false;
  for (j = first; j <= last; ++j) {
    TCanvasLine* l = Lines[j];
    const Integer itemNo = l->ItemNo;
    TCusDocElement* item = GetItem(itemNo);
    const Integer paraNo = item->ParaNo;
    const bool firstOfItem = ItemFirstLine(itemNo) == j;
    if (l->FromNewLine) {
      // Switched off for each new visual line, so a band never carries over into one that has
      // none.
      band = false;
      if (hasSelection && sheet->SelectionStyle == htmVA &&
          GetItemBiDiMode(itemNo) != kxbdRToL) {
        // The selection band of this visual line: its full height with the extra spacing.
        Integer k = j;
        bandTop = MaxInt;
        bandBottom = -MaxInt;
        do {
          bandTop = std::min(bandTop, Lines[k]->Top);
          bandBottom =
              std::max(bandBottom, Lines[k]->Top + Lines[k]->Height + Lines[k]->ExtraSpacing);
          ++k;
        } while (k < Lines.Count() && !Lines[k]->FromNewLine);
        const TParagra* para = sheet->kxSegFormats.GetItem(paraNo);
        // The space before and after a paragraph joins the band of its first and last visual line,
        // which leaves no unselected stripe between paragraphs. A line at 100 with a gap of 6 gets
        // a band from 94.
        if (ItemStartsParagraph(itemNo) && firstOfItem) bandTop -= para->kxGapBefore;
        if (k >= Lines.Count() || ItemStartsParagraph(Lines[k]->ItemNo))
          bandBottom += para->SpaceAfter;
        band = true;
      }
    }
    // Only the item's first draw line carries the mark, or a wrapped text would repeat it on each
    // line.
    if (item->GetPageBreakBefore() && (options & kxoShowPageBreaks) && firstOfItem) {
      Integer top = l->Top;
      for (Integer k = j + 1; k < Lines.Count() && !Lines[k]->FromNewLine; ++k)
        top = std::min(top, Lines[k]->Top);
      sheet->DrawPageBreak(canvas, top - 1 - scrollY, nullptr, GetClientWidth(), dssA1, scrollX);
      currentStyle = -1;
    }
    if (item->Checkpoint && (options & kxoShowCheckpoints) && firstOfItem) {
      sheet->DrawCheckpoint(canvas, l->Left - scrollX, l->Top - scrollY, 0, GetClientWidth(),
                            this, itemNo, scrollX, item->Checkpoint->RaiseEvent != 0, nullptr);
      currentStyle = -1;
    }
    const bool inSelection = hasSelection && startLine <= j && j <= endLine;
    if (!IsTextItem(itemNo)) {
      Integer flags = focused ? 0x80 : 0;
      // A non-text item has just two positions, 0 before it and 1 after it. A selection that ends
      // at 0 or starts at 1 only touches the item and does not include it.
      bool selected = inSelection && !(j == endLine && endOffset == 0) &&
                      !(j == startLine && startOffset == 1);
      if (allSelected) selected = true;
      if (selected) flags |= 0x1;
      if (ChosenItem == item && !asPrinted) flags |= 0x2;
      if (IsHoveredLink(itemNo) && !asPrinted) flags |= 0x4;
      if (asPrinted) flags |= kxpsAsPrinted;
      // The band is filled before the item is painted, so that it shows above and below an item
      // lower than its line. Items painted across the full width are left out.
      if (selected && band && !item->QueryFlag(0) && GetItemStyle(itemNo) != kxsListMarker) {
        TColor c = focused ? sheet->SelColor : sheet->InactiveSelColor;
        if (c != clNone) {
          canvas.Brush()->SetStyle(bsSolid);
          canvas.Brush()->SetColor(c);
          canvas.FillRect(TRect{l->Left - scrollX, bandTop - scrollY,
                                l->Left + l->Width - scrollX, bandBottom - scrollY});
          canvas.Brush()->SetStyle(bsClear);
        }
      }
      PaintItemLine(canvas, j, flags, scrollX, scrollY);
      PaintParaMark(canvas, j, scrollX, scrollY, currentStyle);
      if (item->QueryFlag(4)) currentStyle = -1;
      continue;
    }
    const Integer style = GetItemStyle(itemNo);
    if (style != currentStyle) {
      sheet->ApplyStyle(canvas, style, Byte(GetParaBiDiMode(paraNo)), false);
      currentStyle = style;
    }
    bool whole = allSelected;
    // This start and end describe an empty part, so a run outside the selection gets no second
    // drawing.
    Integer s = 1, e = 0;
    if (!whole && inSelection) {
      // The end offset lies behind the last selected character: a selection from 3 to 6 covers
      // characters 3 to 5. A run therefore counts as whole only if the end goes past its length.
      whole = (j > startLine || startOffset <= 1) && (j < endLine || endOffset > l->Length);
      s = j == startLine ? startOffset : 1;
      e = j == endLine ? endOffset - 1 : l->Length;
    }
    if (whole) {
      PaintTextLine(canvas, j, l, true, 1, l->Length, textFocus, scrollX, scrollY,
                    band ? bandTop : l->Top, band ? bandBottom : l->Top + l->Height, asPrinted);
    } else {
      // A partly selected run is first drawn plain over its full length, and the selected part is
      // then drawn on top.
      PaintTextLine(canvas, j, l, false, 1, l->Length, textFocus, scrollX, scrollY, l->Top,
                    l->Top + l->Height, asPrinted);
      if (inSelection && e >= s)
        PaintTextLine(canvas, j, l, true, s, e, textFocus, scrollX, scrollY,
                      band ? bandTop : l->Top, band ? bandBottom : l->Top + l->Height, asPrinted);
    }
    PaintParaMark(canvas, j, scrollX, scrollY, currentStyle);
  }
  // A checkpoint after the last item.
  if (NotAddedCheckpoint && (options & kxoShowCheckpoints))
    sheet->DrawCheckpoint(canvas, 0, DocHeight - scrollY, 0, GetClientWidth(), this, -1, scrollX,
                          NotAddedCheckpoint->RaiseEvent != 0, nullptr);
  if (!asPrinted) PaintItemFrame(canvas, scrollX, last, first, scrollY);
}

// Draws the characters from to to of one run, counted from 1 with both ends included. The caller
// must have applied the run's style to the canvas already; only the colours are set here.
void TkxCusRichValue::PaintTextLine(TCanvas& canvas, Integer j, TCanvasLine* l, bool selected,
                                    Integer from, Integer to, Word focusFlag, Integer scrollX,
                                    Integer scrollY, Integer bandTop, Integer bandBottom,
                                    bool asPrinted) {
  TFormat* sheet = GetStyle();
  const Integer itemNo = l->ItemNo;
  const Integer style = GetItemStyle(itemNo);
  Word flags = focusFlag;
  // Painted as printed, the text shows no mark of the screen's: no special characters, no star
  // over a link.
  const bool specialChars = !asPrinted && (GetOptions() & kxoShowSpecialChars);
  if (selected) flags |= 0x1;
  if (sheet->kxTextFormats.GetItem(style)->Jump && !asPrinted && IsHoveredLink(itemNo)) flags |= 0x2;
  if (sheet->OnDrawStyleText) {
    // The first and the last piece of the run, and whether they hold the item's first and last
    // character.
    if (from == 1) flags |= l->Offset <= 1 ? 0x14 : 0x10;
    if (to == l->Length) flags |= l->Offset + l->Length >= GetItemEndOffset(itemNo) ? 0x28 : 0x20;
  }
  if (specialChars) flags |= 0x80;
  // The colours depend on the selected and hovered flags, so these have to be complete by now.
  sheet->ApplyStyleColor(canvas, style, flags, false, 0);
  const Integer flagsRaw = GetItemOptions(itemNo);
  const Byte paraMode = Byte(GetParaBiDiMode(GetItemParaNo(itemNo)));
  AnsiString text;
  Integer x = l->Left, width = l->Width, gap = l->JustifyExtra;
  if (from > 1 || to < l->Length) {
    // The selected part of a run that may be reordered (right to left) is drawn where its
    // characters show, through their placement.
    if (selected && (paraMode == kxbdRToL || GetItemBiDiMode(itemNo) == kxbdRToL)) {
      Lines.GetLineText(j, *items_, text);
      // A result of false falls through to the ordinary drawing below.
      if (DrawCharRange(x + gap - scrollX, l->Top - scrollY, width - gap, flagsRaw, to, from,
                        canvas, text, l->Height))
        return;
    }
    Lines.GetLineTextPart(j, *items_, text, to - from + 1, from);
    AnsiString before;
    Lines.GetLineTextPart(j, *items_, before, from - 1, 1);
    // The justification gap lies before the run's text. If characters 1 to 3 measure 24 and the
    // gap is 6, a part from 4 on starts 30 further right; a part from 1 keeps the gap in its own
    // width.
    Integer lead = from > 1 ? RawTextWidth(before, canvas, flagsRaw) + gap : 0;
    x += lead;
    width = RawTextWidth(text, canvas, flagsRaw) + (from == 1 ? gap : 0);
    // The gap is already part of x and must not be added again when the text is drawn.
    if (from > 1) gap = 0;
  } else {
    Lines.GetLineText(j, *items_, text);
  }
  if (selected && sheet->SelectionStyle == htmVA && width > 0) {
    // The band's column over the full height of the visual line.
    canvas.FillRect(TRect{x - 1 - scrollX, bandTop - scrollY, x + width + 1 - scrollX,
                          bandBottom - scrollY});
  }
  const AnsiString hint = asPrinted ? AnsiString() : GetItem(itemNo)->Hint;
  // A run whose text is held in the other form than its style's (UTF-16 under a style of the
  // code page, or the other way round) is drawn as it is held.
  const TFontEx* look = sheet->kxTextFormats.GetItem(style);
  // The style is copied and only the copy changes its form, so the shared style stays as it is.
  // With a host drawing handler this way is not taken, and the handler gets the call.
  const bool unicode = GetItem(itemNo)->IsUnicode();
  if (look->IsUnicode() != unicode && !sheet->OnDrawStyleText) {
    TFontEx held(nullptr);
    held.Assign(look);
    held.Unicode = unicode;
    held.DrawText(text, canvas, style, sheet, gap, x - scrollX, l->Top - scrollY, width, l->Height, flags,
                  false, gap != 0, 0, paraMode, hint, specialChars);
    return;
  }
  // The position handed on counts within the item: a run at offset 11 drawn from its third
  // character gives 13.
  sheet->DrawStyleText(text, canvas, itemNo, l->Offset + from - 1, style, this, gap, x - scrollX,
                       l->Top - scrollY, width, l->Height, flags, false, gap != 0, 0, paraMode, hint,
                       specialChars);
}

void TkxCusRichValue::GetParagraphLines(Integer j, Integer& first, Integer& end) {
  first = end = j;
  if (j < 0 || j >= Lines.Count()) return;
  // Wrapped lines of the paragraph's first text item also belong to an item that starts the
  // paragraph; the offset test keeps the search going until that item's first run.
  while (first > 0 && !(Lines[first]->FromNewLine && ItemStartsParagraph(Lines[first]->ItemNo) &&
                        (IsTextItem(Lines[first]->ItemNo) ? Lines[first]->Offset <= 1 : true)))
    --first;
  end = std::max(first, j) + 1;
  // The change of item is tested as well, or the second line of a wrapped first item would look
  // like a new paragraph.
  while (end < Lines.Count() && !(Lines[end]->FromNewLine && ItemStartsParagraph(Lines[end]->ItemNo) &&
                                  Lines[end]->ItemNo != Lines[end - 1]->ItemNo))
    ++end;
}

void TkxCusRichValue::PaintItemLine(TCanvas& canvas, Integer j, Integer flags, Integer scrollX,
                                    Integer scrollY) {
  TCanvasLine* l = Lines[j];
  TCusDocElement* item = GetItem(l->ItemNo);
  TFormat* sheet = GetStyle();
  if (GetStateFlags() & kxesApplyFlag) flags |= 0x100;
  if (GetParaBiDiMode(item->ParaNo) == kxbdRToL) flags |= 0x200;
  if (item->QueryFlag(0)) {
    // Across the text's width: the client's or the scroll area's, to the widest text a line may
    // have (a document laid out for a page, whose host has no scroll area, the page's).
    Integer right = (GetOptions() & kxoClientWidth) ? GetClientWidth() : GetAreaWidth();
    if (GetMaxTextWidth() > 0) {
      const Integer widest = GetMaxTextWidth() + GetLeftMargin() + GetRightMargin();
      // A width of 0 or less means that the host gives no usable area, so the text's own limit is
      // taken. Otherwise the smaller one counts: an area of 800 and a limit of 500 with two
      // margins of 10 give 520.
      right = right > 0 ? std::min(right, widest) : widest;
    }
    item->PaintFullWidth(l->Left - scrollX, right - GetRightMargin() - scrollX, l->Top - scrollY,
                         &canvas, flags, sheet, this);
  } else {
    item->Paint(l->Left - scrollX, l->Top - scrollY, l, sheet, flags, &canvas, this);
  }
}

// Draws a single line without selection, focus or screen marks, for output outside PaintLines.
void TkxCusRichValue::PaintLineAsPrinted(TCanvas& canvas, Integer j, Integer scrollX, Integer scrollY) {
  TFormat* sheet = GetStyle();
  if (!sheet || j < 0 || j >= Lines.Count()) return;
  TCanvasLine* l = Lines[j];
  const Integer itemNo = l->ItemNo;
  if (!IsTextItem(itemNo)) {
    PaintItemLine(canvas, j, kxpsAsPrinted, scrollX, scrollY);
    return;
  }
  // Needed because PaintTextLine sets only the colours and expects the font to be in place.
  sheet->ApplyStyle(canvas, GetItemStyle(itemNo), Byte(GetParaBiDiMode(GetItemParaNo(itemNo))), false);
  PaintTextLine(canvas, j, l, false, 1, l->Length, 0, scrollX, scrollY, l->Top, l->Top + l->Height,
                true);
}

bool TkxCusRichValue::IsHoveredLink(Integer itemNo) {
  // An item keeps its JumpIndex when it stops being hot, as BuildHotLinks writes it only for hot
  // items; the last test rules such an old number out.
  return (State & kxdsLinkHighlighted) && HoveredLinkId >= 0 &&
         GetItem(itemNo)->JumpIndex == HoveredLinkId && IsHotItem(itemNo);
}

}  // namespace kx
