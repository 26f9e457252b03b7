/*
 * Turns numbers, strings and single codes into token bytes and back, and keeps the blocks being
 * joined on a stack. The Put functions append a value lowest byte first and the Get functions read
 * that same order, whatever the machine's own byte order. The static block makers leave the stack
 * alone: Push puts a block there, Concat merges neighbours, and Pop moves the top one out to the
 * caller.
 */
#include "workbook/FormulaTokens.h"

#include <cstring>

namespace kx {

Word GetWordLE(const Byte* p) { return Word(p[0] | (p[1] << 8)); }

Integer GetIntLE(const Byte* p) {
  // Widened to unsigned first, as a top byte of 0x80 or more shifted by 24 would not fit a signed
  // int.
  return Integer(Cardinal(p[0]) | (Cardinal(p[1]) << 8) | (Cardinal(p[2]) << 16) | (Cardinal(p[3]) << 24));
}

double GetDoubleLE(const Byte* p) {
  UInt64 bits = 0;
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | p[i];
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

void PutWordLE(std::vector<Byte>& out, Word v) {
  out.push_back(Byte(v & 0xFF));
  out.push_back(Byte(v >> 8));
}

void PutIntLE(std::vector<Byte>& out, Integer v) {
  Cardinal u = Cardinal(v);
  for (int i = 0; i < 4; ++i) out.push_back(Byte((u >> (8 * i)) & 0xFF));
}

void PutDoubleLE(std::vector<Byte>& out, double v) {
  UInt64 bits;
  std::memcpy(&bits, &v, sizeof bits);
  for (int i = 0; i < 8; ++i) out.push_back(Byte((bits >> (8 * i)) & 0xFF));
}

size_t EngineTokenBaseLength(Byte code) {
  switch (code) {
    case ptgStr: return 3;
    case ptgBool: return 2;
    case ptgNum: return 9;
    case ptgName: return 3;
    case ptgRef: return 11;
    case ptgArea: return 21;
    case ptgRef3d: return 13;
    case ptgArea3d: return 23;
    case ptgFuncVarV: return 4;
    default: return 1;
  }
}

size_t TMARKs::TokenLength(const Byte* p, size_t avail) const {
  if (avail == 0) return 0;
  size_t n = EngineTokenBaseLength(p[0]);
  // The count byte is in two-byte characters: "abc" takes 3 + 2 * 3 = 9 bytes.
  if (p[0] == ptgStr && avail >= 2) n += 2 * size_t(p[1]);
  return n < avail ? n : avail;
}

TTokenBlock TMARKs::Pop() {
  if (FStacks.empty()) throw ECalculationError("The formula stack is empty");
  TTokenBlock b = std::move(FStacks.back());
  FStacks.pop_back();
  return b;
}

void TMARKs::Concat(size_t first, size_t last) {
  if (first >= FStacks.size() || last >= FStacks.size() || last <= first) return;
  auto& dst = FStacks[first].Data;
  for (size_t i = first + 1; i <= last; ++i) {
    auto& src = FStacks[i].Data;
    dst.insert(dst.end(), src.begin(), src.end());
  }
  // Erased only after the loop, which reads the blocks by their old indexes; joining 1 to 3 of
  // five blocks leaves three.
  FStacks.erase(FStacks.begin() + std::ptrdiff_t(first + 1), FStacks.begin() + std::ptrdiff_t(last + 1));
}

TTokenBlock TMARKs::StrBlock(const WideString& text) {
  TTokenBlock b;
  size_t n = text.size() > MaxStringConstant ? MaxStringConstant : text.size();
  b.Data.push_back(ptgStr);
  b.Data.push_back(Byte(n));
  b.Data.push_back(1);
  for (size_t i = 0; i < n; ++i) PutWordLE(b.Data, Word(text[i]));
  return b;
}

TTokenBlock TMARKs::BoolBlock(bool v) {
  TTokenBlock b;
  b.Data = {ptgBool, Byte(v ? 1 : 0)};
  return b;
}

TTokenBlock TMARKs::NumBlock(double v) {
  TTokenBlock b;
  b.Data.push_back(ptgNum);
  PutDoubleLE(b.Data, v);
  return b;
}

TTokenBlock TMARKs::ByteBlock(Byte code) {
  TTokenBlock b;
  b.Data.push_back(code);
  return b;
}

WideString TMARKs::ReadStr(const Byte* p, size_t avail) {
  WideString s;
  if (avail < 3 || p[0] != ptgStr) return s;
  size_t n = p[1];
  // A count beyond the bytes at hand is cut to the whole characters left: 8 bytes with a count of
  // 5 give (8 - 3) / 2 = 2.
  if (3 + 2 * n > avail) n = (avail - 3) / 2;
  for (size_t i = 0; i < n; ++i) s.push_back(char16_t(GetWordLE(p + 3 + 2 * i)));
  return s;
}

}  // namespace kx
