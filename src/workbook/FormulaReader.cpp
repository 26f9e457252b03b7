/*
 * Rewrites a formula stored as binary tokens, operands before operators, as formula text. ToText
 * walks the bytes and passes each token code to the routine registered for it. Operand routines
 * push text on a stack of strings; operators and functions replace their operands there with the
 * combined text. The base cell, separators, stack and read position are members shared by the
 * handlers, so a reader converts one formula at a time. A handler that fails returns false, and
 * ToText then gives an empty string instead of part of a formula.
 */
#include "workbook/FormulaReader.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/Surrogates.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"
#include "workbook/FormulaFunctions.h"
#include "workbook/FormulaTokens.h"

namespace kx {

namespace {

// Indexed by token code minus 3, so the order must follow the token codes. Binary is the reader of
// this table; the unary handlers write their own signs.
const char* const kOperators[18] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=",
                                    ">=", ">", "<>", " ", ",", ":", "", "-", "%"};

}  // namespace

// The source may be null: name tokens then fail, and sheet references get an error text in place
// of the sheet name.
TgsReader::TgsReader(IFormulaFileSource* source) : FSource(source) {
  SetSettings(DefaultRegionalSettings());
  RegisterHandlers();
}

// Keeps the list and decimal separators different, since with one character for both, 1,5 could be
// a number or two arguments. If both are ',', the list separator becomes ';'; if both are ';', the
// decimal separator becomes '.'.
void TgsReader::SetSettings(const TRegionalSettings& rs) {
  FSettings = rs;
  char l = rs.ListSeparator, d = rs.DecimalSeparator;
  if (l == d) {
    if (d == ';')
      d = '.';
    else
      l = ';';
  }
  FSettings.ListSeparator = l;
  FSettings.DecimalSeparator = d;
  FListSep = l;
}

// Replaces whatever was registered for the code. An empty routine makes the token count as
// unsupported.
void TgsReader::SetHandler(Byte code, THandler routine, void* userData) {
  FHandlers[code].Routine = std::move(routine);
  FHandlers[code].UserData = userData;
}

// False means either that no routine exists or that the routine failed; ToText treats both alike.
bool TgsReader::CallHandler(Byte code) {
  if (!FHandlers[code].Routine) return false;
  return FHandlers[code].Routine(*this, FHandlers[code].UserData);
}

Word TgsReader::Word16(size_t at) const { return GetWordLE(FTokens + at); }

// The low 14 bits of colWord are the column, 0x4000 marks a relative column and 0x8000 a relative
// row. These flags decide where "$" is written, and with relativeToBase also which parts are
// offsets from the base cell.
std::string TgsReader::CellText(Word rowWord, Word colWord, bool relativeToBase) const {
  bool colRel = (colWord & 0x4000) != 0, rowRel = (colWord & 0x8000) != 0;
  Int64 col = colWord & 0x3FFF;
  Int64 row = rowWord;
  if (relativeToBase) {
    // Relative parts are signed offsets here: with base column 3, a low byte of 0xFE is -2 and
    // gives column 1. With base row 4, a row word of 0xFFFF is -1 and gives row 3, written as 4.
    if (colRel) col = Int64(int8_t(Byte(colWord & 0xFF))) + FBaseCol;
    if (rowRel) row = Int64(int16_t(rowWord)) + FBaseRow;
  }
  // Only an offset can lead below zero, as the absolute parts are unsigned. Such a reference
  // becomes the error text.
  if (col < 0 || row < 0) return FormulaErrorText(feRef);
  std::string s;
  if (!colRel) s += "$";
  s += FormulaColumnName(Integer(col));
  if (!rowRel) s += "$";
  s += IntToStr(row + 1);
  return s;
}

namespace {

// A 3-D reference over several sheets is pushed as its one-sheet references, each after this
// mark; a function that sums or counts its arguments takes them as arguments of its own, and a
// formula that keeps the mark in any other place is not converted.
constexpr char kSheetSpan = '\x01';

// The functions that take any number of references and treat Sheet1:Sheet3!A1 as the list of the
// cells of each sheet.
bool TakesSheetSpans(const char* name) {
  static const char* const kNames[] = {"SUM", "AVERAGE", "AVERAGEA", "COUNT", "COUNTA", "MAX", "MAXA", "MIN",
                                       "MINA", "PRODUCT", "STDEV", "STDEVA", "STDEVP", "STDEVPA", "VAR",
                                       "VARA", "VARP", "VARPA"};
  for (const char* n : kNames)
    if (std::strcmp(n, name) == 0) return true;
  return false;
}

}  // namespace

