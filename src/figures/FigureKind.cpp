#include "figures/FigureKind.h"

#include "drawing/DrawDocument.h"
#include "drawing/FigurePoint.h"
#include "figures/MltLine.h"
#include "figures/Rect.h"

namespace kx {

bool SnapRefused(const TCustomFigure* figure, TDocView* view) {
  if (!view) return false;
  return view->IsSelected(figure) || view->GetMode() == 7 || view->GetMode() == 8;
}

void RegisterFigureClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFigureUnitClasses();
  RegisterClasses({TmyRectangle::StaticClass(), TMulLine::StaticClass()});
}

}  // namespace kx
