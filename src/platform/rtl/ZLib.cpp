#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace kx {

namespace {

constexpr size_t kChunk = 32768;

}  // namespace

struct TZCompressor::TState {
  z_stream Zs{};
};

TZCompressor::TZCompressor(int level, int strategy) : state_(new TState) {
  if (deflateInit2(&state_->Zs, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) {
    delete state_;
    throw ECompressionError("Compression error");
  }
}

TZCompressor::~TZCompressor() {
  deflateEnd(&state_->Zs);
  delete state_;
}

void TZCompressor::Begin(std::string& out) {
  BeginAfter(out);
  used_ = 0;
}

void TZCompressor::BeginAfter(std::string& out) {
  if (deflateReset(&state_->Zs) != Z_OK) throw ECompressionError("Compression error");
  out_ = &out;
  used_ = out.size();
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
