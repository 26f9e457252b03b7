/*
 * Checks how formula text turns into token bytes and back, and which texts are refused. Some tests
 * compile straight into a bare record with TFunHan and compare bytes; others store a formula in a
 * cell through the host's Set, then read the record, the rewritten text or the shown value.
 * Expected bytes are hex strings, so a mismatch can be read token by token. Each test builds its
 * own host, and defined names and sheet names must be in place before the formulas that use them.
 */
#include <gtest/gtest.h>

#include "FormulaTestHost.h"
#include "workbook/FormulaFunctions.h"

using namespace kx;
using kx::test::TFormulaTestHost;

namespace {

// Two capital digits a byte, high half first, with single blanks between bytes and none at the
// ends. Expected strings must be spelled exactly so; an empty block gives an empty string.
std::string Hex(const std::vector<Byte>& b) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < b.size(); ++i) {
    if (i) s += ' ';
    s += d[b[i] >> 4];
    s += d[b[i] & 15];
  }
  return s;
}

// Compiles without storing a cell. The position is set first because relative references become
// offsets from it. Errors are not reported here: a refused formula such as =FOO(1) leaves no
// tokens, so the byte comparison fails.
TTokenBlock Compiled(TFormulaTestHost& h, Integer sheet, Integer col, Integer row, const std::string& text) {
  TFormulaRec rec;
  rec.Sheet = sheet;
  rec.Col = col;
  rec.Row = row;
  TFunHan han(&h.Engine);
  han.Compile(text, &rec);
  return rec.Tokens;
}

// Doubles as their little-endian bytes.
const char* const k1 = "00 00 00 00 00 00 F0 3F";
const char* const k2 = "00 00 00 00 00 00 00 40";
const char* const k3 = "00 00 00 00 00 00 08 40";
const char* const k5 = "00 00 00 00 00 00 14 40";
const char* const k10 = "00 00 00 00 00 00 24 40";
// 50 is 1.5625 * 2^5: exponent 1023 + 5 = 404 hex and fraction 9/16 = 9 hex give 4049..., stored
// low byte first.
const char* const k50 = "00 00 00 00 00 00 49 40";

// A numeric constant is the token byte 1F and eight bytes of double, nine in all.
std::string Num(const char* bytes) { return std::string("1F ") + bytes; }

}  // namespace

