/*
 * Shows an edge line's geometry in display units and writes it back to the same figure after OK.
 * Lengths pass through the figure's scale and the angle through degrees on the way out and back.
 * The radius takes a detour: the form's KeptRadius holds it, and the edit box only mirrors that
 * value while the arc box is checked.
 */
#include "figures/forms/ConstructionLineForm.h"

#include "figures/FigureKind.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_ConstrutionLine::TP_ConstrutionLine(TComponent* owner)
    : TPointsForm(owner, "定义边缘线属性", fcColor | fcLayer | fcStyle | fcWidth, 480, 400) {
  PointBoxes(GroupBox1, E_qdx, E_qdy, 220, 10, "起点：");
  PointBoxes(GroupBox2, E_zdx, E_zdy, 220, 66, "终点：");
  auto unit = [this](Integer top) { Place<TLabel>(this, 385, top + 4, 20, 16, "米"); };
  E_Gap = LabelledEdit(this, 220, 122, "间距：");
  unit(122);
  E_Length1 = LabelledEdit(this, 220, 148, "长度1：");
  unit(148);
  E_Length2 = LabelledEdit(this, 220, 174, "长度2：");
  unit(174);
  E_Jd = LabelledEdit(this, 220, 200, "角度：");
  CK_Arc = Place<TCheckBox>(this, 220, 228, 80, 20, "弧形");
  E_Bj = LabelledEdit(this, 220, 252, "半径：");
  unit(252);
  RG_Fx = Group(220, 278, 240, 44, "旋转方向：", {"顺时针", "逆时针"});
  RG_Fx->Columns = 2;
  CK_Arc->OnClick = [this](TObject*) { ArcClick(); };
  // Filling marks text set by ArcClick. Without that test, the rounded text written there would be
  // parsed back and replace the more exact KeptRadius. Text that is not a number leaves the last
  // good radius in place.
  E_Bj->OnChange = [this](TObject*) {
    double r;
    if (!Filling && TryParseFloat(E_Bj->GetText(), r)) KeptRadius = r;
  };
}

void TP_ConstrutionLine::ArcClick() {
  const bool arc = CK_Arc->GetChecked();
  Filling = true;
  E_Bj->SetEnabled(arc);
  E_Bj->SetColor(arc ? clWindow : clBtnFace);
  E_Bj->SetText(arc ? Fixed3(KeptRadius) : "");
  RG_Fx->SetEnabled(arc);
  Filling = false;
}

void ShowConstructionLineProperties(TCustomConstructionLine* f, TDocView* view) {
  TP_ConstrutionLine form(nullptr);
  form.L_Handle = form.HiddenIdentity(f, 200);
  form.FillCommon(f);
  const double k = f->GetScale();
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  ShowDisplayPoint(f, f->StartPoint, form.E_qdx, form.E_qdy);
  ShowDisplayPoint(f, f->EndPoint, form.E_zdx, form.E_zdy);
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(k * f->TickGap)));
  form.E_Length1->SetText(Fixed3(f->ToDisplayLength(k * f->TickLength1)));
  form.E_Length2->SetText(Fixed3(f->ToDisplayLength(k * f->TickLength2)));
  // The figure keeps radians and the box shows degrees to one decimal: a stored value of about
  // 0.785 appears as 45.0, and OK multiplies by kRadPerDeg again.
  form.E_Jd->SetText(Format("%1.1f", {f->TickAngle / kRadPerDeg}));
  form.KeptRadius = f->ToDisplayLength(k * f->Radius);
  form.RG_Fx->SetItemIndex(f->Direction != 0 ? 1 : 0);
  form.CK_Arc->SetChecked(f->IsArc);
  // KeptRadius must be set before this call, which copies it into the box. The direct call is
  // needed for a straight line, where SetChecked changes nothing and so need not raise a click.
  form.ArcClick();
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.TakeSwatchPen(f, view);
  TFigureForm::Guarded([&] {
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->TickGap = f->FromDisplayLength(FormFloat(form.E_Gap)) / k;
    f->TickLength1 = f->FromDisplayLength(FormFloat(form.E_Length1)) / k;
    f->TickLength2 = f->FromDisplayLength(FormFloat(form.E_Length2)) / k;
    f->TickAngle = FormFloat(form.E_Jd) * kRadPerDeg;
    f->StartPoint = TypedDisplayPoint(f, form.E_qdx, form.E_qdy);
    f->EndPoint = TypedDisplayPoint(f, form.E_zdx, form.E_zdy);
    f->IsArc = form.CK_Arc->GetChecked();
    // A straight line keeps its previous radius and direction. For an arc the radius comes from
    // KeptRadius, not from the box, so bad radius text does not stop the layer move.
    if (f->IsArc) {
      f->Radius = f->FromDisplayLength(form.KeptRadius) / k;
      f->Direction = form.RG_Fx->GetItemIndex() == 1 ? 1 : 0;
    }
    MoveToLayer(f, form.ChosenLayer);
  });
  f->Changed();
}

}  // namespace kx
