// The list of list markers that a top document value keeps in document order, nested documents
// included, so that numbering runs across table cells.
#include <memory>
#include <set>
#include <vector>

#include "document/model/CustomValue.h"
#include "document/model/ListMarker.h"

namespace kx {

TFlagers* TkxCustomValue::GetMarkerList(bool create) {
  TkxCustomValue* top = GetTopValue();
  if (top && top != this) return top->GetMarkerList(create);
  if (!markerList_ && create) markerList_ = new TFlagers();
  return markerList_;
}

void TkxCustomValue::FreeMarkerList() {
  TkxCustomValue* top = GetTopValue();
  if (top && top != this) {
    top->FreeMarkerList();
    return;
  }
  ReleaseOwnMarkerList();
}

void TkxCustomValue::ReleaseOwnMarkerList() {
  delete markerList_;
  markerList_ = nullptr;
}

namespace {
// The values Item holds (a table's cells), in document order.
std::vector<TkxCustomValue*> ChildValuesOf(TCusDocElement& item) {
  std::vector<TkxCustomValue*> children;
  TKxSaveChildValue* state = nullptr;
  for (TkxCustomValue* child = item.GetNextChild(state, 0); child; child = item.GetNextChild(state, 4))
    children.push_back(child);
  delete state;
  return children;
}
}  // namespace

namespace {
// The last marker of List in a document, searched from item Index backwards, nested documents
// included. A marker not in the list (in the cells of a table that a reader or a paste has not
// joined yet) is passed: a marker placed after it would go to the list's end.
TFlager* LastMarkerFrom(TkxCustomValue& value, Integer index, TFlagers* list) {
  if (index >= value.ItemCount()) index = value.ItemCount() - 1;
  for (Integer i = index; i >= 0; --i) {
    TCusDocElement* item = value.GetItem(i);
    if (auto* m = dynamic_cast<TFlager*>(item)) {
      if (IndexInList(m, list) >= 0) return m;
      continue;
    }
    const std::vector<TkxCustomValue*> children = ChildValuesOf(*item);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (TFlager* m = LastMarkerFrom(**it, (*it)->ItemCount() - 1, list)) return m;
  }
  return nullptr;
}
}  // namespace

namespace {
struct TNestedMarkerJoin {
  TFlagers* List = nullptr;
  TFlager* Prev = nullptr;
  bool Joined = false;

