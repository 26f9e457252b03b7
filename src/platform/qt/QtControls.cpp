// The Qt backend of the windowing classes: one frame widget per windowed control (holding the
// menu bar of a form, the window's scroll bars and the client widget that paints and takes the
// mouse and keyboard), the event loop, timers, popup menus and hints. Qt events become the
// framework's messages, delivered at the dispatch boundary.
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QLabel>
#include <QToolBar>
#include <QFontDatabase>
#include <QTimer>
#include <QVariant>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <xcb/xcb.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <vector>

#include "platform/controls/ComCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/StdCtrls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/rtl/CodePage.h"
#include "platform/controls/Menus.h"
#include "platform/qt/Platform.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtControlsBackend.h"
#include "platform/qt/QtGraphicsBackend.h"
#include "platform/qt/QtSurface.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Key and button translation

Word QtKeyToVirtualKey(int key) {
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return Word('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return Word('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return Word(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    case Qt::Key_Asterisk: return VK_MULTIPLY;
    case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Comma: return 0xBC;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Slash: return 0xBF;
    case Qt::Key_Semicolon: return 0xBA;
    case Qt::Key_Equal: return 0xBB;
    case Qt::Key_BracketLeft: return 0xDB;
    case Qt::Key_Backslash: return 0xDC;
    case Qt::Key_BracketRight: return 0xDD;
    case Qt::Key_Apostrophe: return 0xDE;
    case Qt::Key_QuoteLeft: return 0xC0;
    default: return 0;
  }
}

TShiftState QtModifiersToShift(Qt::KeyboardModifiers m) {
  TShiftState s = 0;
  if (m & Qt::ShiftModifier) s |= ssShift;
  if (m & Qt::ControlModifier) s |= ssCtrl;
  if (m & Qt::AltModifier) s |= ssAlt;
  return s;
}

Cardinal QtMouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers m) {
  Cardinal k = 0;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
  if (m & Qt::ShiftModifier) k |= MK_SHIFT;
  if (m & Qt::ControlModifier) k |= MK_CONTROL;
  if (m & Qt::AltModifier) k |= MK_ALT;
  return k;
}

QString MenuText(const TMenuItem& item) {
  QString text = QString::fromStdString(item.GetCaption());
  std::string sc = ShortCutToText(item.GetShortCut());
  if (!sc.empty()) text += QLatin1Char('\t') + QString::fromStdString(sc);
  return text;
}

// Menus open now. A menu bar is not rebuilt while one is open (its actions would go away under
// the person's pointer); the rebuild waits until the menus have closed.
int gOpenMenus = 0;
std::vector<std::function<void()>> gRebuildsAfterClose;
// Menu actions running now. An action that shows a modal dialog runs an event loop inside the
// menu's mouse handler, which goes on with the menu after the action returns: a rebuild there
// would free that menu under its handler, so rebuilds also wait until the action has returned.
int gRunningActions = 0;

bool MenuBarsMayBeRebuilt() { return gOpenMenus == 0 && gRunningActions == 0; }

// The waiting rebuilds, run from the event loop after the present event.
void RunRebuildsAfterClose() {
  if (gRebuildsAfterClose.empty()) return;
  std::vector<std::function<void()>> rebuilds;
  rebuilds.swap(gRebuildsAfterClose);
  QTimer::singleShot(0, [rebuilds] {
    if (!MenuBarsMayBeRebuilt()) {
      gRebuildsAfterClose.insert(gRebuildsAfterClose.end(), rebuilds.begin(), rebuilds.end());
      return;
    }
    for (const auto& r : rebuilds) r();
  });
}

// A menu item chosen from a menu or the menu bar.
void RunMenuAction(TMenuItem* item) {
  ++gRunningActions;
  SafeCall([item] { item->Click(); });
  if (--gRunningActions == 0 && gOpenMenus == 0) RunRebuildsAfterClose();
}

TMenuItem* ActionItem(const QAction* a) {
  return dynamic_cast<TMenuItem*>(static_cast<TComponent*>(a->data().value<void*>()));
}

// Shows the items' present states on an open menu's actions.
void SyncQtMenu(QMenu* menu) {
  for (QAction* a : menu->actions()) {
    TMenuItem* item = ActionItem(a);
    if (!item) continue;
    a->setEnabled(item->GetEnabled());
    a->setVisible(item->GetVisible());
    if (!a->menu()) {
      a->setCheckable(item->GetChecked() || item->GetRadioItem() || item->AutoCheck);
      a->setChecked(item->GetChecked());
    }
  }
}

// Opening a menu runs its item's Click first (the opening event, in which the program sets the
// states of the items), as the framework does for an item with sub-items.
void WireMenuOpening(QMenu* menu, TMenuItem* item) {
  QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, item] {
    ++gOpenMenus;
    SafeCall([item] { item->Click(); });
    SyncQtMenu(menu);
  });
  QObject::connect(menu, &QMenu::aboutToHide, menu, [] {
    if (--gOpenMenus > 0) return;
    // After the chosen action has run.
    RunRebuildsAfterClose();
  });
}

// A menu of the bar closed with Escape leaves the bar in its keyboard mode: the bar has the keys,
// and letters typed next would choose among its menus, though hardly anything shows it. Once the
// menu has closed without another opening, the bar leaves that mode (as a second Escape makes
// it) and the control that has the framework's focus takes the keys back.
void GiveKeysBackFromMenuBar(QMenuBar* bar) {
  if (QApplication::activePopupWidget() || bar->window()->focusWidget() != bar) return;
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(bar, &escape);
  TWinControl* focused = TWinControl::FocusedControl();
  auto* widget = focused ? dynamic_cast<QWidget*>(focused->Widget()) : nullptr;
  if (widget && bar->window()->isAncestorOf(widget)) SafeCall([focused] { focused->SetFocus(); });
}

// Fills a Qt menu from the visible items of a menu item; choosing an item runs its Click.
void FillQtMenu(QMenu* menu, TMenuItem* parent) {
  for (Integer i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->GetVisible()) continue;
    if (item->IsLine()) {
      menu->addSeparator();
      continue;
    }
    if (item->Count() > 0) {
      QMenu* sub = menu->addMenu(MenuText(*item));
      sub->setEnabled(item->GetEnabled());
      sub->menuAction()->setData(QVariant::fromValue<void*>(static_cast<TComponent*>(item)));
      WireMenuOpening(sub, item);
      FillQtMenu(sub, item);
      continue;
    }
    QAction* a = menu->addAction(MenuText(*item));
    a->setData(QVariant::fromValue<void*>(static_cast<TComponent*>(item)));
    a->setEnabled(item->GetEnabled());
    a->setCheckable(item->GetChecked() || item->GetRadioItem() || item->AutoCheck);
    a->setChecked(item->GetChecked());
    QPointer<QAction> guard(a);
    QObject::connect(a, &QAction::triggered, [item] { RunMenuAction(item); });
  }
}

// ---------------------------------------------------------------------------------------------
// Widgets

class KxFrame;

// The client area: paints, and turns mouse, keyboard and input-method events into messages.
class KxClient : public QWidget {
 public:
  KxClient(KxFrame* frame, TWinControl& control);
  TWinControl& Control() { return control_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override { Mouse(e, true, false); }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Mouse(e, true, true); }
  void mouseReleaseEvent(QMouseEvent* e) override { Mouse(e, false, false); }
  void mouseMoveEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void inputMethodEvent(QInputMethodEvent* e) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
  void enterEvent(QEnterEvent*) override { Deliver(CM_MOUSEENTER, 0, 0); }
  void leaveEvent(QEvent*) override { Deliver(CM_MOUSELEAVE, 0, 0); }
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dragMoveEvent(QDragMoveEvent* e) override;
  void dragLeaveEvent(QDragLeaveEvent* e) override;
  void dropEvent(QDropEvent* e) override;
  bool focusNextPrevChild(bool) override { return false; }  // Tab is a key like any other

 public:
  // The backing image as a surface while it has the widget's size.
  TPixelSurface* WindowImage() {
    if (backing_.isNull() || backing_.size() != size()) return nullptr;
    if (!windowSurface_) windowSurface_ = std::make_unique<TQImageSurface>(&backing_);
    return windowSurface_.get();
  }
  // Shows the backing image as it is, without letting the control paint.
  void ShowWindowImage() {
    showOnly_ = true;
    repaint();
    showOnly_ = false;
  }

 private:
  LRESULT Deliver(Cardinal msg, WPARAM w, LPARAM l);
  void Mouse(QMouseEvent* e, bool down, bool dbl);
  bool DeliverToCapture(QMouseEvent* e, Cardinal msg, WPARAM keys);
  TWinControl& control_;
  bool composing_ = false;
  QImage backing_;
  std::unique_ptr<TQImageSurface> windowSurface_;
  bool showOnly_ = false;
};

