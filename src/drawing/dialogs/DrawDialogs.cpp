/*
 * Builds the small dialogs of the drawing editor and carries out what the user chose in them.
 * Constructors place the controls in code through the shared button and group helpers. The align
 * and move functions then work on a view's selection, whose first item serves as the reference:
 * its box for aligning, its unit conversion for moving. The paper size dialog checks its fields at
 * each change and keeps the accepted texts in globals, which outlive the form.
 */
#include "drawing/dialogs/DrawDialogs.h"

#include <cmath>
#include <memory>

#include "drawing/Figure.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- TDrawDialog ----

TButton* TDrawDialog::OkButton(Integer left, Integer top, const std::string& caption) {
  auto* b = Place<TButton>(this, left, top, 75, 25, caption);
  // Setting ModalResult is what closes a modal form on a click, so no click handler is needed;
  // Default lets Enter press the button.
  b->ModalResult = mrOk;
  b->Default = true;
  return b;
}

TButton* TDrawDialog::CancelButton(Integer left, Integer top, const std::string& caption) {
  auto* b = Place<TButton>(this, left, top, 75, 25, caption);
  b->ModalResult = mrCancel;
  // Lets Esc press the button, with the same result as a click.
  b->Cancel = true;
  return b;
}

TRadioGroup* TDrawDialog::Group(Integer left, Integer top, Integer width, Integer height, const std::string& caption,
                                std::initializer_list<const char*> items) {
  auto* g = Place<TRadioGroup>(this, left, top, width, height, caption);
  for (const char* item : items) g->Items().Add(item);
  // Selects the first item once the items exist, so a group with items starts with a choice; in
  // the align dialog that is "不改变", which moves nothing.
  g->SetItemIndex(0);
  return g;
}

// ---- align ----

TItemAlign::TItemAlign(TComponent* owner) : TDrawDialog(owner, "排列", 300, 190) {
  RadioGroup1 = Group(10, 10, 130, 125, "水平方向；", {"不改变", "下对齐", "中对齐", "上对齐"});
  RadioGroup2 = Group(155, 10, 130, 125, "垂直方向：", {"不改变", "左对齐", "中对齐", "右对齐"});
  B_ok = OkButton(60, 150);
  B_cancel = CancelButton(160, 150);
}

TPoint AlignOffset(const TRect& ref, const TRect& fig, Integer horz, Integer vert) {
  // Half the difference of the edge sums is the distance between the centres. The sums are Int64
  // so that large coordinates do not overflow. For a reference 0 to 10 and a figure 2 to 5 it is
  // (10 - 7) / 2 = 1.5, rounded to 2; for a figure 2 to 3 it is 2.5, also rounded to 2.
  auto centre = [](Int64 a, Int64 b, Int64 c, Int64 d) { return Integer(Round(double(a + b - c - d) / 2)); };
  Integer dx = 0, dy = 0;
  switch (horz) {
    case 1: dx = ref.Left - fig.Left; break;
    case 2: dx = centre(ref.Left, ref.Right, fig.Left, fig.Right); break;
    case 3: dx = ref.Right - fig.Right; break;
    default: break;
  }
  switch (vert) {
    // Item 1 is "下对齐": with y pointing up, the lower edges are the Top values.
    case 1: dy = ref.Top - fig.Top; break;
    case 2: dy = centre(ref.Top, ref.Bottom, fig.Top, fig.Bottom); break;
    case 3: dy = ref.Bottom - fig.Bottom; break;
    default: break;
  }
  return Point(dx, dy);
}

void AlignSelection(TDocView* view, Integer horz, Integer vert) {
  TMyList* sel = view->GetSelection();
  auto* ref = dynamic_cast<TDocItem*>(sel->First());
  if (!ref) return;
  TRect r;
  ref->GetBounds(r);
  NormalizeRect(r, 0);
  // Starts at 1 because item 0 is the reference and stays where it is. Its box was read once
  // before the loop, so all the others are aligned to the same edges.
  for (Integer i = 1; i < sel->GetCount(); ++i) {
    auto* f = dynamic_cast<TDocItem*>(sel->GetItem(i));
    if (!f) continue;
    TRect b;
    f->GetBounds(b);
    NormalizeRect(b, 0);
    const TPoint d = AlignOffset(r, b, horz, vert);
    f->MoveBy(view, d.X, d.Y);
  }
}

// ---- move and copy ----

TMoveCopyFigures::TMoveCopyFigures(TComponent* owner) : TDrawDialog(owner, "平移拷贝", 300, 200) {
  RadioGroup1 = Group(10, 10, 130, 70, "平移坐标：", {"直角坐标", "矢量坐标"});
  RadioGroup2 = Group(155, 10, 130, 70, "平移方式：", {"相对位置平移", "绝对位置平移"});
  Label1 = Place<TLabel>(this, 20, 95, 40, 15, "X轴:");
  Edit1 = Place<TEdit>(this, 60, 92, 80, 21);
  Label2 = Place<TLabel>(this, 155, 95, 40, 15, "Y轴:");
  edit2 = Place<TEdit>(this, 195, 92, 80, 21);
  Edit1->SetText("0");
  edit2->SetText("0");
  B_ok = OkButton(60, 140);
  B_cancel = CancelButton(160, 140);
  // Attached last, since the handler uses the labels and edits created above. A change of either
  // group resets both fields, so a number typed under one meaning is not carried over to another.
  RadioGroup1->OnClick = [this](TObject*) { CoordinateKindClick(); };
  RadioGroup2->OnClick = [this](TObject*) { CoordinateKindClick(); };
}

