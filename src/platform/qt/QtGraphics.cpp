// The Qt backend of the graphics layer: real fonts measured with QFontMetrics and rendered with
// QPainter into glyph coverage images, and pixel surfaces over QImage.
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QApplication>
#include <QGlyphRun>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTransform>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtSurface.h"
#include "platform/rtl/Surrogates.h"

namespace kx {

namespace {

// A value for each code point, read without a lock: pages of 4096 slots made when first written
// to. Writers hold the owner's lock; a slot once set keeps its value (and what it points to) for
// the table's life.
constexpr char32_t kCodePoints = 0x110000;

template <typename T>
class TCodeTable {
 public:
  TCodeTable() {
    for (auto& p : pages_) p.store(nullptr, std::memory_order_relaxed);
  }
  ~TCodeTable() {
    for (auto& p : pages_) delete[] p.load(std::memory_order_relaxed);
  }
  TCodeTable(const TCodeTable&) = delete;
  TCodeTable& operator=(const TCodeTable&) = delete;

  T Get(char32_t c, T none) const {
    const std::atomic<T>* page = pages_[c >> kPageBits].load(std::memory_order_acquire);
    return page ? page[c & kPageMask].load(std::memory_order_acquire) : none;
  }
  void Set(char32_t c, T value, T none) {
    std::atomic<T>* page = pages_[c >> kPageBits].load(std::memory_order_relaxed);
    if (!page) {
      page = new std::atomic<T>[kPageMask + 1];
      for (size_t i = 0; i <= kPageMask; ++i) page[i].store(none, std::memory_order_relaxed);
      pages_[c >> kPageBits].store(page, std::memory_order_release);
    }
    page[c & kPageMask].store(value, std::memory_order_release);
  }

