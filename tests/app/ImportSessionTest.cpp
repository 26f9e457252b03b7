// A person imports Word files into the real program on a virtual display, driven by xdotool:
// a file of no bytes is refused with a message and the contract stays; a document whose text
// stands in text boxes replaces the contract with that text, the status bar showing the time
// the conversion takes (the converter tells no percent) and a message telling what was shown
// otherwise; an attachment inserted at the end of a contract's paragraph ("插入" > "文件") keeps
// its own paragraph formats and leaves the contract's paragraph as it was; "x.html" typed in the
// export dialog with the RTF type chosen is written as HTML; a UTF-8 text file chosen with the
// Word type replaces the contract as one undo step; a GBK text file inserted after an imported
// Word file shows its Chinese, not the Latin letters of its bytes in the imported font; a Word
// file whose photo lies about its size comes in as the converter reads it; UTF-8 text
// on the clipboard pastes as its text however it is offered, and only text offered without a
// charset is read as UTF-8 again; a Word file numbered "第1条" keeps its numbers as text, as docconv
// writes them; a sheet LibreOffice wrote comes in as its spreadsheet shows it, with every letter of
// every script; texts of GBK's traditional characters, of Big5 and of GB18030 come in as written
// and export as they read; an RTF file with a picture of more data than the reader keeps for one
// comes in with its text, the picture named.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/Paragraphs.h"
#include "../support/Session.h"
#include "../support/SheetCorpus.h"
#include "../support/SheetLetters.h"
#include "../support/ZipFile.h"
#include "StoredContract.h"
#include "platform/rtl/CodePage.h"

namespace kx {
namespace {

using test::Contains;
using test::ReadAll;
using test::WaitFor;
using test::WriteAll;

// Node 1's paragraphs as stored: each one's alignment and text.
std::vector<std::string> StoredParagraphs(const std::string& libraryFile) {
  std::vector<std::string> paragraphs;
  test::OpenStoredContract(libraryFile, [&](TCusPageWeaver& editor, TFormat& sheet, TTemplateLibrary&) {
    paragraphs = test::AlignedParagraphs(*editor.GetValue(), sheet);
  });
  return paragraphs;
}

class ImportSession : public test::TProgramSession {
 protected:
  // The status bar's lines of the control map.
  std::vector<std::string> StatusLines() {
    std::vector<std::string> lines;
    std::stringstream in(ReadAll(dir / "map.txt"));
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("status ", 0) == 0) lines.push_back(line);
    return lines;
  }
  // A file chosen in the import dialog with the first type that the import refuses: the error
  // message shows, and is closed.
  void ImportRefused(const std::string& file, const std::string& shot) {
    ChooseMenu("mFile", 1);  // "导入文件"
    AnswerFileDialog("导入文件", file, 1);
    ASSERT_TRUE(FocusWindow("错误")) << "no message for " << file;
    Shot(shot);
    Keys({"Return"});
  }
  // A Word file chosen in the file dialog that "文件" > "导入文件" (or "插入" > "文件") opens; the
  // conversion is followed in the status bar until it has ended.
  void ImportWordFile(const std::string& file, bool insert) {
    if (insert)
      ChooseMenu("mInsert", 2);  // "文件"
    else
      ChooseMenu("mFile", 1);  // "导入文件"
    AnswerFileDialog("导入文件", file, 1);
    const std::string name = std::filesystem::path(file).filename().string();
    // The held converter waits until the status bar has been looked at.
    ASSERT_TRUE(WaitForMap("\nstatus 正在转换 " + name + "（", 120)) << ReadAll(dir / "map.txt");
    Shot("converting-" + name);
    // While the converter runs the status bar tells the time it takes, not a percent it cannot
    // know.
    for (const std::string& line : StatusLines())
      if (line.rfind("status 正在转换", 0) == 0) {
        EXPECT_NE(line.find(" 秒）"), std::string::npos) << line;
        EXPECT_EQ(line.find('%'), std::string::npos) << line;
      }
    ReleaseConverter();
    ASSERT_TRUE(WaitFor(240, [&] { return StatusLines().empty(); })) << ReadAll(dir / "map.txt");
    HoldConverter();
    Settle();
  }
  // The import's message shows (within Seconds): it and the contract after it are shot
  // (Shot-notice, Shot-imported), and it is closed.
  void CloseImportNotice(const std::string& shot, double seconds = StepLimit) {
    ASSERT_TRUE(FocusWindow("信息", seconds)) << "no message: " << shot;
    Shot(shot + "-notice");
    Keys({"Return"});
    ASSERT_TRUE(FocusWindow("合同模板"));
    Shot(shot + "-imported");
  }
  // A workbook imported with "导入文件" into the program started for it, the window shown (Shot)
  // and the program closed, which stores the contract.
  void ImportSheetAndClose(const std::string& file, const std::string& shot) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ChooseMenu("mFile", 1);  // "导入文件"
    AnswerFileDialog("导入文件", file, 1);
    ASSERT_TRUE(FocusWindow("合同模板"));
    Settle();
    Shot(shot);
    ASSERT_NO_FATAL_FAILURE(CloseProgram());
  }
};

