#pragma once
// Pixel surfaces over the toolkit's images: a widget's backing image and a printer page are
// QImages that the graphics layer's canvas draws into directly.
#include <QImage>

#include "platform/graphics/Canvas.h"

namespace kx {

class TQImageSurface : public TPixelSurface {
 public:
  // Wraps IMAGE (converted to 32-bit ARGB when needed); the surface does not own the image.
  explicit TQImageSurface(QImage* image, Integer dpiX = 96, Integer dpiY = 96, bool printer = false);
  Integer Width() const override { return image_->width(); }
  Integer Height() const override { return image_->height(); }
  uint32_t* ScanLine(Integer y) override { return reinterpret_cast<uint32_t*>(image_->scanLine(y)); }
  Integer DpiX() const override { return dpiX_; }
  Integer DpiY() const override { return dpiY_; }
  bool IsPrinter() const override { return printer_; }
  TSize PhysicalSize() const override { return physical_; }
  TPoint PhysicalOffset() const override { return offset_; }
  void SetPhysical(TSize size, TPoint offset) { physical_ = size; offset_ = offset; }

 private:
  QImage* image_;
  Integer dpiX_, dpiY_;
  bool printer_;
  TSize physical_;
  TPoint offset_;
};

// A QImage copy of a memory surface (for showing or printing a picture drawn by a canvas).
QImage SurfaceToQImage(const TPixelSurface& surface);

}  // namespace kx
