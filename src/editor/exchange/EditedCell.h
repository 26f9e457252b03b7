#pragma once
// The cell editor set aside for an export that reads the cells or paints the document.

#include "editor/control/PageWeaver.h"
#include "tables/InForm.h"

namespace kx {

// The cell being edited gives its content back to its cell while an export reads the cells or
// paints the document, and opens again afterwards with its selection (the typing in it becomes
// one step of the document's undo, as when the caret leaves the cell).
class TEditedCellClosed {
 public:
  explicit TEditedCellClosed(TCusPageWeaver& editor) {
    auto* link = dynamic_cast<TCellEditorLink*>(editor.GetInplaceEditor());
    TInFormCell* cell = link ? link->GetCell() : nullptr;
    TInForm* table = cell ? cell->GetTable() : nullptr;
    if (!table) return;
    table->SuspendCellEditor();
    table_ = table;
  }
  ~TEditedCellClosed() {
    if (!table_) return;
    try {
      table_->ResumeCellEditor();
    } catch (...) {
    }
  }
  TEditedCellClosed(const TEditedCellClosed&) = delete;
  TEditedCellClosed& operator=(const TEditedCellClosed&) = delete;

 private:
  TInForm* table_ = nullptr;
};

}  // namespace kx
