/*
 * Runs the property forms of the spline and the free curve. The spline's points travel from the
 * figure into the form's own collection, through a second copy while the vertex editor is open,
 * and return to the figure only on OK. The free curve's form leaves the shared steps to
 * ApplyCommon and adds only its hatch values as a callback.
 */
#include "figures/forms/CurveForms.h"

#include "drawing/CaptionTree.h"
#include "figures/FigureKind.h"
#include "figures/dialogs/EditPoints.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- spline ----

TP_Bezier::TP_Bezier(TComponent* owner, TCustomBezier* figure)
    : TFigureForm(owner, "定义样条曲线属性", fcColor | fcLayer | fcStyle | fcWidth, 260, 230), figure_(figure) {
  Button5 = Place<TButton>(this, 10, 130, 80, 22, "编辑端点");
  L_Handle = Place<TLabel>(this, 100, 134, 100, 16);
  L_Handle->Hide();
  Button5->OnClick = [this](TObject*) { EditPointsClick(); };
  // Each point is appended as an empty vertex and then filled in through the last index, so the
  // order of the figure's points is kept.
  for (const TPoint& p : figure->Points) {
    Points.AddNew();
    Points.Vertex(Points.GetCount() - 1)->X = p.X;
    Points.Vertex(Points.GetCount() - 1)->Y = p.Y;
  }
}

// The editor works on a further copy, so cancelling it leaves Points as they were, including edits
// accepted in an earlier round. Accepted edits reach the figure only when the form itself is
// confirmed.
void TP_Bezier::EditPointsClick() {
  TTxCollectBxdy copy(nullptr);
  copy.Assign(&Points);
  if (RunVertexEditor(copy, figure_)) Points.Assign(&copy);
}

void ShowBezierProperties(TCustomBezier* f, TDocView* view) {
  TP_Bezier form(nullptr, f);
  form.L_Handle->SetCaption(ObjectIdentityText(f));
  form.FillCommon(f);
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  TFigureForm::BeginApply(f, view);
  std::vector<TPoint> points;
  for (Integer i = 0; i < form.Points.GetCount(); ++i)
    points.push_back(FloatToPoint({form.Points.Vertex(i)->X, form.Points.Vertex(i)->Y}));
  // The whole list is replaced in one call, even if the vertex editor was never opened. It happens
  // before the width is parsed, so a bad width does not hold back the new points, colour or style.
  WithUpdating(*f, [&] { f->SetPoints(points); });
  f->Pen.SetColor(form.ShapePen.GetColor());
  f->Pen.SetStyle(form.ShapePen.GetStyle());
  Integer w;
  if (TryParseInteger(form.E_LineWidth->GetText(), w)) {
    f->Pen.SetWidth(w);
    MoveToLayer(f, form.ChosenLayer);
  }
  f->Changed();
}

// ---- free curve ----

TP_PenLine::TP_PenLine(TComponent* owner)
    : TFigureForm(owner, "定义自由曲线属性", fcColor | fcLayer | fcStyle | fcWidth, 440, 250) {
  CK_XLine = Place<TCheckBox>(this, 220, 10, 80, 20, "带斜线");
  auto* group = Place<TGroupBox>(this, 220, 36, 210, 124, "斜线属性：");
  auto row = [&](Integer top, const char* caption) {
    Place<TLabel>(group, 10, top + 4, 50, 16, caption);
    return Place<TEdit>(group, 70, top, 90, 20);
  };
  E_Gap = row(20, "间距：");
  E_Jd = row(46, "角度：");
  E_Length1 = row(72, "长度1：");
  E_Length2 = row(98, "长度2：");
  Place<TLabel>(this, 10, 134, 60, 16, "总线长：");
  L_Sumcd = Place<TEdit>(this, 70, 130, 90, 20);
  L_Sumcd->SetReadOnly(true);
  Place<TLabel>(this, 165, 134, 20, 16, "米");
  L_Handle = Place<TLabel>(this, 10, 160, 100, 16);
  L_Handle->Hide();
  CK_XLine->OnClick = [this](TObject*) { XLineClick(); };
  // Brings the four boxes in line with the unticked start state. A figure without hatching raises
  // no click later, because SetChecked then changes nothing, so this call is what disables them.
  XLineClick();
}

void TP_PenLine::XLineClick() {
  const bool on = CK_XLine->GetChecked();
  for (TEdit* e : {E_Gap, E_Jd, E_Length1, E_Length2}) {
    e->SetEnabled(on);
    e->SetColor(on ? clWhite : clBtnFace);
  }
}

void ShowPenLineProperties(TCustomPenLine* f, TDocView* view) {
  TP_PenLine form(nullptr);
  form.L_Handle->SetCaption(ObjectIdentityText(f));
  form.FillCommon(f);
  // The factor s belongs to the stored hatch lengths, multiplied on display and divided out on OK.
  // The curve's length from GetLength is converted without it.
  const double s = f->GetScale();
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  form.CK_XLine->SetChecked(f->Hatched);
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(s * f->HatchSpacing)));
  form.E_Length1->SetText(Fixed3(f->ToDisplayLength(s * f->HatchLength1)));
  form.E_Length2->SetText(Fixed3(f->ToDisplayLength(s * f->HatchLength2)));
  form.E_Jd->SetText(Format("%1.1f", {f->HatchAngle / kRadPerDeg}));
  form.L_Sumcd->SetText(Fixed3(f->ToDisplayLength(f->GetLength())));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  // ApplyCommon runs this callback inside its guarded block, after the line width and before the
  // layer move. A bad spacing therefore also skips both lengths, the angle and the layer.
  form.ApplyCommon(f, view, [&] {
    f->Hatched = form.CK_XLine->GetChecked();
    // Returning here keeps the old hatch values on the figure for when hatching is switched on
    // again, and the layer move still follows.
    if (!f->Hatched) return;
    f->HatchSpacing = f->FromDisplayLength(FormFloat(form.E_Gap)) / s;
    f->HatchLength1 = f->FromDisplayLength(FormFloat(form.E_Length1)) / s;
    f->HatchLength2 = f->FromDisplayLength(FormFloat(form.E_Length2)) / s;
    f->HatchAngle = FormFloat(form.E_Jd) * kRadPerDeg;
  });
}

}  // namespace kx
