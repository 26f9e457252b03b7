#pragma once
// The XLS reader: the BIFF8 records of a Workbook stream walked once and written into a book
// (sheets, cell values and formulas, styles, sizes, merged ranges, defined names, the palette);
// an older BIFF5 workbook's too (its texts in its code page, its formulas as their results).
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Types.h"
#include "workbook/Book.h"
#include "workbook/FormulaReader.h"

namespace kx {

// Raised for a Workbook stream that is damaged (a record, string or token that reaches beyond
// its data, a missing CONTINUE record, an index beyond its table).
KX_DECLARE_EXCEPTION(EXlsReadError, Exception)
// Raised for a workbook whose records are encrypted (protected by a password).
KX_DECLARE_EXCEPTION(EXlsProtectedError, EXlsReadError)
// Raised when the book's ReadSizeCheck stops a read: the workbook is sound, only larger than its
// reader takes.
KX_DECLARE_EXCEPTION(EXlsTooLarge, Exception)

// One merged range read from a file (zero-based, inclusive).
struct TReadMergedRange {
  Integer Sheet, FirstCol, FirstRow, LastCol, LastRow;
};
// The program-wide list of merged ranges read from XLS files, in file order.
std::vector<TReadMergedRange>& ReadMergedRanges();

class TKxExcelFileReader : public IFormulaFileSource {
 public:
  explicit TKxExcelFileReader(TKxCustomBook& book);
  ~TKxExcelFileReader() override;

  // Walks the records of a Workbook stream into the book (whose sheets were removed before).
  // Raises EXlsReadError for damaged data.
  void ReadRecords(const Byte* data, size_t size);
  // What the records read say of the file (its date system, its texts' code page).
  TBookFileFacts Facts() const { return {date1904_, codePage_}; }

 private:
  struct TRecord;
  struct TSheetEntry {
    UTF8String Name;
    Cardinal Offset = 0;
    Integer Page = -1;  // the book's sheet index; -1 for a sheet that is not loaded
    bool Taken = false;  // a substream of the stream is this sheet's
  };
  struct TPendingCell {
    Integer Col, Row, XF;
  };

  void Dispatch(TRecord& r);
  void DispatchSheetRecord(TRecord& r);
  void ReadBoundSheet(TRecord& r);
  void ReadFont(TRecord& r);
  void ReadFormat(TRecord& r);
  void ReadXF(TRecord& r);
  void ReadPalette(TRecord& r);
  void ReadSst(TRecord& r);
  void ReadName(TRecord& r);
  void ReadFormula(TRecord& r);
  void ReadSharedFormula(TRecord& r);
  void ReadArray(TRecord& r);
  void ReadMerged(TRecord& r);
  void ReadCellRecord(TRecord& r);
  // The rows and columns the value of the cell record Id (Size bytes of Data) reaches: (0, 0)
  // for a record that gives no cell a value the sheet's used range counts.
  std::pair<Integer, Integer> ValueReach(Word id, const Byte* data, size_t size) const;
  // The book's ReadSizeCheck, asked of the current sheet when record R makes its cells reach
  // further, or claims more in its DIMENSIONS record (then confirmed by the sheet's cells, read
  // ahead without being stored). Raises EXlsTooLarge when it answers False.
  void WatchSize(const TRecord& r);
  // Whether record R gives a value to a cell past the sheet's last column.
  bool ValuePastTheGrid(const TRecord& r) const;
  std::vector<std::pair<Integer, Integer>> reach_;  // by the book's page
  const Byte* data_ = nullptr;  // the stream being read
  size_t size_ = 0;
  // Counts a sheet's record that was skipped (damaged, or a cell naming a string the table does
  // not hold) in the book's ReadLosses, with its cell or sheet.
  void NoteLoss(const TRecord& r, bool missingString);

  TKxBook* Sheet() const;
  // Applies the cell format XF (when valid) to the cell.
  void ApplyStyle(Integer col, Integer row, Integer xf);
  void SetText(Integer col, Integer row, Integer xf, const UTF8String& text, TCellKind kind = ckString);
  void SetNumber(Integer col, Integer row, Integer xf, double value);
  // Stores formula text; false when the cell did not become a formula.
  bool SetFormula(Integer col, Integer row, Integer xf, const UTF8String& text);
  Integer PageOfSheetIndex(Integer index) const;
  Word FormatOfXF(Integer xf) const;

