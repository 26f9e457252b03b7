/*
 * Asks for a hyperlink's text and target in a modal form. ExecuteHyperlinkDialog converts both
 * from UTF-16 to UTF-8 for the edit boxes and back again on OK.
 */
#include "editor/dialogs/HttpText.h"

#include <memory>

#include "document/settings/SizeNames.h"
#include "platform/rtl/CodePage.h"

namespace kx {

TFHttp::TFHttp(TComponent* owner) : TDialogForm(owner, "FHttp", 380, 120) {
  LabelShow = AddLabel("caption", 16, 16);
  EdtCaption = AddEdit(std::string(), 100, 16, 260);
  LabelHttp = AddLabel("target", 16, 44);
  EdtTarget = AddEdit(std::string(), 100, 44, 260);
  Button1 = AddButton("Ok", 100, 80, mrOk);
  Button2 = AddButton("Cancel", 200, 80, mrNo);
  Button2->Cancel = true;
  OnShow = [this](TObject* s) { FormShow(s); };
}

void TFHttp::FormShow(TObject*) {
  // Without a translation file the captions set in the constructor stay.
  if (!SharedSettings().TranslationsLoaded) return;
  const TDialogTexts& t = DialogTexts();
  SetCaption(t.FHttp);
  LabelShow->SetCaption(t.LabelShow);
  LabelHttp->SetCaption(t.LabelHttp);
  Button1->SetCaption(t.BtnOK);
  Button2->SetCaption(t.BtnCancel);
}

bool ExecuteHyperlinkDialog(WideString& linkText, WideString& target) {
  std::unique_ptr<TFHttp> dialog(CreateForm<TFHttp>(nullptr));
  dialog->EdtCaption->SetText(WideToUtf8(linkText));
  // Text that is already given can be seen but not edited; only an empty one is typed here.
  dialog->EdtCaption->SetEnabled(linkText.empty());
  dialog->EdtTarget->SetText(WideToUtf8(target));
  // Both arguments are written after this test, so on any other result the caller's strings stay
  // untouched.
  if (dialog->ShowModal() != mrOk) return false;
  linkText = Utf8ToWide(dialog->EdtCaption->GetText());
  target = Utf8ToWide(dialog->EdtTarget->GetText());
  return true;
}

}  // namespace kx
