// A table written by the document writers: RTF rows read back by our reader and by LibreOffice,
// HTML that parses as XHTML, plain text with the separators.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <regex>
#include <string>

#include "core/ExportRoutines.h"
#include "document/model/PictureItems.h"
#include "document/output/RtfOutput.h"
#include "document/settings/PageSetup.h"
#include "formats/DocumentWriters.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "WriterTestSupport.h"
#include "rtf/RtfTestSupport.h"
#include "support/Office.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

class TExportDoc : public TRtfWriterDoc {
 public:
  std::string Html(bool css, Integer options, const std::string& folder = "") {
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    if (css)
      EXPECT_TRUE(SaveHTMLCssToStream(ms, folder, "t", "img", "", "", "a", options, clWhite,
                                      current, counter, 0, 0, 0, 0, nullptr, nullptr));
    else
      EXPECT_TRUE(
          SaveHTMLToStream(ms, folder, "t", "img", options, clWhite, counter, nullptr, nullptr));
    return ms.Bytes();
  }
  std::string Text(bool unicode = false) {
    TMemoryStream ms;
    EXPECT_TRUE(SaveTextToStream("", ms, 80, false, false, unicode, false));
    return ms.Bytes();
  }
};

TInForm* FirstTable(TkxCustomValue& doc) {
  for (Integer i = 0; i < doc.ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(doc.GetItem(i))) return t;
  return nullptr;
}

// The grid, a row a line: a cell as its text with "[cols x rows]" when it spans, a nested table
// as "{...}", a covered position as "-".
std::string Grid(TInForm* t) {
  std::string out;
  for (Integer r = 0; r < t->RowCount(); ++r) {
    if (r) out += "\n";
    for (Integer c = 0; c < t->ColCount(); ++c) {
      if (c) out += "|";
      TInFormCell* cell = t->GetCell(r, c);
      if (!cell) {
        out += "-";
        continue;
      }
      for (Integer i = 0; i < cell->ItemCount(); ++i) {
        if (auto* inner = dynamic_cast<TInForm*>(cell->GetItem(i)))
          out += "{" + Grid(inner) + "}";
        else if (dynamic_cast<TKxPictureEle*>(cell->GetItem(i)))
          out += "<pic>";
        else
          out += ItemUtf8(*cell, i);
      }
      if (cell->ColSpan > 1 || cell->RowSpan > 1)
        out += "[" + std::to_string(cell->ColSpan) + "x" + std::to_string(cell->RowSpan) + "]";
    }
  }
  return out;
}

// "before", a 3 x 3 table with a cell merged across, one merged down, coloured cells, a nested
// 2 x 2 table and a picture in a cell, then "after".
TInForm* RichTable(TExportDoc& doc) {
  AddAscii(doc, "before");
  TInForm* t = doc.AddTable(3, 3);
  t->CellBorderWidth = 1;
  t->CellBorderStyle = baColorBest;
  t->CellBorderColor = 0x808080;
  const char* texts[3][3] = {{"a", "b", "c"}, {"d", "e", ""}, {"g", "", "i"}};
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) SetCellText(t->GetCell(r, c), texts[r][c]);
  EXPECT_TRUE(t->Rows->MergeCellBlock(0, 0, 1, 2, true, true));  // "ab" across
  EXPECT_TRUE(t->Rows->MergeCellBlock(1, 0, 2, 1, true, true));  // "dg" down
  t->GetCell(1, 1)->Color = 0x00FF00;
  t->GetCell(2, 2)->Color = 0xFF8000;
  // A nested 2 x 2 table in (1, 2).
  TInFormCell* host = t->GetCell(1, 2);
  host->Clear();
  TInForm* inner = TInForm::CreateSized(2, 2, host, "");
  inner->ParaNo = 0;
  host->AddItem("", inner);
  const char* innerTexts[] = {"n1", "n2", "n3", "n4"};
  for (Integer k = 0; k < 4; ++k) SetCellText(inner->GetCell(k / 2, k % 2), innerTexts[k]);
  inner->GetCell(0, 1)->Color = 0x0000FF;
  // A picture in (2, 1).
  TInFormCell* pictureCell = t->GetCell(2, 1);
  pictureCell->Clear();
  auto bmp = std::make_unique<TBitmap>(8, 6);
  bmp->Canvas()->Brush()->SetColor(0x0000FF);
  bmp->Canvas()->FillRect(TRect{0, 0, 8, 6});
  auto* pic = TKxPictureEle::New(0, std::move(bmp), pictureCell);
  pic->ParaNo = 0;
  pictureCell->AddItem("", pic);
  AddAscii(doc, "after");
  return t;
}

