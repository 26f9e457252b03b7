/*
 * Carries a print job from settings to a backend: each page is painted through a canvas onto a
 * memory surface, which is handed over whole when the page ends. BeginDoc opens the job and the
 * first page, NewPage delivers the current page and starts the next, and EndDoc delivers the last
 * one; Abort drops it. The backend is a process-wide object, looked up afresh by each method.
 * Without one, paper lists and page geometry come from built-in tables, but no job can begin.
 */
#include "platform/graphics/Printer.h"

#include <mutex>

namespace kx {

namespace {
// Guards only the setting and fetching of the pointer, not the calls made through it.
std::mutex g_printerMutex;
std::shared_ptr<TPrintBackend> g_backend;
}  // namespace

// Sizes are upright, in tenths of a millimetre. The table is static, so the pointers FindPaper
// gives out stay valid.
const std::vector<TPaperInfo>& BuiltInPapers() {
  static const std::vector<TPaperInfo> papers = {
      {1, "Letter", 2159, 2794}, {5, "Legal", 2159, 3556}, {7, "Executive", 1842, 2667}, {8, "A3", 2970, 4200},
      {9, "A4", 2100, 2970},     {11, "A5", 1480, 2100},   {12, "B4 (JIS)", 2570, 3640}, {13, "B5 (JIS)", 1820, 2570},
      {20, "Envelope #10", 1048, 2413}, {27, "Envelope DL", 1100, 2200}, {66, "A2", 4200, 5940},
      {70, "A6", 1050, 1480},    {118, "PRC 16K", 1460, 2150}, {119, "PRC 32K", 970, 1510},
  };
  return papers;
}

std::vector<TDriverPaper> BuiltInDriverPapers() {
  std::vector<TDriverPaper> r;
  for (const auto& p : BuiltInPapers()) r.push_back(TDriverPaper{p.Code, p.Name, p.Width, p.Height});
  return r;
}

std::vector<TDriverBin> BuiltInDriverBins() { return {TDriverBin{7, "自动选择"}}; }

// For an unknown code the outputs are left untouched.
bool PaperSizeOfCode(Integer code, Integer& width, Integer& height) {
  const TPaperInfo* p = FindPaper(code);
  if (!p) return false;
  width = p->Width;
  height = p->Height;
  return true;
}

const TPaperInfo* FindPaper(Integer code) {
  for (const auto& p : BuiltInPapers())
    if (p.Code == code) return &p;
  return nullptr;
}

void SetPrintBackend(std::shared_ptr<TPrintBackend> backend) {
  std::lock_guard<std::mutex> lock(g_printerMutex);
  g_backend = std::move(backend);
}
// The raw pointer shares no ownership: it holds only while the backend stays installed or has
// another owner, so a backend must not be replaced during a job.
TPrintBackend* GetPrintBackend() {
  std::lock_guard<std::mutex> lock(g_printerMutex);
  return g_backend.get();
}

// The paper of the settings in device pixels (landscape swaps the sides).
static TSize PaperPixels(const TPrintSettings& s, Integer dpi) {
  Integer w = s.PaperWidth, h = s.PaperHeight;
  // A known paper code overrides the stored size; failing both, A4 is used.
  if (const TPaperInfo* p = FindPaper(s.PaperCode)) { w = p->Width; h = p->Height; }
  if (w <= 0 || h <= 0) { w = 2100; h = 2970; }
  // There are 254 tenths of a millimetre to the inch. A4 at 300 dpi gives 2100 * 300 / 254 = 2480
  // by 3507, rounded down; the product is taken in 64 bits so that it cannot overflow.
  TSize px{Integer(Int64(w) * dpi / 254), Integer(Int64(h) * dpi / 254)};
  if (s.Orientation == poLandscape) std::swap(px.cx, px.cy);
  return px;
}

void TRecordingPrintBackend::PageGeometry(const TPrintSettings& s, Integer& dpi, TSize& physical, TRect& printable) {
  dpi = Dpi;
  physical = PaperPixels(s, dpi);
  // A quarter-inch unprintable margin, as laser printers have.
  Integer m = dpi / 4;
  printable = TRect{m, m, physical.cx - m, physical.cy - m};
}
bool TRecordingPrintBackend::BeginJob(const TPrintSettings& s) {
  title_ = s.Title;
  JobSettings = s;
  Aborted = false;
  return true;
}
// The page must be copied, because TPrinter clears and reuses the same surface for the next one.
void TRecordingPrintBackend::PrintPage(const TPixelSurface& page) {
  auto copy = std::make_unique<TMemorySurface>(page.Width(), page.Height());
  for (Integer y = 0; y < page.Height(); ++y)
    std::copy(page.ScanLine(y), page.ScanLine(y) + page.Width(), copy->ScanLine(y));
  Pages.push_back(std::move(copy));
}
// The title is recorded only here, so an aborted job leaves its delivered pages in Pages but adds
// nothing to Jobs.
void TRecordingPrintBackend::EndJob() { Jobs.push_back(title_); }
void TRecordingPrintBackend::AbortJob() { Aborted = true; }

std::vector<std::string> TPrinter::Printers() {
  TPrintBackend* b = GetPrintBackend();
  return b ? b->Printers() : std::vector<std::string>();
}

// An empty name stands for the default printer. A name that is not in the list gives 0, the first
// printer; -1 means there are none.
Integer TPrinter::GetPrinterIndex() {
  auto list = Printers();
  std::string name = Settings.PrinterName;
  if (name.empty()) {
    TPrintBackend* b = GetPrintBackend();
    name = b ? b->DefaultPrinter() : "";
  }
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i] == name) return Integer(i);
  return list.empty() ? -1 : 0;
}

