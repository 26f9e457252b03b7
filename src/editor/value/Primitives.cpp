// The recorded primitives of the editable document value: every change the editor makes to the
// item list goes through one of them. Each performs one elementary change and, when a stack is
// recording, first adds the record that undoes it. They do not lay out, move the caret or notify.
#include <algorithm>

#include "core/KxErrors.h"
#include "core/TextRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"

namespace kx {

namespace {

// Brackets a published-property change of an item: Detach now, Attach on every way out.
class TItemDetached {
 public:
  // The destructor attaches the item again even when a property setter throws, so the object has
  // to stay alive across the write that it brackets.
  explicit TItemDetached(TCusDocElement* item) : item_(item) { item_->Detach(); }
  ~TItemDetached() { item_->Attach(); }
  // A copy would attach the item a second time from its own destructor, so copying is ruled out.
  TItemDetached(const TItemDetached&) = delete;
  TItemDetached& operator=(const TItemDetached&) = delete;

 private:
  // Not owned; the item must outlive this scope.
  TCusDocElement* item_;
};

// Adds a record and hands back a plain pointer to it, for fields that are known only later. The
// pointer is taken before the move, which leaves rec empty; from then on the list owns the record
// and the caller must not delete it.
template <class R>
R* Record(TUndoInfor* list, std::unique_ptr<R> rec) {
  R* raw = rec.get();
  list->AddRecord(std::move(rec));
  return raw;
}

}  // namespace

// Minimum widths ------------------------------------------------------------------------------------

Integer TDocValue::GetItemParaMinWidth(Integer itemNo) {
  TCanvas* canvas = GetCanvas();
  // Without a canvas or a style sheet nothing can be measured and the result is 0. Measured before
  // and after a change, that gives 0 twice, which WidthFlag reads as no change.
  if (!canvas || !GetStyle() || itemNo < 0 || itemNo >= ItemCount()) return 0;
  return GetParaMinWidth(itemNo, nullptr, *canvas);
}

// Measures a run of items after pulling both ends into the list. A last below first is raised to
// first, so in a list of 10 items the range 7 to 3 measures item 7 alone.
Integer TDocValue::GetRangeMinWidth(Integer first, Integer last) {
  TCanvas* canvas = GetCanvas();
  if (!canvas || !GetStyle() || ItemCount() == 0) return 0;
  first = std::clamp(first, 0, ItemCount() - 1);
  last = std::clamp(last, first, ItemCount() - 1);
  return CalcRangeMinWidth(first, last, *canvas);
}

// Tells whether a change of minimum width can move the document's own minimum. With MinTextWidth
// 100, 80 to 120 counts because it exceeds the minimum, and 100 to 60 counts because the old item
// may have been the one that set it; 80 to 90 does not count.
bool TDocValue::WidthFlag(Integer before, Integer after) const {
  return after != before && (after > MinTextWidth || before >= MinTextWidth);
}

// Returns the last item of the run that goes on from itemNo without a new paragraph start. If item
// 4 is followed by 5 and 6 that start no paragraph and by 7 that does, the result is 6. With no
// such follower it is itemNo itself. The start of itemNo is not looked at.
Integer TDocValue::GetLineRunEnd(Integer itemNo) const {
  Integer e = itemNo;
  while (e + 1 < ItemCount() && !ItemStartsParagraph(e + 1)) ++e;
  return e;
}

// Record-only primitives --------------------------------------------------------------------------

void TDocValue::RecordUpdateBracket(Integer itemNo, bool isBegin) {
  // No active list means that nothing is recording, and the call then has no effect at all, since
  // the bracket exists only as a record.
  TUndoInfor* list = GetActiveUndoList();
  if (!list) return;
  auto rec = std::make_unique<TkxUndoUpdateEleEx2>();
  rec->ItemNo = itemNo;
  rec->IsBegin = isBegin;
  list->AddRecord(std::move(rec));
}

// Leaves a marker among the records and changes no item. Its place between the neighbouring
// records is what counts, so it has to be called at the right moment in the sequence of changes.
void TDocValue::RecordReformatMarker(Integer itemNo, Integer itemNo2, bool rootReformat) {
  TUndoInfor* list = GetActiveUndoList();
  if (!list) return;
  auto rec = std::make_unique<TkxUndoRInfo>();
  rec->ItemNo = itemNo;
  rec->ItemNo2 = itemNo2;
  rec->RootReformat = rootReformat;
  list->AddRecord(std::move(rec));
}

// Records count items starting at first and returns the record, still owned by the list, so that
// FinishInsertedItems can set its ItemNo2 later. Returns null when count is 0 or nothing is
// recording, and callers have to allow for that.
TkxUndoEles* TDocValue::RecordItemsInserted(Integer first, Integer count) {
  TUndoInfor* list = GetActiveUndoList();
  if (count == 0 || !list) return nullptr;
  auto rec = std::make_unique<TkxUndoEles>();
  rec->ItemNo = first;
  rec->Count = count;
  return Record(list, std::move(rec));
}

// Items ---------------------------------------------------------------------------------------------

void TDocValue::InsertItem(Integer index, AnsiString& text, bool& needFull, bool afterRestore,
                           TCusDocElement* item) {
  needFull = false;
  // Owns the item until the list takes it over, so an exception before that point frees it.
  std::unique_ptr<TCusDocElement> guard(item);
  // The end of the run that the new item cuts off from its old paragraph start, or -1 when it cuts
  // off none. These followers will stand in the new item's paragraph and must take its paragraph
  // number. It is worked out with the numbering from before the insertion.
  Integer e = -1;
  if (item->StartsParagraph() && index < ItemCount() && !ItemStartsParagraph(index))
    e = GetLineRunEnd(index);
  // The checkpoint is taken off for the insertion and put back at the end through AddCheckpoint,
  // which needs an empty slot and writes its own record. That record then follows the insertion,
  // so undoing in reverse order meets the checkpoint first and the item after it.
  TkxExamFlag* cp = item->Checkpoint;
  item->Checkpoint = nullptr;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoNewEle>();
    rec->ItemNo = index;
    // Stored in the numbering that holds after the insertion, hence the added 1. Inserting at 2
    // before a run 2 to 4 gives e = 4, and the run then stands at 3 to 5, so 5 is recorded.
    rec->ItemNo2 = e < 0 ? -1 : e + 1;
    list->AddRecord(std::move(rec));
  }
  // The item sees its text before the list stores it, and may adjust it, as text is passed on by
  // reference semantics to both calls. The index is valid for the item only from the insertion on,
  // so AfterInsert comes second.
  item->BeforeInsert(this, text);
  items_->InsertObject(index, text, guard.release());
  item->AfterInsert(this, index);
  AddMarkerToList(index);
  if (afterRestore) item->AfterRestore(index, this);
  item->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
  // Must wait until the item is in the list, as the range uses the shifted numbers. It adds a
  // record of its own with the old paragraph numbers of the followers.
  if (e >= 0) SetParaRange(index + 1, e + 1, needFull, item->ParaNo);
  if (cp) {
    cp->Item = nullptr;
    AddCheckpoint(index, cp);
  }
}

