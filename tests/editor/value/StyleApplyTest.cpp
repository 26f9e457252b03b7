// Text styles, paragraph styles and lists applied to selections through the editor's commands:
// (document, selection, command) -> (document, undo kind), each undone and redone; the style that
// typing continues with; conversions between ANSI and Unicode styles; list numbering.
#include <gtest/gtest.h>

#include "editor/EditingFixture.h"

namespace kx {
namespace {

using test::EditingTest;

auto TextStyle(Integer style) {
  return [style](EditingTest& t) { t.Ed()->ApplyTextStyle(style); };
}
auto ParaStyle(Integer para) {
  return [para](EditingTest& t) { t.Ed()->ApplyParaStyle(para); };
}
auto List(Integer list, Integer level) {
  return [list, level](EditingTest& t) { t.Ed()->ApplyListStyle(list, level, false, 1); };
}
auto Level(Integer by) {
  return [by](EditingTest& t) { t.V()->ApplyList(-1, by, 2, false, 1); };
}

TEST_F(EditingTest, StylesAndListsOnSelections) {
  RunCases({
      {"bold on cd gives three items", "abcdef", 0, 3, 0, 5, TextStyle(1), "ab|{1}cd|ef", nullptr,
       kxukTextStyle, false},
      {"bold across two paragraphs", "ab/cdef", 0, 2, 1, 3, TextStyle(1), "a|{1}b/{1}cd|ef",
       nullptr, kxukTextStyle, false},
      {"a whole item", "ab|{1}cd|ef", 0, 1, 2, 3, TextStyle(0), "abcdef", nullptr, kxukTextStyle,
       false},
      {"an empty item at the caret", "ab/", 1, 1, -1, 0, TextStyle(1), "ab/{1}", nullptr,
       kxukTextStyle, false},
      {"to a Unicode style and its code page", "中文", 0, 1, 0, 5, TextStyle(3), "{3}中文", nullptr,
       kxukTextStyle, false},
      {"from a Unicode style", "{3}中文x", 0, 2, 0, 4, TextStyle(0), "{3}中|文x", nullptr,
       kxukTextStyle, false},
      {"a paragraph style for the selected paragraphs", "ab/cd/ef", 0, 2, 1, 2, ParaStyle(1),
       "<1>ab/<1>cd/ef", nullptr, kxukParaStyle, false},
      {"a paragraph style at the caret", "ab/cd|{1}x/ef", 1, 1, -1, 0, ParaStyle(1),
       "ab/<1>cd|{1}x/ef", nullptr, kxukParaStyle, false},
      {"a numbered list on three paragraphs with a bullet between", "a/[L0.0]|b/c", 0, 1, 3, 2,
       List(1, -1), "[L1.0]|a/[L1.0]|b/[L1.0]|c", nullptr, kxukLists, false},
      {"a list at a given level", "a/b", 0, 1, 1, 2, List(1, 1), "[L1.1]|a/[L1.1]|b", nullptr,
       kxukLists, false},
      {"a level down", "[L1.0]|a", 1, 1, -1, 0, Level(1), "[L1.1]|a", nullptr, kxukLists, false},
      {"the last level stays the last", "[L1.2]|a", 1, 1, -1, 0, Level(1), "[L1.2]|a", nullptr,
       kxukLists, false},
      {"a level up from the first stays the first", "[L1.0]|a", 1, 1, -1, 0, Level(-1), "[L1.0]|a",
       nullptr, kxukLists, false},
      {"the list removed keeps the text", "[L1.0]|a/[L1.0]|b/c", 1, 1, 3, 2,
       [](EditingTest& t) { t.Ed()->RemoveList(false); }, "a/b/c", nullptr, kxukLists, false},
      // A rule's line takes no marker: the command changes nothing and leaves nothing to undo
      // (an undo would be spent on it, and the edit before it stay).
      {"a list on a rule's line", "[hr]/[L1.0]|a", 0, 1, -1, 0, List(1, 0), "[hr]/[L1.0]|a",
       nullptr, 0, false},
      {"numbering on a rule's line", "[hr]/[L1.0]|a", 0, 1, -1, 0,
       [](EditingTest& t) { t.Ed()->SetNumbering(true); }, "[hr]/[L1.0]|a", nullptr, 0, false},
  });
}

TEST_F(EditingTest, BoldWithoutASelectionChangesTheStyleTypingContinuesWith) {
  Build("abcdef");
  Caret(0, 3);
  Ed()->ApplyTextStyle(1);
  EXPECT_EQ(Doc(), "abcdef");
  EXPECT_EQ(Ed()->GetUndoKind(), 0) << "no undo step for a caret inside text";
  EXPECT_EQ(V()->CurTextStyle, 1);
  Ed()->DeliverMessage(WM_CHAR, 'X', 0);
  EXPECT_EQ(Doc(), "ab|{1}X|cdef");
}

// Beside a table or a picture typing takes the style of the text it goes next to, not the one
// the caret was in before (a title's): the caret's side first, in the item's own paragraph.
TEST_F(EditingTest, BesideATableOrAPictureTypingTakesTheStyleOfTheTextThere) {
  for (Byte format : {fsItalic, fsUnderline}) {
    TFontEx* f = sheet->kxTextFormats.Add();
    f->Assign(sheet->kxTextFormats.GetItem(0));
    f->DocuFormat = format;
  }
  const Integer before = sheet->kxTextFormats.Count() - 2, after = before + 1;
  const std::string b = "{" + std::to_string(before) + "}", a = "{" + std::to_string(after) + "}";
  struct Case {
    std::string Doc;
    Integer Item, Offset, Style;
  } cases[] = {
      {"{1}title/" + b + "ab|[pic]|" + a + "cd", 2, 1, after},
      {"{1}title/" + b + "ab|[pic]|" + a + "cd", 2, 0, before},
      {"{1}title/" + b + "ab|[pic]/" + a + "cd", 2, 1, before},
      {"{1}title/" + b + "ab/[pic]/" + a + "cd", 2, 1, after},
      {"{1}title/" + b + "ab/[pic]/" + a + "cd", 2, 0, before},
      {"{1}title/[pic]", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Doc + " caret " + std::to_string(c.Item) + "," + std::to_string(c.Offset));
    Build(c.Doc);
    Caret(0, 2);
    ASSERT_EQ(V()->CurTextStyle, 1);
    Caret(c.Item, c.Offset);
    EXPECT_EQ(V()->CurTextStyle, c.Style);
  }

  // The caret right of a table and a key: the new paragraph is in the style of the text after it.
  Build("{1}title/" + b + "ab/" + a + "cd");
  InsertTableItem(2);
  Caret(0, 2);
  Caret(2, 1);
  Ed()->DeliverMessage(WM_CHAR, 'X', 0);
  EXPECT_EQ(Doc(), "{1}title/" + b + "ab/[" + std::to_string(kxsTable) + "]/" + a + "X/" + a + "cd");
}

TEST_F(EditingTest, TheSelectionStaysOnItsCharacters) {
  Build("abcdef");
  Select(0, 5, 0, 3);  // backwards over "cd"
  Ed()->ApplyTextStyle(1);
  Integer si = 0, so = 0, ei = 0, eo = 0;
  V()->GetSelectionItemRange(si, so, ei, eo, false);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), std::vector<Integer>({1, 3, 1, 1}));
  EXPECT_EQ(Caret(), "0,3")
      << "the caret at the selection's end (the end of \"ab\" is the start of \"cd\")";
}

