// The row-height and column-width dialog on a table stand-in: what it reads, what it applies,
// the stepping with its transient highlight, and the key filter with the conversion error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support/ScriptedInput.h"
#include "document/settings/SizeNames.h"
#include "editor/dialogs/RowColSize.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/IniFiles.h"

namespace kx {
namespace {

using test::PressKey;
using test::TypeText;

// A table at the caret: sizes in pixels, the selected block, and what the dialog asked for.
class TableStandIn : public TRowColSizeEditor {
 public:
  TableStandIn(Integer rows, Integer cols) : heights(size_t(rows), 24), widths(size_t(cols), 60) {}
  std::vector<Integer> heights, widths;
  Integer top = 1, bottom = 1, left = 0, right = 0;
  Integer marked = -1;
  bool numberRow = true;
  std::vector<std::string> calls;

  Integer GetCurTableNo() override { return 2; }
  Integer GetCurTableColCount() override { return Integer(widths.size()); }
  Integer GetCurTableRowCount() override { return Integer(heights.size()); }
  bool CurTableHasNumberRow() override { return numberRow; }
  Integer GetSelTopRow() override { return top; }
  Integer GetSelBottomRow() override { return bottom; }
  Integer GetSelLeftCol() override { return left; }
  Integer GetSelRightCol() override { return right; }
  Integer GetTableRowHeight(Integer, Integer row) override { return heights.at(size_t(row)); }
  Integer GetTableColWidth(Integer, Integer col) override { return widths.at(size_t(col)); }
  void SetSelRowsHeight(Integer h) override {
    for (Integer r = top; r <= bottom; ++r) heights.at(size_t(r)) = h;
    calls.push_back("rows " + std::to_string(h));
  }
  void SetTableColWidth(Integer table, Integer col, Integer w) override {
    EXPECT_EQ(table, 2);
    widths.at(size_t(col)) = w;
    calls.push_back("col " + std::to_string(col) + " " + std::to_string(w));
  }
  void SelectTableCell(Integer, Integer col, Integer row) override {
    top = bottom = row;
    left = right = col;
  }
  void MarkCurrentRow(Integer, Integer row) override { marked = row; }
};

class RowColSizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
  }
  // A test that reads translation texts leaves none behind, also when it fails half-way: the
  // dialogs and messages of later tests show the built-in texts.
  void TearDown() override {
    SharedSettings().TranslationsLoaded = false;
    DialogTexts() = TDialogTexts();
    SharedMessages() = TSharedMessages();
    DoneApplication();
  }
  std::unique_ptr<TFRowColSize> Open(TableStandIn& table, bool isRow) {
    std::unique_ptr<TFRowColSize> d(CreateForm<TFRowColSize>(nullptr));
    d->Editor = &table;
    d->IsRow = isRow;
    d->Show();
    return d;
  }
  TRecordingDialogService* dialogs = nullptr;
};

TEST_F(RowColSizeTest, ShowsWholeMillimetresAndAppliesPixels) {
  TableStandIn table(8, 4);
  table.heights[1] = 38;  // 38 / 96 × 25.4 = 10.05
  auto d = Open(table, true);
  EXPECT_EQ(d->EdSize->GetText(), "10");
  d->BtnOK->Click();  // 10 × 96 / 25.4 = 37.8
  EXPECT_EQ(table.heights[1], 38);
  EXPECT_EQ(d->ModalResult, mrOk);

  // The arrows apply at once, counting from the number typed.
  d->EdSize->SetText("20");
  d->UpDown1->ClickButton(btNext);
  EXPECT_EQ(d->EdSize->GetText(), "21");
  EXPECT_EQ(table.heights[1], 79);
}

TEST_F(RowColSizeTest, ABlockOfRowsAndSteppingWithATransientMark) {
  TableStandIn table(8, 4);
  table.top = 3;
  table.bottom = 5;
  SharedSettings().TranslationsLoaded = true;
  DialogTexts().Size[3] = "当前行：";
  auto d = Open(table, true);
  EXPECT_EQ(d->Label2->GetCaption(), "当前行：3-5");
  d->EdSize->SetText("10");
  PressKey(*d->EdSize, VK_RETURN);
  EXPECT_EQ(table.calls, std::vector<std::string>{"rows 38"});
  EXPECT_EQ(table.heights[3], 38);
  EXPECT_EQ(table.heights[5], 38);

  d->BtnNext->Click();
  EXPECT_EQ(d->FirstRow, 6);
  EXPECT_EQ(d->LastRow, 6);
  EXPECT_EQ(table.top, 6);
  EXPECT_EQ(table.left, 0);
  EXPECT_EQ(table.marked, 6);
  EXPECT_EQ(d->Label2->GetCaption(), "当前行：6");
  EXPECT_EQ(d->EdSize->GetText(), "6");  // 24 pixels
  d->BtnNext->Click();
  EXPECT_FALSE(d->BtnNext->GetEnabled());  // row 7 is the last
  d->BtnPrior->Click();
  EXPECT_EQ(table.marked, 6);
  EXPECT_EQ(table.calls.size(), 1u);  // stepping applies nothing
  d.reset();
  EXPECT_EQ(table.marked, -1);  // the mark goes with the dialog
}

