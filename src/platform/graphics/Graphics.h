#pragma once
// Colours, fonts, pens and brushes of the framework's graphics layer.
//
// TColor is $00BBGGRR; system colours are $FF000000 | index and resolve through one fixed table
// (ColorToRGB). Pixels of surfaces are 0xAARRGGBB words (the 32-bit order of the toolkit's images).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

KX_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
KX_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

// A picture whose data reads but whose size is beyond what the graphic classes hold (nor could be
// scaled down to it): the importers name it with its size.
class EGraphicTooLarge : public EInvalidGraphic {
 public:
  EGraphicTooLarge(Int64 width, Int64 height, const std::string& message)
      : EInvalidGraphic(message), Width(width), Height(height) {}
  Int64 Width, Height;
};

// Messages of the graphic readers.
extern const char* const SInvalidGraphic;     // "Invalid graphic format"
extern const char* const SInvalidBitmap;      // "Bitmap image is not valid"

using TColor = Integer;

constexpr TColor MakeColor(uint32_t v) { return static_cast<TColor>(static_cast<int64_t>(v) - ((v & 0x80000000u) ? 0x100000000LL : 0)); }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor clSystemColor = MakeColor(0xFF000000u);
constexpr TColor clScrollBar = MakeColor(0xFF000000u);
constexpr TColor clBackground = MakeColor(0xFF000001u);
constexpr TColor clActiveCaption = MakeColor(0xFF000002u);
constexpr TColor clInactiveCaption = MakeColor(0xFF000003u);
constexpr TColor clMenu = MakeColor(0xFF000004u);
constexpr TColor clWindow = MakeColor(0xFF000005u);
constexpr TColor clWindowFrame = MakeColor(0xFF000006u);
constexpr TColor clMenuText = MakeColor(0xFF000007u);
constexpr TColor clWindowText = MakeColor(0xFF000008u);
constexpr TColor clCaptionText = MakeColor(0xFF000009u);
constexpr TColor clActiveBorder = MakeColor(0xFF00000Au);
constexpr TColor clInactiveBorder = MakeColor(0xFF00000Bu);
constexpr TColor clAppWorkSpace = MakeColor(0xFF00000Cu);
constexpr TColor clHighlight = MakeColor(0xFF00000Du);
constexpr TColor clHighlightText = MakeColor(0xFF00000Eu);
constexpr TColor clBtnFace = MakeColor(0xFF00000Fu);
constexpr TColor clBtnShadow = MakeColor(0xFF000010u);
constexpr TColor clGrayText = MakeColor(0xFF000011u);
constexpr TColor clBtnText = MakeColor(0xFF000012u);
constexpr TColor clInactiveCaptionText = MakeColor(0xFF000013u);
constexpr TColor clBtnHighlight = MakeColor(0xFF000014u);
constexpr TColor cl3DDkShadow = MakeColor(0xFF000015u);
constexpr TColor cl3DLight = MakeColor(0xFF000016u);
constexpr TColor clInfoText = MakeColor(0xFF000017u);
constexpr TColor clInfoBk = MakeColor(0xFF000018u);
constexpr TColor clHotLight = MakeColor(0xFF00001Au);
constexpr TColor clGradientActiveCaption = MakeColor(0xFF00001Bu);
constexpr TColor clGradientInactiveCaption = MakeColor(0xFF00001Cu);
constexpr TColor clMenuHighlight = MakeColor(0xFF00001Du);
constexpr TColor clMenuBar = MakeColor(0xFF00001Eu);

