// What outlives a cell editor. The loop an editor runs inside its own handlers (the drag of its
// selection) delivers events that may close it: the editor comes back to nothing of itself once it
// is gone, and the contract stays as the events left it. The history of a closed editor lives on
// in its host's, also the history of a cell inside the cell, and answers to a live document.
#include "CellEditorFixture.h"
#include "editor/control/PostedEvents.h"
#include "editor/undo/UndoStack.h"
#include "platform/controls/Services.h"

namespace kx::test {
namespace {

class CellEditorLifetime : public CellEditorTest {
 protected:
  void SetUp() override {
    CellEditorTest::SetUp();
    services = &InstallRecordingServices();
  }
  // Where the caret stands at an offset of the host's first paragraph ("before"), in the host's
  // client coordinates (the caret goes there).
  TPoint BodyPoint(Integer offset) {
    V()->SetCaretAtItem(0, offset, false);
    const TCharXY& stop = V()->CaretStops[size_t(V()->CurStop)];
    const TCanvasLine* l = V()->Lines[stop.LineNo];
    return TPoint{stop.X - V()->GetHScrollPos(), l->Top + l->Height / 2 - V()->GetVScrollPos()};
  }
  TRecordingServices* services = nullptr;
};

// The word of a cell dragged onto the body: the drop there ends the cell's editing (the caret
// goes into the body), which frees the editor whose drag is still running.
TEST_F(CellEditorLifetime, AWordDraggedFromACellOntoTheBody) {
  for (const Cardinal keys : {Cardinal(0), Cardinal(MK_CONTROL)}) {
    SCOPED_TRACE(keys ? "copy" : "move");
    const TPoint at = BodyPoint(3);
    Click(CellCentre(1, 0));
    TFormEditor* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->GetDocValue()->SetSelectionBounds(0, 1, 0, 2);
    services->DragDrop.Script = [&](const TDataObject& data, Integer allowed) {
      return ScriptDrop(*editor, data, keys, {at}, allowed);
    };
    PostMessage(cell->GetHandle(), WM_KX_BEGINDRAG, 0, 0);
    Pump();
    EXPECT_EQ(Cell(), nullptr);
    EXPECT_EQ(V()->GetItemText(0), "beafore") << "the letter was copied into the body";
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f") << "the cell keeps its letter";
    UndoOnce();
    EXPECT_EQ(V()->GetItemText(0), "before");
  }
}

// An item deleted in the cell of a table inside a cell is held by the inner editor's history,
// which goes to the outer editor when the inner one closes, and on to the document when the outer
// one closes: every list of it then answers to the document (the editors are gone), and the
// history can be undone, redone and let go (another contract opened) without touching them.
TEST_F(CellEditorLifetime, TheHistoryOfACellInsideACellOutlivesBothEditors) {
  TInFormCell* outerCell = table->GetCell(1, 0);
  outerCell->Clear();
  TInForm* inner = TInForm::CreateSized(1, 1, outerCell, "inner");
  inner->ParaNo = 0;
  outerCell->AppendItem("inner", inner);
  AddText(inner->GetCell(0, 0), "ab");
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  const TPoint body = BodyPoint(2);
  for (const bool undoFirst : {false, true}) {
    SCOPED_TRACE(undoFirst ? "undone and redone" : "as left");
    Click(CellCentre(1, 0));
    ASSERT_NE(Cell(), nullptr);
    ASSERT_TRUE(inner->ActivateCellEditor(-1, 0, 0, ceoSkipCellEditing | ceoCaretAtEnd));
    auto* innerEditor = dynamic_cast<TFormEditor*>(inner->InPlaceEditor);
    ASSERT_NE(innerEditor, nullptr);
    // A check box put in and deleted again: the deletion holds the item.
    innerEditor->InsertCheckBox(u"c");
    TDocValue* iv = innerEditor->GetDocValue();
    iv->SetSelectionBounds(0, 1, iv->ItemCount() - 1, 1);
    innerEditor->DeleteSelection();
    // The body takes the caret: both editors close.
    Click(body);
    ASSERT_EQ(Cell(), nullptr);
    if (undoFirst) {
      UndoOnce();
      UndoOnce();
      editor->FreeInplaceEditor();
      RedoOnce();
      editor->FreeInplaceEditor();
    }
    // Another contract: the history goes.
    V()->UndoList->Clear();
    V()->RedoList->Clear();
  }
}

}  // namespace
}  // namespace kx::test
