// The main window's commands driven as a person drives them, headless: a menu is opened (its
// opening event sets the items' states) before an item is chosen, a tool button is pressed,
// dialogs are answered by scripts. The enabled and pressed states follow the document's state
// (folder, contract, read-only contract, caret in a cell, a block of cells) and each command's
// effect shows in the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/Gbk.h"
#include "../support/TempDir.h"
#include "ContractFixture.h"
#include "app/MainForm.h"
#include "app/Startup.h"
#include "app/dialogs/AddTable.h"
#include "app/dialogs/InsertRowCol.h"
#include "app/dialogs/SplitCell.h"
#include "document/model/DocItem.h"
#include "document/settings/PageSetup.h"
#include "document/styles/StyleSheet.h"
#include "drawing/view/KxCAD.h"
#include "editor/value/DocValue.h"
#include "editor/control/PageWeaver.h"
#include "editor/undo/UndoStack.h"
#include "figures/Rect.h"
#include "platform/controls/Dialogs.h"
#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::Gbk;
std::string Utf8(const AnsiString& gbk) { return AnsiToUtf8(gbk, 936); }

class MainCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    services = &InstallRecordingServices();
    dialogs = &services->Dialogs;
    RegisterSystemClasses();
    SetFixedMetricsFonts(true);
    InitPageSetupDefaults();
    SetAppPath(dir.Path());
    std::string bytes;
    bytes += MakeLibraryRecord(Gbk("合同范本"), 0, 0, "") + "\r\n";
    bytes += MakeLibraryRecord(Gbk("劳动合同"), 1, 1, Contract("劳动合同第一条")) + "\r\n";
    bytes += MakeLibraryRecord(Gbk("空合同"), 1, 1, "") + "\r\n";
    test::WriteAll(dir / "ZeDodo.zlk", bytes);
    form = CreateForm<TFHTMB>(nullptr);
    form->Show();
    rich = form->Rich;
    dialogs->Calls.clear();
  }
  void TearDown() override {
    delete form;
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }

  static std::string Contract(const std::string& utf8) { return test::OneParagraphContract(utf8); }

  TMenuItem* Item(const char* name) { return form->MenuItemNamed(name); }
  TToolButton* Button(const char* name) { return form->ButtonNamed(name); }
  // Opens the menu that holds the item (its opening event runs), then chooses the item.
  void Choose(const char* name) {
    TMenuItem* item = Item(name);
    ASSERT_NE(item, nullptr) << name;
    item->GetParent()->Click();
    item->Click();
  }
  // The enabled items of a menu after it was opened, by name.
  std::vector<std::string> EnabledAfterOpening(TMenuItem* menu) {
    menu->Click();
    std::vector<std::string> names;
    for (Integer i = 0; i < menu->Count(); ++i)
      if (menu->Items(i)->GetEnabled()) names.push_back(menu->Items(i)->GetName());
    return names;
  }
  std::vector<std::string> EnabledButtons(TToolBar* bar) {
    std::vector<std::string> names;
    for (Integer i = 0; i < bar->ControlCount(); ++i)
      if (bar->Controls(i)->GetEnabled()) names.push_back(bar->Controls(i)->GetName());
    return names;
  }
  std::vector<std::string> ItemNames(TMenuItem* menu) {
    std::vector<std::string> names;
    for (Integer i = 0; i < menu->Count(); ++i) names.push_back(menu->Items(i)->GetName());
    return names;
  }

  // Inserts a table through "插入" > "表格" with the dialog answered.
  void InsertTable(Integer rows, Integer cols) {
    dialogs->ModalScripts.push_back([=](TForm& f) {
      auto& d = static_cast<TFAddTable&>(f);
      d.ERows->SetText(std::to_string(rows));
      d.ECols->SetText(std::to_string(cols));
      return mrOk;
    });
    Choose("mInsertForm");
  }
  TInForm* Table() {
    for (Integer i = 0; i < rich->GetItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(rich->GetItem(i))) return t;
    return nullptr;
  }
  std::string CellText(Integer col, Integer row) {
    AnsiString text;
    rich->GetCellText(TTableNo(0), TColNo(col), TRowNo(row), text);
    return Utf8(text);
  }
  void EnterCell(Integer col, Integer row) { rich->SelectTableCell(TTableNo(0), TColNo(col), TRowNo(row)); }
  std::string LastMessage() { return dialogs->Calls.empty() ? "" : dialogs->Calls.back().Text; }

  test::TempDir dir;
  TRecordingServices* services = nullptr;
  TRecordingDialogService* dialogs = nullptr;
  TFHTMB* form = nullptr;
  TPageWeave* rich = nullptr;
};

using Names = std::vector<std::string>;

