// The docconv tool on the sample library: every contract converts to RTF, and a few to text, whose
// RTF reads back to the same text (and LibreOffice reads it), the native stream round-trips, and wrong
// command lines and damaged inputs fail with a one-line reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../support/LargePictures.h"
#include "../support/Office.h"
#include "../support/SheetLetters.h"
#include "../support/TempDir.h"
#include "app/Startup.h"
#include "app/TemplateLibrary.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/graphics/Picture.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tables/InForm.h"

namespace kx {
namespace {

const std::string kTool = std::string(KX_BINARY_DIR) + "/bin/docconv";
const std::string kLibrary = std::string(KX_SOURCE_DIR) + "/data/ZeDodo.zlk";

struct TRun {
  int Code = 0;
  std::string Out, Err;
};

TRun Docconv(const test::TempDir& dir, const std::string& args) {
  // What the system's libraries leave (fontconfig's pattern cache, which the PDF pages' fonts
  // fill) is not the tool's: their leaks are passed over, as in the fuzz programs.
  const std::string command = "cd '" + dir.Path() + "' && LSAN_OPTIONS=suppressions='" + KX_SOURCE_DIR +
                              "/tests/lsan.supp':print_suppressions=0 '" + kTool + "' " + args +
                              " > out.txt 2> err.txt";
  TRun r;
  const int status = std::system(command.c_str());
  r.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.Out = test::ReadAll(dir / "out.txt");
  r.Err = test::ReadAll(dir / "err.txt");
  return r;
}

TEST(Docconv, EveryContractConvertsToRtfAndAFewReadBackToTheSameText) {
  ASSERT_TRUE(FileExists(kTool)) << kTool;
  test::TempDir dir;
  TRun list = Docconv(dir, "--library '" + kLibrary + "' --list");
  ASSERT_EQ(list.Code, 0) << list.Err;
  EXPECT_NE(list.Out.find("0\t0\t\xE4\xB9\xB0\xE5\x8D\x96\xE5\x90\x88\xE5\x90\x8C\n"),  // 买卖合同
            std::string::npos)
      << list.Out;

  // Every contract converts to RTF. Each run of the tool costs a second under the sanitizers, so
  // the round trip back to text goes through a few of them: the first, the one with the tables
  // (record 2, which LibreOffice reads below) and the largest.
  TTemplateLibrary library;
  library.LoadLibraryFile(kLibrary);
  std::vector<Integer> contracts;
  Integer largest = -1;
  std::string::size_type largestSize = 0;
  for (Integer i = 0; i < library.RecordCount(); ++i) {
    if (!library.IsContract(i)) continue;
    contracts.push_back(i);
    const std::string n = std::to_string(i);
    TRun r = Docconv(dir, "--library '" + kLibrary + "' --record " + n + " c" + n + ".rtf");
    ASSERT_EQ(r.Code, 0) << i << ": " << r.Err;
    const std::string::size_type size = test::ReadAll(dir / ("c" + n + ".rtf")).size();
    if (size > largestSize) largest = i, largestSize = size;
  }
  ASSERT_GT(contracts.size(), 5u);
  ASSERT_TRUE(std::find(contracts.begin(), contracts.end(), 2) != contracts.end());
  std::vector<Integer> roundTrip = {contracts.front(), 2};
  if (largest != 2 && largest != contracts.front()) roundTrip.push_back(largest);
  for (Integer i : roundTrip) {
    SCOPED_TRACE(i);
    const std::string n = std::to_string(i);
    for (const char* ext : {".txt", ".raf"}) {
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

  // LibreOffice opens one contract's RTF (tables included) with the text of every paragraph.
  if (!test::SofficeAvailable()) return;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' c2.rtf"));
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

// An RTF keeps the paper it names through docconv, to PDF and to RTF (whose PDF names it again):
// Letter, A4 turned (given turned, or given upright with "landscape"), a section's own paper, and
// a paper of no known size; an RTF that names none is paged on A4. The PDF is titled with the
// file's name.
TEST(Docconv, AnRtfKeepsItsPaper) {
  if (std::system("command -v pdfinfo >/dev/null") != 0) GTEST_SKIP() << "poppler-utils missing";
  test::TempDir dir;
  struct Case {
    const char* Name;
    const char* Header;
    const char* Size;
  } cases[] = {
      {"letter", "\\paperw12240\\paperh15840", " x 792 pts (letter)"},
      {"turned", "\\paperw16838\\paperh11906\\landscape", "841.89 x 595.276 pts (A4)"},
      {"upright", "\\paperw11906\\paperh16838\\landscape", "841.89 x 595.276 pts (A4)"},
      {"section", "\\paperw11906\\paperh16838\\sectd\\pgwsxn12240\\pghsxn15840", " x 792 pts (letter)"},
      {"square", "\\paperw8640\\paperh8640", "432 x 432 pts"},
      {"none", "", "595.276 x 841.89 pts (A4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = c.Name;
    test::WriteAll(dir / (name + ".rtf"), std::string("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}") + c.Header +
                                              " \\pard clause\\par}");
    for (const std::string& args : {name + ".rtf " + name + ".pdf", name + ".rtf " + name + "-out.rtf",
                                    name + "-out.rtf " + name + "-again.pdf"}) {
      TRun r = Docconv(dir, args);
      ASSERT_EQ(r.Code, 0) << args << r.Err;
    }
    for (const std::string& pdf : {name, name + "-again"}) {
      const std::string command = "cd '" + dir.Path() + "' && pdfinfo " + pdf + ".pdf > info.txt 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0);
      const std::string info = test::ReadAll(dir / "info.txt");
      EXPECT_NE(info.find(c.Size), std::string::npos) << pdf << "\n" << info;
      EXPECT_NE(info.find("Title:           " + pdf + "\n"), std::string::npos) << info;
    }
  }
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

// A table's first row of any content is written by every writer: a score table whose first row
// reads "0 1 2" (centred, as a number row is), a one-column table whose first cell is "0" and a
// one-cell table holding "0". The reading gives each table its number row, which the writers
// leave out; the RTF, the workbook and the native stream read back to the same text, and
// LibreOffice reads our RTF with every row. A table of an RTF that LibreOffice wrote keeps its
// first row too.
TEST(Docconv, AFirstRowOfAnyContentSurvivesEveryWriter) {
  test::TempDir dir;
  const std::string centred = "\\clvertalc\\cellx1000\\clvertalc\\cellx2000\\clvertalc\\cellx3000";
  test::WriteAll(dir / "score.rtf",
                 "{\\rtf1\\ansi\\trowd" + centred + "\\pard\\intbl 0\\cell 1\\cell 2\\cell\\row\\trowd" +
                     centred + "\\pard\\intbl 9\\cell 8\\cell 7\\cell\\row\\pard between\\par"
                     "\\trowd\\clvertalc\\cellx1000\\pard\\intbl 0\\cell\\row\\trowd\\cellx1000\\pard\\intbl 5\\cell\\row"
                     "\\pard and\\par\\trowd\\clvertalc\\cellx1000\\pard\\intbl 0\\cell\\row\\pard end\\par}");
  const std::string tables = "0\r\n1\r\n2\r\n9\r\n8\r\n7\r\n\r\n";
  const std::string text = tables + "between\r\n0\r\n5\r\n\r\nand\r\n0\r\n\r\nend";
  for (const char* out : {"w.txt", "w.rtf", "w.html", "w.xls", "w.raf"}) {
    TRun r = Docconv(dir, std::string("score.rtf ") + out);
    ASSERT_EQ(r.Code, 0) << out << ": " << r.Err;
  }
  EXPECT_EQ(test::ReadAll(dir / "w.txt"), text);
  for (const char* from : {"w.rtf", "w.raf"}) {
    TRun r = Docconv(dir, std::string(from) + " back.txt");
    ASSERT_EQ(r.Code, 0) << r.Err;
    EXPECT_EQ(test::ReadAll(dir / "back.txt"), text) << from;
  }
  // A sheet a table, its rows as written.
  TRun sheets = Docconv(dir, "w.xls sheets.txt");
  ASSERT_EQ(sheets.Code, 0) << sheets.Err;
  EXPECT_EQ(test::ReadAll(dir / "sheets.txt"), tables + "0\r\n5\r\n\r\n0\r\n");
  const std::string html = test::ReadAll(dir / "w.html");
  size_t rows = 0;
  for (size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) ++rows;
  EXPECT_EQ(rows, 5u) << html;

  if (!test::SofficeAvailable()) return;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'txt:Text (encoded):UTF8' --outdir lo w.rtf"));
  EXPECT_NE(test::ReadAll(dir / "lo/w.txt").find("0\n1\n2\n9\n8\n7\nbetween\n0\n5\nand\n0\nend"),
            std::string::npos)
      << test::ReadAll(dir / "lo/w.txt");
  test::WriteAll(dir / "score.html",
                 "<html><body><p>Scores</p><table border=\"1\"><tr><td>0</td><td>1</td><td>2</td></tr>"
                 "<tr><td>9</td><td>8</td><td>7</td></tr></table><p>end</p></body></html>");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'rtf:Rich Text Format' --outdir lo score.html"));
  TRun theirs = Docconv(dir, "lo/score.rtf theirs.txt");
  ASSERT_EQ(theirs.Code, 0) << theirs.Err;
  EXPECT_EQ(test::ReadAll(dir / "theirs.txt"), "Scores\r\n" + tables + "end");
}

// A native file that an earlier build wrote of an RTF table holds the table as read, its heading
// as row 0 and no number row: docconv reads it with a number row added, and every row of the
// table's own, the heading first, is in the text it writes.
TEST(Docconv, ANativeFileOfAnEarlierBuildKeepsItsTablesHeading) {
  test::TempDir dir;
  test::WriteAll(dir / "heading.rtf",
                 "{\\rtf1\\ansi\\trowd\\cellx1000\\cellx2000\\pard\\intbl Name\\cell Qty\\cell\\row"
                 "\\trowd\\cellx1000\\cellx2000\\pard\\intbl Pen\\cell 2\\cell\\row\\pard end\\par}");
  // The RTF read into an editor as it stands (the reader gives its table no number row), written
  // as the earlier build's converter wrote it.
  InitApplication();
  RegisterSystemClasses();
  {
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 800, 600);
    editor.HandleNeeded();
    ASSERT_TRUE(editor.LoadRTFFromFile(dir / "heading.rtf"));
    TMemoryStream native;
    editor.SaveNativeStream(native);
    test::WriteAll(dir / "earlier.raf", native.Bytes());
  }
  DoneApplication();
  TRun r = Docconv(dir, "earlier.raf out.txt");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(test::ReadAll(dir / "out.txt"), "Name\r\nQty\r\nPen\r\n2\r\n\r\nend");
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
      // Bytes that are not what the name says, and a file without bytes, are refused by name.
      {"x.docx out.txt", 1, "x.docx 不是有效的 Word 文件"},
      {"picture.rtf out.txt", 1, "picture.rtf 不是有效的 RTF 文件"},
      {"empty.rtf out.txt", 1, "empty.rtf 是空的"},
      {"bad.raf out.txt", 1, "damaged document stream"},
      // A workbook goes through the editor's sheet import, which refuses a sheet past the size
      // of a table (its only cell at IV65536).
      {"'" + std::string(KX_TEST_DATA) + "/workbook/iv65536.xls' out.txt", 1, "65536"},
      // The RTF reader's reason, and the system's reason of a write that fails.
      {"'" + std::string(KX_TEST_DATA) + "/rtf/never-closes.rtf' out.txt", 1, "the data ends inside a group"},
      {"doc.txt nofolder/out.txt", 1, "No such file or directory"},
      {"doc.txt nofolder/out.rtf", 1, "No such file or directory"},
      {"doc.txt nofolder/out.html", 1, "No such file or directory"},
      {"--bogus doc.txt out.rtf", 2, "unknown option --bogus"},
      {"--list", 2, "need --library"},
      {"--library bad.zlk --list", 1, "not a template library"},
      {"--library '" + kLibrary + "' --record 0 out.rtf", 1, "is a folder"},
      {"--library '" + kLibrary + "' --record 999 out.rtf", 1, "no record 999"},
      {"--library '" + kLibrary + "' --record x out.rtf", 2, "is no number"},
      {"--library '" + kLibrary + "' --record 1", 2, "--record N and an output file"},
  };
  test::WriteAll(dir / "doc.zzz", "<p>x</p>");
  std::string random(3000, '\0');
  for (size_t i = 0; i < random.size(); ++i) random[i] = char((i * 2654435761u) >> 13);
  test::WriteAll(dir / "x.docx", random);
  test::WriteAll(dir / "picture.rtf", test::ReadAll(std::string(KX_TEST_DATA) + "/graphics/pic.png"));
  test::WriteAll(dir / "empty.rtf", "");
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

// A document that reads as no item (an RTF file of a page break alone, or of nothing) is written
// as a document of one empty paragraph, which docconv reads again.
TEST(Docconv, AnEmptyDocumentIsWrittenAsADocumentThatReadsAgain) {
  test::TempDir dir;
  test::WriteAll(dir / "break.rtf", "{\\rtf1\\ansi \\page}");
  test::WriteAll(dir / "nothing.rtf", "{\\rtf1}");
  for (const char* in : {"break.rtf", "nothing.rtf"}) {
    for (const char* ext : {".raf", ".rtf"}) {
      const std::string out = std::string("out-") + in + ext;
      SCOPED_TRACE(out);
      TRun r = Docconv(dir, std::string(in) + " " + out);
      ASSERT_EQ(r.Code, 0) << r.Err;
      EXPECT_GT(test::ReadAll(dir / out).size(), 0u);
      r = Docconv(dir, out + " back.rtf");
      EXPECT_EQ(r.Code, 0) << r.Err;
    }
  }
}

// Text in UTF-8, the usual form on this system, with or without the byte-order mark, reads as
// UTF-8; text in the Chinese code page as before.
TEST(Docconv, ReadsUtf8TextAsUtf8) {
  test::TempDir dir;
  const std::string text = "\xE7\x94\xB2\xE6\x96\xB9\xEF\xBC\x9A\xE5\xBC\xA0\xE4\xB8\x89";  // 甲方：张三
  test::WriteAll(dir / "u8.txt", text);
  test::WriteAll(dir / "bom.txt", "\xEF\xBB\xBF" + text);
  test::WriteAll(dir / "gbk.txt", Utf8ToAnsi(text, 936));
  for (const char* name : {"u8", "bom", "gbk"}) {
    SCOPED_TRACE(name);
    TRun r = Docconv(dir, std::string(name) + ".txt " + name + "-out.txt");
    ASSERT_EQ(r.Code, 0) << r.Err;
    // The text export writes the code page.
    EXPECT_EQ(test::ReadAll(dir / (std::string(name) + "-out.txt")), Utf8ToAnsi(text, 936));
  }
}

// An export never replaces a file the user made read-only: each format fails with the reason and
// leaves it as it was. An HTML page with a style sheet that cannot be written whole (the file
// size limit stands in for a full disk) leaves none of its pictures behind either.
TEST(Docconv, AFailedExportLeavesTheTargetAsItWasAndNothingOfItsOwn) {
  test::TempDir dir;
  test::WriteAll(dir / "doc.txt", "text\r\n");
  for (const std::string target : {"t.rtf", "t.txt", "t.html", "t.raf", "t.xls"}) {
    for (const std::string option : {"", "--css "}) {
      if (!option.empty() && target != "t.html") continue;
      SCOPED_TRACE(option + target);
      test::WriteAll(dir / target, "the user's file");
      ::chmod((dir / target).c_str(), 0444);
      TRun r = Docconv(dir, option + "doc.txt " + target);
      EXPECT_EQ(r.Code, 1);
      EXPECT_NE(r.Err.find("read-only"), std::string::npos) << r.Err;
      EXPECT_EQ(test::ReadAll(dir / target), "the user's file");
      ::chmod((dir / target).c_str(), 0644);
    }
  }

  test::TempDir full;
  const std::string pictures = test::ReadAll(std::string(KX_TEST_DATA) + "/rtf/pictures.rtf");
  test::WriteAll(full / "big.rtf", pictures.substr(0, pictures.rfind('}')) + "\\par " +
                                       std::string(200000, 'x') + "\\par}");
  const std::string command = "cd '" + full.Path() + "' && (ulimit -f 64; '" + kTool +
                              "' --css big.rtf page.html) > /dev/null 2> err.txt";
  const int status = std::system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << test::ReadAll(full / "err.txt");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(full.Path()))
    left.push_back(e.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"big.rtf", "err.txt"}));
}

// The .xls output: a target that cannot be written gives the system's reason in one line (not the
// window's advice to close the file), and a cell text longer than an XLS cell holds is cut with a
// line naming the cell, the workbook written all the same.
TEST(Docconv, XlsOutputSaysWhyInOneLineAndNamesCutCells) {
  test::TempDir dir;
  test::WriteAll(dir / "table.rtf", "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\intbl 42\\cell\\intbl " +
                                        std::string(40000, 'x') + "\\cell\\row\\pard\\par}");
  test::WriteAll(dir / "ro.xls", "the user's file");
  ::chmod((dir / "ro.xls").c_str(), 0444);
  std::filesystem::create_directory(dir / "folder.xls");
  const struct {
    std::string Target, Reason;
  } failures[] = {
      {"ro.xls", "docconv: cannot write ro.xls: Cannot create file \"ro.xls\". The file is read-only.\n"},
      {"folder.xls", "docconv: cannot write folder.xls: Cannot write file \"folder.xls\". Is a directory\n"},
  };
  for (const auto& f : failures) {
    SCOPED_TRACE(f.Target);
    TRun r = Docconv(dir, "table.rtf " + f.Target);
    EXPECT_EQ(r.Code, 1);
    EXPECT_EQ(r.Err, f.Reason);
  }
  EXPECT_EQ(test::ReadAll(dir / "ro.xls"), "the user's file");
  TRun r = Docconv(dir, "table.rtf out.xls");
  EXPECT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err,
            "docconv: out.xls: 1 cell holds more than 32767 characters, the most an XLS cell holds; "
            "only the first 32767 were written: Sheet1!B1\n");
  EXPECT_TRUE(FileExists(dir / "out.xls"));
}

// What a reading left out and what a sheet cannot hold are said as the window says them: a table
// row of more cells than a row holds (RTF), a table larger than a table may be (a native file of an
// earlier build), columns past a sheet's 256 (XLS export).
TEST(Docconv, WhatAReadingOrASheetLeavesOutIsSaidAsTheWindowSaysIt) {
  test::TempDir dir;
  std::string cells, texts;
  for (int i = 1; i <= 1100; ++i) {
    cells += "\\cellx" + std::to_string(i * 20);
    texts += "x\\cell ";
  }
  test::WriteAll(dir / "wide.rtf", "{\\rtf1\\ansi\\trowd" + cells + "\\pard\\intbl " + texts + "\\row\\pard\\par}");
  TRun r = Docconv(dir, "wide.rtf wide.xls");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err,
            "docconv: wide.rtf: 1 个表格行的单元格超过 1024 个, 多出的单元格的文字并入该行的最后一个单元格\n"
            "docconv: wide.xls: 第 1 个表格有 1024 列, XLS 工作表最多 256 列、65536 行: 第 257 到 1024 列的 "
            "768 个单元格没有导出\n");
  // A native file of a table of more columns than a table may have, as an earlier build let
  // Insert Columns make and store it.
  InitApplication();
  RegisterSystemClasses();
  {
    TFormat sheet(nullptr);
    TCusPageWeaver editor(nullptr);
    editor.SetStyle(&sheet);
    editor.SetBounds(0, 0, 800, 600);
    editor.HandleNeeded();
    TInForm* t = TInForm::CreateSized(2, kMaxTableCols + 1, editor.GetValue(), "wide");
    editor.GetValue()->AppendItem("wide", t);
    TMemoryStream native;
    editor.SaveNativeStream(native);
    test::WriteAll(dir / "earlier.raf", native.Bytes());
  }
  DoneApplication();
  r = Docconv(dir, "earlier.raf out.raf");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err, "docconv: earlier.raf: 超过表格大小的表格只读入了能容纳的行和列，其余的行和列被略去\n");
  r = Docconv(dir, "out.raf again.raf");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(r.Err, "");
  EXPECT_EQ(test::ReadAll(dir / "again.raf"), test::ReadAll(dir / "out.raf"));
}

