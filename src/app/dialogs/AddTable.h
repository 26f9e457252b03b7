#pragma once
// The insert-table dialog "插入表格": the table's name, rows and columns, and the row height and
// column width in millimetres. The insert-table command presets the name, runs the dialog and
// converts the values into the editor's arguments.
#include <string>

#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFAddTable : public TDialogForm {
 public:
  explicit TFAddTable(TComponent* owner);
  TEdit* ECaption;
  TEdit* ERows;
  TEdit* ECols;
  TEdit* ERowH;
  TEdit* EColW;
  TButton* BtnOK;
  TButton* BtnCancel;
  // Whole counts: digits, Backspace and Enter (ERows, ECols).
  void ERowsKeyPress(TObject* sender, char& key);
  // Millimetres: digits, Backspace, Enter, "," and "." (ERowH, EColW).
  void ERowHKeyPress(TObject* sender, char& key);
};

// The name proposed for a new table: "表" and the number of tables the document has.
std::string ProposedTableName(Integer tableCount);
// Millimetres typed as a decimal number to screen pixels at 96 per inch, halves to even. Raises
// the framework's conversion error for a text that is no number.
Integer MmTextToPixels(const std::string& text);

// What the insert-table command gives the editor (the name in the system code page).
struct TNewTableArgs {
  Integer Rows = 0;
  Integer Cols = 0;
  AnsiString Name;
  Integer ColWidth = 0;
  Integer RowHeight = 0;
};
// Converts the dialog's fields; raises the conversion error of the first box that holds no number.
TNewTableArgs ReadNewTableArgs(const TFAddTable& dialog);
// Presets the name, runs the dialog and converts its fields. False when it was cancelled; a
// conversion error propagates, and nothing is to be inserted.
bool ExecuteAddTable(Integer tableCount, TNewTableArgs& args);

}  // namespace kx
