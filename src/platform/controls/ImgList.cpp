/*
 * Builds the image list's class information, with a factory, and draws an image with settings that
 * last for one call.
 */
#include "platform/controls/ImgList.h"

#include "platform/classes/TypInfo.h"

namespace kx {

TClass TCustomImageList::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TCustomImageList>("TCustomImageList", TComponent::StaticClass())
          .Factory([](TPersistent* owner) -> TPersistent* {
            // An owner that is not a TComponent becomes null here.
            return new TCustomImageList(dynamic_cast<TComponent*>(owner));
          })
          .Build();
  return &info;
}

void TCustomImageList::DrawEx(TCanvas* canvas, Integer x, Integer y, Integer index,
                              TDrawingStyle style, TColor blendColor, TColor bkColor,
                              bool enabled) {
  // Draw takes these settings from the fields, so they are swapped in and put back.
  TDrawingStyle oldStyle = DrawingStyle;
  TColor oldBlend = BlendColor;
  TColor oldBk = BkColor;
  DrawingStyle = style;
  BlendColor = blendColor;
  BkColor = bkColor;
  Draw(canvas, x, y, index, enabled);
  DrawingStyle = oldStyle;
  BlendColor = oldBlend;
  BkColor = oldBk;
}

}  // namespace kx
