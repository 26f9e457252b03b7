// The real window's keyboard, menus and states on a desktop with a window manager, driven by
// xdotool as a person drives it: typing after a menu closed with Escape, the cell-type dialog
// shown at every opening, the keyboard back in the contract after the table dialogs, a size
// chosen from the list as one undo step, the replace dialog's fields in the order a person tabs
// through them, the context menu and the paste button in the states the menus give, the status
// bar and a block of cells after the caret left the table, Escape in the preview, typing beside
// a table in the body's font, "编号" and "文本保护" acting where the caret is, the status bar
// after "插入" > "文件", Alt and a menu's letter in the find box, Escape in "插入行或列", Tab past
// the read-only labels of a table, the keys after "插入行" and "插入列", the column number's
// highlight that goes with the caret, and characters beyond U+FFFF pasted and typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Session.h"
#include "ScreenPlaces.h"
#include "StoredContract.h"
#include "document/model/PictureItems.h"
#include "editor/value/DocValue.h"

namespace kx {
namespace {

using test::Contains;
using test::ReadAll;
using test::ReadStoredContract;
using test::TColourSpot;
using test::TFrame;
using test::TScreenRect;
using test::WaitFor;

// Places in the sample library's first contract, in the editor's client area: the start of the
// paragraph under the first table, and two cells of the first table's "出卖人" and "买受人"
// columns, rows "名称" and "住所".
constexpr int kTextX = 102, kTextY = 427;
constexpr int kCellX = 354, kCellY = 255, kCell2X = 554, kCell2Y = 307;
// The read-only label "名称" left of the first of those cells, and how far above that cell the
// middle of the table's number row lies.
constexpr int kLabelX = 200;
constexpr int kNumberAbove = 73;
// Right of the first table, on the height of its cell above.
constexpr int kBesideTableX = 800;

// Pixels that are nearly black: the text of an enabled item (a disabled one is grey).
int NearBlack(const TFrame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(y0, 0); y < std::min(y1, f.Height); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, f.Width); ++x) {
      const uint32_t p = f.At(x, y);
      n += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 150;
    }
  return n;
}

class WindowSession : public test::TProgramSession {
 protected:
  void SetUp() override {
    TProgramSession::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    manager = StartWindowManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    rich = Control("Rich");
  }
  void ClickInRich(int x, int y) { ClickAt(rich.X + x, rich.Y + y); }
  // The status bar's panels as the map shows them, a line each ("panel 2 6 列").
  std::string StatusPanels() {
    std::string shown;
    std::stringstream in(ReadAll(dir / "map.txt"));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("panel ", 0) == 0) shown += line + "\n";
    return shown;
  }

  // The context menu opened at a place of the editor: whether each of its items shows enabled.
  // The menu is found where the screen changed when it opened (the pointer waits away from it).
  std::vector<bool> ContextMenuItems(const std::string& step, int x, int y, size_t count) {
    const int awayX = 5, awayY = 1000;
    Run({"xdotool", "mousemove", std::to_string(awayX), std::to_string(awayY)});
    Settle();
    const TFrame before = Screen();
    const int px = rich.X + x, py = rich.Y + y;
    Run({"xdotool", "mousemove", std::to_string(px), std::to_string(py), "click", "3", "mousemove",
         std::to_string(awayX), std::to_string(awayY)});
    // The menu opens right of and below the point.
    int right = -1, bottom = -1;
    TFrame shown;
    WaitFor(StepLimit, [&] {
      WaitForStillScreen();
      shown = Screen();
      right = bottom = -1;
      for (int yy = py + 3; yy < std::min(py + 400, shown.Height); ++yy)
        for (int xx = px + 3; xx < std::min(px + 400, shown.Width); ++xx)
          if ((shown.At(xx, yy) ^ before.At(xx, yy)) & 0xFFFFFF) right = std::max(right, xx), bottom = std::max(bottom, yy);
      return bottom > py + int(count) * 12;
    });
    Keep(step, shown);
    std::vector<bool> enabled;
    const int band = (bottom - py) / int(count);
    for (size_t i = 0; i < count && band > 0; ++i) {
      const int top = py + int(i) * band;
      enabled.push_back(NearBlack(shown, px + 8, top + 3, right - 8, top + band - 3) > 10);
    }
    Keys({"Escape"});
    return enabled;
  }

  // Presses a key and waits until a menu drops down under its name (Item) on the menu bar.
  bool MenuDropsDown(const std::string& key, const TScreenRect& item) {
    const TFrame before = Screen();
    Keys({key});
    return WaitFor(StepLimit, [&] {
      const TFrame now = Screen();
      size_t changed = 0;
      for (int y = item.Y + item.H + 2; y < std::min(item.Y + item.H + 120, now.Height); ++y)
        for (int x = item.X + 2; x < std::min(item.X + 120, now.Width); ++x)
          changed += ((now.At(x, y) ^ before.At(x, y)) & 0xFFFFFF) != 0;
      return changed > 500;
    });
  }

  // Each key drops its menu down (the menu bar's item given with it), Escape closes it, and the
  // window of the title Back has the keyboard again.
  void ExpectMenusOpen(const std::vector<std::pair<std::string, TScreenRect>>& menus, const std::string& back) {
    for (const auto& [key, item] : menus) {
      SCOPED_TRACE(key);
      EXPECT_TRUE(MenuDropsDown(key, item)) << "the menu did not open";
      Shot(key);
      Keys({"Escape"});
      if (!FocusWindow(back)) {
        ADD_FAILURE() << back << " did not get the keyboard back";
        return;
      }
    }
  }

  std::unique_ptr<test::TChild> manager;
  TScreenRect rich;
};

