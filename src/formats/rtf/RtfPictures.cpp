// Pictures, objects and fields of the RTF reader: the end of a "pict" group decodes the collected
// bytes into a graphic; "object" groups hand out their data; the instruction of a "field" is read
// for picture files ("INCLUDEPICTURE", "IMPORT") and symbol characters ("SYMBOL").
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/TextRoutines.h"
#include "formats/rtf/RtfReader.h"
#include "platform/classes/WholeText.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

uint16_t U16(const Byte* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const Byte* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// The BMP file of a device-independent bitmap: its file header says where the pixels start (after
// the info header and the colour table), so that the file the picture keeps, and stores, is whole.
// A DIB whose layout is not understood keeps the offset 0, and the decoder judges it.
std::string BitmapFileOfDib(const std::string& dib) {
  std::string file;
  if (DibToBmpFile(dib, file)) return file;
  file = "BM";
  const uint32_t total = uint32_t(14 + dib.size());
  for (int i = 0; i < 4; ++i) file.push_back(char((total >> (8 * i)) & 0xFF));
  file.append(8, '\0');
  return file + dib;
}

// The bitmap of a metafile that only wraps one device-independent bitmap: set-up records are
// passed over; one stretch-DIB, DIB-stretch-blit or set-DIB-to-device record gives the bitmap.
// Any other drawing record, or a second bitmap record, keeps the metafile (nil).
std::unique_ptr<TBitmap> ExtractWmfBitmap(const std::string& bytes) {
  const Byte* d = reinterpret_cast<const Byte*>(bytes.data());
  size_t n = bytes.size(), p = 0;
  if (n >= 22 && U32(d) == 0x9AC6CDD7u) p = 22;
  if (p + 18 > n) return nullptr;
  size_t q = p + 18;
  const Byte* dib = nullptr;
  size_t dibSize = 0;
  while (q + 6 <= n) {
    uint64_t words = U32(d + q);
    if (words < 3 || words * 2 > n - q) return nullptr;
    uint16_t func = U16(d + q + 4);
    size_t size = size_t(words) * 2;
    if (func == 0) break;
    switch (func) {
      case 0x020C: case 0x020B: case 0x020E: case 0x020D: case 0x0103: case 0x0107:
      case 0x0209: case 0x0201: case 0x001E: case 0x0127: case 0x012D: case 0x0234:
      case 0x0626: case 0x0102: case 0x0104: case 0x012C:
        break;
      case 0x0F43:    // stretch DIB: rop, usage, 8 coordinates, then the DIB
      case 0x0B41:    // DIB stretch blit: rop, 8 coordinates, then the DIB
      case 0x0D33: {  // set DIB to device: usage, 8 words, then the DIB
        if (dib) return nullptr;
        size_t offset = func == 0x0F43 ? 6 + 4 + 2 + 16 : func == 0x0B41 ? 6 + 4 + 16 : 6 + 18;
        if (offset + 40 > size) return nullptr;
        dib = d + q + offset;
        dibSize = size - offset;
        break;
      }
      default:
        return nullptr;
    }
    q += size;
  }
  if (!dib) return nullptr;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->LoadFromBytes(BitmapFileOfDib(std::string(reinterpret_cast<const char*>(dib), dibSize)));
  return bitmap;
}

// A device-dependent bitmap of 1, 24 or 32 bits per pixel from rows of BytesPerLine bytes.
std::unique_ptr<TBitmap> MakeDeviceBitmap(const TWordGraphic& rec) {
  Integer w = rec.Width, h = rec.Height, bpp = rec.BitsPerPixel * std::max(1, rec.Planes);
  CheckGraphicSize(w, h);
  if (bpp != 1 && bpp != 24 && bpp != 32) throw EInvalidGraphic("Unsupported bitmap format");
  Int64 minLine = (Int64(w) * bpp + 15) / 16 * 2;
  Int64 line = rec.BytesPerLine > 0 ? rec.BytesPerLine : minLine;
  if (line < (Int64(w) * bpp + 7) / 8) throw EInvalidGraphic("Invalid bitmap");
  if (Int64(rec.Data.size()) < line * h) throw EInvalidGraphic("Invalid bitmap");
  auto bitmap = std::make_unique<TBitmap>(w, h);
  const Byte* data = reinterpret_cast<const Byte*>(rec.Data.data());
  for (Integer y = 0; y < h; ++y) {
    uint32_t* out = bitmap->ScanLine(y);
    const Byte* row = data + Int64(y) * line;
    for (Integer x = 0; x < w; ++x) {
      uint32_t px;
      if (bpp == 1) {
        px = (row[x / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFFFFu : 0xFF000000u;
      } else {
        const Byte* p = row + size_t(x) * size_t(bpp / 8);
        px = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
      }
      out[x] = px;
    }
  }
  return bitmap;
}

bool IsRegularFile(const std::string& name, Int64& size) {
  struct stat st;
  if (name.empty() || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  size = Int64(st.st_size);
  return true;
}

// The kind of picture whose signature begins Data: 1 PNG, 2 JPEG, 8 GIF; -1 for another.
Integer PictureKindBySignature(const std::string& data) {
  if (data.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0) return 1;
  if (data.compare(0, 3, "\xFF\xD8\xFF") == 0) return 2;
  if (data.compare(0, 6, "GIF87a") == 0 || data.compare(0, 6, "GIF89a") == 0) return 8;
  return -1;
}

}  // namespace

std::unique_ptr<TGraphic> TWordOpener::DecodePicture(TWordGraphic& rec) {
  std::unique_ptr<TGraphic> graphic;
  // The data is read as what it is: a PNG, JPEG or GIF picture under another kind's keyword
  // (GIF data under "pngblip") is decoded by its signature.
  Integer kind = rec.Kind;
  if (const Integer bySignature = PictureKindBySignature(rec.Data); bySignature >= 0) kind = bySignature;
  switch (kind) {
    case 0: {
      auto m = std::make_unique<TMetafile>();
      m->LoadFromBytes(rec.Data);
      graphic = std::move(m);
      break;
    }
    case 1: {
      // A PNG picture keeps its file, which the RTF writer and the stored document write again
      // while the picture is unchanged (a cropped one becomes the bitmap of its part).
      auto png = std::make_unique<TPNGObject>();
      png->LoadFromBytes(rec.Data);
      graphic = std::move(png);
      break;
    }
    case 8: {
      // GIF data under a PNG keyword is decoded into the bitmap of its pixels (its alpha kept),
      // which the RTF writer writes in the same form, a device-independent bitmap, trip after
      // trip. The pixels are read straight into the bitmap: a picture at the bounds is held once.
      TMemorySurface pixels;
      bool alpha = false;
      DecodeGif(rec.Data, pixels, alpha);
      auto bitmap = std::make_unique<TBitmap>();
      bitmap->TakePixels(std::move(pixels), alpha);
      graphic = std::move(bitmap);
      break;
    }
    case 2: {
      auto jpeg = std::make_unique<TJPEGImage>();
      jpeg->LoadFromBytes(rec.Data);
      // A photo decoded scaled down is shown, and scaled, at the size its file holds, as the
      // RTF's writer and other readers take it.
      if (jpeg->FileWidth() != jpeg->GetWidth() || jpeg->FileHeight() != jpeg->GetHeight()) {
        rec.PixelWidth = jpeg->FileWidth();
        rec.PixelHeight = jpeg->FileHeight();
      }
      graphic = std::move(jpeg);
      break;
    }
    case 5: {
      auto m = std::make_unique<TMetafile>();
      m->LoadFromBytes(rec.Data);
      // RTF carries a Windows metafile without its placeable header, as our writer writes it: a
      // file that gives the header too is held as the writer would write it, at the header's
      // size, so that it is held the same after every trip.
      if (std::string records = WmfWithoutPlaceableHeader(rec.Data); records.size() != rec.Data.size()) {
        const Integer mmWidth = m->GetMMWidth(), mmHeight = m->GetMMHeight();
        m->LoadFromBytes(records);
        m->SetMMWidth(mmWidth);
        m->SetMMHeight(mmHeight);
      }
      if (rec.Width > 0 && rec.Height > 0 && (rec.MappingMode == 7 || rec.MappingMode == 8)) {
        m->SetMMWidth(rec.Width);
        m->SetMMHeight(rec.Height);
        rec.PixelWidth = RoundToInt(rec.Width / 2540.0 * PixelsPerInch);
        rec.PixelHeight = RoundToInt(rec.Height / 2540.0 * PixelsPerInch);
      }
      // Its size goes with its bytes, which are all a stored document keeps of it: a header of
      // that size (which the writer takes off again) leads its records.
      if (const std::string sized = WmfWithPlaceableHeader(m->Bytes(), m->GetMMWidth(), m->GetMMHeight()); !sized.empty()) {
        const Integer mmWidth = m->GetMMWidth(), mmHeight = m->GetMMHeight();
        m->LoadFromBytes(sized);
        if (m->GetMMWidth() != mmWidth || m->GetMMHeight() != mmHeight) {
          m->SetMMWidth(mmWidth);
          m->SetMMHeight(mmHeight);
        }
      }
      graphic = std::move(m);
      if (ExtractMetafileBitmaps) {
        std::unique_ptr<TBitmap> bitmap;
        try {
          bitmap = ExtractWmfBitmap(rec.Data);
        } catch (const std::exception&) {
          bitmap.reset();
        }
        if (bitmap) graphic = std::move(bitmap);
      }
      break;
    }
    case 6: {
      // The reading left room for the file header before the DIB.
      auto bitmap = std::make_unique<TBitmap>();
      bitmap->LoadFromBytes(BitmapFileOfDib(rec.Data.size() > 14 ? rec.Data.substr(14) : std::string()));
      graphic = std::move(bitmap);
      break;
    }
    case 7:
      graphic = MakeDeviceBitmap(rec);
      break;
    default:
      return nullptr;
  }
  // The size the picture is shown at, in twips: each side given stands, also alone (the other
  // side then keeps the picture's own size). A side under half a pixel is shown a pixel wide.
  if (rec.GoalWidth > 0) rec.PixelWidth = std::max(1, RoundToInt(double(rec.GoalWidth) * PixelsPerInch / 1440));
  if (rec.GoalHeight > 0) rec.PixelHeight = std::max(1, RoundToInt(double(rec.GoalHeight) * PixelsPerInch / 1440));
  CropPicture(rec, graphic);
  return graphic;
}

// A cropped picture shows only its part inside the cropping: a picture of pixels is cut to that
// part, and its shown size becomes the part's; a metafile is shown whole with its proportions,
// as large as fits the part's place. Crops that leave nothing, and negative crops (a margin
// around the picture), are passed over.
void TWordOpener::CropPicture(TWordGraphic& rec, std::unique_ptr<TGraphic>& graphic) const {
  if (!graphic || graphic->Empty()) return;
  const auto pixels = [&](Integer twips) { return std::max(0, RoundToInt(double(twips) * PixelsPerInch / 1440)); };
  const Integer left = pixels(rec.CropLeft), top = pixels(rec.CropTop);
  const Integer right = pixels(rec.CropRight), bottom = pixels(rec.CropBottom);
  if (left + top + right + bottom == 0) return;
  // The picture's size before the scaling, in the pixels the crops are counted in.
  const Integer baseWidth = rec.PixelWidth > 0 ? rec.PixelWidth : graphic->GetWidth();
  const Integer baseHeight = rec.PixelHeight > 0 ? rec.PixelHeight : graphic->GetHeight();
  const Integer width = baseWidth - left - right, height = baseHeight - top - bottom;
  if (baseWidth <= 0 || baseHeight <= 0 || width <= 0 || height <= 0) return;
  const TMemorySurface* source = graphic->Pixels();
  const bool bitmapPart = dynamic_cast<TBitmap*>(graphic.get()) || dynamic_cast<TPNGObject*>(graphic.get());
  if (!source || (!bitmapPart && !dynamic_cast<TJPEGImage*>(graphic.get()))) {
    const double fit = std::min(double(width) / baseWidth, double(height) / baseHeight);
    rec.PixelWidth = std::max(1, RoundToInt(baseWidth * fit));
    rec.PixelHeight = std::max(1, RoundToInt(baseHeight * fit));
    return;
  }
  // The crops in the picture's own pixels.
  const Integer gw = source->Width(), gh = source->Height();
  const Integer x0 = std::min(gw - 1, RoundToInt(double(left) * gw / baseWidth));
  const Integer y0 = std::min(gh - 1, RoundToInt(double(top) * gh / baseHeight));
  const Integer x1 = std::max(x0 + 1, gw - RoundToInt(double(right) * gw / baseWidth));
  const Integer y1 = std::max(y0 + 1, gh - RoundToInt(double(bottom) * gh / baseHeight));
  TMemorySurface part(x1 - x0, y1 - y0);
  for (Integer y = y0; y < y1; ++y)
    std::memcpy(part.ScanLine(y - y0), source->ScanLine(y) + x0, size_t(x1 - x0) * 4);
  if (bitmapPart) {
    auto cropped = std::make_unique<TBitmap>();
    cropped->TakePixels(std::move(part), graphic->HasAlpha());
    graphic = std::move(cropped);
  } else {
    auto cropped = std::make_unique<TJPEGImage>();
    cropped->SetPixels(part, false);
    graphic = std::move(cropped);
  }
  if (rec.PixelWidth > 0) rec.PixelWidth = width;
  if (rec.PixelHeight > 0) rec.PixelHeight = height;
}

void TWordOpener::NoteUnreadPicture(const TWordGraphic& rec, TUnreadPicture::TReason reason,
                                    Int64 width, Int64 height, Int64 bytes) {
  // A copy that cannot be read either is the same picture.
  if (!unreadPictures_.empty() && unreadPictures_.back().Number == pictureNumber_) return;
  ++unreadPictureCount_;
  if (unreadPictures_.size() < kMaxNamedUnreadPictures)
    unreadPictures_.push_back({pictureNumber_, rec.Kind, reason, width, height, false, bytes});
}

void TWordOpener::EndPicture() {
  SyncTables(false);
  Deliver(0);
  std::unique_ptr<TWordGraphic> rec = std::move(picture_);
  if (!fieldPictureProduced_) {
    if (!rec) {
      if (DoNewMedia) Fail(rtfPictureError);
    } else {
      if (!rec->InFallback) ++pictureNumber_;
      std::unique_ptr<TGraphic> graphic;
      try {
        if (rec->TooMuchData)
          NoteUnreadPicture(*rec, TUnreadPicture::urTooMuchData, 0, 0, rec->DataBytes);
        else
          graphic = DecodePicture(*rec);
        if (!graphic && !rec->TooMuchData) NoteUnreadPicture(*rec, TUnreadPicture::urUnsupported, 0, 0);
      } catch (const EGraphicTooLarge& e) {
        graphic.reset();
        NoteUnreadPicture(*rec, TUnreadPicture::urTooLarge, e.Width, e.Height);
      } catch (const std::exception&) {
        // A picture that cannot be decoded arrives without a graphic (the builder shows the
        // style sheet's invalid picture, or takes the writer's copy that follows) and the rest
        // of the document is still read; the read names it.
        graphic.reset();
        NoteUnreadPicture(*rec, TUnreadPicture::urDamaged, 0, 0);
      }
      const bool decoded = graphic != nullptr;
      if (!decoded) rec->PixelWidth = rec->PixelHeight = 0;
      BeginHandOut();
      bool ok = false;
      Guard([&] { DoNewMedia(this, rec.get(), graphic, position_, AnsiString(), ok); });
      if (rec->InShppict && !rec->FromShape) pictureTakenFromShppict_ = ok;
      if (ok) {
        position_ = JoinSegment;
        Delivered();
        // The writer's copy came in for the picture that could not be read.
        if (decoded && rec->InFallback && !unreadPictures_.empty() &&
            unreadPictures_.back().Number == pictureNumber_)
          unreadPictures_.back().Replaced = true;
      }
      if (!ok && pendingFieldPicture_) DeliverFieldPicture();
    }
  }
  pendingFieldPicture_.reset();
}

void TWordOpener::DeliverFieldPicture() {
  BeginHandOut();
  bool ok = false;
  Guard([&] { DoNewMedia(this, nullptr, pendingFieldPicture_, position_, AnsiString(), ok); });
  if (ok) pendingFieldPicture_.reset();
  position_ = JoinSegment;
  Delivered();
}

void TWordOpener::EndObjectData() {
  SyncTables(false);
  Deliver(0);
  if (!object_ || object_->TooMuchData) return;
  BeginHandOut();
  object_->Data.SetPosition(0);
  bool ok = false;
  Guard([&] { DoInsertObject(this, object_.get(), position_, ok); });
  objectTaken_ = ok;
  position_ = JoinSegment;
  Delivered();
}

void TWordOpener::EndField() {
  if (DoNewMedia && pendingFieldPicture_) DeliverFieldPicture();
  fieldInstruction_.clear();
  fieldInstructionW_.clear();
  fieldInstructionBytes_.clear();
  fieldPictureProduced_ = false;
  pendingFieldPicture_.reset();
  // The field around this one goes on with its own instruction.
  if (!outerFields_.empty() && outerFields_.back().Depth == depth_) {
    fieldInstruction_ = std::move(outerFields_.back().Instruction);
    fieldInstructionBytes_ = std::move(outerFields_.back().Bytes);
    fieldInstructionW_ = std::move(outerFields_.back().InstructionW);
    outerFields_.pop_back();
  }
}

void TWordOpener::EndFieldInstruction() {
  HandlePictureField();
  HandleSymbolField();
}

std::unique_ptr<TGraphic> TWordOpener::LoadFieldPicture(const AnsiString& name, bool& invalid) {
  std::unique_ptr<TGraphic> pic;
  invalid = false;
  if (DoInMedia) Guard([&] { DoInMedia(this, name, pic, invalid); });
  if (!pic) {
    // Only regular files of a sane size in the RTF's folder or below are read: a name in the RTF
    // may point anywhere (through a link too), also at devices and pipes that never end.
    Int64 size = 0;
    if (FileInsideFolder(BasePath, name) && IsRegularFile(name, size) && size > 0 &&
        size <= kMaxRtfPictureBytes) {
      TPicture picture;
      try {
        picture.LoadFromFile(name);
      } catch (const std::exception&) {
      }
      if (picture.GetGraphic()) {
        pic = picture.GetGraphic()->NewOfSameClass();
        pic->Assign(picture.GetGraphic());
      }
    }
  }
  return pic;
}

void TWordOpener::HandlePictureField() {
  if (!DoNewMedia || !ReadLinkedPictures) return;
  // The instruction whole, in UTF-8 as file names are: a name's letters are its file's.
  std::string inst = Trim(WideToUtf8(FieldInstructionW()));
  if (!inst.empty() && inst[0] == '\\') inst.erase(0, 1);
  std::string up = UpperCase(inst);
  size_t nameLen;
  if (up.rfind("INCLUDEPICTURE", 0) == 0)
    nameLen = 14;
  else if (up.rfind("IMPORT", 0) == 0)
    nameLen = 6;
  else
    return;
  // The first argument that is not a switch.
  std::string name;
  size_t i = nameLen;
  while (i < inst.size()) {
    while (i < inst.size() && inst[i] == ' ') ++i;
    if (i >= inst.size()) break;
    if (inst[i] == '"') {
      size_t end = inst.find('"', i + 1);
      if (end == std::string::npos) end = inst.size();
      name = inst.substr(i + 1, end - i - 1);
      break;
    }
    size_t end = inst.find(' ', i);
    if (end == std::string::npos) end = inst.size();
    std::string word = inst.substr(i, end - i);
    if (word[0] != '\\') {
      name = word;
      break;
    }
    i = end;
  }
  if (name.empty()) return;
  for (size_t p; (p = name.find("\\\\")) != std::string::npos;) name.erase(p, 1);
  // Only pictures in the RTF's folder or below are read: an absolute name, or one that climbs
  // out of the folder (also when percent-encoded), leaves the field's result as it is.
  if (!IsContainedRelativePath(name)) return;
  const std::string relative = name;
  name = BasePath + relative;
  try {
    bool invalid = false;
    std::unique_ptr<TGraphic> pic = LoadFieldPicture(name, invalid);
    if (!pic || invalid) {
      const std::string decodedRelative = PercentDecode(relative);
      const std::string decoded = BasePath + decodedRelative;
      if (decodedRelative != relative && IsContainedRelativePath(decodedRelative)) {
        bool invalid2 = false;
        std::unique_ptr<TGraphic> pic2 = LoadFieldPicture(decoded, invalid2);
        if (pic2) {
          pic = std::move(pic2);
          invalid = invalid2;
          name = decoded;
        }
      }
    }
    if (!pic) return;
    if (!invalid) {
      BeginHandOut();
      bool ok = false;
      Guard([&] { DoNewMedia(this, nullptr, pic, position_, name, ok); });
      position_ = JoinSegment;
      fieldPictureProduced_ = true;
      Delivered();
    } else {
      pendingFieldPicture_ = std::move(pic);
    }
  } catch (const TAbort&) {
    throw;
  } catch (const std::exception&) {
  }
}

void TWordOpener::HandleSymbolField() {
  // The instruction whole (UTF-8): the font's name keeps every letter.
  std::string inst = Trim(WideToUtf8(FieldInstructionW()));
  if (UpperCase(inst).rfind("SYMBOL", 0) != 0) return;
  auto number = [](const std::string& s, size_t from, Integer& out) {
    size_t end = s.find(' ', from);
    std::string digits = s.substr(from, end == std::string::npos ? std::string::npos : end - from);
    // A part that is not a decimal number makes the field do nothing.
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    out = std::stoi(digits);
    return true;
  };
  if (inst.size() < 8 || inst[6] != ' ') return;
  Integer code = 0, size = 0;
  if (!number(inst, 7, code)) return;
  size_t f = inst.find("\\f");
  size_t s = inst.find("\\s");
  if (f == std::string::npos || s == std::string::npos) return;
  if (f + 3 >= inst.size() || inst[f + 3] != '"') return;
  size_t close = inst.find('"', f + 4);
  if (close == std::string::npos) return;
  std::string font = inst.substr(f + 4, close - f - 4);
  if (font.empty() || !number(inst, s + 3, size)) return;
  TWordCharFormat saved = state_.Char;
  Deliver(0);
  AnsiString& name = state_.Char.FontNameOverride;
  WideString& whole = state_.Char.FontNameOverrideW;
  SetWholeText(name, whole, Utf8ToWide(font));
  if (whole.empty())
    name = LimitFaceName(name);
  else
    SetWholeText(name, whole, LimitFaceNameW(whole));
  state_.Char.Size = size;
  if (code < 256) {
    AppendText(Byte(code));
  } else if (code <= 0xFFFF && DoNewWChar) {
    AppendWide(Word(code));
  }
  Deliver(0);
  state_.Char.Size = saved.Size;
  state_.Char.FontNameOverride = saved.FontNameOverride;
  state_.Char.FontNameOverrideW = saved.FontNameOverrideW;
}

}  // namespace kx
