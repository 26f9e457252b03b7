#include "platform/graphics/Pictures.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>

#include <jpeglib.h>
#include <zlib.h>

namespace kx {

namespace {

[[noreturn]] void Bad() { throw EInvalidGraphic(SInvalidGraphic); }

uint32_t BE32(const Byte* p) { return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3]; }
uint32_t LE16(const Byte* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
uint32_t LE32(const Byte* p) { return LE16(p) | (LE16(p + 2) << 16); }
void PutBE32(std::string& s, uint32_t v) {
  s += char(v >> 24); s += char(v >> 16); s += char(v >> 8); s += char(v);
}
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

// ----- PNG -------------------------------------------------------------------------------------

namespace {

Byte Paeth(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return Byte(a);
  return pb <= pc ? Byte(b) : Byte(c);
}

// Undoes the row filters of one (sub)image in place; false on an unknown filter type.
bool Unfilter(Byte* data, size_t rows, size_t rowBytes, size_t bpp) {
  std::vector<Byte> prev(rowBytes, 0);
  for (size_t r = 0; r < rows; ++r) {
    Byte* row = data + r * (rowBytes + 1);
    Byte f = row[0];
    Byte* p = row + 1;
    for (size_t i = 0; i < rowBytes; ++i) {
      int a = i >= bpp ? p[i - bpp] : 0, b = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      switch (f) {
        case 0: break;
        case 1: p[i] = Byte(p[i] + a); break;
        case 2: p[i] = Byte(p[i] + b); break;
        case 3: p[i] = Byte(p[i] + ((a + b) >> 1)); break;
        case 4: p[i] = Byte(p[i] + Paeth(a, b, c)); break;
        default: return false;
      }
    }
    std::memcpy(prev.data(), p, rowBytes);
  }
  return true;
}

}  // namespace

void DecodePng(const std::string& bytes, TMemorySurface& out, bool& alpha) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size();
  static const Byte kSig[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (n < 8 || std::memcmp(d, kSig, 8) != 0) Bad();
  size_t p = 8;
  uint32_t w = 0, h = 0;
  int depth = 0, ctype = -1, interlace = 0;
  std::vector<uint32_t> palette;
  std::vector<Byte> trns;
  std::string idat;
  bool sawHeader = false, sawEnd = false;
  while (p + 8 <= n) {
    uint32_t len = BE32(d + p);
    const Byte* type = d + p + 4;
    if (len > n - p - 8 || n - p - 8 - len < 4) Bad();
    const Byte* data = d + p + 8;
    if (!std::memcmp(type, "IHDR", 4)) {
      if (len < 13 || sawHeader) Bad();
      w = BE32(data);
      h = BE32(data + 4);
      depth = data[8];
      ctype = data[9];
      if (data[10] != 0 || data[11] != 0 || data[12] > 1) Bad();
      interlace = data[12];
      sawHeader = true;
    } else if (!sawHeader) {
      Bad();
    } else if (!std::memcmp(type, "PLTE", 4)) {
      if (len % 3 || len > 768) Bad();
      palette.clear();
      for (uint32_t i = 0; i < len; i += 3)
        palette.push_back(0xFF000000u | (uint32_t(data[i]) << 16) | (uint32_t(data[i + 1]) << 8) | data[i + 2]);
    } else if (!std::memcmp(type, "tRNS", 4)) {
      trns.assign(data, data + std::min<uint32_t>(len, 256));
    } else if (!std::memcmp(type, "IDAT", 4)) {
      if (idat.size() + len > (size_t(256) << 20)) Bad();
      idat.append(reinterpret_cast<const char*>(data), len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      sawEnd = true;
      break;
    } else if (!(type[0] & 0x20)) {
      Bad();  // an unknown critical chunk
    }
    p += 12 + size_t(len);
  }
  (void)sawEnd;  // a missing IEND is tolerated when the data is complete
  if (!sawHeader || idat.empty()) Bad();
  CheckGraphicSize(w, h);
  int channels;
  switch (ctype) {
    case 0: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) Bad(); break;
    case 2: channels = 3; if (depth != 8 && depth != 16) Bad(); break;
    case 3: channels = 1; if (depth != 1 && depth != 2 && depth != 4 && depth != 8) Bad(); if (palette.empty()) Bad(); break;
    case 4: channels = 2; if (depth != 8 && depth != 16) Bad(); break;
    case 6: channels = 4; if (depth != 8 && depth != 16) Bad(); break;
    default: Bad();
  }
  size_t bitsPerPixel = size_t(channels) * depth;
  size_t bpp = std::max<size_t>(1, bitsPerPixel / 8);
  // Sub-images: one, or the seven passes of Adam7.
  struct Pass { uint32_t x0, y0, dx, dy; };
  static const Pass kAdam7[7] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  static const Pass kSingle[1] = {{0, 0, 1, 1}};
  const Pass* passes = interlace ? kAdam7 : kSingle;
  int passCount = interlace ? 7 : 1;
  size_t total = 0;
  for (int i = 0; i < passCount; ++i) {
    const Pass& ps = passes[i];
    size_t pw = w > ps.x0 ? (w - ps.x0 + ps.dx - 1) / ps.dx : 0, ph = h > ps.y0 ? (h - ps.y0 + ps.dy - 1) / ps.dy : 0;
    if (pw && ph) total += ph * (1 + (pw * bitsPerPixel + 7) / 8);
  }
  std::vector<Byte> raw(total);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) Bad();
  zs.next_in = reinterpret_cast<Bytef*>(&idat[0]);
  zs.avail_in = uInt(idat.size());
  zs.next_out = raw.data();
  zs.avail_out = uInt(raw.size());
  int rc = inflate(&zs, Z_FINISH);
  size_t got = raw.size() - zs.avail_out;
  inflateEnd(&zs);
  if ((rc != Z_STREAM_END && rc != Z_BUF_ERROR && rc != Z_OK) || got < total) Bad();
  out.SetSize(Integer(w), Integer(h), 0);
  alpha = ctype == 4 || ctype == 6 || !trns.empty();
  uint32_t maxv = (1u << depth) - 1;
  auto sample = [&](const Byte* row, size_t idx) -> uint32_t {  // sample idx of the row
    if (depth == 16) return (uint32_t(row[2 * idx]) << 8) | row[2 * idx + 1];
    if (depth == 8) return row[idx];
    size_t bit = idx * depth;
    return (row[bit / 8] >> (8 - depth - bit % 8)) & maxv;
  };
  auto to8 = [&](uint32_t v) -> uint32_t { return depth == 16 ? v >> 8 : (depth == 8 ? v : v * 255 / maxv); };
  size_t offset = 0;
  for (int i = 0; i < passCount; ++i) {
    const Pass& ps = passes[i];
    size_t pw = w > ps.x0 ? (w - ps.x0 + ps.dx - 1) / ps.dx : 0, ph = h > ps.y0 ? (h - ps.y0 + ps.dy - 1) / ps.dy : 0;
    if (!pw || !ph) continue;
    size_t rowBytes = (pw * bitsPerPixel + 7) / 8;
    if (!Unfilter(raw.data() + offset, ph, rowBytes, bpp)) Bad();
    for (size_t r = 0; r < ph; ++r) {
      const Byte* row = raw.data() + offset + r * (rowBytes + 1) + 1;
      uint32_t* dst = out.ScanLine(Integer(ps.y0 + r * ps.dy));
      for (size_t c = 0; c < pw; ++c) {
        uint32_t px;
        switch (ctype) {
          case 0: {
            uint32_t v = sample(row, c), g = to8(v);
            px = 0xFF000000u | (g << 16) | (g << 8) | g;
            if (trns.size() >= 2 && v == ((uint32_t(trns[0]) << 8 | trns[1]) & (depth == 16 ? 0xFFFF : maxv))) px &= 0xFFFFFF;
            break;
          }
          case 2: {
            uint32_t r0 = sample(row, 3 * c), g0 = sample(row, 3 * c + 1), b0 = sample(row, 3 * c + 2);
            px = 0xFF000000u | (to8(r0) << 16) | (to8(g0) << 8) | to8(b0);
            if (trns.size() >= 6 && r0 == (uint32_t(trns[0]) << 8 | trns[1]) && g0 == (uint32_t(trns[2]) << 8 | trns[3]) &&
                b0 == (uint32_t(trns[4]) << 8 | trns[5]))
              px &= 0xFFFFFF;
            break;
          }
          case 3: {
            uint32_t idx = sample(row, c);
            px = idx < palette.size() ? palette[idx] : 0xFF000000u;
            if (idx < trns.size()) px = (px & 0xFFFFFF) | (uint32_t(trns[idx]) << 24);
            break;
          }
          case 4: {
            uint32_t g = to8(sample(row, 2 * c)), a = to8(sample(row, 2 * c + 1));
            px = (a << 24) | (g << 16) | (g << 8) | g;
            break;
          }
          default: {
            px = (to8(sample(row, 4 * c + 3)) << 24) | (to8(sample(row, 4 * c)) << 16) | (to8(sample(row, 4 * c + 1)) << 8) |
                 to8(sample(row, 4 * c + 2));
            break;
          }
        }
        dst[ps.x0 + c * ps.dx] = px;
      }
    }
    offset += ph * (rowBytes + 1);
  }
}

namespace {
void PngChunk(std::string& s, const char* type, const std::string& data) {
  PutBE32(s, uint32_t(data.size()));
  std::string body = std::string(type, 4) + data;
  s += body;
  PutBE32(s, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}
}  // namespace

std::string EncodePng(const TPixelSurface& px, bool alpha) {
  Integer w = px.Width(), h = px.Height();
  std::string s("\x89PNG\r\n\x1a\n", 8), ihdr;
  PutBE32(ihdr, uint32_t(w));
  PutBE32(ihdr, uint32_t(h));
  ihdr += char(8);
  ihdr += char(alpha ? 6 : 2);
  ihdr += std::string(3, '\0');
  PngChunk(s, "IHDR", ihdr);
  std::string raw;
  raw.reserve(size_t(h) * (1 + size_t(w) * 4));
  for (Integer y = 0; y < h; ++y) {
    raw += char(0);
    const uint32_t* row = px.ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      raw += char(row[x] >> 16);
      raw += char(row[x] >> 8);
      raw += char(row[x]);
      if (alpha) raw += char(row[x] >> 24);
    }
  }
  uLongf cap = compressBound(uLong(raw.size()));
  std::string z(cap, '\0');
  if (compress2(reinterpret_cast<Bytef*>(&z[0]), &cap, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9) != Z_OK)
    throw EInvalidGraphic(SInvalidGraphic);
  z.resize(cap);
  PngChunk(s, "IDAT", z);
  PngChunk(s, "IEND", std::string());
  return s;
}

void TPNGObject::Decode(const std::string& bytes) { DecodePng(bytes, pixels_, alpha_); }
std::string TPNGObject::Encode() { return EncodePng(pixels_, alpha_); }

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

// ----- GIF -------------------------------------------------------------------------------------

void DecodeGif(const std::string& bytes, TMemorySurface& out, bool& alpha) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size();
  if (n < 13 || (std::memcmp(d, "GIF87a", 6) && std::memcmp(d, "GIF89a", 6))) Bad();
  uint32_t sw = LE16(d + 6), sh = LE16(d + 8);
  Byte flags = d[10];
  size_t p = 13;
  std::vector<uint32_t> global;
  if (flags & 0x80) {
    size_t cnt = size_t(2) << (flags & 7);
    if (p + cnt * 3 > n) Bad();
    for (size_t i = 0; i < cnt; ++i) global.push_back(0xFF000000u | (uint32_t(d[p + 3 * i]) << 16) | (uint32_t(d[p + 3 * i + 1]) << 8) | d[p + 3 * i + 2]);
    p += cnt * 3;
  }
  int transparentIndex = -1;
  while (p < n) {
    Byte b = d[p++];
    if (b == 0x3B) break;
    if (b == 0x21) {
      if (p >= n) Bad();
      Byte label = d[p++];
      while (p < n) {
        Byte len = d[p++];
        if (len == 0) break;
        if (p + len > n) Bad();
        if (label == 0xF9 && len >= 4 && (d[p] & 1)) transparentIndex = d[p + 3];
        p += len;
      }
      continue;
    }
    if (b != 0x2C) Bad();
    if (p + 9 > n) Bad();
    uint32_t ix = LE16(d + p), iy = LE16(d + p + 2), iw = LE16(d + p + 4), ih = LE16(d + p + 6);
    Byte iflags = d[p + 8];
    p += 9;
    std::vector<uint32_t> local;
    if (iflags & 0x80) {
      size_t cnt = size_t(2) << (iflags & 7);
      if (p + cnt * 3 > n) Bad();
      for (size_t i = 0; i < cnt; ++i) local.push_back(0xFF000000u | (uint32_t(d[p + 3 * i]) << 16) | (uint32_t(d[p + 3 * i + 1]) << 8) | d[p + 3 * i + 2]);
      p += cnt * 3;
    }
    const std::vector<uint32_t>& pal = local.empty() ? global : local;
    if (sw == 0 || sh == 0) { sw = ix + iw; sh = iy + ih; }
    CheckGraphicSize(sw, sh);
    if (p >= n) Bad();
    int minCode = d[p++];
    if (minCode < 2 || minCode > 8) Bad();
    // Gather the sub-blocks.
    std::vector<Byte> data;
    while (p < n) {
      Byte len = d[p++];
      if (len == 0) break;
      if (p + len > n) Bad();
      data.insert(data.end(), d + p, d + p + len);
      p += len;
    }
    // LZW decoding into the frame's indices.
    size_t pixelsWanted = size_t(iw) * ih;
    if (pixelsWanted > size_t(MaxGraphicPixels)) Bad();
    std::vector<Byte> idx;
    idx.reserve(pixelsWanted);
    const int clear = 1 << minCode, eoi = clear + 1;
    std::vector<uint16_t> prefix(4096);
    std::vector<Byte> suffix(4096), stack;
    stack.reserve(4097);
    int codeSize = minCode + 1, next = eoi + 1, old = -1;
    Byte first = 0;
    uint32_t bitBuf = 0;
    int bits = 0;
    size_t q = 0;
    for (int k = 0; k < clear; ++k) { prefix[size_t(k)] = 0xFFFF; suffix[size_t(k)] = Byte(k); }
    while (idx.size() < pixelsWanted) {
      while (bits < codeSize && q < data.size()) { bitBuf |= uint32_t(data[q++]) << bits; bits += 8; }
      if (bits < codeSize) break;
      int code = int(bitBuf & ((1u << codeSize) - 1));
      bitBuf >>= codeSize;
      bits -= codeSize;
      if (code == clear) { codeSize = minCode + 1; next = eoi + 1; old = -1; continue; }
      if (code == eoi) break;
      int in = code;
      stack.clear();
      if (old == -1) {
        if (code >= clear) break;  // damaged: a first code that is not a root
        idx.push_back(Byte(code));
        old = code;
        first = Byte(code);
        continue;
      }
      if (code >= next) {
        if (code > next) break;  // damaged
        stack.push_back(first);
        code = old;
      }
      while (code >= clear) {
        if (stack.size() > 4096 || code >= 4096) break;
        stack.push_back(suffix[size_t(code)]);
        code = prefix[size_t(code)];
      }
      if (code >= clear) break;
      first = Byte(code);
      stack.push_back(first);
      for (auto it = stack.rbegin(); it != stack.rend() && idx.size() < pixelsWanted; ++it) idx.push_back(*it);
      if (next < 4096) {
        prefix[size_t(next)] = uint16_t(old);
        suffix[size_t(next)] = first;
        ++next;
        if (next == (1 << codeSize) && codeSize < 12) ++codeSize;
      }
      old = in;
    }
    idx.resize(pixelsWanted, Byte(transparentIndex >= 0 ? transparentIndex : 0));
    // The first frame on the logical screen; uncovered pixels are transparent.
    out.SetSize(Integer(sw), Integer(sh), 0x00FFFFFFu);
    alpha = transparentIndex >= 0 || ix != 0 || iy != 0 || iw < sw || ih < sh;
    bool interlaced = iflags & 0x40;
    std::vector<uint32_t> rowOrder;
    if (interlaced) {
      for (uint32_t r = 0; r < ih; r += 8) rowOrder.push_back(r);
      for (uint32_t r = 4; r < ih; r += 8) rowOrder.push_back(r);
      for (uint32_t r = 2; r < ih; r += 4) rowOrder.push_back(r);
      for (uint32_t r = 1; r < ih; r += 2) rowOrder.push_back(r);
    }
    for (uint32_t r = 0; r < ih; ++r) {
      uint32_t y = iy + (interlaced ? rowOrder[r] : r);
      if (y >= sh) continue;
      uint32_t* row = out.ScanLine(Integer(y));
      for (uint32_t c = 0; c < iw; ++c) {
        uint32_t x = ix + c;
        if (x >= sw) continue;
        Byte v = idx[size_t(r) * iw + c];
        if (int(v) == transparentIndex) continue;
        row[x] = v < pal.size() ? pal[v] : 0xFF000000u;
      }
    }
    return;
  }
  Bad();  // no image
}

