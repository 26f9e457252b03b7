/*
 * Maps file extensions, leading signature bytes and stored class names to graphic classes, and
 * keeps graphics in a picture holder and equal-sized cells in an image list. A loaded or read
 * picture follows one path: a class name is settled, an empty graphic of that class is created,
 * its bytes are decoded into it, and only then does it replace the current one. Replacing it also
 * hooks its change event, so later edits of the graphic reach the picture's own listener. Image
 * list cells carry transparency in the top byte of each pixel, set when a cell is added and read
 * again when it is drawn.
 */
#include "platform/graphics/Picture.h"

#include <algorithm>
#include <cstring>
#include <mutex>


namespace kx {

namespace {

// Only ASCII letters change, so the result does not depend on the locale and UTF-8 bytes pass
// through intact.
std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

}  // namespace

std::unique_ptr<TGraphic> CreateGraphic(const std::string& className) {
  static std::once_flag once;
  // The standard classes are registered once, on first use, even when several threads arrive
  // together.
  std::call_once(once, [] { RegisterStandardGraphicClasses(); });
  return CreateGraphicByName(className);
}

std::string GraphicClassForExtension(const std::string& fileName) {
  static const std::pair<const char*, const char*> kExt[] = {
      {"bmp", "TBitmap"},    {"dib", "TBitmap"},    {"ico", "TIcon"},      {"cur", "TIcon"},
      {"emf", "TMetafile"},  {"wmf", "TMetafile"},  {"jpg", "TJPEGImage"}, {"jpeg", "TJPEGImage"},
      {"jpe", "TJPEGImage"}, {"jfif", "TJPEGImage"}, {"png", "TPNGObject"}, {"gif", "TGIFImage"},
  };
  size_t dot = fileName.rfind('.');
  size_t slash = fileName.find_last_of("/\\");
  // A dot before the last separator belongs to a folder: "a.png/scan" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = Lower(fileName.substr(dot + 1));
  for (auto& e : kExt)
    if (ext == e.first) return e.second;
  return "";
}

std::string GraphicClassForContent(const std::string& b) {
  // The length is passed apart from the signature because several signatures contain zero bytes,
  // where a string comparison would stop.
  auto starts = [&](const char* sig, size_t n) { return b.size() >= n && std::memcmp(b.data(), sig, n) == 0; };
  if (starts("BM", 2)) return "TBitmap";
  if (starts("\x89PNG\r\n\x1a\n", 8)) return "TPNGObject";
  if (starts("\xFF\xD8", 2)) return "TJPEGImage";
  if (starts("GIF87a", 6) || starts("GIF89a", 6)) return "TGIFImage";
  if (starts("\xD7\xCD\xC6\x9A", 4)) return "TMetafile";
  // An enhanced metafile starts with record type 1, but its telling mark stands at offset 40,
  // hence the 44 bytes needed.
  if (b.size() >= 44 && starts("\x01\x00\x00\x00", 4) && std::memcmp(b.data() + 40, " EMF", 4) == 0) return "TMetafile";
  if (starts("\x00\x00\x01\x00", 4) || starts("\x00\x00\x02\x00", 4)) return "TIcon";
  // A metafile without the placeable header: type 1 or 2, then a header size of 9 words, which is
  // the 18 bytes asked for.
  if (b.size() >= 18 && (starts("\x01\x00\x09\x00", 4) || starts("\x02\x00\x09\x00", 4))) return "TMetafile";
  return "";
}

namespace {

Int64 ReadInt32(TStream& s) {
  Byte b[4];
  s.ReadBuffer(b, 4);
  // The value is signed: FF FF FF FF reads as -1, which callers meet as a negative size.
  return int32_t(uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24));
}
void WriteInt32(TStream& s, uint32_t v) {
  Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  s.WriteBuffer(b, 4);
}

// Loads exactly Size bytes of the stream into the graphic.
void LoadPart(TGraphic& g, TStream& stream, Int64 size) {
  // The size comes from the stream, so it is checked against what remains before memory is taken
  // for it.
  if (size < 0 || size > stream.Remaining()) throw EInvalidGraphic(SInvalidGraphic);
  std::string bytes(size_t(size), '\0');
  if (size) stream.ReadBuffer(&bytes[0], Integer(size));
  // The graphic gets a stream of its own, since a loader may read to the end and would otherwise
  // swallow the data that follows.
  TMemoryStream ms(bytes);
  g.LoadFromStream(ms);
}

}  // namespace

