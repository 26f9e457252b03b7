#pragma once
// TCanvas: the framework's canvas with GDI's semantics on a pixel surface. Geometry, raster
// operations, clipping and mapping are computed here with GDI's integer rules; the font engine
// (fixed metrics, or the Qt backend's real fonts) measures and renders glyph coverage.
//
// Text: every text member has a WideString (UTF-16) form and an AnsiString (code page 936) form;
// the ANSI forms convert through CodePage.h and count positions in bytes (a double-byte character
// gives the same extent to both of its bytes), as the A functions of GDI do.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Region.h"

namespace kx {

// A 32-bit pixel surface (0xAARRGGBB). The canvas draws into it; the Qt backend wraps its own
// images (a widget's backing image, a printer page) in this interface.
class TPixelSurface {
 public:
  virtual ~TPixelSurface() = default;
  virtual Integer Width() const = 0;
  virtual Integer Height() const = 0;
  virtual uint32_t* ScanLine(Integer y) = 0;
  const uint32_t* ScanLine(Integer y) const { return const_cast<TPixelSurface*>(this)->ScanLine(y); }
  // Resolution and kind of the device (GetDeviceCaps).
  virtual Integer DpiX() const { return 96; }
  virtual Integer DpiY() const { return 96; }
  virtual bool IsPrinter() const { return false; }
  // The physical page of a printer (device pixels) and the printable area's offset in it.
  virtual TSize PhysicalSize() const { return TSize{Width(), Height()}; }
  virtual TPoint PhysicalOffset() const { return TPoint{}; }
};

// Pixels in memory; sizes are capped (MaxSurfacePixels) and raise EOutOfResources past the cap.
class TMemorySurface : public TPixelSurface {
 public:
  static constexpr Int64 MaxSurfacePixels = Int64(1) << 27;  // 128 M pixels (512 MB)
  TMemorySurface() = default;
  TMemorySurface(Integer w, Integer h, uint32_t fill = 0xFFFFFFFFu) { SetSize(w, h, fill); }
  TMemorySurface(const TMemorySurface& other);
  TMemorySurface& operator=(const TMemorySurface& other);
  TMemorySurface(TMemorySurface&&) noexcept = default;
  TMemorySurface& operator=(TMemorySurface&&) noexcept = default;
  using TPixelSurface::ScanLine;
  void SetSize(Integer w, Integer h, uint32_t fill = 0xFFFFFFFFu);
  Integer Width() const override { return w_; }
  Integer Height() const override { return h_; }
  uint32_t* ScanLine(Integer y) override { return Pixels() + size_t(y) * size_t(w_); }
  Integer DpiX() const override { return dpiX_; }
  Integer DpiY() const override { return dpiY_; }
  bool IsPrinter() const override { return printer_; }
  void SetDevice(Integer dpiX, Integer dpiY, bool printer) { dpiX_ = dpiX; dpiY_ = dpiY; printer_ = printer; }
  uint32_t* Bits() { return Pixels(); }

