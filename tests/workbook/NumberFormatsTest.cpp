#include "workbook/NumberFormats.h"

#include <gtest/gtest.h>

#include "platform/rtl/SysUtils.h"
#include "support/Regional.h"
#include "workbook/FormatCode.h"

namespace kx {
namespace {

using test::kChinese;
using test::kGerman;

TEST(FormatClasses, IdsFallIntoTheirClasses) {
  EXPECT_FALSE(IsKnownFormat(0));
  EXPECT_FALSE(IsKnownFormat(49));
  EXPECT_TRUE(IsKnownFormat(164));
  EXPECT_FALSE(IsKnownFormat(166));
  for (Integer id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47, 164, 165})
    EXPECT_TRUE(IsDateTimeFormat(id)) << id;
  for (Integer id : {0, 13, 23, 44, 48, 49, 166}) EXPECT_FALSE(IsDateTimeFormat(id)) << id;
  for (Integer id : {5, 6, 7, 8, 42, 43, 44}) EXPECT_TRUE(IsCurrencyFormat(id)) << id;
  EXPECT_FALSE(IsCurrencyFormat(41));
  for (Integer id : {1, 2, 3, 4, 9, 10, 11, 12, 13, 37, 38, 39, 40, 41, 48})
    EXPECT_TRUE(IsNumberFormat(id)) << id;
  EXPECT_FALSE(IsNumberFormat(14));
  EXPECT_EQ(BuiltInFormatString(21), "h:mm:SS");
  EXPECT_EQ(BuiltInFormatString(15), "d-mmm-y");
  EXPECT_EQ(BuiltInFormatString(30), "");
  EXPECT_EQ(BuiltInFormatString(165), "dd\\.mmmm\\.yy");
}

TEST(FormatClasses, FileFormatStringsClassifiedByTokens) {
  struct Case {
    std::string text;
    Word fileId;
    Word expected;
  } cases[] = {
      {"0.0%", 170, 10},
      // Fixed decimals keep their count, so that 0.000001 does not show as 0.00.
      {"#,##0.000", 170, 183},
      {"0.000000", 170, 171},
      {"0.0_ ;[Red]\\-0.0\\ ", 170, 166},
      {"[$-804]0.000000000000000", 170, 180},
      {"#,##0.00_);(#,##0.00)", 170, 4},
      {"0.0##", 170, 2},
      {"0.0000000000000000", 170, 2},
      {"yyyy-mm-dd hh:mm", 170, 22},
      {"@", 170, 49},
      {"dd/mm/yy", 170, 164},
      {"dd\\.mmmm\\.yy", 170, 165},
      {"[$-804]yyyy年m月d日", 176, 14},
      {"yyyy\"年\"m\"月\"d\"日\"", 177, 14},
      {"h\"时\"mm\"分\"", 178, 21},
      {"[h]:mm:ss", 170, 21},
      {"h:mm AM/PM", 170, 21},
      {"mm:ss", 170, 21},
      {"m/d/yy h:mm", 170, 22},
      {"0.00E+00", 170, 11},
      {"_($#,##0_);[Red]($#,##0)", 170, 7},
      {"[$￥-804]#,##0.00", 170, 7},
      {"[$¥-804]#,##0.00", 170, 7},
      {"\"¥\"#,##0.00", 170, 4},
      {"@\" 先生\"", 170, 49},
      {"\"$\"#,##0", 170, 4},
      {"#,##0;[Red]-#,##0", 170, 4},
      {"0.00", 170, 2},
      {"0", 170, 1},
      {"General", 170, 0},
      // A file's own id that equals one of the engine's date ids does not make a string a date.
      {"0.00%", 164, 10},
      {"@", 164, 49},
      {"#,##0", 165, 4},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatIdOfString(c.text, c.fileId), c.expected) << c.text;
}

// The string of every fixed-decimal format (which the writer puts into its FORMAT records) reads
// back as its id.
TEST(FormatClasses, FixedDecimalFormatsReadBackAsTheirIds) {
  for (bool grouped : {false, true})
    for (Integer decimals = 1; decimals <= MaxFixedDecimals; ++decimals) {
      const Word id = FixedFormatId(decimals, grouped);
      const std::string text = BuiltInFormatString(id);
      EXPECT_EQ(text, (grouped ? "#,##0." : "0.") + std::string(size_t(decimals), '0'));
      EXPECT_EQ(FormatIdOfString(text, 170), id) << text;
      EXPECT_EQ(FixedFormatDecimals(id), decimals) << text;
    }
  EXPECT_EQ(FixedFormatId(2, false), 2);
  EXPECT_EQ(FixedFormatId(0, true), 3);
  EXPECT_EQ(FixedFormatDecimals(0), -1);
  EXPECT_EQ(FixedFormatDecimals(49), -1);
}

TEST(FormatClasses, BuiltInFileIdsIncludingCjkDates) {
  EXPECT_EQ(FormatIdOfBuiltIn(14), 14);
  EXPECT_EQ(FormatIdOfBuiltIn(49), 49);
  EXPECT_EQ(FormatIdOfBuiltIn(37), 37);
  EXPECT_EQ(FormatIdOfBuiltIn(31), 14);  // yyyy"年"m"月"d"日"
  EXPECT_EQ(FormatIdOfBuiltIn(57), 14);
  EXPECT_EQ(FormatIdOfBuiltIn(32), 21);  // h"时"mm"分"
  EXPECT_EQ(FormatIdOfBuiltIn(56), 21);
  EXPECT_EQ(FormatIdOfBuiltIn(25), 0);
}

TEST(ValueText, NumbersUnderBothProfiles) {
  struct Case {
    const TRegionalSettings* rs;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {&kChinese, "12.5", true, 12.5},
      {&kChinese, " -3 ", true, -3},
      {&kChinese, "+7", true, 7},
      {&kChinese, "007", true, 7},
      {&kChinese, "1e3", true, 1000},
      {&kChinese, "2.5E-2", true, 0.025},
      {&kChinese, "12345678901234567890", true, 12345678901234567890.0},
      {&kChinese, "1,234", false, 0},
      {&kChinese, "12,5", false, 0},
      {&kChinese, "1.2.3", false, 0},
      {&kChinese, "", false, 0},
      {&kChinese, ".", false, 0},
      {&kChinese, "1e", false, 0},
      {&kChinese, "1e999", false, 0},
      {&kChinese, "- 3", false, 0},
      {&kGerman, "12,5", true, 12.5},
      {&kGerman, "12.5", false, 0},
      {&kGerman, "-0,25", true, -0.25},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(TextToNumber(c.text, v, *c.rs), c.ok) << c.text;
    EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    EXPECT_EQ(IsNumberText(c.text, *c.rs), c.ok) << c.text;
  }
  Integer i = -1;
  EXPECT_TRUE(TextToInteger(" 42 ", i));
  EXPECT_EQ(i, 42);
  EXPECT_FALSE(TextToInteger("4.2", i));
  EXPECT_EQ(i, 0);
}

TEST(ValueText, CurrencyAmounts) {
  struct Case {
    const TRegionalSettings* rs;
    std::string text;
    bool ok;
    Int64 value;
  } cases[] = {
      {&kChinese, "1,234.5", true, 12345000},
      {&kChinese, "￥99", true, 990000},
      {&kChinese, "99￥", true, 990000},
      {&kChinese, "5.5￥", true, 55000},
      {&kChinese, "￥ 1,234.56", true, 12345600},
      // The group check applies only between two thousands separators.
      {&kChinese, "1,234,56", true, 1234560000},
      {&kChinese, "1,23,456", false, 0},
      {&kChinese, "123.45", false, 0},
      {&kChinese, "-￥5", false, 0},
      {&kChinese, "￥5￥", false, 0},
      {&kChinese, "5.￥5", false, 0},
      {&kChinese, "￥", false, 0},
      {&kChinese, "$5", false, 0},
      {&kGerman, "1.234,5", true, 12345000},
      {&kGerman, "99 €", true, 990000},
      {&kGerman, "1.234", true, 12340000},
      {&kGerman, "1,5", false, 0},
  };
  for (const Case& c : cases) {
    Int64 v = -1;
    EXPECT_EQ(TextToCurrency(c.text, v, *c.rs), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(ValueText, DatesAndTimes) {
  const double day = EncodeDate(2024, 3, 5);
  const double tenThirty = EncodeTime(10, 30, 0, 0);
  struct Case {
    const TRegionalSettings* rs;
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {&kChinese, "2024-3-5", true, day},
      {&kChinese, "10:30", true, tenThirty},
      {&kChinese, "2024-3-5 10:30", true, day + tenThirty},
      {&kChinese, "10:30 2024-3-5", true, day + tenThirty},
      {&kChinese, "2024-3-5 x", false, 0},
      {&kChinese, "abc", false, 0},
      {&kChinese, "", false, 0},
      {&kGerman, "05.03.2024", true, day},
      {&kGerman, "05.03.2024 10:30", true, day + tenThirty},
  };
  for (const Case& c : cases) {
    double v = -1;
    EXPECT_EQ(TextToDateTime(c.text, v, *c.rs), c.ok) << c.text;
    EXPECT_NEAR(v, c.value, 1e-9) << c.text;
  }
  bool t = false;
  EXPECT_TRUE(TextToBoolean("true", t));
  EXPECT_TRUE(t);
  EXPECT_TRUE(TextToBoolean("False", t));
  EXPECT_FALSE(t);
  EXPECT_FALSE(TextToBoolean("yes", t));
  EXPECT_EQ(BooleanText(true), "TRUE");
  EXPECT_EQ(ErrorText(7), "#DIV/0!");
  EXPECT_EQ(ErrorText(8), "");
}

// A date that names its month reads as the date it names under any settings: by the settings'
// month names, as the sheet shows dates under d-mmm-yy, d-mmm and mmm-yy, and by the English ones
// that files and other programs write. It reads so wherever a text is taken as a date: a typed
// cell (TextToDateTime) and a formula (TypedTextToNumber).
TEST(ValueText, DatesNamingTheirMonth) {
  Word year, month, day;
  DecodeDate(Date(), year, month, day);
  const double thisYearsMarch5 = EncodeDate(year, 3, 5), thisYearsMarch24 = EncodeDate(year, 3, 24);
  const double march5 = EncodeDate(2024, 3, 5), noon = 0.5;
  struct Case {
    const TRegionalSettings* Rs;
    const char* Text;
    double Value;  // -1: not a date
  } cases[] = {
      {&kChinese, "5-Mar-2024", march5},
      {&kChinese, "5 Mar 2024", march5},
      {&kChinese, "05-MAR-24", march5},
      {&kChinese, "Mar 5, 2024", march5},
      {&kChinese, "march 5 2024", march5},
      {&kChinese, "2024-Mar-5", march5},
      {&kChinese, "5/Mar/2024", march5},
      {&kChinese, "5-三月-2024", march5},
      {&kChinese, "Sept 5, 2024", EncodeDate(2024, 9, 5)},
      {&kChinese, "5-Mar", thisYearsMarch5},
      {&kChinese, "Mar-24", thisYearsMarch24},  // a number up to 31 after the month is its day
      {&kChinese, "Mar-1999", EncodeDate(1999, 3, 1)},
      {&kChinese, "三月-99", EncodeDate(1999, 3, 1)},
      {&kChinese, "5-Mar-2024 12:00", march5 + noon},
      {&kChinese, "Mar 5, 2024 12:00", march5 + noon},
      {&kChinese, "5 Mar 2024 12:00 PM", march5 + noon},
      {&kGerman, "5. März 2024", march5},
      {&kGerman, "5-Mar-2024", march5},
      {&kChinese, "1-Jan-1900", 1},  // the 1900 date system's days
      {&kChinese, "Mar", -1},
      {&kChinese, "Mar 5 2024 x", -1},
      {&kChinese, "30-Feb-2024", -1},
      {&kChinese, "32-Mar-2024", -1},
      {&kChinese, "5-Mar-202", -1},
      {&kChinese, "5 Mar Apr", -1},
      {&kChinese, "Mar 5 6 2024", -1},
      {&kChinese, "Marc 5, 2024", -1},
  };
  for (const Case& c : cases) {
    double v = -1, typed = -1;
    EXPECT_EQ(TextToDateTime(c.Text, v, *c.Rs), c.Value >= 0) << c.Text;
    EXPECT_EQ(TypedTextToNumber(c.Text, typed, *c.Rs), c.Value >= 0) << c.Text;
    if (c.Value < 0) continue;
    EXPECT_DOUBLE_EQ(v, c.Value) << c.Text;
    EXPECT_DOUBLE_EQ(typed, c.Value) << c.Text;
  }
  // What the sheet shows under d-mmm-yy and d-mmm reads back as the date it shows (mmm-yy of a
  // year up to 31 reads as a day of the month, as in other spreadsheets).
  for (Integer id : {15, 16}) {
    Integer color = -1;
    const std::string shown = TYYs::FormatValue(id, 0, color, thisYearsMarch5, kChinese);
    double v = -1;
    EXPECT_TRUE(TextToDate(shown, v, kChinese)) << shown;
    EXPECT_DOUBLE_EQ(v, thisYearsMarch5) << shown;
  }
}

// A file's own format strings (ids from 164): a date, time or number string that no engine id
// shows as the file does gets an id of its own, shows the value as the string says and answers
// the class questions as the id it stands for; other strings keep the engine's id.
// A file's own format strings get ids of their own that show values as the strings say and
// keep the strings, character for character, for the write.
TEST(CustomFormats, FileStringsShowAsTheySay) {
  const double day = EncodeDate(2024, 1, 31);
  const struct {
    std::string Format;  // UTF-8, as the reader keeps it
    double Value;
    std::string Shown;  // empty: no custom id (the engine's id shows it)
    Integer Color;
  } cases[] = {
      {"yyyy-mm-dd", day, "2024-01-31", -1},
      {"YYYY-MM-DD", day, "2024-01-31", -1},
      {"yyyy\"年\"m\"月\"d\"日\"", day, "2024年1月31日", -1},
      {"yyyy年m月d日", day, "2024年1月31日", -1},
      {"m/d/yyyy h:mm", day + 0.75, "1/31/2024 18:00", -1},
      {"[$-804]yyyy\\.mm\\.dd", day, "2024.01.31", -1},
      {"hh:mm:ss", 0.5, "12:00:00", -1},
      {"mm:ss", 0.5 + 125.0 / 86400, "02:05", -1},
      {"h:mm AM/PM", 0.75, "6:00 PM", -1},
      {"#,##0;(#,##0)", -42, "(42)", -1},
      {"#,##0;(#,##0)", 1234, "1,234", -1},
      {"#,##0", 1234.5, "1,235", -1},
      {"#,##0.00_);[Red](#,##0.00)", -1.5, "(1.50)", 2},
      {"#,##0.00_);[Red](#,##0.00)", 1.5, "1.50 ", -1},
      {"[$￥-804]#,##0.00", 1234.5, "￥1,234.50", -1},
      // The sign the format names, whichever width it has.
      {"[$¥-804]#,##0.00", 1234.5, "¥1,234.50", -1},
      {"\"¥\"#,##0.00", -1234.5, "-¥1,234.50", -1},
      {"[$£-809]#,##0.00", 2.5, "£2.50", -1},
      {"#,##0\"元\"", 1234, "1,234元", -1},
      {"0.0%", 0.125, "12.5%", -1},
      {"[h]:mm:ss", 1.5, "36:00:00", -1},
      {"ss.00", 0.5, "00.00", -1},
      {"# ?/?", 0.5, " 1/2", -1},
      {"[>=100]0;0.0", 5, "5.0", -1},
      {"[DBNum1]0", 5, "5", -1},
      {"0.00", 1.5, "", -1},
      {"0.000", 1.5, "", -1},
      {"General", 5, "", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const Word id = FormatIdOfFileFormat(c.Format, 170);
    EXPECT_EQ(IsCustomFormat(id), !c.Shown.empty());
    if (c.Shown.empty()) {
      EXPECT_EQ(id, FormatIdOfString(c.Format, 170));
      continue;
    }
    EXPECT_EQ(FormatIdOfFileFormat(c.Format, 200), id);  // the same string, the same id
    EXPECT_EQ(CustomFormatString(id), c.Format);
    EXPECT_EQ(BaseFormatId(id), FormatIdOfString(c.Format, 170));
    EXPECT_EQ(IsDateTimeFormat(id), IsDateTimeFormat(BaseFormatId(id)));
    EXPECT_EQ(IsNumberFormat(id), IsNumberFormat(BaseFormatId(id)));
    Integer color = -1;
    EXPECT_EQ(TYYs::FormatValue(id, 2, color, c.Value, kChinese), c.Shown);
    EXPECT_EQ(color, c.Color);
  }
  // A text format of the file: its texts show through its text section.
  const Word sir = FormatIdOfFileFormat("@\" 先生\"", 170);
  EXPECT_TRUE(IsTextFormat(sir));
  EXPECT_TRUE(HasTextSection(sir));
  EXPECT_EQ(TextUnderFormat(sir, "张三"), "张三 先生");
  EXPECT_EQ(TextUnderFormat(fmtText, "0012"), "0012");
  EXPECT_FALSE(HasTextSection(FormatIdOfFileFormat("0.0%", 170)));
  // The sign a typed "+" needs, in a format of its own.
  const Word plus = SignedFixedFormatId(2, true);
  EXPECT_EQ(CustomFormatString(plus), "\\+#,##0.00;\\-#,##0.00;#,##0.00");
  Integer color = -1;
  EXPECT_EQ(TYYs::FormatValue(plus, 2, color, 1234.5, kChinese), "+1,234.50");
  // LibreOffice's truth-value format, whose cells it shows as General.
  EXPECT_EQ(FormatIdOfFileFormat("\"TRUE\";\"TRUE\";\"FALSE\"", 170), fmtGeneral);
  // A text format, and a string an engine id shows as it stands.
  EXPECT_EQ(FormatIdOfFileFormat("@", 170), fmtText);
  EXPECT_EQ(FormatIdOfFileFormat("m/d/yy", 170), fmtShortDate);
  EXPECT_FALSE(IsCustomFormat(fmtCustomFirst + MaxCustomFormats - 1));
  EXPECT_EQ(BaseFormatId(fmtCustomFirst + MaxCustomFormats - 1), 0);
}

// A file's string for a built-in id is the file's own, shown as it says (a Chinese office's
// currency and date formats), unless it spells the engine's string for that id or General.
TEST(CustomFormats, AFilesStringForABuiltInIdIsItsOwn) {
  const double day = EncodeDate(2024, 1, 31);
  const struct {
    Word FileId;
    const char* Format;
    double Value;
    const char* Shown;  // nullptr: the built-in id itself
  } cases[] = {
      {7, "\"￥\"#,##0.00;\"￥\"\\-#,##0.00", -1234.5, "￥-1,234.50"},
      {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)", -1234, "($1,234)"},
      {31, "yyyy\"年\"m\"月\"d\"日\"", day, "2024年1月31日"},
      {57, "yyyy\"年\"m\"月\"", day, "2024年1月"},
      {14, "m/d/yy", day, nullptr},
      {9, "0%", 0.5, nullptr},
      {49, "@", 1, nullptr},
      {0, "General", 1, nullptr},
      {0, "G/通用格式", 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Format);
    const Word id = FormatIdOfFileFormat(c.Format, c.FileId);
    if (!c.Shown) {
      EXPECT_EQ(id, FormatIdOfBuiltIn(c.FileId));
      continue;
    }
    ASSERT_TRUE(IsCustomFormat(id));
    EXPECT_EQ(CustomFormatString(id), c.Format);
    Integer color = -1;
    EXPECT_EQ(TYYs::FormatValue(id, 2, color, c.Value, kChinese), c.Shown);
  }
}

// A typed number whose decimals end in 0 is a number under a code that shows those decimals,
// whatever it shows around them (no leading zero, blanks, more leading zeros, brackets), and under
// a section that shows no digit ("-" for 0); a text where the code shows other decimals.
TEST(ValueText, TypedDecimalsUnderCodesOfOtherDigits) {
  const struct {
    const char* Code;
    const char* Text;
    bool Number;
  } cases[] = {
      {"#.00", "0.50", true},     {"#.00", "-0.50", true},   {"#.00", "0.00", true},
      {"?.00", "0.50", true},     {"000.00", "12.50", true}, {"000.00", "0.00", true},
      {"0.00;-0.00;\"-\"", "0.00", true}, {"#,##0.00;(#,##0.00)", "-12.50", true},
      {"0.0", "12.50", false},    {"0.000", "12.50", false}, {"0%", "0.50", false},
  };
  for (const auto& c : cases) {
    TTextNumber number;
    EXPECT_EQ(TypedCellNumber(c.Text, FormatIdOfFileFormat(c.Code, 200), kChinese, number), c.Number)
        << c.Text << " under " << c.Code;
  }
}

TEST(CellNames, ColumnNamesAndIndices) {
  struct Case {
    Integer index;
    const char* name;
  } cases[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {51, "AZ"}, {52, "BA"},
               {255, "IV"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
  for (const Case& c : cases) {
    EXPECT_EQ(TYYs::ColumnName(c.index, false), c.name);
    EXPECT_EQ(TYYs::ColumnIndex(c.name), c.index);
  }
  EXPECT_EQ(TYYs::ColumnName(0, true), "1");
  EXPECT_EQ(TYYs::ColumnName(255, true), "256");
  for (Integer i = 0; i < 20000; ++i) ASSERT_EQ(TYYs::ColumnIndex(TYYs::ColumnName(i, false)), i);
  EXPECT_EQ(TYYs::ColumnIndex("a"), -1);
  EXPECT_EQ(TYYs::ColumnIndex(""), -1);
  EXPECT_EQ(TYYs::ColumnIndex("A1"), -1);
  EXPECT_EQ(TYYs::RowName(0), "1");
}

TEST(CellNames, RectangleHelpers) {
  TRect r;
  EXPECT_TRUE(TYYs::IntersectCells(r, Rect(0, 0, 5, 5), Rect(3, 4, 9, 9)));
  EXPECT_EQ(r, Rect(3, 4, 5, 5));
  EXPECT_FALSE(TYYs::IntersectCells(r, Rect(0, 0, 2, 2), Rect(3, 0, 4, 2)));
  EXPECT_EQ(r, Rect(0, 0, -1, -1));
  EXPECT_TRUE(TYYs::CellInRect(Rect(1, 1, 2, 2), Point(2, 2)));
  EXPECT_FALSE(TYYs::CellInRect(Rect(1, 1, 2, 2), Point(3, 2)));
  EXPECT_EQ(TYYs::EnsureRange(-5, 0, 10), 0);
  EXPECT_EQ(TYYs::EnsureRange(5, 0, 10), 5);
  EXPECT_EQ(TYYs::EnsureRange(15, 0, 10), 10);
  EXPECT_TRUE(TYYs::InRange(10, 0, 10));
}

TEST(Rendering, ValuesUnderFormatIds) {
  const double day = EncodeDate(2024, 3, 5);
  struct Case {
    const TRegionalSettings* rs;
    Integer id;
    double value;
    std::string text;
    Integer color;
  } cases[] = {
      {&kChinese, 0, 1234.5, "1234.5", -1},
      // General: every digit a double keeps, as the common spreadsheets write it.
      {&kChinese, 0, 1.0 / 3, "0.333333333333333", -1},
      {&kChinese, 0, 123456789012.0, "123456789012", -1},
      {&kChinese, 0, 1234567.891, "1234567.891", -1},
      {&kChinese, 0, 12345678901234567890.0, "1.23456789012346E+19", -1},
      {&kChinese, 0, 1e15, "1E+15", -1},  // the exponent signed both ways
      {&kChinese, 0, -1e300, "-1E+300", -1},
      {&kChinese, 0, 0.00001, "1E-05", -1},
      {&kChinese, 1, 2.5, "3", -1},
      {&kChinese, 2, 1234.567, "1234.57", -1},
      {&kChinese, 3, 1234.5, "1,235", -1},
      {&kChinese, 4, 1234.567, "1,234.57", -1},
      {&kChinese, 9, 0.5, "50%", -1},
      {&kChinese, 10, 0.1234, "12.34%", -1},
      {&kChinese, 11, 12345, "1.23E+04", -1},
      {&kChinese, 5, 1234, "￥1,234", -1},
      {&kChinese, 5, -1234, "(￥1,234)", -1},
      {&kChinese, 6, -5, "(￥5)", 2},
      {&kChinese, 6, 5, "￥5", -1},
      {&kChinese, 8, -1.5, "(￥1.50)", 2},
      {&kChinese, 37, 1234, "1,234 ", -1},
      {&kChinese, 38, -1234, "(1,234)", 2},
      {&kChinese, 41, -1234, "(1,234)", -1},
      {&kChinese, 42, 0, " $ - ", -1},
      {&kChinese, 42, 1234, " ￥ 1,234 ", -1},
      {&kChinese, 44, 0, " $ -   ", -1},
      {&kChinese, 14, day, "2024-3-5", -1},
      {&kChinese, 21, 0.5, "12:00:00", -1},
      {&kChinese, 22, day + 0.5, "2024-3-5 12:00", -1},
      {&kChinese, 20, 0.75, "18:00", -1},
      {&kChinese, 18, 0.75, "6:00 PM", -1},
      {&kChinese, 46, 1.5, "36:00:00", -1},
      {&kChinese, 46, 0.25, "6:00:00", -1},
      {&kChinese, 164, day, "05-03-24", -1},
      {&kChinese, 15, day, "5-三月-24", -1},
      {&kChinese, 12, 3.14159, "3 1/7", -1},
      {&kChinese, 13, 0.5, "  1/2 ", -1},
      {&kChinese, 48, 0.5, "500.0E-3", -1},
      {&kChinese, 49, 1234.5, "1234.5", -1},
      {&kChinese, 49, 0, "0", -1},
      {&kGerman, 2, 1234.567, "1234,57", -1},
      {&kGerman, 4, 1234.567, "1.234,57", -1},
      {&kGerman, 0, 0.5, "0,5", -1},
      {&kGerman, 5, 1234, "€1.234", -1},
      {&kGerman, 42, 0, " $ - ", -1},
      {&kGerman, 14, day, "05.03.2024", -1},
      {&kGerman, 164, day, "05.03.24", -1},
      {&kGerman, 17, day, "März-24", -1},
      // The fixed-decimal formats read from files: every decimal, never an exponent.
      {&kChinese, 171, 0.000001, "0.000001", -1},
      {&kChinese, 171, 0.0000001, "0.000000", -1},
      {&kChinese, 166, -123456789012.26, "-123456789012.3", -1},
      {&kChinese, 183, 1234.5678, "1,234.568", -1},
      {&kChinese, 180, 0.000000000000001, "0.000000000000001", -1},
      {&kGerman, 183, 1234.5678, "1.234,568", -1},
      // Halves on the 15 significant digits, not on the binary value a hair below them.
      {&kChinese, 2, 1.005, "1.01", -1},
      {&kChinese, 4, 9.995, "10.00", -1},
      {&kChinese, 11, 2.675, "2.68E+00", -1},
      {&kChinese, 8, -2.675, "(￥2.68)", 2},
      {&kChinese, 166, 0.05, "0.1", -1},
      // Elapsed hours round to the second; a clock's tenths never carry.
      {&kChinese, 46, 0.999988, "23:59:59", -1},
      {&kChinese, 46, -0.25, "-6:00:00", -1},
      {&kChinese, 47, 0.999988, "59:58.9", -1},
      // A serial below 0: a day before 1899-12-30 and the time after its midnight, back to the
      // Gregorian calendar's first day.
      {&kChinese, 14, -1, "1899-12-29", -1},
      {&kChinese, 22, -0.25, "1899-12-29 18:00", -1},
      {&kChinese, 20, -0.25, "18:00", -1},
      {&kChinese, 14, -115859, "-115859", -1},
      // A number under the text format: every digit, never an exponent below 10^15.
      {&kChinese, 49, 1e-10, "0.0000000001", -1},
      {&kChinese, 49, 1e20, "1.00000000000000E+20", -1},
      // Numbers far past a double's digits: 15 significant digits, then zeros; a hundredfold
      // past the largest double and a date past 9999 show the General number, whose digits
      // read back as the value.
      {&kChinese, 4, 123456789012345678.0, "123,456,789,012,346,000.00", -1},
      {&kChinese, 7, -123456789012345678.0, "(￥123,456,789,012,346,000.00)", -1},
      {&kChinese, 10, 1e20, "10000000000000000000000.00%", -1},
      {&kChinese, 10, 1.7976931348623157e308, "1.7976931348623157E+308", -1},
      {&kChinese, 0, -1.7976931348623157e308, "-1.7976931348623157E+308", -1},
      {&kChinese, 11, 1e-300, "1.00E-300", -1},
      {&kChinese, 2, -1e-300, "0.00", -1},
      {&kChinese, 14, 1e300, "1E+300", -1},
      {&kChinese, 12, 1e300, "1E+300", -1},
      {&kChinese, 46, -1e300, "-1E+300", -1},
      {&kChinese, 49, 1.7976931348623157e308, "1.79769313486232E+308", -1},
      // A serial a hair below 0 is 1899-12-30 00:00.
      {&kChinese, 14, -1e-300, "1899-12-30", -1},
      {&kChinese, 22, -1e-12, "1899-12-30 0:00", -1},
      {&kChinese, 22, -1.0 / 86400, "1899-12-29 23:59", -1},
  };
  for (const Case& c : cases) {
    Integer color = -1;
    EXPECT_EQ(TYYs::FormatValue(c.id, 2, color, c.value, *c.rs), c.text)
        << "id " << c.id << " value " << c.value;
    EXPECT_EQ(color, c.color) << "id " << c.id;
  }
}

// Days 1 to 60 are those of the 1900 date system, which counts a 29 February 1900: a text of
// such a day reads as its serial, and the built-in formats and a file's own code show the serial
// as that day (the value an Excel book's cell means), weekday and time of day included.
TEST(ValueText, TheFirstDaysOf1900) {
  const struct {
    const char* Text;  // nullptr: no text names the day
    double Serial;
    const char* Short;  // id 14
    const char* Code;   // [$-409]yyyy-mm-dd ddd hh:mm
  } cases[] = {
      {"1900-1-1", 1, "1900-1-1", "1900-01-01 Sun 00:00"},
      {"1900-1-2 12:00", 2.5, "1900-1-2", "1900-01-02 Mon 12:00"},
      {"1900-2-28", 59, "1900-2-28", "1900-02-28 Tue 00:00"},
      {nullptr, 60.75, "1900-2-29", "1900-02-29 Wed 18:00"},
      {"1900-3-1", 61, "1900-3-1", "1900-03-01 Thu 00:00"},
      {"2024-3-5", 45356, "2024-3-5", "2024-03-05 Tue 00:00"},
      // Before 1900 a text keeps its day: 1899-12-31 is day 0, January 0, 1900.
      {"1899-12-31", 0, "1899-12-30", "1899-12-30 Sat 00:00"},
      {"1899-12-29", -1, "1899-12-29", "1899-12-29 Fri 00:00"},
  };
  const TFormatCode code("[$-409]yyyy-mm-dd ddd hh:mm");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Serial);
    if (c.Text) {
      double v = -99;
      EXPECT_TRUE(TextToDateTime(c.Text, v, kChinese));
      EXPECT_DOUBLE_EQ(v, c.Serial);
    }
    Integer color = -1;
    EXPECT_EQ(TYYs::FormatValue(14, 0, color, c.Serial, kChinese), c.Short);
    EXPECT_EQ(code.FormatNumber(c.Serial, color, kChinese), c.Code);
  }
  Integer color = -1;
  EXPECT_EQ(TYYs::FormatValue(22, 0, color, 60.5, kChinese), "1900-2-29 12:00");
  EXPECT_EQ(TYYs::FormatValue(15, 0, color, 60, kChinese), "29-二月-00");
}

// A built-in format shows a number as a file's own code of its string does, with one rounding.
TEST(Rendering, BuiltInFormatsShowAsTheCodesOfTheirStrings) {
  const struct {
    Word Id;
    const char* Code;
  } formats[] = {{1, "0"},        {2, "0.00"},         {3, "#,##0"},     {4, "#,##0.00"},
                 {9, "0%"},       {10, "0.00%"},       {11, "0.00E+00"}, {12, "# ?/?"},
                 {45, "mm:ss"},   {46, "[h]:mm:ss"},   {47, "mm:ss.0"},  {48, "##0.0E+0"},
                 {FixedFormatId(3, false), "0.000"},   {FixedFormatId(1, true), "#,##0.0"}};
  for (const auto& f : formats) {
    // With a locale the string is a file's own, of an id of its own.
    const Word custom = FormatIdOfFileFormat(std::string("[$-804]") + f.Code, 170);
    ASSERT_TRUE(IsCustomFormat(custom)) << f.Code;
    for (double v : {1.005, 2.675, 9.995, -2.675, 0.125, 2.5, -0.0004, 0.999988, 1234.5678, 123456789012345.0,
                     123456789012345678.0, 1e300, -1e300, 1.7976931348623157e308, 1e-300, -1e-300}) {
      Integer color = -1;
      EXPECT_EQ(TYYs::FormatValue(f.Id, 2, color, v, kChinese), TYYs::FormatValue(custom, 2, color, v, kChinese))
          << f.Code << " of " << v;
    }
  }
}

}  // namespace
}  // namespace kx
