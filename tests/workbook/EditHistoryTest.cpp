// The edit history: steps, groups, the limit, undo and redo of cell changes, merges, deletions and
// insertions, and steps whose sheet is gone.
#include "workbook/EditHistory.h"

#include <gtest/gtest.h>

#include "WorkbookTestSupport.h"
#include "workbook/FormulaBook.h"

namespace kx {
namespace {

using testing::StyleCountsHold;

// The fixture builds a new book for each test and installs formulas and then the history on it.
// The helpers work on whatever page is active at the call, so a test that calls SetActivePage
// redirects them too.
class EditHistoryTest : public ::testing::Test {
 protected:
  EditHistoryTest() {
    TBookFormulas::Install(*book);
    history = TSOrigin::Install(*book);
  }
  // The cell object is a temporary that ends with the statement, so each call that changes a cell
  // makes one undo step.
  void Set(Integer col, Integer row, const std::string& text) {
    sheet().GetCellObject(col, row)->SetText(text);
  }
  std::string Text(Integer col, Integer row) { return sheet().GetCellObject(col, row)->GetText(); }
  // ActivePage() is dereferenced unchecked, so the helpers need an active page.
  TKxBook& sheet() { return *book->ActivePage(); }
  TRects Merged() {
    TRects r;
    sheet().Storage().Merged().GetRangesInclusive(r);
    return r;
  }

