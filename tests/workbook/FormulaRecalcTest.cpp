/*
 * Checks how the formula engine calculates cells and keeps their references right when names,
 * columns, rows or sheets change. Each test builds its own host, enters cells with Set, and
 * compares values through Shown, or formula source through Text and FormulaText. Coordinates are
 * zero-based in the order sheet, column, row, so (0, 1, 0) is B1 of the first sheet.
 * RecalculateAll comes between an edit and the check of values that depend on it, while the
 * reference text is checked directly after a shift. Formula entries are asserted because a refused
 * formula would leave the later expectations without their input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "FormulaTestHost.h"

using namespace kx;
using kx::test::TFormulaTestHost;

TEST(FormulaRecalc, ChainIsRightWhateverTheRecordOrder) {
  // A1 = A2+1, A2 = A3+1, ..., A5 = 1: records created in every order.
  std::vector<int> order(5);
  // next_permutation stops at the last ordering, so the start must be sorted for the loop to pass
  // through all 5! = 120 orders.
  std::iota(order.begin(), order.end(), 0);
  int permutations = 0;
  do {
    TFormulaTestHost h;
    for (int i : order) {
      // Row i holds cell A(i+1) and refers to the cell below it: i = 0 gives A1 "=A2+1", and i = 4
      // is the constant end of the chain.
      std::string f = i == 4 ? "=1" : "=A" + std::to_string(i + 2) + "+1";
      ASSERT_TRUE(h.Set(0, 0, i, f));
    }
    h.Engine.RecalculateAll();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(h.Shown(0, 0, i), std::to_string(5 - i)) << "row " << i;
    // Changing the end of the chain reaches its start in one recalculation.
    ASSERT_TRUE(h.Set(0, 0, 4, "=10"));
    h.Engine.RecalculateAll();
    EXPECT_EQ(h.Shown(0, 0, 0), "14");
    EXPECT_TRUE(h.Messages.empty());
    EXPECT_FALSE(h.Engine.CircularState());
    ++permutations;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(permutations, 120);
}

TEST(FormulaRecalc, RangesAndNamesAreDependencies) {
  TFormulaTestHost h;
  // The second argument is the sheet index and the rectangle runs left, top, right, bottom, so
  // Inputs is Sheet2!A1:A2.
  h.Engine.AddName("Inputs", 1, true, Rect(0, 0, 0, 1));
  ASSERT_TRUE(h.Set(0, 0, 0, "=SUM(Inputs)+SUM(B1:B2)"));
  // B1 reads B2, which reads another sheet: Sheet2!A1 = 3 gives B2 = 3 and B1 = 6, so B1 must wait
  // for a cell that lies after it.
  ASSERT_TRUE(h.Set(0, 1, 0, "=B2*2"));
  ASSERT_TRUE(h.Set(0, 1, 1, "=Sheet2!A1"));
  ASSERT_TRUE(h.Set(1, 0, 0, "=3"));
  h.Set(1, 0, 1, "4");
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Shown(0, 0, 0), "16");  // 3+4 + 6+3
}

TEST(FormulaRecalc, LongChainNeedsNoDeepRecursion) {
  TFormulaTestHost h;
  const int n = 3000;
  for (int i = 0; i < n - 1; ++i) ASSERT_TRUE(h.Set(0, 0, i, "=A" + std::to_string(i + 2) + "+1"));
  // The chain ends in a plain value, and each of the 2999 formulas above it adds 1, so A1 shows
  // 3000.
  h.Set(0, 0, n - 1, "1");
  // Asking for the first cell calculates the chain below it.
  EXPECT_EQ(h.Shown(0, 0, 0), std::to_string(n));
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Shown(0, 0, 0), std::to_string(n));
}

TEST(FormulaRecalc, CircularReferencesAreDetected) {
  TFormulaTestHost h;
  ASSERT_TRUE(h.Set(0, 0, 0, "=B1+1"));
  ASSERT_TRUE(h.Set(0, 1, 0, "=A1+1"));
  // C1 stands outside the cycle of A1 and B1, and has to keep its value when theirs become
  // invalid.
  ASSERT_TRUE(h.Set(0, 2, 0, "=5"));
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Messages.size(), 1u);
  EXPECT_TRUE(h.Engine.CircularState());
  // Every formula of the cycle has an invalid value, as the file's other readers give it.
  EXPECT_EQ(h.Shown(0, 0, 0), "#VALUE!");
  EXPECT_EQ(h.Shown(0, 1, 0), "#VALUE!");
  EXPECT_EQ(h.Shown(0, 2, 0), "5");
  // The next recalculation meets the cycle again but reports nothing new.
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Messages.size(), 1u);
  // A formula that refers to its own cell.
  TFormulaTestHost s;
  ASSERT_TRUE(s.Set(0, 0, 0, "=A1+1"));
  // B1 reads the self-referring A1 but A1 does not read B1, so B1 is no member of the cycle and
  // can still answer TRUE.
  ASSERT_TRUE(s.Set(0, 1, 0, "=ISERROR(A1)"));
  s.Engine.RecalculateAll();
  EXPECT_TRUE(s.Engine.CircularState());
  EXPECT_EQ(s.Messages.size(), 1u);
  EXPECT_EQ(s.Shown(0, 0, 0), "#VALUE!");
  EXPECT_EQ(s.Shown(0, 1, 0), "TRUE");
  // Again in the next recalculation.
  s.Engine.RecalculateAll();
  EXPECT_EQ(s.Shown(0, 0, 0), "#VALUE!");
  // A formula that could read a cell of a cycle but does not is no part of it.
  TFormulaTestHost c;
  // With C1 = 5 the IF takes its second argument and never needs B1, so A1 = 1 and B1 = 2. Setting
  // C1 to 0 selects B1 and closes the cycle.
  ASSERT_TRUE(c.Set(0, 0, 0, "=IF(C1>0,1,B1)"));
  ASSERT_TRUE(c.Set(0, 1, 0, "=A1+1"));
  c.Set(0, 2, 0, "5");
  c.Engine.RecalculateAll();
  EXPECT_EQ(c.Shown(0, 0, 0), "1");
  EXPECT_EQ(c.Shown(0, 1, 0), "2");
  EXPECT_FALSE(c.Engine.CircularState());
  EXPECT_TRUE(c.Messages.empty());
  c.Set(0, 2, 0, "0");
  c.Engine.RecalculateAll();
  EXPECT_EQ(c.Shown(0, 0, 0), "#VALUE!");
  EXPECT_EQ(c.Shown(0, 1, 0), "#VALUE!");
  EXPECT_TRUE(c.Engine.CircularState());
  // A long round: every formula of it has an invalid value, without deep recursion.
  TFormulaTestHost l;
  const int n = 20000;
  // The modulo closes the round: the last row, r = 19999, gives (20000 % 20000) + 1 = 1 and so
  // refers back to A1.
  for (int r = 0; r < n; ++r)
    ASSERT_TRUE(l.Set(0, 0, r, "=A" + std::to_string((r + 1) % n + 1) + "+1"));
  l.Engine.RecalculateAll();
  EXPECT_EQ(l.Shown(0, 0, 0), "#VALUE!");
  EXPECT_EQ(l.Shown(0, 0, n - 1), "#VALUE!");
  // Once the cycle is broken the state clears.
  ASSERT_TRUE(h.Set(0, 1, 0, "=1"));
  h.Engine.RecalculateAll();
  EXPECT_FALSE(h.Engine.CircularState());
  EXPECT_EQ(h.Shown(0, 0, 0), "2");
}

// An error passes on to the formulas that read its cell, unless they ask about it.
TEST(FormulaRecalc, ErrorResultsOfReferencedCells) {
  TFormulaTestHost h;
  h.Set(0, 0, 0, "0");
  // The branch not taken would divide by zero, and its error must not reach the result.
  ASSERT_TRUE(h.Set(0, 1, 0, "=IF(A1=0,0,1/A1)"));
  ASSERT_TRUE(h.Set(0, 2, 0, "=1/A1"));
  ASSERT_TRUE(h.Set(0, 3, 0, "=C1+1"));
  ASSERT_TRUE(h.Set(0, 4, 0, "=ISERROR(C1)"));
  ASSERT_TRUE(h.Set(0, 5, 0, "=IF(ISERROR(C1),\"bad\",C1)"));
  // Both tests are FALSE, because C1 holds an error and 1 is none, and their sum is 0.
  ASSERT_TRUE(h.Set(0, 6, 0, "=ISNUMBER(C1)+ISERROR(1)"));
  ASSERT_TRUE(h.Set(0, 7, 0, "=SUM(C1,1)"));
  // COUNT skips the error cell and counts only the literal 1, whereas SUM above passes the error
  // on.
  ASSERT_TRUE(h.Set(0, 8, 0, "=COUNT(C1,1)"));
  h.Set(0, 9, 0, "#N/A");  // an error cell of a file
  // Only #N/A satisfies ISNA: J1 adds 1 and the #DIV/0! of C1 adds 0.
  ASSERT_TRUE(h.Set(0, 10, 0, "=ISNA(J1)+ISNA(C1)"));
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Shown(0, 1, 0), "0");
  EXPECT_EQ(h.Shown(0, 2, 0), "#DIV/0!");
  EXPECT_EQ(h.Shown(0, 3, 0), "#DIV/0!");
  EXPECT_EQ(h.Shown(0, 4, 0), "TRUE");
  EXPECT_EQ(h.Shown(0, 5, 0), "bad");
  EXPECT_EQ(h.Shown(0, 6, 0), "0");
  EXPECT_EQ(h.Shown(0, 7, 0), "#DIV/0!");
  EXPECT_EQ(h.Shown(0, 8, 0), "1");
  EXPECT_EQ(h.Shown(0, 10, 0), "1");
  // State tells a failed formula from one whose value is zero: C1 and H1 end in errors and have 0,
  // B1 shows 0 and has 2.
  EXPECT_EQ(h.Rec(0, 2, 0)->State, 0);
  EXPECT_EQ(h.Rec(0, 1, 0)->State, 2);
  EXPECT_EQ(h.Rec(0, 7, 0)->State, 0);
}

TEST(FormulaRecalc, OtherValues) {
  TFormulaTestHost h;
  h.Set(0, 0, 0, "中文");
  h.Set(0, 0, 1, std::string(200, 'x'));
  h.Engine.AddName("Pair", 1, true, Rect(0, 0, 0, 1));
  h.Set(1, 0, 0, "2");
  h.Set(1, 0, 1, "3");
  // Some results worth tracing: unary minus binds tighter than the power, so -2^2 is 4.
  // ROUNDUP(2.1,-1) is 10 and INT rounds down to -4000000001, giving -3999999991, outside the
  // 32-bit range. COUNTBLANK covers 2 * 65536 = 131072 cells, less the two filled ones. In the
  // last case the texts add nothing to SUM and COUNTA finds 2.
  struct Case {
    const char* formula;
    const char* shown;
  } cases[] = {
      {"=LEN(A1)", "2"},
      {"=LEN(A2&A2)", "400"},
      {"=SUM(Pair)", "5"},
      {"=-2^2", "4"},
      {"=A1:A2 C1:C2", "#NULL!"},
      {"=DOLLAR(1234.567)", "￥1,234.57"},
      {"=DOLLAR(-0.5,0)", "￥-1"},
      {"=DOLLAR(1234.567,-2)", "￥1,200"},
      {"=DOLLAR(1E+20,2)", "￥100,000,000,000,000,000,000.00"},
      {"=FIXED(1234.567,2)&\"|\"&FIXED(0.5,0)", "1,234.57|1"},
      {"=ROUNDUP(2.1,-1)+INT(-4000000000.5)", "-3999999991"},
      {"=FACT(200)", "#NUM!"},
      {"=COUNTIF(A1:A2,\"中文\")", "1"},
      // Ranges as large as the grid are walked only where the sheet holds cells.
      {"=COUNTBLANK(A1:B65536)", "131070"},
      {"=SUM(A1:IV2)+COUNTA(A1:E65536)", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    // The formula sits in F6, outside every range in the table, so no case refers to itself or
    // counts its own cell.
    ASSERT_TRUE(h.Set(0, 5, 5, c.formula));
    EXPECT_EQ(h.Shown(0, 5, 5), c.shown);
  }
  TFormulaTestHost de(TRegionalSettings::German());
  // In this profile the comma is the decimal sign, so DOLLAR gets one argument, 1234.567, and uses
  // its default of two decimals.
  ASSERT_TRUE(de.Set(0, 0, 0, "=DOLLAR(1234,567)"));
  EXPECT_EQ(de.Shown(0, 0, 0), "1.234,57 €");
}

TEST(FormulaRecalc, DeletedNameReadsAsInvalidReference) {
  TFormulaTestHost h;
  h.Engine.AddName("One", 0, true, Rect(0, 0, 0, 0));
  h.Engine.AddName("Two", 0, true, Rect(1, 0, 1, 0));
  h.Set(0, 0, 0, "1");
  h.Set(0, 1, 0, "2");
  ASSERT_TRUE(h.Set(0, 2, 0, "=Two*10"));
  ASSERT_TRUE(h.Set(0, 3, 0, "=One"));
  // The name is found regardless of case. Deleting the first entry moves Two to another place in
  // the list, yet the formula using Two must still reach B1.
  EXPECT_TRUE(h.Engine.DeleteName("one"));
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Shown(0, 2, 0), "20");  // still Two
  EXPECT_EQ(h.Shown(0, 3, 0), "#REF!");
  EXPECT_FALSE(h.Engine.DeleteName("one"));
}

TEST(FormulaRecalc, InsertedColumnsMoveReferences) {
  TFormulaTestHost h;
  h.Engine.AddName("Here", 0, true, Rect(2, 0, 3, 0));
  h.Engine.AddName("There", 1, true, Rect(2, 0, 3, 0));
  h.Set(0, 2, 0, "7");
  ASSERT_TRUE(h.Set(0, 0, 0, "=C1"));
  ASSERT_TRUE(h.Set(0, 0, 1, "=$C$1+C$1"));
  ASSERT_TRUE(h.Set(0, 4, 4, "=A1+SUM(A1:C1)"));
  ASSERT_TRUE(h.Set(1, 0, 0, "=Sheet1!C1+Sheet1!$A$1"));
  // The rectangle gives the band, the first flag chooses columns over rows, and the second deletes
  // instead of inserting. Column C and what follows move right by one, cell E5 becomes F5, and A1
  // stays.
  h.ShiftCells(0, Rect(1, 0, 1, 0), true, false);  // one column at B
  EXPECT_EQ(h.Text(0, 0, 0), "=D1");
  EXPECT_EQ(h.Text(0, 0, 1), "=$D$1+D$1");
  EXPECT_EQ(h.Text(0, 5, 4), "=A1+SUM(A1:D1)");
  EXPECT_EQ(h.Text(1, 0, 0), "=Sheet1!D1+Sheet1!$A$1");
  EXPECT_EQ(h.Engine.Names()[0].FirstCol, 3);
  EXPECT_EQ(h.Engine.Names()[0].LastCol, 4);
  // There has the same rectangle as Here but belongs to the second sheet, so a shift on the first
  // leaves it alone.
  EXPECT_EQ(h.Engine.Names()[1].FirstCol, 2);
  h.Engine.RecalculateAll();
  EXPECT_EQ(h.Shown(0, 0, 1), "14");
  // Rows as well.
  h.ShiftCells(0, Rect(0, 0, 0, 1), false, false);  // two rows at row 1
  EXPECT_EQ(h.Text(0, 0, 2), "=D3");
  EXPECT_EQ(h.Text(0, 0, 3), "=$D$3+D$3");
}

TEST(FormulaRecalc, DeletedBandsInvalidateReferences) {
  TFormulaTestHost h;
  h.Set(0, 0, 0, "1");
  h.Set(0, 2, 0, "3");
  ASSERT_TRUE(h.Set(0, 1, 0, "=A1"));
  ASSERT_TRUE(h.Set(0, 4, 0, "=SUM(A1:C1)+$C$1"));
  ASSERT_TRUE(h.Set(0, 5, 0, "=$B$1"));
  // The range loses one column and becomes A1:B1, while $B$1 in F1 has lost its only cell. That
  // cell, now E1, keeps #REF! as its content and has no formula record any more.
  h.ShiftCells(0, Rect(1, 0, 1, 0), true, true);  // delete column B
  EXPECT_EQ(h.Text(0, 3, 0), "=SUM(A1:B1)+$B$1");
  EXPECT_EQ(h.Text(0, 4, 0), "#REF!");
  EXPECT_EQ(h.Rec(0, 4, 0), nullptr);
  h.Engine.RecalculateAll();
  // A1 = 1 and the former C1 = 3, now B1, give 1 + 3 + 3 = 7.
  EXPECT_EQ(h.Shown(0, 3, 0), "7");
  // Column A is the start of the range, but B1 survives, so the range shrinks to A1:A1 instead of
  // becoming invalid.
  h.ShiftCells(0, Rect(0, 0, 0, 0), true, true);  // delete column A
  EXPECT_EQ(h.Text(0, 2, 0), "=SUM(A1:A1)+$A$1");
  EXPECT_EQ(h.Engine.RecordCount(), 1);
}

TEST(FormulaRecalc, PastedAndMovedSheets) {
  TFormulaTestHost h;
  ASSERT_TRUE(h.Set(0, 0, 0, "=Sheet2!A1+Sheet2!$A$1"));
  TFormulaRec* copy = h.Engine.CloneRecord(h.Rec(0, 0, 0));
  // Moving a copy takes two steps: OffsetRecord shifts the relative references by two columns and
  // leaves $A$1, then MoveRecord places the record in C1.
  h.Engine.OffsetRecord(copy, 2, 0);
  h.Engine.MoveRecord(copy, 0, 2, 0);
  EXPECT_EQ(h.Engine.FormulaText(copy), "=Sheet2!C1+Sheet2!$A$1");
  h.Engine.RemoveRecord(copy);
  // Only the engine's sheet indexes are swapped; the host's cells and sheet names stay. The record
  // is therefore still found at its old place, and its reference to index 1 now points to index 0,
  // named Sheet1.
  h.Engine.SwapSheetIndex(0, 1);
  EXPECT_EQ(h.Rec(0, 0, 0)->Sheet, 1);
  EXPECT_EQ(h.Engine.FormulaText(h.Rec(0, 0, 0)), "=Sheet1!A1+Sheet1!$A$1");
}

TEST(FormulaRecalc, DeletedSheetInvalidatesItsReferences) {
  TFormulaTestHost h;
  h.Engine.AddName("OnThird", 2, true, Rect(0, 0, 0, 0));
  ASSERT_TRUE(h.Set(0, 0, 0, "=Sheet2!A1"));
  ASSERT_TRUE(h.Set(0, 0, 1, "='My Sheet'!A1+OnThird"));
  ASSERT_TRUE(h.Set(2, 0, 0, "=Sheet1!A1"));
  // The book drops the sheet and its cells, then tells the engine.
  h.SheetNames.erase(h.SheetNames.begin() + 1);
  std::map<std::tuple<Integer, Integer, Integer>, TFormulaTestHost::TCell> moved;
  // Cells of the third sheet take index 1. No cell was set on the dropped sheet, so the new keys
  // do not collide.
  for (auto& [k, c] : h.Cells) moved[std::make_tuple(std::get<0>(k) == 2 ? 1 : std::get<0>(k), std::get<1>(k), std::get<2>(k))] = c;
  h.Cells = moved;
  h.Engine.SheetDeleted(1);
  EXPECT_EQ(h.Text(0, 0, 0), "#REF!");
  EXPECT_EQ(h.Engine.FormulaText(h.Rec(0, 0, 1)), "='My Sheet'!A1+OnThird");
  EXPECT_EQ(h.Engine.FormulaText(h.Rec(1, 0, 0)), "=Sheet1!A1");
  EXPECT_EQ(h.Engine.Names()[0].Sheet, 1);
  // Of three formulas, the one that referred to the dropped sheet has lost its record.
  EXPECT_EQ(h.Engine.RecordCount(), 2);
}

TEST(FormulaRecalc, DisplayText) {
  TFormulaTestHost h;
  ASSERT_TRUE(h.Set(0, 0, 0, "=0.1+0.2"));
  // In binary floating point the sum is slightly above 0.3; the display text rounds that away.
  EXPECT_EQ(h.Engine.GetDisplayText(h.Rec(0, 0, 0), false), "0.3");
  h.ShowFormulas_ = true;
  EXPECT_EQ(h.Engine.GetDisplayText(h.Rec(0, 0, 0), false), "=0.1+0.2");
  // This record was not created by the engine, which answers with an empty text.
  TFormulaRec stranger;
  EXPECT_EQ(h.Engine.GetDisplayText(&stranger, false), "");
  h.Engine.Suspend(true);
  h.Engine.RecalculateAll();
  h.Engine.Suspend(false);
}

TEST(FormulaRecalc, DamagedTokenStringsNeverCrash) {
  TFormulaTestHost h;
  ASSERT_TRUE(h.Set(0, 0, 0, "=SUM(A2:B3,Sheet2!A1)+IF(A1,\"x\",1)"));
  const std::vector<Byte> good = h.Rec(0, 0, 0)->Tokens.Data;
  // A fixed seed makes each run damage the tokens in the same way, so a failing round can be
  // repeated.
  unsigned seed = 12345;
  for (int round = 0; round < 2000; ++round) {
    std::vector<Byte> t = good;
    seed = seed * 1103515245u + 12345u;
    // The cut runs from 0 to the full length, so both an empty string and an uncut one occur. Up
    // to three bytes are then overwritten, and the empty check in that loop prevents a modulo by
    // zero.
    size_t cut = seed % (t.size() + 1);
    t.resize(cut);
    for (int k = 0; k < 3 && !t.empty(); ++k) {
      seed = seed * 1103515245u + 12345u;
      t[seed % t.size()] = Byte(seed >> 16);
    }
    TFormulaRec* r = h.Rec(0, 0, 0);
    r->Tokens.Data = t;
    // A kept result could be displayed without the damaged tokens being evaluated, so it is
    // dropped before the calls. Their return values are not compared; the calls only have to come
    // back.
    r->HasResult = false;
    h.Engine.GetDisplayText(r, false);
    h.Engine.FormulaText(r);
    h.Engine.ToFileTokens(r);
  }
}
