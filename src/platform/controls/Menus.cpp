/*
 * Keeps menus as trees of TMenuItem, each under a root item that its TMenu creates, and turns key
 * presses into clicks. Setters and tree edits end in Changed, which climbs parent_ to the root and
 * reports to the menu found there, so a tree outside a menu changes silently. A key press enters
 * at IsShortCut, which packs it into a TShortCut, searches the tree and clicks the menus above the
 * item before the item itself. A parent owns its children: deleting it deletes the subtree, while
 * Remove only detaches.
 */
#include "platform/controls/Menus.h"

#include <vector>

#include "platform/controls/Forms.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

TShortCut ShortCut(Word key, TShiftState shift) {
  // The mask keeps the key out of the flag bits: 'C' (0x43) with ssCtrl gives 0x4043. Mouse button
  // states in shift are dropped.
  TShortCut s = TShortCut(key & 0xFF);
  if (shift & ssShift) s |= scShift;
  if (shift & ssCtrl) s |= scCtrl;
  if (shift & ssAlt) s |= scAlt;
  return s;
}

void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift) {
  key = shortCut & 0xFF;
  shift = 0;
  if (shortCut & scShift) shift |= ssShift;
  if (shortCut & scCtrl) shift |= ssCtrl;
  if (shortCut & scAlt) shift |= ssAlt;
}

std::string ShortCutToText(TShortCut shortCut) {
  Word key = shortCut & 0xFF;
  std::string name;
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    name = std::string(1, char(key));
  } else if (key >= VK_F1 && key <= VK_F12) {
    // VK_F5 is 116, so 116 - 112 + 1 gives "F5".
    name = "F" + std::to_string(key - VK_F1 + 1);
  } else {
    switch (key) {
      case VK_BACK: name = "BkSp"; break;
      case VK_TAB: name = "Tab"; break;
      case VK_RETURN: name = "Enter"; break;
      case VK_ESCAPE: name = "Esc"; break;
      case VK_SPACE: name = "Space"; break;
      case VK_PRIOR: name = "PgUp"; break;
      case VK_NEXT: name = "PgDn"; break;
      case VK_END: name = "End"; break;
      case VK_HOME: name = "Home"; break;
      case VK_LEFT: name = "Left"; break;
      case VK_UP: name = "Up"; break;
      case VK_RIGHT: name = "Right"; break;
      case VK_DOWN: name = "Down"; break;
      case VK_INSERT: name = "Ins"; break;
      case VK_DELETE: name = "Del"; break;
      // A key without a name yields an empty text even when modifiers are set, never a bare
      // "Ctrl+".
      default: return std::string();
    }
  }
  std::string text;
  if (shortCut & scShift) text += "Shift+";
  if (shortCut & scCtrl) text += "Ctrl+";
  if (shortCut & scAlt) text += "Alt+";
  return text + name;
}

TMenuItem::TMenuItem(TComponent* AOwner) : TComponent(AOwner) {}

TMenuItem::~TMenuItem() {
  Destroying();
  while (!items_.empty()) {
    TMenuItem* item = items_.back();
    items_.pop_back();
    // Cutting the link first keeps the child's destructor from calling Remove on this item.
    item->parent_ = nullptr;
    delete item;
  }
  if (parent_) parent_->Remove(this);
}

void TMenuItem::Insert(Integer index, TMenuItem* item) {
  // Detaching comes before the range check because it can shorten this very list: moving an item
  // within a menu of three leaves Count at 2, so 2 is the last valid index.
  if (item->parent_) item->parent_->Remove(item);
  if (index < 0 || index > Count()) throw EListError("Menu index out of range");
  items_.insert(items_.begin() + index, item);
  item->parent_ = this;
  Changed();
}

void TMenuItem::Delete(Integer index) {
  if (index < 0 || index >= Count()) throw EListError("Menu index out of range");
  TMenuItem* item = items_[size_t(index)];
  items_.erase(items_.begin() + index);
  // With parent_ cleared, the destructor does not call Remove, and the single Changed below
  // reports the deletion.
  item->parent_ = nullptr;
  delete item;
  Changed();
}

void TMenuItem::Remove(TMenuItem* item) {
  Integer i = IndexOf(item);
  if (i < 0) return;
  items_.erase(items_.begin() + i);
  item->parent_ = nullptr;
  Changed();
}

// Deletes from the end so no items shift; each deletion reports its own change.
void TMenuItem::Clear() {
  while (!items_.empty()) Delete(Count() - 1);
}

Integer TMenuItem::IndexOf(const TMenuItem* item) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i] == item) return Integer(i);
  return -1;
}

Integer TMenuItem::GetMenuIndex() const { return parent_ ? parent_->IndexOf(this) : -1; }

