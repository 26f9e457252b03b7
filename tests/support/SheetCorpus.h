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
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/SysUtils.h"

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

// The text the reader shows of the cell in column Col (0 the label) of the row labelled Label,
// where LibreOffice shows Shown (UTF-8).
inline std::string Expected(TCorpusReader reader, const std::string& label, size_t col, std::string shown) {
  if (col == 0) return shown;
  // The values of the number rows (formats.bas), and the rows whose format our reader does not
  // know: native numerals show the General number, which the import then takes (our book keeps
  // the format for its own write).
  static const char* const kNumbers[8] = {"1234.5678", "-1234.5678", "0", "0.5", "0.125", "-0.0004", "12345678", "3.14159"};
  if (reader != TCorpusReader::LibreOfficeAfterTrip && label == "zh [DBNum1]0") return kNumbers[col - 1];
  // LibreOffice keeps its truth values as BOOLERR records under the code
  // "TRUE";"TRUE";"FALSE" and shows them as 1 and 0; our reader reads the records as the texts
  // TRUE and FALSE, which our writer then writes as texts.
  if (label.size() > 3 && label.substr(3) == "BOOLEAN" && (col == 1 || col == 2)) return col == 1 ? "TRUE" : "FALSE";
  return shown;
}

}  // namespace kx::test