// Takes one item out of the list. While recording, the item itself moves into the undo record and
// stays alive there; otherwise it is freed. An index outside the list raises an error.
void TDocValue::DeleteItem(Integer itemNo, bool& needFull) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  // Measured while the item is still there. Equality means this item's paragraph may be the one
  // that sets the document's minimum width, so the width has to be found anew without it.
  needFull = GetItemParaMinWidth(itemNo) == MinTextWidth;
  // Goes first so that its record precedes the one for the deletion. Undo, running backwards, then
  // has the item in place again before it restores the checkpoint.
  if (GetItem(itemNo)->Checkpoint) RemoveCheckpoint(itemNo);
  TCusDocElement* item = GetItem(itemNo);
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoDeleteEle>();
    rec->ItemNo = itemNo;
    rec->Text = GetItemText(itemNo);
    rec->NeedFull = needFull;
    TkxUndoDeleteEle* raw = Record(list, std::move(rec));
    // The marker list is updated while the item still has its place. BeforeRemove also gets the
    // record, so the item can leave in it what its return will need.
    RemoveMarkerFromList(item, false);
    item->BeforeRemove(itemNo, this, raw);
    raw->Item = item;
  } else {
    FreeItemAt(itemNo, false);
  }
  (*items_)[itemNo].Item = nullptr;
  // The entry's item pointer was cleared just before, because the item now belongs to the record
  // or is gone already; only the empty entry is dropped here.
  items_->Delete(itemNo);
}

