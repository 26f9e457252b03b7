#include "workbook/NumberFormats.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormatCode.h"

namespace kx {

namespace {

const char* const kBuiltIn[BuiltInFormatCount] = {
    "Default",
    "0",
    "0.00",
    "#,##0",
    "#,##0.00",
    "_($#,##0_);($#,##0)",
    "_($#,##0_);[Red]($#,##0)",
    "_($#,##0.00_);($#,##0.00)",
    "_($#,##0.00_);[Red]($#,##0.00)",
    "0%",
    "0.00%",
    "0.00E+00",
    "# ?/?",
    "# ?\?/??",
    "m/d/yy",
    "d-mmm-y",
    "d-mmm",
    "mmmm-yy",
    "h:mm AM/PM",
    "h:mm:ss AM/PM",
    "h:mm",
    "h:mm:SS",
    "m/d/yy h:mm",
    "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "(#,##0_);(#,##0)",
    "(#,##0_);[Red](#,##0)",
    "(#,##0.00_);(#,##0.00)",
    "(#,##0.00_);[Red](#,##0.00)",
    "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)",
    "_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)",
    "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"?\?_);_(@_)",
    "_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"?\?_);_(@_)",
    "mm:ss",
    "[h]:mm:ss",
    "mm:ss.0",
    "# #0.0E+0",
    "@",
};

// Accounting triples (positive, negative, zero) for ids 41 to 44.
const char* const kAccounting[4][3] = {
    {" #,##0 ", "(#,##0)", " - "},
    {" $ #,##0 ", "$ (#,##0)", " $ - "},
    {" #,##0.00 ", "(#,##0.00)", " -   "},
    {" $ #,##0.00 ", " $ (#,##0.00)", " $ -   "},
};

bool IsCodeDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' '; }

// A template of the built-in formats ("0.00", "$#,##0.00", "[h]:mm:ss") as a format code, made
// once a thread: every "$" is the currency symbol, quoted so that its letters are no
// placeholders. The built-in formats thus show a number as a file's own code of the same
// template does, with one rounding (halves away from zero on its 15 significant digits).
const TFormatCode& TemplateCode(std::string_view tpl, const TRegionalSettings& rs) {
  thread_local std::unordered_map<std::string, std::unique_ptr<TFormatCode>> codes;
  std::string code;
  for (char c : tpl) {
    if (c != '$') {
      code += c;
      continue;
    }
    code += '"';
    for (char s : rs.CurrencyString)
      if (s != '"') code += s;
    code += '"';
  }
  auto it = codes.find(code);
  if (it == codes.end()) it = codes.emplace(code, std::make_unique<TFormatCode>(code)).first;
  return *it->second;
}

std::string FormatNumber(std::string_view tpl, double v, const TRegionalSettings& rs) {
  Integer color = -1;
  return TemplateCode(tpl, rs).FormatNumber(v, color, rs);
}

// The serial the platform's date routines take for a sheet's serial. They read a serial below 0
// as its day and a time of day of its fraction's size (-1.25 is 1899-12-29 06:00); a sheet reads
// it as the day it falls in and the time after that day's midnight (-1.25 is 1899-12-28 18:00).
// A negative serial is first settled to the microsecond, as the codes of a file settle it: one a
// hair below 0 (-1E-300) is 1899-12-30 00:00, not a time of 1899-12-29 that rounds into
// 1899-12-28.
double PlatformSerial(double v) {
  if (!(v < 0)) return v;
  v = std::round(v * 86400e6) / 86400e6;
  if (!(v < 0)) return 0;
  const double day = std::floor(v);
  return day - (v - day);
}

std::string FormatDate(std::string_view tpl, double v, const TRegionalSettings& rs) {
  // Days 1 to 60 are those of the 1900 date system (DecodeDateSerial), its 29 February too.
  const double day = std::floor(std::round(v * 86400e3) / 86400e3);
  if (day >= 1 && day < 61) {
    Word year, month, mday;
    DecodeDateSerial(day, year, month, mday);
    return FormatDateTime(tpl, v, year, month, mday, rs);
  }
  return FormatDateTime(tpl, PlatformSerial(v), rs);
}

// The decimals of a format string's tokens whose first section, without its blanks, is "0" or
// "#,##0" followed by a decimal point and 1 to 15 zeros, Grouped telling which; 0 for any other
// tokens.
Integer FixedDecimalsOfTokens(std::string_view tokens, bool& grouped) {
  std::string_view first = tokens.substr(0, tokens.find(';'));
  while (!first.empty() && IsBlank(first.front())) first.remove_prefix(1);
  while (!first.empty() && IsBlank(first.back())) first.remove_suffix(1);
  for (std::string_view whole : {std::string_view("0."), std::string_view("#,##0.")}) {
    if (first.substr(0, whole.size()) != whole) continue;
    grouped = whole[0] == '#';
    const std::string_view zeros = first.substr(whole.size());
    if (zeros.empty() || zeros.size() > size_t(MaxFixedDecimals) ||
        zeros.find_first_not_of('0') != std::string_view::npos)
      return 0;
    return Integer(zeros.size());
  }
  return 0;
}

// --- Custom formats ---

// The longest format string kept (255 characters of three UTF-8 bytes at most, with room).
constexpr size_t kMaxFormatBytes = 1024;

struct TCustomFormat {
  std::string Text;  // the file's string, UTF-8
  Word Base = 0;
  std::unique_ptr<TFormatCode> Code;
};

// The custom formats met while the program runs: the same string keeps its id. A record is
// never freed, so that a reader holds it without the lock.
struct TCustomFormats {
  std::mutex Lock;
  std::vector<std::unique_ptr<TCustomFormat>> List;
  std::unordered_map<std::string, Word> Ids;
  std::array<std::atomic<const TCustomFormat*>, MaxCustomFormats> Slots{};
};

TCustomFormats& CustomFormats() {
  static TCustomFormats formats;
  return formats;
}

// The record of a custom id; null for any other id.
const TCustomFormat* CustomFormat(Integer id) {
  if (id < fmtCustomFirst || id >= fmtCustomFirst + MaxCustomFormats) return nullptr;
  return CustomFormats().Slots[size_t(id - fmtCustomFirst)].load(std::memory_order_acquire);
}

}  // namespace

Word FixedFormatId(Integer decimals, bool grouped) {
  decimals = std::clamp<Integer>(decimals, 0, MaxFixedDecimals);
  if (decimals == 0) return grouped ? 3 : 1;
  if (decimals == 2) return grouped ? 4 : 2;
  return Word((grouped ? fmtGroupedFixedFirst : fmtFixedFirst) + decimals - 1);
}

bool IsAddedFixedFormat(Integer id) {
  return id >= fmtFixedFirst && id < fmtGroupedFixedFirst + MaxFixedDecimals;
}

Integer FixedFormatDecimals(Integer id) {
  switch (id) {
    case 1: case 3: return 0;
    case 2: case 4: return 2;
    default: break;
  }
  if (!IsAddedFixedFormat(id)) return -1;
  return (id < fmtGroupedFixedFirst ? id - fmtFixedFirst : id - fmtGroupedFixedFirst) + 1;
}

bool IsCustomFormat(Integer id) { return CustomFormat(id) != nullptr; }

Word BaseFormatId(Integer id) {
  if (id < fmtCustomFirst) return Word(id);
  const TCustomFormat* f = CustomFormat(id);
  return f ? f->Base : Word(0);
}

std::string CustomFormatString(Integer id) {
  const TCustomFormat* f = CustomFormat(id);
  return f ? f->Text : std::string();
}

bool IsTextFormat(Integer id) { return BaseFormatId(id) == fmtText; }

bool HasTextSection(Integer id) {
  const TCustomFormat* f = CustomFormat(id);
  return f && f->Code->HasTextSection();
}

std::string TextUnderFormat(Integer id, const std::string& text) {
  const TCustomFormat* f = CustomFormat(id);
  if (!f || !f->Code->HasTextSection()) return text;
  return f->Code->FormatText(text);
}

