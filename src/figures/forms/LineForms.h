#pragma once
// The arrow line's form "定义箭头线属性" (direct protocol, the figure itself): the two end points
// in display coordinates, an arrow check box for each end, the arrow length in metres, its
// opening angle in degrees and "实箭头". On OK the check boxes are taken before the guarded
// block, whose order is: line width, start, end, arrow length, arrow angle, layer.
#include "figures/Line.h"
#include "figures/forms/FigureForm.h"

namespace kx {

// A form of the direct protocol with boxes of display points.
class TPointsForm : public TFigureForm {
 public:
  using TFigureForm::TFigureForm;
  // Two display-coordinate boxes in a group: "X：" and "Y：".
  void PointBoxes(TGroupBox*& group, TEdit*& x, TEdit*& y, Integer left, Integer top, const std::string& caption);
  // A box of 80 pixels after a label of 80.
  TEdit* LabelledEdit(TWinControl* parent, Integer left, Integer top, const std::string& caption);
  // The hidden identification label "标识：".
  TLabel* HiddenIdentity(const TCustomFigure* f, Integer top);
};

class TP_Line : public TPointsForm {
 public:
  explicit TP_Line(TComponent* owner);
  TGroupBox* GroupBox1;
  TEdit* E_qdx;
  TEdit* E_qdy;
  TCheckBox* CheckBox1;
  TGroupBox* GroupBox2;
  TEdit* E_zdx;
  TEdit* E_zdy;
  TCheckBox* CheckBox2;
  TEdit* E_ArrowLength;
  TEdit* E_Arrowjd;
  TCheckBox* CK_FillArrow;
  TLabel* L_Handle;
};

void ShowLineProperties(TCustomTxLine* figure, TDocView* view);

}  // namespace kx