// Removes first to last as one recorded step. An empty range, with last below first, returns
// quietly even if its bounds lie outside the list; a real range outside it raises an error.
void TDocValue::DeleteItemRange(Integer first, Integer last, bool& needFull) {
  needFull = false;
  if (last < first) return;
  if (first < 0 || last >= ItemCount()) RaiseInnerError();
  needFull = GetRangeMinWidth(first, last) == MinTextWidth;
  // All checkpoints go before the range record is made, for the same reason as in DeleteItem: on
  // undo the items must be back before their checkpoints are.
  for (Integer i = last; i >= first; --i)
    if (GetItem(i)->Checkpoint) RemoveCheckpoint(i);
  TkxUndoLostEles* rec = nullptr;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto r = std::make_unique<TkxUndoLostEles>();
    r->FirstItem = first;
    r->NeedFull = needFull;
    rec = Record(list, std::move(r));
  }
  // Running downwards keeps the numbers of the items still to be removed valid. It also fixes the
  // order in the record: removing 3 to 5 stores 5, 4, 3, the order that InsertItems expects.
  for (Integer i = last; i >= first; --i) {
    TCusDocElement* item = GetItem(i);
    if (rec) {
      RemoveMarkerFromList(item, false);
      item->BeforeRemove(i, this, rec);
      rec->Items.emplace_back(GetItemText(i), item);
    } else {
      FreeItemAt(i, false);
    }
    (*items_)[i].Item = nullptr;
    items_->Delete(i);
  }
  // Set only when the loop is through, so it states how many items the record really took over.
  if (rec) rec->HeldCount = Integer(rec->Items.size());
}

// Inserts a block that is given last item first. Each item goes in at the same index and pushes
// the earlier ones down, so C, B, A becomes A, B, C in the document. The vector is emptied, as the
// list now owns the items.
void TDocValue::InsertItems(Integer first,
                            std::vector<std::pair<AnsiString, TCusDocElement*>>& items,
                            bool& needFull, bool afterRestore) {
  needFull = false;
  if (items.empty()) return;
  // One record covers the block and is added before any item goes in. Its ItemNo2 is left to
  // FinishInsertedItems, because the followers can be judged only when the whole block is in
  // place.
  TkxUndoEles* rec = RecordItemsInserted(first, Integer(items.size()));
  const Integer count = Integer(items.size());
  for (auto& [text, item] : items) {
    TCusDocElement* it = item;
    // Clears the caller's pointer at the moment the item is handed on, so the vector no longer
    // refers to an item it has given away.
    item = nullptr;
    it->BeforeInsert(this, text);
    items_->InsertObject(first, text, it);
    it->AfterInsert(this, first);
    AddMarkerToList(first);
    if (afterRestore) it->AfterRestore(first, this);
    it->UpdatePalette(GetPaletteMode(), false, GetPalette(), GetLogPalette());
  }
  items.clear();
  FinishInsertedItems(first, count, needFull, rec);
}

// Completes a block insertion once its items are in the list: the items behind it on the same line
// run take the block's last paragraph number, and checkpoints that came with the items are entered
// in this document.
void TDocValue::FinishInsertedItems(Integer first, Integer count, bool& needFull,
                                    TNDocItemInfo* record) {
  needFull = false;
  const Integer last = first + count - 1;
  if (last + 1 < ItemCount() && !ItemStartsParagraph(last + 1)) {
    // The run is counted from the block's last item. With a block at 2 to 4 and items 5 and 6
    // starting no paragraph, end is 6 and the range 4 to 6 takes the number of item 4, which has
    // it already.
    const Integer end = GetLineRunEnd(last);
    SetParaRange(last, end, needFull, GetItemParaNo(last));
    if (record) record->ItemNo2 = end;
  } else if (record) {
    record->ItemNo2 = -1;
  }
  for (Integer i = first; i <= last; ++i) {
    TCusDocElement* item = GetItem(i);
    if (TkxExamFlag* cp = item->Checkpoint) {
      // The checkpoint is unlinked from its former neighbours and the slot emptied first, since
      // AddCheckpoint raises an error on a slot in use and then links the checkpoint at its new
      // place.
      UnlinkCheckpoint(cp, true);
      item->Checkpoint = nullptr;
      cp->Item = nullptr;
      AddCheckpoint(i, cp);
    }
  }
}

