/*
 * Runs the property dialogs of the double line and three line symbols, each on a clone of the
 * figure. The Show function makes the clone, the form owns it as Working, and browsing or editing
 * edges touches that clone alone. Run shows the form and, on OK, copies Working into the figure,
 * then lets the kind's lambda write its remaining fields to the figure itself. Box handlers write
 * into Working as the user types, and the shared Filling flag keeps them quiet while code fills
 * the boxes.
 */
#include "figures/forms/LineSymbolForms.h"

#include "figures/FigureKind.h"
#include "figures/dialogs/EditPoints.h"
#include "figures/forms/MltLineForm.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- TEdgeBrowserForm ----

TEdgeBrowserForm::TEdgeBrowserForm(TComponent* owner, const std::string& caption, Byte controls,
                                   TCustomMltLine* workingCopy)
    : TFigureForm(owner, caption, controls | fcLayer, 470, 400), Working(workingCopy), kindY_(160) {
  L_LineCount = Place<TLabel>(this, 10, 250, 180, 16);
  Place<TLabel>(this, 10, 276, 60, 16, "总线长：");
  L_Zc = Place<TEdit>(this, 70, 272, 90, 20);
  L_Zc->SetReadOnly(true);
  Place<TLabel>(this, 165, 276, 20, 16, "米");
  Button5 = Place<TButton>(this, 10, 300, 80, 22, "编辑端点");
  auto* label = Place<TLabel>(this, 10, 330, 40, 16, "标识：");
  L_Handle = Place<TLabel>(this, 50, 330, 100, 16);
  label->Hide();
  L_Handle->Hide();
  auto* group = PlaceEdgeGroup("边线集", 200, L_LineIndex, Button4, L_qdx, L_qdy, L_zdx, L_zdy);
  Place<TLabel>(group, 10, 140, 40, 16, "线长：");
  E_LineLength = Place<TEdit>(group, 50, 136, 80, 20);
  Place<TLabel>(group, 135, 140, 20, 16, "米");
  Place<TLabel>(group, 10, 166, 40, 16, "角度：");
  E_Linejd = Place<TEdit>(group, 50, 162, 80, 20);

  Button4->OnClick = [this](TObject*) { ShowNextEdge(); };
  Button5->OnClick = [this](TObject*) { EditPointsClick(); };
  for (TEdit* e : {E_LineLength, E_Linejd}) e->OnChange = [this](TObject*) { LengthAngleChange(); };

  Working->Changed();
  // Starting at the last vertex makes ShowNextEdge wrap to edge 0.
  EdgeIndex = Working->VertexCount() - 1;
  ShowNextEdge();
}

// Each call places one row and moves kindY_ down 28 pixels, so the order of calls is the order on
// the form.
TEdit* TEdgeBrowserForm::KindEdit(const std::string& caption, const std::string& unit) {
  Place<TLabel>(this, 10, kindY_ + 4, 50, 16, caption);
  auto* e = Place<TEdit>(this, 60, kindY_, 90, 20);
  if (!unit.empty()) Place<TLabel>(this, 155, kindY_ + 4, 20, 16, unit);
  kindY_ += 28;
  return e;
}

// n vertices have edges 0 to n - 2: with 4 vertices the index runs 0, 1, 2 and then 0 again. With
// fewer than two vertices it stays 0, and ShowEdge decides whether there is something to show.
void TEdgeBrowserForm::ShowNextEdge() {
  EdgeIndex = EdgeIndex < Working->VertexCount() - 2 ? EdgeIndex + 1 : 0;
  ShowEdge();
}

void TEdgeBrowserForm::ShowEdge() {
  // As size_t a negative index turns into a huge one, so the single test below stops both ends of
  // the range. The labels and boxes then keep their texts.
  const size_t k = size_t(EdgeIndex);
  if (k >= Working->Segments.size()) return;
  const TOutlineSegment& e = Working->Segments[k];
  L_LineIndex->SetCaption(Format("第 %d 条边线", {EdgeIndex + 1}));
  const TFloatPoint s = ShowPointLabels(*Working, e.StartPoint, L_qdx, L_qdy);
  const TFloatPoint t = ShowPointLabels(*Working, e.EndPoint, L_zdx, L_zdy);
  // The old value is put back instead of false, because a caller may already be filling. Without
  // the flag, the rounded angle and length would be taken as typed input and would move the
  // vertex.
  const bool filling = Filling;
  Filling = true;
  E_Linejd->SetText(IntToStr(Integer(Round(LineAngle(s, t) / kRadPerDeg))));
  // Both points are already in display coordinates, so their distance needs no further conversion.
  E_LineLength->SetText(Fixed3(VectorLength(PointDelta(s, t))));
  Filling = filling;
}

