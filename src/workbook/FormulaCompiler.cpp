// TFunHan: compiling formula text into token strings, writing token strings back as text, and
// converting them into the BIFF8 file form.
//
// Formula text is UTF-8, so that every byte below 0x80 is a character of its own.
#include <algorithm>
#include <cctype>
#include <climits>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"
#include "workbook/FormulaFunctions.h"
#include "workbook/NumberFormats.h"

namespace kx {

namespace {

// Groups and function arguments each take ParseText one level deeper; the limit keeps a long run
// of "(" from using up the call stack. Level 64 is still compiled, level 65 gives an error.
constexpr int kMaxNesting = 64;
// Longest formula text compiled (the limit spreadsheets share); token strings must also fit the
// 16-bit length of a token block.
constexpr size_t kMaxFormulaText = 8192;

const char* const kMsgUnbalanced = "The parentheses of the formula do not match";
const char* const kMsgUnclosed = "A string in the formula is not closed";
const char* const kMsgInvalid = "The formula is not valid";
const char* const kMsgUnknownName = "Unknown name";
const char* const kMsgMalformed = "The formula cannot be written as text";

std::string AsciiUpper(std::string s) {
  for (auto& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsRefCode(Byte c) {
  return c == ptgName || c == ptgRef || c == ptgArea || c == ptgRef3d || c == ptgArea3d;
}

// An operator not yet applied is a block of one byte. Once applied, its code stands at the end of
// a longer operand block, so a finished "1+2" is not taken for an operator. The range from ptgAdd
// to ptgPercent takes in the list separator and the blank too (ptgUnion, ptgIsect).
bool IsOperatorBlock(const TTokenBlock& b) {
  return b.Data.size() == 1 && b.Data[0] >= ptgAdd && b.Data[0] <= ptgPercent;
}

// A block that is one reference token, or an intersection of such.
bool IsReferenceBlock(const TTokenBlock& b) {
  if (b.Data.empty()) return false;
  if (b.Data.size() == EngineTokenBaseLength(b.Data[0]) && IsRefCode(b.Data[0])) return true;
  return b.Data.size() > 1 && b.Data.back() == ptgIsect;
}

// Ten bytes: row flag, column flag, row, column. FormulaText and ToFileTokens read the fields back
// at these offsets, so a change of the layout has to be made there too.
void PutRefPart(std::vector<Byte>& out, const TRefPart& p) {
  out.push_back(p.RowAbs ? 1 : 0);
  out.push_back(p.ColAbs ? 1 : 0);
  PutIntLE(out, p.Row);
  PutIntLE(out, p.Col);
}

// The position of the parenthesis that closes the one at From (parentheses in quoted strings do
// not count); npos when it is not closed.
size_t ClosingParenthesis(const std::string& s, size_t from) {
  // Depth counts the open parentheses: in SUM(A1,(B2)) from 3 it goes 1, 2, 1, 0, and the result
  // is 11. A doubled quote inside a string flips inString twice and so changes nothing.
  int depth = 0;
  bool inString = false;
  for (size_t k = from; k < s.size(); ++k) {
    if (s[k] == '"') inString = !inString;
    if (inString) continue;
    if (s[k] == '(') ++depth;
    if (s[k] == ')' && --depth == 0) return k;
  }
  return std::string::npos;
}

}  // namespace

// Column letters have no zero, hence the n - 1 before each division. For index 27, n is 28: 27 %
// 26 = 1 gives B, n becomes 1 and gives A, so the name is AB. A negative index gives an empty
// text.
std::string FormulaColumnName(Integer index) {
  if (index < 0) return std::string();
  std::string s;
  Int64 n = Int64(index) + 1;
  while (n > 0) {
    Int64 r = (n - 1) % 26;
    s.insert(s.begin(), char('A' + r));
    n = (n - 1) / 26;
  }
  return s;
}

namespace {

char AsciiUpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; }

// The sheet name between apostrophes, each apostrophe in it doubled.
std::string QuotedSheetName(const std::string& name) {
  std::string q = "'";
  for (char c : name) {
    if (c == '\'') q += '\'';
    q += c;
  }
  return q + "'";
}

// "R", "C", "RC", "R2", "C3", "R1C1" in any case: a cell or a row or column in R1C1 style.
bool SpellsR1C1(std::string_view text) {
  size_t i = 0;
  bool any = false;
  for (char letter : {'R', 'C'}) {
    if (i < text.size() && AsciiUpperChar(text[i]) == letter) {
      any = true;
      ++i;
      while (i < text.size() && IsDigit(text[i])) ++i;
    }
  }
  return any && i == text.size();
}

}  // namespace

// FormulaSheetName uses it to find names that read as cells. IV65536 is a cell, ON2 is not, since
// O and N make column 15 * 26 + 14 = 404 of 256. Returning at the limit also keeps col and row
// from overflowing on long texts.
bool SpellsCellReference(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && text[i] == '$') ++i;
  const size_t letters = i;
  Int64 col = 0;
  while (i < text.size() && AsciiUpperChar(text[i]) >= 'A' && AsciiUpperChar(text[i]) <= 'Z') {
    col = col * 26 + (AsciiUpperChar(text[i]) - 'A' + 1);
    if (col > kFormulaColCount) return false;
    ++i;
  }
  if (i == letters) return false;
  if (i < text.size() && text[i] == '$') ++i;
  const size_t digits = i;
  Int64 row = 0;
  while (i < text.size() && IsDigit(text[i])) {
    row = row * 10 + (text[i] - '0');
    if (row > kFormulaRowCount) return false;
    ++i;
  }
  return i > digits && i == text.size() && row >= 1;
}

// Apostrophes go around a name that would read as something else without them: an empty one, one
// that starts with a digit (2008) or looks like a cell (A1, R1C1), or one with an ASCII character
// that is no letter, digit, "_" or ".".
std::string FormulaSheetName(const UTF8String& name) {
  bool plain = !name.empty() && !IsDigit(name[0]) && !SpellsCellReference(name) && !SpellsR1C1(name);
  for (char c : name) {
    // Unsigned, because where char is signed a byte from 0x80 up would be negative, pass the test
    // u < 0x80 and reach isalnum outside its range.
    const auto u = static_cast<unsigned char>(c);
    // Letters of other scripts are letters too: 销售表!A1 needs no apostrophes.
    if (u < 0x80 && !std::isalnum(u) && c != '_' && c != '.') plain = false;
  }
  return plain ? name : QuotedSheetName(name);
}

TFunHan::TFunHan(TForSta* engine) : FEngine(engine) { SetupDelimiters(); }

// One character cannot be both separators, or 1,2 could be a number or two arguments. When both
// are ",", the list separator becomes ";"; when both are ";", the decimal separator becomes ".".
// The resulting pair goes back into FSettings, which the reading and writing of numbers use.
void TFunHan::SetupDelimiters() {
  FSettings = FEngine && FEngine->Host() ? FEngine->Host()->Settings() : DefaultRegionalSettings();
  char l = FSettings.ListSeparator, d = FSettings.DecimalSeparator;
  if (l == d) {
    if (d == ';')
      d = '.';
    else
      l = ';';
  }
  FListSep = l;
  FDecimalSep = d;
  FSettings.ListSeparator = l;
  FSettings.DecimalSeparator = d;
  // The position is the token code minus 3: ClassifyOperand adds 3 to an index to get the code,
  // and FormulaText subtracts it to get the sign. The order must therefore follow the codes.
  static const char* const ops[18] = {"+", "-", "*", "/", "^", "&", "<", "<=", "=",
                                      ">=", ">", "<>", " ", ",", ":", "", "-", "%"};
  for (int i = 0; i < 18; ++i) FOperators[i] = ops[i];
  // Entry 13 is ptgUnion, the token at which ResolveOperators splits arguments, so it takes the
  // list separator in use.
  FOperators[13] = std::string(1, l);
}

// Compile and FormulaText run it first, so that changed regional settings take hold. FBaseCol and
// FBaseRow become the record's cell, from which relative references are counted; without a record
// they are 0.
void TFunHan::Reset(TFormulaRec* rec, bool freeResult) {
  FErrorCode = 0;
  FStack.Clear();
  if (rec && freeResult) {
    rec->HasResult = false;
    rec->Result = TFormulaValue();
  }
  SetupDelimiters();
  FRec = rec;
  FBaseSheet = rec ? rec->Sheet : 0;
  FBaseCol = rec ? rec->Col : 0;
  FBaseRow = rec ? rec->Row : 0;
}

void TFunHan::Report(const std::string& message) {
  if (FEngine) FEngine->Report(message);
}

// The signs "!", ":" and "$" are not listed, so that Sheet1!A1:B2 or $A$1 reaches ClassifyOperand
// as one token.
bool TFunHan::IsDelimiter(char c) const {
  switch (c) {
    case '+': case '-': case '*': case '/': case '^': case '<': case '=': case '>':
    case '&': case '%': case '"': case '(': case ')': case ' ':
      return true;
    default:
      return c == FListSep;
  }
}

std::string TFunHan::NumberText(double v) const { return FloatToStr(v, FSettings); }

// ---------------------------------------------------------------------------------------------
// Compiling

std::string TFunHan::PrepareText(const std::string& text) {
  size_t b = 0;
  while (b < text.size() && (text[b] == ' ' || text[b] == '=')) ++b;
  size_t e = text.size();
  while (e > b && text[e - 1] == ' ') --e;
  std::string s = text.substr(b, e - b);
  int depth = 0;
  bool inString = false;
  // Only the counts are compared, so ")(" passes here and is refused later, when ")" turns out to
  // be no operand.
  for (char c : s) {
    if (c == '"') inString = !inString;
    if (inString) continue;
    if (c == '(') ++depth;
    if (c == ')') --depth;
  }
  if (inString) {
    SetError(feValue);
    Report(kMsgUnclosed);
    return std::string();
  }
  if (depth != 0) {
    SetError(feValue);
    Report(kMsgUnbalanced);
    return std::string();
  }
  return s;
}

// Turns the text into one token block in postfix order. Tokens are cleared before parsing, so a
// text that fails leaves the record without tokens and not with those of the former formula. The
// record's last result stays.
void TFunHan::Compile(const UTF8String& text, TFormulaRec* rec) {
  if (!rec || (FEngine && FEngine->Aborted())) return;
  Reset(rec, false);
  rec->Tokens.Data.clear();
  std::string s = PrepareText(text);
  if (FErrorCode != 0) return;
  if (s.empty() || s.size() > kMaxFormulaText) {
    SetError(feValue);
    Report(kMsgInvalid);
    return;
  }
  ParseText(s, 0);
  if (FErrorCode != 0) {
    Report(kMsgInvalid);
    return;
  }
  if (FEngine && FEngine->Aborted()) return;
  // A whole formula ends as exactly one block. With "," as list separator, "1,2" outside a
  // function leaves two and is an error.
  if (FStack.Count() != 1 || FStack.At(0).Data.size() > 0xFFFF) {
    SetError(feValue);
    Report(kMsgInvalid);
    return;
  }
  rec->Tokens = FStack.Pop();
}

// Returns the index of the longest fitting name, or -1. With Prefix the text may go on after the
// name, but only with a delimiter: "Tax" does not fit "TaxRate+1". With the names "Tax" and "Tax
// Rate", "Tax Rate*2" gives the second, since both fit and it is longer.
Integer TFunHan::MatchName(const std::string& text, bool prefix) const {
  if (!FEngine) return -1;
  Integer best = -1;
  size_t bestLen = 0;
  const auto& names = FEngine->Names();
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& n = names[i].Name;
    if (n.empty() || n.size() > text.size()) continue;
    if (!SameText(std::string_view(text).substr(0, n.size()), n)) continue;
    if (!prefix && n.size() != text.size()) continue;
    // Whole identifiers only: the name must end where the token ends.
    if (n.size() < text.size() && !IsDelimiter(text[n.size()])) continue;
    if (n.size() > bestLen) {
      best = Integer(i);
      bestLen = n.size();
    }
  }
  return best;
}

