/*
 * Runs two modal forms, one for a framed figure set and one for a drawing page. In both, a Show
 * function builds the form, copies the figure's values into the controls in display units, waits
 * for OK and parses the texts back into the figure, between setting Updating and calling Changed.
 * The controls are the working state: shapes hold the chosen colours and styles in their brushes
 * and pens, and labels hold the page size. Cancel leaves the figure as it was, but the paper table
 * and the last percent text are global and keep what the page form put there.
 */
#include "drawing/dialogs/PropertyForms.h"

#include <algorithm>
#include <memory>

#include "drawing/Block.h"
#include "drawing/CaptionTree.h"
#include "drawing/FigureDialogHooks.h"
#include "drawing/Page.h"
#include "platform/controls/Dialogs.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// A colour dialog started at Colour; true with the chosen colour on OK.
bool PickColor(TComponent* owner, TColor& colour) {
  TColorDialog dialog(owner);
  dialog.Color = Cardinal(colour);
  if (!dialog.Execute()) return false;
  colour = TColor(dialog.Color);
  return true;
}

// The line-style dialog preset with Style; true with the chosen style on OK.
bool PickPenStyle(TComponent* owner, TPenStyle& style) {
  TPenStyleDialog dialog(owner);
  // The preset has to come before ShowModal, which returns only when the dialog is closed.
  dialog.PenStyleView1->SetPenStyle(style);
  if (dialog.ShowModal() != mrOk) return false;
  style = dialog.PenStyleView1->GetPenStyle();
  return true;
}

void SetColourSwatch(TShape* shape, TLabel* label, TColor colour) {
  shape->Brush.SetColor(colour);
  label->SetCaption(IntToStr(Integer(colour)));
}

// The colour buttons: the colour dialog starts at the swatch's colour, a chosen colour goes to
// the swatch and, as decimal text, to the label.
void PickSwatchColour(TComponent* owner, TShape* swatch, TLabel* label) {
  // The swatch's brush is the value that counts: on OK the Show functions read the brush, never
  // the label's number.
  TColor c = swatch->Brush.GetColor();
  if (PickColor(owner, c)) SetColourSwatch(swatch, label, c);
}

// The line-style buttons: the dialog starts at the shape's pen style, a chosen style goes to the
// shape and its name to the label.
void PickShapePenStyle(TComponent* owner, TShape* shape, TLabel* label) {
  // The dialog works on a copy, so Cancel leaves both the shape and the label untouched.
  TPenStyle s = shape->Pen.GetStyle();
  if (!PickPenStyle(owner, s)) return;
  shape->Pen.SetStyle(s);
  label->SetCaption(PenStyleName(s));
}

// These texts are parsed again on OK, so three decimals is also the precision kept: 12.34567 is
// shown as 12.346 and comes back as 12.346 even when nobody edited it.
std::string Fixed3(double v) { return Format("%1.3f", {v}); }

// A number of a dialog text; EConvertError when it is none.
double Number(const std::string& text) { return StrToFloat(Trim(text)); }

// Reports a bad number through its result where Number throws, because change reactions also meet
// half-typed or empty texts. The Chinese settings are passed explicitly, so the machine's own
// region does not decide the decimal sign.
bool TryNumber(const std::string& text, double& v) { return TryStrToFloat(Trim(text), v, TRegionalSettings::Chinese()); }

// For callers that replace a text while the user is typing, so that the next key goes on at the
// end.
void CaretToEnd(TCustomEdit* edit) { edit->SetSelStart(Integer(edit->GetText().size())); }

}  // namespace

// ---- block and child set ----

