/*
 * Keeps a text in a turned box and handles its reading, dragging, placement in a set and painting.
 * Position and size are held in local units without the figure's scale; Box() joins them with
 * scale and angle for bounds, handles and mirroring. Paint first selects the turned font, because
 * both layouts measure the text with it. With auto size it then rewrites the box from the measured
 * text; otherwise PaintWrapped passes the text to CutTextLines, which splits it by a column count
 * worked out from its average column width.
 */
#include "figures/XLabel.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomXLabel, TCustomFigure)
KX_DRAW_CLASS_INFO(TmyLabel, TCustomXLabel)

TCustomXLabel::TCustomXLabel(TMyPersistent* owner) : TCustomFigure(owner) {
  KindName = Utf8ToAnsi("标签");
  Text = Utf8ToAnsi("标签");
  // With a clear pen PaintBorder returns at once, so a new label shows no border.
  Pen.SetStyle(psClear);
}

void TCustomXLabel::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

void TCustomXLabel::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  const bool v1 = ReadingVersion1();
  if (v1) Pen.SetStyle((ReadRawByte(reader) & 1) ? psSolid : psClear);
  ReadFontGroup(reader, Font);
  // This Boolean and the one after AutoSize are read and dropped; skipping either read would shift
  // every field behind it.
  if (v1) reader.ReadBoolean();
  AutoSize = reader.ReadBoolean();
  if (v1) reader.ReadBoolean();
  ReadWholeText(reader, Text, TextW);
}

void TCustomXLabel::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  WriteLabelTail(writer, X, Y, Width, Height, Font, AutoSize, Text, TextW);
}

void TCustomXLabel::GetBounds(TRect& r) {
  const TTurnedBox box = Box();
  // The first point seeds the rectangle, so whatever R held on entry has no influence on the
  // result.
  bool first = true;
  for (Integer h : {1, 3, 5, 7}) {
    const TFloatPoint q = box.Handle(h);
    TPoint w;
    LocalPointToWorld(FloatToPoint(q), w);
    if (first) {
      r = Rect(w.X, w.Y, w.X, w.Y);
      first = false;
    }
    r.Left = std::min(r.Left, w.X);
    r.Right = std::max(r.Right, w.X);
    r.Top = std::min(r.Top, w.Y);
    r.Bottom = std::max(r.Bottom, w.Y);
  }
}

void TCustomXLabel::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > 8) return;
  const TFloatPoint q = Box().Handle(index);
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomXLabel::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  // Paint recomputes Width and Height from the text under auto size, so a dragged size would not
  // last.
  if (AutoSize) return;
  TPoint q;
  WorldPointToLocal(p, q);
  ChangeGeometry(*this, [&] { Box().DragHandle(index, PointToFloat(q)); });
}

void TCustomXLabel::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  ChangeGeometry(*this, [&] { Angle = Box().TurnAngle(index, PointToFloat(q), Angle); });
}

void TCustomXLabel::ShowProperties(TDocView* view) { ShowXLabelProperties(this, view); }

void TCustomXLabel::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomXLabel::MoveTo(TDocView*, double x, double y) { MoveAnchorTo(*this, X, Y, x, y); }

bool TCustomXLabel::HitTest(const TFloatPoint& p, double) { return HitInBounds(*this, p); }

void TCustomXLabel::ApplyPlacement(TCustomFigureSet* set) {
  PlaceBoxCorner(X, Y, set);
  // Scales multiply and angles add: a label of scale 2 at 30 degrees in a set of scale 3 at 45
  // degrees ends with scale 6 at 75. Width and Height stay as they are, since Scale carries the
  // change.
  Scale = set->GetScale() * Scale;
  Angle = set->Angle + Angle;
}

void TCustomXLabel::Mirror(const TFloatLine& axis, double axisAngle2) { Angle = Box().Mirror(axis, axisAngle2); }

