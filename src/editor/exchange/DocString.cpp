#include "editor/exchange/DocString.h"

#include "platform/rtl/ZLib.h"

namespace kx {

std::string MakeDocStringBlock(std::string_view pageSetupText, std::string_view nativeStream) {
  // Never a block its reader refuses (the contract would not open again): the store fails, said,
  // and the contract stays as it was stored before.
  const size_t size = 4 + pageSetupText.size() + nativeStream.size();
  if (size > kMaxDocStringBlock)
    throw EDocStringError("文档太大 (" + std::to_string(size >> 20) + " MB), 一份合同最多 " +
                          std::to_string(kMaxDocStringBlock >> 20) + " MB, 不能存入");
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

namespace {
// The page-setup text's length, checked against the block.
size_t PageSetupLength(std::string_view block) {
  if (block.size() < 4) throw EDocStringError("Damaged document string: no length field");
  Cardinal raw = 0;
  for (int i = 0; i < 4; ++i) raw |= Cardinal(Byte(block[size_t(i)])) << (8 * i);
  Integer n = Integer(raw);
  if (n < 0 || size_t(n) > block.size() - 4)
    throw EDocStringError("Damaged document string: bad length field");
  return size_t(n);
}
}  // namespace

TDocStringBlock SplitDocStringBlock(std::string_view block) {
  const size_t n = PageSetupLength(block);
  TDocStringBlock out;
  out.PageSetupText.assign(block.substr(4, n));
  out.NativeStream.assign(block.substr(4 + n));
  return out;
}

TDocStringBlock SplitDocStringBlock(std::string&& block) {
  const size_t n = PageSetupLength(block);
  TDocStringBlock out;
  out.PageSetupText.assign(block, 4, n);
  // The native stream stays where it was inflated: a large document is held once.
  block.erase(0, 4 + n);
  out.NativeStream = std::move(block);
  return out;
}

TDocStringBlock ReadDocString(std::string_view docString, size_t maxSize) {
  return SplitDocStringBlock(InflateDocString(docString, maxSize));
}

}  // namespace kx
