/*
 * Plays WMF and EMF bytes onto a canvas, keeps such a picture with its size, converts between the
 * two kinds and records canvas calls as a new EMF. Playback runs from PlayMetafile into a TPlayer,
 * whose record loop turns coordinates into device pixels, tracks objects and modes, and calls the
 * canvas. Recording goes the other way: TMetafileCanvas turns drawing calls into records held in a
 * string, and Finish puts a header before them and loads the result into its TMetafile. So a
 * recorded picture can be read once Finish or the canvas's destructor has run.
 * TMetafile::SetEnhanced joins both halves by playing a WMF into a recording canvas.
 */
#include "platform/graphics/Metafile.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "platform/graphics/MetafileBytes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"

namespace kx {

namespace {

using namespace mfbytes;

// Looks at the low four bits, because the higher bits of an extended pen's style hold its type,
// caps and joins: 0x10201 gives 1, a dashed pen. Values without a case, such as user-defined
// dashes, are drawn solid.
TPenStyle PenStyleOf(uint32_t s) {
  switch (s & 0x0F) {
    case 1: return psDash;
    case 2: return psDot;
    case 3: return psDashDot;
    case 4: return psDashDotDot;
    case 5: return psClear;
    case 6: return psInsideFrame;
    default: return psSolid;
  }
}

// One GDI object of a metafile's object table.
struct TMfObject {
  // None marks a free slot: Obj refuses it and AddWmfObject fills it. Other is an object that
  // takes up a slot but has no effect when selected.
  enum Kind { None, Pen, Brush, Font, Other } K = None;
  TColor Color = 0;
  Integer Style = 0;   // pen or brush style
  Integer Width = 0;   // pen width (logical)
  Integer Hatch = 0;
  TFontDesc FontDesc;  // height in logical units
  // The record readers put the charset here and leave FontDesc.Charset at its default, so Select
  // takes it from this field.
  Integer Charset = DEFAULT_CHARSET;
};

// One playback of one metafile. It holds references to the canvas and the bytes, so both must
// outlive it, and Play does not reset the object table or the modes, which is why PlayMetafile
// builds a new player for a playback. The window, mapping, world transform and drawing modes live
// here, while pen, brush, font, clip and path live in the canvas.
class TPlayer {
 public:
  // The destination is turned into device pixels here, while the caller's mapping is still in
  // force; Play then switches the canvas to plain pixels. The corners keep their order, so a
  // destination with Right less than Left keeps a negative extent and the picture comes out
  // mirrored.
  TPlayer(TCanvas& c, const std::string& bytes, const TRect& dest) : c_(c), bytes_(bytes) {
    TPoint a = c.LPtoDP(TPoint{dest.Left, dest.Top}), b = c.LPtoDP(TPoint{dest.Right, dest.Bottom});
    dest_ = TRect{a.X, a.Y, b.X, b.Y};
  }

  // Sets the canvas to pixel units, a clip and default objects, then hands the bytes to the reader
  // of their kind. The result is false for a header that reader refuses or when resources run out;
  // on both ways the canvas gets its saved state back before the return.
  bool Play() {
    const Byte* d = reinterpret_cast<const Byte*>(bytes_.data());
    size_t n = bytes_.size();
    Integer level = c_.SaveDC();
    c_.SetMapMode(MM_TEXT);
    c_.SetWindowOrgEx(0, 0);
    c_.SetViewportOrgEx(0, 0);
    // A mirrored destination has its corners swapped, so they are put in order for the clip. The
    // clip is intersected with the canvas's own, which keeps the picture inside both.
    TRect clip{std::min(dest_.Left, dest_.Right), std::min(dest_.Top, dest_.Bottom), std::max(dest_.Left, dest_.Right),
               std::max(dest_.Top, dest_.Bottom)};
    c_.IntersectClipRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
    // A metafile may draw before it selects anything, so the caller's pen, brush and font must not
    // show through. The defaults are put in after SaveDC, which lets RestoreDC bring the caller's
    // back.
    c_.Pen()->Assign(TPen());
    c_.Brush()->Assign(TBrush());
    c_.Font()->Assign(TFont());
    c_.SetTextAlign(TA_LEFT | TA_TOP);
    c_.SetPolyFillMode(ALTERNATE);
    Reapply();
    bool ok = false;
    try {
      // The signature decides which reader runs. Running out of resources inside either one counts
      // as a failed playback, so that the clean-up below still takes place.
      if (IsEmf(bytes_)) ok = PlayEmf(d, n);
      else ok = PlayWmf(d, n);
    } catch (const EOutOfResources&) {
      ok = false;
    }
    // The records may begin a path and end without closing or drawing it; it is dropped here so
    // that it does not stay open in the caller's canvas. Restoring to the saved level, not just
    // one step, also undoes saves the records left unmatched.
    if (c_.InPath()) c_.AbortPath();
    c_.RestoreDC(level);
    return ok;
  }

 private:
  // ---- coordinates ----
  TPoint P(Int64 x, Int64 y) const { return PD(double(x), double(y)); }
  // Turns a point of the records into a device pixel. In a WMF the window is spread over the
  // destination: with origin 100, extent 400 and a destination from 10 to 210, x = 200 gives 10 +
  // 100 * 200 / 400 = 60. In an EMF the point first becomes a reference device pixel, whose place
  // in the frame is then scaled: 250 in a frame 1000 wide starting at 0 lands at 50 of a
  // destination 200 wide.
  TPoint PD(double x, double y) const {
    double dx, dy;
    if (emf_) {
      // World coordinates through the world transform to the page, and through the page's
      // mapping to the reference device.
      double rx, ry;
      // Without a world transform the point is rounded to whole page units and takes the integer
      // mapping. A turned or scaled point keeps its fraction through MapToDevice, so rounding
      // waits until the end.
      if (world_.IsIdentity()) {
        const TPoint r = inner_.LPtoDP(TPoint{Clamp(std::llround(std::clamp(x, -1e12, 1e12))),
                                              Clamp(std::llround(std::clamp(y, -1e12, 1e12)))});
        rx = r.X;
        ry = r.Y;
      } else {
        double px, py;
        world_.Apply(x, y, px, py);
        MapToDevice(inner_, px, py, rx, ry);
      }
      dx = dest_.Left + (rx - frame_[0]) * (dest_.Right - dest_.Left) / frame_[2];
      dy = dest_.Top + (ry - frame_[1]) * (dest_.Bottom - dest_.Top) / frame_[3];
    } else {
      dx = dest_.Left + double(x - winOrg_.X) * (dest_.Right - dest_.Left) / winExt_.cx;
      dy = dest_.Top + double(y - winOrg_.Y) * (dest_.Bottom - dest_.Top) / winExt_.cy;
    }
    // The value is cut to 1e9 either way before rounding, since rounding a number too large for
    // the integer type has no defined result. It also lets later subtractions fit: the widest
    // span, 2e9, is still below the 32-bit limit of 2147483647.
    return TPoint{Clamp(std::llround(std::clamp(dx, -1e9, 1e9))), Clamp(std::llround(std::clamp(dy, -1e9, 1e9)))};
  }
  // The bound is half the 32-bit range, so the difference of two clamped values, at most
  // 0x7FFFFFFE, still fits an Integer.
  static Integer Clamp(Int64 v) { return Integer(std::clamp<Int64>(v, -0x3FFFFFFF, 0x3FFFFFFF)); }
  // Device pixels for one logical unit across, used for lengths that have no position: pen widths,
  // character advances and round corners. The sign is dropped, as a mirrored picture has no
  // negative pen width. An EMF measures 1000 units because the mapping returns whole numbers,
  // which keeps three decimals; a frame of no width gives an infinite ratio, and then 1.0 is used.
  double ScaleX() const {
    double s = emf_ ? double(std::abs(inner_.LenXToDP(1000))) / 1000.0 * std::fabs((dest_.Right - dest_.Left) / frame_[2]) *
                          world_.ScaleX()
                    : std::fabs(double(dest_.Right - dest_.Left) / winExt_.cx);
    return std::isfinite(s) ? s : 1.0;
  }
  // The same ratio downward, which Select uses for font heights. It is kept apart from ScaleX
  // because a picture may be stretched differently in the two directions.
  double ScaleY() const {
    double s = emf_ ? double(std::abs(inner_.LenYToDP(1000))) / 1000.0 * std::fabs((dest_.Bottom - dest_.Top) / frame_[3]) *
                          world_.ScaleY()
                    : std::fabs(double(dest_.Bottom - dest_.Top) / winExt_.cy);
    return std::isfinite(s) ? s : 1.0;
  }
  // The corners are put in order after mapping, since records may give them swapped and a negative
  // extent swaps them too. Callers can rely on Left <= Right and Top <= Bottom.
  TRect R(Int64 l, Int64 t, Int64 r, Int64 b) const {
    TPoint a = P(l, t), c = P(r, b);
    if (!world_.Axial()) {
      // A box turned or sheared: the box around its corners (a bitmap, a clip).
      const TPoint d = P(r, t), e = P(l, b);
      return TRect{std::min({a.X, c.X, d.X, e.X}), std::min({a.Y, c.Y, d.Y, e.Y}), std::max({a.X, c.X, d.X, e.X}),
                   std::max({a.Y, c.Y, d.Y, e.Y})};
    }
    return TRect{std::min(a.X, c.X), std::min(a.Y, c.Y), std::max(a.X, c.X), std::max(a.Y, c.Y)};
  }
  // The outline of a box, an ellipse in it, a box with round corners of W x H or a part of the
  // ellipse from the radial through (X3, Y3) counterclockwise to the radial through (X4, Y4) (Arc
  // 3, Chord 4, Pie 5; the box 0, round corners 1, the ellipse 2), as the points the world
  // transform turns: what a turned or sheared world draws of these. Closed (a polygon) but for an
  // arc.
  std::vector<TPoint> Outline(int kind, double l, double t, double r, double b, double w = 0, double h = 0,
                              double x3 = 0, double y3 = 0, double x4 = 0, double y4 = 0) const {
    // Points are worked out in the record's own coordinates and pass through PD one by one, so the
    // world transform bends the finished outline. A box needs its four corners; curves are cut
    // into steps of 5 degrees, 72 for a full turn.
    std::vector<TPoint> out;
    const double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
    constexpr int kSteps = 72;
    if (kind == 0) return {PD(l, t), PD(r, t), PD(r, b), PD(l, b)};
    if (kind == 1) {  // round corners: a quarter of a W x H ellipse at each
      // W and H are whole diameters of the corner ellipse, so half of each is the radius, and it
      // is held to half the box so that opposite corners cannot overlap. In a box 100 wide a W of
      // 300 gives a radius of 50, not 150.
      const double qx = std::min(rx, std::fabs(w) / 2), qy = std::min(ry, std::fabs(h) / 2);
      const double xl = std::min(l, r), xr = std::max(l, r), yt = std::min(t, b), yb = std::max(t, b);
      // The corners run top right, top left, bottom left, bottom right, with start angles 0, 90,
      // 180 and 270. The points thus go round the box in one direction, and the straight sides
      // appear where one corner's last point meets the next corner's first; another order would
      // make the polygon cross itself.
      const double centres[4][3] = {{xr - qx, yt + qy, 0}, {xl + qx, yt + qy, 90}, {xl + qx, yb - qy, 180}, {xr - qx, yb - qy, 270}};
      for (const auto& c : centres)
        for (int k = 0; k <= kSteps / 4; ++k) {
          const double a = (c[2] + 90.0 * k / (kSteps / 4)) * M_PI / 180;
          out.push_back(PD(c[0] + qx * std::cos(a), c[1] - qy * std::sin(a)));
        }
      return out;
    }
    if (kind == 2) {  // the whole ellipse
      for (int k = 0; k < kSteps; ++k) {
        const double a = 2 * M_PI * k / kSteps;
        out.push_back(PD(cx + rx * std::cos(a), cy - ry * std::sin(a)));
      }
      return out;
    }
    // A part of it: the page's y axis points down, counterclockwise is a growing angle upward.
    const double from = std::atan2(-(y3 - cy) * rx, (x3 - cx) * ry), to = std::atan2(-(y4 - cy) * rx, (x4 - cx) * ry);
    double sweep = to - from;
    // An end angle not past the start gets a full turn added, so the sweep runs counterclockwise;
    // equal radials therefore give the whole ellipse. The step count below follows the sweep,
    // about 36 for a half turn and at least 2 for a sliver.
    if (sweep <= 0) sweep += 2 * M_PI;
    const int steps = std::max(2, int(kSteps * sweep / (2 * M_PI)));
    // A pie starts at the centre, and closing the polygon then draws both straight sides. A chord
    // needs no extra point, as its closing line joins the two ends of the arc.
    if (kind == 5) out.push_back(PD(cx, cy));
    for (int k = 0; k <= steps; ++k) {
      const double a = from + sweep * k / steps;
      out.push_back(PD(cx + rx * std::cos(a), cy - ry * std::sin(a)));
    }
    return out;
  }

