// Dates and times: TDateTime is days since 1899-12-30, the fraction the time of day.
#include <sys/time.h>

#include <cmath>
#include <ctime>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Converts between day-count values and calendar or clock fields, prints them from a pattern
// string and parses them back from text. Decoding first splits a value into whole days and
// milliseconds, then turns the days into a civil date by integer arithmetic. Formatting gathers
// all fields once into a TParts and lets AppendFormat walk the pattern, which may expand regional
// patterns recursively. Parsing moves a TScanner through ScanDate or ScanTime, which finish in
// TryEncodeDate or TryEncodeTime, so parsed text obeys the same limits as encoded fields.
constexpr Int64 kMSecsPerDay = 86400000;
constexpr Int64 kUnixDateDelta = 25569;  // 1970-01-01 as a TDateTime

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
Int64 DaysFromCivil(Int64 y, unsigned m, unsigned d) {
  // Years are counted from 1 March, which puts the leap day at the end of the year; January and
  // February therefore belong to the year before.
  y -= m <= 2;
  // An era is 400 years or 146097 days. The adjustment by 399 makes the division round down for
  // negative years, keeping yoe within 0..399.
  const Int64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = unsigned(y - era * 400);
  // Day of the March-based year: 1 January has month index 10, giving (153 * 10 + 2) / 5 = 306.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 is the day count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself, era 4 and doe
  // 135080 give 584388 + 135080 - 719468 = 0.
  return era * 146097 + Int64(doe) - 719468;
}

void CivilFromDays(Int64 z, Int64& y, unsigned& m, unsigned& d) {
  z += 719468;
  const Int64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = unsigned(z - era * 146097);
  // Takes the leap days out of doe before dividing by 365, so the last day of a leap year does not
  // spill into the next year. For doe 135080 this is (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = Int64(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  // Undoes the March-based year: January and February move back to the following calendar year.
  y += m <= 2;
}

// The date (days since 1899-12-30) and the time of day in milliseconds, rounding the whole value
// to the millisecond first so that 23:59:59.9996 becomes midnight of the next day.
void SplitDateTime(TDateTime dt, Int64& days, Int64& msec) {
  double scaled = dt * double(kMSecsPerDay);
  Int64 total = Round(scaled);
  days = total / kMSecsPerDay;
  msec = total % kMSecsPerDay;
  // The division truncates toward zero, so a negative value keeps its day and its fraction counts
  // forward as a magnitude: -1.25 is day -1 (1899-12-29) at 06:00, not 18:00.
  if (msec < 0) msec = -msec;
}

struct TParts {
  Word Year = 0, Month = 0, Day = 0, Hour = 0, Min = 0, Sec = 0, MSec = 0, DayOfWeek = 0;
};

// The fields come from separate decoders with different limits: for a finite value outside the
// years 1..9999 the date fields are 0 while the time and weekday are still filled.
TParts Parts(TDateTime dt) {
  TParts p;
  DecodeDate(dt, p.Year, p.Month, p.Day);
  DecodeTime(dt, p.Hour, p.Min, p.Sec, p.MSec);
  p.DayOfWeek = DayOfWeek(dt);
  return p;
}

// Pads with leading zeros but never cuts: Num(5, 2) is "05" and Num(123, 1) is "123".
std::string Num(int v, int minDigits) {
  std::string s = std::to_string(v);
  if (int(s.size()) < minDigits) s.insert(0, size_t(minDigits) - s.size(), '0');
  return s;
}

// Only s is folded to upper case, so what must already be upper case. i must not exceed s.size(),
// or the unsigned subtraction wraps.
bool StartsNoCase(std::string_view s, size_t i, std::string_view what) {
  if (s.size() - i < what.size()) return false;
  for (size_t k = 0; k < what.size(); ++k) {
    char c = s[i + k];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != what[k]) return false;
  }
  return true;
}

