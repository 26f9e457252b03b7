/*
 * Edits a dimension line made of a chain of segments, one segment on show at a time. Segment boxes
 * and the rotation angle write into the working copy as they change, while the font, pen, arrow
 * and mark settings wait in the form until OK. SegmentIndex selects the segment that the handlers
 * write to, and Filling silences them while code sets the boxes. ShowArrowLineProperties presets
 * the form and, on OK, takes the working copy first and then applies the waiting settings.
 */
#include "figures/forms/ArrowLineForm.h"

#include "figures/FigureKind.h"
#include "figures/dialogs/MyFontDialog.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

TP_Arrowbz::TP_Arrowbz(TComponent* owner, TCustomArrowLine* workingCopy)
    : TPointsForm(owner, "定义标注属性", fcColor | fcLayer | fcStyle | fcWidth, 560, 470), Working(workingCopy) {
  L_Handle = HiddenIdentity(Working.get(), 420);
  Button7 = Place<TButton>(this, 10, 130, 60, 22, "字体");
  Button7->OnClick = [this](TObject*) { RunFontDialog(FormFont); };
  E_Xzjd = LabelledEdit(this, 10, 160, "旋转角度：");
  RG_Bzlx = Group(10, 186, 180, 44, "标注类型：", {"箭头", "斜线"});
  RG_Bzlx->Columns = 2;
  E_ArrowLength = LabelledEdit(this, 10, 236, "标注长度：");
  E_Arrowjd = LabelledEdit(this, 10, 262, "标注角度：");
  E_BzLineWidth = LabelledEdit(this, 10, 288, "标注线宽：");
  CK_FillArrow = Place<TCheckBox>(this, 10, 314, 80, 20, "实箭头");
  L_LineCount = Place<TLabel>(this, 10, 340, 180, 16);
  GroupBox1 = Place<TGroupBox>(this, 200, 10, 350, 400, "标注线集：");
  L_LineIndex = Place<TLabel>(GroupBox1, 10, 20, 120, 16);
  Button4 = Place<TButton>(GroupBox1, 200, 16, 80, 22, "下一边线");
  auto* start = Place<TGroupBox>(GroupBox1, 10, 44, 330, 40, "起点:");
  L_qdx = Place<TLabel>(start, 10, 18, 140, 16);
  L_qdy = Place<TLabel>(start, 170, 18, 140, 16);
  auto* end = Place<TGroupBox>(GroupBox1, 10, 88, 330, 40, "终点:");
  L_zdx = Place<TLabel>(end, 10, 18, 140, 16);
  L_zdy = Place<TLabel>(end, 170, 18, 140, 16);
  E_Text = LabelledEdit(GroupBox1, 10, 136, "标注：");
  RG_TextAlign = Group(10, 162, 330, 44, "标注位置：", {"线上", "线中", "线下"});
  // The group is moved from the form into GroupBox1, and its bounds are set again because they now
  // count from the new parent.
  RG_TextAlign->SetParent(GroupBox1);
  RG_TextAlign->SetBounds(10, 162, 330, 44);
  RG_TextAlign->Columns = 3;
  Place<TLabel>(GroupBox1, 10, 216, 80, 16, "标注位置：");
  TrackBar1 = Place<TTrackBar>(GroupBox1, 90, 212, 200, 24);
  TrackBar1->SetMin(0);
  TrackBar1->SetMax(10);
  E_QdL1 = LabelledEdit(GroupBox1, 10, 244, "起点长度1：");
  E_QdL2 = LabelledEdit(GroupBox1, 10, 270, "起点长度2：");
  E_ZdL1 = LabelledEdit(GroupBox1, 10, 296, "终点长度1：");
  E_ZdL2 = LabelledEdit(GroupBox1, 10, 322, "终点长度2：");

  Button4->OnClick = [this](TObject*) { ShowNextSegment(); };
  E_QdL1->OnChange = [this](TObject*) { LengthChange(E_QdL1, StartLength(1)); };
  E_QdL2->OnChange = [this](TObject*) { LengthChange(E_QdL2, StartLength(2)); };
  // The segment is looked up each time a handler runs, so the handlers follow SegmentIndex. A
  // negative index becomes a huge size_t and fails the test, as does any index into an empty list.
  auto seg = [this]() -> TBzLineData* {
    return size_t(SegmentIndex) < Working->Segments.size() ? &Working->Segments[size_t(SegmentIndex)] : nullptr;
  };
  E_ZdL1->OnChange = [this, seg](TObject*) {
    if (TBzLineData* s = seg()) LengthChange(E_ZdL1, &s->EndLen1);
  };
  E_ZdL2->OnChange = [this, seg](TObject*) {
    if (TBzLineData* s = seg()) LengthChange(E_ZdL2, &s->EndLen2);
  };
  E_Text->OnChange = [this, seg](TObject*) {
    TBzLineData* s = seg();
    if (!s || Filling) return;
    // The text "<>" stands for the automatic text and leaves the stored text in place; any other
    // entry, even an empty one, becomes the segment's own text.
    if (SameText(E_Text->GetText(), "<>")) {
      s->AutoText = true;
    } else {
      s->AutoText = false;
      SetWholeTextUtf8(s->Text, s->TextW, E_Text->GetText());
    }
  };
  RG_TextAlign->OnClick = [this, seg](TObject*) {
    if (TBzLineData* s = seg(); s && !Filling) s->TextAlign = RG_TextAlign->GetItemIndex();
  };
  TrackBar1->OnChange = [this, seg](TObject*) {
    // The bar's steps 0 to 10 stand for positions 0.0 to 1.0 in tenths, so step 3 stores 0.3.
    if (TBzLineData* s = seg(); s && !Filling) s->TextPos = TrackBar1->GetPosition() / 10.0;
  };
  E_Xzjd->OnChange = [this](TObject*) {
    double a;
    if (!Filling && TryParseFloat(E_Xzjd->GetText(), a)) Working->SetAngle(a);
  };
  RG_Bzlx->OnClick = [this](TObject*) { MarkTypeClick(); };

  // Starting on the last segment makes ShowNextSegment wrap round to the first. With no segments
  // the index goes from -1 to 0 and ShowSegment returns at once.
  SegmentIndex = Integer(Working->Segments.size()) - 1;
  L_LineCount->SetCaption(Format("共有 %d 条标注线", {Integer(Working->Segments.size())}));
  ShowNextSegment();
}

