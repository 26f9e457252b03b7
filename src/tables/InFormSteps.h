#pragma once
// Steps that the table's commands (properties, structure) and the replay of its undo records
// share: a new cell, copies of a cell's format, the line flags of a cell as bits, the table
// properties whose setters record undo, and the undo group around a command.
#include <string>

#include "tables/InForm.h"

namespace kx {

// A new cell of a row (one empty item), not yet placed.
TInFormCell* NewCell(TInFormRows* row);

// The plain properties of a cell's format (colours, vertical alignment, background style; with
// WithSizes also the inner sizes) copied from Source.
void CopyCellOrdFormat(TInFormCell& cell, const TInFormCell& source, bool withSizes);

// A cell's nine line flags as bits (left, top, right, bottom, the diagonal rules and marks).
Cardinal GetCellBorderBits(const TInFormCell* cell);
void SetCellBorderBits(TInFormCell* cell, Cardinal bits);

// The table properties whose published setters record undo while the table is attached, with
// their re-layout flags; False for any other name.
bool UndoableTablePropFlags(const std::string& name, Byte& affectsWidth, Byte& affectsLayout);

// Runs a command's Step as one undo step of the table (when it records undo): the group closes
// and the table is marked for layout on every way out. Step's result.
template <class F>
auto InUndoGroup(TInForm& t, F&& step) {
  struct TGroup {
    TInForm& t;
    explicit TGroup(TInForm& table) : t(table) { t.BeginUndoGroup(); }
    ~TGroup() {
      t.EndUndoGroup();
      t.MarkChanged();
    }
    TGroup(const TGroup&) = delete;
    TGroup& operator=(const TGroup&) = delete;
  } group(t);
  return step();
}

}  // namespace kx
