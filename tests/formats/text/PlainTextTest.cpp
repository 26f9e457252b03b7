#include <gtest/gtest.h>

#include <string>

#include "../WriterTestSupport.h"
#include "../rtf/RtfTestSupport.h"
#include "core/TextRoutines.h"
#include "document/LayoutHost.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "formats/DocumentWriters.h"
#include "formats/text/PlainText.h"
#include "document/stream/NativeStream.h"
#include "support/AllocationCount.h"
#include "support/Gbk.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::TWriterValue;
using test::Utf16;
using test::Gbk;
using test::Dump;
using test::TRtfWriterDoc;

// One token per item: "P" paragraph start, "L" line break, "+" continues the line, "!" page
// break, then "tab" for a tab item or the text (ANSI form) in brackets.
std::string Describe(TkxCustomValue& v) {
  std::string out;
  for (Integer i = 0; i < v.ItemCount(); ++i) {
    TCusDocElement* it = v.GetItem(i);
    if (!out.empty()) out += ' ';
    out += it->GetContinuesPrev() ? "+" : it->GetLineBreakBefore() ? "L" : "P";
    if (it->GetPageBreakBefore()) out += "!";
    if (it->StyleNo == kxsTab)
      out += "tab";
    else
      out += "[" + v.GetItemTextA(i) + "]";
  }
  return out;
}

class PlainTextTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeWriterSheet(sheet); }
  std::string Save(TkxCustomValue& v, bool unicode, bool bom = false, bool selection = false,
                   Integer lineWidth = 5, bool textOnly = false) {
    TMemoryStream ms;
    EXPECT_TRUE(v.SaveTextToStream("", ms, lineWidth, selection, textOnly, unicode, bom));
    return ms.Bytes();
  }
  TFormat sheet;
};

TEST_F(PlainTextTest, LineBreaksBecomeParagraphs) {
  struct Case {
    const char* text;
    bool oneParagraph;
    const char* items;
  } cases[] = {
      {"a\r\nb", false, "P[a] P[b]"},
      {"a\n\rb", false, "P[a] P[b]"},
      {"a\nb", false, "P[a] P[b]"},
      {"a\rb", false, "P[a] P[b]"},
      {"a\r\n\r\nb", false, "P[a] P[] P[b]"},
      {"a\n\nb", false, "P[a] P[] P[b]"},
      {"a\r\nb\r\nc", true, "P[a] L[b] L[c]"},
      {"a\fb", false, "P[a] P![b]"},
      {"a\r\n", false, "P[a] P[]"},
      {"", false, "P[]"},
  };
  for (const Case& c : cases) {
    TWriterValue v(&sheet);
    TMemoryStream ms{std::string(c.text)};
    ASSERT_TRUE(v.LoadTextFromStream(ms, 1, 0, c.oneParagraph)) << c.text;
    EXPECT_EQ(Describe(v), c.items) << c.text;
  }
}

// VT breaks the line inside its paragraph, in 8-bit text as in UTF-16 text; the other line ends
// around it and the tabs keep their meaning.
TEST_F(PlainTextTest, VerticalTabBreaksTheLineInBothForms) {
  sheet.SpacesInTab = 0;
  struct Case {
    const char16_t* text;
    bool oneParagraph;
    const char* items;
  } cases[] = {
      {u"a\vb", false, "P[a] L[b]"},
      {u"a\vb\r\nc", false, "P[a] L[b] P[c]"},
      {u"a\v\vb", false, "P[a] L[] L[b]"},
      {u"a\tb\vc", false, "P[a] +tab +[b] L[c]"},
      {u"a\vb\nc", true, "P[a] L[b] L[c]"},
  };
  for (const Case& c : cases) {
    const std::u16string wide(c.text);
    const std::string ansi(wide.begin(), wide.end());
    TWriterValue a(&sheet), w(&sheet);
    TMemoryStream sa(ansi), sw("\xFF\xFE" + Utf16(wide));
    ASSERT_TRUE(a.LoadTextFromStream(sa, 1, 0, c.oneParagraph)) << ansi;
    ASSERT_TRUE(w.LoadTextWFromStream(sw, 1, 0, c.oneParagraph)) << ansi;
    EXPECT_EQ(Describe(a), c.items) << ansi;
    EXPECT_EQ(Describe(w), c.items) << ansi;
  }
}

TEST_F(PlainTextTest, ContinuingTextAndParagraphMinusOne) {
  TWriterValue v(&sheet);
  v.AddText("x", 1, 0);
  // -1: the first line continues the last paragraph; the lines after the break still open new
  // paragraphs instead of running on.
  TMemoryStream ms{std::string("a\r\nb\r\nc")};
  ASSERT_TRUE(v.LoadTextFromStream(ms, 1, -1, false));
  EXPECT_EQ(Describe(v), "P[x] +[a] P[b] P[c]");
  EXPECT_EQ(v.ParagraphMode, 1);
}

TEST_F(PlainTextTest, FormFeedInCellSetsNoPageBreakAndNulBecomesHash) {
  TWriterValue v(&sheet);
  v.Tables = false;
  TMemoryStream ms{std::string("a\fb\0c", 5)};
  ASSERT_TRUE(v.LoadTextFromStream(ms, 1, 0, false));
  EXPECT_EQ(Describe(v), "P[a] P[b#c]");
}

