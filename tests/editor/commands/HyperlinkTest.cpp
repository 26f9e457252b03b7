// Hyperlinks: the hyperlink command in its four modes (one undo step for style and hints), the
// object hint, and which link targets reach the desktop's opener.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "document/model/LinkHint.h"
#include "editor/EditingFixture.h"
#include "editor/dialogs/HttpText.h"
#include "formats/DocumentWriters.h"
#include "document/settings/SizeNames.h"
#include "platform/rtl/FileUtils.h"

namespace kx::test {
namespace {

constexpr Integer kLinkStyle = 5;

class HyperlinkTest : public EditingTest {
 protected:
  // Style 5: plain text made a link as the link command makes it.
  void SetUp() override {
    EditingTest::SetUp();
    TFontEx* link = sheet->kxTextFormats.Add();
    link->Assign(sheet->kxTextFormats.GetItem(0));
    link->Jump = true;
    link->JumpCursor = TCursor(101);
    link->Color = link->HoverColor = TColor(0xFF0000);
    link->DocuFormat |= fsUnderline;
    link->Standard = false;
  }
  TRecordingDialogService& Dialogs() { return *static_cast<TRecordingDialogService*>(Services().Dialogs); }
  TRecordingLinkService& Links() { return *static_cast<TRecordingLinkService*>(Services().Links); }
  // The hyperlink dialog answers OK with the target (and caption) typed; Seen receives what it
  // was opened with.
  struct Seen {
    std::string Caption, Target;
    bool CaptionEnabled = false;
  };
  void AnswerDialog(const std::string& target, Seen* seen = nullptr, const std::string& caption = "",
                    Integer result = mrOk) {
    Dialogs().ModalScripts.push_back([=](TForm& f) {
      auto& http = dynamic_cast<TFHttp&>(f);
      if (seen) *seen = {http.EdtCaption->GetText(), http.EdtTarget->GetText(),
                         http.EdtCaption->GetEnabled()};
      if (!caption.empty()) http.EdtCaption->SetText(caption);
      http.EdtTarget->SetText(target);
      return result;
    });
  }
  std::string Hint(Integer i) { return V()->GetItem(i)->Hint; }
};

TEST_F(HyperlinkTest, ASelectionBecomesALinkInOneUndoStep) {
  Build("abc|def/gh");
  Select(0, 2, 1, 3);  // "bc" and "de"
  AnswerDialog("http://t.example/");
  editor->EditHyperlink();
  // The selection is split off, made a link (blue, underlined, a jump) and given the hint.
  EXPECT_EQ(Doc(), "a|{5}bcde|f/gh");
  const TFontEx* link = sheet->kxTextFormats.GetItem(kLinkStyle);
  EXPECT_TRUE(link->Jump);
  EXPECT_EQ(link->Color, TColor(0xFF0000));
  EXPECT_TRUE(link->DocuFormat & fsUnderline);
  const std::string hint = "http://t.example/HinBhttp://t.example/";
  EXPECT_EQ(Hint(0), "");
  EXPECT_EQ(Hint(1), hint);
  EXPECT_EQ(Hint(2), "");
  EXPECT_EQ(editor->GetUndoKind(), kxukHyperlink);
  EXPECT_EQ(V()->UndoList->Count(), 1);
  // Undo takes the hints back with the style.
  editor->Undo();
  EXPECT_EQ(Doc(), "abc|def/gh");
  for (Integer i = 0; i < V()->ItemCount(); ++i) EXPECT_EQ(Hint(i), "") << i;
  editor->Redo();
  EXPECT_EQ(Doc(), "a|{5}bcde|f/gh");
  EXPECT_EQ(Hint(1), hint);
  // The object hint shows the target.
  EXPECT_EQ(V()->GetItemHint(1, "none"), "http://t.example/");
}

TEST_F(HyperlinkTest, ASelectedLinkCommandLeavesADrawingsHintAlone) {
  Build("abc|[pic]|def");
  V()->GetItem(1)->Hint = std::string("\x01\xFE drawing stream", 17);
  Select(0, 2, 2, 3);
  AnswerDialog("mailto:a@b.example");
  editor->EditHyperlink();
  EXPECT_EQ(Hint(V()->ItemCount() - 3), std::string("\x01\xFE drawing stream", 17));
  EXPECT_EQ(Hint(1), "mailto:a@b.exampleHinBmailto:a@b.example");
  EXPECT_EQ(Hint(V()->ItemCount() - 2), "mailto:a@b.exampleHinBmailto:a@b.example");
}

TEST_F(HyperlinkTest, TheLinkAtTheCaretIsEditedAndRemovedWhole) {
  Build("ab|{5}link|cd");
  V()->GetItem(1)->Hint = "http://oldHinBhttp://old";
  Caret(1, 3);
  Seen seen;
  AnswerDialog("http://new", &seen);
  editor->EditHyperlink();
  EXPECT_EQ(seen.Caption, "link");
  EXPECT_EQ(seen.Target, "http://old");
  EXPECT_FALSE(seen.CaptionEnabled);
  EXPECT_EQ(Doc(), "ab|{5}link|cd");
  EXPECT_EQ(Hint(1), "http://newHinBhttp://new");
  EXPECT_EQ(editor->GetUndoKind(), kxukHyperlink);
  editor->Undo();
  EXPECT_EQ(Hint(1), "http://oldHinBhttp://old");
  // A cleared target takes the link style away from the whole link.
  Caret(1, 3);
  AnswerDialog("");
  editor->EditHyperlink();
  ASSERT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(V()->GetItemText(1), "link");
  EXPECT_FALSE(sheet->kxTextFormats.GetItem(V()->GetItemStyle(1))->Jump);
  EXPECT_EQ(V()->GetItemHint(1, ""), "");
  editor->Undo();
  EXPECT_EQ(Doc(), "ab|{5}link|cd");
}

TEST_F(HyperlinkTest, TheLinkAfterTheCaretAtTheLineEnd) {
  Build("ab/{5}link");
  V()->GetItem(1)->Hint = "http://oldHinBhttp://old";
  Caret(0, 3);
  Seen seen;
  AnswerDialog("http://new", &seen);
  editor->EditHyperlink();
  EXPECT_EQ(seen.Caption, "link");
  EXPECT_EQ(Hint(1), "http://newHinBhttp://new");
  EXPECT_EQ(Hint(0), "");
}

// A paragraph begun with Enter after a link at its paragraph's end is no link: its text has the
// look of the link removed (not blue, not underlined), and the link stays as it was.
TEST_F(HyperlinkTest, EnterAfterALinkAtAParagraphsEndBeginsAParagraphWithoutTheLinksLook) {
  Build("ab|{5}link/cd");
  V()->GetItem(1)->Hint = "http://tHinBhttp://t";
  Caret(1, 5);
  Key(VK_RETURN);
  editor->DeliverMessage(WM_CHAR, 'x', 0);
  ASSERT_EQ(V()->ItemCount(), 4);
  EXPECT_EQ(Item(2).substr(Item(2).size() - 1), "x") << Doc();
  const TFontEx* typed = sheet->kxTextFormats.GetItem(V()->GetItemStyle(2));
  EXPECT_FALSE(typed->Jump);
  EXPECT_FALSE(typed->DocuFormat & fsUnderline);
  EXPECT_EQ(typed->Color, TColor(0));
  EXPECT_EQ(Hint(2), "");
  EXPECT_EQ(V()->GetItemStyle(1), kLinkStyle);
  EXPECT_EQ(Hint(1), "http://tHinBhttp://t");
}

TEST_F(HyperlinkTest, WithoutSelectionOrLinkTheCaptionIsInsertedAsANewLink) {
  Build("ab");
  Caret(0, 2);
  Seen seen;
  AnswerDialog("https://x.example", &seen, "new");
  editor->EditHyperlink();
  EXPECT_TRUE(seen.CaptionEnabled);
  EXPECT_EQ(seen.Caption, "");
  EXPECT_EQ(Doc(), "a|{5}new|b");
  EXPECT_EQ(Hint(1), "https://x.exampleHinBhttps://x.example");
  EXPECT_EQ(Hint(0), "");
  EXPECT_EQ(V()->UndoList->Count(), 1);
  editor->Undo();
  EXPECT_EQ(Doc(), "ab");

  // A caption beyond GBK keeps every letter, in a link style that holds them.
  Build("ab");
  Caret(0, 2);
  AnswerDialog("https://x.example", nullptr, "\xF0\xA0\x80\x80\xC4\x8C\xF0\x9F\x94\xB9");  // 𠀀Č🔹
  editor->EditHyperlink();
  ASSERT_EQ(V()->ItemCount(), 3);
  EXPECT_EQ(WideToUtf8(V()->GetItemTextW(1)), "\xF0\xA0\x80\x80\xC4\x8C\xF0\x9F\x94\xB9");
  EXPECT_TRUE(V()->GetItem(1)->IsUnicode());
  EXPECT_TRUE(sheet->kxTextFormats.GetItem(V()->GetItemStyle(1))->Jump);
  EXPECT_EQ(Hint(1), "https://x.exampleHinBhttps://x.example");
}

// A target with letters beyond GBK and beyond the BMP is kept whole: in the hint (in UTF-8), in
// the dialog that edits the link again, in what a click opens and in the RTF export.
TEST_F(HyperlinkTest, TargetsBeyondTheCodePageAreKeptWhole) {
  InstallDocumentWriterHooks();
  const std::string targets[] = {"https://例子.example/路径/\xF0\x9F\x98\x80",
                                 "mailto:\xF0\xA0\x80\x80@example.com", "https://例子.example/合同"};
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    Build("abc|def");
    Select(0, 2, 0, 4);
    AnswerDialog(target);
    editor->EditHyperlink();
    ASSERT_EQ(Doc(), "a|{5}bc|def");
    EXPECT_EQ(WideToUtf8(LinkHintTargetW(Hint(1))), target);
    // A target GBK holds keeps the form older builds read.
    EXPECT_EQ(IsLinkHint(Hint(1)) && Hint(1).find("HinB") != std::string::npos,
              Utf8ToWide(AnsiToUtf8(Utf8ToAnsi(target))) == Utf8ToWide(target));
    Seen seen;
    Caret(1, 2);
    AnswerDialog(target, &seen);
    editor->EditHyperlink();
    EXPECT_EQ(seen.Target, target);
    // The hint over the link shows the target whole; the files get no tooltip for it.
    EXPECT_EQ(WideToUtf8(LinkHintShownW(Hint(1))), target);
    EXPECT_EQ(LinkHintTitle(Hint(1)), "");
    editor->SetReadOnly(true);
    Links().Opened.clear();
    Integer left = 0, top = 0;
    ASSERT_TRUE(V()->GetItemClientCoords(1, left, top));
    V()->MouseDown(0, 0, left + 3, top + 3);
    V()->MouseUp(0, 0, left + 3, top + 3);
    EXPECT_EQ(Links().Opened, std::vector<std::string>{target});
    editor->SetReadOnly(false);
    TMemoryStream rtf;
    ASSERT_TRUE(V()->SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
    TFormat readSheet(nullptr);
    TCusPageWeaver reader(nullptr);
    reader.SetStyle(&readSheet);
    rtf.SetPosition(0);
    ASSERT_EQ(reader.GetValue()->LoadRTFFromStream(rtf), 0);
    std::vector<std::string> read;
    for (Integer i = 0; i < reader.GetValue()->ItemCount(); ++i)
      if (IsLinkHint(reader.GetValue()->GetItem(i)->Hint))
        read.push_back(WideToUtf8(ItemLinkTarget(*reader.GetValue()->GetItem(i))));
    EXPECT_EQ(read, std::vector<std::string>{target}) << rtf.Bytes();
  }
}

// A tooltip with letters GBK lacks is kept whole: read from RTF, shown over the link, written to
// RTF (as \u letters) and HTML (as character references) and read back; a GBK tooltip of a GBK
// target keeps the hint older builds read, and a target GBK holds keeps "HinB" whatever the
// tooltip, so that older builds keep the link.
TEST_F(HyperlinkTest, TooltipsBeyondGbkAreKeptWhole) {
  InstallDocumentWriterHooks();
  const std::string tip = "提示😀 Článek";
  const std::string rtf =
      "{\\rtf1\\ansi\\ansicpg936\\uc1{\\fonttbl{\\f0 Arial;}}\\f0 {\\field{\\*\\fldinst{HYPERLINK "
      "\"http://a.example/\" \\\\o \"\\'cc\\'e1\\'ca\\'be\\u-10179?\\u-8704? \\u268?l\\'a8\\'a2nek\"}}"
      "{\\fldrslt{\\ul one}}} {\\field{\\*\\fldinst{HYPERLINK \"http://b.example/\" \\\\o \"tip\"}}"
      "{\\fldrslt{\\ul two}}}\\par}";
  auto links = [](TkxCustomValue& v) {
    std::vector<std::string> hints;
    for (Integer i = 0; i < v.ItemCount(); ++i)
      if (IsLinkHint(v.GetItem(i)->Hint) && (hints.empty() || hints.back() != v.GetItem(i)->Hint))
        hints.push_back(v.GetItem(i)->Hint);
    return hints;
  };
  TMemoryStream in(rtf);
  ASSERT_EQ(V()->LoadRTFFromStream(in), 0);
  std::vector<std::string> hints = links(*V());
  ASSERT_EQ(hints.size(), 2u);
  EXPECT_EQ(hints[0].find("http://a.example/HinB"), 0u);
  EXPECT_EQ(WideToUtf8(LinkHintShownW(hints[0])), tip);
  EXPECT_EQ(hints[1], "http://b.example/HinBtip");

  // Shown over the link whole.
  AnsiString shown = hints[0];
  editor->ObjectHint(editor, shown);
  ShowItemHintAtCursor(editor, shown);
  EXPECT_EQ(editor->GetHint(), tip);
  ShowItemHintAtCursor(editor, AnsiString());

  TMemoryStream out;
  ASSERT_TRUE(V()->SaveRTFToStream(out, "", false, 0, clWindow, nullptr, 0));
  EXPECT_NE(out.Bytes().find("\\uc1 HYPERLINK \"http://a.example/\" \\\\o \""), std::string::npos) << out.Bytes();
  EXPECT_NE(out.Bytes().find("\\\\o \"tip\""), std::string::npos) << out.Bytes();
  TFormat readSheet(nullptr);
  TCusPageWeaver reader(nullptr);
  reader.SetStyle(&readSheet);
  out.SetPosition(0);
  ASSERT_EQ(reader.GetValue()->LoadRTFFromStream(out), 0);
  EXPECT_EQ(links(*reader.GetValue()), hints);

  TMemoryStream html;
  Integer counter = 0;
  ASSERT_TRUE(V()->SaveHTMLToStream(html, "", "t", "img", 0, clNone, counter, nullptr, nullptr));
  const std::string page = AnsiToUtf8(html.Bytes());
  EXPECT_NE(page.find("title=\"提示&#128512; &#268;lánek\""), std::string::npos) << page;
}

TEST_F(HyperlinkTest, CancelAndReadOnlyChangeNothing) {
  Build("abc");
  Select(0, 1, 0, 3);
  AnswerDialog("http://x", nullptr, "", mrCancel);
  editor->EditHyperlink();
  EXPECT_EQ(Doc(), "abc");
  EXPECT_EQ(editor->GetUndoKind(), 0);
  editor->SetReadOnly(true);
  Dialogs().Calls.clear();
  editor->EditHyperlink();
  EXPECT_TRUE(Dialogs().Calls.empty());
  EXPECT_EQ(Doc(), "abc");
}

TEST_F(HyperlinkTest, ObjectHintIsThePartAfterTheSeparator) {
  std::vector<std::string> fired;
  editor->OnObjectHint = [&](TCusPageWeaverPare*, AnsiString& hint) { fired.push_back(hint); };
  for (auto [hint, shown] : {std::pair<std::string, std::string>{"aHinBb", "b"},
                             {"plain", ""}, {"HinB", ""}, {"xHinByHinBz", "yHinBz"}}) {
    AnsiString h = hint;
    editor->ObjectHint(editor, h);
    EXPECT_EQ(h, shown) << hint;
    EXPECT_EQ(LinkHintTarget(hint), hint.substr(0, hint.find("HinB"))) << hint;
  }
  EXPECT_EQ(fired, (std::vector<std::string>{"b", "", "", "yHinBz"}));
}

// The targets a document's link may carry, and what reaches the desktop's opener.
TEST_F(HyperlinkTest, OnlyWebMailAndConfirmedFileTargetsAreOpened) {
  const std::string folder = ExpandFileName(KX_BINARY_DIR "/link-targets");
  ForceDirectories(folder);
  const std::string doc = folder + "/contract draft.pdf";
  const std::string program = folder + "/tool";
  const std::string exe = folder + "/setup.exe";
  for (const std::string& f : {doc, program, exe}) WriteFileAtomic(f, std::string("x"));
  ::chmod(program.c_str(), 0755);
  const std::string docUrl = "file://" + folder + "/contract%20draft.pdf";
  struct Case {
    std::string Target;
    bool Asks;       // a confirmation is asked
    Integer Answer;  // its answer
    std::string Opened;
  } cases[] = {
      {"http://example.com/a?b=1", false, 0, "http://example.com/a?b=1"},
      {"https://example.com/", false, 0, "https://example.com/"},
      {"  HTTPS://example.com/x  ", false, 0, "HTTPS://example.com/x"},
      {"mailto:someone@example.com", false, 0, "mailto:someone@example.com"},
      {docUrl, true, mrYes, docUrl},
      {docUrl, true, mrNo, ""},
      {doc, true, mrYes, docUrl},
      {"file://localhost" + folder + "/contract%20draft.pdf", true, mrYes, docUrl},
      {"file://server/share/a.pdf", false, 0, ""},
      {"file://" + folder + "/missing.pdf", false, 0, ""},
      {"javascript:alert(1)", false, 0, ""},
      {"vbscript:msgbox", false, 0, ""},
      {"C:\\Windows\\notepad.exe", false, 0, ""},
      {program, false, 0, ""},
      {"file://" + program, false, 0, ""},
      {exe, false, 0, ""},
      {folder, false, 0, ""},
      {"", false, 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Target);
    Dialogs().Calls.clear();
    Links().Opened.clear();
    if (k.Asks) Dialogs().MessageAnswers.push_back(k.Answer);
    EXPECT_EQ(OpenLinkTarget(k.Target), !k.Opened.empty());
    ASSERT_EQ(Dialogs().Calls.size(), k.Asks ? 1u : 0u);
    if (k.Asks) {
      // The question is the program's own, in Chinese, and names the file.
      EXPECT_EQ(Dialogs().Calls[0].Text, "是否打开文件 \"" + doc + "\"?");
    }
    EXPECT_EQ(Links().Opened, k.Opened.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{k.Opened});
  }
}

// A relative target opens against the folder (or web address) of the file its link was read
// from; without one, or when the file is not there, the person is told so and nothing opens
// (never a file of the working folder).
TEST_F(HyperlinkTest, ARelativeTargetOpensAgainstTheFolderItWasReadFrom) {
  const std::string folder = ExpandFileName(KX_BINARY_DIR "/link-relative");
  ForceDirectories(folder + "/docs");
  WriteFileAtomic(folder + "/docs/plan.pdf", std::string("x"));
  WriteFileAtomic(folder + "/top.pdf", std::string("x"));
  const std::string planUrl = "file://" + folder + "/docs/plan.pdf";
  struct Case {
    std::string Target, Folder;
    std::string Message;  // the start of the message shown, empty for none
    Integer Answer;       // the answer to the confirmation asked, 0 for none
    std::string Opened;
  } cases[] = {
      {"docs/plan.pdf", folder + "/", "", mrYes, planUrl},
      {"docs\\plan.pdf", folder, "", mrYes, planUrl},
      {"../top.pdf", folder + "/docs/", "", mrYes, "file://" + folder + "/docs/../top.pdf"},
      {"docs/plan.pdf", folder + "/", "", mrNo, ""},
      {"a/b.html", "http://site.example/pages/", "", 0, "http://site.example/pages/a/b.html"},
      {"docs/plan.pdf", "", "链接 \"docs/plan.pdf\" 是相对的位置", 0, ""},
      {"docs/plan.pdf", "in", "链接 \"docs/plan.pdf\" 是相对的位置", 0, ""},
      {"docs/missing.pdf", folder, "找不到链接的文件 \"" + folder + "/docs/missing.pdf\"", 0, ""},
      // An absolute target or an address takes no folder.
      {"http://a.example/", "/elsewhere/", "", 0, "http://a.example/"},
      {"javascript:alert(1)", folder, "", 0, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Target + " in " + k.Folder);
    Dialogs().Calls.clear();
    Links().Opened.clear();
    if (k.Answer) Dialogs().MessageAnswers.push_back(k.Answer);
    EXPECT_EQ(OpenLinkTarget(k.Target, k.Folder), !k.Opened.empty());
    ASSERT_EQ(Dialogs().Calls.size(), k.Message.empty() && !k.Answer ? 0u : 1u);
    if (!k.Message.empty()) { EXPECT_EQ(Dialogs().Calls[0].Text.rfind(k.Message, 0), 0u) << Dialogs().Calls[0].Text; }
    EXPECT_EQ(Links().Opened, k.Opened.empty() ? std::vector<std::string>{}
                                               : std::vector<std::string>{k.Opened});
  }
}

// A click opens a relative target against the folder its hint keeps; editing the link keeps that
// folder and its opening in a new window.
TEST_F(HyperlinkTest, AClickOpensARelativeTargetAgainstTheFolderOfItsHint) {
  Build("ab|{5}link|cd");
  TLinkFacts facts;
  facts.NewWindow = true;
  facts.Folder = "http://site.example/pages/";
  V()->GetItem(1)->Hint = WithLinkFacts(MakeLinkHint(u"a.html", u"a.html"), facts);
  Caret(1, 3);
  AnswerDialog("b.html");
  editor->EditHyperlink();
  ASSERT_EQ(Doc(), "ab|{5}link|cd");
  const Integer link = 1;
  const TLinkFacts kept = LinkHintFacts(V()->GetItem(link)->Hint);
  EXPECT_TRUE(kept.NewWindow);
  EXPECT_EQ(kept.Folder, "http://site.example/pages/");
  EXPECT_EQ(WideToUtf8(LinkHintTargetW(V()->GetItem(link)->Hint)), "b.html");
  editor->SetReadOnly(true);
  Integer left = 0, top = 0;
  ASSERT_TRUE(V()->GetItemClientCoords(link, left, top));
  V()->MouseDown(0, 0, left + 3, top + 3);
  V()->MouseUp(0, 0, left + 3, top + 3);
  EXPECT_EQ(Links().Opened, (std::vector<std::string>{"http://site.example/pages/b.html"}));
}

TEST_F(HyperlinkTest, AClickOnALinkInAReadOnlyDocumentOpensItsTarget) {
  Build("ab|{5}link|cd");
  V()->GetItem(1)->Hint = "http://t.example/HinBshown";
  V()->GetItem(0)->Hint = "javascript:alert(1)";
  editor->SetReadOnly(true);
  Integer left = 0, top = 0;
  ASSERT_TRUE(V()->GetItemClientCoords(1, left, top));
  V()->MouseDown(0, 0, left + 3, top + 3);
  V()->MouseUp(0, 0, left + 3, top + 3);
  EXPECT_EQ(Links().Opened, (std::vector<std::string>{"http://t.example/"}));
}

}  // namespace
}  // namespace kx::test
