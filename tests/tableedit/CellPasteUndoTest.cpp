// A paste into a table cell is one undo step of the cell; the host's undo hands it back to the
// cell's editor, which takes it out whole. What one key does is one undo step: a key that
// replaces the selection (Enter, a letter as the window delivers it, a character typed byte by
// byte, Tab) takes the selection out and puts in its text in one step, in the document and in a
// cell; and a key that changes nothing leaves no step, in the cell or in the document that takes
// the cell's history when its editor closes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tableedit/EditingWithCellsFixture.h"

namespace kx::test {
namespace {

class CellPasteUndoTest : public EditingWithCellsTest {
 public:
  // The posted messages, and those they post (the cell's undo runs so).
  void Pump() {
    for (int k = 0; k < 20; ++k) Application->ProcessMessages();
  }
  // The cell's items: style, how each joins the one before ("/" paragraph, "\" line, "|" same
  // line) and its stored text.
  static std::string Items(TkxCustomValue& v) {
    std::string s;
    for (Integer i = 0; i < v.ItemCount(); ++i) {
      const TCusDocElement* it = v.GetItem(i);
      if (i > 0) s += it->GetContinuesPrev() ? "|" : it->GetLineBreakBefore() ? "\\" : "/";
      s += "<" + std::to_string(it->StyleNo) + ">" + v.GetItemText(i);
    }
    return s;
  }
};

TEST_F(CellPasteUndoTest, UndoFromTheHostTakesAPasteIntoACellOutWhole) {
  const struct {
    const char* Name;
    Integer Si, So, Ei, Eo;  // copied from "cd/[L1.0]|[pic]/ef"
    bool AtEnd;              // the caret at the end of the cell's first line, else at its start
  } cases[] = {
      // a paragraph end and a marker, before the cell's second line: the marker needs an item
      // of its line, which the editor opened by the undo would add when it takes the cell's items
      {"marker before a line", 0, 3, 1, 1, true},
      {"paragraphs with a marker and a picture", 0, 2, 3, 2, true},
      {"at the cell's start", 0, 2, 3, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("cd/[L1.0]|[pic]/ef");
    Select(c.Si, c.So, c.Ei, c.Eo);
    editor->CopyDef();
    TInForm* t = InsertTableItem(V()->ItemCount());
    TInFormCell* cell = t->GetCell(1, 0);
    cell->Clear();
    for (const char* text : {"gh", "XY"}) {
      TCusDocElement* item = CreateDocItem(0, cell);
      item->ParaNo = 0;
      if (text[0] == 'X') item->SetLineBreakBefore(true);
      cell->AppendItem(text, item);
    }
    V()->FormatAll(nullptr);
    V()->UndoList->Clear();
    const std::string before = Items(*cell->GetEditingValue());
    ASSERT_TRUE(t->ActivateCellEditor(-1, 1, 0, ceoShowCaret | ceoCaretAtStart));
    Pump();
    TCusPageWeaver* inner = editor->GetInnermostEditor();
    ASSERT_NE(inner, editor);
    if (c.AtEnd) inner->GetDocValue()->SetCaretAtItem(0, 3, false);
    editor->Paste();
    Pump();
    ASSERT_NE(Items(*cell->GetEditingValue()), before);
    // The editor closes; the host's undo opens one on the cell again and hands it the step.
    editor->FreeInplaceEditor();
    Pump();
    for (int k = 0; editor->UndoEnabled() && k < 10; ++k) {
      editor->Undo();
      Pump();
    }
    editor->FreeInplaceEditor();
    Pump();
    EXPECT_EQ(Items(*t->GetCell(1, 0)->GetEditingValue()), before);
  }
}

class ReplacingUndoTest : public EditingWithCellsTest {
 public:
  void Pump() {
    for (int k = 0; k < 20; ++k) Application->ProcessMessages();
  }
  // A key as the window delivers it: the key, then its characters, then its release.
  void KeyWithChars(TWinControl& target, Word vk, const std::string& chars, TShiftState shift = 0) {
    SetKeyboardShift(shift);
    target.DeliverMessage(WM_KEYDOWN, vk, 0);
    for (char c : chars) target.DeliverMessage(WM_CHAR, Byte(c), 0);
    target.DeliverMessage(WM_KEYUP, vk, 0);
    SetKeyboardShift(0);
  }
  // The table's cell (1, 0) holding Text, its editor open; the document's history empty.
  TFormEditor* OpenCell(const std::string& text) {
    TInForm* t = InsertTableItem(V()->ItemCount());
    TInFormCell* cell = t->GetCell(1, 0);
    cell->Clear();
    TCusDocElement* item = CreateDocItem(0, cell);
    item->ParaNo = 0;
    cell->AppendItem(Utf8ToAnsi(text), item);
    V()->FormatAll(nullptr);
    V()->UndoList->Clear();
    if (!t->ActivateCellEditor(-1, 1, 0, ceoShowCaret | ceoCaretAtStart)) return nullptr;
    Pump();
    return dynamic_cast<TFormEditor*>(editor->GetInnermostEditor());
  }
  // The items' texts, "/" before a paragraph, "|" before a non-text item and after it.
  static std::string Text(TkxCustomValue& v) {
    std::string s;
    for (Integer i = 0; i < v.ItemCount(); ++i) {
      const TCusDocElement* it = v.GetItem(i);
      if (i > 0 && !it->GetContinuesPrev()) s += "/";
      if (it->StyleNo == kxsTab) s += "|[tab]|";
      else if (it->StyleNo == kxsListMarker) s += "[L]";
      else s += AnsiToUtf8(v.GetItemText(i));
    }
    return s;
  }
};

TEST_F(ReplacingUndoTest, AKeyOverASelectionIsOneUndoStep) {
  const std::string gbk = Utf8ToAnsi("合");
  const struct {
    const char* Name;
    std::function<void(ReplacingUndoTest&, TWinControl&)> Key;
    const char* After;  // "abcd" with "bc" selected
  } keys[] = {
      {"Enter", [](ReplacingUndoTest& t, TWinControl& e) { t.KeyWithChars(e, VK_RETURN, "\r"); }, "a/d"},
      {"Shift+Enter", [](ReplacingUndoTest& t, TWinControl& e) { t.KeyWithChars(e, VK_RETURN, "\r", ssShift); },
       "a/d"},
      {"a letter key", [](ReplacingUndoTest& t, TWinControl& e) { t.KeyWithChars(e, 'X', "x"); }, "axd"},
      {"a letter without its key", [](ReplacingUndoTest&, TWinControl& e) { e.DeliverMessage(WM_CHAR, 'x', 0); },
       "axd"},
      {"a double-byte character byte by byte",
       [&gbk](ReplacingUndoTest&, TWinControl& e) {
         for (char c : gbk) e.DeliverMessage(WM_CHAR, Byte(c), 0);
       },
       "a合d"},
      {"Tab", [](ReplacingUndoTest& t, TWinControl& e) { t.KeyWithChars(e, VK_TAB, "\t"); }, "a|[tab]|d"},
  };
  for (const bool inCell : {false, true}) {
    for (const auto& k : keys) {
      // Tab leaves a cell for the next one.
      if (inCell && std::string(k.Name) == "Tab") continue;
      SCOPED_TRACE(std::string(k.Name) + (inCell ? " in a cell" : " in the document"));
      Build("abcd");
      TWinControl* target = editor;
      TDocValue* v = V();
      if (inCell) {
        TFormEditor* cell = OpenCell("abcd");
        ASSERT_NE(cell, nullptr);
        target = cell;
        v = cell->GetDocValue();
      }
      v->SetSelectionBounds(0, 2, 0, 4);
      k.Key(*this, *target);
      Pump();
      const std::string after = Text(*v);
      EXPECT_EQ(after, k.After);
      EXPECT_EQ(v->UndoList->GroupDepth, 0);
      EXPECT_EQ(v->UndoList->Count(), 1);
      editor->Undo();
      Pump();
      EXPECT_EQ(Text(*v), "abcd");
      EXPECT_EQ(v->UndoList->Count(), 0);
      editor->Redo();
      Pump();
      EXPECT_EQ(Text(*v), after);
      editor->FreeInplaceEditor();
      Pump();
    }
  }
}

// Backspace and Ctrl+Delete over a numbered cell's selected list marker change nothing (the
// marker stays with its empty paragraph): no step in the cell, and none in the document once the
// editor closes; the document's last edit stays the one Ctrl+Z takes back.
TEST_F(ReplacingUndoTest, AKeyThatChangesNothingInACellLeavesNoStep) {
  for (const TShiftState shift : {TShiftState(0), TShiftState(ssCtrl)}) {
    SCOPED_TRACE(shift ? "Ctrl+Delete" : "Backspace");
    const Word key = shift ? VK_DELETE : VK_BACK;
    Build("ab");
    TFormEditor* cell = OpenCell("");
    ASSERT_NE(cell, nullptr);
    editor->SetNumbering(true);
    TDocValue* cv = cell->GetDocValue();
    ASSERT_EQ(cv->GetItemStyle(0), kxsListMarker);
    editor->FreeInplaceEditor();
    Pump();
    V()->UndoList->Clear();
    // The document's one edit: a letter typed after "ab".
    V()->SetCaretAtItem(0, 3, false);
    editor->DeliverMessage(WM_CHAR, '!', 0);
    ASSERT_EQ(V()->GetItemText(0), "ab!");
    TInForm* t = nullptr;
    for (Integer i = 0; i < V()->ItemCount() && !t; ++i) t = dynamic_cast<TInForm*>(V()->GetItem(i));
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->ActivateCellEditor(-1, 1, 0, ceoShowCaret | ceoCaretAtStart));
    Pump();
    cell = dynamic_cast<TFormEditor*>(editor->GetInnermostEditor());
    ASSERT_NE(cell, nullptr);
    cv = cell->GetDocValue();
    const std::string before = Text(*cv);
    // A click on the marker selects it, up to its paragraph's text.
    {
      const TCanvasLine* line = cv->Lines[0];
      const LPARAM at = MakeLParam(Word(line->Left + 2), Word(line->Top + line->Height / 2));
      cell->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
      cell->DeliverMessage(WM_LBUTTONUP, 0, at);
      Pump();
    }
    KeyWithChars(*cell, key, "", shift);
    Pump();
    EXPECT_EQ(Text(*cv), before);
    EXPECT_EQ(cv->UndoList->Count(), 0);
    // Closed, the cell hands the document nothing: undo takes the typed letter back, redo brings
    // it again, and the next undo still takes it.
    editor->FreeInplaceEditor();
    Pump();
    for (const char* expected : {"ab", "ab!", "ab"}) {
      if (std::string(expected) == "ab!") editor->Redo();
      else editor->Undo();
      Pump();
      EXPECT_EQ(V()->GetItemText(0), expected);
    }
    EXPECT_FALSE(editor->UndoEnabled());
  }
}

// The host's undo hands a cell's step back to the cell's editor, which undoes it and keeps its
// redo; the document's redo stack gets no empty step for it. Redone in the cell, the next redo
// is the document's edit undone before.
TEST_F(ReplacingUndoTest, RedoAfterACellsStepWentBackToItsEditorRedoesTheDocumentsEdit) {
  Build("ab");
  TFormEditor* cell = OpenCell("");
  ASSERT_NE(cell, nullptr);
  cell->DeliverMessage(WM_CHAR, 'x', 0);
  TInFormCell* c = cell->Cell;
  ASSERT_EQ(Text(*c->GetEditingValue()), "x");
  editor->FreeInplaceEditor();
  Pump();
  V()->SetCaretAtItem(0, 3, false);
  editor->DeliverMessage(WM_CHAR, '!', 0);
  ASSERT_EQ(V()->GetItemText(0), "ab!");
  editor->Undo();
  Pump();
  EXPECT_EQ(V()->GetItemText(0), "ab");
  editor->Undo();
  Pump();
  ASSERT_NE(editor->GetInnermostEditor(), editor) << "the cell's editor took its step back";
  EXPECT_EQ(Text(*editor->GetInnermostEditor()->GetDocValue()), "");
  editor->Redo();
  Pump();
  EXPECT_EQ(Text(*editor->GetInnermostEditor()->GetDocValue()), "x");
  editor->Redo();
  Pump();
  EXPECT_EQ(V()->GetItemText(0), "ab!");
  EXPECT_FALSE(editor->RedoEnabled());
}

// Enter with a table's cells chosen whole and the selection drawn on past the table by
// Shift+Right breaks nothing (the paragraph after the table begins there already): it leaves no
// step, and the next undo takes back the edit made before it.
TEST_F(ReplacingUndoTest, EnterThatBreaksNothingAfterChosenCellsLeavesNoStep) {
  Build("ab/c");
  TInForm* t = InsertTableItem(1);
  V()->UndoList->Clear();
  V()->SetCaretAtItem(0, 3, false);
  editor->DeliverMessage(WM_CHAR, '!', 0);
  ASSERT_EQ(Text(*V()), "ab!/t/c");
  t->SelectCells(0, 0, 1, 1);
  KeyWithChars(*editor, VK_RIGHT, "", ssShift);
  Pump();
  ASSERT_EQ(V()->ActiveItem, t);
  ASSERT_TRUE(V()->SelectionExists(false, false));
  KeyWithChars(*editor, VK_RETURN, "\r");
  Pump();
  EXPECT_EQ(Text(*V()), "ab!/t/c");
  EXPECT_EQ(V()->UndoList->Count(), 1);
  editor->Undo();
  Pump();
  EXPECT_EQ(Text(*V()), "ab/t/c");
  EXPECT_FALSE(editor->UndoEnabled());
}

}  // namespace
}  // namespace kx::test
