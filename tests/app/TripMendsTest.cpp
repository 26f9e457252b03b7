// Faults a trip found, each shown by a small document: what the first trip of a pair reads back is
// what the document held, and the next trip writes what the first wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TripCheck.h"
#include "document/model/PictureItems.h"
#include "document/view/ControlBitmap.h"
#include "platform/graphics/Pictures.h"
#include "support/Office.h"
#include "support/OfficeCorpus.h"

namespace kx::test {
namespace {

class TripMends : public ::testing::Test {
 protected:
  TTripCheck check;
  TempDir dir;

  const TTripCheck::TPair& Pair(const std::string& name) { return check.PairNamed(name); }
  std::unique_ptr<TTripEditor> Read(const std::string& pair, const std::string& bytes) {
    auto e = std::make_unique<TTripEditor>();
    if (!Pair(pair).Read(*e, bytes, dir)) return nullptr;
    e->E().Reformat();
    return e;
  }
  std::string Write(const std::string& pair, TTripEditor& e) { return Pair(pair).Write(e, dir); }

  // Every paragraph of the document read from right to left, laid out anew.
  static void RightToLeft(TTripEditor& e) {
    TFormat* sheet = e.E().GetStyle();
    for (Integer i = 0; i < sheet->kxSegFormats.GetCount(); ++i) sheet->kxSegFormats.GetItem(i)->BiDiMode = kxbdRToL;
    e.E().Reformat();
  }

  static TInForm* FirstTable(TTripEditor& e) {
    for (Integer i = 0; i < e.V().ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(e.V().GetItem(i))) return t;
    return nullptr;
  }

  // The first table's cells row by row: each cell's letters and the columns it spans.
  static std::string CellsAndSpans(TTripEditor& e) {
    TInForm* t = FirstTable(e);
    if (!t) return "no table";
    std::string s;
    for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r) {
      for (Integer c = 0; c < t->ColCount(); ++c)
        if (TInFormCell* cell = t->GetCell(r, c))
          s += trip_check::Utf8(trip_check::DeepLetters(*cell)) + "/" + std::to_string(cell->ColSpan) + ",";
      s += ";";
    }
    return s;
  }
};

std::string Rtf(const std::string& body) { return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n" + body + "}"; }

// A cell border without a stated width is drawn, a hairline: it is written, and stays through
// every trip; the sides a cell does not show stay hidden.
TEST_F(TripMends, CellBordersWithoutAWidthAreWritten) {
  const std::string rtf = Rtf(
      "\\trowd\\trgaph60\\clbrdrt\\brdrs\\clbrdrb\\brdrs\\cellx2000\\clbrdrl\\brdrs\\clbrdrr\\brdrdot\\cellx4000"
      "\\pard\\intbl a\\cell b\\cell\\row\n\\pard end\\par");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  for (int trip = 0; trip < 2; ++trip) {
    TInForm* t = FirstTable(*e);
    ASSERT_TRUE(t);
    const Integer r = t->FirstWrittenRow();
    const TBoderVisible* a = t->GetCell(r, 0)->VisibleBorders();
    const TBoderVisible* b = t->GetCell(r, 1)->VisibleBorders();
    EXPECT_TRUE(a->Top && a->Bottom && !a->Left && !a->Right) << "trip " << trip;
    EXPECT_TRUE(b->Left && b->Right && !b->Top && !b->Bottom) << "trip " << trip;
    const std::string written = Write("RTF", *e);
    EXPECT_NE(written.find("\\clbrdrt\\brdr"), std::string::npos) << written;
    e = Read("RTF", written);
    ASSERT_TRUE(e);
  }
}

// A cell that colours only its right or bottom side (the light pair) shows that colour: it reads
// as the cell's colour, is written so, and the next trip reads what the first did. It read as a
// light colour alone, which a cell of one colour does not draw, and was written in the table's.
TEST_F(TripMends, ACellBorderedOnlyOnItsRightOrBottomKeepsItsColour) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;\\red200\\green230\\blue200;}\n"
      "\\trowd\\trgaph45\\clbrdrr\\brdrth\\brdrw15\\brdrcf2\\cellx1050"
      "\\clbrdrl\\brdrs\\brdrw15\\brdrcf2\\clbrdrr\\brdrs\\brdrw15\\brdrcf2\\cellx1800"
      "\\clbrdrb\\brdrdot\\brdrw15\\brdrcf2\\cellx3300"
      "\\pard\\intbl a\\cell b\\cell c\\cell\\row\n\\pard end\\par}";
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  const std::string first = e->Native();
  for (int trip = 0; trip < 2; ++trip) {
    TInForm* t = FirstTable(*e);
    ASSERT_TRUE(t);
    for (Integer c = 0; c < 3; ++c) {
      TInFormCell* cell = t->GetCell(t->FirstWrittenRow(), c);
      const TColor shown = cell->BorderColor != clNone ? cell->BorderColor : t->CellBorderColor;
      EXPECT_EQ(uint32_t(shown), 0xC8E6C8u) << "trip " << trip << ", cell " << c;
    }
    e = Read("RTF", Write("RTF", *e));
    ASSERT_TRUE(e);
  }
  const std::string last = e->Native();
  EXPECT_TRUE(first == last) << trip_check::FirstDifference(first, last);
}

// Runs in capitals side by side, which the reading gives a style each, come in through the window
// as one text in one style: the trip stores what the import stored (the two texts came in apart,
// in the one style the host holds them in, and were written as one run that read back as one).
TEST_F(TripMends, RunsInCapitalsComeInThroughTheWindowAsOneText) {
  auto given = Read("RTF", Rtf("\\pard {\\f0\\caps one }{\\f0\\caps two}{\\f0\\caps  three}\\par\n"));
  ASSERT_TRUE(given);
  auto first = Read("window RTF", Write("window RTF", *given));
  ASSERT_TRUE(first);
  std::vector<std::string> texts;
  for (Integer i = 0; i < first->V().ItemCount(); ++i)
    if (first->V().IsTextItem(i)) texts.push_back(WideToUtf8(first->V().GetItemTextW(i)));
  EXPECT_EQ(texts, std::vector<std::string>{"one two three"});
  auto second = Read("window RTF", Write("window RTF", *first));
  ASSERT_TRUE(second);
  const std::string a = first->Native(), b = second->Native();
  EXPECT_TRUE(a == b) << trip_check::FirstDifference(a, b);
}

// A table in a cell goes to the sheet as that cell's text, as the text export has it.
TEST_F(TripMends, ATableInACellGivesItsTextToTheSheet) {
  const std::string rtf = Rtf(
      "\\trowd\\trgaph60\\cellx3000\\cellx5000\\pard\\intbl outer\\par\\pard\\intbl\\itap2 one\\nestcell two\\nestcell"
      "{\\*\\nesttableprops\\trowd\\trgaph30\\cellx1000\\cellx2000\\nestrow}\\pard\\intbl after\\cell second\\cell\\row\n"
      "\\pard end\\par");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  auto back = Read("XLS", Write("XLS", *e));
  ASSERT_TRUE(back);
  TInForm* t = FirstTable(*back);
  ASSERT_TRUE(t);
  TInFormCell* cell = t->GetCell(t->FirstWrittenRow(), 0);
  ASSERT_TRUE(cell);
  EXPECT_EQ(trip_check::Utf8(trip_check::DeepLetters(*cell)), "outeronetwoafter");
}

// A page break after a list stands in the paragraph it breaks before, after "\\pard": LibreOffice
// reads the list's three items and the paragraph after them, no empty item between.
TEST_F(TripMends, APageBreakAfterAListMakesNoEmptyItem) {
  const std::string rtf = Rtf(
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\n"
      "\\pard\\ls1 one\\par\\pard\\ls1 two\\par\\pard\\ls1 three\\par\\pard\\page after\\par");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  const std::string file = dir / "break.rtf";
  WriteAll(file, Write("RTF", *e));
  const auto readings = LibreOfficeReadings(dir, {file});
  ASSERT_EQ(readings.count(file), 1u);
  std::vector<std::string> lines;
  for (const std::string& line : readings.at(file))
    if (!corpus_detail::Trim(line).empty()) lines.push_back(corpus_detail::Trim(line));
  ASSERT_EQ(lines.size(), 4u) << ReadAll(file);
  EXPECT_EQ(lines[0], "1. one");
  EXPECT_EQ(lines[2], "3. three");
  EXPECT_EQ(lines[3], "after");
}

