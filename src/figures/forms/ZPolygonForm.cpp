/*
 * Edits a regular polygon by its side length, although the figure stores a radius.
 * ShowZPolygonProperties converts the radius to a side on opening and back on OK, both times
 * through the sine of half the angle that one side spans. Meanwhile a change to the side or the
 * count refreshes the perimeter and area labels.
 */
#include "figures/forms/ZPolygonForm.h"

#include <algorithm>
#include <cmath>

#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {
// The most sides a form gives a polygon (its stored record is refused beyond it).
constexpr Integer kMaxSides = 100000;
}  // namespace

TP_ZPolygon::TP_ZPolygon(TComponent* owner)
    : TFigureForm(owner, "定义正多边形属性", fcColor | fcLayer | fcStyle | fcWidth | fcFill, 460, 280) {
  PlacePointGroup("中心点：", E_ydx, E_ydy);
  Place<TLabel>(this, 220, 72, 140, 16, "正            边形");
  E_LineCount = Place<TSpinEdit>(this, 238, 68, 50, 20);
  E_LineCount->MinValue = 3;
  E_LineCount->MaxValue = 100;
  Place<TLabel>(this, 220, 98, 70, 16, "旋转角度：");
  E_Xzjd = Place<TEdit>(this, 295, 94, 60, 20);
  Place<TLabel>(this, 220, 124, 40, 16, "边长：");
  E_Bc = Place<TEdit>(this, 295, 120, 90, 20);
  Place<TLabel>(this, 390, 124, 20, 16, "米");
  PlaceMeasureLabels(220, 150, L_Zc, L_Mj);
  E_Bc->OnChange = [this](TObject*) { SideChange(); };
  E_LineCount->OnChange = [this](TObject*) { SideChange(); };
}

// The area is that of n triangles with base s and height s / (2 * tan(pi / n)): 4 sides of 2 give
// a perimeter of 8 and an area of 4.
void TP_ZPolygon::SideChange() {
  double s, n;
  if (!TryParseFloat(E_Bc->GetText(), s) || !TryParseFloat(E_LineCount->GetText(), n)) return;
  L_Zc->SetCaption(Fixed3(n * s));
  L_Mj->SetCaption(Fixed3(n * s * s / std::tan(kPi / n) / 4));
}

void ShowZPolygonProperties(TCustomZPolygon* f, TDocView* view) {
  TP_ZPolygon form(nullptr);
  form.FillCommon(f);
  const double s = f->GetScale();
  ShowDisplayPoint(f, f->Centre, form.E_ydx, form.E_ydy);
  form.E_LineCount->SetText(IntToStr(f->SideCount));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  form.E_Xzjd->SetText(IntToStr(Integer(Round(f->Angle))));
  form.E_Bc->SetText(Fixed3(f->ToDisplayLength(2 * s * f->Radius * std::sin(kPi / f->SideCount))));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyCommon(f, view, [&] {
    f->Centre = TypedDisplayPoint(f, form.E_ydx, form.E_ydy);
    f->Angle = FormFloat(form.E_Xzjd);
    // Has to precede the radius, which is computed from the limited count: a typed 2 becomes 3,
    // and 200000 becomes 100000.
    f->SideCount = std::min(std::max<Integer>(FormInteger(form.E_LineCount), 3), kMaxSides);
    f->Radius = f->FromDisplayLength(FormFloat(form.E_Bc) / 2 / s / std::sin(kPi / f->SideCount));
  });
}

}  // namespace kx
