#pragma once
// The workbooks of tests/data/corpus/xlshabits (made by its make.py and make.sh): XLS files in
// the habits of the spreadsheet programs offices use (shared strings cut across CONTINUE records,
// rich and phonetic strings, RK numbers, shared and array formulas, a BIFF5 workbook of code page
// 936, chart and hidden sheets, unusual compound files), each beside LibreOffice's reading of
// every sheet, as it shows its cells (F.libreoffice/<sheet name>.csv).
//
// HabitDifferences compares the sheets a reader shows of a file with LibreOffice's reading and
// names every difference that is not one of those listed here with its reason.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SheetCorpus.h"
#include "TempDir.h"

namespace kx::test {

inline std::string HabitCorpusDir() { return std::string(KX_SOURCE_DIR) + "/tests/data/corpus/xlshabits"; }

// The corpus's workbooks (names without ".xls"), sorted.
inline std::vector<std::string> HabitWorkbooks() {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(HabitCorpusDir()))
    if (e.path().extension() == ".xls") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// LibreOffice's reading of workbook Name: its csv by sheet name.
inline std::map<std::string, TCsv> HabitReadings(const std::string& name) {
  std::map<std::string, TCsv> sheets;
  const std::filesystem::path dir = HabitCorpusDir() + "/" + name + ".libreoffice";
  if (!std::filesystem::is_directory(dir)) return sheets;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    sheets[e.path().stem().string()] = ParseCsv(ReadAll(e.path().string()));
  return sheets;
}

// Rows and columns without a shown text at the end of a sheet are not part of its reading.
inline TCsv TrimmedCsv(TCsv rows) {
  for (auto& row : rows)
    while (!row.empty() && row.back().empty()) row.pop_back();
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// A sheet of LibreOffice's reading that the program does not load, with why.
inline std::string HabitSheetNotLoaded(const std::string& sheet) {
  static const std::map<std::string, std::string> notLoaded = {
      {"隐藏", "a hidden sheet"}, {"底稿", "a hidden sheet"}, {"图表1", "a chart sheet"},
      {"Chart1", "a chart sheet"}, {"Macro1", "a macro sheet"}};
  auto it = notLoaded.find(sheet);
  return it == notLoaded.end() ? std::string() : it->second;
}

// What the program shows where LibreOffice shows Theirs in workbook Name, sheet Sheet, at
// (Row, Col) (zero-based): a truth value of a file (a BOOLERR cell, a formula's truth result)
// is the text "TRUE" or "FALSE", where LibreOffice shows it as the number 1 or 0.
inline std::string HabitExpected(const std::string& name, const std::string& sheet, size_t row, size_t col,
                                 const std::string& theirs) {
  struct TKept {
    const char* Name;
    const char* Sheet;
    size_t Row, Col;
    const char* Ours;
  };
  static const TKept kept[] = {
      {"numbers", "Numbers", 12, 0, "TRUE"},       {"numbers", "Numbers", 12, 1, "FALSE"},
      {"book-stream", "Numbers", 12, 0, "TRUE"},   {"book-stream", "Numbers", 12, 1, "FALSE"},
      {"formulas", "Formulas", 1, 4, "TRUE"},
  };
  for (const TKept& k : kept)
    if (name == k.Name && sheet == k.Sheet && row == k.Row && col == k.Col) return k.Ours;
  return theirs;
}

// What a reader shows on purpose at (Sheet, Row, Col) instead of LibreOffice's reading (true,
// with the text in Ours), e.g. the import's formula text.
using THabitOwn = std::function<bool(const std::string& sheet, size_t row, size_t col, std::string& ours)>;

// Every difference between the sheets Ours (by name, in the program's order) and LibreOffice's
// reading of workbook Name, one line each, naming Who read it.
inline std::vector<std::string> HabitDifferences(const std::string& name,
                                                 const std::vector<std::pair<std::string, TCsv>>& ours,
                                                 const std::string& who, const THabitOwn& own = {}) {
  std::vector<std::string> out;
  const std::map<std::string, TCsv> theirs = HabitReadings(name);
  const std::string where = who + ", " + name + ".xls";
  if (theirs.empty()) out.push_back(where + ": LibreOffice has no reading of it");
  std::set<std::string> seen;
  for (const auto& [sheet, rows] : ours) {
    seen.insert(sheet);
    auto it = theirs.find(sheet);
    if (it == theirs.end()) {
      out.push_back(where + ": sheet \"" + sheet + "\" is not in LibreOffice's reading");
      continue;
    }
    const TCsv mine = TrimmedCsv(rows), reading = TrimmedCsv(it->second);
    for (size_t r = 0; r < std::max(mine.size(), reading.size()); ++r) {
      const size_t cols = std::max(r < mine.size() ? mine[r].size() : 0, r < reading.size() ? reading[r].size() : 0);
      for (size_t c = 0; c < cols; ++c) {
        const std::string& a = r < mine.size() && c < mine[r].size() ? mine[r][c] : std::string();
        const std::string b = r < reading.size() && c < reading[r].size() ? reading[r][c] : std::string();
        std::string expected = HabitExpected(name, sheet, r, c, b);
        if (own) own(sheet, r, c, expected);
        if (a != expected)
          out.push_back(where + ", sheet \"" + sheet + "\", row " + std::to_string(r + 1) + ", column " +
                        std::to_string(c + 1) + ": \"" + a + "\" where \"" + expected + "\" was expected" +
                        (expected != b ? " (LibreOffice: \"" + b + "\")" : ""));
      }
    }
  }
  for (const auto& [sheet, rows] : theirs)
    if (!seen.count(sheet) && HabitSheetNotLoaded(sheet).empty())
      out.push_back(where + ": sheet \"" + sheet + "\" of LibreOffice's reading is missing");
  return out;
}

}  // namespace kx::test
