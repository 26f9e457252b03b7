/*
 * Implements the edit box and the text box: their stored record, box geometry, painting and
 * in-place editing. BeginEdit creates or reuses a control, keeps it in link_ and hands it to
 * ShowEditor; EndEdit reads the text back and calls TakeEditorOff. While that control is visible,
 * Paint goes through FollowEditor and draws nothing itself; otherwise PaintText draws the frame
 * and text. Text is held twice, as an ANSI string and as a wide form that is used only when it
 * counts, so the two must be changed together.
 */
#include "figures/TxLabel.h"

#include <algorithm>
#include <cmath>

#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/TurnedBox.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomTxLabel, TCustomFigure)
KX_DRAW_CLASS_INFO(TCustomTxEdit, TCustomTxLabel)
KX_DRAW_CLASS_INFO(TmyEdit, TCustomTxEdit)
KX_DRAW_CLASS_INFO(TCustomTxMemo, TCustomTxLabel)
KX_DRAW_CLASS_INFO(TmyMemo, TCustomTxMemo)

// Holds the editor control and forgets it when its owner (the view) frees it.
class TCustomTxLabel::TEditorLink : public TComponent {
 public:
  TEditorLink() : TComponent(nullptr) {}
  ~TEditorLink() override { Set(nullptr); }
  TCustomEdit* Editor = nullptr;
  // Either the old or the new editor may be null. The old one is unregistered first, so that
  // notifications come only from the control now held.
  void Set(TCustomEdit* editor) {
    if (Editor) Editor->RemoveFreeNotification(this);
    Editor = editor;
    if (Editor) Editor->FreeNotification(this);
  }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation == opRemove && component == Editor) Editor = nullptr;
  }
};

// ---- TCustomTxLabel ----

TCustomTxLabel::TCustomTxLabel(TMyPersistent* owner) : TCustomFigure(owner), link_(std::make_unique<TEditorLink>()) {
  Pen.SetStyle(psClear);
}

TCustomTxLabel::~TCustomTxLabel() {
  // The pointer is null if the view has already freed the control, so it is not deleted twice. A
  // live one is detached from the view before the delete.
  if (TCustomEdit* e = link_->Editor) {
    TakeEditorOff();
    link_->Set(nullptr);
    delete e;
  }
}

TCustomEdit* TCustomTxLabel::Editor() const {
  TCustomEdit* e = link_->Editor;
  // A hidden control kept for reuse does not count as an editor. Code that must reach it in that
  // state uses link_->Editor instead.
  return e && e->GetVisible() ? e : nullptr;
}

void TCustomTxLabel::SetEditor(TCustomEdit* editor) { link_->Set(editor); }

void TCustomTxLabel::SetWidth(double w) { SetPositiveSize(*this, Width, w); }

void TCustomTxLabel::SetHeight(double h) { SetPositiveSize(*this, Height, h); }

void TCustomTxLabel::SetText(const AnsiString& s) {
  if (s == Text) return;
  Text = s;
  Changed();
}

void TCustomTxLabel::SetTypedText(std::string_view utf8) {
  AnsiString ansi;
  WideString whole;
  SetWholeTextUtf8(ansi, whole, utf8);
  // Both forms have to match before the call is ignored, since texts that differ only in letters
  // outside the code page may share one ANSI form.
  if (ansi == Text && WholeText(ansi, whole) == WholeText(Text, TextW)) return;
  Text = ansi;
  TextW = whole;
  Changed();
}

WideString TCustomTxLabel::ShownWholeText() const {
  return WholeTextCounts(Text, TextW) ? TextW : WideString();
}

void TCustomTxLabel::SetAutoSize(bool on) {
  if (on == AutoSize) return;
  AutoSize = on;
  Changed();
}

void TCustomTxLabel::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

void TCustomTxLabel::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  // The extra version 1.0 values are read and dropped just where they stand in the record;
  // skipping one would shift the fields after it.
  const bool v1 = ReadingVersion1();
  if (v1) ReadRawByte(reader);
  ReadFontGroup(reader, Font);
  if (v1) {
    ReadRawByte(reader);
    reader.ReadBoolean();
  }
  AutoSize = reader.ReadBoolean();
  if (v1) reader.ReadBoolean();
  ReadWholeText(reader, Text, TextW);
}

void TCustomTxLabel::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  WriteLabelTail(writer, X, Y, Width, Height, Font, AutoSize, Text, TextW);
}

