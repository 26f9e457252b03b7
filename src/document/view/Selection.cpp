// The selection of a formatted document: two draw-line positions (start where the selection
// began, end where it was extended to), their item-position forms, widening to visual lines and
// paragraphs, word bounds, and the questions other code asks about the selection.
#include <algorithm>
#include <vector>

#include "core/TextRoutines.h"
#include "document/layout/RichValue.h"
#include "document/styles/StyleSheet.h"
#include "platform/controls/Controls.h"
#include "document/model/ValueStateScope.h"

namespace kx {

namespace {

// Strict reading order: the line decides and the offset only breaks ties, so (2, 9) comes before
// (3, 1). Equal positions are not before each other, which is why the inclusive range tests below
// negate this.
bool PosBefore(Integer lineA, Integer offA, Integer lineB, Integer offB) {
  return lineA < lineB || (lineA == lineB && offA < offB);
}

}  // namespace

void TkxCusRichValue::GetSelectionLines(Integer& startLine, Integer& startOffset, Integer& endLine,
                                        Integer& endOffset, bool ordered) {
  // Unordered, the result keeps the direction of the selection, with the start at the end that
  // stays put while extending. After Deselect both lines are -1, so callers have to test for
  // negative lines before they index Lines.
  startLine = SelStartLine;
  startOffset = SelStartOffset;
  endLine = SelEndLine;
  endOffset = SelEndOffset;
  if (ordered && PosBefore(endLine, endOffset, startLine, startOffset)) {
    std::swap(startLine, endLine);
    std::swap(startOffset, endOffset);
  }
}

void TkxCusRichValue::GetSelectionItemRange(Integer& startItem, Integer& startOffset,
                                            Integer& endItem, Integer& endOffset, bool ordered) {
  Integer sl = 0, so = 0, el = 0, eo = 0;
  GetSelectionLines(sl, so, el, eo, ordered);
  // LineToItemPos and ItemToLinePos return the offset before the item or line, the reverse of the
  // parameter order used here; both outputs are integers, so a mix-up would still compile.
  LineToItemPos(sl, so, startOffset, startItem);
  LineToItemPos(el, eo, endOffset, endItem);
}

void TkxCusRichValue::SetSelectionItemRange(Integer startItem, Integer startOffset,
                                            Integer endItem, Integer endOffset) {
  Integer line = -1, offset = 0;
  ItemToLinePos(startItem, startOffset, offset, line);
  // A start that maps to no line leaves the old selection as it was.
  if (line < 0) return;
  SelStartLine = line;
  SelStartOffset = offset;
  ItemToLinePos(endItem, endOffset, offset, line);
  if (line < 0) return;
  SelEndLine = line;
  SelEndOffset = offset;
}

void TkxCusRichValue::QuerySelectionBounds(Integer& startItem, Integer& startOffset,
                                           Integer& endItem, Integer& endOffset, bool ordered) {
  GetSelectionItemRange(startItem, startOffset, endItem, endOffset, ordered);
}

void TkxCusRichValue::GetSelectionBounds(Integer& startItem, Integer& startOffset,
                                         Integer& endItem, Integer& endOffset, bool ordered) {
  QuerySelectionBounds(startItem, startOffset, endItem, endOffset, ordered);
}

void TkxCusRichValue::SetSelectionBounds(Integer startItem, Integer startOffset, Integer endItem,
                                         Integer endOffset) {
  ApplySelectionBounds(startItem, startOffset, endItem, endOffset);
}

// Programmatic selection in full: active items and editors are let go first, then the range is
// set, clamped to its lines and the caret normalized, and listeners are told last, when the new
// state is complete.
void TkxCusRichValue::ApplySelectionBounds(Integer startItem, Integer startOffset,
                                           Integer endItem, Integer endOffset) {
  ReleaseActiveItem(nullptr);
  ResetHostState();
  // A position on a list marker goes to the start of the text after it.
  auto skipMarker = [this](Integer& item, Integer& offset) {
    // With a marker as item 4 and text as item 5, position (4, 0) becomes (5, 1); if item 5 is not
    // text it becomes (5, 0). A marker that is the last item has nothing after it, so its position
    // stays.
    if (item >= 0 && item + 1 < ItemCount() && GetItemStyle(item) == kxsListMarker) {
      ++item;
      offset = IsTextItem(item) ? 1 : 0;
    }
  };
  skipMarker(startItem, startOffset);
  skipMarker(endItem, endOffset);
  SetSelectionItemRange(startItem, startOffset, endItem, endOffset);
  ClampSelectionOffsets();
  NormalizeCaret(0);
  DoSelectionChanged();
}

void TkxCusRichValue::ClampSelectionOffsets() {
  // Each end is checked on its own, and a line out of range, such as the -1 of no selection, keeps
  // its offset.
  if (SelStartLine >= 0 && SelStartLine < Lines.Count())
    SelStartOffset = std::clamp(SelStartOffset, GetLineStartOffset(SelStartLine),
                                GetLineEndOffset(SelStartLine));
  if (SelEndLine >= 0 && SelEndLine < Lines.Count())
    SelEndOffset = std::clamp(SelEndOffset, GetLineStartOffset(SelEndLine),
                              GetLineEndOffset(SelEndLine));
}

// Lets go of two things in turn: ActiveItem, then the item whose nested value is being edited in
// place. Passing keep spares that item in both steps; nullptr spares nothing.
void TkxCusRichValue::ReleaseActiveItem(TCusDocElement* keep) {
  if (ActiveItem != keep && ActiveItem) {
    // The item lets go of what it held active (a table its block of cells, whose highlight would
    // otherwise stay on the screen with no command reaching it).
    TCusDocElement* released = ActiveItem;
    // Cleared before Deactivate, so code reached from that call no longer finds the item active.
    // The pointer is dropped even while the host is being destroyed, when Deactivate itself is
    // skipped.
    ActiveItem = nullptr;
    if (TWinControl* host = GetHostControl(); !host || !host->HasState(csDestroying))
      released->Deactivate();
  }
  TCusDocElement* item = GetActiveSubItem();
  if (!item || item == keep) return;
  if (TWinControl* host = GetHostControl(); host && host->HasState(csDestroying)) return;
  if (TkxCustomValue* sub = GetActiveSubValue(); sub && sub != this) StopInplaceEditing(sub);
}

// Brings the document to its "no selection" state, lines -1 and offsets 0, which the other methods
// recognize by a negative line. Callers that only tidy up pass notify as false to keep listeners
// quiet.
void TkxCusRichValue::Deselect(TCusDocElement* keepItem, bool notify) {
  // Leaving the focused item or releasing the active one can lead back here; the state bit makes
  // such a nested call return at once.
  if (State & kxdsDeselecting) return;
  TValueStateScope guard(*this, kxdsDeselecting);
  State &= ~Cardinal(kxdsMouseSelecting | kxdsLineSelecting);
  SelStartLine = SelEndLine = -1;
  SelStartOffset = SelEndOffset = 0;
  // The item is told while FocusedItem still holds its index; the range check covers an index that
  // no longer matches the item list.
  if (FocusedItem >= 0 && FocusedItem < ItemCount()) GetItem(FocusedItem)->LeaveFocusedItem();
  FocusedItem = -1;
  if (ActiveItem && ActiveItem != keepItem) ReleaseActiveItem(keepItem);
  if (notify) DoSelectionChanged();
}

void TkxCusRichValue::SelectAll() {
  if (ItemCount() == 0 || Lines.Count() == 0) return;
  ResetHostState();
  ReleaseActiveItem(nullptr);
  SelStartLine = 0;
  SelStartOffset = GetLineStartOffset(0);
  // The end goes to the last line, so the selection runs forward and its moving end is at the
  // bottom of the document. An empty or unformatted document returns earlier, without a
  // notification.
  SelEndLine = Lines.Count() - 1;
  SelEndOffset = GetLineEndOffset(SelEndLine);
  NormalizeCaret(0);
  DoSelectionChanged();
}

// Answers for the innermost document being edited, since the call is passed down through active
// nested values. With askItem, a selection held inside the active item, such as a block of cells,
// counts too.
bool TkxCusRichValue::SelectionExists(bool dropEmpty, bool askItem) {
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()))
    if (sub != this) return sub->SelectionExists(dropEmpty, askItem);
  if (askItem && ActiveItem && ActiveItem->HasInnerSelection()) return true;
  if (SelStartLine < 0 || SelEndLine < 0) return false;
  if (SelStartLine == SelEndLine && SelStartOffset == SelEndOffset) {
    // With dropEmpty this query changes state: a zero-length selection is removed silently. During
    // a mouse selection it is kept, because its start is the anchor the drag extends from.
    if (dropEmpty && !(State & kxdsMouseSelecting)) Deselect(nullptr, false);
    return false;
  }
  return true;
}

