#pragma once
// Random documents for the trip tests. A document is a tree of blocks (paragraphs of styled runs,
// list paragraphs, pictures, tables whose cells hold paragraphs and tables) under a page setup,
// made by a menu of shapes from a seed or from the bytes of a fuzz input. It renders as RTF, the
// form our readers take in from outside, and as a short readable text, which a failing trip
// prints; Shrink makes a failing document smaller while it still fails.
//
// A shape is a name and a routine that appends blocks (TTripShapes). A new shape is one entry of
// that list: the document records the names of the shapes it was made of, so that a check can be
// told which shapes a fault may come from.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CodePoints.h"
#include "LargePictures.h"
#include "WorldTransformEmf.h"
#include "platform/graphics/Printer.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {

// The text of the paragraph that stands between two tables the generator wants one after the
// other: RTF cannot say that, so the trip harness deletes this paragraph after the first read.
inline const char* TripJoinMark() { return "[joined]"; }
// The mark as the RTF holds it: in a size no run has and a spacing after no paragraph has, so
// that its text and paragraph styles are its own and go with it. A style the mark shared with
// later text would, once the mark is gone, stand in the style sheet before styles the text uses
// earlier, which no reading of that document gives.
inline std::string TripJoinMarkRtf() { return std::string("\\sa15{\\fs2 ") + TripJoinMark() + "}"; }
// The paragraph that stands for a site plan, which RTF cannot carry: an empty one with a spacing
// before it of 15 twips (one pixel), which no other paragraph has; the trip harness puts the
// drawing in it after the first read.
inline int TripSitePlanSpacing() { return 15; }

// A source of random numbers: from a seed, or from the bytes of a fuzz input (each byte a choice,
// so that a mutated byte changes one choice), then from a generator seeded by those bytes.
class TTripRandom {
 public:
  explicit TTripRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  TTripRandom(const uint8_t* data, size_t size) : bytes_(reinterpret_cast<const char*>(data), size) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 1099511628211ull;
    state_ = h | 1;
  }
  int Choose(int n) {
    if (n <= 1) return 0;
    if (used_ < bytes_.size()) return int(uint8_t(bytes_[used_++]) % unsigned(n));
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return int(state_ % uint64_t(n));
  }
  bool OneIn(int n) { return Choose(n) == 0; }
  template <class T>
  const T& Pick(const std::vector<T>& v) { return v[size_t(Choose(int(v.size())))]; }

 private:
  std::string bytes_;
  size_t used_ = 0;
  uint64_t state_ = 1;
};

struct TTripRun {
  std::string Text;  // UTF-8
  int Font = 0;      // index in the font table of TripFonts()
  int HalfPoints = 0;  // 0: the default size
  bool Bold = false, Italic = false, Underline = false;
  int Color = 0;     // 0: the default, else an entry of the colour table
  std::string Link;  // UTF-8: the run is the text of a link to this target
  bool Hidden = false;  // hidden text ("\\v"), which the reader leaves out
  // Looks the first shapes never give: struck through, lowered (1) or raised (2), in capitals, a
  // background of a colour table entry (given by "\\chcbpat" or, HighlightBack, "\\highlight").
  bool Strike = false, Caps = false, HighlightBack = false;
  int Position = 0, Back = 0;
};

struct TTripBlock;

struct TTripCell {
  std::vector<TTripBlock> Blocks;  // paragraphs and tables
  int Right = 0;                   // the cell's right boundary, twips
  bool MergeAcross = false;        // joins the cell before it ("\clmrg")
  bool MergeDownFirst = false;     // "\clvmgf"
  bool MergeDown = false;          // "\clvmrg"
  int Shade = 0;                   // colour table entry of its shading, 0: none
  bool WidthlessBorders = false;   // its borders without a stated width ("\brdrs" alone)
  // A cell control (the cell's kind: 1 check box, 2 combo box, 3 date, 4 time, 5 tree) with its
  // parameter, and a read-only cell: RTF carries neither, the model is given them after reading.
  int Control = 0;
  std::string Param;
  bool ReadOnly = false;
  // The sides it is bordered on (bits 1 left, 2 top, 4 right, 8 bottom; 0: all four), their kind
  // (0 single, 1 dotted, 2 double, 3 thick, 4 dashed), their width in twips (0: 10) and colour
  // (a colour table entry, 0: none stated).
  int Sides = 0, BorderKind = 0, BorderWidth = 0, BorderColor = 0;
};

struct TTripRow {
  int Left = 0;  // "\trleft"
  int Gap = 0;   // "\trgaph"
  std::vector<TTripCell> Cells;
  bool Heading = false;  // a heading row repeated on every page ("\trhdr")
};

// tpEmf: a drawing of Word's (WordFlowChartEmf; Turned: TurnedBarEmf), its shapes under world
// transforms.
enum TTripPictureKind { tpJpeg, tpPng, tpWmf, tpEmf };

struct TTripPicture {
  TTripPictureKind Kind = tpPng;
  int Width = 0, Height = 0;   // the file's pixels (a metafile: its frame in pixels at 96 an inch)
  int Permille = 1000;         // the shown size in thousandths of the file's size
  bool ByScale = false;        // given by "\picscalex" (whole per cent) instead of goal sizes
  bool BeyondBound = false;    // wider than the graphic classes hold: the reader leaves it out
  bool Turned = false;         // an EMF whose world transform turns its drawing
};

struct TTripBlock {
  // A site plan: a paragraph of its mark in the file, an embedded drawing of SitePlanFigures
  // figures in the model.
  enum TKind { bkParagraph, bkList, bkTable, bkPicture, bkSitePlan } Kind = bkParagraph;
  int SitePlanFigures = 0;
  std::vector<TTripRun> Runs;
  int Align = 0;          // 0 left, 1 centre, 2 right, 3 justified (a table: its rows' "\trqc", "\trqr")
  int LeftIndent = 0;     // twips
  int List = 0, Level = 0;  // a list paragraph: its override ("\lsN") and level
  std::vector<TTripRow> Rows;  // a table
  bool Joined = false;         // a table that follows the table before it with nothing between
  bool WithoutNumberRow = false;  // a table the document holds without its number row
  TTripPicture Picture;
  bool Last = false;           // the last paragraph, written without "\par"
  bool PageBreak = false;      // a paragraph that begins a page ("\page" after its "\pard")
  // Twips: the first line's indent ("\fi"), the right indent ("\ri"), the spacing before and
  // after ("\sb", "\sa").
  int FirstIndent = 0, RightIndent = 0, SpaceBefore = 0, SpaceAfter = 0;
  int LineSpacing = 0;         // "\\slN\\slmult1", 0: none
  bool Border = false;         // a paragraph border below, without a colour ("\\brdrcf")
  int Width = 0;               // a table of a fixed width ("\\trwWidthN\\trftsWidth3"), twips
  // A paragraph's tab stops: position (twips) and kind (0 left, 1 right "\\tqr", 2 centre "\\tqc").
  std::vector<std::pair<int, int>> Tabs;
  // A right-to-left paragraph ("\\rtlpar"): its start, where no "\\q" (Align 0) puts it, is at the
  // right, and "\\qr" (Align 2) puts it at its end, the left.
  bool RightToLeft = false;
  // How LineSpacing is given: 0 a multiple of the line ("\\slN\\slmult1"), 1 without "\\slmult"
  // (a negative N exactly so high, a positive one at least), 2 "\\sl0", the automatic spacing.
  int LineForm = 0;
  // A list paragraph that also gives the old numbering, a bullet ("{\\*\\pn ...}"), as Word writes
  // it beside the list for older readers: the list counts.
  bool OldNumbering = false;
  // A list paragraph whose section ends after it ("\\par\\sect", the next section going on on the
  // same page).
  bool SectionAfter = false;
};

struct TTripPageSetup {
  bool Given = false;
  int PaperCode = 9;                // the paper's number; 256 a paper of its own size
  int Width = 2100, Height = 2970;  // tenths of a millimetre
  int Left = 250, Top = 200, Right = 150, Bottom = 200;
  bool Landscape = false;
};

// A list of the list table: one number format a level ("\levelnfc"), its level texts.
struct TTripList {
  int Format = 0;      // levelnfc of every level
  int StartAt = 1;
  int RestartAt = 0;   // an override that restarts the list ("\listoverridestartat"), 0: none
  // The level texts, in "\u" escapes: 0 the usual ones; 1 a decimal list's level 0 "Článek N", a
  // bullet list's "🔹"; 2 a decimal list's level 0 "𠀀N" (letters beyond GBK, one beyond the BMP).
  int Text = 0;
};

struct TTripDocument {
  std::vector<TTripBlock> Blocks;
  std::vector<TTripList> Lists;
  TTripPageSetup Page;
  std::set<std::string> Shapes;  // the names of the shapes it was made of
  uint64_t Seed = 0;
  bool EndsWithLine = false;     // a line break ("\\line") ends the last paragraph, one without "\\par"

  std::string Rtf() const;
  std::string Describe() const;
  // The markers the file's lists show, paragraph by paragraph (UTF-8), as a person reads them, in
  // the document's order, table cells included: level 0 "第N条", level 1 "(N)", level 2 "N.N.N"
  // (N in the list's format, TripNumberText), a bullet's sign, the text of a level without a
  // number; each list counts on from where it was, a level restarting after a paragraph of a
  // higher one, an override's restart once at its start; "#" for a number readers differ on (a
  // level shown before the levels above it gives those but the first no count of their own; the
  // first it counts at its start). False when a paragraph names a list the file lacks.
  bool ExpectedNumbers(std::vector<std::string>& numbers) const;
  // The pictures beyond the reader's bound.
  int PicturesBeyondBound() const {
    int n = 0;
    for (const TTripBlock& b : Blocks) n += b.Kind == TTripBlock::bkPicture && b.Picture.BeyondBound;
    return n;
  }
  bool Has(const std::string& shape) const { return Shapes.count(shape) != 0; }
};

struct TTripFont {
  const char* Name;
  int Charset;
};
// The fonts of the file's font table: a run takes one of the first TripRunFonts(); the others are
// those of their own shapes (names beyond ASCII, the picture font of a check box).
inline const std::vector<TTripFont>& TripFonts() {
  static const std::vector<TTripFont> fonts = {
      {"Arial", 0},   {"SimSun", 134}, {"Courier New", 0},  {"Times New Roman", 0}, {"KaiTi", 134},
      {"宋体", 134}, {"微软雅黑", 134}, {"맑은 고딕", 129}, {"Wingdings 2", 2}};
  return fonts;
}
inline int TripRunFonts() { return 5; }
inline int TripFontBeyondAscii(int k) { return 5 + k; }  // k 0: 宋体, 1: 微软雅黑, 2: 맑은 고딕
inline int TripCheckBoxFont() { return 8; }

// --- Letters