 private:
  // The pixels, made when first asked for, every one the fill colour: a surface that is only
  // measured with (a document laid out but not painted) never pays for them.
  uint32_t* Pixels();
  Integer w_ = 0, h_ = 0;
  uint32_t fill_ = 0xFFFFFFFFu;
  Integer dpiX_ = 96, dpiY_ = 96;
  bool printer_ = false;
  std::unique_ptr<uint32_t[]> pixels_;
};

// Mapping modes and the coordinate arithmetic of a device context.
enum : Integer { MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                 MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

struct TMapping {
  Integer Mode = MM_TEXT;
  TPoint WindowOrg, ViewportOrg;
  TSize WindowExt{1, 1}, ViewportExt{1, 1};
  // Device = ViewportOrg + (Logical - WindowOrg) * ViewportExt / WindowExt, the quotient rounded
  // to nearest with halves upward; DPtoLP is the inverse formula with the same rounding.
  TPoint LPtoDP(TPoint p) const;
  TPoint DPtoLP(TPoint p) const;
  // A length (not a position) in each direction, magnitude only.
  Integer LenXToDP(Integer v) const;
  Integer LenYToDP(Integer v) const;
  Integer LenXToLP(Integer v) const;
  Integer LenYToLP(Integer v) const;
  bool IsIdentity() const;
};

// Text alignment (SetTextAlign), background mode, ExtTextOut options, DrawText flags.
enum : Cardinal {
  TA_NOUPDATECP = 0, TA_UPDATECP = 1, TA_LEFT = 0, TA_RIGHT = 2, TA_CENTER = 6, TA_TOP = 0,
  TA_BOTTOM = 8, TA_BASELINE = 24, TA_RTLREADING = 256
};
enum : Integer { TRANSPARENT = 1, OPAQUE = 2 };
enum : Cardinal { ETO_OPAQUE = 2, ETO_CLIPPED = 4, ETO_GLYPH_INDEX = 0x10, ETO_RTLREADING = 0x80 };
enum : Cardinal {
  DT_TOP = 0, DT_LEFT = 0, DT_CENTER = 1, DT_RIGHT = 2, DT_VCENTER = 4, DT_BOTTOM = 8,
  DT_WORDBREAK = 0x10, DT_SINGLELINE = 0x20, DT_EXPANDTABS = 0x40, DT_TABSTOP = 0x80,
  DT_NOCLIP = 0x100, DT_EXTERNALLEADING = 0x200, DT_CALCRECT = 0x400, DT_NOPREFIX = 0x800,
  DT_INTERNAL = 0x1000, DT_EDITCONTROL = 0x2000, DT_PATH_ELLIPSIS = 0x4000,
  DT_END_ELLIPSIS = 0x8000, DT_MODIFYSTRING = 0x10000, DT_RTLREADING = 0x20000,
  DT_WORD_ELLIPSIS = 0x40000
};
// GetCharacterPlacement flags and classes.
enum : Cardinal {
  GCP_DBCS = 1, GCP_REORDER = 2, GCP_USEKERNING = 8, GCP_GLYPHSHAPE = 0x10, GCP_LIGATE = 0x20,
  GCP_DIACRITIC = 0x100, GCP_KASHIDA = 0x400, GCP_MAXEXTENT = 0x100000
};
enum : Byte { GCPCLASS_LATIN = 1, GCPCLASS_HEBREW = 2, GCPCLASS_ARABIC = 2, GCPCLASS_NEUTRAL = 3,
              GCPCLASS_LOCALNUMBER = 4 };

// Ternary raster operations for BitBlt and friends (any ROP3 code works; these are named).
enum : Cardinal {
  SRCCOPY = 0x00CC0020, SRCPAINT = 0x00EE0086, SRCAND = 0x008800C6, SRCINVERT = 0x00660046,
  SRCERASE = 0x00440328, NOTSRCCOPY = 0x00330008, NOTSRCERASE = 0x001100A6,
  MERGECOPY = 0x00C000CA, MERGEPAINT = 0x00BB0226, PATCOPY = 0x00F00021, PATPAINT = 0x00FB0A09,
  PATINVERT = 0x005A0049, DSTINVERT = 0x00550009, BLACKNESS = 0x00000042, WHITENESS = 0x00FF0062
};
using TCopyMode = Cardinal;

// Device capabilities (GetDeviceCaps).
enum : Integer {
  TECHNOLOGY = 2, HORZSIZE = 4, VERTSIZE = 6, HORZRES = 8, VERTRES = 10, BITSPIXEL = 12,
  PLANES = 14, LOGPIXELSX = 88, LOGPIXELSY = 90, PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111,
  PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113
};
enum : Integer { DT_PLOTTER = 0, DT_RASDISPLAY = 1, DT_RASPRINTER = 2 };

// Arc direction.
enum : Integer { AD_COUNTERCLOCKWISE = 1, AD_CLOCKWISE = 2 };

struct TGcpResults {
  std::vector<Integer> Order;     // visual position of each logical character
  std::vector<Integer> Dx;        // advance of each character (logical order)
  std::vector<Integer> CaretPos;  // caret position of each character (logical order)
  std::vector<Byte> Class;        // GCPCLASS_* of each character
  Integer Glyphs = 0;
};

class TGraphic;
class TBitmap;

// One text measured once for the widths of its pieces: the text is converted and the advances of
// its characters summed once, so that a piece's width is the difference of two sums. Made by
// TCanvas::MeasureRun and read by TCanvas::RunWidth; layout fits a long run into lines with it
// instead of converting and measuring each candidate piece anew.
class TTextRunWidths {
 private:
  friend class TCanvas;
  // What the sums were made with (set by SetRunKey): a piece is read from them only while the
  // canvas has the same, and SumDeviceAdvances uses them.
  std::shared_ptr<TFontHandle> Font;
  TMapping Map;
  Integer CharExtra = 0;
  Integer Extra = 0;  // device units
  bool Usable = false;
  bool Ansi = false;
  size_t Length = 0;  // bytes (ANSI) or UTF-16 units
  // Sums[u]: the device extent of the first u characters shown, measured as a text of their own
  // (a surrogate lead that ends it counts alone).
  std::vector<Int64> Sums;
  // ANSI: the character index of each byte offset 0..Length, or -1 inside a double-byte character.
  std::vector<Integer> UnitAt;
  Int64 CutAdvance = 0;  // a double-byte character cut after its lead byte shows as "#"
};

class TCanvas {
 public:
  // A canvas over SURFACE (not owned; it must outlive the canvas).
  explicit TCanvas(TPixelSurface* surface = nullptr);
  virtual ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TPixelSurface* GetSurface() const { return surface_; }
  void SetSurface(TPixelSurface* surface);
  bool HandleAllocated() const { return surface_ != nullptr; }

