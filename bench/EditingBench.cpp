// Editing a generated contract of 10 to 1,000 pages in the editor control: one recorded primitive
// with its re-layout and its undo (time per step), the heap that 10,000 undo steps hold, and
// typing, Enter and Backspace in the middle of the contract (time per key). An edit re-lays out
// what it changed, so each of these costs the same at every length.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/TextRoutines.h"
#include "document/model/ItemKinds.h"
#include "document/model/TextItem.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageBreaks.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"
#include "Smoke.h"

namespace {

using namespace kx;

// The editor with its style sheet and a contract of Pages pages: a heading and four clauses of
// three to four lines a page, mixed Chinese and Latin text in UTF-16.
class TBenchEditor {
 public:
  explicit TBenchEditor(Integer pages) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    RegisterDocItemKinds();
    RegisterTableClasses();
    InitPageSetupDefaults();
    sheet = std::make_unique<TFormat>(nullptr);
    TFontEx* heading = sheet->kxTextFormats.Add();
    heading->FontHeight = -16;
    heading->DocuFormat = fsBold;
    editor = std::make_unique<TCusPageWeaver>(nullptr);
    editor->SetBounds(0, 0, 680, 900);
    editor->SetStyle(sheet.get());
    editor->HandleNeeded();
    const char* clause =
        "甲方应于本合同签订之日起十五日内向乙方支付合同总价款的百分之三十，即人民币 128,000.00 "
        "元 (RMB one hundred twenty-eight thousand)，乙方收到款项后开具等额发票。";
    const char* tail = "任何一方违反本条约定的，应按未付金额的 0.05% 每日向守约方支付违约金。";
    for (Integer page = 0; page < pages; ++page) {
      Add("第 " + std::to_string(page + 1) + " 条  付款方式与期限", 1, false);
      for (Integer k = 0; k < 4; ++k) {
        Add(std::to_string(page + 1) + "." + std::to_string(k + 1) + " ", 0, false);
        Add(clause, 0, true);
        Add(tail, 0, true);
      }
    }
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  }
  ~TBenchEditor() {
    editor.reset();
    sheet.reset();
    DoneApplication();
  }
  TDocValue* V() { return editor->GetDocValue(); }
  void Add(const std::string& utf8, Integer style, bool continues) {
    TCusDocElement* item = CreateDocItem(style, V());
    item->ParaNo = continues ? -1 : 0;
    item->ItemOptions |= kxioUnicode;
    V()->AddItem(WideToRawString(Utf8ToWide(utf8)), item);
  }
  // The middle clause of the contract, with the caret inside it.
  Integer MiddleItem() {
    Integer item = V()->ItemCount() / 2;
    while (item < V()->ItemCount() && V()->GetItemTextLength(item) < 20) ++item;
    return item;
  }

  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
};

const AnsiString kWideX = WideToRawString(u"x");

void BM_PrimitiveWithUndo(benchmark::State& state) {
  TBenchEditor b(Integer(state.range(0)));
  TDocValue& v = *b.V();
  const Integer item = b.MiddleItem();
  for (auto _ : state) {
    v.BeginUndoStep(kxukItemProps, false);
    v.InsertText(item, 10, kWideX);
    v.ReformatRange(item, item, 0, false);
    v.NotifyChange(true);
    b.editor->Undo();
  }
  state.counters["pages"] = double(state.range(0));
  state.counters["lines"] = double(v.Lines.Count());
}
BENCHMARK(BM_PrimitiveWithUndo)->Apply(kx::bench::Args<10, 10, 100, 400, 1000>)->Unit(benchmark::kMicrosecond);

// The heap held by 10,000 undo steps (each one inserted character and its record).
void BM_UndoStepMemory(benchmark::State& state) {
  TBenchEditor b(100);
  TDocValue& v = *b.V();
  const Integer item = b.MiddleItem();
  double perStep = 0;
  const Integer steps = kx::bench::Size(10000, 1000);
  for (auto _ : state) {
    state.PauseTiming();
    v.UndoList->Clear();
    v.RedoList->Clear();
    const size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    for (Integer i = 0; i < steps; ++i) {
      v.BeginUndoStep(kxukItemProps, false);
      v.InsertText(item, 10, kWideX);
    }
    state.PauseTiming();
    const size_t after = mallinfo2().uordblks;
    // The inserted characters themselves (two bytes each) are the document's, not the stack's.
    perStep = (double(after - before) - 2.0 * steps) / steps;
    v.DeleteText(item, 10, steps);
    state.ResumeTiming();
  }
  state.counters["steps"] = double(v.UndoList->Count());
  state.counters["bytes_per_step"] = perStep;
  state.counters["MiB_for_10000"] = perStep * 10000 / (1024.0 * 1024.0);
}
BENCHMARK(BM_UndoStepMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The pages of the contract as printing cuts them, which every paint of the editor (its page
// marks) and every caret report (the status bar's page) works out again: time per cut.
void BM_CutIntoPages(benchmark::State& state) {
  TBenchEditor b(Integer(state.range(0)));
  TDocValue& v = *b.V();
  const Integer body = PageGlobals().PageHeight - PageGlobals().TopMargin - PageGlobals().BottomMargin;
  size_t pages = 0;
  for (auto _ : state) {
    pages = PaginateBlocks(&v, BuildPageBlocks(&v), b.editor->TopMargin, body > 0 ? body : 971).size();
    benchmark::DoNotOptimize(pages);
  }
  state.counters["pages"] = double(pages);
  state.counters["lines"] = double(v.Lines.Count());
}
BENCHMARK(BM_CutIntoPages)->Apply(kx::bench::Args<10, 10, 100, 1000>)->Unit(benchmark::kMicrosecond);

// 200 characters typed into the middle of the contract, through the control's key path.
void BM_TypeInTheMiddle(benchmark::State& state) {
  TBenchEditor b(Integer(state.range(0)));
  TDocValue& v = *b.V();
  const Integer item = b.MiddleItem();
  for (auto _ : state) {
    state.PauseTiming();
    v.SetCaretAtItem(item, 10, false);
    state.ResumeTiming();
    for (Integer k = 0; k < 200; ++k) b.editor->DeliverMessage(WM_CHAR, 'a' + k % 26, 0);
    state.PauseTiming();
    v.SetCaretAtItem(item, 10, false);
    v.DeleteText(item, 10, 200);
    v.UndoList->Clear();
    state.ResumeTiming();
  }
  state.counters["per_key"] = benchmark::Counter(
      200.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.counters["lines"] = double(v.Lines.Count());
}
BENCHMARK(BM_TypeInTheMiddle)->Apply(kx::bench::Args<10, 10, 100, 400, 1000>)->Unit(benchmark::kMillisecond);

// Enter then Backspace in the middle of a clause: a paragraph made and joined again.
void BM_EnterAndBackspace(benchmark::State& state) {
  TBenchEditor b(Integer(state.range(0)));
  TDocValue& v = *b.V();
  const Integer item = b.MiddleItem();
  v.SetCaretAtItem(item, 10, false);
  for (auto _ : state) {
    b.editor->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
    b.editor->DeliverMessage(WM_KEYDOWN, VK_BACK, 0);
  }
  state.counters["per_key"] = benchmark::Counter(
      2.0 * double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
      benchmark::Counter::kIs1000);
  state.counters["items"] = double(v.ItemCount());
}
BENCHMARK(BM_EnterAndBackspace)->Apply(kx::bench::Args<10, 10, 100, 400, 1000>)->Unit(benchmark::kMicrosecond);

}  // namespace
