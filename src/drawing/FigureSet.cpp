#include "drawing/FigureSet.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomFigureSet, TCustomFigure)

TCustomFigureSet::TCustomFigureSet(TMyPersistent* owner) : TCustomFigure(owner) {}

}  // namespace kx
