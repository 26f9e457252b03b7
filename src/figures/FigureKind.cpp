#include "figures/FigureKind.h"

#include "drawing/DrawDocument.h"
#include "drawing/FigurePoint.h"
#include "drawing/FigureDialogHooks.h"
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
#include "figures/dialogs/FillDialog.h"
#include "figures/dialogs/MyFontDialog.h"
#include "figures/forms/MultiFigureForm.h"
#include "figures/forms/PointForm.h"
#include "figures/Polygon.h"
#include "figures/Rect.h"
#include "figures/Tadiao.h"
#include "figures/TextLine.h"
#include "figures/TxLabel.h"
#include "figures/XLabel.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

bool TryParseFloat(const std::string& text, double& value) {
  try {
    value = StrToFloat(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

bool TryParseInteger(const std::string& text, Integer& value) { return TryStrToInt(text, value); }

std::string Fixed3(double value) { return Format("%1.3f", {value}); }

TMyFont* FigureTextFont(TCustomFigure* figure) {
  auto* text = dynamic_cast<TFontFigure*>(figure);
  return text ? text->GetFigureFont() : nullptr;
}

void SetFigureTextFont(TCustomFigure* figure, const TMyFont& font) {
  TMyFont* own = FigureTextFont(figure);
  if (!own) return;
  own->Assign(&font);
  own->Height = font.Height / figure->GetScale();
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
  RegisterClasses({TmyRectangle::StaticClass(), TMulLine::StaticClass(), TmyPolygon::StaticClass()});
  RegisterClasses({TmyEdit::StaticClass(), TmyMemo::StaticClass(), TmyLabel::StaticClass(), TTextedLine::StaticClass()});
  RegisterClasses({TArrowLine::StaticClass(), TNormalLine::StaticClass(), TmyTadiao::StaticClass()});
  RegisterClasses({TDoubleLine::StaticClass(), TDxLine::StaticClass(), TDLine::StaticClass(), TTrailLine::StaticClass()});
  RegisterClasses({TDimension::StaticClass(), TComboFigure::StaticClass(), TPolygonMesh::StaticClass()});
  RegisterClasses({TConstructionLine::StaticClass()});
  PointPropertiesForm = ShowPointProperties;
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
