/*
 * Holds one owned picture with its placement and paints it over an optional fill colour. The two
 * paint methods share one scheme: they work out where the painted rectangle lies in the area, fill
 * the colour where the picture may leave gaps, then place the picture with the rectangle's
 * top-left as (0, 0). Both draw what Shown returns, which prefers DrawImage to the owned picture.
 * For that reason the methods that replace or give up the picture also drop DrawImage; otherwise
 * the old picture would go on being painted.
 */
#include "document/view/Background.h"

#include "core/GraphicRoutines.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

bool Filled(const TGraphic* g) { return g && !g->Empty(); }

// Draws the picture with its top-left at (X, Y): a bitmap by a block copy of its pixels, any
// other picture through the canvas.
void PlacePicture(TCanvas& canvas, TGraphic& picture, Integer x, Integer y) {
  if (auto* bmp = dynamic_cast<TBitmap*>(&picture)) {
    canvas.BitBlt(x, y, bmp->GetWidth(), bmp->GetHeight(), bmp->Canvas(), 0, 0, SRCCOPY);
    return;
  }
  canvas.Draw(x, y, &picture);
}

}  // namespace

TBackground::TBackground(bool createImage) {
  if (createImage) image_ = std::make_unique<TBitmap>();
}

TBackground::~TBackground() = default;

// Several placements share one public value: both tilings read as csTiled, and the three corners
// other than the top left fall to csCentered. Writing the result back through SetStyle therefore
// loses detail: kxbgTiledDocument comes back as kxbgTiledArea, and kxbgBottomRight as
// kxbgCentered.
TObjectDownStyle TBackground::GetStyle() const {
  switch (Style) {
    case kxbgNone: return csNone;
    case kxbgStretched: return csStretched;
    case kxbgTiledArea:
    case kxbgTiledDocument: return csTiled;
    case kxbgTopLeft: return csNormal;
    default: return csCentered;
  }
}

void TBackground::SetStyle(TObjectDownStyle value) {
  switch (value) {
    case csNone: Style = kxbgNone; break;
    case csStretched: Style = kxbgStretched; break;
    case csCentered: Style = kxbgCentered; break;
    case csNormal: Style = kxbgTopLeft; break;
    default: Style = kxbgTiledArea; break;
  }
}

void TBackground::SetImage(TGraphic* graphic, TkxCustomValue*, bool copy) {
  // The picture already owned must leave here: both branches below destroy it first, so it would
  // be copied from, or kept as, a deleted object. A null graphic passes on and leaves the
  // background without a picture.
  if (graphic == image_.get()) return;
  if (copy) {
    DrawImage.reset();
    image_.reset();
    if (graphic) {
      image_ = graphic->NewOfSameClass();
      image_->Assign(graphic);
    }
  } else {
    image_.reset(graphic);
  }
  UpdateImageCache(0, nullptr);
}

void TBackground::ClearImage() {
  image_.reset();
  DrawImage.reset();
}

std::unique_ptr<TGraphic> TBackground::ReleaseImage() {
  DrawImage.reset();
  return std::move(image_);
}

void TBackground::UpdateImageCache(Integer, void*) { DrawImage.reset(); }

// Not the opposite of HasImage: a placement without a picture, or a picture under kxbgNone, makes
// both return false.
bool TBackground::IsEmpty() const { return Style == kxbgNone && !Filled(image_.get()); }

bool TBackground::HasImage() const { return Style != kxbgNone && Filled(image_.get()); }

// Answers for a picture only. Without one it returns false, although Paint does fill the colour in
// that case.
bool TBackground::NeedsColorFill() const {
  if (!Filled(image_.get())) return false;
  if (image_->GetTransparent()) return true;
  // Relies on the order of the placement values: 6 to 8 are corners, which leave part of the area
  // bare, while kxbgTiledDocument is 5 and stays out.
  return Style == kxbgCentered || Style == kxbgTopLeft || Style >= kxbgTopRight;
}

