// Tab and Shift+Tab through the embedded controls of table cells, headless: the order through the
// cells (a nested table's cells in their place), the cell that holds the focus, the way out of
// the table to the items and controls after it, and a table found from one of its controls.
#include <gtest/gtest.h>

#include "editor/EditorOnForm.h"

#include <memory>
#include <string>
#include <vector>

#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "tables/InForm.h"

namespace kx {
namespace {

class TableFocusTest : public test::EditorOnFormTest {
 protected:
  void SetUp() override { SetUpForm(400, 300); }
  void AddText(TkxCustomValue* doc, const std::string& text, bool newPara) {
    TCusDocElement* item = CreateDocItem(0, doc);
    item->ParaNo = 0;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    doc->AppendItem(text, item);
  }
  TEdit* AddEdit(TkxCustomValue* doc) {
    auto* edit = new TEdit(editor);
    edit->SetParent(editor);
    edit->SetBounds(0, 0, 40, 20);
    TKxVisiObjectElement* item = TKxVisiObjectElement::New(0, edit, doc);
    item->ItemOptions = kxioSameAsPrev;
    doc->AppendItem("", item);
    return edit;
  }
  // Items: "ab " [edit1] / table 2 x 2 / "x" [edit2]. Cell (0, 0) holds "a" [cellA], cell (0, 1)
  // only text, cell (1, 0) a 1 x 2 table whose cells hold [inner1] and [inner2], cell (1, 1)
  // [cellB].
  void BuildDocument() {
    AddText(Value(), "ab ", true);
    edit1 = AddEdit(Value());
    table = TInForm::CreateSized(2, 2, Value(), "t");
    Value()->AppendItem("t", table);
    TInFormCell* c00 = table->GetCell(0, 0);
    c00->Clear();
    AddText(c00, "a", true);
    cellA = AddEdit(c00);
    TInFormCell* c10 = table->GetCell(1, 0);
    c10->Clear();
    nested = TInForm::CreateSized(1, 2, c10, "n");
    c10->AppendItem("n", nested);
    for (Integer c = 0; c < 2; ++c) {
      nested->GetCell(0, c)->Clear();
      (c == 0 ? inner1 : inner2) = AddEdit(nested->GetCell(0, c));
    }
    TInFormCell* c11 = table->GetCell(1, 1);
    c11->Clear();
    cellB = AddEdit(c11);
    AddText(Value(), "x", true);
    edit2 = AddEdit(Value());
    Value()->FormatAll(nullptr);
  }
  TEdit *edit1 = nullptr, *edit2 = nullptr, *cellA = nullptr, *cellB = nullptr;
  TEdit *inner1 = nullptr, *inner2 = nullptr;
  TInForm* table = nullptr;
  TInForm* nested = nullptr;
};

// Where the focus stands after one move: the focused window, the root's focused item, the
// document and item that show the focus, and the table's focus cell.
struct TStep {
  TWinControl* Window;
  Integer RootItem;
  TkxCusRichValue* Value;
  Integer ItemNo;
  Integer FocusRow, FocusCol;
};

TEST_F(TableFocusTest, TabGoesThroughTheCellControlsInReadingOrderAndOutOfTheTable) {
  BuildDocument();
  ASSERT_EQ(Value()->ItemCount(), 5);
  TRichEditValue* v = Value();
  TkxCusRichValue* inner2Doc = nested->GetCell(0, 1);
  const std::vector<TStep> forward = {
      {edit1, 1, v, 1, -1, -1},
      {cellA, 2, table->GetCell(0, 0), 1, 0, 0},
      {inner1, 2, nested->GetCell(0, 0), 0, 1, 0},
      {inner2, 2, inner2Doc, 0, 1, 0},
      {cellB, 2, table->GetCell(1, 1), 0, 1, 1},
      {edit2, 4, v, 4, -1, -1},
      {after, -1, nullptr, -1, -1, -1}};
  editor->SetFocus();
  for (size_t i = 0; i < forward.size(); ++i) {
    const TStep& s = forward[i];
    Tab(false);
    EXPECT_EQ(TWinControl::FocusedControl(), s.Window) << "step " << i;
    EXPECT_EQ(v->FocusedItem, s.RootItem) << "step " << i;
    EXPECT_EQ(v->FocusedValue, s.Value) << "step " << i;
    EXPECT_EQ(v->FocusedItemNo, s.ItemNo) << "step " << i;
    EXPECT_EQ(table->FocusRow, s.FocusRow) << "step " << i;
    EXPECT_EQ(table->FocusCol, s.FocusCol) << "step " << i;
  }
  // Leaving the nested table forgot its focus cell too.
  EXPECT_EQ(nested->FocusRow, -1);

  // Shift+Tab from the control after the editor: the same stops in reverse, then the control
  // before the editor.
  after->SetFocus();
  SetKeyboardShift(ssShift);
  editor->SetFocus();
  SetKeyboardShift(0);
  EXPECT_EQ(TWinControl::FocusedControl(), edit2);
  const std::vector<TStep> backward = {
      {cellB, 2, table->GetCell(1, 1), 0, 1, 1},
      {inner2, 2, inner2Doc, 0, 1, 0},
      {inner1, 2, nested->GetCell(0, 0), 0, 1, 0},
      {cellA, 2, table->GetCell(0, 0), 1, 0, 0},
      {edit1, 1, v, 1, -1, -1},
      {before, -1, nullptr, -1, -1, -1}};
  for (size_t i = 0; i < backward.size(); ++i) {
    const TStep& s = backward[i];
    Tab(true);
    EXPECT_EQ(TWinControl::FocusedControl(), s.Window) << "step " << i;
    EXPECT_EQ(v->FocusedItem, s.RootItem) << "step " << i;
    EXPECT_EQ(v->FocusedValue, s.Value) << "step " << i;
    EXPECT_EQ(v->FocusedItemNo, s.ItemNo) << "step " << i;
    EXPECT_EQ(table->FocusRow, s.FocusRow) << "step " << i;
  }
}

TEST_F(TableFocusTest, AControlInACellIsFoundAndTheWalkGoesOnFromIt) {
  BuildDocument();
  TRichEditValue* v = Value();
  EXPECT_TRUE(table->OwnsControl(inner2));
  EXPECT_FALSE(table->OwnsControl(edit1));
  EXPECT_EQ(v->FindControlItem(inner1), 2);

  // The focus was given to a control inside the nested table (not by Tab): leaving it goes on
  // to the next cell of the outer table.
  inner2->SetFocus();
  v->FocusNextControl(false, inner2);
  EXPECT_EQ(TWinControl::FocusedControl(), cellB);
  EXPECT_EQ(v->FocusedValue, table->GetCell(1, 1));
  EXPECT_EQ(table->FocusRow, 1);
  EXPECT_EQ(table->FocusCol, 1);

  // A cell that takes the focus itself tells the table and the root document.
  table->GetCell(0, 0)->SetFocusedItem(1, table->GetCell(0, 0), 1);
  EXPECT_EQ(table->FocusRow, 0);
  EXPECT_EQ(table->FocusCol, 0);
  EXPECT_EQ(v->FocusedItem, 2);
  EXPECT_EQ(v->FocusedValue, table->GetCell(0, 0));
  EXPECT_EQ(v->FocusedItemNo, 1);

  // Letting the focus go clears it inside the table, nested cells included.
  nested->GetCell(0, 0)->SetFocusedItem(0, nested->GetCell(0, 0), 0);
  EXPECT_EQ(table->FocusRow, 1);
  EXPECT_EQ(table->GetCell(1, 0)->FocusedItem, 0);
  table->LeaveFocusedItem();
  EXPECT_EQ(table->FocusRow, -1);
  EXPECT_EQ(nested->FocusRow, -1);
  EXPECT_EQ(table->GetCell(1, 0)->FocusedItem, -1);
  EXPECT_EQ(nested->GetCell(0, 0)->FocusedItem, -1);
  TkxCusRichValue* doc = nullptr;
  Integer itemNo = -1;
  // Searching again starts afresh at the first cell.
  EXPECT_TRUE(table->FindNextFocusItem(true, doc, itemNo));
  EXPECT_EQ(doc, table->GetCell(0, 0));
  EXPECT_EQ(itemNo, 1);
}

}  // namespace
}  // namespace kx
