// Hit testing and positions: conversions between item positions and draw-line positions, the
// draw line at a height or under a point, the caret position nearest to a point, the item and the
// word under a point (through table cells), and the small predicates about draw lines that
// selection, painting and editing share.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "core/TextMeasure.h"
#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

bool LineContains(const TCanvasLine* l, Integer x, Integer y) {
  return x >= l->Left && x < l->Left + l->Width && y >= l->Top && y < l->Top + l->Height;
}

}  // namespace

Integer TkxCusRichValue::GetLineStartOffset(Integer line) {
  return IsTextItem(Lines[line]->ItemNo) ? 1 : 0;
}

Integer TkxCusRichValue::GetLineEndOffset(Integer line) {
  TCanvasLine* l = Lines[line];
  return IsTextItem(l->ItemNo) ? l->Length + 1 : 1;
}

void TkxCusRichValue::LineToItemPos(Integer line, Integer lineOffset, Integer& itemOffset,
                                    Integer& item) {
  if (line < 0) {
    item = -1;
    itemOffset = lineOffset;
    return;
  }
  TCanvasLine* l = Lines[line];
  item = l->ItemNo;
  itemOffset = IsTextItem(item) ? lineOffset + l->Offset - 1 : lineOffset;
}

void TkxCusRichValue::ItemToLinePos(Integer item, Integer itemOffset, Integer& lineOffset,
                                    Integer& line) {
  line = -1;
  lineOffset = itemOffset;
  if (item < 0 || item >= ItemCount()) return;
  line = ItemFirstLine(item);
  if (line < 0 || line >= Lines.Count()) {
    line = -1;
    return;
  }
  if (!IsTextItem(item)) return;
  // A position at a soft wrap belongs to the end of the upper line.
  Integer i = line + 1;
  for (; i < Lines.Count() && Lines[i]->ItemNo == item; ++i) {
    const TCanvasLine* prev = Lines[i - 1];
    if (Lines[i]->Offset >= itemOffset && prev->Offset + prev->Length >= itemOffset) break;
  }
  line = i - 1;
  TCanvasLine* l = Lines[line];
  lineOffset = itemOffset - l->Offset + 1;
  if (itemOffset > l->Length + l->Offset) {
    // Past the run (a space swallowed by the wrap): the start of the next item, or the line end.
    if (line + 1 < Lines.Count() && Lines[line + 1]->ItemNo != item &&
        Lines[line + 1]->Offset == GetLineStartOffset(line + 1)) {
      ++line;
      lineOffset = GetLineStartOffset(line);
    } else {
      lineOffset = GetLineEndOffset(line);
    }
  }
}

void TkxCusRichValue::GetItemFirstLine(Integer item, Integer& line) { line = ItemFirstLine(item); }

Integer TkxCusRichValue::ItemFirstLine(Integer item) {
  if (item < 0 || item >= ItemCount()) return -1;
  TCusDocElement* e = GetItem(item);
  // Shared items keep the lines of the document that owns them; while a re-layout holds freed
  // slots the kept line is all there is.
  if (IsSharedItems() || Lines.GapCount > 0) return e->FirstLine;
  const Integer n = Lines.Count();
  Integer line = e->FirstLine;
  if (line >= 0 && line < n && Lines[line]->ItemNo == item &&
      (line == 0 || Lines[line - 1]->ItemNo != item))
    return line;
  Integer lo = 0, hi = n;
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (Lines[mid]->ItemNo < item) lo = mid + 1;
    else hi = mid;
  }
  e->FirstLine = lo < n && Lines[lo]->ItemNo == item ? lo : -1;
  return e->FirstLine;
}

void TkxCusRichValue::GetWrappedLineRange(Integer line, Integer& first, Integer& last) {
  first = line;
  while (first > 0 && !Lines[first]->FromNewLine) --first;
  last = line + 1;
  while (last < Lines.Count() && !Lines[last]->FromNewLine) ++last;
  --last;
}

Integer TkxCusRichValue::GetLineAtY(Integer y, Integer mode) {
  const Integer n = Lines.Count();
  if (n == 0 || y <= Lines[0]->Top) return 0;
  if (mode == 3 && Lines[n - 1]->Top < y) return n - 1;
  // The first line from 1 on whose Top is at or below y.
  Integer lo = 1, hi = n - 1, k = n - 1;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    if (Lines[mid - 1]->Top < y && y <= Lines[mid]->Top) {
      k = mid;
      break;
    }
    if (Lines[mid]->Top < y) {
      lo = mid + 1;
    } else {
      k = mid;
      hi = mid - 1;
    }
  }
  if (mode == 3) {
    while (k < n - 1 && Lines[k]->Top < y) ++k;
    return k;
  }
  // Two visual lines up: a line that surely lies above y.
  while (k > 0 && !Lines[k]->FromNewLine) --k;
  if (k > 0) --k;
  while (k > 0 && !Lines[k]->FromNewLine) --k;
  if (k > 0) --k;
  return k;
}

