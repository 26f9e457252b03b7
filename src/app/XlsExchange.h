#pragma once
// Tables to and from XLS workbooks through the workbook facade: every sheet with a used range
// becomes a table, every table of a document a sheet of its own. Sizes, merged cells, colours,
// borders, fonts, alignments and texts are mapped; what lies outside the tables is neither read
// nor written. Installed as the editor's XLS hooks at start.
#include <string>
#include <vector>

#include "platform/rtl/Types.h"

namespace kx {

struct TBookReadLosses;
class TCusPageWeaver;
class TStream;

// The most table positions an XLS import builds, over all its sheets: about 2.5 KB each, so that
// an import stays within a few hundred MB.
constexpr Integer kMaxImportPositions = 100000;

// Appends one table per sheet with a used range to Target's document, named "Form" + the sheet
// index, and gives the document's tables their number row (which lays them out); each cell keeps
// the height it is laid out at. False with the reason when the file cannot be read.
// A workbook that would cost too much fails the import before any table is made, with the
// reason: a sheet of more than kMaxTableRows - 1 rows (the import adds a row of column numbers),
// or more than kMaxImportPositions positions in the used ranges of all sheets together (number
// rows included; every position becomes a table cell of a few KB). It fails as soon as its
// reading meets a cell past the bound (or a sheet's DIMENSIONS record claims more and the
// sheet's cells, read ahead, confirm it), before the workbook is read whole.
// Notice, when given, says what the workbook's damage left out (XlsReadLossesNotice; empty when
// nothing).
bool ImportXlsTables(TCusPageWeaver& target, const std::string& fileName, std::string& error,
                     std::string* notice = nullptr);
// The same from a stream holding the workbook file; Name stands for it in messages. MaxPositions
// lowers the bound on positions for a caller that must answer faster than a user's import.
bool ImportXlsTables(TCusPageWeaver& target, TStream& stream, const std::string& name,
                     std::string& error, Integer maxPositions = kMaxImportPositions,
                     std::string* notice = nullptr);
// What the window says after an import of a workbook whose damaged records or cells were left
// out (TBookReadLosses); empty when nothing was.
std::string XlsReadLossesNotice(const TBookReadLosses& losses);
// What an XLS export reports.
struct TXlsExportReport {
  // Why the export failed, as the window shows it (with the workbook's own message).
  std::string Error;
  // When the file could not be written: the system's reason alone, one line naming the file.
  std::string Failure;
  // The cells whose text was longer than an XLS cell holds and was cut in the file written, each
  // as sheet name, "!", column letters and row number (UTF-8).
  std::vector<std::string> CutCells;
  // What the workbook could not hold, a line each (UTF-8): of a table larger than a sheet (256
  // columns, 65,536 rows) its columns and rows past the sheet's, with the cells that begin
  // there; of a table's name longer than a sheet's name (31 characters) the sheet's name.
  std::vector<std::string> LeftOut;
};
// Writes every table of the editor's document to a sheet of its own. False with the reason
// when the workbook cannot be written (the file is then left as it was).
bool ExportXlsTables(TCusPageWeaver& editor, const std::string& fileName, TXlsExportReport& report);
// What the window says of the cut cells after a successful export; empty when there are none.
std::string XlsCutCellsNotice(const std::vector<std::string>& cells);
// What the window and docconv say of what the workbook could not hold (the report's LeftOut);
// empty when everything fitted.
std::string XlsLeftOutNotice(const std::vector<std::string>& leftOut);
void InstallXlsHooks();

// Sheet names from table names: at most 31 characters, none of : \ / ? * [ ], not empty, and
// unique without regard to case (a clash gets " (2)", " (3)", ...).
std::vector<AnsiString> MakeSheetNames(const std::vector<AnsiString>& tableNames);

}  // namespace kx