  std::unique_ptr<TBook> book = TBook::Create(TRegionalSettings::Chinese());
  TSOrigin* history = nullptr;
};

TEST_F(EditHistoryTest, KeepsTheLastFifteenStepsAndANewChangeEmptiesRedo) {
  // Sixteen changes are one more than the limit: the step for row 0 falls out, and undoing
  // everything (-1) clears rows 1 to 15 but leaves "v0".
  for (Integer i = 0; i < 16; ++i) Set(0, i, "v" + std::to_string(i));
  EXPECT_EQ(history->UndoList().ChildCount(), 15);
  history->Undo(-1);
  EXPECT_EQ(Text(0, 0), "v0");  // the oldest step was dropped
  EXPECT_EQ(Text(0, 1), "");
  EXPECT_EQ(history->RedoList().ChildCount(), 15);
  // Redo starts with the step undone last, which is the oldest: rows 1 and 2 come back, and 15 - 2
  // = 13 steps remain.
  history->Redo(2);
  EXPECT_EQ(Text(0, 2), "v2");
  EXPECT_EQ(history->RedoList().ChildCount(), 13);
  // Opening a group keeps the redo list; a change inside it empties it.
  ASSERT_TRUE(history->BeginCaptionGroup("outer"));
  EXPECT_EQ(history->RedoList().ChildCount(), 13);
  Set(5, 5, "x");
  history->EndGroup();
  EXPECT_EQ(history->RedoList().ChildCount(), 0);
  // Count 0 does nothing.
  history->Undo(0);
  EXPECT_EQ(Text(5, 5), "x");
}

TEST_F(EditHistoryTest, ACellObjectThatChangesNothingLeavesNoStep) {
  Set(1, 1, "a");
  const Integer steps = history->UndoList().ChildCount();
  Set(1, 1, "a");
  { auto cell = sheet().GetCellObject(2, 2); }
  EXPECT_EQ(history->UndoList().ChildCount(), steps);
  // No group may stay open either, or later steps would land inside it.
  EXPECT_FALSE(history->InsertionPoint()->IsGroup());
}

TEST_F(EditHistoryTest, UndoRestoresTextStyleAndFormulaAndRedoRepeats) {
  Set(0, 0, "2");
  Set(1, 0, "=A1*3");
  {
    // Brush, font and text change through one cell object, so they form a single step and the one
    // Undo(1) below reverts all three.
    auto cell = sheet().GetCellObject(1, 0);
    cell->Style().Brush().SetBrush(1, 5, 3);
    cell->Style().Font().SetSize(14);
    cell->SetText("changed");
  }
  EXPECT_EQ(Text(1, 0), "changed");
  history->Undo(1);
  EXPECT_EQ(Text(1, 0), "=A1*3");
  TCellRec rec;
  // Reading the storage directly shows the stored kind and style, which the text alone would not
  // prove.
  sheet().Storage().GetCell(1, 0, rec);
  EXPECT_EQ(rec.Kind, ckFormula);
  EXPECT_EQ(rec.Style, book->Cache().DefaultRecord());
  history->Redo(1);
  EXPECT_EQ(Text(1, 0), "changed");
  {
    auto cell = sheet().GetCellObject(1, 0);
    EXPECT_EQ(cell->Style().Brush().GetBC(), 5);
    EXPECT_EQ(cell->Style().Font().GetSize(), 14);
  }
  history->Undo(1);
  // The formula was compiled again and follows its reference.
  Set(0, 0, "5");
  book->Recalculate();
  sheet().Storage().GetCell(1, 0, rec);
  ASSERT_EQ(rec.Kind, ckFormula);
  // The engine gives the formula without the leading "=" that the cell text carries.
  EXPECT_EQ(book->FormulaEngine()->FormulaText(rec.Value.AsFormula()), "A1*3");
  EXPECT_EQ(history->RedoList().ChildCount(), 0);
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(EditHistoryTest, MergesUndoWithTheirRanges) {
  Set(0, 0, "a");
  Set(1, 1, "b");
  sheet().MergeCells(Rect(2, 2, 3, 3), true);
  // The ranges share cell (2, 2). Absorbing the old range and merging the union is one step, so a
  // single undo must bring back the smaller range.
  sheet().MergeCells(Rect(0, 0, 2, 2), true);  // cuts the first range: the union merges
  EXPECT_EQ(Merged(), (TRects{Rect(0, 0, 3, 3)}));
  history->Undo(1);
  EXPECT_EQ(Merged(), (TRects{Rect(2, 2, 3, 3)}));
  EXPECT_FALSE(sheet().GetCellObject(0, 0)->Style().IsMerged());
  EXPECT_TRUE(sheet().GetCellObject(3, 3)->Style().IsMerged());
  // Cell (1, 1) lies inside the merged range but is not its top left corner, so its text is the
  // one a merge could lose.
  EXPECT_EQ(Text(1, 1), "b");
  history->Redo(1);
  EXPECT_EQ(Merged(), (TRects{Rect(0, 0, 3, 3)}));
  EXPECT_TRUE(sheet().GetCellObject(0, 0)->Style().IsMerged());
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(EditHistoryTest, DeletionsAndInsertionsUndo) {
  for (Integer c = 0; c < 6; ++c) Set(c, 0, std::string(1, char('a' + c)));
  sheet().ColHeader().SetSize(3, 40);
  sheet().MergeCells(Rect(4, 1, 5, 2), true);
  // The rectangle covers row 0 only, yet skColumns takes the whole column: the merge in rows 1 and
  // 2 moves from columns 4-5 to 3-4.
  sheet().DeleteCells(Rect(3, 0, 3, 0), skColumns);
  EXPECT_EQ(Text(3, 0), "e");
  EXPECT_EQ(Merged(), (TRects{Rect(3, 1, 4, 2)}));
  history->Undo(1);
  EXPECT_EQ(Text(3, 0), "d");
  EXPECT_EQ(Text(4, 0), "e");
  EXPECT_EQ(sheet().ColHeader().GetSize(3), 85);  // the width comes back as the default
  EXPECT_EQ(Merged(), (TRects{Rect(4, 1, 5, 2)}));
  history->Redo(1);
  EXPECT_EQ(Text(3, 0), "e");
  EXPECT_EQ(Merged(), (TRects{Rect(3, 1, 4, 2)}));

  sheet().InsertCells(Rect(0, 0, 0, 0), skUpDown);
  EXPECT_EQ(Text(0, 1), "a");
  history->Undo(1);
  EXPECT_EQ(Text(0, 0), "a");
  history->Redo(1);
  EXPECT_EQ(Text(0, 1), "a");
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(EditHistoryTest, UndoInsideAnOuterUpdateKeepsTheOuterLock) {
  Set(0, 0, "a");
  int events = 0;
  // The handler is attached after the first change, so the count starts at zero for the undo.
  book->Events.OnHistoryChanged = [&] { ++events; };
  book->BeginUpdate();
  history->Undo(1);
  // Undo must release any lock it takes itself, leaving just the one from BeginUpdate.
  EXPECT_EQ(book->Hub().LockCount(), 1);
  EXPECT_EQ(events, 0);  // the hub is locked
  book->EndUpdate();
  EXPECT_EQ(Text(0, 0), "");
  history->Redo(1);
  // The count spans EndUpdate and the redo: together they give exactly one notification.
  EXPECT_EQ(events, 1);
  EXPECT_EQ(book->Hub().LockCount(), 0);
}

// Steps keep their sheet: releasing sheets empties the history, so nothing replays on a sheet
// that is gone.
TEST_F(EditHistoryTest, ReleasingSheetsEmptiesTheHistory) {
  book->AddPage("Two");
  book->SetActivePage(1);
  Set(0, 0, "on two");
  sheet().MergeCells(Rect(0, 1, 1, 1), true);
  book->DeletePage(1);
  EXPECT_EQ(history->UndoList().ChildCount(), 0);
  history->Undo(-1);
  // The active page is now the remaining one, and the undo must not have written to it.
  EXPECT_EQ(Text(0, 0), "");
  book->SetPageCount(3);
  book->SetActivePage(2);
  Set(0, 0, "x");
  book->SetPageCount(1);
  EXPECT_EQ(history->UndoList().ChildCount(), 0);
  Set(0, 0, "y");
  book->ClearPages();
  EXPECT_EQ(history->UndoList().ChildCount(), 0);
  history->Redo(-1);
}

}  // namespace
}  // namespace kx
