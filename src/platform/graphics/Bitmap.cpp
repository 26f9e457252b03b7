/*
 * Reads and writes BMP pictures, keeps them as 32-bit pixels, and draws them. Loading runs from
 * stream to bytes to DecodeDib, which checks the header against the data and fills a surface;
 * TBitmap then takes that surface and remembers the source bytes with a hash of the pixels. Saving
 * goes the other way, but returns the remembered bytes while size, format and hash still match.
 * Code that replaces the pixels with those of another kind of picture therefore drops the
 * remembered bytes. Edits made through the canvas or scan lines need no notice, as the hash finds
 * them at the next save.
 */
#include "platform/graphics/Bitmap.h"

#include <cstdio>
#include <cstring>
#include <map>

#include "platform/graphics/MetafileBytes.h"
#include "platform/rtl/FileUtils.h"

namespace kx {

namespace {

using mfbytes::Put16;
using mfbytes::Put32;
using mfbytes::U16;
using mfbytes::U32;

[[noreturn]] void BadBitmap() { throw EInvalidGraphic(SInvalidBitmap); }

// Extracts a channel under a bit mask, scaled to 0..255.
uint32_t MaskChannel(uint32_t v, uint32_t mask) {
  // An absent mask gives 0; it must be caught here because the search for the lowest set bit below
  // would find none.
  if (mask == 0) return 0;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t m = mask >> shift, x = (v & mask) >> shift;
  // Adding m / 2 rounds to nearest. With a five-bit mask m is 31, so 31 gives 255 and 16 gives
  // (4080 + 15) / 31 = 132.
  return m == 0 ? 0 : (x * 255 + m / 2) / m;
}

}  // namespace

void CheckGraphicSize(Int64 w, Int64 h, const char* message) {
  if (w <= 0 || h <= 0) throw EInvalidGraphic(message ? message : SInvalidGraphic);
  // The two exception types let a caller tell a nonsensical size from one that is merely too big.
  // Both limits count: 8192 x 8192 is exactly the 2^26 pixels allowed, while 32768 x 32768 passes
  // the side limit but has 2^30 pixels.
  if (!WithinGraphicBounds(w, h)) throw EGraphicTooLarge(w, h, message ? message : SInvalidGraphic);
}

// ----- TGraphic --------------------------------------------------------------------------------

std::string TGraphic::ReadAll(TStream& stream) {
  Int64 left = stream.Remaining();
  // Tested before the string is allocated, so a stream's claimed length can't ask for more than
  // 256 MB.
  if (left < 0 || left > (Int64(256) << 20)) throw EInvalidGraphic(SInvalidGraphic);
  std::string bytes(size_t(left), '\0');
  if (left > 0) stream.ReadBuffer(&bytes[0], Integer(left));
  return bytes;
}

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream fs(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(fs);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  // The picture is encoded in full in memory first, so an exception from SaveToStream leaves the
  // existing file untouched.
  TMemoryStream ms;
  SaveToStream(ms);
  // Written beside the file and renamed over it; a failed write leaves neither a partial file
  // nor the temporary one.
  WriteFileAtomic(fileName, std::string_view(reinterpret_cast<const char*>(ms.Memory()),
                                             size_t(ms.GetSize())));
}

// Copies by saving the source and loading the result, so it works only when this class can read
// the format the source writes. A null source changes nothing here, whereas TBitmap's override
// empties the bitmap.
void TGraphic::Assign(const TGraphic* source) {
  if (!source) return;
  TMemoryStream ms;
  const_cast<TGraphic*>(source)->SaveToStream(ms);
  // Writing left the position at the end, and LoadFromStream reads from the current position.
  ms.SetPosition(0);
  LoadFromStream(ms);
  // The transparent flag is a property of the object, so it is carried over separately from the
  // stream.
  transparent_ = source->transparent_;
}

void TGraphic::SetTransparent(bool v) {
  if (v == transparent_) return;
  transparent_ = v;
  // OnChange is called directly instead of through Changed(), so listeners redraw but Modified
  // stays as it was.
  if (OnChange) OnChange(this);
}

// ----- DIB decoding ----------------------------------------------------------------------------

void DecodeDib(const Byte* data, size_t size, size_t bitsOffset, TMemorySurface& out, TDibInfo& info,
               Integer heightDivisor) {
  if (size < 12) BadBitmap();
  uint32_t hs = U32(data);
  Int64 w, h;
  uint32_t bitCount, compression = 0, clrUsed = 0;
  // A 12-byte header has 16-bit sizes and three-byte colour entries; the longer ones have 32-bit
  // sizes and four-byte entries.
  bool core = hs == 12;
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t afterHeader = hs;
  if (core) {
    w = U16(data + 4);
    h = int16_t(U16(data + 6));
    bitCount = U16(data + 10);
  } else {
    if (hs < 40 || hs > size || hs > 1024) BadBitmap();
    w = int32_t(U32(data + 4));
    h = int32_t(U32(data + 8));
    bitCount = U16(data + 14);
    compression = U32(data + 16);
    clrUsed = U32(data + 32);
    if (compression == 3 || compression == 6) {
      // The channel masks are at offset 40 either way. In a header of 52 bytes or more they are
      // part of it; after a 40-byte header they are extra data, so the colour table starts at 52.
      if (hs >= 52) {
        for (int i = 0; i < 3; ++i) masks[i] = U32(data + 40 + 4 * i);
        if (hs >= 56) masks[3] = U32(data + 52);
      } else {
        if (size < 52) BadBitmap();
        for (int i = 0; i < 3; ++i) masks[i] = U32(data + 40 + 4 * i);
        afterHeader = 52;
      }
    }
  }
  bool topDown = h < 0;
  // A negative height marks rows stored top first. The values are Int64, so negating the lowest
  // 32-bit number doesn't overflow.
  if (topDown) h = -h;
  // An icon's DIB declares the height of its colour rows and mask rows together; a divisor of 2
  // leaves just the colour rows. The division must come before the size check and the data check,
  // which both use h.
  if (heightDivisor > 1) h /= heightDivisor;
  CheckGraphicSize(w, h, SInvalidBitmap);
  if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32) BadBitmap();
  bool rle = compression == 1 || compression == 2;
  if (rle && (topDown || (compression == 1 && bitCount != 8) || (compression == 2 && bitCount != 4))) BadBitmap();
  if (compression != 0 && !rle && compression != 3 && compression != 6) BadBitmap();
  if ((compression == 3 || compression == 6) && bitCount != 16 && bitCount != 32) BadBitmap();
  // Colour table.
  size_t entries = 0;
  // A count of zero, or one larger than the depth can address, means a full table: 2, 16 or 256
  // entries.
  if (bitCount <= 8) entries = (clrUsed == 0 || clrUsed > (1u << bitCount)) ? (size_t(1) << bitCount) : clrUsed;
  else if (clrUsed <= 256) entries = clrUsed;  // optional table of a true-colour DIB, skipped
  size_t entrySize = core ? 3 : 4;
  size_t tableEnd = afterHeader + entries * entrySize;
  if (tableEnd > size) {
    // A table cut short: use what is there (at least one entry's worth must be present).
    if (bitCount <= 8 && afterHeader + entrySize > size) BadBitmap();
    // Only whole entries that are present get read. Pixels that index past the shortened palette
    // come out opaque black through pal() below.
    entries = (size - afterHeader) / entrySize;
    tableEnd = afterHeader + entries * entrySize;
  }
  info.Palette.clear();
  if (bitCount <= 8)
    for (size_t i = 0; i < entries; ++i) {
      const Byte* e = data + afterHeader + i * entrySize;
      info.Palette.push_back(0xFF000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0]);
    }
  // Zero means the caller doesn't know where the pixels start, so they are taken to follow the
  // colour table.
  if (bitsOffset == 0) bitsOffset = tableEnd;
  if (bitsOffset > size) BadBitmap();
  info.Width = Integer(w);
  info.Height = Integer(h);
  info.BitCount = Integer(bitCount);
  info.TopDown = topDown;
  info.AlphaUsed = false;
  info.Format = bitCount == 1 ? pf1bit : bitCount == 4 ? pf4bit : bitCount == 8 ? pf8bit
              : bitCount == 16 ? pf16bit : bitCount == 24 ? pf24bit : pf32bit;
  const Byte* bits = data + bitsOffset;
  size_t avail = size - bitsOffset;
  // The data must hold the picture its header declares before any pixel is made for it.
  size_t stride = ((size_t(w) * bitCount + 31) / 32) * 4;
  if (rle) {
    // A run holds at most 255 pixels in two bytes and every row ends in a two-byte escape, so
    // a picture drawn by its runs has fewer than 128 pixels per byte of data. Small pictures
    // pass whatever their data, so that one leaving most of its area to the escapes (end of
    // line, delta, end of bitmap) still reads.
    const Int64 pixels = w * h;
    if (pixels > FreeGraphicPixels && Int64(avail) < pixels / 128) BadBitmap();
  } else if (avail / stride < size_t(h)) {
    BadBitmap();
  }
  // Opaque black is what remains wherever run-length data skips pixels or ends early.
  out.SetSize(Integer(w), Integer(h), 0xFF000000u);
  auto pal = [&](uint32_t idx) -> uint32_t { return idx < info.Palette.size() ? info.Palette[idx] : 0xFF000000u; };
  if (rle) {
    // Run-length encoded rows, bottom-up; every read is checked against the data.
    Integer x = 0, y = Integer(h) - 1;
    size_t p = 0;
    // Both bytes of a pair must be present, and y falls below zero once the top row is done or a
    // delta jumps past it.
    while (p + 1 < avail && y >= 0) {
      Byte n = bits[p], c = bits[p + 1];
      p += 2;
      if (n > 0) {
        // A run too long for the row is cut at the right edge and doesn't wrap. In the 4-bit form
        // the two halves of c alternate, high first: the bytes 05 2A give 2, A, 2, A, 2.
        for (Integer i = 0; i < n && x < Integer(w); ++i, ++x) {
          uint32_t idx = compression == 1 ? c : ((i & 1) ? (c & 0x0F) : (c >> 4));
          out.ScanLine(y)[x] = pal(idx);
        }
        continue;
      }
      if (c == 0) { x = 0; --y; continue; }
      if (c == 1) break;
      // A delta moves the position right and up without drawing; y decreases because rows are
      // stored bottom first.
      if (c == 2) {
        if (p + 1 >= avail) break;
        x += bits[p];
        y -= bits[p + 1];
        p += 2;
        continue;
      }
      // Absolute run of c pixels, padded to a word.
      size_t bytes = compression == 1 ? c : (size_t(c) + 1) / 2;
      if (p + bytes > avail) break;
      for (Integer i = 0; i < c; ++i, ++x) {
        uint32_t idx = compression == 1 ? bits[p + i] : ((i & 1) ? (bits[p + i / 2] & 0x0F) : (bits[p + i / 2] >> 4));
        if (x >= 0 && x < Integer(w) && y >= 0) out.ScanLine(y)[x] = pal(idx);
      }
      p += (bytes + 1) & ~size_t(1);
    }
    return;
  }
  // Uncompressed 16-bit pixels carry no masks, so the standard five bits per channel are set here
  // for MaskChannel.
  if (bitCount == 16 && compression == 0) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
  bool anyAlpha = false;
  for (Integer row = 0; row < Integer(h); ++row) {
    const Byte* src = bits + size_t(row) * stride;
    Integer y = topDown ? row : Integer(h) - 1 - row;
    uint32_t* dst = out.ScanLine(y);
    for (Integer x = 0; x < Integer(w); ++x) {
      uint32_t px;
      switch (bitCount) {
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it by 5.
        case 1: px = pal((src[x >> 3] >> (7 - (x & 7))) & 1); break;
        case 4: px = pal((x & 1) ? (src[x >> 1] & 0x0F) : (src[x >> 1] >> 4)); break;
        case 8: px = pal(src[x]); break;
        case 16: {
          uint32_t v = U16(src + 2 * x);
          px = 0xFF000000u | (MaskChannel(v, masks[0]) << 16) | (MaskChannel(v, masks[1]) << 8) | MaskChannel(v, masks[2]);
          break;
        }
        case 24: px = 0xFF000000u | (uint32_t(src[3 * x + 2]) << 16) | (uint32_t(src[3 * x + 1]) << 8) | src[3 * x]; break;
        default: {
          uint32_t v = U32(src + 4 * x);
          if (compression == 3 || compression == 6) {
            px = (MaskChannel(v, masks[0]) << 16) | (MaskChannel(v, masks[1]) << 8) | MaskChannel(v, masks[2]);
            px |= masks[3] ? (MaskChannel(v, masks[3]) << 24) : 0xFF000000u;
          } else {
            px = v;
          }
          if ((px >> 24) != 0) anyAlpha = true;
          break;
        }
      }
      dst[x] = px;
    }
  }
  // If every top byte is zero the flag stays false, which lets the caller tell an unused fourth
  // byte from real alpha. The pixels keep that zero byte; they aren't made opaque here.
  info.AlphaUsed = bitCount == 32 && anyAlpha;
}

