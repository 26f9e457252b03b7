// List paragraphs in both HTML writers: the number a reader shows is the number the window
// shows, and inner lists stand inside a list item of the list around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../WriterTestSupport.h"
#include "document/model/ListMarker.h"
#include "platform/rtl/FileUtils.h"
#include "support/Office.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::TWriterValue;

// A list style of the given levels (type and pattern each) and a document of list paragraphs,
// "clause <n>" after a marker of each level in Levels.
struct TListDocument {
  explicit TListDocument(const std::vector<std::pair<TRowType, const char*>>& levelKinds) {
    test::MakeWriterSheet(Sheet);
    TCusDataList* list = Sheet.kxListFormats.Add();
    for (const auto& [kind, pattern] : levelKinds) {
      TNodeLevel* level = list->Levels()->Add();
      level->ListType = kind;
      level->FormatString = pattern;
      level->LeftIndent = 24 * list->Levels()->Count();
      level->MarkerIndent = level->LeftIndent - 24;
    }
  }
  void Add(Integer level, const AnsiString& text, Integer listNo = 0) {
    auto* m = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &Value));
    m->Init(&Value, false, 1, level, listNo);
    AnsiString empty;
    Integer at = Value.ItemCount();
    Value.InsertItemAt(at, empty, m);
    Value.AddText(text, 1, -1);
  }
  void AddParagraph(const AnsiString& text) { Value.AddText(text, 1, 0); }
  std::string Plain(Integer options = 0) {
    TMemoryStream ms;
    Integer counter = 0;
    EXPECT_TRUE(Value.SaveHTMLToStream(ms, "", "T", "img", options, clNone, counter, nullptr, nullptr));
    return ms.Bytes();
  }
  std::string Css(Integer options = 0) {
    TMemoryStream ms;
    Integer counter = 0, current = 0;
    EXPECT_TRUE(Value.SaveHTMLCssToStream(ms, "", "T", "img", "", "", "cp", options, clNone,
                                          current, counter, 0, 0, 0, 0, nullptr, nullptr));
    return ms.Bytes();
  }
  TFormat Sheet;
  TWriterValue Value{&Sheet};
};

// The element tags of the text in order, names lower case, end tags with their "/".
std::vector<std::string> ElementTags(const std::string& html) {
  std::vector<std::string> tags;
  for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
    size_t end = at + 1;
    while (end < html.size() && (std::isalnum(Byte(html[end])) || (end == at + 1 && html[end] == '/')))
      ++end;
    std::string name = html.substr(at + 1, end - at - 1);
    for (char& c : name) c = char(std::tolower(Byte(c)));
    if (!name.empty() && name != "/") tags.push_back(name);
  }
  return tags;
}

// Where lists break the rules of HTML (a list directly inside a list, a list item outside a
// list, an end tag that closes no open element), the first such place; empty when none.
std::string ListNestingFault(const std::string& html) {
  std::vector<std::string> open;
  for (const std::string& tag : ElementTags(html)) {
    if (tag == "br" || tag == "img" || tag == "hr" || tag == "meta" || tag == "link" || tag == "!doctype")
      continue;
    const bool isList = tag == "ol" || tag == "ul";
    const std::string parent = open.empty() ? std::string() : open.back();
    if (isList && (parent == "ol" || parent == "ul")) return "<" + tag + "> directly in <" + parent + ">";
    if (tag == "li" && parent != "ol" && parent != "ul") return "<li> in <" + parent + ">";
    if (tag[0] == '/') {
      if (open.empty() || open.back() != tag.substr(1)) return "<" + tag + "> closes <" + parent + ">";
      open.pop_back();
    } else {
      open.push_back(tag);
    }
  }
  return open.empty() ? std::string() : "<" + open.back() + "> left open";
}

