// Round trips through our own RTF: a document read from RTF, saved in the native stream, written
// as RTF and read again saves the same native stream, and loses no text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../WriterTestSupport.h"
#include "RandomRtf.h"
#include "RtfTestSupport.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "document/model/ListMarker.h"
#include "document/settings/PageSetup.h"

namespace kx::test {
namespace {

struct TTrip {
  std::string Native;    // the native stream, styles included
  std::string Text;      // the dump of the items
  std::string Rtf;       // the RTF written from the document
  std::string Contents;  // every text of the document, the tables' cells included
  std::string Html;      // the HTML written from the document
  std::vector<std::string> Numbers;  // the list markers' texts (UTF-8)
  std::string Directions;            // each paragraph's direction and the side it is shown at
};

// The texts of a document in order, each table's cells row by row in brackets: what a round
// trip must not lose, whatever the items and styles become.
std::string Contents(TkxCustomValue& doc) {
  std::string out;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (i > 0 && item->StartsParagraph()) out += "\n";
    if (item->StyleNo >= 0) {
      out += ItemUtf8(doc, i);
    } else if (auto* t = dynamic_cast<TInForm*>(item)) {
      out += "[";
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) out += Contents(*cell) + "|";
      out += "]";
    }
  }
  return out;
}

// Each paragraph's first text, the tables' cells included, with its direction and the side the
// layout shows it at: "text rtl left" and so on, a line each.
std::string Directions(TkxCustomValue& doc) {
  static const char* const sides[] = {"left", "right", "centre", "justified"};
  std::string out;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    TCusDocElement* item = doc.GetItem(i);
    if (auto* t = dynamic_cast<TInForm*>(item)) {
      for (Integer r = 0; r < t->RowCount(); ++r)
        for (Integer c = 0; c < t->ColCount(); ++c)
          if (TInFormCell* cell = t->GetCell(r, c)) out += Directions(*cell);
    } else if (item->StartsParagraph() && item->StyleNo >= 0) {
      const TParagra* p = doc.GetStyle()->kxSegFormats.GetItem(item->ParaNo);
      out += ItemUtf8(doc, i) + (p->BiDiMode == kxbdRToL ? " rtl " : " ltr ") + sides[std::min<Integer>(p->Alignment, 3)] + "\n";
    }
  }
  return out;
}

// A list style's identifier is drawn at random when the style is made; it is blanked here so
// that streams of two reads compare.
std::string WithoutListIds(std::string native) {
  const std::string key = "\x05LstID\x04";
  for (size_t at = native.find(key); at != std::string::npos; at = native.find(key, at + 1))
    if (at + key.size() + 4 <= native.size()) native.replace(at + key.size(), 4, 4, '\0');
  return native;
}

TTrip Trip(const std::string& rtf) {
  TRtfDoc doc;
  doc.EditorModes();
  doc.Sheet.SpacesInTab = 0;
  EXPECT_EQ(doc.Read(rtf), 0);
  doc.SetStateFlags(Word(doc.GetStateFlags() | 0x400));  // the stream carries the styles
  TTrip t;
  t.Native = WithoutListIds(SaveDoc(doc));
  t.Text = Dump(doc);
  TMemoryStream ms;
  EXPECT_TRUE(doc.SaveRTFToStream(ms, "", false, 0, clWindow, nullptr, 0));
  t.Rtf = ms.Bytes();
  t.Contents = Contents(doc);
  t.Directions = Directions(doc);
  TMemoryStream html;
  Integer counter = 0;
  EXPECT_TRUE(doc.SaveHTMLToStream(html, "", "t", "", kxhoUtf8, clNone, counter, nullptr, nullptr));
  t.Html = html.Bytes();
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* marker = dynamic_cast<TFlager*>(doc.GetItem(i))) t.Numbers.push_back(WideToUtf8(marker->MarkerTextWide(&doc.Sheet)));
  return t;
}

