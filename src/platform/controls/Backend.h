#pragma once
// The interface between the windowing classes and the toolkit that shows them. The classes in
// this folder keep all framework state (bounds, visibility, scroll bars, focus, the message
// queue); a backend only mirrors that state on screen and reports what the person does, as
// framework messages sent to the control (TWinControl::DeliverMessage). The Qt backend lives in
// platform/qt; without a backend the classes still work, headless.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Messages.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/Types.h"

namespace kx {

class TComponent;
class TWinControl;
class TMainMenu;
class TMenuItem;
class TPopupMenu;

enum TWindowState : Byte { wsNormal, wsMinimized, wsMaximized };

// What the backend shows for one scroll bar of a window.
struct TScrollBarView {
  Integer Min = 0;
  Integer Max = 0;
  Integer Page = 0;
  Integer Pos = 0;
  bool Visible = false;
  bool Enabled = true;
};

// The on-screen counterpart of one windowed control.
class TWidgetBackend {
 public:
  virtual ~TWidgetBackend() = default;
  virtual void SetParentWidget(TWidgetBackend* parent) = 0;
  virtual void SetBounds(const TRect& bounds) = 0;  // in the parent's client coordinates
  virtual void SetVisible(bool visible) = 0;
  virtual void SetEnabled(bool enabled) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void Invalidate(const TRect* rect) = 0;  // nullptr: the whole client area
  virtual void Update() = 0;                        // paints pending areas now
  virtual void SetFocus() = 0;
  virtual void SetCursorShape(Integer cursor) = 0;
  virtual void SetMouseCapture(bool capture) = 0;
  virtual TPoint ClientOrigin() = 0;  // the client area's top-left in screen coordinates
  virtual void SetScrollBar(Integer bar, const TScrollBarView& view) = 0;
  virtual void ScrollClient(Integer dx, Integer dy, const TRect& rect) = 0;
  virtual void SetWindowState(TWindowState state) = 0;
  // Forms: while modal, the window takes the program's input from its other windows. Set while
  // the window is hidden: it holds from the window's next showing on.
  virtual void SetModal(bool /*modal*/) {}
  virtual void BringToFront() = 0;
  virtual void SetMenu(TMainMenu* menu) = 0;  // forms: the menu bar (nullptr removes it)
  virtual Integer MenuBarHeight() = 0;        // forms: the height the menu bar takes
  virtual void MenuChanged() = 0;             // forms: rebuild the menu bar from its items
  // Forms: drops down a menu of the menu bar, as a click on its title does, for the keyboard to
  // go on in it (nullptr: the first menu that opens).
  virtual void OpenMenu(const TMenuItem* /*item*/) {}
  virtual void SetAcceptDrops(bool accept) = 0;
  // The frame drawn around the client (0 none, 1 a line, 2 a sunken edge); the client shrinks.
  virtual void SetBorder(Integer width) = 0;
  // The vertical scroll bar on the left (WS_EX_LEFTSCROLLBAR).
  virtual void SetLeftScrollBar(bool left) = 0;
  // Tool bar and status bar contents changed: the backend rebuilds its view of the control.
  virtual void ContentChanged() = 0;
  // The size the toolkit's own control (an edit box, a date picker) needs to show its content
  // whole in the font it is shown in; (0, 0) for a control drawn by the program.
  virtual TPoint NativeSizeHint() { return TPoint{0, 0}; }
  // The image the window shows (its last painting), to draw on outside painting; nullptr while
  // the window has none.
  virtual TPixelSurface* WindowImage() { return nullptr; }
  // Puts what was drawn on the window image on screen, without painting the window anew.
  virtual void ShowWindowImage() {}
  // Where the toolkit shows an item of this control that has no window of its own (a tool
  // button of a tool bar, a menu of a form's menu bar), in screen pixels; False when it does not
  // show it.
  virtual bool NativeItemRect(const TComponent* /*item*/, TRect& /*rect*/) { return false; }
  // The width the toolkit's view of a captioned control (a button, check box or radio button)
  // needs to show its whole caption; 0 for a control without one.
  virtual Integer CaptionWidth() { return 0; }
};

// Width of a vertical and height of a horizontal window scroll bar.
constexpr Integer kScrollBarSize = 17;

// The toolkit as a whole: windows, the event loop, timers, the screen.
class TPlatformBackend {
 public:
  virtual ~TPlatformBackend() = default;
  virtual std::unique_ptr<TWidgetBackend> CreateWidget(TWinControl& control) = 0;
  // Arranges one later call of DeliverPostedMessage() from the event loop.
  virtual void WakeUp() = 0;
  virtual void ProcessEvents() = 0;   // handles the pending events, never waits
  // Handles the pending paints, window-system notices and timers, never the person's input (it
  // stays queued); never waits.
  virtual void ProcessEventsWithoutInput() = 0;
  virtual void WaitForEvents() = 0;   // waits for at least one event, then handles what is pending
  virtual Integer StartTimer(Cardinal intervalMs, std::function<void()> tick) = 0;
  virtual void StopTimer(Integer id) = 0;
  virtual TPoint CursorPos() = 0;
  // Moves the mouse cursor (a toolkit that cannot leaves it).
  virtual void SetCursorPos(TPoint /*screenPos*/) {}
  virtual TRect ScreenRect() = 0;
  virtual void ShowPopupMenu(TPopupMenu& menu, TPoint screenPos) = 0;
  virtual void ShowHint(const std::string& text, TPoint screenPos) = 0;
  virtual void HideHint() = 0;
  virtual void Quit() = 0;  // the application ends: leave any running event loop
};

// The installed backend, nullptr when headless.
TPlatformBackend* PlatformBackend();
void SetPlatformBackend(TPlatformBackend* backend);

}  // namespace kx