// Under a file-size limit (ulimit -f, here 16 KiB) every export fails with exit status 1 and the
// system's reason on one line, and leaves nothing behind: no target, no hidden temporary file, no
// picture file. The tool is not ended by the limit's signal (which the shell would report as
// status 153 with no message).
TEST(Docconv, UnderAFileSizeLimitEveryExportSaysWhyAndLeavesNothing) {
  test::TempDir dir;
  // A long text and a table of long cells: every output is larger than the limit.
  std::string big = "{\\rtf1\\ansi ";
  for (int i = 0; i < 2000; ++i) big += std::string(100, 'x') + "\\par ";
  big += "\\trowd\\cellx2000\\cellx4000\\cellx6000 ";
  for (int c = 0; c < 3; ++c) {
    big += "\\pard\\intbl ";
    for (int i = 0; i < 400; ++i) big += "cell" + std::to_string(c) + " ";
    big += "\\cell ";
  }
  big += "\\row \\pard z\\par}";
  test::WriteAll(dir / "big.rtf", big);
  // A short page with a picture of noise, whose picture file is larger than the limit.
  std::string dib;
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) dib += char((v >> (8 * i)) & 0xFF);
  };
  put32(40), put32(200), put32(200), put32(1 | (24u << 16));
  for (int i = 0; i < 6; ++i) put32(0);
  uint32_t seed = 1;
  for (int i = 0; i < 200 * 200 * 3; ++i) {
    seed = seed * 1103515245u + 12345u;
    dib += char(seed >> 24);
  }
  std::string hex;
  for (unsigned char b : dib) {
    hex += "0123456789abcdef"[b >> 4];
    hex += "0123456789abcdef"[b & 15];
  }
  test::WriteAll(dir / "noise.rtf", "{\\rtf1 a{\\pict\\dibitmap0\\picw200\\pich200 " + hex + "}b\\par}");
  struct Case {
    std::string Args, Reason;
  } cases[] = {
      {"big.rtf t.rtf", "\"t.rtf\". File too large"},
      {"big.rtf t.txt", "\"t.txt\". File too large"},
      {"big.rtf t.html", "\"t.html\". File too large"},
      {"--css big.rtf t.html", "\"t.html\". File too large"},
      {"big.rtf t.raf", "\"t.raf\". File too large"},
      {"big.rtf t.xls", "\"t.xls\". File too large"},
      {"big.rtf t.pdf", "\"t.pdf\". File too large"},
      // The picture beside the page is what does not fit: the reason names it.
      {"noise.rtf t.html", "t1.jpg\". File too large"},
      {"--css noise.rtf t.html", "t1.jpg\". File too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Args);
    const std::string command = "cd '" + dir.Path() + "' && (ulimit -f 16; exec '" + kTool + "' " +
                                c.Args + ") > /dev/null 2> err.txt";
    const int status = std::system(command.c_str());
    const std::string err = test::ReadAll(dir / "err.txt");
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    // One line of the tool's own (the toolkit may add a warning of its own for PDF).
    const size_t at = err.find("docconv: ");
    ASSERT_NE(at, std::string::npos) << err;
    const std::string reason = err.substr(at);
    EXPECT_NE(reason.find(c.Reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), reason.size() - 1) << "one line: " << reason;
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"big.rtf", "err.txt", "noise.rtf"}));
  }
}

