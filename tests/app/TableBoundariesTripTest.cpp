// Rows of different cell boundaries keep them through every trip: an RTF read as docconv, the
// window and the paste read it (each table given its number row) and written again gives the
// boundaries the file gave, and so at every later trip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TripCheck.h"

namespace kx::test {
namespace {

// Each row's boundaries of an RTF, "\cellx" by "\cellx", relative to its "\trleft"; a row a line.
std::string RelativeRowEdges(const std::string& rtf) {
  std::string rows;
  long left = 0;
  for (size_t at = rtf.find('\\'); at != std::string::npos; at = rtf.find('\\', at + 1)) {
    if (rtf.compare(at, 6, "\\trowd") == 0) {
      rows += "\n";
      left = 0;
    } else if (rtf.compare(at, 7, "\\trleft") == 0) {
      left = std::atol(rtf.c_str() + at + 7);
    } else if (rtf.compare(at, 6, "\\cellx") == 0) {
      rows += std::to_string(std::atol(rtf.c_str() + at + 6) - left) + " ";
    }
  }
  return rows;
}

// What a pair writes of an RTF at each of Count trips (fewer where a reading fails, which fails
// the test).
std::vector<std::string> WrittenTrips(const TTripCheck::TPair& pair, const std::string& rtf, int count) {
  TempDir dir;
  auto editor = std::make_unique<TTripEditor>();
  std::vector<std::string> written;
  bool read = pair.Read(*editor, rtf, dir);
  for (int trip = 0; trip < count && read; ++trip) {
    written.push_back(pair.Write(*editor, dir));
    editor = std::make_unique<TTripEditor>();
    read = pair.Read(*editor, written.back(), dir);
  }
  EXPECT_TRUE(read) << "a reading failed at trip " << written.size() + 1;
  return written;
}

class TableBoundariesTrip : public ::testing::Test {
 protected:
  TTripCheck check;
};

// Rows of different boundaries (1000/2500/4000/6000 over 2000/3500/5500/7500; 3000 over 2000 and
// 3500), on the pixel grid's multiples and off it, in cells that show no border: each trip writes
// the boundaries the one before wrote, and the first writes those of the file within a pixel.
TEST_F(TableBoundariesTrip, RowsOfDifferentBoundariesKeepThemAtEveryTrip) {
  const std::string rtf =
      "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n"
      "\\trowd\\trgaph108\\cellx1000\\cellx2500\\cellx4000\\cellx6000\\pard\\intbl a\\cell b\\cell c\\cell d\\cell"
      "\\row\n"
      "\\trowd\\trgaph108\\cellx2000\\cellx3500\\cellx5500\\cellx7500\\pard\\intbl e\\cell f\\cell g\\cell h\\cell"
      "\\row\n"
      "\\pard x\\par\n"
      "\\trowd\\trgaph108\\cellx3000\\pard\\intbl one\\cell\\row\n"
      "\\trowd\\trgaph108\\cellx2000\\cellx3500\\pard\\intbl two\\cell three\\cell\\row\n"
      "\\pard end\\par}";
  // The window's import gives the tables its plain look (no spacing, thin borders) and its export
  // another: the boundaries it writes are the columns' of that look, the same at every trip.
  const struct {
    const char* Pair;
    bool KeepsTheLook;
  } pairs[] = {{"RTF", true}, {"clipboard RTF", true}, {"window RTF", false}};
  for (const auto& [pairName, keepsTheLook] : pairs) {
    SCOPED_TRACE(pairName);
    const TTripCheck::TPair* pair = nullptr;
    for (const auto& p : check.Pairs())
      if (std::string(p.Name) == pairName) pair = &p;
    ASSERT_TRUE(pair);
    const std::vector<std::string> written = WrittenTrips(*pair, rtf, 4);
    ASSERT_EQ(written.size(), 4u);
    const std::string first = RelativeRowEdges(written[0]);
    for (size_t k = 1; k < written.size(); ++k) EXPECT_EQ(RelativeRowEdges(written[k]), first) << "trip " << k + 1;
    if (!keepsTheLook) continue;
    // Each row's edges as the file gave them, within a pixel (the model's unit, 15 twips), the
    // grid's other edges (of the other row) beside them.
    std::vector<std::vector<long>> rows;
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);) {
      if (line.empty()) continue;
      std::istringstream values(line);
      rows.emplace_back();
      for (long v; values >> v;) rows.back().push_back(v);
    }
    const std::vector<std::vector<long>> given = {
        {1000, 2500, 4000, 6000}, {2000, 3500, 5500, 7500}, {3000}, {2000, 3500}};
    ASSERT_EQ(rows.size(), given.size()) << first;
    for (size_t r = 0; r < given.size(); ++r)
      for (long edge : given[r]) {
        bool found = false;
        for (long v : rows[r]) found = found || std::labs(v - edge) <= 15;
        EXPECT_TRUE(found) << "row " << r + 1 << " lost its boundary " << edge << ":" << first;
      }
  }
}

