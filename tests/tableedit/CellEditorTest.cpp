// The in-place cell editor driven by scripted mouse and keys: opening on a click, typing, moving
// between cells with Tab and the arrows, closing, and the undo history that follows the cell.
#include "CellEditorFixture.h"

#include "core/Similarity.h"
#include "editor/control/PostedEvents.h"
#include "platform/controls/Services.h"
#include "platform/controls/Menus.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::CellEditorTest;

TEST_F(CellEditorTest, ClickOpensTheEditorOnTheCellAndTypingGoesIntoIt) {
  Click(CellCentre(1, 0));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Row, 1);
  EXPECT_EQ(e->Col, 0);
  EXPECT_EQ(TWinControl::FocusedControl(), e);
  // The host's value answers the cell being edited and the table item that holds it.
  EXPECT_EQ(V()->GetActiveSubValue(), table->GetCell(1, 0));
  EXPECT_EQ(V()->GetActiveSubItem(), table);
  // The editor's own document is bound to it; the cell editor's document and a cell are not.
  EXPECT_TRUE(static_cast<TkxCustomValue*>(V())->IsHostBound());
  EXPECT_FALSE(static_cast<TkxCustomValue*>(e->GetValue())->IsHostBound());
  EXPECT_FALSE(table->GetCell(2, 2)->IsHostBound());
  // The host path is the editor's, also asked from a cell.
  editor->HostPath = "contracts/2026";
  EXPECT_EQ(V()->GetHostPath(), "contracts/2026");
  EXPECT_EQ(table->GetCell(2, 2)->GetHostPath(), "contracts/2026");
  // The cell's items live in the editor while it is open; the cell itself is empty.
  EXPECT_EQ(table->GetCell(1, 0)->ItemCount(), 0);
  EXPECT_EQ(table->GetCell(1, 0)->GetEditingValue(), e->GetValue());
  Key(VK_END);
  Type("xy");
  EXPECT_EQ(Cells(), "0,1,2|axy,b,c|d,e,f");
  EXPECT_TRUE(editor->GetModified());
  // Tab moves to the next cell with the caret at its start; the first cell gets its text back.
  Key(VK_TAB);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Col, 1);
  EXPECT_EQ(table->GetCell(1, 0)->ItemCount(), 1);
  Type("z");
  EXPECT_EQ(Cells(), "0,1,2|axy,zb,c|d,e,f");
  Key(VK_TAB, ssShift);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Col, 0);
}

// Each edit in an open cell editor, in a cell of the table and in a cell of a table inside a
// cell, is a change of the document (marked modified, reported once by the root editor), also
// after the document's modified flag was cleared with the editor open (as the library's write
// clears it): typing that keeps the cell's height, Backspace and the cell's own undo.
TEST_F(CellEditorTest, EveryEditInAnOpenCellIsAChangeOfTheDocument) {
  TInFormCell* outerCell = table->GetCell(2, 2);
  outerCell->Clear();
  TInForm* nested = TInForm::CreateSized(2, 1, outerCell, "n");  // row 0 numbers the columns
  outerCell->AddItem("n", nested);
  for (Integer r = 0; r < 2; ++r) {
    nested->GetCell(r, 0)->Clear();
    AddText(nested->GetCell(r, 0), r == 0 ? "0" : "y");
  }
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  Integer reports = 0;
  editor->OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, editor);
    ++reports;
  };
  auto inTable = [&] {
    Click(CellCentre(1, 0));
    Key(VK_END);
  };
  auto inNestedTable = [&] {
    nested->ActivateCell(1, 0, false);
    Pump();
    Key(VK_END);
  };
  for (const auto& open : {std::function<void()>(inTable), std::function<void()>(inNestedTable)}) {
    open();
    TCusPageWeaver* cell = editor->GetInnermostEditor();
    ASSERT_NE(cell, editor);
    for (const char* edit : {"type", "backspace", "undo"}) {
      SCOPED_TRACE(edit);
      editor->SetModified(false);
      reports = 0;
      if (edit == std::string("type")) Type("k");
      else if (edit == std::string("backspace")) Key(VK_BACK);
      else cell->Undo();
      EXPECT_TRUE(editor->GetModified());
      EXPECT_EQ(reports, 1);
      EXPECT_EQ(editor->GetInnermostEditor(), cell) << "the cell editor stays open";
    }
    editor->FreeInplaceEditor();
    Pump();
  }
  EXPECT_EQ(Cells().substr(0, 16), "0,1,2|ak,b,c|d,e");
  EXPECT_EQ(nested->GetCell(1, 0)->GetItemText(0), "yk");
}

TEST_F(CellEditorTest, ArrowsLeaveTheCellAtItsEdgesAndTheTableAtItsEnds) {
  Click(CellCentre(2, 2));
  ASSERT_NE(Cell(), nullptr);
  Key(VK_END);
  Key(VK_RIGHT);  // at the end of the last cell of the row: after the table
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(V()->GetCurItemNo(), 1);
  EXPECT_EQ(V()->GetCurItemOffset(), 1);
  Click(CellCentre(1, 1));
  Key(VK_HOME);
  Key(VK_LEFT);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Col, 0);
  Key(VK_DOWN);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 2);
}

// A selection made with Shift and the arrows stays in its cell at the cell's edges: the editor
// stays on the cell, the selection as it was.
TEST_F(CellEditorTest, ShiftWithAnArrowAtTheCellsEdgeKeepsTheSelectionInTheCell) {
  struct TCase {
    Word Home, Edge;
  } cases[] = {{VK_HOME, VK_RIGHT}, {VK_HOME, VK_DOWN}, {VK_END, VK_LEFT}, {VK_END, VK_UP}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Edge);
    Click(CellCentre(1, 1));
    ASSERT_NE(Cell(), nullptr);
    Key(c.Home);
    Key(c.Home == VK_HOME ? VK_END : VK_HOME, ssShift);  // "b" selected
    TFormEditor* e = Cell();
    Key(c.Edge, ssShift);
    ASSERT_EQ(Cell(), e);
    EXPECT_EQ(Cell()->Col, 1);
    EXPECT_EQ(Cell()->Row, 1);
    AnsiString selected;
    e->GetDocValue()->GetSelectedText(false, selected);
    EXPECT_EQ(selected, "b");
    editor->FreeInplaceEditor();
    Pump();
  }
}

