/*
 * Fills two fixed profiles of separators, formats and names, and holds the one in force for the
 * whole process. Each factory returns a fresh value that the caller may change freely. The current
 * profile starts as the Chinese one and is replaced as a whole by assignment, so readers holding
 * the reference see the new content.
 */
#include "platform/rtl/RegionalSettings.h"

namespace kx {

// A Chinese (PRC) Windows of the original's era. Month names are the same in the long and
// abbreviated lists ("一月".."十二月"), as that system had them; the abbreviated day names are
// the short "周日".."周六".
TRegionalSettings TRegionalSettings::Chinese() {
  // Fields not assigned here keep the defaults of the struct, among them the two-digit year window
  // of 50.
  TRegionalSettings r;
  r.DecimalSeparator = '.';
  r.ThousandSeparator = ',';
  r.ListSeparator = ',';
  r.DateSeparator = '-';
  r.TimeSeparator = ':';
  r.ShortDateFormat = "yyyy-M-d";
  r.LongDateFormat = "yyyy'年'M'月'd'日'";
  r.ShortTimeFormat = "H:mm";
  r.LongTimeFormat = "H:mm:ss";
  r.TimeAMString = "上午";
  r.TimePMString = "下午";
  r.CurrencyString = "￥";
  r.CurrencyFormat = 0;
  r.NegCurrFormat = 2;
  r.CurrencyDecimals = 2;
  static const char* const kMonths[12] = {"一月", "二月", "三月", "四月",   "五月",   "六月",
                                          "七月", "八月", "九月", "十月", "十一月", "十二月"};
  static const char* const kDays[7] = {"星期日", "星期一", "星期二", "星期三",
                                       "星期四", "星期五", "星期六"};
  static const char* const kShortDays[7] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  // Index 0 is January, so month 12 is found at index 11.
  for (int i = 0; i < 12; ++i) {
    r.LongMonthNames[i] = kMonths[i];
    r.ShortMonthNames[i] = kMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    r.LongDayNames[i] = kDays[i];
    r.ShortDayNames[i] = kShortDays[i];
  }
  return r;
}

TRegionalSettings TRegionalSettings::German() {
  TRegionalSettings r;
  r.DecimalSeparator = ',';
  r.ThousandSeparator = '.';
  // The comma already marks decimals, so lists need another sign: "1,5;2,5" holds two numbers.
  r.ListSeparator = ';';
  r.DateSeparator = '.';
  r.TimeSeparator = ':';
  r.ShortDateFormat = "dd.MM.yyyy";
  r.LongDateFormat = "dddd, d. MMMM yyyy";
  r.ShortTimeFormat = "hh:mm";
  r.LongTimeFormat = "hh:mm:ss";
  // The time formats above have no AM/PM part, so both markers stay empty.
  r.TimeAMString = "";
  r.TimePMString = "";
  r.CurrencyString = "€";
  r.CurrencyFormat = 3;
  r.NegCurrFormat = 8;
  r.CurrencyDecimals = 2;
  static const char* const kMonths[12] = {"Januar", "Februar", "März",     "April",   "Mai",      "Juni",
                                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
  // A table of its own, since the short names are not plain cuts of the long ones: the first three
  // bytes of "März" in UTF-8 are "Mä", not "Mrz".
  static const char* const kShortMonths[12] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                               "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  static const char* const kDays[7] = {"Sonntag",  "Montag", "Dienstag", "Mittwoch",
                                       "Donnerstag", "Freitag", "Samstag"};
  static const char* const kShortDays[7] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
  for (int i = 0; i < 12; ++i) {
    r.LongMonthNames[i] = kMonths[i];
    r.ShortMonthNames[i] = kShortMonths[i];
  }
  for (int i = 0; i < 7; ++i) {
    r.LongDayNames[i] = kDays[i];
    r.ShortDayNames[i] = kShortDays[i];
  }
  return r;
}

namespace {
// Built at the first call, so it is ready even when another file's static initialiser asks for it.
TRegionalSettings& DefaultSettingsStorage() {
  static TRegionalSettings settings = TRegionalSettings::Chinese();
  return settings;
}
}  // namespace

const TRegionalSettings& DefaultRegionalSettings() { return DefaultSettingsStorage(); }

// The strings are overwritten in place without a lock, so call this while no other thread is
// reading the profile.
void SetDefaultRegionalSettings(const TRegionalSettings& rs) { DefaultSettingsStorage() = rs; }

}  // namespace kx
