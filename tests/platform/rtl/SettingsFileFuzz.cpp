// Fuzz entry point of the settings store's file (registry.ini): the bytes are the store, every
// key below both roots is walked and each value read as text, integer and flag; then a value is
// written. Only ERegistryException is expected of a read. The write must lose nothing: every
// value that read before it reads the same after it, the written value reads back, and the
// other root gains no key.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/rtl/Registry.h"
#include "platform/rtl/SysUtils.h"
#include "support/FuzzMutate.h"

namespace {

// A value as read in the walk: as text, as an integer, or neither (a number that does not read).
struct Seen {
  enum Kind { Text, Number, Neither } kind = Neither;
  std::string name, text;
  kx::Integer number = 0;
};
// Each key that holds values, by the path it was opened with, and what its values read as.
struct Snapshot {
  std::vector<std::pair<std::string, std::vector<Seen>>> keys;
};

// Every key reached from the root (to a bounded depth), with each value read as text and as an
// integer. Each level has a registry object of its own, open on its key while the keys below are
// walked. In each key the first value of each kind is also read as a flag (the integer's answer,
// or its refusal) and asked whether it exists: the answers of a kind follow from the same lines.
void Walk(kx::HKEY root, const std::string& path, int depth, Snapshot& out) {
  using namespace kx;
  TRegistry reg;
  reg.SetRootKey(root);
  if (!reg.OpenKey(path.empty() ? "\\" : path, false)) return;
  TStringList names, keys;
  reg.GetValueNames(names);
  std::vector<Seen> values;
  bool kindChecked[3] = {false, false, false};
  for (Integer i = 0; i < names.GetCount(); ++i) {
    Seen v;
    v.name = names[i];
    bool isText = false, isInteger = false;
    try {
      v.text = reg.ReadString(v.name);
      isText = true;
    } catch (const ERegistryException&) {
    }
    try {
      v.number = reg.ReadInteger(v.name);
      isInteger = true;
    } catch (const ERegistryException&) {
    }
    if (isText && isInteger) throw std::logic_error("a value reads both as text and as an integer");
    v.kind = isText ? Seen::Text : isInteger ? Seen::Number : Seen::Neither;
    if (!kindChecked[v.kind]) {
      kindChecked[v.kind] = true;
      bool isFlag = false, flag = false;
      try {
        flag = reg.ReadBool(v.name);
        isFlag = true;
      } catch (const ERegistryException&) {
      }
      if (isFlag != isInteger || (isFlag && flag != (v.number != 0)))
        throw std::logic_error("a value reads as a flag unlike as an integer");
      if (!reg.ValueExists(v.name)) throw std::logic_error("a listed value does not exist");
    }
    values.push_back(std::move(v));
  }
  if (!values.empty()) out.keys.emplace_back(path.empty() ? "\\" : path, std::move(values));
  if (depth == 0) return;
  reg.GetKeyNames(keys);
  for (Integer i = 0; i < keys.GetCount(); ++i) Walk(root, path + "\\" + keys[i], depth - 1, out);
}

Snapshot Read(kx::HKEY root) {
  Snapshot s;
  Walk(root, "", 4, s);
  return s;
}

// Every value of the snapshot reads as it did: each is read the way it read before (a value of
// another kind, or gone, then answers otherwise). Names compare ignoring case, and the first of
// equal names is the one read, before as after. Skip names the value the write made and removed.
void Compare(kx::HKEY root, const Snapshot& before, const char* skipKey, const char* skipName) {
  using namespace kx;
  auto lost = [](const std::string& path, const Seen& v) {
    throw std::logic_error("a write lost or changed " + path + "=" + v.name);
  };
  for (const auto& [path, values] : before.keys) {
    TRegistry reg;
    reg.SetRootKey(root);
    if (!reg.OpenKey(path, false)) lost(path, values.front());
    const bool skipped = skipKey && SameText(reg.GetCurrentPath(), skipKey);
    for (const Seen& v : values) {
      if (skipped && SameText(v.name, skipName)) continue;
      switch (v.kind) {
        case Seen::Text:
          try {
            // A missing value reads as empty text: an empty one is also asked whether it exists.
            if (reg.ReadString(v.name) != v.text || (v.text.empty() && !reg.ValueExists(v.name))) lost(path, v);
          } catch (const ERegistryException&) {
            lost(path, v);
          }
          break;
        case Seen::Number:
          try {
            if (reg.ReadInteger(v.name) != v.number) lost(path, v);
          } catch (const ERegistryException&) {
            lost(path, v);
          }
          break;
        case Seen::Neither:
          bool read = false;
          try {
            reg.ReadString(v.name);
            read = true;
          } catch (const ERegistryException&) {
          }
          try {
            reg.ReadInteger(v.name);
            read = true;
          } catch (const ERegistryException&) {
          }
          if (read) lost(path, v);
          break;
      }
    }
  }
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
  const Snapshot user = Read(HKEY_CURRENT_USER), machine = Read(HKEY_LOCAL_MACHINE);
  TRegistry other;
  other.SetRootKey(HKEY_LOCAL_MACHINE);
  const bool otherHadKey = other.KeyExists("\\Sitora\\fuzz");
  {
    TRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey("\\Sitora\\fuzz", true)) throw std::logic_error("a key could not be made");
    reg.WriteString("written", "fuzz\\value\r\n");
    if (reg.ReadString("written") != "fuzz\\value\r\n") throw std::logic_error("a written value reads back differently");
    reg.DeleteValue("written");
  }
  Compare(HKEY_CURRENT_USER, user, "Sitora\\fuzz", "written");
  Compare(HKEY_LOCAL_MACHINE, machine, nullptr, nullptr);
  if (other.KeyExists("\\Sitora\\fuzz") != otherHadKey) throw std::logic_error("a write changed the other root");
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
