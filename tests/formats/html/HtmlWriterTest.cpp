#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../WriterTestSupport.h"
#include "core/ExportRoutines.h"
#include "document/model/ControlItems.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/view/Background.h"
#include "formats/html/HtmlWriter.h"
#include "platform/controls/EmbeddedDrawing.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/ImgList.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/Pictures.h"
#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::TWriterValue;

class HtmlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeWriterSheet(sheet); }
  std::string Html(TkxCustomValue& v, Integer options, const std::string& path = "") {
    TMemoryStream ms;
    Integer counter = 0;
    EXPECT_TRUE(v.SaveHTMLToStream(ms, path, "T&C", "img", options, clNone, counter, nullptr,
                                   nullptr));
    return ms.Bytes();
  }
  std::string Css(TkxCustomValue& v, Integer options, const std::string& external = "") {
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    EXPECT_TRUE(v.SaveHTMLCssToStream(ms, "", "T", "img", "", external, "cp", options, clNone,
                                      current, counter, 5, 6, 7, 8, nullptr, nullptr));
    return ms.Bytes();
  }
  TFormat sheet;
};

// Runs python3's HTML parser over the text; True when it reads it with open and closing tags
// that balance (void elements aside).
bool ParsesAsHtml(const std::string& html) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return true;
  test::TempDir dir;
  test::WriteAll(dir / "doc.html", html);
  test::WriteAll(dir / "check.py",
                 "import sys\n"
                 "from html.parser import HTMLParser\n"
                 "VOID={'br','img','hr','meta','link'}\n"
                 "class P(HTMLParser):\n"
                 "  def __init__(s):\n"
                 "    super().__init__(); s.stack=[]; s.bad=False\n"
                 "  def handle_starttag(s,t,a):\n"
                 "    if t not in VOID: s.stack.append(t)\n"
                 "  def handle_startendtag(s,t,a): pass\n"
                 "  def handle_endtag(s,t):\n"
                 "    if t in VOID: return\n"
                 "    if not s.stack or s.stack[-1]!=t: s.bad=True\n"
                 "    else: s.stack.pop()\n"
                 "p=P(); p.feed(open(sys.argv[1],encoding='utf-8',errors='replace').read()); p.close()\n"
                 "sys.exit(1 if p.bad or p.stack else 0)\n");
  std::string cmd = "python3 '" + (dir / "check.py") + "' '" + (dir / "doc.html") + "'";
  return std::system(cmd.c_str()) == 0;
}

TEST_F(HtmlWriterTest, GoldenPlainDocument) {
  TWriterValue v(&sheet);
  v.AddTextW(u"Hello", 0, TkxTag(), 0);
  v.AddText(" <b>&\"q\"", 1, -1);
  v.AddTextW(u"\u4E2D  x", 0, TkxTag(), 0);
  TCusDocElement* br = CreateDocItem(1, &v);
  br->ParaNo = 0;
  br->SetLineBreakBefore(true);
  v.AddItem("line", br);
  const std::string html = Html(v, 0);
  EXPECT_EQ(html,
            "<html><head><title>T&amp;C</title>\r\n"
            "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=GBK\">\r\n"
            "</head>\r\n<body>\r\n"
            "<font size=2 color=\"#000000\" face=\"\xcb\xce\xcc\xe5\">\r\n"
            "<p>Hello<font size=3 color=\"#ff0000\" face=\"Arial\"><b> &lt;b&gt;&amp;&quot;q&quot;"
            "</b></font></p>\r\n"
            "<p>&#20013; &nbsp;x<br><font size=3 color=\"#ff0000\" face=\"Arial\"><b>line</b></font></p>\r\n"
            "\r\n</font>\r\n</body></html>");
  EXPECT_TRUE(ParsesAsHtml(html));
}

// A text style 0 of the default charset (no name of its own) is written in the document's code
// page, GBK font names included: both writers declare it.
TEST_F(HtmlWriterTest, BothWritersDeclareTheCharsetOfWhatTheyWrite) {
  sheet.kxTextFormats.GetItem(0)->Charset = 1;
  TWriterValue v(&sheet);
  v.AddTextW(u"\U0001F600", 0, TkxTag(), 0);
  for (const std::string& html : {Html(v, 0), Css(v, 0), Css(v, kxhoXhtml)}) {
    EXPECT_NE(html.find("content=\"text/html; charset=GBK\""), std::string::npos) << html;
    // A character beyond the Basic Multilingual Plane is one reference.
    EXPECT_NE(html.find("&#128512;"), std::string::npos) << html;
  }
  EXPECT_NE(Css(v, kxhoXhtml).find("<?xml version=\"1.0\" encoding=\"GBK\"?>"), std::string::npos);
  sheet.DoOriginIndex = 1252;
  EXPECT_NE(Html(v, 0).find("charset=Windows-1252"), std::string::npos);
}

