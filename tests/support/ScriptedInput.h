// Scripted keyboard input for dialogs on the offscreen platform: keys go through the message path
// as the toolkit backend delivers them (WM_KEYDOWN, then WM_CHAR for a key with a character), and
// an edit box takes the characters that no handler dropped, as the native edit would.
#pragma once

#include <string>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"

namespace kx::test {

// One character through WM_CHAR; an edit inserts it at its caret unless a handler dropped it.
inline void TypeChar(TWinControl& control, char c) {
  if (control.DeliverMessage(WM_CHAR, Byte(c), 0) != 0) return;
  auto* edit = dynamic_cast<TCustomEdit*>(&control);
  if (!edit || edit->GetReadOnly()) return;
  if (c == 8) {
    if (edit->GetSelLength() == 0 && edit->GetSelStart() > 0) {
      edit->SetSelStart(edit->GetSelStart() - 1);
      edit->SetSelLength(1);
    }
    edit->SetSelText(std::string());
  } else if (Byte(c) >= 32) {
    edit->SetSelText(std::string(1, c));
  }
}

// Typing a text: every character of the string, at the edit's caret (the end when it was set).
inline void TypeText(TWinControl& control, const std::string& text) {
  if (auto* edit = dynamic_cast<TCustomEdit*>(&control)) edit->SetSelStart(Integer(edit->GetText().size()));
  for (char c : text) TypeChar(control, c);
}

// A key press: WM_KEYDOWN, then the key's character (Enter, Backspace, Escape) when no handler
// took the key, then WM_KEYUP.
inline void PressKey(TWinControl& control, Word vk) {
  const LRESULT taken = control.DeliverMessage(WM_KEYDOWN, vk, 0);
  if (taken == 0) {
    char c = vk == VK_RETURN ? 13 : vk == VK_BACK ? 8 : vk == VK_ESCAPE ? 27 : 0;
    if (c) TypeChar(control, c);
  }
  control.DeliverMessage(WM_KEYUP, vk, 0);
}

}  // namespace kx::test