TEST_F(CellEditorTest, ArrowsFromTheDocumentEnterTheTable) {
  // From the end of the paragraph before the table: Right enters the first cell below the
  // column numbers.
  V()->SetCaretAtItem(0, 7, false);
  editor->SetFocus();
  Key(VK_RIGHT);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 1);
  EXPECT_EQ(Cell()->Col, 0);
  editor->FreeInplaceEditor();
  Pump();
  // From the paragraph after it: Up enters the last row in the column under the caret.
  V()->SetCaretAtItem(2, 4, false);
  editor->SetFocus();
  Key(VK_UP);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 2);
  EXPECT_EQ(Cell()->Col, 0);
}

TEST_F(CellEditorTest, TablesOfALoadedDocumentAreEditable) {
  std::string text;
  editor->SaveToString(text);
  editor->LoadFromString(text);
  table = dynamic_cast<TInForm*>(V()->GetItem(1));
  ASSERT_NE(table, nullptr);
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  Click(CellCentre(2, 1));
  ASSERT_NE(Cell(), nullptr);
  Key(VK_END);
  Type("!");
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e!,f");
  UndoOnce();
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
}

TEST_F(CellEditorTest, ADocumentClearedUnderAnOpenEditorKeepsNoStepOfIt) {
  TypeAtCellEnd(1, 1, "q");
  ASSERT_NE(Cell(), nullptr);
  editor->ClearDocument();
  Pump();
  EXPECT_EQ(editor->GetInplaceEditor(), nullptr);
  EXPECT_EQ(V()->UndoList->Count(), 0);
  EXPECT_EQ(V()->RedoList->Count(), 0);
}

TEST_F(CellEditorTest, UndoFollowsTheCellEditsAcrossClosingAndReopening) {
  const std::string original = Stream();
  TypeAtCellEnd(1, 0, "1");
  Type("2");
  Key(VK_TAB);
  Type("3");
  const std::string edited = Stream();
  const std::string cells = Cells();
  Integer undos = 0;
  while (CanUndo() && undos < 20) {
    UndoOnce();
    ++undos;
  }
  EXPECT_GE(undos, 2);
  editor->FreeInplaceEditor();
  Pump();
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  EXPECT_EQ(Stream(), original);
  Integer redos = 0;
  while (CanRedo() && redos < 20) {
    RedoOnce();
    ++redos;
  }
  editor->FreeInplaceEditor();
  Pump();
  EXPECT_EQ(Cells(), cells);
  EXPECT_EQ(Stream(), edited);
}

TEST_F(CellEditorTest, TabAtTheTableEndsKeepsTheEditor) {
  Click(CellCentre(2, 2));
  Key(VK_TAB);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 2);
  EXPECT_EQ(Cell()->Col, 2);
  Click(CellCentre(0, 0));
  Key(VK_TAB, ssShift);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 0);
  EXPECT_EQ(Cell()->Col, 0);
}

TEST_F(CellEditorTest, UndoInAFreshEditorUndoesTheHostsLastStep) {
  V()->SetCaretAtItem(2, 6, false);
  editor->SetFocus();
  Type("!");
  EXPECT_EQ(V()->GetItemText(2), "after!");
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  Cell()->Undo();
  Pump();
  EXPECT_EQ(V()->GetItemText(2), "after");
}

// A cell editor closed by the host without a block of cells leaves no table active: the keys
// are the caret's again, and what is typed next goes in where the caret stands, a GBK letter and
// one beyond GBK (committed by the input method) alike.
TEST_F(CellEditorTest, TypingAfterTheHostClosedTheCellEditorGoesInAtTheCaret) {
  auto text = [this] {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (V()->IsTextItem(i)) s += WideToUtf8(V()->GetItemTextW(i)) + "|";
    return s;
  };
  const struct {
    const char* Name;
    std::function<void()> Type;
    const char* Typed;
  } typings[] = {
      {"GBK", [this] { Type(Utf8ToAnsi("\u7684")); }, "\u7684"},
      {"beyond GBK", [this] {
         editor->ImeStartComposition();
         editor->ImeComposition(WideString(), Utf8ToWide("\xF0\x9F\x98\x80"));
         editor->ImeEndComposition();
       }, "\xF0\x9F\x98\x80"},
  };
  std::string typed;  // what went in after the table, the newest first
  for (const auto& t : typings) {
    SCOPED_TRACE(t.Name);
    Click(CellCentre(1, 1));
    ASSERT_NE(Cell(), nullptr);
    editor->FreeInplaceEditor();
    Pump();
    EXPECT_EQ(V()->ActiveItem, nullptr);
    // The caret stands after the table, where the letter starts a paragraph of its own.
    ASSERT_EQ(V()->GetCurItemNo(), 1);
    ASSERT_EQ(V()->GetCurItemOffset(), 1);
    t.Type();
    typed = t.Typed + ("|" + typed);
    EXPECT_EQ(text(), "before|" + typed + "after|");
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  }
}

TEST_F(CellEditorTest, TheOpeningClickAndTheNextMakeADoubleClick) {
  Click(CellCentre(1, 1));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->GetData()->SelectionExists(false, false));
  Press(*e, TPoint{2, e->GetHeight() / 2});
  Release(*e, TPoint{2, e->GetHeight() / 2});
  Pump();
  ASSERT_EQ(Cell(), e);
  EXPECT_TRUE(e->GetData()->SelectionExists(false, false));
}

TEST_F(CellEditorTest, ATableInACellOpensItsOuterCellFirst) {
  TInFormCell* outerCell = table->GetCell(2, 2);
  outerCell->Clear();
  TInForm* nested = TInForm::CreateSized(1, 2, outerCell, "n");
  outerCell->AddItem("n", nested);
  for (Integer c = 0; c < 2; ++c) {
    nested->GetCell(0, c)->Clear();
    AddText(nested->GetCell(0, c), c == 0 ? "x" : "y");
  }
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  nested->ActivateCell(0, 1, false);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 2);
  EXPECT_EQ(Cell()->Col, 2);
  auto* inner = dynamic_cast<TFormEditor*>(nested->InPlaceEditor);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->Col, 1);
  EXPECT_EQ(editor->GetInnermostEditor(), inner);
  editor->FreeInplaceEditor();
  Pump();
  EXPECT_EQ(nested->GetCell(0, 1)->GetItemText(0), "y");
}

