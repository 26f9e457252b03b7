// HTML pages imported through LibreOffice keep every letter: pages our writer makes (a GBK page
// with numeric references for what GBK lacks) and pages as browsers save them (UTF-8 with and
// without a charset, gb2312-labelled GBK with GB18030's four-byte letters, Big5 with Hong Kong's
// characters), with letters beyond the BMP in text, table cells and links, as references in
// decimal and hexadecimal and as they stand. What a browser reads the page as is the oracle.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/EditorOnForm.h"
#include "support/Gbk.h"
#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "support/TempDir.h"
#include "document/model/DocItem.h"
#include "document/model/LinkHint.h"
#include "document/model/PictureItems.h"
#include "editor/exchange/Converter.h"
#include "editor/value/DocValue.h"
#include "formats/text/PlainText.h"
#include "platform/controls/Services.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "tables/InForm.h"

namespace kx {
namespace {

using test::TempDir;
using test::WriteAll;

class HtmlImportLibreOffice : public test::EditorOnFormTest {
 protected:
  void SetUp() override {
    if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
    SetUpForm(500, 300, [](TFormat& s) { s.kxTextFormats.GetItem(0)->Charset = 134; });
    SetOfficeConverterProgram("/usr/bin/soffice");
  }

  // The letters of a document, its tables' cells too: paragraphs end in "|", a cell in "/", and a
  // link's target follows its text in braces.
  static std::string Letters(TkxCustomValue& doc) {
    std::string s;
    for (Integer i = 0; i < doc.ItemCount(); ++i) {
      TCusDocElement* item = doc.GetItem(i);
      if (i > 0 && item->StartsParagraph()) s += "|";
      if (doc.IsTextItem(i)) {
        s += WideToUtf8(doc.GetItemTextW(i));
        const WideString target = ItemLinkTarget(*item);
        if (!target.empty()) s += "{" + WideToUtf8(target) + "}";
      } else if (auto* table = dynamic_cast<TInForm*>(item)) {
        for (Integer r = 0; r < table->RowCount(); ++r)
          for (Integer c = 0; c < table->Rows->GetRow(r)->Count(); ++c)
            if (TInFormCell* cell = table->GetCell(r, c)) s += Letters(*cell) + "/";
      }
    }
    return s;
  }
  std::string Imported(const std::string& file) {
    EXPECT_TRUE(editor->ImportForeignFile(file, false)) << editor->LastFileError;
    return Letters(*Value());
  }
};

TEST_F(HtmlImportLibreOffice, PagesOfOurWriterComeBackWithEveryLetter) {
  TempDir dir;
  // 𠀀 and 𠀁 are lost when read from a reference alone, 😀 and 𝔄 are not; 堃 and 喆 are GBK's
  // and not GB2312's, written as the page's bytes from a paragraph in the GBK style, as is GBK's
  // one-byte euro sign.
  WriteAll(dir / "in.txt", "甲方𠀀公司😀\r\n乙方 𠀁 𝔄");
  ASSERT_TRUE(editor->LoadTextFile(dir / "in.txt", false)) << editor->LastFileError;
  TCusDocElement* gbk = CreateDocItem(0, Value());
  gbk->ParaNo = 0;
  Value()->AppendItem(test::Gbk("姓名：张堃喆 €5"), gbk);
  TInForm* table = TInForm::CreateSized(1, 2, Value(), "form1");
  Value()->AppendItem("form1", table);
  for (Integer c = 0; c < 2; ++c) {
    TInFormCell* cell = table->GetCell(0, c);
    cell->Clear();
    const std::u16string letters = c == 0 ? u"格\U00020002" : u"\U0001F4C4";
    cell->AddTextW(letters, StyleHoldingText(*cell, 0, 0, letters), TkxTag(), 0);
  }
  editor->Reformat();
  ASSERT_TRUE(editor->ExportToHtml(dir / "ours.html", "合同𠀀")) << editor->LastFileError;
  const std::string page = test::ReadAll(dir / "ours.html");
  EXPECT_NE(page.find("&#131072;"), std::string::npos) << page;
  EXPECT_NE(page.find(test::Gbk("张堃喆 €5")), std::string::npos) << page;
  // LibreOffice reads the page as it stands with GBK's letters too.
  const auto reading = test::LibreOfficeReadings(dir, {"ours.html"});
  ASSERT_EQ(reading.count("ours.html"), 1u);
  EXPECT_NE(reading.at("ours.html").at(2).find("张堃喆 €5"), std::string::npos) << reading.at("ours.html").at(2);
  EXPECT_EQ(Imported(dir / "ours.html"), "甲方𠀀公司😀|乙方 𠀁 𝔄|姓名：张堃喆 €5|0/1/格𠀂/📄/|");
}

// The converter reads a copy of the page: the pictures beside the page itself come in.
TEST_F(HtmlImportLibreOffice, ThePicturesBesideAPageComeIn) {
  TempDir dir;
  std::filesystem::create_directories(dir / "页 面");
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/graphics/pic.png", dir / "页 面/图 1.png");
  WriteAll(dir / "页 面/page.html",
           "<html><head><meta charset=\"utf-8\"></head><body><p>before<img src=\"%E5%9B%BE%201.png\">"
           "after</p></body></html>");
  ASSERT_TRUE(editor->ImportForeignFile(dir / "页 面/page.html", false)) << editor->LastFileError;
  // The picture of 8 x 6 pixels, not the empty one the converter makes of a picture it misses.
  std::vector<std::pair<Integer, Integer>> sizes;
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (auto* picture = dynamic_cast<TKxPictureEle*>(Value()->GetItem(i)); picture && picture->Graphic)
      sizes.push_back({picture->Graphic->GetWidth(), picture->Graphic->GetHeight()});
  EXPECT_EQ(sizes, (std::vector<std::pair<Integer, Integer>>{{8, 6}}));
  EXPECT_EQ(Letters(*Value()), "beforeafter");
}

TEST_F(HtmlImportLibreOffice, PagesAsBrowsersSaveThemComeInAsTheyRead) {
  TempDir dir;
  // The same page in each encoding: references in a paragraph, a table cell and a link (its text
  // and its target), and letters as they stand where the encoding has them.
  const auto page = [](const std::string& head, const std::string& asTheyStand) {
    return "<!DOCTYPE html>\n<html><head>" + head +
           "<title>t</title></head><body>\n"
           "<p>A&#131072;B&#x20001;C&#128512;D&#xD840;&#xDC00;E" + asTheyStand + "</p>\n"
           "<table><tr><td>X&#x2000B;Y</td></tr></table>\n"
           "<p><a href=\"http://example.com/&#131072;\">L&#x20000;</a></p>\n"
           "</body></html>\n";
  };
  const std::string read = "A𠀀B𠀁C😀D𠀀E";
  const std::string rest = "|0/X𠀋Y/|L𠀀{http://example.com/𠀀}";
  const struct {
    const char* Name;
    std::string Bytes, Expected;
  } cases[] = {
      {"utf8.html", page("<meta charset=\"utf-8\">", "𠀀😀中"), read + "𠀀😀中" + rest},
      {"utf8-undeclared.html", page("", "𠀀😀中"), read + "𠀀😀中" + rest},
      // 堃 is GBK's; 𠀀 and 😀 are GB18030's four-byte letters.
      {"gb2312.html",
       page("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">",
            "\x88\xD2\x95\x32\x82\x36\x94\x39\xFC\x36\xD6\xD0"),
       read + "堃𠀀😀中" + rest},
      {"gbk-undeclared.html", page("", "\x88\xD2\xBC\xD7\xB7\xBD\xD6\xD0"), read + "堃甲方中" + rest},
      // 嘅 and U+20021 are Hong Kong's characters.
      {"big5.html", page("<meta charset=\"big5\">", "\x9D\xEF\x9C\x71\xA4\xA4"), read + "嘅𠀡中" + rest},
      // Latin-1 letters as numbers in pages of Chinese and Cyrillic encodings.
      {"gbk-latin.html", page("<meta charset=\"gbk\">", "&#233;&#xE0;&#189;&#160;z&#255;&#256;\xD6\xD0"),
       read + "éà½\u00A0zÿĀ中" + rest},
      {"cyrillic-latin.html", page("<meta charset=\"windows-1251\">", "&#233;&#xE9;\xC0"), read + "ééА" + rest},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(dir / c.Name, c.Bytes);
    EXPECT_EQ(Imported(dir / c.Name), c.Expected);
  }
}

// A page as mail programs save it again, UTF-8 labelled GBK, reads as a browser reads it: each lead
// byte without its trail byte is no letter, and the markup after it stays markup (its tags no
// text, its links links). A relative link stays as the page writes it, relative to the page's
// folder, as an RTF file's does; an absolute one stays absolute.
TEST_F(HtmlImportLibreOffice, APageAsSavedKeepsItsMarkupAndItsLinksAsWritten) {
  TempDir dir;
  WriteAll(dir / "relabelled.html",
           "<html><head><meta charset=\"gbk\"></head><body><p>\xE4\xB8\xAD<b>x</b> <a href=\"a.html\">\xE4\xB8\xAD</a>"
           " &amp; y\xE4\xB8\xAD&amp;</p></body></html>");
  const std::string read = Imported(dir / "relabelled.html");
  EXPECT_EQ(read.find('<'), std::string::npos) << read;
  EXPECT_NE(read.find("{a.html}"), std::string::npos) << read;
  EXPECT_NE(read.find("\xEF\xBF\xBD&"), std::string::npos) << read;
  WriteAll(dir / "links.html",
           "<html><head><meta charset=\"utf-8\"></head><body><p><a href=\"docs/plan.pdf\">a</a> "
           "<a href=\"../up/x.html\">b</a> <a href=\"http://example.com/c\">c</a> <a href=\"#top\">d</a></p></body></html>");
  EXPECT_EQ(Imported(dir / "links.html"), "a{docs/plan.pdf} b{../up/x.html} c{http://example.com/c} d{#top}");
  // A click opens the relative target beside the page.
  for (Integer i = 0; i < editor->GetItemCount(); ++i)
    if (ItemLinkTarget(*Value()->GetItem(i)) == u"docs/plan.pdf") {
      EXPECT_EQ(LinkHintFacts(Value()->GetItem(i)->Hint).Folder, ExtractFilePath(dir / "links.html"));
    }
}

// A page that declares no encoding is read as the guess reads its bytes, and a guess in doubt is
// said after the import as it is of a text file; a page the guess is sure of says nothing.
TEST_F(HtmlImportLibreOffice, AnUndeclaredPageWhoseEncodingIsInDoubtIsSaid) {
  TempDir dir;
  // Hungarian of ISO-8859-2 reads in Windows-1252 with a word no language writes ("Tõzsdei", õ
  // before a consonant): said.
  WriteAll(dir / "doubt.html", "<html><body><p>T\xF5zsdei h\xEDrek: a k\xF5olaj \xE1ra</p></body></html>\n");
  EXPECT_EQ(Imported(dir / "doubt.html"), "Tõzsdei hírek: a kõolaj ára");
  EXPECT_EQ(editor->LastImportNotice, "文件按 Windows-1252 编码读入, 文件可能是另一种编码, 内容可能有误");
  // Slovak of ISO-8859-2 is declared in it and read so.
  WriteAll(dir / "slovak.html", "<html><body><p>Zmluva o n\xE1jme bytu, Ko\xB9ice</p></body></html>\n");
  EXPECT_EQ(Imported(dir / "slovak.html"), "Zmluva o nájme bytu, Košice");
  EXPECT_EQ(editor->LastImportNotice, "");
  WriteAll(dir / "sure.html", "<html><body><p>\xBC\xD7\xB7\xBD\xA3\xBA\xD5\xC5\xC8\xFD</p></body></html>\n");
  EXPECT_EQ(Imported(dir / "sure.html"), "甲方：张三");
  EXPECT_EQ(editor->LastImportNotice, "");
}

// Another program's HTML offered without a text form (a browser's copy as some programs make it)
// is pasted at the caret as the page's import reads it: its letters, its table.
TEST_F(HtmlImportLibreOffice, HtmlOfferedAloneOnTheClipboardIsPastedAsItsImport) {
  TRecordingServices& services = InstallRecordingServices();
  editor->ClearDocument();
  editor->InsertText("ab");
  editor->GetDocValue()->SetCaretAtItem(0, 2, false);
  services.Clipboard.Content = {
      {RegisterClipboardFormat("HTML Format"),
       "<html><head><meta charset=\"utf-8\"></head><body><p>甲方 𠀀</p>"
       "<table><tr><td>格一</td><td>格二</td></tr></table></body></html>"}};
  editor->Paste();
  const std::string letters = Letters(*Value());
  EXPECT_NE(letters.find("甲方 𠀀"), std::string::npos) << letters;
  EXPECT_NE(letters.find("格一/格二/"), std::string::npos) << letters;
  EXPECT_EQ(letters.substr(0, 1), "a") << letters;
  EXPECT_TRUE(editor->UndoEnabled());
}

}  // namespace
}  // namespace kx
