// The small insert and table dialogs driven by scripted input: defaults, key filters, Enter,
// OK and Cancel, and the callers' conversions with their errors.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../support/ScriptedInput.h"
#include "app/dialogs/AddTable.h"
#include "app/dialogs/CheckBoxCaption.h"
#include "app/dialogs/IndexBox.h"
#include "app/dialogs/InsertRowCol.h"
#include "app/dialogs/SplitCell.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Exceptions.h"

namespace kx {
namespace {

using test::PressKey;
using test::TypeText;

class SmallDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
  }
  void TearDown() override { DoneApplication(); }
  // The next modal dialog runs Script (with the form shown) and answers what it answers.
  template <class Form>
  void WhenShown(std::function<Integer(Form&)> script) {
    dialogs->ModalScripts.push_back([script](TForm& f) { return script(dynamic_cast<Form&>(f)); });
  }
  // The texts of the message boxes shown so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    for (const auto& call : dialogs->Calls)
      if (call.Kind == "MessageBox") messages.push_back(call.Text);
    return messages;
  }
  TRecordingDialogService* dialogs = nullptr;
};

TEST_F(SmallDialogsTest, NumberBoxesDropEveryOtherCharacter) {
  TFAddTable table(nullptr);
  TFInsertRowCol rowCol(nullptr);
  TFSplitCell split(nullptr);
  TFIndexBox index(nullptr);
  struct Case {
    TEdit* box;
    std::string typed;
    std::string shown;
  } cases[] = {
      {table.ERows, "a1,.x2", "12"},    {table.ECols, "-3b", "3"},
      {table.ERowH, "z5,.5q", "5,.5"},  {table.EColW, "1e6", "16"},
      {rowCol.Edit1, "4,.,a", "4,,"},   {split.EdRows, "x3.,", "3.,"},
      {split.EdCols, "y1", "1"},        {index.EdtCount, "9.9", "99"},
      {index.EdtWidth, "3a0", "30"},
  };
  for (Case& c : cases) {
    c.box->SetText(std::string());
    TypeText(*c.box, c.typed);
    EXPECT_EQ(c.box->GetText(), c.shown) << c.typed;
  }
  // Backspace passes every filter.
  TypeText(*table.ERows, "\b");
  EXPECT_EQ(table.ERows->GetText(), "1");
}

TEST_F(SmallDialogsTest, InsertTableProposesTheNextNameAndConvertsMillimetres) {
  EXPECT_EQ(ProposedTableName(0), "表0");
  WhenShown<TFAddTable>([](TFAddTable& d) {
    EXPECT_EQ(d.GetCaption(), "插入表格");
    EXPECT_EQ(d.ECaption->GetText(), "表3");
    PressKey(*d.ERows, VK_RETURN);  // Enter does not close this dialog
    EXPECT_EQ(d.ModalResult, mrNone);
    d.BtnOK->Click();
    return mrNone;
  });
  TNewTableArgs args;
  ASSERT_TRUE(ExecuteAddTable(3, args));
  EXPECT_EQ(args.Rows, 10);
  EXPECT_EQ(args.Cols, 10);
  EXPECT_EQ(args.Name, Utf8ToAnsi("表3"));
  EXPECT_EQ(args.ColWidth, 60);  // 16 mm
  EXPECT_EQ(args.RowHeight, 19);  // 5 mm

  // Millimetres: a decimal point, halves to even; a comma is no decimal separator.
  EXPECT_EQ(MmTextToPixels("5.5"), 21);
  EXPECT_EQ(MmTextToPixels("0.79375"), 3);   // 3.0 exactly
  EXPECT_EQ(MmTextToPixels("0.66145833333333"), 2);  // 2.4999…
  EXPECT_THROW(MmTextToPixels("5,5"), EConvertError);

  WhenShown<TFAddTable>([](TFAddTable& d) {
    d.BtnCancel->Click();
    return mrNone;
  });
  EXPECT_FALSE(ExecuteAddTable(0, args));
}