struct TTripScript {
  const char* Name;
  const char* Sample;  // UTF-8
};
// Letters of many scripts: some of them GBK holds (Chinese, Greek, Cyrillic, kana), others not.
inline const std::vector<TTripScript>& TripScripts() {
  static const std::vector<TTripScript> scripts = {
      {"Latin", "Contract"},         {"Latin accents", "Déjà vu Ősz Łódź"},
      {"Greek", "Αβγ δέλτα"},         {"Cyrillic", "Договор аренды"},
      {"Arabic", "عقد إيجار"},        {"Hebrew", "חוזה"},
      {"Devanagari", "अनुबंध"},       {"Thai", "สัญญา"},
      {"Hangul", "계약서"},            {"Kana", "けいやく カタカナ"},
      {"Chinese", "甲方乙方合同"},    {"Ethiopic", "ውል"},
      {"Armenian", "Պայմանագիր"},     {"Georgian", "ხელშეკრულება"},
      {"Symbols", "€ ™ ½ → ✓ ①"},    {"Full width", "（１２３）ＡＢ"},
  };
  return scripts;
}
// Characters GBK holds that GB2312 does not: traditional forms and rare characters.
inline const std::vector<const char*>& TripGbkRare() {
  static const std::vector<const char*> words = {"體龍與萬", "臺灣貿易", "張偉", "喆堃", "犇曌", "丂丄丅丆", "龘龗", "兀嗀", "﨎﨏"};
  return words;
}
// Characters beyond the basic plane: CJK extension B, emoji, musical symbols, Gothic.
inline const std::vector<const char*>& TripBeyondBmp() {
  static const std::vector<const char*> words = {"𠀀𠀁", "😀👍", "𝄞", "𐌰𐌱", "𪚥"};
  return words;
}