// A cell keeps the nested document edited inside it: a second one replaces the first, and
// stopping it (also through the cell's release of its active item) resets the nested table.
TEST_F(CellEditorTest, ACellKeepsItsNestedDocumentEditedInPlaceUntilStopped) {
  TInFormCell* outerCell = table->GetCell(2, 2);
  outerCell->Clear();
  TInForm* nested = TInForm::CreateSized(1, 2, outerCell, "n");
  outerCell->AddItem("n", nested);
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  TInFormCell* first = nested->GetCell(0, 0);
  TInFormCell* second = nested->GetCell(0, 1);
  outerCell->StartInplaceEditing(first, nested);
  EXPECT_EQ(outerCell->GetActiveSubValue(), first);
  EXPECT_EQ(outerCell->GetActiveSubItem(), nested);
  EXPECT_EQ(table->EditedRow, 2);
  EXPECT_EQ(table->EditedCol, 2);
  nested->SetEditedCell(0, 1);
  outerCell->StartInplaceEditing(second, nested);
  EXPECT_EQ(outerCell->GetActiveSubValue(), second);
  outerCell->StopInplaceEditing(first);  // not the active one: nothing changes
  EXPECT_EQ(outerCell->GetActiveSubValue(), second);
  outerCell->ReleaseActiveItem(nullptr);
  EXPECT_EQ(outerCell->GetActiveSubValue(), nullptr);
  EXPECT_EQ(outerCell->GetActiveSubItem(), nullptr);
  EXPECT_EQ(nested->EditedRow, -1);
  // A full deselect of a released nested cell finds nothing left to stop.
  second->Deselect(nullptr, false);
  EXPECT_EQ(outerCell->GetActiveSubValue(), nullptr);
}

// Making a cell the edited one (as find-in-cells does) puts it in the control's in-place slot
// and keeps its selection: in a writable editor the cell editor opens and takes the selection
// over; a read-only editor opens no editor and the cell shows its own selection.
TEST_F(CellEditorTest, TheEditedCellKeepsItsSelectionAndOpensAnEditorOnlyWhereWritable) {
  for (bool readOnly : {false, true}) {
    SCOPED_TRACE(readOnly ? "read-only" : "writable");
    editor->SetReadOnly(readOnly);
    table->GetCell(1, 0)->SetItemText(0, "first cell");
    TInFormCell* cell = table->GetCell(2, 1);
    cell->SetItemText(0, "alpha beta");
    table->MarkChanged();
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    table->SetEditedCell(1, 0);
    EXPECT_EQ(editor->GetInplaceValue(), table->GetCell(1, 0));
    cell->SetSelectionBounds(0, 7, 0, 11);
    table->SetEditedCell(2, 1);
    EXPECT_EQ(table->EditedRow, 2);
    EXPECT_EQ(table->EditedCol, 1);
    EXPECT_EQ(editor->GetInplaceValue(), cell);
    EXPECT_EQ(editor->GetInplaceOwnerItem(), table);
    if (readOnly) {
      EXPECT_EQ(Cell(), nullptr);
    } else {
      ASSERT_NE(Cell(), nullptr);
      EXPECT_EQ(Cell()->GetCell(), cell);
    }
    auto* live = dynamic_cast<TkxCusRichValue*>(cell->GetEditingValue());
    ASSERT_NE(live, nullptr);
    AnsiString selected;
    live->GetSelectedText(false, selected);
    EXPECT_EQ(selected, "beta");
    // The cell left behind keeps its text; making the edited cell edited again changes nothing.
    table->SetEditedCell(2, 1);
    EXPECT_EQ(editor->GetInplaceValue(), cell);
    EXPECT_EQ(Cells(), "0,1,2|first cell,b,c|d,alpha beta,f");
    V()->SetSelectionBounds(0, 1, 0, 1);
    EXPECT_EQ(editor->GetInplaceValue(), nullptr);
    EXPECT_EQ(Cell(), nullptr);
    EXPECT_EQ(table->EditedRow, -1);
    EXPECT_EQ(Cells(), "0,1,2|first cell,b,c|d,alpha beta,f");
  }
}

// The value to edit through: a document answers itself; a cell not yet edited in place gets
// its editor opened and answers the editor's document.
TEST_F(CellEditorTest, AValueForEditingOfACellIsItsOpenEditorsDocument) {
  TkxCustomValue* host = V();
  EXPECT_EQ(host->GetValueForEditing(), host);
  TkxCustomValue* cell = table->GetCell(1, 2);
  TkxCustomValue* value = cell->GetValueForEditing();
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->GetCell(), cell);
  EXPECT_EQ(value, Cell()->GetDocument());
  EXPECT_EQ(cell->GetValueForEditing(), value) << "an open editor stays";
}

TEST_F(CellEditorTest, ReadOnlyAndNumberRowCellsTakeOnlyArrows) {
  table->GetCell(2, 0)->SetReadOnly(true);
  Click(CellCentre(2, 0));
  ASSERT_NE(Cell(), nullptr);
  EXPECT_TRUE(CellEditorLocked());
  Type("q");
  Key(VK_BACK);
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Col, 1);
  EXPECT_FALSE(CellEditorLocked());
}

// The row of column numbers is the screen's: the arrows that go into a table from before it
// reach row 1, and those that go up or left out of row 1 leave the table, never putting the caret
// (whose selection a copy would take) in a number.
TEST_F(CellEditorTest, ArrowsIntoATablePassItsNumberRow) {
  auto at = [&] { return Cell() ? std::to_string(Cell()->Row) + "," + std::to_string(Cell()->Col) : "none"; };
  for (const Word key : {Word(VK_RIGHT), Word(VK_DOWN)}) {
    SCOPED_TRACE(key == VK_RIGHT ? "Right" : "Down");
    V()->SetCaretAtItem(0, V()->GetItemEndOffset(0), true);
    Key(key);
    EXPECT_EQ(at().substr(0, 2), "1,");
  }
  Click(CellCentre(1, 0));
  Key(VK_HOME);
  Key(VK_LEFT);
  EXPECT_EQ(at(), "none");
  Click(CellCentre(1, 1));
  Key(VK_UP);
  EXPECT_EQ(at(), "none");
}