// The peak memory of a docconv run in KiB, measured by a python3 parent of its own. The
// sanitizer keeps no freed blocks back, so that the figure is what the run holds at once.
long PeakKiB(const test::TempDir& dir, const std::string& args) {
  test::WriteAll(dir / "peak.py",
                 "import os, resource, shlex, subprocess, sys\n"
                 "env = dict(os.environ)\n"
                 "env['ASAN_OPTIONS'] = (env.get('ASAN_OPTIONS', '') + ':quarantine_size_mb=0').lstrip(':')\n"
                 "subprocess.run(shlex.split(sys.argv[1]), env=env, stdout=subprocess.DEVNULL,\n"
                 "               stderr=subprocess.DEVNULL)\n"
                 "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n");
  const std::string command = "cd '" + dir.Path() + "' && python3 peak.py \"'" + kTool + "' " +
                              args + "\" > peak.txt";
  if (std::system(command.c_str()) != 0) return -1;
  return std::stol(test::ReadAll(dir / "peak.txt"));
}

// A library record whose document string inflates to 96 MiB (a short text, then NUL bytes) is
// held once while it is read: the run takes less than twice the inflated size beyond a run
// that reads a small record of the same library.
TEST(Docconv, ALargeRecordIsHeldOnceWhileRead) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 missing";
  const std::string library = std::string(KX_TEST_DATA) + "/app/large-record.zlk";
  test::TempDir dir;
  const long small = PeakKiB(dir, "--library '" + library + "' --record 2 small.txt");
  const long large = PeakKiB(dir, "--library '" + library + "' --record 1 large.txt");
  ASSERT_GT(small, 0);
  ASSERT_GT(large, 0);
  EXPECT_EQ(test::ReadAll(dir / "large.txt"), "large");
  EXPECT_LT(large - small, 2 * 96 * 1024) << small << " KiB for the small record, " << large
                                          << " KiB for the large one";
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
  // The workbook reads back as the same table (with the number row the import adds).
  TRun back = Docconv(dir, "contract.xls back.txt");
  ASSERT_EQ(back.Code, 0) << back.Err;
  EXPECT_NE(test::ReadAll(dir / "back.txt").find("A2\r\nB2"), std::string::npos)
      << test::ReadAll(dir / "back.txt");
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' contract.xls"));
  EXPECT_EQ(test::ReadAll(dir / "contract.csv"), "A1,B1\nA2,B2\n");
}

