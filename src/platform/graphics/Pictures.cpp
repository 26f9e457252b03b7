#include "platform/graphics/Pictures.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace kx {

namespace {

[[noreturn]] void Bad() { throw EInvalidGraphic(SInvalidGraphic); }

uint32_t LE16(const Byte* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t LE32(const Byte* p) { return LE16(p) | (LE16(p + 2) << 16); }
void PutLE16(std::string& s, uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); }
void PutLE32(std::string& s, uint32_t v) { PutLE16(s, v & 0xFFFF); PutLE16(s, v >> 16); }

}  // namespace

// ----- TPixelGraphic ---------------------------------------------------------------------------

void TPixelGraphic::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  DrawSurface(canvas, rect, pixels_, alpha_, false, 0);
}

void TPixelGraphic::LoadFromBytes(const std::string& bytes) {
  TMemorySurface saved = pixels_;
  bool savedAlpha = alpha_;
  try {
    Decode(bytes);
  } catch (...) {
    pixels_ = std::move(saved);
    alpha_ = savedAlpha;
    throw;
  }
  original_ = bytes;
  Modified = false;
  if (OnChange) OnChange(this);
}

std::string TPixelGraphic::SaveToBytes() {
  if (!original_.empty() && !Modified) return original_;
  if (Empty()) return std::string();
  return Encode();
}

void TPixelGraphic::LoadFromStream(TStream& stream) { LoadFromBytes(ReadAll(stream)); }

void TPixelGraphic::SaveToStream(TStream& stream) {
  std::string b = SaveToBytes();
  if (!b.empty()) stream.WriteBuffer(b.data(), Integer(b.size()));
}

void TPixelGraphic::SetPixels(const TMemorySurface& pixels, bool alpha) {
  pixels_ = pixels;
  alpha_ = alpha;
  original_.clear();
  Changed();
}

void TPixelGraphic::Assign(const TGraphic* source) {
  if (source == this) return;
  if (source && std::string(source->ClassName()) == ClassName()) {
    TGraphic::Assign(source);
    return;
  }
  if (!source || source->Empty()) {
    pixels_.SetSize(0, 0);
    original_.clear();
    Changed();
    return;
  }
  // Another kind: take its pixels (drawn onto white when it has none of its own).
  if (const TMemorySurface* px = source->Pixels()) {
    SetPixels(*px, source->HasAlpha());
    return;
  }
  TBitmap bm(source->GetWidth(), source->GetHeight());
  const_cast<TGraphic*>(source)->Draw(*bm.Canvas(), TRect{0, 0, bm.GetWidth(), bm.GetHeight()});
  SetPixels(*bm.Pixels(), false);
}

// ----- JPEG ------------------------------------------------------------------------------------

namespace {

struct JpegError {
  jpeg_error_mgr Mgr;
  jmp_buf Jump;
};

void JpegErrorExit(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError*>(cinfo->err)->Jump, 1); }
void JpegSilent(j_common_ptr, int) {}

// The size a JPEG picture is decoded at: its own, or, for a picture beyond the bounds of the
// graphic classes, the largest of libjpeg's scaled sizes (seven eighths down to one eighth) within
// them, which the decoder makes from the picture's blocks without the whole picture in memory.
struct TJpegFrame {
  uint32_t Width = 0, Height = 0;        // the picture's own size
  uint32_t OutWidth = 0, OutHeight = 0;  // the size it is decoded at
  int Eighths = 8;
};

enum TJpegHeader { jhOk, jhDamaged, jhTooLarge };

void StartJpegDecompress(jpeg_decompress_struct* cinfo, JpegError* err, const Byte* data, size_t size) {
  cinfo->err = jpeg_std_error(&err->Mgr);
  err->Mgr.error_exit = JpegErrorExit;
  err->Mgr.emit_message = JpegSilent;
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = long(256) << 20;
  jpeg_mem_src(cinfo, const_cast<Byte*>(data), static_cast<unsigned long>(size));
}