TP_Item::TP_Item(TComponent* owner) : TDrawDialog(owner, "定义图块属性", 360, 330) {
  Button2 = Place<TButton>(this, 12, 10, 60, 23, "图层");
  L_Layer = Place<TLabel>(this, 82, 14, 150, 15);
  auto* origin = Place<TGroupBox>(this, 10, 40, 340, 50, "原点：");
  Place<TLabel>(origin, 10, 22, 20, 15, "X:");
  E_ydx = Place<TEdit>(origin, 30, 18, 120, 21);
  Place<TLabel>(origin, 170, 22, 20, 15, "Y:");
  E_ydy = Place<TEdit>(origin, 190, 18, 120, 21);
  Place<TLabel>(this, 12, 103, 30, 15, "长：");
  E_Width = Place<TEdit>(this, 42, 100, 100, 21);
  Place<TLabel>(this, 146, 103, 20, 15, "米");
  Place<TLabel>(this, 182, 103, 30, 15, "宽：");
  E_Height = Place<TEdit>(this, 212, 100, 100, 21);
  Place<TLabel>(this, 316, 103, 20, 15, "米");
  Place<TLabel>(this, 12, 133, 70, 15, "旋转角度：");
  E_Xzjd = Place<TEdit>(this, 82, 130, 60, 21);
  auto* frame = Place<TGroupBox>(this, 10, 160, 340, 100, "边框:");
  Button1 = Place<TButton>(frame, 10, 20, 60, 23, "颜色");
  Shape2 = Place<TShape>(frame, 80, 22, 30, 18);
  L_PenColor = Place<TLabel>(frame, 118, 24, 90, 15);
  Button3 = Place<TButton>(frame, 10, 48, 60, 23, "线型");
  L_PenStyle = Place<TLabel>(frame, 80, 52, 100, 15);
  Place<TLabel>(frame, 200, 52, 40, 15, "线宽：");
  E_LineWidth = Place<TEdit>(frame, 240, 48, 60, 21);
  Button4 = Place<TButton>(frame, 10, 74, 80, 23, "定义填充");
  Shape1 = Place<TShape>(this, 250, 130, 30, 18);
  Shape1->SetVisible(false);
  L_HandleLabel = Place<TLabel>(this, 200, 14, 40, 15, "标识：");
  L_Handle = Place<TLabel>(this, 240, 14, 100, 15);
  L_HandleLabel->SetVisible(false);
  L_Handle->SetVisible(false);
  B_ok = OkButton(90, 280);
  B_cancel = CancelButton(200, 280);
  Button1->OnClick = [this](TObject*) { ColorClick(); };
  Button3->OnClick = [this](TObject*) { PenStyleClick(); };
  Button4->OnClick = [this](TObject*) { FillClick(); };
  Button2->OnClick = [this](TObject*) { LayerClick(); };
}

// Colour and line style live in different shapes: the pen colour is Shape2's brush colour, while
// the pen style sits on the pen of the invisible Shape1. ShowFramedSetProperties fills and reads
// them the same way.
void TP_Item::ColorClick() { PickSwatchColour(this, Shape2, L_PenColor); }

void TP_Item::PenStyleClick() { PickShapePenStyle(this, Shape1, L_PenStyle); }

void TP_Item::FillClick() {
  const auto& choose = FigureDialogHooks().RunFillDialog;
  if (!choose) return;
  TFillChoice fill;
  // Only a style and a colour are taken over below, so the library page is not offered.
  fill.HideLibrary = true;
  fill.Style = Shape1->Brush.GetStyle();
  fill.Color = Shape1->Brush.GetColor();
  const bool ok = choose(fill);
  delete fill.Block;  // the block properties keep no custom fill
  if (!ok) return;
  Shape1->Brush.SetColor(fill.Color);
  Shape1->Brush.SetStyle(fill.Style);
}

void TP_Item::LayerClick() {
  const auto& select = FigureDialogHooks().SelectLayer;
  // LayerList stays empty for a set without an owner, and then there is no layer to choose.
  if (!select || LayerList.empty()) return;
  TLayerChoice choice;
  choice.Layers = LayerList;
  choice.CurrentLayerName = CurrentLayerName;
  choice.Index = LayerIndex;
  if (!select(choice)) return;
  // The choice is only remembered here; the set changes its layer when the whole form is
  // confirmed.
  LayerIndex = choice.Index;
  L_Layer->SetCaption(choice.ChosenName);
}