// The window: menu bar (forms), scroll bars and the client.
class KxFrame : public QWidget, public TWidgetBackend {
 public:
  explicit KxFrame(TWinControl& control);
  ~KxFrame() override;
  KxClient* Client() { return client_; }
  TWinControl& Control() { return control_; }

  void SetParentWidget(TWidgetBackend* parent) override;
  void SetBounds(const TRect& bounds) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override { setEnabled(enabled); }
  void SetCaption(const std::string& caption) override {
    if (isWindow()) setWindowTitle(QString::fromStdString(caption));
    if (sync_) ContentChanged();
  }
  void Invalidate(const TRect* rect) override {
    if (rect)
      client_->update(QRect(rect->Left, rect->Top, rect->Width(), rect->Height()));
    else
      client_->update();
  }
  void Update() override { client_->repaint(); }
  void SetFocus() override {
    QWidget* target = native_ ? native_ : client_;
    const bool had = target->hasFocus();
    target->setFocus(Qt::OtherFocusReason);
    // An edit box that is given the keyboard shows its text selected, so that typing replaces it
    // (the edit's AutoSelect; a click places the caret instead, and never comes this way).
    auto* line = qobject_cast<QLineEdit*>(target);
    auto* edit = dynamic_cast<TCustomEdit*>(&control_);
    if (!had && line && edit && edit->AutoSelect) line->selectAll();
  }
  void SetCursorShape(Integer cursor) override;
  // While a button is held the toolkit already sends every mouse event to the pressed widget;
  // an explicit grab could outlive a lost release, so the capture stays the framework's own.
  void SetMouseCapture(bool) override {}
  TPoint NativeSizeHint() override {
    if (!native_) return TPoint{0, 0};
    const QSize s = native_->sizeHint();
    return Point(s.width(), s.height());
  }
  TPoint ClientOrigin() override {
    QPoint p = client_->mapToGlobal(QPoint(0, 0));
    return Point(p.x(), p.y());
  }
  void SetScrollBar(Integer bar, const TScrollBarView& view) override;
  void ScrollClient(Integer dx, Integer dy, const TRect& rect) override {
    client_->scroll(dx, dy, QRect(rect.Left, rect.Top, rect.Width(), rect.Height()));
  }
  void SetWindowState(TWindowState state) override;
  void SetModal(bool modal) override { setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal); }
  void BringToFront() override {
    raise();
    if (isWindow()) activateWindow();
  }
  void SetMenu(TMainMenu* menu) override;
  Integer MenuBarHeight() override {
    return menuBar_ && menuBar_->isVisibleTo(this) ? menuBar_->sizeHint().height() : 0;
  }
  // The rebuild runs after the present event (an item's Click may be what changed the menu, and
  // its action must outlive the click), and only while no menu is open.
  void MenuChanged() override {
    if (rebuildQueued_) return;
    rebuildQueued_ = true;
    QPointer<KxFrame> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self) self->QueuedRebuild();
    });
  }
  void QueuedRebuild() {
    rebuildQueued_ = false;
    if (!MenuBarsMayBeRebuilt()) {
      QPointer<KxFrame> self(this);
      gRebuildsAfterClose.push_back([self] {
        if (self) self->RebuildMenu();
      });
      return;
    }
    RebuildMenu();
  }
  void OpenMenu(const TMenuItem* item) override {
    if (!menuBar_ || !menuBar_->isVisibleTo(this)) return;
    for (QAction* a : menuBar_->actions()) {
      if (!a->menu() || !a->isVisible() || !a->isEnabled()) continue;
      if (item && a->data().value<void*>() != static_cast<const void*>(item)) continue;
      menuBar_->setActiveAction(a);
      return;
    }
  }
  void SetAcceptDrops(bool accept) override { client_->setAcceptDrops(accept); }
  Integer CaptionWidth() override {
    if (auto* push = qobject_cast<QPushButton*>(native_)) {
      if (push->text().isEmpty()) return 0;
      // The caption and the style's margins and frame around it (not its least button width).
      QStyleOptionButton option;
      option.initFrom(push);
      const int margin = push->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, push) +
                         2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, push);
      return push->fontMetrics().horizontalAdvance(push->text()) + margin;
    }
    if (auto* box = qobject_cast<QAbstractButton*>(native_))
      return box->text().isEmpty() ? 0 : box->sizeHint().width();
    return 0;
  }
  // A captioned control grows to show its whole caption in the toolkit's font (the forms were
  // laid out for narrower fonts); it never shrinks below its own width.
  void FitCaption() {
    const Integer need = CaptionWidth();
    if (need > control_.GetWidth())
      control_.SetBounds(control_.GetLeft(), control_.GetTop(), need, control_.GetHeight());
  }
  void SetBorder(Integer width) override {
    border_ = width;
    Layout();
    update();
  }
  void SetLeftScrollBar(bool left) override {
    leftBar_ = left;
    Layout();
  }
  void ContentChanged() override;
  TPixelSurface* WindowImage() override { return client_->WindowImage(); }
  void ShowWindowImage() override { client_->ShowWindowImage(); }
  bool NativeItemRect(const TComponent* item, TRect& rect) override {
    for (QAction* a : itemActions_) {
      if (!a || a->data().value<void*>() != static_cast<const void*>(item)) continue;
      QWidget* host = toolBar_ ? toolBar_->widgetForAction(a) : nullptr;
      QRect r;
      if (host) {
        r = QRect(host->mapToGlobal(QPoint(0, 0)), host->size());
      } else if (menuBar_) {
        const QRect g = menuBar_->actionGeometry(a);
        if (g.isEmpty()) return false;
        r = QRect(menuBar_->mapToGlobal(g.topLeft()), g.size());
      } else {
        return false;
      }
      rect = Bounds(r.x(), r.y(), r.width(), r.height());
      return true;
    }
    return false;
  }

 protected:
  void resizeEvent(QResizeEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void moveEvent(QMoveEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;

 private:
  void Layout();
  void SetWindowKind(Qt::WindowFlags flags);
  void PlaceInWorkArea();
  void RebuildMenu();
  QScrollBar* Bar(Integer bar);
  TWinControl& control_;
  KxClient* client_;
  QMenuBar* menuBar_ = nullptr;
  TMainMenu* menu_ = nullptr;
  bool rebuildQueued_ = false;
  // The actions of the tool buttons or of the menu bar's menus, each with its item as data.
  std::vector<QPointer<QAction>> itemActions_;
  bool toolBarQueued_ = false;
  void RebuildToolBar();
  QScrollBar* bars_[2] = {nullptr, nullptr};
  QStatusBar* status_ = nullptr;  // the view of a TStatusBar
  QWidget* native_ = nullptr;     // the toolkit's own widget showing a standard control
  QRect nativeRect_;              // its place in the client (empty: all of it)
  std::function<void()> sync_;    // shows the control's state in the native widget
  bool syncing_native_ = false;
  void BuildNativeView();
  bool eventFilter(QObject* watched, QEvent* event) override;
  QToolBar* toolBar_ = nullptr;   // the view of a TToolBar
  bool barVisible_[2] = {false, false};
  Integer border_ = 0;
  bool leftBar_ = false;
  bool syncing_ = false;
  TWindowState state_ = wsNormal;
};

// ---------------------------------------------------------------------------------------------
// KxClient

KxClient::KxClient(KxFrame* frame, TWinControl& control) : QWidget(frame), control_(control) {
  setAttribute(Qt::WA_InputMethodEnabled);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
  setAutoFillBackground(false);
}

LRESULT KxClient::Deliver(Cardinal msg, WPARAM w, LPARAM l) {
  return control_.DeliverMessage(msg, w, l);
}

void KxClient::paintEvent(QPaintEvent* e) {
  // The control paints on the backing image through the graphics layer's canvas; the image is
  // then shown, and the caret drawn over it.
  if (backing_.size() != size()) {
    // A new image holds whatever memory it was given: start it in the control's colour, so parts a
    // control leaves unpainted (and that child views let show through) are never noise.
    backing_ = QImage(size(), QImage::Format_ARGB32);
    const TColor c = ColorToRGB(control_.GetColor());
    backing_.fill(QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)));
  }
  QRect r = e->rect();
  TRect area = Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  if (!backing_.isNull() && !showOnly_) {
    TQImageSurface surface(&backing_);
    SafeCall([&] { control_.PaintWindow(surface, area); });
  }
  QPainter p(this);
  p.drawImage(r, backing_, r);
  const TCaretState& caret = CaretState();
  if (control_.HandleAllocated() && caret.Owner == control_.GetHandle() && caret.Visible() &&
      caret.BlinkOn) {
    p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    p.fillRect(QRect(caret.Pos.X, caret.Pos.Y, caret.Width, caret.Height), Qt::white);
  }
}

