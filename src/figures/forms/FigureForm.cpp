/*
 * Supplies the common part of the figure property forms: the shared buttons, the layer picker, the
 * conversion of typed values and the steps that write them back. A form is filled by FillCommon
 * and FillLayerFields before it is shown; its buttons then change only ShapePen, ShapeBrush,
 * FillBlock and ChosenLayer. After OK, ApplyCommon carries these to the figure, or
 * ApplyWorkingCopy does so for forms that edit a clone. Both save the undo step first and call
 * Changed last.
 */
#include "figures/forms/FigureForm.h"

#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/dialogs/FillDialog.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// Text that does not parse raises TFormValueError, which Guarded turns into a quiet stop. Call it
// inside a guarded block, or the exception escapes to the caller.
double FormFloat(const TCustomEdit* edit) {
  double v;
  if (!TryParseFloat(edit->GetText(), v)) throw TFormValueError{};
  return v;
}

Integer FormInteger(const TCustomEdit* edit) {
  Integer v;
  if (!TryParseInteger(edit->GetText(), v)) throw TFormValueError{};
  return v;
}

// ---- TSelectLayer ----

TSelectLayer::TSelectLayer(TComponent* owner, const std::vector<std::string>& layers)
    : TDrawDialog(owner, "选择图层", 260, 300) {
  Label1 = Place<TLabel>(this, 10, 10, 90, 16, "当前图层：");
  L_curLayer = Place<TLabel>(this, 105, 10, 140, 16);
  Label2 = Place<TLabel>(this, 10, 32, 90, 16, "当前图形图层：");
  L_CurFigureLayer = Place<TLabel>(this, 105, 32, 140, 16);
  ListBox1 = Place<TListBox>(this, 10, 56, 235, 170);
  // Rows are added in the order of the given names, so a row number serves directly as the layer
  // index.
  for (const std::string& name : layers) ListBox1->Items().Add(name);
  ListBox1->OnClick = [this](TObject*) { ListBox1Click(); };
  B_ok = OkButton(40, 240);
  B_cancel = CancelButton(140, 240);
}

// An index outside the list, such as -1 for an unknown layer, is still stored but shows a blank
// name. Confirming without a click then returns that index, which MoveToLayer ignores.
void TSelectLayer::SetLayerIndex(Integer index) {
  ChosenIndex = index;
  ListBox1->SetItemIndex(index);
  L_CurFigureLayer->SetCaption(index >= 0 && index < ListBox1->Count() ? ListBox1->Items().Get(index) : "");
}

// A click that selects no row keeps the earlier choice.
void TSelectLayer::ListBox1Click() {
  const Integer i = ListBox1->GetItemIndex();
  if (i < 0) return;
  ChosenIndex = i;
  L_CurFigureLayer->SetCaption(ListBox1->Items().Get(i));
}

bool RunSelectLayer(TLayerChoice& choice) {
  TSelectLayer picker(nullptr, choice.Layers);
  picker.L_curLayer->SetCaption(choice.CurrentLayerName);
  picker.SetLayerIndex(choice.Index);
  if (picker.ShowModal() != mrOk) return false;
  choice.Index = picker.ChosenIndex;
  choice.ChosenName = picker.L_CurFigureLayer->GetCaption();
  return true;
}

// ---- TFigureForm ----

TFigureForm::TFigureForm(TComponent* owner, const std::string& caption, Byte controls, Integer width, Integer height)
    : TDrawDialog(owner, caption, width, height), ColorDialog1(new TColorDialog(this)) {
  ShapePen.SetColor(clBlack);
  // y advances by 30 only for controls that are asked for, so the column has no gaps. Colour,
  // layer, width and fill land at 10, 40, 70 and 100. Controls left out are not created here,
  // which is why later methods test pointers such as L_PenStyle before using them.
  Integer y = 10;
  if (controls & fcColor) {
    Button1 = Place<TButton>(this, 10, y, 60, 22, "颜色");
    Shape2 = Place<TShape>(this, 78, y + 2, 30, 18);
    L_PenColor = Place<TLabel>(this, 115, y + 4, 90, 16);
    Button1->OnClick = [this](TObject*) { ColorClick(); };
    y += 30;
  }
  if (controls & fcLayer) {
    Button2 = Place<TButton>(this, 10, y, 60, 22, "图层");
    L_Layer = Place<TLabel>(this, 78, y + 4, 130, 16);
    Button2->OnClick = [this](TObject*) { LayerClick(); };
    y += 30;
  }
  if (controls & fcStyle) {
    Button3 = Place<TButton>(this, 10, y, 60, 22, "线型");
    L_PenStyle = Place<TLabel>(this, 78, y + 4, 130, 16);
    Button3->OnClick = [this](TObject*) { LineStyleClick(); };
    y += 30;
  }
  if (controls & fcWidth) {
    Place<TLabel>(this, 10, y + 4, 50, 16, "线宽：");
    E_LineWidth = Place<TEdit>(this, 78, y, 60, 20);
    y += 30;
  }
  if (controls & fcFill) {
    Button4 = Place<TButton>(this, 10, y, 80, 22, "定义填充");
    Button4->OnClick = [this](TObject*) { FillClick(); };
    y += 30;
  }
  KindTop = 10;
  ButtonTop = height - 35;
  B_ok = OkButton(width - 170, ButtonTop);
  B_cancel = CancelButton(width - 85, ButtonTop);
}

