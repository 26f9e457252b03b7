// Documents that settle at the first trip: what a pair reads back is held, and stored, as the
// document it wrote. Each case is a small document whose stored stream changed at the first trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TripCheck.h"
#include "document/model/PictureItems.h"
#include "tables/InForm.h"
#include "platform/graphics/Bitmap.h"

namespace kx::test {
namespace {

class TripSettling : public ::testing::Test {
 protected:
  TTripCheck check;
  TempDir dir;

  std::unique_ptr<TTripEditor> ReadThrough(const std::string& pair, const std::string& bytes) {
    auto e = std::make_unique<TTripEditor>();
    if (!check.PairNamed(pair).Read(*e, bytes, dir)) return nullptr;
    e->E().Reformat();
    return e;
  }
  // The stored stream of what PAIR reads back of what it wrote of E (list identifiers blanked,
  // and table names, which a paste gives anew).
  std::string AfterTrip(const std::string& pair, TTripEditor& e) {
    auto back = ReadThrough(pair, check.PairNamed(pair).Write(e, dir));
    return back ? Stored(*back) : std::string("(no reading)");
  }
  static std::string Stored(TTripEditor& e) {
    return trip_check::WithoutTableNames(trip_check::WithoutListIds(e.Native()));
  }
  // Over the widths X from FROM, the tables RTF(X) whose cell 1 of printed row ROW (of SPAN grid
  // columns) holds one line that fills it: two such cells keep their height through the sheet,
  // and the sheet's reading settles.
  void ExpectFullCellsKeepTheirLines(const std::function<std::string(int)>& rtf, int from, Integer row, Integer span);
};

std::string SettlingRtf(const std::string& body) {
  return "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset134 SimSun;}}\n"
         "{\\colortbl;\\red255\\green0\\blue0;}\n" + body + "}";
}

uint32_t Le32At(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// A device-independent bitmap of an RTF is held as a whole BMP file: its header says where the
// pixels start (it said 0, and the bitmap written and read back said 54). A picture of PNG, which
// the writer gives as such a bitmap, settles at the first trip of each RTF pair.
TEST_F(TripSettling, ABitmapFromRtfIsHeldAsAWholeFile) {
  // 2 x 2 pixels of 24 bits: a 40-byte header and two rows of 8 bytes.
  std::string dib;
  for (uint32_t v : {40u, 2u, 2u}) dib += std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
  dib += std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0') + std::string(16, '\x7F');
  std::string hex;
  for (unsigned char c : dib) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
  auto e = ReadThrough("RTF", SettlingRtf("\\pard {\\pict\\dibitmap0\\picw2\\pich2 " + hex + "}\\par\n"));
  ASSERT_TRUE(e);
  TKxPictureEle* picture = nullptr;
  for (Integer i = 0; i < e->V().ItemCount() && !picture; ++i) picture = dynamic_cast<TKxPictureEle*>(e->V().GetItem(i));
  ASSERT_TRUE(picture);
  auto* bitmap = dynamic_cast<TBitmap*>(picture->GetPicture());
  ASSERT_TRUE(bitmap);
  const std::string file = bitmap->SaveToBytes();
  ASSERT_GE(file.size(), 14u + 40u + 16u);
  EXPECT_EQ(Le32At(file, 10), 54u);
  EXPECT_EQ(file.substr(14), dib);

  TTripPicture png;
  png.Width = 80;
  png.Height = 60;
  TTripDocument d;
  TTripBlock b;
  b.Kind = TTripBlock::bkPicture;
  b.Picture = png;
  d.Blocks.push_back(b);
  auto model = check.Model(d);
  ASSERT_TRUE(model);
  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(AfterTrip(pair, *model), Stored(*model));
  }
}

// A metafile given with its placeable header, as a picture of the body and beside a list in a
// table's cells, is held as RTF carries it: the document settles at the first trip of each RTF
// pair (the header went at the first trip before, 22 bytes of the stored stream).
TEST_F(TripSettling, AMetafileAndAListInCellsSettle) {
  TTripPicture wmf;
  wmf.Kind = tpWmf;
  wmf.Width = 40;
  wmf.Height = 30;
  wmf.Permille = 500;
  TTripBlock picture, item, text;
  picture.Kind = TTripBlock::bkPicture;
  picture.Picture = wmf;
  text.Runs.emplace_back();
  text.Runs.back().Text = "text";
  item = text;
  item.Kind = TTripBlock::bkList;
  item.List = 1;
  TTripBlock table;
  table.Kind = TTripBlock::bkTable;
  TTripRow row;
  row.Gap = 60;
  row.Cells.resize(2);
  row.Cells[0].Blocks = {item, item};
  row.Cells[0].Right = 2000;
  row.Cells[1].Blocks = {text, picture};
  row.Cells[1].Right = 4000;
  table.Rows = {row, row};
  TTripDocument d;
  d.Lists.push_back(TTripList{});
  d.Blocks = {picture, table, text};
  auto model = check.Model(d);
  ASSERT_TRUE(model);
  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(AfterTrip(pair, *model), Stored(*model));
  }
}

// A list paragraph that counts on holds no start of its own, whatever start the list's override
// gives: the stored marker is the same after a trip, which writes that start as the first
// paragraph's restart.
TEST_F(TripSettling, AListThatCountsOnHoldsNoStartOfItsOwn) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid101}}"
      "{\\*\\listoverridetable{\\listoverride\\listid101\\listoverridecount1{\\lfolevel\\listoverridestartat"
      "\\levelstartat3}\\ls1}}\n";
  auto e = ReadThrough("RTF", SettlingRtf(lists + "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl0 two\\par"
                                                  "\\pard\\ls1\\ilvl0 three\\par\n"));
  ASSERT_TRUE(e);
  std::vector<std::string> shown;
  std::vector<Integer> starts;
  for (Integer i = 0; i < e->V().ItemCount(); ++i)
    if (auto* m = dynamic_cast<TFlager*>(e->V().GetItem(i))) {
      shown.push_back(trip_check::MarkerShown(*m, e->V()));
      if (!m->UseStart) starts.push_back(m->StartFrom);
    }
  EXPECT_EQ(shown, (std::vector<std::string>{"3.", "4.", "5."}));
  EXPECT_EQ(starts, (std::vector<Integer>{1, 1}));
  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
  }
  // A bullet level counts nothing: the start its list table gives it is not kept (no writer
  // writes it), and the list settles.
  auto bullets = ReadThrough(
      "RTF", SettlingRtf("{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\leveljc0\\levelstartat4"
                         "{\\leveltext\\'01\\u8226 ?;}{\\levelnumbers;}\\fi-360\\li720}\\listid101}}"
                         "{\\*\\listoverridetable{\\listoverride\\listid101\\listoverridecount0\\ls1}}\n"
                         "\\pard\\ls1\\ilvl0 one\\par\\pard\\ls1\\ilvl0 two\\par\n"));
  ASSERT_TRUE(bullets);
  EXPECT_EQ(AfterTrip("RTF", *bullets), Stored(*bullets));
}