  TFont* Font() { return &font_; }
  TPen* Pen() { return &pen_; }
  TBrush* Brush() { return &brush_; }
  const TFont* Font() const { return &font_; }
  const TPen* Pen() const { return &pen_; }
  const TBrush* Brush() const { return &brush_; }
  void SetFont(const TFont& f) { font_.Assign(f); }
  void SetPen(const TPen& p) { pen_.Assign(p); }
  void SetBrush(const TBrush& b) { brush_.Assign(b); }
  TCopyMode CopyMode = SRCCOPY;

  // ----- lines and shapes (logical coordinates) -----
  virtual void MoveTo(Integer x, Integer y);
  virtual void LineTo(Integer x, Integer y);  // the end point is not drawn
  TPoint GetPenPos() const { return penPos_; }
  void SetPenPos(TPoint p) { MoveTo(p.X, p.Y); }
  virtual void Polyline(const TPoint* pts, Integer count);
  void Polyline(const std::vector<TPoint>& pts) { Polyline(pts.data(), Integer(pts.size())); }
  virtual void Polygon(const TPoint* pts, Integer count);
  void Polygon(const std::vector<TPoint>& pts) { Polygon(pts.data(), Integer(pts.size())); }
  virtual void PolyBezier(const TPoint* pts, Integer count);
  void PolyBezier(const std::vector<TPoint>& pts) { PolyBezier(pts.data(), Integer(pts.size())); }
  virtual void Rectangle(Integer l, Integer t, Integer r, Integer b);
  void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
  virtual void RoundRect(Integer l, Integer t, Integer r, Integer b, Integer w, Integer h);
  virtual void Ellipse(Integer l, Integer t, Integer r, Integer b);
  void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
  virtual void Arc(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4);
  virtual void Chord(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4);
  virtual void Pie(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4);
  virtual void FillRect(const TRect& r);         // with the brush, no pen
  virtual void FrameRect(const TRect& r);        // one-pixel frame in the brush colour
  virtual void DrawFocusRect(const TRect& r);    // dotted XOR frame; twice erases it
  virtual void InvertRect(const TRect& r);
  // PatBlt: the brush combined with the destination by a ROP3 code (PATCOPY, PATINVERT, DSTINVERT...).
  virtual void PatBlt(Integer x, Integer y, Integer w, Integer h, Cardinal rop);
  TColor GetPixel(Integer x, Integer y) const;  // clNone ($FFFFFFFF in GDI) outside or clipped
  void SetPixel(Integer x, Integer y, TColor c);
  TColor Pixels(Integer x, Integer y) const { return GetPixel(x, y); }
  Integer SetArcDirection(Integer dir);
  Integer SetPolyFillMode(Integer mode);
  Integer GetPolyFillMode() const { return state_.PolyFillMode; }
  Integer SetROP2(Integer rop2);  // sets the pen's Mode
  Integer SetBkMode(Integer mode);
  Integer GetBkMode() const { return state_.BkMode; }
  TColor SetBkColor(TColor c);
  TColor GetBkColor() const { return state_.BkColor; }
  TColor SetTextColor(TColor c);  // sets the font's Color
  TPoint SetBrushOrg(TPoint org);

