#pragma once
// The property forms of the figure kinds and the layer picker.
//
// Direct protocol (TFigureForm): the form is filled from the figure (FillCommon, then the kind's
// controls), run modally, and on OK ApplyCommon records one undo step of kind "changed", takes
// pen colour, pen style and brush from the hidden Shape1 (ShapePen, ShapeBrush), then runs the
// guarded block: pen width, the kind's fields in their order, the layer move. The first text
// that is not a number ends the block silently; what was applied before it stays. Then the fill
// block when the fill dialog was confirmed, and Changed. Cancel changes nothing.
#include <functional>
#include <memory>
#include <string>

#include "drawing/Block.h"
#include "drawing/FigureDialogHooks.h"
#include "drawing/dialogs/DrawDialogs.h"
#include "drawing/DrawObjects.h"
#include "drawing/FigurePoint.h"
#include "platform/controls/Dialogs.h"

namespace kx {

// Raised inside the guarded block by a text that is not a number.
struct TFormValueError {};
// Reads a real (integer) typed value or ends the guarded block.
double FormFloat(const TCustomEdit* edit);
Integer FormInteger(const TCustomEdit* edit);

class TSelectLayer : public TDrawDialog {
 public:
  TSelectLayer(TComponent* owner, const std::vector<std::string>& layers);
  TLabel* Label1;
  TLabel* L_curLayer;
  TLabel* Label2;
  TLabel* L_CurFigureLayer;
  TListBox* ListBox1;
  TButton* B_ok;
  TButton* B_cancel;
  Integer ChosenIndex = -1;

  void SetLayerIndex(Integer index);
  void ListBox1Click();
};

// The layer picker for callers outside the figure forms (the drawing layer's hook): Choice's
// current layer name and ChosenName are shown names (UTF-8).
bool RunSelectLayer(TLayerChoice& choice);

// Which common controls a form has.
enum : Byte { fcColor = 1, fcLayer = 2, fcStyle = 4, fcWidth = 8, fcFill = 16 };

class TFigureForm : public TDrawDialog {
 public:
  TFigureForm(TComponent* owner, const std::string& caption, Byte controls, Integer width, Integer height);
  ~TFigureForm() override;

  TButton* Button1 = nullptr;  // "颜色"
  TShape* Shape2 = nullptr;    // the pen colour's swatch
  TLabel* L_PenColor = nullptr;
  TButton* Button2 = nullptr;  // "图层"
  TLabel* L_Layer = nullptr;
  TButton* Button3 = nullptr;  // "线型"
  TLabel* L_PenStyle = nullptr;
  TCustomEdit* E_LineWidth = nullptr;
  TButton* Button4 = nullptr;  // "定义填充"
  TColorDialog* ColorDialog1;
  TButton* B_ok;
  TButton* B_cancel;
  // The hidden Shape1: the edited pen (colour, style, width) and brush.
  TPen ShapePen;
  TBrush ShapeBrush;

  std::vector<std::string> Layers;  // the names the owner set's layers show (UTF-8)
  std::string CurrentLayerName;     // likewise
  Integer ChosenLayer = 0;
  TCustomFigure* FillBlock = nullptr;  // owned copy, world-scaled
  bool FillChanged = false;

  // Opening steps 2, 3, 5 and 6 for Figure.
  void FillCommon(TCustomFigure* figure);
  // Applying on OK: undo step, Invalidate, pen and brush, the guarded block (pen width, Kind,
  // layer), the fill block, Changed.
  // BrushAfterWidth: the brush is taken inside the guarded block after the pen width (so a width
  // that is not a number keeps the brush too).
  void ApplyCommon(TCustomFigure* figure, TDocView* view, const std::function<void()>& kind,
                   bool brushAfterWidth = false);
  // The first applying steps on OK: one undo step of kind "changed" (with a view), Invalidate.
  static void BeginApply(TCustomFigure* figure, TDocView* view);
  // The first applying steps, then the pen colour and style of the swatch.
  void TakeSwatchPen(TCustomFigure* figure, TDocView* view);
  // The first applying steps, then Figure takes the working copy.
  static void TakeWorkingCopy(TCustomFigure* figure, TDocView* view, TCustomFigure* working);
  // Runs the guarded block: the first text that is not a number ends it silently; what was
  // applied before it stays.
  static void Guarded(const std::function<void()>& block);

