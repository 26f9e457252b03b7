#pragma once
// The insert-table dialog "插入表格": the table's name, rows and columns, and the row height and
// column width in millimetres. The insert-table command presets the name, runs the dialog and
// converts the values into the editor's arguments.
#include <string>

#include "editor/dialogs/DialogForm.h"
#include "editor/dialogs/RowColSize.h"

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

 private:
  void CheckValues(bool& canClose);
};

// What a new table may be: the counts that a stored table is read back with, and sizes for
// which a cell keeps room inside its borders, up to what the column-width and row-height dialog
// sets.
constexpr Integer kMinNewRowHeightMm = 2;  // 8 pixels: 6 go to the cell's borders
constexpr Integer kMinNewColWidthMm = 1;
constexpr Integer kMaxTableSizeMm = kMaxRowColSizeMm;
struct TNewTableLimit {
  std::string Text;   // what the person is told; empty when the values may be used
  Integer Field = 0;  // the box at fault: 0 rows, 1 columns, 2 row height, 3 column width
};
TNewTableLimit CheckNewTableLimits(Integer rows, Integer cols, double rowHeightMm, double colWidthMm);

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
