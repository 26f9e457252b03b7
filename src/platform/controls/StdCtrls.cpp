/*
 * Holds the state and rules of the standard labels, edits, buttons, combo boxes and list boxes;
 * labels also paint themselves here. A typical setter clamps or rejects its value, stores it,
 * tells the view through ContentChanged or Invalidate, and lets event handlers run last, so that
 * they see settled state. Controls backed by a string list hook its OnListChange, which keeps
 * indexes, flags and text in step when the list is edited directly. Text is held as UTF-8 in
 * text_, and edit selections are byte offsets into it.
 */
#include "platform/controls/StdCtrls.h"

#include <algorithm>

#include "platform/classes/TypInfo.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  width_ = 65;
  height_ = 17;
  // A new text or font changes the measured size, so both messages lead to AdjustBounds.
  HandleMessage(CM_TEXTCHANGED, [this](TMessage&) { AdjustBounds(); });
  HandleMessage(CM_FONTCHANGED, [this](TMessage&) { AdjustBounds(); });
}

Cardinal TLabel::TextFlags() const {
  Cardinal flags = Alignment == taCenter ? DT_CENTER : Alignment == taRightJustify ? DT_RIGHT : DT_LEFT;
  flags |= WordWrap ? DT_WORDBREAK : DT_SINGLELINE;
  // Vertical alignment is asked for only without wrapping, because DrawText honours DT_VCENTER and
  // DT_BOTTOM only together with DT_SINGLELINE.
  if (!WordWrap) flags |= Layout == tlCenter ? DT_VCENTER : Layout == tlBottom ? DT_BOTTOM : DT_TOP;
  if (!ShowAccelChar) flags |= DT_NOPREFIX;
  return flags | DT_EXPANDTABS;
}

// With AutoSize the label takes the size of its text in its own font, so that no caption is cut
// whatever the font's widths; a right-aligned label keeps its right edge.
TSize TLabel::TextSize() const {
  TCanvas measure;
  measure.SetFont(font_);
  // An empty caption keeps the height of a line.
  const std::string text = text_.empty() ? std::string(" ") : text_;
  // A wrapping label is measured at its present width and so grows in height; a single line starts
  // from zero width and takes what the text needs.
  TRect r = Rect(0, 0, WordWrap ? width_ : 0, 0);
  measure.DrawText(Utf8ToWide(text), r, TextFlags() | DT_CALCRECT);
  return TSize{r.Width(), r.Height()};
}

void TLabel::AdjustBounds() {
  if (!AutoSize) return;
  const TSize size = TextSize();
  Integer left = left_;
  // The left edge moves by the difference in width: at left 10 and width 65, a text 40 wide gives
  // left 35, and the right edge stays at 75.
  if (Alignment == taRightJustify) left += width_ - size.cx;
  if (size.cx != width_ || size.cy != height_ || left != left_) SetBounds(left, top_, size.cx, size.cy);
}

void TLabel::Paint() {
  TCanvas& c = canvas_;
  TRect r = GetClientRect();
  if (!Transparent) {
    c.Brush()->SetColor(color_);
    c.FillRect(r);
  }
  c.SetBkMode(TRANSPARENT);
  // The gray goes to the canvas font only; font_ keeps its own colour for when the label is
  // enabled again.
  c.Font()->SetColor(enabled_ ? font_.GetColor() : clGrayText);
  c.DrawText(Utf8ToWide(text_), r, TextFlags());
}

// ---------------------------------------------------------------------------------------------
// Edits

TClass TEdit::StaticClass() {
  // Built once, on the first call; the static keeps the returned pointer valid for the rest of the
  // run.
  static const TClassInfo info = [] {
    TClassBuilder<TEdit> b("TEdit", TComponent::StaticClass());
    PublishControlBounds(b);
    // A text with letters GBK lacks (an index box of a contract holding 𠀀 or an emoji) is
    // streamed whole, in UTF-8; any other in GBK, as before.
    b.StrWhole("Text", &TEdit::GetAnsiText, &TEdit::SetAnsiText, &TEdit::GetWholeText,
               &TEdit::SetWholeText);
    return b.Build();
  }();
  return &info;
}

