#pragma once
// The hyperlink dialog "FHttp": the link's text and its target. The editor's hyperlink command
// presets both (the text box is disabled when the text is given) and applies the target on OK;
// Cancel answers the result No, on which nothing changes.
#include <string>

#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFHttp : public TDialogForm {
 public:
  explicit TFHttp(TComponent* owner);
  TLabel* LabelShow;
  TEdit* EdtCaption;
  TLabel* LabelHttp;
  TEdit* EdtTarget;
  TButton* Button1;
  TButton* Button2;
  // Puts the translated captions in place while a translation file is loaded.
  void FormShow(TObject* sender);
};

// The hyperlink command's dialog: the link text (selected text or the link's, UTF-16) is shown
// and, when not empty, cannot be changed; the target (UTF-16, every letter) is preset. True on OK,
// with both read back (the text the person typed when it was empty, for a new link).
bool ExecuteHyperlinkDialog(WideString& linkText, WideString& target);

}  // namespace kx
