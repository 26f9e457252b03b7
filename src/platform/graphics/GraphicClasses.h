#pragma once
// The registry of graphic classes by name: stored documents name a picture's class ("TBitmap",
// "TJPEGImage", ...) and readers re-create an empty graphic of that class before loading its
// bytes. Only registered names are created.
#include <memory>
#include <string_view>

#include "platform/graphics/Bitmap.h"

namespace kx {

// Registers Factory under Name (case-insensitive); a second registration replaces the first.
void RegisterGraphicClass(std::string_view name, TGraphicClass factory);
void UnRegisterGraphicClass(std::string_view name);
// The factory of a registered name, nullptr when none.
TGraphicClass GetGraphicClass(std::string_view name);
// A new empty graphic of a registered class, nullptr for an unknown name.
std::unique_ptr<TGraphic> CreateGraphicByName(std::string_view name);
// Registers the graphic classes the platform provides (start-up and tests call it): TBitmap,
// TIcon, TMetafile, TJPEGImage, TPNGObject, TGIFImage and TmyGIFImage.
void RegisterStandardGraphicClasses();

}  // namespace kx