// The number row a paste gives a table is plain wherever the caret stood: the numbers do not take
// the bold, underline or background of the text the caret was in, nor the link of a link the
// pasted text ends with, and a pasted table settles.
TEST_F(TripSettling, ANumberRowIsPlainWhereverTheCaretStood) {
  for (const std::string& after : {std::string("\\pard {\\b\\ul\\cf1 bold red}\\par\n"),
                                   std::string("\\pard {\\field{\\*\\fldinst HYPERLINK \"http://a.b/\"}{\\fldrslt link}}\n")}) {
    SCOPED_TRACE(after);
    auto e = ReadThrough("RTF", SettlingRtf("\\trowd\\cellx1500\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\n" + after));
    ASSERT_TRUE(e);
    EXPECT_EQ(AfterTrip("clipboard RTF", *e), Stored(*e));
    auto pasted = ReadThrough("clipboard RTF", check.PairNamed("clipboard RTF").Write(*e, dir));
    ASSERT_TRUE(pasted);
    for (TTripEditor* x : {e.get(), pasted.get()}) {
      TInForm* table = nullptr;
      for (Integer i = 0; i < x->V().ItemCount() && !table; ++i) table = dynamic_cast<TInForm*>(x->V().GetItem(i));
      ASSERT_TRUE(table && table->HasNumberRow());
      TInFormCell* number = table->GetCell(0, 0);
      ASSERT_TRUE(number && number->ItemCount() > 0);
      const TFontEx* look = x->E().GetStyle()->kxTextFormats.GetItem(number->GetItemStyle(0));
      EXPECT_EQ(look->DocuFormat, TFontStyles(0));
      EXPECT_EQ(look->BackColor, clNone);
      EXPECT_FALSE(look->Jump);
    }
  }
}