TEST_F(MainCommandsTest, MenusAndToolBarsFollowTheDocumentState) {
  // A contract that may be edited: "插入" and "视图" are open to it, the table commands are not.
  EXPECT_EQ(EnabledAfterOpening(form->mInsert).size(), size_t(form->mInsert->Count()));
  EXPECT_EQ(EnabledAfterOpening(form->mView).size(), size_t(form->mView->Count()));
  EXPECT_TRUE(Item("mShowPageMargin")->GetChecked());
  EXPECT_EQ(EnabledAfterOpening(form->mForm1), Names());
  Names edit = EnabledAfterOpening(form->mEdit);
  EXPECT_EQ(std::count(edit.begin(), edit.end(), "mUndo"), 0);  // nothing to undo yet
  EXPECT_EQ(std::count(edit.begin(), edit.end(), "mCopy"), 0);  // nothing selected
  EXPECT_EQ(std::count(edit.begin(), edit.end(), "melectAll"), 1);
  for (const char* b : {"BtnInsertRow", "BtnAppendRow", "BtnMergeSelectedCell", "BtnVAlignTop"})
    EXPECT_FALSE(Button(b)->GetEnabled()) << b << " outside a table";
  EXPECT_TRUE(Button("BtnBold")->GetEnabled());
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, "1 页");

  // A read-only contract: "插入" and "视图" closed; in "编辑" each of the clipboard and undo
  // items by its own test.
  Button("BtnDocReadOnly")->Press();
  ASSERT_TRUE(rich->IsReadOnly());
  EXPECT_EQ(EnabledAfterOpening(form->mInsert), Names());
  EXPECT_EQ(EnabledAfterOpening(form->mView), Names());
  rich->SelectAll();
  EXPECT_EQ(EnabledAfterOpening(form->mEdit), (Names{"mCut", "mCopy"}));
  // The tool bar agrees with the menu; its "剪切" takes nothing from the read-only contract.
  EXPECT_TRUE(Button("BtnCut")->GetEnabled());
  EXPECT_TRUE(Button("BtnCopy")->GetEnabled());
  const std::string kept = rich->SaveToString();
  Button("BtnCut")->Click();
  EXPECT_EQ(rich->SaveToString(), kept);
  // "修改文档" of the editor's context menu makes it editable again and releases the button.
  form->PopupRich->Items()->Items(0)->Click();
  EXPECT_FALSE(rich->IsReadOnly());
  EXPECT_FALSE(Button("BtnDocReadOnly")->GetDown());

  // A table: the caret in one cell opens the table commands but merging; a block of two cells
  // opens merging too.
  InsertTable(3, 4);
  EnterCell(1, 1);
  Names table = EnabledAfterOpening(form->mForm1);
  EXPECT_EQ(std::count(table.begin(), table.end(), "mMergeCell"), 0);
  EXPECT_EQ(table.size(), size_t(form->mForm1->Count() - 1));
  EXPECT_TRUE(Button("BtnInsertRow")->GetEnabled());
  EXPECT_TRUE(Button("BtnAppendRow")->GetEnabled());
  EXPECT_TRUE(Button("BtnVAlignTop")->GetEnabled());
  EXPECT_FALSE(Button("BtnMergeSelectedCell")->GetEnabled());
  rich->FreeInplaceEditor();
  Table()->SelectCells(1, 1, 1, 0);
  rich->NotifyCaretChange();
  EXPECT_EQ(EnabledAfterOpening(form->mForm1).size(), size_t(form->mForm1->Count()));
  EXPECT_TRUE(Button("BtnMergeSelectedCell")->GetEnabled());

  // A folder: every tool-bar control and every item of "插入" and "视图" disabled.
  form->SelectNode(0);
  for (TToolBar* bar : {form->BarSaveFile, form->BarCell, form->BarFont})
    EXPECT_EQ(EnabledButtons(bar), Names()) << bar->GetName();
  EXPECT_EQ(EnabledAfterOpening(form->mInsert), Names());
  EXPECT_EQ(EnabledAfterOpening(form->mView), Names());
}

TEST_F(MainCommandsTest, EnteringACellReportsItAndHighlightsItsColumnWithoutAnUndoStep) {
  InsertTable(4, 4);
  rich->SetModified(false);
  const bool undoBefore = rich->UndoEnabled();
  const size_t stepsBefore = rich->GetDocValue()->UndoList->Count();
  rich->FreeInplaceEditor();
  const std::string stored = rich->SaveToString();
  EnterCell(2, 3);
  EXPECT_EQ(form->CurrentTableNo, 0);
  EXPECT_EQ(form->CurrentCellCol, 2);
  EXPECT_EQ(form->CurrentCellRow, 3);
  const Names panels = {form->StatusBar1->Panel(0).Text, form->StatusBar1->Panel(1).Text,
                        form->StatusBar1->Panel(2).Text, form->StatusBar1->Panel(3).Text,
                        form->StatusBar1->Panel(4).Text};
  EXPECT_EQ(panels, (Names{"表: 0", "开始行: 3", "开始列: 2 ", "结束行: 3", "结束列: 2 "}));
  // The column's number is highlighted on screen only: no cell changes its colour, and the
  // document stores what it stored before.
  EXPECT_EQ(Table()->MarkedColumn, 2);
  for (Integer c = 0; c < 4; ++c) EXPECT_EQ(Table()->GetCell(0, c)->Color, clNone) << c;
  rich->FreeInplaceEditor();
  EXPECT_EQ(rich->SaveToString(), stored);
  EnterCell(2, 3);
  EXPECT_FALSE(Button("BtnCellReadonly")->GetDown());
  // Moving the caret is no edit.
  EXPECT_EQ(rich->GetDocValue()->UndoList->Count(), stepsBefore);
  EXPECT_EQ(rich->UndoEnabled(), undoBefore);
  EXPECT_FALSE(rich->GetModified());
  // Row 0 holds the column numbers and is read-only.
  EnterCell(1, 0);
  EXPECT_TRUE(Button("BtnCellReadonly")->GetDown());
  EXPECT_EQ(Table()->MarkedColumn, 1);
}