  // ---- state ----
  void Reapply() {
    // Pushes the drawing modes kept in the player to the canvas in one go. A record that changes
    // one of them stores it in its field first and then calls this, so a value set on the canvas
    // alone would be overwritten at the next call.
    c_.SetROP2(rop2_);
    c_.SetBkMode(bkMode_);
    c_.SetBkColor(bkColor_);
    c_.SetTextColor(textColor_);
  }
  // Builds a fresh pen, brush or font from the object and copies it to the canvas, with sizes
  // scaled at the moment of selection. The canvas keeps no link to the table, so deleting or
  // replacing the slot later does not change what is selected.
  void Select(const TMfObject& o) {
    if (o.K == TMfObject::Pen) {
      TPen p;
      p.SetColor(o.Color & 0xFFFFFF);
      p.SetStyle(PenStyleOf(uint32_t(o.Style)));
      // Widths of 0 and 1 mean a thin line whatever the scale and are passed on unscaled. Wider
      // pens are scaled and held to 1..4096 pixels: 20 units at 0.25 pixels a unit give 5, and 2
      // units at the same scale give 1 after rounding.
      Integer w = o.Width <= 1 ? o.Width : Integer(std::min(4096.0, std::max(1.0, std::round(o.Width * ScaleX()))));
      p.SetWidth(w);
      c_.Pen()->Assign(p);
    } else if (o.K == TMfObject::Brush) {
      TBrush b;
      b.SetColor(o.Color & 0xFFFFFF);
      // Style 1 is GDI's hollow brush and 2 the hatched one; the six hatch numbers follow the same
      // order as the brush styles from bsHorizontal on, so adding is enough. The clamp keeps a
      // damaged number inside the enumeration, and other styles stay solid.
      if (o.Style == 1) b.SetStyle(bsClear);
      else if (o.Style == 2) b.SetStyle(TBrushStyle(bsHorizontal + std::clamp(o.Hatch, 0, 5)));
      c_.Brush()->Assign(b);
    } else if (o.K == TMfObject::Font) {
      TFont f;
      if (!o.FontDesc.Face.empty()) f.SetName(o.FontDesc.Face);
      Integer h = o.FontDesc.Height;
      Integer dh = Integer(std::min(4000.0, std::round(std::abs(h) * ScaleY())));
      // The sign is kept because it tells em height (negative) from cell height (positive): -200
      // at 0.1 pixels a unit becomes -20. A height that is not zero stays at least one pixel after
      // scaling, and zero, which asks for a default, becomes -13.
      f.SetHeight(h < 0 ? -std::max(1, dh) : (h == 0 ? -13 : std::max(1, dh)));
      TFontStyles st = 0;
      // TFont knows just bold or not bold, so the numeric weight is split at 600: semi-bold and
      // heavier become bold, while medium (500) stays normal.
      if (o.FontDesc.Weight >= 600) st |= fsBold;
      if (o.FontDesc.Italic) st |= fsItalic;
      if (o.FontDesc.Underline) st |= fsUnderline;
      if (o.FontDesc.StrikeOut) st |= fsStrikeOut;
      f.SetStyle(st);
      f.SetCharset(Byte(o.Charset));
      // A turned world turns the text with it.
      const Integer turn = world_.Axial() ? 0 : Integer(std::lround(world_.TurnTenths()));
      // The sum is formed in 64 bits, since a damaged escapement near the 32-bit limit could
      // overflow when the turn is added, and is then reduced to less than one full turn of 3600
      // tenths.
      f.SetOrientation(Integer((Int64(o.FontDesc.Escapement) + turn) % 3600));
      c_.Font()->Assign(f);
      // DecodeText needs the charset to read the bytes of later text records. The object and the
      // transform are remembered because Text selects the font again when the world transform has
      // changed since; o is then font_ itself, and the assignment leaves it as it was.
      charset_ = o.Charset;
      font_ = o;
      fontWorld_ = world_;
    }
    Reapply();
  }
  // Stands in for GDI's built-in objects, which have no creation record. The low byte is the stock
  // number; numbers without a case, such as 9 and 15, leave the current selection alone. The font
  // numbers listed share one face and height.
  void SelectStock(uint32_t idx) {
    TMfObject o;
    switch (idx & 0xFF) {
      case 0: o.K = TMfObject::Brush; o.Color = clWhite; break;
      case 1: o.K = TMfObject::Brush; o.Color = 0xC0C0C0; break;
      case 2: o.K = TMfObject::Brush; o.Color = 0x808080; break;
      case 3: o.K = TMfObject::Brush; o.Color = 0x404040; break;
      case 4: o.K = TMfObject::Brush; o.Color = clBlack; break;
      case 5: o.K = TMfObject::Brush; o.Style = 1; break;
      case 6: o.K = TMfObject::Pen; o.Color = clWhite; break;
      case 7: o.K = TMfObject::Pen; o.Color = clBlack; break;
      case 8: o.K = TMfObject::Pen; o.Style = 5; break;
      case 10: case 11: case 12: case 13: case 14: case 16: case 17:
        o.K = TMfObject::Font; o.FontDesc.Face = "MS Sans Serif"; o.FontDesc.Height = -11; break;
      default: return;
    }
    Select(o);
  }
  // Gives null for an index past the table and for a free slot, so callers can ignore a bad
  // handle. The pointer goes stale when the table grows, so it must be used before another object
  // is added.
  TMfObject* Obj(uint32_t idx) { return idx < objs_.size() && objs_[idx].K != TMfObject::None ? &objs_[idx] : nullptr; }
  // WMF: a new object takes the lowest free slot.
  void AddWmfObject(const TMfObject& o) {
    for (auto& slot : objs_)
      if (slot.K == TMfObject::None) { slot = o; return; }
    // Select records of a WMF name the object with 16 bits, so slots beyond that could not be
    // addressed.
    if (objs_.size() < 65535) objs_.push_back(o);
  }
  // An EMF creation record names its own slot, unlike a WMF one, so the table grows to fit and an
  // occupied slot is overwritten. Index 0 is refused because GDI keeps it for the metafile itself,
  // and the upper limit stops a damaged index from asking for a huge table.
  void SetEmfObject(uint32_t idx, const TMfObject& o) {
    if (idx == 0 || idx >= 65536) return;
    if (idx >= objs_.size()) objs_.resize(idx + 1);
    objs_[idx] = o;
  }

  // Reads 4 bytes a point and returns device pixels. It makes no length check of its own: callers
  // first compare the count with the bytes left in the record.
  std::vector<TPoint> Points16(const Byte* p, size_t count, bool xyOrder = true) {
    std::vector<TPoint> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i) {
      Int64 x = S16(p + 4 * i), y = S16(p + 4 * i + 2);
      v.push_back(xyOrder ? P(x, y) : P(y, x));
    }
    return v;
  }
  // The 32-bit form, 8 bytes a point, under the same condition that the caller has checked the
  // count.
  std::vector<TPoint> Points32(const Byte* p, size_t count) {
    std::vector<TPoint> v;
    v.reserve(count);
    for (size_t i = 0; i < count; ++i) v.push_back(P(S32(p + 8 * i), S32(p + 8 * i + 4)));
    return v;
  }

  // Bytes of a symbol font have no code page and are moved to U+F000 upward, the form the symbol
  // tables accept: 0x41 becomes U+F041. Other charsets go through their code page, where two bytes
  // may become one character, so the result can be shorter than len.
  WideString DecodeText(const Byte* p, size_t len) {
    std::string s(reinterpret_cast<const char*>(p), len);
    if (charset_ == SYMBOL_CHARSET) {
      WideString w;
      for (unsigned char ch : s) w += char16_t(0xF000 | ch);
      return w;
    }
    return AnsiToWide(s, CharsetCodePage(Byte(charset_)));
  }

  void Text(Int64 x, Int64 y, Cardinal options, const TRect* rect, const WideString& text,
            const std::vector<Int64>& dxLogical) {
    // The font takes the world transform the text is drawn in, not the one it was chosen in.
    if (font_.K == TMfObject::Font && std::memcmp(&fontWorld_, &world_, sizeof world_) != 0) Select(font_);
    TPoint o = P(x, y);
    std::vector<Integer> dx;
    if (!dxLogical.empty()) {
      // Rounding is done on the running total, not on single advances, so errors do not add up. At
      // 0.4 pixels a unit, advances of 4, 4, 4 end at 1.6, 3.2 and 4.8, rounded to 2, 3 and 5,
      // which gives 2, 1 and 2; rounding each alone would make the text 6 pixels long instead of
      // 5.
      double sx = ScaleX();
      Int64 cum = 0;
      Integer prev = 0;
      for (Int64 v : dxLogical) {
        cum += v;
        Integer now = Integer(std::llround(std::clamp(cum * sx, -1e9, 1e9)));
        dx.push_back(now - prev);
        prev = now;
      }
      // The canvas is given one advance for each UTF-16 unit, so a short list is filled up with
      // zeros and a long one is cut.
      dx.resize(text.size(), 0);
    }
    c_.ExtTextOut(o.X, o.Y, options & (ETO_OPAQUE | ETO_CLIPPED), rect, text, dx.empty() ? nullptr : dx.data());
  }

