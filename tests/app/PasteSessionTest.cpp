// A person copies a table with the numbered clauses around it in the real program on a virtual
// display and pastes it into a contract made by "导入文件" of an RTF file the program exported:
// the table comes in as a table (not as loose lines, one a cell, with the clause's number as
// letters), through the native clipboard format.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/Session.h"
#include "StoredContract.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TFrame;
using test::TScreenRect;
using test::WaitFor;

class PasteSession : public test::TProgramSession {
 protected:
  // The text found with the find dialog is selected; where its black selection shows inside the
  // editor: the tallest band of rows one after another that are black over most of 60 pixels
  // (a table's ruling is one row high).
  TScreenRect FindAndLocate(const std::string& text, const std::string& shot) {
    Keys({"ctrl+f"});
    EXPECT_TRUE(FocusWindow("查找"));
    Keys({"ctrl+a"});
    Paste(text);
    Keys({"Return", "Escape"});
    EXPECT_TRUE(FocusWindow("合同模板"));
    const TScreenRect rich = Control("Rich");
    const TFrame frame = Screen();
    Keep(shot, frame);
    TScreenRect best, band;
    int gap = 0;
    for (int y = rich.Y; y <= std::min(frame.Height, rich.Y + rich.H); ++y) {
      // Black over most of 60 pixels: the selection with its white letters; text in black
      // letters on white, dense as it may be, leaves more white.
      int black = 0, left = frame.Width, right = -1;
      const int end = std::min(frame.Width, rich.X + rich.W);
      for (int x = rich.X; y < frame.Height && x < end; ++x) {
        black += (frame.At(x, y) & 0xFFFFFFu) == 0;
        if (x - 60 >= rich.X) black -= (frame.At(x - 60, y) & 0xFFFFFFu) == 0;
        if (black >= 36) left = std::min(left, x - 59), right = std::max(right, x);
      }
      if (right >= 0 && band.H > 0) {
        const int r = std::max(band.X + band.W, right + 1);
        band.X = std::min(band.X, left), band.W = r - band.X, band.H = y - band.Y + 1;
        gap = 0;
      } else if (right >= 0) {
        band = {left, y, right - left + 1, 1};
        gap = 0;
      } else if (band.H > 0 && ++gap > 3) {
        // A row of dense strokes inside the selection falls short: a band ends after 4 rows.
        if (band.H > best.H) best = band;
        band = {};
      }
    }
    EXPECT_GE(best.H, 8) << "no selection shows for " << text;
    return best;
  }
  // A contract of the tree's first folder (1 商品买卖合同, 2 设备采购合同) opened in the editor.
  void OpenContract(int n) {
    const TScreenRect tree = Control("TreeMB");
    ClickAt(tree.X + 40, tree.Y + 8);
    Keys(std::vector<std::string>(size_t(n), "Down"));
    const TScreenRect rich = Control("Rich");
    ClickAt(rich.X + rich.W / 2, rich.Y + 8);
  }
  void ShiftClickAt(int x, int y) {
    Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y), "keydown", "shift", "click", "1",
         "keyup", "shift"});
    Settle();
  }
};

// A contract's tables and the texts of its text items outside them.
struct TContractItems {
  Integer Tables = 0;
  std::vector<std::string> Texts;
};

TContractItems StoredItems(const std::string& libraryFile, Integer node) {
  TContractItems c;
  test::OpenStoredContract(
      libraryFile,
      [&](TCusPageWeaver& editor, TFormat&, TTemplateLibrary&) {
        for (Integer i = 0; i < editor.GetItemCount(); ++i) {
          if (dynamic_cast<TInForm*>(editor.GetItem(i))) ++c.Tables;
          if (editor.GetItemStyle(i) >= 0) c.Texts.push_back(WideToUtf8(editor.GetValue()->GetItemTextW(i)));
        }
      },
      node);
  return c;
}

// 商品买卖合同 is exported as RTF and imported over 设备采购合同; from the end of clause 1.1 to the
// start of 1.2 (the price table between them) is copied and pasted inside the imported contract's
// first paragraph of text.
TEST_F(PasteSession, ATableCopiedWithItsNumberedClausesPastesWholeIntoAContractImportedFromRtf) {
  const TContractItems before = StoredItems(dir / "ZeDodo.zlk", 2);
  ASSERT_TRUE(test::Contains(before.Texts, "设备采购合同"));
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  OpenContract(1);
  ChooseMenu("mFile", 2);  // "导出文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导出文件", dir / "own.rtf", 1));
  ASSERT_TRUE(FocusWindow("信息")) << ReadAll(dir / "program.log");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  // The places are found while the clipboard may still change (the dialogs take their texts
  // from it); every contract opens at its top, where they stand.
  const TScreenRect end11 = FindAndLocate("价款以下表为准：", "clause-1.1");
  const TScreenRect start12 = FindAndLocate("上述价款已含", "clause-1.2");

  OpenContract(2);
  ChooseMenu("mFile", 1);  // "导入文件"
  ASSERT_NO_FATAL_FAILURE(AnswerFileDialog("导入文件", dir / "own.rtf", 1));
  ASSERT_TRUE(FocusWindow("合同模板"));
  const TScreenRect inside = FindAndLocate("本着平等自愿", "imported");
  ASSERT_GT(end11.W, 0);
  ASSERT_GT(start12.W, 0);
  ASSERT_GT(inside.W, 0);

  OpenContract(1);
  ClickAt(end11.X + end11.W + 30, end11.Y + end11.H / 2);
  ShiftClickAt(start12.X + 1, start12.Y + start12.H / 2);
  Shot("selected");
  Keys({"ctrl+c"});
  std::string targets;
  ASSERT_TRUE(WaitFor(StepLimit, [&] {
    targets = Run({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"});
    return targets.find("application/x-kx-RAF") != std::string::npos;
  })) << targets;

  OpenContract(2);
  const unsigned long beeps = Beeps();
  ClickAt(inside.X + inside.W / 2, inside.Y + inside.H / 2);
  Keys({"ctrl+v"});
  Shot("pasted");
  EXPECT_EQ(Beeps(), beeps);
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  const TContractItems imported = StoredItems(dir / "ZeDodo.zlk", 2);
  const TContractItems source = StoredItems(dir / "ZeDodo.zlk", 1);
  // The imported contract holds 商品买卖合同's two tables and the pasted one; no cell's text
  // stands as a line of its own and no clause number became letters.
  EXPECT_EQ(imported.Tables, source.Tables + 1);
  EXPECT_FALSE(test::Contains(imported.Texts, "办公桌"));
  EXPECT_FALSE(test::Contains(imported.Texts, "合计金额（大写）："));
  // The import holds its clause numbers as text ("1.2  上述价款已含"): the pasted clause adds none.
  EXPECT_EQ(std::count_if(imported.Texts.begin(), imported.Texts.end(),
                          [](const std::string& t) { return t.rfind("1.2", 0) == 0; }),
            1);
  // The paragraph is cut at the caret, the table between its halves.
  EXPECT_EQ(std::count_if(imported.Texts.begin(), imported.Texts.end(),
                          [](const std::string& t) {
                            return t.rfind("甲乙双方本着", 0) == 0 && t.find("诚实信用") == std::string::npos;
                          }),
            1);
}

}  // namespace
}  // namespace kx
