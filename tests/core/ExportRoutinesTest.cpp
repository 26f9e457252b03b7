#include <gtest/gtest.h>

#include "core/DeviceScale.h"
#include "core/ExportRoutines.h"
#include "core/TextRoutines.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

TEST(HtmlHelpers, EscapeTextAndAttributes) {
  const std::pair<const char*, const char*> text[] = {
      {"a&b", "a&amp;b"},
      {"a   b", "a&nbsp;&nbsp; b"},
      {"<i>\"x\"</i>", "&lt;i&gt;&quot;x&quot;&lt;/i&gt;"},
      {"&amp;", "&amp;amp;"},
  };
  for (auto [in, out] : text) EXPECT_EQ(HtmlEscapeAnsi(in, false), out) << in;
  EXPECT_EQ(HtmlEscapeAnsi("a  <b>", true), "a  <b>");
  EXPECT_EQ(HtmlEscapeAttr("x\" onclick=\"y&<>"), "x&quot; onclick=&quot;y&amp;&lt;&gt;");
  // Control characters HTML may not hold become the replacement character; GBK pairs stay.
  EXPECT_EQ(HtmlEscapeAnsi("a\x01\x1a\x7f\t\xd6\xd0", false), "a&#65533;&#65533;&#65533;\t\xd6\xd0");
}

TEST(HtmlHelpers, HintAttributeKeepsQuotesAsEntities) {
  // An HTML hint may hold any text: it must not end the attribute or open an element.
  EXPECT_EQ(MakeHintAttribute(3, ""), "");
  EXPECT_EQ(MakeHintAttribute(3, "say \"hi\" <b> & go"),
            "title=\"say &quot;hi&quot; &lt;b&gt; &amp; go\"");
  EXPECT_EQ(MakeHintAttribute(4, "a \"b\" {c}\\"), "\\o \"a 'b' _c__\"");
}

TEST(HtmlHelpers, OptionsAndClasses) {
  EXPECT_EQ(GetEmptyTagClose(0x2000), " /");
  EXPECT_EQ(GetEmptyTagClose(0), "");
  EXPECT_EQ(HtmlBoolAttr("noshade", 0x2000), "noshade=\"noshade\"");
  EXPECT_EQ(HtmlBoolAttr("noshade", 0), "noshade");
  EXPECT_EQ(HtmlIntAttr(3, 0x2000), "\"3\"");
  EXPECT_EQ(HtmlIntAttr(3, 0), "3");
  EXPECT_EQ(HtmlQuoteAttr("left", 0x2000), "\"left\"");
  EXPECT_EQ(HtmlQuoteAttr("\"left\"", 0x2000), "\"left\"");
  EXPECT_EQ(HtmlQuoteAttr("a.htm?x=1&y=\"2\"", 0x2000), "\"a.htm?x=1&amp;y=&quot;2&quot;\"");
  EXPECT_EQ(HtmlQuoteAttr("a<b", 0), "a&lt;b");
  const std::pair<Integer, Integer> sizes[] = {{1, 1}, {8, 1}, {9, 2}, {10, 2}, {12, 3},
                                               {14, 4}, {18, 5}, {24, 6}, {25, 7}};
  for (auto [pt, cls] : sizes) EXPECT_EQ(HtmlFontSizeClass(pt), cls) << pt;
  EXPECT_EQ(CharsetToHtmlName(134), "gb2312");
  EXPECT_EQ(CharsetToHtmlName(0), "");
  EXPECT_EQ(CharsetToHtmlName(1), "");
}