TEST_F(RowColSizeTest, ButtonStatesAtTheEdges) {
  struct Case {
    bool isRow;
    Integer first, last, count;
    bool prior, next;
    bool numberRow = true;
  } cases[] = {
      {false, 3, 3, 4, true, false}, {false, 0, 0, 4, false, true}, {true, 1, 1, 5, false, true},
      {true, 2, 4, 5, true, false},  {true, 2, 2, 5, true, true},
      // A table without a number row (read from a file) sizes its row 0 like the others.
      {true, 1, 1, 5, true, true, false}, {true, 0, 0, 5, false, true, false},
  };
  for (const Case& c : cases) {
    TableStandIn table(c.isRow ? c.count : 3, c.isRow ? 3 : c.count);
    table.numberRow = c.numberRow;
    (c.isRow ? table.top : table.left) = c.first;
    (c.isRow ? table.bottom : table.right) = c.last;
    auto d = Open(table, c.isRow);
    EXPECT_EQ(d->BtnPrior->GetEnabled(), c.prior) << c.isRow << c.first;
    EXPECT_EQ(d->BtnNext->GetEnabled(), c.next) << c.isRow << c.first;
  }
}

TEST_F(RowColSizeTest, ColumnsOfTheBlockAndStepping) {
  TableStandIn table(3, 6);
  table.left = 1;
  table.right = 2;
  auto d = Open(table, false);
  EXPECT_EQ(d->Label2->GetCaption(), "1-2");  // no translation file: no prefix
  d->EdSize->SetText("30");
  d->BtnOK->Click();
  EXPECT_EQ(table.calls, (std::vector<std::string>{"col 1 113", "col 2 113"}));
  d->BtnNext->Click();
  EXPECT_EQ(table.left, 3);
  EXPECT_EQ(table.top, 1);
  EXPECT_EQ(table.marked, -1);  // columns change no marks
  EXPECT_EQ(d->EdSize->GetText(), "16");
}

TEST_F(RowColSizeTest, LettersAreDroppedAndANonWholeNumberIsRefused) {
  TableStandIn table(4, 4);
  auto d = Open(table, true);
  d->EdSize->SetText(std::string());
  TypeText(*d->EdSize, "a12.5b");
  EXPECT_EQ(d->EdSize->GetText(), "12.5");
  PressKey(*d->EdSize, VK_RETURN);
  ASSERT_FALSE(dialogs->Calls.empty());
  EXPECT_EQ(dialogs->Calls.back().Text, "'12.5' is not a valid integer value.");
  EXPECT_TRUE(table.calls.empty());
  SafeCall([&] { d->BtnOK->Click(); });  // OK refuses it the same way and stays open
  EXPECT_EQ(d->ModalResult, mrNone);
  EXPECT_TRUE(table.calls.empty());
}

// With the translation texts read, each step button says which way it steps: the texts a file
// leaves out ("prior" and "next"), and those of the program folder's file.
TEST_F(RowColSizeTest, TheStepButtonsSayWhichWayTheyStep) {
  TableStandIn table(8, 4);
  SharedSettings().TranslationsLoaded = true;
  for (const TTranslationKey& k : TranslationKeys()) *k.Text = k.Default;
  for (bool isRow : {false, true}) {
    auto d = Open(table, isRow);
    EXPECT_EQ(d->BtnPrior->GetCaption(), "prior") << isRow;
    EXPECT_EQ(d->BtnNext->GetCaption(), "next") << isRow;
  }
  TIniFile ini(std::string(KX_SOURCE_DIR) + "/data/Chinese.ini");
  for (const TTranslationKey& k : TranslationKeys()) *k.Text = ini.ReadString("Translations", k.Key, k.Default);
  struct Case {
    bool isRow;
    const char *prior, *next;
  } cases[] = {{false, "前一列", "后一列"}, {true, "前一行", "后一行"}};
  for (const Case& c : cases) {
    auto d = Open(table, c.isRow);
    EXPECT_EQ(d->BtnPrior->GetCaption(), c.prior);
    EXPECT_EQ(d->BtnNext->GetCaption(), c.next);
  }
}

TEST_F(RowColSizeTest, CancelOnlyCloses) {
  TableStandIn table(4, 4);
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TFRowColSize&>(f);
    EXPECT_EQ(d.Label1->GetCaption(), "NewColWidth [mm]");
    d.EdSize->SetText("50");
    d.BtnCancel->Click();
    return mrNone;
  });
  ShowRowColSizeDialog(table, false);
  EXPECT_TRUE(table.calls.empty());
}

}  // namespace
}  // namespace kx
