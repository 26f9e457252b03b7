#pragma once
// The original run-time's arithmetic, in one place: rounding, truncating division, MulDiv,
// checked float-to-integer conversion and 32-bit wrap-around.
#include "platform/rtl/Types.h"

namespace kx {

// Nearest integer, halves to even (2.5 -> 2, 3.5 -> 4, -2.5 -> -2). NaN gives 0; values outside
// the Int64 range saturate.
Int64 Round(double x);
// Toward zero; NaN gives 0; out-of-range values saturate.
Int64 Trunc(double x);
// Pascal div and mod: truncating division, mod takes the sign of the dividend. A zero divisor
// raises EIntError "Division by zero"; INT_MIN div -1 wraps.
Integer Div(Integer a, Integer b);
Integer Mod(Integer a, Integer b);
Int64 Div64(Int64 a, Int64 b);
Int64 Mod64(Int64 a, Int64 b);
// a*b/c in 64 bits, rounded to nearest with halves away from zero; -1 when c is 0 or the result
// does not fit 32 bits.
Integer MulDiv(Integer a, Integer b, Integer c);
// Float to 32-bit integer: rounds (or truncates) and saturates; NaN gives 0.
Integer RoundToInt(double x);
Integer TruncToInt(double x);
// X to 15 significant digits, the digits its decimal text shows: scaling 2.675 (held as
// 2.67499999...) by 100 gives 267.5, and 0.29 by 100 gives 29, as the typed number means.
// Infinities, NaN and 0 stay as they are.
double Approx15(double x);
// 32-bit wrap-around arithmetic where the original relied on it.
inline Integer WrapAdd(Integer a, Integer b) { return Integer(Cardinal(a) + Cardinal(b)); }
inline Integer WrapSub(Integer a, Integer b) { return Integer(Cardinal(a) - Cardinal(b)); }
inline Integer WrapMul(Integer a, Integer b) { return Integer(Cardinal(a) * Cardinal(b)); }
// Sum that stops at the ends of the 32-bit range instead of overflowing (positions read from
// outside data near the range's ends).
inline Integer SaturatingAdd(Integer a, Integer b) {
  const Int64 sum = Int64(a) + Int64(b);
  return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : Integer(sum);
}

// The part of the segment from (X0, Y0) to (X1, Y1) that lies in the box Left..Right x
// Top..Bottom (edges included), as fractions T0 <= T1 of the way from its start; false when the
// segment misses the box.
bool SegmentPartInBox(double x0, double y0, double x1, double y1, double left, double top,
                      double right, double bottom, double& t0, double& t1);

// 80-bit x87 Extended values as the streams hold them: 10 bytes, little-endian.
void DoubleToExtended(double v, Byte out[10]);
double ExtendedToDouble(const Byte in[10]);

}  // namespace kx
