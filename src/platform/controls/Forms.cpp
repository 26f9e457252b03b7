/*
 * Runs the program's windows and its message loop. Run shows the main form and handles messages
 * until Terminate; closing the main form calls Terminate, while a modal form runs a nested loop
 * through the dialog service. Exceptions caught at the dispatch boundary come to
 * HandleDispatchException and end in a message box, or on stderr when there is no application
 * object or no box can be shown. The global Application and the platform backend may both be null,
 * and the code tests for that before using them.
 */
#include "platform/controls/Forms.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"
#include "platform/rtl/Exceptions.h"

namespace kx {

TApplication* Application = nullptr;

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* AOwner) : TCustomControl(AOwner) {
  // The fields are written directly, so no setter reacts while the form is half built; it stays
  // hidden until it is shown.
  visible_ = false;
  parentFont_ = false;
  width_ = 320;
  height_ = 240;
  WindowClassName = "TForm";
  // The form deletes itself here, so one that is released must have been made with new.
  HandleMessage(CM_RELEASE, [this](TMessage&) { delete this; });
  HandleMessage(WM_CLOSE, [this](TMessage&) { Close(); });
}

TForm::~TForm() {
  Destroying();
  if (menu_) menu_->SetWindowHandle(nullptr);
  menu_ = nullptr;
  // Runs only if AfterConstruction did, so it pairs with OnCreate. SafeCall matters: an exception
  // leaving a destructor would end the program.
  if (created_ && OnDestroy) SafeCall([this] { OnDestroy(this); });
  if (Application && Application->GetMainForm() == this) Application->SetMainForm(nullptr);
}

