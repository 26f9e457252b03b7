/*
 * Writes the pictures of an HTML page to files and returns the names the page refers to them by.
 * Bullet and background pictures first go to the host, which may supply a name; otherwise they
 * pass through SaveExportImage to SaveHTMLImage, which picks a free file name, draws the picture
 * if needed and encodes it. The writing runs inside THtmlExportFiles::Write, which records new
 * files with the innermost export on the thread, so an export that is not kept can delete them.
 * The caller's image counter is carried from picture to picture and keeps the numbered names
 * moving forward.
 */
#include "document/output/HtmlOutput.h"

#include <algorithm>
#include <cmath>

#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/view/Background.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

bool IsDelim(char c) { return c == '/' || c == '\\'; }

}  // namespace

AnsiString JoinHtmlAttributes(const std::vector<AnsiString>& attributes) {
  AnsiString s;
  for (const AnsiString& a : attributes)
    if (!a.empty()) AppendWithSpace(s, a);
  return s.empty() ? AnsiString(" ") : " " + s + " ";
}

// --- Picture files

namespace {
// The innermost export on this thread. Together with outer_ it forms a stack, so these objects
// must be destroyed on the thread that made them, in reverse order of construction.
thread_local THtmlExportFiles* currentExport = nullptr;
}  // namespace

THtmlExportFiles::THtmlExportFiles() : outer_(currentExport) { currentExport = this; }

THtmlExportFiles::~THtmlExportFiles() {
  currentExport = outer_;
  if (keep_) {
    // An export inside another one (a cell's) hands its files to the outer one.
    if (outer_) {
      // Keeping an inner export is only provisional: its files join the outer list and are still
      // deleted if the outer export is not kept. The error texts are not handed up, so they must
      // be read from the inner object while it lives.
      outer_->created_.insert(outer_->created_.end(), created_.begin(), created_.end());
      outer_->leftOut_.insert(outer_->leftOut_.end(), leftOut_.begin(), leftOut_.end());
    }
    return;
  }
  for (const std::string& name : created_) DeleteFile(name);
}

void THtmlExportFiles::Write(const std::string& fileName, const std::function<void()>& write) {
  THtmlExportFiles* run = currentExport;
  // Existence has to be tested before the write, since afterwards every file exists. The name is
  // also recorded before writing, so a file left half written by a failure is removed as well.
  if (run && !FileExists(fileName)) run->created_.push_back(fileName);
  try {
    write();
  } catch (const std::exception& e) {
    if (run && run->error_.empty()) run->error_ = e.what();
    throw;
  }
}

void THtmlExportFiles::NoteError(const std::string& reason) {
  if (THtmlExportFiles* run = currentExport; run && run->writerError_.empty()) run->writerError_ = reason;
}

void THtmlExportFiles::NoteLeftOut(const std::string& reason) {
  if (THtmlExportFiles* run = currentExport) run->leftOut_.push_back(reason);
}

void HtmlPictureDrawSize(Integer width, Integer height, Integer& drawnWidth, Integer& drawnHeight) {
  const double w = std::max<Integer>(width, 1), h = std::max<Integer>(height, 1);
  // With the regular bounds, 8192 x 1024 is limited by its side: scale 0.5 gives 4096 x 512. 4096
  // x 4096 passes the side test but has 16 M pixels, so the square root gives 0.5 and 2048 x 2048.
  // The second scale is always smaller than the first, so the side bound still holds.
  double scale = std::min({1.0, kMaxHtmlPictureSide / w, kMaxHtmlPictureSide / h});
  if (w * h * scale * scale > double(kMaxHtmlPicturePixels))
    scale = std::sqrt(double(kMaxHtmlPicturePixels) / (w * h));
  // Rounding down keeps the result within the pixel bound; the minimum of 1 saves a very flat
  // picture whose short side would round to 0.
  drawnWidth = std::max<Integer>(1, Integer(std::floor(w * scale)));
  drawnHeight = std::max<Integer>(1, Integer(std::floor(h * scale)));
}

namespace {

// A JPEG picture that still holds the file it was read from.
bool IsUnchangedJpeg(const TGraphic& graphic) {
  const auto* jpeg = dynamic_cast<const TJPEGImage*>(&graphic);
  return jpeg && !jpeg->OriginalBytes().empty() && !jpeg->Modified;
}

bool WithinHtmlPictureBounds(Integer width, Integer height) {
  Integer w = 0, h = 0;
  HtmlPictureDrawSize(width, height, w, h);
  // A picture with a zero side never counts as within the bounds, because the drawn size is raised
  // to 1 and no longer matches.
  return w == width && h == height;
}

}  // namespace

