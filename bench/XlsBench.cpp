// XLS write and read of a 50,000-cell workbook through the facade, against LibreOffice (headless)
// converting the same file to CSV in the same run (skipped when soffice is absent).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/rtl/FileUtils.h"
#include "workbook/ExcelRW.h"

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

void WriteWorkbook(const std::string& file) {
  kx::TExcelRW rw;
  rw.AddSheet("Data");
  for (kx::Integer r = 0; r < kRows; ++r)
    for (kx::Integer c = 0; c < kCols; ++c) {
      kx::TCellObject& cell = rw.GetCell(c, r);
      if (c % 3 == 0)
        cell.SetText("item " + std::to_string(r * kCols + c));
      else if (c % 3 == 1)
        cell.SetText(std::to_string(r * 7 + c) + ".25");
      else
        cell.SetText("0" + std::to_string(r));
    }
  rw.SaveToFile(file);
}

void BM_XlsWrite(benchmark::State& state) {
  for (auto _ : state) WriteWorkbook(BenchFile());
  state.counters["cells"] = kCols * kRows;
}
BENCHMARK(BM_XlsWrite)->Unit(benchmark::kMillisecond)->Iterations(3);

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
BENCHMARK(BM_XlsRead)->Unit(benchmark::kMillisecond)->Iterations(3);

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

}  // namespace
