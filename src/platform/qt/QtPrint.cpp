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
#include <QPrintEngine>

#include <cups/cups.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/graphics/PdfWriter.h"
#include "platform/graphics/Printer.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtPrintSetup.h"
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

// The page goes onto the paper where the preview shows it, up to what the printer can print: the
// printable area is the paper less the printer's own minimum margins, not the toolkit's default
// margins of a page layout (10 points on each side), which would cut a header or footer near the
// edge and move the page.
void UsePrintersOwnMargins(QPrinter& p) {
  if (p.paintingActive()) return;
  const QPageLayout layout = p.pageLayout();
  const QMarginsF least = layout.minimumMargins();
  if (layout.margins() != least) p.setPageMargins(least, layout.units());
}

void Configure(QPrinter& p, const TPrintSettings& s) {
  if (!s.OutputFile.empty()) {
    p.setOutputFormat(QPrinter::PdfFormat);
    p.setOutputFileName(QString::fromStdString(s.OutputFile));
  } else if (!s.PrinterName.empty()) {
    p.setPrinterName(QString::fromStdString(s.PrinterName));
  }
  if (FindPaper(s.PaperCode) || (s.PaperWidth > 0 && s.PaperHeight > 0))
    p.setPageSize(PageLayoutOf(s).pageSize());
  p.setPageOrientation(s.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  p.setPaperSource(SourceOfBin(s.PaperSource));
  p.setCopyCount(std::max(1, s.Copies));
  p.setDocName(QString::fromStdString(s.Title));
  UsePrintersOwnMargins(p);
}

// The print system's options that the print dialog left on its printer for the job, as pairs of
// name and value (the toolkit keeps them under this engine property).
const QPrintEngine::PrintEnginePropertyKey kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// Whether the print system makes a job's copies on this printer: a printer's queue does (each
// copy on sheets of its own, pages per sheet and two-sided printing of one copy at a time), but
// for uncollated copies on both sides of the paper it repeats each page, so that a page's copies
// stand front and back of one sheet: those the program makes, sheet by sheet. A PDF file written
// by the toolkit holds the pages once.
bool SystemMakesCopies(const QPrinter& p, const TPrintSettings& s) {
  if (p.outputFormat() != QPrinter::NativeFormat || !p.supportsMultipleCopies()) return false;
  return s.Collate || s.Copies <= 1 || p.duplex() == QPrinter::DuplexNone;
}

// The program prints the pages the person listed, of the set asked for (odd or even pages), in
// the order asked for: the print system must not pick from them again. The copies are the print
// system's to make when it can (Copies and Collate of the settings), else the program's.
void LeavePageChoiceToProgram(QPrinter& p, const TPrintSettings& s) {
  QPrintEngine* engine = p.printEngine();
  if (!engine) return;
  const QStringList options = engine->property(kCupsOptions).toStringList();
  QStringList kept;
  for (qsizetype i = 0; i + 1 < options.size(); i += 2) {
    if (options[i] == QLatin1String("page-ranges") || options[i] == QLatin1String("page-set") ||
        options[i] == QLatin1String("outputorder"))
      continue;
    kept << options[i] << options[i + 1];
  }
  if (kept != options) engine->setProperty(kCupsOptions, kept);
  p.setPageOrder(QPrinter::FirstPageFirst);
  const bool copies = SystemMakesCopies(p, s);
  p.setCopyCount(copies ? std::max(1, s.Copies) : 1);
  p.setCollateCopies(copies && s.Collate);
}

QPrinter* DialogPrinter(const TPrintSettings& s) {
  auto* setup = dynamic_cast<TQtPrintSetup*>(s.DialogSetup.get());
  return setup && setup->Printer ? setup->Printer.get() : nullptr;
}

// The printer's queue of the print system, when the job goes to one: the attributes it reports.
struct TQueueState {
  bool Known = false;
  std::string Name, State, Accepting, Reasons, Message;
};

TQueueState QueueStateOf(const std::string& name) {
  TQueueState q;
  cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.empty() ? nullptr : name.c_str(), nullptr);
  if (!dest) return q;
  auto option = [dest](const char* key) {
    const char* v = cupsGetOption(key, dest->num_options, dest->options);
    return std::string(v ? v : "");
  };
  q.Known = true;
  q.Name = dest->name ? dest->name : name;
  q.State = option("printer-state");
  q.Accepting = option("printer-is-accepting-jobs");
  q.Reasons = option("printer-state-reasons");
  cupsFreeDests(1, dest);
  // The list of destinations carries no state message: the printer's attributes are asked of
  // the print system, which also gives the state and reasons as they are now.
  char uri[HTTP_MAX_URI];
  httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                   q.Name.c_str());
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  static const char* const kWanted[] = {"printer-state", "printer-state-message", "printer-state-reasons",
                                        "printer-is-accepting-jobs"};
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                int(sizeof kWanted / sizeof kWanted[0]), nullptr, kWanted);
  ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
  if (!response) return q;
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM))
    q.State = std::to_string(ippGetInteger(a, 0));
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    q.Accepting = ippGetBoolean(a, 0) ? "true" : "false";
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-reasons", IPP_TAG_KEYWORD)) {
    q.Reasons.clear();
    for (int i = 0; i < ippGetCount(a); ++i) {
      const char* v = ippGetString(a, i, nullptr);
      if (!v) continue;
      q.Reasons += (q.Reasons.empty() ? "" : ", ") + std::string(v);
    }
  }
  if (ipp_attribute_t* a = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
    if (const char* v = ippGetString(a, 0, nullptr)) q.Message = v;
  ippDelete(response);
  return q;
}

