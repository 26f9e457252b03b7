#include "document/output/RtfOutput.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <utility>

#include "core/ExportRoutines.h"
#include "core/GraphicRoutines.h"
#include "core/TextRoutines.h"
#include "document/stream/StreamHelpers.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Graphics.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

AnsiString I(Integer n) { return std::to_string(n); }

void Put(TStream& s, const AnsiString& text) {
  if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
}


// The BMP file image of a bitmap without its 14-byte file header, and its row length in bytes.
AnsiString BitmapDib(TBitmap& bmp, Integer& rowBytes) {
  std::string bytes = bmp.SaveToBytes();
  rowBytes = bmp.GetWidth();
  if (bytes.size() < 30) return AnsiString();
  Integer bits = Byte(bytes[28]) | (Byte(bytes[29]) << 8);
  if (bmp.GetHeight() >= 2 && bits > 0) rowBytes = ((bmp.GetWidth() * bits + 31) / 32) * 4;
  return bytes.substr(14);
}

// The shown size of a picture in twips, as "\picwgoal%d\pichgoal%d" (empty without a size).
AnsiString GoalSize(Integer width, Integer height, double twipsPerPixel) {
  if (width <= 0 || height <= 0) return AnsiString();
  if (twipsPerPixel <= 0) twipsPerPixel = 15;
  return "\\picwgoal" + I(Integer(Round(width * twipsPerPixel))) + "\\pichgoal" +
         I(Integer(Round(height * twipsPerPixel)));
}

void WriteBitmapPict(TStream& stream, TBitmap& bmp, const AnsiString& goal) {
  Integer rowBytes = 0;
  AnsiString dib = BitmapDib(bmp, rowBytes);
  Integer w = bmp.GetWidth(), h = bmp.GetHeight();
  Put(stream, "\\dibitmap0\\wbmwidthbytes" + I(rowBytes) + "\\picw" + I(w) + "\\pich" + I(h) + goal + " " +
                  StrToHex(dib));
}

bool IsPngFile(const std::string& b) { return b.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0; }

void WriteEmfPict(TStream& stream, TMetafile& mf, const AnsiString& goal) {
  Put(stream, "\\emfblip\\picw" + I(mf.GetMMWidth()) + "\\pich" + I(mf.GetMMHeight()) + goal + " " +
                  StrToHex(mf.Bytes()));
}

// A Windows metafile: its records without the 22-byte placeable header.
void WriteWmfPict(TStream& stream, TMetafile& mf, Integer type, Integer w, Integer h, const AnsiString& goal) {
  Put(stream, "\\wmetafile" + I(type) + "\\picw" + I(w) + "\\pich" + I(h) + goal + " " +
                  StrToHex(WmfWithoutPlaceableHeader(mf.Bytes())));
}

// A metafile that holds the graphic drawn at its own size.
std::unique_ptr<TMetafile> DrawIntoMetafile(TGraphic& g, Integer w, Integer h) {
  auto mf = std::make_unique<TMetafile>();
  mf->SetWidth(w);
  mf->SetHeight(h);
  {
    TMetafileCanvas canvas(mf.get(), nullptr);
    canvas.StretchDraw(TRect{0, 0, w, h}, &g);
  }
  return mf;
}

// A picture drawn into a metafile of its own size, as a Windows metafile. It is written like any
// Windows metafile (mapping mode 8, its size in 0.01 mm): readers take the size of a metafile of
// mapping mode 1 from \picw and \pich as 0.01 mm too, which would show a few pixels as a speck.
void WriteConvertedWmfPict(TStream& stream, TMetafile& emf, const AnsiString& goal) {
  emf.SetEnhanced(false);
  WriteWmfPict(stream, emf, 8, emf.GetMMWidth(), emf.GetMMHeight(), goal);
}

std::unique_ptr<TBitmap> GraphicAsBitmap(TGraphic& g) {
  auto bmp = std::make_unique<TBitmap>();
  try {
    bmp->Assign(&g);
    if (!bmp->Empty()) return bmp;
  } catch (const Exception&) {
  }
  bmp = std::make_unique<TBitmap>(std::max(g.GetWidth(), 1), std::max(g.GetHeight(), 1));
  TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, bmp->GetWidth(), bmp->GetHeight()});
  g.Draw(*c, TRect{0, 0, g.GetWidth(), g.GetHeight()});
  return bmp;
}

}  // namespace

Integer RtfColorIndex(const TRtfTables& t, TColor c) {
  Integer i = t.Colors.IndexOf(Integer(c));
  return i < 0 ? 0 : i;
}

Integer TRtfTables::AddFont(const AnsiString& name, Integer charset, const WideString& whole) {
  // A picture font (the box of a check-box cell) is a symbol font: its text is written as the
  // font's bytes, which the symbol charset keeps from being read as code-page text.
  if (IsPictureFont(name)) charset = SYMBOL_CHARSET;
  // Names compare ignoring ASCII case, as SameText does.
  std::string key = I(charset) + ":" + UpperCase(name);
  if (!whole.empty()) key += '\0' + WideToUtf8(whole);
  const auto [at, added] = fontIndex_.try_emplace(key, Integer(Fonts.size()));
  if (added) Fonts.push_back({name, charset, whole});
  return at->second;
}

