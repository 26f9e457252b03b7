// XLS files against LibreOffice (headless): our workbooks open there with the same values and
// styles, and workbooks it writes read back through the facade. Skipped when soffice is absent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/BiffStream.h"
#include "support/SheetCorpus.h"
#include "support/TempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/ExcelRW.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsWriter.h"
#include "support/Office.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;

using test::Soffice;
using test::SofficeAvailable;

const char* kCsvAllSheets =
    "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'";
// The same with each cell as LibreOffice shows it (its number format applied).
const char* kCsvAllSheetsAsShown =
    "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false,-1'";

TEST(XlsLibreOffice, FacadeWorkbookOpensWithTheSameValues) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Prices");
    rw.SetColWidths(0, 0, 120);
    rw.SetRowHeights(0, 0, 28);
    const char* head[] = {"Item", "Code", "Price", "Total"};
    for (Integer c = 0; c < 4; ++c) {
      TCellObject& cell = rw.GetCell(c, 0);
      cell.SetText(head[c]);
      cell.SetFillColor(0x00FFFF);  // yellow
      cell.SetTopBorderStyle(yThin);
      cell.SetBottomBorderStyle(yMedium);
      cell.Font().SetBold(true);
      cell.Font().SetColor(0x0000FF);
    }
    rw.GetCell(0, 1).SetText("Pen");
    rw.GetCell(1, 1).SetText("042");
    rw.Book().GetPage(0)->Storage().SetCellNumber(2, 1, 3.5);
    rw.GetCell(3, 1).SetText("=C2*2");
    rw.GetCell(0, 2).SetText("ID");
    rw.GetCell(1, 2).SetText("123456789012345678");
    rw.GetCell(2, 2).SetText("2024-01-05");
    rw.GetCell(3, 2).SetText("=C2+D2");
    TCellObject& title = rw.GetCell(1, 3);
    title.MergeTo(3, 3);
    title.SetText("merged title");
    title.SetHorzAlign(haCENTER);
    // Letters that code page 936 lacks, in a sheet's name, its texts and a formula's string.
    rw.AddSheet("Łódź 备注");
    rw.GetCell(0, 0).SetText("x,y \"quoted\"");
    rw.GetCell(1, 1).SetText("=1+2");
    rw.GetCell(0, 2).SetText("Straße 김철수 ¥500 𠀋");
    rw.GetCell(1, 2).SetText("=\"São \"&A3");
    rw.GetCell(0, 2).Font().SetName("맑은 고딕");
    rw.SaveToFile(dir / "book.xls");
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheets) + " --outdir csv book.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/book-Prices.csv"),
            "Item,Code,Price,Total\n"
            "Pen,042,3.5,7\n"
            "ID,123456789012345678,2024-01-05,10.5\n"
            ",merged title,,\n");
  EXPECT_EQ(ReadAll(dir / "csv/book-Łódź 备注.csv"),
            "\"x,y \"\"quoted\"\"\",\n,3\nStraße 김철수 ¥500 𠀋,São Straße 김철수 ¥500 𠀋\n");
  // Styles as LibreOffice sees them.
  ASSERT_TRUE(Soffice(dir, "--convert-to fods --outdir fods book.xls"));
  const std::string fods = ReadAll(dir / "fods/book.fods");
  EXPECT_NE(fods.find("table:number-columns-spanned=\"3\""), std::string::npos);
  EXPECT_NE(fods.find("fo:font-weight=\"bold\""), std::string::npos);
  EXPECT_NE(fods.find("fo:background-color=\"#ffff00\""), std::string::npos);
  EXPECT_NE(fods.find("fo:color=\"#ff0000\""), std::string::npos);
  EXPECT_NE(fods.find("solid #000000"), std::string::npos);
  EXPECT_NE(fods.find("style:font-name=\"맑은 고딕\""), std::string::npos) << "a face GBK lacks";
  // The 11-byte column record is read: the first column is wider than the others.
  std::set<std::string> widths;
  for (size_t at = fods.find("style:column-width=\""); at != std::string::npos;
       at = fods.find("style:column-width=\"", at + 1))
    widths.insert(fods.substr(at, fods.find('"', at + 20) - at));
  EXPECT_EQ(widths.size(), 2u) << fods.substr(fods.find("table-column"), 800);
}