// ----- TBitmap ---------------------------------------------------------------------------------

TBitmap::TBitmap() = default;
TBitmap::TBitmap(Integer w, Integer h) { SetSize(w, h); }
TBitmap::~TBitmap() = default;

void TBitmap::SetSize(Integer w, Integer h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  if (w == GetWidth() && h == GetHeight()) return;
  if (Int64(w) * h > MaxGraphicPixels || w > MaxGraphicDimension || h > MaxGraphicDimension)
    throw EOutOfResources("Out of system resources");
  // The old pixels are copied aside because resizing refills the surface with white. The overlap
  // at the top left is then restored, so growing adds white at the right and bottom, and shrinking
  // crops there.
  TMemorySurface old = surface_;
  surface_.SetSize(w, h, 0xFFFFFFFFu);
  Integer cw = std::min(w, old.Width()), ch = std::min(h, old.Height());
  for (Integer y = 0; y < ch; ++y) std::memcpy(surface_.ScanLine(y), old.ScanLine(y), size_t(cw) * 4);
  Changed();
}

TCanvas* TBitmap::Canvas() {
  // The canvas is made on first use and draws on surface_ itself. The bitmap owns it, so the
  // pointer must not outlive the bitmap.
  if (!canvas_) canvas_ = std::make_unique<TCanvas>(&surface_);
  return canvas_.get();
}

