/*
 * Routes dialogs, beeps, clipboard, drag and drop, links and screen grabs through a table of
 * replaceable services, filled at first use with recording ones that log requests and answer from
 * prepared scripts. Callers reach the table through Services() at the time of the request, so a
 * swapped service takes effect at once. TClipboard gathers writes in pending_ and hands them over
 * in one SetContent when the outermost Close runs. Around this sit the conversion of DIB data to a
 * BMP file, the map from window handles to drop targets, and the rules for which links and files
 * may be opened.
 */
#include "platform/controls/Services.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"
#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Process.h"

namespace kx {

// ---------------------------------------------------------------------------------------------
// Installed services

TRecordingServices& InstallRecordingServices() {
  static std::unique_ptr<TRecordingServices> current;
  // This frees the previous set, so references from an earlier call become invalid and the table's
  // pointers must all be replaced below.
  current = std::make_unique<TRecordingServices>();
  TServices& s = Services();
  s.Dialogs = &current->Dialogs;
  s.Beep = &current->Beep;
  s.Clipboard = &current->Clipboard;
  s.DragDrop = &current->DragDrop;
  s.Links = &current->Links;
  s.ScreenGrab = &current->ScreenGrab;
  return *current;
}

TServices& Services() {
  static TServices services;
  static bool initialised = false;
  if (!initialised) {
    // Set before the install, because InstallRecordingServices calls Services() itself and would
    // otherwise recurse without end.
    initialised = true;
    InstallRecordingServices();
  }
  return services;
}

// ---------------------------------------------------------------------------------------------
// Recording dialogs

namespace {
Integer CancelAnswerOf(Cardinal flags) {
  // The low four bits hold the button set and the icon bits sit above: MB_YESNO | MB_ICONQUESTION
  // is 0x24, which masks to 4 and answers IDNO.
  switch (flags & 0xF) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
      return IDCANCEL;
    case MB_YESNO:
      return IDNO;
    case MB_ABORTRETRYIGNORE:
      return IDABORT;
    default:
      return IDOK;
  }
}
}  // namespace

Integer TRecordingDialogService::MessageBox(const std::string& text, const std::string& caption,
                                            Cardinal flags) {
  // The call is logged before Shown, so the WhileShown handler finds it in Calls and can still
  // queue the answer that is read afterwards.
  Calls.push_back(Call{"MessageBox", text, caption, flags});
  Shown();
  if (MessageAnswers.empty()) return CancelAnswerOf(flags);
  Integer a = MessageAnswers.front();
  MessageAnswers.pop_front();
  return a;
}

Integer TRecordingDialogService::MessageDlg(const std::string& text, TMsgDlgType type,
                                            TMsgDlgButtons buttons) {
  // The type goes into the upper 16 bits and the button set into the lower ones, so one flags
  // field records both.
  Calls.push_back(Call{"MessageDlg", text, std::string(), Cardinal(type) << 16 | buttons});
  Shown();
  if (!MessageAnswers.empty()) {
    Integer a = MessageAnswers.front();
    MessageAnswers.pop_front();
    return a;
  }
  // Without a queued answer the most cautious offered button wins: Cancel, then No, then OK. A
  // dialog with Yes and No therefore gives mrNo, and one with none of the three gives mrCancel.
  if (buttons & mbCancel) return mrCancel;
  if (buttons & mbNo) return mrNo;
  if (buttons & mbOK) return mrOk;
  return mrCancel;
}

bool TRecordingDialogService::InputQuery(const std::string& caption, const std::string& prompt,
                                         std::string& value) {
  Calls.push_back(Call{"InputQuery", prompt, caption, 0});
  Shown();
  if (InputAnswers.empty()) return false;
  // The script leaves the queue before it runs, so a dialog opened from inside it takes the next
  // script and not the same one again.
  auto script = std::move(InputAnswers.front());
  InputAnswers.pop_front();
  return script(value);
}

Integer TRecordingDialogService::RunModal(TForm& form) {
  Call c{"Modal", std::string(), form.GetCaption(), 0};
  // The log keeps a bare pointer, which is valid only while the form lives.
  c.Form = &form;
  Calls.push_back(c);
  Shown();
  if (ModalScripts.empty()) return mrCancel;
  auto script = std::move(ModalScripts.front());
  ModalScripts.pop_front();
  Integer r = script(form);
  // A script that returns mrNone leaves the answer to the form, for instance when it clicked a
  // button that set ModalResult.
  return r != mrNone ? r : form.ModalResult;
}

