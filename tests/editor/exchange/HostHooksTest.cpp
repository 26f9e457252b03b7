// The editor's host events raised by the document's reader and writer hooks: links and pictures
// read from RTF, progress, the link targets and picture files of an HTML or RTF export, and the
// editor's HTML file save.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "document/model/DocItem.h"
#include "document/model/ItemKinds.h"
#include "document/model/PictureItems.h"
#include "document/output/HtmlOutput.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "formats/DocumentWriters.h"
#include "formats/rtf/RtfReader.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Bitmap.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"

namespace kx {
namespace {

// A 3 x 2 red PNG.
const char* const kPng =
    "{\\pict\\pngblip\\picw3\\pich2 "
    "89504e470d0a1a0a0000000d49484452000000030000000208020000001216f1"
    "4d0000001049444154789c63f8cfc000410c70160041d205fb87f0b948000000"
    "0049454e44ae426082}";

std::string Rtf(const std::string& body) { return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}" + body + "}"; }

std::string Link(const std::string& instruction, const std::string& result) {
  return "{\\field{\\*\\fldinst{HYPERLINK " + instruction + "}}{\\fldrslt{" + result + "}}}";
}

// The title and the picture sources of an HTML file as python3's html.parser reads them, one a
// line ("title:..." then "img:...").
std::string ParseHtml(const std::string& fileName) {
  std::string cmd =
      "python3 -c '\n"
      "import sys, html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "  t = False\n"
      "  def handle_starttag(self, tag, attrs):\n"
      "    self.t = tag == \"title\"\n"
      "    if tag == \"img\": print(\"img:\" + dict(attrs)[\"src\"])\n"
      "  def handle_data(self, d):\n"
      "    if self.t: print(\"title:\" + d); self.t = False\n"
      "P().feed(open(sys.argv[1], encoding=\"latin-1\").read())\n"
      "' '" + fileName + "' 2>&1";
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[256];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
  }
  return out;
}

class HostHooksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    SetFixedMetricsFonts(true);
    RegisterStandardGraphicClasses();
    RegisterDocItemKinds();
    InstallStyleSectionHooks();
    InstallDocumentWriterHooks();
    InitPageSetupDefaults();
    sheet = std::make_unique<TFormat>(nullptr);
    editor = std::make_unique<TCusPageWeaver>(nullptr);
    editor->SetBounds(0, 0, 300, 200);
    editor->SetStyle(sheet.get());
    editor->HandleNeeded();
  }
  void TearDown() override {
    editor.reset();
    sheet.reset();
    InitPageSetupDefaults();
    SetFixedMetricsFonts(false);
    DoneApplication();
  }
  bool Load(const std::string& rtf) {
    editor->ClearDocument();
    TMemoryStream s(rtf);
    bool ok = editor->LoadRTFFromStream(s);
    editor->FormatTail();
    return ok;
  }
  // The first item of Kind, -1 when none.
  Integer FindKind(Integer kind) {
    for (Integer i = 0; i < editor->GetItemCount(); ++i)
      if (editor->GetValue()->GetItem(i)->StyleNo == kind) return i;
    return -1;
  }
  std::unique_ptr<TFormat> sheet;
  std::unique_ptr<TCusPageWeaver> editor;
};

