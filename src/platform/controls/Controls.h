#pragma once
// The control hierarchy: TControl (bounds, visibility, events, the message handler chain),
// TWinControl (a window with a handle, child controls, focus, scroll bars), TGraphicControl
// (drawn on its parent) and TCustomControl (a window that paints itself). Also the message
// queue (PostMessage, SendMessage), window timers and the caret.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Backend.h"
#include "platform/classes/Classes.h"
#include "platform/controls/Messages.h"
#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Types.h"

namespace kx {

class TControl;
class TWinControl;
class TForm;
class TPopupMenu;

using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, Integer X, Integer Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer X, Integer Y)>;
using TKeyEvent = std::function<void(TObject* Sender, Word& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TMouseWheelEvent = std::function<void(TObject* Sender, TShiftState Shift, Integer WheelDelta,
                                            TPoint MousePos, bool& Handled)>;
using TMouseWheelUpDownEvent =
    std::function<void(TObject* Sender, TShiftState Shift, TPoint MousePos, bool& Handled)>;
// MousePos is in client coordinates, (-1, -1) for a keyboard request.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, Integer X, Integer Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, Integer X, Integer Y)>;

enum TAlign : Byte { alNone, alTop, alBottom, alLeft, alRight, alClient };

// Control style and state bits.
using TControlStyle = Cardinal;
enum : TControlStyle {
  csAcceptsControls = 0x1, csCaptureMouse = 0x2, csDesignInteractive = 0x4, csClickEvents = 0x8,
  csFramed = 0x10, csSetCaption = 0x20, csOpaque = 0x40, csDoubleClicks = 0x80,
  csFixedWidth = 0x100, csFixedHeight = 0x200, csNoDesignVisible = 0x400, csReplicatable = 0x800,
  csNoStdEvents = 0x1000, csDisplayDragImage = 0x2000, csReflector = 0x4000,
  csActionClient = 0x8000, csMenuEvents = 0x10000
};
using TControlState = Cardinal;
enum : TControlState {
  csLButtonDown = 0x1, csClicked = 0x2, csPalette = 0x4, csReadingState = 0x8,
  csAlignmentNeeded = 0x10, csFocusing = 0x20, csCreating = 0x40, csPaintCopy = 0x80,
  csCustomPaint = 0x100, csDestroyingHandle = 0x200, csDocking = 0x400
};

// Standard cursors; the program adds its own at positive numbers (TScreen::SetCursorImage).
using TCursor = SmallInt;
enum : TCursor {
  crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSize = -22,
  crSizeNESW = -6, crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10,
  crHourGlass = -11, crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15,
  crMultiDrag = -16, crSQLWait = -17, crNo = -18, crAppStart = -19, crHelp = -20,
  crHandPoint = -21, crSizeAll = -22
};

// ---------------------------------------------------------------------------------------------
// Message queue. A posted message runs after the handler that posted it has returned, in the
// order of posting. A payload object travels with a message: the queue owns it and frees it after
// the handler returns, or at once when the target window is destroyed before delivery. The
// handler finds it through the message's WParam.

bool PostMessage(HWND wnd, Cardinal msg, WPARAM wParam, LPARAM lParam);
template <class T>
bool PostMessage(HWND wnd, Cardinal msg, std::unique_ptr<T> payload, LPARAM lParam = 0);
LRESULT SendMessage(HWND wnd, Cardinal msg, WPARAM wParam, LPARAM lParam);
// Delivers the oldest posted message; false when the queue is empty.
bool DeliverPostedMessage();
size_t PostedMessageCount();
// The window registry behind handles.
TWinControl* FindControl(HWND wnd);

namespace detail {
using PayloadPtr = std::unique_ptr<void, void (*)(void*)>;
bool PostWithPayload(HWND wnd, Cardinal msg, PayloadPtr payload, LPARAM lParam);
}  // namespace detail

template <class T>
bool PostMessage(HWND wnd, Cardinal msg, std::unique_ptr<T> payload, LPARAM lParam) {
  detail::PayloadPtr p(payload.release(), [](void* v) { delete static_cast<T*>(v); });
  return detail::PostWithPayload(wnd, msg, std::move(p), lParam);
}

// Runs an event handler at the dispatch boundary: an exception it raises goes to the
// application's exception handling and never further.
void SafeCall(const std::function<void()>& handler);

// ---------------------------------------------------------------------------------------------
// Whether a control still exists. A handler of one input may free the control the input came to
// (a menu shortcut that closes the cell editor in which its key was pressed); a dispatch that goes
// on with the same input (the character after the key, the click after the release) asks the
// guard first and leaves a freed control alone. The guard never keeps the control alive, and it
// may outlive the control.
class TControlGuard {
 public:
  explicit TControlGuard(const TControl& control);
  bool Alive() const { return *alive_; }

 private:
  std::shared_ptr<const bool> alive_;
};

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // Message handling: Perform sends a message straight into WndProc. WndProc handles the mouse
  // and key bookkeeping and passes the message to Dispatch, which finds the handler registered
  // for its number (Handle) or falls back to DefaultHandler.
  LRESULT Perform(Cardinal msg, WPARAM wParam = 0, LPARAM lParam = 0);
  virtual void WndProc(TMessage& message);
  virtual void Dispatch(TMessage& message);
  virtual void DefaultHandler(TMessage& message);

  TWinControl* GetParent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  TForm* GetParentForm() const;

  Integer GetLeft() const { return left_; }
  Integer GetTop() const { return top_; }
  Integer GetWidth() const { return width_; }
  Integer GetHeight() const { return height_; }
  void SetLeft(Integer v) { SetBounds(v, top_, width_, height_); }
  void SetTop(Integer v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(Integer v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(Integer v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(Integer left, Integer top, Integer width, Integer height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
  virtual TRect GetClientRect() const;
  Integer ClientWidth() const { return GetClientRect().Width(); }
  Integer ClientHeight() const { return GetClientRect().Height(); }
  void SetClientSize(Integer w, Integer h);
  virtual TPoint ClientOrigin() const;  // screen coordinates of the client's top-left
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;

  TAlign GetAlign() const { return align_; }
  void SetAlign(TAlign align);
  bool GetVisible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible with every parent visible.
  bool IsShowing() const;
  bool GetEnabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);
  const std::string& GetCaption() const { return text_; }
  void SetCaption(const std::string& text) { SetText(text); }
  const std::string& GetText() const { return text_; }
  virtual void SetText(const std::string& text);
  TCursor GetCursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  const std::string& GetHint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }
  bool GetShowHint() const { return showHint_; }
  void SetShowHint(bool v) { showHint_ = v; parentShowHint_ = false; }
  bool ParentShowHint() const { return parentShowHint_; }
  TPopupMenu* PopupMenu = nullptr;

  // Colour and font; a control with ParentColor or ParentFont follows its parent's.
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  bool GetParentColor() const { return parentColor_; }
  void SetParentColor(bool v);
  TFont* GetFont() { return &font_; }
  const TFont* GetFont() const { return &font_; }
  void SetFont(const TFont& font) { font_.Assign(font); }
  bool GetParentFont() const { return parentFont_; }
  void SetParentFont(bool v);
  // Draws the control (and its children) onto a canvas's surface with its top-left at X, Y.
  virtual void PaintTo(TCanvas& canvas, Integer X, Integer Y);

  virtual void Invalidate();
  virtual void Update();
  virtual void Repaint();
  void BringToFront();

  bool GetMouseCapture() const;
  void SetMouseCapture(bool capture);
  virtual void Click();
  virtual void DblClick();
  // A dragged object was dropped on the control (OnDragDrop); a drag that started here ended on
  // Target (OnEndDrag).
  virtual void DragDrop(TObject* Source, Integer X, Integer Y);
  virtual void DoEndDrag(TObject* Target, Integer X, Integer Y);
  // The context-popup request of WM_CONTEXTMENU (OnContextPopup); Handled stops the popup menu.
  virtual void DoContextPopup(TPoint MousePos, bool& Handled);

  TControlStyle ControlStyle = csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks;
  TControlState ControlState = 0;

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TNotifyEvent OnResize;
  TMouseEvent OnMouseDown;
  TMouseMoveEvent OnMouseMove;
  TMouseEvent OnMouseUp;
  TMouseWheelEvent OnMouseWheel;
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;
  TContextPopupEvent OnContextPopup;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;

 protected:
  using MessageHandler = std::function<void(TMessage&)>;
  // Registers the handler of one message number for this object; a later registration of the
  // same number (a derived class) replaces the earlier one, which it may call itself.
  void HandleMessage(Cardinal msg, MessageHandler handler);
  MessageHandler InheritedHandler(Cardinal msg) const;

  virtual void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual void MouseMove(TShiftState Shift, Integer X, Integer Y);
  virtual void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y);
  virtual bool DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos);
  virtual bool DoMouseWheelDown(TShiftState Shift, TPoint MousePos);
  virtual bool DoMouseWheelUp(TShiftState Shift, TPoint MousePos);
  virtual void Resize();
  virtual void VisibleChanging() {}
  // Applies a bounds change to the screen (the window, or the parent's area for a graphic).
  virtual void BoundsChanged(const TRect& oldBounds);
  virtual void VisibleChanged();
  virtual void EnabledChanged();

  TWinControl* parent_ = nullptr;
  Integer left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  TAlign align_ = alNone;
  std::string text_;
  TCursor cursor_ = crDefault;
  std::string hint_;
  bool showHint_ = false;
  bool parentShowHint_ = true;
  TColor color_ = clBtnFace;
  bool parentColor_ = false;
  TFont font_;
  bool parentFont_ = true;
  void ParentColorChanged();
  void ParentFontChanged();

 private:
  friend class TWinControl;
  friend class TControlGuard;
  void HandleMouseButton(TMessage& m, TMouseButton button, bool down, bool dbl);
  // True while the control exists; its guards share it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  void HandleMouseWheel(TMessage& m);
  Integer wheelAccumulator_ = 0;
  bool syncingFont_ = false;
  struct HandlerEntry {
    Cardinal Msg;
    MessageHandler Handler;
  };
  std::vector<HandlerEntry> handlers_;
  // A bit for each message hash some entry of handlers_ has: a control installs dozens of
  // handlers, and a message none of them takes is known without reading them all.
  std::uint64_t handledBits_[4] = {};
  bool MayHandle(Cardinal msg) const;
};

