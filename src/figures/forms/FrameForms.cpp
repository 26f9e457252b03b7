/*
 * Builds and runs the modal property dialogs of two framed figures, an OLE object and a picture.
 * Each Show function fills a form from the figure, shows it, and on OK passes a lambda to
 * ApplyFrameForm. The lambda begins with TakeFrame, which throws at a text that is not a number,
 * so it has to run under Guarded. The picture form also links its two size boxes while the aspect
 * is locked, and can save the picture while the dialog is open.
 */
#include "figures/forms/FrameForms.h"

#include "drawing/CaptionTree.h"
#include "figures/FigureKind.h"
#include "platform/controls/Dialogs.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// ---- TFrameForm ----

TFrameForm::TFrameForm(TComponent* owner, const std::string& caption)
    : TFigureForm(owner, caption, fcLayer, 420, 240) {
  GroupBox1 = Place<TGroupBox>(this, 180, 10, 230, 50, "原点：");
  Place<TLabel>(GroupBox1, 8, 22, 20, 16, "X：");
  E_Ydx = Place<TEdit>(GroupBox1, 30, 18, 80, 20);
  Place<TLabel>(GroupBox1, 118, 22, 20, 16, "Y：");
  E_Ydy = Place<TEdit>(GroupBox1, 140, 18, 80, 20);
  Place<TLabel>(this, 180, 72, 30, 16, "长：");
  E_Width = Place<TEdit>(this, 215, 68, 90, 20);
  Place<TLabel>(this, 310, 72, 20, 16, "米");
  Place<TLabel>(this, 180, 98, 30, 16, "宽：");
  E_Height = Place<TEdit>(this, 215, 94, 90, 20);
  Place<TLabel>(this, 310, 98, 20, 16, "米");
  auto* label = Place<TLabel>(this, 10, 150, 40, 16, "标识：");
  L_Handle = Place<TLabel>(this, 50, 150, 100, 16);
  label->Hide();
  L_Handle->Hide();
}

// The stored size is in local units, so it is multiplied by the figure's scale before it is turned
// into a display length. Both callers pass the same object as f and g.
void TFrameForm::ShowFrame(TCustomFigure* f, const TFrameGeometry& g) {
  const double s = f->GetScale();
  L_Handle->SetCaption(ObjectIdentityText(f));
  ShowDisplayPoint(f, {g.X, g.Y}, E_Ydx, E_Ydy);
  E_Width->SetText(Fixed3(f->ToDisplayLength(s * g.Width)));
  E_Height->SetText(Fixed3(f->ToDisplayLength(s * g.Height)));
  FillLayerFields(*this, f);
}

// Reverses ShowFrame: with a scale of 2, a typed width that converts to 10 is stored as 5. Each
// value is assigned as soon as it is read, so a bad height keeps the new origin and width.
void TFrameForm::TakeFrame(TCustomFigure* f, TFrameGeometry& g) {
  const double s = f->GetScale();
  TakeTypedPoint(f, E_Ydx, E_Ydy, g.X, g.Y);
  g.Width = f->FromDisplayLength(FormFloat(E_Width)) / s;
  g.Height = f->FromDisplayLength(FormFloat(E_Height)) / s;
}

namespace {

// OK of the framed kinds: undo step, Invalidate, the guarded values, the layer move, Changed.
void ApplyFrameForm(TFrameForm& form, TCustomFigure* f, TDocView* view, const std::function<void()>& values) {
  // Must come first, so that the undo step is recorded before a field changes.
  TFigureForm::BeginApply(f, view);
  TFigureForm::Guarded(values);
  // Stands outside the guarded block, so the layer choice is applied even when a number was bad.
  MoveToLayer(f, form.ChosenLayer);
  f->Changed();
}

}  // namespace

// ---- TP_Ole ----

TP_Ole::TP_Ole(TComponent* owner) : TFrameForm(owner, "定义Ole对象属性") {
  CK_Frame = Place<TCheckBox>(this, 180, 124, 90, 20, "显示边框");
}