TEST_F(ImportSession, AnEmptyWordFileIsRefusedAndTextBoxesComeInAsText) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  WriteAll(dir / "empty.docx", "");
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/TextBoxes.docx", dir / "boxes.docx");
  const std::vector<std::string> before = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_TRUE(Contains(before, "签订地点"));

  // A file of no bytes: a message, and the contract as it was.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(ImportRefused(dir / "empty.docx", "empty-file-refused"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredParagraphs(dir / "ZeDodo.zlk"), before);

  // A document whose text stands in text boxes: the text replaces the contract, and a message
  // tells that the boxes' frames and a drawing were not imported.
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "boxes.docx", false));
  ASSERT_NO_FATAL_FAILURE(CloseImportNotice("text-boxes"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> after = StoredParagraphs(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(after, "文本框中的合同条款"));
  EXPECT_TRUE(Contains(after, "第二段 Second paragraph"));
  EXPECT_TRUE(Contains(after, "另一个文本框"));
  EXPECT_FALSE(Contains(after, "签订地点"));
}

TEST_F(ImportSession, AnInsertedAttachmentKeepsItsFormatsAndAnHtmlNameExportsHtml) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/Attachment.docx", dir / "attachment.docx");
  const std::vector<std::string> before = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(before.back().rfind("L:签订地点：", 0), 0u) << before.back();

  // The caret to the end of the contract, the end of "签订地点：____", and the attachment in.
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  Keys({"ctrl+End"});
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "attachment.docx", true));
  ASSERT_TRUE(FocusWindow("合同模板"));
  Shot("attachment-inserted");

  // "x.html" typed with the RTF type chosen.
  ChooseMenu("mFile", 2);  // "导出文件"
  AnswerFileDialog("导出文件", dir / "x.html", 1);
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  const std::string html = ReadAll(dir / "x.html");
  EXPECT_EQ(html.substr(0, 1), "<") << html.substr(0, 80);
  EXPECT_EQ(html.find("{\\rtf"), std::string::npos);
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());

  std::vector<std::string> after = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_EQ(after.size(), before.size() + 3);
  EXPECT_EQ(std::vector<std::string>(after.begin(), after.begin() + Integer(before.size())), before);
  EXPECT_EQ(after[before.size()], "R:附件编号：A-01");
  EXPECT_EQ(after[before.size() + 1], "C:附件一 补充条款");
  EXPECT_EQ(after[before.size() + 2], "L:双方另行约定如下。");
}

