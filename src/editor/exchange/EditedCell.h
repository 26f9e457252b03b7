#pragma once
// The cell editor set aside for an export, a print or a preview that reads the cells or paints
// the document.
#include <vector>

#include "editor/control/PageWeaver.h"
#include "platform/controls/Controls.h"
#include "tables/InForm.h"

namespace kx {

// The cell being edited gives its content back to its cell while an export reads the cells or
// the document is printed, and opens again afterwards with its selection (the typing in it becomes
// one step of the document's undo, as when the caret leaves the cell). A cell of a table inside
// the edited cell opens again inside it, at every depth, and the innermost cell takes the keys
// again when it had them: the caret is where it was.
class TEditedCellClosed {
 public:
  explicit TEditedCellClosed(TCusPageWeaver& editor) {
    TCusPageWeaver* host = &editor;
    while (host) {
      TWinControl* control = host->GetInplaceEditor();
      auto* link = dynamic_cast<TCellEditorLink*>(control);
      TInFormCell* cell = link ? link->GetCell() : nullptr;
      TInForm* table = cell ? cell->GetTable() : nullptr;
      if (!table) break;
      TLevel level{table, link->GetRow(), link->GetCol()};
      link->GetSelectionBounds(level.StartItem, level.StartOffset, level.EndItem, level.EndOffset);
      levels_.push_back(level);
      focused_ = control->Focused();
      host = dynamic_cast<TCusPageWeaver*>(control);
    }
    if (levels_.empty()) return;
    // The outermost editor closes the ones inside it.
    levels_.front().Table->SuspendCellEditor();
  }
  ~TEditedCellClosed() {
    if (levels_.empty()) return;
    try {
      levels_.front().Table->ResumeCellEditor();
      TCellEditorLink* link = levels_.front().Table->InPlaceEditor;
      for (size_t i = 1; i < levels_.size() && link; ++i) {
        const TLevel& l = levels_[i];
        link = l.Table->ActivateCellEditor(-1, l.Row, l.Col, ceoSkipCellEditing | ceoCaretAtStart)
                   ? l.Table->InPlaceEditor
                   : nullptr;
        if (link) link->SetSelectionBounds(l.StartItem, l.StartOffset, l.EndItem, l.EndOffset);
      }
      if (link && focused_)
        if (TWinControl* c = link->GetControl(); c && c->CanFocus()) c->SetFocus();
    } catch (...) {
    }
  }
  TEditedCellClosed(const TEditedCellClosed&) = delete;
  TEditedCellClosed& operator=(const TEditedCellClosed&) = delete;

 private:
  // One open cell editor: its table, cell and selection.
  struct TLevel {
    TInForm* Table = nullptr;
    Integer Row = -1, Col = -1;
    Integer StartItem = 0, StartOffset = 0, EndItem = 0, EndOffset = 0;
  };
  std::vector<TLevel> levels_;
  bool focused_ = false;
};

}  // namespace kx
