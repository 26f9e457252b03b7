#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>

namespace kx {

namespace {

constexpr size_t kChunk = 32768;

}  // namespace

std::string ZCompress(std::string_view data, int level) {
  z_stream zs{};
  if (deflateInit(&zs, level) != Z_OK) throw ECompressionError("Compression error");
  std::string out;
  unsigned char buffer[kChunk];
  size_t offset = 0;
  int rc = Z_OK;
  do {
    size_t n = std::min(kChunk, data.size() - offset);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
    zs.avail_in = uInt(n);
    offset += n;
    int flush = offset >= data.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      zs.next_out = buffer;
      zs.avail_out = uInt(kChunk);
      rc = deflate(&zs, flush);
      if (rc == Z_STREAM_ERROR) {
        deflateEnd(&zs);
        throw ECompressionError("Compression error");
      }
      out.append(reinterpret_cast<char*>(buffer), kChunk - zs.avail_out);
    } while (zs.avail_out == 0);
  } while (rc != Z_STREAM_END);
  deflateEnd(&zs);
  return out;
}

std::string ZDecompress(std::string_view data, size_t maxSize) {
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw EDecompressionError("Invalid compressed data");
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = uInt(data.size());
  std::string out;
  unsigned char buffer[kChunk];
  int rc = Z_OK;
  for (;;) {
    zs.next_out = buffer;
    zs.avail_out = uInt(kChunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    size_t got = kChunk - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    if (got > maxSize - std::min(maxSize, out.size())) {
      inflateEnd(&zs);
      throw EDecompressionError("Decompressed data too large");
    }
    // The buffer grows by doubling, but never past the cap: data near the cap holds one block
    // of at most the cap, not twice it.
    if (out.size() + got > out.capacity())
      out.reserve(std::min(maxSize, std::max(out.capacity() * 2, out.size() + got)));
    out.append(reinterpret_cast<char*>(buffer), got);
    if (rc == Z_STREAM_END) break;
    // No progress possible: the input is used up before the stream's end.
    if (got == 0 && (rc == Z_BUF_ERROR || zs.avail_in == 0)) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  bool ok = rc == Z_STREAM_END && zs.avail_in == 0;
  inflateEnd(&zs);
  if (!ok) throw EDecompressionError("Invalid compressed data");
  return out;
}

}  // namespace kx
