#pragma once
// Fields of stored forms read in place from their bytes.
#include <cstddef>
#include <string_view>

#include "platform/rtl/Types.h"

namespace kx {

// The little-endian number of Width bytes (at most 8) at At in Bytes, which the caller has checked
// hold them.
inline UInt64 LittleEndianAt(std::string_view bytes, size_t at, size_t width) {
  UInt64 v = 0;
  for (size_t i = width; i-- > 0;) v = (v << 8) | Byte(bytes[at + i]);
  return v;
}

}  // namespace kx