// "导出文件" to the name of a file that is there asks, in Chinese, before it replaces the file:
// "否" (the answer Return gives) goes back to the dialog and the file stays as it was; "是" writes
// the export over it.
TEST_F(ImportSession, AnExportOverAFileThatIsThereAsksFirst) {
  WriteAll(dir / "kept.rtf", "the person's own file");
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  // The export dialog with the file's name typed and Return pressed: the question shows over the
  // dialog (a window of the same title) and has the keyboard.
  auto exportOver = [&](const std::string& shot) {
    ChooseMenu("mFile", 2);  // "导出文件"
    EXPECT_TRUE(FocusWindow("导出文件"));
    const std::string fileDialog = ShownWindow("导出文件");
    Keys({"ctrl+a"});
    Paste(dir / "kept.rtf");
    Keys({"Return"});
    std::string question;
    EXPECT_TRUE(WaitFor(StepLimit, [&] {
      std::stringstream ids(Run({"xdotool", "search", "--onlyvisible", "--name", "^导出文件$"}));
      for (std::string id; ids >> id;)
        if (id != fileDialog) question = id;
      return !question.empty();
    }));
    Run({"xdotool", "windowfocus", "--sync", question});
    Settle();
    Shot(shot);
  };
  exportOver("asked-to-replace");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("导出文件"));
  Keys({"Escape"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  EXPECT_EQ(ReadAll(dir / "kept.rtf"), "the person's own file");

  exportOver("asked-again");
  Keys({"alt+y"});
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  EXPECT_EQ(ReadAll(dir / "kept.rtf").substr(0, 5), "{\\rtf");
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
}

// "导入文件" with the dialog's first type (Word) and a UTF-8 text file: the file's own extension
// picks the text reader and the text reads as UTF-8; the contract it replaces comes back with
// "撤消" and goes again with "恢复", and what is stored at the close is what the window shows.
// Random bytes named .docx are refused with the reason and change nothing.
TEST_F(ImportSession, AnImportedTextFileReplacesTheContractAsOneUndoStep) {
  const std::string text = "\xE7\x94\xB2\xE6\x96\xB9\xEF\xBC\x9A\xE5\xBC\xA0\xE4\xB8\x89";  // 甲方：张三
  WriteAll(dir / "u8.txt", text + "\n\xE4\xB9\x99\xE6\x96\xB9");  // …乙方
  std::string random(3000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  WriteAll(dir / "x.docx", random);
  const std::vector<std::string> before = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_TRUE(Contains(before, "签订地点"));
  // The imported paragraphs take the paragraph style at the caret: their texts are compared.
  const std::vector<std::string> imported = {text, "\xE4\xB9\x99\xE6\x96\xB9"};
  auto texts = [](std::vector<std::string> paragraphs) {
    for (std::string& p : paragraphs) p.erase(0, 2);
    return paragraphs;
  };

  // Imported and undone: the contract is stored as it was.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ChooseMenu("mFile", 1);  // "导入文件"
  AnswerFileDialog("导入文件", dir / "u8.txt", 1);
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  Shot("utf8-imported");
  ChooseMenu("mEdit", 1);  // "撤消", the first enabled item
  Settle();
  Shot("import-undone");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredParagraphs(dir / "ZeDodo.zlk"), before);

  // Random bytes named .docx: a message, nothing converted; then the text imported, undone and
  // redone: the imported text is stored.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(ImportRefused(dir / "x.docx", "random-bytes-refused"));
  ChooseMenu("mFile", 1);
  AnswerFileDialog("导入文件", dir / "u8.txt", 1);
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  ChooseMenu("mEdit", 1);  // "撤消"
  Settle();
  ChooseMenu("mEdit", 1);  // "恢复", first now that nothing is left to undo
  Settle();
  Shot("import-redone");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(texts(StoredParagraphs(dir / "ZeDodo.zlk")), imported);
}

// A Word file that LibreOffice wrote in "WenQuanYi Micro Hei" of a Western character set is
// imported, and a GBK text file inserted at its end ("插入" > "文件"): the window shows the text
// file's Chinese, and the contract stores it so, not the Latin letters its bytes make.
TEST_F(ImportSession, GbkTextInsertedAfterAWordImportShowsItsCharacters) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/WesternFontLease.docx", dir / "lease.docx");
  WriteAll(dir / "gbk.txt", "\xb7\xbf\xce\xdd\xd7\xe2\xc1\xde\xba\xcf\xcd\xac\r\n"  // 房屋租赁合同
                            "\xb5\xda\xd2\xbb\xcc\xf5");                           // 第一条
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "lease.docx", false));
  ASSERT_TRUE(FocusWindow("合同模板"));
  Keys({"ctrl+End"});
  ChooseMenu("mInsert", 2);  // "文件"
  AnswerFileDialog("导入文件", dir / "gbk.txt", 1);
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  Shot("gbk-text-after-word-import");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> texts = StoredParagraphs(dir / "ZeDodo.zlk");
  for (std::string& p : texts) p.erase(0, 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"房屋租赁合同 Lease", "甲方：张三房屋租赁合同", "第一条"}));
}

