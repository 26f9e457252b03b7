// A contract whose table cells hold numbered paragraphs keeps their numbers when it is stored and
// opened again: the cells are read before their table stands in the document, and their markers
// join the document's list when the read ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorOnForm.h"
#include "platform/rtl/Streams.h"
#include "support/MarkerTexts.h"
#include "tables/InForm.h"

namespace kx {
namespace {

class CellListNumbers : public test::EditorOnFormTest {};

TEST_F(CellListNumbers, NumbersInCellsSurviveStoringAndOpening) {
  SetUpForm(500, 300);
  const std::string rtf = test::CellListRtf("\\pard\\intbl plain", "3.");
  TMemoryStream in(rtf);
  in.SetPosition(0);
  ASSERT_TRUE(editor->LoadRTFFromStream(in));
  const std::vector<std::string> expected{"1.", "2.", "3."};
  EXPECT_EQ(test::MarkerTexts(*Value()), expected);
  const std::string stored = editor->SaveToString();
  editor->LoadFromString(stored);
  EXPECT_EQ(test::MarkerTexts(*Value()), expected);
}

// A table deleted takes the numbers of its cells with it: the paragraph after it counts on from
// what is left, undo brings the table and its numbers back, and once the table is gone for good
// (the document cleared, its undo list with it) the next document numbers without touching it.
TEST_F(CellListNumbers, ADeletedTableTakesItsCellsNumbersWithIt) {
  SetUpForm(500, 300);
  // A plain paragraph between the table and the numbered one after it, deleted with the table.
  std::string rtf = test::CellListRtf("\\pard\\intbl plain", "3.");
  rtf.replace(rtf.find("\\pard\\ls1\\ilvl0{\\listtext 3."), 0, "\\pard middle\\par");
  auto load = [&] {
    TMemoryStream in(rtf);
    in.SetPosition(0);
    ASSERT_TRUE(editor->LoadRTFFromStream(in));
  };
  load();
  Integer table = -1;
  for (Integer i = 0; i < Value()->ItemCount() && table < 0; ++i)
    if (dynamic_cast<TInForm*>(Value()->GetItem(i))) table = i;
  ASSERT_GE(table, 0);
  const std::vector<std::string> whole{"1.", "2.", "3."};
  ASSERT_EQ(test::MarkerTexts(*Value()), whole);
  editor->FreeInplaceEditor();
  editor->Reformat();
  Value()->SetSelectionBounds(table - 1, 1, table + 1, 7);
  editor->DeleteSelection();
  for (Integer i = 0; i < Value()->ItemCount(); ++i) ASSERT_FALSE(dynamic_cast<TInForm*>(Value()->GetItem(i)));
  EXPECT_EQ(test::MarkerTexts(*Value()), std::vector<std::string>{"1."});
  editor->Undo();
  EXPECT_EQ(test::MarkerTexts(*Value()), whole);
  editor->Redo();
  EXPECT_EQ(test::MarkerTexts(*Value()), std::vector<std::string>{"1."});
  editor->ClearDocument();
  load();
  EXPECT_EQ(test::MarkerTexts(*Value()), whole);
}

}  // namespace
}  // namespace kx
