// Fuzz entry point of the compound file reader, with the libFuzzer signature under its own name
// (this test program is shared with the other workbook readers). CompoundFileFuzzTest feeds it
// deterministic mutations of written and hand-made containers. A refused container is the
// expected outcome; a crash or a sanitizer report is a finding.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "support/FuzzMutate.h"
#include "workbook/CompoundFile.h"

extern "C" int CompoundFileFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  TMemoryStream in(std::string_view(reinterpret_cast<const char*>(data), size));
  TKxWorkBookReader reader(in);
  if (const Byte* p = reader.Data()) {
    // Touch every byte delivered, so a short buffer shows up under the sanitizers.
    unsigned sum = 0;
    for (Integer i = 0; i < reader.StreamSize(); ++i) sum += p[i];
    (void)sum;
  } else if (reader.ErrorMessage().empty()) {
    __builtin_trap();  // refused without a reason
  }
  return 0;
}

namespace kx::test {
namespace {

std::string Written(size_t length) {
  std::string data(length, '\0');
  for (size_t i = 0; i < length; ++i) data[i] = char(i * 7 + i / 251);
  TMemoryStream m;
  TKxWorkBookWriter writer;
  writer.WriteHead(Integer(length), &m);
  m.WriteBuffer(data.data(), Integer(length));
  std::string pad((512 - length % 512) % 512, '\0');
  m.WriteBuffer(pad.data(), Integer(pad.size()));
  return m.Bytes();
}

TEST(CompoundFileFuzz, MutatedContainersNeverCrashTheReader) {
  RunFuzzMutations({Written(300), Written(5000), Written(4095)}, 6000, FuzzTarget(&CompoundFileFuzzOneInput));
}

}  // namespace
}  // namespace kx::test