// A sheet LibreOffice wrote with letters that code page 936 lacks ("Straße", "Łódź", "김철수",
// "¥500", characters beyond the BMP) converts with every letter: to text, and to our workbook,
// which LibreOffice reads with the same letters and without the number row of the import.
TEST(Docconv, ASheetsLettersOfEveryScriptConvertWhole) {
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  test::TempDir dir;
  test::WriteAll(dir / "theirs.fods", test::LettersFods());
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'xls:MS Excel 97' theirs.fods"));
  TRun toText = Docconv(dir, "theirs.xls theirs.txt");
  ASSERT_EQ(toText.Code, 0) << toText.Err;
  const std::string text = test::ReadAll(dir / "theirs.txt");
  for (const std::vector<std::string>& row : test::LetterRows())
    for (const std::string& cell : row) EXPECT_NE(text.find(cell), std::string::npos) << cell << " in " << text;
  TRun toXls = Docconv(dir, "theirs.xls ours.xls");
  ASSERT_EQ(toXls.Code, 0) << toXls.Err;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' ours.xls"));
  EXPECT_EQ(test::ReadAll(dir / "ours.csv"), StringReplace(test::LettersCsv(), "\r\n", "\n"));
}

// A phone photo beyond the bounds of the graphic classes comes in scaled down and is written as
// the photo; a picture that cannot come in is named on standard error with its place, size and
// what stands in its place, and the conversion goes on (exit 0).
TEST(Docconv, APhotoBeyondTheBoundsComesInAndAPictureThatCannotIsNamed) {
  test::TempDir dir;
  const std::string photo = test::LargeJpeg(40000, 200, [](Integer x, Integer y) {
    return 0xFF000000u | uint32_t(x * 255 / 40000) << 16 | uint32_t(y) << 8 | 0x40u;
  });
  const std::string huge = test::LargePng(MaxGraphicDimension + 1, 8, [](uint32_t, uint32_t) { return 0xFFFF0000u; }, true);
  const auto hex = [](const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
      out += "0123456789abcdef"[c >> 4];
      out += "0123456789abcdef"[c & 15];
    }
    return out;
  };
  // The writer's copy for readers without shapes: a metafile of one rectangle.
  const std::string copy = "{\\nonshppict{\\pict\\wmetafile8 010009000003180000000000070000000000050000000c0232006400"
                           "070000001b040a000a000a000a00030000000000}}";
  test::WriteAll(dir / "in.rtf", "{\\rtf1 photo{\\*\\shppict{\\pict\\jpegblip\\picwgoal9000\\pichgoal45 " + hex(photo) +
                                     "}}" + copy + " scan{\\*\\shppict{\\pict\\pngblip " + hex(huge) + "}}" + copy + "\\par}");
  TRun run = Docconv(dir, "in.rtf out.html");
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err, "docconv: in.rtf: 第 2 个图片 (PNG, 32769 x 8 像素) 太大, 没有导入, "
                     "显示的是文件中为其他程序准备的替代图片\n");
  EXPECT_EQ(test::ReadAll(dir / "out1.jpg"), photo);
  EXPECT_NE(test::ReadAll(dir / "out.html").find("<img width=600 height=3 src=\"out1.jpg\">"), std::string::npos)
      << test::ReadAll(dir / "out.html");
}

