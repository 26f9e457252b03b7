// The Qt print backend: printer list, driver paper and bin lists and page geometry from
// QPrinterInfo and QPrinter, pages (drawn by the graphics layer into images) painted onto the
// printer with QPainter; and the desktop's opener for exported files.
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMimeDatabase>
#include <QStandardPaths>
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

// Whether an installed desktop entry (an application the desktop offers) lists one of the MIME
// types among those it opens.
bool DesktopEntryOpens(const QStringList& types) {
  for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)) {
    QDirIterator it(dir, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      QFile entry(it.next());
      if (!entry.open(QIODevice::ReadOnly)) continue;
      while (!entry.atEnd()) {
        const QByteArray line = entry.readLine(64 * 1024).trimmed();
        if (!line.startsWith("MimeType=")) continue;
        for (const QByteArray& type : line.mid(9).split(';'))
          if (!type.isEmpty() && types.contains(QString::fromUtf8(type.trimmed()))) return true;
      }
    }
  }
  return false;
}

bool OnPath(const char* program) {
  return !QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty();
}

// Whether the desktop shows a file of this name's type. The toolkit hands a file to the
// desktop's opener, which starts the application that opens the type or else a web browser;
// without an opener it starts a browser itself when it finds one. Where none of these is, the
// toolkit only prints that it found no launcher.
bool DesktopShowsFile(const std::string& path) {
  const char* const openers[] = {"xdg-open", "kde-open5", "kfmclient", "gnome-open"};
  if (std::none_of(std::begin(openers), std::end(openers), OnPath)) {
    const char* const browsers[] = {"google-chrome", "firefox", "mozilla", "opera"};
    return std::any_of(std::begin(browsers), std::end(browsers), OnPath);
  }
  const char* const browsers[] = {"x-www-browser", "firefox", "chromium", "google-chrome"};
  if (std::any_of(std::begin(browsers), std::end(browsers), OnPath)) return true;
  const QMimeType type =
      QMimeDatabase().mimeTypeForFile(QString::fromStdString(path), QMimeDatabase::MatchExtension);
  QStringList types = type.aliases();
  types << type.name();
  return DesktopEntryOpens(types);
}

}  // namespace

void InstallQtPrintBackend() {
  SetPrintBackend(std::make_shared<TQtPrintBackend>());
  SetFileOpener(
      [](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
      },
      DesktopShowsFile);
}

}  // namespace kx
