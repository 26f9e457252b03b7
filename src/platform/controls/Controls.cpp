/*
 * Implements a windowing layer over a pluggable backend that supplies widgets, timers and mouse
 * capture. Input reaches a window through DeliverMessage, which catches handler exceptions and
 * routes mouse messages to graphic children; Perform, WndProc and Dispatch then find the installed
 * handler or fall back to DefaultHandler. Windows are registered by handle, so posted messages and
 * window timer ticks look their control up again instead of holding a pointer. Focus, capture, key
 * state and the caret are process-wide variables without locks. Because handlers may delete the
 * control they run for, code that continues after them checks a TControlGuard.
 */
#include "platform/controls/Controls.h"

#include <algorithm>
#include <deque>
#include <map>

#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Backend and window registry

namespace {
TPlatformBackend* g_backend = nullptr;
// A function-local static is built on first use, so the registry exists even when a control is
// made during static initialisation of another unit.
std::map<HWND, TWinControl*>& Windows() {
  static std::map<HWND, TWinControl*> windows;
  return windows;
}
// Handles count up in steps of 4 (0x10000, 0x10004, ...) and are not put back into use when a
// window goes, so a stale handle finds no control instead of a newer window.
HWND g_nextHandle = 0x10000;
TWinControl* g_focused = nullptr;
TControl* g_capture = nullptr;
TShiftState g_keyShift = 0;
Integer g_wheelLines = 3;
}  // namespace

TPlatformBackend* PlatformBackend() { return g_backend; }
// The pointer is stored without taking ownership. Existing widgets and running timers are not
// moved to a newly set backend, and a null backend leaves controls working without widgets.
void SetPlatformBackend(TPlatformBackend* backend) { g_backend = backend; }