TEST_F(HtmlWriterTest, Utf8XhtmlAndParts) {
  TWriterValue v(&sheet);
  v.AddTextW(u"\u4E2D&", 0, TkxTag(), 0);
  v.AddText("\xd6\xd0<", 1, 0);
  const std::string html = Html(v, kxhoUtf8 | kxhoXhtml | kxhoNoDefaultFont);
  EXPECT_EQ(html.substr(0, 40), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n");
  EXPECT_NE(html.find("charset=UTF-8\" />"), std::string::npos);
  EXPECT_NE(html.find("<p>\xE4\xB8\xAD&amp;</p>"), std::string::npos);
  EXPECT_NE(html.find("<b>\xE4\xB8\xAD&lt;</b>"), std::string::npos);
  EXPECT_TRUE(ParsesAsHtml(html));
  // $2, $4 and $8 each write one part; two of them together write nothing.
  EXPECT_EQ(Html(v, kxhoEndOnly), "</body></html>");
  EXPECT_EQ(Html(v, kxhoHeadOnly).find("<body"), Html(v, kxhoHeadOnly).rfind("<body"));
  EXPECT_EQ(Html(v, kxhoBodyOnly).find("<html>"), std::string::npos);
  EXPECT_EQ(Html(v, kxhoHeadOnly | kxhoEndOnly), "");
}

TEST_F(HtmlWriterTest, PicturesRulesTabsAndLists) {
  TCusDataList* list = sheet.kxListFormats.Add();
  TNodeLevel* level = list->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  test::TempDir dir;
  TWriterValue v(&sheet);
  auto* pic = TKxPictureEle::New(0, std::make_unique<TBitmap>(4, 3), &v);
  pic->Alt = "a\"b";
  pic->ParaNo = 0;
  v.AddItem("", pic);
  auto* rule = static_cast<TKxBreakElement*>(CreateDocItem(kxsBreak, &v));
  rule->LineWidth = 2;
  rule->Color = clNone;
  rule->ParaNo = 0;
  v.AddItem("", rule);
  v.AddText("x", 1, 0);
  TCusDocElement* tab = CreateDocItem(kxsTab, &v);
  tab->SetTextStyleNo(1);
  tab->ParaNo = -1;
  v.AddItem("", tab);
  for (int k = 0; k < 2; ++k) {
    auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
    m->Init(&v, false, 1, 0, 0);
    Integer at = v.ItemCount();
    AnsiString empty;
    v.InsertItemAt(at, empty, m);
    v.AddText("entry", 1, -1);
  }
  const std::string html = Html(v, kxhoNoBorder | kxhoImageSize, dir.Path());
  EXPECT_NE(html.find("<img border=0 width=4 height=3 alt=\"a&quot;b\" src=\"img1.jpg\">"),
            std::string::npos);
  EXPECT_TRUE(FileExists(dir / "img1.jpg"));
  EXPECT_NE(html.find("<hr noshade size=2 >"), std::string::npos);
  // A tab without leader and SpacesInTab 0: " &nbsp;" four times.
  EXPECT_NE(html.find(" &nbsp; &nbsp; &nbsp; &nbsp;"), std::string::npos);
  EXPECT_NE(html.find("<ol>\r\n<li value=1><font"), std::string::npos);
  EXPECT_NE(html.find("</li>\r\n<li value=2>"), std::string::npos);
  EXPECT_NE(html.find("</li>\r\n</ol>"), std::string::npos);
  EXPECT_TRUE(ParsesAsHtml(html));
  // A second export into the same folder takes a new picture name.
  EXPECT_NE(Html(v, 0, dir.Path()).find("src=\"img2.jpg\""), std::string::npos);
}

TEST_F(HtmlWriterTest, CssClassesSpansAndDivisions) {
  TFontEx* s2 = sheet.kxTextFormats.Add();
  s2->Unicode = false;
  s2->kxDocOptions = sdtRTF;  // RTF-only text is left out of HTML
  TWriterValue v(&sheet);
  v.AddTextW(u"plain", 0, TkxTag(), 0);
  v.AddText("one", 1, -1);
  v.AddText("two", 1, -1);
  v.AddText("hidden", 2, -1);
  auto* box = new test::TTestWholeLine();
  box->StyleNo = kxsTable;
  box->ParaNo = 0;
  v.AddItem("", box);
  const std::string html = Css(v, 0);
  // Readers (a browser, an office suite) take the code page from a text/html content type.
  EXPECT_NE(html.find("content=\"text/html; charset=GBK\""), std::string::npos);
  EXPECT_NE(html.find("<p>plain<span class=kxts1>onetwo</span></p>"), std::string::npos);
  EXPECT_EQ(html.find("hidden"), std::string::npos);
  EXPECT_NE(html.find("body, table"), std::string::npos);
  EXPECT_NE(html.find("span.kxts1 /*  */\r\n{\r\n font-size: 12pt;\r\n font-family: 'Arial';\r\n"
                      " font-weight: bold;\r\n color: #ff0000;\r\n}"),
            std::string::npos);
  EXPECT_NE(html.find("p,ul,ol /*  */\r\n{\r\n text-align: left;"), std::string::npos);
  EXPECT_NE(html.find("margin: 6px 7px 8px 5px;"), std::string::npos);
  EXPECT_TRUE(ParsesAsHtml(html));
  // The whole-line item's paragraph is a division; under $400 no rules and inline styles.
  struct TDivBox : test::TTestWholeLine {
    bool QueryFlag(Integer trait) const override {
      return trait == 12 || test::TTestWholeLine::QueryFlag(trait);
    }
  };
  TWriterValue w(&sheet);
  auto* div = new TDivBox();
  div->StyleNo = kxsTable;
  w.AddItem("", div);
  w.AddText("after", 1, 0);
  std::string inl = Css(w, kxhoInlineStyles);
  EXPECT_NE(inl.find("<div style=\"text-align: left;"), std::string::npos);
  EXPECT_NE(inl.find("</div>"), std::string::npos);
  EXPECT_EQ(inl.find("kxts"), std::string::npos);
  EXPECT_NE(inl.find("<span style=\"font-size: 12pt;"), std::string::npos);
  std::string ext = Css(w, 0, "site.css");
  EXPECT_EQ(ext.find("span.kxts1"), std::string::npos);
  EXPECT_NE(ext.find("<link type=\"text/css\" href=\"site.css\" rel=\"stylesheet\">"),
            std::string::npos);
}

// A paragraph's line spacing is written as the layout shows it: one below half a line (the
// automatic "\\sl0" of an RTF read before) as single, never as lines on top of each other.
TEST_F(HtmlWriterTest, LineHeightIsTheSpacingTheLinesAreShownWith) {
  const std::pair<Integer, const char*> cases[] = {{150, " line-height: 1.50;"}, {75, " line-height: 0.75;"},
                                                   {0, nullptr}, {30, nullptr}, {100, nullptr}};
  for (const auto& [spacing, css] : cases) {
    sheet.kxSegFormats.GetItem(0)->LineSpacing = spacing;
    TWriterValue v(&sheet);
    v.AddText("text", 0, 0);
    for (const std::string& html : {Css(v, 0), Css(v, kxhoInlineStyles)}) {
      if (css)
        EXPECT_NE(html.find(css), std::string::npos) << spacing;
      else
        EXPECT_EQ(html.find("line-height"), std::string::npos) << spacing << "\n" << html;
    }
  }
}

// Whether python3 decodes the bytes strictly as GBK, the code page the page declares.
bool DecodesAsGbk(const std::string& bytes) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) return true;
  test::TempDir dir;
  test::WriteAll(dir / "page.html", bytes);
  const std::string cmd = "python3 -c 'import sys; open(sys.argv[1], \"rb\").read().decode(\"gbk\")' '" +
                          (dir / "page.html") + "' 2>/dev/null";
  return std::system(cmd.c_str()) == 0;
}

