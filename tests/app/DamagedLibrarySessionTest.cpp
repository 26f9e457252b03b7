// A person's sessions with a template library in trouble, with the real program on a virtual
// display. A damaged library: the load tells what the close will do; the contract before the
// damaged record is opened and edited; the window is closed as a window manager closes it; the
// library keeps the edit, and the damaged record and the records after it byte for byte; a
// second start finds the edit there and takes another one. A library that cannot be written:
// the close asks why and what to do, and the window stays open with the edit when the person
// goes back, until a close can write it. An
// edit reaches the disk when the person opens another contract, so that a kill loses nothing.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <sstream>

#include "../support/Session.h"
#include "StoredContract.h"
#include "editor/exchange/DocString.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

using test::Contains;
using test::ReadAll;
using test::ReadStoredContract;
using test::TProgramSession;
using test::WriteAll;

class DamagedLibrarySession : public TProgramSession {
 protected:
  // The program's top-level windows with a title, smallest first (a message box before the
  // main window).
  std::vector<std::string> WindowsTitled(const std::string& title) {
    std::vector<std::pair<long, std::string>> found;
    std::stringstream ids(Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}));
    for (std::string id; ids >> id;) {
      std::stringstream shell(Run({"xdotool", "getwindowgeometry", "--shell", id}));
      long width = 0, height = 0;
      for (std::string line; std::getline(shell, line);) {
        if (line.rfind("WIDTH=", 0) == 0) width = std::stol(line.substr(6));
        if (line.rfind("HEIGHT=", 0) == 0) height = std::stol(line.substr(7));
      }
      found.emplace_back(width * height, id);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (const auto& f : found) out.push_back(f.second);
    return out;
  }
  // Waits until a message box shows over the main window (both titled "合同模板"); the two
  // windows, the message box first. A program that ended (could not start, or closed after all)
  // ends the wait at once.
  std::vector<std::string> WaitForTheMessageOverTheWindow() {
    std::vector<std::string> windows;
    test::WaitFor(StepLimit, [&] {
      return !ProgramRunning() || (windows = WindowsTitled("合同模板")).size() == 2;
    });
    return windows;
  }
  // Starts the program on the library of the program folder. Its load reports the damage in a
  // message box over the main window (both titled "合同模板"), which is confirmed; the tree then
  // shows the nodes before the damaged record, and nothing is open.
  void StartOnTheDamagedLibrary(const std::string& step) {
    std::filesystem::remove(dir / "map.txt");
    program = std::make_unique<test::TChild>(std::vector<std::string>{dir / "contract"},
                                             Env({{"KX_CONTROL_MAP", dir / "map.txt"}}),
                                             dir / "program.log");
    const std::vector<std::string> windows = WaitForTheMessageOverTheWindow();
    ASSERT_EQ(windows.size(), 2u) << ReadAll(dir / "program.log");
    WaitForStillScreen();
    Shot(step + "-message");
    Run({"xdotool", "windowfocus", "--sync", windows[0]});
    Keys({"Return"});
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ReadAll(dir / "program.log");
    ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return WindowsTitled("合同模板").size() == 1; }));
  }
  // Opens the first contract: the tree's first node (its folder) is clicked, opened with the
  // right arrow, and the contract under it chosen with the down arrow.
  void OpenTheFirstContract() {
    const test::TScreenRect tree = Control("TreeMB");
    ClickAt(tree.X + 40, tree.Y + 8);
    Keys({"Right", "Down"});
    ASSERT_TRUE(WaitForMap("\nRich ")) << ReadAll(dir / "map.txt");
    Settle();
  }
  // Types a word at the start of the contract's title: a click left of the centred title line,
  // then Home.
  void TypeAtTheStart(const std::string& word) {
    const test::TScreenRect rich = Control("Rich");
    ClickAt(rich.X + 40, rich.Y + 25);
    Keys({"Home"});
    Type(word);
  }
  // Starts the program on the sample library and types "Kept " into the contract it opened.
  void StartAndTypeKept() {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_TRUE(WaitForMap("\nfocus Rich\n"));
    Type("Kept ");
    Settle();
  }
  // Closes the main window as a window manager does (WM_DELETE_WINDOW); the program ends
  // without a fault.
  void CloseLikeAWindowManager() {
    const std::vector<std::string> windows = WindowsTitled("合同模板");
    ASSERT_EQ(windows.size(), 1u);
    Run({"python3", std::string(KX_SOURCE_DIR) + "/tests/support/wm_close.py", windows[0]});
    int status = -1;
    ASSERT_TRUE(program->Wait(StepLimit, status)) << "the program did not close";
    EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
    program.reset();
  }
};