TEST_F(PlainTextTest, TabsBecomeItemsOrSpaces) {
  {
    TWriterValue v(&sheet);  // SpacesInTab 0: tab items
    v.AddTextBlock("a\tb\r\n\tc", 1, 0, 0, TkxTag());
    EXPECT_EQ(Describe(v), "P[a] +tab +[b] P[] +tab +[c]");
    EXPECT_EQ(Save(v, false), "a\tb\r\n\tc");
  }
  {
    sheet.SpacesInTab = 3;
    TWriterValue v(&sheet);
    v.AddTextBlock("a\tb", 1, 0, 0, TkxTag());
    EXPECT_EQ(Describe(v), "P[a   b]");
  }
}

TEST_F(PlainTextTest, Utf16InBothByteOrdersLoadsTheSame) {
  // A NUL character becomes "#" as in ANSI text (the native stream cannot carry it).
  std::string le = "\xFF\xFE" + Utf16(std::u16string(u"a\u4E2D\r\nb\u2028c\u2029d\x0B" u"e\0f", 13));
  std::string be;
  for (size_t i = 0; i < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
  TWriterValue a(&sheet), b(&sheet);
  TMemoryStream sa(le), sb(be);
  ASSERT_TRUE(a.LoadTextWFromStream(sa, 0, 0, false));
  ASSERT_TRUE(b.LoadTextWFromStream(sb, 0, 0, false));
  EXPECT_EQ(Describe(a), "P[a\xd6\xd0] P[b] L[c] P[d] L[e#f]");
  EXPECT_EQ(Describe(b), Describe(a));
  EXPECT_EQ(a.GetItemText(0), Utf16(u"a\u4E2D"));  // style 0 keeps UTF-16

  TWriterValue odd(&sheet);
  TMemoryStream so(std::string("a\0b", 3));
  EXPECT_FALSE(odd.LoadTextWFromStream(so, 0, 0, false));
  EXPECT_EQ(odd.ItemCount(), 0);

  TWriterValue one(&sheet);
  TMemoryStream s1(Utf16(u"a\r\nb\r\nc"));
  ASSERT_TRUE(one.LoadTextWFromStream(s1, 0, 0, true));
  EXPECT_EQ(Describe(one), "P[a] L[b] L[c]");
}

// A text file's bytes read by their encoding: UTF-16 with its mark and a line end an 8-bit tool
// appended (an odd size), short GBK texts that are also well-formed UTF-8, and UTF-8 with Chinese
// and with accented Latin. The ANSI form of the text is compared.
TEST_F(PlainTextTest, TextFileBytesReadByTheirEncoding) {
  const std::string utf16 = "\xFF\xFE" + Utf16(u"\u8FDD\u7EA6\r\nb");
  std::string utf16be;
  for (size_t i = 0; i < utf16.size(); i += 2) utf16be += std::string{utf16[i + 1], utf16[i]};
  const std::pair<std::string, const char*> cases[] = {
      {utf16 + "\n", "P[\xce\xa5\xd4\xbc] P[b]"},
      {utf16be + "\n", "P[\xce\xa5\xd4\xbc] P[b]"},
      {"\xce\xa5\xd4\xbc 100\xd4\xaa", "P[\xce\xa5\xd4\xbc 100\xd4\xaa]"},          // 违约 100元 in GBK
      {"\xc2\xbd\xc3\xab\xc3\xb7", "P[\xc2\xbd\xc3\xab\xc3\xb7]"},  // 陆毛梅 in GBK
      {"\xe8\xbf\x9d\xe7\xba\xa6 100\xe5\x85\x83", "P[\xce\xa5\xd4\xbc 100\xd4\xaa]"},  // in UTF-8
      {"caf\xc3\xa9 r\xc3\xa9sum\xc3\xa9", "P[caf\xa8\xa6 r\xa8\xa6sum\xa8\xa6]"},  // "é" is in GBK
      {"3\xc2\xa5", "P[3\xc2\xa5]"},                               // 3楼 in GBK ("3¥")
      {"\xc2\xa7 3", "P[\xa1\xec 3]"},                             // "§ 3" in UTF-8
      // UTF-16 without a mark, of both orders.
      {utf16.substr(2), "P[\xce\xa5\xd4\xbc] P[b]"},
      {utf16be.substr(2), "P[\xce\xa5\xd4\xbc] P[b]"},
      // And with a line end an 8-bit tool added: the odd byte is no half character.
      {utf16.substr(2) + "\n", "P[\xce\xa5\xd4\xbc] P[b]"},
      {utf16be.substr(2) + "\n", "P[\xce\xa5\xd4\xbc] P[b]"},
  };
  for (const auto& [bytes, expected] : cases) {
    SCOPED_TRACE(expected);
    TWriterValue v(&sheet);
    ASSERT_TRUE(LoadTextBytes(v, bytes, 0, 0, false));
    EXPECT_EQ(Describe(v), expected);
  }
}

// A text file's characters arrive as decoded whatever style stands where they go: a style that a
// Word file gave a Western character set (8-bit, code page 1252) gives way to the style like it in
// the document's character set when the text does not fit its code page; a Unicode style with a
// Western character set takes GBK text decoded by the document's code page; text that fits stays.
TEST_F(PlainTextTest, TextFileCharactersArriveWhateverTheStyle) {
  TFontEx* western = sheet.kxTextFormats.Add();  // style 2: an imported 8-bit Western style
  western->FontName = "WenQuanYi Micro Hei";
  western->Charset = 0;
  western->Unicode = false;
  western->Size = 11;
  TFontEx* westernUnicode = sheet.kxTextFormats.Add();  // style 3: Unicode, Western charset
  westernUnicode->Assign(western);
  westernUnicode->Unicode = true;
  const std::u16string contract = u"房屋租赁合同";
  const struct {
    const char* Name;
    std::string Bytes;
    Integer Style;
    std::u16string Text;
    bool SameStyle;
  } cases[] = {
      {"GBK in the 8-bit Western style", WideToAnsi(contract), 2, contract, false},
      {"UTF-8 in the 8-bit Western style", WideToUtf8(contract), 2, contract, false},
      {"GBK in the Unicode Western style", WideToAnsi(contract), 3, contract, true},
      {"GBK that fits the Western style", WideToAnsi(u"Caf\u00e9 2024"), 2, u"Caf\u00e9 2024", true},
      {"ASCII", "Acme Ltd.", 2, u"Acme Ltd.", true},
      {"GBK in a GBK style", WideToAnsi(contract), 1, contract, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterValue v(&sheet);
    ASSERT_TRUE(LoadTextBytes(v, c.Bytes, c.Style, 0, false));
    ASSERT_EQ(v.ItemCount(), 1);
    EXPECT_EQ(v.GetItemTextW(0), c.Text);
    const Integer style = v.GetItemStyle(0);
    if (c.SameStyle) {
      EXPECT_EQ(style, c.Style);
    } else {
      // The same look in the document's character set.
      const TFontEx* got = sheet.kxTextFormats.GetItem(style);
      EXPECT_NE(style, c.Style);
      EXPECT_EQ(got->FontName, "WenQuanYi Micro Hei");
      EXPECT_EQ(got->Charset, 134);
      EXPECT_EQ(got->Size, 11);
    }
  }
  // The second file finds the style the first one added.
  EXPECT_EQ(sheet.kxTextFormats.Count(), 5);
}

// A text file whose letters the caret's 8-bit GBK style cannot hold (European, Korean, emoji)
// comes in whole, in a Unicode style that looks as the caret's (found again by the next file);
// letters GBK has (Cyrillic, kana, the Chinese of a UTF-16 file) stay in the style.
TEST_F(PlainTextTest, EveryLetterOfATextFileArrives) {
  const TFontEx* gbk = sheet.kxTextFormats.GetItem(1);
  const struct {
    const char* Name;
    std::string Bytes;
    std::u16string Text;
    bool SameStyle;
  } cases[] = {
      {"German", "gem\xc3\xa4\xc3\x9f \xc2\xa7 5, Gr\xc3\xbc\xc3\x9f" "e, Stra\xc3\x9f" "e, \xc3\x96l",
       u"gemäß § 5, Grüße, Straße, Öl", false},
      {"French", "\xc2\xab net \xc2\xbb, \xc3\x87" "a, c\xc5\x93ur", u"« net », Ça, cœur", false},
      {"Korean", "\xea\xb3\x84\xec\x95\xbd\xec\x84\x9c", u"계약서", false},
      {"emoji", "\xe5\x90\x88\xe5\x90\x8c \xf0\x9f\x8e\x89", u"合同 🎉", false},
      {"German in UTF-16", "\xFF\xFE" + Utf16(u"Königstraße"), u"Königstraße", false},
      {"Cyrillic", "\xd0\xb4\xd0\xbe\xd0\xb3\xd0\xbe\xd0\xb2\xd0\xbe\xd1\x80", u"договор", true},
      {"kana", "\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf", u"こんにちは", true},
      {"Chinese in UTF-16", "\xFF\xFE" + Utf16(u"房屋租赁合同"), u"房屋租赁合同", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterValue v(&sheet);
    ASSERT_TRUE(LoadTextBytes(v, c.Bytes, 1, 0, false));
    ASSERT_EQ(v.ItemCount(), 1);
    EXPECT_EQ(v.GetItemTextW(0), c.Text);
    const TFontEx* got = sheet.kxTextFormats.GetItem(v.GetItemStyle(0));
    if (c.SameStyle) {
      EXPECT_EQ(v.GetItemStyle(0), 1);
    } else {
      EXPECT_TRUE(got->Unicode);
      EXPECT_TRUE(got->IsEqualIgnoring(gbk, tiA3)) << "looks as the caret's style";
    }
  }
  EXPECT_EQ(sheet.kxTextFormats.Count(), 3);
}

// A document with text in two styles (UTF-16 and GBK), paragraphs, a line break, a page break,
// a tab, a rule and a picture-like item that gives no text.
TEST_F(PlainTextTest, WritesTheGoldenTextInAnsiAndUtf16) {
  TWriterValue v(&sheet);
  v.AddTextW(u"Hello \u4E2D", 0, TkxTag(), 0);
  v.AddText(" \xd6\xd0\xce\xc4", 1, -1);  // " 中文" in GBK, style 1
  v.AddText("line", 1, 0);
  v.SetItemPageBreak(2, true);
  auto* rule = static_cast<TKxBreakElement*>(CreateDocItem(kxsBreak, &v));
  rule->LineWidth = 3;
  rule->ParaNo = 0;
  v.AddItem("", rule);
  v.AddText("x", 1, 0);
  TCusDocElement* tab = CreateDocItem(kxsTab, &v);
  tab->ParaNo = -1;
  v.AddItem("", tab);
  v.AddText("y", 1, -1);
  TCusDocElement* br = CreateDocItem(1, &v);
  br->ParaNo = 0;
  br->SetLineBreakBefore(true);
  v.AddItem("z", br);
  auto* box = new test::TTestWholeLine();  // stands where a table without text would
  box->StyleNo = kxsTable;
  box->ParaNo = 0;
  v.AddItem("", box);
  v.AddText("end", 1, 0);

  const std::string ansi =
      "Hello \xd6\xd0 \xd6\xd0\xce\xc4\r\nline\r\n=====\r\nx\ty\r\nz\r\nend";
  EXPECT_EQ(Save(v, false), ansi);
  const std::string wide =
      Utf16(u"Hello \u4E2D \u4E2D\u6587\r\nline\r\n=====\r\nx\ty\r\nz\r\nend");
  EXPECT_EQ(Save(v, true), wide);
  EXPECT_EQ(Save(v, true, true), "\xFF\xFE" + wide);
  EXPECT_EQ(Save(v, false, false, false, 5, true), "Hello \xd6\xd0 \xd6\xd0\xce\xc4\r\nline\r\nx\ty\r\nz\r\nend");

  // A selection from inside the first item to inside the third.
  v.SelFirst = 0;
  v.SelFirstOffset = 7;
  v.SelLast = 2;
  v.SelLastOffset = 3;
  EXPECT_EQ(Save(v, false, false, true), "\xd6\xd0 \xd6\xd0\xce\xc4\r\nli");
  // One item from its offset 2 to 4.
  v.SelFirst = v.SelLast = 2;
  v.SelFirstOffset = 2;
  v.SelLastOffset = 4;
  EXPECT_EQ(Save(v, false, false, true), "in");
}

// A list marker's text belongs to the selection's text only when the marker is selected: a word
// picked out of a numbered line is the word alone.
TEST_F(PlainTextTest, ASelectionHoldsTheListNumberOnlyWhenItHoldsTheMarker) {
  TCusDataList* list = sheet.kxListFormats.Add();
  TNodeLevel* level = list->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  TWriterValue v(&sheet);
  v.AddText("intro", 1, 0);
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, 0);
  Integer at = v.ItemCount();
  AnsiString empty;
  v.InsertItemAt(at, empty, m);
  v.AddText("item text", 1, -1);
  EXPECT_EQ(Save(v, false), "intro\r\n1. item text");
  v.SelFirst = 2;
  v.SelFirstOffset = 6;
  v.SelLast = 2;
  v.SelLastOffset = 10;
  EXPECT_EQ(Save(v, false, false, true), "text");
  EXPECT_EQ(Save(v, true, false, true), Utf16(u"text"));
  // From the start of the line's text: still without the number.
  v.SelFirstOffset = 1;
  EXPECT_EQ(Save(v, false, false, true), "item text");
  // From the paragraph before, over the marker: the number is in its place.
  v.SelFirst = 0;
  v.SelFirstOffset = 3;
  EXPECT_EQ(Save(v, false, false, true), "tro\r\n1. item text");
  EXPECT_EQ(Save(v, true, false, true), Utf16(u"tro\r\n1. item text"));
}

// A list number whose level text GBK cannot hold ("Článek 1") is written whole: the text file is
// UTF-8 with its byte-order mark, as for any letter GBK lacks.
TEST_F(PlainTextTest, AListNumberBeyondGbkIsWrittenWhole) {
  TCusDataList* list = sheet.kxListFormats.Add();
  TNodeLevel* level = list->Levels()->Add();
  level->ListType = rtOne;
  level->SetText(u"\u010Cl\u00E1nek %0:s");
  TWriterValue v(&sheet);
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, 0);
  Integer at = v.ItemCount();
  AnsiString empty;
  v.InsertItemAt(at, empty, m);
  v.AddText(Gbk("甲方"), 1, -1);
  test::TempDir dir;
  ASSERT_TRUE(v.SaveTextToFile(dir / "out.txt", 80, false));
  EXPECT_EQ(test::ReadAll(dir / "out.txt"), "\xEF\xBB\xBF" "\xC4\x8Cl\xC3\xA1nek 1 甲方");
}

TEST_F(PlainTextTest, FileRoundTripsKeepTheTextAndDetectTheEncoding) {
  test::TempDir dir;
  const std::string text = "first \xd6\xd0\r\n\r\nthird\r\nlast!";  // an even size: an odd one is never UTF-16
  test::WriteAll(dir / "in.txt", text);
  EXPECT_EQ(DetectTextFileEncoding(dir / "in.txt"), 2);
  TWriterValue v(&sheet);
  ASSERT_TRUE(v.LoadTextFromFile(dir / "in.txt", 1, 0, false));
  ASSERT_TRUE(v.SaveTextToFile(dir / "out.txt", 80, false));
  EXPECT_EQ(test::ReadAll(dir / "out.txt"), text);

  ASSERT_TRUE(v.SaveTextToFile(dir / "out16.txt", 80, true));
  EXPECT_EQ(test::ReadAll(dir / "out16.txt"), "\xFF\xFE" + Utf16(u"first \u4E2D\r\n\r\nthird\r\nlast!"));
  EXPECT_EQ(DetectTextFileEncoding(dir / "out16.txt"), 1);
  TWriterValue w(&sheet);
  ASSERT_TRUE(w.LoadTextWFromFile(dir / "out16.txt", 0, 0, false));
  EXPECT_EQ(Describe(w), Describe(v));

  // LF-only text comes back with CR LF.
  test::WriteAll(dir / "lf.txt", "a\nb\n");
  TWriterValue lf(&sheet);
  ASSERT_TRUE(lf.LoadTextFromFile(dir / "lf.txt", 1, 0, false));
  EXPECT_EQ(Save(lf, false), "a\r\nb\r\n");

  TWriterValue missing(&sheet);
  EXPECT_FALSE(missing.LoadTextFromFile(dir / "none.txt", 1, 0, false));
  EXPECT_FALSE(v.SaveTextToFile(dir / "no/such/folder/x.txt", 80, false));
}

// The text file is 8-bit GBK while the code page holds every letter of the document, else UTF-8
// with its byte-order mark: Unicode text GBK lacks, and 8-bit text of another code page, whose
// bytes would read as other letters in GBK. A check box's ticked box, which the 8-bit form
// writes as the nearest box GBK has, keeps a document GBK.
TEST_F(PlainTextTest, TheTextFileIsGbkOnlyWhileGbkHoldsEveryLetter) {
  TFontEx* western = sheet.kxTextFormats.Add();  // style 2: 8-bit Western
  western->FontName = "Arial";
  western->Charset = 0;
  western->Unicode = false;
  TFontEx* boxes = sheet.kxTextFormats.Add();  // style 3: a check box's picture font
  boxes->FontName = "Wingdings 2";
  boxes->Charset = 2;
  boxes->Unicode = false;
  TFontEx* symbol = sheet.kxTextFormats.Add();  // style 4: Greek letters and signs of the Symbol font
  symbol->FontName = "Symbol";
  symbol->Charset = 2;
  symbol->Unicode = false;
  const struct {
    const char* Name;
    std::u16string Unicode;  // in style 0
    std::string Western;     // in style 2
    std::string Box;         // in style 3, or in style 4 after a "|"
    std::string File;
  } cases[] = {
      // The Symbol font's "a" shows "α", its 0xE5 "∑": the text holds what it shows.
      {"the Symbol font", u"D-", "", "|a\xE5", Gbk("D-") + "\r\n" + Gbk("α∑") + "\r\n" + Gbk("中文")},
      {"GBK and Unicode Chinese", u"\u5408\u540c", "", "", Gbk("合同") + "\r\n" + Gbk("中文")},
      {"Unicode text GBK lacks", u"Stra\u00dfe", "", "",
       "\xEF\xBB\xBF" "Stra\xC3\x9F" "e\r\n" + std::string("中文")},
      {"Western bytes", u"\u5408\u540c", "Stra\xDF" "e", "",
       "\xEF\xBB\xBF" + std::string("合同\r\nStra\xC3\x9F") + "e\r\n中文"},
      {"a ticked box", u"\u5408\u540c", "", "R", Gbk("合同") + "\r\n\xA1\xF6\r\n" + Gbk("中文")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterValue v(&sheet);
    v.AddTextW(c.Unicode, 0, TkxTag(), 0);
    if (!c.Western.empty())
      v.AddText(c.Western, 2, 0);
    else if (!c.Box.empty() && c.Box[0] == '|')
      v.AddText(c.Box.substr(1), 4, 0);
    else if (!c.Box.empty())
      v.AddText(c.Box, 3, 0);
    v.AddText(Gbk("中文"), 1, 0);
    test::TempDir dir;
    ASSERT_TRUE(v.SaveTextToFile(dir / "out.txt", 80, false));
    EXPECT_EQ(test::ReadAll(dir / "out.txt"), c.File);
  }
}

// What the text export writes reads back as written: short texts of GBK's traditional and rare
// characters (whose pairs are also common characters of UTF-16) in the 8-bit style, exported and
// read by the text import. The export writes GBK where the reader takes its bytes for GBK, else
// UTF-8 with its byte-order mark.
TEST_F(PlainTextTest, TheExportedTextReadsBackAsWritten) {
  test::TempDir dir;
  for (const char* text : {"臺灣", "張偉", "喆", "堃", "犇", "曌", "們", "劉德華", "壹佰圓", "王喆", "合同", "3楼",
                           "毛", "陆毛梅", "乙方：張犇", "狝",
                           // GBK's euro sign and kana, and GBK words whose bytes are Big5 words too.
                           "单价：€25/件", "こんにちは", "ヒよ", "ら戳", "恨烈", "称爹", "禦芥"}) {
    SCOPED_TRACE(text);
    TWriterValue v(&sheet);
    v.AddText(Gbk(text), 1, 0);
    ASSERT_TRUE(v.SaveTextToFile(dir / "out.txt", 80, false));
    const std::string bytes = test::ReadAll(dir / "out.txt");
    TWriterValue back(&sheet);
    ASSERT_TRUE(LoadTextBytes(back, bytes, 1, 0, false));
    ASSERT_EQ(back.ItemCount(), 1);
    EXPECT_EQ(WideToUtf8(back.GetItemTextW(0)), text);
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
      const Integer gbk = DetectTextEncoding(Gbk(text));
      EXPECT_TRUE(gbk != kxteAnsi && gbk != kxteOddSize) << "GBK that reads back is written as GBK";
    } else {
      EXPECT_EQ(bytes, Gbk(text));
    }
  }
}

// Chinese text of other programs' code pages comes in as written: GB18030 with its four-byte
// sequences (characters beyond the BMP, letters GBK has not) and Big5, into the 8-bit GBK style
// where GBK holds every character, else into a Unicode style like it.
TEST_F(PlainTextTest, Gb18030AndBig5TextsComeInAsWritten) {
  const std::string lease = "房屋租賃契約書\r\n第一條 租賃標的位於臺北市信義區松仁路100號5樓。\r\n";
  const struct {
    const char* Name;
    std::string Bytes;
    Integer Encoding;
    std::u16string Text;
    bool Unicode;
  } cases[] = {
      {"GB18030 beyond the BMP", WideToAnsi(Utf8ToWide("甲方：王𪚥"), CP_GB18030), kxteGb18030, u"甲方：王𪚥", true},
      {"GB18030 letters GBK has not", WideToAnsi(Utf8ToWide("Ürümqi 乌鲁木齐"), CP_GB18030), kxteGb18030,
       u"Ürümqi 乌鲁木齐", true},
      {"Big5", WideToAnsi(Utf8ToWide(lease), CP_BIG5), kxteBig5, Utf8ToWide("房屋租賃契約書"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(DetectTextEncoding(c.Bytes), c.Encoding);
    TWriterValue v(&sheet);
    ASSERT_TRUE(LoadTextBytes(v, c.Bytes, 1, 0, false));
    EXPECT_EQ(v.GetItemTextW(0), c.Text);
    EXPECT_EQ(sheet.kxTextFormats.GetItem(v.GetItemStyle(0))->Unicode, c.Unicode);
  }
}

// What the text import says of a text it could not read whole: the code page it took and how many
// characters it could not read; nothing of a text read whole.
TEST_F(PlainTextTest, ATextReadWithUnconvertiblePairsSaysItsCodePage) {
  const std::string lease = WideToAnsi(Utf8ToWide("房屋租賃契約書\r\n第一條 租賃標的位於臺北市信義區松仁路100號5樓。\r\n"), CP_BIG5);
  const struct {
    std::string Bytes;
    const char* CodePage;
    size_t Unconvertible;
  } cases[] = {
      {lease, "Big5", 0},
      {lease + "\xA3\xC0\xA3\xC1", "Big5", 2},  // two pairs Big5 has not
      {Gbk("违约金 100元\r\n甲方：张三\r\n"), "GBK", 0},
      {Gbk("违约金 100元\r\n甲方：张三\r\n") + "\xFF", "GBK", 1},
      {WideToAnsi(Utf8ToWide("单价：€25/件"), CP_GB18030), "GB18030", 0},
      {"Gr\xC3\xB6\xC3\x9F" "e \xFF", "UTF-8", 1},
      {Utf16(u"\uFEFF合同\xD800"), "UTF-16", 1},
      // Big-endian with its mark: its characters are counted as read, swapped.
      {std::string("\xFE\xFF\x8F\xDD\x7E\xA6\x91\xD1"), "UTF-16", 0},
      {std::string("\xFE\xFF\xD8\x00\x54\x08", 6), "UTF-16", 1},
      // GB18030-2005's four-byte forms of the characters GB18030-2022 moved to pairs.
      {Gbk("违约金") + "\x84\x31\x82\x37\x82\x35\x91\x34", "GB18030", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes);
    const TTextReading reading = TextBytesReading(c.Bytes);
    EXPECT_EQ(reading.CodePage, c.CodePage);
    EXPECT_EQ(reading.Unconvertible, c.Unconvertible);
    EXPECT_EQ(TextReadingNotice(reading).empty(), c.Unconvertible == 0);
  }
  EXPECT_EQ(TextReadingNotice({"Big5", 2}), "文件按 Big5 编码读入, 其中 2 个字符不能识别, 显示为 \"#\"");
  EXPECT_EQ(TextReadingNotice({"UTF-8", 1}), "文件按 UTF-8 编码读入, 其中 1 个字符不能识别, 显示为 \"\uFFFD\"");
}

// A UTF-16 text cut short by one byte has lost half of its last letter: the reading counts it
// as a letter it could not read and shows it as "#" where it stood, marked or not, of either byte
// order; an odd line end an 8-bit tool added is no letter and is left out without a word.
TEST_F(PlainTextTest, AUtf16TextCutByOneByteCountsItsLostLetter) {
  const std::string le = Utf16(u"租赁合同地址"), be = [&] {
    std::string b = le;
    for (size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
    return b;
  }();
  struct TCase {
    const char* name;
    std::string bytes;
    std::u16string text;
    size_t unconvertible;
  } cases[] = {
      {"no mark", le.substr(0, le.size() - 1), u"租赁合同地#", 1},
      {"marked", "\xFF\xFE" + le.substr(0, le.size() - 1), u"租赁合同地#", 1},
      {"big-endian, marked", "\xFE\xFF" + be.substr(0, be.size() - 1), u"租赁合同地#", 1},
      {"a line end added", "\xFF\xFE" + le + "\n", u"租赁合同地址", 0},
      {"whole", "\xFF\xFE" + le, u"租赁合同地址", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TTextReading reading = TextBytesReading(c.bytes);
    EXPECT_EQ(reading.CodePage, "UTF-16");
    EXPECT_EQ(reading.Unconvertible, c.unconvertible);
    EXPECT_EQ(TextReadingNotice(reading).empty(), c.unconvertible == 0);
    TWriterValue v(&sheet);
    ASSERT_TRUE(LoadTextBytes(v, c.bytes, 1, 0, false));
    std::u16string text;
    for (Integer i = 0; i < v.ItemCount(); ++i) text += v.GetItemTextW(i);
    EXPECT_EQ(WideToUtf8(text), WideToUtf8(c.text));
  }
}

// A stray 0xFF between the bytes of a pair (no GBK text holds the byte) is one character the
// code page has not: the pair around it and the rest of the line read as written.
TEST_F(PlainTextTest, AStrayByteInsideAPairLeavesTheRestOfTheLine) {
  std::string bytes;
  const std::string line = Gbk("违约金由甲方于签订合同之日起十日内支付给乙方");
  for (size_t i = 0; i < line.size(); i += 2) bytes += line.substr(i, 1) + (i % 6 == 0 ? "\xFF" : "") + line.substr(i + 1, 1);
  const TTextReading reading = TextBytesReading(bytes);
  EXPECT_EQ(reading.Unconvertible, 8u);
  std::u16string expected;
  for (size_t i = 0; i < line.size(); i += 2) expected += AnsiToWide(line.substr(i, 2), CP_GBK) + (i % 6 == 0 ? u"#" : u"");
  TWriterValue v(&sheet);
  ASSERT_TRUE(LoadTextBytes(v, bytes, 1, 0, false));
  EXPECT_EQ(WideToUtf8(v.GetItemTextW(0)), WideToUtf8(expected));
}

// A text file read and stored in the native stream (as the editor keeps a contract) and read
// back costs a few heap blocks a line: the writer writes each record from the item's own text,
// and the reader makes one item and one entry for a record of one line. What the lines cost is
// told apart from the fixed cost of a stream (its style sections, its buffer) by storing the
// file's lines once and twice.
TEST_F(PlainTextTest, LinesGoThroughTheNativeStreamAtAFewHeapBlocksALine) {
#ifndef KX_COUNTS_ALLOCATIONS
  GTEST_SKIP() << "heap blocks are counted under the address sanitizer";
#else
  // Lines of more than a short string each, every other one after a page break: records of one
  // line each.
  const std::string file = test::ReadAll(KX_TEST_DATA "/fuzz/plain_text/page-broken-lines.txt");
  struct TBlocks {
    long Written = 0, Read = 0;
  };
  auto roundTrip = [&](int copies) {
    TWriterValue doc(&sheet);
    for (int k = 0; k < copies; ++k) {
      TMemoryStream in(file);
      EXPECT_TRUE(doc.LoadTextFromStream(in, 1, 0, false));
    }
    EXPECT_EQ(doc.ItemCount(), 8 * copies);
    TBlocks blocks;
    TMemoryStream stored;
    {
      test::TAllocationCount count;
      SaveToStream(doc, stored, false, clNone, nullptr, nullptr);
      blocks.Written = count.Count();
    }
    stored.SetPosition(0);
    TWriterValue back(&sheet);
    bool loaded = false;
    {
      test::TAllocationCount count;
      TColor color = clNone;
      loaded = LoadFromStream(back, stored, color, nullptr, nullptr);
      blocks.Read = count.Count();
    }
    EXPECT_TRUE(loaded);
    EXPECT_EQ(Describe(back), Describe(doc));
    return blocks;
  };
  const TBlocks once = roundTrip(1), twice = roundTrip(2);
  const long lines = 8;
  // Writing: at most the buffer's growth (a copy of each text and a list for each record were
  // two blocks a line). Reading: the item, its entry and its text, and the item list's growth (a
  // copy of the record's item and of the text were two more a line).
  EXPECT_LE(twice.Written - once.Written, lines / 2);
  EXPECT_LE(twice.Read - once.Read, 3 * lines + 4);
#endif
}

}  // namespace
}  // namespace kx

namespace kx::test {
namespace {

// A control or a non-character is no letter of a document. A text file's (UTF-8, UTF-16 of
// either order, GBK) are dropped as the file comes in, while tab, VT and FF keep their meaning
// and a NUL its "#"; the import says how many it dropped, and the document goes through RTF and
// a text file and comes back as it is (RTF's reader finds nothing to drop).
TEST(TextImportTest, ControlsAndNonCharactersAreDroppedSaidAndTheTextTripsWhole) {
  const std::u16string clean = u"违约金 100元\t甲方\x0B乙方\x0C第二页#";
  const std::u16string dirty = u"违约金\x01 100元\x07\t甲方\uFFFF\x0B乙方\uFDD0\x0C第二页\x1F\U0001FFFE#";
  const std::u16string dirtyGbk = u"违约金\x01 100元\x07\t甲方\x0B乙方\x1B\x0C第二页\x1F\x7F";
  const std::u16string cleanGbk = u"违约金 100元\t甲方\x0B乙方\x0C第二页\x7F";  // DEL is no C0 control
  const auto bigEndian = [](const std::string& le) {
    std::string be;
    for (size_t i = 0; i + 1 < le.size(); i += 2) be += std::string{le[i + 1], le[i]};
    return be;
  };
  const struct {
    const char* Name;
    std::string Dirty, Clean;
    size_t Dropped;
    const char* CodePage;
  } cases[] = {
      {"UTF-8", WideToUtf8(dirty), WideToUtf8(clean), 6, "UTF-8"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + WideToUtf8(dirty), "\xEF\xBB\xBF" + WideToUtf8(clean), 6, "UTF-8"},
      {"UTF-16", Utf16(u"\uFEFF" + dirty), Utf16(u"\uFEFF" + clean), 6, "UTF-16"},
      {"UTF-16 big-endian", bigEndian(Utf16(u"\uFEFF" + dirty)), bigEndian(Utf16(u"\uFEFF" + clean)), 6, "UTF-16"},
      {"NUL in UTF-16", Utf16(u"\uFEFF" + dirty + std::u16string(1, u'\0')), Utf16(u"\uFEFF" + clean + u"#"), 6, "UTF-16"},
      {"GBK", Gbk(WideToUtf8(dirtyGbk)), Gbk(WideToUtf8(cleanGbk)), 4, "GBK"},
      {"NUL in GBK", Gbk(WideToUtf8(dirtyGbk)) + std::string(1, '\0'), Gbk(WideToUtf8(cleanGbk)) + "#", 4, "GBK"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TRtfWriterDoc got, want;
    ASSERT_TRUE(LoadTextBytes(got, c.Dirty, 0, 0, false));
    ASSERT_TRUE(LoadTextBytes(want, c.Clean, 0, 0, false));
    const std::string text = Dump(got);
    EXPECT_EQ(text, Dump(want));
    EXPECT_NE(text.find("第二页"), std::string::npos) << text;

    const TTextReading reading = TextBytesReading(c.Dirty);
    EXPECT_EQ(reading.CodePage, c.CodePage);
    EXPECT_EQ(reading.Dropped, c.Dropped);
    EXPECT_EQ(TextReadingNotice(reading), "文件按 " + std::string(c.CodePage) + " 编码读入, 其中 " +
                                              std::to_string(c.Dropped) + " 个控制字符或非字符没有读入");
    EXPECT_EQ(TextReadingNotice(TextBytesReading(c.Clean)), "");

    TRtfWriterDoc fromRtf;
    ASSERT_EQ(fromRtf.Read(got.Rtf()), 0);
    EXPECT_EQ(Dump(fromRtf), text);
    EXPECT_EQ(fromRtf.Options.MalformedPieces, 0);
    // A text file holds no line break or page break apart from a paragraph's end: what comes
    // back writes the same file.
    for (const bool unicode : {true, false}) {
      TMemoryStream file, again;
      ASSERT_TRUE(got.SaveTextToStream("", file, 80, false, false, unicode, unicode));
      TRtfWriterDoc fromText;
      ASSERT_TRUE(LoadTextBytes(fromText, file.Bytes(), 0, 0, false));
      ASSERT_TRUE(fromText.SaveTextToStream("", again, 80, false, false, unicode, unicode));
      EXPECT_EQ(again.Bytes(), file.Bytes()) << (unicode ? "UTF-16" : "8-bit");
      EXPECT_NE(Dump(fromText).find("第二页"), std::string::npos);
    }
  }
  // Both counts are said where both are.
  EXPECT_EQ(TextReadingNotice({"GBK", 1, false, 2}),
            "文件按 GBK 编码读入, 其中 1 个字符不能识别, 显示为 \"#\", 2 个控制字符或非字符没有读入");
}

// Halves of surrogate pairs alone in a UTF-16 file come in as the "#" the notice says they are,
// also on both sides of a non-character dropped between them: never the letter beyond the BMP
// that the two would make side by side.
TEST(TextImportTest, LoneHalvesOfSurrogatePairsAroundADroppedLetterComeInAsHashes) {
  for (const std::u16string& around : {std::u16string(u"\xD800\xFFFE\xDC00"), std::u16string(u"\xDBFF\xFFFF\xDFFF")}) {
    const std::string bytes = Utf16(u"\uFEFF甲" + around + u"乙");
    TRtfWriterDoc got, want;
    ASSERT_TRUE(LoadTextBytes(got, bytes, 0, 0, false));
    ASSERT_TRUE(LoadTextBytes(want, Utf16(u"\uFEFF甲##乙"), 0, 0, false));
    EXPECT_EQ(Dump(got), Dump(want));
    EXPECT_EQ(TextReadingNotice(TextBytesReading(bytes)),
              "文件按 UTF-16 编码读入, 其中 2 个字符不能识别, 显示为 \"#\", 1 个控制字符或非字符没有读入");
  }
}

TEST(SelectedTextTest, TheSelectionAsAnsiOrUtf16) {
  InstallDocumentWriterHooks();
  TLayoutDoc d(300);
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  d.Add("alpha beta");
  d.Add("gamma");
  d.Layout();
  AnsiString text = "stale";
  d.GetSelectedText(false, text);
  EXPECT_EQ(text, "");
  d.SetSelectionBounds(0, 7, 1, 3);
  d.GetSelectedText(false, text);
  EXPECT_EQ(text, "beta\r\nga");
  d.GetSelectedText(true, text);
  EXPECT_EQ(text, Utf16(u"beta\r\nga"));
}

}  // namespace
}  // namespace kx::test