// The toolkit sends the moves and the release of a press to the widget that was pressed. When
// another window took the mouse capture meanwhile (a cell editor that a press on its host editor
// opened), that window gets them, in its own coordinates, as the window system's capture gives
// them. Presses always go where they land, so a capture that was never released holds nothing.
bool KxClient::DeliverToCapture(QMouseEvent* e, Cardinal msg, WPARAM keys) {
  auto* target = dynamic_cast<TWinControl*>(GetCaptureControl());
  if (!target || target == &control_ || !target->HandleAllocated() || !target->IsShowing())
    return false;
  const QPoint g = e->globalPosition().toPoint();
  const TPoint p = target->ScreenToClient(Point(g.x(), g.y()));
  target->DeliverMessage(msg, keys, MakeLParam(Word(p.X), Word(p.Y)));
  return true;
}

void KxClient::Mouse(QMouseEvent* e, bool down, bool dbl) {
  SetKeyboardShift(QtModifiersToShift(e->modifiers()));
  Cardinal keys = QtMouseKeys(e->buttons(), e->modifiers());
  QPoint p = e->position().toPoint();
  LPARAM l = MakeLParam(Word(p.x()), Word(p.y()));
  Cardinal msg = 0;
  switch (e->button()) {
    case Qt::LeftButton: msg = down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP; break;
    case Qt::RightButton: msg = down ? (dbl ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN) : WM_RBUTTONUP; break;
    case Qt::MiddleButton: msg = down ? (dbl ? WM_MBUTTONDBLCLK : WM_MBUTTONDOWN) : WM_MBUTTONUP; break;
    default: return;
  }
  if (!down && DeliverToCapture(e, msg, keys)) return;
  Deliver(msg, keys, l);
}

void KxClient::mouseMoveEvent(QMouseEvent* e) {
  SetKeyboardShift(QtModifiersToShift(e->modifiers()));
  QPoint p = e->position().toPoint();
  const Cardinal keys = QtMouseKeys(e->buttons(), e->modifiers());
  if (e->buttons() != Qt::NoButton && DeliverToCapture(e, WM_MOUSEMOVE, keys)) return;
  Deliver(WM_MOUSEMOVE, keys, MakeLParam(Word(p.x()), Word(p.y())));
}

void KxClient::wheelEvent(QWheelEvent* e) {
  SetKeyboardShift(QtModifiersToShift(e->modifiers()));
  Integer delta = e->angleDelta().y();
  if (delta == 0) return;
  QPoint g = e->globalPosition().toPoint();
  WPARAM w = WPARAM(Word(QtMouseKeys(e->buttons(), e->modifiers()))) | (WPARAM(Word(SmallInt(delta))) << 16);
  Deliver(WM_MOUSEWHEEL, w, MakeLParam(Word(g.x()), Word(g.y())));
}

// One key press is several messages (the key, then its characters). The handler of one may free
// the control (a menu shortcut that closes the cell editor the key was pressed in): the messages
// after it then go nowhere.
void DeliverKey(TWinControl& control, QKeyEvent* e, bool down) {
  SetKeyboardShift(QtModifiersToShift(e->modifiers()));
  Word vk = QtKeyToVirtualKey(e->key());
  bool alt = (e->modifiers() & Qt::AltModifier) != 0;
  LPARAM keyData = alt ? 0x20000000 : 0;
  if (!down) {
    if (e->isAutoRepeat() || vk == 0) return;
    control.DeliverMessage(alt ? WM_SYSKEYUP : WM_KEYUP, vk, keyData);
    return;
  }
  const TControlGuard guard(control);
  if (vk != 0) control.DeliverMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, keyData);
  // The characters of the key: ASCII (control codes included) as WM_CHAR; other text as a
  // committed input-method string, which reaches the control as the window system's does.
  QString text = e->text();
  if (text.isEmpty() || alt || !guard.Alive()) return;
  bool ascii = true;
  for (QChar c : text)
    if (c.unicode() >= 0x80) ascii = false;
  if (ascii) {
    for (QChar c : text) {
      if (!guard.Alive()) return;
      control.DeliverMessage(WM_CHAR, c.unicode(), keyData);
    }
  } else {
    control.ImeComposition(WideString(), WideString(reinterpret_cast<const char16_t*>(text.utf16()),
                                                    size_t(text.size())));
  }
}

void KxClient::keyPressEvent(QKeyEvent* e) { DeliverKey(control_, e, true); }
void KxClient::keyReleaseEvent(QKeyEvent* e) { DeliverKey(control_, e, false); }

void KxClient::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  if (TWinControl::FocusedControl() != &control_ && control_.CanFocus())
    SafeCall([this] { control_.SetFocus(); });
}

void KxClient::inputMethodEvent(QInputMethodEvent* e) {
  QString pre = e->preeditString();
  QString commit = e->commitString();
  auto wide = [](const QString& s) {
    return WideString(reinterpret_cast<const char16_t*>(s.utf16()), size_t(s.size()));
  };
  e->accept();
  // The start, the text and the end of a composition are three messages: a handler that frees
  // the control takes this widget with it, and the rest go nowhere.
  QPointer<KxClient> self(this);
  if (!composing_ && (!pre.isEmpty() || !commit.isEmpty())) {
    composing_ = true;
    control_.ImeStartComposition();
    if (!self) return;
  }
  if (composing_) control_.ImeComposition(wide(pre), wide(commit));
  if (!self) return;
  if (composing_ && pre.isEmpty()) {
    composing_ = false;
    control_.ImeEndComposition();
  }
}

QVariant KxClient::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImCursorRectangle || query == Qt::ImInputItemClipRectangle) {
    const TCaretState& c = CaretState();
    return QRect(c.Pos.X, c.Pos.Y, std::max(c.Width, 1), c.Height);
  }
  if (query == Qt::ImEnabled) return true;
  return QWidget::inputMethodQuery(query);
}

// ---------------------------------------------------------------------------------------------
// KxFrame

KxFrame::KxFrame(TWinControl& control) : control_(control), client_(new KxClient(this, control)) {
  bool form = dynamic_cast<TForm*>(&control) != nullptr;
  if (form) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(QString::fromStdString(control.GetCaption()));
  }
  setFocusPolicy(Qt::NoFocus);
  client_->show();
  if (dynamic_cast<TStatusBar*>(&control)) {
    status_ = new QStatusBar(client_);
    status_->show();
  } else if (dynamic_cast<TToolBar*>(&control)) {
    toolBar_ = new QToolBar(client_);
    toolBar_->setMovable(false);
    // The bar paints its own background in the toolkit's palette: the style's disabled text is
    // made to be read on that colour (on the window's button face it would not show).
    toolBar_->setAutoFillBackground(true);
    toolBar_->show();
  }
  BuildNativeView();
  if (status_ || toolBar_ || sync_) ContentChanged();
}