  // Draws a device-independent bitmap from a record, with dest already in device pixels and the
  // source in bitmap pixels. Info and bits are joined into one buffer because DecodeDib takes a
  // single run and an offset to the bits. A bitmap that does not decode is left out and playback
  // goes on with the next record.
  void Dib(const Byte* bmi, size_t bmiSize, const Byte* bits, size_t bitsSize, const TRect& dest, Int64 sx, Int64 sy,
           Int64 sw, Int64 sh, Cardinal rop) {
    if (bmiSize < 12 || bmiSize > (1 << 20)) return;
    std::string buf(reinterpret_cast<const char*>(bmi), bmiSize);
    buf.append(reinterpret_cast<const char*>(bits), bitsSize);
    TMemorySurface px;
    TDibInfo info;
    try {
      // A Windows metafile record holds the bitmap info and the bits in one run (no bits given
      // apart): the bits follow the colour table.
      DecodeDib(reinterpret_cast<const Byte*>(buf.data()), buf.size(), bits ? bmiSize : 0, px, info);
    } catch (const EInvalidGraphic&) {
      return;
    }
    // Source rectangles count from the bottom in a bottom-up DIB's coordinates as GDI gives them.
    TRect src{Integer(sx), Integer(sy), Integer(sx + sw), Integer(sy + sh)};
    // The decoded surface counts rows from the top, so the rectangle is flipped for a bottom-up
    // bitmap: with a height of 100, sy = 10 and sh = 30, the rows read are 60 to 90.
    if (!info.TopDown && sh > 0) src = TRect{Integer(sx), Integer(info.Height - sy - sh), Integer(sx + sw), Integer(info.Height - sy)};
    c_.DrawPixels(dest, px, src, rop, false);
  }

