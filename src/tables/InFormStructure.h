#pragma once
// Steps of the structure operations that replaying undo records repeats.
#include "tables/InForm.h"

namespace kx {

// Gives every column (Cols) or row of the spanning cell at (Row, Col) a cell of its own.
void Unmerge(TInFormRowAll& rows, Integer row, Integer col, bool cols);
// Splits the cell at (Row, Col) spanning across row (Cols: column) At into two cells; Record
// records the split for undo.
void SplitSpanningCell(TInFormRowAll& rows, Integer row, Integer col, Integer at,
                       bool resizeSpanning, bool cols, bool record);

}  // namespace kx
