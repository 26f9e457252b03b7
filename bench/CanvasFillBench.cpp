// Solid fills as the window paints its background: a whole 1280 x 1024 canvas filled with the
// brush, the same with the part a child control covers left out of the clip, and the rectangles
// of a table's cells, each run alternating two colours so that every fill writes every pixel.
// The background is painted before everything else at every paint, so it should cost about what
// copying its pixels costs (px_per_s: pixels filled a second).
#include <benchmark/benchmark.h>

#include "Smoke.h"
#include "platform/graphics/Bitmap.h"

namespace {

using namespace kx;

const Integer kWidth = bench::Size(1280, 64), kHeight = bench::Size(1024, 48);

void FillWhole(benchmark::State& state, bool clipped) {
  TBitmap bitmap(kWidth, kHeight);
  TCanvas* canvas = bitmap.Canvas();
  if (clipped) canvas->ExcludeClipRect(kWidth / 4, kHeight / 4, kWidth / 2, kHeight / 2);
  bool odd = false;
  for (auto _ : state) {
    canvas->Brush()->SetColor((odd = !odd) ? clWhite : TColor(0xF0E0D0));
    canvas->FillRect(TRect{0, 0, kWidth, kHeight});
    benchmark::ClobberMemory();
  }
  state.counters["px_per_s"] =
      benchmark::Counter(double(kWidth) * double(kHeight), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_FillBackground(benchmark::State& state) { FillWhole(state, false); }
BENCHMARK(BM_FillBackground)->Unit(benchmark::kMicrosecond);

void BM_FillBackgroundAroundAControl(benchmark::State& state) { FillWhole(state, true); }
BENCHMARK(BM_FillBackgroundAroundAControl)->Unit(benchmark::kMicrosecond);

// A table of 40 x 8 cells of 30 x 20 pixels, each filled on its own.
void BM_FillCells(benchmark::State& state) {
  TBitmap bitmap(kWidth, kHeight);
  TCanvas* canvas = bitmap.Canvas();
  const Integer rows = bench::Size(40, 2), cols = 8;
  bool odd = false;
  for (auto _ : state) {
    canvas->Brush()->SetColor((odd = !odd) ? clWhite : TColor(0xF0E0D0));
    for (Integer r = 0; r < rows; ++r)
      for (Integer c = 0; c < cols; ++c) canvas->FillRect(TRect{c * 30, r * 20, c * 30 + 29, r * 20 + 19});
    benchmark::ClobberMemory();
  }
  state.counters["px_per_s"] =
      benchmark::Counter(double(rows * cols * 29 * 19), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FillCells)->Unit(benchmark::kMicrosecond);

}  // namespace
