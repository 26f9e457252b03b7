// The template library, its contracts real documents (the sample library's, over and over): a
// contract stored back into a library of 1,000; the save of the sample library, which reads
// every contract of the file on disk as a document before the file may replace the backup; the
// load of 200 and 1,000 contracts, which reads every contract as a document; and the writes of a
// library of 1,000 while the program runs: leaving an edited contract stores it and writes the
// whole file (a temporary file flushed to the disk and renamed), the first write of a load also
// taking the backup.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/FileUtils.h"
#include "Smoke.h"

namespace {

// The program's registrations and a folder of its own; removed at the end.
class TLibraryFolder {
 public:
  TLibraryFolder() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    kx::InitApplication();
    kx::RegisterSystemClasses();
    kx::InitPageSetupDefaults();
    char folder[] = "/tmp/kx-library-bench-XXXXXX";
    if (mkdtemp(folder)) folder_ = folder;
  }
  ~TLibraryFolder() {
    for (const char* name : {kx::LibraryFileName, "ZeDodo.mbb"}) kx::DeleteFile(folder_ + "/" + name);
    if (!folder_.empty()) rmdir(folder_.c_str());
    kx::DoneApplication();
  }
  bool Ok() const { return !folder_.empty(); }
  std::string File() const { return folder_ + "/" + kx::LibraryFileName; }

 private:
  std::string folder_;
};

// The sample library's contracts, each a real document string.
std::vector<std::string> SampleContracts() {
  kx::TTemplateLibrary sample;
  sample.LoadLibraryFile(std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk");
  std::vector<std::string> contents;
  for (kx::Integer i = 0; i < sample.RecordCount(); ++i)
    if (sample.IsContract(i)) contents.push_back(kx::GetRecordContent(sample.GetRecord(i)));
  return contents;
}

// Contracts in folders of ten, their contents the sample's contracts in turn.
std::string ContractLibrary(const std::vector<std::string>& contents, int contracts) {
  std::string out;
  for (int c = 0; c < contracts; ++c) {
    if (c % 10 == 0) out += kx::MakeLibraryRecord("\xC4\xBF\xC2\xBC" + std::to_string(c / 10), 0, 0, "") + "\r\n";
    out += kx::MakeLibraryRecord("\xBA\xCF\xCD\xAC" + std::to_string(c), 1, 1,
                                 contents[size_t(c) % contents.size()]) + "\r\n";
  }
  return out;
}

// Storing a contract back into a library of 1,000 contracts.
void BM_LibraryStoreBack(benchmark::State& state) {
  TLibraryFolder folder;
  if (!folder.Ok()) return state.SkipWithError("no temporary folder");
  const std::vector<std::string> contents = SampleContracts();
  kx::TTemplateLibrary lib;
  lib.LoadFromBytes(ContractLibrary(contents, kx::bench::Size(1000, 10)), folder.File());
  size_t n = 0;
  for (auto _ : state) lib.ReplaceRecordContent(1, contents[++n % contents.size()]);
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

void BM_ContractLibraryLoad(benchmark::State& state) {
  TLibraryFolder folder;
  if (!folder.Ok()) return state.SkipWithError("no temporary folder");
  const std::string bytes = ContractLibrary(SampleContracts(), int(state.range(0)));
  for (auto _ : state) {
    kx::TTemplateLibrary lib;
    lib.LoadFromBytes(bytes, folder.File());
    benchmark::DoNotOptimize(lib.DamagedContracts().size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ContractLibraryLoad)->Apply(kx::bench::Args<10, 200, 1000>)->Unit(benchmark::kMillisecond);

// Leaving an edited contract: it is stored back and the library of 1,000 contracts written.
void BM_LeaveContractWritesLibrary(benchmark::State& state) {
  TLibraryFolder folder;
  if (!folder.Ok()) return state.SkipWithError("no temporary folder");
  const std::vector<std::string> contents = SampleContracts();
  const std::string bytes = ContractLibrary(contents, int(state.range(0)));
  kx::WriteFileAtomic(folder.File(), bytes);
  {
    kx::TTemplateLibrary lib;
    lib.LoadLibraryFile(folder.File());
    lib.SaveLibraryFile();  // the load's first write, with the backup (measured below)
    size_t n = 0;
    for (auto _ : state) {
      lib.ReplaceRecordContent(1, contents[++n % contents.size()]);
      lib.SaveLibraryFile();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
  }
}
BENCHMARK(BM_LeaveContractWritesLibrary)->Apply(kx::bench::Args<10, 1000>)->Unit(benchmark::kMillisecond);

// The first write of a load: the file on disk (as it was read) is copied to the backup, then the
// library is written.
void BM_FirstWriteTakesTheBackup(benchmark::State& state) {
  TLibraryFolder folder;
  if (!folder.Ok()) return state.SkipWithError("no temporary folder");
  const std::vector<std::string> contents = SampleContracts();
  const std::string bytes = ContractLibrary(contents, int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    kx::WriteFileAtomic(folder.File(), bytes);
    kx::TTemplateLibrary lib;
    lib.LoadLibraryFile(folder.File());
    lib.ReplaceRecordContent(1, contents[1]);
    state.ResumeTiming();
    lib.SaveLibraryFile();
  }
}
BENCHMARK(BM_FirstWriteTakesTheBackup)->Apply(kx::bench::Args<10, 1000>)->Unit(benchmark::kMillisecond);

}  // namespace