// Links read from RTF: the kind the handler sees (a picture arrives as a hot picture, also with no
// handler), the target and rest of the instruction (whole: letters GBK lacks, Korean and a letter
// beyond U+FFFF, in a text and a picture link), and what the handler's answers change.
TEST_F(HostHooksTest, LinksReadFromRtfRaiseOnAssignItemLink) {
  struct Case {
    const char* name;
    std::string body;
    bool handler;
    Integer seenKind;  // the kind the handler receives (ignored without a handler)
    Integer madeKind;  // the kind of item the document gets
    const char* target;  // UTF-8
    const char* rest;
  };
  // "http://例.kr/레이어😀" and a tip "레" written as \u escapes, the pair of the emoji as two.
  const std::string whole =
      "\"http://\\u20363?.kr/\\u-18424?\\u-14476?\\u-14924?\\u-10179?\\u-8704?\" \\\\o \"\\u-18424?\"";
  const Case cases[] = {
      {"text link", Link("\"http://a/\" \\\\o \"tip\"", "go"), true, 0, 0, "http://a/", "\\o \"tip\""},
      {"picture link", Link("\"http://p/\"", kPng), true, kxsHotPicture, kxsHotPicture,
       "http://p/", ""},
      {"picture link, no handler", Link("\"http://p/\"", kPng), false, 0, kxsHotPicture, "", ""},
      {"text link beyond GBK", Link(whole, "go"), true, 0, 0, "http://例.kr/레이어😀", "\\o \"레\""},
      {"picture link beyond GBK", Link(whole, kPng), true, kxsHotPicture, kxsHotPicture,
       "http://例.kr/레이어😀", "\\o \"레\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Integer> kinds;
    std::vector<std::string> targets, rests;
    editor->OnAssignItemLink = nullptr;
    if (c.handler)
      editor->OnAssignItemLink = [&](TObject* sender, const WideString& target,
                                     const WideString& rest, Integer& kind, TkxTag& tag,
                                     Integer&) {
        EXPECT_EQ(sender, editor.get());
        kinds.push_back(kind);
        targets.push_back(WideToUtf8(target));
        rests.push_back(WideToUtf8(rest));
        tag = TkxTag(77);
      };
    ASSERT_TRUE(Load(Rtf(c.body)));
    Integer item = c.madeKind < 0 ? FindKind(c.madeKind) : -1;
    for (Integer i = 0; item < 0 && i < editor->GetItemCount(); ++i)
      if (editor->GetValue()->GetItem(i)->Tag.AsInteger() == 77) item = i;
    ASSERT_GE(item, 0);
    if (!c.handler) continue;
    ASSERT_EQ(kinds.size(), 1u);
    if (c.seenKind < 0) {
      EXPECT_EQ(kinds[0], c.seenKind);
    } else {
      EXPECT_GE(kinds[0], 0);  // a text style
    }
    EXPECT_EQ(targets[0], c.target);
    EXPECT_NE(rests[0].find(c.rest), std::string::npos) << rests[0];
    EXPECT_EQ(editor->GetValue()->GetItem(item)->Tag.AsInteger(), 77);
  }

  // The bullet becomes a hotspot the same way, without a handler.
  editor->OnAssignItemLink = nullptr;
  Integer kind = kxsBullet, style = -1;
  TkxTag tag;
  editor->GetValue()->DoAssignItemLink(u"x", u"", kind, tag, style);
  EXPECT_EQ(kind, kxsHotspot);
}

// A picture file named in RTF is asked of OnReadHyperlink, whose graphic goes into the document;
// the hyperlink flag is cleared around the call. A long read reports progress to OnProgress.
TEST_F(HostHooksTest, PicturesAndProgressOfAnRtfRead) {
  std::vector<AnsiString> paths;
  std::vector<Integer> percents, stages;
  editor->OnReadHyperlink = [&](TObject*, const AnsiString& path, std::unique_ptr<TGraphic>& g) {
    EXPECT_EQ(editor->HyperlinkFlag, 0);
    paths.push_back(path);
    g = std::make_unique<TBitmap>(5, 4);
    editor->HyperlinkFlag = 0;
  };
  EXPECT_FALSE(editor->GetValue()->HasProgressHandler());
  editor->OnProgress = [&](TObject*, Integer stage, Integer, Integer percent) {
    stages.push_back(stage);
    percents.push_back(percent);
  };
  EXPECT_TRUE(editor->GetValue()->HasProgressHandler());
  std::string body = "A picture: {\\field{\\*\\fldinst INCLUDEPICTURE \"nowhere.bmp\"}{\\fldrslt}}.\\par ";
  for (int i = 0; i < 600; ++i) body += "a line of text to make the read long enough\\par ";
  ASSERT_TRUE(Load(Rtf(body)));
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_NE(paths[0].find("nowhere.bmp"), std::string::npos);
  Integer pic = FindKind(kxsPicture);
  ASSERT_GE(pic, 0);
  auto* picture = dynamic_cast<TKxPictureEle*>(editor->GetValue()->GetItem(pic));
  ASSERT_TRUE(picture && picture->Graphic);
  EXPECT_EQ(picture->Graphic->GetWidth(), 5);
  ASSERT_GE(percents.size(), 3u);  // first, at least one step, last
  EXPECT_EQ(stages.front(), Integer(dmpFirst));
  EXPECT_EQ(stages.back(), Integer(dmpLast));
  for (Integer p : percents) EXPECT_TRUE(p >= 0 && p <= 100) << p;

  // A stand-in marked by the flag is not placed at once, and the flag is cleared afterwards.
  editor->OnReadHyperlink = [&](TObject*, const AnsiString&, std::unique_ptr<TGraphic>& g) {
    g = std::make_unique<TBitmap>(5, 4);
    editor->HyperlinkFlag = 1;
  };
  bool invalid = false;
  auto g = editor->GetValue()->DoReadHyperlink("x.bmp", invalid);
  EXPECT_TRUE(g && invalid);
  EXPECT_EQ(editor->HyperlinkFlag, 0);
}

// Link targets of an export: the hint's tooltip arrives as the format's title attribute;
// OnGetLinkTarget answers when assigned, else OnGetJumpTarget, else the link's own target goes
// out; both formats ask with their number.
TEST_F(HostHooksTest, ExportedLinksAskTheEditorForTargets) {
  ASSERT_TRUE(Load(Rtf("See " + Link("\"http://a/\" \\\\o \"The tip\"", "here") + " now.\\par")));
  struct Case {
    const char* name;
    bool linkHandler, jumpHandler;
    const char* html;  // expected in the HTML
    const char* rtf;   // expected in the RTF
  };
  const Case cases[] = {
      {"link handler", true, true, "href=\"L3\" title=\"The tip\"",
       "HYPERLINK \"L4\" \\\\o \"The tip\""},
      {"jump handler", false, true, "href=\"J", "HYPERLINK \"J"},
      {"no handler", false, false, "<a href=\"http://a/\" title=\"The tip\">",
       "HYPERLINK \"http://a/\" \\\\o \"The tip\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AnsiString> titles;
    editor->OnGetLinkTarget = nullptr;
    editor->OnGetJumpTarget = nullptr;
    if (c.linkHandler)
      editor->OnGetLinkTarget = [&](TObject*, Integer, Integer format, Integer itemNo,
                                    AnsiString& target, AnsiString& title) {
        EXPECT_EQ(editor->GetValue()->GetItemTextA(itemNo), "here");
        titles.push_back(title);
        target = "L" + std::to_string(format);
      };
    if (c.jumpHandler)
      editor->OnGetJumpTarget = [&](TObject*, Integer jumpNo, AnsiString& target) {
        target = "J" + std::to_string(jumpNo);
      };
    TMemoryStream html, rtf;
    Integer counter = 0;
    ASSERT_TRUE(editor->GetValue()->SaveHTMLToStream(html, "", "t", "img", 0, clNone, counter,
                                                     nullptr, nullptr));
    ASSERT_TRUE(editor->GetValue()->SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
    EXPECT_NE(html.Bytes().find(c.html), std::string::npos) << html.Bytes();
    if (*c.rtf) {
      EXPECT_NE(rtf.Bytes().find(c.rtf), std::string::npos) << rtf.Bytes();
    }
    if (c.linkHandler) {
      ASSERT_EQ(titles.size(), 2u);
      EXPECT_EQ(titles[0], "title=\"The tip\"");
      EXPECT_EQ(titles[1].find("\\o"), 0u) << titles[1];
    }
  }
}

// The writers run with the editor's hot links built (each link knows its jump number) and leave
// them off again.
TEST_F(HostHooksTest, WritersRunWithTheHotLinksBuilt) {
  ASSERT_TRUE(Load(Rtf("See " + Link("\"http://a/\"", "here") + " now.\\par")));
  TRichEditValue* v = editor->GetValue();
  std::vector<bool> built;
  editor->OnGetLinkTarget = [&](TObject*, Integer, Integer, Integer, AnsiString& target,
                                AnsiString&) {
    built.push_back((v->GetStateFlags() & kxesHotLinks) != 0);
    target = "x";
  };
  TMemoryStream html, css, rtf;
  Integer counter = 0, color = clNone;
  ASSERT_TRUE(v->SaveHTMLToStream(html, "", "t", "img", 0, clNone, counter, nullptr, nullptr));
  ASSERT_TRUE(v->SaveHTMLCssToStream(css, "", "t", "img", "", "", "", 0, clNone, color, counter, 0,
                                     0, 0, 0, nullptr, nullptr));
  ASSERT_TRUE(v->SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
  EXPECT_EQ(built, (std::vector<bool>{true, true, true}));
  EXPECT_FALSE(v->GetStateFlags() & kxesHotLinks);
}

// The editor's HTML file save names picture files from the prefix and counts them from 0; an
// OnExportImage handler may write a picture itself and name it.
TEST_F(HostHooksTest, HtmlFileSaveAndExportedPictures) {
  test::TempDir dir;
  ASSERT_TRUE(Load(Rtf(std::string("A ") + kPng + " picture.\\par")));
  editor->ImageCounter = 7;
  ASSERT_TRUE(editor->SaveHTMLToFile(dir / "a.html", "Title", "pic", kxhoOverwriteImages));
  EXPECT_EQ(editor->ImageBaseName, "pic");
  EXPECT_EQ(editor->ImageMode, kxhoOverwriteImages);
  EXPECT_EQ(editor->ImageBackColor, editor->GetEffectiveColor());
  EXPECT_EQ(editor->ImageCounter, 1);
  EXPECT_EQ(ParseHtml(dir / "a.html"), "title:Title\nimg:pic1.jpg\n");
  EXPECT_TRUE(FileExists(dir / "pic1.jpg"));
  // One more picture file of that export continues its numbering.
  TBitmap extra(4, 4);
  std::string name;
  ASSERT_TRUE(editor->AddPictureItem(3, dir.Path(), &extra, name));
  EXPECT_EQ(name, "pic2.jpg");
  EXPECT_EQ(editor->ImageCounter, 2);
  EXPECT_TRUE(FileExists(dir / "pic2.jpg"));

  struct Call {
    Integer kind;
    std::string baseName, folder;
    TGraphic* graphic;
  };
  std::vector<Call> calls;
  editor->OnExportImage = [&](TObject*, TGraphic* graphic, Integer kind, bool& doDefault,
                              std::string& fileName, Integer& counter, const std::string& baseName,
                              const std::string& folder) {
    calls.push_back({kind, baseName, folder, graphic});
    EXPECT_TRUE(doDefault);
    doDefault = false;
    fileName = "mine.png";
    ++counter;
  };
  ASSERT_TRUE(editor->SaveHTMLToFile(dir / "b.html", "Title", "other", 0));
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].kind, 3);
  EXPECT_EQ(calls[0].baseName, "other");
  EXPECT_EQ(calls[0].folder, dir.Path());
  EXPECT_NE(calls[0].graphic, nullptr);
  EXPECT_EQ(editor->ImageCounter, 1);
  EXPECT_EQ(ParseHtml(dir / "b.html"), "title:Title\nimg:mine.png\n");
  EXPECT_FALSE(FileExists(dir / "other1.jpg"));
}

// Extra text of the host in both HTML writers and the RTF writer, at each of its places, and the
// picture source that OnHtmlSaveImage supplies in place of a written file.
TEST_F(HostHooksTest, HostExtraTextAndPictureSourcesOfExports) {
  ASSERT_TRUE(Load(Rtf(std::string("One.\\par Two ") + kPng + "\\par")));
  const Integer pic = FindKind(kxsPicture);
  ASSERT_GE(pic, 0);
  editor->OnSaveHtmlExtra = [&](TObject*, Integer area, bool css, AnsiString& text) {
    EXPECT_TRUE(text.empty());
    text = "[H" + std::to_string(area) + (css ? "c]" : "]");
  };
  editor->OnSaveHtmlParaExtra = [&](TObject*, Integer index, AnsiString& text, bool opening) {
    text = (opening ? "{open" : "{close") + std::to_string(index) + "}";
  };
  std::vector<Integer> imageIndexes;
  editor->OnHtmlSaveImage = [&](TObject*, TkxCustomValue* value, Integer index, const std::string&,
                                Integer, std::string& fileName, bool& doDefault) {
    EXPECT_EQ(value, editor->GetValue());
    EXPECT_TRUE(doDefault);
    imageIndexes.push_back(index);
    fileName = "host.png";
    doDefault = false;
  };
  struct Case {
    const char* name;
    bool css;
    std::vector<std::string> expected;  // in this order in the output
  };
  const std::string p1 = "{open" + std::to_string(pic - 1) + "}<p";
  const Case cases[] = {
      {"plain", false,
       {"[H0]</head>\r\n<body [H1]>\r\n[H2]", "{open0}<p", "</p>\r\n{close0}", p1,
        "src=\"host.png\"", "</p>\r\n{close" + std::to_string(pic - 1) + "}", "[H3]</body></html>"}},
      {"css", true,
       {"[H0c]</head>\r\n<body [H1c]>\r\n[H2c]", "{open0}<p", "</p>{close0}", p1,
        "src=\"host.png\"", "</p>{close" + std::to_string(pic - 1) + "}", "[H3c]</body></html>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    imageIndexes.clear();
    TMemoryStream html;
    Integer counter = 0, color = clNone;
    if (c.css)
      ASSERT_TRUE(editor->GetValue()->SaveHTMLCssToStream(html, "", "t", "img", "", "", "", 0,
                                                          clNone, color, counter, 0, 0, 0, 0,
                                                          nullptr, nullptr));
    else
      ASSERT_TRUE(editor->GetValue()->SaveHTMLToStream(html, "", "t", "img", 0, clNone, counter,
                                                       nullptr, nullptr));
    const std::string out = html.Bytes();
    size_t at = 0;
    for (const std::string& e : c.expected) {
      size_t found = out.find(e, at);
      ASSERT_NE(found, std::string::npos) << e << " in\n" << out;
      at = found + e.size();
    }
    EXPECT_EQ(imageIndexes, std::vector<Integer>{pic});
    EXPECT_EQ(counter, 0);  // no picture file written
  }

  editor->OnSaveRtfExtra = [&](TObject*, Integer area, TObject* item, AnsiString& text,
                               bool, Integer column, Integer) {
    EXPECT_EQ(column, -1);
    EXPECT_EQ(item == nullptr, area == 4);
    text = "\\kxa" + std::to_string(area);
  };
  TMemoryStream rtf;
  ASSERT_TRUE(editor->GetValue()->SaveRTFToStream(rtf, "", false, 0, clWindow, nullptr, 0));
  const std::string out = rtf.Bytes();
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\\fs\d+[^ ]*\\kxa0 One)"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\\pard[^ ]*\\sa\d+[^ ]*\\kxa1 )"))) << out;
  EXPECT_TRUE(std::regex_search(out, std::regex(R"(\\kxa4\r\n\\uc1\\paperw)"))) << out;
}

}  // namespace
}  // namespace kx
