/*
 * Edits a text line on a clone, so the figure's own data is not written before OK. The edge, text
 * and gap handlers write to Working at once, while the font and line width stay in the form and
 * are put on the figure afterwards. An edge takes its geometry from Segments and its arc settings
 * from the vertex of the same index, so Changed has to follow an arc edit before a length is read.
 * Guard keeps the edge handlers from writing while the form itself sets their controls.
 */
#include "figures/forms/TextLineForm.h"

#include "figures/FigureKind.h"
#include "figures/dialogs/EditPoints.h"
#include "figures/dialogs/MyFontDialog.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// Takes ownership of workingCopy and uses it at once, so it must not be null.
TP_TextLine::TP_TextLine(TComponent* owner, TCustomTextLine* workingCopy)
    : TFigureForm(owner, "定义字线属性", fcColor | fcLayer | fcStyle | fcWidth, 480, 400), Working(workingCopy) {
  Place<TLabel>(this, 10, 134, 50, 16, "文字：");
  E_Text = Place<TEdit>(this, 60, 130, 140, 20);
  Place<TLabel>(this, 10, 160, 50, 16, "间距：");
  E_Gap = Place<TEdit>(this, 60, 156, 100, 20);
  Place<TLabel>(this, 165, 160, 20, 16, "米");
  Place<TLabel>(this, 10, 186, 50, 16, "总线长：");
  L_Zc = Place<TLabel>(this, 70, 186, 100, 16);
  L_LineCount = Place<TLabel>(this, 10, 208, 180, 16);
  Button7 = Place<TButton>(this, 10, 232, 80, 22, "字体");
  Button5 = Place<TButton>(this, 100, 232, 80, 22, "编辑端点");
  auto* group = Place<TGroupBox>(this, 210, 10, 260, 250, "边线集:");
  L_LineIndex = Place<TLabel>(group, 10, 20, 100, 16);
  Button6 = Place<TButton>(group, 160, 16, 80, 22, "下一边线");
  Place<TLabel>(group, 10, 50, 40, 16, "起点:");
  L_qdx = Place<TLabel>(group, 50, 50, 95, 16);
  L_qdy = Place<TLabel>(group, 150, 50, 95, 16);
  Place<TLabel>(group, 10, 74, 40, 16, "终点:");
  L_zdx = Place<TLabel>(group, 50, 74, 95, 16);
  L_zdy = Place<TLabel>(group, 150, 74, 95, 16);
  CK_Arc = Place<TCheckBox>(group, 10, 100, 60, 20, "弧线");
  Place<TLabel>(group, 80, 104, 40, 16, "半径：");
  E_Bj = Place<TEdit>(group, 120, 100, 80, 20);
  Place<TLabel>(group, 205, 104, 20, 16, "米");
  RG_Fx = Group(220, 140, 240, 44, "旋转方向：", {"顺时针", "逆时针"});
  // Group places the radio group on the form. It is moved into the edge box here, and its bounds
  // are set again because they are then relative to that box.
  RG_Fx->SetParent(group);
  RG_Fx->SetBounds(10, 130, 240, 44);
  RG_Fx->Columns = 2;
  auto* label = Place<TLabel>(this, 10, 262, 40, 16, "标识：");
  L_Handle = Place<TLabel>(this, 50, 262, 100, 16);
  label->Hide();
  L_Handle->Hide();

  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  Button5->OnClick = [this](TObject*) { EditPointsClick(); };
  Button6->OnClick = [this](TObject*) { NextEdgeClick(); };
  Button7->OnClick = [this](TObject*) { FontClick(); };
  CK_Arc->OnClick = [this](TObject*) { ArcClick(); };
  E_Bj->OnChange = [this](TObject*) { RadiusChange(); };
  RG_Fx->OnClick = [this](TObject*) { DirectionClick(); };
  E_Text->OnChange = [this](TObject*) { TextChange(); };
  E_Gap->OnChange = [this](TObject*) { GapChange(); };

  Working->Changed();
  // Starting one past the last edge makes NextEdgeClick wrap, so the form opens on the first edge:
  // with 4 vertices the index goes from 3 to 0.
  EdgeIndex = Working->VertexCount() - 1;
  NextEdgeClick();
}

TP_TextLine::~TP_TextLine() = default;

// An open line of n vertices has n - 1 edges, so the last index is n - 2: with 4 vertices the
// clicks run 0, 1, 2 and back to 0.
void TP_TextLine::NextEdgeClick() {
  const Integer n = Working->VertexCount();
  EdgeIndex = EdgeIndex < n - 2 ? EdgeIndex + 1 : 0;
  ShowEdge();
}

