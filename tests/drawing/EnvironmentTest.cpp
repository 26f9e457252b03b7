// The drawing environment: defaults, the environment file, libraries, and damaged files, which
// are deleted, the fields read before the damage keeping their values.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "drawing/Environment.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

class Environments : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDrawTestClasses();
    SetDrawingProgramFolder(dir.Path());
    saved.CopyStored(Environment());
    Environment().CopyStored(TEnvironment(nullptr));
  }
  void TearDown() override { Environment().CopyStored(saved); }

  std::string EnvFile(const TEnvironment& env) {
    TEnvironmentComponent c(nullptr);
    c.SetEnvironment(const_cast<TEnvironment*>(&env));
    c.GetEnvironment()->CopyStored(env);
    TMemoryStream m;
    WriteComponentRes(m, "ENV", &c);
    return m.Bytes();
  }

  TempDir dir;
  TEnvironment saved{nullptr};
};

TEST_F(Environments, FreshStartWithoutAFile) {
  LoadEnvironment();
  TEnvironment& e = Environment();
  EXPECT_EQ(e.Aperture, 8);
  EXPECT_EQ(e.SnapKinds, 0);
  EXPECT_TRUE(e.ConfirmDelete);
  EXPECT_TRUE(e.ReturnToSelect);
  EXPECT_FALSE(e.Ortho);
  EXPECT_EQ(e.UndoLevels, 10);
  EXPECT_EQ(e.RubberBandColor, 255);
  EXPECT_EQ(e.BackgroundColor, 0xFFFFFF);
  EXPECT_EQ(e.LibraryCount, -1);
  EXPECT_EQ(e.Panels[1].Key, "A_Arial");
  EXPECT_EQ(e.Panels[2].Caption, Utf8ToAnsi("图元编辑器"));
  EXPECT_FALSE(e.FlagF);
}

TEST_F(Environments, TheFileLoadsAndLibrariesRegisterOnce) {
  TEnvironment stored(nullptr);
  stored.Aperture = 12;
  stored.Ortho = true;
  stored.SnapKinds = 0x26;
  stored.UndoLevels = 3;
  stored.SetPanelKey(0, "k");
  for (int i = 0; i < 300; ++i) stored.AddLibrary("lib" + std::to_string(i) + ".tyk", i % 2 == 0);
  WriteFileAtomic(EnvironmentFileName(), EnvFile(stored));
  ForceDirectories(SymbolLibraryFolder());
  WriteFileAtomic(SymbolLibraryFolder() + "user3.tyk", "x");
  LoadEnvironment();
  LoadEnvironment();
  TEnvironment& e = Environment();
  EXPECT_EQ(e.Aperture, 12);
  EXPECT_TRUE(e.Ortho);
  EXPECT_EQ(e.SnapKinds, 0x26);
  EXPECT_EQ(e.Panels[0].Key, "k");
  ASSERT_EQ(e.LibraryFiles.size(), 301u);  // more than 256, and user3.tyk once
  EXPECT_TRUE(e.LibraryFlags[298]);
  EXPECT_FALSE(e.LibraryFlags[299]);
  EXPECT_EQ(e.LibraryFiles.back(), SymbolLibraryFolder() + "user3.tyk");
  // The record writes and reads back to the same bytes, also for no libraries.
  EXPECT_EQ(ObjectBytes(&e), [&] {
    TEnvironment again(nullptr);
    TMemoryStream m(ObjectBytes(&e));
    TReader r(m);
    again.ReadData(r);
    return ObjectBytes(&again);
  }());
  for (Integer count : {0, -1}) {
    TEnvironment none(nullptr);
    none.LibraryCount = count;
    TEnvironment back(nullptr);
    back.AddLibrary("old", true);
    TMemoryStream m(ObjectBytes(&none));
    TReader r(m);
    back.ReadData(r);
    EXPECT_TRUE(back.LibraryFiles.empty());
    EXPECT_EQ(m.GetPosition(), m.GetSize());  // nothing follows the panel records
  }
}

