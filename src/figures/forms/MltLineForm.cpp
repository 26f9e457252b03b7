/*
 * Lets a person browse a polyline edge by edge in a modal form and writes the edits into a clone
 * of it, which the form owns. ShowMltLineProperties makes the clone, fills the form and hands the
 * clone's state to the figure only after OK, so cancelling discards the edits along with the form.
 * Showing an edge copies values from the clone to the boxes, and the change handlers carry them
 * back to the vertices at EdgeIndex and EdgeIndex + 1. Guard keeps the two directions apart: the
 * edge handlers return at once while it is set.
 */
#include "figures/forms/MltLineForm.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/dialogs/EditPoints.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_MltLine::TP_MltLine(TComponent* owner, TCustomMltLine* workingCopy)
    : TFigureForm(owner, "定义折线属性", fcColor | fcLayer | fcStyle, 470, 380), Working(workingCopy) {
  Place<TLabel>(this, 10, 104, 50, 16, "线宽：");
  auto* spin = Place<TSpinEdit>(this, 78, 100, 60, 20);
  spin->MinValue = 1;
  spin->MaxValue = 9999;
  // This runs before OnChange is assigned further down, so the starting 1 does not overwrite the
  // clone's pen width.
  spin->SetValue(1);
  E_LineWidth = spin;
  L_LineCount = Place<TLabel>(this, 10, 134, 180, 16);
  Place<TLabel>(this, 10, 160, 50, 16, "总线长");
  L_Sumcd = Place<TEdit>(this, 60, 156, 100, 20);
  L_Sumcd->SetReadOnly(true);
  Place<TLabel>(this, 165, 160, 20, 16, "米");
  auto* group = Place<TGroupBox>(this, 210, 10, 250, 290, "边线集");
  L_LineIndex = Place<TLabel>(group, 10, 20, 100, 16);
  // The class declares its own Button4, which hides the inherited fill button of that name used by
  // the polygon and pole forms.
  Button4 = Place<TButton>(group, 150, 16, 80, 22, "下一边线");
  auto* start = Place<TGroupBox>(group, 10, 44, 230, 44, "起点:");
  Place<TLabel>(start, 6, 20, 16, 16, "X:");
  L_qdx = Place<TEdit>(start, 22, 16, 85, 20);
  Place<TLabel>(start, 115, 20, 16, 16, "Y:");
  L_qdy = Place<TEdit>(start, 132, 16, 85, 20);
  auto* end = Place<TGroupBox>(group, 10, 92, 230, 44, "终点:");
  Place<TLabel>(end, 6, 20, 16, 16, "X:");
  L_zdx = Place<TEdit>(end, 22, 16, 85, 20);
  Place<TLabel>(end, 115, 20, 16, 16, "Y:");
  L_zdy = Place<TEdit>(end, 132, 16, 85, 20);
  Place<TLabel>(group, 10, 146, 40, 16, "线长：");
  E_LineLength = Place<TEdit>(group, 50, 142, 80, 20);
  Place<TLabel>(group, 135, 146, 20, 16, "米");
  Place<TLabel>(group, 10, 172, 40, 16, "角度：");
  E_Linejd = Place<TEdit>(group, 50, 168, 80, 20);
  CK_Arc = Place<TCheckBox>(group, 10, 196, 60, 20, "弧线");
  Place<TLabel>(group, 80, 200, 40, 16, "半径：");
  E_Bj = Place<TEdit>(group, 120, 196, 80, 20);
  Place<TLabel>(group, 205, 200, 20, 16, "米");
  RG_Fx = Group(220, 230, 240, 44, "旋转方向：", {"顺时针", "逆时针"});
  // The radio group is created on the form and then moved into the group box, so its bounds are
  // set again relative to the new parent.
  RG_Fx->SetParent(group);
  RG_Fx->SetBounds(10, 222, 230, 44);
  RG_Fx->Columns = 2;
  Button5 = Place<TButton>(this, 10, 190, 80, 22, "编辑端点");
  auto* label7 = Place<TLabel>(this, 10, 220, 40, 16, "标识：");
  L_Handle = Place<TLabel>(this, 50, 220, 100, 16);
  label7->Hide();
  L_Handle->Hide();

  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  Button4->OnClick = [this](TObject*) { NextEdgeClick(); };
  Button5->OnClick = [this](TObject*) { EditPointsClick(); };
  CK_Arc->OnClick = [this](TObject*) { ArcClick(); };
  E_Bj->OnChange = [this](TObject*) { RadiusChange(); };
  RG_Fx->OnClick = [this](TObject*) { DirectionClick(); };
  for (TEdit* e : {L_qdx, L_qdy}) e->OnChange = [this](TObject*) { StartPointChange(); };
  for (TEdit* e : {L_zdx, L_zdy}) e->OnChange = [this](TObject*) { EndPointChange(); };
  for (TEdit* e : {E_LineLength, E_Linejd}) e->OnChange = [this](TObject*) { LengthAngleChange(); };
  E_LineWidth->OnChange = [this](TObject*) { LineWidthChange(); };

  Working->Changed();
  // Starting past the last edge makes the next call wrap to edge 0: with 4 vertices the index is
  // 3, and 3 < 2 fails.
  EdgeIndex = Working->VertexCount() - 1;
  NextEdgeClick();
}

