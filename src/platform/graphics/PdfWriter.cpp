#include "platform/graphics/PdfWriter.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/graphics/Graphics.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SampleDeflate.h"
#include "platform/rtl/ZLib.h"

namespace kx {

namespace {
std::mutex g_pdfMutex;
std::function<std::unique_ptr<TPdfBackend>()> g_factory;
TFileOpener g_opener;
TFileViewerCheck g_viewerCheck;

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

bool TRecordingPdfBackend::Begin(const TPdfPageSize& size, TStream& out, std::string&) {
  Size = size;
  Pages.clear();
  Pages.emplace_back();
  Ended = false;
  out_ = &out;
  return true;
}

void TRecordingPdfBackend::DrawImage(const TPdfImage& image, double x, double y, double w, double h) {
  Image im;
  im.PixelWidth = image.Width;
  im.PixelHeight = image.Height;
  im.Grey = image.Grey && image.Patches.empty();
  im.X = x;
  im.Y = y;
  im.W = w;
  im.H = h;
  im.Pixels = std::make_unique<TMemorySurface>();
  if (!DecodePdfImage(image, *im.Pixels)) throw EPdfError("The PDF image does not decode");
  Pages.back().Images.push_back(std::move(im));
}

bool TRecordingPdfBackend::End(std::string&) {
  Ended = true;
  const std::string line = "%PDF-recording " + std::to_string(Pages.size()) + "\n";
  out_->WriteBuffer(line.data(), Integer(line.size()));
  return true;
}

// Encoding -----------------------------------------------------------------------------------

namespace {

// A pixel is grey when its three channels are equal: red and green shifted onto blue.
inline bool IsColour(uint32_t p) { return ((p ^ (p >> 8)) & 0xFFFFu) != 0; }

#ifdef __SSE2__
// Which of four pixels are colour, a bit each.
inline int ColourMask(const uint32_t* four) {
  const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(four));
  const __m128i d = _mm_and_si128(_mm_xor_si128(p, _mm_srli_epi32(p, 8)), _mm_set1_epi32(0xFFFF));
  return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(d, _mm_setzero_si128()))) ^ 0xF;
}
#endif

// The first and the last colour pixel of a row that has one, four pixels a step.
Integer FirstColour(const uint32_t* row, Integer w) {
  Integer x = 0;
#ifdef __SSE2__
  for (; x + 4 <= w; x += 4)
    if (const int m = ColourMask(row + x)) return x + __builtin_ctz(unsigned(m));
#endif
  while (!IsColour(row[x])) ++x;
  return x;
}
Integer LastColour(const uint32_t* row, Integer w) {
  Integer x = w;
#ifdef __SSE2__
  for (; x >= 4; x -= 4)
    if (const int m = ColourMask(row + x - 4)) return x - 4 + (31 - __builtin_clz(unsigned(m)));
#endif
  do --x;
  while (!IsColour(row[x]));
  return x;
}

// The grey level that stands under a colour pixel: its luminance.
inline unsigned char GreyOf(uint32_t p) {
  return static_cast<unsigned char>((((p >> 16) & 0xFF) * 77 + ((p >> 8) & 0xFF) * 150 + (p & 0xFF) * 29) >> 8);
}

// Writes Count pixels as red, green and blue samples; answers the byte after them.
inline unsigned char* PutRgb(const uint32_t* pixels, Integer count, unsigned char* out) {
  for (Integer x = 0; x < count; ++x) {
    const uint32_t p = pixels[x];
    *out++ = static_cast<unsigned char>(p >> 16);
    *out++ = static_cast<unsigned char>(p >> 8);
    *out++ = static_cast<unsigned char>(p);
  }
  return out;
}

// Colour drawn over a grey picture pays while its rectangles cover less than two thirds of the
// picture (grey for all plus colour for them, against colour for all), and while they are not
// so many that the objects cost more than the samples.
constexpr Integer kMaxPatches = 512;

}  // namespace

TPdfImageEncoder::TPdfImageEncoder() : deflater_(std::make_unique<TSampleDeflater>()) {}
TPdfImageEncoder::~TPdfImageEncoder() = default;

void TPdfImageEncoder::Encode(const TPixelSurface& pixels, TPdfImage& image) {
  EncodeRows(const_cast<TPixelSurface&>(pixels), image, false, 0);
}

void TPdfImageEncoder::EncodeAndFill(TPixelSurface& pixels, TPdfImage& image, uint32_t fill) {
  EncodeRows(pixels, image, true, fill);
}

