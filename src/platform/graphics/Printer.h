#pragma once
// The printer: pages are drawn on a canvas over a page image at the printer's resolution and
// handed to a print backend (the Qt backend prints them through QPrinter; tests use the recording
// backend). Without a backend or an installed printer a built-in paper list serves the queries.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"

namespace kx {

// A page image of a printer: device pixels, the physical paper and the printable area's offset.
class TPrinterPageSurface : public TMemorySurface {
 public:
  bool IsPrinter() const override { return true; }
  TSize PhysicalSize() const override { return physical_; }
  TPoint PhysicalOffset() const override { return offset_; }
  void SetPhysical(TSize size, TPoint offset) { physical_ = size; offset_ = offset; }

 private:
  TSize physical_;
  TPoint offset_;
};

// Paper sizes (DMPAPER codes, tenths of a millimetre).
struct TPaperInfo {
  Integer Code;
  const char* Name;
  Integer Width;   // 0.1 mm
  Integer Height;  // 0.1 mm
};
const std::vector<TPaperInfo>& BuiltInPapers();
const TPaperInfo* FindPaper(Integer code);

enum TPrinterOrientation : Byte { poPortrait, poLandscape };

// What a print dialog of the platform set up for one job beyond the settings below (the
// toolkit's printer with everything the person chose there: the printer, its paper, pages per
// sheet, two-sided printing). The backend that made it prints the job on it.
class TPrintJobSetup {
 public:
  virtual ~TPrintJobSetup() = default;
};

// What a job is printed with: the printer's device mode.
struct TPrintSettings {
  std::string PrinterName;
  Integer PaperCode = 9;  // A4
  Integer PaperWidth = 0, PaperHeight = 0;  // 0.1 mm, portrait sense, for a custom size (code 256)
  Integer PaperSource = 7;                  // bin number; 7 automatic selection
  TPrinterOrientation Orientation = poPortrait;
  Integer Copies = 1;
  bool Collate = false;  // copies one after the other (else each page's copies together)
  Integer Dpi = 300;
  std::string Title;
  // A PDF file the job goes into instead of the printer (print to file); empty for the printer.
  std::string OutputFile;
  // The print dialog's set-up of the next job, when the dialog made one; the job prints on it.
  std::shared_ptr<TPrintJobSetup> DialogSetup;
};

// Why a print job did not print.
enum TPrintRefusal {
  prfNone,
  prfStopped,     // the printer's queue is stopped
  prfRejecting,   // the printer's queue takes no jobs
  prfNotStarted,  // the job could not be begun
  prfNotSent,     // the print system did not take the finished job
};

// A job that did not print: the kind, the printer's name and what the print system said.
class EPrintRefused : public Exception {
 public:
  EPrintRefused(TPrintRefusal kind, std::string printer, std::string detail)
      : Exception("The print job was not printed"), Kind(kind), PrinterName(std::move(printer)),
        Detail(std::move(detail)) {}
  TPrintRefusal Kind;
  std::string PrinterName;
  std::string Detail;
};

// A paper the driver of a printer offers (sizes in tenths of a millimetre, portrait sense), and
// a paper source (bin).
struct TDriverPaper {
  Integer Code = 0;
  std::string Name;
  Integer Width = 0, Height = 0;
};
struct TDriverBin {
  Integer Code = 0;
  std::string Name;
};

// The paper list of the built-in papers, in the driver's form.
std::vector<TDriverPaper> BuiltInDriverPapers();
// The bin a printer without a driver list offers: automatic selection.
std::vector<TDriverBin> BuiltInDriverBins();
// The paper size of a paper code (built-in papers), portrait sense; False for an unknown code.
bool PaperSizeOfCode(Integer code, Integer& width, Integer& height);

// A driver query that failed ("DevCap Error").
class EDevCapError : public Exception {
 public:
  EDevCapError() : Exception("DevCap Error") {}
};

class TPrintBackend {
 public:
  virtual ~TPrintBackend() = default;
  virtual std::vector<std::string> Printers() = 0;
  virtual std::string DefaultPrinter() = 0;
  // Resolution, paper and printable margins the printer gives for these settings (device pixels).
  virtual void PageGeometry(const TPrintSettings& s, Integer& dpi, TSize& physical, TRect& printable) = 0;
  virtual bool BeginJob(const TPrintSettings& s) = 0;
  virtual void PrintPage(const TPixelSurface& page) = 0;
  virtual void EndJob() = 0;
  virtual void AbortJob() = 0;
  // The papers and bins the printer's driver offers; False when the driver cannot be asked.
  // An empty answer means the driver lists none.
  virtual bool Papers(const std::string& printer, std::vector<TDriverPaper>& papers) {
    (void)printer;
    papers.clear();
    return true;
  }
  virtual bool Bins(const std::string& printer, std::vector<TDriverBin>& bins) {
    (void)printer;
    bins.clear();
    return true;
  }
  // The printer's default device mode (paper, orientation, source).
  virtual TPrintSettings DefaultSettings(const std::string& printer) {
    TPrintSettings s;
    s.PrinterName = printer;
    return s;
  }
  // The driver's own properties dialog on a device mode; True when the person confirmed it.
  virtual bool PropertiesDialog(TPrintSettings& settings) {
    (void)settings;
    return false;
  }
  // Whether the printer of these settings takes a job now (prfNone), or why not; Printer and
  // Detail name the printer and what its print system says.
  virtual TPrintRefusal QueueRefusal(const TPrintSettings& settings, std::string& printer,
                                     std::string& detail) {
    (void)settings;
    (void)printer;
    (void)detail;
    return prfNone;
  }
  // Whether the print system makes the job's copies (Copies, Collate of the settings) from pages
  // printed once, each copy beginning a new sheet; else the program prints every copy.
  virtual bool MakesCopies(const TPrintSettings& settings) {
    (void)settings;
    return false;
  }
  // Whether the job prints on both sides of the sheet.
  virtual bool BothSides(const TPrintSettings& settings) {
    (void)settings;
    return false;
  }
  // After EndJob: whether the print system took the job (prfNone), or prfNotSent with what it said.
  virtual TPrintRefusal JobRefusal(std::string& detail) {
    (void)detail;
    return prfNone;
  }
};

// Keeps the pages instead of printing them (tests, and a program without printers).
class TRecordingPrintBackend : public TPrintBackend {
 public:
  std::vector<std::string> PrinterNames{"Recording Printer"};
  // The driver lists answered for every printer (empty: the driver lists none); a failing
  // driver when DriverFails is set.
  std::vector<TDriverPaper> DriverPapers;
  std::vector<TDriverBin> DriverBins;
  bool DriverFails = false;
  // What the properties dialog does: nothing set answers Cancel.
  std::function<bool(TPrintSettings&)> OnProperties;
  bool Papers(const std::string&, std::vector<TDriverPaper>& papers) override {
    papers = DriverPapers;
    return !DriverFails;
  }
  bool Bins(const std::string&, std::vector<TDriverBin>& bins) override {
    bins = DriverBins;
    return !DriverFails;
  }
  bool PropertiesDialog(TPrintSettings& s) override { return OnProperties && OnProperties(s); }
  // A queue that refuses jobs (Refusal before a job; SendRefusal for a finished one), as a
  // stopped, rejecting or vanished printer of a print system does.
  TPrintRefusal Refusal = prfNone;
  TPrintRefusal SendRefusal = prfNone;
  TPrintRefusal QueueRefusal(const TPrintSettings& s, std::string& printer, std::string& detail) override {
    printer = s.PrinterName.empty() ? DefaultPrinter() : s.PrinterName;
    detail = Refusal == prfNone ? "" : "recorded refusal";
    return Refusal;
  }
  TPrintRefusal JobRefusal(std::string& detail) override {
    detail = SendRefusal == prfNone ? "" : "recorded refusal";
    return SendRefusal;
  }
  // A print system that makes the copies itself; a job on both sides of the sheet.
  bool Copying = false;
  bool TwoSided = false;
  bool MakesCopies(const TPrintSettings&) override { return Copying; }
  bool BothSides(const TPrintSettings&) override { return TwoSided; }
  std::vector<std::unique_ptr<TMemorySurface>> Pages;
  std::vector<std::string> Jobs;  // titles of the finished jobs
  TPrintSettings JobSettings;     // the settings of the last job begun
  bool Aborted = false;
  Integer Dpi = 96;
  std::vector<std::string> Printers() override { return PrinterNames; }
  std::string DefaultPrinter() override { return PrinterNames.empty() ? "" : PrinterNames[0]; }
  void PageGeometry(const TPrintSettings& s, Integer& dpi, TSize& physical, TRect& printable) override;
  bool BeginJob(const TPrintSettings& s) override;
  void PrintPage(const TPixelSurface& page) override;
  void EndJob() override;
  void AbortJob() override;