// A table that starts what a paste brings keeps its own paragraph style, the indent its rows
// give it, wherever the caret stood: it settles at the first trip.
TEST_F(TripSettling, APastedTableKeepsItsIndent) {
  const std::string cell = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10"
                           "\\clbrdrb\\brdrs\\brdrw10\\cellx";
  for (const Integer twips : {150, 600}) {
    SCOPED_TRACE(twips);
    auto e = ReadThrough("RTF", SettlingRtf("\\trowd\\trgaph0\\trleft" + std::to_string(twips) + cell +
                                            std::to_string(twips + 1200) + "\\pard\\intbl a\\cell\\row\n"
                                            "\\pard after\\par\n"));
    ASSERT_TRUE(e);
    auto pasted = ReadThrough("clipboard RTF", check.PairNamed("clipboard RTF").Write(*e, dir));
    ASSERT_TRUE(pasted);
    EXPECT_EQ(Stored(*pasted), Stored(*e));
    TInForm* table = nullptr;
    Integer at = 0;
    for (; at < pasted->V().ItemCount() && !table; ++at) table = dynamic_cast<TInForm*>(pasted->V().GetItem(at));
    ASSERT_TRUE(table);
    const TParagra* style = pasted->E().GetStyle()->kxSegFormats.GetItem(pasted->V().GetItemParaNo(at - 1));
    EXPECT_EQ(style->LeftIndent, twips / 15);
  }
}

// The empty pieces of a cell merged across are read as nothing of the cell: they add no paragraph
// style, neither one that nothing uses (a column only such pieces cover) nor one that a later
// paragraph takes up and so stands earlier in the style sheet than a reading of the written file
// gives it. Both tables settle at the first trip.
TEST_F(TripSettling, TheEmptyPiecesOfAMergedCellAddNoParagraphStyle) {
  const std::string row = "\\trowd\\trgaph45\\cellx1500\\clmrg\\cellx3000\\cellx4500"
                          "\\pard\\intbl\\qc a\\cell\\pard\\intbl\\cell\\pard\\intbl\\qr b\\cell\\row\n";
  for (const std::string& body : {row + row + "\\pard\\qc end\\par\n", row + "\\pard end\\par\n"}) {
    SCOPED_TRACE(body);
    auto e = ReadThrough("RTF", SettlingRtf(body));
    ASSERT_TRUE(e);
    const Integer styles = e->E().GetStyle()->kxSegFormats.GetCount();
    TStyleUsageLists usage;
    usage.ConvertParaStyles = true;
    e->E().GetDocValue()->RemoveUnusedStyles(usage);
    EXPECT_EQ(e->E().GetStyle()->kxSegFormats.GetCount(), styles) << "a paragraph style that nothing uses";
    auto again = ReadThrough("RTF", SettlingRtf(body));
    ASSERT_TRUE(again);
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pair);
      EXPECT_EQ(AfterTrip(pair, *again), Stored(*again));
    }
  }
}

