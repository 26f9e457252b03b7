// Dashed pens over figures far larger than the canvas: a dashed polyline 1e8 units long across an
// 800 x 600 bitmap, and a damaged rounded rectangle (a stored corner radius of 1.45e77, and one
// whose size runs to the ends of the coordinate range) painted as a drawing paints it. Each paint
// should cost what shows; peak_MB is the process's peak resident size after the runs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <vector>

#include "drawing/Figure.h"
#include "figures/FigureKind.h"
#include "figures/RoundRect.h"
#include "platform/classes/Filer.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Streams.h"

namespace {

using namespace kx;

double PeakMegabytes() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  return double(use.ru_maxrss) / 1024.0;
}

void BM_DashedPolyline(benchmark::State& state) {
  TBitmap bitmap(800, 600);
  const std::vector<TPoint> line = {{-50000000, 300}, {50000000, 300}, {50000000, 310}, {-50000000, 310}};
  for (auto _ : state) {
    StrokePixels(bitmap.Canvas(), psDash, line);
    benchmark::ClobberMemory();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}
BENCHMARK(BM_DashedPolyline)->Unit(benchmark::kMillisecond);

// A rounded rectangle of Width x Height whose record holds the corner radius Radius, read as a
// stored drawing is read, and painted with a dash-dot pen.
void PaintRoundRect(benchmark::State& state, double width, double height, double radius) {
  RegisterFigureClasses();
  TmyRoundRect written(nullptr);
  written.X = 400;
  written.Y = 300;
  written.Width = width;
  written.Height = height;
  written.RadiusX = written.RadiusY = radius;
  TMemoryStream stream;
  {
    TWriter writer(stream);
    written.WriteData(writer);
  }
  stream.SetPosition(0);
  TmyRoundRect figure(nullptr);
  {
    TReader reader(stream);
    figure.ReadData(reader);
  }
  figure.Pen.SetStyle(psDashDot);
  figure.Changed();
  TBitmap bitmap(800, 600);
  for (auto _ : state) {
    TRect bounds;
    figure.GetBounds(bounds);
    TDrawContext ctx;
    ctx.Canvas = bitmap.Canvas();
    figure.Draw(ctx);
    benchmark::ClobberMemory();
  }
  state.counters["peak_MB"] = PeakMegabytes();
}

void BM_RoundRectStoredRadius(benchmark::State& state) { PaintRoundRect(state, 600, 400, 1.45e77); }
BENCHMARK(BM_RoundRectStoredRadius)->Unit(benchmark::kMillisecond);

void BM_RoundRectBeyondTheRange(benchmark::State& state) { PaintRoundRect(state, 1e12, 1e12, 1e11); }
BENCHMARK(BM_RoundRectBeyondTheRange)->Unit(benchmark::kMillisecond);

}  // namespace
