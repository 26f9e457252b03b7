#pragma once
// Little-endian fields of metafile records, shared by the metafile player, the EMF recorder and
// the Windows metafile writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"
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

// The code page of a Windows metafile font's character set, in which its text records hold their
// bytes (the symbol set, whose bytes are glyph numbers, is read apart). The default and OEM sets
// are the system's own page.
inline Integer CharsetCodePage(Byte charset) {
  switch (charset) {
    case ANSI_CHARSET: return CP_LATIN1;
    case MAC_CHARSET: return 10000;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case CHINESEBIG5_CHARSET: return CP_BIG5;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    default: return CP_ACP;
  }
}

constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint32_t kEmfSignature = 0x464D4520u;

// An EMF: a header record of type 1 with the " EMF" signature.
inline bool IsEmf(const std::string& b) {
  return b.size() >= 88 && U32(reinterpret_cast<const Byte*>(b.data())) == 1 &&
         U32(reinterpret_cast<const Byte*>(b.data()) + 40) == kEmfSignature;
}

// The EMF's frame (its header's 0.01 mm rectangle) in reference device pixels: left, top, width,
// height; the bounds (device units) stand in when the frame is empty. Never 0 wide or high.
inline void EmfFrame(const Byte* d, double frame[4]) {
  double devW = S32(d + 72), devH = S32(d + 76), mmW = S32(d + 80), mmH = S32(d + 84);
  if (devW <= 0 || devH <= 0 || mmW <= 0 || mmH <= 0) { devW = 96; devH = 96; mmW = 25.4; mmH = 25.4; }
  double fl = S32(d + 24), ft = S32(d + 28), fr = S32(d + 32), fb = S32(d + 36);
  frame[0] = fl * devW / (mmW * 100);
  frame[1] = ft * devH / (mmH * 100);
  frame[2] = (fr - fl) * devW / (mmW * 100);
  frame[3] = (fb - ft) * devH / (mmH * 100);
  if (std::fabs(frame[2]) < 1e-6 || std::fabs(frame[3]) < 1e-6) {
    frame[0] = S32(d + 8);
    frame[1] = S32(d + 12);
    frame[2] = double(S32(d + 16)) - S32(d + 8) + 1;
    frame[3] = double(S32(d + 20)) - S32(d + 12) + 1;
  }
  if (std::fabs(frame[2]) < 1e-6) frame[2] = 1;
  if (std::fabs(frame[3]) < 1e-6) frame[3] = 1;
}

// Calls Fn(type, record, size) for each EMF record from offset P up to the end record; a record
// whose size is damaged (too small, unaligned, past the data) ends the walk.
template <class Fn>
void ForEachEmfRecord(const Byte* d, size_t n, size_t p, Fn fn) {
  while (p + 8 <= n) {
    uint32_t type = U32(d + p), size = U32(d + p + 4);
    if (size < 8 || (size & 3) || size > n - p) break;
    if (type == 14) break;
    fn(type, d + p, size_t(size));
    p += size;
  }
}

// The figures of a poly-polyline or poly-polygon record (types 7, 8 and the 16-bit 90, 91): each
// figure's offset in the record and its point count; false when the counts do not fit the record.
struct TEmfFigure {
  size_t Offset, Count;
};
inline bool EmfPolyFigures(uint32_t type, const Byte* r, size_t len, std::vector<TEmfFigure>& out) {
  out.clear();
  if (len < 32) return false;
  size_t polys = U32(r + 24), total = U32(r + 28), ps = type >= 90 ? 4 : 8;
  if (polys > (len - 32) / 4 || total > (len - 32 - polys * 4) / ps) return false;
  size_t sum = 0;
  for (size_t i = 0; i < polys; ++i) sum += U32(r + 32 + 4 * i);
  if (sum > total) return false;
  size_t at = 32 + polys * 4;
  for (size_t i = 0; i < polys; ++i) {
    size_t cnt = U32(r + 32 + 4 * i);
    out.push_back({at, cnt});
    at += cnt * ps;
  }
  return true;
}

// The EMF's restore record with the relative index Rel: below 0 it takes -Rel saved mappings off
// Stack (at most as many as are saved) and gives Map the earliest of them. Returns how many were
// taken (0: the record does nothing).
inline size_t PopSavedMappings(std::vector<TMapping>& stack, int32_t rel, TMapping& map) {
  if (rel >= 0 || stack.empty()) return 0;
  const size_t k = std::min<size_t>(size_t(-int64_t(rel)), stack.size());
  map = stack[stack.size() - k];
  stack.resize(stack.size() - k);
  return k;
}

// The EMF's mapping records (window and viewport origin and extent, mapping mode) applied to
// Map; false for any other record.
inline bool ApplyEmfMapping(uint32_t type, const Byte* r, size_t len, TMapping& map) {
  switch (type) {
    case 9: if (len >= 16 && S32(r + 8) && S32(r + 12)) map.WindowExt = TSize{S32(r + 8), S32(r + 12)}; return true;
    case 10: if (len >= 16) map.WindowOrg = TPoint{S32(r + 8), S32(r + 12)}; return true;
    case 11: if (len >= 16 && S32(r + 8) && S32(r + 12)) map.ViewportExt = TSize{S32(r + 8), S32(r + 12)}; return true;
    case 12: if (len >= 16) map.ViewportOrg = TPoint{S32(r + 8), S32(r + 12)}; return true;
    case 17:
      if (len >= 12) {
        map.Mode = U32(r + 8) == MM_ANISOTROPIC || U32(r + 8) == MM_ISOTROPIC ? MM_ANISOTROPIC : MM_TEXT;
        if (map.Mode == MM_TEXT) map.WindowExt = map.ViewportExt = TSize{1, 1};
      }
      return true;
    default:
      return false;
  }
}

}  // namespace kx::mfbytes
