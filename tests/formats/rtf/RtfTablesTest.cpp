// The RTF table builder: columns from cell boundaries, merged cells, fillers, nested tables,
// spacing and the text around tables.
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <regex>

#include "../../support/AllocationCount.h"
#include "../../support/Office.h"
#include "RtfTestSupport.h"
#include "platform/rtl/Arithmetic.h"

namespace kx::test {
namespace {

std::string Row(const std::string& props, const std::vector<std::string>& cells) {
  std::string s = "\\trowd" + props;
  for (const auto& c : cells) s += c;
  s += "\\pard\\intbl";
  return s;
}

TInForm* OnlyTable(TRtfDoc& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) return t;
  return nullptr;
}

std::string Text(TInFormCell* cell) { return cell ? Dump(*cell) : "<covered>"; }

// A document and the dump of what reading it gives.
struct TDumpCase {
  const char* rtf;
  const char* dump;
};

// Reads each case's document whole and compares its dump.
void ExpectDumps(std::initializer_list<TDumpCase> cases) {
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read(c.rtf), 0) << c.rtf;
    EXPECT_EQ(Dump(doc), c.dump) << c.rtf;
  }
}

// Reads Rtf into Doc, Result the reader's answer; the heap blocks the read took (0 where they are
// not counted).
long ReadCountingHeapBlocks(TRtfDoc& doc, const std::string& rtf, Integer& result) {
#ifdef KX_COUNTS_ALLOCATIONS
  TAllocationCount count;
  result = doc.Read(rtf);
  return count.Count();
#else
  result = doc.Read(rtf);
  return 0;
#endif
}

TEST(RtfTables, EqualBoundariesGiveAPlainGrid) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 before\\par"
                     "\\trowd\\trgaph108\\trleft0\\cellx1440\\cellx2880\\pard\\intbl a\\cell b\\cell\\row"
                     "\\trowd\\trgaph108\\trleft0\\cellx1440\\cellx2880\\pard\\intbl c\\cell d\\cell\\row"
                     "\\pard after\\par}"),
            0);
  EXPECT_EQ(Dump(doc), "before\n<table 2x2>\nafter");
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  EXPECT_EQ(Text(t->GetCell(0, 0)), "a");
  EXPECT_EQ(Text(t->GetCell(0, 1)), "b");
  EXPECT_EQ(Text(t->GetCell(1, 0)), "c");
  EXPECT_EQ(Text(t->GetCell(1, 1)), "d");
  EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 1);
  // Boundaries 96 pixels apart: the content width is what remains of them after the padding, the
  // two cell borders and the spacing between cells (-1: neighbouring cells overlap).
  EXPECT_EQ(t->CellHSpacing, -1);
  EXPECT_EQ(t->GetCell(0, 0)->InnerWidth,
            96 - (2 * t->GetCellPadding() + 2 * t->CellBorderWidth + t->CellHSpacing));
  EXPECT_EQ(t->Hint, "123");
}

// Boundaries at the ends of the number range (a left edge far beyond any page, as a damaged file
// gives): the row is read, nothing overflows.
TEST(RtfTables, BoundariesAtTheEndsOfTheNumberRange) {
  for (const char* row : {"\\trowd\\trleft-99999999999999\\cellx4000\\cellx6000",
                          "\\trowd\\trleft-2147483648\\cellx-2147483648\\cellx6000",
                          "\\trowd\\trleft0\\cellx2147483647\\cellx99999999999999"}) {
    SCOPED_TRACE(row);
    TRtfDoc doc;
    EXPECT_GE(doc.Read(std::string("{\\rtf1 before\\par") + row + "\\pard\\intbl a\\cell b\\cell\\row\\pard after\\par}"), 0);
    const std::string text = Dump(doc);
    EXPECT_NE(text.find("before"), std::string::npos) << text;
    EXPECT_NE(text.find("after"), std::string::npos) << text;
  }
}

TEST(RtfTables, NearBoundariesShareColumnsFarOnesAddColumns) {
  for (Integer offset : {1, 2}) {
    TRtfDoc doc;
    std::string second = "\\cellx" + std::to_string(1440 + offset) + "\\cellx2880";
    ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\cellx1440", "\\cellx2880"}) + " a\\cell b\\cell\\row" +
                       Row("", {second}) + " c\\cell d\\cell\\row\\pard}"),
              0);
    TInForm* t = OnlyTable(doc);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ColCount(), offset == 1 ? 2 : 3) << offset;
    if (offset == 2) {
      EXPECT_EQ(t->GetCell(0, 1)->ColSpan, 2) << "the first row's cell spans the new column";
      EXPECT_EQ(Text(t->GetCell(0, 1)), "b");
      EXPECT_EQ(Text(t->GetCell(1, 0)), "c");
      EXPECT_EQ(t->GetCell(1, 0)->ColSpan, 2);
      EXPECT_EQ(Text(t->GetCell(1, 2)), "d");
    }
  }
}