// A font name from a document may hold bytes that are no character of the page's charset (a lead
// byte without its trail): both writers write only characters of the page, which decodes whole.
TEST_F(HtmlWriterTest, FontNamesHoldOnlyCharactersOfTheDeclaredCharset) {
  sheet.kxTextFormats.GetItem(1)->FontName = "Caf\xe9 \xcb\xce";
  TWriterValue v(&sheet);
  v.AddText("x", 1, 0);
  const std::string plain = Html(v, 0), css = Css(v, 0), inlined = Css(v, kxhoInlineStyles);
  for (const std::string& page : {plain, css, inlined}) {
    EXPECT_NE(page.find("charset=GBK"), std::string::npos);
    EXPECT_TRUE(DecodesAsGbk(page)) << page;
  }
  EXPECT_NE(plain.find("face=\"Caf# \xcb\xce\""), std::string::npos) << plain;
  EXPECT_NE(css.find(" font-family: 'Caf# \xcb\xce';"), std::string::npos) << css;
  EXPECT_NE(inlined.find(" font-family: 'Caf# \xcb\xce';"), std::string::npos) << inlined;
  // On a UTF-8 page the name is UTF-8.
  EXPECT_NE(Html(v, kxhoUtf8).find("face=\"Caf# \xe5\xae\x8b\""), std::string::npos);
  EXPECT_NE(Css(v, kxhoUtf8).find(" font-family: 'Caf# \xe5\xae\x8b';"), std::string::npos);
}