namespace {

// The custom id of a code (UTF-8) whose base id is Base: the same id for the same code; Base when
// the program holds as many custom formats as it takes.
Word CustomFormatId(std::string_view text, Word base) {
  TCustomFormats& all = CustomFormats();
  std::lock_guard<std::mutex> hold(all.Lock);
  const std::string key(text);
  auto it = all.Ids.find(key);
  if (it != all.Ids.end()) return it->second;
  if (Integer(all.List.size()) >= MaxCustomFormats) return base;
  auto format = std::make_unique<TCustomFormat>();
  format->Text = key;
  format->Base = base;
  format->Code = std::make_unique<TFormatCode>(text);
  const size_t index = all.List.size();
  const Word id = Word(fmtCustomFirst + index);
  all.Ids.emplace(key, id);
  all.Slots[index].store(format.get(), std::memory_order_release);
  all.List.push_back(std::move(format));
  return id;
}

// LibreOffice's code for its truth values.
constexpr std::string_view kTruthCode = "\"TRUE\";\"TRUE\";\"FALSE\"";

}  // namespace

Word FormatIdOfFileFormat(std::string_view text, Word fileId) {
  // LibreOffice writes its truth-value format so, and shows the numbers of such cells as they are
  // (1, 0, -3): General, which our writer then writes.
  if (text == kTruthCode) return fmtGeneral;
  // A built-in id that the file spells as the engine does keeps the engine's id.
  if (fileId < BuiltInFormatCount && text == BuiltInFormatString(fileId)) return FormatIdOfBuiltIn(fileId);
  const Word base = FormatIdOfString(text, fileId);
  // Files hold at most 255 characters a format; a longer string is no format of this program's.
  if (text.size() > kMaxFormatBytes) return base;
  // A string the base shows as it stands needs no id of its own. Any other string, also one a
  // file gives a built-in id (a Chinese office's '"￥"#,##0.00;"￥"\-#,##0.00' for 7), is what
  // the file's cells show.
  if (text == BuiltInFormatString(base) ||
      (base == fmtGeneral && (LowerCase(text) == "general" || text == "G/通用格式")))
    return base;
  return CustomFormatId(text, base);
}

Word TruthFormatId() { return CustomFormatId(kTruthCode, fmtGeneral); }

Word SignedFixedFormatId(Integer decimals, bool grouped) {
  const std::string body = BuiltInFormatString(FixedFormatId(decimals, grouped));
  return FormatIdOfFileFormat("\\+" + body + ";\\-" + body + ";" + body, fmtCustomFirst);
}

std::string BuiltInFormatString(Word id) {
  if (id < BuiltInFormatCount) return kBuiltIn[id];
  if (id == fmtDayMonthYear) return "dd/mm/yy";
  if (id == fmtDayLongMonthYear) return "dd\\.mmmm\\.yy";
  if (IsAddedFixedFormat(id))
    return (id < fmtGroupedFixedFirst ? "0." : "#,##0.") + std::string(size_t(FixedFormatDecimals(id)), '0');
  return std::string();
}

bool IsKnownFormat(Integer id) {
  id = BaseFormatId(id);
  return (id >= 1 && id <= 48) || id == fmtDayMonthYear || id == fmtDayLongMonthYear;
}

bool IsDateTimeFormat(Integer id) {
  id = BaseFormatId(id);
  return (id >= 14 && id <= 22) || id == 45 || id == 46 || id == 47 || id == fmtDayMonthYear ||
         id == fmtDayLongMonthYear;
}

bool IsDateOnlyFormat(Integer id) {
  id = BaseFormatId(id);
  return (id >= 14 && id <= 17) || id == fmtDayMonthYear || id == fmtDayLongMonthYear;
}

bool IsTimeOnlyFormat(Integer id) {
  id = BaseFormatId(id);
  return (id >= 18 && id <= 21) || (id >= 45 && id <= 47); }

bool IsCurrencyFormat(Integer id) {
  id = BaseFormatId(id);
  if (!IsKnownFormat(id)) return false;
  return (id >= 5 && id <= 8) || (id >= 42 && id <= 44);
}

bool IsNumberFormat(Integer id) {
  id = BaseFormatId(id);
  if (!IsKnownFormat(id)) return false;
  return (id >= 1 && id <= 4) || (id >= 9 && id <= 13) || (id >= 37 && id <= 41) || id == 48;
}

Word FormatIdOfString(std::string_view text, Word /*fileId*/) {
  if (text == "dd/mm/yy") return fmtDayMonthYear;
  if (text == "dd\\.mmmm\\.yy") return fmtDayLongMonthYear;

  // Only the tokens that carry meaning stay: lower-cased ASCII outside quotes, escapes, brackets
  // and double-byte characters. An elapsed-time bracket ("[h]", "[mm]", "[ss]") is a time token;
  // a bracket that starts with "$" and names a symbol ("[$¥-804]") marks a currency.
  std::string tokens;
  bool bracketCurrency = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      i += Utf8CharLength(text, i);
      continue;
    }
    if (c == '"') {
      size_t end = text.find('"', i + 1);
      i = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    if (c == '\\' || c == '_' || c == '*') {
      i += 1 + (i + 1 < text.size() ? Utf8CharLength(text, i + 1) : 0);
      continue;
    }
    if (c == '[') {
      size_t end = text.find(']', i + 1);
      std::string_view inner =
          text.substr(i + 1, (end == std::string_view::npos ? text.size() : end) - i - 1);
      std::string lower = LowerCase(inner);
      if (!lower.empty() && lower.find_first_not_of("hms") == std::string::npos) {
        tokens += lower;
      } else if (lower.size() > 1 && lower[0] == '$' && lower[1] != '-') {
        bracketCurrency = true;
      }
      i = end == std::string_view::npos ? text.size() : end + 1;
      continue;
    }
    tokens += char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    ++i;
  }
  if (tokens == "general") return 0;
  // Only a text placeholder ("@", '@" 先生"'): the text format.
  if (tokens.find('@') != std::string::npos && tokens.find_first_of("0#?dyhsm%") == std::string::npos)
    return fmtText;

  // Date and time tokens first. "am/pm" and "a/p" are time markers, not letters of a date.
  std::string dt = tokens;
  for (const char* marker : {"am/pm", "a/p"}) {
    size_t p;
    while ((p = dt.find(marker)) != std::string::npos)
      dt.replace(p, std::char_traits<char>::length(marker), "h");
  }
  const bool hasDate = dt.find_first_of("dy") != std::string::npos;
  const bool hasTime = dt.find_first_of("hs") != std::string::npos;
  const bool hasMonth = dt.find('m') != std::string::npos;
  if (hasDate && hasTime) return fmtDateTime;
  if (hasDate) return fmtShortDate;
  if (hasTime) return fmtTime;
  if (hasMonth && tokens.find_first_of("0#?") == std::string::npos) return fmtShortDate;

  if (bracketCurrency || tokens.find('$') != std::string::npos) return 7;
  if (tokens.find('%') != std::string::npos) return fmtPercent2;
  if (tokens.find('e') != std::string::npos) return 11;
  bool grouped = false;
  const Integer fixed = FixedDecimalsOfTokens(tokens, grouped);
  if (fixed > 0) return FixedFormatId(fixed, grouped);
  if (tokens.find(',') != std::string::npos) return 4;
  if (tokens.find('.') != std::string::npos) return 2;
  if (tokens.find('0') != std::string::npos) return 1;
  return 0;
}

Word FormatIdOfBuiltIn(Word fileId) {
  switch (fileId) {
    case 27: case 28: case 29: case 30: case 31: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
      return fmtShortDate;
    case 32: case 33: case 34: case 35: case 55: case 56:
      return fmtTime;
    default:
      break;
  }
  if (fileId < BuiltInFormatCount && (fileId <= 22 || fileId >= 37)) return fileId;
  return 0;
}