// The stored pixels stay 32-bit whatever the format; reduction to fewer colours happens in
// SaveToBytes. An existing palette survives a change to 4 or 8 bits and is dropped for the formats
// without one.
void TBitmap::SetPixelFormat(TPixelFormat pf) {
  if (pf == pixelFormat_) return;
  pixelFormat_ = pf;
  if (pf != pf1bit && pf != pf4bit && pf != pf8bit) palette_.clear();
  if (pf == pf1bit && palette_.size() != 2) palette_ = {0xFF000000u, 0xFFFFFFFFu};
  Changed();
}

TColor TBitmap::GetTransparentColor() const {
  if (transparentMode_ == tmFixed && transparentColor_ != clDefault) return transparentColor_;
  if (Empty()) return clDefault;
  // In automatic mode the bottom left pixel decides, so the colour can change as the picture is
  // edited.
  return PixelToColor(surface_.ScanLine(GetHeight() - 1)[0]);
}
void TBitmap::SetTransparentColor(TColor c) {
  transparentColor_ = c;
  transparentMode_ = c == clDefault ? tmAuto : tmFixed;
  if (OnChange) OnChange(this);
}
void TBitmap::SetTransparentMode(TTransparentMode m) {
  if (m == transparentMode_) return;
  if (m == tmAuto) transparentColor_ = clDefault;
  else transparentColor_ = GetTransparentColor();
  // Set last, because GetTransparentColor above must still see the automatic mode to return the
  // corner pixel, which then becomes the fixed colour.
  transparentMode_ = m;
  if (OnChange) OnChange(this);
}

