#pragma once
// The CSV reading of csv2xls (UTF-8, RFC 4180 quoting), apart from the program so that its fuzz
// entry point reads a text exactly as the program does.
#include <cstddef>
#include <string>

#include "platform/rtl/CodePage.h"
#include "workbook/FormulaEngine.h"

namespace kx {

// Calls Put(col, row, field) for each field of Text, row by row; a field's text is valid during
// the call only.
template <class TPut>
void ForEachCsvField(const std::string& text, TPut&& put) {
  std::string field;
  size_t col = 0, row = 0;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    any = true;
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      put(col++, row, field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      put(col, row, field);
      field.clear();
      col = 0;
      ++row;
      any = false;
    } else {
      field += c;
    }
  }
  if (any) put(col, row, field);
}

// Blanks and tabs alone: no cell.
inline bool IsBlankCsvField(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// Whether the field at Col, Row has a cell in a sheet of the file format (column IV and row 65,536
// the last); a field past them is left out of the workbook, and named.
inline bool CsvFieldInSheet(size_t col, size_t row) {
  return col < size_t(kFormulaColCount) && row < size_t(kFormulaRowCount);
}

// The file's bytes as CSV text: a leading byte order mark taken off; false when they are no UTF-8
// text (a workbook or a picture named .csv is refused, not written as a sheet of garbage).
inline bool TakeCsvText(std::string& bytes) {
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  return bytes.find('\0') == std::string::npos && IsWellFormedUtf8(bytes);
}

}  // namespace kx