// Row 0 is the number row only in a table that has one (a contract's); in one without (as a
// nested table read from a file comes) it is text like every other row: the caret goes there and
// types, the arrows reach it, a new column leaves its text, and a block of rows from it goes
// whole. Each path asks the table.
TEST_F(CellEditorTest, RowZeroIsTextInATableWithoutANumberRow) {
  for (const bool numbers : {true, false}) {
    SCOPED_TRACE(numbers ? "with a number row" : "without a number row");
    editor->FreeInplaceEditor();
    editor->ClearDocument();
    Build();
    table->NumberRow = numbers;
    if (!numbers)
      for (Integer c = 0; c < 3; ++c) {
        TInFormCell* cell = table->GetCell(0, c);
        cell->Clear();
        AddText(cell, std::string("h") + char('0' + c));
      }
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    const std::string row0 = numbers ? "0,1,2" : "h0,h1,h2";
    EXPECT_EQ(table->CellTakesTyping(0, 1), !numbers);

    Click(CellCentre(0, 1));
    ASSERT_NE(Cell(), nullptr);
    EXPECT_EQ(CellEditorLocked(), numbers);
    Key(VK_END);
    Type("x");
    EXPECT_EQ(Cells(), (numbers ? row0 : "h0,h1x,h2") + "|a,b,c|d,e,f");

    editor->FreeInplaceEditor();
    V()->SetCaretAtItem(0, V()->GetItemEndOffset(0), true);
    Key(VK_RIGHT);
    ASSERT_NE(Cell(), nullptr);
    EXPECT_EQ(Cell()->Row, numbers ? 1 : 0);

    // A column added after column 2: the number row numbers it, a text row 0 keeps its cells.
    Click(CellCentre(1, 2));
    editor->InsertCols(1, false);
    Pump();
    ASSERT_EQ(table->ColCount(), 4);
    EXPECT_EQ(Cells().substr(0, Cells().find('|')), numbers ? "0,1,2,3" : "h0,h1x,h2,");

    // Rows 0 and 1 chosen: a number row stays, a text row 0 goes with row 1.
    editor->FreeInplaceEditor();
    table->SelectCells(0, 0, 0, 1);
    editor->DeleteSelectedRows();
    Pump();
    EXPECT_EQ(table->RowCount(), numbers ? 2 : 1);
  }
}

// A cell that takes no typing refuses what would change it with a beep each (one for a key and
// its character), and says nothing for a key that changes nothing; Tab and Shift+Tab leave it.
TEST_F(CellEditorTest, ACellThatTakesNoTypingRefusesKeysAudibly) {
  table->GetCell(1, 1)->SetReadOnly(true);
  struct TCase {
    const char* name;
    std::function<void()> press;
    unsigned long beeps;
  };
  const std::vector<TCase> cases = {
      {"letter", [&] { Type("q"); }, 1},
      {"space", [&] { Type(" "); }, 1},
      {"backspace", [&] { Key(VK_BACK); }, 1},
      {"delete", [&] { Key(VK_DELETE); }, 1},
      {"enter", [&] { Key(VK_RETURN); }, 1},
      {"ctrl+v", [&] { Key('V', ssCtrl); }, 1},
      {"alt+backspace", [&] { Key(VK_BACK, ssAlt); }, 1},
      {"ctrl+l (1.5 line spacing)", [&] { Key('L', ssCtrl); }, 1},
      {"ctrl+c", [&] { Key('C', ssCtrl); }, 0},
      {"double-byte", [&] { Cell()->DeliverMessage(WM_CHAR, 0xD0D6, 0); }, 1},
      {"committed text", [&] { Cell()->ImeComposition(WideString(), u"中"); }, 1},
      {"home", [&] { Key(VK_HOME); }, 0},
      {"shift", [&] { Key(VK_SHIFT); }, 0}};
  for (const Integer row : {0, 1}) {
    Click(CellCentre(row, 1));  // the number row's cell, then the read-only one
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " in row " + std::to_string(row));
      ASSERT_NE(Cell(), nullptr);
      const unsigned long before = BeepCount();
      c.press();
      EXPECT_EQ(BeepCount() - before, c.beeps);
    }
  }
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  Key(VK_TAB);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 1);
  EXPECT_EQ(Cell()->Col, 2);
}

// The cell editor with the clipboard of the recording services.
class ReadOnlyCellKeysTest : public CellEditorTest {
 protected:
  void SetUp() override {
    InstallRecordingServices();
    RegisterKxClipboardFormats();
    CellEditorTest::SetUp();
  }
};

// A read-only cell refuses only what changes it: its text is selected with Shift and the moves,
// copied with Ctrl+C, and the window's shortcuts (Ctrl+F of "查找") reach the menu.
TEST_F(ReadOnlyCellKeysTest, AReadOnlyCellIsSelectedAndCopiedAndPassesTheWindowsShortcuts) {
  table->GetCell(1, 1)->SetReadOnly(true);
  editor->Options |= kxoCopyUnicode;
  auto* menu = new TMainMenu(form.get());
  auto* find = new TMenuItem(form.get());
  find->SetShortCut(TShortCut(scCtrl | Word('F')));
  Integer finds = 0;
  find->OnClick = [&](TObject*) { ++finds; };
  menu->Items()->Add(find);
  form->SetMenu(menu);
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  ASSERT_TRUE(CellEditorLocked());
  Key(VK_HOME);
  Key(VK_END, ssShift);
  Key('C', ssCtrl);
  EXPECT_EQ(Clipboard().GetAsWideText(), u"b");
  Key('F', ssCtrl);
  EXPECT_EQ(finds, 1);
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(Cell()->Row, 1);
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
}

// Tab and Shift+Tab pass the cells that take no typing (the number row, read-only cells) to the
// next and previous cell that can be edited; with none left the editor stays, with a beep. In a
// read-only document they go from cell to cell.
TEST_F(CellEditorTest, TabPassesTheCellsThatTakeNoTyping) {
  table->GetCell(1, 2)->SetReadOnly(true);
  table->GetCell(2, 0)->SetReadOnly(true);
  table->GetCell(2, 2)->SetReadOnly(true);
  auto at = [&] { return Cell() ? std::to_string(Cell()->Row) + "," + std::to_string(Cell()->Col) : "none"; };
  Click(CellCentre(1, 1));
  Key(VK_TAB);
  EXPECT_EQ(at(), "2,1");
  Type("x");
  unsigned long before = BeepCount();
  Key(VK_TAB);
  EXPECT_EQ(at(), "2,1") << "past the last cell that can be edited";
  EXPECT_EQ(BeepCount() - before, 1u);
  Key(VK_TAB, ssShift);
  EXPECT_EQ(at(), "1,1");
  Type("y");
  Key(VK_TAB, ssShift);
  EXPECT_EQ(at(), "1,0");
  before = BeepCount();
  Key(VK_TAB, ssShift);
  EXPECT_EQ(at(), "1,0") << "the number row takes no typing";
  EXPECT_EQ(BeepCount() - before, 1u);
  EXPECT_EQ(Cells(), "0,1,2|a,by,c|d,xe,f");
  // From a cell that takes no typing, reached with the mouse.
  Click(CellCentre(0, 2));
  Key(VK_TAB);
  EXPECT_EQ(at(), "1,0");
  Click(CellCentre(2, 2));
  Key(VK_TAB, ssShift);
  EXPECT_EQ(at(), "2,1");
  editor->SetReadOnly(true);
  Key(VK_TAB);
  EXPECT_EQ(at(), "2,2");
}

