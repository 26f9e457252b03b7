// Find and replace through the platform dialogs, driven as a person would press their buttons:
// both directions, whole words, match case, GBK and UTF-16 text, matches in several items and
// paragraphs, Replace All with its count and its one undo step (also upwards with a replacement
// that holds the find text, and past protected text it may not change), and the dialog preset
// with the selection's first line. Then the text lookups and the editor's state queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "editor/EditingFixture.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "editor/value/FlatText.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/Dialogs.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::EditingTest;

class FindReplaceTest : public EditingTest {
 protected:
  TRecordingDialogService& Dialogs() {
    return *static_cast<TRecordingDialogService*>(Services().Dialogs);
  }
  AnsiString Selected() {
    AnsiString s;
    V()->GetSelectedText(false, s);
    return s;
  }
  TFindDialog& FindDialog() {
    Ed()->ShowFindDialog();
    return *Ed()->GetFindDialog();
  }
  TReplaceDialog& ReplaceDialog(const char* find, const char* replace, TFindOptions options) {
    Ed()->ShowReplaceDialog();
    TReplaceDialog& d = *Ed()->GetReplaceDialog();
    d.FindText = Utf8ToWide(find);
    d.ReplaceText = Utf8ToWide(replace);
    d.Options = options;
    return d;
  }
  std::string LastMessage() { return Dialogs().Calls.empty() ? "" : Dialogs().Calls.back().Text; }
  void AddTable(Integer at) {
    auto* table = TInForm::CreateSized(1, 2, V(), "t");
    table->ParaNo = 0;
    for (Integer c = 0; c < 2; ++c) {
      TInFormCell* cell = table->GetCell(0, c);
      cell->Clear();
      TCusDocElement* item = CreateDocItem(0, cell);
      item->ParaNo = 0;
      cell->AppendItem(c == 0 ? "cell one" : "cell two", item);
    }
    AnsiString name = "t";
    bool full = false;
    V()->InsertItem(at, name, full, false, table);
    V()->FormatAll(nullptr);
  }
};

TEST_F(FindReplaceTest, FindInBothDirectionsWithWholeWordsAndCase) {
  struct TFindCase {
    const char* Name;
    Integer Item, Offset;  // the caret
    const char* Text;
    TFindOptions Options;
    Integer FoundItem;  // -1: not found
    Integer FoundOffset;
  };
  const std::vector<TFindCase> cases = {
      {"down finds the next", 0, 1, "ab", frDown, 0, 1},
      {"down after the first finds the capitals of the next paragraph", 0, 2, "ab", frDown, 1, 5},
      {"up from the end finds the last", 2, 6, "ab", 0, 2, 1},
      {"case ignored", 0, 1, "AB", frDown, 0, 1},
      {"case kept finds the capitals", 0, 1, "AB", frDown | frMatchCase, 1, 5},
      {"case kept skips them", 0, 1, "ab", frDown | frMatchCase, 0, 1},
      {"case kept from after the first", 0, 2, "ab", frDown | frMatchCase, 2, 1},
      {"whole word skips abx", 0, 2, "ab", frDown | frWholeWord, 2, 1},
      {"GBK text", 0, 1, "中文", frDown, 1, 1},
      {"UTF-16 text", 0, 1, "测试", frDown, 3, 1},
      {"not found", 0, 1, "zz", frDown, -1, 0},
  };
  for (const TFindCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("abx/中文AB/ab c/{3}测试");
    Caret(c.Item, c.Offset);
    Dialogs().Calls.clear();
    TFindDialog& d = FindDialog();
    d.FindText = Utf8ToWide(c.Text);
    d.Options = c.Options;
    d.DoFind();
    if (c.FoundItem < 0) {
      EXPECT_EQ(LastMessage(), SharedMessages().StringNotFound);
      EXPECT_EQ(Dialogs().Calls.back().Caption, SharedMessages().Information);
      continue;
    }
    Integer si = -1, so = 0, ei = -1, eo = 0;
    V()->GetSelectionItemRange(si, so, ei, eo, true);
    EXPECT_EQ(si, c.FoundItem);
    EXPECT_EQ(so, c.FoundOffset);
    EXPECT_EQ(UpperAnsiText(Selected()), UpperAnsiText(Utf8ToAnsi(c.Text)));
  }
}

