#pragma once
// What the line kinds share when they paint: directions as vectors, a pen of their own for marks
// and symbols, a text written along a line, and lengths rounded to whole pixels.
#include "drawing/Figure.h"

namespace kx {

// The pen of the marks and symbols drawn with their own width: geometric, flat ends, mitred
// joins, the colour of Pen; null for a clear style, inside-frame for inside-frame, else solid.
// Selected into the canvas for its lifetime.
class TOwnPenScope {
 public:
  TOwnPenScope(TCanvas* canvas, const TPen& pen, Integer width);
  ~TOwnPenScope();
  TOwnPenScope(const TOwnPenScope&) = delete;
  TOwnPenScope& operator=(const TOwnPenScope&) = delete;

 private:
  TCanvas* canvas_;
  TPen saved_;
};

// The direction Angle (radians) as a unit vector, and P + L * dir(Angle).
TFloatPoint UnitVector(double angle);
TFloatPoint Along(const TFloatPoint& p, double length, double angle);

// A text written along the line A->B (local) with the line drawn under it: the text, measured in
// the canvas's current font, is centred at fraction Pos; its reference corner lies across the
// line by the text height (Place 0, above), half of it (1, in the line) or nothing (2, below).
// The line is drawn whole for places 0 and 2 and broken round the text for 1; for any other
// place (only a damaged record holds one) whole when OtherPlaceLine, else not at all. An empty
// text or a line of no length draws only the line.
void PaintTextOnLine(TCustomFigure& f, TCanvas* c, const TFloatPoint& a, const TFloatPoint& b, const AnsiString& text,
                     double pos, Integer place, bool otherPlaceLine = true);
void PaintTextOnLine(TCustomFigure& f, TCanvas* c, const TFloatPoint& a, const TFloatPoint& b, const WideString& text,
                     double pos, Integer place, bool otherPlaceLine = true);

// L rounded to a whole number of units, within the device coordinate range.
Integer RoundedLength(double l);

}  // namespace kx