void KxFrame::ContentChanged() {
  if (sync_ && !syncing_native_) {
    syncing_native_ = true;
    sync_();
    syncing_native_ = false;
    return;
  }
  if (auto* bar = dynamic_cast<TStatusBar*>(&control_); bar && status_) {
    for (QLabel* l : status_->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
      status_->removeWidget(l);
      delete l;
    }
    status_->setSizeGripEnabled(bar->SizeGrip);
    if (bar->GetSimplePanel() || bar->PanelCount() == 0) {
      status_->showMessage(QString::fromStdString(bar->GetSimpleText()));
      return;
    }
    status_->clearMessage();
    for (Integer i = 0; i < bar->PanelCount(); ++i) {
      const TStatusPanel& p = bar->Panel(i);
      auto* label = new QLabel(QString::fromStdString(p.Text), status_);
      bool last = i + 1 == bar->PanelCount();
      if (!last) label->setFixedWidth(p.Width);
      label->setAlignment(p.Alignment == taCenter ? Qt::AlignCenter
                          : p.Alignment == taRightJustify ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
      status_->addWidget(label, last ? 1 : 0);
    }
    return;
  }
  if (auto* bar = dynamic_cast<TToolBar*>(&control_); bar && toolBar_) {
    // A run of changes (the program sets the states of many buttons at once, or a button's own
    // click changes it) shows once, after the present event.
    if (!toolBarQueued_) {
      toolBarQueued_ = true;
      QPointer<KxFrame> self(this);
      QTimer::singleShot(0, this, [self] {
        if (self) self->RebuildToolBar();
      });
    }
  }
}

void KxFrame::RebuildToolBar() {
  toolBarQueued_ = false;
  if (auto* bar = dynamic_cast<TToolBar*>(&control_); bar && toolBar_) {
    // The same buttons as shown: their states change in place (no flicker, no new layout).
    std::vector<TToolButton*> shown;
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* b = bar->Buttons(i);
      if (b->GetVisible() && b->GetStyle() != tbsSeparator && b->GetStyle() != tbsDivider)
        shown.push_back(b);
    }
    bool same = shown.size() == itemActions_.size();
    for (size_t i = 0; same && i < shown.size(); ++i)
      same = itemActions_[i] && itemActions_[i]->data().value<void*>() ==
                                    static_cast<void*>(static_cast<TComponent*>(shown[i]));
    if (same) {
      for (size_t i = 0; i < shown.size(); ++i) {
        itemActions_[i]->setEnabled(shown[i]->GetEnabled());
        itemActions_[i]->setChecked(shown[i]->GetDown());
      }
      return;
    }
    toolBar_->clear();
    itemActions_.clear();
    toolBar_->setIconSize(QSize(bar->ButtonWidth - 7, bar->ButtonHeight - 6));
    // Other controls on the bar (combo boxes, edits) keep their own places; the buttons start
    // to the right of them.
    Integer lead = 0;
    for (Integer i = 0; i < bar->ControlCount(); ++i) {
      TControl* c = bar->Controls(i);
      if (dynamic_cast<TToolButton*>(c) || !c->GetVisible()) continue;
      lead = std::max(lead, c->GetLeft() + c->GetWidth());
      if (auto* w = dynamic_cast<TWinControl*>(c); w && w->Widget()) w->Widget()->BringToFront();
    }
    if (lead > 0) {
      auto* spacer = new QWidget(toolBar_);
      spacer->setFixedWidth(lead);
      toolBar_->addWidget(spacer);
    }
    for (Integer i = 0; i < bar->ButtonCount(); ++i) {
      TToolButton* b = bar->Buttons(i);
      if (!b->GetVisible()) continue;
      if (b->GetStyle() == tbsSeparator || b->GetStyle() == tbsDivider) {
        toolBar_->addSeparator();
        continue;
      }
      QString text = QString::fromStdString(b->GetCaption());
      if (text.isEmpty()) text = QString::fromStdString(GetShortHint(b->GetHint()));
      QAction* a = toolBar_->addAction(text);
      a->setData(QVariant::fromValue<void*>(static_cast<TComponent*>(b)));
      itemActions_.push_back(a);
      a->setToolTip(QString::fromStdString(GetShortHint(b->GetHint())));
      a->setEnabled(b->GetEnabled());
      a->setCheckable(b->GetStyle() == tbsCheck);
      a->setChecked(b->GetDown());
      QObject::connect(a, &QAction::triggered, toolBar_, [b] { SafeCall([b] { b->Press(); }); });
    }
    toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  }
}

KxFrame::~KxFrame() = default;

void KxFrame::SetParentWidget(TWidgetBackend* parent) {
  auto* p = dynamic_cast<KxFrame*>(parent);
  bool visible = isVisibleTo(parentWidget() ? parentWidget() : this) && !isHidden();
  setParent(p ? p->Client() : nullptr);
  SetBounds(control_.BoundsRect());
  if (visible) show();
}

void KxFrame::SetBounds(const TRect& b) {
  syncing_ = true;
  if (isWindow()) {
    const QSize size(std::max(b.Width(), 1), std::max(b.Height(), 1));
    // A window of a fixed size (a form without a sizing border, once shown) takes the size its
    // program gives it: the toolkit would hold it at the size it was shown with.
    if (minimumSize() == maximumSize() && minimumSize() != size)
      setFixedSize(size);
    else
      resize(size);
    if (state_ == wsNormal) move(b.Left, b.Top);
  } else {
    setGeometry(b.Left, b.Top, b.Width(), b.Height());
  }
  syncing_ = false;
  Layout();
}

// Whether a window manager runs on the display: one that follows the desktop conventions names
// its check window on the root window, and that window names itself. Off X the toolkit's
// platform is taken to have one.
bool WindowManagerRuns() {
  auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* c = x11 ? x11->connection() : nullptr;
  if (!c) return true;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (!screen) return false;
  static const char kName[] = "_NET_SUPPORTING_WM_CHECK";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, sizeof kName - 1, kName), nullptr);
  if (!atom) return false;
  const xcb_atom_t name = atom->atom;
  free(atom);
  if (name == XCB_ATOM_NONE) return false;
  auto checkWindow = [c, name](xcb_window_t of) -> xcb_window_t {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, of, name, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t w = XCB_WINDOW_NONE;
    if (r && r->type == XCB_ATOM_WINDOW && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    free(r);
    return w;
  };
  const xcb_window_t check = checkWindow(screen->root);
  return check != XCB_WINDOW_NONE && checkWindow(check) == check;
}

void KxFrame::SetVisible(bool visible) {
  if (!visible) {
    hide();
    return;
  }
  if (isWindow()) {
    if (dynamic_cast<THintWindow*>(&control_)) {
      // A tooltip window: no frame, never activated, above the other windows.
      const Qt::WindowFlags flags = Qt::ToolTip | Qt::FramelessWindowHint;
      SetWindowKind(flags);
      setAttribute(Qt::WA_ShowWithoutActivating);
      show();
      raise();
      return;
    }
    if (auto* form = dynamic_cast<TForm*>(&control_)) {
      TFormBorderStyle bs = form->GetBorderStyle();
      Qt::WindowFlags flags = Qt::Window;
      if (bs == bsNone) flags |= Qt::FramelessWindowHint;
      if (bs == bsDialog) flags = Qt::Dialog;
      if (bs == bsToolWindow || bs == bsSizeToolWin) flags = Qt::Tool;
      SetWindowKind(flags);
      if (bs == bsSizeable || bs == bsSizeToolWin || state_ == wsMaximized)
        setMinimumSize(0, 0), setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
      else
        setFixedSize(size());
    }
    switch (state_) {
      case wsMaximized:
        if (!WindowManagerRuns()) {
          // Nothing else maximises the window: it takes the screen's free area itself.
          if (QScreen* screen = QGuiApplication::primaryScreen()) setGeometry(screen->availableGeometry());
        } else if (!isVisible()) {
          // The window manager maximises it within the work area; the window's own place, where
          // it goes when the person restores it, lies inside that area with its frame.
          PlaceInWorkArea();
        }
        showMaximized();
        break;
      case wsMinimized: showMinimized(); break;
      case wsNormal: show(); break;
    }
  } else {
    show();
  }
}

void KxFrame::PlaceInWorkArea() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect area = screen->availableGeometry();
  const QSize size = this->size().boundedTo(area.size());
  resize(size);
  // Before the window is made the place is its frame's corner.
  move(std::clamp(control_.GetLeft(), area.left(), area.right() + 1 - size.width()),
       std::clamp(control_.GetTop(), area.top(), area.bottom() + 1 - size.height()));
}

void KxFrame::SetWindowKind(Qt::WindowFlags flags) {
  // The toolkit adds hints of its own to the flags of a window it has made: only the kind and
  // the frame are compared, since setting the flags again hides the window and makes it anew
  // (a window manager then sees a new window, which loses its maximised state).
  constexpr Qt::WindowFlags kKind = Qt::WindowType_Mask | Qt::FramelessWindowHint;
  if ((windowFlags() & kKind) != flags) setWindowFlags(flags);
}

void KxFrame::SetWindowState(TWindowState state) {
  state_ = state;
  if (!isWindow() || !isVisible()) return;
  SetVisible(true);
}

void KxFrame::SetCursorShape(Integer cursor) {
  Qt::CursorShape shape = Qt::ArrowCursor;
  switch (cursor) {
    case crNone: shape = Qt::BlankCursor; break;
    case crCross: shape = Qt::CrossCursor; break;
    case crIBeam: shape = Qt::IBeamCursor; break;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case crSizeNS: shape = Qt::SizeVerCursor; break;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case crSizeWE: shape = Qt::SizeHorCursor; break;
    case crUpArrow: shape = Qt::UpArrowCursor; break;
    case crHourGlass:
    case crSQLWait: shape = Qt::WaitCursor; break;
    case crAppStart: shape = Qt::BusyCursor; break;
    case crDrag:
    case crMultiDrag: shape = Qt::DragCopyCursor; break;
    case crNoDrop:
    case crNo: shape = Qt::ForbiddenCursor; break;
    case crHSplit: shape = Qt::SplitHCursor; break;
    case crVSplit: shape = Qt::SplitVCursor; break;
    case crHelp: shape = Qt::WhatsThisCursor; break;
    case crHandPoint: shape = Qt::PointingHandCursor; break;
    case crSizeAll: shape = Qt::SizeAllCursor; break;
    default: break;
  }
  if (cursor > 0) {
    if (const TCursorImage* img = Screen().CursorImage(TCursor(cursor))) {
      // A program number that stands for a system cursor (the hand over links).
      if (img->System != crDefault && img->System <= 0) {
        SetCursorShape(img->System);
        return;
      }
      QImage image(reinterpret_cast<const uchar*>(img->Pixels.data()), img->Width, img->Height,
                   img->Width * 4, QImage::Format_ARGB32);
      client_->setCursor(QCursor(QPixmap::fromImage(image.copy()), img->HotSpot.X, img->HotSpot.Y));
      return;
    }
  }
  client_->setCursor(QCursor(shape));
}

