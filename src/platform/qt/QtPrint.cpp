// The Qt print backend: printer list, driver paper and bin lists and page geometry from
// QPrinterInfo and QPrinter, pages (drawn by the graphics layer into images) painted onto the
// printer with QPainter; the PDF writer of page images through QPdfWriter; and the desktop's
// opener for exported files.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QDesktopServices>
#include <QPdfWriter>
#include <QUrl>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPageSetupDialog>
#include <QPrinterInfo>

#include <cmath>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/graphics/PdfWriter.h"
#include "platform/graphics/Printer.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtSurface.h"

namespace kx {

namespace {

constexpr Integer kMaxDpi = 300;  // pages are drawn at most at this resolution

// Bin numbers of the paper sources the toolkit names (the toolkit counts from 0 where the bin
// numbers count from 1; cassette and form source have numbers of their own).
Integer BinOfSource(QPrinter::PaperSource s) {
  switch (s) {
    case QPrinter::Cassette: return 14;
    case QPrinter::FormSource: return 15;
    case QPrinter::CustomSource: return 256;
    default: return Integer(s) + 1;
  }
}
QPrinter::PaperSource SourceOfBin(Integer bin) {
  switch (bin) {
    case 14: return QPrinter::Cassette;
    case 15: return QPrinter::FormSource;
    default:
      if (bin >= 1 && bin <= 11) return QPrinter::PaperSource(bin - 1);
      return QPrinter::Auto;
  }
}
// A page size as a driver paper: its Windows paper number (256 for one without), name and
// portrait size in tenths of a millimetre.
TDriverPaper PaperOf(const QPageSize& ps) {
  TDriverPaper d;
  d.Code = ps.windowsId() > 0 ? ps.windowsId() : 256;
  d.Name = ps.name().toStdString();
  QSizeF mm = ps.size(QPageSize::Millimeter);
  d.Width = Integer(std::lround(std::min(mm.width(), mm.height()) * 10));
  d.Height = Integer(std::lround(std::max(mm.width(), mm.height()) * 10));
  return d;
}

void Configure(QPrinter& p, const TPrintSettings& s) {
  if (!s.OutputFile.empty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(s.OutputFile));
  } else if (!s.PrinterName.empty()) {
    p.setPrinterName(QString::fromStdString(s.PrinterName));
  }
  Integer w = s.PaperWidth, h = s.PaperHeight;
  if (const TPaperInfo* paper = FindPaper(s.PaperCode)) { w = paper->Width; h = paper->Height; }
  if (w > 0 && h > 0) p.setPageSize(QPageSize(QSizeF(w / 10.0, h / 10.0), QPageSize::Millimeter));
  p.setPageOrientation(s.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  p.setPaperSource(SourceOfBin(s.PaperSource));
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

  bool Papers(const std::string& printer, std::vector<TDriverPaper>& papers) override {
    papers.clear();
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
    if (info.isNull()) return false;
    for (const QPageSize& ps : info.supportedPageSizes())
      if (ps.isValid()) papers.push_back(PaperOf(ps));
    return true;
  }

  // The toolkit lists no paper sources on this system: the caller offers automatic selection.
  bool Bins(const std::string&, std::vector<TDriverBin>& bins) override {
    bins.clear();
    return true;
  }

  TPrintSettings DefaultSettings(const std::string& printer) override {
    TPrintSettings s;
    s.PrinterName = printer;
    QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer));
    if (!info.isNull() && info.defaultPageSize().isValid()) {
      TDriverPaper d = PaperOf(info.defaultPageSize());
      s.PaperCode = d.Code;
      s.PaperWidth = d.Width;
      s.PaperHeight = d.Height;
    }
    return s;
  }

