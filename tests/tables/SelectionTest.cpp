#include <gtest/gtest.h>

#include "TableHost.h"

namespace kx {
namespace {

using test::TTableDoc;

struct Range {
  Integer Top, Rows, Cols, Left;
  bool operator==(const Range& o) const {
    return Top == o.Top && Rows == o.Rows && Cols == o.Cols && Left == o.Left;
  }
};

bool Selected(TInForm* t, Range& r) {
  return t->GetSelectedRange(false, r.Top, r.Rows, r.Cols, r.Left);
}

TEST(TableSelection, BlocksWidenToTheSpansOfTheirCorners) {
  TTableDoc doc;
  doc.Options = 1;
  TInForm* t = doc.AddTable(4, 4);
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 1, 2, 2, false, true));
  Range r{};
  // A click: an anchor without a block.
  ASSERT_TRUE(t->BeginCellSelection(0, 0));
  EXPECT_FALSE(t->HasInnerSelection());
  EXPECT_FALSE(Selected(t, r));
  EXPECT_EQ(doc.ActiveItem, t);

  // From (0, 0) to a position covered by the merged cell: the block reaches its last row.
  t->SelectCells(0, 0, 2, 2);
  ASSERT_TRUE(Selected(t, r));
  EXPECT_EQ(r, (Range{0, 3, 3, 0}));
  EXPECT_TRUE(t->IsCellSelected(2, 2));
  EXPECT_TRUE(t->IsCellSelected(1, 1));
  EXPECT_FALSE(t->IsCellSelected(3, 0));
  EXPECT_FALSE(t->IsCellSelected(0, 3));
  EXPECT_TRUE(t->GetCell(1, 1)->State & kxcsSelected);
  EXPECT_FALSE(t->GetCell(3, 3)->State & kxcsSelected);

  // Anchored on the merged cell, extended over its own span only.
  t->SelectCells(2, 2, 0, 0);
  ASSERT_TRUE(Selected(t, r));
  EXPECT_EQ(r, (Range{1, 2, 2, 1}));

  t->SelectRows(3, 1);
  ASSERT_TRUE(Selected(t, r));
  EXPECT_EQ(r, (Range{3, 1, 4, 0}));
  t->SelectColumns(0, 2);
  ASSERT_TRUE(Selected(t, r));
  // The merged cell inside the block reaches column 2, but only corners widen a block.
  EXPECT_EQ(r, (Range{0, 4, 2, 0}));

  t->Deactivate();
  EXPECT_FALSE(t->HasInnerSelection());
  EXPECT_FALSE(Selected(t, r));
  EXPECT_FALSE(t->GetCell(1, 1)->State & kxcsSelected);
}

// The document lets go of the table (the caret went to the text, another item became active):
// the block and its marks go with it; a release that keeps the table keeps them.
TEST(TableSelection, ATableTheDocumentReleasesLosesItsBlock) {
  TTableDoc doc;
  doc.Options = 1;
  TInForm* t = doc.AddTable(3, 3);
  t->SelectCells(0, 0, 1, 1);
  ASSERT_EQ(doc.ActiveItem, t);
  doc.ReleaseActiveItem(t);
  EXPECT_TRUE(t->HasInnerSelection());
  doc.ReleaseActiveItem(nullptr);
  EXPECT_EQ(doc.ActiveItem, nullptr);
  EXPECT_FALSE(t->HasInnerSelection());
  EXPECT_FALSE(t->GetCell(1, 1)->State & kxcsSelected);
  t->SelectCells(1, 1, 1, 1);
  doc.Deselect(nullptr, false);
  EXPECT_FALSE(t->HasInnerSelection());
  EXPECT_FALSE(t->GetCell(2, 2)->State & kxcsSelected);
}

TEST(TableSelection, NeedsAnAttachedTableAndMouseSelection) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 2);
  doc.Options = 0;  // no mouse selection in this document
  EXPECT_FALSE(t->BeginCellSelection(0, 0));
  t->SelectCells(0, 0, 1, 1);
  EXPECT_FALSE(t->HasInnerSelection());
  doc.Options = 1;
  t->TableOptions |= fpBit(fpKillFocus);
  EXPECT_FALSE(t->BeginCellSelection(0, 0));
  std::unique_ptr<TInForm> loose(TInForm::CreateSized(2, 2, nullptr, ""));
  loose->SelectCells(0, 0, 1, 1);
  EXPECT_FALSE(loose->HasInnerSelection());
}

TEST(TableSelection, AnInvalidAnchorIsRepaired) {
  TTableDoc doc;
  doc.Options = 1;
  TInForm* t = doc.AddTable(2, 2);
  // A drag selection holds the mouse when the anchor goes bad: the repair lets the mouse go.
  ASSERT_TRUE(t->BeginCellSelection(0, 0));
  t->SelectCells(0, 0, 1, 1);
  ASSERT_EQ(doc.MouseTable, t);
  t->SelAnchorRow = -1;
  Range r{};
  EXPECT_FALSE(Selected(t, r));
  EXPECT_FALSE(t->HasInnerSelection());
  EXPECT_EQ(doc.MouseTable, nullptr);
  EXPECT_FALSE(t->CellSelectionActive);
}

}  // namespace
}  // namespace kx
