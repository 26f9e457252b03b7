#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace kx {

namespace {

constexpr size_t kChunk = 32768;

constexpr uint32_t kAdlerBase = 65521;

// The Adler-32 of Data after Adler. Page images are mostly runs of one byte (white paper): a block
// of 64 equal bytes is summed in closed form, the other bytes by the library.
uint32_t AdlerOf(uint32_t adler, const Byte* data, size_t size) {
  constexpr size_t kBlock = 64;
  uint64_t a = adler & 0xFFFF, b = adler >> 16;
  const Byte* pending = data;  // the bytes not yet summed start here
  const Byte* at = data;
  const Byte* end = data + size;
  auto flush = [&](const Byte* to) {
    if (to == pending) return;
    const uLong sum = adler32(uLong(b << 16 | a), pending, uInt(to - pending));
    a = sum & 0xFFFF;
    b = sum >> 16;
    pending = to;
  };
  while (size_t(end - at) >= kBlock) {
    uint64_t words[kBlock / 8];
    std::memcpy(words, at, kBlock);
    const uint64_t v = uint64_t(at[0]) * 0x0101010101010101ull;
    uint64_t diff = 0;
    for (uint64_t w : words) diff |= w ^ v;
    if (diff != 0) {
      at += kBlock;
      if (size_t(at - pending) >= (size_t(1) << 30)) flush(at);
      continue;
    }
    // A run of blocks of the byte: n bytes of value c add n c to A and n A + c n (n + 1) / 2 to B.
    flush(at);
    const Byte c = at[0];
    const Byte* run = at + kBlock;
    while (size_t(end - run) >= kBlock) {
      std::memcpy(words, run, kBlock);
      diff = 0;
      for (uint64_t w : words) diff |= w ^ v;
      if (diff != 0) break;
      run += kBlock;
    }
    const uint64_t n = uint64_t(run - at);
    const uint64_t nMod = n % kAdlerBase;
    const uint64_t tri = (n % 2 == 0 ? (n / 2) % kAdlerBase * ((n + 1) % kAdlerBase)
                                     : (n % kAdlerBase) * (((n + 1) / 2) % kAdlerBase)) % kAdlerBase;
    b = (b + nMod * a + c * tri) % kAdlerBase;
    a = (a + nMod * c) % kAdlerBase;
    at = run;
    pending = run;
  }
  flush(end);
  return uint32_t(b << 16 | a);
}

}  // namespace

// The stream is deflated raw; its header and Adler-32 are written here, as the library would
// write them, so that the sum can take the quick way over runs of one byte.
struct TZCompressor::TState {
  z_stream Zs{};
  Byte Header[2] = {};
  uint32_t Adler = 1;
};

TZCompressor::TZCompressor(int level, int strategy) : state_(new TState) {
  // The header: deflate with a 32 KB window, and the level's class (a hint for readers).
  const int lvl = level == Z_DEFAULT_COMPRESSION ? 6 : level;
  const unsigned levelFlags = strategy >= Z_HUFFMAN_ONLY || lvl < 2 ? 0 : lvl < 6 ? 1 : lvl == 6 ? 2 : 3;
  unsigned header = (Z_DEFLATED + ((15 - 8) << 4)) << 8 | levelFlags << 6;
  header += 31 - header % 31;
  state_->Header[0] = Byte(header >> 8);
  state_->Header[1] = Byte(header);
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
    state_->Adler = AdlerOf(state_->Adler, at, n);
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

std::string ZDecompress(std::string_view data, size_t maxSize) {
  // One inflater a thread, reset for each stream: its state is not made and zeroed every time.
  struct TInflater {
    z_stream Zs{};
    bool Ready = inflateInit(&Zs) == Z_OK;
    ~TInflater() {
      if (Ready) inflateEnd(&Zs);
    }
  };
  thread_local TInflater inflater;
  if (!inflater.Ready) inflater.Ready = inflateInit(&inflater.Zs) == Z_OK;
  if (!inflater.Ready || inflateReset(&inflater.Zs) != Z_OK) throw EDecompressionError("Invalid compressed data");
  z_stream& zs = inflater.Zs;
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
    if (used > maxSize) throw EDecompressionError("Decompressed data too large");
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

}  // namespace kx