bool TRecordingDialogService::Execute(TCommonDialog& dialog) {
  Call c{"Dialog", std::string(), std::string(), 0};
  c.Dialog = &dialog;
  Calls.push_back(c);
  Shown();
  if (DialogScripts.empty()) return false;
  auto script = std::move(DialogScripts.front());
  DialogScripts.pop_front();
  return script(dialog);
}

// Only logs the request: no answer is awaited, so neither Shown nor the scripts are involved.
void TRecordingDialogService::Raise(TCommonDialog& dialog) {
  Call c{"Raise", std::string(), std::string(), 0};
  c.Dialog = &dialog;
  Calls.push_back(c);
}

void TRecordingDialogService::Shown() {
  // A copy: the handler may record further calls, which move the vector's elements.
  if (WhileShown) WhileShown(Call(Calls.back()));
}

namespace {
// Counted outside the services, so the total survives a change of the installed one.
unsigned long beeps = 0;
}  // namespace

bool MessageBeep(Cardinal type) {
  ++beeps;
  Services().Beep->Beep(type);
  return true;
}

unsigned long BeepCount() { return beeps; }

namespace {
std::string& ShownMessageText() {
  // Created at first use, so code that runs during static initialisation can already set or read
  // it.
  static std::string text;
  return text;
}
}  // namespace

void SetShownMessage(const std::string& text) { ShownMessageText() = text; }
const std::string& ShownMessage() { return ShownMessageText(); }

// ---------------------------------------------------------------------------------------------
// Clipboard

namespace {
std::vector<std::string>& FormatNames() {
  static std::vector<std::string> names;
  return names;
}
constexpr Word kFirstRegisteredFormat = 0xC000;
bool SameAsciiText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  // The Byte casts matter: tolower is undefined for the negative values a plain char may hold.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(Byte(a[i])) != std::tolower(Byte(b[i]))) return false;
  return true;
}
}  // namespace

Word RegisterClipboardFormat(const std::string& name) {
  if (name.empty()) return 0;
  auto& names = FormatNames();
  // A name keeps its number whatever its letter case. The position gives the number, so the second
  // name registered is 0xC001 and entries must never be removed or reordered.
  for (size_t i = 0; i < names.size(); ++i)
    if (SameAsciiText(names[i], name)) return Word(kFirstRegisteredFormat + i);
  // The limit keeps numbers within a Word: 0x3FFF names fill 0xC000 to 0xFFFE, and a further new
  // name gets 0, the failure value.
  if (names.size() >= 0x3FFF) return 0;
  names.push_back(name);
  return Word(kFirstRegisteredFormat + names.size() - 1);
}

std::string GetClipboardFormatName(Word format) {
  if (format < kFirstRegisteredFormat) return std::string();
  size_t i = format - kFirstRegisteredFormat;
  return i < FormatNames().size() ? FormatNames()[i] : std::string();
}

std::vector<Word> TRecordingClipboardService::Formats() {
  std::vector<Word> f;
  for (auto& [k, v] : Content) f.push_back(k);
  return f;
}

bool TRecordingClipboardService::GetData(Word format, std::string& bytes) {
  auto it = Content.find(format);
  if (it == Content.end()) return false;
  bytes = it->second;
  return true;
}

void TRecordingClipboardService::SetContent(const std::map<Word, std::string>& content) {
  Content = content;
  OfferedWithoutCharset = false;
  ++SetCount;
  // Comes last, so listeners that read the clipboard already see the new content and count.
  Clipboard().NotifyChanged();
}

TClipboard& Clipboard() {
  static TClipboard clipboard;
  return clipboard;
}

void TClipboard::Open() {
  // Only the outermost Open starts a fresh batch; nested ones join it.
  if (openCount_++ == 0) {
    pending_.clear();
    cleared_ = false;
  }
}

void TClipboard::Close() {
  // A Close without an Open is ignored, which keeps the count from going below zero.
  if (openCount_ == 0) return;
  if (--openCount_ == 0) Flush();
}

void TClipboard::Flush() {
  // cleared_ tells a deliberate emptying from an Open and Close with nothing written in between,
  // which leaves the clipboard as it was.
  if (cleared_ || !pending_.empty()) Services().Clipboard->SetContent(pending_);
  pending_.clear();
  cleared_ = false;
}