// Text files of other programs' code pages, imported with "导入文件" and inserted with "插入" >
// "文件": a GBK text of traditional characters (whose bytes are common characters of UTF-16 too),
// a Big5 text, a GB18030 one whose letters GBK has not and a Hong Kong one (Big5 with Hong Kong's
// characters) come in as written; the last has a byte of no character, which the import says,
// with the code page it read the text in; "导出文件" as text writes what reads back as the same
// text.
TEST_F(ImportSession, TextsOfOtherCodePagesComeInAsWrittenAndExportAsTheyRead) {
  WriteAll(dir / "names.txt", Utf8ToAnsi("臺灣\r\n", CP_GBK));
  WriteAll(dir / "lease.txt", Utf8ToAnsi("房屋租賃契約書\r\n出租人：陳大華\r\n", CP_BIG5));
  WriteAll(dir / "company.txt", Utf8ToAnsi("乙方：Ürümqi 公司", CP_GB18030));
  WriteAll(dir / "hk.txt", "\r\n\xCA\x5C\x92\x5D\x9D\xEF\xFF");  // 佢哋嘅 and a byte of no character
  const std::vector<std::string> expected = {"臺灣", "房屋租賃契約書", "出租人：陳大華", "乙方：Ürümqi 公司", "佢哋嘅#"};
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ChooseMenu("mFile", 1);  // "导入文件"
  AnswerFileDialog("导入文件", dir / "names.txt", 1);
  for (const char* file : {"lease.txt", "company.txt", "hk.txt"}) {
    ASSERT_TRUE(FocusWindow("合同模板"));
    Keys({"ctrl+End"});
    ChooseMenu("mInsert", 2);  // "文件"
    AnswerFileDialog("导入文件", dir / file, 1);
  }
  ASSERT_TRUE(FocusWindow("信息"));
  Shot("a-text-not-read-whole-is-said");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Settle();
  Shot("texts-of-other-code-pages");
  ChooseMenu("mFile", 2);  // "导出文件"
  AnswerFileDialog("导出文件", dir / "out.txt", 1);
  ASSERT_TRUE(FocusWindow("信息"));
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> texts = StoredParagraphs(dir / "ZeDodo.zlk");
  for (std::string& p : texts) p.erase(0, 2);
  EXPECT_EQ(texts, expected);
  // The export holds a letter GBK has not: UTF-8 with its byte-order mark.
  EXPECT_EQ(ReadAll(dir / "out.txt"), "\xEF\xBB\xBF臺灣\r\n房屋租賃契約書\r\n出租人：陳大華\r\n乙方：Ürümqi 公司\r\n佢哋嘅#");
}

// A Word file numbered "第1章", "第1条", "第2条" imported with "导入文件": the clauses keep their
// numbers as text at their starts, as docconv writes the same file.
TEST_F(ImportSession, NumberedClausesOfAWordFileKeepTheirNumbers) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/app/ChineseListNumbers.docx", dir / "clauses.docx");
  const std::vector<std::string> clauses = {"第1章 总则", "第1条 租金", "第2条 押金"};
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "clauses.docx", false));
  ASSERT_TRUE(FocusWindow("合同模板"));
  Shot("numbered-clauses-imported");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  std::vector<std::string> texts = StoredParagraphs(dir / "ZeDodo.zlk");
  for (std::string& p : texts) p.erase(0, 2);
  EXPECT_EQ(texts, clauses);
  // docconv writes the same lines (its text is in the code page, GBK).
  const std::string tool = std::string(KX_BINARY_DIR) + "/bin/docconv";
  ASSERT_EQ(std::system(("'" + tool + "' '" + dir / "clauses.docx" + "' '" + dir / "clauses.txt" + "'").c_str()), 0);
  std::vector<std::string> lines;
  std::stringstream in(AnsiToUtf8(ReadAll(dir / "clauses.txt"), 936));
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  EXPECT_EQ(lines, clauses);
}