  // IFormulaFileSource
  Integer SheetNameCount() override;
  UTF8String SheetName(Integer index) override;
  Integer ExternSheetToSheet(Integer externIndex) override;
  Integer ExternSheetLast(Integer externIndex) override;
  UTF8String ExternBook(Integer externIndex, UTF8String& sheet) override;
  Integer NameCount() override { return Integer(names_.size()); }
  UTF8String NameAt(Integer index) override;

  TKxCustomBook& book_;
  Integer pixelsPerInch_;
  std::vector<TSheetEntry> sheets_;
  Integer currentPage_ = -1;
  std::vector<std::unique_ptr<TFR>> fonts_;
  std::vector<TStyleRec> xfs_;
  std::vector<UTF8String> sst_;
  std::map<Integer, std::string> formats_;  // the FORMAT strings, UTF-8
  std::vector<UTF8String> names_;
  // The EXTERNSHEET entries: a SUPBOOK (the workbook the entry refers to) and a range of its
  // sheets.
  struct TExternSheet {
    Integer Book, First, Last;
  };
  std::vector<TExternSheet> externSheets_;
  // The SUPBOOK records in file order: this workbook, or another one (its file name and sheets).
  struct TSupBook {
    bool Own = true;
    UTF8String Name;
    std::vector<UTF8String> Sheets;
  };
  std::vector<TSupBook> supBooks_;
  void ReadSupBook(TRecord& r);
  const TExternSheet* ExternSheet(Integer externIndex) const;
  bool date1904_ = false;
  // The book's WRITEACCESS names this program's writer (XlsOwnWriterName): only then are the
  // sheets' print areas (PrintAreas, read from the globals' NAME records) the tables the sheets
  // were written from, and taken when the globals end. Another program's print area may reach
  // over formatted empty cells beyond the data; it is not read.
  bool ownWriter_ = false;
  std::vector<std::pair<Integer, TRect>> printAreas_;
  static bool IsOwnWriteAccess(const TRecord& r);
  // A BIFF5 workbook (a version 0x500 BOF): its strings are bytes in the code page of its
  // CODEPAGE record, without flags; its formulas are read as their cached results.
  bool biff5_ = false;
  Integer codePage_ = 1252;
  bool codePageNamed_ = false;  // a CODEPAGE record was read
  // A BIFF5 string of Count bytes at Pos in the file's code page; Pos moves past it.
  UTF8String ByteString(const TRecord& r, size_t& pos, size_t count) const;
  // The string of a cell, sheet, font or format record: Count characters at Pos (a flags byte
  // first in BIFF8); Pos moves past it.
  UTF8String RecordString(const TRecord& r, size_t& pos, size_t count) const;
  void ReadXF5(TRecord& r);
  // Completes an XF's style from its font and format indices, alignment byte, fill pattern and
  // fill colours (foreground in bits 0-6, background in bits 7-13) and appends it.
  void AddXF(TStyleRec& rec, Integer font, Word format, Byte align, Integer pattern, Word colours);
  bool pendingString_ = false;
  TPendingCell pendingCell_{};
  // The current sheet has a STANDARDWIDTH record, whose width a DEFCOLWIDTH does not replace.
  bool standardWidth_ = false;
  // Cells whose formula is a shared one, by the shared formula's first cell (row, column).
  std::map<std::pair<Integer, Integer>, std::vector<TPendingCell>> sharedUsers_;
  std::map<std::pair<Integer, Integer>, std::vector<Byte>> sharedTokens_;
  std::unique_ptr<TgsReader> formulaReader_;
};

// Reads a Workbook stream into the book, replacing its content, with the book's load protocol
// (update lock, loading flag, quiet formula engine). On damaged data the book is left holding one
// empty sheet and EXlsReadError is raised.
void LoadWorkbookStream(TKxCustomBook& book, const Byte* data, size_t size);
// What a read left out (the book's ReadLosses) in one line of English for the tools' standard
// error; empty when nothing was.
std::string XlsReadLossesWarning(const TBookReadLosses& losses);

// The book's load of an XLS file through its compound file. A missing file, a file that is no
// compound file or holds no Workbook stream shows "invalid file" through Message and leaves the
// book as it was, with the cause in Reason when it is given (from a file, one line naming the
// file: its system error, or why it is no workbook); damaged records raise EXlsReadError (the
// book then holds one empty sheet).
void LoadBookFromStream(TKxCustomBook& book, TStream& stream,
                        const std::function<void(const std::string&)>& message,
                        std::string* reason = nullptr);
void LoadBookFromFile(TKxCustomBook& book, const std::string& fileName,
                      const std::function<void(const std::string&)>& message,
                      std::string* reason = nullptr);

}  // namespace kx
