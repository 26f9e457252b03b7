// The picture-sample deflater: every stream inflates (with the library's inflater, which also
// checks the Adler-32) to exactly the samples given, whatever their shape, and a page of text
// comes out no larger than the library's fast level makes it.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include <zlib.h>

#include "platform/rtl/SampleDeflate.h"
#include "platform/rtl/ZLib.h"

using namespace kx;

namespace {

// A grey page of "text": lines of glyphs (a few shapes of anti-aliased levels) on white.
std::string TextPage(size_t width, size_t height) {
  std::mt19937 rng(7);
  std::string glyphs[6];
  for (std::string& g : glyphs) {
    g.resize(8 * 12);
    for (char& c : g) c = char(rng() % 3 == 0 ? 255 : rng() % 256);
  }
  std::string page(width * height, '\xFF');
  for (size_t top = 40; top + 12 < height - 40; top += 18)
    for (size_t left = 60; left + 8 < width - 60; left += 9 + rng() % 2) {
      if (rng() % 7 == 0) continue;  // a space
      const std::string& g = glyphs[rng() % 6];
      for (size_t y = 0; y < 12; ++y)
        for (size_t x = 0; x < 8; ++x) page[(top + y) * width + left + x] = g[y * 8 + x];
    }
  return page;
}

std::string Noise(size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string s(size, 0);
  for (char& c : s) c = char(rng());
  return s;
}

// Bytes whose counts grow as the Fibonacci numbers: their plain Huffman code would be deeper
// than deflate allows.
std::string SkewedCounts() {
  std::string s;
  uint64_t a = 1, b = 1;
  for (int symbol = 0; symbol < 24; ++symbol) {
    s.append(size_t(a), char(symbol * 10));
    const uint64_t next = a + b;
    a = b;
    b = next;
  }
  // Shuffled, so that the matches do not swallow the literals.
  std::mt19937 rng(3);
  for (size_t i = s.size(); i > 1; --i) std::swap(s[i - 1], s[rng() % i]);
  return s;
}

}  // namespace

TEST(SampleDeflate, StreamsInflateToTheirSamples) {
  std::string rgb = Noise(3 * 11000 * 4, 5);  // rows of 33,000 bytes: none within the window
  for (size_t i = 0; i < rgb.size(); i += 3 * 17) rgb.replace(i, 30, 30, '\xFF');
  const struct {
    const char* Name;
    std::string Samples;
    size_t RowBytes, PixelBytes;
  } cases[] = {
      {"empty", "", 10, 1},
      {"one byte", "x", 1, 1},
      {"two bytes", "xy", 0, 3},
      {"white page", std::string(794 * 1123, '\xFF'), 794, 1},
      {"text page", TextPage(794, 1123), 794, 1},
      {"noise over several blocks", Noise(200000, 1), 500, 1},
      {"long rows of colour", rgb, 3 * 11000, 3},
      {"skewed counts", SkewedCounts(), 1000, 1},
      {"runs of every length", [] {
         std::string s;
         for (int n = 1; n < 600; ++n) s.append(size_t(n), char(n));
         return s;
       }(), 37, 1},
  };
  TSampleDeflater deflater;  // one for all: nothing of a stream stays for the next
  for (const auto& c : cases) {
    std::string out = "before";
    deflater.Deflate(reinterpret_cast<const Byte*>(c.Samples.data()), c.Samples.size(), c.RowBytes,
                     c.PixelBytes, out);
    ASSERT_EQ(out.substr(0, 6), "before") << c.Name;
    EXPECT_EQ(ZDecompress(std::string_view(out).substr(6), c.Samples.size()), c.Samples) << c.Name;
  }
}

TEST(SampleDeflate, APageOfTextIsNoLargerThanTheLibraryFastLevelMakesIt) {
  const std::string page = TextPage(794, 1123);
  std::string out;
  TSampleDeflater().Deflate(reinterpret_cast<const Byte*>(page.data()), page.size(), 794, 1, out);
  EXPECT_LE(out.size(), ZCompress(page, 2).size());
}

// The Adler-32 taken sixteen bytes at a time, across its block boundaries, against the library's.
TEST(SampleDeflate, AdlerSumsAreTheLibrarys) {
  const std::string bytes = Noise(20000, 9) + std::string(70000, '\xFF');
  for (size_t size : {size_t(0), size_t(1), size_t(15), size_t(16), size_t(17), size_t(5535),
                      size_t(5536), size_t(5537), size_t(11073), bytes.size()})
    for (uint32_t start : {1u, 0xFFF0FFF0u}) {
      const auto* at = reinterpret_cast<const Bytef*>(bytes.data() + bytes.size() - size);
      EXPECT_EQ(ZAdler32(start, at, size), uint32_t(adler32(start, at, uInt(size)))) << size;
    }
}
