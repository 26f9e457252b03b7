// Fuzz entry point of the compound file reader, with the libFuzzer signature under its own name
// (this test program is shared with the other workbook readers). The test
// CompoundFile.MutatedContainersNeverCrashTheReader feeds it deterministic mutations of written
// and hand-made containers. A refused container is an expected outcome; a crash, a sanitizer
// report or a refusal without a reason is a finding.
#include <cstddef>
#include <cstdint>

#include "workbook/CompoundFile.h"

extern "C" int CompoundFileFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx;
  TMemoryStream in(std::string_view(reinterpret_cast<const char*>(data), size));
  TKxWorkBookReader reader(in);
  if (const Byte* p = reader.Data()) {
    // Touch every byte delivered, so a short buffer shows up under the sanitizers.
    unsigned sum = 0;
    for (Integer i = 0; i < reader.StreamSize(); ++i) sum += p[i];
    volatile unsigned sink = sum;
    (void)sink;
  } else if (reader.ErrorMessage().empty()) {
    __builtin_trap();  // refused without a reason
  }
  return 0;
}