// The form owns FillBlock, whether it came from FillCommon or from the fill dialog. Figures are
// given a clone, so deleting it here does not touch them.
TFigureForm::~TFigureForm() { delete FillBlock; }

void TFigureForm::SetPenColor(TColor c) {
  ShapePen.SetColor(c);
  if (Shape2) {
    Shape2->Brush.SetColor(c);
    Shape2->Invalidate();
  }
  if (L_PenColor) L_PenColor->SetCaption(IntToStr(Integer(c)));
}

// Meant to run once on a new form, before it is shown, because it sets FillBlock without freeing
// an earlier one.
void TFigureForm::FillCommon(TCustomFigure* figure) {
  if (figure->FillBlock) {
    std::unique_ptr<TDocItem> clone(figure->FillBlock->Clone());
    if (auto* block = dynamic_cast<TCustomFigure*>(clone.get())) {
      // The clone stays with the smart pointer until the cast has succeeded; one of another type
      // is destroyed on leaving the block.
      clone.release();
      // The clone is edited apart from the figure, so the figure's chain scale is folded into its
      // own: a block scale of 2 under a chain scale of 3 becomes 6. SetFillBlock takes the factor
      // out again.
      block->Scale = block->GetScale() * figure->GetChainScale();
      FillBlock = block;
    }
  }
  ShapeBrush.Assign(figure->Brush);
  ShapePen.SetStyle(figure->Pen.GetStyle());
  SetPenColor(figure->Pen.GetColor());
  if (L_PenStyle) L_PenStyle->SetCaption(PenStyleName(figure->Pen.GetStyle()));
}

// The flag decides what a bad line width does to the brush: with brushAfterWidth the brush is
// skipped along with the kind's values and the layer, without it the brush has already been taken.
// Pen colour, pen style and a changed fill block are applied in either case.
void TFigureForm::ApplyCommon(TCustomFigure* figure, TDocView* view, const std::function<void()>& kind,
                              bool brushAfterWidth) {
  TakeSwatchPen(figure, view);
  if (!brushAfterWidth) figure->Brush.Assign(ShapeBrush);
  Guarded([&] {
    if (E_LineWidth) figure->Pen.SetWidth(FormInteger(E_LineWidth));
    if (brushAfterWidth) figure->Brush.Assign(ShapeBrush);
    if (kind) kind();
    MoveToLayer(figure, ChosenLayer);
  });
  // SetFillBlock keeps a clone scaled back by the chain scale.
  if (FillChanged) figure->SetFillBlock(FillBlock);
  figure->Changed();
}

// Has to come before the first write, so that the undo step and the Invalidate call both still
// meet the figure in its old state.
void TFigureForm::BeginApply(TCustomFigure* figure, TDocView* view) {
  if (view) view->SaveUndo(2);
  figure->Invalidate();
}

void TFigureForm::TakeSwatchPen(TCustomFigure* figure, TDocView* view) {
  BeginApply(figure, view);
  figure->Pen.SetColor(ShapePen.GetColor());
  figure->Pen.SetStyle(ShapePen.GetStyle());
}

void TFigureForm::TakeWorkingCopy(TCustomFigure* figure, TDocView* view, TCustomFigure* working) {
  BeginApply(figure, view);
  figure->Assign(working);
}

// Only TFormValueError is swallowed; other exceptions pass through. Nothing is rolled back, so the
// order of statements in the block decides what survives a bad value.
void TFigureForm::Guarded(const std::function<void()>& block) {
  try {
    block();
  } catch (const TFormValueError&) {
    // The values before the first one that is not a number stay applied.
  }
}