QScrollBar* KxFrame::Bar(Integer bar) {
  if (!bars_[bar]) {
    auto* b = new QScrollBar(bar == SB_VERT ? Qt::Vertical : Qt::Horizontal, this);
    b->hide();
    bars_[bar] = b;
    QObject::connect(b, &QScrollBar::actionTriggered, b, [this, bar, b](int action) {
      Integer code = -1;
      switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
        case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
        case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
        case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
        case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
        case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
        case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
        default: return;
      }
      Integer pos = b->sliderPosition();
      QPointer<KxFrame> self(this);
      control_.ScrollBarAction(bar, code, pos);
      if (self && code != SB_THUMBTRACK) control_.ScrollBarAction(bar, SB_ENDSCROLL, 0);
    });
    QObject::connect(b, &QScrollBar::sliderReleased, b, [this, bar, b] {
      QPointer<KxFrame> self(this);
      control_.ScrollBarAction(bar, SB_THUMBPOSITION, b->sliderPosition());
      if (self) control_.ScrollBarAction(bar, SB_ENDSCROLL, 0);
    });
  }
  return bars_[bar];
}

void KxFrame::SetScrollBar(Integer bar, const TScrollBarView& v) {
  if (!v.Visible && !bars_[bar]) return;
  QScrollBar* b = Bar(bar);
  QSignalBlocker block(b);
  b->setRange(v.Min, v.Page > 0 ? std::max(v.Min, v.Max - v.Page + 1) : v.Max);
  b->setPageStep(std::max(v.Page, 1));
  b->setSliderPosition(v.Pos);
  b->setValue(v.Pos);
  b->setEnabled(v.Enabled);
  if (barVisible_[bar] != v.Visible) {
    barVisible_[bar] = v.Visible;
    Layout();
  }
}

void KxFrame::Layout() {
  Integer top = MenuBarHeight();
  if (menuBar_) menuBar_->setGeometry(0, 0, width(), top);
  Integer b = border_;
  top += b;
  Integer w = width() - 2 * b - (barVisible_[SB_VERT] ? kScrollBarSize : 0);
  Integer h = height() - top - b - (barVisible_[SB_HORZ] ? kScrollBarSize : 0);
  Integer left = b + (leftBar_ && barVisible_[SB_VERT] ? kScrollBarSize : 0);
  client_->setGeometry(left, top, std::max(w, 0), std::max(h, 0));
  if (status_) status_->setGeometry(0, 0, std::max(w, 0), std::max(h, 0));
  if (native_) native_->setGeometry(nativeRect_.isEmpty() ? QRect(0, 0, std::max(w, 0), std::max(h, 0)) : nativeRect_);
  if (toolBar_) toolBar_->setGeometry(0, 0, std::max(w, 0), std::max(h, 0));
  for (Integer bar : {SB_HORZ, SB_VERT}) {
    if (!bars_[bar]) continue;
    if (!barVisible_[bar]) {
      bars_[bar]->hide();
      continue;
    }
    if (bar == SB_VERT)
      bars_[bar]->setGeometry(leftBar_ ? b : b + w, top, kScrollBarSize, std::max(h, 0));
    else
      bars_[bar]->setGeometry(left, top + h, std::max(w, 0), kScrollBarSize);
    bars_[bar]->show();
  }
}

void KxFrame::paintEvent(QPaintEvent*) {
  if (border_ == 0) return;
  QPainter p(this);
  QRect r = rect().adjusted(0, MenuBarHeight(), -1, -1);
  if (border_ == 1) {
    p.setPen(Qt::black);
    p.drawRect(r);
  } else {
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
  }
}

void KxFrame::resizeEvent(QResizeEvent*) {
  Layout();
  if (syncing_ || !isWindow()) return;
  if (width() != control_.GetWidth() || height() != control_.GetHeight())
    SafeCall([this] { control_.SetBounds(control_.GetLeft(), control_.GetTop(), width(), height()); });
}

void KxFrame::moveEvent(QMoveEvent*) {
  if (syncing_ || !isWindow()) return;
  if (x() != control_.GetLeft() || y() != control_.GetTop()) {
    syncing_ = true;
    SafeCall([this] { control_.SetBounds(x(), y(), control_.GetWidth(), control_.GetHeight()); });
    syncing_ = false;
  }
}

void KxFrame::closeEvent(QCloseEvent* e) {
  QPointer<KxFrame> self(this);
  control_.DeliverMessage(WM_CLOSE, 0, 0);
  if (self && control_.GetVisible())
    e->ignore();
  else
    e->accept();
}

void KxFrame::keyPressEvent(QKeyEvent* e) { DeliverKey(control_, e, true); }
void KxFrame::keyReleaseEvent(QKeyEvent* e) { DeliverKey(control_, e, false); }

void KxFrame::SetMenu(TMainMenu* menu) {
  menu_ = menu;
  if (!menu) {
    delete menuBar_;
    menuBar_ = nullptr;
  } else {
    if (!menuBar_) menuBar_ = new QMenuBar(this);
    RebuildMenu();
    menuBar_->show();
  }
  Layout();
  control_.AlignControls();
}

void KxFrame::RebuildMenu() {
  if (!menuBar_ || !menu_) return;
  // The menus of the previous build go with their actions.
  for (QMenu* m : menuBar_->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) m->deleteLater();
  menuBar_->clear();
  itemActions_.clear();
  TMenuItem* root = menu_->Items();
  for (Integer i = 0; i < root->Count(); ++i) {
    TMenuItem* item = root->Items(i);
    if (!item->GetVisible()) continue;
    if (item->Count() > 0) {
      // A menu's key (Alt and a letter) opens it; the bar shows the caption alone.
      QMenu* m = menuBar_->addMenu(QString::fromStdString(item->GetCaption()));
      m->setEnabled(item->GetEnabled());
      m->menuAction()->setData(QVariant::fromValue<void*>(static_cast<TComponent*>(item)));
      itemActions_.push_back(m->menuAction());
      WireMenuOpening(m, item);
      QPointer<QMenuBar> bar(menuBar_);
      QObject::connect(m, &QMenu::aboutToHide, menuBar_, [bar] {
        // After the menu's own handling of the key that closed it.
        QTimer::singleShot(0, bar, [bar] {
          if (bar) GiveKeysBackFromMenuBar(bar);
        });
      });
      FillQtMenu(m, item);
    } else {
      QAction* a = menuBar_->addAction(MenuText(*item));
      a->setEnabled(item->GetEnabled());
      QObject::connect(a, &QAction::triggered, [item] { RunMenuAction(item); });
    }
  }
}


// ---------------------------------------------------------------------------------------------
// Native views of the standard controls: the toolkit's widget shows the control's state and
// reports the person's changes back to the control, which raises the framework's events.

namespace {
QString U(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// TDateTime counts days from 1899-12-30.
QDateTime ToQDateTime(TDateTime v) {
  QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return base.addMSecs(qint64(std::llround(v * 86400000.0)));
}
TDateTime FromQDateTime(const QDateTime& d) {
  QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return double(base.msecsTo(d)) / 86400000.0;
}
}  // namespace

// A list box's lines as the toolkit shows them, with each TAB as an indent of two characters:
// the lines of a tree written with a TAB per level keep their names within a narrow list.
class KxListItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    option->text.replace(QLatin1Char('\t'), QStringLiteral("\u3000\u3000"));
  }
};

