#pragma once
// The pixel picture kinds besides TBitmap: PNG (TPNGObject), JPEG (TJPEGImage), GIF (TGIFImage,
// TmyGIFImage; the first frame) and icons (TIcon). Each keeps the bytes it was loaded from and
// writes them back while it is unchanged; a changed picture is encoded afresh.
#include <string>

#include "platform/graphics/Bitmap.h"

namespace kx {

// Common base: a picture decoded to 32-bit pixels, keeping its original bytes.
class TPixelGraphic : public TGraphic {
 public:
  bool Empty() const override { return pixels_.Width() == 0 || pixels_.Height() == 0; }
  Integer GetWidth() const override { return pixels_.Width(); }
  Integer GetHeight() const override { return pixels_.Height(); }
  void Draw(TCanvas& canvas, const TRect& rect) override;
  void LoadFromStream(TStream& stream) override;
  void SaveToStream(TStream& stream) override;
  void Assign(const TGraphic* source) override;
  const TMemorySurface* Pixels() const override { return Empty() ? nullptr : &pixels_; }
  bool HasAlpha() const override { return alpha_; }

  void LoadFromBytes(const std::string& bytes);
  std::string SaveToBytes();
  // The bytes the picture was loaded from (empty for a picture made in the program).
  const std::string& OriginalBytes() const { return original_; }
  // Replaces the pixels (the picture counts as changed).
  void SetPixels(const TMemorySurface& pixels, bool alpha);

 protected:
  virtual void Decode(const std::string& bytes) = 0;  // fills pixels_ and alpha_
  virtual std::string Encode() = 0;
  TMemorySurface pixels_;
  bool alpha_ = false;
  std::string original_;
};

class TPNGObject : public TPixelGraphic {
 public:
  const char* ClassName() const override { return "TPNGObject"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TPNGObject>(); }

 protected:
  void Decode(const std::string& bytes) override;
  std::string Encode() override;
};

class TJPEGImage : public TPixelGraphic {
 public:
  const char* ClassName() const override { return "TJPEGImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TJPEGImage>(); }
  Integer CompressionQuality = 90;
  bool Grayscale = false;

 protected:
  void Decode(const std::string& bytes) override;
  std::string Encode() override;
};

class TGIFImage : public TPixelGraphic {
 public:
  const char* ClassName() const override { return "TGIFImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TGIFImage>(); }
  bool GetTransparent() const override { return alpha_ || transparent_; }

 protected:
  void Decode(const std::string& bytes) override;
  std::string Encode() override;
};

// The GIF class name that control items of documents store.
class TmyGIFImage : public TGIFImage {
 public:
  const char* ClassName() const override { return "TmyGIFImage"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TmyGIFImage>(); }
};

class TIcon : public TPixelGraphic {
 public:
  const char* ClassName() const override { return "TIcon"; }
  std::unique_ptr<TGraphic> NewOfSameClass() const override { return std::make_unique<TIcon>(); }
  bool GetTransparent() const override { return true; }

 protected:
  void Decode(const std::string& bytes) override;
  std::string Encode() override;
};

// Codecs, usable on their own (clipboard, PDF writer). Decoders raise EInvalidGraphic. PNG goes
// through libpng (PngCodec.cpp), GIF through giflib (GifCodec.cpp).
void DecodePng(const std::string& bytes, TMemorySurface& out, bool& alpha);
std::string EncodePng(const TPixelSurface& pixels, bool alpha);
void DecodeJpeg(const std::string& bytes, TMemorySurface& out);
std::string EncodeJpeg(const TPixelSurface& pixels, Integer quality);
void DecodeGif(const std::string& bytes, TMemorySurface& out, bool& alpha);
std::string EncodeGif(const TPixelSurface& pixels, bool alpha);
void DecodeIcon(const std::string& bytes, TMemorySurface& out);
std::string EncodeIcon(const TPixelSurface& pixels);

}  // namespace kx
