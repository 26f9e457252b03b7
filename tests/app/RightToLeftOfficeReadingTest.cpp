// LibreOffice as the other reader of our RTF's right-to-left paragraphs: each one, in the body, in
// a cell and in a nested cell, is read right to left and shown at the side the program shows it
// ("start" in a right-to-left paragraph is its right, "end" its left).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/Office.h"
#include "support/OfficeCorpus.h"
#include "TripCheck.h"

namespace kx::test {
namespace {

// The letters of each paragraph LibreOffice reads right to left, with the side it shows it at, in
// the form of trip_check::ModelDirections.
std::string OfficeDirections(const std::string& xml) {
  struct TStyle {
    std::string Parent, Align, Mode;
  };
  std::map<std::string, TStyle> styles;
  const std::regex style("<style:style style:name=\"([^\"]+)\" style:family=\"paragraph\"([^>]*)>([\\s\\S]*?)</style:style>");
  const std::regex parent("style:parent-style-name=\"([^\"]+)\"");
  const std::regex align("fo:text-align=\"([^\"]+)\""), mode("style:writing-mode=\"([^\"]+)\"");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), style); it != std::sregex_iterator(); ++it) {
    TStyle s;
    std::smatch m;
    const std::string head = (*it)[2], body = (*it)[3];
    if (std::regex_search(head, m, parent)) s.Parent = m[1];
    if (std::regex_search(body, m, align)) s.Align = m[1];
    if (std::regex_search(body, m, mode)) s.Mode = m[1];
    styles[(*it)[1]] = s;
  }
  auto look = [&](std::string name, std::string TStyle::*field) {
    for (int depth = 0; depth < 20 && styles.count(name); ++depth) {
      if (!(styles[name].*field).empty()) return styles[name].*field;
      name = styles[name].Parent;
    }
    return std::string();
  };
  std::string out;
  const std::string body = xml.substr(std::min(xml.find("<office:text"), xml.size()));
  // An empty paragraph ("<text:p .../>") has no end tag.
  const std::regex paragraph("<text:[ph] text:style-name=\"([^\"]+)\"(?:[^>]*[^/>])?>([\\s\\S]*?)</text:[ph]>");
  for (auto it = std::sregex_iterator(body.begin(), body.end(), paragraph); it != std::sregex_iterator(); ++it) {
    if (look((*it)[1], &TStyle::Mode) != "rl-tb") continue;
    const std::u32string letters = trip_check::Letters(std::regex_replace(std::string((*it)[2]), std::regex("<[^>]*>"), ""));
    const std::string a = look((*it)[1], &TStyle::Align);
    const char* side = a == "end" || a == "left" ? "left" : a == "center" ? "centre" : a == "justify" ? "justified" : "right";
    if (!letters.empty()) out += trip_check::Utf8(letters) + " " + side + "\n";
  }
  return out;
}

TEST(RightToLeftOfficeReading, LibreOfficeReadsEachRightToLeftParagraphOnTheSideWeShowIt) {
  if (!CanAskLibreOffice()) GTEST_SKIP() << "soffice is not installed";
  TTripCheck& check = TripChecker();
  TempDir dir;
  std::vector<std::string> files;
  std::map<std::string, std::string> ours;
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    TTripRandom random(seed);
    TTripGenerator g(random);
    TTripDocument d;
    d.Seed = seed;
    for (const TTripShape& shape : TripLastShapes())
      if (shape.Name == std::string("right-to-left paragraphs")) shape.Make(g, d);
    std::unique_ptr<TTripEditor> e = check.Model(d);
    ASSERT_TRUE(e) << d.Describe();
    // Each paragraph the editor shows right to left on the other side too: the side and the
    // direction are the program's own, not the file's.
    if (seed % 2 == 0) {
      TParagras& paragraphs = e->V().GetStyle()->kxSegFormats;
      for (Integer i = 0; i < paragraphs.GetCount(); ++i) {
        TParagra* p = paragraphs.GetItem(i);
        if (p->BiDiMode == kxbdRToL && (p->Alignment == phaLeft || p->Alignment == phaRight))
          p->Alignment = p->Alignment == phaLeft ? phaRight : phaLeft;
      }
    }
    const std::string file = dir / ("d" + std::to_string(seed) + ".rtf");
    ASSERT_TRUE(e->V().SaveRTFToFile(file, false, clWindow, nullptr));
    ours[file] = trip_check::ModelDirections(e->V());
    ASSERT_FALSE(ours[file].empty()) << d.Describe();
    files.push_back(file);
  }
  const auto readings = LibreOfficeConversions(dir, files, "fodt", "fodt");
  for (const std::string& file : files) {
    ASSERT_TRUE(readings.count(file)) << file;
    EXPECT_EQ(OfficeDirections(readings.at(file)), ours[file]) << file;
  }
}

}  // namespace
}  // namespace kx::test
