// The symbol grid's geometry, current cell, keys and scrolling, and the symbol picker's pages,
// choosing and inserting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/settings/SizeNames.h"
#include "editor/dialogs/Symbol.h"
#include "editor/dialogs/SymbolGrid.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

class SymbolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    dialogs = &InstallRecordingServices().Dialogs;
    SelectedSymbol().clear();
  }
  void TearDown() override { DoneApplication(); }
  TRecordingDialogService* dialogs = nullptr;
};

TEST_F(SymbolTest, GridGeometryOfFixedCells) {
  TForm form(nullptr);
  TSymbolGrid* g = CreateForm<TSymbolGrid>(&form);
  g->SetParent(&form);
  g->SetColCount(20);
  g->SetDefaultColWidth(25);
  g->SetDefaultRowHeight(25);
  g->SetRowsVisible(9);
  EXPECT_EQ(g->GetClientRect().Width(), 26 * 20 - 1);
  EXPECT_EQ(g->GetClientRect().Height(), 26 * 9 - 1);
  EXPECT_EQ(g->ColLeft(3), 78);
  EXPECT_EQ(g->CellRect(1, 2), (TRect{26, 52, 51, 77}));
  EXPECT_EQ(g->ColAt(0), -1);
  EXPECT_EQ(g->ColAt(1), 0);
  EXPECT_EQ(g->ColAt(27), 1);
  EXPECT_EQ(g->RowAt(26), 0);
  EXPECT_EQ(g->RowAt(27), 1);

  g->SetBoundsType(btByGridBounds);
  g->SetBounds(0, 0, 104, 104);
  g->SetColCount(3);
  g->SetRowsVisible(3);
  const Integer w = g->GetClientRect().Width();
  const Integer cw = MulDiv(w - 2, 1000, 3);
  EXPECT_EQ(g->ColLeft(2), 2 * (1000 + cw) / 1000);
}