TEST_F(DamagedLibrarySession, EditsBeforeADamagedRecordSurviveTheCloseAndTheRestart) {
  if (test::FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  // The sample library with a damaged record after its first contract (node 1): the record's
  // content breaks off before its end marker.
  const std::string sample = ReadAll(dir / "ZeDodo.zlk");
  const size_t third = sample.find("nqxV3", sample.find("nqxV3", 5) + 5);
  ASSERT_NE(third, std::string::npos);
  const std::string damaged = "nqxV3" + Utf8ToAnsi("损坏的合同", 936) + "nolev1;1noinfntext" +
                              std::string("\x78\x9c\0\x01 broken\r\n", 13);
  const std::string rest = sample.substr(third);
  WriteAll(dir / "ZeDodo.zlk", sample.substr(0, third) + damaged + rest);
  WriteAll(dir / "ZeDodo.mbb", sample);  // the last good backup

  ASSERT_NO_FATAL_FAILURE(StartOnTheDamagedLibrary("first-start"));
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstContract());
  TypeAtTheStart("Hello ");
  Shot("edited");
  ASSERT_NO_FATAL_FAILURE(CloseLikeAWindowManager());

  std::string written = ReadAll(dir / "ZeDodo.zlk");
  EXPECT_NE(written.find(damaged + rest), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), sample);
  EXPECT_TRUE(Contains(ReadStoredContract(dir / "ZeDodo.zlk").Texts, "Hello"));

  // The second start: the edit is there, and another one joins it.
  ASSERT_NO_FATAL_FAILURE(StartOnTheDamagedLibrary("second-start"));
  ASSERT_NO_FATAL_FAILURE(OpenTheFirstContract());
  Shot("reopened");
  TypeAtTheStart("World ");
  Shot("edited-again");
  ASSERT_NO_FATAL_FAILURE(CloseLikeAWindowManager());

  written = ReadAll(dir / "ZeDodo.zlk");
  EXPECT_NE(written.find(damaged + rest), std::string::npos);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), sample);
  EXPECT_TRUE(Contains(ReadStoredContract(dir / "ZeDodo.zlk").Texts, "World Hello"));
}

// A library cut after its first contract, the last good backup beside it. Cut right after the
// record's end marker: the load says the file was cut, then opens the first contract as a sound
// library does, and the close keeps the backup. The file the close wrote ends with its CR LF, as
// one cut after a record's CR LF does, which reads as a sound library with fewer contracts than
// the backup: the next close that writes an edit sets the old backup aside under a name of its
// own, says so, and the backup follows the library from then on.
TEST_F(DamagedLibrarySession, ALibraryCutAfterAContractOpensAndItsBackupIsSetAsideOnce) {
  if (test::FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string sample = ReadAll(dir / "ZeDodo.zlk");
  const size_t third = sample.find("nqxV3", sample.find("nqxV3", 5) + 5);
  ASSERT_NE(third, std::string::npos);
  const std::string kept = sample.substr(0, third);  // a folder and its first contract
  ASSERT_EQ(kept.substr(kept.size() - 7), "nsetu\r\n");
  WriteAll(dir / "ZeDodo.zlk", kept.substr(0, kept.size() - 2));
  WriteAll(dir / "ZeDodo.mbb", sample);

  ASSERT_NO_FATAL_FAILURE(StartOnTheDamagedLibrary("cut"));
  ASSERT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  Shot("cut-opened");
  ASSERT_NO_FATAL_FAILURE(CloseLikeAWindowManager());
  EXPECT_EQ(ReadAll(dir / "ZeDodo.zlk"), kept);
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), sample);

  ASSERT_NO_FATAL_FAILURE(StartAndTypeKept());
  Shot("sound-looking");
  std::vector<std::string> windows = WindowsTitled("合同模板");
  ASSERT_EQ(windows.size(), 1u);
  Run({"python3", std::string(KX_SOURCE_DIR) + "/tests/support/wm_close.py", windows[0]});
  ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
  WaitForStillScreen();
  Shot("backup-set-aside");
  Keys({"Return"});
  int status = -1;
  ASSERT_TRUE(program->Wait(StepLimit, status)) << "the program did not close";
  EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
  program.reset();
  EXPECT_TRUE(Contains(ReadStoredContract(dir / "ZeDodo.zlk").Texts, "Kept"));
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), kept);
  EXPECT_EQ(ReadAll(dir / "ZeDodo(丢失合同前的备份).mbb"), sample);
}

