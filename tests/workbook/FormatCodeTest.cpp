// Number format codes of workbook files, shown as LibreOffice shows them (each case checked
// against its display of the same code); tests/data/corpus/sheets holds the whole dialog's worth.
#include "workbook/FormatCode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/Regional.h"

namespace kx {
namespace {

using test::kChinese;

// 2026-01-15, a Thursday, and a time of day in seconds.
constexpr double kDay = 46037;
double At(double seconds) { return kDay + seconds / 86400; }

TEST(FormatCode, CodesShowValuesAsTheySay) {
  const struct {
    const char* Code;
    double Value;
    const char* Shown;
    Integer Color;  // -1: the code names none
  } cases[] = {
      // What a sheet showed otherwise than its format says.
      {"\"¥\"#,##0.00", 1234.5, "¥1,234.50", -1},
      {"[$¥-804]#,##0.00", -1234.5, "-¥1,234.50", -1},
      {"\"-¥\"#,##0", 1234.5, "-¥1,235", -1},
      {"0.0%", -0.0004, "0.0%", -1},  // a negative that shows as 0 loses its sign
      {"0.0%", 0.125, "12.5%", -1},
      {"0.00%", 0.12345, "12.35%", -1},
      {"#,##0,", 12345678, "12,346", -1},
      {"#,##0.0,,", 12345678, "12.3", -1},
      {"[h]:mm:ss", 1.5, "36:00:00", -1},
      {"[mm]:ss", 1.5, "2160:00", -1},
      {"0.000E+00", 123456, "1.235E+05", -1},
      {"0.00E+00", 99999, "1.00E+05", -1},
      {"##0.0E+0", 0.5, "500.0E-3", -1},
      {"# ?/?", 0.5, " 1/2", -1},
      {"# ?/?", 1234.5678, "1234 4/7", -1},
      {"# ?/?", 0, "0    ", -1},
      {"# ?/?", 0.97, "1    ", -1},
      {"# ?\?/16", 0.125, "  2/16", -1},
      {"# ?\?\?/???", 3.14159, "3  16/113", -1},
      {"?/?", 1234.5678, "8642/7", -1},
      // A fixed denominator takes the nearest numerator, halves up as the decimal digits say.
      {"# ?/10", 0.65, " 7/10", -1},
      {"# ?/10", 1.65, "1 7/10", -1},
      {"# ?/10", 0.64, " 6/10", -1},
      {"aaaa", kDay, "星期四", -1},
      {"aaa", kDay, "四", -1},
      {"000000", 42, "000042", -1},
      {"#,##0.00\"元\"", 12800, "12,800.00元", -1},
      {"hh:mm:ss", At(13 * 3600 + 45 * 60 + 30), "13:45:30", -1},
      {"yyyy-mm-dd", kDay, "2026-01-15", -1},
      {"\\+0;\\-0;0", 5, "+5", -1},
      {"\\+#,##0.00;\\-#,##0.00;#,##0.00", 1234.5, "+1,234.50", -1},
      // Sections, conditions and colours.
      {"#,##0;(#,##0)", -42, "(42)", -1},
      {"#,##0.00_);(#,##0.00)", -0.0004, "(0.00)", -1},
      {"#,##0.00_);(#,##0.00)", 1.5, "1.50 ", -1},
      {"0.00;[Red]-0.00", -1.5, "-1.50", 2},
      {"[Blue]0", 5, "5", 4},
      {"[Color10]0", 5, "5", 9},
      {"[<0]\"负\";[>0]\"正\";\"零\"", -3, "负", -1},
      {"[<0]\"负\";[>0]\"正\";\"零\"", 0, "零", -1},
      {"[>=100]0;0.0", 5, "5.0", -1},
      // A negative number keeps its minus in the first section, but where its condition picks
      // the negatives; a later section shows it without, as the negative section does.
      {"[<100]0.0;0.00", -5, "-5.0", -1},
      {"[<=9999999]###-####;(###) ###-####", -1, "--1", -1},
      {"[=-5]0.0;0.00", -5, "-5.0", -1},
      {"[<0]0.0;0.00", -5, "5.0", -1},
      {"[<=0]0.0;0.00", -5, "5.0", -1},
      {"[>=-100]0;0.0", -200, "200.0", -1},
      {"[>100]0;[<-100]0;0.0", -200, "200", -1},
      {"[>100]0;[<-100]0;0.0", -5, "5.0", -1},
      // Rounding: halves away from zero on the 15 significant digits.
      {"0.00", 0.125, "0.13", -1},
      {"0.00", 1.005, "1.01", -1},
      {"0", -0.4, "0", -1},
      {"#", 0, "", -1},
      {".00", 1234.5678, "1234.57", -1},
      {"$#,##0.--", 0, "$0.--", -1},
      {"$#,##0.--", 0.5, "$0.50", -1},
      {"[$-804]#,##0.00\\ CCC", 5, "5.00 CNY", -1},
      {"[$-409]#,##0.00\\ CCC", -5, "-5.00 USD", -1},
      {"General\"元\"", 1234.5, "1234.5元", -1},
      {"G/通用格式\"元\"", -1234.5, "-1234.5元", -1},
      // A clock drops the fraction of a second it does not show; an elapsed time rounds it;
      // shown decimals round but never carry into the seconds.
      {"hh:mm:ss", At(86398.96), "23:59:58", -1},
      {"[hh]:mm:ss", 0.999988, "23:59:59", -1},
      {"mm:ss.0", 0.999988, "59:58.9", -1},
      // An elapsed time rounds to what it shows and carries it into every unit; a negative one
      // is a duration with a minus, unless it rounds to nothing.
      {"[h]:mm", 1234.5678, "29629:37", -1},
      {"[h]:mm", 0.0416, "0:59", -1},
      {"h:mm", 0.0416, "0:59", -1},
      {"[h]:mm", 0.999995, "24:00", -1},
      {"[h]:mm:ss.00", 0.49999999, "12:00:00.00", -1},
      {"[mm]:ss.0", 0.999988, "1439:59.0", -1},
      {"[ss]", 1234.5678, "106666658", -1},
      {"[h]:mm", -0.25, "-6:00", -1},
      {"[hh]:mm:ss", -0.0004, "-00:00:35", -1},
      {"[h]:mm", -0.000001, "0:00", -1},
      {"ss.000", 0.999988, "58.963", -1},
      {"hh:mm AM/PM", At(13 * 3600 + 45 * 60), "01:45 PM", -1},
      {"hh:mm AM/PM", kDay, "12:00 AM", -1},
      // Codes other writers of such files put in: "!" before a literal, the Chinese AM/PM.
      {"上午/下午h\"时\"mm\"分\"", At(13 * 3600 + 45 * 60), "下午1时45分", -1},
      {"0!.0000\"万\"", 123456, "12.3456万", -1},
      {"[<=9999999]###-####;(###) ###-####", 5551234, "555-1234", -1},
      {"[<=9999999]###-####;(###) ###-####", 5551234567, "(555) 123-4567", -1},
      // Names in the code's locale.
      {"[$-409]dddd, mmmm d, yyyy", kDay, "Thursday, January 15, 2026", -1},
      {"[$-409]ddd dd/mmm yy", kDay, "Thu 15/Jan 26", -1},
      {"[$-804]mmmm", kDay, "一月", -1},
      {"[$-804]d\\-mmm\\-yy", kDay, "15-1月-26", -1},
      {"[$-804]dddd", kDay, "星期四", -1},
      {"[$-804]AM/PM\\ hh\\时mm\\分", At(13 * 3600 + 45 * 60), "下午 01时45分", -1},
      {"[$-409]QQ\\ yy", kDay, "1st quarter 26", -1},
      {"[$-804]yyyy\\年QQ", kDay, "2026年第1季度", -1},
      {"[$-409]WW", 36525, "1", -1},  // 1999-12-31: the week of 2000-01-01
      {"[$-804]WW", 36526, "52", -1},  // 2000-01-01 in the ISO week 52 of 1999
      {"[$-804]WW", kDay, "3", -1},
      // Numeral byte 01 is the digits 0 to 9, calendar byte 01 the Gregorian calendar.
      {"[$-1010409]m/d/yyyy", 40170, "12/23/2009", -1},
      {"[$-1010409]0.000%", 0.00233, "0.233%", -1},
      {"[$-2010000]0", 5, "5", -1},
      // Nothing this reader knows: the General number, never another number.
      {"[DBNum1][$-804]0", 1235, "1235", -1},
      {"[~buddhist]yyyy", kDay, "46037", -1},
      {"ggg yyyy", kDay, "46037", -1},
      {"0;0;0;@;0", 5, "5", -1},
      // A serial below 0 is a day before 1899-12-30 and the time after its midnight, back to
      // the Gregorian calendar's first day.
      {"yyyy-mm-dd", -1, "1899-12-29", -1},
      {"hh:mm", -0.25, "18:00", -1},
      {"yyyy-mm-dd hh:mm:ss.000", -1234.5678, "1896-08-12 10:22:22.080", -1},
      {"[$-409]dddd WW", -5, "Monday 52", -1},
      {"yyyy-mm-dd", -115858, "1582-10-15", -1},
      {"yyyy-mm-dd", -115859, "-115859", -1},
      {"yyyy-mm-dd", 2958466, "2958466", -1},
      // A number under a code of a text section alone: its 15 digits in full.
      {"@\" 先生\"", 1234.5, "1234.5", -1},
      {"@", 1e20, "1.00000000000000E+20", -1},
      {"@", -1.5e15, "-1.50000000000000E+15", -1},
      {"@", 1e15, "1000000000000000", -1},
      {"@", 1e-10, "0.0000000001", -1},
      {"@", 1.2e-20, "0.00000000000000000001", -1},
      {"@", -1e-21, "0", -1},
      {"@", 1.0 / 3, "0.333333333333333", -1},
      {"General\"元\"", 1e20, "1.00000000000000E+20元", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Code) + " of " + std::to_string(c.Value));
    const TFormatCode code(c.Code);
    Integer color = -1;
    EXPECT_EQ(code.FormatNumber(c.Value, color, kChinese), c.Shown);
    EXPECT_EQ(color, c.Color);
  }
}

// A formula's result keeps 15 significant digits: a date and time of 2024-25 is then a few
// microseconds off its second, either way. It shows the second it is, in a clock and in a
// duration; so does the value with every digit.
TEST(FormatCode, TimesCutTo15DigitsShowTheSecondTheyAre) {
  const TFormatCode clock("yyyy-mm-dd hh:mm:ss"), duration("[h]:mm:ss");
  auto padded = [](long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  Integer color = -1;
  int checked = 0;
  for (Integer day = 45292; day <= 46022; day += 3)
    for (Integer second = 0; second < 86400; second += 997) {
      const double exact = day + second / 86400.0;
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.15g", exact);
      const std::string time = padded(second / 3600) + ":" + padded(second / 60 % 60) + ":" + padded(second % 60);
      for (const double v : {exact, std::strtod(digits, nullptr)}) {
        const std::string shown = clock.FormatNumber(v, color, kChinese);
        ASSERT_EQ(shown.substr(11), time) << digits;
        ASSERT_EQ(duration.FormatNumber(v, color, kChinese), std::to_string(day * 24 + second / 3600) + time.substr(2))
            << digits;
        ++checked;
      }
    }
  EXPECT_GT(checked, 40000);
  // The example of a sheet: =TIME(8,0,0)+45657 under hh:mm:ss.
  EXPECT_EQ(TFormatCode("hh:mm:ss").FormatNumber(45657.3333333333, color, kChinese), "08:00:00");
  // A second that is one is not moved: 12:00:00.6 is still 12:00:00 on a clock.
  EXPECT_EQ(TFormatCode("hh:mm:ss").FormatNumber(45657.5 + 0.6 / 86400, color, kChinese), "12:00:00");
  EXPECT_EQ(TFormatCode("hh:mm:ss.000").FormatNumber(45657.5 - 0.001 / 86400, color, kChinese), "11:59:59.999");
}

// Numbers far past the digits a double holds, or far below the shown decimals: 15 significant
// digits and zeros after them, as LibreOffice shows the same cells of an .xls; a number that no
// section can show (a hundredfold past the largest double, a fraction, a date beyond 9999) is
// the General number, which reads back as the value.
TEST(FormatCode, NumbersFarPastTheirDigits) {
  const double largest = 1.7976931348623157e308;
  const std::string zeros300(300, '0');
  const struct {
    const char* Code;
    double Value;
    std::string Shown;
  } cases[] = {
      {"0", 1e300, "1" + zeros300},
      {"0.00", -1e300, "-1" + zeros300 + ".00"},
      {"0.00%", 1e300, "1" + zeros300 + "00.00%"},
      {"0.00%", largest, "1.7976931348623157E+308"},
      {"0%", -largest, "-1.7976931348623157E+308"},
      {"0.00", largest, "179769313486232" + std::string(294, '0') + ".00"},
      {"#,##0.00", 123456789012345678.0, "123,456,789,012,346,000.00"},
      {"0.00%", 123456789012345678.0, "12345678901234600000.00%"},
      {"\"¥\"#,##0.00", 1e20, "¥100,000,000,000,000,000,000.00"},
      {"[$¥-804]#,##0.00", -123456789012345678.0, "-¥123,456,789,012,346,000.00"},
      {"#,##0.0,,", 123456789012345678.0, "123,456,789,012.3"},
      {"0.00E+00", largest, "1.80E+308"},
      {"0E+0", largest, "2E+308"},
      {"##0.0E+0", largest, "179.8E+306"},
      {"0.00E+00", 1e-300, "1.00E-300"},
      {"0.00E+00", -1e-300, "-1.00E-300"},
      {"General", largest, "1.7976931348623157E+308"},
      {"General", 1e300, "1E+300"},
      {"General", 123456789012345678.0, "1.23456789012346E+17"},
      {"@", largest, "1.79769313486232E+308"},
      {"General\\ \"元\"", 1e300, "1.00000000000000E+300 元"},
      {"# ?/?", 1e300, "1E+300"},
      {"?/8", -1e20, "-1E+20"},
      {"yyyy-mm-dd", 1e300, "1E+300"},
      {"[h]:mm:ss", -1e300, "-1E+300"},
      // Far below the decimals: zeros, without a minus.
      {"0.00", 1e-300, "0.00"},
      {"0.00%", 1e-300, "0.00%"},
      {"#,##0.00", -1e-300, "0.00"},
      {"0.00%", 4.9e-324, "0.00%"},
      {"yyyy-mm-dd hh:mm", -1e-300, "1899-12-30 00:00"},
  };
  for (const auto& c : cases) {
    const TFormatCode code(c.Code);
    Integer color = -1;
    EXPECT_EQ(code.FormatNumber(c.Value, color, kChinese), c.Shown) << c.Code << " of " << c.Value;
  }
}

TEST(FormatCode, TextsShowInTheTextSection) {
  const struct {
    const char* Code;
    const char* Text;
    const char* Shown;
  } cases[] = {
      {"@\" 先生\"", "张三", "张三 先生"},
      {"[$-804]@", "0012", "0012"},
      {"@*-", "张三", "张三"},
      {"0.00;-0.00;0;\"[\"@\"]\"", "x", "[x]"},
      {"0.00", "x", "x"},
      // "General" in a text section shows the text.
      {"[Red][<-25]General;[Blue][>25]General;[Green]General;[Yellow]General\\ ", "foo", "foo "},
      {"0;0;0;\"(\"General\")\"", "bar", "(bar)"},
  };
  for (const auto& c : cases) {
    const TFormatCode code(c.Code);
    EXPECT_EQ(code.FormatText(c.Text), c.Shown) << c.Code;
    // And the text it shows so is that text.
    std::string text;
    EXPECT_TRUE(code.TextOfShown(c.Shown, text)) << c.Code;
    EXPECT_EQ(text, code.HasTextSection() ? c.Text : c.Shown) << c.Code;
  }
  std::string text;
  EXPECT_FALSE(TFormatCode("@\" 先生\"").TextOfShown("张三", text));
  EXPECT_FALSE(TFormatCode("@@").TextOfShown("xx", text));
  EXPECT_TRUE(TFormatCode("0;@").HasTextSection());
  EXPECT_TRUE(TFormatCode("0;0;0;\"x\"").HasTextSection());
  EXPECT_FALSE(TFormatCode("0.00").HasTextSection());
}

}  // namespace
}  // namespace kx