std::string TgsReader::SheetText(Word externIndex) const {
  // The externIndex is a key that the source resolves, not a sheet number.
  if (!FSource) return "#" + FormulaErrorText(feRef) + "3D";
  // Another workbook's sheet: its text names the book, which the engine does not compile, so the
  // cell keeps the file's result.
  UTF8String otherSheet;
  const UTF8String book = FSource->ExternBook(externIndex, otherSheet);
  if (!book.empty()) return "'[" + book + "]" + otherSheet + "'";
  Integer sheet = FSource->ExternSheetToSheet(externIndex);
  // The resolved number is checked against the sheet count before SheetName is asked for it.
  if (sheet < 0 || sheet >= FSource->SheetNameCount()) return "#" + FormulaErrorText(feRef) + "3D";
  return FormulaSheetName(FSource->SheetName(sheet));
}

// Puts the sheet in front of a cell or area text. For a range over sheets North and South with
// $A$1 it returns mark, North!$A$1, mark, South!$A$1, which Function later splits at the marks.
std::string TgsReader::SheetReference(Word externIndex, const std::string& cells) const {
  const Integer first = FSource ? FSource->ExternSheetToSheet(externIndex) : -1;
  const Integer last = FSource ? FSource->ExternSheetLast(externIndex) : -1;
  // A negative first sheet covers a null source and an index that resolves to no sheet; SheetText
  // chooses the text for those cases.
  if (first < 0 || last == first) return SheetText(externIndex) + "!" + cells;
  if (last < first || last >= FSource->SheetNameCount()) return std::string(1, kSheetSpan);
  std::string out;
  for (Integer s = first; s <= last; ++s) out += kSheetSpan + FormulaSheetName(FSource->SheetName(s)) + "!" + cells;
  return out;
}

bool TgsReader::Binary(Byte code) {
  if (FStack.size() < 2) {
    FUnconvertible = true;
    return false;
  }
  // The right operand was pushed last, so it comes off first, and the left one is extended in
  // place. No parentheses are added, because the file has a token of its own for them.
  std::string r = FStack.back();
  FStack.pop_back();
  // Index 13 is the union operator, which must use the same list separator as function arguments.
  std::string op = code - 3 == 13 ? std::string(1, FListSep) : kOperators[code - 3];
  FStack.back() += op + r;
  return true;
}

// Replaces the top count entries of the stack with one call text. With "1", "2", "3" on the stack,
// number 4 and count 2 leave "1" and "SUM(2,3)" when the separator is a comma. A count of 0 takes
// nothing and pushes a call such as PI().
bool TgsReader::Function(Integer number, Integer count) {
  Integer f = FindFunctionByNumber(number);
  if (f < 0) {
    FUnknownFunction = true;
    return false;
  }
  // A negative count means that the token carried none.
  if (count < 0) count = FunctionAt(f).FixedCount;
  if (size_t(count) > FStack.size()) {
    FUnconvertible = true;
    return false;
  }
  std::string s = std::string(FunctionAt(f).Name) + "(";
  // Walks from the deepest argument up, which is the order in which they were written.
  for (size_t k = FStack.size() - size_t(count); k < FStack.size(); ++k) {
    if (k > FStack.size() - size_t(count)) s += FListSep;
    const std::string& arg = FStack[k];
    // For other functions the mark stays in the text, and ToText rejects the formula at the end.
    if (!arg.empty() && arg[0] == kSheetSpan && TakesSheetSpans(FunctionAt(f).Name)) {
      // The references of a sheet range, one argument each.
      for (size_t at = 1; at <= arg.size();) {
        // Each piece runs to the next mark or to the end. With mark, A!A1, mark, B!A1 (10
        // characters), the pieces are 1 to 4 and 6 to 9; then at becomes 11 and the loop ends.
        const size_t next = std::min(arg.find(kSheetSpan, at), arg.size());
        if (at > 1) s += FListSep;
        s += arg.substr(at, next - at);
        at = next + 1;
      }
      continue;
    }
    s += arg;
  }
  FStack.resize(FStack.size() - size_t(count));
  FStack.push_back(s + ")");
  return true;
}

