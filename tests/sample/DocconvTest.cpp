// The docconv tool on the sample library: every contract converts to RTF and text, the RTF reads
// back to the same text (and LibreOffice reads it), the native stream round-trips, and wrong
// command lines and damaged inputs fail with a one-line reason.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../support/Office.h"
#include "../support/TempDir.h"
#include "app/TemplateLibrary.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/FileUtils.h"

namespace kx {
namespace {

const std::string kTool = std::string(KX_BINARY_DIR) + "/bin/docconv";
const std::string kLibrary = std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk";

struct TRun {
  int Code = 0;
  std::string Out, Err;
};

TRun Docconv(const test::TempDir& dir, const std::string& args) {
  const std::string command = "cd '" + dir.Path() + "' && '" + kTool + "' " + args + " > out.txt 2> err.txt";
  TRun r;
  const int status = std::system(command.c_str());
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = test::ReadAll(dir / "out.txt");
  r.Err = test::ReadAll(dir / "err.txt");
  return r;
}

TEST(Docconv, EveryContractConvertsToRtfAndTextAndBack) {
  ASSERT_TRUE(FileExists(kTool)) << kTool;
  test::TempDir dir;
  TRun list = Docconv(dir, "--library '" + kLibrary + "' --list");
  ASSERT_EQ(list.Code, 0) << list.Err;
  EXPECT_NE(list.Out.find("0\t0\t\xE4\xB9\xB0\xE5\x8D\x96\xE5\x90\x88\xE5\x90\x8C\n"),  // 买卖合同
            std::string::npos)
      << list.Out;

  TTemplateLibrary library;
  library.LoadLibraryFile(kLibrary);
  Integer contracts = 0;
  for (Integer i = 0; i < library.RecordCount(); ++i) {
    if (!library.IsContract(i)) continue;
    ++contracts;
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    for (const char* ext : {".rtf", ".txt", ".raf"}) {
      TRun r = Docconv(dir, "--library '" + kLibrary + "' --record " + n + " c" + n + ext);
      ASSERT_EQ(r.Code, 0) << r.Err;
    }
    const std::string text = test::ReadAll(dir / ("c" + n + ".txt"));
    EXPECT_GT(text.size(), 100u);
    // Our RTF reader and the native reader give the same text back.
    for (const char* from : {".rtf", ".raf"}) {
      TRun r = Docconv(dir, "c" + n + from + " back" + n + ".txt");
      ASSERT_EQ(r.Code, 0) << r.Err;
      EXPECT_EQ(test::ReadAll(dir / ("back" + n + ".txt")), text) << from;
    }
  }
  EXPECT_GT(contracts, 5);

  // LibreOffice opens one contract's RTF (tables included) with the text of every paragraph.
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) return;
  const std::string soffice = "cd '" + dir.Path() + "' && mkdir -p home && HOME='" + dir.Path() +
                              "/home' timeout 240 soffice -env:UserInstallation=file://" +
                              dir.Path() + "/profile --headless --convert-to 'txt:Text (encoded):UTF8' c2.rtf >/dev/null 2>&1";
  ASSERT_EQ(std::system(soffice.c_str()), 0);
  TRun utf8 = Docconv(dir, "c2.rtf ours.txt");
  ASSERT_EQ(utf8.Code, 0);
  const std::string theirs = test::ReadAll(dir / "c2.txt");
  // 设备采购合同, the contract's title, and a table's column head 规格型号.
  EXPECT_NE(theirs.find("\xE8\xAE\xBE\xE5\xA4\x87\xE9\x87\x87\xE8\xB4\xAD\xE5\x90\x88\xE5\x90\x8C"),
            std::string::npos);
  EXPECT_NE(theirs.find("\xE8\xA7\x84\xE6\xA0\xBC\xE5\x9E\x8B\xE5\x8F\xB7"), std::string::npos);
}

// PDF output goes through the program's pagination and page painting, offscreen: a checked PDF
// of A4 pages, as many as the document needs, the same from the contract and from its RTF.
TEST(Docconv, WritesPdfPagesOffscreen) {
  if (std::system("command -v qpdf >/dev/null && command -v pdfinfo >/dev/null") != 0)
    GTEST_SKIP() << "qpdf or poppler-utils missing";
  test::TempDir dir;
  std::string lines;
  for (int i = 0; i < 150; ++i) lines += "clause " + std::to_string(i) + "\r\n";
  test::WriteAll(dir / "long.txt", lines);
  auto pdfinfo = [&](const std::string& file) {
    const std::string command = "cd '" + dir.Path() + "' && pdfinfo " + file + " > info.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << file;
    return test::ReadAll(dir / "info.txt");
  };
  auto pages = [](const std::string& info) {
    const size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
  };
  ASSERT_EQ(Docconv(dir, "--library '" + kLibrary + "' --record 2 c2.rtf").Code, 0);
  for (const char* args : {"long.txt long.pdf", "c2.rtf c2.pdf"}) {
    TRun r = Docconv(dir, args);
    ASSERT_EQ(r.Code, 0) << args << r.Err;
  }
  TRun r = Docconv(dir, "--library '" + kLibrary + "' --record 2 record2.pdf");
  ASSERT_EQ(r.Code, 0) << r.Err;
  for (const char* file : {"long.pdf", "c2.pdf", "record2.pdf"}) {
    SCOPED_TRACE(file);
    const std::string check = "cd '" + dir.Path() + "' && qpdf --check " + file + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0);
    const std::string info = pdfinfo(file);
    // A4 at its true size, 210 x 297 mm.
    EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  }
  // 150 lines do not fit one page; the contract read from its RTF has its pages.
  EXPECT_GT(pages(pdfinfo("long.pdf")), 1);
  EXPECT_GE(pages(pdfinfo("c2.pdf")), 1);
  EXPECT_EQ(pages(pdfinfo("c2.pdf")), pages(pdfinfo("record2.pdf")));
}

