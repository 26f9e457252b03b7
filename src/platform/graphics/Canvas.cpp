/*
 * Draws lines, shapes, regions, images and text in software onto a surface of 32-bit pixels.
 * Logical coordinates go through the current mapping to device pixels; shapes become figures or
 * row spans, and the clipped loops cut those to the surface and the clip region before a colour,
 * brush or raster operation is applied. Changes to brush, pen and font just raise dirty flags, so
 * code that reads colours or modes from state_ has to realise them first. Between BeginPath and
 * EndPath figures are collected instead of painted, and a later stroke or fill uses them up. Text
 * adds a cached device font, advances rounded as running sums, and coverage masks blended into the
 * rows.
 */
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/LineBreaks.h"
#include "platform/rtl/Surrogates.h"

namespace kx {

// The guard becomes a local of the calling method and lives until that method returns. The text
// expression is evaluated only when the guard is Outer and Recording() holds, so building long
// notes costs nothing otherwise. It expands to two statements, so it must stand as a line of its
// own in a method body, not as the body of an if.
#define KX_NOTE(text)        \
  NoteGuard noteGuard_(this); \
  if (noteGuard_.Outer && Recording()) Note(text)

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fills pieces of rows with one colour: the first piece pixel by pixel, every piece within the
// last one filled by copying that one's pixels (a row copied costs a fraction of a row filled,
// in the sanitizer builds most of all). A background painted over the whole window fills one
// row and copies it to the others.
class TSolidRowFill {
 public:
  explicit TSolidRowFill(uint32_t color) : color_(color) {}
  void operator()(uint32_t* line, Integer, Integer a, Integer b) {
    // A piece is copied only from another row and only when its columns lie inside the filled
    // ones. After filling 0..100 on one row, 10..50 on the next is a copy, while 0..120 is filled
    // afresh and becomes the new source. The source row must keep its pixels during the pass, so
    // one object serves one run over the rows.
    if (filled_ && filled_ != line && a >= filledA_ && b <= filledB_) {
      std::memcpy(line + a, filled_ + a, size_t(b - a) * sizeof(uint32_t));
      return;
    }
    std::fill(line + a, line + b, color_);
    filled_ = line;
    filledA_ = a;
    filledB_ = b;
  }

 private:
  uint32_t color_;
  // The row last filled pixel by pixel and its columns [filledA_, filledB_). Copied pieces do not
  // replace it, as they may be narrower than the source.
  const uint32_t* filled_ = nullptr;
  Integer filledA_ = 0, filledB_ = 0;
};

// Text colour Col over Count pixels of a row by their coverage: each channel becomes
// (Col c + D (255 - c) + 127) / 255, opaque; uncovered pixels stay as they are and fully
// covered ones take the colour as it is. The quotient is (V + 128 + ((V + 128) >> 8)) >> 8 for
// every V up to 255 x 255. Most of a run's box is uncovered (between and around the glyphs).
void BlendCoverage(uint32_t* line, const Byte* cov, Integer count, uint32_t col) {
  // x carries on from the vector loop into the scalar one, which finishes the last pixels of the
  // row, or does the whole row where SSE2 is absent.
  Integer x = 0;
#ifdef __SSE2__
  // Four pixels a step, channels in 16-bit lanes: the same sums and shifts, no lane overflows.
  const __m128i zero = _mm_setzero_si128();
  // Fully covered pixels get this value unchanged, alpha included, whereas mixed pixels have their
  // alpha forced to 255 further down.
  const __m128i colour = _mm_set1_epi32(int(col));
  const __m128i colourWide = _mm_unpacklo_epi8(colour, zero);
  const __m128i full = _mm_set1_epi16(255);
  const __m128i half = _mm_set1_epi16(128);
  const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
  const __m128i all = _mm_set1_epi32(255);
  for (; x + 4 <= count; x += 4) {
    uint32_t four;
    // Four coverage bytes are read as one word, which needs no alignment. Zero means that none of
    // the four pixels is touched, and all bits set means that all four take the colour without a
    // blend.
    std::memcpy(&four, cov + x, 4);
    if (four == 0) continue;
    auto* at = reinterpret_cast<__m128i*>(line + x);
    if (four == 0xFFFFFFFFu) {
      _mm_storeu_si128(at, colour);
      continue;
    }
    const __m128i d = _mm_loadu_si128(at);
    const __m128i c16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), zero);
    const __m128i c32 = _mm_unpacklo_epi16(c16, zero);
    // Doubling the coverages twice gives one copy for each channel: c0 c1 c2 c3 becomes c0 c0 c1
    // c1 and so on, and the 32-bit unpacks below turn that into four lanes of c0, four of c1, and
    // the same for c2 and c3.
    const __m128i pairs = _mm_unpacklo_epi16(c16, c16);
    auto blend = [&](__m128i c, __m128i dw) {
      // The largest lane value is 255 x 255 + 128 = 65153, and adding its high byte gives 65407,
      // still below 65536. For colour 200 over 100 at coverage 128: 25600 + 12700 + 128 = 38428,
      // plus 150 is 38578, and shifted by 8 that is 150.
      __m128i v = _mm_add_epi16(_mm_mullo_epi16(colourWide, c), _mm_mullo_epi16(dw, _mm_sub_epi16(full, c)));
      v = _mm_add_epi16(v, half);
      return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    const __m128i low = blend(_mm_unpacklo_epi32(pairs, pairs), _mm_unpacklo_epi8(d, zero));
    const __m128i high = blend(_mm_unpackhi_epi32(pairs, pairs), _mm_unpackhi_epi8(d, zero));
    const __m128i mixed = _mm_or_si128(_mm_packus_epi16(low, high), opaque);
    // These masks work on whole pixels. The blend has already set alpha to 255 everywhere, so
    // uncovered pixels must be taken from the old row again to keep their own alpha byte.
    const __m128i none = _mm_cmpeq_epi32(c32, zero);
    const __m128i whole = _mm_cmpeq_epi32(c32, all);
    __m128i r = _mm_andnot_si128(_mm_or_si128(none, whole), mixed);
    r = _mm_or_si128(r, _mm_and_si128(none, d));
    r = _mm_or_si128(r, _mm_and_si128(whole, colour));
    _mm_storeu_si128(at, r);
  }
#endif
  for (; x < count; ++x) {
    // Eight at a time over uncovered stretches.
    uint64_t eight;
    // The count is tested before the eight bytes are read, so the read cannot pass the end of the
    // coverage. The step is 7 because the loop adds the eighth.
    if (count - x >= 8 && (std::memcpy(&eight, cov + x, 8), eight == 0)) {
      x += 7;
      continue;
    }
    const uint32_t c = cov[x];
    if (c == 0) continue;
    if (c == 255) {
      line[x] = col;
      continue;
    }
    // Two channels to a word: red and blue, then green (beside alpha, dropped); a lane never
    // carries into the next.
    const uint32_t d = line[x], ic = 255 - c;
    // Red and blue sit 16 bits apart, and each product sum stays at or below 65153, so blue cannot
    // spill into red. 0x00800080 adds the rounding 128 to both lanes at once.
    uint32_t rb = (col & 0x00FF00FFu) * c + (d & 0x00FF00FFu) * ic + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    // Green is shifted down to the low lane for the multiplication. After the correction its
    // quotient stands in bits 8 to 15, which is where the pixel wants it, so the mask replaces the
    // last shift and drops the alpha lane as well.
    uint32_t ag = ((col >> 8) & 0x00FF00FFu) * c + ((d >> 8) & 0x00FF00FFu) * ic + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00FF00FFu)) & 0x0000FF00u;
    line[x] = 0xFF000000u | rb | ag;
  }
}

std::string Num(Integer v) { return std::to_string(v); }
std::string Pt(Integer x, Integer y) { return Num(x) + "," + Num(y); }
// Points are written as "x,y" with semicolons between them, such as "1,2;3,4"; a count of zero or
// less gives an empty string.
std::string PtList(const TPoint* p, Integer n) {
  std::string s;
  for (Integer i = 0; i < n; ++i) s += (i ? ";" : "") + Pt(p[i].X, p[i].Y);
  return s;
}
// Joins surrogate pairs before encoding: D83D DE00 becomes 0x1F600 and then the bytes F0 9F 98 80.
// A surrogate without its partner is not rejected but goes through the three-byte branch as it
// stands.
std::string Utf16ToUtf8Simple(const std::u16string& w) {
  std::string out;
  for (size_t i = 0; i < w.size(); ++i) {
    char32_t c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) out += char(c);
    else if (c < 0x800) { out += char(0xC0 | (c >> 6)); out += char(0x80 | (c & 0x3F)); }
    else if (c < 0x10000) { out += char(0xE0 | (c >> 12)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
    else { out += char(0xF0 | (c >> 18)); out += char(0x80 | ((c >> 12) & 0x3F)); out += char(0x80 | ((c >> 6) & 0x3F)); out += char(0x80 | (c & 0x3F)); }
  }
  return out;
}

// Quotient n/d rounded to nearest, halves upward (floor(n/d + 1/2)).
Int64 RoundDivHalfUp(Int64 n, Int64 d) {
  // A zero divisor yields 0 instead of a trap, so a mapping with a zero extent would send its
  // points to the origin.
  if (d == 0) return 0;
  if (d < 0) { n = -n; d = -d; }
  // Adding one half is done in whole numbers by doubling both sides: 5/2 becomes 12/4 = 3, and
  // -5/2 becomes -8/4 = -2, so halves go upward for both signs.
  Int64 num = 2 * n + d, den = 2 * d;
  Int64 q = num / den;
  // Integer division in C++ cuts toward zero, so a negative inexact quotient has to step down:
  // -7/4 becomes -10/8, which truncates to -1 and is corrected to -2.
  if ((num % den != 0) && ((num < 0) != (den < 0))) --q;
  return q;
}
// Saturates instead of wrapping, so a coordinate scaled beyond 32 bits stays on its own side of
// the surface and does not reappear on the other.
Integer Clamp32(Int64 v) {
  if (v > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (v < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return Integer(v);
}

// Cosmetic pen dash patterns (pixels on, off, ...).
const std::vector<int>& DashPattern(TPenStyle s) {
  // Entries at even indexes are drawn and those at odd indexes are gaps, which is why each dashed
  // pattern has an even length: the parity must still hold after wrapping to the start. The empty
  // pattern means an unbroken line.
  static const std::vector<int> solid, dash{18, 6}, dot{3, 3}, dashDot{9, 6, 3, 6}, dashDotDot{9, 3, 3, 3, 3, 3};
  switch (s) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    default: return solid;
  }
}

// 8x8 hatch patterns, bit 7 of each row is x = 0.
const Byte kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal (\)
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal (/)
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// The % operator keeps the sign of the dividend, so -1 % 8 is -1 and is lifted to 7 here. Brush
// tiles thus continue without a seam to the left of and above their origin. m must be positive.
inline Integer FloorMod(Integer a, Integer m) {
  Integer r = a % m;
  return r < 0 ? r + m : r;
}

// Cuts the segment to the rectangle grown by a margin; false when nothing of it is left. Short
// segments are left alone, so the pixels of lines inside the area stay exact.
bool ClipSegment(Int64& x0, Int64& y0, Int64& x1, Int64& y1, const TRect& r) {
  // The margin puts the cut ends outside the visible area, so the rounding of a new end does not
  // fall on a pixel that shows. With an area 0..100 wide, a horizontal line from -1000 to 1000 is
  // cut to -64..164.
  const Int64 m = 64;
  Int64 L = Int64(r.Left) - m, T = Int64(r.Top) - m, R = Int64(r.Right) + m, B = Int64(r.Bottom) + m;
  bool inside0 = x0 >= L && x0 <= R && y0 >= T && y0 <= B, inside1 = x1 >= L && x1 <= R && y1 >= T && y1 <= B;
  if (inside0 && inside1) return true;
  double t0 = 0, t1 = 1;
  if (!SegmentPartInBox(double(x0), double(y0), double(x1), double(y1), double(L), double(T), double(R), double(B), t0, t1))
    return false;
  // Both new ends are measured from the old start, so they are kept in temporaries until all four
  // values are known. Overwriting x0 or y0 earlier would shift the far end.
  const double dx = double(x1 - x0), dy = double(y1 - y0);
  Int64 nx0 = x0 + Int64(std::llround(t0 * dx)), ny0 = y0 + Int64(std::llround(t0 * dy));
  Int64 nx1 = x0 + Int64(std::llround(t1 * dx)), ny1 = y0 + Int64(std::llround(t1 * dy));
  x0 = nx0; y0 = ny0; x1 = nx1; y1 = ny1;
  return true;
}

// Tests single UTF-16 units. None of the ranges takes in the surrogates, so characters beyond the
// 16-bit plane count as left to right.
bool IsRtlChar(char16_t c) {
  return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
}

}  // namespace

// ----- raster arithmetic -----------------------------------------------------------------------

uint32_t Rop2Apply(Integer rop2, uint32_t pen, uint32_t dst) {
  // The code less one is a truth table of four bits, indexed by the pen bit times 2 plus the
  // destination bit. R2_COPYPEN is 13, so the table is 1100 and the pen wins; R2_NOT is 6, so the
  // table is 0101 and the result is the inverted destination whatever the pen.
  unsigned table = unsigned(rop2 - 1) & 0xF;
  uint32_t res = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (!(table & (1u << i))) continue;
    res |= ((i & 2) ? pen : ~pen) & ((i & 1) ? dst : ~dst);
  }
  // Alpha is set rather than computed, as an inverting operation would otherwise leave transparent
  // pixels behind.
  return 0xFF000000u | (res & 0x00FFFFFFu);
}

uint32_t Rop3Apply(Cardinal rop, uint32_t pat, uint32_t src, uint32_t dst) {
  // Bits 16 to 23 of the code are a truth table of eight bits, indexed by pattern times 4, source
  // times 2 and destination. 0x66 has bits 1, 2, 5 and 6 set, which is source XOR destination.
  unsigned code = (rop >> 16) & 0xFF;
  switch (code) {
    // The plain copies skip the loop over the eight table entries, which would otherwise run for
    // each pixel. Note that 0xAA hands back the destination with its alpha untouched, unlike the
    // other results.
    case 0xCC: return 0xFF000000u | src;
    case 0xF0: return 0xFF000000u | pat;
    case 0xAA: return dst;
    default: break;
  }
  uint32_t res = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(code & (1u << i))) continue;
    res |= ((i & 4) ? pat : ~pat) & ((i & 2) ? src : ~src) & ((i & 1) ? dst : ~dst);
  }
  return 0xFF000000u | (res & 0x00FFFFFFu);
}

// ----- surfaces and mapping --------------------------------------------------------------------

void TMemorySurface::SetSize(Integer w, Integer h, uint32_t fill) {
  // The product is formed in 64 bits, so large sides cannot overflow past the limit. The check
  // comes before any change, and a refused size leaves the old surface intact.
  if (w < 0 || h < 0 || Int64(w) * Int64(h) > MaxSurfacePixels)
    throw EOutOfResources("Out of system resources");
  // No memory is taken here: the size and the fill colour are noted, and Pixels() allocates on
  // first use. Pointers obtained from the old buffer end here.
  pixels_.reset();
  w_ = w;
  h_ = h;
  fill_ = fill;
}

