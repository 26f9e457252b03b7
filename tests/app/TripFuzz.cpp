// The fuzz entry point "trips": an input chooses a pair of our writers and readers and a whole
// generated document (tests/support/TripDocuments.h), which goes through that pair and is checked
// as the trip property test checks it (tests/app/TripCheck.h). The ordinary run feeds it the inputs
// of tests/data/fuzz/trips and mutations of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../support/FuzzMutate.h"
#include "TripCheck.h"

namespace {

// The pairs the fuzz program runs, each input one of them: those that stay in the process's own
// reading and writing (the window's RTF import and export stay with the test run).
const char* const kFuzzedTripPairs[] = {"native", "RTF", "clipboard RTF", "XLS", "text"};

// The choices a document may take beyond the input's own bytes. A generated document takes a few
// hundred (a long paragraph a few thousand); past these the generator goes on from a seed.
constexpr size_t kTripChoices = 16384;

kx::test::TTripCheck& FuzzedTripCheck() {
  static kx::test::TTripCheck* check = new kx::test::TTripCheck;
  return *check;
}

}  // namespace

// The first byte of the input chooses the pair, the others the document: every choice of the
// generator in turn, and once they are used up every further choice is the first one (a list of
// one item, a paragraph of one run, no picture), so that the input says the whole document and a
// short input makes a small one. A fault that is not known to be open aborts with a short
// document that shows it.
extern "C" int TripFuzzOneInput(const uint8_t* data, size_t size) {
  using namespace kx::test;
  if (size == 0) return 0;
  const char* pair = kFuzzedTripPairs[data[0] % (sizeof kFuzzedTripPairs / sizeof *kFuzzedTripPairs)];
  static std::vector<uint8_t> choices;
  choices.assign(data + 1, data + size);
  choices.resize(std::max(choices.size(), kTripChoices), 0);
  TTripRandom random(choices.data(), choices.size());
  const TTripDocument d = MakeTripDocument(random);
  TTripCheck& check = FuzzedTripCheck();
  const std::vector<TTripFault> faults = check.Check(d, pair);
  for (const TTripFault& f : faults)
    if (!f.Known) {
      // Written whole: a message is never cut at a byte of the document it shows.
      const std::string message = "A trip broke a property of this document:\n" + d.Describe() +
                                  TripReport(check, d, faults);
      std::fwrite(message.data(), 1, message.size(), stderr);
      std::abort();
    }
  return 0;
}

namespace kx::test {
namespace {

// The fuzz corpus of the trips (seeds and the inputs a fuzz run found faults with) and a few
// mutations of it.
TEST(TripProperty, FuzzInputsKeepWhatTheyCarry) {
  const std::vector<std::string> seeds = FuzzCorpus("trips");
  ASSERT_FALSE(seeds.empty());
  RunFuzzMutations(seeds, 8, FuzzTarget(TripFuzzOneInput));
}

}  // namespace
}  // namespace kx::test