TEST_F(CellEditorTest, CaretGoesBeforeOrAfterATableItem) {
  // A table's line has the stops before (0) and after (1) the table; the caret lands on the one
  // asked for, in a document that starts or ends with the table too.
  for (Integer offset : {0, 1}) {
    V()->SetCaretAtItem(1, offset, false);
    EXPECT_EQ(V()->GetCurItemNo(), 1) << offset;
    EXPECT_EQ(V()->GetCurItemOffset(), offset) << offset;
  }
  V()->DeleteItems(2, 1);
  V()->DeleteItems(0, 1);
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  for (Integer offset : {0, 1}) {
    V()->SetCaretAtItem(0, offset, true);
    EXPECT_EQ(V()->GetCurItemNo(), 0) << offset;
    EXPECT_EQ(V()->GetCurItemOffset(), offset) << offset;
  }
  // The cell actions "end" and "start" put the document's caret after and before the table.
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  PostMessage(Cell()->GetHandle(), WM_KX_CELLACTION, 5, 0);
  Pump();
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(V()->GetCurItemOffset(), 1);
  Click(CellCentre(2, 1));
  ASSERT_NE(Cell(), nullptr);
  PostMessage(Cell()->GetHandle(), WM_KX_CELLACTION, 4, 0);
  Pump();
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(V()->GetCurItemOffset(), 0);
}

TEST_F(CellEditorTest, CellOriginsFollowTheTableAndTheEditorLiesOverItsCell) {
  table->SetCellPadding(3);
  // A long document below the table, so that the host can scroll.
  for (int i = 0; i < 60; ++i) AddText(V(), "line " + std::to_string(i));
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  TInFormCell* cell = table->GetCell(1, 1);
  Integer px = 0, py = 0, rx = 0, ry = 0;
  cell->GetOriginInParent(px, py);
  cell->GetOriginInRoot(rx, ry);
  EXPECT_EQ(px, table->ClientPosX + cell->Left + 3);
  EXPECT_EQ(py, table->ClientPosY + cell->Top + 3 + cell->GetVAlignOffset());
  EXPECT_EQ(std::vector<Integer>({px, py}), std::vector<Integer>({rx, ry}));
  // The origin is the cell's place in the document: the host's scrolling leaves it.
  editor->VScrollTo(40);
  ASSERT_GT(editor->GetVScrollPos(), 0);
  Integer sx = 0, sy = 0;
  cell->GetOriginInParent(sx, sy);
  EXPECT_EQ(std::vector<Integer>({sx, sy}), std::vector<Integer>({px, py}));
  // A point of the host document over the cell's text finds the cell's item.
  bool answer = false;
  Integer offset = -1, item = -1;
  TkxCusRichValue* doc = nullptr;
  V()->GetItemAtPoint(px + 2, py + 2, answer, false, offset, item, doc);
  EXPECT_EQ(doc, cell);
  EXPECT_EQ(item, 0);
  editor->VScrollTo(0);
  // The cell that moved tells its table, which takes its place in the document again.
  const Integer x = table->ClientPosX, y = table->ClientPosY;
  table->ClientPosX = table->ClientPosY = -50;
  cell->PositionChanged();
  EXPECT_EQ(std::vector<Integer>({table->ClientPosX, table->ClientPosY}),
            std::vector<Integer>({x, y}));
  // The editor's document lies where the editor lies over the host.
  Click(CellCentre(1, 1));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  Integer ex = 0, ey = 0;
  e->GetData()->GetOriginInParent(ex, ey);
  EXPECT_EQ(std::vector<Integer>({ex, ey}), std::vector<Integer>({e->GetLeft(), e->GetTop()}));
}

// A cell whose text is centred in a taller row: its editor lies over the centred text when it
// opens, while the person types, and when it opens again after a sizing that left the table as
// it was.
TEST_F(CellEditorTest, AnEditorLiesOverTheCentredTextOfItsCell) {
  table->SetCellPadding(2);
  for (Integer c = 0; c < 3; ++c) {
    table->GetCell(1, c)->VAlign = vaCenter;
    table->GetCell(1, c)->InnerHeight = 40;
  }
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  auto place = [&] { return std::vector<Integer>({Cell()->GetLeft(), Cell()->GetTop(), Cell()->GetHeight()}); };
  const std::vector<Integer> placed = place();
  EXPECT_GT(Cell()->GetTop(), table->ClientPosY + table->GetCell(1, 1)->Top) << "the text is centred";
  Key(VK_END);
  Type("xy");
  EXPECT_EQ(place(), placed) << "typing on the same line moved the editor";
  table->SuspendCellEditor();
  EXPECT_EQ(Cell(), nullptr);
  table->ResumeCellEditor();
  ASSERT_NE(Cell(), nullptr);
  EXPECT_EQ(place(), placed);
}