void TPdfImageEncoder::EncodeRows(TPixelSurface& pixels, TPdfImage& image, bool filling, uint32_t fill) {
  const Integer w = pixels.Width(), h = pixels.Height();
  image.Width = w;
  image.Height = h;
  // One pass over the pixels: each row is told grey or not and turned into grey levels (colour
  // pixels as their grey). Most pictures (pages of text) are grey; one with too much colour is
  // deflated in red, green and blue instead. When filling, a grey row is filled while it is at
  // hand (its grey levels keep all it held); a row with colour once its colour is taken.
  const size_t greyRow = size_t(std::max<Integer>(w, 0));
  const size_t rows = size_t(std::max<Integer>(h, 0));
  samples_.resize(std::max(samples_.size(), greyRow * rows));
  rowColour_.assign(rows, 0);
  size_t patches = 0;
  Int64 area = 0;
  Integer runX0 = w, runX1 = -1, runY0 = -1;  // the patch being gathered (rows with colour)
  auto endPatch = [&](Integer y) {
    if (runY0 < 0) return;
    if (patches == image.Patches.size()) image.Patches.emplace_back();
    TPdfPatch& p = image.Patches[patches++];
    p.X = runX0;
    p.Y = runY0;
    p.Width = runX1 - runX0 + 1;
    p.Height = y - runY0;
    area += Int64(p.Width) * p.Height;
    runX0 = w, runX1 = -1, runY0 = -1;
  };
  unsigned char* out = samples_.data();
  for (Integer y = 0; y < h; ++y, out += w) {
    uint32_t* row = pixels.ScanLine(y);
    // Most rows are grey: one pass over the row without a branch tells.
    uint32_t colour = 0;
    for (Integer x = 0; x < w; ++x) {
      colour |= (row[x] ^ (row[x] >> 8)) & 0xFFFFu;
      out[x] = static_cast<unsigned char>(row[x]);
    }
    if (!colour) {
      endPatch(y);
      if (filling) std::fill_n(row, w, fill);
      continue;
    }
    rowColour_[size_t(y)] = 1;
    const Integer first = FirstColour(row, w);
    const Integer last = LastColour(row, w);
    for (Integer x = first; x <= last; ++x)
      if (IsColour(row[x])) out[x] = GreyOf(row[x]);
    if (runY0 < 0) runY0 = y;
    runX0 = std::min(runX0, first);
    runX1 = std::max(runX1, last);
  }
  endPatch(h);
  image.Patches.resize(patches);
  image.Grey = patches == 0 || (Integer(patches) <= kMaxPatches && 3 * area < 2 * Int64(w) * h);
  image.Data.clear();
  if (image.Grey) {
    deflater_->Deflate(samples_.data(), greyRow * rows, greyRow, 1, image.Data);
  } else {
    // Grey rows from their grey levels (their three channels are equal), the others from the
    // pixels.
    image.Patches.clear();
    const size_t rowBytes = greyRow * 3;
    rgb_.resize(std::max(rgb_.size(), rowBytes * rows));
    out = rgb_.data();
    for (Integer y = 0; y < h; ++y) {
      if (rowColour_[size_t(y)]) {
        out = PutRgb(pixels.ScanLine(y), w, out);
        continue;
      }
      const unsigned char* grey = samples_.data() + size_t(y) * greyRow;
      for (Integer x = 0; x < w; ++x, out += 3) out[0] = out[1] = out[2] = grey[x];
    }
    deflater_->Deflate(rgb_.data(), rowBytes * rows, rowBytes, 3, image.Data);
  }

  // Each rectangle of colour in red, green and blue (its rows are rows with colour).
  image.PatchData.clear();
  for (TPdfPatch& p : image.Patches) {
    const size_t patchRow = size_t(p.Width) * 3;
    rgb_.resize(std::max(rgb_.size(), patchRow * size_t(p.Height)));
    out = rgb_.data();
    for (Integer y = 0; y < p.Height; ++y) out = PutRgb(pixels.ScanLine(p.Y + y) + p.X, p.Width, out);
    const size_t start = image.PatchData.size();
    deflater_->Deflate(rgb_.data(), patchRow * size_t(p.Height), patchRow, 3, image.PatchData);
    p.Size = image.PatchData.size() - start;
  }
  if (filling)
    for (Integer y = 0; y < h; ++y)
      if (rowColour_[size_t(y)]) std::fill_n(pixels.ScanLine(y), w, fill);
}

namespace {

// Inflates samples of exactly Size bytes; False when they are not that.
bool Inflate(std::string_view data, size_t size, std::string& samples) {
  try {
    samples = ZDecompress(data, size);
  } catch (const EZlibError&) {
    return false;
  }
  return samples.size() == size;
}

}  // namespace

