#pragma once
// The background of an editor, a table or a cell: a fill colour and an optional picture in one of
// nine placements (stretched, tiled from the area or from the document, centred, or at one of the
// four corners). Placements other than "tiled from the document" stay fixed to the window.
#include <memory>

#include "core/DeviceScale.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Types.h"

namespace kx {

class TkxCustomValue;

enum TObjectDownStyle : Byte { csNone, csStretched, csTiled, csCentered, csNormal };

// Internal placements.
enum : Byte {
  kxbgNone = 0,
  kxbgStretched = 1,
  kxbgTiledArea = 2,
  kxbgCentered = 3,
  kxbgTopLeft = 4,
  kxbgTiledDocument = 5,
  kxbgTopRight = 6,
  kxbgBottomLeft = 7,
  kxbgBottomRight = 8,
};

class TBackground {
 public:
  explicit TBackground(bool createImage);
  TBackground(const TBackground&) = delete;
  TBackground& operator=(const TBackground&) = delete;
  ~TBackground();

  std::unique_ptr<TGraphic> DrawImage;  // palette-converted copy; nil when Image itself is used
  Byte Style = kxbgNone;

  TObjectDownStyle GetStyle() const;
  void SetStyle(TObjectDownStyle value);
  TGraphic* GetImage() const { return image_.get(); }
  // Nothing when Graphic is already the picture. With Copy the picture becomes a new object of
  // the graphic's class assigned from it; without, the background takes Graphic over (owned).
  void SetImage(TGraphic* graphic, TkxCustomValue* owner, bool copy);
  void ClearImage();
  // Hands the picture over to the caller (none when there is none); the background keeps its
  // style.
  std::unique_ptr<TGraphic> ReleaseImage();
  // Drops the converted copy. This platform has no logical palettes, so the picture is always
  // drawn as it stands.
  void UpdateImageCache(Integer paletteMode, void* palette);

  bool IsEmpty() const;
  bool HasImage() const;
  bool NeedsColorFill() const;
  bool NeedsFullRedraw() const;

  // Paints Rect of the area (AreaWidth x AreaHeight). Without Clip the canvas origin is Rect's
  // top-left; with Clip the canvas is clipped to Rect and its origin moved there for the call.
  // Offsets move Rect; DocOrigin is where the area's top-left lies in the document (tiling that
  // scrolls with it).
  void Paint(TCanvas& canvas, const TRect& rect, bool clip, TColor color, Integer areaHeight,
             Integer areaWidth, Integer offsetY, Integer offsetX, Integer docOriginY,
             Integer docOriginX);
  // Printing and preview: Rect of the page area AreaRect, the picture scaled by the device scale
  // and placed relative to AreaRect.
  void PaintScaled(TCanvas& canvas, const TRect& rect, TColor color, const TDeviceScale& scale,
                   const TRect& areaRect);

 private:
  TGraphic* Shown() const { return DrawImage ? DrawImage.get() : image_.get(); }
  std::unique_ptr<TGraphic> image_;
};

}  // namespace kx
