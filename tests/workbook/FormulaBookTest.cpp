#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

#include "platform/rtl/CodePage.h"
#include "workbook/Book.h"
#include "workbook/FormulaBook.h"
#include "workbook/NumberFormats.h"

using namespace kx;

namespace {

struct TBookFixture {
  TBookFixture() : Book(TRegionalSettings::Chinese()) {
    Formulas = TBookFormulas::Install(Book);
    Sheet1 = Book.AddPage("Sheet1");
    Sheet2 = Book.AddPage("Sheet2");
  }
  std::string Shown(TKxBook* sheet, Integer col, Integer row) {
    TCellRec rec;
    sheet->Storage().GetCell(col, row, rec);
    if (rec.Kind != ckFormula) return rec.Text;
    return Formulas->Engine().GetDisplayText(rec.Value.AsFormula(), false);
  }
  TKxCustomBook Book;
  TBookFormulas* Formulas;
  TKxBook* Sheet1;
  TKxBook* Sheet2;
};

}  // namespace

TEST(FormulaBook, CellsCompileEvaluateAndFollowInsertedColumns) {
  TBookFixture f;
  TDataSave& s = f.Sheet1->Storage();
  f.Book.BeginUpdate();
  s.SetCellTextParsed(0, 0, "=sum( b1:c1 )*2");
  s.SetCellTextParsed(1, 0, "1.5");
  s.SetCellTextParsed(2, 0, "=Sheet2!A1");
  f.Sheet2->Storage().SetCellTextParsed(0, 0, "4");
  s.SetCellTextParsed(3, 0, "=FOO(1)");
  f.Book.EndUpdate();
  EXPECT_EQ(s.GetCellText(0, 0), "=SUM(B1:C1)*2");
  EXPECT_EQ(f.Shown(f.Sheet1, 0, 0), "11");
  TCellRec rec;
  s.GetCell(3, 0, rec);
  EXPECT_EQ(rec.Kind, ckText);
  EXPECT_EQ(f.Formulas->RecordCount(), 2);

  f.Sheet1->InsertCells(Rect(1, 0, 1, 0), skColumns);
  EXPECT_EQ(s.GetCellText(0, 0), "=SUM(C1:D1)*2");
  EXPECT_EQ(s.GetCellText(3, 0), "=Sheet2!A1");
  f.Book.Recalculate();
  EXPECT_EQ(f.Shown(f.Sheet1, 0, 0), "11");

  f.Sheet1->DeleteCells(Rect(3, 0, 3, 0), skColumns);  // the cell holding =Sheet2!A1
  f.Book.Recalculate();
  EXPECT_EQ(s.GetCellText(0, 0), "=SUM(C1:C1)*2");
  EXPECT_EQ(f.Shown(f.Sheet1, 0, 0), "3");
  EXPECT_EQ(f.Formulas->RecordCount(), 1);

  s.SetCellTextParsed(0, 0, "plain");
  EXPECT_EQ(f.Formulas->RecordCount(), 0);
  s.SetCellTextParsed(5, 5, "=A1");
  f.Book.ClearPages();
  EXPECT_EQ(f.Formulas->RecordCount(), 0);
}

// Texts the GBK code page lacks, beyond the BMP too, go through formulas whole: constants, cell
// references (a text cell and a text-format cell, on a sheet of such a name), the text functions
// that count and cut them (a character beyond the BMP is two units, as in the file's UTF-16, and
// is never cut in half), concatenation and comparison; the stored formula text keeps them.
TEST(FormulaBook, LettersOfEveryScriptGoThroughFormulasWhole) {
  TBookFixture f;
  TKxBook* letters = f.Book.AddPage("Łódź 김");
  TDataSave& s = f.Sheet1->Storage();
  f.Book.BeginUpdate();
  s.SetCellTextParsed(0, 0, "😀Ä김");
  {
    auto cell = f.Sheet1->GetCellObject(0, 1);
    cell->Style().SetFormat(fmtText);
    cell->SetText("Łódź 12");
  }
  letters->Storage().SetCellTextParsed(0, 0, "São 𠀋");
  const struct {
    const char* Formula;
    const char* Shown;
  } cases[] = {
      {"=LEN(\"😀Ä\")", "3"},
      {"=LEN(A1)", "4"},
      {"=LEFT(A1,2)", "😀"},
      {"=LEFT(A1,1)", ""},
      {"=MID(A1,3,2)", "Ä김"},
      {"=RIGHT(A1,1)", "김"},
      {"=A1&\"-\"&A2", "😀Ä김-Łódź 12"},
      {"=CONCATENATE(\"Ł\",A1)", "Ł😀Ä김"},
      {"='Łódź 김'!A1", "São 𠀋"},
      {"=LEN('Łódź 김'!A1)", "6"},
      {"=LOWER(\"ÄBC Ł\")", "äbc ł"},
      {"=UPPER(A2)", "ŁÓDŹ 12"},
      {"=IF(A1=\"😀ä김\",\"equal\",\"apart\")", "equal"},
      {"=TRIM(\"  𠀋  Ł \")", "𠀋 Ł"},
      {"=ISTEXT('Łódź 김'!A1)", "TRUE"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) s.SetCellTextParsed(2, Integer(i), cases[i].Formula);
  f.Book.EndUpdate();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Formula);
    EXPECT_EQ(s.GetCellText(2, Integer(i)), cases[i].Formula);
    EXPECT_EQ(f.Shown(f.Sheet1, 2, Integer(i)), cases[i].Shown);
  }
}

