#pragma once
// The text boxes: the edit box "编辑框" (one line of text) and the text box "文本框" (several
// lines), on their common base TCustomTxLabel. The box is axis-parallel: it covers x from X to
// X + S W and y from Y to Y + S H (S the figure's own scale); the figure's angle does not turn it.
// The font's height is in local units before S. A new box has no frame (pen style clear) and a
// transparent brush.
//
// Stored record ("P", after the figure part): Float X, Float Y, Float Width, Float Height; [file
// version 1.0: one raw byte]; the font group; [1.0: one raw byte and a Boolean]; Boolean auto
// size; [1.0: a Boolean]; String text. The text box then adds Integer N and N Strings, its lines
// (a count of 0 keeps the lines it has).
//
// In-place editing: BeginEdit puts an editor control over the box on the view, EndEdit takes its
// text back. While an editor shows, painting only moves it and sets its font.
#include <memory>

#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

class TCustomTxLabel : public TCustomFigure, public TFontFigure {
  KX_CLASS(TCustomTxLabel)

 public:
  explicit TCustomTxLabel(TMyPersistent* owner);
  ~TCustomTxLabel() override;

  double X = 0, Y = 0;
  double Width = 0, Height = 0;
  TMyFont Font;
  AnsiString Text;
  WideString TextW;  // the whole text when GBK cannot hold it (see SetWholeText)
  bool AutoSize = false;
  double DisplayFontHeight = 0;  // S x font height x chain scale, taken by every paint

  // Each setter takes a value that differs (sizes only above 0), then Changed.
  void SetWidth(double w);
  void SetHeight(double h);
  void SetText(const AnsiString& s);
  // The text as typed (UTF-8), every letter kept; the text shown, as UTF-8.
  void SetTypedText(std::string_view utf8);
  std::string TypedText() const { return WholeTextUtf8(Text, TextW); }
  void SetAutoSize(bool on);
  // The font command: the font taken, its height divided by S, then Changed.
  void SetFont(const TMyFont& font);
  TMyFont* GetFigureFont() override { return &Font; }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 8; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  bool Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) override;
  void Paint(TDrawContext ctx) override;

  // The in-place editor while one is shown (nil otherwise).
  TCustomEdit* Editor() const;

 protected:
  void AssignTo(TPersistent* dest) const override;
  // The text as DrawText shows it.
  virtual AnsiString ShownText() const { return Text; }
  // The shown text whole when a letter of it is beyond GBK; empty otherwise.
  virtual WideString ShownWholeText() const;
  // The box's device rectangle in View, ordered.
  TRect DeviceBox(TDocView* view);
  // The editor's font from the figure font at the display font height.
  void FontEditor(TCustomEdit* editor);
  // Puts Editor on View over the box (Memo: one pixel higher) and shows it.
  void ShowEditor(TCustomEdit* editor, TDocView* view, bool memo);
  // Hides the editor and takes it off its view.
  void TakeEditorOff();
  // The editor control: made by the kinds, owned by its view while it shows; the link forgets it
  // when the view frees it first.
  class TEditorLink;
  std::unique_ptr<TEditorLink> link_;
  TDocView* editorView_ = nullptr;
  void SetEditor(TCustomEdit* editor);
  // While an editor shows: follows the box with it and sets its font; false without one.
  bool FollowEditor();
  // Paints with the font selected: the frame, then the text from the box's top left.
  void PaintText(TDrawContext ctx, bool autoSize);
};

class TCustomTxEdit : public TCustomTxLabel {
  KX_CLASS(TCustomTxEdit)

 public:
  explicit TCustomTxEdit(TMyPersistent* owner);
  void BeginEdit(TDocView* view) override;
  void EndEdit(TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;
};

class TmyEdit : public TCustomTxEdit {
  KX_CLASS(TmyEdit)

 public:
  using TCustomTxEdit::TCustomTxEdit;
  TDocItem* Clone() override;
};

class TCustomTxMemo : public TCustomTxLabel {
  KX_CLASS(TCustomTxMemo)

 public:
  explicit TCustomTxMemo(TMyPersistent* owner);
  TStringList Lines;  // GBK text
  // The whole form of each line GBK cannot hold (empty for the others), one entry a line; counts
  // only while it has as many entries as Lines (see SetWholeText).
  std::vector<WideString> LinesW;
  // The lines as typed (UTF-8), every letter kept; line I as shown, as UTF-8.
  void SetTypedLines(const std::vector<std::string>& utf8);
  std::string TypedLine(Integer i) const;

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void BeginEdit(TDocView* view) override;
  void EndEdit(TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void Paint(TDrawContext ctx) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
  AnsiString ShownText() const override;
  WideString ShownWholeText() const override;
};

class TmyMemo : public TCustomTxMemo {
  KX_CLASS(TmyMemo)

 public:
  using TCustomTxMemo::TCustomTxMemo;
  TDocItem* Clone() override;
};

}  // namespace kx
