// Large type drawn the first time in its size: a heading of 1070 points on a screen (about 1430
// pixels an em), each iteration in a size not drawn before, so that every character is rendered
// anew. What it costs is rendering the characters' images; chars_per_s: characters a second.
#include <benchmark/benchmark.h>

#include "Smoke.h"
#include "platform/graphics/Bitmap.h"
#include "platform/qt/QtGraphicsBackend.h"

namespace {

using namespace kx;

void BM_LargeTypeFirstDrawn(benchmark::State& state) {
  InitQtGraphicsBackend();
  SetFixedMetricsFonts(false);
  const Integer em = bench::Size(1427, 120);
  const WideString text(u"Hg合同");
  TBitmap bitmap(em * 5, em * 2);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Font()->SetName("Arial");
  canvas->Brush()->SetStyle(bsClear);
  Integer size = em;
  for (auto _ : state) {
    canvas->Font()->SetHeight(-size);
    size = size < em + 400 ? size + 1 : em;
    canvas->TextOut(0, 0, text);
    benchmark::ClobberMemory();
  }
  state.counters["chars_per_s"] =
      benchmark::Counter(double(text.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_LargeTypeFirstDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
