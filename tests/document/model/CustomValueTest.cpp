/*
 * Exercises the document's item list: how items are added, inserted, deleted and moved, how they
 * form paragraphs and lines, and how checkpoints stay linked to them. A test builds items with
 * Text or Kind, hands them to a TTestValue and reads back the resulting options, paragraph numbers
 * and texts. TTestValue also records the insert and free notifications in Actions, so their order
 * can be checked. Checkpoints form a doubly linked chain beside the items, ordered by item
 * position, and Chain walks it while checking its links.
 */
#include <gtest/gtest.h>

#include <memory>

#include "../TestValue.h"
#include "core/TextRoutines.h"
#include "document/model/CustomValue.h"
#include "document/model/TextItem.h"
#include "document/styles/StyleSheet.h"

namespace kx {
namespace {

using test::TTestBox;
using test::TTestValue;
using test::TTestWholeLine;

// The options and paragraph number are set raw, as a caller might pass them; AddItem then adjusts
// them by its own rules. Once added, the item is left to the document, and the tests do not delete
// it.
TCusDocElement* Text(Integer style, Integer para, Byte options = 0) {
  auto* item = CreateDocItem(style, nullptr);
  item->ParaNo = para;
  item->ItemOptions = options;
  return item;
}

// Counterpart of Text for items that are not text: the class comes from T, and the style number,
// negative for these kinds, is set after Create.
template <class T>
TCusDocElement* Kind(Integer styleNo, Integer para, Byte options = 0) {
  auto* item = new T();
  item->Create(nullptr);
  item->StyleNo = styleNo;
  item->ParaNo = para;
  item->ItemOptions = options;
  return item;
}

std::vector<Integer> Options(const TkxCustomValue& v) {
  std::vector<Integer> r;
  for (Integer i = 0; i < v.ItemCount(); ++i) r.push_back(v.GetItemOptions(i));
  return r;
}
std::vector<Integer> Paras(const TkxCustomValue& v) {
  std::vector<Integer> r;
  for (Integer i = 0; i < v.ItemCount(); ++i) r.push_back(v.GetItemParaNo(i));
  return r;
}

TEST(AddItem, ParagraphRules) {
  TTestValue doc;
  doc.AddItem("a", Text(0, -1));                  // empty document: paragraph 0
  doc.AddItem("b", Text(0, -1));                  // continues
  doc.AddItem("c", Text(0, 2, kxioSameAsPrev));   // new paragraph: the continue bit goes
  doc.AddItem("d", Text(0, 3, kxioBR));           // keeps its line break
  doc.AddItem("", Kind<TTestWholeLine>(-61, 0, kxioBR));  // whole line: no line break
  doc.AddItem("e", Text(0, -1));                  // after a whole-line item: a new paragraph
  doc.AddItem("", Kind<TTestWholeLine>(-61, -1));  // -1 after text continues the line
  // In these values 1 is the continue bit and 4 the line-break bit. The whole-line item at index 4
  // loses its break, and the item after it shows 0 although it asked for -1, because nothing may
  // continue such an item. It still takes over paragraph number 0.
  EXPECT_EQ(Options(doc), (std::vector<Integer>{0, 1, 0, 4, 0, 0, 1}));
  EXPECT_EQ(Paras(doc), (std::vector<Integer>{0, 0, 2, 3, 0, 0, 0}));

  TTestValue lines;
  // With ParagraphMode at 0, text added with a paragraph number gets the line-break bit, even as
  // the very first item, while a whole-line item still gets none.
  lines.ParagraphMode = 0;
  lines.AddItem("a", Text(0, 1));
  lines.AddItem("b", Text(0, 1));
  lines.AddItem("", Kind<TTestWholeLine>(-61, 1));
  EXPECT_EQ(Options(lines), (std::vector<Integer>{4, 4, 0}));
}

TEST(AddItem, MarkerNeverEndsWithoutText) {
  TTestValue doc;
  doc.AddItem("", Kind<TTestBox>(kxsListMarker, 2));
  // This text opens paragraph 5, which would leave the marker alone in paragraph 2. An empty text
  // item of style 0 is therefore put in at index 1, continuing the marker, and "x" lands at index
  // 2.
  doc.AddItem("x", Text(1, 5));
  ASSERT_EQ(doc.ItemCount(), 3);
  EXPECT_EQ(doc.GetItem(1)->StyleNo, 0);
  EXPECT_EQ(doc.GetItemText(1), "");
  EXPECT_EQ(doc.GetItemParaNo(1), 2);
  EXPECT_TRUE(doc.GetItem(1)->GetContinuesPrev());
  EXPECT_TRUE(doc.ItemStartsParagraph(2));
}

TEST(AddItem, ReportsInsertActions) {
  TTestValue doc;
  doc.AddItem("hello", Text(0, 0));
  ASSERT_EQ(doc.Actions.size(), 2u);
  EXPECT_EQ(doc.Actions[0].Kind, kxiaBeforeInsert);
  EXPECT_EQ(doc.Actions[0].Text, "hello");
  EXPECT_EQ(doc.Actions[1].Kind, kxiaAfterInsert);
}

TEST(AddText, UnicodeStylesAndTabs) {
  TFormat sheet;  // emptied: the cases below build their own styles
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.SpacesInTab = 2;
  sheet.kxTextFormats.Add()->Unicode = false;  // 0 ANSI
  sheet.kxTextFormats.Add()->Unicode = true;   // 1 UTF-16
  sheet.kxSegFormats.Add()->DefStyleNo = 1;
  TTestValue doc(&sheet);
  // SpacesInTab is 2, so the tab becomes two spaces and the stored text is four characters long.
  doc.AddText("a\tb", 0, 0);
  doc.AddAnsiText("\xd6\xd0\t", 1, TkxTag(), 0);  // "中" then a tab, converted to UTF-16
  doc.AddTextW(u"x\ty", 0, TkxTag(), -1);         // converted to ANSI
  doc.AddText("m", -1, 0);                        // the paragraph's default style
  EXPECT_EQ(doc.GetItemText(0), "a  b");
  EXPECT_FALSE(doc.GetItem(0)->IsUnicode());
  EXPECT_TRUE(doc.GetItem(1)->IsUnicode());
  EXPECT_EQ(doc.GetItemText(1), WideToRawString(u"\u4e2d  "));
  EXPECT_EQ(doc.GetItemText(2), "x  y");
  // The item stores MaxInt as a mark for "use the paragraph's default" instead of a fixed number.
  // GetItemStyle resolves it through DefStyleNo of paragraph 0, giving 1, and that style decides
  // whether the text is Unicode.
  EXPECT_EQ(doc.GetItem(3)->StyleNo, MaxInt);
  EXPECT_EQ(doc.GetItemStyle(3), 1);
  EXPECT_TRUE(doc.GetItem(3)->IsUnicode());
  // Paragraph -1 takes the last item's paragraph and with it that paragraph's default style.
  sheet.kxSegFormats.Add()->DefStyleNo = 0;  // paragraph 1: ANSI
  doc.AddText("p", -1, 1);
  doc.AddText("q", -1, -1);
  EXPECT_EQ(doc.GetItemParaNo(5), 1);
  EXPECT_FALSE(doc.GetItem(5)->IsUnicode());

  // Text extraction in both forms, and lengths in characters.
  EXPECT_EQ(doc.GetItemTextW(1), u"\u4e2d  ");
  EXPECT_EQ(doc.GetItemTextA(1), "\xd6\xd0  ");
  EXPECT_EQ(doc.GetItemTextW(0), u"a  b");
  // Counted in characters, not bytes: one Chinese character and two spaces make 3, though the
  // stored UTF-16 text takes 6 bytes.
  EXPECT_EQ(doc.GetItemTextLength(1), 3);
  // Offsets start at 1, so the end of a four-character text is 4 + 1 = 5.
  EXPECT_EQ(doc.GetItemEndOffset(0), 5);
  // The target form follows the given item: item 1 is Unicode and item 0 is ANSI, so these two
  // calls convert in opposite directions.
  EXPECT_EQ(doc.AnsiToItemText(1, "\xd6\xd0"), WideToRawString(u"\u4e2d"));
  EXPECT_EQ(doc.WideToItemText(0, u"\u4e2d"), "\xd6\xd0");
}

TEST(AddText, StringTagsAreCopied) {
  TTestValue doc(nullptr, kxoStringTags);
  TkxTag tag = TkxTag::FromString("t");
  doc.AddTextWithTag("a", 0, tag, 0);
  EXPECT_EQ(doc.GetItemTag(0).AsString(), "t");
  // Equal text at a different address shows that the item holds its own string, independent of the
  // caller's tag.
  EXPECT_NE(doc.GetItemTag(0).StringPtr(), tag.StringPtr());
}

TEST(Walking, ParagraphsAndLines) {
  TTestValue doc;
  // Paragraph A: items 0, 1 (continues), 2 (line break), 3 (continues); paragraph B: 4, 5.
  doc.AddItem("0", Text(0, 0));
  doc.AddItem("1", Text(0, -1));
  doc.AddItem("2", Text(0, 0, kxioBR));
  doc.AddItem("3", Text(0, -1));
  doc.AddItem("4", Text(0, 1));
  doc.AddItem("5", Text(0, -1));
  EXPECT_EQ(doc.GetParaFirstItem(3), 0);
  EXPECT_EQ(doc.GetLineFirstItem(3), 2);
  Integer a, b;
  // Both ends widen to whole paragraphs. The line break at item 2 starts a line but not a
  // paragraph, so the range 1 to 2 becomes 0 to 3, whereas GetLineBounds below stops before the
  // break.
  doc.GetParaBounds(1, 2, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 3);
  doc.GetLineBounds(1, 1, a, b);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
  doc.GetParaBounds(5, 5, a, b);
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 5);
  // SpreadParaNo copies the first item's paragraph number across its paragraph.
  doc.GetItem(0)->ParaNo = 7;
  // Any item of the paragraph will do as argument: from item 2 the walk goes back to item 0 and
  // gives its number 7 to items 0 to 3. Items 4 and 5 belong to the next paragraph and keep 1.
  doc.SpreadParaNo(2);
  EXPECT_EQ(Paras(doc), (std::vector<Integer>{7, 7, 7, 7, 1, 1}));
  doc.SpreadParaNo(99);  // cut to the last item
  EXPECT_EQ(doc.GetItemParaNo(5), 1);
  Integer i = 42;
  doc.ClampItemIndex(i);
  EXPECT_EQ(i, 5);
}

TEST(PageBreaks, MarkerCarriesThePageBreakOfItsText) {
  TTestValue doc;
  doc.AddItem("", Kind<TTestBox>(kxsListMarker, 0, kxioPageBreakBefore));
  doc.AddItem("x", Text(0, -1));
  // Item 1 has no page-break bit of its own; the answer comes from the marker before it, which
  // starts the paragraph.
  EXPECT_TRUE(doc.ItemPageBreakBefore(1));
  // A page break can only stand before a paragraph, so setting it on a continuing item clears the
  // continue bit and makes the item start one.
  doc.SetItemPageBreak(1, true);
  EXPECT_FALSE(doc.GetItem(1)->GetContinuesPrev());
  for (Integer bad : {-1, 2}) {
    EXPECT_THROW(doc.ItemPageBreakBefore(bad), EmyRichEditError);
    EXPECT_THROW(doc.SetItemPageBreak(bad, true), EmyRichEditError);
  }
}

TEST(DeleteItems, RangesAndNotifications) {
  struct Case {
    Integer First, Count;
    std::vector<AnsiString> Left;
  };
  // A count past the end is cut to the items there are, and a start past the end or a count of 0
  // removes nothing.
  const Case cases[] = {
      {1, 2, {"0", "3"}}, {2, 99, {"0", "1"}}, {4, 1, {"0", "1", "2", "3"}},
      {0, 0, {"0", "1", "2", "3"}}, {0, 4, {}},
  };
  for (const auto& c : cases) {
    TTestValue doc;
    for (int i = 0; i < 4; ++i) doc.AddItem(std::to_string(i), Text(0, i));
    // Drops the notifications from adding, so that what remains is one kxiaFreeing for each
    // deleted item.
    doc.Actions.clear();
    doc.DeleteItems(c.First, c.Count);
    std::vector<AnsiString> left;
    for (Integer i = 0; i < doc.ItemCount(); ++i) left.push_back(doc.GetItemText(i));
    EXPECT_EQ(left, c.Left) << c.First << "," << c.Count;
    EXPECT_EQ(Integer(doc.Actions.size()), 4 - Integer(c.Left.size()));
    for (const auto& a : doc.Actions) EXPECT_EQ(a.Kind, kxiaFreeing);
  }
}

TEST(InsertItemAt, PlacesTheItemAndNotifies) {
  TTestValue doc;
  doc.AddItem("a", Text(0, 0));
  doc.AddItem("c", Text(0, 0));
  Integer index = 1;
  AnsiString text = "b";
  EXPECT_TRUE(doc.InsertItemAt(index, text, Text(0, 0, kxioSameAsPrev)));
  EXPECT_EQ(doc.GetItemText(1), "b");
  EXPECT_EQ(doc.IndexOfItem(doc.GetItem(1)), 1);
  EXPECT_EQ(doc.Actions.back().Kind, kxiaAfterInsert);
}

// Names of the checkpoint chain from the head, and the tail's back links.
std::vector<AnsiString> Chain(const TkxCustomValue& v) {
  std::vector<AnsiString> names;
  const TkxExamFlag* last = nullptr;
  // Each node's Prev must be the node just visited, and the last one visited must be
  // LastCheckpoint. For an empty chain both ends must be null.
  for (const TkxExamFlag* cp = v.FirstCheckpoint; cp; cp = cp->Next) {
    EXPECT_EQ(cp->Prev, last);
    names.push_back(cp->Name);
    last = cp;
  }
  EXPECT_EQ(v.LastCheckpoint, last);
  return names;
}

TEST(Checkpoints, AttachToTheNextItemAndKeepOrder) {
  TTestValue doc;
  doc.SetPendingCheckpoint("first", true, TkxTag(3));
  doc.AddItem("a", Text(0, 0));
  doc.AddItem("b", Text(0, 0));
  // The checkpoint waits in the document until the next AddItem, so it goes to "c" at index 2 and
  // "d" gets none.
  doc.SetPendingCheckpoint("third", false, TkxTag());
  doc.AddItem("c", Text(0, 0));
  doc.AddItem("d", Text(0, 0));
  EXPECT_EQ(Chain(doc), (std::vector<AnsiString>{"first", "third"}));
  EXPECT_EQ(doc.CheckpointCount, 2);
  ASSERT_NE(doc.GetItemCheckpoint(0), nullptr);
  EXPECT_EQ(doc.GetItemCheckpoint(0)->RaiseEvent, 1);
  EXPECT_EQ(doc.GetItemCheckpoint(0)->Tag.AsInteger(), 3);
  EXPECT_EQ(doc.GetItemCheckpoint(2)->Item, doc.GetItem(2));

  // Sorted insertion: before the head, in the middle, equal index after the existing one, tail.
  struct Ins {
    const char* Name;
    Integer Item;
  };
  for (Ins ins : {Ins{"second", 1}, Ins{"third-b", 2}, Ins{"fourth", 3}}) {
    auto* cp = new TkxExamFlag();
    cp->Name = ins.Name;
    cp->Item = doc.GetItem(ins.Item);
    // An item points to one checkpoint only. Item 2 already has "third", so "third-b" is in the
    // chain but no item refers to it, which is why it needs freeing by hand later.
    if (!doc.GetItem(ins.Item)->Checkpoint) doc.GetItem(ins.Item)->Checkpoint = cp;
    doc.InsertCheckpointSorted(cp, ins.Item);
  }
  EXPECT_EQ(Chain(doc), (std::vector<AnsiString>{"first", "second", "third", "third-b", "fourth"}));
  auto* head = new TkxExamFlag();
  head->Name = "zero";
  doc.InsertCheckpointSorted(head, -1);  // -1: nothing
  EXPECT_EQ(Chain(doc).size(), 5u);
  // Index -1 leaves the checkpoint outside the chain, so the test still owns it and must delete
  // it.
  delete head;

  EXPECT_EQ(doc.FindCheckpointBefore(0), nullptr);
  // The search is strictly before the index: "third" and "third-b" sit on item 2 itself and are
  // passed over.
  EXPECT_EQ(doc.FindCheckpointBefore(2)->Name, "second");
  EXPECT_EQ(doc.FindCheckpointBefore(99)->Name, "fourth");

  // Deleting an item frees its checkpoint and unlinks it. "third-b" is held by no item: free it
  // by hand so the chain stays consistent.
  TkxExamFlag* orphan = doc.FirstCheckpoint->Next->Next->Next;
  ASSERT_EQ(orphan->Name, "third-b");
  doc.FreeCheckpoint(orphan, true, true);
  doc.DeleteItems(1, 1);
  EXPECT_EQ(Chain(doc), (std::vector<AnsiString>{"first", "third", "fourth"}));
  // Two pending checkpoints were attached and three inserted; freeing "third-b" and "second"
  // leaves 5 - 2 = 3.
  EXPECT_EQ(doc.CheckpointCount, 3);
}

TEST(Checkpoints, ClearDropsPendingAndCount) {
  TTestValue doc;
  doc.SetPendingCheckpoint("a", false, TkxTag());
  doc.AddItem("x", Text(0, 0));
  doc.SetPendingCheckpoint("pending", false, TkxTag());
  // A checkpoint still waiting for an item counts too.
  EXPECT_EQ(doc.CheckpointCount, 2);
  doc.State = kxsfFormatted1 | kxsfFormatted2 | 1;
  doc.Clear();
  EXPECT_EQ(doc.CheckpointCount, 0);
  EXPECT_EQ(doc.NotAddedCheckpoint, nullptr);
  EXPECT_EQ(doc.FirstCheckpoint, nullptr);
  EXPECT_EQ(doc.ItemCount(), 0);
  // Clear resets the two formatted bits and leaves the other state bits as they were.
  EXPECT_EQ(doc.State, 1u);
}

TEST(MoveItemsFrom, ContinuesTheLastParagraphAndTakesCheckpoints) {
  TTestValue target, source;
  target.AddItem("t", Text(0, 4));
  source.SetPendingCheckpoint("cp", false, TkxTag(9));
  source.AddItem("s1", Text(0, 0));
  source.AddItem("s2", Text(0, -1));
  source.SetPendingCheckpoint("tail", false, TkxTag());
  target.MoveItemsFrom(source);
  EXPECT_EQ(source.ItemCount(), 0);
  EXPECT_EQ(source.CheckpointCount, 0);
  ASSERT_EQ(target.ItemCount(), 3);
  // "s1" keeps paragraph 0 and has no continue bit, so it starts a paragraph after "t", and "s2"
  // still continues it.
  EXPECT_EQ(Paras(target), (std::vector<Integer>{4, 0, 0}));
  EXPECT_EQ(Options(target), (std::vector<Integer>{0, 0, 1}));
  EXPECT_EQ(Chain(target), (std::vector<AnsiString>{"cp"}));
  // The source's waiting checkpoint moves along and waits in the target for its next item; with
  // "cp" that makes the count 2.
  ASSERT_NE(target.NotAddedCheckpoint, nullptr);
  EXPECT_EQ(target.NotAddedCheckpoint->Name, "tail");
  EXPECT_EQ(target.CheckpointCount, 2);

  TTestValue stringTags(nullptr, kxoStringTags);
  // The target's tags are not strings, so a document that keeps string tags refuses its items.
  EXPECT_THROW(stringTags.MoveItemsFrom(target), EmyRichEditError);
}

TEST(CharOffsets, Utf16StepsOverPairsAndMarks) {
  TFormat sheet;  // emptied: the cases below build their own styles
  sheet.kxTextFormats.Clear();
  sheet.kxSegFormats.Clear();
  sheet.kxTextFormats.Add()->Unicode = true;
  TTestValue doc(&sheet);
  // "a", a surrogate pair, "e" with a combining acute, "z".
  doc.AddTextW(u"a\U0001F600e\u0301z", 0, TkxTag(), 0);
  // Offsets count UTF-16 units from 1: "a" is at 1, the pair at 2 and 3, "e" at 4, its accent at 5
  // and "z" at 6. A step must not stop at 3 or 5, inside a visible character.
  EXPECT_EQ(doc.NextCharOffset(0, 1), 2);
  EXPECT_EQ(doc.NextCharOffset(0, 2), 4);
  EXPECT_EQ(doc.NextCharOffset(0, 4), 6);
  EXPECT_EQ(doc.PrevCharOffset(0, 6), 4);
  EXPECT_EQ(doc.PrevCharOffset(0, 4), 2);
  EXPECT_EQ(doc.PrevCharOffset(0, 2), 1);
}

}  // namespace
}  // namespace kx
