#pragma once
// The PDF writer of page images: a document of pages of one paper size and orientation, each
// page receiving pictures stretched into rectangles given in points from the page's top-left
// corner. A picture goes into the file as an image object of 8-bit grey levels when every pixel
// is grey; colour in a few places (coloured text on a page) goes over it as images of 8-bit red,
// green and blue of the rectangles that hold it, and a picture with colour everywhere is one
// image of red, green and blue. Samples are deflated by our own quick encoder of picture samples
// (no loss either way).
// Pictures can be encoded beforehand, on any thread (TPdfImageEncoder); the writer appends each
// finished image to the file as it comes, so nothing of a page is kept once it is written. The
// file is written under a temporary name beside the target and renamed over it when the document
// ends, so a failed export leaves an existing file as it was. What the writer does with the
// pages is a backend's: our own file writer unless another factory is installed (tests install
// the recording one).
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Printer.h"

namespace kx {

class TGraphic;
class TStream;
class TAtomicFile;
class TSampleDeflater;

class EPdfError : public Exception {
 public:
  explicit EPdfError(const std::string& message) : Exception(message) {}
};

// Page size in points (1/72 inch), already turned by the orientation.
struct TPdfPageSize {
  double Width = 0;
  double Height = 0;
};

// A rectangle of a picture in colour: its place in the picture's pixels (from the top-left
// corner) and the size of its deflated red, green and blue samples.
struct TPdfPatch {
  Integer X = 0, Y = 0, Width = 0, Height = 0;
  size_t Size = 0;
};

// A picture ready for the file: its deflated samples, one byte a pixel when Grey, else three.
// A grey picture may have colour in places: those rectangles (Patches) are drawn over it, their
// samples one after another in PatchData, and its own samples under them are the colour's grey
// level.
struct TPdfImage {
  Integer Width = 0, Height = 0;
  bool Grey = true;
  std::string Data;
  std::vector<TPdfPatch> Patches;
  std::string PatchData;
};

// Encodes pictures for the file. One encoder serves one thread at a time; it keeps its
// compressor and buffers from picture to picture, and an image given again keeps its capacity.
class TPdfImageEncoder {
 public:
  TPdfImageEncoder();
  ~TPdfImageEncoder();
  TPdfImageEncoder(const TPdfImageEncoder&) = delete;
  TPdfImageEncoder& operator=(const TPdfImageEncoder&) = delete;
  void Encode(const TPixelSurface& pixels, TPdfImage& image);
  // The same, and every pixel is left Fill: a page image is made paper-white again while its
  // rows are at hand, not in a pass of its own before the next page.
  void EncodeAndFill(TPixelSurface& pixels, TPdfImage& image, uint32_t fill);

 private:
  void EncodeRows(TPixelSurface& pixels, TPdfImage& image, bool filling, uint32_t fill);
  std::unique_ptr<TSampleDeflater> deflater_;
  std::vector<unsigned char> samples_;  // grey levels
  std::vector<unsigned char> rgb_;      // red, green and blue samples
  std::vector<char> rowColour_;         // by row: whether it holds colour
};

// The pixels of an encoded picture (grey levels come back as equal red, green and blue, the
// patches over them); False for samples that do not inflate to the picture's size or a patch
// outside the picture.
bool DecodePdfImage(const TPdfImage& image, TMemorySurface& pixels);

class TPdfBackend {
 public:
  virtual ~TPdfBackend() = default;
  // Starts a document of pages of that size written to Out; False (with a message) when it
  // cannot.
  virtual bool Begin(const TPdfPageSize& size, TStream& out, std::string& error) = 0;
  // The document's title (UTF-8), given before Begin; a backend may keep it in the file.
  virtual void SetTitle(const std::string& /*utf8*/) {}
  // Places the picture stretched into the rectangle (points, from the page's top-left corner).
  virtual void DrawImage(const TPdfImage& image, double x, double y, double w, double h) = 0;
  virtual void NewPage() = 0;
  // Ends the document; False (with a message) when that failed.
  virtual bool End(std::string& error) = 0;
};

// Our own file writer.
std::unique_ptr<TPdfBackend> NewPdfFileBackend();

// Keeps what was drawn, decoded back to pixels, instead of writing a PDF; the file gets the
// line "%PDF-recording" and the page count.
class TRecordingPdfBackend : public TPdfBackend {
 public:
  struct Image {
    Integer PixelWidth = 0, PixelHeight = 0;
    bool Grey = false;
    double X = 0, Y = 0, W = 0, H = 0;
    std::unique_ptr<TMemorySurface> Pixels;
  };
  struct Page {
    std::vector<Image> Images;
  };
  TPdfPageSize Size;
  std::vector<Page> Pages;
  bool Ended = false;
  std::string Title;
  void SetTitle(const std::string& utf8) override { Title = utf8; }
  bool Begin(const TPdfPageSize& size, TStream& out, std::string& error) override;
  void DrawImage(const TPdfImage& image, double x, double y, double w, double h) override;
  void NewPage() override { Pages.emplace_back(); }
  bool End(std::string& error) override;