TEST_F(EditingTest, ProtectedAndReadOnlyRefuseStyles) {
  Build("abcd");
  Select(0, 1, 0, 5);
  Ed()->SetReadOnly(true);
  Ed()->ApplyTextStyle(1);
  Ed()->ApplyParaStyle(1);
  Ed()->ApplyListStyle(1, 0, false, 1);
  Ed()->SetReadOnly(false);
  EXPECT_EQ(Doc(), "abcd");
  EXPECT_EQ(Ed()->GetUndoKind(), 0);
  EXPECT_FALSE(beeps->empty());
}

TEST_F(EditingTest, NumbersFollowMarkersAddedAndRemoved) {
  Build("a/b/c/[L1.0]|d");
  auto numbers = [&] {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (auto* m = dynamic_cast<TFlager*>(V()->GetItem(i))) s += m->MarkerText + " ";
    return s;
  };
  Select(0, 1, 1, 2);
  Ed()->ApplyListStyle(1, 0, false, 1);
  EXPECT_EQ(numbers(), "1. 2. 3. ");
  Select(1, 1, 1, 2);
  Ed()->RemoveList(false);
  EXPECT_EQ(Doc(), "a/[L1.0]|b/c/[L1.0]|d");
  EXPECT_EQ(numbers(), "1. 2. ");
  Ed()->Undo();
  EXPECT_EQ(numbers(), "1. 2. 3. ");
}

