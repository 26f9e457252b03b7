// What a file's bytes are before the import reads it or hands it to a converter: real documents
// (LibreOffice's and the test data's) pass under their names, random bytes, pictures and empty
// files under a document's name are refused with the reason, as are documents saved with a
// password and packages that declare gigabytes of parts. The whole decision is a reader of
// outside data with its own fuzz entry point (the zip directory reader with it), fed
// deterministic mutations of real files here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/FuzzMutate.h"
#include "support/Office.h"
#include "support/TempDir.h"
#include "support/ZipFile.h"
#include "editor/exchange/FileKind.h"
#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Zip.h"

namespace {

// The entry names of the directory in the bytes, and what the entries declare together.
bool ZipNamesOf(std::string_view bytes, std::vector<std::string>& names, kx::UInt64* declared = nullptr) {
  kx::TMemoryView stream(bytes);
  kx::TZipReader zip(stream);
  const bool read = zip.ReadDirectory();
  names.clear();
  for (const kx::TZipEntryInfo& e : zip.Entries()) names.push_back(e.Name);
  if (declared) *declared = zip.DeclaredSize();
  return read;
}

}  // namespace

extern "C" int FileKindFuzzOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> names;
  ZipNamesOf(bytes, names);
  size_t total = 0;
  for (const std::string& n : names) total += n.size();
  if (total > size) std::abort();  // names can only come from the bytes
  // The bytes under the name of each kind, and of none.
  for (const char* name : {"f.docx", "f.wps", "f.odt", "f.html", "f.rtf", "f.xls", "f.xlsx", "f.txt"}) {
    kx::TMemoryView stream(bytes);
    const std::string answer = kx::FileKindMismatch(name, stream);
    if (size == 0 && answer.empty()) std::abort();  // no bytes are no document
  }
  return 0;
}