bool HtmlPictureIsDrawn(TGraphic& graphic) {
  // An unchanged JPEG is exempt from the size bounds, since its file can be used without drawing.
  // A modified one is judged by its size like a bitmap or a PNG; a graphic of another class is
  // always drawn.
  if (IsUnchangedJpeg(graphic)) return false;
  const bool ownPixels =
      dynamic_cast<TBitmap*>(&graphic) || dynamic_cast<TJPEGImage*>(&graphic) || dynamic_cast<TPNGObject*>(&graphic);
  return !ownPixels || !WithinHtmlPictureBounds(graphic.GetWidth(), graphic.GetHeight());
}

void TkxCustomValue::MakeImageFileName(const std::string& baseName, const std::string& folder,
                                       std::string& name, bool overwrite, Integer& counter,
                                       const std::string& extension) {
  std::string base;
  // A base name with a colon or a leading delimiter is taken as a full path and the folder is
  // ignored.
  if (baseName.find(':') != std::string::npos || (!baseName.empty() && IsDelim(baseName[0])))
    base = LocalPath(baseName);
  else
    base = (folder.empty() ? std::string() : IncludeTrailingPathDelimiter(folder)) +
           LocalPath(baseName);
  // The counter is raised before each try, so a counter of 0 first tries number 1, and the caller
  // gets back the number used. Without overwrite, taken numbers are skipped; with it, only
  // read-only files are.
  for (;;) {
    ++counter;
    name = base + std::to_string(counter) + extension;
    if (!FileExists(name)) return;
    if (overwrite && !FileIsReadOnly(name)) return;
  }
}

bool TkxCustomValue::SaveHTMLImage(Integer kind, const std::string& baseName,
                                   const std::string& folder, Integer& counter, bool overwrite,
                                   Integer backColor, TGraphic* graphic, std::string& fileName,
                                   TSize shown) {
  if (!graphic) return false;
  std::string ext = kind == 3 ? ".jpg" : kind == 4 ? ".png" : ".bmp";
  std::string full;
  MakeImageFileName(baseName, folder, full, overwrite, counter, ext);
  std::string dir;
  // The page gets the directory part of the base name but not the folder: base "img/p" in folder
  // "out" with the counter at 2 writes out/img/p3.png and returns img/p3.png.
  size_t cut = baseName.find_last_of("/\\");
  if (cut != std::string::npos) dir = baseName.substr(0, cut + 1);
  fileName = dir + ExtractFileName(full);
  const bool drawn = HtmlPictureIsDrawn(*graphic);
  if (kind == 3 && !drawn && dynamic_cast<TJPEGImage*>(graphic)) {
    // The file it was read from, or its pixels within the bounds.
    THtmlExportFiles::Write(full, [&] { graphic->SaveToFile(full); });
    return true;
  }
  // Declared outside the branches because pixels may point into it until the file is written.
  TBitmap bmp;
  const TMemorySurface* pixels = nullptr;
  if (!drawn) {
    // A bitmap within the bounds is written as its pixels.
    pixels = graphic->Pixels();
  } else {
    // Any other picture (a metafile, a PNG, a larger bitmap) is drawn at the size it is shown,
    // bounded: a metafile may declare any size, and a bitmap may be one of 64 M pixels.
    Integer w = 0, h = 0;
    HtmlPictureDrawSize(shown.cx > 0 ? shown.cx : graphic->GetWidth(),
                        shown.cy > 0 ? shown.cy : graphic->GetHeight(), w, h);
    try {
      bmp.SetSize(w, h);
      TCanvas* c = bmp.Canvas();
      // The background is painted first so that parts the graphic leaves undrawn show the page
      // colour, or white when there is none.
      c->Brush()->SetColor(backColor == clNone ? clWhite : backColor);
      c->FillRect(TRect{0, 0, w, h});
      graphic->Draw(*c, TRect{0, 0, w, h});
    } catch (const std::exception& e) {
      // Failures to size or draw become their own exception type, which lets a caller leave out
      // this picture alone. Errors from writing the file arise later, outside this block, and keep
      // their type.
      throw EHtmlPictureNotDrawn("图片 (" + std::to_string(graphic->GetWidth()) + " x " +
                                 std::to_string(graphic->GetHeight()) + ") 不能画出: " + e.what());
    }
    pixels = bmp.Pixels();
  }
  if (!pixels) return false;
  THtmlExportFiles::Write(full, [&] {
    if (kind == 3) {
      // Encoded from the pixels where they are (the JPEG class's own quality).
      WriteFileAtomic(full, EncodeJpeg(*pixels, TJPEGImage().CompressionQuality));
    } else if (kind == 4) {
      // Lossless: a drawing's lines and text keep their pixels.
      TPNGObject png;
      png.Assign(drawn ? &bmp : graphic);
      WriteFileAtomic(full, png.SaveToBytes());
    } else if (auto* own = dynamic_cast<TBitmap*>(graphic); own && !drawn) {
      own->SaveToFile(full);
    } else {
      // An undrawn graphic that is not a bitmap, such as a small PNG, has not touched bmp yet and
      // is converted here.
      if (!drawn) bmp.Assign(graphic);
      bmp.SaveToFile(full);
    }
  });
  return true;
}

