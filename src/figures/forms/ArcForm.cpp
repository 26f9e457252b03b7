/*
 * Edits the centre, radius, angles and direction of an arc, segment or sector on a clone of the
 * figure. ShowArcProperties makes the clone, works out the kind and runs the form; the change
 * handlers write each valid entry straight into the clone, and all but the centre's then refresh
 * the measures. Working and Arc are two views of that same clone, and guard_ keeps ShowValues from
 * triggering the handlers.
 */
#include "figures/forms/ArcForm.h"

#include "drawing/CaptionTree.h"
#include "figures/CirPart.h"
#include "figures/FigureKind.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

const char* const kCaptions[3] = {"定义弧线属性", "定义弦形属性", "定义扇形属性"};

std::string WholeDegrees(double radians) { return IntToStr(Integer(Round(radians / kRadPerDeg))); }

}  // namespace

// Kind indexes the captions, so it must be 0, 1 or 2. WorkingCopy must also be a TArcGeometry,
// because the handlers use Arc without a null test.
TArcKindForm::TArcKindForm(TComponent* owner, TCustomFigure* workingCopy, Integer kind)
    : TFigureForm(owner, kCaptions[kind], fcColor | fcLayer | fcStyle | fcWidth | (kind ? fcFill : 0), 460, 300),
      Working(workingCopy),
      Arc(dynamic_cast<TArcGeometry*>(workingCopy)),
      Kind(kind) {
  PlacePointGroup("圆心：", E_yxx, E_yxy);
  Place<TLabel>(this, 220, 72, 40, 16, "半径：");
  E_bj = Place<TEdit>(this, 290, 68, 90, 20);
  Place<TLabel>(this, 385, 72, 20, 16, "米");
  Place<TLabel>(this, 220, 98, 70, 16, "起点角度：");
  E_qj = Place<TEdit>(this, 290, 94, 60, 20);
  Place<TLabel>(this, 220, 124, 70, 16, "终点角度：");
  E_zj = Place<TEdit>(this, 290, 120, 60, 20);
  RG_Fx = Group(220, 146, 230, 44, "旋转方向：", {"顺时针", "逆时针"});
  RG_Fx->Columns = 2;
  Place<TLabel>(this, 220, 198, 40, 16, kind ? "周长：" : "弧长：");
  L_hc = Place<TLabel>(this, 290, 198, 90, 16);
  Place<TLabel>(this, 385, 198, 20, 16, "米");
  Place<TLabel>(this, 220, 218, 60, 16, "总弧度：");
  L_Sumjd = Place<TLabel>(this, 290, 218, 90, 16);
  // Only a sector gets an area label; L_Mj stays null for the other kinds, and RefreshMeasures
  // tests for that.
  if (kind == 2) {
    Place<TLabel>(this, 10, 218, 40, 16, "面积：");
    L_Mj = Place<TLabel>(this, 55, 218, 100, 16);
    Place<TLabel>(this, 160, 218, 50, 16, "平方米");
  }
  L_Handle = Place<TLabel>(this, 10, 240, 100, 16);
  L_Handle->Hide();

  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  if (Button4) Button4->OnClick = [this](TObject*) { FillClickOn(*Working); };
  E_yxx->OnChange = [this](TObject*) { CentreChange(false); };
  E_yxy->OnChange = [this](TObject*) { CentreChange(true); };
  E_bj->OnChange = [this](TObject*) { RadiusChange(); };
  E_qj->OnChange = [this](TObject*) { AngleChange(false); };
  E_zj->OnChange = [this](TObject*) { AngleChange(true); };
  RG_Fx->OnClick = [this](TObject*) { DirectionClick(); };
  Working->Changed();
}

// The boxes hold rounded text, so the guard also protects precision: without it a radius of
// 2.34567, shown as 2.346, would be written back to the clone as 2.346.
void TArcKindForm::ShowValues() {
  guard_ = true;
  TFloatPoint c;
  Working->ToDisplayPoint(Arc->Centre, c);
  E_yxx->SetText(Fixed3(c.X));
  E_yxy->SetText(Fixed3(c.Y));
  // With a scale of 2 and a radius of 5, a segment or sector shows 10 and an arc shows 5, before
  // the conversion to display units.
  const double shown = Kind ? Working->GetScale() * Arc->Radius : Arc->Radius;
  E_bj->SetText(Fixed3(Working->ToDisplayLength(shown)));
  E_qj->SetText(WholeDegrees(Arc->StartAngle));
  E_zj->SetText(WholeDegrees(Arc->EndAngle));
  RG_Fx->SetItemIndex(Arc->Direction);
  guard_ = false;
  RefreshMeasures();
}

void TArcKindForm::RefreshMeasures() {
  const double sweep = Arc->Sweep();
  if (auto* closed = dynamic_cast<TArcClosedFigure*>(Working.get())) {
    L_hc->SetCaption(Fixed3(Working->ToDisplayLength(closed->Perimeter())));
    // An area has two length dimensions, so the length conversion is applied twice: with a factor
    // of 0.1, 500 becomes 50 and then 5.
    if (L_Mj) L_Mj->SetCaption(Fixed3(Working->ToDisplayLength(Working->ToDisplayLength(closed->SectorArea()))));
  } else {
    // The sweep is in radians, so its product with the radius is the arc length: a quarter turn at
    // radius 10 gives 15.708.
    L_hc->SetCaption(Fixed3(Working->ToDisplayLength(sweep * Arc->Radius)));
  }
  L_Sumjd->SetCaption(WholeDegrees(sweep) + " 度");
}

void TArcKindForm::CentreChange(bool y) {
  double v;
  if (guard_ || !TryParseFloat((y ? E_yxy : E_yxx)->GetText(), v)) return;
  (y ? Arc->Centre.Y : Arc->Centre.X) = Working->FromDisplayLength(v);
}

// A closed figure takes the radius through SetRadius, since its box shows the scaled value; the
// arc's box shows the plain field, which is written directly.
void TArcKindForm::RadiusChange() {
  double v;
  if (guard_ || !TryParseFloat(E_bj->GetText(), v)) return;
  if (auto* closed = dynamic_cast<TArcClosedFigure*>(Working.get()))
    closed->SetRadius(Working->FromDisplayLength(v));
  else
    Arc->Radius = Working->FromDisplayLength(v);
  RefreshMeasures();
}

void TArcKindForm::AngleChange(bool end) {
  double v;
  if (guard_ || !TryParseFloat((end ? E_zj : E_qj)->GetText(), v)) return;
  (end ? Arc->EndAngle : Arc->StartAngle) = v * kRadPerDeg;
  RefreshMeasures();
}

void TArcKindForm::DirectionClick() {
  if (guard_ || RG_Fx->GetItemIndex() < 0) return;
  Arc->Direction = RG_Fx->GetItemIndex();
  RefreshMeasures();
}

void ShowArcProperties(TCustomFigure* f, TArcGeometry* arc, TDocView* view) {
  auto* clone = dynamic_cast<TCustomFigure*>(f->Clone());
  if (!clone || !arc) {
    delete clone;
    return;
  }
  auto* closed = dynamic_cast<TArcClosedFigure*>(f);
  // An open arc is 0, a closed figure through the centre is the sector, 2, and any other closed
  // figure is the segment, 1.
  const Integer kind = !closed ? 0 : closed->ThroughCentre ? 2 : 1;
  TArcKindForm form(nullptr, clone, kind);
  form.L_Handle->SetCaption(ObjectIdentityText(f));
  form.FillCommon(f);
  form.ShowValues();
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyWorkingCopy(f, view, form.Working.get(), true, false);
}

}  // namespace kx
