#include "platform/rtl/FloatText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace kx {
namespace floattext {

namespace {

// A decimal value 0.Digits x 10^Exp; Digits has no leading or trailing zeros and is empty for 0.
struct TDecimal {
  bool Negative = false;
  std::string Digits;
  int Exp = 0;
};

// The first SIGNIFICANT digits of a finite double, correctly rounded (trailing zeros dropped).
TDecimal ScientificDigits(double v, int significant) {
  TDecimal d;
  d.Negative = std::signbit(v);
  char buf[1024];
  auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::scientific, significant - 1);
  std::string_view s(buf, size_t(r.ptr - buf));
  size_t e = s.find('e');
  d.Digits.push_back(s[0]);
  for (size_t i = 2; i < e; ++i) d.Digits.push_back(s[i]);
  int exp10 = 0;
  std::from_chars(s.data() + e + 1 + (s[e + 1] == '+' ? 1 : 0), s.data() + s.size(), exp10);
  d.Exp = exp10 + 1;
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
  return d;
}

// The exact decimal expansion of a finite double (at most 767 significant digits).
TDecimal ExactDecimal(double v) {
  TDecimal d;
  d.Negative = std::signbit(v);
  double a = std::fabs(v);
  if (a == 0.0) return d;
  // Printing to a precision past the expansion's last digit gives it exactly (then zeros). A =
  // M x 2^E with M < 2^53: an integer (E >= 0) has at most 309 digits; otherwise the digits are
  // those of M x 5^-E, at most 16 + ceil(-E log10 5). Asking for no more than that keeps the
  // common short values cheap.
  int e2 = 0;
  std::frexp(a, &e2);
  const int twos = e2 - 53;
  const int bound = twos >= 0 ? 309 : 16 + int(std::ceil(-twos * 0.69897000433601886)) + 1;
  return ScientificDigits(v, std::min(bound + 1, 800) + 1);
}

// Keeps the first KEEP significant digits, rounding halves away from zero. The expansion is
// exact, so a 5 in the first dropped place means at least half.
void RoundKeep(TDecimal& d, int keep) {
  if (keep >= int(d.Digits.size())) return;
  if (keep < 0) {
    d.Digits.clear();
    return;
  }
  bool up = d.Digits[size_t(keep)] >= '5';
  d.Digits.resize(size_t(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.Digits[size_t(i)] == '9') d.Digits[size_t(i--)] = '0';
    if (i < 0) {
      d.Digits.insert(d.Digits.begin(), '1');
      ++d.Exp;
    } else {
      ++d.Digits[size_t(i)];
    }
  }
  while (!d.Digits.empty() && d.Digits.back() == '0') d.Digits.pop_back();
}

// The decimal digits of V that RoundKeep(d, KEEPOF(d.Exp)) turns into what it makes of the exact
// expansion. Seventeen correctly rounded digits do, unless they end in a 5 right after the kept
// ones (the value may lie either side of the half, or on it): only then, or when more digits are
// kept, is the exact expansion (up to 767 digits) worked out.
template <class KeepOf>
TDecimal DecimalToRound(double v, KeepOf keepOf) {
  if (v == 0.0) return ExactDecimal(v);
  TDecimal d = ScientificDigits(v, 17);
  const int keep = keepOf(d.Exp);
  if (keep + 1 > 17) return ExactDecimal(v);
  if (keep >= 0 && int(d.Digits.size()) == keep + 1 && d.Digits.back() == '5') return ExactDecimal(v);
  return d;
}

std::string IntegerDigits(const TDecimal& d) {
  std::string s;
  for (int i = 0; i < d.Exp; ++i) s.push_back(i < int(d.Digits.size()) ? d.Digits[size_t(i)] : '0');
  return s;
}

// COUNT digits after the decimal point (zeros where the value has none).
std::string FractionDigits(const TDecimal& d, int count) {
  std::string s;
  for (int i = 0; i < count; ++i) {
    int idx = d.Exp + i;
    s.push_back(idx >= 0 && idx < int(d.Digits.size()) ? d.Digits[size_t(idx)] : '0');
  }
  return s;
}

std::string Group(const std::string& digits, char sep) {
  std::string out;
  size_t n = digits.size();
  for (size_t i = 0; i < n; ++i) {
    out.push_back(digits[i]);
    size_t left = n - 1 - i;
    if (left > 0 && left % 3 == 0) out.push_back(sep);
  }
  return out;
}

std::string ExponentText(int exp, int minDigits, bool plus) {
  std::string s = exp < 0 ? "-" : (plus ? "+" : "");
  std::string n = std::to_string(exp < 0 ? -exp : exp);
  if (int(n.size()) < minDigits) s.append(size_t(minDigits) - n.size(), '0');
  return s + n;
}

std::string NonFinite(double v) {
  if (std::isnan(v)) return "NAN";
  return v < 0 ? "-INF" : "INF";
}

std::string PlaceCurrency(const std::string& num, bool negative, const TRegionalSettings& rs) {
  const std::string& c = rs.CurrencyString;
  if (!negative) {
    switch (rs.CurrencyFormat) {
      case 1: return num + c;
      case 2: return c + " " + num;
      case 3: return num + " " + c;
      default: return c + num;
    }
  }
  switch (rs.NegCurrFormat) {
    case 0: return "(" + c + num + ")";
    case 1: return "-" + c + num;
    case 2: return c + "-" + num;
    case 3: return c + num + "-";
    case 4: return "(" + num + c + ")";
    case 5: return "-" + num + c;
    case 6: return num + "-" + c;
    case 7: return num + c + "-";
    case 8: return "-" + num + " " + c;
    case 9: return "-" + c + " " + num;
    case 10: return num + " " + c + "-";
    case 11: return c + " " + num + "-";
    case 12: return c + " -" + num;
    case 13: return num + "- " + c;
    case 14: return "(" + c + " " + num + ")";
    case 15: return "(" + num + " " + c + ")";
    default: return "-" + c + num;
  }
}

}  // namespace