  // ----- text -----
  virtual void TextOut(Integer x, Integer y, const WideString& text);
  void TextOut(Integer x, Integer y, const AnsiString& text);
  virtual void TextRect(const TRect& r, Integer x, Integer y, const WideString& text);
  void TextRect(const TRect& r, Integer x, Integer y, const AnsiString& text);
  // Dx: the advance of each character (UTF-16 unit, or byte for the ANSI form); nullptr: the font's.
  virtual bool ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect,
                          const WideString& text, const Integer* dx);
  bool ExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const AnsiString& text,
                  const Integer* dx);
  virtual Integer DrawText(const WideString& text, TRect& rect, Cardinal format);
  Integer DrawText(const AnsiString& text, TRect& rect, Cardinal format);
  TSize TextExtent(const WideString& text);
  TSize TextExtent(const AnsiString& text);
  Integer TextWidth(const WideString& text) { return TextExtent(text).cx; }
  Integer TextWidth(const AnsiString& text) { return TextExtent(text).cx; }
  Integer TextHeight(const WideString& text) { return TextExtent(text).cy; }
  Integer TextHeight(const AnsiString& text) { return TextExtent(text).cy; }
  TTextMetric GetTextMetrics();
  // The current font's underline position and thickness in logical units (GDI's outline text
  // metrics); false when the font gives none.
  bool GetOutlineTextMetrics(TOutlineTextMetric& otm);
  // Fit: characters (bytes for ANSI) whose cumulative extent is at most MaxExtent; Dx receives
  // the cumulative extent of each character (may be null). Returns the extent of the whole text.
  TSize GetTextExtentExPoint(const WideString& text, Integer maxExtent, Integer* fit, Integer* dx);
  TSize GetTextExtentExPoint(const AnsiString& text, Integer maxExtent, Integer* fit, Integer* dx);
  // Measures Text once for RunWidth. The ANSI form counts bytes, the UTF-16 form units.
  void MeasureRun(const AnsiString& text, TTextRunWidths& run);
  void MeasureRun(const WideString& text, TTextRunWidths& run);
  // TextExtent of the measured text's piece (From, Count).cx, exactly; false when the sums cannot
  // tell it (the font or the character spacing changed since, From inside a character, or a text
  // whose characters the sums do not map one to one): measure the piece itself then.
  bool RunWidth(const TTextRunWidths& run, size_t from, size_t count, Integer& width);
  // Whether the canvas measures as it did when Run was measured (same font, same spacing).
  bool RunMeasuredAlike(const TTextRunWidths& run);
  // Returns width in the low word and height in the high word, as GDI; 0 on failure.
  Cardinal GetCharacterPlacement(const WideString& text, Integer maxExtent, TGcpResults& results,
                                 Cardinal flags);
  Cardinal GetCharacterPlacement(const AnsiString& text, Integer maxExtent, TGcpResults& results,
                                 Cardinal flags);
  Integer SetTextCharacterExtra(Integer extra);
  Integer GetTextCharacterExtra() const { return state_.CharExtra; }
  Cardinal SetTextAlign(Cardinal align);
  Cardinal GetTextAlign() const { return state_.TextAlign; }
  // The family the current font resolves to (after substitution).
  std::string GetFontFamilyInUse();
  // Lets go of the realised font while the canvas stands idle: the font stays selected, and the
  // next text operation realises it again through the font engine, which keeps the fonts used
  // lately. A canvas kept for each of many fonts holds none of them this way.
  void ReleaseDeviceFont() { fontHandle_.reset(); }

  // ----- state -----
  Integer SaveDC();
  bool RestoreDC(Integer saved);  // negative: relative to the current level

  // ----- clipping (rectangles in logical units, regions in device units) -----
  Integer IntersectClipRect(Integer l, Integer t, Integer r, Integer b);
  Integer ExcludeClipRect(Integer l, Integer t, Integer r, Integer b);
  Integer SelectClipRgn(const TRegion* rgn);  // nullptr removes the clip region
  Integer ExtSelectClipRgn(const TRegion* rgn, Integer mode);
  Integer GetClipBox(TRect& r);               // logical; returns the complexity
  bool GetClipRgn(TRegion& rgn) const;        // false when there is no clip region
  bool PtVisible(Integer x, Integer y) const;
  TRect GetClipRect() { TRect r; GetClipBox(r); return r; }
  // Regions in logical units: painted with the brush, framed with a brush of a colour.
  void PaintRgn(const TRegion& rgn);
  void FillRgn(const TRegion& rgn, TColor color);
  void FrameRgn(const TRegion& rgn, TColor color, Integer w, Integer h);
  TRegion RegionToDevice(const TRegion& rgn) const;