// Screen coordinates and shift state of a mouse message (framework form of MK_ bits).
TShiftState KeysToShiftState(Cardinal keys);
TShiftState KeyDataToShiftState(LPARAM keyData);
TPoint MessagePoint(const TMessage& m);  // the signed 16-bit X and Y of LParam
// The current keyboard modifiers as a shift state; a backend reports them (SetKeyboardShift).
TShiftState GetKeyShiftState();
void SetKeyboardShift(TShiftState shift);

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* AOwner);
  // The canvas Paint draws on: the parent window's surface, with the origin at this control's
  // top-left and clipped to it. Outside painting it has no surface.
  TCanvas* GetCanvas() { return &canvas_; }
  virtual void Paint() {}
  void PaintTo(TCanvas& canvas, Integer X, Integer Y) override;

 protected:
  TCanvas canvas_;
};

// The window parameters a control asks for when its window is made.
struct TCreateParams {
  std::string Caption;
  Cardinal Style = WS_CHILD | WS_CLIPSIBLINGS;
  Cardinal ExStyle = 0;
  Integer X = 0, Y = 0, Width = 0, Height = 0;
};

// Scroll-bar state of a window (the SetScrollInfo arithmetic of the window system).
struct TWindowScrollBar {
  Integer Min = 0;
  Integer Max = 0;
  Integer Page = 0;
  Integer Pos = 0;
  Integer TrackPos = 0;
  bool DisableNoScroll = false;
  bool ForcedHidden = false;  // ShowScrollBar(False)
  // The largest position the bar takes: Max - Page + 1 with a page, else Max.
  Integer MaxPos() const;
  bool Scrollable() const;  // the range is larger than the page
};