// The export gives every cell the text format; amounts still go as numbers, which a sum in
// LibreOffice counts, while a code with a leading zero stays a text it leaves out.
TEST(XlsLibreOffice, AmountsOfAnExportAreNumbersASumCounts) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Amounts");
    const char* column[] = {"42", "8", "12000.00", "042", "-0.5", "=SUM(A1:A5)"};
    for (Integer r = 0; r < 6; ++r) rw.GetCell(0, r).SetText(column[r]);
    rw.SaveToFile(dir / "amounts.xls");
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheets) + " --outdir csv amounts.xls"));
  const std::string csv = ReadAll(dir / "csv/amounts-Amounts.csv");
  EXPECT_EQ(csv.substr(csv.rfind('\n', csv.size() - 2) + 1), "12049.5\n") << csv;
  EXPECT_NE(csv.find("\n042\n"), std::string::npos) << csv;
}

// Typed numbers (as csv2xls and the export give them, in the text format) under formulas: the
// cells the file holds as numbers are the ones the formulas count, so the result each FORMULA
// record stores, our engine's shown value and LibreOffice's reading of the file agree. A code
// (a leading zero, eleven digits) is a text to all three.
TEST(XlsLibreOffice, FormulasOverTypedNumbersStoreWhatLibreOfficeShows) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const std::vector<std::string> typed = {"12", "3.5", "1,000", "+5", "042", "13800138000", "abc", "-0.25"};
  const std::vector<std::string> formulas = {"=SUM(A1:A8)", "=COUNT(A1:A8)", "=AVERAGE(A1:A4)", "=A5+1",
                                             "=SUM(A5:A6)",  "=MAX(A1:A8)",   "=A1*A2",          "=A3-A8"};
  TempDir dir;
  TExcelRW rw;
  rw.AddSheet("Typed");
  for (size_t r = 0; r < typed.size(); ++r) rw.GetCell(0, Integer(r)).SetText(typed[r]);
  for (size_t r = 0; r < formulas.size(); ++r) rw.GetCell(1, Integer(r)).SetText(formulas[r]);
  rw.SaveToFile(dir / "typed.xls");
  // The number each FORMULA record stores, by row.
  std::vector<double> stored(formulas.size(), -1);
  const std::vector<Byte> s = BuildWorkbookStream(rw.Book());
  for (size_t p = 0; p + 4 <= s.size();) {
    const Word id = Word(s[p] | s[p + 1] << 8), len = Word(s[p + 2] | s[p + 3] << 8);
    if (id == 0x06 && p + 18 <= s.size() && Word(s[p + 4] | s[p + 5] << 8) < stored.size())
      std::memcpy(&stored[Word(s[p + 4] | s[p + 5] << 8)], &s[p + 10], 8);
    p += 4 + len;
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv typed.xls"));
  std::vector<std::string> lines;
  std::istringstream csv(ReadAll(dir / "csv/typed-Typed.csv"));
  for (std::string line; std::getline(csv, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), formulas.size());
  const std::vector<std::string> want = {"1020.25", "5", "255.125", "43", "0", "1000", "42", "1000.25"};
  for (size_t r = 0; r < formulas.size(); ++r) {
    const std::string& line = lines[r];
    const std::string theirs = line.substr(line.rfind(',') + 1);
    Integer colour = -1;
    bool number = false;
    EXPECT_EQ(theirs, want[r]) << formulas[r];
    EXPECT_EQ(rw.Book().GetPage(0)->ShownText(1, Integer(r), colour, number), theirs) << formulas[r];
    EXPECT_EQ(stored[r], std::stod(theirs)) << formulas[r];
  }
}