  // ----- mapping -----
  Integer SetMapMode(Integer mode);
  Integer GetMapMode() const { return state_.Map.Mode; }
  TPoint SetWindowOrgEx(Integer x, Integer y);
  TPoint SetViewportOrgEx(Integer x, Integer y);
  TPoint OffsetWindowOrgEx(Integer dx, Integer dy);
  TPoint OffsetViewportOrgEx(Integer dx, Integer dy);
  TSize SetWindowExtEx(Integer x, Integer y);
  TSize SetViewportExtEx(Integer x, Integer y);
  TPoint GetWindowOrg() const { return state_.Map.WindowOrg; }
  TPoint GetViewportOrg() const { return state_.Map.ViewportOrg; }
  TSize GetWindowExt() const { return state_.Map.WindowExt; }
  TSize GetViewportExt() const { return state_.Map.ViewportExt; }
  void LPtoDP(TPoint* pts, Integer count) const;
  void DPtoLP(TPoint* pts, Integer count) const;
  TPoint LPtoDP(TPoint p) const { return state_.Map.LPtoDP(p); }
  TPoint DPtoLP(TPoint p) const { return state_.Map.DPtoLP(p); }
  const TMapping& GetMapping() const { return state_.Map; }

  // ----- paths -----
  void BeginPath();
  void EndPath();
  void AbortPath();
  void CloseFigure();
  void StrokePath();
  void FillPath();
  void StrokeAndFillPath();
  bool InPath() const { return pathOpen_; }

  // ----- pictures and block transfers -----
  virtual void Draw(Integer x, Integer y, TGraphic* graphic);
  virtual void StretchDraw(const TRect& r, TGraphic* graphic);
  // Copies the source rectangle of a canvas by the copy mode (CopyRect) or a ROP3 code.
  virtual void CopyRect(const TRect& dest, TCanvas* source, const TRect& src);
  virtual bool BitBlt(Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy, Cardinal rop);
  virtual bool StretchBlt(Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy,
                          Integer sw, Integer sh, Cardinal rop);
  // Draws pixels (0xAARRGGBB rows) into the destination rectangle (logical), scaled by nearest
  // pixel; with Blend the alpha channel blends them over the destination, else ROP applies.
  virtual void DrawPixels(const TRect& dest, const TPixelSurface& src, const TRect& srcRect,
                          Cardinal rop, bool blend, Byte constantAlpha = 255);

  // ----- device -----
  Integer GetDeviceCaps(Integer index) const;

