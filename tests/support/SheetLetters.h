#pragma once
// A sheet of letters that code page 936 holds in part or not at all (German, Polish, Portuguese,
// Korean, the half-width yen, characters beyond the BMP) beside Chinese that it holds, as
// LibreOffice keeps such a sheet: a flat OpenDocument spreadsheet, which a test has LibreOffice
// turn into the .xls our readers take, and the same rows as a CSV file (UTF-8).
#include <string>
#include <vector>

namespace kx::test {

// The sheet's texts, row by row. BeyondBmp adds a row of characters beyond the BMP.
inline std::vector<std::vector<std::string>> LetterRows(bool beyondBmp = true) {
  std::vector<std::vector<std::string>> rows = {
      {"Straße GmbH", "Gonçalves 김철수"},
      {"Łódź", "São Paulo"},
      {"¥500", "合同金额 #1"},
  };
  if (beyondBmp) rows.push_back({"𠀋𪚥", "张𠀋"});
  return rows;
}

// The rows as a flat OpenDocument spreadsheet of text cells, on a sheet named "Łódź 김".
inline std::string LettersFods(bool beyondBmp = true) {
  std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
 <office:body><office:spreadsheet>
  <table:table table:name="Łódź 김">
)";
  for (const std::vector<std::string>& row : LetterRows(beyondBmp)) {
    xml += "   <table:table-row>\n";
    for (const std::string& text : row)
      xml += "    <table:table-cell office:value-type=\"string\"><text:p>" + text + "</text:p></table:table-cell>\n";
    xml += "   </table:table-row>\n";
  }
  return xml + "  </table:table>\n </office:spreadsheet></office:body></office:document>\n";
}

// The rows as CSV, lines ending in CR LF (as xls2csv writes them).
inline std::string LettersCsv(bool beyondBmp = true) {
  std::string csv;
  for (const std::vector<std::string>& row : LetterRows(beyondBmp)) {
    for (size_t c = 0; c < row.size(); ++c) csv += (c ? "," : "") + row[c];
    csv += "\r\n";
  }
  return csv;
}

}  // namespace kx::test