bool TBackground::NeedsFullRedraw() const {
  return Filled(image_.get()) && Style != kxbgNone && Style != kxbgTiledDocument;
}

void TBackground::Paint(TCanvas& canvas, const TRect& rectIn, bool clip, TColor color,
                        Integer areaHeight, Integer areaWidth, Integer offsetY, Integer offsetX,
                        Integer docOriginY, Integer docOriginX) {
  TGraphic* picture = Shown();
  Integer saved = 0;
  if (clip) {
    saved = canvas.SaveDC();
    // The clip comes before the move of the origin because rectIn is still in the caller's
    // coordinates. Afterwards (0, 0) is rectIn's top-left, as it already is for a caller that
    // passes no clip.
    canvas.IntersectClipRect(rectIn.Left, rectIn.Top, rectIn.Right, rectIn.Bottom);
    // The origin moves in the canvas's own units (its window), so that a canvas mapped to a
    // printer's pixels places the picture as the screen does.
    canvas.OffsetWindowOrgEx(-rectIn.Left, -rectIn.Top);
  }
  // From here rect is in area coordinates, and a point x of the area is drawn at x - L. With
  // rectIn.Left 130 and offsetX 10, L is 120.
  TRect rect{rectIn.Left - offsetX, rectIn.Top - offsetY, rectIn.Right - offsetX,
             rectIn.Bottom - offsetY};
  const Integer L = rect.Left, T = rect.Top;
  const bool filled = Filled(picture);
  // An opaque picture that is stretched or tiled covers the rectangle, so the fill is skipped. The
  // test of filled has to stay first, as picture may be null.
  if (color != clNone && (!filled || picture->GetTransparent() || Style == kxbgNone ||
                          Style == kxbgCentered || Style == kxbgTopLeft || Style >= kxbgTopRight)) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(TColor(ColorToRGB(color)));
    canvas.FillRect(TRect{0, 0, rect.Right - L, rect.Bottom - T});
  }
  if (filled) {
    const Integer w = picture->GetWidth(), h = picture->GetHeight();
    switch (Style) {
      case kxbgStretched:
        // The target is the whole area, not just the rectangle, so that parts painted separately
        // fit together.
        canvas.StretchDraw(TRect{-L, -T, areaWidth - L, areaHeight - T}, picture);
        break;
      case kxbgTiledArea:
        // Only tiles that touch the rectangle are drawn. With w 50, L 120 and rect.Right 230, i
        // runs from 2 to 4 and the tiles start at -20, 30 and 80.
        for (Integer j = Div(T, h); j <= Div(rect.Bottom, h); ++j)
          for (Integer i = Div(L, w); i <= Div(rect.Right, w); ++i)
            PlacePicture(canvas, *picture, i * w - L, j * h - T);
        break;
      case kxbgCentered:
        PlacePicture(canvas, *picture, Div(areaWidth - w, 2) - L, Div(areaHeight - h, 2) - T);
        break;
      case kxbgTopLeft:
        PlacePicture(canvas, *picture, -L, -T);
        break;
      case kxbgTiledDocument:
        // The tiles are counted from the document's origin, so the pattern moves with the text.
        // With w 50, docOriginX 130 and L 0, the first tile is number 2 and starts at 100 - 130 =
        // -30.
        for (Integer j = Div(docOriginY + T, h); j <= Div(docOriginY + rect.Bottom, h); ++j)
          for (Integer i = Div(docOriginX + L, w); i <= Div(docOriginX + rect.Right, w); ++i)
            PlacePicture(canvas, *picture, i * w - docOriginX - L, j * h - docOriginY - T);
        break;
      case kxbgTopRight:
        PlacePicture(canvas, *picture, areaWidth - w - L, -T);
        break;
      case kxbgBottomLeft:
        PlacePicture(canvas, *picture, -L, areaHeight - h - T);
        break;
      case kxbgBottomRight:
        PlacePicture(canvas, *picture, areaWidth - w - L, areaHeight - h - T);
        break;
      default:
        break;
    }
  }
  if (clip) canvas.RestoreDC(saved);
}

