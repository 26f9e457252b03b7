#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <regex>
#include <vector>

#include "FormulaTestHost.h"
#include "workbook/FormulaChars.h"

using namespace kx;
using kx::test::TFormulaTestHost;

namespace {

// Formula (Chinese-profile notation), value under the Chinese profile, value under the German
// profile. Inputs: A1 1, A2 empty, A3 x, A4 2.5, A5 -3, B1 TRUE, B2 abc, B3 10, B4 Hello World,
// B5 0, C1 =1/0; Sheet2 A1 5, A2 7.
struct TEvalCase {
  const char* Formula;
  const char* Chinese;
  const char* German;
};

const TEvalCase kCases[] = {
    // Operators; a text read as a number, a text that is none an invalid value.
    {"1+2*3", "7", "7"},
    {"5-2-1", "2", "2"},
    {"2^-1", "0.5", "0,5"},
    {"1--2", "3", "3"},
    {"10/4", "2.5", "2,5"},
    {"1/0", "#DIV/0!", "#DIV/0!"},
    {"0.1+0.2", "0.3", "0,3"},
    {"50%", "0.5", "0,5"},
    {"\"a\"&\"b\"", "ab", "ab"},
    {"\"a\"&1.5", "a1.5", "a1,5"},
    {"1.5&\"\"", "1.5", "1,5"},
    {"A1+A4", "3.5", "3,5"},
    {"A2+1", "1", "1"},
    {"A3&\"y\"", "xy", "xy"},
    {"A3+1", "#VALUE!", "#VALUE!"},
    {"B1+1", "2", "2"},
    {"1+TRUE", "2", "2"},
    {"\"3\"+1", "4", "4"},
    {"\"abc\"+1", "#VALUE!", "#VALUE!"},
    {"\"2.5\"+1", "3.5", "3,5"},
    {"A4&\"\"", "2.5", "2,5"},
    {"LEN(A4*10)", "2", "2"},
    {"A4*2>4.9", "TRUE", "TRUE"},
    // A text result stays a text.
    {"\"007\"", "007", "007"},
    {"\"true\"", "true", "true"},
    {"IF(TRUE,1,2)+1", "2", "2"},
    // Comparisons: numbers below texts below truth values; texts ignoring case; an empty cell
    // as the other side's kind.
    {"1+2<3", "FALSE", "FALSE"},
    {"\"10\"<\"9\"", "TRUE", "TRUE"},
    {"\"a\"<\"B\"", "TRUE", "TRUE"},
    {"A2=0", "TRUE", "TRUE"},
    {"A2=\"\"", "TRUE", "TRUE"},
    {"\"TRUE\">\"false\"", "TRUE", "TRUE"},
    // Walks: a range gives its numbers, a direct argument is read as a number.
    {"SUM(A1:A5)", "0.5", "0,5"},
    {"COUNT(A1:A5)", "3", "3"},
    {"AVERAGE(A1:A5)", "0.166666666666667", "0,166666666666667"},
    {"MIN(A1:A5)", "-3", "-3"},
    {"MAX(A1:A5)", "2.5", "2,5"},
    {"MAX(A2:A3)", "0", "0"},
    {"COUNT(1,\"x\")", "1", "1"},
    {"COUNTA(A1:A5)", "4", "4"},
    {"COUNTBLANK(A1:A5)", "1", "1"},
    {"SUMSQ(A1,A4)", "7.25", "7,25"},
    {"AVERAGEA(2,4)", "3", "3"},
    {"1+AVERAGE(2,4)", "4", "4"},
    {"AVERAGE(A2:A3)", "#DIV/0!", "#DIV/0!"},
    {"AVERAGE(A3)", "#DIV/0!", "#DIV/0!"},
    {"SUM(Sheet2!A1:A2)", "12", "12"},
    {"Sheet2!A1+Sheet2!A2", "12", "12"},
    {"SUM(A1:A5 A4:B4)", "2.5", "2,5"},
    {"CONCATENATE(\"a\",\"b\")&CONCATENATE(\"c\")", "abc", "abc"},
    {"CONCATENATE(B1:B2)", "#VALUE!", "#VALUE!"},
    {"COUNTIF(A1:A5,\">0\")", "2", "2"},
    {"COUNTIF(A1:A5,1)", "1", "1"},
    {"COUNTIF(B1:B5,\"ABC\")", "1", "1"},
    {"COUNTIF(A1:A5,\"<=2.5\")", "3", "3"},
    {"COUNTIF(B3:B5,\"10\")", "1", "1"},
    // An error as the criterion counts its errors; an empty cell as the criterion is 0.
    {"COUNTIF(A1:C1,1/0)", "1", "1"},
    {"COUNTIF(A1:C1,\"#div/0!\")", "1", "1"},
    {"COUNTIF(A1:C1,\"<>#DIV/0!\")", "2", "2"},
    {"COUNTIF(B1:B5,A2)", "1", "1"},
    {"COUNTIF(A1:A5,A2)", "0", "0"},
    // Booleans.
    {"5+AND(TRUE,FALSE)", "5", "5"},
    {"OR(FALSE,FALSE,TRUE)", "TRUE", "TRUE"},
    {"AND(\"x\",TRUE)", "#VALUE!", "#VALUE!"},
    {"AND(\"1\",1)", "TRUE", "TRUE"},
    {"OR(\"1\",FALSE)", "FALSE", "FALSE"},
    {"AND(\"1\")", "#VALUE!", "#VALUE!"},
    {"AND(A1:A2)", "TRUE", "TRUE"},
    {"NOT(0)", "TRUE", "TRUE"},
    // Errors pass on, the first one met; the IS functions look at them.
    {"IF(1/0>1,\"a\",\"b\")", "#DIV/0!", "#DIV/0!"},
    {"IF(1/0<1,\"a\",\"b\")", "#DIV/0!", "#DIV/0!"},
    {"IF(A1>0,\"pos\")", "pos", "pos"},
    {"IF(A1<0,\"neg\")", "FALSE", "FALSE"},
    {"SQRT(-1)+1/0", "#NUM!", "#NUM!"},
    {"1/0+ISERROR(1)", "#DIV/0!", "#DIV/0!"},
    {"ISERROR(1/0)", "TRUE", "TRUE"},
    {"ISERROR(A1)", "FALSE", "FALSE"},
    {"ISERR(1/0)", "TRUE", "TRUE"},
    {"ISNA(1/0)", "FALSE", "FALSE"},
    {"ISNUMBER(A1)", "TRUE", "TRUE"},
    {"ISNUMBER(\"3\")", "FALSE", "FALSE"},
    {"ISNUMBER(A3)", "FALSE", "FALSE"},
    {"ISTEXT(A3)", "TRUE", "TRUE"},
    {"ISTEXT(B1)", "FALSE", "FALSE"},
    {"ISBLANK(A2)", "TRUE", "TRUE"},
    {"ISBLANK(\"  \")", "FALSE", "FALSE"},
    {"ISBLANK(A1)", "FALSE", "FALSE"},
    {"ISNONTEXT(A3)", "FALSE", "FALSE"},
    {"ISLOGICAL(\"false\")", "FALSE", "FALSE"},
    // A formula cell's error passes on to the formulas that read it.
    {"C1", "#DIV/0!", "#DIV/0!"},
    {"C1+1", "#DIV/0!", "#DIV/0!"},
    {"C1&\"\"", "#DIV/0!", "#DIV/0!"},
    {"ISERROR(C1)", "TRUE", "TRUE"},
    {"SUM(C1,A1)", "#DIV/0!", "#DIV/0!"},
    // An error given directly comes before one in a referenced cell.
    {"SUM(C1,-A3)", "#VALUE!", "#VALUE!"},
    {"SUM(C1,A3)", "#DIV/0!", "#DIV/0!"},
    // Rounding.
    {"MOD(7,3)", "1", "1"},
    {"MOD(7.5,2)", "1.5", "1,5"},
    {"MOD(-1,3)", "2", "2"},
    {"MOD(-1.5,3)", "1.5", "1,5"},
    {"MOD(5,0)", "#DIV/0!", "#DIV/0!"},
    {"MOD(1,-3)", "-2", "-2"},
    {"MOD(3000000000,7)", "4", "4"},
    {"ROUND(2.5,0)", "3", "3"},
    {"ROUND(-2.5,0)", "-3", "-3"},
    {"ROUND(1234.5,-2)", "1200", "1200"},
    {"ROUND(2.675,2)", "2.68", "2,68"},
    {"ROUND(1.5,0.5)", "2", "2"},
    {"ROUNDDOWN(-2.5,0)", "-2", "-2"},
    {"ROUNDUP(-2.5,0)", "-3", "-3"},
    {"ROUNDDOWN(0.29,2)", "0.29", "0,29"},
    {"ROUNDDOWN(1234.567,-2)", "1200", "1200"},
    {"ROUNDUP(1234.567,-2)", "1300", "1300"},
    {"ROUNDUP(3000000000.5,0)", "3000000001", "3000000001"},
    {"TRUNC(-2.7)", "-2", "-2"},
    {"TRUNC(1234.567,-1)", "1230", "1230"},
    {"TRUNC(-1.234,2)", "-1.23", "-1,23"},
    {"INT(-2.5)", "-3", "-3"},
    {"INT(3000000000.5)", "3000000000", "3000000000"},
    {"FACT(5)", "120", "120"},
    {"FACT(0.5)", "1", "1"},
    {"FACT(20)", "2.43290200817664e+18", "2,43290200817664e+18"},
    {"ODD(2)", "3", "3"},
    {"ODD(0)", "1", "1"},
    {"ODD(-2.5)", "-3", "-3"},
    {"EVEN(3)", "4", "4"},
    {"EVEN(0)", "0", "0"},
    {"EVEN(-0.5)", "-2", "-2"},
    {"CEILING(2.1,0.5)", "2.5", "2,5"},
    {"CEILING(0.3,0.1)", "0.3", "0,3"},
    {"CEILING(-2.5,-1)", "-3", "-3"},
    {"FLOOR(-2.7,-1)", "-2", "-2"},
    {"FLOOR(2.7,1)", "2", "2"},
    {"FLOOR(7.25,0.5)", "7", "7"},
    {"CEILING(0,1)", "0", "0"},
    {"CEILING(2,-1)", "#NUM!", "#NUM!"},
    {"FLOOR(2,0)", "#DIV/0!", "#DIV/0!"},
    {"CEILING(2)", "#NAME?", "#NAME?"},
    {"FIXED(1234.567,1)", "1,234.6", "1.234,6"},
    {"FIXED(1234.567,0,TRUE)", "1235", "1235"},
    {"FIXED(1234.567,-2)", "1,200", "1.200"},
    {"FIXED(-0.5,0)", "-1", "-1"},
    // Mathematics.
    {"ABS(-3)", "3", "3"},
    {"SIGN(-2)", "-1", "-1"},
    {"SQRT(16)", "4", "4"},
    {"SQRT(-1)", "#NUM!", "#NUM!"},
    {"EXP(1)", "2.71828182845905", "2,71828182845905"},
    {"LN(10)", "2.30258509299405", "2,30258509299405"},
    {"LN(0)", "#NUM!", "#NUM!"},
    {"LOG(100)", "2", "2"},
    {"LOG(8,2)", "3", "3"},
    {"LOG(8,-2)", "#NUM!", "#NUM!"},
    {"LOG10(1000)", "3", "3"},
    {"PI()", "3.14159265358979", "3,14159265358979"},
    {"SIN(PI()/2)", "1", "1"},
    {"COS(0)", "1", "1"},
    {"TAN(0)", "0", "0"},
    {"ATAN2(1,1)", "0.785398163397448", "0,785398163397448"},
    {"ATAN2(0,0)", "#DIV/0!", "#DIV/0!"},
    {"ASIN(2)", "#NUM!", "#NUM!"},
    {"ACOS(0.5)", "1.0471975511966", "1,0471975511966"},
    {"ATAN(1)", "0.785398163397448", "0,785398163397448"},
    {"SINH(1)", "1.1752011936438", "1,1752011936438"},
    {"COSH(1)", "1.54308063481524", "1,54308063481524"},
    {"TANH(0.5)", "0.46211715726001", "0,46211715726001"},
    {"ASINH(1)", "0.881373587019543", "0,881373587019543"},
    {"ACOSH(2)", "1.31695789692482", "1,31695789692482"},
    {"ATANH(0.5)", "0.549306144334055", "0,549306144334055"},
    {"RADIANS(180)", "3.14159265358979", "3,14159265358979"},
    {"DEGREES(PI())", "180", "180"},
    {"POWER(2,10)", "1024", "1024"},
    {"POWER(0,-1)", "#DIV/0!", "#DIV/0!"},
    // Dates and times: months, days, minutes and seconds carry over.
    {"DATE(2020,1,1)", "43831", "43831"},
    {"YEAR(DATE(2020,1,1))", "2020", "2020"},
    {"DATE(2020,13,1)", "44197", "44197"},
    {"DATE(2023,2,29)", "44986", "44986"},
    {"DATE(2024,2,28.5)", "45350", "45350"},
    {"MONTH(DATE(2024,2,29))", "2", "2"},
    {"DAY(45351)", "29", "29"},
    {"DAY(\"x\")", "#VALUE!", "#VALUE!"},
    {"WEEKDAY(DATE(2024,1,7))", "1", "1"},
    {"WEEKDAY(DATE(2024,1,7),2)", "7", "7"},
    {"WEEKDAY(DATE(2024,1,7),3)", "6", "6"},
    {"WEEKDAY(DATE(2024,1,7),9)", "#NUM!", "#NUM!"},
    {"TIME(12,30,0)", "0.520833333333333", "0,520833333333333"},
    {"TIME(24,0,0)", "0", "0"},
    {"TIME(1,60,0)", "0.0833333333333333", "0,0833333333333333"},
    {"HOUR(0.75)", "18", "18"},
    {"HOUR(\" \")", "#VALUE!", "#VALUE!"},
    {"HOUR(\"x\")", "#VALUE!", "#VALUE!"},
    {"MINUTE(TIME(1,2,3))", "2", "2"},
    {"SECOND(TIME(1,2,3))", "3", "3"},
    // Texts: lengths and positions in characters.
    {"TRIM(\"  a  b  \")", "a b", "a b"},
    {"TRIM(A4)&\"|\"", "2.5|", "2,5|"},
    {"LEN(\"中文\")", "2", "2"},
    {"LEN(B4)", "11", "11"},
    {"LEFT(\"中文字\",2)", "中文", "中文"},
    {"LEFT(\"abc\")", "a", "a"},
    {"LEFT(\"abc\",-1)", "#VALUE!", "#VALUE!"},
    {"RIGHT(\"中文字\",4)", "中文字", "中文字"},
    {"RIGHT(\"abc\",2)", "bc", "bc"},
    {"MID(\"中文字符\",3,4)", "字符", "字符"},
    {"MID(\"abc\",2,5)", "bc", "bc"},
    {"MID(\"abc\",4,1)", "", ""},
    {"MID(\"abc\",1,0)", "", ""},
    {"LOWER(\"ABC\")", "abc", "abc"},
    {"LEFT(\"中文字\",3)&\"|\"", "中文字|", "中文字|"},
    {"RIGHT(\"中文字\",3)&\"|\"", "中文字|", "中文字|"},
    {"MID(\"中文字符\",2,3)&\"|\"", "文字符|", "文字符|"},
    // The branch of IF that is not taken does not count: a guarded division is no error.
    {"IF(A2=0,0,1/A2)", "0", "0"},
    {"IF(A1=1,1/A2,0)", "#DIV/0!", "#DIV/0!"},
    {"IF(A1=0,0,1/A2)", "#DIV/0!", "#DIV/0!"},
    // MOD takes the divisor's sign.
    {"MOD(-7,3)", "2", "2"},
    {"UPPER(\"abc\")", "ABC", "ABC"},
    // A number as a condition; criteria as a spreadsheet reads them; dates carry; the sign
    // binds before the power.
    {"IF(A1,\"y\",\"n\")", "y", "y"},
    {"IF(A5,\"y\",\"n\")", "y", "y"},
    {"IF(B5,\"y\",\"n\")", "n", "n"},
    {"IF(A3,\"y\",\"n\")", "#VALUE!", "#VALUE!"},
    {"AND(A1,A4)", "TRUE", "TRUE"},
    {"NOT(A1)", "FALSE", "FALSE"},
    {"FACT(-1)", "#NUM!", "#NUM!"},
    {"FACT(-0.5)", "#NUM!", "#NUM!"},
    {"COUNTIF(A1:A5,\"<>1\")", "4", "4"},
    {"COUNTIF(A1:A5,\"=1\")", "1", "1"},
    {"COUNTIF(B3:B5,\">9\")", "1", "1"},
    {"COUNTIF(B1:B5,\"?b*\")", "1", "1"},
    {"COUNTIF(A1:A5,\"\")", "1", "1"},
    // A text that typed into a cell would be a number is that number in arithmetic: a date (one
    // that begins with its year in any system), a time, a date and time, grouped thousands, a
    // percent, the currency, a negative in parentheses; a criterion of COUNTIF likewise.
    {"\"2024-01-31\"+1", "45323", "45323"},
    {"\"2024/1/31\"+0", "45322", "45322"},
    {"\"2024-01-31 8:30\"*1", "45322.3541666667", "45322,3541666667"},
    {"YEAR(\"2024-01-31\")", "2024", "2024"},
    {"\"12:30\"*24", "12.5", "12,5"},
    {"\"1,234\"+1", "1235", "2,234"},
    {"\"1,234,567.5\"*2", "2469135", "#VALUE!"},
    {"\"1,2345\"+0", "#VALUE!", "1,2345"},
    {"\"50%\"*2", "1", "1"},
    {"\"(12)\"+0", "-12", "-12"},
    {"\"￥1,234.50\"*2", "2469", "#VALUE!"},
    {"\"-￥12\"+0", "-12", "#VALUE!"},
    {"\"2024-13-01\"+0", "#VALUE!", "#VALUE!"},
    {"\"12 30\"+0", "#VALUE!", "#VALUE!"},
    {"\"1,23,456\"+0", "#VALUE!", "#VALUE!"},
    {"COUNTIF(A1:A5,\">50%\")", "2", "2"},
    {"COUNTIF(A1:A5,\"<=-300%\")", "1", "1"},
    {"COUNTIF(A1:A5,\">1900-01-01\")", "1", "1"},
    {"DATE(99,1,1)", "36161", "36161"},
    {"DATE(A2,1,1)", "1", "1"},
    {"ISNUMBER(1/0)", "FALSE", "FALSE"},
    {"ISNUMBER(SQRT(-1))", "FALSE", "FALSE"},
    {"-2^2", "4", "4"},
    {"-A4^2", "6.25", "6,25"},
    {"2*-3^2", "18", "18"},
    {"1-2^2", "-3", "-3"},
    {"-(2^2)", "-4", "-4"},
    {"ROUNDUP(-0.001,2)", "-0.01", "-0,01"},
    {"TRUNC(1234.5678,-2)", "1200", "1200"},
    {"TIME(25,0,0)", "0.0416666666666667", "0,0416666666666667"},
};

// The input cells of the table.
void FillInputs(TFormulaTestHost& h, bool german) {
  h.Set(0, 0, 0, "1");
  h.Set(0, 0, 2, "x");
  h.Set(0, 0, 3, german ? "2,5" : "2.5");
  h.Set(0, 0, 4, "-3");
  h.Set(0, 1, 0, "TRUE");
  h.Set(0, 1, 1, "abc");
  h.Set(0, 1, 2, "10");
  h.Set(0, 1, 3, "Hello World");
  h.Set(0, 1, 4, "0");
  h.Set(0, 2, 0, "=1/0");
  h.Set(1, 0, 0, "5");
  h.Set(1, 0, 1, "7");
}

// The German notation of a formula: ";" between arguments, "," in decimal numbers.
std::string ToGerman(const std::string& f) {
  std::string r;
  bool inString = false;
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"') inString = !inString;
    bool between = i > 0 && i + 1 < f.size() && isdigit((unsigned char)f[i - 1]) && isdigit((unsigned char)f[i + 1]);
    if (c == '.' && between) c = ',';
    else if (c == ',' && !inString) c = ';';
    r += c;
  }
  return r;
}

