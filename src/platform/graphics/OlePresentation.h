#pragma once
// The picture an OLE object keeps of itself, so that it can be painted without its server. An
// object's compound file holds presentation streams ("\x02OlePres000", "\x02OlePres001", ...),
// each one cached picture of one aspect:
//
//   clipboard format   uint32 marker: 0 none; 0xFFFFFFFF or 0xFFFFFFFE followed by a uint32
//                      standard format (3 metafile picture, 8 DIB, 14 enhanced metafile); any
//                      other value is the length of a format name that follows
//   target device      uint32 size (4: none), then size - 4 bytes
//   aspect, lindex, advise flags, reserved, width, height (0.01 mm)   uint32 each
//   data size N        uint32, then N bytes: a Windows metafile's records, a DIB (info header,
//                      colours, bits) or an enhanced metafile
//
// An object kept as a picture (a static metafile or bitmap object) has its picture in the
// "CONTENTS" stream instead, in the same layout or as the bare picture.
//
// Everything here reads outside data: the compound file through the platform's checked reader,
// each presentation field against what is left; a damaged or unknown presentation is passed over.
#include <memory>
#include <string>

#include "platform/graphics/Bitmap.h"

namespace kx {

constexpr Cardinal dvaspectContent = 1;
constexpr Cardinal dvaspectIcon = 4;

// The picture of the Aspect kept in the compound file Image (a TMetafile or a TBitmap), or nullptr
// when there is none that can be painted.
std::unique_ptr<TGraphic> LoadOlePresentation(const std::string& image, Cardinal aspect = dvaspectContent);

// One presentation stream's bytes around a picture, as an object's cache writes it (for tests and
// tools that make objects): Format 3, 8 or 14, Data the metafile records, DIB or EMF.
std::string MakeOlePresentationStream(Cardinal format, Cardinal aspect, Integer width, Integer height,
                                      const std::string& data);

}  // namespace kx
