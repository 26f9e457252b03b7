#pragma once
// Little-endian fields of metafile records, shared by the metafile player, the EMF recorder and
// the Windows metafile writer.
#include <cstdint>
#include <string>

#include "platform/rtl/Types.h"

namespace kx::mfbytes {

inline uint32_t U16(const Byte* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8); }
inline int32_t S16(const Byte* p) { return int16_t(U16(p)); }
inline uint32_t U32(const Byte* p) { return U16(p) | (U16(p + 2) << 16); }
inline int32_t S32(const Byte* p) { return int32_t(U32(p)); }
inline void Put16(std::string& s, uint32_t v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;

// An EMF: a header record of type 1 with the " EMF" signature.
inline bool IsEmf(const std::string& b) {
  return b.size() >= 88 && U32(reinterpret_cast<const Byte*>(b.data())) == 1 &&
         U32(reinterpret_cast<const Byte*>(b.data()) + 40) == kEmfSignature;
}

}  // namespace kx::mfbytes
