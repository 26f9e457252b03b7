// The standard controls' state and behaviour, headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/controls/ComCtrls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/Menus.h"
#include "platform/controls/StdCtrls.h"

namespace kx {
namespace {

// These tests drive the form controls headless, through their methods, event callbacks and
// delivered window messages, and then read the resulting state back. The fixture brackets each
// test: SetUp prepares the application and the recording services, and TearDown closes the
// application once the test body has returned, so controls local to the body are already gone by
// then. Top-level controls are built on the stack, while child controls are created with new and
// handed their form or page control. Many steps build on the state the step before left behind, so
// calls within a test cannot be reordered freely.
class StandardControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    InstallRecordingServices();
  }
  void TearDown() override { DoneApplication(); }
};

TEST_F(StandardControlsTest, TreeViewLoadsAndWritesTheOutlineForm) {
  TTreeView tree(nullptr);
  // The number of leading tabs gives the depth. A line may go only one level below the line before
  // it: the four tabs under a level 1 node are cut to level 2, and GetText below writes that node
  // back with two tabs.
  tree.Items().SetText("合同\r\n\t买卖\r\n\t\t房屋\r\n\t租赁\r\n\t\t\t\t跳级\r\n协议\r\n");
  TTreeNodes& items = tree.Items();
  ASSERT_EQ(items.Count(), 6);
  struct Expect {
    const char* Text;
    Integer Level;
  } expected[] = {{"合同", 0}, {"买卖", 1}, {"房屋", 2}, {"租赁", 1}, {"跳级", 2}, {"协议", 0}};
  // Items are numbered in outline order, parents before their children, so the index matches the
  // line number of the text.
  for (Integer i = 0; i < 6; ++i) {
    EXPECT_EQ(items.Item(i)->Text, expected[i].Text);
    EXPECT_EQ(items.Item(i)->Level(), expected[i].Level);
  }
  EXPECT_EQ(items.Item(4)->GetParent(), items.Item(3));
  EXPECT_EQ(items.GetText(), "合同\r\n\t买卖\r\n\t\t房屋\r\n\t租赁\r\n\t\t跳级\r\n协议\r\n");

  std::vector<std::string> changes;
  // A null node would be recorded as "-", so a change to no selection could not pass unnoticed in
  // the comparison at the end.
  tree.OnChange = [&](TObject*, TTreeNode* n) { changes.push_back(n ? n->Text : "-"); };
  tree.OnChanging = [](TObject*, TTreeNode* n, bool& allow) { allow = !n || n->Text != "协议"; };
  items.Item(2)->SetSelected(true);
  items.Item(5)->SetSelected(true);  // refused
  EXPECT_EQ(tree.GetSelected(), items.Item(2));
  // Two nodes go, the item and its child, which leaves 6 - 2 = 4.
  items.Item(1)->Delete();  // takes the selected child with it
  EXPECT_EQ(tree.GetSelected(), nullptr);
  EXPECT_EQ(items.Count(), 4);
  // Neither the refused selection nor the loss of the selected node through Delete raises
  // OnChange; only the first selection does.
  EXPECT_EQ(changes, (std::vector<std::string>{"房屋"}));
}

TEST_F(StandardControlsTest, PageControlSkipsHiddenTabs) {
  TPageControl pages(nullptr);
  TTabSheet* sheet[3];
  // The loop variable is a reference to the pointer, so the new sheets land in the array.
  for (auto*& s : sheet) {
    s = new TTabSheet(&pages);
    s->SetPageControl(&pages);
  }
  // The first sheet added becomes the active page without a call to select it.
  EXPECT_EQ(pages.GetActivePage(), sheet[0]);
  EXPECT_TRUE(sheet[0]->GetVisible());
  sheet[1]->SetTabVisible(false);
  // TabIndex counts visible tabs only, so the third sheet moves from 2 to 1 and the hidden one
  // reports -1.
  EXPECT_EQ(sheet[2]->TabIndex(), 1);
  EXPECT_EQ(sheet[1]->TabIndex(), -1);
  int changes = 0;
  pages.OnChange = [&](TObject*) { ++changes; };
  // SelectTab takes the same visible index, hence 1 means sheet[2] here and not the hidden
  // sheet[1].
  pages.SelectTab(1);
  EXPECT_EQ(pages.GetActivePage(), sheet[2]);
  EXPECT_FALSE(sheet[0]->GetVisible());
  EXPECT_EQ(changes, 1);
  // Hiding the active tab moves to the next visible one.
  sheet[2]->SetTabVisible(false);
  EXPECT_EQ(pages.GetActivePage(), sheet[0]);
  delete sheet[0];
  // Deleting a sheet takes it out of the page control. PageCount still includes hidden sheets, so
  // 3 - 1 = 2.
  EXPECT_EQ(pages.PageCount(), 2);
  EXPECT_EQ(pages.GetActivePage(), nullptr);  // no visible tab is left
}

