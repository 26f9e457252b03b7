// The sheet import into an editor's document as the program does it (import, layout, the row of
// column numbers), on large sheets the import accepts: the two inputs of the import's fuzz corpus
// that make tables of many thousand positions, and a sheet of 100 columns whose one cell at
// CV999 makes the most positions the import takes (100,000 with the number row). The counters
// give the table's positions and the process's peak memory after the run.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"
#include "workbook/ExcelRW.h"
#include "Smoke.h"

namespace {

kx::TCusPageWeaver& Editor() {
  using namespace kx;
  static TCusPageWeaver* editor = [] {
    if (!Application) InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    auto* e = new TCusPageWeaver(nullptr);
    e->SetStyle(new TFormat(nullptr));
    e->SetBounds(0, 0, 600, 400);
    e->HandleNeeded();
    return e;
  }();
  return *editor;
}

// The workbook's bytes: a file of the fuzz corpus, or (none) the sheet with one cell at CV999.
std::string WorkbookBytes(const char* file) {
  using namespace kx;
  if (file)
    return ReadFileBytes(std::string(KX_SOURCE_DIR) + "/tests/data/fuzz/xls_import/" + file);
  const std::string path = "/tmp/kx-xlsimport-" + std::to_string(::getpid()) + ".xls";
  {
    TExcelRW rw;
    rw.AddSheet("S0");
    rw.GetCell(99, kx::bench::Size(998, 98)).SetText("x");
    rw.SaveToFile(path);
  }
  std::string bytes = ReadFileBytes(path);
  std::remove(path.c_str());
  return bytes;
}

void BM_ImportLargeSheet(benchmark::State& state, const char* file) {
  using namespace kx;
  const std::string bytes = WorkbookBytes(file);
  TCusPageWeaver& editor = Editor();
  Integer positions = 0;
  for (auto _ : state) {
    editor.GetValue()->Clear();
    TMemoryStream stream(bytes);
    stream.SetPosition(0);
    std::string error;
    if (!ImportXlsTables(editor, stream, file ? file : "cv999.xls", error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    positions = 0;
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(editor.GetValue()->GetItem(i)))
        for (Integer r = 0; r < t->RowCount(); ++r) positions += t->Rows->GetRow(r)->Count();
  }
  editor.GetValue()->Clear();
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["positions"] = double(positions);
  state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

BENCHMARK_CAPTURE(BM_ImportLargeSheet, slow_unit, "slow-unit-7897f29")
    ->Unit(benchmark::kMillisecond)->Iterations(kx::bench::Size(2, 1));
BENCHMARK_CAPTURE(BM_ImportLargeSheet, timeout, "timeout-ac4b04e")
    ->Unit(benchmark::kMillisecond)->Iterations(kx::bench::Size(2, 1));
BENCHMARK_CAPTURE(BM_ImportLargeSheet, cv999, nullptr)
    ->Unit(benchmark::kMillisecond)->Iterations(kx::bench::Size(2, 1));

}  // namespace
