#pragma once
// Services that talk to a person or to the desktop. Each has a real implementation (installed by
// the toolkit backend) and a recording one that tests install to script answers and to observe
// what the program asked for. Nothing here shows anything itself.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Messages.h"
#include "platform/rtl/Types.h"

namespace kx {

class TForm;
class TBitmap;
class TComponent;
class TCommonDialog;
class TWinControl;

// ---------------------------------------------------------------------------------------------
// Message boxes, modal forms and common dialogs.

enum TMsgDlgType : Byte { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
using TMsgDlgButtons = Word;
enum : TMsgDlgButtons {
  mbYes = 0x1, mbNo = 0x2, mbOK = 0x4, mbCancel = 0x8, mbAbort = 0x10, mbRetry = 0x20,
  mbIgnore = 0x40, mbAll = 0x80, mbNoToAll = 0x100, mbYesToAll = 0x200, mbHelp = 0x400
};
constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;
constexpr TMsgDlgButtons mbAbortRetryIgnore = mbAbort | mbRetry | mbIgnore;

class TDialogService {
 public:
  virtual ~TDialogService() = default;
  // Answers IDOK, IDCANCEL, IDYES, IDNO ... as the MB_ flags allow.
  virtual Integer MessageBox(const std::string& text, const std::string& caption, Cardinal flags) = 0;
  // Answers mrOk, mrYes ... for one of the buttons.
  virtual Integer MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) = 0;
  virtual bool InputQuery(const std::string& caption, const std::string& prompt,
                          std::string& value) = 0;
  // Runs a form modally (it is shown already) and answers its modal result.
  virtual Integer RunModal(TForm& form) = 0;
  // Runs a common dialog; true when the person accepted it. The find and replace dialogs are
  // modeless: they show and answer at once.
  virtual bool Execute(TCommonDialog& dialog) = 0;
  // A modeless dialog that shows already comes to the front, with the texts its object holds.
  virtual void Raise(TCommonDialog& dialog) = 0;
  // A modeless dialog's object is going: the dialog leaves the screen and never calls it again.
  virtual void Forget(TCommonDialog& dialog) = 0;
};

// Recording implementation: every request is recorded; answers come from the scripts queued
// before, in order; with no script a message box answers its cancel (or only) button, a modal
// form mrCancel and a dialog False.
class TRecordingDialogService : public TDialogService {
 public:
  struct Call {
    std::string Kind;  // "MessageBox", "MessageDlg", "InputQuery", "Modal", "Dialog", "Raise"
    std::string Text;
    std::string Caption;
    Cardinal Flags = 0;
    TForm* Form = nullptr;
    TCommonDialog* Dialog = nullptr;
  };
  std::vector<Call> Calls;
  std::deque<Integer> MessageAnswers;
  std::deque<std::function<bool(std::string& value)>> InputAnswers;
  std::deque<std::function<Integer(TForm& form)>> ModalScripts;
  std::deque<std::function<bool(TCommonDialog& dialog)>> DialogScripts;
  // What happens while a box, a modal form or a dialog shows, before its answer (its loop runs
  // what waits in the queue, the timers): run by every call but Raise, after it is recorded.
  std::function<void(const Call& call)> WhileShown;

  Integer MessageBox(const std::string& text, const std::string& caption, Cardinal flags) override;
  Integer MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  Integer RunModal(TForm& form) override;
  bool Execute(TCommonDialog& dialog) override;
  void Raise(TCommonDialog& dialog) override;
  void Forget(TCommonDialog&) override {}