 private:
  TStream* out_ = nullptr;
};

// The backend every new writer uses; without a factory (nullptr) our own file writer.
void SetPdfBackendFactory(std::function<std::unique_ptr<TPdfBackend>()> factory);
std::unique_ptr<TPdfBackend> NewPdfBackend();

enum TPdfUnit : Byte { puPoints, puMillimetres };

// The writer component: paper by name or size, orientation, file name, open-when-done.
class TPdfBox {
 public:
  TPdfBox();
  ~TPdfBox();
  TPdfUnit Unit = puPoints;
  // The paper: a name ("A4", "Letter", ...) chooses a known size; PaperWidth and PaperHeight
  // (tenths of a millimetre, portrait sense) are used when they are set, else A4.
  std::string PaperSizeName;
  Integer PaperWidth = 0, PaperHeight = 0;
  TPrinterOrientation Orientation = poPortrait;
  std::string FileName;
  // The document's title (UTF-8) that viewers show; none when empty.
  std::string Title;
  bool WantShow = false;

  // The page size in points for the paper and orientation.
  TPdfPageSize PageSize() const;
  // Raises EPdfError for an open document, a page size of 0 or no writer, and the file errors
  // of the temporary file (EFCreateError) when it cannot be made beside FileName.
  void BeginDoc();
  void NewPage();
  // Stretches the graphic, the pixels or the encoded picture into R (points from the page's
  // top-left corner).
  void StretchDraw(const TRect& r, TGraphic* graphic);
  void StretchDraw(const TRect& r, const TPixelSurface& pixels);
  void StretchDraw(const TRect& r, const TPdfImage& image);
  // Ends the document, puts the file in place and, with WantShow, opens it with the desktop.
  void EndDoc();
  // Drops an open document; no file is written.
  void Abort();
  bool Printing() const { return backend_ != nullptr; }
  Integer PageCount() const { return pages_; }

 private:
  void CheckOpen() const;
  // Runs a step of the backend; a failed write of the file raises its system reason.
  template <typename F>
  void Guard(F&& step);
  std::unique_ptr<TPdfBackend> backend_;
  std::unique_ptr<TAtomicFile> file_;
  std::unique_ptr<TPdfImageEncoder> encoder_;
  TPdfImage image_;  // the picture StretchDraw encodes, kept for its capacity
  Integer pages_ = 0;
};

// The desktop's opener of local files (a file URL, never a shell command line) and, installed
// with it, its check whether the desktop has a program that shows a file (by the type its name
// gives; the file need not exist yet). Without a check the opener is asked for every file.
using TFileOpener = std::function<bool(const std::string& path)>;
using TFileViewerCheck = std::function<bool(const std::string& path)>;
void SetFileOpener(TFileOpener opener, TFileViewerCheck check = nullptr);
// Whether the installed opener shows the file: False without an opener or when its check finds
// no program for the file.
bool DesktopCanOpenFile(const std::string& path);
// Opens the file with the desktop; False when it cannot (above) or the opener refused.
bool OpenFileWithDesktop(const std::string& path);

}  // namespace kx
