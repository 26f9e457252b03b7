/*
 * Exercises TRegistry, a tree of keys and typed values kept in a text file, both through its calls
 * and through the bytes of that file. The store path is static, so every handle made in a test
 * works on the same file. Tests write through one handle and then look through a second one,
 * through the same handle after the file changed underneath it, or at the file itself. The last
 * test runs without the fixture, because it checks how the path follows from the environment.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

#include "support/Strings.h"
#include "support/AllocationCount.h"
#include "support/TempDir.h"
#include "platform/rtl/Registry.h"

using namespace kx;
using kx::test::ReadAll;
using kx::test::TempDir;
using kx::test::WriteAll;

namespace {

using test::Lines;

using V = std::vector<std::string>;

// Gives each test a store of its own. The path is reset in TearDown, while dir_ still exists,
// because gtest destroys the fixture only afterwards.
class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { TRegistry::SetStorePath(dir_ / "cfg/registry.ini"); }
  void TearDown() override { TRegistry::SetStorePath(std::string()); }
  TempDir dir_;
};

}  // namespace

TEST_F(RegistryTest, ValuesKeepTheirOrderAcrossReopen) {
  {
    // The inner scope ends this handle before the next one opens, so what is read below has come
    // through the store and not from state in the handle.
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Sitora\\填充库", false));
    ASSERT_TRUE(reg.OpenKey("\\Sitora\\填充库", true));
    reg.WriteString("库乙", "/data/b.ysk");
    reg.WriteString("Alpha", "/data/a.ysk");
    reg.WriteString("zeta", "/data/z.ysk");
    reg.WriteString("ALPHA", "/data/a2.ysk");  // same value, case ignored: keeps its place
  }
  TRegistry reg;
  // Keys are found ignoring case, but GetCurrentPath below gives the spelling passed here, without
  // its leading backslash.
  ASSERT_TRUE(reg.OpenKey("\\sitora\\填充库", false));
  TStringList names;
  reg.GetValueNames(names);
  // Writing ALPHA replaced the data but kept both the place and the first spelling of the name, so
  // three names come back, not four.
  EXPECT_EQ(Lines(names), (V{"库乙", "Alpha", "zeta"}));
  EXPECT_EQ(reg.ReadString("alpha"), "/data/a2.ysk");
  EXPECT_EQ(reg.GetCurrentPath(), "sitora\\填充库");
  EXPECT_TRUE(reg.DeleteValue("库乙"));
  // Deleting a value that is already gone answers false and does not throw.
  EXPECT_FALSE(reg.DeleteValue("库乙"));
  reg.GetValueNames(names);
  EXPECT_EQ(Lines(names), (V{"Alpha", "zeta"}));
}

TEST_F(RegistryTest, KeysPathsAndRoots) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("SoftWare", true));
  ASSERT_TRUE(reg.OpenKey("Colors", true));  // relative to the open key
  EXPECT_EQ(reg.GetCurrentPath(), "SoftWare\\Colors");
  reg.WriteString("0", "FFFFFF");
  reg.CloseKey();
  EXPECT_TRUE(reg.KeyExists("\\software\\colors"));
  // After CloseKey a relative name starts at the root again: SoftWare is found there, while
  // Colors, one level down, is not.
  EXPECT_TRUE(reg.KeyExists("SoftWare"));
  EXPECT_FALSE(reg.KeyExists("Colors"));
  ASSERT_TRUE(reg.OpenKey("\\SoftWare", false));
  // Creates both levels in one call. The listing below holds only direct children, so Other
  // appears in it and Deep does not.
  ASSERT_TRUE(reg.OpenKey("Other\\Deep", true));
  reg.CloseKey();
  reg.OpenKey("SoftWare", false);
  TStringList keys;
  reg.GetKeyNames(keys);
  EXPECT_EQ(Lines(keys), (V{"Colors", "Other"}));

  // The other root does not see these keys.
  reg.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(reg.KeyExists("\\SoftWare"));
  reg.SetRootKey(HKEY_CURRENT_USER);

  // Deleting a key takes its subkeys along, so Deep goes with Other while the sibling Colors
  // stays. A second delete of the same key answers false.
  EXPECT_TRUE(reg.DeleteKey("\\SoftWare\\Other"));
  EXPECT_FALSE(reg.KeyExists("\\SoftWare\\Other\\Deep"));
  EXPECT_TRUE(reg.KeyExists("\\SoftWare\\Colors"));
  EXPECT_FALSE(reg.DeleteKey("\\SoftWare\\Other"));
}

TEST_F(RegistryTest, TypesAndMissingValues) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Test", true));
  reg.WriteInteger("count", -12);
  reg.WriteBool("flag", true);
  // The equals sign, backslash and line break all matter to a line-based name=type:data file, so
  // this text comes back whole only if they are escaped. The next name tests the same for an
  // equals sign at its start.
  reg.WriteString("text", "a=b\\c\nsecond line");
  reg.WriteString("=odd name", "x");
  EXPECT_EQ(reg.ReadInteger("COUNT"), -12);
  EXPECT_TRUE(reg.ReadBool("flag"));
  EXPECT_EQ(reg.ReadString("text"), "a=b\\c\nsecond line");
  EXPECT_EQ(reg.ReadString("=odd name"), "x");
  // A missing value reads as empty text but throws when read as an integer. ValueExists is
  // therefore the way to tell a missing string from an empty one.
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_TRUE(reg.ValueExists("Count"));
  EXPECT_FALSE(reg.ValueExists("missing"));
  try {
    reg.ReadInteger("missing");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Failed to get data for 'missing'");
  }
  try {
    // A value of another type raises its own message, distinct from the missing one. The check
    // holds in both directions: below, the integer is refused as text.
    reg.ReadInteger("text");
    FAIL();
  } catch (const ERegistryException& e) {
    EXPECT_EQ(e.Message, "Invalid data type for 'text'");
  }
  EXPECT_THROW(reg.ReadString("count"), ERegistryException);
}

TEST_F(RegistryTest, StoreFileForm) {
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A", true));
  reg.WriteString("k", "v");
  // The handle is still open here, so a write must have reached the file by the time WriteString
  // returns. The header carries the root and the full key path, and sz marks text.
  EXPECT_EQ(ReadAll(dir_ / "cfg/registry.ini"),
            "[HKEY_CURRENT_USER\\A]\nk=sz:v\n\n");
}

TEST_F(RegistryTest, UnreadableStoreIsNeverWrittenOver) {
  std::string path = dir_ / "locked.ini";
  WriteAll(path, "[HKEY_CURRENT_USER\\A]\nk=sz:keep\n");
  ::chmod(path.c_str(), 0);
  if (::access(path.c_str(), R_OK) == 0) GTEST_SKIP() << "running as root: permissions do not apply";
  TRegistry::SetStorePath(path);
  TRegistry locked;
  // A store that cannot be read must not pass for an empty one: creating a key in it would then
  // replace the values it holds. Both the open and the write have to fail.
  EXPECT_FALSE(locked.OpenKey("\\B", true));
  EXPECT_THROW(locked.WriteString("k", "new"), ERegistryException);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadAll(path), "[HKEY_CURRENT_USER\\A]\nk=sz:keep\n");
}

// The store's file changed behind a handle that has just read it, each time to the same size and
// with its old timestamps put back: in place, renamed over, by another process, by another handle,
// removed. The handle's next call sees the change.
TEST_F(RegistryTest, EveryChangeToTheFileIsSeenByTheNextCall) {
  const std::string path = dir_ / "cfg/registry.ini";
  // Names and values passed in are one character long, so every content has the same size and the
  // size cannot give a change away.
  auto form = [](const std::string& name, const std::string& value) {
    return "[HKEY_CURRENT_USER\\A]\n" + name + "=sz:" + value + "\n\n";
  };
  struct Change {
    const char* how;
    std::function<void(const std::string&)> write;  // writes the given file content
  };
  const std::vector<Change> changes = {
      {"in place", [&](const std::string& text) { WriteAll(path, text); }},
      {"renamed over",
       [&](const std::string& text) {
         // The rename puts a different file under the same path, whereas the other two ways
         // rewrite the existing file.
         WriteAll(path + ".new", text);
         ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
       }},
      {"by another process",
       [&](const std::string& text) {
         WriteAll(path + ".src", text);
         ASSERT_EQ(std::system(("cat '" + path + ".src' > '" + path + "'").c_str()), 0);
       }},
  };
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\A", true));
  char value = 'a';
  for (const auto& change : changes) {
    SCOPED_TRACE(change.how);
    WriteAll(path, form("k", std::string(1, value)));
    // Makes the handle take in the current content, so that a later read would return the old
    // value if the change went unnoticed.
    ASSERT_EQ(reg.ReadString("k"), std::string(1, value));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ++value;
    change.write(form("k", std::string(1, value)));
    // Puts back the access and modification times. The file's change time cannot be set this way
    // and still moves on.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_EQ(reg.ReadString("k"), std::string(1, value));
    // A value renamed: the names listed follow too.
    change.write(form("j", std::string(1, value)));
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    TStringList names;
    reg.GetValueNames(names);
    EXPECT_EQ(Lines(names), V{"j"});
    EXPECT_FALSE(reg.ValueExists("k"));
  }
  // Another handle's write, then the file removed.
  TRegistry other;
  // The loop left the file with j in it, so the key opens without being created. The first handle
  // must then see this one's write.
  ASSERT_TRUE(other.OpenKey("\\A", false));
  other.WriteString("j", "z");
  EXPECT_EQ(reg.ReadString("j"), "z");
  ASSERT_EQ(std::remove(path.c_str()), 0);
  EXPECT_FALSE(reg.ValueExists("j"));
  EXPECT_FALSE(reg.KeyExists("\\A"));
}

// Reading a store that has not changed costs no parse: each read takes a few heap blocks whatever
// the store holds (a parse takes blocks for every value of every key).
TEST_F(RegistryTest, ReadsOfAnUnchangedStoreTakeAFewHeapBlocksARead) {
#ifndef KX_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "heap blocks are counted through the address sanitizer's allocator";
#else
  // Even numbers become integers and odd ones text, so v98 reads as 98 and v1 to v99 in steps of
  // two read as strings.
  std::string text = "[HKEY_CURRENT_USER\\Many]\n";
  for (int i = 0; i < 100; ++i)
    text += "v" + std::to_string(i) + (i % 2 ? "=sz:/data/libraries/library " : "=dword:") +
            std::to_string(i) + "\n";
  WriteAll(dir_ / "many.ini", text);
  TRegistry::SetStorePath(dir_ / "many.ini");
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\Many", false));
  EXPECT_EQ(reg.ReadInteger("v98"), 98);  // the first read parses
  long blocks = 0;
  const int reads = 50;
  {
    test::TAllocationCount count;
    for (int i = 0; i < reads; ++i) {
      const std::string name = "v" + std::to_string(i * 2 + 1);
      EXPECT_EQ(reg.ReadString(name), "/data/libraries/library " + std::to_string(i * 2 + 1));
      EXPECT_TRUE(reg.ValueExists(name));
    }
    blocks = count.Count();
  }
  // The division drops the remainder, so up to 999 blocks pass for 50 rounds. Each round covers
  // two calls as well as the strings the test itself builds.
  EXPECT_LT(blocks / reads, 20) << blocks << " heap blocks for " << reads << " reads";
#endif
}

TEST(Registry, DefaultStorePathFollowsTheEnvironment) {
  TRegistry::SetStorePath(std::string());
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  // Copied at once, because the pointer from getenv may not survive the setenv calls below.
  std::string savedXdg = oldXdg ? oldXdg : "";
  ::unsetenv("KX_SETTINGS_FILE");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(TRegistry::StorePath(), "/xdg/contract-templates/registry.ini");
  ::setenv("KX_SETTINGS_FILE", "/tmp/s.ini", 1);
  // KX_SETTINGS_FILE wins although XDG_CONFIG_HOME is still set. The path also follows a change of
  // the environment between two calls.
  EXPECT_EQ(TRegistry::StorePath(), "/tmp/s.ini");
  ::unsetenv("KX_SETTINGS_FILE");
  // The old pointer is only tested for null here, which tells a variable that was unset from one
  // that was set but empty.
  if (oldXdg) {
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}
