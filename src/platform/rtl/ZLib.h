#pragma once
// zlib streams (RFC 1950: a two-byte header, deflate data, the Adler-32 of the data) made and read
// in memory. The compressor feeds its input in chunks of 32768 bytes into an output buffer of the
// same size; the result is an ordinary zlib stream that any conforming inflater reads.
//
// Decompression treats its input as outside data: the inflated size is capped, a stream that is
// cut, damaged or followed by further bytes is refused, and the inflater never loops on input it
// cannot use.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

KX_DECLARE_EXCEPTION(EZlibError, Exception)
KX_DECLARE_EXCEPTION(ECompressionError, EZlibError)
KX_DECLARE_EXCEPTION(EDecompressionError, EZlibError)
// "Decompressed data too large": the data goes on past the size the reader allows.
KX_DECLARE_EXCEPTION(EDecompressionTooLarge, EDecompressionError)

// The two header bytes of a zlib stream with a 32 KB window, marked with the class of the level
// and strategy (zlib's own), as the library marks its streams.
void ZStreamHeader(int level, int strategy, Byte header[2]);
// The Adler-32 of Data after Adler (1 starts a sum), quick over runs of one byte.
uint32_t ZAdler32(uint32_t adler, const void* data, size_t size);
// The CRC-32 of Data after Crc (0 starts one), as zip archives keep it.
uint32_t ZCrc32(uint32_t crc, const void* data, size_t size);

// Level -1 is the library's default level. Raises ECompressionError when zlib fails.
std::string ZCompress(std::string_view data, int level = -1);

// A compressor that keeps its state and window from stream to stream, for many streams made one
// after another (on one thread at a time): Begin starts a stream that replaces Out's content, Add
// feeds data in pieces of any size, Finish ends the stream; BeginAfter starts one that goes after
// Out's content instead. Out keeps its capacity, so a string reused for stream after stream is
// not allocated again. Strategy is zlib's (0 the default).
class TZCompressor {
 public:
  explicit TZCompressor(int level = -1, int strategy = 0);
  ~TZCompressor();
  TZCompressor(const TZCompressor&) = delete;
  TZCompressor& operator=(const TZCompressor&) = delete;
  void Begin(std::string& out);
  void BeginAfter(std::string& out);
  void Add(const void* data, size_t size);
  void Finish();

 private:
  void Start(std::string& out, size_t used);
  void Run(int flush);
  void Put(const Byte* bytes, size_t size);
  struct TState;
  TState* state_;
  std::string* out_ = nullptr;
  size_t used_ = 0;
};

// The bytes of one complete zlib stream that fills Data exactly. Raises EDecompressionError
// "Invalid compressed data" for data that is no zlib stream, is cut short or has bytes after the
// stream, and EDecompressionTooLarge "Decompressed data too large" when the result would exceed
// MaxSize bytes.
std::string ZDecompress(std::string_view data, size_t maxSize);
// The same for raw deflate data (no zlib header and check), as a zip entry holds it.
std::string ZInflateRaw(std::string_view data, size_t maxSize);
// Raw deflate data inflated piece by piece, for data too large to hold: Source fills Buffer with
// up to Room bytes of the data and answers how many (0 at its end), Sink takes each inflated piece.
// Answers the number of bytes inflated. Raises EDecompressionError as ZInflateRaw does: "Invalid
// compressed data" for data that is no deflate stream, ends before the stream or goes on after it,
// "Decompressed data too large" as soon as the stream would give more than MaxSize bytes (Sink has
// then received at most MaxSize).
UInt64 ZInflateRawPieces(const std::function<size_t(char* buffer, size_t room)>& source,
                         const std::function<void(const char* data, size_t size)>& sink, UInt64 maxSize);

}  // namespace kx
