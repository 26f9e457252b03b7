/*
 * Runs the arrow line's property dialog and supplies the small control builders that it uses. The
 * form holds only texts and check marks until OK, and the values are then written straight into
 * the figure, with no working copy. Lengths pass through the figure's scale and display units in
 * both directions, and angles are shown in degrees but stored in radians.
 */
#include "figures/forms/LineForms.h"

#include "figures/FigureKind.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

void TPointsForm::PointBoxes(TGroupBox*& group, TEdit*& x, TEdit*& y, Integer left, Integer top,
                             const std::string& caption) {
  group = Place<TGroupBox>(this, left, top, 240, 50, caption);
  Place<TLabel>(group, 8, 22, 20, 16, "X：");
  x = Place<TEdit>(group, 30, 18, 85, 20);
  Place<TLabel>(group, 122, 22, 20, 16, "Y：");
  y = Place<TEdit>(group, 144, 18, 85, 20);
}

// The label sits 4 pixels lower than the box so that their texts line up.
TEdit* TPointsForm::LabelledEdit(TWinControl* parent, Integer left, Integer top, const std::string& caption) {
  Place<TLabel>(parent, left, top + 4, 80, 16, caption);
  return Place<TEdit>(parent, left + 80, top, 80, 20);
}

// Both labels are created and then hidden; the one with the identity text is returned for the
// caller to keep.
TLabel* TPointsForm::HiddenIdentity(const TCustomFigure* f, Integer top) {
  auto* label = Place<TLabel>(this, 10, top, 40, 16, "标识：");
  auto* id = Place<TLabel>(this, 50, top, 100, 16, FigureIdentity(f));
  label->Hide();
  id->Hide();
  return id;
}

TP_Line::TP_Line(TComponent* owner)
    : TPointsForm(owner, "定义箭头线属性", fcColor | fcLayer | fcStyle | fcWidth, 480, 300) {
  PointBoxes(GroupBox1, E_qdx, E_qdy, 220, 10, "起点：");
  CheckBox1 = Place<TCheckBox>(this, 220, 64, 60, 20, "箭头 ");
  PointBoxes(GroupBox2, E_zdx, E_zdy, 220, 90, "终点：");
  CheckBox2 = Place<TCheckBox>(this, 220, 144, 60, 20, "箭头 ");
  Place<TLabel>(this, 220, 174, 70, 16, "箭头长度：");
  E_ArrowLength = Place<TEdit>(this, 295, 170, 80, 20);
  Place<TLabel>(this, 220, 200, 70, 16, "箭头角度：");
  E_Arrowjd = Place<TEdit>(this, 295, 196, 80, 20);
  CK_FillArrow = Place<TCheckBox>(this, 220, 224, 80, 20, "实箭头");
}

void ShowLineProperties(TCustomTxLine* f, TDocView* view) {
  TP_Line form(nullptr);
  form.L_Handle = form.HiddenIdentity(f, 160);
  form.FillCommon(f);
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  ShowDisplayPoint(f, f->StartPoint, form.E_qdx, form.E_qdy);
  ShowDisplayPoint(f, f->EndPoint, form.E_zdx, form.E_zdy);
  form.CheckBox1->SetChecked(f->StartArrow);
  form.CheckBox2->SetChecked(f->EndArrow);
  // ArrowLength is local, so it is scaled before the display conversion; OK divides by the same
  // scale.
  form.E_ArrowLength->SetText(Fixed3(f->ToDisplayLength(f->GetScale() * f->ArrowLength)));
  // Radians to degrees with one decimal: 0.5 is shown as 28.6.
  form.E_Arrowjd->SetText(Format("%1.1f", {f->ArrowAngle / kRadPerDeg}));
  form.CK_FillArrow->SetChecked(f->FilledArrows);
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  // Also records the undo step, so it has to precede the assignments below.
  form.TakeSwatchPen(f, view);
  f->StartArrow = form.CheckBox1->GetChecked();
  f->EndArrow = form.CheckBox2->GetChecked();
  f->FilledArrows = form.CK_FillArrow->GetChecked();
  // A point is assigned after both its boxes have been read, so a bad Y keeps the whole old point.
  // The layer move comes last in the block, so a bad number also cancels it.
  TFigureForm::Guarded([&] {
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->StartPoint = TypedDisplayPoint(f, form.E_qdx, form.E_qdy);
    f->EndPoint = TypedDisplayPoint(f, form.E_zdx, form.E_zdy);
    f->ArrowLength = f->FromDisplayLength(FormFloat(form.E_ArrowLength)) / f->GetScale();
    f->ArrowAngle = FormFloat(form.E_Arrowjd) * kRadPerDeg;
    MoveToLayer(f, form.ChosenLayer);
  });
  f->Changed();
}

}  // namespace kx
