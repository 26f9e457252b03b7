#pragma once
// The XLS writer: a book's sheets, cells, styles, sizes and merged ranges as the BIFF8 records of
// a Workbook stream, and that stream saved inside a compound file.
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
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
constexpr Word XlsDefaultCellXF = 15;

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
  // Makes Rec the format of the cells written next (nil: the default cell format).
  void SetCellStyle(const TStyleRec* rec);
  Word CurrentXF() const { return currentXF_; }
  void WriteBlank(Integer sheet, Integer col, Integer row);
  void WriteNumber(Integer sheet, Integer col, Integer row, double value);
  void WriteText(Integer sheet, Integer col, Integer row, const WideString& text);
  void WriteBoolean(Integer sheet, Integer col, Integer row, bool value);
  void WriteFormula(Integer sheet, Integer col, Integer row, const TTokenBlock& tokens);
  void WriteMerged(Integer sheet, const TRects& ranges);
  // The Workbook stream.
  std::vector<Byte> StreamBytes();

  Integer SheetCount() const { return Integer(sheets_.size()); }
  const TKxStringTable& Strings() const { return sst_; }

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
    std::vector<Byte> Cells;  // the cell records, each with its header, in the order written
    TRects Merged;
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
  std::map<const TStyleRec*, Word> xfIndex_;
  TKxPalette palette_;
  bool protect_ = false;
  bool defaultLocked_ = false;
  Word currentXF_ = XlsDefaultCellXF;
  TKxStringTable sst_;
  std::vector<Byte> cell_;  // the cell record being written
};

// Sheet names as a file may hold them: at most 31 characters, none of : \ / ? * [ ], not empty,
// unique ignoring case; a changed name keeps as much of the original as it can.
std::vector<WideString> ValidSheetNames(const std::vector<WideString>& names);

// The Workbook stream of a book. Raises EXlsWriteError for a book without sheets.
std::vector<Byte> BuildWorkbookStream(TKxCustomBook& book);
// The book as a compound file with its Workbook stream.
void SaveBookToStream(TKxCustomBook& book, TStream& stream);
// Writes the file atomically (a failed save leaves an existing file as it was). On failure shows
// "Cannot creat file <name>, please close it first." through Message and raises EAbort; a book
// without sheets shows "The workbook has no sheet to save." and writes nothing.
void SaveBookToFile(TKxCustomBook& book, const std::string& fileName,
                    const std::function<void(const std::string&)>& message);

}  // namespace kx
