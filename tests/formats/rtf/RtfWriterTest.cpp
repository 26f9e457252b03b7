#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "../WriterTestSupport.h"
#include "RtfTestSupport.h"
#include "core/ExportRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/output/RtfOutput.h"
#include "document/settings/PageSetup.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::TWriterValue;
using test::Utf16;

class RtfWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::MakeWriterSheet(sheet);
    InitPageSetupDefaults();
  }
  std::string Rtf(TkxCustomValue& v, bool selection = false) {
    TMemoryStream ms;
    EXPECT_TRUE(v.SaveRTFToStream(ms, "", selection, 0, clWindow, nullptr, 0));
    return ms.Bytes();
  }
  // The part after the page setup: the paragraphs.
  std::string Body(const std::string& rtf) {
    size_t p = rtf.find("\\margb");
    return p == std::string::npos ? rtf : rtf.substr(rtf.find_first_not_of("0123456789", p + 6));
  }
  TFormat sheet;
};

// Two styles, paragraphs, a line break, a page break and a tab; the header with its font and
// colour tables and the page setup.
TEST_F(RtfWriterTest, GoldenDocument) {
  TWriterValue v(&sheet);
  v.AddTextW(u"Hello", 0, TkxTag(), 0);
  v.AddText(" bold", 1, -1);
  v.AddTextW(u"second", 0, TkxTag(), 0);
  TCusDocElement* br = CreateDocItem(1, &v);
  br->ParaNo = 0;
  br->SetLineBreakBefore(true);
  v.AddItem("line", br);
  TCusDocElement* tab = CreateDocItem(kxsTab, &v);
  tab->SetTextStyleNo(1);
  tab->ParaNo = -1;
  v.AddItem("", tab);
  v.AddText("third", 1, 0);
  v.SetItemPageBreak(v.ItemCount() - 1, true);

  const std::string expected =
      "{\\rtf1\\ansi\\ansicpg936\\uc1\\deff0\\deflang2052\\deflangfe2052\\ltrdoc"
      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil\\fcharset134 Arial;}}"
      "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
      "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
      "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;"
      "\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
      "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
      "\\red192\\green192\\blue192;}\r\n\r\n"
      "\\uc1\\paperw11907\\paperh16840\\margl1418\\margt1134\\margr850\\margb1134"
      "\r\n\\pard\\sl288\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\ltrpar "
      "\\plain \\f0\\ltrch\\fs20 Hello\\plain \\f1\\b\\ltrch\\fs24\\cf6  bold"
      "\r\n\\par \\pard\\sl288\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\ltrpar \\plain \\f0\\ltrch\\fs20 second"
      "\r\n\\line \\plain \\f1\\b\\ltrch\\fs24\\cf6 line\\tab "
      "\r\n\\par \\pard\\pagebb\\sl288\\slmult1\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\ltrpar "
      "\\plain \\f1\\b\\ltrch\\fs24\\cf6 third}";
  EXPECT_EQ(Rtf(v), expected);
}

TEST_F(RtfWriterTest, TextIsEscaped) {
  TFontEx* japanese = sheet.kxTextFormats.Add();
  japanese->Unicode = true;
  japanese->Charset = 128;  // code page 932
  struct Case {
    Integer style;  // 0 UTF-16, 1 GBK, 2 UTF-16 in a Japanese font
    std::u16string wide;
    const char* ansi;
    const char* rtf;
  } cases[] = {
      {1, u"", "a\\b{c}", "a\\\\b\\{c\\}"},
      {1, u"", "\xd6\xd0\xce\xc4", "\\'d6\\'d0\\'ce\\'c4"},
      {1, u"", "tab\x01", "tab\\'01"},
      // In GBK the bytes 160 and 149 belong to character pairs: never the nbsp and bullet words.
      {1, u"", "\x81\xa0\x95\x40", "\\'81\\'a0\\'95@"},
      {0, u"a\\{}", nullptr, "a\\\\\\{\\}"},
      {0, u"\u4E2D", nullptr, "\\uc2\\u20013 \\'d6\\'d0\\uc1 "},
      {0, u"\uFFFD", nullptr, "\\u-3 #"},  // no GBK form: the conversion's "#"
      {0, u"\u2014\u00A0", nullptr, "\\emdash \\~"},
      // A fallback's bytes are escaped each: cp932's "表" ends in 5C, a backslash in ASCII.
      {2, u"\u8868", nullptr, "\\uc2\\u-30616 \\'95\\'5c\\uc1 "},
  };
  for (const Case& c : cases) {
    TWriterValue v(&sheet);
    if (c.ansi)
      v.AddText(c.ansi, c.style, 0);
    else
      v.AddTextW(c.wide, c.style, TkxTag(), 0);
    std::string body = Body(Rtf(v));
    std::string tail = std::string(c.rtf) + "}";
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(body.substr(body.size() - tail.size()), tail) << c.rtf;
  }
  // Without option $4: "\uc0" and no fallback.
  struct TNoFallback : TWriterValue {
    using TWriterValue::TWriterValue;
    Byte GetRtfOptions() override { return 0x18; }
  } nf(&sheet);
  nf.AddTextW(u"\u4E2D", 0, TkxTag(), 0);
  std::string rtf = Rtf(nf);
  EXPECT_NE(rtf.find("\\uc0\\paperw"), std::string::npos);
  EXPECT_NE(rtf.find("\\u20013 }"), std::string::npos);
}

