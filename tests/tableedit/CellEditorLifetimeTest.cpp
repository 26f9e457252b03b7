// The loops a cell editor runs inside its own handlers (the drag of its selection, the message
// boxes and modal forms of its commands) deliver events that may close the editor: the editor
// that runs the loop comes back to nothing of itself once it is gone, and the contract stays as
// the events left it.
#include "CellEditorFixture.h"
#include "editor/control/PostedEvents.h"
#include "platform/controls/Services.h"

namespace kx::test {
namespace {

class CellEditorLoops : public CellEditorTest {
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
TEST_F(CellEditorLoops, AWordDraggedFromACellOntoTheBody) {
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

}  // namespace
}  // namespace kx::test
