// Format and the integer text routines.
#include <limits>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

namespace {

// Widths and precisions beyond this come only from damaged patterns; refusing them keeps a
// pattern from data from asking for gigabytes.
constexpr int kMaxWidth = 1 << 16;

// Format calls this for a bad pattern and for an unsuitable argument alike. It quotes the start of
// the whole pattern, not the specifier that failed.
[[noreturn]] void FormatError(bool missing, std::string_view pattern) {
  // The message quotes at most 31 bytes of the pattern, cut at a character boundary.
  size_t n = pattern.size() < 31 ? pattern.size() : 31;
  // pattern[n] is the first byte left out. While it is a UTF-8 continuation byte the cut moves
  // back, so a two-byte character at bytes 30 and 31 is dropped whole and 30 bytes remain.
  if (n < pattern.size()) {
    while (n > 0 && (Byte(pattern[n]) & 0xC0) == 0x80) --n;
  }
  std::string shown(pattern.substr(0, n));
  if (missing) throw EConvertError("No argument for format '" + shown + "'");
  throw EConvertError("Format '" + shown + "' invalid or incompatible with argument");
}

// Digits are written from the end of the buffer backwards. The loop body runs at least once, so
// zero gives "0". In the bases used here, 10 and 16, the longest result has 20 digits and fits the
// 24 bytes.
std::string UnsignedToStr(UInt64 v, unsigned base) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[24];
  int i = sizeof buf;
  do {
    buf[--i] = kDigits[v % base];
    v /= base;
  } while (v != 0);
  return std::string(buf + i, sizeof buf - size_t(i));
}

// A negative value that fits 32 bits is shown as its 32-bit pattern (as the run-time's
// Integer arguments were); other negative values as their 64-bit pattern.
UInt64 AsUnsigned(Int64 v) {
  // So -1 becomes FFFFFFFF in hex, while -2147483649 no longer fits 32 bits and becomes
  // FFFFFFFF7FFFFFFF.
  if (v < 0 && v >= std::numeric_limits<Integer>::min()) return UInt64(Cardinal(Integer(v)));
  return UInt64(v);
}

// Adds leading zeros up to minDigits and never shortens. A negative minDigits, which Format passes
// when the pattern has no precision, adds nothing.
std::string PadDigits(std::string digits, int minDigits) {
  if (int(digits.size()) < minDigits) digits.insert(0, size_t(minDigits) - digits.size(), '0');
  return digits;
}

}  // namespace

std::string Format(std::string_view pattern, std::initializer_list<TVarRec> args) {
  return Format(pattern, std::vector<TVarRec>(args), DefaultRegionalSettings());
}