// The view may be null, in which case no undo step is saved. The form has no owner, so the
// unique_ptr is what frees it on each way out.
void ShowFramedSetProperties(TFramedFigureSet* set, TDocView* view, bool childSet) {
  auto form = std::make_unique<TP_Item>(nullptr);
  if (childSet) {
    form->SetCaption("定义子图形属性");
    // Hiding the line-style and fill controls does not drop their values: Shape1 still carries the
    // set's own pen style and brush, and OK writes them back unchanged.
    form->Button4->SetVisible(false);
    form->L_PenStyle->SetVisible(false);
    form->Button3->SetVisible(false);
  }
  form->L_Handle->SetCaption(ObjectIdentityText(set));
  form->Shape1->Pen.SetStyle(set->Pen.GetStyle());
  form->Shape1->Brush.Assign(set->Brush);
  SetColourSwatch(form->Shape2, form->L_PenColor, set->Pen.GetColor());
  form->L_PenStyle->SetCaption(PenStyleName(set->Pen.GetStyle()));
  TFloatPoint d;
  set->ToDisplayPoint(set->Origin, d);
  form->E_ydx->SetText(Fixed3(d.X));
  form->E_ydy->SetText(Fixed3(d.Y));
  // The set keeps its size without the scale, which is multiplied in here and divided out again on
  // OK. A width of 50 at scale 2 is shown as the display length of 100, and that text gives 50
  // again.
  form->E_Width->SetText(Fixed3(set->ToDisplayLength(set->GetScale() * set->GetWidth())));
  form->E_Height->SetText(Fixed3(set->ToDisplayLength(set->GetScale() * set->GetHeight())));
  // The angle is shown in whole degrees, so confirming the form stores the rounded value: 12.6
  // opens as 13 and OK writes 13.
  form->E_Xzjd->SetText(Format("%d", {Integer(Round(set->Angle))}));
  form->E_LineWidth->SetText(IntToStr(set->Pen.GetWidth()));
  if (set->OwnerSet) {
    const TCustomFigureSet& owner = *set->OwnerSet;
    const std::string layer = owner.ShownLayerName(owner.GetLayerIndexOf(set));
    form->L_Layer->SetCaption(layer);
    form->LayerList = owner.ShownLayerNames();
    // This is the layer the owner is currently working on; the preselected LayerIndex is that of
    // the layer the set itself lies on, and the two can differ.
    form->CurrentLayerName = owner.ShownLayerName(owner.Layers.IndexOfObject(owner.CurrentList));
    form->LayerIndex = LayerIndexOfName(form->LayerList, layer);
  }
  if (form->ShowModal() != mrOk) return;
  // Saved after OK and before the first assignment, so that Cancel leaves no undo step and the
  // step holds the old state.
  if (view) view->SaveUndo(2);
  set->Updating = true;
  set->Pen.SetColor(form->Shape2->Brush.GetColor());
  set->Pen.SetStyle(form->Shape1->Pen.GetStyle());
  set->Brush.Assign(form->Shape1->Brush);
  // Number throws on the first text that is no number, and what was assigned before it stays. With
  // a bad width text the colour, style, brush and origin are the new ones, while width, height,
  // angle, line width and layer keep their old values.
  try {
    TFloatPoint o;
    set->FromDisplayPoint({Number(form->E_ydx->GetText()), Number(form->E_ydy->GetText())}, o);
    set->Origin = o;
    set->SetWidth(set->FromDisplayLength(Number(form->E_Width->GetText())) / set->GetScale());
    set->SetHeight(set->FromDisplayLength(Number(form->E_Height->GetText())) / set->GetScale());
    set->Angle = Number(form->E_Xzjd->GetText());
    Integer w;
    // A text that is no whole number gives a line width of 1 instead of an exception, so the layer
    // step below still runs.
    set->Pen.SetWidth(TryStrToInt(Trim(form->E_LineWidth->GetText()), w) ? w : 1);
    if (set->OwnerSet && form->LayerIndex >= 0)
      set->OwnerSet->MoveFigureToLayer(set, set->GetLayerIndex(), form->LayerIndex);
  } catch (const Exception&) {
  }
  // Also reached after a failed conversion, so the set does not stay in its updating state. The
  // single Changed then stands for all the assignments above.
  set->Updating = false;
  set->Changed();
}