Integer TkxCusRichValue::GetFirstVisibleItem() {
  if (Lines.Count() == 0) return -1;
  return Lines[GetLineAtY(GetVScrollPos(), 1)]->ItemNo;
}

Integer TkxCusRichValue::GetLastVisibleItem() {
  if (Lines.Count() == 0) return -1;
  return Lines[GetLineAtY(GetVScrollPos() + GetClientHeight(), 3)]->ItemNo;
}

Integer TkxCusRichValue::FindLineAtPoint(Integer x, Integer y) {
  const Integer n = Lines.Count();
  if (n == 0) return -1;
  if (LineContains(Lines[0], x, y)) return 0;
  // The last line whose Top is at or above y.
  Integer lo = 1, hi = n - 1, k = 0;
  while (lo <= hi) {
    const Integer mid = (lo + hi) / 2;
    if (Lines[mid]->Top <= y) {
      k = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  // Back to the first line of the band that overlaps it.
  while (k > 0 && Lines[k - 1]->Top + Lines[k - 1]->Height > Lines[k]->Top) --k;
  // This band and the next.
  for (Integer band = 0; band < 2 && k < n; ++band) {
    const Integer bandTop = Lines[k]->Top, bandHeight = std::max(1, Lines[k]->Height);
    for (; k < n && Lines[k]->Top < bandTop + bandHeight; ++k)
      if (LineContains(Lines[k], x, y)) return k;
  }
  return -1;
}

void TkxCusRichValue::UpdateHoveredLine(Integer x, Integer y, Integer scrollY, Integer scrollX) {
  if (TableHoldsMouse()) return;
  const Integer px = x + scrollX, py = y + scrollY;
  if (HoveredLine >= 0 && HoveredLine < Lines.Count() && LineContains(Lines[HoveredLine], px, py))
    return;
  HoveredLine = FindLineAtPoint(px, py);
}

void TkxCusRichValue::FindLinePosAtPoint(Integer x, Integer y, bool exact, Integer& lineOffset,
                                         Integer& line) {
  line = -1;
  lineOffset = -1;
  const Integer n = Lines.Count();
  if (n == 0) return;
  Integer k = 0;
  if (y >= Lines[0]->Top + Lines[0]->Height) {
    Integer lo = 0, hi = n - 1;
    while (lo <= hi) {
      const Integer mid = (lo + hi) / 2;
      if (Lines[mid]->Top <= y) {
        k = mid;
        lo = mid + 1;
      } else {
        hi = mid - 1;
      }
    }
  }
  Integer first = 0, last = 0;
  GetWrappedLineRange(k, first, last);
  if (last + 1 < n) {
    Integer f2 = 0, l2 = 0;
    GetWrappedLineRange(last + 1, f2, l2);
    for (Integer i = f2; i <= l2; ++i)
      if (Lines[i]->Top <= y) {
        first = f2;
        last = l2;
        break;
      }
  }

  // With a reading order the runs are taken in visual order (by Left); a right-to-left
  // paragraph starts from its logically last run.
  const Integer paraMode = GetParaBiDiMode(GetItemParaNo(Lines[first]->ItemNo));
  const bool rightToLeft = paraMode == kxbdRToL;
  std::vector<Integer> runs;
  for (Integer i = first; i <= last; ++i) runs.push_back(i);
  if (paraMode != kxbdNoEffect) {
    if (rightToLeft) std::reverse(runs.begin(), runs.end());
    std::stable_sort(runs.begin(), runs.end(),
                     [this](Integer a, Integer b) { return Lines[a]->Left < Lines[b]->Left; });
  }

  // The run: the one under the point (exact), or the one whose span to the next run holds x.
  Integer run = -1;
  if (exact) {
    for (Integer i : runs)
      if (run < 0 && LineContains(Lines[i], x, y)) run = i;
    if (run < 0) return;
  } else {
    run = runs.front();
    for (size_t k = 1; k < runs.size(); ++k)
      if (Lines[runs[k]]->Left <= x) run = runs[k];
  }

  TCanvasLine* l = Lines[run];
  const Integer itemNo = l->ItemNo;
  line = run;
  if (!IsTextItem(itemNo)) {
    const bool leftHalf = x <= l->Left + l->Width / 2;
    lineOffset = leftHalf != rightToLeft ? 0 : 1;
  } else if (l->Length == 0) {
    lineOffset = 1;
  } else {
    AnsiString text;
    Lines.GetLineText(run, *items_, text);
    const Integer style = GetItemStyle(itemNo);
    text = TransformStyledText(text, style);
    const Integer flags = GetItemOptions(itemNo) & kxRawUnicodeFlag;
    Integer index = 0;
    if (TCanvas* canvas = GetCanvas()) {
      GetStyle()->ApplyStyle(*canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(itemNo))), false);
      // A UTF-16 run that may be reordered (a right-to-left paragraph or style) finds its caret
      // boundaries in their visual places. Other runs keep the extents of the characters, which
      // give the same places without reordering: ANSI text is placed as it stands, and the
      // placement counts its double-byte characters as one.
      const Integer itemMode = GetItemBiDiMode(itemNo);
      std::vector<Integer> carets;
      if (itemMode != kxbdNoEffect && (rightToLeft || itemMode == kxbdRToL) &&
          GetItem(itemNo)->IsUnicode() &&
          GetTextCaretPositions(*canvas, text, carets, l->Width - l->JustifyExtra, flags) &&
          Integer(carets.size()) > l->Length) {
        // The caret boundaries in their visual places: the nearest one, the first of equals.
        Integer best = -1;
        for (Integer i = 0; i <= l->Length; ++i) {
          const Integer d = std::abs(x - (carets[size_t(i)] + l->Left + l->JustifyExtra));
          if (best < 0 || d < best) {
            best = d;
            index = i;
          }
        }
      } else {
        std::vector<Integer> extents;
        Integer fit = 0;
        RawTextFit(*canvas, text, 10 * std::max(1, l->Width), flags, &extents, fit);
        Integer best = std::abs(x - l->Left);
        for (size_t i = 0; i < extents.size(); ++i) {
          const Integer pos = extents[i] + l->Left + l->JustifyExtra;
          const Integer d = std::abs(x - pos);
          // A tie goes to the boundary on the reading side of the point.
          if (d < best || (d == best && (rightToLeft ? x < pos : x >= pos))) {
            best = d;
            index = Integer(i) + 1;
          }
        }
      }
    }
    // Never inside a double-byte character, a surrogate pair or a combining sequence.
    if (index > 0 && index < l->Length) {
      const Integer at = l->Offset + index;  // the character after the caret, 1-based in the item
      if (GetItem(itemNo)->IsUnicode()) {
        const Integer before = PrevCharOffset(itemNo, at);
        index = std::max(index, NextCharOffset(itemNo, before) - l->Offset);
      } else if (!IsAnsiCharStart(GetItemText(itemNo), size_t(at - 1))) {
        ++index;
      }
    }
    lineOffset = std::clamp(index + 1, 1, l->Length + 1);
  }
  // A click on a list marker lands at the start of the paragraph's text.
  if (!exact && GetItemStyle(itemNo) == kxsListMarker && line + 1 < n) {
    ++line;
    lineOffset = GetLineStartOffset(line);
  }
}

