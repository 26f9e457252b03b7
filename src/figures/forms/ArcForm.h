#pragma once
// The working-copy forms of the three-point kinds: the arc "定义弧线属性", the circular segment
// "定义弦形属性" and the sector "定义扇形属性". The form edits a clone of the figure: every box
// writes its value into the clone as soon as it changes (a text that is not a number is ignored)
// and the read-only measures follow; on OK the figure takes the clone back with one undo step.
//
// The arc's radius box shows the unscaled radius and its arc length ignores the figure's scale;
// the segment and the sector show the scaled radius, take only a positive one, and have the fill
// button; the sector also shows its area.
#include <memory>

#include "figures/Arc.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TArcKindForm : public TFigureForm {
 public:
  // Kind 0 the arc, 1 the segment, 2 the sector. The form owns WorkingCopy.
  TArcKindForm(TComponent* owner, TCustomFigure* workingCopy, Integer kind);

  std::unique_ptr<TCustomFigure> Working;
  TArcGeometry* Arc;  // Working's geometry
  const Integer Kind;

  TEdit* E_yxx;
  TEdit* E_yxy;
  TEdit* E_bj;
  TEdit* E_qj;
  TEdit* E_zj;
  TRadioGroup* RG_Fx;  // 顺时针 (0), 逆时针 (1)
  TLabel* L_hc;        // arc length or perimeter
  TLabel* L_Sumjd;     // the sweep in whole degrees
  TLabel* L_Mj = nullptr;  // the sector's area
  TLabel* L_Handle;        // hidden identification

  // Fills the kind's boxes from the working copy (the change handlers stay quiet meanwhile).
  void ShowValues();
  void RefreshMeasures();
  void CentreChange(bool y);
  void RadiusChange();
  void AngleChange(bool end);
  void DirectionClick();

 private:
  bool guard_ = false;
};

// Opens the form of Figure (whose arc geometry is Arc) and applies it on OK.
void ShowArcProperties(TCustomFigure* figure, TArcGeometry* arc, TDocView* view);

}  // namespace kx