// The marks of a text style in CSS: the words text-decoration knows only (a word it does not know
// voids the declaration, an underline with it); the double line through the text is a line
// through, drawn double where it is the only line, the rectangle an outline, the triangle nothing.
TEST_F(HtmlWriterTest, TextMarksAreWrittenAsValidCss) {
  struct Case {
    TFontStyles Format;
    Word Effects;
    std::vector<std::string> Has, HasNot;
  } cases[] = {
      {fsUnderline, fseDoubleLine | fseTriangle | fseRECTANGLE,
       {" text-decoration: underline line-through;", " outline: 1px solid;"},
       {"DOUBLE", "TRIANGLE", "RECTANGLE", "text-decoration-style"}},
      {0, fseDoubleLine, {" text-decoration: line-through;", " text-decoration-style: double;"}, {"outline"}},
      {fsStrikeOut, fseDoubleLine | fseTopline,
       {" text-decoration: line-through overline;"}, {"text-decoration-style", "outline"}},
      {0, fseTriangle, {}, {"TRIANGLE", "line-through", "outline"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.Format) + " " + std::to_string(c.Effects));
    TFontEx* s1 = sheet.kxTextFormats.GetItem(1);
    s1->DocuFormat = c.Format;
    s1->StyleEx = c.Effects;
    TWriterValue v(&sheet);
    v.AddText("x", 1, 0);
    for (const std::string& page : {Css(v, 0), Css(v, kxhoInlineStyles)}) {
      const size_t rule = page.find(page.find("span.kxts1") != std::string::npos ? "span.kxts1" : "<span style=");
      ASSERT_NE(rule, std::string::npos) << page;
      const std::string decl = page.substr(rule, page.find('}', rule) - rule);
      for (const std::string& has : c.Has) EXPECT_NE(decl.find(has), std::string::npos) << decl;
      for (const std::string& hasNot : c.HasNot) EXPECT_EQ(decl.find(hasNot), std::string::npos) << decl;
    }
  }
}

// Adds a list of one level of the kind to the sheet and a marker of it, with "entry" after it.
TNodeLevel* AddMarkerList(TFormat& sheet, TWriterValue& v, TRowType kind, Integer paraNo = 0) {
  Integer listNo = sheet.kxListFormats.Count();
  TNodeLevel* level = sheet.kxListFormats.Add()->Levels()->Add();
  level->ListType = kind;
  level->FormatString = "%0:s.";
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, listNo);
  m->ParaNo = paraNo;
  AnsiString empty;
  Integer at = v.ItemCount();
  v.InsertItemAt(at, empty, m);
  v.AddText("entry", 1, -1);
  return level;
}

