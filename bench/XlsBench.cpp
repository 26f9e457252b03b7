// XLS write and read of a 50,000-cell workbook through the facade, against LibreOffice (headless)
// converting the same file to CSV in the same run (skipped when soffice is absent).
// BM_CsvToXls/N and BM_XlsToCsv/N: whole processes at N cells, one after the other in the same
// run: our tools (csv2xls, xls2csv) and LibreOffice converting the same file (a private profile,
// warmed before the run). The counters give each one's time and peak memory and ours over
// LibreOffice's. XLS to CSV reads the workbook LibreOffice wrote from the CSV (shared strings and
// numbers, as other programs write them).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/rtl/FileUtils.h"
#include "workbook/ExcelRW.h"

#include "ProcessRun.h"
#include "Smoke.h"

namespace {

constexpr kx::Integer kCols = 10;
constexpr kx::Integer kRows = 5000;  // 50,000 cells

// A working folder for the run, removed at the end.
struct TBenchFolder {
  TBenchFolder()
      : Path((std::filesystem::temp_directory_path() /
              ("kx-xlsbench-" + std::to_string(::getpid()))).string()) {
    std::filesystem::create_directories(Path + "/home");
  }
  ~TBenchFolder() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string Path;
};

std::string Folder() {
  static TBenchFolder folder;
  return folder.Path;
}

std::string BenchFile() { return Folder() + "/bench.xls"; }

// The text of the cell at Col, Row of the generated sheets: a label, a decimal and a number with a
// leading zero.
std::string CellText(kx::Integer col, kx::Integer row) {
  if (col % 3 == 0) return "item " + std::to_string(row * kCols + col);
  if (col % 3 == 1) return std::to_string(row * 7 + col) + ".25";
  return "0" + std::to_string(row);
}

void WriteWorkbook(const std::string& file) {
  kx::TExcelRW rw;
  rw.AddSheet("Data");
  for (kx::Integer r = 0; r < kRows; ++r)
    for (kx::Integer c = 0; c < kCols; ++c) {
      rw.GetCell(c, r).SetText(CellText(c, r));
    }
  rw.SaveToFile(file);
}

void BM_XlsWrite(benchmark::State& state) {
  for (auto _ : state) WriteWorkbook(BenchFile());
  state.counters["cells"] = kCols * kRows;
}
BENCHMARK(BM_XlsWrite)->Unit(benchmark::kMillisecond)->Iterations(kx::bench::Size(3, 1));

void BM_XlsRead(benchmark::State& state) {
  if (!kx::FileExists(BenchFile())) WriteWorkbook(BenchFile());
  for (auto _ : state) {
    kx::TExcelRW rw;
    rw.OpenFile(BenchFile());
    rw.SetActiveSheet(0);
    std::size_t cells = 0;
    const kx::Integer rows = rw.GetRowCount(0), cols = rw.GetColCount(0);
    for (kx::Integer r = 0; r < rows; ++r)
      for (kx::Integer c = 0; c < cols; ++c) cells += rw.GetCell(c, r).GetText().empty() ? 0 : 1;
    state.counters["cells"] = double(cells);
  }
}
BENCHMARK(BM_XlsRead)->Unit(benchmark::kMillisecond)->Iterations(kx::bench::Size(3, 1));

// A formula book written through the facade: row R holds R, =A<R>*2 and =SUM(A$1:A<R>). Every
// cell written must not recalculate the book (that made the write cubic in the rows).
void BM_XlsWriteFormulas(benchmark::State& state) {
  const kx::Integer rows = kx::Integer(state.range(0));
  for (auto _ : state) {
    kx::TExcelRW rw;
    rw.AddSheet("Formulas");
    for (kx::Integer r = 0; r < rows; ++r) {
      const std::string n = std::to_string(r + 1);
      rw.GetCell(0, r).SetText(n);
      rw.GetCell(1, r).SetText("=A" + n + "*2");
      rw.GetCell(2, r).SetText("=SUM(A$1:A" + n + ")");
    }
    rw.SaveToFile(Folder() + "/formulas.xls");
  }
  state.counters["cells"] = 3.0 * rows;
}
BENCHMARK(BM_XlsWriteFormulas)->Apply(kx::bench::Args<200, 2000, 20000>)->Unit(benchmark::kMillisecond);

// A small file whose cells lie far apart (the last row, a far column): reading it takes memory
// for the cells present only.
void BM_XlsReadFarRow(benchmark::State& state) {
  const std::string file = Folder() + "/far.xls";
  if (!kx::FileExists(file)) {
    kx::TExcelRW rw;
    rw.AddSheet("Far");
    for (kx::Integer c = 0; c < 10; ++c) rw.GetCell(c, 0).SetText("head " + std::to_string(c));
    rw.GetCell(3, 65535).SetText("last row");
    rw.GetCell(255, 65535).SetText("last cell");
    rw.SaveToFile(file);
  }
  for (auto _ : state) {
    kx::TExcelRW rw;
    rw.OpenFile(file);
    rw.SetActiveSheet(0);
    benchmark::DoNotOptimize(rw.GetRowCount(0));
    state.counters["slots"] = double(rw.Book().GetPage(0)->Storage().AllocatedSlots());
  }
  std::error_code ec;
  state.counters["file bytes"] = double(std::filesystem::file_size(file, ec));
}
BENCHMARK(BM_XlsReadFarRow)->Unit(benchmark::kMillisecond);

// The reference: LibreOffice reading the same file and writing it as CSV.
void BM_LibreOfficeConvert(benchmark::State& state) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  if (!kx::FileExists(BenchFile())) WriteWorkbook(BenchFile());
  const std::string dir = Folder();
  const std::string command = "cd '" + dir + "' && HOME='" + dir +
                              "/home' timeout 300 soffice -env:UserInstallation=file://" + dir +
                              "/profile --headless --convert-to csv --outdir out bench.xls >/dev/null 2>&1";
  // The first start creates the profile; it is not timed.
  if (std::system(command.c_str()) != 0) {
    state.SkipWithError("soffice failed");
    return;
  }
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("soffice failed");
}
BENCHMARK(BM_LibreOfficeConvert)->Unit(benchmark::kMillisecond)->Iterations(3);