void TCustomTxLabel::GetBounds(TRect& r) {
  const double s = GetScale();
  TFloatPoint a, b;
  LocalToWorld(X, Y, a);
  // The scale applies to the size, not to the corner: with X 10, Width 100 and scale 2 the right
  // edge is at local 210.
  LocalToWorld(X + s * Width, Y + s * Height, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, 0);
}

void TCustomTxLabel::GetHandle(Integer index, TPoint& p) {
  // An index outside 1 to 8 leaves P as it was.
  if (index < 1 || index > 8) return;
  const TFloatPoint q = TTurnedBox{X, Y, Width, Height, GetScale(), 0}.Handle(index);
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomTxLabel::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  // The temporary box refers to the figure's own fields, so the drag changes them in place and has
  // to happen inside ChangeGeometry. Angle 0 keeps the box axis-parallel.
  ChangeGeometry(*this, [&] { TTurnedBox{X, Y, Width, Height, GetScale(), 0}.DragHandle(index, PointToFloat(q)); });
}

void TCustomTxLabel::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomTxLabel::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

bool TCustomTxLabel::HitTest(const TFloatPoint& p, double) { return HitInBounds(*this, p); }

void TCustomTxLabel::ApplyPlacement(TCustomFigureSet* set) {
  PlaceBoxCorner(X, Y, set);
  // Width, Height and the font height stay as they are, because they are multiplied by Scale
  // wherever they are used. The set's angle moves the corner only.
  Scale = set->GetScale() * Scale;
}

void TCustomTxLabel::Mirror(const TFloatLine& axis, double) {
  MirrorBoxAboutCentre(*this, X, Y, Width, Height, axis);
}

bool TCustomTxLabel::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  // With a clear pen there is no visible frame to snap to, which is also the state of a new box.
  if (SnapRefused(this, view) || Pen.GetStyle() == psClear) return false;
  const double s = GetScale();
  const TFloatPoint c[4] = {{X, Y}, {X + s * Width, Y}, {X + s * Width, Y + s * Height}, {X, Y + s * Height}};
  return SnapToQuad(*this, c, snapPt, kind, p, flags);
}

void TCustomTxLabel::Paint(TDrawContext) {}

void TCustomTxLabel::PaintText(TDrawContext ctx, bool autoSize) {
  TCanvas* c = ctx.Canvas;
  TRect b;
  GetBounds(b);
  const AnsiString shown = ShownText();
  const WideString whole = ShownWholeText();
  if (shown.empty()) {
    c->Rectangle(b);
    return;
  }
  MakeFontHeightPositive(Font);
  const double s = GetScale();
  DisplayFontHeight = GetChainScale() * s * Font.Height;
  // Has to be selected before the measuring below, since TextExtent depends on the canvas font.
  TFigureFontScope font(c, Font, DisplayFontHeight, 0);
  if (autoSize) {
    const TSize e = whole.empty() ? c->TextExtent(shown) : c->TextExtent(whole);
    const double old = Height;
    // Divided by the scale because GetBounds multiplies Width by it again.
    Width = WorldLengthToLocal(e.cx) / s;
    Height = Font.Height;
    // Keeps the top edge in place while the height changes. With scale 2, Y 10 and Height 20 the
    // top is at 50; a font height of 12 moves Y to 26, and 26 + 24 is 50 again.
    Y += s * (old - Height);
    GetBounds(b);
  }
  c->Rectangle(b);
  // GetBounds leaves the smaller Y in Top, but the upper edge of the box is the larger world Y,
  // and the text has to start there.
  std::swap(b.Top, b.Bottom);
  b.Left += 3;
  if (whole.empty())
    c->DrawText(shown, b, 64);
  else
    c->DrawText(whole, b, 64);
}

TRect TCustomTxLabel::DeviceBox(TDocView* view) {
  TRect r;
  GetBounds(r);
  view->LogicalToDevice(r);
  // Ordered again because the conversion to device coordinates can swap the edges.
  NormalizeRect(r, 0);
  return r;
}