// Tokens stand in postfix order: =5-2*3 is 5, 2, 3, multiply, subtract. In =-2^2 the sign (13)
// comes before the power (07), so the result is 4. Parentheses leave a token of their own (15),
// although the order already settles the value, so that the text can be written back.
TEST(FormulaCompile, GoldenTokenBytes) {
  TFormulaTestHost h;
  // The returned index 0 is what the expected bytes 23 00 00 of =Price*2 hold.
  ASSERT_EQ(h.Engine.AddName("Price", 0, true, Rect(2, 0, 2, 0)), 0);
  struct Case {
    const char* text;
    // Zero-based position of the formula's cell. For D5, column 3 and row 4, A1 becomes row -4 (FC
    // FF FF FF) and then column -3 (FD FF FF FF).
    Integer col, row, sheet;
    std::string bytes;
  } cases[] = {
      {"=5-2*3", 0, 0, 0, Num(k5) + " " + Num(k2) + " " + Num(k3) + " 05 04"},
      {"=-2^2", 0, 0, 0, Num(k2) + " 13 " + Num(k2) + " 07"},
      {"=2^-1", 0, 0, 0, Num(k2) + " " + Num(k1) + " 13 07"},
      {"=1--2", 0, 0, 0, Num(k1) + " " + Num(k2) + " 13 04"},
      // At D5: relative parts are offsets from the formula's cell.
      {"=A1+B1>10", 3, 4, 0,
       "24 00 00 FC FF FF FF FD FF FF FF 24 00 00 FC FF FF FF FE FF FF FF 03 " + Num(k10) + " 0D"},
      {"=SUM($A$1:B2,3)", 0, 0, 0,
       "25 01 00 01 00 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 " + Num(k3) + " 42 02 04 00"},
      // 3-D references hold positions, relative or not.
      {"=Sheet2!A1", 2, 2, 0, "3A 01 00 00 00 00 00 00 00 00 00 00 00"},
      {"='My Sheet'!$B2", 0, 0, 0, "3A 02 00 00 01 01 00 00 00 01 00 00 00"},
      {"=Sheet2!A1:B3", 0, 0, 0,
       "3B 01 00 00 00 00 00 00 00 00 00 02 00 00 00 00 00 00 00 01 00 00 00"},
      {"=\"a\"\"b\"", 0, 0, 0, "17 03 01 61 00 22 00 62 00"},
      {"=\"\"", 0, 0, 0, "17 00 01"},
      {"=TRUE", 0, 0, 0, "1D 01"},
      {"=false", 0, 0, 0, "1D 00"},
      {"=PI()", 0, 0, 0, "42 00 13 00"},
      {"=50%", 0, 0, 0, Num(k50) + " 14"},
      {"=(1+2)*3", 0, 0, 0, Num(k1) + " " + Num(k2) + " 03 15 " + Num(k3) + " 05"},
      {"=A1 B1", 0, 0, 0,
       "24 00 00 00 00 00 00 00 00 00 00 24 00 00 00 00 00 00 01 00 00 00 0F"},
      {"=Price*2", 0, 0, 0, "23 00 00 " + Num(k2) + " 05"},
      {"=\"a\"&1", 0, 0, 0, "17 01 01 61 00 " + Num(k1) + " 08"},
      {"=1<>2", 0, 0, 0, Num(k1) + " " + Num(k2) + " 0E"},
      {"=+A1", 0, 0, 0, "24 00 00 00 00 00 00 00 00 00 00 12"},
      {"=IF(A1,1,2)", 0, 1, 0,
       "24 00 00 FF FF FF FF 00 00 00 00 " + Num(k1) + " " + Num(k2) + " 42 03 01 00"},
      {"=AA10", 0, 0, 0, "24 00 00 09 00 00 00 1A 00 00 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Hex(Compiled(h, c.sheet, c.col, c.row, c.text).Data), c.bytes);
  }
}

// The text read back is written from the tokens, not kept as typed: case, blanks and number
// spelling come out uniform, and names take their declared spelling. The blank in =A1:B2 B1:C3
// survives because it is the intersection operator.
TEST(FormulaCompile, StoredTextIsNormalised) {
  TFormulaTestHost h;
  h.Engine.AddName("Price", 0, true, Rect(2, 0, 2, 0));
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"=sum( a1 ,1.50)", "=SUM(A1,1.5)"},
      {"==A1  ", "=A1"},
      {"=+A1", "=A1"},
      {"=50%", "=50%"},
      {"=1 + 2", "=1+2"},
      {"=\"say \"\"hi\"\"\"", "=\"say \"\"hi\"\"\""},
      {"=\"\"\"\"", "=\"\"\"\""},
      {"=LOG10(100)", "=LOG10(100)"},
      {"=a1:b2 b1:c3", "=A1:B2 B1:C3"},
      {"=1E+5", "=100000"},
      {"=1.5E-5", "=1.5E-5"},
      {"=Sheet2!a1", "=Sheet2!A1"},
      {"='my sheet'!a1", "='My Sheet'!A1"},
      {"=price*2", "=Price*2"},
      {"=$a$1+a$1+$a1", "=$A$1+A$1+$A1"},
      {"=-(1+2)%", "=-(1+2)%"},
      {"=\"中文\"&\"字\"", "=\"中文\"&\"字\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_TRUE(h.Set(0, 4, 4, c.in));
    EXPECT_EQ(h.Text(0, 4, 4), c.out);
  }
  EXPECT_TRUE(h.Messages.empty());
}

TEST(FormulaCompile, TextIsAFixedPoint) {
  TFormulaTestHost h;
  h.Engine.AddName("Price", 1, true, Rect(0, 0, 1, 1));
  const char* formulas[] = {
      "=5-2*3", "=-2^2", "=2^-1", "=1--2", "=+-+1", "=A1+B1>10", "=SUM($A$1:B2,3)",
      "=IF(A1>0,\"a\"\"b\",-A2%)", "=(A1:B2 B2:C3)", "=Sheet2!A1:B2", "='My Sheet'!$C$3*Price",
      "=CONCATENATE(\"x\",1.25,TRUE)&\"\"", "=ROUND(1/3,2)<>0.33", "=((((1))))", "=1E+20+1E-7",
      "=\"\"\"\"&\"\"", "=NOT(A1<=B1)", "=PI()*2", "=1+2&3", "=-A1^-2",
  };
  for (const char* f : formulas) {
    SCOPED_TRACE(f);
    // Text written from compiled tokens compiles to tokens that write the same text again.
    ASSERT_TRUE(h.Set(0, 3, 7, f));
    AnsiString t1 = h.Text(0, 3, 7);
    ASSERT_TRUE(h.Set(0, 3, 7, t1));
    // Tokens are compared only from this second pass on: a unary plus compiles to a token but is
    // not written out, so the first pass of =+-+1 may differ. The local name hides the constant k2
    // above.
    TTokenBlock k2 = h.Rec(0, 3, 7)->Tokens;
    EXPECT_EQ(h.Text(0, 3, 7), t1);
    ASSERT_TRUE(h.Set(0, 3, 7, t1));
    EXPECT_EQ(Hex(h.Rec(0, 3, 7)->Tokens.Data), Hex(k2.Data));
  }
}

