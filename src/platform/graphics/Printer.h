#pragma once
// The printer: pages are drawn on a canvas over a page image at the printer's resolution and
// handed to a print backend (the Qt backend prints them through QPrinter; tests use the recording
// backend). Without a backend or an installed printer a built-in paper list serves the queries.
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

// What a job is printed with.
struct TPrintSettings {
  std::string PrinterName;
  Integer PaperCode = 9;  // A4
  Integer PaperWidth = 0, PaperHeight = 0;  // 0.1 mm, for a custom size (code 256)
  TPrinterOrientation Orientation = poPortrait;
  Integer Copies = 1;
  Integer Dpi = 300;
  std::string Title;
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
};

// Keeps the pages instead of printing them (tests, and a program without printers).
class TRecordingPrintBackend : public TPrintBackend {
 public:
  std::vector<std::string> PrinterNames{"Recording Printer"};
  std::vector<std::unique_ptr<TMemorySurface>> Pages;
  std::vector<std::string> Jobs;  // titles of the finished jobs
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
  Integer GetPrinterIndex();
  void SetPrinterIndex(Integer index);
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
};

// The program's printer object.
TPrinter& Printer();

}  // namespace kx
