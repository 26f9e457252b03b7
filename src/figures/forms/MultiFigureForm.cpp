/*
 * Applies one set of colour, layer, line, font and fill choices to all figures in a selection. The
 * choices are collected in the form's own pen, brush and font rather than in a working copy, and
 * ApplyTo writes them to one figure at a time after OK. Whether a control is enabled serves as the
 * record of whether its property was ticked, so the check list handler and ApplyTo must agree on
 * the same controls.
 */
#include "figures/forms/MultiFigureForm.h"

#include "drawing/project/FiguresDoc.h"
#include "figures/DoubleLine.h"
#include "figures/FigureKind.h"
#include "figures/dialogs/MyFontDialog.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// The kinds that take a fill from the form.
bool TakesFill(const TCustomFigure* f) {
  // Class names are compared, not types, so a kind derived from a listed one needs its own entry
  // to take the fill.
  for (const char* name : {"TPoleRect", "TmyRectangle", "TmyRoundRect", "TmyPolygon", "TmyRegularPolygon", "TEllipse",
                           "TCircle", "TPartCir", "TChord", "TTxBlock", "TComboFigure", "TmyEdit", "TmyMemo", "TmyLabel"})
    if (f->ClassName() == name) return true;
  return false;
}

}  // namespace

TP_MultiFigure::TP_MultiFigure(TComponent* owner)
    : TFigureForm(owner, "", fcColor | fcLayer | fcStyle | fcWidth | fcFill, 420, 260) {
  CheckListBox1 = Place<TCheckListBox>(this, 250, 10, 160, 180);
  for (const char* item : {"修改颜色", "修改图层", "修改线型", "修改线宽", "修改字体", "修改填充"})
    CheckListBox1->Items().Add(item);
  Button7 = Place<TButton>(this, 110, 160, 80, 22, "字体");
  // The tags follow the order of the check list, not the button numbers: the font item has index
  // 4, so Button7 gets tag 5.
  Button1->SetTag(1);
  Button2->SetTag(2);
  Button3->SetTag(3);
  E_LineWidth->SetTag(4);
  Button7->SetTag(5);
  Button4->SetTag(6);
  // With everything disabled at the start, ApplyTo sets no property until an item is ticked.
  for (TControl* c : std::initializer_list<TControl*>{Button1, Button2, Button3, E_LineWidth, Button7, Button4})
    c->SetEnabled(false);
  E_LineWidth->SetText("1");
  ShapePen.SetColor(clBlack);
  ShapePen.SetStyle(psSolid);
  ShapePen.SetWidth(1);
  ShapeBrush.SetStyle(bsSolid);
  ShapeBrush.SetColor(clBlack);
  Shape2->Brush.SetColor(clBlack);
  CheckListBox1->OnClickCheck = [this](TObject*) { CheckListBox1ClickCheck(CheckListBox1->GetItemIndex()); };
  E_LineWidth->OnChange = [this](TObject*) { LineWidthChange(); };
  Button2->OnClick = [this](TObject*) { LayerClickHidden(); };
  Button7->OnClick = [this](TObject*) { FontClick(); };
}

void TP_MultiFigure::CheckListBox1ClickCheck(Integer item) {
  if (item < 0 || item >= CheckListBox1->Count()) return;
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* c = dynamic_cast<TControl*>(Components(i)); c && c->GetTag() == item + 1) {
      c->SetEnabled(CheckListBox1->GetChecked(item));
      return;
    }
}

void TP_MultiFigure::LineWidthChange() {
  Integer w;
  if (TryParseInteger(E_LineWidth->GetText(), w))
    ShapePen.SetWidth(w);
  else
    E_LineWidth->SetText(IntToStr(ShapePen.GetWidth()));
}

void TP_MultiFigure::FontClick() {
  FigureFont = std::make_unique<TMyFont>();
  TMyFontDialog dialog(nullptr);
  if (dialog.Execute() == mrOk) dialog.StoreFont(*FigureFont);
}

void TP_MultiFigure::ApplyTo(TCustomFigure* f) {
  f->Invalidate();
  auto* doubleLine = dynamic_cast<TCustomDoubleLine*>(f);
  if (Button1->GetEnabled()) {
    f->Pen.SetColor(ShapePen.GetColor());
    // A double line has a second pen, which has to follow the colour as well or its two lines
    // would differ.
    if (doubleLine) doubleLine->SecondPen.SetColor(ShapePen.GetColor());
  }
  if (E_LineWidth->GetEnabled()) f->Pen.SetWidth(ShapePen.GetWidth());
  if (Button3->GetEnabled()) {
    f->Pen.SetStyle(ShapePen.GetStyle());
    if (doubleLine) doubleLine->SecondPen.SetStyle(ShapePen.GetStyle());
  }
  if (Button2->GetEnabled()) MoveToLayer(f, ChosenLayer);
  f->Changed();
  // The brush is copied whenever fill is ticked, but the fill block is replaced only if it was
  // changed in the form.
  if (Button4->GetEnabled() && TakesFill(f)) {
    f->Brush.Assign(ShapeBrush);
    if (FillChanged) f->SetFillBlock(FillBlock);
  }
  // Ticking the font item without using the font button leaves FigureFont null, and the text keeps
  // its font.
  if (Button7->GetEnabled() && FigureFont) SetFigureTextFont(f, *FigureFont);
}

void EditMultiFigureProperties(TDocView* view) {
  TP_MultiFigure form(nullptr);
  form.SetCaption("定义图形集属性");
  // The undo state is saved once, ahead of the dialog and of every ApplyTo call, so one step
  // covers the whole selection.
  view->SaveUndo(2);
  if (auto* doc = dynamic_cast<TFiguresDoc*>(view->GetDocument())) form.Layers = doc->Page->ShownLayerNames();
  if (form.ShowModal() != mrOk) return;
  // The loop walks a copy of the pointer list, so a selection that changes while figures are being
  // altered cannot invalidate the iteration.
  for (TMyPersistent* item : std::vector<TMyPersistent*>(view->GetSelection()->Items))
    if (auto* f = dynamic_cast<TCustomFigure*>(item)) form.ApplyTo(f);
}

}  // namespace kx
