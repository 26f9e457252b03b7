#include "editor/exchange/DocString.h"

#include "platform/rtl/ZLib.h"

namespace kx {

std::string MakeDocStringBlock(std::string_view pageSetupText, std::string_view nativeStream) {
  std::string block;
  block.reserve(4 + pageSetupText.size() + nativeStream.size());
  Cardinal n = Cardinal(pageSetupText.size());
  for (int i = 0; i < 4; ++i) block += char((n >> (8 * i)) & 0xFF);
  block.append(pageSetupText);
  block.append(nativeStream);
  return block;
}

std::string MakeDocString(std::string_view pageSetupText, std::string_view nativeStream) {
  return ZCompress(MakeDocStringBlock(pageSetupText, nativeStream), -1);
}

std::string InflateDocString(std::string_view docString, size_t maxSize) {
  try {
    return ZDecompress(docString, maxSize);
  } catch (const EZlibError& e) {
    throw EDocStringError("Damaged document string: " + e.Message);
  }
}

TDocStringBlock SplitDocStringBlock(std::string_view block) {
  if (block.size() < 4) throw EDocStringError("Damaged document string: no length field");
  Cardinal raw = 0;
  for (int i = 0; i < 4; ++i) raw |= Cardinal(Byte(block[size_t(i)])) << (8 * i);
  Integer n = Integer(raw);
  if (n < 0 || size_t(n) > block.size() - 4)
    throw EDocStringError("Damaged document string: bad length field");
  TDocStringBlock out;
  out.PageSetupText.assign(block.substr(4, size_t(n)));
  out.NativeStream.assign(block.substr(4 + size_t(n)));
  return out;
}

TDocStringBlock ReadDocString(std::string_view docString, size_t maxSize) {
  return SplitDocStringBlock(InflateDocString(docString, maxSize));
}

}  // namespace kx