TEST(RtfTables, MergedCells) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\clmgf\\cellx1440", "\\clmrg\\cellx2880", "\\clvmgf\\cellx4320"}) +
                     " wide\\cell\\cell tall\\cell\\row" + Row("", {"\\cellx1440", "\\cellx2880", "\\clvmrg\\cellx4320"}) +
                     " x\\cell y\\cell\\cell\\row\\pard}"),
            0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 2);
  ASSERT_EQ(t->ColCount(), 3);
  EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 2);
  EXPECT_EQ(Text(t->GetCell(0, 0)), "wide");
  EXPECT_EQ(t->GetCell(0, 1), nullptr);
  EXPECT_EQ(t->GetCell(0, 2)->RowSpan, 2);
  EXPECT_EQ(Text(t->GetCell(0, 2)), "tall");
  EXPECT_EQ(t->GetCell(1, 2), nullptr);
  EXPECT_EQ(Text(t->GetCell(1, 1)), "y");
  // The cell merged across is as wide as its outer boundaries give (192 pixels), not as its
  // first part; the cells beside it as theirs.
  const Integer stride = 2 * t->GetCellPadding() + 2 * t->CellBorderWidth + t->CellHSpacing;
  EXPECT_EQ(t->GetCell(0, 0)->InnerWidth, 192 - stride);
  EXPECT_EQ(t->GetCell(1, 0)->InnerWidth, 96 - stride);
}

// A cell merged down and across: below it, the part merged across ("\clmrg") follows the part
// merged down ("\clvmrg") and belongs to the same cell, not to the cell before them in the row.
TEST(RtfTables, ACellMergedDownAndAcrossKeepsTheCellsBesideIt) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\clvmgf\\cellx1250", "\\clvmgf\\cellx2250", "\\clmrg\\cellx4000"}) +
                     " a\\cell big\\cell\\cell\\row" + Row("", {"\\cellx1250", "\\clvmrg\\cellx2250", "\\clmrg\\cellx4000"}) +
                     " c\\cell\\cell\\cell\\row\\pard}"),
            0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 2);
  ASSERT_EQ(t->ColCount(), 3);
  EXPECT_EQ(Text(t->GetCell(0, 1)), "big");
  EXPECT_EQ(t->GetCell(0, 1)->ColSpan, 2);
  EXPECT_EQ(t->GetCell(0, 1)->RowSpan, 2);
  EXPECT_EQ(Text(t->GetCell(1, 0)), "c");
  EXPECT_EQ(t->GetCell(1, 0)->ColSpan, 1);
  EXPECT_EQ(t->GetCell(1, 1), nullptr);
  EXPECT_EQ(t->GetCell(1, 2), nullptr);

  // Below a cell merged down only, a part merged across cannot join it (the cell would take the
  // places of the rows between): it is a cell of its own, and the cells beside keep theirs.
  TRtfDoc down;
  ASSERT_EQ(down.Read("{\\rtf1 " + Row("", {"\\clvmgf\\cellx1200", "\\cellx2550"}) + " a\\cell b\\cell\\row" +
                      Row("", {"\\clvmrg\\cellx1200", "\\cellx2550"}) + " \\cell c\\cell\\row" +
                      Row("", {"\\clvmrg\\cellx1200", "\\clmrg\\cellx2550"}) + " \\cell\\cell\\row\\pard}"),
            0);
  t = OnlyTable(down);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 3);
  ASSERT_EQ(t->ColCount(), 2);
  EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 3);
  EXPECT_EQ(t->GetCell(0, 0)->ColSpan, 1);
  EXPECT_EQ(Text(t->GetCell(0, 1)), "b");
  EXPECT_EQ(Text(t->GetCell(1, 1)), "c");
  EXPECT_NE(t->GetCell(2, 1), nullptr);
}

TEST(RtfTables, ARowThatOnlyCellsMergedDownCoverStays) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\clvmgf\\cellx1440", "\\clvmgf\\cellx2880"}) + " a\\cell b\\cell\\row" +
                     Row("", {"\\clvmrg\\cellx1440", "\\clvmrg\\cellx2880"}) + " \\cell\\cell\\row" +
                     Row("", {"\\cellx1440", "\\cellx2880"}) + " c\\cell d\\cell\\row\\pard}"),
            0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->RowCount(), 3);
  EXPECT_EQ(t->GetCell(1, 0), nullptr);
  EXPECT_EQ(t->GetCell(0, 0)->RowSpan, 2);
  EXPECT_EQ(Text(t->GetCell(2, 1)), "d");
}