TEST_F(RtfWriterTest, PicturesRulesAndLists) {
  TCusDataList* list = sheet.kxListFormats.Add();
  TNodeLevel* level = list->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  TCusDataList* bullets = sheet.kxListFormats.Add();
  bullets->Levels()->Add();  // a bullet: the byte 183
  TWriterValue v(&sheet);
  auto bmp = std::make_unique<TBitmap>(10, 5);
  auto* pic = TKxPictureEle::New(0, std::move(bmp), &v);
  pic->WidthOverride = 20;
  pic->ParaNo = 0;
  v.AddItem("", pic);
  auto* rule = static_cast<TKxBreakElement*>(CreateDocItem(kxsBreak, &v));
  rule->LineWidth = 2;
  rule->Color = 0x123456;
  rule->ParaNo = 0;
  v.AddItem("", rule);
  for (Integer listNo : {0, 0, 1}) {
    auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
    m->Init(&v, false, 1, 0, listNo);
    Integer at = v.ItemCount();
    AnsiString empty;
    v.InsertItemAt(at, empty, m);
    v.AddText("entry", 1, -1);
  }
  std::string rtf = Rtf(v);
  // The bitmap: 10 x 5, rows of 32 bytes (24 bits a pixel, padded), the size it is shown at in
  // twips (twice as wide), then the BMP image without its file header.
  EXPECT_NE(rtf.find("{\\pict\\dibitmap0\\wbmwidthbytes32\\picw10\\pich5"
                     "\\picwgoal300\\pichgoal75 280000000A000000050000000100180000"),
            std::string::npos);
  // The rule's colour is in the table (after the 17 fixed ones) and its width in twips.
  EXPECT_NE(rtf.find("\\red86\\green52\\blue18;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\brdrb\\brdrs\\brdrw30\\brdrcf17\\par\\pard"), std::string::npos);
  // Two lists, their overrides 1 and 2, the marker texts.
  EXPECT_NE(rtf.find("{\\*\\listtable"), std::string::npos);
  EXPECT_NE(rtf.find("{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}"), std::string::npos);
  EXPECT_NE(rtf.find("\\listoverridecount0\\ls1}"), std::string::npos);
  EXPECT_NE(rtf.find("\\listoverridecount0\\ls2}"), std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain\\f2\\fs16 1.\\tab}\\ls1\\ilvl0 "), std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain\\f2\\fs16 2.\\tab}\\ls1\\ilvl0 "), std::string::npos);
  EXPECT_NE(rtf.find("{\\listtext\\pard\\plain\\f2\\fs16 \\'b7\\tab}\\ls2\\ilvl0 "),
            std::string::npos);
  EXPECT_NE(rtf.find("\\li0\\fi0\\jclisttab\\tx150"), std::string::npos);
}

// Font names go into the table as the style sheet holds them ("Odd", not "odd": a trip keeps the
// name) with their 8-bit bytes escaped; the bytes that would change the table's structure are
// escaped too. Bookmarks without a name are numbered on, the
// document's pending one included. A table or rule with a page break takes "\\page" in place of
// the paragraph end.
TEST_F(RtfWriterTest, FontNamesBookmarksAndWholeLinePageBreaks) {
  sheet.kxTextFormats.GetItem(1)->FontName = "Odd}{\\f9 ;x";
  TWriterValue v(&sheet);
  v.SetPendingCheckpoint("", false, TkxTag());
  v.AddText("one", 1, 0);
  v.SetPendingCheckpoint("", false, TkxTag());
  v.AddText("two", 1, 0);
  auto* rule = static_cast<TKxBreakElement*>(CreateDocItem(kxsBreak, &v));
  rule->ParaNo = 0;
  v.AddItem("", rule);
  v.SetItemPageBreak(v.ItemCount() - 1, true);
  v.SetPendingCheckpoint("", false, TkxTag());
  const std::string rtf = Rtf(v);
  EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset134 Odd\\'7d\\'7b\\'5cf9 \\'3bx;}}"), std::string::npos)
      << rtf;
  for (const char* mark : {"{\\*\\bkmkstart  0}{\\*\\bkmkend  0}", "{\\*\\bkmkstart  1}{\\*\\bkmkend  1}",
                           "{\\*\\bkmkstart  2}{\\*\\bkmkend  2}}"})
    EXPECT_NE(rtf.find(mark), std::string::npos) << mark;
  // The paragraph before the rule ends; the page break stands where the rule's paragraph begins.
  const size_t ruleAt = rtf.find("two\r\n\\par \\pard");
  ASSERT_NE(ruleAt, std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\page ", ruleAt), std::string::npos) << rtf;
}

