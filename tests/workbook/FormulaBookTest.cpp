#include <gtest/gtest.h>

#include "platform/rtl/CodePage.h"
#include "workbook/Book.h"
#include "workbook/FormulaBook.h"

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
