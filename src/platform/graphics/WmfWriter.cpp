// Windows metafile records of an enhanced metafile.
//
// The EMF is read as the player reads it (every record's size checked, damaged or unknown records
// skipped) and its common records are written again as 16-bit Windows metafile records in the
// reference device's pixels: the EMF's own mapping is applied here, so the Windows metafile needs
// only its window origin and extent (the EMF's frame). EMF object handles are given the Windows
// metafile's lowest free slot, stock objects become objects of their own, Bezier curves become
// polylines, simple paths (of polygons, lines and curves) become polygons or polylines, and text
// is written in the code page of the font's character set.
//
// A Windows metafile has no text record of UTF-16: a text whose letters the font's code page
// lacks (or, for the default set, any letter beyond ASCII) is written in pieces, each at its own
// place on the base line (from the EMF's advances), a piece whose letters another character set
// holds (GBK, Korean, Japanese, Cyrillic, ...) in a font record of that set beside the font, and
// letters no set holds (a letter beyond U+FFFF, an emoji) as their glyphs' pixels, filled
// polygons of the text colour. Nothing is lost in silence.
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/MetafileBytes.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

using namespace mfbytes;

constexpr size_t kMaxWmfRecordBytes = size_t(1) << 30;
// The most blocks of pixels the glyphs of one piece of text are drawn with (a glyph has some
// dozens; a damaged font size could ask for millions).
constexpr size_t kMaxGlyphBlocks = size_t(1) << 16;

class TWmfWriter {
 public:
  explicit TWmfWriter(const std::string& emf) : emf_(emf) {}

  std::string Run() {
    const Byte* d = reinterpret_cast<const Byte*>(emf_.data());
    size_t n = emf_.size();
    if (!IsEmf(emf_)) return std::string();
    uint32_t hsize = U32(d + 4);
    if (hsize < 88 || hsize > n) return std::string();
    // A Windows metafile has no world transform: one that only scales and moves is applied
    // here, one that turns or shears the drawing is beyond it.
    if (EmfTurnsItsDrawing(emf_)) return std::string();
    ReadFrame(d);
    Int64 l = std::llround(frame_[0]), t = std::llround(frame_[1]);
    Int64 w = std::max<Int64>(1, std::llround(frame_[2])), h = std::max<Int64>(1, std::llround(frame_[3]));
    std::string p;
    Put16(p, uint32_t(C16(t)));
    Put16(p, uint32_t(C16(l)));
    Rec(0x020B, p);  // SETWINDOWORG
    p.clear();
    Put16(p, uint32_t(C16(h)));
    Put16(p, uint32_t(C16(w)));
    Rec(0x020C, p);  // SETWINDOWEXT
    Records(d, n, hsize);
    Rec(0x0000, std::string());  // EOF
    return Header(l, t, l + w, t + h) + records_;
  }

 private:
  // ---- output ----
  void Rec(uint32_t func, const std::string& params) {
    if (params.size() > kMaxWmfRecordBytes) return;
    std::string padded = params;
    if (padded.size() & 1) padded += '\0';
    uint32_t words = uint32_t(3 + padded.size() / 2);
    Put32(records_, words);
    Put16(records_, func);
    records_ += padded;
    maxRecord_ = std::max(maxRecord_, words);
  }

  std::string Header(Int64 l, Int64 t, Int64 r, Int64 b) const {
    std::string ph;
    Put32(ph, kPlaceableKey);
    Put16(ph, 0);
    Put16(ph, uint32_t(C16(l)));
    Put16(ph, uint32_t(C16(t)));
    Put16(ph, uint32_t(C16(r)));
    Put16(ph, uint32_t(C16(b)));
    Put16(ph, uint32_t(inch_));
    Put32(ph, 0);
    uint32_t sum = 0;
    for (size_t i = 0; i < 20; i += 2) sum ^= U16(reinterpret_cast<const Byte*>(ph.data()) + i);
    Put16(ph, sum);
    std::string mh;
    Put16(mh, 1);  // in memory
    Put16(mh, 9);
    Put16(mh, 0x0300);
    Put32(mh, uint32_t(9 + records_.size() / 2));
    Put16(mh, uint32_t(std::max<size_t>(slots_.size(), 1)));
    Put32(mh, maxRecord_);
    Put16(mh, 0);
    return ph + mh;
  }

  static int32_t C16(Int64 v) { return int32_t(std::clamp<Int64>(v, -32768, 32767)); }