TEST(RtfTables, ShortRowsGetFillersWithoutBorders) {
  TRtfDoc doc;
  const char* borders = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrs";
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {std::string(borders) + "\\cellx1440", std::string(borders) + "\\cellx2880"}) +
                     " a\\cell b\\cell\\row" + Row("", {std::string(borders) + "\\cellx1440"}) + " c\\cell\\row\\pard}"),
            0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  ASSERT_EQ(t->ColCount(), 2);
  EXPECT_TRUE(t->GetCell(0, 1)->VisibleBorders()->Left);
  TInFormCell* filler = t->GetCell(1, 1);
  ASSERT_TRUE(filler);
  EXPECT_FALSE(filler->VisibleBorders()->Left || filler->VisibleBorders()->Top ||
               filler->VisibleBorders()->Right || filler->VisibleBorders()->Bottom);
  EXPECT_EQ(filler->ItemCount(), 1);
  // The filler keeps the place between its boundaries, as the cell above it.
  EXPECT_EQ(filler->InnerWidth, t->GetCell(0, 1)->InnerWidth);
  EXPECT_GT(filler->InnerWidth, 0);
}

TEST(RtfTables, NestedTableBecomesAnItemOfItsCell) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 \\trowd\\cellx3000\\cellx6000\\pard\\intbl outer\\cell"
                     "\\pard\\intbl\\itap2 in1\\nestcell in2\\nestcell"
                     "{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}"
                     "\\pard\\intbl\\itap1 tail\\cell\\row\\pard}"),
            0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->RowCount(), 1);
  EXPECT_EQ(t->ColCount(), 2);
  EXPECT_EQ(Text(t->GetCell(0, 0)), "outer");
  TInFormCell* cell = t->GetCell(0, 1);
  EXPECT_EQ(Dump(*cell), "<table 1x2>\ntail");
  auto* inner = dynamic_cast<TInForm*>(cell->GetItem(0));
  ASSERT_TRUE(inner);
  EXPECT_EQ(Text(inner->GetCell(0, 1)), "in2");
  EXPECT_EQ(inner->GetDocument(), cell);
}

// A table in a cell that begins after the cell's text (in a group of its own), no paragraph ended
// between them: the paragraph of its first cell keeps what it states (its tab stops and
// alignment), as a cell's first paragraph after a paragraph end does.
TEST(RtfTables, ATableInACellAfterTheCellsTextKeepsItsFirstParagraphsLook) {
  for (const char* before : {"{\\i a}", "a\\par"}) {
    SCOPED_TRACE(before);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(std::string("{\\rtf1 \\trowd\\cellx4000\\pard\\intbl ") + before +
                       "\\pard\\intbl\\itap2\\qc\\tx800\\tqr\\tx1400 x\\nestcell"
                       "{\\*\\nesttableprops\\trowd\\cellx1500\\nestrow}\\pard\\intbl\\itap1 b\\cell\\row\\pard}"),
              0);
    TInForm* t = OnlyTable(doc);
    ASSERT_TRUE(t);
    TInFormCell* cell = t->GetCell(0, 0);
    EXPECT_EQ(Text(cell), "a\n<table 1x1>\nb");
    TInForm* inner = nullptr;
    for (Integer i = 0; cell && i < cell->ItemCount() && !inner; ++i) inner = dynamic_cast<TInForm*>(cell->GetItem(i));
    ASSERT_TRUE(inner);
    TInFormCell* x = inner->GetCell(0, 0);
    ASSERT_EQ(Text(x), "x");
    TParagra* p = doc.Sheet.kxSegFormats.GetItem(x->GetItem(0)->ParaNo);
    EXPECT_EQ(p->Alignment, phaCenter);
    ASSERT_EQ(p->Tabs()->Count(), 2);
    EXPECT_EQ(p->Tabs()->Tab(1)->Align, csaNoneL);
  }
}