// Puts newItem where the old item stood, with the old one's place in the paragraph, options and
// checkpoint. StyleNo is not carried over, so newItem must come with its own. The old item goes
// into the undo record, or is freed when nothing is recording.
void TDocValue::ReplaceItem(Integer itemNo, const AnsiString& text, TCusDocElement* newItem) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* old = GetItem(itemNo);
  newItem->Checkpoint = old->Checkpoint;
  // The checkpoint changes hands without a record of its own. Its back pointer has to follow, and
  // the old item must let go of it, or two items would hold the same checkpoint.
  if (newItem->Checkpoint) newItem->Checkpoint->Item = newItem;
  old->Checkpoint = nullptr;
  newItem->ParaNo = old->ParaNo;
  newItem->ItemOptions = old->ItemOptions;
  newItem->JumpIndex = old->JumpIndex;
  // The draw lines show the new item where they showed the old one until the next layout.
  newItem->FirstLine = old->FirstLine;
  // The caches may rest on the values that were just overwritten, so they are dropped after the
  // copying.
  newItem->ResetCaches();
  // These two would otherwise go on pointing to an item that has left the document.
  if (ChosenItem == old) ChosenItem = newItem;
  if (ActiveItem == old) ActiveItem = newItem;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TKxUndoUpdateEle>();
    rec->ItemNo = itemNo;
    rec->Text = GetItemText(itemNo);
    rec->Item = old;
    list->AddRecord(std::move(rec));
  } else {
    FreeItem(old, false);
  }
  (*items_)[itemNo].Text = text;
  (*items_)[itemNo].Item = newItem;
}

// Merges item itemNo + 1 into itemNo, built from the other primitives so that each step records
// itself. Normally B's text moves into A and B is deleted. If the two differ in encoding and B has
// text, A is deleted instead and B takes over its line start, breaks and checkpoint.
void TDocValue::JoinWithNext(Integer itemNo) {
  if (itemNo < 0 || itemNo + 1 >= ItemCount()) RaiseInnerError();
  TCusDocElement* a = GetItem(itemNo);
  TCusDocElement* b = GetItem(itemNo + 1);
  bool nf = false;
  if (a->IsUnicode() != b->IsUnicode() && !GetItemText(itemNo + 1).empty()) {
    // The empty A goes and B takes its line start: B stops continuing the line first, as
    // SetLineBreak takes an item that continues its line for one that is broken already.
    if (a->StartsParagraph() || a->GetLineBreakBefore())
      SetContinuesLine(itemNo + 1, false, nf, a->ParaNo);
    if (a->GetLineBreakBefore()) SetLineBreak(itemNo + 1, true, nf);
    if (a->GetPageBreakBefore()) SetPageBreak(itemNo + 1, true);
    // B keeps a checkpoint of its own; A's is then removed by DeleteItem.
    if (a->Checkpoint && !b->Checkpoint) MoveCheckpoint(itemNo, itemNo + 1);
    // A's text is not carried over on this path, so callers may come here only with an empty A.
    DeleteItem(itemNo, nf);
    return;
  }
  const bool firstEmpty = GetItemText(itemNo).empty();
  if (firstEmpty) SetItemTag(itemNo, b->Tag, false);
  // Offsets count from 1, so length + 1 is the place behind the last character: 6 for a text of 5.
  InsertText(itemNo, GetItemTextLength(itemNo) + 1, GetItemText(itemNo + 1));
  if (b->Checkpoint && !a->Checkpoint) MoveCheckpoint(itemNo + 1, itemNo);
  // Read now, because DeleteItem may free B when nothing is recording.
  const Integer bStyle = b->StyleNo;
  DeleteItem(itemNo + 1, nf);
  // An empty A has no look of its own to keep, so the joined text takes B's style, as it took B's
  // tag above.
  if (firstEmpty) SetTextItemStyle(itemNo, bStyle);
}

// Text ----------------------------------------------------------------------------------------------

void TDocValue::InsertText(Integer itemNo, Integer offset, const AnsiString& text) {
  if (text.empty()) return;
  if (itemNo < 0 || itemNo >= ItemCount() || !IsTextItem(itemNo)) RaiseInnerError();
  // The item's options tell the RawText routines how its text is encoded. Offsets and counts are
  // in the units those routines use, not necessarily bytes.
  const Integer flags = GetItemOptions(itemNo);
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoPartText>();
    rec->ItemNo = itemNo;
    rec->Offset = offset;
    rec->Count = RawTextLength(text, flags);
    list->AddRecord(std::move(rec));
  }
  AnsiString s = GetItemText(itemNo);
  RawTextInsert(text, s, offset, flags);
  // The text is passed by reference on a local copy, so a handler can still change it before it is
  // stored.
  DoItemAction(kxiaTextModified, GetItem(itemNo), s);
  SetItemText(itemNo, s);
}