bool KxFrame::eventFilter(QObject* watched, QEvent* event) {
  if (watched != native_) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      // The control sees the key first (KeyDown, KeyPress, the form's preview and shortcuts);
      // a key it takes never reaches the toolkit's widget.
      auto* e = static_cast<QKeyEvent*>(event);
      SetKeyboardShift(QtModifiersToShift(e->modifiers()));
      Word vk = QtKeyToVirtualKey(e->key());
      bool alt = (e->modifiers() & Qt::AltModifier) != 0;
      // A handler that frees the control takes this window and the toolkit's widget with it: the
      // event then ends here, as taken.
      QPointer<KxFrame> self(this);
      if (vk != 0 && control_.DeliverMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, vk, alt ? 0x20000000 : 0) != 0)
        return true;
      if (!self) return true;
      // Selecting and copying change no text: a character filter of the control (a number box
      // drops every control character) never keeps them from the box.
      if (e->matches(QKeySequence::SelectAll) || e->matches(QKeySequence::Copy)) return false;
      QString text = e->text();
      if (text.size() == 1 && text[0].unicode() < 0x80 && !alt)
        if (control_.DeliverMessage(WM_CHAR, text[0].unicode(), 0) != 0) return true;
      return !self;
    }
    case QEvent::KeyRelease: {
      auto* e = static_cast<QKeyEvent*>(event);
      Word vk = QtKeyToVirtualKey(e->key());
      QPointer<KxFrame> self(this);
      if (vk != 0 && !e->isAutoRepeat()) control_.DeliverMessage(WM_KEYUP, vk, 0);
      return !self;
    }
    case QEvent::FocusIn: {
      QPointer<KxFrame> self(this);
      if (TWinControl::FocusedControl() != &control_ && control_.CanFocus())
        SafeCall([this] { control_.SetFocus(); });
      return !self;
    }
    default:
      return false;
  }
}

void KxFrame::BuildNativeView() {
  TWinControl* c = &control_;
  auto run = [this](auto f) {
    if (!syncing_native_) SafeCall(f);
  };
  if (auto* spin = dynamic_cast<TSpinEdit*>(c)) {
    auto* w = new QSpinBox(client_);
    native_ = w;
    sync_ = [w, spin] {
      bool limits = spin->MinValue != spin->MaxValue;
      w->setRange(limits ? spin->MinValue : -2147483647, limits ? spin->MaxValue : 2147483647);
      w->setSingleStep(spin->Increment);
      w->setValue(spin->GetValue());
      w->setReadOnly(spin->GetReadOnly());
    };
    QObject::connect(w, &QSpinBox::valueChanged, w, [run, spin](int v) { run([=] { spin->SetValue(v); }); });
  } else if (auto* memo = dynamic_cast<TMemo*>(c)) {
    auto* w = new QPlainTextEdit(client_);
    native_ = w;
    sync_ = [w, memo] {
      QString text = U(memo->GetText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
      if (w->toPlainText() != text) w->setPlainText(text);
      w->setReadOnly(memo->GetReadOnly());
      w->setLineWrapMode(memo->WordWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      w->setTabChangesFocus(!memo->WantTabs);
    };
    QObject::connect(w, &QPlainTextEdit::textChanged, w, [run, w, memo] {
      run([=] { memo->SetText(S(w->toPlainText().replace(QLatin1Char('\n'), QStringLiteral("\r\n")))); });
    });
  } else if (auto* edit = dynamic_cast<TCustomEdit*>(c)) {
    auto* w = new QLineEdit(client_);
    native_ = w;
    sync_ = [w, edit] {
      if (w->text() != U(edit->GetText())) w->setText(U(edit->GetText()));
      w->setReadOnly(edit->GetReadOnly());
      if (edit->MaxLength > 0) w->setMaxLength(edit->MaxLength);
      w->setEchoMode(edit->PasswordChar ? QLineEdit::Password : QLineEdit::Normal);
    };
    QObject::connect(w, &QLineEdit::textEdited, w, [run, edit](const QString& t) { run([=] { edit->SetText(S(t)); }); });
  } else if (auto* button = dynamic_cast<TButton*>(c)) {
    auto* w = new QPushButton(client_);
    native_ = w;
    sync_ = [this, w, button] {
      w->setText(U(button->GetCaption()));
      w->setDefault(button->Default);
      FitCaption();
    };
    QObject::connect(w, &QPushButton::clicked, w, [run, button] { run([=] { button->Click(); }); });
  } else if (auto* check = dynamic_cast<TCheckBox*>(c)) {
    auto* w = new QCheckBox(client_);
    native_ = w;
    sync_ = [this, w, check] {
      w->setText(U(check->GetCaption()));
      FitCaption();
      w->setTristate(check->AllowGrayed);
      w->setCheckState(check->GetState() == cbChecked   ? Qt::Checked
                       : check->GetState() == cbGrayed ? Qt::PartiallyChecked
                                                       : Qt::Unchecked);
    };
    QObject::connect(w, &QCheckBox::clicked, w, [run, check] { run([=] { check->Toggle(); }); });
  } else if (auto* radio = dynamic_cast<TRadioButton*>(c)) {
    auto* w = new QRadioButton(client_);
    w->setAutoExclusive(false);
    native_ = w;
    sync_ = [this, w, radio] {
      w->setText(U(radio->GetCaption()));
      w->setChecked(radio->GetChecked());
      FitCaption();
    };
    QObject::connect(w, &QRadioButton::clicked, w, [run, radio, w] {
      run([=] { radio->SetChecked(true); });
      w->setChecked(radio->GetChecked());
    });
  } else if (auto* combo = dynamic_cast<TComboBox*>(c)) {
    auto* w = new QComboBox(client_);
    native_ = w;
    sync_ = [w, combo] {
      bool editable = combo->Style == csDropDown || combo->Style == csSimple;
      if (w->isEditable() != editable) w->setEditable(editable);
      // Only what changed is shown anew: rebuilding the list while it is dropped down (the
      // program sets the box's text when the focus moves to it) would drop the click that
      // chooses an entry.
      bool same = w->count() == combo->Items().Count();
      for (Integer i = 0; same && i < w->count(); ++i) same = w->itemText(i) == U(combo->Items()[i]);
      if (!same) {
        w->clear();
        for (Integer i = 0; i < combo->Items().Count(); ++i) w->addItem(U(combo->Items()[i]));
      }
      w->setMaxVisibleItems(combo->DropDownCount);
      if (w->currentIndex() != combo->GetItemIndex()) w->setCurrentIndex(combo->GetItemIndex());
      if (editable && w->currentText() != U(combo->GetText())) w->setEditText(U(combo->GetText()));
    };
    QObject::connect(w, &QComboBox::activated, w, [run, combo](int i) { run([=] { combo->Choose(i); }); });
    // Typed text changes the box; an entry chosen from the list sets the text too, and then
    // comes as the choice alone (one change for one choice).
    QObject::connect(w, &QComboBox::editTextChanged, w, [run, combo, w](const QString& t) {
      if (w->lineEdit() && !w->lineEdit()->isModified()) return;
      run([=] {
        if (combo->GetText() == S(t)) return;
        combo->SetText(S(t));
        if (combo->OnChange) combo->OnChange(combo);
      });
    });
  } else if (auto* list = dynamic_cast<TCustomListBox*>(c)) {
    auto* w = new QListWidget(client_);
    w->setItemDelegate(new KxListItemDelegate(w));
    native_ = w;
    auto* checks = dynamic_cast<TCheckListBox*>(c);
    sync_ = [w, list, checks] {
      w->setSelectionMode(list->MultiSelect ? QAbstractItemView::ExtendedSelection
                                            : QAbstractItemView::SingleSelection);
      // The items are made anew only when the texts changed: the person's click that selects
      // a line changes the selection only, and its item must stay for the second click of a
      // double click.
      bool same = w->count() == list->Count();
      for (Integer i = 0; same && i < w->count(); ++i) same = w->item(i)->text() == U(list->Items()[i]);
      if (!same) {
        w->clear();
        for (Integer i = 0; i < list->Count(); ++i) new QListWidgetItem(U(list->Items()[i]), w);
      }
      for (Integer i = 0; i < list->Count(); ++i) {
        QListWidgetItem* item = w->item(i);
        if (checks) {
          Qt::ItemFlags flags = item->flags() | Qt::ItemIsUserCheckable;
          if (checks->GetItemEnabled(i))
            flags |= Qt::ItemIsEnabled;
          else
            flags &= ~Qt::ItemIsEnabled;
          item->setFlags(flags);
          TCheckBoxState s = checks->GetState(i);
          item->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
        }
        item->setSelected(list->GetSelected(i));
      }
      if (w->currentRow() != list->GetItemIndex()) w->setCurrentRow(list->GetItemIndex());
    };
    QObject::connect(w, &QListWidget::currentRowChanged, w, [run, list](int row) {
      run([=] {
        list->SetItemIndex(row);
        list->Click();
      });
    });
    QObject::connect(w, &QListWidget::itemDoubleClicked, w, [run, list](QListWidgetItem*) { run([=] { list->DblClick(); }); });
    if (checks) {
      QObject::connect(w, &QListWidget::itemChanged, w, [run, w, checks](QListWidgetItem* item) {
        run([=] {
          const Integer i = Integer(w->row(item));
          const bool on = item->checkState() != Qt::Unchecked;
          // A click on a row's box makes the row current first, as a click on its text does:
          // the list's handlers take the current row for the one whose box changed.
          QPointer<QListWidget> alive(w);
          if (w->currentRow() != int(i)) w->setCurrentRow(int(i));
          if (!alive) return;
          if (on != checks->GetChecked(i)) checks->ToggleCheck(i);
        });
      });
    }
  } else if (auto* radios = dynamic_cast<TRadioGroup*>(c)) {
    auto* w = new QGroupBox(client_);
    native_ = w;
    sync_ = [this, w, radios] {
      w->setTitle(U(radios->GetCaption()));
      qDeleteAll(w->findChildren<QRadioButton*>(QString(), Qt::FindDirectChildrenOnly));
      delete w->layout();
      auto* layout = new QVBoxLayout(w);
      for (Integer i = 0; i < radios->Items().Count(); ++i) {
        auto* b = new QRadioButton(U(radios->Items()[i]), w);
        b->setChecked(i == radios->GetItemIndex());
        layout->addWidget(b);
        QObject::connect(b, &QRadioButton::clicked, b, [this, radios, i] {
          if (!syncing_native_) SafeCall([=] { radios->SetItemIndex(i); });
        });
      }
    };
  } else if (auto* group = dynamic_cast<TGroupBox*>(c)) {
    auto* w = new QGroupBox(client_);
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    native_ = w;
    sync_ = [w, group] { w->setTitle(U(group->GetCaption())); };
  } else if (auto* tree = dynamic_cast<TTreeView*>(c)) {
    auto* w = new QTreeWidget(client_);
    w->setHeaderHidden(true);
    native_ = w;
    sync_ = [w, tree] {
      w->clear();
      QTreeWidgetItem* current = nullptr;
      std::function<void(TTreeNode*, QTreeWidgetItem*)> add = [&](TTreeNode* n, QTreeWidgetItem* parent) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(w);
        item->setText(0, U(n->Text));
        item->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(n)));
        if (n == tree->GetSelected()) current = item;
        for (Integer i = 0; i < n->Count(); ++i) add(n->Item(i), item);
        item->setExpanded(n->Expanded);
      };
      for (Integer i = 0; i < tree->Items().RootCount(); ++i) add(tree->Items().Root(i), nullptr);
      w->setCurrentItem(current);
      w->setRootIsDecorated(tree->ShowRoot);
    };
    QObject::connect(w, &QTreeWidget::currentItemChanged, w, [run, tree](QTreeWidgetItem* item, QTreeWidgetItem*) {
      run([=] {
        auto* node = item ? reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>()) : nullptr;
        tree->SetSelected(node);
      });
    });
    auto expand = [run](QTreeWidgetItem* item, bool on) {
      run([=] {
        auto* node = reinterpret_cast<TTreeNode*>(item->data(0, Qt::UserRole).value<quintptr>());
        node->Expanded = on;
      });
    };
    QObject::connect(w, &QTreeWidget::itemExpanded, w, [expand](QTreeWidgetItem* i) { expand(i, true); });
    QObject::connect(w, &QTreeWidget::itemCollapsed, w, [expand](QTreeWidgetItem* i) { expand(i, false); });
    QObject::connect(w, &QTreeWidget::itemDoubleClicked, w, [run, tree](QTreeWidgetItem*, int) { run([=] { tree->DblClick(); }); });
  } else if (auto* pages = dynamic_cast<TPageControl*>(c)) {
    auto* w = new QTabBar(client_);
    w->setDrawBase(true);
    native_ = w;
    nativeRect_ = QRect(0, 0, 1, 1);  // placed by the sync below
    sync_ = [this, w, pages] {
      while (w->count() > 0) w->removeTab(0);
      for (Integer i = 0; i < pages->PageCount(); ++i)
        if (pages->Pages(i)->GetTabVisible()) w->addTab(U(pages->Pages(i)->GetCaption()));
      w->setCurrentIndex(pages->GetActivePage() ? pages->GetActivePage()->TabIndex() : -1);
      nativeRect_ = QRect(0, 0, std::max(pages->GetWidth(), 1), 24);
      Layout();
    };
    QObject::connect(w, &QTabBar::currentChanged, w, [run, pages](int i) { run([=] { pages->SelectTab(i); }); });
  } else if (auto* track = dynamic_cast<TTrackBar*>(c)) {
    auto* w = new QSlider(Qt::Horizontal, client_);
    native_ = w;
    sync_ = [w, track] {
      w->setRange(track->GetMin(), track->GetMax());
      w->setValue(track->GetPosition());
      w->setTickInterval(track->Frequency);
      w->setTickPosition(QSlider::TicksBelow);
      w->setSingleStep(track->LineSize);
      w->setPageStep(track->PageSize);
    };
    QObject::connect(w, &QSlider::valueChanged, w, [run, track](int v) { run([=] { track->SetPosition(v); }); });
  } else if (auto* picker = dynamic_cast<TDateTimePicker*>(c)) {
    auto* w = new QDateTimeEdit(client_);
    w->setCalendarPopup(true);
    native_ = w;
    sync_ = [w, picker] {
      w->setDisplayFormat(picker->Kind == dtkDate ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("HH:mm:ss"));
      w->setDateTime(ToQDateTime(picker->GetDateTime()));
    };
    QObject::connect(w, &QDateTimeEdit::dateTimeChanged, w, [run, picker](const QDateTime& d) {
      run([=] { picker->SetDateTime(FromQDateTime(d)); });
    });
  } else if (auto* ud = dynamic_cast<TUpDown*>(c)) {
    auto* w = new QWidget(client_);
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* up = new QToolButton(w);
    up->setArrowType(Qt::UpArrow);
    auto* down = new QToolButton(w);
    down->setArrowType(Qt::DownArrow);
    for (auto* b : {up, down}) {
      b->setAutoRepeat(true);
      b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
      layout->addWidget(b);
    }
    native_ = w;
    QObject::connect(up, &QToolButton::clicked, up, [run, ud] { run([=] { ud->ClickButton(btNext); }); });
    QObject::connect(down, &QToolButton::clicked, down, [run, ud] { run([=] { ud->ClickButton(btPrev); }); });
  }
  if (native_) {
    native_->installEventFilter(this);
    native_->show();
  }
}