// Numbers typed with a "+" go out as numbers under a format that shows the "+": LibreOffice
// shows them as typed and sums them, and our reader shows and imports them as typed.
TEST(XlsLibreOffice, NumbersTypedWithAPlusShowItInEveryReader) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const std::vector<std::string> typed = {"+5", "+0.5", "+300", "+1,234.50"};
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Signs");
    for (size_t r = 0; r < typed.size(); ++r) rw.GetCell(0, Integer(r)).SetText(typed[r]);
    rw.GetCell(0, 4).SetText("=SUM(A1:A4)");
    rw.SaveToFile(dir / "signs.xls");
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv signs.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/signs-Signs.csv"), "+5\n+0.5\n+300\n\"+1,234.50\"\n1540\n");
  TExcelRW back;
  back.OpenFile(dir / "signs.xls");
  back.SetActiveSheet(0);
  for (size_t r = 0; r < typed.size(); ++r) {
    Integer colour = -1;
    bool number = false;
    EXPECT_EQ(back.Book().GetPage(0)->ShownText(0, Integer(r), colour, number), typed[r]);
    EXPECT_TRUE(number);
    EXPECT_EQ(back.GetCell(0, Integer(r)).GetText(), typed[r]);
  }
}

// The export of a contract table with amounts and codes: LibreOffice and our own display
// (xls2csv --values) show every digit as typed, and a sum counts the amounts but not the codes.
TEST(XlsLibreOffice, CodesAndAmountsOfAnExportShowEveryDigit) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const std::vector<std::string> typed = {
      "12000", "1234567.50", "13800138000", "144031900000", "110105710000000",
      "110105199003071234", "123456789", "1100153130", "0.000001", "-1.5"};
  TempDir dir;
  {
    TExcelRW rw;
    rw.AddSheet("Contract");
    for (size_t r = 0; r < typed.size(); ++r) rw.GetCell(0, Integer(r)).SetText(typed[r]);
    rw.GetCell(1, 0).SetText("=SUM(A1:A4)");
    rw.SaveToFile(dir / "contract.xls");
  }
  std::string lines, csv;
  for (const std::string& t : typed) {
    lines += t + "\n";
    csv += t + (csv.empty() ? ",1246567.5" : ",") + "\n";
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv contract.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/contract-Contract.csv"), csv);
  const std::string tool = std::string(KX_BINARY_DIR) + "/bin/xls2csv";
  ASSERT_EQ(std::system(("cd '" + dir.Path() + "' && '" + tool + "' --values contract.xls values").c_str()), 0);
  // The first column of our display (the second holds the sum by our engine's own rules).
  std::string column;
  const std::string values = ReadAll(dir / "values/0.csv");
  for (size_t at = 0; at < values.size(); at = values.find('\n', at) + 1)
    column += values.substr(at, values.find(',', at) - at) + "\n";
  EXPECT_EQ(column, lines);
}