// The font table holds each font once: a style whose font differs only in the case of its name
// shares the entry (named as the first style that has it), one of another charset gets its own.
TEST_F(RtfWriterTest, StylesShareTheEntryOfTheirFont) {
  for (auto [name, charset] : {std::pair<const char*, Integer>{"ARIAL", 134}, {"Arial", 0}}) {
    TFontEx* f = sheet.kxTextFormats.Add();
    f->Unicode = false;
    f->FontName = name;
    f->Charset = charset;
    f->Size = 12;
  }
  TWriterValue v(&sheet);
  v.AddText("one", 1, 0);
  v.AddText("two", 2, 0);
  v.AddText("three", 3, 0);
  const std::string rtf = Rtf(v);
  EXPECT_NE(rtf.find("{\\f1\\fnil\\fcharset134 Arial;}{\\f2\\fnil\\fcharset0 Arial;}}"),
            std::string::npos)
      << rtf;
  for (const char* run :
       {"\\f1\\b\\ltrch\\fs24\\cf6 one", "\\f1\\ltrch\\fs24 two", "\\f2\\ltrch\\lang1033\\fs24 three"})
    EXPECT_NE(rtf.find(run), std::string::npos) << run << "\n" << rtf;
}

// The font and colour tables are numbered in the order the text first uses its styles, which is
// the order a reading makes them in, whatever the style sheet's order: the RTF that a reading of
// the file writes is the file. The fonts of styles nothing uses still come, after the others.
TEST_F(RtfWriterTest, FontsAndColoursAreNumberedInTheOrderTheTextUsesThem) {
  auto style = [&](const char* name, Integer charset, TColor color) {
    TFontEx* f = sheet.kxTextFormats.Add();
    f->Unicode = false;
    f->FontName = name;
    f->Charset = charset;
    f->Size = 12;
    f->Color = color;
  };
  style("KaiTi", 134, 0x336699);    // 2: used first
  style("Courier New", 0, 0x123456);  // 3: used by nothing
  sheet.kxTextFormats.GetItem(1)->Color = 0x654321;
  TWriterValue v(&sheet);
  v.AddText("kai", 2, 0);
  v.AddText("arial", 1, 0);
  const std::string made = Rtf(v);
  EXPECT_NE(made.find("{\\f1\\fnil\\fcharset134 KaiTi;}{\\f2\\fnil\\fcharset134 Arial;}"
                      "{\\f3\\fnil\\fcharset0 Courier New;}}"),
            std::string::npos)
      << made;
  EXPECT_NE(made.find("\\red153\\green102\\blue51;\\red33\\green67\\blue101;\\red86\\green52\\blue18;"),
            std::string::npos)
      << made;

  // Documents whose style sheet is not in the order of use: the one made above without its
  // unused style, and one read from a file whose first paragraph, the only text before a table
  // that uses its fonts the other way round, is then deleted (as an import leaves out what it
  // does not take). Each writes, reads back and writes the same file.
  sheet.kxTextFormats.Delete(3);
  const std::string table =
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}{\\f1\\fcharset0 Arial;}"
      "{\\f2\\fcharset134 KaiTi;}}{\\colortbl;\\red1\\green2\\blue3;\\red4\\green5\\blue6;}"
      "\\pard{\\f1\\cf1 first}\\par\\trowd\\cellx2000\\cellx4000\\pard\\intbl{\\f2\\cf2 kai}\\cell"
      "\\pard\\intbl{\\f1\\cf1 arial}\\cell\\row\\pard{\\f1\\cf1 last}\\par}";
  test::TRtfWriterDoc read;
  read.EditorModes();
  read.Sheet.kxTextFormats.GetItem(0)->Charset = 134;
  ASSERT_EQ(read.Read(table), 0);
  ASSERT_TRUE(read.IsTextItem(0));
  read.DeleteItems(0, 1);
  for (TkxCustomValue* doc : {static_cast<TkxCustomValue*>(&v), static_cast<TkxCustomValue*>(&read)}) {
    TMemoryStream first;
    ASSERT_TRUE(doc->SaveRTFToStream(first, "", false, 0, clWindow, nullptr, 0));
    test::TRtfWriterDoc back;
    back.EditorModes();
    back.Sheet.kxTextFormats.GetItem(0)->Charset = 134;  // a Chinese document, as the first
    ASSERT_EQ(back.Read(first.Bytes()), 0);
    EXPECT_EQ(back.Rtf(), first.Bytes());
  }
  // LibreOffice shows each text in its own font.
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  ASSERT_TRUE(read.SaveRTFToFile(dir / "doc.rtf", false, clWindow));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to html doc.rtf"));
  const std::string html = test::ReadAll(dir / "doc.html");
  auto fontOf = [&](const std::string& text) {
    const size_t at = html.find(">" + text);
    const size_t face = at == std::string::npos ? std::string::npos : html.rfind("face=\"", at);
    return face == std::string::npos ? std::string() : html.substr(face + 6, html.find_first_of(",\"", face + 6) - face - 6);
  };
  EXPECT_EQ(fontOf("kai"), "KaiTi") << html;
  EXPECT_EQ(fontOf("arial"), "Arial") << html;
  EXPECT_EQ(fontOf("last"), "Arial") << html;
}

