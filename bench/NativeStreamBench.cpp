// Native document stream speed: writing and reading a long document of text paragraphs in an
// ANSI and a Unicode style, in the binary and the hexadecimal form.
#include <benchmark/benchmark.h>

#include <string>

#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/stream/NativeStream.h"
#include "document/styles/StyleSheet.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace {

using namespace kx;

// A document value with no editor behind it: the stream code gets fixed answers, except for the
// native options, which each benchmark passes in, and the extra options, which are kept as set.
class TBenchValue : public TkxCustomValue {
 public:
  TBenchValue(TFormat* sheet, Integer native) : sheet_(sheet), native_(native) {}
  // Destroy is called here because virtual calls still reach this class's overrides; in a base
  // destructor they no longer would.
  ~TBenchValue() override { Destroy(); }
  Word GetStateFlags() override { return 0; }
  void SetStateFlags(Word) override {}
  Integer GetOptions() override { return 0x6EC75; }
  Integer GetNativeOptions() override { return native_; }
  Word GetExtraOptions() override { return extra_; }
  void SetExtraOptions(Word v) override { extra_ = v; }
  TFormat* GetStyle() override { return sheet_; }

 private:
  TFormat* sheet_;
  Integer native_;
  Word extra_ = 0;
};

// Built on the first call and shared by all values. The order of the Add calls matters: text style
// 0 is ANSI and 1 Unicode, the numbers Fill passes to CreateDocItem.
TFormat& Sheet() {
  static TFormat* sheet = [] {
    auto* s = new TFormat();
    s->kxTextFormats.Clear();
    s->kxTextFormats.Add()->Unicode = false;
    s->kxTextFormats.Add()->Unicode = true;
    s->kxSegFormats.Clear();
    s->kxSegFormats.Add();
    return s;
  }();
  return *sheet;
}

// 5000 paragraphs of two runs each: an ANSI run and a Unicode run continuing the line.
void Fill(TkxCustomValue& v) {
  AnsiString ansi = Utf8ToAnsi("本合同由甲乙双方于二〇二四年签订，contract clause ");
  AnsiString wide = AnsiToRawUnicode(936, ansi);
  for (int i = 0; i < 5000; ++i) {
    TCusDocElement* a = CreateDocItem(0, &v);
    v.AppendItem(ansi, a);
    TCusDocElement* w = CreateDocItem(1, &v);
    // Assigned, not or-ed, so these two flags replace whatever options the new item had.
    w->ItemOptions = kxioSameAsPrev | kxioUnicode;
    v.AppendItem(wide, w);
  }
}

void BM_NativeWrite(benchmark::State& state) {
  TBenchValue v(&Sheet(), Integer(state.range(0)));
  Fill(v);
  for (auto _ : state) {
    // A new stream each pass, so GetSize counts this pass's output alone.
    TMemoryStream ms;
    SaveToStream(v, ms, false, 0x1FFFFFFF, nullptr, nullptr);
    state.SetBytesProcessed(state.bytes_processed() + ms.GetSize());
  }
}
// The two option words differ only in bit 0x40.
BENCHMARK(BM_NativeWrite)->Arg(0xFF43)->Arg(0xFF03);

void BM_NativeRead(benchmark::State& state) {
  TBenchValue v(&Sheet(), Integer(state.range(0)));
  Fill(v);
  TMemoryStream ms;
  SaveToStream(v, ms, false, 0x1FFFFFFF, nullptr, nullptr);
  std::string bytes = ms.Bytes();
  for (auto _ : state) {
    // A fresh value each pass keeps loads from piling up; making and freeing it is timed too.
    TBenchValue back(&Sheet(), Integer(state.range(0)));
    TMemoryStream in(bytes);
    in.SetPosition(0);
    TColor color = 0;
    benchmark::DoNotOptimize(LoadFromStream(back, in, color, nullptr, nullptr));
    state.SetBytesProcessed(state.bytes_processed() + Int64(bytes.size()));
  }
}
BENCHMARK(BM_NativeRead)->Arg(0xFF43)->Arg(0xFF03);

}  // namespace