// Numbers of a workbook that LibreOffice wrote with formats of fixed decimals come in through the
// import, and show in our sheet, as LibreOffice shows them: every decimal, never an exponent.
TEST(XlsLibreOffice, NumbersWithFixedDecimalsShowAsLibreOfficeShowsThem) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const struct {
    const char* Style;  // the number style's decimals and grouping
    const char* Value;
  } cells[] = {
      {"number:decimal-places=\"6\"", "0.000001"},
      {"number:decimal-places=\"3\" number:grouping=\"true\"", "1234.5678"},
      {"number:decimal-places=\"1\"", "12000"},
      {"number:decimal-places=\"0\"", "110105710000000"},
      {"number:decimal-places=\"2\"", "0.5"},
  };
  std::string styles, rows;
  for (size_t i = 0; i < std::size(cells); ++i) {
    const std::string n = std::to_string(i);
    styles += "<number:number-style style:name=\"N" + n + "\"><number:number number:min-integer-digits=\"1\" " +
              cells[i].Style + "/></number:number-style><style:style style:name=\"ce" + n +
              "\" style:family=\"table-cell\" style:data-style-name=\"N" + n + "\"/>";
    rows += "<table:table-row><table:table-cell table:style-name=\"ce" + n +
            "\" office:value-type=\"float\" office:value=\"" + cells[i].Value + "\"/></table:table-row>";
  }
  TempDir dir;
  WriteFileAtomic(dir / "fixed.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>)" + styles + R"(</office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Fixed">)" + rows +
                                         R"(</table:table></office:spreadsheet></office:body></office:document>
)");
  ASSERT_TRUE(Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out fixed.fods"));
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv out/fixed.xls"));
  const std::string shown = "0.000001\n1,234.568\n12000.0\n110105710000000\n0.50\n";
  EXPECT_EQ(ReadAll(dir / "csv/fixed-Fixed.csv"), StringReplace(shown, "1,234.568", "\"1,234.568\""));
  TExcelRW rw;
  rw.OpenFile(dir / "out/fixed.xls");
  ASSERT_EQ(rw.GetSheetCount(), 1);
  rw.SetActiveSheet(0);
  std::string imported, ours;
  for (Integer r = 0; r < rw.GetRowCount(0); ++r) {
    imported += rw.GetCell(0, r).GetText() + "\n";
    Integer colour = -1;
    bool number = false;
    ours += rw.Book().GetPage(0)->ShownText(0, r, colour, number) + "\n";
  }
  EXPECT_EQ(imported, shown);
  EXPECT_EQ(ours, shown);
}