bool TextToNumber(std::string_view text, double& value, const TRegionalSettings& rs) {
  value = 0;
  size_t i = 0, n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  std::string clean;
  if (i < n && (text[i] == '+' || text[i] == '-')) clean += text[i++];
  bool digits = false, sep = false;
  while (i < n) {
    if (IsCodeDigit(text[i])) {
      clean += text[i];
      digits = true;
    } else if (text[i] == rs.DecimalSeparator && !sep) {
      clean += '.';
      sep = true;
    } else {
      break;
    }
    ++i;
  }
  if (!digits) return false;
  if (i < n && (text[i] == 'E' || text[i] == 'e')) {
    size_t j = i + 1;
    std::string exp = "e";
    if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    bool expDigits = false;
    while (j < n && IsCodeDigit(text[j])) {
      exp += text[j++];
      expDigits = true;
    }
    if (!expDigits) return false;
    clean += exp;
    i = j;
  }
  while (i < n && IsBlank(text[i])) ++i;
  if (i != n) return false;
  // from_chars does not take a leading "+".
  const char* first = clean.data();
  if (*first == '+') ++first;
  double v = 0;
  auto res = std::from_chars(first, clean.data() + clean.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: fall back to the infinite or zero value of the decimal text.
    v = std::strtod(first, nullptr);
  } else if (res.ec != std::errc() || res.ptr != clean.data() + clean.size()) {
    return false;
  }
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

bool IsNumberText(std::string_view text, const TRegionalSettings& rs) {
  double v;
  return TextToNumber(text, v, rs);
}

bool TextToInteger(std::string_view text, Integer& value) {
  value = 0;
  Integer v = 0;
  if (!TryStrToInt(Trim(text), v)) return false;
  value = v;
  return true;
}

namespace {

// The month a word names: the settings' long or short month name, or the English one, whole or
// its first three letters ("Sept" too), in any case of the letters. 0 for none.
int MonthOfName(std::string_view word, const TRegionalSettings& rs) {
  static const char* const kEnglish[12] = {"January", "February", "March",     "April",   "May",      "June",
                                           "July",    "August",   "September", "October", "November", "December"};
  if (word.empty()) return 0;
  for (int m = 0; m < 12; ++m) {
    const std::string_view english = kEnglish[m];
    if (SameText(word, rs.LongMonthNames[m]) || SameText(word, rs.ShortMonthNames[m]) || SameText(word, english) ||
        SameText(word, english.substr(0, 3)) || (m == 8 && SameText(word, "Sept")))
      return m + 1;
  }
  return 0;
}

// A date that names its month, as the sheet shows it under the formats d-mmm-yy, d-mmm and
// mmm-yy and as files and other programs write it: "18-Jan-2019", "18 Jan 2019", "Jan 18, 2019",
// "January 18 2019", "2019-Jan-18", "5-一月-20"; without a year, "18-Jan" and "Jan 18" are in the
// current year; without a day, "Jan 2019" and "Jan-1999" are the month's first day (a number up to
// 31 of one or two digits after the month is its day). The parts are parted by blanks, "-", "/",
// "," or "."; a year of one or two digits is 2000 to 2029 below 30 and 1930 to 1999 from 30.
// Gives TDateTime's days.
bool MonthNameDate(std::string_view text, const TRegionalSettings& rs, TDateTime& days) {
  std::array<std::string_view, 3> parts;
  size_t count = 0;
  const auto separator = [](char c) { return c == ' ' || c == '-' || c == '/' || c == ',' || c == '.'; };
  for (size_t i = 0; i < text.size();) {
    if (separator(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !separator(text[end])) ++end;
    if (count == parts.size()) return false;
    parts[count++] = text.substr(i, end - i);
    i = end;
  }
  if (count < 2) return false;
  int month = 0;
  size_t at = 0;
  std::array<std::string_view, 2> numbers;
  size_t numberCount = 0;
  for (size_t k = 0; k < count; ++k) {
    const std::string_view p = parts[k];
    if (std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      if (p.size() > 4 || numberCount == numbers.size()) return false;
      numbers[numberCount++] = p;
    } else if (!month && (month = MonthOfName(p, rs)) != 0) {
      at = k;
    } else {
      return false;
    }
  }
  if (!month) return false;
  const auto value = [](std::string_view p) { return std::atoi(std::string(p).c_str()); };
  const auto year = [&](std::string_view p, int& y) {
    if (p.size() == 3) return false;
    y = value(p);
    if (p.size() <= 2) y += y < 30 ? 2000 : 1900;
    return true;
  };
  const auto dayOf = [&](std::string_view p) { return p.size() <= 2 && value(p) >= 1 && value(p) <= 31; };
  Word thisYear, thisMonth, thisDay;
  DecodeDate(Date(), thisYear, thisMonth, thisDay);
  int y = thisYear, d = 1;
  if (numberCount == 2) {
    // Day, month, year; month, day, year; or year, month, day with a year of four digits.
    const bool yearFirst = at == 1 && numbers[0].size() == 4;
    const std::string_view dayText = yearFirst ? numbers[1] : numbers[0];
    if (!dayOf(dayText) || !year(yearFirst ? numbers[0] : numbers[1], y)) return false;
    d = value(dayText);
  } else if (dayOf(numbers[0])) {
    d = value(numbers[0]);
  } else if (at != 0 || !year(numbers[0], y)) {
    return false;
  }
  return y >= 1900 && TryEncodeDate(Word(y), Word(month), Word(d), days);
}

}  // namespace

bool TextToDate(std::string_view text, double& value, const TRegionalSettings& rs) {
  value = 0;
  TDateTime v = 0;
  if (!TryStrToDate(text, v, rs) && !MonthNameDate(text, rs, v)) return false;
  value = DateSerialOfDays(v);
  return true;
}

bool TextToTime(std::string_view text, double& value, const TRegionalSettings& rs) {
  value = 0;
  TDateTime v = 0;
  if (!TryStrToTime(text, v, rs)) return false;
  value = v;
  return true;
}

bool TextToDateTime(std::string_view text, double& value, const TRegionalSettings& rs) {
  value = 0;
  if (TextToDate(text, value, rs) || TextToTime(text, value, rs)) return true;
  std::string trimmed = Trim(text);
  if (trimmed.empty()) return false;
  // A date that names its month has blanks of its own ("18 Jan 2019 10:30", "Jan 18, 2019 3:43
  // PM"): the time is the rest after the blank where a date ends and a time begins, one of the
  // first few blanks of a text.
  size_t blanks = 0;
  for (size_t at = trimmed.find(' '); at != std::string::npos && blanks++ < 4; at = trimmed.find(' ', at + 1)) {
    TDateTime days = 0;
    double time = 0;
    if (MonthNameDate(std::string_view(trimmed).substr(0, at), rs, days) &&
        TextToTime(Trim(trimmed.substr(at + 1)), time, rs)) {
      value = DateSerialOfDays(days) + time;
      return true;
    }
  }
  size_t blank = trimmed.find(' ');
  std::string first = blank == std::string::npos ? trimmed : trimmed.substr(0, blank);
  std::string rest = blank == std::string::npos ? std::string() : Trim(trimmed.substr(blank + 1));
  double firstValue = 0;
  bool firstIsDate = TextToDate(first, firstValue, rs);
  if (!firstIsDate && !TextToTime(first, firstValue, rs)) {
    value = 0;
    return false;
  }
  double restValue = 0;
  if (!rest.empty()) {
    bool ok = (firstIsDate || firstValue == 0) ? TextToTime(rest, restValue, rs)
                                               : TextToDate(rest, restValue, rs);
    if (!ok) {
      value = 0;
      return false;
    }
  }
  value = firstValue + restValue;
  return true;
}

namespace {

// An amount: digits in groups of three up to the decimal separator (or none), the currency
// symbol before them, a sign or parentheses around.
bool TypedAmount(std::string t, double& out, const TRegionalSettings& rs) {
  auto strip = [&t](const std::string& prefix) {
    if (prefix.empty() || t.compare(0, prefix.size(), prefix) != 0) return false;
    t = Trim(t.substr(prefix.size()));
    return true;
  };
  bool negative = false;
  if (t.size() > 2 && t.front() == '(' && t.back() == ')') {
    negative = true;
    t = Trim(t.substr(1, t.size() - 2));
  } else if (strip("-")) {
    negative = true;
  } else {
    strip("+");
  }
  if (strip(rs.CurrencyString) && !negative && strip("-")) negative = true;
  std::string plain;
  size_t i = 0;
  int group = -1;  // digits since the last thousands separator; -1 before the first one
  for (; i < t.size() && t[i] != rs.DecimalSeparator; ++i) {
    const char c = t[i];
    if (c >= '0' && c <= '9') {
      plain += c;
      if (group >= 0) ++group;
    } else if (c == rs.ThousandSeparator && !plain.empty() && (group < 0 || group == 3) &&
               (group >= 0 || plain.size() <= 3)) {
      group = 0;
    } else {
      return false;
    }
  }
  if (group >= 0 && group != 3) return false;
  plain += t.substr(i);
  if (plain.empty() || plain[0] == '+' || plain[0] == '-' || !TextToNumber(plain, out, rs)) return false;
  if (negative) out = -out;
  return true;
}

}  // namespace

bool TypedTextToNumber(std::string_view text, double& value, const TRegionalSettings& rs) {
  if (TextToNumber(text, value, rs)) return true;
  const std::string t = Trim(text);
  value = 0;
  if (t.empty()) return false;
  if (t.back() == '%') {
    if (!TypedAmount(Trim(t.substr(0, t.size() - 1)), value, rs)) return false;
    value /= 100;
    return true;
  }
  if (TypedAmount(t, value, rs)) return true;
  if (TextToDateTime(t, value, rs)) return true;
  // A date that begins with its year, with dashes or slashes ("2024-01-31", "2024/1/31"),
  // whatever the settings' order and separator.
  if (t.size() > 5 && std::all_of(t.begin(), t.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }) &&
      (t[4] == '-' || t[4] == '/')) {
    TRegionalSettings yearFirst = rs;
    yearFirst.DateSeparator = t[4];
    yearFirst.ShortDateFormat = std::string("yyyy") + t[4] + "M" + t[4] + "d";
    if (TextToDateTime(t, value, yearFirst)) return true;
  }
  value = 0;
  return false;
}

namespace {

// Digits of an integer that General shows as typed in any reader: the common spreadsheets show
// a General integer in exponent form once it outgrows a standard column (from 12 digits on, some
// from 9), so a longer integer gets the format "0" that shows every digit.
constexpr size_t kGeneralIntegerDigits = 8;
// A digit string of this many digits or more without decimals or grouping is a code, not an
// amount: mobile phone numbers have 11 digits, invoice codes 10 or 12, identity card numbers 15
// or 18, bank accounts 16 to 19, while a contract's amounts stay below ten billion (10 digits),
// and a larger one written with decimals ("12000000000.00") or thousands separators stays a
// number. A code is written as a text: every reader shows all its digits, and no sum counts it.
// A sign does not change it: "-12345678901" is a text as "12345678901" is, so that a charge and
// its reversal are alike. A 10-digit code stays a number, under the format "0" that shows every
// digit.
constexpr size_t kCodeDigits = 11;
// Significant digits that a double keeps through text and back (an 18-digit code does not).
constexpr size_t kDoubleDigits = 15;

// The digits of Whole when it is a digit string or, with Grouped, digit groups of three after a
// first group of one to three digits, parted by the thousands separator ("1,234,567"); empty
// otherwise.
std::string WholeDigits(std::string_view whole, char thousands, bool& grouped) {
  auto digits = [](std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  grouped = false;
  if (digits(whole)) return std::string(whole);
  if (thousands == '\0' || whole.find(thousands) == std::string_view::npos) return std::string();
  std::string plain;
  size_t from = 0;
  for (bool first = true;; first = false) {
    const size_t end = whole.find(thousands, from);
    const std::string_view group = whole.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
    if (!digits(group) || (first ? group.size() > 3 : group.size() != 3)) return std::string();
    plain += group;
    if (end == std::string_view::npos) break;
    from = end + 1;
  }
  grouped = true;
  return plain;
}

}  // namespace

// Reads Text as a number that a number format shows exactly as typed: an optional sign, digits
// without a leading zero (but "0.5"), grouped by the thousands separator or not, and optionally
// the decimal separator and digits, at most 15 significant digits. A "+" and a "-" are alike:
// the sign never decides whether a text is a number. Not a number: a leading zero ("042"),
// blanks, an exponent, a signed zero, more digits, and a digit code (kCodeDigits). The text is
// converted without the C library's locale, which the window takes from the environment (a
// comma-decimal locale would otherwise turn "12000.00" into a text).
bool TextAsNumber(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  const char separator = rs.DecimalSeparator;
  const char thousands = rs.ThousandSeparator == separator ? '\0' : rs.ThousandSeparator;
  const bool hasSign = !text.empty() && (text[0] == '-' || text[0] == '+');
  const size_t start = hasSign ? 1 : 0;
  const size_t sep = text.find(separator, start);
  const std::string_view fraction = sep == std::string_view::npos ? std::string_view() : text.substr(sep + 1);
  bool grouped = false;
  const std::string whole = WholeDigits(
      text.substr(start, sep == std::string_view::npos ? std::string_view::npos : sep - start), thousands, grouped);
  if (whole.empty()) return false;
  if (sep != std::string_view::npos &&
      (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c >= '0' && c <= '9'; })))
    return false;
  if (whole.size() > 1 && whole[0] == '0') return false;
  if ((whole == "0" ? 0 : whole.size()) + fraction.size() > kDoubleDigits) return false;
  if (!grouped && fraction.empty() && whole.size() >= kCodeDigits) return false;
  // At most 15 digits, a "-" and a point: the number in the form from_chars reads.
  char plain[24];
  size_t length = 0;
  if (text[0] == '-') plain[length++] = '-';
  for (char c : whole) plain[length++] = c;
  if (!fraction.empty()) {
    plain[length++] = '.';
    for (char c : fraction) plain[length++] = c;
  }
  double value = 0;
  const auto read = std::from_chars(plain, plain + length, value);
  if (read.ec != std::errc() || read.ptr != plain + length) return false;
  if (value == 0 && hasSign) return false;  // "-0" and "+0" show as "0"
  if (!fraction.empty()) {
    // With at most 15 significant digits the nearest double prints back as the same digits;
    // checked all the same, as the number that the file will show.
    char shown[48];
    const auto put = std::to_chars(shown, shown + sizeof shown, value, std::chars_format::fixed,
                                   Integer(fraction.size()));
    if (put.ec != std::errc() || std::string_view(shown, size_t(put.ptr - shown)) != std::string_view(plain, length))
      return false;
  }
  number.Value = value;
  number.Decimals = Integer(fraction.size());
  number.Grouped = grouped;
  number.LongInteger = fraction.empty() && !grouped && whole.size() > kGeneralIntegerDigits;
  number.TrailingZero = !fraction.empty() && fraction.back() == '0';
  number.Plus = text[0] == '+';
  return true;
}

