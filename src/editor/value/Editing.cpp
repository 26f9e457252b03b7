// Typing, deleting the selection, Delete, Backspace and Enter.
// Each operation checks the protection of the place first, opens its undo step, changes the
// items only through the recorded primitives, lays out as little as it can and puts the caret
// back. Refusals beep.
#include <algorithm>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/ItemStart.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// After the last character of a text item; 1 after a non-text item.
Integer EndOffset(TDocValue& v, Integer item) {
  return v.IsTextItem(item) ? v.GetItemEndOffset(item) : 1;
}

}  // namespace

void TDocValue::RefuseEdit() {
  Beep();
  UndoList->DropEmptyStep();
}

// Protection -------------------------------------------------------------------------------------

bool TDocValue::IsItemProtected(Integer itemNo, Word option) {
  TFormat* sheet = GetStyle();
  if (!sheet || option > 0x8000 || itemNo < 0 || itemNo >= ItemCount()) return false;
  TCusDocElement* item = GetItem(itemNo);
  Integer style = -1;
  if (IsTextItem(itemNo)) {
    style = GetItemStyle(itemNo);
  } else {
    if (option == doKillDelete)
      if (auto* n = dynamic_cast<TKxNonStringEle*>(item); n && n->Unremovable) return true;
    style = item->GetTextStyleNo();
    if (style < 0) return false;
    style = ResolveStyleNo(style, item->ParaNo);
  }
  if (style < 0 || style >= sheet->kxTextFormats.Count()) return false;
  return (sheet->kxTextFormats.GetItem(style)->Protection & option) != 0;
}

bool TDocValue::ParaHasOption(Integer paraNo, Byte option) {
  TFormat* sheet = GetStyle();
  if (!sheet || paraNo < 0 || paraNo >= sheet->kxSegFormats.Count()) return false;
  return (sheet->kxSegFormats.GetItem(paraNo)->kxDocOptions & option) != 0;
}

bool TDocValue::IsItemParaReadOnly(Integer itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) return false;
  return ParaHasOption(GetItemParaNo(itemNo), saNoE);
}

bool TDocValue::IsInsertAfterItemProtected(Integer itemNo, bool silent) {
  bool result = false;
  if (ItemCount() == 0) return false;
  if (itemNo < 0) result = IsItemProtected(0, doInsBegin);
  else if (itemNo >= ItemCount() - 1) result = IsItemProtected(ItemCount() - 1, doInsTail);
  else result = IsItemProtected(itemNo, doInsSegment) && IsItemProtected(itemNo + 1, doInsSegment);
  if (result && !silent) Beep();
  return result;
}

bool TDocValue::CanInsertTextAt(Integer itemNo, Integer offset) {
  if (IsItemParaReadOnly(itemNo)) return false;
  if (offset <= StartOffset(*this, itemNo)) return !IsInsertAfterItemProtected(itemNo - 1, true);
  if (offset < EndOffset(*this, itemNo)) return !IsItemProtected(itemNo, doTexting);
  return !IsInsertAfterItemProtected(itemNo, true);
}

bool TDocValue::HasKeepCheckpoint(Integer itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) return false;
  TkxExamFlag* cp = GetItem(itemNo)->Checkpoint;
  return cp && cp->Persist;
}

bool TDocValue::ParaHasKeepCheckpoint(Integer itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) return false;
  Integer a = GetParaFirstItem(itemNo);
  for (Integer i = a; i < ItemCount() && (i == a || !ItemStartsParagraph(i)); ++i)
    if (HasKeepCheckpoint(i)) return true;
  return false;
}

bool TDocValue::RescueKeepCheckpoint(Integer itemNo, bool forceBack) {
  if (!HasKeepCheckpoint(itemNo)) return true;
  if (!forceBack && itemNo + 1 < ItemCount() && !ItemStartsParagraph(itemNo + 1) &&
      !HasKeepCheckpoint(itemNo + 1)) {
    if (GetItem(itemNo + 1)->Checkpoint) RemoveCheckpoint(itemNo + 1);
    MoveCheckpoint(itemNo, itemNo + 1);
    return true;
  }
  if (itemNo > 0 && !ItemStartsParagraph(itemNo) && !HasKeepCheckpoint(itemNo - 1)) {
    if (GetItem(itemNo - 1)->Checkpoint) RemoveCheckpoint(itemNo - 1);
    MoveCheckpoint(itemNo, itemNo - 1);
    return true;
  }
  return false;
}

bool TDocValue::IsCaretAtParaStart() {
  const Integer item = GetCurItemNo(), off = GetCurItemOffset();
  if (item < 0 || !IsCaretOnFirstStop() || off > StartOffset(*this, item)) return false;
  if (item > 0 && GetItemStyle(item - 1) == kxsListMarker) return true;
  return ItemStartsLine(item) || GetItem(item)->GetLineBreakBefore();
}

bool TDocValue::IsCaretAtParaEnd() {
  const Integer item = GetCurItemNo(), off = GetCurItemOffset();
  if (item < 0 || !IsCaretOnLastStop() || off < EndOffset(*this, item)) return false;
  return item + 1 >= ItemCount() || !GetItem(item + 1)->GetContinuesPrev();
}

// Layout and caret after an edit ---------------------------------------------------------------

void TDocValue::GetCaretParaLines(Integer& firstLine, Integer& lastLine) {
  firstLine = lastLine = -1;
  if (Lines.Count() == 0) return;
  // The caret's line always counts, and the selection's lines only widen the range: they can be
  // stale (Shift at a line end leaves an empty selection whose lines stay after the caret moved on
  // without Shift; a double click on a picture leaves them when the selection collapses), and the
  // edit is at the caret.
  Integer a = std::clamp(CurLine, 0, Lines.Count() - 1), b = a;
  if (SelStartLine >= 0 && SelEndLine >= 0) {
    a = std::min({a, SelStartLine, SelEndLine});
    b = std::max({b, SelStartLine, SelEndLine});
  }
  b = std::min(b, Lines.Count() - 1);
  Integer f = a, l = b, x = 0;
  GetWrappedLineRange(a, f, x);
  GetWrappedLineRange(b, x, l);
  GetParaLineRange(f, l, lastLine, firstLine);
}