// A file that cannot be read is deleted; the fields read before the damage keep their values and
// no library is registered.
TEST_F(Environments, DamagedFilesAreDeletedKeepingWhatWasRead) {
  TEnvironment stored(nullptr);
  stored.Aperture = 20;
  stored.AddLibrary("a.tyk", true);
  std::string good = EnvFile(stored);
  struct Case { std::string bytes; const char* what; Integer aperture; } cases[] = {
      {good.substr(0, good.size() / 2), "cut in the middle", 5},
      {good.substr(0, 10), "cut in the header", 5},
      {"not a resource", "no resource header", 5},
      {std::string(good).replace(good.find("Environment.P"), 13, "Environment.Q"), "an unknown property", 5},
      {std::string(good).replace(good.find("a.tyk") - 1, 1, "\xff"), "a name past the data", 20},
      // UndoLevels 10, PrinterAngleMode 0, then a library count of 16,777,215 for one entry.
      {std::string(good).replace(good.find("\x02\x0a\x02\x00\x02\x01"), 6,
                                 "\x02\x0a\x02\x00\x04\xff\xff\xff\x00"s),
       "a count past its entries", 20},
  };
  for (const Case& c : cases) {
    Environment().Aperture = 5;
    Environment().Ortho = true;
    Environment().LibraryFiles.clear();
    Environment().LibraryCount = -1;
    WriteFileAtomic(EnvironmentFileName(), c.bytes);
    LoadEnvironment();
    EXPECT_EQ(Environment().Aperture, c.aperture) << c.what;
    EXPECT_TRUE(Environment().LibraryFiles.empty()) << c.what;
    // No count is kept that has no entries read for it: the environment writes as small as before.
    EXPECT_EQ(Environment().LibraryCount, -1) << c.what;
    EXPECT_LT(ObjectBytes(&Environment()).size(), 200u) << c.what;
    EXPECT_FALSE(FileExists(EnvironmentFileName())) << c.what;
  }
}

// A program folder named with letters GBK lacks: its libraries are found, registered once and
// stored whole; the stored name reads narrowed ("#" for each lost letter) where it is taken as GBK.
TEST_F(Environments, LibrariesInAFolderNamedBeyondGbkAreFoundAndKeptWhole) {
  SetDrawingProgramFolder(dir.Path() + "/図形ライブラリ😀");
  const std::string folder = SymbolLibraryFolder();
  ForceDirectories(folder + "图元库");
  WriteFileAtomic(folder + "user3.tyk", "x");
  WriteFileAtomic(folder + "图元库/交通图示.tyk", "x");
  LoadEnvironment();
  LoadEnvironment();
  TEnvironment& e = Environment();
  ASSERT_EQ(e.LibraryFiles.size(), 2u);
  EXPECT_EQ(e.LibraryFileName(0), folder + "user3.tyk");
  EXPECT_EQ(e.LibraryFileName(1), folder + "图元库\\交通图示.tyk");
  EXPECT_EQ(e.LibraryFiles[0], Utf8ToAnsi(folder + "user3.tyk"));
  EXPECT_NE(AnsiToUtf8(e.LibraryFiles[0]), folder + "user3.tyk");  // 図 and 😀 narrowed to "#"
  const std::string bytes = ObjectBytes(&e);
  EXPECT_NE(bytes.find(folder + "user3.tyk"), std::string::npos);
  TEnvironment back(nullptr);
  {
    TMemoryStream m(bytes);
    TReader r(m);
    back.ReadData(r);
  }
  EXPECT_EQ(back.LibraryFileName(1), e.LibraryFileName(1));
  EXPECT_EQ(back.LibraryFiles, e.LibraryFiles);
  TEnvironment assigned(nullptr);
  assigned.AddLibrary("a", false);
  assigned.AddLibrary("b", false);
  assigned.Assign(&back);
  EXPECT_EQ(assigned.LibraryFileName(0), folder + "user3.tyk");
  // A name GBK holds is stored as before, and a GBK name set alone leaves no stale whole form.
  TEnvironment plain(nullptr);
  plain.AddLibraryFile("图元库\\a.tyk", true);
  EXPECT_TRUE(plain.LibraryFilesW[0].empty());
  EXPECT_NE(ObjectBytes(&plain).find(Utf8ToAnsi("图元库\\a.tyk")), std::string::npos);
  back.LibraryFiles[1] = "other";
  EXPECT_EQ(back.LibraryFileName(1), "other");
}

TEST_F(Environments, AssignKeepsOrthoPanelsAndTheTargetsLibraryCount) {
  TEnvironment a(nullptr), b(nullptr);
  a.Aperture = 3;
  a.Ortho = true;
  a.SetPanelCaption(0, "x");
  a.AddLibrary("one", true);
  a.AddLibrary("two", true);
  b.AddLibrary("mine", false);
  b.Assign(&a);
  EXPECT_EQ(b.Aperture, 3);
  EXPECT_FALSE(b.Ortho);
  EXPECT_EQ(b.Panels[0].Caption, "");
  EXPECT_EQ(b.LibraryFiles, (std::vector<std::string>{"one"}));
  EXPECT_TRUE(b.LibraryFlags[0]);
  EXPECT_THROW(a.SetPanelVisible(3, true), EListError);
}

}  // namespace
}  // namespace kx::test
