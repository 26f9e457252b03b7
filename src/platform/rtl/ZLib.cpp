#include "platform/rtl/ZLib.h"

#include <zlib.h>

#include <algorithm>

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
    // chunk more (streams made one after another in one string stay cheap), beyond it doubling.
    if (out.size() - used_ < kChunk)
      out.resize(used_ + kChunk <= out.capacity() ? used_ + kChunk
                                                  : std::max(out.size() * 2, used_ + 4 * kChunk));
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
  TZCompressor z(level);
  std::string out;
  z.Begin(out);
  z.Add(data.data(), data.size());
  z.Finish();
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
