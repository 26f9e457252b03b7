/*
 * Edits a polygon through a clone that the form owns, with one edge shown at a time and the
 * perimeter and area kept current. Arc, radius and direction handlers change the vertex that
 * starts the shown edge, then call Changed and refresh the measures, in that order.
 * ShowPolygonProperties creates the clone and passes it to ApplyWorkingCopy only after OK. Guard
 * stops those handlers from reacting while the form itself fills the boxes.
 */
#include "figures/forms/PolygonForm.h"

#include "figures/FigureKind.h"
#include "figures/dialogs/EditPoints.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Polygon::TP_Polygon(TComponent* owner, TCustomPolygon* workingCopy)
    : TFigureForm(owner, "定义多边形属性", fcColor | fcLayer | fcStyle | fcWidth | fcFill, 470, 360),
      Working(workingCopy) {
  L_LineCount = Place<TLabel>(this, 10, 164, 180, 16);
  PlaceMeasureLabels(10, 188, L_Zc, L_Mj);
  Button5 = Place<TButton>(this, 10, 236, 80, 22, "编辑端点");
  auto* group = PlaceEdgeGroup("边线集:", 230, L_LineIndex, B_NextEdge, L_qdx, L_qdy, L_zdx, L_zdy);
  CK_Arc = Place<TCheckBox>(group, 10, 136, 60, 20, "弧线");
  Place<TLabel>(group, 80, 140, 40, 16, "半径：");
  E_Bj = Place<TEdit>(group, 120, 136, 80, 20);
  RG_Fx = Group(0, 0, 230, 44, "旋转方向：", {"顺时针", "逆时针"});
  RG_Fx->SetParent(group);
  RG_Fx->SetBounds(10, 166, 230, 44);
  RG_Fx->Columns = 2;

  Button1->OnClick = [this](TObject*) { ColorClickOn(*Working); };
  Button3->OnClick = [this](TObject*) { StyleClickOn(*Working); };
  Button4->OnClick = [this](TObject*) { WorkingFillClick(); };
  B_NextEdge->OnClick = [this](TObject*) { NextEdgeClick(); };
  Button5->OnClick = [this](TObject*) { EditPointsClick(); };
  CK_Arc->OnClick = [this](TObject*) { ArcClick(); };
  E_Bj->OnChange = [this](TObject*) { RadiusChange(); };
  RG_Fx->OnClick = [this](TObject*) { DirectionClick(); };
  E_LineWidth->OnChange = [this](TObject*) { LineWidthChange(); };

  // The edge browser reads its end points and radius from the outline, so the clone is
  // recalculated before the first edge is shown.
  Working->Changed();
  EdgeIndex = Working->VertexCount() - 1;
  NextEdgeClick();
}

void TP_Polygon::NextEdgeClick() {
  const Integer n = Working->VertexCount();
  // A closed outline has as many edges as vertices. With 4 vertices the index runs 0 to 3, edge 3
  // leading back to vertex 0, and then wraps to 0.
  EdgeIndex = EdgeIndex < n - 1 ? EdgeIndex + 1 : 0;
  ShowEdge();
}

void TP_Polygon::ShowEdge() {
  const Integer k = EdgeIndex;
  const TSegmentList& edges = Working->Outline.Segments;
  // Both lists are checked because the end points come from the outline and the arc settings from
  // the vertex.
  if (size_t(k) >= edges.size() || k >= Working->VertexCount()) return;
  Guard = true;
  const TOutlineSegment& e = edges[size_t(k)];
  L_LineIndex->SetCaption(Format("第 %d 条边线", {k + 1}));
  ShowPointLabels(*Working, e.StartPoint, L_qdx, L_qdy);
  ShowPointLabels(*Working, e.EndPoint, L_zdx, L_zdy);
  const TTxPolygonBxdy* v = Working->Vertex(k);
  CK_Arc->SetChecked(v->IsArc);
  E_Bj->SetEnabled(v->IsArc);
  RG_Fx->SetEnabled(v->IsArc);
  if (v->IsArc) {
    E_Bj->SetText(e.Kind == 1 ? Fixed3(Working->ToDisplayLength(e.Radius)) : "0");
    RG_Fx->SetItemIndex(v->Direction != 0 ? 1 : 0);
  } else {
    E_Bj->SetText("");
  }
  Guard = false;
}

void TP_Polygon::RefreshMeasures() {
  L_Zc->SetCaption(Fixed3(Working->DisplayPerimeter()));
  L_Mj->SetCaption(Fixed3(Working->DisplayArea()));
}

void TP_Polygon::ArcClick() {
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex)) return;
  const bool arc = CK_Arc->GetChecked();
  Working->Vertex(EdgeIndex)->IsArc = arc;
  // Guard covers only the box updates, so the radius text written here is not taken as a typed
  // radius.
  Guard = true;
  E_Bj->SetEnabled(arc);
  RG_Fx->SetEnabled(arc);
  E_Bj->SetText(arc ? "0" : "");
  Guard = false;
  Working->Changed();
  RefreshMeasures();
}

void TP_Polygon::RadiusChange() {
  double r;
  // Text that is not a number is left in the box and the vertex keeps its radius, so a half-typed
  // value does no harm.
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex) || !TryParseFloat(E_Bj->GetText(), r)) return;
  Working->Vertex(EdgeIndex)->Radius = Working->FromDisplayLength(r);
  Working->Changed();
  RefreshMeasures();
}

void TP_Polygon::DirectionClick() {
  if (Guard || !HasVertex(Working->Vertices, EdgeIndex)) return;
  Working->Vertex(EdgeIndex)->Direction = RG_Fx->GetItemIndex() == 1 ? 1 : 0;
  Working->Changed();
  RefreshMeasures();
}

void TP_Polygon::LineWidthChange() {
  Integer w;
  if (TryParseInteger(E_LineWidth->GetText(), w)) return Working->Pen.SetWidth(w);
  // Unparsable text falls back to width 1, and the box is rewritten to match the pen.
  Working->Pen.SetWidth(1);
  E_LineWidth->SetText("1");
}

void TP_Polygon::EditPointsClick() {
  TTxCollectBxdy copy(nullptr);
  copy.Assign(Working->Vertices);
  if (!RunVertexEditor(copy, Working.get())) return;
  Working->SetVertices(&copy);
  L_LineCount->SetCaption(Format("共有 %d 条边线", {Working->VertexCount()}));
  // The vertex count may have shrunk below the old index, so browsing restarts: the last index
  // makes NextEdgeClick wrap to edge 0.
  EdgeIndex = Working->VertexCount() - 1;
  NextEdgeClick();
  RefreshMeasures();
}


void TP_Polygon::WorkingFillClick() { FillClickOn(*Working); }

void ShowPolygonProperties(TCustomPolygon* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomPolygon*>(f->Clone());
  if (!clone) return;
  TP_Polygon form(nullptr, clone);
  form.FillCommon(f);
  form.RefreshMeasures();
  form.L_LineCount->SetCaption(Format("共有 %d 条边线", {f->VertexCount()}));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  form.ApplyWorkingCopy(f, view, form.Working.get(), false, true);
}

}  // namespace kx