// A font name GBK cannot hold is written whole (its code page's bytes where the font's code page
// holds a letter, \uN? where not), read back whole, and written again the same; a name GBK holds
// is written as ever. LibreOffice shows each text in its font.
// The style sheet writes a style name GBK lacks with its letters beyond ASCII as \uN?; a GBK name
// stays its bytes. Our reader and LibreOffice read every name back whole.
TEST_F(RtfWriterTest, StyleNamesBeyondGbkAreWrittenWholeAndReadBack) {
  struct TStyleNames : TWriterValue {
    using TWriterValue::TWriterValue;
    Byte GetRtfOptions() override { return Byte(TWriterValue::GetRtfOptions() | kxroStyleSheet); }
  } v(&sheet);
  const struct {
    const char* Name;
    const char* Written;
  } names[] = {
      {"제목 1", "\\u-14308?\\u-17751? 1;"},
      {"🔹列表", "\\u-10179?\\u-8903?\\u21015?\\u-30616?;"},
      {"Článek", "\\u268?l\\u225?nek;"},
      {"正文", "\\'d5\\'fd\\'ce\\'c4;"},
  };
  for (const auto& n : names) {
    sheet.kxSegFormats.Add()->SetStyleName(Utf8ToWide(n.Name));
    sheet.kxTextFormats.Add()->SetStyleName(Utf8ToWide(n.Name));
  }
  v.AddTextW(u"x", 0, TkxTag(), 0);
  const std::string rtf = Rtf(v);
  for (const auto& n : names) EXPECT_NE(rtf.find(n.Written), std::string::npos) << n.Name << "\n" << rtf;
  TWordOpener reader;
  TMemoryStream in(rtf);
  ASSERT_EQ(reader.ReadFromStream(in), 0);
  std::vector<std::string> read;
  for (const auto& style : reader.Styles()) read.push_back(WideToUtf8(style.NameW));
  for (const auto& n : names) EXPECT_EQ(std::count(read.begin(), read.end(), n.Name), 2) << n.Name;

  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  test::WriteAll(dir / "doc.rtf", rtf);
  ASSERT_TRUE(test::Soffice(dir, "--convert-to fodt doc.rtf"));
  const std::string xml = test::ReadAll(dir / "doc.fodt");
  for (const auto& n : names)
    EXPECT_TRUE(xml.find("style:display-name=\"" + std::string(n.Name) + "\"") != std::string::npos ||
                xml.find("style:name=\"" + std::string(n.Name) + "\"") != std::string::npos)
        << n.Name;
}

