// The workbook control painting a 50,000-cell sheet: one frame of the visible page, and frames
// while scrolling down the sheet a row at a time and a page at a time.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/graphics/Canvas.h"
#include "workbook/view/BookControl.h"
#include "Smoke.h"

namespace {

constexpr kx::Integer kCols = 10;
// The row limits below count back from this, so the smaller size must stay well above 80: with 200
// rows the scrolling benchmarks wrap at 160 and after row 120.
const kx::Integer kRows = kx::bench::Size(5000, 200);  // 50,000 cells

// The surface has the same 1024 by 768 size as the control, so a frame paints the whole control
// and nothing falls outside.
struct TBenchBook {
  TBenchBook() : control(std::make_unique<kx::TKxBookControl>(nullptr)), surface(1024, 768) {
    control->SetBounds(0, 0, 1024, 768);
    kx::TKxViewSheet& sheet = *control->Book().ActiveSheet();
    control->Book().BeginUpdate();
    for (kx::Integer r = 0; r < kRows; ++r)
      for (kx::Integer c = 0; c < kCols; ++c) {
        auto cell = sheet.GetCellObject(c, r);
        if (c % 3 == 0)
          cell->SetText("item " + std::to_string(r * kCols + c));
        else if (c % 3 == 1)
          cell->SetText(std::to_string(r * 7 + c) + ".25");
        else
          cell->SetText(std::string(30, char('a' + r % 26)));  // spills into its neighbour
        // Every fifth row is coloured in all its columns; r % 40 then takes the eight values 0, 5,
        // up to 35, so neighbouring coloured rows differ.
        if (r % 5 == 0) cell->Style().Brush().SetBrush(0, kx::Word(r % 40), kx::ciNone);
      }
    control->Book().EndUpdate();
  }
  void Frame() {
    kx::TCanvas canvas(&surface);
    control->PaintTo(canvas, 0, 0);
  }
  std::unique_ptr<kx::TKxBookControl> control;
  kx::TMemorySurface surface;
};

// Built on the first call and shared by all the benchmarks here, which keeps the fill out of the
// timed loops. The scroll position carries over too, so each benchmark first scrolls to the top.
TBenchBook& Book() {
  static TBenchBook book;
  return book;
}

void BM_PaintVisiblePage(benchmark::State& state) {
  TBenchBook& b = Book();
  b.control->Book().ActiveSheet()->View().ScrollTo(0, 0);
  for (auto _ : state) {
    // The view stays at the top here, so the refresh is the only thing done to the sheet between
    // two frames.
    b.control->Book().ActiveSheet()->RefreshView();
    b.Frame();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PaintVisiblePage)->Unit(benchmark::kMillisecond);

void BM_ScrollByRow(benchmark::State& state) {
  TBenchBook& b = Book();
  kx::TPAGEv& view = b.control->Book().ActiveSheet()->View();
  view.ScrollTo(0, 0);
  for (auto _ : state) {
    // Wraps before the rows run out: with 5000 rows, first row 4959 is followed by 4960 % 4960 =
    // 0, so at least 40 rows remain below the top one.
    view.ScrollToRow((view.FirstRow() + 1) % (kRows - 40));
    b.Frame();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollByRow)->Unit(benchmark::kMillisecond);

void BM_ScrollByPage(benchmark::State& state) {
  TBenchBook& b = Book();
  kx::TKxViewSheet& sheet = *b.control->Book().ActiveSheet();
  sheet.View().ScrollTo(0, 0);
  for (auto _ : state) {
    kx::Integer pos = 0;
    // Past row 4920 of 5000 the step is a jump to the top instead of a page down; that frame is
    // timed like the others.
    if (sheet.View().FirstRow() > kRows - 80)
      sheet.View().ScrollTo(0, 0);
    else
      sheet.Scroll(1, kx::SB_PAGEDOWN, true, pos);
    b.Frame();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScrollByPage)->Unit(benchmark::kMillisecond);

}  // namespace