  // ---- WMF ----
  bool PlayWmf(const Byte* d, size_t n) {
    // Plays the 16-bit format: an optional placeable header, an 18-byte header, then records
    // measured in 16-bit words. The window starts as the placeable bounds or, without them, as the
    // destination's size, which makes one unit one pixel until a record sets the window.
    emf_ = false;
    size_t p = 0;
    if (n >= 22 && U32(d) == kPlaceableKey) {
      Integer l = S16(d + 6), t = S16(d + 8), r = S16(d + 10), b = S16(d + 12);
      winOrg_ = TPoint{l, t};
      winExt_ = TSize{r - l, b - t};
      p = 22;
    } else {
      winOrg_ = TPoint{};
      winExt_ = TSize{dest_.Right - dest_.Left, dest_.Bottom - dest_.Top};
    }
    // PD and the scale functions divide by the extent, so it must not be zero. The record that
    // sets the extent keeps to the same rule by ignoring zero values.
    if (winExt_.cx == 0) winExt_.cx = 1;
    if (winExt_.cy == 0) winExt_.cy = 1;
    if (p + 18 > n) return false;
    uint32_t type = U16(d + p), hsize = U16(d + p + 2);
    if ((type != 1 && type != 2) || hsize != 9) return false;
    // The header states how many objects the picture uses. The count is capped for this first
    // allocation; AddWmfObject appends more slots if they are needed.
    objs_.assign(std::min<uint32_t>(U16(d + p + 10), 4096), TMfObject());
    p += 18;
    std::vector<std::pair<TPoint, TSize>> winStack;
    while (p + 6 <= n) {
      // The size counts the whole record in words, so 5 words are 10 bytes: 6 of size and
      // function, 4 of parameters. It is held in 64 bits so that doubling it cannot wrap, and
      // fewer than 3 words could not even hold the record's own header.
      uint64_t words = U32(d + p);
      uint32_t func = U16(d + p + 4);
      if (words < 3 || words * 2 > n - p) break;  // a damaged size: nothing after it can be found
      const Byte* r = d + p + 6;
      size_t len = size_t(words) * 2 - 6;
      p += size_t(words) * 2;
      if (func == 0) break;
      // True when the record holds at least k bytes of parameters. A record too short for its kind
      // is skipped, and the loop still finds the next one because p has already moved on.
      auto need = [&](size_t k) { return len >= k; };
      switch (func) {
        case 0x0201: if (need(4)) { bkColor_ = TColor(U32(r) & 0xFFFFFF); Reapply(); } break;
        case 0x0102: if (need(2)) { bkMode_ = U16(r) == 1 ? TRANSPARENT : OPAQUE; Reapply(); } break;
        // A number outside GDI's sixteen raster operations leaves the former mode in force.
        case 0x0104: if (need(2)) { Integer v = S16(r); if (v >= 1 && v <= 16) rop2_ = v; Reapply(); } break;
        case 0x0106: if (need(2)) c_.SetPolyFillMode(U16(r) == 2 ? WINDING : ALTERNATE); break;
        case 0x0108: if (need(2)) c_.SetTextCharacterExtra(Integer(std::lround(S16(r) * ScaleX()))); break;
        case 0x0209: if (need(4)) { textColor_ = TColor(U32(r) & 0xFFFFFF); Reapply(); } break;
        case 0x012E: if (need(2)) c_.SetTextAlign(U16(r) & (TA_UPDATECP | TA_CENTER | TA_BASELINE)); break;
        // WMF parameters are stored last first, so y comes before x here, and boxes come as
        // bottom, right, top, left. The point lists of polygons are the exception and keep x
        // before y.
        case 0x020B: if (need(4)) winOrg_ = TPoint{S16(r + 2), S16(r)}; break;
        case 0x020C: if (need(4) && S16(r) != 0 && S16(r + 2) != 0) winExt_ = TSize{S16(r + 2), S16(r)}; break;
        case 0x020F: if (need(4)) winOrg_ = TPoint{winOrg_.X + S16(r + 2), winOrg_.Y + S16(r)}; break;
        case 0x0214: if (need(4)) { TPoint q = P(S16(r + 2), S16(r)); c_.MoveTo(q.X, q.Y); } break;
        case 0x0213: if (need(4)) { TPoint q = P(S16(r + 2), S16(r)); c_.LineTo(q.X, q.Y); } break;
        case 0x0415: case 0x0416:
          if (need(8)) {
            TRect q = R(S16(r + 6), S16(r + 4), S16(r + 2), S16(r));
            if (func == 0x0416) c_.IntersectClipRect(q.Left, q.Top, q.Right, q.Bottom);
            else c_.ExcludeClipRect(q.Left, q.Top, q.Right, q.Bottom);
          }
          break;
        case 0x0418: if (need(8)) { TRect q = R(S16(r + 6), S16(r + 4), S16(r + 2), S16(r)); c_.Ellipse(q); } break;
        case 0x041B: if (need(8)) { TRect q = R(S16(r + 6), S16(r + 4), S16(r + 2), S16(r)); c_.Rectangle(q); } break;
        case 0x061C:
          if (need(12)) {
            TRect q = R(S16(r + 10), S16(r + 8), S16(r + 6), S16(r + 4));
            c_.RoundRect(q.Left, q.Top, q.Right, q.Bottom, Integer(std::lround(S16(r + 2) * ScaleX())),
                         Integer(std::lround(S16(r) * ScaleY())));
          }
          break;
        // The end point comes first, then the start point, then the box, again in reverse of the
        // GDI call. All three functions share this layout, so one block reads it.
        case 0x0817: case 0x081A: case 0x0830:
          if (need(16)) {
            TRect q = R(S16(r + 14), S16(r + 12), S16(r + 10), S16(r + 8));
            TPoint s = P(S16(r + 6), S16(r + 4)), e = P(S16(r + 2), S16(r));
            if (func == 0x0817) c_.Arc(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            else if (func == 0x081A) c_.Pie(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            else c_.Chord(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
          }
          break;
        case 0x041F: if (need(8)) { TPoint q = P(S16(r + 6), S16(r + 4)); c_.SetPixel(q.X, q.Y, TColor(U32(r) & 0xFFFFFF)); } break;
        case 0x0324: case 0x0325:
          if (need(2)) {
            size_t cnt = U16(r);
            if (len < 2 + cnt * 4) break;
            auto pts = Points16(r + 2, cnt);
            if (func == 0x0324) c_.Polygon(pts);
            else c_.Polyline(pts);
          }
          break;
        // The figures are gathered in one path and drawn together, so the fill mode sees them all
        // and an inner figure can make a hole; filled one by one they would cover each other. The
        // table of counts and then the sum of the points are checked against the record before a
        // point is read.
        case 0x0538:
          if (need(2)) {
            size_t polys = U16(r), total = 0;
            if (len < 2 + polys * 2) break;
            for (size_t i = 0; i < polys; ++i) total += U16(r + 2 + 2 * i);
            if (len < 2 + polys * 2 + total * 4) break;
            const Byte* q = r + 2 + polys * 2;
            c_.BeginPath();
            for (size_t i = 0; i < polys; ++i) {
              size_t cnt = U16(r + 2 + 2 * i);
              auto pts = Points16(q, cnt);
              c_.Polygon(pts);
              q += cnt * 4;
            }
            c_.EndPath();
            c_.StrokeAndFillPath();
          }
          break;
        case 0x061D:
          if (need(12)) {
            TRect q = R(S16(r + 10), S16(r + 8), Int64(S16(r + 10)) + S16(r + 6), Int64(S16(r + 8)) + S16(r + 4));
            c_.PatBlt(q.Left, q.Top, q.Width(), q.Height(), U32(r));
          }
          break;
        // The window belongs to the player and the rest of the state to the canvas, so a save has
        // to go to both stacks. They must stay equally deep for the restore below.
        case 0x001E: c_.SaveDC(); winStack.push_back({winOrg_, winExt_}); break;
        case 0x0127:
          if (need(2) && !winStack.empty()) {
            Integer rel = S16(r);
            if (rel >= 0) break;
            // A restore counts back from the latest save: -2 with three saves brings back the
            // second and leaves one on the stack. The count is held to the saves this picture
            // made, since one more RestoreDC would undo the state Play saved for the caller.
            size_t k = std::min<size_t>(size_t(-rel), winStack.size());
            winOrg_ = winStack[winStack.size() - k].first;
            winExt_ = winStack[winStack.size() - k].second;
            winStack.resize(winStack.size() - k);
            for (size_t i = 0; i < k; ++i) c_.RestoreDC(-1);
            Reapply();
          }
          break;
        case 0x012D: if (need(2)) { if (auto* o = Obj(U16(r))) Select(*o); } break;
        // Frees the slot, which the next created object may then take. An object still selected
        // keeps working, as the canvas has its own copy.
        case 0x01F0: if (need(2) && U16(r) < objs_.size()) objs_[U16(r)] = TMfObject(); break;
        case 0x02FA:
          if (need(10)) {
            TMfObject o;
            o.K = TMfObject::Pen;
            o.Style = Integer(U16(r));
            o.Width = S16(r + 2);
            o.Color = TColor(U32(r + 6) & 0xFFFFFF);
            AddWmfObject(o);
          }
          break;
        case 0x02FC:
          if (need(8)) {
            TMfObject o;
            o.K = TMfObject::Brush;
            o.Style = Integer(U16(r));
            o.Color = TColor(U32(r + 2) & 0xFFFFFF);
            o.Hatch = Integer(U16(r + 6));
            AddWmfObject(o);
          }
          break;
        case 0x02FB:
          if (need(18)) {
            TMfObject o;
            o.K = TMfObject::Font;
            o.FontDesc.Height = S16(r);
            o.FontDesc.Escapement = S16(r + 4);
            o.FontDesc.Weight = S16(r + 8);
            o.FontDesc.Italic = r[10];
            o.FontDesc.Underline = r[11];
            o.FontDesc.StrikeOut = r[12];
            o.Charset = r[13];
            // The face name ends at a zero byte, after 32 bytes or at the end of the record,
            // whichever comes first, since short records may leave out the padding.
            size_t faceLen = 0;
            while (18 + faceLen < len && faceLen < 32 && r[18 + faceLen]) ++faceLen;
            charset_ = o.Charset;
            std::string face(reinterpret_cast<const char*>(r + 18), faceLen);
            o.FontDesc.Face = AnsiToUtf8(face);
            AddWmfObject(o);
          }
          break;
        // These objects are not built as such, but they must still take a slot: later records
        // refer to objects by slot number, and a gap would make them pick the wrong one. The two
        // pattern brush functions give a solid grey brush that can be selected.
        case 0x00F7: case 0x06FF: case 0x0142: case 0x01F9: case 0x01F8: {
          TMfObject o;
          o.K = TMfObject::Other;
          if (func == 0x0142 || func == 0x01F9) { o.K = TMfObject::Brush; o.Color = 0x808080; }
          AddWmfObject(o);
          break;
        }
        case 0x0521:
          if (need(2)) {
            // The string is padded to an even length and the position follows it, y before x. Five
            // characters take 6 bytes, so y is at offset 8 and x at 10.
            size_t cnt = U16(r), padded = (cnt + 1) & ~size_t(1);
            if (len < 2 + padded + 4) break;
            WideString t = DecodeText(r + 2, cnt);
            Text(S16(r + 2 + padded + 2), S16(r + 2 + padded), 0, nullptr, t, {});
          }
          break;
        case 0x0A32:
          if (need(8)) {
            Int64 y = S16(r), x = S16(r + 2);
            size_t cnt = U16(r + 4);
            uint32_t opts = U16(r + 6);
            size_t q = 8;
            TRect rect{};
            // The rectangle is in the record just when one of these two options is set, and the
            // string moves 8 bytes further on then. Reading it without the flag would take text
            // for coordinates.
            bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
            if (hasRect) {
              if (len < q + 8) break;
              rect = R(S16(r + q), S16(r + q + 2), S16(r + q + 4), S16(r + q + 6));
              q += 8;
            }
            size_t padded = (cnt + 1) & ~size_t(1);
            if (len < q + cnt) break;
            WideString t = DecodeText(r + q, cnt);
            std::vector<Int64> dx;
            // Advances are stored one for each byte. They are used when decoding gave one UTF-16
            // unit for each byte; after double-byte characters they would no longer match, and the
            // text then runs with the font's own advances.
            if (len >= q + padded + cnt * 2 && t.size() == cnt) {
              for (size_t i = 0; i < cnt; ++i) dx.push_back(S16(r + q + padded + 2 * i));
            }
            Text(x, y, opts, hasRect ? &rect : nullptr, t, dx);
          }
          break;
        case 0x0F43:  // STRETCHDIB
          if (need(22)) {
            TRect dst = R(S16(r + 20), S16(r + 18), Int64(S16(r + 20)) + S16(r + 16), Int64(S16(r + 18)) + S16(r + 14));
            Dib(r + 22, len - 22, nullptr, 0, dst, S16(r + 12), S16(r + 10), S16(r + 8), S16(r + 6), U32(r));
          }
          break;
        case 0x0B41:  // DIBSTRETCHBLT
          if (need(20)) {
            TRect dst = R(S16(r + 18), S16(r + 16), Int64(S16(r + 18)) + S16(r + 14), Int64(S16(r + 16)) + S16(r + 12));
            if (len > 20) Dib(r + 20, len - 20, nullptr, 0, dst, S16(r + 10), S16(r + 8), S16(r + 6), S16(r + 4), U32(r));
          }
          break;
        case 0x0940:  // DIBBITBLT
          if (need(16)) {
            Integer w = S16(r + 10), h = S16(r + 8);
            TRect dst = R(S16(r + 14), S16(r + 12), Int64(S16(r + 14)) + w, Int64(S16(r + 12)) + h);
            if (len > 16) Dib(r + 16, len - 16, nullptr, 0, dst, S16(r + 6), S16(r + 4), w, h, U32(r));
            else if (len == 16 || len == 18) c_.PatBlt(dst.Left, dst.Top, dst.Width(), dst.Height(), U32(r));
          }
          break;
        default:
          break;  // unknown or unsupported records are skipped
      }
    }
    return true;
  }

  // ---- EMF ----
  bool PlayEmf(const Byte* d, size_t n) {
    // Plays the 32-bit format. Mapping and transform records change inner_ and world_, which the
    // points of later records pass through; the other records draw or change objects and modes.
    // Field offsets here count from the start of the record, its type and size included, so the
    // first field is at 8.
    emf_ = true;
    uint32_t hsize = U32(d + 4);
    if (hsize < 88 || hsize > n) return false;
    // The frame (0.01 mm) in reference device pixels.
    EmfFrame(d, frame_);
    std::vector<TEmfSaved> saved;
    // The current point in device pixels. A curve that continues from it does not repeat it in its
    // record, so moves, lines and the continuing forms in Poly keep it up to date.
    TPoint cur{};
    ForEachEmfRecord(d, n, hsize, [&](uint32_t type, const Byte* r, size_t len) {
      auto need = [&](size_t k) { return len >= k; };
      if (ApplyEmfMapping(type, r, len, inner_) || ApplyEmfWorldTransform(type, r, len, world_)) return;
      switch (type) {
        case 2: case 3: case 4: case 5: case 6:  // 32-bit polys
          if (need(28)) {
            size_t cnt = U32(r + 24);
            // The count is compared by division, so a huge value cannot wrap round in a
            // multiplication and pass the check.
            if (cnt > (len - 28) / 8) break;
            auto pts = Points32(r + 28, cnt);
            Poly(type, pts, cur);
          }
          break;
        case 85: case 86: case 87: case 88: case 89:  // 16-bit polys
          if (need(28)) {
            size_t cnt = U32(r + 24);
            if (cnt > (len - 28) / 4) break;
            auto pts = Points16(r + 28, cnt);
            // The 16-bit types 85 to 89 come in the same order as the 32-bit types 2 to 6, so
            // subtracting 83 lets Poly handle both: 87 becomes 4, a polyline.
            Poly(type - 83, pts, cur);
          }
          break;
        case 7: case 8: case 90: case 91: {  // poly-polylines and poly-polygons
          std::vector<TEmfFigure> figures;
          if (!EmfPolyFigures(type, r, len, figures)) break;
          // Polygons share one path so that they are filled together and can leave holes, as in
          // the WMF player. Polylines have nothing to fill and are drawn one at a time.
          bool polygon = type == 8 || type == 91;
          if (polygon) c_.BeginPath();
          for (const TEmfFigure& f : figures) {
            auto pts = type >= 90 ? Points16(r + f.Offset, f.Count) : Points32(r + f.Offset, f.Count);
            if (polygon) c_.Polygon(pts);
            else c_.Polyline(pts);
          }
          if (polygon) { c_.EndPath(); c_.StrokeAndFillPath(); }
          break;
        }
        case 18: if (need(12)) { bkMode_ = U32(r + 8) == 1 ? TRANSPARENT : OPAQUE; Reapply(); } break;
        case 19: if (need(12)) c_.SetPolyFillMode(U32(r + 8) == 2 ? WINDING : ALTERNATE); break;
        case 20: if (need(12)) { uint32_t v = U32(r + 8); if (v >= 1 && v <= 16) rop2_ = Integer(v); Reapply(); } break;
        case 22: if (need(12)) c_.SetTextAlign(U32(r + 8) & (TA_UPDATECP | TA_CENTER | TA_BASELINE)); break;
        case 24: if (need(12)) { textColor_ = TColor(U32(r + 8) & 0xFFFFFF); Reapply(); } break;
        case 25: if (need(12)) { bkColor_ = TColor(U32(r + 8) & 0xFFFFFF); Reapply(); } break;
        case 27: if (need(16)) { cur = P(S32(r + 8), S32(r + 12)); c_.MoveTo(cur.X, cur.Y); } break;
        case 54: if (need(16)) { cur = P(S32(r + 8), S32(r + 12)); c_.LineTo(cur.X, cur.Y); } break;
        case 29: case 30:
          if (need(24)) {
            TRect q = R(S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20));
            if (type == 30) c_.IntersectClipRect(q.Left, q.Top, q.Right, q.Bottom);
            else c_.ExcludeClipRect(q.Left, q.Top, q.Right, q.Bottom);
          }
          break;
        case 33: c_.SaveDC(); saved.push_back({inner_, world_}); break;
        case 34:
          if (need(12)) {
            TEmfSaved state;
            // The number of levels popped is also the number of canvas restores, which keeps the
            // two stacks in step. Zero means there is nothing to go back to, and the mapping,
            // transform and canvas stay as they are.
            const size_t k = PopSavedMappings(saved, S32(r + 8), state);
            if (k == 0) break;
            inner_ = state.Map;
            world_ = state.World;
            for (size_t i = 0; i < k; ++i) c_.RestoreDC(-1);
            Reapply();
          }
          break;
        case 37:
          if (need(12)) {
            uint32_t idx = U32(r + 8);
            // The top bit marks a stock object, which has no slot: 0x80000007 is stock number 7,
            // the black pen. Other values index the table, and an empty slot is ignored.
            if (idx & 0x80000000u) SelectStock(idx);
            else if (auto* o = Obj(idx)) Select(*o);
          }
          break;
        case 40: if (need(12) && U32(r + 8) < objs_.size()) objs_[U32(r + 8)] = TMfObject(); break;
        case 38:
          if (need(28)) {
            TMfObject o;
            o.K = TMfObject::Pen;
            o.Style = Integer(U32(r + 12));
            o.Width = S32(r + 16);
            o.Color = TColor(U32(r + 24) & 0xFFFFFF);
            SetEmfObject(U32(r + 8), o);
          }
          break;
        case 95:
          if (need(44)) {
            TMfObject o;
            o.K = TMfObject::Pen;
            o.Style = Integer(U32(r + 28));
            o.Width = S32(r + 32);
            o.Color = TColor(U32(r + 40) & 0xFFFFFF);
            if (U32(r + 36) == 1) o.Style = 5;  // a hollow brush: no pen
            SetEmfObject(U32(r + 8), o);
          }
          break;
        case 39:
          if (need(24)) {
            TMfObject o;
            o.K = TMfObject::Brush;
            o.Style = Integer(U32(r + 12));
            o.Color = TColor(U32(r + 16) & 0xFFFFFF);
            o.Hatch = Integer(U32(r + 20));
            SetEmfObject(U32(r + 8), o);
          }
          break;
        case 93: case 94:  // pattern brushes: a grey solid brush stands in
          if (need(12)) {
            TMfObject o;
            o.K = TMfObject::Brush;
            o.Color = 0x808080;
            SetEmfObject(U32(r + 8), o);
          }
          break;
        case 82:
          if (need(12 + 28)) {
            TMfObject o;
            o.K = TMfObject::Font;
            o.FontDesc.Height = S32(r + 12);
            o.FontDesc.Escapement = S32(r + 20);
            o.FontDesc.Weight = S32(r + 28);
            o.FontDesc.Italic = r[32];
            o.FontDesc.Underline = r[33];
            o.FontDesc.StrikeOut = r[34];
            o.Charset = r[35];
            std::u16string face;
            // The face is read for as long as the record holds whole characters, up to 32 of them
            // or a zero, so a record with a shortened font structure still gives a usable font.
            for (size_t i = 0; i < 32 && 40 + 2 * i + 1 < len; ++i) {
              char16_t ch = char16_t(U16(r + 40 + 2 * i));
              if (!ch) break;
              face += ch;
            }
            o.FontDesc.Face = WideToUtf8(face);
            SetEmfObject(U32(r + 8), o);
          }
          break;
        case 42: case 43:
          // The canvas's own shapes stand upright, so a turned or sheared world draws the outline
          // as a polygon instead. With an axial transform the canvas call is kept and gets the
          // mapped box.
          if (need(24) && !world_.Axial()) {
            c_.Polygon(Outline(type == 42 ? 2 : 0, S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20)));
          } else if (need(24)) {
            TRect q = R(S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20));
            if (type == 42) c_.Ellipse(q);
            else c_.Rectangle(q);
          }
          break;
        case 44:
          if (need(32) && !world_.Axial()) {
            c_.Polygon(Outline(1, S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20), S32(r + 24), S32(r + 28)));
          } else if (need(32)) {
            TRect q = R(S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20));
            c_.RoundRect(q.Left, q.Top, q.Right, q.Bottom, Integer(std::lround(S32(r + 24) * ScaleX())),
                         Integer(std::lround(S32(r + 28) * ScaleY())));
          }
          break;
        case 45: case 46: case 47:
          if (need(40) && !world_.Axial()) {
            // Types 45, 46 and 47 become the outline kinds 3, 4 and 5. An arc stays open and is
            // drawn as a polyline; chord and pie are closed and filled.
            std::vector<TPoint> part = Outline(int(type) - 42, S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20), 0, 0,
                                               S32(r + 24), S32(r + 28), S32(r + 32), S32(r + 36));
            if (type == 45) c_.Polyline(part);
            else c_.Polygon(part);
          } else if (need(40)) {
            TRect q = R(S32(r + 8), S32(r + 12), S32(r + 16), S32(r + 20));
            TPoint s = P(S32(r + 24), S32(r + 28)), e = P(S32(r + 32), S32(r + 36));
            if (type == 45) c_.Arc(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            else if (type == 46) c_.Chord(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
            else c_.Pie(q.Left, q.Top, q.Right, q.Bottom, s.X, s.Y, e.X, e.Y);
          }
          break;
        case 59: c_.BeginPath(); break;
        case 60: c_.EndPath(); break;
        case 61: c_.CloseFigure(); break;
        case 62: c_.FillPath(); break;
        case 63: c_.StrokeAndFillPath(); break;
        case 64: c_.StrokePath(); break;
        case 68: c_.AbortPath(); break;
        case 83: case 84:
          if (need(76)) {
            // The string and its advances lie at offsets the record states, measured from its
            // start. Each is tested against the length before anything is subtracted from it,
            // because these unsigned values would wrap below zero.
            size_t cnt = U32(r + 44), off = U32(r + 48), offDx = U32(r + 72);
            uint32_t opts = U32(r + 52);
            size_t unit = type == 84 ? 2 : 1;
            if (cnt > 65536 || off > len || cnt * unit > len - off) break;
            WideString t;
            if (type == 84)
              for (size_t i = 0; i < cnt; ++i) t += char16_t(U16(r + off + 2 * i));
            else
              t = DecodeText(r + off, cnt);
            std::vector<Int64> dx;
            // An offset of zero means there are no advances. For the 8-bit form they are also
            // dropped when double-byte characters made the text shorter than the count.
            if (offDx && offDx <= len && cnt <= (len - offDx) / 4 && (type == 84 || t.size() == cnt))
              for (size_t i = 0; i < cnt; ++i) dx.push_back(S32(r + offDx + 4 * i));
            TRect rect = R(S32(r + 56), S32(r + 60), S32(r + 64), S32(r + 68));
            bool hasRect = opts & (ETO_OPAQUE | ETO_CLIPPED);
            Text(S32(r + 36), S32(r + 40), opts, hasRect ? &rect : nullptr, t, dx);
          }
          break;
        case 81:  // STRETCHDIBITS
          if (need(80)) {
            size_t offBmi = U32(r + 48), cbBmi = U32(r + 52), offBits = U32(r + 56), cbBits = U32(r + 60);
            if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits) break;
            Int64 x = S32(r + 24), y = S32(r + 28);
            TRect dst = R(x, y, x + S32(r + 72), y + S32(r + 76));
            Dib(r + offBmi, cbBmi, r + offBits, cbBits, dst, S32(r + 32), S32(r + 36), S32(r + 40), S32(r + 44), U32(r + 68));
          }
          break;
        case 76: case 77:  // BITBLT, STRETCHBLT
          if (need(100)) {
            Int64 x = S32(r + 24), y = S32(r + 28), w = S32(r + 32), h = S32(r + 36);
            TRect dst = R(x, y, x + w, y + h);
            Cardinal rop = U32(r + 40);
            size_t offBmi = U32(r + 84), cbBmi = U32(r + 88), offBits = U32(r + 92), cbBits = U32(r + 96);
            // Without a bitmap the operation needs just the brush and the destination, so it goes
            // to PatBlt.
            if (cbBmi == 0) {
              c_.PatBlt(dst.Left, dst.Top, dst.Width(), dst.Height(), rop);
              break;
            }
            if (offBmi > len || cbBmi > len - offBmi || offBits > len || cbBits > len - offBits) break;
            // A plain block transfer has no source size of its own and copies pixels one to one in
            // logical units. The stretching form adds the size after the common part, hence its
            // longer minimum length.
            Int64 sw = w, sh = h;
            if (type == 77 && need(108)) { sw = S32(r + 100); sh = S32(r + 104); }
            Dib(r + offBmi, cbBmi, r + offBits, cbBits, dst, S32(r + 44), S32(r + 48), sw, sh, rop);
          }
          break;
        default:
          break;  // unknown and unsupported records (comments, colour spaces, transforms) are skipped
      }
    });
    return true;
  }

  // Draws points that are already in device pixels, by the 32-bit type number. Types 5 and 6
  // continue from the current point and move it to their last point; types 2, 3 and 4 neither use
  // nor change it.
  void Poly(uint32_t type, std::vector<TPoint>& pts, TPoint& cur) {
    switch (type) {
      case 2: c_.PolyBezier(pts); break;
      case 3: c_.Polygon(pts); break;
      case 4: c_.Polyline(pts); break;
      case 5:
        // A Bezier run needs its start point first and the record leaves it out, so three stored
        // points become the four of one curve. The canvas's pen is then moved to the end, where a
        // following line starts.
        pts.insert(pts.begin(), cur);
        c_.PolyBezier(pts);
        if (!pts.empty()) cur = pts.back();
        c_.MoveTo(cur.X, cur.Y);
        break;
      case 6:
        for (auto& q : pts) { c_.LineTo(q.X, q.Y); cur = q; }
        break;
    }
  }

  TCanvas& c_;
  const std::string& bytes_;
  TRect dest_;
  bool emf_ = false;
  TMapping inner_;
  TWorldTransform world_;
  // The font selected last, and the world transform it was sized and turned in.
  TMfObject font_;
  TWorldTransform fontWorld_;
  // Left, top, width and height of the frame in reference device pixels. Width and height are
  // divisors in PD, and the initial 1 keeps them usable before EmfFrame fills them in.
  double frame_[4] = {0, 0, 1, 1};
  TPoint winOrg_;
  TSize winExt_{1, 1};
  std::vector<TMfObject> objs_;
  Integer rop2_ = R2_COPYPEN;
  Integer bkMode_ = OPAQUE;
  TColor bkColor_ = clWhite;
  TColor textColor_ = clBlack;
  Integer charset_ = DEFAULT_CHARSET;
};

}  // namespace

