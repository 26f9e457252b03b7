// The cell-type dialog with its item editors, and the hyperlink dialog, driven by scripted input.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../../support/ScriptedInput.h"
#include "document/settings/SizeNames.h"
#include "editor/dialogs/CellItemEditors.h"
#include "editor/dialogs/CellType.h"
#include "editor/dialogs/HttpText.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {
namespace {

using test::PressKey;
using test::TypeText;

class CellTypeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
    SharedSettings().TranslationsLoaded = false;
  }
  void TearDown() override {
    SharedSettings().TranslationsLoaded = false;
    DialogTexts() = TDialogTexts();
    DoneApplication();
  }
  template <class Form>
  void WhenShown(std::function<Integer(Form&)> script) {
    dialogs->ModalScripts.push_back([script](TForm& f) { return script(dynamic_cast<Form&>(f)); });
  }
  static void Choose(TFCellType& d, Integer kind) {
    d.ListCellType->SetItemIndex(kind);
    d.ListCellType->Click();
  }
  TRecordingDialogService* dialogs = nullptr;
  static void ClickOk(TDialogForm& form) {
    if (auto* e = dynamic_cast<TFCheckBoxCap*>(&form)) e->BtnOK->Click();
    if (auto* e = dynamic_cast<TFComboBoxItems*>(&form)) e->BtnOK->Click();
    if (auto* e = dynamic_cast<TFTreeItems*>(&form)) e->BtnOK->Click();
  }
};

TEST_F(CellTypeTest, ChoosingAKindEnablesItsControlsOnly) {
  TFCellType d(nullptr);
  EXPECT_EQ(d.ListCellType->GetItemIndex(), -1);
  EXPECT_EQ(d.ComboBox1->GetText(), "2008-8-8");
  EXPECT_EQ(d.ComboBox2->Items().Count(), 8);
  struct Case {
    Integer kind;
    bool param, date, time;
  } cases[] = {{kCellText, false, false, false}, {kCellCheckBox, true, false, false},
               {kCellCombo, true, false, false}, {kCellDate, false, true, false},
               {kCellTime, false, false, true},  {kCellTree, true, false, false}};
  for (const Case& c : cases) {
    Choose(d, c.kind);
    EXPECT_EQ(d.CellKind, c.kind);
    EXPECT_EQ(d.BtnParamSet->GetEnabled(), c.param) << c.kind;
    EXPECT_EQ(d.ComboBox1->GetEnabled(), c.date) << c.kind;
    EXPECT_EQ(d.DateFormat->GetEnabled(), c.date) << c.kind;
    EXPECT_EQ(d.ComboBox2->GetEnabled(), c.time) << c.kind;
  }
}

TEST_F(CellTypeTest, WhatTheCommandWritesForEachKind) {
  TFCellType d(nullptr);
  const TDateTime now = EncodeDate(2024, 3, 5) + EncodeTime(16, 30, 0, 0);
  EXPECT_EQ(CellTypeWriteOf(d, now).CellType, -1);  // OK without a kind changes no cell

  d.CheckBoxCaption = Utf8ToAnsi("同意");
  d.ComboItemsText = "only\r\n";
  d.TreeText = "A\r\n\tB\r\n";
  Choose(d, kCellCheckBox);
  TCellTypeWrite w = CellTypeWriteOf(d, now);
  EXPECT_TRUE(w.ClearContent && w.CheckMark && w.SetParam);
  EXPECT_EQ(w.Text, Utf8ToAnsi("同意"));
  EXPECT_EQ(w.Param, Utf8ToAnsi("同意"));

  // A list of one line gives the cell that line; of two lines the first.
  Choose(d, kCellCombo);
  w = CellTypeWriteOf(d, now);
  EXPECT_EQ(w.Text, "only");
  EXPECT_EQ(w.Param, "only\r\n");
  Choose(d, kCellTree);
  EXPECT_EQ(CellTypeWriteOf(d, now).Text, "A");
  d.ComboItemsText = "";
  Choose(d, kCellCombo);
  EXPECT_EQ(CellTypeWriteOf(d, now).Text, "");
  // A list with letters GBK lacks: its first line in GBK when GBK holds it, else whole.
  d.ComboItemsText = WholeTextFromUtf8("甲方\r\n😀\r\n");
  w = CellTypeWriteOf(d, now);
  EXPECT_EQ(w.Param, d.ComboItemsText);
  EXPECT_EQ(w.Text, Utf8ToAnsi("甲方"));
  d.ComboItemsText = WholeTextFromUtf8("😀\r\n甲方\r\n");
  EXPECT_EQ(CellTypeWriteOf(d, now).Text, WholeTextFromUtf8("😀"));

  Choose(d, kCellDate);
  d.ComboBox1->Choose(1);
  w = CellTypeWriteOf(d, now);
  EXPECT_EQ(w.Text, "2024-03-05");
  EXPECT_EQ(w.Param, DateToStr(now) + ";1");
  Choose(d, kCellTime);
  d.ComboBox2->Choose(3);
  w = CellTypeWriteOf(d, now);
  EXPECT_EQ(w.Text, "4:30:00 PM");  // minutes and seconds of the colon forms with two digits
  EXPECT_EQ(w.Param, TimeToStr(now) + ";3");

  Choose(d, kCellText);
  w = CellTypeWriteOf(d, now);
  EXPECT_EQ(w.CellType, kCellText);
  EXPECT_FALSE(w.ClearContent || w.SetParam);
}