TEST_F(HtmlWriterTest, MarkerFontIsRelativeToTextStyleZero) {
  TWriterValue v(&sheet);
  TNodeLevel* level = AddMarkerList(sheet, v, rtOne);
  level->MarkerIndent = 0;
  level->LeftIndent = 0;
  level->FirstIndent = 24;
  // Style 0 is 宋体 10 pt in black: a bold red Arial 10 pt level font names its colour and
  // face and opens bold; the size class is the same.
  TPSiguFont* font = level->GetFont();
  font->SetName("Arial");
  font->SetSize(10);
  font->SetColor(clRed);
  font->SetStyle(fsBold);
  std::string html = Html(v, kxhoListsAsParagraphs);
  EXPECT_NE(html.find("<font color=\"#ff0000\" face=\"Arial\"><b>1.</b></font>\r\n"),
            std::string::npos)
      << html;
  // Same face, size class and colour as style 0: only the style elements.
  font->SetName("\xcb\xce\xcc\xe5");
  font->SetColor(clWindowText);
  html = Html(v, kxhoListsAsParagraphs);
  EXPECT_NE(html.find("><b>1.</b>\r\n"), std::string::npos) << html;
  EXPECT_EQ(html.find("<font color=\"#ff0000\""), std::string::npos);
  // The form with style sheet classes: a span with the font's CSS and the marker's width.
  font->SetName("Arial");
  const std::string css = Css(v, kxhoListsAsParagraphs);
  EXPECT_NE(css.find("<span style=\"font-weight: bold; font-size: 10pt; font-family: 'Arial'; "
                     "color: #000000; width: 24px;\">1.</span>"),
            std::string::npos)
      << css;
  EXPECT_TRUE(ParsesAsHtml(html));
  // A marker text in the ANSI code page is written in UTF-8 where the output is.
  level->FormatString = "\xb5\xda%0:s\xcc\xf5";  // 第1条 in GBK
  Integer at = v.ItemCount();
  AnsiString empty;
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, 0);
  v.InsertItemAt(at, empty, m);
  html = Html(v, kxhoListsAsParagraphs | kxhoUtf8);
  EXPECT_NE(html.find("\xe7\xac\xac" "2" "\xe6\x9d\xa1"), std::string::npos) << html;
}

// Lists written as paragraphs: a list paragraph with a page break has one style attribute that
// holds the page break and the level's indent, with or without a class beside it.
TEST_F(HtmlWriterTest, ListParagraphWithAPageBreakHasOneStyleAttribute) {
  sheet.kxSegFormats.Add();
  TWriterValue v(&sheet);
  AddMarkerList(sheet, v, rtOne, 0);
  AddMarkerList(sheet, v, rtOne, 1);
  v.SetItemPageBreak(0, true);
  v.SetItemPageBreak(2, true);
  const std::string css = Css(v, kxhoListsAsParagraphs);
  const std::string indent = "text-indent: 0px; margin-left: 0px;";
  EXPECT_NE(css.find("<p style=\"page-break-before: always; " + indent + "\">"), std::string::npos)
      << css;
  EXPECT_NE(css.find("<p class=kxps1 style=\"page-break-before: always; " + indent + "\">"),
            std::string::npos)
      << css;
  EXPECT_EQ(css.find("\" style="), std::string::npos);
}

TEST_F(HtmlWriterTest, ListItemsCarryTheirMarkerStyle) {
  test::TempDir dir;
  TParagra* indented = sheet.kxSegFormats.Add();
  indented->LeftIndent = 20;
  TWriterValue v(&sheet);
  TNodeLevel* pictured = AddMarkerList(sheet, v, rtA0, 1);
  TPicture pic;
  pic.SetGraphic(std::make_unique<TBitmap>(6, 6));
  pictured->SetPicture(&pic);
  AddMarkerList(sheet, v, rtOne, 0);  // a numbered list in an unindented paragraph
  auto css = [&](Integer options) {
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    EXPECT_TRUE(v.SaveHTMLCssToStream(ms, dir.Path(), "T", "img", "", "", "cp", options, clNone,
                                      current, counter, 0, 0, 0, 0, nullptr, nullptr));
    return ms.Bytes();
  };
  std::string html = css(kxhoXhtml);
  EXPECT_NE(html.find("<li class=\"kxps1\" style=\"{ list-style-image: url('img1.jpg'); "
                      "margin-left: 0 }\">"),
            std::string::npos)
      << html;
  EXPECT_TRUE(FileExists(dir / "img1.jpg"));
  EXPECT_NE(html.find("<li value=\"1\">"), std::string::npos) << html;
  EXPECT_TRUE(ParsesAsHtml(html));
  // With inline styles the list item has a style attribute already: the marker's declarations
  // join it instead of making a second one.
  html = css(kxhoXhtml | kxhoInlineStyles);
  size_t li = html.find("<li style=\"");
  ASSERT_NE(li, std::string::npos) << html;
  std::string tag = html.substr(li, html.find('>', li) - li);
  EXPECT_EQ(tag.find("style=", tag.find("style=") + 1), std::string::npos) << tag;
  EXPECT_NE(tag.find("list-style-image: url('img2.jpg'); margin-left: 0;\""), std::string::npos)
      << tag;
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

class HtmlFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeWriterSheet(sheet); }
  TFormat sheet;
};

