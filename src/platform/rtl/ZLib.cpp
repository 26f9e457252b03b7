#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace kx {

namespace {

constexpr size_t kChunk = 32768;

constexpr uint32_t kAdlerBase = 65521;

// The Adler-32 of Data after Adler: the library's sum, or on SSE2 sixteen bytes a step (a few
// times quicker on page images): over a block of n bytes, A grows by their
// sum and B by n times A plus each byte times its distance from the block's end.
uint32_t AdlerSum(uint32_t adler, const Byte* data, size_t size) {
#ifdef __SSE2__
  // Blocks small enough that no 32-bit lane overflows.
  constexpr size_t kBlock = 5536;
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const __m128i zero = _mm_setzero_si128();
  const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
  const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
  while (size >= 16) {
    const size_t n = std::min(size, kBlock) & ~size_t(15);
    __m128i sums = zero;      // the bytes' sum, in two lanes
    __m128i prefixes = zero;  // the sums of the chunks before each chunk, added up
    __m128i weighted = zero;  // each byte times its distance from its chunk's end
    for (size_t i = 0; i < n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
      prefixes = _mm_add_epi32(prefixes, sums);
      sums = _mm_add_epi32(sums, _mm_sad_epu8(v, zero));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weightsLow));
      weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weightsHigh));
    }
    alignas(16) uint32_t s[4], p[4], w[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(s), sums);
    _mm_store_si128(reinterpret_cast<__m128i*>(p), prefixes);
    _mm_store_si128(reinterpret_cast<__m128i*>(w), weighted);
    const uint64_t sum = uint64_t(s[0]) + s[2];
    const uint64_t prefix = uint64_t(p[0]) + p[2];
    b = (b + n * a + 16 * prefix + uint64_t(w[0]) + w[1] + w[2] + w[3]) % kAdlerBase;
    a = (a + sum) % kAdlerBase;
    data += n;
    size -= n;
  }
  adler = uint32_t(b << 16 | a);
#endif
  return size ? uint32_t(adler32(uLong(adler), data, uInt(size))) : adler;
}

}  // namespace

// The stream is deflated raw; its header and Adler-32 are written here, as the library would
// write them, so that the sum is our quicker one.
struct TZCompressor::TState {
  z_stream Zs{};
  Byte Header[2] = {};
  uint32_t Adler = 1;
};

void ZStreamHeader(int level, int strategy, Byte header[2]) {
  // Deflate with a 32 KB window, and the level's class (a hint for readers).
  const int lvl = level == Z_DEFAULT_COMPRESSION ? 6 : level;
  const unsigned levelFlags = strategy >= Z_HUFFMAN_ONLY || lvl < 2 ? 0 : lvl < 6 ? 1 : lvl == 6 ? 2 : 3;
  unsigned value = (Z_DEFLATED + ((15 - 8) << 4)) << 8 | levelFlags << 6;
  value += 31 - value % 31;
  header[0] = Byte(value >> 8);
  header[1] = Byte(value);
}

uint32_t ZAdler32(uint32_t adler, const void* data, size_t size) {
  return AdlerSum(adler, static_cast<const Byte*>(data), size);
}

