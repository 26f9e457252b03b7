#pragma once
// The split-cells dialog "拆分单元格": rows and columns after the split, preset by the caller with
// the spans of the cell last entered. Enter in either box splits at once through OnSplit and
// closes the dialog with the Cancel result, so that the caller does not split a second time.
#include <functional>

#include "editor/dialogs/DialogForm.h"

namespace kx {

class TFSplitCell : public TDialogForm {
 public:
  explicit TFSplitCell(TComponent* owner);
  TEdit* EdRows;
  TEdit* EdCols;
  TButton* BtnOK;
  TButton* BtnCancel;
  // The editor's split of the selected cells (rows, columns); the split command sets it.
  std::function<void(Integer rows, Integer cols)> OnSplit;
  // Digits, Backspace, Enter, "," and "."; Enter splits (EdRows, EdCols).
  void EdColsKeyPress(TObject* sender, char& key);
  // Both boxes as whole numbers; raises the framework's conversion error.
  void ReadCounts(Integer& rows, Integer& cols) const;
};

// The split command's dialog: presets the counts and runs it. True when "确定" was pressed, with
// the counts to split by; False when it was cancelled or Enter split already.
bool ExecuteSplitCell(Integer presetRows, Integer presetCols,
                      const std::function<void(Integer rows, Integer cols)>& split, Integer& rows,
                      Integer& cols);

}  // namespace kx
