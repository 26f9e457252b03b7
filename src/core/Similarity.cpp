/*
 * Scores how near two numbers or two colours are, a higher score meaning nearer, and holds the
 * process-wide clipboard format ids.
 */
#include "core/Similarity.h"

#include <cstdlib>

#include "platform/controls/Services.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

Integer ValueSimilarity(Integer a, Integer b, Integer weight) {
  if (a == 0) return WrapMul(WrapSub(1, Integer(std::llabs(Int64(b)))), weight);
  // A is not 0 here, so the division is defined, and Int64 keeps the difference of far-apart
  // values from overflowing. A 10, B 15, Weight 4 gives 2.
  double d = (1.0 - double(std::llabs(Int64(a) - Int64(b))) / double(std::llabs(Int64(a)))) * weight;
  return RoundToInt(d);
}

Integer ColorSimilarity(TColor color1, TColor color2, Integer weight, Integer bonus) {
  if (color1 == clNone && color2 == clNone) return bonus + 3 * weight;
  // Not the lowest score: black against white at Weight 10 gives -30.
  if (color1 == clNone || color2 == clNone) return 0;
  TColor c1 = ColorToRGB(color1), c2 = ColorToRGB(color2);
  Integer score = 0;
  bool bright1 = false, bright2 = false;
  const Byte ch1[3] = {GetRValue(c1), GetGValue(c1), GetBValue(c1)};
  const Byte ch2[3] = {GetRValue(c2), GetGValue(c2), GetBValue(c2)};
  for (int i = 0; i < 3; ++i) {
    // Each channel is divided on its own, so a difference of 100 at Weight 2 takes off nothing.
    score -= Div(std::abs(Integer(ch1[i]) - Integer(ch2[i])) * weight, 255);
    bright1 = bright1 || ch1[i] > 64;
    bright2 = bright2 || ch2[i] > 64;
  }
  if (bright1 == bright2) score += bonus;
  return score;
}

Word CF_RAF = 0;
Word CF_RTF = 0;
Word CF_URL = 0;
Word CF_HURL = 0;

void RegisterKxClipboardFormats() {
  // A nonzero CF_RAF stands for all four being registered.
  if (CF_RAF) return;
  CF_RAF = RegisterClipboardFormat("RAF");
  CF_RTF = RegisterClipboardFormat("Rich Text Format");
  CF_URL = RegisterClipboardFormat("URL");
  CF_HURL = RegisterClipboardFormat("HURL");
}

}  // namespace kx
