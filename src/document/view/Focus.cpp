// Keyboard focus on the items of a formatted document: the focused control item, the search for
// the next item that can take the focus (through the focusable parts inside tables), and a click
// that gives an item the focus.
#include "document/styles/StyleSheet.h"
#include "document/view/CusRichEditValue.h"

namespace kx {

void TkxCusRichValue::LeaveFocusedItem() {
  if (FocusedItem >= 0 && FocusedItem < ItemCount())
    GetItem(FocusedItem)->LeaveFocusedItem();
  else
    FocusedItem = -1;
}

Integer TkxCusRichValue::FindNextFocusItem(Integer from, bool forward, TkxCusRichValue*& document,
                                           Integer& item) {
  const Integer n = ItemCount();
  TFormat* sheet = GetStyle();
  Integer i = from;
  if (i < 0 || i >= n) {
    i = forward ? 0 : n - 1;
  } else if (GetItem(i)->QueryFlagEx(2, sheet)) {
    // The item that has the focus now is passed; one with parts inside is asked again.
    i += forward ? 1 : -1;
  }
  for (; i >= 0 && i < n; i += forward ? 1 : -1) {
    TCusDocElement* e = GetItem(i);
    if (e->QueryFlagEx(2, sheet)) {
      document = this;
      item = i;
      return i;
    }
    if (e->FindNextFocusItem(forward, document, item)) return i;
  }
  return -1;
}

void TkxCusRichValue::TakeItemFocusOnClick(Integer item) {
  if (item < 0 || item >= ItemCount()) return;
  TCusDocElement* e = GetItem(item);
  if (!e->QueryFlagEx(2, GetStyle())) return;
  auto* root = dynamic_cast<TkxCusRichEditValue*>(GetRootValue());
  if (!root || root->TabNavigation == 0) return;
  SetFocusedItem(item, this, item);
  e->FocusControl();
}

}  // namespace kx