// A nested table that ended in a row the outer table never ends comes out after the outer table
// as it is: the item moves, at about the heap blocks of a read where the row ends (a copy of the
// table through its stored form cost three times as many).
TEST(RtfTables, ANestedTableInAnUnendedRowMovesOutWhole) {
  const std::string unended = ReadFile(std::string(KX_TEST_DATA) + "/fuzz/rtf/nested-table-in-an-unended-row");
  ASSERT_FALSE(unended.empty());
  std::string ended = unended;
  const size_t after = ended.find("\\pard\\intbl\\itap1 after");
  ASSERT_NE(after, std::string::npos);
  ended.insert(after, "\\pard\\intbl\\itap1\\cell\\row");
  [[maybe_unused]] long blocks[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TRtfDoc doc(false);
    Integer read = -1;
    blocks[i] = ReadCountingHeapBlocks(doc, i == 0 ? unended : ended, read);
    ASSERT_EQ(read, 0);
    // The outer table has no row of its own when its row never ends.
    TInForm* first = OnlyTable(doc);
    ASSERT_TRUE(first);
    TkxCustomValue& holder = i == 0 ? static_cast<TkxCustomValue&>(doc) : *first->GetCell(0, 0);
    EXPECT_EQ(Dump(holder), i == 0 ? "<table 12x3>\nafter" : "<table 12x3>") << i;
    auto* inner = dynamic_cast<TInForm*>(holder.GetItem(0));
    ASSERT_TRUE(inner);
    EXPECT_EQ(Text(inner->GetCell(11, 2)), "r11c3");
    EXPECT_EQ(inner->GetDocument(), &holder);
  }
#ifdef KX_COUNTS_ALLOCATIONS
  EXPECT_LT(blocks[0], blocks[1] * 5 / 4) << blocks[0] << " heap blocks unended, " << blocks[1] << " ended";
#endif
}

// Rows whose inner boundaries all differ make a column for each boundary, and every cell spans
// several of them: the table is built with its cells alone, not with a cell for each position
// of the grid that merging then throws away (12 rows of 3 cells here make 12 x 25 positions).
TEST(RtfTables, RowsOfDifferingBoundariesMakeOnlyTheirCells) {
  const std::string differing = ReadFile(std::string(KX_TEST_DATA) + "/fuzz/rtf/rows-of-differing-boundaries");
  ASSERT_FALSE(differing.empty());
  // The same rows with the first row's boundaries: a plain 12 x 3 grid.
  std::string aligned = differing;
  for (Integer i = 1; i < 12; ++i) {
    const std::string row = "\\cellx" + std::to_string(100 + i * 40) + "\\cellx" + std::to_string(1800 + i * 40);
    const size_t at = aligned.find(row);
    ASSERT_NE(at, std::string::npos) << row;
    aligned.replace(at, row.size(), "\\cellx100\\cellx1800");
  }
  [[maybe_unused]] long blocks[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TRtfDoc doc(false);
    Integer read = -1;
    blocks[i] = ReadCountingHeapBlocks(doc, i == 0 ? differing : aligned, read);
    ASSERT_EQ(read, 0);
    TInForm* t = OnlyTable(doc);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->RowCount(), 12);
    ASSERT_EQ(t->ColCount(), i == 0 ? 25 : 3);
    for (Integer r = 0; r < 12; ++r) {
      // Row r's cells start at columns 0, r + 1 and 13 + r: the first spans up to its boundary,
      // the second from there to the boundary of its second cell, the last to the table's edge.
      const Integer starts[3] = {0, i == 0 ? r + 1 : 1, i == 0 ? 13 + r : 2};
      for (Integer k = 0; k < 3; ++k) {
        TInFormCell* cell = t->GetCell(r, starts[k]);
        ASSERT_TRUE(cell) << r << " " << k;
        EXPECT_EQ(Text(cell), "r" + std::to_string(r) + "c" + std::to_string(k + 1));
        EXPECT_EQ(cell->RowSpan, 1);
        EXPECT_EQ(starts[k] + cell->ColSpan, k < 2 ? starts[k + 1] : t->ColCount()) << r << " " << k;
      }
    }
    EXPECT_EQ(Dump(doc), "<table 12x" + std::to_string(t->ColCount()) + ">\nafter");
  }
#ifdef KX_COUNTS_ALLOCATIONS
  EXPECT_LT(blocks[0], blocks[1] * 5 / 4) << blocks[0] << " heap blocks differing, " << blocks[1] << " aligned";
#endif
}

