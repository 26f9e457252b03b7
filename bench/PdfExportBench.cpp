// PDF export beside LibreOffice, on generated contracts (the RTF of the reading benchmark) of
// about 80 and about 700 pages:
// - BM_ExportToPdf/N: the program's export of the open contract, in this process, the contract
//   loaded and laid out beforehand; also with every page painted on one thread, and in black only
//   (grey pages).
// - BM_WholeProcess/N: RTF in, PDF out, each program a process of its own, one after the other in
//   the same run: ours (tools/docconv) and LibreOffice (headless, with a private profile warmed
//   before the run). The counters give each one's time, peak memory, file size and pages, and
//   ours over LibreOffice's; the ratio of the export alone to LibreOffice's process is
//   export_over_lo.
// - BM_RunsInFontsOfTheirOwn/N: N runs, each in a font of its own, read, laid out and exported.
// N is the number of paragraphs of the generated contract (of runs and fonts in the last).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/Startup.h"
#include "app/print/PdfExport.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/qt/Platform.h"
#include "platform/rtl/Streams.h"

#include "GeneratedRtf.h"
#include "ProcessRun.h"
#include "Smoke.h"

namespace {

using namespace kx;

const std::string kDir = "/tmp/kx-pdf-bench";
// About 80 and about 700 pages of our export (A4, the default margins).
constexpr int kShort = 2050, kLong = 18000;

const std::string& ContractRtf(int paragraphs) {
  static std::map<int, std::string> rtf;
  std::string& r = rtf[paragraphs];
  if (r.empty()) r = GenerateContractRtf(paragraphs);
  return r;
}

// The same contract in black only: its pages go to the file in grey.
std::string GreyContractRtf(int paragraphs) {
  std::string r = ContractRtf(paragraphs);
  for (size_t at = r.find("\\cf1 "); at != std::string::npos; at = r.find("\\cf1 ", at)) r.erase(at, 5);
  return r;
}

std::string RtfFile(int paragraphs) {
  std::system(("mkdir -p " + kDir).c_str());
  const std::string file = kDir + "/contract" + std::to_string(paragraphs) + ".rtf";
  std::ofstream(file, std::ios::binary) << ContractRtf(paragraphs);
  return file;
}

Int64 FileSize(const std::string& file) {
  std::ifstream f(file, std::ios::binary | std::ios::ate);
  return f ? Int64(f.tellg()) : 0;
}

// The page count pdfinfo reports, 0 without it.
int PdfPages(const std::string& file) {
  FILE* p = popen(("pdfinfo '" + file + "' 2>/dev/null").c_str(), "r");
  if (!p) return 0;
  char line[256];
  int pages = 0;
  while (fgets(line, sizeof line, p))
    if (std::sscanf(line, "Pages: %d", &pages) == 1) break;
  pclose(p);
  return pages;
}

// The contract loaded into an editor on a form, laid out to the page setup.
struct TLoadedContract {
  // The platform and the application first, before any form; without a display (a benchmark runs
  // anywhere) the toolkit draws off screen.
  bool Started = [] {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitPlatform();
    InitApplication();
    RegisterSystemClasses();
    InitPageSetupDefaults();
    return std::system(("mkdir -p " + kDir).c_str()) == 0;
  }();
  TFormat Sheet{nullptr};
  TForm Form{nullptr};
  TCusPageWeaver* Editor = nullptr;
  explicit TLoadedContract(const std::string& rtf) {
    Form.SetBounds(0, 0, 900, 700);
    Editor = new TCusPageWeaver(&Form);
    Editor->SetParent(&Form);
    Editor->SetBounds(0, 0, 880, 680);
    Editor->SetStyle(&Sheet);
    TMemoryStream s(rtf);
    Editor->LoadRTFFromStream(s);
    Editor->UpdatePageGeometry(true);
  }
};

void ExportToPdf(benchmark::State& state, const std::string& rtf, const std::string& name,
                 Integer paintThreads = -1) {
  TLoadedContract contract(rtf);
  EditorPrintHooks().ExportToPdf = [paintThreads](TCusPageWeaver* e, const std::string& file,
                                                  bool show) {
    RunExportToPdfWith(e, file, show, paintThreads);
  };
  const std::string file = kDir + "/" + name;
  for (auto _ : state) contract.Editor->ExportToPdf(file, false);
  state.counters["bytes"] = double(FileSize(file));
  state.counters["pages"] = PdfPages(file);
}

void BM_ExportToPdf(benchmark::State& state) {
  ExportToPdf(state, ContractRtf(int(state.range(0))), "ours.pdf");
}
BENCHMARK(BM_ExportToPdf)->Apply(kx::bench::Args<50, kShort, kLong>)->Unit(benchmark::kMillisecond)
    ->Iterations(kx::bench::Size(3, 1));

// Every page painted on the writer's thread, for comparison.
void BM_ExportToPdfOneThread(benchmark::State& state) {
  ExportToPdf(state, ContractRtf(int(state.range(0))), "one.pdf", 0);
}
BENCHMARK(BM_ExportToPdfOneThread)->Apply(kx::bench::Args<50, kShort>)->Unit(benchmark::kMillisecond)
    ->Iterations(kx::bench::Size(3, 1));

void BM_ExportGreyToPdf(benchmark::State& state) {
  ExportToPdf(state, GreyContractRtf(int(state.range(0))), "grey.pdf");
}
BENCHMARK(BM_ExportGreyToPdf)->Apply(kx::bench::Args<50, kShort>)->Unit(benchmark::kMillisecond)
    ->Iterations(kx::bench::Size(3, 1));

// Every run in a font of its own, in faces this system does not have (a generated or hostile
// file): the contract read, laid out and exported. The time grows with the number of fonts (the
// complexity fit says N), not with its square, and stays near the RTF export's of the same file
// (bench/RtfWriteBench.cpp): the font engine matches at most a few hundred faces the system lacks,
// each once, and draws the others with the family of a face nobody knows, so that their fonts of
// one size are one font. Arg: the number of runs and of fonts.
void BM_RunsInFontsOfTheirOwn(benchmark::State& state) {
  const std::string rtf = GenerateManyFormatsRtf(int(state.range(0)), 0);
  EditorPrintHooks().ExportToPdf = RunExportToPdf;
  for (auto _ : state) {
    TLoadedContract contract(rtf);
    contract.Editor->ExportToPdf(kDir + "/fonts.pdf", false);
  }
  state.counters["pages"] = PdfPages(kDir + "/fonts.pdf");
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RunsInFontsOfTheirOwn)
    ->Apply(kx::bench::Args<100, 1000, 2000, 4000, 8000, 16000, 32000, 100000>)
    ->Complexity()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

TRun RunLibreOffice(const std::string& rtf) {
  return ::RunLibreOffice(kDir + "/profile", "pdf", kDir + "/lo", rtf);
}

void BM_WholeProcess(benchmark::State& state) {
  if (!HaveLibreOffice()) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  const int paragraphs = int(state.range(0));
  const std::string rtf = RtfFile(paragraphs);
  const std::string ours = kDir + "/whole" + std::to_string(paragraphs) + ".pdf";
  const std::string docconv = std::string(KX_BINARY_DIR) + "/bin/docconv";
  std::system(("mkdir -p " + kDir + "/lo").c_str());
  // The private profile is made by the first start; the measured runs find it.
  static bool warmed = RunLibreOffice(RtfFile(10)).Ok;
  (void)warmed;
  // The export alone, in this process, for its ratio to LibreOffice's process.
  TLoadedContract contract(ContractRtf(paragraphs));
  EditorPrintHooks().ExportToPdf = RunExportToPdf;
  double exportSeconds = 0;
  TSideBySide runs;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    contract.Editor->ExportToPdf(kDir + "/alone.pdf", false);
    exportSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const TRun a = RunProcess({docconv, rtf, ours});
    const TRun b = RunLibreOffice(rtf);
    if (!runs.Add(state, a, b, "docconv failed")) return;
  }
  const std::string lo = kDir + "/lo/contract" + std::to_string(paragraphs) + ".pdf";
  runs.SetCounters(state);
  state.counters["export_s"] = exportSeconds / runs.Runs;
  state.counters["export_over_lo"] = exportSeconds / runs.LoSeconds;
  state.counters["ours_bytes"] = double(FileSize(ours));
  state.counters["lo_bytes"] = double(FileSize(lo));
  state.counters["ours_pages"] = PdfPages(ours);
  state.counters["lo_pages"] = PdfPages(lo);
}
BENCHMARK(BM_WholeProcess)->Arg(kShort)->Arg(kLong)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
