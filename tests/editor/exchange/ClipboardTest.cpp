// Copy, cut and paste through the recording clipboard; drag and drop through scripted drops; the
// drop caret; the readers of every clipboard and drop format with damaged data; the list numbers of
// tables that come in and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <functional>
#include <cstring>

#include "editor/EditingFixture.h"
#include "core/Similarity.h"
#include "document/stream/NativeStream.h"
#include "editor/exchange/Converter.h"
#include "editor/exchange/DragDrop.h"
#include "formats/DocumentWriters.h"
#include "platform/classes/TypInfo.h"
#include "platform/rtl/FileUtils.h"
#include "support/OfficeCorpus.h"
#include "support/TempDir.h"
#include "tables/InForm.h"

namespace kx {
namespace {

std::string Le32(Integer v) {
  std::string s(4, '\0');
  std::memcpy(&s[0], &v, 4);
  return s;
}

// A clipboard "RAF" block: 123, the stream length + 4, the stream.
std::string ClipBlock(const std::string& stream) { return Le32(123) + Le32(Integer(stream.size()) + 4) + stream; }

class ClipboardTest : public test::EditingTest {
 public:
  void SetUp() override {
    test::EditingTest::SetUp();
    services = &InstallRecordingServices();
    beeps = &services->Beep.Beeps;
    RegisterKxClipboardFormats();
    InstallDocumentWriterHooks();
    editor->Options |= kxoCopyText | kxoCopyUnicode | kxoCopyRaf | kxoCopyRtf;
  }
  std::map<Word, std::string>& Clip() { return services->Clipboard.Content; }
  std::string NativeOf(const std::string& spec) {
    Build(spec);
    TMemoryStream s;
    editor->SaveNativeStream(s);
    return s.Bytes();
  }
  std::string UnicodeBytes(const std::u16string& s) {
    std::string b;
    for (char16_t c : s) b += std::string{char(c & 0xFF), char(c >> 8)};
    return b + std::string(2, '\0');
  }
  // A 2 x 2 24-bit DIB.
  static std::string Dib() {
    TBitmap b(2, 2);
    b.Canvas()->SetPixel(0, 0, clRed);
    return b.SaveToBytes().substr(14);
  }
  TRecordingServices* services = nullptr;
};

// Copy and paste ---------------------------------------------------------------------------------

TEST_F(ClipboardTest, CopyThenPasteGoesThroughTheNativeBlock) {
  Build("a|{1}bold/cd");
  Select(0, 1, 2, 2);
  editor->CopyDef();
  ASSERT_TRUE(Clip().count(CF_RAF));
  std::string stream;
  const std::string& block = Clip()[CF_RAF];
  EXPECT_EQ(block.substr(0, 4), Le32(123));
  EXPECT_EQ(block.substr(4, 4), Le32(Integer(block.size()) - 4));
  EXPECT_EQ(Doc(), "a|{1}bold/cd");
  Build("xy");
  Caret(0, 2);
  editor->Paste();
  EXPECT_EQ(Doc(), "xa|{1}bold/cy");
  EXPECT_EQ(V()->UndoList->Count(), 1);
  ExpectUndoRedo("xy", "xa|{1}bold/cy");
}

// A link copied whole or in part keeps its target, also one beyond the code page (held in UTF-8).
TEST_F(ClipboardTest, CopiedLinksKeepTheirTargets) {
  const AnsiString hint = "https://example.com/\xF0\x9F\x98\x80HinU" + Utf8ToAnsi("链接");
  for (auto [from, to, pasted] : {std::tuple<Integer, Integer, const char*>{2, 4, "x|{1}in|y"},
                                  {1, 5, "x|{1}link|y"}}) {
    Build("ab|{1}link|cd");
    V()->GetItem(1)->Hint = hint;
    Select(1, from, 1, to);
    editor->CopyDef();
    Build("xy");
    Caret(0, 2);
    editor->Paste();
    ASSERT_EQ(Doc(), pasted);
    EXPECT_EQ(V()->GetItem(1)->Hint, hint);
    EXPECT_EQ(WideToUtf8(ItemLinkTarget(*V()->GetItem(1))), "https://example.com/\xF0\x9F\x98\x80");
  }
}

// The clipboard offers several formats: the best one that reads is pasted; a damaged native
// block or RTF is skipped for the next format.
// A selection that starts right after a table, or ends right before one, holds no part of it:
// its copy pastes the text without the table, as its deletion leaves the table, and no format
// on the clipboard (native block, RTF, text) holds the table or its cells' texts.
TEST_F(ClipboardTest, ASelectionBesideATableCopiesNoTable) {
  auto tables = [this] {
    Integer n = 0;
    for (Integer i = 0; i < V()->ItemCount(); ++i) n += V()->GetItemStyle(i) < 0 && dynamic_cast<TInForm*>(V()->GetItem(i));
    return n;
  };
  for (const bool after : {true, false}) {
    SCOPED_TRACE(after ? "after the table" : "before the table");
    Build("ab/cd");
    TInForm* table = InsertTableItem(1);
    TInFormCell* cell = table->GetCell(1, 1);
    cell->Clear();
    TCusDocElement* item = CreateDocItem(0, cell);
    item->ParaNo = 0;
    cell->AppendItem("q", item);
    if (after)
      Select(1, 1, 2, 3);
    else
      Select(0, 2, 1, 0);
    editor->CopyDef();
    const std::map<Word, std::string> copied = Clip();
    ASSERT_TRUE(copied.count(CF_RTF) && copied.count(CF_UNICODETEXT));
    EXPECT_EQ(copied.at(CF_RTF).find("\\cell"), std::string::npos) << copied.at(CF_RTF);
    EXPECT_EQ(copied.at(CF_UNICODETEXT).find(std::string("q\0", 2)), std::string::npos);
    Caret(2, 3);
    editor->Paste();
    EXPECT_EQ(tables(), 1);
    EXPECT_EQ(Doc(), after ? "ab/[-60]/cdcd" : "ab/[-60]/cdb");
  }
}

// A selection from right after a table to after a list marker holds the marker alone: its copy
// pasted where no marker may stand brings nothing, never the marker's number as letters from
// the text beside it on the clipboard.
TEST_F(ClipboardTest, AMarkerCopiedWithoutItsTextPastesNoNumberAsLetters) {
  auto letters = [this] {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (V()->IsTextItem(i)) s += WideToUtf8(V()->GetItemTextW(i));
    return s;
  };
  // Where the marker went the paragraph starts with its text, or with a tab or picture.
  for (const char* doc : {"ab/[L0.0]|cd", "ab/[L0.0]|[tab]|cd", "ab/[L1.0]|[pic]|cd"}) {
    SCOPED_TRACE(doc);
    Build(doc);
    InsertTableItem(1);
    Select(1, 1, 2, 1);
    editor->CopyDef();
    editor->Paste();
    EXPECT_EQ(letters(), "abcd") << Doc();
    Caret(V()->ItemCount() - 1, 2);
    editor->Paste();
    EXPECT_EQ(letters(), "abcd") << Doc();
  }
}

// A pasted block that would leave a list marker with nothing after it on its line (the next item
// starts a line of its own) gives the marker an empty item there, as a document built item by
// item gives it one: a cell's editor, which takes the cell's items so, then finds the items the
// undo records of the paste name. One undo takes the paste out.
TEST_F(ClipboardTest, APastedMarkerIsNeverAloneOnItsLine) {
  const struct {
    const char* Doc;
    Integer Si, So, Ei, Eo;  // the copied selection
    Integer Item, Offset;    // the caret for the paste
    const char* After;
  } cases[] = {
      // "¶•" before a line break: the marker gets its item, the line stays a line of its own
      {"cd/[L1.0]|[pic]/\\ab", 0, 3, 2, 0, 3, 1, "cd/[L1.0]|[pic]//[L1.0]|\\ab"},
      {"cd/[L1.0]|[pic]/gh\\ab", 0, 3, 2, 0, 3, 3, "cd/[L1.0]|[pic]/gh/[L1.0]|\\ab"},
      // before a paragraph start the paragraph's text goes on on the marker's line
      {"ab/[L1.0]|cd/ef", 0, 3, 1, 1, 3, 1, "ab/[L1.0]|cd//[L1.0]|ef"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Doc) + " " + std::to_string(c.Item) + "," + std::to_string(c.Offset));
    Build(c.Doc);
    Select(c.Si, c.So, c.Ei, c.Eo);
    editor->CopyDef();
    Caret(c.Item, c.Offset);
    editor->Paste();
    EXPECT_EQ(Doc(), c.After);
    ExpectLayoutCurrent();
    editor->Undo();
    EXPECT_EQ(Doc(), c.Doc);
  }
}

// A block copied from the end of a Unicode item takes the place of an empty line start as an
// empty Unicode item, which then gives way to the code-page text after it: that text keeps the
// line break, paragraph start or page break of the line, never joining the line before.
TEST_F(ClipboardTest, APasteIntoAnEmptyLineKeepsTheLineStart) {
  const struct {
    const char* Doc;
    bool PageBreak;  // the empty line starts a page
    const char* After;
  } cases[] = {
      {"{3}ab|xy\\|[tab]", false, "{3}ab|xy\\xy|[tab]"},
      {"{3}ab|xy/|[tab]", false, "{3}ab|xy/xy|[tab]"},
      {"{3}ab|xy/|[tab]", true, "{3}ab|xy/xy|[tab]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Doc) + (c.PageBreak ? " on a new page" : ""));
    Build(c.Doc);
    if (c.PageBreak) V()->GetItem(2)->SetPageBreakBefore(true);
    Select(0, 3, 1, 3);
    editor->CopyDef();
    Caret(2, 1);
    editor->Paste();
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(V()->GetItem(2)->GetPageBreakBefore(), c.PageBreak);
    ExpectLayoutCurrent();
    editor->Undo();
    EXPECT_EQ(Doc(), c.Doc);
    EXPECT_EQ(V()->GetItem(2)->GetPageBreakBefore(), c.PageBreak);
  }
}

// A block that starts with a list paragraph, pasted inside a paragraph (native block or RTF):
// the first marker may not stand there and is left out (the reader keeps no hold on it), the
// text comes in whole and no marker's text ("1." or a bullet) becomes letters.
TEST_F(ClipboardTest, ListParagraphsPastedInsideAParagraph) {
  const std::string rtf =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}"
      "\\pard{\\pntext\\f0 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}"
      "\\fi-360\\li720 one\\par"
      "{\\pntext\\f0 2.\\tab}two\\par\\pard three}";
  auto letters = [this] {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (V()->IsTextItem(i)) s += WideToUtf8(V()->GetItemTextW(i));
    return s;
  };
  for (const char* doc : {"abcd", "ab/[L1.0]|cd"}) {
    SCOPED_TRACE(doc);
    Build(doc);
    Caret(V()->ItemCount() - 1, 2);
    TMemoryStream s;
    s.WriteBuffer(rtf.data(), Integer(rtf.size()));
    s.SetPosition(0);
    editor->InsertRtf(s);
    const std::string all = letters();
    EXPECT_NE(all.find("one"), std::string::npos) << Doc();
    EXPECT_NE(all.find("two"), std::string::npos) << Doc();
    EXPECT_NE(all.find("three"), std::string::npos) << Doc();
    EXPECT_EQ(all.find("1."), std::string::npos) << Doc();
    ExpectLayoutCurrent();
  }
  // Copied from inside one list paragraph into the next: the native block.
  Build("[L1.0]|ab/[L0.0]|cd");
  Select(1, 1, 3, 2);
  editor->CopyDef();
  Caret(3, 2);
  editor->Paste();
  EXPECT_EQ(letters(), "abcabcd") << Doc();
  ExpectLayoutCurrent();
  editor->Undo();
  EXPECT_EQ(Doc(), "[L1.0]|ab/[L0.0]|cd");
}

// A table copied with the numbered paragraphs around it (from the end of one list paragraph to
// the start of the next: the clip begins with a marker) pastes whole wherever the caret stands
// outside a cell, through the native block alone and through RTF alone: the table comes in, no
// letter is lost and no number becomes letters.
TEST_F(ClipboardTest, ATableCopiedWithTheListParagraphsAroundItPastesWhole) {
  Build("[L1.0]|ab/[L1.0]|cd");
  InsertTableItem(2);
  ASSERT_EQ(Doc(), "[L1.0]|ab/[-60]/[L1.0]|cd");
  Select(1, 3, 4, 1);
  editor->CopyDef();
  const std::map<Word, std::string> copied = Clip();
  auto tables = [this] {
    Integer n = 0;
    for (Integer i = 0; i < V()->ItemCount(); ++i) n += dynamic_cast<TInForm*>(V()->GetItem(i)) != nullptr;
    return n;
  };
  auto letters = [this] {
    std::string s;
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (V()->IsTextItem(i)) s += WideToUtf8(V()->GetItemTextW(i));
    return s;
  };
  const struct {
    const char* Name;
    const char* Doc;
    bool Table;  // a table inserted as item 1
    Integer Item, Offset;
  } places[] = {
      {"inside a paragraph", "wxyz", false, 0, 3},
      {"at a paragraph's start", "wx/yz", false, 1, 1},
      {"at a paragraph's end", "wx/yz", false, 0, 3},
      {"in an empty paragraph", "wx//yz", false, 1, 1},
      {"between a marker and its text", "[L1.0]|wx/yz", false, 1, 1},
      {"inside a list paragraph", "[L1.0]|wxyz", false, 1, 3},
      {"after a table", "wx/yz", true, 1, 1},
      {"before a table", "wx/yz", true, 1, 0},
  };
  for (const Word format : {CF_RAF, CF_RTF})
    for (const auto& p : places) {
      SCOPED_TRACE(std::string(p.Name) + (format == CF_RAF ? ", native block" : ", RTF"));
      Build(p.Doc);
      if (p.Table) InsertTableItem(1);
      const std::string before = Doc(), text = letters();
      const Integer count = tables();
      Caret(p.Item, p.Offset);
      // The one format alone: a failure cannot hide behind the next format.
      Clip() = {{format, copied.at(format)}};
      editor->Paste();
      EXPECT_EQ(tables(), count + 1) << Doc();
      EXPECT_EQ(letters(), text) << Doc();
      EXPECT_TRUE(beeps->empty()) << Doc();
      ExpectLayoutCurrent();
      editor->Undo();
      EXPECT_EQ(Doc(), before);
    }
}

// Copied tables that cannot go in at the caret (protected text, a read-only paragraph) are not
// pasted as the loose lines of their cells' texts either: nothing comes in and the person is told
// why; where the caret takes them, the same clip pastes its table and nothing is said.
TEST_F(ClipboardTest, CopiedTablesThatCannotGoInAreRefusedAndSaid) {
  Build("ab/cd");
  InsertTableItem(1);
  Select(0, 1, 2, 3);
  editor->CopyDef();
  const std::map<Word, std::string> copied = Clip();
  ASSERT_TRUE(copied.count(CF_RAF) && copied.count(CF_RTF) && copied.count(CF_UNICODETEXT));
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject* sender, const AnsiString& reason) {
    EXPECT_EQ(sender, editor);
    reasons.push_back(reason);
  };
  const struct {
    const char* Doc;
    const char* After;
    bool Said;
  } cases[] = {
      {"{2}xy", "{2}xy", true},
      {"<2>xy", "<2>xy", true},
      {"xy", "xab/[-60]/cdy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Doc);
    Build(c.Doc);
    Caret(0, 2);
    reasons.clear();
    Clip() = copied;
    editor->Paste();
    EXPECT_EQ(Doc(), c.After);
    EXPECT_EQ(reasons, c.Said ? std::vector<std::string>{"can not paste the copied form here"}
                              : std::vector<std::string>{});
    ExpectLayoutCurrent();
  }
}

// RTF that cannot be read, with nothing else on the clipboard, pastes nothing and says why (the
// reader's reason); with text beside it the text comes in and nothing is said.
TEST_F(ClipboardTest, RtfThatCannotBeReadIsSaidWhenNothingElseStandsInForIt) {
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject*, const AnsiString& reason) { reasons.push_back(reason); };
  const std::string unreadable[] = {
      "{\\rtf1{\\pict\\pngblip\\bin99999 x}}",
      "{\\rtf1" + std::string(20000, '{') + "x",  // groups that never close
  };
  for (const std::string& rtf : unreadable) {
    SCOPED_TRACE(rtf.substr(0, 30));
    Build("xy");
    Caret(0, 2);
    reasons.clear();
    editor->LastFileError.clear();
    Clip() = {{CF_RTF, rtf}};
    editor->Paste();
    EXPECT_EQ(Doc(), "xy");
    EXPECT_EQ(reasons, std::vector<std::string>{"can not read the pasted data"});
    EXPECT_FALSE(editor->LastFileError.empty());
    EXPECT_EQ(V()->UndoList->Count(), 0);

    reasons.clear();
    Clip() = {{CF_RTF, rtf}, {CF_TEXT, std::string("T\0", 2)}};
    editor->Paste();
    EXPECT_EQ(Doc(), "xTy");
    EXPECT_TRUE(reasons.empty());
  }
}