// ---------------------------------------------------------------------------------------------
// Drop target side

namespace {

// Hands a drag event over Widget to the drop target through Ask (the mouse keys, the screen
// point and the offered effects in, the effect out): no effect ignores the event, another is
// its drop action. True when the event was taken.
template <class E, class F>
bool AnswerDrag(QWidget& widget, E* e, F ask) {
  const QPoint g = widget.mapToGlobal(e->position().toPoint());
  const Cardinal keys = QtMouseKeys(e->buttons(), e->modifiers());
  Integer effect = DROPEFFECT_NONE;
  SafeCall([&] { effect = ask(keys, Point(g.x(), g.y()), QtActionsToEffects(e->possibleActions())); });
  if (effect == DROPEFFECT_NONE) {
    e->ignore();
    return false;
  }
  e->setDropAction(EffectToQtAction(effect));
  e->accept();
  return true;
}

}  // namespace

void KxClient::dragEnterEvent(QDragEnterEvent* e) {
  TDropTarget* t = DropTargetOf(control_);
  if (!t) return;
  TDataObject data = MimeToDataObject(*e->mimeData());
  AnswerDrag(*this, e, [&](Cardinal keys, const TPoint& p, Integer effects) {
    return t->DragEnter(data, keys, p, effects);
  });
}

void KxClient::dragMoveEvent(QDragMoveEvent* e) {
  TDropTarget* t = DropTargetOf(control_);
  if (!t) return;
  AnswerDrag(*this, e, [&](Cardinal keys, const TPoint& p, Integer effects) { return t->DragOver(keys, p, effects); });
}

void KxClient::dragLeaveEvent(QDragLeaveEvent*) {
  if (TDropTarget* t = DropTargetOf(control_)) SafeCall([t] { t->DragLeave(); });
}

void KxClient::dropEvent(QDropEvent* e) {
  TDropTarget* t = DropTargetOf(control_);
  if (!t) return;
  TDataObject data = MimeToDataObject(*e->mimeData());
  if (AnswerDrag(*this, e, [&](Cardinal keys, const TPoint& p, Integer effects) {
        return t->Drop(data, keys, p, effects);
      }))
    NoteLocalDropTaken();
}

// ---------------------------------------------------------------------------------------------
// The platform: event loop, posted-message wake-ups, timers

namespace {

const QEvent::Type kWakeEvent = QEvent::Type(QEvent::User + 0x40F);

class KxDispatcher : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == kWakeEvent) {
      // While a long piece of work only keeps the windows painted, the framework's posted
      // messages wait for it to end.
      if (holding_) {
        held_ = true;
        return true;
      }
      DeliverPostedMessage();
      return true;
    }
    return QObject::event(e);
  }
  // Runs Work with the posted messages held back; a wake-up that came meanwhile comes again.
  template <class F>
  void Holding(F work) {
    const bool outer = !holding_;
    holding_ = true;
    work();
    if (!outer) return;
    holding_ = false;
    if (held_) {
      held_ = false;
      QCoreApplication::postEvent(this, new QEvent(kWakeEvent));
    }
  }

 private:
  bool holding_ = false;
  bool held_ = false;
};