 private:
  void Shown();
};

// ---------------------------------------------------------------------------------------------
// Beep.

class TBeepService {
 public:
  virtual ~TBeepService() = default;
  virtual void Beep(Cardinal type) = 0;
};
class TRecordingBeepService : public TBeepService {
 public:
  std::vector<Cardinal> Beeps;
  void Beep(Cardinal type) override { Beeps.push_back(type); }
};
bool MessageBeep(Cardinal type);
// The number of beeps the program gave since it started (scripts that drive it count them).
unsigned long BeepCount();
// The text of the message box the program shows now, empty while none shows (scripts that drive
// it read it: the box itself is the window system's). The box's service sets it.
void SetShownMessage(const std::string& text);
const std::string& ShownMessage();

// ---------------------------------------------------------------------------------------------
// Clipboard. Formats are numbers: the standard CF_ values and registered names from 0xC000 on.
// Data is bytes as the window system holds them (CF_TEXT: ANSI with a terminating zero;
// CF_UNICODETEXT: UTF-16LE with a terminating zero character; CF_BITMAP and CF_DIB: a DIB; the
// registered "HTML Format": the HTML page another program offered, its bytes as offered).

Word RegisterClipboardFormat(const std::string& name);
// The private format of components on the clipboard.
Word CF_COMPONENT();
// The registered name of a format, empty for a standard or unknown one.
std::string GetClipboardFormatName(Word format);

// A DIB (its header, colour table or colour masks, then the bits) as the image of a BMP file.
// False when the header is of no known size, the bit count or compression is unknown, or the
// colour table, the masks or the rows of pixels reach past the data.
bool DibToBmpFile(const std::string& dib, std::string& file);

class TClipboardService {
 public:
  virtual ~TClipboardService() = default;
  virtual std::vector<Word> Formats() = 0;
  virtual bool HasFormat(Word format) = 0;
  virtual bool GetData(Word format, std::string& bytes) = 0;
  // Whether another program offered the text without a charset, as bytes the window system
  // takes for Latin-1 (the X selection's "STRING" and "TEXT" only): CF_UNICODETEXT then holds
  // one character a byte, and only then may those bytes be text of another encoding.
  virtual bool TextWithoutCharset() = 0;
  // Replaces the whole content.
  virtual void SetContent(const std::map<Word, std::string>& content) = 0;
};
class TRecordingClipboardService : public TClipboardService {
 public:
  std::map<Word, std::string> Content;
  bool OfferedWithoutCharset = false;
  Integer SetCount = 0;
  std::vector<Word> Formats() override;
  bool HasFormat(Word format) override { return Content.count(format) != 0; }
  bool GetData(Word format, std::string& bytes) override;
  bool TextWithoutCharset() override { return OfferedWithoutCharset; }
  void SetContent(const std::map<Word, std::string>& content) override;
};

// The framework's clipboard object: Open/Close group several SetAsHandle calls into one content.
class TClipboard {
 public:
  void Open();
  void Close();
  void Clear();
  bool HasFormat(Word format);
  // The data of a format, empty when absent.
  std::string GetAsHandle(Word format);
  void SetAsHandle(Word format, const std::string& bytes);
  Integer FormatCount();
  Word Formats(Integer index);
  // CF_UNICODETEXT as UTF-16, without the terminating zero.
  WideString GetAsWideText();
  // Whether the text was offered without a charset (TClipboardService::TextWithoutCharset).
  bool TextWithoutCharset();
  void SetAsWideText(const WideString& text);
  // CF_TEXT bytes (ANSI), without the terminating zero.
  std::string GetAsAnsiText();
  void SetAsAnsiText(const std::string& text);
  // CF_BITMAP (with CF_DIB): a picture as the DIB the window system holds, the BMP file image
  // less its file header.
  void SetAsBitmap(TBitmap& bitmap);
  // False when the clipboard holds no picture or a damaged one (see DibToBmpFile); a picture
  // whose pixels the reader refuses raises the picture error.
  bool GetAsBitmap(TBitmap& bitmap);
  // A component as its binary component stream ("TPF0", its class, name, properties and
  // children) in the private component format. GetComponent reads it back through the class
  // registry with the given owner and parent; nullptr when the clipboard holds none. A damaged
  // or unregistered component raises the reader's error.
  void SetComponent(TComponent* component);
  TComponent* GetComponent(TComponent* owner, TComponent* parent);

  // Listener runs after every change of the content, by this program or by another one (a
  // command that is enabled by what the clipboard holds follows it); the answer removes it again.
  Integer AddChangeListener(std::function<void()> listener);
  void RemoveChangeListener(Integer id);
  // The clipboard service reports a change of the content.
  void NotifyChanged();