TWinControl* FindControl(HWND wnd) {
  auto it = Windows().find(wnd);
  return it == Windows().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------------
// Message queue

namespace {
struct PostedMessage {
  HWND Wnd;
  Cardinal Msg;
  WPARAM WParam;
  LPARAM LParam;
  // A plain posted message has no payload, but the deleter still has to be a callable function,
  // hence the empty one.
  detail::PayloadPtr Payload{nullptr, [](void*) {}};
};
std::deque<PostedMessage>& Queue() {
  static std::deque<PostedMessage> queue;
  return queue;
}
// Called while a handle is being destroyed. Erasing the entries also frees the payloads they own.
void PurgeMessagesFor(HWND wnd) {
  auto& q = Queue();
  q.erase(std::remove_if(q.begin(), q.end(), [wnd](const PostedMessage& m) { return m.Wnd == wnd; }),
          q.end());
}
}  // namespace

namespace detail {
bool PostWithPayload(HWND wnd, Cardinal msg, PayloadPtr payload, LPARAM lParam) {
  if (!FindControl(wnd)) return false;  // the payload is freed here
  // WParam takes the raw address before ownership moves into the entry on the next line. The
  // address stays the same through the moves, so the receiver can read the payload during delivery
  // but must not free it.
  PostedMessage m{wnd, msg, reinterpret_cast<WPARAM>(payload.get()), lParam};
  m.Payload = std::move(payload);
  Queue().push_back(std::move(m));
  if (g_backend) g_backend->WakeUp();
  return true;
}
}  // namespace detail

bool PostMessage(HWND wnd, Cardinal msg, WPARAM wParam, LPARAM lParam) {
  if (!FindControl(wnd)) return false;
  Queue().push_back(PostedMessage{wnd, msg, wParam, lParam});
  if (g_backend) g_backend->WakeUp();
  return true;
}

// Runs the handler at once through Perform: exceptions reach the caller and mouse messages are not
// rerouted to graphic children, unlike delivery through DeliverMessage. An unknown handle gives 0.
LRESULT SendMessage(HWND wnd, Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TWinControl* c = FindControl(wnd);
  return c ? c->Perform(msg, wParam, lParam) : 0;
}

bool DeliverPostedMessage() {
  auto& q = Queue();
  if (q.empty()) return false;
  // The message leaves the queue before its handler runs, because that handler may post more
  // messages or destroy windows, and both change the queue. The local copy keeps the payload alive
  // during the call.
  PostedMessage m = std::move(q.front());
  q.pop_front();
  // A message whose window has gone is dropped, yet the function still returns true: the result
  // says that the queue had an entry, not that somebody handled it.
  if (TWinControl* c = FindControl(m.Wnd)) c->DeliverMessage(m.Msg, m.WParam, m.LParam);
  return true;  // the payload is freed as m goes out of scope
}

size_t PostedMessageCount() { return Queue().size(); }

// The boundary between handlers and the event loop: whatever a handler throws goes to
// HandleDispatchException, and the caller goes on as if the handler had returned.
void SafeCall(const std::function<void()>& handler) {
  try {
    handler();
  } catch (...) {
    HandleDispatchException(std::current_exception());
  }
}

// ---------------------------------------------------------------------------------------------
// Shift states and message points

TShiftState KeysToShiftState(Cardinal keys) {
  TShiftState s = 0;
  if (keys & MK_SHIFT) s |= ssShift;
  if (keys & MK_CONTROL) s |= ssCtrl;
  if (keys & MK_LBUTTON) s |= ssLeft;
  if (keys & MK_RBUTTON) s |= ssRight;
  if (keys & MK_MBUTTON) s |= ssMiddle;
  if (keys & MK_ALT) s |= ssAlt;
  return s;
}

TShiftState KeyDataToShiftState(LPARAM keyData) {
  // Mouse button bits that may be in the stored state are masked out. Alt comes from either
  // source, the 0x20000000 bit of the key data or the stored state.
  TShiftState s = g_keyShift & (ssShift | ssCtrl);
  if ((keyData & 0x20000000) || (g_keyShift & ssAlt)) s |= ssAlt;
  return s;
}

TShiftState GetKeyShiftState() { return g_keyShift; }
void SetKeyboardShift(TShiftState shift) { g_keyShift = shift; }

TPoint MessagePoint(const TMessage& m) {
  // The casts to SmallInt restore the sign, so a word of 0xFFFF becomes -1. Captured mouse moves
  // to the left of or above a control depend on this.
  return Point(SmallInt(LoWord(uintptr_t(m.LParam))), SmallInt(HiWord(uintptr_t(m.LParam))));
}

Integer GetWheelScrollLines() { return g_wheelLines; }
void SetWheelScrollLines(Integer lines) { g_wheelLines = lines; }

TControl* GetCaptureControl() { return g_capture; }
void ReleaseCapture() { SetCaptureControl(nullptr); }

namespace {
bool g_cursorClipped = false;
TRect g_cursorClip;
}  // namespace

void ClipCursor(const TRect* screenRect) {
  // Only the state is recorded here; a null rectangle ends the clipping and resets the stored one
  // to zeros.
  g_cursorClipped = screenRect != nullptr;
  g_cursorClip = screenRect ? *screenRect : TRect{};
}

bool GetClipCursor(TRect& screenRect) {
  // The rectangle is filled in even when the result is false; it is then the zero rectangle.
  screenRect = g_cursorClip;
  return g_cursorClipped;
}
void SetCaptureControl(TControl* control) {
  if (g_capture == control) return;
  TControl* old = g_capture;
  // The new owner is stored before anything is notified, so a WM_CAPTURECHANGED handler that asks
  // for the capture control already sees the new one.
  g_capture = control;
  // A graphic control has no widget of its own; the widget of its parent captures the mouse for
  // it.
  auto windowOf = [](TControl* c) -> TWinControl* {
    if (!c) return nullptr;
    if (auto* w = dynamic_cast<TWinControl*>(c)) return w;
    return c->GetParent();
  };
  // Release first, then capture. Two graphic controls in one window share a widget, and the
  // opposite order would leave that widget without the capture.
  if (TWinControl* w = windowOf(old); w && w->Widget()) w->Widget()->SetMouseCapture(false);
  if (TWinControl* w = windowOf(control); w && w->Widget()) w->Widget()->SetMouseCapture(true);
  if (old) old->Perform(WM_CAPTURECHANGED, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// TControl

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Room for the handlers a control installs here and an editor's subclasses add: the list is
  // not copied again at every few handlers.
  handlers_.reserve(32);
  // A font changed directly stops following the parent's font, and the children that follow this
  // one are refreshed. syncingFont_ is set while ParentFontChanged copies the parent's font, so
  // that copy does not count as a direct change.
  font_.OnChange = [this](TGraphicsObject*) {
    if (syncingFont_) return;
    parentFont_ = false;
    Perform(CM_FONTCHANGED, 0, 0);
    Invalidate();
    if (auto* w = dynamic_cast<TWinControl*>(this))
      for (Integer i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentFontChanged();
  };
  // A derived class that calls HandleMessage with one of these numbers replaces the entry made
  // here. It must fetch InheritedHandler first if it still wants this behaviour.
  HandleMessage(WM_LBUTTONDOWN, [this](TMessage& m) { HandleMouseButton(m, mbLeft, true, false); });
  HandleMessage(WM_RBUTTONDOWN, [this](TMessage& m) { HandleMouseButton(m, mbRight, true, false); });
  HandleMessage(WM_MBUTTONDOWN, [this](TMessage& m) { HandleMouseButton(m, mbMiddle, true, false); });
  HandleMessage(WM_LBUTTONDBLCLK, [this](TMessage& m) { HandleMouseButton(m, mbLeft, true, true); });
  HandleMessage(WM_RBUTTONDBLCLK, [this](TMessage& m) { HandleMouseButton(m, mbRight, true, true); });
  HandleMessage(WM_MBUTTONDBLCLK, [this](TMessage& m) { HandleMouseButton(m, mbMiddle, true, true); });
  HandleMessage(WM_LBUTTONUP, [this](TMessage& m) { HandleMouseButton(m, mbLeft, false, false); });
  HandleMessage(WM_RBUTTONUP, [this](TMessage& m) { HandleMouseButton(m, mbRight, false, false); });
  HandleMessage(WM_MBUTTONUP, [this](TMessage& m) { HandleMouseButton(m, mbMiddle, false, false); });
  HandleMessage(WM_MOUSEMOVE, [this](TMessage& m) {
    TPoint p = MessagePoint(m);
    MouseMove(KeysToShiftState(Cardinal(m.WParam)) | (g_keyShift & ssAlt), p.X, p.Y);
  });
  HandleMessage(WM_MOUSEWHEEL, [this](TMessage& m) { HandleMouseWheel(m); });
  HandleMessage(CM_MOUSEENTER, [this](TMessage& m) {
    if (Application) Application->DoMouseEnter(this);
    DefaultHandler(m);
  });
  HandleMessage(CM_MOUSELEAVE, [this](TMessage& m) {
    if (Application) Application->DoMouseLeave(this);
    DefaultHandler(m);
  });
}

// The guard shares the control's alive_ flag instead of pointing at the control, so it can still
// be asked after the control has been freed.
TControlGuard::TControlGuard(const TControl& control) : alive_(control.alive_) {}

// The flag is cleared first, so guards further up the call stack already see the control as gone
// during the rest of the teardown. By now the TWinControl part no longer exists: the dynamic_cast
// in RemoveControl gives null, which is why ~TWinControl destroys its handle itself.
TControl::~TControl() {
  *alive_ = false;
  Destroying();
  if (g_capture == this) g_capture = nullptr;
  if (Application) Application->ControlDestroying(this);
  if (parent_) parent_->RemoveControl(this);
}

namespace {
// Folds a message number into 0..255. Different numbers can collide: 0x0100 and 0x0001 both give
// 1.
size_t MessageHash(Cardinal msg) { return (msg ^ (msg >> 8)) & 255; }
}  // namespace

// A quick filter over 256 bits. A clear bit proves that no handler is installed; a set bit may
// come from a colliding number, so callers still search the list.
bool TControl::MayHandle(Cardinal msg) const {
  const size_t h = MessageHash(msg);
  return (handledBits_[h / 64] >> (h % 64)) & 1;
}

// Keeps at most one entry per message: a second installation replaces the handler in place. The
// bits are never cleared, which is fine because entries are not removed either.
void TControl::HandleMessage(Cardinal msg, MessageHandler handler) {
  if (MayHandle(msg)) {
    for (auto& e : handlers_) {
      if (e.Msg == msg) {
        e.Handler = std::move(handler);
        return;
      }
    }
  }
  const size_t h = MessageHash(msg);
  handledBits_[h / 64] |= std::uint64_t(1) << (h % 64);
  handlers_.push_back(HandlerEntry{msg, std::move(handler)});
}

// Returns a copy of the handler installed now, so it must be called before HandleMessage replaces
// that entry. Without an entry it wraps DefaultHandler, so the result can be called either way.
// The wrapper holds the control's pointer and must not outlive it.
TControl::MessageHandler TControl::InheritedHandler(Cardinal msg) const {
  if (MayHandle(msg))
    for (auto& e : handlers_)
      if (e.Msg == msg) return e.Handler;
  return [this](TMessage& m) { const_cast<TControl*>(this)->DefaultHandler(m); };
}

LRESULT TControl::Perform(Cardinal msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  WndProc(m);
  return m.Result;
}

void TControl::WndProc(TMessage& message) { Dispatch(message); }

// Most messages a control does not handle are turned away by the bit test without a search of the
// list.
void TControl::Dispatch(TMessage& message) {
  if (!MayHandle(message.Msg)) {
    DefaultHandler(message);
    return;
  }
  for (auto& e : handlers_) {
    if (e.Msg == message.Msg) {
      MessageHandler h = e.Handler;  // the entry may be replaced while it runs
      h(message);
      return;
    }
  }
  DefaultHandler(message);
}

void TControl::DefaultHandler(TMessage& message) {
  switch (message.Msg) {
    case WM_GETTEXT:
      message.Result = LRESULT(text_.size());
      break;
    case WM_CONTEXTMENU: {
      // An LParam of -1 stands for a request without a mouse position, as the keyboard makes it.
      // The event then gets (-1, -1), and the menu opens at the control's client origin.
      TPoint pos = message.LParam == -1 ? Point(-1, -1) : ScreenToClient(MessagePoint(message));
      bool handled = false;
      DoContextPopup(pos, handled);
      if (handled) {
        message.Result = 1;
        break;
      }
      if (PopupMenu && PopupMenu->AutoPopup) {
        TPoint p = MessagePoint(message);
        if (message.LParam == -1) p = ClientToScreen(Point(0, 0));
        PopupMenu->PopupComponent = this;
        PopupMenu->Popup(p.X, p.Y);
        message.Result = 1;
      } else if (parent_) {
        // The message climbs the parents until one handles it or shows a menu. Its position is in
        // screen coordinates, so it needs no conversion on the way.
        message.Result = parent_->Perform(message.Msg, message.WParam, message.LParam);
      }
      break;
    }
    default:
      break;
  }
}

// Each event of a press or a release may free the control (a double click that closes the window
// it was made in): the events after it then stay away from the freed control.
void TControl::HandleMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl) {
  TPoint p = MessagePoint(m);
  // Alt is also taken from the keyboard state, in addition to what the message's key flags carry.
  TShiftState shift = KeysToShiftState(Cardinal(m.WParam)) | (g_keyShift & ssAlt);
  const TControlGuard guard(*this);
  if (down) {
    if (ControlStyle & csCaptureMouse) SetMouseCapture(true);
    if (dbl) {
      // On a double click DblClick comes before MouseDown, which gets ssDouble. csClicked is not
      // set here, so the release that follows gives no further Click: the whole sequence is Click,
      // then DblClick.
      if ((ControlStyle & csClickEvents) && button == mbLeft) DblClick();
      if (!guard.Alive()) return;
      MouseDown(button, shift | ssDouble, p.X, p.Y);
    } else {
      if ((ControlStyle & csClickEvents) && button == mbLeft) ControlState |= csClicked;
      MouseDown(button, shift, p.X, p.Y);
    }
    return;
  }
  // A release: MouseUp, then Click when the press that started it was inside and the release
  // is inside too.
  if (ControlStyle & csCaptureMouse) SetMouseCapture(false);
  bool click = false;
  if (button == mbLeft && (ControlState & csClicked)) {
    ControlState &= ~TControlState(csClicked);
    // The click is decided before MouseUp runs, since that handler may resize or free the control.
    // The right and bottom edges are outside: with a width of 50, x = 49 clicks and x = 50 does
    // not.
    TRect r = GetClientRect();
    click = p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom;
  }
  MouseUp(button, shift, p.X, p.Y);
  if (click && guard.Alive()) Click();
  if (button == mbRight && guard.Alive()) {
    // Releasing the right button produces the context menu request, with the point converted to
    // the screen coordinates that DefaultHandler expects.
    TPoint s = ClientToScreen(p);
    Perform(WM_CONTEXTMENU, 0, MakeLParam(Word(s.X), Word(s.Y)));
  }
}

// The low word of WParam holds the key flags and the high word a signed delta, so 0xFF88 means
// -120. A wheel message that this control does not handle goes to the parent unchanged.
void TControl::HandleMouseWheel(TMessage& m) {
  TShiftState shift = KeysToShiftState(LoWord(m.WParam)) | (g_keyShift & ssAlt);
  Integer delta = SmallInt(HiWord(m.WParam));
  TPoint pos = MessagePoint(m);
  if (DoMouseWheel(shift, delta, pos)) {
    m.Result = 1;
  } else if (parent_) {
    m.Result = parent_->Perform(m.Msg, m.WParam, m.LParam);
  }
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}
void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}
void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}
void TControl::Click() {
  if (OnClick) OnClick(this);
}
void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}
void TControl::DragDrop(TObject* Source, Integer X, Integer Y) {
  if (OnDragDrop) OnDragDrop(this, Source, X, Y);
}
void TControl::DoEndDrag(TObject* Target, Integer X, Integer Y) {
  if (OnEndDrag) OnEndDrag(this, Target, X, Y);
}
void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheel) OnMouseWheel(this, Shift, WheelDelta, MousePos, handled);
  if (handled) return true;
  // Whole notches (120) accumulate; each one is a wheel-down or wheel-up step.
  static constexpr Integer kWheelDelta = 120;
  // The remainder is kept between calls, so fine-grained wheels add up: 50, 50 and 50 make one
  // step up and leave 30, while -250 makes two steps down and leaves -10. The result is that of
  // the last step, or false when no full notch was reached. A message taken by OnMouseWheel does
  // not get here.
  wheelAccumulator_ += WheelDelta;
  while (wheelAccumulator_ <= -kWheelDelta || wheelAccumulator_ >= kWheelDelta) {
    if (wheelAccumulator_ < 0) {
      wheelAccumulator_ += kWheelDelta;
      handled = DoMouseWheelDown(Shift, MousePos);
    } else {
      wheelAccumulator_ -= kWheelDelta;
      handled = DoMouseWheelUp(Shift, MousePos);
    }
  }
  return handled;
}
bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, handled);
  return handled;
}
bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, handled);
  return handled;
}

