// Numbered paragraphs that come into a table cell through its editor count with the document's
// list in document order: after the numbers of the cells before theirs, as the document shows them
// once stored and opened again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Streams.h"
#include "tableedit/EditingWithCellsFixture.h"

namespace kx::test {
namespace {

// A numbered paragraph (1.), a table whose first cell holds two more (2., 3.) and whose second
// cell holds a plain one, a numbered paragraph after the table (4.).
const char kCellsAfterNumbersRtf[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\plain\\f0\\fs24\\ls1\\ilvl0{\\listtext 1.\\tab}one\\par"
    "\\trowd\\cellx3000\\cellx6000"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 2.\\tab}first\\par"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 3.\\tab}second\\cell"
    "\\pard\\intbl plain\\cell\\row"
    "\\pard\\ls1\\ilvl0{\\listtext 4.\\tab}after\\par}";

class CellListNumbers : public EditingWithCellsTest {
 public:
  void Pump() {
    for (int k = 0; k < 20; ++k) Application->ProcessMessages();
  }
  TInForm* Table() {
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i))) return t;
    return nullptr;
  }
  // With the cell's editor closed (its items back in the cell): the numbers shown.
  void ExpectNumbers(const std::vector<std::string>& expected, const char* when) {
    SCOPED_TRACE(when);
    editor->FreeInplaceEditor();
    Pump();
    EXPECT_EQ(MarkerTexts(*V()), expected);
    EXPECT_EQ(MarkerTextsReadAgain(), expected);
  }
};

// A paragraph of the second cell numbered in the cell's editor counts after the first cell's
// numbered paragraphs, and so it does when its undo and redo take its number out and bring it back.
TEST_F(CellListNumbers, ANumberGivenInALaterCellCountsAfterTheCellsBefore) {
  editor->ClearDocument();
  TMemoryStream in(kCellsAfterNumbersRtf);
  in.SetPosition(0);
  ASSERT_TRUE(editor->LoadRTFFromStream(in));
  editor->FreeInplaceEditor();
  editor->Reformat();
  V()->UndoList->Clear();
  ExpectNumbers({"1.", "2.", "3.", "4."}, "read");
  const Integer list = static_cast<TFlager*>(V()->GetItem(0))->ListNo;
  ASSERT_TRUE(Table()->ActivateCellEditor(-1, 0, 1, ceoShowCaret | ceoCaretAtStart));
  Pump();
  TCusPageWeaver* inner = editor->GetInnermostEditor();
  ASSERT_NE(inner, editor);
  inner->ApplyListStyle(list, 0, false, 1);
  Pump();
  const std::vector<std::string> numbered{"1.", "2.", "3.", "4.", "5."};
  ExpectNumbers(numbered, "numbered");
  editor->Undo();
  Pump();
  ExpectNumbers({"1.", "2.", "3.", "4."}, "undone");
  editor->Redo();
  Pump();
  ExpectNumbers(numbered, "redone");
}

}  // namespace
}  // namespace kx::test