// ---- page ----

TPaperSizeTable PaperSizeTable;
std::string LastPercentText = "100";

// The start values are written before any handler is attached, so building the form sets off none
// of its change reactions. ShowPageProperties fills the controls later, with the reactions live,
// and its order of steps depends on that.
TP_TxFigureSet::TP_TxFigureSet(TComponent* owner) : TDrawDialog(owner, "定义图形属性", 420, 360) {
  PageControl1 = Place<TPageControl>(this, 8, 8, 404, 300);
  auto page = [this](const char* caption) {
    auto* t = new TTabSheet(this);
    t->SetPageControl(PageControl1);
    t->SetCaption(caption);
    return t;
  };
  PaperPage = page("图纸设置");
  GridPage = page("网格设置");
  HiddenPage = page("背景色");
  // The tab is not offered, yet its edits are in use: E_Width and E_Height drive SizeChange, and
  // E_ydx and E_ydy carry the base point from opening to OK.
  HiddenPage->SetTabVisible(false);

  Shape1 = Place<TShape>(PaperPage, 10, 10, 40, 20);
  Button1 = Place<TButton>(PaperPage, 60, 8, 70, 23, "背景色");
  auto* paper = Place<TGroupBox>(PaperPage, 8, 38, 380, 80, "图纸");
  CB_Type = Place<TComboBox>(paper, 10, 20, 170, 21);
  CB_Type->Style = csDropDownList;
  // The order must match the rows of PaperSizeTable.Sizes and the PaperType stored in the page:
  // entry 2 is A4, and entry 4 is the custom size, which PaperTypeChange treats on its own.
  for (const char* t : {"A2 42 × 59.4  厘米", "A3 29.7 × 42  厘米", "A4 21 × 29.7  厘米", "B5 18.2 × 25.7  厘米", "自定义"})
    CB_Type->Items().Add(t);
  RB_Horizontal = Place<TRadioButton>(paper, 200, 20, 60, 19, "横向");
  RB_Vertical = Place<TRadioButton>(paper, 270, 20, 60, 19, "纵向");
  LB_DisplayWidth = Place<TLabel>(paper, 10, 52, 70, 15);
  Place<TLabel>(paper, 80, 52, 20, 15, "×");
  LB_DisplayHeight = Place<TLabel>(paper, 100, 52, 70, 15);
  Place<TLabel>(paper, 170, 52, 40, 15, "厘米");
  auto* site = Place<TGroupBox>(PaperPage, 8, 124, 380, 70, "实际场地");
  Lb_FactWidth = Place<TLabel>(site, 10, 20, 70, 15);
  Place<TLabel>(site, 80, 20, 20, 15, "×");
  Lb_FactHeight = Place<TLabel>(site, 100, 20, 70, 15);
  Place<TLabel>(site, 170, 20, 20, 15, "米");
  Place<TLabel>(site, 10, 44, 40, 15, "周长：");
  L_Zc = Place<TLabel>(site, 50, 44, 80, 15);
  Place<TLabel>(site, 130, 44, 20, 15, "米");
  Place<TLabel>(site, 190, 44, 40, 15, "面积：");
  L_Mj = Place<TLabel>(site, 230, 44, 90, 15);
  Place<TLabel>(site, 320, 44, 50, 15, "平方米");
  auto* ratio = Place<TGroupBox>(PaperPage, 8, 200, 180, 50, "比例尺");
  Place<TLabel>(ratio, 10, 22, 20, 15, "1：");
  SE_Percent = Place<TSpinEdit>(ratio, 30, 18, 120, 21);
  SE_Percent->MinValue = 1;
  SE_Percent->MaxValue = 1000000;
  SE_Percent->SetValue(100);
  Place<TLabel>(PaperPage, 200, 222, 70, 15, "缩放系数：");
  E_Scale = Place<TEdit>(PaperPage, 270, 218, 100, 21);
  E_Scale->SetEnabled(false);
  E_Scale->SetReadOnly(true);

  CK_ShowGrid = Place<TCheckBox>(GridPage, 10, 10, 120, 19, "显示网格线");
  B_GridPenStyle = Place<TButton>(GridPage, 10, 40, 60, 23, "线型");
  L_PenStyle = Place<TLabel>(GridPage, 80, 44, 100, 15);
  B_GridPenColor = Place<TButton>(GridPage, 10, 70, 60, 23, "颜色");
  Shape2 = Place<TShape>(GridPage, 80, 72, 40, 18);
  L_PenColor = Place<TLabel>(GridPage, 130, 74, 100, 15);
  auto* spacing = Place<TGroupBox>(GridPage, 8, 104, 380, 60, "网格线间距");
  Place<TLabel>(spacing, 10, 26, 30, 15, "X轴：");
  E_GridWidth = Place<TSpinEdit>(spacing, 40, 22, 100, 21);
  Place<TLabel>(spacing, 190, 26, 30, 15, "Y轴：");
  E_GridHeight = Place<TSpinEdit>(spacing, 220, 22, 100, 21);
  for (TSpinEdit* e : {E_GridWidth, E_GridHeight}) {
    e->MinValue = 1;
    e->MaxValue = 40;
    e->SetValue(11);
  }

  E_Width = Place<TEdit>(HiddenPage, 10, 10, 100, 21);
  E_Height = Place<TEdit>(HiddenPage, 10, 40, 100, 21);
  BaseGroup = Place<TGroupBox>(HiddenPage, 120, 10, 200, 70, "基点：");
  BaseGroup->SetVisible(false);
  E_ydx = Place<TEdit>(BaseGroup, 10, 18, 100, 21);
  E_ydy = Place<TEdit>(BaseGroup, 10, 42, 100, 21);
  B_ok = OkButton(110, 320);
  B_cancel = CancelButton(230, 320);

  PageControl1->SetActivePage(PaperPage);
  // The text is global, so each new form resets it; otherwise a rejected percent could fall back
  // to one typed in an earlier form.
  LastPercentText = SE_Percent->GetText();
  ScaleValue = 1.0;

  CK_ShowGrid->OnClick = [this](TObject*) { ShowGridClick(); };
  E_GridWidth->OnChange = [this](TObject*) { GridSpacingChange(E_GridWidth, GridWidth); };
  E_GridHeight->OnChange = [this](TObject*) { GridSpacingChange(E_GridHeight, GridHeight); };
  B_GridPenColor->OnClick = [this](TObject*) { GridPenColorClick(); };
  B_GridPenStyle->OnClick = [this](TObject*) { GridPenStyleClick(); };
  Button1->OnClick = [this](TObject*) { PageColorClick(); };
  E_Width->OnChange = [this](TObject*) { SizeChange(); };
  E_Height->OnChange = [this](TObject*) { SizeChange(); };
  E_Scale->OnChange = [this](TObject*) { ScaleChange(); };
  SE_Percent->OnChange = [this](TObject*) { PercentChange(); };
  RB_Horizontal->OnClick = [this](TObject*) { OrientationClick(); };
  RB_Vertical->OnClick = [this](TObject*) { OrientationClick(); };
  CB_Type->OnChange = [this](TObject*) { PaperTypeChange(); };
}