TEST_F(StandardControlsTest, StringGridCellsSelectionAndGeometry) {
  TStringGrid grid(nullptr);
  grid.SetColCount(15);
  grid.SetRowCount(22);
  grid.SetFixedCols(0);
  grid.SetFixedRows(0);
  // No fixed cells: the grid shows its first cell, current, top left.
  EXPECT_EQ(grid.CellRect(0, 0), Rect(0, 0, 64, 24));
  EXPECT_EQ(grid.GetCol(), 0);
  EXPECT_EQ(grid.GetRow(), 0);
  grid.SetDefaultColWidth(30);
  grid.SetDefaultRowHeight(20);
  grid.SetCell(14, 21, "last");
  EXPECT_EQ(grid.GetCell(14, 21), "last");
  // Reading outside the grid gives an empty string, whereas writing there throws.
  EXPECT_EQ(grid.GetCell(15, 0), "");
  EXPECT_THROW(grid.SetCell(15, 0, "x"), EInvalidOperation);
  // Cells are separated by a one-pixel line: column 2 starts at 2 * (30 + 1) = 62 and row 1 at 1 *
  // (20 + 1) = 21, and the rectangle itself leaves the line out.
  EXPECT_EQ(grid.CellRect(2, 1), Rect(62, 21, 92, 41));
  Integer c = 0, r = 0;
  EXPECT_TRUE(grid.MouseToCell(65, 25, c, r));
  EXPECT_EQ(c, 2);
  EXPECT_EQ(r, 1);
  grid.OnSelectCell = [](TObject*, Integer col, Integer, bool& can) { can = col != 3; };
  EXPECT_TRUE(grid.SetCurrent(2, 1));
  // A refusal by OnSelectCell makes SetCurrent return false and leaves the current cell at column
  // 2.
  EXPECT_FALSE(grid.SetCurrent(3, 1));
  EXPECT_EQ(grid.GetCol(), 2);

  std::vector<std::string> drawn;
  grid.SetBounds(0, 0, 100, 30);  // two cells wide, one and a half rows high
  grid.OnDrawCell = [&](TObject*, Integer col, Integer row, TRect, TGridDrawState s) {
    drawn.push_back(std::to_string(col) + "," + std::to_string(row) + ((s & gdSelected) ? "*" : ""));
  };
  // Columns start at 0, 31, 62 and 93 and rows at 0 and 21, so a 100 by 30 area touches four
  // columns and two rows. Cells cut off by the edge are drawn too, row by row.
  grid.Paint();
  EXPECT_EQ(drawn, (std::vector<std::string>{"0,0", "1,0", "2,0", "3,0", "0,1", "1,1", "2,1*", "3,1"}));
}

TEST_F(StandardControlsTest, ValueListEditorRowsFollowTheStrings) {
  TValueListEditor list(nullptr);
  list.Strings().Add("1=一");
  list.Strings().Add("20=二十=整");
  // Row 0 holds the titles, so two strings make three rows and string i sits in row i + 1.
  EXPECT_EQ(list.GetRowCount(), 3);
  EXPECT_EQ(list.Keys(2), "20");
  // Only the first equals sign separates key from value; later ones belong to the value.
  EXPECT_EQ(list.GetCell(1, 2), "二十=整");
  EXPECT_EQ(list.GetValue("1"), "一");
  list.DeleteRow(1);
  EXPECT_EQ(list.Strings().Count(), 1);
  EXPECT_EQ(list.Keys(1), "20");
}

// Typing into the current cell: ASCII keys one by one, letters beyond it as an input method's
// result, taken whole; Backspace takes the last letter off whole.
TEST_F(StandardControlsTest, ValueListEditorTakesTypedLettersWhole) {
  TValueListEditor list(nullptr);
  list.Strings().Add("一月=12");
  // The current cell starts out as the value of the first row, and typing appends to its text:
  // "12" becomes "125".
  list.DeliverMessage(WM_CHAR, '5', 0);
  list.ImeComposition(WideString(), u"万😀");
  EXPECT_EQ(list.GetValue("一月"), "125万😀");
  // The emoji takes two UTF-16 units and four UTF-8 bytes, yet one Backspace removes it
  // completely.
  list.DeliverMessage(WM_CHAR, 8, 0);
  EXPECT_EQ(list.GetValue("一月"), "125万");
  // Column 0 is the key column, so the next letter changes the name before the equals sign and
  // leaves the value alone.
  list.SetSelection(TGridRect{0, 1, 0, 1});
  list.ImeComposition(WideString(), u"𠀀");
  EXPECT_EQ(list.Strings().Get(0), "一月𠀀=125万");
  list.ImeComposition(u"yue", WideString());  // a composition still going on types nothing
  EXPECT_EQ(list.Strings().Get(0), "一月𠀀=125万");
  // A key filter refuses letters beyond ASCII as it refused their bytes; ASCII in the same result
  // goes through it as typed keys.
  list.OnKeyPress = [](TObject*, char& key) {
    // Setting the key to 0 swallows it.
    if (!(key >= '0' && key <= '9')) key = 0;
  };
  list.SetSelection(TGridRect{1, 1, 1, 1});
  // Of the five letters only 7 and 8 get in: the filter drops x, and the two beyond ASCII are
  // refused.
  list.ImeComposition(WideString(), u"六7😀x8");
  EXPECT_EQ(list.GetValue("一月𠀀"), "125万78");
}