TEST_F(CellTypeTest, TheParameterButtonRunsTheItemEditorOfTheKind) {
  WhenShown<TFCellType>([&](TFCellType& d) {
    EXPECT_EQ(d.CheckBoxCaption, "old");
    Choose(d, kCellCheckBox);
    WhenShown<TFCheckBoxCap>([](TFCheckBoxCap& e) {
      EXPECT_EQ(e.Edit1->GetText(), "old");
      e.Edit1->SetText("new");
      PressKey(*e.Edit1, VK_RETURN);  // Enter clicks OK
      return mrNone;
    });
    d.BtnParamSet->Click();
    EXPECT_EQ(d.CheckBoxCaption, "new");
    WhenShown<TFCheckBoxCap>([](TFCheckBoxCap& e) {
      e.Edit1->SetText("dropped");
      PressKey(*e.Edit1, VK_ESCAPE);
      return mrNone;
    });
    d.BtnParamSet->Click();
    EXPECT_EQ(d.CheckBoxCaption, "new");
    d.Button1->Click();
    return mrNone;
  });
  TCellTypeWrite w;
  ASSERT_TRUE(ExecuteCellTypeDialog("old", 0, w));
  EXPECT_EQ(w.Param, "new");

  WhenShown<TFCellType>([](TFCellType& d) {
    Choose(d, kCellDate);
    d.Button2->Click();
    return mrNone;
  });
  EXPECT_FALSE(ExecuteCellTypeDialog("old", 0, w));
}

TEST_F(CellTypeTest, ComboItemsEditor) {
  TFComboBoxItems e(nullptr);
  e.ItemsText = "a\r\nb\r\nc\r\n";
  e.Show();
  ASSERT_EQ(e.ListBox1->Count(), 3);
  EXPECT_TRUE(e.BtnDelete->GetEnabled());
  // Adding takes empty texts and duplicates too.
  e.BtnAdd->Click();
  e.Edit1->SetText("a");
  e.BtnAdd->Click();
  EXPECT_EQ(e.ListBox1->Count(), 5);
  EXPECT_EQ(e.Edit1->GetText(), "a");
  e.ListBox1->Items().Delete(4);
  e.ListBox1->Items().Delete(3);
  // Deleting the first selects the new first; deleting the last disables Delete.
  e.ListBox1->SetItemIndex(0);
  e.BtnDelete->Click();
  EXPECT_EQ(e.ListBox1->Items()[0], "b");
  EXPECT_EQ(e.ListBox1->GetItemIndex(), 0);
  e.ListBox1->SetItemIndex(1);
  e.BtnDelete->Click();
  EXPECT_EQ(e.ListBox1->GetItemIndex(), 0);
  e.BtnDelete->Click();
  EXPECT_EQ(e.ListBox1->Count(), 0);
  EXPECT_FALSE(e.BtnDelete->GetEnabled());
  // Enter in the new item's box adds what was typed and empties the box; Enter in the empty box
  // (or anywhere else) closes with OK.
  e.Edit1->SetText("x");
  e.BtnAdd->Click();
  e.Edit1->SetText(std::string());
  e.Edit1->SetFocus();
  TypeText(*e.Edit1, "y");
  PressKey(*e.Edit1, VK_RETURN);
  EXPECT_EQ(e.ModalResult, mrNone);
  ASSERT_EQ(e.ListBox1->Count(), 2);
  EXPECT_EQ(e.ListBox1->Items()[1], "y");
  EXPECT_EQ(e.Edit1->GetText(), "");
  PressKey(*e.Edit1, VK_RETURN);
  EXPECT_EQ(e.ModalResult, mrOk);
  EXPECT_EQ(e.ItemsText, "x\r\ny\r\n");
  e.Hide();
}

