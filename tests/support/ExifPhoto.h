#pragma once
// A photo as a camera stores it: a JPEG of four coloured quarters with an Exif block that records
// how the camera was held (its orientation), for the tests that read photos standing as taken.
#include <string>

#include "platform/graphics/Pictures.h"

namespace kx::test {

// A JPEG of four coloured quarters (red, green above; blue, yellow below), W x H pixels as stored,
// with an Exif block that records the orientation (none when 0), written as a camera writes it:
// after the start of the picture, before its data.
inline std::string QuartersJpeg(Integer w, Integer h, int orientation, bool bigEndian) {
  using namespace std::string_literals;
  TMemorySurface px(w, h);
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      const bool right = x >= w / 2, below = y >= h / 2;
      px.ScanLine(y)[x] = below ? (right ? 0xFFFFFF00u : 0xFF0000FFu) : (right ? 0xFF00FF00u : 0xFFFF0000u);
    }
  std::string jpg = EncodeJpeg(px, 95);
  if (orientation == 0) return jpg;
  auto u16 = [&](std::string& s, unsigned v) {
    if (bigEndian) s += char(v >> 8), s += char(v & 0xFF);
    else s += char(v & 0xFF), s += char(v >> 8);
  };
  std::string tiff = bigEndian ? "MM" : "II";
  u16(tiff, 42);
  u16(tiff, bigEndian ? 0 : 8), u16(tiff, bigEndian ? 8 : 0);  // the first directory at 8
  u16(tiff, 2);                                                 // two entries
  u16(tiff, 0x010F), u16(tiff, 2), u16(tiff, 4), u16(tiff, 0), tiff += "cam\0"s;  // the make
  u16(tiff, 0x0112), u16(tiff, 3), u16(tiff, 1), u16(tiff, 0), u16(tiff, unsigned(orientation)), u16(tiff, 0);
  tiff += std::string(4, '\0');
  const std::string exif = "Exif\0\0"s + tiff;
  std::string seg = "\xFF\xE1"s;
  seg += char((exif.size() + 2) >> 8), seg += char((exif.size() + 2) & 0xFF);
  return jpg.substr(0, 2) + seg + exif + jpg.substr(2);
}

}  // namespace kx::test