// "表格→单元格只读" shows the caret's cell as its check mark: a cell made read-only with the tool
// button, an editable one after the item was used in another, row 0 of the column numbers; the
// item chosen in an editable cell makes it read-only, chosen again editable.
TEST_F(MainCommandsTest, TheCellReadOnlyMenuItemShowsTheCaretsCell) {
  InsertTable(3, 3);
  auto checkedInTableMenu = [this] {
    form->mForm1->Click();
    return Item("mCellReadOnly")->GetChecked();
  };
  EnterCell(1, 1);
  EXPECT_FALSE(checkedInTableMenu());
  // The check button goes down as it is pressed, then runs its command.
  Button("BtnCellReadonly")->SetDown(true);
  Button("BtnCellReadonly")->Click();
  EXPECT_TRUE(Table()->GetCell(1, 1)->GetReadOnly());
  EXPECT_TRUE(checkedInTableMenu()) << "made read-only by the button";
  EnterCell(2, 2);
  EXPECT_FALSE(checkedInTableMenu()) << "an editable cell";
  Choose("mCellReadOnly");
  EXPECT_TRUE(Table()->GetCell(2, 2)->GetReadOnly());
  EXPECT_TRUE(Button("BtnCellReadonly")->GetDown());
  EnterCell(0, 2);
  EXPECT_FALSE(checkedInTableMenu()) << "an editable cell after the item's use in another";
  EXPECT_FALSE(Button("BtnCellReadonly")->GetDown());
  EnterCell(2, 2);
  EXPECT_TRUE(checkedInTableMenu());
  Choose("mCellReadOnly");
  EXPECT_FALSE(Table()->GetCell(2, 2)->GetReadOnly());
  EnterCell(1, 0);
  EXPECT_TRUE(checkedInTableMenu()) << "row 0, the column numbers";
}

// Whether the caret's cell refuses edits: false in the text, true in a read-only cell and in the
// row of column numbers, and row 0 of a table without that row is a cell like any other.
TEST_F(MainCommandsTest, CaretCellReadOnlyAsksTheCaretsCellAndItsTable) {
  InsertTable(3, 3);
  Table()->GetCell(2, 1)->SetReadOnly(true);
  const struct {
    bool NumberRow;
    Integer Col, Row;  // -1: the caret in the text
    bool ReadOnly;
  } cases[] = {
      {true, -1, -1, false}, {true, 1, 1, false}, {true, 1, 2, true}, {true, 0, 0, true},
      {false, 0, 0, false}, {false, 1, 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Col) + "," + std::to_string(c.Row) + (c.NumberRow ? "" : " no number row"));
    rich->FreeInplaceEditor();
    Table()->NumberRow = c.NumberRow;
    if (c.Col >= 0) {
      EnterCell(c.Col, c.Row);
      ASSERT_NE(rich->GetInnermostEditor(), rich);
    } else {
      rich->GetDocValue()->SetCaretAtItem(0, 0, false);
    }
    EXPECT_EQ(form->CaretCellReadOnly(), c.ReadOnly);
  }
}

// Two tables of one name, as stored documents may hold them: a cell of the second, larger one is
// reported, highlighted and read as the second table's, never looked up in the first.
TEST_F(MainCommandsTest, EnteringACellOfTheSecondOfTwoTablesOfOneName) {
  TDocValue* v = rich->GetDocValue();
  for (Integer k = 0; k < 2; ++k) {
    TInForm* t = TInForm::CreateSized(k ? 4 : 2, k ? 5 : 2, v, Gbk("同名表"));
    t->ParaNo = 0;
    v->AddItem(Gbk("同名表"), t);
  }
  v->Format(false, true, 0, 0, false, nullptr, 0, true);
  std::vector<TInForm*> tables;
  for (Integer i = 0; i < rich->GetItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(rich->GetItem(i))) tables.push_back(t);
  ASSERT_EQ(tables.size(), 2u);
  tables[1]->GetCell(3, 4)->SetReadOnly(true);
  dialogs->Calls.clear();
  rich->SelectTableCell(TTableNo(1), TColNo(4), TRowNo(3));
  EXPECT_EQ(form->CurrentTableNo, 1);
  EXPECT_EQ(form->StatusBar1->Panel(0).Text, "表: 1");
  EXPECT_EQ(form->StatusBar1->Panel(4).Text, "结束列: 4 ");
  EXPECT_EQ(tables[1]->MarkedColumn, 4);
  EXPECT_EQ(tables[0]->MarkedColumn, -1);
  EXPECT_TRUE(Button("BtnCellReadonly")->GetDown());
  EXPECT_EQ(dialogs->Calls.size(), 0u) << LastMessage();
}

