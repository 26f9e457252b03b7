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
  // The size of the picture that its stored bytes hold: larger than its pixels when the file was
  // decoded scaled down (a picture beyond the bounds), the pixels' own once they changed.
  Integer FileWidth() const { return Unchanged() ? fileWidth_ : GetWidth(); }
  Integer FileHeight() const { return Unchanged() ? fileHeight_ : GetHeight(); }
  // Whether its stored bytes hold the rows otherwise than its pixels stand: their Exif block
  // turns or mirrors them, which a reader that does not read Exif leaves undone.
  bool FileTurned() const { return Unchanged() && turned_; }

 protected:
  void Decode(const std::string& bytes) override;
  std::string Encode() override;

 private:
  bool Unchanged() const { return !original_.empty() && !Modified; }
  Integer fileWidth_ = 0, fileHeight_ = 0;
  bool turned_ = false;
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
// A JPEG picture beyond the bounds of the graphic classes is decoded at the largest eighth of its
// size within them; FileSize, when given, receives the size the file holds. A picture whose Exif
// block records the camera's orientation is turned to stand as it was taken (its FileSize too).
void DecodeJpeg(const std::string& bytes, TMemorySurface& out, TSize* fileSize = nullptr);
std::string EncodeJpeg(const TPixelSurface& pixels, Integer quality);
void DecodeGif(const std::string& bytes, TMemorySurface& out, bool& alpha);
std::string EncodeGif(const TPixelSurface& pixels, bool alpha);
// Pixels made smaller by a whole factor (a side of N pixels becomes N / factor rounded up), each
// pixel the average of the block it stands for (the last block of a side the pixels it has left).
TMemorySurface AveragedDown(const TMemorySurface& from, Integer factor);
void DecodeIcon(const std::string& bytes, TMemorySurface& out);
std::string EncodeIcon(const TPixelSurface& pixels);

}  // namespace kx