// A font name in the face attribute and in a CSS string holds only characters of the page's code
// page: one the page lacks is a reference, bytes that are no GBK character become "#", and a
// double-byte character whose trail byte is "\\" keeps it.
TEST(HtmlHelpers, FontNamesHoldOnlyCharactersOfThePage) {
  struct Case {
    const char* Name;
    Integer CodePage;
    const char* Face;
    const char* Css;
  } cases[] = {
      {"\xcb\xce\xcc\xe5", 936, "\xcb\xce\xcc\xe5", "'\xcb\xce\xcc\xe5'"},  // 宋体 on a GBK page
      {"\xcb\xce\xcc\xe5", 0, "\xcb\xce\xcc\xe5", "'\xcb\xce\xcc\xe5'"},
      {"\x81\x5c x", 936, "\x81\x5c x", "'\x81\x5c x'"},  // 乗: its trail byte is a backslash
      {"\xcb\xce\xcc\xe5", 1252, "&#23435;&#20307;", "'\\5b8b \\4f53 '"},
      {"\xcb\xce\xcc\xe5", CP_UTF8, "\xe5\xae\x8b\xe4\xbd\x93", "'\xe5\xae\x8b\xe4\xbd\x93'"},
      // A lead byte without a trail byte, and a byte GBK does not use.
      {"Caf\xe9", 936, "Caf#", "'Caf#'"},
      {"A\xff" "B\xe9;", 936, "A#B#;", "'A#B#\\3b '"},
      {"Caf\xe9", CP_UTF8, "Caf#", "'Caf#'"},
      // A page of a code page this machine has no converter for (ASCII only) writes references.
      {"x\xcb\xce\"", 1, "x&#23435;&quot;", "'x\\5b8b \\22 '"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.CodePage));
    EXPECT_EQ(HtmlFontFaceText(c.Name, c.CodePage), c.Face);
    EXPECT_EQ(CssFontNameString(c.Name, c.CodePage), c.Css);
  }
}

TEST(HtmlHelpers, SymbolFont) {
  EXPECT_EQ(SymbolToHtmlEntities("ab\x01" "1\xa5\x80\xff"), "&alpha;&beta;1&infin;");
  EXPECT_EQ(SymbolToHtmlEntities("\x22\x60\x5c"), "&forall;-&there4;");
  EXPECT_EQ(SymbolToHtmlEntitiesW(u"\uF061\u0062"), "&alpha;&beta;");
}

// Wingdings text as the characters it shows: in a code page that lacks a box or mark, the
// nearest one it has; in HTML as character references, a control byte as the replacement.
TEST(HtmlHelpers, PictureFontText) {
  EXPECT_TRUE(IsPictureFont("Wingdings 2"));
  EXPECT_TRUE(IsPictureFont("wingdings"));
  EXPECT_FALSE(IsPictureFont("Symbol"));
  EXPECT_FALSE(IsPictureFont("\xcb\xce\xcc\xe5"));
  const struct {
    const char* face;
    const char* text;
    const char* gbk;
  } cases[] = {
      {"Wingdings 2", "\xA3", "\xA1\xF5"},  // empty box: □
      {"Wingdings 2", "R", "\xA1\xF6"},     // ticked box, not in GBK: ■
      {"Wingdings 2", "P", "\xA1\xCC"},     // check mark, not in GBK: √
      {"Wingdings 2", "O", "\xA1\xC1"},     // ballot cross: ×
      {"Wingdings", "\xA1", "\xA1\xF0"},    // circle: ○, in GBK itself
  };
  for (const auto& c : cases) EXPECT_EQ(PictureFontToAnsi(c.face, c.text, false, 936), c.gbk) << c.text;
  EXPECT_EQ(PictureFontToWide("Wingdings 2", "R\xA3", false), u"\u2611\u25A1");
  EXPECT_EQ(PictureFontToWide("Wingdings 2", std::string("\xA3\0", 2), true), u"\u25A1");
  EXPECT_EQ(PictureFontToHtml("Wingdings 2", "\xA3R\x01", false), "&#9633;&#9745;&#65533;");
}

