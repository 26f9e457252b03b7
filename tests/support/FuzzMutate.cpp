/*
 * Drives a reader's entry point with damaged and stored inputs inside a gtest run. The mutator's
 * 64-bit state is the sole source of randomness, so the order of its draws decides each mutated
 * input. A mutation run passes the undamaged seeds first, then truncations, then random edits; a
 * corpus run replays files from disk as they are. Neither looks at a result from the target, so a
 * fault shows only as a crash, a sanitizer report or a failure the target itself raises.
 */
#include "support/FuzzMutate.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace kx::test {

uint64_t TFuzzMutator::Next() {
  // splitmix64
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::string TFuzzMutator::Mutate(const std::string& input) {
  static const unsigned char kBytes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                         19, 20, 21, 0x7F, 0x80, 0xF0, 0xF2, 0xFE, 0xFF};
  static const uint32_t kLengths[] = {0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 0x10000u, 0x100u, 0xFFu};
  std::string s = input;
  size_t edits = 1 + Below(4);
  for (size_t e = 0; e < edits; ++e) {
    // Adding a case or an extra draw shifts all later draws, so the same seed then yields other
    // inputs.
    switch (Below(8)) {
      case 0:
        if (!s.empty()) s[Below(s.size())] ^= char(1u << Below(8));
        break;
      case 1:
        if (!s.empty()) s[Below(s.size())] = char(kBytes[Below(sizeof kBytes)]);
        break;
      case 2:
        if (s.size() >= 4) {
          // The last start leaves room for four bytes: with 10 bytes, 0 to 6.
          size_t at = Below(s.size() - 3);
          uint32_t v = kLengths[Below(sizeof kLengths / sizeof kLengths[0])];
          // Low byte first: 0x10000 is written as 00 00 01 00.
          for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
        }
        break;
      case 3:
        s.insert(s.begin() + std::ptrdiff_t(Below(s.size() + 1)), char(kBytes[Below(sizeof kBytes)]));
        break;
      case 4:
        if (!s.empty()) {
          size_t at = Below(s.size());
          s.erase(at, 1 + Below(std::min<size_t>(16, s.size() - at)));
        }
        break;
      case 5:
        if (!s.empty()) {
          size_t at = Below(s.size());
          size_t n = 1 + Below(std::min<size_t>(32, s.size() - at));
          std::string piece = s.substr(at, n);
          s.insert(Below(s.size() + 1), piece);
        }
        break;
      case 6:
        // The new size is below the old one and may be 0, hence the empty checks in the other
        // edits.
        if (!s.empty()) s.resize(Below(s.size()));
        break;
      default:
        if (!s.empty()) s[Below(s.size())] = char(Next());
        break;
    }
  }
  return s;
}

void RunFuzzMutations(const std::vector<std::string>& seeds, size_t count,
                      const std::function<void(const std::string&)>& target, uint64_t seed) {
  if (seeds.empty()) return;
  // Written before the target runs, so the seeds are on disk even if it crashes.
  if (const char* out = std::getenv("KX_FUZZ_SEEDS_OUT")) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "seed";
    std::filesystem::create_directories(out);
    for (size_t i = 0; i < seeds.size(); ++i)
      std::ofstream(std::string(out) + "/" + name + "-" + std::to_string(i), std::ios::binary) << seeds[i];
  }
  TFuzzMutator mutator(seed);
  for (const std::string& s : seeds) target(s);
  const std::string* shortest = &seeds[0];
  for (const std::string& s : seeds)
    if (s.size() < shortest->size()) shortest = &s;
  // Starts with the empty input and stops one byte short of the whole seed, which has already run.
  for (size_t n = 0; n < shortest->size(); ++n) target(shortest->substr(0, n));
  // Each mutation starts from an undamaged seed; edits do not pile up across rounds.
  for (size_t i = 0; i < count; ++i) target(mutator.Mutate(seeds[i % seeds.size()]));
}

std::vector<std::string> FuzzCorpus(const std::string& target) {
  std::vector<std::string> names, files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& e : std::filesystem::directory_iterator(std::string(KX_TEST_DATA) + "/fuzz/" + target, ec))
    if (e.is_regular_file()) names.push_back(e.path().string());
  // Directory iteration has no defined order.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) files.push_back(ReadAll(n));
  return files;
}

void RunFuzzCorpus(const std::string& corpus, const std::function<void(const std::string&)>& target) {
  std::vector<std::string> files = FuzzCorpus(corpus);
  // Without this check a missing or empty folder would pass without testing anything.
  EXPECT_FALSE(files.empty()) << "no corpus tests/data/fuzz/" << corpus;
  for (const std::string& f : files) target(f);
}

}  // namespace kx::test
