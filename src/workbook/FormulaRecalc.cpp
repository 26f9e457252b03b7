// TForSta: formula records, defined names, recalculation in dependency order, circular
// references, and references kept right when rows, columns and sheets move.
#include <algorithm>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"
#include "workbook/FormulaFunctions.h"
#include "workbook/NumberFormats.h"

namespace kx {

namespace {
// Formulas calculated inside one another when a round of references is met (TForSta::CellValue).
constexpr Integer kMaxNested = 64;
const char* const kMsgCircular = "The formula refers to its own result (circular reference)";
}

// A code outside the listed ones gives an empty text, so an empty return means "no such error" to
// the caller.
std::string FormulaErrorText(Byte code) {
  switch (code) {
    case feNull: return "#NULL!";
    case feDiv0: return "#DIV/0!";
    case feValue: return "#VALUE!";
    case feRef: return "#REF!";
    case feNum: return "#NUM!";
    case feName: return "#NAME?";
    case feNA: return "#N/A";
    default: return std::string();
  }
}

// Walks the codes from feNull to feNA and compares with the text FormulaErrorText gives for each,
// so a new error needs its text there and a code inside that range. The comparison is exact,
// letter case included: "#REF!" is found, "#ref!" is not. Zero means that the text is no error.
Byte ErrorCodeOfText(std::string_view text) {
  for (Byte code = feNull; code <= feNA; ++code)
    if (text == FormulaErrorText(code)) return code;
  return 0;
}

// File codes and engine codes are different numberings. File code 0x00 is a real error (#NULL!),
// while a returned 0 means that the file code is unknown, so test the result and not the input.
Byte ErrorCodeFromFile(Byte fileCode) {
  switch (fileCode) {
    case 0x00: return feNull;
    case 0x07: return feDiv0;
    case 0x0F: return feValue;
    case 0x17: return feRef;
    case 0x1D: return feName;
    case 0x24: return feNum;
    case 0x2A: return feNA;
    default: return 0;
  }
}

// The order of the tests decides the type: empty, truth value, error, number, and text last. The
// tests see the trimmed text, but a plain text keeps its own spaces: " TRUE " becomes a truth
// value, while " abc " stays a string with both blanks.
TFormulaValue ClassifyCellText(const UTF8String& text, const TRegionalSettings& rs) {
  if (text.empty()) return TFormulaValue();
  std::string t = Trim(text);
  if (SameText(t, "TRUE")) return TFormulaValue::Boolean(true);
  if (SameText(t, "FALSE")) return TFormulaValue::Boolean(false);
  if (Byte code = ErrorCodeOfText(t)) return TFormulaValue::Err(code);
  double v;
  if (TextToNumber(t, v, rs)) return TFormulaValue::Num(v);
  return TFormulaValue::Str(text);
}

UTF8String IFormulaHost::FormatNumber(Integer, Integer, Integer, double value) {
  return FloatToStr(value, Settings());
}

TForSta::TForSta(IFormulaHost* host) : FHost(host), FCompiler(std::make_unique<TFunHan>(this)) {}

TForSta::~TForSta() = default;

void TForSta::Report(const std::string& message) {
  if (FQuiet) {
    // A quiet report shows and counts nothing. It leaves this mark instead, which SetCellFormula
    // reads after compiling to turn the formula down.
    FAborted = true;
    return;
  }
  ++FMessageCount;
  if (FHost) FHost->ShowMessage(message);
}

void TForSta::ReportCircular() {
  if (FQuiet) return;
  ++FMessageCount;
  if (FHost) FHost->ShowMessage(kMsgCircular);
}

// Takes ownership of the record. FPositions keeps its slot in FRecords, so the two must change
// together. A valid cell index is extended at once; an invalid one is left for BuildIndex.
void TForSta::AddRecord(TFormulaRec* rec) {
  if (!rec) return;
  FPositions[rec] = FRecords.size();
  FRecords.emplace_back(rec);
  if (FIndexValid) FIndex[std::make_tuple(rec->Sheet, rec->Col, rec->Row)] = rec;
}

// Looks the pointer up without dereferencing it, so the answer depends on FPositions alone.
bool TForSta::HasRecord(const TFormulaRec* rec) const {
  return rec && FPositions.count(rec) != 0;
}

// Compiles into a record of its own and adopts it only when compiling was not aborted, gave
// tokens, and the tokens can be written back as text. Otherwise the result is null, formulaText
// keeps what the caller had in it, and the record is destroyed on return.
TFormulaRec* TForSta::SetCellFormula(Integer sheet, Integer col, Integer row, const UTF8String& text,
                                     UTF8String& formulaText) {
  // Cleared before compiling so that a mark left by an earlier quiet report cannot turn this
  // formula down.
  FAborted = false;
  auto rec = std::make_unique<TFormulaRec>();
  rec->Sheet = sheet;
  rec->Col = col;
  rec->Row = row;
  rec->State = 2;
  try {
    FCompiler->Compile(text, rec.get());
  } catch (const Exception&) {
    FAborted = true;
    rec->Failed = 1;
    rec->Tokens.Data.clear();
  }
  TFormulaRec* result = nullptr;
  if (!FAborted && !rec->Tokens.Empty()) {
    UTF8String written = FCompiler->FormulaText(rec.get());
    if (!written.empty()) {
      formulaText = written;
      result = rec.release();
      AddRecord(result);
    }
  }
  FAborted = false;
  return result;
}

TFormulaRec* TForSta::CloneRecord(const TFormulaRec* rec) {
  if (!rec) return nullptr;
  auto copy = std::make_unique<TFormulaRec>(*rec);
  // The source may be copied while it is being calculated. Its tokens and result are worth
  // keeping, but a copied InProgress would make the next read of the copy look like a circular
  // reference.
  copy->InProgress = false;
  copy->Depth = 0;
  copy->SweepMark = 0;
  TFormulaRec* r = copy.release();
  AddRecord(r);
  FIndexValid = false;  // two records share a cell until the copy is moved
  return r;
}

void TForSta::MoveRecord(TFormulaRec* rec, Integer sheet, Integer col, Integer row) {
  if (!rec) return;
  rec->Sheet = sheet;
  rec->Col = col;
  rec->Row = row;
  // Relative references now read other cells, so the old result no longer holds. The tokens stay
  // as they are; OffsetRecord is what adjusts the relative parts of 3-D references.
  rec->HasResult = false;
  FIndexValid = false;
}

bool TForSta::DeleteName(const UTF8String& name) {
  for (size_t i = 0; i < FNames.size(); ++i) {
    if (!SameText(FNames[i].Name, name)) continue;
    FNames.erase(FNames.begin() + std::ptrdiff_t(i));
    // Later names move down one place; formulas keep pointing at the same names, and a formula
    // that used the deleted name points beyond the list (an invalid reference).
    TMARKs m;
    // The loop below dereferences each slot, and Detach leaves null slots behind, so they are
    // squeezed out first.
    Compact();
    for (auto& r : FRecords) {
      auto& t = r->Tokens.Data;
      for (size_t pos = 0; pos < t.size();) {
        size_t len = m.TokenLength(&t[pos], t.size() - pos);
        if (t[pos] == ptgName && len == 3) {
          Word idx = GetWordLE(&t[pos + 1]);
          // With name 1 deleted, a token holding 1 becomes 0xFFFF, 2 becomes 1 and 0 stays 0. A
          // token that already holds 0xFFFF is left alone, or it would drop to 0xFFFE on each
          // deletion.
          Word v = idx == i ? 0xFFFF : (idx > i && idx != 0xFFFF ? Word(idx - 1) : idx);
          t[pos + 1] = Byte(v & 0xFF);
          t[pos + 2] = Byte(v >> 8);
        }
        pos += len;
      }
    }
    return true;
  }
  return false;
}

// Returns the name's place in FNames, which is the index that ptgName tokens hold. With check set,
// an empty name, one with a listed character, or one already present in any letter case gives -1
// and adds nothing. Without it the name is appended as it comes.
Integer TForSta::AddName(const UTF8String& name, Integer sheet, bool check, const TRect& rect) {
  if (check) {
    static const std::string bad = " ()&@#%^+-*/\\|,.;{}[]'\"?";
    if (name.empty() || name.find_first_of(bad) != std::string::npos) return -1;
    for (const auto& n : FNames)
      if (SameText(n.Name, name)) return -1;
  }
  TMZD z;
  z.Name = name;
  z.Sheet = Byte(sheet);
  z.FirstCol = rect.Left;
  z.FirstRow = rect.Top;
  z.LastCol = rect.Right;
  z.LastRow = rect.Bottom;
  FNames.push_back(z);
  return Integer(FNames.size() - 1);
}

// Hands the record to the caller and leaves a null slot, so the positions of the other records
// stay right until Compact. A record that is not held here gives null.
std::unique_ptr<TFormulaRec> TForSta::Detach(TFormulaRec* rec) {
  auto at = FPositions.find(rec);
  if (at == FPositions.end()) return nullptr;
  std::unique_ptr<TFormulaRec> r = std::move(FRecords[at->second]);
  FPositions.erase(at);
  ++FHoles;
  if (FIndexValid) {
    auto it = FIndex.find(std::make_tuple(rec->Sheet, rec->Col, rec->Row));
    // The cell may be indexed under another record, as after CloneRecord. Then that entry must not
    // be erased, and the index is rebuilt on next use.
    if (it != FIndex.end() && it->second == rec) FIndex.erase(it);
    else FIndexValid = false;
  }
  return r;
}

// Moves the records down over the null slots, keeping their order, and corrects FPositions for
// those that moved: slots A, null, C become A, C, and C's position goes from 2 to 1. Do not call
// it while walking FRecords by index.
void TForSta::Compact() {
  if (FHoles == 0) return;
  size_t to = 0;
  for (size_t from = 0; from < FRecords.size(); ++from) {
    if (!FRecords[from]) continue;
    if (to != from) {
      FRecords[to] = std::move(FRecords[from]);
      FPositions[FRecords[to].get()] = to;
    }
    ++to;
  }
  FRecords.resize(to);
  FHoles = 0;
}

// The pointer Detach returns is dropped, which destroys the record here; the caller's pointer is
// dead afterwards.
void TForSta::RemoveRecord(TFormulaRec* rec) { Detach(rec); }

void TForSta::Clear() {
  FNames.clear();
  FRecords.clear();
  FPositions.clear();
  FHoles = 0;
  // FIndex still holds pointers to the destroyed records. Marking it invalid makes BuildIndex
  // empty it before the next lookup.
  FIndexValid = false;
  FSuspension = 0;
}

// Keys are ordered by sheet, then column, then row, and Dependencies relies on that order for its
// range scan. When two records share a cell, the later one in FRecords is the one found.
void TForSta::BuildIndex() {
  if (FIndexValid) return;
  FIndex.clear();
  for (auto& r : FRecords)
    if (r) FIndex[std::make_tuple(r->Sheet, r->Col, r->Row)] = r.get();
  FIndexValid = true;
}

TFormulaRec* TForSta::RecordAt(Integer sheet, Integer col, Integer row) {
  BuildIndex();
  auto it = FIndex.find(std::make_tuple(sheet, col, row));
  return it == FIndex.end() ? nullptr : it->second;
}

// Collects the formula records standing in the cells that the tokens refer to, directly or through
// a defined name. The list can hold the same record twice, and rec itself;
// CalculateWithDependencies sorts that out by its InProgress and freshness tests.
void TForSta::Dependencies(TFormulaRec* rec, std::vector<TFormulaRec*>& out) {
  out.clear();
  BuildIndex();
  const auto& t = rec->Tokens.Data;
  TMARKs m;
  auto addRange = [&](Int64 sheet, Int64 c1, Int64 r1, Int64 c2, Int64 r2) {
    if (c1 > c2) std::swap(c1, c2);
    if (r1 > r2) std::swap(r1, r2);
    // Sums are made in 64 bits so that a relative offset cannot wrap before this test. Names whose
    // cells were deleted hold -1 and drop out here.
    if (c1 < 0 || r1 < 0 || c2 > INT32_MAX || r2 > INT32_MAX) return;
    auto lo = FIndex.lower_bound(std::make_tuple(Integer(sheet), Integer(c1), Integer(r1)));
    auto hi = FIndex.upper_bound(std::make_tuple(Integer(sheet), Integer(c2), Integer(r2)));
    for (auto it = lo; it != hi; ++it) {
      Integer r = std::get<2>(it->first);
      // The scan runs through whole columns between the two corners. For columns 1 to 2 and rows 2
      // to 3 it also passes column 1, row 9 and column 2, row 1, which this test leaves out.
      if (r >= r1 && r <= r2) out.push_back(it->second);
    }
  };
  for (size_t pos = 0; pos < t.size();) {
    size_t len = m.TokenLength(&t[pos], t.size() - pos);
    Byte code = t[pos];
    if (len >= EngineTokenBaseLength(code)) {
      const Byte* p = &t[pos];
      if (code == ptgRef || code == ptgRef3d) {
        const Byte* q = p + (code == ptgRef3d ? 3 : 1);
        Int64 sheet = code == ptgRef3d ? GetWordLE(p + 1) : rec->Sheet;
        // Relative parts of a 2-D reference are offsets from the formula's cell: -3 in a formula
        // at row 10 means row 7. Those of a 3-D reference are stored as positions, so their base
        // is 0.
        Int64 br = code == ptgRef3d ? 0 : rec->Row, bc = code == ptgRef3d ? 0 : rec->Col;
        Int64 r = GetIntLE(q + 2) + (q[0] ? 0 : br), c = GetIntLE(q + 6) + (q[1] ? 0 : bc);
        addRange(sheet, c, r, c, r);
      } else if (code == ptgArea || code == ptgArea3d) {
        const Byte* q = p + (code == ptgArea3d ? 3 : 1);
        Int64 sheet = code == ptgArea3d ? GetWordLE(p + 1) : rec->Sheet;
        Int64 br = code == ptgArea3d ? 0 : rec->Row, bc = code == ptgArea3d ? 0 : rec->Col;
        addRange(sheet, GetIntLE(q + 12) + (q[2] ? 0 : bc), GetIntLE(q + 4) + (q[0] ? 0 : br),
                 GetIntLE(q + 16) + (q[3] ? 0 : bc), GetIntLE(q + 8) + (q[1] ? 0 : br));
      } else if (code == ptgName) {
        Word idx = GetWordLE(p + 1);
        if (idx < FNames.size()) {
          const TMZD& n = FNames[idx];
          addRange(n.Sheet, n.FirstCol, n.FirstRow, n.LastCol, n.LastRow);
        }
      }
    }
    // A zero length would keep the loop at the same byte for ever, so at least one byte is passed.
    pos += len ? len : 1;
  }
}

// Calculates one record and stores its result, compiling the cell's text first when it has no
// tokens yet. Evaluation reads other cells through CellValue, which can come back here for another
// record. An Exception becomes a #VALUE! result instead of reaching the caller.
void TForSta::CalculateOne(TFormulaRec* rec) {
  ++rec->Depth;
  try {
    if (rec->Tokens.Empty() && FHost) {
      TFormulaCell cell = FHost->ReadCell(rec->Sheet, rec->Col, rec->Row);
      TFunHan compiler(this);
      compiler.Compile(cell.Text, rec);
      FAborted = false;
    }
    rec->State = 2;
    if (!rec->Tokens.Empty()) {
      TFunHan han(this);
      // Tells a record whose evaluation is running from one that merely waits on the frame stack,
      // where InProgress is set as well. CellValue calculates the second kind on the spot and
      // takes the first as circular.
      rec->Evaluating = true;
      han.Evaluate(rec);
      rec->Evaluating = false;
    }
    // A formula that met its own cell while it was being calculated has no value.
    if (rec->Circular) {
      rec->Result = TFormulaValue::Err(feValue);
      rec->HasResult = true;
      rec->State = 0;
    }
  } catch (const Exception&) {
    rec->Evaluating = false;
    rec->State = 0;
    rec->HasResult = true;
    rec->Result = TFormulaValue::Err(feValue);
  }
  --rec->Depth;
  rec->InProgress = false;
  // Marks the result as belonging to the current pass, so a sweep does not calculate the record
  // again.
  rec->Pass = FPass;
}

// Walks the dependencies depth first on its own stack, so a long chain of formulas does not deepen
// the call stack. If A1 reads B1 and B1 reads C1, the frames are A1, B1, C1 and the calculation
// runs C1, B1, A1.
void TForSta::CalculateWithDependencies(TFormulaRec* root) {
  if (root->Failed) return;
  if (root->InProgress) {
    FCircularState = true;
    FCircularFlag = true;
    return;
  }
  // Outside a sweep an existing result is good enough. In a sweep it must come from the current
  // pass.
  auto fresh = [&](TFormulaRec* r) { return r->HasResult && (!FInSweep || r->Pass == FPass); };
  struct TFrame {
    TFormulaRec* Rec;
    std::vector<TFormulaRec*> Deps;
    size_t Next;
  };
  std::vector<TFrame> frames;
  root->InProgress = true;
  root->Circular = false;
  frames.push_back({root, {}, 0});
  Dependencies(root, frames.back().Deps);
  try {
    while (!frames.empty()) {
      if (frames.back().Next < frames.back().Deps.size()) {
        // The record is taken out before push_back below, which may move the frames; for the same
        // reason frames.back() is read anew each time and no reference to it is kept.
        TFormulaRec* d = frames.back().Deps[frames.back().Next++];
        if (d == nullptr || d->Failed || fresh(d)) continue;
        if (d->InProgress) continue;  // met again: reading it tells whether it is a cycle
        d->InProgress = true;
        d->Circular = false;
        frames.push_back({d, {}, 0});
        Dependencies(d, frames.back().Deps);
        continue;
      }
      TFormulaRec* r = frames.back().Rec;
      frames.pop_back();
      CalculateOne(r);
    }
  } catch (...) {
    // Records still waiting would otherwise stay InProgress, and later reads would take them for
    // part of a running calculation.
    for (auto& f : frames) f.Rec->InProgress = false;
    throw;
  }
}

// The record itself is calculated even when it has a result, while the formulas it reads keep
// theirs. Does nothing while calculation is suspended.
void TForSta::CalculateRecord(TFormulaRec* rec) {
  if (FSuspension > 0 || !rec || rec->Failed) return;
  if (!FInSweep) ++FPass;
  CalculateWithDependencies(rec);
}

void TForSta::RecalculateAll() {
  Compact();
  if (FSuspension > 0 || FRecords.empty()) return;
  bool before = FCircularState;
  FCircularState = false;
  FCircularFlag = false;
  // Raising the pass makes the earlier results stale for this sweep without clearing them one by
  // one.
  ++FPass;
  FInSweep = true;
  try {
    // Records may be added while formulas are compiled on demand: walk by index.
    for (size_t i = 0; i < FRecords.size(); ++i) {
      TFormulaRec* r = FRecords[i].get();
      if (!r || r->Failed || (r->HasResult && r->Pass == FPass)) continue;
      CalculateWithDependencies(r);
    }
  } catch (...) {
    FInSweep = false;
    FCircularFlag = false;
    throw;
  }
  FInSweep = false;
  FCircularFlag = false;
  // Reported only when the state was not already circular before the sweep, so a lasting circular
  // reference does not bring the message up at each recalculation.
  if (FCircularState && !before) ReportCircular();
}

TFormulaValue TForSta::CellValue(Integer sheet, Integer col, Integer row) {
  if (!FHost) return TFormulaValue();
  return CellValue(FHost->ReadCell(sheet, col, row));
}

TFormulaValue TForSta::CellValue(const TFormulaCell& cell) {
  TFormulaRec* rec = cell.Formula;
  if (!rec) return cell.Value;
  // A formula that could not be compiled counts as whatever its cell text looks like: a number,
  // truth value, error or string.
  if (rec->Failed) return FHost ? ClassifyCellText(cell.Text, FHost->Settings()) : TFormulaValue();
  if (rec->InProgress && !rec->Evaluating && FSuspension <= 0 && FNested < kMaxNested) {
    // Waiting for formulas it may read, one of which reads it: it is calculated now, and meets
    // a circular reference only if it does read that formula (IF may pass it by). Each such
    // calculation nests on the stack: a longer round is taken as circular.
    struct TNesting {
      Integer& Count;
      explicit TNesting(Integer& count) : Count(++count) {}
      ~TNesting() { --Count; }
    } nesting(FNested);
    // Take A1 =IF(TRUE,1,B1) and B1 =A1+1. Starting from A1, B1 is evaluated first and finds A1
    // waiting, so A1 is calculated here, gives 1, and B1 becomes 2. With A1 =B1 instead, this
    // nested call would read B1 while it is evaluating and end in the circular branch below.
    CalculateOne(rec);
    return ResultValue(rec);
  }
  if (rec->InProgress) {
    // Met again while it is being calculated: a circular reference. The formula and every one
    // that reads it on the way round get an invalid value, as the file's other readers give.
    FCircularState = true;
    FCircularFlag = true;
    rec->Circular = true;
    return TFormulaValue::Err(feValue);
  }
  bool fresh = rec->HasResult && (!FInSweep || rec->Pass == FPass);
  // While calculation is suspended the old result is returned, or an empty value when there is
  // none.
  if (!fresh && FSuspension <= 0) CalculateWithDependencies(rec);
  return ResultValue(rec);
}

TFormulaValue TForSta::ResultValue(const TFormulaRec* rec) {
  if (!rec || !rec->HasResult) return TFormulaValue();
  return rec->Result;
}

// No result gives an empty block, whereas a result that is an empty value gives the number 0.
TTokenBlock TForSta::ResultBlock(const TFormulaRec* rec) {
  TTokenBlock b;
  if (!rec || !rec->HasResult) return b;
  const TFormulaValue& v = rec->Result;
  switch (v.Kind) {
    case TFormulaValue::fvEmpty: return TMARKs::NumBlock(0);
    case TFormulaValue::fvNumber: return TMARKs::NumBlock(v.Number);
    case TFormulaValue::fvBool: return TMARKs::BoolBlock(v.Bool);
    case TFormulaValue::fvString: return TMARKs::StrBlock(Utf8ToWide(v.Text));
    case TFormulaValue::fvError: return TMARKs::ByteBlock(v.Error);
  }
  return b;
}

UTF8String TForSta::FormulaText(TFormulaRec* rec) { return FCompiler->FormulaText(rec); }

TTokenBlock TForSta::ToFileTokens(TFormulaRec* rec) { return FCompiler->ToFileTokens(rec); }

// Gives what the cell shows: the cell's own text for a failed formula, the formula in
// show-formulas mode, otherwise the result, calculated now if there is none. A pointer that is no
// longer held gives an empty text.
UTF8String TForSta::GetDisplayText(TFormulaRec* rec, bool formatted) {
  if (!HasRecord(rec)) return UTF8String();
  if (rec->Failed) return FHost ? FHost->ReadCell(rec->Sheet, rec->Col, rec->Row).Text : UTF8String();
  if (FHost && FHost->ShowFormulas()) {
    TFunHan han(this);
    UTF8String s = han.FormulaText(rec);
    if (han.ErrorCode() != 0) return FHost->ReadCell(rec->Sheet, rec->Col, rec->Row).Text;
    return s;
  }
  if (!rec->HasResult) {
    try {
      CalculateRecord(rec);
    } catch (const Exception&) {
      rec->State = 0;
    }
  }
  // Still without a result when calculation is suspended, for instance; the cell then shows 0, as
  // it does for an empty result.
  if (!rec->HasResult) return "0";
  const TFormulaValue& v = rec->Result;
  switch (v.Kind) {
    case TFormulaValue::fvError: return FormulaErrorText(v.Error);
    // A text or a truth value goes through the code's text section as a stored one does.
    case TFormulaValue::fvString:
      return formatted && FHost ? FHost->FormatText(rec->Sheet, rec->Col, rec->Row, v.Text) : v.Text;
    case TFormulaValue::fvBool: {
      const UTF8String text = v.Bool ? "TRUE" : "FALSE";
      return formatted && FHost ? FHost->FormatText(rec->Sheet, rec->Col, rec->Row, text) : text;
    }
    case TFormulaValue::fvEmpty: return "0";
    case TFormulaValue::fvNumber:
      if (formatted && FHost) return FHost->FormatNumber(rec->Sheet, rec->Col, rec->Row, v.Number);
      return FloatToStr(v.Number, FCompiler->Settings());
  }
  return UTF8String();
}

namespace {

// Walks the reference tokens of a token string; F(code, payload pointer) may change the payload.
template <class F>
void ForEachReference(std::vector<Byte>& t, F&& f) {
  TMARKs m;
  for (size_t pos = 0; pos < t.size();) {
    size_t len = m.TokenLength(&t[pos], t.size() - pos);
    Byte code = t[pos];
    // The callback gets a reference only when its whole payload is present. It may change the
    // payload but not the size of the token, as the step below uses the length measured before the
    // call.
    if (len >= EngineTokenBaseLength(code) &&
        (code == ptgRef || code == ptgArea || code == ptgRef3d || code == ptgArea3d))
      f(code, &t[pos]);
    pos += len ? len : 1;
  }
}

void SetIntLE(Byte* p, Integer v) {
  // Shifting is done on the unsigned value, so negative offsets come out in two's complement: -2
  // is written as FE FF FF FF.
  Cardinal u = Cardinal(v);
  for (int i = 0; i < 4; ++i) p[i] = Byte((u >> (8 * i)) & 0xFF);
}

}  // namespace

// Changes the tokens only; the record's own cell is set by MoveRecord. With a row offset of 3, a
// relative 3-D row of 4 becomes 7.
void TForSta::OffsetRecord(TFormulaRec* rec, Integer colOffset, Integer rowOffset) {
  if (!rec) return;
  // Relative 2-D references move with the cell by themselves; relative parts of 3-D references
  // hold positions and move here. Absolute parts keep their address.
  ForEachReference(rec->Tokens.Data, [&](Byte code, Byte* p) {
    if (code == ptgRef3d) {
      Byte* q = p + 3;
      if (!q[0]) SetIntLE(q + 2, WrapAdd(GetIntLE(q + 2), rowOffset));
      if (!q[1]) SetIntLE(q + 6, WrapAdd(GetIntLE(q + 6), colOffset));
    } else if (code == ptgArea3d) {
      Byte* q = p + 3;
      // The first turn handles the area's first edge and the second its last edge: row flags at 0
      // and 1, column flags at 2 and 3, rows at 4 and 8, columns at 12 and 16.
      for (int k = 0; k < 2; ++k) {
        if (!q[k]) SetIntLE(q + 4 + 4 * k, WrapAdd(GetIntLE(q + 4 + 4 * k), rowOffset));
        if (!q[2 + k]) SetIntLE(q + 12 + 4 * k, WrapAdd(GetIntLE(q + 12 + 4 * k), colOffset));
      }
    }
  });
  FIndexValid = false;
}

// Adjusts names, formula cells and references after the band r was inserted or deleted on a sheet.
// With the band at rows 3 to 4, row 5 becomes 7 on insertion and 3 on deletion, and rows 3 and 4
// are lost on deletion.
void TForSta::ShiftReferences(Integer sheet, const TRect& r, bool byColumns, bool deleted) {
  const Int64 band = byColumns ? r.Left : r.Top;
  const Int64 count = byColumns ? Int64(r.Right) - r.Left + 1 : Int64(r.Bottom) - r.Top + 1;
  if (count <= 0) return;
  // New position of one position along the shifted axis; false when it was deleted.
  auto mapPos = [&](Int64 p, Int64& out) {
    out = p;
    if (p < band) return true;
    if (!deleted) {
      out = p + count;
      return true;
    }
    if (p < band + count) return false;
    out = p - count;
    return true;
  };
  // An area's edges: a first edge inside a deleted band moves to the band's start, a last edge to
  // just before it; an area wholly inside the band is lost.
  auto mapArea = [&](Int64& a, Int64& b) {
    Int64 lo = std::min(a, b), hi = std::max(a, b);
    Int64 nlo, nhi;
    bool okLo = mapPos(lo, nlo), okHi = mapPos(hi, nhi);
    if (!okLo) nlo = band;
    if (!okHi) nhi = band - 1;
    // Deleting rows 3 to 4 turns an area 2 to 4 into 2 to 2 and 3 to 6 into 3 to 4. For 3 to 4 the
    // edges become 3 and 2, which have crossed, so the area is lost. The second test keeps names
    // already set to -1 that way.
    if (nhi < nlo || nlo < 0) return false;
    if (a <= b) { a = nlo; b = nhi; } else { a = nhi; b = nlo; }
    return true;
  };

  // Defined names on the sheet.
  for (auto& n : FNames) {
    if (n.Sheet != sheet) continue;
    Int64 a = byColumns ? n.FirstCol : n.FirstRow, b = byColumns ? n.LastCol : n.LastRow;
    if (!mapArea(a, b)) a = b = -1;  // the name's cells are gone: it reads as an invalid reference
    if (byColumns) { n.FirstCol = Integer(a); n.LastCol = Integer(b); }
    else { n.FirstRow = Integer(a); n.LastRow = Integer(b); }
  }

  std::vector<TFormulaRec*> invalid;
  std::vector<TFormulaRec*> changed;
  Compact();
  for (auto& up : FRecords) {
    TFormulaRec* rec = up.get();
    Int64 oldRow = rec->Row, oldCol = rec->Col;
    Int64 newRow = oldRow, newCol = oldCol;
    if (rec->Sheet == sheet) {
      Int64 p = byColumns ? oldCol : oldRow, np;
      if (mapPos(p, np)) (byColumns ? newCol : newRow) = np;
    }
    bool bad = false;
    bool touched = newRow != oldRow || newCol != oldCol;
    ForEachReference(rec->Tokens.Data, [&](Byte code, Byte* p) {
      bool threeD = code == ptgRef3d || code == ptgArea3d;
      // A 2-D reference means the formula's own sheet, a 3-D one the sheet in its token; both
      // kinds are left alone unless that is the changed sheet.
      if (threeD ? GetWordLE(p + 1) != sheet : rec->Sheet != sheet) return;
      Byte* q = p + (threeD ? 3 : 1);
      // The formula may move too, so an offset is resolved from the old cell and stored from the
      // new one. Two rows inserted at 3 move a formula from row 5 to 7: its reference to row 1
      // goes from -4 to -6, while one to row 4 stays -1, as both ends moved.
      Int64 baseOld = threeD ? 0 : (byColumns ? oldCol : oldRow);
      Int64 baseNew = threeD ? 0 : (byColumns ? newCol : newRow);
      if (code == ptgRef || code == ptgRef3d) {
        Byte* abs = byColumns ? q + 1 : q;
        Byte* val = byColumns ? q + 6 : q + 2;
        Int64 pos = GetIntLE(val) + (*abs ? 0 : baseOld), np;
        if (!mapPos(pos, np) || np < 0) {
          bad = true;
          return;
        }
        Int64 stored = *abs ? np : np - baseNew;
        if (stored != GetIntLE(val)) touched = true;
        SetIntLE(val, Integer(stored));
      } else {
        Byte* absA = byColumns ? q + 2 : q;
        Byte* absB = byColumns ? q + 3 : q + 1;
        Byte* valA = byColumns ? q + 12 : q + 4;
        Byte* valB = byColumns ? q + 16 : q + 8;
        Int64 a = GetIntLE(valA) + (*absA ? 0 : baseOld);
        Int64 b = GetIntLE(valB) + (*absB ? 0 : baseOld);
        if (!mapArea(a, b)) {
          bad = true;
          return;
        }
        Int64 sa = *absA ? a : a - baseNew, sb = *absB ? b : b - baseNew;
        if (sa != GetIntLE(valA) || sb != GetIntLE(valB)) touched = true;
        SetIntLE(valA, Integer(sa));
        SetIntLE(valB, Integer(sb));
      }
    });
    rec->Row = Integer(newRow);
    rec->Col = Integer(newCol);
    if (bad)
      invalid.push_back(rec);
    else if (touched)
      changed.push_back(rec);
  }
  FIndexValid = false;
  for (TFormulaRec* rec : invalid) {
    // The position is copied first because Detach's result is dropped, which destroys the record.
    // By now all records have their new places, so the host gets the cell's address after the
    // shift.
    Integer s = rec->Sheet, c = rec->Col, rw = rec->Row;
    Detach(rec);
    if (FHost) FHost->ReplaceWithText(s, c, rw, FormulaErrorText(feRef));
  }
  for (TFormulaRec* rec : changed) {
    // Only formulas that moved or whose tokens changed lose their result and have their text
    // written anew.
    rec->HasResult = false;
    if (FHost) FHost->WriteFormulaText(rec->Sheet, rec->Col, rec->Row, FormulaText(rec));
  }
}

// Exchanges two sheet numbers in records, 3-D tokens and names. 2-D references need no change, as
// they take the sheet from their record.
void TForSta::SwapSheetIndex(Integer a, Integer b) {
  auto swapIdx = [&](Integer s) { return s == a ? b : (s == b ? a : s); };
  Compact();
  for (auto& r : FRecords) {
    r->Sheet = swapIdx(r->Sheet);
    ForEachReference(r->Tokens.Data, [&](Byte code, Byte* p) {
      if (code != ptgRef3d && code != ptgArea3d) return;
      Word s = Word(swapIdx(GetWordLE(p + 1)));
      p[1] = Byte(s & 0xFF);
      p[2] = Byte(s >> 8);
    });
  }
  for (auto& n : FNames) n.Sheet = Byte(swapIdx(n.Sheet));
  FIndexValid = false;
}

void TForSta::SheetDeleted(Integer index) {
  // Records of the deleted sheet normally went with its cells; any left over go now.
  Compact();
  for (auto& r : FRecords)
    if (r->Sheet == index) {
      // The map is keyed by the pointer, so the entry goes before the record does. The hole is
      // counted by hand because Compact does nothing when FHoles is 0, and the next loop needs the
      // null slots gone.
      FPositions.erase(r.get());
      r.reset();
      ++FHoles;
    }
  Compact();
  std::vector<TFormulaRec*> invalid;
  for (auto& r : FRecords) {
    // Sheets after the deleted one move down by one: with sheet 1 deleted, 3 becomes 2. Tokens and
    // names below follow the same rule.
    if (r->Sheet > index) --r->Sheet;
    bool bad = false;
    ForEachReference(r->Tokens.Data, [&](Byte code, Byte* p) {
      if (code != ptgRef3d && code != ptgArea3d) return;
      Word s = GetWordLE(p + 1);
      if (s == index) bad = true;  // a reference into the deleted sheet
      if (s > index) {
        --s;
        p[1] = Byte(s & 0xFF);
        p[2] = Byte(s >> 8);
      }
    });
    if (bad) invalid.push_back(r.get());
  }
  for (auto& n : FNames) {
    // The name stays in the list so that ptgName indices keep their meaning. Its cells become -1,
    // which Dependencies passes over.
    if (n.Sheet == index) n.FirstCol = n.LastCol = n.FirstRow = n.LastRow = -1;
    else if (n.Sheet > index) --n.Sheet;
  }
  FIndexValid = false;
  for (TFormulaRec* rec : invalid) {
    Integer s = rec->Sheet, c = rec->Col, rw = rec->Row;
    Detach(rec);
    if (FHost) FHost->ReplaceWithText(s, c, rw, FormulaErrorText(feRef));
  }
}

}  // namespace kx