// The CSV file of Cells cells (kCols a row), written once.
std::string CsvFile(kx::Integer cells) {
  const std::string file = Folder() + "/cells" + std::to_string(cells) + ".csv";
  if (!kx::FileExists(file)) {
    std::ofstream out(file, std::ios::binary);
    for (kx::Integer r = 0; r < cells / kCols; ++r)
      for (kx::Integer c = 0; c < kCols; ++c) out << CellText(c, r) << (c + 1 < kCols ? "," : "\r\n");
  }
  return file;
}

std::string Tool(const std::string& name) { return std::string(KX_BINARY_DIR) + "/bin/" + name; }

// Runs Ours and LibreOffice's conversion of Input to Format (the pair once an iteration, one
// after the other) and sets the counters.
void CompareWithLibreOffice(benchmark::State& state, const std::vector<std::string>& ours,
                            const std::string& format, const std::string& input) {
  const std::string profile = Folder() + "/profile";
  static bool warmed = RunLibreOffice(profile, "csv", Folder() + "/warm", CsvFile(kCols)).Ok;
  (void)warmed;
  TSideBySide runs;
  for (auto _ : state) {
    const TRun a = RunProcess(ours);
    const TRun b = RunLibreOffice(profile, format, Folder() + "/lo-" + format, input);
    if (!runs.Add(state, a, b, "our tool failed")) return;
  }
  runs.SetCounters(state);
}

void BM_CsvToXls(benchmark::State& state) {
  if (!HaveLibreOffice()) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const std::string csv = CsvFile(kx::Integer(state.range(0)));
  CompareWithLibreOffice(state, {Tool("csv2xls"), Folder() + "/ours.xls", csv}, "xls", csv);
}
BENCHMARK(BM_CsvToXls)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The same formula book from a CSV file, against LibreOffice converting that file.
void BM_FormulaCsvToXls(benchmark::State& state) {
  if (!HaveLibreOffice()) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const kx::Integer rows = kx::Integer(state.range(0));
  const std::string csv = Folder() + "/formulas" + std::to_string(rows) + ".csv";
  if (!kx::FileExists(csv)) {
    std::ofstream out(csv, std::ios::binary);
    for (kx::Integer r = 1; r <= rows; ++r) out << r << ",=A" << r << "*2,=SUM(A$1:A" << r << ")\r\n";
  }
  CompareWithLibreOffice(state, {Tool("csv2xls"), Folder() + "/formulas.xls", csv}, "xls", csv);
}
BENCHMARK(BM_FormulaCsvToXls)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_XlsToCsv(benchmark::State& state) {
  if (!HaveLibreOffice()) {
    state.SkipWithError("soffice is not installed");
    return;
  }
  const kx::Integer cells = kx::Integer(state.range(0));
  const std::string csv = CsvFile(cells);
  // The workbook LibreOffice writes from the CSV.
  const std::string xls = Folder() + "/lo-xls/cells" + std::to_string(cells) + ".xls";
  if (!kx::FileExists(xls) && !RunLibreOffice(Folder() + "/profile", "xls", Folder() + "/lo-xls", csv).Ok) {
    state.SkipWithError("LibreOffice failed");
    return;
  }
  CompareWithLibreOffice(state, {Tool("xls2csv"), xls, Folder() + "/ours-csv"}, "csv", xls);
}
BENCHMARK(BM_XlsToCsv)->Arg(500000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
