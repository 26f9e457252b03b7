#pragma once
// Standard controls: labels, edits, memos, buttons, check boxes, radio buttons, group boxes,
// combo boxes and list boxes. Each keeps its state here; the backend shows it.
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/TypInfo.h"
#include "platform/controls/Controls.h"
#include "platform/rtl/StringList.h"

namespace kx {

enum TAlignment : Byte { taLeftJustify, taRightJustify, taCenter };
enum TTextLayout : Byte { tlTop, tlCenter, tlBottom };
enum TCheckBoxState : Byte { cbUnchecked, cbChecked, cbGrayed };
enum TOwnerDrawState : Word {
  odSelected = 0x1, odGrayed = 0x2, odDisabled = 0x4, odChecked = 0x8, odFocused = 0x10,
  odDefault = 0x20, odComboBoxEdit = 0x1000
};
using TDrawItemEvent =
    std::function<void(TWinControl* Control, Integer Index, TRect Rect, Word State)>;
using TMeasureItemEvent = std::function<void(TWinControl* Control, Integer Index, Integer& Height)>;

class TLabel : public TGraphicControl {
 public:
  explicit TLabel(TComponent* AOwner);
  TAlignment Alignment = taLeftJustify;
  TTextLayout Layout = tlTop;
  bool AutoSize = true;
  bool WordWrap = false;
  bool Transparent = false;
  bool ShowAccelChar = true;
  TWinControl* FocusControl = nullptr;
  void Paint() override;
  // With AutoSize: the size of the caption in the label's font (called when either changes).
  void AdjustBounds();
  // The size the caption takes in the label's font (with word wrap: within the label's width).
  TSize TextSize() const;

 private:
  Cardinal TextFlags() const;
};

// A string list that tells its control when it changes.
class TControlStrings : public TStringList {
 public:
  std::function<void()> OnListChange;

 protected:
  void Changed() override {
    TStringList::Changed();
    if (OnListChange) OnListChange();
  }
};

class TCustomEdit : public TWinControl {
 public:
  explicit TCustomEdit(TComponent* AOwner);
  Integer MaxLength = 0;
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  char PasswordChar = 0;
  bool AutoSelect = true;
  bool HideSelection = true;
  // Selection in bytes of the UTF-8 text.
  Integer GetSelStart() const { return selStart_; }
  void SetSelStart(Integer v);
  Integer GetSelLength() const { return selLength_; }
  void SetSelLength(Integer v);
  std::string GetSelText() const;
  void SetSelText(const std::string& v);
  void SelectAll();
  void Clear() { SetText(std::string()); }
  bool GetModified() const { return modified_; }
  void SetModified(bool v) { modified_ = v; }
  void SetText(const std::string& text) override;
  TNotifyEvent OnChange;
  // False for an edit that only takes the keyboard for its owner (a zero-width key sink): the
  // form's menu shortcuts then reach the commands that act on the owner.
  bool EditsWithTextKeys = true;

 protected:
  bool TakesEditingKey(Word Key, TShiftState Shift) const override {
    return EditsWithTextKeys && IsTextEditingKey(Key, Shift);
  }
  virtual void Change();
  bool readOnly_ = false;
  Integer selStart_ = 0;
  Integer selLength_ = 0;
  bool modified_ = false;
};

// A control's place and size as published properties ("Left", "Top", "Width", "Height"), for
// the controls that are streamed by class name.
template <class C>
void PublishControlBounds(TClassBuilder<C>& b) {
  b.Int("Left", &TControl::GetLeft, &TControl::SetLeft);
  b.Int("Top", &TControl::GetTop, &TControl::SetTop);
  b.Int("Width", &TControl::GetWidth, &TControl::SetWidth);
  b.Int("Height", &TControl::GetHeight, &TControl::SetHeight);
}

// Streamed by class name (a document's edit-box items): place, size and text (in the system code
// page, as the framework wrote it; a text with letters the code page lacks in UTF-8).
class TEdit : public TCustomEdit {
  KX_CLASS(TEdit)

 public:
  explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  // The text in the system code page (the streamed "Text").
  std::string GetAnsiText() const;
  void SetAnsiText(const std::string& text);
  // The whole text, streamed in UTF-8 when the code page lacks a letter of it.
  WideString GetWholeText() const;
  void SetWholeText(const WideString& text);
};

// An edit with an input mask ("!999;1;_" form: mask, whether literals are kept, blank char).
class TMaskEdit : public TCustomEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
  std::string EditMask;
  // True when the text fills the mask's required positions.
  bool IsMaskComplete() const;
};

class TMemo : public TCustomEdit {
 public:
  explicit TMemo(TComponent* AOwner);
  TControlStrings& Lines() { return lines_; }
  const std::string& GetText() const;
  void SetText(const std::string& text) override;
  bool WantReturns = true;
  bool WantTabs = false;
  bool WordWrap = true;
  Byte ScrollBars = 0;  // ssNone 0, ssHorizontal 1, ssVertical 2, ssBoth 3

 private:
  TControlStrings lines_;
  mutable std::string joined_;
  bool syncing_ = false;
};

class TButtonControl : public TWinControl {
 public:
  explicit TButtonControl(TComponent* AOwner);
};

