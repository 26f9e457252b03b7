#pragma once
// Integer and string types of the original run-time.
//
// Text conventions: the program's own texts (captions, messages, file names) are UTF-8 in a
// std::string. Text held as the original holds it in documents and stored files is either
// `AnsiString` (bytes in code page 936, GBK) or `WideString` (UTF-16 code units). Conversion
// between them goes only through the code-page functions in CodePage.h.
#include <cstdint>
#include <string>

namespace kx {

using Integer = int32_t;
using Cardinal = uint32_t;
using LongInt = int32_t;
using LongWord = uint32_t;
using SmallInt = int16_t;
using ShortInt = int8_t;
using Byte = uint8_t;
using Word = uint16_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Double = double;
using Single = float;
using Extended = long double;
using TDateTime = double;
using WideChar = char16_t;

using AnsiString = std::string;     // code page 936 bytes
using WideString = std::u16string;  // UTF-16 code units
using UTF8String = std::string;     // UTF-8 bytes

struct TPoint {
  Integer X = 0;
  Integer Y = 0;
  friend bool operator==(const TPoint& a, const TPoint& b) { return a.X == b.X && a.Y == b.Y; }
  friend bool operator!=(const TPoint& a, const TPoint& b) { return !(a == b); }
};

struct TRect {
  Integer Left = 0;
  Integer Top = 0;
  Integer Right = 0;
  Integer Bottom = 0;
  Integer Width() const { return Right - Left; }
  Integer Height() const { return Bottom - Top; }
  friend bool operator==(const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  }
  friend bool operator!=(const TRect& a, const TRect& b) { return !(a == b); }
};

struct TSize {
  Integer cx = 0;
  Integer cy = 0;
  friend bool operator==(const TSize& a, const TSize& b) { return a.cx == b.cx && a.cy == b.cy; }
};

inline TPoint Point(Integer x, Integer y) { return TPoint{x, y}; }
inline TRect Rect(Integer l, Integer t, Integer r, Integer b) { return TRect{l, t, r, b}; }
inline TRect Bounds(Integer l, Integer t, Integer w, Integer h) { return TRect{l, t, l + w, t + h}; }

}  // namespace kx