std::string TFunHan::SheetTextForFormula(Integer index) const {
  if (!FEngine || !FEngine->Host()) return std::string();
  return FormulaSheetName(FEngine->Host()->SheetName(index));
}

bool TFunHan::IsSheetText(Integer index, std::string_view text) const {
  if (!FEngine || !FEngine->Host() || text.empty()) return false;
  // Typed or read with apostrophes or without: 'Sheet2'!A1, '2008'!A1, and the plain name as a
  // file's formula may give it.
  const std::string n = FEngine->Host()->SheetName(index);
  return !n.empty() && (SameText(text, n) || SameText(text, QuotedSheetName(n)));
}

// Gives the length of the sheet name at the start of the text, apostrophes included and "!" not,
// or 0 when there is none. With the sheets "A" and "A!B", the text "A!B!C1" gives 3: both fit and
// the longer one wins.
size_t TFunHan::MatchSheetPrefix(const std::string& text) const {
  if (!FEngine || !FEngine->Host()) return 0;
  size_t best = 0;
  Integer count = FEngine->Host()->SheetCount();
  for (Integer i = 0; i < count; ++i) {
    const std::string n = FEngine->Host()->SheetName(i);
    for (const std::string& form : {n, QuotedSheetName(n)}) {
      if (n.empty() || form.size() >= text.size()) continue;
      if (text[form.size()] != '!') continue;  // whole sheet names only
      if (SameText(std::string_view(text).substr(0, form.size()), form) && form.size() > best) best = form.size();
    }
  }
  return best;
}