std::string TEdit::GetAnsiText() const { return Utf8ToAnsi(GetText()); }
void TEdit::SetAnsiText(const std::string& text) { SetText(AnsiToUtf8(text)); }
WideString TEdit::GetWholeText() const { return Utf8ToWide(GetText()); }
void TEdit::SetWholeText(const WideString& text) { SetText(WideToUtf8(text)); }

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 121;
  height_ = 21;
  color_ = clWindow;
  SetTabStop(true);
  cursor_ = crIBeam;
}

// The text is cut before it is compared, so with MaxLength 5 setting "abcdef" over "abcde" counts
// as no change and fires nothing. A MaxLength of 0 means no limit. On a real change the selection
// is pulled inside the new text before Change lets a handler look at it.
void TCustomEdit::SetText(const std::string& text) {
  std::string t = text;
  if (MaxLength > 0 && Integer(t.size()) > MaxLength) t.resize(size_t(MaxLength));
  if (t == text_) return;
  TWinControl::SetText(t);
  selStart_ = std::min<Integer>(selStart_, Integer(text_.size()));
  selLength_ = 0;
  modified_ = true;
  Change();
}

// The toolkit's box follows: a read-only box refuses typing, pasting and dropping.
void TCustomEdit::SetReadOnly(bool v) {
  if (readOnly_ == v) return;
  readOnly_ = v;
  ContentChanged();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

// Also drops the selection length, so a caller sets the start first and the length after it.
void TCustomEdit::SetSelStart(Integer v) {
  selStart_ = std::max(0, std::min<Integer>(v, Integer(text_.size())));
  selLength_ = 0;
}

// Limited to what follows the start: in a text of 10 with the start at 7, a length of 5 becomes 3.
void TCustomEdit::SetSelLength(Integer v) {
  selLength_ = std::max(0, std::min<Integer>(v, Integer(text_.size()) - selStart_));
}

std::string TCustomEdit::GetSelText() const {
  // substr throws when the start is past the end; the setters keep selStart_ within text_ for this
  // reason.
  return text_.substr(size_t(selStart_), size_t(selLength_));
}

// Replaces the selection and leaves the caret behind the inserted text: "hello world" with start 6
// and length 5, given "you", becomes "hello you" with the caret at 9. The start is saved first
// because SetText runs the change handler, which may move the selection. The final limit matters
// when MaxLength has cut the result.
void TCustomEdit::SetSelText(const std::string& v) {
  std::string t = text_;
  t.replace(size_t(selStart_), size_t(selLength_), v);
  Integer start = selStart_;
  SetText(t);
  selStart_ = std::min<Integer>(start + Integer(v.size()), Integer(text_.size()));
  selLength_ = 0;
}

void TCustomEdit::SelectAll() {
  selStart_ = 0;
  selLength_ = Integer(text_.size());
}

// Walks the mask up to its first ';' alongside the text and fails at the first required position
// that is blank, a space or '_'. Positions past the end of the text count as blank. With mask
// "00-00;1;_" the text "12-3_" fails at its last character. An empty mask is complete.
bool TMaskEdit::IsMaskComplete() const {
  std::string mask = EditMask.substr(0, EditMask.find(';'));
  size_t t = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    char m = mask[i];
    // These marks take up no position in the text, so t stays where it is.
    if (m == '!' || m == '>' || m == '<') continue;
    if (m == '\\') {
      // The character after a backslash is a literal: both are passed over in the mask, but only
      // one position in the text.
      ++i;
      ++t;
      continue;
    }
    bool required = m == '0' || m == 'L' || m == 'A' || m == 'C';
    char c = t < text_.size() ? text_[t] : ' ';
    if (required && (c == ' ' || c == '_')) return false;
    ++t;
  }
  return true;
}

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner) {
  width_ = 185;
  height_ = 89;
  HandleMessage(WM_GETDLGCODE, [this](TMessage& m) {
    // The answer decides whether Enter and Tab reach the memo or serve the form's keyboard
    // navigation.
    m.Result = DLGC_WANTARROWS | DLGC_WANTCHARS | (WantReturns ? DLGC_WANTALLKEYS : 0) |
               (WantTabs ? DLGC_WANTTAB : 0);
  });
  // Edits made through the lines rebuild the text, with CRLF between lines and none after the
  // last. syncing_ stops the two directions from calling each other without end.
  lines_.OnListChange = [this] {
    if (syncing_) return;
    syncing_ = true;
    std::string joined;
    for (Integer i = 0; i < lines_.Count(); ++i) {
      if (i > 0) joined += "\r\n";
      joined += lines_[i];
    }
    TCustomEdit::SetText(joined);
    syncing_ = false;
  };
}

