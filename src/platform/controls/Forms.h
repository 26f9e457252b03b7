#pragma once
// Forms, the application object and the screen.
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/Services.h"

namespace kx {

class TMainMenu;
class TApplication;
class Exception;

enum TCloseAction : Byte { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle : Byte { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition : Byte {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = std::function<void(TObject* Sender, const std::exception& E)>;
using TIdleEvent = std::function<void(TObject* Sender, bool& Done)>;

class TForm : public TCustomControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;
  // Runs OnCreate; the creating code calls it once the form is fully constructed (CreateForm
  // and TApplication::CreateForm do).
  void AfterConstruction() override;

  void Show();
  // Shows the form modally and answers its ModalResult once it is set (or the form closed).
  TModalResult ShowModal();
  void Close();
  // Frees the form once the messages pending now are handled.
  void Release();
  bool CloseQuery();
  bool Modal() const { return modal_; }

  TModalResult ModalResult = mrNone;
  bool KeyPreview = false;
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle v);
  TPosition Position = poDesigned;
  TWindowState GetWindowState() const { return windowState_; }
  void SetWindowState(TWindowState v);
  TMainMenu* GetMenu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  TWinControl* GetActiveControl() const { return activeControl_; }
  void SetActiveControl(TWinControl* control);
  // The class name the window system knows the window by (single-instance lookup).
  std::string WindowClassName;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseQueryEvent OnCloseQuery;
  TCloseEvent OnClose;

  // Called by controls of the form.
  void KeyPreviewDown(Word& key, TShiftState shift) { KeyDown(key, shift); }
  void KeyPreviewPress(char& key) { KeyPress(key); }
  void KeyPreviewUp(Word& key, TShiftState shift) { KeyUp(key, shift); }
  void SetActiveControlField(TWinControl* control) { activeControl_ = control; }
  // Tab and Shift+Tab move between tab stops, Enter clicks the default button and Escape the
  // cancel button. True when the key was used.
  bool DialogKey(Word key, TShiftState shift);
  void Notification(TComponent* component, TOperation operation) override;
  // The window less the menu bar and the scroll bars.
  TRect GetClientRect() const override;

 protected:
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  void VisibleChanged() override;
  void CreateWnd() override;

 private:
  friend class TApplication;
  void PlaceOnScreen();
  // A form that is shown gives the keyboard to its active control, else to its first control in
  // tab order (a dialog's first field), as the window system does.
  void FocusOnShow();
  TFormBorderStyle borderStyle_ = bsSizeable;
  TWindowState windowState_ = wsNormal;
  TMainMenu* menu_ = nullptr;
  TWinControl* activeControl_ = nullptr;
  bool modal_ = false;
  bool created_ = false;
};

// Creates a form of a class and runs its OnCreate.
template <class T>
T* CreateForm(TComponent* owner) {
  T* form = new T(owner);
  form->AfterConstruction();
  return form;
}

class TApplication : public TComponent {
 public:
  explicit TApplication(TComponent* AOwner);
  ~TApplication() override;

  // Creates a form owned by the application; the first one becomes the main form.
  template <class T>
  T* CreateForm() {
    T* form = new T(this);
    if (!mainForm_) mainForm_ = form;
    form->AfterConstruction();
    return form;
  }
  void Initialize() {}
  // Shows the main form and handles messages until Terminate.
  void Run();
  void Terminate();
  bool Terminated() const { return terminated_; }
  // Handles every message pending now (window-system events and posted messages).
  void ProcessMessages();
  // During a long piece of work: the windows repaint and the timers run, but the person's input
  // waits in the queue (and no posted message is delivered), so that nothing starts meanwhile.
  void KeepWindowsPainted();
  // Waits for and handles the next message; runs OnIdle when nothing is left.
  void HandleMessage();
  TForm* GetMainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  std::string Title;
  // The exception handling of the dispatch boundary: OnException when set, else ShowException.
  void HandleException(TObject* sender, std::exception_ptr e);
  void ShowException(const std::exception& e);
  TExceptionEvent OnException;
  TIdleEvent OnIdle;

  // Hints: the hint of the control under the mouse, shown after HintPause milliseconds.
  std::string GetHint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint = true;
  Cardinal HintPause = 500;
  Cardinal HintHidePause = 2500;
  TNotifyEvent OnHint;
  void CancelHint();
  void ActivateHint(TPoint screenPos);
  TControl* HintControl() const { return hintControl_; }

  // Called by controls.
  void DoMouseEnter(TControl* control);
  void DoMouseLeave(TControl* control);
  void ControlDestroying(TControl* control);

  // Messages of the application window: the single-instance activation request.
  void BringMainFormToFront();

 private:
  void ShowHintNow();
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
  std::string hint_;
  TControl* hintControl_ = nullptr;
  Integer hintTimer_ = 0;
};

// The application object; created by InitApplication (start-up and tests).
extern TApplication* Application;
TApplication& InitApplication();
void DoneApplication();
// The dispatch boundary's handler (SafeCall): passes the exception to the application.
void HandleDispatchException(std::exception_ptr e);

// The short and long parts of a hint "short|long".
std::string GetShortHint(const std::string& hint);
std::string GetLongHint(const std::string& hint);

// Screen: cursors (standard ones and the program's own images), the active form, size.
struct TCursorImage {
  Integer Width = 0;
  Integer Height = 0;
  std::vector<uint32_t> Pixels;  // $AARRGGBB, row by row
  TPoint HotSpot;
  // A cursor of the system shown under the program's number instead of pixels (crHandPoint for
  // the hand); crDefault for an image.
  TCursor System = crDefault;
};
// The program cursor that stands for one of the system's cursors.
inline TCursorImage SystemCursorImage(TCursor system) {
  TCursorImage image;
  image.System = system;
  return image;
}
class TScreen {
 public:
  TCursor GetCursor() const { return cursor_; }
  // Sets the program-wide cursor (crDefault lets each control show its own).
  void SetCursor(TCursor cursor);
  // The program's own cursors: a number above 0 with an image.
  void SetCursorImage(TCursor id, TCursorImage image);
  const TCursorImage* CursorImage(TCursor id) const;
  Integer Width() const;
  Integer Height() const;
  TForm* ActiveForm() const;
  TWinControl* ActiveControl() const { return TWinControl::FocusedControl(); }
  std::function<void(TCursor)> OnCursorChanged;  // the backend's hook

 private:
  TCursor cursor_ = crDefault;
  std::map<TCursor, TCursorImage> images_;
};
TScreen& Screen();

}  // namespace kx