// Covers all 32 bits of each pixel in row order but not the dimensions: a 2 x 3 and a 3 x 2
// picture with the same pixel sequence hash alike, so Unchanged compares the sizes too.
uint64_t TBitmap::PixelHash() const {
  uint64_t h = 1469598103934665603ull;
  for (Integer y = 0; y < surface_.Height(); ++y) {
    const uint32_t* row = surface_.ScanLine(y);
    for (Integer x = 0; x < surface_.Width(); ++x) {
      h ^= row[x];
      h *= 1099511628211ull;
    }
  }
  return h;
}

// Call this after the surface and pixel format are in place, since it records their present state
// as the one that matches the bytes.
void TBitmap::RememberOriginal(std::string bytes) {
  original_ = std::move(bytes);
  originalHash_ = PixelHash();
  originalW_ = GetWidth();
  originalH_ = GetHeight();
  originalFormat_ = pixelFormat_;
  Modified = false;
}

bool TBitmap::Unchanged() const {
  return !original_.empty() && originalW_ == GetWidth() && originalH_ == GetHeight() &&
         originalFormat_ == pixelFormat_ && originalHash_ == PixelHash();
}

void TBitmap::LoadFromBytes(const std::string& bytes) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size();
  if (n < 14 + 12 || d[0] != 'B' || d[1] != 'M') throw EInvalidGraphic(SInvalidBitmap);
  uint32_t off = U32(d + 10);
  if (off != 0 && (off < 14 + 12 || off > n)) throw EInvalidGraphic(SInvalidBitmap);
  TMemorySurface s;
  TDibInfo info;
  // The file's offset counts from its start, but DecodeDib counts from after the 14-byte file
  // header, so 54 becomes 40. Decoding into locals means that bad data throws before the bitmap
  // has changed.
  DecodeDib(d + 14, n - 14, off ? off - 14 : 0, s, info);
  surface_ = std::move(s);
  pixelFormat_ = info.Format;
  palette_ = info.Palette;
  alpha_ = false;
  RememberOriginal(bytes);
  // Changed() would set Modified again, just after RememberOriginal cleared it.
  if (OnChange) OnChange(this);
}

