#pragma once
// The cell-type dialog "Cell Type": the kind of the selected cells (text, check box, drop-down
// list, date, time, tree) with the kind's parameter, edited in one of the item editors, and the
// display format of a date or time cell. The cell-type command presets the three parameter texts
// from the cells, runs the dialog and writes what CellTypeWriteOf answers into every cell.
#include "editor/dialogs/DialogForm.h"

namespace kx {

enum : Integer { kCellText, kCellCheckBox, kCellCombo, kCellDate, kCellTime, kCellTree };

class TFCellType : public TDialogForm {
 public:
  explicit TFCellType(TComponent* owner);
  TListBox* ListCellType;
  TButton* BtnParamSet;
  TLabel* DateFormat;
  TComboBox* ComboBox1;
  TLabel* TimeFormat;
  TComboBox* ComboBox2;
  TButton* Button1;
  TButton* Button2;
  // The chosen list index (-1 while none is chosen) and the parameters of the three kinds that
  // have one, in the form a cell's parameter keeps (WholeText): a caption, the items one per
  // line, the tree's nodes one per line with their depth as leading tabs.
  Integer CellKind = -1;
  AnsiString CheckBoxCaption;
  AnsiString ComboItemsText;
  AnsiString TreeText;
  void FormShow(TObject* sender);
  void ListCellTypeClick(TObject* sender);
  // Opens the item editor of the chosen kind; its text replaces the field on OK.
  void BtnParamSetClick(TObject* sender);
};

// What the cell-type command does to every existing cell of the selection.
struct TCellTypeWrite {
  Integer CellType = -1;      // the new kind; -1 when none was chosen: nothing changes
  bool ClearContent = false;  // the cell document is emptied first
  bool CheckMark = false;     // then the check mark "R" in the font "Wingdings 2"
  AnsiString Text;            // then this text (in the parameter's form: WholeText)
  bool SetParam = false;
  AnsiString Param;
};
// The write for the dialog's choice; Now gives the date or time of a new date or time cell.
TCellTypeWrite CellTypeWriteOf(const TFCellType& dialog, TDateTime now);
// The first line of a parameter text, empty when it has none.
AnsiString FirstLineOf(const AnsiString& text);

// The cell-type command's dialog: the three texts are preset with the Param of the last existing
// cell of the selection. True on OK, with the write for every cell.
bool ExecuteCellTypeDialog(const AnsiString& param, TDateTime now, TCellTypeWrite& write);

}  // namespace kx