void TDocValue::DeleteText(Integer itemNo, Integer offset, Integer count) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  const Integer flags = GetItemOptions(itemNo);
  AnsiString s = GetItemText(itemNo);
  // A count of -1 means up to the end. For a length of 10 and offset 4 that is 10 - 4 + 1 = 7; an
  // offset just behind the text gives 0, and then nothing is recorded or changed.
  if (count == -1) count = RawTextLength(s, flags) - offset + 1;
  if (count <= 0) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoLostPartChar>();
    rec->ItemNo = itemNo;
    rec->Offset = offset;
    // Copied before RawTextDelete cuts it out of s; afterwards the removed part exists only in the
    // record.
    rec->Text = RawTextCopy(s, offset, count, flags);
    list->AddRecord(std::move(rec));
  }
  RawTextDelete(s, offset, count, flags);
  DoItemAction(kxiaTextModified, GetItem(itemNo), s);
  SetItemText(itemNo, s);
}

// Replaces the whole text and records the whole old one, unlike InsertText and DeleteText, which
// record only the part affected. An equal text leaves neither a record nor a notification.
void TDocValue::SetItemTextRecorded(Integer itemNo, const AnsiString& text) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  if (GetItemText(itemNo) == text) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TNChangeChars>();
    rec->ItemNo = itemNo;
    rec->Text = GetItemText(itemNo);
    list->AddRecord(std::move(rec));
  }
  AnsiString s = text;
  DoItemAction(kxiaTextModified, GetItem(itemNo), s);
  SetItemText(itemNo, s);
}

// Paragraph and line structure -----------------------------------------------------------------------

bool TDocValue::SetParaRange(Integer first, Integer last, bool& needFull, Integer paraNo) {
  needFull = false;
  if (last < first) return false;
  last = std::min(last, ItemCount() - 1);
  if (first < 0 || last < first) return false;
  TCanvas* canvas = GetCanvas();
  const bool measure = canvas && GetStyle();
  const Integer before = measure ? GetMaxParaMinWidth(first, last, nullptr, *canvas) : 0;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TNSegmentsReco>();
    rec->FirstItem = first;
    // The old number of each item is kept, also of those the loop below leaves as they are, so the
    // values line up with the item numbers from FirstItem on.
    for (Integer i = first; i <= last; ++i) rec->Values.Add(GetItemParaNo(i));
    list->AddRecord(std::move(rec));
  }
  TFormat* sheet = GetStyle();
  bool changed = false;
  for (Integer i = first; i <= last; ++i) {
    TCusDocElement* item = GetItem(i);
    if (item->ParaNo == paraNo) continue;
    // An item whose present paragraph style has saTurnOff keeps it. The exception is an item that
    // starts no paragraph and whose predecessor in the range has the new number by now: it goes
    // along, so that one paragraph does not end up with two numbers. A number outside the sheet
    // has no style to ask and is replaced.
    if (sheet && item->ParaNo >= 0 && item->ParaNo < sheet->kxSegFormats.Count() &&
        (sheet->kxSegFormats.GetItem(item->ParaNo)->kxDocOptions & saTurnOff) &&
        !(!item->StartsParagraph() && i > first && GetItem(i - 1)->ParaNo == paraNo))
      continue;
    item->ParaNo = paraNo;
    changed = true;
  }
  if (measure) needFull = WidthFlag(before, GetMaxParaMinWidth(first, last, nullptr, *canvas));
  return changed;
}

// Gives each item from first on its own number out of values, without regard to saTurnOff. Values
// that would fall behind the end of the list are not used: 5 values from item 8 of 10 reach only
// items 8 and 9.
bool TDocValue::SetParaList(Integer first, const TkxIntList& values, bool& needFull) {
  needFull = false;
  const Integer n = values.Count();
  if (n == 0) return false;
  const Integer last = std::min(first + n - 1, ItemCount() - 1);
  const Integer before = GetRangeMinWidth(first, last);
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoSeg>();
    rec->ItemNo = first;
    rec->Count = n;
    rec->ParaNo = GetItemParaNo(first);
    // One paragraph number stands for the run in this record. It comes from the first item whose
    // flag 0 is clear, or from the item at first if no such item is found.
    for (Integer i = first; i <= last; ++i)
      if (!GetItem(i)->QueryFlag(0)) {
        rec->ParaNo = GetItemParaNo(i);
        break;
      }
    list->AddRecord(std::move(rec));
  }
  bool changed = false;
  for (Integer i = first; i <= last; ++i) {
    const Integer p = values[i - first];
    if (GetItem(i)->ParaNo != p) {
      GetItem(i)->ParaNo = p;
      changed = true;
    }
  }
  needFull = WidthFlag(before, GetRangeMinWidth(first, last));
  return changed;
}