// The colour regions of a page rendered by pdftoppm at 96 per inch, for each picture on it (the
// pictures stand one below the other, more than a few rows apart): the width and height of each
// quadrant colour's box (red, green, blue, yellow; 0 x 0 when missing), top to bottom.
using TQuadrants = std::array<std::pair<Integer, Integer>, 4>;
std::vector<TQuadrants> QuadrantSizes(const std::string& pngFile) {
  TPicture page;
  page.LoadFromFile(pngFile);
  const TMemorySurface* px = page.GetGraphic() ? page.GetGraphic()->Pixels() : nullptr;
  if (!px) return {};
  const auto colour = [](uint32_t p) {
    const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (r > 200 && g < 60 && b < 60) return 0;             // red
    if (r < 60 && g > 120 && g < 200 && b < 60) return 1;  // green
    if (r < 60 && g < 60 && b > 200) return 2;             // blue
    if (r > 200 && g > 200 && b < 60) return 3;            // yellow
    return -1;
  };
  struct TBox {
    Integer Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1;
  };
  std::vector<std::array<TBox, 4>> pictures;
  Integer lastRow = -100;
  for (Integer y = 0; y < px->Height(); ++y) {
    bool any = false;
    for (Integer x = 0; x < px->Width(); ++x) {
      const int c = colour(px->ScanLine(y)[x]);
      if (c < 0) continue;
      if (!any && y > lastRow + 4) pictures.emplace_back();
      any = true;
      TBox& b = pictures.back()[size_t(c)];
      b.Left = std::min(b.Left, x);
      b.Right = std::max(b.Right, x);
      b.Top = std::min(b.Top, y);
      b.Bottom = std::max(b.Bottom, y);
    }
    if (any) lastRow = y;
  }
  std::vector<TQuadrants> sizes;
  for (const auto& picture : pictures) {
    TQuadrants q{};
    for (size_t c = 0; c < 4; ++c)
      if (picture[c].Right >= 0)
        q[c] = {picture[c].Right - picture[c].Left + 1, picture[c].Bottom - picture[c].Top + 1};
    sizes.push_back(q);
  }
  return sizes;
}