// On entry to a handler FPosition is already past the token code, and the handler must move it
// past its own payload, or the next payload byte would be taken for a token. The shared lambdas
// are captured by value because the handlers outlive this call.
void TgsReader::RegisterHandlers() {
  // Each handler checks that its payload is there before it reads it.
  auto payload = [](TgsReader& r, size_t n) {
    if (!r.Need(n)) {
      r.FUnconvertible = true;
      return false;
    }
    return true;
  };
  // One routine serves the whole run of binary codes and learns the operator from FCode.
  for (Byte c = ptgAdd; c <= ptgRange; ++c)
    SetHandler(c, [](TgsReader& r, void*) { return r.Binary(r.FCode); }, nullptr);
  // Unary plus changes no value, so its sign is dropped and only the presence of an operand is
  // checked.
  SetHandler(ptgUplus, [](TgsReader& r, void*) {
    if (r.FStack.empty()) r.FUnconvertible = true;
    return !r.FStack.empty();
  }, nullptr);
  auto unary = [](TgsReader& r, void*) {
    if (r.FStack.empty()) {
      r.FUnconvertible = true;
      return false;
    }
    if (r.FCode == ptgUminus) r.FStack.back() = "-" + r.FStack.back();
    if (r.FCode == ptgPercent) r.FStack.back() += "%";
    // This token keeps the grouping: 1, 2, add, parentheses, 3, multiply becomes (1+2)*3.
    if (r.FCode == ptgParen) r.FStack.back() = "(" + r.FStack.back() + ")";
    return true;
  };
  SetHandler(ptgUminus, unary, nullptr);
  SetHandler(ptgPercent, unary, nullptr);
  SetHandler(ptgParen, unary, nullptr);
  // Shared and array formulas, data tables and memory tokens cannot be expressed.
  auto drop = [](TgsReader& r, void*) {
    r.FUnconvertible = true;
    return false;
  };
  SetHandler(ptgExp, drop, nullptr);
  SetHandler(ptgTbl, drop, nullptr);
  SetHandler(ptgMemFunc, drop, nullptr);
  SetHandler(ptgMemAreaN, drop, nullptr);
  SetHandler(ptgMemNoMemN, drop, nullptr);
  SetHandler(ptgStr, [payload](TgsReader& r, void*) {
    if (!payload(r, 2)) return false;
    // The first byte counts characters, not bytes, and bit 0 of the second says whether each takes
    // two bytes. Three wide characters therefore need 6 bytes.
    size_t n = r.FTokens[r.FPosition];
    bool wide = (r.FTokens[r.FPosition + 1] & 1) != 0;
    r.FPosition += 2;
    if (!payload(r, wide ? 2 * n : n)) return false;
    WideString w;
    for (size_t k = 0; k < n; ++k)
      w.push_back(wide ? char16_t(r.Word16(r.FPosition + 2 * k)) : char16_t(r.FTokens[r.FPosition + k]));
    r.FPosition = Word(r.FPosition + (wide ? 2 * n : n));
    ReplaceLoneSurrogates(w);  // "#", as in a cell's text
    std::string s = WideToUtf8(w), q = "\"";
    for (char c : s) {
      // A quote inside a literal is doubled, so a"b is written as "a""b".
      if (c == '"') q += '"';
      q += c;
    }
    r.FStack.push_back(q + "\"");
    return true;
  }, nullptr);
  SetHandler(ptgAttr, [payload](TgsReader& r, void*) {
    if (!payload(r, 3)) return false;
    Byte grbit = r.FTokens[r.FPosition];
    Word data = r.Word16(r.FPosition + 1);
    r.FPosition += 3;
    // A jump table of data + 1 words follows; data = 2 means 6 bytes to skip. Left in place, they
    // would be read as tokens.
    if (grbit & 0x04) {
      if (!payload(r, 2 * (size_t(data) + 1))) return false;
      r.FPosition = Word(r.FPosition + 2 * (size_t(data) + 1));
    }
    if (grbit & 0x10) {
      if (r.FStack.empty()) {
        r.FUnconvertible = true;
        return false;
      }
      if (!r.Function(4, 1)) return false;  // SUM of the one argument
    }
    return true;
  }, nullptr);
  SetHandler(ptgErr, [payload](TgsReader& r, void*) {
    if (!payload(r, 1)) return false;
    Byte code = ErrorCodeFromFile(r.FTokens[r.FPosition]);
    r.FPosition += 1;
    // An error code that has no counterpart is written as the value error.
    r.FStack.push_back(FormulaErrorText(code ? code : Byte(feValue)));
    // An error literal ends the conversion: ToText returns this text alone, even when other
    // operands are still on the stack.
    r.FStop = true;
    return true;
  }, nullptr);
  SetHandler(ptgBool, [payload](TgsReader& r, void*) {
    if (!payload(r, 1)) return false;
    r.FStack.push_back(r.FTokens[r.FPosition] ? "TRUE" : "FALSE");
    r.FPosition += 1;
    return true;
  }, nullptr);
  SetHandler(ptgInt, [payload](TgsReader& r, void*) {
    if (!payload(r, 2)) return false;
    // An unsigned 16-bit integer.
    r.FStack.push_back(IntToStr(r.Word16(r.FPosition)));
    r.FPosition += 2;
    return true;
  }, nullptr);
  SetHandler(ptgNum, [payload](TgsReader& r, void*) {
    if (!payload(r, 8)) return false;
    // Uses the adjusted settings, so the decimal separator cannot be mistaken for the list
    // separator.
    r.FStack.push_back(FloatToStr(GetDoubleLE(r.FTokens + r.FPosition), r.FSettings));
    r.FPosition += 8;
    return true;
  }, nullptr);
  auto func = [payload](TgsReader& r, void*) {
    if (!payload(r, 2)) return false;
    Word n = r.Word16(r.FPosition);
    r.FPosition += 2;
    // This token form has no count, so -1 selects the FixedCount of the definition.
    return r.Function(n, -1);
  };
  SetHandler(ptgFunc, func, nullptr);
  SetHandler(ptgFuncV, func, nullptr);
  auto funcVar = [payload](TgsReader& r, void*) {
    if (!payload(r, 3)) return false;
    // The top bit of the count byte and of the function number are flags and are masked off: 0x83
    // means 3 arguments.
    Integer count = r.FTokens[r.FPosition] & 0x7F;
    Word n = r.Word16(r.FPosition + 1) & 0x7FFF;
    r.FPosition += 3;
    return r.Function(n, count);
  };
  SetHandler(ptgFuncVar, funcVar, nullptr);
  SetHandler(ptgFuncVarV, funcVar, nullptr);
  auto name = [payload](TgsReader& r, void*) {
    if (!payload(r, 4)) return false;
    Word idx = r.Word16(r.FPosition);
    r.FPosition += 4;
    // Name indexes in the file start at 1 while NameAt counts from 0, so index 0 is refused and
    // index 1 reads entry 0.
    if (!r.FSource || idx < 1 || idx > r.FSource->NameCount()) {
      if (r.FSource) r.FSource->ShowMessage("The formula uses an unknown name index " + IntToStr(idx));
      r.FUnconvertible = true;
      return false;
    }
    // A name that spells a cell (AB12) would be read back as that cell wherever the book does
    // not define it (a name of a formula or of a sheet that was not read): the cell keeps the
    // file's result instead.
    const UTF8String text = r.FSource->NameAt(idx - 1);
    if (SpellsCellReference(text)) {
      r.FUnconvertible = true;
      return false;
    }
    r.FStack.push_back(text);
    return true;
  };
  SetHandler(ptgName, name, nullptr);
  SetHandler(ptgNameV, name, nullptr);
  auto ref = [payload](TgsReader& r, void*) {
    if (!payload(r, 4)) return false;
    // Only the N forms hold offsets from the cell given to ToText; the others hold actual
    // positions.
    bool rel = r.FCode == ptgRefN || r.FCode == ptgRefNV;
    r.FStack.push_back(r.CellText(r.Word16(r.FPosition), r.Word16(r.FPosition + 2), rel));
    r.FPosition += 4;
    return true;
  };
  SetHandler(ptgRef, ref, nullptr);
  SetHandler(ptgRefV, ref, nullptr);
  SetHandler(ptgRefN, ref, nullptr);
  SetHandler(ptgRefNV, ref, nullptr);
  auto area = [payload](TgsReader& r, void*) {
    if (!payload(r, 8)) return false;
    bool rel = r.FCode == ptgAreaN || r.FCode == ptgAreaNV;
    // Both rows come before both columns, so the words must be paired crosswise to form the two
    // corners.
    Word r1 = r.Word16(r.FPosition), r2 = r.Word16(r.FPosition + 2);
    Word c1 = r.Word16(r.FPosition + 4), c2 = r.Word16(r.FPosition + 6);
    r.FStack.push_back(r.CellText(r1, c1, rel) + ":" + r.CellText(r2, c2, rel));
    r.FPosition += 8;
    return true;
  };
  // An area where one value is asked for (the value class) reads as the area: the engine takes
  // the cell of it that crosses the formula's row or column.
  SetHandler(ptgArea, area, nullptr);
  SetHandler(ptgAreaV, area, nullptr);
  SetHandler(ptgAreaN, area, nullptr);
  SetHandler(ptgAreaNV, area, nullptr);
  // The payload is the sheet index, then row and column. Positions are actual ones here, so the
  // relative flags affect only the "$" signs.
  auto ref3d = [payload](TgsReader& r, void*) {
    if (!payload(r, 6)) return false;
    r.FStack.push_back(r.SheetReference(r.Word16(r.FPosition),
                                        r.CellText(r.Word16(r.FPosition + 2), r.Word16(r.FPosition + 4), false)));
    r.FPosition += 6;
    return true;
  };
  SetHandler(ptgRef3d, ref3d, nullptr);
  SetHandler(ptgRef3dV, ref3d, nullptr);
  auto area3d = [payload](TgsReader& r, void*) {
    if (!payload(r, 10)) return false;
    Word r1 = r.Word16(r.FPosition + 2), r2 = r.Word16(r.FPosition + 4);
    Word c1 = r.Word16(r.FPosition + 6), c2 = r.Word16(r.FPosition + 8);
    // The whole area goes in as one text, so that a range of sheets repeats both corners for each
    // sheet.
    r.FStack.push_back(r.SheetReference(r.Word16(r.FPosition),
                                        r.CellText(r1, c1, false) + ":" + r.CellText(r2, c2, false)));
    r.FPosition += 10;
    return true;
  };
  SetHandler(ptgArea3d, area3d, nullptr);
  SetHandler(ptgArea3dV, area3d, nullptr);
  auto err3d = [payload](TgsReader& r, void*) {
    // The area form has four coordinate words and the cell form two, after the sheet index. The
    // coordinates of a lost reference are skipped unread, but their size must be right to reach
    // the next token.
    size_t n = r.FCode == ptgAreaErr3d ? 10 : 6;
    if (!payload(r, n)) return false;
    r.FStack.push_back(r.SheetText(r.Word16(r.FPosition)) + FormulaErrorText(feRef));
    r.FPosition = Word(r.FPosition + n);
    return true;
  };
  SetHandler(ptgRefErr3d, err3d, nullptr);
  SetHandler(ptgRefErr3dV, err3d, nullptr);
  SetHandler(ptgAreaErr3d, err3d, nullptr);
}