Integer TFunHan::SheetIndexByName(const std::string& name) const {
  if (!FEngine || !FEngine->Host()) return -1;
  Integer count = FEngine->Host()->SheetCount();
  for (Integer i = 0; i < count; ++i)
    if (IsSheetText(i, name)) return i;
  return -1;
}

// Splits the text into tokens and pushes a block for each; the inside of parentheses and the
// arguments of functions are parsed by a call to itself. At the end ResolveOperators reduces the
// blocks of this level, so the caller finds one block per argument on top of those it had.
void TFunHan::ParseText(const std::string& text, int nesting) {
  if (nesting > kMaxNesting) {
    SetError(feValue);
    return;
  }
  // Blocks below S belong to the outer levels, and ResolveOperators must not touch them.
  const size_t S = FStack.Count();
  size_t pos = 0;
  while (pos < text.size() && FErrorCode == 0 && !(FEngine && FEngine->Aborted())) {
    std::string rest = text.substr(pos);
    // A defined name is a whole token.
    Integer name = MatchName(rest, true);
    if (name >= 0) {
      size_t len = FEngine->Names()[size_t(name)].Name.size();
      if (!ClassifyOperand(rest.substr(0, len))) return;
      pos += len;
      continue;
    }
    // Delimiters are sought after the sheet name, so that the blanks and the "&" in 'Q1 & Q2'!A1
    // do not cut the token.
    size_t start = MatchSheetPrefix(rest);
    size_t d = start;
    while (d < rest.size()) {
      char c = rest[d];
      // The minus of a relative R1C1 offset such as R[-1]C belongs to the token.
      if (IsDelimiter(c) && !(c == '-' && d >= 2 && rest[d - 1] == '[')) break;
      ++d;
    }
    if (d >= rest.size()) {
      if (!ClassifyOperand(rest)) return;
      pos = text.size();
      continue;
    }
    char c = rest[d];
    if (d == 0) {
      if (c == '(') {
        // A parenthesised group.
        const size_t close = ClosingParenthesis(rest, 0);
        if (close == std::string::npos) {
          SetError(feValue);
          return;
        }
        size_t before = FStack.Count();
        ParseText(rest.substr(1, close - 1), nesting + 1);
        if (FErrorCode != 0) return;
        if (FStack.Count() != before + 1) {
          // Several blocks, or an empty pair of parentheses.
          SetError(feValue);
          return;
        }
        // This mark lets FormulaText write the parentheses back; it does not work them out from
        // the precedence of the operators.
        FStack.At(FStack.Count() - 1).Data.push_back(ptgParen);
        pos += close + 1;
        continue;
      }
      if (c == '"') {
        std::string value;
        size_t k = 1;
        bool closed = false;
        while (k < rest.size()) {
          if (rest[k] == '"') {
            if (k + 1 < rest.size() && rest[k + 1] == '"') {
              value.push_back('"');
              k += 2;
              continue;
            }
            closed = true;
            break;
          }
          value.push_back(rest[k++]);
        }
        if (!closed) {
          SetError(feValue);
          return;
        }
        WideString w = Utf8ToWide(value);
        if (w.size() > MaxStringConstant) {
          SetError(feValue);
          return;
        }
        FStack.Push(TMARKs::StrBlock(w));
        pos += k + 1;
        continue;
      }
      size_t len = 1;
      if ((c == '<' || c == '>') && rest.size() > 1 && (rest[1] == '=' || rest[1] == '>')) len = 2;
      if (!ClassifyOperand(rest.substr(0, len))) return;
      pos += len;
      continue;
    }
    if (c == '(') {
      std::string fname = rest.substr(0, d);
      Integer f = FindFunctionByName(fname);
      if (f < 0) {
        SetError(feName);
        Report(std::string(kMsgUnknownName) + " - " + fname);
        return;
      }
      const size_t close = ClosingParenthesis(rest, d);
      if (close == std::string::npos) {
        SetError(feValue);
        return;
      }
      size_t before = FStack.Count();
      std::string args = rest.substr(d + 1, close - d - 1);
      if (!Trim(args).empty()) ParseText(args, nesting + 1);
      if (FErrorCode != 0) return;
      size_t count = FStack.Count() - before;
      const TFunc& def = FunctionAt(f);
      if (count < def.MinArgs || count > def.MaxArgs) {
        SetError(feValue);
        Report(std::string(kMsgInvalid) + " - " + def.Name);
        return;
      }
      // The arguments are joined in order and the call follows them: SUM(1,2) becomes 1, 2, then
      // the call token with the count 2 and the function's number. FormulaText relies on operands
      // standing before what takes them.
      TTokenBlock call;
      for (size_t k = before; k < FStack.Count(); ++k) {
        const auto& a = FStack.At(k).Data;
        call.Data.insert(call.Data.end(), a.begin(), a.end());
      }
      while (FStack.Count() > before) FStack.Pop();
      call.Data.push_back(ptgFuncVarV);
      call.Data.push_back(Byte(count));
      PutWordLE(call.Data, def.Number);
      FStack.Push(std::move(call));
      pos += close + 1;
      continue;
    }
    std::string token = rest.substr(0, d);
    size_t len = d;
    // The sign of an exponent is a delimiter, so 1.5E+3 was cut at "1.5E". When digits with at
    // most one decimal separator stand before the E and digits follow the sign, the pieces are
    // joined again. In 1E+A1 no digit follows, so the token stays "1E" and the plus an operator.
    if ((token.back() == 'E' || token.back() == 'e') && (c == '+' || c == '-')) {
      std::string mant = token.substr(0, token.size() - 1);
      bool numeric = !mant.empty();
      bool seenSep = false;
      for (char m : mant) {
        if (IsDigit(m)) continue;
        if (m == FDecimalSep && !seenSep) {
          seenSep = true;
          continue;
        }
        numeric = false;
      }
      if (numeric) {
        size_t k = d + 1;
        while (k < rest.size() && IsDigit(rest[k])) ++k;
        if (k > d + 1) {
          token = rest.substr(0, k);
          len = k;
        }
      }
    }
    if (!ClassifyOperand(token)) return;
    pos += len;
  }
  if (FErrorCode == 0) ResolveOperators(S);
}

