// A person's session with the real program on a virtual display, driven by xdotool: open a
// contract, type, make a word bold, replace a word, fill a table cell, insert a table row, preview, export a PDF and an RTF, undo, close; then start the program again and find
// the contract as it was saved. Every step leaves a screenshot; on a failure the screenshots are
// kept beside the test binary and named in the output. With KX_SESSION_SCREENSHOT set, the
// screenshot of the main window is written there (the README's picture).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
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
#include "editor/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::FindProgram;
using test::ReadAll;
using test::TChild;
using test::TempDir;
using test::WaitFor;

const std::string Program = std::string(KX_BINARY_DIR) + "/bin/contract";

struct TRect4 {
  int X = 0, Y = 0, W = 0, H = 0;
};

class MainWindowSession : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool", "xclip", "import"})
      if (FindProgram(tool).empty()) GTEST_SKIP() << tool << " is not installed";
    std::filesystem::copy_file(Program, dir / "contract");
    const std::string data = std::string(KX_SOURCE_DIR) + "/data";
    for (const auto& entry : std::filesystem::directory_iterator(data))
      std::filesystem::copy(entry.path(), dir / entry.path().filename().string(),
                            std::filesystem::copy_options::recursive);
    ::mkdir((dir / "tmp").c_str(), 0700);
    display = std::make_unique<test::TVirtualDisplay>(dir / "xvfb.log");
    ASSERT_FALSE(display->Display().empty()) << ReadAll(dir / "xvfb.log");
  }
  void TearDown() override {
    // What the screen showed when the session failed, while the program still runs.
    if (HasFailure() && program && display) Shot("at-failure");
    program.reset();
    if (display) display->Stop();
    if (HasFailure() && !shots.empty()) {
      const std::string keep = std::string(KX_BINARY_DIR) + "/session-screenshots";
      std::filesystem::create_directories(keep);
      std::string list;
      for (const std::string& s : shots) {
        const std::string to = keep + "/" + std::filesystem::path(s).filename().string();
        std::filesystem::copy_file(s, to, std::filesystem::copy_options::overwrite_existing);
        list += "\n  " + to;
      }
      ADD_FAILURE() << "screenshots of the session's steps:" << list << "\nprogram output:\n"
                    << ReadAll(dir / "program.log");
    }
  }

  std::map<std::string, std::string> Env(const std::map<std::string, std::string>& more) {
    std::map<std::string, std::string> env = more;
    env["DISPLAY"] = display->Display();
    env["QT_QPA_PLATFORM"] = "xcb";
    env["TMPDIR"] = dir / "tmp";
    env["XDG_RUNTIME_DIR"] = dir / "tmp";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    return env;
  }
  // Runs a tool on the display; its standard output.
  std::string Run(const std::vector<std::string>& argv, double seconds = 30) {
    const std::string out = dir / "tool.out";
    std::filesystem::remove(out);
    std::vector<std::string> args = argv;
    args[0] = FindProgram(argv[0].c_str());
    TChild tool(args, Env({}), out);
    int status = 0;
    EXPECT_TRUE(tool.Wait(seconds, status)) << argv[0] << " did not end";
    return ReadAll(out);
  }
  void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  void Keys(const std::vector<std::string>& keys) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "120"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    Run(argv);
    Pause(400);
  }
  void ClickAt(int x, int y, int count = 1) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "--repeat",
         std::to_string(count), "--delay", "80", "1"});
    Pause(600);
  }
  // Text through the clipboard (typing Chinese characters key by key is not reliable under X).
  void Paste(const std::string& text) {
    std::ofstream(dir / "clip.txt", std::ios::binary) << text;
    Run({"xclip", "-selection", "clipboard", "-loops", "1", "-i", dir / "clip.txt"}, 0.5);
    Keys({"ctrl+v"});
  }
  std::string Shot(const std::string& step) {
    const std::string file = dir / (std::to_string(shots.size() + 1) + "-" + step + ".png");
    Run({"import", "-window", "root", file});
    shots.push_back(file);
    return file;
  }

  // The controls of the program's active window, as it reports them.
  std::string ActiveWindow() {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string key, name;
    in >> key >> name;
    return key == "window" ? name : "";
  }
  bool WaitForWindow(const std::string& name, double seconds = 30) {
    return WaitFor(seconds, [&] { return ActiveWindow() == name; });
  }
  // A dialog of the program (any window but the main window) is the active one.
  bool WaitForDialog(double seconds = 30) {
    return WaitFor(seconds, [&] {
      const std::string w = ActiveWindow();
      return !w.empty() && w != "FHTMB";
    });
  }
  TRect4 Control(const std::string& name) {
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::stringstream l(line);
      std::string n;
      TRect4 r;
      if (l >> n >> r.X >> r.Y >> r.W >> r.H && n == name) return r;
    }
    ADD_FAILURE() << "no control " << name << " on " << ActiveWindow() << ":\n" << ReadAll(dir / "map.txt");
    return {};
  }
  void ClickControl(const std::string& name) {
    const TRect4 r = Control(name);
    ClickAt(r.X + r.W / 2, r.Y + r.H / 2);
  }
  // A top-level window of the toolkit (a find dialog, a file dialog, a message box) by its title,
  // given the keyboard (there is no window manager to do it).
  bool FocusWindow(const std::string& title, double seconds = 30) {
    std::string id;
    WaitFor(seconds, [&] {
      id = Run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
      return !id.empty();
    });
    if (id.empty()) return false;
    id = id.substr(0, id.find('\n'));
    Run({"xdotool", "windowfocus", "--sync", id});
    Pause(300);
    return true;
  }
  // A file dialog: the name typed (pasted), the file type chosen by its place in the list.
  void AnswerFileDialog(const std::string& title, const std::string& file, int typeIndex) {
    ASSERT_TRUE(FocusWindow(title)) << title;
    Keys({"ctrl+a"});
    Paste(file);
    if (typeIndex > 1) {
      // From the name box the file-type list is the next stop.
      Keys({"Tab"});
      Keys({"Home"});
      std::vector<std::string> downs(size_t(typeIndex - 1), "Down");
      Keys(downs);
      Keys({"shift+Tab"});
    }
    Keys({"Return"});
  }
  // Chooses an item of a menu of the menu bar by its place among the enabled items.
  void ChooseMenu(const std::string& menu, int enabledIndex) {
    FocusWindow("合同模板");
    ClickControl(menu);
    std::vector<std::string> downs(size_t(enabledIndex), "Down");
    Keys(downs);
    Shot(menu);
    Keys({"Return"});
  }

  // Starts the program and opens a contract: the tree's first node (a folder), then the next
  // one, the contract.
  void StartAndOpenTheFirstContract() {
    program = std::make_unique<TChild>(std::vector<std::string>{dir / "contract"},
                                       Env({{"KX_CONTROL_MAP", dir / "map.txt"}}), dir / "program.log");
    ASSERT_TRUE(WaitForWindow("FHTMB", 60)) << ReadAll(dir / "program.log");
    Pause(1500);
    const TRect4 tree = Control("TreeMB");
    ClickAt(tree.X + 40, tree.Y + 8);
    Keys({"Down"});
    Pause(800);
  }

  TempDir dir;
  std::unique_ptr<test::TVirtualDisplay> display;
  std::unique_ptr<TChild> program;
  std::vector<std::string> shots;
};