TEST(TableExport, RtfRowHeaderFollowsTheTableProperties) {
  const double s = GetTwipsPerPixel();
  auto tw = [s](double px) { return std::to_string(Round(px * s)); };
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested);
    TExportDoc doc;
    TInForm* t = doc.AddTable(2, 2);
    if (nested) {
      TInFormCell* host = t->GetCell(0, 0);
      host->Clear();
      t = TInForm::CreateSized(2, 2, host, "");
      t->ParaNo = 0;
      host->AddItem("", t);
    }
    t->SetCellPadding(2);
    t->CellBorderWidth = 1;
    t->CellHSpacing = 2;
    t->InnerWidth = -50;
    const std::string rtf = doc.Rtf();
    const std::string row = std::string(nested ? "{\\*\\nesttableprops" : "{") +
                            "\\trowd\\trgaph" + tw(4) + "\\trleft";
    const size_t at = rtf.find(row);
    ASSERT_NE(at, std::string::npos) << rtf;
    // The left boundary (a number, a column's stride before the first cell's) and the level.
    const size_t itap = rtf.find("\\itap", at);
    ASSERT_NE(itap, std::string::npos);
    EXPECT_NO_THROW(std::stoi(rtf.substr(at + row.size(), itap - at - row.size())));
    EXPECT_EQ(rtf.substr(itap, 6), std::string("\\itap") + (nested ? "2" : "1"));
    EXPECT_NE(rtf.find("\\trpaddl" + tw(2) + "\\trpaddt" + tw(2) + "\\trpaddr" + tw(2) +
                       "\\trpaddb" + tw(2) + "\\trpaddfl3\\trpaddft3\\trpaddfr3\\trpaddfb3"),
              std::string::npos);
    EXPECT_NE(rtf.find("\\trwWidth2500\\trftsWidth2"), std::string::npos);
    const std::string cellEnd = nested ? "\\nestcell}" : "\\cell}";
    const std::string rowEnd = nested ? "\\nestrow}" : "\\row}";
    EXPECT_NE(rtf.find(cellEnd), std::string::npos);
    EXPECT_NE(rtf.find(rowEnd), std::string::npos);
  }
}

TEST(TableExport, RtfReadsBackToTheSameGridWithValidColours) {
  TExportDoc doc;
  TInForm* t = RichTable(doc);
  const std::string expected = Grid(t);
  EXPECT_EQ(expected, "ab[2x1]|-|c\ndg[1x2]|e|{n1|n2\nn3|n4}\n-|<pic>|i");
  const std::string rtf = doc.Rtf();
  EXPECT_NE(rtf.find("\\clvmgf"), std::string::npos);
  EXPECT_NE(rtf.find("\\clvmrg"), std::string::npos);
  // Every shading index names an entry of the colour table.
  const size_t tableStart = rtf.find("{\\colortbl;");
  ASSERT_NE(tableStart, std::string::npos);
  const std::string colorTable = rtf.substr(tableStart, rtf.find('}', tableStart) - tableStart);
  const size_t entries = size_t(std::count(colorTable.begin(), colorTable.end(), ';'));
  std::smatch m;
  std::string rest = rtf;
  Integer shaded = 0;
  while (std::regex_search(rest, m, std::regex("\\\\clcbpat(\\d+)"))) {
    EXPECT_LT(std::stoul(m[1]), entries);
    EXPECT_GT(std::stoul(m[1]), 0u);
    ++shaded;
    rest = m.suffix();
  }
  EXPECT_GT(shaded, 0);

  TExportDoc back;
  back.EditorModes();
  ASSERT_EQ(back.Read(rtf), 0);
  EXPECT_EQ(Dump(back), "before\n<table 3x3>\nafter");
  TInForm* read = FirstTable(back);
  ASSERT_TRUE(read);
  EXPECT_EQ(Grid(read), expected);
  EXPECT_EQ(read->GetCell(1, 1)->Color, 0x00FF00);
}

