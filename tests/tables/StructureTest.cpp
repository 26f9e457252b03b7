/*
 * Builds small tables in a test document, applies row, column, merge and split edits, and compares
 * the result with an expected grid written as text. Grid makes that text, ExpectWholeGrid checks
 * that the cells' spans tile the table exactly, and ExpectStreamRoundTrip checks that an edited
 * table survives saving and loading. Several tests start from Base, whose merged 2 x 2 cell puts a
 * span in the way of the edits. The last tests also install a recorder in the global editor hooks
 * to see which undo records an edit hands over; a local guard clears the hook again, because it
 * would otherwise outlive the recorder.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TableHost.h"
#include "document/layout/RichValue.h"

namespace kx {
namespace {

using test::CellText;
using test::SetCellText;
using test::TTableDoc;

// The grid as text: rows joined by " / ", positions by spaces; a cell shows its text ("_" when
// empty) and its spans as {rows,cols} when not 1 x 1; a covered position shows ".".
std::string Grid(TInForm& t) {
  // A row without columns adds nothing but its separator, so four rows of no columns give " /  /
  // / ", while a table without rows gives "".
  std::string s;
  for (Integer r = 0; r < t.RowCount(); ++r) {
    if (r > 0) s += " / ";
    TInFormRows* row = t.Rows->GetRow(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      if (c > 0) s += ' ';
      TInFormCell* cell = row->GetCell(c);
      if (!cell) {
        s += '.';
        continue;
      }
      std::string text = CellText(cell);
      s += text.empty() ? "_" : text;
      if (cell->RowSpan != 1 || cell->ColSpan != 1)
        s += "{" + std::to_string(cell->RowSpan) + "," + std::to_string(cell->ColSpan) + "}";
    }
  }
  return s;
}

// The grid invariants: equal row lengths, spans inside the grid, every nil position covered by
// exactly one cell's block and no cell covering another cell.
void ExpectWholeGrid(TInForm& t) {
  const Integer rows = t.RowCount(), cols = t.ColCount();
  // One counter per position, row by row: position (r, c) is at r * cols + c. The merged cell of
  // Base at (1, 1) raises counters 5, 6, 9 and 10.
  std::vector<Integer> cover(size_t(rows * cols), 0);
  for (Integer r = 0; r < rows; ++r) {
    // A failed ASSERT leaves only this helper, not the test that called it; a caller that must
    // stop has to ask HasFailure itself.
    ASSERT_EQ(t.Rows->GetRow(r)->Count(), cols) << "row " << r;
    for (Integer c = 0; c < cols; ++c) {
      TInFormCell* cell = t.GetCell(r, c);
      if (!cell) continue;
      EXPECT_EQ(cell->Row, t.Rows->GetRow(r));
      EXPECT_EQ(cell->GetTable(), &t);
      ASSERT_GE(cell->RowSpan, 1);
      ASSERT_GE(cell->ColSpan, 1);
      // Both span limits must be fatal and come before the counting loop: in a 4 x 4 table a span
      // reaching row 4 would write at index 16 or later, past the end of cover.
      ASSERT_LE(r + cell->RowSpan, rows) << "span past the last row at " << r << "," << c;
      ASSERT_LE(c + cell->ColSpan, cols) << "span past the last column at " << r << "," << c;
      for (Integer i = r; i < r + cell->RowSpan; ++i)
        for (Integer k = c; k < c + cell->ColSpan; ++k) ++cover[size_t(i * cols + k)];
    }
  }
  // A count of 0 is an empty position that no span reaches; 2 or more means that blocks overlap.
  for (Integer r = 0; r < rows; ++r)
    for (Integer c = 0; c < cols; ++c)
      EXPECT_EQ(cover[size_t(r * cols + c)], 1) << "position " << r << "," << c;
}

// Saving, reading back into a new table and saving again gives the same bytes and grid.
void ExpectStreamRoundTrip(TTableDoc& doc, TInForm& t) {
  const std::string bytes = t.SaveComponent();
  // The new table starts at 1 x 1, so the load has to bring the size as well as the cells. It is
  // never passed to AddItem, so the unique_ptr keeps it and the save of doc below does not contain
  // it.
  std::unique_ptr<TInForm> back(TInForm::CreateSized(1, 1, &doc, ""));
  ASSERT_TRUE(back->LoadComponent(bytes));
  EXPECT_EQ(back->SaveComponent(), bytes);
  EXPECT_EQ(Grid(*back), Grid(t));
  // The whole document too.
  const std::string stream = test::SaveDoc(doc);
  // A second document takes the stream, so nothing left in the first one can hide a value that was
  // not stored.
  TTableDoc again;
  ASSERT_TRUE(test::LoadDoc(again, stream));
  EXPECT_EQ(test::SaveDoc(again), stream);
}

// A 4 x 4 table "a" to "p" with (1, 1) to (2, 2) merged into "fgjk".
TInForm* Base(TTableDoc& doc) {
  // Letters run row by row: (1, 1) is 'a' + 5 = "f" and (2, 2) is 'a' + 10 = "k". The merge joins
  // f, g, j and k in that order and leaves the other three positions of the block nil.
  TInForm* t = doc.AddTable(4, 4);
  for (Integer r = 0; r < 4; ++r)
    for (Integer c = 0; c < 4; ++c) SetCellText(t->GetCell(r, c), std::string(1, char('a' + r * 4 + c)));
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_TRUE(t->Rows->MergeCellBlock(1, 1, 2, 2, false, true));
  return t;
}

// One row of the edit table below: the label for failure messages, the edit to run on a fresh Base
// table, and the text Grid must give afterwards.
struct TEditCase {
  const char* name;
  std::function<void(TInForm&)> edit;
  const char* grid;
};

// Runs each edit on its own copy of the Base table, so no case depends on the one before it.
TEST(TableStructure, EditsAroundAMergedSpanKeepTheGridWhole) {
  // The last argument of the insert calls is the row or column whose format is copied, -1 for
  // none; copying the span's row also copies its width, hence "_ _{1,2} . _". An insert inside the
  // span stretches it. Deleting its first row or column drops the text and leaves an empty cell
  // over the rest; deleting its second only shrinks it. The split calls return the number of rows
  // or columns added: 0 for the 2 x 2 cell cut in two, 2 for a single cell cut in three.
  const std::vector<TEditCase> cases = {
      {"no edit", [](TInForm&) {}, "a b c d / e fgjk{2,2} . h / i . . l / m n o p"},
      // Rows before, inside and after the span.
      {"insert row before", [](TInForm& t) { t.InsertRowsAt(1, 1, false, -1); },
       "a b c d / _ _ _ _ / e fgjk{2,2} . h / i . . l / m n o p"},
      {"insert row inside", [](TInForm& t) { t.InsertRowsAt(2, 1, false, -1); },
       "a b c d / e fgjk{3,2} . h / _ . . _ / i . . l / m n o p"},
      {"insert row after", [](TInForm& t) { t.InsertRowsAt(3, 1, false, -1); },
       "a b c d / e fgjk{2,2} . h / i . . l / _ _ _ _ / m n o p"},
      {"insert rows at the end", [](TInForm& t) { t.InsertRowsAt(4, 2, false, 3); },
       "a b c d / e fgjk{2,2} . h / i . . l / m n o p / _ _ _ _ / _ _ _ _"},
      {"insert row formatted like the span's row",
       [](TInForm& t) { t.InsertRowsAt(1, 1, false, 1); },
       "a b c d / _ _{1,2} . _ / e fgjk{2,2} . h / i . . l / m n o p"},
      // Columns before, inside and after the span.
      {"insert column before", [](TInForm& t) { t.InsertColsAt(1, 1, false, -1); },
       "a _ b c d / e _ fgjk{2,2} . h / i _ . . l / m _ n o p"},
      {"insert column inside", [](TInForm& t) { t.InsertColsAt(2, 1, false, -1); },
       "a b _ c d / e fgjk{2,3} . . h / i . . . l / m n _ o p"},
      {"insert column after", [](TInForm& t) { t.InsertColsAt(3, 1, false, 2); },
       "a b c _ d / e fgjk{2,2} . _ h / i . . _ l / m n o _ p"},
      {"insert column formatted like the span's column",
       [](TInForm& t) { t.InsertColsAt(1, 1, false, 1); },
       "a _ b c d / e _{2,1} fgjk{2,2} . h / i . . . l / m _ n o p"},
      {"append columns", [](TInForm& t) { t.InsertColsAt(4, 2, false, 3); },
       "a b c d _ _ / e fgjk{2,2} . h _ _ / i . . l _ _ / m n o p _ _"},
      // Deleting rows.
      {"delete first row", [](TInForm& t) { t.DeleteRowsAt(0, 1, true); },
       "e fgjk{2,2} . h / i . . l / m n o p"},
      {"delete the span's first row", [](TInForm& t) { t.DeleteRowsAt(1, 1, true); },
       "a b c d / i _{1,2} . l / m n o p"},
      {"delete the span's second row", [](TInForm& t) { t.DeleteRowsAt(2, 1, true); },
       "a b c d / e fgjk{1,2} . h / m n o p"},
      {"delete the span's rows", [](TInForm& t) { t.DeleteRowsAt(1, 2, true); },
       "a b c d / m n o p"},
      {"delete rows past the end (count cut)", [](TInForm& t) { t.DeleteRowsAt(2, 9, true); },
       "a b c d / e fgjk{1,2} . h"},
      {"delete every row", [](TInForm& t) { t.DeleteRowsAt(0, 4, true); }, ""},
      // Deleting columns.
      {"delete the span's first column", [](TInForm& t) { t.DeleteColsAt(1, 1, true); },
       "a c d / e _{2,1} h / i . l / m o p"},
      {"delete the span's second column", [](TInForm& t) { t.DeleteColsAt(2, 1, true); },
       "a b d / e fgjk{2,1} h / i . l / m n p"},
      {"delete the last column", [](TInForm& t) { t.DeleteColsAt(3, 1, true); },
       "a b c / e fgjk{2,2} . / i . . / m n o"},
      {"delete columns past the end", [](TInForm& t) { t.DeleteColsAt(2, 5, true); },
       "a b / e fgjk{2,1} / i . / m n"},
      {"delete every column", [](TInForm& t) { t.DeleteColsAt(0, 4, true); }, " /  /  / "},
      // Merging and splitting.
      {"merge across the span is refused",
       [](TInForm& t) { EXPECT_FALSE(t.MergeCellRange(0, 1, 2, 2, false)); },
       "a b c d / e fgjk{2,2} . h / i . . l / m n o p"},
      {"merge the span's rows with their neighbours",
       [](TInForm& t) { EXPECT_TRUE(t.MergeCellRange(1, 0, 2, 4, true)); },
       "a b c d / efgjkhil{2,4} . . . / . . . . / m n o p"},
      {"split the span into columns", [](TInForm& t) { EXPECT_EQ(t.SplitCellIntoCols(1, 1, 2), 0); },
       "a b c d / e fgjk{2,1} _{2,1} h / i . . l / m n o p"},
      {"split the span into rows", [](TInForm& t) { EXPECT_EQ(t.Rows->SplitCellRows(1, 1, 2), 0); },
       "a b c d / e fgjk{1,2} . h / i _{1,2} . l / m n o p"},
      {"split a single cell into three columns",
       [](TInForm& t) { EXPECT_EQ(t.SplitCellIntoCols(0, 3, 3), 2); },
       "a b c _ _ d / e fgjk{2,2} . h{1,3} . . / i . . l{1,3} . . / m n o p{1,3} . ."},
      {"split a single cell into two rows",
       [](TInForm& t) { EXPECT_EQ(t.Rows->SplitCellRows(3, 0, 2), 1); },
       "a b c d / e fgjk{2,2} . h / i . . l / _ n{2,1} o{2,1} p{2,1} / m . . ."},
  };
  for (const TEditCase& k : cases) {
    // Names the case in failures reported from inside the two helpers, whose own messages give
    // only positions.
    SCOPED_TRACE(k.name);
    TTableDoc doc;
    TInForm* t = Base(doc);
    // Edits that return a result check it inside their own lambda.
    k.edit(*t);
    EXPECT_EQ(Grid(*t), k.grid);
    ExpectWholeGrid(*t);
    ExpectStreamRoundTrip(doc, *t);
  }
}

// Checks how the remaining height and span are worked out when a deletion cuts through the middle
// of one cell and the top of another.
TEST(TableStructure, SpansThatCrossTheDeletedRowsShrinkWithinTheGrid) {
  // A cell spanning rows 0-3 loses rows 1-2; one spanning 1-3 keeps its lower part.
  TTableDoc doc;
  TInForm* t = doc.AddTable(5, 3);
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 0, 4, 1, true, true));
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 1, 3, 1, true, true));
  t->GetCell(0, 0)->InnerHeight = 80;
  t->GetCell(1, 1)->InnerHeight = 90;
  t->DeleteRowsAt(1, 2, true);
  // Old rows 0, 3 and 4 remain. The first cell keeps rows 0 and 3, so its span falls from 4 to 2;
  // the second keeps only row 3, so it becomes a 1 x 1 cell at (1, 1).
  EXPECT_EQ(Grid(*t), "_{2,1} _ _ / . _ _ / _ _ _");
  // Height is kept in proportion to the rows that stay: 80 * 2 / 4 = 40 here, and 90 * 1 / 3 = 30
  // for the next cell.
  EXPECT_EQ(t->GetCell(0, 0)->InnerHeight, 40);
  EXPECT_EQ(t->GetCell(1, 1)->InnerHeight, 30);
  ExpectWholeGrid(*t);
  ExpectStreamRoundTrip(doc, *t);
}

// An edit must check its arguments before it touches the grid; the saved bytes are compared after
// each exception to prove it.
TEST(TableStructure, WrongArgumentsRaiseAndChangeNothing) {
  TTableDoc doc;
  TInForm* t = Base(doc);
  const std::string before = t->SaveComponent();
  auto expectRaise = [&](const std::function<void()>& f, const char* message) {
    try {
      f();
      // Not fatal, so the bytes are still compared when the edit wrongly succeeds.
      ADD_FAILURE() << "no exception";
    } catch (const EmyRichEditError& e) {
      EXPECT_STREQ(e.what(), message);
    }
    EXPECT_EQ(t->SaveComponent(), before);
  };
  const char* bad = "Invalid row or column index";
  // In this 4 x 4 table, index 4 would be valid and append; 5 is the first insert position that is
  // not.
  expectRaise([&] { t->InsertColsAt(5, 1, false, -1); }, bad);
  // The format column must be an existing one, 0 to 3, or -1.
  expectRaise([&] { t->InsertColsAt(1, 1, false, 4); }, bad);
  expectRaise([&] { t->InsertRowsAt(-1, 1, false, -1); }, bad);
  // A count that runs past the end is cut when the deletion starts further down, as
  // DeleteRowsAt(2, 9) shows above, but from row 0 a count above the row count raises.
  expectRaise([&] { t->DeleteRowsAt(0, 5, true); }, bad);
  expectRaise([&] { t->DeleteRowsAt(4, 1, true); }, bad);
  expectRaise([&] { t->DeleteColsAt(0, 5, true); }, bad);
  expectRaise([&] { t->DeleteColsAt(1, 0, true); }, bad);
  expectRaise([&] { t->MergeCellRange(3, 0, 0, 2, false); },
              "Parameters for cell merging are not correct");
  // Nothing to merge: quiet.
  EXPECT_TRUE(t->MergeCellRange(0, 0, 1, 1, false));
  EXPECT_EQ(t->SaveComponent(), before);
}

TEST(TableStructure, MergingTheWholeTableNeedsTheWholeLineTestOff) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 2);
  // With the last argument false, a merge that would swallow the whole table is refused by the
  // return value, without an exception, and the grid stays as it was.
  EXPECT_FALSE(t->MergeCellRange(0, 0, 2, 2, false));
  EXPECT_EQ(Grid(*t), "_ _ / _ _");
  EXPECT_TRUE(t->MergeCellRange(0, 0, 2, 2, true));
  EXPECT_EQ(Grid(*t), "_{2,2} . / . .");
}

TEST(TableStructure, MergedContentKeepsItsOrderWithoutABlankFirstParagraph) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(1, 3);
  SetCellText(t->GetCell(0, 0), "a");
  SetCellText(t->GetCell(0, 2), "b");
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 0, 1, 3, true, true));
  // Two items, not three: the empty middle cell adds nothing to the merged content.
  EXPECT_EQ(t->GetCell(0, 0)->ItemCount(), 2);
  EXPECT_EQ(CellText(t->GetCell(0, 0)), "ab");

  // An empty top-left cell takes the content instead of keeping its empty item first.
  TInForm* u = doc.AddTable(1, 3);
  SetCellText(u->GetCell(0, 1), "x");
  ASSERT_TRUE(u->Rows->MergeCellBlock(0, 0, 1, 3, true, true));
  EXPECT_EQ(u->GetCell(0, 0)->ItemCount(), 1);
  EXPECT_EQ(CellText(u->GetCell(0, 0)), "x");

  // Splitting a cell re-merges the cells of the other rows over the new columns: their content
  // stays as it was.
  TInForm* s = doc.AddTable(2, 2);
  SetCellText(s->GetCell(1, 0), "c");
  s->GetCell(1, 0)->CellType = ctCombo;
  s->GetCell(1, 0)->Param = "one\r\ntwo";
  s->GetCell(1, 0)->BoderLineW = 0xAA;
  // Three pieces from a cell one column wide need two more columns, so the cell below must widen
  // from 1 to 3 to keep the rows equal.
  EXPECT_EQ(s->SplitCellIntoCols(0, 0, 3), 2);
  EXPECT_EQ(Grid(*s), "_ _ _ _ / c{1,3} . . _");
  TInFormCell* c = s->GetCell(1, 0);
  EXPECT_EQ(c->ItemCount(), 1);
  EXPECT_EQ(c->CellType, ctCombo);
  EXPECT_EQ(c->Param, "one\r\ntwo");
  EXPECT_EQ(c->BoderLineW, 0xAA);
}

// When the cell already spans enough columns, a split only shares them out: 5 into 2 gives spans
// of 3 and 2, the first piece taking the extra column and the text, and no column is added.
TEST(TableStructure, SplittingFiveColumnsIntoTwoGivesThreeAndTwo) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 5);
  SetCellText(t->GetCell(0, 0), "x");
  t->GetCell(0, 0)->InnerWidth = 100;
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 0, 1, 5, false, false));
  EXPECT_EQ(t->SplitCellIntoCols(0, 0, 2), 0);
  EXPECT_EQ(Grid(*t), "x{1,3} . . _{1,2} . / _ _ _ _ _");
  ExpectWholeGrid(*t);
}

TEST(TableStructure, ReadOnlyCellsStayReadOnlyWhenSplitOrCut) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(3, 3);
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 0, 2, 2, true, true));
  t->GetCell(0, 0)->SetReadOnly(true);
  // Deleting the span's first row leaves its lower part, still read-only.
  t->DeleteRowsAt(0, 1, true);
  TInFormCell* lower = t->GetCell(0, 0);
  // Fatal, because the lines below read through the pointer; a nil position here would mean the
  // remaining row of the span lost its cell.
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(lower->ColSpan, 2);
  EXPECT_TRUE(lower->GetReadOnly());
  EXPECT_EQ(lower->Color, clBtnFace);
  // Splitting it gives read-only pieces; the stored form keeps them.
  EXPECT_EQ(t->SplitCellIntoCols(0, 0, 2), 0);
  EXPECT_TRUE(t->GetCell(0, 1)->GetReadOnly());
  // The piece is one row high, so cutting it in two adds a row.
  EXPECT_EQ(t->Rows->SplitCellRows(0, 1, 2), 1);
  EXPECT_TRUE(t->GetCell(0, 1)->GetReadOnly());
  EXPECT_TRUE(t->GetCell(1, 1)->GetReadOnly());
  // Column 0's read-only cell is made whole again over the new row and stays read-only.
  EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
  EXPECT_TRUE(t->GetCell(0, 0)->GetReadOnly());
  EXPECT_FALSE(t->GetCell(0, 2)->GetReadOnly());
  ExpectWholeGrid(*t);
  ExpectStreamRoundTrip(doc, *t);
  // Inserted cells take a read-only neighbour's colours, not its protection.
  t->InsertColsAt(0, 1, false, 1);
  EXPECT_FALSE(t->GetCell(0, 0)->GetReadOnly());
  EXPECT_EQ(t->GetCell(0, 0)->Color, clBtnFace);
}

TEST(TableStructure, ANewColumnNeverTakesRowsThatAWidenedCellCovers) {
  // Row 1's cell straddles the new column; the format cell (column 3) spans rows 0-1, so the
  // new cell of row 0 may take only row 0.
  TTableDoc doc;
  TInForm* t = doc.AddTable(2, 4);
  ASSERT_TRUE(t->Rows->MergeCellBlock(1, 0, 1, 3, true, true));
  ASSERT_TRUE(t->Rows->MergeCellBlock(0, 3, 2, 1, true, true));
  t->InsertColsAt(1, 1, false, 3);
  // The cell in row 1 grows from 3 to 4 columns and so covers (1, 1). If the new cell at (0, 1)
  // copied the format cell's row span of 2, that position would be covered twice.
  EXPECT_EQ(Grid(*t), "_ _ _ _ _{2,1} / _{1,4} . . . .");
  ExpectWholeGrid(*t);
}

TEST(TableStructure, SelectionCommandsLeaveRowZeroAlone) {
  TTableDoc doc;
  TInForm* t = Base(doc);
  AnsiString text;
  t->BeforeInsert(&doc, text);
  doc.Options |= 1;
  // Selects rows 0 to 2, yet only rows 1 and 2 are deleted: a selection command skips row 0 of a
  // table that has a number row.
  t->SelectRows(0, 3);
  t->DeleteRowsOfSelection();
  EXPECT_EQ(Grid(*t), "a b c d / m n o p");

  TInForm* u = Base(doc);
  u->BeforeInsert(&doc, text);
  u->SelectCells(0, 1, 0, 1);  // column 1, rows 0-1: the merged cell widens it to rows 0-2
  u->MergeSelection(true);     // rows 1-2 only: nothing left to merge
  EXPECT_EQ(Grid(*u), "a b c d / e fgjk{2,2} . h / i . . l / m n o p");
  u->SelectCells(3, 3, 0, 0);
  // The new column becomes the selection, which is why the range read next starts at column 4 and
  // is one column wide.
  u->InsertColsAfterSelection(1);
  EXPECT_EQ(Grid(*u), "a b c d _ / e fgjk{2,2} . h _ / i . . l _ / m n o p _");
  // GetSelectedRange fills its results in the order top, rows, cols, left, so the two counts stand
  // between the two positions.
  Integer top, rows, cols, left;
  ASSERT_TRUE(u->GetSelectedRange(false, top, rows, cols, left));
  EXPECT_EQ(left, 4);
  EXPECT_EQ(cols, 1);
  // Starts on a covered position, (1, 2), and takes one more column. The merged cell widens the
  // range to columns 1 to 3, so column 0 and the column inserted above are left.
  u->SelectCells(1, 2, 1, 0);
  u->DeleteColsOfSelection();
  EXPECT_EQ(Grid(*u), "a _ / e _ / i _ / m _");
  ExpectWholeGrid(*u);
}

TEST(TableStructure, SplittingTheSelectionSelectsTheWidenedRange) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(3, 2);
  AnsiString text;
  t->BeforeInsert(&doc, text);
  doc.Options |= 1;
  SetCellText(t->GetCell(1, 0), "x");
  // Rows 0-1 of column 0: row 0 stays as it is.
  t->SelectCells(0, 0, 0, 1);
  t->SplitSelectionIntoCols(2);
  // Row 0 is selected but not split; like row 2 it is only widened over the added column. The text
  // moves to the last of the two pieces.
  EXPECT_EQ(Grid(*t), "_{1,2} . _ / _ x _ / _{1,2} . _");
  Integer top, rows, cols, left;
  ASSERT_TRUE(t->GetSelectedRange(false, top, rows, cols, left));
  // The selection shrinks to row 1, the only row split, and widens to both of its pieces, so the
  // row split that follows works on both.
  EXPECT_EQ(top, 1);
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(cols, 2);
  t->SplitSelectionIntoRows(2);
  // Both selected cells are split by one added row, and the unselected cell beside them spans both
  // rows. The text stays in the upper row here, unlike with SplitCellRows in the edit cases above.
  EXPECT_EQ(Grid(*t), "_{1,2} . _ / _ x _{2,1} / _ _ . / _{1,2} . _");
  ASSERT_TRUE(t->GetSelectedRange(false, top, rows, cols, left));
  EXPECT_EQ(rows, 2);
  ExpectWholeGrid(*t);
  ExpectStreamRoundTrip(doc, *t);
}

TEST(TableStructure, CoveredRowsAndColumnsGo) {
  TTableDoc doc;
  TInForm* t = doc.AddTable(3, 3);
  ASSERT_TRUE(t->MergeCellRange(0, 1, 3, 2, true));
  ASSERT_TRUE(t->MergeCellRange(1, 0, 2, 1, true));
  // The grid is "_ _{3,2} . / _{2,1} . . / . . ." at this point. Column 2 and row 2 have no cell
  // of their own, so both can go, and the spans shrink by what was removed.
  t->DeleteCoveredCols();
  t->DeleteCoveredRows();
  EXPECT_EQ(Grid(*t), "_ _{2,1} / _ .");
  ExpectWholeGrid(*t);
}

// Records what a table hands to the editor's undo stack.
class TRecordingRecorder : public TTableUndoRecorder {
 public:
  void BeginGroup() override { Log += "{"; ++Depth; }
  void EndGroup() override { Log += "}"; --Depth; }
  // An opened bracket logs the item index and a closed one only "]", so a whole command reads like
  // "{[1 TCancelDeleRow]}".
  void UpdateBracket(Integer itemIndex, bool open) override {
    Log += open ? "[" + std::to_string(itemIndex) : "]";
  }
  void Add(std::unique_ptr<TTableUndoRecord> record) override {
    // The kind has to be read before the record is moved away in the next statement.
    Log += std::string(" ") + TableUndoKindName(record->Kind);
    Records.push_back(std::move(record));
  }
  std::string Log;
  // Groups opened minus groups closed; anything but 0 after a command means that a group was left
  // open.
  Integer Depth = 0;
  // The recorder owns the records, and with them the removed cells they hold. The records stay at
  // their addresses when the vector grows, so references to them remain valid.
  std::vector<std::unique_ptr<TTableUndoRecord>> Records;
};

TEST(TableStructure, RandomEditSequencesKeepTheGridWhole) {
  // A fixed pseudo-random sequence of every structure edit, with and without undo records.
  uint32_t seed = 12345;
  // The generator wraps at 32 bits, which is well defined for unsigned values. The shift drops the
  // low bits, which repeat after short periods in a generator of this kind. A limit of 0 or less
  // gives 0 instead of dividing by zero.
  auto next = [&](Integer n) {
    seed = seed * 1103515245u + 12345u;
    return n <= 0 ? 0 : Integer((seed >> 8) % uint32_t(n));
  };
  for (Integer round = 0; round < 2; ++round) {
    // Round 1 records undo: removed cells go to the records instead of being freed.
    TRecordingRecorder recorder;
    // The hook holds a reference to a recorder that lives for one round. The guard below is
    // declared later and so destroyed earlier, which clears the hook while the recorder still
    // exists.
    if (round == 1) TableEditorHooks().UndoRecorder = [&](TkxCustomValue*) { return &recorder; };
    struct Reset {
      ~Reset() { TableEditorHooks().UndoRecorder = nullptr; }
    } reset;
    TTableDoc doc;
    TInForm* t = Base(doc);
    if (round == 1) {
      // Set only after Base has run, so the merge that prepares the table is not recorded.
      doc.StateFlags |= kxesEditorBound;
      AnsiString text;
      t->BeforeInsert(&doc, text);
    }
    for (Integer step = 0; step < 150; ++step) {
      // Deletions can empty the table, and the random positions below need at least one row and
      // one column. Rows put into an empty table may still have no columns, hence the second test.
      if (t->IsEmpty()) t->InsertRowsAt(0, 1 + next(3), false, -1);
      if (t->ColCount() == 0) t->Rows->Reset(2, 2);
      const Integer R = t->RowCount(), C = t->ColCount();
      const Integer r = next(R), c = next(C);
      std::string what;
      switch (next(9)) {
        case 0:
          what = "merge";
          // A refused merge is fine, so the result is ignored; what counts is that the grid is
          // whole either way.
          t->MergeCellRange(r, c, 1 + next(3), 1 + next(3), next(2) == 0);
          break;
        case 1:
          what = "split cols";
          // A covered position has no cell to split, so the step is passed over.
          if (t->GetCell(r, c)) t->SplitCellIntoCols(r, c, 1 + next(4));
          break;
        case 2:
          what = "split rows";
          if (t->GetCell(r, c)) t->Rows->SplitCellRows(r, c, 1 + next(4));
          break;
        case 3:
          what = "insert rows";
          // The position runs from 0 to R, where R appends, and the format row from -1 for none to
          // R - 1.
          t->InsertRowsAt(next(R + 1), 1 + next(2), false, next(R + 1) - 1);
          break;
        case 4:
          what = "insert cols";
          t->InsertColsAt(next(C + 1), 1 + next(2), false, next(C + 1) - 1);
          break;
        case 5:
          what = "delete rows";
          t->DeleteRowsAt(r, 1 + next(2), next(2) == 0);
          break;
        case 6:
          what = "delete cols";
          t->DeleteColsAt(c, 1 + next(2), next(2) == 0);
          break;
        case 7:
          what = "split range";
          // The row and column counts are limited to what remains from (r, c), so the range never
          // leaves the grid: with R = 4 and r = 3 the row count is 1.
          t->Rows->SplitRangeCols(r, c, 1 + next(3), 1 + next(R - r), 1 + next(C - c));
          break;
        default:
          what = "covered";
          t->DeleteCoveredCols();
          t->DeleteCoveredRows();
          break;
      }
      SCOPED_TRACE(std::to_string(round) + "/" + std::to_string(step) + " " + what);
      ExpectWholeGrid(*t);
      // Stops at the first broken step, since later edits on a damaged grid would only bury the
      // cause.
      if (::testing::Test::HasFailure()) return;
      if (step % 10 == 0) ExpectStreamRoundTrip(doc, *t);
    }
    EXPECT_EQ(recorder.Depth, 0);
    if (round == 1) {
      // Guards against a hook that is never called, which would let the recording round pass
      // without testing anything.
      EXPECT_GT(recorder.Records.size(), 100u);
    }
  }
}

TEST(TableStructure, EditsInAnEditorDocumentRecordTheirUndoRecords) {
  TRecordingRecorder recorder;
  TableEditorHooks().UndoRecorder = [&](TkxCustomValue*) { return &recorder; };
  struct Reset {
    ~Reset() { TableEditorHooks().UndoRecorder = nullptr; }
  } reset;
  TTableDoc doc;
  doc.StateFlags |= kxesEditorBound;
  // Puts a text item at index 0, so the table gets index 1 and the bracket's number can be told
  // from a default of 0.
  test::AddAscii(doc, "x");
  TInForm* t = Base(doc);
  AnsiString text;
  t->BeforeInsert(&doc, text);
  ASSERT_EQ(t->GetUndoItemIndex(), 1);
  recorder.Log.clear();  // the base table's own merge

  // Taken before the deletion, to show that the record receives this same cell and not a copy.
  TInFormCell* f = t->GetCell(1, 1);
  // Column 1 holds the left half of the span, so the cell is first split, which gives its own
  // record, and only then is the column removed. Undo needs both records in this order.
  t->DeleteColsAt(1, 1, true);
  EXPECT_EQ(recorder.Log,
            "{[1 TCancelCellSplitOnV TCancelDeleCol]}");
  EXPECT_EQ(recorder.Depth, 0);
  // The removed cells live in the record, out of the grid.
  const TTableUndoRecord& del = *recorder.Records.back();
  EXPECT_EQ(del.Index, 1);
  // One entry per row of the table, so the entry at index 1 is the cell from row 1.
  EXPECT_EQ(del.Cells.size(), 4u);
  EXPECT_EQ(del.Cells[1], f);
  EXPECT_EQ(f->UndoHolder, &del);
  EXPECT_EQ(f->GetTable(), nullptr);
  EXPECT_EQ(CellText(f), "fgjk");

  recorder.Log.clear();
  t->DeleteRowsAt(1, 2, true);
  // No split record this time: rows 1 and 2 contain the rest of the span completely, so nothing
  // has to be cut.
  EXPECT_EQ(recorder.Log, "{[1 TCancelDeleRow]}");
  EXPECT_EQ(recorder.Records.back()->HeldRows.size(), 2u);

  // A failing command still closes its group and bracket.
  recorder.Log.clear();
  EXPECT_THROW(t->DeleteRowsAt(7, 1, true), EmyRichEditError);
  EXPECT_THROW(t->InsertRowsAt(9, 1, false, -1), EmyRichEditError);
  // Two failing calls leave just one empty group, so one of them raises before it opens a group.
  // Neither reaches the item bracket or adds a record.
  EXPECT_EQ(recorder.Log, "{}");
  EXPECT_EQ(recorder.Depth, 0);

  recorder.Log.clear();
  ASSERT_TRUE(t->MergeCellRange(0, 0, 1, 2, true));
  // A merge is recorded inside a group but without an item bracket.
  EXPECT_EQ(recorder.Log, "{ TUpMerge}");
  EXPECT_EQ(recorder.Records.back()->Terms.size(), 1u);

  // Without an editor document nothing is recorded.
  recorder.Log.clear();
  // The hook is still installed here; clearing the document's flag alone must stop the recording.
  doc.StateFlags &= Word(~kxesEditorBound);
  t->InsertRowsAt(0, 1, false, -1);
  EXPECT_EQ(recorder.Log, "");
}

}  // namespace
}  // namespace kx
