/*
 * Builds and runs the property dialogs of three centred shapes on one shared base. A derived
 * constructor adds its edits with Row and then hands some of them to Measures with two formulas;
 * from then on a change in one of those edits recomputes both labels. Each Show function passes
 * OpenShapeForm a callback that fills the shape's own edits, and writes to the figure through
 * ApplyCommon only after OK.
 */
#include "figures/forms/ShapeForms.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TShapeForm::TShapeForm(TComponent* owner, const std::string& caption, const std::string& centreCaption)
    : TFigureForm(owner, caption, fcColor | fcLayer | fcStyle | fcWidth | fcFill, 460, 330) {
  PlacePointGroup(centreCaption, CentreX, CentreY);
  PlaceMeasureLabels(10, 240, L_Zc, L_Mj);
}

// Each call takes the next 26-unit slot, so rows appear in call order: the first edit is at 68,
// the second at 94. An empty unit places no unit label.
TEdit* TShapeForm::Row(const std::string& caption, const std::string& unit) {
  Place<TLabel>(this, 220, rowTop_ + 4, 80, 16, caption);
  TEdit* e = Place<TEdit>(this, 305, rowTop_, 90, 20);
  if (!unit.empty()) Place<TLabel>(this, 400, rowTop_ + 4, 20, 16, unit);
  rowTop_ += 26;
  return e;
}

// The edits must already exist, since their pointers are copied here, and their order fixes the
// index at which each formula finds its value in v. The formulas are plain function pointers, so a
// lambda passed here cannot capture anything.
void TShapeForm::Measures(std::initializer_list<TEdit*> edits, double (*perimeter)(const double*),
                          double (*area)(const double*)) {
  measureEdits_ = edits;
  perimeter_ = perimeter;
  area_ = area;
  for (TEdit* e : measureEdits_) e->OnChange = [this](TObject*) { MeasuresChange(); };
}

void TShapeForm::MeasuresChange() {
  // Four slots, so Measures may be given at most four edits; the rounded rectangle uses them all.
  double v[4] = {};
  for (size_t i = 0; i < measureEdits_.size(); ++i)
    if (!TryParseFloat(measureEdits_[i]->GetText(), v[i])) return;
  L_Zc->SetCaption(Fixed3(perimeter_(v)));
  L_Mj->SetCaption(Fixed3(area_(v)));
}

TP_Circle::TP_Circle(TComponent* owner) : TShapeForm(owner, "定义圆属性", "圆心：") {
  E_Bj = Row("半径：", "米");
  Measures({E_Bj}, [](const double* v) { return 2 * kPi * v[0]; }, [](const double* v) { return kPi * v[0] * v[0]; });
}

TP_Ellipse::TP_Ellipse(TComponent* owner) : TShapeForm(owner, "定义椭圆属性", "圆心：") {
  E_Hzbj = Row("横轴半径：", "米");
  E_Vzbj = Row("纵轴半径：", "米");
  E_Xzjd = Row("旋转角度：", "");
  // Takes pi * (a + b) as the perimeter, which is exact only for equal radii: 3 and 3 give 6 * pi,
  // as for a circle of radius 3.
  Measures({E_Hzbj, E_Vzbj}, [](const double* v) { return kPi * (v[0] + v[1]); },
           [](const double* v) { return kPi * v[0] * v[1]; });
}

// The four corners together make one ellipse, and each straight side loses a radius at both ends.
// With 10, 6, 1 and 1 the perimeter is 2 * pi + 2 * (8 + 4), about 30.283, and the area is pi + 60
// - 4, about 59.142. The angle is not handed to Measures, as it affects neither.
TP_RoundRect::TP_RoundRect(TComponent* owner) : TShapeForm(owner, "定义圆角矩形属性", "中心点：") {
  E_Width = Row("长：", "米");
  E_Height = Row("宽：", "米");
  E_Hzbj = Row("转角长：", "");
  E_Vzbj = Row("转角宽：", "");
  E_Xzjd = Row("旋转角度：", "");
  // v: length W, width H, corner radii rx, ry.
  Measures({E_Width, E_Height, E_Hzbj, E_Vzbj},
           [](const double* v) { return kPi * (v[2] + v[3]) + 2 * ((v[0] - 2 * v[2]) + (v[1] - 2 * v[3])); },
           [](const double* v) { return kPi * v[2] * v[3] + v[0] * v[1] - 4 * v[2] * v[3]; });
}