void TDocValue::ReformatAfterEdit(bool needFull, Integer firstLine, Integer countDelta,
                                  Integer lastLine) {
  TCanvas* canvas = GetCanvas();
  if (!canvas || !GetStyle()) return;
  bool full = firstLine < 0 || Lines.Count() == 0 || ItemCount() == 0;
  if (needFull && !full) {
    TDeviceScale scale;
    GetDeviceResolution(*canvas, scale);
    full = CalcDocMinWidth(scale, *canvas) != MinTextWidth;
  }
  if (full) {
    TRichEditValue::Format(false, true, 0, 0, false, nullptr, 0, true);
    RefreshHost();
    return;
  }
  ReformatLines(firstLine, std::min(lastLine, Lines.Count() - 1), 0, countDelta);
  RefreshHost();
}

void TDocValue::PlaceCaret(Integer itemNo, Integer offset) {
  if (ItemCount() == 0) return;
  itemNo = std::clamp(itemNo, 0, ItemCount() - 1);
  if (GetItemStyle(itemNo) == kxsListMarker && itemNo + 1 < ItemCount()) {
    ++itemNo;
    offset = StartOffset(*this, itemNo);
  }
  Integer line = -1, lineOffset = 0;
  ItemToLinePos(itemNo, offset, lineOffset, line);
  if (line < 0) return;
  Deselect(nullptr, false);
  CurLine = line;
  BuildCaretStopsAt(lineOffset);
  UpdateCaret(true, false, true);
}

void TDocValue::ApplyCaretParaStyle(Integer paraNo) {
  TFormat* sheet = GetStyle();
  const Integer item = GetCurItemNo(), offset = GetCurItemOffset();
  if (item < 0 || !sheet || paraNo < 0 || paraNo >= sheet->kxSegFormats.Count()) return;
  Integer a = 0, b = 0;
  GetParaBounds(item, item, a, b);
  bool differs = false;
  for (Integer i = a; i <= b && !differs; ++i) differs = GetItem(i)->ParaNo != paraNo;
  if (!differs) return;
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  bool nf = false;
  if (!SetParaRange(a, b, nf, paraNo)) return;
  ReformatAfterEdit(nf, firstLine, 0, lastLine);
  PlaceCaret(item, offset);
}

// Typing -----------------------------------------------------------------------------------------

bool TDocValue::InsertTypedText(const AnsiString& text) {
  if (!GetStyle() || ActiveItem || !CanDeleteSelection() || text.empty()) {
    Beep();
    return false;
  }
  EnsureFirstItem();
  const Integer item = GetCurItemNo(), pos = GetCurItemOffset();
  if (item < 0) return false;
  if (IsItemParaReadOnly(item)) {
    Beep();
    return false;
  }
  const Integer curStyle = ResolveStyleNo(CurTextStyle, GetItemParaNo(item));
  Integer target = -1, at = 0;
  if (IsTextItem(item) && GetItemStyle(item) == curStyle) {
    target = item;
    at = pos;
  } else if (pos >= EndOffset(*this, item)) {
    if (item + 1 < ItemCount() && GetItem(item + 1)->GetContinuesPrev() && IsTextItem(item + 1) &&
        GetItemStyle(item + 1) == curStyle) {
      target = item + 1;
      at = 1;
    }
  }
  // Any other place (a non-text item, an item of another style) gets a new item; so do the
  // characters "(", "!", "#", "$", "%", "&" and "+", which would otherwise be lost here.
  if (target >= 0) {
    const bool atEdge = at <= 1 || at >= EndOffset(*this, target);
    if (IsItemProtected(target, doAddTwo) || (IsItemProtected(target, doTexting) && atEdge)) {
      target = -1;
    } else if (IsItemProtected(target, doTexting)) {
      Beep();
      return false;
    }
  }
  if (target < 0) {
    TCusPageWeaver* e = GetPageWeaver();
    if (e && !e->CanChange(true)) return false;
    BeginUndoStep(kxukInsert, true);
    AnsiString t = text;
    if (!InsertNewTextItem(t, CurTextStyle, true, false)) {
      UndoList->DropEmptyStep();
      return false;
    }
    NotifyChange(true);
    return true;
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  // An empty paragraph takes the current paragraph style with its first character (the style
  // chosen while the caret stood in it).
  if (GetItemText(target).empty() && ItemStartsParagraph(target) && CurParaStyle >= 0 &&
      GetStyle() && CurParaStyle < GetStyle()->kxSegFormats.Count())
    GetItem(target)->ParaNo = CurParaStyle;
  const Integer flags = GetItemOptions(target);
  const Integer chars = RawTextLength(text, flags);
  if (chars == 1 && UndoList->GroupDepth <= 0) {
    // One typing position: the typing record describes it. (Inside a command's step, typing
    // over a selection, the character is an insertion of that step: a typing step stands alone.)
    UndoList->AddTypedChar(target, at, (flags & kxioUnicode) != 0);
    AnsiString s = GetItemText(target);
    RawTextInsert(text, s, at, flags);
    DoItemAction(kxiaTextModified, GetItem(target), s);
    SetItemText(target, s);
  } else {
    // A double-byte character of a non-Unicode style: one step that takes the whole character.
    // A step of a command (typing over a selection) takes it in.
    BeginUndoStep(kxukTyping, false);
    InsertText(target, at, text);
  }
  ReformatAfterEdit(GetItemParaMinWidth(target) > MinTextWidth, firstLine, 0, lastLine);
  PlaceCaret(target, at + chars);
  NotifyChange(true);
  return true;
}

bool TDocValue::InsertTab() {
  TCusPageWeaver* e = GetPageWeaver();
  if (ActiveItem || (e && !e->CanChange(true))) return false;
  BeginUndoStep(kxukInsert, true);
  TCusDocElement* tab = CreateDocItem(kxsTab, this);
  tab->SetTextStyleNo(CurTextStyle);
  tab->ParaNo = CurParaStyle;
  AnsiString text;
  if (!InsertItemAndFormat(tab, text, false, false)) {
    UndoList->DropEmptyStep();
    return false;
  }
  NotifyChange(true);
  return true;
}

bool TDocValue::InsertTypedChar(char ch, char lead) {
  if (!GetStyle() || ActiveItem || !CanDeleteSelection()) {
    Beep();
    return false;
  }
  AnsiString ansi;
  if (lead) ansi.push_back(lead);
  ansi.push_back(ch);
  const Integer item = GetCurItemNo();
  const Integer para = item >= 0 ? GetItemParaNo(item) : CurParaStyle;
  if (StyleIsUnicode(CurTextStyle, para)) return InsertTypedText(KeyboardAnsiToRawUnicode(ansi));
  return InsertTypedText(ansi);
}

bool TDocValue::IsAloneInLineRun(Integer itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) return false;
  const bool starts = !GetItem(itemNo)->GetContinuesPrev() ||
                      (itemNo > 0 && GetItemStyle(itemNo - 1) == kxsListMarker);
  return starts && !(itemNo + 1 < ItemCount() && GetItem(itemNo + 1)->GetContinuesPrev());
}