namespace kx {
namespace {

using test::TempDir;
using test::WriteAll;

std::string RandomBytes(size_t n) {
  std::mt19937 random(63);
  std::string bytes(n, '\0');
  for (char& c : bytes) c = char(random() & 0xFF);
  return bytes;
}

TEST(FileKind, DocumentsPassUnderTheirNamesAndOtherBytesAreRefused) {
  TempDir dir;
  const std::string data = KX_TEST_DATA;
  const std::string docx = test::ReadAll(data + "/app/TextBoxes.docx");
  ASSERT_FALSE(docx.empty());
  const std::string random = RandomBytes(3000);
  const std::string png = test::ReadAll(data + "/graphics/pic.png");
  ASSERT_FALSE(png.empty());
  const std::string odt = test::StoredZip(
      {{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", "<office:document-content/>"}});
  const std::string xlsx = test::StoredZip({{"[Content_Types].xml", "<Types/>"}, {"xl/workbook.xml", "<workbook/>"}});
  const std::string locked = TCompoundFileWriter::Build("EncryptedPackage", std::string(700, 'e'));
  const std::string bomb = test::ParagraphBombDocx(1024);
  std::string noZero = random;  // random bytes without a zero byte
  std::replace(noZero.begin(), noZero.end(), '\0', 'a');
  std::string wideBlanks = "\xFF\xFE";
  for (int i = 0; i < 2500; ++i) wideBlanks += std::string("\r\0\n\0", 4);
  struct TCase {
    std::string Name, Bytes, Refusal;  // Refusal: what the reason holds (empty: the file passes)
  };
  const std::vector<TCase> cases = {
      {"boxes.docx", docx, ""},
      {"boxes.doc", docx, ""},  // a Word package under the older name is still a Word document
      {"minimal.docx", test::MinimalDocx(), ""},
      {"word.doc", TCompoundFileWriter::Build("WordDocument", std::string(600, 'w')), ""},
      {"contract.doc", "{\\rtf1\\ansi x\\par}", ""},  // Word writes RTF under .doc too
      {"page.doc", "<html><body><p>x</p></body></html>", ""},
      {"works.wps", TCompoundFileWriter::Build("CONTENTS", "c"), ""},
      {"text.odt", odt, ""},
      {"page.html", "\xEF\xBB\xBF<!DOCTYPE html>\n<p>\xe7\x94\xb2</p>", ""},
      {"gbk.htm", "<p>\xbc\xd7</p>", ""},
      {"wide.html", std::string("\xFF\xFE<\0p\0>\0\x32\x75", 10), ""},
      // Word's line break (VT), an ISO-2022 escape, an old end-of-file mark, and the first tag
      // after more than 4 KB of blank lines (in UTF-16 too) are markup still.
      {"breaks.html", "<html><body><p>a\vb</p><p>\x1b$B0l\x1b(B</p></body></html>\x1a", ""},
      {"blank.html", std::string(5000, '\n') + "<p>x</p>", ""},
      {"blank.doc", std::string(9000, ' ') + "<html><p>x</p></html>", ""},
      {"blank16.htm", wideBlanks + std::string("<\0p\0>\0", 6), ""},
      {"contract.rtf", "{\\rtf1 x}", ""},
      {"book.xls", TCompoundFileWriter::Build("Workbook", std::string(100, 'b')), ""},
      // Stream names are the container's without case: the workbook of a program that spells it
      // "WORKBOOK" or "BOOK".
      {"upper.xls", TCompoundFileWriter::Build("WORKBOOK", std::string(100, 'b')), ""},
      {"oldupper.xls", TCompoundFileWriter::Build("BOOK", std::string(100, 'b')), ""},
      {"lockedupper.xls",
       TCompoundFileWriter::Build("WORKBOOK", std::string("\x09\x08\x04\x00\x00\x06\x05\x00\x2F\x00\x00\x00", 12)),
       "有密码保护 (已加密), 不能导入"},
      {"book.xlsx", xlsx, ""},
      {"notes.zzz", random, ""},  // no kind by that name
      {"x.docx", random, "文件 x.docx 不是有效的 Word 文件"},
      {"x.doc", random, "文件 x.doc 不是有效的 Word 文件"},
      {"half.docx", docx.substr(0, docx.size() / 2), "不是有效的 Word 文件"},
      {"odt.docx", odt, "不是有效的 Word 文件"},
      {"book.doc", TCompoundFileWriter::Build("Workbook", "b"), "不是有效的 Word 文件"},
      {"x.wps", random, "不是有效的 WPS 文件"},
      {"x.odt", docx, "不是有效的 OpenDocument 文件"},
      {"x.html", random, "不是有效的 HTML 文件"},
      {"plain.html", "just words, no markup", "不是有效的 HTML 文件"},
      {"blanks.html", std::string(9000, '\n'), "不是有效的 HTML 文件"},
      {"controls.html", "<p>" + std::string(600, '\x01') + "</p>", "不是有效的 HTML 文件"},
      {"zero.html", std::string("<p>a\0b</p>", 10), "不是有效的 HTML 文件"},
      {"noisy.html", "<p>" + noZero, "不是有效的 HTML 文件"},
      {"blank-binary.html", std::string(5000, '\n') + png, "不是有效的 HTML 文件"},
      // Saved with a password: the package is encrypted in a compound file.
      {"locked.docx", locked, "文件 locked.docx 有密码保护 (已加密), 不能导入"},
      {"locked.doc", locked, "有密码保护 (已加密), 不能导入"},
      {"locked.wps", locked, "有密码保护 (已加密), 不能导入"},
      {"locked.xlsx", locked, "有密码保护 (已加密), 不能导入"},
      // A package whose directory declares 1 GB of parts, in 3 MB.
      {"bomb.docx", bomb, "文件 bomb.docx 解压后有 1024 MB, 超过可以导入的 512 MB"},
      {"fits.docx", test::ParagraphBombDocx(16), ""},
      {"picture.rtf", png, "文件 picture.rtf 不是有效的 RTF 文件"},
      {"x.xls", docx, "不是有效的 Excel 文件"},
      // An Excel 2.x to 4.0 worksheet: its BOF (BIFF2, BIFF4) opens the file itself.
      {"biff2.xls", std::string("\x09\x00\x04\x00\x02\x00\x10\x00\x0A\x00\x00\x00", 12),
       "文件 biff2.xls 是 Excel 4.0 或更早版本 (BIFF2-4) 的工作表, 不能导入"},
      {"biff4.xls", std::string("\x09\x04\x06\x00\x00\x00\x10\x00\x00\x00\x0A\x00\x00\x00", 14),
       "是 Excel 4.0 或更早版本 (BIFF2-4) 的工作表"},
      {"x.xlsx", test::MinimalDocx(), "不是有效的 Excel 文件"},
      {"empty.rtf", "", "文件 empty.rtf 是空的 (0 字节)"},
      {"empty.zzz", "", "是空的 (0 字节)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    WriteAll(dir / c.Name, c.Bytes);
    const std::string answer = FileKindMismatch(dir / c.Name);
    if (c.Refusal.empty())
      EXPECT_EQ(answer, "");
    else
      EXPECT_NE(answer.find(c.Refusal), std::string::npos) << "[" << answer << "]";
  }
  // A file that is not there is for its reader to report.
  EXPECT_EQ(FileKindMismatch(dir / "missing.docx"), "");
}

// What LibreOffice writes passes under its own name: a .docx, an .odt and a .doc of the same
// document, and HTML; and so does HTML that LibreOffice reads with Word's line breaks (VT), an
// escape, an end-of-file mark and 5 KB of blank lines before its first tag.
TEST(FileKind, LibreOfficesDocumentsPass) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  TempDir dir;
  WriteAll(dir / "contract.html", "<html><body><h1>合同</h1><p>甲方：张三</p></body></html>");
  WriteAll(dir / "breaks.html", std::string(5000, '\n') + "<html><body><p>Party\vSigned\x1b</p></body></html>\x1a");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' contract.html"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'doc:MS Word 97' contract.docx"));
  ASSERT_TRUE(test::Soffice(dir, "--convert-to odt contract.docx"));
  ASSERT_TRUE(test::Soffice(dir, "--infilter='HTML (StarWriter)' --convert-to rtf breaks.html"));
  EXPECT_NE(test::ReadAll(dir / "breaks.rtf").find("Signed"), std::string::npos);
  for (const char* name : {"contract.html", "contract.docx", "contract.doc", "contract.odt", "breaks.html"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileKindMismatch(dir / name), "");
  }
}

// The fuzz corpus holds what LibreOffice writes (a .docx, .doc, .xls, .rtf and .html of a small
// document of ours), a small UTF-16 page, a compound file holding "EncryptedPackage" (a package
// saved with a password) and an empty file: each document passes under its own name, the
// encrypted one is told as protected, the empty one passes under none.
TEST(FileKind, TheCorpusFilesPassUnderTheirNames) {
  const std::string corpus = std::string(KX_TEST_DATA) + "/fuzz/file_kind/";
  for (const char* name : {"word.docx", "word.doc", "book.xls", "text.rtf", "page.html", "wide.html"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FileKindMismatch(corpus + name), "");
  }
  EXPECT_EQ(FileKindMismatch(corpus + "locked.docx"), "文件 locked.docx 有密码保护 (已加密), 不能导入");
  EXPECT_EQ(FileKindMismatch(corpus + "empty"), "文件 empty 是空的 (0 字节)");
}

// Documents LibreOffice saved with a password: a Word 97 document (RC4; also under a WPS name), an
// Excel 97 workbook (a FILEPASS record after its BOF) and an OpenDocument text whose parts are
// encrypted. Each is told as protected; the same documents without a password pass (above).
TEST(FileKind, DocumentsSavedWithAPasswordAreToldAsProtected) {
  TempDir dir;
  const std::string corpus = std::string(KX_TEST_DATA) + "/fuzz/file_kind/";
  WriteAll(dir / "locked.wps", test::ReadAll(corpus + "locked.doc"));
  for (const std::string& path : {corpus + "locked.doc", corpus + "locked.xls", corpus + "locked.odt", dir / "locked.wps"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(FileKindMismatch(path), "文件 " + ExtractFileName(path) + " 有密码保护 (已加密), 不能导入");
  }
}

TEST(FileKindFuzz, DamagedZipDirectoriesNeverCrash) {
  std::vector<std::string> names;
  ASSERT_TRUE(ZipNamesOf(test::MinimalDocx(), names));
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
  const std::string docx = test::ReadAll(std::string(KX_TEST_DATA) + "/app/TextBoxes.docx");
  ASSERT_TRUE(ZipNamesOf(docx, names));
  EXPECT_NE(std::find(names.begin(), names.end(), "word/document.xml"), names.end());
  // Zip64 (the end record points on to the zip64 one), and one that Info-ZIP wrote with a comment.
  ASSERT_TRUE(ZipNamesOf(test::ReadAll(std::string(KX_TEST_DATA) + "/fuzz/file_kind/zip64.docx"), names));
  EXPECT_EQ(names, (std::vector<std::string>{"[Content_Types].xml", "word/document.xml"}));
  ASSERT_TRUE(ZipNamesOf(test::ReadAll(std::string(KX_TEST_DATA) + "/fuzz/file_kind/commented.docx"), names));
  EXPECT_EQ(names.size(), 2u);
  // A comment after the directory, and a directory cut short.
  std::string commented = test::MinimalDocx();
  commented[commented.size() - 2] = 5;
  EXPECT_TRUE(ZipNamesOf(commented + "hello", names));
  EXPECT_FALSE(ZipNamesOf(commented, names));
  EXPECT_FALSE(ZipNamesOf(docx.substr(0, docx.size() - 30), names));
  // What the entries declare they inflate to.
  UInt64 inflated = 0;
  ASSERT_TRUE(ZipNamesOf(docx, names, &inflated));
  EXPECT_GT(inflated, docx.size());
  const std::string corpus = std::string(KX_TEST_DATA) + "/fuzz/file_kind/";
  test::RunFuzzMutations({test::MinimalDocx(), commented + "hello", test::ReadAll(corpus + "word.docx"),
                          test::ReadAll(corpus + "word.doc"), test::ReadAll(corpus + "page.html")},
                         3000, test::FuzzTarget(&FileKindFuzzOneInput));
  test::RunFuzzCorpus("file_kind", test::FuzzTarget(&FileKindFuzzOneInput));
}

}  // namespace
}  // namespace kx
