#pragma once
// The formula engine of a book: formula records, defined names, compiling formula text into
// token strings and back (TFunHan), evaluation, recalculation in dependency order with circular
// reference detection, and keeping references right when rows and columns move.
//
// The engine reaches the book's cells only through IFormulaHost, so it depends on no sheet or
// storage class: the book implements the host over its sheets.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"
#include "workbook/FormulaTokens.h"

namespace kx {

// Error codes of formula values; their texts are FormulaErrorText.
enum : Byte {
  feNull = 1,   // null intersection
  feDiv0 = 2,   // division by zero
  feValue = 3,  // invalid value
  feRef = 4,    // invalid reference
  feNum = 5,    // invalid number
  feName = 6,   // unknown name
  feNA = 7,     // not available
};
// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NUM!", "#NAME?", "#N/A"; empty for other codes.
std::string FormulaErrorText(Byte code);
// The error code whose text is Text exactly; 0 for any other text.
Byte ErrorCodeOfText(std::string_view text);
// The engine error code of a BIFF8 error constant (0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A);
// 0 for other bytes.
Byte ErrorCodeFromFile(Byte fileCode);

// A value as formulas see it. Texts are UTF-8.
struct TFormulaValue {
  enum TKind : Byte { fvEmpty, fvNumber, fvString, fvBool, fvError };
  TKind Kind = fvEmpty;
  double Number = 0;
  std::string Text;
  bool Bool = false;
  Byte Error = 0;

  static TFormulaValue Num(double v) { TFormulaValue r; r.Kind = fvNumber; r.Number = v; return r; }
  static TFormulaValue Str(std::string s) { TFormulaValue r; r.Kind = fvString; r.Text = std::move(s); return r; }
  static TFormulaValue Boolean(bool b) { TFormulaValue r; r.Kind = fvBool; r.Bool = b; return r; }
  static TFormulaValue Err(Byte code) { TFormulaValue r; r.Kind = fvError; r.Error = code; return r; }
  bool IsError() const { return Kind == fvError; }
};

// The value a plain (non-formula) cell text stands for: empty, a number (the settings' decimal
// separator), TRUE or FALSE in any case, otherwise a string. Text is UTF-8.
TFormulaValue ClassifyCellText(const UTF8String& text, const TRegionalSettings& rs);

// One formula cell's compiled formula and last result.
class TFormulaRec {
 public:
  Integer Sheet = 0;
  Integer Col = 0;
  Integer Row = 0;
  TTokenBlock Tokens;
  // The last value; an error value goes with state 0. Held as a value (not as a one-token
  // block) so that result texts longer than a string token are kept whole.
  bool HasResult = false;
  TFormulaValue Result;
  Integer Depth = 0;
  Byte State = 2;      // 2 normal, 0 the last calculation ended in an error
  Integer SweepMark = 0;
  Byte Failed = 0;
  // Bookkeeping of the dependency-ordered recalculation.
  Cardinal Pass = 0;       // the pass in which Result was computed
  bool InProgress = false; // being calculated now
  bool Evaluating = false; // its tokens are being run now
  bool Circular = false;   // read while its tokens ran: its result is an error
};

// A defined name.
struct TMZD {
  UTF8String Name;
  Byte Sheet = 0;
  Integer FirstCol = 0;
  Integer FirstRow = 0;
  Integer LastCol = 0;
  Integer LastRow = 0;
};
using TMZDMR = std::vector<TMZD>;

// What the engine reads of a cell: its formula record, or the value of its text.
struct TFormulaCell {
  TFormulaRec* Formula = nullptr;
  TFormulaValue Value;
  UTF8String Text;  // the stored text (UTF-8)
};

// The book as the formula engine sees it.
class IFormulaHost {
 public:
  virtual ~IFormulaHost() = default;
  virtual Integer SheetCount() = 0;
  virtual UTF8String SheetName(Integer index) = 0;
  virtual TFormulaCell ReadCell(Integer sheet, Integer col, Integer row) = 0;
  // 1 + the highest column and row of the sheet that hold anything; cells beyond are empty.
  // Ranges are walked only inside this extent.
  virtual void UsedExtent(Integer sheet, Integer& cols, Integer& rows) = 0;
  // The engine wrote the formula text of a compiled formula cell anew (references moved).
  virtual void WriteFormulaText(Integer sheet, Integer col, Integer row, const UTF8String& text) = 0;
  // The formula of the cell became invalid: the cell turns into a text cell holding Text; the
  // engine has already dropped the record.
  virtual void ReplaceWithText(Integer sheet, Integer col, Integer row, const UTF8String& text) = 0;
  // The book shows formulas instead of their values.
  virtual bool ShowFormulas() { return false; }
  virtual const TRegionalSettings& Settings() { return DefaultRegionalSettings(); }
  // The number in the cell's number format (formatted display text).
  virtual UTF8String FormatNumber(Integer sheet, Integer col, Integer row, double value);
  // A text or truth-value result as the cell's number format shows a text (its text section).
  virtual UTF8String FormatText(Integer sheet, Integer col, Integer row, const UTF8String& text) {
    (void)sheet, (void)col, (void)row;
    return text;
  }
  virtual void ShowMessage(const std::string& text) { (void)text; }
};

class TForSta;

// Compiler, text writer and evaluator of one formula record at a time.
class TFunHan {
 public:
  explicit TFunHan(TForSta* engine);
  virtual ~TFunHan() = default;