void TControl::SetParent(TWinControl* parent) {
  if (parent_ == parent) return;
  // Checked before the old parent is left, so a refused call changes nothing.
  if (parent == this) throw EInvalidOperation("A control cannot have itself as its parent");
  if (parent_) parent_->RemoveControl(this);
  if (parent) parent->InsertControl(this);
  if (parent) {
    // Colour and font are taken over once the control is attached, because both are read through
    // parent_. Each call does nothing when its parent flag is off.
    ParentColorChanged();
    ParentFontChanged();
  }
}

void TControl::SetColor(TColor color) {
  // Cleared even when the colour stays the same: setting a colour explicitly is what ends the link
  // to the parent's.
  parentColor_ = false;
  if (color_ == color) return;
  color_ = color;
  Perform(CM_COLORCHANGED, 0, 0);
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentColorChanged();
}

void TControl::SetParentColor(bool v) {
  parentColor_ = v;
  if (v) ParentColorChanged();
}

void TControl::ParentColorChanged() {
  if (!parentColor_ || !parent_) return;
  // SetColor clears parentColor_, so the flag is set again afterwards; without that the control
  // would follow its parent only once.
  SetColor(parent_->GetColor());
  parentColor_ = true;
}

void TControl::SetParentFont(bool v) {
  parentFont_ = v;
  if (v) ParentFontChanged();
}

void TControl::ParentFontChanged() {
  if (!parentFont_ || !parent_) return;
  // With OnChange silenced by the flag, the notification, the repaint and the walk through the
  // children are done below, once for the whole copy.
  syncingFont_ = true;
  font_.Assign(*parent_->GetFont());
  syncingFont_ = false;
  Perform(CM_FONTCHANGED, 0, 0);
  Invalidate();
  if (auto* w = dynamic_cast<TWinControl*>(this))
    for (Integer i = 0; i < w->ControlCount(); ++i) w->Controls(i)->ParentFontChanged();
}

void TControl::PaintTo(TCanvas&, Integer, Integer) {}

TForm* TControl::GetParentForm() const {
  // Climbs to the topmost control. The result is null when that one is not a form, and a form
  // placed inside another form yields the outer one.
  const TControl* c = this;
  while (c->parent_) c = c->parent_;
  return dynamic_cast<TForm*>(const_cast<TControl*>(c));
}

void TControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  // Negative sizes become 0 before the comparison, so setting -5 on a control of width 0 counts as
  // no change.
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  TRect old = BoundsRect();
  bool resized = width != width_ || height != height_;
  // The fields are stored before any hook runs, so BoundsChanged, the parent's layout and Resize
  // see the new bounds; the old ones are passed on separately.
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  BoundsChanged(old);
  // An aligned control does not keep bounds of its own choosing: the parent lays it out again.
  // While that layout is itself the caller, AlignControls returns at once.
  if (parent_ && align_ != alNone) parent_->AlignControls();
  if (resized) Resize();
}

void TControl::BoundsChanged(const TRect& oldBounds) {
  if (parent_ && parent_->Widget() && visible_) {
    // A control without a window is drawn by its parent, so both the place it left and the place
    // it now covers must be repainted.
    parent_->Widget()->Invalidate(&oldBounds);
    TRect r = BoundsRect();
    parent_->Widget()->Invalidate(&r);
  }
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

TRect TControl::GetClientRect() const { return Rect(0, 0, width_, height_); }

void TControl::SetClientSize(Integer w, Integer h) {
  TRect r = GetClientRect();
  // Adds the missing difference to the outer size, which keeps frame and scroll bars out of the
  // count: with width 100 and client width 96, asking for 200 gives 100 + 200 - 96 = 204.
  SetBounds(left_, top_, width_ + w - r.Width(), height_ + h - r.Height());
}

// Adds up the offsets through the parents. The sum ends at the first ancestor whose own version
// answers from its widget.
TPoint TControl::ClientOrigin() const {
  if (!parent_) return Point(left_, top_);
  TPoint p = parent_->ClientOrigin();
  return Point(p.X + left_, p.Y + top_);
}

TPoint TControl::ClientToScreen(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.X + o.X, p.Y + o.Y);
}

TPoint TControl::ScreenToClient(TPoint p) const {
  TPoint o = ClientOrigin();
  return Point(p.X - o.X, p.Y - o.Y);
}

void TControl::SetAlign(TAlign align) {
  if (align_ == align) return;
  align_ = align;
  if (parent_) parent_->AlignControls();
}

void TControl::SetVisible(bool visible) {
  if (visible_ == visible) return;
  // VisibleChanging runs while the old value still holds, VisibleChanged and the message after the
  // switch. The parent's layout comes last because hidden controls take no room in it.
  VisibleChanging();
  visible_ = visible;
  VisibleChanged();
  Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
  if (parent_ && align_ != alNone) parent_->AlignControls();
}

// Goes to the parent's widget directly: Invalidate skips hidden controls and would leave a control
// that was just hidden on the screen.
void TControl::VisibleChanged() {
  if (parent_ && parent_->Widget()) {
    TRect r = BoundsRect();
    parent_->Widget()->Invalidate(&r);
  }
}

bool TControl::IsShowing() const {
  for (const TControl* c = this; c; c = c->parent_)
    if (!c->visible_) return false;
  return true;
}

void TControl::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  EnabledChanged();
  Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::EnabledChanged() { Invalidate(); }

void TControl::SetText(const std::string& text) {
  if (text_ == text) return;
  text_ = text;
  Perform(CM_TEXTCHANGED, 0, 0);
  Invalidate();
}

void TControl::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  Perform(CM_CURSORCHANGED, 0, 0);
}

void TControl::Invalidate() {
  if (parent_ && parent_->Widget() && visible_) {
    TRect r = BoundsRect();
    parent_->Widget()->Invalidate(&r);
  }
}

