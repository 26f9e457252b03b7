// Partial re-layout after an edit: the draw lines of the touched paragraphs are freed, their items
// are laid out again into the freed slots with the steps of the full pass, and the lines below are
// moved instead of measured again (the line list moves them lazily, block by block). Only the
// changed band of the control is invalidated.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {

void TkxCusRichValue::GetParaLineRange(Integer firstLine, Integer lastLine, Integer& outLast,
                                       Integer& outFirst) {
  const Integer n = Lines.Count();
  // Back to the first line of a paragraph: over lines whose item continues the line or follows a
  // line break, and over further lines of one item.
  auto paraStart = [this](Integer i) {
    while (i > 0 && (Lines[i]->ItemNo == Lines[i - 1]->ItemNo ||
                     !ItemStartsParagraph(Lines[i]->ItemNo)))
      --i;
    return i;
  };
  // The first line after i's item and the lines after it whose items start no paragraph.
  auto nextPara = [this, n](Integer i) {
    const Integer item = Lines[i]->ItemNo;
    ++i;
    while (i < n && Lines[i]->ItemNo == item) ++i;
    while (i < n && !ItemStartsParagraph(Lines[i]->ItemNo)) ++i;
    return i;
  };
  outFirst = paraStart(firstLine);
  if (outFirst > 0) outFirst = paraStart(outFirst - 1);
  Integer k = nextPara(lastLine);
  if (k < n) k = nextPara(k);
  outLast = k - 1;
}

void TkxCusRichValue::ReformatParagraphs(Integer firstLine, Integer lastLine, Integer itemDelta) {
  const Integer n = Lines.Count();
  Integer first = firstLine;
  while (first > 0 && (GetItem(Lines[first]->ItemNo)->GetContinuesPrev() ||
                       Lines[first - 1]->ItemNo == Lines[first]->ItemNo))
    --first;
  // The old lines still carry the old item numbers: the item of old line j is new item
  // ItemNo + itemDelta when it lies after the edit.
  const Integer items = ItemCount();
  Integer last = lastLine;
  const Integer li = Lines[lastLine]->ItemNo;
  if (li + itemDelta >= items - 1) {
    last = n - 1;
  } else {
    Integer k = lastLine;
    while (k + 1 < n && Lines[k + 1]->ItemNo == li) ++k;
    if (k + 1 >= n) {
      last = n - 1;
    } else if (Lines[k + 1]->ItemNo + itemDelta == items - 1) {
      last = n - 1;
    } else {
      Integer j = k + 1;
      while (j < n && Lines[j]->ItemNo + itemDelta < items &&
             GetItem(Lines[j]->ItemNo + itemDelta)->GetContinuesPrev())
        ++j;
      last = j >= n - 1 ? n - 1 : j - 1;
    }
  }
  ReformatLines(first, last, 0, itemDelta);
}

void TkxCusRichValue::ReformatParagraphsEx(Integer firstLine, Integer lastLine,
                                           Integer itemDelta) {
  ReformatParagraphs(firstLine, lastLine, itemDelta);
}

