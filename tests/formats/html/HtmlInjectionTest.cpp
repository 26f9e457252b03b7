// Values that come from a document (font names, picture paths, link targets) holding quotes,
// angle brackets, ampersands and "</style>" leave every HTML attribute and CSS rule intact in both
// writers: the XHTML output parses as XML, the style element holds no "<", and every CSS string
// closes where it should.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../WriterTestSupport.h"
#include "core/ExportRoutines.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"
#include "document/output/HtmlOutput.h"
#include "platform/graphics/Bitmap.h"
#include "support/TempDir.h"

namespace kx {
namespace {

const std::string kHostile = "a\"b'c<d>e&f</style><x y=\"";

class TLinkValue : public test::TWriterValue {
 public:
  using TWriterValue::TWriterValue;
  bool GetLinkTarget(Integer, Integer, Integer, AnsiString& target, AnsiString& title) override {
    target = "http://x/?q=" + kHostile;
    title.clear();
    return true;
  }
  // List markers are given a picture file of the host's.
  Integer MarkerItem = -1;
  void DoHtmlSaveImage(TkxCustomValue* value, Integer index, bool& doDefault,
                       std::string& fileName, Integer backColor,
                       const std::string& path) override {
    if (index != MarkerItem)
      return TWriterValue::DoHtmlSaveImage(value, index, doDefault, fileName, backColor, path);
    doDefault = false;
    fileName = "marks/" + kHostile + ".png";
  }
};

// A list of one level of the kind and a marker of it in paragraph style 1 (indented).
void AddList(TFormat& sheet, TLinkValue& v, TRowType kind) {
  Integer listNo = sheet.kxListFormats.Count();
  TNodeLevel* level = sheet.kxListFormats.Add()->Levels()->Add();
  level->ListType = kind;
  level->FormatString = "%0:s.";
  level->GetFont()->SetName(kHostile);
  TPicture pic;
  pic.SetGraphic(std::make_unique<TBitmap>(2, 2));
  if (kind == rtA0) level->SetPicture(&pic);
  auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &v));
  m->Init(&v, false, 1, 0, listNo);
  m->ParaNo = 1;
  AnsiString empty;
  Integer at = v.ItemCount();
  if (kind == rtA0) v.MarkerItem = at;
  v.InsertItemAt(at, empty, m);
  v.AddText("entry", 1, -1);
}

