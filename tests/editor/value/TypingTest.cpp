// The editing control driven by keys as a person types: a table of (document, caret, keys) ->
// (document, caret, undo kind, beep) over every binding, protection and read-only mode; typing
// undone and redone one character at a time; an input-method commit undone in one step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/EditorOnForm.h"
#include <cstring>

#include "core/Similarity.h"
#include "core/TextRoutines.h"
#include "editor/value/DocValue.h"
#include "formats/DocumentWriters.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

class TypingTest : public test::EditorOnFormTest {
 public:
  void SetUp() override {
    services = &InstallRecordingServices();
    beeps = &services->Beep.Beeps;
    SetUpForm(300, 200, [](TFormat& s) {
      // Style 1 may not be edited inside; style 2 refuses insertion between its items; paragraph
      // style 2 is read-only.
      TFontEx* texting = s.kxTextFormats.Add();
      texting->Assign(s.kxTextFormats.GetItem(0));
      texting->Protection = doTexting;
      TFontEx* segment = s.kxTextFormats.Add();
      segment->Assign(s.kxTextFormats.GetItem(0));
      segment->Protection = doInsSegment;
      TParagra* readOnly = s.kxSegFormats.Add();
      readOnly->kxDocOptions = saNoE;
    });
    editor->SetFocus();
  }
  TDocValue* V() { return editor->GetDocValue(); }
  void SetCurTextStyle(Integer style) { editor->SetCurTextStyle(style); }
  // "ab/cd": "/" starts a new paragraph, "|" a new item on the line; "{1}" before an item's text
  // gives it text style 1, "<2>" paragraph style 2.
  void Build(const std::string& spec) {
    editor->ClearDocument();
    size_t i = 0;
    bool newPara = true;
    while (i <= spec.size()) {
      Integer style = 0, para = 0;
      while (i < spec.size() && (spec[i] == '{' || spec[i] == '<')) {
        const char close = spec[i] == '{' ? '}' : '>';
        const size_t e = spec.find(close, i);
        (spec[i] == '{' ? style : para) = std::stoi(spec.substr(i + 1, e - i - 1));
        i = e + 1;
      }
      size_t j = i;
      while (j < spec.size() && spec[j] != '/' && spec[j] != '|') ++j;
      TCusDocElement* item = CreateDocItem(style, V());
      item->ParaNo = newPara ? para : -1;
      V()->AddItem(spec.substr(i, j - i), item);
      if (j >= spec.size()) break;
      newPara = spec[j] == '/';
      i = j + 1;
    }
    editor->FormatTail();
    V()->UndoList->Clear();
    V()->RedoList->Clear();
    beeps->clear();
  }
  std::string Doc() {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i) {
      if (i > 0) s += V()->ItemStartsParagraph(i) ? "/" : "|";
      s += V()->GetItem(i)->IsUnicode() ? WideToUtf8(V()->GetItemTextW(i))
                                        : AnsiToUtf8(V()->GetItemText(i));
    }
    return s;
  }
  std::string Caret() {
    return std::to_string(V()->GetCurItemNo()) + "," + std::to_string(V()->GetCurItemOffset());
  }
  void Caret(Integer item, Integer offset) { V()->SetCaretAtItem(item, offset, false); }
  void Key(Word vk, TShiftState shift = 0) {
    SetKeyboardShift(shift);
    editor->DeliverMessage(WM_KEYDOWN, vk, 0);
    editor->DeliverMessage(WM_KEYUP, vk, 0);
    SetKeyboardShift(0);
  }
  void Type(const std::string& text) {
    for (char c : text) editor->DeliverMessage(WM_CHAR, Byte(c), 0);
  }
  TRecordingServices* services = nullptr;
  std::vector<Cardinal>* beeps = nullptr;
};

struct TKeyCase {
  const char* Name;
  const char* Doc;
  Integer Item, Offset;
  std::function<void(TypingTest&)> Keys;
  const char* After;
  const char* Caret;
  Byte UndoKind;
  bool Beep;
};

