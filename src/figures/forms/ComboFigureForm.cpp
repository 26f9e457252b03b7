/*
 * Runs three modal dialogs and hands their results on. ShowComboFigureProperties fills its form
 * from the figure, waits for OK and then writes to the figure itself, with no working copy in
 * between. The array and make-block runners instead copy the controls into a choice structure,
 * leaving typed text unparsed for the caller; on cancel they return false and leave the structure
 * as it was. NewComboFigure only creates a figure and sets its mode.
 */
#include "figures/forms/ComboFigureForm.h"

#include "drawing/Page.h"
#include "figures/FigureKind.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- TP_ComboFigure ----

TP_ComboFigure::TP_ComboFigure(TComponent* owner)
    : TPointsForm(owner, "定义组合块属性", fcColor | fcLayer | fcWidth | fcFill, 480, 260) {
  PointBoxes(GroupBox1, E_ydx, E_ydy, 220, 10, "原点：");
  E_Width = LabelledEdit(this, 220, 70, "长：");
  Place<TLabel>(this, 385, 74, 20, 16, "米");
  E_Height = LabelledEdit(this, 220, 96, "宽：");
  Place<TLabel>(this, 385, 100, 20, 16, "米");
  E_Xzjd = LabelledEdit(this, 220, 122, "旋转角度：");
}

void ShowComboFigureProperties(TComboFigure* f, TDocView* view) {
  TP_ComboFigure form(nullptr);
  form.L_Handle = form.HiddenIdentity(f, 200);
  form.FillCommon(f);
  // Stored lengths are multiplied by s for display and the typed ones divided by it again. With s
  // at 2, a stored width of 50 is passed on for display as 100. Reading s once, before ScaleMode
  // is reset below, keeps both directions on the same factor.
  const double s = f->GetScale();
  ShowDisplayPoint(f, f->Origin, form.E_ydx, form.E_ydy);
  form.E_Width->SetText(Fixed3(f->ToDisplayLength(s * f->Width)));
  form.E_Height->SetText(Fixed3(f->ToDisplayLength(s * f->Height)));
  form.E_Xzjd->SetText(IntToStr(Integer(Round(f->Angle))));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  if (form.ShowModal() != mrOk) return;
  // The undo step is saved only after OK and before the first write, so cancelling leaves no step
  // behind.
  if (view) view->SaveUndo(2);
  TCustomFigureSet* top = f->OwnerSet;
  // Climbs to the outermost owning set; the 4096 limit ends the walk even if the owner chain were
  // circular. The cast below also copes with a null top or one that is not a page.
  for (size_t guard = 0; top && top->OwnerSet && guard < 4096; ++guard) top = top->OwnerSet;
  if (auto* page = dynamic_cast<TTxFigureSet*>(top)) page->ScaleMode = 0;
  f->Invalidate();
  WithUpdating(*f, [&] {
    f->Pen.SetColor(form.ShapePen.GetColor());
    f->Pen.SetStyle(psSolid);
    f->Brush.Assign(form.ShapeBrush);
    // A bad number leaves this block at once. With letters in the length box, the new origin
    // stays, while length, width, angle, line width and layer are skipped. The line width is
    // parsed without throwing, so a bad one becomes 1 and the layer move still runs.
    TFigureForm::Guarded([&] {
      f->Origin = TypedDisplayPoint(f, form.E_ydx, form.E_ydy);
      f->SetWidth(f->FromDisplayLength(FormFloat(form.E_Width)) / s);
      f->SetHeight(f->FromDisplayLength(FormFloat(form.E_Height)) / s);
      f->Angle = FormFloat(form.E_Xzjd);
      Integer w;
      f->Pen.SetWidth(TryParseInteger(form.E_LineWidth->GetText(), w) ? w : 1);
      MoveToLayer(f, form.ChosenLayer);
    });
    // Outside the guarded block, so a rejected number does not hold back a confirmed fill. The
    // form still owns FillBlock and deletes it when it closes.
    if (form.FillChanged) f->SetFillBlock(form.FillBlock);
  });
  f->Changed();
}

// ---- TArrayFigure ----

