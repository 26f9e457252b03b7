// Real implementations of the desktop services over Qt: dialogs and message boxes, beep,
// clipboard, drag and drop, links, screen grab and the single-instance lock.
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDrag>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QPageRanges>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSocketNotifier>
#include <QThread>
#include <QUrl>
#include <QWidget>
#include <cstring>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/graphics/Printer.h"
#include "platform/qt/QtControlsBackend.h"
#include "platform/qt/QtPrintSetup.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QWidget* ActiveWindowWidget() {
  if (QWidget* w = QApplication::activeWindow()) return w;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// MIME mapping

const char kPrivatePrefix[] = "application/x-kx-";
const char kAnsiTextMime[] = "application/x-kx-cf-text";

QString PrivateMime(const std::string& name) {
  return QString::fromLatin1(kPrivatePrefix) + QString::fromLatin1(QUrl::toPercentEncoding(Q(name)));
}

std::string WideBytesFromQString(const QString& s) {
  std::string bytes;
  for (QChar c : s) {
    bytes.push_back(char(c.unicode() & 0xFF));
    bytes.push_back(char(c.unicode() >> 8));
  }
  bytes.append(2, '\0');
  return bytes;
}

QString QStringFromWideBytes(const std::string& bytes) {
  QString s;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = char16_t(Byte(bytes[i]) | (Byte(bytes[i + 1]) << 8));
    if (c == 0) break;
    s.append(QChar(c));
  }
  return s;
}

std::string CutAtZero(const std::string& bytes) {
  size_t z = bytes.find('\0');
  return z == std::string::npos ? bytes : bytes.substr(0, z);
}

// A DIB (header and bits) as a BMP file and back: the 14-byte file header is the difference.
QImage DibToImage(const std::string& dib) {
  std::string file;
  if (!DibToBmpFile(dib, file)) return QImage();
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(file.data()), int(file.size()), "BMP");
  return image;
}

std::string ImageToDib(const QImage& image) {
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  if (file.size() <= 14) return std::string();
  return std::string(file.constData() + 14, size_t(file.size() - 14));
}

}  // namespace

void DataToMime(const std::map<Word, std::string>& data, const std::vector<std::string>& files,
                QMimeData& mime) {
  for (auto& [format, bytes] : data) {
    switch (format) {
      case CF_UNICODETEXT:
        mime.setText(QStringFromWideBytes(bytes));
        break;
      case CF_TEXT:
        mime.setData(kAnsiTextMime, QByteArray::fromStdString(CutAtZero(bytes)));
        if (!data.count(CF_UNICODETEXT)) {
          WideString w = AnsiToWide(CutAtZero(bytes));
          mime.setText(QString::fromUtf16(w.data(), qsizetype(w.size())));
        }
        break;
      case CF_BITMAP:
      case CF_DIB:
        mime.setImageData(DibToImage(bytes));
        break;
      default: {
        std::string name = GetClipboardFormatName(format);
        if (name.empty()) break;
        mime.setData(PrivateMime(name), QByteArray::fromStdString(bytes));
        if (name == "Rich Text Format") mime.setData("text/rtf", QByteArray::fromStdString(bytes));
        break;
      }
    }
  }
  if (!files.empty()) {
    QList<QUrl> urls;
    for (auto& f : files) urls.push_back(QUrl::fromLocalFile(Q(f)));
    mime.setUrls(urls);
  }
}

namespace {
// Reads of MIME data by the program itself, under way.
Integer localReads = 0;

// What became of the data of the drag that runs from here: another program read it (its drop
// took the data), or one of the program's editors took the drop.
struct TDragWatch {
  bool ReadOutside = false;
  bool EditorTook = false;
};
std::shared_ptr<TDragWatch> runningDrag;
}  // namespace

void NoteLocalDropTaken() {
  if (runningDrag) runningDrag->EditorTook = true;
}