// A table as the editor inserts it (its colour the window's, cells without colours of their
// own), with padding, spacing between cells and columns of its own widths, written and read
// back three times. Its columns keep their widths: the row's left boundary lies a column's
// stride before the first cell's boundary (at 0 the first column would take the table's border
// and spacing into its width, and grow at every trip). Every cell is shaded with the colour it
// shows, the table's, and reads back with it.
TEST(TableExport, RtfKeepsCellWidthsAndShadesCellsWithTheColourTheyShow) {
  TExportDoc doc;
  TInForm* t = doc.AddTable(2, 3);
  EXPECT_EQ(t->Color, clWindow);
  t->SetCellPadding(3);
  t->CellHSpacing = 2;
  t->CellBorderWidth = 1;
  t->CellBorderStyle = baColorBest;
  const Integer widths[3] = {40, 75, 120};
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 3; ++c) {
      SetCellText(t->GetCell(r, c), std::string(1, char('a' + 3 * r + c)));
      t->GetCell(r, c)->InnerWidth = widths[c];
    }
  // The stride of a column: content, padding, two cell borders and the spacing between cells.
  auto columns = [](TInForm* table) {
    std::vector<Integer> w;
    for (Integer c = 0; c < table->ColCount(); ++c)
      w.push_back(table->GetCell(0, c)->InnerWidth + 2 * table->CellBorderWidth +
                  table->CellHSpacing + 2 * table->GetCellPadding());
    return w;
  };
  const std::vector<Integer> strides = columns(t);
  std::string rtf = doc.Rtf();
  for (int trip = 1; trip <= 3; ++trip) {
    SCOPED_TRACE(trip);
    std::smatch m;
    std::string rest = rtf;
    std::vector<std::string> shades;
    while (std::regex_search(rest, m, std::regex("\\\\clcbpat(\\d+)"))) {
      shades.push_back(m[1]);
      rest = m.suffix();
    }
    EXPECT_EQ(shades, std::vector<std::string>(6, shades.empty() ? "" : shades[0])) << rtf;
    TExportDoc back;
    back.EditorModes();
    ASSERT_EQ(back.Read(rtf), 0);
    TInForm* read = FirstTable(back);
    ASSERT_TRUE(read);
    EXPECT_EQ(Grid(read), "a|b|c\nd|e|f");
    EXPECT_EQ(columns(read), strides);
    for (Integer k = 0; k < 6; ++k) EXPECT_EQ(read->GetCell(k / 3, k % 3)->Color, clWhite);
    rtf = back.Rtf();
  }
}

// Checkpoints without a name become bookmarks numbered on through the whole file, those in table
// cells included: no bookmark name repeats.
TEST(TableExport, RtfBookmarksInCellsKeepTheirNamesUnique) {
  TExportDoc doc;
  ASSERT_EQ(doc.Read("{\\rtf1 a\\par\\trowd\\cellx1440\\cellx2880\\pard\\intbl b\\cell c\\cell\\row"
                     "\\pard d\\par}"),
            0);
  auto mark = [](TkxCustomValue& v, Integer item) {
    v.SetPendingCheckpoint("", false, TkxTag());
    v.LinkPendingCheckpoint(v.GetItem(item));
  };
  TInForm* t = FirstTable(doc);
  ASSERT_NE(t, nullptr);
  mark(doc, 0);
  mark(*t->GetCell(0, 0), 0);
  mark(*t->GetCell(0, 1), 0);
  mark(doc, doc.ItemCount() - 1);
  const std::string rtf = doc.Rtf();
  std::vector<std::string> names;
  for (size_t p = 0; (p = rtf.find("\\bkmkstart ", p)) != std::string::npos; ++p)
    names.push_back(rtf.substr(p + 11, rtf.find('}', p) - p - 11));
  EXPECT_EQ(names.size(), 4u) << rtf;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(std::unique(names.begin(), names.end()), names.end()) << rtf;
}

