#include "core/Similarity.h"

#include <cstdlib>

#include "platform/controls/Services.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

Integer ValueSimilarity(Integer a, Integer b, Integer weight) {
  if (a == 0) return WrapMul(WrapSub(1, Integer(std::llabs(Int64(b)))), weight);
  double d = (1.0 - double(std::llabs(Int64(a) - Int64(b))) / double(std::llabs(Int64(a)))) * weight;
  return RoundToInt(d);
}

Word CF_RAF = 0;
Word CF_RTF = 0;
Word CF_URL = 0;
Word CF_HURL = 0;

void RegisterKxClipboardFormats() {
  if (CF_RAF) return;
  CF_RAF = RegisterClipboardFormat("RAF");
  CF_RTF = RegisterClipboardFormat("Rich Text Format");
  CF_URL = RegisterClipboardFormat("URL");
  CF_HURL = RegisterClipboardFormat("HURL");
}

}  // namespace kx
