/*
 * Checks dates held as a double: whole days counted from 1899-12-30, with the time of day as the
 * fraction. The tests encode and decode such values, then format and parse them under Chinese and
 * German regional settings. Calendar limits, negative serials, rounding near midnight and rejected
 * text have cases of their own. Expected dates and times for parsing are built with EncodeDate and
 * EncodeTime, so those tests rest on the encoding tests before them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "support/Regional.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

using namespace kx;

namespace {

using test::kChinese;
using test::kGerman;

// A date typed without a year takes the current one, so the parsing table cannot hold a fixed
// number there.
Word CurrentYear() {
  Word y, m, d;
  DecodeDate(Date(), y, m, d);
  return y;
}

}  // namespace

TEST(DateTime, EncodeDateSerials) {
  struct Case {
    Word y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},   {1900, 1, 1, 2},         {2000, 1, 1, 36526},  {2024, 2, 29, 45351},
      {2024, 3, 5, 45356}, {1, 1, 1, -693593},       {9999, 12, 31, 2958465}, {1899, 12, 29, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
    Word y, m, d;
    DecodeDate(c.serial, y, m, d);
    // Packs the date into one decimal number, 2024-03-05 as 20240305, so one comparison covers the
    // three parts.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d);
  }
  // Each row breaks one limit: 29 February in a common year, years outside 1 to 9999, month 13, 31
  // April and day 0.
  const Word bad[][3] = {{2023, 2, 29}, {0, 1, 1}, {2024, 13, 1}, {2024, 4, 31}, {10000, 1, 1}, {2024, 1, 0}};
  for (const auto& b : bad) EXPECT_THROW(EncodeDate(b[0], b[1], b[2]), EConvertError);
  EXPECT_TRUE(IsLeapYear(2000));
  // 1900 divides by 100 but not by 400, so it is a common year; 2000 divides by 400.
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_TRUE(IsLeapYear(2024));
  EXPECT_FALSE(IsLeapYear(2023));
}

TEST(DateTime, DecodeRoundTripsEveryFewDays) {
  // Runs from 0001-01-01 to the last weeks of 9999. A step of 37 is longer than any month, so the
  // day of the month keeps shifting.
  for (double serial = -693593; serial <= 2958465; serial += 37) {
    Word y, m, d;
    // Before 1899-12-30 the time counts away from zero as well: -1.75 is 1899-12-29 18:00.
    DecodeDate(serial >= 0 ? serial + 0.75 : serial - 0.75, y, m, d);
    // With three quarters of a day added, a decoder that rounded the serial instead of cutting it
    // towards zero would land on the neighbouring date.
    ASSERT_EQ(EncodeDate(y, m, d), serial);
  }
}

TEST(DateTime, TimeEncodeDecodeAndRounding) {
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
  EXPECT_THROW(EncodeTime(1, 60, 0, 0), EConvertError);
  Word h, n, s, ms;
  DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
  // The digits read as hours, minutes, seconds and milliseconds, so a millisecond lost to the
  // binary fraction would show.
  EXPECT_EQ(h * 10000000 + n * 100000 + s * 1000 + ms, 235959999);
  // A time a hair before midnight rounds to midnight of the next day.
  double late = EncodeDate(2024, 3, 5) + 0.99999999999;
  // The gap to midnight is 1e-11 of a day, under a microsecond. Both decoders must round it alike:
  // if only the time did, the pair would read 00:00 on the 5th, a whole day early.
  DecodeTime(late, h, n, s, ms);
  EXPECT_EQ(h + n + s + ms, 0);
  Word y, m, d;
  DecodeDate(late, y, m, d);
  EXPECT_EQ(d, 6);
  // Before 1899-12-30 the fraction still counts forward from midnight.
  DecodeDate(-1.25, y, m, d);
  // -1.25 is day -1, 1899-12-29, plus a quarter of a day, hence 06:00.
  DecodeTime(-1.25, h, n, s, ms);
  EXPECT_EQ(y * 10000 + m * 100 + d, 18991229);
  EXPECT_EQ(h, 6);
  // A value that is no date decodes to year 0 instead of raising; 1e20 lies far beyond 9999-12-31.
  DecodeDate(std::nan(""), y, m, d);
  EXPECT_EQ(y, 0);
  DecodeDate(1e20, y, m, d);
  EXPECT_EQ(y, 0);
  EXPECT_EQ(DayOfWeek(EncodeDate(2024, 1, 1)), 2);  // Monday
  EXPECT_EQ(DayOfWeek(0), 7);                       // 1899-12-30, a Saturday
  // Days count from Sunday as 1 to Saturday as 7, and a negative serial must stay in that range,
  // where a bare % could give a negative remainder.
  EXPECT_EQ(DayOfWeek(-1), 6);
  double now = Now();
  EXPECT_EQ(Date(), std::floor(now));
  EXPECT_GT(now, EncodeDate(2020, 1, 1));
}

TEST(DateTime, FormatDateTimeTokens) {
  const double dt = EncodeDate(2024, 3, 5) + EncodeTime(14, 7, 9, 45);  // a Tuesday
  const double midnight = EncodeDate(2024, 3, 5);
  // Half past midnight reads 12:30 on a twelve-hour clock, not 0:30.
  const double early = midnight + EncodeTime(0, 30, 0, 0);
  // An m after an hour means minutes, elsewhere the month. A slash stands for the separator of the
  // settings, so yyyy/mm/dd gives dots in German. The am/pm marker keeps the letter case of the
  // format, while ampm takes the words of the settings. A c leaves out the time at exact midnight,
  // and an empty format works like c.
  struct Case {
    const TRegionalSettings* rs;
    const char* format;
    double dt;
    const char* expected;
  } cases[] = {
      {&kChinese, "yyyy-mm-dd hh:nn:ss.zzz", dt, "2024-03-05 14:07:09.045"},
      {&kChinese, "c", dt, "2024-3-5 14:07:09"},
      {&kChinese, "c", midnight, "2024-3-5"},
      {&kChinese, "", dt, "2024-3-5 14:07:09"},
      {&kChinese, "ddddd", dt, "2024-3-5"},
      {&kChinese, "dddddd", dt, "2024年3月5日"},
      {&kChinese, "yy/m/d", dt, "24-3-5"},
      {&kChinese, "h:m:s", dt, "14:7:9"},
      {&kChinese, "HH:MM", dt, "14:07"},
      {&kChinese, "d mmm mmmm ddd dddd", dt, "5 三月 三月 周二 星期二"},
      {&kChinese, "h:nn am/pm", dt, "2:07 pm"},
      {&kChinese, "h:nn AM/PM", dt, "2:07 PM"},
      {&kChinese, "h A/P", dt, "2 P"},
      {&kChinese, "h ampm", dt, "2 下午"},
      {&kChinese, "h:nn ampm", early, "12:30 上午"},
      {&kChinese, "hh a/p", early, "12 a"},
      {&kChinese, "t|tt", dt, "14:07|14:07:09"},
      {&kChinese, "'yyyy' \"mm\" yyyy", dt, "yyyy mm 2024"},
      {&kChinese, "z|zzz", dt, "45|045"},
      {&kChinese, "yyyy年m月d日", dt, "2024年3月5日"},
      {&kChinese, "dd/mm 'unterminated", dt, "05-03 unterminated"},
      {&kGerman, "c", dt, "05.03.2024 14:07:09"},
      {&kGerman, "dddddd", dt, "Dienstag, 5. März 2024"},
      {&kGerman, "mmm", dt, "Mrz"},
      {&kGerman, "yyyy/mm/dd", dt, "2024.03.05"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, c.dt, *c.rs), c.expected) << c.format;
  EXPECT_EQ(DateToStr(dt), "2024-3-5");
  EXPECT_EQ(TimeToStr(dt, kGerman), "14:07:09");
  EXPECT_EQ(DateTimeToStr(dt, kChinese), "2024-3-5 14:07:09");
  // Formats that name each other stop instead of recursing for ever.
  TRegionalSettings loop = kChinese;
  loop.ShortDateFormat = "c";
  loop.LongTimeFormat = "tt";
  // Only the return is checked; the text such a loop yields is left open.
  EXPECT_NO_THROW(FormatDateTime("c", dt, loop));
}

TEST(DateTime, StrToDateFollowsTheRegionalOrder) {
  const Word year = CurrentYear();
  // Two numbers are month and day in the order of the settings: 3-5 in Chinese and 5.3 in German
  // are both 5 March. A separator may trail a full date but not one without a year, so "5.3."
  // fails. The eleven-digit year has to be refused, not wrapped into range.
  struct Case {
    const TRegionalSettings* rs;
    const char* s;
    bool ok;
    Word y, m, d;
  } cases[] = {
      {&kChinese, "2024-3-5", true, 2024, 3, 5},
      {&kChinese, " 2024 - 03 - 05 ", true, 2024, 3, 5},
      {&kChinese, "24-3-5", true, 2024, 3, 5},
      {&kChinese, "3-5", true, year, 3, 5},
      {&kChinese, "2024-3-5-", true, 2024, 3, 5},
      {&kChinese, "2024-2-30", false, 0, 0, 0},
      {&kChinese, "2024/3/5", false, 0, 0, 0},
      {&kChinese, "2024-3-5x", false, 0, 0, 0},
      {&kChinese, "2024-3-5 10:00", false, 0, 0, 0},
      {&kChinese, "", false, 0, 0, 0},
      {&kChinese, "2024", false, 0, 0, 0},
      {&kChinese, "99999999999-1-1", false, 0, 0, 0},
      {&kGerman, "05.03.2024", true, 2024, 3, 5},
      {&kGerman, "5.3.24", true, 2024, 3, 5},
      {&kGerman, "5.3", true, year, 3, 5},
      {&kGerman, "5.3.", false, 0, 0, 0},
      {&kGerman, "2024-3-5", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // No row expects -1, so a parser that reports success without storing a value is caught.
    TDateTime v = -1;
    EXPECT_EQ(TryStrToDate(c.s, v, *c.rs), c.ok) << c.s;
    if (c.ok) {
      EXPECT_EQ(v, EncodeDate(c.y, c.m, c.d)) << c.s;
    }
  }
  EXPECT_EQ(StrToDate("2024-3-5"), EncodeDate(2024, 3, 5));
  try {
    StrToDate("x", kChinese);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "'x' is not a valid date");
  }
}

TEST(DateTime, StrToTimeTable) {
  // Digits after the dot count milliseconds and are no decimal fraction: 09.5 is 9 seconds and 5
  // ms, not 500. A marker may stand before or after the time, in English or in the words of the
  // settings. With a morning marker 12 becomes hour 0, and 13 with PM is refused.
  struct Case {
    const char* s;
    bool ok;
    Word h, n, sec, ms;
  } cases[] = {
      {"14:07", true, 14, 7, 0, 0},       {"14:07:09", true, 14, 7, 9, 0},
      {"14:07:09.5", true, 14, 7, 9, 5},  {"2:07 PM", true, 14, 7, 0, 0},
      {"12:30 am", true, 0, 30, 0, 0},    {"下午 2:07:09", true, 14, 7, 9, 0},
      {"上午 12:00", true, 0, 0, 0, 0},   {"9", true, 9, 0, 0, 0},
      {"25:00", false, 0, 0, 0, 0},       {"13:00 PM", false, 0, 0, 0, 0},
      {"14:", false, 0, 0, 0, 0},         {"abc", false, 0, 0, 0, 0},
      {"14:07 x", false, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    TDateTime v = -1;
    EXPECT_EQ(TryStrToTime(c.s, v, kChinese), c.ok) << c.s;
    if (c.ok) {
      // There is no tolerance, so parsing has to arrive at the very double that EncodeTime gives.
      EXPECT_EQ(v, EncodeTime(c.h, c.n, c.sec, c.ms)) << c.s;
    }
  }
}
