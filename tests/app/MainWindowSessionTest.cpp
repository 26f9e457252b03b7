// A person's session with the real program on a virtual display, driven by xdotool: open a
// contract, type, make a word bold, replace a word, fill a table cell, insert a table row, preview, export a PDF and an RTF, undo, close; then start the program again and find
// the contract as it was saved. Every step leaves a screenshot; on a failure the screenshots are
// kept beside the test binary and named in the output. With KX_SESSION_SCREENSHOT set, the
// screenshot of the main window is written there (the README's picture).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/ChildProcess.h"
#include "../support/FillLibraryFixture.h"
#include "../support/TempDir.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/model/ControlItems.h"
#include "document/model/PictureItems.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "drawing/DrawDocument.h"
#include "drawing/library/ImageLibrary.h"
#include "drawing/view/KxCAD.h"
#include "editor/control/PageWeaver.h"
#include "figures/Rect.h"
#include "platform/classes/Filer.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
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

// Places in the sample library's first contract, in the editor's client area: the page's left
// and top margins (25 mm), the paragraph under the first table, and the first goods row of the
// second table once the word typed into that paragraph has given it a line more.
constexpr int kPageLeft = 94, kPageTop = 94, kUnderFirstTable = 427, kFirstGoodsRow = 570;

struct TRect4 {
  int X = 0, Y = 0, W = 0, H = 0;
};

// Where a colour shows on a screenshot (a 24-bit BMP): the box around its pixels and their count.
struct TColourSpot {
  TRect4 Box;
  Integer Count = 0;
  Integer CenterX() const { return Box.X + Box.W / 2; }
  Integer CenterY() const { return Box.Y + Box.H / 2; }
};

TColourSpot FindColour(const std::string& bmpFile, uint32_t rgb) {
  TBitmap shot;
  shot.LoadFromFile(bmpFile);
  Integer left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  TColourSpot spot;
  for (Integer y = 0; y < shot.GetHeight(); ++y) {
    const uint32_t* row = shot.ScanLine(y);
    for (Integer x = 0; x < shot.GetWidth(); ++x)
      if ((row[x] & 0xFFFFFFu) == rgb) {
        ++spot.Count;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  }
  if (spot.Count > 0) spot.Box = {left, top, right - left + 1, bottom - top + 1};
  return spot;
}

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
  // A screenshot of the step, searched for the pixels of one colour (0xRRGGBB).
  TColourSpot ShotColour(const std::string& step, uint32_t rgb) {
    Shot(step);
    const std::string bmp = dir / "probe.bmp";
    Run({"import", "-window", "root", "BMP3:" + bmp});
    return FindColour(bmp, rgb);
  }
  // The left button pressed at one point, moved in steps and released at another.
  void DragFromTo(int x1, int y1, int x2, int y2) {
    Run({"xdotool", "mousemove", std::to_string(x1), std::to_string(y1)});
    Pause(400);
    Run({"xdotool", "mousedown", "1"});
    Pause(300);
    for (int k = 1; k <= 4; ++k) {
      Run({"xdotool", "mousemove", std::to_string(x1 + (x2 - x1) * k / 4), std::to_string(y1 + (y2 - y1) * k / 4)});
      Pause(200);
    }
    Run({"xdotool", "mouseup", "1"});
    Pause(1000);
  }
  void RightClickAt(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "click", "3"});
    Pause(800);
  }
  void StartProgram() {
    // The map of an earlier run of the program would answer for this one until it writes its own.
    std::filesystem::remove(dir / "map.txt");
    program = std::make_unique<TChild>(std::vector<std::string>{dir / "contract"},
                                       Env({{"KX_CONTROL_MAP", dir / "map.txt"}}), dir / "program.log");
    ASSERT_TRUE(WaitForWindow("FHTMB", 60)) << ReadAll(dir / "program.log");
    // The editor and the tool bars come up once the library's first selection has opened a
    // contract, which on a loaded machine can be well after the window shows.
    ASSERT_TRUE(WaitFor(60, [&] { return ReadAll(dir / "map.txt").find("\nRich ") != std::string::npos; }))
        << ReadAll(dir / "map.txt");
    Pause(1500);
  }
  // Closes through "文件" > "退出" (the last item); the program ends without a fault.
  void CloseProgram() {
    FocusWindow("合同模板");
    ClickControl("mFile");
    Keys({"Up", "Return"});
    int status = -1;
    ASSERT_TRUE(program->Wait(60, status)) << "the program did not close";
    EXPECT_EQ(status, 0) << ReadAll(dir / "program.log");
    program.reset();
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
    ASSERT_NO_FATAL_FAILURE(StartProgram());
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

// Node 1's contract of a stored library, loaded into an editor of its own: `use` looks at it, or
// changes it and stores it back through the library it is given.
template <class Use>
void OpenStoredContract(const std::string& libraryFile, Use use) {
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
    use(editor, sheet, lib);
  }
  InitPageSetupDefaults();
  DoneApplication();
}

