// Template library load: a large library (folders of contracts with compressed-looking content)
// read from bytes into records and tree nodes, and written back to bytes. And the save of the
// sample library, which reads every contract of the file on disk as a document before the file
// may replace the backup.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <random>

#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/FileUtils.h"

namespace {

std::string LargeLibrary(int folders, int contractsPerFolder, size_t contentBytes) {
  std::mt19937 rng(7);
  std::string out;
  for (int f = 0; f < folders; ++f) {
    out += kx::MakeLibraryRecord("\xBA\xCF\xCD\xAC" + std::to_string(f), 0, 0, "") + "\r\n";
    for (int c = 0; c < contractsPerFolder; ++c) {
      std::string content(contentBytes, '\0');
      for (char& ch : content) ch = char('a' + rng() % 13);  // no marker can form
      out += kx::MakeLibraryRecord("\xC0\xCD\xB6\xAF" + std::to_string(c), 1, 1, content) + "\r\n";
    }
  }
  return out;
}

void BM_LibraryLoad(benchmark::State& state) {
  std::string bytes = LargeLibrary(50, int(state.range(0)), 20000);
  for (auto _ : state) {
    kx::TTemplateLibrary lib;
    lib.LoadFromBytes(bytes, "bench.zlk");
    benchmark::DoNotOptimize(lib.NodeCount());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_LibraryLoad)->Arg(4)->Arg(40);

void BM_LibraryStoreBack(benchmark::State& state) {
  kx::TTemplateLibrary lib;
  lib.LoadFromBytes(LargeLibrary(50, 40, 20000), "bench.zlk");
  std::string doc(20000, 'q');
  for (auto _ : state) lib.ReplaceRecordContent(1, doc);
}
BENCHMARK(BM_LibraryStoreBack);

void BM_SampleLibrarySave(benchmark::State& state) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  kx::InitApplication();
  kx::RegisterSystemClasses();
  kx::InitPageSetupDefaults();
  char folder[] = "/tmp/kx-library-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string file = std::string(folder) + "/" + kx::LibraryFileName;
  kx::WriteFileAtomic(file, kx::ReadFileBytes(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk"));
  {
    kx::TTemplateLibrary lib;
    lib.LoadLibraryFile(file);
    for (auto _ : state) lib.SaveLibraryFile();
    kx::DeleteFile(lib.GetBackupFileName());
  }
  kx::DeleteFile(file);
  rmdir(folder);
  kx::DoneApplication();
}
BENCHMARK(BM_SampleLibrarySave)->Unit(benchmark::kMillisecond);

}  // namespace