// The rows' cells are read into the rows of one scratch table, not into a scratch table of its
// own for each row: a further row costs its cells, not a table besides.
TEST(RtfTables, EachRowCostsItsCellsNotATableOfItsOwn) {
  auto rows = [](int n) {
    std::string s = "{\\rtf1 ";
    for (int i = 0; i < n; ++i) s += Row("", {"\\cellx1000", "\\cellx2000"}) + " a\\cell b\\cell\\row";
    return s + "\\pard after\\par}";
  };
  [[maybe_unused]] long blocks[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    TRtfDoc doc(false);
    Integer read = -1;
    blocks[i] = ReadCountingHeapBlocks(doc, rows(i == 0 ? 2 : 12), read);
    ASSERT_EQ(read, 0);
    EXPECT_EQ(Dump(doc), "<table " + std::to_string(i == 0 ? 2 : 12) + "x2>\nafter");
  }
#ifdef KX_COUNTS_ALLOCATIONS
  // 33 a row of two cells; a scratch table of its own for each row made it 38.
  const long perRow = (blocks[1] - blocks[0]) / 10;
  EXPECT_LT(perRow, 36) << perRow << " heap blocks a row";
#endif
}

TEST(RtfTables, TextAfterTheLastRowComesAfterTheTable) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\cellx1440"}) + " a\\cell\\row\\intbl late\\par more}"), 0);
  EXPECT_EQ(Dump(doc), "<table 1x1>\nlate\nmore");
}

// A row the input never ends (no "row" before the table closes) keeps the text of every one of
// its cells: each cell's content comes out after the table as a paragraph of its own.
TEST(RtfTables, EveryCellOfARowThatNeverEndsKeepsItsText) {
  ExpectDumps({
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell c}", "a\nb\nc"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell}", "a\nb"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl a\\cell\\row\\trowd\\cellx1000\\cellx2000\\pard\\intbl "
       "x\\cell y z\\par w\\pard\\par after}",
       "<table 1x1>\nx\ny z\nw\nafter"},
  });
}

TEST(RtfTables, CellsWithoutDefinitionsKeepTheirText) {
  TRtfDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 \\intbl a\\cell b\\cell\\row\\pard after}"), 0);
  EXPECT_EQ(Dump(doc), "<table 1x2>\nafter");
  TInForm* t = OnlyTable(doc);
  EXPECT_EQ(Text(t->GetCell(0, 1)), "b");
}

// A row end that follows a row end with no cell end and nothing between them ends no row: the
// table gets no empty row. A row of empty cells, or of words alone, is still a row.
TEST(RtfTables, ARowEndWithoutCellsAddsNoRow) {
  ExpectDumps({
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\row\\pard after\\par}", "<table 1x1>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl A\\cell B\\cell\\row\\row \\row\\trowd\\cellx1000"
       "\\cellx2000\\pard\\intbl C\\cell D\\cell\\row\\pard after\\par}",
       "<table 2x2>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\row\\pard\\intbl\\row\\pard after\\par}", "after"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\cell\\row\\pard after\\par}", "<table 2x1>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row B\\row\\pard after\\par}", "<table 2x1>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\pard\\intbl B\\par\\row\\pard after\\par}",
       "<table 2x1>\nafter"},
  });
}

// A paragraph marked as in a table ("intbl") stands in a table of the first level also where its
// nesting level is given as 0 ("itap0", the level of the text outside tables): its cell and row
// ends make a table, as they do without "intbl", and do not turn into paragraphs.
TEST(RtfTables, InTableAtNestingLevelZeroIsTheFirstLevel) {
  const struct {
    const char* rtf;
    const char* dump;
  } cases[] = {
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl\\itap0 A\\cell B\\cell\\row\\pard after\\par}",
       "<table 1x2>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\itap0\\intbl A\\cell B\\cell\\row\\pard after\\par}",
       "<table 1x2>\nafter"},
      {"{\\rtf1 \\pard\\intbl\\itap0 A\\cell B\\cell\\row\\pard after\\par}", "<table 1x2>\nafter"},
      {"{\\rtf1 \\trowd\\cellx1000\\pard\\intbl A\\cell\\row\\pard\\intbl\\itap0 late\\par\\pard\\itap0 after\\par}",
       "<table 1x1>\nlate\nafter"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read(c.rtf), 0) << c.rtf;
    EXPECT_EQ(Dump(doc), c.dump) << c.rtf;
    if (TInForm* t = OnlyTable(doc); t && t->ColCount() == 2) { EXPECT_EQ(Text(t->GetCell(0, 1)), "B") << c.rtf; }
  }
}