bool TkxCustomValue::SaveExportImage(Integer kind, const std::string& baseName,
                                     const std::string& folder, Integer& counter, bool overwrite,
                                     Integer backColor, TGraphic* graphic,
                                     std::string& fileName, TSize shown) {
  return SaveHTMLImage(kind, baseName, folder, counter, overwrite, backColor, graphic, fileName,
                       shown);
}

std::string HtmlBulletImageFile(TkxCustomValue* document, THtmlImageNames* names,
                                TCustomImageList* imageList, Integer imageIndex,
                                TGraphic* graphic, Integer backColor, Integer options,
                                Integer& imageCounter, const std::string& imagesPrefix,
                                const std::string& path, Integer itemNo) {
  if (!document) return std::string();
  if (!graphic && (!imageList || imageIndex < 0 || imageIndex >= imageList->GetCount()))
    return std::string();
  {
    bool doDefault = true;
    std::string file;
    // The host is asked before the name list is searched, so it is consulted for repeated pictures
    // too. Its answer is returned as given, neither converted to a URL nor entered in the list.
    document->DoHtmlSaveImage(document, itemNo, doDefault, file, backColor, path);
    if (!doDefault) return file;
  }
  if (names)
    for (const THTMLBullet& b : names->Items)
      if (b.ImageList == imageList && b.ImageIndex == imageIndex && b.Graphic == graphic &&
          b.BackColor == backColor)
        return b.FileName;
  Integer w = 0, h = 0;
  HtmlPictureDrawSize(graphic ? graphic->GetWidth() : imageList->GetWidth(),
                      graphic ? graphic->GetHeight() : imageList->GetHeight(), w, h);
  // The bitmap already has a bounded size, so SaveHTMLImage encodes its pixels without drawing
  // them a second time.
  TBitmap bmp(w, h);
  TCanvas* c = bmp.Canvas();
  c->Brush()->SetColor(backColor == clNone ? clWhite : backColor);
  c->FillRect(TRect{0, 0, bmp.GetWidth(), bmp.GetHeight()});
  if (graphic)
    graphic->Draw(*c, TRect{0, 0, w, h});
  else
    imageList->Draw(c, 0, 0, imageIndex);
  std::string file;
  if (!document->SaveExportImage(3, imagesPrefix, path, imageCounter,
                                 (options & kxhoOverwriteImages) != 0, backColor, &bmp, file))
    return std::string();
  file = PathToUrl(file, options, document->GetDoOriginIndex());
  // Entered only after a successful save, and in URL form, so a later match can be returned
  // unchanged.
  if (names) names->Items.push_back({file, imageList, imageIndex, backColor, graphic});
  return file;
}

std::string HtmlBackgroundImageSource(TkxCustomValue* document, TBackground* background,
                                      Integer backColor, Integer options, Integer& imageCounter,
                                      const std::string& imagesPrefix, const std::string& path) {
  if (!background || background->Style == 0 || !background->GetImage() ||
      background->GetImage()->Empty())
    return std::string();
  std::string file;
  bool doDefault = true;
  // Item number -1 tells the host that the picture belongs to the page and not to an item.
  document->DoHtmlSaveImage(document, -1, doDefault, file, backColor, path);
  try {
    if (doDefault && document->SaveExportImage(3, imagesPrefix, path, imageCounter,
                                               (options & kxhoOverwriteImages) != 0, backColor,
                                               background->GetImage(), file))
      file = PathToUrl(file, options, document->GetDoOriginIndex());
  } catch (const EHtmlPictureNotDrawn& e) {
    // The page goes without its background picture.
    THtmlExportFiles::NoteLeftOut(e.what());
    file.clear();
  }
  return file;
}

}  // namespace kx