// A table without a colour of its own in a document whose background the colour table does
// not hold: its cells show that background, which names no entry of the colour table, so they
// get no shading; the cell with a colour of its own is shaded.
TEST(TableExport, RtfWritesNoShadingThatTheColourTableLacks) {
  struct TTintedDoc : TExportDoc {
    TColor GetBackgroundColor() override { return 0x123456; }
  } doc;
  TInForm* t = doc.AddTable(1, 2);
  t->Color = clNone;
  SetCellText(t->GetCell(0, 0), "a");
  SetCellText(t->GetCell(0, 1), "b");
  t->GetCell(0, 1)->Color = 0x00FF00;
  ASSERT_EQ(t->GetCellColor(t->GetCell(0, 0)), 0x123456);
  const std::string rtf = doc.Rtf();
  EXPECT_EQ(rtf.find("\\clcbpat-"), std::string::npos) << rtf;
  const size_t first = rtf.find("\\clcbpat");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(rtf.find("\\clcbpat", first + 1), std::string::npos) << rtf;
  EXPECT_GT(first, rtf.find("\\cellx"));  // after the first cell's definition
  TExportDoc back;
  back.EditorModes();
  ASSERT_EQ(back.Read(rtf), 0);
  TInForm* read = FirstTable(back);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetCell(0, 0)->Color, clNone);
  EXPECT_EQ(read->GetCell(0, 1)->Color, 0x00FF00);
}