TDataObject MimeToDataObject(const QMimeData& mime) {
  struct LocalRead {
    LocalRead() { ++localReads; }
    ~LocalRead() { --localReads; }
  } local;
  TDataObject d;
  bool hasAnsi = mime.hasFormat(kAnsiTextMime);
  if (hasAnsi) {
    std::string ansi = mime.data(kAnsiTextMime).toStdString();
    d.Data[CF_TEXT] = ansi + '\0';
  }
  // A drag or copy of files offers their addresses as text besides the list; the files are the
  // data then, as they are for the system's own file lists, which carry no text.
  bool onlyFiles = mime.hasUrls() && !mime.urls().isEmpty();
  for (const QUrl& u : mime.urls()) onlyFiles = onlyFiles && u.isLocalFile();
  if (mime.hasText() && !onlyFiles) {
    QString text = mime.text();
    d.Data[CF_UNICODETEXT] = WideBytesFromQString(text);
    if (!hasAnsi) {
      WideString w(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
      d.Data[CF_TEXT] = WideToAnsi(w) + '\0';
    }
  }
  if (mime.hasImage()) {
    QImage image = qvariant_cast<QImage>(mime.imageData());
    if (!image.isNull()) {
      std::string dib = ImageToDib(image);
      d.Data[CF_DIB] = dib;
      d.Data[CF_BITMAP] = dib;
    }
  }
  const QString prefix = QString::fromLatin1(kPrivatePrefix);
  for (const QString& f : mime.formats()) {
    if (!f.startsWith(prefix) || f == QLatin1String(kAnsiTextMime)) continue;
    std::string name = QString::fromUtf8(QByteArray::fromPercentEncoding(f.mid(prefix.size()).toLatin1())).toStdString();
    Word format = RegisterClipboardFormat(name);
    if (format) d.Data[format] = mime.data(f).toStdString();
  }
  // Another program's HTML, which it may offer without a text form.
  if (mime.hasFormat(QStringLiteral("text/html")))
    if (Word html = RegisterClipboardFormat("HTML Format"))
      d.Data[html] = mime.data(QStringLiteral("text/html")).toStdString();
  Word rtf = RegisterClipboardFormat("Rich Text Format");
  if (!d.Data.count(rtf)) {
    for (const char* type : {"text/rtf", "application/rtf"}) {
      if (mime.hasFormat(type)) {
        d.Data[rtf] = mime.data(type).toStdString();
        break;
      }
    }
  }
  if (mime.hasUrls()) {
    // Local files are the file list (text/uri-list); the first other address is the "URL"
    // format, an ANSI string with its terminating zero.
    for (const QUrl& u : mime.urls()) {
      if (u.isLocalFile()) {
        d.Files.push_back(u.toLocalFile().toStdString());
      } else if (Word url = RegisterClipboardFormat("URL"); url && !d.Data.count(url)) {
        const QString text = u.toString(QUrl::FullyEncoded);
        d.Data[url] = text.toStdString() + '\0';
      }
    }
  }
  return d;
}

Integer QtActionsToEffects(Qt::DropActions actions) {
  Integer e = DROPEFFECT_NONE;
  if (actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

Qt::DropAction EffectToQtAction(Integer effect) {
  if (effect & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (effect & DROPEFFECT_COPY) return Qt::CopyAction;
  if (effect & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

Qt::DropActions EffectsToQtActions(Integer effects) {
  Qt::DropActions a;
  if (effects & DROPEFFECT_COPY) a |= Qt::CopyAction;
  if (effects & DROPEFFECT_MOVE) a |= Qt::MoveAction;
  if (effects & DROPEFFECT_LINK) a |= Qt::LinkAction;
  return a;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Clipboard

// The names of the targets another program offers its X selection under (its "TARGETS", a list
// of atoms); none for the program's own data, or off X.
std::vector<std::string> SelectionTargets(const QMimeData& mime) {
  std::vector<std::string> names;
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c || !mime.formats().contains(QStringLiteral("TARGETS"))) return names;
  const QByteArray atoms = mime.data(QStringLiteral("TARGETS"));
  for (qsizetype i = 0; i + 4 <= atoms.size() && names.size() < 256; i += 4) {
    xcb_atom_t atom;
    std::memcpy(&atom, atoms.constData() + i, 4);
    xcb_get_atom_name_reply_t* r = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
    if (!r) continue;
    names.emplace_back(xcb_get_atom_name_name(r), size_t(xcb_get_atom_name_name_length(r)));
    free(r);
  }
  return names;
}

// Text offered only as "STRING" or "TEXT", which the toolkit reads as Latin-1 bytes; a target
// with a charset ("UTF8_STRING", "text/plain" and its charset forms) is read by that.
bool SelectionTextWithoutCharset(const QMimeData& mime) {
  bool bytes = false;
  for (const std::string& t : SelectionTargets(mime)) {
    if (t == "UTF8_STRING" || t.compare(0, 10, "text/plain") == 0) return false;
    bytes = bytes || t == "STRING" || t == "TEXT";
  }
  return bytes;
}

class TQtClipboardService : public TClipboardService {
 public:
  std::vector<Word> Formats() override { return Current().Formats(); }
  bool HasFormat(Word format) override { return Current().HasFormat(format); }
  bool GetData(Word format, std::string& bytes) override { return Current().GetData(format, bytes); }
  bool TextWithoutCharset() override {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && SelectionTextWithoutCharset(*mime);
  }
  void SetContent(const std::map<Word, std::string>& content) override {
    auto* mime = new QMimeData();
    DataToMime(content, {}, *mime);
    QGuiApplication::clipboard()->setMimeData(mime);
  }

 private:
  TDataObject Current() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime ? MimeToDataObject(*mime) : TDataObject();
  }
};

// ---------------------------------------------------------------------------------------------
// Drag source

// The data of a drag, noting when a target takes any of it: a target that refuses the drop
// after accepting the drag over it never asks, while the desktop may still report the last
// action it offered. The program's own reads do not count (its windows read the data while the
// drag passes over them); its editors' drops say so through NoteLocalDropTaken.
// How long a move waits for its target to take the data.
constexpr qint64 kMoveTakenTimeoutMs = 3000;

class TWatchedMimeData : public QMimeData {
 public:
  explicit TWatchedMimeData(std::shared_ptr<TDragWatch> watch) : watch_(std::move(watch)) {}

 protected:
  QVariant retrieveData(const QString& type, QMetaType metaType) const override {
    if (localReads == 0) watch_->ReadOutside = true;
    return QMimeData::retrieveData(type, metaType);
  }

 private:
  std::shared_ptr<TDragWatch> watch_;
};

class TQtDragDropService : public TDragDropService {
 public:
  Integer DoDragDrop(const TDataObject& data, Integer allowedEffects) override {
    QWidget* source = QApplication::focusWidget();
    if (!source) source = ActiveWindowWidget();
    // A drag runs only while the button that started it is held: a press already released
    // would leave the desktop's drag waiting for the next click.
    if (!source || !(QGuiApplication::mouseButtons() & Qt::LeftButton)) return DROPEFFECT_NONE;
    // The drag belongs to the source's window, not to the source: its loop may free the control
    // it started from (a cell's editor, closed by a drop in the body), and the toolkit's drag
    // must outlive its loop.
    auto* drag = new QDrag(source->window());
    auto watch = std::make_shared<TDragWatch>();
    auto* mime = new TWatchedMimeData(watch);
    DataToMime(data.Data, data.Files, *mime);
    drag->setMimeData(mime);
    runningDrag = watch;
    const Qt::DropAction a = drag->exec(EffectsToQtActions(allowedEffects));
    // A drop in one of the program's own windows has a target here; another program's has none.
    const bool local = drag->target() != nullptr;
    // The drag ends with the drop; another program asks for the data after that. A move counts
    // only once that target has taken the data: a target that refuses the drop never asks, and
    // the source must then keep what it would delete.
    if (a == Qt::MoveAction && !local) {
      QElapsedTimer waited;
      waited.start();
      while (!watch->ReadOutside && waited.elapsed() < kMoveTakenTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    runningDrag.reset();
    const Integer effect = QtActionsToEffects(a) & allowedEffects;
    // In the program only its editors take the data, and an editor's move is its own (it deletes
    // the source in the step of its drop): any other window of the program took a copy at most.
    if (local && !watch->EditorTook && effect != DROPEFFECT_NONE) return allowedEffects & DROPEFFECT_COPY;
    if (!local && a == Qt::MoveAction && !watch->ReadOutside) return DROPEFFECT_NONE;
    return effect;
  }
};

class TQtBeepService : public TBeepService {
 public:
  void Beep(Cardinal) override { QApplication::beep(); }
};

class TQtLinkService : public TLinkService {
 public:
  bool Open(const std::string& url) override {
    return QDesktopServices::openUrl(QUrl(Q(url), QUrl::StrictMode));
  }
};

class TQtScreenGrabService : public TScreenGrabService {
 public:
  bool Grab(const TRect& r, TScreenImage& image) override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s || r.Width() <= 0 || r.Height() <= 0) return false;
    QImage img = s->grabWindow(0, r.Left, r.Top, r.Width(), r.Height()).toImage();
    if (img.isNull()) return false;
    img = img.convertToFormat(QImage::Format_ARGB32);
    image.Width = img.width();
    image.Height = img.height();
    image.Pixels.resize(size_t(image.Width) * size_t(image.Height));
    for (Integer y = 0; y < image.Height; ++y) {
      const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
      std::copy(line, line + image.Width, image.Pixels.begin() + ptrdiff_t(y) * image.Width);
    }
    return true;
  }
};

// ---------------------------------------------------------------------------------------------
// Single instance

class TQtSingleInstanceService : public TSingleInstanceService {
 public:
  ~TQtSingleInstanceService() override {
    notifier_.reset();
    if (listenFd_ >= 0) {
      ::close(listenFd_);
      ::unlink(socketPath_.c_str());
    }
  }

  bool Claim(const std::string& windowClass, std::function<void()> onActivate) override {
    std::string name = "kx-" + windowClass + "-" + std::to_string(::getuid());
    lock_ = std::make_unique<QLockFile>(QDir::temp().filePath(Q(name + ".lock")));
    lock_->setStaleLockTime(0);  // stale only when the holding process is gone
    socketPath_ = QDir::temp().filePath(Q(name + ".socket")).toStdString();
    if (lock_->tryLock(0)) {
      Listen(std::move(onActivate));
      return true;
    }
    // Another process holds the class: ask it to come forward. It may still be starting up, so
    // the connection is tried for a few seconds.
    for (int attempt = 0; attempt < 30; ++attempt) {
      if (SendShow()) return false;
      QThread::msleep(100);
    }
    return false;
  }

 private:
  bool Address(sockaddr_un& addr) const {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (socketPath_.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, socketPath_.c_str(), socketPath_.size() + 1);
    return true;
  }

  void Listen(std::function<void()> onActivate) {
    sockaddr_un addr;
    if (!Address(addr)) return;
    ::unlink(socketPath_.c_str());  // left by a process that ended without cleaning up
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 4) != 0) {
      ::close(fd);
      return;
    }
    listenFd_ = fd;
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [fd, onActivate] {
      int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      timeval tv{1, 0};
      ::setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
      char buf[16] = {};
      ssize_t n = ::recv(client, buf, sizeof buf - 1, 0);
      ::close(client);
      if (n >= 4 && std::memcmp(buf, "show", 4) == 0) SafeCall(onActivate);
    });
  }

  bool SendShow() const {
    sockaddr_un addr;
    if (!Address(addr)) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              ::send(fd, "show\n", 5, MSG_NOSIGNAL) == 5;
    ::close(fd);
    return ok;
  }

  std::unique_ptr<QLockFile> lock_;
  std::string socketPath_;
  int listenFd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

// ---------------------------------------------------------------------------------------------
// Dialogs

QMessageBox::Icon IconOf(Cardinal flags) {
  switch (flags & 0xF0) {
    case MB_ICONSTOP: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONWARNING: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

struct ButtonAnswer {
  QMessageBox::StandardButton Button;
  Integer Answer;
};

Integer RunMessageBox(const std::string& text, const std::string& caption, QMessageBox::Icon icon,
                      const std::vector<ButtonAnswer>& buttons, Integer defaultIndex, Integer cancel) {
  QMessageBox box(icon, Q(caption), Q(text), QMessageBox::NoButton, ActiveWindowWidget());
  for (auto& b : buttons) box.addButton(b.Button);
  if (defaultIndex >= 0 && size_t(defaultIndex) < buttons.size())
    box.setDefaultButton(buttons[size_t(defaultIndex)].Button);
  // The text stays readable while the box shows, and goes with it on every path.
  struct TShown {
    std::string before = ShownMessage();
    explicit TShown(const std::string& t) { SetShownMessage(t); }
    ~TShown() { SetShownMessage(before); }
  } shown(text);
  box.exec();
  auto clicked = box.standardButton(box.clickedButton());
  for (auto& b : buttons)
    if (b.Button == clicked) return b.Answer;
  return cancel;
}

QString QtFilter(const TOpenDialog& d, QString* selected) {
  QStringList list;
  auto pairs = d.FilterPairs();
  for (size_t i = 0; i < pairs.size(); ++i) {
    QString patterns = Q(pairs[i].second).replace(';', ' ');
    QString entry = Q(pairs[i].first);
    if (!entry.contains('(')) entry += QStringLiteral(" (%1)").arg(patterns);
    else entry = entry.left(entry.indexOf('(')).trimmed() + QStringLiteral(" (%1)").arg(patterns);
    list << entry;
    if (Integer(i) + 1 == d.FilterIndex) *selected = entry;
  }
  return list.join(QStringLiteral(";;"));
}

// The search texts of the find and replace dialogs: UTF-16 both ways, every letter as typed.
QString FromWide(const WideString& text) { return QString::fromStdU16String(text); }
WideString ToWide(const QString& text) { return text.toStdU16String(); }

// The standard find and replace dialogs: the search text (and the replacement), whole words and
// case (unless the dialog's options hide them), the direction when finding, and the buttons.
class KxFindDialog : public QDialog {
 public:
  explicit KxFindDialog(TFindDialog& d) : QDialog(ActiveWindowWidget()), dialog_(d) {
    const bool replacing = d.Kind == dkReplace;
    setWindowTitle(d.Title.empty() ? (replacing ? QStringLiteral("替换") : QStringLiteral("查找"))
                                   : Q(d.Title));
    auto* grid = new QGridLayout(this);
    find_ = new QLineEdit(FromWide(d.FindText), this);
    grid->addWidget(new QLabel(QStringLiteral("查找内容:"), this), 0, 0);
    grid->addWidget(find_, 0, 1);
    auto* next = new QPushButton(QStringLiteral("查找下一个"), this);
    next->setDefault(true);
    grid->addWidget(next, 0, 2);
    connect(next, &QPushButton::clicked, this, [this] {
      TakeOptions();
      dialog_.FindText = given_ = ToWide(find_->text());
      dialog_.DoFind();
    });
    Integer row = 1;
    QPushButton *one = nullptr, *all = nullptr;
    if (replacing) {
      auto& r = static_cast<TReplaceDialog&>(d);
      replace_ = new QLineEdit(FromWide(r.ReplaceText), this);
      grid->addWidget(new QLabel(QStringLiteral("替换为:"), this), 1, 0);
      grid->addWidget(replace_, 1, 1);
      one = new QPushButton(QStringLiteral("替换"), this);
      all = new QPushButton(QStringLiteral("全部替换"), this);
      grid->addWidget(one, 1, 2);
      grid->addWidget(all, 2, 2);
      auto run = [this, &r](bool everything) {
        TakeOptions();
        r.FindText = given_ = ToWide(find_->text());
        r.ReplaceText = ToWide(replace_->text());
        r.DoReplace(everything);
      };
      connect(one, &QPushButton::clicked, this, [run] { run(false); });
      connect(all, &QPushButton::clicked, this, [run] { run(true); });
      row = 2;
    }
    auto* options = new QHBoxLayout;
    wholeWord_ = AddOption(*options, QStringLiteral("全字匹配"), frWholeWord, frHideWholeWord,
                           frDisableWholeWord);
    matchCase_ = AddOption(*options, QStringLiteral("区分大小写"), frMatchCase, frHideMatchCase,
                           frDisableMatchCase);
    if (!replacing && !(d.Options & frHideUpDown)) {
      up_ = new QRadioButton(QStringLiteral("向上"), this);
      auto* down = new QRadioButton(QStringLiteral("向下"), this);
      (d.Options & frDown ? down : up_)->setChecked(true);
      for (QRadioButton* b : {up_, down}) {
        b->setEnabled(!(d.Options & frDisableUpDown));
        options->addWidget(b);
      }
    }
    grid->addLayout(options, row, 0, 1, 2);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    grid->addWidget(cancel, row + 1, 2);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    if (replacing) {
      // Tab goes from the search text to the replacement, then over the options to the buttons,
      // so that "text, Tab, text" fills both boxes.
      QWidget* const order[] = {find_, replace_, wholeWord_, matchCase_, next, one, all, cancel};
      QWidget* previous = nullptr;
      for (QWidget* w : order) {
        if (!w) continue;
        if (previous) setTabOrder(previous, w);
        previous = w;
      }
    }
    setAttribute(Qt::WA_DeleteOnClose);
    connect(this, &QDialog::finished, this, [this] {
      if (!forgotten_) dialog_.CloseDialog();
    });
    given_ = d.FindText;
    // The keys go to the search text, selected so that typing replaces it.
    find_->selectAll();
    find_->setFocus(Qt::OtherFocusReason);
    for (QWidget* w : findChildren<QWidget*>()) w->installEventFilter(this);
  }

  // Asked again while it shows: it comes to the front with the keys in its search text, which
  // takes a text the program gave the dialog since (the selection's), not the one it took last.
  void Bring() {
    if (dialog_.FindText != given_) {
      given_ = dialog_.FindText;
      find_->setText(FromWide(given_));
    }
    show();
    raise();
    activateWindow();
    find_->selectAll();
    find_->setFocus(Qt::OtherFocusReason);
  }
  // Its object is going: the dialog closes without a word to it.
  void Forget() {
    forgotten_ = true;
    close();
  }

 protected:
  // Alt and a menu's letter opens that menu of the main window, as it does there, and is not
  // typed into the search text (a line edit takes Alt and a letter as the letter).
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && OpensMainMenu(*static_cast<QKeyEvent*>(event))) return true;
    return QDialog::eventFilter(watched, event);
  }

 private:
  static bool OpensMainMenu(const QKeyEvent& e) {
    const Qt::KeyboardModifiers mods =
        e.modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier | Qt::ShiftModifier);
    if (mods != Qt::AltModifier || e.key() < Qt::Key_A || e.key() > Qt::Key_Z) return false;
    TForm* form = Application ? Application->GetMainForm() : nullptr;
    TMainMenu* menu = form ? form->GetMenu() : nullptr;
    return menu && menu->IsShortCut(Word('A' + (e.key() - Qt::Key_A)), ssAlt);
  }

  QCheckBox* AddOption(QHBoxLayout& row, const QString& text, TFindOptions option, TFindOptions hide,
                       TFindOptions disable) {
    if (dialog_.Options & hide) return nullptr;
    auto* box = new QCheckBox(text, this);
    box->setChecked(dialog_.Options & option);
    box->setEnabled(!(dialog_.Options & disable));
    row.addWidget(box);
    return box;
  }
  // The person's choices go into the dialog's options before each action.
  void TakeOptions() {
    auto set = [this](TFindOptions option, bool on) {
      dialog_.Options = on ? (dialog_.Options | option) : (dialog_.Options & ~option);
    };
    if (wholeWord_) set(frWholeWord, wholeWord_->isChecked());
    if (matchCase_) set(frMatchCase, matchCase_->isChecked());
    if (up_) set(frDown, !up_->isChecked());
  }

  TFindDialog& dialog_;
  bool forgotten_ = false;
  // The search text last given to the dialog or taken from it.
  WideString given_;
  QLineEdit* find_ = nullptr;
  QLineEdit* replace_ = nullptr;
  QCheckBox* wholeWord_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QRadioButton* up_ = nullptr;
};

// The printer's properties dialog that the print dialog opens ("属性") shows the paper of the
// print system's default for the printer, and the print dialog takes its paper from it when it
// closes. The job's own paper and orientation are put into it when it first shows; when it never
// showed, the job keeps its own page.
class TPrintPropertiesPage : public QObject {
 public:
  explicit TPrintPropertiesPage(const QPageLayout& layout) : layout_(layout) {}
  bool Shown() const { return shown_; }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && !shown_ && watched->inherits("QPrintPropertiesDialog")) {
      shown_ = true;
      Select(*static_cast<QWidget*>(watched));
    }
    return false;
  }

 private:
  void Select(QWidget& dialog) {
    if (auto* sizes = dialog.findChild<QComboBox*>(QStringLiteral("pageSizeCombo"))) {
      const QPageSize wanted = layout_.pageSize();
      for (int i = 0; i < sizes->count(); ++i) {
        const QVariant data = sizes->itemData(i);
        const QPageSize size = data.canConvert<QPageSize>() ? data.value<QPageSize>() : QPageSize();
        if ((size.isValid() && size.isEquivalentTo(wanted)) || sizes->itemText(i) == wanted.name()) {
          sizes->setCurrentIndex(i);
          break;
        }
      }
    }
    const char* turn = layout_.orientation() == QPageLayout::Landscape ? "landscape" : "portrait";
    if (auto* button = dialog.findChild<QRadioButton*>(QLatin1String(turn))) button->click();
  }

  QPageLayout layout_;
  bool shown_ = false;
};