void TkxCusRichValue::GetItemAtPoint(Integer x, Integer y, bool& itemAnswer, bool exact,
                                     Integer& itemOffset, Integer& item,
                                     TkxCusRichValue*& document) {
  document = this;
  itemAnswer = false;
  item = -1;
  itemOffset = -1;
  TkxCusRichValue* doc = this;
  for (Integer depth = 0; depth < 64; ++depth) {
    document = doc;
    Integer line = -1, lineOffset = -1;
    doc->FindLinePosAtPoint(x, y, exact, lineOffset, line);
    if (line < 0) {
      item = -1;
      return;
    }
    doc->LineToItemPos(line, lineOffset, itemOffset, item);
    Integer left = 0, top = 0;
    doc->GetItemCoords(item, left, top);
    auto* sub = dynamic_cast<TkxCusRichValue*>(doc->GetItem(item)->GetSubValueAt(x - left, y - top));
    if (!sub) {
      itemAnswer = doc->GetItem(item)->QueryFlag(10);
      return;
    }
    Integer ox = 0, oy = 0, sx = 0, sy = 0;
    doc->GetOriginInParent(ox, oy);
    sub->GetOriginInParent(sx, sy);
    x += ox - sx;
    y += oy - sy;
    doc = sub;
  }
}

bool TkxCusRichValue::GetWordAtPoint(AnsiString& word, Integer x, TkxCusRichValue*& document,
                                     Integer& itemOffset, Integer& item, Integer& style,
                                     Integer y) {
  document = this;
  word.clear();
  const Integer px = x + GetHScrollPos(), py = y + GetVScrollPos();
  const Integer line = FindLineAtPoint(px, py);
  if (line < 0) return false;
  TCanvasLine* l = Lines[line];
  item = l->ItemNo;
  word = GetItemText(item);
  style = GetItemStyle(item);
  itemOffset = GetLineStartOffset(line);
  if (style < 0) {
    Integer left = 0, top = 0;
    GetItemCoords(item, left, top);
    auto* sub = dynamic_cast<TkxCusRichValue*>(GetItem(item)->GetSubValueAt(px - left, py - top));
    if (!sub || sub == this) return true;
    Integer ox = 0, oy = 0, sx = 0, sy = 0;
    GetOriginInRoot(ox, oy);
    sub->GetOriginInRoot(sx, sy);
    return sub->GetWordAtPoint(word, px + ox - sx - sub->GetHScrollPos(), document, itemOffset,
                               item, style, py + oy - sy - sub->GetVScrollPos());
  }
  const AnsiString& text = GetItemText(item);
  const Integer options = GetItemOptions(item);
  const Integer length = RawTextLength(text, options);
  Integer fit = 0;
  if (TCanvas* canvas = GetCanvas()) {
    GetStyle()->ApplyStyle(*canvas, style, Byte(GetParaBiDiMode(GetItemParaNo(item))), false);
    AnsiString run;
    Lines.GetLineText(line, *items_, run);
    RawTextFit(*canvas, run, px - l->Left - l->JustifyExtra, options & kxRawUnicodeFlag, nullptr,
               fit);
  }
  const Integer pos = std::clamp(fit + l->Offset, 1, std::max(1, length));
  itemOffset = pos;
  if (length == 0 || IsDelimiterAt(text, pos, options)) {
    word.clear();
    return true;
  }
  Integer s = pos, e = pos;
  while (s > 1 && !IsDelimiterAt(text, s - 1, options)) --s;
  while (e < length && !IsDelimiterAt(text, e + 1, options)) ++e;
  word = RawTextCopy(text, s, e - s + 1, options);
  itemOffset = s;
  return true;
}

