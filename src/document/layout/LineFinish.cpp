// Steps of the layout that work on a whole visual line or paragraph: the indents a line starts
// with, finishing a full line (line spacing, alignment, justification, right-to-left order) and
// the minimum widths that decide how narrow the document may become.
#include <algorithm>
#include <vector>

#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/model/ListMarker.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

// The list level of a paragraph: the level of the list marker that starts it, or, for the first
// paragraph of a document that continues a list from an earlier page part (state $400000), the
// level carried over; nil for a plain paragraph.
const TNodeLevel* ParaListLevel(TkxCusRichValue& v, Integer paraStart) {
  TFormat* sheet = v.GetStyle();
  // Markers are told by their kind first: a failing cast costs name comparisons.
  const TCusDocElement* first = v.GetItem(paraStart);
  if (first->StyleNo == kxsListMarker)
    if (auto* marker = dynamic_cast<const TFlager*>(first)) return marker->GetLevelInfo(sheet);
  if (paraStart != 0 || !(v.State & kxdsCarriedListCounter)) return nullptr;
  Integer listNo = -1, level = -1;
  if (!v.GetCarriedListCounter(listNo, level) || listNo < 0 || level < 0 ||
      listNo >= sheet->kxListFormats.GetCount())
    return nullptr;
  const TNodeLevels* levels = sheet->kxListFormats.GetItem(listNo)->Levels();
  if (levels->Count() == 0) return nullptr;
  return levels->Level(std::min(level, levels->Count() - 1));
}

}  // namespace

void TkxCusRichValue::GetLineIndents(Integer itemNo, bool isFirstLine, Integer& left,
                                     Integer& right, Integer& firstLeft, Integer& paraStartItem,
                                     const TDeviceScale& scale) {
  const TCusDocElement* item = GetItem(itemNo);
  const TParagra* para = GetStyle()->kxSegFormats.GetItem(item->ParaNo);
  // Every paragraph begins on a new line, so the cache is renewed at each paragraph start.
  if (ItemStartsParagraph(itemNo))
    paraStartItem = itemNo;
  else if (paraStartItem < 0 || paraStartItem > itemNo)
    paraStartItem = GetParaFirstItem(itemNo);
  if (const TNodeLevel* level = ParaListLevel(*this, paraStartItem)) {
    // The marker's line starts at the marker's place, the wrapped lines under the text after
    // the marker; a right-to-left paragraph takes these as its right indents.
    const bool markerLine = isFirstLine && itemNo == paraStartItem &&
                            GetItemStyle(paraStartItem) == kxsListMarker;
    const Integer listIndent = markerLine ? level->MarkerIndent : level->LeftIndent;
    if (GetParaBiDiMode(item->ParaNo) == kxbdRToL) {
      left = firstLeft = ScaleX(para->LeftIndent, scale);
      right = ScaleX(listIndent, scale);
    } else {
      left = ScaleX(level->LeftIndent, scale);
      firstLeft = ScaleX(listIndent, scale);
      right = ScaleX(para->RightIndent, scale);
    }
    return;
  }
  left = ScaleX(para->LeftIndent, scale);
  right = ScaleX(para->RightIndent, scale);
  firstLeft = para->LeftIndent;
  if (isFirstLine && !item->GetLineBreakBefore() && !item->QueryFlag(0))
    firstLeft += para->FirstIndent;
  firstLeft = ScaleX(firstLeft, scale);
}

Integer TkxCusRichValue::LinesReachFromStart(const TDeviceScale& scale) {
  const Integer margin = ScaleX(GetLeftMargin(), scale);
  Integer reach = 0, paraStart = -1;
  for (Integer k = 0; k < Lines.Count();) {
    // The pieces of one visual line: from one that starts a line to the next such.
    const TCanvasLine* first = Lines[k];
    if (!first) {
      ++k;
      continue;
    }
    Integer start = first->Left, end = first->Left + first->Width;
    for (++k; k < Lines.Count() && (!Lines[k] || !Lines[k]->FromNewLine); ++k)
      if (const TCanvasLine* piece = Lines[k]) {
        start = std::min(start, piece->Left);
        end = std::max(end, piece->Left + piece->Width);
      }
    if (first->ItemNo >= 0 && first->ItemNo < ItemCount()) {
      const TCusDocElement* item = GetItem(first->ItemNo);
      const TParagra* para = GetStyle()->kxSegFormats.GetItem(item->ParaNo);
      // An item of a line of its own (a table) is placed by its own offset: it keeps where it
      // ends.
      if (!item->QueryFlag(0)) {
        Integer left = 0, right = 0, firstLeft = 0;
        GetLineIndents(first->ItemNo, first->FromNewLine != 0 && item->StartsParagraph(), left, right,
                       firstLeft, paraStart, scale);
        // A right-to-left line is placed from the right, its indents beside it there, whatever
        // its alignment: mirrored, it needs its text beside the indents it wraps within.
        if (GetParaBiDiMode(item->ParaNo) == kxbdRToL)
          end = margin + firstLeft + (end - start);
        else if (para->Alignment == phaRight || para->Alignment == phaCenter)
          end -= std::max<Integer>(start - (margin + firstLeft), 0);
        // The right indent is room the line needs too.
        end += std::max<Integer>(right, 0);
      }
    }
    reach = std::max(reach, end);
  }
  return reach;
}

