/*
 * Holds the base services that drawing rests on: colour conversion, the choice of font engine,
 * face and symbol mapping, and the setters of fonts, pens and brushes. Text code asks
 * GetFontEngine for an engine, and the engine makes a TFontHandle from a TFontDesc. While no
 * engine is set, the fixed-metrics one below answers with sizes worked out from the font height
 * alone. The engine settings are shared by the whole process and change under g_engineMutex.
 * TFont, TPen and TBrush call Changed() after a change, and setters such as SetColor skip it when
 * nothing differs.
 */
#include "platform/graphics/Graphics.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

const char* const SInvalidGraphic = "Invalid graphic format";
const char* const SInvalidBitmap = "Bitmap image is not valid";

namespace {

// The fixed system colour table ($00BBGGRR), indexed by the COLOR_ number.
const TColor kSysColors[] = {
    0xC0C0C0,  // 0 scroll bar
    0x808000,  // 1 background (desktop)
    0x800000,  // 2 active caption
    0x808080,  // 3 inactive caption
    0xC0C0C0,  // 4 menu
    0xFFFFFF,  // 5 window
    0x000000,  // 6 window frame
    0x000000,  // 7 menu text
    0x000000,  // 8 window text
    0xFFFFFF,  // 9 caption text
    0xC0C0C0,  // 10 active border
    0xC0C0C0,  // 11 inactive border
    0x808080,  // 12 application work space
    0x800000,  // 13 highlight
    0xFFFFFF,  // 14 highlight text
    0xC0C0C0,  // 15 button face
    0x808080,  // 16 button shadow
    0x808080,  // 17 grey text
    0x000000,  // 18 button text
    0xC0C0C0,  // 19 inactive caption text
    0xFFFFFF,  // 20 button highlight
    0x000000,  // 21 3D dark shadow
    0xC0C0C0,  // 22 3D light
    0x000000,  // 23 info text
    0xE1FFFF,  // 24 info background
    0xC0C0C0,  // 25 (unused)
    0x800000,  // 26 hot light
    0xD08410,  // 27 gradient active caption
    0xB5B5B5,  // 28 gradient inactive caption
    0xC56A31,  // 29 menu highlight
    0xD8E9EC,  // 30 menu bar
};

}  // namespace

// An index outside the table gives 0, which is black, not an error.
TColor GetSysColor(Integer index) {
  if (index < 0 || index >= Integer(sizeof kSysColors / sizeof kSysColors[0])) return 0;
  return kSysColors[index];
}

// A negative value has its top bit set and names a system colour by its low byte: 0x8000000F is
// entry 15, so it gives 0xC0C0C0. Other values come back unchanged.
TColor ColorToRGB(TColor color) {
  if (color < 0) return GetSysColor(color & 0xFF);
  return color;
}