bool PlayMetafile(TCanvas& canvas, const std::string& bytes, const TRect& dest) {
  TPlayer player(canvas, bytes, dest);
  return player.Play();
}

// ----- TMetafile -------------------------------------------------------------------------------

void TMetafile::LoadFromBytes(const std::string& bytes) {
  // Checks the header before storing anything, so a refused picture leaves the object as it was.
  // The size is kept in 0.01 mm for both kinds: an EMF states its frame in that unit, while a WMF
  // has its size worked out from units to the inch.
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size();
  if (IsEmf(bytes)) {
    uint32_t hsize = U32(d + 4);
    if (hsize < 88 || hsize > n) throw EInvalidGraphic(SInvalidGraphic);
    // The differences are formed in 64 bits, since two far apart 32-bit edges could overflow. A
    // frame with swapped edges is refused, while one of zero size is accepted.
    Int64 mmw = Int64(S32(d + 32)) - S32(d + 24), mmh = Int64(S32(d + 36)) - S32(d + 28);
    if (mmw < 0 || mmh < 0 || mmw > 0x7FFFFFFF || mmh > 0x7FFFFFFF) throw EInvalidGraphic(SInvalidGraphic);
    bytes_ = bytes;
    enhanced_ = true;
    mmWidth_ = Integer(mmw);
    mmHeight_ = Integer(mmh);
    inch_ = 0;
  } else {
    size_t p = 0;
    TRect bbox{};
    Word inch = 0;
    if (n >= 22 && U32(d) == kPlaceableKey) {
      bbox = TRect{S16(d + 6), S16(d + 8), S16(d + 10), S16(d + 12)};
      inch = Word(U16(d + 14));
      p = 22;
    }
    if (p + 18 > n || (U16(d + p) != 1 && U16(d + p) != 2) || U16(d + p + 2) != 9) throw EInvalidGraphic(SInvalidGraphic);
    // The window extent the records set, for the size of a picture without the placeable header.
    TSize ext{0, 0};
    size_t q = p + 18;
    while (q + 6 <= n) {
      uint64_t words = U32(d + q);
      if (words < 3 || words * 2 > n - q) break;
      uint32_t func = U16(d + q + 4);
      if (func == 0) break;
      // The last extent record wins. It needs 5 words to hold both values, y at byte 6 and x at
      // byte 8 of the record.
      if (func == 0x020C && words >= 5) ext = TSize{S16(d + q + 8), S16(d + q + 6)};
      q += size_t(words) * 2;
    }
    bytes_ = bytes;
    enhanced_ = false;
    bbox_ = bbox;
    inch_ = inch;
    windowExt_ = ext;
    if (inch) {
      // An inch is 2540 hundredths of a millimetre, so bounds 2880 wide at 1440 units an inch give
      // 5080, or 50.8 mm. Without a header the window extent is taken at 96 units an inch, so 192
      // units give 5080 as well; inch_ then stays 0, and SetInch may still supply the real value.
      mmWidth_ = Integer(Int64(std::abs(bbox.Right - bbox.Left)) * 2540 / inch);
      mmHeight_ = Integer(Int64(std::abs(bbox.Bottom - bbox.Top)) * 2540 / inch);
    } else {
      mmWidth_ = Integer(Int64(std::abs(ext.cx)) * 2540 / 96);
      mmHeight_ = Integer(Int64(std::abs(ext.cy)) * 2540 / 96);
    }
  }
  Modified = false;
  if (OnChange) OnChange(this);
}

