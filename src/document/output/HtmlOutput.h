#pragma once
// The pieces of HTML output that the items' own HTML shares with the document's HTML writers
// (formats/html): the option word, the picture files written beside the HTML file and the list of
// picture files made for bullets and images.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

class TBackground;
class TGraphic;
class TCustomImageList;
class TStream;
class TkxCustomValue;

// The HTML option word.
enum : Integer {
  kxhoOverwriteImages = 0x1,
  kxhoHeadOnly = 0x2,
  kxhoBodyOnly = 0x4,
  kxhoEndOnly = 0x8,
  kxhoNoDefaultFont = 0x10,
  kxhoNoBorder = 0x20,        // a zero border attribute on pictures and bullets
  kxhoImageSize = 0x40,       // width and height attributes on pictures and bullets
  kxhoRuleColorStyle = 0x80,  // plain writer: coloured rules by style; page breaks of list items
  kxhoNamedAnchors = 0x100,
  kxhoListsAsParagraphs = 0x200,
  kxhoInlineStyles = 0x400,
  kxhoStyle0Class = 0x800,
  kxhoUseImageFiles = 0x1000,  // a picture with a file name refers to that file
  kxhoCssForm = 0x40000000,    // internal: set by the writer with style sheet classes
};

// The picture files an HTML export creates, while one of these lives on the thread: those that
// did not exist before the export are removed again unless the export keeps them (Keep), so
// that an export that fails leaves nothing of its own behind. A file the export overwrote is
// the user's and stays.
class THtmlExportFiles {
 public:
  THtmlExportFiles();
  ~THtmlExportFiles();
  THtmlExportFiles(const THtmlExportFiles&) = delete;
  THtmlExportFiles& operator=(const THtmlExportFiles&) = delete;
  void Keep() { keep_ = true; }
  // The reason the first picture file could not be written (empty when none failed): the HTML
  // writer answers only False.
  const std::string& Error() const { return error_; }
  // Writes a picture file for the export running on this thread, if any: a file that did not
  // exist is noted, and a failure's reason kept before it passes on.
  static void Write(const std::string& fileName, const std::function<void()>& write);
  // The reason a writer stopped, for the export running on this thread (the first one): the
  // writers answer only False.
  static void NoteError(const std::string& reason);
  const std::string& WriterError() const { return writerError_; }
  // A picture that could not be drawn and was written as its alternative text, with the reason,
  // for the export running on this thread.
  static void NoteLeftOut(const std::string& reason);
  // The pictures left out so far (a kept inner export hands its own to the outer one).
  const std::vector<std::string>& LeftOut() const { return leftOut_; }

 private:
  THtmlExportFiles* outer_;
  std::vector<std::string> created_;
  std::vector<std::string> leftOut_;
  std::string error_;
  std::string writerError_;
  bool keep_ = false;
};

// A picture that could not be drawn into a picture file (its graphic failed to draw, or no
// bitmap of its size could be made): the writers leave it out and write its alternative text.
class EHtmlPictureNotDrawn : public std::exception {
 public:
  explicit EHtmlPictureNotDrawn(std::string reason) : reason_(std::move(reason)) {}
  const char* what() const noexcept override { return reason_.c_str(); }

 private:
  std::string reason_;
};

// The most pixels, and the longest side, a picture is drawn with for an HTML page: a picture
// shown larger is drawn smaller and the page scales it to its shown size. The fuzz build draws
// at a sixty-fourth of that: a picture at the bound took 1.9 s a run there (drawn and encoded
// under the sanitizers), and an input need only state a large picture to pay it.
#ifdef KX_FUZZ_BUILD
inline constexpr Int64 kMaxHtmlPicturePixels = Int64(64) << 10;
inline constexpr Integer kMaxHtmlPictureSide = 512;
#else
inline constexpr Int64 kMaxHtmlPicturePixels = Int64(4) << 20;
inline constexpr Integer kMaxHtmlPictureSide = 4096;
#endif
// The size a picture shown at Width x Height is drawn with (each side at least 1): the shown
// size, scaled down with its proportions kept to the bounds above.
void HtmlPictureDrawSize(Integer width, Integer height, Integer& drawnWidth, Integer& drawnHeight);
// Whether a graphic is drawn into a page picture (a JPEG's or a bitmap's pixels are written as
// they are).
bool HtmlPictureIsDrawn(TGraphic& graphic);

// A picture file made for a bullet, a hotspot or a list image, reused for the same picture.
struct THTMLBullet {
  std::string FileName;
  TCustomImageList* ImageList = nullptr;
  Integer ImageIndex = 0;
  Integer BackColor = 0;
  TGraphic* Graphic = nullptr;
};

struct THtmlImageNames {
  std::vector<THTMLBullet> Items;
};

// The file name of a bullet-like picture (an image of a list, or a graphic) on a background
// colour: an entry of Names is reused, else the picture is written through the document's
// SaveExportImage and entered. The host may name the source first (DoHtmlSaveImage for item
// ItemNo). Empty when there is nothing to write.
std::string HtmlBulletImageFile(TkxCustomValue* document, THtmlImageNames* names,
                                TCustomImageList* imageList, Integer imageIndex,
                                TGraphic* graphic, Integer backColor, Integer options,
                                Integer& imageCounter, const std::string& imagesPrefix,
                                const std::string& path, Integer itemNo);
// The source of the page's background picture: the host's name (DoHtmlSaveImage for item -1), or
// the picture written through the document's SaveExportImage, as a link. Empty when the page has
// no background picture or nothing was written.
std::string HtmlBackgroundImageSource(TkxCustomValue* document, TBackground* background,
                                      Integer backColor, Integer options, Integer& imageCounter,
                                      const std::string& imagesPrefix, const std::string& path);
// Joins attribute texts by blanks and surrounds the result with one blank on each side (a single
// blank when there are none).
AnsiString JoinHtmlAttributes(const std::vector<AnsiString>& attributes);

}  // namespace kx