void TCustomXLabel::PaintBorder(TCanvas* c) {
  if (Pen.GetStyle() == psClear) return;
  const double k = GetChainScale(), s = GetScale(), t = (GetChainAngle() + Angle) * kRadPerDeg;
  TFloatPoint o;
  LocalToWorld(X, Y, o);
  std::vector<TPoint> pts;
  // The corners are offsets from the box corner at full world size, turned by chain and own angle
  // together. Width 100 with s = 2 and k = 0.5 gives a side of 100. If one corner fails the world
  // check, the whole border is dropped.
  for (const TFloatPoint& d : {TFloatPoint{0, 0}, TFloatPoint{s * Width * k, 0}, TFloatPoint{s * Width * k, s * Height * k},
                               TFloatPoint{0, s * Height * k}}) {
    const TFloatPoint r = RotateVector(d, t);
    TPoint q;
    if (!CheckedWorldPoint({o.X + double(Round(r.X)), o.Y + double(Round(r.Y))}, q)) return;
    pts.push_back(q);
  }
  c->Polygon(pts);
}

std::vector<AnsiString> CutTextLines(const AnsiString& text, Int64 n, Int64 maxLines) {
  std::vector<AnsiString> lines;
  size_t pos = 0;
  while (pos < text.size() && Int64(lines.size()) < maxLines) {
    AnsiString line;
    while (pos < text.size()) {
      const Byte b = Byte(text[pos]);
      // A byte above 160 takes its successor along, except as the last byte of the text, where it
      // counts as a single one.
      if (b > 160 && pos + 1 < text.size()) {
        // Two bytes must still be free. With n = 5 and three two-byte characters, the first line
        // stops at 4 bytes and the second takes the remaining 2.
        if (Int64(line.size()) >= n - 1) break;
        line.append(text, pos, 2);
        pos += 2;
      } else {
        if (Int64(line.size()) >= n) break;
        line += text[pos++];
      }
    }
    if (line.empty()) break;  // a line that takes nothing would never end the cutting
    lines.push_back(line);
  }
  return lines;
}

namespace {

// The UTF-16 units of the letter at Pos: two for a surrogate pair, else one.
size_t CutLetterUnits(const WideString& text, size_t pos) {
  // The bounds test comes before the look at the next unit, so a high surrogate at the end of the
  // text counts as one unit.
  const bool pair = text[pos] >= 0xD800 && text[pos] < 0xDC00 && pos + 1 < text.size() &&
                    text[pos + 1] >= 0xDC00 && text[pos + 1] < 0xE000;
  return pair ? 2 : 1;
}

}  // namespace

std::vector<WideString> CutTextLines(const WideString& text, Int64 n, Int64 maxLines) {
  std::vector<WideString> lines;
  size_t pos = 0;
  while (pos < text.size() && Int64(lines.size()) < maxLines) {
    WideString line;
    Int64 used = 0;
    while (pos < text.size()) {
      // The weight belongs to the letter, not its units: a surrogate pair advances pos by two but
      // adds 2 to used only once. With n = 3, an ASCII letter and one wide letter fill a line (1 +
      // 2).
      const Int64 w = text[pos] < 0x80 ? 1 : 2;
      if (used + w > n) break;
      const size_t units = CutLetterUnits(text, pos);
      line.append(text, pos, units);
      pos += units;
      used += w;
    }
    if (line.empty()) break;  // a line that takes nothing would never end the cutting
    lines.push_back(line);
  }
  return lines;
}

Int64 CutTextLength(const AnsiString& text) { return Int64(text.size()); }

Int64 CutTextLength(const WideString& text) {
  Int64 n = 0;
  // The weights must match those in CutTextLines, because PaintWrappedText divides by this sum to
  // get the width of one column.
  for (size_t pos = 0; pos < text.size(); pos += CutLetterUnits(text, pos)) n += text[pos] < 0x80 ? 1 : 2;
  return n;
}