void ShowOleProperties(TCustomOle* f, TDocView* view) {
  TP_Ole form(nullptr);
  form.ShowFrame(f, *f);
  form.CK_Frame->SetChecked(f->FrameShown());
  if (form.ShowModal() != mrOk) return;
  ApplyFrameForm(form, f, view, [&] {
    form.TakeFrame(f, *f);
    // A frame that is already shown keeps its own pen style; psSolid is set just when a hidden
    // frame is switched on.
    if (!form.CK_Frame->GetChecked())
      f->Pen.SetStyle(psClear);
    else if (!f->FrameShown())
      f->Pen.SetStyle(psSolid);
  });
}

// ---- TP_Picture ----

TP_Picture::TP_Picture(TComponent* owner) : TFrameForm(owner, "定义图片属性"), SaveDialog1(new TSaveDialog(this)) {
  CK_SameScale = Place<TCheckBox>(this, 180, 124, 100, 20, "锁定纵横比");
  CK_Stretch = Place<TCheckBox>(this, 290, 124, 110, 20, "保持原始尺寸");
  TB_SaveAs = Place<TButton>(this, 10, 120, 80, 22, "另存为...");
  SaveDialog1->DefaultExt = "GCK";
  SaveDialog1->Filter = "位图文件(*.BMP)|*.BMP|JPEG文件(*.JPG)|*.JPG|所有文件(*.*)|*.*";
  E_Width->OnChange = [this](TObject*) { SizeChange(false); };
  E_Height->OnChange = [this](TObject*) { SizeChange(true); };
  CK_SameScale->OnClick = [this](TObject*) { SizeChange(false); };
  TB_SaveAs->OnClick = [this](TObject*) { SaveAsClick(); };
}

void TP_Picture::SizeChange(bool height) {
  // Setting one box can fire its OnChange and lead back here, which guard_ stops. A Ratio of 0
  // means there is no usable picture size. For 800 by 600 pixels, a typed width of 4 gives a
  // height of 3, and a height of 3 gives a width of 4.
  if (guard_ || Ratio == 0 || !CK_SameScale->GetChecked()) return;
  guard_ = true;
  try {
    if (height)
      E_Width->SetText(Fixed3(StrToFloat(E_Height->GetText()) * Ratio));
    else
      E_Height->SetText(Fixed3(StrToFloat(E_Width->GetText()) / Ratio));
  } catch (const EConvertError& e) {
    ShowMessage(e.Message);
  }
  guard_ = false;
}

void TP_Picture::SaveAsClick() {
  TGraphic* g = Picture ? Picture->GetGraphic() : nullptr;
  if (!g || g->Empty() || !SaveDialog1->Execute()) return;
  // The graphic drawn into a bitmap, saved as JPEG (second filter) or as a bitmap.
  TBitmap bitmap(g->GetWidth(), g->GetHeight());
  g->Draw(*bitmap.Canvas(), Rect(0, 0, g->GetWidth(), g->GetHeight()));
  const bool jpeg = SaveDialog1->FilterIndex == 2;
  const std::string ext = jpeg ? ".JPG" : ".BMP";
  std::string name = SaveDialog1->FileName;
  // The extension follows the chosen filter and is appended, not replaced: "map.png" under the
  // bitmap filter becomes "map.png.BMP". The all-files filter also writes a bitmap.
  if (!SameText(ExtractFileExt(name), ext)) name += ext;
  if (jpeg) {
    TJPEGImage image;
    image.Assign(&bitmap);
    image.SaveToFile(name);
  } else {
    bitmap.SaveToFile(name);
  }
}

void ShowPictureProperties(TCustomTxPicture* f, TDocView* view) {
  TP_Picture form(nullptr);
  form.Picture = f->Picture.get();
  // The height test avoids a division by zero; Ratio then stays 0 and the size boxes are not
  // linked.
  if (f->Picture && f->Picture->GetHeight() > 0)
    form.Ratio = double(f->Picture->GetWidth()) / f->Picture->GetHeight();
  form.ShowFrame(f, *f);
  form.CK_SameScale->SetChecked(f->KeepAspect);
  form.CK_Stretch->SetChecked(!f->Stretch);
  if (form.ShowModal() != mrOk) return;
  ApplyFrameForm(form, f, view, [&] {
    form.TakeFrame(f, *f);
    // Follows TakeFrame in the guarded block, so a bad number leaves both options as they were.
    // The second box shows the opposite of Stretch.
    f->KeepAspect = form.CK_SameScale->GetChecked();
    f->SetStretch(!form.CK_Stretch->GetChecked());
  });
}

}  // namespace kx