void TClipboard::Clear() {
  // Inside an outer Open the Close below does not flush, so the clearing takes effect only with
  // the outer Close.
  Open();
  cleared_ = true;
  pending_.clear();
  Close();
}

Integer TClipboard::AddChangeListener(std::function<void()> listener) {
  // Numbers only grow, so removing an old id cannot hit a listener added later.
  listeners_[++lastListener_] = std::move(listener);
  return lastListener_;
}

void TClipboard::RemoveChangeListener(Integer id) { listeners_.erase(id); }

void TClipboard::NotifyChanged() {
  // A listener may remove itself or another one while it runs.
  std::vector<Integer> ids;
  // The ids are copied because a change to the map could invalidate a running iterator. A listener
  // added during the round is not called until the next one.
  for (const auto& entry : listeners_) ids.push_back(entry.first);
  for (Integer id : ids) {
    auto it = listeners_.find(id);
    if (it == listeners_.end()) continue;
    // Calling a copy keeps the function alive even if the listener erases its own entry.
    std::function<void()> listener = it->second;
    listener();
  }
}

bool TClipboard::HasFormat(Word format) { return Services().Clipboard->HasFormat(format); }

std::string TClipboard::GetAsHandle(Word format) {
  std::string bytes;
  Services().Clipboard->GetData(format, bytes);
  return bytes;
}

void TClipboard::SetAsHandle(Word format, const std::string& bytes) {
  // On its own this call is a whole batch and replaces the clipboard with the one format. To offer
  // several formats together, wrap the calls in an outer Open and Close.
  Open();
  cleared_ = true;
  pending_[format] = bytes;
  Close();
}

Integer TClipboard::FormatCount() { return Integer(Services().Clipboard->Formats().size()); }

Word TClipboard::Formats(Integer index) {
  auto f = Services().Clipboard->Formats();
  return index >= 0 && size_t(index) < f.size() ? f[size_t(index)] : 0;
}

WideString TClipboard::GetAsWideText() {
  std::string bytes = GetAsHandle(CF_UNICODETEXT);
  WideString w;
  // Joins little-endian byte pairs, so 0x41 0x00 becomes 'A'. An odd last byte is ignored, and the
  // text ends at the first zero unit or at the end of the data.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    WideChar c = WideChar(Byte(bytes[i]) | (Byte(bytes[i + 1]) << 8));
    if (c == 0) break;
    w.push_back(c);
  }
  return w;
}

bool TClipboard::TextWithoutCharset() { return Services().Clipboard->TextWithoutCharset(); }

void TClipboard::SetAsWideText(const WideString& text) {
  std::string bytes;
  for (WideChar c : text) {
    bytes.push_back(char(c & 0xFF));
    bytes.push_back(char(c >> 8));
  }
  // The terminator is one wide zero, hence two bytes.
  bytes.append(2, '\0');
  SetAsHandle(CF_UNICODETEXT, bytes);
}

std::string TClipboard::GetAsAnsiText() {
  std::string bytes = GetAsHandle(CF_TEXT);
  size_t z = bytes.find('\0');
  // Data without a terminating zero is taken whole.
  return z == std::string::npos ? bytes : bytes.substr(0, z);
}

void TClipboard::SetAsAnsiText(const std::string& text) {
  std::string bytes = text;
  bytes.push_back('\0');
  SetAsHandle(CF_TEXT, bytes);
}

void TClipboard::SetAsBitmap(TBitmap& bitmap) {
  // Drops the 14-byte file header, since clipboard DIB data starts at the info header. The saved
  // bytes must hold at least 14, or substr throws.
  const std::string dib = bitmap.SaveToBytes().substr(14);
  // Joins the two writes into one batch; without it the second would replace the first.
  Open();
  SetAsHandle(CF_BITMAP, dib);
  SetAsHandle(CF_DIB, dib);
  Close();
}

bool TClipboard::GetAsBitmap(TBitmap& bitmap) {
  std::string dib = GetAsHandle(CF_DIB);
  if (dib.empty()) dib = GetAsHandle(CF_BITMAP);
  std::string file;
  if (dib.empty() || !DibToBmpFile(dib, file)) return false;
  bitmap.LoadFromBytes(file);
  return true;
}

