#pragma once
// The XLS writer: a book's sheets, cells, styles, sizes and merged ranges as the BIFF8 records of
// a Workbook stream, and that stream saved inside a compound file.
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"
#include "workbook/Book.h"
#include "workbook/FormulaEngine.h"

namespace kx {

KX_DECLARE_EXCEPTION(EXlsWriteError, Exception)

// Longest record data; longer records go on in CONTINUE records.
constexpr size_t XlsMaxRecordData = 8224;
// Merged ranges that one MERGEDCELLS record holds.
constexpr size_t XlsMaxMergedPerRecord = 1027;
// Cell format records that the globals begin with; the cell formats of the book follow them.
constexpr Integer XlsFirstCellXF = 21;
// Longest text written as a LABEL record; longer texts go into the shared string table.
constexpr size_t XlsMaxLabelChars = 250;
// The most characters (UTF-16 units) a cell text of the format holds; a longer text is cut.
constexpr size_t XlsMaxCellChars = 32767;
constexpr Word XlsDefaultCellXF = 15;
// The user name of the WRITEACCESS record in every book this writer writes: the mark by which the
// reader knows a book of this program's own. Another program that saves the book writes its
// user's name there.
constexpr char XlsOwnWriterName[] = "PageWeaver";

// BIFF8 pattern number of each fill style 0..17 (the reader maps them back).
extern const Byte XlsFillPatterns[18];

// The shared string table: unique strings with reference counts, split into the SST record and
// its CONTINUE records, and the EXTSST index over them.
class TKxStringTable {
 public:
  // Index of Text (at most 32767 characters; longer texts are cut), appended when new.
  Integer Add(const WideString& text);
  void Clear();
  Integer Count() const { return Integer(entries_.size()); }
  Cardinal References() const { return references_; }
  // Bytes the SST, CONTINUE and EXTSST records take, headers included (0 when empty).
  size_t TotalSize() const;
  // Appends the records; SstOffset is the stream offset at which the SST record starts.
  void WriteTo(std::vector<Byte>& out, Cardinal sstOffset) const;

 private:
  struct TChunk {
    std::vector<Byte> Data;
  };
  struct TEntry {
    size_t Chunk;
    size_t Offset;
  };
  void Append(const WideString& text);
  std::vector<Byte> BuildExtSst(Cardinal sstOffset) const;

  std::vector<TChunk> chunks_;
  std::vector<TEntry> entries_;
  std::unordered_map<WideString, Integer> index_;
  Cardinal references_ = 0;
};

// Bytes in runs, one after the other: a stream of several megabytes that is never moved whole.
using TByteRuns = std::vector<std::vector<Byte>>;
std::vector<Byte> JoinRuns(const TByteRuns& runs);
size_t RunsSize(const TByteRuns& runs);

class TKxExcelFileWriter {
 public:
  explicit TKxExcelFileWriter(Integer pixelsPerInch = 96);

  void SetPalette(const TKxPalette& colours);
  void SetProtect(Integer sheet, bool flag);
  void SetDefaultStyle(const TStyleRec& rec);
  // Appends a sheet; the name must already be valid (ValidSheetNames). Returns its index.
  Integer AddSheet(const WideString& name, bool gridLines, bool visible);
  void AddColInfo(Integer sheet, Integer col, bool hidden, Word width);
  void AddRow(Integer sheet, Integer row, bool hidden, Word height);
  // Makes Rec the format of the cells written next (nil: the default cell format). A FileFormat
  // that is not negative is the number format those cells get in place of the record's.
  void SetCellStyle(const TStyleRec* rec, Integer fileFormat = -1);
  // The file's index of the fixed-point number format with Decimals (0 to 15) decimals, with
  // thousands separators when Grouped: a built-in format, or the one the workbook engine gives
  // that format (its FORMAT record is written with the globals).
  Word FixedFormat(Integer decimals, bool grouped = false);
  Word CurrentXF() const { return currentXF_; }
  void WriteBlank(Integer sheet, Integer col, Integer row);
  void WriteNumber(Integer sheet, Integer col, Integer row, double value);
  // A text longer than XlsMaxCellChars is cut to that length (never inside a surrogate pair)
  // and the cell is listed in CutTexts. An empty text is a blank cell, or with EmptyText an
  // empty text (a cell that formulas count).
  void WriteText(Integer sheet, Integer col, Integer row, const WideString& text, bool emptyText = false);
  void WriteBoolean(Integer sheet, Integer col, Integer row, bool value);
  // An error value: Code is the file's error code (7 #DIV/0!, 42 #N/A, ...).
  void WriteError(Integer sheet, Integer col, Integer row, Byte code);
  // A FORMULA record holding Result, the value the formula has now (readers that show stored
  // results show it), with a STRING record after it for a text result.
  void WriteFormula(Integer sheet, Integer col, Integer row, const TTokenBlock& tokens,
                    const TFormulaValue& result = TFormulaValue());
  void WriteMerged(Integer sheet, const TRects& ranges);
  // The cells the sheet prints (inclusive), written as its built-in Print_Area name.
  void SetPrintArea(Integer sheet, const TRect& area);
  // The Workbook stream, once: as runs of bytes in order (the sheets' cell records in the runs
  // they were written in, not copied), or whole.
  TByteRuns StreamRuns();
  std::vector<Byte> StreamBytes();

