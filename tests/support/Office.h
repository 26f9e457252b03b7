#pragma once
// LibreOffice (headless) as an independent reader and writer of the files the program exchanges.
// Each run has its own profile and HOME in the test's folder and a time limit; tests that need
// it skip when soffice is not installed.
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace kx::test {

inline bool SofficeAvailable() { return std::system("command -v soffice >/dev/null 2>&1") == 0; }

// Runs soffice in Dir with the arguments (a shell fragment); True when it exited with 0. A run
// past its time is ended, and killed if it stays (its launcher can hang on a crashed office).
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
                              "/home' timeout -k 10 240 soffice -env:UserInstallation=file://" +
                              dir.Path() + "/profile --headless " + args + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Whether LibreOffice and unzip are there to read a file into an OpenDocument text.
inline bool CanAskLibreOffice() {
  return SofficeAvailable() && std::system("command -v unzip >/dev/null 2>&1") == 0;
}

// LibreOffice's reading of an RTF file: the content of the OpenDocument text it makes of it.
inline std::string LibreOfficeContent(const TempDir& dir, const std::string& rtf) {
  WriteAll(dir / "doc.rtf", rtf);
  if (!Soffice(dir, "--convert-to odt doc.rtf")) return std::string();
  if (std::system(("cd '" + dir.Path() + "' && unzip -o -q doc.odt content.xml").c_str()) != 0) return std::string();
  return ReadAll(dir / "content.xml");
}

// The sizes of the frames of an OpenDocument text's content, in pixels at 96 an inch.
inline std::vector<std::pair<double, double>> FrameSizes(const std::string& xml) {
  const std::regex frame("<draw:frame[^>]*svg:width=\"([0-9.]+)(in|cm)\"[^>]*svg:height=\"([0-9.]+)(in|cm)\"");
  std::vector<std::pair<double, double>> sizes;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), frame); it != std::sregex_iterator(); ++it) {
    const double f = (*it)[2] == "cm" ? 96 / 2.54 : 96;
    sizes.push_back({std::stod((*it)[1]) * f, std::stod((*it)[3]) * f});
  }
  return sizes;
}

}  // namespace kx::test