TEST_F(MainCommandsTest, FormatButtonsActOnTheSelectionAndFollowTheCaret) {
  rich->SetSelectionBounds(0, 1, 0, 5);  // "劳动"
  Button("BtnBold")->Press();
  EXPECT_TRUE(rich->GetFontBold());
  form->RichAfterFontFormatChange(rich);
  EXPECT_TRUE(Button("BtnBold")->GetDown());

  // Pressing "距中" centres the paragraph; releasing it justifies it.
  Button("BtnAlignCenter")->Press();
  EXPECT_EQ(rich->GetParaAlignment(), 2);
  EXPECT_TRUE(Button("BtnAlignCenter")->GetDown());
  EXPECT_FALSE(Button("BtnAlignLeft")->GetDown());
  Button("BtnAlignCenter")->Press();
  EXPECT_EQ(rich->GetParaAlignment(), 3);
  EXPECT_FALSE(Button("BtnAlignCenter")->GetDown());

  // The size box: choosing a size gives it to the selection; the box follows the caret.
  const Integer size15 = form->ComFontSize->Items().IndexOf("小三");
  ASSERT_GE(size15, 0);
  form->ComFontSize->Choose(size15);
  AnsiString size;
  rich->GetFontSizeName(size);
  EXPECT_EQ(Utf8(size), "小三");
  form->ComFontSize->SetText("");
  form->RichAfterFontFormatChange(rich);
  EXPECT_EQ(form->ComFontSize->GetText(), "小三");
}

// Numbering, bullets and protection are no style of the caret: their buttons follow the caret
// itself, so that a click always acts on the paragraph or text it lands in.
TEST_F(MainCommandsTest, ListAndProtectionButtonsFollowTheCaretAndActWhereItIs) {
  TDocValue* v = rich->GetDocValue();
  TCusDocElement* second = CreateDocItem(0, v);
  second->ParaNo = 0;
  v->AppendItem(Gbk("第二条"), second);
  rich->FormatTail();
  // The text item of paragraph 0 or 1 (list markers come and go before them).
  auto text = [&](Integer paragraph) {
    for (Integer i = 0, n = 0; i < v->ItemCount(); ++i)
      if (v->IsTextItem(i) && n++ == paragraph) return i;
    return -1;
  };
  auto caretIn = [&](Integer paragraph) { v->SetCaretAtItem(text(paragraph), 3, false); };
  auto numbered = [&](Integer paragraph) {
    Integer list = -1, level = 0, from = 1;
    bool useStart = false;
    return v->GetListMarkerInfo(text(paragraph), list, level, from, useStart) >= 0;
  };
  caretIn(0);
  Button("BtnNumber")->Press();
  ASSERT_TRUE(numbered(0)) << "the first paragraph is numbered";
  EXPECT_TRUE(Button("BtnNumber")->GetDown());
  caretIn(1);
  EXPECT_FALSE(Button("BtnNumber")->GetDown()) << "the second paragraph is not numbered";
  EXPECT_FALSE(Item("mNumber")->GetChecked());
  Button("BtnNumber")->Press();
  EXPECT_TRUE(numbered(1)) << "the click numbers the second paragraph";
  caretIn(0);
  Choose("mBullet");
  EXPECT_TRUE(Button("BtnBullet")->GetDown());
  EXPECT_FALSE(Button("BtnNumber")->GetDown());

  // Protection: the button shows the text at the caret; a click protects the selected text.
  rich->SetSelectionBounds(text(1), 1, text(1), 7);  // the whole "第二条"
  Button("BtnTextProtect")->Press();
  caretIn(1);
  EXPECT_TRUE(rich->GetTextProtection());
  EXPECT_TRUE(Button("BtnTextProtect")->GetDown());
  caretIn(0);
  EXPECT_FALSE(Button("BtnTextProtect")->GetDown());
  rich->SetSelectionBounds(text(0), 1, text(0), 15);  // the whole "劳动合同第一条"
  Button("BtnTextProtect")->Press();
  caretIn(0);
  EXPECT_TRUE(rich->GetTextProtection()) << "the click protects the text it was made on";
}