// The print dialog on the printer the job will run on: what the person chooses there stays on
// that printer, which the print settings then carry to the job.
bool ExecutePrintDialog(TPrintDialog& p, QWidget* parent) {
  TPrintSettings& settings = Printer().Settings;
  auto setup = std::make_shared<TQtPrintSetup>();
  setup->Printer = MakeConfiguredPrinter(settings);
  QPrinter& printer = *setup->Printer;
  const QPageLayout page = PageLayoutOf(settings);
  QPrintDialog pd(&printer, parent);
  if (p.MaxPage > 0) pd.setMinMax(p.MinPage, p.MaxPage);
  if (p.FromPage > 0) pd.setFromTo(p.FromPage, p.ToPage);
  TPrintPropertiesPage properties(page);
  qApp->installEventFilter(&properties);
  const bool accepted = pd.exec() == QDialog::Accepted;
  qApp->removeEventFilter(&properties);
  if (!accepted) return false;
  if (!properties.Shown()) {
    printer.setPageSize(page.pageSize());
    printer.setPageOrientation(page.orientation());
  }
  p.Copies = printer.copyCount();
  p.Collate = printer.collateCopies();
  p.FromPage = printer.fromPage();
  p.ToPage = printer.toPage();
  p.PrintRange = printer.printRange() == QPrinter::PageRange   ? prPageNums
                 : printer.printRange() == QPrinter::Selection ? prSelection
                                                               : prAllPages;
  p.PageRanges.clear();
  if (p.PrintRange == prPageNums)
    for (const QPageRanges::Range& r : printer.pageRanges().toRangeList())
      p.PageRanges.emplace_back(r.from, r.to);
  // The dialog keeps the page set as an option for the print system; the combo box says which
  // the person chose (all, odd, even pages, in this order).
  p.PageSet = TPrintDialog::psAllPages;
  if (auto* set = pd.findChild<QComboBox*>(QStringLiteral("pageSetCombo")))
    if (set->isEnabled() && set->currentIndex() > 0 && set->currentIndex() <= 2)
      p.PageSet = set->currentIndex() == 1 ? TPrintDialog::psOddPages : TPrintDialog::psEvenPages;
  p.Reverse = printer.pageOrder() == QPrinter::LastPageFirst;
  p.PrintToFile = printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty();
  p.FileName = p.PrintToFile ? printer.outputFileName().toStdString() : std::string();
  p.PrinterName = p.PrintToFile ? std::string() : printer.printerName().toStdString();
  settings.DialogSetup = std::move(setup);
  return true;
}