// A workbook LibreOffice wrote with formats of its own: our sheet (ShownText, which the sheet
// view and xls2csv --values use) shows each cell as LibreOffice shows it, a text as its text
// whatever its format. The import takes the grouped amount as shown, and our export of that text
// is a number under the grouped format again.
TEST(XlsLibreOffice, FormatsOfAWorkbookItWroteShowAsItShowsThem) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const char* digits = R"(<number:number number:decimal-places="0" number:min-integer-digits="1" number:grouping="true"/>)";
  const struct {
    const char* Style;  // the data style's content, empty for General
    const char* Cell;   // the cell's attributes and content
  } cells[] = {
      {R"(<number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/>)",
       R"(office:value-type="date" office:date-value="2024-01-31")"},
      {R"(<number:year number:style="long"/><number:text>年</number:text><number:month/><number:text>月</number:text><number:day/><number:text>日</number:text>)",
       R"(office:value-type="date" office:date-value="2024-01-31")"},
      {"negative", R"(office:value-type="float" office:value="-42")"},
      {"negative", R"(office:value-type="float" office:value="1234")"},
      {"", R"(office:value-type="float" office:value="123456789012")"},
      {"", R"(office:value-type="float" office:value="1234567.891")"},
      {"", R"(office:value-type="string"><text:p>0.000</text:p></table:table-cell>)"},
      {"<number:text-content/>", R"(office:value-type="string"><text:p>0012</text:p></table:table-cell>)"},
      {R"(<number:number number:decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>)",
       R"(office:value-type="float" office:value="1234.5")"},
  };
  std::string styles, rows;
  for (size_t i = 0; i < std::size(cells); ++i) {
    const std::string n = std::to_string(i), style = cells[i].Style;
    std::string data;
    if (style == "negative")
      data = "<number:number-style style:name=\"P" + n + "\">" + digits +
             "</number:number-style><number:number-style style:name=\"N" + n +
             "\"><number:text>(</number:text>" + digits +
             "<number:text>)</number:text><style:map style:condition=\"value()&gt;=0\" "
             "style:apply-style-name=\"P" + n + "\"/></number:number-style>";
    else if (style.rfind("<number:year", 0) == 0)
      data = "<number:date-style style:name=\"N" + n + "\">" + style + "</number:date-style>";
    else if (style == "<number:text-content/>")
      data = "<number:text-style style:name=\"N" + n + "\">" + style + "</number:text-style>";
    else if (!style.empty())
      data = "<number:number-style style:name=\"N" + n + "\">" + style + "</number:number-style>";
    if (!data.empty())
      styles += data + "<style:style style:name=\"ce" + n +
                "\" style:family=\"table-cell\" style:data-style-name=\"N" + n + "\"/>";
    const std::string cell = cells[i].Cell;
    rows += "<table:table-row><table:table-cell " +
            (data.empty() ? std::string() : "table:style-name=\"ce" + n + "\" ") + cell +
            (cell.back() == '>' ? "" : "/>") + "</table:table-row>";
  }
  TempDir dir;
  WriteFileAtomic(dir / "formats.fods", R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>)" + styles + R"(</office:automatic-styles>
 <office:body><office:spreadsheet><table:table table:name="Formats">)" + rows +
                                           R"(</table:table></office:spreadsheet></office:body></office:document>
)");
  ASSERT_TRUE(Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out formats.fods"));
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv out/formats.xls"));
  const std::string theirs = ReadAll(dir / "csv/formats-Formats.csv");
  EXPECT_EQ(theirs,
            "2024-01-31\n2024年1月31日\n(42)\n\"1,234\"\n123456789012\n1234567.891\n0.000\n0012\n\"1,234.50\"\n");
  TExcelRW rw;
  rw.OpenFile(dir / "out/formats.xls");
  ASSERT_EQ(rw.GetSheetCount(), 1);
  rw.SetActiveSheet(0);
  std::string ours;
  for (Integer r = 0; r < rw.GetRowCount(0); ++r) {
    Integer colour = -1;
    bool number = false;
    const std::string shown = rw.Book().GetPage(0)->ShownText(0, r, colour, number);
    ours += shown.find(',') == std::string::npos ? shown + "\n" : "\"" + shown + "\"\n";
  }
  EXPECT_EQ(ours, theirs);

  // The grouped amount through the import and our export: a number under "#,##0.00" again.
  const UTF8String imported = rw.GetCell(0, 8).GetText();
  EXPECT_EQ(imported, "1,234.50");
  {
    TExcelRW out;
    out.AddSheet("Amounts");
    out.GetCell(0, 0).SetText(imported);
    out.GetCell(0, 1).SetText("-1,000.50");
    out.GetCell(0, 2).SetText("=SUM(A1:A2)");
    out.SaveToFile(dir / "amounts.xls");
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv amounts.xls"));
  EXPECT_EQ(ReadAll(dir / "csv/amounts-Amounts.csv"), "\"1,234.50\"\n\"-1,000.50\"\n234\n");
}

// A file's own FORMAT records for built-in ids (a Chinese office's yen amounts with the minus
// after the sign, an English office's dollars) show in our sheet as LibreOffice shows them, and
// LibreOffice shows our write of the book as it showed the file.
TEST(XlsLibreOffice, AFilesOwnFormatsForBuiltInIdsShowAsItShowsThem) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  const std::vector<Byte> stream = test::BuiltInIdsWithTheirOwnStrings();
  WriteFileAtomic(dir / "theirs.xls", TCompoundFileWriter::Build("Workbook", std::string(stream.begin(), stream.end())));
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv theirs.xls"));
  const test::TCsv theirs = test::ParseCsv(ReadAll(dir / "csv/theirs-S.csv"));
  ASSERT_EQ(theirs.size(), 2u);
  EXPECT_EQ(theirs[1].at(0), "￥-1,234.50");
  TExcelRW rw;
  rw.OpenFile(dir / "theirs.xls");
  ASSERT_EQ(rw.GetSheetCount(), 1) << rw.LastError();
  // The columns of the file's own records; the fourth, a built-in id without one, shows the
  // currency of each program's locale.
  for (Integer r = 0; r < 2; ++r)
    for (Integer c : {0, 1, 2, 4}) {
      Integer colour = -1;
      bool number = false;
      EXPECT_EQ(rw.Book().GetPage(0)->ShownText(c, r, colour, number), theirs[size_t(r)].at(size_t(c))) << c << "," << r;
    }
  rw.SaveToFile(dir / "ours.xls");
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheetsAsShown) + " --outdir csv ours.xls"));
  EXPECT_EQ(test::ParseCsv(ReadAll(dir / "csv/ours-S.csv")), theirs);
}