namespace {
// Reads a little-endian number without a bounds check, so the caller must know that four bytes
// exist from at. The Byte casts prevent sign extension.
uint32_t Le32(const std::string& b, size_t at) {
  return uint32_t(Byte(b[at])) | uint32_t(Byte(b[at + 1])) << 8 | uint32_t(Byte(b[at + 2])) << 16 |
         uint32_t(Byte(b[at + 3])) << 24;
}
uint16_t Le16(const std::string& b, size_t at) { return uint16_t(Byte(b[at]) | Byte(b[at + 1]) << 8); }
}  // namespace

// Checks the header, palette and pixel sizes of a DIB, then puts the 14-byte BMP file header in
// front. The output is written only after the last check, so a refusal leaves file untouched.
bool DibToBmpFile(const std::string& dib, std::string& file) {
  if (dib.size() < 12) return false;
  const uint32_t headerSize = Le32(dib, 0);
  int64_t width = 0, height = 0;
  uint16_t bits = 0;
  uint32_t compression = 0, colors = 0, entrySize = 4, masks = 0;
  // The 12-byte core header stores 16-bit dimensions and 3-byte palette entries; the longer
  // headers use 32-bit dimensions and 4-byte entries.
  if (headerSize == 12) {
    width = Le16(dib, 4);
    height = Le16(dib, 6);
    bits = Le16(dib, 10);
    entrySize = 3;
    if (bits <= 8) colors = 1u << bits;
  } else {
    if (headerSize != 40 && headerSize != 52 && headerSize != 56 && headerSize != 108 &&
        headerSize != 124)
      return false;
    // Must precede the reads below, which reach up to byte 35 of a header of at least 40 bytes.
    if (dib.size() < headerSize) return false;
    width = int32_t(Le32(dib, 4));
    height = int32_t(Le32(dib, 8));
    bits = Le16(dib, 14);
    compression = Le32(dib, 16);
    const uint32_t used = Le32(dib, 32);
    // Compression 1 is run-length coding for 8 bits, 2 the same for 4 bits, and 3 stands for
    // colour masks with 16 or 32 bits. Other values and pairings are refused.
    if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
        (compression == 3 && bits != 16 && bits != 32))
      return false;
    // Colour masks follow a short header of a bit-field picture.
    if (compression == 3 && headerSize == 40) masks = 12;
    if (bits <= 8) {
      // A palette cannot have more entries than the pixel values can address, and 0 means a full
      // one: 256 entries for 8 bits.
      if (used > (1u << bits)) return false;
      colors = used ? used : 1u << bits;
    } else {
      // Deeper pictures may still carry a colour table, which has to be skipped to reach the
      // pixels.
      colors = used;
    }
  }
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  // A negative height is valid and marks rows stored from the top down.
  if (width <= 0 || height == 0) return false;
  // Computed in 64 bits because the colour count comes from the data and could overflow 32. An
  // 8-bit picture with a 40-byte header and full palette gives 40 + 0 + 256 * 4 = 1064.
  const uint64_t offset = uint64_t(headerSize) + masks + uint64_t(colors) * entrySize;
  if (offset > dib.size()) return false;
  if (compression == 0 || compression == 3) {
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, so 16
    // bytes. With 32-bit dimensions the product with rows still fits 64 bits.
    const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
    const uint64_t rows = uint64_t(height < 0 ? -height : height);
    if (stride * rows > dib.size() - offset) return false;
  } else if (offset == dib.size()) {
    // The size of run-length data is not known from the dimensions, so it only has to be
    // non-empty.
    return false;
  }
  const uint32_t size = uint32_t(dib.size() + 14);
  file = "BM";
  for (Integer i = 0; i < 4; ++i) file.push_back(char((size >> (8 * i)) & 0xFF));
  file.append(4, '\0');
  // The file counts the pixel offset from its own start, so the 14 header bytes are added: 1064
  // becomes 1078.
  const uint32_t pixels = uint32_t(offset + 14);
  for (Integer i = 0; i < 4; ++i) file.push_back(char((pixels >> (8 * i)) & 0xFF));
  file += dib;
  return true;
}

Word CF_COMPONENT() {
  // Registered once, at the first call, and the number is then kept for the run.
  static const Word format = RegisterClipboardFormat("Component Stream");
  return format;
}

void TClipboard::SetComponent(TComponent* component) {
  TMemoryStream data;
  WriteComponent(data, component);
  SetAsHandle(CF_COMPONENT(), data.Bytes());
}