namespace trip_detail {

inline std::string N(int v) { return std::to_string(v); }

// The bytes GBK gives a character; empty when GBK does not hold it.
inline std::string GbkOf(char32_t c) {
  if (c >= 0x10000) return std::string();
  const std::u16string w(1, char16_t(c));
  const std::string a = WideToAnsi(w, 936);
  if (a.empty() || AnsiToWide(a, 936) != w) return std::string();
  return a;
}

inline std::string Hex2(unsigned b) {
  static const char* digits = "0123456789abcdef";
  return std::string{digits[(b >> 4) & 15], digits[b & 15]};
}

// A text as RTF: ASCII as it is, characters of GBK (in a GBK font, or when Bytes asks) as
// escaped bytes of the document's code page, the others as "\u" with "?" for readers without
// Unicode (a character beyond the basic plane as its two UTF-16 halves).
inline std::string RtfText(const std::string& utf8, bool bytes) {
  std::string s;
  for (char32_t c : CodePoints(utf8)) {
    if (c == '\\' || c == '{' || c == '}') {
      s += '\\';
      s += char(c);
    } else if (c >= 0x20 && c < 0x7F) {
      s += char(c);
    } else if (c == '\t') {
      s += "\\tab ";
    } else if (c == 0xA0) {
      s += "\\~";
    } else if (std::string g = GbkOf(c); bytes && !g.empty()) {
      for (unsigned char b : g) s += "\\'" + Hex2(b);
    } else if (c >= 0x10000) {
      const char32_t v = c - 0x10000;
      s += "\\u" + N(int(int16_t(0xD800 + (v >> 10)))) + "?\\u" + N(int(int16_t(0xDC00 + (v & 0x3FF)))) + "?";
    } else {
      s += "\\u" + N(int(int16_t(c))) + "?";
    }
  }
  return s;
}

inline std::string Le16(int v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; }
inline std::string Le32(uint32_t v) { return Le16(int(v & 0xFFFF)) + Le16(int(v >> 16)); }

// A placeable metafile of Width x Height pixels (at 96 units an inch): a filled rectangle.
inline std::string TripWmf(int width, int height) {
  std::string s = Le32(0x9AC6CDD7u) + Le16(0) + Le16(0) + Le16(0) + Le16(width) + Le16(height) + Le16(96) + Le32(0);
  s += Le16(0);
  const int records = 5 + 7;  // SETWINDOWEXT, RECTANGLE
  s += Le16(1) + Le16(9) + Le16(0x300) + Le32(uint32_t(9 + records + 3)) + Le16(0) + Le32(7) + Le16(0);
  s += Le32(5) + Le16(0x020C) + Le16(height) + Le16(width);
  s += Le32(7) + Le16(0x041B) + Le16(height - 1) + Le16(width - 1) + Le16(1) + Le16(1);
  s += Le32(3) + Le16(0);
  return s;
}

// The file of a picture, made once a kind and size.
inline const std::string& PictureFile(const TTripPicture& p) {
  static std::map<std::vector<int>, std::string> files;
  std::string& file = files[{int(p.Kind), p.Width, p.Height, int(p.BeyondBound)}];
  if (file.empty()) {
    auto pixel = [&p](uint32_t x, uint32_t y) {
      return 0xFF000000u | (x * 255 / uint32_t(p.Width)) << 16 | (y * 255 / uint32_t(p.Height)) << 8 | 0x60u;
    };
    if (p.Kind == tpPng) file = LargePng(uint32_t(p.Width), uint32_t(p.Height), pixel, p.BeyondBound);
    if (p.Kind == tpJpeg)
      file = LargeJpeg(p.Width, p.Height, [&pixel](Integer x, Integer y) { return pixel(uint32_t(x), uint32_t(y)); });
    if (p.Kind == tpWmf) file = TripWmf(p.Width, p.Height);
  }
  return file;
}

// A drawing of Word's of Width x Height pixels: its shapes under world transforms, or turned by
// them; Drawn, the same shapes where those transforms put them, drawn there without any (what the
// drawing shows).
inline const std::string& TripEmf(const TTripPicture& p, bool drawn = false) {
  static std::map<std::vector<int>, std::string> files;
  std::string& file = files[{p.Width, p.Height, int(p.Turned), int(drawn)}];
  if (file.empty()) {
    // The shapes of the flow chart (of 100 x 80 pixels) in this frame, 16 world units a pixel.
    TEmfRecords e(p.Width, p.Height);
    const int scale = drawn ? 1 : 16;
    auto x = [&p, scale](int v) { return v * p.Width * scale / 100; };
    auto y = [&p, scale](int v) { return v * p.Height * scale / 80; };
    if (p.Turned && drawn) {
      e.FillRect(0x0000FF, p.Width - x(80), y(10), p.Width - x(20), y(70));
    } else if (p.Turned) {
      // The world's x' = W - y / 16, y' = x / 16.
      e.SetWorld(0, 1.0f / 16, -1.0f / 16, 0, float(p.Width), 0);
      e.FillRect(0x0000FF, y(10), x(20), y(70), x(80));
    } else {
      if (!drawn) e.SetWorld(1.0f / 16, 0, 0, 1.0f / 16, 0, 0);
      e.FillRect(0x0000FF, x(10), y(10), x(40), y(30));
      e.SaveDC();
      if (!drawn) e.ModifyWorld(TEmfRecords::kIdentity);
      e.FillRect(0xFF0000, p.Width * 6 / 10, p.Height / 8, p.Width * 9 / 10, p.Height * 3 / 8);
      e.RestoreDC(-1);
      e.FillRect(0x00FF00, x(10), y(50), x(40), y(70));
      e.Line(0x000000, 2 * scale, x(5), y(45), x(45), y(45));
    }
    file = e.Bytes();
  }
  return file;
}

inline std::string PictureRtf(const TTripPicture& p) {
  std::string s = "{\\pict";
  // The shown size in twips: 15 a pixel at 96 an inch.
  const long goalW = std::max(1L, std::lround(p.Width * 15.0 * p.Permille / 1000.0));
  const long goalH = std::max(1L, std::lround(p.Height * 15.0 * p.Permille / 1000.0));
  if (p.Kind == tpWmf || p.Kind == tpEmf) {
    // A metafile's frame is given in hundredths of a millimetre.
    s += std::string(p.Kind == tpEmf ? "\\emfblip" : "\\wmetafile8") + "\\picw" +
         N(int(std::lround(p.Width * 2540.0 / 96))) + "\\pich" + N(int(std::lround(p.Height * 2540.0 / 96)));
  } else {
    s += std::string(p.Kind == tpPng ? "\\pngblip" : "\\jpegblip") + "\\picw" + N(p.Width) + "\\pich" + N(p.Height);
  }
  if (p.ByScale) {
    const int percent = std::max(1, (p.Permille + 5) / 10);
    s += "\\picwgoal" + N(p.Width * 15) + "\\pichgoal" + N(p.Height * 15) + "\\picscalex" + N(percent) +
         "\\picscaley" + N(percent);
  } else {
    s += "\\picwgoal" + N(int(goalW)) + "\\pichgoal" + N(int(goalH));
  }
  s += "\n";
  const std::string& file = p.Kind == tpEmf ? TripEmf(p) : PictureFile(p);
  for (size_t i = 0; i < file.size(); ++i) {
    s += Hex2(unsigned(static_cast<unsigned char>(file[i])));
    if (i % 64 == 63) s += "\n";
  }
  return s + "}";
}

inline std::string LinkedRun(const TTripRun& r, const std::string& run);
// A font's name in the font table: in its charset's code page, each byte beyond ASCII escaped.
inline std::string FontNameRtf(const TTripFont& f) {
  const int codePage = f.Charset == 134 ? 936 : f.Charset == 129 ? 949 : 0;
  if (!codePage) return f.Name;
  std::string s;
  for (unsigned char b : WideToAnsi(Utf8ToWide(f.Name), codePage)) s += b < 0x80 ? std::string(1, char(b)) : "\\'" + Hex2(b);
  return s;
}

// A run in a symbol font: its characters (below 256) are the font's bytes.
inline std::string SymbolRtfText(const std::string& utf8) {
  std::string s;
  for (char32_t c : CodePoints(utf8)) s += "\\'" + Hex2(unsigned(c) & 0xFF);
  return s;
}

inline std::string Runs(const std::vector<TTripRun>& runs) {
  std::string all;
  for (const TTripRun& r : runs) {
    if (TripFonts()[size_t(r.Font)].Charset == 2) {
      all += LinkedRun(r, "{\\f" + N(r.Font) + " " + SymbolRtfText(r.Text) + "}");
      continue;
    }
    std::string s = r.Hidden ? "{\\v\\f" + N(r.Font) : "{\\f" + N(r.Font);
    if (r.HalfPoints) s += "\\fs" + N(r.HalfPoints);
    if (r.Bold) s += "\\b";
    if (r.Italic) s += "\\i";
    if (r.Underline) s += "\\ul";
    if (r.Color) s += "\\cf" + N(r.Color);
    if (r.Strike) s += "\\strike";
    if (r.Position) s += r.Position == 1 ? "\\sub" : "\\super";
    if (r.Caps) s += "\\caps";
    if (r.Back) s += (r.HighlightBack ? "\\highlight" : "\\chcbpat") + N(r.Back);
    s += " " + RtfText(r.Text, TripFonts()[size_t(r.Font)].Charset == 134) + "}";
    all += LinkedRun(r, s);
  }
  return all;
}

// Links: a run with a target is the result of a HYPERLINK field; links to two of the targets open
// in a new window (the "\n" switch).
inline std::string LinkedRun(const TTripRun& r, const std::string& run) {
  if (r.Link.empty()) return run;
  const bool newWindow = r.Link == "docs/plan.pdf" || r.Link == "http://example.com/a?b=1";
  return "{\\field{\\*\\fldinst{HYPERLINK \"" + RtfText(r.Link, false) + "\"" + (newWindow ? " \\\\n" : "") +
         "}}{\\fldrslt " + run + "}}";
}

inline std::string ParaProps(const TTripBlock& b) {
  static const char* const aligns[] = {"", "\\qc", "\\qr", "\\qj"};
  std::string s = aligns[b.Align & 3];
  if (b.LeftIndent) s += "\\li" + N(b.LeftIndent);
  if (b.FirstIndent) s += "\\fi" + N(b.FirstIndent);
  if (b.RightIndent) s += "\\ri" + N(b.RightIndent);
  if (b.SpaceBefore) s += "\\sb" + N(b.SpaceBefore);
  if (b.SpaceAfter) s += "\\sa" + N(b.SpaceAfter);
  if (b.LineForm == 2)
    s += "\\sl0";
  else if (b.LineSpacing)
    s += "\\sl" + N(b.LineSpacing) + (b.LineForm == 1 ? "" : "\\slmult1");
  if (b.Border) s += "\\brdrb\\brdrs\\brdrw10\\brsp20";
  for (const auto& [at, kind] : b.Tabs) s += std::string(kind == 1 ? "\\tqr" : kind == 2 ? "\\tqc" : "") + "\\tx" + N(at);
  if (b.RightToLeft) s += "\\rtlpar";
  return s;
}

inline std::string Blocks(const std::vector<TTripBlock>& blocks, int level);

// A table at nesting level Level (1: in the body): rows of cells; a nested table's rows put their
// properties after their cells.
inline std::string Table(const TTripBlock& t, int level) {
  std::string s;
  const std::string intbl = "\\pard\\intbl" + (level > 1 ? "\\itap" + N(level) : std::string()) + " ";
  for (const TTripRow& row : t.Rows) {
    std::string props = "\\trowd\\trgaph" + N(row.Gap) + (row.Left ? "\\trleft" + N(row.Left) : std::string()) +
                        (row.Heading ? "\\trhdr" : "");
    if (t.Align == 1 || t.Align == 2) props += t.Align == 1 ? "\\trqc" : "\\trqr";
    if (t.Width) props += "\\trwWidth" + N(t.Width) + "\\trftsWidth3";
    for (const TTripCell& c : row.Cells) {
      if (c.MergeAcross) props += "\\clmrg";
      if (c.MergeDownFirst) props += "\\clvmgf";
      if (c.MergeDown) props += "\\clvmrg";
      if (c.Shade) props += "\\clcbpat" + N(c.Shade);
      if (c.WidthlessBorders) {
        props += "\\clbrdrl\\brdrs\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrs";
      } else if (c.Sides || c.BorderKind || c.BorderWidth || c.BorderColor) {
        static const char* const kinds[] = {"\\brdrs", "\\brdrdot", "\\brdrdb", "\\brdrth", "\\brdrdash"};
        static const char* const sides[] = {"\\clbrdrl", "\\clbrdrt", "\\clbrdrr", "\\clbrdrb"};
        for (int side = 0; side < 4; ++side)
          if (!c.Sides || (c.Sides & (1 << side)))
            props += std::string(sides[side]) + kinds[c.BorderKind % 5] + "\\brdrw" + N(c.BorderWidth ? c.BorderWidth : 10) +
                     (c.BorderColor ? "\\brdrcf" + N(c.BorderColor) : std::string());
      } else {
        props += "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
      }
      props += "\\cellx" + N(c.Right);
    }
    if (level == 1) s += props + "\n";
    for (const TTripCell& c : row.Cells) {
      s += intbl;
      for (size_t i = 0; i < c.Blocks.size(); ++i) {
        const TTripBlock& b = c.Blocks[i];
        if (b.Kind == TTripBlock::bkTable) {
          if (b.Joined) s += TripJoinMarkRtf() + intbl;
          s += Table(b, level + 1) + intbl;
        } else if (b.Kind == TTripBlock::bkPicture) {
          s += ParaProps(b) + " " + PictureRtf(b.Picture);
          if (i + 1 < c.Blocks.size() && c.Blocks[i + 1].Kind != TTripBlock::bkTable) s += "\\par" + intbl;
        } else {
          if (b.Kind == TTripBlock::bkList) s += "\\ls" + N(b.List) + "\\ilvl" + N(b.Level);
          // A page break in a cell, which a cell has none of: the reading makes none.
          s += ParaProps(b) + (b.PageBreak ? "\\page" : "") + " " + Runs(b.Runs);
          if (i + 1 < c.Blocks.size() && c.Blocks[i + 1].Kind != TTripBlock::bkTable) s += "\\par" + intbl;
        }
      }
      s += level > 1 ? "\\nestcell " : "\\cell ";
    }
    s += level > 1 ? "{\\*\\nesttableprops" + props + "\\nestrow}" : "\\row";
    s += "\n";
  }
  return s;
}

inline std::string Blocks(const std::vector<TTripBlock>& blocks, int) {
  std::string s;
  bool afterTable = false;
  for (const TTripBlock& b : blocks) {
    // Rows that follow rows are one table in RTF: two tables are two with a paragraph between.
    if (afterTable && b.Kind == TTripBlock::bkTable && !b.Joined) s += "\\pard\\par\n";
    afterTable = b.Kind == TTripBlock::bkTable;
    switch (b.Kind) {
      case TTripBlock::bkParagraph:
        s += "\\pard" + ParaProps(b) + (b.PageBreak ? "\\page" : "") + " " + Runs(b.Runs);
        break;
      case TTripBlock::bkList:
        s += "\\pard\\ls" + N(b.List) + "\\ilvl" + N(b.Level) + (b.PageBreak ? "\\pagebb" : "") + ParaProps(b) +
             (b.OldNumbering ? "{\\*\\pn\\pnlvlblt\\pnf0\\pnindent360{\\pntxtb\\'b7}}" : "") + " " + Runs(b.Runs);
        if (b.SectionAfter && !b.Last) {
          s += "\\par\\sect\\sectd\\sbknone\n";
          continue;
        }
        break;
      case TTripBlock::bkPicture:
        s += "\\pard" + std::string(b.PageBreak ? "\\pagebb" : "") + ParaProps(b) + " " + PictureRtf(b.Picture);
        break;
      case TTripBlock::bkSitePlan:
        s += "\\pard\\sb" + N(TripSitePlanSpacing()) + "\\par\n";
        continue;
      case TTripBlock::bkTable:
        if (b.Joined) s += "\\pard " + TripJoinMarkRtf() + "\n";
        // A table that begins a page: the break where a paragraph would begin.
        if (b.PageBreak) s += "\\pard\\page\n";
        s += Table(b, 1) + "\\pard\n";
        continue;
    }
    s += b.Last ? "\n" : "\\par\n";
  }
  return s;
}

inline std::string ListTable(const std::vector<TTripList>& lists) {
  if (lists.empty()) return std::string();
  std::string s = "{\\*\\listtable";
  for (size_t i = 0; i < lists.size(); ++i) {
    const TTripList& l = lists[i];
    s += "{\\list\\listtemplateid" + N(int(i) + 1);
    for (int level = 0; level < 3; ++level) {
      s += "{\\listlevel\\levelnfc" + N(l.Format) + "\\leveljc0\\levelstartat" + N(l.StartAt);
      if (l.Format == 23 && l.Text == 1)
        s += "{\\leveltext\\'02\\u-10179 ?\\u-8903 ?;}{\\levelnumbers;}";  // 🔹
      else if (l.Format == 23)
        s += "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}";
      else if (l.Format == 255 && l.StartAt > 1)  // no number, no sign: the text alone, empty
        s += "{\\leveltext\\'00;}{\\levelnumbers;}";
      else if (l.Format == 255)
        s += "{\\leveltext\\'02\\u8212 ?.;}{\\levelnumbers;}";
      else if (level == 0 && l.Text == 1)
        s += "{\\leveltext\\'08\\u268 ?l\\u225 ?nek \\'00;}{\\levelnumbers\\'08;}";  // Článek N
      else if (level == 0 && l.Text == 2)
        s += "{\\leveltext\\'03\\u-10176 ?\\u-9216 ?\\'00;}{\\levelnumbers\\'03;}";  // 𠀀N
      else if (level == 0 && i % 2 == 1)  // 第N条 as some writers give it: "\\u" letters and GBK bytes
        s += "{\\leveltext\\'03\\u31532 ?\\'00\\'cc\\'f5;}{\\levelnumbers\\'02;}";
      else if (level == 0)
        s += "{\\leveltext\\'03\\u31532 ?\\'00\\u26465 ?;}{\\levelnumbers\\'02;}";  // 第N条
      else if (level == 1)
        s += "{\\leveltext\\'03(\\'01);}{\\levelnumbers\\'02;}";
      else
        s += "{\\leveltext\\'05\\'00.\\'01.\\'02;}{\\levelnumbers\\'01\\'03\\'05;}";
      s += "\\fi-360\\li" + N(720 * (level + 1)) + "}";
    }
    // Its name (no document keeps it): letters beyond GBK and GBK bytes.
    s += "{\\listname \\u-10179 ?\\u-8903 ?\\'c1\\'d0\\'b1\\'ed" + N(int(i) + 1) + ";}";
    s += "\\listid" + N(int(i) + 101) + "}";
  }
  s += "}{\\*\\listoverridetable";
  for (size_t i = 0; i < lists.size(); ++i) {
    s += "{\\listoverride\\listid" + N(int(i) + 101);
    if (lists[i].RestartAt > 0)
      s += "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat" + N(lists[i].RestartAt) + "}";
    else
      s += "\\listoverridecount0";
    s += "\\ls" + N(int(i) + 1) + "}";
  }
  return s + "}\n";
}

// A cell's control and read-only mark, as a description shows them.
inline std::string CellKindText(const TTripCell& c) {
  static const char* const kinds[] = {"", "check box", "combo box", "date", "time", "tree"};
  static const char* const borders[] = {"single", "dotted", "double", "thick", "dashed"};
  std::string sides;
  for (int side = 0; side < 4; ++side)
    if (!c.Sides || (c.Sides & (1 << side))) sides += "LTRB"[side];
  if (c.Sides || c.BorderKind || c.BorderWidth || c.BorderColor)
    sides = " (" + sides + " " + borders[c.BorderKind % 5] + " " + N(c.BorderWidth) +
            (c.BorderColor ? " c" + N(c.BorderColor) : "") + ")";
  else
    sides.clear();
  return sides + (c.Control ? std::string(" (") + kinds[c.Control % 6] + ")" : std::string()) + (c.ReadOnly ? " (read-only)" : "");
}

// A paragraph's indents and spacing, as a description shows them.
inline std::string SpacingText(const TTripBlock& b) {
  if (!b.FirstIndent && !b.RightIndent && !b.SpaceBefore && !b.SpaceAfter) return std::string();
  return " first " + N(b.FirstIndent) + " right " + N(b.RightIndent) + " before " + N(b.SpaceBefore) + " after " +
         N(b.SpaceAfter);
}

// A paragraph's tab stops, as a description shows them: " 720 r2000 c3000".
inline std::string TabsText(const TTripBlock& b) {
  std::string s;
  for (const auto& [at, kind] : b.Tabs) s += std::string(" ") + (kind == 1 ? "r" : kind == 2 ? "c" : "") + N(at);
  return s;
}

inline std::string Quote(const std::vector<TTripRun>& runs) {
  std::string s;
  for (const TTripRun& r : runs) s += r.Text;
  return "\"" + s + "\"";
}

inline void DescribeBlocks(const std::vector<TTripBlock>& blocks, const std::string& indent, std::string& out) {
  for (const TTripBlock& b : blocks) {
    switch (b.Kind) {
      case TTripBlock::bkParagraph: {
        std::string look;
        for (const TTripRun& r : b.Runs)
          look += std::string(" ") + TripFonts()[size_t(r.Font)].Name + (r.HalfPoints ? "/" + N(r.HalfPoints) : "") +
                  (r.Bold ? "/b" : "") + (r.Italic ? "/i" : "") + (r.Color ? "/c" + N(r.Color) : "") +
                  (r.Hidden ? "/hidden" : "") + (r.Strike ? "/struck" : "") +
                  (r.Position ? r.Position == 1 ? "/lowered" : "/raised" : "") + (r.Caps ? "/caps" : "") +
                  (r.Back ? (r.HighlightBack ? "/highlight " : "/back ") + N(r.Back) : "") +
                  (r.Link.empty() ? "" : "/link " + r.Link);
        out += indent + (b.PageBreak ? "paragraph on a new page " : "paragraph ") + Quote(b.Runs) +
               (b.Align ? " align " + N(b.Align) : "") + (b.RightToLeft ? " right to left" : "") + SpacingText(b) +
               (b.LineForm == 2 ? " line spacing 0"
                : b.LineSpacing ? " line spacing " + N(b.LineSpacing) + (b.LineForm == 1 ? " (not a multiple)" : "")
                                : "") +
               (b.Border ? " bordered below" : "") +
               (b.Tabs.empty() ? "" : " tabs" + TabsText(b)) + " (" +
               (look.empty() ? look : look.substr(1)) + ")\n";
        break;
      }
      case TTripBlock::bkList:
        out += indent + (b.PageBreak ? "list on a new page " : "list ") + N(b.List) + " level " + N(b.Level) + " " +
               Quote(b.Runs) + (b.OldNumbering ? " with the old numbering" : "") +
               (b.SectionAfter ? ", its section ends after it" : "") + "\n";
        break;
      case TTripBlock::bkSitePlan:
        out += indent + "site plan of " + N(b.SitePlanFigures) + " figures\n";
        break;
      case TTripBlock::bkPicture: {
        static const char* const kinds[] = {"JPEG", "PNG", "metafile", "drawing (EMF)"};
        const TTripPicture& p = b.Picture;
        out += indent + (b.PageBreak ? "picture on a new page " : "picture ") + kinds[p.Kind] + (p.Turned ? " turned" : "") +
               " " + N(p.Width) + "x" + N(p.Height) + " px shown at " +
               N(p.Permille / 10) + "." + N(p.Permille % 10) + "%" + (p.ByScale ? " by scale" : "") +
               (p.BeyondBound ? " (beyond the reader's bound)" : "") + "\n";
        break;
      }
      case TTripBlock::bkTable:
        out += indent + "table" + (b.Joined ? " right after the one before" : "") +
               (b.PageBreak ? " on a new page" : "") + (b.Width ? " " + N(b.Width) + " twips wide" : "") +
               (b.WithoutNumberRow ? " without a number row" : "") +
               (b.Align == 1 ? " centred" : b.Align == 2 ? " right-aligned" : "") + "\n";
        for (const TTripRow& row : b.Rows) {
          out += indent + "  row from " + N(row.Left) + (row.Gap != 0 ? " gap " + N(row.Gap) : "") +
                 (row.Heading ? " (heading)" : "") + ":";
          for (const TTripCell& c : row.Cells) {
            out += std::string(" |") + (c.MergeAcross ? "<" : "") + (c.MergeDownFirst ? "v" : "") +
                   (c.MergeDown ? "^" : "") + " to " + N(c.Right) + CellKindText(c);
            for (const TTripBlock& cb : c.Blocks) {
              out += cb.Kind == TTripBlock::bkTable     ? std::string(" [table]")
                     : cb.Kind == TTripBlock::bkPicture ? std::string(" [picture]")
                     : cb.Kind == TTripBlock::bkList    ? " [list " + N(cb.List) + "] " + Quote(cb.Runs)
                                                        : " " + Quote(cb.Runs) + (cb.RightToLeft ? " rtl" : "");
              if (!cb.Tabs.empty()) out += " [tabs" + TabsText(cb) + "]";
              if (cb.PageBreak) out += " [page break]";
              for (const TTripRun& r : cb.Runs)
                if (!r.Link.empty()) out += " [link " + r.Link + "]";
            }
          }
          out += " |\n";
          for (const TTripCell& c : row.Cells)
            for (const TTripBlock& cb : c.Blocks)
              if (cb.Kind == TTripBlock::bkTable) DescribeBlocks({cb}, indent + "    ", out);
        }
        break;
    }
  }
}

}  // namespace trip_detail