void TEdgeBrowserForm::RefreshTotal() {
  L_Zc->SetText(Fixed3(Working->ToDisplayLength(GetSegmentListLength(Working->Segments))));
}

// Each change reads both boxes, since the edge's end depends on length and angle together.
// Half-typed text and lengths not above 0 are ignored and the last good edge stays. The typed
// boxes are not rewritten here; just the end point's labels and the total are.
void TEdgeBrowserForm::LengthAngleChange() {
  double l, d;
  if (Filling || !TryParseFloat(E_LineLength->GetText(), l) || !TryParseFloat(E_Linejd->GetText(), d) || !(l > 0))
    return;
  if (EdgeIndex < 0 || !HasVertex(Working->Vertices, EdgeIndex + 1)) return;
  ShowPointLabels(*Working, PlaceEdgeEnd(*Working, EdgeIndex, l, d), L_zdx, L_zdy);
  RefreshTotal();
}

void TEdgeBrowserForm::EditPointsClick() {
  // The editor works on a separate list, so cancelling it leaves Working's vertices alone.
  TTxCollectBxdy copy(nullptr);
  copy.Assign(Working->Vertices);
  if (!RunVertexEditor(copy, Working.get())) return;
  Working->SetVertices(&copy);
  RefreshTotal();
}

// Returns false on cancel, with the figure's own fields untouched; the clone goes away with the
// form.
bool TEdgeBrowserForm::Run(TCustomMltLine* f, TDocView* view, const std::function<void()>& kind) {
  Working->OwnerSet = f->OwnerSet;
  const bool filling = Filling;
  // Keeps the width box's OnChange from writing to a pen while the form is being filled.
  Filling = true;
  L_Handle->SetCaption(FigureIdentity(f));
  FillCommon(f);
  if (E_LineWidth) E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  RefreshTotal();
  L_LineCount->SetCaption(Format("共有 %d 条边线", {std::max<Integer>(0, f->VertexCount() - 1)}));
  FillLayerFields(*this, f);
  Filling = filling;
  if (ShowModal() != mrOk) return false;
  // Has to come before kind: the lambdas write to the figure, and taking the working copy
  // afterwards would overwrite their values. The layer move below is outside the guarded block, so
  // a bad number does not stop it.
  TakeWorkingCopy(f, view, Working.get());
  if (kind) Guarded(kind);
  MoveToLayer(f, ChosenLayer);
  f->Changed();
  return true;
}

// ---- TP_DoubleLine ----

TP_DoubleLine::TP_DoubleLine(TComponent* owner, TCustomDoubleLine* workingCopy)
    : TEdgeBrowserForm(owner, "定义双线属性", fcColor | fcStyle | fcWidth, workingCopy) {
  B_Line = Place<TButton>(this, 150, 10, 50, 22, "主线");
  E_Gap = KindEdit("间距", "米");
  // Switches which pen the colour, style and width controls show and edit; ShowPen then reloads
  // them from that pen.
  B_Line->OnClick = [this](TObject*) {
    SecondShown = !SecondShown;
    B_Line->SetCaption(SecondShown ? "从线" : "主线");
    ShowPen();
  };
  Button1->OnClick = [this](TObject*) {
    ColorClick();
    ShownPen().SetColor(ShapePen.GetColor());
  };
  Button3->OnClick = [this](TObject*) {
    // Loads the shown pen's style first, so that if the picker leaves ShapePen alone, the same
    // style is written back.
    ShapePen.SetStyle(ShownPen().GetStyle());
    LineStyleClick();
    ShownPen().SetStyle(ShapePen.GetStyle());
  };
  E_LineWidth->OnChange = [this](TObject*) {
    Integer w;
    if (!Filling && TryParseInteger(E_LineWidth->GetText(), w)) ShownPen().SetWidth(w);
  };
  E_Gap->OnChange = [this](TObject*) {
    double g;
    // The cast holds because the constructor accepts just a TCustomDoubleLine. This Gap is
    // converted without the figure's scale, as ShowDoubleLineProperties does when it fills the
    // box.
    if (!Filling && TryParseFloat(E_Gap->GetText(), g))
      static_cast<TCustomDoubleLine*>(Working.get())->Gap = Working->FromDisplayLength(g);
  };
}