void TMetafile::LoadFromStream(TStream& stream) { LoadFromBytes(ReadAll(stream)); }

// Takes the 22-byte placeable header off. The bounds in it may be the sole statement of the
// picture's window, so when no record sets an extent, two records with the same window are put in
// front. Bytes without that header, or with a damaged one behind it, come back unchanged.
std::string WmfWithoutPlaceableHeader(const std::string& bytes) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  const size_t n = bytes.size();
  constexpr size_t kHeader = 22, kRecordsHeader = 18;
  if (n < kHeader + kRecordsHeader || U32(d) != kPlaceableKey) return bytes;
  const Byte* h = d + kHeader;
  if ((U16(h) != 1 && U16(h) != 2) || U16(h + 2) != 9) return bytes;
  // Does a record set the window's extent?
  for (size_t q = kHeader + kRecordsHeader; q + 6 <= n;) {
    const uint64_t words = U32(d + q);
    const uint32_t func = U16(d + q + 4);
    if (words < 3 || words * 2 > n - q || func == 0) break;
    if (func == 0x020C) return bytes.substr(kHeader);
    q += size_t(words) * 2;
  }
  const int32_t l = S16(d + 6), t = S16(d + 8), r = S16(d + 10), b = S16(d + 12);
  // A window wider than a record can state stays the header's alone.
  if (std::abs(r - l) > 0x7FFF || std::abs(b - t) > 0x7FFF) return bytes.substr(kHeader);
  std::string out(bytes, kHeader, kRecordsHeader);
  // The records' size in words and the largest record, both after the two new records.
  std::string size, largest;
  // Two records of 5 words each are added, so the total grows by 10 and the largest record is at
  // least 5. These fields are at bytes 6 and 12 of the records header, and readers may size their
  // buffers by them.
  Put32(size, U32(h + 6) + 10);
  Put32(largest, std::max<uint32_t>(U32(h + 12), 5));
  out.replace(6, 4, size);
  out.replace(12, 4, largest);
  // The window goes before the picture's own records, so an origin they set themselves still takes
  // effect afterwards. Bounds of (100, 200, 1100, 700) give origin 100, 200 and extent 1000, 500,
  // each written y first.
  for (const auto& [func, x, y] : {std::tuple<uint32_t, int32_t, int32_t>{0x020B, l, t}, {0x020C, r - l, b - t}}) {
    Put32(out, 5);
    Put16(out, func);
    Put16(out, uint32_t(y) & 0xFFFF);
    Put16(out, uint32_t(x) & 0xFFFF);
  }
  return out + bytes.substr(kHeader + kRecordsHeader);
}

// The reverse step: builds a header for bare records from a size in 0.01 mm. An empty string means
// it was refused, for a size that is not positive, for records that already have the header or are
// damaged, or for a picture that sets no window. The bounds come from the size and not from the
// drawing, so such a picture would be mapped by the wrong window.
std::string WmfWithPlaceableHeader(const std::string& records, Integer mmWidth, Integer mmHeight) {
  const Byte* d = reinterpret_cast<const Byte*>(records.data());
  const size_t n = records.size();
  constexpr size_t kRecordsHeader = 18;
  if (mmWidth <= 0 || mmHeight <= 0 || n < kRecordsHeader || U32(d) == kPlaceableKey ||
      (U16(d) != 1 && U16(d) != 2) || U16(d + 2) != 9)
    return std::string();
  bool extent = false;
  for (size_t q = kRecordsHeader; q + 6 <= n && !extent;) {
    const uint64_t words = U32(d + q);
    const uint32_t func = U16(d + q + 4);
    if (words < 3 || words * 2 > n - q || func == 0) break;
    extent = func == 0x020C;
    q += size_t(words) * 2;
  }
  if (!extent) return std::string();
  // The bounds at 2540 units an inch are the size in 0.01 mm, fewer units for a size beyond what a
  // field of 16 bits holds.
  Integer inch = 2540;
  // The candidates divide 2540 exactly and fall step by step until the longer side fits. For
  // 100000, one metre, 1270 gives 50000, still too large, and 635 gives 25000, which fits; later
  // candidates then change nothing. 25000 units at 635 an inch are again one metre.
  for (Integer units : {1270, 635, 508, 254, 127, 20, 10, 5, 2, 1})
    if (std::max(mmWidth, mmHeight) / (2540 / inch) > 32767) inch = units;
  const Integer w = std::min(32767, mmWidth / (2540 / inch)), h = std::min(32767, mmHeight / (2540 / inch));
  std::string header;
  Put32(header, kPlaceableKey);
  Put16(header, 0);
  for (Integer v : {0, 0, w, h}) Put16(header, uint32_t(v));
  Put16(header, uint32_t(inch));
  Put32(header, 0);
  // The last field of the header is a checksum, the exclusive or of the ten words before it, so it
  // has to be computed after they are written.
  uint32_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= U16(reinterpret_cast<const Byte*>(header.data()) + i);
  Put16(header, sum);
  return header + records;
}

void TMetafile::SaveToStream(TStream& stream) {
  if (!bytes_.empty()) stream.WriteBuffer(bytes_.data(), Integer(bytes_.size()));
}

// Pixels at 96 an inch, with half the divisor added to round to nearest. SetWidth cuts its result
// down, yet a width survives the trip: 100 pixels become 2645, and (2645 * 96 + 1270) / 2540 gives
// 100 again.
Integer TMetafile::GetWidth() const { return Integer((Int64(mmWidth_) * 96 + 1270) / 2540); }
Integer TMetafile::GetHeight() const { return Integer((Int64(mmHeight_) * 96 + 1270) / 2540); }
void TMetafile::SetWidth(Integer w) { SetMMWidth(Integer(Int64(w) * 2540 / 96)); }
void TMetafile::SetHeight(Integer h) { SetMMHeight(Integer(Int64(h) * 2540 / 96)); }
// Changes the size the picture is shown at and leaves its bytes alone, so drawing scales to the
// rectangle given and not to this value. A negative size becomes 0.
void TMetafile::SetMMWidth(Integer v) {
  if (v == mmWidth_) return;
  mmWidth_ = std::max(0, v);
  Changed();
}
void TMetafile::SetMMHeight(Integer v) {
  if (v == mmHeight_) return;
  mmHeight_ = std::max(0, v);
  Changed();
}

// Supplies units to the inch for a WMF that came without them, and works the size out again from
// the window extent: 1000 units at 500 an inch give 5080. A picture that already has a value keeps
// it, so a second call does nothing.
void TMetafile::SetInch(Word inch) {
  if (enhanced_ || inch == 0 || inch_ != 0 || bytes_.empty()) return;
  inch_ = inch;
  mmWidth_ = Integer(Int64(std::abs(windowExt_.cx)) * 2540 / inch);
  mmHeight_ = Integer(Int64(std::abs(windowExt_.cy)) * 2540 / inch);
  Changed();
}

// Takes over finished EMF data, as TMetafileCanvas::Finish does. It goes through the checks of a
// normal load, and the size is read again from the header's frame, replacing one set earlier.
void TMetafile::SetEmfBytes(std::string emf) {
  LoadFromBytes(emf);
  Changed();
}

// Converts the picture to the other kind. With no picture just the flag changes; a conversion that
// gives nothing leaves the picture and its kind as they were. The flag of a converted picture is
// set by LoadFromBytes, which looks at the data.
void TMetafile::SetEnhanced(bool v) {
  if (v == enhanced_) return;
  if (bytes_.empty()) {
    enhanced_ = v;
    return;
  }
  // Loading works the size out from the new bytes, which may round it or lack it, so the old size
  // is kept here and put back at the end.
  const Integer mmw = mmWidth_, mmh = mmHeight_;
  std::string converted;
  if (!v) {
    converted = EmfToWmf(bytes_);
  } else {
    TMetafile emf;
    emf.SetMMWidth(mmw);
    emf.SetMMHeight(mmh);
    {
      // The block matters: the recording reaches emf when the canvas is destroyed at its end, and
      // Bytes read before that would be empty. No reference canvas means 96 pixels an inch, the
      // resolution GetWidth and GetHeight use.
      TMetafileCanvas canvas(&emf, nullptr);
      PlayMetafile(canvas, bytes_, TRect{0, 0, GetWidth(), GetHeight()});
    }
    converted = emf.Bytes();
  }
  if (converted.empty()) return;
  LoadFromBytes(converted);
  mmWidth_ = mmw;
  mmHeight_ = mmh;
  Changed();
}

void TMetafile::Draw(TCanvas& canvas, const TRect& rect) {
  if (!bytes_.empty()) PlayMetafile(canvas, bytes_, rect);
}

void TMetafile::Assign(const TGraphic* source) {
  if (source == this) return;
  // Another metafile is copied whole, size and Modified flag included, with no playback or
  // conversion, so nothing is lost to rounding.
  if (auto* m = dynamic_cast<const TMetafile*>(source)) {
    bytes_ = m->bytes_;
    enhanced_ = m->enhanced_;
    mmWidth_ = m->mmWidth_;
    mmHeight_ = m->mmHeight_;
    inch_ = m->inch_;
    bbox_ = m->bbox_;
    windowExt_ = m->windowExt_;
    Modified = m->Modified;
    if (OnChange) OnChange(this);
    return;
  }
  if (!source || source->Empty()) {
    bytes_.clear();
    Changed();
    return;
  }
  // A pixel picture becomes an EMF that draws it.
  TMetafile tmp;
  // The size is set before recording because Finish takes the frame from it. The inner block ends
  // the canvas, and with it the recording, before tmp is assigned through the metafile branch
  // above.
  tmp.SetWidth(source->GetWidth());
  tmp.SetHeight(source->GetHeight());
  {
    TMetafileCanvas mc(&tmp, nullptr);
    mc.StretchDraw(TRect{0, 0, source->GetWidth(), source->GetHeight()}, const_cast<TGraphic*>(source));
  }
  Assign(&tmp);
  Changed();
}

// ----- TMetafileCanvas -------------------------------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, TCanvas* reference) : metafile_(metafile) {
  // The canvas draws on a measuring surface, which gives fonts and text their metrics without an
  // image behind it. A reference canvas supplies the resolution, and a missing or unusable value
  // becomes 96. The metafile is kept by pointer and must outlive this canvas, whose destructor
  // writes to it.
  Integer dpiX = reference ? reference->GetDeviceCaps(LOGPIXELSX) : 96;
  Integer dpiY = reference ? reference->GetDeviceCaps(LOGPIXELSY) : 96;
  measure_.SetDevice(dpiX > 0 ? dpiX : 96, dpiY > 0 ? dpiY : 96, false);
  SetSurface(&measure_);
}