// A table in a cell keeps its cells' own widths through RTF, also where its content (here a
// paragraph's indent) shows a cell wider than that: the boundaries give the widths shown, and
// the table settles at the first trip.
TEST_F(TripSettling, ATableInACellKeepsItsCellsWidthsWhereItsContentWidensThem) {
  const std::string inner = "\\pard\\intbl\\itap2\\li720 ab\\nestcell \\pard\\intbl\\itap2 ab\\nestcell "
                            "{\\*\\nesttableprops\\trowd\\trgaph15\\cellx300\\clmrg\\cellx450\\cellx900\\nestrow}";
  auto e = ReadThrough("RTF", SettlingRtf("\\trowd\\trgaph45\\cellx4000\\pard\\intbl " + inner +
                                          "\\pard\\intbl after\\cell\\row\n\\pard end\\par\n"));
  ASSERT_TRUE(e);
  TInForm* nested = nullptr;
  for (Integer i = 0; i < e->V().ItemCount() && !nested; ++i)
    if (auto* t = dynamic_cast<TInForm*>(e->V().GetItem(i)))
      for (Integer k = 0; k < t->GetCell(1, 0)->ItemCount() && !nested; ++k)
        nested = dynamic_cast<TInForm*>(t->GetCell(1, 0)->GetItem(k));
  ASSERT_TRUE(nested && nested->LayoutState);
  // The first cell's indent widens it beyond its own width.
  TInFormCell* narrow = nested->GetCell(0, 0);
  ASSERT_TRUE(narrow && narrow->ColSpan == 2);
  EXPECT_GT(nested->LayoutState->ColWidths[0] + nested->LayoutState->ColWidths[1], narrow->InnerWidth);
  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
  }
}

// The same through a cell merged across: a table in that cell whose narrow cells an indent widens
// keeps their own widths, and the document settles at the first trip (each trip widened them, and
// the stored document grew).
TEST_F(TripSettling, ATableInACellMergedAcrossKeepsItsCellsWidths) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string indented = "\\pard\\intbl\\itap2\\li720 \\u20057?\\nestcell ";
  const std::string empty = "\\pard\\intbl\\itap2 \\nestcell ";
  auto props = [&](int a, int b, int c) {
    return "{\\*\\nesttableprops\\trowd\\trgaph30" + box + "\\cellx" + std::to_string(a) + box + "\\cellx" +
           std::to_string(b) + box + "\\cellx" + std::to_string(c) + "\\nestrow}\n";
  };
  const std::string rtf = SettlingRtf("\\trowd\\trgaph75" + box + "\\cellx3975\\clmrg" + box + "\\cellx5775\n"
                                      "\\pard\\intbl " + indented + indented + empty + props(300, 600, 1350) +
                                      empty + empty + empty + props(750, 1050, 1350) +
                                      "\\pard\\intbl \\cell \\pard\\intbl \\cell \\row\n\\pard end\\par\n");
  auto e = ReadThrough("RTF", rtf);
  ASSERT_TRUE(e);
  for (const char* pair : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pair);
    EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
  }
}

