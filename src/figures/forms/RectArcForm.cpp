/*
 * Edits a pole's ends, width, bend and line width through a clone that the form owns, and shows
 * the resulting perimeter and area. ShowValues must run before the form is displayed, because the
 * constructor creates the boxes but does not fill them from the clone. After that each geometry
 * handler parses its box, passes the value to a setter of the clone and refreshes the measures.
 * ShowRectArcProperties applies the clone to the pole only after OK.
 */
#include "figures/forms/RectArcForm.h"

#include "drawing/CaptionTree.h"
#include "figures/FigureKind.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_RectArc::TP_RectArc(TComponent* owner, TCustomRectArc* workingCopy)
    : TFigureForm(owner, "定义杆形属性", fcColor | fcLayer | fcStyle | fcWidth | fcFill, 470, 330),
      Working(workingCopy) {
  auto pointGroup = [&](Integer top, const char* caption, TEdit*& x, TEdit*& y) {
    auto* g = Place<TGroupBox>(this, 220, top, 240, 50, caption);
    Place<TLabel>(g, 8, 22, 20, 16, "X：");
    x = Place<TEdit>(g, 30, 18, 85, 20);
    Place<TLabel>(g, 122, 22, 20, 16, "Y：");
    y = Place<TEdit>(g, 145, 18, 85, 20);
  };
  pointGroup(10, "起点：", E_qdx, E_qdy);
  pointGroup(64, "终点：", E_zdx, E_zdy);
  Place<TLabel>(this, 220, 124, 30, 16, "宽：");
  E_Width = Place<TEdit>(this, 260, 120, 90, 20);
  Place<TLabel>(this, 355, 124, 20, 16, "米");
  CK_Arc = Place<TCheckBox>(this, 220, 148, 60, 20, "弧形");
  Place<TLabel>(this, 290, 152, 40, 16, "半径：");
  E_Bj = Place<TEdit>(this, 335, 148, 80, 20);
  Place<TLabel>(this, 420, 152, 20, 16, "米");
  RG_Fx = Group(220, 174, 240, 44, "旋转方向：", {"顺时针", "逆时针"});
  RG_Fx->Columns = 2;
  PlaceMeasureLabels(10, 190, L_Zc, L_Mj);
  L_Handle = Place<TLabel>(this, 10, 236, 100, 16);
  L_Handle->Hide();

  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  Button4->OnClick = [this](TObject*) { FillClickOn(*Working); };
  for (TEdit* e : {E_qdx, E_qdy}) e->OnChange = [this](TObject*) { PointChange(false); };
  for (TEdit* e : {E_zdx, E_zdy}) e->OnChange = [this](TObject*) { PointChange(true); };
  E_Width->OnChange = [this](TObject*) { WidthChange(); };
  CK_Arc->OnClick = [this](TObject*) { ArcClick(); };
  E_Bj->OnChange = [this](TObject*) { RadiusChange(); };
  RG_Fx->OnClick = [this](TObject*) { DirectionClick(); };
  E_LineWidth->OnChange = [this](TObject*) { LineWidthChange(); };
  Working->Changed();
}

void TP_RectArc::ShowValues() {
  // The handlers are already installed at this point, so without the guard each text set below
  // would be parsed and written back to the clone.
  guard_ = true;
  TFloatPoint a, b;
  Working->ToDisplayPoint(Working->StartPoint, a);
  Working->ToDisplayPoint(Working->EndPoint, b);
  E_qdx->SetText(Fixed3(a.X));
  E_qdy->SetText(Fixed3(a.Y));
  E_zdx->SetText(Fixed3(b.X));
  E_zdy->SetText(Fixed3(b.Y));
  // Width is stored unscaled: with a scale of 2, a Width of 3 is a local length of 6, which is
  // then converted for display. WidthChange undoes both steps.
  E_Width->SetText(Fixed3(Working->ToDisplayLength(Working->GetScale() * Working->Width)));
  E_LineWidth->SetText(IntToStr(Working->Pen.GetWidth()));
  CK_Arc->SetChecked(Working->IsArc == 1);
  guard_ = false;
  // The guard has to be released first, since ArcClick returns at once while it is set.
  ArcClick();  // fills the radius and the direction, or greys them
  RefreshMeasures();
}

void TP_RectArc::RefreshMeasures() {
  L_Zc->SetCaption(Fixed3(Working->ToDisplayLength(GetOutlineLength(Working->Outline))));
  TClipPolygonList list = GetOutlineAreaPolygons(Working->Outline);
  const double area = PolygonListArea(list);
  FreeClipPolygonList(list);
  // An area grows with the square of the length factor, so the length conversion is applied twice:
  // with a factor of 0.5, an area of 100 becomes 50 and then 25.
  L_Mj->SetCaption(Fixed3(Working->ToDisplayLength(Working->ToDisplayLength(area))));
}

void TP_RectArc::PointChange(bool end) {
  double x, y;
  // Both coordinates of the chosen end must parse; otherwise the clone keeps the whole point.
  if (guard_ || !TryParseFloat((end ? E_zdx : E_qdx)->GetText(), x) ||
      !TryParseFloat((end ? E_zdy : E_qdy)->GetText(), y))
    return;
  TFloatPoint p;
  Working->FromDisplayPoint({x, y}, p);
  end ? Working->SetEndPoint(p) : Working->SetStartPoint(p);
  RefreshMeasures();
}

void TP_RectArc::WidthChange() {
  double w;
  if (guard_ || !TryParseFloat(E_Width->GetText(), w)) return;
  Working->SetWidth(Working->FromDisplayLength(w) / Working->GetScale());
  RefreshMeasures();
}

void TP_RectArc::ArcClick() {
  if (guard_) return;
  const bool on = CK_Arc->GetChecked();
  guard_ = true;
  E_Bj->SetEnabled(on);
  E_Bj->SetColor(on ? clWindow : clBtnFace);
  // Switching the bend on shows the clone's stored radius, multiplied by the scale as for the
  // width. Switching it off blanks the box, and the guard keeps RadiusChange from reading that.
  E_Bj->SetText(on ? Fixed3(Working->ToDisplayLength(Working->GetScale() * Working->Radius)) : "");
  RG_Fx->SetEnabled(on);
  if (on) RG_Fx->SetItemIndex(Working->Direction);
  guard_ = false;
  Working->SetIsArc(on ? 1 : 0);
  RefreshMeasures();
}

void TP_RectArc::RadiusChange() {
  double r;
  if (guard_ || !TryParseFloat(E_Bj->GetText(), r)) return;
  Working->SetRadius(Working->FromDisplayLength(r) / Working->GetScale());
  RefreshMeasures();
}

void TP_RectArc::DirectionClick() {
  // An index below 0 means no direction is selected, and the clone keeps its own.
  if (guard_ || RG_Fx->GetItemIndex() < 0) return;
  Working->SetDirection(RG_Fx->GetItemIndex());
  RefreshMeasures();
}

void TP_RectArc::LineWidthChange() {
  if (guard_) return;
  Integer w;
  if (TryParseInteger(E_LineWidth->GetText(), w)) return Working->Pen.SetWidth(w);
  Working->Pen.SetWidth(1);
  E_LineWidth->SetText("1");
}

void ShowRectArcProperties(TCustomRectArc* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomRectArc*>(f->Clone());
  if (!clone) return;
  TP_RectArc form(nullptr, clone);
  form.L_Handle->SetCaption(ObjectIdentityText(f));
  form.FillCommon(f);
  form.ShowValues();
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyWorkingCopy(f, view, form.Working.get(), false, true);
}

}  // namespace kx