void TCustomTxLabel::FontEditor(TCustomEdit* e) {
  TFont* f = e->GetFont();
  f->SetName(WholeTextUtf8(Font.Name, Font.NameW));
  TFontStyles st = 0;
  // The style is a set of bits: 5, for example, gives bold and underline.
  if (Font.Style & 1) st |= fsBold;
  if (Font.Style & 2) st |= fsItalic;
  if (Font.Style & 4) st |= fsUnderline;
  if (Font.Style & 8) st |= fsStrikeOut;
  f->SetStyle(st);
  f->SetColor(Font.Color);
  // The clamp comes before the rounding so that an extreme zoom cannot overflow the Integer.
  f->SetHeight(Integer(Round(std::clamp(DisplayFontHeight, -1e6, 1e6))));
}

void TCustomTxLabel::ShowEditor(TCustomEdit* e, TDocView* view, bool memo) {
  // Computed here as well as in painting, because FontEditor below reads it and the scale may have
  // changed since the last paint.
  DisplayFontHeight = GetChainScale() * GetScale() * Font.Height;
  const TRect r = DeviceBox(view);
  e->SetParent(view);
  if (memo)
    e->SetBounds(r.Left, r.Top - 1, r.Right - r.Left, r.Bottom - r.Top + 1);
  else
    e->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  FontEditor(e);
  if (Brush.GetStyle() != bsClear) e->SetColor(Brush.GetColor());
  e->Show();
  if (view->Focused()) e->SetFocus();
  e->SelectAll();
  // TakeEditorOff and FollowEditor need the view later, to detach the control and to place it
  // again.
  editorView_ = view;
}

void TCustomTxLabel::TakeEditorOff() {
  TCustomEdit* e = link_->Editor;
  if (!e) return;
  e->Hide();
  if (editorView_) {
    e->SetParent(nullptr);
    // Ends the view's ownership, so the view no longer frees the control. It stays in link_, to be
    // reused or deleted by the figure.
    editorView_->RemoveComponent(e);
  }
  editorView_ = nullptr;
}

// True tells Paint that the control stands in for the figure and nothing is to be drawn.
bool TCustomTxLabel::FollowEditor() {
  TCustomEdit* e = Editor();
  if (!e) return false;
  DisplayFontHeight = GetChainScale() * GetScale() * Font.Height;
  FontEditor(e);
  if (editorView_) {
    const TRect r = DeviceBox(editorView_);
    e->SetBounds(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
  }
  return true;
}

void TCustomTxLabel::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomTxLabel*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // The editor link is not copied, so a copy made during editing does not share the control.
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->SetWidth(Width);
    d->SetHeight(Height);
    d->Font.Assign(&Font);
    d->SetAutoSize(AutoSize);
    d->SetText(Text);
    d->TextW = TextW;
    TCustomFigure::AssignTo(d);
  });
}

// ---- the edit box ----

TCustomTxEdit::TCustomTxEdit(TMyPersistent* owner) : TCustomTxLabel(owner) {
  KindName = Utf8ToAnsi("编辑框");
  Width = 100;
  Height = 20;
  Text = Utf8ToAnsi("编辑框");
}

void TCustomTxEdit::BeginEdit(TDocView* view) {
  if (!view) return;
  TCustomEdit* e = link_->Editor;
  // The control is made at the first edit, owned by the view. Later edits find it without an
  // owner, since TakeEditorOff removed it, and insert it into the view now used.
  if (!e) {
    auto* edit = new TEdit(view);
    edit->Hide();
    SetEditor(edit);
    e = edit;
  } else if (!e->GetOwner()) {
    view->InsertComponent(e);
  }
  e->SetText(TypedText());
  ShowEditor(e, view, false);
}

void TCustomTxEdit::EndEdit(TDocView*) {
  TCustomEdit* e = Editor();
  if (!e) return;
  // The text must be taken while the control is still shown; once it is hidden, Editor() returns
  // null and a second EndEdit does nothing.
  SetTypedText(e->GetText());
  TakeEditorOff();
}

void TCustomTxEdit::ShowProperties(TDocView* view) { ShowEditProperties(this, view); }

void TCustomTxEdit::Paint(TDrawContext ctx) {
  if (FollowEditor()) return;
  PaintText(ctx, AutoSize);
}

TDocItem* TmyEdit::Clone() { return CloneFigure(this); }

// ---- the text box ----

TCustomTxMemo::TCustomTxMemo(TMyPersistent* owner) : TCustomTxLabel(owner) {
  KindName = Utf8ToAnsi("文本框");
  Width = 100;
  Height = 100;
  Lines.Add(Utf8ToAnsi("文本框"));
}

