// The item commands of the editing control: pictures replaced with and without a new size, item
// texts and integer properties set with undo, page breaks removed, controls inserted, the style
// conversion handlers and the caret queries.
#include <gtest/gtest.h>

#include "editor/EditingFixture.h"
#include "document/styles/StyleTemplates.h"
#include "platform/controls/StdCtrls.h"

namespace kx {
namespace {

using test::EditingTest;

// Width of the first laid-out line that belongs to the item, or -1 when no line does, a value the
// exact widths expected below cannot match.
Integer LineWidthOf(TDocValue* v, Integer item) {
  for (Integer i = 0; i < v->Lines.Count(); ++i)
    if (v->Lines[i]->ItemNo == item) return v->Lines[i]->Width;
  return -1;
}

TEST_F(EditingTest, ReplacedPictures) {
  Build("ab|[pic]|cd");
  // The address is kept, not the width: if the picture were laid out again its line object would
  // be replaced, even at an equal width.
  const TCanvasLine* before = V()->Lines[1];
  Ed()->ReplacePicture(1, "same", TkxTag(5), 0, new TBitmap(20, 10));
  EXPECT_EQ(V()->GetItem(1)->Tag.AsInteger(), 5);
  EXPECT_EQ(V()->GetItemText(1), "same");
  EXPECT_EQ(V()->Lines[1], before) << "a picture of the same size is not laid out again";
  EXPECT_EQ(Ed()->GetUndoKind(), kxukItemProps);
  Ed()->ReplacePicture(1, "big", TkxTag(5), 0, new TBitmap(60, 30));
  // The picture's own width plus one pixel of spacing on both sides: 60 gives 62, and 20 gives the
  // 22 expected after the undo.
  EXPECT_EQ(LineWidthOf(V(), 1), 62) << "another size is";
  // Each replacement is a step of its own, so one undo returns to "same" and not to the picture
  // built first.
  Ed()->Undo();
  EXPECT_EQ(LineWidthOf(V(), 1), 22);
  EXPECT_EQ(V()->GetItemText(1), "same");
  Ed()->ReplacePicture(0, "text", TkxTag(), 0, new TBitmap(4, 4));
  EXPECT_EQ(Doc(), "ab|[pic]|cd") << "only a picture item is replaced";
  // The item's own graphic is copied, not taken twice.
  auto* pic = static_cast<TKxPictureEle*>(V()->GetItem(1));
  // SetCurrentPictureInfo takes no item number and works on the item at the caret, so the caret
  // must stand on the picture first.
  Caret(1, 1);
  ASSERT_EQ(V()->GetCurItemNo(), 1);
  Ed()->SetCurrentPictureInfo("own", pic->GetPicture(), TkxTag(), 0);
  EXPECT_EQ(V()->GetItemText(1), "own");
}

TEST_F(EditingTest, ItemTextsAndProperties) {
  Build("abc/def|[pic]");
  // Items are numbered through all paragraphs: "abc" is 0, "def" is 1 and the picture is 2.
  Ed()->SetItemTextAnsi(1, "xyz");
  EXPECT_EQ(Doc(), "abc/xyz|[pic]");
  EXPECT_EQ(Ed()->GetUndoKind(), kxukItemProps);
  ExpectUndoRedo("abc/def|[pic]", "abc/xyz|[pic]");
  // Without this, the text step above could still be reported, and the 0 expected next would prove
  // nothing.
  V()->UndoList->Clear();
  Ed()->SetItemIntPropCmd(2, 4, 0, true);
  EXPECT_EQ(Ed()->GetUndoKind(), 0) << "the value the property has opens no step";
  Ed()->SetItemIntPropCmd(2, 4, 50, true);
  EXPECT_EQ(Ed()->GetUndoKind(), kxukItemProps);
  // The value 50 takes the place of the bitmap's width of 20, and the spacing adds 2 again.
  EXPECT_EQ(LineWidthOf(V(), 2), 52);
  Ed()->Undo();
  EXPECT_EQ(LineWidthOf(V(), 2), 22);
  AnsiString text;
  Caret(0, 2);
  Ed()->GetCurItemText(text);
  EXPECT_EQ(text, "abc");
}

TEST_F(EditingTest, RemovePageBreak) {
  Build("ab/cd");
  V()->SetItemPageBreak(1, true);
  // The command finds its item by the caret, so the caret goes into "cd", the item that carries
  // the break.
  Caret(1, 2);
  Ed()->RemovePageBreak();
  EXPECT_FALSE(V()->GetItem(1)->GetPageBreakBefore());
  EXPECT_EQ(Ed()->GetUndoKind(), kxukPageBreak);
  Ed()->Undo();
  EXPECT_TRUE(V()->GetItem(1)->GetPageBreakBefore());
}

TEST_F(EditingTest, InsertedControlsBelongToTheEditor) {
  Build("ab");
  Caret(0, 3);
  auto* button = new TButton(nullptr);
  ASSERT_TRUE(Ed()->InsertControl("b", button, 0));
  EXPECT_EQ(Doc(), "ab|[-5]");
  EXPECT_EQ(button->GetParent(), editor);
  ExpectUndoRedo("ab", "ab|[-5]");
  TCusPageWeaver* owner = nullptr;
  TCusDocElement* item = nullptr;
  Caret(1, 1);
  // The class asked for is the item's own, so the search has to succeed and fill both outputs,
  // which start as null.
  EXPECT_TRUE(Ed()->FindCaretItemOfClass(V()->GetItem(1)->GetItemClass(), owner, item));
  EXPECT_EQ(owner, editor);
  EXPECT_EQ(item, V()->GetItem(1));
}

// A control below an edit follows its line: a paragraph made or joined above it moves it, a
// character typed into a line of its own paragraph leaves it where it is, and a control above
// the edit never moves.
TEST_F(EditingTest, ControlsFollowTheirLinesThroughEdits) {
  Build("ab/cd/ef");
  // Caret offsets count from 1, so 1 is before "a" and 3 is after the last letter of a two-letter
  // item.
  Caret(0, 1);
  auto* above = new TButton(nullptr);
  ASSERT_TRUE(Ed()->InsertControl("a", above, 0));
  // The first button became item 0 and moved the texts up by one, so "ef" is now item 3.
  Caret(3, 3);
  auto* below = new TButton(nullptr);
  ASSERT_TRUE(Ed()->InsertControl("b", below, 0));
  ASSERT_EQ(Doc(), "[-5]|ab/cd/ef|[-5]");
  const Integer aboveTop = above->GetTop(), belowTop = below->GetTop();
  Caret(2, 2);
  Ed()->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(Doc(), "[-5]|ab/c/d/ef|[-5]");
  EXPECT_GT(below->GetTop(), belowTop) << "a paragraph made above moves the control down";
  EXPECT_EQ(above->GetTop(), aboveTop);
  const Integer movedTop = below->GetTop();
  Ed()->DeliverMessage(WM_CHAR, 'x', 0);
  EXPECT_EQ(below->GetTop(), movedTop);
  // The first Backspace takes the typed "x" away; the second, now at the start of the paragraph,
  // joins it to the one above.
  Ed()->DeliverMessage(WM_KEYDOWN, VK_BACK, 0);
  Ed()->DeliverMessage(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(Doc(), "[-5]|ab/cd/ef|[-5]");
  EXPECT_EQ(below->GetTop(), belowTop) << "the joined paragraph takes the control back up";
  EXPECT_EQ(above->GetTop(), aboveTop);
}

// A control hundreds of lines below the edit (in a later block of the line list, whose lines
// take the move only when read) follows its line through Enter and Backspace.
TEST_F(EditingTest, ControlsFarBelowAnEditFollowTheirLines) {
  std::string spec = "ab";
  for (int i = 0; i < 600; ++i) spec += "/cd";
  Build(spec);
  Caret(600, 3);
  auto* below = new TButton(nullptr);
  ASSERT_TRUE(Ed()->InsertControl("b", below, 0));
  const Integer item = V()->ItemCount() - 1;
  // A control's top is relative to the scrolled window, so the scroll position is added to compare
  // places in the document even if the edit scrolled the view.
  auto docTop = [&] { return below->GetTop() + V()->GetVScrollPos(); };
  auto lineTop = [&] { return V()->Lines[V()->ItemFirstLine(item)]->Top; };
  const Integer before = docTop(), beforeLine = lineTop();
  Caret(300, 2);
  Ed()->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);
  // Enter splits item 300 in two, so the control's item number grows by one; lineTop still uses
  // the old number and fits again only after the join.
  ASSERT_EQ(V()->ItemCount() - 1, item + 1);
  EXPECT_GT(docTop(), before) << "a paragraph made far above moves the control down";
  EXPECT_EQ(docTop() - before, V()->Lines[V()->ItemFirstLine(item + 1)]->Top - beforeLine);
  Ed()->DeliverMessage(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(docTop(), before) << "the joined paragraph takes the control back up";
  EXPECT_EQ(lineTop(), beforeLine);
}

TEST_F(EditingTest, ConversionHandlers) {
  Ed()->TextConversionHandler = [](TCusPageWeaver*, Integer old, Integer& result, Integer cmd) {
    result = cmd == 7 ? 1 : old;
  };
  Ed()->ParaConversionHandler = [](TCusPageWeaver*, Integer, Integer& result, Integer cmd) {
    result = cmd;
  };
  Build("abcd/ef");
  Caret(0, 3);
  Ed()->SetReadOnly(true);
  // Without a selection only the style for text typed next changes, so even a read-only editor
  // allows it, without a beep.
  Ed()->ApplyStyleConversion(7);
  EXPECT_EQ(V()->CurTextStyle, 1) << "a conversion without a selection asks no CanChange";
  EXPECT_TRUE(beeps->empty());
  Select(0, 1, 0, 3);
  Ed()->ApplyStyleConversion(7);
  EXPECT_EQ(Doc(), "abcd/ef") << "read-only: the selection keeps its style";
  Ed()->SetReadOnly(false);
  Ed()->ApplyStyleConversion(7);
  EXPECT_EQ(Doc(), "{1}ab|cd/ef");
  // The paragraph style goes to the whole first paragraph though only "ab" is selected; "ef" keeps
  // its own.
  Ed()->ApplyParaStyleConversion(1);
  EXPECT_EQ(Doc(), "<1>{1}ab|cd/ef");
  EXPECT_EQ(Ed()->GetUndoKind(), kxukParaStyle);
  ExpectUndoRedo("{1}ab|cd/ef", "<1>{1}ab|cd/ef");
}

TEST_F(EditingTest, ATextTemplateGivesTheSelectionAStyleOfItsOwn) {
  TFormatMoBAN* big = sheet->StyleTemplates()->Add();
  big->TextStyle()->Size = 20;
  big->ValidTextProperties = tiA1;  // the size only
  Build("abcd");
  Select(0, 2, 0, 4);
  // New styles are added at the end, so the count taken before the command is the index of the
  // style it adds.
  const Integer styles = sheet->kxTextFormats.Count();
  Ed()->ApplyTextTemplate(0, 0);
  EXPECT_EQ(Doc(), "a|{" + std::to_string(styles) + "}bc|d");
  EXPECT_EQ(sheet->kxTextFormats.GetItem(styles)->Size, 20);
  EXPECT_FALSE(sheet->kxTextFormats.GetItem(styles)->Standard);
  EXPECT_EQ(Ed()->GetUndoKind(), kxukParaStyle);
  EXPECT_EQ(V()->UndoList->Count(), 1);
  // From the start of "a" to the end of "d", across all three items: once they share one style
  // they merge into a single item.
  Select(0, 1, 2, 2);
  Ed()->ApplyTextTemplate(0, 0);
  EXPECT_EQ(sheet->kxTextFormats.Count(), styles + 1) << "an equal style is found again";
  EXPECT_EQ(Doc(), "{" + std::to_string(styles) + "}abcd");
}

TEST_F(EditingTest, CaretLineAndColumn) {
  Build("ab/cd");
  Caret(1, 2);
  Integer line = -1, column = -1;
  Ed()->GetCaretLineColumn(line, column);
  EXPECT_EQ(line, 1);
  EXPECT_EQ(column, 2);
}

}  // namespace
}  // namespace kx