// The table's name is stored in GBK: a letter GBK lacks is named, and the dialog stays open with
// the name's box ready.
TEST_F(SmallDialogsTest, ATableNameWithLettersGbkLacksIsRefused) {
  WhenShown<TFAddTable>([&](TFAddTable& d) {
    d.ECaption->SetText("表😀");
    d.BtnOK->Click();
    EXPECT_FALSE(d.CloseQuery());
    EXPECT_EQ(TWinControl::FocusedControl(), d.ECaption);
    d.ECaption->SetText("表甲");
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  TNewTableArgs args;
  ASSERT_TRUE(ExecuteAddTable(0, args));
  EXPECT_EQ(args.Name, Utf8ToAnsi("表甲"));
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "表格的名称中的“😀(U+1F600)”不能存入合同：表格的名称只能存国标码 (GBK) 中的字。请删去或换用别的字。");
}

// A new table may have what a stored table is read back with and cells with room inside their
// borders, up to the size the column-width dialog sets.
TEST_F(SmallDialogsTest, ATableBeyondWhatATableHoldsIsRefused) {
  struct Case {
    Integer rows, cols;
    double rowHeight, colWidth;
    Integer field;  // -1: accepted
  } cases[] = {
      {10, 10, 5, 16, -1},       {1, 1, 2, 1, -1},          {32767, 32, 5000, 5000, -1},
      {0, 10, 5, 16, 0},         {32768, 1, 5, 16, 0},      {10, 0, 5, 16, 1},
      {10, 1025, 5, 16, 1},      {10, 10104, 5, 16, 1},     {2000, 1000, 5, 16, 0},
      {10, 10, 1.5, 16, 2},      {10, 10, 5001, 16, 2},     {10, 104, 5, 0.5, 3},
      {10, 104, 5, 161630, 3},   {10, 10, -5, 16, 2},
  };
  for (const Case& c : cases) {
    const TNewTableLimit limit = CheckNewTableLimits(c.rows, c.cols, c.rowHeight, c.colWidth);
    EXPECT_EQ(limit.Text.empty(), c.field < 0) << c.rows << " x " << c.cols << ": " << limit.Text;
    if (c.field >= 0) {
      EXPECT_EQ(limit.Field, c.field) << c.rows << " x " << c.cols;
    }
  }

  // OK with 10104 columns: the dialog says why, stays open with that box ready, and takes the
  // corrected value.
  WhenShown<TFAddTable>([&](TFAddTable& d) {
    EXPECT_EQ(TWinControl::FocusedControl(), d.ECaption);  // the first field has the keyboard
    d.ECols->SetText("10104");
    d.BtnOK->Click();
    EXPECT_FALSE(d.CloseQuery());
    EXPECT_EQ(TWinControl::FocusedControl(), d.ECols);
    d.ECols->SetText("104");
    EXPECT_TRUE(d.CloseQuery());
    return mrOk;
  });
  TNewTableArgs args;
  ASSERT_TRUE(ExecuteAddTable(0, args));
  EXPECT_EQ(args.Cols, 104);
  const std::vector<std::string> messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "列数应在 1 到 1024 之间");
}

TEST_F(SmallDialogsTest, BadNumbersRaiseTheConversionErrorAndInsertNothing) {
  struct Case {
    std::function<void(TFAddTable&)> edit;
  } cases[] = {
      {[](TFAddTable& d) { d.ERows->SetText(std::string()); }},
      {[](TFAddTable& d) { d.ERowH->SetText("5..5"); }},
      {[](TFAddTable& d) { d.EColW->SetText("1,,6"); }},
  };
  for (Case& c : cases) {
    WhenShown<TFAddTable>([&](TFAddTable& d) {
      c.edit(d);
      d.BtnOK->Click();
      return mrNone;
    });
    TNewTableArgs args;
    EXPECT_THROW(ExecuteAddTable(1, args), EConvertError);
    EXPECT_EQ(args.Rows, 0);
  }
  WhenShown<TFInsertRowCol>([](TFInsertRowCol& d) {
    TypeText(*d.Edit1, ",");
    d.BtnOK->Click();
    return mrNone;
  });
  Integer count = -1;
  bool before = false;
  EXPECT_THROW(ExecuteInsertRowCol(false, count, before), EConvertError);
  EXPECT_EQ(count, -1);
}

TEST_F(SmallDialogsTest, InsertRowsOrColumns) {
  WhenShown<TFInsertRowCol>([](TFInsertRowCol& d) {
    EXPECT_EQ(d.LabelCount->GetCaption(), "行数");
    EXPECT_EQ(d.CheckBox1->GetCaption(), "在当前行的上方插入");
    d.BtnOK->Click();
    return mrNone;
  });
  Integer count = 0;
  bool before = false;
  ASSERT_TRUE(ExecuteInsertRowCol(false, count, before));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(before);

  WhenShown<TFInsertRowCol>([](TFInsertRowCol& d) {
    EXPECT_EQ(d.GetCaption(), "插入行或列");
    EXPECT_EQ(d.LabelCount->GetCaption(), "Col Count");
    EXPECT_EQ(d.CheckBox1->GetCaption(), "Left");
    d.Edit1->SetText(std::string());
    TypeText(*d.Edit1, "3");
    d.CheckBox1->SetChecked(false);
    d.BtnOK->Click();
    return mrNone;
  });
  ASSERT_TRUE(ExecuteInsertRowCol(true, count, before));
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(before);
}