inline std::string TTripDocument::Rtf() const {
  using namespace trip_detail;
  std::string s = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
  for (size_t i = 0; i < TripFonts().size(); ++i)
    s += "{\\f" + N(int(i)) + "\\fnil\\fcharset" + N(TripFonts()[i].Charset) + " " + FontNameRtf(TripFonts()[i]) + ";}";
  s += "}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;\\red200\\green230\\blue200;}\n";
  // A style sheet of names beyond GBK (見出し 1, 제목 1, 🔹列表) that no paragraph uses: styles are
  // never taken over from an RTF, so the reading must come out as without it.
  s += "{\\stylesheet{\\s0 Normal;}{\\s1 \\u35211 ?\\u20986 ?\\u12375 ? 1;}{\\s2 \\u-14308 ?\\u-17751 ? 1;}"
       "{\\*\\cs3 \\u-10179 ?\\u-8903 ?\\'c1\\'d0\\'b1\\'ed;}}\n";
  s += ListTable(Lists);
  if (Page.Given) {
    auto tw = [](int tenths) { return N(int(std::lround(tenths * 567.0 / 100.0))); };
    s += Page.Landscape ? "\\paperw" + tw(Page.Height) + "\\paperh" + tw(Page.Width) + "\\landscape"
                        : "\\paperw" + tw(Page.Width) + "\\paperh" + tw(Page.Height);
    s += "\\margl" + tw(Page.Left) + "\\margt" + tw(Page.Top) + "\\margr" + tw(Page.Right) + "\\margb" +
         tw(Page.Bottom) + "\n";
  }
  // The line break ends the last paragraph when that one has no paragraph end of its own.
  const bool endLine = EndsWithLine && !Blocks.empty() && Blocks.back().Last;
  return s + trip_detail::Blocks(Blocks, 0) + (endLine ? "\\line " : "") + "}";
}

// A number in a list's format: 0 decimal, 1 and 2 upper and lower Roman, 3 and 4 upper and lower
// letters (Z, then AA); "#" for a format the model has no numbering of (the file's Chinese
// counting, 35), which its reading shows in digits.
inline std::string TripNumberText(int format, int n) {
  if (format == 1 || format == 2) {
    static const std::pair<int, const char*> romans[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"},
                                                         {90, "XC"},  {50, "L"},   {40, "XL"},  {10, "X"},   {9, "IX"},
                                                         {5, "V"},    {4, "IV"},   {1, "I"}};
    std::string s;
    for (const auto& [value, letters] : romans)
      for (; n >= value; n -= value) s += letters;
    if (format == 2)
      for (char& c : s) c = char(c - 'A' + 'a');
    return s;
  }
  if (format == 3 || format == 4) {
    if (n < 1) return std::to_string(n);
    return std::string(size_t((n - 1) / 26 + 1), char((format == 3 ? 'A' : 'a') + (n - 1) % 26));
  }
  if (format == 35) return "#";
  return std::to_string(n);
}

inline bool TTripDocument::ExpectedNumbers(std::vector<std::string>& numbers) const {
  numbers.clear();
  std::map<int, std::vector<int>> counters;  // list -> the last number of each level (0: none yet)
  // List -> the levels whose count readers differ on: a level not shown before a deeper one was.
  // How they count on is each reader's own ("#") until a higher level's paragraph restarts them.
  std::map<int, std::vector<bool>> untold;
  // Numbering runs through the document in order, the paragraphs of table cells included.
  std::function<bool(const std::vector<TTripBlock>&)> walk = [&](const std::vector<TTripBlock>& blocks) {
    for (const TTripBlock& b : blocks) {
      if (b.Kind == TTripBlock::bkTable) {
        for (const TTripRow& row : b.Rows)
          for (const TTripCell& c : row.Cells)
            if (!walk(c.Blocks)) return false;
        continue;
      }
      if (b.Kind != TTripBlock::bkList) continue;
      if (b.List < 1 || b.List > int(Lists.size())) return false;
      const TTripList& list = Lists[size_t(b.List - 1)];
      std::vector<int>& n = counters[b.List];
      std::vector<bool>& unsure = untold[b.List];
      if (n.empty()) n.assign(3, 0), unsure.assign(3, false);
      const int start0 = list.RestartAt > 0 ? list.RestartAt : list.StartAt;
      auto first = [&](int level) { return level == 0 ? start0 : list.StartAt; };
      // A paragraph of a deeper level before any of the list's first level counts that level at
      // its start (an override's restart too): the first level's first paragraph shows the number
      // after it. A level between them, whose count restarts after each paragraph of the first
      // level, readers count on otherwise.
      // Within a deeper level's text, that count of the first level where an override restarts it
      // readers differ on too (LibreOffice shows the restart, our model the list's start, as an
      // override's restart is its first paragraph's of that level), until that paragraph comes.
      if (b.Level > 0 && n[0] == 0) n[0] = first(0), unsure[0] = list.RestartAt > 0;
      if (b.Level == 0) unsure[0] = false;
      for (int higher = 1; higher < b.Level; ++higher)
        if (n[size_t(higher)] == 0) unsure[size_t(higher)] = true;
      n[size_t(b.Level)] = n[size_t(b.Level)] == 0 ? first(b.Level) : n[size_t(b.Level)] + 1;
      for (int deeper = b.Level + 1; deeper < 3; ++deeper) n[size_t(deeper)] = 0, unsure[size_t(deeper)] = false;
      // The level texts of ListTable: a bullet's sign, a level without a number its text alone.
      if (list.Format == 23) {
        numbers.push_back(list.Text == 1 ? "\xF0\x9F\x94\xB9" : "\xE2\x80\xA2");
        continue;
      }
      if (list.Format == 255) {
        numbers.push_back(list.StartAt > 1 ? "" : "\xE2\x80\x94.");
        continue;
      }
      auto shown = [&](int level) {
        return unsure[size_t(level)] ? std::string("#") : TripNumberText(list.Format, n[size_t(level)]);
      };
      static const char* const level0[3][2] = {{"第", "条"}, {"Článek ", ""}, {"\xF0\xA0\x80\x80", ""}};
      if (b.Level == 0) numbers.push_back(level0[list.Text][0] + shown(0) + level0[list.Text][1]);
      if (b.Level == 1) numbers.push_back("(" + shown(1) + ")");
      if (b.Level == 2) numbers.push_back(shown(0) + "." + shown(1) + "." + shown(2));
    }
    return true;
  };
  return walk(Blocks);
}

inline std::string TTripDocument::Describe() const {
  using namespace trip_detail;
  std::string out = "seed " + std::to_string(Seed) + ", shapes:";
  for (const std::string& s : Shapes) out += " [" + s + "]";
  out += "\n";
  if (Page.Given)
    out += "page " + N(Page.PaperCode) + ", " + N(Page.Width) + " x " + N(Page.Height) + (Page.Landscape ? " landscape" : "") + ", margins " +
           N(Page.Left) + " " + N(Page.Top) + " " + N(Page.Right) + " " + N(Page.Bottom) + "\n";
  for (size_t i = 0; i < Lists.size(); ++i)
    out += "list " + N(int(i) + 1) + ": format " + N(Lists[i].Format) + (Lists[i].Text ? " text " + N(Lists[i].Text) : "") +
           " from " + N(Lists[i].StartAt) +
           (Lists[i].RestartAt ? ", its override restarts at " + N(Lists[i].RestartAt) : "") + "\n";
  DescribeBlocks(Blocks, "", out);
  if (Blocks.empty()) out += "(no blocks)\n";
  if (EndsWithLine && !Blocks.empty() && Blocks.back().Last) out += "a line break ends the document\n";
  return out;
}

// --- The generator and its shapes

class TTripGenerator {
 public:
  explicit TTripGenerator(TTripRandom& random) : r(random) {}
  TTripRandom& r;

