// List markers put on, taken off and moved to other levels on the selected paragraphs, copies of a
// paragraph's marker for new paragraphs, and the re-layout of the paragraphs whose numbers changed.
// The document's marker list renumbers its counters as markers come and go; what is left here is
// to lay out again the paragraphs that show them, and to record that re-layout for undo.
#include <algorithm>

#include "document/model/DocItem.h"
#include "document/model/ListMarker.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"

namespace kx {

namespace {

bool KeepsCounters(TFormat* sheet, Integer listNo) {
  return sheet && listNo >= 0 && listNo < sheet->kxListFormats.Count() &&
         sheet->kxListFormats.GetItem(listNo)->HasCounters();
}

}  // namespace

bool TDocValue::CopyListMarker(Integer itemNo, Integer insertAt, bool record, bool& needFull) {
  needFull = false;
  Integer list = -1, level = 0, from = 1;
  bool useStart = false;
  const Integer at = GetListMarkerInfo(itemNo, list, level, from, useStart);
  if (at < 0) return false;
  auto* source = static_cast<TFlager*>(GetItem(at));
  auto* copy = static_cast<TFlager*>(CreateDocItem(kxsListMarker, this));
  copy->AssignItem(*source);
  copy->Checkpoint = nullptr;
  copy->UseStart = 0;
  copy->Unremovable = 0;
  copy->ItemOptions = 0;
  copy->ParaNo = source->ParaNo;
  copy->Tag = StrDupIf(source->Tag, StringTags());
  AnsiString none;
  if (record) {
    InsertItem(insertAt, none, needFull, false, copy);
    return true;
  }
  copy->BeforeInsert(this, none);
  items_->InsertObject(insertAt, none, copy);
  copy->AfterInsert(this, insertAt);
  AddMarkerToList(insertAt);
  copy->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
  return true;
}

void TDocValue::GetListsInRange(Integer first, Integer last, TkxIntList& lists,
                                Integer& markerIndex, Integer& lastItem, bool firstOnly) {
  lists.Clear();
  markerIndex = -1;
  lastItem = last;
  if (ItemCount() == 0) return;
  first = std::clamp(first, 0, ItemCount() - 1);
  last = std::clamp(last, first, ItemCount() - 1);
  Integer a = 0, b = 0;
  GetParaBounds(first, last, a, b);
  lastItem = b;
  TFormat* sheet = GetStyle();
  TFlagers* markers = GetMarkerList(false);
  bool found = false;
  for (Integer i = a; i <= b; ++i) {
    auto* m = dynamic_cast<TFlager*>(GetItem(i));
    if (!m) continue;
    if (KeepsCounters(sheet, m->ListNo)) lists.AddUnique(m->ListNo);
    const Integer pos = IndexInList(m, markers);
    if (pos < 0) continue;
    if (firstOnly) {
      if (!found) markerIndex = pos - 1;
    } else {
      markerIndex = pos;
    }
    found = true;
  }
}

void TDocValue::RenumberLists(Integer fromItem, Integer markerIndex, Integer listNo,
                              const TkxIntList* lists) {
  if (!lists && listNo < 0) return;
  TFlagers* markers = GetMarkerList(false);
  if (!markers) return;
  TkxIntList own;
  if (!lists) {
    own.Add(listNo);
    lists = &own;
  }
  if (lists->Count() == 0) return;
  const Integer pos = FindLastMarkerOfLists(markerIndex, *lists);
  if (pos < 0) return;
  TFlager* last = markers->Get(pos);
  const Integer holder = fromItem + 1 < ItemCount() ? FindItemHolding(fromItem + 1, last) : -1;
  if (holder < 0) {
    // The marker lies in another document of the root (a table cell): the root is laid out
    // whole, and so are undo and redo.
    if (auto* root = dynamic_cast<TkxCusRichValue*>(GetRootValue()))
      root->Format(true, true, 0, 0, false, nullptr, 0, true);
    RecordReformatMarker(-1, -1, true);
    RefreshHost();
    return;
  }
  RecordReformatMarker(fromItem + 1, holder, false);
  ReformatRange(fromItem + 1, holder, 0, false);
  NotifyCellEditor(fromItem + 1, holder);
  RefreshHost();
}

void TDocValue::RenumberListsFrom(Integer first, Integer last) {
  TkxIntList lists;
  Integer markerIndex = -1, lastItem = last;
  GetListsInRange(first, last, lists, markerIndex, lastItem, false);
  RenumberListsAfter(lastItem, lists);
}

void TDocValue::NoteMarkerList(Integer itemNo, TkxIntList& lists) {
  if (itemNo < 0 || itemNo >= ItemCount()) return;
  auto* m = dynamic_cast<TFlager*>(GetItem(itemNo));
  if (m && KeepsCounters(GetStyle(), m->ListNo)) lists.AddUnique(m->ListNo);
}

void TDocValue::RenumberListsAfter(Integer itemNo, const TkxIntList& lists) {
  if (lists.Count() == 0 || ItemCount() == 0) return;
  // The markers up to the end of the item's paragraph keep their lines; the ones after it that
  // belong to the lists are laid out again.
  const Integer last = GetLineRunEnd(std::clamp(itemNo, 0, ItemCount() - 1));
  auto* prev = dynamic_cast<TFlager*>(FindPrevMarker(last));
  const Integer markerIndex = prev ? IndexInList(prev, GetMarkerList(false)) : -1;
  RenumberLists(last, markerIndex, -1, &lists);
}

void TDocValue::ApplyList(Integer listNo, Integer level, Integer mode, bool useStart,
                          Integer startFrom) {
  TFormat* sheet = GetStyle();
  if (!sheet || ItemCount() == 0) return;
  // The command's step, which goes again when no paragraph took or gave up a marker; the group
  // is lowered before the renumbering after the range, on every path.
  const TEditStepScope step(*this, kxukLists);
  TUndoGroupScope group(*this);
  Integer si = 0, so = 0, ei = 0, eo = 0;
  const bool hadSelection = SelectionExists(false, false);
  const bool forward = hadSelection ? IsSelectionForward() : true;
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0) {
    si = ei = GetCurItemNo();
    so = eo = GetCurItemOffset();
  }
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  Integer a = 0, b = 0;
  GetParaBounds(si, ei, a, b);
  const Integer before = ItemCount();
  const Integer widthBefore = GetRangeMinWidth(a, b);
  TkxIntList lists;
  if (mode == 0 && KeepsCounters(sheet, listNo)) lists.AddUnique(listNo);
  // Item positions of the selection, followed through the markers added and removed before them.
  auto shift = [&](Integer at, Integer by) {
    if (si >= at) si += by;
    if (ei >= at) ei += by;
  };
  bool nf = false, needFull = false, keptMarker = false, changed = false;
  Integer end = b;
  // Paragraph starts, from the last to the first.
  std::vector<Integer> starts;
  for (Integer i = a; i <= end; ++i)
    if (i == a || ItemStartsParagraph(i)) starts.push_back(i);
  for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
    Integer p = *it;
    TCusDocElement* first = GetItem(p);
    if (first->QueryFlag(0)) continue;
    auto* old = dynamic_cast<TFlager*>(first);
    bool hadMarker = false;
    Integer oldList = -1, oldLevel = -1, oldFrom = 1;
    Byte oldUseStart = 0, oldUnremovable = 0;
    TkxTag oldTag;
    TkxExamFlag* oldCheckpoint = nullptr;
    bool pageBreak = first->GetPageBreakBefore();
    if (old) {
      // A marker that goes for good hands its keep checkpoint to the paragraph's text; where
      // that cannot take it, the paragraph keeps its marker.
      if (mode == 1 && !RescueKeepCheckpoint(p, false)) {
        keptMarker = true;
        continue;
      }
      hadMarker = true;
      if (KeepsCounters(sheet, old->ListNo)) lists.AddUnique(old->ListNo);
      oldList = old->ListNo;
      oldLevel = old->Level;
      oldFrom = old->StartFrom;
      oldUseStart = old->UseStart;
      oldUnremovable = old->Unremovable;
      oldTag = StrDupIf(old->Tag, StringTags());
      if (mode != 1 && old->Checkpoint)
        oldCheckpoint = CloneExamFlag(*old->Checkpoint, StringTags());
      const Integer para = old->ParaNo;
      DeleteItem(p, nf);
      changed = true;
      needFull = needFull || nf;
      shift(p + 1, -1);
      if (mode == 1 && p < ItemCount() && GetItem(p)->GetContinuesPrev()) {
        SetContinuesLine(p, false, nf, para);
        needFull = needFull || nf;
        if (pageBreak) SetPageBreak(p, true);
      }
    }
    if (mode == 1 || (mode == 2 && !hadMarker)) {
      delete oldCheckpoint;
      continue;
    }
    auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, this));
    if (mode == 2) {
      Integer levels = 1;
      if (oldList >= 0 && oldList < sheet->kxListFormats.Count())
        levels = std::max(1, sheet->kxListFormats.GetItem(oldList)->Levels()->Count());
      marker->Init(this, oldUseStart != 0, oldFrom, std::clamp(oldLevel + level, 0, levels - 1),
                   oldList);
    } else {
      const Integer lv = level >= 0 ? level : hadMarker ? oldLevel : 0;
      marker->Init(this, useStart && p == a, startFrom, std::max(lv, 0), listNo);
    }
    if (hadMarker) {
      marker->Tag = oldTag;
      marker->Unremovable = oldUnremovable;
    }
    const Integer para = p < ItemCount() ? GetItemParaNo(p) : CurParaStyle;
    marker->ParaNo = para;
    if (pageBreak) marker->SetPageBreakBefore(true);
    AnsiString none;
    InsertItem(p, none, nf, false, marker);
    changed = true;
    needFull = needFull || nf;
    if (oldCheckpoint) {
      if (GetItem(p)->Checkpoint)
        delete oldCheckpoint;
      else
        AddCheckpoint(p, oldCheckpoint);
    }
    shift(p, 1);
    if (p + 1 < ItemCount() && !GetItem(p + 1)->GetContinuesPrev() &&
        !GetItem(p + 1)->QueryFlag(0)) {
      SetContinuesLine(p + 1, true, nf, -1);
      needFull = needFull || nf;
    }
  }
  if (!changed) {
    // No paragraph of the range takes a marker (a table's line) or gives one up: no number
    // moves, and the command leaves no step behind that an undo would spend on nothing.
    group.Close();
    if (keptMarker) Beep();
    return;
  }
  b += ItemCount() - before;
  needFull = needFull || WidthFlag(widthBefore, GetRangeMinWidth(a, std::max(a, b)));
  styleReformat_ = true;
  ReformatAfterEdit(needFull, firstLine, ItemCount() - before, lastLine);
  styleReformat_ = false;
  si = std::clamp(si, 0, ItemCount() - 1);
  ei = std::clamp(ei, 0, ItemCount() - 1);
  so = std::min(so, ItemEndPos(si));
  eo = std::min(eo, ItemEndPos(ei));
  if (hadSelection) {
    if (forward)
      ApplySelectionBounds(si, so, ei, eo);
    else
      ApplySelectionBounds(ei, eo, si, so);
  } else {
    PlaceCaret(ei, eo);
  }
  group.Close();
  if (keptMarker) Beep();
  NotifyChange(true);
  // Numbers after the range follow the change.
  TkxIntList inRange;
  Integer markerIndex = -1, lastItem = b;
  GetListsInRange(a, std::max(a, b), inRange, markerIndex, lastItem, false);
  for (Integer i = 0; i < inRange.Count(); ++i) lists.AddUnique(inRange[i]);
  RenumberListsAfter(lastItem, lists);
  RefreshHost();
}

}  // namespace kx