void ReadGraphicData(TGraphic& g, TStream& stream) {
  std::string name = g.ClassName();
  if (name == "TBitmap" || name == "TJPEGImage") {
    Int64 size = ReadInt32(stream);
    if (size == 0) {
      g.Assign(nullptr);
      return;
    }
    LoadPart(g, stream, size);
  } else if (name == "TMetafile") {
    Int64 length = ReadInt32(stream);
    // The length counts its own 4 bytes: 104 means 100 bytes of metafile, and 4 or less an empty
    // one.
    if (length <= 4) {
      g.Assign(nullptr);
      return;
    }
    LoadPart(g, stream, length - 4);
  } else {
    g.LoadFromStream(stream);
  }
}

void WriteGraphicData(TGraphic& g, TStream& stream) {
  std::string name = g.ClassName();
  // Saved to memory first, because the size goes ahead of the data.
  TMemoryStream ms;
  g.SaveToStream(ms);
  if (name == "TBitmap" || name == "TJPEGImage") WriteInt32(stream, uint32_t(ms.GetSize()));
  else if (name == "TMetafile") WriteInt32(stream, uint32_t(ms.GetSize() + 4));
  if (ms.GetSize()) stream.WriteBuffer(ms.Memory(), Integer(ms.GetSize()));
}

// ----- TPicture --------------------------------------------------------------------------------

void TPicture::SetGraphic(const TGraphic* graphic) {
  // Assigning the graphic already held does nothing and raises no change event.
  if (graphic == graphic_.get()) return;
  if (!graphic) {
    graphic_.reset();
    Changed();
    return;
  }
  auto g = graphic->NewOfSameClass();
  // The copy is complete before the old graphic goes, so an exception here leaves the picture as
  // it was.
  g->Assign(graphic);
  SetGraphic(std::move(g));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  // The handler holds this picture's address, which stays right because pictures cannot be copied.
  // Any handler the graphic had before is replaced.
  if (graphic_) graphic_->OnChange = [this](TGraphic*) { Changed(); };
  Changed();
}

// The picture keeps ownership: the pointer is good until its graphic is replaced. Converting
// another kind drops the original and raises a change event.
TBitmap* TPicture::GetBitmap() {
  if (auto* b = dynamic_cast<TBitmap*>(graphic_.get())) return b;
  auto b = std::make_unique<TBitmap>();
  if (graphic_) b->Assign(graphic_.get());
  TBitmap* raw = b.get();
  SetGraphic(std::move(b));
  return raw;
}

void TPicture::Assign(const TPicture* source) { SetGraphic(source ? source->GetGraphic() : nullptr); }

void TPicture::LoadFromFile(const std::string& fileName) {
  TMemoryStream ms;
  ms.LoadFromFile(fileName);
  std::string bytes = ms.Bytes();
  std::string byExt = GraphicClassForExtension(fileName);
  std::string byContent = GraphicClassForContent(bytes);
  std::string cls = byExt;
  // The content decides when it names a different kind (a PNG saved as .bmp, for example); the
  // GIF classes share their content.
  if (!byContent.empty() && byContent != byExt && !(byContent == "TGIFImage" && byExt == "TmyGIFImage"))
    cls = byContent;
  if (cls.empty()) {
    size_t dot = fileName.rfind('.');
    throw EInvalidGraphic("Unknown picture file extension (." +
                          (dot == std::string::npos ? std::string() : fileName.substr(dot + 1)) + ")");
  }
  auto g = CreateGraphic(cls);
  TMemoryStream in(bytes);
  // Decoding happens before the swap, so a damaged file leaves the current picture in place.
  g->LoadFromStream(in);
  SetGraphic(std::move(g));
}

void TPicture::SaveToFile(const std::string& fileName) {
  if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::ReadData(TStream& stream) {
  Byte len = 0;
  stream.ReadBuffer(&len, 1);
  std::string name(len, '\0');
  if (len) stream.ReadBuffer(&name[0], len);
  if (name.empty()) {
    graphic_.reset();
    Changed();
    return;
  }
  auto g = CreateGraphic(name);
  if (!g) throw EInvalidGraphic("Unknown picture class " + name);
  ReadGraphicData(*g, stream);
  SetGraphic(std::move(g));
}

void TPicture::WriteData(TStream& stream) {
  std::string name = graphic_ ? graphic_->ClassName() : "";
  Byte len = Byte(name.size());
  stream.WriteBuffer(&len, 1);
  if (len) stream.WriteBuffer(name.data(), len);
  if (graphic_) WriteGraphicData(*graphic_, stream);
}

void TPicture::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, graphic_ != nullptr);
}

// ----- TImageList ------------------------------------------------------------------------------

TImageList::TImageList(Integer width, Integer height) : width_(std::max(1, width)), height_(std::max(1, height)) {}