// RTF whose reading stopped after a part had come in (groups opened and never closed): the part
// stays, one undo step, and the person is told that the block was read only in part, with the
// reader's reason; pasted and dropped alike.
TEST_F(ClipboardTest, ABlockReadOnlyInPartIsSaid) {
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject*, const AnsiString& reason) { reasons.push_back(reason); };
  const std::string rtf = "{\\rtf1" + std::string(300, '{') + "abc\\par def" + std::string(10, '}');
  for (const bool drop : {false, true}) {
    SCOPED_TRACE(drop ? "dropped" : "pasted");
    Build("xy");
    Caret(0, 2);
    reasons.clear();
    editor->LastFileError.clear();
    if (drop) {
      TDataObject data;
      data.Data[CF_RTF] = rtf;
      editor->DropFormats |= 0x02;
      const TPoint at = [&] {
        const TCharXY& stop = V()->CaretStops[size_t(V()->CurStop)];
        const TCanvasLine* l = V()->Lines[stop.LineNo];
        return TPoint{stop.X, l->Top + l->Height / 2};
      }();
      ScriptDrop(*editor, data, 0, {at}, DROPEFFECT_COPY);
    } else {
      Clip() = {{CF_RTF, rtf}};
      editor->Paste();
    }
    EXPECT_NE(Doc().find("abc"), std::string::npos) << Doc();
    EXPECT_EQ(reasons, std::vector<std::string>{"the pasted data was read in part"});
    EXPECT_FALSE(editor->LastFileError.empty());
    EXPECT_EQ(V()->UndoList->Count(), 1);
  }
}

// Another program's HTML offered without a text form comes in as an HTML page's import would
// bring it; without the converter nothing comes in and the person learns why.
TEST_F(ClipboardTest, HtmlAloneWithoutAConverterSaysWhyNothingCame) {
  const std::string converter = OfficeConverterProgram();
  SetOfficeConverterProgram("/nonexistent/soffice");
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject*, const AnsiString& reason) { reasons.push_back(reason); };
  Build("xy");
  Caret(0, 2);
  Clip() = {{RegisterClipboardFormat("HTML Format"), "<html><body><p>甲方</p></body></html>"}};
  EXPECT_TRUE(editor->CanPaste());
  editor->Paste();
  SetOfficeConverterProgram(converter);
  EXPECT_EQ(Doc(), "xy");
  EXPECT_EQ(reasons, std::vector<std::string>{"can not read the pasted data"});
  EXPECT_NE(editor->LastFileError.find("HTML"), std::string::npos) << editor->LastFileError;
  EXPECT_NE(editor->LastFileError.find("LibreOffice"), std::string::npos) << editor->LastFileError;
  EXPECT_EQ(V()->UndoList->Count(), 0);
}