// Whether an hour at position I is shown on the 12-hour clock: an am/pm specifier follows before
// the next hour specifier.
bool Uses12HourClock(std::string_view f, size_t i) {
  for (; i < f.size(); ++i) {
    char c = f[i];
    // Quoted text is skipped so that letters inside it are not taken for specifiers; without a
    // closing quote the rest is literal and no am/pm can follow.
    if (c == '\'' || c == '"') {
      size_t end = f.find(c, i + 1);
      if (end == std::string_view::npos) return false;
      i = end;
    } else if (c == 'h' || c == 'H') {
      return false;
    } else if (c == 'a' || c == 'A') {
      if (StartsNoCase(f, i, "AM/PM") || StartsNoCase(f, i, "A/P") || StartsNoCase(f, i, "AMPM")) return true;
    }
  }
  return false;
}

// Handles one run of equal characters per pass and appends its text to out. level counts nested
// expansions of regional patterns: they stop at level 2, so a ShortDateFormat that itself contains
// "ddddd" or "c" cannot recurse forever.
void AppendFormat(std::string& out, std::string_view f, const TParts& p, const TRegionalSettings& rs,
                  int level) {
  char lastToken = ' ';
  size_t i = 0;
  while (i < f.size()) {
    const char starter = f[i];
    size_t count = 1;
    while (i + count < f.size() && f[i + count] == starter) ++count;
    char token = starter;
    if (token >= 'a' && token <= 'z') token = char(token - 32);
    if (token >= 'A' && token <= 'Z') {
      // An M right after an hour specifier means minutes: in "hh:mm" the second run becomes N.
      // Separators and quoted text leave lastToken alone, so they may stand between the two.
      if (token == 'M' && lastToken == 'H') token = 'N';
      lastToken = token;
    }
    size_t next = i + count;
    switch (token) {
      case 'Y':
        out += count <= 2 ? Num(p.Year % 100, 2) : Num(p.Year, 4);
        break;
      case 'M':
        if (count == 1) out += Num(p.Month, 1);
        else if (count == 2) out += Num(p.Month, 2);
        else if (p.Month >= 1 && p.Month <= 12)
          out += count == 3 ? rs.ShortMonthNames[p.Month - 1] : rs.LongMonthNames[p.Month - 1];
        break;
      case 'D':
        if (count <= 2) {
          out += Num(p.Day, int(count));
        } else if (count <= 4) {
          // Guards the array index: DayOfWeek returns 0 for a value that is not finite. The month
          // names above need the same check because an undecodable date has month 0.
          if (p.DayOfWeek >= 1 && p.DayOfWeek <= 7)
            out += count == 3 ? rs.ShortDayNames[p.DayOfWeek - 1] : rs.LongDayNames[p.DayOfWeek - 1];
        } else if (level < 2) {
          AppendFormat(out, count == 5 ? rs.ShortDateFormat : rs.LongDateFormat, p, rs, level + 1);
        }
        break;
      case 'H': {
        int h = p.Hour;
        if (Uses12HourClock(f, next)) {
          // On the 12-hour clock 0 and 12 both show as 12, and 13 shows as 1.
          h %= 12;
          if (h == 0) h = 12;
        }
        out += Num(h, count >= 2 ? 2 : 1);
        break;
      }
      case 'N':
        out += Num(p.Min, count >= 2 ? 2 : 1);
        break;
      case 'S':
        out += Num(p.Sec, count >= 2 ? 2 : 1);
        break;
      case 'Z':
        out += Num(p.MSec, count >= 2 ? 3 : 1);
        break;
      case 'T':
        if (level < 2) AppendFormat(out, count == 1 ? rs.ShortTimeFormat : rs.LongTimeFormat, p, rs, level + 1);
        break;
      case 'C':
        if (level < 2) {
          AppendFormat(out, rs.ShortDateFormat, p, rs, level + 1);
          // Midnight prints the date alone. Milliseconds are not looked at, so 00:00:00.500 counts
          // as midnight here.
          if (p.Hour != 0 || p.Min != 0 || p.Sec != 0) {
            out.push_back(' ');
            AppendFormat(out, rs.LongTimeFormat, p, rs, level + 1);
          }
        }
        break;
      case 'A':
        // The am/pm forms mix different letters, so the run length is no use here; each branch
        // sets its own step, and a lone A is copied as one character.
        next = i + 1;
        if (StartsNoCase(f, i, "AM/PM")) {
          // Copies the marker from the pattern itself, keeping its case: "am/pm" gives "am" or
          // "pm", with the second half starting 3 characters on.
          out.append(f.substr(p.Hour < 12 ? i : i + 3, 2));
          next = i + 5;
        } else if (StartsNoCase(f, i, "A/P")) {
          out.push_back(f[p.Hour < 12 ? i : i + 2]);
          next = i + 3;
        } else if (StartsNoCase(f, i, "AMPM")) {
          out += p.Hour < 12 ? rs.TimeAMString : rs.TimePMString;
          next = i + 4;
        } else {
          out.push_back(starter);
        }
        break;
      case '/':
        out.append(count, rs.DateSeparator);
        break;
      case ':':
        out.append(count, rs.TimeSeparator);
        break;
      case '\'':
      case '"': {
        size_t end = f.find(starter, i + 1);
        // An unclosed quote makes the rest of the pattern literal text.
        if (end == std::string_view::npos) end = f.size();
        out.append(f.substr(i + 1, end - i - 1));
        next = end < f.size() ? end + 1 : end;
        break;
      }
      default:
        out.append(count, starter);
        break;
    }
    i = next;
  }
}

