/*
 * Finds a paintable picture in an object's compound file and, in the other direction, lays out one
 * presentation stream around given picture bytes. LoadOlePresentation tries the presentation
 * streams in name order, then CONTENTS when the content aspect is wanted. ParsePresentation splits
 * a stream into its fields and data, and GraphicFrom checks the declared format against the look
 * of that data before a decoder gets it. A stream that does not parse or gives no picture lets the
 * search go on.
 */
#include "platform/graphics/OlePresentation.h"

#include <algorithm>
#include <iterator>

#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileBytes.h"
#include "platform/rtl/CompoundFile.h"

namespace kx {

namespace {

using mfbytes::kPlaceableKey;
using mfbytes::U16;
using mfbytes::U32;

constexpr Cardinal cfMetafilePict = 3;
constexpr Cardinal cfDib = 8;
constexpr Cardinal cfEnhMetafile = 14;

struct TPresentation {
  Cardinal Format = 0;  // 0: named or no format
  Cardinal Aspect = 0;
  std::string Data;
};

// Reads the presentation-stream layout; false when the bytes do not hold one.
bool ParsePresentation(const std::string& s, TPresentation& out) {
  const Byte* d = reinterpret_cast<const Byte*>(s.data());
  const size_t n = s.size();
  size_t p = 0;
  // Each step of p is checked against n - p first, so p never passes n and the unsigned
  // subtraction cannot wrap.
  auto u32 = [&](Cardinal& v) {
    if (n - p < 4) return false;
    v = U32(d + p);
    p += 4;
    return true;
  };
  Cardinal marker = 0;
  if (!u32(marker)) return false;
  if (marker == 0xFFFFFFFF || marker == 0xFFFFFFFE) {
    if (!u32(out.Format)) return false;
  } else if (marker != 0) {
    // Format keeps its 0 here, so GraphicFrom goes by the bytes alone.
    if (marker > n - p) return false;  // a named format: skipped
    p += marker;
  }
  Cardinal device = 0;
  // The size counts its own four bytes: 4 skips nothing more, 20 skips another 16. Testing for
  // less than 4 first keeps device - 4 from wrapping.
  if (!u32(device) || device < 4 || device - 4 > n - p) return false;
  p += device - 4;
  Cardinal lindex, advise, reserved, width, height, size;
  if (!u32(out.Aspect) || !u32(lindex) || !u32(advise) || !u32(reserved) || !u32(width) || !u32(height) ||
      !u32(size))
    return false;
  if (size > n - p) return false;
  out.Data.assign(s, p, size);
  return true;
}

bool IsWindowsMetafile(const std::string& b) {
  const Byte* d = reinterpret_cast<const Byte*>(b.data());
  if (b.size() >= 4 && U32(d) == kPlaceableKey) return true;
  // Without the placeable key the plain header must show: type 1 or 2, then its own length of 9
  // words, which is the 18 bytes asked for.
  return b.size() >= 18 && (U16(d) == 1 || U16(d) == 2) && U16(d + 2) == 9;
}

bool IsDib(const std::string& b) {
  if (b.size() < 16) return false;
  // A DIB begins with the size of its own info header, so only the known header sizes pass.
  const Cardinal header = U32(reinterpret_cast<const Byte*>(b.data()));
  return header == 12 || header == 40 || header == 52 || header == 56 || header == 108 || header == 124;
}

std::unique_ptr<TGraphic> MetafileFrom(const std::string& bytes) {
  auto m = std::make_unique<TMetafile>();
  m->LoadFromBytes(bytes);
  return m;
}

std::unique_ptr<TGraphic> BitmapFromDib(const std::string& dib) {
  // A BMP file is the DIB behind a 14-byte file header; offset 0 lets the decoder find the bits
  // after the info header and the colour table.
  std::string file = "BM";
  // Two letters and three 32-bit fields make the 14 bytes; a DIB of 1000 bytes gives a file size
  // of 1014.
  mfbytes::Put32(file, Cardinal(14 + dib.size()));
  mfbytes::Put32(file, 0);
  mfbytes::Put32(file, 0);
  file += dib;
  auto b = std::make_unique<TBitmap>();
  b->LoadFromBytes(file);
  return b;
}

// The picture of bytes whose kind is known by their format, or found by their look.
std::unique_ptr<TGraphic> GraphicFrom(Cardinal format, const std::string& data) {
  if (data.empty()) return nullptr;
  try {
    if (mfbytes::IsEmf(data) && (format == cfEnhMetafile || format == 0)) return MetafileFrom(data);
    // Windows metafile records are accepted under the enhanced format too.
    if (IsWindowsMetafile(data) && (format == cfMetafilePict || format == cfEnhMetafile || format == 0))
      return MetafileFrom(data);
    if (IsDib(data) && (format == cfDib || format == 0)) return BitmapFromDib(data);
    // A whole BMP file has its file header already and is loaded as it stands, but only when no
    // standard format was declared.
    if (format == 0 && data.size() > 2 && data[0] == 'B' && data[1] == 'M') {
      auto b = std::make_unique<TBitmap>();
      b->LoadFromBytes(data);
      return b;
    }
  } catch (const Exception&) {
    // A damaged picture is passed over like a missing one.
  }
  return nullptr;
}

// "\x02OlePres" and three digits: a presentation stream's name.
bool IsPresentationName(const std::u16string& n) {
  static const std::u16string prefix = u"\x02OlePres";
  // The length test comes first, so exactly three characters are left for the digit check.
  if (n.size() != prefix.size() + 3 || n.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(n.begin() + prefix.size(), n.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

std::unique_ptr<TGraphic> LoadOlePresentation(const std::string& image, Cardinal aspect) {
  TMemoryStream source;
  source.WriteBuffer(image.data(), Integer(image.size()));
  source.SetPosition(0);
  TCompoundFileReader file(source);
  if (file.Error()) return nullptr;
  std::vector<std::u16string> names = file.StreamNames();
  auto has = [&](const std::u16string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  auto read = [&](const std::u16string& n, std::string& out) {
    if (!file.ReadStream(n)) return false;
    out.assign(reinterpret_cast<const char*>(file.Data()), size_t(file.StreamSize()));
    return true;
  };

  std::vector<std::u16string> presentations;
  std::copy_if(names.begin(), names.end(), std::back_inserter(presentations), IsPresentationName);
  // The numbers have a fixed three digits, so plain string order is number order: 002 comes before
  // 010.
  std::sort(presentations.begin(), presentations.end());
  std::string bytes;
  for (const std::u16string& name : presentations) {
    // Fresh for each stream, since the parser leaves Format untouched when none is given and an
    // old value would linger.
    TPresentation pres;
    if (!read(name, bytes)) return nullptr;
    if (!ParsePresentation(bytes, pres) || pres.Aspect != aspect) continue;
    if (auto g = GraphicFrom(pres.Format, pres.Data)) return g;
  }
  if (aspect == dvaspectContent && has(u"CONTENTS") && read(u"CONTENTS", bytes)) {
    TPresentation pres;
    if (ParsePresentation(bytes, pres))
      if (auto g = GraphicFrom(pres.Format, pres.Data)) return g;
    // A bare DIB starting with 40 looks to the parser like a 40-byte format name; when that
    // reading yields no picture, the whole stream is tried by its look.
    return GraphicFrom(0, bytes);
  }
  return nullptr;
}

std::string MakeOlePresentationStream(Cardinal format, Cardinal aspect, Integer width, Integer height,
                                      const std::string& data) {
  // The field order must match ParsePresentation. Ten 32-bit fields come before the data, so 100
  // bytes of picture make a stream of 140.
  std::string s;
  mfbytes::Put32(s, 0xFFFFFFFF);
  mfbytes::Put32(s, format);
  mfbytes::Put32(s, 4);  // no target device
  mfbytes::Put32(s, aspect);
  mfbytes::Put32(s, 0xFFFFFFFF);  // lindex
  mfbytes::Put32(s, 2);           // advise flags
  mfbytes::Put32(s, 0);
  mfbytes::Put32(s, Cardinal(width));
  mfbytes::Put32(s, Cardinal(height));
  mfbytes::Put32(s, Cardinal(data.size()));
  return s + data;
}

}  // namespace kx
