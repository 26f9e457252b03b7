// What a clerk meets in the real program on a virtual display, driven by xdotool as a person
// drives it: ./run.sh keeps the library the program saved, the keyboard starts in the editor and
// goes to each dialog's first field, the font-size list takes its first click, the insert-table
// dialog refuses a table no table can hold, no dialog cuts a caption, and a Word document is
// converted with the window painted and the converter's progress in the status bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/Session.h"
#include "ScreenPlaces.h"
#include "StoredContract.h"

namespace kx {
namespace {

using test::Contains;
using test::FindProgram;
using test::ReadAll;
using test::TChild;
using test::TFrame;
using test::TScreenRect;
using test::WaitFor;
using test::WriteAll;

// The tables of node 1's stored contract: rows and columns of each.
std::vector<std::pair<Integer, Integer>> StoredTables(const std::string& libraryFile) {
  std::vector<std::pair<Integer, Integer>> tables;
  test::OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(editor.GetItem(i))) tables.emplace_back(t->RowCount(), t->ColCount());
  });
  return tables;
}

// The font height and size of the text style of node 1's first item holding a text.
std::pair<Integer, Integer> StoredFontOf(const std::string& libraryFile, const std::string& text) {
  std::pair<Integer, Integer> font{0, 0};
  test::OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const Integer style = editor.GetItemStyle(i);
      if (style < 0 || WideToUtf8(editor.GetValue()->GetItemTextW(i)).find(text) == std::string::npos) continue;
      const TFontEx* f = sheet.kxTextFormats.GetItem(style);
      font = {f->FontHeight, f->Size};
      return;
    }
  });
  return font;
}

class ClerkSession : public test::TProgramSession {
 protected:
  // The lines "text LEFT TOP WIDTH HEIGHT NEEDED CAPTION" of the active window's map whose
  // caption needs more room than its control has.
  std::vector<std::string> CutCaptions() {
    std::vector<std::string> cut;
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string line;
    while (std::getline(in, line)) {
      std::stringstream l(line);
      std::string kind;
      int x, y, w, h, needed;
      if (l >> kind >> x >> y >> w >> h >> needed && kind == "text" && needed > w) cut.push_back(line);
    }
    return cut;
  }
  // Opens a dialog with Open, checks that it has the keyboard and cuts no caption (and, when
  // given, that it shows these captions), and closes it with Escape. A dialog opened from another
  // dialog is known by a line of its map (Mark); Back is the map line of the window that has the
  // keyboard again.
  void CheckDialog(const std::string& what, const std::function<void()>& open,
                   const std::vector<std::string>& captions = {}, const std::string& mark = "",
                   const std::string& back = "window FHTMB\n") {
    SCOPED_TRACE(what);
    open();
    ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
    if (!mark.empty()) {
      ASSERT_TRUE(WaitForMap(mark)) << ReadAll(dir / "map.txt");
    }
    ASSERT_TRUE(WaitForStillScreen());
    Shot(what);
    const std::string map = ReadAll(dir / "map.txt");
    EXPECT_NE(map.find("\ntext "), std::string::npos) << map;
    EXPECT_EQ(CutCaptions(), std::vector<std::string>{}) << map;
    EXPECT_NE(map.find("\nfocus "), std::string::npos) << "the dialog has not the keyboard\n" << map;
    for (const std::string& c : captions) EXPECT_NE(map.find("\n:" + c + " "), std::string::npos) << c << "\n" << map;
    Keys({"Escape"});
    ASSERT_TRUE(WaitForMap(back)) << ReadAll(dir / "map.txt");
    ASSERT_TRUE(WaitForStillScreen());
  }
  // The window of the toolkit with this title: where it is on the screen.
  TScreenRect WindowRect(const std::string& title) {
    const std::string id = ShownWindow(title);
    if (id.empty()) return TScreenRect{};
    return test::ShellGeometry(Run({"xdotool", "getwindowgeometry", "--shell", id}));
  }
};