const std::string& TMemo::GetText() const { return text_; }

void TMemo::SetText(const std::string& text) {
  TCustomEdit::SetText(text);
  if (syncing_) return;
  syncing_ = true;
  // Takes text_ rather than the argument, so the lines show the text after any cut by MaxLength.
  lines_.SetText(text_);
  syncing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Buttons

TButtonControl::TButtonControl(TComponent* AOwner) : TWinControl(AOwner) { SetTabStop(true); }

TButton::TButton(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 75;
  height_ = 25;
}

void TButton::Click() {
  // Set before the inherited click, so code run by that click finds the result in place and can
  // still change it.
  if (TForm* form = GetParentForm(); form && ModalResult != mrNone) form->ModalResult = ModalResult;
  TButtonControl::Click();
}

TCheckBox::TCheckBox(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 97;
  height_ = 17;
}

// A change made by code runs Click just as one by the person does; setting the present state again
// does nothing.
void TCheckBox::SetState(TCheckBoxState v) {
  if (state_ == v) return;
  state_ = v;
  ContentChanged();
  Click();
}

void TCheckBox::Toggle() {
  switch (state_) {
    case cbUnchecked: SetState(cbChecked); break;
    case cbChecked: SetState(AllowGrayed ? cbGrayed : cbUnchecked); break;
    case cbGrayed: SetState(cbUnchecked); break;
  }
}

TRadioButton::TRadioButton(TComponent* AOwner) : TButtonControl(AOwner) {
  width_ = 113;
  height_ = 17;
}

// The group is the radio buttons directly on the same parent. Checking one unchecks the others
// first, so Click sees a single choice. The nested calls pass false and therefore neither walk the
// group again nor click.
void TRadioButton::SetChecked(bool v) {
  if (checked_ == v) return;
  checked_ = v;
  if (v && parent_) {
    for (Integer i = 0; i < parent_->ControlCount(); ++i)
      if (auto* r = dynamic_cast<TRadioButton*>(parent_->Controls(i)); r && r != this) r->SetChecked(false);
  }
  ContentChanged();
  if (v) Click();
}

TGroupBox::TGroupBox(TComponent* AOwner) : TCustomControl(AOwner) {
  width_ = 185;
  height_ = 105;
}

// ---------------------------------------------------------------------------------------------
// Combo boxes

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 145;
  height_ = 21;
  color_ = clWindow;
  SetTabStop(true);
  items_.OnListChange = [this] {
    if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
    if (Widget()) Widget()->ContentChanged();
  };
}

// An index out of range selects nothing and empties the text. The inherited SetText is used
// because this class's own looks the entry up by text: with "A", "B", "A", choosing index 2 would
// turn into 0.
void TComboBox::SetItemIndex(Integer v) {
  if (v < -1 || v >= items_.Count()) v = -1;
  itemIndex_ = v;
  TWinControl::SetText(v >= 0 ? items_[v] : std::string());
  if (Widget()) Widget()->ContentChanged();
}

