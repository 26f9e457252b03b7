/*
 * Checks a table's row and column counts against the shared limits and words the refusals shown to
 * the person. TableSizeFits is the one test, and TableSizeRefusal builds its text when that test
 * fails.
 */
#include "tables/TableSize.h"

#include <algorithm>

namespace kx {

// Both counts are bounded before they are multiplied, so the product is at most 32767 × 1024 and
// cannot overflow.
bool TableSizeFits(Int64 rows, Int64 cols) {
  return rows >= 0 && cols >= 0 && rows <= kMaxTableRows && cols <= kMaxTableCols &&
         rows * cols <= kMaxTablePositions;
}

Integer MaxTableRowsOf(Integer cols) {
  if (cols > kMaxTableCols) return 0;
  // With 1024 columns the position limit allows 1024 rows; with 32 it would allow 32768, so the
  // row limit of 32767 decides.
  return cols <= 0 ? kMaxTableRows : std::min(kMaxTableRows, kMaxTablePositions / cols);
}

std::string TableLimitsText() {
  return "一个表格最多有 " + std::to_string(kMaxTableRows) + " 行 (连同编号行)、" +
         std::to_string(kMaxTableCols) + " 列、" + std::to_string(kMaxTablePositions) + " 个单元格";
}

std::string TableSizeRefusal(Int64 rows, Int64 cols) {
  if (TableSizeFits(rows, cols)) return std::string();
  return "表格会有 " + std::to_string(rows) + " 行、" + std::to_string(cols) + " 列 (" +
         std::to_string(rows * cols) + " 个单元格), 超过了表格的大小: " + TableLimitsText();
}

std::string TablesWithoutNumberRowNotice(Integer tables) {
  if (tables <= 0) return std::string();
  return std::to_string(tables) + " 个表格没有加上编号行, 因为加上后会超过表格的大小 (" +
         TableLimitsText() + ")";
}

}  // namespace kx