namespace {

// --- Numbers of other forms, as a sheet shows them ---------------------------------------------

// The longest text read as a number of another form, and the most pieces of a date and time.
constexpr size_t kMaxFormText = 64;
constexpr size_t kMaxFormPieces = 24;

// A code read once a thread, for the forms to try; dropped whole when texts of every shape have
// made too many.
const TFormatCode& TriedCode(const std::string& code) {
  thread_local std::unordered_map<std::string, std::unique_ptr<TFormatCode>> codes;
  auto it = codes.find(code);
  if (it == codes.end()) {
    if (codes.size() >= 512) codes.clear();
    it = codes.emplace(code, std::make_unique<TFormatCode>(code)).first;
  }
  return *it->second;
}

// Number becomes Value under Code when Code shows it exactly as Text.
bool ShownForm(const std::string& code, double value, std::string_view text, const TRegionalSettings& rs,
               TTextNumber& number) {
  Integer color = -1;
  if (TriedCode(code).FormatNumber(value, color, rs) != text) return false;
  number = TTextNumber();
  number.Value = value;
  number.Code = code;
  return true;
}

// The digit placeholders of a plain number's form: "0" or "#,##0", and its decimals.
std::string NumberCode(Integer decimals, bool grouped) {
  std::string code = grouped ? "#,##0" : "0";
  if (decimals > 0) code += "." + std::string(size_t(decimals), '0');
  return code;
}

// A literal of a code: quoted (a quote in it, which no form takes, is left out).
std::string QuotedLiteral(std::string_view text) {
  std::string out = "\"";
  for (char c : text)
    if (c != '"') out += c;
  return out + "\"";
}

// The nearest double of the plain number Text (TextAsNumber's form) times 10^Power: the
// decimal digits are read once, so that "1.1%" is the double of 0.011.
bool ScaledValue(std::string_view text, Integer power, const TRegionalSettings& rs, double& value) {
  std::string plain;
  for (char c : text) {
    if (c >= '0' && c <= '9') plain += c;
    else if (c == '-') plain += '-';
    else if (c == rs.DecimalSeparator) plain += '.';
  }
  plain += "e" + std::to_string(power);
  const auto read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return read.ec == std::errc() && read.ptr == plain.data() + plain.size();
}

bool PercentForm(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  if (text.size() < 2 || text.back() != '%') return false;
  const std::string_view body = text.substr(0, text.size() - 1);
  TTextNumber plain;
  double value = 0;
  if (!TextAsNumber(body, rs, plain) || plain.Plus || !ScaledValue(body, -2, rs, value)) return false;
  const std::string code = NumberCode(plain.Decimals, plain.Grouped) + "%";
  return ShownForm(code, value, text, rs, number);
}

// An amount with a currency symbol: the symbol before the number (a blank between them or not)
// or after it, a minus before all or after a symbol before, or parentheses around.
bool AmountForm(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  const std::string_view symbols[] = {rs.CurrencyString, "￥", "¥", "$", "€", "£", "US$", "HK$", "元"};
  auto take = [&](std::string_view& t, bool front) -> std::string_view {
    for (std::string_view s : symbols)
      if (!s.empty() && t.size() > s.size() &&
          (front ? t.substr(0, s.size()) : t.substr(t.size() - s.size())) == s) {
        if (front) t.remove_prefix(s.size());
        else t.remove_suffix(s.size());
        return s;
      }
    return std::string_view();
  };
  std::string_view t = text;
  const bool brackets = t.size() > 2 && t.front() == '(' && t.back() == ')';
  if (brackets) t = t.substr(1, t.size() - 2);
  const bool minusFirst = !brackets && !t.empty() && t.front() == '-';
  if (minusFirst) t.remove_prefix(1);
  const std::string_view before = take(t, true);
  const bool blankBefore = !before.empty() && !t.empty() && t.front() == ' ';
  if (blankBefore) t.remove_prefix(1);
  const bool minusAfter = !before.empty() && !brackets && !minusFirst && !t.empty() && t.front() == '-';
  if (minusAfter) t.remove_prefix(1);
  const std::string_view after = before.empty() ? take(t, false) : std::string_view();
  const bool blankAfter = !after.empty() && !t.empty() && t.back() == ' ';
  if (blankAfter) t.remove_suffix(1);
  if (before.empty() && after.empty()) return false;
  TTextNumber plain;
  if (t.empty() || t.front() == '-' || t.front() == '+' || !TextAsNumber(t, rs, plain)) return false;
  const bool negative = brackets || minusFirst || minusAfter;
  const std::string digits = NumberCode(plain.Decimals, plain.Grouped);
  const std::string front = before.empty() ? std::string() : QuotedLiteral(before) + (blankBefore ? " " : "");
  const std::string back = after.empty() ? std::string() : (blankAfter ? " " : "") + QuotedLiteral(after);
  std::string code = front + digits + back;
  if (minusAfter) code += ";" + front + "\\-" + digits + back;
  if (brackets) code += ";\\(" + front + digits + back + "\\)";
  const double value = negative ? -plain.Value : plain.Value;
  return ShownForm(code, value, text, rs, number);
}

// An exponent as a sheet shows it: a digit, decimals, "E", a sign and two or three digits; as
// General shows it too ("1E+20").
bool ExponentForm(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  const size_t e = text.find('E');
  if (e == std::string_view::npos || e + 4 > text.size() || (text[e + 1] != '+' && text[e + 1] != '-')) return false;
  const std::string_view exponent = text.substr(e + 2);
  const bool negative = text[0] == '-';
  std::string_view mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  if (exponent.size() > 3 || !std::all_of(exponent.begin(), exponent.end(), [](char c) { return IsCodeDigit(c); }) ||
      mantissa.empty() || !IsCodeDigit(mantissa[0]) || (mantissa.size() > 1 && mantissa[1] != rs.DecimalSeparator))
    return false;
  const std::string_view decimals = mantissa.size() > 1 ? mantissa.substr(2) : std::string_view();
  if ((mantissa.size() > 1 && decimals.empty()) ||
      !std::all_of(decimals.begin(), decimals.end(), [](char c) { return IsCodeDigit(c); }) || decimals.size() > 14)
    return false;
  std::string plain = std::string(negative ? "-" : "") + mantissa[0];
  if (!decimals.empty()) plain += "." + std::string(decimals);
  plain += "e" + std::string(1, text[e + 1]) + std::string(exponent);
  double value = 0;
  const auto read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (read.ec != std::errc() || read.ptr != plain.data() + plain.size() || !std::isfinite(value)) return false;
  return ShownForm("General", value, text, rs, number) ||
         ShownForm(NumberCode(Integer(decimals.size()), false) + "E+" + std::string(exponent.size(), '0'), value, text,
                   rs, number);
}

// A piece of a shown date or time: a run of digits, a word (a run of letters, or of characters
// beyond ASCII: a month's name, a morning or afternoon mark, a Chinese date mark), or one mark of
// ASCII (a blank, a separator).
struct TShownPiece {
  enum TKind : Byte { Digits, Word, Mark } Kind;
  std::string_view Text;
};

bool ShownPieces(std::string_view text, std::vector<TShownPiece>& pieces) {
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    size_t end = i + 1;
    TShownPiece::TKind kind = TShownPiece::Mark;
    if (IsCodeDigit(char(c))) {
      kind = TShownPiece::Digits;
      while (end < text.size() && IsCodeDigit(text[end])) ++end;
    } else if (std::isalpha(c) || c >= 0x80) {
      kind = TShownPiece::Word;
      const bool ascii = c < 0x80;
      end = i;
      while (end < text.size()) {
        const unsigned char d = static_cast<unsigned char>(text[end]);
        if (ascii ? !std::isalpha(d) : d < 0x80) break;
        end += ascii ? 1 : std::max<size_t>(Utf8CharLength(text, end), 1);
      }
    }
    if (pieces.size() == kMaxFormPieces) return false;
    pieces.push_back({kind, text.substr(i, std::min(end, text.size()) - i)});
    i = end;
  }
  return true;
}