  // Compiles formula text (UTF-8) into the record's token block. Problems are reported
  // through the engine; the error code holds the first error.
  virtual void Compile(const UTF8String& text, TFormulaRec* rec);
  // "=" followed by the expression (UTF-8); sets the error code on a malformed string.
  virtual UTF8String FormulaText(TFormulaRec* rec);
  // The record's tokens in BIFF8 file form.
  virtual TTokenBlock ToFileTokens(TFormulaRec* rec);
  // Evaluates the record's tokens and replaces its result block.
  virtual void Evaluate(TFormulaRec* rec);
  virtual void Reset(TFormulaRec* rec, bool freeResult);

  Byte ErrorCode() const { return FErrorCode; }
  // The separators in force after the clash rule (list separator and decimal separator differ).
  char ListSeparator() const { return FListSep; }
  char DecimalSeparator() const { return FDecimalSep; }
  const TRegionalSettings& Settings() const { return FSettings; }

 private:
  friend class TFormulaEvaluator;
  void SetupDelimiters();
  void Report(const std::string& message);
  void SetError(Byte code) { if (FErrorCode == 0) FErrorCode = code; }

  // Compiler
  std::string PrepareText(const std::string& text);
  void ParseText(const std::string& text, int nesting);
  bool IsDelimiter(char c) const;
  void ResolveOperators(size_t first);
  void ResolveSegment(size_t first, size_t last);
  bool ClassifyOperand(const std::string& token);
  bool ParseReference(const std::string& token, TTokenBlock& out);
  bool ParseCorner(const std::string& text, Integer baseRow, Integer baseCol, TRefPart& part);
  Integer MatchName(const std::string& text, bool prefix) const;
  size_t MatchSheetPrefix(const std::string& text) const;
  Integer SheetIndexByName(const std::string& name) const;
  std::string CornerText(const TRefPart& p, Integer baseRow, Integer baseCol) const;
  std::string SheetTextForFormula(Integer index) const;
  // Whether Text, upper-cased, is sheet Index's name as formula text writes it or as it stands.
  bool IsSheetText(Integer index, std::string_view text) const;
  std::string NumberText(double v) const;

  TForSta* FEngine;
  Integer FBaseCol = 0;
  Byte FErrorCode = 0;
  Integer FBaseSheet = 0;
  Integer FBaseRow = 0;
  TFormulaRec* FRec = nullptr;
  TMARKs FStack;
  TRegionalSettings FSettings;
  char FListSep = ',';
  char FDecimalSep = '.';
  std::string FOperators[18];
};

// The book's formula engine.
class TForSta {
 public:
  explicit TForSta(IFormulaHost* host);
  virtual ~TForSta();
  TForSta(const TForSta&) = delete;
  TForSta& operator=(const TForSta&) = delete;

  virtual void AddRecord(TFormulaRec* rec);  // takes ownership
  // Compiles Text as the formula of the cell. Returns the new record (owned by the engine) with
  // FormulaText set to the text the cell keeps; nullptr when the cell stays a text cell.
  virtual TFormulaRec* SetCellFormula(Integer sheet, Integer col, Integer row, const UTF8String& text,
                                      UTF8String& formulaText);
  virtual TFormulaRec* CloneRecord(const TFormulaRec* rec);
  // Gives a record a new cell (a pasted or copied formula); positions change only through here.
  void MoveRecord(TFormulaRec* rec, Integer sheet, Integer col, Integer row);
  virtual bool DeleteName(const UTF8String& name);
  virtual Integer AddName(const UTF8String& name, Integer sheet, bool check, const TRect& rect);
  virtual void RemoveRecord(TFormulaRec* rec);
  virtual void CalculateRecord(TFormulaRec* rec);
  virtual void RecalculateAll();
  virtual void SwapSheetIndex(Integer a, Integer b);
  virtual void SheetDeleted(Integer index);

