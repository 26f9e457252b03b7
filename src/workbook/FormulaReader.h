#pragma once
// The file formula reader: turns the BIFF8 parsed-expression tokens of a FORMULA record into
// formula text ("=" and the expression, A1 style) that the formula engine compiles again.
// Tokens it cannot express make the whole result empty.
#include <functional>
#include <string>
#include <vector>

#include "platform/rtl/RegionalSettings.h"
#include "platform/rtl/Types.h"

namespace kx {

// What the reader needs of the XLS reader: the book's sheet names in the file, the mapping of
// external-sheet indices to sheet indices, and the defined names read so far.
class IFormulaFileSource {
 public:
  virtual ~IFormulaFileSource() = default;
  virtual Integer SheetNameCount() = 0;
  virtual UTF8String SheetName(Integer index) = 0;
  // The sheet index of an external-sheet (XTI) index; -1 when there is none or it is a sheet of
  // another workbook.
  virtual Integer ExternSheetToSheet(Integer externIndex) = 0;
  // The last sheet of the index's sheet range (Sheet1:Sheet3), the first sheet for one sheet; -1
  // when a sheet of the range is not in the book.
  virtual Integer ExternSheetLast(Integer externIndex) { return ExternSheetToSheet(externIndex); }
  // For an index that refers to another workbook: that book's file name, with its sheet's name in
  // Sheet; empty for this book's sheets.
  virtual UTF8String ExternBook(Integer externIndex, UTF8String& sheet) {
    (void)externIndex;
    sheet.clear();
    return UTF8String();
  }
  virtual Integer NameCount() = 0;
  virtual UTF8String NameAt(Integer index) = 0;  // 0-based
  virtual void ShowMessage(const std::string& text) { (void)text; }
};

class TgsReader {
 public:
  using THandler = std::function<bool(TgsReader&, void* userData)>;

  explicit TgsReader(IFormulaFileSource* source);
  virtual ~TgsReader() = default;

  // The formula text (UTF-8), or an empty text when the formula cannot be converted.
  virtual UTF8String ToText(Integer col, Integer row, Word length, const Byte* tokens);
  // Registers a handler for a token code; it returns false to stop the conversion.
  virtual void SetHandler(Byte code, THandler routine, void* userData);
  // The separators of formula text (the same pair the compiler uses).
  void SetSettings(const TRegionalSettings& rs);

 private:
  struct TEntry {
    THandler Routine;
    void* UserData = nullptr;
  };
  bool CallHandler(Byte code);
  void RegisterHandlers();
  bool Need(size_t n) const { return size_t(FPosition) + n <= FLength; }
  Word Word16(size_t at) const;
  std::string CellText(Word rowWord, Word colWord, bool relativeToBase) const;
  std::string SheetText(Word externIndex) const;
  // Cells (a cell or an area) on the sheet or sheet range of the external-sheet index.
  std::string SheetReference(Word externIndex, const std::string& cells) const;
  bool Binary(Byte code);
  bool Function(Integer number, Integer count);

  Integer FBaseCol = 0;
  bool FStop = false;
  Word FPosition = 0;
  IFormulaFileSource* FSource;
  Integer FBaseRow = 0;
  std::vector<std::string> FStack;  // UTF-8 texts
  Byte FCode = 0;
  const Byte* FTokens = nullptr;
  Word FLength = 0;
  TEntry FHandlers[256];
  bool FUnknownFunction = false;
  bool FUnconvertible = false;
  char FListSep = ',';
  TRegionalSettings FSettings;
};

}  // namespace kx