// Pushes one block for the token, or sets feName and returns false. The tests run in this order:
// operator, number, TRUE or FALSE, then defined name or reference.
bool TFunHan::ClassifyOperand(const std::string& token) {
  if (token.size() <= 2) {
    for (int i = 0; i < 18; ++i) {
      if (i == 15 || i == 16) continue;  // unary plus and minus come from "+" and "-"
      if (!FOperators[i].empty() && token == FOperators[i]) {
        FStack.Push(TMARKs::ByteBlock(Byte(3 + i)));
        return true;
      }
    }
  }
  // A number: digits, an optional decimal separator and digits, an optional exponent (its sign
  // is an operator of its own).
  double v = 0;
  if (!token.empty() && (IsDigit(token[0]) || token[0] == FDecimalSep) && TextToNumber(token, v, FSettings)) {
    FStack.Push(TMARKs::NumBlock(v));
    return true;
  }
  if (SameText(token, "TRUE") || SameText(token, "FALSE")) {
    FStack.Push(TMARKs::BoolBlock(SameText(token, "TRUE")));
    return true;
  }
  TTokenBlock ref;
  if (ParseReference(token, ref)) {
    FStack.Push(std::move(ref));
    return true;
  }
  SetError(feName);
  Report(std::string(kMsgUnknownName) + " - " + token);
  return false;
}

