// Delete, Backspace and deleting a selection in numbered lists: the numbers after the change and
// the widths of their marker lines are those of the same document built that way from the start,
// and undo gives the first layout back. Joined paragraphs take one paragraph style; Enter at a
// paragraph's start hands the paragraph's checkpoint to the new paragraph above.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/EditingFixture.h"

namespace kx::test {
namespace {

class DeletingTest : public EditingTest {
 public:
  // The laid-out lines: item, place and size, and the text a list marker shows.
  std::string Layout() {
    std::string s;
    for (Integer i = 0; i < V()->Lines.Count(); ++i) {
      const TCanvasLine* l = V()->Lines[i];
      s += std::to_string(l->ItemNo) + ":" + std::to_string(l->Left) + "," +
           std::to_string(l->Top) + " " + std::to_string(l->Width) + "x" +
           std::to_string(l->Height);
      if (auto* m = dynamic_cast<TFlager*>(V()->GetItem(l->ItemNo))) s += " '" + m->MarkerText + "'";
      s += "\n";
    }
    return s;
  }
  // The layout of the document Doc() describes, built afresh; the editor's document is built
  // again afterwards from the same description when Rebuild.
  std::string FreshLayout(const std::string& doc) {
    Build(doc);
    return Layout();
  }
  // Keep checkpoints "k0", "k1", ... on the items given.
  void AddKeepMarks(const std::vector<Integer>& items) {
    for (size_t k = 0; k < items.size(); ++k) {
      auto* cp = new TkxExamFlag();
      cp->Name = "k" + std::to_string(k);
      cp->Persist = 1;
      V()->AddCheckpoint(items[k], cp);
    }
  }
  // Item:name of every checkpoint ("?" after one without the keep flag).
  std::string Marks() {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (TkxExamFlag* cp = V()->GetItem(i)->Checkpoint)
        s += (s.empty() ? "" : " ") + std::to_string(i) + ":" + cp->Name + (cp->Persist ? "" : "?");
    return s;
  }
  // Doc with keep checkpoints on Kept, the caret or selection placed, the command run: the
  // document and its marks are After and AfterMarks. A command that leaves the document as it
  // was is a refusal, which beeps; anything else undoes to the first document and marks.
  void ExpectKeepMarks(const std::string& doc, const std::vector<Integer>& kept,
                       const std::function<void()>& place, const std::function<void()>& command,
                       const std::string& after, const std::string& afterMarks) {
    Build(doc);
    AddKeepMarks(kept);
    const std::string before = Marks();
    place();
    command();
    EXPECT_EQ(Doc(), after);
    EXPECT_EQ(Marks(), afterMarks);
    const bool refused = after == doc;
    EXPECT_EQ(!beeps->empty(), refused);
    ExpectLayoutCurrent();
    if (refused) return;
    while (V()->UndoList->Count() > 0) editor->Undo();
    EXPECT_EQ(Doc(), doc);
    EXPECT_EQ(Marks(), before);
  }
};

std::string Numbered(Integer count) {
  std::string doc;
  for (Integer i = 0; i < count; ++i)
    doc += std::string(i ? "/" : "") + "[L1.0]|p" + std::to_string(i + 1);
  return doc;
}

struct TListCase {
  const char* Name;
  std::string Doc;
  Integer Si, So, Ei, Eo;  // a selection, or the caret at (Si, So) when Ei < 0
  Word Key;
  std::string After;
  const char* Caret;
};

TEST_F(DeletingTest, ListsAfterDeletingAreLaidOutAsIfTypedThatWay) {
  const std::vector<TListCase> cases = {
      {"Delete in an empty list paragraph takes its marker too", "[L1.0]|a/[L1.0]|/[L1.0]|b", 3,
       1, -1, 0, VK_DELETE, "[L1.0]|a/[L1.0]|b", "3,1"},
      {"Backspace in an empty list paragraph takes its marker only",
       "[L1.0]|a/[L1.0]|/[L1.0]|b", 3, 1, -1, 0, VK_BACK, "[L1.0]|a//[L1.0]|b", "2,1"},
      {"Delete at the end of a list paragraph before an empty one",
       "[L1.0]|a/[L1.0]|/[L1.0]|b", 1, 2, -1, 0, VK_DELETE, "[L1.0]|a/[L1.0]|b", "1,2"},
      {"Delete in an empty list paragraph before the tenth", Numbered(8) + "/[L1.0]|/" +
       "[L1.0]|p9/[L1.0]|p10", 17, 1, -1, 0, VK_DELETE, Numbered(10), "17,1"},
      {"Backspace at the start of the ninth of eleven", Numbered(11), 17, 1, -1, 0, VK_BACK,
       Numbered(8) + "/p9/[L1.0]|p10/[L1.0]|p11", "16,1"},
      {"Enter at the end of the eighth of ten", Numbered(10), 15, 3, -1, 0, VK_RETURN,
       Numbered(8) + "/[L1.0]|/[L1.0]|p9/[L1.0]|p10", "17,1"},
      {"Enter at the start of the eighth of ten", Numbered(10), 15, 1, -1, 0, VK_RETURN,
       Numbered(7) + "/[L1.0]|/[L1.0]|p8/[L1.0]|p9/[L1.0]|p10", "17,1"},
      {"Enter in the middle of the eighth of ten", Numbered(10), 15, 2, -1, 0, VK_RETURN,
       Numbered(7) + "/[L1.0]|p/[L1.0]|8/[L1.0]|p9/[L1.0]|p10", "17,1"},
      {"a selection across ten numbered paragraphs", Numbered(14), 3, 2, 21, 2, VK_DELETE,
       "[L1.0]|p1/[L1.0]|p11/[L1.0]|p12/[L1.0]|p13/[L1.0]|p14", "3,2"},
      {"a selection from a paragraph's start to another's end", Numbered(12), 3, 1, 19, 4,
       VK_BACK, "[L1.0]|p1/[L1.0]|/[L1.0]|p11/[L1.0]|p12", "3,1"},
      {"a selection across paragraphs with more after the list", Numbered(12) + "/after/more", 3,
       3, 19, 4, VK_DELETE, "[L1.0]|p1/[L1.0]|p2/[L1.0]|p11/[L1.0]|p12/after/more", "3,3"},
      {"a selection of whole paragraphs", Numbered(12), 1, 1, 19, 1, VK_DELETE,
       "[L1.0]|p10/[L1.0]|p11/[L1.0]|p12", "1,1"},
      {"a selection ending after a marker", Numbered(12), 1, 1, 18, 1, VK_DELETE,
       "[L1.0]|p10/[L1.0]|p11/[L1.0]|p12", "1,1"},
      {"a selection from before a marker", Numbered(12), 2, 0, 5, 2, VK_DELETE,
       Numbered(1) + "/[L1.0]|3/" + "[L1.0]|p4/[L1.0]|p5/[L1.0]|p6/[L1.0]|p7/[L1.0]|p8/[L1.0]|p9/"
       "[L1.0]|p10/[L1.0]|p11/[L1.0]|p12", "3,1"},
  };
  for (const TListCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string before = FreshLayout(c.Doc);
    const std::string after = FreshLayout(c.After);
    Build(c.Doc);
    if (c.Ei < 0)
      Caret(c.Si, c.So);
    else
      Select(c.Si, c.So, c.Ei, c.Eo);
    Key(c.Key);
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(Caret(), c.Caret);
    EXPECT_EQ(Layout(), after);
    editor->Undo();
    while (V()->UndoList->Count() > 0) editor->Undo();
    EXPECT_EQ(Doc(), c.Doc);
    EXPECT_EQ(Layout(), before) << "undone";
  }
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

std::string ParaNos(TDocValue* v) {
  std::string s;
  for (Integer i = 0; i < v->ItemCount(); ++i) s += std::to_string(v->GetItem(i)->ParaNo);
  return s;
}

// A selection deleted across paragraphs of different styles leaves one paragraph in the style of
// the caret's.
TEST_F(DeletingTest, AJoinedParagraphHasTheCaretParagraphsStyle) {
  Build("ab/<1>{1}cd/{1}ef");
  Select(0, 2, 2, 2);
  Key(VK_DELETE);
  EXPECT_EQ(Doc(), "a|{1}f");
  EXPECT_EQ(ParaNos(V()), "00");
  Build("<1>ab/{1}cd/<1>{1}ef");
  Select(0, 2, 2, 2);
  Key(VK_BACK);
  EXPECT_EQ(ParaNos(V()), "11");
  editor->Undo();
  EXPECT_EQ(ParaNos(V()), "101");
}

// Backspace at a paragraph's start after an empty soft line: the paragraph takes the line's place
// in the paragraph before, and its style; undo gives both back.
TEST_F(DeletingTest, BackspaceIntoAnEmptySoftLineJoinsThatParagraph) {
  Build("<1>ab\\<1>/cd|{1}ef/gh");
  const std::string before = Doc();
  Caret(2, 1);
  Key(VK_BACK);
  EXPECT_EQ(ParaNos(V()), "1110");
  editor->Undo();
  EXPECT_EQ(Doc(), before);
  EXPECT_EQ(ParaNos(V()), "11000");
}

// Enter at a paragraph's start: the new empty paragraph goes above and takes the checkpoint, so
// that the mark stays at its place in the text; in a list the new paragraph is a list item too.
TEST_F(DeletingTest, EnterAtAParagraphsStartHandsOnItsCheckpoint) {
  for (const char* doc : {"ab/cd", "ab/[L1.0]|cd"}) {
    SCOPED_TRACE(doc);
    Build(doc);
    const Integer cd = V()->ItemCount() - 1;
    V()->AddCheckpoint(cd, new TkxExamFlag());
    V()->GetItem(cd)->Checkpoint->Name = "mark";
    Caret(cd, 1);
    Key(VK_RETURN);
    const Integer empty = cd, moved = V()->ItemCount() - 1;
    EXPECT_EQ(Doc(), std::string(doc) == "ab/cd" ? "ab//cd" : "ab/[L1.0]|/[L1.0]|cd");
    EXPECT_EQ(Caret(), std::to_string(moved) + ",1");
    ASSERT_TRUE(V()->GetItem(empty)->Checkpoint);
    EXPECT_EQ(V()->GetItem(empty)->Checkpoint->Name, "mark");
    EXPECT_FALSE(V()->GetItem(moved)->Checkpoint);
    editor->Undo();
    EXPECT_EQ(Doc(), doc);
    ASSERT_TRUE(V()->GetItem(cd)->Checkpoint);
  }
}

// A keep checkpoint of an item that a selection's deletion takes whole stays in its paragraph: it
// moves to the item before the deleted part, or to what takes the place of a paragraph's first
// item. One that could not stay (after a crossed paragraph start, or a second one for the same
// place) refuses the deletion. Undo puts each mark back on its item.
TEST_F(DeletingTest, KeepCheckpointsOfADeletedRangeStayInTheirParagraph) {
  const struct {
    const char* Name;
    const char* Doc;
    std::vector<Integer> Kept;  // the items with a keep checkpoint, named "k0", "k1", ...
    Integer Si, So, Ei, Eo;
    const char* After;
    const char* Marks;  // item:name of every checkpoint afterwards
  } cases[] = {
      {"strictly inside", "ab|{1}cd|ef", {1}, 0, 2, 2, 2, "af", "0:k0"},
      {"on the last item, deleted whole", "ab|{1}cd|{1}ef", {2}, 0, 2, 2, 3, "a", "0:k0"},
      {"inside, the paragraph's first item deleted too", "ab/cd|{1}ef|gh", {2}, 1, 1, 3, 2,
       "ab/h", "1:k0"},
      {"inside, the first item continuing a line", "ab|{1}cd|ef|{1}gh", {2}, 1, 1, 3, 2,
       "ab|{1}h", "0:k0"},
      {"after a crossed paragraph start", "ab/cd/ef", {1}, 0, 2, 2, 2, "ab/cd/ef", "1:k0"},
      {"two for one place", "ab|{1}cd|{1}ef|gh", {1, 2}, 0, 2, 3, 2, "ab|{1}cd|{1}ef|gh",
       "1:k0 2:k1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectKeepMarks(
        c.Doc, c.Kept, [&] { Select(c.Si, c.So, c.Ei, c.Eo); }, [&] { Key(VK_DELETE); }, c.After,
        c.Marks);
  }
}

// The same for a selection of one whole item (a picture, a text item between others): its keep
// checkpoint moves to the item before it in its paragraph, else to the one after it; an item alone
// in its line run (after a list marker too) leaves an empty item that keeps it. With no place in
// the paragraph the deletion is refused, and so is typing over the selection.
TEST_F(DeletingTest, TheKeepCheckpointOfOneSelectedItemStaysInItsParagraph) {
  const struct {
    const char* Name;
    const char* Doc;
    std::vector<Integer> Kept;
    Integer Item, From, To;  // the item selected from From to To
    const char* After;
    const char* Marks;
  } cases[] = {
      {"a picture between texts", "ab|[pic]|cd", {1}, 1, 0, 1, "abcd", "0:k0"},
      {"the item before has one", "ab|[pic]|cd", {0, 1}, 1, 0, 1, "ab|cd", "0:k0 1:k1"},
      {"a paragraph's first picture", "ab/[pic]|cd", {1}, 1, 0, 1, "ab/cd", "1:k0"},
      {"a text item between others", "ab|{1}cd|ef", {0, 1}, 1, 1, 3, "ab|ef", "0:k0 1:k1"},
      {"a picture alone in its paragraph", "ab/[pic]", {1}, 1, 0, 1, "ab/", "1:k0"},
      {"a picture alone after a list marker", "[L1.0]|[pic]", {1}, 1, 0, 1, "[L1.0]|", "1:k0"},
      {"no place on either side", "ab|[pic]|cd", {0, 1, 2}, 1, 0, 1, "ab|[pic]|cd",
       "0:k0 1:k1 2:k2"},
      {"no place after a paragraph's first item", "[pic]|cd", {0, 1}, 0, 0, 1, "[pic]|cd",
       "0:k0 1:k1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const bool refused = std::string(c.After) == c.Doc;
    auto place = [&] {
      Select(c.Item, c.From, c.Item, c.To);
      EXPECT_EQ(V()->CanDeleteSelection(), !refused);
    };
    ExpectKeepMarks(c.Doc, c.Kept, place, [&] { Key(VK_DELETE); }, c.After, c.Marks);
    if (refused) { EXPECT_EQ(editor->GetUndoKind(), 0); }
  }
}

// Backspace at the start of a list paragraph, and Enter on an empty list item (which runs that
// Backspace first), take the marker away but not a keep checkpoint on it: the checkpoint moves to
// the paragraph's text, and where that holds one of its own the marker stays. Taking the list off
// the paragraph does the same; Backspace after a picture alone behind a marker leaves the empty
// item with the picture's checkpoint.
TEST_F(DeletingTest, AKeepCheckpointOnAListMarkerOutlivesTheMarker) {
  const struct {
    const char* Name;
    const char* Doc;
    std::vector<Integer> Kept;
    Integer Item, Offset;  // the caret
    std::function<void(DeletingTest&)> Command;
    const char* After;
    const char* Marks;
  } cases[] = {
      {"Backspace at a list paragraph's start", "ab/[L1.0]|cd", {1}, 2, 1,
       [](DeletingTest& t) { t.Key(VK_BACK); }, "ab/cd", "1:k0"},
      {"Backspace where the text has one too", "ab/[L1.0]|cd", {1, 2}, 2, 1,
       [](DeletingTest& t) { t.Key(VK_BACK); }, "ab/[L1.0]|cd", "1:k0 2:k1"},
      {"Enter on an empty list item", "[L1.0]|a/[L1.0]|", {2}, 3, 1,
       [](DeletingTest& t) { t.Key(VK_RETURN); }, "[L1.0]|a//", "2:k0"},
      {"the list taken off", "[L1.0]|ab/[L1.0]|cd", {0}, 1, 1,
       [](DeletingTest& t) { t.V()->ApplyList(1, 0, 1, false, 1); }, "ab/[L1.0]|cd", "0:k0"},
      {"the list taken off where the text has one too", "[L1.0]|ab", {0, 1}, 1, 1,
       [](DeletingTest& t) { t.V()->ApplyList(1, 0, 1, false, 1); }, "[L1.0]|ab", "0:k0 1:k1"},
      {"Backspace after a picture alone behind a marker", "[L1.0]|[pic]", {1}, 1, 1,
       [](DeletingTest& t) { t.Key(VK_BACK); }, "[L1.0]|", "1:k0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ExpectKeepMarks(
        c.Doc, c.Kept, [&] { Caret(c.Item, c.Offset); }, [&] { c.Command(*this); }, c.After,
        c.Marks);
  }
}

// A marker that restarts its list's numbering is copied for the next item without the restart.
TEST_F(DeletingTest, EnterAfterARestartingMarkerCountsOn) {
  Build("[L1.0]|a");
  auto* m = static_cast<TFlager*>(V()->GetItem(0));
  m->UseStart = 1;
  m->StartFrom = 5;
  V()->RenumberMarkersFrom(0, true);
  editor->FormatTail();
  Caret(1, 2);
  Key(VK_RETURN);
  ASSERT_EQ(Doc(), "[L1.0]|a/[L1.0]|");
  EXPECT_EQ(static_cast<TFlager*>(V()->GetItem(0))->MarkerText, "5.");
  EXPECT_EQ(static_cast<TFlager*>(V()->GetItem(2))->MarkerText, "6.");
}

// A paragraph that never wraps and is the widest: split by Enter, the document becomes as narrow
// as the same two paragraphs typed apart.
TEST_F(DeletingTest, SplittingTheWidestOneLineParagraphNarrowsTheDocument) {
  sheet->kxSegFormats.Add()->kxDocOptions = saOneL;
  const std::string wide(60, 'w');
  Build("ab/<3>" + wide + wide);
  const Integer before = V()->MinTextWidth;
  Caret(1, 61);
  Key(VK_RETURN);
  const Integer after = V()->MinTextWidth;
  const std::string layout = Layout();
  EXPECT_LT(after, before);
  Build("ab/<3>" + wide + "/<3>" + wide);
  EXPECT_EQ(after, V()->MinTextWidth);
  EXPECT_EQ(layout, Layout());
}

// Delete in an empty list item whose marker may not be deleted is refused.
TEST_F(DeletingTest, AnUndeletableMarkerKeepsItsEmptyItem) {
  Build("[L1.0]|a/[L1.0]|/b");
  static_cast<TFlager*>(V()->GetItem(2))->Unremovable = 1;
  Caret(3, 1);
  Key(VK_DELETE);
  EXPECT_EQ(Doc(), "[L1.0]|a/[L1.0]|/b");
  EXPECT_FALSE(beeps->empty());
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Delete, Ctrl+Delete and Backspace take whole characters: both bytes of a Chinese character of
// a code-page item (also when Delete at an item's end reaches into the next item), a surrogate
// pair and a combining sequence of a Unicode item. Ctrl changes nothing for Delete.
TEST_F(DeletingTest, DeleteAndBackspaceTakeWholeCharacters) {
  auto key = [](Word vk, TShiftState shift = 0) {
    return [vk, shift](EditingTest& t) { t.Key(vk, shift); };
  };
  RunCases({
      {"delete between two Chinese characters", "诚实信用的原则", 0, 9, -1, 0, key(VK_DELETE),
       "诚实信用原则", "0,9", kxukDelete, false},
      {"ctrl+delete between Chinese characters", "诚实信用的原则", 0, 9, -1, 0,
       key(VK_DELETE, ssCtrl), "诚实信用原则", "0,9", kxukDelete, false},
      {"ctrl+delete between Latin words", "ab cd", 0, 2, -1, 0, key(VK_DELETE, ssCtrl), "a cd",
       "0,2", kxukDelete, false},
      {"delete after a Latin letter before a Chinese one", "a的b", 0, 2, -1, 0, key(VK_DELETE),
       "ab", "0,2", kxukDelete, false},
      {"delete the last Chinese character", "ab的", 0, 3, -1, 0, key(VK_DELETE), "ab", "0,3",
       kxukDelete, false},
      {"delete at an item's end into a Chinese character", "ab|{1}的原", 0, 3, -1, 0,
       key(VK_DELETE), "ab|{1}原", nullptr, kxukDelete, false},
      {"delete at an item's end into a lone Chinese character", "ab|{1}的|cd", 0, 3, -1, 0,
       key(VK_DELETE), "abcd", "0,3", kxukDelete, false},
      {"delete at an item's end into a Unicode pair", "ab|{3}𠀀c", 0, 3, -1, 0, key(VK_DELETE),
       "ab|{3}c", nullptr, kxukDelete, false},
      {"delete a letter with its combining mark", "{3}ae\u0301f", 0, 2, -1, 0, key(VK_DELETE),
       "{3}af", "0,2", kxukDelete, false},
      {"backspace after Chinese characters", "诚实", 0, 5, -1, 0, key(VK_BACK), "诚", "0,3",
       kxukDelete, false},
      {"backspace a Unicode pair", "{3}a𠀀b", 0, 4, -1, 0, key(VK_BACK), "{3}ab", "0,2",
       kxukDelete, false},
  });
  // Delete after Delete stays in step with the characters, each one step of undo.
  Build("诚实信用的原则");
  Caret(0, 9);
  Key(VK_DELETE);
  Key(VK_DELETE);
  EXPECT_EQ(Doc(), "诚实信用则");
  EXPECT_EQ(Caret(), "0,9");
  editor->Undo();
  EXPECT_EQ(Doc(), "诚实信用原则");
  editor->Undo();
  EXPECT_EQ(Doc(), "诚实信用的原则");
}

// A rule or table fills its line and joins no paragraph: Backspace at the start of one, or of the
// line after one, only moves the caret back (as Delete before either moves on); an empty item
// after one still goes.
TEST_F(DeletingTest, BackspaceBesideALineFillingItemMovesTheCaretBack) {
  auto back = [](EditingTest& t) { t.Key(VK_BACK); };
  RunCases({
      {"the line after a rule", "[hr]/ab", 1, 1, -1, 0, back, "[hr]/ab", "0,1", 0, false},
      {"the start of a rule", "ab/[hr]/cd", 1, 0, -1, 0, back, "ab/[hr]/cd", "0,3", 0, false},
      {"an empty item after a rule", "[hr]//ab", 1, 1, -1, 0, back, "[hr]/ab", "0,1", kxukDelete,
       false},
      // An empty item that a picture follows on its line is no empty paragraph: it stays, and
      // never joins the rule's line (Delete at the rule's end would then take the rule).
      {"an empty item before a picture after a rule", "[hr]/|[pic]", 1, 1, -1, 0, back,
       "[hr]/|[pic]", "0,1", 0, false},
  });
}

// An empty item that continues the line holds no character: Delete before it takes the character
// beyond it (the next item's first, or the paragraph end), never the one before the caret.
TEST_F(DeletingTest, DeleteBeforeAnEmptyItemOnTheLineTakesTheCharacterBeyondIt) {
  auto del = [](EditingTest& t) { t.Key(VK_DELETE); };
  RunCases({
      {"a letter beyond it", "ab||cd", 0, 3, -1, 0, del, "ab||d", nullptr, kxukDelete, false},
      {"the paragraph end beyond it", "ab|/cd", 0, 3, -1, 0, del, "ab|cd", nullptr, kxukDelete, false},
  });
}

// A list marker that begins a soft line (after a line break) is no paragraph's: Enter right after
// it inserts no copy of it, the text goes on in a paragraph of its own with the caret before it,
// and the next letter lands there; Delete there takes the letter after the caret, not the marker.
TEST_F(DeletingTest, EnterAndDeleteAfterAMarkerThatBeginsASoftLine) {
  auto markers = [this] {
    Integer n = 0;
    for (Integer i = 0; i < V()->ItemCount(); ++i) n += V()->GetItemStyle(i) == kxsListMarker;
    return n;
  };
  Build("ab\\[L1.0]|cd");
  Caret(2, 1);
  const std::string before = Doc();
  Key(VK_RETURN);
  EXPECT_EQ(markers(), 1) << Doc();
  editor->DeliverMessage(WM_CHAR, 'x', 0);
  EXPECT_EQ(Doc(), "ab\\[L1.0]|/xcd");
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(Doc(), before);

  Caret(2, 1);
  Key(VK_DELETE);
  EXPECT_EQ(Doc(), "ab\\[L1.0]|d");
}

// A marker alone on its line (a paste can leave one so) holds no text: the caret in the paragraph
// after it stands at that paragraph's start, and Enter or Shift+Enter there begins a new
// paragraph or line before it, as at any paragraph's start, never an item on the marker's line.
TEST_F(DeletingTest, EnterAfterAMarkerAloneOnItsLineBreaksTheNextParagraph) {
  const struct {
    const char* Doc;
    bool Shift;
    const char* After;
  } cases[] = {
      {"ab\\[L1.0]/cd", false, "ab\\[L1.0]//cd"},
      {"ab\\[L1.0]/cd", true, "ab\\[L1.0]/\\cd"},
      {"ab/[L1.0]/cd", false, "ab/[L1.0]//cd"},
      {"ab/[L1.0]/cd", true, "ab/[L1.0]/\\cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Doc) + (c.Shift ? " Shift+Enter" : " Enter"));
    Build(c.Doc);
    // The document is built with an empty text item on the marker's line: a paste leaves none.
    ASSERT_EQ(V()->GetItemTextLength(2), 0);
    V()->DeleteItems(2, 1);
    V()->FormatAll(nullptr);
    ASSERT_EQ(Doc(), c.Doc);
    Caret(2, 1);
    Key(VK_RETURN, c.Shift ? TShiftState(ssShift) : TShiftState(0));
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(Caret(), "3,1");
    ExpectLayoutCurrent();
    editor->Undo();
    EXPECT_EQ(Doc(), c.Doc);
  }
}

// A numbered paragraph that goes (deleted, or its Enter undone) makes the paragraphs of its own
// list after it count again, also when a paragraph of another list follows it.
TEST_F(DeletingTest, AParagraphLeavingItsListRenumbersItsListPastAnother) {
  const struct {
    const char* Name;
    const char* Doc;
    std::function<void()> Step;
    std::vector<std::string> After;
  } cases[] = {
      {"deleted before a bullet", "[L1.0]|a/[L1.0]|b/[L0.0]|c/[L1.0]|d",
       [&] {
         Select(1, 2, 3, 2);
         editor->DeleteSelection();
       },
       {"1.", "", "2."}},
      {"Enter undone before a bullet", "[L1.0]|ab/[L0.0]|c/[L1.0]|d",
       [&] {
         Caret(1, 1);
         Key(VK_RETURN);
         editor->Undo();
       },
       {"1.", "", "2."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(c.Doc);
    c.Step();
    std::vector<std::string> shown = MarkerTexts(*V());
    ASSERT_EQ(shown.size(), c.After.size()) << Doc();
    shown[1].clear();  // the bullet's sign
    EXPECT_EQ(shown, c.After) << Doc();
    EXPECT_EQ(MarkerTexts(*V()), MarkerTextsReadAgain());
  }
}

}  // namespace
}  // namespace kx::test

namespace kx::test {
namespace {

// Shift+Enter right after a clause's number leaves an empty item on the number's line and the
// clause's text on the next line of the same paragraph. The caret back on the number's line is
// no empty clause: Enter there splits the clause (an empty numbered clause, then the text in
// the next, numbered too) as one undo step, and Delete takes the line break, keeping the number.
// Enter on a clause that is empty leaves the list, also as one undo step.
TEST_F(DeletingTest, KeysOnTheNumbersLineEmptiedByALineBreakKeepTheClausesNumber) {
  const struct {
    const char* Name;
    Word Key;
    const char* After;
    std::vector<std::string> Numbers;
  } cases[] = {
      {"Enter", VK_RETURN, "[L1.0]|a/[L1.0]|/[L1.0]|\\bc/[L1.0]|d", {"1.", "2.", "3.", "4."}},
      {"Delete", VK_DELETE, "[L1.0]|a/[L1.0]|bc/[L1.0]|d", {"1.", "2.", "3."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("[L1.0]|a/[L1.0]|bc/[L1.0]|d");
    Caret(3, 1);
    Key(VK_RETURN, ssShift);
    const std::string broken = Doc();
    ASSERT_EQ(broken, "[L1.0]|a/[L1.0]|\\bc/[L1.0]|d");
    Key(VK_UP);
    Key(VK_HOME);
    ASSERT_EQ(Caret(), "3,1");
    Key(c.Key);
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(MarkerTexts(*V()), c.Numbers);
    EXPECT_EQ(MarkerTexts(*V()), MarkerTextsReadAgain());
    ExpectLayoutCurrent();
    editor->Undo();
    EXPECT_EQ(Doc(), broken) << "one undo step";
    EXPECT_EQ(MarkerTexts(*V()), MarkerTextsReadAgain());
  }
  Build("[L1.0]|a/[L1.0]|");
  Caret(3, 1);
  Key(VK_RETURN);
  EXPECT_EQ(Doc(), "[L1.0]|a//");
  editor->Undo();
  EXPECT_EQ(Doc(), "[L1.0]|a/[L1.0]|") << "one undo step";
}

}  // namespace
}  // namespace kx::test
