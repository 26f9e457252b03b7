/*
 * Undo and redo stacks hold steps, and a replay runs a step's records backwards into the document
 * value, then lays out only as much as the change needs. UndoLastStep and RedoLastStep first open
 * a step on the opposite side, so that the inverses made by the replay have a place to go, and
 * trim the replayed step afterwards. Typing records differ: they grow character by character, give
 * back one character per replay and record their own inverse. Records own the items and
 * checkpoints they hold until Apply hands them to the document. Width tests around Apply choose
 * between a partial and a full layout.
 */
#include "editor/undo/UndoStack.h"

#include <algorithm>
#include <cstdlib>

#include "core/KxErrors.h"
#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"

namespace kx {

namespace {

// A caret put after an item wider than the view (a very wide table brought back) takes the view
// to the item's right end, where nothing but the item's last columns shows: the view goes back to
// the item's start, with the text around it.
void ShowStartOfWideItem(TDocValue& value, Integer item) {
  // An offset below 1 means the caret stands before the item, where its start shows already.
  if (value.IsTextItem(item) || value.GetCurItemOffset() < 1) return;
  const Integer first = value.GetItem(item)->FirstLine;
  if (first < 0 || first >= value.Lines.Count()) return;
  const TCanvasLine* line = value.Lines[first];
  const Integer width = value.GetClientWidth();
  if (line->Width <= width) return;
  // A quarter of the view is left for the text before the item: with a view of 400, a line
  // starting at 300 scrolls to 200, and one starting at 40 stops at 0.
  value.SetHScrollPos(std::max(0, line->Left - width / 4));
}

}  // namespace

// The stack -----------------------------------------------------------------------------------------

bool TUndoInfor::LastIsTypingStep() const {
  // The test is on the record's kind, which both typing records share, and not on the step's kind;
  // a typing step that is still empty does not count.
  const TUndoInfos* last = Last();
  return last && last->Count() == 1 && last->First()->Kind == 11;
}

// Unlike DropEmptyStep this ignores GroupDepth: the typing methods need the step below an empty
// one, to see whether its run can go on.
void TUndoInfor::RemoveEmptyLast() {
  if (Last() && Last()->Count() == 0) Steps.pop_back();
}

// False only when undo is off. True also when the open step of a group is joined; the new kind,
// caption and caret are then ignored.
bool TUndoInfor::BeginStep(Byte kind, const std::string& caption, Integer caretItem,
                           Integer caretOffset) {
  if (Limit == 0) return false;
  // A typing step is never joined.
  if (GroupDepth > 0 && !Steps.empty() && !LastIsTypingStep()) return true;
  // The oldest step goes when the stack holds exactly Limit steps; a limit lowered below the
  // count drops nothing.
  if (Limit > 0 && Count() == Limit) Steps.erase(Steps.begin());
  auto step = std::make_unique<TUndoInfos>();
  step->Kind = kind;
  step->Caption = caption;
  step->CaretItem = caretItem;
  step->CaretOffset = caretOffset;
  // An empty newest step is replaced; its caret and caption win.
  if (TUndoInfos* last = Last(); last && last->Count() == 0) {
    step->CaretItem = last->CaretItem;
    step->CaretOffset = last->CaretOffset;
    step->Caption = last->Caption;
    Steps.pop_back();
  }
  Steps.push_back(std::move(step));
  return true;
}

// A step must be open before this call. The owner set here is how a record finds its document when
// it must dispose of a held item.
void TUndoInfor::AddRecord(std::unique_ptr<TUndoClass> record) {
  if (Steps.empty() || LastIsTypingStep()) RaiseInnerError();
  record->Owner = this;
  Steps.back()->Records.push_back(std::move(record));
}

// Extends the newest run when the character directly follows it: a run at offset 5 with 3
// characters covers 5 to 7, so one at 8 in the same item joins. Otherwise a new typing step is
// begun.
void TUndoInfor::AddTypedChar(Integer itemNo, Integer offset, bool wide) {
  if (Limit == 0) return;
  RemoveEmptyLast();
  if (TUndoInfos* last = Last())
    if (auto* rec = dynamic_cast<TkxUndoText*>(last->First());
        rec && rec->ItemNo == itemNo && offset == rec->Offset + rec->Count) {
      ++rec->Count;
      ++last->CaretOffset;
      return;
    }
  BeginStep(kxukTyping, std::string(), itemNo, offset);
  auto rec = std::make_unique<TkxUndoText>();
  rec->ItemNo = itemNo;
  rec->Offset = offset;
  rec->Count = 1;
  rec->Wide = wide;
  rec->Owner = this;
  Steps.back()->Records.push_back(std::move(rec));
}

// The mirror of AddTypedChar, growing towards the start of the text. A record at offset 8 holding
// one character continues with offset 7, since 8 - 1 = 7; its caret follows down to 7.
void TUndoInfor::AddTypedString(const AnsiString& text, Integer itemNo, Integer offset) {
  RemoveEmptyLast();
  if (TUndoInfos* last = Last())
    if (auto* rec = dynamic_cast<TYKeyingMsg*>(last->First());
        rec && rec->ItemNo == itemNo && rec->Offset - rec->CharCount() == offset) {
      rec->Text += text;
      --last->CaretOffset;
      return;
    }
  if (!BeginStep(kxukTyping, std::string(), itemNo, offset)) return;
  auto rec = std::make_unique<TYKeyingMsg>();
  rec->ItemNo = itemNo;
  rec->Offset = offset;
  rec->Text = text;
  rec->Wide = text.size() > 1;
  rec->Owner = this;
  Steps.back()->Records.push_back(std::move(rec));
}

// Takes over a finished step as it is, without the limit, the joining or the replacement of an
// empty step that BeginStep applies. Owners must be reset, as the records may come from another
// stack.
void TUndoInfor::PushStep(std::unique_ptr<TUndoInfos> step) {
  for (auto& r : step->Records) r->Owner = this;
  Steps.push_back(std::move(step));
}

// Inside a group the empty step stays, because later records of the group still have to land in
// it.
void TUndoInfor::DropEmptyStep() {
  if (Last() && Last()->Count() == 0 && GroupDepth <= 0) Steps.pop_back();
}

// Meant to be asked after a replay. Only the first record counts: typing and nested records can
// have parts left, while a step starting with another kind was replayed whole.
bool IsStepExhausted(const TUndoInfos& step) {
  const TUndoClass* first = step.First();
  if (!first) return true;
  if (auto* t = dynamic_cast<const TkxUndoText*>(first)) return t->Count <= 0;
  if (auto* k = dynamic_cast<const TYKeyingMsg*>(first)) return k->Text.empty();
  if (auto* m = dynamic_cast<const TMixN*>(first)) return !m->Nested || m->Nested->Count() == 0;
  return true;
}

void TUndoInfor::TrimLast() {
  TUndoInfos* step = Last();
  if (!step) return;
  if (IsStepExhausted(*step)) {
    Steps.pop_back();
    return;
  }
  // Typing steps, steps of characters given back and nested steps stay until their last part is
  // gone; the first two keep their caret where the characters that are left end. Other record
  // kinds never get here (they are exhausted after one replay).
  if (dynamic_cast<TkxUndoText*>(step->First())) --step->CaretOffset;
  else if (dynamic_cast<TYKeyingMsg*>(step->First())) ++step->CaretOffset;
}

// The step stays on this stack during the replay, since a typing or nested step may survive it;
// TrimLast then decides whether it goes.
void TUndoInfor::UndoLastStep(TDocValue& value) {
  if (Steps.empty()) RaiseInnerError();
  TUndoInfos* step = Last();
  value.BeginRedoStep(step->Kind, step->Caption);
  ReplayUndoStep(*step, value, true);
  TrimLast();
}

void TUndoInfor::RedoLastStep(TDocValue& value) {
  if (Steps.empty()) RaiseInnerError();
  TUndoInfos* step = Last();
  value.BeginUndoStepEx(step->Kind, step->Caption, true);
  ReplayUndoStep(*step, value, true);
  TrimLast();
}

// The replay ----------------------------------------------------------------------------------------

void ReplayUndoStep(TUndoInfos& step, TDocValue& value, bool reformat) {
  if (step.Records.empty()) return;
  value.Deselect(nullptr, false);
  // Which items the step touches, and how the item count changes.
  bool layout = false, root = false;
  // The range starts inverted so that the first record sets both ends. It is counted in item
  // numbers from before the replay, because the existing lines still use those.
  Integer first = value.ItemCount() - 1, last = 0, delta = 0;
  Integer f = 0, l = 0;
  for (Integer i = step.Count() - 1; i >= 0; --i) {
    TUndoClass* r = step.Records[size_t(i)].get();
    layout = layout || r->AffectsLayout();
    root = root || r->NeedsRootReformat();
    r->GetAffectedRange(f, l, value);
    // The record's places count the items as the newer records left them: where those took
    // items out, the same item stands further on in the lines laid out before the replay.
    if (delta != 0) l += std::abs(delta);
    const Integer d = r->GetItemCountDelta();
    if (d > 0) l += d;
    // Example: undoing the insertion of 2 items at 5 gives delta -2. An older record naming item 5
    // then means the item that still stands at 7, so its end is raised by 2.
    delta += d;
    first = std::min(first, f);
    last = std::max(last, l);
  }
  if (last < first) std::swap(first, last);
  first = std::max(first, 0);
  last = std::max(last, first);
  // A net removal must cover the items that vanish: first 5, last 5 and delta -2 give 3, which is
  // below 5, so last becomes 7.
  if (last + delta < first) last = first - delta;
  // The draw lines of the range, before the change (they still carry the old item numbers).
  Integer firstLine = -1, lastLine = -1;
  // Kept to tell after the replay whether the line numbers found here can still be used.
  const Integer lineCount = value.Lines.Count();
  if (lineCount > 0) {
    Integer a = std::min(first, value.ItemCount() - 1), b = std::min(last, value.ItemCount() - 1);
    Integer off = 0;
    value.ItemToLinePos(std::max(a, 0), 1, off, firstLine);
    value.ItemToLinePos(std::max(b, 0), 1, off, lastLine);
    // Where no line was found, the range is widened to the start or the end of the document.
    if (firstLine < 0) firstLine = 0;
    if (lastLine < 0) lastLine = lineCount - 1;
    value.GetParaLineRange(firstLine, lastLine, lastLine, firstLine);
  }
  // Apply from the newest record to the oldest; a bracket answers the width question once.
  Integer depth = 0, bracketWidth = 0;
  bool full = false;
  // The count is read again on each turn, so the index stays valid even if the step shrinks during
  // Apply.
  for (Integer i = step.Count() - 1; i >= 0 && i < step.Count(); --i) {
    TUndoClass* r = step.Records[size_t(i)].get();
    if (depth == 0 && layout && !full) full = r->NeedsFullFormatBefore(value);
    if (auto* b = dynamic_cast<TkxUndoUpdateEleEx2*>(r)) {
      if (!b->IsBegin) {
        // Going backwards, the closing bracket comes first. Its width, measured just above while
        // depth was 0, is the paragraph's width before the whole group; the records inside are not
        // asked.
        if (depth == 0) bracketWidth = b->ParaMinWidth;
        ++depth;
      } else {
        --depth;
        // The opening bracket skipped its own measurement because depth was 1, so it gets the
        // width from the closing one. Its test after Apply then compares the states before and
        // after the group.
        if (depth == 0) b->ParaMinWidth = bracketWidth;
      }
    }
    r->Apply(value);
    if (depth == 0 && layout && !full) full = r->NeedsFullFormatAfter(value);
  }
  if (reformat && layout) {
    bool partial = !full;
    // The record tests are only estimates. If the recalculated width equals the kept one, a
    // partial layout is enough; without a canvas or style nothing can be compared and the full
    // layout stays.
    if (full) {
      // A full layout only when the document's minimum width really changed.
      const Integer kept = value.MinTextWidth;
      TCanvas* canvas = value.GetCanvas();
      if (canvas && value.GetStyle()) {
        TDeviceScale scale;
        value.GetDeviceResolution(*canvas, scale);
        partial = value.CalcDocMinWidth(scale, *canvas) == kept;
      }
    }
    // The saved line range holds only while the line count is unchanged; if the lines were rebuilt
    // or no item is left, the document is laid out whole.
    if (partial && firstLine >= 0 && lineCount > 0 && value.Lines.Count() == lineCount &&
        value.ItemCount() > 0) {
      value.ReformatParagraphs(firstLine, lastLine, delta);
    } else {
      value.Format(false, true, 0, 0, false, nullptr, 0, true);
    }
  }
  if (!value.GetEditor() || !value.GetEditor()->GetInplaceEditor()) {
    // An unset caret item of -1 becomes 0. The inner maximum keeps the upper bound at 0 for an
    // empty document, as std::clamp needs bounds in order.
    Integer item = std::clamp(step.CaretItem, 0, std::max(0, value.ItemCount() - 1));
    value.SetCaretAtItem(item, step.CaretOffset, true);
    ShowStartOfWideItem(value, item);
  }
  // The root is laid out last, when this value already has its new layout.
  value.RefreshHost();
  if (root)
    if (auto* r = dynamic_cast<TkxCusRichValue*>(value.GetRootValue()))
      r->Format(false, true, 0, 0, false, nullptr, 0, true);
}

// Intermediate classes ------------------------------------------------------------------------------

void TNDocItemInfo::GetAffectedRange(Integer& first, Integer& last, TDocValue&) {
  // Without an item the caller's numbers stay as they are, so in a replay the record repeats the
  // range of the one before it, or 0 to 0.
  if (ItemNo < 0) return;
  first = ItemNo;
  last = ItemNo2 < 0 ? ItemNo : ItemNo2;
}

// The document is told while the item still exists, and only then is it deleted. Without a value
// the item is freed silently.
void DisposeHeldItem(TDocValue* value, TCusDocElement* item) {
  if (!item) return;
  AnsiString text;
  if (value) {
    value->DoItemAction(kxiaFreeing, item, text);
    value->NotifyControlItem(1, -1, item);
  }
  if (item->Checkpoint) {
    delete item->Checkpoint;
    // Cleared so that the item's destructor finds no dangling pointer.
    item->Checkpoint = nullptr;
  }
  delete item;
}

namespace {
// Null for a record that was never added to a stack.
TDocValue* OwnerValue(const TUndoClass& r) { return r.Owner ? r.Owner->Value : nullptr; }
}  // namespace

// Apply sets Item to null when it hands the item over, so only an item that never went back is
// disposed of here.
TFalseDocItem::~TFalseDocItem() { DisposeHeldItem(OwnerValue(*this), Item); }

TNCharsDocItems::~TNCharsDocItems() {
  for (auto& p : Items) DisposeHeldItem(OwnerValue(*this), p.second);
}

void TNDocItemBeginEnd::GetAffectedRange(Integer& first, Integer& last, TDocValue&) {
  first = FirstItem;
  // Without a LastItem the range runs one past the held items: 3 items from 4 give 4 to 7.
  last = LastItem >= 0 ? LastItem : FirstItem + Integer(Items.size());
}

// Also stores the paragraph's width for the test after Apply, so the order matters. A paragraph
// that already sets the document's minimum width may shrink and lower it: 500 in a document of 500
// answers true.
bool TUpModifyNode::NeedsFullFormatBefore(TDocValue& value) {
  if (!CheckMinWidth || !LayoutChange) return false;
  ParaMinWidth = value.GetItemParaMinWidth(ItemNo);
  return ParaMinWidth >= value.GetDocMinWidth();
}

// Here only growth is looked for, as shrinking was covered before Apply: a paragraph going from
// 300 to 600 in a document of 500 answers true.
bool TUpModifyNode::NeedsFullFormatAfter(TDocValue& value) {
  if (!CheckMinWidth || !LayoutChange) return false;
  const Integer w1 = value.GetItemParaMinWidth(ItemNo);
  return w1 != ParaMinWidth && w1 > value.GetDocMinWidth();
}

// Records reach the document through their owner, which is this stack, so only nested stacks need
// a value of their own set.
void TUndoInfor::SetValue(TDocValue* value) {
  Value = value;
  for (auto& step : Steps)
    for (auto& record : step->Records)
      if (auto* mix = dynamic_cast<TMixN*>(record.get()); mix && mix->Nested) mix->Nested->SetValue(value);
}

TMixN::TMixN() : TUndoClass(15) {}
TMixN::~TMixN() = default;

// One replay undoes one nested step. The record stays on its stack until Nested is empty, which
// IsStepExhausted checks.
void TMixN::Apply(TDocValue& value) {
  if (!Nested || Nested->Count() == 0) return;
  Nested->UndoLastStep(value);
}

// Must run in Apply before the change, or the later test would compare the new width with itself.
void TWidthTestRecord::KeepWidth(TDocValue& value) {
  ParaMinWidth = value.GetItemParaMinWidth(ItemNo);
}

// One test for both directions, as these records have none before Apply. With a document minimum
// of 500, going from 500 to 300 or from 300 to 600 answers true, from 300 to 400 false.
bool TWidthTestRecord::NeedsFullFormatAfter(TDocValue& value) {
  const Integer w1 = value.GetItemParaMinWidth(ItemNo);
  return w1 != ParaMinWidth && (ParaMinWidth >= value.GetDocMinWidth() || w1 > value.GetDocMinWidth());
}

// Record kinds ------------------------------------------------------------------------------------

void TkxUndoRInfo::Apply(TDocValue& value) {
  // Changes no content; the marker is recorded again so that the opposite step asks for the same
  // layout.
  value.RecordReformatMarker(ItemNo, ItemNo2, RootReformat);
}

void TkxUndoDeleteEle::Apply(TDocValue& value) {
  bool nf = false;
  TCusDocElement* item = Item;
  // Ownership is given up before the insertion, so the record's destructor cannot free an item
  // that the document now holds.
  Item = nullptr;
  value.InsertItem(ItemNo, Text, nf, true, item);
}

bool TkxUndoDeleteEle::NeedsFullFormatAfter(TDocValue& value) {
  return NeedFull || value.GetItemParaMinWidth(ItemNo) > value.GetDocMinWidth();
}

void TkxUndoLostEles::Apply(TDocValue& value) {
  bool nf = false;
  auto items = std::move(Items);
  Items.clear();
  const Integer n = Integer(items.size());
  value.InsertItems(FirstItem, items, nf, true);
  // Kept for the width test, as Items is empty by then. 3 items from 4 give 6; no items give 3,
  // which lies before FirstItem and skips the range test.
  LastRestored = FirstItem + n - 1;
}

bool TkxUndoLostEles::NeedsFullFormatAfter(TDocValue& value) {
  return NeedFull ||
         (LastRestored >= FirstItem && value.GetRangeMinWidth(FirstItem, LastRestored) >
                                            value.GetDocMinWidth());
}

void TkxUndoLostPartChar::Apply(TDocValue& value) {
  KeepWidth(value);
  value.InsertText(ItemNo, Offset, Text);
}

void TkxUndoNewEle::Apply(TDocValue& value) {
  bool nf = false;
  value.DeleteItem(ItemNo, nf);
}

// Asked before Apply, because the item's width can no longer be measured once it is deleted.
bool TkxUndoNewEle::NeedsFullFormatBefore(TDocValue& value) {
  return value.GetItemParaMinWidth(ItemNo) >= value.GetDocMinWidth();
}

void TkxUndoEles::Apply(TDocValue& value) {
  bool nf = false;
  // The last item is included: 3 items from 5 delete 5 to 7.
  value.DeleteItemRange(ItemNo, ItemNo + Count - 1, nf);
}

bool TkxUndoEles::NeedsFullFormatBefore(TDocValue& value) {
  return Count > 0 && value.GetRangeMinWidth(ItemNo, ItemNo + Count - 1) >= value.GetDocMinWidth();
}

void TkxUndoPartText::Apply(TDocValue& value) {
  KeepWidth(value);
  value.DeleteText(ItemNo, Offset, Count);
}

void TkxUndoInsertTop::Apply(TDocValue& value) {
  bool nf = false;
  value.SetContinuesLine(ItemNo, OldContinues, nf, ParaNo);
}

void TkxUndoBY::Apply(TDocValue& value) {
  bool nf = false;
  value.SetLineBreak(ItemNo, OldLineBreak, nf);
}

void TNSegmentsReco::Apply(TDocValue& value) {
  bool nf = false;
  value.SetParaList(FirstItem, Values, nf);
}

void TkxUndoSeg::Apply(TDocValue& value) {
  bool nf = false;
  value.SetParaRange(ItemNo, ItemNo + Count - 1, nf, ParaNo);
}

void TkxUndoSegEx::Apply(TDocValue& value) { value.SetPageBreak(ItemNo, OldPageBreak); }

// Takes away the last typed character and hands it to the redo stack.
void TkxUndoText::Apply(TDocValue& value) {
  KeepWidth(value);
  if (Count <= 0 || ItemNo < 0 || ItemNo >= value.ItemCount()) return;
  AnsiString text = value.GetItemText(ItemNo);
  // A run at 5 with 3 characters gives 7. In wide text that is the two bytes from index 12, which
  // need a text of at least 14 bytes.
  const Integer pos = Offset + Count - 1;  // 1-based character position
  AnsiString removed;
  if (Wide) {
    // A record of no unit inside the text (before its start included) puts nothing back.
    if (pos < 1 || size_t(2 * pos) > text.size()) return;
    const size_t at = size_t(2 * (pos - 1));
    removed = text.substr(at, 2);
    text.erase(at, 2);
  } else {
    if (pos < 1 || size_t(pos) > text.size()) return;
    removed = text.substr(size_t(pos - 1), 1);
    text.erase(size_t(pos - 1), 1);
  }
  --Count;
  value.SetItemText(ItemNo, text);
  // Count is already lowered, so this is the position just after the removed character: 5 + 2 + 1
  // = 8. Undoing again passes 7, which AddTypedString joins to the same record.
  if (TUndoInfor* redo = value.GetActiveUndoList())
    redo->AddTypedString(removed, ItemNo, Offset + Count + 1);
}

// Puts back the last character taken away and records it as typed again.
void TYKeyingMsg::Apply(TDocValue& value) {
  KeepWidth(value);
  if (Text.empty() || ItemNo < 0 || ItemNo >= value.ItemCount()) return;
  const size_t n = Wide ? 2 : 1;
  if (Text.size() < n) return;
  const Integer chars = CharCount();
  // With offset 8 and 2 characters held, the newest one goes back to position 6. It must be
  // computed before Text is shortened.
  const Integer pos = Offset - chars;
  AnsiString ch = Text.substr(Text.size() - n);
  Text.erase(Text.size() - n);
  AnsiString text = value.GetItemText(ItemNo);
  const size_t at = Wide ? size_t(2 * (pos - 1)) : size_t(pos - 1);
  // This also rejects a position below 1, because the negative index becomes a huge size_t.
  if (at > text.size()) return;
  text.insert(at, ch);
  value.SetItemText(ItemNo, text);
  // SetItemText is followed by a hand-made record here, so that single characters join a typing
  // run again.
  if (TUndoInfor* undo = value.GetActiveUndoList()) undo->AddTypedChar(ItemNo, pos, Wide);
}

void TkxUndoEleEx::Apply(TDocValue& value) { value.SetItemTag(ItemNo, OldTag, false); }

void TkxUndoItemHint::Apply(TDocValue& value) { value.SetItemHint(ItemNo, OldHint); }

void TkxUndoFormatIndex::Apply(TDocValue& value) {
  KeepWidth(value);
  value.SetTextItemStyle(ItemNo, OldStyle);
}

void TkxUndoRelatedFormat::Apply(TDocValue& value) {
  KeepWidth(value);
  value.SetNonTextItemStyle(ItemNo, OldStyle);
}

void TkxUndoAddBY2::Apply(TDocValue& value) { value.RemoveCheckpoint(ItemNo); }

TkxUndoLostExam::~TkxUndoLostExam() { delete Checkpoint; }

// The checkpoint passes to the document; one that was never put back is freed by the destructor.
void TkxUndoLostExam::Apply(TDocValue& value) {
  TkxExamFlag* cp = Checkpoint;
  Checkpoint = nullptr;
  value.AddCheckpoint(ItemNo, cp);
}

void TKxUndoUpdateEle::Apply(TDocValue& value) {
  TCusDocElement* item = Item;
  Item = nullptr;
  value.ReplaceItem(ItemNo, Text, item);
}

// Must be asked while the record still holds the other item, since Apply clears Item. With a
// paragraph of 450 in a document of 500, replacing an item of width 100 by one of 200 gives 550
// and asks for a full layout.
bool TKxUndoUpdateEle::NeedsFullFormatBefore(TDocValue& value) {
  if (!Item || ItemNo < 0 || ItemNo >= value.ItemCount()) return false;
  TCusDocElement* current = value.GetItem(ItemNo);
  const Integer a = current->GetMinWidth(nullptr, &value), b = Item->GetMinWidth(nullptr, &value);
  if (a == b) return false;
  const Integer para = value.GetItemParaMinWidth(ItemNo);
  return para + (b - a) > value.GetDocMinWidth() || para >= value.GetDocMinWidth();
}

void TkxUndoXYMessage::Apply(TDocValue& value) {
  KeepWidth(value);
  value.SetControlSize(ItemNo, OldWidth, false, OldHeight);
}

void TkxUndoZeroEx::Apply(TDocValue& value) {
  KeepWidth(value);
  value.SetItemIntProp(ItemNo, PropKey, OldValue);
}

// The sides swap because the opposite step is also replayed backwards and must meet its closing
// bracket first.
void TkxUndoUpdateEleEx2::Apply(TDocValue& value) { value.RecordUpdateBracket(ItemNo, !IsBegin); }

void TkxUndoBYINT::Apply(TDocValue& value) {
  // The virtual GetRecordClass lets a derived record have its inverse made in its own class, and
  // CopyToInverse then adds the fields that the primitive does not know.
  TUpModifyNode* inverse = value.SetItemOrdProp(ItemNo, Target, PropName, OldValue,
                                                GetRecordClass(), CheckMinWidth, LayoutChange);
  CopyToInverse(inverse);
}

void TkxUndoChangeEleZero::Apply(TDocValue& value) {
  TUpModifyNode* inverse = value.SetItemOrdProps(ItemNo, Target, Pairs, GetRecordClass(),
                                                 CheckMinWidth, LayoutChange);
  CopyToInverse(inverse);
}

void TNChangeChars::Apply(TDocValue& value) {
  KeepWidth(value);
  // Unlike the SetItemText used by the typing records, which record for themselves, this call is
  // left to record the inverse.
  value.SetItemTextRecorded(ItemNo, Text);
}

}  // namespace kx