TEST_F(EditingTest, AReplacedListMarkerKeepsItsCheckpoint) {
  Build("a/[L0.0]|b/c");
  V()->AddCheckpoint(1, new TkxExamFlag());
  V()->GetItem(1)->Checkpoint->Name = "keep";
  Select(0, 1, 3, 2);
  Ed()->ApplyListStyle(1, -1, false, 1);
  ASSERT_EQ(Doc(), "[L1.0]|a/[L1.0]|b/[L1.0]|c");
  ASSERT_TRUE(V()->GetItem(2)->Checkpoint);
  EXPECT_EQ(V()->GetItem(2)->Checkpoint->Name, "keep");
}

// Removing the styles nothing uses renumbers the kept ones: the items, the sheet's references and
// the styles the caret types with follow, so typing goes on in the same style under its new
// number. The undo records name styles by their old numbers: the stacks are emptied.
TEST_F(EditingTest, RemovingUnusedStylesKeepsTheCaretsStyles) {
  TFontEx* italic = sheet->kxTextFormats.Add();
  italic->DocuFormat = fsItalic;
  TFontEx* underline = sheet->kxTextFormats.Add();
  underline->DocuFormat = fsUnderline;
  underline->BaseStyleNo = 5;  // a kept style naming a kept one
  sheet->kxSegFormats.Add()->LeftIndent = 40;
  for (Integer i = 1; i < sheet->kxTextFormats.Count(); ++i) sheet->kxTextFormats.GetItem(i)->Standard = false;
  for (Integer i = 1; i < sheet->kxSegFormats.Count(); ++i) sheet->kxSegFormats.GetItem(i)->Standard = false;
  for (Integer i = 0; i < sheet->kxListFormats.Count(); ++i) sheet->kxListFormats.GetItem(i)->Standard = false;
  Build("x/<3>{5}ab");
  Select(0, 1, 0, 2);
  Ed()->ApplyTextStyle(1);  // an undo record that holds text style 0
  Caret(1, 2);
  EXPECT_EQ(V()->SavedTextStyle, 5);
  Ed()->ApplyTextStyle(6);  // typing would go on underlined
  ASSERT_EQ(V()->CurTextStyle, 6);
  ASSERT_EQ(V()->CurParaStyle, 3);
  ASSERT_NE(Ed()->GetUndoKind(), 0);

  TStyleUsageLists usage;
  usage.ConvertTextStyles = usage.ConvertParaStyles = usage.ConvertListStyles = true;
  EXPECT_EQ(V()->RemoveUnusedStyles(usage), 3 + 2 + 2);
  EXPECT_EQ(Doc(), "{1}x/<1>{2}ab");
  ASSERT_EQ(sheet->kxTextFormats.Count(), 4);
  EXPECT_EQ(sheet->kxTextFormats.GetItem(2)->DocuFormat, fsItalic);
  EXPECT_EQ(sheet->kxTextFormats.GetItem(3)->BaseStyleNo, 2);
  EXPECT_EQ(sheet->kxSegFormats.Count(), 2);
  EXPECT_EQ(sheet->kxListFormats.Count(), 0);
  EXPECT_EQ(V()->CurTextStyle, 3);
  EXPECT_EQ(V()->SavedTextStyle, 2);
  EXPECT_EQ(V()->CurParaStyle, 1);
  EXPECT_EQ(Ed()->GetUndoKind(), 0);
  EXPECT_FALSE(Ed()->UndoEnabled());
  Ed()->DeliverMessage(WM_CHAR, 'X', 0);
  EXPECT_EQ(Doc(), "{1}x/<1>{2}a|{3}X|{2}b");
  EXPECT_EQ(sheet->kxTextFormats.GetItem(V()->GetItem(2)->StyleNo)->DocuFormat, fsUnderline);
  ExpectUndoRedo("{1}x/<1>{2}ab", "{1}x/<1>{2}a|{3}X|{2}b");

  // Nothing unused: nothing changes, the stacks stay.
  TStyleUsageLists again;
  again.ConvertTextStyles = true;
  EXPECT_EQ(V()->RemoveUnusedStyles(again), 0);
  EXPECT_NE(Ed()->GetUndoKind(), 0);
}

}  // namespace
}  // namespace kx