// Reads the header and chooses the size to decode at. No object with a destructor lives in this
// frame across setjmp.
TJpegHeader JpegReadFrame(const Byte* data, size_t size, TJpegFrame* frame) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return jhDamaged;
  }
  StartJpegDecompress(&cinfo, &err, data, size);
  jpeg_read_header(&cinfo, TRUE);
  const Int64 iw = cinfo.image_width, ih = cinfo.image_height;
  frame->Width = uint32_t(iw);
  frame->Height = uint32_t(ih);
  TJpegHeader result = jhDamaged;
  // Huffman coding spends a bit at the least on every 8 x 8 block, so its data holds at most 512
  // pixels a byte: a larger picture whose data is shorter than that is refused before it is
  // decoded (the decoder would make it up from nothing).
  if (iw > 0 && ih > 0 && !(!cinfo.arith_code && iw * ih > FreeGraphicPixels && Int64(size) < iw * ih / 512)) {
    cinfo.out_color_space = JCS_EXT_BGRA;  // one little-endian 0xAARRGGBB word a pixel
    result = jhTooLarge;
    // Only a picture of Huffman-coded scans is read scaled: arithmetic coding may state any
    // number of blocks in little data (which the decoder would then go through), and a
    // progressive picture is held whole while it is decoded.
    const bool scalable = !cinfo.arith_code && !cinfo.progressive_mode;
    for (int eighths = 8; eighths >= (scalable ? 1 : 8); --eighths) {
      cinfo.scale_num = unsigned(eighths);
      cinfo.scale_denom = 8;
      jpeg_calc_output_dimensions(&cinfo);
      if (WithinGraphicBounds(cinfo.output_width, cinfo.output_height)) {
        frame->OutWidth = cinfo.output_width;
        frame->OutHeight = cinfo.output_height;
        frame->Eighths = eighths;
        result = jhOk;
        break;
      }
    }
  }
  jpeg_destroy_decompress(&cinfo);
  return result;
}

// Decodes the picture at the frame's size straight into the rows of Out (sized to it, its pixels
// made); false on a decoding error. No object with a destructor lives in this frame across setjmp.
bool JpegDecodeInto(const Byte* data, size_t size, const TJpegFrame* frame, TPixelSurface* out) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  StartJpegDecompress(&cinfo, &err, data, size);
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_BGRA;
  cinfo.scale_num = unsigned(frame->Eighths);
  cinfo.scale_denom = 8;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 || cinfo.output_width != frame->OutWidth ||
      cinfo.output_height != frame->OutHeight) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(out->ScanLine(Integer(cinfo.output_scanline)));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// Encodes the rows of Px (their fourth byte left out). No object with a destructor lives in this
// frame across setjmp.
bool JpegEncodeRaw(const TPixelSurface* px, int quality, unsigned char** out, unsigned long* outSize) {
  jpeg_compress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilent;
  if (setjmp(err.Jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, outSize);
  cinfo.image_width = JDIMENSION(px->Width());
  cinfo.image_height = JDIMENSION(px->Height());
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(reinterpret_cast<const JSAMPLE*>(px->ScanLine(Integer(cinfo.next_scanline))));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

// The orientation a camera recorded in the picture's Exif block (1 to 8; 1 when it records none
// or the block is damaged): how the stored rows are to be turned to stand as the picture was
// taken. Only the markers before the picture's data are read, each within its own length.
int JpegExifOrientation(const Byte* data, size_t size) {
  size_t at = 2;
  while (at + 4 <= size && data[at] == 0xFF) {
    const Byte marker = data[at + 1];
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) break;  // the picture's data: no Exif block after it
    const size_t length = size_t(data[at + 2]) << 8 | data[at + 3];
    if (length < 2 || length > size - at - 2) break;
    const Byte* seg = data + at + 4;
    const size_t n = length - 2;
    if (marker == 0xE1 && n >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0) {
      const Byte* tiff = seg + 6;
      const size_t t = n - 6;
      const bool little = tiff[0] == 'I' && tiff[1] == 'I';
      if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
      auto u16 = [&](size_t o) {
        return little ? uint32_t(tiff[o]) | uint32_t(tiff[o + 1]) << 8 : uint32_t(tiff[o]) << 8 | tiff[o + 1];
      };
      auto u32 = [&](size_t o) {
        return little ? u16(o) | u16(o + 2) << 16 : u16(o) << 16 | u16(o + 2);
      };
      if (u16(2) != 42) return 1;
      const size_t ifd = u32(4);
      if (ifd > t || t - ifd < 2) return 1;
      const size_t count = u16(ifd);
      for (size_t i = 0; i < count; ++i) {
        const size_t e = ifd + 2 + i * 12;
        if (e > t || t - e < 12) return 1;
        // Tag 0x0112, a SHORT: the value stands in the entry itself.
        if (u16(e) == 0x0112 && u16(e + 2) == 3) {
          const uint32_t v = u16(e + 8);
          return v >= 1 && v <= 8 ? int(v) : 1;
        }
      }
      return 1;
    }
    at += 2 + length;
  }
  return 1;
}

// Turns decoded rows as an Exif orientation asks (2 to 8: mirrored, turned by half a turn, by a
// quarter to the right or to the left, or both).
void ApplyExifOrientation(int orientation, TMemorySurface& pixels) {
  if (orientation <= 1 || orientation > 8) return;
  const Integer w = pixels.Width(), h = pixels.Height();
  const bool swap = orientation >= 5;
  TMemorySurface turned(swap ? h : w, swap ? w : h);
  for (Integer y = 0; y < h; ++y) {
    const uint32_t* row = pixels.ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      Integer tx = x, ty = y;
      switch (orientation) {
        case 2: tx = w - 1 - x; break;
        case 3: tx = w - 1 - x, ty = h - 1 - y; break;
        case 4: ty = h - 1 - y; break;
        case 5: tx = y, ty = x; break;
        case 6: tx = h - 1 - y, ty = x; break;
        case 7: tx = h - 1 - y, ty = w - 1 - x; break;
        case 8: tx = y, ty = w - 1 - x; break;
      }
      turned.ScanLine(ty)[tx] = row[x];
    }
  }
  pixels = std::move(turned);
}

}  // namespace