// A table's repeated heading rows ("\trhdr") stay its heading rows through every pair of RTF: the
// number row the reading adds above them counts among them, as the writer counts the rows.
TEST_F(TripMends, HeadingRowsStayThroughEveryTrip) {
  const std::string rtf = Rtf(
      "\\trowd\\trhdr\\cellx2000\\cellx4000\\pard\\intbl h1\\cell h2\\cell\\row"
      "\\trowd\\trhdr\\cellx2000\\cellx4000\\pard\\intbl h3\\cell h4\\cell\\row"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl b1\\cell b2\\cell\\row\\pard end\\par");
  auto headings = [](const std::string& written) {
    size_t n = 0;
    for (size_t at = written.find("\\trhdr"); at != std::string::npos; at = written.find("\\trhdr", at + 1)) ++n;
    return n;
  };
  for (const char* pair : {"RTF", "clipboard RTF", "window RTF"}) {
    std::unique_ptr<TTripEditor> e = Read("RTF", rtf);
    ASSERT_TRUE(e);
    for (int trip = 1; trip <= 3; ++trip) {
      const std::string written = Write(pair, *e);
      EXPECT_EQ(headings(written), 2u) << pair << " trip " << trip;
      e = Read(pair, written);
      ASSERT_TRUE(e);
    }
  }
}

// A Windows metafile read from RTF keeps its size ("\picw", "\pich") through the stored document,
// which keeps only its bytes: the RTF written of it then gives that size again.
TEST_F(TripMends, AWindowsMetafileKeepsItsSizeThroughTheStoredDocument) {
  static const char* digits = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : trip_detail::TripWmf(400, 200).substr(22)) hex += std::string{digits[b >> 4], digits[b & 15]};
  auto e = Read("RTF", Rtf("\\pard{\\pict\\wmetafile8\\picw4553\\pich2286\\picwgoal2580\\pichgoal1296 " + hex + "}\\par"));
  ASSERT_TRUE(e);
  auto stored = Read("native", Write("native", *e));
  ASSERT_TRUE(stored);
  for (TTripEditor* doc : {e.get(), stored.get()}) {
    const std::string rtf = Write("RTF", *doc);
    EXPECT_NE(rtf.find("\\picw4553\\pich2286"), std::string::npos) << rtf.substr(0, 600);
    EXPECT_NE(rtf.find(hex.substr(0, 40)), std::string::npos);
  }
}

// An empty paragraph keeps its look through our RTF, raised or a list's item: the paragraph's end
// takes the look of its empty text, which no "\plain" or "\nosupersub" before it changes.
TEST_F(TripMends, AnEmptyParagraphKeepsItsLookThroughRtf) {
  const std::string rtf = Rtf(
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\n"
      "\\pard a{\\super b}\\par{\\super\\par}\\pard\\ls1 {\\b\\fs32 one}\\par\\pard\\ls1 {\\b\\fs32\\par}\\pard c\\par");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  const std::string first = Write("RTF", *e);
  auto back = Read("RTF", first);
  ASSERT_TRUE(back);
  EXPECT_EQ(trip_check::WithoutListIds(back->Native()), trip_check::WithoutListIds(e->Native()));
  EXPECT_EQ(trip_check::RtfWithoutListIds(Write("RTF", *back)), trip_check::RtfWithoutListIds(first));
}

// A table of a fixed width whose rows begin and end at places of their own keeps the boundaries
// they give: one whose rows reach past the width it asks for (Word's rows moved apart) is as wide
// as they reach, and settles at the first trip (the boundaries moved at every trip before, and the
// first reading squeezed its columns into its width).
TEST_F(TripMends, AFixedWidthTableOfOffsetRowsKeepsItsBoundaries) {
  const std::string borders = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  auto row = [&](int left, std::vector<int> edges) {
    std::string s = "\\trowd\\trgaph108\\trleft" + std::to_string(left) + "\\trwWidth6000\\trftsWidth3";
    for (int e : edges) s += borders + "\\cellx" + std::to_string(e);
    s += "\\pard\\intbl ";
    for (size_t k = 0; k < edges.size(); ++k) s += "x\\cell ";
    return s + "\\row\n";
  };
  auto cellx = [](const std::string& written) {
    std::vector<int> out;
    for (size_t at = written.find("\\cellx"); at != std::string::npos; at = written.find("\\cellx", at + 1)) {
      if (at > written.find("\\row")) break;
      out.push_back(std::atoi(written.c_str() + at + 6));
    }
    return out;
  };
  const struct {
    std::string Rows;
    std::vector<int> Grid;  // from the margin: a table that reaches into it stands at it
  } cases[] = {
      {row(-108, {2127, 4144, 6192}) + row(450, {3480, 6450}), {558, 2235, 3588, 4252, 6300, 6558}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows);
    auto e = Read("RTF", Rtf(c.Rows + "\\pard after\\par"));
    ASSERT_TRUE(e);
    const std::string first = Write("RTF", *e);
    const std::vector<int> written = cellx(first);
    ASSERT_EQ(written.size(), c.Grid.size()) << first;
    for (size_t k = 0; k < c.Grid.size(); ++k) EXPECT_NEAR(written[k], c.Grid[k], 30) << k;
    auto back = Read("RTF", first);
    ASSERT_TRUE(back);
    EXPECT_EQ(cellx(Write("RTF", *back)), written);
    EXPECT_EQ(trip_check::WithoutListIds(back->Native()), trip_check::WithoutListIds(e->Native()));
  }
}

// A table of a fixed width with bordered cells whose columns only cells merged across cover (one
// boundary named by a merged cell alone, or none of its own row's cells) keeps every boundary at
// the first writing and after: the layout took the room of the cells' borders out of those
// columns, 15 to 45 twips.
TEST_F(TripMends, AFixedWidthTablesBoundariesUnderMergedCellsStay) {
  const std::string b = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string r = "\\trowd\\trgaph108\\trleft0\\trwWidth9000\\trftsWidth3";
  auto boundaries = [](const std::string& rtf) {
    std::set<int> out;
    for (size_t at = rtf.find("\\cellx"); at != std::string::npos; at = rtf.find("\\cellx", at + 1))
      out.insert(std::atoi(rtf.c_str() + at + 6));
    return out;
  };
  const char* const cases[] = {
      // 3000 under a cell of the first row, named by the second's.
      "R B\\cellx1995 B\\cellx9000\\pard\\intbl a\\cell b\\cell\\row R B\\cellx3000 B\\cellx9000\\pard\\intbl c\\cell d\\cell\\row",
      // Two columns that cells merged across alone cover; 3000 named by a merged cell.
      "R B\\cellx1995 B\\cellx4500 B\\cellx9000\\pard\\intbl a\\cell b\\cell c\\cell\\row "
      "R B\\clmgf\\cellx1995 B\\clmrg\\cellx4500 B\\cellx9000\\pard\\intbl e\\cell\\cell f\\cell\\row "
      "R B\\cellx3000 B\\cellx9000\\pard\\intbl g\\cell h\\cell\\row",
  };
  for (std::string rows : cases) {
    for (size_t at; (at = rows.find("R ")) != std::string::npos;) rows.replace(at, 2, r);
    for (size_t at; (at = rows.find("B\\")) != std::string::npos;) rows.replace(at, 1, b);
    SCOPED_TRACE(rows);
    auto e = Read("RTF", Rtf(rows + "\\pard after\\par"));
    ASSERT_TRUE(e);
    const std::string first = Write("RTF", *e);
    EXPECT_EQ(boundaries(first), boundaries(rows)) << first;
    auto back = Read("RTF", first);
    ASSERT_TRUE(back);
    EXPECT_EQ(trip_check::RtfWithoutListIds(Write("RTF", *back)), trip_check::RtfWithoutListIds(first));
  }
}

// Row borders that are the cells' own, without spacing, read as the cells' borders: the table
// settles at the first trip (its boundaries moved 15 twips at the second before), with row
// borders and without.
TEST_F(TripMends, RowBordersEqualToCellBordersSettleAtTheFirstTrip) {
  const std::string sides = "l\\brdrs\\brdrw10\\X" "brdrt\\brdrs\\brdrw10\\X" "brdrr\\brdrs\\brdrw10\\X" "brdrb\\brdrs\\brdrw10";
  auto with = [&](const char* prefix) {
    std::string s = "\\" + std::string(prefix) + "brdr" + sides;
    for (size_t at = s.find("\\X"); at != std::string::npos; at = s.find("\\X")) s.replace(at, 2, "\\" + std::string(prefix));
    return s;
  };
  for (bool rowBorders : {true, false}) {
    SCOPED_TRACE(rowBorders ? "row borders" : "cell borders only");
    const std::string cells = with("cl") + "\\cellx1500" + with("cl") + "\\cellx3000";
    auto e = Read("RTF", Rtf("\\trowd\\trgaph45" + (rowBorders ? with("tr") : std::string()) + cells +
                             "\\pard\\intbl a\\cell b\\cell\\row\n\\pard end\\par"));
    ASSERT_TRUE(e);
    const std::string native = e->Native(), first = Write("RTF", *e);
    e = Read("RTF", first);
    ASSERT_TRUE(e);
    EXPECT_EQ(trip_check::WithoutListIds(e->Native()), trip_check::WithoutListIds(native));
    EXPECT_EQ(Write("RTF", *e), first);
  }
}

