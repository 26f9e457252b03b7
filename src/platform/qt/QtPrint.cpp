// The Qt print backend: printer list and page geometry from QPrinterInfo and QPrinter, pages
// (drawn by the graphics layer into images) painted onto the printer with QPainter.
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

#include "platform/graphics/Printer.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtSurface.h"

namespace kx {

namespace {

constexpr Integer kMaxDpi = 300;  // pages are drawn at most at this resolution

void Configure(QPrinter& p, const TPrintSettings& s) {
  if (!s.PrinterName.empty()) p.setPrinterName(QString::fromStdString(s.PrinterName));
  Integer w = s.PaperWidth, h = s.PaperHeight;
  if (const TPaperInfo* paper = FindPaper(s.PaperCode)) { w = paper->Width; h = paper->Height; }
  if (w > 0 && h > 0) p.setPageSize(QPageSize(QSizeF(w / 10.0, h / 10.0), QPageSize::Millimeter));
  p.setPageOrientation(s.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  p.setCopyCount(std::max(1, s.Copies));
  p.setDocName(QString::fromStdString(s.Title));
}

class TQtPrintBackend : public TPrintBackend {
 public:
  std::vector<std::string> Printers() override {
    std::vector<std::string> r;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) r.push_back(n.toStdString());
    return r;
  }
  std::string DefaultPrinter() override { return QPrinterInfo::defaultPrinterName().toStdString(); }

  void PageGeometry(const TPrintSettings& s, Integer& dpi, TSize& physical, TRect& printable) override {
    QPrinter p(QPrinter::HighResolution);
    Configure(p, s);
    dpi = std::min<Integer>(kMaxDpi, std::max(72, p.resolution()));
    QRectF paper = p.paperRect(QPrinter::Inch), page = p.pageRect(QPrinter::Inch);
    physical = TSize{Integer(paper.width() * dpi), Integer(paper.height() * dpi)};
    printable = TRect{Integer(page.left() * dpi), Integer(page.top() * dpi), Integer(page.right() * dpi),
                      Integer(page.bottom() * dpi)};
  }

  bool BeginJob(const TPrintSettings& s) override {
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    Configure(*printer_, s);
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(printer_.get())) {
      painter_.reset();
      printer_.reset();
      return false;
    }
    first_ = true;
    return true;
  }

  void PrintPage(const TPixelSurface& page) override {
    if (!painter_) return;
    if (!first_) printer_->newPage();
    first_ = false;
    QImage img = SurfaceToQImage(page);
    QRectF target = printer_->pageRect(QPrinter::DevicePixel);
    target.moveTo(0, 0);
    painter_->drawImage(target, img);
  }

  void EndJob() override {
    if (painter_) painter_->end();
    painter_.reset();
    printer_.reset();
  }

  void AbortJob() override {
    if (printer_) printer_->abort();
    EndJob();
  }

 private:
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool first_ = true;
};

}  // namespace

void InstallQtPrintBackend() { SetPrintBackend(std::make_shared<TQtPrintBackend>()); }

}  // namespace kx