TArrayFigure::TArrayFigure(TComponent* owner) : TDrawDialog(owner, "阵列", 300, 280) {
  RadioGroup1 = Group(10, 10, 270, 44, "阵列方式 :", {"矩形阵列", "圆阵列"});
  RadioGroup1->Columns = 2;
  auto spin = [this](TWinControl* parent, Integer top, const std::string& caption, Integer lo, Integer hi) {
    Place<TLabel>(parent, 10, top + 4, 60, 16, caption);
    auto* e = Place<TSpinEdit>(parent, 80, top, 80, 20);
    e->MinValue = lo;
    e->MaxValue = hi;
    return e;
  };
  auto edit = [this](TWinControl* parent, Integer top, const std::string& caption, const std::string& text) {
    Place<TLabel>(parent, 10, top + 4, 60, 16, caption);
    auto* e = Place<TEdit>(parent, 80, top, 80, 20);
    e->SetText(text);
    return e;
  };
  Panel2 = Place<TPanel>(this, 10, 60, 270, 150);
  E_Yxx = edit(Panel2, 8, "圆点X:", "");
  E_Yxy = edit(Panel2, 34, "圆点Y:", "");
  E_Count = spin(Panel2, 60, "个数:", 1, 100);
  E_Count->SetValue(1);
  E_Jd = spin(Panel2, 86, "角度:", -360, 360);
  E_Jd->Increment = 10;
  E_Jd->SetValue(0);
  CK_Rotate = Place<TCheckBox>(Panel2, 10, 114, 120, 20, "绕圆点旋转");
  // Panel1 covers exactly the same rectangle as Panel2, so only the stacking order decides which
  // set of boxes the user sees.
  Panel1 = Place<TPanel>(this, 10, 60, 270, 150);
  E_RowCount = spin(Panel1, 8, "行数:", 1, 100);
  E_RowCount->SetValue(1);
  E_ColCount = spin(Panel1, 34, "列数:", 1, 100);
  E_ColCount->SetValue(1);
  E_RowDistance = edit(Panel1, 60, "行距:", "0");
  E_ColDistance = edit(Panel1, 86, "列距:", "0");
  // Set before OnClick is hooked, so the handler plays no part in the first display; that relies
  // on Panel1 having been placed after Panel2 and lying on top.
  RadioGroup1->SetItemIndex(0);
  RadioGroup1->OnClick = [this](TObject*) {
    (RadioGroup1->GetItemIndex() == 1 ? Panel2 : Panel1)->BringToFront();
  };
  B_ok = OkButton(110, 220);
  B_cancel = CancelButton(200, 220);
}

bool RunArrayDialog(TArrayChoice& choice) {
  TArrayFigure dialog(nullptr);
  if (dialog.ShowModal() != mrOk) return false;
  // Every index other than 1, including -1 for no selection, counts as the rectangular array. The
  // boxes of both panels are copied below whatever the kind, so the caller must go by Kind.
  choice.Kind = dialog.RadioGroup1->GetItemIndex() == 1 ? 1 : 0;
  choice.Rows = IntToStr(dialog.E_RowCount->GetValue());
  choice.Cols = IntToStr(dialog.E_ColCount->GetValue());
  choice.RowDistance = dialog.E_RowDistance->GetText();
  choice.ColDistance = dialog.E_ColDistance->GetText();
  choice.Count = dialog.E_Count->GetValue();
  choice.CentreX = dialog.E_Yxx->GetText();
  choice.CentreY = dialog.E_Yxy->GetText();
  choice.AngleText = IntToStr(dialog.E_Jd->GetValue());
  choice.Rotate = dialog.CK_Rotate->GetChecked();
  return true;
}

// ---- TMakeItemInfo ----

TMakeItemInfo::TMakeItemInfo(TComponent* owner) : TDrawDialog(owner, "生成图块", 260, 140) {
  Place<TLabel>(this, 10, 14, 80, 16, "缩放比例：");
  E_Scale = Place<TEdit>(this, 95, 10, 100, 20);
  E_Scale->SetText("1");
  CheckBox1 = Place<TCheckBox>(this, 10, 40, 120, 20, "保留原图形");
  B_ok = OkButton(70, 80);
  B_cancel = CancelButton(160, 80);
}

bool RunMakeBlockDialog(TMakeBlockChoice& choice) {
  TMakeItemInfo dialog(nullptr);
  if (dialog.ShowModal() != mrOk) return false;
  choice.ScaleText = dialog.E_Scale->GetText();
  choice.KeepSources = dialog.CheckBox1->GetChecked();
  return true;
}

// Nothing here keeps the new figure; the caller receives the bare pointer and has to take charge
// of it.
TCustomFigureSet* NewComboFigure(Byte mode) {
  auto* combo = new TComboFigure(nullptr);
  combo->CombineMode = mode;
  return combo;
}

}  // namespace kx