// A cell merged across is written in pieces at the table's column boundaries: a column that only
// merged cells cover keeps its place through every RTF trip and then through the sheet ("A,B,,D"
// stays four columns), and the widths settle.
TEST_F(TripMends, AColumnOnlyMergedCellsCoverStaysThroughRtfAndTheSheet) {
  const std::string row = "\\trowd\\trgaph60\\cellx1200\\clmgf\\cellx2400\\clmrg\\cellx3000\\cellx4500\\pard\\intbl ";
  auto e = Read("RTF", Rtf(row + "A\\cell B\\cell\\cell D\\cell\\row\n" + row + "E\\cell F\\cell\\cell H\\cell\\row\n\\pard end\\par"));
  ASSERT_TRUE(e);
  const std::string expected = "A/1,B/2,D/1,;E/1,F/2,H/1,;";
  EXPECT_EQ(CellsAndSpans(*e), expected);
  std::string native;
  for (int trip = 0; trip < 3; ++trip) {
    SCOPED_TRACE("RTF trip " + std::to_string(trip));
    const std::string written = Write("RTF", *e);
    e = Read("RTF", written);
    ASSERT_TRUE(e);
    EXPECT_EQ(CellsAndSpans(*e), expected) << written;
    if (trip > 0) { EXPECT_EQ(e->Native(), native); }
    native = e->Native();
  }
  e = Read("XLS", Write("XLS", *e));
  ASSERT_TRUE(e);
  EXPECT_EQ(CellsAndSpans(*e), expected);
}

// The tables of an OpenDocument text's content in order: "T" a table, "|" a row, "c" a cell,
// "c2" one spanning two columns, "x" a covered cell, "/T" the table's end.
std::string OdtTables(const std::string& xml) {
  const std::regex tag("<table:table |</table:table>|<table:table-row[ >]|<table:covered-table-cell|"
                       "<table:table-cell[^>]*>");
  std::string s;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator(); ++it) {
    const std::string t = it->str();
    const size_t span = t.find("number-columns-spanned=\"");
    s += s.empty() ? "" : " ";
    s += t == "<table:table " ? "T" : t == "</table:table>" ? "/T" : t.find("-row") != std::string::npos ? "|"
         : t.find("covered") != std::string::npos ? "x" : span == std::string::npos ? "c" : "c" + t.substr(span + 24, 1);
  }
  return s;
}

// A cell merged across whose content begins with a table is written as one cell where another
// row keeps the column boundaries it covers (in pieces, LibreOffice gives the nested table the
// outer row's merge and undoes that merge), and in pieces where no other row keeps them. Either
// way the table and the merge stay through every RTF trip.
TEST_F(TripMends, ACellMergedAcrossThatBeginsWithATableKeepsItsMerge) {
  const std::string nested = "{\\pard\\intbl\\itap2 n1\\nestcell n2\\nestcell{\\*\\nesttableprops\\trowd\\itap2"
                             "\\cellx500\\cellx1000\\nestrow}}\\pard\\intbl\\itap1 after";
  const std::string merged = "\\trowd\\trgaph60\\clmgf\\cellx2000\\clmrg\\cellx3000\\cellx4000\\pard\\intbl\\itap1 " +
                             nested + "\\cell \\cell C\\cell\\row\n";
  struct TCase {
    const char* Name;
    std::string SecondRow;
    bool Whole;  // written as one cell
    const char* Shape;  // our reading: each cell's letters and columns
    const char* LibreOffice;
  } cases[] = {
      {"another row keeps the boundaries",
       "\\trowd\\trgaph60\\cellx2000\\cellx3000\\cellx4000\\pard\\intbl x\\cell y\\cell z\\cell\\row\n", true,
       "n1n2after/2,C/1,;x/1,y/1,z/1,;", "T | c2 T | c c /T x c | c c c /T"},
      {"no other row keeps them",
       "\\trowd\\trgaph60\\clmgf\\cellx2000\\clmrg\\cellx3000\\cellx4000\\pard\\intbl x\\cell\\cell z\\cell\\row\n",
       false, "n1n2after/2,C/1,;x/2,z/1,;", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto e = Read("RTF", Rtf(merged + c.SecondRow + "\\pard end\\par"));
    ASSERT_TRUE(e);
    EXPECT_EQ(CellsAndSpans(*e), c.Shape);
    std::string native, written;
    for (int trip = 0; trip < 3; ++trip) {
      SCOPED_TRACE("RTF trip " + std::to_string(trip));
      written = Write("RTF", *e);
      const std::string firstRow = written.substr(written.find("\\trowd"), written.find("\\itap2") - written.find("\\trowd"));
      EXPECT_EQ(firstRow.find("\\clmgf") == std::string::npos, c.Whole) << firstRow;
      e = Read("RTF", written);
      ASSERT_TRUE(e);
      EXPECT_EQ(CellsAndSpans(*e), c.Shape) << written;
      if (trip > 0) { EXPECT_EQ(e->Native(), native); }
      native = e->Native();
    }
    if (c.LibreOffice && CanAskLibreOffice()) { EXPECT_EQ(OdtTables(LibreOfficeContent(dir, written)), c.LibreOffice); }
  }
}

// The cells' widths and heights of the document's first table, row by row.
std::string Geometry(TInForm* t) {
  if (!t) return "no table";
  std::string s;
  for (Integer r = t->FirstWrittenRow(); r < t->RowCount(); ++r) {
    for (Integer c = 0; c < t->ColCount(); ++c)
      if (TInFormCell* cell = t->GetCell(r, c))
        s += std::to_string(cell->InnerWidth) + "x" + std::to_string(cell->InnerHeight) + " ";
    s += "; ";
  }
  return s;
}

// A table has one fixed point of its layout, the sheet's column widths and row heights and the
// import: the first round gives a table the import's look (the caret's paragraphs, the sheet's
// borders); after it, cells merged down (over a row that only they cover, too) keep their
// heights through sheet after sheet, and a table keeps its widths and heights through RTF, the
// sheet, RTF and the sheet again, three rounds.
TEST_F(TripMends, TablesSettleThroughTheSheetAndThroughRtfAndTheSheetInTurn) {
  const std::string merged = Rtf(
      "\\trowd\\trgaph60\\trrh300\\clvmgf\\cellx1500\\clvmgf\\cellx3000\\cellx4500\\pard\\intbl a\\cell b\\cell c\\cell\\row\n"
      "\\trowd\\trgaph60\\trrh300\\clvmrg\\cellx1500\\clvmrg\\cellx3000\\clvmgf\\cellx4500\\pard\\intbl \\cell \\cell d\\cell\\row\n"
      "\\trowd\\trgaph60\\trrh300\\clvmrg\\cellx1500\\cellx3000\\clvmrg\\cellx4500\\pard\\intbl \\cell e\\cell \\cell\\row\n"
      "\\pard end\\par");
  const std::string padded = Rtf(
      "\\trowd\\trgaph108\\trrh240\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\n"
      "\\trowd\\trgaph108\\trrh240\\clvmgf\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\n"
      "\\trowd\\trgaph108\\trrh240\\clvmrg\\cellx2000\\cellx4000\\pard\\intbl \\cell f\\cell\\row\n"
      "\\pard end\\par");
  for (const bool throughRtf : {false, true})
    for (const std::string& rtf : {merged, padded}) {
      SCOPED_TRACE(std::string(throughRtf ? "RTF and the sheet" : "the sheet") + (rtf == merged ? ", merged" : ", padded"));
      auto e = Read("RTF", rtf);
      ASSERT_TRUE(e);
      std::string first;
      for (int round = 0; round < 4; ++round) {
        if (throughRtf) {
          e = Read("RTF", Write("RTF", *e));
          ASSERT_TRUE(e);
        }
        e = Read("XLS", Write("XLS", *e));
        ASSERT_TRUE(e);
        const std::string g = Geometry(FirstTable(*e));
        if (round == 1) first = g;
        if (round > 1) { EXPECT_EQ(g, first) << "round " << round; }
      }
    }
}

// A table's rows as laid out, without the number row.
std::string RowHeights(TInForm* t) {
  if (!t || !t->LayoutState) return "no table";
  std::string s;
  for (Integer r = t->FirstWrittenRow(); r < Integer(t->LayoutState->RowHeights.size()); ++r)
    s += std::to_string(t->LayoutState->RowHeights[size_t(r)]) + " ";
  return s;
}

// The distances between a table's column boundaries, as laid out.
std::string ColumnPitches(TInForm* t) {
  if (!t || !t->LayoutState) return "no table";
  const std::vector<Integer>& lefts = t->LayoutState->ColLefts;
  std::string s;
  for (size_t c = 0; c + 1 < lefts.size(); ++c) s += std::to_string(lefts[c + 1] - lefts[c]) + " ";
  return s;
}

// Rows of one and of two single-spaced lines go to a sheet as high as they are laid out: the
// table read back from it lays them out as high again (its cells have the sheet's single-spaced
// lines) and keeps its column boundaries (a column of the sheet holds the room the table gives
// its cell), is stored as the next reading stores it (with borders or without: the line between
// two cells shows on both sides, as the next sheet holds it), and RTF, the sheet and RTF again
// write the rows' heights the second round wrote.
TEST_F(TripMends, ATableReadFromTheSheetHasTheRowsAndColumnsItWasWrittenWith) {
  for (const std::string boxed : {"\\clbrdrl\\brdrs\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrs", ""}) {
    SCOPED_TRACE(boxed.empty() ? "cells without borders" : "cells with borders");
    const std::string row =
        "\\trowd\\trgaph108" + boxed + "\\cellx2000" + boxed + "\\cellx4000" + boxed + "\\cellx5000\\pard\\intbl ";
    const std::string rtf =
        Rtf(row + "a\\cell b\\cell e\\cell\\row\n" + row + "c\\par c2\\cell d\\cell f\\cell\\row\n\\pard end\\par");
    auto given = Read("RTF", rtf);
    ASSERT_TRUE(given);
    const std::string heights = RowHeights(FirstTable(*given));
    auto first = Read("XLS", Write("XLS", *given));
    ASSERT_TRUE(first);
    EXPECT_EQ(RowHeights(FirstTable(*first)), heights);
    EXPECT_EQ(ColumnPitches(FirstTable(*first)), ColumnPitches(FirstTable(*given)));
    auto second = Read("XLS", Write("XLS", *first));
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->Native() == first->Native()) << trip_check::FirstDifference(first->Native(), second->Native());

    std::vector<std::string> rows;  // each round's RTF, from its first row on
    auto e = Read("RTF", rtf);
    for (int round = 0; round < 3; ++round) {
      const std::string written = Write("RTF", *e);
      rows.push_back(written.substr(written.find("\\trowd")));
      e = Read("RTF", written);
      ASSERT_TRUE(e);
      e = Read("XLS", Write("XLS", *e));
      ASSERT_TRUE(e);
      EXPECT_EQ(RowHeights(FirstTable(*e)), heights) << "round " << round + 1;
    }
    EXPECT_TRUE(rows[2] == rows[1]) << trip_check::FirstDifference(rows[1], rows[2]);
  }
}

