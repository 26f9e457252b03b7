#pragma once
// TGraphic, the base of the picture kinds, and TBitmap (BMP files).
//
// Every graphic keeps the bytes it was loaded from; saving a picture whose pixels and properties
// are unchanged writes those bytes again, so stored documents keep their pictures byte for byte.
// Readers check every size against the data, cap dimensions (MaxGraphicDimension) and pixel
// counts (MaxGraphicPixels), and raise EInvalidGraphic on damaged input.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"

namespace kx {

constexpr Integer MaxGraphicDimension = 32768;
constexpr Int64 MaxGraphicPixels = Int64(1) << 26;  // 64 M pixels
// The most bytes of one picture's data that a reader of stored or exchanged documents takes (the
// data of an RTF picture, a picture file an RTF names); a writer never writes a picture past it.
constexpr Int64 MaxGraphicBytes = Int64(64) << 20;
// Compressed pictures up to this many pixels are cheap to make and are read whatever their data
// holds; larger ones must have the data their encoding needs at the least for that many pixels.
constexpr Int64 FreeGraphicPixels = Int64(1) << 20;
// Whether a picture of that size is one the graphic classes hold.
inline bool WithinGraphicBounds(Int64 w, Int64 h) {
  return w > 0 && h > 0 && w <= MaxGraphicDimension && h <= MaxGraphicDimension && w * h <= MaxGraphicPixels;
}
// Raises EInvalidGraphic unless 0 < w, h; EGraphicTooLarge unless w, h <= MaxGraphicDimension and
// w*h <= MaxGraphicPixels.
void CheckGraphicSize(Int64 w, Int64 h, const char* message = nullptr);

class TGraphic {
 public:
  virtual ~TGraphic() = default;
  // The class name stored in documents ("TBitmap", "TJPEGImage", "TPNGObject", ...).
  virtual const char* ClassName() const = 0;
  virtual bool Empty() const = 0;
  virtual Integer GetWidth() const = 0;
  virtual Integer GetHeight() const = 0;
  virtual void SetWidth(Integer) {}
  virtual void SetHeight(Integer) {}
  // Draws the picture into a rectangle of the canvas (stretched to it).
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  // Reads the picture from the stream's position to its end; raises EInvalidGraphic on bad data.
  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  void LoadFromFile(const std::string& fileName);
  // Writes to a temporary file in the same folder and renames it into place.
  void SaveToFile(const std::string& fileName);
  virtual void Assign(const TGraphic* source);
  // A new empty graphic of the same class.
  virtual std::unique_ptr<TGraphic> NewOfSameClass() const = 0;

  virtual bool GetTransparent() const { return transparent_; }
  virtual void SetTransparent(bool v);
  bool Modified = false;
  std::function<void(TGraphic* sender)> OnChange;

  // The picture as pixels (0xAARRGGBB), for drawing and conversion; nullptr when empty.
  virtual const TMemorySurface* Pixels() const { return nullptr; }
  // True when the alpha channel of Pixels() is meaningful (PNG, icons).
  virtual bool HasAlpha() const { return false; }

 protected:
  void Changed() {
    Modified = true;
    if (OnChange) OnChange(this);
  }
  // Reads the rest of the stream (capped at 256 MB).
  static std::string ReadAll(TStream& stream);
  bool transparent_ = false;
};

using TGraphicClass = std::unique_ptr<TGraphic> (*)();

enum TPixelFormat : Byte { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum TTransparentMode : Byte { tmAuto, tmFixed };

class TBitmap : public TGraphic {
 public:
  TBitmap();
  TBitmap(Integer w, Integer h);
  ~TBitmap() override;
  const char* ClassName() const override { return "TBitmap"; }
  bool Empty() const override { return surface_.Width() == 0 || surface_.Height() == 0; }
  Integer GetWidth() const override { return surface_.Width(); }
  Integer GetHeight() const override { return surface_.Height(); }
  void SetWidth(Integer w) override { SetSize(w, GetHeight()); }
  void SetHeight(Integer h) override { SetSize(GetWidth(), h); }
  void SetSize(Integer w, Integer h);
  void Draw(TCanvas& canvas, const TRect& rect) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Assign(const TGraphic* source) override;
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TBitmap>(); }

  // Loads a BMP file image from memory (with or without the 14-byte file header when Headerless).
  void LoadFromBytes(const std::string& bytes);
  // The BMP file image of the current pixels (the original bytes when unchanged).
  std::string SaveToBytes();
  // Takes over decoded pixels (a picture of another kind read straight into a bitmap), as
  // Assign from a picture with those pixels would copy them.
  void TakePixels(TMemorySurface&& pixels, bool alpha);

  TCanvas* Canvas();
  TPixelSurface& Surface() { return surface_; }
  const TPixelSurface& Surface() const { return surface_; }
  const TMemorySurface* Pixels() const override { return Empty() ? nullptr : &surface_; }
  uint32_t* ScanLine(Integer y) { return surface_.ScanLine(y); }

  TPixelFormat GetPixelFormat() const { return pixelFormat_; }
  void SetPixelFormat(TPixelFormat pf);
  TColor GetTransparentColor() const;
  void SetTransparentColor(TColor c);
  TTransparentMode GetTransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode m);
  bool HasAlpha() const override { return alpha_; }
  void SetHasAlpha(bool v) { alpha_ = v; }
  // Colour table of an indexed picture (0xAARRGGBB entries).
  const std::vector<uint32_t>& Palette() const { return palette_; }

 private:
  bool Unchanged() const;
  void RememberOriginal(std::string bytes);
  uint64_t PixelHash() const;

  TMemorySurface surface_;
  std::unique_ptr<TCanvas> canvas_;
  TPixelFormat pixelFormat_ = pfDevice;
  std::vector<uint32_t> palette_;
  TColor transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = tmAuto;
  bool alpha_ = false;
  std::string original_;
  uint64_t originalHash_ = 0;
  Integer originalW_ = 0, originalH_ = 0;
  TPixelFormat originalFormat_ = pfDevice;
};

// Draws a pixel picture into a canvas rectangle: blended by alpha when HasAlpha, with the
// transparent colour skipped when Transparent, else copied by the canvas's CopyMode.
void DrawSurface(TCanvas& canvas, const TRect& rect, const TMemorySurface& pixels, bool alpha, bool transparent,
                 uint32_t transparentPixel);

// BMP codec shared by TBitmap, icons and clipboard DIBs. Decodes a DIB (info header onwards) into
// pixels; Bits points at the pixel array when the caller knows where it starts (else it follows
// the colour table). Raises EInvalidGraphic.
struct TDibInfo {
  Integer Width = 0, Height = 0, BitCount = 0;
  bool TopDown = false;
  std::vector<uint32_t> Palette;
  TPixelFormat Format = pf24bit;
  bool AlphaUsed = false;
};
void DecodeDib(const Byte* data, size_t size, size_t bitsOffset, TMemorySurface& out, TDibInfo& info,
               Integer heightDivisor = 1);

}  // namespace kx
