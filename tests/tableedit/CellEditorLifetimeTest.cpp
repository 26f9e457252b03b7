// What outlives a cell editor. The loop an editor runs inside its own handlers (the drag of its
// selection) delivers events that may close it: the editor comes back to nothing of itself once it
// is gone, and the contract stays as the events left it. The history of a closed editor lives on
// in its host's, also the history of a cell inside the cell, and answers to a live document.
#include "CellEditorFixture.h"
#include "core/Similarity.h"
#include "editor/control/PostedEvents.h"
#include "editor/undo/UndoStack.h"
#include "platform/controls/Services.h"
#include "platform/rtl/FileUtils.h"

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
// goes into the body), which frees the editor whose drag is still running. A move takes the word
// out of the cell, one undo step with its insertion; what was typed in the cell before stays a
// step of its own. With Ctrl held the cell keeps the word.
TEST_F(CellEditorLifetime, AWordDraggedFromACellOntoTheBody) {
  const struct {
    const char* Name;
    Cardinal Keys;
    const char* Cells;  // after the drop
  } cases[] = {
      {"move", 0, "0,1,2|x,b,c|d,e,f"},
      {"copy", MK_CONTROL, "0,1,2|ax,b,c|d,e,f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const TPoint at = BodyPoint(3);
    TypeAtCellEnd(1, 0, "x");
    TFormEditor* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->GetDocValue()->SetSelectionBounds(0, 1, 0, 2);
    services->DragDrop.Script = [&](const TDataObject& data, Integer allowed) {
      return ScriptDrop(*editor, data, c.Keys, {at}, allowed);
    };
    PostMessage(cell->GetHandle(), WM_KX_BEGINDRAG, 0, 0);
    Pump();
    EXPECT_EQ(Cell(), nullptr);
    EXPECT_EQ(V()->GetItemText(0), "beafore");
    EXPECT_EQ(Cells(), c.Cells);
    // The drop, then the typing.
    UndoOnce();
    EXPECT_EQ(V()->GetItemText(0), "before");
    EXPECT_EQ(Cells(), "0,1,2|ax,b,c|d,e,f");
    UndoOnce();
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
    RedoOnce();
    RedoOnce();
    EXPECT_EQ(V()->GetItemText(0), "beafore");
    EXPECT_EQ(Cells(), c.Cells);
    UndoOnce();
    UndoOnce();
    EXPECT_EQ(V()->GetItemText(0), "before");
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
    editor->FreeInplaceEditor();
    V()->UndoList->Clear();
    V()->RedoList->Clear();
  }
}

// A paste or a drop in a cell that the person is told about (another program's table refused in
// the cell; RTF read only in part): the message box's loop runs events that close the cell
// editor, and the paste or drop comes back to nothing of it. The cell keeps what came in.
TEST_F(CellEditorLifetime, AMessageOfAPasteOrDropInACellMayCloseTheCell) {
  const std::string table = ReadFileBytes(std::string(KX_TEST_DATA) + "/rtf/libreoffice-table.rtf");
  const std::string inPart = "{\\rtf1" + std::string(300, '{') + "xyz" + std::string(10, '}');
  RegisterKxClipboardFormats();
  editor->Options |= kxoCopyText | kxoCopyRaf | kxoCopyRtf;
  std::vector<std::string> said;
  editor->OnPasteError = [&](TObject*, const AnsiString& reason) {
    said.push_back(reason);
    Services().Dialogs->MessageBox(reason, "合同模板", MB_OK);
  };
  services->Dialogs.WhileShown = [&](const TRecordingDialogService::Call&) { editor->FreeInplaceEditor(); };
  const struct {
    const char* Name;
    bool Drop;
    const std::string& Rtf;
    const char* Reason;
    const char* After;
  } cases[] = {
      {"table pasted", false, table, "can not paste a form in a cell", "0,1,2|a,b,c|d,e,f"},
      {"table dropped", true, table, "can not drop a form in a cell", "0,1,2|a,b,c|d,e,f"},
      {"read in part, pasted", false, inPart, "the pasted data was read in part", "0,1,2|axyz,b,c|d,e,f"},
      {"read in part, dropped", true, inPart, "the pasted data was read in part", "0,1,2|xyza,b,c|d,e,f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    said.clear();
    Click(CellCentre(1, 0));
    ASSERT_NE(Cell(), nullptr);
    if (c.Drop) {
      TDataObject data;
      data.Data = {{CF_RTF, c.Rtf}};
      Cell()->DropFormats |= 0x02;
      ScriptDrop(*Cell(), data, 0, {TPoint{3, 3}}, DROPEFFECT_COPY);
    } else {
      services->Clipboard.Content = {{CF_RTF, c.Rtf}};
      editor->Paste();
    }
    Pump();
    EXPECT_EQ(Cell(), nullptr);
    EXPECT_EQ(said, std::vector<std::string>{c.Reason});
    EXPECT_EQ(Cells(), c.After);
    if (std::string(c.After) != "0,1,2|a,b,c|d,e,f") UndoOnce();
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  }
  services->Dialogs.WhileShown = nullptr;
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

// A read-only cell takes no drop: a letter moved inside it stays where it was (its insertion was
// refused, and the move then deleted its source); a letter dragged out of it onto the body is a
// copy, the cell keeping it.
TEST_F(CellEditorLifetime, AReadOnlyCellTakesNoDrop) {
  table->GetCell(1, 0)->SetReadOnly(true);
  AddText(table->GetCell(1, 0), "bcd");
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  const TPoint body = BodyPoint(3);
  enum { kCellEnd, kCellStart, kBody };
  for (const int to : {kCellEnd, kCellStart, kBody}) {
    SCOPED_TRACE(to == kCellEnd ? "to its end" : to == kCellStart ? "to its start" : "to the body");
    Click(CellCentre(1, 0));
    TFormEditor* cell = Cell();
    ASSERT_NE(cell, nullptr);
    cell->GetDocValue()->SetSelectionBounds(0, 2, 0, 3);
    services->DragDrop.Script = [&](const TDataObject& data, Integer) {
      if (to == kBody) return ScriptDrop(*editor, data, 0, {body}, DROPEFFECT_COPY | DROPEFFECT_MOVE);
      return ScriptDrop(*cell, data, 0, {TPoint{to == kCellEnd ? cell->GetWidth() - 3 : 2, 6}},
                        DROPEFFECT_COPY | DROPEFFECT_MOVE);
    };
    PostMessage(cell->GetHandle(), WM_KX_BEGINDRAG, 0, 0);
    Pump();
    EXPECT_EQ(Cells(), "0,1,2|abcd,b,c|d,e,f");
    // Nothing of the drop reached the read-only cell: it holds no step to undo.
    if (to != kBody && Cell()) { EXPECT_EQ(Cell()->GetDocValue()->UndoList->Count(), 0); }
    if (to == kBody) {
      EXPECT_NE(V()->GetItemText(0), "before") << "nothing was copied";
      UndoOnce();
    }
    EXPECT_EQ(V()->GetItemText(0), "before");
  }
}

}  // namespace
}  // namespace kx::test
