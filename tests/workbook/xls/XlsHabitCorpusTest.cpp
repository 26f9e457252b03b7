// The workbooks written in other programs' habits (tests/support/HabitCorpus.h): every sheet we
// load shows every cell as LibreOffice shows it, but where HabitCorpus.h says why not; and the
// older workbooks' stream name one at a time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/HabitCorpus.h"
#include "support/TempDir.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "workbook/ExcelRW.h"
#include "workbook/FormulaBook.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

using test::TCsv;

// Each sheet of the facade's book as its cells show (Shown: the sheet's shown text, as
// xls2csv --values writes it) or as the import reads them (the cell's text).
std::vector<std::pair<std::string, TCsv>> FacadeSheets(TExcelRW& rw, bool shown) {
  std::vector<std::pair<std::string, TCsv>> sheets;
  for (Integer s = 0; s < rw.GetSheetCount(); ++s) {
    rw.SetActiveSheet(s);
    TCsv rows;
    for (Integer r = 0; r < rw.GetRowCount(s); ++r) {
      rows.emplace_back();
      for (Integer c = 0; c < rw.GetColCount(s); ++c) {
        Integer colour = -1;
        bool number = false;
        rows.back().push_back(shown ? rw.Book().GetPage(s)->ShownText(c, r, colour, number)
                                    : rw.GetCell(c, r).GetText());
      }
    }
    sheets.emplace_back(rw.Book().GetPage(s)->Name(), std::move(rows));
  }
  return sheets;
}

TEST(XlsHabitCorpus, EverySheetShowsItsCellsAsLibreOfficeDoes) {
  const std::vector<std::string> names = test::HabitWorkbooks();
  ASSERT_GE(names.size(), 12u);
  for (const std::string& name : names) {
    TExcelRW rw;
    std::string failure;
    rw.OnMessage = [&](const std::string& text) { failure += text; };
    rw.OpenFile(test::HabitCorpusDir() + "/" + name + ".xls");
    EXPECT_EQ(failure, "") << name << ": " << rw.LastError();
    for (const std::string& d : test::HabitDifferences(name, FacadeSheets(rw, true), "our sheet"))
      ADD_FAILURE() << d;
  }
}

// The stream of older workbooks, "Book", also written beside a Workbook stream (which is the one
// read then); another name is no workbook.
TEST(XlsHabitCorpus, AnOlderWorkbooksBookStreamIsRead) {
  auto book = TBook::Create();  // one sheet
  book->GetPage(0)->Storage().SetCellNumber(0, 0, 42);
  const std::vector<Byte> stream = BuildWorkbookStream(*book, nullptr);
  const std::string bytes(stream.begin(), stream.end());
  // Names in a compound file are compared without case.
  for (const char* name : {"Workbook", "Book", "WORKBOOK", "BOOK"}) {
    TMemoryStream file(TCompoundFileWriter::Build(name, bytes));
    auto back = TBook::Create();
    std::string shown;
    LoadBookFromStream(*back, file, [&](const std::string& m) { shown = m; });
    EXPECT_EQ(shown, "") << name;
    ASSERT_EQ(back->PageCount(), 1) << name;
    EXPECT_EQ(back->GetPage(0)->Storage().GetCellText(0, 0), "42") << name;
  }
  for (const char* name : {"Books", "Workbooks"}) {
    TMemoryStream other(TCompoundFileWriter::Build(name, bytes));
    auto back = TBook::Create();
    std::string shown, reason;
    LoadBookFromStream(*back, other, [&](const std::string& m) { shown = m; }, &reason);
    EXPECT_EQ(shown, "invalid file") << name;
    EXPECT_NE(reason.find("no Workbook stream"), std::string::npos) << reason;
  }
}

}  // namespace
}  // namespace kx
