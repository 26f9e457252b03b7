#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "support/TempDir.h"
#include "platform/rtl/Registry.h"

using namespace kx;
using kx::test::ReadAll;
using kx::test::TempDir;
using kx::test::WriteAll;

namespace {

std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> out;
  for (Integer i = 0; i < list.GetCount(); ++i) out.push_back(list[i]);
  return out;
}

using V = std::vector<std::string>;

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { TRegistry::SetStorePath(dir_ / "cfg/registry.ini"); }
  void TearDown() override { TRegistry::SetStorePath(std::string()); }
  TempDir dir_;
};

}  // namespace

TEST_F(RegistryTest, ValuesKeepTheirOrderAcrossReopen) {
  {
    TRegistry reg;
    EXPECT_FALSE(reg.OpenKey("\\Sitora\\填充库", false));
    ASSERT_TRUE(reg.OpenKey("\\Sitora\\填充库", true));
    reg.WriteString("库乙", "/data/b.ysk");
    reg.WriteString("Alpha", "/data/a.ysk");
    reg.WriteString("zeta", "/data/z.ysk");
    reg.WriteString("ALPHA", "/data/a2.ysk");  // same value, case ignored: keeps its place
  }
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\sitora\\填充库", false));
  TStringList names;
  reg.GetValueNames(names);
  EXPECT_EQ(Lines(names), (V{"库乙", "Alpha", "zeta"}));
  EXPECT_EQ(reg.ReadString("alpha"), "/data/a2.ysk");
  EXPECT_EQ(reg.GetCurrentPath(), "sitora\\填充库");
  EXPECT_TRUE(reg.DeleteValue("库乙"));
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
  EXPECT_TRUE(reg.KeyExists("SoftWare"));
  EXPECT_FALSE(reg.KeyExists("Colors"));
  ASSERT_TRUE(reg.OpenKey("\\SoftWare", false));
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
  reg.WriteString("text", "a=b\\c\nsecond line");
  reg.WriteString("=odd name", "x");
  EXPECT_EQ(reg.ReadInteger("COUNT"), -12);
  EXPECT_TRUE(reg.ReadBool("flag"));
  EXPECT_EQ(reg.ReadString("text"), "a=b\\c\nsecond line");
  EXPECT_EQ(reg.ReadString("=odd name"), "x");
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
  EXPECT_FALSE(locked.OpenKey("\\B", true));
  EXPECT_THROW(locked.WriteString("k", "new"), ERegistryException);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(ReadAll(path), "[HKEY_CURRENT_USER\\A]\nk=sz:keep\n");
}

TEST(Registry, DefaultStorePathFollowsTheEnvironment) {
  TRegistry::SetStorePath(std::string());
  const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
  std::string savedXdg = oldXdg ? oldXdg : "";
  ::unsetenv("KX_SETTINGS_FILE");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(TRegistry::StorePath(), "/xdg/contract-templates/registry.ini");
  ::setenv("KX_SETTINGS_FILE", "/tmp/s.ini", 1);
  EXPECT_EQ(TRegistry::StorePath(), "/tmp/s.ini");
  ::unsetenv("KX_SETTINGS_FILE");
  if (oldXdg) {
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  } else {
    ::unsetenv("XDG_CONFIG_HOME");
  }
}