namespace {

// Reading direction of a character: 1 left to right, 2 right to left, 0 neither.
Integer CharDirection(Cardinal ch) {
  if ((ch >= 0x0590 && ch < 0x0900) || (ch >= 0xFB1D && ch < 0xFE00) ||
      (ch >= 0xFE70 && ch < 0xFF00))
    return 2;
  if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
      ch >= 0x00C0)
    return 1;
  return 0;
}

}  // namespace

void TkxCusRichValue::ReorderRightToLeft(Integer first, Integer last, Integer paraMode,
                                         Integer shift) {
  if (paraMode == kxbdRToL)
    for (Integer i = first; i <= last; ++i) Lines[i]->Left -= shift;
  TFormat* sheet = GetStyle();
  // Direction of the first and last character of each run.
  auto dirOf = [&](Integer i, bool lastChar) -> Integer {
    TCanvasLine* line = Lines[i];
    if (!IsTextItem(line->ItemNo) || line->Length <= 0) return paraMode;
    Integer styleMode = sheet->kxTextFormats.GetItem(GetItemStyle(line->ItemNo))->BiDiMode;
    if (styleMode != kxbdNoEffect) return styleMode;
    const AnsiString& raw = GetItemText(line->ItemNo);
    const bool unicode = GetItem(line->ItemNo)->IsUnicode();
    Integer k = line->Offset - 1 + (lastChar ? line->Length - 1 : 0);
    Cardinal ch = unicode ? (Cardinal(Byte(raw[2 * size_t(k)])) |
                             (Cardinal(Byte(raw[2 * size_t(k) + 1])) << 8))
                          : Byte(raw[size_t(k)]);
    Integer d = CharDirection(ch);
    return d ? d : paraMode;
  };
  // A left-to-right run follows the runs before it; a right-to-left run goes before the runs of
  // the right-to-left group it belongs to. Runs all left to right keep their places.
  bool anyRightToLeft = false;
  for (Integer i = first; i <= last && !anyRightToLeft; ++i) anyRightToLeft = dirOf(i, false) != kxbdLToR;
  if (!anyRightToLeft) return;
  std::vector<Integer> order;
  size_t groupStart = 0;
  for (Integer i = first; i <= last; ++i) {
    if (dirOf(i, false) == kxbdLToR) {
      order.push_back(i);
      groupStart = order.size();
    } else {
      order.insert(order.begin() + std::ptrdiff_t(groupStart), i);
    }
  }
  // Gaps each run had before it in logical order.
  std::vector<Integer> gap(size_t(last - first + 1), 0);
  for (Integer i = first + 1; i <= last; ++i)
    gap[size_t(i - first)] = Lines[i]->Left - (Lines[i - 1]->Left + Lines[i - 1]->Width);
  Integer x = Lines[first]->Left;
  for (Integer i : order) {
    x += gap[size_t(i - first)];
    Lines[i]->Left = x;
    x += Lines[i]->Width;
  }
}

namespace {

// The draw lines of one visual line, gathered from its last piece back to its first: a few held
// in place, more in a list.
class TLinePieces {
 public:
  TLinePieces(Integer lastIdx, TCanvasLine* last) : lastIdx_(lastIdx) { Add(last); }
  void Add(TCanvasLine* line) {
    if (count_ < kFew) {
      few_[count_] = line;
    } else {
      if (count_ == kFew) many_.assign(few_, few_ + kFew);
      many_.push_back(line);
    }
    ++count_;
  }
  // The piece at line index I.
  TCanvasLine* operator[](Integer i) const {
    const size_t k = size_t(lastIdx_ - i);
    return count_ <= kFew ? few_[k] : many_[k];
  }

 private:
  static constexpr size_t kFew = 16;
  Integer lastIdx_;
  size_t count_ = 0;
  TCanvasLine* few_[kFew];
  std::vector<TCanvasLine*> many_;
};

}  // namespace

