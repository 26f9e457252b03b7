#pragma once
// LibreOffice (headless) as an independent reader and writer of the files the program exchanges.
// Each run has its own profile and HOME in the test's folder and a time limit; tests that need
// it skip when soffice is not installed.
#include <cstdlib>
#include <string>

#include "TempDir.h"

namespace kx::test {

inline bool SofficeAvailable() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Runs soffice in Dir with the arguments (a shell fragment); True when it exited with 0.
inline bool Soffice(const TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.Path() + "' && mkdir -p home && HOME='" + dir.Path() +
                              "/home' timeout 240 soffice -env:UserInstallation=file://" +
                              dir.Path() + "/profile --headless " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

}  // namespace kx::test
