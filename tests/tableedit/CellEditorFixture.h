// An editor on a form with a paragraph, a 3 x 3 table (row 0 the column numbers, cells "a" to
// "f" below) and a closing paragraph; the cell editor's hooks installed; mouse and keys sent as
// the window messages a person's input makes.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/TextRoutines.h"
#include "editor/EditorOnForm.h"
#include "editor/value/DocValue.h"
#include "platform/controls/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"
#include "support/ScriptedInput.h"
#include "tableedit/FormEditor.h"

namespace kx::test {

class CellEditorTest : public EditorOnFormTest {
 protected:
  void SetUp() override {
    SetUpForm(460, 320);
    InstallCellEditorHooks();
    CellEditorLocked() = false;
    Build();
  }
  void TearDown() override {
    CellEditorLocked() = false;
    EditorOnFormTest::TearDown();
  }
  TDocValue* V() { return editor->GetDocValue(); }
  void AddText(TkxCustomValue* doc, const std::string& text) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    doc->AddItem(text, item);
  }
  void Build() {
    AddText(V(), "before");
    table = TInForm::CreateSized(3, 3, V(), "t1");
    table->ParaNo = 0;
    table->NumberRow = true;  // row 0 holds the column numbers, as a contract's table does
    table->CellBorderWidth = 1;
    table->CellHSpacing = table->CellVSpacing = 0;
    table->SetCellPadding(0);
    V()->AddItem("t1", table);
    for (Integer r = 0; r < 3; ++r)
      for (Integer c = 0; c < 3; ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        cell->Clear();
        AddText(cell, r == 0 ? std::to_string(c) : std::string(1, char('a' + (r - 1) * 3 + c)));
      }
    AddText(V(), "after");
    V()->Format(false, true, 0, 0, false, nullptr, 0, true);
    V()->UndoList->Clear();
  }
  std::string Stream() {
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  // The texts of the table's cells row by row ("-" for a covered position).
  std::string Cells() {
    std::ostringstream o;
    for (Integer r = 0; r < table->RowCount(); ++r) {
      o << (r ? "|" : "");
      for (Integer c = 0; c < table->ColCount(); ++c) {
        TInFormCell* cell = table->GetCell(r, c);
        if (c) o << ",";
        if (!cell) {
          o << "-";
          continue;
        }
        TkxCustomValue* v = cell->GetEditingValue();
        // Text items as UTF-8 (Unicode items decoded).
        for (Integer k = 0; k < v->ItemCount(); ++k)
          o << (v->GetItem(k)->IsUnicode() ? WideToUtf8(RawToWideString(v->GetItemText(k))) : v->GetItemText(k));
      }
    }
    return o.str();
  }
  // The centre of a cell's box in the editor's client coordinates.
  TPoint CellCentre(Integer row, Integer col) {
    TInFormCell* cell = table->GetCell(row, col);
    return TPoint{table->ClientPosX + cell->Left + cell->Width / 2,
                  table->ClientPosY + cell->Top + cell->Height / 2};
  }
  void Press(TWinControl& c, TPoint p) {
    c.DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
  }
  void Release(TWinControl& c, TPoint p) {
    c.DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(p.X), Word(p.Y)));
  }
  void Move(TWinControl& c, TPoint p, bool leftDown) {
    c.DeliverMessage(WM_MOUSEMOVE, leftDown ? WPARAM(MK_LBUTTON) : WPARAM(0), MakeLParam(Word(p.X), Word(p.Y)));
  }
  void Click(TPoint p) {
    Press(*editor, p);
    if (TFormEditor* e = Cell()) Release(*e, TPoint{p.X - e->GetLeft(), p.Y - e->GetTop()});
    else Release(*editor, p);
    Pump();
  }
  TFormEditor* Cell() { return dynamic_cast<TFormEditor*>(table->InPlaceEditor); }
  // Drags from one cell to another: the press opens the editor, the drag selects the block.
  void SelectBlock(Integer r1, Integer c1, Integer r2, Integer c2) {
    Press(*editor, CellCentre(r1, c1));
    TFormEditor* e = Cell();
    ASSERT_NE(e, nullptr);
    const TPoint to = CellCentre(r2, c2);
    const TPoint local{to.X - e->GetLeft(), to.Y - e->GetTop()};
    Move(*e, local, true);
    Release(*e, local);
    Pump();
  }
  // The key goes where the focus is (the cell editor while it is open).
  void Key(Word vk, TShiftState shift = 0) {
    SetKeyboardShift(shift);
    TWinControl* target = TWinControl::FocusedControl();
    if (!target) target = editor;
    PressKey(*target, vk);
    SetKeyboardShift(0);
    Pump();
  }
  void Type(const std::string& text) {
    for (char ch : text) {
      TWinControl* target = TWinControl::FocusedControl();
      if (!target) target = editor;
      TypeChar(*target, ch);
    }
    Pump();
  }
  // A click into the cell, the caret to the end of its line, and the text typed there.
  void TypeAtCellEnd(Integer row, Integer col, const std::string& text) {
    Click(CellCentre(row, col));
    Key(VK_END);
    Type(text);
  }
  void Pump() { Application->ProcessMessages(); }
  // One undo (redo) as the user's command: on the host editor, then the posted messages.
  void UndoOnce() {
    editor->Undo();
    Pump();
  }
  void RedoOnce() {
    editor->Redo();
    Pump();
  }
  bool CanUndo() {
    TCusPageWeaver* inner = editor->GetInnermostEditor();
    return editor->UndoEnabled() || (inner != editor && inner->UndoEnabled());
  }
  bool CanRedo() {
    TCusPageWeaver* inner = editor->GetInnermostEditor();
    return editor->RedoEnabled() || (inner != editor && inner->RedoEnabled());
  }

  TInForm* table = nullptr;
};

}  // namespace kx::test