TEST_F(CellEditorTest, TheWordUnderAPointInACellOfAScrolledDocument) {
  TInFormCell* cell = table->GetCell(2, 1);
  cell->Clear();
  AddText(cell, "alpha beta");
  for (int i = 0; i < 60; ++i) AddText(V(), "line " + std::to_string(i));
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  editor->VScrollTo(1);
  ASSERT_GT(V()->GetVScrollPos(), 0);
  // The table takes its place in the scrolled client area, as painting does.
  cell->PositionChanged();
  Integer ox = 0, oy = 0, rx = 0, ry = 0;
  cell->GetOriginInRoot(ox, oy);
  V()->GetOriginInRoot(rx, ry);
  // The table is painted at its scrolled place: its client position is no document position.
  Integer dx = 0, dy = 0;
  V()->GetItemCoords(table->GetItemIndex(), dx, dy);
  ASSERT_NE(table->ClientPosY, dy);
  ASSERT_GT(cell->Lines.Count(), 0);
  const TCanvasLine* line = cell->Lines[0];
  // Client points over the first and the last letter of the cell's text.
  const Integer y = oy - ry + line->Top + line->Height / 2 - V()->GetVScrollPos();
  const Integer firstX = ox - rx + line->Left + 1 - V()->GetHScrollPos();
  const Integer lastX = ox - rx + line->Left + line->Width - 2 - V()->GetHScrollPos();
  AnsiString word;
  TkxCusRichValue* doc = nullptr;
  Integer offset = 0, item = -1, style = -1;
  ASSERT_TRUE(V()->GetWordAtPoint(word, firstX, doc, offset, item, style, y));
  EXPECT_EQ(doc, cell);
  EXPECT_EQ(word, "alpha");
  ASSERT_TRUE(V()->GetWordAtPoint(word, lastX, doc, offset, item, style, y));
  EXPECT_EQ(word, "beta");
  EXPECT_EQ(offset, 7);
}

TEST_F(CellEditorTest, KeysOfACellGoThroughTheHostEditor) {
  // A long document below the table, so that the host can scroll.
  for (int i = 0; i < 60; ++i) AddText(V(), "line " + std::to_string(i));
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  Integer keys = 0;
  editor->OnKeyDown = [&](TObject*, Word&, TShiftState) { ++keys; };
  Click(CellCentre(1, 1));
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  Key(VK_END);
  EXPECT_EQ(keys, 1);  // the host's key event sees a key of the cell once
  const Integer offset = e->GetData()->GetCurItemOffset();
  // Ctrl+Down and Ctrl+Up scroll the host's document; the cell's caret stays.
  const Integer scroll = editor->GetVScrollPos();
  Key(VK_DOWN, ssCtrl);
  EXPECT_GT(editor->GetVScrollPos(), scroll);
  ASSERT_EQ(Cell(), e);
  EXPECT_EQ(e->GetData()->GetCurItemOffset(), offset);
  Key(VK_UP, ssCtrl);
  EXPECT_EQ(editor->GetVScrollPos(), scroll);
  // Typing, Backspace and Ctrl+Z still edit the cell.
  Type("zy");
  Key(VK_BACK);
  EXPECT_EQ(Cells(), "0,1,2|a,bz,c|d,e,f");
  Key('Z', ssCtrl);  // the Backspace comes back
  EXPECT_EQ(Cells(), "0,1,2|a,bzy,c|d,e,f");
}

// An import while a cell is edited: appended it goes in at the cell's caret, unless the file holds
// a table; replacing the document closes the cell editor with the table it edits, as one undo
// step.
TEST_F(CellEditorTest, AnImportWithAnOpenCellEditorGoesIntoTheCellOrReplacesItAll) {
  test::TempDir dir;
  test::WriteAll(dir / "a.txt", "imported");
  TypeAtCellEnd(1, 1, "q");
  ASSERT_NE(Cell(), nullptr);
  ASSERT_TRUE(editor->LoadTextFile(dir / "a.txt", true)) << editor->LastFileError;
  Pump();
  EXPECT_EQ(Cells(), "0,1,2|a,bqimported,c|d,e,f");
  test::WriteAll(dir / "t.rtf", "{\\rtf1\\ansi x\\par AB\\par}");
  // Paragraphs of text go into the cell.
  ASSERT_TRUE(editor->OpenFile(dir / "t.rtf", true)) << editor->LastFileError;
  Pump();
  EXPECT_EQ(Cells(), "0,1,2|a,bqimportedxAB,c|d,e,f");
  // A file that holds a table (3 x 3, as a Word attachment has one) is refused in a cell, where
  // it would stand nested, widen the table past the margin and not print: the message says why
  // and the contract stays as it was, the cell editor open.
  test::WriteAll(dir / "table.rtf",
                 "{\\rtf1\\ansi before\\par"
                 "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a1\\cell a2\\cell a3\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl b1\\cell b2\\cell b3\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl c1\\cell c2\\cell c3\\cell\\row"
                 "\\pard after\\par}");
  const std::string stream = Stream();
  const Integer steps = V()->UndoList->Count();
  EXPECT_FALSE(editor->OpenFile(dir / "table.rtf", true));
  Pump();
  EXPECT_NE(editor->LastFileError.find("table.rtf 中有表格, 表格不能插入到单元格中"), std::string::npos)
      << editor->LastFileError;
  EXPECT_EQ(Cells(), "0,1,2|a,bqimportedxAB,c|d,e,f");
  EXPECT_EQ(Stream(), stream);
  EXPECT_EQ(V()->UndoList->Count(), steps);
  EXPECT_NE(Cell(), nullptr);
  // Outside the cell the same file comes in with its table.
  editor->FreeInplaceEditor();
  V()->SetCaretAtItem(V()->ItemCount() - 1, 1, false);
  ASSERT_TRUE(editor->OpenFile(dir / "table.rtf", true)) << editor->LastFileError;
  Integer tables = 0;
  for (Integer i = 0; i < V()->ItemCount(); ++i) tables += V()->GetItemStyle(i) == kxsTable;
  EXPECT_EQ(tables, 2);
  ASSERT_TRUE(editor->LoadTextFile(dir / "a.txt", false)) << editor->LastFileError;
  Pump();
  EXPECT_EQ(editor->GetInplaceEditor(), nullptr);
  ASSERT_EQ(V()->ItemCount(), 1);
  EXPECT_EQ(V()->GetItem(0)->IsUnicode() ? WideToUtf8(RawToWideString(V()->GetItemText(0))) : V()->GetItemText(0),
            "imported");
  // The replacement is one undo step: it brings back the table with what the cell took in.
  ASSERT_TRUE(editor->UndoEnabled());
  editor->Undo();
  Pump();
  EXPECT_EQ(Cells(), "0,1,2|a,bqimportedxAB,c|d,e,f");
}