// What the word of a morning or afternoon mark is in a code ("AM/PM" for "AM" and "PM", "上午/下午"
// ...), Afternoon whether it is the afternoon's; empty for a word that is none.
std::string AmPmCode(std::string_view word, bool& afternoon) {
  static const struct {
    const char *Morning, *Afternoon, *Code;
  } marks[] = {{"AM", "PM", "AM/PM"}, {"am", "pm", "am/pm"}, {"A", "P", "A/P"}, {"a", "p", "a/p"},
               {"上午", "下午", "上午/下午"}};
  for (const auto& m : marks)
    if (word == m.Morning || word == m.Afternoon) {
      afternoon = word == m.Afternoon;
      return m.Code;
    }
  return std::string();
}

// The Chinese mark after a date part: the year's, the month's or the day's; 0 for none.
char ChineseDateMark(std::string_view word) {
  if (word == "年") return 'y';
  if (word == "月") return 'm';
  if (word == "日" || word == "号") return 'd';
  return 0;
}

// A date part of a shown date: a number's piece or a month's name, and the role it takes.
struct TDatePart {
  size_t Piece = 0;
  bool Name = false;   // a month's name
  char Mark = 0;       // the Chinese mark after it ('y', 'm' or 'd')
};

// The roles the date parts may take ('y', 'm', 'd' a part), the likeliest first: by their Chinese
// marks; else a year of four digits first, or the settings' order of day and month; a month's
// name always the month.
std::vector<std::string> DateRoleOrders(const std::vector<TDatePart>& parts, const std::vector<TShownPiece>& pieces,
                                        const TRegionalSettings& rs) {
  std::vector<std::string> orders;
  const size_t n = parts.size();
  if (std::any_of(parts.begin(), parts.end(), [](const TDatePart& p) { return p.Mark != 0; })) {
    std::string order;
    for (const TDatePart& p : parts) {
      if (!p.Name && !p.Mark) return orders;  // a marked date marks every number
      order += p.Name ? 'm' : p.Mark;
    }
    orders.push_back(order);
    return orders;
  }
  auto length = [&](size_t k) { return parts[k].Name ? size_t(0) : pieces[parts[k].Piece].Text.size(); };
  size_t name = n;
  for (size_t k = 0; k < n; ++k)
    if (parts[k].Name) name = name == n ? k : n + 1;
  std::vector<std::string> tried;
  if (n == 2 && name < n) {
    // A month's name and a day ("15-Jan", "Jan 15") or a year ("Jan-2026", "Jan-26").
    const size_t other = 1 - name;
    if (length(other) <= 2) tried.push_back(name == 0 ? "md" : "dm");
    tried.push_back(name == 0 ? "my" : "ym");
  } else if (n == 3 && name <= n) {
    // The settings' order of day and month ("yyyy-M-d", "dd.MM.yyyy", "M/d/yyyy").
    const std::string lower = LowerCase(rs.ShortDateFormat);
    const bool dayFirst = lower.find('d') < lower.find('m');
    if (length(0) == 4) tried = {"ymd"};
    else tried = {dayFirst ? "dmy" : "mdy", dayFirst ? "mdy" : "dmy", "ymd"};
  }
  for (const std::string& order : tried) {
    bool fits = true;
    for (size_t k = 0; k < n; ++k) {
      const size_t l = length(k);
      if (parts[k].Name ? order[k] != 'm' : order[k] == 'y' ? l != 4 && l != 2 : l > 2) fits = false;
    }
    if (fits) orders.push_back(order);
  }
  return orders;
}