void TBitmap::LoadFromStream(TStream& stream) { LoadFromBytes(ReadAll(stream)); }

std::string TBitmap::SaveToBytes() {
  if (Unchanged()) return original_;
  if (Empty()) return std::string();
  Integer bpp;
  switch (pixelFormat_) {
    case pf1bit: bpp = 1; break;
    case pf4bit: bpp = 4; break;
    case pf8bit: bpp = 8; break;
    case pf32bit: bpp = 32; break;
    // Formats without a case of their own, such as pfDevice and pf16bit, are written with 24 bits.
    default: bpp = 24; break;
  }
  std::vector<uint32_t> pal;
  if (bpp <= 8) {
    pal = palette_;
    if (pal.empty()) {
      if (bpp == 1) pal = {0xFF000000u, 0xFFFFFFFFu};
      else {
        // A fixed colour cube for a new indexed picture.
        for (uint32_t r = 0; r < 6 && pal.size() < (1u << bpp); ++r)
          for (uint32_t g = 0; g < 6 && pal.size() < (1u << bpp); ++g)
            for (uint32_t b = 0; b < 6 && pal.size() < (1u << bpp); ++b)
              pal.push_back(0xFF000000u | (r * 51 << 16) | (g * 51 << 8) | (b * 51));
      }
    }
    if (pal.size() > (1u << bpp)) pal.resize(1u << bpp);
  }
  Integer w = GetWidth(), h = GetHeight();
  size_t stride = ((size_t(w) * bpp + 31) / 32) * 4;
  // The file header, the info header and four bytes per palette entry come before the pixels: a
  // full 8-bit table gives 14 + 40 + 1024 = 1078.
  uint32_t off = 14 + 40 + uint32_t(pal.size()) * 4;
  std::string s;
  s += "BM";
  Put32(s, uint32_t(off + stride * h));
  Put32(s, 0);
  Put32(s, off);
  Put32(s, 40);
  Put32(s, uint32_t(w));
  Put32(s, uint32_t(h));
  Put16(s, 1);
  Put16(s, uint32_t(bpp));
  Put32(s, 0);
  Put32(s, uint32_t(stride * h));
  Put32(s, 0);
  Put32(s, 0);
  Put32(s, bpp <= 8 ? uint32_t(pal.size()) : 0);
  Put32(s, 0);
  for (uint32_t p : pal) {
    s += char(p & 0xFF);
    s += char((p >> 8) & 0xFF);
    s += char((p >> 16) & 0xFF);
    s += char(0);
  }
  std::map<uint32_t, uint32_t> nearest;
  // Finds the palette entry with the least squared distance in red, green and blue, ignoring
  // alpha; on a tie the lower index wins. Results are cached per colour, so the palette is
  // searched once for each distinct colour.
  auto index = [&](uint32_t px) -> uint32_t {
    px &= 0xFFFFFF;
    auto it = nearest.find(px);
    if (it != nearest.end()) return it->second;
    uint32_t best = 0;
    int64_t bestD = INT64_MAX;
    for (uint32_t i = 0; i < pal.size(); ++i) {
      int64_t dr = int64_t((px >> 16) & 0xFF) - ((pal[i] >> 16) & 0xFF);
      int64_t dg = int64_t((px >> 8) & 0xFF) - ((pal[i] >> 8) & 0xFF);
      int64_t db = int64_t(px & 0xFF) - (pal[i] & 0xFF);
      int64_t dd = dr * dr + dg * dg + db * db;
      if (dd < bestD) { bestD = dd; best = i; }
    }
    nearest[px] = best;
    return best;
  };
  std::string row(stride, '\0');
  for (Integer y = h - 1; y >= 0; --y) {
    // The 1-bit and 4-bit cases OR into the row, so bits of the previous row would otherwise show
    // through. It also keeps the padding zero.
    std::fill(row.begin(), row.end(), '\0');
    const uint32_t* src = surface_.ScanLine(y);
    for (Integer x = 0; x < w; ++x) {
      uint32_t px = src[x];
      switch (bpp) {
        case 1: if (index(px)) row[x >> 3] = char(row[x >> 3] | (0x80 >> (x & 7))); break;
        case 4: row[x >> 1] = char(row[x >> 1] | ((x & 1) ? index(px) : (index(px) << 4))); break;
        case 8: row[x] = char(index(px)); break;
        case 24:
          row[3 * x] = char(px & 0xFF); row[3 * x + 1] = char((px >> 8) & 0xFF); row[3 * x + 2] = char((px >> 16) & 0xFF);
          break;
        default:
          row[4 * x] = char(px & 0xFF); row[4 * x + 1] = char((px >> 8) & 0xFF);
          row[4 * x + 2] = char((px >> 16) & 0xFF); row[4 * x + 3] = char((px >> 24) & 0xFF);
          break;
      }
    }
    s += row;
  }
  return s;
}