TEST_F(HtmlFilesTest, BulletsShareAFileAndNamedPicturesReferToTheirFile) {
  test::TempDir dir;
  TWriterValue v(&sheet);
  TCustomImageList images(nullptr, 8, 8);
  TBitmap strip(16, 8);
  images.Add(&strip, nullptr);
  for (int k = 0; k < 2; ++k) {
    auto* b = static_cast<TKxBulleElement*>(CreateDocItem(kxsBullet, &v));
    b->ImageList = &images;
    b->ImageIndex = 1;
    b->ParaNo = 0;
    v.AddItem("", b);
  }
  auto* pic = TKxPictureEle::New(0, std::make_unique<TBitmap>(2, 2), &v);
  pic->FileName = dir / "pics/photo.png";
  pic->ParaNo = 0;
  v.AddItem("", pic);
  // A picture beside the output folder is named with "../".
  auto* beside = TKxPictureEle::New(0, std::make_unique<TBitmap>(2, 2), &v);
  beside->FileName = dir / "other/logo.png";
  beside->ParaNo = 0;
  v.AddItem("", beside);
  TMemoryStream ms;
  Integer counter = 0;
  std::filesystem::create_directories(dir / "out");
  ASSERT_TRUE(v.SaveHTMLToStream(ms, dir / "out", "t", "b", kxhoUseImageFiles, clNone, counter,
                                 nullptr, nullptr));
  const std::string html = ms.Bytes();
  size_t first = html.find("src=\"b1.jpg\"");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(html.find("src=\"b1.jpg\"", first + 1), std::string::npos);
  EXPECT_EQ(html.find("b2.jpg"), std::string::npos);
  EXPECT_EQ(counter, 1);
  EXPECT_NE(html.find("src=\"../pics/photo.png\""), std::string::npos) << html;
  EXPECT_NE(html.find("src=\"../other/logo.png\""), std::string::npos);
}

// A drawing control that prints a pattern of four colours and shows a grey face on the screen.
class TPatternDrawing : public TPanel, public TEmbeddedDrawingControl {
 public:
  TPatternDrawing() : TPanel(nullptr) { SetBounds(0, 0, 37, 23); }
  void PaintTo(TCanvas& canvas, Integer x, Integer y) override {
    for (Integer py = 0; py < GetHeight(); ++py)
      for (Integer px = 0; px < GetWidth(); ++px)
        canvas.SetPixel(x + px, y + py, onScreen_ ? clGray : Expected(px, py));
  }
  static TColor Expected(Integer x, Integer y) {
    const TColor colours[] = {clWhite, clRed, TColor(0x00A05010), clBlack};
    return colours[(x / 5 + y / 3) % 4];
  }
  void StartNewDrawing() override {}
  void SaveDrawingToStream(TStream&) override {}
  void LoadDrawingFromEscapedStream(TStream&) override {}
  void SetDrawingOnScreen(Byte value) override { onScreen_ = value; }
  bool RunDrawingCommand(const std::string&, Integer) override { return false; }
  void InsertDrawingPicture(const std::string&) override {}
  Integer DrawingMode() const override { return 0; }
  bool DrawingHasTool() const override { return false; }
  bool DrawingHasDocument() const override { return true; }
  Integer DrawingSelectionCount() override { return 0; }
  bool DrawingClipboardHasFigures() const override { return false; }
  bool DrawingReturnsToSelect() const override { return false; }
  bool DrawingCanUndo() const override { return false; }
  bool DrawingCanRedo() const override { return false; }
  void ResizeDrawingPage(Integer, Integer) override {}

 private:
  Byte onScreen_ = 1;
};