void TMoveCopyFigures::CoordinateKindClick() {
  const bool vector = RadioGroup1->GetItemIndex() == 1;
  Label1->SetCaption(vector ? "长度:" : "X轴:");
  Label2->SetCaption(vector ? "角度:" : "Y轴:");
  Edit1->SetText("0");
  edit2->SetText("0");
}

bool TMoveCopyFigures::EnteredOffset(double& x, double& y) const {
  double a, b;
  // Both fields must parse before x or y is written; on failure the caller's variables are left as
  // they were and must not be used.
  if (!TryStrToFloat(Edit1->GetText(), a, TRegionalSettings::Chinese()) ||
      !TryStrToFloat(edit2->GetText(), b, TRegionalSettings::Chinese()))
    return false;
  if (RadioGroup1->GetItemIndex() == 1) {
    // The angle is in degrees, counted from the X axis: length 10 at 30 degrees gives x of about
    // 8.66 and y of 5.
    x = std::cos(b * kPi / 180) * a;
    y = std::sin(b * kPi / 180) * a;
  } else {
    x = a;
    y = b;
  }
  return true;
}

void MoveSelection(TDocView* view, const TMoveCopyFigures& form, bool copy) {
  TMyList* sel = view->GetSelection();
  auto* first = dynamic_cast<TCustomFigure*>(sel->First());
  double x, y;
  if (!first || !form.EnteredOffset(x, y)) return;
  // One conversion, taken from the first figure, serves the whole selection, so the figures keep
  // their positions relative to each other in a relative move.
  x = first->LocalLengthToWorld(first->FromDisplayLength(x));
  y = first->LocalLengthToWorld(first->FromDisplayLength(y));
  const bool absolute = form.RadioGroup2->GetItemIndex() == 1;
  TDocument* doc = view->GetDocument();
  // A record of kind 2 clones the figures as they are when it is made, so it has to come before
  // the first move.
  if (!copy) view->SaveUndo(2);
  for (Integer i = 0; i < sel->GetCount(); ++i) {
    auto* f = dynamic_cast<TDocItem*>(sel->GetItem(i));
    if (!f) continue;
    if (copy && doc) {
      // The unique_ptr keeps the clone until InsertItem has returned, so an exception there does
      // not leak it; after release the pointer is a plain one.
      std::unique_ptr<TDocItem> clone(f->Clone());
      if (!clone) continue;
      doc->InsertItem(clone.get(), Point(0, 0), view);
      TDocItem* source = f;
      f = clone.release();
      doc->NotifyFigureAdded(f);
      // The source leaves the selection as a deselection does (its handles repainted away, its
      // editing ended); its copy takes its place.
      view->Deselect(source);
      // Deselecting took the source out of position i, so inserting the clone there keeps the
      // length and order of the list, and the loop goes on with the next source.
      sel->Insert(i, f);
    }
    if (absolute)
      f->MoveTo(view, 0, 0);
    else
      f->MoveBy(view, x, y);
  }
  // Comes after the loop, when the clones have taken their sources' places in the selection and
  // can be recorded as added.
  if (copy) view->SaveUndo(1);
}

// ---- line style ----

TPenStyleDialog::TPenStyleDialog(TComponent* owner) : TDrawDialog(owner, "定义线型", 330, 230) {
  PenStyleView1 = Place<TPenStyleView>(this, 8, 8, 310, 160);
  PenStyleView1->SetNumPerRow(3);
  BtnOk = OkButton(70, 180);
  BtnCancel = CancelButton(180, 180);
}

// ---- custom paper size ----

std::string LastCustomWidthText = "1";
std::string LastCustomHeightText = "1";

TF_InputSize::TF_InputSize(TComponent* owner) : TDrawDialog(owner, "输入数据", 260, 150) {
  Place<TLabel>(this, 16, 19, 40, 15, "宽度：");
  Edit_Width = Place<TSpinEdit>(this, 60, 16, 120, 21);
  Place<TLabel>(this, 186, 19, 40, 15, "厘米");
  Place<TLabel>(this, 16, 51, 40, 15, "高度：");
  Edit_Height = Place<TSpinEdit>(this, 60, 48, 120, 21);
  Place<TLabel>(this, 186, 51, 40, 15, "厘米");
  for (TSpinEdit* e : {Edit_Width, Edit_Height}) {
    e->MinValue = 1;
    e->MaxValue = 999999999;
    e->SetValue(1);
  }
  BtnOk = OkButton(40, 90);
  BtnCancel = CancelButton(140, 90);
  // Attached after SetValue(1) above, so filling in the starting value does not pass through
  // CheckSize and overwrite the texts remembered from an earlier dialog.
  Edit_Width->OnChange = [this](TObject*) { CheckSize(*Edit_Width, LastCustomWidthText); };
  Edit_Height->OnChange = [this](TObject*) { CheckSize(*Edit_Height, LastCustomHeightText); };
}

void TF_InputSize::CheckSize(TCustomEdit& edit, std::string& lastAccepted) {
  const std::string text = edit.GetText();
  // An empty field or a lone point is a normal stage of typing, so it is left in place, but it is
  // not remembered as accepted.
  if (text.empty() || text == ".") return;
  double v;
  const size_t point = text.find('.');
  // Counts the characters after the point: "12.345" has 6 - 3 = 3 and passes, "12.3456" has 4 and
  // is put back.
  const size_t decimals = text.size() - (point == std::string::npos ? 0 : point + 1);
  if (!TryStrToFloat(text, v, TRegionalSettings::Chinese()) || decimals > 3) {
    // The remembered text is "1" or one that passed this check, so if SetText raises the change
    // event again, the nested call accepts it and the exchange ends there.
    edit.SetText(lastAccepted);
    edit.SetSelStart(Integer(lastAccepted.size()));
    return;
  }
  lastAccepted = text;
}

}  // namespace kx
