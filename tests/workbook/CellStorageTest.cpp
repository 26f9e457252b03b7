/*
 * Tests the cell storage beneath a sheet: reading and writing records, displaying formatted
 * values, compiling and releasing formulas, shifting cells, and keeping merged ranges, used counts
 * and selection in step. The fixture supplies a book with one sheet and fills cells with texts
 * that name their original position, so a shifted cell shows where it came from. Some operations
 * go through the sheet and others straight to its storage. After structural changes
 * StyleCountsHold checks that cells and the book's shared style cache still agree.
 */
#include "workbook/CellStorage.h"

#include <gtest/gtest.h>

#include "WorkbookTestSupport.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/Book.h"

namespace kx {
namespace {

using testing::StyleCountsHold;

class CellStorageTest : public ::testing::Test {
 protected:
  // The order of these members matters: the sheet refers into the book and the storage into the
  // sheet, and members are initialised as declared.
  std::unique_ptr<TBook> book = TBook::Create(TRegionalSettings::Chinese());
  TKxBook& sheet = *book->ActivePage();
  TDataSave& st = sheet.Storage();

  // Writes through SetCellText; tests that want percentages or formulas recognised call
  // SetCellTextParsed instead.
  void Put(Integer c, Integer r, const std::string& text) { st.SetCellText(c, r, false, false, text); }
  // Returns the stored text, which can differ from GetCellText: a percent cell stores "0.5" and
  // displays "50%".
  std::string Text(Integer c, Integer r) {
    TCellRec rec;
    st.GetCell(c, r, rec);
    return rec.Text;
  }
  // Fills columns 0..cols-1, rows 0..rows-1 with "c,r" texts and a style per column.
  void Fill(Integer cols, Integer rows) {
    for (Integer c = 0; c < cols; ++c)
      for (Integer r = 0; r < rows; ++r) {
        Put(c, r, std::to_string(c) + "," + std::to_string(r));
        // Neighbouring columns get different alignments (1, 2, 3, then 1 again), so a shift has to
        // move style references as well as texts.
        st.CreateCellStyle(c, r)->SetHorzTextAlign(Byte(1 + c % 3));
      }
    ASSERT_TRUE(StyleCountsHold(*book));
  }
  TRects Ranges() {
    TRects r;
    st.Merged().GetRangesInclusive(r);
    return r;
  }
};

TEST_F(CellStorageTest, ReadsAndWrites) {
  TCellRec rec;
  // Reading a cell that was never stored gives empty text and the default style instead of
  // failing.
  st.GetCell(100, 100, rec);
  EXPECT_EQ(rec.Text, "");
  EXPECT_EQ(rec.Style, book->Cache().DefaultRecord());
  EXPECT_EQ(rec.Kind, ckText);
  st.GetCell(-1, 0, rec);
  EXPECT_EQ(rec.Kind, ckText);

  int changes = 0;
  book->Events.OnCellChanged = [&](TKxBook*, Integer, Integer) { ++changes; };
  // Storage grows in steps beyond what is needed: writing column 5, row 2000 allocates 15 columns
  // and 3000 rows, while the used counts are the last index plus one, 6 and 2001.
  Put(5, 2000, "x");
  EXPECT_EQ(st.AllocatedColumns(), 15);
  EXPECT_EQ(st.AllocatedRows(), 3000);
  EXPECT_EQ(st.UsedColumns(), 6);
  EXPECT_EQ(st.UsedRows(), 2001);
  EXPECT_EQ(changes, 1);
  // Resetting the flag first makes it visible that an identical write leaves the book unmodified.
  book->SetModified(false);
  Put(5, 2000, "x");  // identical: no event, not modified
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(book->Modified());
  Put(-1, 3, "y");
  EXPECT_EQ(changes, 1);
  // A number fills both parts of the record, the value and its text form.
  st.SetCellNumber(1, 1, 2.5);
  st.GetCell(1, 1, rec);
  EXPECT_EQ(rec.Kind, ckNumber);
  EXPECT_EQ(rec.Text, "2.5");
  EXPECT_EQ(rec.Value.AsNumber(), 2.5);
  EXPECT_TRUE(book->Modified());
}

TEST_F(CellStorageTest, PercentAndDateTextsUnderBothProfiles) {
  for (const TRegionalSettings& rs : {TRegionalSettings::Chinese(), TRegionalSettings::German()}) {
    auto b = TBook::Create(rs);
    TDataSave& s = b->ActivePage()->Storage();
    // The decimal separator tells the two profiles apart; the stored text follows it, while the
    // displayed "50%" is the same in both.
    const std::string half = rs.DecimalSeparator == ',' ? "0,5" : "0.5";
    s.CreateCellStyle(0, 0)->SetFormat(9);
    s.SetCellTextParsed(0, 0, "50%");
    TCellRec rec;
    s.GetCell(0, 0, rec);
    EXPECT_EQ(rec.Text, half);
    EXPECT_EQ(s.GetCellText(0, 0), "50%");
    // Text that is no number before the percent sign is kept as typed, even in a percent cell.
    s.SetCellTextParsed(0, 0, "abc%");
    EXPECT_EQ(s.GetCellText(0, 0), "abc%");

    const double day = EncodeDate(2024, 3, 5);
    const std::string date = rs.DecimalSeparator == ',' ? "05.03.2024" : "2024-3-5";
    const std::string time = rs.DecimalSeparator == ',' ? "12:00" : "12:00";
    // A date-only format shows the date alone.
    s.CreateCellStyle(1, 0)->SetFormat(14);
    s.SetCellNumber(1, 0, day);
    EXPECT_EQ(s.GetCellText(1, 0), date);
    s.CreateCellStyle(2, 0)->SetFormat(22);
    s.SetCellNumber(2, 0, day + 0.5);
    EXPECT_EQ(s.GetCellText(2, 0), date + " " + time);
    // A time-only format shows the time alone.
    s.CreateCellStyle(4, 0)->SetFormat(20);
    // 0.4375 of a day is 10.5 hours, shown as 10:30.
    s.SetCellNumber(4, 0, 0.4375);
    EXPECT_EQ(s.GetCellText(4, 0), "10:30");
    s.CreateCellStyle(3, 0)->SetFormat(14);
    s.SetCellTextParsed(3, 0, "text");
    EXPECT_EQ(s.GetCellText(3, 0), "text");
  }
}

TEST_F(CellStorageTest, FormulaTextsAreTagged) {
  // Surrounding blanks are ignored; after the equals sign there must be something, and it may not
  // start with "#".
  EXPECT_TRUE(TDataSave::IsFormulaText("=A1"));
  EXPECT_TRUE(TDataSave::IsFormulaText("  =A1 "));
  EXPECT_FALSE(TDataSave::IsFormulaText("="));
  EXPECT_FALSE(TDataSave::IsFormulaText("=#A1"));
  EXPECT_FALSE(TDataSave::IsFormulaText("A1"));

  // Without a formula engine the formula stays as typed.
  st.SetCellTextParsed(0, 0, "=A1+1");
  TCellRec rec;
  st.GetCell(0, 0, rec);
  EXPECT_EQ(rec.Kind, ckFormula);
  // The kind alone marks a formula. Without an engine there is no compiled object, so code reading
  // AsFormula must expect null.
  EXPECT_EQ(rec.Value.AsFormula(), nullptr);
  EXPECT_EQ(st.GetCellText(0, 0), "=A1+1");

  auto engine = std::make_unique<testing::TRecordingFormulaEngine>();
  auto* e = engine.get();
  book->SetFormulaEngine(std::move(engine));
  st.SetCellTextParsed(1, 0, "=b1");
  st.GetCell(1, 0, rec);
  EXPECT_EQ(rec.Kind, ckFormula);
  EXPECT_NE(rec.Value.AsFormula(), nullptr);
  // The displayed formula is no longer the typed "=b1", which shows that it comes from the engine.
  EXPECT_EQ(st.GetCellText(1, 0), "=UPPER(b1)");
  // Overwriting a formula must release its compiled object and empty the value, or the engine
  // would keep an object that no cell uses.
  st.SetCellTextParsed(1, 0, "plain");
  EXPECT_EQ(e->Released, 1);
  st.GetCell(1, 0, rec);
  EXPECT_EQ(rec.Kind, ckText);
  EXPECT_TRUE(rec.Value.IsEmpty());
  st.SetCellTextParsed(2, 0, "=#REF");
  st.SetCellTextParsed(3, 0, "=");
  st.CreateCellStyle(4, 0)->SetFormat(34);
  st.SetCellTextParsed(4, 0, "=A1");
  for (Integer c : {2, 3, 4}) {
    st.GetCell(c, 0, rec);
    EXPECT_EQ(rec.Kind, ckText) << c;
  }
  // Still one: "=#REF", a bare "=" and "=A1" in a text-formatted cell never reach the engine, nor
  // does the formula typed before the engine was set.
  EXPECT_EQ(e->Compiled, 1);
  st.SetCellTextParsed(5, 0, "=c1");
  st.SetCellNumber(5, 0, 3);
  EXPECT_EQ(e->Released, 2);
  st.SetCellTextParsed(6, 0, "=d1");
  sheet.Clear(Rect(6, 0, 6, 0), false);
  EXPECT_EQ(e->Released, 3);
  // Three formulas were compiled and three released: by a text, by a number and by clearing the
  // cell.
  EXPECT_TRUE(e->Live.empty());
}

TEST_F(CellStorageTest, DeleteAndInsertCellsSideways) {
  Fill(5, 3);
  // Removes columns 1 and 2 in rows 0 and 1, so column 3 moves to 1 and column 4 to 2. The insert
  // below reopens the same gap and moves them back.
  st.DeleteCells(Rect(1, 0, 2, 1), skLeftRight);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(1, 0), "3,0");
  EXPECT_EQ(Text(2, 1), "4,1");
  EXPECT_EQ(Text(3, 0), "");
  EXPECT_EQ(Text(1, 2), "1,2");  // row 2 outside the band
  st.InsertCells(Rect(1, 0, 2, 1), skLeftRight);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(1, 0), "");
  EXPECT_EQ(Text(3, 0), "3,0");
  EXPECT_EQ(Text(4, 1), "4,1");
  EXPECT_EQ(Text(0, 0), "0,0");
}