// A cell whose lines the sheet holds in one font, that of its first (large) letters, needs a
// higher row than the sheet's: the table read back keeps the height it is laid out at, so that
// the next sheet writes what the first wrote and RTF, the sheet and RTF again settle.
TEST_F(TripMends, ARowHigherThanTheSheetsIsKeptAsItIsLaidOut) {
  const std::string boxed = "\\clbrdrl\\brdrs\\clbrdrt\\brdrs\\clbrdrr\\brdrs\\clbrdrb\\brdrs";
  const std::string row = "\\trowd\\trgaph108" + boxed + "\\cellx2000" + boxed + "\\cellx4000\\pard\\intbl ";
  const std::string rtf = Rtf(row + "{\\fs48 A}\\par{\\fs16 b}\\par{\\fs16 c}\\cell d\\cell\\row\n\\pard end\\par");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  const std::string given = RowHeights(FirstTable(*e));
  std::vector<std::string> stored, rtfs;
  for (int round = 0; round < 3; ++round) {
    e = Read("XLS", Write("XLS", *e));
    ASSERT_TRUE(e);
    stored.push_back(e->Native());
    rtfs.push_back(Write("RTF", *e));
    e = Read("RTF", rtfs.back());
    ASSERT_TRUE(e);
  }
  EXPECT_NE(RowHeights(FirstTable(*e)), given);  // the sheet's one font needs more room
  EXPECT_TRUE(stored[1] == stored[0]) << trip_check::FirstDifference(stored[0], stored[1]);
  EXPECT_TRUE(rtfs[2] == rtfs[1]) << trip_check::FirstDifference(rtfs[1], rtfs[2]);
}

// Two rows whose boundaries are 1 to 5 px apart make a grid column that narrow, which only cells
// merged across cover, and three rows two such columns side by side, in cells without and with
// borders: the sheet holds them so that the first reading puts every boundary within the pixel
// of where it was (a sheet column of no width came back a column 2 px wide between its two
// borders, and boundaries moved 3 px), and the next trip stores what the first did. Four rows
// make three such columns side by side, which the reading's columns, 2 px at the least, cannot
// keep within the pixel: their boundaries come back within the 2 px that the best placement
// reaches.
TEST_F(TripMends, AGridColumnOfAFewPixelsComesBackAsNarrowFromTheSheet) {
  // The right edges (px) of every printed row of the first table, in order.
  auto edges = [](TTripEditor& e) {
    std::vector<int> out;
    const TTripFacts facts = trip_check::Facts(e);
    if (facts.Tables.empty()) return out;
    for (const std::string& shape : facts.Tables[0].RowShapes)
      for (size_t at = 0; at < shape.size();) {
        const size_t end = std::min(shape.find(' ', at), shape.size());
        const std::string token = shape.substr(at, end - at);
        if (!token.empty()) out.push_back(std::atoi(token.c_str() + (token[0] == '^' ? 1 : 0)));
        at = end + 1;
      }
    return out;
  };
  // The first cell's boundary in each row, in twips: 1 to 5 px apart, and three rows 1 px apart.
  const std::vector<std::vector<int>> cases = {{1500, 1515}, {1500, 1530}, {1500, 1545}, {1500, 1560},
                                               {1500, 1575}, {1500, 1515, 1530}, {1500, 1515, 1530, 1545}};
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  for (const std::string& look : {std::string(), box}) {
    for (const std::vector<int>& boundaries : cases) {
      std::string rows;
      for (int x : boundaries)
        rows += "\\trowd\\trgaph30" + look + "\\cellx" + std::to_string(x) + look +
                "\\cellx4500\\pard\\intbl a\\cell b\\cell\\row\n";
      SCOPED_TRACE(rows);
      auto e = Read("RTF", Rtf(rows + "\\pard end\\par"));
      ASSERT_TRUE(e);
      const std::vector<int> given = edges(*e);
      ASSERT_EQ(given.size(), 2 * boundaries.size());
      auto first = Read("XLS", Write("XLS", *e));
      ASSERT_TRUE(first);
      const std::vector<int> read = edges(*first);
      ASSERT_EQ(read.size(), given.size());
      const int drift = trip_check::LeastEdgeDrift(trip_check::Facts(*e).Tables[0].Grid,
                                                   trip_check::Facts(*first).Tables[0].Gap);
      EXPECT_EQ(std::max(drift, 1), boundaries.size() < 4 ? 1 : 2);
      for (size_t k = 0; k < given.size(); ++k) EXPECT_LE(std::abs(read[k] - given[k]), std::max(drift, 1)) << "edge " << k;
      auto again = Read("XLS", Write("XLS", *first));
      ASSERT_TRUE(again);
      EXPECT_EQ(edges(*again), read);
      EXPECT_TRUE(again->Native() == first->Native()) << trip_check::FirstDifference(first->Native(), again->Native());
    }
  }
}