void DecodeJpeg(const std::string& bytes, TMemorySurface& out, TSize* fileSize) {
  if (bytes.size() < 4 || Byte(bytes[0]) != 0xFF || Byte(bytes[1]) != 0xD8) Bad();
  const Byte* data = reinterpret_cast<const Byte*>(bytes.data());
  TJpegFrame frame;
  switch (JpegReadFrame(data, bytes.size(), &frame)) {
    case jhDamaged: Bad();
    case jhTooLarge: throw EGraphicTooLarge(frame.Width, frame.Height, SInvalidGraphic);
    case jhOk: break;
  }
  TMemorySurface pixels(Integer(frame.OutWidth), Integer(frame.OutHeight));
  pixels.ScanLine(0);  // the pixels are made here, outside the decoder's frame
  if (!JpegDecodeInto(data, bytes.size(), &frame, &pixels)) Bad();
  // A photo taken upright with the camera on its side stands upright, as it was taken.
  const int orientation = JpegExifOrientation(data, bytes.size());
  ApplyExifOrientation(orientation, pixels);
  out = std::move(pixels);
  if (fileSize)
    *fileSize = orientation >= 5 ? TSize{Integer(frame.Height), Integer(frame.Width)}
                                 : TSize{Integer(frame.Width), Integer(frame.Height)};
}

std::string EncodeJpeg(const TPixelSurface& px, Integer quality) {
  if (px.Width() <= 0 || px.Height() <= 0) throw EInvalidGraphic(SInvalidGraphic);
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  bool ok = JpegEncodeRaw(&px, std::clamp(quality, 1, 100), &out, &outSize);
  std::string s = ok && out ? std::string(reinterpret_cast<char*>(out), outSize) : std::string();
  free(out);
  if (!ok) throw EInvalidGraphic(SInvalidGraphic);
  return s;
}

void TJPEGImage::Decode(const std::string& bytes) {
  TSize file{};
  DecodeJpeg(bytes, pixels_, &file);
  alpha_ = false;
  fileWidth_ = file.cx;
  fileHeight_ = file.cy;
  turned_ = JpegExifOrientation(reinterpret_cast<const Byte*>(bytes.data()), bytes.size()) > 1;
}
std::string TJPEGImage::Encode() { return EncodeJpeg(pixels_, CompressionQuality); }

// ----- icons -----------------------------------------------------------------------------------

