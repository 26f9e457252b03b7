// Every pair of our writers and readers keeps what it carries: generated documents (text and
// styles, letters of every script, tables of every shape, lists, pictures, page setups) go through
// the native stream, RTF as docconv and the window write and read it, our clipboard RTF, XLS and
// text, and each property is checked per pair (tests/app/TripCheck.h). A fixed set of seeds runs
// here; the same check is the fuzz entry point "trips" (TripFuzz.cpp), whose inputs choose the document.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>

#include "../support/FuzzMutate.h"
#include "TripCheck.h"

namespace {

kx::test::TTripCheck& TripChecker() {
  static kx::test::TTripCheck* check = new kx::test::TTripCheck;
  return *check;
}

}  // namespace

namespace kx::test {
namespace {

// The fixed seeds of the ordinary run (KX_TRIP_DOCUMENTS sets how many, for a run by hand; with
// KX_TRIP_LIST set every document's faults are listed, known ones too, and where each stored
// stream changed). The figures of documents whose stored stream the first RTF and clipboard trip
// leave as they were go to the output.
TEST(TripProperty, EveryPairKeepsWhatItCarries) {
  const char* env = std::getenv("KX_TRIP_DOCUMENTS");
  const int count = env ? std::atoi(env) : 60;
  const bool listAll = std::getenv("KX_TRIP_LIST") != nullptr;
  TTripCheck& check = TripChecker();
  int failing = 0;
  std::map<std::string, int> settled;  // pair -> the documents that settle at its first trip
  std::map<std::string, std::set<int>> found;  // "[pair] property" -> the documents that broke it
  for (int n = 0; n < count; ++n) {
    const TTripDocument d = MakeTripDocument(uint64_t(n));
    const std::vector<TTripFault> faults = check.Check(d);
    bool fails = false;
    for (const TTripFault& f : faults) {
      found["[" + f.Pair + "] " + f.Property + (f.Known ? " (known open)" : "")].insert(n);
      fails = fails || !f.Known;
    }
    for (const char* pair : {"RTF", "clipboard RTF"}) {
      std::string why;
      if (check.SettlesAtFirstTrip(d, pair, &why))
        ++settled[pair];
      else if (listAll)
        std::printf("seed %d does not settle at the first %s trip: %s\n", n, pair, why.c_str());
    }
    if (listAll && !faults.empty()) {
      const std::string about = d.Describe();
      std::printf("%s", about.substr(0, about.find('\n') + 1).c_str());
      for (const TTripFault& f : faults)
        std::printf("  [%s] %s%s: %s\n", f.Pair.c_str(), f.Property.c_str(), f.Known ? " (known open)" : "",
                    f.Message.substr(0, 200).c_str());
    }
    if (fails && ++failing <= 3) ADD_FAILURE() << d.Describe() << TripReport(check, d, faults);
  }
  for (const auto& [pair, n] : settled)
    std::printf("%d of %d documents settle at the first %s trip\n", n, count, pair.c_str());
  for (const auto& [what, documents] : found) std::printf("%s: %zu documents\n", what.c_str(), documents.size());
  EXPECT_EQ(failing, 0);
}

}  // namespace
}  // namespace kx::test