// The keys with which a text box edits its own text: copy, cut, paste, select all, undo and redo.
bool IsTextEditingKey(Word key, TShiftState shift);

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  HWND GetHandle();  // creates the window when needed
  // The window's parameters as made (CreateParams' answer).
  const TCreateParams& GetCreateParams() const { return params_; }
  Integer BorderWidth = 0;
  // WM_SETREDRAW: while off, invalidation is ignored and Update paints nothing.
  bool GetRedraw() const { return redraw_; }
  bool HandleAllocated() const { return handle_ != 0; }
  void HandleNeeded();
  void DestroyHandle();
  void RecreateWnd();
  TWidgetBackend* Widget() const { return widget_.get(); }

  Integer ControlCount() const { return Integer(controls_.size()); }
  TControl* Controls(Integer i) const { return controls_.at(size_t(i)); }
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // The visible, enabled child control (graphic or windowed) at a client point, or nullptr.
  TControl* ControlAtPos(TPoint p, bool allowDisabled = false) const;
  void AlignControls();
  void DisableAlign() { ++alignDisabled_; }
  void EnableAlign();

  bool GetTabStop() const { return tabStop_; }
  void SetTabStop(bool v) { tabStop_ = v; }
  Integer GetTabOrder() const;
  void SetTabOrder(Integer order);
  // The windowed controls inside this one, in tab order, depth first, appended to List.
  virtual void GetTabOrderList(std::vector<TWinControl*>& list);
  TWinControl* FindNextControl(TWinControl* current, bool forward, bool checkTabStop, bool checkParent);
  // Moves the focus to the next (or previous) tab stop after Current.
  void SelectNext(TWinControl* current, bool forward, bool checkTabStop);
  virtual bool CanFocus() const;
  virtual void SetFocus();
  bool Focused() const;
  // The windowed control that has the keyboard focus, or nullptr.
  static TWinControl* FocusedControl();

  // Scroll bars of this window, with the window system's SetScrollInfo semantics: the page is
  // limited to the range, the position to Min..MaxPos; a bar whose page covers the range is
  // hidden, or shown disabled with SIF_DISABLENOSCROLL. Answers the new position.
  Integer SetScrollInfo(Integer bar, const TScrollInfo& info, bool redraw);
  bool GetScrollInfo(Integer bar, TScrollInfo& info) const;
  Integer SetScrollPos(Integer bar, Integer pos, bool redraw);
  Integer GetScrollPos(Integer bar) const;
  void ShowScrollBar(Integer bar, bool show);
  bool ScrollBarVisible(Integer bar) const;
  bool ScrollBarEnabled(Integer bar) const;
  // Entry for backends: the person moved a scroll bar (an SB_ code; the thumb position for
  // SB_THUMBTRACK and SB_THUMBPOSITION). Delivers WM_HSCROLL or WM_VSCROLL with the position's
  // low 16 bits; GetScrollInfo with SIF_TRACKPOS gives the whole position.
  void ScrollBarAction(Integer bar, Integer code, Integer pos);
  // Moves the pixels of a rectangle of the client area (nullptr: all) and invalidates what is
  // uncovered; child windows move with it.
  void ScrollWindow(Integer dx, Integer dy, const TRect* rect = nullptr);

  // Window timers: WM_TIMER with WParam = id every interval until KillTimer.
  bool SetTimer(WPARAM id, Cardinal intervalMs);
  bool KillTimer(WPARAM id);

  // Input methods: the composition and result strings of the current WM_IME_COMPOSITION.
  WideString GetCompositionString(Cardinal kind) const;
  // Entry for backends: delivers an input-method state to the control as the window system's
  // messages (start, composition text, result, end).
  void ImeStartComposition();
  void ImeComposition(const WideString& composition, const WideString& result);
  void ImeEndComposition();

  // Drawing on the window outside painting (what a window DC gives): WindowImage is the image the
  // window shows, ShowWindowImage puts what was drawn on it on screen at once, and the next paint
  // of an area replaces what was drawn there. It is the backend's image, or for a window without
  // one the image given with SetWindowImage (offscreen rendering and tests); nullptr when there
  // is none, and then such drawing is lost.
  TPixelSurface* WindowImage() const;
  // The size the toolkit's own control needs to show its content whole (the window is made when
  // it has none yet); (0, 0) without a toolkit or for a control the program draws.
  TPoint NativeSizeHint();
  void SetWindowImage(TPixelSurface* image) { windowImage_ = image; }
  void ShowWindowImage();

  // Tells the backend that state it shows (items, checks, positions) changed.
  void ContentChanged() {
    if (widget_) widget_->ContentChanged();
  }
  // Entry for backends: delivers a message at the dispatch boundary (exceptions are handled).
  LRESULT DeliverMessage(Cardinal msg, WPARAM wParam = 0, LPARAM lParam = 0);
  // Entry for backends: paints the area of the client onto a surface the size of the client:
  // the background in Color, the control's own painting, then its graphic children.
  virtual void PaintWindow(TPixelSurface& surface, const TRect& area);
  void PaintTo(TCanvas& canvas, Integer X, Integer Y) override;

  TKeyEvent OnKeyDown;
  TKeyPressEvent OnKeyPress;
  TKeyEvent OnKeyUp;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // The window system's default handling: a committed input-method string that no handler took
  // arrives as characters, one WM_CHAR per byte of its ANSI (GBK) form.
  void DefaultHandler(TMessage& message) override;
  void SetBounds(Integer left, Integer top, Integer width, Integer height) override;
  // The window less its visible scroll bars.
  TRect GetClientRect() const override;
  void SetText(const std::string& text) override;
  void Invalidate() override;
  // Invalidates a rectangle of the client area (InvalidateRect without erasing).
  void InvalidateRect(const TRect& r);
  void Update() override;
  TPoint ClientOrigin() const override;

 protected:
  virtual void CreateParams(TCreateParams& Params);
  virtual void CreateWnd();
  virtual void DestroyWnd();
  Integer FrameWidth() const;
  virtual void KeyDown(Word& Key, TShiftState Shift);
  virtual void KeyPress(char& Key);
  virtual void KeyUp(Word& Key, TShiftState Shift);
  // A key the control's own text editing takes (copy, paste, select all and the like), which the
  // form's menu shortcuts then leave to it.
  virtual bool TakesEditingKey(Word Key, TShiftState Shift) const;
  virtual void DoEnter();
  virtual void DoExit();
  void BoundsChanged(const TRect& oldBounds) override;
  void VisibleChanged() override;
  void EnabledChanged() override;
  void ScrollBarChanged(Integer bar);

 private:
  friend class TControl;
  bool DoKeyDown(TMessage& m);
  void PushScrollBar(Integer bar);
  HWND handle_ = 0;
  std::unique_ptr<TWidgetBackend> widget_;
  std::vector<TControl*> controls_;
  bool tabStop_ = false;
  Integer alignDisabled_ = 0;
  TWindowScrollBar scroll_[2];
  bool shownBars_[2] = {false, false};
  TCreateParams params_;
  bool redraw_ = true;
  struct WindowTimer {
    WPARAM Id;
    Integer BackendId;
  };
  std::vector<WindowTimer> timers_;
  WideString compositionText_;
  WideString resultText_;
  TControl* mouseControl_ = nullptr;  // graphic child that holds the mouse between down and up
  TPixelSurface* windowImage_ = nullptr;  // not owned
};