void TP_Arrowbz::ShowNextSegment() {
  SegmentIndex = SegmentIndex + 1 < Integer(Working->Segments.size()) ? SegmentIndex + 1 : 0;
  ShowSegment();
}

// Neighbouring segments share the lengths at their common point: past the first segment, the start
// lengths are the end lengths of the one before. With SegmentIndex 2, StartLength(1) points to
// Segments[1].EndLen1, so an edit here also shows as that segment's end length.
double* TP_Arrowbz::StartLength(Integer which) {
  std::vector<TBzLineData>& s = Working->Segments;
  if (size_t(SegmentIndex) >= s.size()) return nullptr;
  if (SegmentIndex == 0) return which == 1 ? &s[0].StartLen1 : &s[0].StartLen2;
  TBzLineData& before = s[size_t(SegmentIndex - 1)];
  return which == 1 ? &before.EndLen1 : &before.EndLen2;
}

// Reverses the conversion in ShowSegment: lengths are stored unscaled and shown scaled. At a scale
// of 2 a stored 3 shows as 6, and typing 8 stores 4, when display and drawing units are equal.
void TP_Arrowbz::LengthChange(TEdit* edit, double* field) {
  double v;
  if (Filling || !field || !TryParseFloat(edit->GetText(), v)) return;
  *field = Working->FromDisplayLength(v) / Working->GetScale();
}