// A site plan goes to the page as the picture it prints as: a PNG file beside the page holding
// its pixels, named by an <img> of the plan's size, in both writers.
TEST_F(HtmlFilesTest, ASitePlanIsWrittenAsAPngOfItsPixels) {
  test::TempDir dir;
  TWriterValue v(&sheet);
  auto* plan = TKxVisiObjectElement::New(0, new TPatternDrawing, &v);
  plan->ParaNo = 0;
  v.AddItem("", plan);
  for (bool css : {false, true}) {
    SCOPED_TRACE(css ? "css" : "plain");
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    const char* prefix = css ? "c" : "p";
    ASSERT_TRUE(css ? v.SaveHTMLCssToStream(ms, dir.Path(), "t", prefix, "", "", "cp", 0, clNone,
                                            current, counter, 0, 0, 0, 0, nullptr, nullptr)
                    : v.SaveHTMLToStream(ms, dir.Path(), "t", prefix, 0, clNone, counter, nullptr,
                                         nullptr));
    const std::string html = ms.Bytes();
    const std::string name = std::string(prefix) + "1.png";
    EXPECT_NE(html.find("<img width=37 height=23 src=\"" + name + "\">"), std::string::npos) << html;
    const std::string bytes = test::ReadAll(dir / name);
    ASSERT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    TPNGObject png;
    png.LoadFromBytes(bytes);
    ASSERT_EQ(png.GetWidth(), 37);
    ASSERT_EQ(png.GetHeight(), 23);
    TBitmap pixels(37, 23);
    pixels.Canvas()->Draw(0, 0, &png);
    Integer differ = 0;
    for (Integer y = 0; y < 23; ++y)
      for (Integer x = 0; x < 37; ++x)
        differ += pixels.Canvas()->GetPixel(x, y) != TPatternDrawing::Expected(x, y);
    EXPECT_EQ(differ, 0);
  }
}

// Every picture file of a page holds at most 4 M pixels and 4,096 a side: a bitmap within them
// is written as its pixels, a larger one (a PNG of 64 M pixels comes in as one) is drawn at the
// size it is shown, bounded, and the page shows it at that size; a JPEG picture is written as the
// file it was read from, whatever its size, and one changed in the program as a bitmap would be.
TEST_F(HtmlFilesTest, EachPictureFileIsWithinTheBoundsOrTheJpegItCameFrom) {
  test::TempDir dir;
  const auto bitmap = [](Integer w, Integer h) { return std::make_unique<TBitmap>(w, h); };
  TMemorySurface strip(5000, 10, 0xFF0000FFu);
  const std::string stripFile = EncodeJpeg(strip, 90);
  const auto readJpeg = [&] {
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromBytes(stripFile);
    return jpeg;
  };
  auto changed = readJpeg();
  changed->SetPixels(strip, false);
  struct Case {
    const char* Name;
    std::unique_ptr<TGraphic> Graphic;
    Integer ShownWidth, ShownHeight;  // 0: no override
    Integer FileWidth, FileHeight;
    const char* Size;  // the page's size attributes
  };
  Case cases[] = {
      {"large bitmap", bitmap(3000, 2000), 0, 0, 2508, 1672, " width=3000 height=2000 "},
      {"large bitmap shown small", bitmap(3000, 2000), 300, 200, 300, 200, " width=300 height=200 "},
      {"bitmap", bitmap(100, 50), 0, 0, 100, 50, nullptr},
      {"jpeg", readJpeg(), 0, 0, 5000, 10, nullptr},
      {"changed jpeg", std::move(changed), 0, 0, 4096, 8, " width=5000 height=10 "},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TWriterValue v(&sheet);
    auto* pic = TKxPictureEle::New(0, std::move(c.Graphic), &v);
    pic->WidthOverride = c.ShownWidth;
    pic->HeightOverride = c.ShownHeight;
    pic->ParaNo = 0;
    v.AddItem("", pic);
    TMemoryStream ms;
    Integer counter = 0;
    ASSERT_TRUE(v.SaveHTMLToStream(ms, dir.Path(), "t", c.Name, 0, clNone, counter, nullptr, nullptr));
    const std::string html = ms.Bytes();
    const std::string file = dir / (std::string(c.Name) + "1.jpg");
    TJPEGImage written;
    ASSERT_NO_THROW(written.LoadFromFile(file));
    EXPECT_EQ(written.GetWidth(), c.FileWidth);
    EXPECT_EQ(written.GetHeight(), c.FileHeight);
    if (std::string(c.Name) == "jpeg") {
      EXPECT_EQ(test::ReadAll(file), stripFile);
    }
    if (c.Size) {
      EXPECT_NE(html.find(c.Size), std::string::npos) << html;
    } else {
      EXPECT_EQ(html.find("width="), std::string::npos) << html;
    }
  }
}

