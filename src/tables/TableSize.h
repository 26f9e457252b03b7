#pragma once
// How large a table may be: one rule, asked by every path that makes a table or makes one larger.
// The readers keep no more (the native stream's reader reads what fits of a larger table and says
// what it left out; the RTF reader keeps the rows that fit; the XLS import refuses a larger
// sheet), the number row a reading adds is added only where it fits, and the commands (insert
// rows or columns, split cells, a new table) refuse a change past it with TableSizeRefusal's
// words. So a table that can be made is stored and read back whole, and the native writer never
// writes a table its reader would not take.
//
// The counts are the table's own as it stands: its number row, when it has one, is one of its
// rows.
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

constexpr Integer kMaxTableRows = 32767;
constexpr Integer kMaxTableCols = 1024;
// Positions (rows × columns, a merged cell's covered positions included).
constexpr Integer kMaxTablePositions = 1 << 20;
// Tables inside tables' cells, the outermost counted.
constexpr Integer kMaxTableNesting = 8;

// Whether a table of Rows × Cols may be.
bool TableSizeFits(Int64 rows, Int64 cols);
// The most rows a table of Cols columns may have (0 when Cols is more than a table may have).
Integer MaxTableRowsOf(Integer cols);
// The limits in words for the person: "一个表格最多有 32767 行 (连同编号行)、1024 列、1048576 个单元格".
std::string TableLimitsText();
// Why a table of Rows × Cols may not be, for the person; empty when it may.
std::string TableSizeRefusal(Int64 rows, Int64 cols);
// What a reading tells of the tables it left without a number row, since the row would have made
// them larger than a table may be (Tables of them); empty for none.
std::string TablesWithoutNumberRowNotice(Integer tables);

}  // namespace kx