void TkxCusRichValue::FinishLine(const TDeviceScale& scale, Integer rightEdge, TCanvas&,
                                 Byte& skip, Integer& extraSpacing, bool isLastOfParagraph,
                                 Integer lineCount, TFormatState* st) {
  extraSpacing = 0;
  if (skip) {
    skip = 0;
    return;
  }
  if (lineCount <= 0) return;
  const Integer lastIdx = lineCount - 1;
  TCanvasLine* lastLine = Lines[lastIdx];
  // The last item's kind and paragraph, looked up once an item in a pass.
  bool whole = false;
  const TParagra* para = nullptr;
  Integer mode = 0;
  if (st && st->FinishItem == lastLine->ItemNo) {
    whole = st->FinishWhole;
    para = st->FinishPara;
    mode = st->FinishMode;
  } else {
    whole = GetItem(lastLine->ItemNo)->QueryFlag(0);
    if (!whole) {
      const Integer paraNo = GetItemParaNo(lastLine->ItemNo);
      para = GetStyle()->kxSegFormats.GetItem(paraNo);
      mode = GetParaBiDiMode(paraNo);
    }
    if (st) {
      st->FinishItem = lastLine->ItemNo;
      st->FinishWhole = whole;
      st->FinishPara = para;
      st->FinishMode = mode;
    }
  }
  if (whole) return;
  // The pieces of the visual line, read from the line list once for the steps below.
  TLinePieces pieces(lastIdx, lastLine);
  Integer firstIdx = lastIdx;
  TCanvasLine* firstLine = lastLine;
  while (firstIdx > 0 && !firstLine->FromNewLine) {
    firstLine = Lines[--firstIdx];
    pieces.Add(firstLine);
  }
  Integer align = para->Alignment;
  // Only a paragraph without a reading order of its own (mode 0) is justified; paragraphs and
  // text styles are made left to right.
  if (align == phaDefault && mode != kxbdNoEffect) align = phaLeft;
  Integer spare = 0;
  if (align != phaLeft && !(align == phaDefault && isLastOfParagraph)) {
    spare = rightEdge - (lastLine->Left + lastLine->Width);
    if (align == phaCenter) spare = std::max(0, Div(spare, 2));
  }
  // Line spacing.
  Integer extra = 0;
  if (para->LineSpacingType == vsmDirec) {
    if (para->LineSpacing >= 0)
      extra = ScaleY(std::min(para->LineSpacing, kMaxLineSpacingPixels), scale);
  } else if (para->LineSpacingType == vsmIndirec && para->ShownLinePercent() != 100) {
    Integer top = MaxInt, bottom = -MaxInt;
    for (Integer i = firstIdx; i <= lastIdx; ++i) {
      TCanvasLine* l = pieces[i];
      if (!IsTextItem(l->ItemNo)) continue;
      top = std::min(top, l->Top);
      bottom = std::max(bottom, l->Top + l->Height);
    }
    const Integer percent = para->ShownLinePercent();
    if (top != MaxInt)
      extra = Integer(std::min<Int64>(Div64(Int64(bottom - top) * (percent - 100), 100),
                                      kMaxLineSpacingPixels));
  }
  extra = std::min(extra, kMaxLineSpacingPixels);
  if (extra != 0)
    for (Integer i = firstIdx; i <= lastIdx; ++i) pieces[i]->ExtraSpacing = extra;
  extraSpacing = extra;

  // A right-to-left line first moves left by its first-line indent, a list marker's line by the
  // marker's offset.
  Integer shift = 0;
  if (mode == kxbdRToL) {
    TCusDocElement* first = GetItem(firstLine->ItemNo);
    if (auto* marker = dynamic_cast<TFlager*>(first)) {
      shift = marker->GetMarkerOffset();
    } else {
      Integer l = 0, r = 0, fl = 0, ps = -1;
      GetLineIndents(firstLine->ItemNo, firstLine->FromNewLine != 0 && first->StartsParagraph(),
                     l, r, fl, ps, scale);
      shift = fl;
    }
  }
  if (align != phaDefault || isLastOfParagraph) {
    if (spare != 0)
      for (Integer i = firstIdx; i <= lastIdx; ++i) pieces[i]->Left += spare;
  } else {
    // Justify: share the spare width among the word runs after the last tab.
    Integer from = firstIdx;
    for (Integer i = firstIdx; i <= lastIdx; ++i)
      if (GetItemStyle(pieces[i]->ItemNo) == kxsTab) from = i + 1;
    std::vector<Integer> counted;
    for (Integer i = from; i <= lastIdx; ++i) {
      TCanvasLine* l = pieces[i];
      if (!IsTextItem(l->ItemNo) || l->Length <= 0) continue;
      if (IsRawSpaceAt(GetItemText(l->ItemNo), l->Offset, GetItemOptions(l->ItemNo)))
        counted.push_back(i);
    }
    Integer remaining = spare, count = Integer(counted.size());
    size_t next = 0;
    for (Integer i = from; i <= lastIdx; ++i) {
      TCanvasLine* l = pieces[i];
      if (next < counted.size() && counted[next] == i && count > 0 && remaining > 0) {
        Integer share = Div(remaining, count);
        l->JustifyExtra = share;
        l->Width += share;
        remaining -= share;
        --count;
        ++next;
      } else if (next < counted.size() && counted[next] == i) {
        --count;
        ++next;
      }
      if (i > firstIdx && !l->FromNewLine) l->Left = pieces[i - 1]->Left + pieces[i - 1]->Width;
    }
  }
  if (mode != kxbdNoEffect && (mode == kxbdRToL || firstIdx < lastIdx))
    ReorderRightToLeft(firstIdx, lastIdx, mode, shift);
}