 private:
  static constexpr unsigned kPageBits = 12;
  static constexpr char32_t kPageMask = (1u << kPageBits) - 1;
  std::atomic<std::atomic<T>*> pages_[kCodePoints >> kPageBits];
};

// The writing system of the fonts that show a script the toolkit shapes only with a font's
// OpenType tables for it (Syriac, Thaana, the Indic scripts, Sinhala, Khmer, N'Ko); Any for the
// other scripts.
QFontDatabase::WritingSystem ShapedWritingSystem(QChar::Script script) {
  switch (script) {
    case QChar::Script_Syriac: return QFontDatabase::Syriac;
    case QChar::Script_Thaana: return QFontDatabase::Thaana;
    case QChar::Script_Devanagari: return QFontDatabase::Devanagari;
    case QChar::Script_Bengali: return QFontDatabase::Bengali;
    case QChar::Script_Gurmukhi: return QFontDatabase::Gurmukhi;
    case QChar::Script_Gujarati: return QFontDatabase::Gujarati;
    case QChar::Script_Oriya: return QFontDatabase::Oriya;
    case QChar::Script_Tamil: return QFontDatabase::Tamil;
    case QChar::Script_Telugu: return QFontDatabase::Telugu;
    case QChar::Script_Kannada: return QFontDatabase::Kannada;
    case QChar::Script_Malayalam: return QFontDatabase::Malayalam;
    case QChar::Script_Sinhala: return QFontDatabase::Sinhala;
    case QChar::Script_Khmer: return QFontDatabase::Khmer;
    case QChar::Script_Nko: return QFontDatabase::Nko;
    default: return QFontDatabase::Any;
  }
}

// For a character of such a script, the installed families that shape it (empty when none is
// installed); nullptr for a character of any other script. Looked up once per script.
const QStringList* ShapingFamilies(char32_t c) {
  static const std::map<QChar::Script, QStringList> table = [] {
    std::map<QChar::Script, QStringList> t;
    for (int s = 0; s < QChar::ScriptCount; ++s) {
      const QFontDatabase::WritingSystem ws = ShapedWritingSystem(QChar::Script(s));
      if (ws != QFontDatabase::Any) t[QChar::Script(s)] = QFontDatabase::families(ws);
    }
    return t;
  }();
  const auto it = table.find(QChar::script(c));
  return it == table.end() ? nullptr : &it->second;
}

class TQtFont : public TFontHandle {
 public:
  explicit TQtFont(const TFontDesc& d) : desc_(d) {
    font_.setFamily(QString::fromStdString(SubstituteFontFace(d.Face)));
    font_.setKerning(false);
    font_.setStyleStrategy(QFont::PreferAntialias);
    font_.setHintingPreference(QFont::PreferFullHinting);
    font_.setWeight(d.Weight >= 600 ? QFont::Bold : QFont::Normal);
    font_.setItalic(d.Italic);
    if (d.Pitch == fpFixed) font_.setFixedPitch(true);
    Integer h = std::min(std::abs(d.Height), 4000);
    if (h == 0) h = 16;
    if (d.Height < 0 || d.Height == 0) {
      font_.setPixelSize(d.Height == 0 ? 13 : h);
    } else {
      // A positive height is the cell height: choose the em size whose ascent + descent fits it.
      font_.setPixelSize(h);
      QFontMetrics m(font_);
      Integer cell = m.ascent() + m.descent();
      if (cell > 0 && cell != h) font_.setPixelSize(std::max(1, Integer(std::lround(double(h) * h / cell))));
    }
    // A bold face the family lacks is made by thickening the regular glyphs; the toolkit does that
    // only for the glyph images it caches, not for the outlines it fills at large sizes (text at a
    // printer's resolution), so there the outlines are thickened here.
    if (d.Weight >= 600) {
      const QFontInfo info(font_);
      if (QFontDatabase::weight(info.family(), info.styleName()) < QFont::DemiBold &&
          font_.pixelSize() >= kLargestCachedGlyph)
        emboldenOutline_ = font_.pixelSize() / 24.0;
    }
    QFontMetrics fm(font_);
    tm_.tmAscent = fm.ascent();
    tm_.tmDescent = fm.descent();
    tm_.tmHeight = tm_.tmAscent + tm_.tmDescent;
    tm_.tmInternalLeading = std::max(0, tm_.tmHeight - font_.pixelSize());
    tm_.tmExternalLeading = std::max(0, fm.leading());
    tm_.tmAveCharWidth = fm.averageCharWidth();
    tm_.tmMaxCharWidth = fm.maxWidth();
    tm_.tmWeight = d.Weight;
    tm_.tmItalic = d.Italic;
    tm_.tmUnderlined = d.Underline;
    tm_.tmStruckOut = d.StrikeOut;
    tm_.tmCharSet = d.Charset;
    tm_.tmPitchAndFamily = d.Pitch == fpFixed ? 0 : 1;
    // The toolkit gives the underline's distance below the base line and the line width.
    underline_.otmsUnderscoreSize = std::max(1, Integer(fm.lineWidth()));
    underline_.otmsUnderscorePosition = -fm.underlinePos();
  }

  const TTextMetric& Metrics() const override { return tm_; }
  bool UnderlineMetrics(TOutlineTextMetric& out) const override {
    out = underline_;
    return true;
  }

  // Advances are read without the lock: each is written once, before its slot is published.
  Integer CharAdvance(char32_t ch) override {
    const bool valid = ch < kCodePoints;
    const Integer known = valid ? advances_.Get(ch, kUnknownAdvance) : kUnknownAdvance;
    if (known != kUnknownAdvance) return known;
    std::lock_guard<std::mutex> lock(mutex_);
    const Integer again = valid ? advances_.Get(ch, kUnknownAdvance) : kUnknownAdvance;
    if (again != kUnknownAdvance) return again;
    QFontMetrics fm(font_);
    char32_t c = ch;
    QFont other;
    Integer a = 0;
    switch (ShownBy(c, other)) {
      case TShown::ByFont: a = fm.horizontalAdvance(QString::fromUcs4(&c, 1)); break;
      case TShown::ByOtherFamily: a = QFontMetrics(other).horizontalAdvance(QString::fromUcs4(&c, 1)); break;
      case TShown::AsMissing: a = Integer(std::lround(Resolved().MissingAdvance)); break;
    }
    if (ch == U'\t' || ch < 0x20) a = fm.horizontalAdvance(QChar(' '));
    if (valid) advances_.Set(ch, a, kUnknownAdvance);
    return a;
  }