// A size that the list names twice (16 and "三号") shows by one name, the size table's first,
// however the caret came there: chosen from the list as "三号", and when the caret comes back.
TEST_F(MainCommandsTest, TheSizeBoxNamesASizeWithTwoNamesByOneName) {
  rich->SetSelectionBounds(0, 1, 0, 5);  // "劳动"
  form->ComFontSize->Choose(form->ComFontSize->Items().IndexOf("三号"));
  AnsiString size;
  rich->GetFontSizeName(size);
  EXPECT_EQ(Utf8(size), "16");
  EXPECT_EQ(form->ComFontSize->GetText(), "16");
  form->RichAfterFontFormatChange(rich);
  EXPECT_EQ(form->ComFontSize->GetText(), "16");
  rich->SetSelectionBounds(1, 3, 1, 3);  // in "合同第一条", in the contract's own size
  form->RichAfterFontFormatChange(rich);
  EXPECT_EQ(form->ComFontSize->GetText(), "10");
  rich->SetSelectionBounds(0, 3, 0, 3);  // back between "劳" and "动"
  form->RichAfterFontFormatChange(rich);
  EXPECT_EQ(form->ComFontSize->GetText(), "16");
}

TEST_F(MainCommandsTest, AnEmptyContractStartsInTheFiveSize) {
  form->SelectNode(2);
  AnsiString size;
  rich->GetFontSizeName(size);
  EXPECT_EQ(Utf8(size), "五号");
  EXPECT_EQ(form->ComFontSize->GetText(), "五号");
}

TEST_F(MainCommandsTest, TableCommandsWithTheirDialogsAndQuestions) {
  InsertTable(3, 5);
  ASSERT_NE(Table(), nullptr);
  EXPECT_EQ(rich->GetTableCount(), 1);
  EXPECT_EQ(Table()->RowCount(), 3);
  EXPECT_EQ(Table()->ColCount(), 5);

  // Appending a column to a table of 5 columns numbers the new one 5.
  EnterCell(1, 1);
  Button("BtnAppendCol")->Press();
  EXPECT_EQ(Table()->ColCount(), 6);
  EXPECT_EQ(CellText(5, 0), "5");
  rich->FreeInplaceEditor();
  rich->Undo();  // one step
  EXPECT_EQ(Table()->ColCount(), 5);
  rich->Redo();
  EXPECT_EQ(Table()->ColCount(), 6);
  EnterCell(1, 1);
  Button("BtnAppendRow")->Press();
  EXPECT_EQ(Table()->RowCount(), 4);

  // Inserting rows: the dialog's count and direction.
  EnterCell(1, 2);
  dialogs->ModalScripts.push_back([](TForm& f) {
    static_cast<TFInsertRowCol&>(f).Edit1->SetText("2");
    return mrOk;
  });
  Choose("minsertRow");
  EXPECT_EQ(Table()->RowCount(), 6);

  // Deleting asks first; No changes nothing.
  EnterCell(1, 2);
  dialogs->MessageAnswers.push_back(IDNO);
  Button("BtnDelRow")->Press();
  EXPECT_EQ(LastMessage(), "是否删除选择的行?");
  EXPECT_EQ(Table()->RowCount(), 6);
  EnterCell(1, 2);
  dialogs->MessageAnswers.push_back(IDYES);
  Button("BtnDelRow")->Press();
  EXPECT_EQ(Table()->RowCount(), 5);

  // The split dialog is preset with the spans of the cell last entered.
  EnterCell(2, 1);
  Integer presetRows = 0, presetCols = 0;
  dialogs->ModalScripts.push_back([&](TForm& f) {
    auto& d = static_cast<TFSplitCell&>(f);
    presetRows = std::stoi(d.EdRows->GetText());
    presetCols = std::stoi(d.EdCols->GetText());
    d.EdRows->SetText("1");
    d.EdCols->SetText("2");
    return mrOk;
  });
  Button("BtnSplitCell")->Press();
  EXPECT_EQ(presetRows, 1);
  EXPECT_EQ(presetCols, 1);
  EXPECT_EQ(Table()->ColCount(), 7);

  // Sizing without a selected cell is refused (the menu closes the item then; the refusal
  // answers a call that comes another way).
  rich->FreeInplaceEditor();
  Table()->ClearCellSelection();
  EXPECT_FALSE(EnabledAfterOpening(form->mForm1).size());
  form->ColWidthClick(form);
  EXPECT_EQ(LastMessage(), "请选择要调整尺寸的列");
}