TComponent* TClipboard::GetComponent(TComponent* owner, TComponent* parent) {
  if (!HasFormat(CF_COMPONENT())) return nullptr;
  TMemoryStream data(GetAsHandle(CF_COMPONENT()));
  TComponent* result = ReadComponent(data, nullptr);
  // Owner and parent are attached only after the component has been read in full.
  if (owner) owner->InsertComponent(result);
  if (parent) result->SetParentComponent(parent);
  return result;
}

// ---------------------------------------------------------------------------------------------
// Drag and drop

bool TDataObject::HasFormat(Word format) const {
  return Data.count(format) != 0 || (format == CF_HDROP && !Files.empty());
}

std::vector<Word> TDataObject::Formats() const {
  std::vector<Word> f;
  for (auto& [k, v] : Data) f.push_back(k);
  // Files stand for CF_HDROP on their own; the test avoids listing the format twice when Data
  // holds it too.
  if (!Files.empty() && !Data.count(CF_HDROP)) f.push_back(CF_HDROP);
  return f;
}

bool TDataObject::GetData(Word format, std::string& bytes) const {
  auto it = Data.find(format);
  if (it == Data.end()) return false;
  bytes = it->second;
  return true;
}

Integer TRecordingDragDropService::DoDragDrop(const TDataObject& data, Integer allowedEffects) {
  Drags.push_back(data);
  AllowedEffects.push_back(allowedEffects);
  // The desktop's drag holds a copy of the data, which outlives whatever the drop frees.
  if (Script) return Script(TDataObject(data), allowedEffects) & (allowedEffects | DROPEFFECT_NONE);
  // The mask removes effects the source did not allow: an Answer of copy (1) with only move (2)
  // allowed gives 0, DROPEFFECT_NONE.
  return Answer & (allowedEffects | DROPEFFECT_NONE);
}

namespace {
std::map<HWND, TDropTarget*>& DropTargets() {
  static std::map<HWND, TDropTarget*> targets;
  return targets;
}
}  // namespace

void RegisterDragDrop(TWinControl& control, TDropTarget* target) {
  HWND h = control.GetHandle();
  if (target)
    DropTargets()[h] = target;
  else
    DropTargets().erase(h);
  // A null target unregisters, so the widget stops accepting drops as well.
  if (control.Widget()) control.Widget()->SetAcceptDrops(target != nullptr);
}

void RevokeDragDrop(TWinControl& control) {
  // The map is keyed by handle, so a control without one has no entry to look up.
  if (!control.HandleAllocated()) return;
  DropTargets().erase(control.GetHandle());
  if (control.Widget()) control.Widget()->SetAcceptDrops(false);
}

TDropTarget* DropTargetOf(TWinControl& control) {
  if (!control.HandleAllocated()) return nullptr;
  auto it = DropTargets().find(control.GetHandle());
  return it == DropTargets().end() ? nullptr : it->second;
}

// Serves callers that hold only the handle and have no control at hand.
void ForgetDropTarget(HWND wnd) { DropTargets().erase(wnd); }

Integer ScriptDrop(TWinControl& control, const TDataObject& data, Cardinal keyState,
                   const std::vector<TPoint>& clientPoints, Integer allowedEffects) {
  TDropTarget* target = DropTargetOf(control);
  if (!target || clientPoints.empty()) return DROPEFFECT_NONE;
  Integer effect = DROPEFFECT_NONE;
  SafeCall([&] {
    // Plays a whole drag: the first point enters, later ones move over, and the drop lands on the
    // last. A single point is both entered and dropped on.
    effect = target->DragEnter(data, keyState, control.ClientToScreen(clientPoints[0]), allowedEffects);
    for (size_t i = 1; i < clientPoints.size(); ++i)
      effect = target->DragOver(keyState, control.ClientToScreen(clientPoints[i]), allowedEffects);
    // The last answer decides: a target that refuses there gets DragLeave and no Drop, even if it
    // accepted earlier points.
    if (effect == DROPEFFECT_NONE) {
      target->DragLeave();
      return;
    }
    effect = target->Drop(data, keyState, control.ClientToScreen(clientPoints.back()), allowedEffects);
  });
  return effect;
}

Integer DoDragDrop(const TDataObject& data, Integer allowedEffects) {
  return Services().DragDrop->DoDragDrop(data, allowedEffects);
}

// ---------------------------------------------------------------------------------------------
// Links

