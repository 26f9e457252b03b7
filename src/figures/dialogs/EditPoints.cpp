/*
 * Edits a vertex list as lines of coordinates, shown absolute or relative to another vertex. The
 * dialog works on its own copy, and RunVertexEditor writes that back only after OK. Line i of the
 * list box stands for vertex i, so every command changes both. DisplayOf turns a vertex into the
 * shown pair and FromDisplay reverses it for the same base. Where one change affects several
 * lines, Rebuild refills the whole box.
 */
#include "figures/dialogs/EditPoints.h"

#include "figures/FigureKind.h"

namespace kx {

TDef_Point::TDef_Point(TComponent* owner) : TDrawDialog(owner, "端点", 230, 130) {
  Place<TLabel>(this, 10, 14, 60, 16, "X坐标:");
  E_x = Place<TEdit>(this, 70, 10, 140, 20);
  Place<TLabel>(this, 10, 44, 60, 16, "Y坐标:");
  E_y = Place<TEdit>(this, 70, 40, 140, 20);
  B_ok = OkButton(40, 80);
  B_cancel = CancelButton(125, 80);
}

TEditPoints::TEditPoints(TComponent* owner, const TTxCollectBxdy* points, TCustomFigure* figure)
    : TDrawDialog(owner, "定义端点", 330, 320), Points(std::make_unique<TTxCollectBxdy>(nullptr)), Figure(figure) {
  Points->Assign(points);
  Place<TLabel>(this, 10, 8, 60, 16, "端点集：");
  ListBox1 = Place<TListBox>(this, 10, 26, 180, 240);
  RG_Lx = Group(200, 26, 120, 100, "坐标类型：", {"绝对坐标", "相对第一点", "相对前一点"});
  RG_Lx->OnClick = [this](TObject*) { Rebuild(); };
  PopupMenu1 = new TPopupMenu(this);
  struct Entry {
    const char* name;
    const char* caption;
    void (TEditPoints::*handler)();
  };
  const Entry entries[] = {{"pm_Insert", "增加", &TEditPoints::InsertClick}, {"pm_Delete", "删除", &TEditPoints::DeleteClick},
                           {"N1", "-", nullptr},  {"pm_Edit", "编辑", &TEditPoints::EditClick},
                           {"N2", "-", nullptr},  {"pm_Up", "上移", &TEditPoints::UpClick},
                           {"pm_Down", "下移", &TEditPoints::DownClick}};
  for (const Entry& e : entries) {
    auto* item = new TMenuItem(PopupMenu1);
    item->SetName(e.name);
    item->SetCaption(e.caption);
    // The handler is captured by value because the entries array is gone once the constructor
    // returns. Separators have a null handler and get no click event.
    if (e.handler) item->OnClick = [this, h = e.handler](TObject*) { (this->*h)(); };
    PopupMenu1->Items()->Add(item);
  }
  ListBox1->PopupMenu = PopupMenu1;
  ListBox1->OnDblClick = [this](TObject*) { EditClick(); };
  B_ok = OkButton(160, 280);
  B_cancel = CancelButton(245, 280);
  // Comes last, since it reads the mode group and the copied points and fills the list box.
  Rebuild();
}

std::string TEditPoints::LineOf(const TFloatPoint& p) const { return Fixed3(p.X) + "," + Fixed3(p.Y); }

TFloatPoint TEditPoints::DisplayOf(Integer i) const {
  const TTxPolygonBxdy* v = Points->Vertex(i);
  TFloatPoint q;
  switch (Mode()) {
    case 1:
    case 2: {
      // Mode 1 measures from the first vertex, mode 2 from the one before; vertex 0 is its own
      // base and shows zeros. If display units equal stored ones, (10, 10), (13, 14), (20, 14)
      // show the last as 10, 4 in mode 1 and 7, 0 in mode 2.
      const TTxPolygonBxdy* b = Points->Vertex(Mode() == 1 ? 0 : (i > 0 ? i - 1 : 0));
      return {Figure->ToDisplayLength(v->X - b->X), Figure->ToDisplayLength(v->Y - b->Y)};
    }
    default:
      Figure->ToDisplayPoint({v->X, v->Y}, q);
      return q;
  }
}

void TEditPoints::Rebuild() {
  ListBox1->Items().BeginUpdate();
  ListBox1->Items().Clear();
  for (Integer i = 0; i < Points->GetCount(); ++i) ListBox1->Items().Add(LineOf(DisplayOf(i)));
  ListBox1->Items().EndUpdate();
}

TFloatPoint TEditPoints::FromDisplay(double x, double y, Integer base) const {
  // Absolute input ignores Base, so callers may pass an index that does not exist in this mode.
  if (Mode() == 0) {
    TFloatPoint p;
    Figure->FromDisplayPoint({x, y}, p);
    return p;
  }
  const TTxPolygonBxdy* b = Points->Vertex(base);
  return {Figure->FromDisplayLength(x) + b->X, Figure->FromDisplayLength(y) + b->Y};
}

bool TEditPoints::AskPoint(const std::string& x0, const std::string& y0, double& x, double& y) {
  TDef_Point form(nullptr);
  form.E_x->SetText(x0);
  form.E_y->SetText(y0);
  if (form.ShowModal() != mrOk) return false;
  // Text that does not parse counts like a cancel. X and Y are meaningful only when the result is
  // true.
  return TryParseFloat(form.E_x->GetText(), x) && TryParseFloat(form.E_y->GetText(), y);
}

void TEditPoints::InsertClick() {
  double x, y;
  if (!AskPoint("", "", x, y)) return;
  // Without a selection the new point goes to the end. In an empty list the index stays -1, so s +
  // 1 inserts at 0.
  if (ListBox1->GetItemIndex() < 0) ListBox1->SetItemIndex(ListBox1->Count() - 1);
  const Integer s = ListBox1->GetItemIndex();
  // The first vertex of an empty list has nothing to be relative to: the point typed is taken
  // as absolute in every mode, and its line shows it as the mode does.
  const bool first = Points->GetCount() == 0;
  TFloatPoint p;
  if (first)
    Figure->FromDisplayPoint({x, y}, p);
  else
    p = FromDisplay(x, y, Mode() == 1 ? 0 : std::max<Integer>(s, 0));
  Points->InsertNew(s + 1);
  Points->Vertex(s + 1)->X = p.X;
  Points->Vertex(s + 1)->Y = p.Y;
  // In mode 2 the line after the new one is measured from it and changes as well. Otherwise a
  // single inserted line is enough.
  if (Mode() == 2 || (first && Mode() == 1))
    Rebuild();
  else
    ListBox1->Items().Insert(s + 1, LineOf({x, y}));
  ListBox1->SetItemIndex(s + 1);
}

void TEditPoints::DeleteClick() {
  const Integer i = ListBox1->GetItemIndex();
  // Deleting needs at least three points, so two always remain.
  if (i < 0 || Points->GetCount() < 3) return;
  Points->Delete(i);
  if (Mode() == 2)
    Rebuild();
  else
    ListBox1->Items().Delete(i);
}

void TEditPoints::EditClick() {
  const Integer i = ListBox1->GetItemIndex();
  // In the relative modes vertex 0 is the reference itself and has no offset to edit.
  if (i < 0 || (Mode() != 0 && i == 0)) return;
  const TFloatPoint shown = DisplayOf(i);
  double x, y;
  if (!AskPoint(Fixed3(shown.X), Fixed3(shown.Y), x, y)) return;
  // For i = 0 this passes -1, which is harmless because only mode 0 gets here with it and that
  // mode reads no base.
  const TFloatPoint p = FromDisplay(x, y, Mode() == 1 ? 0 : i - 1);
  // Only the coordinates are written; the vertex's other fields keep their values.
  Points->Vertex(i)->X = p.X;
  Points->Vertex(i)->Y = p.Y;
  if (Mode() == 2)
    Rebuild();
  else
    ListBox1->Items().Put(i, LineOf({x, y}));
  ListBox1->SetItemIndex(i);
}

void TEditPoints::ExchangeWithNext(Integer i) {
  // Moving an entry by one place swaps two neighbours, so both directions share this method with
  // the lower index. In mode 2 the line behind the pair changes too, as its predecessor is a
  // different vertex.
  Points->Move(i, i + 1);
  if (Mode() == 2)
    Rebuild();
  else
    ListBox1->Items().Exchange(i, i + 1);
}

void TEditPoints::UpClick() {
  const Integer i = ListBox1->GetItemIndex();
  if (i < 1) return;
  ExchangeWithNext(i - 1);
  // The selection follows the moved point, so repeated commands carry it further.
  ListBox1->SetItemIndex(i - 1);
}

void TEditPoints::DownClick() {
  const Integer i = ListBox1->GetItemIndex();
  if (i < 0 || i >= ListBox1->Count() - 1) return;
  ExchangeWithNext(i);
  ListBox1->SetItemIndex(i + 1);
}

bool RunVertexEditor(TTxCollectBxdy& points, TCustomFigure* figure) {
  TEditPoints editor(nullptr, &points, figure);
  if (editor.ShowModal() != mrOk) return false;
  // Reached only after OK; on any other result the caller's list is left as it was.
  points.Assign(editor.Points.get());
  return true;
}

}  // namespace kx