// Reads one cell of a reference; the letters must be in upper case already. A relative part is
// kept as its distance from the base cell: in a formula in C5, A$1 gives column 0 - 2 = -2 and the
// absolute row 0.
bool TFunHan::ParseCorner(const std::string& text, Integer baseRow, Integer baseCol, TRefPart& part) {
  if (text.empty()) return false;
  bool r1c1 = FEngine && FEngine->GetR1C1();
  size_t i = 0;
  auto readNumber = [&](Int64& v) -> bool {
    size_t b = i;
    v = 0;
    while (i < text.size() && IsDigit(text[i])) {
      v = v * 10 + (text[i] - '0');
      if (v > INT32_MAX) return false;
      ++i;
    }
    return i > b;
  };
  if (!r1c1) {
    if (text[i] == '$') { part.ColAbs = true; ++i; }
    Int64 col = 0;
    size_t b = i;
    // Letters past column IV or a row past 65,536 make a name, not a cell (ON2, A65537).
    while (i < text.size() && text[i] >= 'A' && text[i] <= 'Z') {
      col = col * 26 + (text[i] - 'A' + 1);
      if (col > kFormulaColCount) return false;
      ++i;
    }
    if (i == b) return false;
    if (i < text.size() && text[i] == '$') { part.RowAbs = true; ++i; }
    Int64 row = 0;
    if (!readNumber(row) || i != text.size() || row < 1 || row > kFormulaRowCount) return false;
    part.Col = part.ColAbs ? Integer(col - 1) : Integer(col - 1 - baseCol);
    part.Row = part.RowAbs ? Integer(row - 1) : Integer(row - 1 - baseRow);
    return true;
  }
  // R1C1: R<n> absolute (1-based), R[<offset>] relative, R alone offset 0; the same for C.
  auto readPart = [&](char letter, Integer& value, bool& abs, bool required) -> bool {
    const Int64 limit = letter == 'R' ? kFormulaRowCount : kFormulaColCount;
    if (i >= text.size() || text[i] != letter) {
      if (required) return false;
      value = 0;
      abs = false;
      return true;
    }
    ++i;
    // The digit 0 is left out, since absolute rows and columns count from 1: R0C1 stops at the 0
    // and is refused.
    if (i < text.size() && text[i] >= '1' && text[i] <= '9') {
      Int64 v;
      if (!readNumber(v) || v > limit) return false;
      value = Integer(v - 1);
      abs = true;
      return true;
    }
    abs = false;
    if (i < text.size() && text[i] == '[') {
      ++i;
      bool neg = false;
      if (i < text.size() && (text[i] == '-' || text[i] == '+')) { neg = text[i] == '-'; ++i; }
      Int64 v;
      if (!readNumber(v) || v >= limit || i >= text.size() || text[i] != ']') return false;
      ++i;
      value = Integer(neg ? -v : v);
      return true;
    }
    value = 0;
    return true;
  };
  // The row part may be missing, C3 being column 3 with a row offset of 0, while the column part
  // must be there, so R2 alone is refused.
  if (!readPart('R', part.Row, part.RowAbs, false)) return false;
  if (!readPart('C', part.Col, part.ColAbs, true)) return false;
  return i == text.size();
}

bool TFunHan::ParseReference(const std::string& tokenIn, TTokenBlock& out) {
  std::string token = AsciiUpper(tokenIn);
  Integer name = MatchName(token, false);
  if (name >= 0) {
    out.Data = {ptgName};
    PutWordLE(out.Data, Word(name));
    return true;
  }
  Integer sheet = -1;
  // The sheet name may hold a "!" of its own: the longest sheet name before one is the sheet.
  const size_t bang = MatchSheetPrefix(token);
  if (bang > 0) {
    sheet = SheetIndexByName(token.substr(0, bang));
    if (sheet < 0) return false;
    token = token.substr(bang + 1);
  } else if (token.find('!') != std::string::npos) {
    return false;
  }
  bool r1c1 = FEngine && FEngine->GetR1C1();
  // In R1C1 style a relative part is already an offset; in 3-D references it is a position.
  Integer baseRow = sheet >= 0 || r1c1 ? 0 : FBaseRow;
  Integer baseCol = sheet >= 0 || r1c1 ? 0 : FBaseCol;
  size_t colon = token.find(':');
  if (colon == std::string::npos) {
    TRefPart p;
    if (!ParseCorner(token, baseRow, baseCol, p)) return false;
    if (sheet >= 0) {
      out.Data = {ptgRef3d};
      PutWordLE(out.Data, Word(sheet));
    } else {
      out.Data = {ptgRef};
    }
    PutRefPart(out.Data, p);
    return true;
  }
  TRefPart a, b;
  if (!ParseCorner(token.substr(0, colon), baseRow, baseCol, a)) return false;
  if (!ParseCorner(token.substr(colon + 1), baseRow, baseCol, b)) return false;
  if (sheet >= 0) {
    out.Data = {ptgArea3d};
    PutWordLE(out.Data, Word(sheet));
  } else {
    out.Data = {ptgArea};
  }
  // Twenty bytes: the two row flags, the two column flags, both rows, both columns. The corners
  // stay in the order they were typed.
  out.Data.push_back(a.RowAbs ? 1 : 0);
  out.Data.push_back(b.RowAbs ? 1 : 0);
  out.Data.push_back(a.ColAbs ? 1 : 0);
  out.Data.push_back(b.ColAbs ? 1 : 0);
  PutIntLE(out.Data, a.Row);
  PutIntLE(out.Data, b.Row);
  PutIntLE(out.Data, a.Col);
  PutIntLE(out.Data, b.Col);
  return true;
}

