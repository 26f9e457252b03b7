// Every pair of our writers and readers keeps what it carries: generated documents (text and
// styles, letters of every script, tables of every shape, lists, pictures, page setups) go through
// the native stream, RTF as docconv and the window write and read it, our clipboard RTF, XLS and
// text, and each property is checked per pair (tests/app/TripCheck.h). A fixed set of seeds runs
// here; the same check is the fuzz entry point "trips" (TripFuzz.cpp), whose inputs choose the document.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "../support/FuzzMutate.h"
#include "TripCheck.h"

namespace kx::test {
namespace {

// Seeds past the fixed range that found a fault, run with it in the ordinary run.
const int kPinnedTripSeeds[] = {73,     81,     125,    167,    1438,   100019, 100097, 100887, 101866, 107704, 202847, 235259,
                                 240309, 243541, 402315, 404163, 404455, 410315, 415687, 426860,
                                 432439, 434108, 437434, 448607, 452002, 462401, 468399, 468993, 483601,
                                 514359, 532900, 537333, 543655, 543707, 552353, 558242, 559741,
                                 613493, 700019, 700068, 727147, 818282, 841298, 1100266, 1947671, 1951195,
                                 1956782, 1983996, 1986042, 1987401, 1992178, 2000000, 2004317, 2005479,
                                 2017732, 2084264, 2086683, 2300760, 2409881, 2501923, 3301056, 4000832,
                                 4014063, 4095940, 23000017, 23000594, 23001526, 23003876};

// The fixed seeds of the ordinary run (KX_TRIP_DOCUMENTS sets how many, for a run by hand; with
// KX_TRIP_LIST set every document's faults are listed, known ones too, and where each stored
// stream changed). Every document settles at the first trip of each pair, or holds a shape named
// for that pair in the list of known faults; the figures of documents that settle, per pair, go
// to the output (a pair that carries nothing of a document, as the sheets of one without
// tables, counts it as settled).
TEST(TripProperty, EveryPairKeepsWhatItCarries) {
  const char* env = std::getenv("KX_TRIP_DOCUMENTS");
  const int count = env ? std::atoi(env) : 60;
  // KX_TRIP_FIRST sets the first seed of the run (0), so that parallel runs by hand take ranges of
  // their own.
  const char* firstEnv = std::getenv("KX_TRIP_FIRST");
  const int firstSeed = firstEnv ? std::atoi(firstEnv) : 0;
  // KX_TRIP_SEEDS="3,17" runs those seeds alone.
  std::set<int> only;
  if (const char* seeds = std::getenv("KX_TRIP_SEEDS"))
    for (const char* p = seeds; *p; ++p)
      if (std::isdigit(static_cast<unsigned char>(*p)) && (p == seeds || !std::isdigit(static_cast<unsigned char>(p[-1]))))
        only.insert(std::atoi(p));
  const bool listAll = std::getenv("KX_TRIP_LIST") != nullptr;
  TTripCheck& check = TripChecker();
  int failing = 0, whole = 0, knownOnly = 0;  // documents without a fault, with known ones only
  std::map<std::string, int> settled;  // pair -> the documents that settle at its first trip
  std::map<std::string, std::set<int>> found;  // "[pair] property" -> the documents that broke it
  // The ordinary run (no range or seeds given) takes the pinned seeds after its range.
  std::vector<int> seeds;
  if (!only.empty()) {
    seeds.assign(only.begin(), only.end());
  } else {
    for (int n = firstSeed; n < firstSeed + count; ++n) seeds.push_back(n);
    if (!env && !firstEnv)
      for (int n : kPinnedTripSeeds)
        if (n >= firstSeed + count) seeds.push_back(n);
  }
  for (const int n : seeds) {
    const TTripDocument d = MakeTripDocument(uint64_t(n));
    const std::vector<TTripFault> faults = check.Check(d);
    bool fails = false;
    for (const TTripFault& f : faults) {
      found["[" + f.Pair + "] " + f.Property + (f.Known ? " (known open)" : "")].insert(n);
      fails = fails || !f.Known;
    }
    whole += faults.empty();
    knownOnly += !faults.empty() && !fails;
    std::set<std::string> unsettled;
    for (const TTripFault& f : faults)
      if (f.Property == "first trip") unsettled.insert(f.Pair);
    for (const auto& pair : check.Pairs())
      if (!unsettled.count(pair.Name)) ++settled[pair.Name];
    if (listAll && !faults.empty()) {
      const std::string about = d.Describe();
      std::printf("%s", about.substr(0, about.find('\n') + 1).c_str());
      for (const TTripFault& f : faults)
        std::printf("  [%s] %s%s: %s\n", f.Pair.c_str(), f.Property.c_str(), f.Known ? " (known open)" : "",
                    f.Message.substr(0, f.Property == "first trip" ? 600 : 200).c_str());
    }
    if (fails && ++failing <= 3) ADD_FAILURE() << d.Describe() << TripReport(check, d, faults);
  }
  const int total = int(seeds.size());
  std::printf("%d of %d documents keep every property, %d more break only known ones\n", whole, total, knownOnly);
  for (const auto& [pair, n] : settled)
    std::printf("%d of %d documents settle at the first %s trip\n", n, total, pair.c_str());
  for (const auto& [what, documents] : found) std::printf("%s: %zu documents\n", what.c_str(), documents.size());
  EXPECT_EQ(failing, 0);
}

// A reading is held to what the generated document itself shows: one that lost a marker's
// format or its count through a table cell, a link's address, a tab stop (in the body or in a
// cell), the place of a page break (their count kept) or a picture's shown size is told by that
// property's name.
TEST(TripProperty, AReadingIsHeldToWhatTheGeneratedDocumentShows) {
  using B = TTripBlock;
  auto paragraph = [](const std::string& text) {
    B b;
    TTripRun run;
    run.Text = text;
    b.Runs = {run};
    return b;
  };
  auto listed = [&](int list) {
    B b = paragraph("item");
    b.Kind = B::bkList;
    b.List = list;
    return b;
  };
  // A paragraph with a link, to another address where it is lost.
  auto linked = [&](bool lost) {
    B b = paragraph("see ");
    TTripRun link;
    link.Text = "here";
    link.Link = lost ? "https://example.com/" : "https://例子.example/路径";
    b.Runs.push_back(link);
    return b;
  };
  auto table = [&](std::vector<B> content) {
    B t;
    t.Kind = B::bkTable;
    TTripCell cell;
    cell.Right = 3000;
    cell.Blocks = std::move(content);
    t.Rows = {TTripRow{0, 0, {cell}}};
    return t;
  };
  struct TCase {
    const char* Property;
    std::function<void(TTripDocument&, bool lost)> Make;
  };
  const std::vector<TCase> cases = {
      {"list numbers as shown",
       [&](TTripDocument& d, bool lost) {
         // A Roman list counts on from a cell into the paragraph after its table: 第III条.
         d.Lists = {TTripList{1, 1, 0, 0}, TTripList{1, 1, 0, 0}};
         d.Blocks = {table({listed(1), listed(1)}), listed(lost ? 2 : 1)};
       }},
      {"link addresses", [&](TTripDocument& d, bool lost) { d.Blocks = {linked(lost)}; }},
      {"tab stops",
       [&](TTripDocument& d, bool lost) {
         B b = paragraph("a\tb\tc");
         if (!lost) b.Tabs = {{720, 0}, {2880, 1}, {4320, 2}};
         d.Blocks = {paragraph("before"), b};
       }},
      {"links in cells",
       [&](TTripDocument& d, bool lost) {
         // In a cell of a table in a cell.
         B outer = table({paragraph("x"), table({linked(lost)})});
         outer.Rows[0].Cells[0].Right = 6000;
         d.Blocks = {outer};
       }},
      {"tab stops in cells",
       [&](TTripDocument& d, bool lost) {
         B b = paragraph("a\tb\tc");
         if (!lost) b.Tabs = {{720, 0}, {1440, 1}, {2100, 2}};
         d.Blocks = {table({paragraph("x"), b})};
       }},
      {"page break places",
       [&](TTripDocument& d, bool lost) {
         d.Blocks = {paragraph("a"), table({paragraph("x")}), paragraph("b")};
         d.Blocks[lost ? 2 : 1].PageBreak = true;
       }},
      {"picture sizes",
       [&](TTripDocument& d, bool lost) {
         B b;
         b.Kind = B::bkPicture;
         b.Picture.Width = 80;
         b.Picture.Height = 60;
         b.Picture.Permille = lost ? 1000 : 500;
         d.Blocks = {paragraph("a"), b};
       }},
  };
  TTripCheck& check = TripChecker();
  for (const TCase& c : cases) {
    TTripDocument d, lost;
    c.Make(d, false);
    c.Make(lost, true);
    const trip_check::TTripShown shown = trip_check::GeneratedShown(d);
    auto faults = [&](const TTripDocument& read) {
      std::string found;
      std::unique_ptr<TTripEditor> e = check.Model(read);
      if (!e) return std::string("no reading");
      trip_check::CompareWithGenerated(shown, trip_check::Facts(*e), trip_check::tsAll, "its reading",
                                       [&](const char* property, const std::string& m) {
                                         found += std::string(property) + ": " + m + "\n";
                                       });
      return found;
    };
    EXPECT_EQ(faults(d), "") << c.Property;
    const std::string told = faults(lost);
    EXPECT_EQ(told.rfind(std::string(c.Property) + ":", 0), 0u) << c.Property << "\n" << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
  }
}

// A marker's number in each list format, and "#" for a number in a format the model has none of.
TEST(TripProperty, MarkersAreToldInTheirListsFormat) {
  const std::vector<std::tuple<int, int, std::string>> numbers = {
      {0, 12, "12"}, {1, 4, "IV"}, {2, 9, "ix"}, {1, 14, "XIV"}, {3, 2, "B"}, {4, 27, "aa"}, {35, 3, "#"}};
  for (const auto& [format, n, text] : numbers) EXPECT_EQ(TripNumberText(format, n), text) << format << " " << n;
  EXPECT_TRUE(trip_check::MarkerMatches("第#条", "第12条"));
  EXPECT_TRUE(trip_check::MarkerMatches("#.#.#", "1.2.3"));
  EXPECT_FALSE(trip_check::MarkerMatches("第#条", "第条"));
  EXPECT_FALSE(trip_check::MarkerMatches("(#)", "(1"));
  // A level shown before the levels above it: the first level counts at its start, the others'
  // counts are the reader's own until a higher paragraph restarts them.
  TTripDocument d;
  d.Lists = {TTripList()};
  for (int level : {1, 0, 2, 1, 0, 1}) {
    TTripBlock b;
    b.Kind = TTripBlock::bkList;
    b.List = 1;
    b.Level = level;
    d.Blocks.push_back(b);
  }
  std::vector<std::string> shown;
  ASSERT_TRUE(d.ExpectedNumbers(shown));
  EXPECT_EQ(trip_check::Join(shown), "(1) | 第2条 | 2.#.1 | (#) | 第3条 | (1)");
  // So does an override's restart: at 3, shown after a deeper paragraph, the first level shows 4
  // (a deeper level's text before it shows the restart or the list's start, as the reader has it).
  d.Lists[0].RestartAt = 3;
  ASSERT_TRUE(d.ExpectedNumbers(shown));
  EXPECT_EQ(trip_check::Join(shown), "(1) | 第4条 | 4.#.1 | (#) | 第5条 | (1)");
  d.Blocks.erase(d.Blocks.begin(), d.Blocks.begin() + 2);
  ASSERT_TRUE(d.ExpectedNumbers(shown));
  EXPECT_EQ(trip_check::Join(shown), "#.#.1 | (#) | 第4条 | (1)");
}

}  // namespace
}  // namespace kx::test