TEST_F(CellTypeTest, TreeItemsEditorLoadsAndWritesTheTabOutline) {
  TFTreeItems e(nullptr);
  const std::string text = "A\r\n\tB\r\n\t\tC\r\nD\r\n";
  e.TreeText = text;
  e.Show();
  TTreeNodes& items = e.TreeView1->Items();
  ASSERT_EQ(items.Count(), 4);
  ASSERT_EQ(items.RootCount(), 2);
  EXPECT_EQ(items.Root(0)->Item(0)->Item(0)->Text, "C");
  EXPECT_EQ(items.Root(1)->Text, "D");
  e.BtnOK->Click();
  EXPECT_EQ(e.TreeText, text);

  // Editing: a new top-level node, a child of it, text typed into Edit1, a deletion.
  e.ModalResult = mrNone;
  e.TreeView1->SetSelected(items.Root(0)->Item(0));
  EXPECT_EQ(e.Edit1->GetText(), "B");
  e.BtnSameNodeClick(nullptr);
  EXPECT_EQ(e.TreeView1->GetSelected(), items.Root(2));  // at the end of the top level
  TypeText(*e.Edit1, "E");
  e.BtnSubNode->Click();
  TypeText(*e.Edit1, "F");
  e.TreeView1->SetSelected(items.Root(0));
  e.BtnDelete->Click();
  EXPECT_EQ(e.TreeView1->GetSelected(), nullptr);
  EXPECT_FALSE(e.BtnDelete->GetEnabled());
  EXPECT_TRUE(e.Edit1->GetReadOnly());
  e.BtnOK->Click();
  EXPECT_EQ(e.TreeText, "D\r\nE\r\n\tF\r\n");

  // With no nodes OK keeps the text as it came.
  TFTreeItems empty(nullptr);
  empty.TreeText = " \r\n";
  empty.Show();
  empty.BtnOK->Click();
  EXPECT_EQ(empty.TreeText, " \r\n");
  empty.Hide();
  e.Hide();
}

// The captions and item lists keep every letter with no word: a text GBK holds is taken as GBK
// bytes, as before; one with a letter GBK lacks (a format control too) in its whole form, which
// the editor shows whole again.
TEST_F(CellTypeTest, ItemEditorsKeepEveryLetter) {
  TFCheckBoxCap cap(nullptr);
  cap.CaptionText = "old";
  TFComboBoxItems combo(nullptr);
  combo.ItemsText = "old\r\n";
  TFTreeItems tree(nullptr);
  tree.TreeText = "old\r\n";
  struct Case {
    TDialogForm* form;
    std::function<void(const std::string&)> type;
    std::function<AnsiString&()> taken;
    std::function<std::string()> shown;
    std::string wrap;  // the text around one typed line
  };
  const Case cases[] = {
      {&cap, [&](const std::string& s) { cap.Edit1->SetText(s); }, [&]() -> AnsiString& { return cap.CaptionText; },
       [&] { return cap.Edit1->GetText(); }, "%"},
      {&combo,
       [&](const std::string& s) {
         combo.ListBox1->Items().Clear();
         combo.ListBox1->Items().Add("old");
         combo.ListBox1->Items().Add(s);
       },
       [&]() -> AnsiString& { return combo.ItemsText; }, [&] { return combo.ListBox1->Items().GetText(); },
       "old\r\n%\r\n"},
      {&tree,
       [&](const std::string& s) {
         tree.TreeView1->SetSelected(tree.TreeView1->Items().Root(0));
         tree.Edit1->SetText(s);
       },
       [&]() -> AnsiString& { return tree.TreeText; }, [&] { return tree.TreeView1->Items().Root(0)->Text; }, "%\r\n"},
  };
  for (const Case& c : cases) {
    const auto wrapped = [&](const std::string& line) {
      std::string w = c.wrap;
      return w.replace(w.find('%'), 1, line);
    };
    for (const std::string& text : {std::string("甲𠀀\u202E"), std::string("乙方")}) {
      SCOPED_TRACE(wrapped(text));
      c.form->ModalResult = mrNone;
      c.form->Show();
      dialogs->Calls.clear();
      c.type(text);
      ClickOk(*c.form);
      EXPECT_EQ(c.form->ModalResult, mrOk);
      EXPECT_TRUE(dialogs->Calls.empty());
      EXPECT_EQ(c.taken(), WholeTextFromUtf8(wrapped(text)));
      EXPECT_EQ(IsWholeTextUtf8(c.taken()), text != "乙方");
      c.form->Hide();
      c.form->Show();
      EXPECT_NE(c.shown().find(text), std::string::npos);
      c.form->Hide();
    }
  }
}