// --- Minimum widths

Integer TkxCusRichValue::GetParaIndentSum(Integer itemNo, const TDeviceScale* scale, Integer paraFirst) {
  const TCusDocElement* item = GetItem(itemNo);
  const TParagra* para = GetStyle()->kxSegFormats.GetItem(item->ParaNo);
  Integer sum = 0;
  if (const TNodeLevel* level = ParaListLevel(*this, paraFirst >= 0 ? paraFirst : GetParaFirstItem(itemNo))) {
    sum = level->LeftIndent + std::max(level->FirstIndent, 0) +
          (GetParaBiDiMode(item->ParaNo) == kxbdRToL ? para->LeftIndent : para->RightIndent);
  } else {
    sum = para->LeftIndent + para->RightIndent;
    if (para->FirstIndent > 0 && !item->QueryFlag(0)) sum += para->FirstIndent;
  }
  return scale ? ScreenToDeviceX(sum, *scale) : sum;
}

Integer TkxCusRichValue::GetParaMinWidth(Integer itemNo, const TDeviceScale* scale,
                                         TCanvas& canvas) {
  Integer first = GetParaFirstItem(itemNo), last = first;
  while (last + 1 < ItemCount() && !ItemStartsParagraph(last + 1)) ++last;
  TFormat* sheet = GetStyle();
  if (IsNoWrapPara(first)) {
    Integer w = GetParaIndentSum(first, scale, first);
    for (Integer i = first; i <= last; ++i) {
      if (!IsTextItem(i)) {
        w += GetItem(i)->GetMinWidth(scale, this);
      } else {
        sheet->ApplyStyle(canvas, GetItemStyle(i), Byte(GetParaBiDiMode(GetItemParaNo(i))),
                          (GetStateFlags() & kxesApplyFlag) != 0);
        w += RawTextWidth(GetItemText(i), canvas, GetItemOptions(i));
      }
    }
    return w;
  }
  Integer best = 0, indent = GetParaIndentSum(first, scale, first);
  for (Integer i = first; i <= last; ++i) {
    if (ItemStartsLine(i)) indent = GetParaIndentSum(i, scale, first);
    Integer w = GetItem(i)->GetMinWidth(scale, this);
    if (i > first && GetItemStyle(i - 1) == kxsListMarker)
      w += GetItem(i - 1)->GetMinWidth(scale, this);
    best = std::max(best, indent + w);
  }
  return best;
}

Integer TkxCusRichValue::GetMaxParaMinWidth(Integer first, Integer last,
                                            const TDeviceScale* scale, TCanvas& canvas) {
  Integer best = 0;
  Integer i = first;
  while (i <= last && i < ItemCount()) {
    best = std::max(best, GetParaMinWidth(i, scale, canvas));
    ++i;
    while (i <= last && i < ItemCount() && !ItemStartsParagraph(i)) ++i;
  }
  return best;
}

Integer TkxCusRichValue::CalcDocMinWidth(const TDeviceScale& scale, TCanvas& canvas) {
  const bool unit = scale.DevicePpiX == scale.ScreenPpiX && scale.DevicePpiY == scale.ScreenPpiY;
  return GetMaxParaMinWidth(0, ItemCount() - 1, unit ? nullptr : &scale, canvas);
}

Integer TkxCusRichValue::CalcRangeMinWidth(Integer first, Integer last, TCanvas& canvas) {
  ClampItemIndex(first);
  ClampItemIndex(last);
  if (ItemCount() == 0) return 0;
  return GetMaxParaMinWidth(GetParaFirstItem(first), last, nullptr, canvas);
}

}  // namespace kx