// Text scanning for dates and times: blanks are spaces; numbers are up to nine digits.
struct TScanner {
  std::string_view S;
  size_t Pos = 0;
  void Blanks() {
    while (Pos < S.size() && S[Pos] == ' ') ++Pos;
  }
  // Fails without a digit or when a tenth digit follows, so the value always fits an int. length
  // counts leading zeros too, which lets ScanDate tell the year "24" from "0024". A failed call
  // does not move Pos back.
  bool Number(int& value, int& length) {
    Blanks();
    size_t start = Pos;
    long v = 0;
    while (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9' && Pos - start < 9) v = v * 10 + (S[Pos++] - '0');
    if (Pos < S.size() && S[Pos] >= '0' && S[Pos] <= '9') return false;
    length = int(Pos - start);
    value = int(v);
    return length > 0;
  }
  bool Char(char c) {
    Blanks();
    if (Pos < S.size() && S[Pos] == c) {
      ++Pos;
      return true;
    }
    return false;
  }
  bool Text(std::string_view t) {
    Blanks();
    // t is upper-cased because StartsNoCase folds only the scanned side. An empty t never matches,
    // so an empty regional AM string cannot mark a time as morning.
    if (t.empty() || !StartsNoCase(std::string(S.substr(Pos)), 0, UpperCase(t))) return false;
    Pos += t.size();
    return true;
  }
  bool AtEnd() {
    Blanks();
    return Pos >= S.size();
  }
};

enum class TDateOrder { MDY, DMY, YMD };

// The first day, month or year letter decides: "dd.mm.yyyy" is DMY and "yyyy-mm-dd" is YMD. A
// pattern with none of them counts as MDY.
TDateOrder DateOrder(std::string_view fmt) {
  for (char c : fmt) {
    switch (c) {
      case 'd': case 'D': return TDateOrder::DMY;
      case 'm': case 'M': return TDateOrder::MDY;
      case 'y': case 'Y': return TDateOrder::YMD;
      default: break;
    }
  }
  return TDateOrder::MDY;
}

bool ScanDate(TScanner& sc, TDateTime& value, const TRegionalSettings& rs) {
  int n1, n2, n3, l1, l2, l3;
  if (!(sc.Number(n1, l1) && sc.Char(rs.DateSeparator) && sc.Number(n2, l2))) return false;
  TDateOrder order = DateOrder(rs.ShortDateFormat);
  Word curYear, curMonth, curDay;
  DecodeDate(Date(), curYear, curMonth, curDay);
  int y, m, d;
  // A second separator commits to three numbers, so "3/4/" fails, while "3/4" takes the current
  // year.
  if (sc.Char(rs.DateSeparator)) {
    if (!sc.Number(n3, l3)) return false;
    int yearLen;
    switch (order) {
      case TDateOrder::MDY: y = n3; yearLen = l3; m = n1; d = n2; break;
      case TDateOrder::DMY: y = n3; yearLen = l3; m = n2; d = n1; break;
      default: y = n1; yearLen = l1; m = n2; d = n3; break;
    }
    if (yearLen <= 2) {
      // Two-digit years fall in the century window that ends TwoDigitYearCenturyWindow years
      // before the current year.
      int pivot = curYear - rs.TwoDigitYearCenturyWindow;
      // Places the year in the 100 years starting at pivot. With current year 2024 and a window of
      // 50, pivot is 1974: 80 becomes 1980, while 30 becomes 1930, is below pivot and moves to
      // 2030. A window of 0 just uses the current century.
      y += pivot / 100 * 100;
      if (rs.TwoDigitYearCenturyWindow > 0 && y < pivot) y += 100;
    }
  } else {
    y = curYear;
    if (order == TDateOrder::DMY) {
      d = n1;
      m = n2;
    } else {
      m = n1;
      d = n2;
    }
  }
  sc.Char(rs.DateSeparator);  // a trailing separator is allowed
  // Must come before the narrowing to Word, where a year of 65537 would wrap to 1. The exact
  // length of the month is left to TryEncodeDate.
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  return TryEncodeDate(Word(y), Word(m), Word(d), value);
}

// Accepts an hour with optional minutes, seconds and milliseconds, and an am/pm marker on either
// side; "7 PM" gives 19:00.
bool ScanTime(TScanner& sc, TDateTime& value, const TRegionalSettings& rs) {
  int baseHour = -1;
  if (sc.Text(rs.TimeAMString) || sc.Text("AM")) baseHour = 0;
  else if (sc.Text(rs.TimePMString) || sc.Text("PM")) baseHour = 12;
  int hour, min = 0, sec = 0, msec = 0, len;
  if (!sc.Number(hour, len)) return false;
  if (sc.Char(rs.TimeSeparator)) {
    if (!sc.Number(min, len)) return false;
    if (sc.Char(rs.TimeSeparator)) {
      if (!sc.Number(sec, len)) return false;
      if (sc.Char(rs.DecimalSeparator) && !sc.Number(msec, len)) return false;
    }
  }
  // A marker is looked for after the time only if none came before it, so "AM 7 PM" leaves text
  // over and TryStrToTime refuses it.
  if (baseHour < 0) {
    if (sc.Text(rs.TimeAMString) || sc.Text("AM")) baseHour = 0;
    else if (sc.Text(rs.TimePMString) || sc.Text("PM")) baseHour = 12;
  }
  if (baseHour >= 0) {
    // With a marker the hour must be 1..12. Turning 12 into 0 before adding baseHour makes 12 AM
    // hour 0 and 12 PM hour 12.
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour += baseHour;
  }
  // Capping at 65535 keeps large numbers from wrapping into range, as 65536 would to 0;
  // TryEncodeTime still refuses the capped value.
  return TryEncodeTime(Word(hour > 65535 ? 65535 : hour), Word(min > 65535 ? 65535 : min),
                       Word(sec > 65535 ? 65535 : sec), Word(msec > 65535 ? 65535 : msec), value);
}

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

// Leaves result untouched on failure. The accepted range, 0001-01-01 to 9999-12-31, is the same
// -693593..2958465 that DecodeDate checks.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& result) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  int dim = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  if (day > dim) return false;
  result = double(DaysFromCivil(year, month, day) + kUnixDateDelta);
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime r = 0;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& result) {
  if (hour >= 24 || min >= 60 || sec >= 60 || msec >= 1000) return false;
  // Adds up whole milliseconds first and divides once: 18:00 is 64800000 / 86400000 = 0.75.
  result = double(Int64(hour) * 3600000 + Int64(min) * 60000 + Int64(sec) * 1000 + msec) / double(kMSecsPerDay);
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime r = 0;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Yields 0 in all three fields when the value is not finite or out of range; a valid date never
// has a zero field, so callers can test for it.
void DecodeDate(TDateTime dt, Word& year, Word& month, Word& day) {
  year = month = day = 0;
  if (!std::isfinite(dt)) return;
  Int64 days, msec;
  SplitDateTime(dt, days, msec);
  // Only the years 1..9999 have a date.
  if (days < -693593 || days > 2958465) return;
  Int64 y;
  unsigned m, d;
  CivilFromDays(days - kUnixDateDelta, y, m, d);
  year = Word(y);
  month = Word(m);
  day = Word(d);
}

void DecodeTime(TDateTime dt, Word& hour, Word& min, Word& sec, Word& msec) {
  hour = min = sec = msec = 0;
  if (!std::isfinite(dt)) return;
  Int64 days, ms;
  SplitDateTime(dt, days, ms);
  hour = Word(ms / 3600000);
  min = Word(ms / 60000 % 60);
  sec = Word(ms / 1000 % 60);
  msec = Word(ms % 1000);
}

Word DayOfWeek(TDateTime dt) {
  if (!std::isfinite(dt)) return 0;
  Int64 days, ms;
  SplitDateTime(dt, days, ms);
  // 1899-12-30 was a Saturday (7); 1 is Sunday.
  Int64 r = (days + 6) % 7;
  // The remainder is negative for days before -6, so it is moved back into 0..6 first.
  if (r < 0) r += 7;
  return Word(r + 1);
}

TDateTime Now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t t = tv.tv_sec;
  struct tm lt;
  localtime_r(&t, &lt);
  TDateTime d = 0, tm = 0;
  TryEncodeDate(Word(lt.tm_year + 1900), Word(lt.tm_mon + 1), Word(lt.tm_mday), d);
  // A leap second can be reported as 60, which TryEncodeTime would refuse, leaving the time at
  // midnight; it is held at 59 instead.
  TryEncodeTime(Word(lt.tm_hour), Word(lt.tm_min), Word(lt.tm_sec > 59 ? 59 : lt.tm_sec),
                Word(tv.tv_usec / 1000), tm);
  return d + tm;
}

