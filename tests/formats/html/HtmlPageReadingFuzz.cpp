// The making ready of HTML pages from outside for the converter is a reader of outside data with
// its own fuzz entry point, fed here its corpus and deterministic mutations of it: whatever the
// bytes, it ends, stays within its bound of size, and what it made ready is ready.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/FuzzMutate.h"
#include "formats/html/HtmlPageReading.h"

extern "C" int HtmlPageReadingFuzzOneInput(const uint8_t* data, size_t size) {
  const std::string page(reinterpret_cast<const char*>(data), size);
  bool changed = false;
  const std::string out = kx::HtmlPageForConverter(page, &changed);
  if (changed == (out == page)) std::abort();
  if (out.size() > 8 * page.size() + 100) std::abort();
  if (kx::HtmlPageForConverter(out) != out) std::abort();
  return 0;
}

namespace kx {
namespace {

TEST(HtmlPageReadingFuzz, DamagedPagesAreMadeReadyOnce) {
  const std::vector<std::string> seeds = test::FuzzCorpus("html_pages");
  ASSERT_GE(seeds.size(), 6u);
  test::RunFuzzCorpus("html_pages", test::FuzzTarget(HtmlPageReadingFuzzOneInput));
  test::RunFuzzMutations(seeds, 20000, test::FuzzTarget(HtmlPageReadingFuzzOneInput));
}

}  // namespace
}  // namespace kx