// An empty cell's paragraph has the look of its paragraph mark, as an empty paragraph outside a
// table has: the character formatting in force at the cell's end, not the first text style.
TEST(RtfTables, AnEmptyCellTakesTheLookItsEndHas) {
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fcharset134 SimSun;}{\\f2 Times New Roman;}}"
      "{\\colortbl;\\red255\\green0\\blue0;}";
  for (const bool editorModes : {true, false})
    for (const std::string marks : {"\\f1\\fs40", "\\f2\\fs16\\i\\cf1", "{\\fs40}\\b", ""}) {
      SCOPED_TRACE(marks + (editorModes ? ", the editor's modes" : ", the default modes"));
      TRtfDoc doc;
      if (editorModes) doc.EditorModes();
      // The same marks before the cell's end and before an empty paragraph's.
      ASSERT_EQ(doc.Read(head + "\\f0\\fs24 " + Row("", {"\\cellx1440", "\\cellx2880"}) + " x\\cell\\plain" + marks +
                         "\\cell\\row\\pard\\plain" + marks + "\\par\\pard\\plain\\f0 end\\par}"),
                0);
      ASSERT_EQ(Dump(doc), "<table 1x2>\n\nend");
      TInForm* t = OnlyTable(doc);
      ASSERT_TRUE(t);
      TInFormCell* cell = t->GetCell(0, 1);
      ASSERT_EQ(Text(cell), "");
      const TFontEx* inCell = doc.Sheet.kxTextFormats.GetItem(cell->GetItem(0)->StyleNo);
      const TFontEx* outside = doc.Sheet.kxTextFormats.GetItem(doc.GetItem(doc.ItemCount() - 2)->StyleNo);
      EXPECT_EQ(cell->GetItem(0)->StyleNo, doc.GetItem(doc.ItemCount() - 2)->StyleNo);
      if (editorModes && marks == "\\f1\\fs40") {
        EXPECT_EQ(inCell->Size, 20);
        EXPECT_EQ(inCell->FontName, "SimSun");
      }
      if (editorModes && marks == "\\f2\\fs16\\i\\cf1") {
        EXPECT_EQ(inCell->Size, 8);
        EXPECT_EQ(inCell->DocuFormat, fsItalic);
        EXPECT_EQ(inCell->Color, TColor(0x0000FF));
      }
      EXPECT_EQ(inCell->Size, outside->Size);
    }
}

// Words between a row's last cell end and its row end stay in that row, as the cell the row does
// not end, whether a group holds them or not; they run neither into the paragraph after the
// table nor into the next row's first cell. Blanks alone make no cell.
TEST(RtfTables, WordsBeforeTheRowEndStayInTheirRow) {
  const struct {
    const char* rtf;
    const char* dump;
    const char* cells;  // the first row's cells
  } cases[] = {
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\cell c\\row\\pard after\\par}",
       "<table 1x3>\nafter", "a|b|c"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell extra\\row\\pard after\\par}",
       "<table 1x3>\nafter", "a|b|extra"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell {\\b extra}\\row\\pard after\\par}",
       "<table 1x3>\nafter", "a|b|extra"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell c\\row\\trowd\\cellx1000\\cellx2000"
       "\\pard\\intbl d\\cell e\\cell\\row\\pard after\\par}",
       "<table 2x3>\nafter", "a|b|c"},
      {"{\\rtf1 \\trowd\\cellx1000\\cellx2000\\pard\\intbl {a\\cell b\\cell }  {\\row}\\pard after\\par}",
       "<table 1x2>\n  after", "a|b"},
  };
  for (const auto& c : cases) {
    TRtfDoc doc;
    ASSERT_EQ(doc.Read(c.rtf), 0) << c.rtf;
    EXPECT_EQ(Dump(doc), c.dump) << c.rtf;
    TInForm* t = OnlyTable(doc);
    ASSERT_TRUE(t) << c.rtf;
    std::string cells;
    for (Integer i = 0; i < t->Rows->GetRow(0)->Count(); ++i)
      cells += (i ? "|" : "") + Text(t->GetCell(0, i));
    EXPECT_EQ(cells, c.cells) << c.rtf;
  }
}

TEST(RtfTables, SpacingBordersAndWidths) {
  TRtfDoc doc;
  std::string props = "\\trspdt100\\trspdft3\\trspdb100\\trspdfb3\\trpaddl75\\trpaddfl3\\trpaddr75\\trpaddfr3"
                      "\\trftsWidth3\\trwWidth4320\\trqc";
  std::string rows;
  for (int i = 0; i < 3; ++i) rows += Row(props, {"\\cellx2160", "\\cellx4320"}) + " x\\cell y\\cell\\row";
  ASSERT_EQ(doc.Read("{\\rtf1 " + rows + "\\pard}"), 0);
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  double f = 96.0 / 1440;
  EXPECT_EQ(t->CellVSpacing, RoundToInt(f * 400 / 2)) << "top and bottom spacing between rows";
  EXPECT_EQ(t->BorderVSpacing, RoundToInt(f * 200));
  EXPECT_EQ(t->GetCellPadding(), 5);
  // The width asked (288 pixels) is a pixel off its boundaries' with the room the collapsed
  // spacing takes (one pixel less): the table takes the boundaries', so that its last column
  // keeps its boundary.
  EXPECT_EQ(t->InnerWidth, 287);
  EXPECT_EQ(doc.Sheet.kxSegFormats.GetItem(t->ParaNo)->Alignment, phaLeft) << "daNew: paragraph style 0";
  TRtfDoc percent;
  ASSERT_EQ(percent.Read("{\\rtf1 " + Row("\\trftsWidth2\\trwWidth2500", {"\\cellx1440"}) + " x\\cell\\row\\pard}"), 0);
  EXPECT_EQ(OnlyTable(percent)->InnerWidth, -50);
}