// How far the reading's columns, each at least Gap px beside its content and a pixel more where a
// cell of its own lies, must move the shown edges at the least: columns not shown count, the
// first grid line may lie anywhere.
TEST(TripCheckGrid, TheLeastDriftIsWhatTheNarrowestColumnsForce) {
  using TCol = TTripTableFacts::TGridCol;
  auto shown = [](std::vector<int> edges, bool own = false) {
    std::vector<TCol> grid;
    for (int e : edges) grid.push_back({e, own, true});
    return grid;
  };
  const struct {
    std::vector<TCol> Grid;
    int Gap, Drift;
  } cases[] = {
      {{}, 2, 0},
      {shown({10, 12, 14}), 2, 0},
      {shown({10, 11}), 2, 1},
      {shown({10, 11, 12}), 2, 1},
      {shown({121, 122, 123, 124}), 2, 2},   // three grid columns of a pixel side by side
      {shown({10, 11, 12}, true), 2, 2},     // cells of their own: 3 px a column
      {shown({10, 11, 12, 13, 14, 15}), 2, 3},
      {shown({10, 13, 16}), 3, 0},
      {{{10, false, true}, {11, false, false}, {12, false, true}}, 2, 1},  // a column every row spans
      {{{10, false, true}, {11, false, false}, {13, false, true}}, 2, 1},
      {{{10, false, false}, {10, false, true}, {11, false, true}}, 2, 1},  // the first line is free
      {shown({10, 9, 8}), -1, 0},                                          // cells overlapping
  };
  for (const auto& c : cases) {
    std::string edges;
    for (const TCol& g : c.Grid) edges += std::to_string(g.Edge) + (g.Ends ? "" : "(hidden)") + " ";
    EXPECT_EQ(trip_check::LeastEdgeDrift(c.Grid, c.Gap), c.Drift) << edges << "gap " << c.Gap;
  }
}

// A row that came back higher from a sheet is put down to the room beside a column's content that
// the sheet does not hold only where one of its cells filled its content, came back narrower by
// no more than that room (a pixel, three for a table of borders without a width), and grew as
// high as the row did.
TEST(TripCheckRows, AHigherRowIsWrappedAnewOnlyWhereAFullCellCameBackNarrowerByTheRoomTheSheetLacks) {
  const struct {
    const char* Name;
    int WasGap, Narrower, Reach, CellGrew, RowGrew;
    bool Wrapped;
  } cases[] = {
      {"shared borders, a full cell a pixel narrower", 1, 1, 32, 16, 16, true},
      {"a line that ran over its cell", 1, 1, 40, 16, 16, true},
      {"the row grew less than the cell", 1, 1, 32, 16, 8, true},
      {"three pixels narrower", 1, 3, 32, 16, 16, false},
      {"two pixels narrower", 1, 2, 32, 16, 16, false},
      {"a pixel of slack", 1, 1, 31, 16, 16, false},
      {"as wide as it was", 1, 0, 32, 16, 16, false},
      {"the cell kept its height", 1, 1, 32, 0, 16, false},
      {"the row grew more than the cell", 1, 1, 32, 16, 32, false},
      {"the row came back lower", 1, 1, 32, 16, -8, false},
      {"borders without a width, three pixels narrower", -1, 3, 32, 16, 16, true},
      {"borders without a width, four pixels narrower", -1, 4, 32, 16, 16, false},
      {"plain borders, a pixel narrower", 2, 1, 32, 16, 16, true},
  };
  for (const auto& c : cases) {
    TTripTableFacts was, is;
    was.Gap = c.WasGap;
    is.Gap = 2;
    was.RowHeights = {20, 18};
    is.RowHeights = {20, 18 + c.RowGrew};
    // The first cell of each row kept its width and height; the second is the one judged.
    was.CellFills = {{{40, 40, 16}, {40, 40, 16}}, {{40, 40, 16}, {32, c.Reach, 16}}};
    is.CellFills = {{{40, 40, 16}, {40, 40, 16}}, {{40, 40, 16}, {32 - c.Narrower, std::min(c.Reach, 32 - c.Narrower), 16 + c.CellGrew}}};
    EXPECT_EQ(trip_check::RowWrappedAnew(was, is, 1), c.Wrapped) << c.Name;
  }
}

// How short of its lines some cell must come back, and how few cells may come back short of them
// (and then how few pixels in all), where the reading's grid lines may move but a pixel: a full cell, a cell merged
// across two columns with a pixel of slack and a full cell side by side, in a table whose cells
// share a border (each needs a pixel of the room beside it).
TEST(TripCheckRows, TheShortfallForcedIsWhatNoPlacementWithinTheEdgesAvoids) {
  using TCol = TTripTableFacts::TGridCol;
  using TFill = TTripTableFacts::TCellFill;
  const std::vector<TCol> grid = {{66, true, true}, {89, false, false}, {116, false, true}, {149, true, true}};
  const struct {
    const char* Name;
    int WasGap, Drift;
    std::vector<TFill> Cells;
    int Forced;
    trip_check::TTripShortfall Least;  // the fewest cells without their text, then pixels
  } cases[] = {
      {"three that fill their cells", 1, 1, {{66, 66, 16, 0, 0}, {49, 48, 16, 1, 2}, {32, 32, 16, 3, 3}}, 1, {1, 1}},
      // Each needs a pixel of its right line beyond its left: one of them goes two pixels short.
      {"three full cells in a chain", 1, 1, {{66, 66, 16, 0, 0}, {49, 49, 16, 1, 2}, {32, 32, 16, 3, 3}}, 1, {1, 2}},
      {"two pixels of slack in the middle", 1, 1, {{66, 66, 16, 0, 0}, {49, 47, 16, 1, 2}, {32, 32, 16, 3, 3}}, 0, {0, 0}},
      {"the edges may move two pixels", 1, 2, {{66, 66, 16, 0, 0}, {49, 48, 16, 1, 2}, {32, 32, 16, 3, 3}}, 0, {0, 0}},
      {"a short text at the end", 1, 1, {{66, 66, 16, 0, 0}, {49, 48, 16, 1, 2}, {32, 10, 16, 3, 3}}, 0, {0, 0}},
      {"a line that ran over its cell", 1, 1, {{66, 90, 16, 0, 0}}, 0, {0, 0}},
      {"no text", 1, 1, {{66, 0, 16, 0, 0}, {49, 0, 16, 1, 2}, {32, 0, 16, 3, 3}}, 0, {0, 0}},
      {"borders without a width", -1, 1, {{66, 66, 16, 0, 0}}, 2, {1, 2}},
  };
  for (const auto& c : cases) {
    TTripTableFacts was;
    was.Grid = grid;
    was.Gap = c.WasGap;
    was.CellFills = {c.Cells};
    EXPECT_EQ(trip_check::LeastForcedShortfall(was, 2, c.Drift), c.Forced) << c.Name;
    EXPECT_EQ(trip_check::LeastShortfall(was, 2, c.Drift), c.Least) << c.Name;
  }
}

