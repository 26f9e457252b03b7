#pragma once
// Pictures beyond the bounds of the graphic classes (MaxGraphicDimension, MaxGraphicPixels), made
// without the classes, which refuse to make them: a PNG file written from pixels of any size, a
// JPEG file encoded from a surface of any size and a progressive one. Thin pictures (one side past
// the bound) keep the tests quick.
#include <cstdint>
#include <cstdio>  // before jpeglib.h, which uses FILE
#include <cstdlib>

#include <jpeglib.h>
#include <zlib.h>

#include <functional>
#include <string>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Pictures.h"

namespace kx::test {

inline std::string PngBe32(uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

inline std::string PngChunk(const char* type, const std::string& data) {
  const std::string body = std::string(type, 4) + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
  return PngBe32(uint32_t(data.size())) + body + PngBe32(uint32_t(crc));
}

// A PNG file of Width x Height pixels with alpha, each pixel 0xAARRGGBB from Pixel(x, y). With
// Interlaced the header says Adam7 while the rows are stored in order: a reader that looks at the
// header only (a picture it refuses by its size) reads no further.
inline std::string LargePng(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& pixel,
                            bool interlaced = false) {
  std::string rows;
  rows.reserve((size_t(width) * 4 + 1) * height);
  for (uint32_t y = 0; y < height; ++y) {
    rows += '\0';
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t p = pixel(x, y);
      rows += char(p >> 16);
      rows += char(p >> 8);
      rows += char(p);
      rows += char(p >> 24);
    }
  }
  uLongf packedSize = compressBound(uLong(rows.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
            uLong(rows.size()), 6);
  packed.resize(packedSize);
  const std::string header = PngBe32(width) + PngBe32(height) + std::string{8, 6, 0, 0, char(interlaced ? 1 : 0)};
  return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
         PngChunk("IEND", "");
}

// A JPEG file of Width x Height pixels, each 0xFFRRGGBB from Pixel(x, y).
inline std::string LargeJpeg(Integer width, Integer height, const std::function<uint32_t(Integer, Integer)>& pixel) {
  TMemorySurface surface(width, height);
  for (Integer y = 0; y < height; ++y)
    for (Integer x = 0; x < width; ++x) surface.ScanLine(y)[x] = pixel(x, y);
  return EncodeJpeg(surface, 90);
}

// A progressive JPEG file of Width x Height grey pixels (a decoder holds such a picture whole, so
// it reads none scaled down). The encoder's own errors end the test program: its input is sound.
inline std::string ProgressiveJpeg(Integer width, Integer height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  jpeg_mem_dest(&cinfo, &out, &outSize);
  cinfo.image_width = JDIMENSION(width);
  cinfo.image_height = JDIMENSION(height);
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::string row(size_t(width), char(0x80));
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = reinterpret_cast<JSAMPROW>(&row[0]);
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string file(reinterpret_cast<const char*>(out), outSize);
  std::free(out);
  return file;
}

}  // namespace kx::test