// Deletes item I whole and keeps its paragraph: a paragraph start hands its start (line and
// page break, paragraph style) to the item after it when that one continued its line; an item
// alone in its line run (after a list marker too) leaves an empty text item in its place, so that
// no paragraph vanishes and no marker stands alone; an item inside a line lets its neighbours
// join. CaretItem and CaretOffset receive the place where the item was.
void TDocValue::DeleteItemKeepingPara(Integer i, bool& needFull, Integer& caretItem,
                                      Integer& caretOffset) {
  TCusDocElement* it = GetItem(i);
  const bool startsPara = !it->GetContinuesPrev();
  const bool br = it->GetLineBreakBefore(), pb = it->GetPageBreakBefore();
  const Integer para = it->ParaNo;
  bool nf = false;
  if (IsAloneInLineRun(i)) {
    TCusDocElement* empty = MakeTextItem(IsTextItem(i) ? it->Tag : TkxTag(), para, br,
                                         !startsPara,
                                         IsTextItem(i) ? it->StyleNo : CurTextStyle);
    if (pb) empty->SetPageBreakBefore(true);
    TkxExamFlag* keep = it->Checkpoint ? CloneExamFlag(*it->Checkpoint, StringTags()) : nullptr;
    DeleteItem(i, nf);
    needFull = needFull || nf;
    AnsiString none;
    InsertItem(i, none, nf, false, empty);
    if (keep) AddCheckpoint(i, keep);
    caretItem = i;
    caretOffset = 1;
    return;
  }
  DeleteItem(i, nf);
  needFull = needFull || nf;
  if (startsPara) {
    SetContinuesLine(i, false, nf, para);
    if (br) SetLineBreak(i, true, nf);
    if (pb) SetPageBreak(i, true);
    caretItem = i;
    caretOffset = StartOffset(*this, i);
    return;
  }
  caretItem = i - 1;
  caretOffset = EndOffset(*this, i - 1);
  if (i < ItemCount() && GetItem(i)->GetContinuesPrev() &&
      CanJoinItems(i - 1, GetItem(i - 1), false, GetItem(i)))
    JoinWithNext(i - 1);
}

// Deleting the selection ---------------------------------------------------------------------------

bool TDocValue::CanDeleteSelection() {
  if (!SelectionExists(false, false)) {
    if (ActiveItem) return ActiveItem->HasInnerSelection() ? true : true;
    return true;
  }
  if (auto* sub = GetActiveSubValue(); sub && sub != this) {
    auto* d = dynamic_cast<TDocValue*>(sub);
    return d ? d->CanDeleteSelection() : false;
  }
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0) return true;
  for (Integer i = si + 1; i < ei; ++i)
    if (IsItemProtected(i, doKillDelete)) return false;
  auto partRefused = [&](Integer item, Integer from, Integer to) {
    const Integer s = StartOffset(*this, item), e = EndOffset(*this, item);
    if (from >= to || to <= s || from >= e) return false;
    const bool whole = from <= s && to >= e;
    if (!IsTextItem(item)) return IsItemProtected(item, doKillDelete);
    return (IsItemProtected(item, doKillDelete) && whole) ||
           (IsItemProtected(item, doTexting) && !whole);
  };
  if (si == ei) {
    if (partRefused(si, so, eo)) return false;
  } else if (partRefused(si, so, EndOffset(*this, si)) ||
             partRefused(ei, StartOffset(*this, ei), eo)) {
    return false;
  }
  if (IsItemParaReadOnly(si) && !(ItemStartsParagraph(si) && so <= StartOffset(*this, si)))
    return false;
  if (IsItemParaReadOnly(ei) && !(eo >= EndOffset(*this, ei) &&
                                  (ei + 1 >= ItemCount() || ItemStartsParagraph(ei + 1))))
    return false;
  if (ParaHasOption(CurParaStyle, saNoE)) return false;
  // A selection that crosses a paragraph start may not take a keep checkpoint after that start,
  // nor join the paragraph after it that holds one.
  Integer p = si + 1;
  while (p <= ei && !ItemStartsParagraph(p)) ++p;
  if (p <= ei)
    for (Integer k = p; k < ItemCount() && (k <= ei || !ItemStartsParagraph(k)); ++k)
      if (HasKeepCheckpoint(k)) return false;
  // A keep checkpoint that goes with its item in the first paragraph must find a place there.
  Integer from = -1, to = -1;
  return !GetDeletionRange(si, so, ei, eo) || PlanKeepCheckpointMove(si, so, ei, eo, from, to);
}

