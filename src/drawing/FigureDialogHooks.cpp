#include "drawing/FigureDialogHooks.h"

namespace kx {

TFigureDialogHooks& FigureDialogHooks() {
  static TFigureDialogHooks hooks;
  return hooks;
}

}  // namespace kx
