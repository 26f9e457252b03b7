#include "platform/graphics/PdfWriter.h"

#include <cmath>
#include <cstring>
#include <mutex>

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FileUtils.h"

namespace kx {

namespace {
std::mutex g_mutex;
std::function<std::unique_ptr<TPdfBackend>()> g_factory;
TFileOpener g_opener;

constexpr double kPointsPerTenthMm = 72.0 / 254.0;

struct TNamedPaper {
  const char* Name;
  Integer Width, Height;  // 0.1 mm, portrait
};
// Paper names the writer knows beside the printer's list (upper case compared).
const TNamedPaper kNamedPapers[] = {
    {"A2", 4200, 5940}, {"A3", 2970, 4200}, {"A4", 2100, 2970}, {"A5", 1480, 2100},
    {"A6", 1050, 1480}, {"B4", 2500, 3530}, {"B5", 1760, 2500}, {"LETTER", 2159, 2794},
    {"LEGAL", 2159, 3556}, {"EXECUTIVE", 1842, 2667},
};
}  // namespace

bool TRecordingPdfBackend::Begin(const TPdfPageSize& size, std::string&) {
  Size = size;
  Pages.clear();
  Pages.emplace_back();
  Ended = false;
  return true;
}

void TRecordingPdfBackend::DrawImage(const TPixelSurface& image, double x, double y, double w, double h) {
  Image im;
  im.PixelWidth = image.Width();
  im.PixelHeight = image.Height();
  im.X = x;
  im.Y = y;
  im.W = w;
  im.H = h;
  im.Pixels = std::make_unique<TMemorySurface>(image.Width(), image.Height());
  for (Integer row = 0; row < image.Height(); ++row)
    std::memcpy(im.Pixels->ScanLine(row), image.ScanLine(row), size_t(image.Width()) * 4);
  Pages.back().Images.push_back(std::move(im));
}

bool TRecordingPdfBackend::End(std::string& bytes, std::string&) {
  Ended = true;
  bytes = "%PDF-recording " + std::to_string(Pages.size()) + "\n";
  return true;
}

void SetPdfBackendFactory(std::function<std::unique_ptr<TPdfBackend>()> factory) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_factory = std::move(factory);
}

std::unique_ptr<TPdfBackend> NewPdfBackend() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_factory ? g_factory() : nullptr;
}

TPdfBox::TPdfBox() = default;
TPdfBox::~TPdfBox() = default;

TPdfPageSize TPdfBox::PageSize() const {
  Integer w = PaperWidth, h = PaperHeight;
  if (w <= 0 || h <= 0) {
    w = 2100;
    h = 2970;
    std::string name = PaperSizeName;
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    for (const auto& p : kNamedPapers)
      if (name == p.Name) {
        w = p.Width;
        h = p.Height;
      }
  }
  TPdfPageSize s{w * kPointsPerTenthMm, h * kPointsPerTenthMm};
  if (Orientation == poLandscape) std::swap(s.Width, s.Height);
  return s;
}

void TPdfBox::BeginDoc() {
  if (backend_) throw EPdfError("The PDF document is open already");
  TPdfPageSize size = PageSize();
  if (!(size.Width > 0) || !(size.Height > 0)) throw EPdfError("The PDF page size is 0");
  if (FileName.empty()) throw EPdfError("No PDF file name");
  std::unique_ptr<TPdfBackend> b = NewPdfBackend();
  if (!b) throw EPdfError("No PDF writer is installed");
  std::string error;
  if (!b->Begin(size, error)) throw EPdfError(error.empty() ? "Cannot start the PDF document" : error);
  backend_ = std::move(b);
  pages_ = 1;
}

void TPdfBox::NewPage() {
  if (!backend_) throw EPdfError("The PDF document is not open");
  backend_->NewPage();
  ++pages_;
}

void TPdfBox::StretchDraw(const TRect& r, const TPixelSurface& pixels) {
  if (!backend_) throw EPdfError("The PDF document is not open");
  if (pixels.Width() <= 0 || pixels.Height() <= 0) return;
  const double k = Unit == puMillimetres ? 72.0 / 25.4 : 1.0;
  backend_->DrawImage(pixels, r.Left * k, r.Top * k, r.Width() * k, r.Height() * k);
}

void TPdfBox::StretchDraw(const TRect& r, TGraphic* graphic) {
  if (!graphic || graphic->Empty()) return;
  if (const TMemorySurface* px = graphic->Pixels()) {
    StretchDraw(r, *px);
    return;
  }
  // A graphic without pixels of its own (a metafile) is drawn on a bitmap of its size first.
  TBitmap bmp(graphic->GetWidth(), graphic->GetHeight());
  bmp.Canvas()->StretchDraw(TRect{0, 0, graphic->GetWidth(), graphic->GetHeight()}, graphic);
  StretchDraw(r, bmp.Surface());
}

void TPdfBox::EndDoc() {
  if (!backend_) throw EPdfError("The PDF document is not open");
  std::unique_ptr<TPdfBackend> b = std::move(backend_);
  std::string bytes, error;
  if (!b->End(bytes, error)) throw EPdfError(error.empty() ? "Cannot write the PDF document" : error);
  WriteFileAtomic(FileName, bytes);
  if (WantShow) OpenFileWithDesktop(FileName);
}

void TPdfBox::Abort() { backend_.reset(); }

void SetFileOpener(TFileOpener opener) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_opener = std::move(opener);
}

bool OpenFileWithDesktop(const std::string& path) {
  TFileOpener opener;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    opener = g_opener;
  }
  return opener && opener(ExpandFileName(path));
}

}  // namespace kx