TEST(TextHelpers, Replacing) {
  AnsiString s = "aaaa";
  ReplaceAllText(s, "aa", "a");
  EXPECT_EQ(s, "a");
  s = "a.b.c";
  ReplaceAllTextOnce(s, ".", "..");
  EXPECT_EQ(s, "a..b..c");
  s = "";
  AppendWithSpace(s, "x");
  AppendWithSpace(s, "y");
  EXPECT_EQ(s, "x y");
  EXPECT_EQ(UrlDecode("a%20b%zz%4"), "a b%zz%4");
  EXPECT_EQ(PathToUrl("c:\\a\\b.png", 0, 936), "c:/a/b.png");
  EXPECT_EQ(PathToUrl("\xd6\xd0\\x", 0x4000, 936), "\xe4\xb8\xad/x");
  EXPECT_EQ(ExpandTabs("a\tb", 3), "a   b");
  EXPECT_EQ(ExpandTabsRaw(WideToRawString(u"\t\u0909"), 2), WideToRawString(u"  \u0909"));
  EXPECT_EQ(FindCharInBuffer("abc", 'c', 3), 3);
  EXPECT_EQ(FindCharInBuffer("abc", 'c', 2), 0);
}

TEST(RtfHelpers, Escaping) {
  EXPECT_EQ(RtfEscapeText("a\\b{c}\x01\xe9", false, false), "a\\\\b\\{c\\}\\'01\\'e9");
  EXPECT_EQ(RtfEscapeText("a\\b", true, false), "a\\b");
  EXPECT_EQ(RtfEscapeText("\x95\xa0", false, true), "\\bullet \\~");
  EXPECT_EQ(RtfEscapeText("\x95\xa0", false, false), "\\'95\\'a0");
  EXPECT_EQ(RtfEscapeFieldText("a\\b{"), "a\\\\\\\\b\\\\{");
  EXPECT_EQ(RtfEscapeName("a\\b{c}"), "a_b_c_");
  EXPECT_EQ(RtfBookmarkName("a b-1"), "a_b_1");
}

TEST(RtfHelpers, Unicode) {
  const std::tuple<std::u16string, bool, bool, const char*> cases[] = {
      {u"\u4e2d", false, false, "\\u20013 "},
      {u"\ufffd", false, false, "\\u-3 "},
      {u"a{\u2014", false, false, "a\\{\\emdash "},
      {u"\u2014", true, false, "\\u8212 "},
      {u"\u4e2d", false, true, "\\uc2\\u20013 \\'d6\\'d0\\uc1 "},
      {u"\u0e01", false, true, "\\u3585 #"},  // not in GBK: "#", one byte, needs no \\uc
      // Typographic spaces go by their codes, read by every reader, with a plain space after.
      {u"a\u2002b\u2003c\u2005d", false, true, "a\\u8194 \\'20b\\u8195 \\'20c\\u8197 \\'20d"},
      {u"\u2002", false, false, "\\u8194 "},
  };
  for (const auto& [text, noSpecials, fallback, expected] : cases) {
    TStringStream out;
    RtfWriteUnicode(out, WideToRawString(text), 936, noSpecials, fallback);
    EXPECT_EQ(out.DataString(), expected);
  }
}

TEST(DeviceScaleTest, Conversions) {
  TDeviceScale s{96, 96, 600, 300};
  EXPECT_EQ(ScreenToDeviceX(96, s), 600);
  EXPECT_EQ(ScreenToDeviceY(96, s), 300);
  EXPECT_EQ(DeviceToScreenX(600, s), 96);
  EXPECT_EQ(DeviceToScreenY(300, s), 96);
  EXPECT_EQ(DeviceRectToScreen(TRect{600, 300, 1200, 600}, &s, 0), (TRect{96, 96, 192, 192}));
  // Without a scale, a 600 dpi printer divides every edge by 6.25.
  EXPECT_EQ(DeviceRectToScreen(TRect{625, 1250, 6250, 62500}, nullptr, 600),
            (TRect{100, 200, 1000, 10000}));
  EXPECT_TRUE(PtInBounds(0, 0, 0, 0, 1, 1));
  EXPECT_FALSE(PtInBounds(1, 0, 0, 0, 1, 1));
}

}  // namespace
}  // namespace kx