void TPrinter::SetPrinterIndex(Integer index) {
  auto list = Printers();
  if (index < 0 || index >= Integer(list.size())) {
    Settings.PrinterName.clear();
    return;
  }
  Settings.PrinterName = list[size_t(index)];
}

bool TPrinter::HasDevMode() { return GetPrintBackend() && !Printers().empty(); }

// Takes the defaults of the printer that the index resolves to, but keeps the stored name as it
// was, so an empty one goes on following the default printer.
void TPrinter::ResetDevMode() {
  TPrintBackend* b = GetPrintBackend();
  if (!b || !HasDevMode()) return;
  const Integer index = GetPrinterIndex();
  auto list = Printers();
  std::string name = index >= 0 ? list[size_t(index)] : Settings.PrinterName;
  TPrintSettings d = b->DefaultSettings(name);
  d.PrinterName = Settings.PrinterName;
  d.Title = Settings.Title;
  d.Dpi = Settings.Dpi;
  Settings = d;
}

std::vector<TDriverPaper> TPrinter::Papers() {
  TPrintBackend* b = GetPrintBackend();
  std::vector<TDriverPaper> r;
  if (b && HasDevMode()) {
    const Integer index = GetPrinterIndex();
    // HasDevMode has found a printer, so the index is not -1 here. A failed query raises, while an
    // empty answer falls back to the built-in list.
    if (!b->Papers(Printers()[size_t(index)], r)) throw EDevCapError();
  }
  return r.empty() ? BuiltInDriverPapers() : r;
}

std::vector<TDriverBin> TPrinter::Bins() {
  TPrintBackend* b = GetPrintBackend();
  std::vector<TDriverBin> r;
  if (b && HasDevMode()) {
    const Integer index = GetPrinterIndex();
    if (!b->Bins(Printers()[size_t(index)], r)) throw EDevCapError();
  }
  return r.empty() ? BuiltInDriverBins() : r;
}

bool TPrinter::PropertiesDialog() {
  TPrintBackend* b = GetPrintBackend();
  if (!b || !HasDevMode()) return false;
  // The dialog edits a copy, so cancelling leaves the settings unchanged.
  TPrintSettings copy = Settings;
  if (!b->PropertiesDialog(copy)) return false;
  Settings = copy;
  return true;
}

void TPrinter::Geometry(Integer& dpi, TSize& physical, TRect& printable) {
  if (TPrintBackend* b = GetPrintBackend()) {
    b->PageGeometry(Settings, dpi, physical, printable);
    // The backend's answer counts only with a positive resolution and sheet size; otherwise the
    // whole sheet is taken as printable, at 300 dpi if the settings give none.
    if (dpi > 0 && physical.cx > 0 && physical.cy > 0) return;
  }
  dpi = Settings.Dpi > 0 ? Settings.Dpi : 300;
  physical = PaperPixels(Settings, dpi);
  printable = TRect{0, 0, physical.cx, physical.cy};
}

