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

}  // namespace
}  // namespace kx
