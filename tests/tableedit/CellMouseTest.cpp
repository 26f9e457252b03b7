// Presses and releases over cells where no cell editor opens (a read-only editor, a table without
// the editing option): they go to the cell's own document, which selects its text, while the
// host's click handlers run once, from the host document.
#include "CellEditorFixture.h"
#include "core/Similarity.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

using test::CellEditorTest;

class CellMouseTest : public CellEditorTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    services = &InstallRecordingServices();
    RegisterKxClipboardFormats();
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

  // Ctrl+C on the host editor; the plain text that reached the clipboard.
  std::string CopyWithKeys() {
    services->Clipboard.Content.clear();
    editor->Options |= kxoCopyUnicode;
    Key('C', ssCtrl);
    return WideToAnsi(Clipboard().GetAsWideText());
  }

  TRecordingServices* services = nullptr;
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

// The cell pressed becomes the host's in-place document: what is selected in it is the host's
// selection, which Ctrl+C copies; a press elsewhere gives the host its own selection back.
TEST_P(CellMouseTest, TheCellSelectionIsTheHostsUntilAPressElsewhere) {
  Press(*editor, TextPoint(0.02));
  Move(*editor, TextPoint(0.98), true);
  Release(*editor, TextPoint(0.98));
  Pump();
  EXPECT_EQ(editor->GetInplaceValue(), cell);
  EXPECT_TRUE(V()->SelectionExists(false, false));
  // The selection shows in the focused colour: the cell answers its host's focus.
  EXPECT_EQ(cell->HasFocus(), V()->HasFocus());
  EXPECT_TRUE(cell->HasFocus());
  EXPECT_EQ(CopyWithKeys(), "alpha beta");
  // A press on the host's first paragraph ends it: the cell is released and deselected.
  Integer left = 0, top = 0;
  V()->GetItemClientCoords(0, left, top);
  Click(TPoint{left + 2, top + 2});
  EXPECT_EQ(editor->GetInplaceValue(), nullptr);
  EXPECT_EQ(table->EditedRow, -1);
  EXPECT_EQ(CellSelection(), "");
  EXPECT_FALSE(V()->SelectionExists(false, false));
  V()->SetSelectionBounds(0, 1, 0, 4);
  EXPECT_EQ(CopyWithKeys(), "bef");
  if (!GetParam()) {
    // In a writable editor typing goes to the host's document, not to the cell.
    Type("X");
    EXPECT_EQ(V()->GetItemText(0), "Xore");
    EXPECT_EQ(cell->GetItemText(0), "alpha beta");
  }
}

INSTANTIATE_TEST_SUITE_P(NoEditorOpens, CellMouseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? std::string("ReadOnlyEditor")
                                             : std::string("TableWithoutEditing");
                         });

}  // namespace
}  // namespace kx
