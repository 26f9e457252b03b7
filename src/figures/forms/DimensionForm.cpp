/*
 * Edits a leader's text, text side and font in a modal form and writes them straight to the figure
 * after OK. The font dialog works on the form's own FormFont, so font changes reach the figure
 * only when the form is confirmed.
 */
#include "figures/forms/DimensionForm.h"

#include "figures/FigureKind.h"
#include "figures/dialogs/MyFontDialog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Dimension::TP_Dimension(TComponent* owner)
    : TPointsForm(owner, "定义引出线属性", fcColor | fcLayer | fcStyle | fcWidth, 440, 260) {
  E_Text = LabelledEdit(this, 220, 10, "文本：");
  RG_TextAlign = Group(220, 40, 200, 44, "文字显示位置：", {"左边", "右边"});
  RG_TextAlign->Columns = 2;
  Button4 = Place<TButton>(this, 220, 94, 60, 22, "字体");
  Button4->OnClick = [this](TObject*) { RunFontDialog(FormFont); };
}

void ShowDimensionProperties(TCustomDimension* f, TDocView* view) {
  TP_Dimension form(nullptr);
  form.L_Handle = form.HiddenIdentity(f, 170);
  form.FillCommon(f);
  form.E_Text->SetText(WholeTextUtf8(f->Text, f->TextW));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  form.RG_TextAlign->SetItemIndex(f->Side);
  const double s = f->GetScale();
  form.FormFont.Assign(&f->Font);
  // FormFont holds the scaled height: with s at 2, a stored height of 10 is edited as 20, and a
  // new 30 is stored as 15.
  form.FormFont.Height = f->Font.Height * s;
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.TakeSwatchPen(f, view);
  SetWholeTextUtf8(f->Text, f->TextW, form.E_Text->GetText());
  TFigureForm::Guarded([&] {
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->Side = form.RG_TextAlign->GetItemIndex();
    f->Font.Assign(&form.FormFont);
    // Must follow the Assign, which has just copied the scaled height into the figure's font.
    f->Font.Height = form.FormFont.Height / s;
    MoveToLayer(f, form.ChosenLayer);
  });
  f->Changed();
}

}  // namespace kx