// Creates the buffer on first use and fills it with the remembered colour. A surface with a zero
// side has no buffer, and null is returned.
uint32_t* TMemorySurface::Pixels() {
  const size_t n = size_t(w_) * size_t(h_);
  if (!pixels_ && n) {
    pixels_.reset(new uint32_t[n]);
    // The first pixel, then copies of what is filled, doubling: no per-pixel loop, which an
    // unoptimised build would pay for every pixel.
    pixels_[0] = fill_;
    // The filled part doubles with each copy and the last copy is cut to the rest: for ten pixels
    // the filled count goes 1, 2, 4, 8, 10.
    for (size_t done = 1; done < n;) {
      const size_t k = std::min(done, n - done);
      std::memcpy(pixels_.get() + done, pixels_.get(), k * sizeof(uint32_t));
      done += k;
    }
  }
  return pixels_.get();
}

TMemorySurface::TMemorySurface(const TMemorySurface& other) { *this = other; }

TMemorySurface& TMemorySurface::operator=(const TMemorySurface& other) {
  if (this == &other) return *this;
  const size_t n = size_t(other.w_) * size_t(other.h_);
  // A source that has not allocated its pixels yet gives a copy that has not either, and the fill
  // colour copied below stands for them. The new buffer is allocated before the old one is
  // dropped, so a failed allocation changes nothing.
  pixels_.reset(other.pixels_ ? new uint32_t[n] : nullptr);
  if (other.pixels_) std::memcpy(pixels_.get(), other.pixels_.get(), n * sizeof(uint32_t));
  w_ = other.w_;
  h_ = other.h_;
  fill_ = other.fill_;
  dpiX_ = other.dpiX_;
  dpiY_ = other.dpiY_;
  printer_ = other.printer_;
  return *this;
}

TPoint TMapping::LPtoDP(TPoint p) const {
  // MM_TEXT is a pure shift and ignores the extents: with a window origin of 10 and a viewport
  // origin of 3, x = 15 lands on 8.
  if (Mode == MM_TEXT) return TPoint{WrapAdd(WrapSub(p.X, WindowOrg.X), ViewportOrg.X),
                                     WrapAdd(WrapSub(p.Y, WindowOrg.Y), ViewportOrg.Y)};
  // The product is taken in 64 bits before dividing, which keeps the precision of the fraction. At
  // 96 dpi in MM_LOMETRIC the extents are 254 and 96, so 254 units become 96 pixels, and the
  // negative vertical extent turns y = 254 into -96.
  Int64 x = RoundDivHalfUp((Int64(p.X) - WindowOrg.X) * ViewportExt.cx, WindowExt.cx) + ViewportOrg.X;
  Int64 y = RoundDivHalfUp((Int64(p.Y) - WindowOrg.Y) * ViewportExt.cy, WindowExt.cy) + ViewportOrg.Y;
  return TPoint{Clamp32(x), Clamp32(y)};
}

TPoint TMapping::DPtoLP(TPoint p) const {
  if (Mode == MM_TEXT) return TPoint{WrapAdd(WrapSub(p.X, ViewportOrg.X), WindowOrg.X),
                                     WrapAdd(WrapSub(p.Y, ViewportOrg.Y), WindowOrg.Y)};
  // The same formula with window and viewport exchanged. A round trip need not be exact: at 254
  // units to 96 pixels, logical 1 maps to pixel 0, which maps back to 0.
  Int64 x = RoundDivHalfUp((Int64(p.X) - ViewportOrg.X) * WindowExt.cx, ViewportExt.cx) + WindowOrg.X;
  Int64 y = RoundDivHalfUp((Int64(p.Y) - ViewportOrg.Y) * WindowExt.cy, ViewportExt.cy) + WindowOrg.Y;
  return TPoint{Clamp32(x), Clamp32(y)};
}

// The four length conversions leave out the origins and use the extents without their signs, so a
// length keeps its sign even where an axis is flipped. In MM_LOENGLISH at 96 dpi a height of 100
// gives 96 pixels, not -96.
Integer TMapping::LenXToDP(Integer v) const {
  if (Mode == MM_TEXT) return v;
  return Clamp32(RoundDivHalfUp(Int64(v) * std::abs(Int64(ViewportExt.cx)), std::abs(Int64(WindowExt.cx))));
}
Integer TMapping::LenYToDP(Integer v) const {
  if (Mode == MM_TEXT) return v;
  return Clamp32(RoundDivHalfUp(Int64(v) * std::abs(Int64(ViewportExt.cy)), std::abs(Int64(WindowExt.cy))));
}
Integer TMapping::LenXToLP(Integer v) const {
  if (Mode == MM_TEXT) return v;
  return Clamp32(RoundDivHalfUp(Int64(v) * std::abs(Int64(WindowExt.cx)), std::abs(Int64(ViewportExt.cx))));
}
Integer TMapping::LenYToLP(Integer v) const {
  if (Mode == MM_TEXT) return v;
  return Clamp32(RoundDivHalfUp(Int64(v) * std::abs(Int64(WindowExt.cy)), std::abs(Int64(ViewportExt.cy))));
}
// The extents need only be equal, not 1, as equal extents cancel out. RegionToDevice relies on
// this to return a region unchanged.
bool TMapping::IsIdentity() const {
  return (Mode == MM_TEXT || (WindowExt == ViewportExt)) && WindowOrg == TPoint{} && ViewportOrg == TPoint{};
}

// ----- canvas ----------------------------------------------------------------------------------

TCanvas::TCanvas(TPixelSurface* surface) : surface_(surface) {
  // The handlers only mark what has to be realised later. They capture this, so the canvas has to
  // stay at its address for as long as its brush, pen and font can report changes.
  brush_.OnChange = [this](TGraphicsObject*) { brushDirty_ = true; };
  pen_.OnChange = [this](TGraphicsObject*) { penDirty_ = true; };
  // Dropping the handle forces DeviceFont to create another one, and RunMeasuredAlike then no
  // longer accepts widths measured with the old font.
  font_.OnChange = [this](TGraphicsObject*) { fontDirty_ = true; fontHandle_.reset(); };
}

TCanvas::~TCanvas() = default;

// Swaps the target and nothing else: clip region, mapping, open path and saved states carry over
// to the new surface, whatever its size.
void TCanvas::SetSurface(TPixelSurface* surface) { surface_ = surface; }

void TCanvas::RealizeBrush() {
  if (!brushDirty_) return;
  brushDirty_ = false;
  if (brush_.GetStyle() == bsSolid) {
    // Realising a brush also sets the background: a solid brush makes it opaque in its own colour.
    // This overwrites an earlier SetBkColor or SetBkMode, so those calls last just until the brush
    // changes again.
    state_.BkColor = brush_.GetColor();
    state_.BkMode = OPAQUE;
  } else {
    // The other styles get the inverted colour as a transparent background: brush colour 0x0000FF
    // gives 0xFFFF00.
    state_.BkColor = TColor(~ColorToRGB(brush_.GetColor()) & 0xFFFFFF);
    state_.BkMode = TRANSPARENT;
  }
}
void TCanvas::RealizePen() {
  if (!penDirty_) return;
  penDirty_ = false;
  state_.Rop2 = PenModeToRop2(pen_.GetMode());
}
void TCanvas::RealizeFont() {
  if (!fontDirty_) return;
  fontDirty_ = false;
  state_.TextColor = font_.GetColor();
}

Integer TCanvas::SetROP2(Integer rop2) {
  // A pending pen change is applied first; otherwise the next drawing call would realise it and
  // overwrite the mode set here, and the old value returned would be out of date. SetBkMode,
  // SetBkColor and SetTextColor keep the same order with brush and font.
  RealizePen();
  Integer old = state_.Rop2;
  if (rop2 >= R2_BLACK && rop2 <= R2_WHITE) state_.Rop2 = rop2;
  return old;
}
Integer TCanvas::SetBkMode(Integer mode) {
  RealizeBrush();
  Integer old = state_.BkMode;
  if (mode == TRANSPARENT || mode == OPAQUE) state_.BkMode = mode;
  return old;
}
TColor TCanvas::SetBkColor(TColor c) {
  RealizeBrush();
  TColor old = state_.BkColor;
  state_.BkColor = c;
  return old;
}
TColor TCanvas::SetTextColor(TColor c) {
  RealizeFont();
  TColor old = state_.TextColor;
  state_.TextColor = c;
  return old;
}
TPoint TCanvas::SetBrushOrg(TPoint org) {
  TPoint old = state_.BrushOrg;
  state_.BrushOrg = org;
  return old;
}
Integer TCanvas::SetArcDirection(Integer dir) {
  Integer old = state_.ArcDirection;
  if (dir == AD_CLOCKWISE || dir == AD_COUNTERCLOCKWISE) state_.ArcDirection = dir;
  return old;
}
Integer TCanvas::SetPolyFillMode(Integer mode) {
  Integer old = state_.PolyFillMode;
  if (mode == ALTERNATE || mode == WINDING) state_.PolyFillMode = mode;
  return old;
}

// --- pixel application ---

TRect TCanvas::VisibleBounds() const {
  if (!surface_) return TRect{};
  TRect r{0, 0, surface_->Width(), surface_->Height()};
  if (state_.HasClip) {
    TRect c = state_.Clip.GetRgnBox();
    r = TRect{std::max(r.Left, c.Left), std::max(r.Top, c.Top), std::min(r.Right, c.Right), std::min(r.Bottom, c.Bottom)};
    // A clip region wholly beside the surface makes the intersection negative: surface 0..100 and
    // clip 150..200 give Left 150 and Right 100. The side is raised to 150, so callers get an
    // empty rectangle and not an inverted one.
    if (r.Right < r.Left) r.Right = r.Left;
    if (r.Bottom < r.Top) r.Bottom = r.Top;
  }
  return r;
}

// Starts a span set already limited to the visible rows, so shapes far above or below need not
// collect rows that cannot show. DrawFocusRect reads the limits back for its own loop.
TSpans TCanvas::Spans() const {
  TSpans s;
  TRect v = VisibleBounds();
  s.Limit(v.Top, v.Bottom);
  return s;
}

// Calls f(line, y, a, b) for each visible piece [a, b) of the spans. Here f is a copy but it is
// handed on by reference, so a functor with state, such as TSolidRowFill, remembers its row from
// one call to the next.
template <class F>
void TCanvas::ForClippedSpans(const TSpans& spans, F f) {
  if (!surface_) return;
  Integer W = surface_->Width(), H = surface_->Height();
  std::vector<std::pair<Integer, Integer>> tmp;
  for (const auto& row : spans.Rows()) {
    Integer y = row.first;
    if (y < 0 || y >= H) continue;
    const std::vector<std::pair<Integer, Integer>>* clipRow = nullptr;
    if (state_.HasClip) {
      // A row without an entry in the clip region is wholly hidden and is skipped before its
      // pixels are fetched.
      clipRow = state_.Clip.RowAt(y);
      if (!clipRow) continue;
    }
    uint32_t* line = surface_->ScanLine(y);
    for (const auto& iv : row.second) ForClippedInterval(line, y, iv.first, iv.second, W, clipRow, f);
  }
}

template <class F>
void TCanvas::ForClippedInterval(uint32_t* line, Integer y, Integer x0, Integer x1, Integer width,
                                 const std::vector<std::pair<Integer, Integer>>* clipRow, F& f) {
  Integer a = std::max(x0, 0), b = std::min(x1, width);
  if (a >= b) return;
  if (!clipRow) {
    f(line, y, a, b);
    return;
  }
  // One interval can give several calls: 0..100 against clip pieces 10..20 and 50..60 calls f for
  // 10..20 and for 50..60. Empty overlaps are left out, so f can rely on a < b.
  for (const auto& c : *clipRow) {
    Integer ca = std::max(a, c.first), cb = std::min(b, c.second);
    if (ca < cb) f(line, y, ca, cb);
  }
}

// What ForClippedSpans does for the spans of one rectangle, without making them.
template <class F>
void TCanvas::ForClippedRect(Integer l, Integer t, Integer r, Integer b, F f) {
  if (!surface_ || l >= r) return;
  const Integer W = surface_->Width();
  // These bounds are already cut to the surface, so the loop asks ScanLine for existing rows only.
  // Columns are cut later, in ForClippedInterval.
  const TRect v = VisibleBounds();
  for (Integer y = std::max(t, v.Top); y < std::min(b, v.Bottom); ++y) {
    const std::vector<std::pair<Integer, Integer>>* clipRow = nullptr;
    if (state_.HasClip) {
      clipRow = state_.Clip.RowAt(y);
      if (!clipRow) continue;
    }
    ForClippedInterval(surface_->ScanLine(y), y, l, r, W, clipRow, f);
  }
}

void TCanvas::ApplySpansColor(const TSpans& spans, uint32_t color, Integer rop2) {
  // A plain copy does not depend on the old pixels, which lets whole rows be filled or copied at
  // once.
  if (rop2 == R2_COPYPEN) {
    ForClippedSpans(spans, TSolidRowFill(color));
    return;
  }
  // The other modes read each pixel before writing it, so a pixel given in two overlapping spans
  // is combined twice; with an inverting mode it would be back at its old value.
  ForClippedSpans(spans, [&](uint32_t* line, Integer, Integer a, Integer b) {
    for (Integer x = a; x < b; ++x) line[x] = Rop2Apply(rop2, color, line[x]);
  });
}

// Gives the brush's colour at a device pixel. draw comes back false where the brush leaves the
// pixel alone, and the returned value has no meaning then. Callers realise the brush first, as
// gaps in a hatch depend on BkMode and BkColor.
uint32_t TCanvas::BrushPixel(Integer x, Integer y, bool& draw) const {
  draw = true;
  TBrushStyle st = brush_.GetStyle();
  // A bitmap takes precedence over the style, even over bsClear. An empty bitmap has no pixel to
  // tile with, so the style decides again.
  if (brush_.GetBitmap()) {
    const TBitmap* bm = brush_.GetBitmap();
    Integer w = bm->GetWidth(), h = bm->GetHeight();
    if (w > 0 && h > 0) {
      Integer bx = FloorMod(x - state_.BrushOrg.X, w), by = FloorMod(y - state_.BrushOrg.Y, h);
      return 0xFF000000u | bm->Surface().ScanLine(by)[bx];
    }
  }
  if (st == bsClear) { draw = false; return 0; }
  if (st == bsSolid) return ColorToPixel(brush_.GetColor());
  // The index relies on the hatch styles following bsHorizontal in the same order as the rows of
  // kHatch; a reordering of one needs the same in the other.
  const Byte* pat = kHatch[st - bsHorizontal];
  Integer px = FloorMod(x - state_.BrushOrg.X, 8), py = FloorMod(y - state_.BrushOrg.Y, 8);
  // Bit 7 is the leftmost column, so column 3 tests 0x80 >> 3 = 0x10. Where the bit is clear, the
  // gap takes the background colour in opaque mode and stays unpainted in transparent mode.
  if (pat[py] & (0x80 >> px)) return ColorToPixel(brush_.GetColor());
  if (state_.BkMode == OPAQUE) return ColorToPixel(state_.BkColor);
  draw = false;
  return 0;
}

