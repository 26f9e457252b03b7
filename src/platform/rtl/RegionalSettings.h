#pragma once
// Regional settings as a value object: the separators and formats that number and date text use.
// The program and the tests use fixed profiles; nothing reads the process locale.
#include <string>

#include "platform/rtl/Types.h"

namespace kx {

struct TRegionalSettings {
  char DecimalSeparator = '.';
  char ThousandSeparator = ',';
  char ListSeparator = ',';
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-M-d";
  std::string LongDateFormat;
  std::string ShortTimeFormat = "H:mm";
  std::string LongTimeFormat = "H:mm:ss";
  std::string TimeAMString;  // UTF-8
  std::string TimePMString;
  std::string CurrencyString;
  Byte CurrencyFormat = 0;      // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
  Byte NegCurrFormat = 0;
  Byte CurrencyDecimals = 2;
  std::string ShortMonthNames[12];
  std::string LongMonthNames[12];
  std::string ShortDayNames[7];  // Sunday first
  std::string LongDayNames[7];
  Word TwoDigitYearCenturyWindow = 50;

  // The original's defaults on a Chinese Windows: the program's profile. Short and long month
  // names are both "一月".."十二月"; day names "星期日".., short "周日"..
  static TRegionalSettings Chinese();
  // A second profile for tests: comma decimal separator, dot thousands, dd.MM.yyyy dates,
  // "1 €" currency.
  static TRegionalSettings German();
};

// The profile the program runs with (Chinese unless a test sets another).
const TRegionalSettings& DefaultRegionalSettings();
void SetDefaultRegionalSettings(const TRegionalSettings& rs);

}  // namespace kx