// The main window enables its merge buttons on the caret-change report: dragging a block of cells
// reports the block, and the drag back to one cell reports that too.
TEST_F(CellEditorTest, DraggingABlockOfCellsReportsTheSelectedCells) {
  std::vector<Integer> reported;
  editor->OnCaretChange = [&](TObject*) { reported.push_back(editor->SelectedCellCount()); };
  SelectBlock(1, 0, 2, 1);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 4);
  reported.clear();
  SelectBlock(1, 1, 1, 1);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 1);
  // The pointer held down stays with the control it was pressed on: the host editor.
  reported.clear();
  Press(*editor, CellCentre(1, 0));
  Move(*editor, CellCentre(2, 1), true);
  Release(*editor, CellCentre(2, 1));
  Pump();
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 4);
}

}  // namespace
// Removing unused styles while a cell is edited in place: the cell editor's caret style is kept
// and follows the renumbering, so that typing in the cell goes on in the same style.
TEST_F(CellEditorTest, RemovingUnusedStylesRenumbersTheCellEditorsStyle) {
  TFontEx* italic = sheet->kxTextFormats.Add();
  italic->DocuFormat = fsItalic;
  italic->Standard = false;
  TFontEx* bold = sheet->kxTextFormats.Add();
  bold->DocuFormat = fsBold;
  bold->Standard = false;
  bold->Unicode = false;
  Click(CellCentre(1, 1));
  ASSERT_NE(Cell(), nullptr);
  Key(VK_END);
  editor->ApplyTextStyle(2);
  TDocValue* inCell = Cell()->GetDocValue();
  ASSERT_EQ(inCell->CurTextStyle, 2);
  TStyleUsageLists usage;
  usage.ConvertTextStyles = true;
  EXPECT_EQ(V()->RemoveUnusedStyles(usage), 1);
  EXPECT_EQ(sheet->kxTextFormats.Count(), 2);
  EXPECT_EQ(inCell->CurTextStyle, 1);
  EXPECT_EQ(editor->GetCurTextStyle(), 1);
  Type("!");
  EXPECT_EQ(Cells(), "0,1,2|a,b!,c|d,e,f");
  TkxCustomValue* v = table->GetCell(1, 1)->GetEditingValue();
  EXPECT_EQ(sheet->kxTextFormats.GetItem(v->GetItem(v->ItemCount() - 1)->StyleNo)->DocuFormat, fsBold);
}

// A control of a cell that is not being edited acts: the host hears it with the table's index.
TEST_F(CellEditorTest, AControlActionInACellReachesTheHostWithTheTablesIndex) {
  std::vector<std::pair<Integer, Integer>> heard;
  editor->OnControlAction = [&](TObject*, Integer action, Integer itemNo, TControl*) {
    heard.emplace_back(action, itemNo);
  };
  table->GetCell(2, 1)->DoControlAction(7, 0, nullptr);
  EXPECT_EQ(heard, (std::vector<std::pair<Integer, Integer>>{{7, table->GetItemIndex()}}));
}

namespace {

// Choosing a block of cells, or clearing the block, closes the cell's editor; what was typed
// stays in the cell.
TEST_F(CellEditorTest, ABlockChosenOrClearedClosesTheEditorKeepingItsContent) {
  TypeAtCellEnd(1, 1, "x");
  ASSERT_NE(Cell(), nullptr);
  table->SelectCells(1, 0, 1, 0);
  Pump();
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_TRUE(table->HasInnerSelection());
  EXPECT_EQ(Cells(), "0,1,2|a,bx,c|d,e,f");
  TypeAtCellEnd(2, 2, "y");
  ASSERT_NE(Cell(), nullptr);
  table->ClearCellSelection();
  Pump();
  EXPECT_EQ(Cell(), nullptr);
  EXPECT_EQ(table->EditedRow, -1);
  EXPECT_EQ(Cells(), "0,1,2|a,bx,c|d,e,fy");
}

// The host's undo of a closed cell's typing reopens the editor and hands it the steps; until
// the posted message runs the undo there, nothing can be typed into the cell (a key pressed
// meanwhile would otherwise be the step undone).
TEST_F(CellEditorTest, AnUndoHandedToTheCellLocksItUntilItRuns) {
  TypeAtCellEnd(1, 1, "x");
  editor->FreeInplaceEditor();
  Pump();
  ASSERT_EQ(Cells(), "0,1,2|a,bx,c|d,e,f");
  editor->Undo();
  TFormEditor* e = Cell();
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(e->GetReadOnly());
  EXPECT_FALSE(editor->GetReadOnly());
  test::TypeChar(*e, 'z');
  Pump();
  EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
  ASSERT_EQ(Cell(), e);
  EXPECT_FALSE(e->GetReadOnly());
  Type("w");
  EXPECT_EQ(Cells(), "0,1,2|a,bw,c|d,e,f");
}

// A cell has no host of its own: the root document's editor names its exported pictures and
// gives its cursor.
TEST_F(CellEditorTest, ACellAsksTheRootDocumentsHost) {
  TInFormCell* cell = table->GetCell(2, 1);
  editor->SetCursor(crHandPoint);
  EXPECT_EQ(cell->GetHostDefaultCursor(), crHandPoint);
  Integer asked = -2;
  editor->OnHtmlSaveImage = [&](TObject*, TkxCustomValue*, Integer index, const std::string&,
                                Integer, std::string& fileName, bool& doDefault) {
    asked = index;
    fileName = "cell.png";
    doDefault = false;
  };
  bool doDefault = true;
  std::string name;
  cell->DoHtmlSaveImage(cell, 3, doDefault, name, 0, "");
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(name, "cell.png");
  EXPECT_FALSE(doDefault);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

using test::CellEditorTest;

// Previewing, printing or exporting a PDF while typing in a cell, of the table or of a table
// inside a cell: the run sees the typed text in the document, and afterwards the same cell is
// edited again with the caret where it was and the keys, so that the next letters go on the
// typed text.
TEST_F(CellEditorTest, ThePrintCommandsLeaveTheCaretInTheCellBeingTyped) {
  TInFormCell* outerCell = table->GetCell(2, 2);
  outerCell->Clear();
  AddText(outerCell, "f");
  TInForm* nested = TInForm::CreateSized(2, 2, outerCell, "n");
  outerCell->AddItem("n", nested);
  for (Integer r = 0; r < 2; ++r)
    for (Integer c = 0; c < 2; ++c) {
      nested->GetCell(r, c)->Clear();
      AddText(nested->GetCell(r, c), std::string(1, char('p' + r * 2 + c)));
    }
  V()->Format(false, true, 0, 0, false, nullptr, 0, true);
  const TEditorPrintHooks saved = EditorPrintHooks();
  std::string seen;
  // The run reads the edited cell's text from the document, no editor open on it.
  auto run = [&](TInForm* t, Integer row, Integer col) {
    EXPECT_EQ(t->InPlaceEditor, nullptr);
    TkxCustomValue* v = t->GetCell(row, col);
    seen.clear();
    for (Integer k = 0; k < v->ItemCount(); ++k) seen += v->GetItemText(k);
  };
  struct Case {
    const char* Command;
    std::function<void()> Run;
  };
  TInForm* target = nullptr;
  Integer row = 0, col = 0;
  EditorPrintHooks().Preview = [&](TCusPageWeaver*) { run(target, row, col); };
  EditorPrintHooks().Print = [&](TCusPageWeaver*, bool) { run(target, row, col); };
  EditorPrintHooks().ExportToPdf = [&](TCusPageWeaver*, const std::string&, bool) { run(target, row, col); };
  const Case commands[] = {{"preview", [&] { editor->PrintPreview(); }},
                           {"print", [&] { editor->Print(true); }},
                           {"pdf", [&] { editor->ExportToPdf("unused.pdf", false); }}};
  for (bool inner : {false, true}) {
    for (const Case& c : commands) {
      SCOPED_TRACE(std::string(c.Command) + (inner ? " nested" : ""));
      target = inner ? nested : table;
      row = 1, col = inner ? 1 : 0;
      if (inner) {
        nested->ActivateCell(row, col, false);
        ASSERT_NE(nested->InPlaceEditor, nullptr);
        nested->InPlaceEditor->GetControl()->SetFocus();
      } else {
        Click(CellCentre(row, col));
      }
      Pump();
      Key(VK_END);
      Type("x");
      c.Run();
      Pump();
      EXPECT_NE(seen.find("x"), std::string::npos) << seen;
      ASSERT_NE(target->InPlaceEditor, nullptr) << "the cell is not edited again";
      EXPECT_EQ(target->InPlaceEditor->GetRow(), row);
      EXPECT_EQ(target->InPlaceEditor->GetCol(), col);
      EXPECT_EQ(TWinControl::FocusedControl(), target->InPlaceEditor->GetControl());
      Type("y");
      editor->FreeInplaceEditor();
      Pump();
      TkxCustomValue* v = target->GetCell(row, col);
      std::string text;
      for (Integer k = 0; k < v->ItemCount(); ++k) text += v->GetItemText(k);
      EXPECT_NE(text.find("xy"), std::string::npos) << text;
    }
  }
  EditorPrintHooks() = saved;
}

}  // namespace
}  // namespace kx