Integer TkxCusRichValue::GetLineNumberAt(Integer item, Integer itemOffset) {
  Integer line = -1, lineOffset = 0;
  ItemToLinePos(item, itemOffset, lineOffset, line);
  Integer count = 0;
  for (Integer i = 0; i <= line && i < Lines.Count(); ++i)
    if (Lines[i]->FromNewLine) ++count;
  return count;
}

bool TkxCusRichValue::GetItemCoords(Integer item, Integer& left, Integer& top) {
  Integer line = -1;
  GetItemFirstLine(item, line);
  if (line < 0 || line >= Lines.Count()) return false;
  left = Lines[line]->Left;
  top = Lines[line]->Top;
  return true;
}

bool TkxCusRichValue::GetItemClientCoords(Integer item, Integer& left, Integer& top) {
  if (!GetItemCoords(item, left, top)) return false;
  left -= GetHScrollPos();
  top -= GetVScrollPos();
  return true;
}

bool TkxCusRichValue::IsParaStartLine(Integer i) {
  return i == 0 ||
         (Lines[i]->ItemNo != Lines[i - 1]->ItemNo && ItemStartsParagraph(Lines[i]->ItemNo));
}

bool TkxCusRichValue::IsItemStartLine(Integer i) {
  return i == 0 || Lines[i]->ItemNo != Lines[i - 1]->ItemNo;
}

bool TkxCusRichValue::IsLineStartLine(Integer i) {
  return IsItemStartLine(i) && ItemStartsLine(Lines[i]->ItemNo);
}

bool TkxCusRichValue::IsParaEndLine(Integer i) {
  return i == Lines.Count() - 1 || IsParaStartLine(i + 1);
}

bool TkxCusRichValue::StartsVisualLine(Integer i) {
  if (Lines[i]->FromNewLine) return true;
  return i > 0 && ItemFirstLine(Lines[i]->ItemNo) == i &&
         GetItemStyle(Lines[i - 1]->ItemNo) == kxsListMarker;
}

bool TkxCusRichValue::IsWrappedLine(Integer i) {
  return i + 1 < Lines.Count() && Lines[i + 1]->FromNewLine && !IsLineStartLine(i + 1);
}

bool TkxCusRichValue::LineEndsInsideItem(Integer i) {
  const TCanvasLine* l = Lines[i];
  if (!IsTextItem(l->ItemNo)) return false;
  if (l->Offset + l->Length >= GetItemEndOffset(l->ItemNo)) return false;
  const bool continuesDirectly = i + 1 < Lines.Count() && Lines[i + 1]->ItemNo == l->ItemNo &&
                                 Lines[i + 1]->Offset == l->Offset + l->Length;
  return !continuesDirectly;
}

Integer TkxCusRichValue::GetLineItemStyle(Integer i) { return GetItemStyle(Lines[i]->ItemNo); }

}  // namespace kx