// Returns the formula with its leading "=", or an empty string when it cannot be expressed. The
// col and row arguments are the zero-based cell that offsets count from, and length is in bytes.
// For integer 1, integer 2, add, the position goes 0, 3, 6, 7 and the result is =1+2.
UTF8String TgsReader::ToText(Integer col, Integer row, Word length, const Byte* tokens) {
  // The results of the previous formula are cleared before the early returns; handlers and
  // settings carry over between calls.
  FStack.clear();
  FStop = false;
  FUnknownFunction = false;
  FUnconvertible = false;
  if (!tokens || length == 0) return UTF8String();
  if (tokens[0] == ptgExp && length <= 1) return UTF8String();
  FBaseCol = col;
  FBaseRow = row;
  FTokens = tokens;
  FLength = length;
  FPosition = 0;
  while (FPosition < FLength && !FStop && !FUnknownFunction && !FUnconvertible) {
    FCode = FTokens[FPosition];
    FPosition += 1;
    if (!CallHandler(FCode)) {
      // A token without handler, or one that failed: the formula cannot be expressed.
      FUnconvertible = true;
      break;
    }
  }
  // The reader does not own the token bytes, so the pointer is dropped once the loop ends.
  FTokens = nullptr;
  if (FUnknownFunction || FUnconvertible || FStack.empty()) return UTF8String();
  // A complete formula leaves exactly one text; more means operands that no operator used. A stop
  // at an error literal is exempt, as it may leave operands behind.
  if (!FStop && FStack.size() != 1) return UTF8String();
  std::string s = "=" + FStack.back();
  if (s.find("#<") != std::string::npos || s.find(kSheetSpan) != std::string::npos) return UTF8String();
  return s;
}

}  // namespace kx