// Completes the recording if Finish has not run yet. Exceptions stop here because one leaving a
// destructor would end the program.
TMetafileCanvas::~TMetafileCanvas() {
  try {
    Finish();
  } catch (...) {
  }
}

// Puts type and size before the body and fills up to a multiple of 4, as EMF requires, with the
// padding counted in the size. A body of 13 bytes makes 21 with its prefix and is written as 24.
// The count goes into the header later, so records must be added through here.
void TMetafileCanvas::Record(uint32_t type, const std::string& body) {
  std::string r;
  Put32(r, type);
  size_t size = 8 + body.size();
  size_t padded = (size + 3) & ~size_t(3);
  Put32(r, uint32_t(padded));
  r += body;
  r.resize(padded, '\0');
  records_ += r;
  ++count_;
}

// Widens the box of what has been drawn. The first point sets it, so a drawing far from the origin
// does not take in (0, 0). Right and Bottom are points inside the box, which is why Finish adds 1
// to get a size.
void TMetafileCanvas::Bound(Integer x, Integer y) {
  if (!haveBounds_) { bounds_ = TRect{x, y, x, y}; haveBounds_ = true; return; }
  bounds_.Left = std::min(bounds_.Left, x);
  bounds_.Top = std::min(bounds_.Top, y);
  bounds_.Right = std::max(bounds_.Right, x);
  bounds_.Bottom = std::max(bounds_.Bottom, y);
}

// Brings the recorded state up to the canvas's state just before a drawing record, for the parts
// that record uses. Setting a pen or font therefore writes nothing until something is drawn with
// it, and repeated drawing with the same objects adds no records. The pen has handle 1, the brush
// 2 and the font 3.
void TMetafileCanvas::SelectObjects(bool pen, bool brush, bool font) {
  std::string b;
  if (pen && (!havePen_ || !(lastPen_ == *Pen()))) {
    b.clear();
    Put32(b, 1);
    static const uint32_t kStyles[] = {0, 1, 2, 3, 4, 5, 6};
    Put32(b, kStyles[Pen()->GetStyle()]);
    Put32(b, uint32_t(Pen()->GetWidth()));
    Put32(b, 0);
    Put32(b, uint32_t(ColorToRGB(Pen()->GetColor()) & 0xFFFFFF));
    // The handle is used again, so the old pen is deleted first, and a stock pen is selected
    // before that because GDI does not delete an object while it is selected. Brush and font
    // follow the same order.
    if (havePen_) { std::string s; Put32(s, 0x80000007u); Record(37, s); std::string d; Put32(d, 1); Record(40, d); }
    Record(38, b);
    std::string s;
    Put32(s, 1);
    Record(37, s);
    lastPen_.Assign(*Pen());
    havePen_ = true;
  }
  if (brush && (!haveBrush_ || !(lastBrush_ == *Brush()))) {
    b.clear();
    Put32(b, 2);
    TBrushStyle st = Brush()->GetStyle();
    // Maps the brush to GDI's style numbers, solid 0, hollow 1 and hatched 2, with the hatch as
    // its distance from bsHorizontal. TPlayer::Select reads them back in the same way.
    Put32(b, st == bsSolid ? 0 : st == bsClear ? 1 : 2);
    Put32(b, uint32_t(ColorToRGB(Brush()->GetColor()) & 0xFFFFFF));
    Put32(b, st >= bsHorizontal ? uint32_t(st - bsHorizontal) : 0);
    if (haveBrush_) { std::string s; Put32(s, 0x80000000u); Record(37, s); std::string d; Put32(d, 2); Record(40, d); }
    Record(39, b);
    std::string s;
    Put32(s, 2);
    Record(37, s);
    lastBrush_.Assign(*Brush());
    haveBrush_ = true;
  }
  if (font && (!haveFont_ || !(lastFont_ == *Font()))) {
    b.clear();
    Put32(b, 3);
    Put32(b, uint32_t(Font()->GetHeight()));
    Put32(b, 0);
    Put32(b, uint32_t(Font()->GetOrientation()));
    Put32(b, uint32_t(Font()->GetOrientation()));
    Put32(b, (Font()->GetStyle() & fsBold) ? 700 : 400);
    b += char((Font()->GetStyle() & fsItalic) ? 1 : 0);
    b += char((Font()->GetStyle() & fsUnderline) ? 1 : 0);
    b += char((Font()->GetStyle() & fsStrikeOut) ? 1 : 0);
    b += char(Font()->GetCharset());
    b += std::string(3, '\0');
    b += char(Font()->GetPitch() == fpFixed ? 1 : Font()->GetPitch() == fpVariable ? 2 : 0);
    WideString face = Utf8ToWide(Font()->GetName());
    // The name field has 32 characters and the last must be zero, so the name is cut to 31 and
    // then lengthened by one; a shorter name is filled with zeros.
    face.resize(31);
    face.resize(32, 0);
    for (char16_t ch : face) Put16(b, ch);
    if (haveFont_) { std::string s; Put32(s, 0x8000000Du); Record(37, s); std::string d; Put32(d, 3); Record(40, d); }
    Record(82, b);
    std::string s;
    Put32(s, 3);
    Record(37, s);
    lastFont_.Assign(*Font());
    haveFont_ = true;
  }
  auto setDword = [&](uint32_t type, uint32_t v) { std::string s; Put32(s, v); Record(type, s); };
  // Modes are compared with the values recorded last and written when they differ. Colours of the
  // system table are resolved first, as an EMF stores plain RGB.
  if (pen && CurrentRop2() != lastRop2_) { lastRop2_ = CurrentRop2(); setDword(20, uint32_t(lastRop2_)); }
  if (font || brush) {
    if (CurrentBkMode() != lastBkMode_) { lastBkMode_ = CurrentBkMode(); setDword(18, uint32_t(lastBkMode_)); }
    if (CurrentBkColor() != lastBkColor_) { lastBkColor_ = CurrentBkColor(); setDword(25, uint32_t(ColorToRGB(lastBkColor_) & 0xFFFFFF)); }
  }
  if (font) {
    if (CurrentTextColor() != lastTextColor_) { lastTextColor_ = CurrentTextColor(); setDword(24, uint32_t(ColorToRGB(lastTextColor_) & 0xFFFFFF)); }
    if (GetTextAlign() != lastAlign_) { lastAlign_ = GetTextAlign(); setDword(22, lastAlign_); }
  }
}

// Shared by the shapes that are a box with perhaps some fields after it: extra holds the corner
// size of a round rectangle or the two radial points of an arc. The objects are selected first,
// because the player draws with whatever is selected when it meets the record.
void TMetafileCanvas::BoxRecord(uint32_t type, Integer l, Integer t, Integer r, Integer b, const std::string& extra) {
  SelectObjects(true, true, false);
  std::string s;
  Put32(s, uint32_t(l));
  Put32(s, uint32_t(t));
  Put32(s, uint32_t(r));
  Put32(s, uint32_t(b));
  Record(type, s + extra);
  Bound(l, t);
  Bound(r, b);
}

void TMetafileCanvas::PolyRecord(uint32_t type, const TPoint* pts, Integer count) {
  if (!pts || count <= 0) return;
  // A polygon alone is filled, so other types do not bring the brush up to date.
  SelectObjects(true, type == 3, false);
  Integer l = pts[0].X, t = pts[0].Y, r = l, b = t;
  for (Integer i = 0; i < count; ++i) {
    l = std::min(l, pts[i].X); r = std::max(r, pts[i].X);
    t = std::min(t, pts[i].Y); b = std::max(b, pts[i].Y);
  }
  std::string s;
  Put32(s, uint32_t(l)); Put32(s, uint32_t(t)); Put32(s, uint32_t(r)); Put32(s, uint32_t(b));
  Put32(s, uint32_t(count));
  for (Integer i = 0; i < count; ++i) { Put32(s, uint32_t(pts[i].X)); Put32(s, uint32_t(pts[i].Y)); }
  Record(type, s);
  Bound(l, t);
  Bound(r, b);
}

void TMetafileCanvas::MoveTo(Integer x, Integer y) {
  // The base canvas keeps the pen position for GetPenPos. Moving draws nothing, so no objects are
  // selected and the bounds do not grow.
  TCanvas::MoveTo(x, y);
  std::string s;
  Put32(s, uint32_t(x));
  Put32(s, uint32_t(y));
  Record(27, s);
}
void TMetafileCanvas::LineTo(Integer x, Integer y) {
  SelectObjects(true, false, false);
  // The base canvas is told to move, not to draw: the line exists in the record, and just the new
  // position is needed here.
  TCanvas::MoveTo(x, y);
  std::string s;
  Put32(s, uint32_t(x));
  Put32(s, uint32_t(y));
  Record(54, s);
  Bound(x, y);
}
void TMetafileCanvas::Polyline(const TPoint* pts, Integer count) { PolyRecord(4, pts, count); }
void TMetafileCanvas::Polygon(const TPoint* pts, Integer count) { PolyRecord(3, pts, count); }
void TMetafileCanvas::PolyBezier(const TPoint* pts, Integer count) { PolyRecord(2, pts, count); }
void TMetafileCanvas::Rectangle(Integer l, Integer t, Integer r, Integer b) { BoxRecord(43, l, t, r, b); }
void TMetafileCanvas::Ellipse(Integer l, Integer t, Integer r, Integer b) { BoxRecord(42, l, t, r, b); }
void TMetafileCanvas::RoundRect(Integer l, Integer t, Integer r, Integer b, Integer w, Integer h) {
  std::string e;
  Put32(e, uint32_t(w));
  Put32(e, uint32_t(h));
  BoxRecord(44, l, t, r, b, e);
}
namespace {
// The two radial points in the order in which the player reads them behind the box, start first
// and then end.
std::string TwoPoints(Integer x3, Integer y3, Integer x4, Integer y4) {
  std::string e;
  Put32(e, uint32_t(x3)); Put32(e, uint32_t(y3)); Put32(e, uint32_t(x4)); Put32(e, uint32_t(y4));
  return e;
}
}  // namespace
void TMetafileCanvas::Arc(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  BoxRecord(45, l, t, r, b, TwoPoints(x3, y3, x4, y4));
}
void TMetafileCanvas::Chord(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  BoxRecord(46, l, t, r, b, TwoPoints(x3, y3, x4, y4));
}
void TMetafileCanvas::Pie(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) {
  BoxRecord(47, l, t, r, b, TwoPoints(x3, y3, x4, y4));
}

