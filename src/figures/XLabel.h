#pragma once
// The label "标签": a text in a box that turns with the figure's angle A about its corner (the
// box of TurnedBox.h: corner, width, height, the figure's scale S). The text is drawn with a
// turned font, either on one line that sizes the box (auto size) or cut into lines of the box's
// width; the border shows when the pen is visible. The label offers no snap points.
//
// Stored record ("P", after the figure part): Float X, Float Y, Float Width, Float Height; [file
// version 1.0: one raw frame byte, bit 0 a solid border]; the font group; [1.0: a Boolean];
// Boolean auto size; [1.0: a Boolean]; String text.
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/TurnedBox.h"

namespace kx {

class TCustomXLabel : public TCustomFigure, public TFontFigure {
  KX_CLASS(TCustomXLabel)

 public:
  explicit TCustomXLabel(TMyPersistent* owner);

  double X = 0, Y = 0;
  double Width = 100, Height = 20;
  TMyFont Font;
  AnsiString Text;
  WideString TextW;  // the whole text when GBK cannot hold it (see SetWholeText)
  bool AutoSize = false;

  TTurnedBox Box() { return {X, Y, Width, Height, GetScale(), Angle}; }
  // The font command: the font taken, its height divided by S, then Changed.
  void SetFont(const TMyFont& font);
  TMyFont* GetFigureFont() override { return &Font; }

  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  Integer GetHandleCount() override { return 8; }
  void GetHandle(Integer index, TPoint& p) override;
  void MoveHandle(Integer index, const TPoint& p, TDocView* view) override;
  void RotateByHandle(Integer index, const TPoint& p, TDocView* view) override;
  void ShowProperties(TDocView* view) override;
  void MoveBy(TDocView* view, double dx, double dy) override;
  void MoveTo(TDocView* view, double x, double y) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void ApplyPlacement(TCustomFigureSet* set) override;
  void Mirror(const TFloatLine& axis, double axisAngle2) override;
  void Paint(TDrawContext ctx) override;

 protected:
  void AssignTo(TPersistent* dest) const override;

 private:
  void PaintBorder(TCanvas* canvas);
  void PaintWrapped(TCanvas* canvas);
  template <class TText>
  void PaintWrappedText(TCanvas* canvas, const TText& text);
};

class TmyLabel : public TCustomXLabel {
  KX_CLASS(TmyLabel)

 public:
  using TCustomXLabel::TCustomXLabel;
  TDocItem* Clone() override;
};

// The lines of Text at most N bytes long each (a character whose first byte is above 160 is two
// bytes and never split), at most MaxLines of them; cutting stops when a line takes nothing.
std::vector<AnsiString> CutTextLines(const AnsiString& text, Int64 n, Int64 maxLines);
// The same for a whole text: a letter beyond ASCII counts two and is never split (nor a letter
// beyond the BMP). CutTextLength is the length the cutting counts: bytes, or those counts.
std::vector<WideString> CutTextLines(const WideString& text, Int64 n, Int64 maxLines);
Int64 CutTextLength(const AnsiString& text);
Int64 CutTextLength(const WideString& text);

}  // namespace kx