bool IsOpenableLink(const std::string& url) {
  size_t colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme;
  for (size_t i = 0; i < colon; ++i) scheme.push_back(char(std::tolower(Byte(url[i]))));
  if (scheme == "mailto") return colon + 1 < url.size();
  if (scheme == "http" || scheme == "https") return url.compare(colon, 3, "://") == 0 && url.size() > colon + 3;
  return false;
}

bool OpenLink(const std::string& url) {
  if (!IsOpenableLink(url)) return false;
  return Services().Links->Open(url);
}

namespace {

Integer HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = char(std::tolower(Byte(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// Undoes %XX escapes; False for a broken escape or an escaped zero byte.
bool PercentDecode(const std::string& text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out.push_back(text[i]);
      continue;
    }
    // Both digits must be present: "%4" at the end of the text fails, while "%41" passes and gives
    // 4 * 16 + 1 = 65, 'A'.
    if (i + 2 >= text.size()) return false;
    const Integer hi = HexDigit(text[i + 1]), lo = HexDigit(text[i + 2]);
    // An escaped zero is refused because it would end the path early once it is used as a C
    // string.
    if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return false;
    out.push_back(char(hi * 16 + lo));
    i += 2;
  }
  return true;
}

std::string LowerCase(std::string s) {
  for (char& c : s) c = char(std::tolower(Byte(c)));
  return s;
}

}  // namespace

bool LinkTargetFile(const std::string& target, std::string& path) {
  path.clear();
  if (target.find('\0') != std::string::npos) return false;
  // A plain absolute path is taken literally, without unescaping: "/a%20b" keeps its percent sign.
  if (!target.empty() && target[0] == '/') {
    path = target;
    return true;
  }
  if (LowerCase(target.substr(0, 5)) != "file:") return false;
  std::string rest = target.substr(5);
  if (rest.compare(0, 2, "//") == 0) {
    const size_t slash = rest.find('/', 2);
    if (slash == std::string::npos) return false;
    const std::string host = LowerCase(rest.substr(2, slash - 2));
    if (!host.empty() && host != "localhost") return false;
    rest = rest.substr(slash);
  }
  // The query or fragment of a URL is no part of the file name.
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.empty() || rest[0] != '/' || !PercentDecode(rest, path)) {
    path.clear();
    return false;
  }
  return true;
}

bool IsProgramFile(const std::string& path) {
  static const char* const kRunExtensions[] = {
      ".exe", ".com", ".bat", ".cmd", ".scr", ".pif", ".msi", ".msp", ".cpl", ".hta", ".lnk",
      ".vbs", ".vbe", ".js", ".jse", ".wsf", ".wsh", ".ps1", ".jar", ".sh", ".bash", ".csh",
      ".ksh", ".zsh", ".run", ".bin", ".appimage", ".desktop", ".py", ".pl", ".rb", ".command",
      ".app", ".deb", ".rpm", ".reg"};
  const size_t slash = path.rfind('/');
  // Only the last path component is compared, in lower case, so "/x.sh/notes" does not match by
  // its directory and "A.EXE" does match.
  const std::string name = LowerCase(slash == std::string::npos ? path : path.substr(slash + 1));
  for (const char* ext : kRunExtensions) {
    const size_t n = std::char_traits<char>::length(ext);
    // The name must be longer than the extension, so a file called just ".sh" is not caught here
    // and is left to the check below.
    if (name.size() > n && name.compare(name.size() - n, n, ext) == 0) return true;
  }
  return IsExecutableFile(path);
}

bool OpenFileLink(const std::string& path) {
  struct stat st {};
  // The tests run left to right, so stat sees only absolute paths. Directories, devices and
  // missing files are refused before the program check.
  if (path.empty() || path[0] != '/' || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      IsProgramFile(path))
    return false;
  // Everything but unreserved characters and the path's slashes is escaped.
  static const char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (char ch : path) {
    // The unsigned value is needed for isalnum and for the shifts below: a negative char would
    // index outside kHex. A space, 0x20, becomes "%20".
    const Byte c = Byte(ch);
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url.push_back(ch);
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 15]);
    }
  }
  // Goes straight to the service, because OpenLink refuses the file scheme.
  return Services().Links->Open(url);
}

// ---------------------------------------------------------------------------------------------
// Screen grab

bool TRecordingScreenGrabService::Grab(const TRect& screenRect, TScreenImage& image) {
  // The request is logged even when grabbing is unavailable; in that case image is left as it was.
  Requests.push_back(screenRect);
  if (!Available) return false;
  image = Answer;
  return true;
}

}  // namespace kx
