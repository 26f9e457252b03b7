// A form holding a button, an editor and another button, for the tests of keyboard focus moving
// through the editor's embedded items and on to the form's other controls.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "tables/InForm.h"

namespace kx::test {

class EditorOnFormTest : public ::testing::Test {
 protected:
  // The editor stands at (0, 30) with the given size; the second button 10 pixels below it.
  // PrepareStyles adds styles to the sheet before the editor takes it.
  void SetUpForm(Integer editorWidth, Integer editorHeight,
                 const std::function<void(TFormat&)>& prepareStyles = nullptr) {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    InstallStyleSectionHooks();
    // The writers the program installs at start-up (the selection's text, the clipboard's RTF).
    InstallDocumentWriterHooks();
    RegisterDocItemKinds();
    RegisterTableClasses();
    InitPageSetupDefaults();
    sheet = std::make_unique<TFormat>(nullptr);
    sheet->kxTextFormats.GetItem(0)->Unicode = false;
    if (prepareStyles) prepareStyles(*sheet);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(0, 0, 500, 400);
    // Shown before its controls come, the form gives none of them the keyboard: each test gives
    // it to the control it starts from.
    form->Show();
    before = new TButton(form.get());
    before->SetParent(form.get());
    editor = new TCusPageWeaver(form.get());
    editor->SetBorderStyle(bsNoBorder);
    editor->SetParent(form.get());
    editor->SetBounds(0, 30, editorWidth, editorHeight);
    editor->SetTabStop(true);
    editor->SetStyle(sheet.get());
    after = new TButton(form.get());
    after->SetParent(form.get());
    after->SetBounds(0, 30 + editorHeight + 10, 80, 24);
  }
  void TearDown() override {
    form.reset();
    sheet.reset();
    FreeSharedHintWindow();
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  // The window's menu with 撤消 (Ctrl+Z) and 恢复 (Ctrl+Y) of the editor, as the program has it:
  // a key that the focused control leaves runs the menu's shortcut.
  void AddUndoMenu() {
    auto* menu = new TMainMenu(form.get());
    auto* edit = new TMenuItem(form.get());
    edit->SetCaption("编辑");
    menu->Items()->Add(edit);
    for (const bool redo : {false, true}) {
      auto* item = new TMenuItem(form.get());
      item->SetCaption(redo ? "恢复" : "撤消");
      item->SetShortCut(ShortCut(redo ? 'Y' : 'Z', ssCtrl));
      item->OnClick = [this, redo](TObject*) { redo ? editor->Redo() : editor->Undo(); };
      edit->Add(item);
    }
    form->SetMenu(menu);
  }
  TRichEditValue* Value() { return editor->GetValue(); }
  // One Tab (or Shift+Tab) as the person presses it: into the editor when another control has
  // the focus, through the editor's key handling when it has it.
  void Tab(bool backward) {
    TWinControl* had = TWinControl::FocusedControl();
    SetKeyboardShift(backward ? ssShift : 0);
    if (had == editor) editor->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
    else editor->SetFocus();
    SetKeyboardShift(0);
  }

  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TForm> form;
  TButton* before = nullptr;
  TButton* after = nullptr;
  TCusPageWeaver* editor = nullptr;
};

}  // namespace kx::test