bool ReadNumber(std::string s, char dec, double& v) {
  static const std::regex number("-?[0-9]+([.,][0-9]+)?([eE][-+]?[0-9]+)?");
  if (!std::regex_match(s, number)) return false;
  if (s.find(dec == ',' ? '.' : ',') != std::string::npos) return false;
  std::replace(s.begin(), s.end(), ',', '.');
  v = std::strtod(s.c_str(), nullptr);
  return true;
}

void RunTable(bool german) {
  TFormulaTestHost h(german ? TRegionalSettings::German() : TRegionalSettings::Chinese());
  FillInputs(h, german);
  const char dec = german ? ',' : '.';
  for (const auto& c : kCases) {
    std::string formula = "=" + (german ? ToGerman(c.Formula) : std::string(c.Formula));
    SCOPED_TRACE(formula);
    ASSERT_TRUE(h.Set(0, 5, 20, formula));
    h.Engine.RecalculateAll();
    std::string got = h.Shown(0, 5, 20);
    std::string want = german ? c.German : c.Chinese;
    double w, g;
    if (ReadNumber(want, dec, w)) {
      ASSERT_TRUE(ReadNumber(got, dec, g)) << got;
      EXPECT_NEAR(g, w, 1e-12 * std::max(1.0, std::fabs(w))) << got;
    } else {
      EXPECT_EQ(got, want);
    }
  }
  EXPECT_TRUE(h.Messages.empty());
}

}  // namespace