TGroupBox* TFigureForm::PlacePointGroup(const std::string& caption, TEdit*& x, TEdit*& y) {
  auto* group = Place<TGroupBox>(this, 220, 10, 230, 50, caption);
  Place<TLabel>(group, 8, 22, 20, 16, "X：");
  x = Place<TEdit>(group, 30, 18, 80, 20);
  Place<TLabel>(group, 118, 22, 20, 16, "Y：");
  y = Place<TEdit>(group, 140, 18, 80, 20);
  return group;
}

void TFigureForm::PlaceMeasureLabels(Integer left, Integer top, TLabel*& perimeter, TLabel*& area) {
  Place<TLabel>(this, left, top, 40, 16, "周长：");
  perimeter = Place<TLabel>(this, left + 45, top, 100, 16);
  Place<TLabel>(this, left + 150, top, 20, 16, "米");
  Place<TLabel>(this, left, top + 22, 40, 16, "面积：");
  area = Place<TLabel>(this, left + 45, top + 22, 100, 16);
  Place<TLabel>(this, left + 150, top + 22, 50, 16, "平方米");
}

// The controls go back through the reference parameters. The labels are still blank and the button
// has no handler, so the calling form must fill the first and hook the second.
TGroupBox* TFigureForm::PlaceEdgeGroup(const std::string& caption, Integer height, TLabel*& number,
                                       TButton*& next, TLabel*& startX, TLabel*& startY, TLabel*& endX,
                                       TLabel*& endY) {
  auto* group = Place<TGroupBox>(this, 210, 10, 250, height, caption);
  number = Place<TLabel>(group, 10, 20, 100, 16);
  next = Place<TButton>(group, 150, 16, 80, 22, "下一边线");
  auto* start = Place<TGroupBox>(group, 10, 44, 230, 40, "起点:");
  startX = Place<TLabel>(start, 8, 18, 100, 16);
  startY = Place<TLabel>(start, 118, 18, 100, 16);
  auto* end = Place<TGroupBox>(group, 10, 88, 230, 40, "终点:");
  endX = Place<TLabel>(end, 8, 18, 100, 16);
  endY = Place<TLabel>(end, 118, 18, 100, 16);
  return group;
}

void ShowDisplayPoint(TCustomFigure* f, const TFloatPoint& p, TEdit* x, TEdit* y) {
  TFloatPoint d;
  f->ToDisplayPoint(p, d);
  x->SetText(Fixed3(d.X));
  y->SetText(Fixed3(d.Y));
}

// Both boxes are parsed before the conversion, so one bad coordinate throws before the caller's
// assignment and the old point stays whole.
TFloatPoint TypedDisplayPoint(TCustomFigure* f, const TEdit* x, const TEdit* y) {
  TFloatPoint p;
  f->FromDisplayPoint({FormFloat(x), FormFloat(y)}, p);
  return p;
}

// px and py are written only after both boxes have parsed, so a point is not left with one new and
// one old coordinate.
void TakeTypedPoint(TCustomFigure* f, const TEdit* x, const TEdit* y, double& px, double& py) {
  const TFloatPoint p = TypedDisplayPoint(f, x, y);
  px = p.X;
  py = p.Y;
}

TFloatPoint ShowPointLabels(TCustomFigure& figure, const TFloatPoint& p, TLabel* x, TLabel* y) {
  TFloatPoint d;
  figure.ToDisplayPoint(p, d);
  x->SetCaption(Format("X: %1.3f", {d.X}));
  y->SetCaption(Format("Y: %1.3f", {d.Y}));
  return d;
}

void TFigureForm::ColorClick() {
  ColorDialog1->Color = ShapePen.GetColor();
  if (ColorDialog1->Execute()) SetPenColor(TColor(ColorDialog1->Color));
}

// Only records the choice; the figure changes layer later, when the form is applied. With hide set
// the labels are merely invisible, and the caption of L_CurFigureLayer is still read below for the
// chosen name.
void TFigureForm::RunLayerPicker(bool hide) {
  TSelectLayer picker(nullptr, Layers);
  picker.L_curLayer->SetCaption(CurrentLayerName);
  picker.SetLayerIndex(ChosenLayer);
  if (hide)
    for (TLabel* l : {picker.Label1, picker.L_curLayer, picker.Label2, picker.L_CurFigureLayer}) l->Hide();
  if (picker.ShowModal() != mrOk) return;
  ChosenLayer = picker.ChosenIndex;
  if (L_Layer) L_Layer->SetCaption(picker.L_CurFigureLayer->GetCaption());
}

void TFigureForm::LayerClick() { RunLayerPicker(false); }