  // ---- coordinates: EMF logical units through the EMF's mapping to reference device pixels ----
  void ReadFrame(const Byte* d) {
    EmfFrame(d, frame_);
    for (double& v : frame_)
      if (!std::isfinite(v)) v = 1;
    double devW = S32(d + 72), mmW = S32(d + 80);
    double dpi = devW > 0 && mmW > 0 ? devW * 25.4 / mmW : 96;
    inch_ = Integer(std::clamp<double>(std::round(std::isfinite(dpi) ? dpi : 96), 1, 65535));
  }
  static Integer Clamp(Int64 v) { return Integer(std::clamp<Int64>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }
  // World coordinates through the world transform (scaling and moving alone) to the page, and
  // through the page's mapping to the reference device.
  TPoint P(Int64 x, Int64 y) const {
    if (world_.IsIdentity()) return map_.LPtoDP(TPoint{Clamp(x), Clamp(y)});
    double px, py, dx, dy;
    world_.Apply(double(x), double(y), px, py);
    MapToDevice(map_, px, py, dx, dy);
    return TPoint{Clamp(std::llround(std::clamp(dx, -1e12, 1e12))), Clamp(std::llround(std::clamp(dy, -1e12, 1e12)))};
  }
  Integer LenX(Int64 v) const { return map_.LenXToDP(Clamp(WorldLength(v, world_.ScaleX()))); }
  Integer LenY(Int64 v) const { return map_.LenYToDP(Clamp(WorldLength(v, world_.ScaleY()))); }
  static Int64 WorldLength(Int64 v, double scale) {
    return scale == 1 ? v : Int64(std::llround(std::clamp(double(v) * scale, -1e12, 1e12)));
  }
  static void PutPoint(std::string& s, const TPoint& q) {  // x, y
    Put16(s, uint32_t(C16(q.X)));
    Put16(s, uint32_t(C16(q.Y)));
  }
  static void PutYX(std::string& s, const TPoint& q) {
    Put16(s, uint32_t(C16(q.Y)));
    Put16(s, uint32_t(C16(q.X)));
  }
  // A box record's parameters: bottom, right, top, left, preceded by Extra (already reversed).
  static std::string Box(const TPoint& a, const TPoint& b, const std::string& extra = std::string()) {
    std::string s = extra;
    PutYX(s, b);
    PutYX(s, a);
    return s;
  }

  // ---- objects ----
  // The lowest free slot of the Windows metafile's object table.
  uint32_t NewSlot() {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (!slots_[i]) {
        slots_[i] = true;
        return uint32_t(i);
      }
    slots_.push_back(true);
    return uint32_t(slots_.size() - 1);
  }
  void Create(uint32_t handle, uint32_t func, const std::string& params) {
    if (handle == 0 || handle >= 65536) return;
    Delete(handle);
    if (slots_.size() >= 65535) return;
    Rec(func, params);
    handles_[handle] = NewSlot();
  }
  void Delete(uint32_t handle) {
    auto it = handles_.find(handle);
    if (it == handles_.end()) return;
    std::string p;
    Put16(p, it->second);
    Rec(0x01F0, p);  // DELETEOBJECT
    slots_[it->second] = false;
    handles_.erase(it);
  }
  void Select(uint32_t slot) {
    std::string p;
    Put16(p, slot);
    Rec(0x012D, p);  // SELECTOBJECT
  }
  static std::string PenParams(uint32_t style, Integer width, uint32_t color) {
    std::string p;
    Put16(p, style & 0xFFFF);
    Put16(p, uint32_t(C16(width)));
    Put16(p, 0);
    Put32(p, color & 0xFFFFFF);
    return p;
  }
  static std::string BrushParams(uint32_t style, uint32_t color, uint32_t hatch) {
    std::string p;
    Put16(p, style);
    Put32(p, color & 0xFFFFFF);
    Put16(p, hatch);
    return p;
  }
  // Stock objects have no Windows metafile form: each one used becomes an object of its own.
  void SelectStock(uint32_t index) {
    index &= 0xFF;
    auto it = stock_.find(index);
    if (it == stock_.end()) {
      std::string p;
      uint32_t func = 0x02FC;
      switch (index) {
        case 0: p = BrushParams(0, 0xFFFFFF, 0); break;
        case 1: p = BrushParams(0, 0xC0C0C0, 0); break;
        case 2: p = BrushParams(0, 0x808080, 0); break;
        case 3: p = BrushParams(0, 0x404040, 0); break;
        case 4: p = BrushParams(0, 0, 0); break;
        case 5: p = BrushParams(1, 0, 0); break;
        case 6: func = 0x02FA; p = PenParams(0, 1, 0xFFFFFF); break;
        case 7: func = 0x02FA; p = PenParams(0, 1, 0); break;
        case 8: func = 0x02FA; p = PenParams(5, 1, 0); break;
        case 10: case 11: case 12: case 13: case 14: case 16: case 17:
          func = 0x02FB;
          p = FontParams(-11, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, "MS Sans Serif");
          break;
        default: return;
      }
      if (slots_.size() >= 65535) return;
      Rec(func, p);
      it = stock_.emplace(index, NewSlot()).first;
      if (func == 0x02FB) stockFonts_[index] = p;
    }
    Select(it->second);
    auto font = stockFonts_.find(index);
    if (font != stockFonts_.end()) {
      font_ = TFontRecord{font->second, u"MS Sans Serif", TFontDesc{}, it->second};
      font_.Desc.Face = "MS Sans Serif";
      font_.Desc.Height = -11;
      charset_ = DEFAULT_CHARSET;
    }
  }
  static std::string FontParams(Integer height, Integer width, Integer escapement, Integer weight,
                                Byte italic, Byte underline, Byte strikeOut, Byte charset,
                                Byte pitch, const std::string& face) {
    std::string p;
    Put16(p, uint32_t(C16(height)));
    Put16(p, uint32_t(C16(width)));
    Put16(p, uint32_t(C16(escapement)));
    Put16(p, uint32_t(C16(escapement)));
    Put16(p, uint32_t(C16(weight)));
    p += char(italic);
    p += char(underline);
    p += char(strikeOut);
    p += char(charset);
    p += std::string(3, '\0');
    p += char(pitch);
    std::string name = face.substr(0, AnsiSafeCut(face, 31));
    name.resize(32, '\0');
    return p + name;
  }
  static Integer CodePageOf(Integer charset) { return CharsetCodePage(Byte(charset)); }
  std::string TextBytes(const std::u16string& text) const {
    if (charset_ == SYMBOL_CHARSET) {
      std::string s;
      for (char16_t c : text) s += char(c & 0xFF);
      return s;
    }
    return WideToAnsi(text, CodePageOf(charset_));
  }
  static bool PageHolds(Integer codePage, std::u16string_view text) {
    for (char16_t c : text)
      if (c >= 0x80) return AnsiToWide(WideToAnsi(text, codePage), codePage) == text;
    return true;
  }
  // Whether a reader of the metafile reads the text in the set's code page. The default and OEM
  // sets stand for the reading system's own page, which is GBK only on a Chinese system: they
  // are taken to hold ASCII alone, and other letters go in a set that names their page.
  static bool SetHolds(Integer charset, std::u16string_view text) {
    if (charset == DEFAULT_CHARSET || charset == OEM_CHARSET)
      return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
    return PageHolds(CodePageOf(charset), text);
  }

  // ---- drawing ----
  std::vector<TPoint> Points(const Byte* p, size_t count, bool small) const {
    std::vector<TPoint> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i)
      v.push_back(small ? P(S16(p + 4 * i), S16(p + 4 * i + 2)) : P(S32(p + 8 * i), S32(p + 8 * i + 4)));
    return v;
  }
  // Cubic Bezier segments (start, then three points each) as the points of a polyline.
  static std::vector<TPoint> Flatten(const std::vector<TPoint>& pts) {
    std::vector<TPoint> out;
    if (pts.empty()) return out;
    out.push_back(pts[0]);
    for (size_t i = 1; i + 2 < pts.size(); i += 3) {
      const TPoint &a = pts[i - 1], &b = pts[i], &c = pts[i + 1], &e = pts[i + 2];
      double len = std::hypot(b.X - a.X, b.Y - a.Y) + std::hypot(c.X - b.X, c.Y - b.Y) +
                   std::hypot(e.X - c.X, e.Y - c.Y);
      int steps = int(std::clamp(len / 4, 2.0, 64.0));
      for (int k = 1; k <= steps; ++k) {
        double t = double(k) / steps, u = 1 - t;
        double x = u * u * u * a.X + 3 * u * u * t * b.X + 3 * u * t * t * c.X + t * t * t * e.X;
        double y = u * u * u * a.Y + 3 * u * u * t * b.Y + 3 * u * t * t * c.Y + t * t * t * e.Y;
        out.push_back(TPoint{Integer(std::lround(x)), Integer(std::lround(y))});
      }
    }
    return out;
  }
  void Poly(uint32_t func, const std::vector<TPoint>& pts) {
    if (pts.empty()) return;
    for (size_t from = 0; from < pts.size();) {
      // A record holds at most 16383 points: a longer polyline continues from its last point.
      size_t count = std::min<size_t>(pts.size() - from, 16383);
      std::string p;
      Put16(p, uint32_t(count));
      for (size_t i = 0; i < count; ++i) PutPoint(p, pts[from + i]);
      Rec(func, p);
      if (func == 0x0324 || from + count >= pts.size()) break;
      from += count - 1;
      if (count < 2) break;
    }
  }
  void PolyPolygon(const std::vector<std::vector<TPoint>>& polys) {
    size_t total = 0;
    for (const auto& f : polys) total += f.size();
    if (polys.empty() || polys.size() > 16383 || total > 16383) return;
    std::string p;
    Put16(p, uint32_t(polys.size()));
    for (const auto& f : polys) Put16(p, uint32_t(f.size()));
    for (const auto& f : polys)
      for (const TPoint& q : f) PutPoint(p, q);
    Rec(0x0538, p);
  }
  void MoveTo(const TPoint& q) {
    std::string p;
    PutYX(p, q);
    Rec(0x0214, p);
  }
  // A figure of the open path, or a line drawn at once.
  void LineFrom(const TPoint& from, const std::vector<TPoint>& to) {
    if (inPath_) {
      if (figures_.empty() || figures_.back().empty()) figures_.push_back({from});
      figures_.back().insert(figures_.back().end(), to.begin(), to.end());
      return;
    }
    std::vector<TPoint> line{from};
    line.insert(line.end(), to.begin(), to.end());
    Poly(0x0325, line);
    if (!to.empty()) MoveTo(to.back());
  }
  void Dib(const Byte* bmi, size_t bmiSize, const Byte* bits, size_t bitsSize, uint32_t func,
           const std::string& params) {
    if (bmiSize < 12 || bmiSize + bitsSize > kMaxWmfRecordBytes) return;
    std::string p = params;
    p.append(reinterpret_cast<const char*>(bmi), bmiSize);
    p.append(reinterpret_cast<const char*>(bits), bitsSize);
    Rec(func, p);
  }
  static std::string Dword(uint32_t v) {
    std::string s;
    Put32(s, v);
    return s;
  }
  static std::string Word16(int32_t v) {
    std::string s;
    Put16(s, uint32_t(C16(v)));
    return s;
  }

