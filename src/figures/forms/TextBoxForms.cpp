/*
 * Edits three kinds of boxed text through one configurable dialog. The constructor's flags decide
 * which optional controls exist, FillBox loads what the three share, and each Show function adds
 * its own text before running the form. After OK the edit and memo boxes go through ApplyTextBox
 * and its size setters, while the label assigns its size fields directly. Frame and transparency
 * have no field of their own here: they are read from and written to the pen and brush styles.
 */
#include "figures/forms/TextBoxForms.h"

#include <cstdint>

#include "figures/FigureKind.h"
#include "figures/dialogs/MyFontDialog.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

std::string FigureIdentity(const TCustomFigure* figure) {
  // Keeps only the low 32 bits of the address: 0x123456789 gives $23456789.
  return Format("$%.8x", {Integer(reinterpret_cast<uintptr_t>(figure) & 0xFFFFFFFF)});
}

// Either E_Text or M_Text is created, not both, and controls left out by the flags stay null, so
// code shared by the forms must test them. The variable y carries the next free row: for the label
// it runs 124, 150, 176, 204 and 228, so a new row must advance it too.
TTextBoxForm::TTextBoxForm(TComponent* owner, const std::string& caption, bool memo, bool autoSize, bool angle)
    : TFigureForm(owner, caption, fcColor | fcLayer | fcStyle | fcWidth, 470, memo ? 380 : 330) {
  GroupBox1 = Place<TGroupBox>(this, 220, 10, 240, 50, "原点：");
  Place<TLabel>(GroupBox1, 8, 22, 20, 16, "X：");
  E_ydx = Place<TEdit>(GroupBox1, 30, 18, 85, 20);
  Place<TLabel>(GroupBox1, 122, 22, 20, 16, "Y：");
  E_ydy = Place<TEdit>(GroupBox1, 144, 18, 85, 20);
  Place<TLabel>(this, 220, 72, 30, 16, "长：");
  E_Width = Place<TEdit>(this, 260, 68, 90, 20);
  Place<TLabel>(this, 355, 72, 20, 16, "米");
  Place<TLabel>(this, 220, 98, 30, 16, "宽：");
  E_Height = Place<TEdit>(this, 260, 94, 90, 20);
  Place<TLabel>(this, 355, 98, 20, 16, "米");
  Integer y = 124;
  if (angle) {
    Place<TLabel>(this, 220, y + 4, 70, 16, "旋转角度：");
    E_Xzjd = Place<TEdit>(this, 295, y, 55, 20);
    y += 26;
  }
  Place<TLabel>(this, 220, y + 4, 40, 16, "文本：");
  if (memo) {
    M_Text = Place<TMemo>(this, 260, y, 200, 100);
    M_Text->WordWrap = false;
    y += 106;
  } else {
    E_Text = Place<TEdit>(this, 260, y, 200, 20);
    y += 26;
  }
  Button4 = Place<TButton>(this, 220, y, 60, 22, "字体");
  Button4->OnClick = [this](TObject*) { FontClick(); };
  y += 28;
  CK_Frame = Place<TCheckBox>(this, 220, y, 90, 20, "显示边框");
  CK_Transparent = Place<TCheckBox>(this, 320, y, 60, 20, "透明");
  y += 24;
  if (autoSize) CK_AutoSize = Place<TCheckBox>(this, 220, y, 120, 20, "自动计算尺寸");
  auto* label = Place<TLabel>(this, 10, 160, 40, 16, "标识：");
  L_Handle = Place<TLabel>(this, 50, 160, 100, 16);
  label->Hide();
  L_Handle->Hide();
}

void TTextBoxForm::FontClick() { RunFontDialog(FormFont); }

void TTextBoxForm::FillBox(TCustomFigure* f, double x, double y, double w, double h, const TMyFont& font) {
  FillCommon(f);
  L_Handle->SetCaption(FigureIdentity(f));
  const double s = f->GetScale();
  ShowDisplayPoint(f, {x, y}, E_ydx, E_ydy);
  E_Width->SetText(Fixed3(f->ToDisplayLength(s * w)));
  E_Height->SetText(Fixed3(f->ToDisplayLength(s * h)));
  // FormFont is separate from the figure's font, so a font chosen in the dialog reaches the figure
  // only through SetFont after OK.
  FormFont.Assign(&font);
  FormFont.Height = font.Height * s;
  CK_Frame->SetChecked(f->Pen.GetStyle() != psClear);
  CK_Transparent->SetChecked(f->Brush.GetStyle() == bsClear);
  E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(*this, f);
}

