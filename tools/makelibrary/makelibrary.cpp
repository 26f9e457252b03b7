// Builds the sample template library of the program folder:
//   makelibrary [FILE]        (default data/ZeDodo.zlk)
// Every contract is written through the editor and its document string, every folder and
// contract becomes a library record, and the library is written by the template library itself.
// The same program always writes the same bytes. The file is replaced only when the new library
// was written completely.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <unistd.h>

#include "ContractWriter.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc > 2) {
    std::fprintf(stderr, "usage: makelibrary [FILE]   (default data/ZeDodo.zlk)\n");
    return 2;
  }
  const std::string target = argc == 2 ? argv[1] : "data/ZeDodo.zlk";
  std::string tempDir;
  try {
    kx::RegisterSystemClasses();
    kx::InitApplication();
    kx::InitPageSetupDefaults();

    // The library is written in a fresh folder beside the target and then renamed into place.
    std::string folder = kx::ExtractFilePath(kx::ExpandFileName(target));
    if (!folder.empty()) kx::ForceDirectories(folder);
    std::string pattern = folder + ".makelibrary-XXXXXX";
    if (!mkdtemp(pattern.data())) throw kx::Exception("Cannot create a folder beside " + target);
    tempDir = pattern;
    const std::string built = tempDir + "/" + kx::LibraryFileName;

    kx::TTemplateLibrary library;
    library.NewLibrary(built);
    kx::Integer contracts = 0;
    for (const kx::TSampleNode& node : kx::BuildSampleLibrary()) {
      library.AppendRecord(kx::Utf8ToAnsi(node.Caption, 936), node.Level, node.IsContract ? 1 : 0,
                           node.Content);
      if (node.IsContract) ++contracts;
    }
    library.SaveLibraryFile();
    // rename() replaces the old file in one step.
    if (std::rename(built.c_str(), target.c_str()) != 0)
      throw kx::Exception("Cannot replace " + target);
    rmdir(tempDir.c_str());
    std::printf("%s: %d records, %d contracts\n", target.c_str(), library.RecordCount(), contracts);
    kx::DoneApplication();
    return 0;
  } catch (const std::exception& e) {
    if (!tempDir.empty()) {
      kx::DeleteFile(tempDir + "/" + kx::LibraryFileName);
      rmdir(tempDir.c_str());
    }
    std::fprintf(stderr, "makelibrary: %s\n", e.what());
    return 1;
  }
}