void TControl::Update() {
  if (parent_) parent_->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::BringToFront() {
  if (!parent_) return;
  // The order in this list is the stacking order: painting runs from the start and hit testing
  // from the end, so the last entry is in front. Tab order is counted in the same list, so moving
  // a window control changes that as well.
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  list.push_back(this);
  Invalidate();
}

bool TControl::GetMouseCapture() const { return g_capture == this; }
void TControl::SetMouseCapture(bool capture) {
  if (capture)
    SetCaptureControl(this);
  else if (g_capture == this)
    SetCaptureControl(nullptr);
}

// ---------------------------------------------------------------------------------------------
// TGraphicControl

TGraphicControl::TGraphicControl(TComponent* AOwner) : TControl(AOwner) {}

// Draws with the control's own canvas on the caller's surface, with the origin moved and the clip
// limited to the control. The surface belongs to the caller, so it is let go at the end.
void TGraphicControl::PaintTo(TCanvas& canvas, Integer X, Integer Y) {
  TPixelSurface* target = canvas.GetSurface();
  if (!target) return;
  canvas_.SetSurface(target);
  Integer saved = canvas_.SaveDC();
  canvas_.SetFont(font_);
  TPoint origin = canvas.GetViewportOrg();
  canvas_.SetViewportOrgEx(origin.X + X, origin.Y + Y);
  canvas_.IntersectClipRect(0, 0, width_, height_);
  Paint();
  canvas_.RestoreDC(saved);
  canvas_.SetSurface(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Scroll bars

Integer TWindowScrollBar::MaxPos() const { return Page > 0 ? Max - Page + 1 : Max; }
// The page has to be smaller than the number of positions. With Min 0 and Max 99 there are 100 of
// them: a page of 99 can scroll, a page of 100 shows everything.
bool TWindowScrollBar::Scrollable() const { return Max > Min && Page <= Max - Min; }

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {
  HandleMessage(WM_KEYDOWN, [this](TMessage& m) {
    if (!DoKeyDown(m)) DefaultHandler(m);
  });
  HandleMessage(WM_SYSKEYDOWN, [this](TMessage& m) {
    if (!DoKeyDown(m)) DefaultHandler(m);
  });
  // The form's preview of a key may free this control (a key that closes the window): the
  // control's own event then does not run.
  HandleMessage(WM_CHAR, [this](TMessage& m) {
    char key = char(m.WParam & 0xFF);
    TForm* form = GetParentForm();
    const TControlGuard guard(*this);
    // A form that has the focus itself skips the preview; it would otherwise see its own key
    // twice. Setting the key to 0 is how a handler takes it.
    if (form && form != static_cast<TControl*>(this) && form->KeyPreview) form->KeyPreviewPress(key);
    if (!guard.Alive()) key = 0;
    if (key != 0) KeyPress(key);
    if (key == 0) m.Result = 1;
    // The caller gets back the character the handlers left. The cast to Byte keeps a character
    // such as 0xE9 at 233 where a signed char would turn into a huge value.
    m.WParam = Byte(key);
  });
  // Shared by the normal and the system key release, with the same preview and the same meaning of
  // a zero key as in WM_CHAR.
  auto keyUp = [this](TMessage& m) {
    Word key = Word(m.WParam);
    TShiftState shift = KeyDataToShiftState(m.LParam);
    TForm* form = GetParentForm();
    const TControlGuard guard(*this);
    if (form && form != static_cast<TControl*>(this) && form->KeyPreview) form->KeyPreviewUp(key, shift);
    if (!guard.Alive()) key = 0;
    if (key != 0) KeyUp(key, shift);
    m.WParam = key;
    if (key == 0) m.Result = 1;
  };
  HandleMessage(WM_KEYUP, keyUp);
  HandleMessage(WM_SYSKEYUP, keyUp);
  HandleMessage(WM_IME_COMPOSITION, [this](TMessage& m) { DefaultHandler(m); });
  // Invalidate, InvalidateRect and Update test this flag. Turning it on again repaints nothing by
  // itself, so the sender has to invalidate afterwards.
  HandleMessage(WM_SETREDRAW, [this](TMessage& m) { redraw_ = m.WParam != 0; });
}

TWinControl::~TWinControl() {
  Destroying();
  if (g_focused == this) g_focused = nullptr;
  // A parent frees its child controls, last first.
  while (!controls_.empty()) {
    TControl* c = controls_.back();
    // Detaching clears the child's parent_, so its destructor does not come back to this list, and
    // it shortens the list, which is what ends the loop.
    RemoveControl(c);
    delete c;
  }
  for (auto& t : timers_)
    if (g_backend) g_backend->StopTimer(t.BackendId);
  timers_.clear();
  DestroyHandle();
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_ != 0) return;
  if (parent_) parent_->HandleNeeded();
  params_ = TCreateParams();
  params_.Caption = text_;
  params_.X = left_;
  params_.Y = top_;
  params_.Width = width_;
  params_.Height = height_;
  if (tabStop_) params_.Style |= WS_TABSTOP;
  CreateParams(params_);
  // The handle is assigned and registered before the widget is made, so FindControl works for
  // anything that creating the widget sets off. FrameWidth also needs it, since it returns 0
  // without a handle.
  handle_ = g_nextHandle;
  g_nextHandle += 4;
  Windows()[handle_] = this;
  if (g_backend) {
    widget_ = g_backend->CreateWidget(*this);
    if (parent_ && parent_->widget_) widget_->SetParentWidget(parent_->widget_.get());
    widget_->SetBorder(FrameWidth());
    widget_->SetLeftScrollBar((params_.ExStyle & WS_EX_LEFTSCROLLBAR) != 0);
    widget_->SetBounds(BoundsRect());
    widget_->SetCaption(text_);
    widget_->SetEnabled(enabled_);
    widget_->SetCursorShape(cursor_);
    PushScrollBar(SB_HORZ);
    PushScrollBar(SB_VERT);
  }
  // csCreating covers exactly the WM_CREATE step, so handlers can tell creation from normal use.
  ControlState |= csCreating;
  CreateWnd();
  ControlState &= ~TControlState(csCreating);
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->HandleNeeded();
  // Shown last, after WM_CREATE and the child windows, so that the window appears complete.
  if (widget_) widget_->SetVisible(visible_);
}

void TWinControl::CreateParams(TCreateParams&) {}

Integer TWinControl::FrameWidth() const {
  // The style fields are filled in when the handle is made, so there is no frame before that. A
  // client edge (2) takes precedence over a plain border (1); the two are not added.
  if (handle_ == 0) return 0;
  return (params_.ExStyle & WS_EX_CLIENTEDGE) ? 2 : (params_.Style & WS_BORDER) ? 1 : 0;
}

void TWinControl::CreateWnd() { Perform(WM_CREATE, 0, 0); }

void TWinControl::DestroyWnd() { Perform(WM_DESTROY, 0, 0); }

void TWinControl::DestroyHandle() {
  if (handle_ == 0) return;
  // Children lose their windows first. This window's WM_DESTROY is sent next, while its handle can
  // still be found and its widget still exists.
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) w->DestroyHandle();
  ControlState |= csDestroyingHandle;
  DestroyWnd();
  ControlState &= ~TControlState(csDestroyingHandle);
  // Caret, registry, drop target and queued messages are all keyed by the handle, so they are
  // released before it is set to 0.
  if (CaretState().Owner == handle_) DestroyCaret();
  Windows().erase(handle_);
  ForgetDropTarget(handle_);
  PurgeMessagesFor(handle_);
  handle_ = 0;
  widget_.reset();
}

// Makes changed creation parameters take effect, since CreateParams is read only while a window is
// made. The window gets a different handle and messages queued for the old one are dropped, so do
// not keep a handle across this call.
void TWinControl::RecreateWnd() {
  if (!HandleAllocated()) return;
  DestroyHandle();
  HandleNeeded();
}

void TWinControl::InsertControl(TControl* control) {
  controls_.push_back(control);
  control->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    if (handle_ != 0) {
      // A child that already has a widget keeps it and is only moved to the new parent. If this
      // window has no handle yet, its children wait for HandleNeeded.
      if (w->handle_ != 0 && w->widget_ && widget_)
        w->widget_->SetParentWidget(widget_.get());
      else
        w->HandleNeeded();
    }
  }
  if (control->GetAlign() != alNone) AlignControls();
  control->Invalidate();
}

