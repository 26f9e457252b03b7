// zlib streams: a compressor kept from stream to stream gives the streams that fresh ones give.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include <zlib.h>

#include "platform/rtl/ZLib.h"

using namespace kx;

TEST(ZLib, ACompressorReusedForManyStreamsGivesWhatFreshOnesGive) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "clause " + std::to_string(i * 7919 % 1000) + " ";
  const std::string inputs[] = {text, "", std::string(300000, '\xFF'), "a", text.substr(0, 777)};
  TZCompressor z(1);
  std::string out = "left from before";
  for (const std::string& in : inputs) {
    z.Begin(out);
    // Fed in uneven pieces.
    for (size_t at = 0; at < in.size(); at += 1000 + at % 3)
      z.Add(in.data() + at, std::min<size_t>(1000 + at % 3, in.size() - at));
    z.Finish();
    EXPECT_EQ(out, ZCompress(in, 1)) << in.size();
    EXPECT_EQ(ZDecompress(out, in.size()), in);
  }
}

// Streams made one after another into one string: each starts where the one before ended and
// is the stream a fresh compressor gives; what was there before stays.
TEST(ZLib, StreamsAppendedToOneStringAreEachWhole) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "row " + std::to_string(i * 31 % 977) + " ";
  const std::string inputs[] = {"a", text, "", std::string(100000, '\x7F'), text.substr(0, 40)};
  TZCompressor z(2);
  std::string out = "head";
  z.Begin(out);
  z.Add(text.data(), text.size());
  z.Finish();
  const std::string first = out;
  size_t at = out.size();
  for (const std::string& in : inputs) {
    z.BeginAfter(out);
    z.Add(in.data(), in.size());
    z.Finish();
    const std::string stream = out.substr(at);
    EXPECT_EQ(stream, ZCompress(in, 2)) << in.size();
    EXPECT_EQ(ZDecompress(stream, in.size()), in);
    at = out.size();
  }
  EXPECT_EQ(out.substr(0, first.size()), first);
}

// One decompressor serves stream after stream: a stream that failed halfway (too large, cut
// short, bytes after its end) leaves nothing behind for the next; the cap holds to the byte.
TEST(ZLib, StreamsReadOneAfterAnotherFailAndSucceedOnTheirOwn) {
  std::string text;
  for (int i = 0; i < 4000; ++i) text += "item " + std::to_string(i * 613 % 1009) + ";";
  const std::string packed = ZCompress(text);
  auto message = [](const std::string& data, size_t cap) {
    try {
      ZDecompress(data, cap);
    } catch (const EDecompressionError& e) {
      return e.Message;
    }
    return std::string("read");
  };
  const struct {
    std::string Data;
    size_t Cap;
    const char* Expected;
  } cases[] = {
      {packed, text.size() - 1, "Decompressed data too large"},
      {packed.substr(0, packed.size() / 2), text.size(), "Invalid compressed data"},
      {packed + "x", text.size(), "Invalid compressed data"},
      {"not a stream", text.size(), "Invalid compressed data"},
      {ZCompress(""), 0, "read"},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(message(k.Data, k.Cap), k.Expected) << k.Data.size() << " " << k.Cap;
    EXPECT_EQ(ZDecompress(packed, text.size()), text);
  }
  EXPECT_EQ(ZDecompress(ZCompress(std::string(300000, 'z')), SIZE_MAX), std::string(300000, 'z'));
}

// Raw deflate data inflated in pieces gives what it gives whole, however the source cuts it; the
// cap holds to the byte (what reaches the sink included), and data cut short or going on after
// the stream is refused as ZInflateRaw refuses it.
TEST(ZLib, RawDataInflatedInPiecesIsCheckedAsWhole) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "row " + std::to_string(i * 613 % 1009) + ";";
  const std::string stream = ZCompress(text);
  const std::string raw = stream.substr(2, stream.size() - 6);
  const auto inflate = [](const std::string& data, size_t piece, UInt64 cap, std::string& out) {
    size_t at = 0;
    out.clear();
    try {
      const UInt64 count = ZInflateRawPieces(
          [&](char* buffer, size_t room) {
            const size_t n = std::min({piece, room, data.size() - at});
            std::copy(data.begin() + long(at), data.begin() + long(at + n), buffer);
            at += n;
            return n;
          },
          [&out](const char* d, size_t n) { out.append(d, n); }, cap);
      return count == out.size() ? std::string("read") : std::string("miscounted");
    } catch (const EDecompressionTooLarge& e) {
      return "too large: " + e.Message;
    } catch (const EDecompressionError& e) {
      return e.Message;
    }
  };
  std::string out;
  for (const size_t piece : {size_t(1), size_t(7), size_t(100000)}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(inflate(raw, piece, text.size(), out), "read");
    EXPECT_EQ(out, text);
    EXPECT_EQ(inflate(raw, piece, 1000, out), "too large: Decompressed data too large");
    EXPECT_EQ(out, text.substr(0, 1000));
    EXPECT_EQ(inflate(raw.substr(0, raw.size() / 2), piece, text.size(), out), "Invalid compressed data");
    EXPECT_EQ(inflate(raw + "x", piece, text.size(), out), "Invalid compressed data");
  }
  EXPECT_EQ(inflate("", 10, 10, out), "Invalid compressed data");
}

// The streams are the library's own, byte for byte, at every level: the header and the Adler-32
// written beside the raw deflate data (summed in closed form over runs of one byte) included.
// Runs of every length about the 64-byte blocks and past the sum's modulus, of 0x00 and 0xFF,
// between bytes of no run, fed whole and in pieces that cut the runs.
TEST(ZLib, StreamsAreTheLibrarysOwnAtEveryLevel) {
  std::string mixed;
  for (int i = 0; i < 3000; ++i) mixed += char(i * 7919 % 251);
  std::string page;  // rows of white with grey marks, as a page image's samples
  for (int row = 0; row < 300; ++row)
    for (int x = 0; x < 794; ++x) page += char(row % 9 == 0 && x % 37 < 5 ? x * 3 % 200 : 0xFF);
  std::string runs;
  for (size_t n : {1u, 63u, 64u, 65u, 127u, 128u, 129u, 1000u, 65520u, 65521u, 65522u, 200000u}) {
    runs += std::string(n, '\xFF');
    runs += mixed.substr(0, n % 97);
    runs += std::string(n, '\0');
  }
  const std::string inputs[] = {"", "a", mixed, page, runs, std::string(5000000, '\xFF')};
  for (int level : {-1, 1, 2, 6, 9}) {
    TZCompressor z(level);
    std::string out;
    for (const std::string& in : inputs) {
      uLongf size = compressBound(uLong(in.size()));
      std::string expected(size, '\0');
      ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(expected.data()), &size,
                          reinterpret_cast<const Bytef*>(in.data()), uLong(in.size()), level),
                Z_OK);
      expected.resize(size);
      for (size_t piece : {in.size() + 1, size_t(4099)}) {
        z.Begin(out);
        for (size_t at = 0; at < in.size(); at += piece) z.Add(in.data() + at, std::min(piece, in.size() - at));
        z.Finish();
        EXPECT_EQ(out, expected) << "level " << level << ", " << in.size() << " bytes by " << piece;
      }
    }
  }
}