// What is wrong with an HTML page (empty when nothing): a character or character reference that
// HTML may not hold, or table elements that do not close.
std::string HtmlFault(const std::string& html) {
  const std::u16string w = Utf8ToWide(html);
  for (size_t i = 0; i < w.size(); ++i) {
    Cardinal c = w[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
    if (!IsHtmlTextChar(c)) return "character U+" + std::to_string(c);
  }
  for (size_t at = html.find("&#"); at != std::string::npos; at = html.find("&#", at + 2)) {
    const Cardinal code = Cardinal(std::strtoul(html.c_str() + at + 2, nullptr, 10));
    if (!IsHtmlTextChar(code)) return "reference " + html.substr(at, 10);
  }
  for (const char* tag : {"table", "tr", "td"}) {
    size_t open = 0, close = 0;
    for (size_t at = html.find(std::string("<") + tag); at != std::string::npos;
         at = html.find(std::string("<") + tag, at + 1))
      if (at + 1 + std::strlen(tag) < html.size() &&
          std::string(" >").find(html[at + 1 + std::strlen(tag)]) != std::string::npos)
        ++open;
    for (size_t at = html.find(std::string("</") + tag + ">"); at != std::string::npos;
         at = html.find(std::string("</") + tag + ">", at + 1))
      ++close;
    if (open != close) return std::string("unbalanced <") + tag + ">";
  }
  return std::string();
}

struct TCase {
  const char* Fixture;
  // The first trip's stream equals the second's. A table cell without a colour is written
  // shaded with the colour it shows, and has that colour from the second trip on.
  bool SameFromFirstTrip;
  const char* Text = nullptr;  // what the first read gives, when it is checked
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.Fixture; }

class RtfRoundTrip : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    InstallDocumentWriterHooks();
    InstallStyleSectionHooks();
    InitPageSetupDefaults();
  }
};

TEST_P(RtfRoundTrip, SettlesOnTheSecondTripAndKeepsTheText) {
  const std::string rtf = Fixture(GetParam().Fixture);
  ASSERT_FALSE(rtf.empty());
  const TTrip first = Trip(rtf);
  const TTrip second = Trip(first.Rtf);
  const TTrip third = Trip(second.Rtf);
  if (GetParam().Text) {
    EXPECT_EQ(first.Text, GetParam().Text);
  }
  EXPECT_EQ(second.Contents, first.Contents) << "RTF written:\n" << first.Rtf;
  EXPECT_EQ(third.Contents, first.Contents);
  if (GetParam().SameFromFirstTrip) {
    EXPECT_EQ(second.Native, first.Native) << first.Rtf;
  }
  EXPECT_EQ(third.Native, second.Native) << second.Rtf;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RtfRoundTrip,
                         ::testing::Values(TCase{"gbk.rtf", true},
                                           // "\\~" is U+00A0, never a lead byte of GBK.
                                           TCase{"roundtrip-nbsp.rtf", true,
                                                 "a\u00A0b \u4E2D\u00A0\u6587\n"
                                                 "\u4E2D\u00A0\u6587\u00A0\u00A0x"},
                                           TCase{"roundtrip-page-break.rtf", true},
                                           TCase{"roundtrip-list-indents.rtf", false},
                                           TCase{"roundtrip-table-cells.rtf", false}),
                         [](const auto& info) {
                           std::string n = info.param.Fixture;
                           n = n.substr(0, n.find('.'));
                           std::replace(n.begin(), n.end(), '-', '_');
                           return n;
                         });

// Indents written only on the list level (in the list table) stay the level's, also for a list
// paragraph that ends the document without "\par".
TEST_F(RtfRoundTrip, ListLevelIndentsWrittenOnTheLevelStay) {
  const std::string table =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0"
      "\\leveljc0\\levelstartat1{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\li720\\fi-360}\\listid7}}"
      "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}";
  for (const std::string& end : {std::string("\\par}"), std::string("}")}) {
    SCOPED_TRACE(end);
    const TTrip first = Trip(table + "\\pard\\ls1 one" + end);
    const TTrip second = Trip(first.Rtf);
    for (const TTrip* t : {&first, &second}) {
      const size_t level = t->Rtf.find("{\\listlevel");
      ASSERT_NE(level, std::string::npos);
      EXPECT_NE(t->Rtf.find("\\li720\\fi-360", level), std::string::npos) << t->Rtf;
    }
    EXPECT_EQ(Trip(second.Rtf).Native, second.Native);
  }
}