// A Word document whose photo's part declares 300,000 bytes and inflates to 250 MB, 256 KB on
// the disk: the program reads no more of the photo than its record declares, gives the package to
// the converter as it is, and the document comes in with its text (the program held the 250 MB,
// three times over, and refused the document as too large, or was ended for want of memory).
TEST_F(ImportSession, AWordPackageWhosePhotoLiesAboutItsSizeComesInAsTheConverterReadsIt) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  const std::string lying = test::LyingPhotoDocx("照片之前的段落", 250, 300000);
  ASSERT_LT(lying.size(), 300000u);
  WriteAll(dir / "lying.docx", lying);
  ASSERT_NO_FATAL_FAILURE(StartProgram(HeldConverter()));
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "lying.docx", false));
  // The photo itself is no picture (a JPEG's first bytes and zeros): the notice says so.
  ASSERT_NO_FATAL_FAILURE(CloseImportNotice("lying-photo"));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_TRUE(Contains(StoredParagraphs(dir / "ZeDodo.zlk"), "照片之前的段落"));
}

// An RTF file whose picture holds more data than the reader keeps for one (64 MB; the file is
// written piece by piece here) imported with "导入文件": a message names the picture, and the
// text before and after it is the contract's (the whole import was refused).
TEST_F(ImportSession, AnRtfPictureOfMoreDataThanTheBoundIsNamedAndTheTextComesIn) {
  {
    std::ofstream out(dir / "scan.rtf", std::ios::binary);
    out << "{\\rtf1\\ansi text before the picture\\par{\\pict\\wmetafile8 ";
    const std::string line = std::string(4096, 'a') + "\r\n";
    for (int i = 0; i < (64 << 20) / 2048 + 1; ++i) out << line;
    out << "}text after the picture\\par}";
  }
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ChooseMenu("mFile", 1);  // "导入文件"
  AnswerFileDialog("导入文件", dir / "scan.rtf", 1);
  ASSERT_NO_FATAL_FAILURE(CloseImportNotice("picture-past-the-bound", 4 * StepLimit));
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> stored = StoredParagraphs(dir / "ZeDodo.zlk");
  EXPECT_TRUE(Contains(stored, "text before the picture"));
  EXPECT_TRUE(Contains(stored, "text after the picture"));
}

