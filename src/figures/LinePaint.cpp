/*
 * Draws what the line kinds have in common: a text placed along a line, a temporary pen for marks,
 * and small direction and rounding helpers. Both text functions forward to one template, which
 * measures the text in world units, converts to the figure's local units, writes the text and then
 * strokes the line whole or in parts.
 */
#include "figures/LinePaint.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/Arithmetic.h"

namespace kx {

TFloatPoint UnitVector(double angle) { return {std::cos(angle), std::sin(angle)}; }

TFloatPoint Along(const TFloatPoint& p, double length, double angle) {
  return {p.X + length * std::cos(angle), p.Y + length * std::sin(angle)};
}

namespace {

template <class TText>
void PaintLineText(TCustomFigure& f, TCanvas* c, const TFloatPoint& a, const TFloatPoint& b, const TText& text,
                   double pos, Integer place, bool otherPlaceLine) {
  const double r = VectorLength(PointDelta(a, b));
  if (text.empty() || r <= 0) return f.DrawSegment(a, b, c);
  const double s = LineAngle(a, b);
  const TFloatLine line = MakeLine(a, b);
  const double u = f.WorldLengthToLocal(c->TextExtent(text).cx) / 2;
  const double h = f.WorldLengthToLocal(c->TextExtent(AnsiString("W")).cy);
  const TFloatPoint q = LinePointAt(line, pos - u / r);
  const double d = place == 1 ? h / 2 : place == 2 ? 0 : h;
  const TFloatPoint corner = Along(q, d, s + kPi / 2);
  TFloatPoint at;
  f.LocalToWorld(corner.X, corner.Y, at);
  TPoint tp;
  // A corner without a usable world position drops only the text; the line is still handled below.
  if (CheckedWorldPoint(at, tp)) c->TextOut(tp.X, tp.Y, text);
  if (place == 0 || place == 2 || (place != 1 && otherPlaceLine)) return f.DrawSegment(a, b, c);
  if (place != 1) return;
  f.DrawSegment(a, q, c);
  f.DrawSegment(LinePointAt(line, pos + u / r), b, c);
}

}  // namespace

void PaintTextOnLine(TCustomFigure& f, TCanvas* c, const TFloatPoint& a, const TFloatPoint& b, const AnsiString& text,
                     double pos, Integer place, bool otherPlaceLine) {
  PaintLineText(f, c, a, b, text, pos, place, otherPlaceLine);
}

void PaintTextOnLine(TCustomFigure& f, TCanvas* c, const TFloatPoint& a, const TFloatPoint& b, const WideString& text,
                     double pos, Integer place, bool otherPlaceLine) {
  PaintLineText(f, c, a, b, text, pos, place, otherPlaceLine);
}

TOwnPenScope::TOwnPenScope(TCanvas* canvas, const TPen& pen, Integer width) : canvas_(canvas) {
  // The old pen must be copied before SetPen replaces it; its drawing mode carries over to the new
  // one.
  saved_.Assign(*canvas->Pen());
  TPen own;
  own.SetColor(pen.GetColor());
  own.SetWidth(width);
  own.SetMode(saved_.GetMode());
  const TPenStyle s = pen.GetStyle();
  own.SetStyle(s == psClear ? psClear : s == psInsideFrame ? psInsideFrame : psSolid);
  own.SetGeometric(true, pecFlat, pjMiter);
  canvas->SetPen(own);
}

TOwnPenScope::~TOwnPenScope() { canvas_->SetPen(saved_); }

Integer RoundedLength(double l) {
  // Clamp does not remove a NaN, which has no defined integer value, so it is caught first;
  // infinities give 0 too, not the limit.
  if (!std::isfinite(l)) return 0;
  return Integer(Round(std::clamp(l, -kMaxDeviceCoordinate, kMaxDeviceCoordinate)));
}

}  // namespace kx
