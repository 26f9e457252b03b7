#pragma once
// Little-endian fields of metafile records, shared by the metafile player, the EMF recorder and
// the Windows metafile writer.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// An EMF's world transform, which its records SETWORLDTRANSFORM (35) and MODIFYWORLDTRANSFORM
// (36) give (Word draws its shapes under a scale of 1/16 so): world coordinates to page
// coordinates, x' = x M11 + y M21 + Dx and y' = x M12 + y M22 + Dy, before the page's mapping.
struct TWorldTransform {
  double M11 = 1, M12 = 0, M21 = 0, M22 = 1, Dx = 0, Dy = 0;

  bool IsIdentity() const { return M11 == 1 && M12 == 0 && M21 == 0 && M22 == 1 && Dx == 0 && Dy == 0; }
  // Only scaled (in either direction, also mirrored) and moved: no turn and no shear, which
  // keeps a box a box and text on its line.
  bool Axial() const { return M12 == 0 && M21 == 0; }
  void Apply(double x, double y, double& px, double& py) const {
    px = x * M11 + y * M21 + Dx;
    py = x * M12 + y * M22 + Dy;
  }
  // How long a world unit along x or y is on the page.
  double ScaleX() const { return std::hypot(M11, M12); }
  double ScaleY() const { return std::hypot(M21, M22); }
  // The turn of the world's x axis on the page, in tenths of a degree counterclockwise as a
  // font's escapement counts (the page's y axis points down).
  double TurnTenths() const { return std::atan2(-M12, M11) * 1800 / M_PI; }
  // This transform, then B.
  TWorldTransform Then(const TWorldTransform& b) const {
    return {M11 * b.M11 + M12 * b.M21, M11 * b.M12 + M12 * b.M22, M21 * b.M11 + M22 * b.M21,
            M21 * b.M12 + M22 * b.M22, Dx * b.M11 + Dy * b.M21 + b.Dx, Dx * b.M12 + Dy * b.M22 + b.Dy};
  }
};

// A record's transform (six floats at offset 8); false when damaged: a value not finite or beyond
// any drawing, or a transform that folds the plane onto a line (no picture can be drawn with it).
inline bool EmfTransformAt(const Byte* r, size_t len, TWorldTransform& out) {
  if (len < 32) return false;
  double v[6];
  for (int i = 0; i < 6; ++i) {
    const uint32_t bits = U32(r + 8 + 4 * i);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    v[i] = f;
    if (!std::isfinite(v[i]) || std::fabs(v[i]) > 1e9) return false;
  }
  const TWorldTransform w{v[0], v[1], v[2], v[3], v[4], v[5]};
  if (std::fabs(w.M11 * w.M22 - w.M12 * w.M21) < 1e-12) return false;
  out = w;
  return true;
}

// The EMF's world transform records applied to World: set (35); modify (36) to the identity (1),
// by the record's transform before it (2) or after it (3), or set (4). False for any other record.
inline bool ApplyEmfWorldTransform(uint32_t type, const Byte* r, size_t len, TWorldTransform& world) {
  if (type != 35 && type != 36) return false;
  TWorldTransform x;
  if (type == 36 && len >= 36 && U32(r + 32) == 1) {
    world = TWorldTransform();
    return true;
  }
  if (!EmfTransformAt(r, len, x)) return true;
  if (type == 35) {
    world = x;
    return true;
  }
  if (len < 36) return true;
  switch (U32(r + 32)) {
    case 2: world = x.Then(world); break;
    case 3: world = world.Then(x); break;
    case 4: world = x; break;
    default: break;
  }
  return true;
}

// A page position through the page's mapping to the device, unrounded (TMapping.LPtoDP rounds).
inline void MapToDevice(const TMapping& m, double x, double y, double& dx, double& dy) {
  if (m.Mode == MM_TEXT) {
    dx = x - m.WindowOrg.X + m.ViewportOrg.X;
    dy = y - m.WindowOrg.Y + m.ViewportOrg.Y;
    return;
  }
  dx = (x - m.WindowOrg.X) * m.ViewportExt.cx / m.WindowExt.cx + m.ViewportOrg.X;
  dy = (y - m.WindowOrg.Y) * m.ViewportExt.cy / m.WindowExt.cy + m.ViewportOrg.Y;
}

// What an EMF's save record keeps and its restore record gives back: the mapping and the world
// transform.
struct TEmfSaved {
  TMapping Map;
  TWorldTransform World;
};

// The EMF's restore record with the relative index Rel: below 0 it takes -Rel saved states off
// Stack (at most as many as are saved) and gives State the earliest of them. Returns how many
// were taken (0: the record does nothing).
inline size_t PopSavedMappings(std::vector<TEmfSaved>& stack, int32_t rel, TEmfSaved& state) {
  if (rel >= 0 || stack.empty()) return 0;
  const size_t k = std::min<size_t>(size_t(-int64_t(rel)), stack.size());
  state = stack[stack.size() - k];
  stack.resize(stack.size() - k);
  return k;
}

// Whether an EMF turns or shears what it draws (a world transform that is not Axial), which a
// Windows metafile cannot express.
inline bool EmfTurnsItsDrawing(const std::string& emf) {
  if (!IsEmf(emf)) return false;
  const Byte* d = reinterpret_cast<const Byte*>(emf.data());
  const uint32_t hsize = U32(d + 4);
  if (hsize < 88 || hsize > emf.size()) return false;
  bool turns = false;
  TEmfSaved state;
  std::vector<TEmfSaved> saved;
  ForEachEmfRecord(d, emf.size(), hsize, [&](uint32_t type, const Byte* r, size_t len) {
    if (ApplyEmfWorldTransform(type, r, len, state.World)) turns = turns || !state.World.Axial();
    if (type == 33) saved.push_back(state);
    if (type == 34 && len >= 12) PopSavedMappings(saved, S32(r + 8), state);
  });
  return turns;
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
