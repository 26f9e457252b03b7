#pragma once
// The benchmarks' smoke mode: with KX_BENCH_SMOKE set (the test run sets it, bench/CMakeLists.txt)
// every benchmark runs once on a small input, so that the sanitizers' build runs them all in
// little time and a benchmark that no longer runs fails the tests. A measuring run leaves it unset.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>

namespace kx::bench {

inline bool Smoke() {
  static const bool smoke = std::getenv("KX_BENCH_SMOKE") != nullptr;
  return smoke;
}

// Full in a measuring run, Small in the smoke run (sizes, iterations, warm-up times).
template <class T>
T Size(T full, T small) {
  return Smoke() ? small : full;
}

// The arguments of a benchmark: Full in a measuring run, Small alone in the smoke run. Given to
// the registration's Apply: BENCHMARK(BM_X)->Apply(kx::bench::Args<10, 100, 1000, 10000>).
template <int64_t Small, int64_t... Full>
void Args(benchmark::internal::Benchmark* b) {
  if (Smoke())
    b->Arg(Small);
  else
    (b->Arg(Full), ...);
}

}  // namespace kx::bench