  void Render(const std::u16string& text, const Integer* xs, TGlyphMask& out) override {
    // The mask keeps its room from run to run.
    out.Left = out.Top = out.Width = out.Height = 0;
    out.Coverage.clear();
    if (text.empty()) return;
    if (desc_.Escapement == 0) {
      RenderCached(text, xs, out);
      return;
    }
    RenderRun(text, xs, out);
  }

  std::string FamilyName() const override { return QFontInfo(font_).family().toStdString(); }

 private:
  // The characters of a run, each drawn at its pen position, onto one coverage image. A
  // character beyond U+FFFF is one glyph at the position of its pair's lead; the trail's position
  // is never read (one glyph drawn alone comes with the one position it has). A surrogate without
  // its partner is no character and draws nothing. The image reaches a cell height around the
  // characters' cells; one character whose image would be large takes the room its outline needs.
  void RenderRun(const std::u16string& text, const Integer* xs, TGlyphMask& out) {
    Integer minX = xs[0], maxX = xs[0];
    for (size_t i = 0; i < text.size(); ++i) {
      if (IsPairTrailAt(text, i)) continue;
      minX = std::min(minX, xs[i]);
      maxX = std::max(maxX, xs[i]);
    }
    Integer h = tm_.tmHeight;
    double l = minX - h, r = maxX + 2.0 * h, t = -tm_.tmAscent - h / 2.0, b = tm_.tmDescent + h / 2.0;
    QTransform rot;
    rot.rotate(-desc_.Escapement / 10.0);
    QRectF box = rot.mapRect(QRectF(QPointF(l, t), QPointF(r, b)));
    Integer L = Integer(std::floor(box.left())), T = Integer(std::floor(box.top()));
    Int64 W = Int64(std::ceil(box.right())) - L, H = Int64(std::ceil(box.bottom())) - T;
    size_t units = 1;
    const char32_t first = WideCharAt(text, 0, &units);
    if (W * H > kLargeImage && units == text.size()) {
      RenderLargeCharacter(first, xs[0], rot, out);
      return;
    }
    if (W <= 0 || H <= 0 || W * H > kMaxRunPixels) return;
    QImage img(int(W), int(H), QImage::Format_ARGB32_Premultiplied);
    img.fill(0);
    {
      QPainter p(&img);
      Prepare(p);
      p.translate(-L, -T);
      p.setTransform(rot, true);
      for (size_t i = 0; i < text.size(); ++i) {
        size_t units = 1;
        const char32_t code = WideCharAt(text, i, &units);
        const Integer x = xs[i];
        if (units == 2) ++i;
        DrawCharacter(p, code, QPointF(x, 0));
      }
    }
    out.Left = L;
    out.Top = T;
    out.Width = Integer(W);
    out.Height = Integer(H);
    out.Coverage.resize(size_t(W) * size_t(H));
    CopyCoverage(img, 0, out);
  }

  void Prepare(QPainter& p) const {
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::Antialiasing, emboldenOutline_ > 0);
    p.setFont(font_);
    p.setPen(QColor(255, 255, 255));
  }