// A menu opened with the mouse, with Alt and a letter or with F10 and closed with Escape gives
// the keyboard back to the text at once, and a click into the text puts it there too: the words
// typed before the click and after it are in the contract.
TEST_F(WindowSession, TypingReachesTheTextAfterAMenuClosedWithEscape) {
  const std::vector<std::pair<std::string, std::function<void()>>> openings = {
      {"zqm", [&] { ClickControl("mEdit"); }},
      {"zqa", [&] { Keys({"alt+e"}); }},
      {"zqf", [&] { Keys({"F10"}); }}};
  ClickInRich(kTextX, kTextY);
  for (const auto& [word, open] : openings) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(FocusWindow("合同模板"));
    open();
    Shot(word + "-menu");
    Keys({"Escape"});
    Type(word + "x");
    Shot(word + "-typed-at-once");
    ClickInRich(kTextX, kTextY);
    Keys({"Home"});
    Type(word);
    Shot(word + "-typed");
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> texts = ReadStoredContract(dir / "ZeDodo.zlk").Texts;
  for (const char* word : {"zqm", "zqa", "zqf", "zqmx", "zqax", "zqfx"}) EXPECT_TRUE(Contains(texts, word)) << word;
}

// "单元格属性" right after a click into a cell opens the cell-type dialog shown, in front and with
// the keyboard, every time: a hundred times opened that way and closed with Escape.
TEST_F(WindowSession, TheCellTypeDialogShowsEachTimeItOpens) {
  const TScreenRect button = Control("BtnCellProperty");
  ClickInRich(kCellX, kCellY);
  const std::vector<std::string> open = {
      "xdotool", "mousemove", std::to_string(rich.X + kCellX), std::to_string(rich.Y + kCellY), "click", "1",
      "mousemove", std::to_string(button.X + button.W / 2), std::to_string(button.Y + button.H / 2), "click", "1"};
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE("opening " + std::to_string(i + 1));
    Run(open);
    // Shown (mapped and viewable) and the active window, so that Escape goes to it.
    std::string id;
    ASSERT_TRUE(WaitFor(StepLimit, [&] {
      id = ShownWindow("单元格类型");
      return !id.empty() && Run({"xdotool", "getactivewindow"}) == id + "\n";
    })) << (ShownWindow("单元格类型").empty() ? "the dialog is not shown" : "the dialog is not the active window");
    if (i == 0) Shot("shown");
    Run({"xdotool", "key", "Escape"});
    ASSERT_TRUE(WaitFor(StepLimit, [&] { return ShownWindow("单元格类型").empty(); })) << "Escape did not close it";
  }
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("closed");
}

