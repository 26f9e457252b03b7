// Fuzz entry point of the INI reader (the settings and the translation file): the bytes read as
// a GBK file and as UTF-8 text, every section and key read back, a key written and read again.
// Only a wrong read-back is a finding besides crashes and sanitizer reports.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>

#include "support/FuzzMutate.h"
#include "support/TempDir.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"

namespace {

void Exercise(kx::TMemIniFile& ini) {
  using namespace kx;
  TStringList sections, keys, values;
  ini.ReadSections(sections);
  for (Integer i = 0; i < sections.GetCount(); ++i) {
    ini.ReadSection(sections[i], keys);
    ini.ReadSectionValues(sections[i], values);
    for (Integer k = 0; k < keys.GetCount(); ++k) {
      ini.ReadString(sections[i], keys[k], "");
      ini.ReadInteger(sections[i], keys[k], 0);
      ini.ReadBool(sections[i], keys[k], false);
    }
  }
  std::string section = sections.GetCount() ? sections[0] : "Translations";
  ini.WriteString(section, "BtnOK.caption", "fuzz value");
  if (ini.ReadString(section, "BtnOK.caption", "") != "fuzz value")
    throw std::logic_error("a written key reads back differently");
  ini.DeleteKey(section, "BtnOK.caption");
  ini.GetText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("kx-ini-fuzz-" + std::to_string(::getpid()) + ".ini")).string();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  test::WriteAll(path, bytes);
  {
    TMemIniFile ini(path);
    Exercise(ini);
  }
  std::filesystem::remove(path);
  TMemIniFile text("");
  text.SetText(bytes);
  Exercise(text);
  return 0;
}

namespace kx {
namespace {

TEST(IniFileFuzz, MutatedFilesNeverCrashTheReader) {
  std::vector<std::string> seeds = {
      Utf8ToAnsi("; editor texts\r\n[Translations]\r\nBtnOK.caption=确定\r\nListCellType.items =文本;复选框\r\n"
                 "  BtnCancel.caption  =  \"取消\"  \r\n\r\n[Numbers]\r\nhex=0x1F\r\nneg=-7\r\n"),
      "[a]\nk=v\n[b]\r\nx = 'y'\n;c=d\n"};
  test::RunFuzzMutations(seeds, 3000, test::FuzzTarget(&LLVMFuzzerTestOneInput));
  test::RunFuzzCorpus("ini_file", test::FuzzTarget(&LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx
