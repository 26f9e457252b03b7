// Find next and find previous through table cells, as the find dialog runs them: a match inside
// a cell opens the cell's editor with the match selected, the next search goes on from there to
// the following cells and then past the table, and whole words and case hold in cells too. Replace
// All through the cells: a read-only cell passed over, one undo step for the text and the cells.
#include <gtest/gtest.h>

#include "CellEditorFixture.h"
#include "document/settings/SizeNames.h"
#include "editor/value/DocValue.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Services.h"

namespace kx {
namespace {

class FindInCellsTest : public test::CellEditorTest {
 protected:
  void SetUp() override {
    InstallRecordingServices();
    test::CellEditorTest::SetUp();
    // "a cat" | table: row 1 "cat", "Cat x", "c"; row 2 "d", "catalog", "f" | "cat end"
    const char* texts[3][3] = {{"0", "1", "2"}, {"cat", "Cat x", "c"}, {"d", "catalog", "f"}};
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        cell->Clear();
        AddText(cell, texts[r][c]);
      }
    V()->SetItemText(0, "a cat");
    V()->SetItemText(2, "cat end");
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  }
  // Where the last match is selected: "root item:offset" or "cell row,col:offset", with the
  // selected text; "none" when the search found nothing.
  std::string FindOnce(const char* text, TFindOptions options) {
    editor->ShowFindDialog();
    TFindDialog& d = *editor->GetFindDialog();
    d.FindText = Utf8ToWide(text);
    d.Options = options;
    auto& calls = static_cast<TRecordingDialogService*>(Services().Dialogs)->Calls;
    calls.clear();
    d.DoFind();
    for (const auto& call : calls)
      if (call.Kind == "MessageBox") return "none";
    TCusPageWeaver* inner = editor->GetInnermostEditor();
    TDocValue* v = inner->GetDocValue();
    Integer si = -1, so = 0, ei = -1, eo = 0;
    v->GetSelectionItemRange(si, so, ei, eo, true);
    AnsiString selected;
    v->GetSelectedText(false, selected);
    std::string where;
    if (inner == editor) {
      where = "root " + std::to_string(si);
    } else {
      where = "cell " + std::to_string(Cell()->GetRow()) + "," + std::to_string(Cell()->GetCol());
      EXPECT_EQ(static_cast<TCusPageWeaver*>(Cell()), inner);
    }
    return where + ":" + std::to_string(so) + " " + selected;
  }
  // Replace All from the selection; the count its message reports (-1: no message).
  Integer ReplaceAll(const char* find, const char* replace, TFindOptions options) {
    editor->ShowReplaceDialog();
    TReplaceDialog& d = *editor->GetReplaceDialog();
    d.FindText = Utf8ToWide(find);
    d.ReplaceText = Utf8ToWide(replace);
    d.Options = options;
    auto& calls = static_cast<TRecordingDialogService*>(Services().Dialogs)->Calls;
    calls.clear();
    d.DoReplace(true);
    Pump();
    const std::string prefix = SharedMessages().Replacements + ":";
    for (const auto& call : calls)
      if (call.Text.rfind(prefix, 0) == 0) return std::stoi(call.Text.substr(prefix.size()));
    return -1;
  }
};

TEST_F(FindInCellsTest, FindNextAndPreviousGoThroughTheCells) {
  struct TCase {
    const char* Name;
    bool Down;
    const char* Text;
    TFindOptions Options;
    std::vector<std::string> Found;  // one search after the other
  };
  const std::vector<TCase> cases = {
      {"down", true, "cat", 0,
       {"root 0:3 cat", "cell 1,0:1 cat", "cell 1,1:1 Cat", "cell 2,1:1 cat", "root 2:1 cat",
        "none"}},
      {"up", false, "cat", 0,
       {"root 2:1 cat", "cell 2,1:1 cat", "cell 1,1:1 Cat", "cell 1,0:1 cat", "root 0:3 cat",
        "none"}},
      {"down, whole words", true, "cat", frWholeWord,
       {"root 0:3 cat", "cell 1,0:1 cat", "cell 1,1:1 Cat", "root 2:1 cat", "none"}},
      {"up, whole words", false, "cat", frWholeWord,
       {"root 2:1 cat", "cell 1,1:1 Cat", "cell 1,0:1 cat", "root 0:3 cat", "none"}},
      {"down, match case", true, "Cat", frMatchCase, {"cell 1,1:1 Cat", "none"}},
      {"up, match case", false, "cat", frMatchCase,
       {"root 2:1 cat", "cell 2,1:1 cat", "cell 1,0:1 cat", "root 0:3 cat", "none"}},
      {"down, only in a cell", true, "x", 0, {"cell 1,1:5 x", "none"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->FreeInplaceEditor();
    V()->Deselect(nullptr, true);
    if (c.Down)
      V()->SetSelectionBounds(0, 1, 0, 1);
    else
      V()->SetSelectionBounds(2, 8, 2, 8);
    const TFindOptions options = c.Options | (c.Down ? TFindOptions(frDown) : 0);
    for (const std::string& expected : c.Found) EXPECT_EQ(FindOnce(c.Text, options), expected);
  }
}

// The search goes on from the caret of the cell being edited, in both directions.
TEST_F(FindInCellsTest, TheSearchStartsAtTheCaretOfTheEditedCell) {
  ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
  EXPECT_EQ(FindOnce("cat", frDown), "cell 1,1:1 Cat") << "the caret is at the cell's start";
  EXPECT_EQ(FindOnce("cat", frDown), "cell 2,1:1 cat");
  ASSERT_TRUE(editor->EnterTableCell(table, 1, 1));
  EXPECT_EQ(FindOnce("cat", 0), "cell 1,0:1 cat");
  EXPECT_EQ(FindOnce("cat", 0), "root 0:3 cat");
}

// Replace All goes through the cells with the same search; matches at the same place of
// different cells are each replaced.
TEST_F(FindInCellsTest, ReplaceAllReplacesTheSamePlaceInEveryCell) {
  V()->SetSelectionBounds(0, 1, 0, 1);
  EXPECT_EQ(ReplaceAll("cat", "dog", frDown), 5);
  editor->FreeInplaceEditor();
  EXPECT_EQ(Cells(), "0,1,2|dog,dog x,c|d,dogalog,f");
  EXPECT_EQ(V()->GetItemText(0), "a dog");
  EXPECT_EQ(V()->GetItemText(2), "dog end");
}

// The row of column numbers is the screen's: Replace All passes over it, also when the search
// starts in it (its editor is open), and replaces the digits in the other cells and the text.
TEST_F(FindInCellsTest, ReplaceAllLeavesTheRowOfColumnNumbers) {
  table->GetCell(2, 0)->Clear();
  AddText(table->GetCell(2, 0), "1 and 2");
  V()->SetItemText(2, "cat 1");
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  for (const bool fromNumberRow : {false, true}) {
    SCOPED_TRACE(fromNumberRow ? "from the number row" : "from the text");
    editor->FreeInplaceEditor();
    if (fromNumberRow) {
      ASSERT_TRUE(table->ActivateCellEditor(-1, 0, 1, ceoCaretAtStart));
    } else {
      V()->SetSelectionBounds(0, 1, 0, 1);
    }
    EXPECT_EQ(ReplaceAll("1", "x", frDown), 2);
    editor->FreeInplaceEditor();
    EXPECT_EQ(Cells(), "0,1,2|cat,Cat x,c|x and 2,catalog,f");
    EXPECT_EQ(V()->GetItemText(2), "cat x");
    UndoOnce();
    editor->FreeInplaceEditor();
    EXPECT_EQ(Cells(), "0,1,2|cat,Cat x,c|1 and 2,catalog,f");
  }
}

// A match that may not be changed (a read-only cell) is passed over and the rest are replaced, in
// the text and in the cells, in both directions. The whole run is one undo step that gives back
// the document exactly, cells included; one redo makes it again.
TEST_F(FindInCellsTest, ReplaceAllPassesOverAReadOnlyCellAndIsOneUndoStep) {
  table->GetCell(1, 0)->SetReadOnly(true);
  for (const bool down : {true, false}) {
    SCOPED_TRACE(down ? "down" : "up");
    editor->FreeInplaceEditor();
    V()->Deselect(nullptr, true);
    if (down)
      V()->SetSelectionBounds(0, 1, 0, 1);
    else
      V()->SetSelectionBounds(2, 8, 2, 8);
    V()->UndoList->Clear();
    const std::string before = Stream();
    EXPECT_EQ(ReplaceAll("cat", "dog", down ? TFindOptions(frDown) : TFindOptions(0)), 4);
    editor->FreeInplaceEditor();
    EXPECT_EQ(Cells(), "0,1,2|cat,dog x,c|d,dogalog,f");
    EXPECT_EQ(V()->GetItemText(0), "a dog");
    EXPECT_EQ(V()->GetItemText(2), "dog end");
    const std::string after = Stream();
    UndoOnce();
    EXPECT_TRUE(Stream() == before) << "one undo gives the document back";
    EXPECT_FALSE(CanUndo()) << "one step";
    RedoOnce();
    EXPECT_TRUE(Stream() == after) << "one redo makes the run again";
    EXPECT_FALSE(CanRedo());
    UndoOnce();
    EXPECT_TRUE(Stream() == before);
  }
}

// A run that ends in a cell leaves its editor open with its own undo as before: what is typed
// there next is undone first, then the whole run.
TEST_F(FindInCellsTest, TheCellWhereReplaceAllEndedUndoesItsOwnTypingFirst) {
  V()->SetItemText(0, "a");
  V()->SetItemText(2, "end");
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  V()->SetSelectionBounds(0, 1, 0, 1);
  V()->UndoList->Clear();
  const std::string before = Stream();
  EXPECT_EQ(ReplaceAll("cat", "dog", frDown), 3);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->GetRow(), 2);
  Type("z");
  EXPECT_EQ(Cells(), "0,1,2|dog,dog x,c|d,dogzalog,f");
  UndoOnce();
  EXPECT_EQ(Cells(), "0,1,2|dog,dog x,c|d,dogalog,f");
  UndoOnce();
  editor->FreeInplaceEditor();
  EXPECT_TRUE(Stream() == before) << "the second undo gives the document back";
}

}  // namespace
}  // namespace kx