// After "单元格属性", "插入行" and "插入列", which close the cell editor, the contract has the
// keyboard: a word typed after "单元格属性" is in the contract, nothing typed reaches the font
// box, and Ctrl+Z after "插入列" takes the inserted column back.
TEST_F(WindowSession, TheKeyboardComesBackToTheContractAfterATableDialog) {
  const test::TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(before.TableCols.empty());
  auto confirm = [&](const std::string& button, const std::function<void()>& choose) {
    ClickInRich(kCellX, kCellY);
    ClickControl(button);
    ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
    choose();
    ClickControl(":确定");
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
    EXPECT_TRUE(WaitForMap("\nfocus Rich\n")) << button << "\n" << ReadAll(dir / "map.txt");
  };
  // The cell-type list's first line, "文本".
  ASSERT_NO_FATAL_FAILURE(confirm("BtnCellProperty", [&] { Keys({"Home"}); }));
  Type("zqc");
  Shot("typed-after-cell-type");
  ASSERT_NO_FATAL_FAILURE(confirm("BtnInsertRow", [] {}));
  ASSERT_NO_FATAL_FAILURE(confirm("BtnInsertCol", [] {}));
  Keys({"ctrl+z"});
  Shot("column-undone");
  // The font box names the font of the text at the caret, which the typing beside the table took.
  EXPECT_EQ(MapValue("ComFontName").find("zq"), std::string::npos) << MapValue("ComFontName");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after.Texts, "zqc") || Contains(after.Cells, "zqc")) << "the typed word is not in the contract";
  EXPECT_FALSE(Contains(after.FontNames, "zq")) << "a typed word became a font name";
  ASSERT_FALSE(after.TableCols.empty());
  EXPECT_EQ(after.TableCols[0], before.TableCols[0]) << "Ctrl+Z did not take the inserted column back";
}

// Enter in the split dialog's column box splits the cell at once and closes the dialog; the
// contract has the keyboard then, as after "确定": Ctrl+Z takes the split back.
TEST_F(WindowSession, TheKeyboardComesBackToTheContractAfterASplitMadeWithEnter) {
  const test::TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(before.TableCols.empty());
  ClickInRich(kCellX, kCellY);
  ClickControl("BtnSplitCell");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  Keys({"ctrl+a"});
  Type("2");
  Keys({"Tab", "ctrl+a"});
  Type("3");
  Keys({"Return"});
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("split");
  EXPECT_TRUE(WaitForMap("\nfocus Rich\n")) << ReadAll(dir / "map.txt");
  Keys({"ctrl+z"});
  Shot("undone");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(after.TableCols.empty());
  EXPECT_EQ(after.TableCols[0], before.TableCols[0]) << "Ctrl+Z did not take the split back";
  EXPECT_EQ(after.TableRows[0], before.TableRows[0]) << "Ctrl+Z did not take the split back";
}

// A size chosen from the size box's list is one step: one Ctrl+Z gives the text its size back.
TEST_F(WindowSession, ASizeChosenFromTheListIsOneUndoStep) {
  const test::TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ClickInRich(kTextX, kTextY);
  Keys({"Home", "shift+End"});
  const std::string size = MapValue("ComFontSize");
  const TScreenRect box = Control("ComFontSize");
  ASSERT_TRUE(DropDownList(box)) << "the size list does not drop down";
  Shot("list-open");
  ClickAt(box.X + box.W / 2, box.Y + box.H + 8);  // the first entry shown
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return MapValue("ComFontSize") != size; })) << size;
  Shot("size-chosen");
  Keys({"ctrl+z"});
  Shot("undone");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  EXPECT_EQ(after.Texts, before.Texts);
  EXPECT_EQ(after.FontSizes, before.FontSizes) << "one Ctrl+Z did not take the size back";
}

// "Type, Tab, type" in the replace dialog fills the search text and the replacement; "全部替换"
// (past the options and "查找下一个", "替换") then replaces every match with the replacement.
TEST_F(WindowSession, TheReplaceDialogTakesTheReplacementAfterOneTab) {
  ClickInRich(kTextX, kTextY);
  Keys({"Home"});
  Type("kqq kqq ");
  Keys({"ctrl+Home", "ctrl+r"});  // the search runs down from the caret
  ASSERT_TRUE(FocusWindow("替换"));
  Type("kqq");
  Keys({"Tab"});
  Type("mzz");
  Shot("filled");
  ASSERT_NO_FATAL_FAILURE(PressReplaceAll());
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> texts = ReadStoredContract(dir / "ZeDodo.zlk").Texts;
  EXPECT_TRUE(Contains(texts, "mzz mzz ")) << "the matches were not replaced with the replacement";
  EXPECT_FALSE(Contains(texts, "kqq"));
}