void TCustomTxMemo::ReadData(TReader& reader) {
  TCustomTxLabel::ReadData(reader);
  const Integer n = reader.ReadInteger();
  if (n <= 0) return;
  Lines.Clear();
  // Cleared and refilled together with Lines, because the wide forms count only while both have
  // the same number of entries.
  LinesW.clear();
  for (Integer i = 0; i < n; ++i) {
    AnsiString line;
    WideString whole;
    ReadWholeText(reader, line, whole);
    Lines.Add(line);
    LinesW.push_back(whole);
  }
}

std::string TCustomTxMemo::TypedLine(Integer i) const {
  const bool counts = Integer(LinesW.size()) == Lines.Count();
  return WholeTextUtf8(Lines.Get(i), counts ? LinesW[size_t(i)] : WideString());
}

// Does not call Changed itself; EndEdit does so after it has removed the control.
void TCustomTxMemo::SetTypedLines(const std::vector<std::string>& utf8) {
  Lines.Clear();
  LinesW.clear();
  for (const std::string& s : utf8) {
    AnsiString line;
    WideString whole;
    SetWholeTextUtf8(line, whole, s);
    Lines.Add(line);
    LinesW.push_back(whole);
  }
}

WideString TCustomTxMemo::ShownWholeText() const {
  if (Integer(LinesW.size()) != Lines.Count()) return WideString();
  bool any = false;
  WideString s;
  for (Integer i = 0; i < Lines.Count(); ++i) {
    any = any || WholeTextCounts(Lines.Get(i), LinesW[size_t(i)]);
    // The line ending is the one ShownText uses, so both forms are laid out alike. One line that
    // needs its wide form makes the whole text go out wide.
    s += WholeText(Lines.Get(i), LinesW[size_t(i)]) + u"\t\n";
  }
  return any ? s : WideString();
}

void TCustomTxMemo::WriteData(TWriter& writer) {
  TCustomTxLabel::WriteData(writer);
  writer.WriteInteger(Lines.Count());
  const bool counts = Integer(LinesW.size()) == Lines.Count();
  for (Integer i = 0; i < Lines.Count(); ++i)
    WriteWholeText(writer, Lines.Get(i), counts ? LinesW[size_t(i)] : WideString());
}

void TCustomTxMemo::BeginEdit(TDocView* view) {
  if (!view) return;
  // Unlike the edit box, a leftover control is discarded, along with whatever was typed in it, and
  // a fresh memo is built from Lines.
  if (TCustomEdit* old = link_->Editor) {
    TakeEditorOff();
    SetEditor(nullptr);
    delete old;
  }
  auto* memo = new TMemo(view);
  memo->WordWrap = false;
  memo->Hide();
  SetEditor(memo);
  std::string text;
  // The break goes before every line but the first, so three lines get two breaks and the memo
  // shows no empty line at the end.
  for (Integer i = 0; i < Lines.Count(); ++i) text += (i ? "\n" : "") + TypedLine(i);
  memo->SetText(text);
  ShowEditor(memo, view, true);
}

void TCustomTxMemo::EndEdit(TDocView*) {
  auto* memo = dynamic_cast<TMemo*>(Editor());
  if (!memo) return;
  Invalidate();
  std::vector<std::string> typed;
  // The lines are copied out before the memo that holds them is deleted.
  for (Integer i = 0; i < memo->Lines().Count(); ++i) typed.push_back(memo->Lines().Get(i));
  SetTypedLines(typed);
  TakeEditorOff();
  SetEditor(nullptr);
  delete memo;
  Changed();
}

void TCustomTxMemo::ShowProperties(TDocView* view) { ShowMemoProperties(this, view); }

void TCustomTxMemo::Paint(TDrawContext ctx) {
  if (FollowEditor()) return;
  // The false means that AutoSize never resizes a text box.
  PaintText(ctx, false);
}

AnsiString TCustomTxMemo::ShownText() const {
  AnsiString s;
  for (Integer i = 0; i < Lines.Count(); ++i) s += Lines.Get(i) + "\t\n";
  return s;
}

void TCustomTxMemo::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TCustomTxMemo*>(dest)) {
    // Ends any editing in the target first; done later, its EndEdit would overwrite the copied
    // lines with the typed ones.
    d->EndEdit(nullptr);
    d->Lines.Assign(Lines);
    d->LinesW = LinesW;
  }
  TCustomTxLabel::AssignTo(dest);
}

TDocItem* TmyMemo::Clone() { return CloneFigure(this); }

}  // namespace kx
