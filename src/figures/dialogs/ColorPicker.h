#pragma once
// The colour picker of the fill dialog: a default-colour button, 56 palette buttons (8 to a row),
// a custom-colour button and a more-colours button that runs the colour dialog and keeps its 16
// custom colours in the settings store (current user, key "SoftWare", values "0" to "15").
// All colour buttons form one radio group: pressing one releases the others.
//
// TColorComboBox is the colour box of the figure dialogs: the standard colours by name, and a
// colour outside them added as a line of its own.
#include <string>

#include "platform/controls/Dialogs.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/StdCtrls.h"

namespace kx {

// The palette in button order (TColor values).
extern const TColor kPickerPalette[56];

class TColBtn : public TSpeedButton {
 public:
  explicit TColBtn(TComponent* owner);
  // The colour shown (a square without a caption; the default button a square at its left end).
  TColor ButtonColor = clBlack;
  void Paint() override;
};

class TColorPicker : public TPanel {
 public:
  explicit TColorPicker(TComponent* owner);

  TColorDialog* ColorDialog;  // owned (component child)
  TColBtn* DefaultButton;     // tag 100
  TColBtn* PaletteButtons[56];
  TColBtn* CustomButton;
  TSpeedButton* MoreButton;
  bool DefaultMode = false;
  std::string RegistrySubKey;  // below "SoftWare"; empty

  TColor GetColor() const { return color_; }
  // In default mode presses the default button only; else the palette buttons of Value, or the
  // custom-colour button given Value when the palette lacks it.
  void SetColor(TColor value);
  // The person pressed a colour button: the colour is chosen and the form gets Enter.
  void ColorButtonClick(TColBtn* button);
  // The more-colours button.
  void MoreColorsClick();
  void LoadCustomColors();
  void SaveCustomColors();

 private:
  TColBtn* MakeButton(Integer left, Integer top, Integer width, TColor colour);
  TColor color_ = clBlack;
};

class TColorComboBox : public TComboBox {
 public:
  explicit TColorComboBox(TComponent* owner);
  TColor GetSelectedColor() const;
  void SetSelectedColor(TColor c);
};

}  // namespace kx
