// PNG through libpng: any PNG decodes to 32-bit pixels (palette, grey and 16-bit samples
// expanded, tRNS to alpha, no gamma change); pictures made in the program encode as 8-bit RGB or
// RGBA. libpng reports errors by longjmp: everything that lives across it is owned by the
// caller's state, and only C data is touched between setjmp and the jump.
#include <png.h>

#include <csetjmp>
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

struct TPngDecode {
  TPngSource Source{};
  png_uint_32 Width = 0, Height = 0;
  bool Alpha = false;
  std::vector<uint32_t> Pixels;
  std::vector<png_bytep> Rows;
};

// Reads the header into State, then (when the size is acceptable) the pixels. False on any damage.
bool PngDecodeRaw(TPngDecode* state) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &state->Source, PngRead);
  png_set_user_limits(png, png_uint_32(MaxGraphicDimension), png_uint_32(MaxGraphicDimension));
  png_read_info(png, info);
  int depth = 0, ctype = 0;
  png_get_IHDR(png, info, &state->Width, &state->Height, &depth, &ctype, nullptr, nullptr, nullptr);
  if (Int64(state->Width) * Int64(state->Height) > MaxGraphicPixels) png_error(png, "too large");
  // Deflate makes at most 1032 bytes of one: a larger picture whose rows (a filter byte and the
  // samples each) need more than that many times the data is refused before rows are made for it.
  const Int64 rowBytes = 1 + (Int64(state->Width) * depth * png_get_channels(png, info) + 7) / 8;
  if (Int64(state->Width) * Int64(state->Height) > FreeGraphicPixels &&
      Int64(state->Source.Size) < rowBytes * Int64(state->Height) / 1032)
    png_error(png, "more pixels than data");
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
  if (png_get_rowbytes(png, info) != size_t(state->Width) * 4) png_error(png, "unexpected row size");
  state->Pixels.resize(size_t(state->Width) * state->Height);
  state->Rows.resize(state->Height);
  for (png_uint_32 y = 0; y < state->Height; ++y)
    state->Rows[y] = reinterpret_cast<png_bytep>(state->Pixels.data() + size_t(y) * state->Width);
  png_read_image(png, state->Rows.data());  // the end chunk is not needed
  png_destroy_read_struct(&png, &info, nullptr);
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
  if (!PngDecodeRaw(&state)) throw EInvalidGraphic(SInvalidGraphic);
  CheckGraphicSize(state.Width, state.Height);
  out.SetSize(Integer(state.Width), Integer(state.Height), 0);
  for (png_uint_32 y = 0; y < state.Height; ++y)
    std::memcpy(out.ScanLine(Integer(y)), state.Pixels.data() + size_t(y) * state.Width, size_t(state.Width) * 4);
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