TEST(TableExport, TextHasTheSeparatorsAfterEveryCell) {
  TExportDoc doc;
  TInForm* t = doc.AddTable(2, 3);
  for (Integer k = 0; k < 6; ++k) SetCellText(t->GetCell(k / 3, k % 3), std::string(1, char('a' + k)));
  EXPECT_EQ(doc.Text(), "a\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
  t->TextColSeparator = "\t";
  t->TextRowSeparator = ";";
  EXPECT_TRUE(t->Rows->MergeCellBlock(0, 0, 1, 2, true, true));
  // The merged cell holds both paragraphs; the covered position keeps its separator.
  EXPECT_EQ(doc.Text(), "a\r\nb\t\tc;d\te\tf;");
  EXPECT_EQ(doc.Text(true), Utf16(u"a\r\nb\t\tc;d\te\tf;"));
}

// The writers leave row 0 out when the table has its number row (a fact the program sets when it
// gives the table that row), whatever the row says, and write every row of a table without one,
// whatever its first row says: a score table whose first row reads "0 1 2", a one-column table
// whose first cell is "0" and a one-cell table holding "0" keep every row in RTF, HTML and text.
TEST(TableExport, RowZeroIsLeftOutForTheNumberRowAloneWhateverItSays) {
  const struct {
    const char* Name;
    std::vector<std::vector<std::string>> Rows;
    bool NumberRow;
    const char* Written;  // the grid read back from the RTF, and the text's cells
  } cases[] = {
      {"a score table", {{"0", "1", "2"}, {"3", "1", "0"}}, false, "0|1|2\n3|1|0"},
      {"a one-column table", {{"0"}, {"5"}}, false, "0\n5"},
      {"a one-cell table", {{"0"}}, false, "0"},
      {"a table with its number row", {{"0", "1"}, {"Item", "Qty"}}, true, "Item|Qty"},
      {"a number row that says something else", {{"x", "y"}, {"0", "1"}}, true, "0|1"},
      {"a number row above a one-cell table", {{"0"}, {"0"}}, true, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportDoc doc;
    TInForm* t = doc.AddTable(Integer(c.Rows.size()), Integer(c.Rows[0].size()));
    for (size_t r = 0; r < c.Rows.size(); ++r)
      for (size_t k = 0; k < c.Rows[r].size(); ++k) {
        // Centred, as headings and scores often are.
        SetCellText(t->GetCell(Integer(r), Integer(k)), c.Rows[r][k]);
        t->GetCell(Integer(r), Integer(k))->VAlign = vaCenter;
      }
    t->NumberRow = c.NumberRow;
    const std::string expected = c.Written;

    TExportDoc back;
    back.EditorModes();
    ASSERT_EQ(back.Read(doc.Rtf()), 0);
    TInForm* read = FirstTable(back);
    ASSERT_TRUE(read);
    EXPECT_EQ(Grid(read), expected);

    std::string cells = expected;
    std::replace(cells.begin(), cells.end(), '|', '\n');
    std::string text;
    for (char ch : cells) text += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    EXPECT_EQ(doc.Text(), text + "\r\n");

    const std::string html = doc.Html(false, 0);
    const size_t rows = size_t(std::count(expected.begin(), expected.end(), '\n')) + 1;
    size_t trs = 0;
    for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) ++trs;
    EXPECT_EQ(trs, rows) << html;
  }
}

// A check-box cell: its box, one character in "Wingdings 2" ("R" ticked, $A3 empty), followed by
// its caption, here "同意" in GBK. Every writer gives the box as one whole character (or, where
// the code page lacks the ticked box, the filled one) and the caption intact.
TEST(TableExport, ACheckBoxCellsBoxIsOneCharacterBeforeItsWholeCaption) {
  TExportDoc doc;
  TFontEx* boxFont = doc.Sheet.kxTextFormats.Add();
  boxFont->Assign(doc.Sheet.kxTextFormats.GetItem(0));
  boxFont->FontName = "Wingdings 2";
  boxFont->Charset = GB2312_CHARSET;
  boxFont->Unicode = false;
  boxFont->Standard = false;
  doc.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  const Integer boxStyle = doc.Sheet.kxTextFormats.Count() - 1;
  TInForm* t = doc.AddTable(1, 2);
  for (Integer c = 0; c < 2; ++c) {
    TInFormCell* cell = t->GetCell(0, c);
    cell->Clear();
    AddAscii(*cell, c == 0 ? std::string(1, char(0xA3)) : std::string("R"), boxStyle);
    TCusDocElement* caption = CreateDocItem(0, cell);
    caption->ParaNo = -1;
    caption->ItemOptions = kxioSameAsPrev;
    cell->AddItem("\xCD\xAC\xD2\xE2", caption);  // 同意
    cell->CellType = ctCheckBox;
  }
  // Text: the empty box U+25A1 (GBK A1 F5), the ticked one U+2611, which GBK lacks: the filled
  // box U+25A0 (A1 F6).
  EXPECT_EQ(doc.Text(), "\xA1\xF5\xCD\xAC\xD2\xE2\r\n\xA1\xF6\xCD\xAC\xD2\xE2\r\n");
  EXPECT_EQ(doc.Text(true), Utf16(u"\u25A1\u540C\u610F\r\n\u2611\u540C\u610F\r\n"));
  // HTML of both writers, in GBK and in UTF-8: the boxes as character references.
  for (bool css : {false, true})
    for (Integer options : {0, Integer(kxhoUtf8)}) {
      SCOPED_TRACE(std::to_string(css) + " " + std::to_string(options));
      const std::string html = doc.Html(css, options);
      const std::string caption = options ? "\xE5\x90\x8C\xE6\x84\x8F" : "\xCD\xAC\xD2\xE2";
      EXPECT_NE(html.find("&#9633;"), std::string::npos) << html;
      EXPECT_NE(html.find("&#9745;"), std::string::npos) << html;
      EXPECT_EQ(html.find('\xA3'), std::string::npos) << html;
      EXPECT_NE(html.find(caption), std::string::npos) << html;
    }
}

// The HTML of both writers parses as XML in XHTML form, and the cell texts stand in td elements.
TEST(TableExport, XhtmlOfBothWritersParses) {
  TempDir dir;
  TExportDoc doc;
  RichTable(doc);
  for (bool css : {false, true}) {
    SCOPED_TRACE(css);
    const std::string html = doc.Html(css, kxhoXhtml | kxhoUtf8, dir.Path());
    EXPECT_NE(html.find("colspan=\"2\""), std::string::npos);
    EXPECT_NE(html.find("rowspan=\"2\""), std::string::npos);
    WriteAll(dir / "doc.html", html);
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "cells = [''.join(td.itertext()).replace('\\r', '').replace('\\n', '') for td in root.iter() if td.tag.split('}')[-1] == 'td']\n"
        "print('|'.join(cells))\n";
    WriteAll(dir / "parse.py", script);
    const std::string out = dir / "cells.txt";
    ASSERT_EQ(std::system(("python3 '" + (dir / "parse.py") + "' '" + (dir / "doc.html") +
                           "' > '" + out + "'")
                              .c_str()),
              0)
        << html;
    const std::string cells = ReadAll(out);
    for (const char* text : {"ab|c|dg|e|n1n2n3n4|n1|n2|n3|n4||i"})
      EXPECT_NE(cells.find(text), std::string::npos) << text << " in " << cells;
  }
}

// LibreOffice opens the RTF with the same cell texts in the same grid (converted to ODT, whose
// table is read with python's XML parser) and the same texts as plain text.
TEST(TableExport, LibreOfficeReadsTheGrid) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  TExportDoc doc;
  RichTable(doc);
  ASSERT_TRUE(doc.SaveRTFToFile(dir / "doc.rtf", false, clWindow));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to odt doc.rtf"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' doc.rtf"));
  const std::string script = R"(import sys, zipfile, xml.etree.ElementTree as E