// The context menu offers its table commands as "表格" does: in the text "删除行", "删除列",
// "合并单元格" and "拆分单元格" are disabled; in one cell only "合并单元格" is. "粘贴" on the tool
// bar is disabled while the clipboard is empty, as in "编辑", and enabled once it holds a text.
TEST_F(WindowSession, TheContextMenuAndThePasteButtonHaveTheMenusStates) {
  // 修改文档, 插入表格, 绘图, 删除行, 删除列, 合并单元格, 拆分单元格.
  EXPECT_EQ(ContextMenuItems("in-text", kTextX + 40, kTextY, 7),
            (std::vector<bool>{true, true, true, false, false, false, false}));
  ClickInRich(kCellX, kCellY);
  EXPECT_EQ(ContextMenuItems("in-a-cell", kCellX, kCellY, 7),
            (std::vector<bool>{true, true, true, true, true, false, true}));

  const TScreenRect paste = Control("BtnPaste");
  // Whether the button shows enabled, once it shows so (or at the end of the wait).
  auto pasteEnabled = [&](const std::string& step, bool expected) {
    TFrame f;
    bool enabled = !expected;
    WaitFor(60, [&] {
      f = Screen();
      enabled = NearBlack(f, paste.X, paste.Y, paste.X + paste.W, paste.Y + paste.H) > 10;
      return enabled == expected;
    });
    Keep(step, f);
    return enabled;
  };
  EXPECT_FALSE(pasteEnabled("paste-disabled", false)) << "粘贴 is enabled with an empty clipboard";
  SetClipboard("kqq");
  EXPECT_TRUE(pasteEnabled("paste-enabled", true)) << "粘贴 stays disabled with a text on the clipboard";
}

// Leaving a table for the text: the status bar shows the caret's page, line and column without
// the cell's last row and column, and a selected block of cells loses its highlight.
TEST_F(WindowSession, LeavingATableClearsTheCellPanelsAndTheBlock) {
  const int black = ScreenColour(0x000000).Count;
  ClickInRich(kCellX, kCellY);
  ASSERT_TRUE(WaitForMap("\npanel 3 结束行: ")) << ReadAll(dir / "map.txt");
  ClickInRich(kTextX, kTextY);
  EXPECT_TRUE(WaitFor(StepLimit, [&] {
    const std::string map = ReadAll(dir / "map.txt");
    return map.find(" 页\n") != std::string::npos && map.find("\npanel 3 ") == std::string::npos &&
           map.find("\npanel 4 ") == std::string::npos;
  })) << ReadAll(dir / "map.txt");
  Shot("text-panels");

  DragFromTo(rich.X + kCellX, rich.Y + kCellY, rich.X + kCell2X, rich.Y + kCell2Y);
  const int block = WaitForColour("block", 0x000000, [&](const TColourSpot& s) {
                      return s.Count > black + 5000;
                    }).Count;
  ASSERT_GT(block, black + 5000) << "no block of cells was selected";
  ClickInRich(kTextX, kTextY);
  EXPECT_LT(WaitForColour("block-left", 0x000000, [&](const TColourSpot& s) {
              return s.Count < black + 1000;
            }).Count,
            black + 1000)
      << "the block keeps its highlight";
  EXPECT_EQ(ReadAll(dir / "map.txt").find("\npanel 3 "), std::string::npos);
}

// The caret starts in the title (黑体); a click right of the first table and a word typed there
// make a paragraph in the body's font, which the font box shows as soon as the caret stands
// there. A click into a cell shows the number of its column highlighted above it.
TEST_F(WindowSession, TypingBesideATableTakesTheBodysFontNotTheTitles) {
  ASSERT_TRUE(WaitForMap("\nvalue ComFontName 黑体\n")) << ReadAll(dir / "map.txt");
  ClickInRich(kBesideTableX, kCellY);
  EXPECT_TRUE(WaitForMap("\nvalue ComFontName 宋体\n")) << ReadAll(dir / "map.txt");
  EXPECT_TRUE(WaitForMap("\nvalue ComFontSize 五号\n")) << ReadAll(dir / "map.txt");
  Type("zqb");
  Shot("typed-beside-the-table");
  ClickInRich(kCellX, kCellY);
  Shot("cell-column-highlighted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  Integer typed = -1, body = -1;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const Integer style = editor.GetItemStyle(i);
      if (style < 0) continue;
      const std::string text = AnsiToUtf8(editor.GetValue()->GetItemText(i), 936);
      const Integer height = sheet.kxTextFormats.GetItem(style)->FontHeight;
      if (text.find("zqb") != std::string::npos) typed = height;
      if (text.find("签订地点") != std::string::npos) body = height;
    }
  });
  EXPECT_NE(typed, -1) << "the word was not stored";
  EXPECT_EQ(typed, body) << "the word beside the table is not in the body's size";
}

