// csv2xls OUT.xls IN.csv...: writes one sheet per CSV file (UTF-8, RFC 4180 quoting), named after
// the file, through the XLS facade exactly as the editor's export does.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "workbook/ExcelRW.h"

namespace {

using TRow = std::vector<std::string>;

std::vector<TRow> ParseCsv(const std::string& text) {
  std::vector<TRow> rows;
  TRow row;
  std::string field;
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
      row.push_back(field);
      field.clear();
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(field);
      field.clear();
      rows.push_back(row);
      row.clear();
      any = false;
    } else {
      field += c;
    }
  }
  if (any) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

std::string Trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  if (argc < 3) {
    std::fprintf(stderr, "usage: csv2xls OUT.xls IN.csv...\n");
    return 2;
  }
  kx::TExcelRW rw;
  std::string failure;
  rw.OnMessage = [&](const std::string& text) { failure = text; };
  try {
    for (int a = 2; a < argc; ++a) {
      const std::string name = kx::ChangeFileExt(kx::ExtractFileName(argv[a]), "");
      if (!rw.AddSheet(kx::Utf8ToAnsi(name))) break;
      const std::vector<TRow> rows = ParseCsv(kx::ReadFileBytes(argv[a]));
      for (size_t r = 0; r < rows.size(); ++r)
        for (size_t c = 0; c < rows[r].size(); ++c) {
          const std::string text = kx::Utf8ToAnsi(rows[r][c]);
          if (Trim(text).empty()) continue;
          rw.GetCell(kx::Integer(c), kx::Integer(r)).SetText(text);
        }
    }
    if (failure.empty()) rw.SaveToFile(argv[1]);
  } catch (const kx::Exception& e) {
    if (failure.empty()) failure = e.Message;
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "csv2xls: %s\n", failure.c_str());
    return 1;
  }
  return 0;
}
