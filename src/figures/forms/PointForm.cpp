/*
 * Shows a point figure's position, marker shape and size in a modal form and writes them back
 * after OK. There is no working copy: the boxes hold the edits, and the figure's fields are set in
 * the function handed to ApplyCommon.
 */
#include "figures/forms/PointForm.h"

#include "figures/FigureKind.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Point::TP_Point(TComponent* owner) : TFigureForm(owner, "定义点属性", fcColor | fcLayer, 430, 220) {
  auto* group = Place<TGroupBox>(this, 220, 10, 200, 50, "定位点");
  Place<TLabel>(group, 8, 22, 20, 16, "X：");
  E_ydx = Place<TEdit>(group, 28, 18, 65, 20);
  Place<TLabel>(group, 100, 22, 20, 16, "Y：");
  E_ydy = Place<TEdit>(group, 120, 18, 65, 20);
  RG_Xz = Group(10, 80, 300, 70, "形状", {"梅花形", "实圆形", "空圆形", "实方形", "空方形"});
  RG_Xz->Columns = 3;
  Place<TLabel>(this, 320, 100, 40, 16, "半径：");
  E_Bj = Place<TEdit>(this, 360, 96, 55, 20);
}

void ShowPointProperties(TFigPoint* f, TDocView* view) {
  TP_Point form(nullptr);
  form.FillCommon(f);
  ShowDisplayPoint(f, {f->X, f->Y}, form.E_ydx, form.E_ydy);
  // The item index is the stored PointType itself, so reordering the captions would change what
  // existing points show.
  form.RG_Xz->SetItemIndex(f->PointType);
  form.E_Bj->SetText(IntToStr(f->Size));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyCommon(f, view, [&] {
    f->SetPointType(form.RG_Xz->GetItemIndex());
    TakeTypedPoint(f, form.E_ydx, form.E_ydy, f->X, f->Y);
    f->Size = FormInteger(form.E_Bj);
  });
}

}  // namespace kx