// With the grid off the edits are blanked, but GridWidth and GridHeight keep the spacings for
// switching it on again. GridSpacingChange returns on an empty text, so blanking cannot overwrite
// them.
void TP_TxFigureSet::ShowGridClick() {
  const bool on = CK_ShowGrid->GetChecked();
  for (TControl* c : std::initializer_list<TControl*>{B_GridPenStyle, B_GridPenColor, E_GridWidth, E_GridHeight})
    c->SetEnabled(on);
  for (TSpinEdit* e : {E_GridWidth, E_GridHeight}) e->SetColor(on ? clWindow : clBtnFace);
  // The texts are written from copies: each edit's change reaction may store into the fields.
  const double w = GridWidth, h = GridHeight;
  E_GridWidth->SetText(on ? FormatFloat("#.#", w) : std::string());
  E_GridHeight->SetText(on ? FormatFloat("#.#", h) : std::string());
}

// Allows one decimal. With 2.5 stored, typing 2.55 leaves two digits behind the point (4 - 1 - 1 =
// 2) and the text goes back to 2.5; 2.x is no number and goes back too.
void TP_TxFigureSet::GridSpacingChange(TSpinEdit* edit, double& stored) {
  const std::string text = edit->GetText();
  const size_t point = text.find('.');
  // A text without a point is neither checked nor stored. OK reads the edit itself, so a whole
  // spacing such as 3 still reaches the page. A restored whole value also stops here if writing it
  // fires the change event again.
  if (text.empty() || text == "." || point == std::string::npos) return;
  double v;
  if (TryNumber(text, v)) {
    if (text.size() - point - 1 > 1) {
      edit->SetText(FormatFloat("#.#", stored));
      CaretToEnd(edit);
    }
    // Read from the edit once more, because the text may just have been replaced above.
    if (TryNumber(edit->GetText(), v)) stored = v;
  } else {
    edit->SetText(FormatFloat("#.#", stored));
    CaretToEnd(edit);
  }
}

