/*
 * Offers colours as buttons and reports the pressed one as the current colour. Each colour button
 * leads to ColorButtonClick, which settles the default mode, passes the colour to SetColor and
 * then sends Enter to the parent form. SetColor also serves callers that preset a colour, and it
 * marks the matching button. The colour dialog feeds only the custom button, with its custom
 * colours kept in the registry. The combo box works separately and stores each colour in the
 * item's object slot.
 */
#include "figures/dialogs/ColorPicker.h"

#include "platform/controls/Forms.h"
#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// The index fixes the place in the grid, and SetColor looks for exact equality with these values.
const TColor kPickerPalette[56] = {
    0x000000, 0x808080, 0x000040, 0x004040, 0x004000, 0x404000, 0x400000, 0x400040,
    0x202020, 0x909090, 0x000080, 0x008080, 0x008000, 0x808000, 0x800000, 0x800080,
    0x303030, 0xA0A0A0, 0x0000C0, 0x00C0C0, 0x00C000, 0xC0C000, 0xC00000, 0xC000C0,
    0x404040, 0xB0B0B0, 0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF,
    0x505050, 0xC0C0C0, 0x4040FF, 0x40FFFF, 0x40FF40, 0xFFFF40, 0xFF4040, 0xFF40FF,
    0x606060, 0xD0D0D0, 0x8080FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF,
    0x707070, 0xFFFFFF, 0xC0C0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF,
};

// ---- TColBtn ----

TColBtn::TColBtn(TComponent* owner) : TSpeedButton(owner) {
  Flat = true;
  // Sharing one non-zero group means SetDown(true) on a button releases the others, which is why
  // SetColor never has to release one itself.
  GroupIndex = 1;
}

void TColBtn::Paint() {
  TSpeedButton::Paint();
  TCanvas* c = GetCanvas();
  const Integer w = GetWidth(), h = GetHeight();
  TBrush fill;
  // clDefault is a marker rather than a colour to paint with, so the button face stands in for it.
  fill.SetColor(ButtonColor == clDefault ? clBtnFace : ButtonColor);
  if (GetCaption().empty()) {
    // A button 20 high gets an inset of 4, so its square runs from 4 to 16.
    const Integer inset = h / 5;
    c->SetBrush(fill);
    c->Pen()->SetColor(0x808080);
    c->Rectangle(inset, inset, w - inset, h - inset);
  } else if (GetTag() == 100) {
    // The clear brush keeps the frame from covering the caption that the inherited Paint has just
    // drawn.
    c->Brush()->SetStyle(bsClear);
    c->Pen()->SetColor(0x808080);
    c->Rectangle(0, 0, w, h);
    c->SetBrush(fill);
    c->Rectangle(3, 3, h - 3, h - 3);
  } else {
    c->SetBrush(fill);
    c->FillRect(Rect(3, h - 6, w - 3, h - 2));
  }
}

// ---- TColorPicker ----

TColorPicker::TColorPicker(TComponent* owner) : TPanel(owner), ColorDialog(new TColorDialog(this)) {
  SetBounds(0, 0, 170, 200);
  SetCaption("");
  DefaultButton = MakeButton(5, 4, 170 - 10, clDefault);
  DefaultButton->SetTag(100);
  DefaultButton->SetHeight(20);
  DefaultButton->SetCaption("缺省颜色");
  for (Integer i = 0; i < 56; ++i)
    PaletteButtons[i] = MakeButton((i % 8) * 20 + 5, (i / 8) * 20 + 30, 20, kPickerPalette[i]);
  CustomButton = MakeButton(5, 175, 20, ColorDialog->Color);
  MoreButton = new TSpeedButton(this);
  MoreButton->SetParent(this);
  MoreButton->SetBounds(25, 175, 170 - 30, 20);
  MoreButton->SetCaption("其它颜色...");
  // This button is outside the colour group, so pressing it leaves the marked colour button down.
  MoreButton->OnClick = [this](TObject*) { MoreColorsClick(); };
}

