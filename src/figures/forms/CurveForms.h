#pragma once
// The forms of the spline "定义样条曲线属性" and the free curve "定义自由曲线属性". Both are filled
// from the figure and write back on OK (one undo step of kind "changed"); neither works on a
// clone.
//
// The spline's form edits a copy of its points in the vertex editor ("编辑端点"); on OK the
// points come back rounded to whole local units, then the pen, then the width and the layer
// move, which a width that is not a whole number skips together.
//
// The free curve's form sets the ticks ("带斜线": spacing, angle, two lengths) and shows the
// curve's length; on OK the values are taken in order up to the first that is not a number.
#include "drawing/FigurePoint.h"
#include "figures/Bezier.h"
#include "figures/PenLine.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_Bezier : public TFigureForm {
 public:
  TP_Bezier(TComponent* owner, TCustomBezier* figure);
  TButton* Button5;  // "编辑端点"
  TLabel* L_Handle;  // hidden identification
  TTxCollectBxdy Points{nullptr};  // the form's copy of the points
  void EditPointsClick();

 private:
  TCustomBezier* figure_;
};

class TP_PenLine : public TFigureForm {
 public:
  explicit TP_PenLine(TComponent* owner);
  TCheckBox* CK_XLine;  // "带斜线"
  TEdit* E_Gap;
  TEdit* E_Jd;
  TEdit* E_Length1;
  TEdit* E_Length2;
  TEdit* L_Sumcd;    // read-only
  TLabel* L_Handle;  // hidden identification
  // The four tick boxes white and enabled while ticked, grey and disabled otherwise.
  void XLineClick();
};

void ShowBezierProperties(TCustomBezier* figure, TDocView* view);
void ShowPenLineProperties(TCustomPenLine* figure, TDocView* view);

}  // namespace kx
