#pragma once
// Token strings of compiled formulas: the parsed-expression tokens of the BIFF8 file format in
// reverse Polish order, except that cell and area references carry 32-bit rows and columns, one
// absolute flag per part, and relative parts stored as offsets from the formula's own cell.
#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Types.h"

namespace kx {

KX_DECLARE_EXCEPTION(ECalculationError, Exception)

enum : Byte {
  ptgExp = 0x01,
  ptgTbl = 0x02,
  ptgAdd = 0x03,
  ptgSub = 0x04,
  ptgMul = 0x05,
  ptgDiv = 0x06,
  ptgPower = 0x07,
  ptgConcat = 0x08,
  ptgLT = 0x09,
  ptgLE = 0x0A,
  ptgEQ = 0x0B,
  ptgGE = 0x0C,
  ptgGT = 0x0D,
  ptgNE = 0x0E,
  ptgIsect = 0x0F,
  ptgUnion = 0x10,
  ptgRange = 0x11,
  ptgUplus = 0x12,
  ptgUminus = 0x13,
  ptgPercent = 0x14,
  ptgParen = 0x15,
  ptgMissArg = 0x16,
  ptgStr = 0x17,
  ptgAttr = 0x19,
  ptgErr = 0x1C,
  ptgBool = 0x1D,
  ptgInt = 0x1E,
  ptgNum = 0x1F,
  ptgFunc = 0x21,
  ptgFuncVar = 0x22,
  ptgName = 0x23,
  ptgRef = 0x24,
  ptgArea = 0x25,
  ptgMemFunc = 0x29,
  ptgRefErr = 0x2A,
  ptgAreaErr = 0x2B,
  ptgRefN = 0x2C,
  ptgAreaN = 0x2D,
  ptgMemAreaN = 0x2E,
  ptgMemNoMemN = 0x2F,
  ptgRef3d = 0x3A,
  ptgArea3d = 0x3B,
  ptgRefErr3d = 0x3C,
  ptgAreaErr3d = 0x3D,
  ptgFuncV = 0x41,
  ptgFuncVarV = 0x42,
  ptgNameV = 0x43,
  ptgRefV = 0x44,
  ptgRefErrV = 0x4A,
  ptgAreaV = 0x45,
  ptgRefNV = 0x4C,
  ptgAreaNV = 0x4D,
  ptgRef3dV = 0x5A,
  ptgArea3dV = 0x5B,
  ptgRefErr3dV = 0x5C,
};

// One block of tokens, owned by whoever holds it. An empty block means "no tokens".
struct TTokenBlock {
  std::vector<Byte> Data;
  Word Length() const { return Word(Data.size()); }
  bool Empty() const { return Data.empty(); }
  Byte operator[](size_t i) const { return Data[i]; }
  friend bool operator==(const TTokenBlock& a, const TTokenBlock& b) { return a.Data == b.Data; }
  friend bool operator!=(const TTokenBlock& a, const TTokenBlock& b) { return !(a == b); }
};

// Little-endian field access on token bytes (the caller has checked the length).
Word GetWordLE(const Byte* p);
Integer GetIntLE(const Byte* p);
double GetDoubleLE(const Byte* p);
void PutWordLE(std::vector<Byte>& out, Word v);
void PutIntLE(std::vector<Byte>& out, Integer v);
void PutDoubleLE(std::vector<Byte>& out, double v);

// Longest string constant a ptgStr token can hold (its count is one byte).
constexpr size_t MaxStringConstant = 255;

// A cell reference as the engine's tokens hold it (rows and columns 0-based; relative parts are
// offsets from the formula's cell in 2-D references, positions in 3-D references).
struct TRefPart {
  Integer Row = 0;
  Integer Col = 0;
  bool RowAbs = false;
  bool ColAbs = false;
};

// The block stack of the compiler and the text writer.
class TMARKs {
 public:
  virtual ~TMARKs() = default;
  // Length of the engine token that starts at P, given Avail bytes from P; unknown codes count
  // as one byte. The result never exceeds Avail (a truncated token is cut to what is left).
  virtual size_t TokenLength(const Byte* p, size_t avail) const;

  void Push(TTokenBlock block) { FStacks.push_back(std::move(block)); }
  TTokenBlock Pop();  // ECalculationError on an empty stack
  const TTokenBlock& At(size_t i) const { return FStacks.at(i); }
  TTokenBlock& At(size_t i) { return FStacks.at(i); }
  void RemoveAt(size_t i) { FStacks.erase(FStacks.begin() + std::ptrdiff_t(i)); }
  void Insert(size_t i, TTokenBlock block) { FStacks.insert(FStacks.begin() + std::ptrdiff_t(i), std::move(block)); }
  size_t Count() const { return FStacks.size(); }
  // Joins blocks First..Last (inclusive) into one block at First.
  void Concat(size_t first, size_t last);
  void Clear() { FStacks.clear(); }

  static TTokenBlock StrBlock(const WideString& text);
  static TTokenBlock BoolBlock(bool v);
  static TTokenBlock NumBlock(double v);
  static TTokenBlock ByteBlock(Byte code);
  // The text of a ptgStr token at P (Avail bytes); empty when it is not one.
  static WideString ReadStr(const Byte* p, size_t avail);

 private:
  std::vector<TTokenBlock> FStacks;
};

// Fixed length of an engine token by its code (ptgStr: 3, its characters follow); 1 for codes
// the engine does not produce.
size_t EngineTokenBaseLength(Byte code);

}  // namespace kx