TEST_F(FindReplaceTest, FindsTextInsideTableCells) {
  Build("ab/cd");
  AddTable(1);
  Caret(0, 1);
  TFindDialog& d = FindDialog();
  d.FindText = u"two";
  d.Options = frDown;
  d.DoFind();
  EXPECT_TRUE(Dialogs().Calls.empty() || LastMessage() != SharedMessages().StringNotFound)
      << "found in the second cell";
}

TEST_F(FindReplaceTest, TheFindTextIsPresetWithTheFirstLineOfTheSelection) {
  Build("abc/def");
  Select(0, 2, 1, 3);
  EXPECT_EQ(FindDialog().FindText, u"bc");
  Ed()->ShowReplaceDialog();
  EXPECT_EQ(Ed()->GetReplaceDialog()->FindText, u"bc");
  EXPECT_TRUE(Ed()->GetFindDialog()->Showing());
  Ed()->FreeFindDialogs();
  EXPECT_EQ(Ed()->GetFindDialog(), nullptr);
}

// Ctrl+F (Ctrl+R) while its dialog shows brings that dialog to the front with the new selection's
// text: one dialog a search, never a second one over it.
TEST_F(FindReplaceTest, TheDialogThatShowsIsRaisedNotShownAgain) {
  Build("abc/def");
  auto count = [&](const char* kind) {
    return std::count_if(Dialogs().Calls.begin(), Dialogs().Calls.end(),
                         [&](const TRecordingDialogService::Call& c) { return c.Kind == kind; });
  };
  Ed()->ShowFindDialog();
  Select(1, 1, 1, 3);
  Ed()->ShowFindDialog();
  Ed()->ShowReplaceDialog();
  Ed()->ShowReplaceDialog();
  EXPECT_EQ(count("Dialog"), 2) << "a dialog shown over the one that shows";
  EXPECT_EQ(count("Raise"), 2);
  EXPECT_EQ(Ed()->GetFindDialog()->FindText, u"de");
  // Closed, it shows again.
  Ed()->GetFindDialog()->CloseDialog();
  Ed()->ShowFindDialog();
  EXPECT_EQ(count("Dialog"), 3);
}

// Replace takes the selection only when it is the find text byte for byte; otherwise it finds
// the next occurrence, under the match-case option.
TEST_F(FindReplaceTest, ReplaceTakesOnlyTheFindTextItself) {
  Build("xAB ab");
  Select(0, 2, 0, 4);
  ReplaceDialog("ab", "Q", frDown).DoReplace(false);
  EXPECT_EQ(Doc(), "xAB ab") << "match case off: AB is not the find text either";
  EXPECT_EQ(Selected(), "ab") << "the next one is found";
  ReplaceDialog("ab", "Q", frDown).DoReplace(false);
  EXPECT_EQ(Doc(), "xAB Q");

  Build("xAB ab");
  Select(0, 2, 0, 4);
  ReplaceDialog("ab", "Q", frDown | frMatchCase).DoReplace(false);
  EXPECT_EQ(Doc(), "xAB ab") << "match case on: AB stays";
  EXPECT_EQ(Selected(), "ab");
}

