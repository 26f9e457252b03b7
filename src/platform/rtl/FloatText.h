#pragma once
// Float to text in the run-time's forms, shared by FloatToStr, FormatFloat and Format. Every
// form starts from the exact decimal value of the double and rounds it in decimal, halves away
// from zero. Nothing here depends on the process locale.
#include <string>

#include "platform/rtl/RegionalSettings.h"

namespace kx {
namespace floattext {

// The run-time's float formats.
enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

// Text of V in FORMAT: General uses PRECISION significant digits (the exponent form gets at
// least DIGITS exponent digits, no "+"); Exponent uses PRECISION significant digits, "E", a sign
// and at least DIGITS exponent digits; Fixed, Number and Currency use DIGITS decimals (Number
// and Currency group thousands; Currency places the regional currency string). NaN gives "NAN",
// infinities "INF" and "-INF".
std::string FloatToText(double v, TFloatFormat format, int precision, int digits,
                        const TRegionalSettings& rs);

}  // namespace floattext
}  // namespace kx