// Cells merged down through the sheet: a row the sheet's one font makes higher beside a cell
// merged down, and cells merged down from the first row over a row that only merged cells
// cover. The table read from the sheet is stored as the next reading of its own sheet stores it
// (a cell merged down kept the first sheet's rows while they came out higher, and the next trip
// stored another height), and RTF, the sheet and RTF again write the rows the second round wrote.
TEST_F(TripSettling, CellsMergedDownSettleThroughTheSheet) {
  const std::string row = "\\trowd\\trgaph60\\trrh300";
  const std::vector<std::string> tables = {
      row + "\\cellx1500\\clvmgf\\cellx3000\\pard\\intbl {\\fs48 A}\\par{\\fs16 b}\\par{\\fs16 c}\\cell d\\cell\\row\n" +
          row + "\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl e\\cell \\cell\\row\n",
      row + "\\clvmgf\\cellx1500\\clvmgf\\cellx3000\\cellx4500\\pard\\intbl " +
          "{\\fs48 a}\\par{\\fs16 b c}\\cell x\\cell {\\fs40 y}\\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\clvmrg\\cellx3000\\clvmgf\\cellx4500\\pard\\intbl \\cell \\cell d\\par e\\par f\\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\cellx3000\\clvmrg\\cellx4500\\pard\\intbl \\cell {\\fs48 g}\\par h\\cell \\cell\\row\n",
      // A row that only merged cells cover (the third), the first row of a cell of two lines
      // merged down over a row of its own: the two lines' height goes to that row, not to the
      // last row, which grew by the third's height at every reading of the sheet.
      row + "\\cellx1500\\clvmgf\\cellx3000\\pard\\intbl a\\cell b\\cell\\row\n" +
          row + "\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl c\\cell \\cell\\row\n" +
          row + "\\clvmgf\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl d\\par e\\cell \\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\cellx3000\\pard\\intbl \\cell f\\cell\\row\n",
      // The same with two cells merged down side by side over the last two rows, one of two
      // lines, under a cell merged over the first three: the third row, which only merged cells
      // cover, is free for both, and the last row keeps the height of its own cell.
      row + "\\clvmgf\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl a\\cell b\\cell c\\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\cellx3000\\cellx4500\\pard\\intbl \\cell d\\cell e\\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\clvmgf\\cellx3000\\clvmgf\\cellx4500\\pard\\intbl \\cell f\\par g\\cell h\\cell\\row\n" +
          row + "\\cellx1500\\clvmrg\\cellx3000\\clvmrg\\cellx4500\\pard\\intbl i\\cell \\cell \\cell\\row\n",
      // A staircase of cells merged down over two rows each, of several lines: the middle rows
      // only merged cells cover, and each is free for two of them. The middle cell shared its
      // extra out over both, the upper of them grew at every reading of the sheet.
      row + "\\cellx1500\\clvmgf\\cellx3000\\pard\\intbl a\\cell b\\par c\\par d\\cell\\row\n" +
          row + "\\clvmgf\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl e\\par f\\par g\\par h\\cell \\cell\\row\n" +
          row + "\\clvmrg\\cellx1500\\clvmgf\\cellx3000\\pard\\intbl \\cell i\\par j\\cell\\row\n" +
          row + "\\cellx1500\\clvmrg\\cellx3000\\pard\\intbl {\\fs48 k}\\par l\\par m\\cell \\cell\\row\n",
  };
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    auto e = ReadThrough("RTF", SettlingRtf(table + "\\pard end\\par\n"));
    ASSERT_TRUE(e);
    auto sheet = ReadThrough("XLS", check.PairNamed("XLS").Write(*e, dir));
    ASSERT_TRUE(sheet);
    const std::string stored = Stored(*sheet), again = AfterTrip("XLS", *sheet);
    EXPECT_TRUE(again == stored) << trip_check::FirstDifference(stored, again);
    std::vector<std::string> rtfs;
    for (int round = 0; round < 3; ++round) {
      rtfs.push_back(check.PairNamed("RTF").Write(*e, dir));
      e = ReadThrough("RTF", rtfs.back());
      ASSERT_TRUE(e);
      e = ReadThrough("XLS", check.PairNamed("XLS").Write(*e, dir));
      ASSERT_TRUE(e);
    }
    EXPECT_TRUE(rtfs[2] == rtfs[1]) << trip_check::FirstDifference(rtfs[1], rtfs[2]);
  }
}

// The window's import gives list numbers and tabs as text: the number or the tab made text is one
// item with the text of its look beside it, as its next reading gives it; a cell of the plain
// look's white holds no colour of its own, as an unshaded cell read back does. Both settle.
TEST_F(TripSettling, TheWindowsImportSettles) {
  const std::string lists =
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\leveljc0\\levelstartat1"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid101}}"
      "{\\*\\listoverridetable{\\listoverride\\listid101\\listoverridecount0\\ls1}}\n";
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string rtf = SettlingRtf(lists + "\\pard\\ls1\\ilvl0 one\\tab two\\par\\pard\\ls1\\ilvl0 three\\par\n"
                                              "\\trowd\\trgaph45\\clcbpat1" + box + "\\cellx1500" + box + "\\cellx3000"
                                              "\\pard\\intbl a\\cell b\\cell\\row\n\\pard end\\par\n");
  auto e = ReadThrough("window RTF", rtf);
  ASSERT_TRUE(e);
  for (Integer i = 1; i < e->V().ItemCount(); ++i)
    EXPECT_FALSE(e->V().CanJoinItems(i - 1, e->V().GetItem(i - 1), false, e->V().GetItem(i)))
        << "items " << i - 1 << " and " << i << " of one look in one line";
  EXPECT_EQ(AfterTrip("window RTF", *e), Stored(*e));
}