TStoredContract ReadStoredContract(const std::string& libraryFile) {
  TStoredContract c;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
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
  });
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
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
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
  ClickAt(rich.X + kPageLeft + 86, rich.Y + kFirstGoodsRow);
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
  ClickAt(rich.X + 400, rich.Y + kUnderFirstTable);  // the keyboard goes to the editor again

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

// ---- Charts and drawings ------------------------------------------------------------------------

// Node 1's contract with a site plan before its title: an embedded drawing holding one blue
// rectangle, as a contract that came with its plan.
void AddSitePlan(const std::string& libraryFile) {
  OpenStoredContract(libraryFile, [](TCusPageWeaver& editor, TFormat&, TTemplateLibrary& lib) {
    ASSERT_TRUE(editor.InsertCADDrawing());
    auto* cad = dynamic_cast<TkxCAD*>(editor.GetCaretDrawing());
    ASSERT_NE(cad, nullptr);
    auto* box = new TmyRectangle(nullptr);
    box->X = 40, box->Y = 60, box->Width = 80, box->Height = 50;
    box->Brush.SetStyle(bsSolid);
    box->Brush.SetColor(clBlue);
    cad->GetFiguresDoc()->InsertItem(box, Point(0, 0), cad);
    lib.ReplaceRecordContent(1, editor.SaveToString());
    lib.SaveLibraryFile();
  });
}

// A fill library of one tile: a red square in a 10 x 10 frame.
void WriteFillLibrary(const std::string& fileName) {
  InitApplication();
  RegisterSystemClasses();
  test::WriteRedSquareFillLibrary(fileName);
  DoneApplication();
}

// The charts (their names) and the rectangles of the drawings of node 1's stored contract.
struct TStoredPlan {
  std::vector<std::string> Charts;
  Integer Drawings = 0;
  struct TBox {
    double X, Y, Width, Height;
    bool Filled;  // with a fill block
  };
  std::vector<TBox> Boxes;
};

TStoredPlan ReadStoredPlan(const std::string& libraryFile) {
  TStoredPlan plan;
  OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      TCusDocElement* item = editor.GetItem(i);
      if (dynamic_cast<TKxPictureEle*>(item)) {
        const std::string name = WideToUtf8(editor.GetValue()->GetItemTextW(i));
        if (name.find("%%**;") != std::string::npos) plan.Charts.push_back(name);
      }
      auto* control = dynamic_cast<TKxVisiObjectElement*>(item);
      auto* cad = control ? dynamic_cast<TkxCAD*>(control->GetControl()) : nullptr;
      if (!cad || !cad->GetFiguresDoc()) continue;
      ++plan.Drawings;
      auto* figures = cad->GetFiguresDoc()->Page->CurrentList;
      for (Integer k = 0; k < figures->GetCount(); ++k)
        if (auto* r = dynamic_cast<TCustomRectangle*>(figures->GetItem(k)))
          plan.Boxes.push_back({r->X, r->Y, r->Width * r->GetScale(), r->Height * r->GetScale(), r->FillBlock != nullptr});
    }
  });
  return plan;
}


