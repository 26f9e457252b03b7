#pragma once
// The PDF writer of page images: a document of pages of one paper size and orientation, each
// page receiving pictures stretched into rectangles given in points from the page's top-left
// corner. The writing itself is a backend's (the Qt backend uses the toolkit's PDF writer; tests
// install the recording one); the backend gives the file's bytes when the document ends, and they
// are written atomically, so a failed export leaves an existing file as it was.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Printer.h"

namespace kx {

class TGraphic;

class EPdfError : public Exception {
 public:
  explicit EPdfError(const std::string& message) : Exception(message) {}
};

// Page size in points (1/72 inch), already turned by the orientation.
struct TPdfPageSize {
  double Width = 0;
  double Height = 0;
};

class TPdfBackend {
 public:
  virtual ~TPdfBackend() = default;
  // Starts a document of pages of that size; False (with a message) when it cannot.
  virtual bool Begin(const TPdfPageSize& size, std::string& error) = 0;
  // Draws the pixels stretched into the rectangle (points, from the page's top-left corner).
  virtual void DrawImage(const TPixelSurface& image, double x, double y, double w, double h) = 0;
  virtual void NewPage() = 0;
  // Ends the document and gives the file's bytes; False (with a message) when that failed.
  virtual bool End(std::string& bytes, std::string& error) = 0;
};

// Keeps what was drawn instead of writing a file.
class TRecordingPdfBackend : public TPdfBackend {
 public:
  struct Image {
    Integer PixelWidth = 0, PixelHeight = 0;
    double X = 0, Y = 0, W = 0, H = 0;
    std::unique_ptr<TMemorySurface> Pixels;
  };
  struct Page {
    std::vector<Image> Images;
  };
  TPdfPageSize Size;
  std::vector<Page> Pages;
  bool Ended = false;
  bool Begin(const TPdfPageSize& size, std::string& error) override;
  void DrawImage(const TPixelSurface& image, double x, double y, double w, double h) override;
  void NewPage() override { Pages.emplace_back(); }
  // The bytes are "%PDF-recording" and the page count.
  bool End(std::string& bytes, std::string& error) override;
};

// The backend every new writer uses (the Qt backend installs its own at start; without one a
// writer fails with a message). The recording backends a factory hands out can be reached
// through the factory's own bookkeeping.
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
  bool WantShow = false;

  // The page size in points for the paper and orientation.
  TPdfPageSize PageSize() const;
  // Raises EPdfError for an open document, a page size of 0 or a file that cannot be written.
  void BeginDoc();
  void NewPage();
  // Stretches the graphic into R (points from the page's top-left corner).
  void StretchDraw(const TRect& r, TGraphic* graphic);
  void StretchDraw(const TRect& r, const TPixelSurface& pixels);
  // Ends the document, writes the file and, with WantShow, opens it with the desktop.
  void EndDoc();
  // Drops an open document; no file is written.
  void Abort();
  bool Printing() const { return backend_ != nullptr; }
  Integer PageCount() const { return pages_; }

 private:
  std::unique_ptr<TPdfBackend> backend_;
  Integer pages_ = 0;
};

// Opens a local file with the desktop's opener (a file URL, never a shell command line);
// False when no opener is installed or it refused.
using TFileOpener = std::function<bool(const std::string& path)>;
void SetFileOpener(TFileOpener opener);
bool OpenFileWithDesktop(const std::string& path);

}  // namespace kx
