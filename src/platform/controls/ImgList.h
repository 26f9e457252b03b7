#pragma once
// TCustomImageList: an image list that is a component, so that documents can find it by its Tag
// and be told when it goes (FreeNotification). The images and drawing are TImageList's.
#include "platform/classes/Classes.h"
#include "platform/graphics/Picture.h"

namespace kx {

class TCustomImageList : public TComponent, public TImageList {
  KX_CLASS(TCustomImageList)

 public:
  explicit TCustomImageList(TComponent* owner, Integer width = 16, Integer height = 16)
      : TComponent(owner), TImageList(width, height) {}
  // Draws image Index with the blend and background of one call (the list's own DrawingStyle,
  // BlendColor and BkColor are left as they were).
  void DrawEx(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle style,
              TColor blendColor, TColor bkColor, bool enabled = true);
};

}  // namespace kx