// Window activation as the window system does it: a window that is shown takes the keyboard
// (its focus widget, the first field of a dialog, gets the keys), and when the active window is
// hidden its owner, or the window that is now modal, takes the keyboard back. A window manager
// does much of this on its own; without one (a bare X display) nothing else would.
class KxWindowActivation : public QObject {
 public:
  explicit KxWindowActivation(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show && event->type() != QEvent::Hide) return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || !w->isWindow() || !TakesKeyboard(*w)) return false;
    if (event->type() == QEvent::Show) {
      w->activateWindow();
      return false;
    }
    // The owner first, else a modal window, else the main window; only while nothing else has
    // taken the keyboard in between.
    QPointer<QWidget> owner = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    QTimer::singleShot(0, this, [owner] {
      QWindow* focus = QGuiApplication::focusWindow();
      if (focus && focus->isVisible()) return;
      QWidget* next = QApplication::activeModalWidget();
      if (!next && owner && owner->isVisible()) next = owner;
      if (!next)
        for (QWidget* top : QApplication::topLevelWidgets())
          if (top->isVisible() && TakesKeyboard(*top) && !top->parentWidget()) next = top;
      if (next && next->isVisible()) next->activateWindow();
    });
    return false;
  }

 private:
  static bool TakesKeyboard(const QWidget& w) {
    const Qt::WindowType type = w.windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::Desktop && type != Qt::SplashScreen &&
           !w.testAttribute(Qt::WA_ShowWithoutActivating) && !w.testAttribute(Qt::WA_X11DoNotAcceptFocus);
  }
};

// The pointer's leaving of a widget as the window system reports it. While a modal window blocks
// the others the toolkit may give a widget the pointer's entry when the modal window closes and
// then never its leaving: a tool button would keep its hover look, which the style draws much
// like a pressed button. Every widget that the pointer entered is remembered; a move of the
// pointer to a widget outside it gives it its leaving.
class KxPointerLeave : public QObject {
 public:
  explicit KxPointerLeave(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::Enter:
        if (auto* w = qobject_cast<QWidget*>(watched)) entered_.push_back(w);
        break;
      case QEvent::Leave:
        Forget(watched);
        break;
      case QEvent::MouseMove: {
        auto* to = qobject_cast<QWidget*>(watched);
        if (!to || static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton) break;
        std::vector<QPointer<QWidget>> left;
        for (const QPointer<QWidget>& w : entered_)
          if (w && w != to && !w->isAncestorOf(to)) left.push_back(w);
        for (const QPointer<QWidget>& w : left)
          if (w) Leave(*w);
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  void Forget(QObject* w) {
    entered_.erase(std::remove_if(entered_.begin(), entered_.end(),
                                  [w](const QPointer<QWidget>& e) { return !e || e == w; }),
                   entered_.end());
  }
  static void Leave(QWidget& w) {
    w.setAttribute(Qt::WA_UnderMouse, false);
    if (w.testAttribute(Qt::WA_Hover)) {
      QHoverEvent hover(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(-1, -1));
      QCoreApplication::sendEvent(&w, &hover);
    }
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&w, &leave);  // forgets it
    w.update();
  }
  std::vector<QPointer<QWidget>> entered_;
};

class TQtPlatform : public TPlatformBackend {
 public:
  std::unique_ptr<TWidgetBackend> CreateWidget(TWinControl& control) override {
    return std::make_unique<KxFrame>(control);
  }
  void WakeUp() override { QCoreApplication::postEvent(&dispatcher_, new QEvent(kWakeEvent)); }
  void ProcessEvents() override {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
  void ProcessEventsWithoutInput() override {
    dispatcher_.Holding([] {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
  }
  void WaitForEvents() override {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  Integer StartTimer(Cardinal intervalMs, std::function<void()> tick) override {
    Integer id = ++lastTimer_;
    auto* t = new QTimer(&dispatcher_);
    t->setInterval(int(std::min<Cardinal>(intervalMs, 0x7FFFFFFF)));
    QObject::connect(t, &QTimer::timeout, t, [tick] { SafeCall(tick); });
    timers_[id] = t;
    t->start();
    return id;
  }
  void StopTimer(Integer id) override {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();  // may be the timer whose tick is running
    timers_.erase(it);
  }
  TPoint CursorPos() override {
    QPoint p = QCursor::pos();
    return Point(p.x(), p.y());
  }
  void SetCursorPos(TPoint p) override { QCursor::setPos(p.X, p.Y); }
  TRect ScreenRect() override {
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return Rect(0, 0, 1024, 768);
    QRect r = s->geometry();
    return Rect(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
  }
  void ShowPopupMenu(TPopupMenu& menu, TPoint p) override {
    QMenu m;
    FillQtMenu(&m, menu.Items());
    m.exec(QPoint(p.X, p.Y));
  }
  void ShowHint(const std::string& text, TPoint p) override {
    QToolTip::showText(QPoint(p.X, p.Y), QString::fromStdString(text));
  }
  void HideHint() override { QToolTip::hideText(); }
  void Quit() override { QCoreApplication::quit(); }

 private:
  KxDispatcher dispatcher_;
  std::map<Integer, QTimer*> timers_;
  Integer lastTimer_ = 0;
};

// The toolkit's own grey for disabled text (#BEBEBE) on its window colour (#EFEFEF) can hardly
// be read: disabled menu items, tool buttons and captions take the platform's grey text colour,
// which reads on the window colour and the menus' white and stays plainly lighter than the black
// of the enabled ones.
void ReadableDisabledText() {
  const TColor c = ColorToRGB(clGrayText);
  const QColor grey(int(GetRValue(c)), int(GetGValue(c)), int(GetBValue(c)));
  QPalette palette = QApplication::palette();
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    palette.setColor(QPalette::Disabled, role, grey);
  QApplication::setPalette(palette);
}

}  // namespace

bool InstallToolkitTranslation() {
  static QTranslator* translator = nullptr;
  if (translator) return true;
  if (!QCoreApplication::instance()) return false;
  auto* t = new QTranslator(QCoreApplication::instance());
  if (!t->load(QLocale(QLocale::Chinese, QLocale::China), "qtbase", "_",
               QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete t;
    return false;
  }
  QCoreApplication::installTranslator(t);
  translator = t;
  return true;
}

// The program's own boxes (a tool bar's font box, the find dialog's text) take no drop of the
// contract's text: a box would take it as a move, and the text would leave the contract. Only the
// editors (their client areas, which answer drops through their drop targets) see such a drag.
class KxOwnDragFilter : public QObject {
 public:
  explicit KxOwnDragFilter(QObject* parent) : QObject(parent) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type t = event->type();
    if (t != QEvent::DragEnter && t != QEvent::DragMove && t != QEvent::Drop) return false;
    if (!watched->isWidgetType() || dynamic_cast<KxClient*>(watched)) return false;
    if (!IsDragFromHere(static_cast<QDropEvent*>(event)->mimeData())) return false;
    event->ignore();
    return true;
  }
};

void InitQtControlsBackend() {
  static TQtPlatform* platform = nullptr;
  if (!platform) {
    if (!QCoreApplication::instance()) {
      static int argc = 1;
      static char arg0[] = "kx";
      static char* argv[] = {arg0, nullptr};
      new QApplication(argc, argv);
    }
    platform = new TQtPlatform();
    qApp->installEventFilter(new KxWindowActivation(qApp));
    qApp->installEventFilter(new KxPointerLeave(qApp));
    qApp->installEventFilter(new KxOwnDragFilter(qApp));
    ReadableDisabledText();
  }
  InstallToolkitTranslation();
  SetPlatformBackend(platform);
  InstallQtServices();
  SetFontNameLister([] {
    std::vector<std::string> names;
    for (const QString& f : QFontDatabase::families()) names.push_back(f.toStdString());
    return names;
  });
  Screen().OnCursorChanged = [](TCursor c) {
    QGuiApplication::restoreOverrideCursor();
    if (c == crDefault) return;
    if (c == crHourGlass || c == crSQLWait)
      QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else if (c == crAppStart)
      QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    else
      QGuiApplication::setOverrideCursor(QCursor(Qt::ArrowCursor));
  };
}

void InitPlatform() {
  InitQtControlsBackend();  // creates the QApplication when main has not
  InitQtGraphicsBackend();
  // The calendar of a date box names its months and days in Chinese, as the rest of the program,
  // whatever the system's language.
  QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

}  // namespace kx