  void Walk(TkxCustomValue& value, bool nested) {
    for (Integer i = 0; i < value.ItemCount(); ++i) {
      TCusDocElement* item = value.GetItem(i);
      if (auto* m = item->StyleNo == kxsListMarker ? dynamic_cast<TFlager*>(item) : nullptr) {
        if (nested) Join(value, i, m);
        Prev = m;
        continue;
      }
      for (TkxCustomValue* child : ChildValuesOf(*item)) Walk(*child, true);
    }
  }
  void Join(TkxCustomValue& value, Integer index, TFlager* m) {
    if (!List) List = value.GetMarkerList(true);
    if (!List || IndexInList(m, List) >= 0) return;
    // The first marker of the walk follows what stands before the value walked.
    TFlager* after = Prev ? Prev : static_cast<TFlager*>(value.FindPrevMarker(index - 1));
    InsertMarker(*List, m, after);
    Joined = true;
  }
};
}  // namespace

namespace {
// The markers of the values Item holds, nested ones too, in document order.
void CollectNestedMarkers(TCusDocElement& item, std::vector<TFlager*>& found) {
  for (TkxCustomValue* child : ChildValuesOf(item))
    for (Integer i = 0; i < child->ItemCount(); ++i) {
      TCusDocElement* inner = child->GetItem(i);
      if (auto* m = inner->StyleNo == kxsListMarker ? dynamic_cast<TFlager*>(inner) : nullptr)
        found.push_back(m);
      else
        CollectNestedMarkers(*inner, found);
    }
}
}  // namespace

void TkxCustomValue::RemoveNestedMarkersOf(TCusDocElement* item, bool keepNumbering) {
  // A text item holds no values.
  TFlagers* list = item && item->StyleNo < 0 ? GetMarkerList(false) : nullptr;
  if (!list) return;
  std::vector<TFlager*> found;
  CollectNestedMarkers(*item, found);
  Integer first = -1;
  for (TFlager* m : found) {
    const Integer at = IndexInList(m, list);
    if (at < 0) continue;
    list->Delete(at);
    m->CachedPosition = -1;
    if (first < 0 || at < first) first = at;
  }
  if (first < 0) return;
  if (list->Count() == 0) {
    FreeMarkerList();
    return;
  }
  if (keepNumbering) return;
  // Each list that had a marker after the first one taken out counts again from there.
  std::set<Integer> lists;
  for (Integer i = first; i < list->Count(); ++i)
    if (list->Get(i)->ListNo >= 0 && lists.insert(list->Get(i)->ListNo).second)
      RenumberMarkers(*list, i, GetStyle());
}

void TkxCustomValue::JoinNestedMarkersToList() {
  TNestedMarkerJoin join;
  join.Walk(*this, false);
  if (!join.Joined) return;
  std::set<Integer> lists;
  for (Integer i = 0; i < join.List->Count(); ++i)
    if (join.List->Get(i)->ListNo >= 0 && lists.insert(join.List->Get(i)->ListNo).second)
      RenumberMarkers(*join.List, i, GetStyle());
}

TCusDocElement* TkxCustomValue::FindPrevMarker(Integer index) {
  TFlagers* list = GetMarkerList(false);
  if (!list) return nullptr;
  TkxCustomValue* value = this;
  while (value) {
    if (TFlager* m = LastMarkerFrom(*value, index, list)) return m;
    Integer holder = -1;
    TKxSaveChildValue* state = nullptr;
    value->GetChildPosition(holder, state);
    if (holder < 0) {
      delete state;
      break;
    }
    // A cell's editor holds the cell's items and has no parent of its own: it goes on in the
    // document that holds the cell, as its list does (GetTopValue).
    TkxCustomValue* parent = value->GetParentValue();
    value = parent ? parent : value->GetHostParentValue();
    // The cells before this one in the item that holds it come first.
    TFlager* before = nullptr;
    if (value && state && holder < value->ItemCount()) {
      TCusDocElement* item = value->GetItem(holder);
      for (TkxCustomValue* cell = item->GetNextChild(state, 5); cell && !before;
           cell = item->GetNextChild(state, 5))
        before = LastMarkerFrom(*cell, cell->ItemCount() - 1, list);
    }
    delete state;
    if (before) return before;
    index = holder - 1;
  }
  return nullptr;
}

void TkxCustomValue::AddMarkerToList(Integer index) {
  if (index < 0 || index >= ItemCount()) return;
  // A text item (a style number of zero or more) is never a marker: most items are told without
  // the type test.
  if (GetItem(index)->StyleNo >= 0) return;
  auto* marker = dynamic_cast<TFlager*>(GetItem(index));
  if (!marker) return;
  TFlagers* list = GetMarkerList(true);
  if (!list || IndexInList(marker, list) >= 0) return;  // none: a value outside any document
  auto* prev = static_cast<TFlager*>(FindPrevMarker(index - 1));
  Integer at = InsertMarker(*list, marker, prev);
  RenumberMarkers(*list, at, GetStyle());
}

void TkxCustomValue::RemoveMarkerFromList(TCusDocElement* item, bool keepNumbering) {
  if (!item || item->StyleNo >= 0) return;  // a text item is never a marker
  auto* marker = dynamic_cast<TFlager*>(item);
  if (!marker) return;
  TFlagers* list = GetMarkerList(false);
  Integer at = IndexInList(marker, list);
  if (at < 0) return;
  list->Delete(at);
  marker->CachedPosition = -1;
  if (list->Count() == 0) {
    FreeMarkerList();
    return;
  }
  if (keepNumbering) return;
  // Its own list counts again from its next marker: the marker now in its place may be of another
  // list, which the removal does not touch.
  for (Integer i = at; i < list->Count(); ++i)
    if (list->Get(i)->ListNo == marker->ListNo) {
      RenumberMarkers(*list, i, GetStyle());
      break;
    }
}

void TkxCustomValue::RenumberMarkersFrom(Integer index, bool create) {
  if (index < 0 || index >= ItemCount()) return;
  auto* marker = dynamic_cast<TFlager*>(GetItem(index));
  TFlagers* list = GetMarkerList(create);
  if (!marker || !list) return;
  Integer at = IndexInList(marker, list);
  if (at >= 0) RenumberMarkers(*list, at, GetStyle());
}

Integer TkxCustomValue::FindLastMarkerOfLists(Integer index, const TkxIntList& lists) {
  TFlagers* list = GetMarkerList(false);
  if (!list) return -1;
  for (Integer i = list->Count() - 1; i > index && i >= 0; --i)
    if (lists.IndexOf(list->Get(i)->ListNo) >= 0) return i;
  return -1;
}

Integer TkxCustomValue::GetListMarkerInfo(Integer index, Integer& listNo, Integer& level,
                                          Integer& startFrom, bool& useStart) {
  if (index < 0 || index >= ItemCount()) return -1;
  const Integer first = GetParaFirstItem(index);
  auto* marker = dynamic_cast<TFlager*>(GetItem(first));
  if (!marker) return -1;
  listNo = marker->ListNo;
  level = marker->Level;
  startFrom = marker->StartFrom;
  useStart = marker->UseStart != 0;
  return first;
}

}  // namespace kx
