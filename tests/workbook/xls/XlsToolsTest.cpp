// The tools csv2xls and xls2csv: a failure exits non-zero with one line naming the file and the
// reason, a file that is not what its name says is refused, a text longer than an XLS cell holds
// is cut with a line naming its cell while the workbook is still written, a damaged workbook's
// cells left out are named while the rest is read, and every letter goes through both as it
// stands.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "platform/rtl/CompoundFile.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "support/BiffStream.h"
#include "support/Office.h"
#include "support/SheetLetters.h"
#include "support/TempDir.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;
using test::WriteAll;

struct TRun {
  int Code = 0;
  std::string Err;
};

// Runs the tool (csv2xls or xls2csv) in Dir.
TRun Tool(const TempDir& dir, const std::string& tool, const std::string& args) {
  const std::string command = "cd '" + dir.Path() + "' && '" + KX_BINARY_DIR + "/bin/" + tool + "' " +
                              args + " > out.log 2> err.log";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadAll(dir / "err.log")};
}

TEST(XlsTools, FailuresSayWhyInOneLineNamingTheFile) {
  TempDir dir;
  WriteAll(dir / "in.csv", "Item,Price\r\nPen,42\r\n");
  WriteAll(dir / "ro.xls", "the user's file");
  ::chmod((dir / "ro.xls").c_str(), 0444);
  ForceDirectories(dir / "folder.xls");
  WriteAll(dir / "text.xls", "this is no workbook");
  WriteAll(dir / "binary.csv", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0", 10));
  const struct {
    std::string Tool, Args;
    int Code;
    std::string Reason;
  } cases[] = {
      // A workbook under another name is refused before anything is read.
      {"csv2xls", "out.txt in.csv", 2, "cannot write out.txt: the output is an XLS workbook, named .xls"},
      {"csv2xls", "ro.xls in.csv", 1, "Cannot create file \"ro.xls\". The file is read-only."},
      {"csv2xls", "folder.xls in.csv", 1, "Cannot write file \"folder.xls\". Is a directory"},
      {"csv2xls", "out.xls missing.csv", 1, "Cannot open file \"missing.csv\". No such file or directory"},
      {"csv2xls", "out.xls folder.xls", 1, "Cannot open file \"folder.xls\". Is a directory"},
      {"csv2xls", "out.xls binary.csv", 1, "binary.csv is not a CSV file in UTF-8"},
      {"xls2csv", "missing.xls csv", 1, "Cannot open file \"missing.xls\". No such file or directory"},
      {"xls2csv", "folder.xls csv", 1, "Cannot open file \"folder.xls\". Is a directory"},
      {"xls2csv", "text.xls csv", 1, "\"text.xls\" is not an XLS workbook: the file is too short"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.Tool + " " + k.Args);
    const TRun r = Tool(dir, k.Tool, k.Args);
    EXPECT_EQ(r.Code, k.Code);
    EXPECT_EQ(r.Err.rfind(k.Tool + ": " + k.Reason, 0), 0u) << r.Err;
    EXPECT_EQ(r.Err.find('\n'), r.Err.size() - 1) << "one line: " << r.Err;
  }
  EXPECT_EQ(ReadAll(dir / "ro.xls"), "the user's file");
  EXPECT_FALSE(FileExists(dir / "out.txt"));
  EXPECT_FALSE(FileExists(dir / "out.xls"));
  EXPECT_TRUE(DirectoryExists(dir / "folder.xls"));
}

TEST(XlsTools, ATextLongerThanACellHoldsIsCutAndItsCellNamed) {
  TempDir dir;
  WriteAll(dir / "long.csv", "a,b\r\nc," + std::string(40000, 'x') + "\r\n");
  const TRun r = Tool(dir, "csv2xls", "out.xls long.csv");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err,
            "csv2xls: out.xls: 1 cell holds more than 32767 characters, the most an XLS cell holds; "
            "only the first 32767 were written: long!B2\n");
  ASSERT_EQ(Tool(dir, "xls2csv", "out.xls csv").Code, 0);
  EXPECT_EQ(ReadAll(dir / "csv/0.csv"), "a,b\r\nc," + std::string(32767, 'x') + "\r\n");
}

// A field past column IV or row 65,536 has no cell in a sheet: it is left out and named, and the
// file is written with the others.
TEST(XlsTools, AFieldPastTheLastColumnOrRowOfASheetIsLeftOutAndNamed) {
  TempDir dir;
  WriteAll(dir / "wide.csv", "a" + std::string(256, ',') + "past, \r\n" + std::string(65535, '\n') + "below\n");
  const TRun r = Tool(dir, "csv2xls", "out.xls wide.csv");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err,
            "csv2xls: out.xls: 2 fields lie past the 256 columns and 65536 rows a sheet holds, left out: "
            "wide.csv row 1 field 257, wide.csv row 65537 field 1\n");
  ASSERT_EQ(Tool(dir, "xls2csv", "out.xls csv").Code, 0);
  EXPECT_EQ(ReadAll(dir / "csv/0.csv"), "a\r\n");
}