// A table of a fixed width whose three rows have 2, 3 and 4 cells on the boundaries 1027, 3268,
// 4684 and 6979, one cell holding a word wider than the cell: every trip writes the boundaries
// the first wrote (they crept 15 to 60 twips a trip).
TEST_F(TableBoundariesTrip, AFixedWidthTableOfRowsOfDifferentCellsSettles) {
  const std::string row = "\\trowd\\trgaph108\\trleft-108\\trwWidth7088\\trftsWidth3";
  const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n" + row +
                          "\\cellx3268\\cellx6979\\pard\\intbl Widerthanitscell0123456789012345678901234567\\cell b\\cell"
                          "\\row\n" +
                          row + "\\cellx1027\\cellx4684\\cellx6979\\pard\\intbl c\\cell d\\cell e\\cell\\row\n" + row +
                          "\\cellx1027\\cellx3268\\cellx4684\\cellx6979\\pard\\intbl f\\cell g\\cell h\\cell i\\cell\\row\n"
                          "\\pard end\\par}";
  for (const char* pairName : {"RTF", "clipboard RTF"}) {
    SCOPED_TRACE(pairName);
    const std::vector<std::string> written = WrittenTrips(check.PairNamed(pairName), rtf, 4);
    ASSERT_EQ(written.size(), 4u);
    const std::string first = RelativeRowEdges(written[0]);
    for (size_t k = 1; k < written.size(); ++k) EXPECT_EQ(RelativeRowEdges(written[k]), first) << "trip " << k + 1;
  }
}

// A fixed-width table of rows of different boundaries whose cells show no border (as Word writes
// a table without grid lines), without and with its cells' padding: the first writing gives the
// file's boundaries within a pixel and its width, and every later trip the same (the columns of
// the borderless one reached 25-90 twips past them, and the table lost its width at the second).
TEST_F(TableBoundariesTrip, ABorderlessFixedWidthTableKeepsItsBoundariesAndWidth) {
  const std::string cases[] = {"", "\\trpaddl108\\trpaddr108\\trpaddfl3\\trpaddfr3"};
  for (const std::string& padding : cases) {
    SCOPED_TRACE(padding);
    const std::string row = "\\trowd\\trgaph108\\trleft-108" + padding + "\\trwWidth9000\\trftsWidth3";
    const std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\n" + row +
                            "\\cellx1500\\cellx4000\\cellx8892\\pard\\intbl a\\cell b\\cell c\\cell\\row\n" + row +
                            "\\cellx3000\\cellx5000\\cellx8892\\pard\\intbl d\\cell e\\cell f\\cell\\row\n"
                            "\\pard end\\par}";
    const std::vector<std::string> written = WrittenTrips(check.PairNamed("RTF"), rtf, 3);
    ASSERT_EQ(written.size(), 3u);
    const std::string first = RelativeRowEdges(written[0]);
    // The width within a pixel of the file's, the same at every trip.
    auto width = [](const std::string& out) {
      const size_t at = out.find("\\trwWidth");
      return at == std::string::npos ? 0L : std::atol(out.c_str() + at + 9);
    };
    EXPECT_LE(std::labs(width(written[0]) - 9000), 15) << written[0];
    for (size_t k = 1; k < written.size(); ++k) {
      EXPECT_EQ(RelativeRowEdges(written[k]), first) << "trip " << k + 1;
      EXPECT_EQ(width(written[k]), width(written[0])) << "trip " << k + 1;
    }
    const long given[] = {1608, 3108, 4108, 5108, 9000};
    for (long edge : given) {
      bool found = false;
      std::istringstream values(first);
      for (long v; values >> v;) found = found || std::labs(v - edge) <= 15;
      EXPECT_TRUE(found) << "lost the boundary " << edge << ":" << first;
    }
    // The right edge, on the pixel grid, is every row's last boundary exactly (the layout gave
    // the pixel the collapsed spacing leaves to the last column, which moved 15 twips).
    std::istringstream lines(first);
    for (std::string line; std::getline(lines, line);)
      if (!line.empty()) {
        EXPECT_EQ(std::atol(line.c_str() + line.find_last_of(' ', line.size() - 2) + 1), 9000) << first;
      }
  }
}

}  // namespace
}  // namespace kx::test
