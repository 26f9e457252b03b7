#pragma once
// The font dialog of the text figures: edits a figure font (TMyFont) through a font dialog. The
// form itself is never shown; its controls and two font dialogs carry the font in turn, and the
// second dialog ("Font", with a size edit) is what the person sees. Callers:
//   create with no owner; LoadFont; when Execute answers mrOk, StoreFont; free.
#include "drawing/DrawObjects.h"
#include "figures/dialogs/ColorPicker.h"
#include "drawing/dialogs/DrawDialogs.h"

namespace kx {

class TMyFontDialog : public TDrawDialog {
 public:
  explicit TMyFontDialog(TComponent* owner);
  TComboBox* FontComboBox1;  // the screen's font families, sorted
  TEdit* E_Height;
  TColorComboBox* ColorComboBox1;
  TCheckBox* CK_Bold;
  TCheckBox* CK_Italic;
  TCheckBox* CK_Underline;
  TCheckBox* CK_StrikeOut;
  TButton* B_ok;
  TButton* B_cancel;
  TFontDialog* FontDialog1;
  TFontDialog* bsSkinFontDialog1;  // the dialog that is run

  void LoadFont(const TMyFont& font);
  // mrOk when the font dialog was confirmed, else mrCancel.
  TModalResult Execute();
  // Name, colour, style and height of the controls, then of each font dialog: the font ends
  // with the run dialog's values and a whole height.
  void StoreFont(TMyFont& font);
};

// The font command's run: LoadFont, Execute, StoreFont on OK; true on OK.
bool RunFontDialog(TMyFont& font);

}  // namespace kx