// When the form is filled the width is written before the height, so a first call can find no
// height yet and leaves the labels alone. 200 by 100 gives a perimeter of 600 and an area of
// 20000.
void TP_TxFigureSet::SizeChange() {
  double w, h;
  if (!TryNumber(E_Width->GetText(), w) || !TryNumber(E_Height->GetText(), h)) return;
  L_Zc->SetCaption(FormatFloat("#.##", 2 * (w + h)));
  L_Mj->SetCaption(FormatFloat("#.##", w * h));
}

void TP_TxFigureSet::ScaleChange() {
  double v;
  if (TryNumber(E_Scale->GetText(), v)) ScaleValue = v;
}

void TP_TxFigureSet::UpdateFactSize(bool totals) {
  double percent, dw, dh;
  if (!TryNumber(SE_Percent->GetText(), percent) || !TryNumber(LB_DisplayWidth->GetCaption(), dw) ||
      !TryNumber(LB_DisplayHeight->GetCaption(), dh))
    return;
  // Centimetres on paper times the scale are centimetres on the site, and the division by 100
  // makes them metres: 42 × 29.7 at 1:500 gives 210 × 148.5, with a perimeter of 717 and an area
  // of 31185.
  const double fw = percent * dw / 100, fh = percent * dh / 100;
  Lb_FactWidth->SetCaption(FloatToStr(fw));
  Lb_FactHeight->SetCaption(FloatToStr(fh));
  // Exchanging width and height changes neither their sum nor their product, so OrientationClick
  // asks for no totals.
  if (!totals) return;
  L_Zc->SetCaption(FormatFloat("#.##", 2 * (fw + fh)));
  L_Mj->SetCaption(FormatFloat("#.##", fw * fh));
}

// The scale has to be whole: a point brings back the last accepted text, so 12. turns into 12
// again. An empty text counts as accepted, and UpdateFactSize then leaves the labels as they are.
void TP_TxFigureSet::PercentChange() {
  const std::string text = SE_Percent->GetText();
  if (text.find('.') != std::string::npos) {
    SE_Percent->SetText(LastPercentText);
    CaretToEnd(SE_Percent);
    return;
  }
  LastPercentText = text;
  UpdateFactSize(true);
}