// A date, a time, or a date and a time after it, as a sheet's date and time codes show them.
bool DateTimeForm(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  std::vector<TShownPiece> pieces;
  if (!ShownPieces(text, pieces)) return false;
  const size_t n = pieces.size();
  auto isMark = [&](size_t k, char c) {
    return k < n && pieces[k].Kind == TShownPiece::Mark && pieces[k].Text[0] == c;
  };
  auto isDigits = [&](size_t k, size_t most) {
    return k < n && pieces[k].Kind == TShownPiece::Digits && pieces[k].Text.size() <= most;
  };
  auto valueOf = [](std::string_view t) {
    Integer v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
  };
  // The time: hours, ":" and two-digit minutes, then ":", two-digit seconds and their decimals;
  // a morning or afternoon mark after it or at the start before it.
  size_t timeFrom = n;
  for (size_t k = 0; k + 2 < n; ++k)
    if (isDigits(k, 2) && isMark(k + 1, ':') && isDigits(k + 2, 2) && pieces[k + 2].Text.size() == 2) {
      timeFrom = k;
      break;
    }
  Integer hour = 0, minute = 0, second = 0, millis = 0, subDigits = 0;
  bool seconds = false, afternoon = false;
  std::string ampm;
  size_t dateTo = n;  // the date's pieces are [0, dateTo)
  if (timeFrom < n) {
    hour = valueOf(pieces[timeFrom].Text);
    minute = valueOf(pieces[timeFrom + 2].Text);
    size_t timeTo = timeFrom + 3;
    if (isMark(timeTo, ':') && isDigits(timeTo + 1, 2) && pieces[timeTo + 1].Text.size() == 2) {
      second = valueOf(pieces[timeTo + 1].Text);
      seconds = true;
      timeTo += 2;
      if (isMark(timeTo, rs.DecimalSeparator) && isDigits(timeTo + 1, 3)) {
        const std::string_view sub = pieces[timeTo + 1].Text;
        subDigits = Integer(sub.size());
        millis = valueOf(sub);
        for (size_t k = sub.size(); k < 3; ++k) millis *= 10;
        timeTo += 2;
      }
    }
    size_t dateEnd = timeFrom;  // the pieces before the time
    if (timeTo < n) {
      const size_t k = timeTo + (isMark(timeTo, ' ') ? 1 : 0);
      if (k + 1 != n || pieces[k].Kind != TShownPiece::Word) return false;
      ampm = AmPmCode(pieces[k].Text, afternoon);
      if (ampm.empty()) return false;
    } else if (pieces[0].Kind == TShownPiece::Word && (timeFrom == 1 || (timeFrom == 2 && isMark(1, ' ')))) {
      ampm = AmPmCode(pieces[0].Text, afternoon);
      if (ampm.empty()) return false;
      dateEnd = 0;
    }
    if (dateEnd > 0 && !isMark(dateEnd - 1, ' ')) return false;
    dateTo = dateEnd > 0 ? dateEnd - 1 : 0;
    if (minute > 59 || second > 59 || (!ampm.empty() && (hour < 1 || hour > 12))) return false;
  }
  // The date: numbers and a month's name, parted by blanks, "-", "/", ".", "," or Chinese marks.
  std::vector<TDatePart> parts;
  for (size_t k = 0; k < dateTo; ++k) {
    const TShownPiece& p = pieces[k];
    if (p.Kind == TShownPiece::Digits) {
      if (p.Text.size() > 4) return false;
      parts.push_back({k, false, 0});
    } else if (p.Kind == TShownPiece::Word) {
      const char mark = ChineseDateMark(p.Text);
      if (mark && !parts.empty() && !parts.back().Name && !parts.back().Mark && parts.back().Piece + 1 == k)
        parts.back().Mark = mark;
      else if (p.Text.size() > 1 && MonthOfName(p.Text, rs))
        parts.push_back({k, true, 0});
      else
        return false;
    } else if (std::string_view(" -/.,").find(p.Text[0]) == std::string_view::npos || parts.empty()) {
      return false;
    }
  }
  if (parts.empty() && timeFrom == n) return false;
  // A time alone of more than a day's hours is an elapsed time; with a date, no time has them.
  const bool elapsed = parts.empty() && ampm.empty() && hour > 23;
  if (!elapsed && ampm.empty() && hour > 23) return false;
  const Integer hours = ampm.empty() ? hour : hour % 12 + (afternoon ? 12 : 0);
  const double time = double(((Int64(hours) * 60 + minute) * 60 + second) * 1000 + millis) / 86400000.0;
  const std::vector<std::string> orders = parts.empty() ? std::vector<std::string>{std::string()}
                                                        : DateRoleOrders(parts, pieces, rs);
  Word thisYear, thisMonth, thisDay;
  DecodeDate(Date(), thisYear, thisMonth, thisDay);
  for (const std::string& order : orders) {
    Word year = thisYear, month = 1, day = 1;
    bool valid = true;
    std::vector<std::string> codes(parts.size());
    for (size_t k = 0; k < parts.size(); ++k) {
      const std::string_view t = pieces[parts[k].Piece].Text;
      const Integer v = parts[k].Name ? MonthOfName(t, rs) : valueOf(t);
      if (order[k] == 'y') {
        year = Word(t.size() == 4 ? v : v + (v < 30 ? 2000 : 1900));
        codes[k] = t.size() == 4 ? "yyyy" : "yy";
      } else if (order[k] == 'm') {
        month = Word(v);
        codes[k] = parts[k].Name ? "mmm" : t.size() == 2 ? "mm" : "m";
      } else {
        day = Word(v);
        codes[k] = t.size() == 2 ? "dd" : "d";
      }
      valid = valid && v >= 0;
    }
    double date = 0;
    if (!parts.empty()) {
      TDateTime days = 0;
      if (!valid || year < 1900 || !TryEncodeDate(year, month, day, days)) continue;
      date = DateSerialOfDays(days);
    }
    // The code: the parts' letters, the marks between them as literals; a month named in
    // English where the settings name it otherwise, in the English locale.
    auto build = [&](const char* monthName) {
      std::string code;
      for (const TDatePart& p : parts)
        if (p.Name && !std::any_of(std::begin(rs.LongMonthNames), std::end(rs.LongMonthNames),
                                   [&](const std::string& m) { return SameText(m, pieces[p.Piece].Text); }) &&
            !std::any_of(std::begin(rs.ShortMonthNames), std::end(rs.ShortMonthNames),
                         [&](const std::string& m) { return SameText(m, pieces[p.Piece].Text); }))
          code = "[$-409]";
      size_t part = 0;
      for (size_t k = 0; k < n; ++k) {
        const TShownPiece& p = pieces[k];
        if (part < parts.size() && parts[part].Piece == k) {
          code += parts[part].Name ? std::string(monthName) : codes[part];
          if (parts[part].Mark) code += QuotedLiteral(pieces[++k].Text);
          ++part;
        } else if (k == timeFrom) {
          const std::string_view h = p.Text;
          code += elapsed ? (h.size() == 2 ? "[hh]" : "[h]") : h.size() == 2 ? "hh" : "h";
          code += ":mm";
          if (seconds) code += ":ss";
          if (subDigits > 0) code += "." + std::string(size_t(subDigits), '0');
          k += 2 + (seconds ? 2 : 0) + (subDigits > 0 ? 2 : 0);
        } else if (p.Kind == TShownPiece::Word) {
          bool pm = false;
          code += AmPmCode(p.Text, pm);
        } else if (p.Text == " ") {
          code += ' ';
        } else {
          code += "\\" + std::string(p.Text);
        }
      }
      return code;
    };
    const bool named = std::any_of(parts.begin(), parts.end(), [](const TDatePart& p) { return p.Name; });
    for (const char* monthName : {"mmm", "mmmm"}) {
      if (ShownForm(build(monthName), date + time, text, rs, number)) return true;
      if (!named) break;
    }
  }
  return false;
}

}  // namespace

