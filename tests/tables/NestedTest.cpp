#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableHost.h"

namespace kx {
namespace {

using test::CellText;
using test::SetCellText;
using test::TTableDoc;

// A 3 x 3 table "a" to "i" with (0, 1) to (1, 2) merged into "bcef".
TInForm* Lettered(TTableDoc& doc) {
  test::AddAscii(doc, "before");
  TInForm* t = doc.AddTable(3, 3);
  for (Integer r = 0; r < 3; ++r)
    for (Integer c = 0; c < 3; ++c) SetCellText(t->GetCell(r, c), std::string(1, char('a' + r * 3 + c)));
  EXPECT_TRUE(t->Rows->MergeCellBlock(0, 1, 2, 2, true, true));
  return t;
}

std::string Text(TkxCustomValue* v) {
  auto* cell = dynamic_cast<TInFormCell*>(v);
  return cell ? CellText(cell) : (v ? "?" : "none");
}

TEST(TableNested, CellsAreEnumeratedInReadingOrderBothWays) {
  TTableDoc doc;
  TInForm* t = Lettered(doc);
  TKxSaveChildValue* state = nullptr;
  std::string forward;
  for (TkxCustomValue* v = t->GetNextChild(state, 0); v; v = t->GetNextChild(state, 4))
    forward += Text(v) + " ";
  EXPECT_EQ(forward, "a bcef d g h i ");
  std::string backward;
  for (TkxCustomValue* v = t->GetNextChild(state, 1); v; v = t->GetNextChild(state, 5))
    backward += Text(v) + " ";
  EXPECT_EQ(backward, "i h g d bcef a ");
  delete state;

  std::vector<TkxCustomValue*> all;
  t->CollectSubValues(all);
  std::string collected;
  for (TkxCustomValue* v : all) collected += Text(v) + " ";
  EXPECT_EQ(collected, forward);

  // The document machinery reaches the cells through the table: search finds text in a cell.
  SetCellText(t->GetCell(2, 1), "needle");
  EXPECT_TRUE(doc.SearchText(true, false, "needle", false));

  // Positions compare by row, then by column.
  EXPECT_EQ(TInFormSaveChild(2, 5).Compare(TInFormSaveChild(2, 1)), 4);
  EXPECT_EQ(TInFormSaveChild(1, 9).Compare(TInFormSaveChild(3, 0)), -2);
  std::unique_ptr<TInFormSaveChild> copy(TInFormSaveChild(1, 2).Clone());
  EXPECT_EQ(copy->Row, 1);
  EXPECT_EQ(copy->Col, 2);
}

TEST(TableNested, EditedCellAndSelectedRangeAnswerTheirCorners) {
  TTableDoc doc;
  TInForm* t = Lettered(doc);
  TKxSaveChildValue* state = nullptr;
  // Without a range or an edited cell: none.
  EXPECT_EQ(t->GetNextChild(state, 2), nullptr);
  // A position handed out by the iteration makes its cell the edited one.
  TInFormSaveChild pos(1, 1);
  EXPECT_EQ(t->GetChildByState(&pos), nullptr);  // covered position
  pos.Col = 0;
  EXPECT_EQ(Text(t->GetChildByState(&pos)), "d");
  EXPECT_EQ(t->EditedRow, 1);
  EXPECT_EQ(t->EditedCol, 0);
  EXPECT_EQ(Text(t->GetNextChild(state, 3)), "d");
  t->ResetChildState();
  EXPECT_EQ(t->EditedRow, -1);
  EXPECT_EQ(t->GetNextChild(state, 2), nullptr);

  // With a selected range: 2 its bottom-right, 3 its top-left cell.
  AnsiString text;
  t->BeforeInsert(&doc, text);
  doc.Options |= 1;
  t->SelectCells(0, 0, 1, 1);  // (0, 0) to (1, 1): widened by the merged cell to column 2
  EXPECT_EQ(Text(t->GetNextChild(state, 2)), "bcef");
  EXPECT_EQ(Text(t->GetNextChild(state, 3)), "a");
  EXPECT_EQ(Text(t->GetNextChild(state, 4)), "bcef");
  delete state;

  // An edited cell that a deletion removed is forgotten.
  t->ClearCellSelection();
  pos.Row = 2;
  pos.Col = 2;
  t->GetChildByState(&pos);
  t->DeleteRowsAt(2, 1, true);
  EXPECT_EQ(t->EditedRow, -1);
}

TEST(TableNested, StyleCleanUpReachesIntoTheCells) {
  TTableDoc doc;
  TInForm* t = Lettered(doc);
  while (doc.Sheet.kxTextFormats.GetCount() < 4) doc.Sheet.kxTextFormats.Add();
  SetCellText(t->GetCell(2, 2), "styled", 3);
  TStyleUsageLists usage;
  usage.ConvertTextStyles = true;
  PrepareStyleUsage(usage, doc.GetStyle());
  usage.TextStyles.SetItem(3, 0);
  t->MarkUsedStyles(usage);
  EXPECT_EQ(usage.TextStyles.GetItem(3), 1);
  // Renumbering reaches the cells' items too: style 3 becomes style 1.
  usage.TextStyles.SetItem(3, 3);
  t->RemapStyles(usage);
  EXPECT_EQ(t->GetCell(2, 2)->GetItemStyle(0), 1);
}

}  // namespace
}  // namespace kx