void TBitmap::SaveToStream(TStream& stream) {
  std::string b = SaveToBytes();
  if (!b.empty()) stream.WriteBuffer(b.data(), Integer(b.size()));
}

void TBitmap::Assign(const TGraphic* source) {
  if (source == this) return;
  if (!source) {
    surface_.SetSize(0, 0);
    original_.clear();
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<const TBitmap*>(source)) {
    surface_ = b->surface_;
    pixelFormat_ = b->pixelFormat_;
    palette_ = b->palette_;
    transparent_ = b->transparent_;
    transparentColor_ = b->transparentColor_;
    transparentMode_ = b->transparentMode_;
    alpha_ = b->alpha_;
    // The source bytes travel with their hash, size and format, so a copy of an unedited bitmap
    // also saves byte for byte.
    original_ = b->original_;
    originalHash_ = b->originalHash_;
    originalW_ = b->originalW_;
    originalH_ = b->originalH_;
    originalFormat_ = b->originalFormat_;
    Modified = b->Modified;
    if (OnChange) OnChange(this);
    return;
  }
  // Any other picture: drawn onto a bitmap of its size.
  const TMemorySurface* px = source->Pixels();
  // Pixels from another kind of picture have no BMP bytes behind them; an empty original_ makes
  // SaveToBytes encode afresh.
  original_.clear();
  if (!px) {
    SetSize(source->GetWidth(), source->GetHeight());
    TGraphic* g = const_cast<TGraphic*>(source);
    if (!Empty()) g->Draw(*Canvas(), TRect{0, 0, GetWidth(), GetHeight()});
  } else {
    surface_ = *px;
    alpha_ = source->HasAlpha();
  }
  // Only the 32-bit form writes the fourth byte, so a picture with alpha needs it to keep its
  // alpha when saved.
  pixelFormat_ = alpha_ ? pf32bit : pf24bit;
  palette_.clear();
  transparent_ = source->GetTransparent();
  Changed();
}