// A table copied whole (or a block of its cells) is not pasted into a table cell: the person is
// told why, in Chinese, and the table stays as it was; pasted outside the table it comes in.
TEST_F(MainCommandsTest, ATablePastedIntoACellIsRefusedWithAMessage) {
  InsertTable(3, 3);
  EnterCell(1, 1);
  rich->GetInnermostEditor()->InsertText(Gbk("甲方"));
  rich->FreeInplaceEditor();
  rich->SelectAll();
  Choose("mCopy");
  EnterCell(2, 2);
  dialogs->Calls.clear();
  Choose("mPaste");
  ASSERT_EQ(dialogs->Calls.size(), 1u);
  EXPECT_EQ(dialogs->Calls.back().Caption, "信息");
  EXPECT_EQ(LastMessage(), "复制的是表格或几个单元格, 不能粘贴到一个单元格中。请把光标放到表格外面再粘贴。");
  EXPECT_EQ(Table()->RowCount(), 3);
  EXPECT_EQ(CellText(2, 2), "");
  EXPECT_EQ(rich->GetTableCount(), 1);
  // Outside the table the copy comes in, with its number row.
  rich->FreeInplaceEditor();
  rich->GetDocValue()->SetCaretAtItem(rich->GetItemCount() - 1, 1, true);
  dialogs->Calls.clear();
  Choose("mPaste");
  EXPECT_TRUE(dialogs->Calls.empty());
  EXPECT_EQ(rich->GetTableCount(), 2);
}

// Cells merged from the menu while the caret's cell is edited in place: the merged cell holds
// the cells' paragraphs once (no blank one more), and undoing gives each cell its own back.
TEST_F(MainCommandsTest, CellsMergedWhileOneIsEditedKeepTheirParagraphsThroughUndo) {
  InsertTable(4, 4);
  EnterCell(1, 2);
  Table()->SelectCells(2, 1, 1, 0);
  Choose("mMergeCell");
  rich->FreeInplaceEditor();
  ASSERT_EQ(Table()->GetCell(2, 2), nullptr);
  EXPECT_EQ(Table()->GetCell(2, 1)->ItemCount(), 1);
  rich->Undo();
  Application->ProcessMessages();  // the undo waits for the cell editor to close
  rich->FreeInplaceEditor();
  ASSERT_NE(Table()->GetCell(2, 2), nullptr);
  EXPECT_EQ(Table()->GetCell(2, 1)->ItemCount(), 1);
  EXPECT_EQ(Table()->GetCell(2, 2)->ItemCount(), 1);
}

TEST_F(MainCommandsTest, ColoursApplyOnlyWhenTheDialogIsConfirmed) {
  InsertTable(3, 3);
  EnterCell(1, 2);
  const TColor before = Table()->GetCell(2, 1)->Color;
  dialogs->DialogScripts.push_back([](TCommonDialog&) { return false; });
  Button("BtnCellBKColor")->Press();
  EXPECT_EQ(Table()->GetCell(2, 1)->Color, before);
  dialogs->DialogScripts.push_back([](TCommonDialog& d) {
    static_cast<TColorDialog&>(d).Color = 0x00FF00;
    return true;
  });
  Button("BtnCellBKColor")->Press();
  EXPECT_EQ(Table()->GetCell(2, 1)->Color, TColor(0x00FF00));
}

TEST_F(MainCommandsTest, VerticalAlignmentButtons) {
  InsertTable(3, 3);
  EnterCell(1, 1);
  Button("BtnVAlignBottom")->Press();
  EXPECT_EQ(Table()->GetCell(1, 1)->VAlign, vaBottom);
  // Releasing the button gives the default alignment, shown as "上对齐" at the next entry.
  Button("BtnVAlignBottom")->Press();
  EXPECT_EQ(Table()->GetCell(1, 1)->VAlign, vaDefault);
  EnterCell(2, 1);
  EnterCell(1, 1);
  EXPECT_TRUE(Button("BtnVAlignTop")->GetDown());
  EXPECT_FALSE(Button("BtnVAlignBottom")->GetDown());
}