void TkxCusRichValue::GetCaretLinePos(Integer& line, Integer& offset) {
  SelectionExists(true, false);
  line = SelStartLine;
  offset = SelStartOffset;
}

bool TkxCusRichValue::IsLinePosSelected(Integer line, Integer offset) {
  if (!SelectionExists(false, false)) return false;
  Integer sl = 0, so = 0, el = 0, eo = 0;
  GetSelectionLines(sl, so, el, eo, true);
  // Both ends count as selected: for a selection from (2, 3) to (4, 1), the positions (2, 3) and
  // (4, 1) give true and (4, 2) gives false.
  return !PosBefore(line, offset, sl, so) && !PosBefore(el, eo, line, offset);
}

bool TkxCusRichValue::IsItemPosSelected(Integer item, Integer offset) {
  // A nested document is wholly selected when the item that hosts it is selected in the parent.
  // The question climbs through every enclosing rich document before this document's own range is
  // looked at.
  if (auto* parent = dynamic_cast<TkxCusRichValue*>(GetParentValue())) {
    const Integer host = GetHostItemNo();
    if (host >= 0 && parent->IsItemPosSelected(host, 0)) return true;
  }
  if (SelStartLine < 0 || SelEndLine < 0) return false;
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si == ei && so == eo) return false;
  return !PosBefore(item, offset, si, so) && !PosBefore(ei, eo, item, offset);
}