 private:
  std::string title_;
};

void SetPrintBackend(std::shared_ptr<TPrintBackend> backend);
TPrintBackend* GetPrintBackend();

class TPrinter {
 public:
  TPrinter() = default;
  std::vector<std::string> Printers();
  // Asks the backend for its printers again (the list is not cached; kept for the callers that
  // refresh before reading it).
  void Refresh() {}
  Integer GetPrinterIndex();
  void SetPrinterIndex(Integer index);
  // True when a printer is installed and chosen: its device mode (Settings) can be read and
  // written.
  bool HasDevMode();
  // The current printer's default device mode replaces Settings (the name stays).
  void ResetDevMode();
  // The driver lists of the current printer; without a printer or a driver list the built-in
  // papers and automatic selection. A failing driver raises EDevCapError.
  std::vector<TDriverPaper> Papers();
  std::vector<TDriverBin> Bins();
  // The driver's properties dialog on Settings; True when confirmed.
  bool PropertiesDialog();
  // Resolution and physical page of the current settings in device pixels.
  void GetGeometry(Integer& dpi, TSize& physical, TRect& printable) { Geometry(dpi, physical, printable); }
  TPrintSettings Settings;
  void SetOrientation(TPrinterOrientation o) { Settings.Orientation = o; }
  TPrinterOrientation GetOrientation() const { return Settings.Orientation; }

  // Printable area of a page in device pixels, and the device's resolution.
  Integer PageWidth();
  Integer PageHeight();
  TCanvas* Canvas();  // the current page while printing, else a canvas for measuring
  void BeginDoc();
  void NewPage();
  void EndDoc();
  void Abort();
  // Whether the print system makes the copies of the settings, and whether the job is two-sided.
  bool MakesCopies();
  bool BothSides();
  bool Printing() const { return printing_; }
  bool Aborted() const { return aborted_; }
  Integer PageNumber() const { return pageNumber_; }

 private:
  void Geometry(Integer& dpi, TSize& physical, TRect& printable);
  void StartPage();
  TPrinterPageSurface page_;
  std::unique_ptr<TCanvas> canvas_;
  bool printing_ = false, aborted_ = false;
  Integer pageNumber_ = 0;
  std::string jobPrinter_;  // the printer of the job being printed, as its backend names it
};

// The program's printer object.
TPrinter& Printer();

}  // namespace kx
