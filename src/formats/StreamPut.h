#pragma once
// What the RTF and HTML writers write with: a number as text, and bytes put on the stream.
#include <string>

#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"

namespace kx {

inline AnsiString I(Integer n) { return std::to_string(n); }

inline void Put(TStream& s, const AnsiString& text) {
  if (!text.empty()) s.WriteBuffer(text.data(), Integer(text.size()));
}

}  // namespace kx
