/*
 * Lets the user edit a rectangle in a modal dialog. ShowRectProperties fills the edits from the
 * figure, runs the form and writes back through ApplyCommon only after OK, so Cancel skips every
 * assignment to the figure. While the dialog is open, the two size edits recompute the perimeter
 * and area labels.
 */
#include "figures/forms/RectForm.h"

#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Rect::TP_Rect(TComponent* owner)
    : TFigureForm(owner, "定义矩形属性", fcColor | fcLayer | fcStyle | fcWidth | fcFill, 460, 260) {
  PlacePointGroup("原点：", E_ydx, E_ydy);
  Place<TLabel>(this, 220, 72, 30, 16, "长：");
  E_Width = Place<TEdit>(this, 260, 68, 90, 20);
  Place<TLabel>(this, 355, 72, 20, 16, "米");
  Place<TLabel>(this, 220, 98, 30, 16, "宽：");
  E_Height = Place<TEdit>(this, 260, 94, 90, 20);
  Place<TLabel>(this, 355, 98, 20, 16, "米");
  Place<TLabel>(this, 220, 124, 70, 16, "旋转角度：");
  E_Xzjd = Place<TEdit>(this, 295, 120, 55, 20);
  PlaceMeasureLabels(220, 150, L_Zc, L_Mj);
  E_Width->OnChange = [this](TObject*) { SizeChange(); };
  E_Height->OnChange = [this](TObject*) { SizeChange(); };
}

// Both edits are parsed before either label is set, so the labels stay in step: 3 and 2 give 10
// and 6.
void TP_Rect::SizeChange() {
  double l, w;
  if (!TryParseFloat(E_Width->GetText(), l) || !TryParseFloat(E_Height->GetText(), w)) return;
  L_Zc->SetCaption(Fixed3(2 * (l + w)));
  L_Mj->SetCaption(Fixed3(l * w));
}

void ShowRectProperties(TCustomRectangle* f, TDocView* view) {
  TP_Rect form(nullptr);
  form.FillCommon(f);
  const double s = f->GetScale();
  ShowDisplayPoint(f, {f->X, f->Y}, form.E_ydx, form.E_ydy);
  form.E_Width->SetText(Fixed3(f->ToDisplayLength(s * f->Width)));
  form.E_Height->SetText(Fixed3(f->ToDisplayLength(s * f->Height)));
  form.E_Xzjd->SetText(IntToStr(Integer(Round(f->Angle))));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyCommon(f, view, [&] {
    TakeTypedPoint(f, form.E_ydx, form.E_ydy, f->X, f->Y);
    // Undoes the filling step: the scale multiplied in for display is divided out again, so both
    // places must use the same nonzero s.
    f->Width = f->FromDisplayLength(FormFloat(form.E_Width) / s);
    f->Height = f->FromDisplayLength(FormFloat(form.E_Height) / s);
    f->Angle = FormFloat(form.E_Xzjd);
  });
}

}  // namespace kx
