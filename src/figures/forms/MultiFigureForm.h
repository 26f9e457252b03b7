#pragma once
// The multi-figure form: the person ticks which properties to change (colour, layer, line style,
// line width, font, fill), sets them, and every selected figure takes the ticked ones. Ticking
// item k enables the control whose tag is k + 1.
#include <memory>

#include "figures/forms/FigureForm.h"

namespace kx {

class TP_MultiFigure : public TFigureForm {
 public:
  explicit TP_MultiFigure(TComponent* owner);
  TCheckListBox* CheckListBox1;
  TButton* Button7;  // "字体"
  std::unique_ptr<TMyFont> FigureFont;  // set once the font button was used

  void CheckListBox1ClickCheck(Integer item);
  void LineWidthChange();
  void FontClick();
  void LayerClickHidden() { RunLayerPicker(true); }
  // Applies the enabled properties to Figure (steps 1 to 7 of one figure).
  void ApplyTo(TCustomFigure* figure);
};

// The drawing editor's multi-figure command on the selection of View (installed as the hook).
void EditMultiFigureProperties(TDocView* view);

}  // namespace kx