bool TextAsFormattedNumber(std::string_view text, const TRegionalSettings& rs, TTextNumber& number) {
  if (text.empty() || text.size() > kMaxFormText || std::none_of(text.begin(), text.end(), [](char c) { return IsCodeDigit(c); }))
    return false;
  return PercentForm(text, rs, number) || AmountForm(text, rs, number) || ExponentForm(text, rs, number) ||
         DateTimeForm(text, rs, number);
}

bool TypedCellNumber(std::string_view text, Integer formatId, const TRegionalSettings& rs, TTextNumber& number) {
  // A code of a text section alone ('@" 先生"') takes what is typed as a text; one with number
  // sections too ('#,##0;-#,##0;0;"x"@') takes a number as a number. The text format (49),
  // which every text given through the facade gets, takes it as a number.
  if (formatId != fmtText && IsTextFormat(formatId)) return false;
  const bool plainFormat = formatId == fmtGeneral || formatId == fmtText;
  Integer color = -1;
  if (!TextAsNumber(text, rs, number)) {
    if (!TextAsFormattedNumber(text, rs, number)) return false;
    return plainFormat || TYYs::FormatValue(formatId, 0, color, number.Value, rs) == text;
  }
  if (plainFormat || !number.TrailingZero) return true;
  // Decimals ending in a zero: a number when the format shows those decimals ("12.50" under
  // #,##0.00 shows "12.50", under #.00 ".50"), whatever it shows around them (grouping, symbols,
  // padding, brackets, leading zeros); a text when the format would drop the zero ("12.50" under
  // 0.0). A section that shows no digit (a zero section "-") shows the value too.
  const std::string shown = TYYs::FormatValue(formatId, 0, color, number.Value, rs);
  if (std::none_of(shown.begin(), shown.end(), [](char c) { return IsCodeDigit(c); })) return true;
  auto decimals = [&rs](std::string_view s) {
    const size_t point = s.find(rs.DecimalSeparator);
    std::string out;
    for (size_t i = point == std::string_view::npos ? s.size() : point + 1; i < s.size() && IsCodeDigit(s[i]); ++i)
      out += s[i];
    return out;
  };
  return decimals(shown) == decimals(text);
}

Word TypedNumberFormat(const TTextNumber& number) {
  if (!number.Code.empty()) return FormatIdOfCode(number.Code);
  if (number.Plus) return SignedFixedFormatId(number.Decimals, number.Grouped);
  if (number.Decimals > 0 || number.Grouped) return FixedFormatId(number.Decimals, number.Grouped);
  return number.LongInteger ? FixedFormatId(0, false) : fmtGeneral;
}

TTypedKind TypedCellKind(std::string_view text, Integer formatId, const TRegionalSettings& rs, TTextNumber& number) {
  if (text.empty() || (formatId != fmtText && IsTextFormat(formatId))) return TTypedKind::Text;
  if (TypedCellNumber(text, formatId, rs, number)) return TTypedKind::Number;
  if (text == "TRUE" || text == "FALSE") return TTypedKind::Truth;
  for (Integer code : {0, 7, 15, 23, 29, 36, 42})
    if (text == ErrorText(code)) return TTypedKind::Error;
  return TTypedKind::Text;
}

bool ShownNumber(std::string_view text, Integer formatId, const double* kept, const TRegionalSettings& rs,
                 double& value) {
  Integer color = -1;
  auto shows = [&](double v) {
    if (!std::isfinite(v) || TYYs::FormatValue(formatId, 0, color, v, rs) != text) return false;
    value = v;
    return true;
  };
  if (kept && shows(*kept)) return true;
  TTextNumber typed;
  double v = 0;
  if ((TextAsNumber(text, rs, typed) || TextAsFormattedNumber(text, rs, typed)) && shows(typed.Value)) return true;
  if (TypedTextToNumber(text, v, rs) && shows(v)) return true;
  // The digits alone, with either sign: an amount in a code's own words ('0.00" 元"', "(1,234)").
  std::string digits;
  for (char c : text)
    if (IsCodeDigit(c) || c == rs.DecimalSeparator) digits += c;
  if (digits.empty() || !TextToNumber(digits, v, rs)) return false;
  return shows(v) || shows(-v);
}

bool ShownTextOfFormat(std::string_view shown, Integer id, std::string& text) {
  const TCustomFormat* f = CustomFormat(id);
  // An empty text shows nothing under any code (TDataSave::ShownText).
  if (!f || shown.empty()) {
    text = std::string(shown);
    return true;
  }
  return f->Code->TextOfShown(shown, text);
}

std::string FormatCodeOfId(Integer id) {
  if (IsCustomFormat(id)) return CustomFormatString(id);
  if (id == fmtGeneral) return std::string();
  return BuiltInFormatString(Word(id));
}

Word FormatIdOfCode(std::string_view code) {
  if (code.empty()) return fmtGeneral;
  for (Word id = 1; id < BuiltInFormatCount; ++id)
    if (code == kBuiltIn[id]) return id;
  return FormatIdOfFileFormat(code, 0xFFFF);
}

void DecodeDateSerial(double serial, Word& year, Word& month, Word& day) {
  if (serial >= 61) {
    DecodeDate(serial, year, month, day);
    return;
  }
  year = 1900;
  month = serial >= 32 ? 2 : 1;
  day = Word(serial < 1 ? 0 : serial >= 32 ? serial - 31 : serial);
}

double DateSerialOfDays(double days) { return days >= 1 && days < 61 ? days - 1 : days; }

bool TextToCurrency(std::string_view text, Int64& value, const TRegionalSettings& rs) {
  value = 0;
  const std::string& symbol = rs.CurrencyString;
  const char d = rs.DecimalSeparator;
  const char t = rs.ThousandSeparator;
  bool metT = false, metC = false, anyDigit = false;
  Integer digitsSinceT = -1;  // -1: no thousands separator yet
  double intPart = 0, frac = 0;
  size_t i = 0, n = text.size();
  auto symbolAt = [&](size_t p) {
    return !symbol.empty() && text.substr(p, symbol.size()) == symbol;
  };
  // Integer part.
  for (; i < n && text[i] != d; ) {
    char c = text[i];
    if (IsCodeDigit(c)) {
      intPart = intPart * 10 + (c - '0');
      anyDigit = true;
      if (digitsSinceT >= 0) ++digitsSinceT;
      ++i;
    } else if (IsBlank(c)) {
      ++i;
    } else if (symbolAt(i) && !metC) {
      metC = true;
      i += symbol.size();
    } else if (t != '\0' && c == t) {
      if (digitsSinceT >= 0 && digitsSinceT != 3) return false;
      metT = true;
      digitsSinceT = 0;
      ++i;
    } else {
      return false;
    }
  }
  // Fraction part.
  if (i < n) {
    ++i;  // the decimal separator
    double weight = 0.1;
    while (i < n) {
      char c = text[i];
      if (IsCodeDigit(c)) {
        frac += (c - '0') * weight;
        weight /= 10;
        anyDigit = true;
        ++i;
      } else if (IsBlank(c)) {
        ++i;
      } else if (symbolAt(i) && !metC && i + symbol.size() == n) {
        metC = true;
        i = n;
      } else {
        return false;
      }
    }
  }
  // A text without any digit (a lone currency symbol) is no amount.
  if (!anyDigit) return false;
  if (!((metT && t != '\0') || metC)) return false;
  value = Round((intPart + frac) * 10000.0);
  return true;
}

