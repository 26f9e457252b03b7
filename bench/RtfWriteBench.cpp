// RTF writing speed for a document whose every text style has a font of its own (a file of many
// pasted pieces, read in the editor's modes): the writer's font table takes each style's font, so
// its cost over the number of fonts shows whether finding a font already in the table grows with
// the table. The document is read once, outside the timed loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "document/model/CustomValue.h"
#include "document/model/ItemKinds.h"
#include "document/styles/StyleSheet.h"
#include "formats/DocumentWriters.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

#include "GeneratedRtf.h"
#include "RtfBenchValue.h"
#include "Smoke.h"

namespace {

using namespace kx;

// Arg: the number of runs, each in a font of its own (so as many text styles and fonts). The
// complexity fit says N when the table is indexed, N squared when it is searched.
void BM_RtfWriteFontsOfTheirOwn(benchmark::State& state) {
  RegisterDocItemKinds();
  RegisterTableClasses();
  InstallDocumentWriterHooks();
  TFormat sheet;
  TBenchValue doc(&sheet);
  doc.options.TextStyleMode = dakyNew;
  doc.options.ParaStyleMode = dakyNew;
  doc.options.UnicodeMode = lcOtherL;
  {
    TMemoryStream in(GenerateManyFormatsRtf(int(state.range(0)), 0));
    if (const Integer code = doc.LoadRTFFromStream(in); code != 0) {
      // The message must outlive the run: the library keeps the pointer.
      static std::string why;
      why = "the generated RTF did not read: " + RtfResultReason(code);
      state.SkipWithError(why.c_str());
      return;
    }
  }
  state.counters["text styles"] = double(sheet.kxTextFormats.GetCount());
  for (auto _ : state) {
    TMemoryStream out;
    benchmark::DoNotOptimize(doc.SaveRTFToStream(out, std::string(), false, 0, clWindow, nullptr, 0));
    benchmark::DoNotOptimize(out.GetSize());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RtfWriteFontsOfTheirOwn)
    ->Apply(kx::bench::Args<1000, 12500, 25000, 50000, 100000>)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

}  // namespace