void TForm::AfterConstruction() {
  if (created_) return;
  // Set before the event, so a second call, even from inside OnCreate, does nothing.
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::Notification(TComponent* component, TOperation operation) {
  TCustomControl::Notification(component, operation);
  if (operation != opRemove) return;
  // Without this, menu_ would point to a freed menu.
  if (component == menu_) SetMenu(nullptr);
}

TRect TForm::GetClientRect() const {
  TRect r = TCustomControl::GetClientRect();
  // The menu bar's height comes off the bottom, so the origin stays put: with Top 0, Bottom 240
  // and a bar of 20, Bottom becomes 220. A window shorter than its bar gets an empty area, not a
  // negative one.
  if (menu_ && Widget()) r.Bottom = std::max(r.Top, r.Bottom - Widget()->MenuBarHeight());
  return r;
}

void TForm::CreateWnd() {
  TCustomControl::CreateWnd();
  if (Widget()) {
    // A menu or state set before the window existed was only stored; each newly created window
    // receives both here.
    if (menu_) Widget()->SetMenu(menu_);
    Widget()->SetWindowState(windowState_);
  }
}

void TForm::PlaceOnScreen() {
  if (Position != poScreenCenter && Position != poDesktopCenter && Position != poMainFormCenter &&
      Position != poOwnerFormCenter)
    return;
  TRect area = Rect(0, 0, Screen().Width(), Screen().Height());
  TForm* main = Application ? Application->GetMainForm() : nullptr;
  // Both positions centre on the main form. The main form itself, or any form when there is none,
  // falls back to the screen.
  if ((Position == poMainFormCenter || Position == poOwnerFormCenter) && main && main != this)
    area = main->BoundsRect();
  // A 320 by 240 form on a 1024 by 768 screen lands at 352, 264. Adding the area's origin matters
  // when centring on a main form that is not at 0, 0.
  SetBounds(area.Left + (area.Width() - width_) / 2, area.Top + (area.Height() - height_) / 2,
            width_, height_);
}

void TForm::Show() {
  SetVisible(true);
  if (Widget()) Widget()->BringToFront();
}

void TForm::VisibleChanged() {
  if (visible_) {
    // Placed before the window is created, so that it is created at its final position.
    PlaceOnScreen();
    HandleNeeded();
  }
  TCustomControl::VisibleChanged();
  if (visible_) {
    DoShow();
    // Tested again because an OnShow handler may have hidden the form.
    if (visible_) FocusOnShow();
  } else {
    DoHide();
  }
}

void TForm::FocusOnShow() {
  // What OnShow focused stays (the toolkit is told again: the window was not shown when it was
  // focused); else the active control, else the first control in tab order.
  TWinControl* focused = TWinControl::FocusedControl();
  // Climbs from the focused control through its parents to learn whether it lies in this form.
  for (TWinControl* f = focused; f; f = f->GetParent())
    if (f == this) {
      if (focused->Widget()) focused->Widget()->SetFocus();
      return;
    }
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  // The active control is looked for among the form's controls: one that has gone since is
  // never touched.
  TWinControl* target = nullptr;
  for (TWinControl* w : list)
    if (w == activeControl_ && w->CanFocus()) target = w;
  if (!target) target = FindNextControl(nullptr, true, true, false);
  if (!target) return;
  SafeCall([target] { target->SetFocus(); });
}

void TForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

// Blocks in the dialog service's loop until a result is set, then runs OnClose and hides the form.
// OnCloseQuery is not asked here.
TModalResult TForm::ShowModal() {
  if (visible_ || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  ModalResult = mrNone;
  modal_ = true;
  // The control that has the keyboard now gets it back when the form closes, unless the form's
  // work freed it meanwhile.
  TWinControl* focused = TWinControl::FocusedControl();
  std::optional<TControlGuard> focusedAlive;
  if (focused) focusedAlive.emplace(*focused);
  // Shared by the normal and the failing path, so an exception also leaves the form hidden, not
  // modal, and the focus given back.
  auto end = [this, focused, &focusedAlive] {
    modal_ = false;
    SetVisible(false);
    if (Widget()) Widget()->SetModal(false);
    if (focused && focusedAlive->Alive() && focused->CanFocus())
      SafeCall([focused] { focused->SetFocus(); });
  };
  TModalResult result = mrCancel;
  try {
    // Modal from its first showing: a window shown, hidden and shown again to become modal can
    // be left unmapped by a window manager that handles the three requests out of step.
    HandleNeeded();
    if (Widget()) Widget()->SetModal(true);
    Show();
    result = Services().Dialogs->RunModal(*this);
  } catch (...) {
    end();
    throw;
  }
  // Callers never receive mrNone: a loop that ends without a result counts as a cancel.
  if (result == mrNone) result = mrCancel;
  ModalResult = result;
  TCloseAction action = caHide;
  // Of the actions OnClose can choose, only caFree changes what follows. The returned value is the
  // local copy, so a handler that alters ModalResult does not affect it.
  DoClose(action);
  end();
  // Freeing is posted, not done here, so the form still exists when this returns.
  if (action == caFree) Release();
  return result;
}

void TForm::Close() {
  if (modal_) {
    // Only the result is set; ShowModal runs OnClose and hides the form once its loop ends.
    ModalResult = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  // For the main form any action but caNone ends the program, even caHide or caMinimize.
  if (Application && Application->GetMainForm() == this) {
    Application->Terminate();
    return;
  }
  switch (action) {
    case caHide:
      Hide();
      break;
    case caMinimize:
      SetWindowState(wsMinimized);
      break;
    case caFree:
      Release();
      break;
    case caNone:
      break;
  }
}

// Posted so that handlers of the form still on the call stack finish before it is deleted.
void TForm::Release() { PostMessage(GetHandle(), CM_RELEASE, 0, 0); }

void TForm::SetBorderStyle(TFormBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  RecreateWnd();
}

void TForm::SetWindowState(TWindowState v) {
  if (windowState_ == v) return;
  windowState_ = v;
  if (Widget()) Widget()->SetWindowState(v);
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu_ == menu) return;
  // Works before the window exists too: CreateWnd passes the stored menu on.
  menu_ = menu;
  if (menu) menu->SetWindowHandle(this);
  if (Widget()) Widget()->SetMenu(menu);
}

bool TForm::DialogKey(Word key, TShiftState shift) {
  if (key == VK_TAB) {
    // Tab with Ctrl or Alt is reported as unused, so the caller can treat it otherwise.
    if (shift & (ssCtrl | ssAlt)) return false;
    SelectNext(activeControl_, (shift & ssShift) == 0, true);
    return true;
  }
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  for (TWinControl* w : list) {
    auto* b = dynamic_cast<TButton*>(w);
    if (!b || !b->IsShowing() || !b->GetEnabled()) continue;
    if ((key == VK_RETURN && b->Default) || (key == VK_ESCAPE && b->Cancel)) {
      b->Click();
      // Leaves at once: the click may have freed controls that the list still points to. With two
      // default buttons, the first usable one in the list wins.
      return true;
    }
  }
  return false;
}

void TForm::SetActiveControl(TWinControl* control) {
  activeControl_ = control;
  // On a hidden form the control is only remembered; FocusOnShow focuses it later.
  if (control && visible_ && control->CanFocus()) control->SetFocus();
}

// ---------------------------------------------------------------------------------------------
// TApplication

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
  CancelHint();
  if (Application == this) Application = nullptr;
}

TApplication& InitApplication() {
  if (!Application) Application = new TApplication(nullptr);
  return *Application;
}

void DoneApplication() {
  delete Application;
  Application = nullptr;
}

void TApplication::Run() {
  if (mainForm_ && !mainForm_->GetVisible()) mainForm_->Show();
  while (!terminated_) {
    // With no backend no further event can arrive, so an empty queue ends the loop instead of
    // spinning forever.
    if (!PlatformBackend() && PostedMessageCount() == 0) break;
    HandleMessage();
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // The loop tests the flag only between messages; waking the backend lets a waiting loop see it.
  if (PlatformBackend()) PlatformBackend()->WakeUp();
}

void TApplication::ProcessMessages() {
  if (TPlatformBackend* b = PlatformBackend()) b->ProcessEvents();
  // What the event loop left: only the messages posted before this point, so that a message
  // that posts itself again cannot keep this call from returning.
  for (size_t n = PostedMessageCount(); n > 0 && DeliverPostedMessage(); --n) {
  }
}

void TApplication::KeepWindowsPainted() {
  if (TPlatformBackend* b = PlatformBackend()) b->ProcessEventsWithoutInput();
}

void TApplication::HandleMessage() {
  if (TPlatformBackend* b = PlatformBackend()) {
    // Idle work runs before the wait, and only while no posted message is pending.
    if (PostedMessageCount() == 0 && OnIdle) {
      bool done = true;
      SafeCall([&] { OnIdle(this, done); });
    }
    b->WaitForEvents();
    return;
  }
  if (!DeliverPostedMessage() && OnIdle) {
    bool done = true;
    SafeCall([&] { OnIdle(this, done); });
  }
}

// Rethrows the stored exception to sort it by type. EAbort must come first, or a broader handler
// below would show it.
void TApplication::HandleException(TObject* sender, std::exception_ptr e) {
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
    // Silent by design.
  } catch (const std::exception& ex) {
    // An exception thrown by the OnException handler is caught here, so it does not leave this
    // method.
    try {
      if (OnException)
        OnException(sender, ex);
      else
        ShowException(ex);
    } catch (const std::exception& inner) {
      ShowException(inner);
    } catch (...) {
    }
  } catch (...) {
    ShowException(Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception& e) {
  // A message that does not end a sentence gets a full stop; a Chinese one ends with its own.
  std::string msg = e.what();
  auto endsWith = [&](std::string_view mark) {
    return msg.size() >= mark.size() && msg.compare(msg.size() - mark.size(), mark.size(), mark) == 0;
  };
  // "File not found" is shown as "File not found."; an empty message stays empty.
  if (!msg.empty() && !endsWith(".") && !endsWith("。") && !endsWith("！") && !endsWith("？"))
    msg += '.';
  try {
    Services().Dialogs->MessageBox(msg, Title, MB_OK | MB_ICONSTOP);
  } catch (...) {
    // If the box cannot be shown, the text still reaches stderr.
    std::fprintf(stderr, "%s\n", msg.c_str());
  }
}

void HandleDispatchException(std::exception_ptr e) {
  if (Application) {
    Application->HandleException(Application, e);
    return;
  }
  try {
    std::rethrow_exception(e);
  } catch (const EAbort&) {
  } catch (const std::exception& ex) {
    std::fprintf(stderr, "%s\n", ex.what());
  } catch (...) {
    std::fprintf(stderr, "Unknown exception\n");
  }
}

void TApplication::SetHint(const std::string& hint) {
  if (hint_ == hint) return;
  hint_ = hint;
  if (OnHint) SafeCall([this] { OnHint(this); });
}

namespace {
bool EffectiveShowHint(const TControl* c) {
  while (c && c->ParentShowHint() && c->GetParent()) c = c->GetParent();
  return c && c->GetShowHint();
}
}  // namespace

void TApplication::DoMouseEnter(TControl* control) {
  CancelHint();
  // For "Save|Save the file", the long part is set at once, even when pop-up hints are off; "Save"
  // pops up after HintPause.
  if (!control->GetHint().empty()) SetHint(GetLongHint(control->GetHint()));
  if (!ShowHint || control->GetHint().empty() || !EffectiveShowHint(control)) return;
  hintControl_ = control;
  if (TPlatformBackend* b = PlatformBackend())
    hintTimer_ = b->StartTimer(HintPause, [this] { ShowHintNow(); });
}

void TApplication::DoMouseLeave(TControl* control) {
  if (hintControl_ == control) CancelHint();
  SetHint("");
}

void TApplication::ShowHintNow() {
  if (TPlatformBackend* b = PlatformBackend()) {
    if (hintTimer_) b->StopTimer(hintTimer_);
    // One timer field serves two phases, first the pause before showing and then the time until
    // hiding, so the first timer is stopped before the second starts.
    hintTimer_ = 0;
    if (hintControl_) {
      TPoint p = b->CursorPos();
      // Shown 20 pixels below the pointer: a cursor at 100, 50 puts the hint at 100, 70.
      b->ShowHint(GetShortHint(hintControl_->GetHint()), Point(p.X, p.Y + 20));
      hintTimer_ = b->StartTimer(HintHidePause, [this] { CancelHint(); });
    }
  }
}

void TApplication::ActivateHint(TPoint) { ShowHintNow(); }

void TApplication::CancelHint() {
  hintControl_ = nullptr;
  if (TPlatformBackend* b = PlatformBackend()) {
    if (hintTimer_) b->StopTimer(hintTimer_);
    b->HideHint();
  }
  // 0 means no timer is running, so cancelling twice stops nothing twice.
  hintTimer_ = 0;
}

void TApplication::ControlDestroying(TControl* control) {
  // Drops pointers to a control that is going away; otherwise a pending hint timer would read a
  // freed control.
  if (hintControl_ == control) CancelHint();
  if (mainForm_ == control) mainForm_ = nullptr;
}

void TApplication::BringMainFormToFront() {
  if (!mainForm_) return;
  mainForm_->SetWindowState(wsMaximized);
  // The person may have minimised or restored the window through the window manager, which the
  // form's state does not follow: the window is told to show maximised again, which also brings
  // a minimised one back, before it is raised and activated.
  if (TWidgetBackend* widget = mainForm_->Widget()) widget->SetWindowState(wsMaximized);
  mainForm_->Show();
}

std::string GetShortHint(const std::string& hint) {
  size_t i = hint.find('|');
  // Text without a bar serves as both parts. Only the first bar splits: "a|b|c" gives "a" here and
  // "b|c" as the long part.
  return i == std::string::npos ? hint : hint.substr(0, i);
}

std::string GetLongHint(const std::string& hint) {
  size_t i = hint.find('|');
  return i == std::string::npos ? hint : hint.substr(i + 1);
}

// ---------------------------------------------------------------------------------------------
// TScreen

TScreen& Screen() {
  static TScreen screen;
  return screen;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor_ == cursor) return;
  cursor_ = cursor;
  if (OnCursorChanged) OnCursorChanged(cursor);
}

// Setting a number again replaces the image in place, so a pointer obtained earlier from
// CursorImage then shows the new one.
void TScreen::SetCursorImage(TCursor id, TCursorImage image) { images_[id] = std::move(image); }

const TCursorImage* TScreen::CursorImage(TCursor id) const {
  auto it = images_.find(id);
  return it == images_.end() ? nullptr : &it->second;
}

Integer TScreen::Width() const {
  // Without a backend the screen counts as 1024 by 768, so form placement still works.
  return PlatformBackend() ? PlatformBackend()->ScreenRect().Width() : 1024;
}
Integer TScreen::Height() const {
  return PlatformBackend() ? PlatformBackend()->ScreenRect().Height() : 768;
}

TForm* TScreen::ActiveForm() const {
  TWinControl* f = TWinControl::FocusedControl();
  // Derived from the keyboard focus, so it is null while no control has it.
  return f ? f->GetParentForm() : nullptr;
}

}  // namespace kx