bool TkxCusRichValue::IsSelectionForward() {
  // An empty selection counts as forward, so the expanding methods treat its start as the early
  // end.
  return !PosBefore(SelEndLine, SelEndOffset, SelStartLine, SelStartOffset);
}

bool TkxCusRichValue::SelectionSpansParas() {
  Integer sl = 0, so = 0, el = 0, eo = 0;
  GetSelectionLines(sl, so, el, eo, true);
  if (sl < 0) return false;
  for (Integer i = sl + 1; i <= el && i < Lines.Count(); ++i)
    if (IsParaStartLine(i)) return true;
  return false;
}

// Widens each end to the whole visual line, which may consist of several draw lines. With
// collapse, only the visual line of the selection's start remains. The fields are changed without
// a refresh or notification.
void TkxCusRichValue::ExpandSelectionToLines(bool collapse) {
  if (SelStartLine < 0 || SelEndLine < 0) return;
  if (collapse) {
    SelEndLine = SelStartLine;
    SelEndOffset = SelStartOffset;
  }
  const bool forward = IsSelectionForward();
  // References to the fields themselves, so widening moves the early end up and the late end down
  // while a backward selection stays backward. The direction is read once, before either end
  // moves.
  Integer& earlyLine = forward ? SelStartLine : SelEndLine;
  Integer& earlyOffset = forward ? SelStartOffset : SelEndOffset;
  Integer& lateLine = forward ? SelEndLine : SelStartLine;
  Integer& lateOffset = forward ? SelEndOffset : SelStartOffset;
  Integer first = 0, last = 0;
  GetWrappedLineRange(earlyLine, first, last);
  earlyLine = first;
  earlyOffset = GetLineStartOffset(first);
  GetWrappedLineRange(lateLine, first, last);
  lateLine = last;
  lateOffset = GetLineEndOffset(last);
}

void TkxCusRichValue::ExpandSelectionToParas(bool onlyIfSpans) {
  if (SelStartLine < 0 || SelEndLine < 0) return;
  // A bare caret is not widened to its paragraph. With onlyIfSpans, neither is a selection that
  // stays within one paragraph.
  if (SelStartLine == SelEndLine && SelStartOffset == SelEndOffset) return;
  if (onlyIfSpans && !SelectionSpansParas()) return;
  const bool forward = IsSelectionForward();
  Integer& earlyLine = forward ? SelStartLine : SelEndLine;
  Integer& earlyOffset = forward ? SelStartOffset : SelEndOffset;
  Integer& lateLine = forward ? SelEndLine : SelStartLine;
  Integer& lateOffset = forward ? SelEndOffset : SelStartOffset;
  while (earlyLine > 0 && !IsParaStartLine(earlyLine)) --earlyLine;
  earlyOffset = GetLineStartOffset(earlyLine);
  while (!IsParaEndLine(lateLine)) ++lateLine;
  lateOffset = GetLineEndOffset(lateLine);
}

// Finds the word around a position, in offsets relative to the draw line, with end just after the
// last character. The search stays within this draw line, so a word split by wrapping yields only
// its part here. On false, start and end are untouched.
bool TkxCusRichValue::GetWordBoundsAt(Integer line, Integer offset, Integer& start, Integer& end) {
  if (line < 0 || line >= Lines.Count()) return false;
  const TCanvasLine* l = Lines[line];
  if (!IsTextItem(l->ItemNo) || l->Length == 0) return false;
  const AnsiString& text = GetItemText(l->ItemNo);
  const Integer options = GetItemOptions(l->ItemNo);
  const Integer first = l->Offset, lastChar = l->Offset + l->Length - 1;
  const Integer at = l->Offset + offset - 1;  // the character after the position
  // The position needs a character of this line on both sides, so the very start and end of the
  // line give false. The next test requires both to be word characters: the edge of a word is not
  // inside it.
  if (at - 1 < first || at > lastChar) return false;
  if (IsDelimiterAt(text, at - 1, options) || IsDelimiterAt(text, at, options)) return false;
  Integer s = at - 1, e = at;
  while (s > first && !IsDelimiterAt(text, s - 1, options)) --s;
  while (e < lastChar && !IsDelimiterAt(text, e + 1, options)) ++e;
  // Worked example: a line with Offset 11 and Length 7 holds "the cat", and offset 6 lies between
  // "c" and "a". Then at is 16, s stops at 15 and e at 17, giving start 5 and end 8.
  start = s - l->Offset + 1;
  end = e - l->Offset + 2;
  return true;
}