// Bordered tables (their cells share a border) of cells of text beside rows of other boundaries:
// the sheet's column widths keep every edge within the pixel, and where no placement within it
// gives every cell its text, no more cells go without it than every placement forces, and then
// no more pixels (one cell may lack two where two would lack one each); a row that grows is one
// such cell's, which the check excuses. Where one placement gives every cell its text, no row
// grows.
TEST_F(TripMends, NoCellComesBackShorterOfItsTextThanThePlacementOfItsEdgesForces) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  auto cells = [&](std::vector<int> rights) {
    std::string out;
    for (int x : rights) out += box + "\\cellx" + std::to_string(x);
    return out + "\n";
  };
  // A cell merged across two grid columns, a pixel of slack, between two of short
  // right-aligned texts, which leave their cells room: the merged cell keeps its pixel, also
  // where the paragraphs read from right to left.
  const std::string chain = "\\trowd\\trgaph90" + cells({1000, 1750, 2250}) +
                            "\\pard\\intbl \\qr {\\f0 t}\\cell \\pard\\intbl \\qc {\\f3\\b \\u31532?\\u19977?\\u26465?}\\cell "
                            "\\pard\\intbl \\qr {\\f4\\b 1}\\cell \\row\n\\trowd\\trgaph60" + cells({1350, 2850}) +
                            "\\pard\\intbl \\cell \\pard\\intbl \\cell \\row\n";
  // Rows of other boundaries (grid columns of 3 and 4 px, which the sheet cannot hold as they
  // are): the merged "第三条" that fills its content keeps its pixel where the line it begins at
  // drifts left, which costs nothing before that cell ends.
  const std::string apart = "\\trowd\\trgaph60\\trleft150" + cells({650, 1150, 1650}) +
                            "\\pard\\intbl \\qr {\\f1 \\'b5\\'da\\'c8\\'fd\\'cc\\'f5}\\cell \\pard\\intbl \\qr "
                            "{\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\cell \\row\n\\trowd\\trgaph30" +
                            cells({600, 1200, 1800}) + "\\pard\\intbl \\cell \\pard\\intbl {\\f0\\fs16\\b\\i\\ul alpha}\\cell "
                            "\\pard\\intbl {\\f0\\fs16\\b\\i\\ul alpha}\\cell \\row\n";
  // Rows of 4, 3 and 3 cells on other boundaries, cells of "第三条" filling their 32 px on grid
  // lines they share: no placement within the pixel gives each its text. One cell goes two pixels
  // short (the first of the second row, whose row grows), not two cells one pixel each; with a
  // text in the first cell of the first row too, the two first cells go short, not three others.
  const std::string shared = "\\trowd\\trgaph60" + cells({500, 1000, 1500, 2000}) +
                             "\\pard\\intbl \\cell \\pard\\intbl \\qr {\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\qr {\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\cell \\row\n"
                             "\\trowd\\trgaph30" + cells({500, 1000, 2500}) +
                             "\\pard\\intbl \\qr {\\f0 \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\qr {\\f1\\i \\'b5\\'da\\'c8\\'fd\\'cc\\'f5}\\cell \\pard\\intbl \\cell \\row\n"
                             "\\trowd\\trgaph30" + cells({600, 1200, 1800}) +
                             "\\pard\\intbl \\qr {\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\qr {\\f0\\fs16\\i \\u31532?\\u19977?\\u26465?}\\cell \\pard\\intbl \\qr {\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell \\row\n";
  // Two columns of a regular table, each of cells whose text fills them: the sheet cannot give
  // both their pixel. The column of one such cell goes short, not the column of two.
  const std::string full = "\\pard\\intbl {\\f0 \\u31532?\\u19977?\\u26465?}\\cell ";
  const std::string columns = "\\trowd\\trgaph60" + cells({500, 1000}) + full + "\\pard\\intbl \\cell \\row\n" +
                              "\\trowd\\trgaph60" + cells({500, 1000}) + full + "\\pard\\intbl \\cell \\row\n" +
                              "\\trowd\\trgaph60" + cells({500, 1000}) + "\\pard\\intbl \\cell " + full + "\\row\n";
  std::string sharedTwice = shared;
  sharedTwice.replace(sharedTwice.find("\\pard\\intbl \\cell"), 17, "\\pard\\intbl \\qr {\\f0\\i \\u31532?\\u19977?\\u26465?}\\cell");
  const struct {
    std::string Rows;
    bool RightToLeft;
    int Forced;
    trip_check::TTripShortfall Least;
  } cases[] = {
      {chain, false, 0, {0, 0}},
      {chain, true, 0, {0, 0}},
      {apart, false, 0, {0, 0}},
      {shared, false, 1, {1, 2}},
      {sharedTwice, false, 1, {2, 4}},
      {columns, false, 1, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows + (c.RightToLeft ? " right to left" : ""));
    auto e = Read("RTF", "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                         "{\\f1\\fnil\\fcharset134 SimSun;}{\\f2\\fnil\\fcharset0 Courier New;}{\\f3\\fnil\\fcharset0 Times New Roman;}"
                         "{\\f4\\fnil\\fcharset134 KaiTi;}}\n" + c.Rows + "\\pard\n}");
    ASSERT_TRUE(e);
    if (c.RightToLeft) RightToLeft(*e);
    auto first = Read("XLS", Write("XLS", *e));
    ASSERT_TRUE(first);
    const TTripTableFacts was = trip_check::Facts(*e).Tables.at(0), is = trip_check::Facts(*first).Tables.at(0);
    const int drift = std::max(1, trip_check::LeastEdgeDrift(was.Grid, is.Gap));
    EXPECT_EQ(trip_check::LeastForcedShortfall(was, is.Gap, drift), c.Forced);
    EXPECT_EQ(trip_check::LeastShortfall(was, is.Gap, drift), c.Least);
    ASSERT_EQ(was.CellFills.size(), is.CellFills.size());
    ASSERT_EQ(was.RowHeights.size(), is.RowHeights.size());
    EXPECT_EQ(trip_check::ReadingShortfall(was, is), c.Least);
    for (size_t r = 0; r < was.CellFills.size(); ++r) {
      ASSERT_EQ(was.CellFills[r].size(), is.CellFills[r].size());
      if (c.Forced == 0) { EXPECT_LE(is.RowHeights[r], was.RowHeights[r] + 1) << "row " << r; }
      if (is.RowHeights[r] > was.RowHeights[r] + 1) { EXPECT_TRUE(trip_check::RowWrappedAnew(was, is, r)) << "row " << r; }
    }
  }
}

// A line's need is its text beside its paragraph's left start and its right indent, wherever its
// alignment placed it: a short right-aligned or centred text does not fill its cell, and an
// indent counts alike.
TEST_F(TripMends, ALinesNeedIsItsTextFromItsParagraphsStartWhateverItsAlignment) {
  const std::string row = "\\trowd\\trgaph90\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl ";
  const struct {
    const char* Name;
    std::string Paragraph;  // a paragraph's marks before its text
  } cases[] = {
      {"none", ""}, {"a left indent", "\\li200 "}, {"a first-line indent", "\\fi300 "}, {"both", "\\li200\\fi-100 "},
  };
  for (const auto& c : cases) {
    auto e = Read("RTF", Rtf(row + "\\ql " + c.Paragraph + "ab cd\\cell \\qr " + c.Paragraph + "ab cd\\cell \\qc " +
                             c.Paragraph + "ab cd\\cell\\row\n\\pard end\\par\n"));
    ASSERT_TRUE(e) << c.Name;
    const TTripTableFacts facts = trip_check::Facts(*e).Tables.at(0);
    ASSERT_EQ(facts.CellFills.size(), 1u) << c.Name;
    const auto& cells = facts.CellFills[0];
    ASSERT_EQ(cells.size(), 3u) << c.Name;
    EXPECT_GT(cells[0].Reach, 0) << c.Name;
    EXPECT_LT(cells[0].Reach + 20, cells[0].Content) << c.Name;
    EXPECT_EQ(cells[1].Reach, cells[0].Reach) << c.Name;
    EXPECT_EQ(cells[2].Reach, cells[0].Reach) << c.Name;
  }
  // A right indent is room the line needs beside its text (300 twips, 20 px).
  auto e = Read("RTF", Rtf(row + "\\qr ab cd\\cell \\qr\\ri300 ab cd\\cell \\ri300 ab cd\\cell\\row\n\\pard end\\par\n"));
  ASSERT_TRUE(e);
  const auto cells = trip_check::Facts(*e).Tables.at(0).CellFills.at(0);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[1].Reach, cells[0].Reach + 20);
  EXPECT_EQ(cells[2].Reach, cells[0].Reach + 20);
}

// A right-to-left line's need is its text beside its paragraph's indents, counted from the
// paragraph's right start, wherever its alignment placed it: the same as the text's need left to
// right, and a short text does not fill its cell.
TEST_F(TripMends, ARightToLeftLinesNeedIsItsTextBesideItsIndentsWhateverItsAlignment) {
  const std::string row = "\\trowd\\trgaph90\\cellx2500\\cellx5000\\cellx7500\\cellx10000\\pard\\intbl ";
  const std::string text = "\\u1495?\\u1493?\\u1494?\\u1492? ab";
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}}\n";
  const char* const marks[] = {"", "\\li200 ", "\\fi300 ", "\\li200\\fi-100 ", "\\ri300 ", "\\li100\\ri200 ", "\\ls1 "};
  for (const char* m : marks) {
    SCOPED_TRACE(m);
    const std::string p = std::string(m) + text;
    const std::string rtf = Rtf(lists + row + "\\ql " + p + "\\cell \\qr " + p + "\\cell \\qc " + p + "\\cell \\qj " + p +
                                "\\cell\\row\n\\pard end\\par\n");
    auto ltr = Read("RTF", rtf), rtl = Read("RTF", rtf);
    ASSERT_TRUE(ltr && rtl);
    RightToLeft(*rtl);
    const auto left = trip_check::Facts(*ltr).Tables.at(0).CellFills.at(0);
    const auto cells = trip_check::Facts(*rtl).Tables.at(0).CellFills.at(0);
    ASSERT_EQ(cells.size(), 4u);
    EXPECT_GT(left[0].Reach, 0);
    EXPECT_LT(left[0].Reach + 20, left[0].Content);
    for (size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(cells[k].Reach, left[0].Reach) << "cell " << k;
  }
}

// The rows whose height the first sheet reading may change: those of a cell of runs of several
// sizes or holding a table, and through cells merged down every row they share; a row of one
// size's cells elsewhere in the table is not among them.
TEST_F(TripMends, TheSheetsOneFontExcusesOnlyTheRowsOfCellsOfSeveralSizesOrTables) {
  const std::string row = "\\trowd\\trgaph45";
  auto e = Read("RTF", Rtf(row + "\\clvmgf\\cellx1500\\cellx3000\\pard\\intbl {\\fs40 a}{\\fs16 b}\\cell c\\cell\\row\n" +
                           row + "\\clvmrg\\cellx1500\\clvmgf\\cellx3000\\pard\\intbl \\cell d\\cell\\row\n" +
                           row + "\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl e\\cell \\cell\\row\n" +
                           row + "\\cellx1500\\cellx3000\\pard\\intbl {\\fs40 f}\\cell g\\cell\\row\n\\pard end\\par\n"));
  ASSERT_TRUE(e);
  const TTripFacts facts = trip_check::Facts(*e);
  ASSERT_FALSE(facts.Tables.empty());
  EXPECT_EQ(facts.Tables[0].LooseHeights, (std::vector<bool>{true, true, true, false}));
}