 private:
  void Flush();
  std::map<Integer, std::function<void()>> listeners_;
  Integer lastListener_ = 0;
  Integer openCount_ = 0;
  bool cleared_ = false;
  std::map<Word, std::string> pending_;
};
TClipboard& Clipboard();

// ---------------------------------------------------------------------------------------------
// Drag and drop.

// The data of a drag: formats and their bytes (as on the clipboard), plus file names (CF_HDROP).
class TDataObject {
 public:
  std::map<Word, std::string> Data;
  std::vector<std::string> Files;
  bool HasFormat(Word format) const;
  std::vector<Word> Formats() const;
  bool GetData(Word format, std::string& bytes) const;
};

// A window that accepts drops. Points are screen coordinates; KeyState holds MK_ bits; the
// answers are DROPEFFECT_ values.
class TDropTarget {
 public:
  virtual ~TDropTarget() = default;
  virtual Integer DragEnter(const TDataObject& data, Cardinal keyState, TPoint pt,
                            Integer allowedEffects) = 0;
  virtual Integer DragOver(Cardinal keyState, TPoint pt, Integer allowedEffects) = 0;
  virtual void DragLeave() = 0;
  virtual Integer Drop(const TDataObject& data, Cardinal keyState, TPoint pt,
                       Integer allowedEffects) = 0;
};

class TDragDropService {
 public:
  virtual ~TDragDropService() = default;
  // Runs a drag of the data with the allowed effects; answers the effect of the drop.
  virtual Integer DoDragDrop(const TDataObject& data, Integer allowedEffects) = 0;
};
class TRecordingDragDropService : public TDragDropService {
 public:
  std::vector<TDataObject> Drags;
  std::vector<Integer> AllowedEffects;
  Integer Answer = DROPEFFECT_NONE;
  // What happens while the drag runs, as the desktop's drag loop would do it (a drop on one of
  // the program's windows through ScriptDrop, say); its answer is the drag's effect. Without a
  // script the drag answers Answer.
  std::function<Integer(const TDataObject& data, Integer allowedEffects)> Script;
  Integer DoDragDrop(const TDataObject& data, Integer allowedEffects) override;
};

// Registers a window as a drop target (the target is not owned); nullptr revokes it.
void RegisterDragDrop(TWinControl& control, TDropTarget* target);
void RevokeDragDrop(TWinControl& control);
TDropTarget* DropTargetOf(TWinControl& control);
// The window is gone: its registration ends.
void ForgetDropTarget(HWND wnd);
// Runs a complete drop on a window as the desktop would: enter, over at each point, then drop
// at the last point (leave when a step answers no effect). Answers the drop's effect.
Integer ScriptDrop(TWinControl& control, const TDataObject& data, Cardinal keyState,
                   const std::vector<TPoint>& clientPoints, Integer allowedEffects);
Integer DoDragDrop(const TDataObject& data, Integer allowedEffects);

// ---------------------------------------------------------------------------------------------
// Opening a link with the desktop: only http, https and mailto addresses go out.

class TLinkService {
 public:
  virtual ~TLinkService() = default;
  virtual bool Open(const std::string& url) = 0;
};
class TRecordingLinkService : public TLinkService {
 public:
  std::vector<std::string> Opened;
  bool Open(const std::string& url) override {
    Opened.push_back(url);
    return true;
  }
};
bool IsOpenableLink(const std::string& url);
// False without asking the desktop for any other scheme.
bool OpenLink(const std::string& url);

// A local file as a link target: a "file:" URL (no host or "localhost") or an absolute path.
// Path receives the file name, percent escapes of a URL decoded. False for anything else
// (another scheme, a relative path, a path of another system).
bool LinkTargetFile(const std::string& target, std::string& path);
// A program or script: a file this process may execute, or a name ending in an extension that
// desktops run (".exe", ".sh", ".desktop" and the like).
bool IsProgramFile(const std::string& path);
// Opens an existing local file with the desktop's opener for its type (a "file://" URL).
// False without asking the desktop for a missing file, a folder or a program.
bool OpenFileLink(const std::string& path);

// ---------------------------------------------------------------------------------------------
// Screen grab: the pixels of a screen rectangle as 32-bit $AARRGGBB values, row by row.

struct TScreenImage {
  Integer Width = 0;
  Integer Height = 0;
  std::vector<uint32_t> Pixels;
};
class TScreenGrabService {
 public:
  virtual ~TScreenGrabService() = default;
  // False when the display does not allow it.
  virtual bool Grab(const TRect& screenRect, TScreenImage& image) = 0;
};
class TRecordingScreenGrabService : public TScreenGrabService {
 public:
  std::vector<TRect> Requests;
  TScreenImage Answer;
  bool Available = true;
  bool Grab(const TRect& screenRect, TScreenImage& image) override;
};

// ---------------------------------------------------------------------------------------------
// Single instance: the first process of a window class holds a lock file and listens on a local
// socket named after the class; a later one asks it to show its main window and then ends.

class TSingleInstanceService {
 public:
  virtual ~TSingleInstanceService() = default;
  // True when this process is the first: onActivate then runs (in the event loop) whenever a
  // later start asks. False when another process holds the class; it has been asked already.
  virtual bool Claim(const std::string& windowClass, std::function<void()> onActivate) = 0;
};

// ---------------------------------------------------------------------------------------------
// The installed services. Never null: until a backend or a test installs one, the recording
// implementations answer.

struct TServices {
  TDialogService* Dialogs = nullptr;
  TBeepService* Beep = nullptr;
  TClipboardService* Clipboard = nullptr;
  TDragDropService* DragDrop = nullptr;
  TLinkService* Links = nullptr;
  TScreenGrabService* ScreenGrab = nullptr;
  TSingleInstanceService* SingleInstance = nullptr;
};
TServices& Services();
// Installs recording services (owned here) and answers them, for tests.
struct TRecordingServices {
  TRecordingDialogService Dialogs;
  TRecordingBeepService Beep;
  TRecordingClipboardService Clipboard;
  TRecordingDragDropService DragDrop;
  TRecordingLinkService Links;
  TRecordingScreenGrabService ScreenGrab;
};
TRecordingServices& InstallRecordingServices();

}  // namespace kx
