// A workbook taken through a contract (the window's import, the contract's stored form read
// again, the export) keeps what each cell is: its kind, its value and the text it shows, as our
// reader and as LibreOffice read the book before and after (tests/support/WorkbookFacts.h), but
// where KnownDifference names the cell's difference and why.
//
// kinds.xls (tests/data/corpus/sheets, which LibreOffice writes from kinds.fods) holds a cell of
// every kind under every kind of format and formulas whose results are of each. A folder of other
// workbooks goes through the same trip by hand: KX_XLS_TRIP_BOOKS names it (each *.xls in it;
// KX_XLS_TRIP_REPORT, when set, names a file that takes every difference).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/SheetCorpus.h"
#include "../support/TempDir.h"
#include "../support/WorkbookFacts.h"
#include "app/Startup.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"

namespace kx {
namespace {

using test::TCellDifference;
using test::TempDir;

class WorkbookTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
  }
  void TearDown() override {
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
};

// Book through a contract into Out: the window's import, the contract's document string stored
// and read into another editor, its export. False with the reason.
bool ThroughAContract(const std::string& book, const std::string& out, std::string& why) {
  std::string stored;
  {
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 600, 400);
    editor.HandleNeeded();
    if (!editor.ImportXls(book, false)) {
      why = "the import: " + editor.LastFileError;
      return false;
    }
    stored = editor.SaveToString();
  }
  TFormat sheet(nullptr);
  TCusPageWeaver editor(nullptr);
  editor.SetStyle(&sheet);
  editor.SetBounds(0, 0, 600, 400);
  editor.HandleNeeded();
  editor.LoadFromString(stored);
  if (!editor.ExportToXls(out)) {
    why = "the export: " + editor.LastFileError;
    return false;
  }
  return true;
}

// Why a cell differs after the trip on purpose (README, "What the program does not do"); empty
// for a difference that is a fault. Ours tells whose reading it is; Read is our reader's reading
// of the original cell (none for a sheet it does not load).
std::string KnownDifference(const TCellDifference& d, bool ours, const test::TCellFacts* read) {
  if (d.What == std::string("missing sheet"))
    return !ours && !read ? "a sheet our reader does not load (hidden, a chart, a macro sheet, another book's)" : std::string();
  // A formula the tables cannot compute comes in as the value it showed, and goes out so (what
  // LibreOffice computes of it may be another value; an empty text result a code pads shows
  // nothing as a text).
  if (d.Was.Formula && !d.Is.Formula &&
      (d.What == std::string("formula") || (read && (read->Shown == d.Is.Shown || read->Value == d.Is.Value))))
    return "a formula comes as the value it showed";
  if (ours) return std::string();
  // LibreOffice computes a formula of the trip over the values that came of formulas the tables
  // cannot compute, the results the file held, where it computed those itself in the original:
  // the last digits may differ, not what the cell shows.
  if (d.What == std::string("value") && d.Was.Formula && d.Is.Formula && d.Was.Shown == d.Is.Shown) {
    const double a = std::strtod(d.Was.Value.c_str(), nullptr), b = std::strtod(d.Is.Value.c_str(), nullptr);
    if (std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b)))
      return "LibreOffice computes it over the file's results";
  }
  // LibreOffice computes the formulas of a book it wrote and shows its own error codes, which the
  // file holds as the error a spreadsheet shows (Err:502 as #VALUE!).
  if (d.Was.Kind == "error" && d.Was.Value.rfind("Err:", 0) == 0) return "LibreOffice's own error";
  // Our reader shows the original cell otherwise than LibreOffice does, and the trip keeps what
  // our reader showed: the difference is one of the reading (a built-in format of another
  // locale's meaning, a code our reader shows its own way), not the trip's.
  if (read && read->Shown != d.Was.Shown && read->Shown == d.Is.Shown) return "our reader shows it otherwise";
  return std::string();
}

// The differences of Book through a contract, by our reader ("ours") and LibreOffice's
// ("LibreOffice", when Office), each described; Figures counts the cells compared and those that
// differ, named or not.
struct TTripFigures {
  size_t Cells = 0, Named = 0, Faults = 0;
};

