#pragma once
// Metafiles: WMF (with or without the placeable header) and EMF, played by our own player of the
// common records through TCanvas, TMetafileCanvas that records drawing as an EMF, and the writer
// of Windows metafile records from an EMF (EmfToWmf, for formats that only take Windows
// metafiles). A metafile keeps the bytes it was loaded from, WMF or EMF.
//
// The player reads untrusted data: every record's size is checked against the data, damaged or
// unknown records are skipped, and no record opens a file, a link or any other resource.
#include <string>
#include <vector>

#include "platform/graphics/Bitmap.h"

namespace kx {

class TMetafile : public TGraphic {
 public:
  const char* ClassName() const override { return "TMetafile"; }
  bool Empty() const override { return bytes_.empty(); }
  Integer GetWidth() const override;
  Integer GetHeight() const override;
  void SetWidth(Integer w) override;
  void SetHeight(Integer h) override;
  void Draw(TCanvas& canvas, const TRect& rect) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Assign(const TGraphic* source) override;
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TMetafile>(); }
  bool GetTransparent() const override { return true; }

  void LoadFromBytes(const std::string& bytes);
  const std::string& Bytes() const { return bytes_; }
  // Size in 0.01 mm.
  Integer GetMMWidth() const { return mmWidth_; }
  Integer GetMMHeight() const { return mmHeight_; }
  void SetMMWidth(Integer v);
  void SetMMHeight(Integer v);
  // Units per inch of a placeable WMF (0 without the header).
  Word GetInch() const { return inch_; }
  // Gives a Windows metafile without the placeable header its units per inch: its size becomes
  // its window extent at that resolution (loaded, it is sized at the screen's 96). Nothing for an
  // EMF, for 0 or for a metafile that has its resolution already.
  void SetInch(Word inch);
  bool GetEnhanced() const { return enhanced_; }
  // Converts the content: an EMF becomes a placeable Windows metafile (EmfToWmf; one that has no
  // such form stays an EMF), a Windows metafile becomes an EMF that plays it. The size in
  // 0.01 mm stays.
  void SetEnhanced(bool v);
  // Replaces the content with an EMF made by TMetafileCanvas.
  void SetEmfBytes(std::string emf);

 private:
  std::string bytes_;
  bool enhanced_ = true;
  Integer mmWidth_ = 0, mmHeight_ = 0;
  Word inch_ = 0;
  TRect bbox_{};  // placeable WMF bounds (logical units)
  TSize windowExt_{0, 0};
};

// A placeable Windows metafile with the common records of an EMF, in the EMF's reference device
// pixels with its frame as the window; empty when the bytes are not an EMF. Records without a
// Windows metafile form (colour spaces, comments) are left out; the EMF's world transform is
// applied to what is drawn under it. An EMF whose world transform turns or shears its drawing
// has no Windows metafile form: empty too (the EMF is kept as it is).
std::string EmfToWmf(const std::string& emf);

// A placeable Windows metafile as RTF carries one: its records without the 22-byte placeable
// header (its size goes beside them). Records that set no window extent of their own are led by a
// window origin and extent of the header's bounds, so that they are drawn as they were with the
// header. Other bytes (an EMF, a metafile without the header, damaged data) come back as they are.
std::string WmfWithoutPlaceableHeader(const std::string& bytes);

// The records of a Windows metafile without the placeable header (as RTF carries them) led by a
// placeable header that gives them the size of MmWidth x MmHeight (0.01 mm), so that the bytes
// alone hold their size (a stored document keeps them); the records' window stays theirs. Empty
// for other bytes, and for records that set no window extent (the header's bounds would be their
// window).
std::string WmfWithPlaceableHeader(const std::string& records, Integer mmWidth, Integer mmHeight);

// Plays metafile bytes (WMF or EMF) into a rectangle of a canvas. Returns false when the bytes
// are not a metafile; damaged records are skipped.
bool PlayMetafile(TCanvas& canvas, const std::string& bytes, const TRect& dest);

// A canvas whose drawing is recorded as an EMF into a metafile when the canvas is finished
// (Finish() or its destruction).
class TMetafileCanvas : public TCanvas {
 public:
  // Reference: the canvas whose resolution the recording uses (nullptr: 96 per inch).
  TMetafileCanvas(TMetafile* metafile, TCanvas* reference);
  ~TMetafileCanvas() override;
  void Finish();

  void MoveTo(Integer x, Integer y) override;
  void LineTo(Integer x, Integer y) override;
  void Polyline(const TPoint* pts, Integer count) override;
  void Polygon(const TPoint* pts, Integer count) override;
  void PolyBezier(const TPoint* pts, Integer count) override;
  void Rectangle(Integer l, Integer t, Integer r, Integer b) override;
  void RoundRect(Integer l, Integer t, Integer r, Integer b, Integer w, Integer h) override;
  void Ellipse(Integer l, Integer t, Integer r, Integer b) override;
  void Arc(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) override;
  void Chord(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) override;
  void Pie(Integer l, Integer t, Integer r, Integer b, Integer x3, Integer y3, Integer x4, Integer y4) override;
  void FillRect(const TRect& r) override;
  void FrameRect(const TRect& r) override;
  void Draw(Integer x, Integer y, TGraphic* graphic) override;
  void StretchDraw(const TRect& r, TGraphic* graphic) override;
  // Pixels (of a played metafile, a bitmap) are recorded as a bitmap record of the source part.
  void DrawPixels(const TRect& dest, const TPixelSurface& src, const TRect& srcRect, Cardinal rop,
                  bool blend, Byte constantAlpha = 255) override;

 protected:
  bool DoExtTextOut(Integer x, Integer y, Cardinal options, const TRect* rect, const WideString& text,
                    const Integer* dx) override;

 private:
  void Record(uint32_t type, const std::string& body);
  void SelectObjects(bool pen, bool brush, bool font);
  void Bound(Integer x, Integer y);
  void BoxRecord(uint32_t type, Integer l, Integer t, Integer r, Integer b, const std::string& extra = std::string());
  void PolyRecord(uint32_t type, const TPoint* pts, Integer count);
  void DibRecord(const TRect& dest, const TMemorySurface& px);

  TMetafile* metafile_;
  TMemorySurface measure_;
  std::string records_;
  uint32_t count_ = 0;
  bool finished_ = false;
  bool havePen_ = false, haveBrush_ = false, haveFont_ = false;
  TPen lastPen_;
  TBrush lastBrush_;
  TFont lastFont_;
  TColor lastTextColor_ = clNone, lastBkColor_ = clNone;
  Integer lastBkMode_ = 0, lastRop2_ = 0;
  Cardinal lastAlign_ = 0xFFFFFFFF;
  bool haveBounds_ = false;
  TRect bounds_{};
};

}  // namespace kx