  std::string Word() {
    static const std::vector<std::string> words = {"alpha", "beta", "contract", "party", "甲方", "乙方", "合同",
                                                   "12.5%", "a&b<c>", "x y", "第三条", "（一）", "tab\there"};
    return r.Pick(words);
  }
  TTripRun Run(const std::string& text) {
    TTripRun run;
    run.Text = text;
    run.Font = r.Choose(TripRunFonts());
    if (r.OneIn(3)) run.HalfPoints = 16 + 2 * r.Choose(10);
    run.Bold = r.OneIn(4);
    run.Italic = r.OneIn(5);
    run.Underline = r.OneIn(8);
    if (r.OneIn(4)) run.Color = 1 + r.Choose(3);
    return run;
  }
  std::vector<TTripRun> Runs(int most = 3) {
    std::vector<TTripRun> runs;
    for (int n = 1 + r.Choose(most); n > 0; --n) runs.push_back(Run(Word()));
    return runs;
  }
  // One to three tab stops, left, right or centre, in order: on the pixel grid (15 twips a pixel)
  // or, now and then, off it.
  std::vector<std::pair<int, int>> TabStops() {
    std::vector<std::pair<int, int>> stops;
    const bool offGrid = r.OneIn(3);
    int at = 0;
    for (int n = 1 + r.Choose(3); n > 0; --n) {
      at += offGrid ? 100 * (3 + r.Choose(20)) : 15 * (20 + 10 * r.Choose(10));
      stops.push_back({at, r.Choose(3)});
    }
    return stops;
  }
  // Count paragraphs of the document's last list, each at one of its first Levels levels.
  void ListParagraphs(TTripDocument& d, int count, int levels) {
    for (int n = count; n > 0; --n) {
      TTripBlock b = Paragraph(Runs(2));
      b.Kind = TTripBlock::bkList;
      b.Align = 0;
      b.LeftIndent = 0;
      b.List = int(d.Lists.size());
      b.Level = r.Choose(levels);
      d.Blocks.push_back(b);
    }
  }
  TTripBlock Paragraph(std::vector<TTripRun> runs) {
    TTripBlock b;
    b.Runs = std::move(runs);
    b.Align = r.Choose(4);
    if (r.OneIn(4)) b.LeftIndent = 360 * r.Choose(3);
    return b;
  }
  // A cell of one or two short paragraphs.
  TTripCell Cell(int right) {
    TTripCell c;
    c.Right = right;
    for (int n = 1 + (r.OneIn(4) ? 1 : 0); n > 0; --n) c.Blocks.push_back(Paragraph(Runs(2)));
    if (r.OneIn(5)) c.Shade = 1 + r.Choose(3);
    return c;
  }
  // Boundaries from Left: Cols cells of widths on the pixel grid (15 twips a pixel) or, now and
  // then, off it.
  std::vector<int> Edges(int left, int cols) {
    std::vector<int> edges;
    int x = left;
    const bool offGrid = r.OneIn(3);
    for (int c = 0; c < cols; ++c) {
      x += offGrid ? 500 + 250 * r.Choose(7) : 15 * (40 + 10 * r.Choose(10));
      edges.push_back(x);
    }
    return edges;
  }
  // A small table to stand in a cell: one to three rows of one to three cells of a word each.
  TTripBlock InnerTable() {
    TTripBlock inner;
    inner.Kind = TTripBlock::bkTable;
    for (int rows = 1 + r.Choose(3); rows > 0; --rows) {
      TTripRow row;
      row.Gap = 15 * r.Choose(6);
      int x = 0;
      for (int c = 1 + r.Choose(3); c > 0; --c) {
        x += 15 * (20 + 5 * r.Choose(8));
        TTripCell ic;
        ic.Right = x;
        ic.Blocks.push_back(Paragraph({Run(Word())}));
        row.Cells.push_back(ic);
      }
      inner.Rows.push_back(row);
    }
    return inner;
  }
  // Every cell of Outer as much wider as Inner is wide: a cell holding Inner is wide enough.
  static void MakeRoomFor(TTripBlock& outer, const TTripBlock& inner) {
    int shift = 0;
    for (const TTripRow& row : inner.Rows) shift = std::max(shift, row.Cells.back().Right);
    for (TTripRow& row : outer.Rows)
      for (TTripCell& c : row.Cells) c.Right += shift;
  }
  // A table of Rows + Choose(MoreRows) rows and Cols + Choose(MoreCols) columns, the rows chosen
  // first. The two choices are made one after the other here: as two arguments of one call their
  // order would be the compiler's (gcc and clang take them in opposite orders), and a seed or a
  // fuzz input would make another document in each build.
  TTripBlock SomeTable(int rows, int moreRows, int cols, int moreCols) {
    rows += r.Choose(moreRows);
    cols += r.Choose(moreCols);
    return Table(rows, cols);
  }
  TTripBlock Table(int rows, int cols) {
    TTripBlock t;
    t.Kind = TTripBlock::bkTable;
    const std::vector<int> edges = Edges(0, cols);
    for (int i = 0; i < rows; ++i) {
      TTripRow row;
      row.Gap = 15 * r.Choose(8);
      for (int e : edges) row.Cells.push_back(Cell(e));
      t.Rows.push_back(row);
    }
    return t;
  }
};

namespace trip_detail {

// Cell controls as the program makes them: a check box is its box in the picture font (ticked
// "R", empty $A3) and its caption; a combo box, date, time or tree cell shows one value of its
// parameter (combo items and tree nodes a line each, a tree's depth as leading tabs; a date or
// time its value, ";" and the display style).
inline void CellControl(TTripGenerator& g, TTripCell& c, int kind) {
  static const std::vector<std::string> captions = {"同意", "已阅读条款", "Agree", "甲方确认😀𠀀"};
  c.Control = kind;
  TTripRun value = g.Run("");
  value.Font = 0;
  switch (kind) {
    case 1: {
      c.Param = g.r.Pick(captions);
      TTripRun box;
      box.Font = TripCheckBoxFont();
      box.Text = g.r.OneIn(2) ? "R" : "\u00A3";
      value.Text = c.Param;
      c.Blocks = {g.Paragraph({box, value})};
      return;
    }
    case 2:
      c.Param = "甲方\r\n乙方\r\n丙方 (third)\r\nČesko 𠀀";
      value.Text = g.r.OneIn(2) ? "乙方" : "丙方 (third)";
      break;
    case 3:
      value.Text = "2024-0" + N(1 + g.r.Choose(9)) + "-1" + N(g.r.Choose(10));
      c.Param = value.Text + ";" + N(g.r.Choose(3));
      break;
    case 4:
      value.Text = N(10 + g.r.Choose(10)) + ":30:00";
      c.Param = value.Text + ";0";
      break;
    default:
      c.Param = "总则\r\n\t定义\r\n\t范围\r\n附则";
      value.Text = g.r.OneIn(2) ? "定义" : "附则";
      break;
  }
  c.Blocks = {g.Paragraph({value})};
}

}  // namespace trip_detail

struct TTripShape {
  const char* Name;
  std::function<void(TTripGenerator&, TTripDocument&)> Make;
};

// --- Links and hidden text

// Link targets: ASCII, letters GBK holds, letters beyond GBK and beyond the BMP.
inline const std::vector<std::string>& TripLinkTargets() {
  static const std::vector<std::string> targets = {
      "http://example.com/a?b=1", "https://例子.example/路径", "https://example.com/\xF0\x9F\x98\x80/x",
      "mailto:\xF0\xA0\x80\x80@example.com", "https://example.com/\xC4\x8Cl\xC3\xA1nek",
      // Kept as the file gives them: file names, an escaped blank, a target holding a separator of
      // the stored link form.
      "/srv/share/plan.pdf", "docs/plan.pdf", "mailto:a@example.com?subject=Hello%20World",
      "http://example.com/HinU/aHinB"};
  return targets;
}

// A paragraph or two, each with a link between words, now and then hidden text too.
inline void TripLinksAndHiddenText(TTripGenerator& g, TTripDocument& d) {
  for (int n = 1 + g.r.Choose(2); n > 0; --n) {
    std::vector<TTripRun> runs = {g.Run(g.Word() + " ")};
    TTripRun link = g.Run(g.Word());
    link.Link = g.r.Pick(TripLinkTargets());
    runs.push_back(link);
    if (g.r.OneIn(2)) {
      TTripRun hidden = g.Run(" hidden " + g.Word());
      hidden.Hidden = true;
      runs.push_back(hidden);
    }
    runs.push_back(g.Run(" " + g.Word()));
    d.Blocks.push_back(g.Paragraph(runs));
  }
}

// The link targets of the body's paragraphs in order, a target that goes on in the next run once.
inline std::vector<std::string> TripLinks(const TTripDocument& d) {
  std::vector<std::string> out;
  for (const TTripBlock& b : d.Blocks)
    if (b.Kind == TTripBlock::bkParagraph || b.Kind == TTripBlock::bkList)
      for (const TTripRun& r : b.Runs)
        if (!r.Link.empty() && !r.Hidden && (out.empty() || out.back() != r.Link)) out.push_back(r.Link);
  return out;
}