// ./run.sh puts the sample folder into the program folder only where a file is missing: the edit
// saved at the close, and a translation file a person changed, are there at the next start.
TEST_F(ClerkSession, RunShKeepsWhatTheProgramSavedAndWhatAPersonChanged) {
  const std::string build = dir / "build", bin = build + "/bin";
  std::filesystem::create_directories(bin);
  std::filesystem::copy_file(dir / "contract", bin + "/contract");
  auto startThroughRunSh = [&] {
    std::filesystem::remove(dir / "map.txt");
    program = std::make_unique<TChild>(
        std::vector<std::string>{FindProgram("bash"), std::string(KX_SOURCE_DIR) + "/run.sh"},
        Env({{"KX_RUN_PREBUILT", "1"}, {"KX_RUN_BUILD_DIR", build}, {"KX_CONTROL_MAP", dir / "map.txt"}}),
        dir / "program.log");
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ReadAll(dir / "program.log");
    ASSERT_TRUE(WaitForMap("\nRich ")) << ReadAll(dir / "map.txt");
  };
  ASSERT_NO_FATAL_FAILURE(startThroughRunSh());
  ASSERT_TRUE(std::filesystem::exists(bin + "/ZeDodo.zlk"));
  ASSERT_TRUE(std::filesystem::exists(bin + "/特殊字符图片/a1.bmp"));
  ASSERT_TRUE(WaitForMap("\nfocus Rich\n"));  // the caret at the contract's start
  Type("RunShEdit");
  Shot("edited");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  ASSERT_TRUE(Contains(test::ReadStoredContract(bin + "/ZeDodo.zlk").Texts, "RunShEdit"));

  // Between the runs a person changes the translation file and loses a picture.
  const std::string ini = bin + "/Chinese.ini";
  const std::string changed = ReadAll(ini) + "; changed by hand\r\n";
  WriteAll(ini, changed);
  std::filesystem::remove(bin + "/特殊字符图片/a1.bmp");

  ASSERT_NO_FATAL_FAILURE(startThroughRunSh());
  Shot("second-start");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_TRUE(Contains(test::ReadStoredContract(bin + "/ZeDodo.zlk").Texts, "RunShEdit"));
  EXPECT_TRUE(ReadAll(ini) == changed) << "the translation file changed by hand was replaced";
  EXPECT_TRUE(std::filesystem::exists(bin + "/特殊字符图片/a1.bmp"));
}

// At start-up the keys go to the contract; Ctrl+F gives them to the find dialog's text box, and
// back in the contract after the search.
TEST_F(ClerkSession, TheKeyboardStartsInTheEditorAndTheFindDialogTakesItsOwnKeys) {
  const test::TStoredContract before = test::ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  EXPECT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  Type("zq");
  Keys({"ctrl+f"});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return !ShownWindow("查找").empty(); }));
  Settle();
  Type("zzq");
  Keys({"Return"});
  // The search ran with the typed words: nothing is found.
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return !ShownWindow("信息").empty(); }));
  Shot("not-found");
  Keys({"Return"});
  Keys({"Escape"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return ShownWindow("查找").empty(); }));
  Type("AB");
  Shot("typed");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = test::ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(after.Texts.empty());
  EXPECT_EQ(after.Texts[0].rfind("zqAB", 0), 0u) << after.Texts[0];
  EXPECT_FALSE(Contains(after.Texts, "zzq"));
  EXPECT_EQ(after.Texts.size(), before.Texts.size());  // Enter added no paragraph
}

// The font-size list, dropped down for the first time, takes the click on an entry.
TEST_F(ClerkSession, TheFontSizeListTakesItsFirstClick) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  const std::pair<Integer, Integer> title = StoredFontOf(dir / "ZeDodo.zlk", "商品买卖合同");
  const TScreenRect box = Control("ComFontSize");
  ASSERT_TRUE(DropDownList(box)) << "the size list does not drop down";
  Shot("list-open");
  ClickAt(box.X + box.W / 2, box.Y + box.H + 8);  // the first entry shown
  Shot("size-chosen");
  Type("Q");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::pair<Integer, Integer> typed = StoredFontOf(dir / "ZeDodo.zlk", "Q");
  EXPECT_NE(typed, title) << "the size of the new text is the title's";
  EXPECT_NE(typed, (std::pair<Integer, Integer>{0, 0}));
}

// The insert-table dialog: the first field takes the keys, a field reached with Tab or Ctrl+A
// has its text selected, and a table of more columns than a table holds is refused with a word;
// the corrected table goes in.
TEST_F(ClerkSession, TheInsertTableDialogRefusesATableNoTableHolds) {
  const size_t tables = StoredTables(dir / "ZeDodo.zlk").size();
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ChooseMenu("mInsert", 1);  // "表格"
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  EXPECT_TRUE(WaitForMap("\nfocus :表" + std::to_string(tables) + "\n")) << ReadAll(dir / "map.txt");
  Keys({"Tab"});
  Type("3");
  Keys({"Tab", "ctrl+a"});
  Type("2000");
  ClickControl(":确定");
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return !ShownWindow("信息").empty(); })) << "no word";
  Shot("refused");
  Keys({"Return"});
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  EXPECT_TRUE(WaitForMap("\nfocus :2000\n")) << ReadAll(dir / "map.txt");
  Type("4");
  ClickControl(":确定");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("inserted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const auto after = StoredTables(dir / "ZeDodo.zlk");
  ASSERT_EQ(after.size(), tables + 1);
  EXPECT_NE(std::find(after.begin(), after.end(), std::pair<Integer, Integer>(3, 4)), after.end());
}