void TCanvas::ApplySpansBrush(const TSpans& spans) {
  RealizeBrush();
  RealizePen();
  if (brush_.GetStyle() == bsClear && !brush_.GetBitmap()) return;
  Integer rop2 = state_.Rop2;
  // A solid brush has the same colour at each pixel, so it avoids the per-pixel lookup and takes
  // the fast row fill when the mode is a plain copy.
  if (brush_.GetStyle() == bsSolid && !brush_.GetBitmap()) {
    ApplySpansColor(spans, ColorToPixel(brush_.GetColor()), rop2);
    return;
  }
  ForClippedSpans(spans, [&](uint32_t* line, Integer y, Integer a, Integer b) {
    for (Integer x = a; x < b; ++x) {
      bool draw;
      uint32_t c = BrushPixel(x, y, draw);
      if (draw) line[x] = rop2 == R2_COPYPEN ? c : Rop2Apply(rop2, c, line[x]);
    }
  });
}

bool TCanvas::PenVisible() const { return pen_.GetStyle() != psClear; }

Integer TCanvas::DevicePenWidth() const {
  Integer w = pen_.GetWidth();
  // A width of 0 or 1 is not scaled, so such pens stay thin in any mapping. Wider pens are scaled
  // but kept between 1 and 65536, so a pen that would shrink to nothing still draws a line.
  if (w <= 1) return w;
  Integer d = state_.Map.LenXToDP(w);
  return std::max(1, std::min(d, 1 << 16));
}

// Steps through each segment pixel by pixel and gathers the drawn pixels and the dash gaps in two
// span sets. The last pixel of a segment is left to the next one: (0,0) to (3,0) draws x = 0, 1
// and 2. Joined segments therefore do not draw their shared point twice, and an open line ends one
// pixel short.
void TCanvas::ThinStroke(const std::vector<Figure>& figs) {
  RealizePen();
  RealizeBrush();
  const std::vector<int>& pattern = DashPattern(pen_.GetStyle());
  TSpans on = Spans(), off = Spans();
  TRect vis = VisibleBounds();
  for (const auto& f : figs) {
    size_t n = f.Pts.size();
    if (n == 0) continue;
    size_t segs = f.Closed ? n : n - 1;
    // The dash count starts afresh for each figure but runs on over its segments, so dashes bend
    // round corners without restarting.
    int patIndex = 0, patLeft = pattern.empty() ? 0 : pattern[0];
    for (size_t s = 0; s < segs; ++s) {
      auto p = f.Pts[s], q = f.Pts[(s + 1) % n];
      // Coordinates are held within 2^24 before they become integers, so that the conversion and
      // the error terms below stay well inside their range.
      const double lim = double(1 << 24);
      Int64 x0 = Int64(std::floor(std::clamp(p.first, -lim, lim) + 0.5)),
            y0 = Int64(std::floor(std::clamp(p.second, -lim, lim) + 0.5));
      Int64 x1 = Int64(std::floor(std::clamp(q.first, -lim, lim) + 0.5)),
            y1 = Int64(std::floor(std::clamp(q.second, -lim, lim) + 0.5));
      // A segment far outside the visible area is cut to it first (Liang-Barsky on a margin).
      if (!ClipSegment(x0, y0, x1, y1, vis)) continue;
      Int64 dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
      Int64 sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
      Int64 steps = std::max(dx, dy);
      // Skip the part of a long line that lies far outside the surface.
      Int64 err = dx - dy;
      Int64 x = x0, y = y0;
      for (Int64 i = 0; i < steps; ++i) {
        bool drawOn = true;
        if (!pattern.empty()) {
          // The counter advances even for pixels that are then dropped as out of range, which
          // keeps the dashes in phase. With the dot pattern, three pixels are on, the next three
          // off, and so on.
          drawOn = (patIndex % 2) == 0;
          if (--patLeft <= 0) {
            patIndex = (patIndex + 1) % int(pattern.size());
            patLeft = pattern[patIndex];
          }
        }
        // Positions left of or above -1 cannot show, and the upper bound keeps the narrowing to
        // Integer exact.
        if (x >= -1 && y >= -1 && x <= (Int64(1) << 24) && y <= (Int64(1) << 24))
          (drawOn ? on : off).Add(Integer(y), Integer(x), Integer(x) + 1);
        // This is Bresenham's step: either test, or both, may move the point. From (0,0) to (4,2)
        // it draws (0,0), (1,0), (2,1) and (3,1). e2 is taken once, before err changes, so that
        // both tests see the same error.
        Int64 e2 = 2 * err;
        if (e2 > -dy) { err -= dy; x += sx; }
        if (e2 < dx) { err += dx; y += sy; }
      }
    }
  }
  ApplySpansColor(on, ColorToPixel(pen_.GetColor()), state_.Rop2);
  // In opaque mode the gaps between dashes are painted in the background colour, with the same
  // raster mode as the dashes.
  if (!pattern.empty() && state_.BkMode == OPAQUE) ApplySpansColor(off, ColorToPixel(state_.BkColor), state_.Rop2);
}

// Builds the outline of a wide line from simple parts, one quadrilateral for each segment plus
// joins and caps, collects them in a single span set and paints that with one call at the end.
void TCanvas::WideStroke(const std::vector<Figure>& figs, double width) {
  RealizePen();
  double hw = width / 2;
  TPenEndCap cap = pen_.GetEndCap();
  TPenJoin join = pen_.GetJoin();
  TSpans spans = Spans();
  auto addPoly = [&](const TContour& c) { ScanPolygon({c}, WINDING, spans); };
  auto addDisc = [&](double cx, double cy) { ScanEllipse(cx - hw, cy - hw, cx + hw, cy + hw, spans); };
  for (const auto& f : figs) {
    std::vector<std::pair<double, double>> pts;
    for (auto& p : f.Pts) {
      // Half a pixel is added because figures hold pixel indexes while the scan routines work on
      // the plane, where a pixel's centre lies at .5. Repeated points are dropped, as a segment
      // without length has no direction.
      std::pair<double, double> c{p.first + 0.5, p.second + 0.5};
      if (pts.empty() || pts.back() != c) pts.push_back(c);
    }
    // A figure that shrinks to one point shows as its cap: a disc for round, a square for square,
    // and nothing for a flat end.
    if (pts.size() == 1) {
      if (cap == pecRound) addDisc(pts[0].first, pts[0].second);
      else if (cap == pecSquare) addPoly({{pts[0].first - hw, pts[0].second - hw}, {pts[0].first + hw, pts[0].second - hw},
                                          {pts[0].first + hw, pts[0].second + hw}, {pts[0].first - hw, pts[0].second + hw}});
      continue;
    }
    size_t n = pts.size();
    // Two distinct points enclose nothing, so such a figure is treated as an open line and gets
    // end caps.
    bool closed = f.Closed && n > 2;
    size_t segs = closed ? n : n - 1;
    for (size_t s = 0; s < segs; ++s) {
      auto p = pts[s], q = pts[(s + 1) % n];
      double dx = q.first - p.first, dy = q.second - p.second, len = std::hypot(dx, dy);
      // A closed figure may end on the very point it began with; its closing edge then has no
      // length and must not be divided by.
      if (len == 0) continue;
      // (ux, uy) is the unit direction and (nx, ny) the normal half a width long. For a line to
      // the right with width 4, the normal is (0, 2) and the quadrilateral reaches 2 to each side.
      double ux = dx / len, uy = dy / len, nx = -uy * hw, ny = ux * hw;
      double ex0 = 0, ex1 = 0;
      // Square caps lengthen the first and last segment by half the width. Inner ends get no
      // extension, as the joins cover them.
      if (!closed && cap == pecSquare) {
        if (s == 0) ex0 = hw;
        if (s == segs - 1) ex1 = hw;
      }
      double ax = p.first - ux * ex0, ay = p.second - uy * ex0, bx = q.first + ux * ex1, by = q.second + uy * ex1;
      addPoly({{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}});
    }
    // Joins at inner vertices (all vertices of a closed figure).
    for (size_t v = closed ? 0 : 1; v < (closed ? n : n - 1); ++v) {
      auto prev = pts[(v + n - 1) % n], cur = pts[v], next = pts[(v + 1) % n];
      // A disc at the vertex covers the gap on the outer side whatever the angle, so no turn has
      // to be worked out.
      if (join == pjRound) { addDisc(cur.first, cur.second); continue; }
      double d1x = cur.first - prev.first, d1y = cur.second - prev.second;
      double d2x = next.first - cur.first, d2y = next.second - cur.second;
      double l1 = std::hypot(d1x, d1y), l2 = std::hypot(d2x, d2y);
      if (l1 == 0 || l2 == 0) continue;
      d1x /= l1; d1y /= l1; d2x /= l2; d2y /= l2;
      // The sign of the cross product tells which way the line turns, and a value near zero means
      // that it runs on straight or folds back, where no wedge is added. With y growing downward,
      // right and then down gives +1, and the outer corner lies up and to the right.
      double cross = d1x * d2y - d1y * d2x;
      if (std::fabs(cross) < 1e-9) continue;
      double side = cross > 0 ? -1 : 1;  // the outer side of the turn
      double o1x = cur.first - d1y * hw * side, o1y = cur.second + d1x * hw * side;
      double o2x = cur.first - d2y * hw * side, o2y = cur.second + d2x * hw * side;
      // The wedge starts at the vertex and spans the outer corners of both segments. Without the
      // extra point below it is a bevel; with it, the corner is drawn out to a tip.
      TContour c{{cur.first, cur.second}, {o1x, o1y}};
      if (join == pjMiter) {
        double cosT = d1x * d2x + d1y * d2y;
        // The distance of the tip in half widths is 1 / cos of half the turn, and (1 + cosT) / 2
        // is the square of that cosine. A right angle gives 1.414. Above 10 the tip is left out
        // and the join stays a bevel; the floor of 1e-12 keeps a full reversal from dividing by
        // zero.
        double miter = 1.0 / std::sqrt(std::max(1e-12, (1 + cosT) / 2));
        if (miter <= 10.0) {
          // The sum of the two outer normals points along the line that halves the corner, which
          // is where the tip lies.
          double bxv = (-d1y - d2y) * side, byv = (d1x + d2x) * side;
          double bl = std::hypot(bxv, byv);
          if (bl > 0) c.push_back({cur.first + bxv / bl * hw * miter, cur.second + byv / bl * hw * miter});
        }
      }
      c.push_back({o2x, o2y});
      addPoly(c);
    }
    if (!closed && cap == pecRound) {
      addDisc(pts.front().first, pts.front().second);
      addDisc(pts.back().first, pts.back().second);
    }
  }
  ApplySpansColor(spans, ColorToPixel(pen_.GetColor()), state_.Rop2);
}

void TCanvas::StrokeFigures(const std::vector<Figure>& figs) {
  if (!PenVisible()) return;
  // The choice is made on the device width, not the logical one: a pen of 3 units in MM_LOMETRIC
  // at 96 dpi comes to 1 pixel and takes the thin path, dashes included.
  Integer w = DevicePenWidth();
  if (w <= 1) ThinStroke(figs);
  else WideStroke(figs, w);
}

void TCanvas::FillFigures(const std::vector<Figure>& figs, Integer fillMode) {
  std::vector<TContour> cs;
  for (const auto& f : figs) {
    TContour c;
    for (auto& p : f.Pts) c.push_back({p.first + 0.5, p.second + 0.5});
    cs.push_back(std::move(c));
  }
  TSpans spans = Spans();
  // All figures are scanned in one call, so the fill mode weighs them against each other: with
  // ALTERNATE a figure inside another one leaves a hole. Open figures are filled as well, since
  // Closed is not looked at here.
  ScanPolygon(cs, fillMode, spans);
  ApplySpansBrush(spans);
}

void TCanvas::EmitFigure(Figure fig, bool fill, bool stroke) {
  // While a path is open nothing is painted. The shape becomes a figure of its own, and clearing
  // figOpen_ makes the next LineTo start another one instead of adding to it.
  if (pathOpen_) {
    path_.push_back(std::move(fig));
    figOpen_ = false;
    return;
  }
  std::vector<Figure> figs{std::move(fig)};
  // The interior comes first so that the outline lies on top of it.
  if (fill) FillFigures(figs, state_.PolyFillMode);
  if (stroke) StrokeFigures(figs);
}