TEST_F(RtfWriterTest, FontNamesBeyondGbkAreWrittenWholeAndReadBack) {
  const struct {
    const char* Face;
    Integer Charset;
    const char* Entry;  // the font table's entry for it
  } fonts[] = {
      {"맑은 고딕", 129, "\\fcharset129 \\'b8\\'bc\\'c0\\'ba \\'b0\\'ed\\'b5\\'f1;"},
      {"맑은 고딕", 134, "\\fcharset134 \\u-17967?\\u-14528? \\u-21280?\\u-19179?;"},
      {"𠀀 Sans", 0, "\\fcharset0 \\u-10176?\\u-9216? Sans;"},
      {"Café 宋", 134, "\\fcharset134 Caf\\'a8\\'a6 \\'cb\\'ce;"},
  };
  sheet.kxTextFormats.Delete(1);  // every style in use: the reading makes the same sheet
  TWriterValue v(&sheet);
  v.AddTextW(u"plain", 0, TkxTag(), 0);
  for (const auto& f : fonts) {
    TFontEx* style = sheet.kxTextFormats.Add();
    style->Unicode = true;
    style->Charset = TFontCharset(f.Charset);
    style->SetFaceUtf8(f.Face);
    v.AddTextW(u"text" + Utf8ToWide(std::to_string(&f - fonts)), sheet.kxTextFormats.GetCount() - 1, TkxTag(), 0);
  }
  const std::string rtf = Rtf(v);
  EXPECT_NE(rtf.find("\\fcharset134 \\'cb\\'ce\\'cc\\'e5;"), std::string::npos) << rtf;
  for (const auto& f : fonts) EXPECT_NE(rtf.find(f.Entry), std::string::npos) << f.Entry << "\n" << rtf;
  test::TRtfWriterDoc back;
  back.EditorModes();
  back.Sheet.kxTextFormats.GetItem(0)->Charset = 134;
  ASSERT_EQ(back.Read(rtf), 0);
  std::vector<std::string> faces;
  for (Integer i = 0; i < back.ItemCount(); ++i) {
    const TFontEx* style = back.Sheet.kxTextFormats.GetItem(back.GetItemStyle(i));
    const std::string face = style->FaceUtf8() + " " + std::to_string(style->Charset);
    if (faces.empty() || faces.back() != face) faces.push_back(face);
  }
  EXPECT_EQ(faces, (std::vector<std::string>{"宋体 134", "맑은 고딕 129", "맑은 고딕 134", "𠀀 Sans 0", "Café 宋 134"}));
  EXPECT_EQ(back.Rtf(), rtf);

  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  test::WriteAll(dir / "doc.rtf", rtf);
  ASSERT_TRUE(test::Soffice(dir, "--convert-to html doc.rtf"));
  const std::string html = test::ReadAll(dir / "doc.html");
  for (const auto& f : fonts) {
    const size_t at = html.find(">text" + std::to_string(&f - fonts));
    ASSERT_NE(at, std::string::npos) << f.Face << "\n" << html;
    const size_t face = html.rfind("face=\"", at);
    ASSERT_NE(face, std::string::npos) << html;
    EXPECT_EQ(html.substr(face + 6, html.find_first_of(",\"", face + 6) - face - 6), f.Face) << html;
  }
}

// A damaged style's huge line spacing is written bounded, as the reader bounds it.
TEST_F(RtfWriterTest, AHugeLineSpacingIsWrittenBounded) {
  sheet.kxSegFormats.GetItem(0)->LineSpacingType = vsmIndirec;
  sheet.kxSegFormats.GetItem(0)->LineSpacing = MaxInt;
  TWriterValue v(&sheet);
  v.AddText("one", 1, 0);
  const std::string rtf = Rtf(v);
  EXPECT_NE(rtf.find("\\sl240000\\slmult1"), std::string::npos) << rtf;
}

TEST_F(RtfWriterTest, SelectionAndEmptyDocument) {
  TWriterValue v(&sheet);
  EXPECT_EQ(Rtf(v), "");
  v.AddText("abcdef", 1, 0);
  v.AddText("ghi", 1, 0);
  v.SelFirst = 0;
  v.SelFirstOffset = 3;
  v.SelLast = 1;
  v.SelLastOffset = 2;
  std::string body = Body(Rtf(v, true));
  EXPECT_NE(body.find("cdef\r\n\\par "), std::string::npos);
  EXPECT_EQ(body.substr(body.size() - 3), " g}");
}

// LibreOffice reads the written RTF back to the same text.
TEST_F(RtfWriterTest, LibreOfficeReadsTheText) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  TCusDataList* list = sheet.kxListFormats.Add();
  TNodeLevel* level = list->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  TWriterValue v(&sheet);
  v.AddText("Braces {and} back\\slash", 1, 0);
  v.AddTextW(u"\u4E2D\u6587 text", 0, TkxTag(), 0);
  v.AddText("\xd6\xd0 gbk", 1, 0);
  TFontEx* japanese = sheet.kxTextFormats.Add();
  japanese->Unicode = true;
  japanese->Charset = 128;
  v.AddTextW(u"\u8868\u793A", 2, TkxTag(), 0);
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, 0);
  Integer at = v.ItemCount();
  AnsiString empty;
  v.InsertItemAt(at, empty, m);
  v.AddText("item", 1, -1);
  ASSERT_TRUE(v.SaveRTFToFile(dir / "doc.rtf", false, clWindow));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' doc.rtf"));
  std::string text = test::ReadAll(dir / "doc.txt");
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = text.substr(3);
  EXPECT_EQ(text,
            "Braces {and} back\\slash\n\xE4\xB8\xAD\xE6\x96\x87 text\n\xE4\xB8\xAD gbk\n\xE8\xA1\xA8\xE7\xA4\xBA\n"
            "    1. item\n");
}