  // An EXTTEXTOUT record at At: the text's bytes, the options' rectangle (left-top, right-bottom)
  // and the advances of the bytes, when given.
  void TextRecord(const TPoint& at, uint32_t opts, const TPoint box[2], const std::string& bytes,
                  const std::vector<Integer>& advances) {
    std::string q;
    PutYX(q, at);
    Put16(q, uint32_t(bytes.size()));
    Put16(q, opts);
    if (opts) {
      PutPoint(q, box[0]);
      PutPoint(q, box[1]);
    }
    q += bytes;
    if (bytes.size() & 1) q += '\0';
    for (Integer a : advances) Put16(q, uint32_t(C16(a)));
    Rec(0x0A32, q);
  }

  // ---- text the font's code page cannot hold ----
  // A piece of a text in one character set; -1: letters no set holds, drawn as their glyphs.
  struct TTextPiece {
    size_t From, To;
    Integer Charset;
  };
  // The text in pieces: a letter stays in the piece before it when that piece's set holds it, else
  // goes to the font's set, else to the first of the other sets that holds it.
  static std::vector<TTextPiece> Pieces(const std::u16string& text, Integer own) {
    static constexpr Byte kOtherSets[] = {GB2312_CHARSET,  CHINESEBIG5_CHARSET, SHIFTJIS_CHARSET, HANGEUL_CHARSET,
                                          ANSI_CHARSET,    EASTEUROPE_CHARSET,  RUSSIAN_CHARSET,  GREEK_CHARSET,
                                          TURKISH_CHARSET, BALTIC_CHARSET,      HEBREW_CHARSET,   ARABIC_CHARSET,
                                          THAI_CHARSET,    VIETNAMESE_CHARSET};
    std::vector<TTextPiece> pieces;
    for (size_t i = 0; i < text.size();) {
      size_t units = 1;
      if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
          text[i + 1] <= 0xDFFF)
        units = 2;
      const std::u16string_view letter(text.data() + i, units);
      auto holds = [&](Integer set) { return set >= 0 && SetHolds(set, letter); };
      Integer set = -1;
      if (!pieces.empty() && holds(pieces.back().Charset))
        set = pieces.back().Charset;
      else if (holds(own))
        set = own;
      else
        for (Byte other : kOtherSets)
          if (holds(other)) {
            set = other;
            break;
          }
      if (!pieces.empty() && pieces.back().Charset == set)
        pieces.back().To = i + units;
      else
        pieces.push_back({i, i + units, set});
      i += units;
    }
    return pieces;
  }

  // Writes a text record's text in pieces, each at its place on the base line: the reference
  // point moved by the advances before it (the alignment made left for the pieces, the whole
  // text's width taken off for a right or centred one), along the font's escapement.
  void TextInPieces(const Byte* r, uint32_t opts, const std::u16string& text, const std::vector<Int64>& dx) {
    std::vector<Int64> before(text.size() + 1, 0);
    for (size_t i = 0; i < text.size(); ++i) before[i + 1] = before[i] + dx[i];
    const uint32_t across = textAlign_ & TA_CENTER;
    const Int64 shift = across == TA_CENTER ? -before.back() / 2 : across == TA_RIGHT ? -before.back() : 0;
    const TPoint origin = P(S32(r + 36), S32(r + 40));
    const double angle = font_.Desc.Escapement * M_PI / 1800, ca = std::cos(angle), sa = std::sin(angle);
    auto along = [&](Int64 logical) {
      const double d = LenX(logical);
      return TPoint{Clamp(origin.X + std::llround(d * ca)), Clamp(origin.Y - std::llround(d * sa))};
    };
    const TPoint box[2] = {P(S32(r + 56), S32(r + 60)), P(S32(r + 64), S32(r + 68))};
    Rec(0x001E, std::string());  // SAVEDC: the font, the objects and the alignment come back after
    if (across) Rec(0x012E, Word16(int32_t(textAlign_ & ~uint32_t(TA_CENTER))));
    if (opts & ETO_OPAQUE) TextRecord(along(shift), opts, box, std::string(), {});
    const uint32_t clip = opts & ETO_CLIPPED;
    std::vector<uint32_t> made;
    std::map<Integer, uint32_t> setFonts;  // character set -> slot of its font record
    Integer selected = charset_;
    for (const TTextPiece& piece : Pieces(text, charset_)) {
      const std::u16string part = text.substr(piece.From, piece.To - piece.From);
      const TPoint at = along(shift + before[piece.From]);
      if (piece.Charset < 0) {
        std::vector<Integer> xs;
        for (size_t i = piece.From; i <= piece.To; ++i)  // (a piece this wide shows nothing anyway)
          xs.push_back(std::clamp<Integer>(LenX(before[i] - before[piece.From]), -(1 << 24), 1 << 24));
        Glyphs(part, xs, at, sa, ca, made);
        continue;
      }
      if (piece.Charset != selected) {
        auto it = setFonts.find(piece.Charset);
        if (piece.Charset == charset_ && font_.Slot != UINT32_MAX) {
          Select(font_.Slot);
        } else if (it != setFonts.end()) {
          Select(it->second);
        } else {
          if (slots_.size() >= 65535) continue;
          Rec(0x02FB, FontInSet(Byte(piece.Charset)));
          const uint32_t slot = NewSlot();
          made.push_back(slot);
          setFonts[piece.Charset] = slot;
          Select(slot);
        }
        selected = piece.Charset;
      }
      const std::string bytes = WideToAnsi(part, CodePageOf(piece.Charset));
      std::vector<Integer> advances;
      if (bytes.size() == part.size())  // one byte a letter: the advances go with them
        for (size_t i = piece.From; i < piece.To; ++i) advances.push_back(LenX(dx[i]));
      if (bytes.size() <= 32767) TextRecord(at, clip, box, bytes, advances);
    }
    Rec(0x0127, Word16(-1));  // RESTOREDC
    for (uint32_t slot : made) {
      std::string p;
      Put16(p, slot);
      Rec(0x01F0, p);
      slots_[slot] = false;
    }
  }

  // The selected font's record in another character set: its face written in that set's code
  // page, or no face (the reader's font for the set) when the page lacks a letter of it.
  std::string FontInSet(Byte set) const {
    std::string p = font_.Params.size() >= 18
                        ? font_.Params
                        : FontParams(-11, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, std::string());
    p[13] = char(set);
    const Integer page = CodePageOf(set);
    const std::string face = PageHolds(page, font_.Face) ? WideToAnsi(font_.Face, page) : std::string();
    std::string name = face.substr(0, std::min<size_t>(face.size(), 31));
    name.resize(32, '\0');
    return p.substr(0, 18) + name;
  }

  // Letters no character set holds, as the pixels of their glyphs in the selected font: rows of
  // covered pixels, runs of the same columns joined, filled in the text colour with no pen. At is
  // the reference point; the glyphs stand on the base line the alignment puts there, each at its
  // advance Xs along it (one more for the end). Large type is rendered in pieces, as on a canvas.
  void Glyphs(const std::u16string& text, const std::vector<Integer>& xs, const TPoint& at, double sa, double ca,
              std::vector<uint32_t>& made) {
    std::shared_ptr<TFontHandle> font = GetFontEngine().CreateFont(font_.Desc);
    if (!font || slots_.size() >= 65534) return;
    const TTextMetric& tm = font->Metrics();
    const uint32_t vertical = textAlign_ & TA_BASELINE;
    const double down = vertical == TA_BASELINE ? 0 : vertical == TA_BOTTOM ? -tm.tmDescent : tm.tmAscent;
    const Int64 ox = at.X + std::llround(down * sa), oy = at.Y + std::llround(down * ca);
    struct TBlock {
      Integer Left, Right, Top, Bottom;
    };
    // A fill with no pen leaves the right and bottom edges out: the corners lie past the pixels.
    std::vector<std::vector<TPoint>> polys;
    TGlyphMask mask;
    RenderInPieces(*font, text, xs.data(), 0, text.size(), tm.tmHeight, std::atan2(sa, ca), mask,
                   [&](const TGlyphMask& m) {
      if (m.Width <= 0 || m.Height <= 0) return;
      std::vector<TBlock> blocks;
      std::map<std::pair<Integer, Integer>, size_t> open;  // the columns of a run -> its block
      for (Integer y = 0; y < m.Height; ++y) {
        std::map<std::pair<Integer, Integer>, size_t> next;
        const Byte* row = m.Coverage.data() + size_t(y) * size_t(m.Width);
        for (Integer x = 0; x < m.Width;) {
          if (row[x] < 128) {
            ++x;
            continue;
          }
          Integer end = x;
          while (end < m.Width && row[end] >= 128) ++end;
          auto it = open.find({x, end});
          if (it == open.end() && polys.size() + blocks.size() >= kMaxGlyphBlocks) {
            x = end;
            continue;
          }
          if (it != open.end()) {
            blocks[it->second].Bottom = y + 1;
            next[{x, end}] = it->second;
          } else {
            next[{x, end}] = blocks.size();
            blocks.push_back({x, end, y, y + 1});
          }
          x = end;
        }
        open.swap(next);
      }
      for (const TBlock& b : blocks) {
        const Integer l = Clamp(ox + m.Left + b.Left), t = Clamp(oy + m.Top + b.Top);
        const Integer right = Clamp(ox + m.Left + b.Right), bottom = Clamp(oy + m.Top + b.Bottom);
        polys.push_back({{l, t}, {right, t}, {right, bottom}, {l, bottom}});
      }
    });
    if (polys.empty()) return;
    Rec(0x02FC, BrushParams(0, textColor_, 0));
    made.push_back(NewSlot());
    Select(made.back());
    Rec(0x02FA, PenParams(5, 1, 0));
    made.push_back(NewSlot());
    Select(made.back());
    for (size_t i = 0; i < polys.size(); i += 4000)
      PolyPolygon(std::vector<std::vector<TPoint>>(polys.begin() + i,
                                                   polys.begin() + std::min(polys.size(), i + 4000)));
  }

  void Records(const Byte* d, size_t n, size_t p) {
    std::vector<TEmfSaved> saved;
    TPoint cur{};
    ForEachEmfRecord(d, n, p, [&](uint32_t type, const Byte* r, size_t len) {
      auto need = [&](size_t k) { return len >= k; };
      if (ApplyEmfMapping(type, r, len, map_) || ApplyEmfWorldTransform(type, r, len, world_)) return;
      switch (type) {
        case 2: case 3: case 4: case 5: case 6:
        case 85: case 86: case 87: case 88: case 89:
          if (need(28)) {
            bool small = type >= 85;
            uint32_t kind = small ? type - 83 : type;
            size_t cnt = U32(r + 24);
            if (cnt > (len - 28) / (small ? 4 : 8)) break;
            std::vector<TPoint> pts = Points(r + 28, cnt, small);
            if (kind == 2) {
              pts = Flatten(pts);
              if (!pts.empty()) LineFrom(pts[0], std::vector<TPoint>(pts.begin() + 1, pts.end()));
            } else if (kind == 3) {
              if (inPath_) figures_.push_back(pts);
              else Poly(0x0324, pts);
            } else if (kind == 4) {
              if (!pts.empty()) LineFrom(pts[0], std::vector<TPoint>(pts.begin() + 1, pts.end()));
            } else {
              if (kind == 5) {
                pts.insert(pts.begin(), cur);
                pts = Flatten(pts);
                pts.erase(pts.begin());
              }
              LineFrom(cur, pts);
              if (!pts.empty()) cur = pts.back();
            }
          }
          break;
        case 7: case 8: case 90: case 91: {
          std::vector<TEmfFigure> parts;
          if (!EmfPolyFigures(type, r, len, parts)) break;
          std::vector<std::vector<TPoint>> figures;
          for (const TEmfFigure& f : parts) figures.push_back(Points(r + f.Offset, f.Count, type >= 90));
          if (type == 8 || type == 91) {
            if (inPath_) figures_.insert(figures_.end(), figures.begin(), figures.end());
            else PolyPolygon(figures);
          } else {
            for (const auto& f : figures)
              if (!f.empty()) LineFrom(f[0], std::vector<TPoint>(f.begin() + 1, f.end()));
          }
          break;
        }
        case 18: if (need(12)) Rec(0x0102, Word16(U32(r + 8) == 1 ? 1 : 2)); break;
        case 19: if (need(12)) Rec(0x0106, Word16(U32(r + 8) == 2 ? 2 : 1)); break;
        case 20: if (need(12) && U32(r + 8) >= 1 && U32(r + 8) <= 16) Rec(0x0104, Word16(int32_t(U32(r + 8)))); break;
        case 22:
          if (need(12)) {
            textAlign_ = U32(r + 8) & 0xFFFF;
            Rec(0x012E, Word16(int32_t(textAlign_)));
          }
          break;
        case 24:
          if (need(12)) {
            textColor_ = U32(r + 8) & 0xFFFFFF;
            Rec(0x0209, Dword(textColor_));
          }
          break;
        case 25: if (need(12)) Rec(0x0201, Dword(U32(r + 8) & 0xFFFFFF)); break;
        case 27:
          if (need(16)) {
            cur = P(S32(r + 8), S32(r + 12));
            if (inPath_) figures_.push_back({cur});
            else MoveTo(cur);
          }
          break;
        case 54:
          if (need(16)) {
            TPoint to = P(S32(r + 8), S32(r + 12));
            if (inPath_) {
              LineFrom(cur, {to});
            } else {
              std::string q;
              PutYX(q, to);
              Rec(0x0213, q);
            }
            cur = to;
          }
          break;
        case 15:  // SETPIXELV
          if (need(20)) {
            std::string q = Dword(U32(r + 16) & 0xFFFFFF);
            PutYX(q, P(S32(r + 8), S32(r + 12)));
            Rec(0x041F, q);
          }
          break;
        case 29: case 30:
          if (need(24))
            Rec(type == 30 ? 0x0416 : 0x0415, Box(P(S32(r + 8), S32(r + 12)), P(S32(r + 16), S32(r + 20))));
          break;
        case 33: Rec(0x001E, std::string()); saved.push_back({map_, world_}); break;
        case 34:
          if (need(12)) {
            TEmfSaved state;
            const size_t k = PopSavedMappings(saved, S32(r + 8), state);
            if (k == 0) break;
            map_ = state.Map;
            world_ = state.World;
            Rec(0x0127, Word16(-Integer(k)));
          }
          break;
        case 37:
          if (need(12)) {
            uint32_t idx = U32(r + 8);
            if (idx & 0x80000000u) {
              SelectStock(idx);
            } else {
              auto it = handles_.find(idx);
              if (it != handles_.end()) {
                Select(it->second);
                auto f = fonts_.find(idx);
                if (f != fonts_.end()) {
                  font_ = f->second;
                  font_.Slot = it->second;
                  charset_ = font_.Desc.Charset;
                }
              }
            }
          }
          break;
        case 40:
          if (need(12)) {
            auto it = handles_.find(U32(r + 8));
            if (it != handles_.end() && it->second == font_.Slot) font_.Slot = UINT32_MAX;  // its slot is free again
            Delete(U32(r + 8));
            fonts_.erase(U32(r + 8));
          }
          break;
        case 38:
          if (need(28)) {
            uint32_t style = U32(r + 12);
            Integer w = S32(r + 16) <= 1 ? S32(r + 16) : LenX(S32(r + 16));
            Create(U32(r + 8), 0x02FA, PenParams(style & 0x0F, w, U32(r + 24)));
          }
          break;
        case 95:
          if (need(44)) {
            uint32_t style = U32(r + 28) & 0x0F;
            if (U32(r + 36) == 1) style = 5;  // a hollow brush: no pen
            Integer w = S32(r + 32) <= 1 ? S32(r + 32) : LenX(S32(r + 32));
            Create(U32(r + 8), 0x02FA, PenParams(style, w, U32(r + 40)));
          }
          break;
        case 39:
          if (need(24)) {
            uint32_t style = U32(r + 12);
            Create(U32(r + 8), 0x02FC, BrushParams(style <= 2 ? style : 0, U32(r + 16), U32(r + 20) & 0xFFFF));
          }
          break;
        case 93: case 94:  // pattern brushes: a grey solid brush stands in, as when playing
          if (need(12)) Create(U32(r + 8), 0x02FC, BrushParams(0, 0x808080, 0));
          break;
        case 82:
          if (need(12 + 28)) {
            Integer h = S32(r + 12);
            Integer height = h < 0 ? -LenY(-Int64(h)) : LenY(h);
            std::u16string face;
            for (size_t i = 0; i < 32 && 40 + 2 * i + 1 < len; ++i) {
              char16_t ch = char16_t(U16(r + 40 + 2 * i));
              if (!ch) break;
              face += ch;
            }
            Byte charset = r[35];
            TFontRecord f;
            f.Params = FontParams(height, LenX(S32(r + 16)), S32(r + 20), S32(r + 28), r[32], r[33], r[34],
                                  charset, r[39], WideToAnsi(face, CodePageOf(charset)));
            f.Face = face;
            f.Desc.Face = WideToUtf8(face);
            f.Desc.Height = height;
            f.Desc.Weight = S32(r + 28);
            f.Desc.Italic = r[32] != 0;
            f.Desc.Charset = charset;
            f.Desc.Escapement = S32(r + 20);
            Create(U32(r + 8), 0x02FB, f.Params);
            fonts_[U32(r + 8)] = f;
          }
          break;
        case 42: case 43:
          if (need(24))
            Rec(type == 42 ? 0x0418 : 0x041B, Box(P(S32(r + 8), S32(r + 12)), P(S32(r + 16), S32(r + 20))));
          break;
        case 44:
          if (need(32)) {
            std::string corner;
            Put16(corner, uint32_t(C16(LenY(S32(r + 28)))));
            Put16(corner, uint32_t(C16(LenX(S32(r + 24)))));
            Rec(0x061C, Box(P(S32(r + 8), S32(r + 12)), P(S32(r + 16), S32(r + 20)), corner));
          }
          break;
        case 45: case 46: case 47:
          if (need(40)) {
            std::string ends;
            PutYX(ends, P(S32(r + 32), S32(r + 36)));
            PutYX(ends, P(S32(r + 24), S32(r + 28)));
            Rec(type == 45 ? 0x0817 : type == 46 ? 0x0830 : 0x081A,
                Box(P(S32(r + 8), S32(r + 12)), P(S32(r + 16), S32(r + 20)), ends));
          }
          break;
        case 59: inPath_ = true; figures_.clear(); break;
        case 60: inPath_ = false; break;
        case 61:
          if (!figures_.empty() && !figures_.back().empty()) figures_.push_back({});
          break;
        case 62: case 63: {
          std::vector<std::vector<TPoint>> polys;
          for (auto& f : figures_)
            if (f.size() > 1) polys.push_back(f);
          PolyPolygon(polys);
          figures_.clear();
          break;
        }
        case 64:
          for (auto& f : figures_)
            if (f.size() > 1) Poly(0x0325, f);
          figures_.clear();
          break;
        case 68: inPath_ = false; figures_.clear(); break;
        case 83: case 84:
          if (need(76)) {
            size_t cnt = U32(r + 44), off = U32(r + 48), offDx = U32(r + 72);
            uint32_t opts = U32(r + 52) & (ETO_OPAQUE | ETO_CLIPPED);
            size_t unit = type == 84 ? 2 : 1;
            if (cnt > 65536 || off > len || cnt * unit > len - off) break;
            std::string bytes;
            std::u16string wide;
            if (type == 84) {
              for (size_t i = 0; i < cnt; ++i) wide += char16_t(U16(r + off + 2 * i));
              const bool hasDx = offDx && offDx <= len && cnt <= (len - offDx) / 4;
              if (charset_ != SYMBOL_CHARSET && hasDx && !(textAlign_ & TA_UPDATECP) && !SetHolds(charset_, wide)) {
                std::vector<Int64> dx(cnt);
                for (size_t i = 0; i < cnt; ++i) dx[i] = S32(r + offDx + 4 * i);
                TextInPieces(r, opts, wide, dx);
                break;
              }
              bytes = TextBytes(wide);
            } else {
              bytes.assign(reinterpret_cast<const char*>(r + off), cnt);
            }
            if (bytes.size() > 32767) break;
            const TPoint box[2] = {P(S32(r + 56), S32(r + 60)), P(S32(r + 64), S32(r + 68))};
            // Advances only where each character is one byte, as they are given per character.
            bool oneByteEach = type == 83 || bytes.size() == wide.size();
            std::vector<Integer> advances;
            if (offDx && offDx <= len && cnt <= (len - offDx) / 4 && oneByteEach)
              for (size_t i = 0; i < cnt; ++i) advances.push_back(LenX(S32(r + offDx + 4 * i)));
            TextRecord(P(S32(r + 36), S32(r + 40)), opts, box, bytes, advances);
          }
          break;
        case 81:  // STRETCHDIBITS
          if (need(80)) {
            size_t offBmi = U32(r + 48), cbBmi = U32(r + 52), offBits = U32(r + 56), cbBits = U32(r + 60);
            if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits) break;
            TPoint a = P(S32(r + 24), S32(r + 28));
            TPoint b = P(Int64(S32(r + 24)) + S32(r + 72), Int64(S32(r + 28)) + S32(r + 76));
            std::string q = Dword(U32(r + 68));
            Put16(q, U32(r + 64) & 0xFFFF);
            Put16(q, uint32_t(C16(S32(r + 44))));
            Put16(q, uint32_t(C16(S32(r + 40))));
            Put16(q, uint32_t(C16(S32(r + 36))));
            Put16(q, uint32_t(C16(S32(r + 32))));
            Put16(q, uint32_t(C16(b.Y - a.Y)));
            Put16(q, uint32_t(C16(b.X - a.X)));
            PutYX(q, a);
            Dib(r + offBmi, cbBmi, r + offBits, cbBits, 0x0F43, q);
          }
          break;
        case 76: case 77:  // BITBLT, STRETCHBLT
          if (need(100)) {
            Int64 x = S32(r + 24), y = S32(r + 28), w = S32(r + 32), h = S32(r + 36);
            TPoint a = P(x, y), b = P(x + w, y + h);
            uint32_t rop = U32(r + 40);
            size_t offBmi = U32(r + 84), cbBmi = U32(r + 88), offBits = U32(r + 92), cbBits = U32(r + 96);
            if (cbBmi == 0) {
              std::string q = Dword(rop);
              Put16(q, uint32_t(C16(b.Y - a.Y)));
              Put16(q, uint32_t(C16(b.X - a.X)));
              PutYX(q, a);
              Rec(0x061D, q);  // PATBLT
              break;
            }
            if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits) break;
            Int64 sw = w, sh = h;
            if (type == 77 && need(108)) { sw = S32(r + 100); sh = S32(r + 104); }
            std::string q = Dword(rop);
            Put16(q, uint32_t(C16(sh)));
            Put16(q, uint32_t(C16(sw)));
            Put16(q, uint32_t(C16(S32(r + 48))));
            Put16(q, uint32_t(C16(S32(r + 44))));
            Put16(q, uint32_t(C16(b.Y - a.Y)));
            Put16(q, uint32_t(C16(b.X - a.X)));
            PutYX(q, a);
            Dib(r + offBmi, cbBmi, r + offBits, cbBits, 0x0B41, q);  // DIBSTRETCHBLT
          }
          break;
        default:
          break;  // records without a Windows metafile form are left out
      }
    });
  }

  const std::string& emf_;
  std::string records_;
  uint32_t maxRecord_ = 3;
  double frame_[4] = {0, 0, 1, 1};
  Integer inch_ = 96;
  TMapping map_;
  TWorldTransform world_;
  std::vector<bool> slots_;
  std::map<uint32_t, uint32_t> handles_;       // EMF handle -> slot
  std::map<uint32_t, uint32_t> stock_;         // stock object -> slot
  std::map<uint32_t, std::string> stockFonts_;  // stock font -> its record's parameters
  // An EMF font as its Windows metafile record has it, with its whole face, and as the font engine
  // takes it (device pixels).
  struct TFontRecord {
    std::string Params;
    std::u16string Face;
    TFontDesc Desc;
    uint32_t Slot = UINT32_MAX;  // its slot while selected
  };
  std::map<uint32_t, TFontRecord> fonts_;     // EMF font handle -> its record
  TFontRecord font_;                          // the font selected
  Integer charset_ = DEFAULT_CHARSET;
  uint32_t textAlign_ = 0;
  uint32_t textColor_ = 0;
  bool inPath_ = false;
  std::vector<std::vector<TPoint>> figures_;
};

}  // namespace

std::string EmfToWmf(const std::string& emf) { return TWmfWriter(emf).Run(); }

}  // namespace kx