void TWinControl::RemoveControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it == controls_.end()) return;
  // Done while parent_ is still set, because a graphic control finds the widget to repaint through
  // it.
  control->Invalidate();
  if (mouseControl_ == control) mouseControl_ = nullptr;
  controls_.erase(it);
  control->parent_ = nullptr;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    if (g_focused && (g_focused == w || w->HasState(csDestroying))) {
      for (TWinControl* f = g_focused; f; f = f->parent_)
        if (f == w) {
          g_focused = nullptr;
          break;
        }
    }
    w->DestroyHandle();
  }
  if (!HasState(csDestroying) && control->GetAlign() != alNone) AlignControls();
}

TControl* TWinControl::ControlAtPos(TPoint p, bool allowDisabled) const {
  // Searches from the front of the stacking order, so the topmost child under the point wins.
  // Right and bottom edges belong to the neighbour.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    TControl* c = *it;
    if (!c->GetVisible() || (!allowDisabled && !c->GetEnabled())) continue;
    TRect r = c->BoundsRect();
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return c;
  }
  return nullptr;
}

// Layout locks nest: the layout runs when the count is back at 0, not at each call.
void TWinControl::EnableAlign() {
  if (--alignDisabled_ == 0) AlignControls();
}

void TWinControl::AlignControls() {
  if (alignDisabled_ > 0) return;
  // Every SetBounds below may ask the parent to align again; the raised count turns those requests
  // away and prevents recursion.
  ++alignDisabled_;
  TRect r = GetClientRect();
  // Each pass cuts its controls off the remaining rectangle r, in list order within one kind. In a
  // client area of 200 x 100, a top control of height 20 and a left one of width 50 leave (50, 20)
  // with 150 x 80 for alClient. The order of the passes below is why top and bottom controls span
  // the full width.
  auto place = [&](TAlign a) {
    for (TControl* c : controls_) {
      if (c->GetAlign() != a || !c->GetVisible()) continue;
      switch (a) {
        case alTop:
          c->SetBounds(r.Left, r.Top, r.Width(), c->GetHeight());
          r.Top += c->GetHeight();
          break;
        case alBottom:
          c->SetBounds(r.Left, r.Bottom - c->GetHeight(), r.Width(), c->GetHeight());
          r.Bottom -= c->GetHeight();
          break;
        case alLeft:
          c->SetBounds(r.Left, r.Top, c->GetWidth(), r.Height());
          r.Left += c->GetWidth();
          break;
        case alRight:
          c->SetBounds(r.Right - c->GetWidth(), r.Top, c->GetWidth(), r.Height());
          r.Right -= c->GetWidth();
          break;
        case alClient:
          c->SetBounds(r.Left, r.Top, r.Width(), r.Height());
          break;
        case alNone:
          break;
      }
    }
  };
  place(alTop);
  place(alBottom);
  place(alLeft);
  place(alRight);
  place(alClient);
  --alignDisabled_;
}

// Counts only siblings that are windows, so graphic controls in the same list do not shift the
// numbers. Without a parent the result is -1.
Integer TWinControl::GetTabOrder() const {
  if (!parent_) return -1;
  Integer order = 0;
  for (TControl* c : parent_->controls_) {
    if (c == this) return order;
    if (dynamic_cast<TWinControl*>(c)) ++order;
  }
  return -1;
}

void TWinControl::SetTabOrder(Integer order) {
  if (!parent_) return;
  auto& list = parent_->controls_;
  list.erase(std::find(list.begin(), list.end(), this));
  // Finds the place in front of the window that holds this position now. Moving C to 1 in A, G, B,
  // C, where G is graphic, gives A, G, C, B. A position past the end, or a negative one, puts the
  // control last.
  Integer n = 0;
  auto it = list.begin();
  for (; it != list.end(); ++it) {
    if (!dynamic_cast<TWinControl*>(*it)) continue;
    if (n == order) break;
    ++n;
  }
  list.insert(it, this);
}

// Depth first, with a container ahead of what it contains: a panel holding an edit and followed by
// a button gives panel, edit, button.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  std::vector<TWinControl*> children;
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c)) children.push_back(w);
  for (TWinControl* w : children) {
    list.push_back(w);
    w->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool forward, bool checkTabStop,
                                          bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  Integer n = Integer(list.size());
  Integer start = -1;
  for (Integer i = 0; i < n; ++i)
    if (list[size_t(i)] == current) start = i;
  // When current is not in the list, the start is chosen so that the first step lands on an end:
  // with four windows, forward starts at 3 and goes to 0, backward starts at 0 and goes to 3.
  if (start < 0) start = forward ? n - 1 : 0;
  Integer i = start;
  // Makes one full round with wrap-around. Current is skipped, so the result is null when no other
  // window qualifies.
  for (Integer k = 0; k < n; ++k) {
    i = forward ? (i + 1) % n : (i + n - 1) % n;
    TWinControl* w = list[size_t(i)];
    if (w == current) continue;
    if (checkTabStop && !w->GetTabStop()) continue;
    if (checkParent && w->GetParent() != this) continue;
    if (w->CanFocus()) return w;
  }
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  if (TWinControl* next = FindNextControl(current, forward, checkTabStop, false)) next->SetFocus();
}

// One hidden or disabled ancestor is enough to refuse the focus.
bool TWinControl::CanFocus() const {
  for (const TControl* c = this; c; c = c->GetParent())
    if (!c->GetVisible() || !c->GetEnabled()) return false;
  return true;
}

TWinControl* TWinControl::FocusedControl() { return g_focused; }

bool TWinControl::Focused() const { return g_focused == this; }

