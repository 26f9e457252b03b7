// Fuzz entry point of csv2xls's CSV reading, with the libFuzzer signature under its own name (this
// test program holds the XLS reader's): the bytes read as a CSV file and its fields written as the
// cells of a sheet of a workbook, as the program does. The workbook read back holds every field
// within the sheet that is no formula as it stood (a text longer than a cell holds cut, and only
// then), and no cell for a blank one; the fields written out again, each in quotes, read as the
// same fields.
// A crash, a sanitizer report or a field that comes back otherwise is a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "../../../tools/csv2xls/CsvFields.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "support/FuzzMutate.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsWriter.h"

namespace {

struct TCsvField {
  size_t Col, Row;
  std::string Text;
  bool operator==(const TCsvField& o) const { return Col == o.Col && Row == o.Row && Text == o.Text; }
};

std::vector<TCsvField> CsvFieldsOf(const std::string& text) {
  std::vector<TCsvField> fields;
  kx::ForEachCsvField(text, [&](size_t c, size_t r, const std::string& t) { fields.push_back({c, r, t}); });
  return fields;
}

// The fields as a CSV text of their rows, every field in quotes.
std::string QuotedCsv(const std::vector<TCsvField>& fields) {
  std::string s;
  size_t row = 0;
  bool first = true;
  for (const TCsvField& f : fields) {
    for (; row < f.Row; ++row, first = true) s += "\r\n";
    if (!first) s += ',';
    first = false;
    s += '"' + kx::StringReplace(f.Text, "\"", "\"\"") + '"';
  }
  return s;
}

}  // namespace

extern "C" int CsvFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  std::string text(reinterpret_cast<const char*>(data), size);
  if (!TakeCsvText(text)) return 0;
  const std::vector<TCsvField> fields = CsvFieldsOf(text);
  if (CsvFieldsOf(QuotedCsv(fields)) != fields) throw std::logic_error("the quoted fields read otherwise");

  TExcelRW rw;
  rw.OnMessage = [](const std::string&) {};
  if (!rw.AddSheet("csv")) throw std::logic_error("no sheet");
  for (const TCsvField& f : fields)
    if (!IsBlankCsvField(f.Text) && CsvFieldInSheet(f.Col, f.Row)) rw.GetCell(Integer(f.Col), Integer(f.Row)).SetText(f.Text);
  TMemoryStream written;
  SaveBookToStream(rw.Book(), written);

  TExcelRW back;
  back.OnMessage = [](const std::string&) {};
  TMemoryStream in(written.Bytes());
  back.OpenStream(in);
  if (!back.LastError().empty()) throw std::logic_error("the workbook does not read: " + back.LastError());
  back.SetActiveSheet(0);
  for (const TCsvField& f : fields) {
    // A formula: its value comes back; past the sheet: left out (and named by the program).
    if ((!f.Text.empty() && f.Text[0] == '=') || !CsvFieldInSheet(f.Col, f.Row)) continue;
    const std::string read = back.GetCell(Integer(f.Col), Integer(f.Row)).GetText();
    const std::string expected = IsBlankCsvField(f.Text) ? std::string() : f.Text;
    if (read == expected) continue;
    const bool cut = Utf8ToWide(expected).size() > size_t(XlsMaxCellChars) && expected.compare(0, read.size(), read) == 0;
    if (!cut)
      throw std::logic_error("cell " + std::to_string(f.Col) + "," + std::to_string(f.Row) + " reads \"" + read +
                             "\" for \"" + expected + "\"");
  }
  return 0;
}

namespace kx {
namespace {

TEST(CsvFuzz, MutatedCsvFilesComeBackFromTheWorkbook) {
  test::RunFuzzMutations(test::FuzzCorpus("csv"), 1000, test::FuzzTarget(&CsvFuzzOneInput));
  test::RunFuzzCorpus("csv", test::FuzzTarget(&CsvFuzzOneInput));
}

}  // namespace
}  // namespace kx