// A range where one value is asked for gives the cell of the formula's own row (a column of
// cells) or column (a row of cells), on another sheet as on its own; a formula outside the
// range's rows or columns gets #VALUE!. Functions over ranges take the whole range.
TEST(FormulaBook, ARangeInASingleValuePlaceTakesTheCellOfTheFormulasRowOnAnySheet) {
  TBookFixture f;
  TKxBook* data = f.Book.AddPage("数据");
  TDataSave& d = data->Storage();
  TDataSave& s = f.Sheet1->Storage();
  f.Book.BeginUpdate();
  for (Integer row = 0; row < 5; ++row) d.SetCellTextParsed(2, row, std::to_string(60 * (row + 1)));
  d.SetCellTextParsed(4, 2, "7");
  s.SetCellTextParsed(1, 1, "=数据!C1:C5");
  s.SetCellTextParsed(2, 2, "=数据!C1:C5*2");
  s.SetCellTextParsed(4, 3, "=数据!A3:F3");
  s.SetCellTextParsed(1, 6, "=数据!C1:C5");
  s.SetCellTextParsed(1, 7, "=SUM(数据!C1:C5)");
  s.SetCellTextParsed(3, 1, "=C1:C5&\"|\"");
  s.SetCellTextParsed(2, 0, "x");
  s.SetCellTextParsed(2, 1, "y");
  f.Book.EndUpdate();
  EXPECT_EQ(f.Shown(f.Sheet1, 1, 1), "120");
  EXPECT_EQ(f.Shown(f.Sheet1, 2, 2), "360");
  EXPECT_EQ(f.Shown(f.Sheet1, 4, 3), "7");
  EXPECT_EQ(f.Shown(f.Sheet1, 1, 6), "#VALUE!");
  EXPECT_EQ(f.Shown(f.Sheet1, 1, 7), "900");
  EXPECT_EQ(f.Shown(f.Sheet1, 3, 1), "y|");
}

// A timetable: each start is the one above plus some minutes (=B1+TIME(0,C1,0) down the column).
// Every result keeps the double its sum gives, as the file's cached results have it: cut to the
// 15 digits its text shows, the error grew down the column until a start fell below its whole
// minute and the clock showed a minute too early.
TEST(FormulaBook, AChainOfTimesKeepsEveryDigitOfItsSums) {
  TBookFixture f;
  TDataSave& s = f.Sheet1->Storage();
  const int minutes[] = {0, 0, 3, 15, 4, 3, 3, 1, 1, 1, 5, 30, 2, 15, 1, 0, 3, 1, 1, 1, 3, 2, 2, 4, 1, 2, 1, 1, 9, 3};
  const int rows = 300;
  double expected = 39066.668055555558;  // 15/12/2006 16:02
  f.Book.BeginUpdate();
  s.SetCellNumber(1, 0, expected);
  for (int r = 0; r < rows; ++r) {
    const int m = minutes[r % std::size(minutes)];
    s.SetCellTextParsed(2, r, std::to_string(m));
    s.SetCellTextParsed(1, r + 1, "=B" + std::to_string(r + 1) + "+TIME(0,C" + std::to_string(r + 1) + ",0)");
    expected += std::fmod(m * 60.0, 86400.0) / 86400.0;
  }
  f.Sheet1->GetCellObject(1, rows)->Style().SetFormat(20);  // h:mm
  f.Book.EndUpdate();
  TCellRec rec;
  s.GetCell(1, rows, rec);
  ASSERT_EQ(rec.Kind, ckFormula);
  const TFormulaRec* last = rec.Value.AsFormula();
  ASSERT_TRUE(last && last->HasResult);
  EXPECT_EQ(last->Result.Number, expected);
  // 16:02 and 1,180 minutes in all: the next day's 11:42.
  Integer color = -1;
  bool number = false;
  EXPECT_EQ(f.Sheet1->ShownText(1, rows, color, number), "11:42");
}