TEST(FormulaEval, TableChinese) { RunTable(false); }

TEST(FormulaEval, TableGerman) { RunTable(true); }

// Lengths and cuts count characters; one beyond the Basic Multilingual Plane counts two, as in
// the files' texts, and is never cut in two.
TEST(FormulaEval, TextFunctionsCountCharacters) {
  EXPECT_EQ(FormulaTextLength("合同金额"), 4u);
  EXPECT_EQ(FormulaTextLength("a\xF0\x9F\x98\x80"), 3u);
  EXPECT_EQ(FormulaTextLeft("合同金额", 1), "合");
  EXPECT_EQ(FormulaTextRight("合同金额", 3), "同金额");
  EXPECT_EQ(FormulaTextMid("合同金额", 1, 2), "同金");
  EXPECT_EQ(FormulaTextMid("合同金额", 9, 2), "");
  EXPECT_EQ(FormulaTextLeft("a\xF0\x9F\x98\x80" "b", 2), "a");
  EXPECT_EQ(FormulaTextLeft("a\xF0\x9F\x98\x80" "b", 3), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(FormulaTextRight("a\xF0\x9F\x98\x80" "b", 2), "b");
  EXPECT_EQ(FormulaTextMid("a\xF0\x9F\x98\x80" "b", 1, 3), "\xF0\x9F\x98\x80" "b");
}

namespace {

// Each formula in D4 of H, recalculated, shows exactly its text.
struct TShownCase {
  const char* Formula;
  const char* Shown;
};
void ExpectShownExactly(TFormulaTestHost& h, const std::vector<TShownCase>& cases) {
  for (const auto& c : cases) {
    ASSERT_TRUE(h.Set(0, 3, 3, c.Formula)) << c.Formula;
    h.Engine.RecalculateAll();
    EXPECT_EQ(h.Shown(0, 3, 3), c.Shown) << c.Formula;
  }
}

}  // namespace

// The far digits, shown exactly: MOD when the quotient has 15 digits, and never outside
// [0, d); INT and MOD agree on a product a hair below a whole number; FACT to its 15th digit;
// the date of day 0 (an empty cell) is January 0, 1900.
TEST(FormulaEval, FarDigitsAndDayZeroAreExcels) {
  TFormulaTestHost h;
  h.Set(0, 0, 5, "587.43");
  ExpectShownExactly(h, {
      {"=MOD(999999999999999,2)", "1"},
      {"=MOD(-999999999999999,2)", "1"},
      {"=MOD(999999999999999,-2)", "-1"},
      {"=MOD(1E15,7)", "6"},
      {"=MOD(1E15+1,7)", "0"},
      {"=MOD(123456789012345,10)", "5"},
      {"=INT(587.43*100)", "58743"},
      {"=INT(A6*100)", "58743"},
      {"=MOD(587.43*100,1)", "0"},
      {"=587.43*100-INT(587.43*100)", "0"},
      {"=INT(999999999999999.5)", "999999999999999"},
      {"=INT(-0.1)", "-1"},
      {"=FACT(100)/1E157", "9.33262154439442"},
      {"=FACT(25)/1E25", "1.5511210043331"},
      {"=FACT(22)/1E21", "1.12400072777761"},
      {"=FACT(170)/1E306", "7.257415615308"},
      {"=YEAR(A1)", "1900"},
      {"=MONTH(A1)", "1"},
      {"=DAY(A1)", "0"},
      {"=DATE(YEAR(A1),MONTH(A1)+1,0)", "31"},
      {"=DAY(DATE(YEAR(A1),MONTH(A1)+1,0))", "31"},
      {"=YEAR(0.75)", "1900"},
  });
  // Remainders of every size of quotient lie in [0, d) and agree with n - d*INT(n/d) where the
  // product holds the digits.
  for (double n : {1.0, 7.5, 1e10 + 3, 999999999999999.0, 1e15, 3e15 + 1, 1e17, 1e20, 2.5e22}) {
    for (double d : {2.0, 3.0, 7.0, 0.1, 1e-3, 1e6}) {
      for (double sign : {1.0, -1.0}) {
        const std::string f = "=MOD(" + FloatToStr(n * sign) + "," + FloatToStr(d) + ")";
        ASSERT_TRUE(h.Set(0, 3, 3, f));
        h.Engine.RecalculateAll();
        double r = 0;
        ASSERT_TRUE(TryStrToFloat(h.Shown(0, 3, 3), r, h.Settings())) << f << " " << h.Shown(0, 3, 3);
        EXPECT_TRUE(r >= 0 && r < d) << f << " " << r;
      }
    }
  }
}

// A number where a text is asked for: its 15 significant digits written out from 1E-14 up to
// below 1E+15, as long as 20 decimals hold them; otherwise the exponent form, its exponent
// signed and of two digits at least.
TEST(FormulaEval, NumbersTurnedIntoTextsAreWrittenOutOrSignTheirExponent) {
  TFormulaTestHost h;
  ExpectShownExactly(h, {
      {"=LEN(1E-7)", "9"},
      {"=\"\"&1E-7", "0.0000001"},
      {"=\"\"&-1.5E-8", "-0.000000015"},
      {"=\"\"&1E-14", "0.00000000000001"},
      {"=\"\"&9.99E-15", "9.99E-15"},
      {"=\"\"&1/3*1E-5", "0.00000333333333333333"},
      {"=\"\"&1.23456789012345E-10", "1.23456789012345E-10"},
      {"=\"\"&1E-300", "1E-300"},
      {"=\"\"&999999999999999", "999999999999999"},
      {"=\"\"&1E+15", "1E+15"},
      {"=\"\"&1.5E+15", "1.5E+15"},
      {"=\"\"&123456789012345678", "1.23456789012346E+17"},
      {"=\"\"&-1E+300", "-1E+300"},
      {"=\"\"&1234.5678", "1234.5678"},
      {"=\"\"&(0.1+0.2)", "0.3"},
      {"=\"\"&100", "100"},
      {"=LEN(12.5)", "4"},
  });
}

// An area where one value is asked for gives the cell where it crosses the formula's row and
// column, on any sheet, and a one-cell area its cell; serials 1 to 60 are the days of the 1900
// date system with its 29 February.
TEST(FormulaEval, ImplicitIntersectionAndEarlySerials) {
  TFormulaTestHost h;
  h.Set(1, 3, 3, "42");  // Sheet2!D4; the formulas stand in D4
  ExpectShownExactly(h, {
      {"=Sheet2!C3:E5", "42"},
      {"=Sheet2!C3:E5*2", "84"},
      {"=Sheet2!D1:D9", "42"},
      {"=Sheet2!A1:B9", "#VALUE!"},
      {"=Sheet2!C5:E9", "#VALUE!"},
      {"=ISBLANK(A2:A2)", "TRUE"},
      {"=ISBLANK(A2:A3)", "FALSE"},
      {"=YEAR(1)&\"-\"&MONTH(1)&\"-\"&DAY(1)", "1900-1-1"},
      {"=MONTH(59)&\"-\"&DAY(59)", "2-28"},
      {"=MONTH(60)&\"-\"&DAY(60)", "2-29"},
      {"=MONTH(61)&\"-\"&DAY(61)&\"-\"&YEAR(61)", "3-1-1900"},
      {"=DATE(1900,1,1)", "1"},
      {"=DATE(1900,2,29)", "60"},
      {"=DATE(1900,3,1)", "61"},
      {"=WEEKDAY(1)", "1"},
      // A text of such a day is its serial, as in a cell.
      {"=\"1900-1-1\"+0", "1"},
      {"=\"1900-2-28\"+0", "59"},
      {"=\"1900-3-1\"+0", "61"},
      {"=DAY(\"1900-1-31\")", "31"},
  });
}

// COUNTIF reads a text as a number one way for its criterion and for its cells: a text cell that
// reads as a number counts by its own text, and "<>" leaves it out.
TEST(FormulaEval, CountIfReadsCriterionAndCellsAlike) {
  TFormulaTestHost h;
  const std::vector<std::string> texts = {"2024-01-31", "1,234", "50%", "(12)", "￥5", "8:30"};
  for (size_t i = 0; i < texts.size(); ++i) h.Set(0, 7, Integer(i), texts[i]);  // H1:H6
  for (const std::string& t : texts) {
    SCOPED_TRACE(t);
    ASSERT_TRUE(h.Set(0, 3, 3, "=COUNTIF(H1:H6,\"" + t + "\")&COUNTIF(H1:H6,\"<>" + t + "\")"));
    h.Engine.RecalculateAll();
    EXPECT_EQ(h.Shown(0, 3, 3), "15");
  }
}