TRect TCanvas::DeviceRect(Integer l, Integer t, Integer r, Integer b) const {
  // A mapping can flip an axis, so the corners are sorted after mapping: in MM_LOENGLISH at 96
  // dpi, y from 0 to 100 becomes Top -96 and Bottom 0. The loss of direction is why DrawPixels,
  // which mirrors images, does its own mapping.
  TPoint a = LPtoDP(TPoint{l, t}), c = LPtoDP(TPoint{r, b});
  TRect d{std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  return d;
}

// --- lines ---

void TCanvas::MoveTo(Integer x, Integer y) {
  KX_NOTE("MoveTo(" + Pt(x, y) + ")");
  penPos_ = TPoint{x, y};
  // Ends the current figure of an open path; the next LineTo then begins a new one at this
  // position.
  figOpen_ = false;
}

void TCanvas::LineTo(Integer x, Integer y) {
  KX_NOTE("LineTo(" + Pt(x, y) + ")");
  // The pen position is kept in logical units and mapped at the time of drawing, so a change of
  // the mapping between two calls also moves the start of the next line.
  TPoint a = LPtoDP(penPos_), b = LPtoDP(TPoint{x, y});
  penPos_ = TPoint{x, y};
  if (pathOpen_) {
    // The first line after BeginPath, MoveTo or a finished shape has to store its starting point
    // too; later ones just add their end.
    if (!figOpen_ || path_.empty()) {
      path_.push_back(Figure{{{double(a.X), double(a.Y)}}, false});
      figOpen_ = true;
    }
    path_.back().Pts.push_back({double(b.X), double(b.Y)});
    return;
  }
  std::vector<Figure> figs{Figure{{{double(a.X), double(a.Y)}, {double(b.X), double(b.Y)}}, false}};
  StrokeFigures(figs);
}

void TCanvas::Polyline(const TPoint* pts, Integer count) {
  KX_NOTE("Polyline(" + PtList(pts, count) + ")");
  if (!pts || count < 2) return;
  Figure f;
  for (Integer i = 0; i < count; ++i) {
    TPoint d = LPtoDP(pts[i]);
    f.Pts.push_back({double(d.X), double(d.Y)});
  }
  EmitFigure(std::move(f), false, true);
}

void TCanvas::Polygon(const TPoint* pts, Integer count) {
  KX_NOTE("Polygon(" + PtList(pts, count) + ")");
  if (!pts || count < 2) return;
  Figure f;
  f.Closed = true;
  for (Integer i = 0; i < count; ++i) {
    TPoint d = LPtoDP(pts[i]);
    f.Pts.push_back({double(d.X), double(d.Y)});
  }
  EmitFigure(std::move(f), true, true);
}

void TCanvas::PolyBezier(const TPoint* pts, Integer count) {
  KX_NOTE("PolyBezier(" + PtList(pts, count) + ")");
  // A curve needs its start and then three points for each segment, so valid counts are 4, 7, 10
  // and so on. Other counts draw nothing at all.
  if (!pts || count < 4 || (count - 1) % 3 != 0) return;
  Figure f;
  std::vector<std::pair<double, double>> d;
  for (Integer i = 0; i < count; ++i) {
    TPoint p = LPtoDP(pts[i]);
    d.push_back({double(p.X), double(p.Y)});
  }
  f.Pts.push_back(d[0]);
  for (Integer i = 0; i + 3 < count; i += 3) {
    auto p0 = d[i], p1 = d[i + 1], p2 = d[i + 2], p3 = d[i + 3];
    double len = std::hypot(p1.first - p0.first, p1.second - p0.second) +
                 std::hypot(p2.first - p1.first, p2.second - p1.second) +
                 std::hypot(p3.first - p2.first, p3.second - p2.second);
    // About one step for every three pixels of the control polygon, which is never shorter than
    // the curve: a length of 300 gives 100 steps. The limits keep small curves round and large
    // ones affordable.
    int steps = std::clamp(int(len / 3), 4, 256);
    // The loop starts at 1 because a segment begins where the last one ended, and that point is
    // already in the figure.
    for (int s = 1; s <= steps; ++s) {
      double t = double(s) / steps, u = 1 - t;
      double x = u * u * u * p0.first + 3 * u * u * t * p1.first + 3 * u * t * t * p2.first + t * t * t * p3.first;
      double y = u * u * u * p0.second + 3 * u * u * t * p1.second + 3 * u * t * t * p2.second + t * t * t * p3.second;
      f.Pts.push_back({std::round(x), std::round(y)});
    }
  }
  EmitFigure(std::move(f), false, true);
}

// --- shapes ---


void TCanvas::Rectangle(Integer l, Integer t, Integer r, Integer b) {
  KX_NOTE("Rectangle(" + Pt(l, t) + "," + Pt(r, b) + ")");
  TRect d = DeviceRect(l, t, r, b);
  // Width 0 stands for an absent pen here, which also decides below how far the interior reaches.
  Integer w = PenVisible() ? DevicePenWidth() : 0;
  if (pen_.GetStyle() == psInsideFrame && w > 1) {
    // Pulls the outline inward so that a wide pen stays inside the given rectangle: with width 3,
    // each side moves in by one pixel and the stroke covers the outermost three.
    d.Left += w / 2; d.Top += w / 2; d.Right -= (w - 1) / 2; d.Bottom -= (w - 1) / 2;
  }
  if (d.Right - d.Left < 1 || d.Bottom - d.Top < 1) return;
  Figure f;
  f.Closed = true;
  // The right and bottom edges are exclusive, so the outline runs through Right - 1 and Bottom -
  // 1: a rectangle 0..10 has its outline on columns 0 and 9.
  double L = d.Left, T = d.Top, R = d.Right - 1, B = d.Bottom - 1;
  f.Pts = {{L, T}, {R, T}, {R, B}, {L, B}};
  if (pathOpen_) { EmitFigure(std::move(f), true, true); return; }
  // Interior: with a pen, inside the frame; without, the rectangle less its right and bottom edge.
  TSpans fill = Spans();
  if (w == 0) {
    fill.AddRect(d.Left, d.Top, d.Right - 1, d.Bottom - 1);
  } else {
    fill.AddRect(d.Left + 1, d.Top + 1, d.Right - 1, d.Bottom - 1);
  }
  ApplySpansBrush(fill);
  if (w > 0) StrokeFigures({f});
}

void TCanvas::FillRect(const TRect& r) {
  KX_NOTE("FillRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
  RealizeBrush();
  TRect d = DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
  // Tests the logical rectangle, as the device one has been sorted by now: a rectangle given with
  // its sides exchanged is treated as empty.
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // The pen is realised before the mode is swapped below. Were its change still pending,
  // ApplySpansBrush would realise it and put the pen's mode in place of the forced one.
  RealizePen();
  // A solid brush fills the rectangle's rows straight away, without spans of each row.
  if (brush_.GetStyle() == bsSolid && !brush_.GetBitmap()) {
    ForClippedRect(d.Left, d.Top, d.Right, d.Bottom, TSolidRowFill(ColorToPixel(brush_.GetColor())));
    return;
  }
  TSpans s = Spans();
  s.AddRect(d.Left, d.Top, d.Right, d.Bottom);
  const Integer saved = state_.Rop2;
  // Filling takes no notice of the pen mode, so a plain copy is set for the duration of the call
  // and the former mode put back after it.
  state_.Rop2 = R2_COPYPEN;
  ApplySpansBrush(s);
  state_.Rop2 = saved;
}

void TCanvas::FrameRect(const TRect& r) {
  KX_NOTE("FrameRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
  RealizeBrush();
  TRect d = DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
  if (d.Right <= d.Left || d.Bottom <= d.Top) return;
  TSpans s = Spans();
  s.Add(d.Top, d.Left, d.Right);
  s.Add(d.Bottom - 1, d.Left, d.Right);
  // The sides begin a row below the top and end a row above the bottom, so the corners belong to
  // the horizontal edges alone.
  s.AddRect(d.Left, d.Top + 1, d.Left + 1, d.Bottom - 1);
  s.AddRect(d.Right - 1, d.Top + 1, d.Right, d.Bottom - 1);
  // As in FillRect, a pending pen change must be settled before the mode is replaced.
  RealizePen();
  Integer saved = state_.Rop2;
  state_.Rop2 = R2_COPYPEN;
  ApplySpansBrush(s);
  state_.Rop2 = saved;
}

void TCanvas::DrawFocusRect(const TRect& r) {
  KX_NOTE("DrawFocusRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
  TRect d = DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
  if (d.Right <= d.Left || d.Bottom <= d.Top) return;
  // Every other pixel of the frame, inverted; each pixel once so a second call erases it.
  TSpans s = Spans();
  auto dot = [&](Integer x, Integer y) {
    // The parity of x + y is taken on device coordinates, so the dots alternate round the corners
    // and fall on the same pixels when the same rectangle is drawn again.
    if (((x + y) & 1) == 0) s.Add(y, x, x + 1);
  };
  Integer W = surface_ ? surface_->Width() : 0;
  // The loop is held to just beyond the surface, so a huge rectangle does not cost a step for each
  // of its columns.
  for (Integer x = std::max(d.Left, -1); x < std::min(d.Right, W + 1); ++x) {
    dot(x, d.Top);
    // In a frame one row high the top and bottom edges are the same pixels, and adding them once
    // keeps each dot single. The vertical loop does the same for a frame one column wide.
    if (d.Bottom - 1 != d.Top) dot(x, d.Bottom - 1);
  }
  for (Integer y = std::max(d.Top + 1, s.LimitTop()); y < std::min(d.Bottom - 1, s.LimitBottom()); ++y) {
    dot(d.Left, y);
    if (d.Right - 1 != d.Left) dot(d.Right - 1, y);
  }
  // R2_NOT depends on the destination alone, so the colour passed has no effect on the result.
  ApplySpansColor(s, 0xFF000000u, R2_NOT);
}

void TCanvas::InvertRect(const TRect& r) {
  KX_NOTE("InvertRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
  TRect d = DeviceRect(r.Left, r.Top, r.Right, r.Bottom);
  TSpans s = Spans();
  s.AddRect(d.Left, d.Top, d.Right, d.Bottom);
  ApplySpansColor(s, 0xFF000000u, R2_NOT);
}

void TCanvas::PatBlt(Integer x, Integer y, Integer w, Integer h, Cardinal rop) {
  KX_NOTE("PatBlt(" + Pt(x, y) + "," + Pt(w, h) + "," + Num(Integer(rop)) + ")");
  RealizeBrush();
  TRect d = DeviceRect(x, y, x + w, y + h);
  TSpans s = Spans();
  s.AddRect(d.Left, d.Top, d.Right, d.Bottom);
  ForClippedSpans(s, [&](uint32_t* line, Integer yy, Integer a, Integer b) {
    for (Integer xx = a; xx < b; ++xx) {
      bool draw;
      uint32_t p = BrushPixel(xx, yy, draw);
      // A raster operation needs a pattern value at each pixel, so gaps of a hatch count as
      // background colour here even in transparent mode; nothing is left out as it is in
      // ApplySpansBrush.
      if (!draw) p = ColorToPixel(state_.BkColor);
      // There is no source in this call, so a code that asks for one reads zero bits.
      line[xx] = Rop3Apply(rop, p, 0, line[xx]);
    }
  });
}

namespace {
void EllipsePoints(std::vector<std::pair<double, double>>& pts, double cx, double cy, double rx, double ry,
                   double a0, double sweep) {
  // Approximates the perimeter by pi (rx + ry), which is exact for a circle, and aims at one point
  // for every two pixels. A full circle of radius 50 has a perimeter of 314 and gets 157 steps.
  double perim = kPi * (std::fabs(rx) + std::fabs(ry));
  // Clamped before the conversion: a huge ellipse from a damaged metafile has more steps than an
  // int holds.
  double wanted = perim * std::fabs(sweep) / (2 * kPi) / 2;
  int steps = wanted > 720 ? 720 : wanted > 8 ? int(wanted) : 8;
  // Both ends are included, giving steps + 1 points. The sine is subtracted because y grows
  // downward, so a positive sweep runs counter-clockwise on the device.
  for (int i = 0; i <= steps; ++i) {
    double a = a0 + sweep * i / steps;
    pts.push_back({std::round(cx + rx * std::cos(a)), std::round(cy - ry * std::sin(a))});
  }
}
}  // namespace

void TCanvas::Ellipse(Integer l, Integer t, Integer r, Integer b) {
  KX_NOTE("Ellipse(" + Pt(l, t) + "," + Pt(r, b) + ")");
  TRect d = DeviceRect(l, t, r, b);
  Integer w = PenVisible() ? DevicePenWidth() : 0;
  if (pen_.GetStyle() == psInsideFrame && w > 1) {
    d.Left += w / 2; d.Top += w / 2; d.Right -= (w - 1) / 2; d.Bottom -= (w - 1) / 2;
  }
  if (d.Right - d.Left < 1 || d.Bottom - d.Top < 1) return;
  // The centre is that of the pixel indexes, not of the exclusive rectangle: for 0..10 the pixels
  // are 0 to 9, so centre and radius are both 4.5.
  double cx = (d.Left + d.Right - 1) / 2.0, cy = (d.Top + d.Bottom - 1) / 2.0;
  double rx = (d.Right - d.Left - 1) / 2.0, ry = (d.Bottom - d.Top - 1) / 2.0;
  Figure f;
  f.Closed = true;
  EllipsePoints(f.Pts, cx, cy, rx, ry, 0, 2 * kPi);
  // After a full turn the last point repeats the first, and Closed already supplies the joining
  // edge.
  f.Pts.pop_back();
  if (pathOpen_) { EmitFigure(std::move(f), true, true); return; }
  TSpans fill = Spans();
  // The interior is scanned from the true ellipse, half a pixel inside the rectangle, while the
  // outline follows the points above.
  ScanEllipse(d.Left + 0.5, d.Top + 0.5, d.Right - 0.5, d.Bottom - 0.5, fill);
  ApplySpansBrush(fill);
  if (w > 0) StrokeFigures({f});
}

void TCanvas::RoundRect(Integer l, Integer t, Integer r, Integer b, Integer cw, Integer ch) {
  KX_NOTE("RoundRect(" + Pt(l, t) + "," + Pt(r, b) + "," + Pt(cw, ch) + ")");
  TRect d = DeviceRect(l, t, r, b);
  if (d.Right - d.Left < 1 || d.Bottom - d.Top < 1) return;
  double R = d.Right - 1, B = d.Bottom - 1;
  // The corner size is the full width of the corner's ellipse, hence the halving. It is limited to
  // half the side, so large corners meet in the middle and do not cross.
  double rx = std::min(double(std::abs(state_.Map.LenXToDP(cw))) / 2, (R - d.Left) / 2);
  double ry = std::min(double(std::abs(state_.Map.LenYToDP(ch))) / 2, (B - d.Top) / 2);
  Figure f;
  f.Closed = true;
  // The four quarter turns follow each other counter-clockwise from the top right. The straight
  // sides are the edges between the end of one corner and the start of the next, and Closed adds
  // the last one.
  EllipsePoints(f.Pts, R - rx, d.Top + ry, rx, ry, 0, kPi / 2);
  EllipsePoints(f.Pts, d.Left + rx, d.Top + ry, rx, ry, kPi / 2, kPi / 2);
  EllipsePoints(f.Pts, d.Left + rx, B - ry, rx, ry, kPi, kPi / 2);
  EllipsePoints(f.Pts, R - rx, B - ry, rx, ry, 3 * kPi / 2, kPi / 2);
  EmitFigure(std::move(f), true, true);
}

void TCanvas::ArcPoints(std::vector<std::pair<double, double>>& pts, Integer l, Integer t, Integer r, Integer b,
                        Integer x3, Integer y3, Integer x4, Integer y4, bool) {
  TRect d = DeviceRect(l, t, r, b);
  TPoint p3 = LPtoDP(TPoint{x3, y3}), p4 = LPtoDP(TPoint{x4, y4});
  double cx = (d.Left + d.Right - 1) / 2.0, cy = (d.Top + d.Bottom - 1) / 2.0;
  double rx = (d.Right - d.Left - 1) / 2.0, ry = (d.Bottom - d.Top - 1) / 2.0;
  // A flat ellipse would divide by zero below. The list stays as it was, and ArcShape draws
  // nothing when it finds fewer than two points.
  if (rx <= 0 || ry <= 0) return;
  // The points only give directions from the centre and need not lie on the ellipse. Dividing by
  // the radii turns them into angles of the ellipse's own parameter: straight right of the centre
  // is 0, straight above is pi / 2.
  double a0 = std::atan2(-(p3.Y - cy) / ry, (p3.X - cx) / rx);
  double a1 = std::atan2(-(p4.Y - cy) / ry, (p4.X - cx) / rx);
  // The direction is counter-clockwise on the device unless the arc direction says otherwise;
  // a mapping that flips one axis flips it too.
  bool flip = (state_.Map.Mode != MM_TEXT) &&
              ((state_.Map.WindowExt.cx < 0) != (state_.Map.ViewportExt.cx < 0)) !=
                  ((state_.Map.WindowExt.cy < 0) != (state_.Map.ViewportExt.cy < 0));
  bool ccw = (state_.ArcDirection == AD_COUNTERCLOCKWISE) != flip;
  // The sweep is moved by whole turns until its sign fits the direction. From pi / 2 to 0
  // counter-clockwise, the difference is -pi / 2 and becomes 3 pi / 2. Equal angles give a full
  // turn, not an empty arc.
  double sweep = a1 - a0;
  if (ccw) {
    while (sweep <= 0) sweep += 2 * kPi;
  } else {
    while (sweep >= 0) sweep -= 2 * kPi;
  }
  EllipsePoints(pts, cx, cy, rx, ry, a0, sweep);
}

// kind is 0 for an arc, 1 for a chord and 2 for a pie, and it also indexes the names. An arc stays
// open and is just stroked; the other two are closed and filled as well.
void TCanvas::ArcShape(Byte kind, Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4,
                       Integer y4) {
  static const char* const kNames[3] = {"Arc(", "Chord(", "Pie("};
  KX_NOTE(kNames[kind] + Pt(l, t) + "," + Pt(r, b) + "," + Pt(x3, y3) + "," + Pt(x4, y4) + ")");
  const bool arc = kind == 0;
  Figure f;
  f.Closed = !arc;
  ArcPoints(f.Pts, l, t, r, b, x3, y3, x4, y4, false);
  if (f.Pts.size() < 2) return;
  // With the centre as an extra point, the closed figure gets two radii; without it, Closed joins
  // the ends of the arc directly, which makes the chord.
  if (kind == 2) {
    TRect d = DeviceRect(l, t, r, b);
    f.Pts.push_back({std::round((d.Left + d.Right - 1) / 2.0), std::round((d.Top + d.Bottom - 1) / 2.0)});
  }
  EmitFigure(std::move(f), !arc, true);
}

void TCanvas::Arc(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  ArcShape(0, l, t, r, b, x3, y3, x4, y4);
}

void TCanvas::Chord(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  ArcShape(1, l, t, r, b, x3, y3, x4, y4);
}

void TCanvas::Pie(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  ArcShape(2, l, t, r, b, x3, y3, x4, y4);
}

// --- pixels ---

TColor TCanvas::GetPixel(Integer x, Integer y) const {
  // A missing surface, a point off the surface and a point hidden by the clip region all give the
  // same value.
  if (!surface_) return MakeColor(0xFFFFFFFFu);
  TPoint d = LPtoDP(TPoint{x, y});
  if (d.X < 0 || d.Y < 0 || d.X >= surface_->Width() || d.Y >= surface_->Height()) return MakeColor(0xFFFFFFFFu);
  if (state_.HasClip && !state_.Clip.PtInRegion(d.X, d.Y)) return MakeColor(0xFFFFFFFFu);
  return PixelToColor(surface_->ScanLine(d.Y)[d.X]);
}

void TCanvas::SetPixel(Integer x, Integer y, TColor c) {
  KX_NOTE("SetPixel(" + Pt(x, y) + "," + Num(c) + ")");
  TPoint d = LPtoDP(TPoint{x, y});
  TSpans s = Spans();
  s.Add(d.Y, d.X, d.X + 1);
  ApplySpansColor(s, ColorToPixel(c), R2_COPYPEN);
}

// --- state ---

Integer TCanvas::SaveDC() {
  // Pending changes are worked into state_ before it is copied. RestoreDC can therefore clear the
  // dirty flags, because the saved colours and modes already belong to the saved objects.
  RealizeBrush();
  RealizePen();
  RealizeFont();
  Saved s{state_, TFont(), TPen(), TBrush(), penPos_};
  s.Font.Assign(font_);
  s.Pen.Assign(pen_);
  s.Brush.Assign(brush_);
  saved_.push_back(std::move(s));
  // The result is the depth after saving, counted from 1, which is the level RestoreDC takes.
  return Integer(saved_.size());
}

bool TCanvas::RestoreDC(Integer level) {
  Integer n = Integer(saved_.size());
  // Negative levels count back from the newest: with three saved states, -1 becomes 3 and -3
  // becomes 1. Zero or a level beyond the stack is refused without any change.
  if (level < 0) level = n + 1 + level;
  if (level < 1 || level > n) return false;
  Saved s = std::move(saved_[size_t(level - 1)]);
  // Removes the chosen state together with those saved after it, so each of them can be restored
  // once at most.
  saved_.resize(size_t(level - 1));
  font_.Assign(s.Font);
  pen_.Assign(s.Pen);
  brush_.Assign(s.Brush);
  state_ = s.State;
  // The Assign calls above can raise these flags through OnChange. Left set, the next drawing call
  // would derive colours and mode from the objects again and lose values set by SetBkColor,
  // SetTextColor or SetROP2 before the save.
  brushDirty_ = penDirty_ = fontDirty_ = false;
  penPos_ = s.PenPos;
  return true;
}

// --- clipping ---

TRegion TCanvas::VisibleDeviceRegion() const {
  // The clip region is returned as it was set and may reach beyond the surface; callers that need
  // the overlap cut it themselves, as GetClipBox does.
  if (state_.HasClip) return state_.Clip;
  if (!surface_) return TRegion();
  return TRegion::CreateRect(0, 0, surface_->Width(), surface_->Height());
}

void TCanvas::SetClip(const TRegion& dev) {
  state_.HasClip = true;
  state_.Clip = dev;
}

Integer TCanvas::IntersectClipRect(Integer l, Integer t, Integer r, Integer b) {
  TRect d = DeviceRect(l, t, r, b);
  // Without a clip region the starting point is the whole surface, so the first call already
  // yields a region bounded by it. The result stays in device pixels and does not follow later
  // changes of the mapping.
  SetClip(TRegion::Combine(VisibleDeviceRegion(), TRegion::CreateRect(d), RGN_AND));
  return state_.Clip.Complexity();
}

Integer TCanvas::ExcludeClipRect(Integer l, Integer t, Integer r, Integer b) {
  TRect d = DeviceRect(l, t, r, b);
  SetClip(TRegion::Combine(VisibleDeviceRegion(), TRegion::CreateRect(d), RGN_DIFF));
  return state_.Clip.Complexity();
}

Integer TCanvas::SelectClipRgn(const TRegion* rgn) { return ExtSelectClipRgn(rgn, RGN_COPY); }

// The region is taken in device coordinates, with no mapping applied. A null region with RGN_COPY
// removes the clipping altogether; with any other mode it is an error that leaves the clip as it
// was.
Integer TCanvas::ExtSelectClipRgn(const TRegion* rgn, Integer mode) {
  if (mode < RGN_AND || mode > RGN_COPY) return RGN_ERROR;
  if (!rgn) {
    if (mode != RGN_COPY) return RGN_ERROR;
    state_.HasClip = false;
    state_.Clip = TRegion();
    return SIMPLEREGION;
  }
  if (mode == RGN_COPY)
    SetClip(*rgn);
  else
    SetClip(TRegion::Combine(VisibleDeviceRegion(), *rgn, mode));
  return state_.Clip.Complexity();
}

Integer TCanvas::GetClipBox(TRect& r) {
  TRegion v = VisibleDeviceRegion();
  // A clip region can be larger than the surface, so the two are intersected before the box is
  // taken.
  if (surface_) v = TRegion::Combine(v, TRegion::CreateRect(0, 0, surface_->Width(), surface_->Height()), RGN_AND);
  TRect d = v.GetRgnBox();
  TPoint a = DPtoLP(TPoint{d.Left, d.Top}), b = DPtoLP(TPoint{d.Right, d.Bottom});
  // Mapping back may exchange the sides when an axis is flipped, so they are sorted again.
  r = TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
  return v.Complexity();
}

bool TCanvas::GetClipRgn(TRegion& rgn) const {
  if (!state_.HasClip) return false;
  rgn = state_.Clip;
  return true;
}

bool TCanvas::PtVisible(Integer x, Integer y) const {
  TPoint d = LPtoDP(TPoint{x, y});
  // Without a surface there are no bounds to test, and the clip region alone decides.
  if (surface_ && (d.X < 0 || d.Y < 0 || d.X >= surface_->Width() || d.Y >= surface_->Height())) return false;
  return !state_.HasClip || state_.Clip.PtInRegion(d.X, d.Y);
}

// Regions are lists of rectangles, so each one is mapped by itself and joined to the result.
// Rectangles that shrink onto the same pixels merge through the union.
TRegion TCanvas::RegionToDevice(const TRegion& rgn) const {
  if (state_.Map.IsIdentity()) return rgn;
  TRegion out;
  for (const auto& band : rgn.Bands())
    for (const auto& x : band.Xs) {
      TRect d = DeviceRect(x.first, band.Top, x.second, band.Bottom);
      out = TRegion::Combine(out, TRegion::CreateRect(d), RGN_OR);
    }
  return out;
}

void TCanvas::PaintRgn(const TRegion& rgn) {
  KX_NOTE("PaintRgn(" + Num(Integer(rgn.Bands().size())) + ")");
  TRegion d = RegionToDevice(rgn);
  TSpans s = Spans();
  for (const auto& band : d.Bands())
    for (auto& x : band.Xs) s.AddRect(x.first, band.Top, x.second, band.Bottom);
  // Uses the current brush and raster mode, whereas FillRgn paints a plain colour over whatever is
  // there.
  ApplySpansBrush(s);
}

void TCanvas::FillRgn(const TRegion& rgn, TColor color) {
  KX_NOTE("FillRgn(" + Num(color) + ")");
  TRegion d = RegionToDevice(rgn);
  TSpans s = Spans();
  for (const auto& band : d.Bands())
    for (auto& x : band.Xs) s.AddRect(x.first, band.Top, x.second, band.Bottom);
  ApplySpansColor(s, ColorToPixel(color), R2_COPYPEN);
}

void TCanvas::FrameRgn(const TRegion& rgn, TColor color, Integer w, Integer h) {
  KX_NOTE("FrameRgn(" + Num(color) + "," + Pt(w, h) + ")");
  // The frame is the region less the region shrunk by w and h: a pixel stays in the shrunk
  // region when the whole (2w+1) x (2h+1) neighbourhood around it lies in the region.
  TRegion d = RegionToDevice(rgn);
  // The widths are at least one pixel, so a frame does not vanish in a coarse mapping, and at most
  // 4096.
  w = std::max(1, std::min(state_.Map.LenXToDP(w), 4096));
  h = std::max(1, std::min(state_.Map.LenYToDP(h), 4096));
  // Intersecting with the region shifted left, right, up and down peels w and h off its sides. For
  // columns 0..10 and w = 1 the shifts are -1..9 and 1..11, which leave 1..9, so the frame is
  // columns 0 and 9.
  TRegion inner = d;
  for (Integer dx : {-w, w}) {
    TRegion s = d;
    s.Offset(dx, 0);
    inner = TRegion::Combine(inner, s, RGN_AND);
  }
  for (Integer dy : {-h, h}) {
    TRegion s = d;
    s.Offset(0, dy);
    inner = TRegion::Combine(inner, s, RGN_AND);
  }
  TRegion frame = TRegion::Combine(d, inner, RGN_DIFF);
  TSpans s = Spans();
  for (const auto& band : frame.Bands())
    for (auto& x : band.Xs) s.AddRect(x.first, band.Top, x.second, band.Bottom);
  ApplySpansColor(s, ColorToPixel(color), R2_COPYPEN);
}

// --- mapping ---

Integer TCanvas::SetMapMode(Integer mode) {
  Integer old = state_.Map.Mode;
  // An unknown mode changes nothing and returns 0, not the old mode.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  state_.Map.Mode = mode;
  Integer dpiX = surface_ ? surface_->DpiX() : 96, dpiY = surface_ ? surface_->DpiY() : 96;
  // The window extent holds the units of one inch and the viewport extent its pixels, so their
  // quotient is the scale. The minus sign makes y grow upward.
  auto metric = [&](Integer unitsPerInchNum, Integer unitsPerInchDen) {
    // Units per inch = num/den; y grows upward.
    state_.Map.WindowExt = TSize{unitsPerInchNum, unitsPerInchNum};
    state_.Map.ViewportExt = TSize{dpiX * unitsPerInchDen, -dpiY * unitsPerInchDen};
  };
  switch (mode) {
    case MM_TEXT: state_.Map.WindowExt = state_.Map.ViewportExt = TSize{1, 1}; break;
    case MM_LOMETRIC: metric(254, 1); break;
    case MM_HIMETRIC: metric(2540, 1); break;
    case MM_LOENGLISH: metric(100, 1); break;
    case MM_HIENGLISH: metric(1000, 1); break;
    case MM_TWIPS: metric(1440, 1); break;
    // The two scalable modes keep the extents of the mode before them until SetWindowExtEx and
    // SetViewportExtEx replace them. Origins are kept in all modes.
    default: break;
  }
  return old;
}

TPoint TCanvas::SetWindowOrgEx(Integer x, Integer y) {
  TPoint old = state_.Map.WindowOrg;
  state_.Map.WindowOrg = TPoint{x, y};
  return old;
}
TPoint TCanvas::SetViewportOrgEx(Integer x, Integer y) {
  TPoint old = state_.Map.ViewportOrg;
  state_.Map.ViewportOrg = TPoint{x, y};
  return old;
}
TPoint TCanvas::OffsetWindowOrgEx(Integer dx, Integer dy) {
  TPoint old = state_.Map.WindowOrg;
  state_.Map.WindowOrg = TPoint{WrapAdd(old.X, dx), WrapAdd(old.Y, dy)};
  return old;
}
TPoint TCanvas::OffsetViewportOrgEx(Integer dx, Integer dy) {
  TPoint old = state_.Map.ViewportOrg;
  state_.Map.ViewportOrg = TPoint{WrapAdd(old.X, dx), WrapAdd(old.Y, dy)};
  return old;
}
TSize TCanvas::SetWindowExtEx(Integer x, Integer y) {
  TSize old = state_.Map.WindowExt;
  // Extents count only in the scalable modes, and a zero extent is refused.
  if ((state_.Map.Mode == MM_ANISOTROPIC || state_.Map.Mode == MM_ISOTROPIC) && x != 0 && y != 0)
    state_.Map.WindowExt = TSize{x, y};
  // The old extent is returned whether or not the new one was accepted, so the result does not
  // tell a refusal.
  return old;
}
TSize TCanvas::SetViewportExtEx(Integer x, Integer y) {
  TSize old = state_.Map.ViewportExt;
  if ((state_.Map.Mode == MM_ANISOTROPIC || state_.Map.Mode == MM_ISOTROPIC) && x != 0 && y != 0)
    state_.Map.ViewportExt = TSize{x, y};
  return old;
}
void TCanvas::LPtoDP(TPoint* pts, Integer count) const {
  for (Integer i = 0; i < count; ++i) pts[i] = state_.Map.LPtoDP(pts[i]);
}
void TCanvas::DPtoLP(TPoint* pts, Integer count) const {
  for (Integer i = 0; i < count; ++i) pts[i] = state_.Map.DPtoLP(pts[i]);
}

// --- paths ---

void TCanvas::BeginPath() {
  // Drops both a path still being built and a finished one that has not been painted yet.
  path_.clear();
  donePath_.clear();
  pathOpen_ = true;
  figOpen_ = false;
}
void TCanvas::EndPath() {
  if (!pathOpen_) return;
  pathOpen_ = false;
  // The figures move to donePath_, which the stroke and fill calls read; until EndPath has run
  // they find nothing to draw.
  donePath_ = std::move(path_);
  path_.clear();
}
void TCanvas::AbortPath() {
  pathOpen_ = false;
  path_.clear();
  donePath_.clear();
}
void TCanvas::CloseFigure() {
  if (pathOpen_ && !path_.empty()) {
    // Only marks the figure. The closing edge comes from the stroke code, and the next LineTo
    // starts a new figure at the pen position, which does not move here.
    path_.back().Closed = true;
    figOpen_ = false;
  }
}
void TCanvas::StrokePath() {
  KX_NOTE("StrokePath()");
  StrokeFigures(donePath_);
  // A finished path serves one painting call; a caller that wants both outline and interior uses
  // StrokeAndFillPath.
  donePath_.clear();
}
void TCanvas::FillPath() {
  KX_NOTE("FillPath()");
  FillFigures(donePath_, state_.PolyFillMode);
  donePath_.clear();
}
void TCanvas::StrokeAndFillPath() {
  KX_NOTE("StrokeAndFillPath()");
  FillFigures(donePath_, state_.PolyFillMode);
  // Open figures are stroked with their closing edge too, so that the outline goes round the whole
  // filled area.
  std::vector<Figure> closed = donePath_;
  for (auto& f : closed) f.Closed = true;
  StrokeFigures(closed);
  donePath_.clear();
}

// --- device ---

Integer TCanvas::GetDeviceCaps(Integer index) const {
  if (!surface_) return 0;
  // The resolution is at least 1 because the sizes in millimetres divide by it.
  Integer dx = std::max(1, surface_->DpiX()), dy = std::max(1, surface_->DpiY());
  switch (index) {
    case TECHNOLOGY: return surface_->IsPrinter() ? DT_RASPRINTER : DT_RASDISPLAY;
    case LOGPIXELSX: return dx;
    case LOGPIXELSY: return dy;
    case HORZRES: return surface_->Width();
    case VERTRES: return surface_->Height();
    // Pixels times 25.4 over the resolution, kept in whole numbers by scaling both sides by ten:
    // 960 pixels at 96 dpi give 960 x 254 / 960 = 254 mm.
    case HORZSIZE: return Integer(Int64(surface_->Width()) * 254 / (Int64(dx) * 10));
    case VERTSIZE: return Integer(Int64(surface_->Height()) * 254 / (Int64(dy) * 10));
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case PHYSICALWIDTH: return surface_->IsPrinter() ? surface_->PhysicalSize().cx : 0;
    case PHYSICALHEIGHT: return surface_->IsPrinter() ? surface_->PhysicalSize().cy : 0;
    case PHYSICALOFFSETX: return surface_->IsPrinter() ? surface_->PhysicalOffset().X : 0;
    case PHYSICALOFFSETY: return surface_->IsPrinter() ? surface_->PhysicalOffset().Y : 0;
    default: return 0;
  }
}

Integer GetDeviceCaps(const TCanvas* canvas, Integer index) { return canvas ? canvas->GetDeviceCaps(index) : 0; }

// --- block transfers ---

void TCanvas::DrawPixels(const TRect& dest, const TPixelSurface& src, const TRect& srcRect, Cardinal rop,
                         bool blend, Byte constantAlpha) {
  if (!surface_) return;
  // The corners are mapped but not sorted, since the sign of width and height carries the
  // mirroring. The sorted values for the loops are derived further down.
  TPoint a = LPtoDP(TPoint{dest.Left, dest.Top}), b = LPtoDP(TPoint{dest.Right, dest.Bottom});
  Integer dw = b.X - a.X, dh = b.Y - a.Y, sw = srcRect.Width(), sh = srcRect.Height();
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  // Mirroring: a negative width on one side only flips the image.
  bool flipX = (dw < 0) != (sw < 0), flipY = (dh < 0) != (sh < 0);
  Integer dl = std::min(a.X, b.X), dt = std::min(a.Y, b.Y);
  Integer adw = std::abs(dw), adh = std::abs(dh);
  Integer sl = std::min(srcRect.Left, srcRect.Right), st = std::min(srcRect.Top, srcRect.Bottom);
  Integer asw = std::abs(sw), ash = std::abs(sh);
  // The pattern matters only if the half of the table with the pattern bit set differs from the
  // other half. 0xCC has C and C, so the brush is not asked; 0xF0 has F and 0, so it is.
  bool usesPat = ((rop >> 20) & 0x0F) != ((rop >> 16) & 0x0F);
  RealizeBrush();
  TSpans spans = Spans();
  spans.AddRect(dl, dt, dl + adw, dt + adh);
  Integer SW = src.Width(), SH = src.Height();
  ForClippedSpans(spans, [&](uint32_t* line, Integer y, Integer x0, Integer x1) {
    Integer ry = y - dt;
    if (flipY) ry = adh - 1 - ry;
    // Takes the source row under the middle of the destination row. Two rows stretched to four
    // give 2/8, 6/8, 10/8 and 14/8, that is rows 0, 0, 1, 1. Columns are chosen the same way, and
    // the 64-bit products keep large sizes from overflowing.
    Integer sy = st + Integer((Int64(ry) * 2 + 1) * ash / (Int64(adh) * 2));
    bool rowIn = sy >= 0 && sy < SH;
    // The source row is fetched once for each destination piece, and not at all when it lies
    // outside the source.
    const uint32_t* srow = rowIn ? src.ScanLine(sy) : nullptr;
    for (Integer x = x0; x < x1; ++x) {
      Integer rx = x - dl;
      if (flipX) rx = adw - 1 - rx;
      Integer sx = sl + Integer((Int64(rx) * 2 + 1) * asw / (Int64(adw) * 2));
      // Source pixels outside the source surface read as black, as from an empty device.
      uint32_t s = (rowIn && sx >= 0 && sx < SW) ? srow[sx] : 0xFF000000u;
      if (blend) {
        // The pixel's own alpha is scaled by the constant one, rounded: 255 with 128 gives 128.
        // When blending, the raster operation plays no part.
        uint32_t al = ((s >> 24) * constantAlpha + 127) / 255;
        if (al == 0) continue;
        if (al == 255) { line[x] = 0xFF000000u | s; continue; }
        uint32_t d = line[x], r = 0xFF000000u;
        for (int sh8 = 0; sh8 < 24; sh8 += 8) {
          uint32_t sc = (s >> sh8) & 0xFF, dc = (d >> sh8) & 0xFF;
          // The source channels are weighted by alpha here, so they are expected not to be
          // multiplied by it beforehand.
          r |= ((sc * al + dc * (255 - al) + 127) / 255) << sh8;
        }
        line[x] = r;
        continue;
      }
      uint32_t p = 0;
      if (usesPat) {
        bool draw;
        p = BrushPixel(x, y, draw);
        if (!draw) p = ColorToPixel(state_.BkColor);
      }
      line[x] = Rop3Apply(rop, p, s, line[x]);
    }
  });
}

bool TCanvas::StretchBlt(Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy, Integer sw,
                         Integer sh, Cardinal rop) {
  KX_NOTE("StretchBlt(" + Pt(x, y) + "," + Pt(w, h) + "," + Pt(sx, sy) + "," + Pt(sw, sh) + "," +
          Num(Integer(rop)) + ")");
  if (!surface_) return false;
  // The source matters only if the table entries with the source bit set differ from those without
  // it. For 0xCC the two groups are 0x33 and 0, for 0xF0 they are 0x30 and 0x30.
  bool usesSrc = (((rop >> 18) & 0x33) != ((rop >> 16) & 0x33));
  if (!usesSrc || !src || !src->surface_) {
    if (usesSrc) return false;
    // The operation ignores the source, so a single pixel serves for DrawPixels to read from. When
    // a source is needed but missing, the call has failed already.
    TMemorySurface none(1, 1);
    DrawPixels(TRect{x, y, x + w, y + h}, none, TRect{0, 0, 1, 1}, rop, false);
    return true;
  }
  // The source corners go through the source's own mapping and keep their order, so a negative
  // width still reaches DrawPixels as a mirrored one.
  TPoint a = src->LPtoDP(TPoint{sx, sy}), b = src->LPtoDP(TPoint{sx + sw, sy + sh});
  TRect sr{a.X, a.Y, b.X, b.Y};
  if (src == this) {
    // Copy the source first: source and destination overlap.
    TRect n{std::min(sr.Left, sr.Right), std::min(sr.Top, sr.Bottom), std::max(sr.Left, sr.Right),
            std::max(sr.Top, sr.Bottom)};
    // Just the part on the surface is copied, so a huge source rectangle takes no more memory than
    // the surface itself.
    n.Left = std::max(n.Left, 0); n.Top = std::max(n.Top, 0);
    n.Right = std::min(n.Right, surface_->Width()); n.Bottom = std::min(n.Bottom, surface_->Height());
    if (n.Right <= n.Left || n.Bottom <= n.Top) return true;
    TMemorySurface copy(n.Right - n.Left, n.Bottom - n.Top);
    for (Integer yy = 0; yy < copy.Height(); ++yy)
      std::memcpy(copy.ScanLine(yy), surface_->ScanLine(n.Top + yy) + n.Left, size_t(copy.Width()) * 4);
    // The rectangle is moved into the copy's coordinates but not cut, so the scale stays that of
    // the full source; parts outside the copy read as black in DrawPixels.
    sr.Left -= n.Left; sr.Right -= n.Left; sr.Top -= n.Top; sr.Bottom -= n.Top;
    DrawPixels(TRect{x, y, x + w, y + h}, copy, sr, rop, false);
    return true;
  }
  DrawPixels(TRect{x, y, x + w, y + h}, *src->surface_, sr, rop, false);
  return true;
}

bool TCanvas::BitBlt(Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy, Cardinal rop) {
  KX_NOTE("BitBlt(" + Pt(x, y) + "," + Pt(w, h) + "," + Pt(sx, sy) + "," + Num(Integer(rop)) + ")");
  // Forwarded without a source: codes that do not use one still paint, the others return false.
  if (!src) return StretchBlt(x, y, w, h, nullptr, 0, 0, 0, 0, rop);
  // The source extent is the destination extent in the source's logical units.
  TPoint d0 = LPtoDP(TPoint{x, y}), d1 = LPtoDP(TPoint{x + w, y + h});
  TPoint s0 = src->LPtoDP(TPoint{sx, sy});
  // The destination size in pixels is carried over to the source and turned back into the source's
  // logical units, so that differing mappings do not stretch the image.
  TPoint s1 = src->DPtoLP(TPoint{s0.X + (d1.X - d0.X), s0.Y + (d1.Y - d0.Y)});
  return StretchBlt(x, y, w, h, src, sx, sy, s1.X - sx, s1.Y - sy, rop);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* source, const TRect& src) {
  KX_NOTE("CopyRect(" + Pt(dest.Left, dest.Top) + "," + Pt(dest.Right, dest.Bottom) + ")");
  StretchBlt(dest.Left, dest.Top, dest.Width(), dest.Height(), source, src.Left, src.Top, src.Width(), src.Height(),
             CopyMode);
}

bool BitBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy,
            Cardinal rop) {
  return dest && dest->BitBlt(x, y, w, h, src, sx, sy, rop);
}
bool StretchBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy,
                Integer sw, Integer sh, Cardinal rop) {
  return dest && dest->StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
}
bool PatBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, Cardinal rop) {
  if (!dest) return false;
  dest->PatBlt(x, y, w, h, rop);
  return true;
}

void TCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  KX_NOTE("Draw(" + Pt(x, y) + ")");
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(*this, TRect{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()});
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  KX_NOTE("StretchDraw(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + ")");
  if (!graphic || graphic->Empty()) return;
  graphic->Draw(*this, r);
}

// ----- text ------------------------------------------------------------------------------------

std::shared_ptr<TFontHandle> TCanvas::DeviceFont() {
  TFontDesc d;
  d.Face = font_.GetName();
  Integer h = font_.GetHeight();
  Integer dh = state_.Map.LenYToDP(std::abs(h));
  // A font with a height keeps at least one pixel. Zero is passed on only when the font itself has
  // height 0.
  if (h != 0 && dh == 0) dh = 1;
  // The sign of the height is kept, as it was taken off for the scaling.
  d.Height = h < 0 ? -dh : dh;
  TFontStyles st = font_.GetStyle();
  d.Weight = (st & fsBold) ? FW_BOLD : FW_NORMAL;
  d.Italic = st & fsItalic;
  d.Underline = st & fsUnderline;
  d.StrikeOut = st & fsStrikeOut;
  d.Charset = font_.GetCharset();
  d.Pitch = font_.GetPitch();
  d.Escapement = font_.GetOrientation();
  // The characters of a symbol font are replaced by DisplayText, so the glyphs come from this face
  // instead. The two must go together: text measured or drawn with this handle has to pass through
  // DisplayText first.
  if (SymbolFontOf(d.Face, d.Charset) != TSymbolFont::None) d.Face = "DejaVu Sans";
  TFontEngine* engine = &GetFontEngine();
  // A handle is reused while the description and the engine are the same. A change of the vertical
  // scale alters the height and so leads to a new handle. fontDesc_ describes the current handle
  // after this call, which DoExtTextOut relies on.
  if (!fontHandle_ || !(d == fontDesc_) || engine != fontEngine_) {
    fontHandle_ = engine->CreateFont(d);
    fontDesc_ = d;
    fontEngine_ = engine;
  }
  return fontHandle_;
}

std::string TCanvas::GetFontFamilyInUse() { return DeviceFont()->FamilyName(); }

std::u16string TCanvas::DisplayText(const WideString& text) {
  return MapSymbolText(SymbolFontOf(font_.GetName(), font_.GetCharset()), text);
}

Integer TCanvas::DeviceCharExtra() {
  // The sign is taken off before scaling so that spacing rounds alike in both directions. At two
  // units to a pixel, 1 gives 1 and -1 gives -1, whereas scaling -1 directly would round up to 0.
  if (state_.CharExtra < 0) return -state_.Map.LenXToDP(-state_.CharExtra);
  return state_.Map.LenXToDP(state_.CharExtra);
}

// Calls each(i, advance) once for a character. A surrogate pair is reported at the index of its
// lead, with the extra spacing added once, and its trail gets no call.
template <class Each>
void TCanvas::ForEachDeviceAdvance(const std::u16string& shown, Each each) {
  auto font = DeviceFont();
  const Integer extra = DeviceCharExtra();
  for (size_t i = 0; i < shown.size(); ++i) {
    char32_t c = shown[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (shown[i + 1] - 0xDC00);
      each(i, font->CharAdvance(c) + extra);
      ++i;
      continue;
    }
    each(i, font->CharAdvance(c) + extra);
  }
}

void TCanvas::DeviceAdvances(const std::u16string& shown, std::vector<Integer>& adv) {
  // The zeros stay in place for the trails of pairs, so the list has one entry for each UTF-16
  // unit and still sums to the full width.
  adv.assign(shown.size(), 0);
  ForEachDeviceAdvance(shown, [&](size_t i, Integer a) { adv[i] = a; });
}

void TCanvas::LogicalAdvances(const WideString& text, std::vector<Integer>& adv) {
  std::vector<Integer> dev;
  DeviceAdvances(DisplayText(text), dev);
  adv.assign(dev.size(), 0);
  Int64 cum = 0;
  Integer prevL = 0;
  for (size_t i = 0; i < dev.size(); ++i) {
    // The running total is converted and the differences stored, so rounding errors do not add up.
    // Device advances 3, 3, 3 at two pixels to a unit give totals 2, 3, 5 and advances 2, 1, 2;
    // rounding each one alone would come to 6.
    cum += dev[i];
    Integer L = state_.Map.LenXToLP(Clamp32(cum));
    adv[i] = L - prevL;
    prevL = L;
  }
}

TTextMetric TCanvas::GetTextMetrics() {
  TTextMetric tm = DeviceFont()->Metrics();
  if (state_.Map.Mode != MM_TEXT) {
    tm.tmHeight = state_.Map.LenYToLP(tm.tmHeight);
    tm.tmAscent = state_.Map.LenYToLP(tm.tmAscent);
    // Derived from the two values already rounded, so that ascent and descent still add up to the
    // height.
    tm.tmDescent = tm.tmHeight - tm.tmAscent;
    tm.tmInternalLeading = state_.Map.LenYToLP(tm.tmInternalLeading);
    tm.tmExternalLeading = state_.Map.LenYToLP(tm.tmExternalLeading);
    tm.tmAveCharWidth = state_.Map.LenXToLP(tm.tmAveCharWidth);
    tm.tmMaxCharWidth = state_.Map.LenXToLP(tm.tmMaxCharWidth);
  }
  return tm;
}

bool TCanvas::GetOutlineTextMetrics(TOutlineTextMetric& otm) {
  otm = TOutlineTextMetric();
  // Without underline metrics the structure is left in its reset state and the result is false.
  if (!DeviceFont()->UnderlineMetrics(otm)) return false;
  if (state_.Map.Mode != MM_TEXT) {
    otm.otmsUnderscoreSize = state_.Map.LenYToLP(otm.otmsUnderscoreSize);
    otm.otmsUnderscorePosition = state_.Map.LenYToLP(otm.otmsUnderscorePosition);
  }
  return true;
}

TSize TCanvas::TextExtent(const WideString& text) {
  // The logical advances add up to the logical length of the device advances' sum (each is the
  // step between two such lengths), so no list of them is made: layout measures text often.
  const std::u16string shown = DisplayText(text);
  Int64 cum = 0;
  ForEachDeviceAdvance(shown, [&](size_t, Integer a) { cum += a; });
  const Integer w = shown.empty() ? 0 : state_.Map.LenXToLP(Clamp32(cum));
  return TSize{w, GetTextMetrics().tmHeight};
}

void TCanvas::SetRunKey(TTextRunWidths& run) {
  // These values are what RunMeasuredAlike compares later. Holding the shared font also keeps its
  // address from being used by another font, so comparing the pointers is reliable.
  run.Font = DeviceFont();
  run.Map = state_.Map;
  run.CharExtra = state_.CharExtra;
  run.Extra = DeviceCharExtra();
}

// The sums of the device advances of every prefix of Shown, each as TextExtent measures a text
// ending there: a pair's lead that ends a prefix is measured alone, the pair once it is whole.
void TCanvas::SumDeviceAdvances(const std::u16string& shown, TTextRunWidths& run) {
  TFontHandle* font = run.Font.get();
  const Integer extra = run.Extra;
  // Sums[i] is the width of the first i units, hence one entry more than units. With advances of 5
  // for a letter, 7 for a lone lead and 9 for the whole pair, the sums are 0, 5, 12 and 14.
  run.Sums.assign(shown.size() + 1, 0);
  for (size_t i = 0; i < shown.size(); ++i) {
    char32_t c = shown[i];
    run.Sums[i + 1] = run.Sums[i] + (font->CharAdvance(c) + extra);
    // (one test for the lead of a pair: this runs for every character of a measured run)
    if ((c & 0xFC00) == 0xD800 && i + 1 < shown.size() && IsTrailSurrogate(shown[i + 1])) {
      c = 0x10000 + ((c - 0xD800) << 10) + (shown[i + 1] - 0xDC00);
      run.Sums[i + 2] = run.Sums[i] + (font->CharAdvance(c) + extra);
      ++i;
    }
  }
  // The width of the "#" that RunWidth adds when a piece of an Ansi run ends inside a character.
  // It goes through DisplayText like the rest of the text.
  const std::u16string cut = DisplayText(u"#");
  run.CutAdvance = font->CharAdvance(cut[0]) + extra;
}

void TCanvas::MeasureRun(const WideString& text, TTextRunWidths& run) {
  run.Ansi = false;
  run.Length = text.size();
  const std::u16string shown = DisplayText(text);
  // Must come before the sums, which use the font and the spacing stored by it.
  SetRunKey(run);
  SumDeviceAdvances(shown, run);
  // UnitAt maps a position to its index in Sums, with -1 for the place inside a pair: a letter
  // followed by a pair gives 0, 1, -1, 3. RunWidth uses it to refuse pieces that start there.
  run.UnitAt.resize(shown.size() + 1);
  for (size_t i = 0; i <= shown.size(); ++i)
    run.UnitAt[i] = i > 0 && i < shown.size() && IsTrailSurrogate(shown[i]) && IsLeadSurrogate(shown[i - 1])
                        ? -1
                        : Integer(i);
  run.Usable = true;
}

// The font handle stays while the font and the lengths of the mapping do (a change of the font
// drops it; DeviceFont makes a new one for new lengths or a new engine), so these tell that the
// canvas would measure every character as it did.
bool TCanvas::RunMeasuredAlike(const TTextRunWidths& run) {
  // The origins are left out of the comparison because lengths do not depend on them, so a run
  // stays usable while the window scrolls.
  const TMapping& m = state_.Map;
  return fontHandle_ && fontHandle_ == run.Font && fontEngine_ == &GetFontEngine() &&
         state_.CharExtra == run.CharExtra && m.Mode == run.Map.Mode && m.WindowExt.cx == run.Map.WindowExt.cx &&
         m.WindowExt.cy == run.Map.WindowExt.cy && m.ViewportExt.cx == run.Map.ViewportExt.cx &&
         m.ViewportExt.cy == run.Map.ViewportExt.cy;
}

// Answers the width of a piece from stored sums without measuring. False means that the run cannot
// tell, be it unusable, measured under other conditions or cut inside a character at its start;
// width is not set then and the caller has to measure the piece itself.
bool TCanvas::RunWidth(const TTextRunWidths& run, size_t from, size_t count, Integer& width) {
  if (!run.Usable || from > run.Length || !RunMeasuredAlike(run)) return false;
  // Comparing count with the rest avoids the overflow of from + count when a caller passes a huge
  // count for "to the end". The subtraction cannot wrap, as from was checked above.
  const size_t end = count > run.Length - from ? run.Length : from + count;
  if (end == from) {
    width = 0;
    return true;
  }
  Int64 dev;
  if (run.Ansi) {
    const Integer first = run.UnitAt[from], last = run.UnitAt[end];
    if (first < 0) return false;
    // A piece that ends after a lead byte shows its cut character as "#".
    dev = last >= 0 ? run.Sums[size_t(last)] - run.Sums[size_t(first)]
                    : run.Sums[size_t(run.UnitAt[end - 1])] - run.Sums[size_t(first)] + run.CutAdvance;
  } else {
    // A piece that starts at the trail of a pair measures that trail alone: not in the sums.
    if (run.UnitAt[from] < 0) return false;
    dev = run.Sums[end] - run.Sums[from];
  }
  // The difference is converted once, as TextExtent converts its total, so both give the same
  // width for a piece.
  width = state_.Map.LenXToLP(Clamp32(dev));
  return true;
}

TSize TCanvas::GetTextExtentExPoint(const WideString& text, Integer maxExtent, Integer* fit, Integer* dx) {
  std::vector<Integer> adv;
  LogicalAdvances(text, adv);
  Integer cum = 0, f = 0;
  bool fitting = true;
  for (size_t i = 0; i < adv.size(); ++i) {
    // dx receives the running totals, so the caller's array needs a slot for each unit. With
    // advances of 5, 5, 5 and a limit of 12, dx is 5, 10, 15 and the fit is 2, while the returned
    // width is 15, that of the whole text.
    cum += adv[i];
    if (dx) dx[i] = cum;
    // The fit ends at the first total beyond the limit and does not resume, even if negative
    // spacing brings a later total back under it.
    if (fitting && cum <= maxExtent) f = Integer(i + 1);
    else fitting = false;
  }
  if (fit) *fit = f;
  return TSize{cum, GetTextMetrics().tmHeight};
}

Cardinal TCanvas::GetCharacterPlacement(const WideString& text, Integer maxExtent, TGcpResults& res, Cardinal flags) {
  std::vector<Integer> adv;
  LogicalAdvances(text, adv);
  size_t n = text.size();
  // With a limit, the text is cut before the first unit that does not fit, and the results below
  // describe just the remaining n units.
  if ((flags & GCP_MAXEXTENT) && maxExtent >= 0) {
    Integer cum = 0;
    size_t k = 0;
    for (; k < n; ++k) {
      if (cum + adv[k] > maxExtent) break;
      cum += adv[k];
    }
    n = k;
    adv.resize(n);
  }
  res.Dx = adv;
  res.Class.assign(n, GCPCLASS_LATIN);
  res.Order.assign(n, 0);
  for (size_t i = 0; i < n; ++i) {
    if (IsRtlChar(text[i])) res.Class[i] = GCPCLASS_HEBREW;
    res.Order[i] = Integer(i);
  }
  // Visual order: runs of right-to-left characters are reversed when reordering is asked for.
  std::vector<size_t> visual(n);
  for (size_t i = 0; i < n; ++i) visual[i] = i;
  if (flags & GCP_REORDER) {
    for (size_t i = 0; i < n;) {
      if (res.Class[i] != GCPCLASS_HEBREW) { ++i; continue; }
      // A run also takes in the spaces between right-to-left words, while those at its end are
      // given back, so they stay on the left-to-right side.
      size_t j = i;
      while (j < n && (res.Class[j] == GCPCLASS_HEBREW || text[j] == u' ')) ++j;
      while (j > i && text[j - 1] == u' ') --j;
      std::reverse(visual.begin() + i, visual.begin() + j);
      i = j;
    }
    // visual lists the text positions from left to right, and Order is its inverse: it tells for
    // each text position where it stands on the line.
    for (size_t v = 0; v < n; ++v) res.Order[visual[v]] = Integer(v);
  }
  res.CaretPos.assign(n, 0);
  Integer x = 0;
  for (size_t v = 0; v < n; ++v) {
    size_t p = visual[v];
    // The caret stands before a character in reading direction, which for a right-to-left one is
    // its right edge. Two such letters of width 5, reordered, get caret positions 10 and 5.
    res.CaretPos[p] = res.Class[p] == GCPCLASS_HEBREW ? x + adv[p] : x;
    x += adv[p];
  }
  res.Glyphs = Integer(n);
  Integer h = GetTextMetrics().tmHeight;
  // Width in the low 16 bits and height in the high ones: 100 wide and 16 high gives 0x00100064.
  return (Cardinal(x) & 0xFFFF) | (Cardinal(h & 0xFFFF) << 16);
}

Integer TCanvas::SetTextCharacterExtra(Integer extra) {
  Integer old = state_.CharExtra;
  state_.CharExtra = extra;
  return old;
}

Cardinal TCanvas::SetTextAlign(Cardinal align) {
  Cardinal old = state_.TextAlign;
  state_.TextAlign = align;
  return old;
}

void TCanvas::TextOut(Integer x, Integer y, const WideString& text) {
  KX_NOTE("TextOut(" + Pt(x, y) + ",\"" + Utf16ToUtf8Simple(text) + "\")");
  DoExtTextOut(x, y, 0, nullptr, text, nullptr);
  // Moves the pen to the end of the text, measured in logical units, which also ends the current
  // figure of an open path.
  MoveTo(x + TextWidth(text), y);
}

void TCanvas::TextRect(const TRect& r, Integer x, Integer y, const WideString& text) {
  KX_NOTE("TextRect(" + Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom) + "," + Pt(x, y) + ",\"" +
          Utf16ToUtf8Simple(text) + "\")");
  RealizeBrush();
  Cardinal opts = ETO_CLIPPED;
  // The rectangle is painted in BkColor, which the call above has just derived from the brush if
  // that had changed. A clear brush leaves the background as it is.
  if (brush_.GetStyle() != bsClear) opts |= ETO_OPAQUE;
  DoExtTextOut(x, y, opts, &r, text, nullptr);
}

