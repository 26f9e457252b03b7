#include "platform/controls/DialogForm.h"

namespace kx {

TDialogForm::TDialogForm(TComponent* owner, const std::string& caption, Integer width, Integer height)
    : TForm(owner) {
  SetBorderStyle(bsDialog);
  Position = poScreenCenter;
  GetFont()->SetName("宋体");
  GetFont()->SetSize(9);
  SetCaption(caption);
  SetBounds(0, 0, width, height);
}

TLabel* TDialogForm::AddLabel(const std::string& caption, Integer left, Integer top) {
  auto* label = new TLabel(this);
  label->SetParent(this);
  label->SetCaption(caption);
  label->SetBounds(left, top + 3, label->GetWidth(), label->GetHeight());
  return label;
}

TEdit* TDialogForm::AddEdit(const std::string& text, Integer left, Integer top, Integer width) {
  auto* edit = new TEdit(this);
  edit->SetParent(this);
  edit->SetBounds(left, top, width, 21);
  edit->SetText(text);
  return edit;
}

TButton* TDialogForm::AddButton(const std::string& caption, Integer left, Integer top, TModalResult result) {
  auto* button = new TButton(this);
  button->SetParent(this);
  button->SetCaption(caption);
  button->SetBounds(left, top, 75, 25);
  button->ModalResult = result;
  // Escape in the dialog presses its Cancel button. Enter stays with the edit boxes: a dialog that
  // closes on Enter says so itself (its own key handler or a default button of its own).
  if (result == mrCancel) button->Cancel = true;
  return button;
}

}  // namespace kx
