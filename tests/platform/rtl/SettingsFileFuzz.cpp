// Fuzz entry point of the settings store's file (registry.ini): the bytes are the store, every
// key below both roots is walked and each value read as text, integer and flag; then a value is
// written. Only ERegistryException is expected of a read. The write must lose nothing: every
// value that read before it reads the same after it, and the written value reads back.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/rtl/Registry.h"
#include "support/FuzzMutate.h"

namespace {

using Snapshot = std::map<std::string, std::string>;

// Every key reached from the root (to a bounded depth), with each value as read as text and as an
// integer. Each level has a registry object of its own, open on its key while the keys below are
// walked. A full walk also reads values as a flag (the integer's answer, or its refusal) and asks
// whether they exist: in each key the first value of each kind (text, integer, a number that does
// not read), as the answers of a kind follow from the same lines; a walk made only to compare
// (after a write) reads what it compares.
void Walk(kx::HKEY root, const std::string& path, int depth, bool full, Snapshot& out) {
  using namespace kx;
  TRegistry reg;
  reg.SetRootKey(root);
  if (!reg.OpenKey(path.empty() ? "\\" : path, false)) return;
  TStringList names, keys;
  reg.GetValueNames(names);
  bool kindChecked[3] = {false, false, false};
  for (Integer i = 0; i < names.GetCount(); ++i) {
    const std::string name = names[i];
    std::string seen;
    bool isText = false;
    try {
      seen += "s:" + reg.ReadString(name);
      isText = true;
    } catch (const ERegistryException&) {
    }
    bool isInteger = false;
    Integer n = 0;
    try {
      n = reg.ReadInteger(name);
      isInteger = true;
      seen += " i:" + std::to_string(n);
    } catch (const ERegistryException&) {
    }
    const int kind = isText ? 0 : isInteger ? 1 : 2;
    if (full && !kindChecked[kind]) {
      kindChecked[kind] = true;
      bool isFlag = false, flag = false;
      try {
        flag = reg.ReadBool(name);
        isFlag = true;
      } catch (const ERegistryException&) {
      }
      if (isFlag != isInteger || (isFlag && flag != (n != 0)))
        throw std::logic_error("a value reads as a flag unlike as an integer");
      if (!reg.ValueExists(name)) throw std::logic_error("a listed value does not exist");
    }
    // Names compare ignoring case: the first of equal names is the one read.
    out.emplace(path + "=" + name, seen);
  }
  if (depth == 0) return;
  reg.GetKeyNames(keys);
  for (Integer i = 0; i < keys.GetCount(); ++i) Walk(root, path + "\\" + keys[i], depth - 1, full, out);
}

Snapshot Read(kx::HKEY root, bool full) {
  Snapshot s;
  Walk(root, "", 4, full, s);
  return s;
}

}  // namespace

extern "C" int SettingsFileFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  // The store lives in memory where the system offers a memory file system: each input writes
  // it three times, and a write waits for the disk (the store syncs what it writes) otherwise.
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::is_directory("/dev/shm", ec)
                                          ? std::filesystem::path("/dev/shm")
                                          : std::filesystem::temp_directory_path();
    return (dir / ("kx-settings-fuzz-" + std::to_string(::getpid()) + ".ini")).string();
  }();
  {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, data, size) != ssize_t(size) || ::close(fd) != 0)
      throw std::runtime_error("the store could not be written");
  }
  TRegistry::SetStorePath(path);
  const Snapshot user = Read(HKEY_CURRENT_USER, true), machine = Read(HKEY_LOCAL_MACHINE, true);
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey("\\Sitora\\fuzz", true)) throw std::logic_error("a key could not be made");
    reg.WriteString("written", "fuzz\\value\r\n");
    if (reg.ReadString("written") != "fuzz\\value\r\n") throw std::logic_error("a written value reads back differently");
    reg.DeleteValue("written");
  }
  Snapshot after = Read(HKEY_CURRENT_USER, false);
  for (const auto& [name, seen] : user) {
    auto it = after.find(name);
    if (it == after.end() || it->second != seen) throw std::logic_error("a write lost or changed " + name);
  }
  if (Read(HKEY_LOCAL_MACHINE, false) != machine) throw std::logic_error("a write changed the other root");
  TRegistry::SetStorePath(std::string());
  std::filesystem::remove(path);
  return 0;
}

namespace kx {
namespace {

TEST(SettingsFileFuzz, MutatedStoresNeverCrashOrLoseValues) {
  std::vector<std::string> seeds = {
      "[HKEY_CURRENT_USER\\Sitora\\填充库]\nname=sz:/tmp/a.ysk\ncount=dword:5\nflag=dword:1\n\n"
      "[HKEY_CURRENT_USER\\Sitora\\填充库\\sub]\nesc\\=aped=sz:two\\nlines\\\\\n\n"
      "[HKEY_LOCAL_MACHINE\\Software]\n\\[x=sz:y\n\n",
      "[HKEY_CURRENT_USER]\r\nroot=sz:v\r\n[HKEY_CURRENT_USER\\a\\b]\r\nx=dword:-7\r\nX=sz:dup\r\n"};
  test::RunFuzzMutations(seeds, 400, test::FuzzTarget(&SettingsFileFuzzOneInput));
  test::RunFuzzCorpus("settings_file", test::FuzzTarget(&SettingsFileFuzzOneInput));
}

}  // namespace
}  // namespace kx