// Exchanges the two labels without asking which button is checked, so it must run once for each
// real change of direction.
void TP_TxFigureSet::OrientationClick() {
  const std::string w = LB_DisplayWidth->GetCaption();
  LB_DisplayWidth->SetCaption(LB_DisplayHeight->GetCaption());
  LB_DisplayHeight->SetCaption(w);
  UpdateFactSize(false);
}

void TP_TxFigureSet::PaperTypeChange() {
  const Integer type = CB_Type->GetItemIndex();
  if (type < 0 || type > 4) return;
  if (type == 4) {
    auto size = std::make_unique<TF_InputSize>(this);
    if (size->ShowModal() != mrOk) {
      // Cancel clears the custom size and puts the list back on the last accepted type. LastIndex
      // is shared by all page forms and moves on only further down, once a size is settled.
      PaperSizeTable.Sizes[4][0] = PaperSizeTable.Sizes[4][1] = 0;
      CB_Type->SetItemIndex(PaperSizeTable.LastIndex);
      return;
    }
    double a = 0, b = 0;
    TryNumber(size->Edit_Width->GetText(), a);
    TryNumber(size->Edit_Height->GetText(), b);
    // The longer side goes first, whichever way it was typed: 20 and 30 are stored as 30, 20 and
    // shown as 30 × 20 when 横向 is checked, as 20 × 30 when it is not.
    PaperSizeTable.Sizes[4][0] = float(std::max(a, b));
    PaperSizeTable.Sizes[4][1] = float(std::min(a, b));
  }
  PaperSizeTable.LastIndex = type;
  std::string first = FormatFloat("#.###", PaperSizeTable.Sizes[type][0]);
  std::string second = FormatFloat("#.###", PaperSizeTable.Sizes[type][1]);
  if (!RB_Horizontal->GetChecked()) std::swap(first, second);
  LB_DisplayWidth->SetCaption(first);
  LB_DisplayHeight->SetCaption(second);
  UpdateFactSize(true);
}

void TP_TxFigureSet::GridPenColorClick() { PickSwatchColour(this, Shape2, L_PenColor); }

void TP_TxFigureSet::GridPenStyleClick() { PickShapePenStyle(this, Shape2, L_PenStyle); }

void TP_TxFigureSet::PageColorClick() {
  TColor c = Shape1->Brush.GetColor();
  if (PickColor(this, c)) Shape1->Brush.SetColor(c);
}