TEST_F(MainCommandsTest, UndoButtonsFindDialogsAndToolBarsMenu) {
  EXPECT_FALSE(Button("BtnUndo")->GetEnabled());
  rich->InsertString(Gbk("甲"));
  EXPECT_TRUE(Button("BtnUndo")->GetEnabled());
  EXPECT_TRUE(form->LibraryModified);
  Button("BtnUndo")->Press();
  EXPECT_TRUE(Button("BtnRedo")->GetEnabled());

  Button("BtnFind")->Press();
  EXPECT_NE(rich->GetFindDialog(), nullptr);
  bool canClose = false;
  form->FormCloseQuery(form, canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(rich->GetFindDialog(), nullptr);

  Choose("mNormal");
  EXPECT_FALSE(form->BarSaveFile->GetVisible());
  Item("mToolBar1")->Click();
  EXPECT_FALSE(Item("mNormal")->GetChecked());
  EXPECT_TRUE(Item("mTable")->GetChecked());
}

// "剪切" and "复制" show one state in the menu "编辑", on the tool bar and, over a site plan, in
// the plan's own menu: on where there is something to take (text selected, a cell's text
// selected in its editor, figures selected in the plan at the caret), off elsewhere (nothing
// selected, a plan with no figure selected). The tool buttons cut and copy the plan's figures.
TEST_F(MainCommandsTest, CutAndCopyShowOneStateInTheMenuTheToolBarAndThePlansMenu) {
  auto key = [&](Word vk) {
    rich->DeliverMessage(WM_KEYDOWN, vk, 0);
    rich->DeliverMessage(WM_KEYUP, vk, 0);
  };
  // Cut and copy in "编辑" and on the tool bar: "XCXC" all on.
  auto states = [&] {
    const Names edit = EnabledAfterOpening(form->mEdit);
    auto on = [&](const char* n) { return std::count(edit.begin(), edit.end(), n) == 1; };
    return std::string(on("mCut") ? "X" : "-") + (on("mCopy") ? "C" : "-") +
           (Button("BtnCut")->GetEnabled() ? "X" : "-") + (Button("BtnCopy")->GetEnabled() ? "C" : "-");
  };
  key(VK_HOME);
  EXPECT_EQ(states(), "----") << "nothing selected";
  rich->SelectAll();
  EXPECT_EQ(states(), "XCXC") << "text selected";
  key(VK_END);
  EXPECT_EQ(states(), "----") << "the selection gone";

  InsertTable(3, 3);
  EnterCell(1, 1);
  TCusPageWeaver* cell = rich->GetInnermostEditor();
  ASSERT_NE(cell, rich);
  cell->InsertText("xy");
  cell->SelectAll();
  EXPECT_EQ(states(), "XCXC") << "a cell's text selected";
  rich->FreeInplaceEditor();

  rich->GetDocValue()->SetCaretAtItem(rich->GetItemCount() - 1, 1, true);
  key(VK_END);
  ASSERT_TRUE(rich->InsertCADDrawing());
  auto* cad = dynamic_cast<TkxCAD*>(rich->GetCaretDrawing());
  ASSERT_NE(cad, nullptr);
  cad->Show();
  auto* box = new TmyRectangle(nullptr);
  box->X = 20, box->Y = 30, box->Width = 50, box->Height = 40;
  cad->GetFiguresDoc()->InsertItem(box, Point(0, 0), cad);
  auto click = [&](double x, double y) {
    TPoint p = Point(Integer(x), Integer(y));
    cad->LPtoDPPoint(p);
    cad->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(Word(p.X), Word(p.Y)));
    cad->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(Word(p.X), Word(p.Y)));
    Application->ProcessMessages();
  };
  // The plan's own menu, opened with the right button: whether it offers cut and copy.
  auto planMenu = [&] {
    cad->OnMouseUp(cad, mbRight, 0, 150, 150);
    return std::string(Item("pcCut")->GetVisible() ? "X" : "-") + (Item("pcCopy")->GetVisible() ? "C" : "-");
  };
  click(150, 150);
  EXPECT_EQ(states(), "----") << "a plan with no figure selected";
  EXPECT_EQ(planMenu(), "--");
  click(45, 50);
  ASSERT_EQ(cad->DrawingSelectionCount(), 1);
  EXPECT_EQ(states(), "XCXC") << "a figure selected";
  EXPECT_EQ(planMenu(), "XC");
  Button("BtnCopy")->Click();
  EXPECT_TRUE(cad->DrawingClipboardHasFigures());
  Button("BtnCut")->Click();
  EXPECT_EQ(cad->GetFiguresDoc()->Page->CurrentList->GetCount(), 0);
  EXPECT_EQ(states(), "----") << "the figure cut";
  Button("BtnPaste")->Click();
  EXPECT_EQ(cad->GetFiguresDoc()->Page->CurrentList->GetCount(), 1);
}

// Tab types a tab into the contract and the keyboard stays there: what is typed next goes on
// into the text (not into the "格式" bar's font box, whose change would name a face that does not
// exist); Shift+Tab likewise.
TEST_F(MainCommandsTest, TabTypesATabAndTheKeyboardStaysInTheContract) {
  rich->SetFocus();
  rich->SetSelectionBounds(0, 1, 0, 1);
  std::string face;
  rich->GetFontName(face);
  for (const TShiftState shift : {TShiftState(0), TShiftState(ssShift)}) {
    SetKeyboardShift(shift);
    rich->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
    rich->DeliverMessage(WM_CHAR, '\t', 0);
    SetKeyboardShift(0);
    EXPECT_EQ(TWinControl::FocusedControl(), rich) << "Shift " << shift;
    rich->DeliverMessage(WM_CHAR, 'b', 0);
  }
  AnsiString text;
  rich->GetPlainText(text);
  EXPECT_EQ(std::count(text.begin(), text.end(), 'b'), 2) << text;
  EXPECT_LT(text.find('b'), text.find(Gbk("劳动"))) << text;
  std::string now;
  rich->GetFontName(now);
  EXPECT_EQ(now, face);
}