// A chart: made with the wizard (rows typed into its grid, a size of its own), then made smaller
// by dragging its frame's corner; the contract keeps it through a restart.
TEST_F(MainWindowSession, APersonMakesAChartResizesItAndFindsItAfterARestart) {
  StartProgram();
  const TRect4 rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
  Keys({"End", "Return"});
  ClickControl("BtnChart");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  ClickControl(":添加");
  ClickControl(":添加");
  // The value list's cells: the grid sits 8 pixels into the wizard, a title row of 24 pixels,
  // then rows of 24 (and a line) in the columns "数值" (150 wide) and "标签".
  const TRect4 wizard = Control("form");
  auto cell = [&](int col, int row) { ClickAt(wizard.X + 8 + (col == 0 ? 75 : 225), wizard.Y + 8 + 25 * row + 12); };
  cell(0, 1);
  Run({"xdotool", "type", "--delay", "150", "30"});
  cell(1, 1);
  Run({"xdotool", "type", "--delay", "150", "abc"});
  cell(0, 2);
  Run({"xdotool", "type", "--delay", "150", "60"});
  cell(1, 2);
  Run({"xdotool", "type", "--delay", "150", "xyz"});
  for (const auto& [field, value] : {std::pair<const char*, const char*>{":543", "400"}, {":184", "200"}}) {
    ClickControl(field);
    Keys({"ctrl+a"});
    Run({"xdotool", "type", "--delay", "150", value});
  }
  ClickControl(":应用");
  Shot("chart-wizard");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));

  // The pie's red slice shows the chart; a click selects it and its frame shows green handles.
  const TColourSpot pie = ShotColour("chart-inserted", 0xFF0000);
  ASSERT_GT(pie.Count, 100) << "no chart on the screen";
  ClickAt(pie.CenterX(), pie.CenterY());
  const TColourSpot frame = ShotColour("chart-selected", 0x00FF00);
  ASSERT_GT(frame.Count, 0) << "no resize frame";
  ASSERT_GT(frame.Box.W, 300);
  // The bottom-right handle, dragged a quarter in: the corner keeps the proportions.
  const int hx = frame.Box.X + frame.Box.W - 3, hy = frame.Box.Y + frame.Box.H - 3;
  DragFromTo(hx, hy, hx - 100, hy - 50);
  ClickAt(rich.X + 400, rich.Y + 800);  // the caret leaves the chart, which shows unselected
  const TColourSpot smaller = ShotColour("chart-resized", 0xFF0000);
  EXPECT_GT(smaller.Count, 50) << "the resized chart is drawn";
  EXPECT_LT(smaller.Count, pie.Count);
  CloseProgram();
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  ASSERT_EQ(plan.Charts.size(), 1u);
  const std::string& name = plan.Charts[0];
  EXPECT_NE(name.find("%%**;30=abc//60=xyz//%%**;"), std::string::npos) << name;
  // Title, rows, width, height, kind.
  std::vector<std::string> parts;
  for (size_t at = 0;;) {
    const size_t next = name.find("%%**;", at);
    parts.push_back(name.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 5;
  }
  ASSERT_EQ(parts.size(), 5u) << name;
  const int w = std::stoi(parts[2]), h = std::stoi(parts[3]);
  EXPECT_LT(w, 400) << name;
  EXPECT_GT(w, 250) << name;
  EXPECT_NEAR(h, w / 2, 3) << name;
  EXPECT_EQ(parts[4], "0");

  // Start again: the chart is there.
  StartProgram();
  EXPECT_GT(ShotColour("chart-after-restart", 0xFF0000).Count, 50);
  CloseProgram();
}

