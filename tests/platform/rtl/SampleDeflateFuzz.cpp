// Fuzz entry point of the picture-sample deflater: the first byte chooses the pixel size (1-4
// bytes), the next two the row length (little-endian; 0 and lengths beyond the window have no
// row above), the rest are the samples. The stream must inflate, through the library's inflater
// (which also checks the Adler-32), to exactly the samples, and a deflater that has made other
// streams must make the same bytes as a fresh one (the PDF is the same whatever worker encodes a
// page). Besides crashes and sanitizer reports, a difference is a finding.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/FuzzMutate.h"
#include "platform/rtl/SampleDeflate.h"
#include "platform/rtl/ZLib.h"

extern "C" int SampleDeflateFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  if (size < 3) return 0;
  const size_t pixelBytes = 1 + data[0] % 4;
  const size_t rowBytes = size_t(data[1]) | size_t(data[2]) << 8;
  const Byte* samples = data + 3;
  const size_t count = size - 3;
  static TSampleDeflater used;  // kept from input to input, as a painter's is from page to page
  std::string kept, fresh;
  used.Deflate(samples, count, rowBytes, pixelBytes, kept);
  TSampleDeflater().Deflate(samples, count, rowBytes, pixelBytes, fresh);
  if (kept != fresh) throw std::logic_error("a used deflater makes other bytes than a fresh one");
  if (ZDecompress(kept, count) != std::string(reinterpret_cast<const char*>(samples), count))
    throw std::logic_error("the stream does not inflate to its samples");
  return 0;
}

namespace kx {
namespace {

std::string Input(uint8_t pixel, uint16_t row, const std::string& samples) {
  return std::string{char(pixel), char(row & 0xFF), char(row >> 8)} + samples;
}

TEST(SampleDeflateFuzz, MutatedSamplesInflateToThemselves) {
  std::string page(64 * 40, '\xFF');
  for (size_t i = 64 * 10; i < page.size(); i += 7) page[i] = char(i * 13);
  std::string rgb;
  for (int i = 0; i < 900; ++i) rgb += i % 50 < 20 ? std::string("\x10\x80\xF0") : std::string(3, char(i));
  // Rows of noise repeated with a byte changed in each: their matches are the row above.
  std::string rows;
  for (int r = 0; r < 30; ++r)
    for (int x = 0; x < 97; ++x) rows += char(x == r * 3 % 97 ? r : x * 37 % 251 ^ 0x5A);
  const std::vector<std::string> seeds = {Input(0, 64, page), Input(2, 90, rgb), Input(0, 97, rows),
                                          Input(3, 0, std::string(700, 'a') + "abcabcabd"),
                                          Input(0, 40000, page)};
  test::RunFuzzMutations(seeds, 3000, test::FuzzTarget(&SampleDeflateFuzzOneInput));
  test::RunFuzzCorpus("sample_deflate", test::FuzzTarget(&SampleDeflateFuzzOneInput));
}

}  // namespace
}  // namespace kx