void TComboBox::SetText(const std::string& text) {
  // The entry first: the view shows the text and its entry together.
  itemIndex_ = items_.IndexOf(text);
  TWinControl::SetText(text);
}

void TComboBox::SetDroppedDown(bool v) {
  if (droppedDown_ == v) return;
  droppedDown_ = v;
  if (v && OnDropDown) OnDropDown(this);
  if (!v && OnCloseUp) OnCloseUp(this);
}

// SetItemIndex alone raises none of these events; this adds OnSelect, OnChange and Click, in that
// order.
void TComboBox::Choose(Integer index) {
  SetItemIndex(index);
  // A choice may close the window the box is on (a drop-down that takes the entry at once).
  const TControlGuard guard(*this);
  if (OnSelect) OnSelect(this);
  // Alive is asked before OnChange is read, since the member itself is gone if OnSelect destroyed
  // the box.
  if (guard.Alive() && OnChange) OnChange(this);
  if (guard.Alive()) Click();
}

// Values carry red in the lowest byte and blue in the third: clRed is 0x0000FF and clBlue
// 0xFF0000.
const std::vector<std::pair<std::string, Cardinal>>& StandardColorNames() {
  static const std::vector<std::pair<std::string, Cardinal>> names = {
      {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},
      {"clOlive", 0x008080},   {"clNavy", 0x800000},   {"clPurple", 0x800080},
      {"clTeal", 0x808000},    {"clGray", 0x808080},   {"clSilver", 0xC0C0C0},
      {"clRed", 0x0000FF},     {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
      {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},
      {"clWhite", 0xFFFFFF}};
  return names;
}

// Each entry's object slot carries the colour number itself, not an object. It must never be
// dereferenced, and a null there is clBlack, not a missing value.
void FillColorList(TComboBox& box) {
  box.Items().BeginUpdate();
  box.Items().Clear();
  for (auto& [name, color] : StandardColorNames())
    box.Items().AddObject(name, reinterpret_cast<TObject*>(uintptr_t(color)));
  box.Items().EndUpdate();
}

namespace {
std::function<std::vector<std::string>()>& FontLister() {
  static std::function<std::vector<std::string>()> lister;
  return lister;
}
}  // namespace

void SetFontNameLister(std::function<std::vector<std::string>()> lister) {
  FontLister() = std::move(lister);
}

// Empty while no lister is set. Sorting comes first because unique removes only neighbouring
// duplicates.
std::vector<std::string> InstalledFontNames() {
  std::vector<std::string> names;
  if (FontLister()) names = FontLister()();
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

void FillFontNameList(TComboBox& box) {
  box.Items().BeginUpdate();
  box.Items().Clear();
  for (auto& n : InstalledFontNames()) box.Items().Add(n);
  box.Items().EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// List boxes

TCustomListBox::TCustomListBox(TComponent* AOwner) : TWinControl(AOwner) {
  width_ = 121;
  height_ = 97;
  color_ = clWindow;
  SetTabStop(true);
  items_.OnListChange = [this] { ItemsChanged(); };
}

// Keeps one selection flag for each item, which SetItemIndex relies on when it writes by index.
// New items start unselected.
void TCustomListBox::ItemsChanged() {
  selected_.resize(size_t(items_.Count()), false);
  if (itemIndex_ >= items_.Count()) itemIndex_ = -1;
  if (Widget()) Widget()->ContentChanged();
  Invalidate();
}

void TCustomListBox::SetItemIndex(Integer v) {
  if (v < -1 || v >= items_.Count()) v = -1;
  itemIndex_ = v;
  // With MultiSelect the other flags stay, so moving the index adds to the selection.
  if (!MultiSelect) std::fill(selected_.begin(), selected_.end(), false);
  if (v >= 0) selected_[size_t(v)] = true;
  ContentChanged();
}

bool TCustomListBox::GetSelected(Integer i) const {
  if (i < 0 || i >= Integer(selected_.size())) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return selected_[size_t(i)];
}

void TCustomListBox::SetSelected(Integer i, bool v) {
  if (i < 0 || i >= Integer(selected_.size())) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  if (!MultiSelect && v) {
    // Single selection goes through SetItemIndex, which clears the previous flag and moves the
    // index too.
    SetItemIndex(i);
    return;
  }
  selected_[size_t(i)] = v;
  Invalidate();
}

// Answers -1, not a count, when the list is single-selection.
Integer TCustomListBox::SelCount() const {
  return MultiSelect ? Integer(std::count(selected_.begin(), selected_.end(), true)) : -1;
}

void TCustomListBox::ClearSelection() {
  std::fill(selected_.begin(), selected_.end(), false);
  itemIndex_ = -1;
  Invalidate();
}

void TCustomListBox::SetTopIndex(Integer v) {
  // The inner limit keeps the result at 0 for an empty list, where Count() - 1 would be -1.
  topIndex_ = std::max(0, std::min(v, std::max(0, items_.Count() - 1)));
  Invalidate();
}

// Client coordinates relative to the first visible row: with ItemHeight 16 and topIndex_ 3, item 5
// spans 32 to 48. Items scrolled off above get a negative top.
TRect TCustomListBox::ItemRect(Integer index) const {
  Integer top = (index - topIndex_) * ItemHeight;
  return Rect(0, top, ClientWidth(), top + ItemHeight);
}

// The reverse of ItemRect; only the vertical position counts. With ItemHeight 16 and topIndex_ 3,
// y 40 gives item 5. Below the last item the answer is -1 when an existing item is wanted,
// otherwise Count, the place after the end.
Integer TCustomListBox::ItemAtPos(TPoint p, bool existing) const {
  if (ItemHeight <= 0 || p.Y < 0) return existing ? -1 : 0;
  Integer i = topIndex_ + p.Y / ItemHeight;
  if (i >= items_.Count()) return existing ? -1 : items_.Count();
  return i;
}

TCheckBoxState TCheckListBox::GetState(Integer i) const {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  return size_t(i) < states_.size() ? states_[size_t(i)] : cbUnchecked;
}

void TCheckListBox::SetState(Integer i, TCheckBoxState v) {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  states_.resize(size_t(Count()), cbUnchecked);
  states_[size_t(i)] = v;
  ContentChanged();
}

bool TCheckListBox::GetItemEnabled(Integer i) const {
  // A negative index becomes a huge size_t and also answers true, so this getter never throws.
  return size_t(i) < enabled_.size() ? enabled_[size_t(i)] : true;
}

void TCheckListBox::SetItemEnabled(Integer i, bool v) {
  if (i < 0 || i >= Count()) throw EListError("List index out of bounds (" + std::to_string(i) + ")");
  enabled_.resize(size_t(Count()), true);
  enabled_[size_t(i)] = v;
  Invalidate();
}

// Cycles unchecked, checked, then grayed if AllowGrayed, and back. A disabled item ignores it. An
// index out of range passes the enabled test and throws in GetState. OnClickCheck is raised here
// and not by SetState, so setting a state from code stays silent.
void TCheckListBox::ToggleCheck(Integer i) {
  if (!GetItemEnabled(i)) return;
  TCheckBoxState s = GetState(i);
  SetState(i, s == cbUnchecked ? cbChecked : (s == cbChecked && AllowGrayed) ? cbGrayed : cbUnchecked);
  if (OnClickCheck) OnClickCheck(this);
}

// Runs for every list change through the base constructor's hook, and trims or extends the check
// and enabled flags to the new count.
void TCheckListBox::ItemsChanged() {
  TCustomListBox::ItemsChanged();
  states_.resize(size_t(Count()), cbUnchecked);
  enabled_.resize(size_t(Count()), true);
}

}  // namespace kx