// The fixed system colour table: index -> $00BBGGRR. Indices past the table give black.
TColor GetSysColor(Integer index);
// A system colour becomes its RGB value from the table; any other colour is returned unchanged.
TColor ColorToRGB(TColor color);
inline Byte GetRValue(TColor c) { return Byte(c); }
inline Byte GetGValue(TColor c) { return Byte(c >> 8); }
inline Byte GetBValue(TColor c) { return Byte(c >> 16); }
inline TColor RGB(Byte r, Byte g, Byte b) { return TColor(r | (g << 8) | (b << 16)); }
// $00BBGGRR (system colours resolved, the high byte dropped) to an opaque 0xAARRGGBB pixel, and back.
uint32_t ColorToPixel(TColor color);
inline TColor PixelToColor(uint32_t p) { return TColor(((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16)); }

// ----- fonts -----------------------------------------------------------------------------------

enum : Byte {
  ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SYMBOL_CHARSET = 2, MAC_CHARSET = 77, SHIFTJIS_CHARSET = 128,
  HANGEUL_CHARSET = 129, JOHAB_CHARSET = 130, GB2312_CHARSET = 134, CHINESEBIG5_CHARSET = 136,
  GREEK_CHARSET = 161, TURKISH_CHARSET = 162, VIETNAMESE_CHARSET = 163, HEBREW_CHARSET = 177,
  ARABIC_CHARSET = 178, BALTIC_CHARSET = 186, RUSSIAN_CHARSET = 204, THAI_CHARSET = 222,
  EASTEUROPE_CHARSET = 238, OEM_CHARSET = 255
};
using TFontCharset = Byte;

// TFontStyles as a bit set.
using TFontStyles = Byte;
enum : Byte { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
enum TFontPitch : Byte { fpDefault, fpVariable, fpFixed };

enum : Integer { FW_NORMAL = 400, FW_BOLD = 700 };

// GDI's TEXTMETRIC fields that the system reads, in logical units of the canvas.
struct TTextMetric {
  Integer tmHeight = 0;
  Integer tmAscent = 0;
  Integer tmDescent = 0;
  Integer tmInternalLeading = 0;
  Integer tmExternalLeading = 0;
  Integer tmAveCharWidth = 0;
  Integer tmMaxCharWidth = 0;
  Integer tmWeight = FW_NORMAL;
  Integer tmOverhang = 0;
  Byte tmItalic = 0;
  Byte tmUnderlined = 0;
  Byte tmStruckOut = 0;
  Byte tmPitchAndFamily = 0;
  Byte tmCharSet = DEFAULT_CHARSET;
};

// The underline fields of GDI's OUTLINETEXTMETRIC: the position is the distance of the
// underline's top above the base line (negative below it), the size its thickness.
struct TOutlineTextMetric {
  Integer otmsUnderscoreSize = 0;
  Integer otmsUnderscorePosition = 0;
};

// A font request in device pixels (what a LOGFONT holds once the canvas has mapped it).
struct TFontDesc {
  std::string Face;        // the face asked for (UTF-8), before substitution
  Integer Height = -13;    // negative: em height; positive: cell height (ascent + descent)
  Integer Weight = FW_NORMAL;
  bool Italic = false;
  bool Underline = false;
  bool StrikeOut = false;
  Byte Charset = DEFAULT_CHARSET;
  TFontPitch Pitch = fpDefault;
  Integer Escapement = 0;  // tenths of a degree, counter-clockwise
  bool operator==(const TFontDesc& o) const;
};

// A glyph coverage image: Width x Height bytes (0 none .. 255 full), placed with its top-left at
// (Left, Top) relative to the text origin on the base line.
struct TGlyphMask {
  Integer Left = 0;
  Integer Top = 0;
  Integer Width = 0;
  Integer Height = 0;
  std::basic_string<Byte> Coverage;
};

// The most pixels of coverage a font renders for several characters at once: a longer run
// renders nothing, so the canvas hands a run of large type over in pieces within it.
constexpr Int64 kMaxRunCoveragePixels = Int64(1) << 24;

// A realised font: metrics and advances in device pixels, and rendering of a run of text.
class TFontHandle {
 public:
  virtual ~TFontHandle() = default;
  virtual const TTextMetric& Metrics() const = 0;
  // The underline position and thickness in device pixels; false when the font has none.
  virtual bool UnderlineMetrics(TOutlineTextMetric& out) const = 0;
  // Advance of one character (a UTF-32 code point), in device pixels.
  virtual Integer CharAdvance(char32_t ch) = 0;
  // Coverage of the text's characters drawn with their pen positions Xs (relative to the origin,
  // one per UTF-16 unit; trail units of surrogate pairs are ignored); nothing for several
  // characters whose coverage passes kMaxRunCoveragePixels.
  virtual void Render(const std::u16string& text, const Integer* xs, TGlyphMask& out) = 0;
  // The family actually used for the request (after substitution and the toolkit's matching).
  virtual std::string FamilyName() const = 0;
};

// Renders Text (Xs: its pen positions relative to the origin, one per UTF-16 unit and one past
// the end) from unit First to Last in pieces of characters whose coverage, a cell height (Cell)
// around their cells turned by Angle (radians), stays within kMaxRunCoveragePixels: all at once
// when that fits (ordinary text: one check of the whole span), else pieces down to one character,
// a surrogate pair kept whole. Piece is called with Mask holding each piece's coverage, placed
// relative to the same origin.
void RenderInPieces(TFontHandle& font, const std::u16string& text, const Integer* xs, size_t first,
                    size_t last, Integer cell, double angle, TGlyphMask& mask,
                    const std::function<void(const TGlyphMask&)>& piece);

// Makes font handles. The default engine is the fixed-metrics one; the Qt backend installs the
// engine of real fonts (InitQtGraphicsBackend).
class TFontEngine {
 public:
  virtual ~TFontEngine() = default;
  virtual std::shared_ptr<TFontHandle> CreateFont(const TFontDesc& desc) = 0;
};

void SetFontEngine(std::shared_ptr<TFontEngine> engine);
// The installed engine; the fixed-metrics engine while fixed metrics are switched on or no other
// engine is installed.
TFontEngine& GetFontEngine();
// Fixed-metrics fonts for tests: em height H = |Height| (cell height for positive heights),
// ascent = (4H + 2) div 5, descent = H - ascent, no leading; a character below U+0100 advances
// (H + 1) div 2, any other H; the underline is max(1, H div 18) thick with its top
// max(1, (descent + 1) div 2) - 1 below the base line. Bold and italic change nothing. Glyphs are
// drawn as solid boxes.
void SetFixedMetricsFonts(bool on);
bool GetFixedMetricsFonts();
std::shared_ptr<TFontEngine> CreateFixedMetricsFontEngine();

// Face substitution: the Windows face names the documents use to faces installed here ("宋体"
// to AR PL UMing, "黑体" to WenQuanYi Micro Hei, Arial to Liberation Sans, ...). Unknown names are
// returned unchanged.
std::string SubstituteFontFace(const std::string& face);
// A face name holds at most 31 characters (the face field of a logical font, with the end of
// the name in the 32nd): where a face name is read from a file it is cut to that, so that no
// longer name reaches the fonts. Characters are counted in the ANSI code page (a double-byte
// character is one, and is never split).
constexpr Integer kMaxFaceNameLength = 31;
std::string LimitFaceName(std::string_view face);
// The same for a whole name: at most 31 UTF-16 units, a surrogate pair never split.
std::u16string LimitFaceNameW(std::u16string_view face);
// The symbol fonts (Symbol, Wingdings, Wingdings 2, and the dingbats of Monotype Sorts or Zapf
// Dingbats): their characters are mapped to Unicode and drawn with a general face.
enum class TSymbolFont { None, Symbol, Wingdings, Wingdings2, Dingbats };
TSymbolFont SymbolFontOf(std::string_view face, Byte charset);
// Maps the characters of a symbol font (codes $20..$FF, or the private-use $F020..$F0FF form) to
// Unicode; other characters stay.
std::u16string MapSymbolText(TSymbolFont font, const std::u16string& text);
char32_t MapSymbolChar(TSymbolFont font, char32_t ch);
// The UTF-16 text of ANSI text in a font: a symbol font's bytes are its own characters (its
// private-use form $F020..$F0FF, which drawing maps through the font's table); another font with
// the symbol charset takes the bytes as they are; any other font reads the code page (936 when
// 0 is given).
std::u16string AnsiToWideForFont(const std::string& face, Byte charset, std::string_view ansi,
                                 Integer codePage = 0);

class TGraphicsObject {
 public:
  virtual ~TGraphicsObject() = default;
  std::function<void(TGraphicsObject* sender)> OnChange;

 protected:
  void Changed() { if (OnChange) OnChange(this); }
};

class TFont : public TGraphicsObject {
 public:
  TFont() = default;
  void Assign(const TFont& source);

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& v);
  Integer GetHeight() const { return height_; }
  void SetHeight(Integer v);
  // Size in points: -MulDiv(Height, 72, PixelsPerInch) for negative heights.
  Integer GetSize() const;
  void SetSize(Integer v);
  TFontCharset GetCharset() const { return charset_; }
  void SetCharset(TFontCharset v);
  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  TFontStyles GetStyle() const { return style_; }
  void SetStyle(TFontStyles v);
  TFontPitch GetPitch() const { return pitch_; }
  void SetPitch(TFontPitch v);
  // Escapement and orientation, tenths of a degree.
  Integer GetOrientation() const { return orientation_; }
  void SetOrientation(Integer v);
  Integer PixelsPerInch = 96;

  bool operator==(const TFont& o) const;

 private:
  std::string name_ = "MS Sans Serif";
  Integer height_ = -11;
  TFontCharset charset_ = DEFAULT_CHARSET;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
  TFontPitch pitch_ = fpDefault;
  Integer orientation_ = 0;
};

enum TPenStyle : Byte { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
enum TPenMode : Byte {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TPenEndCap : Byte { pecRound, pecSquare, pecFlat };
enum TPenJoin : Byte { pjRound, pjBevel, pjMiter };

// Binary raster operations (SetROP2).
enum : Integer {
  R2_BLACK = 1, R2_NOTMERGEPEN = 2, R2_MASKNOTPEN = 3, R2_NOTCOPYPEN = 4, R2_MASKPENNOT = 5,
  R2_NOT = 6, R2_XORPEN = 7, R2_NOTMASKPEN = 8, R2_MASKPEN = 9, R2_NOTXORPEN = 10, R2_NOP = 11,
  R2_MERGENOTPEN = 12, R2_COPYPEN = 13, R2_MERGEPENNOT = 14, R2_MERGEPEN = 15, R2_WHITE = 16
};
Integer PenModeToRop2(TPenMode mode);

class TPen : public TGraphicsObject {
 public:
  void Assign(const TPen& source);
  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer v);
  TPenStyle GetStyle() const { return style_; }
  void SetStyle(TPenStyle v);
  TPenMode GetMode() const { return mode_; }
  void SetMode(TPenMode v);
  // A geometric pen (ExtCreatePen with PS_GEOMETRIC): caps and joins as given; a cosmetic pen
  // wider than 1 has round caps and joins.
  bool GetGeometric() const { return geometric_; }
  TPenEndCap GetEndCap() const { return endCap_; }
  TPenJoin GetJoin() const { return join_; }
  void SetGeometric(bool on, TPenEndCap cap = pecFlat, TPenJoin join = pjMiter);
  bool operator==(const TPen& o) const;

 private:
  TColor color_ = clBlack;
  Integer width_ = 1;
  TPenStyle style_ = psSolid;
  TPenMode mode_ = pmCopy;
  bool geometric_ = false;
  TPenEndCap endCap_ = pecRound;
  TPenJoin join_ = pjRound;
};

class TBitmap;

enum TBrushStyle : Byte {
  bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross
};

class TBrush : public TGraphicsObject {
 public:
  TBrush();
  ~TBrush() override;
  void Assign(const TBrush& source);
  TColor GetColor() const { return color_; }
  void SetColor(TColor v);
  TBrushStyle GetStyle() const { return style_; }
  void SetStyle(TBrushStyle v);
  // A pattern brush: the bitmap (copied) tiles the fill from the canvas's brush origin. Nil clears.
  TBitmap* GetBitmap() const { return bitmap_.get(); }
  void SetBitmap(const TBitmap* bitmap);
  bool operator==(const TBrush& o) const;

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = bsSolid;
  std::shared_ptr<TBitmap> bitmap_;
};

}  // namespace kx
