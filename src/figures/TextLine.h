#pragma once
// The text line "字线": a polyline drawn as a repeated label. Along the chain a stretch of line
// (Gap long) alternates with the text, each text turned to the chord it sits on and centred on
// the line; arcs are walked as chords of about 10 degrees. A text that does not fit into the rest
// of a chord carries the line already drawn into the next chord. Gap 0 stands for the text's own
// length and is replaced by it at the first paint. The font's height is in local units.
//
// Stored record ("P", after the polyline's): [file version 1.0: one raw byte]; the font group;
// String text; Float gap.
#include "figures/FigureKind.h"
#include "figures/MltLine.h"

namespace kx {

class TCustomTextLine : public TCustomMltLine, public TFontFigure {
  KX_CLASS(TCustomTextLine)

 public:
  explicit TCustomTextLine(TMyPersistent* owner);

  AnsiString Text;
  WideString TextW;  // the whole text when GBK cannot hold it (see SetWholeText)
  TMyFont Font;
  double Gap = 0;
  double TextHeight = 0;  // the height of "W", measured by every paint; not stored

  // Takes S unless it differs from the text only in letter case; then Changed.
  void SetText(const AnsiString& s);
  // The text as typed (UTF-8), every letter kept; the text shown, as UTF-8.
  void SetTypedText(std::string_view utf8);
  std::string TypedText() const { return WholeTextUtf8(Text, TextW); }
  // The font command: the font taken, its height divided by the figure's scale, then Changed.
  void SetFont(const TMyFont& font);
  TMyFont* GetFigureFont() override { return &Font; }

  void AddVertex(const TFloatPoint& p, double a = 0, double b = 0) override;
  void ReadData(TReader& reader) override;
  void WriteData(TWriter& writer) override;
  void GetBounds(TRect& r) override;
  bool HitTest(const TFloatPoint& p, double unitsPerPixel) override;
  void Paint(TDrawContext ctx) override;
  void ShowProperties(TDocView* view) override;

 protected:
  void AssignTo(TPersistent* dest) const override;
};

class TTextedLine : public TCustomTextLine {
  KX_CLASS(TTextedLine)

 public:
  using TCustomTextLine::TCustomTextLine;
  TDocItem* Clone() override;
};

}  // namespace kx