TP_MltLine::~TP_MltLine() = default;

void TP_MltLine::NextEdgeClick() {
  const Integer n = Working->VertexCount();
  // An open chain of n vertices has n - 1 edges, so the last edge index is n - 2. With 4 vertices
  // the index runs 0, 1, 2 and returns to 0; with fewer than two vertices it becomes 0.
  EdgeIndex = EdgeIndex < n - 2 ? EdgeIndex + 1 : 0;
  ShowEdge();
}

void TP_MltLine::ShowEdge() {
  const Integer k = EdgeIndex;
  // The cast turns a negative index into a very large one, so one test covers both ends of the
  // range. Without a segment the boxes keep their contents.
  if (size_t(k) >= Working->Segments.size()) return;
  Guard = true;
  const TOutlineSegment& e = Working->Segments[size_t(k)];
  L_LineIndex->SetCaption(Format("第 %d 条边线", {k + 1}));
  TFloatPoint s, t;
  Working->ToDisplayPoint(e.StartPoint, s);
  Working->ToDisplayPoint(e.EndPoint, t);
  L_qdx->SetText(Fixed3(s.X));
  L_qdy->SetText(Fixed3(s.Y));
  L_zdx->SetText(Fixed3(t.X));
  L_zdy->SetText(Fixed3(t.Y));
  // The angle is converted from radians and shown in whole degrees, so 44.6 appears as 45.
  E_Linejd->SetText(IntToStr(Integer(Round(LineAngle(s, t) * 180 / kPi))));
  E_LineLength->SetText(Fixed3(VectorLength(PointDelta(s, t))));
  const TTxPolygonBxdy* v = Working->Vertex(k);
  const bool arc = v->IsArc;
  E_Linejd->SetEnabled(!arc);
  E_LineLength->SetEnabled(!arc);
  E_Linejd->SetColor(arc ? clBtnFace : clWhite);
  E_LineLength->SetColor(arc ? clBtnFace : clWhite);
  CK_Arc->SetChecked(arc);
  E_Bj->SetEnabled(arc);
  E_Bj->SetColor(arc ? clWhite : clBtnFace);
  RG_Fx->SetEnabled(arc);
  if (arc) {
    // A vertex can be marked as an arc while its segment is not of kind 1; the radius then reads 0
    // instead of coming from the segment.
    E_Bj->SetText(e.Kind == 1 ? Fixed3(Working->ToDisplayLength(e.Radius)) : "0");
    RG_Fx->SetItemIndex(v->Direction != 0 ? 1 : 0);
  } else {
    E_Bj->SetText("");
  }
  Guard = false;
}

// The second test is needed for index -1, where vertex EdgeIndex + 1 is vertex 0 and may well
// exist.
bool TP_MltLine::HasEdge() const { return HasVertex(Working->Vertices, EdgeIndex + 1) && EdgeIndex >= 0; }

// The sum runs over Segments, not over the vertices, so the handlers that move a vertex have
// Changed called before they come here.
void TP_MltLine::RefreshTotal() { L_Sumcd->SetText(Fixed3(Working->ToDisplayLength(GetSegmentListLength(Working->Segments)))); }

void TP_MltLine::ArcClick() {
  if (Guard || !HasEdge()) return;
  TTxPolygonBxdy* v = Working->Vertex(EdgeIndex);
  const bool arc = CK_Arc->GetChecked();
  // Setting the radius text below would otherwise run RadiusChange, which parses the box and, on
  // the blank text of a straight edge, could show the edge again before IsArc is stored.
  Guard = true;
  E_Linejd->SetEnabled(!arc);
  E_LineLength->SetEnabled(!arc);
  E_Linejd->SetColor(arc ? clBtnFace : clWhite);
  E_LineLength->SetColor(arc ? clBtnFace : clWhite);
  E_Bj->SetEnabled(arc);
  E_Bj->SetColor(arc ? clWhite : clBtnFace);
  E_Bj->SetText(arc ? "0" : "");
  RG_Fx->SetEnabled(arc);
  Guard = false;
  v->IsArc = arc;
  if (arc) v->Radius = 0;
}

void TP_MltLine::RadiusChange() {
  if (Guard || !HasEdge()) return;
  double r;
  if (!TryParseFloat(E_Bj->GetText(), r)) return ShowEdge();
  Working->Vertex(EdgeIndex)->Radius = Working->FromDisplayLength(r);
  RefreshTotal();
}

