/*
 * Pins the runtime arithmetic to exact results: rounding, truncation, division, scaling and the
 * conversion between doubles and ten-byte extended values. The first half compares tables of
 * hand-worked numbers, with weight on halves, range limits, NaN and zero divisors. The extended
 * tests go from known byte strings to round trips over many bit patterns, and on x86 they take the
 * processor's own 80-bit format as a second opinion. The round trips compare doubles by their
 * bits, so a lost zero sign or NaN payload counts as a failure.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/Exceptions.h"

using namespace kx;

namespace {

constexpr Int64 kMax64 = std::numeric_limits<Int64>::max();
constexpr Int64 kMin64 = std::numeric_limits<Int64>::min();
constexpr Integer kMax32 = std::numeric_limits<Integer>::max();
constexpr Integer kMin32 = std::numeric_limits<Integer>::min();

// Compares better than ==, which calls 0.0 and -0.0 equal and a NaN unequal to itself. Copying
// with memcpy keeps within the aliasing rules.
UInt64 Bits(double d) {
  UInt64 b;
  std::memcpy(&b, &d, sizeof b);
  return b;
}

// Inverse of Bits; makes values that no plain literal gives, such as a NaN with a chosen payload.
double FromBits(UInt64 b) {
  double d;
  std::memcpy(&d, &b, sizeof d);
  return d;
}

std::string Hex(const Byte* b) {
  std::string s;
  // Room for a space, two digits and the terminating zero.
  char buf[4];
  for (int i = 0; i < 10; ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
    s += buf;
  }
  return s;
}

}  // namespace

// Halves go to the even neighbour. 4503599627370497 is 2^52 + 1: adding 0.5 to it would itself
// round up to 4503599627370498, so this row shows that large whole numbers pass unchanged.
TEST(Arithmetic, RoundHalvesToEvenAndSaturates) {
  struct Case {
    double x;
    Int64 expected;
  } cases[] = {
      {2.5, 2},          {3.5, 4},          {-2.5, -2},           {-3.5, -4},
      {0.5, 0},          {1.5, 2},          {-0.5, 0},            {2.4999999999, 2},
      {2.5000000001, 3}, {-2.6, -3},        {0.49999999999999994, 0},  // floor(x + 0.5) gets 1
      {4503599627370497.0, 4503599627370497}, {1e30, kMax64}, {-1e30, kMin64},
      {std::nan(""), 0}, {INFINITY, kMax64}, {-INFINITY, kMin64},
  };
  for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.expected) << c.x;
}

TEST(Arithmetic, TruncAndCheckedIntegerConversion) {
  EXPECT_EQ(Trunc(2.9), 2);
  EXPECT_EQ(Trunc(-2.9), -2);
  EXPECT_EQ(Trunc(std::nan("")), 0);
  EXPECT_EQ(Trunc(1e300), kMax64);
  EXPECT_EQ(RoundToInt(1e10), kMax32);
  EXPECT_EQ(RoundToInt(-1e10), kMin32);
  // -8 is the even neighbour of -7.5; truncation just drops the fraction and gives -7.
  EXPECT_EQ(RoundToInt(-7.5), -8);
  EXPECT_EQ(TruncToInt(-7.5), -7);
  EXPECT_EQ(TruncToInt(std::nan("")), 0);
}

TEST(Arithmetic, DivModTruncateAndRaiseOnZero) {
  EXPECT_EQ(Div(7, 2), 3);
  EXPECT_EQ(Div(-7, 2), -3);
  // The remainder takes the sign of the dividend: -7 = -3 * 2 - 1, and 7 = -3 * -2 + 1.
  EXPECT_EQ(Mod(-7, 2), -1);
  EXPECT_EQ(Mod(7, -2), 1);
  // The true quotient, 2147483648, is one above kMax32, so it wraps to kMin32 with remainder 0.
  // The plain C++ operators are undefined for these operands and trap on x86.
  EXPECT_EQ(Div(kMin32, -1), kMin32);
  EXPECT_EQ(Mod(kMin32, -1), 0);
  EXPECT_EQ(Div64(kMin64, -1), kMin64);
  EXPECT_EQ(Mod64(-9, 4), -1);
  EXPECT_THROW(Div(1, 0), EIntError);
  EXPECT_THROW(Mod(1, 0), EIntError);
  EXPECT_THROW(Div64(1, 0), EIntError);
  EXPECT_EQ(WrapAdd(kMax32, 1), kMin32);
  // The product is 2^32, whose low 32 bits are all 0.
  EXPECT_EQ(WrapMul(0x10000, 0x10000), 0);
}

// A zero divisor or a quotient outside 32 bits gives -1, which a caller cannot tell from a true
// -1, such as -1 * 1 / 2 = -0.5 rounded away from zero. The product needs 64 bits: 100000 * 100000
// / 7 is 1428571428.57 and gives 1428571429, while the same product over 3 is 3333333333 and does
// not fit.
TEST(Arithmetic, MulDivRoundsHalvesAwayFromZero) {
  struct Case {
    Integer a, b, c, expected;
  } cases[] = {
      {10, 3, 4, 8},     {-10, 3, 4, -8},  {10, -3, 4, -8},     {10, 3, -4, -8},
      {-10, -3, 4, 8},   {-10, 3, -4, 8},  {5, 1, 3, 2},        {1, 1, 3, 0},
      {1, 1, 2, 1},      {-1, 1, 2, -1},   {12, 96, 72, 16},    {9, 96, 72, 12},
      {0, 5, 7, 0},      {1, 1, 0, -1},    {kMax32, 2, 1, -1},  {kMax32, kMax32, kMax32, kMax32},
      {kMin32, 1, 1, kMin32}, {kMin32, -1, 1, -1}, {kMin32, kMin32, kMin32, kMin32},
      {kMax32, 3, 2, -1}, {100000, 100000, 3, -1}, {100000, 100000, 7, 1428571429},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

// Bytes run from low to high: eight of mantissa with an explicit integer bit on top, then 15 bits
// of exponent, biased by 16383, and the sign. 2.25 is 1.125 * 2^1, so the top mantissa byte is 90
// and the exponent 16384, stored as 00 40.
TEST(Arithmetic, ExtendedGoldenBytes) {
  struct Case {
    double v;
    const char* bytes;
  } cases[] = {
      {0.0, "00 00 00 00 00 00 00 00 00 00"},
      {-0.0, "00 00 00 00 00 00 00 00 00 80"},
      {1.0, "00 00 00 00 00 00 00 80 FF 3F"},
      {-1.5, "00 00 00 00 00 00 00 C0 FF BF"},
      {2.25, "00 00 00 00 00 00 00 90 00 40"},
      {1e300, "00 E0 AC 03 40 E4 21 BF E3 43"},
      {INFINITY, "00 00 00 00 00 00 00 80 FF 7F"},
      {-INFINITY, "00 00 00 00 00 00 00 80 FF FF"},
      // The smallest double denormal, 2^-1074, is a normal Extended.
      {5e-324, "00 00 00 00 00 00 00 80 CD 3B"},
  };
  for (const auto& c : cases) {
    Byte b[10];
    DoubleToExtended(c.v, b);
    EXPECT_EQ(Hex(b), c.bytes) << c.v;
    EXPECT_EQ(Bits(ExtendedToDouble(b)), Bits(c.v)) << c.v;
  }
}

TEST(Arithmetic, ExtendedOutOfDoubleRange) {
  Byte b[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0x00, 0x40};  // 2.0
  b[8] = 0xFF;
  b[9] = 0x7B;  // 2^(0x7BFF - 16383) = 2^15360: too large for a double
  EXPECT_EQ(ExtendedToDouble(b), INFINITY);
  b[9] = 0xFB;
  EXPECT_EQ(ExtendedToDouble(b), -INFINITY);
  b[8] = 0x00;
  b[9] = 0x80;  // 2^-16383 with sign: below every double
  double tiny = ExtendedToDouble(b);
  EXPECT_EQ(tiny, 0.0);
  // Underflow keeps the sign, which the comparison with 0.0 cannot show.
  EXPECT_TRUE(std::signbit(tiny));
  Byte denormal[10] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Bits(ExtendedToDouble(denormal)), 0u);
  Byte nan[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0xFF, 0x7F};
  EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
  Byte unnormal[10] = {0, 0, 0, 0, 0, 0, 0, 0x40, 0xFF, 0x3F};  // no integer bit
  EXPECT_TRUE(std::isnan(ExtendedToDouble(unnormal)));
}

TEST(Arithmetic, ExtendedRoundTripsEveryDouble) {
  // A fixed seed gives the same values on each run, so a failure can be repeated.
  std::mt19937_64 rng(20240305);
  std::vector<double> values = {0.0,      -0.0,     1.0,      -1.0,     DBL_MIN,   -DBL_MIN,
                                DBL_MAX,  -DBL_MAX, DBL_TRUE_MIN, -DBL_TRUE_MIN, INFINITY, -INFINITY,
                                FromBits(0x000FFFFFFFFFFFFFull), std::nan(""), FromBits(0x7FF8000000012345ull),
                                FromBits(0xFFF8000000000001ull)};
  for (int i = 0; i < 200000; ++i) values.push_back(FromBits(rng()));
  // The mask clears the eleven exponent bits and keeps sign and fraction; fully random bits would
  // have a zero exponent only about once in 2048.
  for (int i = 0; i < 20000; ++i) values.push_back(FromBits(rng() & 0x800FFFFFFFFFFFFFull));  // denormals
  for (double v : values) {
    UInt64 bits = Bits(v);
    // Bit 51 is the quiet bit. A signalling NaN comes back with it set and the rest of its payload
    // kept.
    const bool signalingNan = std::isnan(v) && (bits & (UInt64(1) << 51)) == 0;
    const UInt64 expectedBits = signalingNan ? bits | (UInt64(1) << 51) : bits;
    Byte b[10];
    DoubleToExtended(v, b);
    ASSERT_EQ(Bits(ExtendedToDouble(b)), expectedBits) << std::hex << bits;
#if defined(__x86_64__) || defined(__i386__)
    // The processor's own 80-bit format as an independent check (it quiets signalling NaNs).
    long double ld = signalingNan ? (long double)FromBits(expectedBits) : (long double)v;
    Byte hw[10];
    // The value takes ten bytes; the rest of a long double is padding, which must stay out of the
    // comparison.
    std::memcpy(hw, &ld, 10);
    if (signalingNan) {
      Byte mine[10];
      DoubleToExtended(FromBits(expectedBits), mine);
      ASSERT_EQ(Hex(mine), Hex(hw)) << std::hex << bits;
    } else {
      ASSERT_EQ(Hex(b), Hex(hw)) << std::hex << bits;
    }
#endif
  }
}

#if defined(__x86_64__) || defined(__i386__)
TEST(Arithmetic, ExtendedDecodeMatchesTheProcessor) {
  std::mt19937_64 rng(7);
  for (int i = 0; i < 300000; ++i) {
    Byte b[10];
    UInt64 mant = rng();
    int e;
    // Doubles reach only a small part of the 32768 exponents, so three rounds in four aim at their
    // range and its edges.
    switch (i % 4) {
      case 0: e = int(rng() % 0x8000); break;                    // anything
      case 1: e = 16383 - 1100 + int(rng() % 2200); break;       // around the double range
      case 2: e = 16383 - 1022 - 70 + int(rng() % 80); break;    // double denormals
      default: e = 16383 + 1000 + int(rng() % 40); break;        // near overflow
    }
    // A normal double drops the lowest 11 of the 64 mantissa bits; 0x400 is exactly half a unit of
    // the last bit kept, so the result must go to even.
    if (i % 8 == 1) mant = (mant & ~UInt64(0x7FF)) | 0x400;  // exact ties
    if (i % 16 == 3) mant |= UInt64(0x7FF) | (~UInt64(0) << 53);  // carries into the exponent
    if (e != 0 && i % 32 != 5) mant |= UInt64(1) << 63;        // mostly valid encodings
    for (int k = 0; k < 8; ++k) b[k] = Byte(mant >> (8 * k));
    int se = e | ((rng() & 1) ? 0x8000 : 0);
    b[8] = Byte(se);
    b[9] = Byte(se >> 8);
    long double ld = 0;
    std::memcpy(&ld, b, 10);
    double hw = double(ld);
    double mine = ExtendedToDouble(b);
    // NaNs need only match as NaNs, whatever their payload; other results must agree to the bit,
    // zero signs included.
    if (std::isnan(hw) || std::isnan(mine)) {
      ASSERT_TRUE(std::isnan(hw) && std::isnan(mine)) << Hex(b);
    } else {
      ASSERT_EQ(Bits(mine), Bits(hw)) << Hex(b);
    }
  }
}
#endif