// Unlike the form of a framed set, this one takes no view and saves no undo step.
void ShowPageProperties(TTxFigureSet* page) {
  auto form = std::make_unique<TP_TxFigureSet>(nullptr);
  form->Shape1->Brush.SetColor(page->PageColor);
  form->Shape2->Pen.SetStyle(page->GridPen.GetStyle());
  SetColourSwatch(form->Shape2, form->L_PenColor, page->GridPen.GetColor());
  form->L_PenStyle->SetCaption(PenStyleName(page->GridPen.GetStyle()));
  form->E_ydx->SetText(Fixed3(page->ToDisplayLength(page->BaseX)));
  form->E_ydy->SetText(Fixed3(page->ToDisplayLength(page->BaseY)));
  const double w = page->GetWidth(), h = page->GetHeight();
  form->E_Width->SetText(Fixed3(page->ToDisplayLength(w)));
  form->E_Height->SetText(Fixed3(page->ToDisplayLength(h)));
  form->E_Scale->SetText(FormatFloat("##.#####", page->Scale));
  form->SE_Percent->SetValue(page->ScaleDenominator);
  // The scale, direction and paper type are set before the size labels. If setting them runs a
  // reaction that computes or swaps sizes, its results are overwritten by the captions written
  // below.
  form->RB_Horizontal->SetChecked(page->Landscape);
  form->RB_Vertical->SetChecked(!page->Landscape);
  form->CB_Type->SetItemIndex(page->PaperType);
  // The reverse of UpdateFactSize: a site width of 210 metres at 1:500 is 210 * 100 / 500 = 42
  // centimetres of paper.
  const double percent = page->ScaleDenominator;
  form->LB_DisplayWidth->SetCaption(FormatFloat("#.#", page->ToDisplayLength(w) * 100 / percent));
  form->LB_DisplayHeight->SetCaption(FormatFloat("#.#", page->ToDisplayLength(h) * 100 / percent));
  form->Lb_FactWidth->SetCaption(FormatFloat("#.#", page->ToDisplayLength(w)));
  form->Lb_FactHeight->SetCaption(FormatFloat("#.#", page->ToDisplayLength(h)));
  form->L_Zc->SetCaption(FormatFloat("#.##", 2 * (w + h)));
  form->L_Mj->SetCaption(FormatFloat("#.##", w * h));
  // Must come before the checkbox is set, because ShowGridClick writes the two spacing texts from
  // these fields. When the grid is visible, that click reaction is the only thing here that fills
  // them.
  form->GridWidth = page->ToDisplayLength(page->GridX);
  form->GridHeight = page->ToDisplayLength(page->GridY);
  form->CK_ShowGrid->SetChecked(page->GridVisible);
  // A new checkbox is already unchecked, so setting it to false need not run the click reaction;
  // the direct call makes sure that the grid controls are blanked and disabled.
  if (!form->CK_ShowGrid->GetChecked()) form->ShowGridClick();
  if (form->ShowModal() != mrOk) return;
  page->Updating = true;
  page->PageColor = form->Shape1->Brush.GetColor();
  try {
    page->BaseX = page->FromDisplayLength(Number(form->E_ydx->GetText()));
    page->BaseY = page->FromDisplayLength(Number(form->E_ydy->GetText()));
    // The size comes from the labels, which follow paper type, direction and percent, and not from
    // the edits on the hidden tab.
    page->SetWidth(page->FromDisplayLength(Number(form->Lb_FactWidth->GetCaption())));
    page->SetHeight(page->FromDisplayLength(Number(form->Lb_FactHeight->GetCaption())));
    page->GridVisible = form->CK_ShowGrid->GetChecked();
    page->ScaleDenominator = form->SE_Percent->GetValue();
    page->Landscape = form->RB_Horizontal->GetChecked();
    page->PaperType = form->CB_Type->GetItemIndex();
    // With the grid off both spacing texts are empty, and Number would throw on them and skip the
    // scale below. Skipping the block also keeps the page's old spacing and pen for the next time
    // the grid is shown.
    if (page->GridVisible) {
      page->GridX = page->FromDisplayLength(Number(form->E_GridWidth->GetText()));
      page->GridY = page->FromDisplayLength(Number(form->E_GridHeight->GetText()));
      page->GridPen.SetColor(form->Shape2->Brush.GetColor());
      page->GridPen.SetStyle(form->Shape2->Pen.GetStyle());
    }
    double s = Number(form->E_Scale->GetText());
    const double pw = page->GetWidth(), ph = page->GetHeight();
    // Keeps the scaled sides between 100 and 10000. A page of 20000 × 5000 at scale 1 gets 0.5.
    // The lower limits are tested last and win on a very long page: 200000 × 1000 first gets 0.05,
    // which makes the short side 50, and so ends at 0.1.
    if (pw * s > 10000) s = 10000 / pw;
    if (ph * s > 10000) s = 10000 / ph;
    if (pw * s < 100) s = 100 / pw;
    if (ph * s < 100) s = 100 / ph;
    page->Scale = s;
  } catch (const Exception&) {
  }
  page->Updating = false;
  page->Changed();
  // The views are told last, when Updating is off again and Changed has run; a page without a
  // document has no views to tell.
  if (page->Document) page->Document->UpdateAllViews(nullptr, uhPageChanged, nullptr);
}

}  // namespace kx
