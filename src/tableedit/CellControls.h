#pragma once
// The drop-down windows of typed cells (check box, pick list, date or time, tree of choices) and
// the check-box pictures of documents. A drop-down edits the cell document's first items through
// the in-place editor (one undo step of the cell editing) and keeps the cell's Param up to date.
#include <memory>

#include "editor/commands/CheckBoxPicture.h"
#include "platform/controls/ComCtrls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

// A borderless drop-down in "宋体" 12 pixels: Enter clicks OK and Esc Cancel wherever the focus
// is; dragging the grip at the left moves the window.
class TCellDropDown : public TForm {
 public:
  TCellDropDown(TComponent* owner, Integer width, Integer height);
  TPaintBox* Grip;
  TSpeedButton* BtnOK;
  TSpeedButton* BtnCancel;
  // Places the OK and Cancel buttons at X.
  void PlaceButtons(Integer x);

 protected:
  void KeyDown(Word& Key, TShiftState Shift) override;

 private:
  TPoint pressWindow_{}, pressScreen_{};
  bool dragging_ = false;
};

class TFCheckBox : public TCellDropDown {
 public:
  explicit TFCheckBox(TComponent* owner);
  TCheckBox* CheckBox1;
  TEdit* Edit1;
};

class TFComboBox : public TCellDropDown {
 public:
  explicit TFComboBox(TComponent* owner);
  TComboBox* ComboBox1;
};

class TFTree : public TCellDropDown {
 public:
  explicit TFTree(TComponent* owner);
  TTreeView* TreeView1;
};

class TDateTimeNew : public TCellDropDown {
 public:
  explicit TDateTimeNew(TComponent* owner);
  TDateTimePicker* DateTimePicker1;
  TMaskEdit* MaskEdit1;
  TDateTime Date = 0;
  TDateTime Time = 0;
  // Shows the date picker (ctDate) or the time field (ctTime).
  void SetCellType(Integer kind);
  // The hour, minute and second corrections of the time field, applied digit by digit.
  static std::string CorrectTimeText(std::string text);
  // Reads the time field (a text that does not convert leaves the time) and closes with OK.
  void Accept();

 private:
  Integer kind_ = -1;
};

// The regional profile in which date and time cells keep their value in Param: one fixed form,
// whatever the program's profile. Reading also accepts the program's own short form (older
// documents).
const TRegionalSettings& CellDateSettings();
bool ReadCellDate(const std::string& text, TDateTime& value);
bool ReadCellTime(const std::string& text, TDateTime& value);


}  // namespace kx
