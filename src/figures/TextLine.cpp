/*
 * Draws a polyline chain as stretches of line alternating with a repeated text, and stores, bounds
 * and hit-tests that figure. Paint also does the measuring: it sets TextHeight and replaces a zero
 * Gap, and GetBounds and HitTest then allow for half of that TextHeight, which stays 0 until a
 * paint with text has run. Lengths measured on the canvas are converted back to local units before
 * they are kept. An empty text, or a period that is not positive and finite, falls back to the
 * plain polyline.
 */
#include "figures/TextLine.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/forms/TextLineForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomTextLine, TCustomMltLine)
KX_DRAW_CLASS_INFO(TTextedLine, TCustomTextLine)

TCustomTextLine::TCustomTextLine(TMyPersistent* owner) : TCustomMltLine(owner) {
  KindName = Utf8ToAnsi("字线");
  Text = Utf8ToAnsi("文字");
}

void TCustomTextLine::SetText(const AnsiString& s) {
  if (CompareText(s, Text) == 0) return;
  Text = s;
  Changed();
}

void TCustomTextLine::SetTypedText(std::string_view utf8) {
  AnsiString ansi;
  WideString whole;
  SetWholeTextUtf8(ansi, whole, utf8);
  // As SetText: a change of case alone is not taken.
  const bool plain = !WholeTextCounts(ansi, whole) && !WholeTextCounts(Text, TextW);
  // When either text needs its wide form, the ANSI strings alone cannot show whether the letters
  // differ, so the whole texts are compared exactly and a change of case does count.
  if (plain ? CompareText(ansi, Text) == 0 : WholeText(ansi, whole) == WholeText(Text, TextW)) return;
  Text = ansi;
  TextW = whole;
  Changed();
}

void TCustomTextLine::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

void TCustomTextLine::AddVertex(const TFloatPoint& p, double a, double b) {
  // A font of height h is h world units high on the page.
  if (VertexCount() == 0) Font.Height /= GetChainScale();
  TCustomMltLine::AddVertex(p, a, b);
}

void TCustomTextLine::ReadData(TReader& reader) {
  TCustomMltLine::ReadData(reader);
  // Must be consumed although unused, or the font group would be read one byte off. WriteData
  // writes no such byte.
  if (ReadingVersion1()) ReadRawByte(reader);
  ReadFontGroup(reader, Font);
  ReadWholeText(reader, Text, TextW);
  Gap = reader.ReadFloat();
}

void TCustomTextLine::WriteData(TWriter& writer) {
  TCustomMltLine::WriteData(writer);
  WriteFontGroup(writer, Font);
  WriteWholeText(writer, Text, TextW);
  writer.WriteFloat(Gap);
}

void TCustomTextLine::GetBounds(TRect& r) {
  TCustomMltLine::GetBounds(r);
  const double m = LocalLengthToWorld(TextHeight / 2);
  // The finite and size checks keep the conversion to Integer in range; a margin that fails them
  // counts as 0.
  NormalizeRect(r, std::isfinite(m) && std::fabs(m) < 1e9 ? Integer(Round(m)) : 0);
}

bool TCustomTextLine::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  const double tol = 4 / GetChainScale() + TextHeight / 2;
  for (const TOutlineSegment& s : Segments) {
    const bool hit = s.Kind == 1 ? PointNearArcWithin(l, s, tol) : PointNearLineWithin(l, s.StartPoint, s.EndPoint, tol);
    if (hit) return true;
  }
  return false;
}

void TCustomTextLine::Paint(TDrawContext ctx) {
  if (Text.empty()) return TCustomMltLine::Paint(ctx);
  TCanvas* c = ctx.Canvas;
  MakeFontHeightPositive(Font);
  const double height = GetChainScale() * GetScale() * Font.Height;
  double t;
  {
    TFigureFontScope font(c, Font, height, GetChainAngle());
    const double w = WithDrawText(Text, TextW, [&](const auto& text) { return c->TextExtent(text); }).cx;
    t = WorldLengthToLocal(w);
    TextHeight = WorldLengthToLocal(c->TextExtent(AnsiString("W")).cy);
    if (Gap == 0) Gap = t;
  }
  const double period = t + Gap;
  if (!(period > 0) || !std::isfinite(period)) return TCustomMltLine::Paint(ctx);
  // The chords are cut in local units, so the texts keep their places at every zoom.
  const TSegmentList chords = SegmentsToChords(Segments, period);
  double carry = 0;
  for (const TOutlineSegment& chord : chords) {
    const TFloatPoint d = chord.StartPoint, m = chord.EndPoint;
    const double v = VectorLength(PointDelta(d, m));
    if (!(v > 0)) continue;
    const double a = LineAngle(d, m) / kRadPerDeg;
    TFigureFontScope font(c, Font, height, a + GetChainAngle());
    auto at = [&](double s) { return TFloatPoint{d.X + (m.X - d.X) * s / v, d.Y + (m.Y - d.Y) * s / v}; };
    // With Gap 20 and text length 10 the period is 30. A chord of 70 gets 2 texts, starting at 20
    // and 50; line fills 60 to 70 and 10 is carried. A next chord of 40 gets floor(50 / 30) = 1
    // text, starting at 10.
    const double count = std::floor((v + carry) / period);
    const TFloatPoint across = RotateVector({0, TextHeight / 2}, a * kRadPerDeg);
    for (double i = 0; i < count && i < 1e6; ++i) {
      const TFloatPoint p = i == 0 ? d : at(period * i - carry);
      const TFloatPoint q = at(period * i - carry + Gap);
      DrawSegment(p, q, c);
      TFloatPoint w;
      LocalToWorld(q.X + across.X, q.Y + across.Y, w);
      TPoint tp;
      if (CheckedWorldPoint(w, tp)) WithDrawText(Text, TextW, [&](const auto& text) { c->TextOut(tp.X, tp.Y, text); });
    }
    const double end = period * count - carry;
    if (end < v) DrawSegment(end <= 0 ? d : at(end), m, c);
    // On a chord too short for a text, count is 0 and end is -carry, so the carry grows by the
    // chord's length.
    carry = v - end;
  }
}

void TCustomTextLine::ShowProperties(TDocView* view) { ShowTextLineProperties(this, view); }

void TCustomTextLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomTextLine*>(dest);
  if (!d) return TCustomMltLine::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Font.Assign(&Font);
    d->SetText(Text);
    d->TextW = TextW;
    d->Gap = Gap;
    TCustomMltLine::AssignTo(d);
  });
}

TDocItem* TTextedLine::Clone() { return CloneFigure(this); }

}  // namespace kx
