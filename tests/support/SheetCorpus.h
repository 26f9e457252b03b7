#pragma once
// The sheet corpus (tests/data/corpus/sheets, made by its make.sh): formats.xls, a workbook
// LibreOffice wrote with a row for every number, currency, date, time, percent, fraction,
// scientific and text format its format dialog offers in English and Chinese (and formats of
// users' own), and formats.csv, LibreOffice's csv of that file with every cell as it shows it.
// Column A of a row is "<locale> <format code>", B to I the values under that format.
//
// What the program shows of a cell (its sheet, xls2csv --values, the import into a contract, a
// trip through our XLS) is compared with the csv cell by cell through Expected(), which names
// every cell where the program shows something else, and why.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"
#include "TempDir.h"

namespace kx::test {

using TCsv = std::vector<std::vector<std::string>>;

// RFC 4180: fields parted by commas, quoted fields with doubled quotes inside; lines end in LF
// or CR LF.
inline TCsv ParseCsv(std::string_view text) {
  TCsv rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any || !field.empty()) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::string CorpusFile(const std::string& name) {
  return std::string(KX_SOURCE_DIR) + "/tests/data/corpus/sheets/" + name;
}

// Who shows the cell.
enum class TCorpusReader {
  Ours,                  // our reader of LibreOffice's file (the sheet, xls2csv, the import)
  LibreOfficeAfterTrip,  // LibreOffice reading the file our writer made of our book of it
  LibreOfficeAfterContract,  // LibreOffice reading the export of the contract it was imported into
};

// Whether a format code (LibreOffice's spelling, as the corpus labels it) shows a date: a year,
// a day, a day or month name, a quarter, or months without hours and seconds.
inline bool ShowsADate(std::string code) {
  std::string bare;
  bool quoted = false;
  for (char c : code) {
    if (c == '"') quoted = !quoted;
    else if (!quoted) bare += char(std::toupper(static_cast<unsigned char>(c)));
  }
  const size_t bracket = bare.find(']');
  if (bracket != std::string::npos) bare = bare.substr(bracket + 1);
  return bare.find_first_of("YDNQ") != std::string::npos || bare.find("MMM") != std::string::npos ||
         (bare.find('M') != std::string::npos && bare.find_first_of("HS") == std::string::npos);
}

// Cells not compared with LibreOffice's: a date of serial 1 to 60 (the date rows' 1.5 in column
// 3), which our reader shows in the 1900 date system, with its 29 February, as the file means
// it (1.5 is 1900-01-01 12:00), and LibreOffice a day earlier (1899-12-31 12:00). Its reading
// of our own file, and of a contract's export (which keeps each cell's number), shows its day
// again.
inline bool NotCompared(TCorpusReader reader, const std::string& label, size_t col) {
  return reader == TCorpusReader::Ours && col == 3 && label.size() > 3 && ShowsADate(label.substr(3));
}

// The text the reader shows of the cell in column Col (0 the label) of the row labelled Label,
// where LibreOffice shows Shown (UTF-8).
inline std::string Expected(TCorpusReader reader, const std::string& label, size_t col, std::string shown) {
  if (col == 0) return shown;
  // The values of the number rows (formats.bas), and the rows whose format our reader does not
  // know: native numerals show the General number, which the import then takes (our book keeps
  // the format for its own write, and the contract the format and the number for its export).
  static const char* const kNumbers[8] = {"1234.5678", "-1234.5678", "0", "0.5", "0.125", "-0.0004", "12345678", "3.14159"};
  if (reader == TCorpusReader::Ours && label == "zh [DBNum1]0") return kNumbers[col - 1];
  // LibreOffice keeps its truth values as BOOLERR records under the code
  // "TRUE";"TRUE";"FALSE" and shows them as 1 and 0; our reader shows the truth values TRUE and
  // FALSE, which our writer writes back as truth values, which LibreOffice shows as it showed
  // its own.
  if (reader == TCorpusReader::Ours && label.size() > 3 && label.substr(3) == "BOOLEAN" && (col == 1 || col == 2))
    return col == 1 ? "TRUE" : "FALSE";
  // A fixed denominator takes the nearest numerator, a half upward as Excel shows it (0.125 is
  // 1/4 and 13/100); LibreOffice takes the even one.
  if (reader == TCorpusReader::Ours && col == 5 && label.size() > 3) {
    if (label.substr(3) == "# ?/4") return " 1/4";
    if (label.substr(3) == "# ?\?/100") return " 13/100";
  }
  return shown;
}

// The standing grid (grid.xls, made by grid.sh): every code of formats.xls and the codes of a
// Chinese office's sheets ("cn <code>", without a locale, the built-in ones as the built-in
// strings), each a row, against one set of values, which the row "en General" shows. What our
// reader shows of it (Ours: the sheet, xls2csv --values, the import) is compared with grid.csv,
// LibreOffice's csv of the file as shown, cell by cell: the result names each cell that differs
// from LibreOffice's but where a rule below says why it differs on purpose.
inline std::vector<std::string> GridDifferences(const TCsv& ours, const std::string& who) {
  const TCsv theirs = ParseCsv(ReadAll(CorpusFile("grid.csv")));
  std::vector<std::string> out;
  if (theirs.size() < 200 || ours.size() != theirs.size()) {
    out.push_back(who + ": " + std::to_string(ours.size()) + " rows, LibreOffice's csv has " +
                  std::to_string(theirs.size()));
    return out;
  }
  const std::vector<std::string>* values = nullptr;
  for (const auto& row : theirs)
    if (row.at(0) == "en General") values = &row;
  if (!values) return {"grid.csv has no row \"en General\""};
  // The General number as the program writes it: LibreOffice writes a positive exponent in three
  // digits (1E+020), the program in two at least (1E+20).
  auto general = [](std::string s) {
    const size_t e = s.find("E+");
    if (e == std::string::npos || s.size() != e + 5 || s[e + 2] != '0') return s;
    return s.substr(0, e + 2) + s.substr(e + 3);
  };
  // Blanks aside, the text reads as the value V: a number, or a fraction N/D of it.
  auto readsAs = [](std::string s, double v) {
    s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
    const size_t bar = s.find('/');
    const double n = std::strtod(s.c_str(), nullptr);
    const double x = bar == std::string::npos ? n : n / std::strtod(s.c_str() + bar + 1, nullptr);
    return !s.empty() && std::fabs(x - v) <= 1e-15 * std::fabs(v);
  };
  for (size_t r = 0; r < theirs.size(); ++r) {
    const std::string& label = theirs[r].at(0);
    const std::string code = label.substr(3);
    for (size_t c = 0; c < theirs[r].size(); ++c) {
      const std::string mine = c < ours[r].size() ? ours[r][c] : std::string();
      const std::string& value = (*values)[c];
      std::string want = theirs[r][c];
      // Serials from 1 to 60 under a date code: our reader shows the 1900 date system's day,
      // LibreOffice the day before.
      const double number = std::strtod(value.c_str(), nullptr);
      if (c > 0 && number >= 1 && number < 61 && ShowsADate(code)) continue;
      if (c > 0) {
        // LibreOffice cannot split a number this large into a whole part and a fraction (#FMT);
        // our reader shows it, the fraction's places blank (or beyond 10^15 as the General
        // number).
        if (want == "#FMT") {
          if (!readsAs(mine, std::strtod(value.c_str(), nullptr)))
            out.push_back(who + ", row " + std::to_string(r + 1) + " (" + label + "), column " + std::to_string(c) +
                          ": \"" + mine + "\" does not read as " + value);
          continue;
        }
        if (code == "General" || code == "常规" || code == "BOOLEAN") want = general(want);
        // Native numerals: our reader shows the General number (our book keeps the code for its
        // own write).
        if (code.find("[DBNum") != std::string::npos) want = general(value);
        // LibreOffice's own truth values: the first two it writes as numbers under its code
        // "TRUE";"TRUE";"FALSE", which it shows as TRUE and our reader, as the code is
        // LibreOffice's alone, as the numbers; the zero it writes as a truth value, which it
        // shows as 0 and our reader as FALSE.
        if (code == "BOOLEAN" && c <= 3) want = c == 3 ? "FALSE" : general(value);
        // The hundredfold of 1.005 and of 9.995 is a hair below a half in binary
        // (100.49999999999999): LibreOffice rounds it down under "0%" alone, our reader on its
        // 15 significant digits, as LibreOffice does under "0.00" (1.01) and every other code.
        if (code == "0%" && (value == "1.005" || value == "9.995")) want = value == "1.005" ? "101%" : "1000%";
        // A fixed denominator takes the nearest numerator and a half away from 0, counted on the
        // 15 significant digits (2.675 is 2 68/100), as Excel shows it; LibreOffice takes the
        // even numerator.
        const size_t bar = code.rfind('/');
        if (bar != std::string::npos && bar + 1 < code.size() &&
            code.find_first_not_of("0123456789", bar + 1) == std::string::npos) {
          const double den = std::strtod(code.c_str() + bar + 1, nullptr), v = std::strtod(value.c_str(), nullptr);
          char digits[40];
          std::snprintf(digits, sizeof digits, "%.14e", std::fabs(v) * den);
          const double scaled = std::strtod(digits, nullptr);
          if (scaled - std::floor(scaled) == 0.5 && readsAs(mine, std::copysign(std::round(scaled) / den, v))) want = mine;
        }
        // A code without a locale names morning and afternoon as it is written (AM, PM);
        // LibreOffice on a Chinese system in Chinese.
        if (label.compare(0, 3, "cn ") == 0 && code.find("AM/PM") != std::string::npos)
          want = StringReplace(StringReplace(want, "上午", "AM"), "下午", "PM");
      }
      if (mine != want)
        out.push_back(who + ", row " + std::to_string(r + 1) + " (" + label + "), column " + std::to_string(c) +
                      " (" + value + "): \"" + mine + "\", LibreOffice \"" + theirs[r][c] + "\"");
    }
  }
  return out;
}

}  // namespace kx::test