class TQtDialogService : public TDialogService {
 public:
  Integer MessageBox(const std::string& text, const std::string& caption, Cardinal flags) override {
    using B = QMessageBox;
    std::vector<ButtonAnswer> buttons;
    Integer cancel = IDCANCEL;
    switch (flags & 0xF) {
      case MB_OKCANCEL: buttons = {{B::Ok, IDOK}, {B::Cancel, IDCANCEL}}; break;
      case MB_ABORTRETRYIGNORE:
        buttons = {{B::Abort, IDABORT}, {B::Retry, IDRETRY}, {B::Ignore, IDIGNORE}};
        cancel = IDABORT;
        break;
      case MB_YESNOCANCEL: buttons = {{B::Yes, IDYES}, {B::No, IDNO}, {B::Cancel, IDCANCEL}}; break;
      case MB_YESNO:
        buttons = {{B::Yes, IDYES}, {B::No, IDNO}};
        cancel = IDNO;
        break;
      case MB_RETRYCANCEL: buttons = {{B::Retry, IDRETRY}, {B::Cancel, IDCANCEL}}; break;
      default:
        buttons = {{B::Ok, IDOK}};
        cancel = IDOK;
        break;
    }
    Integer def = (flags & MB_DEFBUTTON3) ? 2 : (flags & MB_DEFBUTTON2) ? 1 : 0;
    return RunMessageBox(text, caption, IconOf(flags), buttons, def, cancel);
  }