// The numbers of a list stay what the first read gave after every trip through our RTF: a Word
// list "第N条" (its level text in Unicode escapes), one of GBK bytes ("1、"), and LibreOffice's
// "（一）" and "第一条", whose level texts lost their characters to the list table's code page
// ("(1)", "?1?") and whose paragraphs' own number texts have them. Our level text counts
// characters and writes what is not ASCII as Unicode escapes, as Word does, and the header
// names the code page of the document's text (the system's when its style sheet names none).
TEST_F(RtfRoundTrip, ListNumbersStayAfterEveryTrip) {
  const struct {
    const char* Name;
    std::string LevelText, ListText;
    std::vector<std::string> Numbers;
    int Nfc = 0;
  } cases[] = {
      {"Word", "\\'03\\u31532 ?\\'00\\u26465 ?", "", {"第1条", "第2条"}},
      // Letters beyond GBK, beyond the BMP, and LibreOffice's level text that lost them.
      {"Czech", "\\'08\\u268 ?l\\u225 ?nek \\'00", "", {"Článek 1", "Článek 2"}},
      {"beyond the BMP", "\\'04\\u-10176 ?\\u-9216 ?\\'00.", "", {"𠀀1.", "𠀀2."}},
      {"LibreOffice, Czech", "\\'08\\'3fl\\'3fnek \\'00",
       "{\\listtext\\pard\\plain \\u268\\'3fl\\u225\\'3fnek I\\tab}", {"Článek 1", "Článek 2"}},
      {"a bullet beyond the BMP", "\\'02\\u-10179 ?\\u-8903 ?", "", {"🔹", "🔹"}, 23},
      {"a bullet of two letters", "\\'03\\u-10179 ?\\u-8903 ?\\u268 ?", "", {"🔹Č", "🔹Č"}, 23},
      {"GBK bytes", "\\'02\\'00\\'a1\\'a2", "", {"1、", "2、"}},
      {"LibreOffice, brackets", "\\'03\\'28\\'00\\'29",
       "{\\listtext\\pard\\plain \\u65288\\'28\\u19968\\'3f\\u65289\\'29\\tab}", {"（1）", "（2）"}},
      {"LibreOffice, article", "\\'03\\'3f\\'00\\'3f",
       "{\\listtext\\pard\\plain \\u31532\\'3f\\u19968\\'3f\\u26465\\'3f\\tab}", {"第1条", "第2条"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf =
        "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}"
        "{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc" + std::to_string(c.Nfc) +
        "\\levelstartat1{\\leveltext" + c.LevelText + ";}{\\levelnumbers\\'02;}\\fi-360\\li720}}}"
        "{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\f0\\pard" +
        c.ListText + "\\ls1\\ilvl0 one\\par\\pard" + c.ListText + "\\ls1\\ilvl0 two\\par}";
    const TTrip first = Trip(rtf);
    EXPECT_EQ(first.Numbers, c.Numbers);
    const TTrip second = Trip(first.Rtf);
    EXPECT_EQ(second.Numbers, c.Numbers) << first.Rtf;
    const TTrip third = Trip(second.Rtf);
    EXPECT_EQ(third.Numbers, c.Numbers) << second.Rtf;
    EXPECT_EQ(third.Native, second.Native);
    EXPECT_EQ(first.Rtf.rfind("{\\rtf1\\ansi\\ansicpg936\\", 0), 0u) << first.Rtf.substr(0, 40);
  }
  // The level text of "第N条" as Word writes it: three characters, the number the second.
  const TTrip word = Trip(
      "{\\rtf1\\ansi{\\fonttbl{\\f0 SimSun;}}{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0"
      "{\\leveltext\\'03\\u31532 ?\\'00\\u26465 ?;}{\\levelnumbers\\'02;}}}}{\\*\\listoverridetable"
      "{\\listoverride\\listid5\\listoverridecount0\\ls1}}\\pard\\ls1 one\\par}");
  EXPECT_NE(word.Rtf.find("{\\leveltext\\'03\\u31532 ?\\'00\\u26465 ?;}{\\levelnumbers\\'02;}"),
            std::string::npos)
      << word.Rtf;
}

// A cell merged down over a row with other boundaries keeps to its place: the row's own cells
// keep their texts ("E" does not move into "C").
TEST_F(RtfRoundTrip, ACellMergedDownOverOtherBoundariesTakesNoOtherCellsText) {
  const TTrip first = Trip(
      "{\\rtf1\\ansi \\trowd\\cellx1500\\cellx3000\\clvmgf\\cellx4500 \\pard\\intbl A\\cell \\pard\\intbl "
      "B\\cell \\pard\\intbl C\\cell\\row \\trowd\\cellx2000\\cellx4000\\clvmrg\\cellx6000 \\pard\\intbl "
      "D\\cell \\pard\\intbl E\\cell \\pard\\intbl \\cell\\row \\pard Z\\par}");
  EXPECT_NE(first.Contents.find("C|"), std::string::npos) << first.Contents;
  EXPECT_NE(first.Contents.find("|E|"), std::string::npos) << first.Contents;
  const TTrip second = Trip(first.Rtf);
  EXPECT_EQ(second.Contents, first.Contents);
  EXPECT_EQ(Trip(second.Rtf).Native, second.Native) << "the widths settle by the second trip";
}

// The row edges an RTF gives ("\\trleft" and every "\\cellx"), in order.
std::string RowEdges(const std::string& rtf) {
  std::string edges;
  for (size_t at = 0; (at = rtf.find("\\", at)) != std::string::npos; ++at)
    for (const char* key : {"\\trleft", "\\cellx"})
      if (rtf.compare(at, std::strlen(key), key) == 0)
        edges += std::string(key + 1, 2) + std::to_string(std::atoi(rtf.c_str() + at + std::strlen(key))) + " ";
  return edges;
}

// The boundaries of each row stay where they were, trip after trip, also where a cell spans a
// column that no cell of its own sizes (an empty cell's filler beside it).
TEST_F(RtfRoundTrip, TableBoundariesStayWhereTheyWere) {
  const TTrip first = Trip(
      "{\\rtf1 \\trowd\\cellx3000\\intbl\\cell\\row\\trowd\\cellx2000\\cellx3500\\intbl\\cell\\cell\\row"
      "\\pard z\\par}");
  const TTrip second = Trip(first.Rtf);
  const TTrip third = Trip(second.Rtf);
  EXPECT_EQ(RowEdges(second.Rtf), RowEdges(first.Rtf));
  EXPECT_EQ(RowEdges(third.Rtf), RowEdges(first.Rtf));
  EXPECT_EQ(third.Native, second.Native) << second.Rtf;
}

// A table nested in a cell, with cells merged across over columns that all have their widths,
// keeps the boundaries of the cell that holds it from the first trip on: the cell is as wide as
// the nested table is laid out.
TEST_F(RtfRoundTrip, ACellHoldingANestedTableMergedAcrossKeepsItsBoundaries) {
  const TTrip first = Trip(
      "{\\rtf1 \\pard\\intbl a \\pard\\intbl\\itap2 x0\\nestcell x1\\nestcell "
      "{\\*\\nesttableprops\\trowd\\trgaph54\\cellx750\\clmrg\\cellx1500\\nestrow}"
      "\\pard\\intbl\\itap2 x0\\nestcell x1\\nestcell "
      "{\\*\\nesttableprops\\trowd\\trgaph108\\trleft100\\cellx1250\\cellx2500\\nestrow}"
      "\\pard\\intbl\\itap1 b\\cell \\trowd\\trgaph54\\cellx3000\\row\\pard z\\par}");
  const TTrip second = Trip(first.Rtf);
  const TTrip third = Trip(second.Rtf);
  EXPECT_EQ(RowEdges(second.Rtf), RowEdges(first.Rtf));
  EXPECT_EQ(third.Native, second.Native) << second.Rtf;
  EXPECT_EQ(third.Contents, first.Contents);
}

// A row that only cells merged down cover stays (LibreOffice keeps it too): the merged cells
// are as high as their rows and the room between them, and our RTF gives that row its height
// back, so that the cells keep theirs at every trip.
TEST_F(RtfRoundTrip, CellsMergedDownOverARowOfNoCellsOfItsOwnKeepTheirHeight) {
  auto row = [](const char* height, const char* cell) {
    return std::string("\\trowd\\trgaph60") + height + cell + "\\cellx1440" + cell + "\\cellx2880\\pard\\intbl";
  };
  std::string rtf = "{\\rtf1 " + row("\\trrh400", "\\clvmgf") + " a\\cell b\\cell\\row" + row("\\trrh600", "\\clvmrg") +
                    " \\cell\\cell\\row" + row("\\trrh300", "") + " c\\cell d\\cell\\row\\pard z\\par}";
  for (int trip = 0; trip < 3; ++trip) {
    SCOPED_TRACE(trip);
    TRtfDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read(rtf), 0);
    TInForm* t = nullptr;
    for (Integer i = 0; i < doc.ItemCount() && !t; ++i) t = dynamic_cast<TInForm*>(doc.GetItem(i));
    ASSERT_TRUE(t);
    ASSERT_EQ(t->RowCount(), 3);
    EXPECT_EQ(t->GetCell(1, 0), nullptr);
    EXPECT_EQ(t->GetCell(1, 1), nullptr);
    ASSERT_EQ(t->GetCell(0, 0)->RowSpan, 2);
    const Integer room = t->CellVSpacing + 2 * t->GetCellPadding() + 2 * t->CellBorderWidth;
    EXPECT_EQ(t->GetCell(0, 0)->InnerHeight, 27 + 40 + room);
    EXPECT_EQ(t->GetCell(0, 1)->InnerHeight, 27 + 40 + room);
    EXPECT_EQ(t->GetCell(2, 0)->InnerHeight, 20);
    rtf = Trip(rtf).Rtf;
  }
}

// The indent of the first table of an RTF (pixels), -1 without a table.
Integer TableIndent(const std::string& rtf) {
  TRtfDoc doc;
  doc.EditorModes();
  EXPECT_EQ(doc.Read(rtf), 0);
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (dynamic_cast<TInForm*>(doc.GetItem(i))) return doc.Sheet.kxSegFormats.GetItem(doc.GetItemParaNo(i))->LeftIndent;
  return -1;
}

// A table's first cell's text starts where LibreOffice starts it, within a pixel: at its leftmost
// row's "\trleft", whatever the gap or the padding (LibreOffice's reading of these rows stands the
// table the first cell's padding, the gap where none is given, left of it); the table stands our
// padding left of that, and a table reaching into the margin stands at it. Our writer puts the
// text's start in "\trleft" so that LibreOffice's rule gives it back, and the table keeps its
// indent and boundaries at every trip.
TEST_F(RtfRoundTrip, ATablesIndentIsWhereItsRowsBegin) {
  const struct {
    const char* Rows;
    int Twips;  // the indent: where LibreOffice starts the text, less our padding
  } cases[] = {
      {"\\trowd\\trgaph108\\trleft1440\\cellx3440\\cellx5440\\pard\\intbl a\\cell b\\cell\\row", 1440},
      {"\\trowd\\trgaph108\\trleft567\\cellx3440\\cellx5440\\pard\\intbl a\\cell b\\cell\\row", 567},
      {"\\trowd\\trgaph0\\trleft1440\\cellx3440\\cellx5440\\pard\\intbl a\\cell b\\cell\\row", 1440},
      {"\\trowd\\trgaph108\\trleft1440\\trpaddl30\\trpaddr30\\trpaddfl3\\trpaddfr3\\cellx3440\\cellx5440"
       "\\pard\\intbl a\\cell b\\cell\\row",
       1410},
      {"\\trowd\\trgaph108\\trleft1440\\cellx3440\\cellx5440\\pard\\intbl a\\cell b\\cell\\row"
       "\\trowd\\trgaph108\\trleft720\\cellx3440\\cellx5440\\pard\\intbl c\\cell d\\cell\\row",
       720},
      {"\\trowd\\trgaph108\\trleft-108\\cellx2000\\cellx4000\\pard\\intbl a\\cell b\\cell\\row", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Rows);
    const std::string rtf = std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + c.Rows + "\\pard after\\par}";
    const Integer indent = TableIndent(rtf);
    EXPECT_NEAR(indent * 15, c.Twips, 15);
    const TTrip first = Trip(rtf);
    // LibreOffice's rule on what we wrote.
    const size_t left = first.Rtf.find("\\trleft"), pad = first.Rtf.find("\\trpaddl");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(pad, std::string::npos);
    EXPECT_NEAR(std::atoi(first.Rtf.c_str() + left + 7) - std::atoi(first.Rtf.c_str() + pad + 8), indent * 15, 15)
        << first.Rtf;
    EXPECT_EQ(TableIndent(first.Rtf), indent);
    // (A cell written with the colour it shows has it from the second trip on.)
    const TTrip second = Trip(first.Rtf), third = Trip(second.Rtf);
    EXPECT_EQ(RowEdges(second.Rtf), RowEdges(first.Rtf));
    EXPECT_EQ(third.Native, second.Native);
  }
}

// Random documents, each read and written through our own RTF four times: nothing crashes, no
// text is lost, the HTML of every trip is well formed and every document settles by the second
// trip (its native stream, list identifiers aside, stays the same from then on). KX_RTF_ROUNDTRIPS
// sets how many documents run (a run by hand: KX_RTF_ROUNDTRIPS=2000); the trip on which the
// documents settle goes to the output.
TEST_F(RtfRoundTrip, RandomDocumentsKeepTheirTextAndWriteWellFormedHtml) {
  const char* env = std::getenv("KX_RTF_ROUNDTRIPS");
  const int count = env ? std::atoi(env) : 150;
  std::map<int, int> settled;  // trip on which a document settled (0: never) -> documents
  int failures = 0;
  for (int n = 0; n < count; ++n) {
    const std::string rtf = TRandomRtf(uint64_t(n)).Document();
    SCOPED_TRACE("document " + std::to_string(n) + ":\n" + rtf);
    TTrip trips[4] = {Trip(rtf)};
    for (int k = 1; k < 4; ++k) trips[k] = Trip(trips[k - 1].Rtf);
    int settle = 0;
    if (trips[1].Native == trips[0].Native && trips[2].Native == trips[1].Native)
      settle = 1;
    else if (trips[2].Native == trips[1].Native && trips[3].Native == trips[2].Native)
      settle = 2;
    else if (trips[3].Native == trips[2].Native)
      settle = 3;
    ++settled[settle];
    // Every document settles by the second trip: what the first trip wrote reads back the same.
    EXPECT_TRUE(settle == 1 || settle == 2) << "settles on " << (settle ? "trip 3" : "no trip");
    bool ok = settle == 1 || settle == 2;
    for (int k = 0; k < 4; ++k) {
      ok = ok && trips[k].Contents == trips[0].Contents;
      const std::string fault = HtmlFault(trips[k].Html);
      EXPECT_EQ(fault, "") << "trip " << k + 1;
      ok = ok && fault.empty();
    }
    if (!ok && ++failures <= 3) {
      for (int k = 1; k < 4; ++k) EXPECT_EQ(trips[k].Contents, trips[0].Contents) << "trip " << k + 1;
    }
  }
  std::string figures;
  for (const auto& [trip, documents] : settled)
    figures += (trip ? "trip " + std::to_string(trip) : std::string("never")) + ": " +
               std::to_string(documents) + "  ";
  std::printf("%d random documents settled on %s\n", count, figures.c_str());
  EXPECT_EQ(failures, 0) << figures;
}

// A paragraph's direction stays, in the body, in a cell and in a nested cell, and so does the side
// it is shown at. RTF names a right-to-left paragraph's sides from where its text begins: "\\ql"
// (and no "\\q" at all) is its start, at the right, "\\qr" its end, at the left.
TEST_F(RtfRoundTrip, AParagraphsDirectionAndTheSideItIsShownAtStay) {
  const TTrip first = Trip(
      "{\\rtf1\\ansi\\pard\\rtlpar \\u1513?\\u1500?\\u1493?\\u1501?\\par"
      "\\pard\\qr\\rtlpar end\\par \\pard\\rtlpar\\ql start\\par \\pard\\qc\\rtlpar centre\\par"
      "\\pard\\rtlpar\\ltrpar\\qr back\\par \\pard\\rtlpar\\pard plain\\par"
      "\\trowd\\cellx2000\\cellx4000\\pard\\intbl\\rtlpar\\qr \\u1575?\\u1604?\\cell"
      "\\pard\\intbl\\qr cellr\\par \\pard\\intbl\\rtlpar inner\\par \\pard\\intbl\\itap2\\rtlpar\\qc deep\\nestcell "
      "{\\*\\nesttableprops\\trowd\\cellx1500\\nestrow}\\pard\\intbl\\rtlpar after\\cell\\row"
      // A nested table that begins in the middle of its cell's paragraph.
      "\\pard mid\\par \\trowd\\cellx4000\\pard\\intbl {lead}\\pard\\intbl\\itap2 \\qc\\rtlpar {joined}\\nestcell "
      "{\\*\\nesttableprops\\trowd\\cellx1500\\nestrow}\\pard\\intbl tail\\cell\\row"
      "\\pard last\\par}");
  EXPECT_EQ(first.Directions,
            "\u05e9\u05dc\u05d5\u05dd rtl right\nend rtl left\nstart rtl right\ncentre rtl centre\nback ltr right\n"
            "plain ltr left\n\u0627\u0644 rtl left\ncellr ltr right\ninner rtl right\ndeep rtl centre\n"
            "after rtl right\nmid ltr left\nlead ltr left\njoined rtl centre\ntail ltr left\nlast ltr left\n");
  const TTrip second = Trip(first.Rtf);
  EXPECT_EQ(second.Directions, first.Directions) << first.Rtf;
  EXPECT_EQ(Trip(second.Rtf).Native, second.Native);
}

}  // namespace
}  // namespace kx::test
