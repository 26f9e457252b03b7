// Presses and releases over cells where no cell editor opens (a read-only editor, a table without
// the editing option): they go to the cell's own document, which selects its text, while the
// host's click handlers run once, from the host document.
#include "CellEditorFixture.h"

namespace kx {
namespace {

using test::CellEditorTest;

class CellMouseTest : public CellEditorTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    CellEditorTest::SetUp();
    cell = table->GetCell(1, 1);
    cell->Clear();
    AddText(cell, "alpha beta");
    table->MarkChanged();
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    // The parameter: a read-only editor, or a writable one whose table has no editing option.
    if (GetParam()) editor->SetReadOnly(true);
    else table->TableOptions &= ~fpBit(fpEditing);
    editor->OnItemClick = [this](TObject*, Integer button, Integer, Integer, Integer, Integer) {
      ++(button == mbLeft ? leftClicks : otherClicks);
    };
    editor->OnItemRightClick = [this](TObject*, const AnsiString& word, Integer, Integer, Integer) {
      rightWords.push_back(word);
    };
  }
  // A client point over the cell's text, at Fraction of its first line's width.
  TPoint TextPoint(double fraction) {
    Integer ox = 0, oy = 0, rx = 0, ry = 0;
    cell->GetOriginInRoot(ox, oy);
    V()->GetOriginInRoot(rx, ry);
    const TCanvasLine* l = cell->Lines[0];
    return TPoint{ox - rx + l->Left + Integer(l->Width * fraction) - V()->GetHScrollPos(),
                  oy - ry + l->Top + l->Height / 2 - V()->GetVScrollPos()};
  }
  void RightClick(TPoint p) {
    editor->DeliverMessage(WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
    editor->DeliverMessage(WM_RBUTTONUP, 0, MakeLParam(Word(p.X), Word(p.Y)));
    Pump();
  }
  std::string CellSelection() {
    AnsiString text;
    cell->GetSelectedText(false, text);
    return text;
  }

  TInFormCell* cell = nullptr;
  Integer leftClicks = 0, otherClicks = 0;
  std::vector<std::string> rightWords;
};

TEST_P(CellMouseTest, AClickPutsTheCaretInTheCellAndTheHostHandlersRunOnce) {
  const TPoint p = TextPoint(0.9);
  Click(p);
  EXPECT_EQ(Cell(), nullptr);
  // The cell's document took the press: its caret lies in "beta".
  Integer line = -1, offset = 0, endLine = -1, endOffset = 0;
  cell->GetSelectionLines(line, offset, endLine, endOffset, true);
  EXPECT_EQ(line, 0);
  EXPECT_GE(offset, 8);
  EXPECT_EQ(endOffset, offset);
  EXPECT_EQ(leftClicks, 1);
  RightClick(TextPoint(0.1));
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(otherClicks, 1);
  EXPECT_EQ(rightWords, std::vector<std::string>{"alpha"});
  EXPECT_EQ(leftClicks, 1);
}

TEST_P(CellMouseTest, ADragInsideTheCellSelectsItsText) {
  Press(*editor, TextPoint(0.02));
  Move(*editor, TextPoint(0.5), true);
  Move(*editor, TextPoint(0.98), true);
  Release(*editor, TextPoint(0.98));
  Pump();
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(CellSelection(), "alpha beta");
  EXPECT_EQ(leftClicks, 1);
  // A press in another cell starts there and the first cell's selection goes.
  Click(CellCentre(2, 2));
  EXPECT_EQ(CellSelection(), "");
  EXPECT_EQ(leftClicks, 2);
}

INSTANTIATE_TEST_SUITE_P(NoEditorOpens, CellMouseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ReadOnlyEditor")
                                             : std::string("TableWithoutEditing");
                         });

}  // namespace
}  // namespace kx
