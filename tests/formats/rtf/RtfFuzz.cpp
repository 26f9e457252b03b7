// Fuzz entry point of the RTF reader and builder, and the test that feeds it deterministic
// mutations and truncations of the RTF fixtures under the sanitizers.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "../../support/FuzzMutate.h"
#include "RtfTestSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode < 2; ++mode) {
    test::TRtfDoc doc;
    if (mode == 1) {
      doc.EditorModes();
      doc.Sheet.SpacesInTab = 0;
    }
    doc.Read(bytes);
    // Whatever was read lays out.
    doc.Layout();
  }
  return 0;
}

namespace kx::test {
namespace {

TEST(RtfFuzz, MutatedAndTruncatedRtfNeverCrashes) {
  std::vector<std::string> seeds;
  for (const char* name : {"text.rtf", "gbk.rtf", "lists.rtf", "tables.rtf", "fields.rtf", "pictures.rtf",
                           "libreoffice.rtf"}) {
    std::string s = Fixture(name);
    ASSERT_FALSE(s.empty()) << name;
    seeds.push_back(s);
  }
  RunFuzzMutations(seeds, 1500, FuzzTarget(LLVMFuzzerTestOneInput));
  RunFuzzCorpus("rtf", FuzzTarget(LLVMFuzzerTestOneInput));
}

}  // namespace
}  // namespace kx::test