// The newest job of a queue that the print system knows (0 when none, or not a queue).
int NewestJob(const std::string& queue, const std::string& title, bool withTitle) {
  cups_job_t* jobs = nullptr;
  const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
  int newest = 0;
  for (int i = 0; i < n; ++i)
    if (!withTitle || (jobs[i].title && title == jobs[i].title)) newest = std::max(newest, jobs[i].id);
  cupsFreeJobs(n, jobs);
  return newest;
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
    QPrinter own(QPrinter::HighResolution);
    QPrinter* chosen = DialogPrinter(s);
    if (!chosen) Configure(own, s);
    QPrinter& p = chosen ? *chosen : own;
    UsePrintersOwnMargins(p);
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

  TPrintRefusal QueueRefusal(const TPrintSettings& s, std::string& printer, std::string& detail) override {
    // A file takes every job; a printer's queue is asked.
    const QPrinter* chosen = DialogPrinter(s);
    if (chosen ? chosen->outputFormat() != QPrinter::NativeFormat : !s.OutputFile.empty()) return prfNone;
    const std::string name = chosen ? chosen->printerName().toStdString() : s.PrinterName;
    const TQueueState q = QueueStateOf(name);
    if (!q.Known) return prfNone;  // not a queue of the print system: the job itself tells
    printer = q.Name;
    detail = !q.Message.empty() ? q.Message : q.Reasons == "none" ? std::string() : q.Reasons;
    if (q.Accepting == "false") return prfRejecting;
    if (q.State == std::to_string(IPP_PSTATE_STOPPED)) return prfStopped;
    return prfNone;
  }

  bool MakesCopies(const TPrintSettings& s) override {
    if (const QPrinter* chosen = DialogPrinter(s)) return SystemMakesCopies(*chosen, s);
    return SystemMakesCopies(*MakeConfiguredPrinter(s), s);
  }

  bool BothSides(const TPrintSettings& s) override {
    if (const QPrinter* chosen = DialogPrinter(s)) return chosen->duplex() != QPrinter::DuplexNone;
    return false;
  }

  TPrintRefusal JobRefusal(std::string& detail) override {
    detail = sendError_;
    return sent_ ? prfNone : prfNotSent;
  }

  bool BeginJob(const TPrintSettings& s) override {
    sent_ = true;
    sendError_.clear();
    queue_.clear();
    title_ = s.Title;
    if (QPrinter* chosen = DialogPrinter(s)) {
      printer_ = static_cast<TQtPrintSetup*>(s.DialogSetup.get())->Printer;
      chosen->setDocName(QString::fromStdString(s.Title));
      LeavePageChoiceToProgram(*chosen, s);
      UsePrintersOwnMargins(*chosen);
    } else {
      printer_ = std::make_shared<QPrinter>(QPrinter::HighResolution);
      Configure(*printer_, s);
      LeavePageChoiceToProgram(*printer_, s);
    }
    // The print system's newest job before this one: the job sent is a newer one of its title.
    if (printer_->outputFormat() == QPrinter::NativeFormat) {
      queue_ = printer_->printerName().toStdString();
      jobsBefore_ = NewestJob(queue_, title_, false);
    }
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
    if (painter_) {
      // The toolkit hands a printer's finished job to the print system as the painter ends, and
      // keeps the answer to itself: the answer stands as the last one of this thread.
      const bool queued = printer_ && printer_->outputFormat() == QPrinter::NativeFormat && !queue_.empty();
      painter_->end();
      // The toolkit keeps the print system's answer to itself, and its own calls after sending
      // leave other errors behind (a failure of the machine's own, which says nothing of the
      // job): the job was sent when the queue holds it.
      const ipp_status_t status = cupsLastError();
      const std::string why = cupsLastErrorString() ? cupsLastErrorString() : "";
      if (queued && NewestJob(queue_, title_, true) <= jobsBefore_) {
        sent_ = false;
        // What the print system says of its queue, else its own answer.
        const TQueueState q = QueueStateOf(queue_);
        if (!q.Message.empty())
          sendError_ = q.Message;
        else if (status > IPP_STATUS_OK_EVENTS_COMPLETE && status != IPP_STATUS_ERROR_INTERNAL)
          sendError_ = why;
      }
    }
    painter_.reset();
    printer_.reset();
  }

  void AbortJob() override {
    if (printer_) printer_->abort();
    EndJob();
  }

 private:
  std::shared_ptr<QPrinter> printer_;
  std::unique_ptr<QPainter> painter_;
  bool first_ = true;
  bool sent_ = true;
  std::string sendError_;
  std::string queue_, title_;  // the job's queue (empty for a file) and title
  int jobsBefore_ = 0;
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

QPageLayout PageLayoutOf(const TPrintSettings& s) {
  Integer w = s.PaperWidth, h = s.PaperHeight;
  if (const TPaperInfo* paper = FindPaper(s.PaperCode)) {
    w = paper->Width;
    h = paper->Height;
  }
  const QPageSize size = w > 0 && h > 0 ? QPageSize(QSizeF(w / 10.0, h / 10.0), QPageSize::Millimeter)
                                        : QPageSize(QPageSize::A4);
  return QPageLayout(size, s.Orientation == poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF());
}

std::unique_ptr<QPrinter> MakeConfiguredPrinter(const TPrintSettings& s) {
  auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
  Configure(*p, s);
  return p;
}

void InstallQtPrintBackend() {
  SetPrintBackend(std::make_shared<TQtPrintBackend>());
  SetFileOpener(
      [](const std::string& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
      },
      DesktopShowsFile);
}

}  // namespace kx