// Raised text in the middle of a paragraph and at its end: the letters and the paragraph end
// after it stay in our reader and in LibreOffice's, which keeps a run raised across "\\plain"
// and then shows nothing of the rest of the paragraph.
TEST_F(RtfWriterTest, TextAfterRaisedTextIsReadPlainEverywhere) {
  TFontEx* raised = sheet.kxTextFormats.Add();
  raised->Assign(sheet.kxTextFormats.GetItem(1));
  raised->VShift = 1;
  const Integer up = sheet.kxTextFormats.GetCount() - 1;
  TWriterValue v(&sheet);
  v.AddText("E = mc", 1, 0);
  v.AddText("2", up, -1);
  v.AddText(" holds", 1, -1);
  v.AddText("x", 1, 0);
  v.AddText("n", up, -1);
  v.AddText("tail", 1, 0);
  const std::string rtf = Rtf(v);
  EXPECT_NE(Body(rtf).find("2\\nosupersub"), std::string::npos) << rtf;

  test::TRtfWriterDoc back;
  back.EditorModes();
  ASSERT_EQ(back.Read(rtf), 0);
  std::string read;
  for (Integer i = 0; i < back.ItemCount(); ++i) {
    if (!back.GetItem(i)->GetContinuesPrev() && i > 0) read += "|";
    const TFontEx* style = back.Sheet.kxTextFormats.GetItem(back.GetItemStyle(i));
    read += (style->VShift > 0 ? "^" : "") + ItemUtf8(back, i);
  }
  EXPECT_EQ(read, "E = mc^2 holds|x^n|tail");

  // Text that is not raised is written as before.
  TWriterValue plain(&sheet);
  plain.AddText("E = mc", 1, 0);
  EXPECT_EQ(Rtf(plain).find("nosupersub"), std::string::npos);

  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  test::WriteAll(dir / "doc.rtf", rtf);
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' doc.rtf"));
  std::string text = test::ReadAll(dir / "doc.txt");
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text = text.substr(3);
  EXPECT_EQ(text, "E = mc2 holds\nxn\ntail\n");
}

// Each list paragraph as readers show it: its marker's text (when it shows one), a space and the
// paragraph's text.
std::vector<std::string> ListedLines(test::TRtfDoc& doc) {
  std::vector<std::string> out;
  for (Integer i = 0; i + 1 < doc.ItemCount(); ++i)
    if (auto* marker = dynamic_cast<TFlager*>(doc.GetItem(i))) {
      const std::string sign = AnsiToUtf8(marker->MarkerText, 936);
      out.push_back((sign.empty() ? "" : sign + " ") + test::ItemUtf8(doc, i + 1));
    }
  return out;
}

// An RTF without its list identifiers, which are drawn at random.
std::string WithoutListIds(const std::string& rtf) {
  return std::regex_replace(rtf, std::regex("\\\\(listtemplateid|listid)[0-9]+"), "\\$1");
}

// A list whose numbering restarts (Word's restart: an override that starts a level anew) keeps
// its numbers through our RTF in our reader and in LibreOffice's, which reads no such override:
// a restart is written as a list of its own. The second trip writes what the first wrote
// (identifiers drawn at random aside) and adds no list style.
TEST_F(RtfWriterTest, RestartedListsNumberAsShownInOurReaderAndLibreOffice) {
  InstallDocumentWriterHooks();
  auto level = [](const std::string& text, const std::string& numbers, const char* indent) {
    return "{\\listlevel\\levelnfc0\\levelstartat1{\\leveltext" + text + ";}{\\levelnumbers" + numbers + ";}" + indent + "}";
  };
  const std::string one = level("\\'02\\'00.", "\\'01", "\\fi-360\\li720");
  const std::string two = level("\\'04\\'00.\\'01.", "\\'01\\'03", "\\fi-360\\li1440");
  // A paragraph on override Ls at level Level.
  auto para = [](int ls, int lvl, const std::string& text) {
    return "\\pard\\ls" + std::to_string(ls) + "\\ilvl" + std::to_string(lvl) + " " + text + "\\par ";
  };
  auto restartAt = [](int lvl, int start) {
    std::string o = "{\\listoverride\\listid5\\listoverridecount" + std::to_string(lvl + 1);
    for (int k = 0; k < lvl; ++k) o += "{\\lfolevel}";
    return o + "{\\lfolevel\\listoverridestartat\\levelstartat" + std::to_string(start) + "}";
  };
  const struct {
    const char* Name;
    std::string Levels, Overrides, Body;
    std::vector<std::string> Lines;  // "number text", as every reader shows them
  } cases[] = {
      {"restarted", one, restartAt(0, 1) + "\\ls2}",
       para(1, 0, "a") + para(1, 0, "b") + para(2, 0, "c") + para(2, 0, "d") + para(2, 0, "e"),
       {"1. a", "2. b", "1. c", "2. d", "3. e"}},
      {"restarted twice, at 5", one, restartAt(0, 1) + "\\ls2}" + restartAt(0, 5) + "\\ls3}",
       para(2, 0, "a") + para(2, 0, "b") + para(3, 0, "c") + para(3, 0, "d"), {"1. a", "2. b", "5. c", "6. d"}},
      {"inner level restarted", one + two, restartAt(1, 5) + "\\ls2}",
       para(1, 0, "a") + para(1, 1, "b") + para(1, 1, "c") + para(1, 0, "d") + para(2, 1, "e") + para(2, 1, "f") +
           para(1, 0, "g") + para(1, 1, "h"),
       {"1. a", "1.1. b", "1.2. c", "2. d", "2.5. e", "2.6. f", "3. g", "3.1. h"}},
  };
  test::TempDir dir;
  std::vector<std::string> written;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}{\\*\\listtable{\\list\\listid5" +
                            c.Levels + "}}{\\*\\listoverridetable{\\listoverride\\listid5\\listoverridecount0\\ls1}" +
                            c.Overrides + "}\\f0 " + c.Body + "\\pard end\\par}";
    test::TRtfWriterDoc word;
    word.EditorModes();
    ASSERT_EQ(word.Read(rtf), 0);
    ASSERT_EQ(ListedLines(word), c.Lines);
    const std::string first = word.Rtf();
    test::TRtfWriterDoc ours;
    ours.EditorModes();
    ASSERT_EQ(ours.Read(first), 0);
    EXPECT_EQ(ListedLines(ours), c.Lines) << first;
    EXPECT_EQ(ours.Sheet.kxListFormats.GetCount(), word.Sheet.kxListFormats.GetCount());
    const std::string second = ours.Rtf();
    EXPECT_EQ(WithoutListIds(second), WithoutListIds(first));
    written.push_back(dir / (std::string("restart") + std::to_string(written.size()) + ".rtf"));
    test::WriteAll(written.back(), first);
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: only our reader read the RTF";
  const auto readings = test::LibreOfficeReadings(dir, written);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    const auto reading = readings.find(written[i]);
    ASSERT_NE(reading, readings.end());
    // The documents end with a paragraph outside the list: LibreOffice shows the last paragraph
    // of a file without its list level.
    std::vector<std::string> theirs;
    for (const std::string& line : reading->second) theirs.push_back(line.substr(line.find_first_not_of(' ')));
    std::vector<std::string> expected = cases[i].Lines;
    expected.push_back("end");
    EXPECT_EQ(theirs, expected);
  }
}

