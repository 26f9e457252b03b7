#pragma once
// The base of the program's small modal dialogs: a dialog-bordered form of a client size, centred
// on the screen, in "宋体" 9 points, with helpers that place labels, edit boxes, buttons and any
// other control on it.
#include <string>

#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

class TDialogForm : public TForm {
 public:
  TDialogForm(TComponent* owner, const std::string& caption, Integer width, Integer height);

 protected:
  TLabel* AddLabel(const std::string& caption, Integer left, Integer top);
  TEdit* AddEdit(const std::string& text, Integer left, Integer top, Integer width);
  // A button that closes the dialog with Result; an mrCancel button is the dialog's cancel button
  // (Escape).
  TButton* AddButton(const std::string& caption, Integer left, Integer top, TModalResult result);
  // A new control of class T owned by the form, placed on Parent with the given bounds and, when
  // given, caption.
  template <class T>
  T* Place(TWinControl* parent, Integer left, Integer top, Integer width, Integer height,
           const std::string& caption = std::string()) {
    auto* c = new T(this);
    c->SetParent(parent);
    c->SetBounds(left, top, width, height);
    if (!caption.empty()) c->SetCaption(caption);
    return c;
  }
};

}  // namespace kx
