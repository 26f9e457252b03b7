// xls2csv [--values] [--names] FILE.xls OUTDIR: writes each sheet of the workbook as OUTDIR/<sheet
// index>.csv (UTF-8, RFC 4180 quoting), reading the cells through the XLS facade exactly as the
// editor's import does. With --values each cell is written as the sheet shows it instead: a
// formula cell as the result our formula engine computes (an error as its error text), a number
// in the cell's number format. With --names one line per sheet goes to standard output: its
// index, a tab and its name. A failure exits with 1 (2 for a wrong command line) and one line
// naming the file and the reason. Records and cells of a damaged book that were left out are
// named in one line on standard error, and the rest is written.
#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsReader.h"

namespace {

std::string Quote(const std::string& field) {
  if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
  std::string out = "\"";
  for (char c : field) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  kx::IgnoreFileSizeSignal();
  bool values = false, names = false, wrong = false;
  for (int a = 1; a + 2 < argc; ++a) {
    const std::string option = argv[a];
    if (option == "--values") values = true;
    else if (option == "--names") names = true;
    else wrong = true;
  }
  if (argc < 3 || wrong) {
    std::fprintf(stderr, "usage: xls2csv [--values] [--names] FILE.xls OUTDIR\n");
    return 2;
  }
  const char* file = argv[argc - 2];
  kx::TExcelRW rw;
  std::string failure;
  rw.OnMessage = [&](const std::string& text) {
    if (failure.empty()) failure = text;
  };
  rw.OpenFile(file);
  if (!failure.empty()) {
    // The reason, naming the file: no such file, a folder, or no workbook.
    const std::string why = rw.LastError().empty() ? std::string(file) + ": " + failure : rw.LastError();
    std::fprintf(stderr, "xls2csv: %s\n", why.c_str());
    return 1;
  }
  // Records and cells a damaged book left out are named; the rest is written.
  if (const std::string lost = kx::XlsReadLossesWarning(rw.ReadLosses()); !lost.empty())
    std::fprintf(stderr, "xls2csv: %s: %s\n", file, lost.c_str());
  const std::string dir = argv[argc - 1];
  if (!kx::ForceDirectories(dir)) {
    std::fprintf(stderr, "xls2csv: cannot create the folder %s%s\n", dir.c_str(),
                 kx::FileExists(dir) ? ": a file has that name" : "");
    return 1;
  }
  for (kx::Integer s = 0; s < rw.GetSheetCount(); ++s) {
    rw.SetActiveSheet(s);
    if (names) std::printf("%d\t%s\n", int(s), rw.Book().ActivePage()->Name().c_str());
    const kx::Integer cols = rw.GetColCount(s), rows = rw.GetRowCount(s);
    std::string csv;
    // Room for short cells (a sparse sheet's large extent asks no more than 64 MB).
    csv.reserve(std::min<size_t>(size_t(rows) * size_t(cols) * 8, size_t(64) << 20));
    for (kx::Integer r = 0; r < rows; ++r) {
      for (kx::Integer c = 0; c < cols; ++c) {
        if (c) csv += ',';
        std::string text;
        if (values) {
          kx::Integer colour = -1;
          bool number = false;
          text = rw.Book().ActivePage()->ShownText(c, r, colour, number);
        } else {
          text = rw.GetCell(c, r).GetText();
        }
        csv += Quote(text);
      }
      csv += "\r\n";
    }
    try {
      kx::WriteFileAtomic(kx::IncludeTrailingPathDelimiter(dir) + std::to_string(s) + ".csv", csv);
    } catch (const kx::Exception& e) {
      std::fprintf(stderr, "xls2csv: %s\n", e.Message.c_str());
      return 1;
    }
  }
  return 0;
}
