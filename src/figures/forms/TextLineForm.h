#pragma once
// The text line's working-copy form "定义字线属性": the text, the gap between texts in metres, the
// font ("字体"), the line width, and the edge browser with read-only end points and the arc
// settings of each edge. Text, gap and the edge's arc settings act on the working copy as they
// are typed, and the copy is rebuilt after each arc change; showing an edge changes nothing.
#include <memory>

#include "figures/TextLine.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_TextLine : public TFigureForm {
 public:
  TP_TextLine(TComponent* owner, TCustomTextLine* workingCopy);
  ~TP_TextLine() override;

  std::unique_ptr<TCustomTextLine> Working;
  TMyFont FormFont;  // height times the figure's scale
  Integer EdgeIndex = 0;
  bool Guard = false;  // set while an edge is shown

  TEdit* E_Text;
  TLabel* L_Zc;
  TLabel* L_LineCount;
  TEdit* E_Gap;
  TLabel* L_LineIndex;
  TButton* Button6;  // "下一边线"
  TLabel* L_qdx;
  TLabel* L_qdy;
  TLabel* L_zdx;
  TLabel* L_zdy;
  TCheckBox* CK_Arc;
  TEdit* E_Bj;
  TRadioGroup* RG_Fx;  // 顺时针 (0), 逆时针 (1)
  TButton* Button5;    // "编辑端点"
  TButton* Button7;    // "字体"
  TLabel* L_Handle;

  void NextEdgeClick();
  void ShowEdge();
  void ArcClick();
  void RadiusChange();
  void DirectionClick();
  void TextChange();
  void GapChange();
  void FontClick();
  void EditPointsClick();
  // The total length of the working copy's edges.
  void RefreshLength();
};

void ShowTextLineProperties(TCustomTextLine* figure, TDocView* view);

}  // namespace kx