  void Clear();
  UTF8String GetDisplayText(TFormulaRec* rec, bool formatted);
  UTF8String FormulaText(TFormulaRec* rec);
  TTokenBlock ToFileTokens(TFormulaRec* rec);
  void OffsetRecord(TFormulaRec* rec, Integer colOffset, Integer rowOffset);
  // After whole columns R.Left..R.Right (byColumns) or rows R.Top..R.Bottom of Sheet were
  // inserted or deleted.
  void ShiftReferences(Integer sheet, const TRect& r, bool byColumns, bool deleted);
  void Suspend(bool on) { FSuspension += on ? 1 : -1; }
  Integer RecordCount() const { return Integer(FRecords.size() - FHoles); }
  bool HasRecord(const TFormulaRec* rec) const;

  // The value of a cell as formulas read it (a formula cell is calculated when it has to be).
  TFormulaValue CellValue(Integer sheet, Integer col, Integer row);
  // The same for a cell already read from the host.
  TFormulaValue CellValue(const TFormulaCell& cell);
  // The value a formula record holds as its result.
  static TFormulaValue ResultValue(const TFormulaRec* rec);
  // The result as a one-token block: ptgNum, ptgBool, ptgStr, or one byte holding an error code.
  static TTokenBlock ResultBlock(const TFormulaRec* rec);

  const TMZDMR& Names() const { return FNames; }
  IFormulaHost* Host() const { return FHost; }
  bool GetR1C1() const { return FR1C1; }
  void SetR1C1(bool v) { FR1C1 = v; }
  bool GetQuiet() const { return FQuiet; }
  void SetQuiet(bool v) { FQuiet = v; }
  bool Aborted() const { return FAborted; }
  bool CircularState() const { return FCircularState; }
  // Messages shown so far (the texts are those given to the host), for callers that log them.
  Integer MessageCount() const { return FMessageCount; }

 private:
  friend class TFunHan;
  friend class TFormulaEvaluator;
  void Report(const std::string& message);
  void ReportCircular();
  void CalculateOne(TFormulaRec* rec);
  void CalculateWithDependencies(TFormulaRec* rec);
  void Dependencies(TFormulaRec* rec, std::vector<TFormulaRec*>& out);
  void BuildIndex();
  TFormulaRec* RecordAt(Integer sheet, Integer col, Integer row);
  std::unique_ptr<TFormulaRec> Detach(TFormulaRec* rec);
  // Closes the places Detach left in the record list, keeping the records' order.
  void Compact();

  IFormulaHost* FHost;
  bool FCircularFlag = false;
  bool FCircularState = false;
  TMZDMR FNames;
  bool FAborted = false;
  bool FQuiet = false;
  // The records in the order they came; a record Detach took out leaves an empty place until
  // the next walk over the list closes it, so that freeing a sheet of formulas takes time in its
  // size. FPositions finds a record's place.
  std::vector<std::unique_ptr<TFormulaRec>> FRecords;
  std::unordered_map<const TFormulaRec*, size_t> FPositions;
  size_t FHoles = 0;
  std::unique_ptr<TFunHan> FCompiler;
  Integer FSuspension = 0;
  bool FR1C1 = false;
  Integer FMessageCount = 0;
  Cardinal FPass = 1;
  Integer FNested = 0;  // calculations nested through CellValue
  bool FInSweep = false;
  bool FIndexValid = false;
  std::map<std::tuple<Integer, Integer, Integer>, TFormulaRec*> FIndex;  // (sheet, col, row)
};

// Column letters for 0-based column indices ("A", "Z", "AA" ...), and back (-1 when the text is
// not a column name or the column does not fit 32 bits).
std::string FormulaColumnName(Integer index);

// The grid that references address: the rows and columns of a sheet of the file format books are
// exchanged in (row 65,536 and column IV the last). A text past it is no reference (it reads as a
// name), and a reference that lands past it is an invalid reference, never a wrapped one.
constexpr Integer kFormulaRowCount = 65536;
constexpr Integer kFormulaColCount = 256;

// Whether Text spells one cell of the grid in A1 style ("AB12", "$A$1", "iv65536"): such a text
// is read as that cell wherever a defined name of the same spelling is not known.
bool SpellsCellReference(std::string_view text);

// A sheet's name as formula text writes it before "!": between apostrophes, each apostrophe in it
// doubled, when it holds anything but letters, digits, "_" and ".", begins with a digit or spells
// a cell ("'My Sheet'", "'2008'", "'Bob''s'", "销售表", "Sheet2").
std::string FormulaSheetName(const UTF8String& name);

}  // namespace kx
