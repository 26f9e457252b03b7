#pragma once
// Steps of the structure operations that replaying undo records repeats.
#include "tables/InForm.h"

namespace kx {

// A new cell of a row (one empty item), not yet placed.
TInFormCell* NewCell(TInFormRows* row);
// Gives every column (Cols) or row of the spanning cell at (Row, Col) a cell of its own.
void Unmerge(TInFormRowAll& rows, Integer row, Integer col, bool cols);
// Splits the cell at (Row, Col) spanning across row (Cols: column) At into two cells; Record
// records the split for undo.
void SplitSpanningCell(TInFormRowAll& rows, Integer row, Integer col, Integer at,
                       bool resizeSpanning, bool cols, bool record);

// A cell's nine line flags as bits (left, top, right, bottom, the diagonal rules and marks).
Cardinal GetCellBorderBits(const TInFormCell* cell);
void SetCellBorderBits(TInFormCell* cell, Cardinal bits);

// The plain properties of a cell's format (colours, vertical alignment, background style; with
// WithSizes also the inner sizes) copied from Source.
void CopyCellOrdFormat(TInFormCell& cell, const TInFormCell& source, bool withSizes);

// The table properties whose published setters record undo while the table is attached, with
// their re-layout flags; False for any other name.
bool UndoableTablePropFlags(const std::string& name, Byte& affectsWidth, Byte& affectsLayout);

}  // namespace kx