// A cell of blanks alone goes to the sheet as an empty cell in the blanks' font, comes back an
// empty cell in that font, and RTF keeps that font for the empty cell: from the first round of
// RTF and the sheet on, its row is as high as the blanks made it and RTF writes the same file
// (the empty cell was read in the first text style, and the chain settled a round late).
TEST_F(TripMends, ACellOfBlanksAloneKeepsItsFontThroughTheSheetAndRtf) {
  const std::string row = "\\trowd\\trgaph105\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                          "\\clbrdrb\\brdrs\\brdrw10\\cellx2000\\cellx4000\\pard\\intbl ";
  auto e = Read("RTF", Rtf(row + "\\qj {\\fs16\\i  }\\cell {\\fs16 x}\\cell\\row\n" + row + "{\\fs40 \\tab  }\\cell x\\cell\\row\n" +
                           row + "a\\cell {\\fs48   }\\cell\\row\n\\pard end\\par"));
  ASSERT_TRUE(e);
  std::vector<std::string> heights, rtfs;
  for (int round = 0; round < 3; ++round) {
    rtfs.push_back(Write("RTF", *e));
    e = Read("RTF", rtfs.back());
    ASSERT_TRUE(e);
    e = Read("XLS", Write("XLS", *e));
    ASSERT_TRUE(e);
    heights.push_back(RowHeights(FirstTable(*e)));
  }
  EXPECT_EQ(heights[1], heights[0]);
  EXPECT_EQ(heights[2], heights[0]);
  EXPECT_TRUE(rtfs[2] == rtfs[1]) << trip_check::FirstDifference(rtfs[1], rtfs[2]);
}

// A document of one empty paragraph is written with its paragraph end, and reads back as it was.
TEST_F(TripMends, ADocumentOfOneEmptyParagraphSettles) {
  auto e = Read("RTF", Rtf("\\pard\\qc\\par"));
  ASSERT_TRUE(e);
  ASSERT_EQ(e->V().ItemCount(), 1);
  const std::string native = e->Native(), written = Write("RTF", *e);
  EXPECT_EQ(written.substr(written.size() - 5), "\\par}") << written;
  e = Read("RTF", written);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Native(), native);
}

// A read-only cell's face colour and the plain colour it shows are one entry of the colour
// table: the first trip writes the table the second writes, with no colour twice.
TEST_F(TripMends, AReadOnlyCellsColourIsOneEntryOfTheColourTable) {
  auto e = Read("RTF", Rtf("\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row\n"
                           "\\trowd\\cellx2000\\cellx4000\\pard\\intbl c\\cell d\\cell\\row\n\\pard end\\par"));
  ASSERT_TRUE(e);
  TInForm* t = FirstTable(*e);
  ASSERT_TRUE(t);
  t->GetCell(t->FirstWrittenRow() + 1, 1)->SetReadOnly(true);
  ASSERT_EQ(t->GetCell(t->FirstWrittenRow() + 1, 1)->Color, clBtnFace);
  e->E().Reformat();
  const std::string first = Write("RTF", *e);
  const std::string grey = "\\red192\\green192\\blue192;";
  const size_t at = first.find(grey);
  ASSERT_NE(at, std::string::npos) << first;
  EXPECT_EQ(first.find(grey, at + 1), std::string::npos) << first;
  auto back = Read("RTF", first);
  ASSERT_TRUE(back);
  EXPECT_EQ(Write("RTF", *back), first);
}

// A site plan goes to RTF as the picture it shows, a PNG at its size: our reader reads back a
// picture of the plan's pixels and size, LibreOffice a frame of that size with the PNG in it.
TEST_F(TripMends, ASitePlanIsWrittenAsThePictureItShows) {
  TTripDocument d;
  TTripBlock text, plan;
  text.Runs.emplace_back();
  text.Runs.back().Text = "before the plan";
  plan.Kind = TTripBlock::bkSitePlan;
  plan.SitePlanFigures = 3;
  d.Blocks = {text, plan, text};
  d.Shapes.insert("site plan");
  auto e = check.Model(d);
  ASSERT_TRUE(e);
  TKxVisiObjectElement* drawing = nullptr;
  for (Integer i = 0; i < e->V().ItemCount() && !drawing; ++i)
    drawing = dynamic_cast<TKxVisiObjectElement*>(e->V().GetItem(i));
  ASSERT_TRUE(drawing && drawing->GetControl());
  const Integer w = drawing->GetWidth(), h = drawing->GetHeight();
  std::unique_ptr<TBitmap> shown = ControlToBitmap(*drawing->GetControl());
  const TColor paper = shown->Canvas()->GetPixel(0, 0);
  std::set<TColor> colours;
  for (Integer y = 0; y < h; y += 3)
    for (Integer x = 0; x < w; x += 3) colours.insert(shown->Canvas()->GetPixel(x, y));
  ASSERT_GE(colours.size(), 2u) << "the plan shows its figures";

  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    const std::string rtf = Write(pair, *e);
    EXPECT_NE(rtf.find("\\pngblip\\picw" + std::to_string(w) + "\\pich" + std::to_string(h) + "\\picwgoal" +
                       std::to_string(w * 15) + "\\pichgoal" + std::to_string(h * 15)),
              std::string::npos);
    auto back = Read(pair, rtf);
    ASSERT_TRUE(back);
    TKxPictureEle* picture = nullptr;
    for (Integer i = 0; i < back->V().ItemCount() && !picture; ++i)
      picture = dynamic_cast<TKxPictureEle*>(back->V().GetItem(i));
    ASSERT_TRUE(picture);
    auto* png = dynamic_cast<TPNGObject*>(picture->GetPicture());
    ASSERT_TRUE(png);
    ASSERT_EQ(png->GetWidth(), w);
    ASSERT_EQ(png->GetHeight(), h);
    EXPECT_EQ(picture->GetWidth(), w);
    EXPECT_EQ(picture->GetHeight(), h);
    TBitmap pixels(w, h);
    pixels.Canvas()->Draw(0, 0, png);
    Integer differ = 0;
    for (Integer y = 0; y < h; ++y)
      for (Integer x = 0; x < w; ++x) differ += pixels.Canvas()->GetPixel(x, y) != shown->Canvas()->GetPixel(x, y);
    EXPECT_EQ(differ, 0) << "of " << w << " x " << h << " pixels, paper " << paper;
  }

  if (!CanAskLibreOffice()) GTEST_SKIP() << "soffice or unzip is not installed";
  const std::string xml = LibreOfficeContent(dir, Write("RTF", *e));
  const std::vector<std::pair<double, double>> sizes = FrameSizes(xml);
  ASSERT_EQ(sizes.size(), 1u) << xml;
  EXPECT_NEAR(sizes[0].first, w, 1.5);
  EXPECT_NEAR(sizes[0].second, h, 1.5);
  EXPECT_NE(xml.find("image/png"), std::string::npos);
}

