/*
 * Checks how numbers and text turn into strings and back: Format with its % specifiers, integer
 * and hex conversion, FormatFloat pictures such as "#,##0.00", and the parsers for integers and
 * floats. Tables pair an input with the exact text or value expected, and bad input must end in
 * EConvertError, a false result or the caller's default. Separators and currency come from a
 * regional profile handed to the call, Chinese or German, so those rows do not depend on the
 * machine's locale. Random tests use fixed seeds, which makes a failure repeatable, and take the
 * standard library's own conversions as the reference for parsing and rounding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <random>

#include "support/Regional.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace kx;

namespace {

using test::kChinese;
using test::kGerman;

}  // namespace

TEST(Format, Conversions) {
  struct Case {
    const char* pattern;
    std::vector<TVarRec> args;
    const char* expected;
  };
  // An index such as 1: also moves the running position: in "%1:s %0:s %s" the last %s follows
  // argument 0 and so takes argument 1, giving "b a b". A * takes the width or precision from the
  // arguments ahead of the value, and a negative width aligns left, so {-4, 7} gives "7   ". A
  // plain int prints as 32 bits under %u and %x, while %d also takes the full 64-bit range. Exact
  // halves go away from zero, and a result that rounds to zero loses its minus sign.
  const Case cases[] = {
      {"%d", {42}, "42"},
      {"%5d|%-5d|", {42, 42}, "   42|42   |"},
      {"%.3d", {-5}, "-005"},
      {"%d", {-9223372036854775807LL - 1}, "-9223372036854775808"},
      {"%u", {-1}, "4294967295"},
      {"%x %X %.4x", {255, 171, 255}, "FF AB 00FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%s and %s", {"a", std::string("b")}, "a and b"},
      {"%.2s|%4s|%-4s|", {"abc", "ab", "ab"}, "ab|  ab|ab  |"},
      {"%1:s %0:s %s", {"a", "b"}, "b a b"},
      {"%*d|%-*d|", {5, 42, 4, 7}, "   42|7   |"},
      {"%*d|", {-4, 7}, "7   |"},
      {"%.*f", {1, 2.25}, "2.3"},
      {"%%d %d%%", {50}, "%d 50%"},
      {"%f", {1.005}, "1.00"},           // 1.00499999999999989...
      {"%.1f|%.1f", {0.25, -0.25}, "0.3|-0.3"},
      {"%.0f", {0.5}, "1"},
      {"%.2f", {-0.001}, "0.00"},
      {"%8.3f|", {3.14159}, "   3.142|"},
      {"%.3f", {2.0005}, "2.001"},        // 2.00050000000000016...
      {"%f", {1e20}, "100000000000000000000.00"},
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.000123}, "-1.23E-004"},
      {"%g|%g|%g", {0.5, 1e20, 1.0 / 3}, "0.5|1E20|0.333333333333333"},
      {"%.3g", {1234.5}, "1.23E3"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {-1234.5}, "-1,235"},
      {"%m|%m", {1234.5, -3.0}, "￥1,234.50|￥-3.00"},
      {"%p", {reinterpret_cast<const void*>(0x1234)}, "00001234"},
      {"%s", {std::string("中文")}, "中文"},
      {"%f|%e", {std::nan(""), -INFINITY}, "NAN|-INF"},
      {"no arguments", {}, "no arguments"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.pattern, c.args, kChinese), c.expected) << c.pattern;
  // Called without settings; an integer and a string contain no separator, so the default profile
  // cannot change the result.
  EXPECT_EQ(Format("%d-%s", {7, "x"}), "7-x");
}

// The German profile swaps the two separators and puts the currency sign after the amount with a
// blank between, so the minus sign stays in front of the digits: "-1,00 €".
TEST(Format, RegionalSeparatorsAndCurrency) {
  struct Case {
    const char* pattern;
    double v;
    const char* expected;
  } cases[] = {
      {"%n", 1234.5, "1.234,50"}, {"%m", 1234.5, "1.234,50 €"}, {"%m", -1.0, "-1,00 €"},
      {"%.1f", 0.25, "0,3"},      {"%g", 1.5, "1,5"},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.pattern, {c.v}, kGerman), c.expected) << c.pattern;
}

TEST(Format, BadPatternsAndArgumentsRaise) {
  struct Case {
    const char* pattern;
    std::vector<TVarRec> args;
  };
  // An argument of the wrong kind is refused, not converted: even the integer 1 does not serve %f.
  // The other rows run out of arguments, index past them, stop before the specifier letter, use an
  // unknown letter, or ask for a width or precision too large to honour.
  const Case cases[] = {
      {"%d", {"x"}},      {"%s", {1}},         {"%f", {1}},           {"%p", {1}},
      {"%d", {}},         {"%d %d", {1}},      {"%", {}},             {"abc %", {1}},
      {"%5", {1}},        {"%y", {1}},         {"%*d", {"x", 1}},     {"%99999999d", {1}},
      {"%2:d", {1}},      {"%.99999999f", {1.0}}, {"%-", {1}},        {"%1:", {1, 2}},
  };
  for (const auto& c : cases) EXPECT_THROW(Format(c.pattern, c.args, kChinese), EConvertError) << c.pattern;
}

TEST(Format, ErrorMessagesQuoteThePattern) {
  auto message = [](const char* pattern, std::vector<TVarRec> args) {
    try {
      Format(pattern, args, kChinese);
    } catch (const EConvertError& e) {
      return e.Message;
    }
    // Returned when nothing was raised, so a missing exception shows up as a text mismatch.
    return std::string("no error");
  };
  EXPECT_EQ(message("%d", {"x"}), "Format '%d' invalid or incompatible with argument");
  EXPECT_EQ(message("%d %d", {1}), "No argument for format '%d %d'");
  // Long patterns are quoted up to 31 bytes, never cutting a character in two.
  EXPECT_EQ(message("0123456789012345678901234567890123456789%d", {}),
            "No argument for format '0123456789012345678901234567890'");
  // Thirty digits and a three-byte character make 33 bytes; the limit of 31 falls inside the
  // character, so the quote stops after 30.
  EXPECT_EQ(message("012345678901234567890123456789中%d", {}),
            "No argument for format '012345678901234567890123456789'");
}

TEST(Format, PatternsFromDataNeverReadPastTheirArguments) {
  // Random patterns over the specifier alphabet: each either formats or raises EConvertError.
  std::mt19937 rng(99);
  // The repeated % raises the share of patterns that contain a specifier at all.
  const char alphabet[] = "%%%dsxfegnmpu*:.-0123456789 ab";
  // One integer, one float and one string, so that specifiers of each kind can find a match and
  // run to the end as well as fail.
  std::vector<TVarRec> args = {1, 2.5, "s"};
  for (int i = 0; i < 20000; ++i) {
    std::string p;
    int len = int(rng() % 12);
    // The -1 leaves out the literal's closing NUL, which sizeof counts.
    for (int k = 0; k < len; ++k) p.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
    try {
      Format(p, args, kChinese);
    } catch (const EConvertError&) {
    }
  }
}

// The second argument of IntToHex is a minimum digit count and never cuts: -1 with 2 still gives
// all eight digits of a 32-bit value, and 0 with 0 still gives one digit.
TEST(IntegerText, IntToStrAndIntToHex) {
  EXPECT_EQ(IntToStr(-123), "-123");
  EXPECT_EQ(IntToStr(9223372036854775807LL), "9223372036854775807");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(0x123456789LL, 1), "123456789");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

// Leading blanks are skipped, but a trailing blank or a leading tab makes the text invalid. Hex
// may fill all 32 bits and wraps, so $ffffffff is -1, while the decimal 2147483648 is out of
// range.
TEST(IntegerText, StrToIntTable) {
  struct Case {
    const char* s;
    bool ok;
    Integer v;
  } cases[] = {
      {"42", true, 42},         {"  -7", true, -7},       {"+8", true, 8},
      {"$FF", true, 255},       {"$ffffffff", true, -1},  {"0x10", true, 16},
      {"-$10", true, -16},      {"2147483647", true, 2147483647}, {"-2147483648", true, -2147483647 - 1},
      {"007", true, 7},         {"2147483648", false, 0}, {"12 ", false, 0},
      {"", false, 0},           {" ", false, 0},          {"1.0", false, 0},
      {"abc", false, 0},        {"$", false, 0},          {"-", false, 0},
      {"$100000000", false, 0}, {"1 2", false, 0},        {"\t1", false, 0},
  };
  for (const auto& c : cases) {
    // Starts at a value no row expects, so a success that stores nothing is noticed.
    Integer v = 12345;
    EXPECT_EQ(TryStrToInt(c.s, v), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, c.v) << c.s;
      EXPECT_EQ(StrToInt(c.s), c.v);
    } else {
      EXPECT_EQ(StrToIntDef(c.s, -99), -99) << c.s;
    }
  }
  try {
    StrToInt("x1");
    // Reached only if StrToInt raised nothing.
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'x1' is not a valid integer value");
  }
  EXPECT_EQ(StrToInt64("-9223372036854775808"), -9223372036854775807LL - 1);
  EXPECT_EQ(StrToInt64("$FFFFFFFFFFFFFFFF"), -1);
  EXPECT_THROW(StrToInt64("9223372036854775808"), EConvertError);
}

// Values are cut to fifteen significant digits, which turns 0.1 + 0.2 into "0.3". The exponent
// form begins at 1E15 upwards and is used for 1.5E-5, while 0.0001 is still written out.
TEST(FloatText, FloatToStrTable) {
  struct Case {
    double v;
    const char* expected;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1.0, "1"},
      {-1.5, "-1.5"},
      {1e15, "1E15"},
      {999999999999999.0, "999999999999999"},
      {9.999999999999999e14, "1E15"},  // 16 nines round up into the exponent form
      {1.5e-5, "1.5E-5"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {123456789012345678.0, "1.23456789012346E17"},
      {1e-300, "1E-300"},
      {-1e300, "-1E300"},
      {12345.678, "12345.678"},
      {-0.000012, "-1.2E-5"},
      {std::nan(""), "NAN"},
      {INFINITY, "INF"},
      {-INFINITY, "-INF"},
  };
  for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.v, kChinese), c.expected) << c.v;
  EXPECT_EQ(FloatToStr(-1.5, kGerman), "-1,5");
  EXPECT_EQ(FloatToStr(2.5), "2.5");
}

// A picture holds up to three parts split by semicolons: positive, negative and zero. An empty
// negative part falls back to the first with a minus sign. The zero part is chosen after rounding,
// so 0.001 under two decimals gives "Zero". A 0 forces a digit and a # drops an idle one, except
// between zeros: "0.0#0" turns 2.1 into "2.100". E+ writes the exponent's sign in both directions,
// E- just the minus.
TEST(FloatText, FormatFloatTable) {
  struct Case {
    const char* format;
    double v;
    const char* expected;
  } cases[] = {
      {"0", 0.5, "1"},
      {"0", 2.5, "3"},
      {"0", -0.5, "-1"},
      {"0.00", 1234, "1234.00"},
      {"#.##", 1234, "1234"},
      {"#.##", 0.5, ".5"},
      {"#.##", 0, ""},
      {"#.##", -1234.567, "-1234.57"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", 0.5, "0.50"},
      {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
      {"#,##0.00;;Zero", 0, "Zero"},
      {"#,##0.00;;Zero", -1234, "-1,234.00"},
      {"#,##0.00;;Zero", 0.001, "Zero"},
      {"0.000E+00", 1234, "1.234E+03"},
      {"0.000E+00", 0.5, "5.000E-01"},
      {"0.000E+00", -1234, "-1.234E+03"},
      {"#.###E-0", 1234, "1.234E3"},
      {"#.###E-0", 0.5, "5E-1"},
      {"#.###E-0", 0, "0E0"},
      {"0.00", 1.005, "1.00"},   // the double is 1.00499999999999989...
      {"0.00", 1.015, "1.01"},   // 1.01499999999999990...
      {"0.0", 0.05, "0.1"},      // 0.05000000000000000277...
      {"#.#", 2.25, "2.3"},      // an exact half goes away from zero
      {"0.00 'cm'", 1.5, "1.50 cm"},
      {"\"￥\"#,##0", 1234, "￥1,234"},
      {"", 1.5, "1.5"},
      {"00000", 42, "00042"},
      {"#", 1234567, "1234567"},
      {"#,#", 1234567, "1,234,567"},
      {"0.00", -0.001, "0.00"},
      {"0.###", 2.1, "2.1"},
      {"0.0#0", 2.1, "2.100"},
      {"#.#", 12.04, "12"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.v, kChinese), c.expected) << c.format << " " << c.v;
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5, kGerman), "1.234,50");
  EXPECT_EQ(FormatFloat("0.00", 3.14159), "3.14");
}

// Blanks around the number are allowed, thousands separators are not, even the profile's own:
// "1.000,5" fails in German. Too small a number becomes 0 and succeeds, while too large a one
// fails.
TEST(FloatText, StrToFloatUnderBothProfiles) {
  struct Case {
    const TRegionalSettings* rs;
    const char* s;
    bool ok;
    double v;
  } cases[] = {
      {&kChinese, "1.5", true, 1.5},      {&kChinese, " 2.25 ", true, 2.25},
      {&kChinese, "-1e3", true, -1000},   {&kChinese, ".5", true, 0.5},
      {&kChinese, "5.", true, 5},         {&kChinese, "+3", true, 3},
      {&kChinese, "1E-400", true, 0},     {&kChinese, "0.1", true, 0.1},
      {&kChinese, "4.9406564584124654E-324", true, 4.9406564584124654E-324},
      {&kChinese, "1.7976931348623157E308", true, 1.7976931348623157E308},
      {&kChinese, "0000000000000000000000000000001e-5", true, 1e-5},
      {&kChinese, "", false, 0},          {&kChinese, "1,5", false, 0},
      {&kChinese, "abc", false, 0},       {&kChinese, "1e", false, 0},
      {&kChinese, "1.2.3", false, 0},     {&kChinese, "1e400", false, 0},
      {&kChinese, "--1", false, 0},       {&kChinese, ".", false, 0},
      {&kChinese, "1 000", false, 0},     {&kChinese, "NAN", false, 0},
      {&kGerman, "1,5", true, 1.5},       {&kGerman, "-0,25e1", true, -2.5},
      {&kGerman, "1.5", false, 0},        {&kGerman, "1.000,5", false, 0},
  };
  for (const auto& c : cases) {
    double v = 99;
    EXPECT_EQ(TryStrToFloat(c.s, v, *c.rs), c.ok) << c.s;
    if (c.ok) {
      // Compared exactly, without a tolerance, since the parser must return the nearest double.
      EXPECT_EQ(v, c.v) << c.s;
    }
  }
  try {
    StrToFloat("1,5", kChinese);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'1,5' is not a valid floating point value");
  }
  EXPECT_EQ(StrToFloatDef("x", 7.5), 7.5);
}

TEST(FloatText, StrToFloatIsCorrectlyRounded) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 20000; ++i) {
    // Random bits reach all magnitudes, subnormals included, far more evenly than random values
    // would; clearing the top bit keeps the number non-negative.
    UInt64 bits = rng() & ~(UInt64(1) << 63);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    if (!std::isfinite(d)) continue;
    char buf[64];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so any other result is a parser error. It adds no NUL, hence the explicit length below.
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    ASSERT_EQ(StrToFloat(std::string_view(buf, size_t(r.ptr - buf)), kChinese), d) << buf;
  }
}

// Numbers are rounded from their first seventeen digits unless those end in a 5 just after the
// kept digits; the exact expansion (glibc prints it) must round the same wherever it is no half.
TEST(FloatText, FixedAndScientificFormatsRoundTheExactValue) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Form {
    const char* format;
    int decimals;
    bool scientific;
  } forms[] = {{"0", 0, false}, {"0.00", 2, false}, {"0.000000", 6, false}, {"0.000E+00", 3, true}};
  for (int i = 0; i < 40000; ++i) {
    // The power runs from -6 to 12, so values range from tiny fractions to just under 10^12.
    double v = unit(rng) * std::pow(10.0, int(rng() % 19) - 6);
    if (i % 2) v = std::round(v * 1000) / 1000;  // few decimals: values next to a half
    for (const Form& f : forms) {
      char exact[1200];
      // A double has at most 1074 decimals, so 1100 print its value in full with no rounding.
      std::snprintf(exact, sizeof exact, f.scientific ? "%.1100e" : "%.1100f", v);
      std::string_view s(exact);
      const size_t point = s.find('.');
      // Index of the first dropped digit: for "0.125" and two decimals the point is at 1 and the
      // cut at 4, the 5.
      const size_t cut = point + 1 + size_t(f.decimals);
      std::string_view rest = s.substr(cut, s.find_first_of("eE") == std::string_view::npos
                                                ? std::string_view::npos
                                                : s.find_first_of("eE") - cut);
      // printf takes an exact half to the even digit and FormatFloat away from zero, so the two
      // may rightly differ here.
      if (!rest.empty() && rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string_view::npos)
        continue;  // an exact half: the table above has those
      char want[64];
      // %E writes a sign and at least two exponent digits, the same shape as the picture
      // "0.000E+00".
      std::snprintf(want, sizeof want, f.scientific ? "%.*E" : "%.*f", f.decimals, v);
      std::string expected = want;
      if (f.decimals == 0) expected.erase(std::remove(expected.begin(), expected.end(), '.'), expected.end());
      ASSERT_EQ(FormatFloat(f.format, v, kChinese), expected) << f.format << " " << exact;
    }
  }
}