bool TDocValue::GetDeletionRange(Integer& si, Integer& so, Integer& ei, Integer& eo) {
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0 || si >= ItemCount() || ei >= ItemCount()) return false;
  // A start before the first character of a continuing item is the end of the item before.
  if (si > 0 && so <= StartOffset(*this, si) && GetItem(si)->GetContinuesPrev() && si < ei) {
    --si;
    so = EndOffset(*this, si);
  }
  if (GetItemStyle(si) == kxsListMarker && si + 1 < ItemCount()) {
    ++si;
    so = StartOffset(*this, si);
  }
  // An end after a list marker is the start of its paragraph's text; one before it the end of
  // the item before.
  if (GetItemStyle(ei) == kxsListMarker && eo >= 1 && ei + 1 < ItemCount()) {
    ++ei;
    eo = StartOffset(*this, ei);
  } else if (GetItemStyle(ei) == kxsListMarker && ei > si) {
    --ei;
    eo = EndOffset(*this, ei);
  }
  return true;
}

bool TDocValue::PlanKeepCheckpointMove(Integer si, Integer so, Integer ei, Integer eo,
                                       Integer& from, Integer& to) {
  from = to = -1;
  const bool firstGoes = so <= StartOffset(*this, si);
  const bool lastGoes = eo >= EndOffset(*this, ei);
  if (si == ei) {
    // One item: only one that goes whole takes its mark along, and one alone in its line run
    // leaves an empty item that keeps it.
    if (!firstGoes || !lastGoes || !HasKeepCheckpoint(si) || IsAloneInLineRun(si)) return true;
    if (!ItemStartsParagraph(si) && !HasKeepCheckpoint(si - 1)) {
      to = si - 1;
    } else if (si + 1 < ItemCount() && !ItemStartsParagraph(si + 1) &&
               !HasKeepCheckpoint(si + 1)) {
      to = si + 1;
    } else {
      return false;
    }
    from = si;
    return true;
  }
  Integer p = si + 1;  // the first paragraph start in the range (after Ei: none)
  while (p <= ei && !ItemStartsParagraph(p)) ++p;
  // The keep checkpoints of items that go whole before it; later ones refuse the deletion.
  Integer own = -1;
  for (Integer k = firstGoes ? si : si + 1; k < p && k <= ei; ++k) {
    if ((k == si && !firstGoes) || (k == ei && !lastGoes) || !HasKeepCheckpoint(k)) continue;
    if (own >= 0) return false;  // one place for two of them
    own = k;
  }
  // The item that stays before the deleted part: the first item's head; else the item whose line
  // the first item continued; else (the paragraph's first item goes) what takes the first item's
  // place: the rest of the last item or the item that continued its line, which the first item's
  // own rescue reaches, or an empty item that keeps the checkpoint.
  Integer host = -1;
  if (!firstGoes) {
    host = si;
  } else if (!ItemStartsParagraph(si)) {
    host = si - 1;
  } else if (!lastGoes) {
    host = ei;
  } else if (ei + 1 < ItemCount() && !ItemStartsParagraph(ei + 1)) {
    host = ei + 1;
  }
  if (own < 0) return true;
  if (host >= 0 && host != own && HasKeepCheckpoint(host)) return false;
  // A first item that keeps its head is joined with the rest of the last one: that rest may not
  // bring a second keep checkpoint.
  if (host == si && p > ei && !lastGoes && HasKeepCheckpoint(ei)) return false;
  if (own == si) return true;  // the first item's own rescue moves it
  from = own;
  to = firstGoes && ItemStartsParagraph(si) ? si : host;
  return true;
}

bool TDocValue::DeleteSelection() {
  if (!SelectionExists(false, false)) {
    // A block of table cells: the item empties what it may, or refuses as a whole.
    if (ActiveItem && ActiveItem->HasInnerSelection() && !ActiveItem->ClearInnerSelection()) {
      Beep();
      return false;
    }
    return true;
  }
  if (!CanDeleteSelection() || (GetActiveSubValue() && GetActiveSubValue() != this)) {
    Beep();
    return false;
  }
  const TEditStepScope step(*this, kxukDelete);
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetDeletionRange(si, so, ei, eo);
  // A keep checkpoint of an item that goes whole moves to the item before the deleted part.
  Integer keepFrom = -1, keepTo = -1;
  if (!PlanKeepCheckpointMove(si, so, ei, eo, keepFrom, keepTo)) {
    RefuseEdit();
    return false;
  }
  Deselect(nullptr, false);
  if (keepFrom >= 0) MoveCheckpoint(keepFrom, keepTo);
  // The lists whose markers go: their numbers after the range change.
  TkxIntList lists;
  for (Integer i = si; i <= ei; ++i) NoteMarkerList(i, lists);
  const Integer before = ItemCount();
  bool nf = false, full = false;
  Integer caretItem = si, caretOffset = so;
  if (si == ei) {
    const bool whole = so <= StartOffset(*this, si) && eo >= EndOffset(*this, si);
    if (whole && !(IsTextItem(si) && IsAloneInLineRun(si))) {
      // Its keep checkpoint has moved already, or goes to the empty item that takes its place.
      DeleteItemKeepingPara(si, full, caretItem, caretOffset);
    } else if (IsTextItem(si)) {
      DeleteText(si, so, eo - so);
      caretItem = si;
      caretOffset = so;
    }
  } else {
    // The last item: its head goes, or all of it.
    if (eo >= EndOffset(*this, ei)) {
      DeleteItem(ei, nf);
      full = full || nf;
    } else {
      if (IsTextItem(ei) && eo > 1) DeleteText(ei, 1, eo - 1);
      if (!GetItem(ei)->GetContinuesPrev()) SetContinuesLine(ei, true, nf, -1);
    }
    if (ei - 1 >= si + 1) DeleteItemRange(si + 1, ei - 1, nf);
    full = full || nf;
    // The first item: its tail goes, or all of it.
    if (so <= StartOffset(*this, si)) {
      // Its keep checkpoint goes to the item before (as planned) or after it, or, when it is left
      // alone in its line run, to the empty item that takes its place.
      if (!IsAloneInLineRun(si)) RescueKeepCheckpoint(si, GetItem(si)->GetContinuesPrev());
      DeleteItemKeepingPara(si, full, caretItem, caretOffset);
    } else {
      if (IsTextItem(si)) DeleteText(si, so, -1);
      caretItem = si;
      caretOffset = so;
    }
  }
  // The caret item and the one after it become one when they can.
  caretItem = std::clamp(caretItem, 0, ItemCount() - 1);
  if (caretItem + 1 < ItemCount() &&
      CanJoinItems(caretItem, GetItem(caretItem), false, GetItem(caretItem + 1)) &&
      !IsItemProtected(caretItem + 1, doSegments)) {
    if (GetItemTextLength(caretItem) == 0 && !GetItem(caretItem)->StartsParagraph() == false &&
        caretOffset <= 1)
      caretOffset = 1;
    JoinWithNext(caretItem);
  }
  ReformatAfterEdit(full, firstLine, ItemCount() - before, lastLine);
  PlaceCaret(caretItem, caretOffset);
  // The joined paragraph is one paragraph in the style of the caret's.
  caretItem = std::clamp(caretItem, 0, ItemCount() - 1);
  ApplyCaretParaStyle(GetItemParaNo(caretItem));
  RenumberListsAfter(GetCurItemNo(), lists);
  NotifyChange(true);
  DoSelectionChanged();
  return true;
}