// Fills with the brush through a rectangle record, since the outline of the current pen must not
// appear.
void TMetafileCanvas::FillRect(const TRect& rc) {
  // A rectangle without a pen, one larger to cover the right column and bottom row.
  SelectObjects(false, true, false);
  std::string s;
  Put32(s, 0x80000008u);  // NULL_PEN
  Record(37, s);
  std::string b;
  Put32(b, uint32_t(rc.Left)); Put32(b, uint32_t(rc.Top)); Put32(b, uint32_t(rc.Right + 1)); Put32(b, uint32_t(rc.Bottom + 1));
  Record(43, b);
  // SelectObjects takes handle 1 to be still selected and would not select it again, so it is put
  // back here. If no pen has been recorded yet, the black stock pen, the starting pen of a
  // metafile, takes its place.
  if (havePen_) { std::string p; Put32(p, 1); Record(37, p); }
  else { std::string p; Put32(p, 0x80000007u); Record(37, p); }
  Bound(rc.Left, rc.Top);
  Bound(rc.Right, rc.Bottom);
}

void TMetafileCanvas::FrameRect(const TRect& rc) {
  // The frame is four strips one pixel thick inside the rectangle, filled with the brush. For (0,
  // 0, 10, 10) they are row 0, row 9, column 0 and column 9, sharing the corners.
  TRect parts[4] = {{rc.Left, rc.Top, rc.Right, rc.Top + 1}, {rc.Left, rc.Bottom - 1, rc.Right, rc.Bottom},
                    {rc.Left, rc.Top, rc.Left + 1, rc.Bottom}, {rc.Right - 1, rc.Top, rc.Right, rc.Bottom}};
  for (auto& p : parts) FillRect(p);
}

// Writes the pixels as a 32-bit bitmap with rows from the bottom up, which a positive height in
// the info header means. The top byte of each pixel is set to 255, so the picture is recorded as
// opaque.
void TMetafileCanvas::DibRecord(const TRect& dest, const TMemorySurface& px) {
  Integer w = px.Width(), h = px.Height();
  std::string bmi;
  Put32(bmi, 40); Put32(bmi, uint32_t(w)); Put32(bmi, uint32_t(h)); Put16(bmi, 1); Put16(bmi, 32);
  Put32(bmi, 0); Put32(bmi, uint32_t(w * h * 4)); Put32(bmi, 0); Put32(bmi, 0); Put32(bmi, 0); Put32(bmi, 0);
  std::string bits;
  bits.reserve(size_t(w) * h * 4);
  for (Integer y = h - 1; y >= 0; --y)
    for (Integer x = 0; x < w; ++x) Put32(bits, px.ScanLine(y)[x] | 0xFF000000u);
  std::string s;
  Put32(s, uint32_t(dest.Left)); Put32(s, uint32_t(dest.Top)); Put32(s, uint32_t(dest.Right)); Put32(s, uint32_t(dest.Bottom));
  Put32(s, uint32_t(dest.Left)); Put32(s, uint32_t(dest.Top));
  Put32(s, 0); Put32(s, 0); Put32(s, uint32_t(w)); Put32(s, uint32_t(h));
  // The fixed part takes 80 bytes, 8 of type and size and 72 of fields. The 40-byte info header
  // follows at 80 and the bits at 120; changing the fields means changing this offset too.
  uint32_t offBmi = 80;
  Put32(s, offBmi); Put32(s, uint32_t(bmi.size()));
  Put32(s, uint32_t(offBmi + bmi.size())); Put32(s, uint32_t(bits.size()));
  Put32(s, 0);        // DIB_RGB_COLORS
  Put32(s, SRCCOPY);
  Put32(s, uint32_t(dest.Width())); Put32(s, uint32_t(dest.Height()));
  Record(81, s + bmi + bits);
  Bound(dest.Left, dest.Top);
  Bound(dest.Right, dest.Bottom);
}

void TMetafileCanvas::Draw(Integer x, Integer y, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  StretchDraw(TRect{x, y, x + graphic->GetWidth(), y + graphic->GetHeight()}, graphic);
}

void TMetafileCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  // The graphic is first drawn at its own size and the stretch is left to playback, so the record
  // keeps the original pixels whatever the target size.
  TBitmap bm(graphic->GetWidth(), graphic->GetHeight());
  graphic->Draw(*bm.Canvas(), TRect{0, 0, bm.GetWidth(), bm.GetHeight()});
  DibRecord(r, *bm.Pixels());
}

void TMetafileCanvas::DrawPixels(const TRect& dest, const TPixelSurface& src, const TRect& srcRect,
                                 Cardinal, bool, Byte) {
  // The source is cut to the surface, because the row copies below would otherwise read outside
  // it. If nothing is left, no record is written.
  TRect part{std::max(0, srcRect.Left), std::max(0, srcRect.Top), std::min(src.Width(), srcRect.Right),
             std::min(src.Height(), srcRect.Bottom)};
  if (part.Right <= part.Left || part.Bottom <= part.Top) return;
  TMemorySurface px(part.Right - part.Left, part.Bottom - part.Top);
  for (Integer y = 0; y < px.Height(); ++y)
    std::copy_n(src.ScanLine(part.Top + y) + part.Left, px.Width(), px.ScanLine(y));
  DibRecord(dest, px);
}

bool TMetafileCanvas::DoExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                                   const Integer* dx) {
  // Text needs the font, and an opaque background needs the current modes and colours; the pen
  // plays no part.
  SelectObjects(false, true, true);
  size_t n = text.size();
  std::vector<Integer> adv(n, 0);
  if (dx) {
    for (size_t i = 0; i < n; ++i) adv[i] = dx[i];
  } else {
    // The canvas's own measurement, kept in the record so the text plays back at these positions.
    // A pair's lead carries the advance of its whole character, the trail none.
    Integer prev = 0;
    for (size_t i = 0; i < n; ++i) {
      size_t units = 1;
      WideCharAt(text, i, &units);
      // An advance is the width of the text up to and including the character less the width
      // before it, so the advances add up to the width of the whole text.
      const Integer now = TextWidth(text.substr(0, i + units));
      adv[i] = now - prev;
      prev = now;
      i += units - 1;
    }
  }
  TRect rc = rect ? *rect : TRect{};
  std::string s;
  Integer width = 0;
  for (Integer a : adv) width += a;
  Integer th = TextHeight(WideString(u"Wg"));
  Put32(s, uint32_t(x)); Put32(s, uint32_t(y)); Put32(s, uint32_t(x + width)); Put32(s, uint32_t(y + th));
  Put32(s, 1);  // GM_COMPATIBLE
  Put32(s, 0); Put32(s, 0);
  Put32(s, uint32_t(x)); Put32(s, uint32_t(y));
  Put32(s, uint32_t(n));
  // The fixed part is 76 bytes, 8 of type and size and 68 of fields, and the string starts right
  // after it. It is filled up to a multiple of 4 so that the advances are aligned: three
  // characters take 6 bytes, padded to 8, and the advances start at 84.
  uint32_t offString = 76;
  size_t strBytes = (n * 2 + 3) & ~size_t(3);
  Put32(s, offString);
  Put32(s, options & (ETO_OPAQUE | ETO_CLIPPED));
  Put32(s, uint32_t(rc.Left)); Put32(s, uint32_t(rc.Top)); Put32(s, uint32_t(rc.Right)); Put32(s, uint32_t(rc.Bottom));
  Put32(s, uint32_t(offString + strBytes));
  std::string str;
  for (char16_t ch : text) Put16(str, ch);
  str.resize(strBytes, '\0');
  s += str;
  for (Integer a : adv) Put32(s, uint32_t(a));
  Record(84, s);
  Bound(x, y);
  Bound(x + width, y + th);
  // With this alignment flag text starts at the pen position and moves it on, so the base canvas
  // must follow or the next text would be recorded in the wrong place.
  if (GetTextAlign() & TA_UPDATECP) TCanvas::MoveTo(GetPenPos().X + width, GetPenPos().Y);
  return true;
}

// Builds the file from header, records and end record, and hands it to the metafile. It runs once:
// the flag is set before the work, so the destructor does not repeat it after an explicit call.
void TMetafileCanvas::Finish() {
  if (finished_ || !metafile_) return;
  finished_ = true;
  Integer w = metafile_->GetWidth(), h = metafile_->GetHeight();
  // A metafile with no size takes it from what was drawn. The bounds hold the last pixel, so 1 is
  // added, and the frame still starts at the origin; a recording without bounds becomes 1 x 1.
  if (w <= 0 || h <= 0) {
    w = haveBounds_ ? bounds_.Right + 1 : 1;
    h = haveBounds_ ? bounds_.Bottom + 1 : 1;
  }
  Integer dpiX = measure_.DpiX(), dpiY = measure_.DpiY();
  // Reference device: a 96-per-inch screen of 1920 x 1080 pixels.
  const Integer devW = 1920, devH = 1080;
  // The screen's size in millimetres at this resolution: at 96 an inch, 1920 pixels give 508 and
  // 1080 give 285. Players work out the resolution from the pixel and millimetre sizes together,
  // so the two must agree.
  const Integer mmW = devW * 254 / (dpiX * 10), mmH = devH * 254 / (dpiY * 10);
  std::string eof;
  Put32(eof, 0); Put32(eof, 16); Put32(eof, 20);
  // The length of the header with both of its later extensions. It must equal the bytes written to
  // hdr below, as readers find the first record by it.
  uint32_t headerSize = 108;
  uint32_t total = headerSize + uint32_t(records_.size()) + 20;
  std::string hdr;
  Put32(hdr, 1);
  Put32(hdr, headerSize);
  TRect b = haveBounds_ ? bounds_ : TRect{0, 0, 0, 0};
  Put32(hdr, uint32_t(b.Left)); Put32(hdr, uint32_t(b.Top)); Put32(hdr, uint32_t(b.Right)); Put32(hdr, uint32_t(b.Bottom));
  // Frame in 0.01 mm: the picture's size at the reference resolution.
  Put32(hdr, 0); Put32(hdr, 0);
  // The frame decides the size the metafile has after loading: 96 pixels at 96 an inch give 2540,
  // one inch.
  Put32(hdr, uint32_t(Int64(w) * 2540 / dpiX)); Put32(hdr, uint32_t(Int64(h) * 2540 / dpiY));
  Put32(hdr, kEmfSignature);
  Put32(hdr, 0x10000);
  Put32(hdr, total);
  // The header and the end record count as records but did not pass through Record, hence the 2.
  // The 4 handles that follow are the reserved index 0 and the pen, brush and font.
  Put32(hdr, count_ + 2);
  Put16(hdr, 4);
  Put16(hdr, 0);
  Put32(hdr, 0); Put32(hdr, 0); Put32(hdr, 0);
  Put32(hdr, uint32_t(devW)); Put32(hdr, uint32_t(devH));
  Put32(hdr, uint32_t(mmW)); Put32(hdr, uint32_t(mmH));
  Put32(hdr, 0); Put32(hdr, 0); Put32(hdr, 0);
  Put32(hdr, uint32_t(mmW * 1000)); Put32(hdr, uint32_t(mmH * 1000));
  std::string tail;
  // The end record has no palette and repeats its own length, 20, in its last field, so that a
  // reader can find it from the end of the file.
  Put32(tail, 14);
  Put32(tail, 20);
  tail += eof.substr(0, 12);
  std::string emf = hdr + records_ + tail;
  metafile_->SetEmfBytes(emf);
}

}  // namespace kx
