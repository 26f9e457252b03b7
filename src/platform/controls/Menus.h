#pragma once
// Menus: TMenuItem trees under a main menu (a form's menu bar) or a popup menu.
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

namespace kx {

class TForm;
class TMenu;

// A shortcut: a virtual key in the low byte and scShift, scCtrl, scAlt above it.
using TShortCut = Word;
enum : TShortCut { scShift = 0x2000, scCtrl = 0x4000, scAlt = 0x8000, scNone = 0 };
TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+C", "Shift+F5", "Del" ...
std::string ShortCutToText(TShortCut shortCut);

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* AOwner);
  ~TMenuItem() override;

  Integer Count() const { return Integer(items_.size()); }
  TMenuItem* Items(Integer i) const { return items_.at(size_t(i)); }
  void Add(TMenuItem* item) { Insert(Count(), item); }
  void Insert(Integer index, TMenuItem* item);
  void Delete(Integer index);  // frees the item
  void Remove(TMenuItem* item);  // detaches without freeing
  void Clear();
  Integer IndexOf(const TMenuItem* item) const;
  Integer GetMenuIndex() const;
  TMenuItem* GetParent() const { return parent_; }
  TMenu* GetParentMenu() const;
  // The item of this subtree with the shortcut, enabled and visible on the way, or nullptr.
  TMenuItem* FindShortCut(TShortCut shortCut);
  bool IsLine() const { return caption_ == "-"; }

  const std::string& GetCaption() const { return caption_; }
  void SetCaption(const std::string& v);
  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut v);
  bool GetChecked() const { return checked_; }
  // Checking a radio item unchecks the other radio items of its group in the same menu.
  void SetChecked(bool v);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool v);
  bool GetRadioItem() const { return radioItem_; }
  void SetRadioItem(bool v);
  Byte GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Byte v);
  bool AutoCheck = false;
  Integer ImageIndex = -1;
  std::string Hint;

  // Runs the item as a person's choice: AutoCheck toggles, then OnClick.
  virtual void Click();
  TNotifyEvent OnClick;

 private:
  void Changed();
  TMenuItem* parent_ = nullptr;
  std::vector<TMenuItem*> items_;
  std::string caption_;
  TShortCut shortCut_ = 0;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool radioItem_ = false;
  Byte groupIndex_ = 0;
  friend class TMenu;
  TMenu* menu_ = nullptr;  // set on the root item only
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* AOwner);
  ~TMenu() override;
  TMenuItem* Items() const { return items_; }
  // Runs the item with the shortcut; true when there was one. A shortcut of an item with
  // sub-items opens that menu where the menu can (OpenMenu).
  bool IsShortCut(Word key, TShiftState shift);
  virtual void MenuChanged() {}
  // Drops down the menu of an item with sub-items (nullptr: the first); false when this kind
  // of menu shows none on its own.
  virtual bool OpenMenu(const TMenuItem* /*item*/) { return false; }
  TNotifyEvent OnChange;

 private:
  TMenuItem* items_;
};

class TMainMenu : public TMenu {
 public:
  explicit TMainMenu(TComponent* AOwner) : TMenu(AOwner) {}
  void SetWindowHandle(TForm* form) { form_ = form; }
  TForm* Form() const { return form_; }
  void MenuChanged() override;
  // Drops the menu down from the form's menu bar.
  bool OpenMenu(const TMenuItem* item) override;

 private:
  TForm* form_ = nullptr;
};

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* AOwner) : TMenu(AOwner) {}
  // Shows the menu at a screen point (the backend runs it; the chosen item's Click runs).
  void Popup(Integer X, Integer Y);
  TComponent* PopupComponent = nullptr;
  bool AutoPopup = true;
  TNotifyEvent OnPopup;
};

}  // namespace kx
