#pragma once
// Numbers that address tables, cells and their sizes as distinct types: a table command takes a
// column where a column belongs and a row where a row belongs, so that arguments given in the
// wrong order do not compile.
#include "platform/rtl/Types.h"

namespace kx {

template <class Tag>
struct TTableInt {
  constexpr explicit TTableInt(Integer value) : Value(value) {}
  Integer Value;
};

using TTableNo = TTableInt<struct TTableNoTag>;      // a table's number among the document's
using TColNo = TTableInt<struct TColNoTag>;          // a column, from 0
using TRowNo = TTableInt<struct TRowNoTag>;          // a row, from 0
using TColCount = TTableInt<struct TColCountTag>;    // a number of columns
using TRowCount = TTableInt<struct TRowCountTag>;    // a number of rows
using TColWidth = TTableInt<struct TColWidthTag>;    // a column width in pixels
using TRowHeight = TTableInt<struct TRowHeightTag>;  // a row height in pixels

}  // namespace kx