// Makes an item continue the line before it, or stop doing so. When it continues, it and its
// followers take the paragraph of the item before; when it stops, they take paraNo, or keep theirs
// if that is -1. Items with flag 0 set are left alone.
void TDocValue::SetContinuesLine(Integer itemNo, bool continues, bool& needFull, Integer paraNo) {
  needFull = false;
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  if (item->QueryFlag(0)) return;
  if (!continues && !item->GetContinuesPrev()) return;
  bool nf = false;
  if (continues) {
    // An item that continues a line cannot also begin one, so its breaks go first, each with its
    // own record. Their change must come before the flag is set, as both setters read that flag.
    SetLineBreak(itemNo, false, nf);
    SetPageBreak(itemNo, false);
  }
  // The last follower on the same run, or -1 if there is none. Changing item 4 with 5 and 6 behind
  // it and a paragraph start at 7 gives 6; the record keeps the -1, and only then is e turned into
  // itemNo for the range.
  Integer e = (itemNo + 1 >= ItemCount() || ItemStartsParagraph(itemNo + 1))
                  ? -1
                  : GetLineRunEnd(itemNo + 1);
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoInsertTop>();
    rec->ItemNo = itemNo;
    rec->ItemNo2 = e;
    rec->OldContinues = item->GetContinuesPrev();
    rec->ParaNo = item->ParaNo;
    list->AddRecord(std::move(rec));
  }
  if (e < 0) e = itemNo;
  // Item 0 has nothing before it to take a paragraph from, so its number stays.
  if (continues && itemNo > 0) SetParaRange(itemNo, e, needFull, GetItemParaNo(itemNo - 1));
  else if (!continues && paraNo != -1) SetParaRange(itemNo, e, needFull, paraNo);
  item->SetContinuesPrev(continues);
}

// Sets or clears the line break before an item and returns false if the request was passed over.
// needFull compares the paragraph's minimum width from before and after, as a break can change it.
bool TDocValue::SetLineBreak(Integer itemNo, bool lineBreak, bool& needFull) {
  needFull = false;
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  // An item that continues its line counts as broken already, so asking for a break there has no
  // effect; SetContinuesLine has to be called first, as JoinWithNext does.
  if (lineBreak == (item->GetContinuesPrev() || item->GetLineBreakBefore())) return false;
  if (lineBreak && item->QueryFlag(0)) return false;
  const Integer before = GetItemParaMinWidth(itemNo);
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoBY>();
    rec->ItemNo = itemNo;
    rec->OldLineBreak = item->GetLineBreakBefore();
    list->AddRecord(std::move(rec));
  }
  item->SetLineBreakBefore(lineBreak);
  needFull = WidthFlag(before, GetItemParaMinWidth(itemNo));
  return true;
}

void TDocValue::SetPageBreak(Integer itemNo, bool pageBreak) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  // A list marker stands in front of the text it belongs to, so the break goes to the marker. A
  // request for item 8 behind a marker at 7 changes, and records, item 7.
  if (itemNo > 0 && GetItemStyle(itemNo - 1) == kxsListMarker) --itemNo;
  TCusDocElement* item = GetItem(itemNo);
  if (pageBreak == (item->GetContinuesPrev() || item->GetPageBreakBefore())) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoSegEx>();
    rec->ItemNo = itemNo;
    rec->OldPageBreak = item->GetPageBreakBefore();
    list->AddRecord(std::move(rec));
  }
  item->SetPageBreakBefore(pageBreak);
}

// Styles, tags, properties -------------------------------------------------------------------------

void TDocValue::SetTextItemStyle(Integer itemNo, Integer styleNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  if (item->StyleNo < 0 || item->StyleNo == styleNo) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoFormatIndex>();
    rec->ItemNo = itemNo;
    rec->OldStyle = item->StyleNo;
    list->AddRecord(std::move(rec));
  }
  // The paragraph number takes part in the question, so both answers are asked for the item's
  // present paragraph. Only the flag is switched here; the stored text is not converted.
  const bool wasUnicode = StyleIsUnicode(item->StyleNo, item->ParaNo);
  const bool isUnicode = StyleIsUnicode(styleNo, item->ParaNo);
  if (wasUnicode && !isUnicode) item->ItemOptions &= Byte(~kxioUnicode);
  else if (!wasUnicode && isUnicode) item->ItemOptions |= kxioUnicode;
  item->StyleNo = styleNo;
}

// The counterpart for items that hold a text style beside their StyleNo. It reads and writes
// through the item's own accessors and leaves StyleNo as it is.
void TDocValue::SetNonTextItemStyle(Integer itemNo, Integer styleNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  const Integer old = item->GetTextStyleNo();
  if (old == styleNo) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoRelatedFormat>();
    rec->ItemNo = itemNo;
    rec->OldStyle = old;
    list->AddRecord(std::move(rec));
  }
  item->SetTextStyleNo(styleNo);
}

