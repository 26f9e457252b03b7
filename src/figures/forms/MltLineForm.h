#pragma once
// The working-copy forms of the vertex-chain kinds: the form edits a clone of the figure, one
// edge at a time in its edge browser, and the figure takes the clone back on OK (one undo step
// of kind "changed", then the layer move). "下一边线" walks the edges and wraps round.
//
// TP_MltLine, the polyline's form, edits each edge's start and end point, length and direction
// and its arc settings. Every box acts on the working copy when it changes; a text that is not a
// number shows the edge again from the working copy. Editing a point leaves the edge's stored
// arc centre as it is (it only picks the side of the arc).
#include <memory>

#include "figures/MltLine.h"
#include "figures/forms/FigureForm.h"

namespace kx {

class TP_MltLine : public TFigureForm {
 public:
  TP_MltLine(TComponent* owner, TCustomMltLine* workingCopy);
  ~TP_MltLine() override;

  std::unique_ptr<TCustomMltLine> Working;
  Integer EdgeIndex = 0;  // k: the edge from vertex k to k + 1
  bool Guard = false;     // set while an edge's values are shown

  TLabel* L_LineCount;
  TEdit* L_Sumcd;  // read-only
  TLabel* L_LineIndex;
  TButton* Button4;  // "下一边线"
  TEdit* L_qdx;
  TEdit* L_qdy;
  TEdit* L_zdx;
  TEdit* L_zdy;
  TEdit* E_LineLength;
  TEdit* E_Linejd;
  TCheckBox* CK_Arc;
  TEdit* E_Bj;
  TRadioGroup* RG_Fx;  // 顺时针 (0), 逆时针 (1)
  TButton* Button5;    // "编辑端点"
  TLabel* L_Handle;    // hidden identification

  void NextEdgeClick();
  // The shown edge has both its vertices (a figure read from outside data may have fewer).
  bool HasEdge() const;
  void ShowEdge();
  void RefreshTotal();
  void ArcClick();
  void RadiusChange();
  void DirectionClick();
  void StartPointChange();
  void EndPointChange();
  void LengthAngleChange();
  void LineWidthChange();
  void EditPointsClick();
};

void ShowMltLineProperties(TCustomMltLine* figure, TDocView* view);

// The edge browsers' length and direction: the vertex that ends edge Edge moves to its start
// plus the display length in the direction Degrees; the working copy recalculates. The new end.
TFloatPoint PlaceEdgeEnd(TCustomMltLine& working, Integer edge, double displayLength, double degrees);

}  // namespace kx
