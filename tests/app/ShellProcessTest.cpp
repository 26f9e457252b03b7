// The real program in a program folder of its own, laid out from the sample folder data/: under a
// virtual X display it shows the sample library's tree and the second node's contract in the
// editor, and writes the library back unchanged when it closes; a second start while it runs ends
// at once without a window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/TempDir.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;
using test::FindProgram;
using test::TChild;
using test::WaitFor;

const std::string Program = std::string(KX_BINARY_DIR) + "/bin/contract";

class ShellProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program folder as the run command lays it out: the executable with the sample folder's
    // files (the template library and the translation file) beside it.
    std::filesystem::copy_file(Program, dir / "contract");
    const std::string data = std::string(KX_SOURCE_DIR) + "/data";
    for (const auto& entry : std::filesystem::directory_iterator(data))
      std::filesystem::copy(entry.path(), dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    library = ReadAll(dir / "ZeDodo.zlk");
    ::mkdir((dir / "tmp").c_str(), 0700);
  }
  // The captions of the library's nodes, and the item texts of the second node's contract as
  // the editor reads them.
  void Expected(std::vector<std::string>& captions, std::vector<std::string>& texts) {
    InitApplication();
    RegisterSystemClasses();
    InitPageSetupDefaults();
    {
      TTemplateLibrary lib;
      lib.LoadLibraryFile(dir / "ZeDodo.zlk");
      for (const TLibraryNode& n : lib.Nodes()) captions.push_back(AnsiToUtf8(n.Caption, 936));
      TFormat sheet(nullptr);
      TCusPageWeaver editor(nullptr);
      editor.SetStyle(&sheet);
      editor.SetBounds(0, 0, 600, 400);
      editor.HandleNeeded();
      editor.LoadFromString(GetRecordContent(lib.GetRecord(1)));
      for (Integer i = 0; i < editor.GetItemCount(); ++i)
        texts.push_back(WideToUtf8(editor.GetValue()->GetItemTextW(i)));
    }
    InitPageSetupDefaults();
    DoneApplication();
  }
  // Environment of the program: its own temporary folder, so that its single-instance lock is
  // apart from every other run.
  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = more;
    env["TMPDIR"] = dir / "tmp";
    env["XDG_RUNTIME_DIR"] = dir / "tmp";
    return env;
  }
  std::map<std::string, std::string> ReadReport(const std::string& file,
                                                std::vector<std::string>& nodes,
                                                std::vector<std::string>& texts) {
    std::map<std::string, std::string> report;
    std::stringstream in(ReadAll(file));
    std::string line;
    while (std::getline(in, line)) {
      size_t sp = line.find(' ');
      std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (key == "node")
        nodes.push_back(value);
      else if (key == "editor-text")
        texts.push_back(value);
      else
        report[key] = value;
    }
    return report;
  }

  TempDir dir;
  std::string library;
};

TEST_F(ShellProcessTest, UnderXTheWindowShowsTheTreeAndTheSecondContract) {
  test::TVirtualDisplay display(dir / "xvfb.log");
  if (FindProgram("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed: the display check is skipped";
  ASSERT_FALSE(display.Display().empty()) << ReadAll(dir / "xvfb.log");

  const std::string report = dir / "report.txt";
  TChild program({dir / "contract"},
                 Env({{"DISPLAY", display.Display()}, {"QT_QPA_PLATFORM", "xcb"},
                      {"KX_SELFCHECK_REPORT", report}}),
                 dir / "program.log");
  ASSERT_TRUE(program.Started());
  int status = 0;
  ASSERT_TRUE(program.Wait(120, status)) << ReadAll(dir / "program.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadAll(dir / "program.log");
  display.Stop();

  std::vector<std::string> captions, contract;
  Expected(captions, contract);
  ASSERT_GE(captions.size(), 2u);
  ASSERT_FALSE(contract.empty());
  std::vector<std::string> nodes, texts;
  auto r = ReadReport(report, nodes, texts);
  EXPECT_EQ(r["caption"], "合同模板");
  EXPECT_EQ(r["maximised"], "1");
  EXPECT_EQ(nodes, captions);
  EXPECT_EQ(r["selected"], "1");
  EXPECT_EQ(r["page"], "1");
  EXPECT_EQ(r["editor-showing"], "1");
  EXPECT_EQ(r["editor-caption"], captions[1]);
  EXPECT_EQ(texts, contract);
  EXPECT_EQ(r["screen-grabbed"], "1");
  EXPECT_GT(std::stol(r["screen-ink"].empty() ? "0" : r["screen-ink"]), 0);  // text on screen
  // Nothing was changed: the close left the library as it was and wrote no backup.
  EXPECT_EQ(ReadAll(dir / "ZeDodo.zlk"), library);
  EXPECT_FALSE(std::filesystem::exists(dir / "ZeDodo.mbb"));
}

TEST_F(ShellProcessTest, ASecondStartEndsWithoutAWindow) {
  TChild first({dir / "contract"}, Env({{"QT_QPA_PLATFORM", "offscreen"}}), dir / "first.log");
  ASSERT_TRUE(first.Started());
  // The first process holds the instance once its socket exists.
  const std::string socket = dir / ("tmp/kx-TFHTMB-" + std::to_string(::getuid()) + ".socket");
  ASSERT_TRUE(WaitFor(60, [&] { return std::filesystem::exists(socket) || !first.Running(); }));
  ASSERT_TRUE(first.Running()) << ReadAll(dir / "first.log");

  const std::string report = dir / "second.txt";
  TChild second({dir / "contract"},
                Env({{"QT_QPA_PLATFORM", "offscreen"}, {"KX_SELFCHECK_REPORT", report}}),
                dir / "second.log");
  int status = 0;
  ASSERT_TRUE(second.Wait(60, status)) << ReadAll(dir / "second.log");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_FALSE(std::filesystem::exists(report));  // it made no main window
  EXPECT_TRUE(first.Running());
  first.Stop();
}

}  // namespace
}  // namespace kx