// An edit, then another contract opened in the tree: the library on the disk holds the edit at
// once, so that a kill of the program loses nothing; the backup is the library of the start.
TEST_F(DamagedLibrarySession, AnEditSurvivesAKillOnceAnotherContractIsOpened) {
  const std::string library = dir / "ZeDodo.zlk";
  const std::string sample = ReadAll(library);
  ASSERT_NO_FATAL_FAILURE(StartAndTypeKept());
  // The tree's first node (the folder), then down to its second contract.
  const test::TScreenRect tree = Control("TreeMB");
  ClickAt(tree.X + 40, tree.Y + 8);
  Keys({"Down", "Down"});
  Settle();
  Shot("another-contract");
  ASSERT_TRUE(test::WaitFor(StepLimit, [&] { return ReadAll(library) != sample; }));
  ASSERT_EQ(::kill(program->Pid(), SIGKILL), 0);
  int status = 0;
  ASSERT_TRUE(program->Wait(StepLimit, status));
  EXPECT_TRUE(WIFSIGNALED(status));
  program.reset();
  EXPECT_TRUE(Contains(ReadStoredContract(library).Texts, "Kept"));
  EXPECT_EQ(ReadAll(dir / "ZeDodo.mbb"), sample);
}

// The library file made read-only while the program runs: closing the window as a window
// manager does asks why the library cannot be written and what to do; "返回" (Escape, then the
// button) keeps the window open with the edit, and the file is as it was. Once the file can be
// written again, the next close writes the edit and the program ends.
TEST_F(DamagedLibrarySession, ALibraryThatCannotBeWrittenKeepsTheWindowOpenUntilItCan) {
  if (test::FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string library = dir / "ZeDodo.zlk";
  const std::string sample = ReadAll(library);
  ASSERT_NO_FATAL_FAILURE(StartAndTypeKept());
  ASSERT_EQ(::chmod(library.c_str(), 0444), 0);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    SCOPED_TRACE(attempt);
    std::vector<std::string> windows = WindowsTitled("合同模板");
    ASSERT_EQ(windows.size(), 1u);
    Run({"python3", std::string(KX_SOURCE_DIR) + "/tests/support/wm_close.py", windows[0]});
    // The question over the main window.
    ASSERT_TRUE(FocusWindow("合同模板库无法写入")) << ReadAll(dir / "program.log");
    ASSERT_TRUE(WaitForMap("它是只读文件"));
    Shot("close-asks-" + std::to_string(attempt));
    if (attempt == 1)
      Keys({"Escape"});
    else
      ClickControl(":返回");
    ASSERT_TRUE(WaitForWindow("FHTMB"));
    EXPECT_TRUE(ProgramRunning());
    EXPECT_EQ(ReadAll(library), sample);
  }
  ASSERT_EQ(::chmod(library.c_str(), 0644), 0);
  ASSERT_NO_FATAL_FAILURE(CloseLikeAWindowManager());
  EXPECT_TRUE(Contains(ReadStoredContract(library).Texts, "Kept"));
}

// The first contract's stored form made readable only in part (a text style setting the reader
// does not know): the program opens it, says what was lost, and keeps it read-only, so that a
// typed edit changes nothing and the close leaves the library file byte for byte.
TEST_F(DamagedLibrarySession, AContractReadInPartIsSaidAndATypedEditLeavesItsStoredForm) {
  if (test::FindProgram("python3").empty()) GTEST_SKIP() << "python3 is not installed";
  const std::string library = dir / "ZeDodo.zlk";
  test::OpenStoredContract(library, [&](TCusPageWeaver&, TFormat&, TTemplateLibrary& lib) {
    TDocStringBlock block = ReadDocString(GetRecordContent(lib.GetRecord(1)));
    const std::string property = std::string("\x0a") + "FontHeight";
    const size_t at = block.NativeStream.find(property);
    ASSERT_NE(at, std::string::npos);
    block.NativeStream.replace(at, property.size(), std::string("\x0a") + "FontHeighX");
    lib.ReplaceRecordContent(1, MakeDocString(block.PageSetupText, block.NativeStream));
    lib.SaveLibraryFile();
  });
  const std::string stored = ReadAll(library);

  std::filesystem::remove(dir / "map.txt");
  program = std::make_unique<test::TChild>(std::vector<std::string>{dir / "contract"},
                                           Env({{"KX_CONTROL_MAP", dir / "map.txt"}}),
                                           dir / "program.log");
  ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
  WaitForStillScreen();
  Shot("losses-said");
  Keys({"Return"});
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ReadAll(dir / "program.log");
  TypeAtTheStart("Hello ");
  Shot("typed-read-only");
  ASSERT_NO_FATAL_FAILURE(CloseLikeAWindowManager());
  EXPECT_EQ(ReadAll(library), stored);
}

}  // namespace
}  // namespace kx