void TWinControl::SetFocus() {
  if (g_focused == this) {
    // The toolkit may have given the keys to a window part of its own meanwhile (a menu bar
    // left in keyboard mode by Escape): the control that has the focus takes them back.
    if (widget_) widget_->SetFocus();
    return;
  }
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  HandleNeeded();
  // The focus variable changes before the old control hears of it, so its exit handlers already
  // find the new owner, and WM_KILLFOCUS carries the new owner's handle. Those handlers may move
  // the focus again, hence the test after them.
  TWinControl* old = g_focused;
  g_focused = this;
  if (old) {
    old->DoExit();
    old->Perform(WM_KILLFOCUS, WPARAM(handle_), 0);
  }
  if (g_focused != this) return;  // a handler moved the focus on
  if (TForm* form = GetParentForm()) form->SetActiveControlField(this);
  DoEnter();
  Perform(WM_SETFOCUS, old ? WPARAM(old->handle_) : 0, 0);
  // A focus handler that passed the focus on (an editor to its in-place editor) gave the toolkit
  // focus to the new owner already: taking it back here would start a ping-pong between the two.
  if (widget_ && g_focused == this) widget_->SetFocus();
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

// The form's preview, the control's KeyDown and a menu shortcut may each free this control (a
// shortcut that closes the cell editor the key was pressed in): the key is then taken, and nothing
// after that step touches the control.
bool TWinControl::DoKeyDown(TMessage& m) {
  Word key = Word(m.WParam);
  TShiftState shift = KeyDataToShiftState(m.LParam);
  TForm* form = GetParentForm();
  const TControlGuard guard(*this);
  // Writes only to the message, which belongs to the caller, so it works after the control has
  // been freed.
  auto taken = [&m] {
    m.WParam = 0;
    m.Result = 1;
    return true;
  };
  if (form && form != static_cast<TControl*>(this) && form->KeyPreview) form->KeyPreviewDown(key, shift);
  if (!guard.Alive()) return taken();
  if (key != 0) KeyDown(key, shift);
  if (!guard.Alive()) return taken();
  // Shortcuts of the form's menu come after the control's own handling, then the dialog keys
  // (Tab, Enter, Escape) that the control does not want for itself.
  if (key != 0 && form && form->GetMenu() && !TakesEditingKey(key, shift) &&
      form->GetMenu()->IsShortCut(key, shift))
    key = 0;
  if (!guard.Alive()) return taken();
  // F10 alone takes the keyboard to the menu bar: its first menu drops down.
  if (key == VK_F10 && (shift & (ssShift | ssCtrl | ssAlt)) == 0 && form && form->GetMenu() &&
      form->GetMenu()->OpenMenu(nullptr))
    key = 0;
  // The control is asked which dialog keys it wants: DLGC_WANTTAB covers Tab, DLGC_WANTALLKEYS
  // covers Enter and Escape. What it does not claim goes to the form.
  if (key == VK_TAB || key == VK_RETURN || key == VK_ESCAPE) {
    LRESULT code = Perform(WM_GETDLGCODE, 0, 0);
    bool wanted = (code & (key == VK_TAB ? DLGC_WANTTAB : DLGC_WANTALLKEYS)) != 0;
    if (!wanted && form && form->DialogKey(key, shift)) key = 0;
  }
  // Handlers may have replaced the key, so the remaining value goes back to the caller; 0 marks it
  // as taken and keeps DefaultHandler from running.
  m.WParam = key;
  if (key == 0) m.Result = 1;
  return key == 0;
}

// An override returns true for keys that must not trigger a menu shortcut while this control has
// the focus. The base class claims none.
bool TWinControl::TakesEditingKey(Word, TShiftState) const { return false; }

bool IsTextEditingKey(Word key, TShiftState shift) {
  // Mouse and double-click bits are ignored, but the modifiers must match exactly: Ctrl+C is an
  // editing key, Ctrl+Shift+C and Ctrl+Alt+C are not.
  const TShiftState mods = shift & (ssShift | ssCtrl | ssAlt);
  if (mods == ssCtrl)
    return key == 'A' || key == 'C' || key == 'V' || key == 'X' || key == 'Z' || key == 'Y' ||
           key == VK_INSERT;
  if (mods == ssShift) return key == VK_INSERT || key == VK_DELETE;
  return mods == (ssCtrl | ssShift) && key == 'Z';
}

void TWinControl::KeyDown(Word& Key, TShiftState Shift) {
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
}
void TWinControl::KeyPress(char& Key) {
  if (OnKeyPress) OnKeyPress(this, Key);
}
void TWinControl::KeyUp(Word& Key, TShiftState Shift) {
  if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

void TWinControl::DefaultHandler(TMessage& message) {
  if (message.Msg == WM_IME_COMPOSITION && (Cardinal(message.LParam) & GCS_RESULTSTR)) {
    // Finished input method text is replayed as WM_CHAR messages, one per byte, so a character
    // that converts to several bytes arrives in several messages. The local copy stays valid when
    // a handler starts another composition.
    std::string ansi = WideToAnsi(resultText_);
    // Taken before the loop because handle_ cannot be read once a handler has freed the control.
    // The registry then tells whether the window still exists.
    HWND self = handle_;
    for (char c : ansi) {
      Perform(WM_CHAR, Byte(c), 1);
      if (self != 0 && !FindControl(self)) return;  // a handler freed the control
    }
    return;
  }
  TControl::DefaultHandler(message);
}

void TWinControl::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TRect old = BoundsRect();
  TControl::SetBounds(left, top, width, height);
  // Compares with the stored size, after clamping. Children are aligned before WM_SIZE, so its
  // handlers find them in place; OnResize has already run by then, inside TControl::SetBounds.
  // WM_SIZE carries the client size, not the outer one.
  if (old.Width() != width_ || old.Height() != height_) {
    AlignControls();
    if (HandleAllocated()) Perform(WM_SIZE, 0, MakeLParam(Word(ClientWidth()), Word(ClientHeight())));
  }
}

TRect TWinControl::GetClientRect() const {
  TRect r = TControl::GetClientRect();
  Integer frame = FrameWidth();
  // The origin stays at 0, 0, so the frame on both sides comes off the far edges: 100 x 50 with a
  // frame of 2 gives 96 x 46. Visible scroll bars then take their share, and no side falls below
  // 0.
  r.Right = std::max(0, r.Right - 2 * frame);
  r.Bottom = std::max(0, r.Bottom - 2 * frame);
  if (ScrollBarVisible(SB_VERT)) r.Right = std::max(r.Left, r.Right - kScrollBarSize);
  if (ScrollBarVisible(SB_HORZ)) r.Bottom = std::max(r.Top, r.Bottom - kScrollBarSize);
  return r;
}

// A window moves with its widget, so the parent's area is not invalidated here as it is for a
// graphic control.
void TWinControl::BoundsChanged(const TRect&) {
  if (widget_) widget_->SetBounds(BoundsRect());
}

void TWinControl::VisibleChanged() {
  // Hiding a window that holds the focus, itself or through a descendant, drops the focus without
  // exit events or WM_KILLFOCUS.
  if (!visible_ && g_focused) {
    for (TWinControl* f = g_focused; f; f = f->parent_)
      if (f == this) {
        g_focused = nullptr;
        break;
      }
  }
  if (widget_) widget_->SetVisible(visible_);
}

void TWinControl::EnabledChanged() {
  if (widget_) widget_->SetEnabled(enabled_);
}

void TWinControl::SetText(const std::string& text) {
  if (text_ == text) return;
  TControl::SetText(text);
  if (widget_) widget_->SetCaption(text);
}

void TWinControl::Invalidate() {
  if (widget_ && redraw_) widget_->Invalidate(nullptr);
}

void TWinControl::InvalidateRect(const TRect& r) {
  if (widget_ && redraw_) widget_->Invalidate(&r);
}

TPixelSurface* TWinControl::WindowImage() const {
  if (widget_)
    if (TPixelSurface* image = widget_->WindowImage()) return image;
  // Used when there is no widget or when the widget has no image to give.
  return windowImage_;
}

TPoint TWinControl::NativeSizeHint() {
  HandleNeeded();
  return widget_ ? widget_->NativeSizeHint() : TPoint{0, 0};
}

void TWinControl::ShowWindowImage() {
  if (widget_) widget_->ShowWindowImage();
}

// With redrawing off nothing is invalid, so there is nothing to paint now.
void TWinControl::Update() {
  if (widget_ && redraw_) widget_->Update();
}

TPoint TWinControl::ClientOrigin() const {
  // The widget knows where the window really is; without one the position is worked out from the
  // parents.
  if (widget_) return widget_->ClientOrigin();
  return TControl::ClientOrigin();
}

void TWinControl::PaintWindow(TPixelSurface& surface, const TRect& area) {
  // Paints the graphic children that touch the area, in list order, so later ones cover earlier
  // ones. Each draws from its own 0, 0 and is clipped to its bounds. Child windows are left out
  // because they have surfaces of their own.
  for (TControl* c : controls_) {
    auto* g = dynamic_cast<TGraphicControl*>(c);
    if (!g || !g->GetVisible()) continue;
    TRect r = g->BoundsRect();
    if (r.Right <= area.Left || r.Left >= area.Right || r.Bottom <= area.Top || r.Top >= area.Bottom)
      continue;
    TCanvas& canvas = *g->GetCanvas();
    canvas.SetSurface(&surface);
    Integer saved = canvas.SaveDC();
    canvas.SetFont(*g->GetFont());
    canvas.SetViewportOrgEx(r.Left, r.Top);
    canvas.IntersectClipRect(0, 0, r.Width(), r.Height());
    g->Paint();
    canvas.RestoreDC(saved);
    canvas.SetSurface(nullptr);
  }
}

void TWinControl::PaintTo(TCanvas& canvas, Integer X, Integer Y) {
  TPixelSurface* target = canvas.GetSurface();
  if (!target || width_ <= 0 || height_ <= 0) return;
  // Paint into a surface of the window's size, then copy it to the target at X, Y.
  TMemorySurface own(width_, height_, 0xFF000000u | uint32_t(ColorToRGB(color_)));
  TRect client = GetClientRect();
  // The surface was prefilled with the control's colour because the base PaintWindow paints only
  // graphic children and no background.
  PaintWindow(own, client);
  for (TControl* c : controls_)
    if (auto* w = dynamic_cast<TWinControl*>(c); w && w->GetVisible()) {
      // Child windows are painted recursively into this window's surface, at their position within
      // it.
      TCanvas sub(&own);
      w->PaintTo(sub, w->GetLeft(), w->GetTop());
    }
  TPoint origin = canvas.GetViewportOrg();
  // The pixels are copied directly, offset by the canvas origin, with the target's edges as the
  // only limit. With an origin of 0 and X = -10, the first ten columns are skipped.
  for (Integer y = 0; y < height_; ++y) {
    Integer ty = origin.Y + Y + y;
    if (ty < 0 || ty >= target->Height()) continue;
    const uint32_t* src = own.ScanLine(y);
    uint32_t* dst = target->ScanLine(ty);
    for (Integer x = 0; x < width_; ++x) {
      Integer tx = origin.X + X + x;
      if (tx >= 0 && tx < target->Width()) dst[tx] = src[x];
    }
  }
}

LRESULT TWinControl::DeliverMessage(Cardinal msg, WPARAM wParam, LPARAM lParam) {
  // Stays 0 when a handler throws, since SafeCall swallows the exception.
  LRESULT result = 0;
  SafeCall([&] {
    // Mouse messages over a graphic child go to that child, in its own coordinates; the child
    // that took a press keeps the mouse until the release.
    bool mouse = msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK;
    if (mouse) {
      TPoint p = Point(SmallInt(LoWord(uintptr_t(lParam))), SmallInt(HiWord(uintptr_t(lParam))));
      TControl* target = nullptr;
      // A captured graphic child gets the message even when the pointer has left it. Child windows
      // are not targets here; they receive their own messages.
      if (g_capture && g_capture->GetParent() == this && !dynamic_cast<TWinControl*>(g_capture))
        target = g_capture;
      else if (TControl* c = ControlAtPos(p); c && !dynamic_cast<TWinControl*>(c))
        target = c;
      if (target) {
        // Converted to the child's coordinates: a point at (35, 25) over a child at (30, 20)
        // becomes (5, 5). Negative results survive the packing because MessagePoint restores the
        // sign.
        TPoint q = Point(p.X - target->GetLeft(), p.Y - target->GetTop());
        result = target->Perform(msg, wParam, MakeLParam(Word(q.X), Word(q.Y)));
        return;
      }
    }
    result = Perform(msg, wParam, lParam);
  });
  return result;
}

// Scroll bars ---------------------------------------------------------------------------------

Integer TWinControl::SetScrollInfo(Integer bar, const TScrollInfo& info, bool redraw) {
  // The bar number indexes the array directly, so anything else, SB_BOTH included, is refused
  // first.
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  TWindowScrollBar& s = scroll_[bar];
  if (info.fMask & SIF_RANGE) {
    s.Min = info.nMin;
    s.Max = info.nMax < info.nMin ? info.nMin : info.nMax;
  }
  // nPage is unsigned; the limit keeps a huge value from turning negative in the cast.
  if (info.fMask & SIF_PAGE) s.Page = Integer(std::min<Cardinal>(info.nPage, 0x7FFFFFFF));
  if (info.fMask & SIF_POS) s.Pos = info.nPos;
  if (info.fMask & (SIF_RANGE | SIF_PAGE)) s.DisableNoScroll = (info.fMask & SIF_DISABLENOSCROLL) != 0;
  // The page never exceeds the range; the position stays within Min..MaxPos.
  Int64 range = Int64(s.Max) - s.Min + 1;
  if (s.Page > range) s.Page = Integer(range);
  // With Min 0, Max 99 and Page 10 the last position is 99 - 10 + 1 = 90, so a request for 95 ends
  // at 90. The page has to be limited first, because MaxPos depends on it.
  s.Pos = std::max(s.Min, std::min(s.Pos, s.MaxPos()));
  s.TrackPos = s.Pos;
  // A bar that can no longer scroll is updated even without redraw, since it may have to disappear
  // and give its room back to the client area.
  if (redraw || !s.Scrollable()) ScrollBarChanged(bar);
  return s.Pos;
}

bool TWinControl::GetScrollInfo(Integer bar, TScrollInfo& info) const {
  if (bar != SB_HORZ && bar != SB_VERT) return false;
  const TWindowScrollBar& s = scroll_[bar];
  if (info.fMask & SIF_RANGE) {
    info.nMin = s.Min;
    info.nMax = s.Max;
  }
  if (info.fMask & SIF_PAGE) info.nPage = Cardinal(s.Page);
  if (info.fMask & SIF_POS) info.nPos = s.Pos;
  if (info.fMask & SIF_TRACKPOS) info.nTrackPos = s.TrackPos;
  return true;
}

Integer TWinControl::SetScrollPos(Integer bar, Integer pos, bool redraw) {
  if (bar != SB_HORZ && bar != SB_VERT) return 0;
  // Returns the position before the call, whereas SetScrollInfo returns the one now in force,
  // after limiting.
  Integer old = scroll_[bar].Pos;
  TScrollInfo info;
  info.fMask = SIF_POS;
  info.nPos = pos;
  SetScrollInfo(bar, info, redraw);
  return old;
}

Integer TWinControl::GetScrollPos(Integer bar) const {
  return (bar == SB_HORZ || bar == SB_VERT) ? scroll_[bar].Pos : 0;
}

void TWinControl::ShowScrollBar(Integer bar, bool show) {
  for (Integer b : {SB_HORZ, SB_VERT}) {
    if (bar != b && bar != SB_BOTH) continue;
    scroll_[b].ForcedHidden = !show;
    // Showing a bar that has nothing to scroll makes it appear disabled; without this flag
    // ScrollBarVisible would still hide it.
    if (show && !scroll_[b].Scrollable()) scroll_[b].DisableNoScroll = true;
    ScrollBarChanged(b);
  }
}

bool TWinControl::ScrollBarVisible(Integer bar) const {
  const TWindowScrollBar& s = scroll_[bar];
  return !s.ForcedHidden && (s.Scrollable() || s.DisableNoScroll);
}

bool TWinControl::ScrollBarEnabled(Integer bar) const { return scroll_[bar].Scrollable(); }

void TWinControl::ScrollBarChanged(Integer bar) {
  PushScrollBar(bar);
  bool visible = ScrollBarVisible(bar);
  // The client area changes only when a bar appears or goes, so plain position updates cost no
  // layout. The new state is stored before aligning, so a nested call does not repeat the work.
  if (visible != shownBars_[bar]) {
    shownBars_[bar] = visible;
    AlignControls();
  }
}

void TWinControl::PushScrollBar(Integer bar) {
  if (!widget_) return;
  const TWindowScrollBar& s = scroll_[bar];
  TScrollBarView v;
  v.Min = s.Min;
  v.Max = s.Max;
  v.Page = s.Page;
  v.Pos = s.Pos;
  v.Visible = ScrollBarVisible(bar);
  v.Enabled = ScrollBarEnabled(bar);
  widget_->SetScrollBar(bar, v);
}

void TWinControl::ScrollBarAction(Integer bar, Integer code, Integer pos) {
  if (bar != SB_HORZ && bar != SB_VERT) return;
  // The message has 16 bits for the position, so 70000 arrives as 4464. The full value is kept in
  // TrackPos, where a handler reads it through GetScrollInfo with SIF_TRACKPOS.
  if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) scroll_[bar].TrackPos = pos;
  WPARAM w = WPARAM(Word(code)) | (WPARAM(Word(pos & 0xFFFF)) << 16);
  const TControlGuard guard(*this);
  DeliverMessage(bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL, w, 0);
  // The bar shows what the handler decided, not where it was dragged.
  if (guard.Alive()) PushScrollBar(bar);
}

