// csv2xls OUT.xls IN.csv...: writes one sheet per CSV file (UTF-8, RFC 4180 quoting), named after
// the file, through the XLS facade exactly as the editor's export does. A failure exits with 1
// (2 for a wrong command line) and one line naming the file and the reason; a text longer than
// an XLS cell holds is cut, and the cells are named on standard error (the file is written).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsWriter.h"

namespace {

// Calls Put(col, row, field) for each field of Text, row by row; a field's text is valid during
// the call only.
template <class TPut>
void ForEachField(const std::string& text, TPut&& put) {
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
bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

// The CSV text of File; false with the reason when it cannot be read or is no UTF-8 text (a
// workbook or a picture named .csv is refused, not written as a sheet of garbage).
bool ReadCsv(const std::string& file, std::string& text, std::string& reason) {
  try {
    text = kx::ReadFileBytes(file);
  } catch (const kx::Exception& e) {
    reason = e.Message;
    return false;
  }
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  if (text.find('\0') != std::string::npos || !kx::IsWellFormedUtf8(text)) {
    reason = file + " is not a CSV file in UTF-8";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc < 3) {
    std::fprintf(stderr, "usage: csv2xls OUT.xls IN.csv...\n");
    return 2;
  }
  const std::string out = argv[1];
  if (!kx::SameText(kx::ExtractFileExt(out), ".xls")) {
    std::fprintf(stderr, "csv2xls: cannot write %s: the output is an XLS workbook, named .xls\n",
                 out.c_str());
    return 2;
  }
  kx::TExcelRW rw;
  std::string failure;
  rw.OnMessage = [&](const std::string& text) {
    if (failure.empty()) failure = text;
  };
  try {
    for (int a = 2; a < argc && failure.empty(); ++a) {
      std::string csv;
      if (!ReadCsv(argv[a], csv, failure)) break;
      const std::string name = kx::ChangeFileExt(kx::ExtractFileName(argv[a]), "");
      if (!rw.AddSheet(name)) break;
      ForEachField(csv, [&rw](size_t c, size_t r, const std::string& text) {
        if (!Blank(text)) rw.GetCell(kx::Integer(c), kx::Integer(r)).SetText(text);
      });
    }
    if (failure.empty()) rw.SaveToFile(out);
  } catch (const kx::Exception& e) {
    // A failed save: the system's reason alone, naming the file (read-only, a folder, a full disk).
    failure = !rw.LastError().empty() ? rw.LastError() : failure.empty() ? e.Message : failure;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "csv2xls: %s\n", failure.c_str());
    return 1;
  }
  if (!rw.CutCells().empty())
    std::fprintf(stderr, "csv2xls: %s: %s\n", out.c_str(), kx::XlsCutCellsWarning(rw.CutCells()).c_str());
  return 0;
}