TEST_F(CellStorageTest, DeleteAndInsertCellsVertically) {
  Fill(3, 6);
  // Rows 1 and 2 leave column 0 only: the text of row 3 moves up to row 1 and the used rows drop
  // from 6 to 4. Column 1 keeps its cells.
  st.DeleteCells(Rect(0, 1, 0, 2), skUpDown);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(0, 1), "0,3");
  EXPECT_EQ(Text(0, 3), "0,5");
  EXPECT_EQ(st.ColUsedRows(0), 4);
  EXPECT_EQ(Text(1, 1), "1,1");
  // A band that reaches below the column's last used row leaves it ending at the band's top.
  st.DeleteCells(Rect(1, 4, 1, 20), skUpDown);
  EXPECT_EQ(st.ColUsedRows(1), 4);
  st.InsertCells(Rect(2, 0, 2, 1), skUpDown);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(2, 0), "");
  EXPECT_EQ(Text(2, 2), "2,0");
  EXPECT_EQ(Text(2, 7), "2,5");
  EXPECT_EQ(st.ColUsedRows(2), 8);
}

TEST_F(CellStorageTest, DeleteAndInsertWholeColumnsAndRows) {
  Fill(6, 4);
  // The odd sizes mark column 4 and row 3, so the checks can follow the headers as they shift with
  // the cells: the column goes to 2 and then 3, the row to 1 and then 2.
  sheet.ColHeader().SetSize(4, 40);
  sheet.RowHeader().SetSize(3, 33);
  // For whole columns the rows of the rectangle do not matter: it names row 0 only, yet row 3
  // shifts too.
  st.DeleteCells(Rect(1, 0, 2, 0), skColumns);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(1, 3), "3,3");
  EXPECT_EQ(Text(3, 0), "5,0");
  EXPECT_EQ(Text(4, 0), "");
  EXPECT_EQ(sheet.ColHeader().GetSize(2), 40);
  st.InsertCells(Rect(0, 0, 0, 0), skColumns);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_EQ(Text(1, 0), "0,0");
  EXPECT_EQ(Text(4, 2), "5,2");
  EXPECT_EQ(sheet.ColHeader().GetSize(3), 40);
  st.DeleteCells(Rect(0, 0, 0, 1), skRows);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(1, 0), "0,2");
  EXPECT_EQ(sheet.RowHeader().GetSize(1), 33);
  st.InsertCells(Rect(0, 1, 0, 1), skRows);
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(Text(1, 0), "0,2");
  EXPECT_EQ(Text(1, 1), "");
  EXPECT_EQ(Text(1, 2), "0,3");
  EXPECT_EQ(sheet.RowHeader().GetSize(2), 33);
  // The inserted row takes the default height, not that of a neighbour.
  EXPECT_EQ(sheet.RowHeader().GetSize(1), 20);
}