// The font boxes apply an entry chosen from the list, or a name confirmed with Enter that the
// list holds (in any letter case); a name being typed applies nothing, a confirmed name the list
// lacks is refused with a beep, and a box left unconfirmed shows the caret's font again.
TEST_F(MainCommandsTest, TheFontBoxesApplyOnlyAChosenOrConfirmedEntry) {
  rich->SetSelectionBounds(0, 1, 0, 5);
  std::string before, now;
  rich->GetFontName(before);
  TComboBox* box = form->ComFontName;
  // The installed faces as the box lists them (no font lister here): the caret's and another.
  const std::string face = "Courier New";
  box->Items().Clear();
  box->Items().Add(face);
  box->Items().Add(before);
  // Typed into the box, which has the keyboard (and gives it back to the editor once it applies).
  auto type = [](TComboBox* b, const std::string& text) {
    b->SetFocus();
    b->SetText(text);
    if (b->OnChange) b->OnChange(b);
  };
  auto enter = [](TComboBox* b) { b->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0); };
  std::vector<Cardinal>& beeps = services->Beep.Beeps;

  type(box, before + "b");
  rich->GetFontName(now);
  EXPECT_EQ(now, before) << "a name being typed";
  beeps.clear();
  enter(box);
  rich->GetFontName(now);
  EXPECT_EQ(now, before) << "a name the list lacks";
  EXPECT_EQ(beeps.size(), 1u);
  EXPECT_EQ(box->GetText(), before);

  type(box, " " + LowerCase(face));
  enter(box);
  rich->GetFontName(now);
  EXPECT_EQ(now, face) << "a listed name confirmed";
  box->SetFocus();
  box->Choose(box->Items().IndexOf(before));
  rich->GetFontName(now);
  EXPECT_EQ(now, before) << "a name chosen from the list";

  type(box, "x");
  if (box->OnExit) box->OnExit(box);
  EXPECT_EQ(box->GetText(), before) << "the box left unconfirmed";

  // The size box: a text pasted into it is no size; Enter refuses it, the list's sizes apply.
  AnsiString size;
  rich->GetFontSizeName(size);
  type(form->ComFontSize, "abc");
  beeps.clear();
  enter(form->ComFontSize);
  AnsiString sizeNow;
  rich->GetFontSizeName(sizeNow);
  EXPECT_EQ(sizeNow, size);
  EXPECT_EQ(beeps.size(), 1u);
  type(form->ComFontSize, "小三");
  enter(form->ComFontSize);
  rich->GetFontSizeName(sizeNow);
  EXPECT_EQ(Utf8(sizeNow), "小三");
}

TEST_F(MainCommandsTest, TypingEnablesUndo) {
  rich->SetSelectionBounds(0, 3, 0, 3);
  rich->DeliverMessage(WM_CHAR, 'X', 0);
  EXPECT_TRUE(rich->UndoEnabled());
  EXPECT_TRUE(Button("BtnUndo")->GetEnabled());
}

TEST_F(MainCommandsTest, ShortcutsRunTheMenusOpeningEventFirst) {
  // Ctrl+A reaches "全选" through the menu; in a read-only document the opening event closes it.
  Button("BtnDocReadOnly")->Press();
  EXPECT_FALSE(form->MainMenu1->IsShortCut('A', ssCtrl));
  Button("BtnDocReadOnly")->Press();
  EXPECT_TRUE(form->MainMenu1->IsShortCut('A', ssCtrl));
  EXPECT_TRUE(rich->SelectionExists());
}

TEST_F(MainCommandsTest, ContextMenusAndInsertCommands) {
  EXPECT_EQ(ItemNames(form->PopupRich->Items()),
            (Names{"pmEditDocument", "pmInsertForm", "pmDrawing", "pmDelRow", "pmDelCol",
                   "pmMergeCell", "pmSplitCell"}));
  EXPECT_EQ(rich->GetPopupMenu(), form->PopupRich);
  EXPECT_EQ(rich->GetCADPopupMenu(), form->PopupCAD);
  EXPECT_EQ(ItemNames(form->PopupCAD->Items()),
            (Names{"pcCut", "pcCopy", "pcPaste", "pcDelete", "pcBringToFront", "pcSendToBack",
                   "pcProperties", "pcGroup", "pcSaveBmp"}));
  // Without a drawing under the menu its commands do nothing.
  for (Integer i = 0; i < form->PopupCAD->Items()->Count(); ++i) form->PopupCAD->Items()->Items(i)->Click();
  EXPECT_TRUE(dialogs->Calls.empty());

  // "检查框": the caption dialog, then the check box at the caret; "编号框" is refused in a
  // read-only cell.
  const Integer items = rich->GetItemCount();
  dialogs->ModalScripts.push_back([](TForm&) { return mrOk; });
  Choose("mInsertCheckBox");
  EXPECT_EQ(rich->GetItemCount(), items + 1);
  Button("BtnCellReadonly")->SetDown(true);
  Choose("mInsetIndexBox");
  EXPECT_EQ(LastMessage(), "不能在只读单元格进行此操作");
  Button("BtnCellReadonly")->SetDown(false);
  // Page setup, preview and print of "文件" stay disabled.
  for (const char* n : {"mPageSetup", "mPreview", "mPrint"}) EXPECT_FALSE(Item(n)->GetEnabled()) << n;
}

}  // namespace
}  // namespace kx