double GetTwipsPerPixel() {
  Integer ppi = GetScreenPpiY();
  return 1440.0 / (ppi > 0 ? ppi : 96);
}

Integer RtfMarkerOverride(const TRtfTables& tables, const void* marker, Integer listNo) {
  const auto own = tables.MarkerOverrides.find(marker);
  if (own != tables.MarkerOverrides.end()) return own->second;
  if (listNo < 0 || listNo >= tables.ListCounts.Count()) return 1;
  return tables.ListCounts[listNo];
}

AnsiString RtfNestingText(Integer level) {
  if (level <= 0) return AnsiString();
  if (level == 1) return "\\intbl\\itap1";
  return "\\itap" + I(level);
}

namespace {

// The pictures written from their pixels because their data passed MaxGraphicBytes, and of those
// the ones scaled down to fit; taken by the export that says so.
thread_local TRtfPicturesFitted picturesFitted;

// The bytes of a picture's data in the body of a "{\pict" group: its hexadecimal digits after the
// control words, two to a byte.
Int64 PictDataBytes(const TMemoryStream& body) {
  const char* p = body.MemoryBytes();
  const size_t size = size_t(const_cast<TMemoryStream&>(body).GetSize());
  size_t i = 0;
  while (i < size && p[i] != ' ') ++i;
  Int64 digits = 0;
  for (++i; i < size; ++i)
    if (std::isxdigit(static_cast<unsigned char>(p[i]))) ++digits;
  return digits / 2;
}

// A picture whose data passes what a reader takes (MaxBytes), written from its pixels: a PNG of
// them, else a JPEG, else a JPEG of them averaged down by the least factor that fits (one pixel at
// the least). The size it is shown at (Goal) stays.
void WriteFittedPict(TStream& stream, TGraphic& graphic, const AnsiString& goal, Int64 maxBytes) {
  std::unique_ptr<TBitmap> drawn;
  const TMemorySurface* pixels = graphic.Pixels();
  if (!pixels) {
    drawn = GraphicAsBitmap(graphic);
    pixels = drawn->Pixels();
  }
  const auto put = [&](const char* kind, const TMemorySurface& p, const std::string& data) {
    Put(stream, std::string(kind) + "\\picw" + I(p.Width()) + "\\pich" + I(p.Height()) + goal + " " + StrToHex(data));
  };
  ++picturesFitted.Pictures;
  std::string data = EncodePng(*pixels, graphic.HasAlpha());
  if (Int64(data.size()) <= maxBytes) return put("\\pngblip", *pixels, data);
  data = EncodeJpeg(*pixels, 90);
  if (Int64(data.size()) <= maxBytes) return put("\\jpegblip", *pixels, data);
  ++picturesFitted.ScaledDown;
  for (Integer factor = 2;; ++factor) {
    const TMemorySurface smaller = AveragedDown(*pixels, factor);
    data = EncodeJpeg(smaller, 90);
    if (Int64(data.size()) <= maxBytes || (smaller.Width() == 1 && smaller.Height() == 1))
      return put("\\jpegblip", smaller, data);
  }
}

// The body of "{\pict ...}": the control words and the data of the picture in the form it goes.
void WritePictBody(TStream& stream, TGraphic* graphic, Integer rtfOptions, const AnsiString& goal) {
  auto* mf = dynamic_cast<TMetafile*>(graphic);
  // A JPEG picture written as JPEG is its file, whose size may be larger than its pixels (a photo
  // decoded scaled down): \picw and \pich give the file's size.
  const bool asJpeg = std::string(graphic->ClassName()) == "TJPEGImage" && (rtfOptions & kxroJpeg);
  auto* jpeg = asJpeg ? dynamic_cast<TJPEGImage*>(graphic) : nullptr;
  auto* png = dynamic_cast<TPNGObject*>(graphic);
  if (png && !png->Modified && IsPngFile(png->OriginalBytes())) {
    // A PNG picture that is unchanged is its file (a changed one goes as any other picture).
    Put(stream, "\\pngblip\\picw" + I(graphic->GetWidth()) + "\\pich" + I(graphic->GetHeight()) + goal + " " +
                    StrToHex(png->OriginalBytes()));
  } else if (auto* bmp = dynamic_cast<TBitmap*>(graphic)) {
    WriteBitmapPict(stream, *bmp, goal);
  } else if (mf && !mf->GetEnhanced()) {
    WriteWmfPict(stream, *mf, 8, mf->GetMMWidth(), mf->GetMMHeight(), goal);
  } else if (mf && (rtfOptions & kxroWmfForEmf)) {
    TMetafile copy;
    copy.Assign(mf);
    copy.SetEnhanced(false);
    // An EMF that a Windows metafile cannot express (a drawing turned by its world transform) goes
    // as it is.
    if (copy.GetEnhanced())
      WriteEmfPict(stream, *mf, goal);
    else
      WriteWmfPict(stream, copy, 8, copy.GetMMWidth(), copy.GetMMHeight(), goal);
  } else if (mf) {
    WriteEmfPict(stream, *mf, goal);
  } else if (asJpeg && jpeg && jpeg->FileTurned() && graphic->Pixels()) {
    // A photo whose Exif block turns it (taken with the camera on its side): RTF readers show a
    // picture's rows as stored, so it goes as its pixels, which stand as it was taken, in a JPEG
    // of their own without that block.
    const TMemorySurface& pixels = *graphic->Pixels();
    Put(stream, "\\jpegblip\\picw" + I(pixels.Width()) + "\\pich" + I(pixels.Height()) + goal + " " +
                    StrToHex(EncodeJpeg(pixels, jpeg->CompressionQuality)));
  } else if (asJpeg) {
    TMemoryStream ms;
    graphic->SaveToStream(ms);
    Put(stream, "\\jpegblip\\picw" + I(jpeg ? jpeg->FileWidth() : graphic->GetWidth()) + "\\pich" +
                    I(jpeg ? jpeg->FileHeight() : graphic->GetHeight()) + goal + " " + StreamToHex(ms));
  } else if (rtfOptions & kxroBitmaps) {
    std::unique_ptr<TBitmap> bmp = GraphicAsBitmap(*graphic);
    WriteBitmapPict(stream, *bmp, goal);
  } else {
    std::unique_ptr<TMetafile> m =
        DrawIntoMetafile(*graphic, graphic->GetWidth(), graphic->GetHeight());
    if (rtfOptions & kxroEmf)
      WriteEmfPict(stream, *m, goal);
    else
      WriteConvertedWmfPict(stream, *m, goal);
  }
}

}  // namespace

