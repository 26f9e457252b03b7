// Fuzz entry point of the editor's sheet import: a workbook file read by the workbook engine and
// turned into tables of an editor's document, which then lays out. Its test program holds the
// template library's entry point, so this one has a name of its own (the fuzz build links it as
// the libFuzzer entry). A sheet past the limits of a table is refused before a table is built,
// so no input makes the import grow without bound. The entry point lowers the bound on positions
// to kFuzzMaxPositions: a sheet at the user's bound costs a second in a release build but ten or
// more in the sanitizer build, over libFuzzer's slow-unit mark, and larger sheets run the same
// code as smaller ones; the refusal past the bound is taken all the same.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "../support/FuzzMutate.h"
#include "app/Startup.h"
#include "app/XlsExchange.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Streams.h"

namespace {

constexpr kx::Integer kFuzzMaxPositions = 4096;

// One editor for every input: made on the first call, its document emptied before each import.
kx::TCusPageWeaver& FuzzEditor() {
  using namespace kx;
  static TFormat* sheet = nullptr;
  static TCusPageWeaver* editor = [] {
    if (!Application) InitApplication();
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    sheet = new TFormat(nullptr);
    auto* e = new TCusPageWeaver(nullptr);
    e->SetStyle(sheet);
    e->SetBounds(0, 0, 600, 400);
    e->HandleNeeded();
    return e;
  }();
  return *editor;
}

}  // namespace

extern "C" int XlsImportFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  TCusPageWeaver& editor = FuzzEditor();
  editor.GetValue()->Clear();
  TMemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
  stream.SetPosition(0);
  std::string error;
  // The import gives the tables their number row and lays them out, as the editor's import shows them.
  ImportXlsTables(editor, stream, "fuzz.xls", error, kFuzzMaxPositions);
  editor.GetValue()->Clear();
  return 0;
}

namespace kx {
namespace {

TEST(XlsImportFuzz, DamagedWorkbooksNeverCrashTheImport) {
  std::vector<std::string> seeds = test::FuzzCorpus("xls_import");
  ASSERT_FALSE(seeds.empty());
  test::RunFuzzMutations(seeds, 400, test::FuzzTarget(XlsImportFuzzOneInput));
  test::RunFuzzCorpus("xls_import", test::FuzzTarget(XlsImportFuzzOneInput));
}

}  // namespace
}  // namespace kx