class TCustomControl : public TWinControl {
 public:
  explicit TCustomControl(TComponent* AOwner);
  // The canvas Paint draws on (the window's surface while painting).
  TCanvas* GetCanvas() { return &canvas_; }
  void PaintWindow(TPixelSurface& surface, const TRect& area) override;

 protected:
  virtual void Paint() {}
  TCanvas canvas_;
};

// The control that holds the mouse capture, or nullptr.
TControl* GetCaptureControl();
void SetCaptureControl(TControl* control);
// Ends the mouse capture (SetCaptureControl(nullptr)).
void ReleaseCapture();
// Confines the cursor to a screen rectangle, or frees it (nullptr). The window system keeps the
// pointer free; the rectangle is kept so that mouse positions can be held inside it
// (GetClipCursor answers it, or nothing when the cursor is free).
void ClipCursor(const TRect* screenRect);
bool GetClipCursor(TRect& screenRect);

// Wheel scroll lines of the system (3 unless set); negative means a page per notch.
Integer GetWheelScrollLines();
void SetWheelScrollLines(Integer lines);

// ---------------------------------------------------------------------------------------------
// Timer component: OnTimer every Interval milliseconds while Enabled and OnTimer is set.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool v);
  Cardinal GetInterval() const { return interval_; }
  void SetInterval(Cardinal v);
  void SetOnTimer(TNotifyEvent handler);
  // Runs OnTimer once (the backend calls this on every tick).
  void Timer();

 private:
  void UpdateTimer();
  bool enabled_ = true;
  Cardinal interval_ = 1000;
  TNotifyEvent onTimer_;
  Integer backendId_ = 0;
};

// ---------------------------------------------------------------------------------------------
// The caret: one per program, owned by one window, painted by that window's backend as an
// inverted rectangle that blinks. ShowCaret and HideCaret nest as the window system's do.
struct TCaretState {
  HWND Owner = 0;
  Integer Width = 0;
  Integer Height = 0;
  TPoint Pos;
  Integer HideCount = 1;  // created hidden
  bool BlinkOn = true;
  bool Visible() const { return Owner != 0 && HideCount == 0; }
};
bool CreateCaret(HWND wnd, Integer width, Integer height);
bool DestroyCaret();
bool SetCaretPos(Integer x, Integer y);
bool GetCaretPos(TPoint& p);
bool ShowCaret(HWND wnd);
bool HideCaret(HWND wnd);
const TCaretState& CaretState();
// The blink time of the caret in milliseconds: 530 until a program sets it (for the whole
// program, as the window system keeps one for all windows). Setting 0 is refused.
Cardinal GetCaretBlinkTime();
bool SetCaretBlinkTime(Cardinal ms);
// Toggles the blink phase (the backend's blink timer calls it) and invalidates the caret.
void BlinkCaret();

}  // namespace kx