TRtfPicturesFitted TakeRtfPicturesFitted() { return std::exchange(picturesFitted, TRtfPicturesFitted{}); }

std::string RtfPicturesFittedNotice(const TRtfPicturesFitted& fitted) {
  if (fitted.Pictures == 0) return std::string();
  std::string said = std::to_string(fitted.Pictures) + " 张图片的数据超过 " + std::to_string(MaxGraphicBytes >> 20) +
                     " MB 的上限, 按其像素重新压缩写出";
  if (fitted.ScaledDown > 0) said += ", 其中 " + std::to_string(fitted.ScaledDown) + " 张缩小了像素";
  return said;
}

void WriteRtfPicture(TStream& stream, TGraphic* graphic, Integer widthOverride,
                     Integer rtfOptions, Integer heightOverride, double twipsPerPixel,
                     Int64 maxDataBytes) {
  if (!graphic) return;
  // The size the picture is shown at goes in twips (\picwgoal, \pichgoal), whatever the
  // picture's own size: a percent of that size (\picscalex) cannot state a photo shown far
  // smaller than its pixels, nor one whose pixels are not the size readers take it to have (a
  // metafile, a photo with a resolution of its own).
  const AnsiString goal = GoalSize(widthOverride > 0 ? widthOverride : graphic->GetWidth(),
                                   heightOverride > 0 ? heightOverride : graphic->GetHeight(), twipsPerPixel);
  Put(stream, "{\\pict");
  // The picture's data never passes what the reader takes: past it the picture goes from its
  // pixels, in a form that fits.
  TMemoryStream body;
  WritePictBody(body, graphic, rtfOptions, goal);
  if (PictDataBytes(body) <= maxDataBytes) {
    stream.WriteBuffer(body.Memory(), body.GetSize());
  } else {
    body.Clear();
    WriteFittedPict(stream, *graphic, goal, maxDataBytes);
  }
  Put(stream, "}");
}

void WriteRtfImageListPicture(TStream& stream, TCustomImageList* imageList, Integer imageIndex,
                              Integer rtfOptions) {
  if (!imageList || imageIndex < 0 || imageIndex >= imageList->GetCount()) return;
  Integer w = std::max(imageList->GetWidth(), 1), h = std::max(imageList->GetHeight(), 1);
  Put(stream, "{\\pict");
  TBitmap bmp(w, h);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(TRect{0, 0, w, h});
  imageList->Draw(c, 0, 0, imageIndex);
  const AnsiString goal = GoalSize(w, h, 15);
  if (rtfOptions & kxroBitmaps)
    WriteBitmapPict(stream, bmp, goal);
  else
    WriteConvertedWmfPict(stream, *DrawIntoMetafile(bmp, w, h), goal);
  Put(stream, "}");
}

AnsiString RtfFontProps(const TFont& font, TRtfTables& tables) {
  AnsiString s = "\\f" + I(tables.AddFont(font.GetName(), font.GetCharset()));
  if (font.GetStyle() & fsBold) s += "\\b";
  if (font.GetStyle() & fsItalic) s += "\\i";
  if (font.GetStyle() & fsUnderline) s += "\\ul";
  if (font.GetStyle() & fsStrikeOut) s += "\\strike";
  s += "\\fs" + I(font.GetSize() * 2);
  if (font.GetColor() != clWindowText && font.GetColor() != clNone)
    s += "\\cf" + I(RtfColorIndex(tables, font.GetColor()));
  return s;
}

}  // namespace kx