// Swaps red and blue and sets full opacity, since a TColor is $00BBGGRR and a pixel is 0xAARRGGBB.
// For example 0xD08410 becomes 0xFF1084D0. System colours are resolved first.
uint32_t ColorToPixel(TColor color) {
  uint32_t c = uint32_t(ColorToRGB(color));
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The face compares byte for byte, so "Arial" and "arial" are different descriptions here even
// though SubstituteFontFace maps both to one face.
bool TFontDesc::operator==(const TFontDesc& o) const {
  return Face == o.Face && Height == o.Height && Weight == o.Weight && Italic == o.Italic &&
         Underline == o.Underline && StrikeOut == o.StrikeOut && Charset == o.Charset && Pitch == o.Pitch &&
         Escapement == o.Escapement;
}

// ----- fixed-metrics engine --------------------------------------------------------------------

namespace {

// A font made of plain boxes. Its measurements follow from the requested height by integer
// arithmetic, so they do not depend on which fonts are installed.
class TFixedFont : public TFontHandle {
 public:
  explicit TFixedFont(const TFontDesc& d) : desc_(d) {
    // The sign of the height is dropped, so -16 and 16 give the same font. Zero becomes 16, and
    // the cap at 10000 keeps the products below small.
    Integer h = d.Height < 0 ? -d.Height : d.Height;
    if (h == 0) h = 16;
    if (h > 10000) h = 10000;
    h_ = h;
    tm_.tmHeight = h;
    // Four fifths of the height, rounded to nearest: a height of 16 gives (64 + 2) / 5 = 13. The
    // descent is the remainder, 3, so the two always add up to the height.
    tm_.tmAscent = (4 * h + 2) / 5;
    tm_.tmDescent = h - tm_.tmAscent;
    tm_.tmAveCharWidth = (h + 1) / 2;
    tm_.tmMaxCharWidth = h;
    tm_.tmWeight = d.Weight;
    tm_.tmItalic = d.Italic;
    tm_.tmUnderlined = d.Underline;
    tm_.tmStruckOut = d.StrikeOut;
    tm_.tmCharSet = d.Charset;
  }
  const TTextMetric& Metrics() const override { return tm_; }
  // The line is at least one pixel thick and its position is zero or below. A height of 40 has a
  // descent of 8, which gives a thickness of 40 / 18 = 2 and a position of 1 - 4 = -3.
  bool UnderlineMetrics(TOutlineTextMetric& out) const override {
    out.otmsUnderscoreSize = std::max(1, h_ / 18);
    out.otmsUnderscorePosition = 1 - std::max(1, (tm_.tmDescent + 1) / 2);
    return true;
  }
  // Codes below 0x100 take half the height, rounded up, and the others the full height: at 15 that
  // is 8 and 15.
  Integer CharAdvance(char32_t ch) override { return ch < 0x100 ? (h_ + 1) / 2 : h_; }
  // Needs one position in xs for each UTF-16 unit of the text. The mask's Left is in the same
  // coordinates as xs, and its Top is the ascent above the base line, so the rows end at the base
  // line and nothing is drawn in the descent.
  void Render(const std::u16string& text, const Integer* xs, TGlyphMask& out) override {
    out = TGlyphMask();
    if (text.empty()) return;
    Integer minX = 0, maxX = 0;
    bool any = false;
    for (size_t i = 0; i < text.size(); ++i) {
      Integer a = CharAdvance(text[i]);
      Integer x0 = xs[i], x1 = xs[i] + a;
      // The first unit sets both bounds. Starting from 0 instead would stretch the mask back to
      // the origin for text that begins at, say, 500.
      if (!any) { minX = x0; maxX = x1; any = true; }
      minX = std::min(minX, x0);
      maxX = std::max(maxX, x1);
    }
    out.Left = minX;
    out.Top = -tm_.tmAscent;
    out.Width = std::max(0, maxX - minX);
    out.Height = tm_.tmAscent;
    // Above 2^24 pixels the result is an empty mask, decided before memory is taken. The product
    // is formed in 64 bits so that it cannot wrap.
    if (Int64(out.Width) * out.Height > (Int64(1) << 24)) { out.Width = out.Height = 0; return; }
    out.Coverage.assign(size_t(out.Width) * size_t(out.Height), 0);
    for (size_t i = 0; i < text.size(); ++i) {
      char16_t c = text[i];
      // Blanks draw nothing but have already widened the mask. The second half of a surrogate pair
      // is skipped too, so a pair shows as the single box of its first half.
      if (c == u' ' || c == 0xA0 || c == u'\t' || (c >= 0xDC00 && c <= 0xDFFF)) continue;
      Integer a = CharAdvance(c);
      // A box one pixel inside the advance, from one pixel below the ascent to the base line.
      for (Integer y = 1; y < out.Height; ++y)
        for (Integer x = xs[i] + 1; x < xs[i] + a - 1; ++x)
          if (x - minX >= 0 && x - minX < out.Width) out.Coverage[size_t(y) * out.Width + (x - minX)] = 255;
    }
  }
  std::string FamilyName() const override { return SubstituteFontFace(desc_.Face); }

 private:
  TFontDesc desc_;
  Integer h_ = 16;
  TTextMetric tm_;
};

class TFixedFontEngine : public TFontEngine {
 public:
  std::shared_ptr<TFontHandle> CreateFont(const TFontDesc& desc) override {
    return std::make_shared<TFixedFont>(desc);
  }
};

// Guards g_engine and g_fixed. The fixed engine is created once and stays in place, so there is an
// engine to fall back on.
std::mutex g_engineMutex;
std::shared_ptr<TFontEngine> g_engine;
std::shared_ptr<TFontEngine> g_fixedEngine = std::make_shared<TFixedFontEngine>();
bool g_fixed = false;
// The engine in use, set under the lock whenever the settings above change: every measurement
// and text asks for it, and reads it without the lock.
std::atomic<TFontEngine*> g_current{nullptr};

// Call with g_engineMutex held, as it reads both settings. The pointer is borrowed from the
// shared_ptr that owns the engine.
TFontEngine* CurrentEngine() { return g_fixed || !g_engine ? g_fixedEngine.get() : g_engine.get(); }

}  // namespace

std::shared_ptr<TFontEngine> CreateFixedMetricsFontEngine() { return std::make_shared<TFixedFontEngine>(); }

// Renders units first to last - 1 in as few calls as the coverage limit allows, handing each mask
// to piece in text order. The limit applies to the box around the text after turning it by angle,
// because a long run on a slant needs far more pixels than a level one.
void RenderInPieces(TFontHandle& font, const std::u16string& text, const Integer* xs, size_t first,
                    size_t last, Integer cell, double angle, TGlyphMask& mask,
                    const std::function<void(const TGlyphMask&)>& piece) {
  if (first >= last) return;
  // Absolute values, because the size of the turned box is the same in every quadrant.
  const double ca = std::abs(std::cos(angle)), sa = std::abs(std::sin(angle));
  const auto fits = [&](double span) {
    // The three extra cells of width leave room for the last character and for ink outside the
    // positions. With a span of 100 and a cell of 20 the box is 160 by 40: 6400 pixels when level,
    // but about 141 by 141, or 20000, at 45 degrees.
    const double w = span + 3.0 * cell, h = 2.0 * cell;
    return (w * ca + h * sa) * (w * sa + h * ca) <= double(kMaxRunCoveragePixels);
  };
  // This reads xs[last] as well, so xs must hold one position beyond the last unit. Minimum and
  // maximum are used, not the two ends, because positions may run backwards.
  const auto [lo, hi] = std::minmax_element(xs + first, xs + last + 1);
  const bool wholeFits = fits(double(*hi) - *lo);
  for (size_t from = first; from < last;) {
    // A piece starts with one unit even if that unit alone is over the limit, so each pass moves
    // forward and the loop ends.
    size_t to = wholeFits ? last : from + 1;
    // Grows the piece until the next position would break the limit. If the limit allowed a span
    // of 190, positions 0, 100, 200 and 300 would split into two pieces of two units. When the
    // whole run fits, to is already last and this loop does not run.
    for (Integer l = xs[from], h = xs[from]; to < last; ++to) {
      l = std::min(l, xs[to]);
      h = std::max(h, xs[to]);
      if (!fits(double(h) - l)) break;
    }
    // A cut between the halves of a surrogate pair would leave two broken characters, so the piece
    // takes the second half too, even if that passes the limit slightly.
    if (to < last && IsPairTrailAt(text, to)) ++to;
    // The text is cut but the positions are not shifted, so each mask's Left still counts from the
    // origin of the whole run and the pieces join up. The same mask object is refilled on each
    // pass, so piece has to use it before returning.
    font.Render(text.substr(from, to - from), xs + from, mask);
    piece(mask);
    from = to;
  }
}

// A null engine is allowed and brings back the fixed-metrics one.
void SetFontEngine(std::shared_ptr<TFontEngine> engine) {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  g_engine = std::move(engine);
  g_current.store(CurrentEngine(), std::memory_order_release);
}

// The acquire load pairs with the release stores, so a thread that sees the pointer also sees the
// engine fully built. The locked path serves calls made before any setting has stored a pointer.
// The reference does not keep the engine alive; the shared_ptr above does.
TFontEngine& GetFontEngine() {
  if (TFontEngine* engine = g_current.load(std::memory_order_acquire)) return *engine;
  std::lock_guard<std::mutex> lock(g_engineMutex);
  g_current.store(CurrentEngine(), std::memory_order_release);
  return *CurrentEngine();
}

// Leaves g_engine in place, so switching off again returns to the engine set before.
void SetFixedMetricsFonts(bool on) {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  g_fixed = on;
  g_current.store(CurrentEngine(), std::memory_order_release);
}

// Also true when nothing was switched on but no engine has been set, since the fixed metrics are
// in use then too.
bool GetFixedMetricsFonts() {
  std::lock_guard<std::mutex> lock(g_engineMutex);
  return g_fixed || !g_engine;
}

// ----- face substitution -----------------------------------------------------------------------

namespace {

std::string LowerAscii(const std::string& s) {
  std::string r = s;
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return r;
}

// From is compared with a normalised key, so a new entry must be written with lower-case ASCII
// letters, no trailing blank and no leading "@", or it will not match.
struct FaceSub {
  const char* From;
  const char* To;
};
const FaceSub kFaceSubs[] = {
    {"宋体", "AR PL UMing CN"},          {"新宋体", "AR PL UMing CN"},
    {"simsun", "AR PL UMing CN"},        {"nsimsun", "AR PL UMing CN"},
    {"仿宋", "AR PL UMing CN"},          {"仿宋_gb2312", "AR PL UMing CN"},
    {"fangsong", "AR PL UMing CN"},      {"宋体-方正超大字符集", "AR PL UMing CN"},
    {"黑体", "WenQuanYi Micro Hei"},     {"simhei", "WenQuanYi Micro Hei"},
    {"微软雅黑", "WenQuanYi Micro Hei"}, {"microsoft yahei", "WenQuanYi Micro Hei"},
    {"幼圆", "WenQuanYi Micro Hei"},     {"楷体", "AR PL UKai CN"},
    {"楷体_gb2312", "AR PL UKai CN"},    {"kaiti", "AR PL UKai CN"},
    {"隶书", "AR PL UKai CN"},           {"arial", "Liberation Sans"},
    {"helvetica", "Liberation Sans"},    {"ms sans serif", "Liberation Sans"},
    {"microsoft sans serif", "Liberation Sans"}, {"tahoma", "Liberation Sans"},
    {"verdana", "Liberation Sans"},      {"system", "Liberation Sans"},
    {"arial narrow", "Liberation Sans Narrow"}, {"times new roman", "Liberation Serif"},
    {"times", "Liberation Serif"},       {"ms serif", "Liberation Serif"},
    {"courier new", "Liberation Mono"},  {"courier", "Liberation Mono"},
    {"fixedsys", "Liberation Mono"},     {"symbol", "DejaVu Sans"},
    {"wingdings", "DejaVu Sans"},        {"wingdings 2", "DejaVu Sans"},
};

}  // namespace

// The limit counts characters, not bytes, so a double-byte character is not cut in half. The final
// min covers a name that ends in a lead byte, whose stated length would run past the end.
std::string LimitFaceName(std::string_view face) {
  size_t end = 0;
  for (Integer n = 0; n < kMaxFaceNameLength && end < face.size(); ++n)
    end += size_t(AnsiCharLength(face, end));
  return std::string(face.substr(0, std::min(end, face.size())));
}

// Here the limit counts UTF-16 units, unlike LimitFaceName.
std::u16string LimitFaceNameW(std::u16string_view face) {
  size_t end = std::min(face.size(), size_t(kMaxFaceNameLength));
  // If the cut falls inside a surrogate pair, the first half is dropped as well, leaving the name
  // one unit shorter.
  if (end < face.size() && face[end - 1] >= 0xD800 && face[end - 1] < 0xDC00) --end;
  return std::u16string(face.substr(0, end));
}

// Works on a normalised key: "Arial " becomes "arial" and gives "Liberation Sans". A name that is
// empty or all blanks gets the default face.
std::string SubstituteFontFace(const std::string& face) {
  std::string key = LowerAscii(face);
  while (!key.empty() && key.back() == ' ') key.pop_back();
  if (!key.empty() && key[0] == '@') key.erase(0, 1);  // vertical-writing face names
  for (const auto& s : kFaceSubs)
    if (key == s.From) return s.To;
  if (key.empty()) return "AR PL UMing CN";
  // An unknown face goes back exactly as it was passed, with its case, blanks and any "@" intact,
  // not as the normalised key.
  return face;
}

// ----- symbol fonts ----------------------------------------------------------------------------

namespace {

// Symbol: codes $20..$FF to Unicode (0: unchanged).
const char16_t kSymbol[224] = {
    // 0x20
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B,
    0x002C, 0x2212, 0x002E, 0x002F,
    // 0x30
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 0x40
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
    0x039B, 0x039C, 0x039D, 0x039F,
    // 0x50
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 0x60
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x03BC, 0x03BD, 0x03BF,
    // 0x70
    0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C, 0,
    // 0x80
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x90
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0xA0
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193,
    // 0xB0
    0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5,
    // 0xC0
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209,
    // 0xD0
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 0xE0
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3,
    0x23A7, 0x23A8, 0x23A9, 0x23AA,
    // 0xF0
    0, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD, 0,
};

// One font code and its Unicode character. The tables are searched from the start, so the first
// entry for a code wins.
struct SymPair {
  Byte Code;
  char32_t Uni;
};
// The Wingdings characters documents use: hands, marks, boxes, check marks, arrows, numbers.
const SymPair kWingdings[] = {
    {0x21, 0x270F}, {0x22, 0x2702}, {0x23, 0x2701}, {0x28, 0x260E}, {0x29, 0x2706}, {0x2A, 0x2709},
    {0x36, 0x231B}, {0x37, 0x2328}, {0x41, 0x270C}, {0x45, 0x261C}, {0x46, 0x261E}, {0x47, 0x261D},
    {0x48, 0x261F}, {0x4A, 0x263A}, {0x4C, 0x2639}, {0x4E, 0x2620}, {0x51, 0x2708}, {0x52, 0x263C},
    {0x54, 0x2744}, {0x56, 0x271E}, {0x58, 0x2720}, {0x59, 0x2721}, {0x5A, 0x262A}, {0x5B, 0x262F},
    {0x5D, 0x2638}, {0x5E, 0x2648}, {0x5F, 0x2649}, {0x60, 0x264A}, {0x61, 0x264B}, {0x62, 0x264C},
    {0x63, 0x264D}, {0x64, 0x264E}, {0x65, 0x264F}, {0x66, 0x2650}, {0x67, 0x2651}, {0x68, 0x2652},
    {0x69, 0x2653}, {0x6C, 0x25CF}, {0x6D, 0x274D}, {0x6E, 0x25A0}, {0x6F, 0x25A1}, {0x71, 0x2751},
    {0x72, 0x2752}, {0x73, 0x2B27}, {0x74, 0x29EB}, {0x75, 0x25C6}, {0x76, 0x2756}, {0x77, 0x2B25},
    {0x78, 0x2327}, {0x7A, 0x2318}, {0x7B, 0x2740}, {0x7C, 0x273F}, {0x7D, 0x275D}, {0x7E, 0x275E},
    {0x80, 0x24EA}, {0x81, 0x2460}, {0x82, 0x2461}, {0x83, 0x2462}, {0x84, 0x2463}, {0x85, 0x2464},
    {0x86, 0x2465}, {0x87, 0x2466}, {0x88, 0x2467}, {0x89, 0x2468}, {0x8A, 0x2469}, {0x8B, 0x24FF},
    {0x8C, 0x2776}, {0x8D, 0x2777}, {0x8E, 0x2778}, {0x8F, 0x2779}, {0x90, 0x277A}, {0x91, 0x277B},
    {0x92, 0x277C}, {0x93, 0x277D}, {0x94, 0x277E}, {0x95, 0x277F}, {0x9F, 0x2022}, {0xA1, 0x25CB},
    {0xA4, 0x25C9}, {0xA7, 0x25AA}, {0xA8, 0x25FB}, {0xAB, 0x2605}, {0xD5, 0x232B}, {0xD6, 0x2326},
    {0xD8, 0x27A2}, {0xDF, 0x2190}, {0xE0, 0x2192}, {0xE1, 0x2191}, {0xE2, 0x2193}, {0xE8, 0x2794},
    {0xEF, 0x21E6}, {0xF0, 0x21E8}, {0xF1, 0x21E7}, {0xF2, 0x21E9}, {0xFB, 0x2717}, {0xFC, 0x2713},
    {0xFD, 0x2612}, {0xFE, 0x2611},
};
// Several codes share one character here, for example 0x51, 0x53 and 0x54, so the mapping cannot
// be reversed.
const SymPair kWingdings2[] = {
    {0x4F, 0x2717}, {0x50, 0x2713}, {0x51, 0x2612}, {0x52, 0x2611}, {0x53, 0x2612}, {0x54, 0x2612},
    {0x97, 0x25CF}, {0x98, 0x25CF}, {0x99, 0x25CB}, {0xA2, 0x25A0}, {0xA3, 0x25A1}, {0xF0, 0x25A0},
    {0xF8, 0x203B},
};

// The dingbats font's characters: Unicode's Dingbats block follows its order, except where a
// character had a place before the block (the telephone, the pointing hands, the star, shapes,
// card suits, arrows and circled digits).
char32_t DingbatToUnicode(char32_t code) {
  // These cases must come before the ranges below. Some lie inside a range, such as 0x48, which
  // would otherwise become 0x2728; others, such as 0xA8 to 0xAB, fill gaps between ranges.
  switch (code) {
    case 0x25: return 0x260E;
    case 0x2A: return 0x261B;
    case 0x2B: return 0x261E;
    case 0x48: return 0x2605;
    case 0x6C: return 0x25CF;
    case 0x6E: return 0x25A0;
    case 0x73: return 0x25B2;
    case 0x74: return 0x25BC;
    case 0x75: return 0x25C6;
    case 0x77: return 0x25D7;
    case 0xA8: return 0x2663;
    case 0xA9: return 0x2666;
    case 0xAA: return 0x2665;
    case 0xAB: return 0x2660;
    case 0xD5: return 0x2192;
    case 0xD6: return 0x2194;
    case 0xD7: return 0x2195;
    default: break;
  }
  // Each range is a fixed offset: 0x34 gives 0x2714, 0xAC gives 0x2460 and 0xC0 gives 0x2776 + 10
  // = 0x2780.
  if (code >= 0x21 && code <= 0x7E) return 0x2700 + (code - 0x20);
  if (code >= 0xA1 && code <= 0xA7) return 0x2761 + (code - 0xA1);
  if (code >= 0xAC && code <= 0xB5) return 0x2460 + (code - 0xAC);
  if (code >= 0xB6 && code <= 0xD4) return 0x2776 + (code - 0xB6);
  if (code >= 0xD8 && code <= 0xEF) return 0x2798 + (code - 0xD8);
  if (code >= 0xF1 && code <= 0xFE) return 0x27B1 + (code - 0xF1);
  // Codes in no range, such as 0x20 and 0xF0, stay as they are.
  return code;
}

}  // namespace

TSymbolFont SymbolFontOf(std::string_view face, Byte charset) {
  // Faces compare as names do, ASCII case aside (no copy: a face is asked about for every run
  // measured and every item written).
  if (SameText(face, "symbol")) return TSymbolFont::Symbol;
  if (SameText(face, "wingdings")) return TSymbolFont::Wingdings;
  if (SameText(face, "wingdings 2")) return TSymbolFont::Wingdings2;
  if (SameText(face, "monotype sorts") || SameText(face, "zapf dingbats") || SameText(face, "zapfdingbats") ||
      SameText(face, "itc zapf dingbats"))
    return TSymbolFont::Dingbats;
  (void)charset;
  // The charset plays no part in the answer: another face gives None even with SYMBOL_CHARSET.
  // Code that cares about that charset tests it separately, as TakesBytes does in CanvasAnsi.cpp.
  return TSymbolFont::None;
}

// Accepts a character either as the plain font code or in the 0xF020 to 0xF0FF form that
// AnsiToWideForFont produces. In Symbol, 0xB7 and 0xF0B7 both give 0x2022, the bullet. Anything
// else is ordinary text and is returned untouched.
char32_t MapSymbolChar(TSymbolFont font, char32_t ch) {
  if (font == TSymbolFont::None) return ch;
  char32_t code = ch;
  if (code >= 0xF020 && code <= 0xF0FF) code -= 0xF000;
  if (code < 0x20 || code > 0xFF) return ch;
  if (font == TSymbolFont::Symbol) {
    char16_t u = kSymbol[code - 0x20];
    // A zero entry returns the reduced code, not the input: 0xF07F becomes 0x7F.
    return u ? u : code;
  }
  if (font == TSymbolFont::Dingbats) return DingbatToUnicode(code);
  const SymPair* b = font == TSymbolFont::Wingdings ? kWingdings : kWingdings2;
  size_t n = font == TSymbolFont::Wingdings ? sizeof kWingdings / sizeof *kWingdings
                                            : sizeof kWingdings2 / sizeof *kWingdings2;
  for (size_t i = 0; i < n; ++i)
    if (b[i].Code == code) return b[i].Uni;
  // A code the table lacks falls back to its plain value, so 0xF024 in Wingdings shows as 0x24.
  return code;
}

// Replaces unit for unit, so the result has the same length as the input and positions or advances
// kept by index still fit.
std::u16string MapSymbolText(TSymbolFont font, const std::u16string& text) {
  if (font == TSymbolFont::None) return text;
  std::u16string r = text;
  for (auto& c : r) {
    char32_t m = MapSymbolChar(font, c);
    // One unit cannot hold a character above 0xFFFF, so such a table entry would show as a hollow
    // square. The present tables have none.
    c = m <= 0xFFFF ? char16_t(m) : char16_t(0x25A1);
  }
  return r;
}

// ----- TFont, TPen, TBrush ---------------------------------------------------------------------

void TFont::Assign(const TFont& s) {
  name_ = s.name_;
  height_ = s.height_;
  charset_ = s.charset_;
  color_ = s.color_;
  style_ = s.style_;
  pitch_ = s.pitch_;
  orientation_ = s.orientation_;
  // Copied along with the height, because GetSize needs both to report the same point size for the
  // copy.
  PixelsPerInch = s.PixelsPerInch;
  Changed();
}

void TFont::SetName(const std::string& v) {
  // An empty name is ignored and the font keeps its current face.
  if (v.empty() || v == name_) return;
  name_ = v;
  Changed();
}
void TFont::SetHeight(Integer v) {
  if (v == height_) return;
  height_ = v;
  Changed();
}
// Height and size have opposite signs: at 96 pixels per inch a height of -16 is a size of 12, and
// a positive height reads as a negative size.
Integer TFont::GetSize() const { return -MulDiv(height_, 72, PixelsPerInch); }
// Stores only the height, worked out with the current PixelsPerInch, so set that first; changing
// it later alters what GetSize returns but not the height.
void TFont::SetSize(Integer v) { SetHeight(-MulDiv(v, PixelsPerInch, 72)); }
void TFont::SetCharset(TFontCharset v) {
  if (v == charset_) return;
  charset_ = v;
  Changed();
}
void TFont::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}
void TFont::SetStyle(TFontStyles v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TFont::SetPitch(TFontPitch v) {
  if (v == pitch_) return;
  pitch_ = v;
  Changed();
}
void TFont::SetOrientation(Integer v) {
  if (v == orientation_) return;
  orientation_ = v;
  Changed();
}
// PixelsPerInch is left out, so two fonts that differ only there are equal although GetSize may
// differ between them.
bool TFont::operator==(const TFont& o) const {
  return name_ == o.name_ && height_ == o.height_ && charset_ == o.charset_ && color_ == o.color_ &&
         style_ == o.style_ && pitch_ == o.pitch_ && orientation_ == o.orientation_;
}

// The pen mode's number is the index into the table, so the entries must stay in the order of
// TPenMode. A value past pmNotXor draws as a plain copy pen.
Integer PenModeToRop2(TPenMode mode) {
  static const Integer kMap[] = {R2_BLACK,       R2_WHITE,      R2_NOP,         R2_NOT,
                                 R2_COPYPEN,     R2_NOTCOPYPEN, R2_MERGEPENNOT, R2_MASKPENNOT,
                                 R2_MERGENOTPEN, R2_MASKNOTPEN, R2_MERGEPEN,    R2_NOTMERGEPEN,
                                 R2_MASKPEN,     R2_NOTMASKPEN, R2_XORPEN,      R2_NOTXORPEN};
  return mode <= pmNotXor ? kMap[mode] : R2_COPYPEN;
}

void TPen::Assign(const TPen& s) {
  color_ = s.color_;
  width_ = s.width_;
  style_ = s.style_;
  mode_ = s.mode_;
  geometric_ = s.geometric_;
  endCap_ = s.endCap_;
  join_ = s.join_;
  Changed();
}
void TPen::SetColor(TColor v) {
  if (v == color_) return;
  color_ = v;
  Changed();
}
void TPen::SetWidth(Integer v) {
  // Clamped before the comparison, so a negative width on a pen already at 0 counts as no change.
  if (v < 0) v = 0;
  if (v == width_) return;
  width_ = v;
  Changed();
}
void TPen::SetStyle(TPenStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
void TPen::SetMode(TPenMode v) {
  if (v == mode_) return;
  mode_ = v;
  Changed();
}
// Switching off resets cap and join to round and ignores the arguments. Otherwise two
// non-geometric pens could compare unequal over settings that were left behind. Changed() is
// called even when nothing differs.
void TPen::SetGeometric(bool on, TPenEndCap cap, TPenJoin join) {
  geometric_ = on;
  endCap_ = on ? cap : pecRound;
  join_ = on ? join : pjRound;
  Changed();
}
bool TPen::operator==(const TPen& o) const {
  return color_ == o.color_ && width_ == o.width_ && style_ == o.style_ && mode_ == o.mode_ &&
         geometric_ == o.geometric_ && endCap_ == o.endCap_ && join_ == o.join_;
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;
void TBrush::Assign(const TBrush& s) {
  color_ = s.color_;
  style_ = s.style_;
  // Both brushes now share one bitmap object, which is why a brush equals its copy.
  bitmap_ = s.bitmap_;
  Changed();
}
// Giving a clear brush a colour makes it solid, even if the colour is the one it already had. To
// end with a clear brush, set the style after the colour.
void TBrush::SetColor(TColor v) {
  if (v == color_ && style_ != bsClear) return;
  color_ = v;
  if (style_ == bsClear) style_ = bsSolid;
  Changed();
}
void TBrush::SetStyle(TBrushStyle v) {
  if (v == style_) return;
  style_ = v;
  Changed();
}
// The brush fills a bitmap object of its own and does not keep the caller's pointer, which stays
// the caller's to free. A null or empty bitmap removes the current one; colour and style are not
// touched.
void TBrush::SetBitmap(const TBitmap* bitmap) {
  if (bitmap && !bitmap->Empty()) {
    auto copy = std::make_shared<TBitmap>();
    copy->Assign(bitmap);
    bitmap_ = copy;
  } else {
    bitmap_.reset();
  }
  Changed();
}
// Bitmaps compare by object, not by pixels: two brushes given the same picture through separate
// SetBitmap calls are unequal.
bool TBrush::operator==(const TBrush& o) const {
  return color_ == o.color_ && style_ == o.style_ && bitmap_ == o.bitmap_;
}

}  // namespace kx