// Reduces the blocks from First on to one per argument. The order of the passes is the precedence:
// blanks, percent signs, leading signs, powers, and the other operators in ResolveSegment. Moving
// a pass changes what formulas mean.
void TFunHan::ResolveOperators(size_t first) {
  // Blanks: an intersection between two references, otherwise dropped.
  for (size_t i = first; i < FStack.Count();) {
    const auto& b = FStack.At(i);
    if (!(IsOperatorBlock(b) && b.Data[0] == ptgIsect)) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < FStack.Count() && IsOperatorBlock(FStack.At(j)) && FStack.At(j).Data[0] == ptgIsect) ++j;
    // The run of blanks from i to j counts once, by the blocks on both its sides. A blank in "1 +
    // 2" lies next to an operator and is dropped, while the one in "A1:B3 B2:C4" becomes ptgIsect.
    bool isect = i > first && j < FStack.Count() && IsReferenceBlock(FStack.At(i - 1)) &&
                 IsReferenceBlock(FStack.At(j));
    for (size_t k = i; k < j; ++k) FStack.RemoveAt(i);
    if (isect) {
      FStack.Concat(i - 1, i);
      FStack.At(i - 1).Data.push_back(ptgIsect);
      i = i - 1;
    }
  }
  // Percent signs join the operand before them.
  for (size_t i = first; i < FStack.Count(); ++i) {
    const auto& b = FStack.At(i);
    if (!IsOperatorBlock(b) || b.Data[0] != ptgPercent) continue;
    if (i == first || IsOperatorBlock(FStack.At(i - 1))) {
      SetError(feValue);
      return;
    }
    // The block after the percent sign slides into its place, so i steps back to look at it; in
    // 5%% both signs join the 5.
    FStack.RemoveAt(i);
    FStack.At(i - 1).Data.push_back(ptgPercent);
    --i;
  }
  // A sign where an operand begins binds to it before any other operator, so that -2^2 is the
  // square of -2; right to left, so that signs in a row join one by one.
  for (size_t k = FStack.Count(); k-- > first;) {
    const auto& b = FStack.At(k);
    if (!IsOperatorBlock(b) || (b.Data[0] != ptgAdd && b.Data[0] != ptgSub)) continue;
    if (k > first && !IsOperatorBlock(FStack.At(k - 1))) continue;  // a binary operator
    if (k + 1 >= FStack.Count() || IsOperatorBlock(FStack.At(k + 1))) {
      SetError(feValue);
      return;
    }
    // Worked out before RemoveAt, since b refers to the block that goes away.
    const Byte u = b.Data[0] == ptgSub ? ptgUminus : ptgUplus;
    FStack.RemoveAt(k);
    FStack.At(k).Data.push_back(u);
  }
  // Powers, left to right.
  for (size_t i = first; i < FStack.Count(); ++i) {
    const auto& b = FStack.At(i);
    if (!IsOperatorBlock(b) || b.Data[0] != ptgPower) continue;
    if (i == first || IsOperatorBlock(FStack.At(i - 1)) || i + 1 >= FStack.Count() ||
        IsOperatorBlock(FStack.At(i + 1))) {
      SetError(feValue);
      return;
    }
    // The joined block is the left operand of the next power: 2^3^2 becomes 2 3 ^ 2 ^, which is
    // 64.
    FStack.RemoveAt(i);
    FStack.Concat(i - 1, i);
    FStack.At(i - 1).Data.push_back(ptgPower);
    --i;
  }
  // Argument segments split by the list separator; each resolves into one block.
  auto isSep = [&](size_t k) {
    return IsOperatorBlock(FStack.At(k)) && FStack.At(k).Data[0] == ptgUnion;
  };
  size_t segStart = first;
  size_t i = first;
  for (;;) {
    if (i < FStack.Count() && !isSep(i)) {
      ++i;
      continue;
    }
    bool atEnd = i >= FStack.Count();
    // A segment without blocks is an empty argument, as in "1,,2" or after the separator in "1,".
    // When the level has no blocks at all there is no error here; the caller judges the count.
    if (i == segStart) {
      if (atEnd && segStart == first) break;  // nothing to resolve
      SetError(feValue);                      // an empty argument
      return;
    }
    ResolveSegment(segStart, i - 1);
    if (FErrorCode != 0) return;
    // The segment is one block now, so its separator stands at segStart + 1. For 1+2,3 the five
    // blocks become three, and two once the separator is gone.
    i = segStart + 1;
    if (atEnd) break;
    FStack.RemoveAt(i);
    segStart = i;
  }
}

// Reduces the blocks First to Last, both included, to one at First. ResolveOperators has already
// taken out the blanks, percent signs and powers, and a segment holds no separator.
void TFunHan::ResolveSegment(size_t first, size_t last) {
  auto isOp = [&](size_t k) { return IsOperatorBlock(FStack.At(k)); };
  // Unary signs, right to left.
  for (size_t k = last + 1; k-- > first;) {
    if (!isOp(k)) continue;
    Byte op = FStack.At(k).Data[0];
    bool unaryPlace = k == first || isOp(k - 1);
    if (!unaryPlace) continue;
    if (op != ptgAdd && op != ptgSub) {
      SetError(feValue);
      return;
    }
    if (k + 1 > last || isOp(k + 1)) {
      SetError(feValue);
      return;
    }
    FStack.RemoveAt(k);
    FStack.At(k).Data.push_back(op == ptgSub ? ptgUminus : ptgUplus);
    --last;
  }
  // From the tightest level to the loosest; within a level the pass goes left to right, so 10-4-3
  // is 3. In 1+2*3 the first level leaves the blocks 1, + and "2 3 *", the second makes "1 2 3 *
  // +".
  static const std::vector<Byte> levels[4] = {
      {ptgMul, ptgDiv}, {ptgAdd, ptgSub}, {ptgConcat}, {ptgEQ, ptgNE, ptgLT, ptgLE, ptgGT, ptgGE}};
  for (const auto& level : levels) {
    for (size_t k = first; k <= last && k < FStack.Count();) {
      if (!isOp(k) || std::find(level.begin(), level.end(), FStack.At(k).Data[0]) == level.end()) {
        ++k;
        continue;
      }
      if (k == first || k + 1 > last || isOp(k - 1) || isOp(k + 1)) {
        SetError(feValue);
        return;
      }
      // Copied before RemoveAt takes its block away. Three blocks become one, hence last -= 2, and
      // k already stands at the block that follows.
      Byte op = FStack.At(k).Data[0];
      FStack.RemoveAt(k);
      FStack.Concat(k - 1, k);
      FStack.At(k - 1).Data.push_back(op);
      last -= 2;
    }
  }
  // An operator that is in no level is left over, such as the ":" in "A1 : B2", where the blanks
  // made it a token of its own.
  for (size_t k = first; k <= last && k < FStack.Count(); ++k)
    if (isOp(k)) {
      SetError(feValue);
      return;
    }
  if (last != first) SetError(feValue);  // operands without an operator between them
}