TEST(FormulaCompile, RefusedFormulasStayText) {
  TFormulaTestHost h;
  h.Engine.AddName("Price", 0, true, Rect(2, 0, 2, 0));
  // One character more than the single length byte of a string token can count.
  const std::string longText = "=\"" + std::string(256, 'x') + "\"";
  const std::string deep = "=" + std::string(100, '(') + "1" + std::string(100, ')');
  // Grows by two characters from "=1" and stops at 8,202, a well-formed sum whose size alone is at
  // issue.
  std::string huge = "=1";
  while (huge.size() <= 8200) huge += "+1";
  // The c_str() pointers stay valid only while the three strings above are left unchanged.
  const char* formulas[] = {
      "=(1+2", "=\"abc", "=FOO(1)", "=1+", "=()", "=A0", "=ROUND(1)", "=IF(1)",
      "=1 2", "=Pricex", "=A1x", "=SUM(1,,2)", "=SUM(1,)", "=AAAAAAAAAAAAAAA1", "=A99999999999",
      "=*1", "=1&", "=)(", "=&1", "=Sheet9!A1", "=1=<2", longText.c_str(), deep.c_str(),
      huge.c_str(),
  };
  for (const char* f : formulas) {
    SCOPED_TRACE(f);
    // Messages pile up over the loop, so each refusal is checked by growth, not by a fixed count.
    size_t before = h.Messages.size();
    EXPECT_FALSE(h.Set(0, 0, 0, f));
    EXPECT_EQ(h.Text(0, 0, 0), f);
    EXPECT_EQ(h.Engine.RecordCount(), 0);
    EXPECT_GT(h.Messages.size(), before);
  }
  // An unknown function sets the unknown-name code.
  TFormulaRec rec;
  TFunHan han(&h.Engine);
  han.Compile("=FOO(1)", &rec);
  EXPECT_EQ(han.ErrorCode(), feName);
  EXPECT_TRUE(rec.Tokens.Empty());
}

// Quiet mode drops only the messages: refusals still return false and keep the typed text, and a
// valid formula still compiles afterwards.
TEST(FormulaCompile, QuietModeShowsNothing) {
  TFormulaTestHost h;
  h.Engine.SetQuiet(true);
  EXPECT_FALSE(h.Set(0, 0, 0, "=FOO("));
  EXPECT_FALSE(h.Set(0, 0, 1, "=FOO(1)"));
  EXPECT_EQ(h.Text(0, 0, 1), "=FOO(1)");
  EXPECT_TRUE(h.Messages.empty());
  EXPECT_FALSE(h.Engine.Aborted());
  EXPECT_TRUE(h.Set(0, 0, 2, "=1+1"));
}

// Rate is the beginning of RateHigh, and Sheet of Sheet1. A match on the beginning alone would
// pick the wrong index or leave letters over.
TEST(FormulaCompile, NamesAndSheetNamesMatchWholeIdentifiers) {
  TFormulaTestHost h;
  h.SheetNames = {"Sheet1", "Sheet", "Data"};
  ASSERT_EQ(h.Engine.AddName("Rate", 2, true, Rect(0, 0, 0, 0)), 0);
  ASSERT_EQ(h.Engine.AddName("RateHigh", 2, true, Rect(1, 0, 1, 0)), 1);
  ASSERT_TRUE(h.Set(0, 0, 0, "=Rate+RateHigh"));
  EXPECT_EQ(Hex(h.Rec(0, 0, 0)->Tokens.Data), "23 00 00 23 01 00 03");
  ASSERT_TRUE(h.Set(0, 0, 1, "=Sheet!A1+Sheet1!A1"));
  // A single-cell reference to a named sheet takes 13 bytes, so the second token starts at 13 and
  // the low byte of its sheet index is at 14.
  const auto& t = h.Rec(0, 0, 1)->Tokens.Data;
  EXPECT_EQ(t[1], 1);   // Sheet
  EXPECT_EQ(t[14], 0);  // Sheet1
  EXPECT_EQ(h.Text(0, 0, 1), "=Sheet!A1+Sheet1!A1");
  EXPECT_FALSE(h.Set(0, 0, 2, "=Rates"));
  // Name checks: characters and duplicates.
  EXPECT_EQ(h.Engine.AddName("rate", 0, true, Rect(0, 0, 0, 0)), -1);
  EXPECT_EQ(h.Engine.AddName("a b", 0, true, Rect(0, 0, 0, 0)), -1);
  EXPECT_EQ(h.Engine.AddName("a.b", 0, true, Rect(0, 0, 0, 0)), -1);
  // With false as the fourth argument the dot is accepted. Index 2 also shows that the three
  // refused names took no place.
  EXPECT_EQ(h.Engine.AddName("a.b", 0, false, Rect(0, 0, 0, 0)), 2);
}

