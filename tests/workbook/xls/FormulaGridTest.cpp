// The formula grid (tests/data/corpus/formulas, made by its make.sh): every function of the
// workbook's formulas over a row of arguments of every kind, in an .xls LibreOffice wrote, and
// LibreOffice's csv of that file with every cell as it shows it. The formulas' stored results are
// overwritten before our reader sees the file, so that every value shown is our engine's; each
// cell is then compared with LibreOffice's, but where GridExpected names the cell and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <set>
#include <string>
#include <iterator>

#include "support/SheetCorpus.h"
#include "support/TempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/Streams.h"
#include "workbook/Book.h"
#include "workbook/ExcelRW.h"

namespace kx {
namespace {

using test::TCsv;

std::string GridFile(const std::string& name) {
  return std::string(KX_SOURCE_DIR) + "/tests/data/corpus/formulas/" + name;
}

// A stored result no formula of the grid has.
constexpr double kOverwritten = -987654.125;

// The grid's file with the stored result of every formula below the argument row overwritten.
std::string OverwriteStoredResults(const std::string& file) {
  TMemoryView source(file);
  TCompoundFileReader reader(source, u"Workbook");
  EXPECT_FALSE(reader.Error()) << reader.ErrorMessage();
  std::string stream(reinterpret_cast<const char*>(reader.Data()), size_t(reader.StreamSize()));
  for (size_t pos = 0; pos + 4 <= stream.size();) {
    const auto u16 = [&](size_t at) { return int(Byte(stream[at])) | int(Byte(stream[at + 1])) << 8; };
    const int id = u16(pos), length = u16(pos + 2);
    const size_t body = pos + 4;
    if (id == 0x06 && length >= 20 && u16(body) >= 1) {
      const double marker = kOverwritten;
      std::memcpy(&stream[body + 6], &marker, 8);
    }
    pos = body + size_t(length);
  }
  return TCompoundFileWriter::Build("Workbook", stream);
}

// The arguments of the grid's columns (row 1 of the file), by the names the list below uses.
const char* const kArguments[] = {"",      "5",       "0",      "-3.7",      "empty",      "abc",
                                  "TRUE",  "FALSE",   "#DIV/0!", "#N/A",     "1E+300",     "1E-300",
                                  "2.5",   "-2.5",    "date",    "合同金额", "text 12",    "0.5",
                                  "1234.5678", "empty text", "blanks", "0.75", "-1",       "100"};

// The cells where the file means what Excel computes and LibreOffice shows something else, or
// where our program shows the value otherwise for a reason outside the formulas. Label is the
// row's name ("grid" for every row of one function over each argument), Arguments the columns
// ("*" for all, names parted by "|"), Excel the text to show, or nullptr where the cell is not
// compared.
struct TGridDifference {
  const char* Label;
  const char* Arguments;
  const char* Excel;
};
const TGridDifference kDifferences[] = {
    // LibreOffice has no truth values: TRUE and FALSE are the numbers 1 and 0 to it (SUM adds a
    // cell holding TRUE, FALSE()=0 is TRUE, LEN(TRUE()) is 1). Excel keeps them apart.
    {"grid", "TRUE|FALSE", nullptr},
    {"COUNTIF($B$1:$W$1,X)", "0", "1"},
    // Excel's COUNTIF takes an empty cell as the criterion 0 and counts the cells holding an
    // error given as the criterion; LibreOffice counts the empty cells and passes the error on.
    {"COUNTIF($B$1:$W$1,X)", "empty|#DIV/0!|#N/A", "1"},
    {"AVERAGE(B1:H1)", "*", "0.433333333333333"},
    {"COUNT(B1:X1)", "*", "13"},
    {"SUM(B1:H1)", "*", "1.3"},
    {"MAX(F1:H1)", "*", "0"},
    {"COUNTIF(B1:X1,\">0\")", "*", "9"},
    {"CONCATENATE(\"合同\",\"金额\",1.5,TRUE())", "*", "合同金额1.5TRUE"},
    {"TRUE()>1", "*", "TRUE"},
    {"\"a\"<TRUE()", "*", "TRUE"},
    // LibreOffice reads a text of digits as its number where a truth value is asked; Excel
    // gives #VALUE!.
    {"NOT(X)", "text 12", "#VALUE!"},
    {"IF(X,\"y\",\"n\")", "text 12", "#VALUE!"},
    // LibreOffice refuses a number written as a text among a function's own arguments; Excel
    // reads it.
    {"SUM(1,\"2\",TRUE())", "*", "4"},
    {"SUMSQ(B1:D1,\"2\")", "*", "42.69"},
    {"MAX(\"3\",2)", "*", "3"},
    // Excel's powers: 0^0 has no value, 0 to a negative power divides by 0, a negative number to
    // a fraction has none, a power too small for a double is 0.
    {"0^0", "*", "#NUM!"},
    {"0^-1", "*", "#DIV/0!"},
    {"(-8)^(1/3)", "*", "#NUM!"},
    {"POWER(X,2)", "1E-300", "0"},
    {"X^2", "1E-300", "0"},
    // Excel's errors where LibreOffice names another: angles of 2^27 and more have no sine,
    // FACT above 170 no number, a base of 1 and FLOOR to a multiple of 0 divide by 0, and so does
    // the angle of the point (0, 0).
    {"COS(X)", "1E+300", "#NUM!"},
    {"SIN(X)", "1E+300", "#NUM!"},
    {"TAN(X)", "1E+300", "#NUM!"},
    {"FACT(X)", "1E+300|date|1234.5678", "#NUM!"},
    {"FACT(171)", "*", "#NUM!"},
    {"FLOOR(2.5,X)", "0|empty", "#DIV/0!"},
    {"FLOOR(-2.5,X)", "0|empty", "#DIV/0!"},
    {"FLOOR(2,0)", "*", "#DIV/0!"},
    {"LOG(1,1)", "*", "#DIV/0!"},
    {"LOG(8,1)", "*", "#DIV/0!"},
    {"ATAN2(0,0)", "*", "#DIV/0!"},
    // LibreOffice loses a number it scales beyond a double; Excel rounds 1E-300 to 0 or to one
    // step, and leaves a number whose digits are asked beyond a double's as it is.
    {"ROUND(1234.5678,X)", "1E+300|date", "1234.5678"},
    {"ROUNDDOWN(-1234.5678,X)", "1E+300|date", "-1234.5678"},
    {"ROUNDUP(-1234.5678,X)", "1E+300|date", "-1234.5678"},
    {"TRUNC(-1234.5678,X)", "1E+300|date", "-1234.5678"},
    {"ROUNDDOWN(X,0)", "1E-300", "0"},
    {"ROUNDDOWN(X,2)", "1E-300", "0"},
    {"ROUNDDOWN(X,-2)", "1E-300", "0"},
    {"ROUNDUP(X,0)", "1E-300", "1"},
    {"ROUNDUP(X,2)", "1E-300", "0.01"},
    {"ROUNDUP(X,-2)", "1E-300", "100"},
    {"TRUNC(X,2)", "1E-300", "0"},
    {"TRUNC(X,-2)", "1E-300", "0"},
    // A remainder that lost every digit: LibreOffice refuses it, ours is 0.
    {"MOD(X,-3)", "1E-300", "0"},
    {"MOD(-10,X)", "1E+300", "0"},
    // Excel's calendar begins with 1900: a negative serial has no date or time.
    {"YEAR(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"MONTH(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"DAY(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"WEEKDAY(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"WEEKDAY(X,2)", "-3.7|-2.5|-1", "#NUM!"},
    {"HOUR(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"MINUTE(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"SECOND(X)", "-3.7|-2.5|-1", "#NUM!"},
    {"DAY(-1)", "*", "#NUM!"},
    // Excel's day 0 (an empty cell's date) is January 0, 1900; LibreOffice's is 1899-12-30.
    {"YEAR(X)", "0|empty|1E-300|0.5|0.75", "1900"},
    {"MONTH(X)", "0|empty|1E-300|0.5|0.75", "1"},
    {"DAY(X)", "0|empty|1E-300|0.5|0.75", "0"},
    {"YEAR(0)", "*", "1900"},
    {"DAY(0)", "*", "0"},
    // Excel's days 1 to 60 count a 29 February 1900; LibreOffice's day 1 is 1899-12-31.
    {"DAY(X)", "5", "5"},
    {"DAY(X)", "2.5", "2"},
    {"DAY(X)", "text 12", "12"},
    // DATE counts its days so too, as DAY, MONTH and YEAR read them back, and the sheet shows
    // them as that calendar has them: DATE(1900,1,1) is Excel's 1, shown as 01/01/00 (LibreOffice
    // shows its own 2 so), the month's end of an empty cell Excel's 31, shown as 01/31/00.
    {"DATE(X,1,1)", "0|empty|1E-300|0.5|0.75", "01/01/00"},
    {"DATE(1900,1,1)", "*", "01/01/00"},
    {"DATE(YEAR(E1),MONTH(E1)+1,0)", "*", "01/31/00"},
    {"MIN(X,9)", "date", "1900-01-09"},
    {"HOUR(-0.5)", "*", "#NUM!"},
    // Excel's DATE adds 1900 to a year below 1900 and ends with 9999; it carries any number of
    // months and days, where LibreOffice takes them as 16-bit numbers.
    {"DATE(X,1,1)", "1234.5678", "01/01/34"},
    {"DATE(X,1,1)", "100", "01/01/00"},
    {"DATE(10000,1,1)", "*", "#NUM!"},
    {"DATE(2024,X,1)", "date", nullptr},
    {"DATE(2024,1,X)", "date", nullptr},
    // Excel's TIME cuts each part to a whole number and refuses parts above 32767; LibreOffice
    // keeps their fractions and takes any size.
    {"TIME(X,0,0)", "1E+300|2.5|date|0.5|1234.5678|0.75", nullptr},
    {"TIME(1,X,0)", "-3.7|1E+300|2.5|-2.5|date|0.5|1234.5678|0.75", nullptr},
    {"TIME(1,2,X)", "-3.7|1E+300|-2.5|date", nullptr},
    {"TIME(0,0,86400)", "*", "#NUM!"},
    // Excel writes up to 127 decimals; LibreOffice refuses more than 15.
    {"FIXED(1234.567,X)", "1E+300|date|1234.5678", "#VALUE!"},
    {"DOLLAR(1234.567,X)", "1E+300|date|1234.5678", "#VALUE!"},
    {"FIXED(1234.567,X)", "100", nullptr},
    {"DOLLAR(1234.567,X)", "100", nullptr},
    // Excel counts a character beyond the BMP as the two UTF-16 units the file holds it in;
    // LibreOffice counts it once.
    {"LEN(\"😀\")", "*", "2"},
    // LibreOffice cannot show the sum in the date format it gave the cell.
    {"SUMSQ(X,1)", "date", "2051365265"},
    // Not the formulas': the number format writes a percentage of 1E+300 with every digit of the
    // double.
    {"X%", "1E+300", nullptr},
};

// The difference listed for the cell, or nullptr. A row of a formula of its own has it in
// column B; a row's name (column 0) differs only where the cell is not compared.
const TGridDifference* ListedDifference(const std::string& label, bool grid, size_t col) {
  for (const auto& d : kDifferences) {
    if (!(grid && std::string(d.Label) == "grid") && label != d.Label) continue;
    const bool all = std::string(d.Arguments) == "*";
    if (col == 0 && !(all && !d.Excel)) continue;
    if (!grid && col > 1) continue;
    if (all) return &d;
    const std::string names = std::string("|") + d.Arguments + "|";
    if (names.find(std::string("|") + kArguments[col] + "|") != std::string::npos) return &d;
  }
  return nullptr;
}

// The text LibreOffice's csv shows, as the file means it.
std::string GridExpected(const std::string& label, size_t col, std::string shown) {
  // LibreOffice names an argument outside a function's domain "Err:502", where the file's
  // other readers show #NUM!, or #VALUE! for a position in a text.
  if (shown == "Err:502") {
    for (const char* f : {"LEFT", "RIGHT", "MID"})
      if (label.rfind(f, 0) == 0) return "#VALUE!";
    return "#NUM!";
  }
  // A circular reference: LibreOffice shows "Err:522" and writes #VALUE! into the file.
  if (shown == "Err:522") return "#VALUE!";
  // DOLLAR writes the currency of the program's locale in its form, not LibreOffice's dollar.
  if (col > 0 && label.rfind("DOLLAR", 0) == 0) return StringReplace(StringReplace(shown, "-$", "$-"), "$", "￥");
  return shown;
}

// Whether two shown texts are one value: equal, the same number to 15 significant digits, or a
// truth value LibreOffice shows as 1 or 0.
bool SameShown(const std::string& ours, const std::string& theirs) {
  if (ours == theirs) return true;
  if ((ours == "TRUE" && theirs == "1") || (ours == "FALSE" && theirs == "0")) return true;
  auto number = [](const std::string& s, double& v) {
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return end == s.c_str() + s.size() && std::isfinite(v);
  };
  double x, y;
  if (!number(ours, x) || !number(theirs, y)) return false;
  return std::fabs(x - y) <= 5e-15 * std::max(std::fabs(x), std::fabs(y));
}

// The file's formulas, read by our reader from the file with their stored results overwritten,
// show every cell as LibreOffice shows it, but where the list above names the cell.
TEST(FormulaGrid, OurEngineComputesEveryCellAsLibreOfficeReadsTheFile) {
  test::TempDir dir;
  {
    TFileStream out(dir / "grid.xls", fmCreate);
    const std::string bytes = OverwriteStoredResults(test::ReadAll(GridFile("formulas.xls")));
    out.WriteBuffer(bytes.data(), Integer(bytes.size()));
  }
  TExcelRW rw;
  rw.OpenFile(dir / "grid.xls");
  ASSERT_EQ(rw.GetSheetCount(), 2) << rw.LastError();
  const TCsv theirs = test::ParseCsv(test::ReadAll(GridFile("formulas.csv")));
  ASSERT_GT(theirs.size(), 250u);
  ASSERT_EQ(theirs[0].size(), std::size(kArguments));
  size_t compared = 0, asExcel = 0, skipped = 0;
  bool grid = false;
  std::set<const TGridDifference*> used;
  for (size_t r = 0; r < theirs.size(); ++r) {
    const std::string& label = theirs[r].at(0);
    // The rows of one function over each argument come first; formulas of their own follow.
    grid = r > 0 && (grid || r == 1) && label != "SUM(B1:X1)";
    for (size_t c = 0; c < theirs[r].size(); ++c) {
      const TGridDifference* listed = r > 0 ? ListedDifference(label, grid, c) : nullptr;
      if (listed) used.insert(listed);
      if (listed && !listed->Excel) {
        ++skipped;
        continue;
      }
      if (listed) ++asExcel;
      const std::string want = listed ? listed->Excel : GridExpected(label, c, theirs[r][c]);
      Integer colour = -1;
      bool number = false;
      const std::string got = rw.Book().GetPage(0)->ShownText(Integer(c), Integer(r), colour, number);
      if (!SameShown(got, want))
        ADD_FAILURE() << "row " << r + 1 << " (" << label << "), argument " << kArguments[c]
                      << ": ours " << got << ", " << (listed ? "Excel " : "LibreOffice ") << want;
      ++compared;
    }
  }
  EXPECT_GT(compared, 3000u);
  // The grid's figures, for the record: cells shown as LibreOffice shows them, as Excel computes
  // them where the list says LibreOffice departs, and not compared.
  std::printf("formula grid: %zu cells as LibreOffice, %zu as Excel, %zu not compared\n", compared - asExcel,
              asExcel, skipped);
  // Every entry of the list still names a cell of the grid.
  for (const auto& d : kDifferences)
    EXPECT_TRUE(used.count(&d)) << d.Label << " " << d.Arguments;
}

}  // namespace
}  // namespace kx