// A site plan: its rectangle selected, moved with the arrow keys, given a new length and a fill
// from a fill library in its property form, the last move undone, copied and pasted through the
// drawing's menu; the contract keeps both rectangles through a restart.
TEST_F(MainWindowSession, APersonEditsASitePlanAndFindsItAfterARestart) {
  AddSitePlan(dir / "ZeDodo.zlk");
  WriteFillLibrary(dir / "fills.ysk");
  StartProgram();
  const TRect4 rich = Control("Rich");
  const TColourSpot box = ShotColour("plan-opened", 0x0000FF);
  ASSERT_GT(box.Count, 1000) << "the plan's rectangle is not shown";
  ClickAt(box.CenterX(), box.CenterY());
  Keys({"Right", "Right", "Right", "Right"});
  Shot("plan-moved");

  // The property form: a new length, and a fill from the library file chosen with "浏览...".
  ClickAt(box.CenterX() + 4, box.CenterY(), 2);
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Shot("plan-properties");
  ClickControl(":80.000");  // the length
  Keys({"ctrl+a"});
  Run({"xdotool", "type", "--delay", "150", "120"});
  ClickControl(":定义填充");
  ASSERT_TRUE(WaitFor(30, [&] { return ReadAll(dir / "map.txt").find(":颜色：") != std::string::npos; }));
  const TRect4 fill = Control("form");
  ClickAt(fill.X + 310, fill.Y + 20);  // the page "自定义填充"
  ClickControl(":浏览...");
  ASSERT_TRUE(FocusWindow("打开"));  // the toolkit's file dialog, in Chinese
  Keys({"ctrl+a"});
  Paste(dir / "fills.ysk");
  Keys({"Return"});
  Pause(1000);
  const TRect4 page = Control(":自定义填充");
  ClickAt(page.X + 37, page.Y + 60);  // the library's one tile
  Shot("plan-fill");
  ClickControl(":确定");
  ASSERT_TRUE(WaitFor(30, [&] { return ReadAll(dir / "map.txt").find(":定义填充") != std::string::npos; }));
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB"));
  FocusWindow("合同模板");
  ClickAt(box.CenterX() + 4, box.CenterY());
  Keys({"Right"});
  Keys({"ctrl+z"});  // takes the last move back
  // The tile's red squares fill the longer rectangle.
  const TColourSpot filled = ShotColour("plan-filled", 0xFF0000);
  EXPECT_GT(filled.Box.W, box.Box.W + 30);

  // Copy and paste through the drawing's menu: "复制" is the second item with a selection,
  // "粘贴" the third once figures are on the clipboard.
  RightClickAt(box.CenterX() + 4, box.CenterY());
  Shot("plan-menu");
  Keys({"Down", "Down", "Return"});
  RightClickAt(rich.X + kPageLeft + 10, rich.Y + kPageTop + 10);
  Keys({"Down", "Down", "Down", "Return"});
  Shot("plan-pasted");

  ClickAt(rich.X + 400, rich.Y + 600);  // the caret leaves the drawing, which is stored
  CloseProgram();
  const TStoredPlan plan = ReadStoredPlan(dir / "ZeDodo.zlk");
  EXPECT_EQ(plan.Drawings, 1);
  ASSERT_EQ(plan.Boxes.size(), 2u);
  for (const TStoredPlan::TBox& b : plan.Boxes) {
    EXPECT_NEAR(b.Width, 120, 0.01);
    EXPECT_NEAR(b.Height, 50, 0.01);
    EXPECT_TRUE(b.Filled);
  }
  bool moved = false;
  for (const TStoredPlan::TBox& b : plan.Boxes) moved |= std::abs(b.X - 44) < 0.01 && std::abs(b.Y - 60) < 0.01;
  EXPECT_TRUE(moved) << "the rectangle moved by four steps";

  StartProgram();
  EXPECT_GT(ShotColour("plan-after-restart", 0xFF0000).Count, filled.Count);
  CloseProgram();
}

// The find dialog offers the search options of the standard dialog: with "区分大小写" ticked the
// search for "Hello" passes over "hello" and finds "Hello", and the next search finds nothing.
TEST_F(MainWindowSession, TheFindDialogMatchesCaseWhenAsked) {
  ASSERT_NO_FATAL_FAILURE(StartAndOpenTheFirstContract());
  const TRect4 rich = Control("Rich");
  ClickAt(rich.X + kPageLeft + 8, rich.Y + kUnderFirstTable);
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