void TWinControl::ScrollWindow(Integer dx, Integer dy, const TRect* rect) {
  TRect r = rect ? *rect : GetClientRect();
  if (widget_) widget_->ScrollClient(dx, dy, r);
  // The caret travels with the scrolled contents, wherever it stands relative to the rectangle.
  if (CaretState().Owner == handle_ && handle_ != 0) {
    TPoint p = CaretState().Pos;
    SetCaretPos(p.X + dx, p.Y + dy);
  }
}

// Timers --------------------------------------------------------------------------------------

bool TWinControl::SetTimer(WPARAM id, Cardinal intervalMs) {
  HWND wnd = GetHandle();
  // Setting a timer with an id already in use replaces the earlier one.
  KillTimer(id);
  Integer backendId = 0;
  if (g_backend) {
    // The callback keeps the handle and not the control, so a tick that comes after the window has
    // gone finds nothing. An interval of 0 is raised to 1 ms.
    backendId = g_backend->StartTimer(intervalMs == 0 ? 1 : intervalMs, [wnd, id] {
      if (TWinControl* c = FindControl(wnd)) c->DeliverMessage(WM_TIMER, id, 0);
    });
  }
  timers_.push_back(WindowTimer{id, backendId});
  return true;
}

bool TWinControl::KillTimer(WPARAM id) {
  for (auto it = timers_.begin(); it != timers_.end(); ++it) {
    if (it->Id != id) continue;
    // A backend id of 0 marks a timer that was registered without a backend; there is nothing to
    // stop for it.
    if (g_backend && it->BackendId) g_backend->StopTimer(it->BackendId);
    timers_.erase(it);
    return true;
  }
  return false;
}