void DecodeIcon(const std::string& bytes, TMemorySurface& out) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size();
  if (n < 6 || LE16(d) != 0 || (LE16(d + 2) != 1 && LE16(d + 2) != 2)) Bad();
  uint32_t count = LE16(d + 4);
  if (count == 0 || 6 + size_t(count) * 16 > n) Bad();
  // The largest image, the deepest among equals.
  size_t best = 0;
  uint64_t bestScore = 0;
  for (uint32_t i = 0; i < count; ++i) {
    const Byte* e = d + 6 + size_t(i) * 16;
    uint64_t w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256, bpp = LE16(e + 6);
    uint64_t score = (w * h) << 8 | std::min<uint64_t>(bpp, 255);
    if (score > bestScore) { bestScore = score; best = i; }
  }
  const Byte* e = d + 6 + best * 16;
  uint32_t size = LE32(e + 8), off = LE32(e + 12);
  if (off > n || size > n - off || size < 12) Bad();
  const Byte* img = d + off;
  if (size >= 8 && img[0] == 0x89 && img[1] == 'P') {
    bool alpha;
    DecodePng(std::string(reinterpret_cast<const char*>(img), size), out, alpha);
    return;
  }
  TDibInfo info;
  try {
    DecodeDib(img, size, 0, out, info, 2);
  } catch (const EInvalidGraphic&) {
    Bad();
  }
  // The AND mask follows the colour bits: a set bit is transparent.
  uint32_t hs = LE32(img);
  size_t colours = info.BitCount <= 8 ? info.Palette.size() : 0;
  size_t xorStride = ((size_t(info.Width) * info.BitCount + 31) / 32) * 4;
  size_t maskStride = ((size_t(info.Width) + 31) / 32) * 4;
  size_t maskOff = hs + colours * 4 + xorStride * size_t(info.Height);
  bool haveMask = maskOff <= size && (size - maskOff) / maskStride >= size_t(info.Height);
  if (info.AlphaUsed) return;  // 32-bit images carry their own alpha
  for (Integer y = 0; y < info.Height; ++y) {
    uint32_t* row = out.ScanLine(info.TopDown ? y : info.Height - 1 - y);
    const Byte* m = haveMask ? img + maskOff + size_t(y) * maskStride : nullptr;
    for (Integer x = 0; x < info.Width; ++x) {
      bool clear = m && ((m[x >> 3] >> (7 - (x & 7))) & 1);
      row[x] = clear ? (row[x] & 0xFFFFFF) : (row[x] | 0xFF000000u);
    }
  }
}

std::string EncodeIcon(const TPixelSurface& px) {
  Integer w = px.Width(), h = px.Height();
  size_t maskStride = ((size_t(w) + 31) / 32) * 4;
  std::string dib;
  PutLE32(dib, 40);
  PutLE32(dib, uint32_t(w));
  PutLE32(dib, uint32_t(h * 2));
  PutLE16(dib, 1);
  PutLE16(dib, 32);
  PutLE32(dib, 0);
  PutLE32(dib, uint32_t(size_t(w) * h * 4 + maskStride * h));
  dib += std::string(16, '\0');
  for (Integer y = h - 1; y >= 0; --y)
    for (Integer x = 0; x < w; ++x) PutLE32(dib, px.ScanLine(y)[x]);
  for (Integer y = h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (Integer x = 0; x < w; ++x)
      if ((px.ScanLine(y)[x] >> 24) == 0) row[size_t(x) >> 3] = char(row[size_t(x) >> 3] | (0x80 >> (x & 7)));
    dib += row;
  }
  std::string s;
  PutLE16(s, 0);
  PutLE16(s, 1);
  PutLE16(s, 1);
  s += char(w >= 256 ? 0 : w);
  s += char(h >= 256 ? 0 : h);
  s += char(0);
  s += char(0);
  PutLE16(s, 1);
  PutLE16(s, 32);
  PutLE32(s, uint32_t(dib.size()));
  PutLE32(s, 22);
  return s + dib;
}

void TIcon::Decode(const std::string& bytes) {
  DecodeIcon(bytes, pixels_);
  alpha_ = true;
}
std::string TIcon::Encode() { return EncodeIcon(pixels_); }

TMemorySurface AveragedDown(const TMemorySurface& from, Integer factor) {
  // A side that the factor does not divide ends in a narrower block of its own, so that no column
  // or row of the picture is left out.
  const Integer w = std::max<Integer>(1, (from.Width() + factor - 1) / factor),
                h = std::max<Integer>(1, (from.Height() + factor - 1) / factor);
  TMemorySurface to(w, h);
  for (Integer y = 0; y < h; ++y) {
    uint32_t* out = to.ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      uint64_t sum[4] = {0, 0, 0, 0};
      Integer n = 0;
      for (Integer dy = 0; dy < factor && y * factor + dy < from.Height(); ++dy) {
        const uint32_t* in = const_cast<TMemorySurface&>(from).ScanLine(y * factor + dy);
        for (Integer dx = 0; dx < factor && x * factor + dx < from.Width(); ++dx, ++n) {
          const uint32_t px = in[x * factor + dx];
          for (int c = 0; c < 4; ++c) sum[c] += (px >> (8 * c)) & 0xFF;
        }
      }
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= uint32_t(sum[c] / uint64_t(std::max<Integer>(n, 1))) << (8 * c);
      out[x] = px;
    }
  }
  return to;
}

}  // namespace kx