TEST(FormulaCompile, R1C1Style) {
  TFormulaTestHost h;
  h.Engine.SetR1C1(true);
  ASSERT_TRUE(h.Set(0, 2, 5, "=R[-1]C+R1C1+RC[2]"));
  EXPECT_EQ(h.Text(0, 2, 5), "=R[-1]C+R1C1+RC[2]");
  EXPECT_EQ(Hex(Compiled(h, 0, 2, 5, "=R[-1]C").Data), "24 00 00 FF FF FF FF 00 00 00 00");
  EXPECT_EQ(Hex(Compiled(h, 0, 2, 5, "=R1C1").Data), "24 01 01 00 00 00 00 00 00 00 00");
  h.Engine.SetR1C1(false);
  // The notation affects only reading and writing. The same record, in C6, now gives C5 for R[-1]C
  // and E6 for RC[2].
  EXPECT_EQ(h.Engine.FormulaText(h.Rec(0, 2, 5)), "=C5+$A$1+E6");
}

TEST(FormulaCompile, SeparatorsFollowTheRegionalProfile) {
  TFormulaTestHost de(TRegionalSettings::German());
  ASSERT_TRUE(de.Set(0, 0, 0, "=ROUND(1,5;0)"));
  EXPECT_EQ(de.Text(0, 0, 0), "=ROUND(1,5;0)");
  const auto& t = de.Rec(0, 0, 0)->Tokens.Data;
  // The call token is the last four bytes: 42, the argument count, then the function number in two
  // bytes.
  EXPECT_EQ(t[t.size() - 3], 2);  // two arguments
  EXPECT_EQ(de.Engine.GetDisplayText(de.Rec(0, 0, 0), false), "2");
  EXPECT_FALSE(de.Set(0, 0, 1, "=ROUND(1.5;0)"));
  // Both separators the same: the list separator becomes ";".
  TRegionalSettings clash = TRegionalSettings::Chinese();
  clash.DecimalSeparator = ',';
  clash.ListSeparator = ',';
  TFormulaTestHost c(clash);
  ASSERT_TRUE(c.Set(0, 0, 0, "=SUM(1,5;2)"));
  EXPECT_EQ(c.Text(0, 0, 0), "=SUM(1,5;2)");
  // 1,5 is one number, so the sum is 1.5 + 2; taken as two arguments it would give 8.
  EXPECT_EQ(c.Engine.GetDisplayText(c.Rec(0, 0, 0), false), "3,5");
}

