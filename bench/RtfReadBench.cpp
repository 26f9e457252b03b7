// RTF reading speed: a generated document of formatted paragraphs (fonts, colours, bold and
// italic runs, GBK text and \u characters) and tables, read by the reader alone and into a
// document by the builder in the editor's style modes. The same file is also converted by
// LibreOffice (headless, when installed) as a reference, outside the timed loop of ours.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "document/model/CustomValue.h"
#include "document/model/ItemKinds.h"
#include "document/styles/StyleSheet.h"
#include "formats/rtf/RtfBuilder.h"
#include "formats/rtf/RtfReader.h"
#include "platform/rtl/BlockPool.h"
#include "platform/rtl/Streams.h"
#include "tables/InForm.h"

#include "GeneratedRtf.h"
#include "ProcessRun.h"
#include "RtfBenchValue.h"
#include "Smoke.h"

namespace {

using namespace kx;

// About 1.5 MB: 4000 paragraphs of mixed runs and 200 tables of 3 x 3 cells.
const std::string& LargeRtf() {
  static const std::string rtf = GenerateContractRtf(4000);
  return rtf;
}

void BM_RtfReaderOnly(benchmark::State& state) {
  const std::string& rtf = LargeRtf();
  for (auto _ : state) {
    TWordOpener reader;
    Integer runs = 0;
    reader.DokxInsertChar = [&](TWordOpener*, const AnsiString&, TRTFIndex) { ++runs; };
    TMemoryStream s(rtf);
    benchmark::DoNotOptimize(reader.ReadFromStream(s));
    benchmark::DoNotOptimize(runs);
  }
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(rtf.size()));
}
BENCHMARK(BM_RtfReaderOnly)->Unit(benchmark::kMillisecond);

// Reads the RTF into a new document again and again, in the editor's modes; the timed part is
// what a user waits for: the file's bytes read into an empty document. Making the empty document
// and freeing the full one (closing it) are not timed. With FreshMemory the memory freed is
// handed back to the system before each read, so that every page the read touches is a page
// fault, as in a program's first read.
void ReadIntoDocuments(benchmark::State& state, const std::string& rtf, bool freshMemory) {
  RegisterDocItemKinds();
  RegisterTableClasses();
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TBenchValue> doc;
  for (auto _ : state) {
    state.PauseTiming();
    doc.reset();
    if (freshMemory) {
      malloc_trim(0);
      TrimItemBlocks();
    }
    sheet = std::make_unique<TFormat>();
    doc = std::make_unique<TBenchValue>(sheet.get());
    doc->options.TextStyleMode = dakyNew;
    doc->options.ParaStyleMode = dakyNew;
    doc->options.UnicodeMode = lcOtherL;
    state.ResumeTiming();
    TMemoryStream s(rtf);
    benchmark::DoNotOptimize(doc->LoadRTFFromStream(s));
  }
  doc.reset();
  state.SetBytesProcessed(Int64(state.iterations()) * Int64(rtf.size()));
  state.SetComplexityN(state.range(0));
}

// Into a document over 1k to 32k paragraphs: the time grows with the size (the complexity fit
// says N), at about the same bytes a second for every size. The memory a closed document frees
// stays with the program for the next read at every size: by the allocator's default, whether it
// goes back to the system (and every page of the next read faults afresh) depends on the sizes
// read before, which made single reads of the large sizes several times slower than the rest.
// A warm-up read first: the first read of a size pays the page faults of memory never used.
void BM_RtfIntoDocument(benchmark::State& state) {
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  ReadIntoDocuments(state, GenerateContractRtf(int(state.range(0))), false);
}
BENCHMARK(BM_RtfIntoDocument)
    ->RangeMultiplier(2)
    ->Range(1 << 10, kx::bench::Size(1 << 15, 1 << 10))
    ->MinWarmUpTime(kx::bench::Size(0.5, 0.0))
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// The same into memory fresh from the system each time: the difference is the cost of the page
// faults, which depends on the machine (a virtual machine's can be several times a bare one's).
void BM_RtfIntoDocumentFreshMemory(benchmark::State& state) {
  ReadIntoDocuments(state, GenerateContractRtf(int(state.range(0))), true);
}
BENCHMARK(BM_RtfIntoDocumentFreshMemory)->Apply(kx::bench::Args<1 << 10, 1 << 12, 1 << 15>)->Unit(benchmark::kMillisecond);