// A workbook our tools wrote, one cell record damaged and another naming a string beyond the
// table: xls2csv writes the rest and names both cells in one line, as docconv's import does in
// the window's words; the sound workbook gives no line.
TEST(XlsTools, CellsADamagedWorkbookLeftOutAreNamed) {
  TempDir dir;
  WriteAll(dir / "in.csv", "a,b\r\nc,d\r\n");
  ASSERT_EQ(Tool(dir, "csv2xls", "sound.xls in.csv").Code, 0);
  std::string bytes = ReadAll(dir / "sound.xls");
  ASSERT_TRUE(test::DamageTextCell(bytes, 1, 0, false));
  ASSERT_TRUE(test::DamageTextCell(bytes, 0, 1, true));
  WriteAll(dir / "damaged.xls", bytes);
  TRun r = Tool(dir, "xls2csv", "damaged.xls csv");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err,
            "xls2csv: damaged.xls: 1 damaged record was not read: in!B1; 1 cell names a string the file's "
            "string table does not hold and was not read: in!A2\n");
  EXPECT_EQ(ReadAll(dir / "csv/0.csv"), "a,\r\n,d\r\n");
  r = Tool(dir, "docconv", "damaged.xls out.txt");
  EXPECT_EQ(r.Code, 0);
  EXPECT_EQ(r.Err,
            "docconv: damaged.xls: 工作表中有 1 个损坏的记录没有读入: in!B1; 1 个单元格的文字不在文件的字符串表中, "
            "没有读入: in!A2\n");
  for (const char* tool : {"xls2csv", "docconv"}) {
    r = Tool(dir, tool, std::string("sound.xls ") + (tool[0] == 'x' ? "sound" : "sound.txt"));
    EXPECT_EQ(r.Code, 0) << tool;
    EXPECT_EQ(r.Err, "") << tool;
  }
}

// csv2xls writes an error text and a truth value as an error and a truth value, which the
// formulas read so (ISNA of the error is TRUE) and LibreOffice reads so.
TEST(XlsTools, ErrorsAndTruthValuesOfACsvAreErrorsAndTruthValues) {
  TempDir dir;
  WriteAll(dir / "in.csv", "#N/A,TRUE,=ISNA(A1),=AND(B1)\r\n");
  ASSERT_EQ(Tool(dir, "csv2xls", "kinds.xls in.csv").Code, 0);
  ASSERT_EQ(Tool(dir, "xls2csv", "--values kinds.xls csv").Code, 0);
  EXPECT_EQ(ReadAll(dir / "csv/0.csv"), "#N/A,TRUE,TRUE,TRUE\r\n");
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,true,false,false' "
                                 "--outdir lo kinds.xls"));
  // LibreOffice shows a truth value of an XLS file as 1.
  EXPECT_EQ(ReadAll(dir / "lo/kinds.csv"), "#N/A,1,1,1\n");
}

// xlsresults compares the results of a book that counts its dates from 1904 in the 1900 system
// our reader moves its dates to, and the text results of an older BIFF5 book in its code page:
// neither differs from ours.
TEST(XlsTools, XlsresultsReadsDatesOf1904BooksAndTextsOfOlderBooksAsOurReaderDoes) {
  TempDir dir;
  test::Biff b;
  b.Bof(5).Add(0x22, {1, 0}).Styles().BoundSheet("S", 0, 0).Eof();  // DATE1904
  b.Bof(0x10, 0).Add(0x200, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0});
  // =DATE(2013,6,9) under the date format of XF 16, cached as its serial of the 1904 system.
  std::vector<Byte> formula = test::Biff::Cell(0, 0, 16);
  const double serial = 41434 - 1462;
  const Byte* raw = reinterpret_cast<const Byte*>(&serial);
  formula.insert(formula.end(), raw, raw + 8);
  for (Byte v : {0, 0, 0, 0, 0, 0, 12, 0, 0x1E, 0xDD, 0x07, 0x1E, 6, 0, 0x1E, 9, 0, 0x41, 0x41, 0}) formula.push_back(v);
  const std::vector<Byte> days = b.Add(0x06, formula).Eof().Bytes();
  const std::vector<Byte> older = test::Biff5BookInCodePage936();
  WriteAll(dir / "1904.xls", TCompoundFileWriter::Build("Workbook", std::string(days.begin(), days.end())));
  WriteAll(dir / "older.xls", TCompoundFileWriter::Build("Book", std::string(older.begin(), older.end())));
  ASSERT_EQ(Tool(dir, "xlsresults", "1904.xls older.xls").Code, 0);
  EXPECT_EQ(ReadAll(dir / "out.log"),
            "1904.xls read formulas=1 equal=1 kept=0 differ=0\n"
            "older.xls read formulas=1 equal=0 kept=1 differ=0\n");
}

// Letters of every script, code page 936 or not ("¥500" of a price list, "Straße", "김철수"), go
// through both tools as they stand, and LibreOffice reads our workbook with the same letters;
// a sheet LibreOffice wrote comes out of xls2csv with them too.
TEST(XlsTools, EveryLetterGoesThroughBothToolsAsItStands) {
  TempDir dir;
  const std::string csv = test::LettersCsv();
  WriteAll(dir / "letters.csv", csv);
  ASSERT_EQ(Tool(dir, "csv2xls", "ours.xls letters.csv").Code, 0);
  ASSERT_EQ(Tool(dir, "xls2csv", "ours.xls csv").Code, 0);
  EXPECT_EQ(ReadAll(dir / "csv/0.csv"), csv);
  ASSERT_EQ(Tool(dir, "xls2csv", "--values ours.xls values").Code, 0);
  EXPECT_EQ(ReadAll(dir / "values/0.csv"), csv);
  if (!test::SofficeAvailable()) GTEST_SKIP() << "soffice is not installed";
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir lo ours.xls"));
  EXPECT_EQ(ReadAll(dir / "lo/ours.csv"), StringReplace(csv, "\r\n", "\n"));
  WriteAll(dir / "theirs.fods", test::LettersFods());
  ASSERT_TRUE(test::Soffice(dir, "--convert-to 'xls:MS Excel 97' --outdir lo theirs.fods"));
  ASSERT_EQ(Tool(dir, "xls2csv", "lo/theirs.xls theirs").Code, 0);
  EXPECT_EQ(ReadAll(dir / "theirs/0.csv"), csv);
}

}  // namespace
}  // namespace kx