  Integer MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons set) override {
    using B = QMessageBox;
    static const struct {
      TMsgDlgButtons Bit;
      B::StandardButton Button;
      Integer Answer;
    } all[] = {{mbYes, B::Yes, mrYes},       {mbNo, B::No, mrNo},
               {mbOK, B::Ok, mrOk},          {mbCancel, B::Cancel, mrCancel},
               {mbAbort, B::Abort, mrAbort}, {mbRetry, B::Retry, mrRetry},
               {mbIgnore, B::Ignore, mrIgnore}, {mbAll, B::YesToAll, mrAll},
               {mbNoToAll, B::NoToAll, mrNoToAll}, {mbYesToAll, B::YesToAll, mrYesToAll}};
    std::vector<ButtonAnswer> buttons;
    for (auto& b : all)
      if (set & b.Bit) buttons.push_back({b.Button, b.Answer});
    QMessageBox::Icon icon = type == mtWarning ? B::Warning
                             : type == mtError ? B::Critical
                             : type == mtInformation ? B::Information
                             : type == mtConfirmation ? B::Question
                                                      : B::NoIcon;
    Integer cancel = (set & mbCancel) ? mrCancel : (set & mbNo) ? mrNo : mrOk;
    return RunMessageBox(text, Application ? Application->Title : std::string(), icon, buttons, 0, cancel);
  }

  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    bool ok = false;
    QString v = QInputDialog::getText(ActiveWindowWidget(), Q(caption), Q(prompt), QLineEdit::Normal,
                                      Q(value), &ok);
    if (ok) value = v.toStdString();
    return ok;
  }

  // The form was made modal before it was first shown (TForm::ShowModal).
  Integer RunModal(TForm& form) override {
    QWidget* w = dynamic_cast<QWidget*>(form.Widget());
    while (form.ModalResult == mrNone) {
      if (!Application || Application->Terminated() || !form.GetVisible()) {
        form.ModalResult = mrCancel;
        break;
      }
      Application->HandleMessage();
      if (form.ModalResult != mrNone && !form.CloseQuery()) form.ModalResult = mrNone;
    }
    // The modality ends with the window's showing: the other windows take input again before
    // the form's closing handlers run.
    if (w) w->hide();
    return form.ModalResult;
  }

  bool Execute(TCommonDialog& d) override {
    QWidget* parent = ActiveWindowWidget();
    switch (d.Kind) {
      case dkOpen:
      case dkSave: {
        auto& o = static_cast<TOpenDialog&>(d);
        QString selected;
        QString filter = QtFilter(o, &selected);
        // A starting folder that does not exist leaves the dialog in its default folder (and
        // its last name out of the file name box).
        QString dir = Q(o.FileName);
        if (dir.isEmpty() && QFileInfo(Q(o.InitialDir)).isDir()) dir = Q(o.InitialDir);
        QFileDialog fd(parent, Q(o.Title), dir, filter);
        fd.setAcceptMode(d.Kind == dkSave ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        if (d.Kind == dkOpen)
          fd.setFileMode((o.Options & ofAllowMultiSelect) ? QFileDialog::ExistingFiles
                                                          : QFileDialog::ExistingFile);
        QStringList filters = filter.split(QStringLiteral(";;"));
        // A name typed without an extension gets the one of the file type chosen.
        auto suffixFor = [&o, &filters](const QString& name) {
          return Q(o.DefaultExtFor(Integer(filters.indexOf(name)) + 1));
        };
        fd.setDefaultSuffix(suffixFor(selected));
        QObject::connect(&fd, &QFileDialog::filterSelected, &fd,
                         [&fd, suffixFor](const QString& name) { fd.setDefaultSuffix(suffixFor(name)); });
        if (!(o.Options & ofOverwritePrompt)) fd.setOption(QFileDialog::DontConfirmOverwrite);
        if (!selected.isEmpty()) fd.selectNameFilter(selected);
        if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty()) return false;
        o.Files.clear();
        for (const QString& f : fd.selectedFiles()) o.Files.push_back(f.toStdString());
        o.FileName = o.Files.front();
        Integer index = Integer(filters.indexOf(fd.selectedNameFilter()));
        if (index >= 0) o.FilterIndex = index + 1;
        return true;
      }
      case dkColor: {
        auto& c = static_cast<TColorDialog&>(d);
        QColor initial(int(c.Color & 0xFF), int((c.Color >> 8) & 0xFF), int((c.Color >> 16) & 0xFF));
        QColor chosen = QColorDialog::getColor(initial, parent);
        if (!chosen.isValid()) return false;
        c.Color = Cardinal(chosen.red()) | Cardinal(chosen.green()) << 8 | Cardinal(chosen.blue()) << 16;
        return true;
      }
      case dkFont: {
        auto& f = static_cast<TFontDialog&>(d);
        QFont initial(Q(f.Font.Name), f.Font.Size);
        initial.setBold(f.Font.Style & 1);
        initial.setItalic(f.Font.Style & 2);
        initial.setUnderline(f.Font.Style & 4);
        initial.setStrikeOut(f.Font.Style & 8);
        bool ok = false;
        QFont chosen = QFontDialog::getFont(&ok, initial, parent);
        if (!ok) return false;
        f.Font.Name = chosen.family().toStdString();
        f.Font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : f.Font.Size;
        f.Font.Style = Byte((chosen.bold() ? 1 : 0) | (chosen.italic() ? 2 : 0) |
                            (chosen.underline() ? 4 : 0) | (chosen.strikeOut() ? 8 : 0));
        return true;
      }
      case dkPrint:
        return ExecutePrintDialog(static_cast<TPrintDialog&>(d), parent);
      case dkPrinterSetup: {
        QPrinter printer;
        QPrintDialog pd(&printer, parent);
        return pd.exec() == QDialog::Accepted;
      }
      case dkFind:
      case dkReplace: {
        auto* dialog = new KxFindDialog(static_cast<TFindDialog&>(d));
        shownFinds_[&d] = dialog;
        dialog->show();
        return true;
      }
    }
    return false;
  }

  void Raise(TCommonDialog& d) override {
    auto it = shownFinds_.find(&d);
    if (it != shownFinds_.end() && it->second) it->second->Bring();
    else if (d.Kind == dkFind || d.Kind == dkReplace) Execute(d);
  }

  void Forget(TCommonDialog& d) override {
    auto it = shownFinds_.find(&d);
    if (it == shownFinds_.end()) return;
    QPointer<KxFindDialog> dialog = it->second;
    shownFinds_.erase(it);
    if (dialog) dialog->Forget();
  }

 private:
  // The find and replace dialogs shown, by their objects.
  std::map<TCommonDialog*, QPointer<KxFindDialog>> shownFinds_;
};

}  // namespace

bool IsDragFromHere(const QMimeData* mime) { return dynamic_cast<const TWatchedMimeData*>(mime) != nullptr; }

void InstallQtServices() {
  static TQtDialogService dialogs;
  static TQtBeepService beep;
  static TQtClipboardService clipboard;
  static TQtDragDropService drag;
  static TQtLinkService links;
  static TQtScreenGrabService grab;
  static TQtSingleInstanceService single;
  // The toolkit says when the clipboard changes, also when another program took it. The
  // listeners run after the toolkit's own handling of the change (they read the new content).
  static bool watching = false;
  if (!watching && QGuiApplication::clipboard()) {
    watching = true;
    QClipboard* toolkitClipboard = QGuiApplication::clipboard();
    QObject::connect(
        toolkitClipboard, &QClipboard::dataChanged, toolkitClipboard,
        [] { SafeCall([] { Clipboard().NotifyChanged(); }); }, Qt::QueuedConnection);
  }
  TServices& s = Services();
  s.Dialogs = &dialogs;
  s.Beep = &beep;
  s.Clipboard = &clipboard;
  s.DragDrop = &drag;
  s.Links = &links;
  s.ScreenGrab = &grab;
  s.SingleInstance = &single;
}

}  // namespace kx