// "编号" and "文本保护" act on the paragraph and text the caret is in, whatever they showed in
// the paragraph before: the second click numbers (protects) the last paragraph too.
TEST_F(WindowSession, NumberingAndProtectionActWhereTheCaretIs) {
  // The last buttons of "格式" ("编号", "项目符号", "文本保护") are offered in the list that the
  // bar's extension arrow opens, each checked as its button is pressed.
  auto clickButton = [&](int place, const std::string& step) {
    ASSERT_TRUE(FocusWindow("合同模板"));
    const TScreenRect bar = Control("BarFont");
    ClickAt(bar.X + bar.W - 6, bar.Y + bar.H / 2);
    Keys(std::vector<std::string>(size_t(place), "Down"));
    Shot(step);
    Keys({"Return"});
  };
  ClickInRich(kTextX, kTextY);
  ASSERT_NO_FATAL_FAILURE(clickButton(1, "number-the-first"));
  Keys({"ctrl+End"});
  ASSERT_NO_FATAL_FAILURE(clickButton(1, "number-the-last"));
  Keys({"ctrl+Home", "shift+End"});
  ASSERT_NO_FATAL_FAILURE(clickButton(3, "protect-the-title"));
  Keys({"ctrl+End", "Home", "shift+End"});
  ASSERT_NO_FATAL_FAILURE(clickButton(3, "protect-the-last"));
  Keys({"ctrl+End"});
  Shot("both-protected");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  bool lastNumbered = false, lastProtected = false, titleProtected = false;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    TDocValue* v = editor.GetDocValue();
    for (Integer i = 0; i < editor.GetItemCount(); ++i) {
      const Integer style = editor.GetItemStyle(i);
      if (style < 0) continue;
      const std::string text = AnsiToUtf8(v->GetItemText(i), 936);
      const bool isProtected = sheet.kxTextFormats.GetItem(style)->Protection != 0;
      if (text.find("商品买卖合同") != std::string::npos) titleProtected = isProtected;
      if (text.find("签订地点") == std::string::npos) continue;
      lastProtected = isProtected;
      Integer list = -1, level = 0, from = 1;
      bool useStart = false;
      lastNumbered = v->GetListMarkerInfo(i, list, level, from, useStart) >= 0;
    }
  });
  EXPECT_TRUE(titleProtected);
  EXPECT_TRUE(lastNumbered) << "the second click on 编号 did not number the last paragraph";
  EXPECT_TRUE(lastProtected) << "the second click on 文本保护 did not protect the last line";
}

// After "插入" > "文件" the status bar shows the caret where the inserted text left it.
TEST_F(WindowSession, TheStatusBarShowsWhereAnImportLeftTheCaret) {
  test::WriteAll(dir / "three.txt", "aaa\nbbb\nccccc");
  ClickInRich(kTextX, kTextY);
  Keys({"ctrl+End"});
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return StatusPanels().find(" 列\n") != std::string::npos; }));
  const std::string before = StatusPanels();
  ChooseMenu("mInsert", 2);  // "文件"
  AnswerFileDialog("导入文件", dir / "three.txt", 1);
  ASSERT_TRUE(FocusWindow("合同模板"));
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return StatusPanels().find("panel 2 6 列\n") != std::string::npos; }))
      << "before:\n" << before << "after:\n" << StatusPanels();
  Shot("inserted");
}

// Tab from cell to cell in the first table passes the read-only labels that begin its rows: what
// is typed after each Tab lands in the next cell that can be edited, and Shift+Tab goes back past
// them too. A letter typed into a label is refused with a beep and changes nothing, and Tab leaves
// the label for the cell beside it.
TEST_F(WindowSession, TabPassesTheReadOnlyLabelsAndTheirKeysBeep) {
  ClickInRich(kCellX, kCellY);
  Keys({"End"});
  Type("kqa");
  Keys({"Tab"});
  Type("kqb");
  Keys({"Tab"});
  Type("kqc");
  Keys({"shift+Tab"});
  Type("kqd");
  Shot("typed-across");
  const unsigned long beeps = Beeps();
  ClickInRich(kLabelX, kCellY);
  Type("z");
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Beeps() == beeps + 1; }))
      << "beeps: " << Beeps() - beeps;
  Keys({"Tab"});
  Type("kqe");
  Shot("typed-after-the-label");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  // The first table's cells by row and column, found from the row that holds "kqa".
  std::vector<std::vector<std::string>> cells;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    TInForm* table = nullptr;
    for (Integer i = 0; i < editor.GetItemCount() && !table; ++i) table = dynamic_cast<TInForm*>(editor.GetItem(i));
    for (Integer r = 0; table && r < table->RowCount(); ++r) {
      std::vector<std::string> row;
      for (Integer c = 0; c < 3 && c < table->ColCount(); ++c) {
        AnsiString text;
        editor.GetCellText(TTableNo(0), TColNo(c), TRowNo(r), text);
        row.push_back(AnsiToUtf8(text, 936));
      }
      cells.push_back(row);
    }
  });
  size_t r = 0;
  while (r + 1 < cells.size() && (cells[r].size() < 3 || cells[r][1].find("kqa") == std::string::npos)) ++r;
  ASSERT_LT(r + 1, cells.size()) << "kqa is not in the table";
  EXPECT_EQ(cells[r][0], "名称");
  EXPECT_EQ(cells[r][1], "kqekqa");
  EXPECT_EQ(cells[r][2], "kqbkqd");
  EXPECT_EQ(cells[r + 1][0].find("kq"), std::string::npos) << cells[r + 1][0];
  EXPECT_EQ(cells[r + 1][1].substr(0, 3), "kqc") << cells[r + 1][1];
}