std::string EncodeGif(const TPixelSurface& px, bool alpha) {
  Integer w = px.Width(), h = px.Height();
  // Palette: the picture's colours when there are at most 255 (one index kept for transparency),
  // else a 6x7x6 colour cube.
  std::map<uint32_t, Byte> index;
  std::vector<uint32_t> pal;
  bool cube = false;
  for (Integer y = 0; y < h && !cube; ++y)
    for (Integer x = 0; x < w; ++x) {
      uint32_t c = px.ScanLine(y)[x];
      if (alpha && (c >> 24) < 128) continue;
      c &= 0xFFFFFF;
      if (index.count(c)) continue;
      if (pal.size() >= 255) { cube = true; break; }
      index[c] = Byte(pal.size());
      pal.push_back(c);
    }
  if (cube) {
    pal.clear();
    for (uint32_t r = 0; r < 6; ++r)
      for (uint32_t g = 0; g < 7; ++g)
        for (uint32_t b = 0; b < 6; ++b) pal.push_back((r * 51 << 16) | ((g * 255 / 6) << 8) | (b * 51));
  }
  Byte transparent = Byte(pal.size());
  pal.push_back(0xFFFFFF);
  while (pal.size() < 256) pal.push_back(0);
  auto indexOf = [&](uint32_t c) -> Byte {
    if (alpha && (c >> 24) < 128) return transparent;
    c &= 0xFFFFFF;
    if (!cube) return index[c];
    uint32_t r = ((c >> 16) & 0xFF) * 5 / 255, g = ((c >> 8) & 0xFF) * 6 / 255, b = (c & 0xFF) * 5 / 255;
    return Byte((r * 7 + g) * 6 + b);
  };
  std::string s("GIF89a");
  PutLE16(s, uint32_t(w));
  PutLE16(s, uint32_t(h));
  s += char(0xF7);  // global table of 256 entries
  s += char(0);
  s += char(0);
  for (uint32_t c : pal) { s += char(c >> 16); s += char(c >> 8); s += char(c); }
  if (alpha) {
    s += "\x21\xF9\x04\x01";
    s += std::string(2, '\0');
    s += char(transparent);
    s += char(0);
  }
  s += char(0x2C);
  PutLE32(s, 0);
  PutLE16(s, uint32_t(w));
  PutLE16(s, uint32_t(h));
  s += char(0);
  s += char(8);
  // LZW with a dictionary of prefix code + byte.
  std::string packed;
  uint32_t bitBuf = 0;
  int bits = 0, codeSize = 9, next = 258;
  auto emit = [&](int code) {
    bitBuf |= uint32_t(code) << bits;
    bits += codeSize;
    while (bits >= 8) { packed += char(bitBuf & 0xFF); bitBuf >>= 8; bits -= 8; }
  };
  std::map<uint32_t, int> dict;
  emit(256);
  int cur = -1;
  for (Integer y = 0; y < h; ++y)
    for (Integer x = 0; x < w; ++x) {
      Byte k = indexOf(px.ScanLine(y)[x]);
      if (cur < 0) { cur = k; continue; }
      uint32_t key = (uint32_t(cur) << 8) | k;
      auto it = dict.find(key);
      if (it != dict.end()) { cur = it->second; continue; }
      emit(cur);
      if (next < 4096) {
        dict[key] = next++;
        if (next > (1 << codeSize) && codeSize < 12) ++codeSize;
      } else {
        emit(256);
        dict.clear();
        next = 258;
        codeSize = 9;
      }
      cur = k;
    }
  if (cur >= 0) emit(cur);
  emit(257);
  if (bits > 0) packed += char(bitBuf & 0xFF);
  for (size_t i = 0; i < packed.size(); i += 255) {
    size_t len = std::min<size_t>(255, packed.size() - i);
    s += char(len);
    s += packed.substr(i, len);
  }
  s += char(0);
  s += char(0x3B);
  return s;
}

void TGIFImage::Decode(const std::string& bytes) { DecodeGif(bytes, pixels_, alpha_); }
std::string TGIFImage::Encode() { return EncodeGif(pixels_, alpha_); }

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
  for (Integer y = 0; y < info.Height; ++y) {
    uint32_t* row = out.ScanLine(info.TopDown ? y : info.Height - 1 - y);
    const Byte* m = haveMask ? img + maskOff + size_t(y) * maskStride : nullptr;
    for (Integer x = 0; x < info.Width; ++x) {
      if (info.AlphaUsed) continue;  // 32-bit images carry their own alpha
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
