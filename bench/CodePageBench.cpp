// Code-page conversion speed: plain ASCII text (the fast path) and mixed Chinese text; the
// encoding guess of a text file without a mark; the widths of a GBK paragraph's pieces.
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

// A text of another language's code page: its readings in the alphabets' code pages are weighed
// word by word by the letter model as well.
void BM_DetectTextEncodingWindows1252(benchmark::State& state) {
  const std::string text = MegabyteOf(
      "Der Mieter zahlt die Miete bis zum f\xFCnften Werktag; die Kaution f\xFCr Sch\xE4" "den betr\xE4gt zwei "
      "Monatsmieten. \xA7 3 Gr\xF6\xDF" "e 72 m\xB2.\r\n");
  for (auto _ : state) benchmark::DoNotOptimize(kx::DetectTextEncoding(text));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_DetectTextEncodingWindows1252);
}  // namespace

#include "Smoke.h"
#include "platform/graphics/Bitmap.h"

namespace {
// A paragraph of GBK text measured once and then fitted into lines a piece at a time, as layout
// does: the widths of the pieces come from the run's sums (fast_path 1) unless the run holds a
// stray 0xFF inside a pair, whose pieces are then measured each on its own (fast_path 0). Arg 1
// puts one such byte into the paragraph.
void BM_MeasureGbkRunInPieces(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < kx::bench::Size(60, 4); ++i) text += "\xBA\xCF\xCD\xAC\xC4\xA3\xB0\xE5 contract 2024; ";
  if (state.range(0)) text.insert(text.size() / 2, "\xBA\xFF\xCF");
  kx::TBitmap bitmap(64, 64);
  kx::TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName("Noto Sans CJK SC");
  canvas->Font()->SetSize(10);
  canvas->Font()->SetCharset(kx::GB2312_CHARSET);
  const kx::AnsiString run(text);
  bool fast = true;
  for (auto _ : state) {
    kx::TTextRunWidths widths;
    canvas->MeasureRun(run, widths);
    // The candidate lines: every piece of 40 bytes from each line start on.
    for (size_t from = 0; from + 40 <= run.size(); from += 40) {
      kx::Integer width = 0;
      if (!canvas->RunWidth(widths, from, 40, width)) {
        fast = false;
        width = canvas->TextExtent(kx::AnsiString(run.substr(from, 40))).cx;
      }
      benchmark::DoNotOptimize(width);
    }
  }
  state.counters["fast_path"] = fast ? 1 : 0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_MeasureGbkRunInPieces)->Arg(0)->Arg(1);
}  // namespace