class TButton : public TButtonControl {
 public:
  explicit TButton(TComponent* AOwner);
  bool Default = false;
  bool Cancel = false;
  TModalResult ModalResult = mrNone;
  // Clicking sets the parent form's ModalResult, then runs OnClick.
  void Click() override;
};

class TCheckBox : public TButtonControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool GetChecked() const { return state_ == cbChecked; }
  void SetChecked(bool v) { SetState(v ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState() const { return state_; }
  // A change of state runs OnClick, as the framework does.
  void SetState(TCheckBoxState v);
  bool AllowGrayed = false;
  TAlignment Alignment = taRightJustify;
  // The person toggled it: unchecked, checked, then grayed when allowed.
  void Toggle();

 private:
  TCheckBoxState state_ = cbUnchecked;
};

class TRadioButton : public TButtonControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  bool GetChecked() const { return checked_; }
  // Checking one unchecks the other radio buttons of the same parent; a change runs OnClick.
  void SetChecked(bool v);

 private:
  bool checked_ = false;
};

class TGroupBox : public TCustomControl {
 public:
  explicit TGroupBox(TComponent* AOwner);
};

enum TComboBoxStyle : Byte {
  csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable
};

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  TControlStrings& Items() { return items_; }
  Integer GetItemIndex() const { return itemIndex_; }
  // Selects an item (its text becomes the text); -1 clears. No OnChange: that is for the person.
  void SetItemIndex(Integer v);
  TComboBoxStyle Style = csDropDown;
  Integer DropDownCount = 8;
  Integer ItemHeight = 16;
  bool GetSorted() const { return items_.GetSorted(); }
  void SetSorted(bool v) { items_.SetSorted(v); }
  bool GetDroppedDown() const { return droppedDown_; }
  void SetDroppedDown(bool v);
  // The person chose an item: it becomes current, then OnChange and OnClick run.
  void Choose(Integer index);
  void SetText(const std::string& text) override;
  TNotifyEvent OnChange;
  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  TNotifyEvent OnSelect;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  // A box with an edit field edits its text with the text keys.
  bool TakesEditingKey(Word Key, TShiftState Shift) const override {
    return (Style == csDropDown || Style == csSimple) && IsTextEditingKey(Key, Shift);
  }

 private:
  TControlStrings items_;
  Integer itemIndex_ = -1;
  bool droppedDown_ = false;
};

// Colour names in the order of the colour list (name, TColor value).
const std::vector<std::pair<std::string, Cardinal>>& StandardColorNames();
// Fills combo box items with the standard colour names, the colour in each item's Objects
// slot as an integer (cast from the pointer).
void FillColorList(TComboBox& box);
// Fills combo box items with the installed font names (sorted), through the backend.
void FillFontNameList(TComboBox& box);
std::vector<std::string> InstalledFontNames();
// The backend's source of installed font names.
void SetFontNameLister(std::function<std::vector<std::string>()> lister);

enum TListBoxStyle : Byte { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable, lbVirtual };

class TCustomListBox : public TWinControl {
 public:
  explicit TCustomListBox(TComponent* AOwner);
  TControlStrings& Items() { return items_; }
  Integer Count() const { return items_.Count(); }
  Integer GetItemIndex() const { return itemIndex_; }
  void SetItemIndex(Integer v);
  bool MultiSelect = false;
  bool GetSelected(Integer i) const;
  void SetSelected(Integer i, bool v);
  Integer SelCount() const;
  void ClearSelection();
  Integer GetTopIndex() const { return topIndex_; }
  void SetTopIndex(Integer v);
  TListBoxStyle Style = lbStandard;
  Integer ItemHeight = 16;
  bool GetSorted() const { return items_.GetSorted(); }
  void SetSorted(bool v) { items_.SetSorted(v); }
  // The item at a client point, -1 when none.
  Integer ItemAtPos(TPoint p, bool existing) const;
  TRect ItemRect(Integer index) const;
  TDrawItemEvent OnDrawItem;
  TMeasureItemEvent OnMeasureItem;

 protected:
  virtual void ItemsChanged();
  TControlStrings items_;
  Integer itemIndex_ = -1;
  Integer topIndex_ = 0;
  std::vector<bool> selected_;
};

class TListBox : public TCustomListBox {
 public:
  explicit TListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
};

class TCheckListBox : public TCustomListBox {
 public:
  explicit TCheckListBox(TComponent* AOwner) : TCustomListBox(AOwner) {}
  bool GetChecked(Integer i) const { return GetState(i) == cbChecked; }
  void SetChecked(Integer i, bool v) { SetState(i, v ? cbChecked : cbUnchecked); }
  TCheckBoxState GetState(Integer i) const;
  void SetState(Integer i, TCheckBoxState v);
  bool GetItemEnabled(Integer i) const;
  void SetItemEnabled(Integer i, bool v);
  bool AllowGrayed = false;
  // The person toggled an item's box: its state changes, then OnClickCheck.
  void ToggleCheck(Integer i);
  TNotifyEvent OnClickCheck;

 protected:
  void ItemsChanged() override;

 private:
  std::vector<TCheckBoxState> states_;
  std::vector<bool> enabled_;
};

}  // namespace kx