TDateTime Date() { return std::floor(Now()); }

std::string FormatDateTime(std::string_view format, TDateTime dt) {
  return FormatDateTime(format, dt, DefaultRegionalSettings());
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TRegionalSettings& rs) {
  std::string out;
  AppendFormat(out, format.empty() ? std::string_view("C") : format, Parts(dt), rs, 0);
  return out;
}

// The given year, month and day replace only the printed date fields; the weekday and the time
// still come from dt.
std::string FormatDateTime(std::string_view format, TDateTime dt, Word year, Word month, Word day,
                           const TRegionalSettings& rs) {
  TParts parts = Parts(dt);
  parts.Year = year;
  parts.Month = month;
  parts.Day = day;
  std::string out;
  AppendFormat(out, format.empty() ? std::string_view("C") : format, parts, rs, 0);
  return out;
}

std::string DateToStr(TDateTime dt) { return DateToStr(dt, DefaultRegionalSettings()); }
std::string DateToStr(TDateTime dt, const TRegionalSettings& rs) { return FormatDateTime("ddddd", dt, rs); }
std::string TimeToStr(TDateTime dt) { return TimeToStr(dt, DefaultRegionalSettings()); }
std::string DateTimeToStr(TDateTime dt) { return DateTimeToStr(dt, DefaultRegionalSettings()); }
std::string TimeToStr(TDateTime dt, const TRegionalSettings& rs) { return FormatDateTime("tt", dt, rs); }
std::string DateTimeToStr(TDateTime dt, const TRegionalSettings& rs) { return FormatDateTime("c", dt, rs); }

// The whole text must be consumed, apart from trailing spaces, and value is written only on
// success.
bool TryStrToDate(std::string_view s, TDateTime& value, const TRegionalSettings& rs) {
  TScanner sc{s};
  TDateTime v = 0;
  if (!ScanDate(sc, v, rs) || !sc.AtEnd()) return false;
  value = v;
  return true;
}

bool TryStrToTime(std::string_view s, TDateTime& value, const TRegionalSettings& rs) {
  TScanner sc{s};
  TDateTime v = 0;
  if (!ScanTime(sc, v, rs) || !sc.AtEnd()) return false;
  value = v;
  return true;
}

TDateTime StrToDate(std::string_view s) { return StrToDate(s, DefaultRegionalSettings()); }

TDateTime StrToDate(std::string_view s, const TRegionalSettings& rs) {
  TDateTime v = 0;
  if (!TryStrToDate(s, v, rs)) throw EConvertError("'" + std::string(s) + "' is not a valid date");
  return v;
}

}  // namespace kx