TEST_F(TypingTest, KeysOnTheDocument) {
  auto keys = [](std::vector<std::pair<Word, TShiftState>> list) {
    return [list](TypingTest& t) {
      for (auto [vk, shift] : list) t.Key(vk, shift);
    };
  };
  auto type = [](const char* text) { return [text](TypingTest& t) { t.Type(text); }; };
  const TKeyCase cases[] = {
      {"type", "abc", 0, 2, type("X"), "aXbc", "0,3", kxukTyping, false},
      {"type at the end", "abc", 0, 4, type("de"), "abcde", "0,6", kxukTyping, false},
      {"tab", "abc", 0, 2, type("\t"), "a||bc", "1,1", kxukInsert, false},
      {"backspace", "abc", 0, 2, keys({{VK_BACK, 0}}), "bc", "0,1", kxukDelete, false},
      {"delete", "abc", 0, 2, keys({{VK_DELETE, 0}}), "ac", "0,2", kxukDelete, false},
      {"enter inside", "abc", 0, 2, keys({{VK_RETURN, 0}}), "a/bc", "1,1", kxukEnter, false},
      {"enter at the end", "abc", 0, 4, keys({{VK_RETURN, 0}}), "abc/", "1,1", kxukEnter, false},
      {"enter at the start", "abc", 0, 1, keys({{VK_RETURN, 0}}), "/abc", "1,1", kxukEnter, false},
      {"shift+enter: a line break", "abc", 0, 2, keys({{VK_RETURN, ssShift}}), "a|bc", "1,1",
       kxukEnter, false},
      {"backspace joins paragraphs", "ab/cd", 1, 1, keys({{VK_BACK, 0}}), "abcd", "0,3", kxukDelete,
       false},
      {"delete joins paragraphs", "ab/cd", 0, 3, keys({{VK_DELETE, 0}}), "abcd", "0,3", kxukDelete,
       false},
      {"backspace an empty paragraph", "ab//cd", 1, 1, keys({{VK_BACK, 0}}), "ab/cd", "0,3",
       kxukDelete, false},
      {"delete at the very end", "ab", 0, 3, keys({{VK_DELETE, 0}}), "ab", "0,3", 0, false},
      {"backspace at the very start", "ab", 0, 1, keys({{VK_BACK, 0}}), "ab", "0,1", 0, false},
      {"ctrl+backspace", "ab cd", 0, 6, keys({{VK_BACK, ssCtrl}}), "", "0,1", kxukDelete, false},
      {"left", "abc", 0, 3, keys({{VK_LEFT, 0}}), "abc", "0,2", 0, false},
      {"left at the start", "abc", 0, 1, keys({{VK_LEFT, 0}}), "abc", "0,1", 0, false},
      {"right across paragraphs", "ab/cd", 0, 3, keys({{VK_RIGHT, 0}}), "ab/cd", "1,1", 0, false},
      {"left across paragraphs", "ab/cd", 1, 1, keys({{VK_LEFT, 0}}), "ab/cd", "0,3", 0, false},
      {"ctrl+right", "ab cd", 0, 1, keys({{VK_RIGHT, ssCtrl}}), "ab cd", "0,4", 0, false},
      {"ctrl+left", "ab cd", 0, 6, keys({{VK_LEFT, ssCtrl}}), "ab cd", "0,1", 0, false},
      {"home and end", "abc", 0, 2, keys({{VK_END, 0}}), "abc", "0,4", 0, false},
      {"home", "abc", 0, 3, keys({{VK_HOME, 0}}), "abc", "0,1", 0, false},
      {"ctrl+home", "ab/cd", 1, 2, keys({{VK_HOME, ssCtrl}}), "ab/cd", "0,1", 0, false},
      {"ctrl+end", "ab/cd", 0, 2, keys({{VK_END, ssCtrl}}), "ab/cd", "1,3", 0, false},
      {"up", "abc/def", 1, 3, keys({{VK_UP, 0}}), "abc/def", "0,3", 0, false},
      {"down", "abc/def", 0, 2, keys({{VK_DOWN, 0}}), "abc/def", "1,2", 0, false},
      {"page down and up", "a/b/c", 0, 1, keys({{VK_NEXT, 0}, {VK_PRIOR, 0}}), "a/b/c", "0,1", 0,
       false},
      {"shift+right then type", "abc", 0, 1,
       [](TypingTest& t) {
         t.Key(VK_RIGHT, ssShift);
         t.Key(VK_RIGHT, ssShift);
         t.Type("X");
       },
       "Xc", "0,2", kxukTyping, false},
      {"shift+end then delete", "abc/de", 0, 2,
       keys({{VK_END, ssShift}, {VK_DELETE, 0}}), "a/de", "0,2", kxukDelete, false},
      {"selection over paragraphs", "abc/def", 0, 2,
       keys({{VK_DOWN, ssShift}, {VK_BACK, 0}}), "aef", "0,2", kxukDelete, false},
      {"type into a protected item's middle", "{1}abc", 0, 2, type("X"), "abc", "0,2", 0, true},
      {"type at a protected item's end", "{1}abc", 0, 4, type("X"), "abc|X", "1,2", kxukInsert,
       false},
      {"type in a read-only paragraph", "<2>abc", 0, 2, type("X"), "abc", "0,2", 0, true},
      {"enter in a read-only paragraph", "<2>abc", 0, 2, keys({{VK_RETURN, 0}}), "abc", "0,2", 0,
       true},
      // At its edges Enter leaves a read-only paragraph: the new one can be typed in.
      {"enter at the end of a read-only paragraph, then type", "<2>abc", 0, 4,
       [](TypingTest& t) {
         t.Key(VK_RETURN);
         t.Type("X");
       },
       "abc/X", "1,2", kxukTyping, false},
      {"enter at the start of a read-only paragraph, then type above", "<2>abc", 0, 1,
       [](TypingTest& t) {
         t.Key(VK_RETURN);
         t.Key(VK_UP);
         t.Type("X");
       },
       "X/abc", "0,2", kxukTyping, false},
      {"type at the end of an item in the current style", "{2}ab|cd", 0, 3, type("X"),
       "abX|cd", "0,4", kxukTyping, false},
      {"a new item between protected items", "{2}ab|{2}cd", 0, 3,
       [](TypingTest& t) {
         t.SetCurTextStyle(0);
         t.Type("X");
       },
       "ab|cd", "0,3", 0, true},
      {"special characters at another style's item", "{2}abc", 0, 1,
       [](TypingTest& t) {
         t.SetCurTextStyle(0);
         t.Type("(!#$%&+");
       },
       "(!#$%&+|abc", "0,8", kxukTyping, false},
  };
  for (const TKeyCase& k : cases) {
    SCOPED_TRACE(k.Name);
    Build(k.Doc);
    Caret(k.Item, k.Offset);
    k.Keys(*this);
    EXPECT_EQ(Doc(), k.After);
    EXPECT_EQ(Caret(), k.Caret);
    EXPECT_EQ(editor->GetUndoKind(), k.UndoKind);
    EXPECT_EQ(!beeps->empty(), k.Beep);
  }
}

