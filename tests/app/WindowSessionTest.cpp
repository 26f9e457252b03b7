// The real window's keyboard, menus and states on a desktop with a window manager, driven by
// xdotool as a person drives it: typing after a menu closed with Escape, the replace dialog's
// fields in the order a person tabs through them, the context menu and the paste button in the
// states the menus give, the status bar and a block of cells after the caret left the table, and
// Escape in the preview.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/Session.h"
#include "StoredContract.h"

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

  std::unique_ptr<test::TChild> manager;
  TScreenRect rich;
};

// A menu opened with the mouse, with Alt and a letter or with F10 and closed with Escape leaves
// the keyboard where a click into the text puts it: the typed words are in the contract.
TEST_F(WindowSession, TypingReachesTheTextAfterAMenuClosedWithEscape) {
  const std::vector<std::pair<std::string, std::function<void()>>> openings = {
      {"zqm", [&] { ClickControl("mEdit"); }},
      {"zqa", [&] { Keys({"alt+e"}); }},
      {"zqf", [&] { Keys({"F10"}); }}};
  for (const auto& [word, open] : openings) {
    SCOPED_TRACE(word);
    ASSERT_TRUE(FocusWindow("合同模板"));
    open();
    Shot(word + "-menu");
    Keys({"Escape"});
    ClickInRich(kTextX, kTextY);
    Keys({"Home"});
    Type(word);
    Shot(word + "-typed");
  }
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> texts = ReadStoredContract(dir / "ZeDodo.zlk").Texts;
  for (const char* word : {"zqm", "zqa", "zqf"}) EXPECT_TRUE(Contains(texts, word)) << word;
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

// Escape ends the preview, as it closes the program's other windows.
TEST_F(WindowSession, EscapeEndsThePreview) {
  ClickControl("BtnPrintPreview");
  ASSERT_TRUE(WaitForWindow("FPreviewNew")) << ActiveWindow();
  Shot("preview");
  Keys({"Escape"});
  EXPECT_TRUE(WaitForWindow("FHTMB")) << ActiveWindow();
  Shot("closed");
}

}  // namespace
}  // namespace kx