void TFigureForm::LineStyleClick() {
  TPenStyleDialog dialog(nullptr);
  dialog.PenStyleView1->SetPenStyle(ShapePen.GetStyle());
  if (dialog.ShowModal() != mrOk) return;
  ShapePen.SetStyle(dialog.PenStyleView1->GetPenStyle());
  if (L_PenStyle) L_PenStyle->SetCaption(dialog.PenStyleView1->GetPenStyleName());
}

void TFigureForm::ColorClickOn(TCustomFigure& working) {
  ColorClick();
  working.Pen.SetColor(ShapePen.GetColor());
}

// Loads the working copy's style first, since ShapePen may hold another one. After a cancelled
// dialog the same style is written back, so nothing changes.
void TFigureForm::StyleClickOn(TCustomFigure& working) {
  ShapePen.SetStyle(working.Pen.GetStyle());
  LineStyleClick();
  working.Pen.SetStyle(ShapePen.GetStyle());
}

void TFigureForm::FillClickOn(TCustomFigure& working) {
  ShapeBrush.Assign(working.Brush);
  FillClick();
  working.Brush.Assign(ShapeBrush);
}

// Unlike ApplyCommon, a width that does not parse is simply passed over: the width that came with
// the working copy stays, and the fill and layer steps still run. fillFirst only chooses whether a
// changed fill block is set before or after the layer move.
void TFigureForm::ApplyWorkingCopy(TCustomFigure* figure, TDocView* view, TCustomFigure* working, bool takeWidth,
                                   bool fillFirst) {
  TakeWorkingCopy(figure, view, working);
  Integer w;
  if (takeWidth && E_LineWidth && TryParseInteger(E_LineWidth->GetText(), w)) figure->Pen.SetWidth(w);
  if (fillFirst && FillChanged) figure->SetFillBlock(FillBlock);
  MoveToLayer(figure, ChosenLayer);
  if (!fillFirst && FillChanged) figure->SetFillBlock(FillBlock);
  figure->Changed();
}

void TFigureForm::FillClick() {
  TBrushStyleDialog dialog(nullptr);
  if (auto* block = dynamic_cast<TTxBlock*>(FillBlock)) {
    // The dialog is given its own clone, so the form's block survives a cancel and can be deleted
    // after OK without affecting the dialog. Only a TTxBlock is offered this way, and it opens the
    // dialog on the second tab.
    std::unique_ptr<TDocItem> clone(block->Clone());
    if (auto* copy = dynamic_cast<TTxBlock*>(clone.get())) {
      clone.release();
      dialog.SetFillBlock(copy);
      dialog.PageControl1->SetActivePage(dialog.TabSheet2);
    }
  }
  dialog.BrushStyleView1->SetBrushStyle(ShapeBrush.GetStyle());
  dialog.ColorPicker1->SetColor(ShapeBrush.GetColor());
  if (dialog.ShowModal() != mrOk) return;
  // Set on every OK, even if only the brush was altered, so the block taken from the dialog then
  // replaces the figure's on apply.
  FillChanged = true;
  delete FillBlock;
  FillBlock = dialog.TakeChosenBlock();
  ShapeBrush.SetColor(dialog.ColorPicker1->GetColor());
  ShapeBrush.SetStyle(dialog.BrushStyleView1->GetBrushStyle());
}

}  // namespace kx

namespace kx {

// Does nothing for a figure without an owning set or for a target outside the set's layers; a
// ChosenLayer of -1 therefore leaves the figure where it is.
void MoveToLayer(TCustomFigure* figure, Integer layer) {
  TCustomFigureSet* set = figure->OwnerSet;
  if (!set) return;
  const Integer from = figure->GetLayerIndex();
  if (layer >= 0 && layer < set->LayerCount() && from < set->LayerCount()) set->MoveFigureToLayer(figure, from, layer);
}

// Must run before the form is shown, since ChosenLayer is what the apply step moves the figure to.
// Without an owning set the shown name is blank and Layers is left as it was.
void FillLayerFields(TFigureForm& form, TCustomFigure* figure) {
  std::string name;
  if (TCustomFigureSet* set = figure->OwnerSet) {
    name = set->ShownLayerName(set->GetLayerIndexOf(figure));
    form.Layers = set->ShownLayerNames();
    form.CurrentLayerName = set->ShownLayerName(set->Layers.IndexOfObject(set->CurrentList));
  }
  if (form.L_Layer) form.L_Layer->SetCaption(name);
  // The index is looked up by shown name in the same list the picker displays, so it matches the
  // picker's row numbers.
  form.ChosenLayer = LayerIndexOfName(form.Layers, name);
}

}  // namespace kx