// A table of an RTF written elsewhere has no column-number row: its first row is its own and is
// printed. A one-row table is the whole page's ink.
TEST(Docconv, TheFirstRowOfATableFromElsewhereIsPrinted) {
  if (std::system("command -v pdftoppm >/dev/null") != 0) GTEST_SKIP() << "poppler-utils missing";
  test::TempDir dir;
  test::WriteAll(dir / "t.rtf",
                 "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs48 "
                 "\\trowd\\clbrdrt\\brdrs\\clbrdrl\\brdrs\\clbrdrb\\brdrs\\clbrdrr\\brdrs\\cellx4000"
                 "\\pard\\intbl WWWW\\cell\\row\\pard\\par}");
  TRun r = Docconv(dir, "t.rtf t.pdf");
  ASSERT_EQ(r.Code, 0) << r.Err;
  const std::string command = "cd '" + dir.Path() + "' && pdftoppm -r 36 -f 1 -l 1 -png t.pdf page";
  ASSERT_EQ(std::system(command.c_str()), 0);
  TPicture png;
  for (const char* name : {"page-1.png", "page-01.png", "page-001.png"})
    if (FileExists(dir / name)) png.LoadFromFile(dir / name);
  const TMemorySurface* px = png.GetGraphic() ? png.GetGraphic()->Pixels() : nullptr;
  ASSERT_NE(px, nullptr);
  Integer dark = 0;
  for (Integer y = 0; y < px->Height(); ++y)
    for (Integer x = 0; x < px->Width(); ++x) dark += (px->ScanLine(y)[x] & 0xFF) < 128;
  EXPECT_GT(dark, 20) << "the table's only row is not on the page";
}

// Each failure exits non-zero with one line on standard error naming the reason, and leaves no
// output file.
TEST(Docconv, ErrorsExitNonZeroWithOneLine) {
  test::TempDir dir;
  test::WriteAll(dir / "bad.zlk", "no library");
  test::WriteAll(dir / "doc.txt", "text\r\n");
  test::WriteAll(dir / "bad.raf", "-8 1 1\r\n1 1 0 0 0 0\r\n");
  struct Case {
    std::string Args;
    int Code;
    std::string Reason;
  };
  const std::vector<Case> cases = {
      {"", 2, "give an input and an output file"},
      {"missing.rtf out.txt", 1, "cannot open missing.rtf"},
      {"doc.txt out.doc", 2, "cannot write out.doc"},
      {"doc.zzz out.txt", 1, "cannot read doc.zzz"},
      {"bad.raf out.txt", 1, "damaged document stream"},
      {"--bogus doc.txt out.rtf", 2, "unknown option --bogus"},
      {"--list", 2, "need --library"},
      {"--library bad.zlk --list", 1, "not a template library"},
      {"--library '" + kLibrary + "' --record 0 out.rtf", 1, "is a folder"},
      {"--library '" + kLibrary + "' --record 999 out.rtf", 1, "no record 999"},
      {"--library '" + kLibrary + "' --record x out.rtf", 2, "is no number"},
      {"--library '" + kLibrary + "' --record 1", 2, "--record N and an output file"},
  };
  test::WriteAll(dir / "doc.zzz", "<p>x</p>");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    TRun r = Docconv(dir, c.Args);
    EXPECT_EQ(r.Code, c.Code);
    EXPECT_NE(r.Err.find(c.Reason), std::string::npos) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
  }
  EXPECT_FALSE(FileExists(dir / "out.rtf"));
  EXPECT_FALSE(FileExists(dir / "out.doc"));
}

// A Word document goes through the text converter; a document's tables go to an XLS workbook
// that LibreOffice reads.
TEST(Docconv, ReadsWordDocumentsThroughTheConverterAndWritesTablesAsXls) {
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  test::WriteAll(dir / "contract.html",
                 "<html><head><meta charset=\"utf-8\"></head><body><h1>\xE5\x90\x88\xE5\x90\x8C</h1>"
                 "<table border=\"1\"><tr><td>A1</td><td>B1</td></tr><tr><td>A2</td><td>B2</td></tr>"
                 "</table></body></html>");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'docx:MS Word 2007 XML' contract.html"));
  TRun toRtf = Docconv(dir, "contract.docx contract.rtf");
  ASSERT_EQ(toRtf.Code, 0) << toRtf.Err;
  TRun toXls = Docconv(dir, "contract.rtf contract.xls");
  ASSERT_EQ(toXls.Code, 0) << toXls.Err;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' contract.xls"));
  EXPECT_EQ(test::ReadAll(dir / "contract.csv"), "A1,B1\nA2,B2\n");
}

}  // namespace
}  // namespace kx