  bool PropertiesDialog(TPrintSettings& s) override {
    QPrinter p(QPrinter::HighResolution);
    Configure(p, s);
    QPageSetupDialog dialog(&p, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    TDriverPaper d = PaperOf(p.pageLayout().pageSize());
    s.PaperCode = d.Code;
    s.PaperWidth = d.Width;
    s.PaperHeight = d.Height;
    s.Orientation = p.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape : poPortrait;
    s.PaperSource = BinOfSource(p.paperSource());
    return true;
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

// A page image without a pixel that is not white paper.
bool IsBlank(const TPixelSurface& image) {
  const Integer w = image.Width(), h = image.Height();
  for (Integer y = 0; y < h; ++y) {
    const uint32_t* row = image.ScanLine(y);
    for (Integer x = 0; x < w; ++x)
      if ((row[x] & 0xFFFFFFu) != 0xFFFFFFu) return false;
  }
  return true;
}

// The page's grey levels, one byte a pixel; a null image when a pixel has colour.
QImage GreyLevels(const TPixelSurface& page) {
  const Integer w = page.Width(), h = page.Height();
  QImage grey(int(w), int(h), QImage::Format_Grayscale8);
  for (Integer y = 0; y < h; ++y) {
    const uint32_t* row = page.ScanLine(y);
    uchar* out = grey.scanLine(int(y));
    // A pixel is grey when its three channels are equal: red and green shifted onto blue.
    uint32_t colour = 0;
    for (Integer x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      colour |= (p ^ (p >> 8)) & 0xFFFFu;
      out[x] = uchar(p);
    }
    if (colour) return QImage();
  }
  return grey;
}

// A grey page as the writer takes it without converting it itself (32 bits a pixel).
QImage FromGreyLevels(const QImage& grey) {
  const int w = grey.width(), h = grey.height();
  QImage rgb(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    const uchar* in = grey.constScanLine(y);
    QRgb* out = reinterpret_cast<QRgb*>(rgb.scanLine(y));
    for (int x = 0; x < w; ++x) out[x] = 0xFF000000u | (uint32_t(in[x]) * 0x010101u);
  }
  return rgb;
}

// A device that appends what is written to a string: the writer's file, handed on without a copy.
class TStringDevice : public QIODevice {
 public:
  std::string Bytes;

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 size) override {
    Bytes.append(data, size_t(size));
    return size;
  }
};

// Pages of images through the toolkit's PDF writer. The writer works at 72 units an inch, so its
// units are points. A blank page image is not handed over (the page is white paper). While every
// page so far is grey, the pages go into a document in the writer's grey mode (one byte a pixel,
// compressed without loss), written as they come, and their grey levels are kept: the first page
// with colour drops that document and starts a colour document (photographic compression) that
// takes the kept pages first. The grey mode belongs to the toolkit's printer in PDF form, which
// writes only files (it needs the application object; without one the grey pages wait for the
// end and go into a colour document).
class TQtPdfBackend : public TPdfBackend {
 public:
  ~TQtPdfBackend() override { DropGrey(); }
  bool Begin(const TPdfPageSize& size, std::string& error) override {
    (void)error;
    size_ = size;
    pages_.assign(1, {});
    return true;
  }
  void DrawImage(const TPixelSurface& image, double x, double y, double w, double h) override {
    if (error_.size() || IsBlank(image)) return;
    TPlaced placed;
    placed.Rect = QRectF(x, y, w, h);
    // The page read in place, without copying it.
    const qsizetype stride = image.Height() > 1
        ? qsizetype(reinterpret_cast<const char*>(image.ScanLine(1)) - reinterpret_cast<const char*>(image.ScanLine(0)))
        : qsizetype(image.Width()) * 4;
    QImage view(reinterpret_cast<const uchar*>(image.ScanLine(0)), image.Width(), image.Height(), stride,
                QImage::Format_RGB32);
    if (painter_) {
      painter_->drawImage(placed.Rect, view);
      return;
    }
    placed.Image = GreyLevels(image);
    if (placed.Image.isNull()) {
      StartColour();
      if (painter_) painter_->drawImage(placed.Rect, view);
      return;
    }
    if (!greyPainter_ && QCoreApplication::instance()) StartGrey();
    if (greyPainter_) greyPainter_->drawImage(placed.Rect, view);
    pages_.back().push_back(std::move(placed));
  }
  void NewPage() override {
    if (writer_) {
      writer_->newPage();
      return;
    }
    pages_.emplace_back();
    if (greyPrinter_) greyPrinter_->newPage();
  }
  bool End(std::string& bytes, std::string& error) override {
    if (error_.empty() && !painter_ && greyPainter_) return EndGrey(bytes, error);
    if (error_.empty() && !painter_) StartColour();
    if (!error_.empty() || !painter_ || !painter_->end()) {
      error = error_.empty() ? "Cannot write the PDF document" : error_;
      return false;
    }
    painter_.reset();
    writer_.reset();
    device_.close();
    bytes = std::move(device_.Bytes);
    return true;
  }

 private:
  struct TPlaced {
    QRectF Rect;
    QImage Image;
  };

  QPageLayout Layout() const {
    QPageSize ps(QSizeF(size_.Width, size_.Height), QPageSize::Point, QString(), QPageSize::ExactMatch);
    return QPageLayout(ps, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
  }

  // The grey document, begun at the first page image, with the pages so far (blank ones).
  void StartGrey() {
    greyDir_ = std::make_unique<QTemporaryDir>();
    if (!greyDir_->isValid()) {
      error_ = "Cannot write the PDF document";
      return;
    }
    greyPrinter_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    greyPrinter_->setOutputFormat(QPrinter::PdfFormat);
    greyPrinter_->setOutputFileName(greyDir_->filePath(QStringLiteral("page.pdf")));
    greyPrinter_->setCreator(QStringLiteral("PageWeaver"));
    greyPrinter_->setColorMode(QPrinter::GrayScale);
    greyPrinter_->setFullPage(true);
    greyPrinter_->setPageLayout(Layout());
    greyPrinter_->setResolution(72);
    greyPainter_ = std::make_unique<QPainter>();
    if (!greyPainter_->begin(greyPrinter_.get())) {
      error_ = "Cannot start the PDF document";
      DropGrey();
      return;
    }
    greyPainter_->setRenderHint(QPainter::LosslessImageRendering);
    for (size_t i = 1; i < pages_.size(); ++i) greyPrinter_->newPage();
  }

  void DropGrey() {
    if (greyPainter_ && greyPainter_->isActive()) {
      greyPrinter_->abort();
      greyPainter_->end();
    }
    greyPainter_.reset();
    greyPrinter_.reset();
    greyDir_.reset();
  }

  void StartColour() {
    DropGrey();
    if (!device_.open(QIODevice::WriteOnly)) {
      error_ = "Cannot open the PDF buffer";
      return;
    }
    writer_ = std::make_unique<QPdfWriter>(&device_);
    writer_->setResolution(72);
    writer_->setCreator(QStringLiteral("PageWeaver"));
    writer_->setPageLayout(Layout());
    painter_ = std::make_unique<QPainter>();
    if (!painter_->begin(writer_.get())) {
      error_ = "Cannot start the PDF document";
      painter_.reset();
      writer_.reset();
      return;
    }
    for (size_t i = 0; i < pages_.size(); ++i) {
      if (i > 0) writer_->newPage();
      for (const TPlaced& p : pages_[i]) painter_->drawImage(p.Rect, FromGreyLevels(p.Image));
    }
    pages_.clear();
  }

  bool EndGrey(std::string& bytes, std::string& error) {
    const QString file = greyPrinter_->outputFileName();
    const bool ended = greyPainter_->end();
    greyPainter_.reset();
    greyPrinter_.reset();
    QFile f(file);
    if (!ended || !f.open(QIODevice::ReadOnly)) {
      greyDir_.reset();
      error = "Cannot write the PDF document";
      return false;
    }
    const QByteArray data = f.readAll();
    f.close();
    greyDir_.reset();
    bytes.assign(data.constData(), size_t(data.size()));
    return true;
  }

  TPdfPageSize size_;
  std::vector<std::vector<TPlaced>> pages_;  // the grey pages, kept until colour comes or the end
  std::string error_;
  TStringDevice device_;
  std::unique_ptr<QPdfWriter> writer_;
  std::unique_ptr<QPainter> painter_;
  // The grey document being written.
  std::unique_ptr<QTemporaryDir> greyDir_;
  std::unique_ptr<QPrinter> greyPrinter_;
  std::unique_ptr<QPainter> greyPainter_;
};

}  // namespace

void InstallQtPrintBackend() {
  SetPrintBackend(std::make_shared<TQtPrintBackend>());
  SetPdfBackendFactory([] { return std::unique_ptr<TPdfBackend>(new TQtPdfBackend()); });
  SetFileOpener([](const std::string& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
  });
}

}  // namespace kx