// The items' texts of node 1's contract as stored in the library of the program folder, with the
// texts of its tables' cells, and the names of the bold runs.
struct TStoredContract {
  std::vector<std::string> Texts, BoldTexts, Cells;
  std::vector<Integer> TableRows;
};

TStoredContract ReadStoredContract(const std::string& libraryFile) {
  TStoredContract c;
  InitApplication();
  RegisterSystemClasses();
  InitPageSetupDefaults();
  {
    TTemplateLibrary lib;
    lib.LoadLibraryFile(libraryFile);
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 800, 600);
    editor.HandleNeeded();
    editor.LoadFromString(GetRecordContent(lib.GetRecord(1)));
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const std::string text = WideToUtf8(editor.GetValue()->GetItemTextW(i));
      c.Texts.push_back(text);
      const Integer style = editor.GetItemStyle(i);
      if (style >= 0 && (sheet.kxTextFormats.GetItem(style)->DocuFormat & fsBold)) c.BoldTexts.push_back(text);
      if (auto* t = dynamic_cast<TInForm*>(editor.GetItem(i))) {
        c.TableRows.push_back(t->RowCount());
        for (Integer r = 0; r < t->RowCount(); ++r)
          for (Integer col = 0; col < t->ColCount(); ++col) {
            AnsiString cell;
            editor.GetCellText(TTableNo(Integer(c.TableRows.size()) - 1), TColNo(col), TRowNo(r), cell);
            if (!cell.empty()) c.Cells.push_back(AnsiToUtf8(cell, 936));
          }
      }
    }
  }
  InitPageSetupDefaults();
  DoneApplication();
  return c;
}

bool Contains(const std::vector<std::string>& list, const std::string& what) {
  for (const std::string& s : list)
    if (s.find(what) != std::string::npos) return true;
  return false;
}

