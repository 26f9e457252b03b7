// PNG through libpng: any PNG decodes to 32-bit pixels (palette, grey and 16-bit samples
// expanded, tRNS to alpha, no gamma change); pictures made in the program encode as 8-bit RGB or
// RGBA. libpng reports errors by longjmp: everything that lives across it is owned by the
// caller's state, and only C data is touched between setjmp and the jump.
#include <png.h>

#include <csetjmp>
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/graphics/Pictures.h"

namespace kx {

namespace {

struct TPngSource {
  const Byte* Data;
  size_t Size;
  size_t Pos;
};

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* src = static_cast<TPngSource*>(png_get_io_ptr(png));
  if (n > src->Size - src->Pos) png_error(png, "truncated");
  std::memcpy(out, src->Data + src->Pos, n);
  src->Pos += n;
}

void PngWrite(png_structp png, png_bytep data, size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

void PngFlush(png_structp) {}
// Damage is reported by the caller as an invalid graphic; libpng's own texts are not printed.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// A decode under way: libpng's structures (freed with it) and the picture's header. It lives in
// the caller's frame; the functions that libpng may jump out of take it by pointer.
struct TPngDecode {
  TPngSource Source{};
  png_structp Png = nullptr;
  png_infop Info = nullptr;
  png_uint_32 Width = 0, Height = 0;
  bool Alpha = false;
  bool Interlaced = false;
  TPngDecode() = default;
  TPngDecode(const TPngDecode&) = delete;
  TPngDecode& operator=(const TPngDecode&) = delete;
  ~TPngDecode() {
    if (Png) png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr);
  }
};

// A picture beyond the bounds of the graphic classes is read scaled down, row by row, when it has
// at most this many pixels (a 16384 x 16384 picture) and no interlace (whose passes need the whole
// picture at once).
constexpr Int64 kMaxScaledPngPixels = MaxGraphicPixels * 4;
constexpr png_uint_32 kMaxScaledPngSide = png_uint_32(MaxGraphicDimension) * 2;

enum TPngHeader { phOk, phDamaged, phTooLarge };

// Reads the header into State and sets the transforms to 32-bit pixels.
TPngHeader PngReadHeader(TPngDecode* state) {
  state->Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!state->Png) return phDamaged;
  png_structp png = state->Png;
  state->Info = png_create_info_struct(png);
  if (!state->Info) return phDamaged;
  png_infop info = state->Info;
  if (setjmp(png_jmpbuf(png))) return phDamaged;
  png_set_read_fn(png, &state->Source, PngRead);
  png_set_user_limits(png, 1000000, 1000000);  // sizes are weighed below, after the header
  png_read_info(png, info);
  int depth = 0, ctype = 0, interlace = 0;
  png_get_IHDR(png, info, &state->Width, &state->Height, &depth, &ctype, &interlace, nullptr, nullptr);
  const Int64 pixels = Int64(state->Width) * Int64(state->Height);
  // Deflate makes at most 1032 bytes of one: a larger picture whose rows (a filter byte and the
  // samples each) need more than that many times the data is refused before rows are made for it.
  const Int64 rowBytes = 1 + (Int64(state->Width) * depth * png_get_channels(png, info) + 7) / 8;
  if (pixels > FreeGraphicPixels && Int64(state->Source.Size) < rowBytes * Int64(state->Height) / 1032)
    return phDamaged;
  state->Interlaced = interlace != PNG_INTERLACE_NONE;
  if (!WithinGraphicBounds(state->Width, state->Height) &&
      (pixels > kMaxScaledPngPixels || state->Width > kMaxScaledPngSide ||
       state->Height > kMaxScaledPngSide || state->Interlaced))
    return phTooLarge;
  bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  state->Alpha = (ctype & PNG_COLOR_MASK_ALPHA) != 0 || trns;
  if (ctype == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (ctype == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (trns) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (!(ctype & PNG_COLOR_MASK_COLOR)) png_set_gray_to_rgb(png);
  png_set_bgr(png);  // B, G, R, A in memory: one little-endian 0xAARRGGBB
  if (!state->Alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(state->Width) * 4) return phDamaged;
  return phOk;
}

// Reads the whole picture into Rows (the end chunk is not needed).
bool PngReadImage(TPngDecode* state, png_bytepp rows) {
  if (setjmp(png_jmpbuf(state->Png))) return false;
  png_read_image(state->Png, rows);
  return true;
}

// Reads the next row of a picture without interlace.
bool PngReadRow(TPngDecode* state, png_bytep row) {
  if (setjmp(png_jmpbuf(state->Png))) return false;
  png_read_row(state->Png, row, nullptr);
  return true;
}

// The smallest whole factor that brings a picture within the bounds of the graphic classes.
Integer ScaleDownFactor(Int64 w, Int64 h) {
  Integer k = 2;
  while (!WithinGraphicBounds((w + k - 1) / k, (h + k - 1) / k)) ++k;
  return k;
}

// Reads a picture beyond the bounds row by row into Out, each of its pixels the mean of a square
// of K x K pixels (colour weighted by alpha); only one row of the picture is held at a time.
bool PngReadScaled(TPngDecode* state, Integer k, TMemorySurface& out) {
  const size_t w = state->Width, ow = size_t(out.Width());
  std::vector<uint32_t> row(w);
  std::vector<uint64_t> sums(ow * 4);
  std::vector<uint32_t> counts(ow);
  for (png_uint_32 y = 0; y < state->Height; ++y) {
    if (!PngReadRow(state, reinterpret_cast<png_bytep>(row.data()))) return false;
    for (size_t x = 0; x < w; ++x) {
      const uint32_t p = row[x], a = p >> 24;
      uint64_t* s = &sums[x / size_t(k) * 4];
      s[0] += a;
      s[1] += uint64_t((p >> 16) & 0xFF) * a;
      s[2] += uint64_t((p >> 8) & 0xFF) * a;
      s[3] += uint64_t(p & 0xFF) * a;
      ++counts[x / size_t(k)];
    }
    if ((y + 1) % png_uint_32(k) != 0 && y + 1 != state->Height) continue;
    uint32_t* target = out.ScanLine(Integer(y / png_uint_32(k)));
    for (size_t x = 0; x < ow; ++x) {
      const uint64_t* s = &sums[x * 4];
      const uint64_t a = s[0];
      uint32_t p = uint32_t(a / counts[x]) << 24;
      if (a > 0) p |= uint32_t(s[1] / a) << 16 | uint32_t(s[2] / a) << 8 | uint32_t(s[3] / a);
      target[x] = p;
    }
    std::fill(sums.begin(), sums.end(), 0);
    std::fill(counts.begin(), counts.end(), 0);
  }
  return true;
}

struct TPngEncode {
  std::string Out;
  std::vector<uint32_t> Pixels;
  std::vector<png_bytep> Rows;
};

bool PngEncodeRaw(TPngEncode* state, png_uint_32 w, png_uint_32 h, bool alpha) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &state->Out, PngWrite, PngFlush);
  png_set_compression_level(png, 9);
  png_set_IHDR(png, info, w, h, 8, alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // drops the alpha byte
  png_write_image(png, state->Rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

void DecodePng(const std::string& bytes, TMemorySurface& out, bool& alpha) {
  static const Byte kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
  if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) throw EInvalidGraphic(SInvalidGraphic);
  TPngDecode state;
  state.Source = {reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), 0};
  switch (PngReadHeader(&state)) {
    case phDamaged: throw EInvalidGraphic(SInvalidGraphic);
    case phTooLarge: throw EGraphicTooLarge(state.Width, state.Height, SInvalidGraphic);
    case phOk: break;
  }
  TMemorySurface pixels;
  if (WithinGraphicBounds(state.Width, state.Height)) {
    // The rows go straight into the picture's pixels.
    pixels.SetSize(Integer(state.Width), Integer(state.Height), 0);
    std::vector<png_bytep> rows(state.Height);
    for (png_uint_32 y = 0; y < state.Height; ++y) rows[y] = reinterpret_cast<png_bytep>(pixels.ScanLine(Integer(y)));
    if (!PngReadImage(&state, rows.data())) throw EInvalidGraphic(SInvalidGraphic);
  } else {
    const Integer k = ScaleDownFactor(state.Width, state.Height);
    pixels.SetSize(Integer((state.Width + png_uint_32(k) - 1) / png_uint_32(k)),
                   Integer((state.Height + png_uint_32(k) - 1) / png_uint_32(k)), 0);
    if (!PngReadScaled(&state, k, pixels)) throw EInvalidGraphic(SInvalidGraphic);
  }
  out = std::move(pixels);
  alpha = state.Alpha;
}

std::string EncodePng(const TPixelSurface& px, bool alpha) {
  Integer w = px.Width(), h = px.Height();
  CheckGraphicSize(w, h);
  TPngEncode state;
  state.Pixels.resize(size_t(w) * size_t(h));
  state.Rows.resize(size_t(h));
  for (Integer y = 0; y < h; ++y) {
    uint32_t* row = state.Pixels.data() + size_t(y) * size_t(w);
    std::memcpy(row, px.ScanLine(y), size_t(w) * 4);
    state.Rows[size_t(y)] = reinterpret_cast<png_bytep>(row);
  }
  if (!PngEncodeRaw(&state, png_uint_32(w), png_uint_32(h), alpha)) throw EInvalidGraphic(SInvalidGraphic);
  return std::move(state.Out);
}

void TPNGObject::Decode(const std::string& bytes) { DecodePng(bytes, pixels_, alpha_); }
std::string TPNGObject::Encode() { return EncodePng(pixels_, alpha_); }

}  // namespace kx