TEST(RtfTables, IgnoreTablesGivesParagraphs) {
  TRtfDoc doc;
  doc.Options.IgnoreTables = true;
  ASSERT_EQ(doc.Read("{\\rtf1 " + Row("", {"\\cellx1440", "\\cellx2880"}) + " a\\cell b\\cell\\row\\pard after}"), 0);
  EXPECT_EQ(Dump(doc), "a\nb\nafter");
}

TEST(RtfTables, OversizedTablesFailCleanly) {
  TRtfDoc doc;
  std::string cells;
  for (int i = 1; i <= 1100; ++i) cells += "\\cellx" + std::to_string(i * 20);
  Integer code = doc.Read("{\\rtf1 \\trowd" + cells + "\\pard\\intbl x\\cell\\row\\pard}");
  EXPECT_EQ(code, 0) << "cells beyond the cap are ignored";
  TInForm* t = OnlyTable(doc);
  ASSERT_TRUE(t);
  EXPECT_LE(t->ColCount(), kMaxTableCols);
}

// A table of more rows than a table holds keeps those that fit, with the text after it, and the
// read says how many rows were left out; so does a read that met malformed pieces and groups
// nested past the bound. The rows that fit leave room for the number row every reading adds.
TEST(RtfTables, RowsPastWhatATableHoldsAreLeftOutAndNamed) {
  std::string rtf = "{\\rtf1 before\\par";
  for (Integer r = 0; r < kMaxTableRows + 2; ++r) rtf += "\\trowd\\cellx900\\pard\\intbl " + std::to_string(r) + "\\cell\\row";
  rtf += "\\pard after\\'zz" + std::string(size_t(kMaxRtfGroupDepth), '{') + std::string(size_t(kMaxRtfGroupDepth), '}') + "\\par}";
  TRtfDoc doc;
  ASSERT_EQ(doc.Read(rtf), 0);
  EXPECT_EQ(Dump(doc), "before\n<table " + std::to_string(kMaxTableRows - 1) + "x1>\nafter");
  EXPECT_EQ(doc.Options.RowsLeftOut, 3);
  EXPECT_EQ(doc.Options.MalformedPieces, 1);
  EXPECT_EQ(RtfReadNotice(doc.Options),
            "1 处有错误的数据 (无效的字符转义、不能读的代码页、图片数据中的无效字符、控制字符或非字符) 没有读入; 1 个组嵌套超过 1000 层, 按第 1000 层的格式读入; "
            "3 个表格行超过表格能容纳的行数 (一个表格最多有 32767 行 (连同编号行)、1024 列、1048576 个单元格), 没有导入");
  TRtfDoc fine;
  ASSERT_EQ(fine.Read("{\\rtf1 x\\par}"), 0);
  EXPECT_EQ(RtfReadNotice(fine.Options), "");
}

// Each table's alignment ("L", "R", "C"), the tables in document order (a nested table after the
// table it stands in), in a document of the editor's sheet.
void AddAlignments(TkxCustomValue& doc, std::string& out) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) {
      out += "LRCJ"[std::min<Integer>(doc.GetStyle()->kxSegFormats.GetItem(doc.GetItemParaNo(i))->Alignment, 3)];
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) AddAlignments(*cell, out);
    }
}

std::string ReadAlignments(const std::string& rtf, std::string* written = nullptr) {
  TRtfDoc doc;
  doc.EditorModes();
  EXPECT_EQ(doc.Read(rtf), 0);
  std::string out;
  AddAlignments(doc, out);
  if (written) {
    TMemoryStream s;
    EXPECT_TRUE(doc.SaveRTFToStream(s, "", false, 0, clWindow, nullptr, 0));
    *written = s.Bytes();
  }
  return out;
}