TEST_F(MainWindowSession, APersonEditsAContractAndFindsItAsSavedAfterARestart) {
  const TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_TRUE(Contains(before.Texts, "诚实信用的原则"));
  ASSERT_GE(before.TableRows.size(), 2u);

  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  Shot("opened");

  // Type at the start of the paragraph under the first table, then make the word bold.
  const TRect4 rich = Control("Rich");
  ClickAt(rich.X + 8, rich.Y + 333);
  Keys({"Home"});
  Run({"xdotool", "type", "--delay", "150", "Hello "});
  Pause(500);
  Shot("typed");
  // The word is selected with the keyboard: a double click's timing is not dependable on a
  // loaded machine.
  Keys({"Home", "shift+Right", "shift+Right", "shift+Right", "shift+Right", "shift+Right"});
  ClickControl("BtnBold");
  Shot("bold");

  // Replace a word of the text ("全部替换", then the count's message is confirmed).
  Keys({"ctrl+r"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"ctrl+a"});
  Paste("诚实信用");
  Keys({"Tab", "Tab"});
  Paste("诚信");
  Keys({"Tab", "Tab", "space"});
  Pause(800);
  Shot("replaced");
  // The count's message box may come late on a loaded machine: the key goes to it.
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("替换"));
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));

  // Fill a cell of the second table: the caret goes into it with a click.
  ClickAt(rich.X + 90, rich.Y + 441);
  Run({"xdotool", "type", "--delay", "150", "A12"});
  Pause(500);
  Shot("cell-filled");

  // Insert rows at the cell.
  ClickControl("BtnInsertRow");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Shot("insert-row-dialog");
  ClickControl(":确定");  // the defaults: two rows above the cell
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  Shot("row-inserted");

  // Export a PDF and an RTF ("文件" > "导出文件"), each confirmed by "导出文件结束".
  const std::string pdf = dir / "export.PDF", rtf = dir / "export.rtf";
  ChooseMenu("mFile", 2);
  AnswerFileDialog("导出文件", pdf, 6);
  ASSERT_TRUE(FocusWindow("信息", 120));
  Shot("pdf-exported");
  Keys({"Return"});
  ChooseMenu("mFile", 2);
  AnswerFileDialog("导出文件", rtf, 1);
  ASSERT_TRUE(FocusWindow("信息", 120));
  Keys({"Return"});
  EXPECT_EQ(ReadAll(pdf).substr(0, 5), "%PDF-");
  EXPECT_EQ(ReadAll(rtf).substr(0, 5), "{\\rtf");
  EXPECT_NE(ReadAll(rtf).find("Hello"), std::string::npos);

  // Undo the inserted rows.
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickControl("BtnUndo");
  Shot("undone");
  if (const char* keep = std::getenv("KX_SESSION_SCREENSHOT"))
    std::filesystem::copy_file(shots.back(), keep, std::filesystem::copy_options::overwrite_existing);

  // Preview, then back.
  ClickControl("BtnPrintPreview");
  const bool previewShown = WaitForWindow("FPreviewNew", 60);
  Shot("preview");
  ASSERT_TRUE(previewShown) << ActiveWindow();
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickAt(rich.X + 400, rich.Y + 333);  // the keyboard goes to the editor again

  // Close through "文件" > "退出" (the last item).
  FocusWindow("合同模板");
  ClickControl("mFile");
  Keys({"Up", "Return"});
  int status = 0;
  ASSERT_TRUE(program->Wait(60, status)) << "the program did not close";

  // Start again: the contract opens as it was saved.
  const std::string report = dir / "report.txt";
  program = std::make_unique<TChild>(std::vector<std::string>{dir / "contract"},
                                     Env({{"KX_SELFCHECK_REPORT", report}}), dir / "program.log");
  ASSERT_TRUE(program->Wait(120, status)) << "the second start did not end";
  const std::string shown = ReadAll(report);
  EXPECT_NE(shown.find("editor-text Hello"), std::string::npos) << shown;

  const TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, "Hello"));
  EXPECT_TRUE(Contains(after.BoldTexts, "Hello"));
  EXPECT_TRUE(Contains(after.Cells, "A12"));
  EXPECT_TRUE(Contains(after.Texts, "诚信的原则"));
  EXPECT_FALSE(Contains(after.Texts, "诚实信用"));
  EXPECT_EQ(after.TableRows, before.TableRows);  // the inserted rows were undone
}

// The find dialog offers the search options of the standard dialog: with "区分大小写" ticked the
// search for "Hello" passes over "hello" and finds "Hello", and the next search finds nothing.
TEST_F(MainWindowSession, TheFindDialogMatchesCaseWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  const TRect4 rich = Control("Rich");
  ClickAt(rich.X + 8, rich.Y + 333);
  Keys({"Home"});
  Run({"xdotool", "type", "--delay", "150", "hello Hello "});
  Keys({"ctrl+Home"});

  auto notFoundShown = [&] {
    Pause(1500);
    return !Run({"xdotool", "search", "--onlyvisible", "--name", "^信息$"}).empty();
  };
  Keys({"ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"Tab", "Tab", "Tab", "space"});  // past "查找下一个" and "全字匹配" to "区分大小写"
  Keys({"shift+Tab", "shift+Tab", "shift+Tab"});
  Run({"xdotool", "type", "--delay", "150", "Hello"});
  Shot("find-options");
  Keys({"Return"});
  EXPECT_FALSE(notFoundShown());  // "Hello", after "hello"
  Shot("found");
  Keys({"Return"});
  EXPECT_TRUE(notFoundShown());  // no further "Hello"
  Shot("not-found");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("查找"));
  Keys({"Escape"});
}

}  // namespace
}  // namespace kx
