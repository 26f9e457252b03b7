#pragma once
// Deterministic input mutation for driving a fuzz entry point inside the ordinary test run.
//
// Each reader of outside data has a libFuzzer-style entry point
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// in its test folder (one per test program). A gtest in the same folder calls
// RunFuzzMutations(seeds, count, entry) with its fixtures as seeds, so every test run feeds the
// reader thousands of damaged inputs under the sanitizers, the same ones each time.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kx::test {

class TFuzzMutator {
 public:
  explicit TFuzzMutator(uint64_t seed) : state_(seed) {}
  // One to four random edits: bit flips, interesting bytes (0, 0xFF, 0x7F, 0x80, small values),
  // 32-bit lengths (0x7FFFFFFF, 0xFFFFFFFF, 0x10000 ...), inserted, deleted or duplicated ranges,
  // truncation.
  std::string Mutate(const std::string& input);
  uint64_t Next();
  size_t Below(size_t n) { return n ? size_t(Next() % n) : 0; }

 private:
  uint64_t state_;
};

// Calls Target with each seed unchanged, with every prefix of the shortest seed, then with Count
// mutations of the seeds (cycling through them). With KX_FUZZ_SEEDS_OUT set to a folder, the
// seeds are also written there (<test name>-<n>), to start a corpus of the fuzz build from.
void RunFuzzMutations(const std::vector<std::string>& seeds, size_t count,
                      const std::function<void(const std::string&)>& target, uint64_t seed = 1);

// The files of the fuzz corpus tests/data/fuzz/<Target> (the seeds of the coverage-guided fuzz
// build and the inputs it found faults with), in name order.
std::vector<std::string> FuzzCorpus(const std::string& target);
// Calls Target with every file of that corpus, unchanged: each fault a fuzz run found stays fixed.
void RunFuzzCorpus(const std::string& corpus, const std::function<void(const std::string&)>& target);

// Adapts a libFuzzer entry point to RunFuzzMutations.
inline std::function<void(const std::string&)> FuzzTarget(int (*entry)(const uint8_t*, size_t)) {
  return [entry](const std::string& s) { entry(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
}

}  // namespace kx::test