// The shapes a document is made of. Each appends blocks (and lists) to the document.
inline const std::vector<TTripShape>& TripShapes() {
  using B = TTripBlock;
  static const std::vector<TTripShape> shapes = {
      {"styled text",
       [](TTripGenerator& g, TTripDocument& d) {
         for (int n = 1 + g.r.Choose(3); n > 0; --n) d.Blocks.push_back(g.Paragraph(g.Runs(4)));
       }},
      {"letters of every script",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs;
         for (int n = 1 + g.r.Choose(4); n > 0; --n) runs.push_back(g.Run(g.r.Pick(TripScripts()).Sample));
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      {"GBK traditional and rare",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs = {g.Run(g.r.Pick(TripGbkRare())), g.Run(g.Word())};
         runs[0].Font = 1;  // in a GBK font: written as the code page's bytes
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      {"letters beyond the BMP",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.Paragraph({g.Run(g.Word() + " "), g.Run(g.r.Pick(TripBeyondBmp()))}));
       }},
      {"rows of different boundaries",
       [](TTripGenerator& g, TTripDocument& d) {
         B t;
         t.Kind = B::bkTable;
         for (int rows = 2 + g.r.Choose(3); rows > 0; --rows) {
           TTripRow row;
           row.Gap = 15 * g.r.Choose(8);
           if (g.r.OneIn(4)) row.Left = 15 * 10 * g.r.Choose(3);
           for (int e : g.Edges(row.Left, 1 + g.r.Choose(4))) row.Cells.push_back(g.Cell(e));
           t.Rows.push_back(row);
         }
         d.Blocks.push_back(t);
       }},
      {"merged and split cells",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(2, 3, 2, 3);
         for (size_t i = 0; i < t.Rows.size(); ++i)
           for (size_t c = 0; c < t.Rows[i].Cells.size(); ++c) {
             TTripCell& cell = t.Rows[i].Cells[c];
             if (c > 0 && g.r.OneIn(4)) {
               cell.MergeAcross = true;
               cell.Blocks.clear();
             } else if (i > 0 && t.Rows[i - 1].Cells[c].MergeDownFirst + t.Rows[i - 1].Cells[c].MergeDown &&
                        g.r.Choose(3)) {
               cell.MergeDown = true;
               cell.Blocks.clear();
             } else if (i + 1 < t.Rows.size() && g.r.OneIn(3)) {
               cell.MergeDownFirst = true;
             }
           }
         // A cell merged across that a cell merged down would reach into is left whole.
         for (TTripRow& row : t.Rows)
           for (size_t c = 1; c < row.Cells.size(); ++c)
             if (row.Cells[c].MergeAcross && (row.Cells[c].MergeDown || row.Cells[c].MergeDownFirst))
               row.Cells[c].MergeAcross = false;
         d.Blocks.push_back(t);
       }},
      {"nested table",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 1, 3);
         TTripCell& cell = t.Rows[size_t(g.r.Choose(int(t.Rows.size())))].Cells[0];
         const B inner = g.InnerTable();
         cell.Blocks.insert(cell.Blocks.begin() + g.r.Choose(2), inner);
         g.MakeRoomFor(t, inner);
         d.Blocks.push_back(t);
       }},
      {"columns covered only by merged cells",
       [](TTripGenerator& g, TTripDocument& d) {
         // A column that no cell of its own covers: in every row its cell joins the one before.
         B t = g.SomeTable(1, 3, 3, 2);
         const size_t k = size_t(1 + g.r.Choose(int(t.Rows[0].Cells.size()) - 1));
         for (TTripRow& row : t.Rows) {
           row.Cells[k].MergeAcross = true;
           row.Cells[k].Blocks.clear();
         }
         d.Blocks.push_back(t);
       }},
      {"nested table in a merged cell",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(2, 2, 2, 2);
         if (g.r.OneIn(2)) {
           t.Rows[0].Cells[1].MergeAcross = true;
           t.Rows[0].Cells[1].Blocks.clear();
         } else {
           t.Rows[0].Cells[0].MergeDownFirst = true;
           t.Rows[1].Cells[0].MergeDown = true;
           t.Rows[1].Cells[0].Blocks.clear();
         }
         const B inner = g.InnerTable();
         TTripCell& cell = t.Rows[0].Cells[0];
         cell.Blocks.insert(cell.Blocks.begin() + g.r.Choose(2), inner);
         g.MakeRoomFor(t, inner);
         d.Blocks.push_back(t);
       }},
      {"two tables one after the other",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.SomeTable(1, 3, 1, 3));
         B second = g.SomeTable(1, 3, 1, 3);
         second.Joined = true;
         d.Blocks.push_back(second);
       }},
      {"letters in table cells",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 2, 1, 3);
         for (TTripRow& row : t.Rows)
           for (TTripCell& c : row.Cells)
             c.Blocks = {g.Paragraph({g.Run(g.r.OneIn(3) ? g.r.Pick(TripBeyondBmp()) : g.r.Pick(TripScripts()).Sample)})};
         d.Blocks.push_back(t);
       }},
      {"first row 0 1 2",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(2, 2, 2, 3);
         for (size_t c = 0; c < t.Rows[0].Cells.size(); ++c) {
           TTripCell& cell = t.Rows[0].Cells[c];
           cell.Blocks = {g.Paragraph({g.Run(std::to_string(c))})};
           cell.Blocks[0].Align = 1;
         }
         d.Blocks.push_back(t);
       }},
      {"table without a number row",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 1, 3);
         t.WithoutNumberRow = true;
         d.Blocks.push_back(t);
       }},
      {"list styles",
       [](TTripGenerator& g, TTripDocument& d) {
         static const std::vector<int> formats = {0, 1, 2, 3, 4, 23, 255, 35};
         TTripList list;
         list.Format = g.r.Pick(formats);
         list.StartAt = g.r.OneIn(3) ? 1 + g.r.Choose(5) : 1;
         d.Lists.push_back(list);
         g.ListParagraphs(d, 2 + g.r.Choose(4), 3);
       }},
      {"restarted list",
       [](TTripGenerator& g, TTripDocument& d) {
         TTripList list;
         list.RestartAt = 1 + g.r.Choose(3);
         d.Lists.push_back(list);
         const int ls = int(d.Lists.size());
         for (int n = 2 + g.r.Choose(3); n > 0; --n) {
           B b;
           b.Kind = B::bkList;
           b.Runs = g.Runs(1);
           b.List = ls;
           d.Blocks.push_back(b);
         }
       }},
      {"picture",
       [](TTripGenerator& g, TTripDocument& d) {
         static const std::vector<int> permille = {3, 10, 55, 250, 333, 1000, 1250, 2000, 3000};
         B b;
         b.Kind = B::bkPicture;
         b.Picture.Kind = TTripPictureKind(g.r.Choose(3));
         b.Picture.Width = 40 * (2 + g.r.Choose(9));
         b.Picture.Height = 30 * (2 + g.r.Choose(9));
         b.Picture.Permille = g.r.Pick(permille);
         b.Picture.ByScale = g.r.OneIn(4);
         d.Blocks.push_back(b);
       }},
      {"picture beyond the bound",
       [](TTripGenerator& g, TTripDocument& d) {
         // A thin PNG wider than the graphic classes hold, even scaled down, between two
         // paragraphs: the reader leaves it out and names it, and reads the rest.
         d.Blocks.push_back(g.Paragraph(g.Runs(2)));
         B b;
         b.Kind = B::bkPicture;
         b.Picture.Kind = tpPng;
         b.Picture.Width = 2 * MaxGraphicDimension + 1 + g.r.Choose(1000);
         b.Picture.Height = 1 + g.r.Choose(2);
         b.Picture.BeyondBound = true;
         d.Blocks.push_back(b);
         d.Blocks.push_back(g.Paragraph(g.Runs(2)));
       }},
      {"borders without a width",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 1, 3);
         for (TTripRow& row : t.Rows)
           for (TTripCell& c : row.Cells) c.WidthlessBorders = true;
         d.Blocks.push_back(t);
       }},
      {"page break",
       [](TTripGenerator& g, TTripDocument& d) {
         // After a paragraph or an item of the last list, a paragraph that begins a page.
         if (g.r.OneIn(2) || d.Lists.empty()) {
           d.Blocks.push_back(g.Paragraph(g.Runs(2)));
         } else {
           B b = g.Paragraph(g.Runs(1));
           b.Kind = B::bkList;
           b.Align = b.LeftIndent = 0;
           b.List = int(d.Lists.size());
           d.Blocks.push_back(b);
         }
         B broken = g.Paragraph(g.Runs(2));
         broken.PageBreak = true;
         d.Blocks.push_back(broken);
       }},
      {"empty and long paragraphs",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.Paragraph({}));
         std::string text;
         for (int n = 300 + g.r.Choose(300); n > 0; --n) text += g.Word() + " ";
         d.Blocks.push_back(g.Paragraph({g.Run(text)}));
         d.Blocks.push_back(g.Paragraph({}));
       }},
      {"page setup",
       [](TTripGenerator& g, TTripDocument& d) {
         // A4, A3, A5, Letter and a paper of its own size.
         static const std::vector<int> codes = {9, 8, 11, 1, 256};
         d.Page.Given = true;
         d.Page.PaperCode = g.r.Pick(codes);
         if (!PaperSizeOfCode(d.Page.PaperCode, d.Page.Width, d.Page.Height)) {
           d.Page.Width = 1500 + 10 * g.r.Choose(100);
           d.Page.Height = 2000 + 10 * g.r.Choose(100);
         }
         d.Page.Landscape = g.r.OneIn(3);
         d.Page.Left = 100 + 25 * g.r.Choose(10);
         d.Page.Top = 100 + 25 * g.r.Choose(10);
         d.Page.Right = 100 + 25 * g.r.Choose(10);
         d.Page.Bottom = 100 + 25 * g.r.Choose(10);
       }},
      {"list level texts beyond GBK",
       [](TTripGenerator& g, TTripDocument& d) {
         TTripList list;
         list.Format = g.r.OneIn(3) ? 23 : 0;
         list.Text = list.Format == 23 ? 1 : 1 + g.r.Choose(2);
         d.Lists.push_back(list);
         g.ListParagraphs(d, 2 + g.r.Choose(3), 2);
       }},
      {"links and hidden text", TripLinksAndHiddenText},
      {"cell controls",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 2, 2);
         for (TTripRow& row : t.Rows)
           for (TTripCell& c : row.Cells)
             if (!g.r.OneIn(3)) {
               trip_detail::CellControl(g, c, 1 + g.r.Choose(5));
               c.ReadOnly = &row != &t.Rows[0] && g.r.OneIn(4);
             }
         d.Blocks.push_back(t);
       }},
      {"read-only cells",
       [](TTripGenerator& g, TTripDocument& d) {
         // Below the first row: the number row a reading gives a table takes the look of the row
         // under it, which a read-only cell's face colour would be only after the trip.
         B t = g.SomeTable(2, 3, 1, 3);
         for (size_t r = 1; r < t.Rows.size(); ++r)
           for (TTripCell& c : t.Rows[r].Cells) c.ReadOnly = !g.r.OneIn(3);
         d.Blocks.push_back(t);
       }},
      {"paragraph spacing and indents",
       [](TTripGenerator& g, TTripDocument& d) {
         static const std::vector<int> spacing = {0, 60, 120, 240, 480};
         for (int n = 1 + g.r.Choose(3); n > 0; --n) {
           B b = g.Paragraph(g.Runs(3));
           b.FirstIndent = 180 * (g.r.Choose(5) - 2);
           if (b.LeftIndent + b.FirstIndent < 0) b.FirstIndent = 0;
           b.RightIndent = 360 * g.r.Choose(3);
           b.SpaceBefore = g.r.Pick(spacing);
           b.SpaceAfter = g.r.Pick(spacing);
           d.Blocks.push_back(b);
         }
       }},
      {"lists and pictures in cells",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 2, 2, 2);
         TTripList list;
         list.Format = g.r.OneIn(2) ? 23 : 0;
         d.Lists.push_back(list);
         TTripCell& listed = t.Rows[size_t(g.r.Choose(int(t.Rows.size())))].Cells[0];
         listed.Blocks.clear();
         for (int n = 1 + g.r.Choose(3); n > 0; --n) {
           B item = g.Paragraph(g.Runs(2));
           item.Kind = B::bkList;
           item.Align = item.LeftIndent = 0;
           item.List = int(d.Lists.size());
           item.Level = g.r.Choose(2);
           listed.Blocks.push_back(item);
         }
         TTripCell& pictured = t.Rows[size_t(g.r.Choose(int(t.Rows.size())))].Cells[1];
         B picture;
         picture.Kind = B::bkPicture;
         picture.Picture.Kind = TTripPictureKind(g.r.Choose(3));
         picture.Picture.Width = 20 * (1 + g.r.Choose(3));
         picture.Picture.Height = 15 * (1 + g.r.Choose(3));
         picture.Picture.Permille = g.r.OneIn(2) ? 1000 : 500;
         pictured.Blocks.insert(pictured.Blocks.begin() + g.r.Choose(2), picture);
         d.Blocks.push_back(t);
       }},
      {"font names beyond ASCII",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs = g.Runs(3);
         for (TTripRun& r : runs) r.Font = TripFontBeyondAscii(g.r.Choose(2));
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      {"site plan",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.Paragraph(g.Runs(2)));
         B plan;
         plan.Kind = B::bkSitePlan;
         plan.SitePlanFigures = 1 + g.r.Choose(4);
         d.Blocks.push_back(plan);
       }},
      {"a font name beyond the code page",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs = g.Runs(2);
         runs[0].Font = TripFontBeyondAscii(2);
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      // A centred or right-aligned table, now and then with a table of another alignment in a
      // cell, and a table after it that gives none.
      {"page break between two tables",
       [](TTripGenerator& g, TTripDocument& d) {
         // Word's "{\page }\par" between two tables: an empty paragraph that begins a page.
         d.Blocks.push_back(g.SomeTable(1, 2, 1, 2));
         B broken = g.Paragraph({});
         broken.PageBreak = true;
         d.Blocks.push_back(broken);
         d.Blocks.push_back(g.SomeTable(1, 2, 1, 2));
       }},
      {"a list shared by a cell and the paragraph after its table",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 2, 1, 2);
         d.Lists.push_back(TTripList());
         auto item = [&] {
           B b = g.Paragraph(g.Runs(1));
           b.Kind = B::bkList;
           b.Align = b.LeftIndent = 0;
           b.List = int(d.Lists.size());
           return b;
         };
         TTripCell& cell = t.Rows[0].Cells[0];
         cell.Blocks.clear();
         for (int n = 1 + g.r.Choose(2); n > 0; --n) cell.Blocks.push_back(item());
         d.Blocks.push_back(t);
         d.Blocks.push_back(item());
       }},
      {"aligned tables",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 1, 3);
         t.Align = 1 + g.r.Choose(2);
         if (g.r.OneIn(2)) {
           B inner = g.InnerTable();
           inner.Align = g.r.Choose(3);
           TTripCell& cell = t.Rows[0].Cells[0];
           cell.Blocks.insert(cell.Blocks.begin() + g.r.Choose(2), inner);
           g.MakeRoomFor(t, inner);
         }
         d.Blocks.push_back(t);
         if (g.r.OneIn(2)) {
           d.Blocks.push_back(g.Paragraph(g.Runs(1)));
           d.Blocks.push_back(g.SomeTable(1, 2, 1, 2));
         }
       }},
      // A table in a cell of a table in a cell, with paragraphs before and after each table in
      // a cell.
      {"tables three deep",
       [](TTripGenerator& g, TTripDocument& d) {
         B deep = g.InnerTable();
         B middle = g.InnerTable();
         g.MakeRoomFor(middle, deep);
         TTripCell& holder = middle.Rows[size_t(g.r.Choose(int(middle.Rows.size())))].Cells[0];
         holder.Blocks = {g.Paragraph({g.Run("Level two before")}), deep, g.Paragraph({g.Run("Level two after")})};
         B t = g.SomeTable(1, 2, 1, 2);
         g.MakeRoomFor(t, middle);
         TTripCell& cell = t.Rows[0].Cells[0];
         cell.Blocks.insert(cell.Blocks.begin() + g.r.Choose(2), middle);
         d.Blocks.push_back(t);
       }},
      // A table, an empty paragraph, and a table that begins a page; now and then a paragraph
      // after it that begins a page too.
      {"an empty paragraph and a page break between tables",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.SomeTable(1, 2, 1, 2));
         d.Blocks.push_back(g.Paragraph({}));
         B second = g.SomeTable(1, 2, 1, 2);
         second.PageBreak = true;
         d.Blocks.push_back(second);
         if (g.r.OneIn(2)) {
           B after = g.Paragraph(g.Runs(2));
           after.PageBreak = true;
           d.Blocks.push_back(after);
         }
       }},
      // A numbered list whose second or later paragraph begins a page.
      {"list beginning a page",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Lists.push_back(TTripList());
         const size_t first = d.Blocks.size();
         g.ListParagraphs(d, 2 + g.r.Choose(3), 1);
         d.Blocks[first + 1 + size_t(g.r.Choose(int(d.Blocks.size() - first) - 1))].PageBreak = true;
       }},
      // Links after runs in a Korean and a Western font, and in those fonts, to addresses of
      // letters GBK holds and of letters beyond it.
      {"links after runs in other character sets",
       [](TTripGenerator& g, TTripDocument& d) {
         static const std::vector<std::string> targets = {"http://www.example.com/合同/1.html",
                                                          "http://例子.测试/북쪽/Článek", "https://example.com/𠀀/例"};
         const int font = g.r.OneIn(2) ? TripFontBeyondAscii(2) : 0;
         std::vector<TTripRun> runs = {g.Run(g.r.OneIn(2) ? "계약서 " : "Contract ")};
         runs[0].Font = font;
         TTripRun link = g.Run(g.Word());
         link.Font = g.r.OneIn(2) ? font : 1;
         link.Link = g.r.Pick(targets);
         runs.push_back(link);
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      // A table of a fixed width whose rows have 2, 3 and 4 cells on boundaries they share, and
      // text wider than its cell.
      {"fixed-width table of rows of different cells",
       [](TTripGenerator& g, TTripDocument& d) {
         B t;
         t.Kind = B::bkTable;
         const std::vector<int> edges = {1027, 3268, 4684, 6979};
         t.Width = 7088;
         const std::vector<std::vector<int>> rows = {{3268, 6979}, {1027, 4684, 6979}, edges};
         for (const auto& cells : rows) {
           TTripRow row;
           row.Left = -108;
           row.Gap = 108;
           for (int e : cells) row.Cells.push_back(g.Cell(e));
           t.Rows.push_back(row);
         }
         TTripCell& wide = t.Rows[size_t(g.r.Choose(3))].Cells[0];
         wide.Blocks = {g.Paragraph({g.Run("Widerthanitscell-甲方乙方合同-0123456789012345678901234567890")})};
         d.Blocks.push_back(t);
       }},
      {"line spacing of 1.08 lines and borders without a colour",
       [](TTripGenerator& g, TTripDocument& d) {
         for (int n = 1 + g.r.Choose(2); n > 0; --n) {
           B b = g.Paragraph(g.Runs(2));
           if (g.r.OneIn(2) || n == 1) b.LineSpacing = 259;
           b.Border = g.r.OneIn(2);
           d.Blocks.push_back(b);
         }
       }},
      // A cell whose last paragraph is empty, and a document that ends with a line break.
      {"empty last paragraph of a cell",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 2, 1, 2);
         t.Rows[0].Cells[0].Blocks.push_back(g.Paragraph({}));
         d.Blocks.push_back(t);
         d.Blocks.push_back(g.Paragraph(g.Runs(1)));
         d.EndsWithLine = d.EndsWithLine || g.r.OneIn(2);
       }},
  };
  return shapes;
}