  void SetPenColor(TColor c);
  void ColorClick();
  void LayerClick();
  void LineStyleClick();
  void FillClick();
  // The colour and line-style buttons of the working-copy forms: the copy takes the choice.
  void ColorClickOn(TCustomFigure& working);
  void StyleClickOn(TCustomFigure& working);
  // The fill button of the working-copy forms: the copy's brush takes the chosen colour and
  // style; the chosen block stays in the form.
  void FillClickOn(TCustomFigure& working);
  // OK of a working-copy form: one undo step of kind "changed", Invalidate, Figure takes Working,
  // the pen width from E_LineWidth unless TakeWidth is false (a width that is not a number keeps
  // the pen's), the layer move and the fill block (FillFirst: the fill block before the layer),
  // Changed.
  void ApplyWorkingCopy(TCustomFigure* figure, TDocView* view, TCustomFigure* working, bool takeWidth,
                        bool fillFirst);

 protected:
  // The top of the area where a kind places its controls (below the common controls).
  Integer KindTop = 0;
  Integer ButtonTop = 0;
  // Runs the layer picker; Hide hides its four current-layer labels.
  void RunLayerPicker(bool hide);
  // The edge group of the polygon and symbol-line forms at the right of the form (Caption,
  // Height high): the edge number, "下一边线" and the "起点:" and "终点:" boxes with an X and a
  // Y label each.
  // The group of a point's two display-coordinate boxes, "X：" and "Y：", at the top right.
  TGroupBox* PlacePointGroup(const std::string& caption, TEdit*& x, TEdit*& y);
  // The perimeter and area rows at (Left, Top): "周长：" in metres and "面积：" in square metres.
  void PlaceMeasureLabels(Integer left, Integer top, TLabel*& perimeter, TLabel*& area);
  TGroupBox* PlaceEdgeGroup(const std::string& caption, Integer height, TLabel*& number, TButton*& next,
                            TLabel*& startX, TLabel*& startY, TLabel*& endX, TLabel*& endY);
};

// True when List holds vertex I. An edge browser's edge needs the vertices at its ends, and a
// figure read from outside data may have fewer: then the browser shows no edge and its boxes
// change nothing.
inline bool HasVertex(const TTxCollectBxdy* list, Integer i) { return i >= 0 && i < list->GetCount(); }

// Shows the local point P in display coordinates, "%1.3f".
void ShowDisplayPoint(TCustomFigure* f, const TFloatPoint& p, TEdit* x, TEdit* y);
// The local point typed into two display-coordinate boxes; ends the guarded block on a bad value.
TFloatPoint TypedDisplayPoint(TCustomFigure* f, const TEdit* x, const TEdit* y);
// The same point taken into (PX, PY).
void TakeTypedPoint(TCustomFigure* f, const TEdit* x, const TEdit* y, double& px, double& py);

// Shows the local point P of Figure in display coordinates, "X: %1.3f" and "Y: %1.3f"; returns
// the display point.
TFloatPoint ShowPointLabels(TCustomFigure& figure, const TFloatPoint& p, TLabel* x, TLabel* y);

}  // namespace kx

namespace kx {

// Opening step 6 for Figure: the layer label, the owner set's layer lines, its current layer and
// the figure's own layer (the first line of its name).
void FillLayerFields(TFigureForm& form, TCustomFigure* figure);
// Moves Figure from its layer to the front of layer Layer of its set (nothing when it is there).
void MoveToLayer(TCustomFigure* figure, Integer layer);

}  // namespace kx
