// The work of a table's stored form for each cell: a table of many cells, each with content and
// properties of its own, is written and read back at a few heap blocks a cell.
#include <gtest/gtest.h>

#include <string>

#include "../support/AllocationCount.h"
#include "TableHost.h"

namespace kx {
namespace {

using test::CellText;
using test::SetCellText;
using test::TTableDoc;

TEST(TableStoredForm, EachCellIsWrittenAndReadAtAFewHeapBlocks) {
#ifndef KX_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "heap blocks are counted under the address sanitizer";
#else
  constexpr Integer kRows = 30, kCols = 8, kCells = kRows * kCols;
  TTableDoc doc;
  TInForm* t = doc.AddTable(kRows, kCols);
  for (Integer r = 0; r < kRows; ++r)
    for (Integer c = 0; c < kCols; ++c) {
      SetCellText(t->GetCell(r, c), "cell " + std::to_string(r) + "," + std::to_string(c));
      t->GetCell(r, c)->Color = clYellow;
      t->GetCell(r, c)->InnerWidth = 20 + c;
    }
  std::string bytes;
  long written = 0, read = 0;
  {
    test::TAllocationCount count;
    bytes = t->SaveComponent();
    written = count.Count();
  }
  TTableDoc back;
  TInForm* r = back.AddTable(1, 1);
  {
    test::TAllocationCount count;
    ASSERT_TRUE(r->LoadComponent(bytes));
    read = count.Count();
  }
  ASSERT_EQ(r->RowCount(), kRows);
  ASSERT_EQ(r->ColCount(), kCols);
  EXPECT_EQ(CellText(r->GetCell(kRows - 1, kCols - 1)), "cell 29,7");
  EXPECT_EQ(r->GetCell(3, 5)->InnerWidth, 25);
  EXPECT_EQ(r->SaveComponent(), bytes);
  // What remains a cell is its content's (the nested document's items) and the grid's own; the
  // stream of the cells adds none (it added two a cell written, four a cell read).
  EXPECT_LE(written, 5 * kCells);
  EXPECT_LE(read, 12 * kCells);
#endif
}

}  // namespace
}  // namespace kx
