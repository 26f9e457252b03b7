// libFuzzer's entry point for a fuzz program whose reader's entry point has a name of its own
// (because its test program holds another reader's LLVMFuzzerTestOneInput): the fuzz build
// defines KX_FUZZ_ENTRY as that name.
#include <cstddef>
#include <cstdint>

extern "C" int KX_FUZZ_ENTRY(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return KX_FUZZ_ENTRY(data, size); }