std::vector<std::string> TripFaults(const std::string& book, const TempDir& dir, bool office, TTripFigures& figures,
                                    std::vector<std::string>* named = nullptr) {
  std::vector<std::string> faults;
  const std::string stem = std::filesystem::path(book).stem().string();
  const std::string trip = dir / (stem + "-trip.xls");
  std::string why;
  if (!ThroughAContract(book, trip, why)) return {stem + ": " + why};
  const test::TBookFacts was = test::OurBookFacts(book);
  auto readOf = [&](const TCellDifference& d) -> const test::TCellFacts* {
    for (const auto& [name, cells] : was)
      if (name == d.Sheet) {
        auto it = cells.find({d.Row, d.Col});
        static const test::TCellFacts none;
        return it == cells.end() ? &none : &it->second;
      }
    return nullptr;
  };
  auto count = [&](const std::vector<TCellDifference>& differences, const test::TBookFacts& original, bool ours,
                   const std::string& who) {
    for (const auto& sheet : original) figures.Cells += sheet.second.size();
    for (const TCellDifference& d : differences) {
      const std::string reason = KnownDifference(d, ours, readOf(d));
      const std::string line = stem + " (" + who + "): " + d.Describe() + (reason.empty() ? "" : " (" + reason + ")");
      if (reason.empty()) {
        ++figures.Faults;
        faults.push_back(line);
      } else {
        ++figures.Named;
        if (named) named->push_back(line);
      }
    }
  };
  count(test::BookDifferences(was, test::OurBookFacts(trip)), was, true, "ours");
  if (!office) return faults;
  // Both books in one run; LibreOffice names its flat files after the books.
  const std::string copy = dir / (stem + ".xls");
  if (copy != book) std::filesystem::copy_file(book, copy, std::filesystem::copy_options::overwrite_existing);
  test::Soffice(dir, "--convert-to fods --outdir fods '" + copy + "' '" + trip + "'");
  const std::string a = dir / ("fods/" + stem + ".fods"), b = dir / ("fods/" + stem + "-trip.fods");
  if (!std::filesystem::exists(a) || !std::filesystem::exists(b)) {
    faults.push_back(stem + ": LibreOffice did not read " + (std::filesystem::exists(a) ? "the trip" : "the book"));
    return faults;
  }
  const test::TBookFacts theirs = test::LibreOfficeBookFacts(test::ReadAll(a));
  count(test::BookDifferences(theirs, test::LibreOfficeBookFacts(test::ReadAll(b))), theirs, false, "LibreOffice");
  return faults;
}

TEST_F(WorkbookTrip, EveryKindOfCellKeepsWhatItIs) {
  TempDir dir;
  TTripFigures figures;
  for (const std::string& fault : TripFaults(test::CorpusFile("kinds.xls"), dir, test::SofficeAvailable(), figures))
    ADD_FAILURE() << fault;
  EXPECT_GT(figures.Cells, 100u);
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: our reader's side only";
}

// By hand: every workbook of the folder KX_XLS_TRIP_BOOKS (a book the import refuses is counted
// and left out), with the figures on standard output.
TEST_F(WorkbookTrip, BooksOfAFolder) {
  const char* folder = std::getenv("KX_XLS_TRIP_BOOKS");
  if (!folder) GTEST_SKIP() << "KX_XLS_TRIP_BOOKS names no folder";
  std::vector<std::string> books;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".xls") books.push_back(entry.path().string());
  std::sort(books.begin(), books.end());
  const char* reportPath = std::getenv("KX_XLS_TRIP_REPORT");
  std::ofstream report(reportPath ? reportPath : "/dev/null");
  TTripFigures all;
  size_t refused = 0, faulty = 0;
  for (const std::string& book : books) {
    TempDir dir;
    TTripFigures figures;
    std::vector<std::string> named;
    const std::vector<std::string> faults = TripFaults(book, dir, test::SofficeAvailable(), figures, &named);
    if (figures.Cells == 0 && !faults.empty()) {
      ++refused;
      report << "refused " << faults.front() << "\n";
      continue;
    }
    all.Cells += figures.Cells;
    all.Named += figures.Named;
    all.Faults += figures.Faults;
    faulty += faults.empty() ? 0 : 1;
    std::printf("%s: %zu cells, %zu named, %zu faults\n", book.c_str(), figures.Cells, figures.Named, figures.Faults);
    for (const std::string& line : named) report << "named " << line << "\n";
    for (const std::string& line : faults) report << "fault " << line << "\n";
    report.flush();
    std::fflush(stdout);
  }
  std::printf("%zu books, %zu refused, %zu with faults; %zu cells, %zu named differences, %zu faults\n", books.size(),
              refused, faulty, all.Cells, all.Named, all.Faults);
  EXPECT_EQ(all.Faults, 0u);
}

}  // namespace
}  // namespace kx