// Rows that only cells merged down cover keep the heights the file gave them: a cell over two
// rows fixes the height of the one it alone covers, and a cell over three rows that needs no more
// than those rows give adds nothing to it (it shared its height out again over all three rows, and
// the row grew a pixel at every trip).
TEST_F(TripSettling, RowsThatOnlyMergedCellsCoverKeepTheirHeights) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  auto row = [&](const std::string& height, const std::string& first, const std::string& second, const std::string& text) {
    return "\\trowd\\trgaph15\\trrh" + height + first + box + "\\cellx1050" + second + box + "\\cellx2550\\pard\\intbl " +
           text + "\\row\n";
  };
  const std::string rtf = SettlingRtf(row("195", "", "\\clvmgf", "a\\cell\\cell") +
                                      row("195", "\\clvmgf", "\\clvmrg", "\\cell\\cell") +
                                      row("225", "\\clvmrg", "\\clvmgf", "\\cell d\\cell") +
                                      row("240", "\\clvmrg", "\\clvmrg", "\\cell\\cell") + "\\pard\\par\n");
  auto e = ReadThrough("RTF", rtf);
  ASSERT_TRUE(e);
  const std::string written = check.PairNamed("RTF").Write(*e, dir);
  std::string heights;
  for (size_t at = written.find("\\trrh"); at != std::string::npos; at = written.find("\\trrh", at + 1))
    heights += written.substr(at + 5, 3) + " ";
  EXPECT_EQ(heights, "195 195 225 240 ");
  EXPECT_EQ(AfterTrip("RTF", *e), Stored(*e));
}

// A page break before the document's first paragraph ("\page" before any text, as "\pagebb"
// on it) is no break: the first page begins there. A break before a later paragraph is kept.
// Both settle at the first trip (the first paragraph's break was read from "\page" and written
// as "\pagebb", which reads as none).
TEST_F(TripSettling, APageBreakBeginsAPageOnlyAfterTheFirstParagraph) {
  struct TCase {
    const char* Body;
    std::vector<bool> Breaks;  // each paragraph's
  };
  const TCase cases[] = {
      {"\\pard\\qc\\page {\\f1\\b \\u21512?}\\par\n", {false}},
      {"\\pard\\pagebb a\\par\n", {false}},
      {"\\pard a\\par\\pard\\qc\\page {\\f1\\b \\u21512?}\\par\n", {false, true}},
      {"\\pard\\par\\pard\\page b\\par\n", {false, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    auto e = ReadThrough("RTF", SettlingRtf(c.Body));
    ASSERT_TRUE(e);
    std::vector<bool> breaks;
    for (Integer i = 0; i < e->V().ItemCount(); ++i)
      if (!e->V().GetItem(i)->GetContinuesPrev()) breaks.push_back(e->V().GetItem(i)->GetPageBreakBefore());
    EXPECT_EQ(breaks, c.Breaks);
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pair);
      EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
    }
  }
}

// A page break in a table cell ("\page" before a cell's paragraph or before a table in it, a
// "\pagebb" there) is none: a cell has no page of its own, and no writer could say it (a reading
// that gave the cell's item the break lost it at the next trip). A break before the table and one
// after it are kept.
TEST_F(TripSettling, APageBreakInATableCellIsNone) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string row = "\\trowd\\trgaph30" + box + "\\cellx3000";
  const std::string nested = "\\pard\\intbl\\itap2 inner\\nestcell{\\*\\nesttableprops\\trowd" + box + "\\cellx1500\\nestrow}";
  const std::string bodies[] = {
      row + "\\pard\\intbl a\\par\\pard\\intbl \\page b\\cell\\row\n",
      row + "\\pard\\intbl a\\par\\pard\\intbl\\pagebb b\\cell\\row\n",
      row + "\\pard\\intbl a\\par\\page " + nested + "\\pard\\intbl b\\cell\\row\n",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    auto e = ReadThrough("RTF", SettlingRtf("\\pard x\\par\\pard\\page\n" + body + "\\pard\\page y\\par\n"));
    ASSERT_TRUE(e);
    std::vector<bool> breaks;  // the body's items that begin a paragraph: x, the table, y
    for (Integer i = 0; i < e->V().ItemCount(); ++i)
      if (!e->V().GetItem(i)->GetContinuesPrev()) breaks.push_back(e->V().GetItem(i)->GetPageBreakBefore());
    EXPECT_EQ(breaks, std::vector<bool>({false, true, true}));
    int inCells = 0;
    trip_change::EachCell(e->V(), [&](TInFormCell& cell) {
      for (Integer i = 0; i < cell.ItemCount(); ++i) inCells += cell.GetItem(i)->GetPageBreakBefore();
    });
    EXPECT_EQ(inCells, 0);
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pair);
      EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
    }
  }
}

