#pragma once
// The dimension line's form "定义标注属性" (working copy). The segment boxes write into the working
// copy at once, segment by segment ("下一边线" walks them and wraps round); the figure-wide
// values are read on OK: after the Assign from the working copy, the font, pen colour and style,
// "实箭头" and the mark type are taken, then, stopping at the first value that is not a number:
// mark line width, line width, mark length, mark angle, layer.
//
// The two start-length boxes show what is drawn at the segment's start: the first segment's own
// start lengths, or the end lengths of the segment before it.
#include <memory>

#include "figures/ArrowLine.h"
#include "figures/forms/LineForms.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

class TP_Arrowbz : public TPointsForm {
 public:
  TP_Arrowbz(TComponent* owner, TCustomArrowLine* workingCopy);

  std::unique_ptr<TCustomArrowLine> Working;
  Integer SegmentIndex = 0;
  bool Filling = false;
  TMyFont FormFont;

  TButton* Button7;  // "字体"
  TLabel* L_Handle;
  TEdit* E_Xzjd;
  TRadioGroup* RG_Bzlx;  // 箭头 (0), 斜线 (1)
  TEdit* E_ArrowLength;
  TEdit* E_Arrowjd;
  TEdit* E_BzLineWidth;
  TCheckBox* CK_FillArrow;
  TLabel* L_LineCount;
  TGroupBox* GroupBox1;
  TLabel* L_LineIndex;
  TButton* Button4;  // "下一边线"
  TLabel* L_qdx;
  TLabel* L_qdy;
  TLabel* L_zdx;
  TLabel* L_zdy;
  TEdit* E_Text;
  TRadioGroup* RG_TextAlign;
  TTrackBar* TrackBar1;
  TEdit* E_QdL1;
  TEdit* E_QdL2;
  TEdit* E_ZdL1;
  TEdit* E_ZdL2;

  void ShowNextSegment();
  void ShowSegment();

 private:
  // The two lengths drawn at the shown segment's start.
  double* StartLength(Integer which);
  void LengthChange(TEdit* edit, double* field);
  void MarkTypeClick();
};

void ShowArrowLineProperties(TCustomArrowLine* figure, TDocView* view);

}  // namespace kx