TEST_F(CellTypeTest, DialogsTakeTheTranslatedTextsOnlyWithATranslationFile) {
  DialogTexts().FCellType = "单元格类型";
  DialogTexts().ListCellTypeItems = "文本;复选框;下拉列表;日期;时间;树形列表";
  DialogTexts().FHttp = "设置超链接";
  DialogTexts().BtnOK = "确定";
  {
    TFCellType d(nullptr);
    d.Show();
    EXPECT_EQ(d.GetCaption(), "Cell Type");
    EXPECT_EQ(d.ListCellType->Items()[5], "TreeView");
    d.Hide();
  }
  SharedSettings().TranslationsLoaded = true;
  TFCellType d(nullptr);
  d.Show();
  EXPECT_EQ(d.GetCaption(), "单元格类型");
  ASSERT_EQ(d.ListCellType->Count(), 6);
  EXPECT_EQ(d.ListCellType->Items()[5], "树形列表");
  EXPECT_EQ(d.Button1->GetCaption(), "确定");
  d.Hide();
  TFHttp h(nullptr);
  h.Show();
  EXPECT_EQ(h.GetCaption(), "设置超链接");
  h.Hide();
}

TEST_F(CellTypeTest, HyperlinkDialog) {
  // Targets with letters beyond GBK and beyond the BMP are shown and read back whole.
  WhenShown<TFHttp>([](TFHttp& d) {
    EXPECT_EQ(d.EdtCaption->GetText(), "说明");
    EXPECT_FALSE(d.EdtCaption->GetEnabled());
    EXPECT_EQ(d.EdtTarget->GetText(), "mailto:\xF0\xA0\x80\x80@a.example");
    d.EdtTarget->SetText("https://b.example/路径/\xF0\x9F\x98\x80");
    d.Button1->Click();
    return mrNone;
  });
  WideString text = Utf8ToWide("说明");
  WideString target = Utf8ToWide("mailto:\xF0\xA0\x80\x80@a.example");
  ASSERT_TRUE(ExecuteHyperlinkDialog(text, target));
  EXPECT_EQ(WideToUtf8(target), "https://b.example/路径/\xF0\x9F\x98\x80");

  // An empty link text can be typed; Cancel answers No and changes nothing.
  WhenShown<TFHttp>([](TFHttp& d) {
    EXPECT_TRUE(d.EdtCaption->GetEnabled());
    d.EdtCaption->SetText("new");
    d.Button1->Click();
    return mrNone;
  });
  text.clear();
  ASSERT_TRUE(ExecuteHyperlinkDialog(text, target));
  EXPECT_EQ(text, u"new");
  WhenShown<TFHttp>([](TFHttp& d) {
    d.EdtTarget->SetText("changed");
    d.Button2->Click();
    EXPECT_EQ(d.ModalResult, mrNo);
    return mrNone;
  });
  EXPECT_FALSE(ExecuteHyperlinkDialog(text, target));
  EXPECT_EQ(WideToUtf8(target), "https://b.example/路径/\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kx