void TDocValue::SetItemTag(Integer itemNo, const TkxTag& tag, bool /*noCopy*/) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  const bool strings = StringTags();
  // Both comparisons must agree before the call is dropped, so tags that TagsEqual accepts but
  // whose integer values differ are still replaced.
  if (TagsEqual(item->Tag, tag, strings) && item->Tag.AsInteger() == tag.AsInteger()) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoEleEx>();
    rec->ItemNo = itemNo;
    rec->OldTag = StrDupIf(item->Tag, strings);
    list->AddRecord(std::move(rec));
  }
  // Tags are values: the item holds its own copy either way.
  item->Tag = StrDupIf(tag, strings);
}

void TDocValue::SetItemHint(Integer itemNo, const AnsiString& hint) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  if (item->Hint == hint) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoItemHint>();
    rec->ItemNo = itemNo;
    rec->OldHint = item->Hint;
    list->AddRecord(std::move(rec));
  }
  item->Hint = hint;
}

void TDocValue::SetItemIntProp(Integer itemNo, Integer key, Integer value) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  TCusDocElement* item = GetItem(itemNo);
  Integer old = 0;
  // GetIntProp returning false means the item does not have this property; the call then ends
  // without an error or a record.
  if (!item->GetIntProp(key, old) || old == value) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoZeroEx>();
    rec->ItemNo = itemNo;
    rec->OldValue = old;
    rec->PropKey = key;
    list->AddRecord(std::move(rec));
  }
  item->SetIntProp(key, value);
}

// Resizes the control inside an item. Items that are not of the control kind, or hold no control,
// are ignored, as is a size equal to the present one. The old size is recorded before
// SetControlBounds changes it.
void TDocValue::SetControlSize(Integer itemNo, Integer width, bool reformat, Integer height) {
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  auto* item = dynamic_cast<TKxVisiObjectElement*>(GetItem(itemNo));
  TControl* control = item ? item->GetControl() : nullptr;
  if (!control) return;
  if (control->GetWidth() == width && control->GetHeight() == height) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoXYMessage>();
    rec->ItemNo = itemNo;
    rec->OldWidth = control->GetWidth();
    rec->OldHeight = control->GetHeight();
    list->AddRecord(std::move(rec));
  }
  SetControlBounds(itemNo, width, reformat, height);
}

TPersistent* TDocValue::ItemAsPersistent(Integer itemNo) {
  if (itemNo < 0 || itemNo >= ItemCount()) return nullptr;
  return dynamic_cast<TPersistent*>(GetItem(itemNo));
}

// Sets one published ordinal property of the item, or of target when one is given. Returns the
// record so that the caller can add to it, and null when the value was equal already or nothing is
// recording.
TUpModifyNode* TDocValue::SetItemOrdProp(Integer itemNo, TPersistent* target,
                                         const std::string& propName, Int64 value,
                                         TUpModifyNodeClass recordClass, bool checkMinWidth,
                                         bool layoutChange) {
  TPersistent* obj = target ? target : ItemAsPersistent(itemNo);
  if (!obj) RaiseInnerError();
  const Int64 old = GetOrdProp(*obj, propName);
  if (old == value) return nullptr;
  TUpModifyNode* result = nullptr;
  if (TUndoInfor* list = GetActiveUndoList()) {
    std::unique_ptr<TUpModifyNode> rec = recordClass ? recordClass() : TkxUndoBYINT::Make();
    rec->ItemNo = itemNo;
    // Stored as passed in: null stands for the item itself, which can then be found by its number
    // rather than by a pointer.
    rec->Target = target;
    rec->CheckMinWidth = checkMinWidth;
    rec->LayoutChange = layoutChange;
    // A record class of the caller's choice need not be a TkxUndoBYINT; its own fields are then
    // left for the caller to fill through the returned pointer.
    if (auto* r = dynamic_cast<TkxUndoBYINT*>(rec.get())) {
      r->PropName = propName;
      r->OldValue = old;
    }
    result = Record(list, std::move(rec));
  }
  // It is the item that gets detached, even if the property belongs to target. This follows the
  // recording, so the record is complete before the setter runs.
  TItemDetached detached(GetItem(itemNo));
  SetOrdProp(*obj, propName, value);
  return result;
}

