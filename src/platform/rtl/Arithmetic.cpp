#include "platform/rtl/Arithmetic.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/rtl/Exceptions.h"

namespace kx {

namespace {

// 2^63 as a double: the first value above the Int64 range.
constexpr double kTwo63 = 9223372036854775808.0;

Int64 SaturateInt64(double x) {
  if (std::isnan(x)) return 0;
  if (x >= kTwo63) return std::numeric_limits<Int64>::max();
  if (x < -kTwo63) return std::numeric_limits<Int64>::min();
  return static_cast<Int64>(x);  // x is integral here, so the cast is exact
}

Integer SaturateInt32(Int64 v) {
  if (v > std::numeric_limits<Integer>::max()) return std::numeric_limits<Integer>::max();
  if (v < std::numeric_limits<Integer>::min()) return std::numeric_limits<Integer>::min();
  return static_cast<Integer>(v);
}

// Nearest integer as a double, halves to even, without relying on the rounding mode.
double RoundHalfEven(double x) {
  if (!std::isfinite(x)) return x;
  double f = std::floor(x);
  double diff = x - f;  // exact for every double
  if (diff > 0.5) return f + 1.0;
  if (diff < 0.5) return f;
  return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

}  // namespace

Int64 Round(double x) { return SaturateInt64(RoundHalfEven(x)); }

Int64 Trunc(double x) { return SaturateInt64(std::isfinite(x) ? std::trunc(x) : x); }

Integer RoundToInt(double x) { return SaturateInt32(Round(x)); }

Integer TruncToInt(double x) { return SaturateInt32(Trunc(x)); }

Integer Div(Integer a, Integer b) {
  if (b == 0) throw EIntError("Division by zero");
  if (b == -1) return WrapSub(0, a);  // INT_MIN div -1 wraps to INT_MIN
  return a / b;
}

Integer Mod(Integer a, Integer b) {
  if (b == 0) throw EIntError("Division by zero");
  if (b == -1) return 0;
  return a % b;
}

Int64 Div64(Int64 a, Int64 b) {
  if (b == 0) throw EIntError("Division by zero");
  if (b == -1) return static_cast<Int64>(0ULL - static_cast<UInt64>(a));
  return a / b;
}

Int64 Mod64(Int64 a, Int64 b) {
  if (b == 0) throw EIntError("Division by zero");
  if (b == -1) return 0;
  return a % b;
}

Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  Int64 p = Int64(a) * Int64(b);  // |p| <= 2^62: no overflow
  Int64 q = p / c;
  Int64 r = p % c;
  // Round half away from zero: the remainder carries the sign of p.
  Int64 absR = r < 0 ? -r : r;
  Int64 absC = c < 0 ? -Int64(c) : Int64(c);
  if (2 * absR >= absC) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > std::numeric_limits<Integer>::max() || q < std::numeric_limits<Integer>::min()) return -1;
  return static_cast<Integer>(q);
}

bool SegmentPartInBox(double x0, double y0, double x1, double y1, double left, double top,
                      double right, double bottom, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  // Each edge's side of the segment's line (Liang-Barsky): P the direction across it, Q the
  // start's distance inside it.
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
    return true;
  };
  return edge(-dx, x0 - left) && edge(dx, right - x0) && edge(-dy, y0 - top) && edge(dy, bottom - y0);
}

// Extended layout: bytes 0..7 the 64-bit significand with an explicit integer bit (bit 63),
// bytes 8..9 the sign (bit 15) and the exponent biased by 16383.
void DoubleToExtended(double v, Byte out[10]) {
  UInt64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  const bool negative = (bits >> 63) != 0;
  const int exp = int((bits >> 52) & 0x7FF);
  UInt64 frac = bits & ((UInt64(1) << 52) - 1);
  UInt64 mant = 0;
  int e = 0;
  if (exp == 0x7FF) {
    // Infinity keeps only the integer bit; a NaN keeps its payload (quiet bit included).
    e = 0x7FFF;
    mant = (UInt64(1) << 63) | (frac << 11);
  } else if (exp == 0) {
    if (frac != 0) {
      // A denormal double is a normal Extended: shift the top set bit into the integer bit.
      int shift = 0;
      while ((frac & (UInt64(1) << 52)) == 0) {
        frac <<= 1;
        ++shift;
      }
      mant = frac << 11;
      e = 1 - 1023 - shift + 16383;
    }
  } else {
    mant = (UInt64(1) << 63) | (frac << 11);
    e = exp - 1023 + 16383;
  }
  for (int i = 0; i < 8; ++i) out[i] = Byte(mant >> (8 * i));
  const Word se = Word((negative ? 0x8000 : 0) | e);
  out[8] = Byte(se & 0xFF);
  out[9] = Byte(se >> 8);
}

double ExtendedToDouble(const Byte in[10]) {
  UInt64 mant = 0;
  for (int i = 7; i >= 0; --i) mant = (mant << 8) | in[i];
  const Word se = Word(in[8] | (in[9] << 8));
  const bool negative = (se & 0x8000) != 0;
  const int e = se & 0x7FFF;
  const UInt64 sign = negative ? (UInt64(1) << 63) : 0;
  auto make = [](UInt64 b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
  };
  const UInt64 intBit = UInt64(1) << 63;
  if (e == 0x7FFF) {
    if ((mant & ~intBit) == 0 && (mant & intBit) != 0) return make(sign | (UInt64(0x7FF) << 52));
    // NaN (and the invalid pseudo forms): a quiet NaN keeping the top payload bits.
    UInt64 payload = (mant >> 11) & ((UInt64(1) << 52) - 1);
    return make(sign | (UInt64(0x7FF) << 52) | (UInt64(1) << 51) | payload);
  }
  if (e != 0 && (mant & intBit) == 0) {
    // An unnormal (or pseudo-zero): the processor rejects it as an invalid operand.
    return make(sign | (UInt64(0x7FF) << 52) | (UInt64(1) << 51));
  }
  if (e == 0) return make(sign);  // zero, and denormals far below the double range
  const int E = e - 16383;        // value = mant * 2^(E - 63)
  if (E > 1023) return make(sign | (UInt64(0x7FF) << 52));
  // Keep 53 bits for a normal result, fewer for a double denormal; round to nearest, ties even.
  int shift = 11;
  UInt64 base = 0;
  if (E >= -1022) {
    base = UInt64(E + 1023 - 1) << 52;  // the integer bit of the kept value adds the last 1
  } else {
    shift = 11 + (-1022 - E);
  }
  if (shift > 65) return make(sign);
  unsigned __int128 m = mant;
  unsigned __int128 q = m >> shift;
  unsigned __int128 rem = m - (q << shift);
  unsigned __int128 half = (unsigned __int128)1 << (shift - 1);
  if (rem > half || (rem == half && (q & 1) != 0)) ++q;
  // For normal results q is in [2^52, 2^53]; adding it to the exponent field carries correctly
  // into the next binade and on to infinity. For denormals q <= 2^52 reaches the smallest normal.
  UInt64 bits = base + UInt64(q);
  if ((bits >> 52) >= 0x7FF) bits = UInt64(0x7FF) << 52;
  return make(sign | bits);
}

double Approx15(double x) {
  if (!std::isfinite(x) || x == 0) return x;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double v = x;
  std::from_chars(buf, r.ptr, v, std::chars_format::scientific);
  return v;
}

}  // namespace kx