  // One character in white at its pen position At on the base line (nothing for a control
  // character or a lone surrogate).
  void DrawCharacter(QPainter& p, char32_t code, const QPointF& at) const {
    if (code < 0x20 || (code >= 0xD800 && code <= 0xDFFF)) return;
    const QString s = QString::fromUcs4(&code, 1);
    QFont other;
    const TShown shown = ShownBy(code, other);
    const QFont& font = shown == TShown::ByOtherFamily ? other : font_;
    if (emboldenOutline_ > 0) {
      QPainterPath outline;
      if (shown == TShown::AsMissing)
        outline.addPath(QRawFont::fromFont(font_).pathForGlyph(0).translated(at));
      else
        outline.addText(at, font, s);
      p.setPen(QPen(QColor(255, 255, 255), emboldenOutline_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      p.setBrush(QColor(255, 255, 255));
      p.drawPath(outline);
      return;
    }
    if (shown == TShown::AsMissing) {
      QGlyphRun run;
      run.setRawFont(QRawFont::fromFont(font_));
      run.setGlyphIndexes({0});
      run.setPositions({QPointF(0, 0)});
      p.drawGlyphRun(at, run);
      return;
    }
    if (shown == TShown::ByOtherFamily) p.setFont(other);
    p.drawText(at, s);
    if (shown == TShown::ByOtherFamily) p.setFont(font_);
  }

  // The coverage (alpha) of Img's rows into Out's rows from row Y on.
  static void CopyCoverage(const QImage& img, Integer y0, TGlyphMask& out) {
    for (int y = 0; y < img.height() && y0 + y < out.Height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
      Byte* dst = &out.Coverage[size_t(y0 + y) * size_t(out.Width)];
      for (int x = 0; x < out.Width; ++x) dst[x] = Byte(row[x] >> 24);
    }
  }

  // A large character: its image covers the bounds of its outline (and a margin for the
  // rasteriser's rounding and the pen of a made-up bold) rather than the cells around it, and is
  // drawn a band of rows at a time, so that the toolkit's image stays small. A character whose
  // coverage would exceed kMaxCharacterPixels (only a very wide glyph: the font's size is
  // limited) draws nothing.
  void RenderLargeCharacter(char32_t code, Integer x, const QTransform& rot, TGlyphMask& out) {
    if (code < 0x20 || (code >= 0xD800 && code <= 0xDFFF)) return;
    QFont other;
    const TShown shown = ShownBy(code, other);
    QPainterPath outline;
    if (shown == TShown::AsMissing)
      outline = QRawFont::fromFont(font_).pathForGlyph(0);
    else
      outline.addText(QPointF(0, 0), shown == TShown::ByOtherFamily ? other : font_, QString::fromUcs4(&code, 1));
    const double margin = 2 + emboldenOutline_ + tm_.tmHeight / 64.0;
    const QRectF box = rot.mapRect(outline.boundingRect().translated(x, 0).adjusted(-margin, -margin, margin, margin));
    const Integer L = Integer(std::floor(box.left())), T = Integer(std::floor(box.top()));
    const Int64 W = Int64(std::ceil(box.right())) - L, H = Int64(std::ceil(box.bottom())) - T;
    if (outline.isEmpty() || W <= 0 || H <= 0 || W * H > kMaxCharacterPixels) return;
    out.Left = L;
    out.Top = T;
    out.Width = Integer(W);
    out.Height = Integer(H);
    out.Coverage.assign(size_t(W) * size_t(H), 0);
    const Integer band = Integer(std::max<Int64>(1, kLargeImage / W));
    QImage img(int(W), int(std::min<Int64>(band, H)), QImage::Format_ARGB32_Premultiplied);
    for (Integer y0 = 0; y0 < H; y0 += band) {
      img.fill(0);
      {
        QPainter p(&img);
        Prepare(p);
        p.translate(-L, -(T + y0));
        p.setTransform(rot, true);
        DrawCharacter(p, code, QPointF(x, 0));
      }
      CopyCoverage(img, y0, out);
    }
  }

  // How a character is shown. The toolkit shapes a character of a script that needs a font's
  // OpenType tables (Kannada, Tamil, ...) only with a family that has them: asked for one in a
  // family without them, it tries that family, every installed family and at last any family (an
  // empty name), and prints a warning for each that fails, a few dozen lines a character. So such
  // a character is given to an installed family that shapes it (in Other), or, when none is
  // installed, shown as this font's missing-character box, its glyph 0, without shaping.
  enum class TShown { ByFont, ByOtherFamily, AsMissing };
  TShown ShownBy(char32_t c, QFont& other) const {
    const QStringList* families = ShapingFamilies(c);
    if (!families) return TShown::ByFont;
    if (families->isEmpty()) return TShown::AsMissing;
    if (families->contains(Resolved().Family)) return TShown::ByFont;
    other = font_;
    other.setFamily(families->first());
    return TShown::ByOtherFamily;
  }

  // The family the font resolved to and the advance of its glyph 0, taken when a character
  // first needs them. (The glyph itself is drawn from a raw font made on the drawing thread: the
  // toolkit's font engines belong to the thread that made them.)
  struct TResolved {
    QString Family;
    double MissingAdvance = 0;
  };
  const TResolved& Resolved() const {
    std::call_once(resolvedOnce_, [this] {
      resolved_.Family = QFontInfo(font_).family();
      const QList<QPointF> advances =
          QRawFont::fromFont(font_).advancesForGlyphIndexes(QList<quint32>{0});
      resolved_.MissingAdvance = advances.isEmpty() ? 0 : advances.front().x();
    });
    return resolved_;
  }

  // Upright text: pen positions are whole pixels, so a character's coverage is the same wherever
  // it stands. Each character is rendered once and kept; a run is composed from the kept images
  // the way the painter draws them one over the other (source over).
  // Kept glyphs stay for the font's life and are found without the lock, so that the threads
  // that paint pages in one font do not wait on one another; past kMaxKeptGlyphs distinct
  // characters a new one is rendered for the run alone (into Spare) instead of kept.
  const TGlyphMask* Glyph(char32_t key, std::vector<std::unique_ptr<TGlyphMask>>& spare) {
    if (const TGlyphMask* g = glyphs_.Get(key, nullptr)) return g;
    std::lock_guard<std::mutex> lock(mutex_);
    if (const TGlyphMask* g = glyphs_.Get(key, nullptr)) return g;
    auto m = std::make_unique<TGlyphMask>();
    const Integer origin[2] = {0, 0};  // a position for each unit of the character
    std::u16string ch;
    if (key >= 0x10000) {
      ch += char16_t(0xD800 + ((key - 0x10000) >> 10));
      ch += char16_t(0xDC00 + ((key - 0x10000) & 0x3FF));
    } else {
      ch += char16_t(key);
    }
    RenderRun(ch, origin, *m);
    Trim(*m);
    const TGlyphMask* g = m.get();
    if (kept_.size() >= kMaxKeptGlyphs) {
      spare.push_back(std::move(m));
      return g;
    }
    kept_.push_back(std::move(m));
    glyphs_.Set(key, g, nullptr);
    return g;
  }

  // Cuts the empty border off a coverage image.
  static void Trim(TGlyphMask& m) {
    Integer x0 = m.Width, x1 = -1, y0 = m.Height, y1 = -1;
    for (Integer y = 0; y < m.Height; ++y)
      for (Integer x = 0; x < m.Width; ++x)
        if (m.Coverage[size_t(y) * size_t(m.Width) + size_t(x)]) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
          y0 = std::min(y0, y);
          y1 = std::max(y1, y);
        }
    if (x1 < 0) {
      m = TGlyphMask();
      return;
    }
    TGlyphMask t;
    t.Left = m.Left + x0;
    t.Top = m.Top + y0;
    t.Width = x1 - x0 + 1;
    t.Height = y1 - y0 + 1;
    t.Coverage.resize(size_t(t.Width) * size_t(t.Height));
    for (Integer y = 0; y < t.Height; ++y)
      std::copy_n(&m.Coverage[size_t(y + y0) * size_t(m.Width) + size_t(x0)], size_t(t.Width),
                  &t.Coverage[size_t(y) * size_t(t.Width)]);
    m = std::move(t);
  }

  // The glyphs are looked up without the lock (rendered under it when new), so that several
  // threads can draw in one font at once.
  void RenderCached(const std::u16string& text, const Integer* xs, TGlyphMask& out) {
    struct Placed {
      const TGlyphMask* G;
      Integer X;
    };
    std::vector<std::unique_ptr<TGlyphMask>> spare;
    std::vector<Placed> placed;
    placed.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      size_t units = 1;
      const char32_t key = WideCharAt(text, i, &units);
      const Integer x = xs[i];
      if (units == 2) ++i;
      if (key < 0x20 || (key >= 0xD800 && key <= 0xDFFF)) continue;
      placed.push_back({Glyph(key, spare), x});
    }
    Integer L = 0, T = 0, R = 0, B = 0;
    size_t shown = 0;
    for (const Placed& p : placed) {
      const TGlyphMask& g = *p.G;
      if (g.Width <= 0 || g.Height <= 0) continue;
      const Integer gl = p.X + g.Left, gt = g.Top;
      if (shown == 0) {
        L = gl, T = gt, R = gl + g.Width, B = gt + g.Height;
      } else {
        L = std::min(L, gl), T = std::min(T, gt);
        R = std::max(R, gl + g.Width), B = std::max(B, gt + g.Height);
      }
      placed[shown++] = p;
    }
    placed.resize(shown);
    // One glyph is bounded by its own limit; glyphs composed, by the run's.
    if (placed.empty() || (placed.size() > 1 && Int64(R - L) * Int64(B - T) > kMaxRunPixels)) return;
    out.Left = L;
    out.Top = T;
    out.Width = R - L;
    out.Height = B - T;
    out.Coverage.assign(size_t(out.Width) * size_t(out.Height), 0);
    // A glyph whose columns no glyph before it reaches is laid on nothing (source over nothing
    // is the source): its rows are copied.
    Integer reach = 0;  // the right edge of the glyphs so far, in the run's columns
    for (const Placed& p : placed) {
      const TGlyphMask& g = *p.G;
      const Integer left = p.X + g.Left - L;
      const bool alone = left >= reach;
      reach = std::max(reach, left + g.Width);
      for (Integer y = 0; y < g.Height; ++y) {
        Byte* dst = &out.Coverage[size_t(g.Top + y - T) * size_t(out.Width) + size_t(left)];
        const Byte* src = &g.Coverage[size_t(y) * size_t(g.Width)];
        if (alone) {
          std::copy_n(src, size_t(g.Width), dst);
          continue;
        }
        for (Integer x = 0; x < g.Width; ++x) {
          const unsigned a = src[x];
          if (a == 0) continue;
          // a + (dst (255 - a) + 127) / 255, the quotient as (V + 128 + ((V + 128) >> 8)) >> 8.
          const unsigned v = unsigned(dst[x]) * (255 - a) + 128;
          dst[x] = Byte(a + ((v + (v >> 8)) >> 8));
        }
      }
    }
  }