// LibreOffice's alignment of each table of an OpenDocument text's content, in document order.
std::string OfficeAlignments(const std::string& xml) {
  std::map<std::string, char> styles;
  const std::regex style("<style:style style:name=\"([^\"]+)\" style:family=\"table\">"
                         "<style:table-properties[^>]*table:align=\"([a-z]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), style); it != std::sregex_iterator(); ++it)
    styles[(*it)[1]] = (*it)[2] == "center" ? 'C' : (*it)[2] == "right" ? 'R' : 'L';
  std::string out;
  const std::regex table("<table:table [^>]*table:style-name=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), table); it != std::sregex_iterator(); ++it)
    out += styles.count((*it)[1]) ? styles[(*it)[1]] : '?';
  return out;
}

// A centred or right-aligned table keeps its alignment: the row properties given only before
// the cells (older writers) or again before the row's end (newer ones), a table after another
// one, a nested table and the table it stands in each with their own, rows that differ (the last
// row that gives an alignment decides). As LibreOffice reads the same files, and the same again
// from what our writer writes of them.
TEST(RtfTables, EachTableKeepsTheAlignmentItsRowsGive) {
  InstallDocumentWriterHooks();
  InstallStyleSectionHooks();
  InitPageSetupDefaults();
  const std::string row = "\\trowd\\trgaph108\\trleft0";
  const std::string cells = "\\cellx2000\\cellx4000";
  auto body = [](const std::string& rows) {
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard before\\par" + rows + "\\pard after\\par}";
  };
  auto plain = [&](const std::string& props, const std::string& a, const std::string& b) {
    return row + props + cells + "\\pard\\intbl " + a + "\\cell " + b + "\\cell\\row";
  };
  auto nested = [&](const std::string& outer, const std::string& inner) {
    return row + outer + "\\cellx3000\\cellx6000\\pard\\intbl a\\cell\\pard\\intbl\\itap2 x\\nestcell y\\nestcell"
           "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft0" + inner + "\\cellx1000\\cellx2000\\nestrow}"
           "{\\nonesttables\\par}\\pard\\intbl\\itap1 tail\\cell b\\cell\\row";
  };
  const struct {
    const char* Name;
    std::string Rtf;
    const char* Tables;
  } cases[] = {
      {"centred, one row", body(plain("\\trqc", "a", "b")), "C"},
      {"right, one row", body(plain("\\trqr", "a", "b")), "R"},
      {"centred, properties again before the row's end",
       body(row + "\\trqc" + cells + "\\pard\\intbl a\\cell b\\cell" + row + "\\trqc" + cells + "\\row" +
            row + "\\trqc" + cells + "\\pard\\intbl c\\cell d\\cell" + row + "\\trqc" + cells + "\\row"),
       "C"},
      {"a plain table after a centred one", body(plain("\\trqc", "a", "b") + "\\pard mid\\par" + plain("", "c", "d")), "CL"},
      {"a centred table after a right one", body(plain("\\trqr", "a", "b") + "\\pard mid\\par" + plain("\\trqc", "c", "d")), "RC"},
      {"a plain table in a centred one", body(nested("\\trqc", "")), "CL"},
      {"a right table in a plain one", body(nested("", "\\trqr")), "LR"},
      {"the first row centred", body(plain("\\trqc", "a", "b") + plain("", "c", "d")), "C"},
      {"the second row centred", body(plain("", "a", "b") + plain("\\trqc", "c", "d")), "C"},
      {"centred, then right", body(plain("\\trqc", "a", "b") + plain("\\trqr", "c", "d")), "R"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string written;
    EXPECT_EQ(ReadAlignments(c.Rtf, &written), c.Tables);
    EXPECT_EQ(ReadAlignments(written), c.Tables) << written;
  }
  if (!CanAskLibreOffice()) GTEST_SKIP() << "LibreOffice is not installed";
  TempDir dir;
  std::string names;
  for (size_t i = 0; i < std::size(cases); ++i) {
    WriteAll(dir / ("t" + std::to_string(i) + ".rtf"), cases[i].Rtf);
    names += " t" + std::to_string(i) + ".rtf";
  }
  ASSERT_TRUE(Soffice(dir, "--convert-to odt" + names));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const std::string odt = "t" + std::to_string(i) + ".odt";
    ASSERT_EQ(std::system(("cd '" + dir.Path() + "' && unzip -o -q " + odt + " content.xml").c_str()), 0);
    EXPECT_EQ(OfficeAlignments(ReadAll(dir / "content.xml")), cases[i].Tables);
  }
}

}  // namespace
}  // namespace kx::test