TEST_F(FindReplaceTest, ReplaceAllCountsAndIsOneUndoStep) {
  struct TAllCase {
    const char* Name;
    const char* Doc;
    Integer Item, Offset;  // the caret (before the first match when selecting it)
    bool SelectFirst;
    const char* Find;
    const char* Replace;
    TFindOptions Options;
    const char* After;
    Integer Count;
  };
  const std::vector<TAllCase> cases = {
      {"three down, the first selected", "ab ab/x ab", 0, 1, true, "ab", "cd", frDown,
       "cd cd/x cd", 3},
      {"in several items", "ab|{1}ab/ab", 0, 1, false, "ab", "Z", frDown, "Z|{1}Z/Z", 3},
      {"upwards with the find text in the replacement", "a a/a", 1, 2, false, "a", "aa", 0,
       "aa aa/aa", 3},
      {"downwards with the find text in the replacement", "a a", 0, 1, false, "a", "aa", frDown,
       "aa aa", 2},
      {"GBK", "中文 中文", 0, 1, false, "中文", "字", frDown, "字 字", 2},
      {"UTF-16", "{3}测试x测试", 0, 1, false, "测试", "y", frDown, "{3}yxy", 2},
      {"nothing to replace", "abc", 0, 1, false, "zz", "y", frDown, "abc", 0},
      {"removed downwards, each match where the last one was", "aaa b", 0, 1, false, "a", "",
       frDown, " b", 3},
      {"removed upwards", "b aaa", 0, 6, false, "a", "", 0, "b ", 3},
      {"protected text passed over", "ab |{2}xab| ab", 0, 1, false, "ab", "Z", frDown,
       "Z |{2}xab| Z", 2},
      {"protected text passed over upwards", "ab |{2}xab| ab", 2, 4, false, "ab", "Z", 0,
       "Z |{2}xab| Z", 2},
  };
  for (const TAllCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(c.Doc);
    Caret(c.Item, c.Offset);
    if (c.SelectFirst) Ed()->Find(Utf8ToWide(c.Find), 2);
    Dialogs().Calls.clear();
    beeps->clear();
    ReplaceDialog(c.Find, c.Replace, c.Options).DoReplace(true);
    EXPECT_EQ(Doc(), c.After);
    EXPECT_TRUE(beeps->empty()) << "a match passed over does not beep";
    EXPECT_EQ(LastMessage(), SharedMessages().Replacements + ":" + std::to_string(c.Count) + " ");
    if (c.Count == 0) {
      EXPECT_EQ(Ed()->GetUndoKind(), 0);
      continue;
    }
    Ed()->Undo();
    EXPECT_EQ(Doc(), c.Doc) << "one undo step";
    Ed()->Redo();
    EXPECT_EQ(Doc(), c.After);
  }
}

// Letters beyond GBK and beyond the BMP in the find text, the replacement and the selection:
// each is carried whole. A replacement that GBK cannot hold goes into a Unicode style that looks
// like the text it replaces, as typed text does; one undo step takes it back.
TEST_F(FindReplaceTest, LettersBeyondTheCodePageAreFoundAndReplacedWhole) {
  const std::string emoji = "\xF0\x9F\x98\x80", ext = "\xF0\xA0\x80\x80";  // 😀 𠀀
  Build("{3}a" + emoji + "b#c");
  Caret(0, 1);
  TFindDialog& f = FindDialog();
  f.FindText = Utf8ToWide(emoji);
  f.Options = frDown;
  f.DoFind();
  EXPECT_EQ(EditingTest::Selected(), emoji) << "the emoji itself, not a \"#\"";
  EXPECT_EQ(FindDialog().FindText, Utf8ToWide(emoji)) << "the selection presets the find text";

  // A single Replace of "#" over the selected emoji: the emoji is not the find text.
  ReplaceDialog("#", "Q", frDown).DoReplace(false);
  EXPECT_EQ(Doc(), "{3}a" + emoji + "b#c");
  EXPECT_EQ(EditingTest::Selected(), "#") << "the next real \"#\" is found";
  ReplaceDialog("#", "Q", frDown).DoReplace(false);
  EXPECT_EQ(Doc(), "{3}a" + emoji + "bQc");

  // Replace All of 甲方 (GBK text) by 𠀀公司.
  Build("甲方与甲方/{1}甲方");
  Caret(0, 1);
  ReplaceDialog("甲方", (ext + "公司").c_str(), frDown).DoReplace(true);
  EXPECT_EQ(LastMessage(), SharedMessages().Replacements + ":3 ");
  std::string text;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    text += (i > 0 && !V()->GetItem(i)->GetContinuesPrev() ? "/" : "") +
            WideToUtf8(V()->GetItemTextW(i));
  EXPECT_EQ(text, ext + "公司与" + ext + "公司/" + ext + "公司");
  // The replacements keep the look of what they replaced: bold stays bold.
  const Integer last = V()->ItemCount() - 1;
  EXPECT_TRUE(V()->GetItem(last)->IsUnicode());
  EXPECT_TRUE(sheet->kxTextFormats.GetItem(V()->GetItemStyle(last))->DocuFormat & fsBold);
  EXPECT_TRUE(V()->GetItem(0)->IsUnicode());
  EXPECT_FALSE(sheet->kxTextFormats.GetItem(V()->GetItemStyle(0))->DocuFormat & fsBold);
  Ed()->Undo();
  EXPECT_EQ(Doc(), "甲方与甲方/{1}甲方");

  // And back: a needle beyond GBK finds the Unicode item, a GBK replacement fits an ANSI style.
  Build("x/{3}" + ext + "y");
  Caret(0, 1);
  ReplaceDialog((ext + "y").c_str(), "乙", frDown).DoReplace(true);
  EXPECT_EQ(Doc(), "x/{3}乙");
}

