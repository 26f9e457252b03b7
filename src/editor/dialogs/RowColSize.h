#pragma once
// The row-height and column-width dialog "Row&Col Size": sets the height of the selected rows, or
// the width of the selected columns, of the table at the caret in whole millimetres, and steps to
// the row or column before or after without closing. Every value goes to the document at once
// through the editor; Cancel only closes.
#include "editor/dialogs/DialogForm.h"
#include "platform/controls/ComCtrls.h"

namespace kx {

// The editor operations the dialog works through (the editor control's, of the same names).
class TRowColSizeEditor {
 public:
  virtual ~TRowColSizeEditor() = default;
  virtual Integer GetCurTableNo() = 0;
  virtual Integer GetCurTableColCount() = 0;
  virtual Integer GetCurTableRowCount() = 0;
  // The table's row 0 is its number row (TInForm::IsNumberRow): the dialog steps to no size there.
  virtual bool CurTableHasNumberRow() = 0;
  virtual Integer GetSelTopRow() = 0;
  virtual Integer GetSelBottomRow() = 0;
  virtual Integer GetSelLeftCol() = 0;
  virtual Integer GetSelRightCol() = 0;
  virtual Integer GetTableRowHeight(Integer tableNo, Integer row) = 0;
  virtual Integer GetTableColWidth(Integer tableNo, Integer col) = 0;
  virtual void SetSelRowsHeight(Integer height) = 0;
  virtual void SetTableColWidth(Integer tableNo, Integer col, Integer width) = 0;
  virtual void SelectTableCell(Integer tableNo, Integer col, Integer row) = 0;
  // Shows Row as the dialog's current row with a highlight that is not part of the document
  // (cell colours stay as they are); -1 takes the highlight away.
  virtual void MarkCurrentRow(Integer tableNo, Integer row) = 0;
};

// The largest size the dialog sets, in millimetres (its arrows stop there).
constexpr Integer kMaxRowColSizeMm = 5000;

class TFRowColSize : public TDialogForm {
 public:
  explicit TFRowColSize(TComponent* owner);
  ~TFRowColSize() override;
  TLabel* Label1;
  TLabel* Label2;
  TEdit* EdSize;
  TUpDown* UpDown1;
  TButton* BtnOK;
  TButton* BtnCancel;
  TButton* BtnPrior;
  TButton* BtnNext;

  TRowColSizeEditor* Editor = nullptr;
  bool IsRow = true;
  Integer TableNo = -1, RowCount = 0, ColCount = 0;
  Integer FirstRow = -1, LastRow = -1, FirstCol = -1, LastCol = -1;
  Integer SizeMm = 0;

  void FormShow(TObject* sender);
  // Digits, Backspace, Enter, "," and "."; Enter applies.
  void EdSizeKeyPress(TObject* sender, char& key);
  // Sets the size typed in EdSize on the block; a text that is no whole number raises the
  // framework's conversion error and nothing changes.
  void ApplySize();
  void BtnOKClick(TObject* sender);
  void BtnNextClick(TObject* sender);
  void BtnPriorClick(TObject* sender);

 private:
  void ShowSize();
  void UpdateLabelAndButtons();
  void StepTo(Integer index);
  bool marked_ = false;
};

// The editor's command: the dialog for rows (IsRow) or columns, run modally and freed.
void ShowRowColSizeDialog(TRowColSizeEditor& editor, bool isRow);

}  // namespace kx
