// Template library load: a large library (folders of contracts with compressed-looking content)
// read from bytes into records and tree nodes, and written back to bytes.
#include <benchmark/benchmark.h>

#include <random>

#include "app/TemplateLibrary.h"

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

}  // namespace
