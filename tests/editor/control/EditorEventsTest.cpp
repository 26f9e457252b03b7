// What the editor control hands on and keeps to itself: the events a cell editor takes over from
// its host, a caret-change handler failing in the middle of an edit, a focus arriving past the
// focus bookkeeping, the change hook asked when the caret is put right after a selection, Undo
// and Redo in read-only mode, and the caret's blink.
#include <gtest/gtest.h>

#include <string>

#include "editor/EditingFixture.h"
#include "platform/rtl/Exceptions.h"

namespace kx::test {
namespace {

class EditorEventsTest : public EditingTest {
 public:
  TRecordingDialogService& Dialogs() {
    return *dynamic_cast<TRecordingDialogService*>(Services().Dialogs);
  }
};

TEST_F(EditorEventsTest, ACellEditorTakesOverItsHostsEventsButTheChangeEvents) {
  auto none = [](auto&&...) {};
  TCusPageWeaver& s = *editor;
  s.OnBeforePaste = none;
  s.OnCellEnter = none;
  s.OnCheckCellChange = none;
  s.OnCellPopup = none;
  s.OnCellMenuItemExecute = none;
  s.OnBeforeCut = none;
  s.OnAfterFontFormatChange = none;
  s.OnCaretChange = none;
  s.OnDropFiles = none;
  s.OnOleDragEnter = none;
  s.OnOleDragOver = none;
  s.OnOleDragDrop = none;
  s.OnOleDragLeave = none;
  s.OnChange = none;
  s.OnChanging = none;
  auto* cell = new TCusPageWeaver(form.get());
  cell->AssignEvents(s);
  EXPECT_TRUE(cell->OnBeforePaste && cell->OnCellEnter && cell->OnCheckCellChange &&
              cell->OnCellPopup && cell->OnCellMenuItemExecute && cell->OnBeforeCut &&
              cell->OnAfterFontFormatChange && cell->OnCaretChange);
  EXPECT_TRUE(cell->OnDropFiles);
  EXPECT_TRUE(cell->OnOleDragEnter && cell->OnOleDragOver && cell->OnOleDragDrop &&
              cell->OnOleDragLeave);
  EXPECT_FALSE(cell->OnChange);
  EXPECT_FALSE(cell->OnChanging);
}

// The caret moves in the middle of an edit: a handler that raises is reported as a failure at
// the message loop is, and the edit still ends as it should (marked, notified, undoable).
TEST_F(EditorEventsTest, AFailingCaretHandlerIsReportedAndTheEditGoesToItsEnd) {
  Build("ab/cd");
  Select(0, 2, 1, 2);
  Integer changes = 0;
  editor->OnChange = [&](TObject*) { ++changes; };
  editor->OnCaretChange = [](TObject*) { throw Exception("the caret handler failed"); };
  editor->SetModified(false);
  Dialogs().Calls.clear();
  Key(VK_DELETE);
  editor->OnCaretChange = nullptr;
  EXPECT_EQ(Doc(), "ad");
  EXPECT_TRUE(editor->GetModified());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(editor->GetUndoKind(), kxukDelete);
  ASSERT_FALSE(Dialogs().Calls.empty());
  EXPECT_EQ(Dialogs().Calls[0].Text, "the caret handler failed.");
  editor->Undo();
  EXPECT_EQ(Doc(), "ab/cd");
}

// WM_SETFOCUS that arrives while another control is the focused one (the window system's focus
// came first) makes the editor the focused control, with its caret.
TEST_F(EditorEventsTest, AFocusArrivingPastTheBookkeepingMakesTheEditorFocused) {
  Build("ab");
  before->SetFocus();
  ASSERT_EQ(TWinControl::FocusedControl(), before);
  editor->DeliverMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(TWinControl::FocusedControl(), editor);
  EXPECT_EQ(CaretState().Owner, editor->GetHandle());
  EXPECT_NE(V()->CaretHeight, 0);
}

class ChangingCounter : public TCusPageWeaver {
 public:
  using TCusPageWeaver::TCusPageWeaver;
  Integer Calls = 0;

 protected:
  void Changing() override { ++Calls; }
};

// Putting the caret right at the end of a selection asks the editor's change hook first.
TEST_F(EditorEventsTest, NormalizingTheCaretAsksTheChangeHook) {
  auto* e = new ChangingCounter(form.get());
  e->SetParent(form.get());
  e->SetBounds(0, 0, 200, 100);
  e->SetStyle(sheet.get());
  e->FormatTail();
  e->InsertText("abc");
  e->GetDocValue()->SetSelectionBounds(0, 1, 0, 3);
  const Integer before = e->Calls;
  e->GetDocValue()->NormalizeCaret(0);
  EXPECT_EQ(e->Calls, before + 1);
}

// In read-only mode Undo and Redo beep whatever the style sheet's sound setting; otherwise an
// Undo with nothing to undo beeps only with the sound on.
TEST_F(EditorEventsTest, UndoAndRedoInReadOnlyModeAlwaysBeep) {
  sheet->UseSound = false;
  Build("ab");
  Caret(0, 2);
  Key(VK_BACK);
  editor->SetReadOnly(true);
  beeps->clear();
  editor->Undo();
  editor->Redo();
  EXPECT_EQ(beeps->size(), 2u);
  EXPECT_EQ(Doc(), "b");
  editor->SetReadOnly(false);
  editor->Redo();  // nothing to redo, the sound off: silent
  EXPECT_EQ(beeps->size(), 2u);
}

TEST_F(EditorEventsTest, TheCaretBlinksEvery700Milliseconds) {
  const Cardinal system = GetCaretBlinkTime();
  SetCaretBlinkTime(530);
  Build("ab");
  editor->SetFocus();
  Caret(0, 2);
  EXPECT_EQ(CaretState().Owner, editor->GetHandle());
  EXPECT_EQ(GetCaretBlinkTime(), 700u);
  SetCaretBlinkTime(system);
}

}  // namespace
}  // namespace kx::test