T = '{urn:oasis:names:tc:opendocument:xmlns:table:1.0}'
X = '{urn:oasis:names:tc:opendocument:xmlns:text:1.0}'
D = '{urn:oasis:names:tc:opendocument:xmlns:drawing:1.0}'
def cell(c):
    out = ''
    for k in c:
        if k.tag == T + 'table':
            out += '{' + grid(k) + '}'
        elif k.tag in (X + 'p', X + 'h'):
            if k.find('.//' + D + 'frame') is not None:
                out += '<pic>'
            out += ''.join(k.itertext())
    cs = int(c.get(T + 'number-columns-spanned', '1'))
    rs = int(c.get(T + 'number-rows-spanned', '1'))
    if cs > 1 or rs > 1:
        out += '[%dx%d]' % (cs, rs)
    return out
def grid(t):
    rows = []
    for r in t.iter(T + 'table-row'):
        if r.find('..') is not None:
            pass
    for r in [r for r in t.findall('.//' + T + 'table-row') if owner(r) is t]:
        row = []
        for c in r:
            if c.tag == T + 'table-cell':
                row.append(cell(c))
            elif c.tag == T + 'covered-table-cell':
                row.append('-')
        rows.append('|'.join(row))
    return '\n'.join(rows)
parents = {}
def owner(r):
    p = parents[r]
    while p.tag != T + 'table':
        p = parents[p]
    return p
root = E.fromstring(zipfile.ZipFile(sys.argv[1]).read('content.xml'))
for p in root.iter():
    for c in p:
        parents[c] = p
tables = [t for t in root.iter(T + 'table')]
print(grid(tables[0]))
)";
  WriteAll(dir / "grid.py", script);
  ASSERT_EQ(std::system(("python3 '" + (dir / "grid.py") + "' '" + (dir / "doc.odt") + "' > '" +
                         (dir / "grid.txt") + "'")
                            .c_str()),
            0);
  std::string grid = ReadAll(dir / "grid.txt");
  while (!grid.empty() && grid.back() == '\n') grid.pop_back();
  EXPECT_EQ(grid, "ab[2x1]|-|c\ndg[1x2]|e|{n1|n2\nn3|n4}\n-|<pic>|i");
  const std::string text = ReadAll(dir / "doc.txt");
  for (const char* cellText : {"before", "a\nb\nc\nd\ng\ne\nn1\nn2\nn3\nn4", "i\nafter"})
    EXPECT_NE(text.find(cellText), std::string::npos) << cellText << " in " << text;
}

}  // namespace
}  // namespace kx::test