void TP_Arrowbz::ShowSegment() {
  if (size_t(SegmentIndex) >= Working->Segments.size()) return;
  const TBzLineData& s = Working->Segments[size_t(SegmentIndex)];
  Filling = true;
  L_LineIndex->SetCaption(Format("第 %d 段标注", {SegmentIndex + 1}));
  ShowPointLabels(*Working, Working->SegmentStart(size_t(SegmentIndex)), L_qdx, L_qdy);
  ShowPointLabels(*Working, Working->SegmentEnd(size_t(SegmentIndex)), L_zdx, L_zdy);
  RG_TextAlign->SetItemIndex(s.TextAlign);
  auto show = [&](TEdit* e, double v) { e->SetText(Fixed3(Working->ToDisplayLength(Working->GetScale() * v))); };
  show(E_QdL1, *StartLength(1));
  show(E_QdL2, *StartLength(2));
  show(E_ZdL1, s.EndLen1);
  show(E_ZdL2, s.EndLen2);
  E_Text->SetText(s.AutoText ? "<>" : WholeTextUtf8(s.Text, s.TextW));
  TrackBar1->SetPosition(Integer(Round(10 * s.TextPos)));
  Filling = false;
}

// Changing the mark type replaces the angle and line width boxes with that type's defaults: 10 and
// 1 for arrows, 45 and 2 for slashes. The Filling test keeps the preset of the type from doing
// this to the figure's own values.
void TP_Arrowbz::MarkTypeClick() {
  if (Filling) return;
  const bool arrows = RG_Bzlx->GetItemIndex() == 0;
  E_Arrowjd->SetText(arrows ? "10" : "45");
  E_BzLineWidth->SetText(arrows ? "1" : "2");
}

void ShowArrowLineProperties(TCustomArrowLine* f, TDocView* view) {
  auto* clone = dynamic_cast<TCustomArrowLine*>(f->Clone());
  if (!clone) return;
  // This comes before the form is built, because the constructor already converts and shows the
  // first segment through the clone.
  clone->OwnerSet = f->OwnerSet;
  TP_Arrowbz form(nullptr, clone);
  const double k = f->GetScale();
  form.FormFont.Assign(&f->Font);
  form.FormFont.Height = f->Font.Height * k;
  // ShowSegment ends by clearing Filling, so it must not be called between here and the line that
  // clears the flag.
  form.Filling = true;
  form.L_Handle->SetCaption(FigureIdentity(f));
  form.FillCommon(f);
  form.CK_FillArrow->SetChecked(f->FilledArrows);
  form.E_Xzjd->SetText(Format("%1.1f", {f->Angle}));
  form.RG_Bzlx->SetItemIndex(f->UseArrows ? 0 : 1);
  form.E_ArrowLength->SetText(Fixed3(f->ToDisplayLength(k * f->ArrowLength)));
  form.E_Arrowjd->SetText(Format("%1.1f", {f->ArrowAngle / kRadPerDeg}));
  form.E_BzLineWidth->SetText(IntToStr(f->MarkLineWidth));
  form.E_LineWidth->SetText(IntToStr(f->Pen.GetWidth()));
  FillLayerFields(form, f);
  form.Filling = false;
  if (form.ShowModal() != mrOk) return;
  // The clone still carries the old font, pen and arrow settings, so the form's values must be
  // assigned after it is taken, or they would be overwritten.
  TFigureForm::TakeWorkingCopy(f, view, form.Working.get());
  f->Font.Assign(&form.FormFont);
  // The form holds the height multiplied by the scale, so it is divided again here: at scale 4, a
  // chosen height of 10 is stored as 2.5.
  f->Font.Height = form.FormFont.Height / k;
  f->Pen.SetColor(form.ShapePen.GetColor());
  f->Pen.SetStyle(form.ShapePen.GetStyle());
  f->FilledArrows = form.CK_FillArrow->GetChecked();
  f->UseArrows = form.RG_Bzlx->GetItemIndex() == 0;
  // If one of these conversions throws, the assignments after it in the block are skipped, while
  // the font, colour and arrow choices above are already set. The mark angle goes from degrees to
  // radians, 45 becoming about 0.785.
  TFigureForm::Guarded([&] {
    f->MarkLineWidth = FormInteger(form.E_BzLineWidth);
    f->Pen.SetWidth(FormInteger(form.E_LineWidth));
    f->ArrowLength = f->FromDisplayLength(FormFloat(form.E_ArrowLength)) / k;
    f->ArrowAngle = FormFloat(form.E_Arrowjd) * kRadPerDeg;
    MoveToLayer(f, form.ChosenLayer);
  });
  f->Changed();
}

}  // namespace kx