// File tokens hold positions instead of offsets: =SUM(A1:B2) in B3 still gives rows 0 to 1 and
// columns 0 to 1. Names count from 1 here, from 0 in the engine's tokens.
TEST(FormulaCompile, FileTokens) {
  TFormulaTestHost h;
  h.Engine.AddName("Price", 0, true, Rect(2, 0, 2, 0));
  struct Case {
    const char* text;
    Integer col, row;
    const char* bytes;
  } cases[] = {
      {"=Sheet2!A1", 0, 0, "5A 01 00 00 00 00 C0"},
      {"=$B$2+C3", 0, 0, "44 01 00 01 00 44 02 00 02 C0 03"},
      {"=Price", 0, 0, "43 01 00 00 00"},
      {"=SUM(A1:B2)", 1, 2, "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
      {"=B$1", 3, 3, "44 00 00 01 40"},
      {"=\"ab\"", 0, 0, "17 02 01 61 00 62 00"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(h.Set(0, c.col, c.row, c.text));
    // The last byte of a cell reference flags its relative parts: C0 for C3, 00 for $B$2, and 40
    // for B$1, where only the column is relative.
    EXPECT_EQ(Hex(h.Engine.ToFileTokens(h.Rec(0, c.col, c.row)).Data), c.bytes);
  }
}

// References address the grid of row 65,536 and column IV: a text past it is no cell (here an
// unknown name), and a reference that lands past it is invalid, never wrapped onto row 1.
TEST(FormulaCompile, ReferencesStayOnTheGrid) {
  TFormulaTestHost h;
  ASSERT_TRUE(h.Set(0, 0, 0, "=IV65536+$IV$65536"));
  EXPECT_EQ(Hex(h.Engine.ToFileTokens(h.Rec(0, 0, 0)).Data), "44 FF FF FF C0 44 FF FF FF 00 03");
  // ON2 would be column 404, far past IV, which is column 256.
  for (const char* f : {"=IW1", "=A65537", "=ON2", "=A1:A65537", "=Sheet2!IW1", "=$A$65537"}) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(h.Set(0, 1, 0, f));
  }
  h.Engine.SetR1C1(true);
  EXPECT_TRUE(h.Set(0, 1, 0, "=R65536C256"));
  for (const char* f : {"=R65537C1", "=R1C257", "=R[65536]C"}) {
    SCOPED_TRACE(f);
    EXPECT_FALSE(h.Set(0, 1, 0, f));
  }
  h.Engine.SetR1C1(false);
  // =A65536 one row down (a pasted copy) points past the last row.
  TFormulaRec rec;
  rec.Tokens = Compiled(h, 0, 0, 65534, "=A65536+Sheet2!A1:B2");
  // Compiled one row higher, A65536 is the offset +1, which now leads to zero-based row 65536, one
  // past the last. The Sheet2 range holds positions, so the move leaves it alone.
  rec.Row = 65535;
  TFunHan han(&h.Engine);
  EXPECT_EQ(han.FormulaText(&rec), "=#REF!+Sheet2!A1:B2");
  EXPECT_EQ(Hex(han.ToFileTokens(&rec).Data), "4A 00 00 00 00 3B 01 00 00 00 01 00 00 C0 01 C0 03");
  han.Evaluate(&rec);
  EXPECT_EQ(rec.Result.Error, feRef);
}

// Sheet names typed or read with apostrophes or without; written with them where the name needs
// them: a digit first, a character that is no letter or digit, the spelling of a cell.
TEST(FormulaCompile, SheetNamesInApostrophes) {
  TFormulaTestHost h;
  h.SheetNames = {"Sheet1", "2008", "销售表", "Bob's", "A1", "My Sheet", "x!y"};
  struct Case {
    const char* in;
    const char* out;
    Word sheet;
  } cases[] = {
      {"='2008'!A1", "='2008'!A1", 1},
      {"='销售表'!A1", "=销售表!A1", 2},
      {"=销售表!a1", "=销售表!A1", 2},
      {"='Bob''s'!A1", "='Bob''s'!A1", 3},
      {"='a1'!B2", "='A1'!B2", 4},
      {"='Sheet1'!A1:B2", "=Sheet1!A1:B2", 0},
      {"='x!y'!C3", "='x!y'!C3", 6},
      // As a file's formula may spell them.
      {"=2008!A1", "='2008'!A1", 1},
      {"=Bob's!A1", "='Bob''s'!A1", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    ASSERT_TRUE(h.Set(0, 4, 4, c.in));
    EXPECT_EQ(h.Text(0, 4, 4), c.out);
    // The word after the token byte is the sheet index, for a cell and a range alike. It proves
    // which sheet was matched, which the text alone would not.
    EXPECT_EQ(GetWordLE(&h.Rec(0, 4, 4)->Tokens.Data[1]), c.sheet);
  }
  // Inside apostrophes a single one ends the name, so it must be doubled; the bare spelling
  // =Bob's!A1 above needs no doubling.
  EXPECT_FALSE(h.Set(0, 4, 4, "='Bob's'!A1"));
  EXPECT_FALSE(h.Set(0, 4, 4, "='2009'!A1"));
}

TEST(FormulaCompile, FunctionTable) {
  // A function added to the table or removed from it must change this count too.
  EXPECT_EQ(FunctionCount, 81);
  EXPECT_EQ(FunctionAt(FindFunctionByName("sum")).Number, 4);
  EXPECT_EQ(FindFunctionByNumber(24), 0);
  EXPECT_EQ(FindFunctionByName("NOSUCH"), -1);
  // Looking each entry up by name and by number must lead back to its own index, so two entries
  // sharing either one would fail here.
  for (Integer i = 0; i < FunctionCount; ++i) {
    EXPECT_EQ(FindFunctionByName(FunctionAt(i).Name), i);
    EXPECT_EQ(FindFunctionByNumber(FunctionAt(i).Number), i);
    EXPECT_LE(FunctionAt(i).MinArgs, FunctionAt(i).MaxArgs);
  }
}