void TImageList::SetWidth(Integer w) {
  // The width stays at least 1, as Add divides by it.
  if (w == width_ || w < 1) return;
  width_ = w;
  Clear();
}
void TImageList::SetHeight(Integer h) {
  if (h == height_ || h < 1) return;
  height_ = h;
  Clear();
}
void TImageList::Clear() { images_.clear(); }
void TImageList::Delete(Integer index) {
  if (index >= 0 && index < GetCount()) images_.erase(images_.begin() + index);
}

Integer TImageList::Add(TBitmap* image, TBitmap* mask) {
  if (!image || image->Empty()) return -1;
  Integer first = GetCount();
  // Only whole cells count: a bitmap 40 wide gives two cells of 16 and its last 8 columns are left
  // out, while one 10 wide still gives one cell.
  Integer count = std::max(1, image->GetWidth() / width_);
  for (Integer k = 0; k < count; ++k) {
    // Starts fully transparent, so parts of the cell beyond the bitmap stay clear.
    TMemorySurface s(width_, height_, 0);
    for (Integer y = 0; y < height_ && y < image->GetHeight(); ++y)
      for (Integer x = 0; x < width_ && k * width_ + x < image->GetWidth(); ++x) {
        uint32_t px = image->Surface().ScanLine(y)[k * width_ + x] | 0xFF000000u;
        // A masked pixel loses only its top byte and keeps its colour; pixels outside a smaller
        // mask stay opaque.
        if (mask && y < mask->GetHeight() && k * width_ + x < mask->GetWidth() &&
            (mask->Surface().ScanLine(y)[k * width_ + x] & 0xFFFFFF) != 0)
          px &= 0xFFFFFF;
        s.ScanLine(y)[x] = px;
      }
    images_.push_back(std::move(s));
  }
  return first;
}

Integer TImageList::AddMasked(TBitmap* image, TColor maskColor) {
  if (!image || image->Empty()) return -1;
  TBitmap mask(image->GetWidth(), image->GetHeight());
  // Compared without the top byte, so the bitmap's alpha has no say in the match.
  uint32_t key = ColorToPixel(maskColor) & 0xFFFFFF;
  for (Integer y = 0; y < image->GetHeight(); ++y)
    for (Integer x = 0; x < image->GetWidth(); ++x)
      mask.Surface().ScanLine(y)[x] = (image->Surface().ScanLine(y)[x] & 0xFFFFFF) == key ? 0xFFFFFFFFu : 0xFF000000u;
  return Add(image, &mask);
}

void TImageList::GetBitmap(Integer index, TBitmap* image) {
  if (!image || index < 0 || index >= GetCount()) return;
  image->SetSize(width_, height_);
  // Every pixel comes out opaque, transparent ones showing the colour kept under them.
  for (Integer y = 0; y < height_; ++y)
    for (Integer x = 0; x < width_; ++x) image->Surface().ScanLine(y)[x] = images_[size_t(index)].ScanLine(y)[x] | 0xFF000000u;
}

void TImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  if (!canvas || index < 0 || index >= GetCount()) return;
  // A copy, so greying and blending never touch the stored cell.
  TMemorySurface s = images_[size_t(index)];
  uint32_t blend = ColorToPixel(BlendColor);
  Integer percent = DrawingStyle == dsSelected ? 50 : DrawingStyle == dsFocus ? 25 : 0;
  for (Integer yy = 0; yy < height_; ++yy) {
    uint32_t* row = s.ScanLine(yy);
    for (Integer xx = 0; xx < width_; ++xx) {
      uint32_t p = row[xx];
      if (!enabled) {
        uint32_t g = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        // Squeezes the grey level into the upper half: black becomes 128, pure red 76 and then
        // 166, white stays 255.
        g = 128 + g / 2;
        p = (p & 0xFF000000u) | (g << 16) | (g << 8) | g;
      }
      if (percent) {
        uint32_t r = p & 0xFF000000u;
        for (int sh = 0; sh < 24; sh += 8) {
          uint32_t a = (p >> sh) & 0xFF, b = (blend >> sh) & 0xFF;
          // Blended channel by channel with the top byte kept: 200 over a blend of 100 gives 150
          // when selected, 175 with focus.
          r |= ((a * uint32_t(100 - percent) + b * uint32_t(percent)) / 100) << sh;
        }
        p = r;
      }
      // Comes after the greying, so the background keeps its own colour behind a disabled image.
      if (DrawingStyle == dsNormal && BkColor != clNone && (p >> 24) == 0) p = ColorToPixel(BkColor);
      row[xx] = p;
    }
  }
  canvas->DrawPixels(TRect{x, y, x + width_, y + height_}, s, TRect{0, 0, width_, height_}, SRCCOPY, true);
}

}  // namespace kx