bool TextToBoolean(std::string_view text, bool& isTrue) {
  std::string u = UpperCase(text);
  isTrue = u == "TRUE";
  return isTrue || u == "FALSE";
}

std::string BooleanText(bool flag) { return flag ? "TRUE" : "FALSE"; }

std::string ErrorText(Integer code) {
  switch (code) {
    case 0: return "#NULL!";
    case 7: return "#DIV/0!";
    case 15: return "#VALUE!";
    case 23: return "#REF!";
    case 29: return "#NAME?";
    case 36: return "#NUM!";
    case 42: return "#N/A";
    default: return std::string();
  }
}

std::string GeneralText(double value, Integer precision, Integer expDigits,
                        const TRegionalSettings& rs) {
  if (precision == 15) return TFormatCode::GeneralNumber(value, expDigits, rs);
  return floattext::FloatToText(value, floattext::TFloatFormat::General, precision, expDigits, rs);
}

// Kept as a cell's text, which must read back as the value: the General number's digits.
std::string DecimalText(double value, const TRegionalSettings& rs) { return TFormatCode::GeneralNumber(value, 0, rs); }

// --- TYYs -------------------------------------------------------------------------------------

Integer TYYs::EnsureRange(Integer v, Integer lo, Integer hi) {
  if (v <= lo) return lo;
  if (v < hi) return v;
  return hi;
}

std::string TYYs::ColumnName(Integer index, bool r1c1) {
  if (r1c1) return std::to_string(Int64(index) + 1);
  if (index < 0) return std::string();
  std::string name;
  Int64 i = index;
  while (true) {
    name.insert(name.begin(), char('A' + i % 26));
    if (i < 26) break;
    i = i / 26 - 1;
  }
  return name;
}

Integer TYYs::ColumnIndex(std::string_view letters) {
  if (letters.empty() || letters.size() > 6) return -1;
  Int64 v = 0;
  for (char c : letters) {
    if (c < 'A' || c > 'Z') return -1;
    v = v * 26 + (c - 'A' + 1);
  }
  return Integer(v - 1);
}

std::string TYYs::FormatValue(Integer id, Integer decimals, Integer& color, double value,
                              const TRegionalSettings& rs) {
  if (decimals > 8) decimals = 8;
  if (decimals < 0) decimals = 0;
  auto signedTemplate = [&](const char* pos, const char* neg) {
    return value >= 0 ? FormatNumber(pos, value, rs) : FormatNumber(neg, std::fabs(value), rs);
  };
  // A serial without a date the formats show shows the General number.
  const bool dateFormat = (id >= 14 && id <= 22) || id == fmtDayMonthYear || id == fmtDayLongMonthYear;
  if (dateFormat && !HasDate(value)) return GeneralText(value, 15, decimals, rs);
  switch (id) {
    case 0:
      // Every digit a double keeps (15), as the common spreadsheets show General in their
      // files: 123456789012 as it stands, not in exponent form.
      return GeneralText(value, 15, decimals, rs);
    case 1: return FormatNumber("0", value, rs);
    case 2: return FormatNumber("0.00", value, rs);
    case 3: return FormatNumber("#,##0", value, rs);
    case 4: return FormatNumber("#,##0.00", value, rs);
    case 11: return FormatNumber("0.00E+00", value, rs);
    case 9: return FormatNumber("0%", value, rs);
    case 10: return FormatNumber("0.00%", value, rs);
    case 5: case 6: case 7: case 8: case 37: case 38: case 39: case 40: {
      if (value < 0 && (id == 6 || id == 8 || id == 38 || id == 40)) color = 2;
      switch (id) {
        case 5: case 6: return signedTemplate("$#,##0", "($#,##0)");
        case 7: case 8: return signedTemplate("$#,##0.00", "($#,##0.00)");
        // "(#,##0_)": a positive number keeps room for the bracket after it, none before.
        case 37: case 38: return signedTemplate("#,##0 ", "(#,##0)");
        default: return signedTemplate("#,##0.00 ", "(#,##0.00)");
      }
    }
    case 41: case 42: case 43: case 44: {
      const auto& triple = kAccounting[id - 41];
      if (value == 0) return triple[2];
      return signedTemplate(triple[0], triple[1]);
    }
    case 14: return FormatDate(rs.ShortDateFormat, value, rs);
    case 21: return FormatDate(rs.LongTimeFormat, value, rs);
    // "m/d/yy h:mm": the date and the hours and minutes.
    case 22:
      return FormatDate(rs.ShortDateFormat, value, rs) + " " +
             FormatDate(rs.ShortTimeFormat, value, rs);
    case 15: return FormatDate("d\"-\"mmmm\"-\"yy", value, rs);
    case 16: return FormatDate("d\"-\"mmmm", value, rs);
    case 17: return FormatDate("mmmm\"-\"yy", value, rs);
    case 20: return FormatDate("h:nn", value, rs);
    case 18: return UpperCase(FormatDate("h:nn am/pm", value, rs));
    case 19: return UpperCase(FormatDate("h:nn\":\"ss am/pm", value, rs));
    // Minutes and seconds, the elapsed hours (rounded to the second, as every elapsed time),
    // and minutes, seconds and tenths.
    case 45: return FormatNumber("mm:ss", value, rs);
    case 46: return FormatNumber("[h]:mm:ss", value, rs);
    case 47: return FormatNumber("mm:ss.0", value, rs);
    // Fractions and the engineering exponent, as their codes say.
    case 12: return FormatNumber("# ?/?", value, rs);
    case 13: return FormatNumber("# ?\?/??", value, rs);
    case 48: return FormatNumber("##0.0E+0", value, rs);
    case fmtText:
      // A number under the text format shows every digit it holds (0.0000000001).
      return TFormatCode::NumberAsText(value, rs);
    case fmtDayMonthYear: return FormatDate("DD/MM/YY", value, rs);
    case fmtDayLongMonthYear: return FormatDate("DD.MMMM.YY", value, rs);
    default:
      break;
  }
  if (IsAddedFixedFormat(id)) return FormatNumber(BuiltInFormatString(Word(id)), value, rs);
  if (const TCustomFormat* custom = CustomFormat(id)) return custom->Code->FormatNumber(value, color, rs);
  if (value == 0) return "0";
  std::string tpl = "0";
  if (decimals > 0) tpl += "." + std::string(size_t(decimals), '0');
  return FormatNumber(tpl, value, rs);
}

bool TYYs::IntersectCells(TRect& r, const TRect& a, const TRect& b) {
  r.Left = std::max(a.Left, b.Left);
  r.Top = std::max(a.Top, b.Top);
  r.Right = std::min(a.Right, b.Right);
  r.Bottom = std::min(a.Bottom, b.Bottom);
  if (r.Left > r.Right || r.Top > r.Bottom) {
    r = Rect(0, 0, -1, -1);
    return false;
  }
  return true;
}

bool TYYs::CellInRect(const TRect& rect, const TPoint& cell) {
  return cell.X >= rect.Left && cell.X <= rect.Right && cell.Y >= rect.Top &&
         cell.Y <= rect.Bottom;
}

std::string TYYs::RowName(Integer index) { return std::to_string(Int64(index) + 1); }

bool TYYs::InRange(Integer v, Integer lo, Integer hi) { return lo <= v && v <= hi; }

}  // namespace kx