TEST_F(TypingTest, ReadOnlyRefusesEveryChange) {
  Build("abc");
  Caret(0, 2);
  editor->SetReadOnly(true);
  Type("X");
  Key(VK_BACK);
  Key(VK_RETURN);
  EXPECT_EQ(Doc(), "abc");
  EXPECT_FALSE(beeps->empty());
  // Moves still work.
  Key(VK_RIGHT);
  EXPECT_EQ(Caret(), "0,3");
  // Undo in read-only mode beeps.
  beeps->clear();
  Key('Z', ssCtrl);
  editor->Undo();
  EXPECT_FALSE(beeps->empty());
  editor->SetReadOnly(false);
}

TEST_F(TypingTest, TypedTextUndoesOneCharacterAtATime) {
  Build("xy");
  Caret(0, 2);
  Type("abc");
  EXPECT_EQ(Doc(), "xabcy");
  EXPECT_EQ(V()->UndoList->Count(), 1);
  for (const char* e : {"xaby", "xay", "xy"}) {
    editor->Undo();
    EXPECT_EQ(Doc(), e);
  }
  EXPECT_EQ(Caret(), "0,2");
  for (const char* e : {"xay", "xaby", "xabcy"}) {
    editor->Redo();
    EXPECT_EQ(Doc(), e);
  }
  EXPECT_EQ(Caret(), "0,5");
  // Typing after an undo empties the redo stack.
  editor->Undo();
  Type("Q");
  EXPECT_FALSE(editor->RedoEnabled());
}