// The number of the current column, above the first table's cell, shows highlighted while the
// caret is in the cell and no more once a click took the caret to the text, as the status bar's
// cell panels go; back in the cell it shows again.
TEST_F(WindowSession, TheColumnNumbersHighlightGoesWhenTheCaretLeavesTheTable) {
  // The number row's strip above the cell, with the caret in the text.
  const int x0 = rich.X + kCellX - 40, x1 = rich.X + kCellX + 40;
  const int y0 = rich.Y + kCellY - kNumberAbove - 4, y1 = rich.Y + kCellY - kNumberAbove + 4;
  auto strip = [&](const TFrame& f) {
    std::vector<uint32_t> p;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) p.push_back(f.At(x, y) & 0xFFFFFF);
    return p;
  };
  auto differing = [&](const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n;
  };
  ClickInRich(kTextX, kTextY);
  const std::vector<uint32_t> plain = strip(Screen());
  const int area = (x1 - x0) * (y1 - y0);
  auto highlighted = [&](const std::string& step, bool expected) {
    TFrame f;
    WaitFor(60, [&] {
      f = Screen();
      return (differing(strip(f), plain) > area / 3) == expected;
    });
    Keep(step, f);
    return differing(strip(f), plain) > area / 3;
  };
  // Twice: the highlight shows again when the caret comes back to the same column.
  for (const std::string round : {"first", "again"}) {
    SCOPED_TRACE(round);
    ClickInRich(kCellX, kCellY);
    EXPECT_TRUE(highlighted("in-the-cell-" + round, true)) << "no highlight above the cell";
    ClickInRich(kTextX, kTextY);
    EXPECT_FALSE(highlighted("left-" + round, false)) << "the highlight stays";
    EXPECT_TRUE(WaitFor(StepLimit, [&] { return ReadAll(dir / "map.txt").find("\npanel 3 ") == std::string::npos; }));
  }
}

// After "插入行" and "插入列" the new row (column) stands selected: a word typed then, or typed
// after an arrow key, lands in the new cells and is in the contract.
TEST_F(WindowSession, KeysAfterAnInsertedRowOrColumnReachTheContract) {
  const test::TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(before.TableRows.empty());
  auto insert = [&](const std::string& button) {
    ClickInRich(kCellX, kCellY);
    ClickControl(button);
    ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
    ClickControl(":确定");
    ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  };
  ASSERT_NO_FATAL_FAILURE(insert("BtnInsertRow"));
  Type("kqr");
  Shot("typed-after-the-row");
  ASSERT_NO_FATAL_FAILURE(insert("BtnInsertCol"));
  Keys({"Down"});
  Type("kqs");
  Shot("typed-after-the-column");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(after.TableRows.empty());
  EXPECT_GT(after.TableRows[0], before.TableRows[0]);
  EXPECT_GT(after.TableCols[0], before.TableCols[0]);
  EXPECT_TRUE(Contains(after.Cells, "kqr")) << "the word typed after 插入行 went nowhere";
  EXPECT_TRUE(Contains(after.Cells, "kqs")) << "the word typed after 插入列 and Down went nowhere";
}