TMenu* TMenuItem::GetParentMenu() const {
  const TMenuItem* i = this;
  while (i->parent_) i = i->parent_;
  return i->menu_;
}

TMenuItem* TMenuItem::FindShortCut(TShortCut shortCut) {
  for (TMenuItem* item : items_) {
    // A hidden or disabled item shuts off its whole subtree, not just itself.
    if (!item->visible_ || !item->enabled_) continue;
    // Shortcut 0 means none and never matches; an item with sub-items is passed over and only
    // searched.
    if (item->shortCut_ == shortCut && shortCut != 0 && item->items_.empty()) return item;
    if (TMenuItem* sub = item->FindShortCut(shortCut)) return sub;
  }
  return nullptr;
}

void TMenuItem::Changed() {
  if (HasState(csDestroying)) return;
  if (TMenu* m = GetParentMenu()) {
    if (m->HasState(csDestroying)) return;
    m->MenuChanged();
    if (m->OnChange) m->OnChange(m);
  }
}

void TMenuItem::SetCaption(const std::string& v) {
  if (caption_ == v) return;
  caption_ = v;
  Changed();
}
void TMenuItem::SetShortCut(TShortCut v) {
  if (shortCut_ == v) return;
  shortCut_ = v;
  Changed();
}
void TMenuItem::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  // Siblings are written directly, not through SetChecked, so switching a radio group reports one
  // change.
  if (v && radioItem_ && parent_) {
    for (TMenuItem* sibling : parent_->items_)
      if (sibling != this && sibling->radioItem_ && sibling->groupIndex_ == groupIndex_)
        sibling->checked_ = false;
  }
  Changed();
}
void TMenuItem::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Changed();
}
void TMenuItem::SetVisible(bool v) {
  if (visible_ == v) return;
  visible_ = v;
  Changed();
}
void TMenuItem::SetRadioItem(bool v) {
  if (radioItem_ == v) return;
  radioItem_ = v;
  Changed();
}
void TMenuItem::SetGroupIndex(Byte v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  Changed();
}

void TMenuItem::Click() {
  if (!enabled_) return;
  // The toggle precedes OnClick, so the handler sees the new state.
  if (AutoCheck) SetChecked(!checked_);
  if (OnClick) OnClick(this);
}

TMenu::TMenu(TComponent* AOwner) : TComponent(AOwner), items_(new TMenuItem(nullptr)) {
  // Only the root gets this link; GetParentMenu finds the menu through it.
  items_->menu_ = this;
}

TMenu::~TMenu() {
  Destroying();
  delete items_;
}

namespace {

// The visible item of the subtree with the shortcut, enabled or not, with its menus on the way.
TMenuItem* FindShortCutItem(TMenuItem* parent, TShortCut shortCut, std::vector<TMenuItem*>& path) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->GetVisible()) continue;
    // Matching before descending leaves a matched menu out of its own path, which then holds just
    // its ancestors.
    if (shortCut != 0 && item->GetShortCut() == shortCut) return item;
    if (item->Count() == 0) continue;
    path.push_back(item);
    if (TMenuItem* found = FindShortCutItem(item, shortCut, path)) return found;
    path.pop_back();
  }
  return nullptr;
}

}  // namespace

bool TMenu::IsShortCut(Word key, TShiftState shift) {
  std::vector<TMenuItem*> path;
  TMenuItem* item = FindShortCutItem(items_, ShortCut(key, shift), path);
  if (!item) return false;
  // As when the person opens the menus: the opening events of the menus that hold the item run
  // first (they set which items are enabled), then the item runs when it is enabled.
  for (TMenuItem* menu : path)
    if (!menu->GetEnabled()) return false;
  // A menu's own key drops it down; its opening event runs as it opens.
  if (item->Count() > 0) return path.empty() && item->GetEnabled() && OpenMenu(item);
  bool ran = false;
  SafeCall([&path, item, &ran] {
    for (TMenuItem* menu : path) menu->Click();
    // Asked again here because the menus' handlers just above may have enabled or disabled the
    // item.
    if (!item->GetEnabled()) return;
    ran = true;
    item->Click();
  });
  return ran;
}

void TMainMenu::MenuChanged() {
  if (form_ && form_->Widget()) form_->Widget()->MenuChanged();
}

bool TMainMenu::OpenMenu(const TMenuItem* item) {
  if (!form_ || !form_->Widget()) return false;
  form_->Widget()->OpenMenu(item);
  return true;
}

void TPopupMenu::Popup(Integer X, Integer Y) {
  // Runs before the menu is shown, so the handler can still adjust the items.
  if (OnPopup) OnPopup(this);
  if (PlatformBackend()) PlatformBackend()->ShowPopupMenu(*this, Point(X, Y));
}

}  // namespace kx
