/*
 * Carries a figure font through a set of controls and two font dialogs, of which only the second
 * is run. LoadFont fills all of them, Execute runs the dialog, and StoreFont reads them back in
 * turn, so the values read last decide. RunFontDialog keeps that order and leaves the font
 * untouched on Cancel.
 */
#include "figures/dialogs/MyFontDialog.h"

#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TMyFontDialog::TMyFontDialog(TComponent* owner) : TDrawDialog(owner, "字体", 330, 210) {
  Place<TLabel>(this, 10, 14, 40, 16, "字体：");
  FontComboBox1 = Place<TComboBox>(this, 55, 10, 160, 20);
  FillFontNameList(*FontComboBox1);
  Place<TLabel>(this, 225, 14, 40, 16, "字高：");
  E_Height = Place<TEdit>(this, 265, 10, 55, 20);
  auto* group = Place<TGroupBox>(this, 10, 40, 310, 90, "效果：");
  Place<TLabel>(group, 10, 22, 40, 16, "颜色：");
  ColorComboBox1 = Place<TColorComboBox>(group, 55, 18, 120, 20);
  CK_Bold = Place<TCheckBox>(group, 10, 55, 60, 20, "粗体");
  CK_Italic = Place<TCheckBox>(group, 80, 55, 60, 20, "斜体");
  CK_Underline = Place<TCheckBox>(group, 150, 55, 70, 20, "下划线");
  CK_StrikeOut = Place<TCheckBox>(group, 225, 55, 70, 20, "删除线");
  B_ok = OkButton(80, 150);
  B_cancel = CancelButton(175, 150);
  FontDialog1 = new TFontDialog(this);
  bsSkinFontDialog1 = new TFontDialog(this);
  bsSkinFontDialog1->Title = "Font";
  bsSkinFontDialog1->Font.Name = "Arial";
  bsSkinFontDialog1->Font.Size = 14;
}

void TMyFontDialog::LoadFont(const TMyFont& font) {
  const std::string name = WholeTextUtf8(font.Name, font.NameW);
  FontComboBox1->SetText(name);
  ColorComboBox1->SetSelectedColor(font.Color);
  CK_Bold->SetChecked(font.Style & 1);
  CK_Italic->SetChecked(font.Style & 2);
  CK_Underline->SetChecked(font.Style & 4);
  CK_StrikeOut->SetChecked(font.Style & 8);
  E_Height->SetText(Fixed3(font.Height));
  for (TFontDialog* d : {FontDialog1, bsSkinFontDialog1}) {
    d->Font.Name = name;
    d->Font.Color = font.Color;
    d->Font.Style = font.Style & 0x0F;
    d->Font.Size = Integer(Round(font.Height));
  }
}

TModalResult TMyFontDialog::Execute() { return bsSkinFontDialog1->Execute() ? mrOk : mrCancel; }

void TMyFontDialog::StoreFont(TMyFont& font) {
  SetWholeTextUtf8(font.Name, font.NameW, FontComboBox1->GetText());
  font.Color = ColorComboBox1->GetSelectedColor();
  font.Style = Byte((CK_Bold->GetChecked() ? 1 : 0) | (CK_Italic->GetChecked() ? 2 : 0) |
                    (CK_Underline->GetChecked() ? 4 : 0) | (CK_StrikeOut->GetChecked() ? 8 : 0));
  double h;
  if (TryParseFloat(E_Height->GetText(), h)) font.Height = h;
  // The order of this loop matters: the dialog that was run comes last and overwrites what the
  // controls and the unused dialog gave. A font loaded with height 12.6 therefore leaves with 13
  // even if nothing was changed.
  for (TFontDialog* d : {FontDialog1, bsSkinFontDialog1}) {
    SetWholeTextUtf8(font.Name, font.NameW, d->Font.Name);
    font.Color = TColor(d->Font.Color);
    font.Style = d->Font.Style & 0x0F;
    font.Height = d->Font.Size;
  }
}

bool RunFontDialog(TMyFont& font) {
  TMyFontDialog dialog(nullptr);
  dialog.LoadFont(font);
  if (dialog.Execute() != mrOk) return false;
  dialog.StoreFont(font);
  return true;
}

}  // namespace kx