namespace {

// Fills the common controls, the centre and the line width; runs the form; true on OK.
bool OpenShapeForm(TShapeForm& form, TCustomFigure* f, double cx, double cy, const std::function<void()>& fill) {
  form.FillCommon(f);
  ShowDisplayPoint(f, {cx, cy}, form.CentreX, form.CentreY);
  fill();
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  return form.ShowModal() == mrOk;
}

std::string WholeAngle(double degrees) { return IntToStr(Integer(Round(degrees))); }

}  // namespace

void ShowCircleProperties(TCustomCircle* f, TDocView* view) {
  TP_Circle form(nullptr);
  const double s = f->GetScale();
  if (!OpenShapeForm(form, f, f->X, f->Y, [&] { form.E_Bj->SetText(Fixed3(f->ToDisplayLength(s * f->Radius))); }))
    return;
  form.ApplyCommon(
      f, view,
      [&] {
        TakeTypedPoint(f, form.CentreX, form.CentreY, f->X, f->Y);
        f->Radius = f->FromDisplayLength(FormFloat(form.E_Bj)) / s;
      },
      true);
}

void ShowEllipseProperties(TCustomEllipse* f, TDocView* view) {
  TP_Ellipse form(nullptr);
  const double s = f->GetScale();
  if (!OpenShapeForm(form, f, f->X, f->Y, [&] {
        form.E_Hzbj->SetText(Fixed3(f->ToDisplayLength(s * f->RadiusX)));
        form.E_Vzbj->SetText(Fixed3(f->ToDisplayLength(s * f->RadiusY)));
        form.E_Xzjd->SetText(WholeAngle(f->Angle));
      }))
    return;
  form.ApplyCommon(f, view, [&] {
    TakeTypedPoint(f, form.CentreX, form.CentreY, f->X, f->Y);
    f->RadiusX = f->FromDisplayLength(FormFloat(form.E_Hzbj)) / s;
    f->RadiusY = f->FromDisplayLength(FormFloat(form.E_Vzbj)) / s;
    f->Angle = FormFloat(form.E_Xzjd);
  });
}

void ShowRoundRectProperties(TCustomRoundRect* f, TDocView* view) {
  TP_RoundRect form(nullptr);
  const double s = f->GetScale();
  if (!OpenShapeForm(form, f, f->X, f->Y, [&] {
        form.E_Width->SetText(Fixed3(f->ToDisplayLength(s * f->Width)));
        form.E_Height->SetText(Fixed3(f->ToDisplayLength(s * f->Height)));
        form.E_Hzbj->SetText(Fixed3(f->ToDisplayLength(s * f->RadiusX)));
        form.E_Vzbj->SetText(Fixed3(f->ToDisplayLength(s * f->RadiusY)));
        form.E_Xzjd->SetText(WholeAngle(f->Angle));
      }))
    return;
  form.ApplyCommon(f, view, [&] {
    TakeTypedPoint(f, form.CentreX, form.CentreY, f->X, f->Y);
    f->Width = f->FromDisplayLength(FormFloat(form.E_Width)) / s;
    f->Height = f->FromDisplayLength(FormFloat(form.E_Height)) / s;
    f->RadiusX = f->FromDisplayLength(FormFloat(form.E_Hzbj)) / s;
    f->RadiusY = f->FromDisplayLength(FormFloat(form.E_Vzbj)) / s;
    // The clamps need the new width and height, so they follow those assignments: a width of 4
    // limits a radius of 3 to 2.
    f->RadiusX = std::min(f->RadiusX, f->Width / 2);
    f->RadiusY = std::min(f->RadiusY, f->Height / 2);
    f->Angle = FormFloat(form.E_Xzjd);
  });
}

}  // namespace kx
