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
  bool continues = ignoreLineTest || second->GetContinuesPrev();
  if (GetItemText(a).empty() || GetItemText(b).empty()) return continues;
  if (first->StyleNo != second->StyleNo || !continues) return false;
  TFormat* sheet = GetStyle();
  if (sheet) {
    Integer sa = ResolveStyleNo(first->StyleNo, first->ParaNo);
    Integer sb = ResolveStyleNo(second->StyleNo, second->ParaNo);
    if (sheet->kxTextFormats.GetItem(sa)->Unicode != sheet->kxTextFormats.GetItem(sb)->Unicode)
      return false;
  }
  if (first->Hint != second->Hint || !TagsEqual(first->Tag, second->Tag, StringTags()) ||
      second->Checkpoint)
    return false;
  if (sheet) {
    TDisabledOptions p = sheet->kxTextFormats.GetItem(ResolveStyleNo(first->StyleNo, first->ParaNo))->Protection;
    if (p & (doTexting | doAddTwo)) return false;
  }
  return true;
}

void TkxCustomValue::JoinItems(Integer index, TCusDocElement* second) {
  Integer at = IndexOfItemNear(second, index + 1);
  if (at < 0 || index < 0 || index >= ItemCount() || at == index) return;
  TCusDocElement* first = GetItem(index);
  AnsiString tail = GetItemText(at);
  // An empty item may stand in the other encoding: its neighbour's text is held in the form of
  // the item that stays.
  if (first->IsUnicode() != second->IsUnicode() && !tail.empty()) {
    Integer cp = GetStyleCodePage(ResolveStyleNo(second->StyleNo, second->ParaNo));
    tail = first->IsUnicode() ? AnsiToRawUnicode(cp, tail) : RawUnicodeToAnsi(cp, tail);
  }
  SetItemText(index, GetItemText(index) + tail);
  FreeItem(second, false);
  (*items_)[at].Item = nullptr;
  items_->Delete(at);
}

void TkxCustomValue::JoinItemsInRange(Integer first, Integer last) {
  if (first < 0) first = 0;
  if (last > ItemCount() - 1) last = ItemCount() - 1;
  for (Integer c = last; c > first; --c) {
    if (c >= ItemCount()) continue;
    JoinItemsInSubData(c);
    TCusDocElement* prev = GetItem(c - 1);
    TCusDocElement* item = GetItem(c);
    if (CanJoinItems(c - 1, prev, false, item)) JoinItems(c - 1, item);
  }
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