TEST(HtmlInjection, HostileValuesKeepAttributesAndRulesIntact) {
  test::TempDir dir;
  TFormat sheet;
  test::MakeWriterSheet(sheet);
  sheet.kxTextFormats.GetItem(1)->FontName = kHostile;
  TFontEx* link = sheet.kxTextFormats.Add();
  link->Unicode = false;
  link->FontName = kHostile;
  link->Jump = true;
  TLinkValue v(&sheet);
  v.AddText("styled", 1, 0);
  v.AddText("link", 2, 0);
  auto* pic = TKxPictureEle::New(0, std::make_unique<TBitmap>(2, 2), &v);
  pic->FileName = dir / ("pics/" + kHostile + ".png");
  pic->ParaNo = 0;
  v.AddItem("", pic);
  sheet.kxSegFormats.Add()->LeftIndent = 10;
  AddList(sheet, v, rtA0);
  AddList(sheet, v, rtOne);
  const std::string script =
      "import sys, re, xml.etree.ElementTree as E\n"
      "root = E.parse(sys.argv[1]).getroot()\n"
      "css = [e.text or '' for e in root.iter() if e.tag.split('}')[-1] == 'style']\n"
      "css += [e.get('style') for e in root.iter() if e.get('style')]\n"
      "for c in css:\n"
      "    assert '<' not in c and '\"' not in c, c\n"
      "    assert c.count(\"'\") % 2 == 0, c\n"
      "    for s in re.findall(r\"'[^']*'\", c):\n"
      "        assert ';' not in s and '}' not in s, s\n"
      "srcs = [e.get('src') for e in root.iter() if e.get('src')]\n"
      "hrefs = [e.get('href') for e in root.iter() if e.get('href')]\n"
      "faces = [e.get('face') for e in root.iter() if e.get('face')]\n"
      "print(len(css)); print('\\n'.join(srcs + hrefs + faces))\n";
  test::WriteAll(dir / "check.py", script);
  struct Case {
    bool Css;
    Integer Options;
  };
  for (Case c : {Case{false, 0}, Case{true, 0}, Case{true, kxhoInlineStyles},
                 Case{false, kxhoListsAsParagraphs}, Case{true, kxhoListsAsParagraphs}}) {
    SCOPED_TRACE(std::to_string(c.Css) + " " + std::to_string(c.Options));
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    const Integer options = c.Options | kxhoXhtml | kxhoUtf8 | kxhoUseImageFiles | kxhoRuleColorStyle;
    if (c.Css)
      ASSERT_TRUE(v.SaveHTMLCssToStream(ms, dir.Path(), "t", "img", "", "", "a", options, clWhite,
                                        current, counter, 0, 0, 0, 0, nullptr, nullptr));
    else
      ASSERT_TRUE(v.SaveHTMLToStream(ms, dir.Path(), "t", "img", options, clWhite, counter,
                                     nullptr, nullptr));
    const std::string html = ms.Bytes();
    test::WriteAll(dir / "doc.html", html);
    ASSERT_EQ(std::system(("python3 '" + (dir / "check.py") + "' '" + (dir / "doc.html") +
                           "' > '" + (dir / "out.txt") + "'")
                              .c_str()),
              0)
        << html;
    const std::string out = test::ReadAll(dir / "out.txt");
    // The values reach the attributes whole.
    EXPECT_NE(out.find("pics/" + kHostile + ".png"), std::string::npos) << out;
    EXPECT_NE(out.find("http://x/?q=" + kHostile), std::string::npos) << out;
    if (!c.Css) {
      EXPECT_NE(out.find("\n" + kHostile), std::string::npos) << out;
    }
    if (c.Css) {
      EXPECT_NE(html.find("font-family: " + CssQuoteString(kHostile, false)), std::string::npos);
    }
    // The marker's picture file: in the list item's style, or as the picture of a paragraph.
    const std::string marks = "marks/" + kHostile + ".png";
    if (c.Options & kxhoListsAsParagraphs) {
      EXPECT_NE(out.find("\n" + marks), std::string::npos) << out;
    } else if (c.Css) {
      EXPECT_NE(html.find("list-style-image: url(" + CssQuoteString(marks, true) + ")"),
                std::string::npos);
    }
    // The level font's name: a face attribute, or a CSS string in the marker's span.
    if (c.Options & kxhoListsAsParagraphs) {
      if (c.Css)
        EXPECT_NE(html.find("<span style=\"font-size: 8pt; font-family: " +
                            CssQuoteString(kHostile, false)),
                  std::string::npos);
      else
        EXPECT_NE(html.find(" face=\"" + HtmlEscapeAttr(kHostile) + "\">1.</font>"),
                  std::string::npos)
            << html;
    }
  }
}

TEST(HtmlInjection, CssStringsEscapeWhatCouldEndThem) {
  EXPECT_EQ(CssQuoteString("Arial Narrow", false), "'Arial Narrow'");
  EXPECT_EQ(CssQuoteString("a'b\"c", false), "'a\\27 b\\22 c'");
  EXPECT_EQ(CssQuoteString("</style>", false), "'\\3c /style\\3e '");
  EXPECT_EQ(CssQuoteString("x\\y;}\n", false), "'x\\5c y\\3b \\7d \\a '");
  // A double-byte character keeps its trail byte, even one that is a backslash in ASCII.
  EXPECT_EQ(CssQuoteString("\x95\x5c", false), "'\x95\x5c'");
}

}  // namespace
}  // namespace kx