namespace kx::test {
namespace {

// Each way of leaving a cell hands its history to the document: Ctrl+Z, pressed wherever the
// caret went (another cell, a read-only label cell as the parties' tables have, the text beside
// the table), takes back the letters typed in it one by one, and Ctrl+Y brings them again.
TEST_F(CellEditorTest, TheKeysUndoACellsTypingAfterEveryWayOfLeavingIt) {
  AddUndoMenu();
  table->GetCell(1, 0)->SetReadOnly(true);
  const struct {
    const char* Name;
    std::function<void()> Leave;
    const char* Where;  // the cell the caret is in afterwards, or "none"
  } exits[] = {
      {"Left into a read-only cell", [&] { Key(VK_HOME); Key(VK_LEFT); Key(VK_LEFT); }, "1,0"},
      {"Right into the next cell", [&] { Key(VK_END); Key(VK_RIGHT); }, "1,2"},
      {"Down into the next row", [&] { Key(VK_DOWN); }, "2,1"},
      {"Up out of the table", [&] { Key(VK_UP); }, "none"},
      {"Tab", [&] { Key(VK_TAB); }, "1,2"},
      {"Shift+Tab, no cell before the read-only one to take it", [&] { Key(VK_TAB, ssShift); }, "1,1"},
      {"Escape, which stays", [&] { Key(VK_ESCAPE); }, "1,1"},
      {"a click into a read-only cell", [&] { Click(CellCentre(1, 0)); }, "1,0"},
      {"a click into another cell", [&] { Click(CellCentre(2, 2)); }, "2,2"},
      {"a command that closes the editor", [&] { editor->FreeInplaceEditor(); Pump(); }, "none"},
  };
  auto where = [&] { return Cell() ? std::to_string(Cell()->Row) + "," + std::to_string(Cell()->Col) : "none"; };
  // The key, and what it posts (an undo handed to a cell runs one message later).
  auto ctrl = [&](char key) {
    Key(Word(key), ssCtrl);
    for (int k = 0; k < 10 && PostedMessageCount() > 0; ++k) Pump();
  };
  const std::string original = Stream();
  for (const auto& exit : exits) {
    SCOPED_TRACE(exit.Name);
    TypeAtCellEnd(1, 1, "x");
    Key(VK_HOME);
    Type("y");
    const std::string typed = Cells();
    ASSERT_EQ(typed, "0,1,2|a,ybx,c|d,e,f");
    exit.Leave();
    EXPECT_EQ(where(), exit.Where);
    ctrl('Z');
    EXPECT_EQ(Cells(), "0,1,2|a,bx,c|d,e,f");
    ctrl('Z');
    EXPECT_EQ(Cells(), "0,1,2|a,b,c|d,e,f");
    ctrl('Y');
    ctrl('Y');
    EXPECT_EQ(Cells(), typed);
    while (CanUndo()) UndoOnce();
    editor->FreeInplaceEditor();
    Pump();
    ASSERT_EQ(Stream(), original);
  }
}

// Undo and redo from a read-only cell (where a row deletion leaves the caret) are the
// document's, as the tool bar's are: the keys take back the last change and bring it again.
TEST_F(CellEditorTest, UndoAndRedoKeysWorkInAReadOnlyCell) {
  AddUndoMenu();
  V()->SetCaretAtItem(2, 6, false);
  editor->SetFocus();
  Type("!");
  table->GetCell(2, 0)->SetReadOnly(true);
  Click(CellCentre(2, 0));
  ASSERT_NE(Cell(), nullptr);
  ASSERT_TRUE(CellEditorLocked());
  const unsigned long before = BeepCount();
  Key('Z', ssCtrl);
  EXPECT_EQ(V()->GetItemText(2), "after");
  Key('Y', ssCtrl);
  EXPECT_EQ(V()->GetItemText(2), "after!");
  EXPECT_EQ(BeepCount(), before);
}
}  // namespace
}  // namespace kx::test