TEST_F(StandardControlsTest, ButtonsChecksAndRadios) {
  TForm form(nullptr);
  auto* ok = new TButton(&form);
  ok->SetParent(&form);
  ok->ModalResult = mrOk;
  // Clicking passes the button's ModalResult on to its form.
  ok->Click();
  EXPECT_EQ(form.ModalResult, mrOk);

  auto* check = new TCheckBox(&form);
  int clicks = 0;
  check->OnClick = [&](TObject*) { ++clicks; };
  check->AllowGrayed = true;
  check->Toggle();
  check->Toggle();
  EXPECT_EQ(check->GetState(), cbGrayed);
  check->SetChecked(false);
  // Two toggles and one SetChecked make three, so a state set by the program raises OnClick as
  // well.
  EXPECT_EQ(clicks, 3);

  TRadioButton* radio[3];
  // The radio buttons share one parent, which makes them a group: checking one clears the others.
  for (auto*& r : radio) {
    r = new TRadioButton(&form);
    r->SetParent(&form);
  }
  radio[0]->SetChecked(true);
  radio[2]->SetChecked(true);
  EXPECT_FALSE(radio[0]->GetChecked());
  EXPECT_TRUE(radio[2]->GetChecked());

  TSpeedButton* speed[2];
  for (auto*& s : speed) {
    s = new TSpeedButton(&form);
    s->SetParent(&form);
    // Speed buttons need the same nonzero GroupIndex to release one another.
    s->GroupIndex = 1;
  }
  speed[0]->Click();
  speed[1]->Click();
  EXPECT_FALSE(speed[0]->GetDown());
  speed[1]->Click();  // the last one of a group stays down
  EXPECT_TRUE(speed[1]->GetDown());
}

TEST_F(StandardControlsTest, ToolButtonsRunTheirMenuItemsAndGroup) {
  TForm form(nullptr);
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  auto* item = new TMenuItem(&form);
  int runs = 0;
  item->OnClick = [&](TObject*) { ++runs; };
  auto* b0 = new TToolButton(&form);
  b0->SetParent(bar);
  b0->MenuItem = item;
  TToolButton* g[2];
  for (auto*& b : g) {
    b = new TToolButton(&form);
    b->SetStyle(tbsCheck);
    b->Grouped = true;
    b->SetParent(bar);
  }
  EXPECT_EQ(bar->ButtonCount(), 3);
  // Buttons lie side by side in the order they were added, so the third starts two button widths
  // in.
  EXPECT_EQ(g[1]->GetLeft(), 2 * bar->ButtonWidth);
  // Pressing a button that has a menu item runs that item's OnClick.
  b0->Press();
  EXPECT_EQ(runs, 1);
  g[0]->Press();
  g[1]->Press();
  EXPECT_FALSE(g[0]->GetDown());
  EXPECT_TRUE(g[1]->GetDown());
}

TEST_F(StandardControlsTest, ListsCombosAndSpinValues) {
  TCheckListBox list(nullptr);
  list.Items().Add("a");
  list.Items().Add("b");
  int clicks = 0;
  list.OnClickCheck = [&](TObject*) { ++clicks; };
  list.ToggleCheck(1);
  EXPECT_TRUE(list.GetChecked(1));
  list.SetItemEnabled(0, false);
  // Toggling a disabled item changes nothing and raises no event, so the click count stays at 1.
  list.ToggleCheck(0);
  EXPECT_FALSE(list.GetChecked(0));
  EXPECT_EQ(clicks, 1);
  EXPECT_THROW(list.GetChecked(2), EListError);

  TComboBox combo(nullptr);
  FillColorList(combo);
  EXPECT_EQ(combo.Items().Count(), 16);
  // The object slot of each entry carries the colour value itself, cast to a pointer.
  EXPECT_EQ(uintptr_t(combo.Items().GetObject(9)), 0x0000FFu);  // clRed
  std::vector<std::string> seen;
  combo.OnChange = [&](TObject*) { seen.push_back(combo.GetText()); };
  combo.SetItemIndex(1);  // by the program: no OnChange
  combo.Choose(2);
  EXPECT_EQ(seen, (std::vector<std::string>{"clGreen"}));
  // An index beyond the list clears the selection.
  combo.SetItemIndex(99);
  EXPECT_EQ(combo.GetItemIndex(), -1);

  TSpinEdit spin(nullptr);
  spin.MinValue = 1;
  spin.MaxValue = 10;
  spin.SetValue(50);
  EXPECT_EQ(spin.GetValue(), 10);
  // Text that is not a number reads as 1, the lower bound.
  spin.SetText("abc");
  EXPECT_EQ(spin.GetValue(), 1);

  TUpDown ud(nullptr);
  TEdit edit(nullptr);
  ud.Max = 1200;
  ud.SetAssociate(&edit);
  ud.SetPosition(1199);
  ud.ClickButton(btNext);
  // The position is written into the associated edit with a thousands separator.
  EXPECT_EQ(edit.GetText(), "1,200");
  // At Max a further click has no effect until Wrap is set; then it goes round to the low end.
  ud.ClickButton(btNext);
  EXPECT_EQ(ud.GetPosition(), 1200);
  ud.Wrap = true;
  ud.ClickButton(btNext);
  EXPECT_EQ(ud.GetPosition(), 0);
}