// Text that another program puts on the clipboard in UTF-8 pastes as that text whichever way it
// is offered: as UTF-8 ("UTF8_STRING"), as text without a charset ("text/plain"), and as bytes
// that X takes for Latin-1 ("STRING", "TEXT"). Only those bytes are read as UTF-8 again: "Ã©t"
// offered as UTF-8 is pasted as it is, not as "ét". Letters that the contract's GBK style has no
// code for ("Ã", "ß", "«", Hangul) come in whole, in a Unicode style that looks the same, and
// the library stored and opened again keeps every one.
TEST_F(ImportSession, Utf8TextOnTheClipboardPastesAsItsText) {
  const std::string text = "\xE7\x94\xB2\xE6\x96\xB9";  // 甲方
  const std::vector<std::string> targets = {"UTF8_STRING", "text/plain", "STRING", "TEXT", "UTF8_STRING",
                                            "UTF8_STRING", "STRING"};
  const std::vector<std::string> texts = {text, text, text, text, "\xC3\x83\xC2\xA9t",  // …, Ã©t
                                          "Müller & Söhne GmbH, Königstraße 5 – «Büro»",
                                          "« net », Ça, 임대차 계약서, ¥500"};
  const std::vector<std::string> pasted = texts;
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Keys({"ctrl+Home"});
  for (size_t i = 0; i < targets.size(); ++i) {
    const std::string& target = targets[i];
    SCOPED_TRACE(target);
    WriteAll(dir / "clip.txt", "[" + target + "]" + texts[i] + "\n");
    clipboard.reset();
    clipboard = std::make_unique<test::TChild>(
        std::vector<std::string>{test::FindProgram("xclip"), "-quiet", "-selection", "clipboard", "-t",
                                 target, "-i", dir / "clip.txt"},
        Env({}), dir / "xclip.log");
    ASSERT_TRUE(WaitFor(StepLimit, [&] {
      return Run({"xclip", "-o", "-selection", "clipboard", "-t", target}).find(target) != std::string::npos;
    }));
    Keys({"ctrl+v"});
    Settle();
  }
  Shot("pasted");
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> after = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_GT(after.size(), targets.size());
  for (size_t i = 0; i < targets.size(); ++i) EXPECT_EQ(after[i].substr(2), "[" + targets[i] + "]" + pasted[i]);
  // Opened again, the contract shows them and stores them again unchanged.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  Shot("opened-again");
  Keys({"ctrl+End"});
  Type("x");
  Settle();
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  const std::vector<std::string> again = StoredParagraphs(dir / "ZeDodo.zlk");
  ASSERT_EQ(again.size(), after.size());
  EXPECT_EQ(std::vector<std::string>(again.begin(), again.begin() + Integer(targets.size())),
            std::vector<std::string>(after.begin(), after.begin() + Integer(targets.size())));
}

}  // namespace
}  // namespace kx

namespace kx {
namespace {

// A sheet LibreOffice wrote with the formats a person met ("000042", "12,800.00元", "13:45:30",
// "12.35%", "2026-01-15", "¥1,234.50", "张三 先生", "36:00:00", "星期四", " 1/2", "1.235E+05",
// "12,346", "0.0%", "-5.0" under a condition, "29629:37" elapsed, "1.01" under the built-in
// "0.00", "1899-12-29" of -1, "0.0000000001" under "@", numbers past a double's digits as 15
// digits and zeros: "123,456,789,012,346,000.00元", "10000000000000000000000.00%",
// "¥100,000,000,000,000,000,000.00", and 1E-300 as "0.00%") imported with "导入文件": the contract's
// table holds each cell as the spreadsheet showed it (LibreOffice's csv of the file), and the
// window shows it so.
TEST_F(ImportSession, AnImportedSheetHoldsWhatItsSpreadsheetShowed) {
  std::filesystem::copy_file(test::CorpusFile("shown.xls"), dir / "shown.xls");
  ASSERT_NO_FATAL_FAILURE(ImportSheetAndClose(dir / "shown.xls", "sheet-imported"));
  // The stored table: the number row, then the sheet's rows, two cells each.
  std::vector<std::string> want = {"0", "1"};
  for (const std::vector<std::string>& row : test::ParseCsv(ReadAll(test::CorpusFile("shown.csv"))))
    for (size_t c = 0; c < row.size(); ++c) want.push_back(test::Expected(test::TCorpusReader::Ours, row[0], c, row[c]));
  EXPECT_EQ(test::ReadStoredContract(dir / "ZeDodo.zlk").Cells, want);
}

// A sheet LibreOffice wrote with letters that code page 936 lacks ("Straße GmbH", "Łódź",
// "São Paulo", "Gonçalves 김철수", "¥500") imported with "导入文件": the window shows them and the
// stored table holds them, each letter as it was.
TEST_F(ImportSession, AnImportedSheetKeepsEveryLetter) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  WriteAll(dir / "letters.fods", test::LettersFods(false));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir sheets letters.fods"));
  ASSERT_NO_FATAL_FAILURE(ImportSheetAndClose(dir / "sheets/letters.xls", "letters-imported"));
  std::vector<std::string> want = {"0", "1"};
  for (const std::vector<std::string>& row : test::LetterRows(false)) want.insert(want.end(), row.begin(), row.end());
  EXPECT_EQ(test::ReadStoredContract(dir / "ZeDodo.zlk").Cells, want);
}

}  // namespace
}  // namespace kx