// A text typed into a cell is a number to the sheet's view exactly when it is one to the
// formulas (and to the file): the view shows it in the cell's format and ISNUMBER says TRUE.
// "042", "1e5", a digit code and digits after a blank are texts to both and show as typed. A
// truth value goes through a code's text section as a text does.
TEST(FormulaBook, AFormulasValueShowsAsAStoredOneDoes) {
  TBookFixture f;
  const Word bracketed = FormatIdOfFileFormat("#,##0.00;-#,##0.00;0.00;\"[\"@\"]\"", 170);
  const Word hidden = FormatIdOfFileFormat(";;;", 170);
  // Shown text, and whether the sheet aligns it as a number.
  const struct {
    const char* Text;
    Word Format;
    const char* Shown;
    bool Number;
  } cases[] = {
      {"TRUE", bracketed, "[TRUE]", false},  // stored
      {"=1=1", bracketed, "[TRUE]", false},
      {"=A1", bracketed, "[TRUE]", false},
      {"=\"ab\"&\"c\"", bracketed, "[abc]", false},
      {"=1+1", bracketed, "2.00", true},
      {"=-1234.5", bracketed, "-1,234.50", true},
      {"=1=2", hidden, "", false},
      {"=\"x\"", hidden, "", false},
      {"=1=2", fmtGeneral, "FALSE", false},
      {"=\"12\"", fmtGeneral, "12", false},
      {"=6*2", fmtGeneral, "12", true},
  };
  f.Book.BeginUpdate();
  for (size_t r = 0; r < std::size(cases); ++r) {
    auto cell = f.Sheet1->GetCellObject(0, Integer(r));
    cell->Style().SetFormat(cases[r].Format == fmtGeneral ? 0 : cases[r].Format - 15);  // a file's format
    cell->SetText(cases[r].Text);
  }
  f.Book.EndUpdate();
  for (size_t r = 0; r < std::size(cases); ++r) {
    Integer color = -1;
    bool number = !cases[r].Number;
    EXPECT_EQ(f.Sheet1->ShownText(0, Integer(r), color, number), cases[r].Shown) << cases[r].Text;
    EXPECT_EQ(number, cases[r].Number) << cases[r].Text;
  }
}

TEST(FormulaBook, TheViewAndTheFormulasTakeATypedTextAlike) {
  TBookFixture f;
  const Word grouped = FormatIdOfFileFormat("#,##0.00_ ", 170);
  const Word bracketed = FormatIdOfFileFormat("#,##0.00;-#,##0.00;0.00;\"[\"@\"]\"", 170);
  const Word textOnly = FormatIdOfFileFormat("@\" 先生\"", 170);
  const Word oneDecimal = FormatIdOfFileFormat("0.0", 170);
  const Word inBrackets = FormatIdOfFileFormat("#,##0.00;(#,##0.00)", 170);
  const struct {
    const char* Text;
    Word Format;
    const char* Shown;
    bool Number;
  } cases[] = {
      {"42", fmtGeneral, "42", true},
      {"3.50", fmtGeneral, "3.5", true},
      {"-7", fmtGeneral, "-7", true},
      {"042", fmtGeneral, "042", false},
      {"1e5", fmtGeneral, "1e5", false},
      {"12345678901", fmtGeneral, "12345678901", false},
      {" 12", fmtGeneral, " 12", false},
      {"1234.5", grouped, "1,234.50 ", true},
      {"1e5", grouped, "1e5", false},
      {"abc", bracketed, "[abc]", false},
      {"TRUE", bracketed, "[TRUE]", false},
      // A code with number sections takes a typed number as a number, whatever its text
      // section; a code of a text section alone takes it as a text.
      {"12", bracketed, "12.00", true},
      {"-1234.5", bracketed, "-1,234.50", true},
      {"042", bracketed, "[042]", false},
      {"12", textOnly, "12 先生", false},
      // Under a date or a percent format too, and the editor takes such a text as typed.
      {"042", fmtShortDate, "042", false},
      {"0.50", fmtPercent, "0.50", false},
      {"0.5", fmtPercent, "50%", true},
      // Decimals ending in 0: a number where the format shows them.
      {"12.50", grouped, "12.50 ", true},
      {"1,234.50", grouped, "1,234.50 ", true},
      {"12.50", bracketed, "12.50", true},
      {"12.50", oneDecimal, "12.50", false},
      {"-12.50", inBrackets, "(12.50)", true},
      {"-12.50", oneDecimal, "-12.50", false},
  };
  f.Book.BeginUpdate();
  for (size_t r = 0; r < std::size(cases); ++r) {
    auto cell = f.Sheet1->GetCellObject(0, Integer(r));
    const Word format = cases[r].Format;
    cell->Style().SetFormat(format <= 22 ? format : format - 15);  // a file's format
    cell->SetText(cases[r].Text);
    f.Sheet1->Storage().SetCellTextParsed(1, Integer(r), "=ISNUMBER(A" + std::to_string(r + 1) + ")");
  }
  f.Book.EndUpdate();
  for (size_t r = 0; r < std::size(cases); ++r) {
    Integer color = -1;
    bool number = !cases[r].Number;
    EXPECT_EQ(f.Sheet1->ShownText(0, Integer(r), color, number), cases[r].Shown) << cases[r].Text;
    EXPECT_EQ(number, cases[r].Number) << cases[r].Text;
    EXPECT_EQ(f.Shown(f.Sheet1, 1, Integer(r)), cases[r].Number ? "TRUE" : "FALSE") << cases[r].Text;
    if (!cases[r].Number) { EXPECT_EQ(f.Sheet1->Storage().GetCellText(0, Integer(r)), cases[r].Text); }
  }
}