void TkxCusRichValue::ReformatLines(Integer firstLine, Integer lastLine, Byte itemFlag,
                                    Integer itemDelta) {
  TCanvas* canvas = GetCanvas();
  TFormat* sheet = GetStyle();
  if (!canvas || !sheet || Lines.Count() == 0 || ItemCount() == 0) return;
  const Integer oldCount = Lines.Count();
  Integer firstItem = Lines[firstLine]->ItemNo;
  Integer lastItem = Lines[lastLine]->ItemNo + itemDelta;
  ClampItemIndex(firstItem);
  ClampItemIndex(lastItem);
  if (lastItem < firstItem) lastItem = firstItem;

  // The bottom of the visual line above, and the top of the visual line below.
  Integer top = GetTopMargin();
  if (firstLine > 0) {
    top = 0;
    for (Integer i = firstLine - 1; i >= 0; --i) {
      const TCanvasLine* l = Lines[i];
      top = std::max(top, l->Top + l->Height + l->ExtraSpacing);
      if (l->FromNewLine) break;
    }
  }
  Integer oldNextTop = -1;
  if (lastLine + 1 < oldCount) {
    oldNextTop = Lines[lastLine + 1]->Top;
    for (Integer i = lastLine + 2; i < oldCount && !Lines[i]->FromNewLine; ++i)
      oldNextTop = std::min(oldNextTop, Lines[i]->Top);
  }
  const Integer vscroll = GetVScrollPos();
  const Integer hscroll = GetHScrollPos();
  TRect rect{0, top - vscroll - 10, GetClientWidth(), 0};

  TFormatState st;
  GetDeviceResolution(*canvas, st.Scale);
  st.LeftMargin = ScaleX(GetLeftMargin(), st.Scale);
  st.Baseline = top;
  st.Descent = 0;
  st.Ascent = 0;
  st.LineIndex = firstLine;
  st.ItemArgA = itemFlag;
  st.MaxCharsInLine = GetRootSetting();
  st.Canvas = canvas;

  Lines.FreeRange(firstLine, lastLine);
  {
    TFontCacheUse fontCache(*this, canvas, st.FontCache);
    FormatItemRange(firstItem, lastItem, *canvas, st);
    FinishPendingTab(st);
    Integer extra = 0;
    FinishLine(st.Scale, st.LineLeft + st.LineWidth, *canvas, st.SkipFinish, extra, true,
               st.LineIndex);
    st.Baseline += extra;
  }
  Lines.CloseGap();

  const bool atEnd = lastItem == ItemCount() - 1;
  if (atEnd || ItemStartsParagraph(lastItem + 1))
    st.Descent += sheet->kxSegFormats.GetItem(GetItemParaNo(lastItem))->SpaceAfter;
  if (!atEnd && ItemStartsParagraph(lastItem + 1))
    st.Descent += sheet->kxSegFormats.GetItem(GetItemParaNo(lastItem + 1))->kxGapBefore;
  const Integer newBottom = st.Baseline + st.Descent;
  rect.Bottom = newBottom - vscroll + 10;

  const Integer newEnd = st.LineIndex;  // the first line after the new ones
  // The lines below keep their places unless the edit moved them: their controls stay too.
  Integer placedEnd = newEnd;
  if (itemDelta != 0 || Lines.Count() != oldCount || newBottom != oldNextTop) {
    placedEnd = Lines.Count();
    const Integer dy = oldNextTop >= 0 ? newBottom - oldNextTop : 0;
    // The line list moves the lines below as they are read, and the items below find their
    // first lines again when asked (ItemFirstLine): the edit costs no pass over them.
    Lines.ShiftFrom(newEnd, dy, itemDelta);
    Integer maxBottom = Lines.MaxBottomFrom(newEnd, newBottom);
    if (!atEnd)
      maxBottom += sheet->kxSegFormats.GetItem(GetItemParaNo(ItemCount() - 1))->SpaceAfter;
    rect.Bottom = std::max(maxBottom - vscroll + 10, DocHeight - GetBottomMargin() + 10);
    rect.Bottom = std::min(rect.Bottom, GetClientHeight());
    if (GetBottomMargin() + maxBottom != DocHeight) {
      DocHeight = GetBottomMargin() + maxBottom;
      AdjustScrollStep();
      SkipFormat = 1;
      UpdateScrollRange(GetAreaWidth(), DocHeight, false);
      SkipFormat = 0;
      if (GetVScrollPos() != vscroll) RefreshHost();
    }
  }
  // A scroll position changed by the new document height moves every control.
  if (GetVScrollPos() != vscroll || GetHScrollPos() != hscroll) PlaceControls();
  else PlaceControls(firstLine, placedEnd);
  LastFormattedItem = ItemCount() - 1;
  RebuildHotLinks();
  InvalidateHostRect(rect);
  UpdateHost();
  NotifyCellEditor(firstItem, lastItem);
}

}  // namespace kx