std::string FloatToText(double v, TFloatFormat format, int precision, int digits,
                        const TRegionalSettings& rs) {
  if (!std::isfinite(v)) return NonFinite(v);
  if (precision < 1) precision = 1;
  if (precision > 18) precision = 18;
  if (digits < 0) digits = 0;
  const bool fromPoint = format != TFloatFormat::General && format != TFloatFormat::Exponent;
  TDecimal d = DecimalToRound(v, [&](int exp) { return fromPoint ? exp + std::min(digits, 18) : precision; });
  switch (format) {
    case TFloatFormat::General: {
      if (digits > 4) digits = 4;
      RoundKeep(d, precision);
      if (d.Digits.empty()) return "0";
      std::string out = d.Negative ? "-" : "";
      if (d.Exp > precision || d.Exp < -3) {
        out.push_back(d.Digits[0]);
        if (d.Digits.size() > 1) {
          out.push_back(rs.DecimalSeparator);
          out.append(d.Digits, 1, std::string::npos);
        }
        return out + "E" + ExponentText(d.Exp - 1, digits, false);
      }
      std::string ip = IntegerDigits(d);
      out += ip.empty() ? "0" : ip;
      int fracCount = int(d.Digits.size()) - d.Exp;
      if (fracCount > 0) out += rs.DecimalSeparator + FractionDigits(d, fracCount);
      return out;
    }
    case TFloatFormat::Exponent: {
      if (digits > 4) digits = 4;
      RoundKeep(d, precision);
      int exp = d.Digits.empty() ? 0 : d.Exp - 1;
      std::string mant = d.Digits;
      mant.resize(size_t(precision), '0');
      std::string out = (d.Negative && !d.Digits.empty()) ? "-" : "";
      out.push_back(mant[0]);
      if (precision > 1) {
        out.push_back(rs.DecimalSeparator);
        out.append(mant, 1, std::string::npos);
      }
      return out + "E" + ExponentText(exp, digits, true);
    }
    case TFloatFormat::Fixed:
    case TFloatFormat::Number:
    case TFloatFormat::Currency: {
      if (digits > 18) digits = 18;
      RoundKeep(d, d.Exp + digits);
      const bool negative = d.Negative && !d.Digits.empty();
      std::string ip = IntegerDigits(d);
      if (ip.empty()) ip = "0";
      if (format != TFloatFormat::Fixed) ip = Group(ip, rs.ThousandSeparator);
      std::string num = ip;
      if (digits > 0) num += rs.DecimalSeparator + FractionDigits(d, digits);
      if (format == TFloatFormat::Currency) return PlaceCurrency(num, negative, rs);
      return negative ? "-" + num : num;
    }
  }
  return std::string();
}

