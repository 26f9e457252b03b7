// csv2xls OUT.xls IN.csv...: writes one sheet per CSV file (UTF-8, RFC 4180 quoting), named after
// the file, through the XLS facade exactly as the editor's export does. A failure exits with 1
// (2 for a wrong command line) and one line naming the file and the reason; a text longer than
// an XLS cell holds is cut, and a field past the last column (IV) or row (65,536) of a sheet is left
// out; both are named on standard error (the file is written).
#include <cstdio>
#include <string>
#include <vector>

#include "CsvFields.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Process.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/ExcelRW.h"
#include "workbook/XlsWriter.h"

namespace {

// The CSV text of File; false with the reason when it cannot be read or is no UTF-8 text (a
// workbook or a picture named .csv is refused, not written as a sheet of garbage).
bool ReadCsv(const std::string& file, std::string& text, std::string& reason) {
  try {
    text = kx::ReadFileBytes(file);
  } catch (const kx::Exception& e) {
    reason = e.Message;
    return false;
  }
  if (!kx::TakeCsvText(text)) {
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
  // The fields past the last column or row of a sheet, which no cell holds: their number, and the
  // first of them for the message.
  size_t outsideCount = 0;
  std::vector<std::string> outside;
  rw.OnMessage = [&](const std::string& text) {
    if (failure.empty()) failure = text;
  };
  try {
    for (int a = 2; a < argc && failure.empty(); ++a) {
      std::string csv;
      if (!ReadCsv(argv[a], csv, failure)) break;
      const std::string name = kx::ChangeFileExt(kx::ExtractFileName(argv[a]), "");
      if (!rw.AddSheet(name)) break;
      kx::ForEachCsvField(csv, [&](size_t c, size_t r, const std::string& text) {
        if (kx::IsBlankCsvField(text)) return;
        if (kx::CsvFieldInSheet(c, r))
          rw.GetCell(kx::Integer(c), kx::Integer(r)).SetText(text);
        else if (++outsideCount <= 21)
          outside.push_back(kx::ExtractFileName(argv[a]) + " row " + std::to_string(r + 1) + " field " +
                            std::to_string(c + 1));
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
  if (outsideCount)
    std::fprintf(stderr, "csv2xls: %s: %zu %s past the %d columns and %d rows a sheet holds, left out: %s\n",
                 out.c_str(), outsideCount, outsideCount == 1 ? "field lies" : "fields lie",
                 int(kx::kFormulaColCount), int(kx::kFormulaRowCount), kx::XlsCellList(outside).c_str());
  if (!rw.CutCells().empty())
    std::fprintf(stderr, "csv2xls: %s: %s\n", out.c_str(), kx::XlsCutCellsWarning(rw.CutCells()).c_str());
  return 0;
}
