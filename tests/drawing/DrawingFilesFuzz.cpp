// Fuzz entry points of the drawing program's own files, both resource-wrapped component streams
// read from disk:
// - fill_library: a fill library ("*.ysk") read with LoadFillLibrary. Only EReadError is expected;
//   the project holds at least one document afterwards, the stream version is left as it was, and
//   a library that reads writes, reads and writes again to the same bytes.
// - environment_file: the environment file read with LoadEnvironment. The environment afterwards
//   is what a direct read of the same bytes gives (up to the damage, for a file that does not
//   read); a file that reads is left as it was, one that does not is deleted.
// Built into this test program, where the tests below feed them deterministic mutations; with
// clang they are also linked with -fsanitize=fuzzer.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "ToolTestFigures.h"
#include "drawing/Environment.h"
#include "drawing/library/ImageLibrary.h"
#include "platform/rtl/FileUtils.h"
#include "support/FuzzMutate.h"
#include "support/TempDir.h"

namespace {

void Check(bool ok, const char* what) {
  if (!ok) throw std::logic_error(what);
}

// A folder of this process for the files read (made again when a test has removed it).
std::string ScratchFolder() {
  static const std::string folder =
      (std::filesystem::temp_directory_path() / ("kx-drawfiles-fuzz-" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(folder);
  return folder;
}

std::string ProjectBytes(kx::TImageProject& project) {
  kx::TMemoryStream m;
  kx::WriteComponentRes(m, "TImageProject", &project);
  return m.Bytes();
}

std::string EnvironmentBytes(const kx::TEnvironment& env) {
  kx::TEnvironmentComponent c(nullptr);
  c.GetEnvironment()->CopyStored(env);
  kx::TMemoryStream m;
  kx::WriteComponentRes(m, "ENV", &c);
  return m.Bytes();
}

void RegisterDrawingFileClasses() {
  kx::test::RegisterToolTestFigures();
  kx::RegisterImageLibraryClasses();
  kx::RegisterEnvironmentClasses();
}

}  // namespace

extern "C" int FillLibraryFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  RegisterDrawingFileClasses();
  const std::string file = ScratchFolder() + "/fuzz.ysk";
  test::WriteAll(file, std::string(reinterpret_cast<const char*>(data), size));
  TImageProject project(nullptr);
  bool read = true;
  try {
    LoadFillLibrary(file, &project);
  } catch (const EReadError&) {
    read = false;
  }
  Check(project.GetTxSpaces()->GetCount() >= 1, "a fill library left without a document");
  Check(ReadingFileVersion == 3.01, "stream version left changed");
  if (!read) return 0;
  const std::string once = ProjectBytes(project);
  test::WriteAll(file, once);
  TImageProject again(nullptr);
  LoadFillLibrary(file, &again);
  Check(ProjectBytes(again) == once, "fill library read back differently");
  return 0;
}

extern "C" int EnvironmentFileFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  RegisterDrawingFileClasses();
  SetDrawingProgramFolder(ScratchFolder());
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TEnvironment start(nullptr);
  start.Aperture = 5;
  start.Ortho = true;
  start.AddLibrary("before.tyk", true);
  Environment().CopyStored(start);
  // What a direct read of the same bytes over the same environment gives, if it reads.
  TEnvironmentComponent direct(nullptr);
  direct.GetEnvironment()->CopyStored(start);
  bool read = true;
  try {
    TMemoryStream m(bytes);
    ReadComponentRes(m, &direct);
  } catch (const Exception&) {
    read = false;
  }
  test::WriteAll(EnvironmentFileName(), bytes);
  LoadEnvironment();
  if (read) {
    Check(ReadFileBytes(EnvironmentFileName()) == bytes, "the environment file was changed");
    direct.GetEnvironment()->FlagF = false;  // loading clears it
  } else {
    Check(!FileExists(EnvironmentFileName()), "a damaged environment file was kept");
  }
  Check(EnvironmentBytes(Environment()) == EnvironmentBytes(*direct.GetEnvironment()),
        "the loaded environment differs from what the file holds");
  Environment().CopyStored(TEnvironment(nullptr));
  return 0;
}

namespace kx::test {
namespace {

std::string FillLibrarySeed() {
  RegisterDrawingFileClasses();
  TImageProject project(nullptr);
  project.GetTxSpaces()->ItemClass = TImageDocument::StaticClass();
  project.GetTxSpaces()->AddNew();
  project.GetTxSpaces()->AddNew();
  for (int i = 0; i < 2; ++i) {
    auto* b = new TTxBlock(nullptr);
    b->SetFrameSize(4 + i, 5);
    b->Title = i ? "tile" : "brick";
    project.Document(i)->InsertBlock(0, b);
  }
  return ProjectBytes(project);
}

std::string EnvironmentSeed() {
  TEnvironment env(nullptr);
  env.Aperture = 20;
  env.SnapKinds = 0x2A;
  env.SetPanelCaption(1, "panel");
  env.AddLibrary("a.tyk", true);
  env.AddLibrary("b.tyk", false);
  return EnvironmentBytes(env);
}

TEST(DrawingFilesFuzz, MutatedFillLibrariesNeverCrash) {
  test::RunFuzzMutations({FillLibrarySeed()}, 1500, test::FuzzTarget(&FillLibraryFuzzOneInput));
  test::RunFuzzCorpus("fill_library", test::FuzzTarget(&FillLibraryFuzzOneInput));
  std::filesystem::remove_all(ScratchFolder());
}

TEST(DrawingFilesFuzz, MutatedEnvironmentFilesNeverCrashAndLoadWhatTheyHold) {
  TEnvironment saved(nullptr);
  saved.CopyStored(Environment());
  const std::string folder = ExtractFilePath(EnvironmentFileName());
  test::RunFuzzMutations({EnvironmentSeed()}, 1500, test::FuzzTarget(&EnvironmentFileFuzzOneInput));
  test::RunFuzzCorpus("environment_file", test::FuzzTarget(&EnvironmentFileFuzzOneInput));
  Environment().CopyStored(saved);
  SetDrawingProgramFolder(folder);
  std::filesystem::remove_all(ScratchFolder());
}

}  // namespace
}  // namespace kx::test