TEST_F(FindReplaceTest, ReplaceAllInAReadOnlyEditorChangesNothing) {
  Build("ab ab");
  Ed()->ChangeReadOnly(true);
  Caret(0, 1);
  ReplaceDialog("ab", "cd", frDown).DoReplace(true);
  EXPECT_EQ(Doc(), "ab ab");
  EXPECT_EQ(Ed()->GetUndoKind(), 0);
}

TEST_F(FindReplaceTest, TextLookups) {
  InstallDocumentWriterHooks();
  Build("ab/中文|{3}测试");
  AddTable(2);
  WideString text;
  RetrieveItemTextW(*V(), 1, text);
  EXPECT_EQ(text, u"中文");
  RetrieveItemTextW(*V(), 2, text);
  EXPECT_NE(text.find(u"cell one"), WideString::npos) << "a table's plain text";
  RetrieveDocTextW(*V(), text);
  EXPECT_EQ(text.substr(0, 4), u"ab\r\n");
  EXPECT_EQ(text.substr(text.size() - 2), u"测试");
  EXPECT_NE(FindTableNo(*Ed(), 0), nullptr);
  EXPECT_EQ(FindTableNo(*Ed(), 1), nullptr);
  EXPECT_EQ(TableNoOf(*Ed(), FindTableNo(*Ed(), 0)), 0);
  EXPECT_EQ(SearchFlagsFromFindOptions(frMatchCase | frDown | frWholeWord | frReplace), 11);
}

// The editor's state queries of the main window -------------------------------------------------

TEST_F(EditingTest, CaretLineColumnAndObjectKind) {
  Build("ab/cde/[pic]");
  Caret(0, 1);
  EXPECT_EQ(Ed()->GetCaretLine(), 1);
  EXPECT_EQ(Ed()->GetCaretColumn(), 1);
  Caret(1, 3);
  EXPECT_EQ(Ed()->GetCaretLine(), 2);
  EXPECT_EQ(Ed()->GetCaretColumn(), 3);
  Ed()->SetCaretLineColumn(0, 0);
  EXPECT_EQ(Caret(), "0,1");
  EXPECT_EQ(Ed()->GetCurrentObjectKind(), 0);
  Caret(2, 1);
  EXPECT_EQ(Ed()->GetCurrentObjectKind(), 2) << "an unnamed picture";
  V()->SetItemTextRecorded(2, "chart");
  EXPECT_EQ(Ed()->GetCurrentObjectKind(), 3) << "a named picture";
}

TEST_F(EditingTest, CaretPage) {
  TPageSetupRec& rec = PageSetupRec();
  const TPageSetupRec saved = rec;
  Build("ab");
  Caret(0, 1);
  EXPECT_EQ(Ed()->GetCaretPage(), 1);
  const Integer body = PageGlobals().BodyHeight;
  ASSERT_GT(body, 0);
  // Margins that fill the paper leave no body: page 1, no division by zero.
  rec.TopMargin = rec.PaperHeight;
  rec.BottomMargin = 0;
  rec.Orientation = 1;
  EXPECT_EQ(Ed()->GetCaretPage(), 1);
  rec = saved;
  Ed()->ClearDocument();
  EXPECT_EQ(Ed()->GetCaretPage(), 0) << "an empty document";
}

TEST_F(EditingTest, StringInsertionUndoStateAndHistory) {
  Build("ab");
  Caret(0, 3);
  EXPECT_FALSE(Ed()->UndoEnabled());
  Ed()->InsertString(Utf8ToAnsi("中"));
  EXPECT_EQ(Doc(), "ab中");
  EXPECT_TRUE(Ed()->UndoEnabled());
  EXPECT_FALSE(Ed()->RedoEnabled());
  Ed()->Undo();
  EXPECT_TRUE(Ed()->RedoEnabled());
  AnsiString all;
  Ed()->GetAllText(0, all);
  EXPECT_EQ(all, "ab");
  Ed()->ClearUndoHistory();
  EXPECT_FALSE(Ed()->UndoEnabled());
  EXPECT_FALSE(Ed()->RedoEnabled());
  EXPECT_EQ(Ed()->GetEditorOptions(), kDefaultEditorOptions);
}

}  // namespace
}  // namespace kx