// Backwards puts the moving end before the text, where an upward search resumes. A match at offset
// 4 of length 3 is then selected from 7 to 4, and the next search up covers characters 1 to 3.
void TkxCusRichValue::SelectInLine(Integer item, Integer offset, bool backwards, Integer length) {
  if (backwards)
    SetSelectionItemRange(item, offset + length, item, offset);
  else
    SetSelectionItemRange(item, offset, item, offset + length);
  if (SelStartLine >= 0) {
    // The earlier line is scrolled to, whichever way the selection runs.
    const Integer line = std::min(SelStartLine, SelEndLine);
    TCanvasLine* l = Lines[line];
    ScrollIntoView(l->Left, l->Top, l->Height, l->Width);
  }
  RefreshHost();
  NormalizeCaret(0);
  DoSelectionChanged();
}

void* TkxCusRichValue::GetSelectedObject() {
  if (auto* sub = dynamic_cast<TkxCusRichValue*>(GetActiveSubValue()))
    if (sub != this) return sub->GetSelectedObject();
  if (SelStartLine < 0 || SelEndLine < 0) return nullptr;
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetSelectionItemRange(si, so, ei, eo, true);
  auto startOffsetOf = [this](Integer i) { return IsTextItem(i) ? 1 : 0; };
  Integer k = -1;
  // An item that is not text has offset 0 before it and 1 after it, but a neighbour's edge denotes
  // the same place. For a picture as item 4, the range may start at (4, 0) or the end of item 3,
  // and finish at (4, 1) or the start of item 5; the four branches are these combinations.
  if (si == ei && so == 0 && eo == 1 && !IsTextItem(si))
    k = si;
  else if (ei == si + 1 && so == GetItemEndOffset(si) && eo == 1 && !IsTextItem(ei))
    k = ei;
  else if (ei == si + 1 && so == 0 && !IsTextItem(si) && eo == startOffsetOf(ei))
    k = si;
  else if (ei == si + 2 && so == GetItemEndOffset(si) && eo == startOffsetOf(ei))
    k = si + 1;
  // The last branch does not test the middle item, so a text item selected from neighbour to
  // neighbour is turned away here.
  if (k < 0 || IsTextItem(k)) return nullptr;
  return GetItem(k)->GetGraphic();
}

// Depth-first search that stops at the first owner found. A control inside a nested document is
// selected in that document, and the enclosing ones keep their own selection.
bool TkxCusRichValue::SelectItemOfControl(const TControl* control) {
  for (Integer i = 0; i < ItemCount(); ++i) {
    TCusDocElement* item = GetItem(i);
    if (item->OwnsControl(control)) {
      // The selection is set on the value meant for editing, which may be another object than this
      // one; the index i found here is used there unchanged.
      auto* doc = dynamic_cast<TkxCusRichValue*>(GetValueForEditing());
      if (!doc) doc = this;
      doc->SetSelectionItemRange(i, 0, i, 1);
      doc->RefreshHost();
      return true;
    }
    std::vector<TkxCustomValue*> children;
    item->CollectSubValues(children);
    for (TkxCustomValue* child : children)
      if (auto* c = dynamic_cast<TkxCusRichValue*>(child))
        if (c != this && c->SelectItemOfControl(control)) return true;
  }
  return false;
}

void TkxCusRichValue::GetOutputRange(Integer kind, Integer& first, Integer& last,
                                     Integer& firstOffset, Integer& lastOffset,
                                     TkxCustomValue*& firstInner, TkxCustomValue*& lastInner) {
  // Only kind 1 with a selection set is limited to it; everything else gets the base class range.
  // The selection is returned in document order even when it was made backwards, and without inner
  // values.
  if (kind != 1 || SelStartLine < 0 || SelEndLine < 0) {
    TkxCustomValue::GetOutputRange(kind, first, last, firstOffset, lastOffset, firstInner,
                                   lastInner);
    return;
  }
  firstInner = lastInner = nullptr;
  GetSelectionItemRange(first, firstOffset, last, lastOffset, true);
}

}  // namespace kx
