#pragma once
// How a paragraph's alignment is written in RTF. RTF names the sides of a right-to-left paragraph
// from where its text begins: "\ql" is its start, shown at the right, and "\qr" its end, shown at
// the left, as other readers show them. A paragraph style's Alignment names the side it is shown
// at, whatever its direction, so in a right-to-left paragraph left and right change places. The
// change is its own inverse: the writer and the reader both call this.
#include "platform/rtl/Types.h"

namespace kx {

inline Byte RtfSideAlignment(Byte alignment, bool rightToLeft) {
  if (!rightToLeft || alignment > 1) return alignment;  // centred and justified have no side
  return Byte(1 - alignment);
}

}  // namespace kx