TEST_F(TypingTest, AnInputMethodCommitIsOneUndoStep) {
  Build("ab");
  Caret(0, 2);
  // The platform's input path: composition start, text, commit.
  editor->ImeStartComposition();
  editor->ImeComposition(u"he", WideString());
  editor->ImeComposition(WideString(), u"合同条款");
  editor->ImeEndComposition();
  EXPECT_EQ(Doc(), "a合同条款b");
  EXPECT_EQ(editor->GetUndoKind(), kxukInsert);
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");
  editor->Redo();
  EXPECT_EQ(Doc(), "a合同条款b");
  // A commit with a line end makes a paragraph, still one step.
  editor->ImeComposition(WideString(), u"一\r\n二");
  EXPECT_EQ(Doc(), "a合同条款一/二b");
  editor->Undo();
  EXPECT_EQ(Doc(), "a合同条款b");
  // Commits one after another follow the caret, after Latin typing too.
  Build("ab");
  Caret(0, 2);
  Type("Hi");
  editor->ImeComposition(WideString(), u"合");
  editor->ImeComposition(WideString(), u"同");
  EXPECT_EQ(Doc(), "aHi合同b");
  EXPECT_EQ(Caret(), "0,8");
}

TEST_F(TypingTest, ADoubleByteCharacterTypedByteByByteKeepsItsLeadByte) {
  Build("ab");
  Caret(0, 2);
  const AnsiString gbk = WideToAnsi(u"合");
  ASSERT_EQ(gbk.size(), 2u);
  editor->DeliverMessage(WM_CHAR, Byte(gbk[0]), 0);
  editor->DeliverMessage(WM_CHAR, Byte(gbk[1]), 0);
  EXPECT_EQ(Doc(), "a合b");
  EXPECT_EQ(Caret(), "0,4");
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");
}

// A double-byte character can also come whole in one WM_CHAR (low byte lead, high byte trail):
// into a non-Unicode and a Unicode style alike, one undo step, the selection replaced.
TEST_F(TypingTest, ADoubleByteCharacterInOneMessageIsTypedWhole) {
  const AnsiString gbk = WideToAnsi(u"合");
  ASSERT_EQ(gbk.size(), 2u);
  const WPARAM code = Byte(gbk[0]) | (WPARAM(Byte(gbk[1])) << 8);
  Build("ab");
  Caret(0, 2);
  editor->DeliverMessage(WM_CHAR, code, 0);
  EXPECT_EQ(Doc(), "a合b");
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");
  TFontEx* wide = editor->GetStyle()->kxTextFormats.Add();
  wide->Assign(editor->GetStyle()->kxTextFormats.GetItem(0));
  wide->Unicode = true;
  const Integer wideStyle = editor->GetStyle()->kxTextFormats.Count() - 1;
  editor->ClearDocument();
  V()->AddTextW(u"xyz", wideStyle, TkxTag(), 0);
  editor->FormatTail();
  V()->UndoList->Clear();
  V()->RedoList->Clear();
  ASSERT_TRUE(V()->GetItem(0)->IsUnicode());
  Caret(0, 2);
  Key(VK_RIGHT, ssShift);
  editor->DeliverMessage(WM_CHAR, code, 0);
  EXPECT_EQ(Doc(), "x合z");
  EXPECT_EQ(Caret(), "0,3");
  // The selection's deletion is a step of its own, as for any typed character.
  editor->Undo();
  editor->Undo();
  EXPECT_EQ(Doc(), "xyz");
  Caret(0, 2);
  editor->DeliverMessage(WM_CHAR, code, 0);
  EXPECT_EQ(Doc(), "x合yz");
}

// The first character typed into an empty paragraph gives it the current paragraph style; a
// paragraph with text keeps its own.
TEST_F(TypingTest, AnEmptyParagraphTakesTheCurrentParagraphStyle) {
  TParagra* indented = editor->GetStyle()->kxSegFormats.Add();
  indented->Assign(editor->GetStyle()->kxSegFormats.GetItem(0));
  const Integer para = editor->GetStyle()->kxSegFormats.Count() - 1;
  Build("ab/");
  Caret(1, 1);
  V()->CurParaStyle = para;
  Type("x");
  EXPECT_EQ(Doc(), "ab/x");
  EXPECT_EQ(V()->GetItemParaNo(1), para);
  Caret(0, 3);
  V()->CurParaStyle = para;
  Type("y");
  EXPECT_EQ(Doc(), "aby/x");
  EXPECT_EQ(V()->GetItemParaNo(0), 0);
}