// Characters beyond U+FFFF, a rare character of a person's name pasted (U+2000B, drawn from the
// fallback font of the CJK extensions) and an emoji typed (U+1F600), show in the contract, in its
// own empty line, each taking the room of a character; the caret passes each with one press of
// an arrow and Backspace takes one whole. The preview shows them, and the stored contract holds
// the text with no half of a pair.
TEST_F(WindowSession, CharactersBeyondTheBmpShowAndGoAsOneCharacterEach) {
  ClickInRich(kTextX, kTextY);
  Keys({"Home", "Return", "Up"});  // an empty paragraph above the one under the table
  Run({"xdotool", "mousemove", "5", "1000"});  // the pointer away from the line
  // The columns of the line with ink (a pixel darker than a middle grey): a character adds those
  // of its glyph (a Chinese character about ten, a missing character's box about five, an emoji
  // a dozen), the blinking caret at most two.
  const TScreenRect line{rich.X + kTextX - 20, rich.Y + kTextY - 12, 300, 24};
  auto ink = [&] {
    const TFrame f = Screen();
    int columns = 0;
    for (int x = line.X; x < line.X + line.W; ++x)
      for (int y = line.Y; y < line.Y + line.H; ++y) {
        const uint32_t p = f.At(x, y);
        if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 450) {
          ++columns;
          break;
        }
      }
    return columns;
  };
  auto column = [&](int n) {
    return WaitFor(StepLimit, [&] { return StatusPanels().find("panel 2 " + std::to_string(n) + " 列\n") != std::string::npos; });
  };
  Type("kq");
  ASSERT_TRUE(column(3)) << StatusPanels();
  const int letters = ink();
  Paste("\xF0\xA0\x80\x8B");  // U+2000B
  ASSERT_TRUE(column(4)) << StatusPanels();
  const int named = ink();
  // A character beyond the keyboard goes in by the clipboard: typing it would remap a key for it,
  // which a loaded machine may drop.
  Paste("\xF0\x9F\x98\x80");  // U+1F600
  ASSERT_TRUE(column(5)) << StatusPanels();
  Type("z");
  ASSERT_TRUE(column(6)) << StatusPanels();
  Shot("typed");
  const int typed = ink();
  // The name's character is drawn with its glyph, as wide as a Chinese character (ten columns and
  // more), not as the narrow box of a character no font has.
  EXPECT_GT(named, letters + 7) << "the pasted character shows as the missing-glyph box";
  EXPECT_GT(typed, named + 10) << "the typed character does not show";
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  Shot("preview");
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  ASSERT_TRUE(FocusWindow("合同模板"));
  // Back over "z" and the emoji, one press each, then Backspace takes U+2000B.
  Keys({"Left"});
  EXPECT_TRUE(column(5)) << StatusPanels();
  Keys({"Left"});
  EXPECT_TRUE(column(4)) << StatusPanels();
  Keys({"BackSpace"});
  EXPECT_TRUE(column(3)) << StatusPanels();
  Shot("deleted");
  EXPECT_LT(ink(), typed - 2);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::string stored;  // the contract's texts one after another (a paste may make an item of its own)
  for (const std::string& text : ReadStoredContract(dir / "ZeDodo.zlk").Texts) stored += text;
  EXPECT_NE(stored.find("kq\xF0\x9F\x98\x80z"), std::string::npos) << "the contract lost the emoji or kept a half";
}

// The screen capture ("插入" > "屏幕抓图") shows the frozen screen over the whole screen, and
// the rectangle dragged on it, in the middle of the screen, goes into the contract as a picture
// of its size.
TEST_F(WindowSession, TheScreenCaptureCoversTheScreenAndInsertsTheDraggedRectangle) {
  // What the person put on the clipboard stays there.
  SetClipboard("剪贴板上的字");
  ClickInRich(kTextX, kTextY);
  const std::string main = ShownWindow("合同模板");
  ASSERT_FALSE(main.empty());
  ChooseMenu("mInsert", 10);  // "屏幕抓图"
  // The capture form: the program's shown window that is not the main window.
  auto captureForm = [&] {
    TScreenRect r;
    std::stringstream ids(Run({"xdotool", "search", "--onlyvisible", "--classname", "contract"}));
    for (std::string id; ids >> id;) {
      if (id == main) continue;
      r = test::ShellGeometry(Run({"xdotool", "getwindowgeometry", "--shell", id}));
    }
    return r;
  };
  TScreenRect form;
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return (form = captureForm()).W > 0; })) << "no capture form";
  WaitForStillScreen();
  Shot("capture");
  const TFrame screen = Screen();
  EXPECT_EQ(form.X, 0);
  EXPECT_EQ(form.Y, 0);
  ASSERT_EQ(form.W, screen.Width);
  ASSERT_EQ(form.H, screen.Height);
  DragFromTo(500, 400, 700, 500);
  ASSERT_TRUE(WaitFor(StepLimit, [&] { return captureForm().W == 0; })) << "the capture form stays";
  ASSERT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("inserted");
  EXPECT_EQ(Run({"xclip", "-o", "-selection", "clipboard"}), "剪贴板上的字") << "the capture replaced the clipboard";
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::pair<Integer, Integer>> pictures;
  test::OpenStoredContract(dir / "ZeDodo.zlk", [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
    for (Integer i = 0; i < editor.GetItemCount(); ++i)
      if (auto* p = dynamic_cast<TKxPictureEle*>(editor.GetItem(i)); p && p->GetPicture())
        pictures.emplace_back(p->GetPicture()->GetWidth(), p->GetPicture()->GetHeight());
  });
  EXPECT_NE(std::find(pictures.begin(), pictures.end(), std::pair<Integer, Integer>(200, 100)), pictures.end())
      << "the dragged rectangle is not in the contract";
}