// Input methods -------------------------------------------------------------------------------

WideString TWinControl::GetCompositionString(Cardinal kind) const {
  // When both flags are given, the finished text wins over the text still being composed.
  if (kind & GCS_RESULTSTR) return resultText_;
  if (kind & GCS_COMPSTR) return compositionText_;
  return WideString();
}

void TWinControl::ImeStartComposition() { DeliverMessage(WM_IME_STARTCOMPOSITION, 0, 0); }

void TWinControl::ImeComposition(const WideString& composition, const WideString& result) {
  compositionText_ = composition;
  resultText_ = result;
  Cardinal flags = 0;
  if (!result.empty()) flags |= GCS_RESULTSTR;
  // With both texts empty the composition flags are still set, so a handler learns that the
  // composed text was erased.
  if (!composition.empty() || result.empty()) flags |= GCS_COMPSTR | GCS_CURSORPOS;
  WideChar last = result.empty() ? 0 : result.back();
  const TControlGuard guard(*this);
  DeliverMessage(WM_IME_COMPOSITION, WPARAM(last), LPARAM(flags));
  // Finished text can be read only while its message is being handled, so it cannot be inserted a
  // second time. The composition text stays until the next update or the end.
  if (guard.Alive()) resultText_.clear();
}

void TWinControl::ImeEndComposition() {
  // Cleared before the message, so a handler that asks for the composition gets an empty string.
  compositionText_.clear();
  DeliverMessage(WM_IME_ENDCOMPOSITION, 0, 0);
}

// ---------------------------------------------------------------------------------------------
// TCustomControl

TCustomControl::TCustomControl(TComponent* AOwner) : TWinControl(AOwner) {
  ControlStyle |= csAcceptsControls;
}

void TCustomControl::PaintWindow(TPixelSurface& surface, const TRect& area) {
  canvas_.SetSurface(&surface);
  Integer saved = canvas_.SaveDC();
  canvas_.SetFont(font_);
  canvas_.Brush()->SetColor(color_);
  canvas_.FillRect(area);
  canvas_.IntersectClipRect(area.Left, area.Top, area.Right, area.Bottom);
  Paint();
  canvas_.RestoreDC(saved);
  canvas_.SetSurface(nullptr);
  // Graphic children come last, so they lie over the background and over what Paint drew.
  TWinControl::PaintWindow(surface, area);
}

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner) {}
TTimer::~TTimer() {
  // The backend's callback holds a plain pointer to this timer, so it must be stopped before the
  // object goes.
  if (backendId_ && g_backend) g_backend->StopTimer(backendId_);
}
void TTimer::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  UpdateTimer();
}
void TTimer::SetInterval(Cardinal v) {
  if (interval_ == v) return;
  interval_ = v;
  UpdateTimer();
}
void TTimer::SetOnTimer(TNotifyEvent handler) {
  onTimer_ = std::move(handler);
  UpdateTimer();
}
void TTimer::Timer() {
  if (enabled_ && onTimer_) {
    // The handler may assign another OnTimer while it runs; the copy keeps the running function
    // from being destroyed under it.
    TNotifyEvent h = onTimer_;
    SafeCall([&] { h(this); });
  }
}
// Stops the old backend timer and starts a new one, so a changed interval or handler begins a full
// interval again. It runs only with a handler, a nonzero interval and a backend; a timer enabled
// before the backend is set starts at its next property change.
void TTimer::UpdateTimer() {
  if (backendId_ && g_backend) g_backend->StopTimer(backendId_);
  backendId_ = 0;
  if (enabled_ && interval_ != 0 && onTimer_ && g_backend)
    backendId_ = g_backend->StartTimer(interval_, [this] { Timer(); });
}

// ---------------------------------------------------------------------------------------------
// Caret

namespace {
// There is one caret for the whole process, and an Owner of 0 means there is none.
TCaretState g_caret;
Integer g_caretTimer = 0;
Cardinal g_caretBlinkTime = 530;
void InvalidateCaret() {
  if (g_caret.Owner == 0) return;
  TWinControl* c = FindControl(g_caret.Owner);
  if (!c || !c->Widget()) return;
  // Uses the widget directly, so the caret is repainted even while redrawing is turned off for the
  // control. A width below 1 would invalidate nothing.
  TRect r = Bounds(g_caret.Pos.X, g_caret.Pos.Y, std::max(g_caret.Width, 1), g_caret.Height);
  c->Widget()->Invalidate(&r);
}
void StopCaretTimer() {
  if (g_caretTimer && g_backend) g_backend->StopTimer(g_caretTimer);
  g_caretTimer = 0;
}
}  // namespace

const TCaretState& CaretState() { return g_caret; }
Cardinal GetCaretBlinkTime() { return g_caretBlinkTime; }

bool SetCaretBlinkTime(Cardinal ms) {
  // 0 is refused and the old blink time stays in force.
  if (ms == 0) return false;
  if (ms == g_caretBlinkTime) return true;
  g_caretBlinkTime = ms;
  // A caret that blinks now goes on at the new pace.
  if (g_caretTimer && g_backend) {
    StopCaretTimer();
    g_caretTimer = g_backend->StartTimer(ms, [] { BlinkCaret(); });
  }
  return true;
}

bool CreateCaret(HWND wnd, Integer width, Integer height) {
  if (!FindControl(wnd)) return false;
  // Creating a caret takes it away from the window that had it.
  DestroyCaret();
  g_caret.Owner = wnd;
  g_caret.Width = width == 0 ? 1 : width;
  g_caret.Height = height;
  g_caret.Pos = Point(0, 0);
  // A new caret starts hidden: it needs one ShowCaret before it is drawn.
  g_caret.HideCount = 1;
  g_caret.BlinkOn = true;
  if (g_backend) g_caretTimer = g_backend->StartTimer(GetCaretBlinkTime(), [] { BlinkCaret(); });
  return true;
}

bool DestroyCaret() {
  if (g_caret.Owner == 0) return false;
  // Invalidated before the state is reset, since the owner and the position are needed to find the
  // place to repaint.
  InvalidateCaret();
  StopCaretTimer();
  g_caret = TCaretState();
  return true;
}

bool SetCaretPos(Integer x, Integer y) {
  if (g_caret.Owner == 0) return false;
  // The old place is invalidated with the old position, the new one after the change. Turning the
  // blink phase on keeps the caret visible while it moves.
  InvalidateCaret();
  g_caret.Pos = Point(x, y);
  g_caret.BlinkOn = true;
  InvalidateCaret();
  return true;
}

bool GetCaretPos(TPoint& p) {
  p = g_caret.Pos;
  return g_caret.Owner != 0;
}

bool ShowCaret(HWND wnd) {
  // A window of 0 means whichever window owns the caret; any other window must be the owner.
  if (g_caret.Owner == 0 || (wnd != 0 && wnd != g_caret.Owner)) return false;
  // Hide and show calls are counted: after two HideCaret calls two ShowCaret calls are needed. The
  // count stops at 0, so a surplus show cannot offset a later hide.
  if (g_caret.HideCount == 0) return false;
  --g_caret.HideCount;
  if (g_caret.HideCount == 0) {
    g_caret.BlinkOn = true;
    InvalidateCaret();
  }
  return true;
}

bool HideCaret(HWND wnd) {
  if (g_caret.Owner == 0 || (wnd != 0 && wnd != g_caret.Owner)) return false;
  // Only the step from visible to hidden changes the screen; deeper hides just count.
  if (g_caret.HideCount == 0) InvalidateCaret();
  ++g_caret.HideCount;
  return true;
}

void BlinkCaret() {
  if (g_caret.Owner == 0) return;
  // The phase goes on switching while the caret is hidden, without repainting; ShowCaret sets it
  // to on when the caret comes back.
  g_caret.BlinkOn = !g_caret.BlinkOn;
  if (g_caret.HideCount == 0) InvalidateCaret();
}

}  // namespace kx