// Sets several properties under one record. Only those that differ are recorded, and if none does,
// the result is null and the item is not detached.
TUpModifyNode* TDocValue::SetItemOrdProps(Integer itemNo, TPersistent* target,
                                          const std::vector<std::pair<std::string, Int64>>& pairs,
                                          TUpModifyNodeClass recordClass, bool checkMinWidth,
                                          bool layoutChange) {
  TPersistent* obj = target ? target : ItemAsPersistent(itemNo);
  if (!obj) RaiseInnerError();
  std::vector<std::pair<std::string, Int64>> changed;
  // Walks backwards, so for A, B, C the old values are stored as C, B, A. Applying that list
  // through this same method sets A first and C last, the reverse of the order used below.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) {
    const Int64 old = GetOrdProp(*obj, it->first);
    if (old != it->second) changed.emplace_back(it->first, old);
  }
  if (changed.empty()) return nullptr;
  TUpModifyNode* result = nullptr;
  if (TUndoInfor* list = GetActiveUndoList()) {
    std::unique_ptr<TUpModifyNode> rec = recordClass ? recordClass() : TkxUndoChangeEleZero::Make();
    rec->ItemNo = itemNo;
    rec->Target = target;
    rec->CheckMinWidth = checkMinWidth;
    rec->LayoutChange = layoutChange;
    if (auto* r = dynamic_cast<TkxUndoChangeEleZero*>(rec.get())) r->Pairs = changed;
    result = Record(list, std::move(rec));
  }
  TItemDetached detached(GetItem(itemNo));
  // The values are compared again, because setting one property may have changed another
  // meanwhile.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
    if (GetOrdProp(*obj, it->first) != it->second) SetOrdProp(*obj, it->first, it->second);
  return result;
}

// Checkpoints --------------------------------------------------------------------------------------

TkxExamFlag*& TDocValue::CheckpointSlot(Integer itemNo) {
  if (itemNo == -1) return NotAddedCheckpoint;
  if (itemNo < 0 || itemNo >= ItemCount()) RaiseInnerError();
  return GetItem(itemNo)->Checkpoint;
}

void TDocValue::AddCheckpoint(Integer itemNo, TkxExamFlag* checkpoint) {
  TkxExamFlag*& slot = CheckpointSlot(itemNo);
  // A slot holds one checkpoint at most, and a filled one raises an error even when the new
  // checkpoint is null. Callers have to empty it first.
  if (slot) RaiseInnerError();
  if (!checkpoint) return;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoAddBY2>();
    rec->ItemNo = itemNo;
    list->AddRecord(std::move(rec));
  }
  slot = checkpoint;
  // The checkpoint without an item is not part of the sorted chain, so it is not linked in.
  if (itemNo == -1) {
    checkpoint->Item = nullptr;
    return;
  }
  checkpoint->Item = GetItem(itemNo);
  // Needs the Item pointer set just before, and keeps the chain in document order.
  InsertCheckpointSorted(checkpoint, itemNo);
}

void TDocValue::RemoveCheckpoint(Integer itemNo) {
  TkxExamFlag*& slot = CheckpointSlot(itemNo);
  if (!slot) RaiseInnerError();
  TkxExamFlag* cp = slot;
  if (TUndoInfor* list = GetActiveUndoList()) {
    auto rec = std::make_unique<TkxUndoLostExam>();
    rec->ItemNo = itemNo;
    rec->StringTags = StringTags();
    // While recording, the checkpoint is cut out of the chain and freed from its item but stays
    // alive, owned by the record. Without recording it is destroyed further down.
    if (itemNo != -1) UnlinkCheckpoint(cp, true);
    cp->Item = nullptr;
    rec->Checkpoint = cp;
    slot = nullptr;
    list->AddRecord(std::move(rec));
    return;
  }
  slot = nullptr;
  // This one was never linked in, so it is deleted directly and FreeCheckpoint, which deals with
  // the chain, is not needed.
  if (itemNo == -1) {
    delete cp;
    return;
  }
  FreeCheckpoint(cp, true, true);
}

void TDocValue::MoveCheckpoint(Integer fromItem, Integer toItem) {
  TkxExamFlag* from = CheckpointSlot(fromItem);
  if (!from) return;
  if (CheckpointSlot(toItem)) RemoveCheckpoint(toItem);
  // A clone is placed because RemoveCheckpoint either destroys the original or gives it to a
  // record. Cloning must therefore come before the removal, and the target slot has to be emptied
  // before both.
  AddCheckpoint(toItem, CloneExamFlag(*from, StringTags()));
  RemoveCheckpoint(fromItem);
}

}  // namespace kx