TEST(HtmlListNesting, InnerListsStandInsideTheItemBefore) {
  // Numbers and letters that a reader's list shows as the window does, and bullets: the lists
  // stay lists. Level 2 comes once without a level-1 item before it.
  TListDocument doc({{rtOne, "%0:s."}, {rtA2, "%1:s."}, {rtTwo, "o"}});
  doc.Add(0, "one");
  doc.Add(1, "one a");
  doc.Add(2, "one a bullet");
  doc.Add(1, "one b");
  doc.Add(0, "two");
  doc.Add(2, "two bullet");
  doc.Add(0, "three");
  doc.AddParagraph("after");
  for (const std::string& html : {doc.Plain(), doc.Css(), doc.Css(kxhoXhtml)}) {
    EXPECT_EQ(ListNestingFault(html), "") << html;
    // The first item holds the letters, which hold the bullets.
    const size_t one = html.find("one<"), oneA = html.find("one a<"), bullet = html.find("one a bullet");
    ASSERT_NE(bullet, std::string::npos) << html;
    const std::string between = html.substr(one, oneA - one);
    EXPECT_EQ(between.find("</li>"), std::string::npos) << between;
    EXPECT_NE(between.find("<ol type=a"), std::string::npos) << between;
    EXPECT_EQ(html.substr(oneA, bullet - oneA).find("</li>"), std::string::npos) << html;
    // Readers number the lists: value and type stay.
    EXPECT_NE(html.find("value="), std::string::npos);
    EXPECT_EQ(html.find("1.</"), std::string::npos) << html;
    // Level 2 straight after level 0: a list item that shows no mark of its own holds it.
    const size_t two = html.find("two<");
    EXPECT_NE(html.substr(two, html.find("two bullet") - two).find("<li style=\"list-style-type: none\">"),
              std::string::npos)
        << html;
  }
}

TEST(HtmlListNesting, NumbersOfSeveralLevelsAreWrittenAsTheWindowShowsThem) {
  TListDocument doc({{rtOne, "%0:s."}, {rtOne, "%0:s.%1:s"}});
  for (const char* text : {"one", "two", "three"}) doc.Add(0, text);
  doc.Add(1, "three one");
  doc.Add(1, "three two");
  doc.Add(0, "four");
  ASSERT_EQ(doc.Value.ItemCount(), 12);
  for (const std::string& html : {doc.Plain(), doc.Css(), doc.Css(kxhoInlineStyles)}) {
    EXPECT_EQ(ListNestingFault(html), "") << html;
    // No list of the reader's own numbers: each paragraph begins with its number text,
    // indented as its level.
    EXPECT_EQ(html.find("<ol"), std::string::npos) << html;
    EXPECT_EQ(html.find("<li"), std::string::npos) << html;
    for (const char* number : {">3.<", ">3.1<", ">3.2<", ">4.<"})
      EXPECT_NE(html.find(number), std::string::npos) << number << "\n" << html;
    EXPECT_NE(html.find("text-indent: -24px; padding-left: 24px; margin-left: 24px;"),
              std::string::npos)
        << html;
  }
}

// LibreOffice reads the page: the clause numbers it shows are those of the window, and a list of
// plain numbers is still a numbered list.
TEST(HtmlListsLibreOffice, ShowsTheClauseNumbers) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  TListDocument doc({{rtOne, "%0:s."}, {rtOne, "%0:s.%1:s"}});
  for (const char* text : {"one", "two", "three"}) doc.Add(0, text);
  doc.Add(1, "three one");
  doc.Add(1, "three two");
  doc.Add(0, "four");
  TCusDataList* plain = doc.Sheet.kxListFormats.Add();
  for (const char* pattern : {"%0:s.", "%1:s."}) {
    TNodeLevel* level = plain->Levels()->Add();
    level->ListType = rtOne;
    level->FormatString = pattern;
  }
  doc.AddParagraph("between");
  doc.Add(0, "alpha", 1);
  doc.Add(1, "alpha inner", 1);
  doc.Add(0, "beta", 1);
  test::TempDir dir;
  test::WriteAll(dir / "plain.html", doc.Plain());
  test::WriteAll(dir / "css.html", doc.Css());
  ASSERT_TRUE(test::Soffice(dir, "--convert-to txt:Text plain.html css.html"));
  for (const char* name : {"plain.txt", "css.txt"}) {
    const std::string text = test::ReadAll(dir / name);
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
      if (c == '\n') {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += c;
      }
    }
    lines.push_back(line);
    auto lineWith = [&](const std::string& text) {
      for (const std::string& l : lines)
        if (l.size() >= text.size() && l.compare(l.size() - text.size(), text.size(), text) == 0) {
          const size_t start = l.find_first_not_of(" \t\xef\xbb\xbf");
          return start == std::string::npos ? std::string() : l.substr(start);
        }
      return std::string();
    };
    SCOPED_TRACE(std::string(name) + ":\n" + text);
    EXPECT_EQ(lineWith("three one"), "3.1 three one");
    EXPECT_EQ(lineWith("three two"), "3.2 three two");
    EXPECT_EQ(lineWith("three"), "3. three");
    EXPECT_EQ(lineWith("four"), "4. four");
    EXPECT_EQ(lineWith("beta"), "2. beta");
    EXPECT_EQ(lineWith("alpha inner"), "1. alpha inner");
  }
}

}  // namespace
}  // namespace kx
