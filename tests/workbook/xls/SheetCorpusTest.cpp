// The sheet corpus (tests/support/SheetCorpus.h): a workbook LibreOffice wrote with every format
// its dialog offers. Our sheet (ShownText, which the sheet view paints), the import's text of a
// cell, xls2csv --values and a trip through our XLS show every cell as LibreOffice's csv of the
// file shows it, but where SheetCorpus.h names the cell and says why not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/Office.h"
#include "support/SheetCorpus.h"
#include "support/TempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "workbook/ExcelRW.h"

namespace kx {
namespace {

using test::CorpusFile;
using test::Expected;
using test::TCorpusReader;
using test::TCsv;

const char* kCsvAsShown =
    "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false'";

// Every cell of Ours against LibreOffice's csv of the corpus file Name (formats or shown), one
// failure a cell.
void ExpectShownAsTheirs(const TCsv& ours, TCorpusReader reader, const std::string& who,
                         const std::string& name = "formats") {
  const TCsv theirs = test::ParseCsv(test::ReadAll(CorpusFile(name + ".csv")));
  ASSERT_GT(theirs.size(), 10u);
  ASSERT_EQ(ours.size(), theirs.size()) << who;
  for (size_t r = 0; r < theirs.size(); ++r) {
    const std::string& label = theirs[r].at(0);
    for (size_t c = 0; c < theirs[r].size(); ++c) {
      if (test::NotCompared(reader, label, c)) continue;
      EXPECT_EQ(c < ours[r].size() ? ours[r][c] : std::string(), Expected(reader, label, c, theirs[r][c]))
          << who << ", row " << r + 1 << " (" << label << "), column " << c;
    }
  }
}

// The sheet's shown texts (Shown) or the import's texts of the first sheet, UTF-8.
TCsv SheetTexts(TExcelRW& rw, bool shown) {
  rw.SetActiveSheet(0);
  TCsv rows;
  for (Integer r = 0; r < rw.GetRowCount(0); ++r) {
    rows.emplace_back();
    for (Integer c = 0; c < rw.GetColCount(0); ++c) {
      Integer colour = -1;
      bool number = false;
      rows.back().push_back(shown ? rw.Book().GetPage(0)->ShownText(c, r, colour, number)
                                  : rw.GetCell(c, r).GetText());
    }
  }
  return rows;
}

void ExpectNoDifferences(const std::vector<std::string>& differences) {
  for (const std::string& d : differences) ADD_FAILURE() << d;
}

// Also the cells a person met (shown.fods, written by hand), and the standing grid of every code
// against negatives, halves, very large and small numbers, carrying times and negative serials.
TEST(SheetCorpus, OurSheetAndTheImportShowEveryCellAsLibreOfficeDoes) {
  for (const std::string name : {"formats", "shown"}) {
    TExcelRW rw;
    rw.OpenFile(CorpusFile(name + ".xls"));
    ASSERT_EQ(rw.GetSheetCount(), 1);
    ExpectShownAsTheirs(SheetTexts(rw, true), TCorpusReader::Ours, name + " in the sheet", name);
    // The import takes the same texts (the corpus has no formulas, which it takes as formulas).
    ExpectShownAsTheirs(SheetTexts(rw, false), TCorpusReader::Ours, name + " in the import", name);
  }
  TExcelRW rw;
  rw.OpenFile(CorpusFile("grid.xls"));
  ASSERT_EQ(rw.GetSheetCount(), 1);
  ExpectNoDifferences(test::GridDifferences(SheetTexts(rw, true), "the grid in the sheet"));
  ExpectNoDifferences(test::GridDifferences(SheetTexts(rw, false), "the grid's texts of the import"));
}

TEST(SheetCorpus, Xls2csvValuesShowEveryCellAsLibreOfficeDoes) {
  test::TempDir dir;
  const std::string tool = std::string(KX_BINARY_DIR) + "/bin/xls2csv";
  for (const std::string name : {"formats", "grid"})
    ASSERT_EQ(std::system(("'" + tool + "' --values '" + CorpusFile(name + ".xls") + "' '" + dir.Path() + "/" + name + "'").c_str()), 0);
  ExpectShownAsTheirs(test::ParseCsv(test::ReadAll(dir / "formats/0.csv")), TCorpusReader::Ours, "xls2csv --values");
  ExpectNoDifferences(test::GridDifferences(test::ParseCsv(test::ReadAll(dir / "grid/0.csv")), "the grid in xls2csv --values"));
}

// Our writer keeps every format string as the file had it: our reader and LibreOffice show the
// written file as they showed LibreOffice's, and a second trip writes the same bytes.
TEST(SheetCorpus, ATripThroughOurXlsChangesNothing) {
  test::TempDir dir;
  {
    TExcelRW rw;
    rw.OpenFile(CorpusFile("formats.xls"));
    rw.SaveToFile(dir / "once.xls");
  }
  {
    TExcelRW rw;
    rw.OpenFile(dir / "once.xls");
    ExpectShownAsTheirs(SheetTexts(rw, true), TCorpusReader::Ours, "our sheet after the trip");
    rw.SaveToFile(dir / "twice.xls");
  }
  EXPECT_EQ(test::ReadAll(dir / "twice.xls"), test::ReadAll(dir / "once.xls"));
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, std::string(kCsvAsShown) + " --outdir csv once.xls"));
  ExpectShownAsTheirs(test::ParseCsv(test::ReadAll(dir / "csv/once.csv")), TCorpusReader::LibreOfficeAfterTrip,
                      "LibreOffice after our trip");
}

}  // namespace
}  // namespace kx