// Tables around page breaks, a list that begins a page, a link after a Korean run to an address
// of Chinese letters, and tables three deep: our RTF of them, read by us and by LibreOffice, holds
// what the document holds (the page breaks, both tables and the empty paragraph between them,
// every list number, the address, every text of the tables in cells).
TEST_F(TripMends, TablesPageBreaksListsLinksAndNestedTablesReadAsTheyAre) {
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset129 Malgun Gothic;}}\n"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7"
      "\\listoverridecount0\\ls1}}\n"
      "\\pard\\f1 \\u44228?\\u50557? {\\field{\\*\\fldinst HYPERLINK \"http://www.example.com/\\u21512?\\u21516?/1.html\"}"
      "{\\fldrslt link}} after\\par\n"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl A\\cell B\\cell\\row\n"
      "\\pard\\par\n\\pard\\page\n"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl C\\cell D\\cell\\row\n"
      "\\pard\\pagebb after table\\par\n"
      "\\pard\\ls1 one\\par\\pard\\ls1\\pagebb two\\par\\pard\\ls1 three\\par\n"
      "\\trowd\\cellx6000\\pard\\intbl Level one\\par\n"
      "\\pard\\intbl\\itap2 Level two before\\par\n"
      "\\pard\\intbl\\itap3 Deep A\\nestcell Deep B\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\n"
      "\\pard\\intbl\\itap3 Deep C\\nestcell Deep D\\nestcell{\\*\\nesttableprops\\trowd\\cellx1000\\cellx2000\\nestrow}\n"
      "\\pard\\intbl\\itap2 Level two after\\nestcell{\\*\\nesttableprops\\trowd\\cellx4000\\nestrow}\n"
      "\\pard\\intbl one after\\cell\\row\n\\pard end\\par}";
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  auto shape = [](TTripEditor& doc) {
    std::string s;
    for (Integer i = 0; i < doc.V().ItemCount(); ++i) {
      TCusDocElement* item = doc.V().GetItem(i);
      if (item->GetPageBreakBefore()) s += "/";
      if (dynamic_cast<TInForm*>(item))
        s += "T";
      else if (dynamic_cast<TFlager*>(item))
        s += "m";
      else if (item->StyleNo >= 0 && item->StartsParagraph())
        s += doc.V().GetItemText(i).empty() ? "_" : "p";
    }
    return s;
  };
  // A paragraph "p", an empty one "_", a list marker "m" (its paragraph's text goes on from it), a
  // table "T", each after "/" where it begins a page.
  EXPECT_EQ(shape(*e), "pT_/T/pm/mmTp");
  const std::string written = Write("RTF", *e);
  EXPECT_EQ(written.find("HYPERLINK \"http://www.example.com/\\u21512?\\u21516?/1.html\""), written.find("HYPERLINK"))
      << written;
  auto back = Read("RTF", written);
  ASSERT_TRUE(back);
  EXPECT_EQ(shape(*back), shape(*e));
  EXPECT_EQ(trip_check::RtfWithoutListIds(Write("RTF", *back)), trip_check::RtfWithoutListIds(written));

  if (!CanAskLibreOffice()) GTEST_SKIP() << "soffice is not installed";
  const std::string file = dir / "ours.rtf";
  WriteAll(file, written);
  const auto text = LibreOfficeReadings(dir, {file});
  const auto html = LibreOfficeConversions(dir, {file}, "html", "html");
  ASSERT_EQ(text.count(file), 1u);
  ASSERT_EQ(html.count(file), 1u);
  std::vector<std::string> lines;
  for (const std::string& line : text.at(file))
    if (!corpus_detail::Trim(line).empty()) lines.push_back(corpus_detail::Trim(line));
  const std::vector<std::string> expected = {"계약 link after", "A", "B", "C", "D", "after table", "1. one", "2. two",
                                             "3. three", "Level one", "Level two before", "Deep A", "Deep B", "Deep C",
                                             "Deep D", "Level two after", "one after", "end"};
  EXPECT_EQ(lines, expected) << written;
  const std::string& h = html.at(file);
  EXPECT_NE(h.find("href=\"http://www.example.com/%E5%90%88%E5%90%8C/1.html\""), std::string::npos) << h;
  size_t breaks = 0, tables = 0;
  for (size_t at = h.find("page-break-before: always"); at != std::string::npos; at = h.find("page-break", at + 1)) ++breaks;
  for (size_t at = h.find("<table"); at != std::string::npos; at = h.find("<table", at + 1)) ++tables;
  EXPECT_EQ(breaks, 3u) << h;
  EXPECT_EQ(tables, 5u) << h;
}

// A cell's empty last paragraph, a line break that ends the document, Word's line spacing of 1.08
// lines (259 twips) and a paragraph border without a colour: read, and written so that the first
// trip writes again what it wrote.
TEST_F(TripMends, EmptyLastParagraphsLineBreaksLineSpacingAndPlainBordersSettle) {
  const std::string rtf = Rtf(
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl a\\par\\pard\\intbl\\cell b\\cell\\row\n"
      "\\pard\\sl259\\slmult1 spaced\\par\n"
      "\\pard\\brdrb\\brdrs\\brdrw10\\brsp20 bordered\\par\n"
      "\\pard end\\line ");
  auto e = Read("RTF", rtf);
  ASSERT_TRUE(e);
  TInForm* t = FirstTable(*e);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->GetCell(t->FirstWrittenRow(), 0)->ItemCount(), 2);
  TFormat* sheet = e->V().GetStyle();
  Integer spaced = -1, bordered = -1;
  for (Integer i = 0; i < e->V().ItemCount(); ++i) {
    if (WideToUtf8(e->V().GetItemTextW(i)) == "spaced") spaced = e->V().GetItemParaNo(i);
    if (WideToUtf8(e->V().GetItemTextW(i)) == "bordered") bordered = e->V().GetItemParaNo(i);
  }
  ASSERT_GE(spaced, 0);
  ASSERT_GE(bordered, 0);
  EXPECT_EQ(sheet->kxSegFormats.GetItem(spaced)->LineSpacing, 108);
  const TBorder* border = sheet->kxSegFormats.GetItem(bordered)->GetBorder();
  EXPECT_NE(border->DocuFormat, tbZero);
  EXPECT_EQ(border->Color, clWindowText);
  const Integer last = e->V().ItemCount() - 1;
  EXPECT_TRUE(e->V().GetItem(last)->GetLineBreakBefore() && e->V().GetItemText(last).empty());

  const std::string first = Write("RTF", *e);
  EXPECT_NE(first.find("\\sl259\\slmult1"), std::string::npos) << first;
  EXPECT_NE(first.find("\\brdrb\\brsp"), std::string::npos) << first;
  EXPECT_EQ(first.find("\\brdrcf"), std::string::npos) << first;
  auto back = Read("RTF", first);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Native(), e->Native());
  EXPECT_EQ(Write("RTF", *back), first);

  // The window's import makes the bordered paragraph plain, and keeps nothing of its border (the
  // spacing under it), nor its style where the caret stands in it (a document of that paragraph
  // alone): it is stored as the plain paragraph it exports reads back.
  auto alone = Read("RTF", Rtf("\\pard\\qc\\brdrb\\brdrs\\brdrw10\\brsp20 bordered\\par\n"));
  ASSERT_TRUE(alone);
  for (TTripEditor* doc : {e.get(), alone.get()}) {
    auto imported = Read("window RTF", Write("window RTF", *doc));
    ASSERT_TRUE(imported);
    auto again = Read("window RTF", Write("window RTF", *imported));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Native(), imported->Native());
  }
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// A document holding a shape whose first trip is known to change it is excused only for that
// change: a cell's note, which RTF does not carry, lost beside it fails the trip. Each seed makes a
// table and one such shape (read-only cells, cell controls, a table without a number row). A site
// plan's document is compared with its own trip without the plans, which loses such a note too.
TEST_F(TripMends, AKnownChangeExcusesNothingBesideIt) {
  for (const int seed : {700004, 700013, 700042}) {
    SCOPED_TRACE(seed);
    const TTripDocument d = MakeTripDocument(uint64_t(seed));
    std::unique_ptr<TTripEditor> model = check.Model(d);
    ASSERT_TRUE(model);
    auto firstTrip = [&](bool known) {
      int n = 0;
      for (const TTripFault& f : check.CheckModel(d, *model, "RTF"))
        n += f.Property == "first trip" && f.Known == known;
      return n;
    };
    EXPECT_EQ(firstTrip(false), 0);
    EXPECT_EQ(firstTrip(true), 1);
    TInForm* t = FirstTable(*model);
    ASSERT_TRUE(t);
    t->GetCell(t->FirstWrittenRow(), 0)->Hint = "note";
    EXPECT_EQ(firstTrip(false), 1);
  }
}

// Nor does such a shape excuse the first trip of a pair its change was not found to make: the
// native stream, the sheets, the text and the window's import must settle beside it. A known
// fault without a change of its own (the sheet's row heights) still excuses its property.
TEST(TripCheckKnown, AShapeWithAChangeExcusesOnlyWhatThatChangeMade) {
  TTripDocument d;
  d.Shapes = {"read-only cells", "cell controls", "site plan", "table without a number row"};
  for (const char* pair : {"native", "XLS", "text", "window RTF", "RTF"}) {
    std::vector<TTripFault> faults = {{pair, "first trip", "the stored stream changed"},
                                      {pair, "no growth", "the text styles grew"}};
    TTripCheck::MarkKnownFaults(d, faults);
    EXPECT_FALSE(faults[0].Known) << pair;
    EXPECT_FALSE(faults[1].Known) << pair;
  }
  std::vector<TTripFault> heights = {{"XLS", "first row heights", "higher"}};
  TTripCheck::MarkKnownFaults(d, heights);
  EXPECT_TRUE(heights[0].Known);
}

}  // namespace
}  // namespace kx::test
