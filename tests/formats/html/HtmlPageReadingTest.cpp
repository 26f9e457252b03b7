// HTML pages from outside made ready for the office converter: every letter beyond the BMP of the
// text and the attribute values as the pair of references to its surrogates, the Chinese charset
// labels as the encodings browsers read under them, and the declaration a page lacks; comments,
// scripts, styles and pages in encodings whose markup cannot be told stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "formats/html/HtmlPageReading.h"

namespace kx {
namespace {

constexpr const char* kUtf8Meta = "<meta charset=\"utf-8\">";
constexpr const char* kPair20000 = "&#xD840;&#xDC00;";  // U+20000
constexpr const char* kPair1F600 = "&#xD83D;&#xDE00;";  // U+1F600

std::string U16Le(const std::u16string& text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) bytes += {char(u & 0xFF), char(u >> 8)};
  return bytes;
}

TEST(HtmlPageReading, LettersBeyondTheBmpBecomeSurrogateReferencesWhereTheyAreText) {
  const std::string p = kPair20000, e = kPair1F600;
  const struct {
    const char* Name;
    std::string Page, Expected;
  } cases[] = {
      {"decimal, hex, capital X, no semicolon", "<p>&#131072;&#x1F600;&#X20000;&#128512 x&#131072y</p>",
       "<p>" + p + e + p + e + " x" + p + "y</p>"},
      {"references of the BMP, out of range and malformed stay",
       "<p>&#20013;&#xFFFF;&#x110000;&#99999999999;&#55360;&#0;&#;&#x;&#xG;&amp;&lt;</p>",
       "<p>&#20013;&#xFFFF;&#x110000;&#99999999999;&#55360;&#0;&#;&#x;&#xG;&amp;&lt;</p>"},
      {"letters as they stand, in text, a table cell and attribute values",
       "<td>\xF0\xA0\x80\x80</td><a href=\"http://x/\xF0\x9F\x98\x80?a=&#131072;\" title='\xF0\xA0\x80\x80' "
       "name=&#131072;>\xF0\x9F\x98\x80</a>",
       "<td>" + p + "</td><a href=\"http://x/" + e + "?a=" + p + "\" title='" + p + "' name=" + p + ">" + e +
           "</a>"},
      {"a title and a text area are text",
       "<title>&#131072;<b>\xF0\xA0\x80\x80</title><TEXTAREA>&#131072;</textarea >",
       "<title>" + p + "<b>" + p + "</title><TEXTAREA>" + p + "</textarea >"},
      {"comments, scripts, styles and declarations stay",
       "<!-- &#131072; \xF0\xA0\x80\x80 --><script>s='&#131072;</p>'</script ><STYLE>p{content:'&#131072;'}</Style>"
       "<!DOCTYPE x &#131072;><![CDATA[&#131072;]]><xmp>&#131072;</xmp>&#131072;",
       "<!-- &#131072; \xF0\xA0\x80\x80 --><script>s='&#131072;</p>'</script ><STYLE>p{content:'&#131072;'}</Style>"
       "<!DOCTYPE x &#131072;><![CDATA[&#131072;]]><xmp>&#131072;</xmp>" + p},
      {"a script without its end keeps the rest", "&#131072;<script>&#131072;</scripts>&#131072;",
       p + "<script>&#131072;</scripts>&#131072;"},
      {"an unclosed comment, a lone <, a tag cut short", "a < b &#131072; <!-- &#131072;",
       "a < b " + p + " <!-- &#131072;"},
      {"named references of mathematical letters",
       "&Afr;&Copf;&ascr;&escr;&zopf;&Zfr;&Afr &afrx;&foo;&amp;",
       "&#xD835;&#xDD04;&#x2102;&#xD835;&#xDCB6;&#x212F;&#xD835;&#xDD6B;&#x2128;&Afr &afrx;&foo;&amp;"},
      {"malformed UTF-8 stays", "<p>\xF0\xA0\x80<\xF4\x90\x80\x80\xF0\x8F\xBF\xBF</p>",
       "<p>\xF0\xA0\x80<\xF4\x90\x80\x80\xF0\x8F\xBF\xBF</p>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string page = std::string(kUtf8Meta) + c.Page, expected = std::string(kUtf8Meta) + c.Expected;
    bool changed = true;
    const std::string out = HtmlPageForConverter(page, &changed);
    EXPECT_EQ(out, expected);
    EXPECT_EQ(changed, out != page);
    // What was made ready is ready.
    EXPECT_EQ(HtmlPageForConverter(out), out);
  }
}

// Latin-1 letters as numbers go by their names in a page of another encoding than Unicode (the
// converter takes such a number for a byte of the page's encoding); a Unicode page keeps them.
TEST(HtmlPageReading, LatinLettersAsNumbersGoByTheirNamesInPagesOfBytes) {
  const std::string refs = "<p title=\"&#233;\">&#233;&#xE9;&#160;&#255;&#159;&#256;&eacute;</p>";
  const std::string named = "<p title=\"&eacute;\">&eacute;&eacute;&nbsp;&yuml;&#159;&#256;&eacute;</p>";
  for (const char* label : {"gbk", "big5", "windows-1251"}) {
    SCOPED_TRACE(label);
    const std::string meta = std::string("<meta charset=\"") + label + "\">";
    const std::string out = HtmlPageForConverter(meta + refs);
    EXPECT_NE(out.find(named), std::string::npos) << out;
    EXPECT_EQ(HtmlPageForConverter(out), out);
  }
  EXPECT_EQ(HtmlPageForConverter(std::string(kUtf8Meta) + refs), std::string(kUtf8Meta) + refs);
}

// The guess of an undeclared page's encoding goes back to the import, which says one in doubt; a
// declared page has none.
TEST(HtmlPageReading, TheGuessOfAnUndeclaredPageGoesBack) {
  TTextEncodingGuess guess;
  // Hungarian of ISO-8859-2, whose ő is Windows-1252's õ ("Tõzsdei").
  HtmlPageForConverter("<p>T\xF5zsdei h\xEDrek: a k\xF5olaj \xE1ra</p>", nullptr, {}, &guess);
  EXPECT_EQ(guess.Class, kxteCodePage);
  EXPECT_EQ(guess.CodePage, 1252);
  EXPECT_TRUE(guess.Doubtful);
  HtmlPageForConverter("<meta charset=gbk><p>T\xF5zsdei h\xEDrek</p>", nullptr, {}, &guess);
  EXPECT_EQ(guess.Class, kxteEmpty);
}

TEST(HtmlPageReading, ChineseLabelsAndMissingDeclarationsAreThoseOfTheBytes) {
  const std::string p = kPair20000;
  const std::string meta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=";
  const struct {
    const char* Name;
    std::string Page, Expected;
  } cases[] = {
      // 𠀀 as GB18030's four bytes; 中 (D6 D0) before "3" and U+0080 (81 30 81 30) is no four-byte letter.
      // GBK's euro sign 80 is no letter of GB18030.
      {"gb2312 is read as GB18030",
       meta + "gb2312\"><p title=\"\x80\">\xB5\xDA\x95\x32\x82\x36&#131072;\xD6\xD0" "3\x81\x30\x81\x30\x80</p>",
       meta + "gb18030\"><p title=\"&#x20AC;\">\xB5\xDA" + p + p + "\xD6\xD0" "3\x81\x30\x81\x30&#x20AC;</p>"},
      {"x-gbk and a second declaration", "<meta charset=X-GBK><meta charset='gb18030'><p>\xD6\xD0</p>",
       "<meta charset=gb18030><meta charset='gb18030'><p>\xD6\xD0</p>"},
      // 9C 71 is U+20021 in Hong Kong's characters.
      {"big5 is read with Hong Kong's characters", meta + "Big5\"><p>\xA4\xA4\x9C\x71</p>",
       meta + "big5-hkscs\"><p>\xA4\xA4&#xD840;&#xDC21;</p>"},
      {"a UTF-8 mark over a declared gb2312", "\xEF\xBB\xBF" + meta + "gb2312\"><p>\xF0\xA0\x80\x80</p>",
       "\xEF\xBB\xBF" + meta + "utf-8\"><p>" + p + "</p>"},
      {"undeclared GBK", "<html><p>\xBC\xD7\xB7\xBD\xA3\xBA\xD5\xC5\xC8\xFD</p>",
       meta + "gb18030\"><html><p>\xBC\xD7\xB7\xBD\xA3\xBA\xD5\xC5\xC8\xFD</p>"},
      {"undeclared UTF-8", "<p>\xE7\x94\xB2\xE6\x96\xB9 \xF0\xA0\x80\x80</p>",
       meta + "utf-8\"><p>\xE7\x94\xB2\xE6\x96\xB9 " + p + "</p>"},
      {"undeclared ASCII", "<p>&#131072;</p>", "<p>" + p + "</p>"},
      // Pages of other languages' code pages are declared in theirs, as a text file is read.
      {"undeclared Windows-1252", "<p>Caf\xE9 cr\xE8me f\xFCr M\xFCller</p>",
       meta + "windows-1252\"><p>Caf\xE9 cr\xE8me f\xFCr M\xFCller</p>"},
      {"undeclared Shift-JIS", "<p>\x92\xC0\x91\xDD\x8E\xD8\x8C\x5F\x96\xF1\x8F\x91</p>",
       meta + "shift_jis\"><p>\x92\xC0\x91\xDD\x8E\xD8\x8C\x5F\x96\xF1\x8F\x91</p>"},
      {"undeclared Windows-1251", "<p>\xC4\xEE\xE3\xEE\xE2\xEE\xF0 \xE0\xF0\xE5\xED\xE4\xFB</p>",
       meta + "windows-1251\"><p>\xC4\xEE\xE3\xEE\xE2\xEE\xF0 \xE0\xF0\xE5\xED\xE4\xFB</p>"},
      {"an XML declaration is the page's", "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n<p>\xD6\xD0</p>",
       "<?xml version=\"1.0\" encoding=\"gb18030\"?>" + meta + "gb18030\">\n<p>\xD6\xD0</p>"},
      {"a Western page keeps its label", meta + "windows-1252\"><p>\x93&#131072;</p>",
       meta + "windows-1252\"><p>\x93" + p + "</p>"},
      {"a content without http-equiv declares nothing", "<meta content=\"charset=gb2312\"><p>&#131072;</p>",
       "<meta content=\"charset=gb2312\"><p>" + p + "</p>"},
      {"ISO-2022 stays as it is", meta + "iso-2022-jp\"><p>\x1B$B&#131072;\x1B(B</p>",
       meta + "iso-2022-jp\"><p>\x1B$B&#131072;\x1B(B</p>"},
      {"UTF-32 stays as it is", std::string("\xFF\xFE\0\0<\0\0\0", 8), std::string("\xFF\xFE\0\0<\0\0\0", 8)},
      // A lead byte without its trail byte (UTF-8 labelled GBK) before markup, text and the end.
      {"a lone lead byte", meta + "gbk\"><p>\xE4\xB8\xAD<b title=\"\xAD\">\xAD&amp;\xAD" "3x</b>\xAD\xE4\xE4\xB8\xAD",
       meta + "gb18030\"><p>\xE4\xB8&#xFFFD;<b title=\"&#xFFFD;\">&#xFFFD;&amp;&#xFFFD;3x</b>\xAD\xE4\xE4\xB8&#xFFFD;"},
      {"UTF-16 with its mark", U16Le(u"<meta charset=\"gb2312\"><p>\U00020000&#131072;\U0001F600</p>") + "x",
       U16Le(u"<meta charset=\"utf-16\"><p>&#xD840;&#xDC00;&#xD840;&#xDC00;&#xD83D;&#xDE00;</p>") + "x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = HtmlPageForConverter(c.Page);
    EXPECT_EQ(out, c.Expected);
    EXPECT_EQ(HtmlPageForConverter(out), out);
  }
}

// A copy of the page read elsewhere reads its relative references against the page's own folder,
// unless the page names its base; in an encoding that switches as it goes, nothing else changes.
TEST(HtmlPageReading, ACopyReadsItsPicturesFromBesideThePage) {
  const std::string base = "file:///home/a%20b/";
  const std::string tag = "<base href=\"" + base + "\">";
  const struct {
    const char* Name;
    std::string Page, Expected;
  } cases[] = {
      {"a page without a base", "<p><img src=\"image1.jpg\"></p>", tag + "<p><img src=\"image1.jpg\"></p>"},
      {"after the XML declaration and the charset it names",
       "<?xml version=\"1.0\" encoding=\"gb2312\"?><p>\xD6\xD0</p>",
       "<?xml version=\"1.0\" encoding=\"gb18030\"?>"
       "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb18030\">" + tag + "<p>\xD6\xD0</p>"},
      {"a page with its own base", "<head><BASE Href='http://x/'></head><img src=a.png><a href=b.html>b</a>",
       "<head><BASE Href='http://x/'></head><img src=a.png><a href=b.html>b</a>"},
      // The base is the pictures': relative links are marked to stay as the page writes them.
      {"links", "<a href=\"docs/a b.pdf\">1</a><A HREF=' ../x.html'>2</A><area href=\"m.html\">"
                "<a href=\"http://e.com/\">3</a><a href=\"#top\">4</a><a href=\"mailto:x@e.com\">5</a><a name=x>6</a>",
       tag + "<a href=\"x-kx-relative:docs/a b.pdf\">1</a><A HREF=' x-kx-relative:../x.html'>2</A>"
             "<area href=\"x-kx-relative:m.html\"><a href=\"http://e.com/\">3</a><a href=\"#top\">4</a>"
             "<a href=\"mailto:x@e.com\">5</a><a name=x>6</a>"},
      {"a base without an address is none", "<base target=_blank><img src=a.png>",
       tag + "<base target=_blank><img src=a.png>"},
      {"ISO-2022", "<meta charset=iso-2022-jp><p>\x1B$B&#131072;\x1B(B</p>",
       tag + "<meta charset=iso-2022-jp><p>\x1B$B&#131072;\x1B(B</p>"},
      {"UTF-16 without its mark stays", std::string("<\0p\0>\0\xD6\x4E", 8), std::string("<\0p\0>\0\xD6\x4E", 8)},
      {"UTF-16 with its mark", U16Le(u"<p>x</p>"), U16Le(u"<base href=\"file:///home/a%20b/\"><p>x</p>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out = HtmlPageForConverter(c.Page, nullptr, base);
    EXPECT_EQ(out, c.Expected);
    EXPECT_EQ(HtmlPageForConverter(out, nullptr, base), out);
  }
}

}  // namespace
}  // namespace kx