 protected:
  // A recording canvas notes each public drawing call here (with its arguments as text).
  virtual void Note(const std::string&) {}
  virtual bool Recording() const { return false; }
  // The text output under every text member (TextOut, TextRect, ExtTextOut, DrawText).
  virtual bool DoExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                            const Integer* dx);
  TColor CurrentTextColor() { RealizeFont(); return state_.TextColor; }
  TColor CurrentBkColor() { RealizeBrush(); return state_.BkColor; }
  Integer CurrentBkMode() { RealizeBrush(); return state_.BkMode; }
  Integer CurrentRop2() { RealizePen(); return state_.Rop2; }
  struct NoteGuard {
    TCanvas* C;
    bool Outer;
    explicit NoteGuard(TCanvas* c) : C(c), Outer(c->noteDepth_++ == 0) {}
    ~NoteGuard() { --C->noteDepth_; }
  };

 public:
  struct DCState {
    TMapping Map;
    bool HasClip = false;
    TRegion Clip;  // device units
    Integer PolyFillMode = ALTERNATE;
    Integer BkMode = OPAQUE;
    TColor BkColor = clWhite;
    Cardinal TextAlign = TA_LEFT | TA_TOP;
    Integer CharExtra = 0;
    Integer ArcDirection = AD_COUNTERCLOCKWISE;
    TPoint BrushOrg;
    TColor TextColor = clBlack;
    Integer Rop2 = R2_COPYPEN;
  };

 private:
  struct Saved {
    DCState State;
    TFont Font;
    TPen Pen;
    TBrush Brush;
    TPoint PenPos;
  };
  struct Figure {
    std::vector<std::pair<double, double>> Pts;  // device coordinates
    bool Closed = false;
  };

  // Drawing in device space.
  uint32_t BrushPixel(Integer x, Integer y, bool& draw) const;
  void ApplySpansColor(const TSpans& spans, uint32_t color, Integer rop2);
  void ApplySpansBrush(const TSpans& spans);
  void ApplyPixelsRop2(const TSpans& spans, uint32_t color, Integer rop2);
  template <class F> void ForClippedSpans(const TSpans& spans, F f);
  template <class F> void ForClippedRect(Integer l, Integer t, Integer r, Integer b, F f);
  template <class F>
  void ForClippedInterval(uint32_t* line, Integer y, Integer x0, Integer x1, Integer width,
                          const std::vector<std::pair<Integer, Integer>>* clipRow, F& f);
  // The device rectangle that can change: the surface within the clip box; spans are limited to
  // its rows so that huge shapes cost only what is visible.
  TRect VisibleBounds() const;
  TSpans Spans() const;
  void StrokeFigures(const std::vector<Figure>& figs);
  void FillFigures(const std::vector<Figure>& figs, Integer fillMode);
  void ThinStroke(const std::vector<Figure>& figs);
  void WideStroke(const std::vector<Figure>& figs, double width);
  void EmitFigure(Figure fig, bool fill, bool stroke);
  void ArcPoints(std::vector<std::pair<double, double>>& pts, Integer l, Integer t, Integer r, Integer b,
                 Integer x3, Integer y3, Integer x4, Integer y4, bool inset);
  // Arc (Kind 0), Chord (1) and Pie (2): the arc stroked; a chord closed and filled; a pie closed
  // through the centre and filled.
  void ArcShape(Byte kind, Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4);
  TRect DeviceRect(Integer l, Integer t, Integer r, Integer b) const;
  bool PenVisible() const;
  Integer DevicePenWidth() const;
  std::shared_ptr<TFontHandle> DeviceFont();
  std::u16string DisplayText(const WideString& text);
  // Calls Each(index, advance) for every character shown (a surrogate pair once, at its lead).
  template <class Each>
  void ForEachDeviceAdvance(const std::u16string& shown, Each each);
  void DeviceAdvances(const std::u16string& shown, std::vector<Integer>& adv);
  Integer DeviceCharExtra();
  void SetRunKey(TTextRunWidths& run);
  void SumDeviceAdvances(const std::u16string& shown, TTextRunWidths& run);
  void LogicalAdvances(const WideString& text, std::vector<Integer>& adv);
  void SetClip(const TRegion& dev);
  TRegion VisibleDeviceRegion() const;

  TPixelSurface* surface_ = nullptr;
  TFont font_;
  TPen pen_;
  TBrush brush_;
  DCState state_;
  TPoint penPos_;
  std::vector<Saved> saved_;
  bool pathOpen_ = false;
  std::vector<Figure> path_;
  std::vector<Figure> donePath_;
  std::shared_ptr<TFontHandle> fontHandle_;
  TFontDesc fontDesc_;
  TFontEngine* fontEngine_ = nullptr;
  int noteDepth_ = 0;
  bool brushDirty_ = true, penDirty_ = true, fontDirty_ = true;
  bool figOpen_ = false;
  void RealizeBrush();
  void RealizePen();
  void RealizeFont();
};

// GDI-style free functions over canvases (the system's code calls these with the canvas's handle).
bool BitBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx, Integer sy,
            Cardinal rop);
bool StretchBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, TCanvas* src, Integer sx,
                Integer sy, Integer sw, Integer sh, Cardinal rop);
bool PatBlt(TCanvas* dest, Integer x, Integer y, Integer w, Integer h, Cardinal rop);
Integer GetDeviceCaps(const TCanvas* canvas, Integer index);

// Per-pixel raster arithmetic (on the RGB bits; the result is opaque).
uint32_t Rop2Apply(Integer rop2, uint32_t pen, uint32_t dst);
uint32_t Rop3Apply(Cardinal rop, uint32_t pat, uint32_t src, uint32_t dst);

}  // namespace kx