TEST_F(CellStorageTest, ShiftsThroughMergedRangesAreRefused) {
  Fill(4, 4);
  sheet.MergeCells(Rect(2, 2, 3, 3), true);
  std::string refusal;
  book->Events.OnRefusal = [&](const std::string& m) { refusal = m; };
  // Closing this gap would pull row 2 of the merged range left while row 3 stayed, tearing the
  // range apart. The shift is refused as a whole: the event gets a message and no cell moves.
  st.DeleteCells(Rect(0, 2, 0, 2), skLeftRight);
  EXPECT_FALSE(refusal.empty());
  EXPECT_EQ(Text(0, 2), "0,2");
  refusal.clear();
  // Pushing column 3 down would likewise move just one of the range's two columns.
  st.InsertCells(Rect(3, 0, 3, 0), skUpDown);
  EXPECT_FALSE(refusal.empty());
  EXPECT_EQ(Text(3, 0), "3,0");
  refusal.clear();
  st.DeleteCells(Rect(0, 0, 0, 0), skLeftRight);  // rows 0 only: no range there
  EXPECT_TRUE(refusal.empty());
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(CellStorageTest, MergeTakesTheUnionAndUnmergeRemovesTouchedRanges) {
  sheet.MergeCells(Rect(1, 1, 2, 2), true);
  // The two areas meet at (2, 2), so they become one range over their bounding rectangle. That
  // takes in cells such as (3, 1), which lay in neither.
  sheet.MergeCells(Rect(2, 2, 4, 2), true);
  ASSERT_EQ(Ranges().size(), 1u);
  EXPECT_EQ(Ranges()[0], Rect(1, 1, 4, 2));
  EXPECT_TRUE(StyleCountsHold(*book));
  sheet.MergeCells(Rect(6, 0, 7, 0), true);
  TRect r;
  EXPECT_TRUE(st.GetMergedRange(Point(3, 1), r));
  EXPECT_EQ(r, Rect(1, 1, 4, 2));
  EXPECT_TRUE(st.CreateCellStyle(4, 2)->IsMerged());
  // A range that is merely touched is removed whole, so the mark also goes from (7, 0), outside
  // the given area.
  sheet.MergeCells(Rect(3, 0, 6, 2), false);  // touches both ranges
  EXPECT_TRUE(Ranges().empty());
  EXPECT_FALSE(st.CreateCellStyle(4, 2)->IsMerged());
  EXPECT_FALSE(st.CreateCellStyle(7, 0)->IsMerged());
  EXPECT_TRUE(StyleCountsHold(*book));
  // The merged mark is part of a cell's style. Once the marks are gone, the cells are back on the
  // default record and the cache holds nothing else.
  EXPECT_EQ(book->Cache().RecordCount(), 1);
  book->SetReadOnly(true);
  sheet.MergeCells(Rect(0, 0, 1, 1), true);
  EXPECT_TRUE(Ranges().empty());
}

TEST_F(CellStorageTest, DeletingWholeColumnsShrinksByTheOverlap) {
  struct Case {
    TRect range;  // columns in Left/Right
    // False when the deletion swallows the range entirely.
    bool kept;
    TRect after;
  } cases[] = {
      {Rect(4, 0, 6, 1), true, Rect(2, 0, 4, 1)},  // past the band: moves back by two
      {Rect(3, 3, 6, 4), true, Rect(2, 3, 4, 4)},  // overlaps its start: loses one
      {Rect(0, 6, 3, 7), true, Rect(0, 6, 1, 7)},  // reaches into the band
      {Rect(0, 9, 6, 9), true, Rect(0, 9, 4, 9)},  // spans the band
      {Rect(2, 11, 3, 12), false, TRect()},         // lies inside the band
      {Rect(0, 14, 1, 15), true, Rect(0, 14, 1, 15)},
  };
  // The ranges go straight into the list, without MergeCells, and sit on separate rows so that
  // none overlaps another.
  for (const Case& c : cases) st.Merged().Add(c.range);
  st.DeleteCells(Rect(2, 0, 3, 0), skColumns);
  TRects after = Ranges();
  TRects expected;
  for (const Case& c : cases)
    if (c.kept) expected.push_back(c.after);
  EXPECT_EQ(after, expected);

  // The same for rows (1-based 4-6 minus 3-4 is 3-4; 1-3 minus 3-4 is 1-2).
  st.Merged().Clear();
  st.Merged().Add(Rect(0, 3, 1, 5));
  st.Merged().Add(Rect(3, 0, 4, 2));
  st.DeleteCells(Rect(0, 2, 0, 3), skRows);
  EXPECT_EQ(Ranges(), (TRects{Rect(0, 2, 1, 3), Rect(3, 0, 4, 1)}));
}

TEST_F(CellStorageTest, InsertingWholeColumnsMovesAndGrowsRanges) {
  sheet.MergeCells(Rect(2, 0, 4, 1), true);
  sheet.MergeCells(Rect(5, 3, 6, 3), true);
  sheet.MergeCells(Rect(0, 5, 2, 5), true);
  // Two columns enter at 3. The range over 2 to 4 straddles that point and grows to 2 to 6, the
  // one at 5 moves to 7, and the one ending at 2 stays. The new cells inside the grown range must
  // carry the merged mark.
  st.InsertCells(Rect(3, 0, 4, 0), skColumns);
  EXPECT_EQ(Ranges(), (TRects{Rect(2, 0, 6, 1), Rect(7, 3, 8, 3), Rect(0, 5, 2, 5)}));
  EXPECT_TRUE(st.CreateCellStyle(4, 1)->IsMerged());
  EXPECT_TRUE(StyleCountsHold(*book));
  st.InsertCells(Rect(0, 1, 0, 1), skRows);
  EXPECT_EQ(Ranges(), (TRects{Rect(2, 0, 6, 2), Rect(7, 4, 8, 4), Rect(0, 6, 2, 6)}));
  EXPECT_TRUE(StyleCountsHold(*book));
}

TEST_F(CellStorageTest, UsedCountsIgnoreBordersPropagatedOutward) {
  EXPECT_EQ(st.UsedColCount(), 0);
  // A 3 x 2 table with every border set, as the export writes it.
  for (Integer c = 0; c < 3; ++c)
    for (Integer r = 0; r < 2; ++r) {
      auto s = st.CreateCellStyle(c, r);
      // Setting an edge also stores it on the adjoining cell, so column 3 gets records although
      // nothing was set there. The used counts must leave such cells out, or an export would gain
      // an extra column.
      for (Integer e = 0; e < 4; ++e) s->Borders().Edge(e).SetEdge(yThin, 0);
    }
  EXPECT_TRUE(StyleCountsHold(*book));
  EXPECT_EQ(st.ColUsedRows(3), 2);  // the propagated edges are stored
  EXPECT_EQ(st.UsedColCount(), 3);
  EXPECT_EQ(st.UsedRowCount(), 2);
  // An empty cell with a border of its own counts.
  st.CreateCellStyle(4, 0)->Borders().Right().SetEdge(yThin, 0);
  // Column 4 counts through its own border; the edge it passes on to column 5 does not.
  EXPECT_EQ(st.UsedColCount(), 5);
  Put(0, 6, "x");
  EXPECT_EQ(st.UsedRowCount(), 7);
  // A fill alone is enough to make row 8 count as used.
  st.CreateCellStyle(1, 8)->Brush().SetBC(3);
  EXPECT_EQ(st.UsedRowCount(), 9);
}

TEST_F(CellStorageTest, ClearRangeAndClearAll) {
  Fill(3, 3);
  sheet.MergeCells(Rect(0, 0, 1, 0), true);
  bool cancel = true;
  // The handler reads the flag by reference, so the same handler first refuses the clear and later
  // lets it through.
  book->Events.OnBeforeClear = [&](TKxBook*, const TRect&, bool& allow, bool&) { allow = !cancel; };
  sheet.Clear(Rect(0, 0, 1, 1), true);
  EXPECT_EQ(Text(0, 0), "0,0");
  cancel = false;
  // With false only the contents go; alignment and merged range survive. The same call with true
  // further down removes those as well.
  sheet.Clear(Rect(0, 0, 1, 1), false);
  EXPECT_EQ(Text(0, 0), "");
  EXPECT_NE(st.CreateCellStyle(1, 1)->GetHorzTextAlign(), haGENERAL);
  EXPECT_EQ(Ranges().size(), 1u);
  EXPECT_TRUE(StyleCountsHold(*book));
  sheet.Clear(Rect(0, 0, 1, 1), true);
  EXPECT_EQ(st.CreateCellStyle(1, 1)->GetHorzTextAlign(), haGENERAL);
  EXPECT_TRUE(Ranges().empty());
  EXPECT_TRUE(StyleCountsHold(*book));
  sheet.ClearAll();
  EXPECT_EQ(st.UsedColCount(), 0);
  EXPECT_TRUE(StyleCountsHold(*book));
  st.ClearAll();
  EXPECT_EQ(st.UsedColumns(), 0);
  EXPECT_EQ(book->Cache().RecordCount(), 1);
}

TEST_F(CellStorageTest, SelectionExpandsOverMergedRanges) {
  sheet.MergeCells(Rect(2, 2, 3, 4), true);
  int changing = 0;
  book->Events.OnSelectionChanging = [&](TKxBook*, const TPoint&, bool&) { ++changing; };
  // The corners arrive reversed. They are put in order as columns and rows 1 to 3, then the
  // selection grows to row 4 to take in the whole merged range.
  st.SetSelection(Rect(3, 3, 1, 1));
  EXPECT_EQ(st.GetSelection(), Rect(1, 1, 3, 4));
  EXPECT_EQ(st.SelectionKind(), 1);
  st.SetSelection(Rect(2, 3, 2, 3));
  EXPECT_EQ(st.GetSelection(), Rect(2, 2, 3, 4));
  // In these cases 2 stands for a selection that is exactly one merged range, 1 for a block of
  // cells and 0 for a single cell.
  EXPECT_EQ(st.SelectionKind(), 2);
  st.SetSelection(Rect(0, 0, 0, 0));
  EXPECT_EQ(st.SelectionKind(), 0);
  EXPECT_EQ(changing, 3);
  sheet.ColHeader().SetVisible(1, false);
  st.SetSelection(Rect(0, 3, 0, 3));
  st.SetActiveCol(1);
  EXPECT_EQ(st.ActiveCol(), 2);  // hidden column skipped, lands in the merged range
  EXPECT_EQ(st.GetSelection(), Rect(2, 2, 3, 4));
  TRect px;
  // Column 0 is 85 wide and the hidden column 1 adds nothing, so the left edge is 85; two rows of
  // 20 put the top at 40. The merged range then spans two columns (170) and three rows (60).
  st.CellRect(0, 0, 2, 2, true, px);
  EXPECT_EQ(px, Rect(85, 40, 85 + 170, 40 + 60));
}

TEST_F(CellStorageTest, AssignCopiesCellsStylesAndRanges) {
  Fill(3, 2);
  sheet.MergeCells(Rect(0, 0, 1, 0), true);
  sheet.ColHeader().SetSize(1, 10);
  TKxBook* copy = book->AddPage("Copy");
  copy->Assign(sheet);
  EXPECT_EQ(copy->Name(), "Sheet1");
  EXPECT_EQ(copy->Storage().GetCellText(2, 1), "2,1");
  EXPECT_EQ(copy->ColHeader().GetSize(1), 10);
  EXPECT_EQ(copy->Storage().Merged().Count(), 1);
  EXPECT_TRUE(StyleCountsHold(*book));
  // Dropping the copied page must give back its style references without disturbing those of the
  // original.
  book->SetPageCount(1);
  EXPECT_TRUE(StyleCountsHold(*book));
}

}  // namespace
}  // namespace kx