// The caller's surface is moved from, which avoids a copy of the pixels. Unlike Assign, this
// leaves the transparent flag as it was.
void TBitmap::TakePixels(TMemorySurface&& pixels, bool alpha) {
  surface_ = std::move(pixels);
  alpha_ = alpha;
  original_.clear();
  pixelFormat_ = alpha_ ? pf32bit : pf24bit;
  palette_.clear();
  Changed();
}

void DrawSurface(TCanvas& canvas, const TRect& rect, const TMemorySurface& pixels, bool alpha, bool transparent,
                 uint32_t transparentPixel) {
  TRect src{0, 0, pixels.Width(), pixels.Height()};
  if (transparent) {
    TMemorySurface masked = pixels;
    for (Integer y = 0; y < masked.Height(); ++y) {
      uint32_t* row = masked.ScanLine(y);
      for (Integer x = 0; x < masked.Width(); ++x) {
        // Only the colour bits are compared, so FF00FF00 matches a transparent pixel of 0000FF00.
        // Matches become 0, and without an alpha channel all others are made opaque, so the blend
        // below shows them in full.
        bool clear = ((row[x] ^ transparentPixel) & 0xFFFFFF) == 0 || (alpha && (row[x] >> 24) == 0);
        row[x] = clear ? 0 : (alpha ? row[x] : (row[x] | 0xFF000000u));
      }
    }
    canvas.DrawPixels(rect, masked, src, SRCCOPY, true);
    return;
  }
  if (alpha) {
    canvas.DrawPixels(rect, pixels, src, SRCCOPY, true);
    return;
  }
  // CopyMode applies only to this plain copy; the transparent and alpha paths use SRCCOPY whatever
  // the canvas is set to.
  canvas.DrawPixels(rect, pixels, src, canvas.CopyMode, false);
}

void TBitmap::Draw(TCanvas& canvas, const TRect& rect) {
  if (Empty()) return;
  DrawSurface(canvas, rect, surface_, alpha_, transparent_, ColorToPixel(GetTransparentColor()));
}

}  // namespace kx