TColBtn* TColorPicker::MakeButton(Integer left, Integer top, Integer width, TColor colour) {
  auto* b = new TColBtn(this);
  b->SetParent(this);
  b->SetBounds(left, top, width, 20);
  b->ButtonColor = colour;
  b->OnClick = [this, b](TObject*) { ColorButtonClick(b); };
  return b;
}

void TColorPicker::SetColor(TColor value) {
  color_ = value;
  // DefaultMode must be right before the call. In default mode the value is stored but no palette
  // button is looked up.
  if (DefaultMode) {
    DefaultButton->SetDown(true);
    return;
  }
  bool found = false;
  for (TColBtn* b : PaletteButtons)
    if (b->ButtonColor == value) {
      b->SetDown(true);
      found = true;
    }
  if (found) return;
  CustomButton->ButtonColor = value;
  CustomButton->SetDown(true);
  CustomButton->Invalidate();
}

void TColorPicker::ColorButtonClick(TColBtn* button) {
  // The tag, not the colour, decides the mode, and it has to be set before SetColor reads it.
  DefaultMode = button->GetTag() == 100;
  SetColor(button->ButtonColor);
  if (TForm* form = GetParentForm()) form->DialogKey(VK_RETURN, TShiftState());
}

void TColorPicker::MoreColorsClick() {
  ColorDialog->Color = CustomButton->ButtonColor;
  LoadCustomColors();
  if (ColorDialog->Execute()) {
    // Accepting the dialog recolours the custom button only; color_ changes once that button is
    // pressed. A cancelled dialog saves nothing.
    CustomButton->ButtonColor = TColor(ColorDialog->Color);
    CustomButton->Invalidate();
    SaveCustomColors();
  }
  if (TForm* form = GetParentForm()) form->SetFocus();
}

namespace {

// The custom colours' key below the current user.
bool OpenColorKey(TRegistry& reg, const std::string& subKey, bool create) {
  reg.SetRootKey(HKEY_CURRENT_USER);
  if (!reg.OpenKey("SoftWare", create)) return false;
  // The second OpenKey is relative to the key opened before it, so the order of the two calls
  // matters.
  return subKey.empty() || reg.OpenKey(subKey, create);
}

}  // namespace

void TColorPicker::LoadCustomColors() {
  TRegistry reg;
  if (!OpenColorKey(reg, RegistrySubKey, false)) return;
  for (Integer i = 0; i < 16; ++i) ColorDialog->CustomColors.push_back(reg.ReadString(IntToStr(i)));
}

void TColorPicker::SaveCustomColors() {
  TRegistry reg;
  if (!OpenColorKey(reg, RegistrySubKey, true)) return;
  for (Integer i = 0; i < 16; ++i) {
    const size_t k = size_t(i);
    // All 16 values are rewritten; positions beyond the list's end are stored as empty strings.
    reg.WriteString(IntToStr(i), k < ColorDialog->CustomColors.size() ? ColorDialog->CustomColors[k] : std::string());
  }
}

// ---- TColorComboBox ----

TColorComboBox::TColorComboBox(TComponent* owner) : TComboBox(owner) {
  Style = csDropDownList;
  FillColorList(*this);
}

TColor TColorComboBox::GetSelectedColor() const {
  const Integer i = GetItemIndex();
  if (i < 0) return clBlack;
  // The object slot holds the colour number itself cast to a pointer, so it must never be
  // dereferenced or freed as an object.
  return TColor(reinterpret_cast<uintptr_t>(const_cast<TColorComboBox*>(this)->Items().GetObject(i)));
}

void TColorComboBox::SetSelectedColor(TColor c) {
  for (Integer i = 0; i < Items().Count(); ++i)
    if (TColor(reinterpret_cast<uintptr_t>(Items().GetObject(i))) == c) return SetItemIndex(i);
  // Six hex digits with leading zeros: 0x1234 becomes "$001234". The line stays in the list, so
  // choosing the same colour again finds it in the loop above.
  Items().AddObject(Format("$%.6x", {Integer(c)}), reinterpret_cast<TObject*>(uintptr_t(c)));
  SetItemIndex(Items().Count() - 1);
}

}  // namespace kx
