/*
 * Runs the modal property dialog of a tower crane figure. ShowTadiaoProperties copies the figure
 * into the controls and, after OK, writes back in two stages: first the values that need no number
 * parsing, then the typed numbers and the layer inside Guarded. Changed is called last, once both
 * stages are done.
 */
#include "figures/forms/TadiaoForm.h"

#include "figures/FigureKind.h"
#include "platform/controls/ComCtrls.h"
#include "figures/dialogs/MyFontDialog.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Tadiao::TP_Tadiao(TComponent* owner)
    : TPointsForm(owner, "定义塔吊属性", fcColor | fcLayer | fcStyle | fcWidth, 480, 330) {
  PointBoxes(GroupBox1, E_ydx, E_ydy, 220, 10, "中心点：");
  Place<TLabel>(this, 220, 72, 40, 16, "标注：");
  E_Text = Place<TEdit>(this, 265, 68, 150, 20);
  Place<TLabel>(this, 220, 98, 40, 16, "半径：");
  E_Bj = Place<TEdit>(this, 265, 94, 90, 20);
  Place<TLabel>(this, 360, 98, 20, 16, "米");
  CK_FixedBj = Place<TCheckBox>(this, 220, 122, 90, 20, "固定半径");
  RG_TextAlign = Group(220, 148, 250, 44, "标注位置：", {"线上", "线中", "线下"});
  RG_TextAlign->Columns = 3;
  Place<TLabel>(this, 220, 200, 70, 16, "标注位置：");
  TrackBar1 = Place<TTrackBar>(this, 290, 196, 150, 24);
  TrackBar1->SetMin(0);
  TrackBar1->SetMax(10);
  Button7 = Place<TButton>(this, 220, 228, 60, 22, "字体");
  Button7->OnClick = [this](TObject*) { RunFontDialog(FormFont); };
}

void ShowTadiaoProperties(TCustomTadiao* f, TDocView* view) {
  TP_Tadiao form(nullptr);
  form.L_Handle = form.HiddenIdentity(f, 160);
  form.FillCommon(f);
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  ShowDisplayPoint(f, f->Centre, form.E_ydx, form.E_ydy);
  // The text "<>" stands for AutoCaption in both directions, so it cannot be entered as a literal
  // caption: typing it switches the automatic caption on.
  form.E_Text->SetText(f->AutoCaption ? "<>" : WholeTextUtf8(f->Caption, f->CaptionW));
  const double s = f->GetScale();
  form.E_Bj->SetText(Fixed3(f->ToDisplayLength(s * f->WorkRadius)));
  form.CK_FixedBj->SetChecked(f->FixedRadius);
  form.RG_TextAlign->SetItemIndex(f->CaptionPlace);
  const Integer range = form.TrackBar1->GetMax() - form.TrackBar1->GetMin();
  // The bar has 10 steps, so the position is rounded to a tenth: 0.34 becomes step 3 and is stored
  // as 0.3 on OK.
  form.TrackBar1->SetPosition(Integer(Round(range * f->CaptionPosition)));
  form.FormFont.Assign(&f->CaptionFont);
  // Set after Assign so that the scaled height is the one kept; OK divides s out again in the same
  // order.
  form.FormFont.Height = f->CaptionFont.Height * s;
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.TakeSwatchPen(f, view);
  f->FixedRadius = form.CK_FixedBj->GetChecked();
  if (SameText(form.E_Text->GetText(), "<>")) {
    f->AutoCaption = true;
  } else {
    f->AutoCaption = false;
    SetWholeTextUtf8(f->Caption, f->CaptionW, form.E_Text->GetText());
  }
  // Without the cast an integer division would turn 3 / 10 into 0.
  f->CaptionPosition = double(form.TrackBar1->GetPosition()) / range;
  f->CaptionPlace = form.RG_TextAlign->GetItemIndex();
  f->CaptionFont.Assign(&form.FormFont);
  f->CaptionFont.Height = form.FormFont.Height / s;
  TFigureForm::Guarded([&] {
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->Centre = TypedDisplayPoint(f, form.E_ydx, form.E_ydy);
    f->WorkRadius = f->FromDisplayLength(FormFloat(form.E_Bj)) / s;
    MoveToLayer(f, form.ChosenLayer);
  });
  f->Changed();
}

}  // namespace kx