// Whether two sets of quadrant sizes agree within two pixels (the rendering's edges) and 3 %
// (the two PDFs' pages are not laid out at quite the same scale).
bool SameQuadrants(const std::vector<TQuadrants>& a, const std::vector<TQuadrants>& b) {
  if (a.size() != b.size()) return false;
  const auto near = [](Integer x, Integer y) { return std::abs(x - y) <= 2 + y * 3 / 100; };
  for (size_t i = 0; i < a.size(); ++i)
    for (size_t c = 0; c < 4; ++c)
      if (!near(a[i][c].first, b[i][c].first) || !near(a[i][c].second, b[i][c].second)) return false;
  return true;
}

std::string QuadrantsText(const std::vector<TQuadrants>& sizes) {
  std::string s;
  for (const TQuadrants& q : sizes) {
    s += "[";
    for (const auto& wh : q) s += " " + std::to_string(wh.first) + "x" + std::to_string(wh.second);
    s += " ]";
  }
  return s;
}

// A Word document whose pictures are cropped (LibreOffice wrote it: a picture of four quadrants
// cut to a part where the red and blue quadrants are narrow and the lower two low, shown at
// 240 x 160 and at half that) comes in as LibreOffice shows it: the pages of our PDF show each
// quadrant at the size LibreOffice's PDF does.
TEST(Docconv, ACroppedPictureOfAWordDocumentShowsAsLibreOfficeShowsIt) {
  if (!test::SofficeAvailable() || std::system("command -v pdftoppm >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "soffice or pdftoppm is not installed";
  test::TempDir dir;
  std::filesystem::copy_file(std::string(KX_TEST_DATA) + "/rtf/cropped-libreoffice.docx", dir / "cropped.docx");
  TRun run = Docconv(dir, "cropped.docx ours.pdf");
  ASSERT_EQ(run.Code, 0) << run.Err;
  EXPECT_EQ(run.Err.find("图片"), std::string::npos) << run.Err;
  ASSERT_TRUE(test::Soffice(dir, "--convert-to pdf cropped.docx"));
  const std::string render = "cd '" + dir.Path() + "' && pdftoppm -r 96 -f 1 -l 1 -png ours.pdf ours && " +
                             "pdftoppm -r 96 -f 1 -l 1 -png cropped.pdf theirs";
  ASSERT_EQ(std::system(render.c_str()), 0);
  const std::vector<TQuadrants> theirs = QuadrantSizes(dir / "theirs-1.png");
  const std::vector<TQuadrants> expected = {TQuadrants{{{40, 120}, {200, 120}, {40, 40}, {200, 40}}},
                                            TQuadrants{{{20, 60}, {100, 60}, {20, 20}, {100, 20}}}};
  ASSERT_TRUE(SameQuadrants(theirs, expected)) << QuadrantsText(theirs);
  const std::vector<TQuadrants> ours = QuadrantSizes(dir / "ours-1.png");
  EXPECT_TRUE(SameQuadrants(ours, theirs)) << QuadrantsText(ours) << " against " << QuadrantsText(theirs);
}

}  // namespace
}  // namespace kx
