#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <regex>

#include "FormulaTestHost.h"

using namespace kx;
using kx::test::TFormulaTestHost;

namespace {

// Formula (Chinese-profile notation), value under the Chinese profile, value under the German
// profile, as LibreOffice Calc computes them for the same cells
// (tests/data/workbook/formula_expected.py with formula_cases.txt).
struct TEvalCase {
  const char* Formula;
  const char* Chinese;
  const char* German;
};

const TEvalCase kCases[] = {
    {"1+2*3", "7", "7"},
    {"5-2-1", "2", "2"},
    {"2*3-1", "5", "5"},
    {"1+2<3", "FALSE", "FALSE"},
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
    {"SUM(A1:A5)", "0.5", "0,5"},
    {"COUNT(A1:A5)", "3", "3"},
    {"AVERAGE(A1:A5)", "0.166666666666667", "0,166666666666667"},
    {"MIN(A1:A5)", "-3", "-3"},
    {"MAX(A1:A5)", "2.5", "2,5"},
    {"MAX(A2:A3)", "0", "0"},
    {"COUNTA(A1:A5)", "4", "4"},
    {"COUNTBLANK(A1:A5)", "1", "1"},
    {"SUMSQ(A1,A4)", "7.25", "7,25"},
    {"AVERAGEA(2,4)", "3", "3"},
    {"1+AVERAGE(2,4)", "4", "4"},
    {"5+AND(TRUE,FALSE)", "5", "5"},
    {"OR(FALSE,FALSE,TRUE)", "TRUE", "TRUE"},
    {"NOT(0)", "TRUE", "TRUE"},
    {"IF(A2=0,0,1/A2)", "0", "0"},
    {"IF(1/0>1,\"a\",\"b\")", "#DIV/0!", "#DIV/0!"},
    {"IF(A1>0,\"pos\")", "pos", "pos"},
    {"IF(A1<0,\"neg\")", "FALSE", "FALSE"},
    {"ISERROR(1/0)", "TRUE", "TRUE"},
    {"ISERROR(A1)", "FALSE", "FALSE"},
    {"ISERR(1/0)", "TRUE", "TRUE"},
    {"ISNUMBER(A1)", "TRUE", "TRUE"},
    {"ISNUMBER(A3)", "FALSE", "FALSE"},
    {"ISTEXT(A3)", "TRUE", "TRUE"},
    {"ISBLANK(A2)", "TRUE", "TRUE"},
    {"ISBLANK(A1)", "FALSE", "FALSE"},
    {"ISNONTEXT(A3)", "FALSE", "FALSE"},
    {"ISNA(1/0)", "FALSE", "FALSE"},
    {"MOD(7,3)", "1", "1"},
    {"MOD(-1,3)", "2", "2"},
    {"MOD(7.5,2)", "1.5", "1,5"},
    {"MOD(1,-3)", "-2", "-2"},
    {"MOD(5,0)", "#DIV/0!", "#DIV/0!"},
    {"MOD(3000000000,7)", "4", "4"},
    {"ROUND(2.5,0)", "3", "3"},
    {"ROUND(-2.5,0)", "-3", "-3"},
    {"ROUND(1234.5,-2)", "1200", "1200"},
    {"ROUND(2.675,2)", "2.68", "2,68"},
    {"ROUNDDOWN(-2.5,0)", "-2", "-2"},
    {"ROUNDUP(-2.5,0)", "-3", "-3"},
    {"ROUNDDOWN(1234.567,-2)", "1200", "1200"},
    {"ROUNDUP(1234.567,-2)", "1300", "1300"},
    {"ROUNDUP(3000000000.5,0)", "3000000001", "3000000001"},
    {"TRUNC(-2.7)", "-2", "-2"},
    {"TRUNC(1234.567,-1)", "1230", "1230"},
    {"INT(-2.5)", "-3", "-3"},
    {"INT(3000000000.5)", "3000000000", "3000000000"},
    {"FACT(5)", "120", "120"},
    {"FACT(20)", "2.43290200817664e+18", "2,43290200817664e+18"},
    {"ODD(2)", "3", "3"},
    {"ODD(-2.5)", "-3", "-3"},
    {"EVEN(3)", "4", "4"},
    {"EVEN(-0.5)", "-2", "-2"},
    {"CEILING(2.1,0.5)", "2.5", "2,5"},
    {"FLOOR(-2.7,-1)", "-3", "-3"},
    {"CEILING(-2.5,-1)", "-2", "-2"},
    {"FLOOR(2.7,1)", "2", "2"},
    {"ABS(-3)", "3", "3"},
    {"SIGN(-2)", "-1", "-1"},
    {"SQRT(16)", "4", "4"},
    {"SQRT(-1)", "#NUM!", "#NUM!"},
    {"EXP(1)", "2.71828182845905", "2,71828182845905"},
    {"LN(10)", "2.30258509299405", "2,30258509299405"},
    {"LOG(100)", "2", "2"},
    {"LOG(8,2)", "3", "3"},
    {"LOG10(1000)", "3", "3"},
    {"LN(0)", "#NUM!", "#NUM!"},
    {"PI()", "3.14159265358979", "3,14159265358979"},
    {"SIN(PI()/2)", "1", "1"},
    {"COS(0)", "1", "1"},
    {"TAN(0)", "0", "0"},
    {"ATAN2(1,1)", "0.785398163397448", "0,785398163397448"},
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
    {"DATE(2020,1,1)", "43831", "43831"},
    {"YEAR(DATE(2020,1,1))", "2020", "2020"},
    {"DATE(2020,13,1)", "44197", "44197"},
    {"MONTH(DATE(2024,2,29))", "2", "2"},
    {"DAY(DATE(2024,3,0))", "29", "29"},
    {"WEEKDAY(DATE(2024,1,7))", "1", "1"},
    {"WEEKDAY(DATE(2024,1,7),2)", "7", "7"},
    {"WEEKDAY(DATE(2024,1,7),3)", "6", "6"},
    {"TIME(12,30,0)", "0.520833333333333", "0,520833333333333"},
    {"HOUR(0.75)", "18", "18"},
    {"MINUTE(TIME(1,2,3))", "2", "2"},
    {"SECOND(TIME(1,2,3))", "3", "3"},
    {"TRIM(\"  a  b  \")", "a b", "a b"},
    {"LEN(\"中文\")", "2", "2"},
    {"LEFT(\"中文字\",2)", "中文", "中文"},
    {"RIGHT(\"中文字\",1)", "字", "字"},
    {"MID(\"中文字符\",2,2)", "文字", "文字"},
    {"LEFT(\"abc\")", "a", "a"},
    {"MID(\"abc\",5,1)", "", ""},
    {"LOWER(\"ABC\")", "abc", "abc"},
    {"UPPER(\"abc\")", "ABC", "ABC"},
    {"CONCATENATE(\"a\",\"b\")&CONCATENATE(\"c\")", "abc", "abc"},
    {"LEN(B4)", "11", "11"},
    {"COUNTIF(A1:A5,\">0\")", "2", "2"},
    {"COUNTIF(A1:A5,1)", "1", "1"},
    {"COUNTIF(B1:B5,\"abc\")", "1", "1"},
    {"COUNTIF(A1:A5,\"<=2.5\")", "3", "3"},
    {"COUNTIF(B3:B5,\"10\")", "1", "1"},
    {"FIXED(1234.567,1)", "1,234.6", "1.234,6"},
    {"FIXED(1234.567,1,TRUE)", "1234.6", "1234,6"},
    {"FIXED(-0.5,0)", "-1", "-1"},
    {"\"10\"<\"9\"", "TRUE", "TRUE"},
    {"\"a\"<\"B\"", "TRUE", "TRUE"},
    {"Sheet2!A1+Sheet2!A2", "12", "12"},
    {"SUM(Sheet2!A1:A2)", "12", "12"},
    {"SUM(A1:A5 A4:B4)", "2.5", "2,5"},
    {"\"2.5\"+1", "3.5", "3,5"},
    {"A4&\"\"", "2.5", "2,5"},
    {"LEN(A4*10)", "2", "2"},
    {"TRIM(A4)&\"|\"", "2.5|", "2,5|"},
    {"A4*2>4.9", "TRUE", "TRUE"},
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
    ASSERT_TRUE(h.Set(0, 5, 20, Utf8ToAnsi(formula)));
    h.Engine.RecalculateAll();
    std::string got = AnsiToUtf8(h.Shown(0, 5, 20));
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

TEST(FormulaEval, TableAsLibreOfficeComputesChinese) { RunTable(false); }

TEST(FormulaEval, TableAsLibreOfficeComputesGerman) { RunTable(true); }