// Shapes that joined the generator after the first: a document draws one of them (now and then)
// after every draw of the others, so that a seed makes the document it made before they came,
// or that document with the blocks of one of them before its own.
inline const std::vector<TTripShape>& TripLaterShapes() {
  using B = TTripBlock;
  // Blanks of every kind: leading, trailing and doubled spaces, tabs, the ideographic space, the
  // no-break space, en and em spaces.
  static const std::vector<std::string> blanks = {" leading", "trailing ", "two  spaces", "\u3000全角\u3000空格",
                                                  "no\u00A0break\u00A0space", "en\u2002em\u2003", "\tafter a tab",
                                                  "  ", "甲方\u3000\u3000乙方"};
  static const std::vector<TTripShape> shapes = {
      {"blanks of every kind",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs;
         for (int n = 1 + g.r.Choose(3); n > 0; --n) runs.push_back(g.Run(g.r.Pick(blanks)));
         d.Blocks.push_back(g.Paragraph(runs));
         if (g.r.OneIn(2)) {
           B t = g.SomeTable(1, 2, 1, 2);
           for (TTripRow& row : t.Rows)
             for (TTripCell& c : row.Cells)
               if (g.r.OneIn(2)) c.Blocks = {g.Paragraph({g.Run(g.r.Pick(blanks))})};
           d.Blocks.push_back(t);
         }
       }},
      {"runs of every look",
       [](TTripGenerator& g, TTripDocument& d) {
         std::vector<TTripRun> runs;
         for (int n = 1 + g.r.Choose(4); n > 0; --n) {
           TTripRun run = g.Run(g.Word());
           run.Strike = g.r.OneIn(3);
           run.Position = g.r.OneIn(3) ? 1 + g.r.Choose(2) : 0;
           run.Caps = g.r.OneIn(4);
           if (g.r.OneIn(2)) {
             run.Back = 1 + g.r.Choose(3);
             run.HighlightBack = g.r.OneIn(2);
           }
           runs.push_back(run);
         }
         d.Blocks.push_back(g.Paragraph(runs));
       }},
      {"borders of every kind",
       [](TTripGenerator& g, TTripDocument& d) {
         // One kind, width and colour a table, as a table holds them; each cell its own sides.
         B t = g.SomeTable(1, 3, 1, 3);
         const int kind = g.r.Choose(5), width = g.r.OneIn(3) ? 0 : 15 * (1 + g.r.Choose(4));
         const int color = g.r.Choose(4);
         for (TTripRow& row : t.Rows)
           for (TTripCell& c : row.Cells) {
             c.BorderKind = kind;
             c.BorderWidth = width;
             c.BorderColor = color;
             c.Sides = g.r.OneIn(2) ? 0 : 1 + g.r.Choose(15);
           }
         d.Blocks.push_back(t);
       }},
  };
  return shapes;
}

// Shapes drawn after every other choice of a document, now and then: a seed makes the document it
// made before they came, or that document with the blocks of one of them before its own.
inline const std::vector<TTripShape>& TripLastShapes() {
  using B = TTripBlock;
  // Arabic and Hebrew with the digits, marks and Latin words that stand among them.
  static const std::vector<std::string> words = {"عقد إيجار", "חוזה שכירות", "المادة ٣", "סעיף 12.5%",
                                                 "الطرف الأول (أ)", "שלום, עולם", "contract عقد", "甲方 חוזה"};
  static const std::vector<TTripShape> shapes = {
      {"right-to-left paragraphs",
       [](TTripGenerator& g, TTripDocument& d) {
         auto paragraph = [&g] {
           std::vector<TTripRun> runs;
           for (int n = 1 + g.r.Choose(2); n > 0; --n) runs.push_back(g.Run(g.r.Pick(words)));
           B b = g.Paragraph(runs);
           b.RightToLeft = true;
           return b;
         };
         for (int n = 1 + g.r.Choose(3); n > 0; --n) d.Blocks.push_back(paragraph());
         if (g.r.OneIn(2)) {
           B t = g.SomeTable(1, 2, 1, 2);
           for (TTripRow& row : t.Rows)
             for (TTripCell& c : row.Cells)
               if (!g.r.OneIn(3)) c.Blocks = {paragraph()};
           if (g.r.OneIn(2)) {
             B inner = g.InnerTable();
             for (TTripRow& row : inner.Rows)
               for (TTripCell& c : row.Cells) c.Blocks = {paragraph()};
             g.MakeRoomFor(t, inner);
             t.Rows[0].Cells[0].Blocks.push_back(inner);
           }
           d.Blocks.push_back(t);
         }
       }},
  };
  return shapes;
}

// Shapes drawn after every draw of the earlier ones (now and then): a seed makes the document it
// made before they came, or that document with the blocks of one of them before its own.
inline const std::vector<TTripShape>& TripCellShapes() {
  using B = TTripBlock;
  static const std::vector<TTripShape> shapes = {
      // Links and tab stops in table cells: paragraphs of a link between words, of tab stops, or
      // both, before or after a cell's text, and in the cells of a table in a cell; now and then
      // a page break before such a paragraph, which a cell has no page for.
      {"links and tab stops in cells",
       [](TTripGenerator& g, TTripDocument& d) {
         auto fill = [&g](TTripCell& c) {
           B p = g.Paragraph(g.Runs(1));
           if (g.r.OneIn(3)) p.Runs[0].Text += "\t" + g.Word();
           const bool tabs = !g.r.OneIn(3);
           if (!tabs || g.r.OneIn(2)) {
             TTripRun link = g.Run(g.Word());
             link.Link = g.r.Pick(TripLinkTargets());
             p.Runs.push_back(link);
             if (g.r.OneIn(2)) p.Runs.push_back(g.Run(" " + g.Word()));
           }
           if (tabs) p.Tabs = g.TabStops();
           p.PageBreak = g.r.OneIn(6);
           c.Blocks.insert(c.Blocks.begin() + g.r.Choose(int(c.Blocks.size()) + 1), p);
         };
         B t = g.SomeTable(1, 2, 1, 2);
         for (TTripRow& row : t.Rows)
           for (TTripCell& c : row.Cells)
             if (!g.r.OneIn(3)) fill(c);
         if (g.r.OneIn(2)) {
           B inner = g.InnerTable();
           for (TTripRow& row : inner.Rows)
             for (TTripCell& c : row.Cells)
               if (g.r.OneIn(2)) fill(c);
           g.MakeRoomFor(t, inner);
           TTripCell& holder = t.Rows[size_t(g.r.Choose(int(t.Rows.size())))].Cells[0];
           holder.Blocks.insert(holder.Blocks.begin() + g.r.Choose(int(holder.Blocks.size()) + 1), inner);
         }
         d.Blocks.push_back(t);
       }},
  };
  return shapes;
}