// LibreOffice shows our workbook's dates in their date format, calculates the formulas that come
// without results, and reads short texts (LABEL records) and long shared ones.
TEST(XlsLibreOffice, DatesFormulasAndTextsShowAsWritten) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  {
    auto book = TBook::Create();
    TBookFormulas::Install(*book);
    TKxBook* s = book->GetPage(0);
    s->GetCell(0, 0)->SetText("2024-01-05");
    s->GetCell(1, 0)->SetText("=A1+1");
    s->GetCell(2, 0)->SetText("=1+2");
    s->GetCell(3, 0)->SetText("=\"ab\"&\"cd\"");
    s->GetCell(0, 1)->SetText(std::string(250, 'a'));
    s->GetCell(1, 1)->SetText(std::string(251, 'b'));
    s->GetCell(2, 1)->SetText(std::string(251, 'b'));
    book->Recalculate();
    SaveBookToFile(*book, dir / "book.xls", [](const std::string&) {});
  }
  ASSERT_TRUE(Soffice(dir, std::string(kCsvAllSheets) + " --outdir csv book.xls"));
  const std::string csv = ReadAll(dir / "csv/book-Sheet1.csv");
  const std::string first = csv.substr(0, csv.find('\n'));
  // The date cell carries its date format (written as General it would show 45296).
  const std::string date = first.substr(0, first.find(','));
  EXPECT_NE(date.find("2024"), std::string::npos) << first;
  EXPECT_EQ(first.substr(first.find(',')), ",45297,3,abcd") << first;
  EXPECT_EQ(csv.substr(first.size() + 1),
            std::string(250, 'a') + "," + std::string(251, 'b') + "," + std::string(251, 'b') + ",\n");
}

const char* kFods = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:automatic-styles>
  <number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
  <style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"/>
  <style:style style:name="ce2" style:family="table-cell"><style:text-properties fo:font-weight="bold" fo:color="#ff0000"/></style:style>
  <style:style style:name="ce3" style:family="table-cell"><style:text-properties fo:color="#ff6600"/></style:style>
 </office:automatic-styles>
 <office:body><office:spreadsheet>
  <table:table table:name="Alpha">
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>name</text:p></table:table-cell>
    <table:table-cell office:value-type="float" office:value="3.5"><text:p>3.5</text:p></table:table-cell>
    <table:table-cell table:formula="of:=[.B1]*2" office:value-type="float" office:value="7"><text:p>7</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>042</text:p></table:table-cell>
    <table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2024-01-05"><text:p>2024-01-05</text:p></table:table-cell>
    <table:table-cell table:style-name="ce2" office:value-type="string"><text:p>bold</text:p></table:table-cell>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>Straße GmbH 𠀋</text:p></table:table-cell>
    <table:table-cell office:value-type="string"><text:p>Łódź, São Paulo ¥500</text:p></table:table-cell>
    <table:table-cell table:formula="of:=&quot;김철수 &quot;&amp;[.A3]" office:value-type="string" office:string-value="김철수 Straße GmbH 𠀋"><text:p>김철수 Straße GmbH 𠀋</text:p></table:table-cell>
   </table:table-row>
  </table:table>
  <table:table table:name="Bêta">
   <table:table-row>
    <table:table-cell table:style-name="ce3" office:value-type="string"><text:p>orange</text:p></table:table-cell>
    <table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>merged</text:p></table:table-cell>
    <table:covered-table-cell/>
   </table:table-row>
   <table:table-row>
    <table:table-cell office:value-type="string"><text:p>123456789012345678</text:p></table:table-cell>
    <table:covered-table-cell table:number-columns-repeated="2"/>
   </table:table-row>
  </table:table>
 </office:spreadsheet></office:body></office:document>
)";

