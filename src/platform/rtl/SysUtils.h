#pragma once
// Text and number routines of the original run-time, independent of the process locale. Number
// and date text follows a TRegionalSettings value (RegionalSettings.h); the overloads without one
// use the program's fixed profile, DefaultRegionalSettings().
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"

namespace kx {

// One argument of Format: integers, floats, strings (UTF-8 or ANSI bytes, passed through), and
// pointers for %p.
class TVarRec {
 public:
  TVarRec(int v) : v_(Int64(v)) {}
  TVarRec(unsigned v) : v_(Int64(v)) {}
  TVarRec(long v) : v_(Int64(v)) {}
  TVarRec(long long v) : v_(Int64(v)) {}
  TVarRec(unsigned long v) : v_(Int64(v)) {}
  TVarRec(unsigned long long v) : v_(Int64(v)) {}
  TVarRec(double v) : v_(v) {}
  TVarRec(long double v) : v_(double(v)) {}
  TVarRec(const char* v) : v_(std::string(v ? v : "")) {}
  TVarRec(std::string v) : v_(std::move(v)) {}
  TVarRec(std::string_view v) : v_(std::string(v)) {}
  TVarRec(const void* v) : v_(v) {}
  const std::variant<Int64, double, std::string, const void*>& Value() const { return v_; }

 private:
  std::variant<Int64, double, std::string, const void*> v_;
};

// The run-time's Format: %d %u %x %s %f %e %g %n %m %p, width, precision, "*", index specifiers
// ("%1:s") and "%%". A bad pattern or an argument of the wrong kind raises EConvertError; it never
// reads past the arguments. Safe for patterns that come from data (widths and precisions above
// 65536 are refused as invalid). Integer arguments are held as Int64: %u and %x show a negative
// value that fits 32 bits as its 32-bit pattern (-1 gives FFFFFFFF), as IntToHex does.
// Float texts round the exact binary value in decimal, halves away from zero.
std::string Format(std::string_view pattern, std::initializer_list<TVarRec> args);
std::string Format(std::string_view pattern, const std::vector<TVarRec>& args,
                   const TRegionalSettings& rs);

std::string IntToStr(Int64 v);
std::string IntToHex(Int64 v, Integer digits);
// Leading blanks, a sign, decimal digits or "$"/"0x" hex digits. Raises EConvertError "'%s' is
// not a valid integer value".
Integer StrToInt(std::string_view s);
Int64 StrToInt64(std::string_view s);
Integer StrToIntDef(std::string_view s, Integer def);
bool TryStrToInt(std::string_view s, Integer& value);
// A number (0 is False, any other value True) or the words "True" and "False" in any letter case.
// StrToBool raises EConvertError "'%s' is not a valid boolean value". BoolToStr gives "-1" / "0",
// or "True" / "False" with UseBoolStrs.
bool TryStrToBool(std::string_view s, bool& value);
bool StrToBool(std::string_view s);
std::string BoolToStr(bool value, bool useBoolStrs = false);

// 15 significant digits, general format: "1E15", "1.5E-5", "0.0001".
std::string FloatToStr(double v);
std::string FloatToStr(double v, const TRegionalSettings& rs);
// Sections "positive;negative;zero" of "0", "#", ".", ",", "E+", "E-" and quoted text.
std::string FormatFloat(std::string_view format, double v);
std::string FormatFloat(std::string_view format, double v, const TRegionalSettings& rs);
// Raises EConvertError "'%s' is not a valid floating point value".
double StrToFloat(std::string_view s);
double StrToFloat(std::string_view s, const TRegionalSettings& rs);
double StrToFloatDef(std::string_view s, double def);
bool TryStrToFloat(std::string_view s, double& value, const TRegionalSettings& rs);

std::string Trim(std::string_view s);
std::string TrimLeft(std::string_view s);
std::string TrimRight(std::string_view s);
// ASCII-only case mapping and comparison (the run-time's UpperCase, CompareText).
std::string UpperCase(std::string_view s);
std::string LowerCase(std::string_view s);
Integer CompareText(std::string_view a, std::string_view b);
Integer CompareStr(std::string_view a, std::string_view b);
bool SameText(std::string_view a, std::string_view b);
// Locale-aware forms for UTF-8 text: full Unicode case folding (the run-time's AnsiCompareText).
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
Integer AnsiCompareText(std::string_view a, std::string_view b);
Integer AnsiCompareStr(std::string_view a, std::string_view b);
std::string QuotedStr(std::string_view s);
std::string StringReplace(std::string_view s, std::string_view from, std::string_view to,
                          bool all = true, bool ignoreCase = false);
// 1-based position of Sub in S, 0 when absent (the run-time's Pos).
Integer Pos(std::string_view sub, std::string_view s);

// Dates: TDateTime is days since 1899-12-30; the fraction is the time of day.
TDateTime EncodeDate(Word year, Word month, Word day);  // EConvertError on a bad date
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);  // EConvertError on a bad time
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result);
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result);
void DecodeDate(TDateTime dt, Word& year, Word& month, Word& day);
void DecodeTime(TDateTime dt, Word& hour, Word& min, Word& sec, Word& msec);
Word DayOfWeek(TDateTime dt);  // 1 = Sunday
bool IsLeapYear(Word year);
TDateTime Now();
TDateTime Date();
// The run-time's tokens: c d dd ddd dddd ddddd dddddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz
// t tt am/pm a/p ampm / : and quoted text; "m" right after an hour means minutes. Letters are
// case-insensitive; an empty format means "c".
std::string FormatDateTime(std::string_view format, TDateTime dt);
std::string FormatDateTime(std::string_view format, TDateTime dt, const TRegionalSettings& rs);
// The same with the date given as its year, month and day, which may be a day the calendar does
// not hold (the 29 February 1900 of spreadsheets); dt gives the time and the day of the week.
std::string FormatDateTime(std::string_view format, TDateTime dt, Word year, Word month, Word day,
                           const TRegionalSettings& rs);
std::string DateToStr(TDateTime dt);
std::string DateToStr(TDateTime dt, const TRegionalSettings& rs);
std::string TimeToStr(TDateTime dt);
std::string TimeToStr(TDateTime dt, const TRegionalSettings& rs);
std::string DateTimeToStr(TDateTime dt);
std::string DateTimeToStr(TDateTime dt, const TRegionalSettings& rs);
// Dates in the order of ShortDateFormat with DateSeparator; two numbers mean the current year;
// two-digit years fall in the TwoDigitYearCenturyWindow. Raises EConvertError "'%s' is not a
// valid date".
TDateTime StrToDate(std::string_view s);
TDateTime StrToDate(std::string_view s, const TRegionalSettings& rs);
bool TryStrToDate(std::string_view s, TDateTime& value, const TRegionalSettings& rs);
bool TryStrToTime(std::string_view s, TDateTime& value, const TRegionalSettings& rs);

}  // namespace kx