namespace {

// One parsed FormatFloat section.
struct TSection {
  enum Kind { Literal, IntDigit, Point, FracDigit, Exponent };
  struct Token {
    Kind K;
    std::string Text;  // literal text, or the exponent letter
    char Ch = 0;       // '0' or '#' for digits; '+' or '-' for the exponent
    int ExpDigits = 0;
  };
  std::vector<Token> Tokens;
  int IntCount = 0;     // integer placeholders
  int MinInt = 0;       // integer digits always shown (from the first '0')
  int FracCount = 0;    // fraction placeholders
  int MinFrac = 0;      // fraction digits always shown (up to the last '0')
  bool Thousands = false;
  bool Scientific = false;
  bool HasDigits() const { return IntCount + FracCount > 0; }
};

std::vector<std::string> SplitSections(std::string_view f) {
  std::vector<std::string> parts(1);
  char quote = 0;
  for (char c : f) {
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      if (parts.size() == 3) break;
      parts.emplace_back();
      continue;
    }
    parts.back().push_back(c);
  }
  return parts;
}

TSection ParseSection(const std::string& f) {
  TSection s;
  bool afterPoint = false;
  int firstZeroInt = -1;
  auto literal = [&s](std::string_view t) {
    if (!s.Tokens.empty() && s.Tokens.back().K == TSection::Literal)
      s.Tokens.back().Text.append(t);
    else
      s.Tokens.push_back({TSection::Literal, std::string(t)});
  };
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      size_t end = f.find(c, i + 1);
      if (end == std::string::npos) end = f.size();
      literal(std::string_view(f).substr(i + 1, end - i - 1));
      i = end;
    } else if ((c == '0' || c == '#') && !s.Scientific) {
      if (!afterPoint) {
        if (c == '0' && firstZeroInt < 0) firstZeroInt = s.IntCount;
        s.Tokens.push_back({TSection::IntDigit, {}, c});
        ++s.IntCount;
      } else {
        s.Tokens.push_back({TSection::FracDigit, {}, c});
        ++s.FracCount;
        if (c == '0') s.MinFrac = s.FracCount;
      }
    } else if (c == '.' && !s.Scientific) {
      if (!afterPoint) s.Tokens.push_back({TSection::Point, {}});
      afterPoint = true;
    } else if (c == ',' && !s.Scientific) {
      s.Thousands = true;
    } else if ((c == 'E' || c == 'e') && !s.Scientific && i + 1 < f.size() &&
               (f[i + 1] == '+' || f[i + 1] == '-')) {
      s.Scientific = true;
      TSection::Token t{TSection::Exponent, std::string(1, c), f[i + 1]};
      i += 2;
      while (i < f.size() && f[i] == '0') {
        if (t.ExpDigits < 4) ++t.ExpDigits;
        ++i;
      }
      --i;
      s.Tokens.push_back(t);
    } else {
      literal(std::string_view(&f[i], 1));
    }
  }
  if (firstZeroInt >= 0) s.MinInt = s.IntCount - firstZeroInt;
  return s;
}