TZCompressor::TZCompressor(int level, int strategy) : state_(new TState) {
  ZStreamHeader(level, strategy, state_->Header);
  if (deflateInit2(&state_->Zs, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) {
    delete state_;
    throw ECompressionError("Compression error");
  }
}

TZCompressor::~TZCompressor() {
  deflateEnd(&state_->Zs);
  delete state_;
}

void TZCompressor::Begin(std::string& out) { Start(out, 0); }

void TZCompressor::BeginAfter(std::string& out) { Start(out, out.size()); }

// Out's bytes from Used on are room for the stream.
void TZCompressor::Start(std::string& out, size_t used) {
  if (deflateReset(&state_->Zs) != Z_OK) throw ECompressionError("Compression error");
  out_ = &out;
  used_ = used;
  Put(state_->Header, 2);
  state_->Adler = 1;
}

void TZCompressor::Put(const Byte* bytes, size_t size) {
  std::string& out = *out_;
  if (out.size() - used_ < size) out.resize(used_ + size);
  std::memcpy(out.data() + used_, bytes, size);
  used_ += size;
}

// Deflates what is pending into Out's spare room, growing Out while zlib fills it.
void TZCompressor::Run(int flush) {
  z_stream& zs = state_->Zs;
  std::string& out = *out_;
  for (;;) {
    // Room for zlib: a string's growing bytes are zeroed first, so within its capacity only one
    // step more (streams made one after another in one string stay cheap), beyond it doubling.
    // A step is a chunk, or less when the input at hand deflates to less: a small stream does
    // not zero (or, beyond the small-block sizes, map) a buffer many times its size.
    const size_t step = std::clamp<size_t>(deflateBound(&zs, zs.avail_in), 256, kChunk);
    if (out.size() - used_ < step)
      out.resize(used_ + step <= out.capacity() ? used_ + step : std::max(out.size() * 2, used_ + step));
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used_);
    zs.avail_out = uInt(std::min<size_t>(out.size() - used_, 1u << 30));
    const uInt room = zs.avail_out;
    const int rc = deflate(&zs, flush);
    used_ += room - zs.avail_out;
    if (rc == Z_STREAM_ERROR) throw ECompressionError("Compression error");
    if (rc == Z_STREAM_END) return;
    // All input taken and room to spare: nothing more to do until the next piece.
    if (flush == Z_NO_FLUSH && zs.avail_in == 0 && zs.avail_out != 0) return;
  }
}

void TZCompressor::Add(const void* data, size_t size) {
  if (!out_) throw ECompressionError("Compression error");
  z_stream& zs = state_->Zs;
  const Bytef* at = static_cast<const Bytef*>(data);
  while (size > 0) {
    const size_t n = std::min<size_t>(size, 1u << 30);
    state_->Adler = AdlerSum(state_->Adler, at, n);
    zs.next_in = const_cast<Bytef*>(at);
    zs.avail_in = uInt(n);
    Run(Z_NO_FLUSH);
    at += n;
    size -= n;
  }
}

void TZCompressor::Finish() {
  if (!out_) throw ECompressionError("Compression error");
  state_->Zs.next_in = nullptr;
  state_->Zs.avail_in = 0;
  Run(Z_FINISH);
  const uint32_t sum = state_->Adler;
  const Byte trailer[4] = {Byte(sum >> 24), Byte(sum >> 16), Byte(sum >> 8), Byte(sum)};
  Put(trailer, 4);
  out_->resize(used_);
  out_ = nullptr;
}

std::string ZCompress(std::string_view data, int level) {
  // One compressor a thread and level: its state (a few hundred KB, zeroed in part) is made once,
  // not for every stream.
  thread_local std::unique_ptr<TZCompressor> kept[11];
  std::unique_ptr<TZCompressor> own;
  const bool known = level >= -1 && level <= 9;
  std::unique_ptr<TZCompressor>& slot = known ? kept[level + 1] : own;
  if (!slot) slot = std::make_unique<TZCompressor>(level);
  TZCompressor& z = *slot;
  std::string out;
  z.Begin(out);
  z.Add(data.data(), data.size());
  z.Finish();
  return out;
}