// A link in a table cell goes out with its own title: the top document's item of the same index
// (here the table, whose hint is its name) gave it its hint, which the next trip read as the
// link's (and a paste, which names the table anew, as another).
TEST_F(TripSettling, ALinkInATableCellKeepsItsOwnTitle) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  for (const char* tooltip : {"", " \\\\o \"Tip\""}) {
    SCOPED_TRACE(tooltip);
    auto e = ReadThrough("RTF", SettlingRtf("\\trowd\\trgaph30" + box + "\\cellx3000\\pard\\intbl "
                                            "{\\field{\\*\\fldinst HYPERLINK \"http://a.example/x\"" + tooltip +
                                            "}{\\fldrslt here}} b\\cell\\row\n\\pard y\\par\n"));
    ASSERT_TRUE(e);
    const std::string written = check.PairNamed("RTF").Write(*e, dir);
    const size_t field = written.find("HYPERLINK");
    ASSERT_NE(field, std::string::npos);
    EXPECT_EQ(written.substr(field, written.find('}', field) - field),
              std::string("HYPERLINK \"http://a.example/x\"") + (*tooltip ? " \\\\o \"Tip\"" : ""));
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pair);
      EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
    }
  }
}

// A cell narrower than its content (an indent) in a table with columns that only cells merged
// across cover: the cells take the widths shown before the number row takes the columns', so
// that those columns share their room out as at the next reading (the number row held 65 and 63
// pixels, the next reading 64 and 64, and the boundary moved at every trip).
TEST_F(TripSettling, ColumnsOnlyMergedCellsCoverKeepTheirShareBesideACellItsContentWidens) {
  const std::string box = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";
  const std::string tables[] = {
      // The cell widened stands beside a cell merged across two columns, all three under one cell.
      "\\trowd\\trgaph75" + box + "\\cellx1350\\clmrg" + box + "\\cellx1950\\clmrg" + box + "\\cellx2550"
          "\\pard\\intbl \\cell \\pard\\intbl \\cell \\pard\\intbl \\cell \\row\n"
          "\\trowd\\trgaph75" + box + "\\cellx1350\\clmrg" + box + "\\cellx1950" + box + "\\cellx2550"
          "\\pard\\intbl \\cell \\pard\\intbl \\cell \\pard\\intbl \\li720 {\\i a}\\cell \\row\n",
      // The cell widened is the first; two columns under cells merged across only.
      "\\trowd\\trgaph90" + box + "\\cellx600\\clmrg" + box + "\\cellx2100\\clmrg" + box + "\\cellx4050\\clmrg" + box +
          "\\cellx5400\\pard\\intbl \\cell \\pard\\intbl \\cell \\pard\\intbl \\cell \\pard\\intbl \\cell \\row\n"
          "\\trowd\\trgaph30" + box + "\\cellx600" + box + "\\cellx2100\\clmrg" + box + "\\cellx4050\\clvmgf" + box +
          "\\cellx5400\\pard\\intbl \\qr\\li360 {\\i 1}\\cell \\pard\\intbl \\cell \\pard\\intbl \\cell \\pard\\intbl \\cell \\row\n",
  };
  for (const std::string& table : tables) {
    SCOPED_TRACE(table);
    auto e = ReadThrough("RTF", SettlingRtf(table + "\\pard\\par\n"));
    ASSERT_TRUE(e);
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      SCOPED_TRACE(pair);
      EXPECT_EQ(AfterTrip(pair, *e), Stored(*e));
    }
  }
}