// Formats the magnitude D under section S; ADDMINUS puts a '-' in front unless it shows as zero.
std::string ApplySection(const TSection& s, TDecimal d, bool addMinus, const TRegionalSettings& rs) {
  std::string intStr, fracStr, expStr;
  int exp10 = 0;
  if (s.Scientific) {
    RoundKeep(d, 1 + s.FracCount);
    intStr = d.Digits.empty() ? "0" : d.Digits.substr(0, 1);
    exp10 = d.Digits.empty() ? 0 : d.Exp - 1;
    fracStr = d.Digits.size() > 1 ? d.Digits.substr(1) : std::string();
  } else {
    RoundKeep(d, d.Exp + s.FracCount);
    intStr = IntegerDigits(d);
    fracStr = FractionDigits(d, s.FracCount);
  }
  while (int(fracStr.size()) > s.MinFrac && !fracStr.empty() && fracStr.back() == '0') fracStr.pop_back();
  if (int(fracStr.size()) < s.MinFrac) fracStr.append(size_t(s.MinFrac) - fracStr.size(), '0');
  if (!s.Scientific && int(intStr.size()) < s.MinInt) intStr.insert(0, size_t(s.MinInt) - intStr.size(), '0');

  const bool thousands = s.Thousands && !s.Scientific;
  const int L = int(intStr.size());
  std::string out = (addMinus && !d.Digits.empty()) ? "-" : "";
  auto emitDigit = [&](int i) {
    out.push_back(intStr[size_t(i)]);
    int left = L - 1 - i;
    if (thousands && left > 0 && left % 3 == 0) out.push_back(rs.ThousandSeparator);
  };
  bool intDone = false;
  auto emitAllInt = [&]() {
    if (intDone) return;
    for (int i = 0; i < L; ++i) emitDigit(i);
    intDone = true;
  };
  // With scientific notation the mantissa has one integer digit at the first placeholder.
  const int intPlaces = s.Scientific ? (s.IntCount > 0 ? 1 : 0) : s.IntCount;
  int k = 0, j = 0;
  for (const auto& t : s.Tokens) {
    switch (t.K) {
      case TSection::Literal: out += t.Text; break;
      case TSection::IntDigit: {
        if (k >= intPlaces) break;
        if (k == 0) {
          for (int i = 0; i < L - intPlaces; ++i) emitDigit(i);
        }
        int i = L - intPlaces + k;
        if (i >= 0) emitDigit(i);
        if (++k == intPlaces) intDone = true;
        break;
      }
      case TSection::Point:
        emitAllInt();
        if (!fracStr.empty()) out.push_back(rs.DecimalSeparator);
        break;
      case TSection::FracDigit:
        emitAllInt();
        if (j < int(fracStr.size())) out.push_back(fracStr[size_t(j)]);
        ++j;
        break;
      case TSection::Exponent:
        emitAllInt();
        out += t.Text + ExponentText(exp10, t.ExpDigits, t.Ch == '+');
        break;
    }
  }
  return out;
}

// A format string split into its sections, each parsed. Formatting a column of numbers asks for the
// same few formats again and again, so the parses of the last formats asked for are kept (per
// thread: the PDF export formats on threads of its own).
struct TParsedFormat {
  std::vector<std::string> Parts;
  TSection Sections[3];
};

const TParsedFormat& ParsedFormat(std::string_view format) {
  thread_local std::vector<std::pair<std::string, TParsedFormat>> cache;
  for (const auto& [text, parsed] : cache)
    if (text == format) return parsed;
  if (cache.size() >= 16) cache.erase(cache.begin());
  TParsedFormat parsed;
  parsed.Parts = SplitSections(format);
  for (size_t i = 0; i < parsed.Parts.size() && i < 3; ++i) parsed.Sections[i] = ParseSection(parsed.Parts[i]);
  cache.emplace_back(std::string(format), std::move(parsed));
  return cache.back().second;
}

}  // namespace

}  // namespace floattext

