#pragma once
// The forms of the double line and the three line symbols: an edge browser on a working copy
// ("下一边线" walks the edges and wraps round; the edge's ends are shown, its length and direction
// can be typed, "编辑端点" opens the vertex editor), the total length, the edge count and the
// layer. On OK the figure takes the working copy (one undo step of kind "changed"), then the
// kind's own fields in their order, stopping at the first value that is not a number; the layer
// move and Changed follow.
//
// TP_DoubleLine edits the main or the secondary pen ("主线" / "从线") and the gap at once;
// TP_DxLine and TP_DLine change the working copy's pen colour and style at once and take the
// line width (and the voltage) on OK; TP_TrailLine takes line width, block length and width on OK.
#include <functional>
#include <memory>

#include "figures/DoubleLine.h"
#include "figures/LineSymbols.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TEdgeBrowserForm : public TFigureForm {
 public:
  TEdgeBrowserForm(TComponent* owner, const std::string& caption, Byte controls, TCustomMltLine* workingCopy);

  std::unique_ptr<TCustomMltLine> Working;
  Integer EdgeIndex = 0;
  bool Filling = false;

  TLabel* L_LineCount;
  TEdit* L_Zc;  // read-only
  TLabel* L_LineIndex;
  TButton* Button4;  // "下一边线"
  TLabel* L_qdx;
  TLabel* L_qdy;
  TLabel* L_zdx;
  TLabel* L_zdy;
  TEdit* E_LineLength;
  TEdit* E_Linejd;
  TButton* Button5;  // "编辑端点"
  TLabel* L_Handle;  // hidden identification

  void ShowNextEdge();
  void ShowEdge();
  void RefreshTotal();
  void LengthAngleChange();
  void EditPointsClick();
  // The common opening steps for Figure; then the form is shown and, on OK, the figure takes
  // the working copy, Kind runs inside the guarded block, the layer move and Changed follow.
  bool Run(TCustomMltLine* figure, TDocView* view, const std::function<void()>& kind);

 protected:
  // A box with its label and unit in the kind's column (below the common controls).
  TEdit* KindEdit(const std::string& caption, const std::string& unit);

 private:
  Integer kindY_ = 0;
};

class TP_DoubleLine : public TEdgeBrowserForm {
 public:
  TP_DoubleLine(TComponent* owner, TCustomDoubleLine* workingCopy);
  TButton* B_Line;  // "主线" / "从线"
  TEdit* E_Gap;
  bool SecondShown = false;
  TPen& ShownPen();
  void ShowPen();
};

class TP_DxLine : public TEdgeBrowserForm {
 public:
  TP_DxLine(TComponent* owner, TLineSymbol* workingCopy, const std::string& caption = "定义电讯线属性");
  TEdit* E_Gap;
};

class TP_DLine : public TP_DxLine {
 public:
  TP_DLine(TComponent* owner, TCustomDLine* workingCopy);
  TRadioGroup* RG_Lx;  // 低压电线 (0), 高压电线 (1)
};

class TP_TrailLine : public TEdgeBrowserForm {
 public:
  TP_TrailLine(TComponent* owner, TCustomTrailLine* workingCopy);
  TEdit* E_Gap;
  TEdit* E_Width;
};

void ShowDoubleLineProperties(TCustomDoubleLine* figure, TDocView* view);
void ShowDxLineProperties(TCustomDxLine* figure, TDocView* view);
void ShowDLineProperties(TCustomDLine* figure, TDocView* view);
void ShowTrailLineProperties(TCustomTrailLine* figure, TDocView* view);

}  // namespace kx