  // The toolkit fills glyph outlines from this pixel size up instead of drawing cached images.
  static constexpr int kLargestCachedGlyph = 64;
  // The most pixels of the coverage of several characters composed (kMaxRunCoveragePixels), of
  // one large character, and of an image the toolkit draws a large character on (rows of it at a
  // time); a character whose image around its cell would be larger than the last is drawn on its
  // outline's bounds.
  static constexpr Int64 kMaxRunPixels = kMaxRunCoveragePixels;
  static constexpr Int64 kMaxCharacterPixels = Int64(1) << 25;
  static constexpr Int64 kLargeImage = Int64(1) << 20;

  TFontDesc desc_;
  QFont font_;
  double emboldenOutline_ = 0;  // the pen that thickens a made-up bold at large sizes
  TTextMetric tm_;
  TOutlineTextMetric underline_;
  static constexpr Integer kUnknownAdvance = -0x7FFFFFFF;
  static constexpr size_t kMaxKeptGlyphs = 4096;
  std::mutex mutex_;  // taken to render and measure what is new
  mutable std::once_flag resolvedOnce_;
  mutable TResolved resolved_;
  TCodeTable<Integer> advances_;
  TCodeTable<const TGlyphMask*> glyphs_;
  std::vector<std::unique_ptr<TGlyphMask>> kept_;
};

struct TFontDescHash {
  size_t operator()(const TFontDesc& d) const {
    size_t h = std::hash<std::string>()(d.Face);
    const auto mix = [&h](size_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
    mix(size_t(uint32_t(d.Height)));
    mix(size_t(uint32_t(d.Weight)));
    mix(size_t(uint32_t(d.Escapement)));
    mix(size_t(d.Italic) | size_t(d.Underline) << 1 | size_t(d.StrikeOut) << 2 | size_t(d.Pitch) << 3 |
        size_t(d.Charset) << 8);
    return h;
  }
};

// The fonts used lately, the most recent first, kept by the family they are drawn with. Only
// these stay realised when no canvas holds them: the toolkit's own font cache walks every font it
// holds whenever it grows past a few hundred, so a document of thousands of fonts must not keep
// them all alive. A font is made outside the lock (matching a face the toolkit does not know asks
// the system's font configuration, which takes a while), so the threads painting pages do not
// wait on it.
class TQtFontEngine : public TFontEngine {
 public:
  std::shared_ptr<TFontHandle> CreateFont(const TFontDesc& asked) override {
    // Fonts are kept by the family they are drawn with: faces the system lacks share theirs.
    TFontDesc desc = asked;
    desc.Face = ResolvedFace(asked.Face);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (auto f = FindLocked(desc)) return f;
    }
    auto made = std::make_shared<TQtFont>(desc);
    std::shared_ptr<TQtFont> dropped;  // freed after the lock
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto f = FindLocked(desc)) return f;  // another thread made it meanwhile
    recent_.emplace_front(desc, made);
    index_.emplace(desc, recent_.begin());
    if (recent_.size() > kKept) {
      dropped = std::move(recent_.back().second);
      index_.erase(recent_.back().first);
      recent_.pop_back();
    }
    return made;
  }