  Integer SheetCount() const { return Integer(sheets_.size()); }
  const TKxStringTable& Strings() const { return sst_; }
  struct TCell {
    Integer Sheet, Col, Row;
  };
  // The cells whose text WriteText had to cut, in the order written.
  const std::vector<TCell>& CutTexts() const { return cutTexts_; }

 private:
  struct TRecord {
    Word Id;
    std::vector<Byte> Data;
  };
  struct TSheet {
    WideString Name;
    bool GridLines = true;
    bool Visible = true;
    std::vector<TRecord> ColInfos, Rows;
    TByteRuns Cells;  // the cell records, each with its header, in the order written
    TRects Merged;
    TRect PrintArea{-1, -1, -1, -1};
    Integer LastCol = -1, LastRow = -1;
  };
  TSheet& Sheet(Integer index);
  // Starts the data of a cell record (row, column, format) in the scratch buffer, returned.
  std::vector<Byte>& CellHead(Integer sheet, Integer col, Integer row);
  // Appends the record of the scratch buffer to the sheet's cell records.
  void AddCell(Integer sheet, Word id);
  Word AddFont(const TFR* font);

  Integer pixelsPerInch_;
  std::vector<TSheet> sheets_;
  std::vector<std::vector<Byte>> fonts_;
  std::map<const TFR*, Word> fontIndex_;
  std::vector<std::vector<Byte>> xfs_;
  std::map<std::pair<const TStyleRec*, Integer>, Word> xfIndex_;
  std::set<Word> addedFormats_;  // the fixed-decimal formats used that need a FORMAT record
  std::map<Word, Word> customFormats_;  // the custom formats used and their file indexes
  TKxPalette palette_;
  bool protect_ = false;
  bool defaultLocked_ = false;
  Word currentXF_ = XlsDefaultCellXF;
  TKxStringTable sst_;
  std::vector<Byte> cell_;  // the cell record being written
  std::vector<TCell> cutTexts_;
};

// Sheet names as a file may hold them: at most 31 characters, none of : \ / ? * [ ], not empty,
// unique ignoring case; a changed name keeps as much of the original as it can.
std::vector<WideString> ValidSheetNames(const std::vector<WideString>& names);

// What a save reports beside its message: the system's reason of a failure, and the cells whose
// text was longer than a cell of the format holds and was cut (the file is written all the same).
struct TXlsSaveReport {
  // One line naming the file, e.g. Cannot create file "x.xls". The file is read-only.
  std::string Failure;
  // Each as sheet name (UTF-8), "!", column letters and row number: Sheet1!B3.
  std::vector<std::string> CutCells;
};

// Cell names as Sheet1!A1 for a message: the first 20 joined by ", ", then ", ..." when there
// are more.
std::string XlsCellList(const std::vector<std::string>& cells);
// What a save that cut the texts of Cells says of them, in one line.
std::string XlsCutCellsWarning(const std::vector<std::string>& cells);

// The Workbook stream of a book. Raises EXlsWriteError for a book without sheets. A text cell
// whose text a number format shows as typed ("42", "-1.5", "12000.00") is written as that number
// under that format, so that sums count it (with a sign of either kind, and with thousands
// separators under the grouped format); "042", "1e5", digit codes of 11 digits or more (a
// phone number, an identity card number, with a sign or not) and more digits than a double
// holds stay texts.
// CutCells, when given, receives the cells whose text was cut.
std::vector<Byte> BuildWorkbookStream(TKxCustomBook& book, std::vector<std::string>* cutCells = nullptr);
// The same stream as runs of bytes (StreamRuns).
TByteRuns BuildWorkbookRuns(TKxCustomBook& book, std::vector<std::string>* cutCells = nullptr);
// The book as a compound file with its Workbook stream.
void SaveBookToStream(TKxCustomBook& book, TStream& stream, std::vector<std::string>* cutCells = nullptr);
// Writes the file atomically (a failed save leaves an existing file as it was). On failure shows
// "Cannot creat file <name>, please close it first." and the system's reason on a line of its
// own through Message, and raises EAbort; a book without sheets shows "The workbook has no sheet
// to save." and writes nothing. Report, when given, receives the reason alone and the cut cells.
void SaveBookToFile(TKxCustomBook& book, const std::string& fileName,
                    const std::function<void(const std::string&)>& message,
                    TXlsSaveReport* report = nullptr);

}  // namespace kx
