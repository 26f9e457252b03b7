// The XLS facade: sheets, sizes, the cell and font accessors, colours, merged ranges read from
// files, and failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/TempDir.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "workbook/ExcelRW.h"
#include "workbook/NumberFormats.h"
#include "workbook/XlsReader.h"
#include "workbook/XlsWriter.h"

namespace kx {
namespace {

using test::ReadAll;
using test::TempDir;

struct Facade {
  Facade() {
    rw.OnMessage = [this](const std::string& m) { Messages.push_back(m); };
  }
  TExcelRW rw;
  std::vector<std::string> Messages;
};

TEST(ExcelRW, SheetsAndSizes) {
  Facade f;
  EXPECT_EQ(f.rw.GetSheetCount(), 0);
  EXPECT_TRUE(f.rw.AddSheet(""));
  EXPECT_EQ(f.rw.Book().GetPage(0)->Name(), "Sheet1");
  EXPECT_FALSE(f.rw.AddSheet("Sheet1"));
  EXPECT_EQ(f.Messages.back(), "A sheet named Sheet1 already exists");
  EXPECT_EQ(f.rw.GetSheetCount(), 1);
  EXPECT_EQ(f.rw.GetColWidth(4), 95);
  EXPECT_EQ(f.rw.GetRowHeight(4), 20);
  f.rw.Book().GetPage(0)->ColHeader().SetVisible(2, false);
  EXPECT_EQ(f.rw.GetColWidth(2), 10);
  f.rw.GetCell(300, 2).SetText("far");
  EXPECT_EQ(f.rw.GetColCount(0), 256);
  EXPECT_EQ(f.rw.GetRowCount(0), 3);
}

// A cell on the last row of a file costs its own slots only, not a slot for every row above it.
TEST(ExcelRW, FarRowsHoldMemoryForTheCellsPresentOnly) {
  TempDir dir;
  const std::string file = dir.Path() + "/far.xls";
  {
    Facade f;
    f.rw.AddSheet("S");
    f.rw.GetCell(0, 0).SetText("top");
    f.rw.GetCell(3, 65535).SetText("last row");
    f.rw.GetCell(200, 60000).SetText("far");
    f.rw.SaveToFile(file);
  }
  Facade f;
  f.rw.OpenFile(file);
  ASSERT_EQ(f.rw.GetSheetCount(), 1);
  EXPECT_EQ(f.rw.GetRowCount(0), 65536);
  EXPECT_EQ(f.rw.GetCell(3, 65535).GetText(), "last row");
  EXPECT_EQ(f.rw.GetCell(200, 60000).GetText(), "far");
  EXPECT_EQ(f.rw.GetCell(3, 65534).GetText(), "");
  const TDataSave& st = f.rw.Book().GetPage(0)->Storage();
  EXPECT_EQ(st.UsedRows(), 65536);
  EXPECT_LE(st.AllocatedSlots(), 3 * TRowSlots::BlockRows);
}

TEST(ExcelRW, TextsAreStoredAsTypedAndFormulasCompile) {
  Facade f;
  f.rw.AddSheet("S");
  TCellObject& c = f.rw.GetCell(0, 0);
  c.SetText("12");
  EXPECT_EQ(c.GetText(), "12");
  EXPECT_EQ(f.rw.Book().GetPage(0)->GetCellObject(0, 0)->Style().FormatId(), fmtText);
  f.rw.GetCell(1, 0).SetText("=1+2");
  EXPECT_EQ(f.rw.GetCell(1, 0).GetText(), "=1+2");
  TCellRec rec;
  f.rw.Book().GetPage(0)->Storage().GetCell(1, 0, rec);
  EXPECT_EQ(rec.Kind, ckFormula);
  // On a text cell a formula stays the text typed.
  f.rw.GetCell(0, 0).SetText("=1+2");
  f.rw.Book().GetPage(0)->Storage().GetCell(0, 0, rec);
  EXPECT_EQ(rec.Kind, ckText);
}

// A colour maps to the first palette entry that is the same colour, any other to the nearest
// entry (a fill that comes to black is white).
TEST(ExcelRW, ColoursMapToTheSamePaletteEntry) {
  Facade f;
  f.rw.AddSheet("S");
  struct {
    TColor Color;
    Word Index;
  } cases[] = {{0x000000, 0}, {0x0000FF, 2}, {0x0101FE, 2}, {0xFFFFFF, 1}, {int(0xFF000005), 1},
               {0x00FF00, 3}, {0x0F0F0F, 0}, {0x808080, 15}, {0xC8E6C8, 34}, {0x7F7F80, 15}};
  for (const auto& k : cases) EXPECT_EQ(f.rw.ColorToPaletteIndex(k.Color), k.Index) << k.Color;
  TCellObject& c = f.rw.GetCell(0, 0);
  const struct {
    TColor Color;
    Word Index;
  } fills[] = {{0x0000FF, 2}, {0x000000, 1}, {0x0F0F0F, 1}, {0x00FF00, 3}, {0x0101FE, 2}, {0x808080, 15}, {clNone, 1}};
  for (const auto& k : fills) {
    c.SetFillColor(k.Color);
    EXPECT_EQ(f.rw.Book().GetPage(0)->GetCellObject(0, 0)->Style().Brush().GetBC(), k.Index)
        << k.Color;
  }
  c.Font().SetColor(0x0000FF);
  EXPECT_EQ(c.Font().GetColor(), 0x0000FF);
  c.Font().SetColor(0x0101FE);
  EXPECT_EQ(c.Font().GetColor(), 0x0000FF);
  c.Font().SetColor(0x0F0F0F);
  EXPECT_EQ(c.Font().GetColor(), 0x000000);
  c.Font().SetBold(true);
  c.Font().SetItalic(true);
  c.Font().SetBold(false);
  EXPECT_FALSE(c.Font().GetBold());
  EXPECT_TRUE(c.Font().GetItalic());
  EXPECT_EQ(f.rw.PaletteIndexToColor(56), 0);
}

// A facade export with two sheets, read back through a second facade.
TEST(ExcelRW, SavedWorkbookReadsBack) {
  TempDir dir;
  const std::string file = dir / "book.xls";
  {
    Facade f;
    f.rw.AddSheet("First");
    f.rw.SetColWidths(0, 0, 120);
    f.rw.SetRowHeights(1, 1, 30);
    f.rw.AddSheet("Second");
    f.rw.SetColWidths(2, 2, 60);
    TCellObject& c = f.rw.GetCell(1, 1);
    c.MergeTo(3, 2);
    c.SetText("merged");
    c.SetFillColor(0x00FFFF);  // yellow
    c.SetWordBreak(true);
    c.SetLeftBorderStyle(yThin);
    c.Font().SetName("Arial");
    c.Font().SetSize(14);
    c.Font().SetBold(true);
    c.Font().SetColor(0x0000FF);
    c.SetHorzAlign(haCENTER);
    c.SetVertAlign(vaTOP);
    f.rw.GetCell(0, 0).SetText("007");
    f.rw.SaveToFile(file);
    EXPECT_TRUE(f.Messages.empty());
  }
  Facade g;
  g.rw.OpenFile(file);
  ASSERT_EQ(g.rw.GetSheetCount(), 2);
  EXPECT_EQ(g.rw.GetColWidth(0), 130);
  EXPECT_EQ(g.rw.GetRowHeight(1), 30);
  g.rw.SetActiveSheet(1);
  EXPECT_EQ(g.rw.GetColWidth(2), 70);
  EXPECT_EQ(g.rw.GetColWidth(0), 95);
  TCellObject& c = g.rw.GetCell(1, 1);
  EXPECT_EQ(c.GetText(), "merged");
  EXPECT_EQ(c.GetMergeLastCol(), 3);
  EXPECT_EQ(c.GetMergeLastRow(), 2);
  EXPECT_EQ(c.GetLeftBorderStyle(), yThin);
  EXPECT_EQ(c.GetHorzAlign(), haCENTER);
  EXPECT_EQ(c.GetVertAlign(), vaTOP);
  EXPECT_EQ(c.Font().GetName(), "Arial");
  EXPECT_EQ(c.Font().GetSize(), 14);
  EXPECT_TRUE(c.Font().GetBold());
  EXPECT_EQ(c.Font().GetColor(), 0x0000FF);
  EXPECT_EQ(g.rw.Book().GetPage(1)->GetCellObject(1, 1)->Style().Brush().GetBC(), 5);
  TCellObject& other = g.rw.GetCell(2, 1);
  EXPECT_EQ(other.GetMergeLastCol(), 2);
  EXPECT_EQ(other.GetMergeLastRow(), 1);
  EXPECT_EQ(g.rw.GetCell(0, 0).GetText(), "007");
  // The ranges belong to the sheet they were read on.
  g.rw.SetActiveSheet(0);
  EXPECT_EQ(g.rw.GetCell(1, 1).GetMergeLastCol(), 1);
}

// Letters that code page 936 lacks keep through our XLS: in a sheet's name, in short texts
// (LABEL records) and long ones (shared strings), in a formula's string, its text and its
// result, and in a font's name; a second trip writes the same bytes.
TEST(ExcelRW, EveryLetterKeepsThroughOurXls) {
  TempDir dir;
  const std::string name = "Łódź 김", text = "Straße ¥500 𠀋", longer = std::string(300, 'x') + "São Paulo 𪚥";
  {
    Facade f;
    f.rw.AddSheet(name);
    f.rw.GetCell(0, 0).SetText(text);
    f.rw.GetCell(1, 0).SetText(longer);
    f.rw.GetCell(2, 0).SetText("=\"김철수 \"&A1");
    f.rw.GetCell(0, 0).Font().SetName("맑은 고딕");
    f.rw.GetCell(1, 0).Font().SetName("宋体");
    f.rw.SaveToFile(dir / "once.xls");
    EXPECT_TRUE(f.Messages.empty());
  }
  Facade g;
  g.rw.OpenFile(dir / "once.xls");
  ASSERT_EQ(g.rw.GetSheetCount(), 1);
  EXPECT_EQ(g.rw.Book().GetPage(0)->Name(), name);
  EXPECT_EQ(g.rw.GetCell(0, 0).GetText(), text);
  EXPECT_EQ(g.rw.GetCell(1, 0).GetText(), longer);
  EXPECT_EQ(g.rw.GetCell(2, 0).GetText(), "=\"김철수 \"&A1");
  EXPECT_EQ(g.rw.GetCell(0, 0).Font().GetName(), "맑은 고딕");
  EXPECT_EQ(g.rw.GetCell(1, 0).Font().GetName(), "宋体");
  Integer colour = -1;
  bool number = false;
  EXPECT_EQ(g.rw.Book().GetPage(0)->ShownText(2, 0, colour, number), "김철수 " + text);
  g.rw.SaveToFile(dir / "twice.xls");
  EXPECT_EQ(ReadAll(dir / "twice.xls"), ReadAll(dir / "once.xls"));
}

// An export's amounts and codes come back through the import as they were typed: a number as
// its format shows it (its decimals, never an exponent), a code as its text. A number under a
// grouped format of a file comes with its groups and decimals.
TEST(ExcelRW, ImportTakesNumbersAsTheirFormatShowsThem) {
  TempDir dir;
  const std::string typed[] = {"12000", "12000.00", "1234567.50", "123456789", "0.000001",
                               "-1.5", "13800138000", "110105710000000", "042", "1,234.50",
                               "-1,234", "-12345678901"};
  {
    Facade f;
    f.rw.AddSheet("S");
    Integer row = 0;
    for (const std::string& text : typed) f.rw.GetCell(0, row++).SetText(text);
    f.rw.Book().GetPage(0)->Storage().SetCellNumber(1, 0, 1234.5678);
    f.rw.Book().GetPage(0)->GetCellObject(1, 0)->Style().SetFormat(FixedFormatId(3, true) - 15);
    f.rw.Book().GetPage(0)->Storage().SetCellNumber(1, 1, 0.000001);
    f.rw.SaveToFile(dir / "amounts.xls");
  }
  Facade g;
  g.rw.OpenFile(dir / "amounts.xls");
  g.rw.SetActiveSheet(0);
  Integer row = 0;
  for (const std::string& text : typed) {
    EXPECT_EQ(g.rw.GetCell(0, row).GetText(), text);
    EXPECT_EQ(g.rw.GetCell(0, row++).GetLook().Text, text);
  }
  EXPECT_EQ(g.rw.GetCell(1, 0).GetText(), "1,234.568");
  // A number under General shows as General does.
  EXPECT_EQ(g.rw.GetCell(1, 1).GetText(), "1E-6");
}

TEST(ExcelRW, ImportUsesTheFilesPalette) {
  TempDir dir;
  const std::string file = dir / "palette.xls";
  {
    Facade f;
    f.rw.AddSheet("S");
    TKxPalette p = f.rw.Book().Palette();
    p[2] = 0x00102030;
    f.rw.Book().SetPalette(p);
    f.rw.GetCell(0, 0).SetText("x");
    f.rw.GetCell(0, 0).Font().SetColor(0x00102030);
    f.rw.SaveToFile(file);
  }
  Facade g;
  g.rw.OpenFile(file);
  EXPECT_EQ(g.rw.GetCell(0, 0).Font().GetColor(), 0x00102030);
}

// A file that cannot be read gives the book's "invalid file", and LastError the reason in one line
// naming the file: the system's (missing, a folder) or why it is no workbook.
TEST(ExcelRW, FilesThatCannotBeReadSayWhy) {
  TempDir dir;
  WriteFileAtomic(dir / "text.xls", "this is no workbook at all");
  WriteFileAtomic(dir / "biff3.xls", std::string("\x09\x02\x06\x00\x00\x00\x10\x00\x00\x00\x0A\x00\x00\x00", 14) +
                                         std::string(600, '\0'));
  ForceDirectories(dir / "folder.xls");
  const struct {
    std::string File;
    std::string Reason;
  } cases[] = {
      {dir / "missing.xls", "Cannot open file \"" + dir / "missing.xls" + "\". No such file or directory"},
      {dir / "folder.xls", "Cannot open file \"" + dir / "folder.xls" + "\". Is a directory"},
      {dir / "text.xls", "\"" + dir / "text.xls" + "\" is not an XLS workbook: the file is too short to be a compound file"},
      {dir / "biff3.xls", "\"" + dir / "biff3.xls" +
                              "\" is not an XLS workbook: it is an Excel 2.x to 4.0 worksheet (BIFF2 to BIFF4), which is not read"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.File);
    Facade f;
    f.rw.OpenFile(k.File);
    EXPECT_EQ(f.Messages, std::vector<std::string>{"invalid file"});
    EXPECT_EQ(f.rw.GetSheetCount(), 0);
    EXPECT_EQ(f.rw.LastError(), k.Reason);
  }
}

TEST(ExcelRW, FailuresLeaveNothingBehind) {
  TempDir dir;
  {
    Facade f;
    EXPECT_THROW(f.rw.SaveToFile(dir / "empty.xls"), EAbort);
    EXPECT_FALSE(FileExists(dir / "empty.xls"));
    EXPECT_EQ(f.Messages.size(), 1u);
  }
  // A save that cannot be written keeps what was there: the book's message, then the system's
  // reason on a line of its own, which LastError holds alone.
  WriteFileAtomic(dir / "ro.xls", "the user's file");
  ::chmod((dir / "ro.xls").c_str(), 0444);
  ForceDirectories(dir / "folder.xls");
  const struct {
    std::string File;
    std::string Reason;
  } cases[] = {
      {dir / "nofolder/x.xls", "No such file or directory"},
      {dir / "ro.xls", "Cannot create file \"" + dir / "ro.xls" + "\". The file is read-only."},
      {dir / "folder.xls", "Cannot write file \"" + dir / "folder.xls" + "\". Is a directory"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.File);
    Facade f;
    f.rw.AddSheet("S");
    f.rw.GetCell(0, 0).SetText("x");
    EXPECT_THROW(f.rw.SaveToFile(k.File), EAbort);
    ASSERT_EQ(f.Messages.size(), 1u);
    EXPECT_EQ(f.Messages[0], "Cannot creat file " + k.File + ", please close it first.\n" + f.rw.LastError());
    EXPECT_NE(f.rw.LastError().find(k.Reason), std::string::npos) << f.rw.LastError();
    EXPECT_EQ(f.rw.LastError().find('\n'), std::string::npos);
  }
  EXPECT_EQ(ReadAll(dir / "ro.xls"), "the user's file");
  EXPECT_TRUE(DirectoryExists(dir / "folder.xls"));
}

// A text longer than a cell of the format holds is cut, and the save names its cell; the file is
// written all the same.
TEST(ExcelRW, ASaveNamesTheCellsWhoseTextWasCut) {
  TempDir dir;
  Facade f;
  f.rw.AddSheet("S");
  f.rw.GetCell(1, 2).SetText(std::string(XlsMaxCellChars + 1, 'x'));
  f.rw.AddSheet("T");
  f.rw.GetCell(0, 0).SetText(std::string(50000, 'y'));
  f.rw.GetCell(0, 1).SetText("short");
  f.rw.SaveToFile(dir / "cut.xls");
  EXPECT_TRUE(f.Messages.empty());
  EXPECT_EQ(f.rw.CutCells(), (std::vector<std::string>{"S!B3", "T!A1"}));
  EXPECT_EQ(XlsCutCellsWarning(f.rw.CutCells()),
            "2 cells hold more than 32767 characters, the most an XLS cell holds; only the first "
            "32767 were written: S!B3, T!A1");
  Facade g;
  g.rw.OpenFile(dir / "cut.xls");
  g.rw.SetActiveSheet(1);
  EXPECT_EQ(g.rw.GetCell(0, 0).GetText(), std::string(XlsMaxCellChars, 'y'));
}

}  // namespace
}  // namespace kx
