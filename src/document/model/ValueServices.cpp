// Services of the document data across its item list and nested documents: joining neighbouring
// text items, and marking the styles in use for the clean-up of unused styles.
#include <memory>
#include <vector>

#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/styles/StyleSheet.h"

namespace kx {

// The index of an item, trying the place the caller expects it first: joining walks the whole
// list, and searching it for every pair would make loading a long document quadratic.
Integer TkxCustomValue::IndexOfItemNear(const TCusDocElement* item, Integer hint) const {
  if (hint >= 0 && hint < ItemCount() && GetItem(hint) == item) return hint;
  return IndexOfItem(item);
}

bool TkxCustomValue::CanJoinItems(Integer index, const TCusDocElement* first, bool ignoreLineTest,
                                  const TCusDocElement* second) {
  if (!first || !second || first->StyleNo < 0 || second->StyleNo < 0) return false;
  Integer a = IndexOfItemNear(first, index);
  Integer b = IndexOfItemNear(second, a >= 0 ? a + 1 : -1);
  if (a < 0 || b < 0) return false;
  return CanJoinTexts(*first, GetItemText(a).empty(), ignoreLineTest, *second,
                      GetItemText(b).empty());
}

// The join test on two text items whose texts are known to be empty or not.
bool TkxCustomValue::CanJoinTexts(const TCusDocElement& first, bool firstEmpty, bool ignoreLineTest,
                                  const TCusDocElement& second, bool secondEmpty) {
  bool continues = ignoreLineTest || second.GetContinuesPrev();
  if (firstEmpty || secondEmpty) return continues;
  if (first.StyleNo != second.StyleNo || !continues) return false;
  TFormat* sheet = GetStyle();
  if (sheet) {
    Integer sa = ResolveStyleNo(first.StyleNo, first.ParaNo);
    Integer sb = ResolveStyleNo(second.StyleNo, second.ParaNo);
    if (sheet->kxTextFormats.GetItem(sa)->Unicode != sheet->kxTextFormats.GetItem(sb)->Unicode)
      return false;
  }
  if (first.Hint != second.Hint || !TagsEqual(first.Tag, second.Tag, StringTags()) ||
      second.Checkpoint)
    return false;
  if (sheet) {
    TDisabledOptions p = sheet->kxTextFormats.GetItem(ResolveStyleNo(first.StyleNo, first.ParaNo))->Protection;
    if (p & (doTexting | doAddTwo)) return false;
  }
  return true;
}

// The text Tail of Second in the form of First: an empty item may stand in the other encoding,
// and its neighbour's text is then held in the form of the item that stays.
// An empty 8-bit First that would take a UTF-16 tail its code page cannot hold takes Second's
// style and encoding instead, so that no letter of the tail becomes "#": being empty, First
// brings no text whose look would change.
AnsiString TkxCustomValue::JoinedTail(TCusDocElement& first, bool firstEmpty, const TCusDocElement& second,
                                      AnsiString tail) {
  if (first.IsUnicode() == second.IsUnicode() || tail.empty()) return tail;
  Integer cp = GetStyleCodePage(ResolveStyleNo(second.StyleNo, second.ParaNo));
  if (first.IsUnicode()) return AnsiToRawUnicode(cp, tail);
  if (firstEmpty && !CodePageHoldsText(cp, RawToWideString(tail))) {
    first.StyleNo = second.StyleNo;
    first.ItemOptions |= kxioUnicode;
    return tail;
  }
  return RawUnicodeToAnsi(cp, tail);
}

void TkxCustomValue::JoinItems(Integer index, TCusDocElement* second) {
  Integer at = IndexOfItemNear(second, index + 1);
  if (at < 0 || index < 0 || index >= ItemCount() || at == index) return;
  TCusDocElement* first = GetItem(index);
  const AnsiString head = GetItemText(index);
  SetItemText(index, head + JoinedTail(*first, head.empty(), *second, GetItemText(at)));
  FreeItem(second, false);
  (*items_)[at].Item = nullptr;
  items_->Delete(at);
}

// The pairs (c - 1, c) are tested from the last item down, each item joining into the one
// before it, as JoinItems would do pair by pair; but in one pass: a joined item's slot is only
// emptied and the list is compacted once at the end, and the texts of a run of joined items are
// gathered back to front and concatenated once. Joining a long document costs time in
// proportion to its size, however many of its items join.
void TkxCustomValue::JoinItemsInRange(Integer first, Integer last) {
  if (first < 0) first = 0;
  if (last > ItemCount() - 1) last = ItemCount() - 1;
  // The items whose texts join into the holder, the last first; the holder is the last entry.
  // A joined item's text stays in its slot until the holder takes the texts.
  std::vector<Integer> run;
  bool runEmpty = true;  // whether the joined texts are all empty
  bool removed = false;
  auto settle = [&] {
    if (run.size() > 1) {
      size_t size = 0;
      for (Integer i : run) size += GetItemText(i).size();
      AnsiString text;
      text.reserve(size);
      for (auto i = run.rbegin(); i != run.rend(); ++i) text += GetItemText(*i);
      SetItemText(run.back(), text);
    }
    run.clear();
  };
  if (last > first) {
    run.push_back(last);
    runEmpty = GetItemText(last).empty();
  }
  for (Integer c = last; c > first; --c) {
    JoinItemsInSubData(c);
    TCusDocElement* prev = GetItem(c - 1);
    TCusDocElement* item = GetItem(c);
    const bool prevEmpty = GetItemText(c - 1).empty();
    if (prev->StyleNo >= 0 && item->StyleNo >= 0 &&
        CanJoinTexts(*prev, prevEmpty, false, *item, runEmpty)) {
      if (prev->IsUnicode() != item->IsUnicode() && !runEmpty) {
        settle();
        SetItemText(c, JoinedTail(*prev, prevEmpty, *item, GetItemText(c)));
        run.push_back(c);
      }
      FreeItem(item, false);
      (*items_)[c].Item = nullptr;
      removed = true;
      runEmpty = runEmpty && prevEmpty;
    } else {
      settle();
      runEmpty = prevEmpty;
    }
    run.push_back(c - 1);
  }
  settle();
  if (removed) items_->RemoveEmptyEntries();
  if (first < ItemCount()) JoinItemsInSubData(first);
}

void TkxCustomValue::JoinItemsInSubData(Integer index) {
  if (index < 0 || index >= ItemCount()) return;
  TCusDocElement* item = GetItem(index);
  TKxSaveChildValue* state = nullptr;
  TkxCustomValue* child = item->GetNextChild(state, 0);
  while (child) {
    child->JoinItemsInRange(0, child->ItemCount() - 1);
    child = item->GetNextChild(state, 4);
  }
  delete state;
}

void TkxCustomValue::MarkUsedStyles(TStyleUsageLists& usage) {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->MarkUsedStyles(usage);
}

void TkxCustomValue::RemapStyles(const TStyleUsageLists& usage) {
  for (Integer i = 0; i < ItemCount(); ++i) GetItem(i)->RemapStyles(usage);
}

namespace {
// Marks every style reachable from a used one through Refs (each style once); a reference past
// the collection is set to -1.
template <class Collection, class Refs>
void CloseUsage(TkxIntList& used, Collection& styles, Refs refs) {
  Integer n = std::min(used.GetCount(), styles.GetCount());
  std::vector<Integer> work;
  std::vector<bool> seen(size_t(std::max(n, 0)), false);
  for (Integer i = 0; i < n; ++i)
    if (used.GetItem(i)) work.push_back(i);
  while (!work.empty()) {
    Integer i = work.back();
    work.pop_back();
    if (seen[size_t(i)]) continue;
    seen[size_t(i)] = true;
    for (Integer* ref : refs(styles.GetItem(i))) {
      if (*ref < 0) continue;
      if (*ref >= styles.GetCount()) {
        *ref = -1;
        continue;
      }
      if (*ref < n) {
        used.SetItem(*ref, 1);
        if (!seen[size_t(*ref)]) work.push_back(*ref);
      }
    }
  }
}
}  // namespace

void TkxCustomValue::DeleteUnusedStyles(TStyleUsageLists& usage) {
  TFormat* sheet = GetStyle();
  if (!sheet) return;
  PrepareStyleUsage(usage, sheet);
  MarkUsedStyles(usage);
  if (usage.ConvertParaStyles)
    CloseUsage(usage.ParaStyles, sheet->kxSegFormats, [](TParagra* p) {
      return std::vector<Integer*>{&p->BaseStyleNo, &p->NextParaNo};
    });
  if (usage.ConvertTextStyles) {
    for (Integer i = 0; i < usage.ParaStyles.GetCount() && i < sheet->kxSegFormats.GetCount(); ++i)
      if (usage.ParaStyles.GetItem(i)) MarkStyleUsed(usage.TextStyles, sheet->kxSegFormats.GetItem(i)->DefStyleNo);
    Integer def = sheet->DefUnicodeStyle;
    if (def >= 0 && def < usage.TextStyles.GetCount())
      usage.TextStyles.SetItem(def, 1);
    else
      sheet->DefUnicodeStyle = -1;
    CloseUsage(usage.TextStyles, sheet->kxTextFormats, [](TFontEx* s) {
      return std::vector<Integer*>{&s->BaseStyleNo, &s->NextStyleNo};
    });
  }
  if (usage.ConvertListStyles)
    CloseUsage(usage.ListStyles, sheet->kxListFormats, [](TCusDataList* l) {
      return std::vector<Integer*>{&l->BaseStyleNo};
    });
}

Integer TkxCustomValue::FindItemHolding(Integer start, const TCusDocElement* item) {
  for (Integer i = std::max(start, 0); i < ItemCount(); ++i) {
    TCusDocElement* it = GetItem(i);
    if (it == item) return i;
    TKxSaveChildValue* state = nullptr;
    bool found = false;
    for (TkxCustomValue* child = it->GetNextChild(state, 0); child && !found;
         child = it->GetNextChild(state, 4))
      found = child->FindItemHolding(0, item) >= 0;
    delete state;
    if (found) return i;
  }
  return -1;
}

}  // namespace kx
