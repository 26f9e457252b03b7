/*
 * Hands each dialog and message box to the dialog service and keeps what surrounds that call: the
 * notify events, the filter text and the state of the modeless find dialogs. The open dialog's
 * filter helpers all work from FilterPairs, which splits Filter afresh on each call. A find dialog
 * remembers in showing_ that the service has it on screen, and its DoFind and DoReplace turn a
 * pressed button into Options bits before the event runs.
 */
#include "platform/controls/Dialogs.h"

#include <algorithm>
#include <cctype>

#include "platform/controls/Forms.h"

namespace kx {

// OnClose runs whether the dialog was accepted or not, so a handler cannot read acceptance from
// the event itself.
bool TCommonDialog::Execute() {
  if (OnShow) OnShow(this);
  bool ok = Services().Dialogs->Execute(*this);
  if (OnClose) OnClose(this);
  return ok;
}

std::vector<std::pair<std::string, std::string>> TOpenDialog::FilterPairs() const {
  std::vector<std::pair<std::string, std::string>> pairs;
  std::vector<std::string> parts;
  size_t start = 0;
  // The bound is inclusive so that text ending in a bar still yields a last, empty part.
  // "Text|*.txt|" gives three parts, and the pairing below drops the odd third one.
  while (start <= Filter.size()) {
    size_t bar = Filter.find('|', start);
    if (bar == std::string::npos) bar = Filter.size();
    parts.push_back(Filter.substr(start, bar - start));
    start = bar + 1;
  }
  for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
  if (Filter.empty()) pairs.clear();
  return pairs;
}

std::string TOpenDialog::DefaultExtFor(Integer index) const {
  const auto pairs = FilterPairs();
  if (index < 1 || size_t(index) > pairs.size()) return DefaultExt;
  const std::string& patterns = pairs[size_t(index) - 1].second;
  // Only the first pattern counts: "*.jpg;*.jpeg" gives "jpg". A wildcard left in the extension,
  // as in "*.*" or "*.htm?", falls back to DefaultExt.
  const std::string first = patterns.substr(0, patterns.find_first_of("; "));
  if (first.size() < 3 || first.compare(0, 2, "*.") != 0) return DefaultExt;
  const std::string ext = first.substr(2);
  if (ext.find_first_of("*?") != std::string::npos) return DefaultExt;
  return ext;
}

Integer TOpenDialog::FilterIndexOf(const std::string& fileName) const {
  auto lower = [](std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A dot before the last slash belongs to a folder, so "v1.2/readme" has no extension and answers
  // 0.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return 0;
  const std::string wanted = "*" + lower(fileName.substr(dot));
  const auto pairs = FilterPairs();
  for (size_t i = 0; i < pairs.size(); ++i) {
    std::string patterns = lower(pairs[i].second);
    for (size_t at = 0; at <= patterns.size();) {
      const size_t end = std::min(patterns.find_first_of("; ", at), patterns.size());
      // The whole pattern must match: "A.BMP" becomes "*.bmp" and is found in "*.jpg;*.bmp", while
      // "*.*" does not match it.
      if (patterns.compare(at, end - at, wanted) == 0) return Integer(i + 1);
      at = end + 1;
    }
  }
  return 0;
}

TFindDialog::~TFindDialog() {
  if (showing_) Services().Dialogs->Forget(*this);
}

bool TFindDialog::Execute() {
  if (showing_) {
    Services().Dialogs->Raise(*this);
    return true;
  }
  showing_ = true;
  Services().Dialogs->Execute(*this);
  return true;
}

void TFindDialog::CloseDialog() {
  if (!showing_) return;
  // Cleared before OnClose, so a handler that calls CloseDialog again returns at once and one that
  // calls Execute shows the dialog anew.
  showing_ = false;
  if (OnClose) OnClose(this);
}

void TFindDialog::DoFind() {
  // Only the action bits are exchanged; direction, case and whole-word choices stay for the
  // handler to read.
  Options = (Options & ~TFindOptions(frReplace | frReplaceAll)) | frFindNext;
  if (OnFind) SafeCall([this] { OnFind(this); });
}

void TReplaceDialog::DoReplace(bool all) {
  Options = (Options & ~TFindOptions(frFindNext | frReplace | frReplaceAll)) |
            (all ? frReplaceAll : frReplace);
  if (OnReplace) SafeCall([this] { OnReplace(this); });
}

Integer MessageBox(const std::string& text, const std::string& caption, Cardinal flags) {
  return Services().Dialogs->MessageBox(text, caption, flags);
}

Integer MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons, Integer) {
  return Services().Dialogs->MessageDlg(text, type, buttons);
}

void ShowMessage(const std::string& text) {
  Services().Dialogs->MessageBox(text, Application ? Application->Title : std::string(), MB_OK);
}

std::string InputBox(const std::string& caption, const std::string& prompt,
                     const std::string& defaultValue) {
  std::string value = defaultValue;
  // On refusal the untouched default is returned, not value, which the query was free to change.
  if (!InputQuery(caption, prompt, value)) return defaultValue;
  return value;
}

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  return Services().Dialogs->InputQuery(caption, prompt, value);
}

}  // namespace kx
