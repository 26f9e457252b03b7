#pragma once
// TPicture, the graphic classes registered by name, and image lists. (The device scale record
// is the document core's TDeviceScale, src/core/DeviceScale.h.)
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Pictures.h"

namespace kx {

// ----- graphic classes by name -----------------------------------------------------------------

// The class registry by name is in GraphicClasses.h (RegisterGraphicClass, CreateGraphicByName,
// RegisterStandardGraphicClasses). A new graphic of a class name after registering the standard
// classes; nullptr for an unknown name.
std::unique_ptr<TGraphic> CreateGraphic(const std::string& className);
// The class that reads a file of this extension ("" when none) and the class that the bytes'
// signature names ("" when none).
std::string GraphicClassForExtension(const std::string& fileName);
std::string GraphicClassForContent(const std::string& bytes);

// The stored form of a graphic inside a component stream's "Data" property: TBitmap and
// TJPEGImage write a 4-byte size then their file image; TMetafile a 4-byte length counting
// itself then the metafile; the others their file image.
void ReadGraphicData(TGraphic& graphic, TStream& stream);
void WriteGraphicData(TGraphic& graphic, TStream& stream);

class TPicture {
 public:
  TPicture() = default;
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  TGraphic* GetGraphic() const { return graphic_.get(); }
  // Takes a copy of the graphic (of the same class); nullptr clears the picture.
  void SetGraphic(const TGraphic* graphic);
  // Takes the graphic over.
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // The picture as a bitmap; a picture of another kind is replaced by a bitmap drawn from it.
  TBitmap* GetBitmap();
  Integer GetWidth() const { return graphic_ ? graphic_->GetWidth() : 0; }
  Integer GetHeight() const { return graphic_ ? graphic_->GetHeight() : 0; }
  void Assign(const TPicture* source);

  // Chooses the class by the file's extension, then by its content when the extension is
  // unknown or the content says otherwise. Raises EInvalidGraphic "Unknown picture file
  // extension (.%s)" when neither names a class.
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);
  // The "Data" property: the class name as a short string, then the graphic's stored data; an
  // empty picture is an empty class name. Unknown class names raise EInvalidGraphic.
  void ReadData(TStream& stream);
  void WriteData(TStream& stream);
  // Registers "Data" as a binary property with the filer of a component stream (stored when the
  // picture holds a graphic).
  void DefineProperties(TFiler& filer);

  std::function<void(TPicture* sender)> OnChange;

 private:
  void Changed() { if (OnChange) OnChange(this); }
  std::unique_ptr<TGraphic> graphic_;
};

// ----- image lists -----------------------------------------------------------------------------

enum TDrawingStyle : Byte { dsFocus, dsSelected, dsNormal, dsTransparent };
enum TImageType : Byte { itImage, itMask };

class TImageList {
 public:
  TImageList(Integer width = 16, Integer height = 16);
  Integer GetWidth() const { return width_; }
  Integer GetHeight() const { return height_; }
  // Changing the size clears the list.
  void SetWidth(Integer w);
  void SetHeight(Integer h);
  Integer GetCount() const { return Integer(images_.size()); }
  // Adds the images of a bitmap (one per Width of its width); the mask's set (white) pixels are
  // transparent. Returns the index of the first image added, -1 when none.
  Integer Add(TBitmap* image, TBitmap* mask);
  // Transparent where the image has MaskColor.
  Integer AddMasked(TBitmap* image, TColor maskColor);
  void Delete(Integer index);
  void Clear();
  // Draws image Index; disabled images are drawn greyed. The style's blending: dsFocus 25 %,
  // dsSelected 50 % of BlendColor over the image.
  void Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled = true);
  void GetBitmap(Integer index, TBitmap* image);
  TDrawingStyle DrawingStyle = dsNormal;
  TColor BlendColor = clHighlight;
  TColor BkColor = clNone;

 private:
  Integer width_, height_;
  std::vector<TMemorySurface> images_;
};

}  // namespace kx