// The first table of E's document, and whether a cell of it holds one line that fills its content
// to the pixel.
TInForm* FirstTable(TTripEditor& e) {
  for (Integer i = 0; i < e.V().ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(e.V().GetItem(i))) return t;
  return nullptr;
}
bool OneLineFillsTheCell(const TInForm& t, const TInFormCell& cell) {
  Integer right = 0;
  for (Integer k = 0; k < cell.Lines.Count(); ++k)
    right = std::max(right, cell.Lines.GetLine(k)->Left + cell.Lines.GetLine(k)->Width);
  return cell.Lines.Count() == 1 && right == cell.Width - t.ScaleX(2 * t.GetCellPadding());
}
const char* const kBoxedCell = "\\clbrdrl\\brdrs\\brdrw10\\clbrdrt\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10";

void TripSettling::ExpectFullCellsKeepTheirLines(const std::function<std::string(int)>& rtf, int from, Integer row,
                                                 Integer span) {
  int found = 0;
  for (int x = from; x < 4000 && found < 2; x += 5) {
    auto e = ReadThrough("RTF", rtf(x));
    ASSERT_TRUE(e);
    TInForm* t = FirstTable(*e);
    ASSERT_TRUE(t);
    TInFormCell* cell = t->GetCell(t->FirstWrittenRow() + row, 1);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->ColSpan, span);
    if (!OneLineFillsTheCell(*t, *cell)) continue;
    ++found;
    SCOPED_TRACE(x);
    const Integer height = cell->DocHeight;
    auto sheet = ReadThrough("XLS", check.PairNamed("XLS").Write(*e, dir));
    ASSERT_TRUE(sheet);
    TInForm* back = FirstTable(*sheet);
    ASSERT_TRUE(back && back->GetCell(back->FirstWrittenRow() + row, 1));
    EXPECT_EQ(back->GetCell(back->FirstWrittenRow() + row, 1)->DocHeight, height);
    EXPECT_EQ(AfterTrip("XLS", *sheet), Stored(*sheet));
  }
  EXPECT_GT(found, 0) << "no cell width where the text fills its cell";
}

// A cell whose text fills its width to the pixel keeps its lines through the sheet: the sheet's
// cells keep two borders between their contents where a table of shared borders keeps one, and
// the column whose text needs the pixel gets it (it came back a pixel narrower, its text took
// another line and its row grew).
TEST_F(TripSettling, ATextThatFillsItsCellKeepsItsLinesThroughTheSheet) {
  const std::string box = kBoxedCell;
  // Cells of a few widths about the text's: those where it fills the cell exactly are the case.
  ExpectFullCellsKeepTheirLines(
      [&](int x) {
        return SettlingRtf("\\trowd\\trgaph0" + box + "\\cellx1500" + box + "\\cellx" + std::to_string(x) + box +
                           "\\cellx5000\\pard\\intbl a\\cell {\\fs24 ab cd ef gh}\\cell e\\cell\\row\n\\pard end\\par\n");
      },
      1600, 0, 1);
}

// So does a cell merged across grid columns that another row's boundary makes: the pixel its
// text needs is given to it as to a column's own cells (it came back a pixel narrower).
TEST_F(TripSettling, ATextThatFillsACellMergedAcrossKeepsItsLinesThroughTheSheet) {
  const std::string box = kBoxedCell;
  // The first row's boundary at 1800 splits the second row's middle cell into two grid columns.
  ExpectFullCellsKeepTheirLines(
      [&](int x) {
        return SettlingRtf("\\trowd\\trgaph0" + box + "\\cellx1500" + box + "\\cellx1800" + box +
                           "\\cellx5000\\pard\\intbl a\\cell b\\cell c\\cell\\row\n"
                           "\\trowd\\trgaph0" + box + "\\cellx1500" + box + "\\cellx" + std::to_string(x) + box +
                           "\\cellx5000\\pard\\intbl a\\cell {\\fs24 ab cd ef gh}\\cell e\\cell\\row\n\\pard end\\par\n");
      },
      1900, 1, 2);
}

}  // namespace
}  // namespace kx::test