// Returns a reference into Working, so changes made through it reach the figure when Run takes the
// copy on OK.
TPen& TP_DoubleLine::ShownPen() {
  auto* d = static_cast<TCustomDoubleLine*>(Working.get());
  return SecondShown ? d->SecondPen : d->Pen;
}

// Leaves Filling false at the end whatever it was before, so don't call it in the middle of
// another fill.
void TP_DoubleLine::ShowPen() {
  const TPen& pen = ShownPen();
  SetPenColor(pen.GetColor());
  ShapePen.SetStyle(pen.GetStyle());
  L_PenStyle->SetCaption(PenStyleName(pen.GetStyle()));
  Filling = true;
  E_LineWidth->SetText(IntToStr(pen.GetWidth()));
  Filling = false;
}

void ShowDoubleLineProperties(TCustomDoubleLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomDoubleLine*>(f->Clone());
  if (!clone) return;
  TP_DoubleLine form(nullptr, clone);
  form.Filling = true;
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(f->Gap)));
  form.Filling = false;
  // No kind lambda is needed, because the handlers have already put pens and gap into the clone.
  form.Run(f, view, nullptr);
}

// ---- TP_DxLine and TP_DLine ----

TP_DxLine::TP_DxLine(TComponent* owner, TLineSymbol* workingCopy, const std::string& caption)
    : TEdgeBrowserForm(owner, caption, fcColor | fcStyle | fcWidth, workingCopy) {
  E_Gap = KindEdit("间距：", "米");
  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  E_Gap->OnChange = [this](TObject*) {
    double g;
    auto* w = static_cast<TLineSymbol*>(Working.get());
    // Undoes the division in FillSymbolGap: with a chain scale of 2, a Gap of 6 is shown as the
    // length 3, and typing 3 stores 6 again.
    if (!Filling && TryParseFloat(E_Gap->GetText(), g)) w->Gap = w->GetChainScale() * w->FromDisplayLength(g);
  };
}

TP_DLine::TP_DLine(TComponent* owner, TCustomDLine* workingCopy)
    : TP_DxLine(owner, workingCopy, "定义电线属性") {
  // The order of the items matters, because the item index is stored directly as VoltageType.
  RG_Lx = Group(10, 196, 190, 44, "类型：", {"低压电线", "高压电线"});
  RG_Lx->Columns = 2;
}

namespace {

// The gap box of the telecom and power lines: the gap in world units shown in metres.
void FillSymbolGap(TP_DxLine& form, TLineSymbol* f) {
  form.Filling = true;
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(f->Gap / f->GetChainScale())));
  form.Filling = false;
}

}  // namespace

void ShowDxLineProperties(TCustomDxLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomDxLine*>(f->Clone());
  if (!clone) return;
  TP_DxLine form(nullptr, clone);
  FillSymbolGap(form, f);
  // The gap is already in the clone through its OnChange; the line width has no such handler on
  // this form, so it is read here.
  form.Run(f, view, [&] { f->Pen.SetWidth(FormInteger(form.E_LineWidth)); });
}

void ShowDLineProperties(TCustomDLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomDLine*>(f->Clone());
  if (!clone) return;
  TP_DLine form(nullptr, clone);
  FillSymbolGap(form, f);
  form.RG_Lx->SetItemIndex(f->VoltageType);
  form.Run(f, view, [&] {
    // A bad width ends the block here, and the voltage type then keeps its old value.
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->VoltageType = form.RG_Lx->GetItemIndex();
  });
}

// ---- TP_TrailLine ----

TP_TrailLine::TP_TrailLine(TComponent* owner, TCustomTrailLine* workingCopy)
    : TEdgeBrowserForm(owner, "定义铁路线属性", fcColor | fcWidth, workingCopy) {
  E_Gap = KindEdit("间距：", "米");
  E_Width = KindEdit("宽度：", "米");
  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
}

void ShowTrailLineProperties(TCustomTrailLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomTrailLine*>(f->Clone());
  if (!clone) return;
  TP_TrailLine form(nullptr, clone);
  // Width is multiplied by this scale for display and divided by it on OK, while Gap is converted
  // without it. With k at 2, a typed width that converts to 8 is stored as 4. Neither box has an
  // OnChange handler, so filling them needs no Filling flag.
  const double k = f->GetScale();
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(f->Gap)));
  form.E_Width->SetText(Fixed3(f->ToDisplayLength(k * f->Width)));
  form.Run(f, view, [&] {
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->Gap = f->FromDisplayLength(FormFloat(form.E_Gap));
    f->Width = f->FromDisplayLength(FormFloat(form.E_Width)) / k;
  });
}

}  // namespace kx
