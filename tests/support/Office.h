#pragma once
// LibreOffice (headless) as an independent reader and writer of the files the program exchanges.
// Each run has its own profile and HOME in the test's folder and a time limit; tests that need
// it skip when soffice is not installed.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TempDir.h"

namespace kx::test {

inline bool SofficeAvailable() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Runs soffice in Dir with the arguments (a shell fragment); True when it exited with 0.
// The profile made at the first run records a version above any release: a profile without it
// makes soffice check its drawing at every start (seconds of processor time, far more than a
// small conversion), as the program's converter knows too.
inline bool Soffice(const TempDir& dir, const std::string& args) {
  const std::string settings = dir / "profile/user/registrymodifications.xcu";
  if (!std::filesystem::exists(settings)) {
    std::filesystem::create_directories(dir / "profile/user");
    WriteAll(settings,
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\">\n"
             "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
             "oor:op=\"fuse\"><value>99.9</value></prop></item>\n"
             "</oor:items>\n");
  }
  const std::string command = "cd '" + dir.Path() + "' && mkdir -p home && HOME='" + dir.Path() +
                              "/home' timeout 240 soffice -env:UserInstallation=file://" +
                              dir.Path() + "/profile --headless " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace kx::test