void TP_MltLine::DirectionClick() {
  if (Guard || !HasEdge()) return;
  Working->Vertex(EdgeIndex)->Direction = RG_Fx->GetItemIndex() == 1 ? 1 : 0;
}

namespace {

// The local point of two display-coordinate boxes; false when one is not a number.
bool TypedPoint(TCustomFigure& f, const TEdit* x, const TEdit* y, TFloatPoint& p) {
  double dx, dy;
  // Both boxes are parsed before p is written, so a bad Y also leaves the point untouched.
  if (!TryParseFloat(x->GetText(), dx) || !TryParseFloat(y->GetText(), dy)) return false;
  f.FromDisplayPoint({dx, dy}, p);
  return true;
}

}  // namespace

void TP_MltLine::StartPointChange() {
  if (Guard || !HasEdge()) return;
  TFloatPoint p;
  if (!TypedPoint(*Working, L_qdx, L_qdy, p)) return ShowEdge();
  Working->Vertex(EdgeIndex)->X = p.X;
  Working->Vertex(EdgeIndex)->Y = p.Y;
  Working->Changed();
  RefreshTotal();
}

void TP_MltLine::EndPointChange() {
  if (Guard || !HasEdge()) return;
  TFloatPoint p;
  if (!TypedPoint(*Working, L_zdx, L_zdy, p)) return ShowEdge();
  // This vertex is shared: moving the end of edge 0 also moves the start of edge 1.
  Working->Vertex(EdgeIndex + 1)->X = p.X;
  Working->Vertex(EdgeIndex + 1)->Y = p.Y;
  Working->Changed();
  RefreshTotal();
}

void TP_MltLine::LengthAngleChange() {
  if (Guard || !HasEdge()) return;
  double l, d;
  if (!TryParseFloat(E_LineLength->GetText(), l) || !TryParseFloat(E_Linejd->GetText(), d)) return ShowEdge();
  // A zero or negative length is ignored and the vertex stays put, since a length of 0 would drop
  // the end point onto the start.
  if (l <= 0) return;
  TFloatPoint t;
  Working->ToDisplayPoint(PlaceEdgeEnd(*Working, EdgeIndex, l, d), t);
  // The end boxes only mirror the new vertex here. Without Guard, EndPointChange would parse their
  // text and store that in place of the computed coordinates.
  Guard = true;
  L_zdx->SetText(Fixed3(t.X));
  L_zdy->SetText(Fixed3(t.Y));
  Guard = false;
  RefreshTotal();
}

void TP_MltLine::LineWidthChange() {
  Integer w;
  Working->Pen.SetWidth(TryParseInteger(E_LineWidth->GetText(), w) ? w : 1);
}

void TP_MltLine::EditPointsClick() {
  TTxCollectBxdy copy(nullptr);
  // The vertex editor works on a separate list, so leaving it without accepting keeps the clone's
  // vertices.
  copy.Assign(Working->Vertices);
  if (!RunVertexEditor(copy, Working.get())) return;
  Working->SetVertices(&copy);
  RefreshTotal();
}


TFloatPoint PlaceEdgeEnd(TCustomMltLine& working, Integer edge, double displayLength, double degrees) {
  // Both vertices must exist; LengthAngleChange checks HasEdge first. With a start of (10, 20), a
  // converted length of 2 and 90 degrees, the end becomes (10, 22). The result is in local
  // coordinates, so the caller converts it for display.
  const TTxPolygonBxdy* a = working.Vertex(edge);
  TTxPolygonBxdy* b = working.Vertex(edge + 1);
  const double len = working.FromDisplayLength(displayLength);
  b->X = a->X + len * std::cos(degrees * kPi / 180);
  b->Y = a->Y + len * std::sin(degrees * kPi / 180);
  working.Changed();
  return {b->X, b->Y};
}

void ShowMltLineProperties(TCustomMltLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomMltLine*>(f->Clone());
  if (!clone) return;
  TP_MltLine form(nullptr, clone);
  // Only the low 32 bits of the address are kept: 0x7F1234567890 gives $34567890.
  form.L_Handle->SetCaption(Format("$%.8x", {Integer(reinterpret_cast<uintptr_t>(f) & 0xFFFFFFFF)}));
  form.FillCommon(f);
  form.RefreshTotal();
  form.L_LineCount->SetCaption(Format("共有 %d 条边线", {std::max<Integer>(0, f->VertexCount() - 1)}));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  // The figure changes only from here on. The clone's state goes in before the layer move, so the
  // layer chosen in the form is applied last, and Changed follows both.
  TFigureForm::TakeWorkingCopy(f, view, form.Working.get());
  MoveToLayer(f, form.ChosenLayer);
  f->Changed();
}

}  // namespace kx