// ---------------------------------------------------------------------------------------------
// Writing formula text

std::string TFunHan::CornerText(const TRefPart& p, Integer baseRow, Integer baseCol) const {
  bool r1c1 = FEngine && FEngine->GetR1C1();
  // In R1C1 style the stored offsets are written as they are, without the base cell. An absolute
  // part is stored from 0 and written from 1; an offset of 0 is written as the bare letter, which
  // ParseCorner reads back as 0.
  if (r1c1) {
    std::string s = "R";
    if (p.RowAbs)
      s += IntToStr(Int64(p.Row) + 1);
    else if (p.Row != 0)
      s += "[" + IntToStr(p.Row) + "]";
    s += "C";
    if (p.ColAbs)
      s += IntToStr(Int64(p.Col) + 1);
    else if (p.Col != 0)
      s += "[" + IntToStr(p.Col) + "]";
    return s;
  }
  Int64 row = p.RowAbs ? p.Row : Int64(p.Row) + baseRow;
  Int64 col = p.ColAbs ? p.Col : Int64(p.Col) + baseCol;
  // A relative reference can point off the grid from the cell its formula stands in: an offset of
  // -1 in row 0 gives row -1, and the text then shows the reference error.
  if (row < 0 || col < 0 || row >= kFormulaRowCount || col >= kFormulaColCount) return FormulaErrorText(feRef);
  std::string s;
  if (p.ColAbs) s += "$";
  s += FormulaColumnName(Integer(col));
  if (p.RowAbs) s += "$";
  s += IntToStr(row + 1);
  return s;
}

// Walks the postfix tokens with a stack of texts, whose top entries the operators join. (1+2)*3 is
// stored as 1, 2, +, ptgParen, 3, * and goes through "1+2" and "(1+2)" to the whole. The record's
// last result is left alone.
UTF8String TFunHan::FormulaText(TFormulaRec* rec) {
  if (!rec) return UTF8String();
  Reset(rec, false);
  std::vector<std::string> st;
  const auto& t = rec->Tokens.Data;
  bool malformed = false;
  size_t pos = 0;
  auto readPart = [&](size_t at) {
    TRefPart p;
    p.RowAbs = t[at] != 0;
    p.ColAbs = t[at + 1] != 0;
    p.Row = GetIntLE(&t[at + 2]);
    p.Col = GetIntLE(&t[at + 6]);
    return p;
  };
  auto areaText = [&](size_t at, Integer br, Integer bc) {
    TRefPart a, b;
    a.RowAbs = t[at] != 0;
    b.RowAbs = t[at + 1] != 0;
    a.ColAbs = t[at + 2] != 0;
    b.ColAbs = t[at + 3] != 0;
    a.Row = GetIntLE(&t[at + 4]);
    b.Row = GetIntLE(&t[at + 8]);
    a.Col = GetIntLE(&t[at + 12]);
    b.Col = GetIntLE(&t[at + 16]);
    return CornerText(a, br, bc) + ":" + CornerText(b, br, bc);
  };
  while (pos < t.size() && !malformed) {
    Byte code = t[pos];
    size_t len = FStack.TokenLength(&t[pos], t.size() - pos);
    // A token cut off at the end of the block is caught here, before the reads below go past it. A
    // string takes 3 bytes, and 2 more for each unit counted in its second byte.
    if (len < EngineTokenBaseLength(code) || (code == ptgStr && len < 3 + 2 * size_t(t[pos + 1]))) {
      malformed = true;
      break;
    }
    switch (code) {
      case ptgAdd: case ptgSub: case ptgMul: case ptgDiv: case ptgPower: case ptgConcat:
      case ptgLT: case ptgLE: case ptgEQ: case ptgGE: case ptgGT: case ptgNE: case ptgIsect:
      case ptgUnion: case ptgRange: {
        if (st.size() < 2) {
          malformed = true;
          break;
        }
        std::string r = st.back();
        st.pop_back();
        st.back() += FOperators[code - 3] + r;
        break;
      }
      case ptgUplus: case ptgUminus: case ptgPercent: case ptgParen:
        if (st.empty()) {
          malformed = true;
          break;
        }
        // ptgUplus adds nothing to the text, so +A1 comes back as =A1.
        if (code == ptgUminus) st.back() = "-" + st.back();
        if (code == ptgPercent) st.back() += "%";
        if (code == ptgParen) st.back() = "(" + st.back() + ")";
        break;
      case ptgStr: {
        std::string s = WideToUtf8(TMARKs::ReadStr(&t[pos], len));
        std::string q = "\"";
        for (char c : s) {
          if (c == '"') q += '"';
          q += c;
        }
        st.push_back(q + "\"");
        break;
      }
      case ptgBool: st.push_back(t[pos + 1] ? "TRUE" : "FALSE"); break;
      case ptgNum: st.push_back(NumberText(GetDoubleLE(&t[pos + 1]))); break;
      case ptgName: {
        Word idx = GetWordLE(&t[pos + 1]);
        if (FEngine && idx < FEngine->Names().size())
          st.push_back(FEngine->Names()[idx].Name);
        else
          st.push_back(FormulaErrorText(feName));
        break;
      }
      case ptgRef: st.push_back(CornerText(readPart(pos + 1), FBaseRow, FBaseCol)); break;
      case ptgArea: st.push_back(areaText(pos + 1, FBaseRow, FBaseCol)); break;
      case ptgRef3d:
        st.push_back(SheetTextForFormula(GetWordLE(&t[pos + 1])) + "!" + CornerText(readPart(pos + 3), 0, 0));
        break;
      case ptgArea3d:
        st.push_back(SheetTextForFormula(GetWordLE(&t[pos + 1])) + "!" + areaText(pos + 3, 0, 0));
        break;
      case ptgFuncVarV: {
        size_t count = t[pos + 1];
        Integer f = FindFunctionByNumber(GetWordLE(&t[pos + 2]));
        if (f < 0) {
          malformed = true;
          break;
        }
        if (count > st.size()) count = st.size();
        std::string s = std::string(FunctionAt(f).Name) + "(";
        for (size_t k = st.size() - count; k < st.size(); ++k) {
          if (k > st.size() - count) s += FListSep;
          s += st[k];
        }
        st.resize(st.size() - count);
        st.push_back(s + ")");
        break;
      }
      default:
        malformed = true;
        break;
    }
    pos += len;
  }
  if (malformed || st.size() != 1) {
    SetError(feValue);
    Report(kMsgMalformed);
    return UTF8String();
  }
  return "=" + st.back();
}

