// GIF through giflib: the first frame on its logical screen (pixels it does not cover, and its
// transparent index, are transparent); a frame whose data ends early keeps the rows read and
// fills the rest as a frame cut short. Pictures made in the program encode as one GIF89a frame
// with a 256-entry table: their own colours when there are at most 255, else a colour cube, and
// a transparent entry when they have alpha.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "platform/graphics/Pictures.h"

namespace kx {

namespace {

[[noreturn]] void BadGif() { throw EInvalidGraphic(SInvalidGraphic); }

struct TGifSource {
  const Byte* Data;
  size_t Size;
  size_t Pos;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  auto* src = static_cast<TGifSource*>(gif->UserData);
  size_t k = std::min(size_t(n < 0 ? 0 : n), src->Size - src->Pos);
  std::memcpy(out, src->Data + src->Pos, k);
  src->Pos += k;
  return int(k);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(n));
  return n;
}

struct TGifReaderClose {
  void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
struct TGifWriterClose {
  void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};
struct TGifMapFree {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

std::vector<uint32_t> Palette(const ColorMapObject* map) {
  std::vector<uint32_t> pal;
  if (!map || !map->Colors) return pal;
  for (int i = 0; i < map->ColorCount; ++i) {
    const GifColorType& c = map->Colors[i];
    pal.push_back(0xFF000000u | (uint32_t(c.Red) << 16) | (uint32_t(c.Green) << 8) | c.Blue);
  }
  return pal;
}

}  // namespace

void DecodeGif(const std::string& bytes, TMemorySurface& out, bool& alpha) {
  if (bytes.size() < 13 || (bytes.compare(0, 6, "GIF87a") != 0 && bytes.compare(0, 6, "GIF89a") != 0)) BadGif();
  TGifSource src{reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), 0};
  int error = 0;
  std::unique_ptr<GifFileType, TGifReaderClose> gif(DGifOpen(&src, GifRead, &error));
  if (!gif) BadGif();
  int transparentIndex = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) BadGif();
    if (type == TERMINATE_RECORD_TYPE) BadGif();  // no image
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) BadGif();
      while (block) {
        if (code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4 && (block[1] & 1)) transparentIndex = block[4];
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) BadGif();
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) BadGif();
    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) BadGif();
    const GifImageDesc& desc = gif->Image;
    uint32_t ix = uint32_t(desc.Left), iy = uint32_t(desc.Top), iw = uint32_t(desc.Width), ih = uint32_t(desc.Height);
    uint32_t sw = uint32_t(gif->SWidth), sh = uint32_t(gif->SHeight);
    if (sw == 0 || sh == 0) {
      sw = ix + iw;
      sh = iy + ih;
    }
    CheckGraphicSize(sw, sh);
    if (Int64(iw) * ih > MaxGraphicPixels) BadGif();
    // An LZW code of b bits stands for at most 2^b pixels (b <= 12), so the data holds at most
    // 8 * 4096 / 12 pixels a byte: a larger picture or frame that its data cannot hold is
    // refused before anything is made for it.
    const Int64 most = std::max(Int64(sw) * sh, Int64(iw) * ih);
    if (most > FreeGraphicPixels && Int64(bytes.size()) < most / (8 * 4096 / 12)) BadGif();
    std::vector<uint32_t> pal = Palette(desc.ColorMap ? desc.ColorMap : gif->SColorMap);
    // The frame's indices in the order stored; rows the data does not reach keep the filler.
    Byte filler = Byte(transparentIndex >= 0 ? transparentIndex : 0);
    std::vector<Byte> idx(size_t(iw) * ih, filler);
    for (uint32_t r = 0; r < ih && iw > 0; ++r)
      if (DGifGetLine(gif.get(), idx.data() + size_t(r) * iw, int(iw)) == GIF_ERROR) {
        std::fill(idx.begin() + std::ptrdiff_t(size_t(r) * iw), idx.end(), filler);
        break;
      }
    out.SetSize(Integer(sw), Integer(sh), 0x00FFFFFFu);
    alpha = transparentIndex >= 0 || ix != 0 || iy != 0 || iw < sw || ih < sh;
    std::vector<uint32_t> rowOrder;
    if (desc.Interlace) {
      for (uint32_t r = 0; r < ih; r += 8) rowOrder.push_back(r);
      for (uint32_t r = 4; r < ih; r += 8) rowOrder.push_back(r);
      for (uint32_t r = 2; r < ih; r += 4) rowOrder.push_back(r);
      for (uint32_t r = 1; r < ih; r += 2) rowOrder.push_back(r);
    }
    for (uint32_t r = 0; r < ih; ++r) {
      uint32_t y = iy + (desc.Interlace ? rowOrder[r] : r);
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
}

std::string EncodeGif(const TPixelSurface& px, bool alpha) {
  Integer w = px.Width(), h = px.Height();
  if (w <= 0 || h <= 0 || w > 0xFFFF || h > 0xFFFF) BadGif();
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
      if (pal.size() >= 255) {
        cube = true;
        break;
      }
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

  std::vector<GifColorType> colors;
  for (uint32_t c : pal) colors.push_back(GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)});
  std::unique_ptr<ColorMapObject, TGifMapFree> map(GifMakeMapObject(256, colors.data()));
  if (!map) BadGif();
  std::string out;
  int error = 0;
  std::unique_ptr<GifFileType, TGifWriterClose> gif(EGifOpen(&out, GifWrite, &error));
  if (!gif) BadGif();
  EGifSetGifVersion(gif.get(), true);
  if (EGifPutScreenDesc(gif.get(), int(w), int(h), 8, 0, map.get()) == GIF_ERROR) BadGif();
  if (alpha) {
    GifByteType control[4] = {1, 0, 0, transparent};
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_ERROR) BadGif();
  }
  if (EGifPutImageDesc(gif.get(), 0, 0, int(w), int(h), false, nullptr) == GIF_ERROR) BadGif();
  std::vector<GifPixelType> line(static_cast<size_t>(w));
  for (Integer y = 0; y < h; ++y) {
    const uint32_t* row = px.ScanLine(y);
    for (Integer x = 0; x < w; ++x) line[size_t(x)] = indexOf(row[x]);
    if (EGifPutLine(gif.get(), line.data(), int(w)) == GIF_ERROR) BadGif();
  }
  if (EGifCloseFile(gif.release(), &error) == GIF_ERROR) BadGif();
  return out;
}

void TGIFImage::Decode(const std::string& bytes) { DecodeGif(bytes, pixels_, alpha_); }
std::string TGIFImage::Encode() { return EncodeGif(pixels_, alpha_); }

}  // namespace kx
