#pragma once
// What the figure kinds share: cloning through the leaf class, the degree and radian helpers, the
// change protocol around a geometry edit, and the registration of every kind by class name.
#include <string>
#include <vector>

#include "drawing/Figure.h"

namespace kx {

constexpr double kRadPerDeg = kPi / 180;

// A new figure of Leaf with Source's owner, assigned from Source.
template <class Leaf>
TDocItem* CloneFigure(const Leaf* source) {
  auto* copy = new Leaf(source->Owner);
  try {
    copy->Assign(source);
  } catch (...) {
    delete copy;
    throw;
  }
  return copy;
}

// The change protocol of a geometry edit: Invalidate, the edit with the update flag set, then
// Changed.
template <class F>
void ChangeGeometry(TCustomFigure& figure, F edit) {
  figure.Invalidate();
  WithUpdating(figure, edit);
  figure.Changed();
}

// The size setters of the kinds: Field takes V only when V is above 0 and differs; then the
// figure is Changed.
inline void SetPositiveSize(TCustomFigure& figure, double& field, double v) {
  if (v == field || !(v > 0)) return;
  field = v;
  figure.Changed();
}

// MoveTo of the kinds placed by one local point: the point (AX, AY) takes (X, Y) under the change
// protocol.
inline void MoveAnchorTo(TCustomFigure& figure, double& ax, double& ay, double x, double y) {
  ChangeGeometry(figure, [&] {
    ax = x;
    ay = y;
  });
}

// Mirror of the unturned boxes (label, OLE): the corner (X, Y) moves so that the centre of the
// box W by H (times the figure's scale) is reflected in Axis; the size stays.
void MirrorBoxAboutCentre(const TCustomFigure& figure, double& x, double& y, double w, double h,
                          const TFloatLine& axis);

// True when a figure must not snap: it is selected in View, or View adds or deletes vertices.
bool SnapRefused(const TCustomFigure* figure, TDocView* view);

// Object snap to one candidate: the local point taken to world coordinates and accepted when it
// lies in snap range of the cursor (then SnapPt and Kind are set).
bool SnapLocalPoint(const TCustomFigure& figure, const TPoint& cursor, const TFloatPoint& local, Byte k,
                    TFloatPoint& snapPt, Byte& kind);
// Moves the mouse cursor onto the local point as View shows it (nothing without a view), so that
// it stays on a grip handle that a drag has moved elsewhere.
void PutCursorOnLocalPoint(const TCustomFigure& figure, TDocView* view, const TFloatPoint& local);
// Local points taken to pixel positions; false when one lies beyond the device range.
bool LocalPointsToPixels(const TCustomFigure& figure, const std::vector<TFloatPoint>& points, std::vector<TPoint>& out);

// A real number typed into a figure form, read with the locale's conversion; false for a text
// that is not a number. IntegerText reads a whole number.
bool TryParseFloat(const std::string& text, double& value);
bool TryParseInteger(const std::string& text, Integer& value);
// A value as the figure forms show it: "%1.3f".
std::string Fixed3(double value);

// The font of a text figure kind, for the font commands (the text kinds implement it).
class TFontFigure {
 public:
  virtual ~TFontFigure() = default;
  virtual TMyFont* GetFigureFont() = 0;
};
// The text font of Figure, nil for a figure without text.
TMyFont* FigureTextFont(TCustomFigure* figure);
// Figure's text font takes Font, its height divided by the figure's scale; the figure is then
// told it changed (its text is measured again).
void SetFigureTextFont(TCustomFigure* figure, const TMyFont& font);

// Registers the leaf classes of every figure kind (once; later calls do nothing) and installs
// the property forms of the drawing layer's own figures. Call before a figures document is made.
void RegisterFigureClasses();

}  // namespace kx
