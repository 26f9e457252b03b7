// Formula engine: compiling and recalculating a sheet of formulas, chains in reverse record order
// and range sums over a filled column; freeing a book of formulas.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "workbook/Book.h"
#include "workbook/FormulaBook.h"
#include "Smoke.h"

using namespace kx;

namespace {

// Column A holds numbers; column B a chain B(i) = B(i+1) + A(i), stored bottom-up in reverse
// order; column C sums of A over growing windows.
void Fill(TKxCustomBook& book, int rows) {
  TDataSave& s = book.GetPage(0)->Storage();
  book.BeginUpdate();
  for (int r = 0; r < rows; ++r) s.SetCellTextParsed(0, r, std::to_string(r % 97));
  for (int r = 0; r < rows; ++r)
    s.SetCellTextParsed(1, r, r + 1 < rows ? "=B" + std::to_string(r + 2) + "+A" + std::to_string(r + 1) : "=A1");
  for (int r = 0; r < rows; r += 10) s.SetCellTextParsed(2, r, "=SUM(A1:A" + std::to_string(r + 1) + ")");
  book.EndUpdate();
}

void BM_CompileAndRecalculate(benchmark::State& state) {
  for (auto _ : state) {
    TKxCustomBook book;
    TBookFormulas::Install(book);
    book.AddPage("Sheet1");
    Fill(book, int(state.range(0)));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompileAndRecalculate)->Apply(kx::bench::Args<100, 1000, 10000>);

void BM_Recalculate(benchmark::State& state) {
  TKxCustomBook book;
  TBookFormulas* f = TBookFormulas::Install(book);
  book.AddPage("Sheet1");
  Fill(book, int(state.range(0)));
  for (auto _ : state) f->RecalculateAll();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Recalculate)->Apply(kx::bench::Args<100, 1000, 10000>);

// Freeing a book whose sheet holds Range(0) formulas: each formula cell gives its record back to
// the engine, which takes time in the book's size, not in its square.
void BM_FreeBookOfFormulas(benchmark::State& state) {
  const int rows = int(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    auto book = std::make_unique<TKxCustomBook>();
    TBookFormulas::Install(*book);
    TDataSave& s = book->AddPage("Sheet1")->Storage();
    book->BeginUpdate();
    for (int r = 0; r < rows; ++r) s.SetCellTextParsed(0, r, "=" + std::to_string(r) + "+1");
    book->EndUpdate();
    state.ResumeTiming();
    book.reset();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FreeBookOfFormulas)->Apply(kx::bench::Args<1000, 10000, 100000>);

}  // namespace
