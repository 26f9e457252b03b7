#include "workbook/FormatCode.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/NumberFormats.h"

namespace kx {

bool HasDate(double serial) {
  // 1582-10-15, the first day of the Gregorian calendar (the days before it are dates of
  // another calendar), to 9999-12-31.
  return serial >= -115858.0 && serial < 2958466.0;
}

namespace {

enum class TPart : Byte {
  Literal,
  General,
  Text,         // "@"
  Digit,        // a placeholder: Placeholder '0', '#', '?' or '-'
  Comma,        // resolved into grouping, scaling or a literal
  Point,
  Percent,
  Exponent,     // Text "E+", "E-", "e+" or "e-"
  Slash,        // the bar of a fraction
  Denominator,  // a fixed denominator: Count
  IsoCode,      // "CCC": the currency code of the locale
  Year,
  Month,        // Count 1 or 2: a number; 3 a short name, 4 a long name, 5 the first letter
  Minute,
  Day,
  DayName,      // Count 3 a short name, 4 a long name
  Weekday,      // "aaa" / "aaaa": the Chinese weekday
  Hour,
  Second,
  SubSecond,    // Count digits of a fraction of a second
  AmPm,         // Text: the code's letters ("AM/PM", "a/p")
  Quarter,
  Week,
};

enum class TRole : Byte { None, Whole, Decimal, Exponent, Numerator, Denominator };

struct TCodeItem {
  TPart Part = TPart::Literal;
  TRole Role = TRole::None;
  char Placeholder = 0;
  Integer Count = 0;
  bool Elapsed = false;  // "[h]", "[mm]", "[ss]"
  std::string Text;
};

enum class TCondition : Byte { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

// The names a date part shows: the regional settings' (a code without a locale), English or
// Chinese.
enum class TNames : Byte { Regional, English, Chinese };

const char* const kEnglishMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
const char* const kEnglishDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                     "Thursday", "Friday", "Saturday"};
const char* const kChineseNumbers[12] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char* const kChineseDays[7] = {"日", "一", "二", "三", "四", "五", "六"};
const char* const kOrdinals[4] = {"1st", "2nd", "3rd", "4th"};
// The Chinese files' morning and afternoon part.
constexpr std::string_view kChineseAmPm = "上午/下午";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

bool StartsLower(std::string_view s, size_t i, std::string_view lowerWord) {
  if (s.size() - i < lowerWord.size()) return false;
  for (size_t k = 0; k < lowerWord.size(); ++k)
    if (Lower(s[i + k]) != lowerWord[k]) return false;
  return true;
}

// The length of the General keyword at I ("General" in any case, or the Chinese "G/通用格式");
// 0 when none begins there.
size_t GeneralKeyword(std::string_view s, size_t i) {
  if (StartsLower(s, i, "general")) return 7;
  static const std::string_view kChinese = "G/通用格式";
  if (s.substr(i, kChinese.size()) == kChinese) return kChinese.size();
  return 0;
}

// Walks the code's characters, leaving out what quotes, escapes, "_x", "*x" and brackets hold:
// calls Visit(i) for every other character and returns the end of the code.
template <class F>
void ForEachBare(std::string_view s, F visit) {
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '"') {
      const size_t end = s.find('"', i + 1);
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else if (c == '\\' || c == '!' || c == '_' || c == '*') {
      i += 1 + (i + 1 < s.size() ? Utf8CharLength(s, i + 1) : 0);
    } else if (c == '[') {
      const size_t end = s.find(']', i + 1);
      if (end != std::string_view::npos && end > i + 1 &&
          std::all_of(s.begin() + i + 1, s.begin() + end, [&](char x) { return Lower(x) == Lower(s[i + 1]); }) &&
          (Lower(s[i + 1]) == 'h' || Lower(s[i + 1]) == 'm' || Lower(s[i + 1]) == 's'))
        visit(i);  // an elapsed time
      i = end == std::string_view::npos ? s.size() : end + 1;
    } else {
      visit(i);
      i += Utf8CharLength(s, i);
    }
  }
}

// The sections of a code: split at ";" outside quotes, escapes and brackets.
std::vector<std::string_view> SplitSections(std::string_view s) {
  std::vector<std::string_view> out;
  size_t from = 0;
  ForEachBare(s, [&](size_t i) {
    if (s[i] == ';') {
      out.push_back(s.substr(from, i - from));
      from = i + 1;
    }
  });
  out.push_back(s.substr(from));
  return out;
}

Integer ColourOfName(const std::string& lower) {
  static const char* const kNames[8] = {"black", "white", "red", "green", "blue", "yellow", "magenta", "cyan"};
  for (Integer i = 0; i < 8; ++i)
    if (lower == kNames[i]) return i;
  if (lower.size() > 5 && lower.compare(0, 5, "color") == 0) {
    Integer n = 0;
    const auto r = std::from_chars(lower.data() + 5, lower.data() + lower.size(), n);
    if (r.ec == std::errc() && r.ptr == lower.data() + lower.size() && n >= 1 && n <= 56) return n - 1;
  }
  return -1;
}

const char* IsoCodeOf(Cardinal locale) {
  switch (locale) {
    case 0x409: return "USD";
    case 0x804: return "CNY";
    case 0x404: return "TWD";
    case 0xC04: return "HKD";
    case 0x1004: return "SGD";
    case 0x411: return "JPY";
    case 0x412: return "KRW";
    case 0x809: return "GBP";
    case 0x407: case 0x40C: case 0x410: case 0xC0A: return "EUR";
    default: return nullptr;
  }
}

std::string Padded(Int64 v, Integer width) {
  std::string s = std::to_string(v);
  if (Integer(s.size()) < width) s.insert(0, size_t(width) - s.size(), '0');
  return s;
}

// The digits of a value (>= 0, finite) at 15 significant digits, the precision a spreadsheet
// keeps: the value is 0.Digits × 10^Point; Digits has no trailing zeros (empty for 0).
struct TDigits {
  std::string Digits;
  Integer Point = 0;
};

TDigits DigitsOf(double v) {
  TDigits d;
  if (!(v > 0) || !std::isfinite(v)) return d;
  char buf[48];
  const auto put = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  const std::string_view s(buf, size_t(put.ptr - buf));
  const size_t e = s.find('e');
  d.Digits += s[0];
  for (size_t i = 2; i < e; ++i) d.Digits += s[i];
  Integer exponent = 0;
  const char* from = s.data() + e + 1;
  if (*from == '+') ++from;
  std::from_chars(from, s.data() + s.size(), exponent);
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  d.Point = exponent + 1;
  return d;
}

// D rounded to Decimals digits after the point, halves away from zero: Whole gets the whole
// digits without leading zeros (empty for 0), Fraction exactly Decimals digits.
void Rounded(const TDigits& d, Integer decimals, std::string& whole, std::string& fraction) {
  const Integer size = Integer(d.Digits.size());
  auto digitAt = [&](Integer i) { return i >= 0 && i < size ? d.Digits[size_t(i)] : '0'; };
  const Integer wholeCount = std::max<Integer>(d.Point, 1);
  std::string s;
  s.reserve(size_t(wholeCount + decimals + 1));
  for (Integer p = wholeCount - 1; p >= -decimals; --p) s += digitAt(d.Point - 1 - p);
  if (digitAt(d.Point + decimals) >= '5') {
    Integer k = Integer(s.size()) - 1;
    while (k >= 0 && s[size_t(k)] == '9') s[size_t(k--)] = '0';
    if (k >= 0)
      ++s[size_t(k)];
    else
      s.insert(s.begin(), '1');
  }
  const size_t wholeLength = s.size() - size_t(decimals);
  size_t lead = 0;
  while (lead < wholeLength && s[lead] == '0') ++lead;
  whole = s.substr(lead, wholeLength - lead);
  fraction = s.substr(wholeLength);
}

bool AllZero(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
}

Int64 FloorDiv(Int64 a, Int64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The best fraction Num/Den of V (>= 0) with a denominator up to MaxDen (the smaller one on a
// tie).
void BestFraction(double v, Integer maxDen, Int64& num, Int64& den) {
  num = std::llround(v);
  den = 1;
  double best = std::fabs(v - double(num));
  for (Integer q = 2; q <= maxDen && best > 0; ++q) {
    const Int64 p = std::llround(v * q);
    const double error = std::fabs(v - double(p) / q);
    if (error < best) {
      best = error;
      num = p;
      den = q;
    }
  }
}

}  // namespace

struct TFormatCode::TSection {
  enum class TKind : Byte { Number, DateTime, Text };
  std::vector<TCodeItem> Items;
  TKind Kind = TKind::Number;
  Integer Color = -1;
  TCondition Condition = TCondition::None;
  double Bound = 0;
  // Numbers.
  bool Grouping = false;
  Integer Scale = 0;     // commas after the last placeholder, each a division by 1000
  Integer Percents = 0;
  Integer Wholes = 0, Decimals = 0, Numerators = 0, Denominators = 0;
  Integer FixedDenominator = 0;
  bool Exponent = false, Fraction = false, HasGeneral = false, HasPoint = false;
  // Dates and times.
  bool TwelveHour = false;
  bool Elapsed = false;
  Integer SubSecondDigits = 0;

  bool Holds(double v) const {
    switch (Condition) {
      case TCondition::Less: return v < Bound;
      case TCondition::LessEqual: return v <= Bound;
      case TCondition::Greater: return v > Bound;
      case TCondition::GreaterEqual: return v >= Bound;
      case TCondition::Equal: return v == Bound;
      case TCondition::NotEqual: return v != Bound;
      default: return true;
    }
  }
};

namespace {

using TSection = TFormatCode::TSection;

void AddLiteral(std::vector<TCodeItem>& items, std::string_view text) {
  if (text.empty()) return;
  if (!items.empty() && items.back().Part == TPart::Literal) {
    items.back().Text += text;
    return;
  }
  TCodeItem item;
  item.Text = std::string(text);
  items.push_back(std::move(item));
}

void AddPart(std::vector<TCodeItem>& items, TPart part, Integer count = 0) {
  TCodeItem item;
  item.Part = part;
  item.Count = count;
  items.push_back(std::move(item));
}

// The kind of a section: text when it holds "@", a date or time when it holds a date or time
// letter (a lone "m" only without digit placeholders), a number otherwise.
TSection::TKind KindOf(std::string_view s) {
  bool text = false, date = false, month = false, digits = false;
  size_t skipTo = 0;
  ForEachBare(s, [&](size_t i) {
    if (i < skipTo) return;
    const char c = Lower(s[i]);
    if (const size_t n = GeneralKeyword(s, i)) {
      skipTo = i + n;
      return;
    }
    if (s[i] == '@') text = true;
    if (c == '0' || c == '#' || c == '?') digits = true;
    if (s[i] == '[') date = true;  // an elapsed time
    if (c == 'y' || c == 'd' || c == 'h' || c == 's' || c == 'a' || c == 'q' || c == 'w' || c == 'g' ||
        c == 'b')
      date = true;
    if (c == 'e' && !(i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-'))) date = true;
    if (c == 'm') month = true;
  });
  if (text) return TSection::TKind::Text;
  if (date || (month && !digits)) return TSection::TKind::DateTime;
  return TSection::TKind::Number;
}

}  // namespace

TFormatCode::TFormatCode(std::string_view code) {
  const std::vector<std::string_view> parts = SplitSections(code);
  if (parts.size() > 4) {
    known_ = false;
    return;
  }
  for (std::string_view part : parts) {
    auto section = std::make_unique<TSection>();
    TSection& sec = *section;
    sec.Kind = KindOf(part);
    const bool date = sec.Kind == TSection::TKind::DateTime;
    const bool number = sec.Kind == TSection::TKind::Number;
    std::vector<TCodeItem>& items = sec.Items;
    for (size_t i = 0; i < part.size() && known_;) {
      const char c = part[i];
      const char lower = Lower(c);
      // A run of the same letter (any case) from I.
      auto run = [&]() {
        size_t n = 1;
        while (i + n < part.size() && Lower(part[i + n]) == lower) ++n;
        return n;
      };
      if (c == '"') {
        size_t end = part.find('"', i + 1);
        if (end == std::string_view::npos) end = part.size();
        AddLiteral(items, part.substr(i + 1, end - i - 1));
        i = end + 1;
      } else if (c == '\\' || c == '!' || c == '_' || c == '*') {
        const size_t n = i + 1 < part.size() ? Utf8CharLength(part, i + 1) : 0;
        if (c == '\\' || c == '!') AddLiteral(items, part.substr(i + 1, n));
        if (c == '_') AddLiteral(items, " ");
        i += 1 + n;
      } else if (c == '[') {
        const size_t end = part.find(']', i + 1);
        if (end == std::string_view::npos) {
          known_ = false;
          break;
        }
        const std::string inner = LowerAscii(part.substr(i + 1, end - i - 1));
        i = end + 1;
        const char first = inner.empty() ? 0 : inner[0];
        if ((first == 'h' || first == 'm' || first == 's') &&
            inner.find_first_not_of(first) == std::string::npos) {
          if (!date) {
            known_ = false;
            break;
          }
          AddPart(items, first == 'h' ? TPart::Hour : first == 'm' ? TPart::Minute : TPart::Second,
                  Integer(inner.size()));
          items.back().Elapsed = true;
          sec.Elapsed = true;
        } else if (first == '$') {
          // A currency symbol and a locale: "[$¥-804]", "[$-409]", "[$USD]".
          const std::string_view raw = part.substr(end - inner.size(), inner.size());
          const size_t dash = raw.find('-', 1);
          AddLiteral(items, raw.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
          if (dash != std::string_view::npos) {
            const std::string_view hex = raw.substr(dash + 1);
            Cardinal lcid = 0;
            const auto r = std::from_chars(hex.data(), hex.data() + hex.size(), lcid, 16);
            if (r.ec == std::errc() && r.ptr == hex.data() + hex.size() && hex.size() <= 8) {
              // Native numerals or another calendar than the Gregorian one; numeral byte 01
              // is the digits 0 to 9 ("[$-1010409]m/d/yyyy").
              if ((lcid >> 24) > 1 || ((lcid >> 16) & 0xFF) > 1) {
                known_ = false;
                break;
              }
              const Cardinal language = lcid & 0xFFFF;
              // F800 and F400 stand for the system's long date and time: no names of their own.
              if (language != 0xF800 && language != 0xF400 && locale_ == 0) locale_ = language;
            }
          }
        } else if (first == '<' || first == '>' || first == '=') {
          size_t n = 1;
          if (inner.size() > 1 && (inner[1] == '=' || (first == '<' && inner[1] == '>'))) n = 2;
          const std::string op = inner.substr(0, n);
          sec.Condition = op == "<" ? TCondition::Less : op == "<=" ? TCondition::LessEqual
                        : op == ">" ? TCondition::Greater : op == ">=" ? TCondition::GreaterEqual
                        : op == "=" ? TCondition::Equal : TCondition::NotEqual;
          const std::string bound = inner.substr(n);
          const char* from = bound.c_str();
          if (*from == '+') ++from;
          const auto r = std::from_chars(from, bound.c_str() + bound.size(), sec.Bound);
          if (bound.empty() || r.ec != std::errc() || r.ptr != bound.c_str() + bound.size()) {
            known_ = false;
            break;
          }
        } else if (const Integer colour = ColourOfName(inner); colour >= 0) {
          sec.Color = colour;
        } else {
          known_ = false;  // a calendar, native numerals, or what this reader does not know
          break;
        }
      } else if (const size_t n = GeneralKeyword(part, i)) {
        AddPart(items, TPart::General);
        sec.HasGeneral = true;
        i += n;
      } else if (c == '@') {
        AddPart(items, TPart::Text);
        ++i;
      } else if (number) {
        if (c == '0' || c == '#' || c == '?' || (c == '-' && !items.empty() &&
                                                   (items.back().Part == TPart::Point ||
                                                    (items.back().Part == TPart::Digit &&
                                                     items.back().Placeholder == '-')))) {
          AddPart(items, TPart::Digit);
          items.back().Placeholder = c;
          ++i;
        } else if (c == '.' && !sec.HasPoint) {
          AddPart(items, TPart::Point);
          sec.HasPoint = true;
          ++i;
        } else if (c == ',') {
          AddPart(items, TPart::Comma);
          ++i;
        } else if (c == '%') {
          AddPart(items, TPart::Percent);
          ++sec.Percents;
          ++i;
        } else if (lower == 'e' && i + 1 < part.size() && (part[i + 1] == '+' || part[i + 1] == '-')) {
          AddPart(items, TPart::Exponent);
          items.back().Text = std::string(part.substr(i, 2));
          sec.Exponent = true;
          i += 2;
        } else if (c == '/' && !items.empty() && items.back().Part == TPart::Digit) {
          AddPart(items, TPart::Slash);
          sec.Fraction = true;
          ++i;
          if (i < part.size() && part[i] >= '1' && part[i] <= '9') {
            size_t n = 0;
            while (i + n < part.size() && part[i + n] >= '0' && part[i + n] <= '9' && n < 6) ++n;
            Integer value = 0;
            std::from_chars(part.data() + i, part.data() + i + n, value);
            AddPart(items, TPart::Denominator, value);
            sec.FixedDenominator = value;
            i += n;
          }
        } else if (part.substr(i, 3) == "CCC") {
          AddPart(items, TPart::IsoCode);
          i += 3;
        } else {
          const size_t n = Utf8CharLength(part, i);
          AddLiteral(items, part.substr(i, n));
          i += n;
        }
      } else if (date) {
        if (StartsLower(part, i, "am/pm") || StartsLower(part, i, "a/p") || part.substr(i, kChineseAmPm.size()) == kChineseAmPm) {
          const size_t n = StartsLower(part, i, "am/pm") ? 5 : StartsLower(part, i, "a/p") ? 3 : kChineseAmPm.size();
          AddPart(items, TPart::AmPm);
          items.back().Text = std::string(part.substr(i, n));
          sec.TwelveHour = true;
          i += n;
        } else if (lower == 'y' || lower == 'e') {
          const size_t n = run();
          AddPart(items, TPart::Year, lower == 'e' ? 4 : Integer(n));
          i += n;
        } else if (lower == 'm') {
          const size_t n = run();
          AddPart(items, TPart::Month, Integer(std::min<size_t>(n, 5)));
          i += n;
        } else if (lower == 'd') {
          const size_t n = run();
          AddPart(items, n <= 2 ? TPart::Day : TPart::DayName, Integer(std::min<size_t>(n, 4)));
          i += n;
        } else if (lower == 'a' && run() >= 3) {
          const size_t n = run();
          AddPart(items, TPart::Weekday, n >= 4 ? 4 : 3);
          i += n;
        } else if (lower == 'h' || lower == 's' || lower == 'q' || lower == 'w') {
          const size_t n = run();
          AddPart(items, lower == 'h' ? TPart::Hour : lower == 's' ? TPart::Second
                         : lower == 'q' ? TPart::Quarter : TPart::Week,
                  Integer(n));
          i += n;
        } else if (lower == 'g' || lower == 'b') {
          known_ = false;  // eras and the Buddhist year
        } else if (c == '.' && i + 1 < part.size() && part[i + 1] == '0' && !items.empty() &&
                   items.back().Part == TPart::Second) {
          size_t n = 1;
          while (i + n < part.size() && part[i + n] == '0') ++n;
          AddPart(items, TPart::SubSecond, Integer(std::min<size_t>(n - 1, 6)));
          sec.SubSecondDigits = items.back().Count;
          i += n;
        } else {
          const size_t n = Utf8CharLength(part, i);
          AddLiteral(items, part.substr(i, n));
          i += n;
        }
      } else {
        const size_t n = Utf8CharLength(part, i);
        AddLiteral(items, part.substr(i, n));
        i += n;
      }
    }
    if (!known_) return;
    if (number) {
      // Roles of the placeholders: whole digits, decimals, exponent digits, or a fraction's.
      TRole role = TRole::Whole;
      for (size_t k = 0; k < items.size(); ++k) {
        TCodeItem& item = items[k];
        if (item.Part == TPart::Point) role = TRole::Decimal;
        if (item.Part == TPart::Exponent) role = TRole::Exponent;
        if (item.Part == TPart::Slash) {
          // The placeholders just before the bar are the numerator's.
          for (size_t j = k; j-- > 0 && items[j].Part == TPart::Digit;) items[j].Role = TRole::Numerator;
          role = TRole::Denominator;
        }
        if (item.Part == TPart::Digit) item.Role = role;
      }
      if (sec.Fraction && (sec.HasPoint || sec.Exponent)) {
        known_ = false;
        return;
      }
      // Commas: between whole placeholders they group, after the last placeholder they scale;
      // each run of commas is settled at once.
      for (size_t k = 0; k < items.size();) {
        if (items[k].Part != TPart::Comma) {
          ++k;
          continue;
        }
        size_t end = k;
        while (end < items.size() && items[end].Part == TPart::Comma) ++end;
        const TCodeItem* before = k > 0 ? &items[k - 1] : nullptr;
        const TCodeItem* after = end < items.size() ? &items[end] : nullptr;
        const bool afterDigit = before && before->Part == TPart::Digit;
        const bool beforeDigit = after && after->Part == TPart::Digit;
        if (afterDigit && beforeDigit && before->Role == TRole::Whole && after->Role == TRole::Whole) {
          sec.Grouping = true;  // the commas themselves go below
        } else if (afterDigit && !beforeDigit &&
                   (before->Role == TRole::Whole || before->Role == TRole::Decimal)) {
          sec.Scale += Integer(end - k);
        } else {
          for (size_t j = k; j < end; ++j) {
            items[j].Part = TPart::Literal;
            items[j].Text = ",";
          }
        }
        k = end;
      }
      items.erase(std::remove_if(items.begin(), items.end(),
                                 [](const TCodeItem& item) { return item.Part == TPart::Comma; }),
                  items.end());
      for (const TCodeItem& item : items) {
        if (item.Part != TPart::Digit) continue;
        switch (item.Role) {
          case TRole::Whole: ++sec.Wholes; break;
          case TRole::Decimal: ++sec.Decimals; break;
          case TRole::Numerator: ++sec.Numerators; break;
          case TRole::Denominator: ++sec.Denominators; break;
          default: break;
        }
      }
      if (sec.Fraction && (sec.Numerators == 0 || (sec.Denominators == 0 && sec.FixedDenominator == 0) ||
                           sec.Denominators > 4)) {
        known_ = false;
        return;
      }
    }
    if (date) {
      // "m" is a minute next to an hour or before seconds.
      auto dateParts = [&](size_t k, int step) -> const TCodeItem* {
        for (Integer j = Integer(k) + step; j >= 0 && j < Integer(items.size()); j += step)
          if (items[size_t(j)].Part != TPart::Literal && items[size_t(j)].Part != TPart::AmPm)
            return &items[size_t(j)];
        return nullptr;
      };
      for (size_t k = 0; k < items.size(); ++k) {
        TCodeItem& item = items[k];
        if (item.Part != TPart::Month || item.Count > 2) continue;
        const TCodeItem* before = dateParts(k, -1);
        const TCodeItem* after = dateParts(k, 1);
        if ((before && before->Part == TPart::Hour) || (after && after->Part == TPart::Second))
          item.Part = TPart::Minute;
      }
    }
    sections_.push_back(std::move(section));
  }
  // "CCC": the code of the locale's currency.
  for (auto& section : sections_)
    for (TCodeItem& item : section->Items)
      if (item.Part == TPart::IsoCode) {
        const char* iso = IsoCodeOf(locale_);
        if (!iso) {
          known_ = false;
          return;
        }
        item.Part = TPart::Literal;
        item.Text = iso;
      }
  // The text section: the last one with "@", else a fourth one.
  for (size_t k = sections_.size(); k-- > 0;)
    if (sections_[k]->Kind == TSection::TKind::Text) {
      textSection_ = Integer(k);
      break;
    }
  if (textSection_ < 0 && sections_.size() == 4) textSection_ = 3;
}

TFormatCode::~TFormatCode() = default;

std::string TFormatCode::GeneralNumber(double value, Integer expDigits, const TRegionalSettings& rs) {
  // 1.797693134862315E308 and above round to 1.79769313486232E308, past the largest double.
  const int precision = std::fabs(value) >= 1.797693134862315e308 ? 17 : 15;
  std::string text = floattext::FloatToText(value, floattext::TFloatFormat::General, precision, expDigits, rs);
  // A sheet's General number signs its exponent both ways: 1E+15, 1E-20.
  const size_t e = text.find('E');
  if (e != std::string::npos && e + 1 < text.size() && text[e + 1] >= '0' && text[e + 1] <= '9') text.insert(e + 1, "+");
  return text;
}

std::string TFormatCode::General(double value, const TRegionalSettings& rs) const {
  return GeneralNumber(value, 2, rs);
}

std::string TFormatCode::NumberAsText(double value, const TRegionalSettings& rs) {
  if (!std::isfinite(value)) return GeneralNumber(value, 2, rs);
  const TDigits d = DigitsOf(std::fabs(value));
  std::string out;
  if (std::fabs(value) > 1e15) {
    // d.dddddddddddddd, the fifteen digits, and the exponent in at least two digits.
    std::string digits = d.Digits;
    digits.resize(15, '0');
    const Integer exponent = d.Point - 1;
    out = std::string(value < 0 ? "-" : "") + digits[0] + rs.DecimalSeparator + digits.substr(1) + "E+" +
          (exponent < 10 ? "0" : "") + std::to_string(exponent);
    return out;
  }
  std::string whole, fraction;
  Rounded(d, 20, whole, fraction);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (whole.empty() && fraction.empty()) return "0";
  if (value < 0) out += '-';
  out += whole.empty() ? "0" : whole;
  if (!fraction.empty()) out += rs.DecimalSeparator + fraction;
  return out;
}

std::string TFormatCode::FormatText(std::string_view text) const {
  if (textSection_ < 0) return std::string(text);
  std::string out;
  for (const TCodeItem& item : sections_[size_t(textSection_)]->Items) {
    // "General" in a text section shows the text as "@" does.
    if (item.Part == TPart::Text || item.Part == TPart::General)
      out += text;
    else if (item.Part == TPart::Literal)
      out += item.Text;
  }
  return out;
}

bool TFormatCode::TextOfShown(std::string_view shown, std::string& text) const {
  if (textSection_ < 0) {
    text = std::string(shown);
    return true;
  }
  std::string before, after;
  Integer places = 0;
  for (const TCodeItem& item : sections_[size_t(textSection_)]->Items) {
    if (item.Part == TPart::Text || item.Part == TPart::General) ++places;
    else if (item.Part == TPart::Literal) (places ? after : before) += item.Text;
  }
  if (places != 1 || shown.size() < before.size() + after.size() || shown.substr(0, before.size()) != before ||
      shown.substr(shown.size() - after.size()) != after)
    return false;
  text = std::string(shown.substr(before.size(), shown.size() - before.size() - after.size()));
  return FormatText(text) == shown;
}

namespace {

struct TRender {
  const TSection& Sec;
  Cardinal Locale;
  const TRegionalSettings& Rs;

  TNames Names() const {
    if (Locale == 0) return TNames::Regional;
    return (Locale & 0x3FF) == 0x04 ? TNames::Chinese : TNames::English;
  }

  // The parts of the placeholders of Role (left to right) showing the digits D right-aligned:
  // digits beyond the placeholders go into the first; a placeholder without a digit shows "0",
  // a blank or nothing. Grouping puts the thousands separator between groups of three.
  std::vector<std::string> RightAligned(const std::string& d, TRole role, bool grouping) const {
    std::vector<char> holders;
    for (const TCodeItem& item : Sec.Items)
      if (item.Part == TPart::Digit && item.Role == role) holders.push_back(item.Placeholder);
    const Integer n = Integer(holders.size()), length = Integer(d.size());
    std::vector<std::string> parts(holders.size());
    auto digit = [&](std::string& out, char c, Integer power) {
      out += c;
      if (grouping && power > 0 && power % 3 == 0 && Rs.ThousandSeparator) out += Rs.ThousandSeparator;
    };
    for (Integer k = 0; k < n; ++k) {
      std::string& out = parts[size_t(k)];
      const Integer power = n - 1 - k;
      if (k == 0)
        for (Integer j = 0; j < length - n; ++j) digit(out, d[size_t(j)], length - 1 - j);
      if (power < length)
        digit(out, d[size_t(length - 1 - power)], power);
      else if (holders[size_t(k)] == '0')
        digit(out, '0', power);
      else if (holders[size_t(k)] == '?')
        out += ' ';
    }
    return parts;
  }

  // The parts of the decimal placeholders showing the digits F (one per placeholder): trailing
  // zeros under "#" show nothing and under "?" a blank; "-" placeholders show dashes when every
  // decimal is 0.
  std::vector<std::string> Decimals(const std::string& f) const {
    std::vector<char> holders;
    for (const TCodeItem& item : Sec.Items)
      if (item.Part == TPart::Digit && item.Role == TRole::Decimal) holders.push_back(item.Placeholder);
    std::vector<std::string> parts(holders.size());
    const bool zero = AllZero(f);
    bool trailing = true;
    for (size_t k = holders.size(); k-- > 0;) {
      const char h = holders[k], c = k < f.size() ? f[k] : '0';
      if (h == '-') {
        parts[k] = zero ? "-" : std::string(1, c);
      } else if (trailing && c == '0' && (h == '#' || h == '?')) {
        parts[k] = h == '?' ? " " : "";
      } else {
        parts[k] = std::string(1, c);
        trailing = false;
      }
    }
    return parts;
  }

  // A number section for V (>= 0). Zero tells whether every digit shown is 0; General, that
  // the section cannot show V (a fraction whose parts outgrow 64 bits).
  std::string Number(double v, bool& zero, bool& general) const {
    for (Integer k = 0; k < Sec.Percents; ++k) v *= 100;
    for (Integer k = 0; k < Sec.Scale; ++k) v /= 1000;
    // A hundredfold past the largest double has no digits to show.
    if (!std::isfinite(v)) {
      general = true;
      return std::string();
    }
    std::string whole, fraction, numerator, denominator, exponentText, exponentSign;
    bool blankFraction = false;
    if (Sec.Fraction) {
      Int64 integral = 0, num = 0, den = 1;
      double rest = v;
      Integer maxDen = Sec.FixedDenominator;
      if (maxDen == 0) {
        maxDen = 1;
        for (Integer k = 0; k < Sec.Denominators; ++k) maxDen *= 10;
        --maxDen;
      }
      if (!(v < 1e15) || !(v * maxDen < 1e18)) {
        general = true;
        return std::string();
      }
      if (Sec.Wholes > 0) {
        integral = Int64(std::floor(v));
        rest = v - double(integral);
      }
      if (Sec.FixedDenominator > 0) {
        den = Sec.FixedDenominator;
        // Halves go up (0.65 under "# ?/10" is 7/10), also where the binary value of the
        // fraction lies a hair below its decimal digits (1.65 leaves 0.6499999999999999).
        num = Int64(std::round(Approx15(rest * double(den))));
      } else {
        BestFraction(rest, maxDen, num, den);
      }
      if (Sec.Wholes > 0 && num >= den) {
        integral += num / den;
        num %= den;
      }
      blankFraction = Sec.Wholes > 0 && num == 0;
      zero = integral == 0 && num == 0;
      whole = integral > 0 ? std::to_string(integral) : blankFraction ? "0" : "";
      numerator = std::to_string(num);
      denominator = std::to_string(den);
    } else if (Sec.Exponent) {
      const TDigits d = DigitsOf(v);
      Int64 exponent = 0;
      if (d.Digits.empty()) {
        Rounded(d, Sec.Decimals, whole, fraction);
      } else {
        const Integer n = Sec.Wholes;
        bool engineering = false;
        for (const TCodeItem& item : Sec.Items)
          if (item.Part == TPart::Digit && item.Role == TRole::Whole && item.Placeholder != '0') engineering = n > 1;
        Int64 e = d.Point - 1;
        for (int attempt = 0; attempt < 3; ++attempt) {
          exponent = engineering ? FloorDiv(e, n) * n : n == 0 ? e + 1 : e - (n - 1);
          TDigits m = d;
          m.Point = Integer(d.Point - exponent);
          Rounded(m, Sec.Decimals, whole, fraction);
          if (Integer(whole.size()) <= std::max<Integer>(n, engineering ? n : 1)) break;
          ++e;  // the rounding carried into a new digit
        }
      }
      zero = whole.empty() && AllZero(fraction);
      if (zero) exponent = 0;
      exponentText = std::to_string(exponent < 0 ? -exponent : exponent);
      exponentSign = exponent < 0 ? "-" : "+";
    } else {
      Rounded(DigitsOf(v), Sec.Decimals, whole, fraction);
      zero = whole.empty() && AllZero(fraction);
    }
    if (Sec.HasGeneral) zero = v == 0;

    const std::vector<std::string> wholeParts = RightAligned(whole, TRole::Whole, Sec.Grouping);
    const std::vector<std::string> decimalParts = Decimals(fraction);
    const std::vector<std::string> exponentParts = RightAligned(exponentText, TRole::Exponent, false);
    const std::vector<std::string> numeratorParts = RightAligned(numerator, TRole::Numerator, false);
    size_t wholeIndex = 0, decimalIndex = 0, exponentIndex = 0, numeratorIndex = 0, denominatorIndex = 0;
    std::string out;
    for (const TCodeItem& item : Sec.Items) {
      switch (item.Part) {
        case TPart::Literal: out += item.Text; break;
        case TPart::General:
          // General alone is the General number; beside other parts ('General"元"') it shows
          // every digit, as a number under a text code does.
          out += Sec.Items.size() == 1 ? TFormatCode::GeneralNumber(v, 2, Rs)
                                       : TFormatCode::NumberAsText(v, Rs);
          break;
        case TPart::Percent: out += '%'; break;
        case TPart::Point:
          // Whole digits without a whole placeholder stand before the point.
          if (Sec.Wholes == 0) out += whole;
          out += Rs.DecimalSeparator;
          break;
        case TPart::Exponent:
          out += item.Text[0];
          if (item.Text[1] == '+' || exponentSign == "-") out += exponentSign;
          break;
        case TPart::Slash: out += blankFraction ? ' ' : '/'; break;
        case TPart::Denominator:
          if (!blankFraction) out += denominator;
          break;
        case TPart::Digit:
          switch (item.Role) {
            case TRole::Whole: out += wholeParts[wholeIndex++]; break;
            case TRole::Decimal: out += decimalParts[decimalIndex++]; break;
            case TRole::Exponent: out += exponentParts[exponentIndex++]; break;
            case TRole::Numerator:
              out += blankFraction ? " " : numeratorParts[numeratorIndex];
              ++numeratorIndex;
              break;
            case TRole::Denominator: {
              // Left-aligned: the digits first, then what the rest of the placeholders show.
              const size_t k = denominatorIndex++;
              if (blankFraction)
                out += ' ';
              else if (k < denominator.size())
                out += k + 1 == size_t(Sec.Denominators) ? denominator.substr(k) : denominator.substr(k, 1);
              else if (item.Placeholder == '?')
                out += ' ';
              else if (item.Placeholder == '0')
                out += '0';
              break;
            }
            default: break;
          }
          break;
        default: break;
      }
    }
    return out;
  }

  std::string MonthName(Word month, Integer count) const {
    const Integer m = month - 1;
    switch (Names()) {
      case TNames::English:
        if (count == 3) return std::string(kEnglishMonths[m]).substr(0, 3);
        if (count == 4) return kEnglishMonths[m];
        return std::string(1, kEnglishMonths[m][0]);
      case TNames::Chinese:
        if (count == 3) return std::to_string(month) + "月";
        if (count == 4) return std::string(kChineseNumbers[m]) + "月";
        return std::string(kChineseNumbers[m]).substr(0, 3);
      default: {
        const std::string& name = count == 3 ? Rs.ShortMonthNames[m] : Rs.LongMonthNames[m];
        if (count <= 4) return name;
        return name.substr(0, name.empty() ? 0 : Utf8CharLength(name, 0));
      }
    }
  }

  std::string DayName(Word weekday /* 1 = Sunday */, Integer count, bool chinese) const {
    const Integer d = weekday - 1;
    const TNames names = chinese ? TNames::Chinese : Names();
    switch (names) {
      case TNames::English: return count == 3 ? std::string(kEnglishDays[d]).substr(0, 3) : kEnglishDays[d];
      case TNames::Chinese: return count == 3 ? kChineseDays[d] : std::string("星期") + kChineseDays[d];
      default: return count == 3 ? Rs.ShortDayNames[d] : Rs.LongDayNames[d];
    }
  }

  std::string AmPm(const std::string& letters, bool afternoon) const {
    const bool small = letters[0] >= 'a' && letters[0] <= 'z';
    if (Names() == TNames::Chinese || letters == kChineseAmPm) return afternoon ? "下午" : "上午";
    if (letters.size() == 3) return std::string(1, afternoon ? (small ? 'p' : 'P') : (small ? 'a' : 'A'));
    return afternoon ? (small ? "pm" : "PM") : (small ? "am" : "AM");
  }

  // The week of the year: ISO 8601 weeks (Monday first, the week of the year's first
  // Thursday is week 1); in English the week that holds January 1 is week 1, Sunday first.
  static Integer WeekOf(Int64 day, bool english) {
    Word y, m, d;
    if (english) {
      const Int64 saturday = day + (7 - DayOfWeek(double(day)));
      DecodeDate(double(saturday), y, m, d);
      Word year, month, mday;
      DecodeDate(double(day), year, month, mday);
      if (y > year) return 1;
      const Int64 first = Int64(EncodeDate(year, 1, 1));
      return Integer((day - first + (DayOfWeek(double(first)) - 1)) / 7 + 1);
    }
    const Integer isoWeekday = (DayOfWeek(double(day)) + 5) % 7 + 1;  // Monday 1 .. Sunday 7
    const Int64 thursday = day - isoWeekday + 4;
    DecodeDate(double(thursday), y, m, d);
    return Integer((thursday - Int64(EncodeDate(y, 1, 1))) / 7 + 1);
  }

  // The seconds of V (a date serial) to the microsecond. A value holds 15 significant digits
  // (a formula's result is cut to them): seconds that lie within half a unit of V's 15th digit of
  // a whole second are that second, so that 45657.3333333333 (a date at 08:00 to 15 digits, a
  // few microseconds short) shows 08:00:00, not 07:59:59.
  static double SecondsOf(double v) {
    const double total = std::round(v * 86400.0 * 1e6) / 1e6;
    if (v == 0 || !std::isfinite(v)) return total;
    const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 14) * 86400.0;
    const double second = std::round(total);
    if (std::fabs(total - second) <= 0.5 * unit + std::fabs(v) * 86400.0 * 4e-16) return second;
    return total;
  }

  // A date or time section for V (a date serial); false when V has no date. A serial below 0
  // is a day before 1899-12-30 and the time of day after its midnight (-0.25 is 1899-12-29
  // 18:00); an elapsed time shows it as a duration with a minus.
  bool Date(double v, std::string& out) const {
    if (!HasDate(v)) return false;
    Integer scale = 1;
    for (Integer k = 0; k < Sec.SubSecondDigits; ++k) scale *= 10;
    Int64 whole = 0;
    Integer sub = 0;
    if (Sec.Elapsed) {
      // A duration is rounded to the fractions of a second it shows (whole seconds when it
      // shows none), and what the rounding carries shows in every unit: 0:59:59.6 is 1:00
      // under [h]:mm.
      const double total = SecondsOf(std::fabs(v));
      const Int64 units = Int64(std::llround(total * scale));
      whole = units / scale;
      sub = Integer(units % scale);
      if (v < 0 && units != 0) out += '-';
    } else {
      // Microseconds settle what the binary value leaves a hair below a whole second. A clock
      // drops the fraction of a second it does not show; the fraction it shows is rounded but
      // never carries into the seconds.
      const double total = SecondsOf(v);
      whole = Int64(std::floor(total));
      if (Sec.SubSecondDigits > 0)
        sub = Integer(std::min<double>(std::round((total - double(whole)) * scale), scale - 1));
    }
    const Int64 day = FloorDiv(whole, 86400), seconds = whole - day * 86400;
    const Int64 hour = seconds / 3600, minute = seconds / 60 % 60, second = seconds % 60;
    Word year = 0, month = 0, mday = 0;
    // Days 1 to 60 are those of the 1900 date system, its 29 February too (DecodeDateSerial).
    if (day >= 1 && day < 61)
      DecodeDateSerial(double(day), year, month, mday);
    else
      DecodeDate(double(day), year, month, mday);
    if (year == 0) return false;
    const Word weekday = DayOfWeek(double(day));
    for (const TCodeItem& item : Sec.Items) {
      switch (item.Part) {
        case TPart::Literal: out += item.Text; break;
        case TPart::Year: out += item.Count <= 2 ? Padded(year % 100, 2) : Padded(year, 4); break;
        case TPart::Month:
          out += item.Count <= 2 ? Padded(month, item.Count) : MonthName(month, item.Count);
          break;
        case TPart::Day: out += Padded(mday, item.Count); break;
        case TPart::DayName: out += DayName(weekday, item.Count, false); break;
        case TPart::Weekday: out += DayName(weekday, item.Count, true); break;
        case TPart::Hour:
          if (item.Elapsed)
            out += Padded(whole / 3600, item.Count);
          else
            out += Padded(Sec.TwelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour, std::min<Integer>(item.Count, 2));
          break;
        case TPart::Minute:
          out += item.Elapsed ? Padded(whole / 60, item.Count) : Padded(minute, std::min<Integer>(item.Count, 2));
          break;
        case TPart::Second:
          out += item.Elapsed ? Padded(whole, item.Count) : Padded(second, std::min<Integer>(item.Count, 2));
          break;
        case TPart::SubSecond: out += Rs.DecimalSeparator + Padded(sub, item.Count); break;
        case TPart::AmPm: out += AmPm(item.Text, hour >= 12); break;
        case TPart::Quarter: {
          const Integer q = (month - 1) / 3 + 1;
          if (item.Count == 1)
            out += "Q" + std::to_string(q);
          else if (Names() == TNames::Chinese)
            out += "第" + std::to_string(q) + "季度";
          else
            out += std::string(kOrdinals[q - 1]) + " quarter";
          break;
        }
        case TPart::Week: out += std::to_string(WeekOf(day, Names() == TNames::English)); break;
        case TPart::General: out += TFormatCode::GeneralNumber(v, 2, Rs); break;
        default: break;
      }
    }
    return true;
  }
};

}  // namespace

std::string TFormatCode::FormatNumber(double value, Integer& color, const TRegionalSettings& rs) const {
  if (!known_ || !std::isfinite(value)) return General(value, rs);
  std::vector<const TSection*> numbers;
  for (Integer k = 0; k < Integer(sections_.size()); ++k)
    if (k != textSection_) numbers.push_back(sections_[size_t(k)].get());
  if (numbers.empty()) return NumberAsText(value, rs);
  const TSection* sec = nullptr;
  bool sign = true;  // a negative value shows its own "-"
  const bool conditional = std::any_of(numbers.begin(), numbers.end(), [](const TSection* s) {
    return s->Condition != TCondition::None;
  });
  if (!conditional) {
    if (numbers.size() == 1 || value > 0 || (value == 0 && numbers.size() == 2)) {
      sec = numbers[0];
    } else if (value < 0) {
      sec = numbers[1];
      sign = false;
    } else {
      sec = numbers[2];
    }
  } else {
    for (const TSection* s : numbers)
      if (s->Holds(value)) {
        sec = s;
        break;
      }
    if (!sec) return General(value, rs);
    // The first section shows a negative number with its minus, unless its condition is the one
    // that picks the negatives ("[<0]", "[<=0]") to show them its own way. A later section
    // takes what the first leaves, as the negative section of a code without conditions does,
    // and shows the number without it ("[>=100]0;0.0" shows -5 as "5.0").
    const bool negatives = (sec->Condition == TCondition::Less || sec->Condition == TCondition::LessEqual) &&
                           sec->Bound == 0;
    sign = sec == numbers[0] && !negatives;
  }
  const TRender render{*sec, locale_, rs};
  std::string out;
  if (sec->Kind == TSection::TKind::DateTime) {
    if (!render.Date(value, out)) return General(value, rs);
  } else {
    bool zero = false, general = false;
    out = render.Number(std::fabs(value), zero, general);
    if (general) return General(value, rs);
    if (value < 0 && sign && !zero) out.insert(0, 1, '-');
  }
  if (sec->Color >= 0) color = sec->Color;
  return out;
}

}  // namespace kx
