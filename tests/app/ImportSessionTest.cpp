// A person imports Word files into the real program on a virtual display, driven by xdotool:
// a file of no bytes is refused with a message and the contract stays; a document whose text
// stands in text boxes replaces the contract with that text, the status bar showing the time
// the conversion takes (the converter tells no percent) and a message telling what was shown
// otherwise; an attachment inserted at the end of a contract's paragraph ("插入" > "文件") keeps
// its own paragraph formats and leaves the contract's paragraph as it was; "x.html" typed in the
// export dialog with the RTF type chosen is written as HTML.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/Paragraphs.h"
#include "../support/Session.h"
#include "StoredContract.h"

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
  // A Word file chosen in the file dialog that "文件" > "导入文件" (or "插入" > "文件") opens; the
  // conversion is followed in the status bar until it has ended.
  void ImportWordFile(const std::string& file, bool insert) {
    if (insert)
      ChooseMenu("mInsert", 2);  // "文件"
    else
      ChooseMenu("mFile", 1);  // "导入文件"
    AnswerFileDialog("导入文件", file, 1);
    const std::string name = std::filesystem::path(file).filename().string();
    ASSERT_TRUE(WaitForMap("\nstatus 正在转换 " + name + "（", 120)) << ReadAll(dir / "map.txt");
    Shot("converting-" + name);
    // While the converter runs the status bar tells the time it takes, not a percent it cannot
    // know.
    for (const std::string& line : StatusLines())
      if (line.rfind("status 正在转换", 0) == 0) {
        EXPECT_NE(line.find(" 秒）"), std::string::npos) << line;
        EXPECT_EQ(line.find('%'), std::string::npos) << line;
      }
    ASSERT_TRUE(WaitFor(240, [&] { return StatusLines().empty(); })) << ReadAll(dir / "map.txt");
    Settle();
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
  ChooseMenu("mFile", 1);
  AnswerFileDialog("导入文件", dir / "empty.docx", 1);
  ASSERT_TRUE(FocusWindow("错误")) << "no message for the empty file";
  Shot("empty-file-refused");
  Keys({"Return"});
  ASSERT_NO_FATAL_FAILURE(CloseProgram());
  EXPECT_EQ(StoredParagraphs(dir / "ZeDodo.zlk"), before);

  // A document whose text stands in text boxes: the text replaces the contract, and a message
  // tells that the boxes' frames and a drawing were not imported.
  ASSERT_NO_FATAL_FAILURE(StartProgram());
  ASSERT_NO_FATAL_FAILURE(ImportWordFile(dir / "boxes.docx", false));
  ASSERT_TRUE(FocusWindow("信息")) << "no message about the text boxes";
  Shot("text-boxes-notice");
  Keys({"Return"});
  ASSERT_TRUE(FocusWindow("合同模板"));
  Shot("text-boxes-imported");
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
  ASSERT_NO_FATAL_FAILURE(StartProgram());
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

}  // namespace
}  // namespace kx