TEST_F(SmallDialogsTest, EnterInTheSplitDialogSplitsOnceAndClosesWithCancel) {
  std::vector<std::pair<Integer, Integer>> splits;
  auto split = [&](Integer r, Integer c) { splits.emplace_back(r, c); };
  Integer rows = 0, cols = 0;

  WhenShown<TFSplitCell>([](TFSplitCell& d) {
    EXPECT_EQ(d.EdRows->GetText(), "3");
    EXPECT_EQ(d.EdCols->GetText(), "1");
    TypeText(*d.EdCols, "\b2");
    PressKey(*d.EdCols, VK_RETURN);
    return mrNone;
  });
  EXPECT_FALSE(ExecuteSplitCell(3, 1, split, rows, cols));
  ASSERT_EQ(splits.size(), 1u);
  EXPECT_EQ(splits[0], std::make_pair(3, 2));

  WhenShown<TFSplitCell>([](TFSplitCell& d) {
    d.BtnOK->Click();
    return mrNone;
  });
  ASSERT_TRUE(ExecuteSplitCell(2, 4, split, rows, cols));
  EXPECT_EQ(splits.size(), 1u);  // the caller splits, once
  EXPECT_EQ(rows, 2);
  EXPECT_EQ(cols, 4);

  // Enter with an empty box: the conversion error is shown and the dialog stays open.
  WhenShown<TFSplitCell>([&](TFSplitCell& d) {
    d.EdRows->SetText(std::string());
    PressKey(*d.EdRows, VK_RETURN);
    EXPECT_EQ(d.ModalResult, mrNone);
    return mrCancel;
  });
  EXPECT_FALSE(ExecuteSplitCell(2, 2, split, rows, cols));
  EXPECT_EQ(splits.size(), 1u);
  ASSERT_FALSE(dialogs->Calls.empty());
  EXPECT_EQ(dialogs->Calls.back().Kind, "MessageBox");
  EXPECT_EQ(dialogs->Calls.back().Text, "'' is not a valid integer value.");
}

TEST_F(SmallDialogsTest, EnterClosesTheIndexBoxAndCheckBoxDialogsWithOk) {
  WhenShown<TFIndexBox>([](TFIndexBox& d) {
    EXPECT_EQ(d.EdtCount->GetText(), "2");
    TypeText(*d.EdtWidth, "5");
    PressKey(*d.EdtWidth, VK_RETURN);
    EXPECT_EQ(d.ModalResult, mrOk);
    return mrNone;
  });
  Integer width = 0, count = 0;
  ASSERT_TRUE(ExecuteIndexBox(width, count));
  EXPECT_EQ(width, 205);
  EXPECT_EQ(count, 2);

  WhenShown<TFCheckBoxCaption>([](TFCheckBoxCaption& d) {
    EXPECT_EQ(d.EdtCaption->GetText(), "同意");
    PressKey(*d.EdtCaption, VK_RETURN);
    return mrNone;
  });
  WideString caption;
  ASSERT_TRUE(ExecuteCheckBoxCaption(caption));
  EXPECT_EQ(caption, u"同意");

  WhenShown<TFCheckBoxCaption>([](TFCheckBoxCaption& d) {
    PressKey(*d.EdtCaption, VK_ESCAPE);
    return mrNone;
  });
  caption.clear();
  EXPECT_FALSE(ExecuteCheckBoxCaption(caption));
  EXPECT_TRUE(caption.empty());
}

// The dialog takes a caption with letters GBK lacks as it stands (the check box keeps it whole),
// without a word; cancelling still closes it.
TEST_F(SmallDialogsTest, ACheckBoxCaptionWithLettersGbkLacksIsTakenWhole) {
  WhenShown<TFCheckBoxCaption>([](TFCheckBoxCaption& d) {
    d.EdtCaption->SetText("同意😀𠀀");
    PressKey(*d.EdtCaption, VK_RETURN);
    EXPECT_EQ(d.ModalResult, mrOk);
    EXPECT_TRUE(d.CloseQuery());
    return mrNone;
  });
  WideString caption;
  ASSERT_TRUE(ExecuteCheckBoxCaption(caption));
  EXPECT_EQ(caption, u"同意😀𠀀");
  EXPECT_TRUE(Messages().empty());

  WhenShown<TFCheckBoxCaption>([](TFCheckBoxCaption& d) {
    d.EdtCaption->SetText("😀");
    d.BtnCancel->Click();
    EXPECT_TRUE(d.CloseQuery());
    return mrNone;
  });
  caption.clear();
  EXPECT_FALSE(ExecuteCheckBoxCaption(caption));
  EXPECT_TRUE(caption.empty());
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
}  // namespace kx