// RTF as Word writes it: pictures alone on a page, the old numbering beside a list, an override
// that starts a list after a paragraph of a sub-level, heading rows, a section's end after a list,
// the automatic and exact line spacing, drawings under world transforms, cell gaps of every width
// and fixed-width tables of rows offset from one another. Drawn after every draw of the earlier
// shapes (now and then): a seed makes the document it made before they came, or that document
// with the blocks of one of them before its own.
inline const std::vector<TTripShape>& TripWordShapes() {
  using B = TTripBlock;
  static const std::vector<TTripShape> shapes = {
      {"pictures alone on a new page",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Blocks.push_back(g.Paragraph(g.Runs(2)));
         for (int n = 1 + g.r.Choose(2); n > 0; --n) {
           B b;
           b.Kind = B::bkPicture;
           b.PageBreak = true;
           b.Picture.Kind = TTripPictureKind(g.r.Choose(4));
           b.Picture.Width = 20 * (2 + g.r.Choose(6));
           b.Picture.Height = 20 * (2 + g.r.Choose(5));
           b.Picture.Permille = g.r.OneIn(2) ? 1000 : 500;
           d.Blocks.push_back(b);
           if (g.r.OneIn(2)) d.Blocks.push_back(g.Paragraph(g.Runs(1)));
         }
       }},
      {"old numbering beside a list",
       [](TTripGenerator& g, TTripDocument& d) {
         TTripList list;
         list.Format = g.r.Pick(std::vector<int>{0, 4, 23});
         d.Lists.push_back(list);
         const int count = 2 + g.r.Choose(3);
         g.ListParagraphs(d, count, 2);
         for (size_t k = d.Blocks.size() - size_t(count); k < d.Blocks.size(); ++k) d.Blocks[k].OldNumbering = true;
       }},
      {"an override that starts after a sub-level",
       [](TTripGenerator& g, TTripDocument& d) {
         TTripList list;
         list.Format = g.r.Pick(std::vector<int>{0, 1, 4});
         list.RestartAt = 2 + g.r.Choose(5);
         d.Lists.push_back(list);
         const int count = 2 + g.r.Choose(3);
         g.ListParagraphs(d, count, 2);
         d.Blocks[d.Blocks.size() - size_t(count)].Level = 1 + g.r.Choose(2);
       }},
      {"heading rows",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(2, 3, 1, 3);
         for (int r = 1 + g.r.Choose(int(t.Rows.size()) - 1); r > 0; --r) t.Rows[size_t(r - 1)].Heading = true;
         d.Blocks.push_back(t);
       }},
      {"a section's end after a list",
       [](TTripGenerator& g, TTripDocument& d) {
         d.Lists.push_back(TTripList());
         const int count = 2 + g.r.Choose(2);
         g.ListParagraphs(d, count, 1);
         d.Blocks.back().SectionAfter = true;
         d.Blocks.push_back(g.Paragraph(g.Runs(1)));
       }},
      {"automatic and exact line spacing",
       [](TTripGenerator& g, TTripDocument& d) {
         for (int n = 1 + g.r.Choose(3); n > 0; --n) {
           B b = g.Paragraph(g.Runs(2));
           b.LineForm = 1 + g.r.Choose(2);
           if (b.LineForm == 1)
             b.LineSpacing = g.r.OneIn(3) ? 15 * (10 + g.r.Choose(30)) : -15 * (5 + g.r.Choose(25));
           d.Blocks.push_back(b);
         }
       }},
      {"a drawing of Word's",
       [](TTripGenerator& g, TTripDocument& d) {
         B b;
         b.Kind = B::bkPicture;
         b.Picture.Kind = tpEmf;
         b.Picture.Width = 20 * (3 + g.r.Choose(8));
         b.Picture.Height = 20 * (2 + g.r.Choose(6));
         b.Picture.Permille = g.r.Pick(std::vector<int>{500, 1000, 1000, 1500});
         b.Picture.Turned = g.r.OneIn(3);
         d.Blocks.push_back(g.Paragraph(g.Runs(1)));
         d.Blocks.push_back(b);
       }},
      {"cell gaps of every width",
       [](TTripGenerator& g, TTripDocument& d) {
         B t = g.SomeTable(1, 3, 2, 2);
         const int gap = g.r.Pick(std::vector<int>{0, 30, 54, 144, 180, 288});
         const int left = g.r.Pick(std::vector<int>{0, -gap, 567, 1440});
         for (TTripRow& row : t.Rows) {
           row.Gap = gap;
           row.Left = left;
           for (TTripCell& c : row.Cells) c.Right += left + 2 * gap;
         }
         d.Blocks.push_back(t);
       }},
      {"fixed-width table of offset rows",
       [](TTripGenerator& g, TTripDocument& d) {
         // Rows beginning at their own places, each with its own boundaries, the last of them
         // now and then past the table's width, as Word writes a table whose rows were moved.
         B t;
         t.Kind = B::bkTable;
         t.Width = 6000 + 600 * g.r.Choose(7);
         for (int rows = 2 + g.r.Choose(3); rows > 0; --rows) {
           TTripRow row;
           row.Gap = 108;
           row.Left = g.r.Pick(std::vector<int>{-108, 0, 200, 450});
           const int cells = 2 + g.r.Choose(3);
           const int end = row.Left + t.Width + (g.r.OneIn(3) ? 300 * (1 + g.r.Choose(3)) : 0);
           int x = row.Left;
           for (int c = 0; c < cells; ++c) {
             x = c + 1 == cells ? end : x + (end - x) / (cells - c) + 15 * (g.r.Choose(21) - 10);
             row.Cells.push_back(g.Cell(x));
           }
           t.Rows.push_back(row);
         }
         d.Blocks.push_back(t);
       }},
  };
  return shapes;
}

// A document of a few shapes: none now and then (the empty document), one shape alone more often
// than not in the first seeds' choices, each shape's blocks in the order made; the last paragraph
// sometimes without "\par".
inline TTripDocument MakeTripDocument(TTripRandom& random, uint64_t seed = 0,
                                      const std::set<std::string>& leaveOut = {}) {
  TTripGenerator g(random);
  TTripDocument d;
  d.Seed = seed;
  const auto& shapes = TripShapes();
  const int count = random.OneIn(20) ? 0 : 1 + random.Choose(4);
  for (int n = 0; n < count; ++n) {
    const TTripShape& shape = shapes[size_t(random.Choose(int(shapes.size())))];
    if (leaveOut.count(shape.Name)) continue;
    shape.Make(g, d);
    d.Shapes.insert(shape.Name);
  }
  if (d.Shapes.empty()) d.Shapes.insert("empty document");
  if (!d.Blocks.empty() && d.Blocks.back().Kind != TTripBlock::bkTable && random.OneIn(3)) d.Blocks.back().Last = true;
  // A line break that ends the document ends a last paragraph of text.
  if (d.EndsWithLine && !d.Blocks.empty() &&
      (d.Blocks.back().Kind == TTripBlock::bkParagraph || d.Blocks.back().Kind == TTripBlock::bkList))
    d.Blocks.back().Last = true;
  // A later shape's blocks go before the others (one document in OneIn): the last paragraph stays
  // the last.
  auto putBefore = [&](const std::vector<TTripShape>& later, int oneIn) {
    if (!random.OneIn(oneIn)) return;
    const TTripShape& shape = later[size_t(random.Choose(int(later.size())))];
    if (leaveOut.count(shape.Name)) return;
    TTripDocument first;
    first.Lists = d.Lists;
    shape.Make(g, first);
    first.Blocks.insert(first.Blocks.end(), d.Blocks.begin(), d.Blocks.end());
    d.Blocks = std::move(first.Blocks);
    d.Lists = std::move(first.Lists);
    d.Shapes.erase("empty document");
    d.Shapes.insert(shape.Name);
  };
  putBefore(TripLaterShapes(), 3);
  putBefore(TripLastShapes(), 6);
  putBefore(TripCellShapes(), 4);
  putBefore(TripWordShapes(), 3);
  return d;
}

inline TTripDocument MakeTripDocument(uint64_t seed, const std::set<std::string>& leaveOut = {}) {
  TTripRandom random(seed);
  return MakeTripDocument(random, seed, leaveOut);
}

// --- Shrinking

namespace trip_detail {

// The documents one step smaller than D: a block, a row, a cell's content, a run, a list or the
// page setup less, or a run's text cut to its first character.
inline void SmallerBlocks(std::vector<TTripBlock>& blocks, const std::function<void()>& offer) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    TTripBlock keep = blocks[i];
    blocks.erase(blocks.begin() + long(i));
    offer();
    blocks.insert(blocks.begin() + long(i), keep);
  }
  for (TTripBlock& b : blocks) {
    if (b.Kind == TTripBlock::bkTable) {
      for (size_t r = 0; b.Rows.size() > 1 && r < b.Rows.size(); ++r) {
        TTripRow keep = b.Rows[r];
        b.Rows.erase(b.Rows.begin() + long(r));
        offer();
        b.Rows.insert(b.Rows.begin() + long(r), keep);
      }
      for (TTripRow& row : b.Rows)
        for (TTripCell& c : row.Cells) SmallerBlocks(c.Blocks, offer);
    }
    for (size_t k = 0; b.Runs.size() > 1 && k < b.Runs.size(); ++k) {
      TTripRun keep = b.Runs[k];
      b.Runs.erase(b.Runs.begin() + long(k));
      offer();
      b.Runs.insert(b.Runs.begin() + long(k), keep);
    }
    for (TTripRun& run : b.Runs) {
      const std::u32string code = CodePoints(run.Text);
      if (code.size() <= 1) continue;
      const std::string keep = run.Text;
      // The first character alone.
      size_t n = 1;
      while (n < keep.size() && (static_cast<unsigned char>(keep[n]) & 0xC0) == 0x80) ++n;
      run.Text = keep.substr(0, n);
      offer();
      run.Text = keep;
    }
  }
}

}  // namespace trip_detail

// D made smaller, step by step, while Fails still holds; at most Tries documents are tried.
inline TTripDocument ShrinkTripDocument(TTripDocument d, const std::function<bool(const TTripDocument&)>& fails,
                                        int tries = 200) {
  bool smaller = true;
  while (smaller && tries > 0) {
    smaller = false;
    TTripDocument work = d;
    bool found = false;
    auto offer = [&] {
      if (found || tries <= 0) return;
      --tries;
      if (fails(work)) {
        d = work;
        found = true;
      }
    };
    // Whole blocks, rows and runs first; then what stands outside the blocks.
    trip_detail::SmallerBlocks(work.Blocks, offer);
    if (!found && work.Page.Given) {
      work.Page.Given = false;
      offer();
      work.Page.Given = true;
    }
    smaller = found;
  }
  return d;
}

}  // namespace kx::test