using namespace floattext;

std::string FloatToStr(double v) { return FloatToStr(v, DefaultRegionalSettings()); }

std::string FloatToStr(double v, const TRegionalSettings& rs) {
  return FloatToText(v, TFloatFormat::General, 15, 0, rs);
}

std::string FormatFloat(std::string_view format, double v) {
  return FormatFloat(format, v, DefaultRegionalSettings());
}

std::string FormatFloat(std::string_view format, double v, const TRegionalSettings& rs) {
  if (!std::isfinite(v)) return NonFinite(v);
  const TParsedFormat& f = ParsedFormat(format);
  if (f.Parts[0].empty() && f.Parts.size() == 1) return FloatToStr(v, rs);
  const bool negative = v < 0;
  size_t chosen = 0;
  bool addMinus = negative;
  if (negative && f.Parts.size() > 1 && !f.Parts[1].empty()) {
    chosen = 1;
    addMinus = false;
  }
  if (f.Parts[chosen].empty()) return FloatToText(v, TFloatFormat::General, 15, 0, rs);
  const TSection& sec = f.Sections[chosen];
  TDecimal d = DecimalToRound(v, [&sec](int exp) { return sec.Scientific ? 1 + sec.FracCount : exp + sec.FracCount; });
  d.Negative = false;
  // A value that shows as zero under its section takes the zero section when there is one.
  TDecimal probe = d;
  RoundKeep(probe, sec.Scientific ? 1 + sec.FracCount : probe.Exp + sec.FracCount);
  if (probe.Digits.empty() && f.Parts.size() > 2 && !f.Parts[2].empty())
    return ApplySection(f.Sections[2], TDecimal{}, false, rs);
  if (!sec.HasDigits()) return ApplySection(sec, TDecimal{}, false, rs);
  return ApplySection(sec, d, addMinus, rs);
}

bool TryStrToFloat(std::string_view s, double& value, const TRegionalSettings& rs) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  std::string_view t = s.substr(b, e - b);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  std::string mant;
  int pointPos = -1;
  int digits = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    if (c >= '0' && c <= '9') {
      mant.push_back(c);
      ++digits;
    } else if (c == rs.DecimalSeparator && pointPos < 0) {
      pointPos = int(mant.size());
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  long exp = 0;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    bool expNeg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) expNeg = t[i++] == '-';
    size_t start = i;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
      if (exp < 100000) exp = exp * 10 + (t[i] - '0');
    }
    if (i == start) return false;
    if (expNeg) exp = -exp;
  }
  if (i != t.size()) return false;
  if (pointPos < 0) pointPos = int(mant.size());
  size_t first = mant.find_first_not_of('0');
  if (first == std::string::npos) {
    value = negative ? -0.0 : 0.0;
    return true;
  }
  // Normalise to 0.DIGITS x 10^MAG, so that the exponent stays small whatever the input.
  long mag = long(pointPos) - long(first) + exp;
  std::string norm = "0." + mant.substr(first) + "e" + std::to_string(mag);
  double r = 0;
  auto res = std::from_chars(norm.data(), norm.data() + norm.size(), r);
  if (res.ec == std::errc::result_out_of_range) {
    if (mag > 0) return false;  // too large for a double
    r = 0.0;                    // underflow
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = negative ? -r : r;
  return true;
}

double StrToFloat(std::string_view s) { return StrToFloat(s, DefaultRegionalSettings()); }

double StrToFloat(std::string_view s, const TRegionalSettings& rs) {
  double v = 0;
  if (!TryStrToFloat(s, v, rs)) throw EConvertError("'" + std::string(s) + "' is not a valid floating point value");
  return v;
}

double StrToFloatDef(std::string_view s, double def) {
  double v = 0;
  return TryStrToFloat(s, v, DefaultRegionalSettings()) ? v : def;
}

}  // namespace kx