// Every run in a font or a colour of its own, into a document in the editor's modes (each format
// a text style of its own): the time grows with the number of runs (the complexity fit says N),
// not with its square. Arg: the number of runs, and of fonts or colours.
void BM_RtfRunsInFormatsOfTheirOwn(benchmark::State& state, int kind) {
  ReadIntoDocuments(state, GenerateManyFormatsRtf(int(state.range(0)), kind), false);
}
BENCHMARK_CAPTURE(BM_RtfRunsInFormatsOfTheirOwn, fonts, 0)
    ->Apply(kx::bench::Args<500, 5000, 10000, 20000, 60000>)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RtfRunsInFormatsOfTheirOwn, east_asian_fonts, 1)
    ->Apply(kx::bench::Args<500, 5000, 10000, 20000, 60000>)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RtfRunsInFormatsOfTheirOwn, colours, 2)
    ->Apply(kx::bench::Args<500, 5000, 10000, 20000, 60000>)->Complexity()->Unit(benchmark::kMillisecond);

// An RTF file of a paragraph, a picture of Megabytes MB of data in hex and a paragraph, written
// piece by piece.
void WritePictureRtf(const std::string& path, Int64 megabytes) {
  std::ofstream out(path, std::ios::binary);
  out << "{\\rtf1 before\\par{\\pict\\jpegblip ";
  const std::string line = std::string(1 << 12, 'f') + "\r\n";  // 2 KB of data a line
  for (Int64 i = 0; i < megabytes * 512; ++i) out << line;
  out << "}after\\par}";
}

// A picture of more data than the reader keeps for one (64 MB): it stays out, and the rest of the
// document comes in at no more memory than the bound, not the picture's whole data. Counters:
// PeakMiB, the read's peak resident memory less that of reading the same document without the
// picture; DataMiB, the picture's data. Arg: the picture's data in MB.
void BM_RtfPictureBeyondTheBound(benchmark::State& state) {
  RegisterDocItemKinds();
  RegisterTableClasses();
  const std::string dir = "/tmp/kx-rtf-picture-bench-" + std::to_string(getpid());
  std::system(("mkdir -p " + dir).c_str());
  const std::string path = dir + "/picture.rtf", plain = dir + "/plain.rtf";
  WritePictureRtf(path, state.range(0));
  WritePictureRtf(plain, 0);
  auto read = [](const std::string& file) {
    return [file] {
      TFormat sheet;
      TBenchValue doc(&sheet);
      doc.options.TextStyleMode = dakyNew;
      doc.options.ParaStyleMode = dakyNew;
      doc.options.UnicodeMode = lcOtherL;
      return doc.LoadRTFFromFile(file) == 0 && doc.ItemCount() >= 2;
    };
  };
  bool ok = false, plainOk = false;
  long peak = 0;
  const long baseline = ChildPeakKb(read(plain), plainOk);
  for (auto _ : state) peak = ChildPeakKb(read(path), ok);
  if (!ok || !plainOk) state.SkipWithError("the document did not come in");
  state.counters["PeakMiB"] = double(peak - baseline) / 1024;
  state.counters["DataMiB"] = double(state.range(0));
  std::system(("rm -rf " + dir).c_str());
}
BENCHMARK(BM_RtfPictureBeyondTheBound)->Apply(kx::bench::Args<1, 100, 200>)->Unit(benchmark::kMillisecond)->Iterations(1);

// The reference: LibreOffice converting the same file to plain text (start-up included).
void BM_LibreOfficeReference(benchmark::State& state) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  std::string dir = "/tmp/kx-rtf-bench";
  std::system(("mkdir -p " + dir).c_str());
  std::ofstream(dir + "/large.rtf", std::ios::binary) << LargeRtf();
  for (auto _ : state) {
    int rc = std::system(("soffice -env:UserInstallation=file://" + dir + "/profile --headless --convert-to txt --outdir " +
                          dir + " " + dir + "/large.rtf >/dev/null 2>&1")
                             .c_str());
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_LibreOfficeReference)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