bool DecodePdfImage(const TPdfImage& image, TMemorySurface& pixels) {
  if (image.Width <= 0 || image.Height <= 0) return false;
  if (!image.Grey && !image.Patches.empty()) return false;
  const size_t channels = image.Grey ? 1 : 3;
  std::string samples;
  if (!Inflate(image.Data, size_t(image.Width) * size_t(image.Height) * channels, samples)) return false;
  // The patches are checked before anything is drawn.
  std::vector<std::string> patches(image.Patches.size());
  size_t at = 0;
  for (size_t i = 0; i < image.Patches.size(); ++i) {
    const TPdfPatch& p = image.Patches[i];
    if (p.X < 0 || p.Y < 0 || p.Width <= 0 || p.Height <= 0 || p.Width > image.Width - p.X ||
        p.Height > image.Height - p.Y || p.Size > image.PatchData.size() - at)
      return false;
    const std::string_view data(image.PatchData.data() + at, p.Size);
    at += p.Size;
    if (!Inflate(data, size_t(p.Width) * size_t(p.Height) * 3, patches[i])) return false;
  }
  pixels.SetSize(image.Width, image.Height);
  const auto* in = reinterpret_cast<const unsigned char*>(samples.data());
  for (Integer y = 0; y < image.Height; ++y) {
    uint32_t* row = pixels.ScanLine(y);
    for (Integer x = 0; x < image.Width; ++x, in += channels)
      row[x] = image.Grey ? 0xFF000000u | uint32_t(in[0]) * 0x010101u
                          : 0xFF000000u | uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  }
  for (size_t i = 0; i < image.Patches.size(); ++i) {
    const TPdfPatch& p = image.Patches[i];
    const auto* c = reinterpret_cast<const unsigned char*>(patches[i].data());
    for (Integer y = 0; y < p.Height; ++y) {
      uint32_t* row = pixels.ScanLine(p.Y + y) + p.X;
      for (Integer x = 0; x < p.Width; ++x, c += 3)
        row[x] = 0xFF000000u | uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
    }
  }
  return true;
}

// The writer -----------------------------------------------------------------------------------

void SetPdfBackendFactory(std::function<std::unique_ptr<TPdfBackend>()> factory) {
  std::lock_guard<std::mutex> lock(g_pdfMutex);
  g_factory = std::move(factory);
}

std::unique_ptr<TPdfBackend> NewPdfBackend() {
  std::lock_guard<std::mutex> lock(g_pdfMutex);
  return g_factory ? g_factory() : NewPdfFileBackend();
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
  auto file = std::make_unique<TAtomicFile>(FileName);
  std::string error;
  bool begun = false;
  try {
    if (!Title.empty()) b->SetTitle(Title);
    begun = b->Begin(size, file->Stream(), error);
  } catch (...) {
    file->CheckWritten();
    throw;
  }
  if (!begun) throw EPdfError(error.empty() ? "Cannot start the PDF document" : error);
  backend_ = std::move(b);
  file_ = std::move(file);
  pages_ = 1;
}

void TPdfBox::CheckOpen() const {
  if (!backend_) throw EPdfError("The PDF document is not open");
}

template <typename F>
void TPdfBox::Guard(F&& step) {
  try {
    step();
  } catch (...) {
    file_->CheckWritten();
    throw;
  }
}

void TPdfBox::NewPage() {
  CheckOpen();
  Guard([&] { backend_->NewPage(); });
  ++pages_;
}

void TPdfBox::StretchDraw(const TRect& r, const TPdfImage& image) {
  CheckOpen();
  if (image.Width <= 0 || image.Height <= 0) return;
  const double k = Unit == puMillimetres ? 72.0 / 25.4 : 1.0;
  Guard([&] { backend_->DrawImage(image, r.Left * k, r.Top * k, r.Width() * k, r.Height() * k); });
}

void TPdfBox::StretchDraw(const TRect& r, const TPixelSurface& pixels) {
  CheckOpen();
  if (pixels.Width() <= 0 || pixels.Height() <= 0) return;
  if (!encoder_) encoder_ = std::make_unique<TPdfImageEncoder>();
  encoder_->Encode(pixels, image_);
  StretchDraw(r, image_);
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
  CheckOpen();
  std::unique_ptr<TPdfBackend> b = std::move(backend_);
  std::unique_ptr<TAtomicFile> file = std::move(file_);
  std::string error;
  bool ended = false;
  try {
    ended = b->End(error);
  } catch (...) {
    file->CheckWritten();
    throw;
  }
  if (!ended) throw EPdfError(error.empty() ? "Cannot write the PDF document" : error);
  file->Commit();
  if (WantShow) OpenFileWithDesktop(FileName);
}

void TPdfBox::Abort() {
  backend_.reset();
  file_.reset();
}

void SetFileOpener(TFileOpener opener, TFileViewerCheck check) {
  std::lock_guard<std::mutex> lock(g_pdfMutex);
  g_opener = std::move(opener);
  g_viewerCheck = std::move(check);
}

bool OpenFileWithDesktop(const std::string& path) {
  TFileOpener opener;
  {
    std::lock_guard<std::mutex> lock(g_pdfMutex);
    opener = g_opener;
  }
  return opener && DesktopCanOpenFile(path) && opener(ExpandFileName(path));
}

bool DesktopCanOpenFile(const std::string& path) {
  TFileViewerCheck check;
  {
    std::lock_guard<std::mutex> lock(g_pdfMutex);
    if (!g_opener) return false;
    if (!g_viewerCheck) return true;
    check = g_viewerCheck;
  }
  return check(ExpandFileName(path));
}

}  // namespace kx