// A style is replaced only when it contradicts its box, so a dashed pen survives a ticked frame
// box. Ticking the box on a clear pen gives a solid one, since no earlier style is remembered.
void TTextBoxForm::ApplyFrame(TCustomFigure* f) {
  if (!CK_Frame->GetChecked())
    f->Pen.SetStyle(psClear);
  else if (f->Pen.GetStyle() == psClear)
    f->Pen.SetStyle(psSolid);
  if (CK_Transparent->GetChecked())
    f->Brush.SetStyle(bsClear);
  else if (f->Brush.GetStyle() == bsClear)
    f->Brush.SetStyle(bsSolid);
}

namespace {

// The text boxes' apply: the box through its setters, which take only sizes above 0.
void ApplyTextBox(TTextBoxForm& form, TCustomTxLabel* f, TDocView* view, const std::function<void()>& text) {
  form.ApplyCommon(f, view, [&] {
    WithUpdating(*f, [&] {
      TakeTypedPoint(f, form.E_ydx, form.E_ydy, f->X, f->Y);
      f->SetWidth(f->FromDisplayLength(FormFloat(form.E_Width)) / f->GetScale());
      f->SetHeight(f->FromDisplayLength(FormFloat(form.E_Height)) / f->GetScale());
      text();
      f->SetFont(form.FormFont);
      form.ApplyFrame(f);
      // The memo form is built without this box, so the pointer is null there.
      if (form.CK_AutoSize) f->SetAutoSize(form.CK_AutoSize->GetChecked());
    });
  });
}

}  // namespace

void ShowEditProperties(TCustomTxEdit* f, TDocView* view) {
  // Ends editing before the first read of the figure, and therefore also when the dialog is then
  // cancelled.
  f->EndEdit(view);
  TP_Edit form(nullptr);
  form.FillBox(f, f->X, f->Y, f->Width, f->Height, f->Font);
  form.E_Text->SetText(f->TypedText());
  form.CK_AutoSize->SetChecked(f->AutoSize);
  if (form.ShowModal() != mrOk) return;
  ApplyTextBox(form, f, view, [&] { f->SetTypedText(form.E_Text->GetText()); });
}

void ShowMemoProperties(TCustomTxMemo* f, TDocView* view) {
  f->EndEdit(view);
  TP_Memo form(nullptr);
  form.FillBox(f, f->X, f->Y, f->Width, f->Height, f->Font);
  for (Integer i = 0; i < f->Lines.Count(); ++i) form.M_Text->Lines().Add(f->TypedLine(i));
  if (form.ShowModal() != mrOk) return;
  ApplyTextBox(form, f, view, [&] {
    // Gathers all lines first so that the figure receives them in one call.
    std::vector<std::string> typed;
    for (Integer i = 0; i < form.M_Text->Lines().Count(); ++i) typed.push_back(form.M_Text->Lines().Get(i));
    f->SetTypedLines(typed);
  });
}

void ShowXLabelProperties(TCustomXLabel* f, TDocView* view) {
  TP_XLabel form(nullptr);
  form.FillBox(f, f->X, f->Y, f->Width, f->Height, f->Font);
  // The box holds whole degrees, so 30.4 shows as 30, and OK stores what the box holds.
  form.E_Xzjd->SetText(IntToStr(Integer(Round(f->Angle))));
  form.E_Text->SetText(WholeTextUtf8(f->Text, f->TextW));
  form.CK_AutoSize->SetChecked(f->AutoSize);
  if (form.ShowModal() != mrOk) return;
  form.ApplyCommon(f, view, [&] {
    WithUpdating(*f, [&] {
      TakeTypedPoint(f, form.E_ydx, form.E_ydy, f->X, f->Y);
      f->Width = f->FromDisplayLength(FormFloat(form.E_Width)) / f->GetScale();
      f->Height = f->FromDisplayLength(FormFloat(form.E_Height)) / f->GetScale();
      f->Angle = FormFloat(form.E_Xzjd);
      SetWholeTextUtf8(f->Text, f->TextW, form.E_Text->GetText());
      f->SetFont(form.FormFont);
      form.ApplyFrame(f);
      // TP_XLabel asks for both the angle edit and this box, so neither pointer needs a test here.
      f->AutoSize = form.CK_AutoSize->GetChecked();
    });
  });
}

}  // namespace kx