// A level without a number ("\levelnfc255") shows its text alone: of an empty text, nothing. It is
// written as such, so that our reader and LibreOffice show it as it was: written as a bullet level
// of an empty text, LibreOffice showed its own bullet "•".
TEST_F(RtfWriterTest, ALevelWithoutANumberIsWrittenWithoutOne) {
  InstallDocumentWriterHooks();
  const struct {
    const char* Name;
    std::string Level;     // the list's one level
    const char* Format;    // what the written level says
    const char* Line;      // the marker's text and the paragraph's, as every reader shows them
  } cases[] = {
      {"no number, empty text", "\\levelnfc255{\\leveltext\\'00;}{\\levelnumbers;}", "\\levelnfc255", "EULA"},
      // A text that shows is a sign: written as a bullet level of that text.
      {"no number, a text", "\\levelnfc255{\\leveltext\\'02\\u8212 ?.;}{\\levelnumbers;}", "\\levelnfc23",
       "\xE2\x80\x94. EULA"},
  };
  auto line = [](test::TRtfDoc& doc) {
    const std::vector<std::string> all = ListedLines(doc);
    return all.empty() ? std::string() : all.front();
  };
  test::TempDir dir;
  std::vector<std::string> written;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}{\\*\\listtable{\\list\\listid1"
                            "{\\listlevel" + c.Level + "\\fi0\\li0}}}{\\*\\listoverridetable{\\listoverride\\listid1"
                            "\\listoverridecount0\\ls1}}\\f0\\pard\\ls1\\ilvl0 EULA\\par\\pard end\\par}";
    test::TRtfWriterDoc word;
    word.EditorModes();
    ASSERT_EQ(word.Read(rtf), 0);
    ASSERT_EQ(line(word), c.Line);
    const std::string first = word.Rtf();
    EXPECT_NE(first.find(c.Format), std::string::npos) << first;
    test::TRtfWriterDoc ours;
    ours.EditorModes();
    ASSERT_EQ(ours.Read(first), 0);
    EXPECT_EQ(line(ours), c.Line) << first;
    EXPECT_EQ(WithoutListIds(ours.Rtf()), WithoutListIds(first));
    written.push_back(dir / ("level" + std::to_string(written.size()) + ".rtf"));
    test::WriteAll(written.back(), first);
  }
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed: only our reader read the RTF";
  const auto readings = test::LibreOfficeReadings(dir, written);
  for (size_t i = 0; i < written.size(); ++i) {
    SCOPED_TRACE(cases[i].Name);
    // LibreOffice's text export writes "•" for the sign of any bullet level.
    if (std::string(cases[i].Format) == "\\levelnfc23") continue;
    const auto reading = readings.find(written[i]);
    ASSERT_NE(reading, readings.end());
    ASSERT_FALSE(reading->second.empty());
    const std::string& first = reading->second.front();
    EXPECT_EQ(first.substr(std::min(first.size(), first.find_first_not_of(' '))), cases[i].Line);
  }
}