// In paragraph selection mode, once a Shift selection crosses a paragraph start, the arrows
// move by whole paragraphs.
TEST_F(TypingTest, ShiftArrowsMoveByParagraphsInParagraphSelectionMode) {
  editor->GetStyle()->SelectionMode = tdoVTwoA;
  Build("aa/bb/cc/dd/ee");
  Caret(1, 2);
  Key(VK_RIGHT, ssShift);  // inside one paragraph: one character
  EXPECT_EQ(Caret(), "1,3");
  Key(VK_DOWN, ssShift);  // crosses into "cc"
  EXPECT_EQ(V()->GetCurItemNo(), 2);
  Key(VK_RIGHT, ssShift);  // to the end of the next paragraph
  EXPECT_EQ(Caret(), "3,3");
  Key(VK_DOWN, ssShift);
  EXPECT_EQ(Caret(), "4,3");
  // Back to the start of the previous paragraph; the selection, widened to whole paragraphs,
  // then ends with that paragraph.
  Key(VK_LEFT, ssShift);
  EXPECT_EQ(Caret(), "3,3");
  Key(VK_UP, ssShift);
  EXPECT_EQ(Caret(), "2,3");
  editor->GetStyle()->SelectionMode = tdoTwoA;
  Key(VK_LEFT, ssShift);  // another mode: one character
  EXPECT_EQ(Caret(), "2,2");
}

TEST_F(TypingTest, PageKeysEndInATinyWindow) {
  editor->SetBounds(0, 30, 300, 1);
  Build("a/b/c/d");
  Caret(0, 1);
  Key(VK_NEXT);
  Key(VK_PRIOR);
  EXPECT_EQ(Caret(), "0,1");
}

TEST_F(TypingTest, AnItemHintGoesOnAClickAndAKey) {
  CreateSharedHintWindow();
  Build("abc");
  ShowItemHintAtCursor(editor, "cell hint");
  ASSERT_TRUE(SharedHintWindow()->IsActive());
  Key(VK_RIGHT);
  EXPECT_FALSE(SharedHintWindow()->IsActive());
  ShowItemHintAtCursor(editor, "cell hint 2");
  editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(5, 5));
  editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(5, 5));
  EXPECT_FALSE(SharedHintWindow()->IsActive());
  ShowItemHintAtCursor(editor, "cell hint 3");
  editor->DeliverMessage(CM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(SharedHintWindow()->IsActive());
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

TEST_F(TypingTest, CtrlCCopiesTheSelectionInTheAskedFormats) {
  TRecordingClipboardService& clip = services->Clipboard;
  RegisterKxClipboardFormats();
  InstallDocumentWriterHooks();
  Build("abc/de");
  Caret(0, 2);
  Key(VK_RIGHT, ssShift);
  Key(VK_RIGHT, ssShift);
  editor->Options |= kxoCopyUnicode | kxoCopyRtf;
  Key('C', ssCtrl);
  ASSERT_TRUE(clip.Content.count(CF_UNICODETEXT));
  EXPECT_EQ(clip.Content[CF_UNICODETEXT], std::string("b\0c\0\0\0", 6));
  // "RAF": 123, the size that follows plus 4, then the native stream of the selection.
  ASSERT_TRUE(clip.Content.count(CF_RAF));
  const std::string& raf = clip.Content[CF_RAF];
  Integer head[2] = {0, 0};
  ASSERT_GE(raf.size(), 8u);
  std::memcpy(head, raf.data(), 8);
  EXPECT_EQ(head[0], 123);
  EXPECT_EQ(head[1], Integer(raf.size()) - 4);
  EXPECT_NE(raf.find("bc"), std::string::npos);
  ASSERT_TRUE(clip.Content.count(CF_RTF));
  EXPECT_NE(clip.Content[CF_RTF].find("bc"), std::string::npos);
  // Unicode text carries the text: no ANSI text beside it.
  EXPECT_FALSE(clip.Content.count(CF_TEXT));
  EXPECT_EQ(Doc(), "abc/de");
}

}  // namespace
}  // namespace kx