template <class TText>
void TCustomXLabel::PaintWrappedText(TCanvas* c, const TText& text) {
  const double s = GetScale(), t = Angle * kRadPerDeg;
  const double textLength = WorldLengthToLocal(c->TextExtent(text).cx);
  // Written as negated comparisons so that NaN returns here too; both values are divisors below.
  if (!(textLength > 0) || !(Font.Height > 0)) return;
  // Columns per line: a text of 20 columns measuring 200 local units averages 10 each, so a box
  // with s * Width = 100 takes 10 columns.
  const double n = std::trunc(s * Width / (textLength / double(CutTextLength(text))));
  // One line of text is S times the font's height high in the box's frame: that is the line
  // step, and H / font height lines fit.
  const double maxLines = std::trunc(Height / Font.Height);
  // Clamping does not remove NaN, and converting NaN to Int64 is undefined, so this test has to
  // come before the clamps.
  if (!std::isfinite(n) || !std::isfinite(maxLines)) return;
  const TFloatPoint step = RotateVector({0, s * Font.Height}, t);
  // Lines start at the edge that lies the full height away from the corner and step back towards
  // it. With s = 1, no turn, Height 60 and font height 20, they are placed at Y + 60, Y + 40 and Y
  // + 20.
  const TFloatPoint top = RotateVector({0, s * Height}, t);
  const std::vector<TText> lines =
      CutTextLines(text, Int64(std::clamp(n, 0.0, 1e9)), Int64(std::clamp(maxLines, 0.0, 1e6)));
  for (size_t k = 0; k < lines.size(); ++k) {
    TFloatPoint w;
    LocalToWorld(X + top.X - double(k) * step.X, Y + top.Y - double(k) * step.Y, w);
    TPoint q;
    if (CheckedWorldPoint(w, q)) c->TextOut(q.X, q.Y, lines[k]);
  }
}

void TCustomXLabel::PaintWrapped(TCanvas* c) {
  PaintBorder(c);
  WithDrawText(Text, TextW, [&](const auto& text) { PaintWrappedText(c, text); });
}

void TCustomXLabel::Paint(TDrawContext ctx) {
  TCanvas* c = ctx.Canvas;
  if (Text.empty()) return PaintBorder(c);
  try {
    // The height serves as a length below, for the font scope, the line step and the auto-sized
    // box, so its sign is settled first.
    MakeFontHeightPositive(Font);
    const double s = GetScale();
    TFigureFontScope font(c, Font, GetChainScale() * s * Font.Height, GetChainAngle() + Angle);
    if (!AutoSize) return PaintWrapped(c);
    const double old = Height;
    // The extent already contains the figure's scale through the selected font; dividing by s
    // stores the unscaled width that Box() and PaintBorder multiply again.
    Width = WorldLengthToLocal(WithDrawText(Text, TextW, [&](const auto& text) { return c->TextExtent(text); }).cx) / s;
    Height = Font.Height;
    // Shifts the corner so that the edge where the text starts stays put. With s = 1 and no turn,
    // a height going from 20 to 30 moves Y by -10, and Y - 10 + 30 equals the former Y + 20.
    const TFloatPoint d = RotateVector({0, s * (old - Height)}, Angle * kRadPerDeg);
    X += d.X;
    Y += d.Y;
    PaintBorder(c);
    const TFloatPoint top = RotateVector({0, s * Height}, Angle * kRadPerDeg);
    TFloatPoint w;
    LocalToWorld(X + top.X, Y + top.Y, w);
    TPoint q;
    if (CheckedWorldPoint(w, q)) WithDrawText(Text, TextW, [&](const auto& text) { c->TextOut(q.X, q.Y, text); });
  } catch (...) {
    // A failure while painting the text leaves what was drawn before it.
  }
}

void TCustomXLabel::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomXLabel*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // The base part is assigned inside the same update bracket, so all fields change within one
  // update.
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->Width = Width;
    d->Height = Height;
    d->Font.Assign(&Font);
    d->AutoSize = AutoSize;
    d->Text = Text;
    d->TextW = TextW;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TmyLabel::Clone() { return CloneFigure(this); }

}  // namespace kx
