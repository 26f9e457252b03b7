// Text styles and paragraph styles applied to the selection. The editor decides nothing about what
// a style command means: it asks its running conversion callback for the new style of each old
// one. Text items partly selected are split so that only the selected characters change; every
// change goes through the recorded primitives of one undo step, and only the touched paragraphs
// are laid out again unless the document's minimum width changes.
#include <algorithm>
#include <vector>

#include "core/TextRoutines.h"
#include "document/model/DocItem.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/value/ItemStart.h"

namespace kx {

namespace {

// An item position that follows joins and splits of the items before and at it.
struct TItemPos {
  Integer Item = 0;
  Integer Offset = 0;
};

}  // namespace

Integer TDocValue::ConvertStyle(Integer style, Integer command) {
  TCusPageWeaver* e = GetPageWeaver();
  Integer result = style;
  if (e) e->CallPendingConversion(style, result, command);
  return result;
}

void TDocValue::DoConvertItemStyle(TCusDocElement* item, Integer effectiveStyle, Integer command) {
  const Integer converted = ConvertStyle(effectiveStyle, command);
  const Integer itemNo = IndexOfItem(item);
  if (itemNo >= 0)
    SetNonTextItemStyle(itemNo, converted);
  else
    item->SetTextStyleNo(converted);
}

void TDocValue::ConvertTextItem(Integer itemNo, Integer command) {
  TCusDocElement* item = GetItem(itemNo);
  const Integer old = GetItemStyle(itemNo);
  const Integer s = ConvertStyle(old, command);
  if (s == item->StyleNo) return;
  if (EditorOptions() & kxeoCaretOption) SetItemTag(itemNo, TkxTag(), false);
  const bool wasWide = item->IsUnicode();
  const bool wide = StyleIsUnicode(s, item->ParaNo);
  if (wasWide != wide && !GetItemText(itemNo).empty()) {
    const AnsiString& t = GetItemText(itemNo);
    SetItemTextRecorded(itemNo, wide ? AnsiToRawUnicode(GetStyleCodePage(old), t)
                                     : RawUnicodeToAnsi(GetStyleCodePage(s), t));
  }
  SetTextItemStyle(itemNo, s);
}

// Splits item I so that its characters From .. To - 1 stand in an item of their own, converts that
// item and answers its index. The part before keeps I's paragraph start, breaks and checkpoint.
Integer TDocValue::SplitAndConvert(Integer itemNo, Integer from, Integer to, Integer command) {
  const Integer end = ItemEndPos(itemNo);
  bool nf = false;
  auto splitAt = [&](Integer i, Integer at) {
    const AnsiString rest = RawTextCopy(GetItemText(i), at, ItemEndPos(i) - at, GetItemOptions(i));
    DeleteText(i, at, -1);
    TCusDocElement* right = CloneTextItemShell(*GetItem(i));
    right->ItemOptions = Byte((right->ItemOptions & kxioUnicode) | kxioSameAsPrev);
    right->ParaNo = GetItemParaNo(i);
    AnsiString text = rest;
    InsertItem(i + 1, text, nf, false, right);
  };
  if (to < end) splitAt(itemNo, to);
  Integer middle = itemNo;
  if (from > 1) {
    splitAt(itemNo, from);
    middle = itemNo + 1;
  }
  ConvertTextItem(middle, command);
  return middle;
}

void TDocValue::ApplyStyleConversion(Integer command, Integer mode, bool wholeParas) {
  if (ActiveItem) {
    ActiveItem->ApplyTextStyle(command, true, mode);
    return;
  }
  TFormat* sheet = GetStyle();
  if (!sheet || ItemCount() == 0) return;
  const Integer resolved = ResolvedCurTextStyle();
  if (resolved >= 0 && resolved < sheet->kxTextFormats.Count() &&
      !(sheet->kxTextFormats.GetItem(resolved)->Protection & doTrunIngOnTime))
    SavedTextStyle = CurTextStyle;
  const Integer newCurrent = ConvertStyle(resolved, command);
  if (!wholeParas && !SelectionExists(false, false)) {
    const Integer c = GetCurItemNo();
    if (c >= 0 && IsTextItem(c) && GetItemTextLength(c) == 0 &&
        ConvertStyle(GetItemStyle(c), command) != GetItem(c)->StyleNo) {
      BeginUndoStep(kxukTextStyle, true);
      Integer firstLine = -1, lastLine = -1;
      GetCaretParaLines(firstLine, lastLine);
      ConvertTextItem(c, command);
      styleReformat_ = true;
      ReformatAfterEdit(false, firstLine, 0, lastLine);
      styleReformat_ = false;
      PlaceCaret(c, 1);
      NotifyChange(true);
    }
    SetCurTextStyle(newCurrent);
    return;
  }
  BeginUndoStep(kxukTextStyle, true);
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  Integer si = 0, so = 0, ei = 0, eo = 0;
  GetSelectionItemRange(si, so, ei, eo, true);
  if (si < 0 || ei < 0) {
    si = ei = GetCurItemNo();
    so = eo = GetCurItemOffset();
  }
  const bool forward = SelectionExists(false, false) ? IsSelectionForward() : true;
  if (wholeParas) {
    Integer a = 0, b = 0;
    GetParaBounds(si, ei, a, b);
    si = a;
    so = StartOffset(*this, a);
    ei = b;
    eo = ItemEndPos(b);
  }
  Integer rangeFirst = si, rangeLast = ei;
  {
    Integer a = 0, b = 0;
    GetParaBounds(si, ei, a, b);
    rangeFirst = a;
    rangeLast = b;
  }
  const Integer before = ItemCount();
  const Integer widthBefore = GetRangeMinWidth(rangeFirst, rangeLast);
  TItemPos start{si, so}, finish{ei, eo};
  // From the last item to the first.
  for (Integer i = ei; i >= si; --i) {
    const Integer from = i == si ? so : StartOffset(*this, i);
    const Integer to = i == ei ? eo : ItemEndPos(i);
    if (!IsTextItem(i)) {
      if (from < to) GetItem(i)->ApplyStyleConversion(this, command, false);
      continue;
    }
    const Integer end = ItemEndPos(i);
    if (from >= to && !(si == ei && GetItemTextLength(i) == 0)) continue;
    if (from <= 1 && to >= end) {
      ConvertTextItem(i, command);
      continue;
    }
    const Integer count = ItemCount();
    const Integer middle = SplitAndConvert(i, from, to, command);
    const Integer added = ItemCount() - count;
    if (i == ei) finish = {middle, ItemEndPos(middle)};
    if (i == si) {
      start = {middle, 1};
      if (i != ei) finish.Item += added;
    }
  }
  // Neighbours that can now be one item become one, the selection staying on its characters.
  Integer joinLast = finish.Item + 1 < ItemCount() ? finish.Item + 1 : finish.Item;
  Integer joinFirst = std::min(si, start.Item);
  joinLast = std::min(joinLast, rangeLast + (ItemCount() - before));
  for (Integer c = joinLast; c > joinFirst; --c) {
    if (c >= ItemCount()) continue;
    if (!CanJoinItems(c - 1, GetItem(c - 1), false, GetItem(c))) continue;
    const Integer len = GetItemTextLength(c - 1);
    for (TItemPos* p : {&start, &finish}) {
      if (p->Item == c) {
        p->Item = c - 1;
        p->Offset += len;
      } else if (p->Item > c) {
        --p->Item;
      }
    }
    JoinWithNext(c - 1);
  }
  const Integer widthAfter =
      GetRangeMinWidth(rangeFirst, std::min(rangeLast + ItemCount() - before, ItemCount() - 1));
  const bool needFull = WidthFlag(widthBefore, widthAfter);
  styleReformat_ = true;
  ReformatAfterEdit(needFull, firstLine, ItemCount() - before, lastLine);
  styleReformat_ = false;
  if (forward)
    ApplySelectionBounds(start.Item, start.Offset, finish.Item, finish.Offset);
  else
    ApplySelectionBounds(finish.Item, finish.Offset, start.Item, start.Offset);
  RefreshHost();
  NotifyChange(true);
}

void TDocValue::ApplyParaStyle(Integer paraNo, Integer mode) {
  if (ActiveItem) {
    ActiveItem->ApplyTextStyle(paraNo, true, mode);
    return;
  }
  if (!GetStyle() || ItemCount() == 0 || Lines.Count() == 0) return;
  // The items whose own operation runs: those of the first and last selected line, moved inward
  // when the selection only touches a line's edge.
  Integer sl = 0, so = 0, el = 0, eo = 0;
  GetSelectionLines(sl, so, el, eo, true);
  if (sl < 0) sl = el = std::max(CurLine, 0);
  if (sl != el) {
    if (so >= GetLineEndOffset(sl) && sl + 1 <= el) ++sl;
    if (eo <= GetLineStartOffset(el) && el - 1 >= sl) --el;
  }
  const Integer ownFirst = Lines[sl]->ItemNo, ownLast = Lines[el]->ItemNo;
  Integer si = 0, sOff = 0, ei = 0, eOff = 0;
  const bool hadSelection = SelectionExists(false, false);
  GetSelectionItemRange(si, sOff, ei, eOff, false);
  const Integer caretItem = GetCurItemNo(), caretOffset = GetCurItemOffset();
  Integer firstLine = -1, lastLine = -1;
  GetCaretParaLines(firstLine, lastLine);
  Integer a = 0, b = 0;
  GetParaBounds(std::min(ownFirst, ownLast), std::max(ownFirst, ownLast), a, b);
  bool nf = false, changed = false;
  if (mode != 0) {
    TkxIntList values;
    for (Integer i = a; i <= b; ++i) values.Add(ConvertStyle(GetItemParaNo(i), paraNo));
    changed = SetParaList(a, values, nf);
  } else {
    changed = SetParaRange(a, b, nf, paraNo);
  }
  for (Integer i = std::min(ownFirst, ownLast); i <= std::max(ownFirst, ownLast); ++i)
    GetItem(i)->ApplyTextStyle(paraNo, false, mode);
  if (changed) {
    styleReformat_ = true;
    ReformatAfterEdit(nf, firstLine, 0, lastLine);
    styleReformat_ = false;
    RefreshHost();
    PutBackPositions(hadSelection, si, sOff, ei, eOff, caretItem, caretOffset);
  }
  UpdateCaret(false, false, true);
  NotifyChange(true);
}

// Removing unused styles ------------------------------------------------------------------------

namespace {
// A usage list (1 used, 0 unused) becomes a renumbering table: a kept style's entry is 1 plus the
// number of styles deleted before it, a deleted style's entry 0. The answer: the number deleted.
Integer MakeRenumberingTable(TkxIntList& list) {
  Integer deleted = 0;
  for (Integer i = 0; i < list.GetCount(); ++i) {
    if (list.GetItem(i)) {
      list.SetItem(i, 1 + deleted);
    } else {
      list.SetItem(i, 0);
      ++deleted;
    }
  }
  return deleted;
}

// A style reference through a renumbering table; a reference to a deleted style becomes -1.
void Renumber(const TkxIntList& table, Integer& ref) {
  if (ref >= 0 && ref < table.GetCount()) ref = table.GetItem(ref) == 0 ? -1 : RemapStyleNo(table, ref);
}

template <class Collection>
void DeleteMarked(Collection& styles, const TkxIntList& table) {
  styles.BeginUpdate();
  for (Integer i = std::min(table.GetCount(), styles.Count()) - 1; i >= 0; --i)
    if (table.GetItem(i) == 0) styles.Delete(i);
  styles.EndUpdate();
}

// The editable values from Top down through the editors that edit an item in place.
std::vector<TDocValue*> InplaceChain(TDocValue* top) {
  std::vector<TDocValue*> chain;
  for (TDocValue* v = top; v;) {
    chain.push_back(v);
    auto* inner = dynamic_cast<TCusPageWeaverPare*>(v->GetParentEditor());
    v = inner ? dynamic_cast<TDocValue*>(inner->GetValue()) : nullptr;
  }
  return chain;
}
}  // namespace

Integer TDocValue::RemoveUnusedStyles(TStyleUsageLists& usage) {
  TFormat* sheet = GetStyle();
  if (!sheet) return 0;
  const std::vector<TDocValue*> chain = InplaceChain(this);
  DeleteUnusedStyles(usage);
  // The caret of an editor in place types with its own current styles: they stay as well.
  for (size_t i = 1; i < chain.size(); ++i) {
    MarkStyleUsed(usage.TextStyles, chain[i]->ResolvedCurTextStyle());
    MarkStyleUsed(usage.ParaStyles, chain[i]->CurParaStyle);
  }
  const Integer deleted = MakeRenumberingTable(usage.TextStyles) +
                          MakeRenumberingTable(usage.ParaStyles) +
                          MakeRenumberingTable(usage.ListStyles);
  if (deleted == 0) return 0;
  for (Integer i = 0; i < sheet->kxTextFormats.Count(); ++i) {
    TFontEx* f = sheet->kxTextFormats.GetItem(i);
    Renumber(usage.TextStyles, f->BaseStyleNo);
    Renumber(usage.TextStyles, f->NextStyleNo);
  }
  for (Integer i = 0; i < sheet->kxSegFormats.Count(); ++i) {
    TParagra* p = sheet->kxSegFormats.GetItem(i);
    Renumber(usage.ParaStyles, p->BaseStyleNo);
    Renumber(usage.ParaStyles, p->NextParaNo);
    Renumber(usage.TextStyles, p->DefStyleNo);
  }
  for (Integer i = 0; i < sheet->kxListFormats.Count(); ++i)
    Renumber(usage.ListStyles, sheet->kxListFormats.GetItem(i)->BaseStyleNo);
  Renumber(usage.TextStyles, sheet->DefUnicodeStyle);
  DeleteMarked(sheet->kxTextFormats, usage.TextStyles);
  DeleteMarked(sheet->kxSegFormats, usage.ParaStyles);
  DeleteMarked(sheet->kxListFormats, usage.ListStyles);
  RemapStyles(usage);
  NotifyItemsRenumbered(usage);
  for (TDocValue* v : chain) {
    v->UndoList->Clear();
    v->RedoList->Clear();
  }
  // The layout does not change (every item keeps its style), only the numbers that name them.
  if (TCusPageWeaver* e = GetPageWeaver()) e->Invalidate();
  return deleted;
}

}  // namespace kx
