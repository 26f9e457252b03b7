#include "platform/graphics/Pictures.h"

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

// Decodes into RGB rows; returns false on a decoding error or an oversized picture. No object
// with a destructor lives in this frame across setjmp.
bool JpegDecodeRaw(const Byte* data, size_t size, std::vector<Byte>* rgb, uint32_t* w, uint32_t* h) {
  jpeg_decompress_struct cinfo;
  JpegError err;
  cinfo.err = jpeg_std_error(&err.Mgr);
  err.Mgr.error_exit = JpegErrorExit;
  err.Mgr.emit_message = JpegSilent;
  if (setjmp(err.Jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  cinfo.mem->max_memory_to_use = long(256) << 20;
  jpeg_mem_src(&cinfo, const_cast<Byte*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&cinfo, TRUE);
  Int64 iw = cinfo.image_width, ih = cinfo.image_height;
  if (iw <= 0 || ih <= 0 || iw > MaxGraphicDimension || ih > MaxGraphicDimension || iw * ih > MaxGraphicPixels) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // Huffman coding spends a bit at the least on every 8 x 8 block, so its data holds at most 512
  // pixels a byte: a larger picture whose data is shorter than that is refused before it is
  // decoded (the decoder would make it up from nothing).
  if (!cinfo.arith_code && iw * ih > FreeGraphicPixels && Int64(size) < iw * ih / 512) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 3) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  *w = cinfo.output_width;
  *h = cinfo.output_height;
  rgb->resize(size_t(*w) * size_t(*h) * 3);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = rgb->data() + size_t(cinfo.output_scanline) * size_t(*w) * 3;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

bool JpegEncodeRaw(const Byte* rgb, uint32_t w, uint32_t h, int quality, unsigned char** out, unsigned long* outSize) {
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
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<Byte*>(rgb) + size_t(cinfo.next_scanline) * w * 3;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

void DecodeJpeg(const std::string& bytes, TMemorySurface& out) {
  if (bytes.size() < 4 || Byte(bytes[0]) != 0xFF || Byte(bytes[1]) != 0xD8) Bad();
  std::vector<Byte> rgb;
  uint32_t w = 0, h = 0;
  if (!JpegDecodeRaw(reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), &rgb, &w, &h)) Bad();
  CheckGraphicSize(w, h);
  out.SetSize(Integer(w), Integer(h));
  for (uint32_t y = 0; y < h; ++y) {
    uint32_t* row = out.ScanLine(Integer(y));
    const Byte* s = rgb.data() + size_t(y) * w * 3;
    for (uint32_t x = 0; x < w; ++x) row[x] = 0xFF000000u | (uint32_t(s[3 * x]) << 16) | (uint32_t(s[3 * x + 1]) << 8) | s[3 * x + 2];
  }
}

std::string EncodeJpeg(const TPixelSurface& px, Integer quality) {
  uint32_t w = uint32_t(px.Width()), h = uint32_t(px.Height());
  std::vector<Byte> rgb(size_t(w) * h * 3);
  for (uint32_t y = 0; y < h; ++y) {
    const uint32_t* row = px.ScanLine(Integer(y));
    for (uint32_t x = 0; x < w; ++x) {
      Byte* d = rgb.data() + (size_t(y) * w + x) * 3;
      d[0] = Byte(row[x] >> 16);
      d[1] = Byte(row[x] >> 8);
      d[2] = Byte(row[x]);
    }
  }
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  bool ok = JpegEncodeRaw(rgb.data(), w, h, std::clamp(quality, 1, 100), &out, &outSize);
  std::string s = ok && out ? std::string(reinterpret_cast<char*>(out), outSize) : std::string();
  free(out);
  if (!ok) throw EInvalidGraphic(SInvalidGraphic);
  return s;
}

void TJPEGImage::Decode(const std::string& bytes) {
  DecodeJpeg(bytes, pixels_);
  alpha_ = false;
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

}  // namespace kx