// ---------------------------------------------------------------------------------------------
// File form

TTokenBlock TFunHan::ToFileTokens(TFormulaRec* rec) {
  // The result is a new block, and the record's tokens stay in the engine's form. Names and
  // references are rewritten with 16-bit fields, while the other tokens are copied as they are. A
  // null record gives an empty block.
  TTokenBlock out;
  if (!rec) return out;
  const auto& t = rec->Tokens.Data;
  size_t pos = 0;
  auto onGrid = [](Int64 v, Integer count) { return v >= 0 && v < count; };
  auto fileCol = [](bool rowAbs, bool colAbs, Int64 col) {
    // The two top bits mark relative parts: 0x4000 the column, 0x8000 the row. B1 gives 0xC001,
    // B$1 gives 0x4001 and $B$1 gives 0x0001.
    Word w = Word(col);
    if (!colAbs) w |= 0x4000;
    if (!rowAbs) w |= 0x8000;
    return w;
  };
  // A reference off the grid (a row or column before the first or past the last) is written as
  // the file's invalid reference of the same shape, whose cells are zeros.
  auto invalid = [&](Byte errCode, const Byte* sheetWord, size_t zeros) {
    out.Data.push_back(errCode);
    if (sheetWord) PutWordLE(out.Data, GetWordLE(sheetWord));
    out.Data.insert(out.Data.end(), zeros, 0);
  };
  while (pos < t.size()) {
    Byte code = t[pos];
    size_t len = FStack.TokenLength(&t[pos], t.size() - pos);
    if (len < EngineTokenBaseLength(code)) break;
    const Byte* p = &t[pos];
    switch (code) {
      case ptgName:
        out.Data.push_back(ptgNameV);
        // The index is written counted from 1, while the engine's list counts from 0.
        PutWordLE(out.Data, Word(GetWordLE(p + 1) + 1));
        PutWordLE(out.Data, 0);
        break;
      case ptgRef:
      case ptgRef3d: {
        const bool threeD = code == ptgRef3d;
        const size_t at = threeD ? 3 : 1;
        const Int64 br = threeD ? 0 : rec->Row, bc = threeD ? 0 : rec->Col;
        const bool ra = p[at] != 0, ca = p[at + 1] != 0;
        // The position itself is written even for a relative part, so the record's cell is added
        // to the offset. The sum is taken in Int64, so that it cannot wrap around onto the grid.
        const Int64 row = GetIntLE(p + at + 2) + (ra ? 0 : br), col = GetIntLE(p + at + 6) + (ca ? 0 : bc);
        // Tested before the cast to Word, which would turn row -1 into 65535, a valid row.
        if (!onGrid(row, kFormulaRowCount) || !onGrid(col, kFormulaColCount)) {
          invalid(threeD ? ptgRefErr3dV : ptgRefErrV, threeD ? p + 1 : nullptr, 4);
          break;
        }
        out.Data.push_back(threeD ? ptgRef3dV : ptgRefV);
        if (threeD) PutWordLE(out.Data, GetWordLE(p + 1));
        PutWordLE(out.Data, Word(row));
        PutWordLE(out.Data, fileCol(ra, ca, col));
        break;
      }
      case ptgArea:
      case ptgArea3d: {
        const bool threeD = code == ptgArea3d;
        const size_t at = threeD ? 3 : 1;
        const Int64 br = threeD ? 0 : rec->Row, bc = threeD ? 0 : rec->Col;
        const bool r1 = p[at] != 0, r2 = p[at + 1] != 0, c1 = p[at + 2] != 0, c2 = p[at + 3] != 0;
        const Int64 row1 = GetIntLE(p + at + 4) + (r1 ? 0 : br), row2 = GetIntLE(p + at + 8) + (r2 ? 0 : br);
        const Int64 col1 = GetIntLE(p + at + 12) + (c1 ? 0 : bc), col2 = GetIntLE(p + at + 16) + (c2 ? 0 : bc);
        if (!onGrid(row1, kFormulaRowCount) || !onGrid(row2, kFormulaRowCount) ||
            !onGrid(col1, kFormulaColCount) || !onGrid(col2, kFormulaColCount)) {
          invalid(threeD ? ptgAreaErr3d : ptgAreaErr, threeD ? p + 1 : nullptr, 8);
          break;
        }
        out.Data.push_back(code);
        if (threeD) PutWordLE(out.Data, GetWordLE(p + 1));
        PutWordLE(out.Data, Word(row1));
        PutWordLE(out.Data, Word(row2));
        PutWordLE(out.Data, fileCol(r1, c1, col1));
        PutWordLE(out.Data, fileCol(r2, c2, col2));
        break;
      }
      default:
        out.Data.insert(out.Data.end(), p, p + len);
        break;
    }
    pos += len;
  }
  return out;
}

}  // namespace kx
