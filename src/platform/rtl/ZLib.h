#pragma once
// zlib streams (RFC 1950: a two-byte header, deflate data, the Adler-32 of the data) made and read
// in memory. The compressor feeds its input in chunks of 32768 bytes into an output buffer of the
// same size; the result is an ordinary zlib stream that any conforming inflater reads.
//
// Decompression treats its input as outside data: the inflated size is capped, a stream that is
// cut, damaged or followed by further bytes is refused, and the inflater never loops on input it
// cannot use.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"

namespace kx {

KX_DECLARE_EXCEPTION(EZlibError, Exception)
KX_DECLARE_EXCEPTION(ECompressionError, EZlibError)
KX_DECLARE_EXCEPTION(EDecompressionError, EZlibError)

// Level -1 is the library's default level. Raises ECompressionError when zlib fails.
std::string ZCompress(std::string_view data, int level = -1);

// The bytes of one complete zlib stream that fills Data exactly. Raises EDecompressionError
// "Invalid compressed data" for data that is no zlib stream, is cut short or has bytes after the
// stream, and "Decompressed data too large" when the result would exceed MaxSize bytes.
std::string ZDecompress(std::string_view data, size_t maxSize);

}  // namespace kx