bool TCanvas::ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                         const Integer* dx) {
  KX_NOTE("ExtTextOut(" + Pt(x, y) + "," + Num(Integer(options)) + ",\"" + Utf16ToUtf8Simple(text) + "\")");
  return DoExtTextOut(x, y, options, rect, text, dx);
}

bool TCanvas::DoExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                           const Integer* dx) {
  RealizeBrush();
  RealizeFont();
  if (!surface_) return false;
  // Also brings fontDesc_ up to date, whose slant and line styles are read further down.
  auto font = DeviceFont();
  const TTextMetric& tm = font->Metrics();
  std::u16string shown = DisplayText(text);
  size_t n = shown.size();
  // Pen positions on the device, relative to the start.
  std::vector<Integer> xs(n + 1, 0);
  if (dx) {
    Int64 cum = 0;
    TPoint o = LPtoDP(TPoint{0, 0});
    for (size_t i = 0; i < n; ++i) {
      // Given advances are logical, so each running total is mapped and the mapped origin taken
      // off. Mapping totals instead of single steps keeps the rounding from adding up. dx must
      // hold one value for each unit of the shown text.
      xs[i] = Clamp32(Int64(LPtoDP(TPoint{Clamp32(cum), 0}).X) - o.X);
      cum += dx[i];
    }
    xs[n] = Clamp32(Int64(LPtoDP(TPoint{Clamp32(cum), 0}).X) - o.X);
  } else {
    std::vector<Integer> adv;
    DeviceAdvances(shown, adv);
    for (size_t i = 0; i < n; ++i) xs[i + 1] = xs[i] + adv[i];
  }
  Integer width = xs[n];
  Cardinal align = state_.TextAlign;
  TPoint ref = (align & TA_UPDATECP) ? LPtoDP(penPos_) : LPtoDP(TPoint{x, y});
  // The alignment is a field of two bits, not separate flags: TA_CENTER (6) contains TA_RIGHT (2),
  // so the whole field has to be compared. The vertical field below, with TA_BASELINE (24) and
  // TA_BOTTOM (8), works the same way.
  Integer hAlign = Integer(align & 6);
  Integer startX = ref.X;
  if (hAlign == TA_CENTER) startX -= width / 2;
  else if (hAlign == TA_RIGHT) startX -= width;
  Integer vAlign = Integer(align & 24);
  Integer baseline = ref.Y + tm.tmAscent;
  if (vAlign == TA_BASELINE) baseline = ref.Y;
  else if (vAlign == TA_BOTTOM) baseline = ref.Y - tm.tmDescent;
  // Angles are in tenths of a degree: 900 x pi / 1800 is pi / 2.
  double angle = fontDesc_.Escapement * kPi / 1800.0;
  if (fontDesc_.Escapement != 0) {
    // Rotated text: the alignment offsets run along the base line.
    double ca = std::cos(angle), sa = std::sin(angle);
    double along = startX - ref.X, down = baseline - ref.Y;
    // Turns the alignment offset about the reference point. At 90 degrees an ascent of 12 below
    // the point becomes 12 pixels to its right, so the base line runs upward there.
    startX = Integer(std::lround(ref.X + along * ca + down * sa));
    baseline = Integer(std::lround(ref.Y - along * sa + down * ca));
  }
  TRect devRect{};
  if (rect) devRect = DeviceRect(rect->Left, rect->Top, rect->Right, rect->Bottom);
  if (rect && (options & ETO_OPAQUE)) {
    TSpans s = Spans();
    s.AddRect(devRect.Left, devRect.Top, devRect.Right, devRect.Bottom);
    ApplySpansColor(s, ColorToPixel(state_.BkColor), R2_COPYPEN);
  }
  // ETO_CLIPPED narrows the clip region for this text alone. Both parts are saved here and put
  // back at the end, so no return may be added in between without restoring them.
  TRegion savedClip = state_.Clip;
  bool savedHas = state_.HasClip;
  if (rect && (options & ETO_CLIPPED)) SetClip(TRegion::Combine(VisibleDeviceRegion(), TRegion::CreateRect(devRect), RGN_AND));
  // The box behind the text is skipped when the whole rectangle has just been painted in the same
  // colour, and for rotated text, whose box would not be upright.
  if (state_.BkMode == OPAQUE && !(rect && (options & ETO_OPAQUE)) && fontDesc_.Escapement == 0 && width > 0) {
    TSpans s = Spans();
    s.AddRect(startX, baseline - tm.tmAscent, startX + width, baseline + tm.tmDescent);
    ApplySpansColor(s, ColorToPixel(state_.BkColor), R2_COPYPEN);
  }
  // Only the characters that can show are rendered (a long run far off the surface costs nothing).
  size_t first = 0, last = n;
  TRect vis = VisibleBounds();
  // Slack for glyphs that reach beyond their advance or line, so that none is dropped while a part
  // of it could still show.
  Integer reach = tm.tmHeight + tm.tmMaxCharWidth;
  if (fontDesc_.Escapement == 0) {
    // Setting last to 0 leaves nothing to render. The sums are in 64 bits because the start may
    // lie near the limit of 32 bits.
    if (Int64(baseline) + tm.tmDescent + reach < vis.Top || Int64(baseline) - tm.tmAscent - reach > vis.Bottom) last = 0;
    while (first < last && Int64(startX) + xs[first + 1] + reach < vis.Left) ++first;
    while (last > first && Int64(startX) + xs[last - 1] - reach > vis.Right) --last;
    // A pair is drawn whole or not at all.
    if (first < last && IsPairTrailAt(shown, first)) --first;
    if (first < last && IsPairTrailAt(shown, last)) ++last;
  }
  if (first < last) {
    // One mask a thread, kept from run to run (but a large one). A run of large type is drawn
    // in pieces whose coverage the font renders.
    thread_local TGlyphMask mask;
    uint32_t col = ColorToPixel(state_.TextColor);
    RenderInPieces(*font, shown, xs.data(), first, last, tm.tmHeight, angle, mask, [&](const TGlyphMask& m) {
      // A mask is placed relative to the start of the base line. Its coverage is stored row by
      // row, Width bytes each, so the clipped column a is found at a - ox within its row.
      Integer ox = startX + m.Left, oy = baseline + m.Top;
      ForClippedRect(ox, oy, ox + m.Width, oy + m.Height, [&](uint32_t* line, Integer yy, Integer a, Integer b) {
        const Byte* cov = m.Coverage.data() + size_t(yy - oy) * size_t(m.Width);
        BlendCoverage(line + a, cov + (a - ox), b - a, col);
      });
    });
    if (mask.Coverage.capacity() > (size_t(1) << 20)) mask.Coverage = std::basic_string<Byte>();
    if ((fontDesc_.Underline || fontDesc_.StrikeOut) && fontDesc_.Escapement == 0) {
      // One eighteenth of the text height, at least one pixel: a height of 36 gives 2.
      Integer thick = std::max(1, tm.tmHeight / 18);
      TSpans ls = Spans();
      if (fontDesc_.Underline) {
        TOutlineTextMetric otm;
        // Used when the font has no metrics for its underline: about half the descent below the
        // base line, such as 2 pixels for a descent of 5.
        Integer uy = baseline + std::max(1, (tm.tmDescent + 1) / 2) - 1, ut = thick;
        if (font->UnderlineMetrics(otm)) {
          // The font gives the position upward from the base line, so a negative one lies below
          // it.
          uy = baseline - otm.otmsUnderscorePosition;
          ut = std::max(1, otm.otmsUnderscoreSize);
        }
        for (Integer t = 0; t < ut; ++t) ls.Add(uy + t, startX, startX + width);
      }
      if (fontDesc_.StrikeOut) {
        // A third of the ascent above the base line, so that the line crosses the small letters.
        Integer sy = baseline - tm.tmAscent / 3;
        for (Integer t = 0; t < thick; ++t) ls.Add(sy + t, startX, startX + width);
      }
      ApplySpansColor(ls, col, R2_COPYPEN);
    }
  }
  state_.Clip = savedClip;
  state_.HasClip = savedHas;
  if (align & TA_UPDATECP) {
    // The pen moves by the text's width in logical units: on to the right for left alignment, to
    // the left for right alignment, and not at all for centred text.
    Integer lw = state_.Map.LenXToLP(width);
    if (hAlign == TA_RIGHT) penPos_.X -= lw;
    else if (hAlign == TA_LEFT) penPos_.X += lw;
  }
  return true;
}

