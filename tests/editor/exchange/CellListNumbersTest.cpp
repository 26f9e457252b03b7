// A contract whose table cells hold numbered paragraphs keeps their numbers when it is stored and
// opened again: the cells are read before their table stands in the document, and their markers
// join the document's list when the read ends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorOnForm.h"
#include "platform/rtl/Streams.h"
#include "support/MarkerTexts.h"

namespace kx {
namespace {

class CellListNumbers : public test::EditorOnFormTest {};

TEST_F(CellListNumbers, NumbersInCellsSurviveStoringAndOpening) {
  SetUpForm(500, 300);
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
      "\\pard\\plain\\f0\\fs24 before\\par\\trowd\\cellx3000\\cellx6000"
      "\\pard\\intbl\\ls1\\ilvl0{\\listtext 1.\\tab}first\\par"
      "\\pard\\intbl\\ls1\\ilvl0{\\listtext 2.\\tab}second\\cell"
      "\\pard\\intbl plain\\cell\\row"
      "\\pard\\ls1\\ilvl0{\\listtext 3.\\tab}after\\par}";
  TMemoryStream in(rtf);
  in.SetPosition(0);
  ASSERT_TRUE(editor->LoadRTFFromStream(in));
  const std::vector<std::string> expected{"1.", "2.", "3."};
  EXPECT_EQ(test::MarkerTexts(*Value()), expected);
  const std::string stored = editor->SaveToString();
  editor->LoadFromString(stored);
  EXPECT_EQ(test::MarkerTexts(*Value()), expected);
}

}  // namespace
}  // namespace kx