void TP_TextLine::ShowEdge() {
  const Integer k = EdgeIndex;
  // An index without both a segment and a vertex leaves the controls as they are; the cast also
  // makes a negative index fail the test.
  if (size_t(k) >= Working->Segments.size() || !HasVertex(Working->Vertices, k)) return;
  // Showing an edge writes nothing back: the boxes' change handlers are held off meanwhile.
  Guard = true;
  const TOutlineSegment e = Working->Segments[size_t(k)];
  L_LineIndex->SetCaption(Format("第 %d 条边线", {k + 1}));
  ShowPointLabels(*Working, e.StartPoint, L_qdx, L_qdy);
  ShowPointLabels(*Working, e.EndPoint, L_zdx, L_zdy);
  const bool arc = Working->Vertex(k)->IsArc;
  CK_Arc->SetChecked(arc);
  E_Bj->SetEnabled(arc);
  RG_Fx->SetEnabled(arc);
  // A vertex can be marked as an arc while its segment is of another kind; the box then shows 0
  // instead of that segment's radius.
  E_Bj->SetText(arc ? (e.Kind == 1 ? Fixed3(Working->ToDisplayLength(e.Radius)) : "0") : "");
  if (arc) RG_Fx->SetItemIndex(Working->Vertex(k)->Direction != 0 ? 1 : 0);
  Guard = false;
}

void TP_TextLine::ArcClick() {
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex)) return;
  TTxPolygonBxdy* v = Working->Vertex(EdgeIndex);
  const bool arc = CK_Arc->GetChecked();
  // Without this exit, a click that changes nothing would reset the radius of an existing arc.
  if (bool(v->IsArc) == arc) return;
  v->IsArc = arc;
  if (arc) v->Radius = 0;  // the box shows "0"
  Guard = true;
  E_Bj->SetEnabled(arc);
  RG_Fx->SetEnabled(arc);
  E_Bj->SetText(arc ? "0" : "");
  Guard = false;
  Working->Changed();
}

// Text that does not parse leaves the last radius in place. Changed comes before RefreshLength
// because the length is summed from Segments.
void TP_TextLine::RadiusChange() {
  double r;
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex) || !TryParseFloat(E_Bj->GetText(), r)) return;
  Working->Vertex(EdgeIndex)->Radius = Working->FromDisplayLength(r);
  Working->Changed();
  RefreshLength();
}

void TP_TextLine::DirectionClick() {
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex)) return;
  Working->Vertex(EdgeIndex)->Direction = RG_Fx->GetItemIndex() == 1 ? 1 : 0;
  Working->Changed();
  RefreshLength();
}

void TP_TextLine::TextChange() { Working->SetTypedText(E_Text->GetText()); }

void TP_TextLine::GapChange() {
  double g;
  if (!TryParseFloat(E_Gap->GetText(), g)) return;
  g = Working->FromDisplayLength(g);
  if (g >= 0) Working->Gap = g;
}

void TP_TextLine::FontClick() { RunFontDialog(FormFont); }

void TP_TextLine::EditPointsClick() {
  // The editor works on a separate collection, so leaving it without accepting does not touch
  // Working.
  TTxCollectBxdy copy(nullptr);
  copy.Assign(Working->Vertices);
  if (!RunVertexEditor(copy, Working.get())) return;
  Working->SetVertices(&copy);
  RefreshLength();
}

void TP_TextLine::RefreshLength() {
  L_Zc->SetCaption(Fixed3(Working->ToDisplayLength(GetSegmentListLength(Working->Segments))));
}

void ShowTextLineProperties(TCustomTextLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomTextLine*>(f->Clone());
  if (!clone) return;
  TP_TextLine form(nullptr, clone);
  form.L_Handle->SetCaption(FigureIdentity(f));
  form.FillCommon(f);
  form.E_Text->SetText(f->TypedText());
  form.L_Zc->SetCaption(Fixed3(f->ToDisplayLength(GetSegmentListLength(f->Segments))));
  form.L_LineCount->SetCaption(Format("共有 %d 条边线", {std::max<Integer>(0, f->VertexCount() - 1)}));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  form.E_Gap->SetText(Fixed3(f->ToDisplayLength(f->Gap)));
  form.FormFont.Assign(&f->Font);
  form.FormFont.Height = f->Font.Height * f->GetScale();
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  // Must come first: the working copy never received the chosen font or line width, so those are
  // put on the figure after it.
  TFigureForm::TakeWorkingCopy(f, view, form.Working.get());
  Integer w;
  if (TryParseInteger(form.E_LineWidth->GetText(), w)) f->Pen.SetWidth(w);
  f->Font.Assign(&form.FormFont);
  f->Font.Height = form.FormFont.Height / f->GetScale();
  MoveToLayer(f, form.ChosenLayer);
  f->Changed();
}

}  // namespace kx