 private:
  using TRecent = std::list<std::pair<TFontDesc, std::shared_ptr<TQtFont>>>;
  std::shared_ptr<TQtFont> FindLocked(const TFontDesc& desc) {
    const auto it = index_.find(desc);
    if (it == index_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->second;
  }

  // The family a face is drawn with, found once a name: the substitute of the face when the
  // system has a family of that name; otherwise the toolkit's match for it, which asks the
  // system's font configuration (about a millisecond a name, and again on every thread that
  // draws with it). A document may name thousands of faces the system lacks (a generated or
  // hostile file): past kMatchedFaces such names, each is drawn with the family a name that no
  // configuration knows gets, matched once.
  std::string ResolvedFace(const std::string& face) {
    const std::string substituted = SubstituteFontFace(face);
    bool beyond = false;
    {
      std::lock_guard<std::mutex> lock(facesMutex_);
      if (const auto it = faces_.find(substituted); it != faces_.end()) return it->second;
      if (installed_.empty())
        for (const QString& family : QFontDatabase::families()) installed_.insert(family.toLower().toStdString());
      if (installed_.count(QString::fromStdString(substituted).toLower().toStdString())) {
        faces_.emplace(substituted, substituted);
        return substituted;
      }
      beyond = matched_ >= kMatchedFaces;
      if (beyond && !unknownFamily_.empty()) return unknownFamily_;
    }
    const std::string family = MatchedFamily(beyond ? std::string(kUnknownFace) : substituted);
    std::lock_guard<std::mutex> lock(facesMutex_);
    if (beyond) {
      unknownFamily_ = family;
    } else {
      ++matched_;
      faces_.emplace(substituted, family);
    }
    return family;
  }
  static std::string MatchedFamily(const std::string& face) {
    QFont font;
    font.setFamily(QString::fromStdString(face));
    return QFontInfo(font).family().toStdString();
  }

  static constexpr const char* kUnknownFace = "kx unknown face";

  static constexpr size_t kKept = 128;
  static constexpr size_t kMatchedFaces = 256;
  std::mutex mutex_;
  TRecent recent_;
  std::unordered_map<TFontDesc, TRecent::iterator, TFontDescHash> index_;
  std::mutex facesMutex_;
  std::unordered_map<std::string, std::string> faces_;  // substituted face -> family drawn with
  std::unordered_set<std::string> installed_;           // the system's families, lower case
  size_t matched_ = 0;          // faces the system lacks matched one by one
  std::string unknownFamily_;  // the family of a face no configuration knows
};

}  // namespace

void InitQtGraphicsBackend() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (!QCoreApplication::instance()) {
      // Fonts need no display: without one, the offscreen platform serves.
      if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
          qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
      static int argc = 1;
      static char arg0[] = "contract";
      static char* argv[] = {arg0, nullptr};
      new QApplication(argc, argv);  // lives for the whole program; widgets may follow
    }
    SetFontEngine(std::make_shared<TQtFontEngine>());
    InstallQtPrintBackend();
  });
}

TQImageSurface::TQImageSurface(QImage* image, Integer dpiX, Integer dpiY, bool printer)
    : image_(image), dpiX_(dpiX), dpiY_(dpiY), printer_(printer) {
  if (image_->format() != QImage::Format_ARGB32 && image_->format() != QImage::Format_RGB32)
    *image_ = image_->convertToFormat(QImage::Format_RGB32);
  physical_ = TSize{image_->width(), image_->height()};
}

QImage SurfaceToQImage(const TPixelSurface& surface) {
  QImage img(surface.Width(), surface.Height(), QImage::Format_RGB32);
  for (Integer y = 0; y < surface.Height(); ++y)
    std::memcpy(img.scanLine(y), surface.ScanLine(y), size_t(surface.Width()) * 4);
  return img;
}

}  // namespace kx
