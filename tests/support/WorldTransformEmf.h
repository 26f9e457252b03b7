#pragma once
// Enhanced metafiles written record by record, as Word writes its drawings: shapes under a world
// transform (a scale of 1/16 for their coordinates, set back before the text), turned ones, and
// transforms kept and given back by SaveDC and RestoreDC. The frame is Width x Height pixels at 96
// an inch, the page's units the reference device's pixels.
#include <cstdint>
#include <cstring>
#include <string>

namespace kx::test {

class TEmfRecords {
 public:
  // The world transform's modes (MODIFYWORLDTRANSFORM).
  enum TMode : uint32_t { kIdentity = 1, kLeftMultiply = 2, kRightMultiply = 3, kSet = 4 };

  TEmfRecords(int width, int height) : width_(width), height_(height) {}

  void SetWorld(float m11, float m12, float m21, float m22, float dx, float dy) {
    Record(35, Xform(m11, m12, m21, m22, dx, dy));
  }
  void ModifyWorld(TMode mode, float m11 = 1, float m12 = 0, float m21 = 0, float m22 = 1, float dx = 0, float dy = 0) {
    Record(36, Xform(m11, m12, m21, m22, dx, dy) + U32(mode));
  }
  void SaveDC() { Record(33, std::string()); }
  void RestoreDC(int32_t relative) { Record(34, U32(uint32_t(relative))); }
  // A rectangle filled with Color (0x00BBGGRR) and no outline, in world coordinates.
  void FillRect(uint32_t color, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Select(Brush(color));
    Select(0x80000008u);  // the stock NULL_PEN
    Record(43, U32(uint32_t(left)) + U32(uint32_t(top)) + U32(uint32_t(right)) + U32(uint32_t(bottom)));
  }
  // A line of Width world units in Color from (X1, Y1) to (X2, Y2).
  void Line(uint32_t color, int32_t width, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const uint32_t pen = ++handles_;
    Record(38, U32(pen) + U32(0) + U32(uint32_t(width)) + U32(0) + U32(color));
    Select(pen);
    Record(27, U32(uint32_t(x1)) + U32(uint32_t(y1)));
    Record(54, U32(uint32_t(x2)) + U32(uint32_t(y2)));
  }

  std::string Bytes() const {
    const std::string eof = Rec(14, U32(0) + U32(16) + U32(20));
    std::string header;
    header += U32(1) + U32(88);
    header += U32(0) + U32(0) + U32(uint32_t(width_ - 1)) + U32(uint32_t(height_ - 1));  // bounds
    // The frame in 0.01 mm: 2540 a 96 pixels.
    header += U32(0) + U32(0) + U32(uint32_t(width_ * 2540 / 96)) + U32(uint32_t(height_ * 2540 / 96));
    header += U32(0x464D4520u) + U32(0x10000u);
    header += U32(uint32_t(88 + records_.size() + eof.size())) + U32(count_ + 2);
    header += U16(uint16_t(handles_ + 1)) + U16(0) + U32(0) + U32(0) + U32(0);
    header += U32(960) + U32(960) + U32(254) + U32(254);  // 96 pixels an inch
    return header + records_ + eof;
  }

 private:
  static std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
  static std::string U32(uint32_t v) { return U16(uint16_t(v & 0xFFFF)) + U16(uint16_t(v >> 16)); }
  static std::string F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return U32(bits);
  }
  static std::string Xform(float m11, float m12, float m21, float m22, float dx, float dy) {
    return F32(m11) + F32(m12) + F32(m21) + F32(m22) + F32(dx) + F32(dy);
  }
  static std::string Rec(uint32_t type, const std::string& body) { return U32(type) + U32(uint32_t(8 + body.size())) + body; }
  void Record(uint32_t type, const std::string& body) {
    records_ += Rec(type, body);
    ++count_;
  }
  uint32_t Brush(uint32_t color) {
    const uint32_t brush = ++handles_;
    Record(39, U32(brush) + U32(0) + U32(color) + U32(0));
    return brush;
  }
  void Select(uint32_t handle) { Record(37, U32(handle)); }

  int width_, height_;
  std::string records_;
  uint32_t count_ = 0, handles_ = 0;
};

// Word's drawing of a flow chart in small: each shape under a world transform. Red at (10, 10)
// to (40, 30) under a scale of 1/16; blue at (60, 10) to (90, 30) after the transform is set back
// to the identity; green at (10, 50) to (40, 70) under the scale a SaveDC kept over a change and
// its RestoreDC gave back; yellow at (60, 40) to (90, 55) and fuchsia at (60, 60) to (90, 75),
// each under a scale of 1/16 and a move made by multiplying on the right and on the left; a black
// line at y 45 from x 5 to 45, 2 pixels wide. A frame of 100 x 80 pixels.
inline std::string WordFlowChartEmf() {
  TEmfRecords e(100, 80);
  e.SetWorld(1.0f / 16, 0, 0, 1.0f / 16, 0, 0);
  e.FillRect(0x0000FF, 160, 160, 640, 480);
  e.ModifyWorld(TEmfRecords::kIdentity);
  e.FillRect(0xFF0000, 60, 10, 90, 30);
  e.SetWorld(1.0f / 16, 0, 0, 1.0f / 16, 0, 0);
  e.SaveDC();
  e.ModifyWorld(TEmfRecords::kIdentity);
  e.RestoreDC(-1);
  e.FillRect(0x00FF00, 160, 800, 640, 1120);
  e.Line(0x000000, 32, 80, 720, 720, 720);
  e.ModifyWorld(TEmfRecords::kRightMultiply, 1, 0, 0, 1, 60, 40);
  e.FillRect(0x00FFFF, 0, 0, 480, 240);
  e.SetWorld(1, 0, 0, 1, 60, 60);
  e.ModifyWorld(TEmfRecords::kLeftMultiply, 1.0f / 16, 0, 0, 1.0f / 16, 0, 0);
  e.FillRect(0xFF00FF, 0, 0, 480, 240);
  e.ModifyWorld(TEmfRecords::kIdentity);
  return e.Bytes();
}

// A drawing turned a quarter round its middle by its world transform: a red bar standing where
// the world lays it, from (45, 10) to (55, 70) of a frame of 100 x 80 pixels.
inline std::string TurnedBarEmf() {
  TEmfRecords e(100, 80);
  // x' = -y + 100, y' = x - 10: the world's (20, 45) to (80, 55) lands at (45..55, 10..70).
  e.SetWorld(0, 1, -1, 0, 100, -10);
  e.FillRect(0x0000FF, 20, 45, 80, 55);
  return e.Bytes();
}

}  // namespace kx::test