// Works in one pass: literal text is copied up to the next "%", then one specifier is parsed and
// its argument converted, padded and appended. Arguments are consumed in the order "*" width, "*"
// precision, value, so callers must list them that way.
std::string Format(std::string_view pattern, const std::vector<TVarRec>& args,
                   const TRegionalSettings& rs) {
  using floattext::TFloatFormat;
  std::string out;
  size_t argIndex = 0;
  const size_t n = pattern.size();
  size_t i = 0;
  auto nextArg = [&]() -> const TVarRec& {
    if (argIndex >= args.size()) FormatError(true, pattern);
    return args[argIndex++];
  };
  // Reads a decimal number or "*" (an integer argument); false when neither is there.
  auto readNumber = [&](Int64& v) -> bool {
    if (i < n && pattern[i] == '*') {
      ++i;
      const TVarRec& a = nextArg();
      const Int64* p = std::get_if<Int64>(&a.Value());
      if (!p) FormatError(false, pattern);
      // The argument is taken as it is, negative or huge. The range checks after each call to
      // readNumber deal with that.
      v = *p;
      return true;
    }
    if (i >= n || pattern[i] < '0' || pattern[i] > '9') return false;
    v = 0;
    while (i < n && pattern[i] >= '0' && pattern[i] <= '9') {
      v = v * 10 + (pattern[i] - '0');
      // Testing after each digit keeps v small enough that a long run of digits cannot overflow
      // it.
      if (v > kMaxWidth) FormatError(false, pattern);
      ++i;
    }
    return true;
  };

  while (i < n) {
    size_t pct = pattern.find('%', i);
    if (pct == std::string_view::npos) {
      out.append(pattern.substr(i));
      break;
    }
    out.append(pattern.substr(i, pct - i));
    i = pct + 1;
    if (i >= n) FormatError(false, pattern);
    if (pattern[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    Int64 num = 0;
    bool hasNum = readNumber(num);
    // A leading number is an index or a width, and only the next character tells which. In "%1:5d"
    // the 1 moves argIndex, and clearing hasNum lets 5 be read as the width. Later specifiers go
    // on from there: "%1:s %s" uses arguments 1 and 2, counted from 0.
    if (hasNum && i < n && pattern[i] == ':') {
      if (num < 0 || num > kMaxWidth) FormatError(false, pattern);
      argIndex = size_t(num);
      ++i;
      hasNum = false;
    }
    bool left = false;
    if (!hasNum && i < n && pattern[i] == '-') {
      left = true;
      ++i;
    }
    Int64 width = 0;
    if (hasNum) width = num;
    else readNumber(width);
    if (width < 0) {
      // A negative width from an argument left-justifies.
      left = true;
      // Anything below the limit becomes kMaxWidth + 1, which the check below rejects. This also
      // avoids negating the smallest Int64, which would overflow.
      width = width < -kMaxWidth ? kMaxWidth + 1 : -width;
    }
    Int64 prec = -1;
    if (i < n && pattern[i] == '.') {
      ++i;
      prec = 0;
      // A dot without a number means precision 0. A negative "*" argument counts as no precision,
      // so the defaults of each type apply.
      if (readNumber(prec) && prec < 0) prec = -1;
    }
    if (width > kMaxWidth || prec > kMaxWidth) FormatError(false, pattern);
    if (i >= n) FormatError(false, pattern);
    char type = pattern[i++];
    if (type >= 'a' && type <= 'z') type = char(type - 'a' + 'A');

    // The value is fetched before the type letter is checked, so an unknown letter with no
    // argument left is reported as a missing argument.
    const TVarRec& arg = nextArg();
    const auto& val = arg.Value();
    const Int64* iv = std::get_if<Int64>(&val);
    const double* dv = std::get_if<double>(&val);
    const std::string* sv = std::get_if<std::string>(&val);
    const void* const* pv = std::get_if<const void*>(&val);
    std::string text;
    switch (type) {
      case 'D':
      case 'U':
      case 'X': {
        if (!iv) FormatError(false, pattern);
        if (type == 'D') {
          bool neg = *iv < 0;
          // Negating in unsigned arithmetic gives the right magnitude even for the smallest Int64,
          // which has no positive counterpart.
          UInt64 mag = neg ? 0ULL - UInt64(*iv) : UInt64(*iv);
          text = PadDigits(UnsignedToStr(mag, 10), int(prec));
          // The sign goes on after the zeros, so it does not count towards the precision: -5 with
          // "%.3d" gives "-005".
          if (neg) text.insert(0, 1, '-');
        } else {
          text = PadDigits(UnsignedToStr(AsUnsigned(*iv), type == 'U' ? 10 : 16), int(prec));
        }
        break;
      }
      case 'E':
      case 'F':
      case 'G':
      case 'N':
      case 'M': {
        if (!dv) FormatError(false, pattern);
        // The pattern's precision means significant digits for E and G but decimals for F, N and
        // M, so it is passed in a different parameter: "%.3g" asks for 3 significant digits,
        // "%.3f" for 3 decimals.
        switch (type) {
          case 'E':
            text = floattext::FloatToText(*dv, TFloatFormat::Exponent, prec < 0 ? 15 : int(prec), 3, rs);
            break;
          case 'G':
            text = floattext::FloatToText(*dv, TFloatFormat::General, prec < 0 ? 15 : int(prec), 0, rs);
            break;
          case 'F':
            text = floattext::FloatToText(*dv, TFloatFormat::Fixed, 18, prec < 0 ? 2 : int(prec), rs);
            break;
          case 'N':
            text = floattext::FloatToText(*dv, TFloatFormat::Number, 18, prec < 0 ? 2 : int(prec), rs);
            break;
          default:
            text = floattext::FloatToText(*dv, TFloatFormat::Currency, 18,
                                          prec < 0 ? int(rs.CurrencyDecimals) : int(prec), rs);
            break;
        }
        break;
      }
      case 'S': {
        if (!sv) FormatError(false, pattern);
        text = prec >= 0 && size_t(prec) < sv->size() ? sv->substr(0, size_t(prec)) : *sv;
        break;
      }
      case 'P': {
        if (!pv) FormatError(false, pattern);
        text = PadDigits(UnsignedToStr(UInt64(reinterpret_cast<uintptr_t>(*pv)), 16), 8);
        break;
      }
      default:
        FormatError(false, pattern);
    }
    // Width is a minimum and longer text is kept whole. 42 with "%5d" gets three blanks in front,
    // with "%-5d" three behind.
    if (width > 0 && Int64(text.size()) < width) {
      std::string pad(size_t(width) - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }
  return out;
}

std::string IntToStr(Int64 v) { return std::to_string(v); }

std::string IntToHex(Int64 v, Integer digits) {
  // The cap bounds the padding only. The count is a minimum, so IntToHex(255, 4) gives "00FF" and
  // IntToHex(-1, 4) gives "FFFFFFFF".
  if (digits > 64) digits = 64;
  return PadDigits(UnsignedToStr(AsUnsigned(v), 16), digits);
}

namespace {

// The run-time's integer scan: leading blanks, a sign, decimal digits or "$"/"0x" hex digits,
// nothing after. Hex text may use the full unsigned width and wraps (as "$FFFFFFFF" is -1).
bool ScanInt(std::string_view s, Int64 min, Int64 max, UInt64 hexMax, Int64& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A sign or a hex prefix with no digit after it is not a number, nor is empty or blank text.
  if (i >= s.size()) return false;
  UInt64 v = 0;
  // The limit is a magnitude. For a negative decimal it is one larger than for a positive one, so
  // "-2147483648" is accepted for Integer and "2147483648" is not.
  const UInt64 limit = hex ? hexMax : (neg ? UInt64(0) - UInt64(min) : UInt64(max));
  for (; i < s.size(); ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = unsigned(c - '0');
    else if (hex && c >= 'a' && c <= 'f') d = unsigned(c - 'a' + 10);
    else if (hex && c >= 'A' && c <= 'F') d = unsigned(c - 'A' + 10);
    else return false;
    unsigned base = hex ? 16 : 10;
    // Tests v * base + d against the limit without computing it, as that could overflow. With
    // limit 2147483647 and v = 214748364, a next digit 7 passes and 8 fails.
    if (v > (limit - d) / base) return false;
    v = v * base + d;
  }
  if (hex) {
    // Wrap into the signed range of the target width.
    Int64 r = hexMax == UInt64(std::numeric_limits<Cardinal>::max()) ? Int64(Integer(Cardinal(v)))
                                                                    : Int64(v);
    out = neg ? Int64(UInt64(0) - UInt64(r)) : r;
    // Negating the 32-bit minimum leaves the Integer range, so "-$80000000" is wrapped again and
    // yields -2147483648.
    if (neg && hexMax == UInt64(std::numeric_limits<Cardinal>::max())) out = Int64(Integer(out));
    return true;
  }
  out = neg ? Int64(UInt64(0) - v) : Int64(v);
  return true;
}

[[noreturn]] void NotAnInteger(std::string_view s) {
  throw EConvertError("'" + std::string(s) + "' is not a valid integer value");
}

}  // namespace

// On failure value is left untouched. Passing the Cardinal maximum as hexMax also selects the
// 32-bit wrap in ScanInt.
bool TryStrToInt(std::string_view s, Integer& value) {
  Int64 v = 0;
  if (!ScanInt(s, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max(),
               std::numeric_limits<Cardinal>::max(), v))
    return false;
  value = Integer(v);
  return true;
}

Integer StrToInt(std::string_view s) {
  Integer v = 0;
  if (!TryStrToInt(s, v)) NotAnInteger(s);
  return v;
}

// Hex text wraps at 64 bits here, so "$FFFFFFFF" is 4294967295, whereas StrToInt gives -1.
Int64 StrToInt64(std::string_view s) {
  Int64 v = 0;
  if (!ScanInt(s, std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max(),
               std::numeric_limits<UInt64>::max(), v))
    NotAnInteger(s);
  return v;
}

Integer StrToIntDef(std::string_view s, Integer def) {
  Integer v = 0;
  return TryStrToInt(s, v) ? v : def;
}

// A number is tried first and is true when not zero; the words come second. When neither fits,
// value keeps what it had.
bool TryStrToBool(std::string_view s, bool& value) {
  double f = 0;
  if (TryStrToFloat(s, f, DefaultRegionalSettings())) {
    value = f != 0;
    return true;
  }
  if (CompareText(s, "True") == 0) {
    value = true;
    return true;
  }
  if (CompareText(s, "False") == 0) {
    value = false;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view s) {
  bool v = false;
  if (!TryStrToBool(s, v)) throw EConvertError("'" + std::string(s) + "' is not a valid boolean value");
  return v;
}

std::string BoolToStr(bool value, bool useBoolStrs) {
  if (useBoolStrs) return value ? "True" : "False";
  return value ? "-1" : "0";
}

}  // namespace kx
