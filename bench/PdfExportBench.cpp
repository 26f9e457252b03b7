// PDF export speed: a long generated contract (the RTF of the reading benchmark, about 80 pages)
// loaded into the editor and exported to PDF through the page engine and the toolkit's PDF
// writer, also in black only (grey pages); beside it, in the same run, LibreOffice converting the
// same RTF to PDF (start-up included), when it is installed.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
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
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/PdfWriter.h"

#include "GeneratedRtf.h"

namespace {

using namespace kx;

const std::string& ContractRtf() {
  static const std::string rtf = GenerateContractRtf(2400);
  return rtf;
}

const std::string kDir = "/tmp/kx-pdf-bench";

// The same contract in black only: its pages go to the writer in grey.
const std::string& GreyContractRtf() {
  static const std::string rtf = [] {
    std::string r = ContractRtf();
    for (size_t at = r.find("\\cf1 "); at != std::string::npos; at = r.find("\\cf1 ", at))
      r.erase(at, 5);
    return r;
  }();
  return rtf;
}

// The contract loaded into an editor on a form, laid out to the page setup.
struct TLoadedContract {
  // The platform and the application first, before any form.
  bool Started = [] {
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
  for (auto _ : state) contract.Editor->ExportToPdf(kDir + "/" + name, false);
  std::ifstream f(kDir + "/" + name, std::ios::binary | std::ios::ate);
  state.counters["bytes"] = double(f.tellg());
}

void BM_ExportToPdf(benchmark::State& state) { ExportToPdf(state, ContractRtf(), "ours.pdf"); }
BENCHMARK(BM_ExportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every page painted on the writer's thread, for comparison.
void BM_ExportToPdfOneThread(benchmark::State& state) {
  ExportToPdf(state, ContractRtf(), "one.pdf", 0);
}
BENCHMARK(BM_ExportToPdfOneThread)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportGreyToPdf(benchmark::State& state) {
  ExportToPdf(state, GreyContractRtf(), "grey.pdf");
}
BENCHMARK(BM_ExportGreyToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The writer alone: the contract's pages, painted once beforehand, handed to the toolkit's PDF
// writer: the part of the export that runs on one thread.
void BM_WriterAlone(benchmark::State& state) {
  TLoadedContract contract(ContractRtf());
  TFPDF pdf(contract.Editor);
  pdf.Prepare();
  pdf.TargetPageImage();
  std::vector<std::unique_ptr<TBitmap>> pages;
  for (Integer i = 0; i < pdf.PageCount; ++i) {
    pdf.PaintPage(i, true);
    pages.push_back(std::make_unique<TBitmap>());
    pages.back()->Assign(&pdf.Image2);
  }
  const TRect r{0, 0, 596, 842};
  for (auto _ : state) {
    TPdfBox box;
    box.FileName = kDir + "/writer.pdf";
    box.BeginDoc();
    for (size_t i = 0; i < pages.size(); ++i) {
      TBitmap& page = *pages[i];
      box.StretchDraw(r, page.Surface());
      if (i + 1 < pages.size()) box.NewPage();
    }
    box.EndDoc();
  }
}
BENCHMARK(BM_WriterAlone)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: LibreOffice converting the same RTF to PDF.
void BM_LibreOfficeToPdf(benchmark::State& state) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) {
    state.SkipWithError("LibreOffice is not installed");
    return;
  }
  std::system(("mkdir -p " + kDir).c_str());
  std::ofstream(kDir + "/contract.rtf", std::ios::binary) << ContractRtf();
  for (auto _ : state) {
    int rc = std::system(("soffice -env:UserInstallation=file://" + kDir + "/profile --headless --convert-to pdf --outdir " +
                          kDir + " " + kDir + "/contract.rtf >/dev/null 2>&1")
                             .c_str());
    benchmark::DoNotOptimize(rc);
  }
}
BENCHMARK(BM_LibreOfficeToPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
