/*
 * Holds the helpers that figure kinds and their forms call, and connects those kinds to the rest
 * of the program. The geometry helpers take figure-local points through LocalToWorld and then snap
 * to them, move the cursor or make pixels of them. The font helpers reach a text figure through
 * the TFontFigure interface, without knowing its class. RegisterFigureClasses makes the leaf
 * classes known by name and fills the function pointers through which the drawing layer opens the
 * dialogs.
 */
#include "figures/FigureKind.h"

#include "drawing/DrawDocument.h"
#include "drawing/FigurePoint.h"
#include "drawing/FigureDialogHooks.h"
#include "figures/Arc.h"
#include "figures/Bezier.h"
#include "figures/CirPart.h"
#include "figures/Circle.h"
#include "figures/Ellipse.h"
#include "figures/ArrowLine.h"
#include "figures/ComboFigure.h"
#include "figures/ConstructionLine.h"
#include "figures/Dimension.h"
#include "figures/DoubleLine.h"
#include "figures/LineSymbols.h"
#include "figures/PolygonMesh.h"
#include "figures/forms/ComboFigureForm.h"
#include "figures/Line.h"
#include "figures/MltLine.h"
#include "figures/Ole.h"
#include "figures/dialogs/FillDialog.h"
#include "figures/dialogs/MyFontDialog.h"
#include "figures/forms/MultiFigureForm.h"
#include "figures/forms/PointForm.h"
#include "figures/PenLine.h"
#include "figures/Picture.h"
#include "figures/Polygon.h"
#include "figures/Rect.h"
#include "figures/RectArc.h"
#include "figures/RoundRect.h"
#include "figures/ZPolygon.h"
#include "figures/Tadiao.h"
#include "figures/TextLine.h"
#include "figures/TxLabel.h"
#include "figures/XLabel.h"
#include "platform/controls/HintWindow.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

bool TryParseFloat(const std::string& text, double& value) {
  try {
    // StrToFloat throws before the assignment takes place, so value keeps its old content when the
    // text is not a number.
    value = StrToFloat(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

bool TryParseInteger(const std::string& text, Integer& value) { return TryStrToInt(text, value); }

std::string Fixed3(double value) { return Format("%1.3f", {value}); }

TMyFont* FigureTextFont(TCustomFigure* figure) {
  // A cast across to an interface that TCustomFigure does not derive from. It yields null for a
  // null figure too, which also makes SetFigureTextFont return early.
  auto* text = dynamic_cast<TFontFigure*>(figure);
  return text ? text->GetFigureFont() : nullptr;
}

void SetFigureTextFont(TCustomFigure* figure, const TMyFont& font) {
  TMyFont* own = FigureTextFont(figure);
  if (!own) return;
  figure->Invalidate();
  own->Assign(&font);
  // Must follow Assign, which would otherwise overwrite it. The figure's scale enlarges the text
  // again, so a requested height of 12 at scale 2 is stored as 6.
  own->Height = font.Height / figure->GetScale();
  figure->Changed();
}

void MirrorBoxAboutCentre(const TCustomFigure& figure, double& x, double& y, double w, double h,
                          const TFloatLine& axis) {
  const double s = figure.GetScale();
  // Works on the centre because a reflected corner would be a different corner of the box. With x
  // = 10, w = 20 and scale 2 the centre is at 30; mirrored in the vertical line through 0 it is at
  // -30, and x becomes -30 - 20 = -50.
  const TFloatPoint c = MirrorPoint({x + s * w / 2, y + s * h / 2}, axis);
  x = c.X - s * w / 2;
  y = c.Y - s * h / 2;
}

bool SnapLocalPoint(const TCustomFigure& figure, const TPoint& cursor, const TFloatPoint& local, Byte k,
                    TFloatPoint& snapPt, Byte& kind) {
  TFloatPoint w;
  figure.LocalToWorld(local.X, local.Y, w);
  // The outputs stay untouched on a miss, so callers can try one candidate after another with the
  // same variables.
  if (!figure.InSnapRange(cursor, w)) return false;
  snapPt = w;
  kind = k;
  return true;
}

void PutCursorOnLocalPoint(const TCustomFigure& figure, TDocView* view, const TFloatPoint& local) {
  if (!view) return;
  TFloatPoint w;
  figure.LocalToWorld(local.X, local.Y, w);
  TPoint d = FloatToPoint(w);
  // SetCursorPos expects screen coordinates, hence the two conversions after rounding: logical to
  // client pixels, then client to screen.
  view->LogicalToDevice(d);
  d = view->ClientToScreen(d);
  SetCursorPos(d.X, d.Y);
}

bool LocalPointsToPixels(const TCustomFigure& figure, const std::vector<TFloatPoint>& points, std::vector<TPoint>& out) {
  out.clear();
  out.reserve(points.size());
  for (const TFloatPoint& p : points) {
    TFloatPoint w;
    figure.LocalToWorld(p.X, p.Y, w);
    TPoint q;
    // On failure out holds just the points converted before this one, so callers must check the
    // result before drawing.
    if (!CheckedWorldPoint(w, q)) return false;
    out.push_back(q);
  }
  return true;
}

bool SnapRefused(const TCustomFigure* figure, TDocView* view) {
  if (!view) return false;
  return view->IsSelected(figure) || view->GetMode() == 7 || view->GetMode() == 8;
}

void RegisterFigureClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFigureUnitClasses();
  // A new figure kind has to be added to these lists, or it cannot be found by its class name.
  RegisterClasses({TmyRectangle::StaticClass(), TMulLine::StaticClass(), TmyPolygon::StaticClass()});
  RegisterClasses({TFigArcLine::StaticClass(), TPartCir::StaticClass(), TChord::StaticClass()});
  RegisterClasses({TCircle::StaticClass(), TEllipse::StaticClass(), TmyRoundRect::StaticClass()});
  RegisterClasses({TPolyBezier::StaticClass(), TFreeLine::StaticClass(), TmyRegularPolygon::StaticClass()});
  RegisterClasses({TPoleRect::StaticClass(), TTxOle::StaticClass(), TTxPicture::StaticClass()});
  RegisterClasses({TmyEdit::StaticClass(), TmyMemo::StaticClass(), TmyLabel::StaticClass(), TTextedLine::StaticClass()});
  RegisterClasses({TArrowLine::StaticClass(), TNormalLine::StaticClass(), TmyTadiao::StaticClass()});
  RegisterClasses({TDoubleLine::StaticClass(), TDxLine::StaticClass(), TDLine::StaticClass(), TTrailLine::StaticClass()});
  RegisterClasses({TDimension::StaticClass(), TComboFigure::StaticClass(), TPolygonMesh::StaticClass()});
  RegisterClasses({TConstructionLine::StaticClass()});
  PointPropertiesForm = ShowPointProperties;
  // Bound by reference, so that the assignments reach the shared table and not a copy.
  TFigureDialogHooks& hooks = FigureDialogHooks();
  hooks.EditMultiFigureProperties = EditMultiFigureProperties;
  hooks.RunFillDialog = RunFillDialog;
  hooks.RunFontDialog = RunFontDialog;
  hooks.SelectLayer = RunSelectLayer;
  hooks.MakeBlock = RunMakeBlockDialog;
  hooks.ArrayFigures = RunArrayDialog;
  hooks.NewComboFigure = NewComboFigure;
  hooks.TextFont = FigureTextFont;
  hooks.SetTextFont = SetFigureTextFont;
}

}  // namespace kx
