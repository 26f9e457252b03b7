#pragma once
// TCustomFigureSet: a figure that holds figures; its members' coordinates are in its member frame,
// placed at Origin in the frame of the set's own owner.
#include "drawing/Figure.h"

namespace kx {

class TCustomFigureSet : public TCustomFigure {
  KX_CLASS(TCustomFigureSet)

 public:
  explicit TCustomFigureSet(TMyPersistent* owner);

  TFloatPoint Origin;  // the set's place in its owner's frame

  TFloatPoint GetMemberAnchor() const override { return Origin; }
};

}  // namespace kx