TEST_F(StandardControlsTest, StatusBarPanelsAndSplitter) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 400, 300);
  auto* status = new TStatusBar(&form);
  status->SetParent(&form);
  status->AddPanel().Width = 100;
  status->AddPanel().Width = 80;
  status->Panel(1).Style = psOwnerDraw;
  EXPECT_EQ(status->GetTop(), 300 - status->GetHeight());
  // The last panel stretches to the bar's right edge, so it ends at 400 and not at 100 + 80. Its
  // Width field keeps the 80, as the drawing callback shows.
  EXPECT_EQ(status->PanelRect(1), Rect(100, 0, 400, status->GetHeight()));
  std::string drawn;
  status->OnDrawPanel = [&](TStatusBar*, TStatusPanel& p, const TRect& r) {
    drawn = std::to_string(p.Width) + "@" + std::to_string(r.Left);
  };
  status->DrawPanel(1, status->PanelRect(1));
  EXPECT_EQ(drawn, "80@100");

  auto* left = new TPanel(&form);
  left->SetParent(&form);
  left->SetWidth(120);
  left->SetAlign(alLeft);
  auto* split = new TSplitter(&form);
  split->SetParent(&form);
  split->SetAlign(alLeft);
  // The splitter resizes the control it is docked against, here the panel to its left.
  EXPECT_EQ(split->FindControl(), left);
  split->MoveBy(30);
  EXPECT_EQ(left->GetWidth(), 150);
  EXPECT_EQ(split->GetLeft(), 150);
  // 150 - 500 would be negative, so the width stops at MinSize.
  split->MoveBy(-500);
  EXPECT_EQ(left->GetWidth(), split->MinSize);
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(StandardControlsTest, DialogKeysMoveFocusAndPressButtons) {
  TForm form(nullptr);
  auto* a = new TEdit(&form);
  auto* b = new TEdit(&form);
  auto* skipped = new TEdit(&form);
  auto* memo = new TMemo(&form);
  auto* ok = new TButton(&form);
  auto* cancel = new TButton(&form);
  // The order of SetParent calls is the tab order the checks below rely on. The list type is
  // spelled out because the pointers have different types.
  for (TWinControl* c : std::initializer_list<TWinControl*>{a, b, skipped, memo, ok, cancel}) c->SetParent(&form);
  skipped->SetTabStop(false);
  ok->Default = true;
  ok->ModalResult = mrOk;
  cancel->Cancel = true;
  cancel->ModalResult = mrCancel;
  form.Show();
  a->SetFocus();
  ASSERT_TRUE(a->Focused());
  ASSERT_EQ(form.GetActiveControl(), a);
  std::vector<TWinControl*> order;
  form.GetTabOrderList(order);
  // The tab order list also contains the control without a tab stop; it is passed over only when
  // Tab looks for the next one.
  ASSERT_EQ(order.size(), 6u);
  ASSERT_EQ(form.FindNextControl(a, true, true, false), b);
  a->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(b->Focused());
  b->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_TRUE(memo->Focused());  // not the control without a tab stop
  memo->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);  // the memo keeps Enter
  EXPECT_EQ(form.ModalResult, mrNone);
  // The key message carries no shift state, so it is set globally and must be reset before the
  // next key.
  SetKeyboardShift(ssShift);
  memo->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
  SetKeyboardShift(0);
  EXPECT_TRUE(b->Focused());
  // In a single-line edit, Enter presses the Default button and Escape the Cancel button, without
  // either having the focus.
  b->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(form.ModalResult, mrOk);
  b->DeliverMessage(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(form.ModalResult, mrCancel);
  form.Hide();
}

}  // namespace
}  // namespace kx