namespace {

// Inflates Data with Zs (reset for this stream) into a string of at most MaxSize bytes.
std::string InflateAll(z_stream& zs, std::string_view data, size_t maxSize) {
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = uInt(data.size());
  // The stream inflates straight into the string, which grows by doubling from a few times the
  // input, never past the cap but for one byte that tells a stream going on past it.
  const size_t limit = maxSize == SIZE_MAX ? maxSize : maxSize + 1;
  std::string out;
  size_t used = 0;
  int rc = Z_OK;
  for (;;) {
    if (used == out.size()) {
      if (used == limit) break;
      const size_t first = std::clamp<size_t>(data.size() * 4, 256, kChunk);
      out.resize(std::min(limit, used == 0 ? first : std::max(used * 2, used + kChunk)));
    }
    const size_t room = std::min<size_t>(out.size() - used, 1u << 30);
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + used);
    zs.avail_out = uInt(room);
    rc = inflate(&zs, Z_NO_FLUSH);
    const size_t got = room - zs.avail_out;
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    used += got;
    if (used > maxSize) throw EDecompressionTooLarge("Decompressed data too large");
    if (rc == Z_STREAM_END) break;
    // No progress possible: the input is used up before the stream's end.
    if (got == 0 && (rc == Z_BUF_ERROR || zs.avail_in == 0)) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  if (rc != Z_STREAM_END || zs.avail_in != 0) throw EDecompressionError("Invalid compressed data");
  out.resize(used);
  return out;
}

// One inflater a thread and kind (zlib stream or raw deflate data), reset for each stream: its
// state is not made and zeroed every time.
struct TInflater {
  explicit TInflater(int windowBits) : Bits(windowBits) { Ready = inflateInit2(&Zs, Bits) == Z_OK; }
  ~TInflater() {
    if (Ready) inflateEnd(&Zs);
  }
  z_stream& Reset() {
    if (!Ready) Ready = inflateInit2(&Zs, Bits) == Z_OK;
    if (!Ready || inflateReset(&Zs) != Z_OK) throw EDecompressionError("Invalid compressed data");
    return Zs;
  }
  z_stream Zs{};
  int Bits;
  bool Ready = false;
};

}  // namespace

uint32_t ZCrc32(uint32_t crc, const void* data, size_t size) {
  const Bytef* bytes = static_cast<const Bytef*>(data);
  for (size_t done = 0; done < size;) {
    const uInt step = uInt(std::min<size_t>(size - done, 1u << 30));
    crc = uint32_t(crc32(crc, bytes + done, step));
    done += step;
  }
  return crc;
}

std::string ZDecompress(std::string_view data, size_t maxSize) {
  thread_local TInflater inflater(MAX_WBITS);
  return InflateAll(inflater.Reset(), data, maxSize);
}

std::string ZInflateRaw(std::string_view data, size_t maxSize) {
  thread_local TInflater inflater(-MAX_WBITS);
  return InflateAll(inflater.Reset(), data, maxSize);
}

UInt64 ZInflateRawPieces(const std::function<size_t(char* buffer, size_t room)>& source,
                         const std::function<void(const char* data, size_t size)>& sink, UInt64 maxSize) {
  // An inflater of its own (a sink may inflate another stream meanwhile) and two chunk buffers:
  // what the data holds is never held whole.
  TInflater inflater(-MAX_WBITS);
  z_stream& zs = inflater.Reset();
  std::unique_ptr<char[]> in(new char[kChunk]), out(new char[kChunk]);
  UInt64 total = 0;
  bool sourceEnded = false;
  int rc = Z_OK;
  for (;;) {
    if (zs.avail_in == 0 && !sourceEnded) {
      const size_t got = std::min(source(in.get(), kChunk), kChunk);
      sourceEnded = got == 0;
      zs.next_in = reinterpret_cast<Bytef*>(in.get());
      zs.avail_in = uInt(got);
    }
    zs.next_out = reinterpret_cast<Bytef*>(out.get());
    zs.avail_out = uInt(kChunk);
    rc = inflate(&zs, Z_NO_FLUSH);
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) break;
    const size_t got = kChunk - zs.avail_out;
    if (got > maxSize - total) {
      sink(out.get(), size_t(maxSize - total));
      throw EDecompressionTooLarge("Decompressed data too large");
    }
    total += got;
    if (got) sink(out.get(), got);
    if (rc == Z_STREAM_END) break;
    // No progress possible: the data ended before the stream did.
    if (got == 0 && zs.avail_in == 0 && sourceEnded) {
      rc = Z_DATA_ERROR;
      break;
    }
  }
  // Bytes after the stream's end, in the buffer or still at the source, are refused.
  if (rc != Z_STREAM_END || zs.avail_in != 0 || (!sourceEnded && source(in.get(), 1) != 0))
    throw EDecompressionError("Invalid compressed data");
  return total;
}

}  // namespace kx