Integer TCanvas::DrawText(const WideString& textIn, TRect& rect, Cardinal format) {
  KX_NOTE("DrawText(\"" + Utf16ToUtf8Simple(textIn) + "\"," + Pt(rect.Left, rect.Top) + "," +
          Pt(rect.Right, rect.Bottom) + "," + Num(Integer(format)) + ")");
  RealizeBrush();
  TTextMetric tm = GetTextMetrics();
  Integer lineH = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  // Prefix characters: "&x" underlines x, "&&" is one "&".
  WideString text;
  std::vector<size_t> underlined;
  if (!(format & DT_NOPREFIX)) {
    for (size_t i = 0; i < textIn.size(); ++i) {
      // Positions of underlined characters refer to the text after the marks are removed: "Sa&ve"
      // becomes "Save" with index 2. A mark at the very end has nothing to apply to and stays as a
      // plain character.
      if (textIn[i] == u'&' && i + 1 < textIn.size()) {
        ++i;
        if (textIn[i] != u'&') underlined.push_back(text.size());
      }
      text += textIn[i];
    }
  } else {
    text = textIn;
  }
  // Tabs.
  Integer tabChars = (format & DT_TABSTOP) ? Integer((format >> 8) & 0xFF) : 8;
  if (tabChars <= 0) tabChars = 8;
  Integer tabWidth = std::max(1, tabChars * std::max(1, tm.tmAveCharWidth));
  Integer maxW = rect.Right - rect.Left;
  // Split into lines.
  struct Line { size_t From, To; };
  std::vector<Line> lines;
  // Measures a part of the text, with tabs running to the next stop when they are expanded.
  // Wrapping, alignment and underlines all use it, so they agree on where a character stands.
  auto widthOf = [&](size_t from, size_t to) -> Integer {
    if (to <= from) return 0;
    WideString part = text.substr(from, to - from);
    if (format & DT_EXPANDTABS) {
      Integer w = 0;
      size_t s = 0;
      for (size_t k = 0; k <= part.size(); ++k) {
        if (k == part.size() || part[k] == u'\t') {
          w += TextExtent(part.substr(s, k - s)).cx;
          // Goes to the next stop even when already on one: with stops every 48 units, 20 becomes
          // 48 and 48 becomes 96.
          if (k < part.size()) w = (w / tabWidth + 1) * tabWidth;
          s = k + 1;
        }
      }
      return w;
    }
    return TextExtent(part).cx;
  };
  size_t pos = 0;
  // The comparison includes the end so that an empty text still yields one empty line and the
  // height that goes with it.
  while (pos <= text.size()) {
    size_t end = pos;
    if (format & DT_SINGLELINE) {
      end = text.size();
    } else {
      while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
    }
    if ((format & DT_WORDBREAK) && !(format & DT_SINGLELINE) && maxW > 0) {
      size_t s = pos;
      while (s < end) {
        // Longest prefix of [s, end) that fits, broken after a space or a wide character.
        size_t lastBreak = s, k = s;
        while (k < end) {
          size_t next = k + 1;
          if (next < end && IsPairTrailAt(text, next)) ++next;  // a pair is one character
          // At least one character is accepted even if it is wider than the line, so each line
          // makes progress and the loop ends.
          if (widthOf(s, next) > maxW && k > s) break;
          if (LineMayBreakBetween(WideCharAt(text, k), next < end ? WideCharAt(text, next) : 0))
            lastBreak = next;
          k = next;
        }
        size_t cut;
        // The cut is chosen in this order: the rest fits, the last place where a break is allowed,
        // inside the word for edit controls, and otherwise after the whole word.
        if (k >= end) cut = end;
        else if (lastBreak > s) cut = lastBreak;
        else if (format & DT_EDITCONTROL) cut = std::max(k, s + 1);
        else {
          // A word longer than the line stays whole.
          cut = k;
          while (cut < end && text[cut] != u' ') ++cut;
        }
        // Spaces at a wrapped end are left out of the line, so they do not shift centred or
        // right-aligned text; those at the end of a paragraph stay.
        size_t lineEnd = cut;
        while (lineEnd > s && text[lineEnd - 1] == u' ' && cut != end) --lineEnd;
        lines.push_back({s, lineEnd});
        s = cut;
        while (s < end && text[s] == u' ') ++s;
      }
      // An empty paragraph does not enter the loop above but still takes up a line.
      if (pos == end) lines.push_back({pos, end});
    } else {
      lines.push_back({pos, end});
    }
    if (end >= text.size()) break;
    pos = end + 1;
    // A carriage return followed by a line feed counts as one break. A break at the very end of
    // the text adds no further line, as the check below leaves the loop.
    if (text[end] == u'\r' && pos < text.size() && text[pos] == u'\n') ++pos;
    if (pos >= text.size()) break;
  }
  Integer total = Integer(lines.size()) * lineH;
  Integer top = rect.Top;
  // Vertical alignment applies to single-line text only; several lines start at the top of the
  // rectangle.
  if (format & DT_SINGLELINE) {
    if (format & DT_VCENTER) top = rect.Top + (rect.Bottom - rect.Top - lineH) / 2;
    else if (format & DT_BOTTOM) top = rect.Bottom - lineH;
  }
  // Measuring only: the right and bottom sides are set to fit the text, and nothing is drawn. Left
  // and top stay, whatever alignment is asked for.
  if (format & DT_CALCRECT) {
    Integer w = 0;
    for (auto& l : lines) w = std::max(w, widthOf(l.From, l.To));
    rect.Right = rect.Left + w;
    rect.Bottom = rect.Top + total;
    return total;
  }
  // The lines are placed by their left and top corner, so the caller's alignment is set aside and
  // put back after the loop.
  Cardinal savedAlign = SetTextAlign(TA_LEFT | TA_TOP);
  Integer y = top;
  for (auto& l : lines) {
    WideString part = text.substr(l.From, l.To - l.From);
    if ((format & DT_END_ELLIPSIS) && widthOf(l.From, l.To) > maxW) {
      WideString dots = u"...";
      // Shortens the text until it fits with the dots. If the dots alone are too wide, they are
      // drawn all the same and the clipping cuts them.
      while (!part.empty() && TextExtent(part + dots).cx > maxW) {
        part.pop_back();
        // Once the trail of a pair is gone, its lead has to go too, or half a character would
        // remain.
        if (!part.empty() && IsLeadSurrogate(part.back())) part.pop_back();
      }
      part += dots;
    }
    Integer w = TextExtent(part).cx;
    if (format & DT_EXPANDTABS) w = widthOf(l.From, l.To);
    Integer x = rect.Left;
    if (format & DT_CENTER) x = rect.Left + (maxW - w) / 2;
    else if (format & DT_RIGHT) x = rect.Right - w;
    Cardinal opts = (format & DT_NOCLIP) ? Cardinal(0) : Cardinal(ETO_CLIPPED);
    if ((format & DT_EXPANDTABS) && part.find(u'\t') != WideString::npos) {
      std::vector<Integer> dx;
      std::vector<Integer> adv;
      LogicalAdvances(part, adv);
      Integer cum = 0;
      for (size_t k = 0; k < part.size(); ++k) {
        Integer a = adv[k];
        // The advance of a tab is the distance to the next stop: at 20 with stops every 48 units
        // it is 28. This follows the rule in widthOf, so the drawn text matches the measured
        // width.
        if (part[k] == u'\t') a = (cum / tabWidth + 1) * tabWidth - cum;
        dx.push_back(a);
        cum += a;
      }
      DoExtTextOut(x, y, opts, &rect, part, dx.data());
    } else {
      DoExtTextOut(x, y, opts, &rect, part, nullptr);
    }
    for (size_t u : underlined) {
      // The positions are those of the whole text, so each line draws only the marks that fall
      // inside it.
      if (u < l.From || u >= l.To) continue;
      Integer ux = x + widthOf(l.From, u), uw = widthOf(u, u + 1);
      // The line is one logical unit high, just below the base line. Both corners are mapped and
      // sorted in the loop, since the mapping may flip an axis.
      TPoint a = LPtoDP(TPoint{ux, y + tm.tmAscent + 1}), b = LPtoDP(TPoint{ux + uw, y + tm.tmAscent + 2});
      TSpans s = Spans();
      for (Integer yy = std::min(a.Y, b.Y); yy < std::max(a.Y, b.Y); ++yy) s.Add(yy, std::min(a.X, b.X), std::max(a.X, b.X));
      ApplySpansColor(s, ColorToPixel(state_.TextColor), R2_COPYPEN);
    }
    y += lineH;
  }
  SetTextAlign(savedAlign);
  // For a single line the result runs from the top of the rectangle to the bottom of the text: in
  // a rectangle 40 high, a line of 16 centred at 12 returns 28.
  return (format & DT_SINGLELINE) ? (top - rect.Top) + lineH : total;
}

}  // namespace kx
