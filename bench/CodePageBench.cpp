// Code-page conversion speed: plain ASCII text (the fast path) and mixed Chinese text; the
// encoding guess of a text file without a mark.
#include <benchmark/benchmark.h>

#include "core/TextRoutines.h"
#include "platform/rtl/CodePage.h"

namespace {

std::string MixedGbk() {
  std::string s;
  for (int i = 0; i < 2000; ++i) s += "\xBA\xCF\xCD\xAC\xC4\xA3\xB0\xE5 contract 2024; ";
  return s;
}

void BM_AnsiToUtf8Ascii(benchmark::State& state) {
  std::string text(64 * 1024, 'a');
  for (auto _ : state) benchmark::DoNotOptimize(kx::AnsiToUtf8(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiToUtf8Ascii);

void BM_AnsiToUtf8Mixed(benchmark::State& state) {
  std::string text = MixedGbk();
  for (auto _ : state) benchmark::DoNotOptimize(kx::AnsiToUtf8(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiToUtf8Mixed);

void BM_Utf8ToAnsiMixed(benchmark::State& state) {
  std::string text = kx::AnsiToUtf8(MixedGbk());
  for (auto _ : state) benchmark::DoNotOptimize(kx::Utf8ToAnsi(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToAnsiMixed);

void BM_ShortAnsiToWide(benchmark::State& state) {
  std::string text = "\xBA\xCF\xCD\xAC";  // many short item texts: the per-call cost
  for (auto _ : state) benchmark::DoNotOptimize(kx::AnsiToWide(text));
}
BENCHMARK(BM_ShortAnsiToWide);

}  // namespace

namespace {
void BM_AnsiToWideMixed(benchmark::State& state) {
  std::string text = MixedGbk();
  for (auto _ : state) benchmark::DoNotOptimize(kx::AnsiToWide(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_AnsiToWideMixed);
}  // namespace

namespace {
// The encoding of a 1 MB text file without a mark: every reading is scored in one pass each.
std::string MegabyteOf(const std::string& line) {
  std::string s;
  while (s.size() < (1u << 20)) s += line;
  return s;
}

void BM_DetectTextEncodingGbk(benchmark::State& state) {
  const std::string text = MegabyteOf(MixedGbk());
  for (auto _ : state) benchmark::DoNotOptimize(kx::DetectTextEncoding(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DetectTextEncodingGbk);

void BM_DetectTextEncodingEuropeanUtf8(benchmark::State& state) {
  const std::string text =
      MegabyteOf("\xC2\xA7 1 Die Miete betr\xC3\xA4gt 850 \xE2\x82\xAC monatlich; Gr\xC3\xB6\xC3\x9F" "e 72 m\xC2\xB2.\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(kx::DetectTextEncoding(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DetectTextEncodingEuropeanUtf8);
}  // namespace