// The page's background picture is written once as a file and named by both writers.
TEST_F(HtmlFilesTest, BackgroundPictureBecomesAFileInBothWriters) {
  test::TempDir dir;
  TWriterValue v(&sheet);
  v.AddTextW(u"x", 0, TkxTag(), 0);
  TBackground background(false);
  background.SetImage(new TBitmap(4, 4), &v, false);
  background.Style = kxbgTiledArea;
  TMemoryStream plain, css;
  Integer counter = 0, current = 0;
  ASSERT_TRUE(v.SaveHTMLToStream(plain, dir.Path(), "t", "bg", 0, clNone, counter, &background,
                                 nullptr));
  EXPECT_NE(plain.Bytes().find(" background=\"bg1.jpg\" bgproperties="), std::string::npos)
      << plain.Bytes();
  ASSERT_TRUE(v.SaveHTMLCssToStream(css, dir.Path(), "t", "bg", "", "", "cp", 0, clNone, current,
                                    counter, 0, 0, 0, 0, &background, nullptr));
  EXPECT_NE(css.Bytes().find("background-image: url('bg2.jpg');\r\n"
                             "  background-repeat: repeat;"),
            std::string::npos)
      << css.Bytes();
  EXPECT_EQ(counter, 2);
  TBackground none(false);
  TMemoryStream empty;
  ASSERT_TRUE(v.SaveHTMLToStream(empty, dir.Path(), "t", "bg", 0, clNone, counter, &none, nullptr));
  EXPECT_EQ(empty.Bytes().find("background="), std::string::npos);
}

// Style names and titles come from documents: they are escaped where they are written.
TEST_F(HtmlFilesTest, NamesAndTitlesCannotBreakTheMarkup) {
  sheet.kxTextFormats.GetItem(1)->StyleName = "x */ body { color: red } /*";
  TWriterValue v(&sheet);
  v.AddText("t", 1, 0);
  TMemoryStream ms;
  Integer counter = 0, current = 0;
  ASSERT_TRUE(v.SaveHTMLCssToStream(ms, "", "</title><script>", "img", "", "", "cp", 0, clNone,
                                    current, counter, 0, 0, 0, 0, nullptr, nullptr));
  const std::string html = ms.Bytes();
  EXPECT_NE(html.find("/* x * / body { color: red } /* */"), std::string::npos);
  EXPECT_NE(html.find("<title>&lt;/title&gt;&lt;script&gt;</title>"), std::string::npos);
}

// A title and a face with letters GBK lacks are written whole in both writers: as numeric
// references on a GBK page (the letters GBK holds as its bytes), as they are on a UTF-8 page.
TEST_F(HtmlWriterTest, TitlesAndFacesBeyondGbkAreWrittenWhole) {
  TFontEx* korean = sheet.kxTextFormats.Add();
  korean->Unicode = true;
  korean->SetFaceUtf8("맑은 고딕");
  TWriterValue v(&sheet);
  v.AddText("t", 1, 0);
  v.AddTextW(u"k", 2, TkxTag(), 0);
  const std::string title = "합의서 𠀀 甲方&";
  for (Integer options : {0, Integer(kxhoUtf8)}) {
    SCOPED_TRACE(options);
    const bool utf8 = options != 0;
    TMemoryStream plain, css;
    Integer counter = 0, current = 0;
    ASSERT_TRUE(v.SaveHTMLToStream(plain, "", title, "img", options, clNone, counter, nullptr, nullptr));
    ASSERT_TRUE(v.SaveHTMLCssToStream(css, "", title, "img", "", "", "cp", options, clNone, current, counter, 0, 0,
                                      0, 0, nullptr, nullptr));
    const std::string expected = utf8 ? "<title>합의서 𠀀 甲方&amp;</title>"
                                      : "<title>&#54633;&#51032;&#49436; &#131072; " + Utf8ToAnsi("甲方") +
                                            "&amp;</title>";
    EXPECT_NE(plain.Bytes().find(expected), std::string::npos) << plain.Bytes();
    EXPECT_NE(css.Bytes().find(expected), std::string::npos) << css.Bytes();
    const std::string face = utf8 ? "face=\"맑은 고딕\"" : "face=\"&#47569;&#51008; &#44256;&#46357;\"";
    EXPECT_NE(plain.Bytes().find(face), std::string::npos) << plain.Bytes();
    const std::string family = utf8 ? "font-family: '맑은 고딕';" : "font-family: '\\b9d1 \\c740  \\ace0 \\b515 ';";
    EXPECT_NE(css.Bytes().find(family), std::string::npos) << css.Bytes();
  }
}

}  // namespace
}  // namespace kx