// Every dialog of the main window, and the folder view, show their captions whole in the
// program's fonts; the column and row size dialogs say which way their step buttons go.
TEST_F(ClerkSession, NoDialogCutsACaption) {
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // The folder view: the tree's fourth node is the folder "农副产品".
  const TScreenRect tree = Control("TreeMB");
  ClickAt(tree.X + 40, tree.Y + 8);
  Keys({"Down", "Down", "Down"});
  ASSERT_TRUE(WaitForMap("\ntext ")) << ReadAll(dir / "map.txt");
  Shot("folder-view");
  EXPECT_EQ(CutCaptions(), std::vector<std::string>{});
  Keys({"Up", "Up"});
  ASSERT_TRUE(WaitForMap("\nRich ")) << ReadAll(dir / "map.txt");

  // "插入": "表格", "特殊符号", "建筑专用符号", "编号框", "检查框".
  const std::vector<std::pair<const char*, int>> inserts = {
      {"insert-table", 1}, {"symbols", 8}, {"special-characters", 9}, {"index-boxes", 11}, {"check-box", 12}};
  for (const std::pair<const char*, int>& insert : inserts)
    CheckDialog(insert.first, [&] { ChooseMenu("mInsert", insert.second); });
  CheckDialog("hyperlink", [&] { Keys({"ctrl+k"}); });
  CheckDialog("chart-wizard", [&] { ClickControl("BtnChart"); });

  // The table dialogs, with the caret in a cell of the second table (the empty unit price of its
  // first goods row).
  const TScreenRect rich = Control("Rich");
  const int cellX = rich.X + 550, cellY = rich.Y + 554;
  auto inCell = [&](const std::function<void()>& then) {
    return [&, then] {
      ClickAt(cellX, cellY);
      then();
    };
  };
  for (const char* button : {"BtnSplitCell", "BtnInsertRow", "BtnInsertCol", "BtnCellProperty"})
    CheckDialog(button, inCell([&, button] { ClickControl(button); }));
  CheckDialog("column-width", inCell([&] { Keys({"F11"}); }), {"前一列", "后一列"});
  CheckDialog("row-height", inCell([&] { Keys({"F12"}); }), {"前一行", "后一行"});

  // The cell type's parameter dialogs: the entries of a drop-down list ("下拉列表", the third
  // type) and the nodes of a tree ("树形列表", the sixth).
  const struct {
    const char* What;
    int Downs;
    const char* Mark;
  } parameters[] = {{"drop-down-entries", 2, "\n:添加 "}, {"tree-nodes", 5, "\n:新建同级节点 "}};
  for (const auto& p : parameters) {
    SCOPED_TRACE(p.What);
    ClickAt(cellX, cellY);
    ClickControl("BtnCellProperty");
    ASSERT_TRUE(WaitForMap("\n:参数 ")) << ReadAll(dir / "map.txt");
    Keys(std::vector<std::string>(size_t(p.Downs), "Down"));
    CheckDialog(p.What, [&] { ClickControl(":参数"); }, {}, p.Mark, "\n:参数 ");
    Keys({"Escape"});
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  }

  // The print preview's tool bar and its page setup.
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  Shot("preview");
  EXPECT_EQ(CutCaptions(), std::vector<std::string>{}) << ReadAll(dir / "map.txt");
  CheckDialog("page-setup", [&] { ClickControl("BtnPageSetup"); }, {}, "window FPageSetup\n",
              "window FPreviewNew\n");
  ClickControl("BtnExit");
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
}

// A Word document is converted while the window stays painted (the file dialog's place shows
// the contract again), with a busy pointer and the converter's progress in the status bar; then
// the contract holds the document.
TEST_F(ClerkSession, AWordDocumentIsConvertedWithTheWindowPaintedAndTheProgressShown) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/WordImport.docx", dir / "word.docx");
  // The converter waits until the test has looked at the window, then converts.
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  const TFrame before = Screen();
  ChooseMenu("mFile", 1);  // "导入文件"
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return !ShownWindow("导入文件").empty(); }));
  const TScreenRect place = WindowRect("导入文件");
  ASSERT_GT(place.W, 100);
  AnswerFileDialog("导入文件", dir / "word.docx", 1);
  ASSERT_TRUE(WaitForMap("\nstatus 正在转换 word.docx", 60)) << ReadAll(dir / "map.txt");
  // The converter runs still: the window repaints meanwhile.
  ASSERT_TRUE(WaitFor(30, [&] {
    const TFrame now = Screen();
    size_t changed = 0;
    for (int y = place.Y; y < place.Y + place.H && y < now.Height; ++y)
      for (int x = place.X; x < place.X + place.W && x < now.Width; ++x)
        changed += (now.At(x, y) ^ before.At(x, y)) & 0xFFFFFFu ? 1 : 0;
    return changed < size_t(place.W) * size_t(place.H) / 50;
  })) << "the file dialog's place is not painted anew";
  Shot("converting");
  EXPECT_TRUE(ReadAll(dir / "map.txt").find("\nstatus 正在转换") != std::string::npos)
      << "the progress is no longer shown while the conversion waits";
  ReleaseConverter();
  ASSERT_TRUE(WaitFor(240, [&] { return ReadAll(dir / "map.txt").find("\nstatus ") == std::string::npos; }));
  Settle();
  Shot("converted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_TRUE(Contains(test::ReadStoredContract(dir / "ZeDodo.zlk").Texts, "合同约定")) << "the document was not imported";
}

}  // namespace
}  // namespace kx
