#pragma once
// The editor document string: the stored form of a contract's content (in the template library)
// and of the editor's document file. It is one zlib stream (level -1, nothing before or after it)
// of the block
//   Int32 N (little-endian), N bytes of page-setup text (GBK), the native document stream
// with the native stream running to the end of the block.
//
// A document string comes from outside: reading it caps the inflated size, checks N against the
// bytes that follow, and reports every damage as EDocStringError before anything is applied.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

KX_DECLARE_EXCEPTION(EDocStringError, Exception)

// The largest inflated block a document string may hold.
constexpr size_t kMaxDocStringBlock = size_t(256) << 20;

struct TDocStringBlock {
  AnsiString PageSetupText;
  std::string NativeStream;
};

// The uncompressed block and its compressed document string. Raises EDocStringError ("文档太大")
// for a block larger than kMaxDocStringBlock, which no reader takes.
std::string MakeDocStringBlock(std::string_view pageSetupText, std::string_view nativeStream);
std::string MakeDocString(std::string_view pageSetupText, std::string_view nativeStream);

// Inflates a document string and splits its block. Raises EDocStringError "Damaged document
// string: ..." when the string does not inflate (empty, cut, damaged, trailing bytes), inflates
// beyond MaxSize, or its length field is negative or longer than the bytes after it.
std::string InflateDocString(std::string_view docString, size_t maxSize = kMaxDocStringBlock);
TDocStringBlock SplitDocStringBlock(std::string_view block);
// The same, the native stream taking over the block's memory.
TDocStringBlock SplitDocStringBlock(std::string&& block);
TDocStringBlock ReadDocString(std::string_view docString, size_t maxSize = kMaxDocStringBlock);

}  // namespace kx