TEST(XlsLibreOffice, WorkbookWrittenByLibreOfficeReadsBack) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  WriteFileAtomic(dir / "source.fods", kFods);
  ASSERT_TRUE(Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out source.fods"));
  TExcelRW rw;
  std::vector<std::string> messages;
  rw.OnMessage = [&](const std::string& m) { messages.push_back(m); };
  rw.OpenFile(dir / "out/source.xls");
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(rw.GetSheetCount(), 2);
  EXPECT_EQ(rw.Book().GetPage(0)->Name(), "Alpha");
  EXPECT_EQ(rw.Book().GetPage(1)->Name(), "Bêta");
  rw.SetActiveSheet(0);
  EXPECT_EQ(rw.GetColCount(0), 3);
  EXPECT_EQ(rw.GetRowCount(0), 3);
  EXPECT_EQ(rw.GetCell(0, 0).GetText(), "name");
  EXPECT_EQ(rw.GetCell(1, 0).GetText(), "3.5");
  EXPECT_EQ(rw.GetCell(2, 0).GetText(), "=B1*2");
  EXPECT_EQ(rw.GetCell(0, 1).GetText(), "042");
  // A date comes in as its format shows it.
  EXPECT_EQ(rw.GetCell(1, 1).GetText(), "2024-01-05");
  TCellObject& bold = rw.GetCell(2, 1);
  EXPECT_EQ(bold.GetText(), "bold");
  EXPECT_TRUE(bold.Font().GetBold());
  EXPECT_EQ(bold.Font().GetColor(), 0x0000FF);
  // Every letter, code page 936 or not, in texts and in a formula's string and result.
  EXPECT_EQ(rw.GetCell(0, 2).GetText(), "Straße GmbH 𠀋");
  EXPECT_EQ(rw.GetCell(1, 2).GetText(), "Łódź, São Paulo ¥500");
  EXPECT_EQ(rw.GetCell(2, 2).GetText(), "=\"김철수 \"&A3");
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(rw.Book().GetPage(0)->ShownText(2, 2, colour, number), "김철수 Straße GmbH 𠀋");
  rw.SetActiveSheet(1);
  // A colour outside the default palette: the file's PALETTE record holds it, and the facade maps
  // through the palette the file gave the book.
  EXPECT_EQ(rw.GetCell(0, 0).Font().GetColor(), 0x0066FF);
  TCellObject& merged = rw.GetCell(1, 0);
  EXPECT_EQ(merged.GetText(), "merged");
  EXPECT_EQ(merged.GetMergeLastCol(), 2);
  EXPECT_EQ(merged.GetMergeLastRow(), 1);
  EXPECT_EQ(rw.GetCell(0, 1).GetText(), "123456789012345678");
}