TEST_F(ClipboardTest, PasteTakesTheBestFormatThatReads) {
  const std::string good = ClipBlock(NativeOf("N"));
  struct Case {
    const char* Name;
    std::map<Word, std::string> Content;
    const char* After;
  };
  const std::string rtf = "{\\rtf1\\ansi R\\par}";
  const Case cases[] = {
      {"native first", {{CF_RAF, good}, {CF_RTF, rtf}, {CF_TEXT, std::string("T\0", 2)}}, "xNy"},
      {"RTF before text", {{CF_RTF, rtf}, {CF_TEXT, std::string("T\0", 2)}}, "xRy"},
      {"block too short", {{CF_RAF, "\x7B\0\0"}, {CF_RTF, rtf}}, "xRy"},
      {"length past the block", {{CF_RAF, Le32(123) + Le32(0x7FFFFFFF) + "x"}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"negative length", {{CF_RAF, Le32(123) + Le32(-8) + "abcd"}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"length below 4", {{CF_RAF, Le32(123) + Le32(3) + "abcd"}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"garbage stream", {{CF_RAF, ClipBlock("\xFF\xFE garbage")}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"empty RTF", {{CF_RTF, ""}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"RTF with a picture longer than its data", {{CF_RTF, "{\\rtf1{\\pict\\pngblip\\bin99999 x}}"}, {CF_TEXT, std::string("T\0", 2)}}, "xTy"},
      {"text without its zero", {{CF_TEXT, "TT"}}, "xTTy"},
      {"text cut at its zero", {{CF_TEXT, std::string("T\0junk", 6)}}, "xTy"},
      {"Unicode text, odd length", {{CF_UNICODETEXT, std::string("U\0V", 3)}}, "xUy"},
      {"Unicode text cut at its zero", {{CF_UNICODETEXT, std::string("U\0\0\0V\0", 6)}}, "xUy"},
      {"bitmap", {{CF_BITMAP, Dib()}}, "x|[pic]|y"},
      {"device-independent bitmap", {{CF_DIB, Dib()}}, "x|[pic]|y"},
      {"bitmap with its rows missing", {{CF_DIB, Dib().substr(0, 40)}}, "xy"},
      {"metafile that is none", {{CF_METAFILEPICT, "garbage"}}, "xy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("xy");
    Caret(0, 2);
    services->Clipboard.Content = c.Content;
    editor->Paste();
    std::string doc = Doc();
    // Unicode text comes in the Unicode style, RTF in a paragraph style and with its look in a
    // text style of its own: compare the text only.
    for (const char* style : {"{3}", "<3>", "{5}"})
      for (size_t p; (p = doc.find(style)) != std::string::npos;) doc.erase(p, 3);
    for (size_t p; (p = doc.find('|')) != std::string::npos && std::string(c.After).find('|') == std::string::npos;)
      doc.erase(p, 1);
    EXPECT_EQ(doc, c.After);
    ExpectLayoutCurrent();
  }
}

// VT in pasted text breaks the line inside the paragraph, whether the text comes as 8-bit or as
// UTF-16 text; CR LF still ends the paragraph and FF, in a cell, too.
TEST_F(ClipboardTest, VerticalTabPastesAsALineBreakInBothForms) {
  const struct {
    std::u16string Offered;
    const char* After;
  } cases[] = {
      {u"a\vb", "xa\\by"},
      {u"a\v\vb\r\nc", "xa\\\\b/cy"},
      {u"\va", "x\\ay"},
  };
  for (const auto& c : cases)
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(WideToUtf8(c.Offered) + (wide ? ", UTF-16" : ", 8-bit"));
      Build("xy");
      Caret(0, 2);
      if (wide)
        Clip() = {{CF_UNICODETEXT, UnicodeBytes(c.Offered)}};
      else
        Clip() = {{CF_TEXT, WideToAnsi(c.Offered) + '\0'}};
      editor->Paste();
      std::string doc = Doc();
      for (size_t p; (p = doc.find("{3}")) != std::string::npos;) doc.erase(p, 3);
      for (size_t p; (p = doc.find('|')) != std::string::npos;) doc.erase(p, 1);
      EXPECT_EQ(doc, c.After);
    }
}

// Text another program offered as bytes without a charset comes one character a byte; UTF-8
// among it is read as UTF-8 in either text style (the ANSI form the platform made of it holds
// only "#"), while text of other characters, bytes that are not UTF-8 text (GBK read a byte a
// character stays as it came), and any text offered with a charset stay as they are.
TEST_F(ClipboardTest, Utf8OfferedWithoutACharsetPastesAsUtf8) {
  const std::u16string asBytes = {0xE7, 0x94, 0xB2, 0xE6, 0x96, 0xB9};  // "甲方" in UTF-8, a byte each
  const std::u16string latin = {0xC3, 0x97, 0xC2, 0xB0};                 // "Ã—Â°", also "×°" in UTF-8
  const std::u16string gbk = {0xC2, 0xBD, 0xC3, 0xAB};                   // "陆毛" in GBK, "½ë" in UTF-8
  const struct {
    const char* Name;
    bool WithoutCharset;
    std::u16string Offered;
    std::u16string Pasted;
  } cases[] = {
      {"UTF-8 read a byte a character", true, asBytes, u"甲方"},
      {"the same with a charset", false, asBytes, asBytes},
      // A browser's copy as its text: letters beyond the BMP whole.
      {"letters beyond the BMP", false, u"\U00020000\U0001F600", u"\U00020000\U0001F600"},
      {"their UTF-8 read a byte a character", true, {0xF0, 0xA0, 0x80, 0x80, 0xF0, 0x9F, 0x98, 0x80},
       u"\U00020000\U0001F600"},
      {"Latin text", true, u"caf\u00e9", u"caf\u00e9"},
      {"Chinese text", true, u"甲方", u"甲方"},
      {"GBK read a byte a character", true, gbk, gbk},
      {"GBK 3楼 read a byte a character", true, {u'3', 0xC2, 0xA5}, {u'3', 0xC2, 0xA5}},
      {"UTF-8 with a sign standing apart", true, {0xC2, 0xA9, u' ', u'2', u'0', u'2', u'4'}, u"\u00a9 2024"},
      {"Cyrillic UTF-8", true, {0xD0, 0xB2, 0xD0, 0xBE, 0xD0, 0xB4, 0xD0, 0xB0}, u"\u0432\u043e\u0434\u0430"},
      {"Latin signs with a charset", false, latin, latin},
  };
  for (const auto& c : cases)
    for (const Integer style : {0, 3}) {  // ANSI and Unicode text styles
      SCOPED_TRACE(std::string(c.Name) + (style ? ", Unicode style" : ""));
      Build("xy");
      Caret(0, 2);
      editor->SetCurTextStyle(style);
      // Both forms, as the platform offers a text: the ANSI one made of the characters.
      Clip() = {{CF_UNICODETEXT, UnicodeBytes(c.Offered)}, {CF_TEXT, WideToAnsi(c.Offered) + '\0'}};
      services->Clipboard.OfferedWithoutCharset = c.WithoutCharset;
      editor->Paste();
      std::u16string text;
      for (Integer i = 0; i < editor->GetItemCount(); ++i) text += V()->GetItemTextW(i);
      // What the ANSI style cannot hold goes in in a Unicode style.
      EXPECT_EQ(text, u"x" + c.Pasted + u"y");
    }
}

// A Windows metafile whose window extent is Cx x Cy, with a placeable header at Inch units an
// inch when Inch is not 0.
std::string Wmf(Integer cx, Integer cy, Integer inch) {
  auto le16 = [](Integer v) { return std::string{char(v & 0xFF), char((v >> 8) & 0xFF)}; };
  std::string s;
  if (inch) {
    s += Le32(Integer(0x9AC6CDD7)) + le16(0) + le16(0) + le16(0) + le16(cx) + le16(cy) +
         le16(inch) + Le32(0);
    s += le16(0);  // the header's checksum, which the reader does not check
  }
  // The header (9 words, 9 + 5 + 3 words in all), SETWINDOWEXT (y, then x) and the end record.
  s += le16(1) + le16(9) + le16(0x300) + Le32(17) + le16(0) + Le32(5) + le16(0);
  s += Le32(5) + le16(0x020C) + le16(cy) + le16(cx);
  s += Le32(3) + le16(0);
  return s;
}

// A pasted metafile comes in at its own size: without the placeable header it counts in twips,
// 1440 to the inch, so that 1440 x 720 units are an inch by half an inch (96 x 48 pixels).
TEST_F(ClipboardTest, APastedMetafileIsSizedByItsUnitsAnInch) {
  const struct {
    const char* Name;
    std::string Bytes;
    Integer Width, Height;
  } cases[] = {
      {"without the placeable header", Wmf(1440, 720, 0), 96, 48},
      {"with a header at 720 an inch", Wmf(1440, 720, 720), 192, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("xy");
    Caret(0, 2);
    services->Clipboard.Content = {{CF_METAFILEPICT, c.Bytes}};
    editor->Paste();
    ASSERT_EQ(Doc(), "x|[pic]|y");
    auto* picture = dynamic_cast<TKxPictureEle*>(V()->GetItem(1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), c.Width);
    EXPECT_EQ(picture->GetHeight(), c.Height);
  }
}

TEST_F(ClipboardTest, PasteRefusalsAndEvents) {
  Build("xy");
  Caret(0, 2);
  Clip() = {{CF_TEXT, std::string("T\0", 2)}};
  bool asked = false;
  editor->OnBeforePaste = [&](TObject* sender, bool& doPaste) {
    asked = sender == editor;
    doPaste = false;
  };
  editor->Paste();
  EXPECT_TRUE(asked);
  EXPECT_EQ(Doc(), "xy");
  editor->OnBeforePaste = nullptr;
  editor->SetReadOnly(true);
  editor->Paste();
  EXPECT_EQ(Doc(), "xy");
  TMessage m{EM_CANPASTE, 0, 0, 0};
  editor->Dispatch(m);
  EXPECT_EQ(m.Result, 0) << "read-only";
  editor->SetReadOnly(false);
  for (Word f : {Word(0), Word(CF_TEXT), Word(CF_BITMAP), CF_RAF}) {
    TMessage q{EM_CANPASTE, f, 0, 0};
    editor->Dispatch(q);
    EXPECT_EQ(q.Result, f == 0 || f == CF_TEXT ? 1 : 0) << f;
  }
  EXPECT_FALSE(SharedSettings().Pasting);
  editor->Perform(WM_PASTE);
  EXPECT_EQ(Doc(), "xTy");
}

// Cut deletes only what reached the clipboard.
// The formats a copy writes: Unicode text carries the text when both text formats are asked
// for; a block of table cells goes as the text the editor prepared and without the native format.
TEST_F(ClipboardTest, CopyWritesTheFormatsAsked) {
  const Integer text = kxoCopyText, unicode = kxoCopyUnicode, raf = kxoCopyRaf;
  const struct {
    const char* Name;
    Integer Options;
    bool CellBlock;
    std::vector<Word> Formats;
    const char* Text;  // the text read back
  } cases[] = {
      {"text only", text, false, {CF_TEXT}, "bc"},
      {"both text forms", text | unicode | raf, false, {CF_UNICODETEXT, CF_RAF}, "bc"},
      {"cell block", text | raf, true, {CF_TEXT}, "1\t2\t\r\n"},
      {"cell block, Unicode", unicode | raf, true, {CF_UNICODETEXT}, "1\t2\t\r\n"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("abcd");
    Select(0, 2, 0, 4);
    editor->Options = (editor->Options & ~(kxoCopyText | kxoCopyUnicode | kxoCopyRaf | kxoCopyRtf)) | c.Options;
    SharedSettings().CopyingCellBlock = c.CellBlock;
    SharedSettings().CopiedCellsText = u"1\t2\t\r\n";
    editor->TCusPageWeaverPare::CopyDef();  // the writer, with the block prepared as above
    SharedSettings().CopyingCellBlock = false;
    std::vector<Word> formats;
    for (auto& [f, bytes] : Clip()) formats.push_back(f);
    std::vector<Word> expected = c.Formats;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(formats, expected);
    const std::string read = Clip().count(CF_UNICODETEXT)
                                 ? WideToAnsi(Clipboard().GetAsWideText())
                                 : Clipboard().GetAsAnsiText();
    EXPECT_EQ(read, c.Text);
  }
}

TEST_F(ClipboardTest, CutDeletesOnlyAfterACopy) {
  Build("abcd");
  Select(0, 2, 0, 4);
  editor->Options &= ~(kxoCopyText | kxoCopyUnicode | kxoCopyRaf | kxoCopyRtf | kxoCopyPicture);
  editor->CutToClipboard();
  EXPECT_EQ(Doc(), "abcd") << "no format was asked for: nothing copied, nothing deleted";
  EXPECT_FALSE(beeps->empty());
  editor->Options |= kxoCopyUnicode;
  editor->Perform(WM_CUT);
  EXPECT_EQ(Doc(), "ad");
  EXPECT_EQ(Clip()[CF_UNICODETEXT], std::string("b\0c\0\0\0", 6));
  ExpectUndoRedo("abcd", "ad");
  Select(0, 1, 0, 2);
  editor->Perform(WM_CLEAR);
  EXPECT_EQ(Doc(), "d");
}

// A copy as RTF leaves the tables as they are (no border or spacing change, no undo record).
TEST_F(ClipboardTest, CopyAsRtfLeavesTheTablesAlone) {
  Build("a/b");
  Caret(1, 1);
  TInForm* table = TInForm::CreateSized(2, 2, V(), "Form0");
  SetOrdProp(*table, "CellBorderWidth", 3);
  SetOrdProp(*table, "CellHSpacing", 5);
  ASSERT_TRUE(editor->InsertItem("", table));
  V()->UndoList->Clear();
  editor->SetModified(false);
  editor->SelectAll();
  editor->CopyDef();
  ASSERT_TRUE(Clip().count(CF_RTF));
  EXPECT_NE(Clip()[CF_RTF].find("\\trowd"), std::string::npos);
  EXPECT_EQ(GetOrdProp(*table, "CellBorderWidth"), 3);
  EXPECT_EQ(GetOrdProp(*table, "CellHSpacing"), 5);
  EXPECT_EQ(V()->UndoList->Count(), 0);
  EXPECT_FALSE(editor->GetModified());
}

// A list whose numbering restarts, pasted from a Word RTF and copied again, keeps its numbers in
// the copy's RTF: pasted back into the program (the list styles it added the first time serve
// again) and read by LibreOffice, which reads no restarting override. A copy that begins at the
// restart numbers from the restart's start.
TEST_F(ClipboardTest, ARestartedListCopiedAsRtfKeepsItsNumbers) {
  const std::string word =
      "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}{\\*\\listtable{\\list\\listid5{\\listlevel\\levelnfc0\\levelstartat1"
      "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}}}{\\*\\listoverridetable"
      "{\\listoverride\\listid5\\listoverridecount0\\ls1}{\\listoverride\\listid5\\listoverridecount1"
      "{\\lfolevel\\listoverridestartat\\levelstartat4}\\ls2}}\\f0\\pard\\ls1 a\\par\\pard\\ls1 b\\par"
      "\\pard\\ls2 c\\par\\pard\\ls2 d\\par\\pard\\ls2 e\\par\\pard end\\par}";
  // The paragraphs as "number text", the empty ones left out; the item where "c" begins its paragraph.
  Integer restartAt = -1;
  auto lines = [&] {
    std::vector<std::string> out;
    bool open = false;
    for (Integer i = 0; i < V()->ItemCount(); ++i) {
      TCusDocElement* item = V()->GetItem(i);
      if (item->StartsParagraph() || !open) out.emplace_back();
      open = true;
      if (auto* marker = dynamic_cast<TFlager*>(item)) {
        out.back() += marker->MarkerText + " ";
        if (i + 1 < V()->ItemCount() && V()->IsTextItem(i + 1) && WideToUtf8(V()->GetItemTextW(i + 1)) == "c")
          restartAt = i;
      } else if (V()->IsTextItem(i)) {
        out.back() += WideToUtf8(V()->GetItemTextW(i));
      }
    }
    out.erase(std::remove(out.begin(), out.end(), std::string()), out.end());
    return out;
  };
  auto paste = [&](const std::string& rtf) {
    editor->ClearDocument();
    Clip() = {{CF_RTF, rtf}};
    editor->Paste();
    return lines();
  };
  const std::vector<std::string> shown = {"1. a", "2. b", "4. c", "5. d", "6. e", "end"};
  ASSERT_EQ(paste(word), shown);
  const Integer styles = V()->GetStyle()->kxListFormats.Count();
  editor->SelectAll();
  editor->CopyDef();
  const std::string whole = Clip()[CF_RTF];
  ASSERT_GE(restartAt, 0);
  editor->SetSelectionBounds(restartAt, 0, V()->ItemCount() - 1, 0);
  editor->CopyDef();
  const std::string part = Clip()[CF_RTF];
  EXPECT_EQ(paste(whole), shown) << whole;
  EXPECT_EQ(V()->GetStyle()->kxListFormats.Count(), styles);
  const std::vector<std::string> fromRestart = {"4. c", "5. d", "6. e"};
  std::vector<std::string> partShown = paste(part);
  partShown.erase(std::remove(partShown.begin(), partShown.end(), "end"), partShown.end());
  EXPECT_EQ(partShown, fromRestart) << part;
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: only our reader read the copies";
  test::TempDir dir;
  const std::vector<std::string> files = {dir / "whole.rtf", dir / "part.rtf"};
  test::WriteAll(files[0], whole);
  test::WriteAll(files[1], part);
  const auto readings = test::LibreOfficeReadings(dir, files);
  auto theirs = [&](const std::string& file) {
    std::vector<std::string> out;
    const auto reading = readings.find(file);
    if (reading == readings.end()) return out;
    for (const std::string& line : reading->second)
      if (line.find_first_not_of(' ') != std::string::npos) out.push_back(line.substr(line.find_first_not_of(' ')));
    out.erase(std::remove(out.begin(), out.end(), "end"), out.end());
    return out;
  };
  EXPECT_EQ(theirs(files[0]), std::vector<std::string>(shown.begin(), shown.end() - 1));
  EXPECT_EQ(theirs(files[1]), fromRestart);
}

// Pasted tables get fresh names counting on from the document's.
TEST_F(ClipboardTest, PastedTablesAreRenamed) {
  Build("a/b");
  Caret(1, 1);
  ASSERT_TRUE(editor->InsertItem("Form4", TInForm::CreateSized(2, 2, V(), "Form4")));
  editor->SelectAll();
  editor->CopyDef();
  Caret(0, 2);
  editor->Paste();
  std::vector<std::string> names;
  for (Integer i = 0; i < V()->ItemCount(); ++i)
    if (auto* t = dynamic_cast<TInForm*>(V()->GetItem(i))) {
      names.push_back(t->Hint);
      EXPECT_EQ(V()->GetItemText(i), t->Hint) << "the name is the hint";
      EXPECT_FALSE(t->JustPasted);
    }
  EXPECT_EQ(names, (std::vector<std::string>{"Form5", "Form4"}));
  EXPECT_EQ(editor->FindTableByName("Form5"), 0) << "the pasted table is found by its new name";
  EXPECT_EQ(editor->FindTableByName("Form4"), 1);
  EXPECT_FALSE(SharedSettings().TablePasted);
}

// The rows of the document's tables, a row a line, each cell's text and ",".
std::string TableRows(TkxCustomValue& doc) {
  std::string s;
  for (Integer i = 0; i < doc.ItemCount(); ++i) {
    auto* t = dynamic_cast<TInForm*>(doc.GetItem(i));
    if (!t) continue;
    s += "[" + std::string(t->HasNumberRow() ? "numbered" : "plain") + "]\n";
    for (Integer r = 0; r < t->RowCount(); ++r) {
      for (Integer c = 0; c < t->Rows->GetRow(r)->Count(); ++c)
        if (TInFormCell* cell = t->GetCell(r, c)) {
          for (Integer k = 0; k < cell->ItemCount(); ++k)
            if (cell->IsTextItem(k)) s += WideToAnsi(cell->GetItemTextW(k), 936);
          s += ",";
        }
      s += "\n";
    }
  }
  return s;
}

// A table pasted as RTF gets its number row, as an import gives it, and keeps every row of its
// own: our own clipboard RTF of a contract's table (which leaves the number row out, as printed)
// pastes back with the rows it had and its heading as row 1; another program's table keeps its
// first row whatever it says (a score table's "0 1 2", a one-cell table's "0"). Undo takes the
// pasted table out whole and Redo brings it back with its number row; the text writer then
// leaves out that row alone.
TEST_F(ClipboardTest, APastedRtfTableGetsItsNumberRowAndKeepsEveryRowOfItsOwn) {
  Build("a/b");
  Caret(0, 1);
  editor->InsertTable(TRowCount(3), TColCount(2), TRowHeight(20), TColWidth(60), "Form0");
  TInForm* ours = nullptr;
  for (Integer i = 0; i < V()->ItemCount() && !ours; ++i) ours = dynamic_cast<TInForm*>(V()->GetItem(i));
  ASSERT_TRUE(ours);
  editor->FreeInplaceEditor();
  const char* texts[2][2] = {{"Party", "Name"}, {"A", "B"}};
  for (Integer r = 1; r < 3; ++r)
    for (Integer c = 0; c < 2; ++c) {
      ours->GetCell(r, c)->Clear();
      ours->GetCell(r, c)->AddAnsiText(texts[r - 1][c], 0, TkxTag(), 0);
    }
  editor->Reformat();
  ASSERT_EQ(TableRows(*V()), "[numbered]\n0,1,\nParty,Name,\nA,B,\n");
  editor->SelectAll();
  editor->CopyDef();
  ASSERT_TRUE(Clip().count(CF_RTF));
  const std::string ourRtf = Clip()[CF_RTF];
  size_t rows = 0;
  for (size_t at = ourRtf.find("\\row}"); at != std::string::npos; at = ourRtf.find("\\row}", at + 1)) ++rows;
  EXPECT_EQ(rows, 2u) << "the copy holds the rows as printed";

  const std::string centred = "\\clvertalc\\cellx1000\\clvertalc\\cellx2000\\clvertalc\\cellx3000";
  const struct {
    const char* Name;
    std::string Rtf;
    const char* Rows;
    const char* Text;  // what the text writer writes of the table
  } cases[] = {
      {"our own table", ourRtf, "[numbered]\n0,1,\nParty,Name,\nA,B,\n", "Party\r\nName\r\nA\r\nB\r\n"},
      {"a score table",
       "{\\rtf1\\ansi\\trowd" + centred + "\\pard\\intbl 0\\cell 1\\cell 2\\cell\\row\\trowd" + centred +
           "\\pard\\intbl 9\\cell 8\\cell 7\\cell\\row\\pard end\\par}",
       "[numbered]\n0,1,2,\n0,1,2,\n9,8,7,\n", "0\r\n1\r\n2\r\n9\r\n8\r\n7\r\n"},
      {"a one-cell table", "{\\rtf1\\ansi\\trowd\\clvertalc\\cellx1000\\pard\\intbl 0\\cell\\row\\pard end\\par}",
       "[numbered]\n0,\n0,\n", "0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("xy");
    Caret(0, 2);
    V()->UndoList->Clear();
    Clip() = {{CF_RTF, c.Rtf}};
    editor->Paste();
    const std::string pasted = TableRows(*V());
    EXPECT_EQ(pasted, c.Rows);
    TMemoryStream text;
    ASSERT_TRUE(V()->SaveTextToStream("", text, 80, false, false, false, false));
    EXPECT_NE(text.Bytes().find(c.Text), std::string::npos) << text.Bytes();
    EXPECT_EQ(V()->UndoList->Count(), 1) << "the paste is one step";
    editor->Undo();
    EXPECT_EQ(TableRows(*V()), "");
    editor->Redo();
    EXPECT_EQ(TableRows(*V()), pasted);
    ExpectLayoutCurrent();
  }
}

// A contract stored by an earlier build with a table pasted without a number row (its heading
// as row 0) reads with a number row added and the heading as a row of its own, which
// the text writer writes; reading it marks nothing changed, and once stored again it reads back
// the same, with no second number row.
TEST_F(ClipboardTest, AStoredTableWithoutANumberRowGetsOneWhenReadAndKeepsItsHeading) {
  Build("xy");
  Caret(0, 2);
  Clip() = {{CF_RTF, "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\pard\\intbl Name\\cell Qty\\cell\\row"
                     "\\trowd\\cellx1000\\cellx2000\\pard\\intbl Pen\\cell 2\\cell\\row\\pard end\\par}"}};
  editor->Paste();
  TInForm* pasted = nullptr;
  for (Integer i = 0; i < V()->ItemCount() && !pasted; ++i) pasted = dynamic_cast<TInForm*>(V()->GetItem(i));
  ASSERT_TRUE(pasted);
  {
    // What an earlier build stored: the table as pasted, row 0 its heading.
    TTableDetached detached(*pasted);
    pasted->DeleteRowsAt(0, 1, false);
    pasted->NumberRow = false;
  }
  editor->Reformat();
  ASSERT_EQ(TableRows(*V()), "[plain]\nName,Qty,\nPen,2,\n");
  const std::string earlier = editor->SaveToString();

  const std::string numbered = "[numbered]\n0,1,\nName,Qty,\nPen,2,\n";
  editor->SetModified(false);
  editor->LoadFromString(earlier);
  EXPECT_EQ(TableRows(*V()), numbered);
  EXPECT_FALSE(editor->GetModified());
  TMemoryStream text;
  ASSERT_TRUE(V()->SaveTextToStream("", text, 80, false, false, false, false));
  EXPECT_NE(text.Bytes().find("Name\r\nQty\r\nPen\r\n2\r\n"), std::string::npos) << text.Bytes();

  editor->LoadFromString(editor->SaveToString());
  EXPECT_EQ(TableRows(*V()), numbered);
}

// RTF from the clipboard takes the pictures embedded in it and reads no file named by a field,
// also with a base folder from "HURL".
TEST_F(ClipboardTest, PastedRtfReadsNoLocalFiles) {
  const std::string dir = std::string(KX_TEST_DATA) + "/rtf/";
  const std::string rtf = "{\\rtf1\\ansi A{\\field{\\*\\fldinst INCLUDEPICTURE \"" + dir +
                          "dot.bmp\"}{\\fldrslt r}}{\\field{\\*\\fldinst INCLUDEPICTURE dot.bmp}{\\fldrslt s}}B\\par}";
  Build("xy");
  Caret(0, 2);
  Clip() = {{CF_RTF, rtf}, {RegisterClipboardFormat("HURL"), "Version:1.0\r\nSourceURL:file://" + dir + "page.html\r\n"}};
  std::string folder;
  editor->GetPasteBaseFolder(folder);
  std::string expected = dir;
  std::replace(expected.begin(), expected.end(), '/', '\\');
  EXPECT_EQ(folder, expected);
  editor->Paste();
  EXPECT_EQ(Doc().find("[pic]"), std::string::npos) << Doc();
  // The same RTF as a file of the user's reads the picture beside it.
  Build("xy");
  test::TempDir own;
  WriteFileAtomic(own / "dot.bmp", ReadFileBytes(dir + "dot.bmp"));
  WriteFileAtomic(own / "doc.rtf", rtf);
  ASSERT_TRUE(editor->LoadRTFFromFile(own / "doc.rtf"));
  editor->FormatTail();
  EXPECT_NE(Doc().find("[pic]"), std::string::npos) << Doc();
  // Embedded pictures come in.
  const std::string embedded = ReadFileBytes(dir + "pictures.rtf");
  Build("xy");
  Caret(0, 2);
  Clip() = {{CF_RTF, embedded}};
  editor->Paste();
  EXPECT_NE(Doc().find("[pic]"), std::string::npos) << Doc();
}

TEST_F(ClipboardTest, BaseFolderOfABrowserPage) {
  const Word hurl = RegisterClipboardFormat("HURL");
  const struct {
    std::string Data;
    const char* Folder;
  } cases[] = {
      {"SourceURL:http://host/a/b/page.html\r\nmore", "http://host/a/b/"},
      {"SourceURL:file:///合同/\xF0\xA0\x80\x80\xC4\x8C/p.html", "\\合同\\\xF0\xA0\x80\x80\xC4\x8C\\"},
      {std::string("SourceURL:FILE:///c/d.htm\0x", 27), "\\c\\"},
      {"SourceURL:", ""},
      {"nothing here", ""},
  };
  for (auto& c : cases) {
    Clip() = {{hurl, c.Data}};
    std::string folder;
    editor->GetPasteBaseFolder(folder);
    EXPECT_EQ(folder, c.Folder) << c.Data;
  }
}

// Drag and drop ---------------------------------------------------------------------------------

class DropTest : public ClipboardTest {
 public:
  // The client point of an item position: where the caret stands there.
  TPoint PointOf(Integer item, Integer offset) {
    Caret(item, offset);
    const TCharXY& stop = V()->CaretStops[size_t(V()->CurStop)];
    const TCanvasLine* l = V()->Lines[stop.LineNo];
    return TPoint{stop.X - V()->GetHScrollPos(), l->Top + l->Height / 2 - V()->GetVScrollPos()};
  }
  Integer Drop(const TDataObject& data, TPoint at, Cardinal keys = 0,
               Integer allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE) {
    return ScriptDrop(*editor, data, keys, {TPoint{1, 1}, at}, allowed);
  }
  // Adds style 5 (text after which nothing may be inserted at the document's end) and returns
  // the drag data of a selection holding a table: "ab", the table, "cd".
  TDataObject TableWithTailStyle() {
    TFontEx* tail = sheet->kxTextFormats.Add();
    tail->Assign(sheet->kxTextFormats.GetItem(0));
    tail->Protection = doInsTail;
    Build("ab/cd");
    InsertTableItem(1);
    Select(0, 1, 2, 3);
    Integer effects = 0;
    const TDataObject copied = *V()->GetDragSource(effects);
    V()->ReleaseDragSource(false);
    return copied;
  }
  // Drops Data at (Item, Offset) of a document built as Doc and checks the outcome: After ("": the
  // document as it was, nothing dropped) and whether the refusal of tables was said (Reasons are
  // the ones said during the drop; a drop read only in part says so instead).
  void ExpectTableDrop(const TDataObject& data, const char* doc, Integer item, Integer offset,
                       const char* after, bool said, std::vector<std::string>& reasons,
                       bool readInPart = false) {
    Build(doc);
    reasons.clear();
    const Integer effect = Drop(data, PointOf(item, offset), 0, DROPEFFECT_COPY);
    // RTF's text keeps its look in a style of its own: the items are compared.
    std::string now = Doc();
    for (const char* mark : {"|", "{3}"})
      for (size_t at; (at = now.find(mark)) != std::string::npos;) now.erase(at, std::strlen(mark));
    const bool refused = !*after;
    EXPECT_EQ(now, refused ? doc : after);
    EXPECT_EQ(effect, refused ? DROPEFFECT_NONE : DROPEFFECT_COPY);
    EXPECT_EQ(reasons, said         ? std::vector<std::string>{"can not drop the form here"}
                       : readInPart ? std::vector<std::string>{"the pasted data was read in part"}
                                    : std::vector<std::string>{});
    EXPECT_EQ(V()->UndoList->Count(), refused ? 0 : 1);
    ExpectLayoutCurrent();
  }
};

TEST_F(DropTest, DroppedTextIsInsertedAndSelected) {
  Build("abcd");
  TDataObject data;
  data.Data[CF_TEXT] = std::string("XY\0", 3);
  const Integer effect = Drop(data, PointOf(0, 3));
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(Doc(), "abXYcd");
  Integer si, so, ei, eo;
  V()->GetSelectionBounds(si, so, ei, eo, true);
  EXPECT_EQ(std::vector<Integer>({si, so, ei, eo}), (std::vector<Integer>{0, 3, 0, 5}));
  EXPECT_EQ(V()->UndoList->Count(), 1);
  EXPECT_FALSE(V()->DropCaret) << "the drop caret ends with the drop";
  ExpectUndoRedo("abcd", "abXYcd");
}

// Text from outside keeps every letter whatever the caret's style, on each path it comes by:
// pasted (offered with a charset, as the platform offers text: UTF-16 and the ANSI form made of
// it, "#" where GBK has no character), dropped, committed by the input method, or inserted from a
// UTF-8 file. What the style's code page holds goes into that style; other text into the style
// like it in the document's code page when that holds it, else into a Unicode style that looks
// the same.
TEST_F(DropTest, TextFromOutsideKeepsEveryLetter) {
  // Style 5: an 8-bit style of a Western character set (code page 1252), as a Word file's font
  // makes it.
  TFontEx* western = sheet->kxTextFormats.Add();
  western->Assign(sheet->kxTextFormats.GetItem(0));
  western->FontName = "Arial";
  western->Charset = 0;
  enum class TGoesTo { TheStyle, TheDocumentsCharset, AUnicodeStyle };
  const struct {
    const char* Name;
    std::u16string Text;
    Integer Style;
    TGoesTo GoesTo;
  } cases[] = {
      {"German into GBK", u"Müller & Söhne GmbH, Königstraße 5 – «Büro»", 0, TGoesTo::AUnicodeStyle},
      {"French into GBK", u"« net », Ça, naïve façade, cœur", 0, TGoesTo::AUnicodeStyle},
      {"Cyrillic into GBK", u"Договор аренды", 0, TGoesTo::TheStyle},
      {"Japanese into GBK", u"賃貸借契約書 こんにちは", 0, TGoesTo::TheStyle},
      {"Korean into GBK", u"임대차 계약서", 0, TGoesTo::AUnicodeStyle},
      {"emoji into GBK", u"签约愉快 🎉👍", 0, TGoesTo::AUnicodeStyle},
      {"GBK-only into Western", u"房屋租赁合同", 5, TGoesTo::TheDocumentsCharset},
      {"Western into Western", u"Grüße, café", 5, TGoesTo::TheStyle},
      {"Chinese and ß into Western", u"房屋 Straße", 5, TGoesTo::AUnicodeStyle},
  };
  test::TempDir dir;
  const std::vector<std::pair<const char*, std::function<void(const std::u16string&)>>> paths = {
      {"paste", [&](const std::u16string& text) {
         Clip() = {{CF_UNICODETEXT, UnicodeBytes(text)}, {CF_TEXT, WideToAnsi(text) + '\0'}};
         editor->Paste();
       }},
      {"drop", [&](const std::u16string& text) {
         TDataObject data;
         data.Data = {{CF_UNICODETEXT, UnicodeBytes(text)}, {CF_TEXT, WideToAnsi(text) + '\0'}};
         Drop(data, PointOf(0, 2));
       }},
      {"input method", [&](const std::u16string& text) {
         editor->ImeStartComposition();
         editor->ImeComposition(WideString(), text);
         editor->ImeEndComposition();
       }},
      {"text file", [&](const std::u16string& text) {
         WriteFileAtomic(dir / "in.txt", WideToUtf8(text));
         EXPECT_TRUE(editor->InsertTextFile(dir / "in.txt"));
       }},
  };
  for (const auto& c : cases)
    for (const auto& [path, insert] : paths) {
      SCOPED_TRACE(std::string(c.Name) + ", " + path);
      Build("{" + std::to_string(c.Style) + "}xy");
      Caret(0, 2);
      insert(c.Text);
      std::u16string text;
      for (Integer i = 0; i < editor->GetItemCount(); ++i) text += V()->GetItemTextW(i);
      EXPECT_EQ(text, u"x" + c.Text + u"y");
      if (c.GoesTo == TGoesTo::TheStyle) {
        ASSERT_EQ(editor->GetItemCount(), 1);
        EXPECT_EQ(V()->GetItemStyle(0), c.Style);
        continue;
      }
      ASSERT_EQ(editor->GetItemCount(), 3);
      const TFontEx* style = sheet->kxTextFormats.GetItem(V()->GetItemStyle(1));
      const TFontEx* caret = sheet->kxTextFormats.GetItem(c.Style);
      if (c.GoesTo == TGoesTo::AUnicodeStyle) {
        EXPECT_TRUE(style->Unicode);
        EXPECT_TRUE(style->IsEqualIgnoring(caret, tiA3)) << "looks as the caret's style";
      } else {
        EXPECT_FALSE(style->Unicode);
        EXPECT_EQ(style->Charset, GB2312_CHARSET);
        EXPECT_TRUE(style->IsEqualIgnoring(caret, tiA2)) << "looks as the caret's style";
      }
    }
  // Each look was added once, and found again afterwards.
  EXPECT_EQ(sheet->kxTextFormats.Count(), 8);
}

// A control or a non-character is no letter of a document: text from outside comes in without
// them on each path it comes by, as the same text without them does (tab and FF keep their
// meaning): pasted as UTF-16 and its ANSI form or as ANSI alone, dropped, committed by the input
// method, or inserted from a text file, whose import says how many it dropped.
TEST_F(DropTest, TextFromOutsideComesInWithoutControlsOrNonCharacters) {
  const std::u16string clean = u"违约金 100元\t甲方乙方\x0C第二页";
  const std::u16string dirty = u"违约金\x01 100元\x07\t甲方\uFFFF乙方\uFDD0\x0C第二页\x1F\U0001FFFE";
  // What an 8-bit form can hold: the C0 controls.
  const std::u16string dirtyAnsi = u"违约金\x01 100元\x07\t甲方乙方\x1B\x0C第二页\x1F";
  test::TempDir dir;
  const struct {
    const char* Name;
    bool Ansi;
    std::function<void(const std::u16string&)> Insert;
  } paths[] = {
      {"paste", false, [&](const std::u16string& text) {
         Clip() = {{CF_UNICODETEXT, UnicodeBytes(text)}, {CF_TEXT, WideToAnsi(text) + '\0'}};
         editor->Paste();
       }},
      {"ANSI paste", true, [&](const std::u16string& text) {
         Clip() = {{CF_TEXT, WideToAnsi(text) + '\0'}};
         editor->Paste();
       }},
      {"drop", false, [&](const std::u16string& text) {
         TDataObject data;
         data.Data = {{CF_UNICODETEXT, UnicodeBytes(text)}, {CF_TEXT, WideToAnsi(text) + '\0'}};
         Drop(data, PointOf(0, 2));
       }},
      {"ANSI drop", true, [&](const std::u16string& text) {
         TDataObject data;
         data.Data = {{CF_TEXT, WideToAnsi(text) + '\0'}};
         Drop(data, PointOf(0, 2));
       }},
      {"input method", false, [&](const std::u16string& text) {
         editor->ImeStartComposition();
         editor->ImeComposition(WideString(), text);
         editor->ImeEndComposition();
       }},
      {"UTF-8 file", false, [&](const std::u16string& text) {
         WriteFileAtomic(dir / "in.txt", WideToUtf8(text));
         EXPECT_TRUE(editor->InsertTextFile(dir / "in.txt"));
       }},
      {"GBK file", true, [&](const std::u16string& text) {
         WriteFileAtomic(dir / "in.txt", WideToAnsi(text, 936));
         EXPECT_TRUE(editor->InsertTextFile(dir / "in.txt"));
       }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.Name);
    Build("xy");
    Caret(0, 2);
    path.Insert(clean);
    const std::string want = Doc();
    EXPECT_NE(want.find("乙方"), std::string::npos) << want;
    EXPECT_EQ(editor->LastImportNotice, "");
    Build("xy");
    Caret(0, 2);
    path.Insert(path.Ansi ? dirtyAnsi : dirty);
    EXPECT_EQ(Doc(), want);
    if (std::string(path.Name).find("file") != std::string::npos) {
      EXPECT_EQ(editor->LastImportNotice, path.Ansi ? "文件按 GBK 编码读入, 其中 4 个控制字符或非字符没有读入"
                                                    : "文件按 UTF-8 编码读入, 其中 6 个控制字符或非字符没有读入");
    }
  }
}

// A picture file dropped from the desktop that is wider than the page's text comes in shown as
// wide as the text, its proportions and its pixels kept, as the insert command brings it.
TEST_F(DropTest, ADroppedPictureFileWiderThanThePageComesInScaledToIt) {
  editor->DropFormats |= 0x100;  // files
  editor->UpdatePageGeometry(true);
  const TSize room = editor->PictureRoom();
  test::TempDir dir;
  WriteFileAtomic(dir / "wide.bmp", [] {
    TBitmap wide(1600, 1200);
    TMemoryStream out;
    wide.SaveToStream(out);
    return out.Bytes();
  }());
  Build("ab");
  TDataObject data;
  data.Files = {dir / "wide.bmp"};
  Drop(data, PointOf(0, 2));
  ASSERT_EQ(V()->ItemCount(), 3);
  auto* pic = dynamic_cast<TKxPictureEle*>(V()->GetItem(1));
  ASSERT_NE(pic, nullptr);
  EXPECT_EQ(pic->GetPicture()->GetWidth(), 1600);
  EXPECT_EQ(pic->GetBoxWidth(), room.cx);
  EXPECT_EQ(pic->GetHeight(), 1200 * pic->GetWidth() / 1600);
}

// Each format the drop reads, damaged: it reads as absent, and the next format offered is
// taken.
TEST_F(DropTest, DamagedDropFormatsAreSkipped) {
  editor->DropFormats = 0x17F | 0x100;
  const std::string text = std::string("T\0", 2);
  const Word url = RegisterClipboardFormat("URL");
  const Word fgd = RegisterClipboardFormat("FileGroupDescriptor");
  std::string descriptor = Le32(1) + std::string(72, '\0') + "caption.url" + std::string(249, '\0');
  const struct {
    const char* Name;
    std::map<Word, std::string> Data;
    const char* After;
  } cases[] = {
      {"native block", {{CF_RAF, Le32(Integer(NativeOf("N").size())) + NativeOf("N")}}, "aNb"},
      {"native block shorter than its length", {{CF_RAF, Le32(1000) + "x"}, {CF_TEXT, text}}, "aTb"},
      {"native block of 3 bytes", {{CF_RAF, "abc"}, {CF_TEXT, text}}, "aTb"},
      {"native block, negative length", {{CF_RAF, Le32(-1) + "xxxx"}, {CF_TEXT, text}}, "aTb"},
      {"URL", {{url, std::string("http://h/\0", 10)}}, "ahttp://h/b"},
      {"URL with a short descriptor", {{url, std::string("http://h/\0", 10)}, {fgd, Le32(1) + "ab"}}, "ahttp://h/b"},
      {"URL with a descriptor without items", {{url, "http://h/"}, {fgd, Le32(0) + descriptor.substr(4)}}, "ahttp://h/b"},
      {"empty URL", {{url, std::string("\0", 1)}, {CF_TEXT, text}}, "aTb"},
      {"RTF with a picture longer than its data", {{CF_RTF, "{\\rtf1{\\pict\\pngblip\\bin99999 x}}"}, {CF_TEXT, text}}, "aTb"},
      {"bitmap with masks past the data", {{CF_DIB, Dib().substr(0, 16) + Le32(3) + Dib().substr(20, 20)}, {CF_TEXT, text}}, "aTb"},
      {"bitmap with too many colours", {{CF_DIB, Dib().substr(0, 14) + std::string("\x08\0", 2) + Dib().substr(16, 16) + Le32(300) + Dib().substr(36)}, {CF_TEXT, text}}, "aTb"},
      {"bitmap whose rows reach past the data", {{CF_DIB, Dib().substr(0, 4) + Le32(1000) + Dib().substr(8)}, {CF_TEXT, text}}, "aTb"},
      {"bitmap with an unknown header", {{CF_DIB, Le32(39) + Dib().substr(4)}, {CF_TEXT, text}}, "aTb"},
      {"file list with names out of the block", {{CF_HDROP, Le32(400) + std::string(16, '\0')}, {CF_TEXT, text}}, "aTb"},
      {"file list without names", {{CF_HDROP, Le32(20) + std::string(16, '\0')}, {CF_TEXT, text}}, "aTb"},
      {"file list of a missing file", {{CF_HDROP, Le32(20) + std::string(16, '\0') + std::string("/nonexistent.txt\0\0", 18)}}, "ab"},
      {"enhanced metafile that is none", {{CF_ENHMETAFILE, "junk"}, {CF_TEXT, text}}, "aTb"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build("ab");
    TDataObject data;
    data.Data = c.Data;
    Drop(data, PointOf(0, 2));
    std::string doc = Doc();
    for (size_t p; (p = doc.find('|')) != std::string::npos;) doc.erase(p, 1);
    EXPECT_EQ(doc, c.After);
    ExpectLayoutCurrent();
  }
  // A URL named by its descriptor: the caption less its extension.
  editor->OnAssignItemLink = [](TObject*, const WideString& target, const WideString& rest,
                                Integer& kind, TkxTag&, Integer& style) {
    EXPECT_EQ(target, u"http://h/");
    EXPECT_EQ(rest, u"caption");
    EXPECT_EQ(kind, 4);
    style = 1;
  };
  Build("ab");
  TDataObject data;
  data.Data = {{url, std::string("http://h/\0", 10)}, {fgd, descriptor}};
  Drop(data, PointOf(0, 2));
  EXPECT_EQ(Doc(), "a|{1}caption|b");
}

TEST_F(DropTest, DroppedFilesGoInByKind) {
  editor->DropFormats |= 0x100;
  const std::string dir = std::string(KX_BINARY_DIR) + "/kx-drop-test/";
  ForceDirectories(dir);
  // A dropped text file in UTF-8 (the usual form here) is read as UTF-8.
  WriteFileAtomic(dir + "note.txt", std::string_view("NOTE\xE7\x94\xB2"));
  TDataObject data;
  data.Files = {dir + "note.txt", std::string(KX_TEST_DATA) + "/rtf/dot.bmp", dir + "other.xyz"};
  Build("ab");
  bool asked = false;
  editor->OnDropFiles = [&](TObject*, const std::vector<std::string>& files, bool& doDefault, bool&) {
    asked = files.size() == 3;
    doDefault = true;
  };
  EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_COPY);
  EXPECT_TRUE(asked);
  std::string doc = Doc();
  std::u16string text;
  for (Integer i = 0; i < editor->GetItemCount(); ++i) text += V()->GetItemTextW(i);
  EXPECT_NE(text.find(u"NOTE甲"), std::u16string::npos) << doc;
  EXPECT_NE(doc.find("[pic]"), std::string::npos) << doc;
  DeleteFile(dir + "note.txt");
  // A dropped document: native content goes in; RTF goes in without the picture files that its
  // fields name (the picture lies beside it); a ".doc" file is ignored.
  editor->OnDropFiles = nullptr;
  WriteFileAtomic(dir + "n.raf", NativeOf("N"));
  WriteFileAtomic(dir + "dot.bmp", ReadFileBytes(std::string(KX_TEST_DATA) + "/rtf/dot.bmp"));
  WriteFileAtomic(dir + "doc.rtf",
                  std::string_view("{\\rtf1\\ansi R{\\field{\\*\\fldinst INCLUDEPICTURE dot.bmp}{\\fldrslt s}}\\par}"));
  WriteFileAtomic(dir + "x.doc", std::string_view("{\\rtf1\\ansi D\\par}"));
  const struct {
    const char* File;
    Integer Effect;
    const char* After;
  } cases[] = {{"n.raf", DROPEFFECT_COPY, "aNb"}, {"doc.rtf", DROPEFFECT_COPY, "aRsb"}, {"x.doc", DROPEFFECT_NONE, "ab"}};
  for (auto& c : cases) {
    SCOPED_TRACE(c.File);
    Build("ab");
    data.Files = {dir + c.File};
    EXPECT_EQ(Drop(data, PointOf(0, 2)), c.Effect);
    doc = Doc();
    // The RTF's text keeps its look (a style of its own): the text is compared.
    for (const char* mark : {"|", "/", "<3>", "{3}", "{5}"})
      for (size_t p; (p = doc.find(mark)) != std::string::npos;) doc.erase(p, std::strlen(mark));
    EXPECT_EQ(doc, c.After);
  }
}

// A dropped native file read only in part (a text style setting the reader does not know) comes
// in with what could be read and reports what was lost, once; one read whole reports nothing.
TEST_F(DropTest, ADroppedNativeFileReadInPartReportsItsLosses) {
  editor->DropFormats |= 0x100;
  test::TempDir dir;
  const std::string sound = NativeOf("N");
  std::string damaged = sound;
  const size_t at = damaged.find("\x0a" "FontHeight");
  ASSERT_NE(at, std::string::npos);
  damaged[at + 10] = 'X';
  WriteFileAtomic(dir / "sound.raf", sound);
  WriteFileAtomic(dir / "damaged.raf", damaged);
  std::vector<Word> reports;
  editor->OnReadLosses = [&](TCusPageWeaver*, Word warnings, const std::string&) { reports.push_back(warnings); };
  for (const auto& [file, said] : {std::pair<const char*, std::vector<Word>>{"sound.raf", {}},
                                   {"damaged.raf", {Word(kxrwUnknownStyleProperty)}}}) {
    SCOPED_TRACE(file);
    Build("ab");
    reports.clear();
    TDataObject data;
    data.Files = {dir / file};
    EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_COPY);
    EXPECT_EQ(Doc(), "aNb");
    EXPECT_EQ(reports, said);
  }
}

// A dropped text file that could not be read whole says which code page it took, as its import
// does; one read whole, or a file of another kind, says nothing.
TEST_F(DropTest, ADroppedTextWithUnconvertiblePairsSaysItsCodePage) {
  editor->DropFormats |= 0x100;
  test::TempDir dir;
  const std::string lease = WideToAnsi(Utf8ToWide("第一條 租賃標的位於臺北市信義區松仁路100號5樓。"), CP_BIG5);
  WriteFileAtomic(dir / "bad.txt", lease + "\xA3\xC0]");
  WriteFileAtomic(dir / "hk.txt", lease + "\xCA\x5C\x92\x5D\x9D\xEF");  // 佢哋嘅
  WriteFileAtomic(dir / "n.raf", NativeOf("N"));
  const struct {
    const char* File;
    const char* Inserted;  // what the drop adds to "ab", read whole
    std::vector<std::string> Said;
  } cases[] = {
      {"bad.txt", "第一條 租賃標的位於臺北市信義區松仁路100號5樓。#]",
       {"导入 bad.txt: 文件按 Big5 编码读入, 其中 1 个字符不能识别, 显示为 \"#\""}},
      {"hk.txt", "第一條 租賃標的位於臺北市信義區松仁路100號5樓。佢哋嘅", {}},
      {"n.raf", "N", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.File);
    Build("ab");
    services->Dialogs.Calls.clear();
    TDataObject data;
    data.Files = {dir / c.File};
    EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_COPY);
    std::u16string text;
    for (Integer i = 0; i < editor->GetItemCount(); ++i) text += V()->GetItemTextW(i);
    EXPECT_EQ(WideToUtf8(text), "a" + std::string(c.Inserted) + "b");
    std::vector<std::string> said;
    for (const auto& call : services->Dialogs.Calls) {
      EXPECT_EQ(call.Kind, "MessageBox");
      EXPECT_EQ(call.Caption, "信息");
      said.push_back(call.Text);
    }
    EXPECT_EQ(said, c.Said);
  }
}

// A table dropped as RTF, as data or as a file, gets its number row as a pasted one does, and
// keeps its first row of "0 1 2".
TEST_F(DropTest, ADroppedRtfTableGetsItsNumberRow) {
  editor->DropFormats |= 0x02 | 0x100;
  const std::string rtf =
      "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl 0\\cell 1\\cell 2\\cell\\row"
      "\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl 9\\cell 8\\cell 7\\cell\\row\\pard end\\par}";
  test::TempDir dir;
  WriteFileAtomic(dir / "score.rtf", rtf);
  for (bool file : {false, true}) {
    SCOPED_TRACE(file ? "a file" : "data");
    Build("ab");
    TDataObject data;
    if (file)
      data.Files = {dir / "score.rtf"};
    else
      data.Data[CF_RTF] = rtf;
    EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_COPY);
    EXPECT_EQ(TableRows(*V()), "[numbered]\n0,1,2,\n0,1,2,\n9,8,7,\n");
  }
}

// A drag inside one editor moves the text in one undo step; with Ctrl it copies; a drop inside
// the dragged selection only places the caret.
TEST_F(DropTest, DragInsideTheEditorMovesOrCopies) {
  const struct {
    const char* Name;
    Integer Si, So, Ei, Eo;  // the dragged selection
    Integer Item, Offset;    // the drop position
    Cardinal Keys;
    const char* After;
  } cases[] = {
      {"move forward", 0, 1, 0, 3, 0, 6, 0, "cdeabfg"},
      {"move backward", 0, 5, 0, 7, 0, 2, 0, "aefbcdg"},
      {"copy with Ctrl", 0, 1, 0, 3, 0, 6, MK_CONTROL, "abcdeabfg"},
      {"into the selection", 0, 1, 0, 5, 0, 3, 0, "abcdefg"},
      {"move to the next paragraph", 0, 1, 0, 3, 1, 2, 0, "cdefg/xaby"},
      {"move to the end of a list paragraph", 0, 1, 0, 3, 2, 3, 0, "cdefg/[L1.0]|xyab"},
      // The text after a Unicode item up to an empty line before a tab, dropped at its own end:
      // the text it joined lay inside the source, which the move then took with it.
      {"move onto the end of its own line", 0, 3, 2, 1, 3, 0, 0, "{3}ab|xy\\|[tab]"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Build(c.Item == 3 ? "{3}ab|xy\\|[tab]" : c.Item == 2 ? "abcdefg/[L1.0]|xy" : c.Item == 1 ? "abcdefg/xy" : "abcdefg");
    const std::string before = Doc();
    const TPoint at = PointOf(c.Item, c.Offset);
    Select(c.Si, c.So, c.Ei, c.Eo);
    Integer effects = 0;
    const TDataObject* data = V()->GetDragSource(effects);
    ASSERT_TRUE(data);
    EXPECT_EQ(effects, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    V()->State |= kxdsDragMayDelete;
    const Integer effect = Drop(*data, at, c.Keys, effects);
    V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
    V()->State &= ~Cardinal(kxdsDragMayDelete);
    EXPECT_EQ(Doc(), c.After);
    ExpectLayoutCurrent();
    if (std::string(c.After) != before) {
      EXPECT_EQ(V()->UndoList->Count(), 1) << "one step holds the deletion and the insertion";
      ExpectUndoRedo(before, c.After);
    }
  }
}

// A Chinese character moved further into its own item: the moved text is selected afterwards,
// between characters (a Delete then takes it whole).
TEST_F(DropTest, AMovedChineseCharacterIsSelectedWhole) {
  Build("的信a1用|x　，/诚");
  const TPoint at = PointOf(0, 6);
  Select(0, 1, 0, 3);
  Integer effects = 0;
  const TDataObject* data = V()->GetDragSource(effects);
  ASSERT_TRUE(data);
  V()->State |= kxdsDragMayDelete;
  const Integer effect = Drop(*data, at, 0, effects);
  V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
  V()->State &= ~Cardinal(kxdsDragMayDelete);
  EXPECT_EQ(Doc(), "信a的1用x　，/诚");
  Integer si = 0, so = 0, ei = 0, eo = 0;
  V()->GetSelectionBounds(si, so, ei, eo, true);
  for (const auto& [item, offset] : {std::pair{si, so}, std::pair{ei, eo}})
    EXPECT_TRUE(IsAnsiCharStart(V()->GetItemText(item), size_t(offset - 1))) << item << "," << offset;
  Key(VK_DELETE);
  EXPECT_EQ(Doc(), "信a1用x　，/诚");
  ExpectLayoutCurrent();
}

// A move whose data does not come in (its native block damaged on the way) loses nothing: the
// dragged text stays where it was, with nothing left to undo.
TEST_F(DropTest, AMoveWhoseDataDoesNotComeInKeepsTheSource) {
  for (const Integer to : {6, 1}) {  // after the dragged text, and before it
  SCOPED_TRACE(to);
  Build("abcdefg");
  const TPoint at = PointOf(0, to);
  Select(0, to == 6 ? 1 : 3, 0, to == 6 ? 3 : 5);
  Integer effects = 0;
  const TDataObject* data = V()->GetDragSource(effects);
  ASSERT_TRUE(data);
  TDataObject damaged = *data;
  damaged.Data[CF_RAF] = std::string("\x05\0\0\0RAF??", 9);
  V()->State |= kxdsDragMayDelete;
  const Integer effect = Drop(damaged, at, 0, effects);
  V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
  V()->State &= ~Cardinal(kxdsDragMayDelete);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(Doc(), "abcdefg");
  EXPECT_EQ(V()->UndoList->Count(), 0);
  ExpectLayoutCurrent();
  }
  // The paragraph end before a table, dragged: its deletion takes nothing (a table joins no
  // paragraph), so the move has no step to give back, and the typing before it stays.
  Build("ab/cd");
  InsertTableItem(1);
  Caret(0, 3);
  editor->DeliverMessage(WM_CHAR, 'x', 0);
  const TPoint at = PointOf(0, 1);
  Select(0, 4, 1, 0);
  Integer effects = 0;
  TDataObject damaged = *V()->GetDragSource(effects);
  damaged.Data[CF_RAF] = std::string("\x05\0\0\0RAF??", 9);
  EXPECT_EQ(Drop(damaged, at, 0, effects), DROPEFFECT_NONE);
  V()->ReleaseDragSource(false);
  EXPECT_EQ(Doc(), "abx/[-60]/cd");
  EXPECT_EQ(V()->UndoList->Count(), 1);
  ExpectLayoutCurrent();
}

// A selection from right after a table up to after a list marker holds the marker alone: dropped
// where no marker may stand (from another editor: every format is offered), before a tab or a
// picture that begins its paragraph, it brings nothing, never the marker's number as letters
// from the text offered beside it.
TEST_F(DropTest, AMarkerDroppedWithoutItsTextDropsNoNumberAsLetters) {
  for (const char* doc : {"ab/[L0.0]|[tab]|cd", "ab/[L1.0]|[pic]|cd"}) {
    SCOPED_TRACE(doc);
    Build(doc);
    InsertTableItem(1);
    Select(1, 1, 2, 1);
    Integer effects = 0;
    const TDataObject data = *V()->GetDragSource(effects);
    V()->ReleaseDragSource(false);
    const std::string before = Doc();
    beeps->clear();
    EXPECT_EQ(Drop(data, PointOf(V()->ItemCount() - 1, 2), 0, DROPEFFECT_COPY), DROPEFFECT_NONE);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(V()->UndoList->Count(), 0);
    EXPECT_EQ(beeps->size(), 1u);
  }
}

// Dropped tables that cannot go in at the drop position are not dropped as the loose lines of
// their cells' texts, as the paste refuses them: nothing comes in, the person is told why, and a
// move leaves its source where it was. The same data drops its table where it can go in, and a
// table read before its data broke off counts as dropped, its text not added a second time (the
// person is told that the data was read only in part).
TEST_F(DropTest, DroppedTablesThatCannotGoInAreRefusedAndSaid) {
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject* sender, const AnsiString& reason) {
    EXPECT_EQ(sender, editor);
    reasons.push_back(reason);
  };
  editor->DropFormats |= 0x02;  // RTF too
  const TDataObject copied = TableWithTailStyle();
  Integer effects = 0;
  ASSERT_TRUE(copied.HasFormat(CF_RAF) && copied.HasFormat(CF_RTF) && copied.HasFormat(CF_TEXT));
  std::string broken = copied.Data.at(CF_RTF);
  broken.insert(broken.rfind('}'), "{\\pict\\pngblip\\bin99999 x}");
  const std::map<Word, std::string> raf = {{CF_RAF, copied.Data.at(CF_RAF)}, {CF_TEXT, copied.Data.at(CF_TEXT)}},
                                     rtf = {{CF_RTF, copied.Data.at(CF_RTF)}, {CF_UNICODETEXT, copied.Data.at(CF_UNICODETEXT)}};
  const struct {
    const char* Name;
    std::map<Word, std::string> Data;
    const char* Doc;
    Integer Item, Offset;
    const char* After;  // "": as before
  } cases[] = {
      {"native block, every format", copied.Data, "ab/{5}", 1, 1, ""},
      {"native block and text", raf, "ab/{5}", 1, 1, ""},
      {"RTF and text", rtf, "ab/{5}", 1, 1, ""},
      {"native block and text where it goes in", raf, "xy", 0, 2, "xab/[-60]/cdy"},
      {"RTF and text where it goes in", rtf, "xy", 0, 2, "xab/[-60]/cdy"},
      {"RTF broken off after the table, and text", {{CF_RTF, broken}, {CF_TEXT, copied.Data.at(CF_TEXT)}}, "xy", 0, 2, "xab/[-60]/y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDataObject data;
    data.Data = c.Data;
    ExpectTableDrop(data, c.Doc, c.Item, c.Offset, c.After, !*c.After, reasons,
                    std::string(c.Name).find("broken off") != std::string::npos);
  }
  // The contract's own table moved to where it cannot go in: the source stays whole, before the
  // position and after it, and nothing is left to undo.
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "moved forward" : "moved backward");
    Build(forward ? "ab/cd/{5}" : "{4}/{4}zz/ab/cd");
    InsertTableItem(forward ? 1 : 3);
    const std::string before = Doc();
    const TPoint at = PointOf(forward ? 3 : 0, 1);
    Select(forward ? 0 : 2, 1, forward ? 2 : 4, 3);
    const TDataObject* dragged = V()->GetDragSource(effects);
    ASSERT_TRUE(dragged);
    reasons.clear();
    V()->State |= kxdsDragMayDelete;
    const Integer effect = Drop(*dragged, at, 0, effects);
    V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
    V()->State &= ~Cardinal(kxdsDragMayDelete);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(Doc(), before);
    EXPECT_EQ(reasons, std::vector<std::string>{"can not drop the form here"});
    EXPECT_EQ(V()->UndoList->Count(), 0);
    ExpectLayoutCurrent();
  }
}

// Dropped document files whose tables cannot go in at the drop position are left out and said,
// once for the drop, as dropped data with tables is; a file refused for another reason says
// nothing, and the same files go in where their tables can.
TEST_F(DropTest, DroppedDocumentFilesWhoseTablesCannotGoInAreSaid) {
  std::vector<std::string> reasons;
  editor->OnPasteError = [&](TObject*, const AnsiString& reason) { reasons.push_back(reason); };
  editor->DropFormats |= 0x100;
  const TDataObject copied = TableWithTailStyle();
  const std::string dir = std::string(KX_BINARY_DIR) + "/kx-drop-tables-test/";
  ForceDirectories(dir);
  WriteFileAtomic(dir + "table.raf", copied.Data.at(CF_RAF).substr(4));
  WriteFileAtomic(dir + "table.rtf", copied.Data.at(CF_RTF));
  WriteFileAtomic(dir + "n.raf", NativeOf("N"));
  const struct {
    const char* Name;
    std::vector<std::string> Files;
    const char* Doc;
    Integer Item, Offset;
    const char* After;  // "": as before
    bool Said;
  } cases[] = {
      {"native file", {"table.raf"}, "ab/{5}", 1, 1, "", true},
      {"RTF file", {"table.rtf"}, "ab/{5}", 1, 1, "", true},
      {"both, said once", {"table.rtf", "n.raf", "table.raf"}, "ab/{5}", 1, 1, "", true},
      {"no table, refused for its place", {"n.raf"}, "ab/{5}", 1, 1, "", false},
      {"where they go in", {"table.rtf", "n.raf"}, "xy", 0, 2, "xab/[-60]/cdNy", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TDataObject data;
    for (const std::string& f : c.Files) data.Files.push_back(dir + f);
    ExpectTableDrop(data, c.Doc, c.Item, c.Offset, c.After, c.Said, reasons);
  }
}

// The drag of the selection through the desktop's drag: a move to another program deletes the
// selection after the drop; a drag that ends where it began collapses the selection.
TEST_F(DropTest, DragOutOfTheEditor) {
  Build("abcd");
  Select(0, 2, 0, 4);
  services->DragDrop.Answer = DROPEFFECT_MOVE;
  V()->BeginOleDrag();
  ASSERT_EQ(services->DragDrop.Drags.size(), 1u);
  const TDataObject& out = services->DragDrop.Drags[0];
  EXPECT_EQ(out.Data.at(CF_TEXT), std::string("bc\0", 3));
  EXPECT_EQ(out.Data.at(CF_UNICODETEXT), std::string("b\0c\0\0\0", 6));
  EXPECT_TRUE(out.Data.count(CF_RTF));
  std::string stream;
  EXPECT_TRUE(DropNativeStream(out.Data.at(CF_RAF), stream));
  EXPECT_EQ(stream.size() + 4, out.Data.at(CF_RAF).size());
  EXPECT_EQ(Doc(), "ad");
  EXPECT_FALSE(V()->IsDragSource());
  Select(0, 1, 0, 2);
  services->DragDrop.Answer = DROPEFFECT_NONE;
  V()->BeginOleDrag();
  EXPECT_EQ(Doc(), "ad");
  EXPECT_FALSE(V()->SelectionExists(false, false));
  EXPECT_FALSE(V()->State & (kxdsDragMayDelete | kxdsNothingDropped));
}

TEST_F(DropTest, ReadOnlyEditorsTakeNoDrop) {
  Build("ab");
  editor->SetReadOnly(true);
  TDataObject data;
  data.Data[CF_TEXT] = std::string("T\0", 2);
  EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_NONE);
  EXPECT_EQ(Doc(), "ab");
  editor->SetReadOnly(false);
  editor->DropFormats = 0x01;
  EXPECT_EQ(Drop(data, PointOf(0, 2)), DROPEFFECT_NONE) << "text is not among the drop formats";
}

// The drop caret: two-pixel dotted bars on the even rows of the line, drawn by XOR.
TEST_F(DropTest, DropCaretIsDrawnOnTheEvenRows) {
  Build("abcd");
  const TPoint caret = PointOf(0, 3);
  V()->BeginDropCaret();
  TKxDDropMousePos* info = V()->GetDropCaretInfo();
  ASSERT_TRUE(info);
  V()->SetDropCaretPos(0, 3);
  const TCanvasLine* l = V()->Lines[0];
  EXPECT_EQ(info->Top, l->Top);
  EXPECT_EQ(info->Height, l->Height);
  EXPECT_EQ(info->X, caret.X) << "where the caret would stand";
  info->X = 4;
  info->Top = 0;
  info->Height = 15;
  info->Drawn = true;
  TMemorySurface surface(20, 20);
  TCanvas canvas(&surface);
  V()->DrawDropCaretPixels(canvas);
  for (Integer y = 0; y < 18; ++y)
    for (Integer x = 3; x < 8; ++x) {
      const bool dark = y <= 15 && y % 2 == 0 && (x == 4 || x == 5);
      EXPECT_EQ(canvas.Pixels(x, y), dark ? clBlack : clWhite) << x << "," << y;
    }
  V()->DrawDropCaretPixels(canvas);
  EXPECT_EQ(canvas.Pixels(4, 0), clWhite) << "drawing again erases";
  V()->EndDropCaret();
  EXPECT_FALSE(V()->GetDropCaretInfo());
}

// The drop caret follows the mouse: it stands where the caret would stand at the position under
// the mouse, in ANSI, double-byte ANSI and Unicode text, also in a left-to-right style (whose
// caret places come from the text's placement).
TEST_F(DropTest, DropCaretFollowsTheMouse) {
  TFontEx* chinese = sheet->kxTextFormats.Add();
  chinese->Assign(sheet->kxTextFormats.GetItem(0));
  chinese->Unicode = false;
  chinese->Charset = GB2312_CHARSET;
  chinese->BiDiMode = kxbdLToR;
  const std::string gbk = "{5}甲乙双方";  // four double-byte characters
  for (const std::string& spec : {std::string("abcdefg"), std::string("{3}abcdefg"), gbk}) {
    SCOPED_TRACE(spec);
    Build(spec);
    V()->BeginDropCaret();
    Integer lastX = -1;
    for (Integer offset : {1, 3, 7}) {
      const TPoint at = PointOf(0, offset);
      EXPECT_GT(at.X, lastX) << "the caret moves on with the offset";
      lastX = at.X;
      V()->MoveDropCaret(at.X, at.Y);
      TKxDDropMousePos* info = V()->GetDropCaretInfo();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->Offset, offset);
      EXPECT_EQ(info->X - V()->GetHScrollPos(), at.X) << offset;
    }
    V()->HideDropCaret();
    V()->EndDropCaret();
  }
}

// Readers of the drop formats, on their own.
TEST(DropFormats, ReadersCheckEveryLength) {
  std::string s;
  EXPECT_FALSE(DropNativeStream("", s));
  EXPECT_TRUE(DropNativeStream(Le32(0), s));
  EXPECT_EQ(s, "");
  EXPECT_FALSE(DropNativeStream(Le32(5) + "1234", s));
  EXPECT_EQ(DropUnicodeText(std::string("a\0b", 3)), std::string("a\0", 2));
  EXPECT_EQ(DropAnsiText("abc"), "abc");
  EXPECT_EQ(DropDescriptorFileName(Le32(1) + std::string(72, '\0')), "");
  EXPECT_EQ(DropDescriptorFileName(Le32(1) + std::string(72, '\0') + "nm"), "nm");
  std::vector<std::string> files;
  const std::string header = Le32(20) + std::string(12, '\0');
  EXPECT_TRUE(DropFileList(header + Le32(0) + std::string("a\0b\0\0", 5), files));
  EXPECT_EQ(files, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(DropFileList(header + Le32(1) + std::string("c\0d\0\0\0", 6), files));
  EXPECT_EQ(files, (std::vector<std::string>{"cd"}));
  EXPECT_FALSE(DropFileList(header + Le32(1) + "c", files)) << "half a character";
  EXPECT_FALSE(DropFileList("short", files));
  EXPECT_FALSE(DropFileList(Le32(-5) + std::string(16, '\0'), files));
  std::string file;
  EXPECT_FALSE(DibToBmpFile("", file));
  EXPECT_FALSE(DibToBmpFile(std::string(12, '\xFF'), file));
}

// Numbered tables coming in and going ---------------------------------------------------------

// Two numbered paragraphs, a table whose first cell holds two more and whose second cell holds a
// nested table with one, a numbered paragraph after it and a plain last paragraph: 1. to 6.
const char kNumberedTableRtf[] =
    "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
    "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
    "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}}"
    "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}"
    "\\pard\\plain\\f0\\fs24\\ls1\\ilvl0{\\listtext 1.\\tab}one\\par"
    "\\pard\\ls1\\ilvl0{\\listtext 2.\\tab}two\\par"
    "\\trowd\\cellx3000\\cellx6000"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 3.\\tab}first\\par"
    "\\pard\\intbl\\ls1\\ilvl0{\\listtext 4.\\tab}second\\cell"
    "\\pard\\intbl\\itap2\\ls1\\ilvl0{\\listtext 5.\\tab}nested\\nestcell"
    "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
    "\\pard\\intbl\\itap1\\cell\\row"
    "\\pard\\ls1\\ilvl0{\\listtext 6.\\tab}after\\par"
    "\\pard end\\par}";

// Tables with numbered paragraphs in their cells coming in and going: the numbers shown are those
// of the document stored and read again.
class PastedTableNumbers : public DropTest {
 public:
  void Load() {
    editor->ClearDocument();
    TMemoryStream in(kNumberedTableRtf);
    in.SetPosition(0);
    ASSERT_TRUE(editor->LoadRTFFromStream(in));
    editor->FreeInplaceEditor();
    editor->Reformat();
    V()->UndoList->Clear();
    V()->RedoList->Clear();
  }
  Integer TableItem() {
    for (Integer i = 0; i < V()->ItemCount(); ++i)
      if (dynamic_cast<TInForm*>(V()->GetItem(i))) return i;
    return -1;
  }
  // The numbers shown now are those of the document read again, and every marker stands in the
  // document's list.
  void ExpectNumbersAsRead(const std::string& when) {
    SCOPED_TRACE(when);
    const std::vector<std::string> shown = test::MarkerTexts(*V());
    EXPECT_EQ(shown, MarkerTextsReadAgain()) << Doc();
    TFlagers* list = V()->GetMarkerList(false);
    EXPECT_EQ(list ? size_t(list->Count()) : 0u, shown.size()) << Doc();
  }
};

// Each way a table comes in or goes: the numbers shown are those of the document read again after
// the step, its undo and its redo, and the step changed the number of markers as it should.
TEST_F(PastedTableNumbers, ATableComingOrGoingShowsTheNumbersOfTheDocumentReadAgain) {
  Load();
  Select(TableItem(), 0, TableItem(), 1);
  editor->CopyDef();
  const std::map<Word, std::string> copied = services->Clipboard.Content;
  Integer effects = 0;
  const TDataObject dragged = *V()->GetDragSource(effects);
  V()->ReleaseDragSource(false);
  // The table with the numbered paragraph after it.
  Select(TableItem(), 0, TableItem() + 2, V()->ItemEndPos(TableItem() + 2));
  editor->CopyDef();
  const std::map<Word, std::string> copiedWithAfter = services->Clipboard.Content;
  editor->DropFormats |= 0x02;  // RTF
  // Where it goes: the document's end, between the first two numbered paragraphs, the start.
  auto place = [this](char where) {
    if (where == 'e') return std::pair<Integer, Integer>{V()->ItemCount() - 1, V()->ItemEndPos(V()->ItemCount() - 1)};
    if (where == 'm') return std::pair<Integer, Integer>{1, 4};
    return std::pair<Integer, Integer>{0, 0};
  };
  auto paste = [&](Word format, char where, bool withAfter = false) {
    return [&, format, where, withAfter] {
      const auto [item, offset] = place(where);
      Caret(item, offset);
      services->Clipboard.Content = {{format, (withAfter ? copiedWithAfter : copied).at(format)}};
      editor->Paste();
    };
  };
  auto drag = [&](Cardinal keys, char where) {
    return [&, keys, where] {
      const auto [item, offset] = place(where);
      const TPoint at = PointOf(item, offset);
      Select(TableItem(), 0, TableItem(), 1);
      Integer allowed = 0;
      const TDataObject* data = V()->GetDragSource(allowed);
      ASSERT_TRUE(data);
      V()->State |= kxdsDragMayDelete;
      const Integer effect = Drop(*data, at, keys, allowed);
      V()->ReleaseDragSource(effect == DROPEFFECT_MOVE && (V()->State & kxdsDragMayDelete));
      V()->State &= ~Cardinal(kxdsDragMayDelete);
    };
  };
  auto dropFromOutside = [&](Word format, char where) {
    return [&, format, where] {
      const auto [item, offset] = place(where);
      TDataObject one;
      one.Data[format] = dragged.Data.at(format);
      Drop(one, PointOf(item, offset), 0, DROPEFFECT_COPY);
    };
  };
  const struct {
    const char* Name;
    std::function<void()> Step;
    size_t Markers;  // after the step (6 before it)
  } cases[] = {
      {"native block pasted at the end", paste(CF_RAF, 'e'), 9},
      {"native block pasted between numbered paragraphs", paste(CF_RAF, 'm'), 9},
      {"native block pasted at the start", paste(CF_RAF, 's'), 9},
      {"RTF pasted at the end", paste(CF_RTF, 'e'), 9},
      {"RTF pasted between numbered paragraphs", paste(CF_RTF, 'm'), 9},
      {"RTF pasted at the start", paste(CF_RTF, 's'), 9},
      // The pasted paragraph's number comes in before the table's cells join the list.
      {"native block with the paragraph after it pasted at the start", paste(CF_RAF, 's', true), 10},
      {"native block with the paragraph after it pasted between numbered paragraphs", paste(CF_RAF, 'm', true), 10},
      {"RTF with the paragraph after it pasted at the start", paste(CF_RTF, 's', true), 10},
      // The cells' texts come in as lines, their numbers as letters.
      {"text pasted at the end", paste(CF_UNICODETEXT, 'e'), 6},
      {"moved to the end", drag(0, 'e'), 6},
      {"moved between numbered paragraphs", drag(0, 'm'), 6},
      {"copied to the end with Ctrl", drag(MK_CONTROL, 'e'), 9},
      {"copied to the start with Ctrl", drag(MK_CONTROL, 's'), 9},
      {"native block dropped from outside at the end", dropFromOutside(CF_RAF, 'e'), 9},
      {"native block dropped from outside between numbered paragraphs", dropFromOutside(CF_RAF, 'm'), 9},
      {"RTF dropped from outside at the end", dropFromOutside(CF_RTF, 'e'), 9},
      {"RTF dropped from outside at the start", dropFromOutside(CF_RTF, 's'), 9},
      {"cut",
       [&] {
         Select(TableItem(), 0, TableItem(), 1);
         editor->CutToClipboard();
       },
       3},
      {"deleted with the text around it",
       [&] {
         Select(1, 3, TableItem() + 1, 3);
         editor->DeleteSelection();
       },
       1},
      {"a new table inserted between numbered paragraphs",
       [&] {
         Caret(1, 3);
         editor->InsertTable(TRowCount(2), TColCount(2), TRowHeight(20), TColWidth(60), "t");
       },
       6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load();
    const std::string before = Doc();
    c.Step();
    ASSERT_NE(Doc(), before) << "the step changed nothing";
    ExpectNumbersAsRead("after the step");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), c.Markers) << Doc();
    editor->Undo();
    ExpectNumbersAsRead("undone");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), 6u) << Doc();
    editor->Redo();
    ExpectNumbersAsRead("redone");
    EXPECT_EQ(test::MarkerTexts(*V()).size(), c.Markers) << Doc();
  }
}

// An RTF document with more than one list read through the RTF reader shows the numbers of the
// same document stored and read again, for every list: a bullet list between two parts of a
// numbered one, two numbered lists taking turns, tables whose cells hold the second list, a row
// never ended and cells outside any row (whose markers leave with the reader's scratch cells);
// also pasted into such a document, undone and redone.
TEST_F(PastedTableNumbers, EveryListOfAnRtfDocumentShowsTheNumbersOfTheDocumentReadAgain) {
  const std::string head =
      "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}"
      "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid1}"
      "{\\list\\listtemplateid2{\\listlevel\\levelnfc23\\levelstartat1{\\leveltext\\'01\\u8226 ?;}"
      "{\\levelnumbers;}\\fi-360\\li720}\\listid2}"
      "{\\list\\listtemplateid3{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext\\'02\\'00);}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid3}}"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
      "{\\listoverride\\listid2\\listoverridecount0\\ls2}"
      "{\\listoverride\\listid3\\listoverridecount0\\ls3}}\\pard\\plain\\f0\\fs24 ";
  auto para = [](int ls, const char* text) {
    return "\\pard\\ls" + std::to_string(ls) + "\\ilvl0 " + text + "\\par";
  };
  auto cell = [](int ls, const char* text, const char* end) {
    return "\\pard\\intbl\\ls" + std::to_string(ls) + "\\ilvl0 " + text + end;
  };
  auto table = [&](int ls) {
    return "\\trowd\\cellx3000\\cellx6000" + cell(ls, "c1", "\\par") + cell(ls, "c2", "\\cell") +
           cell(ls, "c3", "\\cell") + "\\row";
  };
  const struct {
    const char* Name;
    std::string Body;
  } cases[] = {
      {"numbered, bullet, numbered", para(1, "a") + para(1, "b") + para(2, "c") + para(1, "d")},
      {"two numbered lists taking turns", para(1, "a") + para(3, "b") + para(1, "c") + para(3, "d") + para(3, "e")},
      {"the second list in a table", para(1, "a") + table(3) + para(3, "b") + para(1, "c")},
      {"the first list in a table, the second around it", para(3, "a") + table(1) + para(3, "b") + para(1, "c")},
      {"a bullet list first, numbered cells", para(2, "a") + table(1) + para(1, "b") + table(3) + para(3, "c")},
      {"a row never ended, of the second list", para(1, "a") + para(3, "b") + "\\trowd\\cellx3000\\cellx6000" +
                                                     cell(3, "c1", "\\cell") + cell(3, "c2", "\\cell") + para(3, "d")},
      {"a row never ended after a whole one", para(1, "a") + table(3) + "\\trowd\\cellx3000\\cellx6000" +
                                                  cell(3, "c4", "\\cell") + para(3, "d") + para(1, "e")},
      {"a nested cell never ended", para(1, "a") + para(3, "b") + "\\trowd\\cellx3000" + cell(3, "c1", "\\par") +
                                        "\\pard\\intbl\\itap2\\ls3\\ilvl0 n\\nestcell" + cell(3, "c2", "\\cell\\row") + para(3, "d")},
      {"cells with no row, a nested cell", para(1, "a") + para(3, "b") + "\\pard\\ls3\\cell B\\cell\\intbl\\itap2\\nestcell In" + para(3, "d")},
      {"cells with no row, a nested cell left open", para(1, "a") + para(3, "b") + "\\pard\\ls3\\cell B\\cell\\intbl\\itap2\\nestcell In"},
      {"cells with no row", para(1, "a") + para(3, "b") + "\\pard\\ls3\\ilvl0 c1\\cell " + para(3, "d")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    editor->ClearDocument();
    const std::string rtf = head + c.Body + "\\pard end\\par}";
    TMemoryStream in(rtf);
    in.SetPosition(0);
    ASSERT_TRUE(editor->LoadRTFFromStream(in));
    editor->FreeInplaceEditor();
    editor->Reformat();
    ExpectNumbersAsRead("read");
    // The same RTF pasted into it, at the start and after the first paragraph's text.
    editor->DropFormats |= 0x02;
    for (const Integer item : {0, 1}) {
      Caret(item, item == 0 ? 0 : V()->ItemEndPos(item));
      services->Clipboard.Content = {{CF_RTF, rtf}};
      editor->Paste();
      ExpectNumbersAsRead(item == 0 ? "pasted at the start" : "pasted after the first paragraph");
      editor->Undo();
      ExpectNumbersAsRead("paste undone");
      editor->Redo();
      ExpectNumbersAsRead("paste redone");
    }
  }
}

}  // namespace
}  // namespace kx