Integer TPrinter::PageWidth() {
  Integer dpi;
  TSize ph;
  TRect pr;
  Geometry(dpi, ph, pr);
  return pr.Width();
}
Integer TPrinter::PageHeight() {
  Integer dpi;
  TSize ph;
  TRect pr;
  Geometry(dpi, ph, pr);
  return pr.Height();
}

void TPrinter::StartPage() {
  Integer dpi;
  TSize physical;
  TRect printable;
  Geometry(dpi, physical, printable);
  // The surface covers just the printable area, starting opaque white; its offset on the sheet is
  // passed to SetPhysical.
  page_.SetSize(printable.Width(), printable.Height(), 0xFFFFFFFFu);
  page_.SetDevice(dpi, dpi, true);
  page_.SetPhysical(physical, TPoint{printable.Left, printable.Top});
  // Each page gets a new canvas, so a pointer from Canvas() must not be kept across NewPage.
  canvas_ = std::make_unique<TCanvas>(&page_);
}

TCanvas* TPrinter::Canvas() {
  if (!canvas_) {
    // Not printing: a canvas of the printer's resolution for measuring, without a page.
    Integer dpi;
    TSize physical;
    TRect printable;
    Geometry(dpi, physical, printable);
    page_.SetSize(0, 0);
    page_.SetDevice(dpi, dpi, true);
    page_.SetPhysical(physical, TPoint{printable.Left, printable.Top});
    canvas_ = std::make_unique<TCanvas>(&page_);
  }
  return canvas_.get();
}

void TPrinter::BeginDoc() {
  if (printing_) throw EInvalidOperation("Printing in progress");
  TPrintBackend* b = GetPrintBackend();
  if (!b) throw EInvalidOperation("Printer selected is not valid");
  // A queue that takes no jobs is said before anything is painted.
  std::string printer = Settings.PrinterName, detail;
  const TPrintRefusal refusal = b->QueueRefusal(Settings, printer, detail);
  if (refusal != prfNone) throw EPrintRefused(refusal, printer, detail);
  if (!b->BeginJob(Settings)) throw EPrintRefused(prfNotStarted, printer, std::string());
  jobPrinter_ = printer;
  // Set only once the backend has accepted the job, so a refusal leaves the printer idle.
  printing_ = true;
  aborted_ = false;
  pageNumber_ = 1;
  StartPage();
}

bool TPrinter::MakesCopies() {
  TPrintBackend* b = GetPrintBackend();
  return b && b->MakesCopies(Settings);
}

bool TPrinter::BothSides() {
  TPrintBackend* b = GetPrintBackend();
  return b && b->BothSides(Settings);
}

void TPrinter::NewPage() {
  if (!printing_) throw EInvalidOperation("Printer is not currently printing");
  // Must come before StartPage, which wipes the surface.
  GetPrintBackend()->PrintPage(page_);
  ++pageNumber_;
  StartPage();
}

void TPrinter::EndDoc() {
  if (!printing_) throw EInvalidOperation("Printer is not currently printing");
  TPrintBackend* b = GetPrintBackend();
  b->PrintPage(page_);
  b->EndJob();
  // The state is cleared before the backend is asked about a refusal, so that a new job can begin
  // even after the exception.
  printing_ = false;
  canvas_.reset();
  page_.SetSize(0, 0);
  std::string detail;
  if (b->JobRefusal(detail) != prfNone) throw EPrintRefused(prfNotSent, jobPrinter_, detail);
}

// Does nothing when idle. The page being painted is discarded unsent.
void TPrinter::Abort() {
  if (!printing_) return;
  if (TPrintBackend* b = GetPrintBackend()) b->AbortJob();
  printing_ = false;
  aborted_ = true;
  canvas_.reset();
  page_.SetSize(0, 0);
}

TPrinter& Printer() {
  static TPrinter printer;
  return printer;
}

}  // namespace kx