// Delete and Backspace ---------------------------------------------------------------------------

void TDocValue::DeleteBackward(bool ctrl, bool fromDelete) {
  (void)fromDelete;  // Delete and Backspace both take the whole character before the caret
  EnsureFirstItem();
  Integer item = GetCurItemNo(), q = GetCurItemOffset();
  if (item < 0) return;
  if (IsItemParaReadOnly(item)) {
    Beep();
    return;
  }
  // The start of an item that continues the line: the character before is the end of the item
  // before.
  if (q <= StartOffset(*this, item) && item > 0 && GetItem(item)->GetContinuesPrev() &&
      GetItemStyle(item - 1) != kxsListMarker) {
    --item;
    q = EndOffset(*this, item);
  }
  const bool atParaStart = q <= StartOffset(*this, item) &&
                           (!GetItem(item)->GetContinuesPrev() ||
                            (item > 0 && GetItemStyle(item - 1) == kxsListMarker));
  if (atParaStart && item == 0 && !GetItem(0)->GetPageBreakBefore()) return;
  // A table or rule fills its line and joins no paragraph: at the start of one, or of a line
  // after one (unless the caret's item is an empty paragraph, which goes), the caret only moves
  // back, as Delete before either moves on. An empty item that another item follows on its line
  // stays, so its line never joins the table's.
  const bool emptyPara = IsTextItem(item) && GetItemTextLength(item) == 0 &&
                         !(item + 1 < ItemCount() && GetItem(item + 1)->GetContinuesPrev());
  if (atParaStart && item > 0 &&
      (GetItem(item)->QueryFlag(0) || (GetItem(item - 1)->QueryFlag(0) && !emptyPara))) {
    CaretLeft(false, false);
    return;
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  const Integer before = ItemCount();
  bool nf = false;
  Integer caretItem = item, caretOffset = q;
  TkxIntList lists;  // the lists whose markers went: their numbers after the caret change
  TCusPageWeaver* e = GetPageWeaver();
  auto refuse = [&] { RefuseEdit(); };
  const TEditStepScope step(*this, kxukDelete);
  if (atParaStart) {
    Integer a = item;
    if (GetItem(a)->GetPageBreakBefore() ||
        (a > 0 && GetItemStyle(a - 1) == kxsListMarker && GetItem(a - 1)->GetPageBreakBefore())) {
      if (e && !e->CanChange(true)) return;
      SetPageBreak(a, false);
    } else if (a > 0 && GetItemStyle(a - 1) == kxsListMarker) {
      // The marker goes; the paragraph keeps its text and becomes a plain paragraph. A keep
      // checkpoint on the marker moves to that text.
      if (IsItemProtected(a - 1, doKillDelete) || !RescueKeepCheckpoint(a - 1, false))
        return refuse();
      TCusDocElement* m = GetItem(a - 1);
      const bool br = m->GetLineBreakBefore(), pb = m->GetPageBreakBefore();
      const Integer para = m->ParaNo;
      NoteMarkerList(a - 1, lists);
      DeleteItem(a - 1, nf);
      --a;
      SetContinuesLine(a, false, nf, para);
      if (br) SetLineBreak(a, true, nf);
      if (pb) SetPageBreak(a, true);
      caretItem = a;
      caretOffset = StartOffset(*this, a);
    } else if (IsTextItem(a) && GetItemTextLength(a) == 0 &&
               !(a + 1 < ItemCount() && GetItem(a + 1)->GetContinuesPrev())) {
      if (IsItemProtected(a, doKillDelete) || HasKeepCheckpoint(a)) return refuse();
      DeleteItem(a, nf);
      caretItem = a - 1;
      caretOffset = EndOffset(*this, a - 1);
    } else if (IsTextItem(a - 1) && GetItemTextLength(a - 1) == 0 &&
               !GetItem(a - 1)->GetContinuesPrev()) {
      const Integer b = a - 1;
      if (IsItemProtected(b, doKillDelete) || IsItemParaReadOnly(b) || ParaHasKeepCheckpoint(b))
        return refuse();
      TCusDocElement* bi = GetItem(b);
      const bool br = bi->GetLineBreakBefore(), pb = bi->GetPageBreakBefore();
      DeleteItem(b, nf);
      a = b;
      bool wide = nf;
      SetLineBreak(a, br, nf);
      wide = wide || nf;
      // The empty line was a soft line of the paragraph before: the caret's paragraph takes its
      // place and becomes part of that paragraph, in its style (recorded, so undo gives the
      // style back with the line).
      if (br && a > 0) SetParaRange(a, GetLineRunEnd(a), nf, GetItemParaNo(a - 1));
      nf = wide || nf;
      if (pb) SetPageBreak(a, true);
      caretItem = a;
      caretOffset = StartOffset(*this, a);
    } else {
      if (IsItemParaReadOnly(a - 1) || IsItemProtected(a, doSegments) || ParaHasKeepCheckpoint(a))
        return refuse();
      const Integer joinAt = EndOffset(*this, a - 1);
      SetContinuesLine(a, true, nf, -1);
      caretItem = a - 1;
      caretOffset = joinAt;
      if (CanJoinItems(a - 1, GetItem(a - 1), false, GetItem(a))) JoinWithNext(a - 1);
      else {
        caretItem = a;
        caretOffset = StartOffset(*this, a);
      }
    }
  } else {
    // Inside a paragraph: the characters (or the non-text item) before the caret.
    if (!IsTextItem(item)) {
      // An item alone in its line run leaves an empty item that keeps its checkpoint.
      if (IsItemProtected(item, doKillDelete) ||
          (!IsAloneInLineRun(item) && !RescueKeepCheckpoint(item, false)))
        return refuse();
      DeleteItemKeepingPara(item, nf, caretItem, caretOffset);
    } else {
      // Back to the start of the word with Ctrl: the editor's delimiter text is empty, so that
      // is the start of the item's text. Otherwise the whole character before the caret (both
      // bytes of a double-byte one, a surrogate pair, a combining sequence), also when Delete
      // put the caret after the character it removes.
      Integer p = ctrl ? 1 : PrevCharOffset(item, q);
      p = std::max(p, 1);
      const Integer n = q - p;
      const Integer len = GetItemTextLength(item);
      if (n >= len) {
        if (IsItemProtected(item, doKillDelete)) return refuse();
        if (IsAloneInLineRun(item)) {
          DeleteText(item, 1, -1);
          caretItem = item;
          caretOffset = 1;
        } else {
          if (!RescueKeepCheckpoint(item, false)) return refuse();
          DeleteItemKeepingPara(item, nf, caretItem, caretOffset);
        }
      } else {
        if (IsItemProtected(item, doTexting)) return refuse();
        if (e && !e->CanChange(true)) return;
        DeleteText(item, p, n);
        caretItem = item;
        caretOffset = p;
      }
    }
  }
  ReformatAfterEdit(nf, firstLine, ItemCount() - before, lastLine);
  PlaceCaret(caretItem, caretOffset);
  RenumberListsAfter(caretItem, lists);
}

void TDocValue::DeleteForward(bool ctrl) {
  EnsureFirstItem();
  const Integer item = GetCurItemNo(), q = GetCurItemOffset();
  if (item < 0) return;
  if (IsItemParaReadOnly(item)) {
    Beep();
    return;
  }
  const bool atItemEnd = q >= EndOffset(*this, item);
  const bool nextContinues = item + 1 < ItemCount() && GetItem(item + 1)->GetContinuesPrev();
  // An empty item that continues the line holds no character: the one after the caret lies
  // beyond it, so Delete goes on from the empty item's end (a Backspace placed at its start
  // would take the character before the caret).
  if (atItemEnd && nextContinues && IsTextItem(item + 1) && GetItemTextLength(item + 1) == 0) {
    PlaceCaret(item + 1, EndOffset(*this, item + 1));
    if (GetCurItemNo() == item + 1) {
      DeleteForward(ctrl);
      return;
    }
    PlaceCaret(item, q);
  }
  if (!atItemEnd || nextContinues) {
    // Inside the paragraph: the character after the caret is the one before the next stop.
    Integer target = item, to = 0;
    // NextCharOffset steps over a whole character: a double-byte one of the code page, a
    // surrogate pair or a combining sequence.
    if (!atItemEnd) {
      to = IsTextItem(item) ? NextCharOffset(item, q) : 1;
    } else {
      target = item + 1;
      to = IsTextItem(target) ? NextCharOffset(target, 1) : 1;
    }
    PlaceCaret(target, std::min(to, EndOffset(*this, target)));
    // Ctrl changes nothing for Delete: the one character after the caret goes.
    (void)ctrl;
    DeleteBackward(false, true);
    return;
  }
  // At the end of a paragraph: the next paragraph joins this one.
  if (item + 1 >= ItemCount()) {
    // The last item: an empty last paragraph goes.
    if (item > 0 && IsTextItem(item) && GetItemTextLength(item) == 0) DeleteBackward(false, true);
    return;
  }
  const Integer j = item + 1;
  if (GetItem(item)->QueryFlag(0) ||
      (GetItem(j)->QueryFlag(0) && !(IsTextItem(item) && GetItemTextLength(item) == 0))) {
    CaretRight(false, false);
    return;
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  const Integer before = ItemCount();
  bool nf = false;
  Integer caretItem = item, caretOffset = q;
  TkxIntList lists;  // the lists whose markers went: their numbers after the caret change
  bool joined = false;  // paragraphs were joined: the caret's paragraph gets one style
  const TEditStepScope step(*this, kxukDelete);
  const bool afterMarker = item > 0 && GetItemStyle(item - 1) == kxsListMarker;
  // An empty caret item that is its paragraph (alone, or on a list marker's line); one that
  // continues a line (after a tab or picture) is joined as any line end is, and so is one on a
  // marker's line whose paragraph goes on after a line break: the marker stays.
  if (IsTextItem(item) && GetItemTextLength(item) == 0 &&
      (!GetItem(item)->GetContinuesPrev() || (afterMarker && ItemStartsParagraph(j)))) {
    // The empty caret item goes, and with it the list marker whose line it is.
    if (IsItemProtected(item, doKillDelete) || ParaHasKeepCheckpoint(item) ||
        (afterMarker && IsItemProtected(item - 1, doKillDelete)))
      return RefuseEdit();
    const bool br = GetItem(item)->GetLineBreakBefore();
    DeleteItem(item, nf);
    if (!br) SetLineBreak(item, false, nf);
    Integer place = item;
    if (afterMarker) {
      NoteMarkerList(item - 1, lists);
      DeleteItem(--place, nf);
    }
    caretItem = place;
    caretOffset = StartOffset(*this, place);
  } else if (IsTextItem(j) && GetItemTextLength(j) == 0 &&
             !(j + 1 < ItemCount() && GetItem(j + 1)->GetContinuesPrev())) {
    if (IsItemProtected(j, doKillDelete) || IsItemParaReadOnly(j) || ParaHasKeepCheckpoint(j))
      return RefuseEdit();
    DeleteItem(j, nf);
    joined = true;
  } else {
    if (IsItemParaReadOnly(j) || IsItemProtected(j, doSegments) || ParaHasKeepCheckpoint(j) ||
        (GetItemStyle(j) == kxsListMarker && IsItemProtected(j, doKillDelete)))
      return RefuseEdit();
    SetContinuesLine(j, true, nf, -1);
    if (GetItemStyle(j) == kxsListMarker) {
      NoteMarkerList(j, lists);
      DeleteItem(j, nf);
      if (j < ItemCount() && !GetItem(j)->GetContinuesPrev()) SetContinuesLine(j, true, nf, -1);
    }
    if (j < ItemCount() && CanJoinItems(item, GetItem(item), false, GetItem(j))) JoinWithNext(item);
    joined = true;
  }
  ReformatAfterEdit(nf, firstLine, ItemCount() - before, lastLine);
  PlaceCaret(caretItem, caretOffset);
  if (joined) ApplyCaretParaStyle(CurParaStyle);
  RenumberListsAfter(caretItem, lists);
}

bool TDocValue::OpenParagraphAtCaret() {
  EnsureFirstItem();
  auto inEmptyParagraph = [this] {
    const Integer c = GetCurItemNo();
    return c >= 0 && IsTextItem(c) && GetItemTextLength(c) == 0 && IsCaretAtParaStart() &&
           IsCaretAtParaEnd();
  };
  if (GetCurItemNo() < 0) return false;
  if (inEmptyParagraph()) return true;
  if (!IsCaretAtParaStart()) {
    if (!InsertParagraphBreak(false, true)) return false;
    if (inEmptyParagraph()) return true;  // the caret was at the paragraph's end
  }
  // At the start of a paragraph with content: Enter puts an empty paragraph before it, at the
  // caret item's place, and the caret goes there.
  const Integer item = GetCurItemNo();
  if (!InsertParagraphBreak(false, true)) return false;
  PlaceCaret(item, 1);
  return true;
}

// The list marker that begins the paragraph of an item, or -1.
Integer TDocValue::ParaListMarker(Integer itemNo) {
  const Integer first = GetParaFirstItem(itemNo);
  return first >= 0 && first < ItemCount() && GetItemStyle(first) == kxsListMarker ? first : -1;
}

// Enter -----------------------------------------------------------------------------------------------

bool TDocValue::InsertParagraphBreak(bool lineBreak, bool noListEnd) {
  EnsureFirstItem();
  const Integer item = GetCurItemNo(), q = GetCurItemOffset();
  if (item < 0) return false;
  if (ParaHasOption(GetItemParaNo(item), saNoTwoL)) {
    Beep();
    return false;
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  const Integer before = ItemCount();
  // A paragraph that never wraps and is the document's widest: its parts may leave the document
  // narrower.
  const bool widest = ParaHasOption(GetItemParaNo(item), saOneL) &&
                      GetItemParaMinWidth(item) >= MinTextWidth;
  // A break refused on the way (a protected paragraph, a marker that starts no paragraph) leaves
  // no empty step, which an undo would be spent on.
  const TEditStepScope step(*this, kxukEnter);
  bool nf = false;
  TkxIntList lists;  // the lists that got a marker: their numbers after it change
  // A copy of the paragraph's list marker at Index starts a new paragraph of the list.
  // False when the marker is no paragraph's (one that begins a soft line): nothing is inserted.
  auto copyMarker = [&](Integer marker, Integer index) {
    if (!CopyListMarker(marker, index, true, nf)) return false;
    NoteMarkerList(index, lists);
    return true;
  };
  Integer caretItem = item;
  TFormat* sheet = GetStyle();
  const bool atEnd = IsCaretAtParaEnd();
  const bool atStart = !atEnd && IsCaretAtParaStart();
  if (atEnd || atStart) {
    if (IsItemProtected(item, doSegments)) {
      RefuseEdit();
      return false;
    }
    // Enter on an empty list item leaves the list, then adds the paragraph. An empty item on the
    // marker's line whose paragraph goes on after a line break is no empty item: the paragraph
    // is split there as any other.
    if (!lineBreak && !noListEnd && IsTextItem(item) && GetItemTextLength(item) == 0 && item > 0 &&
        GetItemStyle(item - 1) == kxsListMarker &&
        (item + 1 >= ItemCount() || ItemStartsParagraph(item + 1))) {
      // One undo step: the marker's deletion joins the step of this Enter.
      const TUndoGroupScope group(*this);
      DeleteBackward(false, false);
      return InsertParagraphBreak(false, true);
    }
    TCusDocElement* it = GetItem(item);
    if (atEnd && IsTextItem(item) && GetItemStyle(item) == CurTextStyle && sheet) {
      const Integer next = sheet->kxTextFormats.GetItem(CurTextStyle)->NextStyleNo;
      if (next >= 0 && next < sheet->kxTextFormats.Count()) SetCurTextStyle(next);
    }
    // The new paragraph takes the paragraph style's next style: at the paragraph's end when the
    // style names one, and always out of a read-only paragraph (style 0 when none is named), so
    // that what is typed next has a paragraph that takes it.
    if (!lineBreak && sheet && (item + 1 >= ItemCount() || !GetItem(item + 1)->GetLineBreakBefore())) {
      const Integer para = GetItemParaNo(item);
      const Integer next = para >= 0 && para < sheet->kxSegFormats.Count()
                               ? sheet->kxSegFormats.GetItem(para)->NextParaNo
                               : -1;
      if (IsItemParaReadOnly(item) || (atEnd && next >= 0)) {
        const Integer to = std::max(next, 0);
        if (to < sheet->kxSegFormats.Count()) SetCurParaStyle(to);
      }
    }
    Integer style = IsItemProtected(item, doTexting) &&
                            sheet->kxTextFormats.GetItem(CurTextStyle)->Protection & doTexting
                        ? 0
                        : CurTextStyle;
    // A paragraph begun after a link at its paragraph's end is no part of the link: it takes the
    // link's style without the link's look.
    if (atEnd && !lineBreak && sheet && sheet->kxTextFormats.GetItem(style)->Jump)
      style = sheet->kxTextFormats.FindOrAddLinkLook(style, false);
    const Integer para = lineBreak ? it->ParaNo : CurParaStyle;
    TCusDocElement* n = MakeTextItem(TkxTag(), para, false, false, style);
    if (style == it->StyleNo) {
      n->Tag = StrDupIf(it->Tag, StringTags());
      n->Hint = it->Hint;
    }
    AnsiString none;
    const Integer marker = lineBreak ? -1 : ParaListMarker(item);
    if (atEnd) {
      if (lineBreak) {
        n->SetLineBreakBefore(true);
      } else if (marker >= 0 && n->ParaNo == GetItemParaNo(marker) && copyMarker(marker, item + 1)) {
        // The new paragraph continues the list: a copy of the marker starts it.
        n->SetContinuesPrev(true);
        ++caretItem;
      }
      InsertItem(caretItem + 1, none, nf, false, n);
      ++caretItem;
    } else if (item > 0 && GetItemStyle(item - 1) == kxsListMarker && !ItemStartsLine(item)) {
      // At the start of a list paragraph (the caret on its marker's line: a marker alone on its
      // line is a paragraph of its own, and the caret's paragraph begins after it, as below)
      // the new empty item takes the marker's line: with a line
      // break the paragraph's text goes on on the next line, otherwise it goes on in a new list
      // paragraph behind a copy of the marker.
      n->ItemOptions = Byte(n->ItemOptions & kxioUnicode);
      n->SetContinuesPrev(true);
      n->ParaNo = GetItemParaNo(item - 1);
      InsertItem(item, none, nf, false, n);
      caretItem = item + 1;
      if (lineBreak) {
        SetContinuesLine(caretItem, false, nf, -1);
        SetLineBreak(caretItem, true, nf);
      } else if (copyMarker(item - 1, caretItem)) {
        ++caretItem;
      } else {
        // A marker of no list paragraph: the text goes on in a paragraph of its own.
        SetContinuesLine(caretItem, false, nf, -1);
      }
      // The checkpoint stays where it was in the text: on the new item.
      if (GetItem(caretItem)->Checkpoint) MoveCheckpoint(caretItem, item);
    } else {
      // At the paragraph start the new paragraph goes before it, with its page break.
      TCusDocElement* first = GetItem(item);
      if (lineBreak) {
        n->ItemOptions = Byte((n->ItemOptions & kxioUnicode) | (first->ItemOptions & kxioBR));
        n->ParaNo = first->ParaNo;
      }
      if (first->GetPageBreakBefore()) {
        SetPageBreak(item, false);
        n->SetPageBreakBefore(true);
      }
      InsertItem(item, none, nf, false, n);
      if (lineBreak) SetLineBreak(item + 1, true, nf);
      caretItem = item + 1;
      if (GetItem(caretItem)->Checkpoint) MoveCheckpoint(caretItem, item);
    }
    ReformatAfterEdit(nf || widest, firstLine, ItemCount() - before, lastLine);
    PlaceCaret(caretItem, atEnd ? 1 : StartOffset(*this, caretItem));
    RenumberListsAfter(caretItem, lists);
    return true;
  }
  if (IsItemParaReadOnly(item)) {
    RefuseEdit();
    return false;
  }
  Integer split = -1;  // the item that becomes a paragraph (or line) start
  if (q <= StartOffset(*this, item)) {
    split = item;
  } else if (q >= EndOffset(*this, item)) {
    split = item + 1;
  } else {
    if (IsItemProtected(item, doSegments) || IsItemProtected(item, doTexting)) {
      RefuseEdit();
      return false;
    }
    const Integer flags = GetItemOptions(item);
    const AnsiString rest = RawTextCopy(GetItemText(item), q, EndOffset(*this, item) - q, flags);
    DeleteText(item, q, -1);
    TCusDocElement* right = CreateDocItem(GetItem(item)->StyleNo, this);
    right->AssignItem(*GetItem(item));
    right->Checkpoint = nullptr;
    right->Tag = StrDupIf(GetItem(item)->Tag, StringTags());
    right->ItemOptions = Byte(GetItem(item)->ItemOptions & kxioUnicode);
    right->ParaNo = GetItem(item)->ParaNo;
    Integer at = item + 1;
    if (lineBreak) {
      right->SetLineBreakBefore(true);
    } else if (const Integer marker = ParaListMarker(item); marker >= 0) {
      copyMarker(marker, at++);
      right->SetContinuesPrev(true);
    }
    AnsiString restText = rest;
    InsertItem(at, restText, nf, false, right);
    ReformatAfterEdit(nf || widest, firstLine, ItemCount() - before, lastLine);
    PlaceCaret(at, 1);
    RenumberListsAfter(at, lists);
    return true;
  }
  if (split >= ItemCount() || IsItemProtected(split, doSegments)) {
    RefuseEdit();
    return false;
  }
  if (lineBreak) {
    SetContinuesLine(split, false, nf, -1);
    SetLineBreak(split, true, nf);
  } else if (const Integer marker = ParaListMarker(item); marker >= 0) {
    // The split-off part starts a new list paragraph behind a copy of the marker.
    copyMarker(marker, split);
    SetContinuesLine(split + 1, true, nf, -1);
    ++split;
  } else {
    SetContinuesLine(split, false, nf, GetItemParaNo(split));
  }
  ReformatAfterEdit(nf || widest, firstLine, ItemCount() - before, lastLine);
  PlaceCaret(split, StartOffset(*this, split));
  RenumberListsAfter(split, lists);
  return true;
}

}  // namespace kx