TEST_F(SymbolTest, CurrentCellKeysAndScrolling) {
  TForm form(nullptr);
  TSymbolGrid* g = CreateForm<TSymbolGrid>(&form);
  g->SetParent(&form);
  g->SetColCount(20);
  g->SetRowsVisible(8);
  g->SetRowCount(3275);
  Integer selections = 0;
  g->OnSelectCell = [&](TObject*) { ++selections; };

  EXPECT_TRUE(g->SetCurrent(2, 5));
  EXPECT_FALSE(g->SetCurrent(25, 7));  // the row is taken, the column is not
  EXPECT_EQ(g->GetCol(), 2);
  EXPECT_EQ(g->GetRow(), 7);
  EXPECT_EQ(selections, 2);
  EXPECT_EQ(g->TopRow, 0);
  g->SetCurrent(2, 20);
  EXPECT_EQ(g->TopRow, 13);

  struct Key {
    Word vk;
    TShiftState shift;
    Integer col, row;
  } keys[] = {{VK_NEXT, 0, 2, 3274},  {VK_PRIOR, 0, 2, 0},   {VK_END, 0, 19, 0},
              {VK_END, ssCtrl, 19, 3274}, {VK_HOME, 0, 0, 3274}, {VK_HOME, ssCtrl, 0, 0},
              {VK_RIGHT, 0, 1, 0},    {VK_DOWN, 0, 1, 1}};
  for (const Key& k : keys) {
    SetKeyboardShift(k.shift);
    g->DeliverMessage(WM_KEYDOWN, k.vk, 0);
    EXPECT_EQ(g->GetCol(), k.col) << k.vk;
    EXPECT_EQ(g->GetRow(), k.row) << k.vk;
  }
  SetKeyboardShift(0);

  // Paging the scroll bar stops at the last full page and at row 0.
  g->SetCurrent(0, 3270);
  g->DeliverMessage(WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(g->TopRow, 3263 - 8);
  EXPECT_EQ(g->GetRow(), 3263 - 8 + 7);  // the current row follows into the view
  g->DeliverMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  g->DeliverMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(g->TopRow, 3267);
  g->DeliverMessage(WM_VSCROLL, SB_TOP, 0);
  g->DeliverMessage(WM_VSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(g->TopRow, 0);
  g->DeliverMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
  EXPECT_EQ(g->TopRow, 8);
  EXPECT_EQ(g->GetRow(), 8);
}

TEST_F(SymbolTest, ACountBelowOneIsRefused) {
  TSymbolGrid g(nullptr);
  g.SetColCount(5);
  try {
    g.SetColCount(0);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Incorrect ColCount value 0");
  }
  EXPECT_EQ(g.GetColCount(), 5);
  EXPECT_THROW(g.SetRowsVisible(-1), Exception);
  EXPECT_EQ(g.GetRowsVisible(), 10);
}

class RecordingSymbolEditor : public TSymbolEditor {
 public:
  std::vector<std::string> calls;
  void InsertTextInFont(const WideString& text, const std::string& font) override {
    calls.push_back("font " + WideToUtf8(text) + " " + font);
  }
  void SetFontName(const std::string& name) override { calls.push_back("name " + name); }
  void InsertString(const AnsiString& text) override { calls.push_back("text " + AnsiToUtf8(text)); }
};

TEST_F(SymbolTest, PagesChoosingAndInserting) {
  RecordingSymbolEditor editor;
  TFSymbol d(nullptr);
  d.Editor = &editor;
  d.Show();
  EXPECT_EQ(d.Grid[5]->GetRowCount(), 11);  // Greek: 48 characters
  EXPECT_EQ(d.Grid[9]->GetRowCount(), 3275);
  EXPECT_EQ(d.Grid[9]->GetRowsVisible(), 8);
  EXPECT_EQ(d.ComFontName->GetText(), "Arial");
  EXPECT_EQ(d.CellChar(9, 0, 0), u' ');
  EXPECT_EQ(d.CellChar(9, 0, 1), u'4');
  EXPECT_EQ(d.CellChar(4, 4, 7), u' ');  // the last of page 5 is a blank

  d.BtnInsert->Click();  // nothing chosen yet
  EXPECT_TRUE(editor.calls.empty());

  d.Grid[5]->SetCurrent(1, 0);
  EXPECT_EQ(SelectedSymbol(), u"Β");
  d.Grid[5]->SetCurrent(10, 2);  // index 50: past the 48 letters
  EXPECT_EQ(SelectedSymbol(), u"Β");
  d.PageControl1->SetActivePageIndex(5);
  d.BtnInsert->Click();
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"name Times New Roman", "text Β"}));

  // Page 10: every code from 32, not the halves of surrogate pairs.
  editor.calls.clear();
  d.PageControl1->SetActivePageIndex(9);
  d.Grid[9]->SetCurrent(0, 1);
  d.Grid[9]->DblClick();
  EXPECT_EQ(editor.calls, std::vector<std::string>{"font 4 Arial"});
  auto chooseCode = [&](Integer code) { d.Grid[9]->SetCurrent((code - 32) % 20, (code - 32) / 20); };
  chooseCode(0xD800);
  EXPECT_TRUE(SelectedSymbol().empty());
  chooseCode(0xDFFF);
  EXPECT_TRUE(SelectedSymbol().empty());
  d.BtnInsert->Click();
  EXPECT_EQ(editor.calls.size(), 1u);
  chooseCode(0xE000);
  EXPECT_EQ(SelectedSymbol(), std::u16string(1, char16_t(0xE000)));
  d.Hide();
}

TEST_F(SymbolTest, TheChosenSymbolOutlivesTheDialog) {
  RecordingSymbolEditor editor;
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TFSymbol&>(f);
    d.Grid[0]->SetCurrent(0, 0);
    return mrCancel;
  });
  ShowSymbolDialog(editor);
  EXPECT_EQ(SelectedSymbol(), u"ⅰ");
  dialogs->ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TFSymbol&>(f);
    d.BtnInsert->Click();
    return mrCancel;
  });
  ShowSymbolDialog(editor);
  EXPECT_EQ(editor.calls, (std::vector<std::string>{"name Times New Roman", "text ⅰ"}));
}

TEST_F(SymbolTest, TranslatedTabsAreTrimmed) {
  SharedSettings().TranslationsLoaded = true;
  DialogTexts().TabSheet[0] = " 序号 ";
  TFSymbol d(nullptr);
  d.Show();
  EXPECT_EQ(d.TabSheet[0]->GetCaption(), "序号");
  d.Hide();
  SharedSettings().TranslationsLoaded = false;
  DialogTexts() = TDialogTexts();
}

}  // namespace
}  // namespace kx