void TBackground::PaintScaled(TCanvas& canvas, const TRect& rect, TColor color,
                              const TDeviceScale& scale, const TRect& areaRect) {
  Integer saved = canvas.SaveDC();
  canvas.IntersectClipRect(rect.Left, rect.Top, rect.Right, rect.Bottom);
  canvas.OffsetWindowOrgEx(-rect.Left, -rect.Top);
  TGraphic* picture = Shown();
  const bool filled = Filled(picture);
  // The distance of rect from the area's corner; both rectangles are in the same coordinates. A
  // rect.Left of 250 in an area starting at 100 gives L 150.
  const Integer L = rect.Left - areaRect.Left, T = rect.Top - areaRect.Top;
  const Integer rw = rect.Right - rect.Left, rh = rect.Bottom - rect.Top;
  const Integer aw = areaRect.Right - areaRect.Left, ah = areaRect.Bottom - areaRect.Top;
  // The same rule as in Paint; a new placement has to be considered in both and in NeedsColorFill.
  if (color != clNone && (!filled || picture->GetTransparent() || Style == kxbgNone ||
                          Style == kxbgCentered || Style == kxbgTopLeft || Style >= kxbgTopRight)) {
    canvas.Brush()->SetStyle(bsSolid);
    canvas.Brush()->SetColor(TColor(ColorToRGB(color)));
    canvas.FillRect(TRect{0, 0, rw, rh});
  }
  if (filled && Style != kxbgNone) {
    // The picture over the colour in a bitmap of its own size, then drawn scaled. A transparent
    // picture without a colour is drawn itself, scaled, over what the canvas holds there.
    const bool seeThrough = picture->GetTransparent() && color == clNone;
    // Stays 0 by 0 when the picture is drawn directly. It must outlive the switch below, since
    // shown may point to it.
    TBitmap tile(seeThrough ? 0 : picture->GetWidth(), seeThrough ? 0 : picture->GetHeight());
    if (!seeThrough) {
      if (color != clNone) {
        tile.Canvas()->Brush()->SetColor(TColor(ColorToRGB(color)));
        tile.Canvas()->FillRect(TRect{0, 0, tile.GetWidth(), tile.GetHeight()});
      }
      tile.Canvas()->Draw(0, 0, picture);
    }
    TGraphic* shown = seeThrough ? picture : &tile;
    // Sizes in device units, kept to at least 1 because the tiling divides by them and a small
    // picture scaled down could come to 0.
    const Integer w = std::max(1, ScreenToDeviceX(picture->GetWidth(), scale));
    const Integer h = std::max(1, ScreenToDeviceY(picture->GetHeight(), scale));
    auto put = [&](Integer x, Integer y) { canvas.StretchDraw(TRect{x, y, x + w, y + h}, shown); };
    switch (Style) {
      case kxbgStretched:
        canvas.StretchDraw(TRect{-L, -T, aw - L, ah - T}, shown);
        break;
      // Both tilings start at the area's corner here, as no document origin is passed. With w 200,
      // L 150 and rw 500, i runs from 0 to 3 and the tiles start at -150, 50, 250 and 450.
      case kxbgTiledArea:
      case kxbgTiledDocument:
        for (Integer j = Div(T, h); j <= Div(T + rh, h); ++j)
          for (Integer i = Div(L, w); i <= Div(L + rw, w); ++i) put(i * w - L, j * h - T);
        break;
      case kxbgCentered: put(Div(aw - w, 2) - L, Div(ah - h, 2) - T); break;
      case kxbgTopLeft: put(-L, -T); break;
      case kxbgTopRight: put(aw - w - L, -T); break;
      case kxbgBottomLeft: put(-L, ah - h - T); break;
      case kxbgBottomRight: put(aw - w - L, ah - h - T); break;
      default: break;
    }
  }
  canvas.RestoreDC(saved);
}

}  // namespace kx