// Formulas of a workbook that LibreOffice wrote are calculated by our engine, to the values the
// file means; xls2csv --values prints what the sheet shows, xls2csv without it the formula texts.
TEST(XlsLibreOffice, FormulaValuesOfAWorkbookItWroteAreOurEnginesOwn) {
  if (!SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  // OpenFormula text, and the value our engine gives. In!A1:A3 holds 1, nothing and x; the name
  // Pair stands for Sheet2!A1:A2, which hold 5 and 7.
  const struct {
    const char* Formula;
    const char* Shown;
  } cases[] = {
      {"1/0", "#DIV/0!"},
      {"IF(1/0>1;\"a\";\"b\")", "#DIV/0!"},
      {"SUM([$In.A1:.A3])", "1"},
      {"COUNT([$In.A1:.A3])", "1"},
      {"AVERAGE([$In.A1:.A3])", "1"},
      {"COUNTA([$In.A1:.A3])", "2"},
      {"COUNTBLANK([$In.A1:.A3])", "1"},
      {"[$In.A3]+1", "#VALUE!"},
      {"5+AND(TRUE();FALSE())", "5"},
      {"OR(TRUE();FALSE();FALSE())", "TRUE"},
      {"1+AVERAGEA(2;4)", "4"},
      {"CONCATENATE(\"a\";\"b\")&CONCATENATE(\"c\")", "abc"},
      {"ROUND(-2.5;0)", "-3"},
      {"ROUND(1234.5;-2)", "1200"},
      {"ROUNDDOWN(-2.5;0)", "-2"},
      {"ROUNDUP(-2.5;0)", "-3"},
      {"YEAR(DATE(2020;1;1))", "2020"},
      {"DATE(2020;13;1)", "01/01/21"},
      {"MOD(7.5;2)", "1.5"},
      {"MOD(-1;3)", "2"},
      {"COM.MICROSOFT.CEILING(2.1;0.5)", "2.5"},
      {"COM.MICROSOFT.FLOOR(-2.7;-1)", "-2"},
      {"COM.MICROSOFT.CEILING(0;1)", "0"},
      {"WEEKDAY(DATE(2024;1;7);3)", "6"},
      {"TRIM(\" a b \")", "a b"},
      {"LEN(\"中文\")", "2"},
      {"\"10\"<\"9\"", "TRUE"},
      {"\"a\"<\"B\"", "TRUE"},
      {"0.1+0.2", "0.3"},
      {"SUM(Pair)", "12"},
  };
  auto xml = [](std::string s) {
    static const char* const kEntities[][2] = {{"&", "&amp;"}, {"\"", "&quot;"}, {"<", "&lt;"}, {">", "&gt;"}};
    for (const auto& e : kEntities) s = StringReplace(s, e[0], e[1]);
    return s;
  };
  std::string rows, want;
  for (const auto& c : cases) {
    rows += "<table:table-row><table:table-cell table:formula=\"of:=" + xml(c.Formula) +
            "\"/></table:table-row>\n";
    want += std::string(c.Shown) + "\r\n";
  }
  auto number = [](const char* v) {
    return std::string("<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"") +
           v + "\"/></table:table-row>";
  };
  TempDir dir;
  WriteFileAtomic(
      dir / "cases.fods",
      R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Cases">)" + rows + R"(</table:table>
  <table:table table:name="In">)" + number("1") + R"(<table:table-row><table:table-cell/></table:table-row>
   <table:table-row><table:table-cell office:value-type="string"><text:p>x</text:p></table:table-cell></table:table-row>
  </table:table>
  <table:table table:name="Sheet2">)" + number("5") + number("7") + R"(</table:table>
  <table:named-expressions><table:named-range table:name="Pair" table:base-cell-address="$Sheet2.$A$1" table:cell-range-address="$Sheet2.$A$1:.$A$2"/></table:named-expressions>
 </office:spreadsheet></office:body></office:document>
)");
  ASSERT_TRUE(Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir out cases.fods"));
  const std::string tool = std::string(KX_BINARY_DIR) + "/bin/xls2csv";
  const std::string run = "cd '" + dir.Path() + "' && '" + tool + "' ";
  ASSERT_EQ(std::system((run + "--values out/cases.xls values").c_str()), 0);
  EXPECT_EQ(ReadAll(dir / "values/0.csv"), want);
  ASSERT_EQ(std::system((run + "out/cases.xls texts").c_str()), 0);
  const std::string texts = ReadAll(dir / "texts/0.csv");
  EXPECT_EQ(texts.substr(0, texts.find('\n')), "=1/0\r");
  EXPECT_NE(texts.find("=SUM(Pair)"), std::string::npos);
}

}  // namespace
}  // namespace kx