// The text and HTML exports follow the same rule: a level whose sign is empty writes nothing
// before the paragraph's text (no blank in text, no reader's own bullet in HTML); a level with a
// sign writes it and one blank.
TEST_F(RtfWriterTest, ALevelWithoutASignWritesNoneInTextOrHtml) {
  InstallDocumentWriterHooks();
  const struct {
    std::string Level;
    const char* Text;  // the text export, UTF-8
    bool NoSign;       // the HTML list says so
  } cases[] = {
      {"\\levelnfc255{\\leveltext\\'00;}{\\levelnumbers;}", "EULA\r\nend", true},
      {"\\levelnfc23{\\leveltext\\'00;}{\\levelnumbers;}", "EULA\r\nend", true},
      {"\\levelnfc255{\\leveltext\\'02\\u8212 ?.;}{\\levelnumbers;}", "\xE2\x80\x94. EULA\r\nend", false},
      {"\\levelnfc0{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}", "1. EULA\r\nend", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Level);
    test::TRtfWriterDoc doc;
    doc.EditorModes();
    ASSERT_EQ(doc.Read("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 SimSun;}}{\\*\\listtable{\\list\\listid1"
                       "{\\listlevel" + c.Level + "\\fi0\\li0}}}{\\*\\listoverridetable{\\listoverride\\listid1"
                       "\\listoverridecount0\\ls1}}\\f0\\pard\\ls1\\ilvl0 EULA\\par\\pard end\\par}"),
              0);
    for (bool unicode : {true, false}) {
      TMemoryStream text;
      ASSERT_TRUE(doc.SaveTextToStream("", text, 80, false, false, unicode, false));
      EXPECT_EQ(unicode ? WideToUtf8(RawToWideString(text.Bytes())) : AnsiToUtf8(text.Bytes(), 936), c.Text);
    }
    TMemoryStream plain, css;
    Integer counter = 0, current = 0;
    ASSERT_TRUE(doc.SaveHTMLToStream(plain, "", "t", "", kxhoUtf8, clNone, counter, nullptr, nullptr));
    ASSERT_TRUE(doc.SaveHTMLCssToStream(css, "", "t", "", "", "", "cp", kxhoUtf8, clNone, current, counter, 0, 0,
                                        0, 0, nullptr, nullptr));
    for (const std::string& html : {plain.Bytes(), css.Bytes()})
      EXPECT_EQ(html.find("list-style-type: none;") != std::string::npos, c.NoSign) << html;
  }
}

// A text that holds controls or non-characters (put there by other means than reading RTF) is
// written so that every reader of ours takes the output: the RTF reads back without them (counted
// as malformed pieces), the text reads back whole, the HTML holds no character HTML may not hold.
TEST_F(RtfWriterTest, ControlsAndNonCharactersInTheTextLeaveEveryOutputReadable) {
  InstallDocumentWriterHooks();
  test::TRtfWriterDoc doc;
  doc.EditorModes();
  ASSERT_EQ(doc.Read("{\\rtf1 x\\par}"), 0);
  ASSERT_TRUE(doc.GetItem(0)->IsUnicode());
  doc.SetItemText(0, WideToRawString(u"a\x01" u"b\xFFFF" u"c\xFDD0" u"d\x1F" u"e"));
  test::TRtfWriterDoc back;
  back.EditorModes();
  ASSERT_EQ(back.Read(doc.Rtf()), 0);
  EXPECT_EQ(test::Dump(back), "abcde");
  EXPECT_EQ(back.Options.MalformedPieces, 4);

  TMemoryStream text;
  ASSERT_TRUE(doc.SaveTextToStream("", text, 80, false, false, true, true));
  text.SetPosition(0);
  test::TRtfWriterDoc fromText;
  ASSERT_TRUE(fromText.LoadTextWFromStream(text, 0, 0, false));
  EXPECT_NE(fromText.ItemCount(), 0);

  TMemoryStream html;
  Integer counter = 0;
  ASSERT_TRUE(doc.SaveHTMLToStream(html, "", "t", "", kxhoUtf8, clNone, counter, nullptr, nullptr));
  const std::string page = html.Bytes();
  EXPECT_NE(page.find("a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\xEF\xBF\xBD" "d\xEF\xBF\xBD" "e"), std::string::npos) << page;
  for (char c : page) EXPECT_TRUE(Byte(c) >= 0x20 || c == '\t' || c == '\r' || c == '\n') << int(c);
}

}  // namespace
}  // namespace kx