// Escape ends the preview, as it closes the program's other windows.
TEST_F(WindowSession, EscapeEndsThePreview) {
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  Shot("preview");
  Keys({"Escape"});
  EXPECT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("closed");
}

// Alt and a menu's letter in the find box opens that menu as it does in the main window, and
// types nothing: the search text is still what was typed.
TEST_F(WindowSession, AltAndAMenusLetterInTheFindBoxOpenTheMenu) {
  const std::vector<std::pair<std::string, TScreenRect>> menus = {
      {"alt+f", Control("mFile")}, {"alt+e", Control("mEdit")}, {"alt+i", Control("mInsert")}};
  ClickInRich(kTextX, kTextY);
  Keys({"ctrl+f"});
  ASSERT_TRUE(FocusWindow("查找"));
  Type("zqj");
  ExpectMenusOpen(menus, "查找");
  Keys({"ctrl+a", "ctrl+c"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Run({"xclip", "-o", "-selection", "clipboard"}) == "zqj"; }))
      << Run({"xclip", "-o", "-selection", "clipboard"});
}

// In a cell made read-only with "单元格只读", Alt with a menu's letter and F10 open the menus as
// from any other place, its text is selected with Shift+End and copied with Ctrl+C, and Ctrl+F
// opens the find box, while the keys that would change the cell still beep; the cell keeps its
// text.
TEST_F(WindowSession, TheMenusCopyAndFindWorkFromTheKeyboardInACellMadeReadOnly) {
  ClickInRich(kCellX, kCellY);
  Type("kxlocked");
  ClickControl("BtnCellReadonly");
  ClickInRich(kCellX, kCellY);
  Shot("cell-read-only");
  const std::vector<std::pair<std::string, TScreenRect>> menus = {
      {"alt+f", Control("mFile")}, {"alt+e", Control("mEdit")}, {"F10", Control("mFile")}};
  ExpectMenusOpen(menus, "合同模板");
  Keys({"Home", "shift+End", "ctrl+c"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Run({"xclip", "-o", "-selection", "clipboard"}) == "kxlocked"; }))
      << "the cell's text was not copied: " << Run({"xclip", "-o", "-selection", "clipboard"});
  Keys({"ctrl+f"});
  EXPECT_TRUE(FocusWindow("查找")) << "Ctrl+F did not open the find box";
  Shot("find");
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ClickInRich(kCellX, kCellY);
  const unsigned long beeps = Beeps();
  Keys({"BackSpace"});
  EXPECT_TRUE(WaitFor(StepLimit, [&] { return Beeps() > beeps; })) << "the key that would change the cell did not beep";
  Type("q");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> cells = ReadStoredContract(dir / "ZeDodo.zlk").Cells;
  EXPECT_NE(std::find(cells.begin(), cells.end(), "kxlocked"), cells.end()) << "the read-only cell changed";
}

// "插入行或列" (after "插入行"): Enter in 行数 leaves the dialog as it is, Escape presses "取消".
TEST_F(WindowSession, EscapeCancelsTheInsertRowsDialog) {
  const test::TStoredContract before = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(before.TableRows.empty());
  ClickInRich(kCellX, kCellY);
  ClickControl("BtnInsertRow");
  ASSERT_TRUE(WaitForDialog()) << ActiveWindow();
  EXPECT_TRUE(WaitForMap("\nfocus :2\n")) << ReadAll(dir / "map.txt");
  Keys({"ctrl+a"});
  Type("3");
  Keys({"Return"});
  Keys({"Escape"});
  ASSERT_TRUE(WaitForWindow("FHTMB")) << "Escape did not close the dialog: " << ActiveWindow();
  Shot("cancelled");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const test::TStoredContract after = ReadStoredContract(dir / "ZeDodo.zlk");
  ASSERT_FALSE(after.TableRows.empty());
  EXPECT_EQ(after.TableRows[0], before.TableRows[0]);
}

}  // namespace
}  // namespace kx
