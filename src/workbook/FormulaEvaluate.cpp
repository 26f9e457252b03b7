// Evaluation of token strings and the function library.
//
// Values follow the rules every spreadsheet applies: an error is a value that flows through the
// operators and functions that use it; IF evaluates only the branch it chooses; the IS functions
// look at their own argument. The token string is run left to right on a value stack without
// recursion; the branches of IF are skipped by span, so an unchosen branch never runs.
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"
#include "workbook/FormulaFunctions.h"

namespace kx {

namespace {

constexpr double kPi = 3.141592653589793;

// An operand on the evaluation stack: a value, or a reference that is read when used.
struct TItem {
  bool IsRef = false;
  TFormulaValue V;
  Integer Sheet = 0;
  Integer C1 = 0, R1 = 0, C2 = 0, R2 = 0;
  bool Single() const { return C1 == C2 && R1 == R2; }
};

TItem ValueItem(TFormulaValue v) {
  TItem it;
  it.V = std::move(v);
  return it;
}

// x rounded to 15 significant digits: what a spreadsheet rounds away before it rounds to digits,
// so that 2.675 (held as 2.67499999...) rounds to 2.68.
double Approx15(double x) {
  if (!std::isfinite(x) || x == 0) return x;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double v = x;
  std::from_chars(buf, r.ptr, v, std::chars_format::scientific);
  return v;
}

double RoundHalfAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

// Rounding to a number of decimal digits (negative: tens, hundreds ...). Mode 0 nearest (halves
// away from zero), 1 toward zero, 2 away from zero.
double RoundDigits(double x, double digitsIn, int mode) {
  double digits = std::trunc(digitsIn);
  if (digits > 308) digits = 308;
  if (digits < -308) digits = -308;
  double f = std::pow(10.0, std::fabs(digits));
  double scaled = digits >= 0 ? x * f : x / f;
  if (!std::isfinite(scaled)) return x;
  scaled = Approx15(scaled);
  double r;
  if (mode == 0)
    r = RoundHalfAway(scaled);
  else if (mode == 1)
    r = std::trunc(scaled);
  else
    r = scaled < 0 ? -std::ceil(-scaled) : std::ceil(scaled);
  return digits >= 0 ? r / f : r * f;
}

size_t Utf8Length(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// Byte offset of the character with 0-based index K (s.size() when beyond).
size_t Utf8Offset(const std::string& s, size_t k) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
      if (n == k) return i;
      ++n;
    }
  }
  return s.size();
}

}  // namespace

// Runs one formula record. A friend of TFunHan and TForSta.
class TFormulaEvaluator {
 public:
  TFormulaEvaluator(TFunHan& han, TForSta* engine, TFormulaRec* rec)
      : H(han), E(engine), Rec(rec) {}

  TFormulaValue Run();

 private:
  // Reading values
  TFormulaValue CellValue(Integer sheet, Integer col, Integer row) {
    if (!E) return TFormulaValue();
    return E->CellValue(sheet, col, row);
  }
  TFormulaValue Scalar(const TItem& it);
  bool ToNumber(const TFormulaValue& v, double& out, TFormulaValue& err);
  bool ToText(const TFormulaValue& v, std::string& out, TFormulaValue& err);
  bool ToBool(const TFormulaValue& v, bool& out, TFormulaValue& err);
  bool TextToNumber(const std::string& s, double& out) const;
  std::string NumberText(double v) const { return FloatToStr(v, H.Settings()); }

  TItem RefItem(const Byte* p, Byte code);
  TFormulaValue Compare(const TFormulaValue& a, const TFormulaValue& b, Byte op);
  TFormulaValue CallFunction(Integer index, std::vector<TItem>& args);

  // Walks every value of the arguments: references cell by cell (row by row), others as they are.
  // FromRef tells the callback whether the value came from a cell of a range.
  template <class F>
  void ForEachValue(std::vector<TItem>& args, F&& f) {
    for (auto& a : args) {
      if (!a.IsRef) {
        if (!f(a.V, false)) return;
        continue;
      }
      if (a.V.IsError()) {
        if (!f(a.V, false)) return;
        continue;
      }
      // Cells beyond the sheet's used extent are empty: they are walked only when the
      // callback asks for empty cells, and then counted in one step.
      Integer cols = 0, rows = 0;
      if (E && E->Host()) E->Host()->UsedExtent(a.Sheet, cols, rows);
      Integer lastC = std::min(a.C2, cols - 1), lastR = std::min(a.R2, rows - 1);
      Int64 inside = 0;
      for (Integer r = a.R1; r <= lastR; ++r)
        for (Integer c = a.C1; c <= lastC; ++c) {
          ++inside;
          if (!f(CellValue(a.Sheet, c, r), true)) return;
        }
      Int64 total = (Int64(a.R2) - a.R1 + 1) * (Int64(a.C2) - a.C1 + 1);
      FEmptyBeyond += total - inside;
    }
  }

  TFormulaValue NumericFold(std::vector<TItem>& args, int kind);
  TFormulaValue CountIf(std::vector<TItem>& args);

  TFunHan& H;
  TForSta* E;
  TFormulaRec* Rec;
  Int64 FEmptyBeyond = 0;  // empty cells of walked ranges that lie beyond the used extent
};

TItem TFormulaEvaluator::RefItem(const Byte* p, Byte code) {
  TItem it;
  it.IsRef = true;
  Int64 r1, r2, c1, c2;
  Integer baseRow = Rec->Row, baseCol = Rec->Col;
  const Byte* q = p + 1;
  it.Sheet = Rec->Sheet;
  if (code == ptgRef3d || code == ptgArea3d) {
    it.Sheet = GetWordLE(q);
    q += 2;
    baseRow = baseCol = 0;
  }
  if (code == ptgRef || code == ptgRef3d) {
    bool ra = q[0] != 0, ca = q[1] != 0;
    r1 = r2 = Int64(GetIntLE(q + 2)) + (ra ? 0 : baseRow);
    c1 = c2 = Int64(GetIntLE(q + 6)) + (ca ? 0 : baseCol);
  } else {
    bool ra = q[0] != 0, rb = q[1] != 0, ca = q[2] != 0, cb = q[3] != 0;
    r1 = Int64(GetIntLE(q + 4)) + (ra ? 0 : baseRow);
    r2 = Int64(GetIntLE(q + 8)) + (rb ? 0 : baseRow);
    c1 = Int64(GetIntLE(q + 12)) + (ca ? 0 : baseCol);
    c2 = Int64(GetIntLE(q + 16)) + (cb ? 0 : baseCol);
  }
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  if (r1 < 0 || c1 < 0 || r2 > INT32_MAX || c2 > INT32_MAX) {
    it.IsRef = false;
    it.V = TFormulaValue::Err(feRef);
    return it;
  }
  it.R1 = Integer(r1);
  it.R2 = Integer(r2);
  it.C1 = Integer(c1);
  it.C2 = Integer(c2);
  return it;
}

TFormulaValue TFormulaEvaluator::Scalar(const TItem& it) {
  if (!it.IsRef) return it.V;
  if (it.Single()) return CellValue(it.Sheet, it.C1, it.R1);
  // A range where one value is wanted: the cell in the formula's own row or column.
  if (it.C1 == it.C2 && Rec->Row >= it.R1 && Rec->Row <= it.R2) return CellValue(it.Sheet, it.C1, Rec->Row);
  if (it.R1 == it.R2 && Rec->Col >= it.C1 && Rec->Col <= it.C2) return CellValue(it.Sheet, Rec->Col, it.R1);
  return TFormulaValue::Err(feValue);
}

bool TFormulaEvaluator::TextToNumber(const std::string& s, double& out) const {
  std::string t = Trim(s);
  if (t.empty()) return false;
  // Digits, one decimal separator, an optional sign and exponent: nothing else is a number.
  size_t i = 0;
  if (t[i] == '+' || t[i] == '-') ++i;
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; digits = true; }
  if (i < t.size() && t[i] == H.DecimalSeparator()) {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { ++i; digits = true; }
  }
  if (!digits) return false;
  if (i < t.size() && (t[i] == 'E' || t[i] == 'e')) {
    size_t j = i + 1;
    if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
    size_t k = j;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k;
    if (k == j) return false;
    i = k;
  }
  if (i != t.size()) return false;
  return TryStrToFloat(t, out, H.Settings());
}

bool TFormulaEvaluator::ToNumber(const TFormulaValue& v, double& out, TFormulaValue& err) {
  switch (v.Kind) {
    case TFormulaValue::fvEmpty: out = 0; return true;
    case TFormulaValue::fvNumber: out = v.Number; return true;
    case TFormulaValue::fvBool: out = v.Bool ? 1 : 0; return true;
    case TFormulaValue::fvString:
      if (TextToNumber(v.Text, out)) return true;
      err = TFormulaValue::Err(feValue);
      return false;
    case TFormulaValue::fvError: err = v; return false;
  }
  return false;
}

bool TFormulaEvaluator::ToText(const TFormulaValue& v, std::string& out, TFormulaValue& err) {
  switch (v.Kind) {
    case TFormulaValue::fvEmpty: out.clear(); return true;
    case TFormulaValue::fvNumber: out = NumberText(v.Number); return true;
    case TFormulaValue::fvBool: out = v.Bool ? "TRUE" : "FALSE"; return true;
    case TFormulaValue::fvString: out = v.Text; return true;
    case TFormulaValue::fvError: err = v; return false;
  }
  return false;
}

bool TFormulaEvaluator::ToBool(const TFormulaValue& v, bool& out, TFormulaValue& err) {
  switch (v.Kind) {
    case TFormulaValue::fvEmpty: out = false; return true;
    case TFormulaValue::fvNumber: out = v.Number != 0; return true;
    case TFormulaValue::fvBool: out = v.Bool; return true;
    case TFormulaValue::fvString:
      if (SameText(Trim(v.Text), "TRUE")) { out = true; return true; }
      if (SameText(Trim(v.Text), "FALSE")) { out = false; return true; }
      err = TFormulaValue::Err(feValue);
      return false;
    case TFormulaValue::fvError: err = v; return false;
  }
  return false;
}

TFormulaValue TFormulaEvaluator::Compare(const TFormulaValue& a, const TFormulaValue& b, Byte op) {
  if (a.IsError()) return a;
  if (b.IsError()) return b;
  // Order of kinds: numbers < texts < Booleans; an empty value takes the other side's kind.
  auto rank = [](const TFormulaValue& v) {
    switch (v.Kind) {
      case TFormulaValue::fvNumber: return 0;
      case TFormulaValue::fvString: return 1;
      case TFormulaValue::fvBool: return 2;
      default: return -1;
    }
  };
  TFormulaValue x = a, y = b;
  auto fill = [](TFormulaValue& e, const TFormulaValue& other) {
    if (e.Kind != TFormulaValue::fvEmpty) return;
    if (other.Kind == TFormulaValue::fvString) e = TFormulaValue::Str("");
    else if (other.Kind == TFormulaValue::fvBool) e = TFormulaValue::Boolean(false);
    else e = TFormulaValue::Num(0);
  };
  fill(x, y);
  fill(y, x);
  int c;
  int rx = rank(x), ry = rank(y);
  if (rx != ry) {
    c = rx < ry ? -1 : 1;
  } else if (rx == 0) {
    double p = Approx15(x.Number), q = Approx15(y.Number);
    c = p < q ? -1 : (p > q ? 1 : 0);
  } else if (rx == 2) {
    c = int(x.Bool) - int(y.Bool);
  } else {
    c = AnsiCompareText(x.Text, y.Text);
    c = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  bool r = false;
  switch (op) {
    case ptgLT: r = c < 0; break;
    case ptgLE: r = c <= 0; break;
    case ptgEQ: r = c == 0; break;
    case ptgGE: r = c >= 0; break;
    case ptgGT: r = c > 0; break;
    case ptgNE: r = c != 0; break;
  }
  return TFormulaValue::Boolean(r);
}

TFormulaValue TFormulaEvaluator::Run() {
  const auto& t = Rec->Tokens.Data;
  TMARKs lengths;
  // Token positions and, for every token, the start of the subtree it closes.
  std::vector<size_t> starts, offsets;
  {
    std::vector<size_t> st;
    size_t pos = 0;
    while (pos < t.size()) {
      size_t len = lengths.TokenLength(&t[pos], t.size() - pos);
      Byte code = t[pos];
      if (len < EngineTokenBaseLength(code) || (code == ptgStr && len < 3 + 2 * size_t(t[pos + 1])))
        return TFormulaValue::Err(feValue);
      size_t idx = offsets.size();
      offsets.push_back(pos);
      size_t start = idx;
      if (code >= ptgAdd && code <= ptgRange) {
        if (st.size() < 2) return TFormulaValue::Err(feValue);
        st.pop_back();
        start = st.back();
        st.pop_back();
      } else if (code >= ptgUplus && code <= ptgParen) {
        if (st.empty()) return TFormulaValue::Err(feValue);
        start = st.back();
        st.pop_back();
      } else if (code == ptgFuncVarV) {
        size_t n = t[pos + 1];
        if (n > st.size()) return TFormulaValue::Err(feValue);
        if (n > 0) start = st[st.size() - n];
        st.resize(st.size() - n);
      }
      st.push_back(start);
      starts.push_back(start);
      pos += len;
    }
    if (st.size() != 1) return TFormulaValue::Err(feValue);
  }
  const size_t n = offsets.size();
  // Branch marks of IF: at the first token of its second and third argument.
  struct TBranch {
    size_t Skip;  // token index to continue at when the branch is not taken
    int Arg;      // 1 then-branch, 2 else-branch
  };
  std::vector<std::vector<TBranch>> branches(n);
  {
    std::vector<size_t> st;
    for (size_t i = 0; i < n; ++i) {
      Byte code = t[offsets[i]];
      if (code == ptgFuncVarV) {
        size_t cnt = t[offsets[i] + 1];
        Integer f = FindFunctionByNumber(GetWordLE(&t[offsets[i] + 2]));
        if (f >= 0 && FunctionAt(f).Number == 1 && cnt >= 2 && cnt <= 3) {
          size_t a1 = st[st.size() - cnt + 1];
          size_t a2 = cnt == 3 ? st[st.size() - 1] : i;
          branches[a1].push_back({a2, 1});
          if (cnt == 3) branches[a2].push_back({i, 2});
        }
      }
      if (code >= ptgAdd && code <= ptgRange) {
        st.pop_back();
        st.pop_back();
      } else if (code >= ptgUplus && code <= ptgParen) {
        st.pop_back();
      } else if (code == ptgFuncVarV) {
        st.resize(st.size() - t[offsets[i] + 1]);
      }
      st.push_back(starts[i]);
    }
  }

  std::vector<TItem> stack;
  // Condition values of IF calls under way, by the token index of their then-branch.
  size_t i = 0;
  while (i < n) {
    bool skipped = false;
    for (const auto& b : branches[i]) {
      // The condition is below the then-value for the else-branch.
      size_t condAt = stack.size() - (b.Arg == 1 ? 1 : 2);
      if (condAt >= stack.size()) break;
      TItem& cond = stack[condAt];
      if (b.Arg == 1) {
        TFormulaValue err;
        TFormulaValue cv = Scalar(cond);
        bool bv = false;
        if (!ToBool(cv, bv, err))
          cond = ValueItem(err);
        else
          cond = ValueItem(TFormulaValue::Boolean(bv));
      }
      bool condTrue = !cond.V.IsError() && cond.V.Bool;
      bool take = cond.V.IsError() ? false : (b.Arg == 1 ? condTrue : !condTrue);
      if (!take) {
        stack.push_back(ValueItem(TFormulaValue()));
        i = b.Skip;
        skipped = true;
        break;
      }
    }
    if (skipped) continue;
    const Byte* p = &t[offsets[i]];
    Byte code = p[0];
    switch (code) {
      case ptgAdd: case ptgSub: case ptgMul: case ptgDiv: case ptgPower: {
        TItem r = stack.back();
        stack.pop_back();
        TItem l = stack.back();
        stack.pop_back();
        TFormulaValue err;
        double a, b;
        if (!ToNumber(Scalar(l), a, err) || !ToNumber(Scalar(r), b, err)) {
          stack.push_back(ValueItem(err));
          break;
        }
        double v = 0;
        TFormulaValue res;
        switch (code) {
          case ptgAdd: v = a + b; break;
          case ptgSub: v = a - b; break;
          case ptgMul: v = a * b; break;
          case ptgDiv:
            if (b == 0) res = TFormulaValue::Err(feDiv0);
            else v = a / b;
            break;
          case ptgPower:
            if (a == 0 && b < 0) res = TFormulaValue::Err(feDiv0);
            else v = std::pow(a, b);
            break;
        }
        if (!res.IsError()) res = std::isfinite(v) ? TFormulaValue::Num(v) : TFormulaValue::Err(feNum);
        stack.push_back(ValueItem(res));
        break;
      }
      case ptgConcat: {
        TItem r = stack.back();
        stack.pop_back();
        TItem l = stack.back();
        stack.pop_back();
        TFormulaValue err;
        std::string a, b;
        if (!ToText(Scalar(l), a, err) || !ToText(Scalar(r), b, err))
          stack.push_back(ValueItem(err));
        else
          stack.push_back(ValueItem(TFormulaValue::Str(a + b)));
        break;
      }
      case ptgLT: case ptgLE: case ptgEQ: case ptgGE: case ptgGT: case ptgNE: {
        TItem r = stack.back();
        stack.pop_back();
        TItem l = stack.back();
        stack.pop_back();
        stack.push_back(ValueItem(Compare(Scalar(l), Scalar(r), code)));
        break;
      }
      case ptgIsect: {
        TItem r = stack.back();
        stack.pop_back();
        TItem l = stack.back();
        stack.pop_back();
        if (!l.IsRef || !r.IsRef) {
          stack.push_back(ValueItem(l.V.IsError() ? l.V : (r.V.IsError() ? r.V : TFormulaValue::Err(feValue))));
          break;
        }
        TItem x;
        x.IsRef = true;
        x.Sheet = l.Sheet;
        x.C1 = std::max(l.C1, r.C1);
        x.C2 = std::min(l.C2, r.C2);
        x.R1 = std::max(l.R1, r.R1);
        x.R2 = std::min(l.R2, r.R2);
        if (l.Sheet != r.Sheet || x.C1 > x.C2 || x.R1 > x.R2) x = ValueItem(TFormulaValue::Err(feNull));
        stack.push_back(x);
        break;
      }
      case ptgUnion: case ptgRange:
        stack.pop_back();
        stack.back() = ValueItem(TFormulaValue::Err(feValue));
        break;
      case ptgUplus: case ptgUminus: case ptgPercent: {
        TFormulaValue err;
        double a;
        if (!ToNumber(Scalar(stack.back()), a, err)) {
          stack.back() = ValueItem(err);
          break;
        }
        if (code == ptgUminus) a = -a;
        if (code == ptgPercent) a /= 100;
        stack.back() = ValueItem(TFormulaValue::Num(a));
        break;
      }
      case ptgParen:
        break;
      case ptgStr:
        stack.push_back(ValueItem(TFormulaValue::Str(WideToUtf8(TMARKs::ReadStr(p, t.size() - offsets[i])))));
        break;
      case ptgBool:
        stack.push_back(ValueItem(TFormulaValue::Boolean(p[1] != 0)));
        break;
      case ptgNum:
        stack.push_back(ValueItem(TFormulaValue::Num(GetDoubleLE(p + 1))));
        break;
      case ptgName: {
        Word idx = GetWordLE(p + 1);
        if (!E || idx >= E->Names().size()) {
          stack.push_back(ValueItem(TFormulaValue::Err(feRef)));
          break;
        }
        const TMZD& nm = E->Names()[idx];
        TItem it;
        it.IsRef = true;
        it.Sheet = nm.Sheet;
        it.C1 = std::min(nm.FirstCol, nm.LastCol);
        it.C2 = std::max(nm.FirstCol, nm.LastCol);
        it.R1 = std::min(nm.FirstRow, nm.LastRow);
        it.R2 = std::max(nm.FirstRow, nm.LastRow);
        if (it.C1 < 0 || it.R1 < 0) it = ValueItem(TFormulaValue::Err(feRef));
        stack.push_back(it);
        break;
      }
      case ptgRef: case ptgArea: case ptgRef3d: case ptgArea3d:
        stack.push_back(RefItem(p, code));
        break;
      case ptgFuncVarV: {
        size_t cnt = p[1];
        Integer f = FindFunctionByNumber(GetWordLE(p + 2));
        std::vector<TItem> args(stack.end() - std::ptrdiff_t(cnt), stack.end());
        stack.resize(stack.size() - cnt);
        if (f < 0 || cnt < FunctionAt(f).MinArgs || cnt > FunctionAt(f).MaxArgs) {
          stack.push_back(ValueItem(TFormulaValue::Err(f < 0 ? feName : feValue)));
          break;
        }
        stack.push_back(ValueItem(CallFunction(f, args)));
        break;
      }
      default:
        stack.push_back(ValueItem(TFormulaValue::Err(feValue)));
        break;
    }
    ++i;
  }
  if (stack.size() != 1) return TFormulaValue::Err(feValue);
  TFormulaValue v = Scalar(stack.back());
  if (v.Kind == TFormulaValue::fvEmpty) v = TFormulaValue::Num(0);
  if (v.Kind == TFormulaValue::fvNumber) {
    if (!std::isfinite(v.Number)) return TFormulaValue::Err(feNum);
    // A result keeps the 15 significant digits a spreadsheet shows: 0.1+0.2 is 0.3.
    v.Number = Approx15(v.Number);
    if (v.Number == 0) v.Number = 0;  // no negative zero
  }
  return v;
}

TFormulaValue TFormulaEvaluator::NumericFold(std::vector<TItem>& args, int kind) {
  // kind: 0 SUM, 1 SUMSQ, 2 AVERAGE, 3 MIN, 4 MAX, 5 COUNT
  double sum = 0, best = 0;
  Integer count = 0;
  TFormulaValue error;
  ForEachValue(args, [&](const TFormulaValue& v, bool fromRef) {
    double x;
    switch (v.Kind) {
      case TFormulaValue::fvEmpty: return true;  // empty cells are skipped
      case TFormulaValue::fvNumber: x = v.Number; break;
      case TFormulaValue::fvBool: x = v.Bool ? 1 : 0; break;
      case TFormulaValue::fvString:
        if (fromRef) return true;  // text in a range is skipped
        if (!TextToNumber(v.Text, x)) {
          if (kind == 5) return true;
          error = TFormulaValue::Err(feValue);
          return false;
        }
        break;
      case TFormulaValue::fvError:
        if (kind == 5) return true;
        error = v;
        return false;
      default: return true;
    }
    if (count == 0 || (kind == 3 && x < best) || (kind == 4 && x > best)) best = x;
    sum += kind == 1 ? x * x : x;
    ++count;
    return true;
  });
  if (error.IsError()) return error;
  switch (kind) {
    case 0: case 1: return TFormulaValue::Num(sum);
    case 2: return count == 0 ? TFormulaValue::Err(feDiv0) : TFormulaValue::Num(sum / count);
    case 3: case 4: return TFormulaValue::Num(count == 0 ? 0 : best);
    default: return TFormulaValue::Num(count);
  }
}

TFormulaValue TFormulaEvaluator::CountIf(std::vector<TItem>& args) {
  TFormulaValue crit = Scalar(args[1]);
  if (crit.IsError()) return crit;
  std::string op = "=";
  TFormulaValue target = crit;
  if (crit.Kind == TFormulaValue::fvString) {
    std::string s = crit.Text;
    for (const char* o : {"<=", ">=", "<>", "<", ">", "="}) {
      if (s.rfind(o, 0) == 0) {
        op = o;
        s = s.substr(std::string(o).size());
        break;
      }
    }
    double x;
    if (TextToNumber(s, x))
      target = TFormulaValue::Num(x);
    else if (SameText(s, "TRUE") || SameText(s, "FALSE"))
      target = TFormulaValue::Boolean(SameText(s, "TRUE"));
    else
      target = TFormulaValue::Str(s);
  } else if (crit.Kind == TFormulaValue::fvEmpty) {
    target = TFormulaValue::Num(0);
  }
  Byte code = op == "<=" ? ptgLE : op == ">=" ? ptgGE : op == "<>" ? ptgNE : op == "<" ? ptgLT
            : op == ">" ? ptgGT : ptgEQ;
  Integer count = 0;
  std::vector<TItem> range{args[0]};
  ForEachValue(range, [&](const TFormulaValue& v, bool) {
    bool match;
    if (v.IsError()) {
      match = false;
    } else if (target.Kind == TFormulaValue::fvString && target.Text.empty() && code == ptgEQ) {
      match = v.Kind == TFormulaValue::fvEmpty || (v.Kind == TFormulaValue::fvString && v.Text.empty());
    } else if (v.Kind == TFormulaValue::fvEmpty) {
      match = code == ptgNE && !(target.Kind == TFormulaValue::fvString && target.Text.empty());
    } else if ((v.Kind == TFormulaValue::fvNumber) != (target.Kind == TFormulaValue::fvNumber) ||
               (v.Kind == TFormulaValue::fvBool) != (target.Kind == TFormulaValue::fvBool)) {
      match = code == ptgNE;  // numbers compare with numbers only
    } else {
      TFormulaValue r = Compare(v, target, code);
      match = r.Bool;
    }
    if (match) ++count;
    return true;
  });
  return TFormulaValue::Num(count);
}

TFormulaValue TFormulaEvaluator::CallFunction(Integer index, std::vector<TItem>& args) {
  const size_t argc = args.size();
  TFormulaValue err;
  auto num = [&](size_t k, double& out) { return ToNumber(Scalar(args[k]), out, err); };
  auto text = [&](size_t k, std::string& out) { return ToText(Scalar(args[k]), out, err); };
  auto numeric1 = [&](double (*fn)(double), bool (*domain)(double)) -> TFormulaValue {
    double x;
    if (!num(0, x)) return err;
    if (domain && !domain(x)) return TFormulaValue::Err(feNum);
    double r = fn(x);
    return std::isfinite(r) ? TFormulaValue::Num(r) : TFormulaValue::Err(feNum);
  };
  auto dateOf = [&](double& serial) -> bool {
    if (!num(0, serial)) return false;
    if (serial < 0 || serial > 2958465.99999) {
      err = TFormulaValue::Err(feNum);
      return false;
    }
    return true;
  };
  // Seconds of the day of a serial, rounded to the nearest second.
  auto secondsOf = [&](double serial) {
    double frac = serial - std::floor(serial);
    Int64 s = Int64(std::floor(frac * 86400.0 + 0.5));
    return s >= 86400 ? s - 86400 : s;
  };
  const std::string name = FunctionAt(index).Name;
  switch (index) {
    case 0: return numeric1([](double x) { return std::fabs(x); }, nullptr);
    case 1: return numeric1([](double x) { return std::acos(x); }, [](double x) { return x >= -1 && x <= 1; });
    case 2: return numeric1([](double x) { return std::acosh(x); }, [](double x) { return x >= 1; });
    case 3:    // AND
    case 34: { // OR
      bool any = false, all = true, seen = false;
      TFormulaValue error;
      ForEachValue(args, [&](const TFormulaValue& v, bool fromRef) {
        bool b;
        if (v.IsError()) { error = v; return false; }
        if (v.Kind == TFormulaValue::fvEmpty) return true;
        if (fromRef && v.Kind == TFormulaValue::fvString) return true;
        TFormulaValue e;
        if (!ToBool(v, b, e)) { error = e; return false; }
        seen = true;
        any = any || b;
        all = all && b;
        return true;
      });
      if (error.IsError()) return error;
      if (!seen) return TFormulaValue::Err(feValue);
      return TFormulaValue::Boolean(index == 3 ? all : any);
    }
    case 4: return numeric1([](double x) { return std::asin(x); }, [](double x) { return x >= -1 && x <= 1; });
    case 5: return numeric1([](double x) { return std::asinh(x); }, nullptr);
    case 6: return numeric1([](double x) { return std::atan(x); }, nullptr);
    case 7: {  // ATAN2(x, y)
      double x, y;
      if (!num(0, x) || !num(1, y)) return err;
      if (x == 0 && y == 0) return TFormulaValue::Err(feDiv0);
      return TFormulaValue::Num(std::atan2(y, x));
    }
    case 8: return numeric1([](double x) { return std::atanh(x); }, [](double x) { return x > -1 && x < 1; });
    case 9: return NumericFold(args, 2);
    case 10: {  // AVERAGEA: texts count as 0, Booleans as 0 or 1
      double sum = 0;
      Integer count = 0;
      TFormulaValue error;
      ForEachValue(args, [&](const TFormulaValue& v, bool fromRef) {
        double x = 0;
        switch (v.Kind) {
          case TFormulaValue::fvEmpty: return true;
          case TFormulaValue::fvNumber: x = v.Number; break;
          case TFormulaValue::fvBool: x = v.Bool ? 1 : 0; break;
          case TFormulaValue::fvString:
            if (!fromRef && !TextToNumber(v.Text, x)) { error = TFormulaValue::Err(feValue); return false; }
            break;
          case TFormulaValue::fvError: error = v; return false;
        }
        sum += x;
        ++count;
        return true;
      });
      if (error.IsError()) return error;
      return count == 0 ? TFormulaValue::Err(feDiv0) : TFormulaValue::Num(sum / count);
    }
    case 11: return numeric1([](double x) { return std::cos(x); }, nullptr);
    case 12: return numeric1([](double x) { return std::cosh(x); }, nullptr);
    case 13: return NumericFold(args, 5);
    case 14: {  // COUNTA
      Integer count = 0;
      ForEachValue(args, [&](const TFormulaValue& v, bool fromRef) {
        if (!(fromRef && v.Kind == TFormulaValue::fvEmpty)) ++count;
        return true;
      });
      return TFormulaValue::Num(count);
    }
    case 15: {  // COUNTBLANK
      Int64 count = 0;
      FEmptyBeyond = 0;
      ForEachValue(args, [&](const TFormulaValue& v, bool) {
        if (v.Kind == TFormulaValue::fvEmpty || (v.Kind == TFormulaValue::fvString && v.Text.empty())) ++count;
        return true;
      });
      return TFormulaValue::Num(double(count + FEmptyBeyond));
    }
    case 16: return CountIf(args);
    case 17: {  // DATE: months and days beyond their range carry over
      double y, m, d;
      if (!num(0, y) || !num(1, m) || !num(2, d)) return err;
      y = std::trunc(y);
      m = std::trunc(m);
      d = std::trunc(d);
      if (y >= 0 && y < 1900) y += 1900;
      double months = y * 12 + (m - 1);
      if (months < 0 || months > 9999 * 12 + 11 || std::fabs(d) > 1e7) return TFormulaValue::Err(feNum);
      Word yy = Word(std::floor(months / 12));
      Word mm = Word(months - yy * 12.0 + 1);
      TDateTime base;
      if (!TryEncodeDate(yy, mm, 1, base)) return TFormulaValue::Err(feNum);
      double serial = base + d - 1;
      if (serial < 0) return TFormulaValue::Err(feNum);
      return TFormulaValue::Num(serial);
    }
    case 18: case 30: case 53: {  // DAY, MONTH, YEAR
      double s;
      if (!dateOf(s)) return err;
      Word y, m, d;
      DecodeDate(std::floor(s), y, m, d);
      return TFormulaValue::Num(index == 18 ? d : index == 30 ? m : y);
    }
    case 19: {  // DOLLAR
      double x, dec = 2;
      if (!num(0, x) || (argc > 1 && !num(1, dec))) return err;
      dec = std::trunc(dec);
      if (dec > 127) return TFormulaValue::Err(feValue);
      double r = RoundDigits(x, dec, 0);
      const TRegionalSettings& rs = H.Settings();
      std::string pattern = "#,##0";
      if (dec > 0) pattern += "." + std::string(size_t(dec), '0');
      std::string body = FormatFloat(pattern, std::fabs(r), rs);
      std::string cur = rs.CurrencyString;
      std::string s;
      switch (rs.CurrencyFormat) {
        case 1: s = body + cur; break;
        case 2: s = cur + " " + body; break;
        case 3: s = body + " " + cur; break;
        default: s = cur + body; break;
      }
      if (r < 0) s = "-" + s;
      return TFormulaValue::Str(s);
    }
    case 20: return numeric1([](double x) { return std::exp(x); }, nullptr);
    case 21: {  // FACT
      double x;
      if (!num(0, x)) return err;
      x = std::floor(x);
      if (x < 0 || x > 170) return TFormulaValue::Err(feNum);
      double r = 1;
      for (int k = 2; k <= int(x); ++k) r *= k;
      return TFormulaValue::Num(r);
    }
    case 22: return numeric1([](double x) { return std::floor(x); }, nullptr);
    case 23: {  // IF: the branch not taken was skipped and left an empty placeholder
      TFormulaValue c = args[0].V;
      if (c.IsError()) return c;
      if (c.Bool) return Scalar(args[1]);
      if (argc == 3) return Scalar(args[2]);
      return TFormulaValue::Boolean(false);
    }
    case 24: return numeric1([](double x) { return std::log(x); }, [](double x) { return x > 0; });
    case 25: {  // LOG
      double x, b = 10;
      if (!num(0, x) || (argc > 1 && !num(1, b))) return err;
      if (x <= 0 || b <= 0) return TFormulaValue::Err(feNum);
      if (b == 1) return TFormulaValue::Err(feDiv0);
      return TFormulaValue::Num(std::log(x) / std::log(b));
    }
    case 26: return numeric1([](double x) { return std::log10(x); }, [](double x) { return x > 0; });
    case 27: return NumericFold(args, 4);
    case 28: return NumericFold(args, 3);
    case 29: {  // MOD: the result takes the divisor's sign
      double a, d;
      if (!num(0, a) || !num(1, d)) return err;
      if (d == 0) return TFormulaValue::Err(feDiv0);
      double r = std::fmod(a, d);
      if (r != 0 && (r < 0) != (d < 0)) r += d;
      return TFormulaValue::Num(r);
    }
    case 31: {  // NOT
      bool b;
      if (!ToBool(Scalar(args[0]), b, err)) return err;
      return TFormulaValue::Boolean(!b);
    }
    case 32: return TFormulaValue::Num(Now());
    case 33:    // ODD
    case 58: {  // EVEN
      double x;
      if (!num(0, x)) return err;
      double a = std::ceil(Approx15(std::fabs(x)));
      if (index == 33) {
        if (std::fmod(a, 2) == 0) a += 1;
      } else if (std::fmod(a, 2) != 0) {
        a += 1;
      }
      return TFormulaValue::Num(x < 0 ? -a : a);
    }
    case 35: return TFormulaValue::Num(kPi);
    case 36: {  // POWER
      double a, b;
      if (!num(0, a) || !num(1, b)) return err;
      if (a == 0 && b < 0) return TFormulaValue::Err(feDiv0);
      double r = std::pow(a, b);
      return std::isfinite(r) ? TFormulaValue::Num(r) : TFormulaValue::Err(feNum);
    }
    case 37: return numeric1([](double x) { return x * kPi / 180.0; }, nullptr);
    case 38: return TFormulaValue::Num(double(std::rand()) / (double(RAND_MAX) + 1.0));
    case 39: case 40: case 41: case 52: {  // ROUND, ROUNDDOWN, ROUNDUP, TRUNC
      double x, d = 0;
      if (!num(0, x) || (argc > 1 && !num(1, d))) return err;
      int mode = index == 39 ? 0 : (index == 41 ? 2 : 1);
      return TFormulaValue::Num(RoundDigits(x, d, mode));
    }
    case 42: return numeric1([](double x) { return double((x > 0) - (x < 0)); }, nullptr);
    case 43: return numeric1([](double x) { return std::sin(x); }, nullptr);
    case 44: return numeric1([](double x) { return std::sinh(x); }, nullptr);
    case 45: return numeric1([](double x) { return std::sqrt(x); }, [](double x) { return x >= 0; });
    case 46: return NumericFold(args, 0);
    case 47: return NumericFold(args, 1);
    case 48: return numeric1([](double x) { return std::tan(x); }, nullptr);
    case 49: return numeric1([](double x) { return std::tanh(x); }, nullptr);
    case 50: {  // TIME: carries over; whole days drop off
      double h, m, s;
      if (!num(0, h) || !num(1, m) || !num(2, s)) return err;
      double total = std::trunc(h) * 3600 + std::trunc(m) * 60 + std::trunc(s);
      if (total < 0) return TFormulaValue::Err(feNum);
      return TFormulaValue::Num(std::fmod(total, 86400.0) / 86400.0);
    }
    case 51: return TFormulaValue::Num(Date());
    case 54: {  // WEEKDAY
      double s, type = 1;
      if (!dateOf(s) || (argc > 1 && !num(1, type))) return err;
      type = std::trunc(type);
      Integer dow = DayOfWeek(std::floor(s));  // 1 = Sunday
      if (type == 1) return TFormulaValue::Num(dow);
      if (type == 2) return TFormulaValue::Num(dow == 1 ? 7 : dow - 1);
      if (type == 3) return TFormulaValue::Num(dow == 1 ? 6 : dow - 2);
      return TFormulaValue::Err(feNum);
    }
    case 55: return TFormulaValue::Boolean(false);
    case 56: return TFormulaValue::Boolean(true);
    case 57: {  // TRIM: outer blanks removed, inner runs become one blank
      std::string s;
      if (!text(0, s)) return err;
      std::string r;
      for (char c : s) {
        if (c == ' ' && (r.empty() || r.back() == ' ')) continue;
        r += c;
      }
      while (!r.empty() && r.back() == ' ') r.pop_back();
      return TFormulaValue::Str(r);
    }
    case 59: case 60: {  // CEILING, FLOOR
      double x, sig;
      if (!num(0, x) || !num(1, sig)) return err;
      if (sig == 0) return index == 59 ? TFormulaValue::Num(0) : TFormulaValue::Err(feDiv0);
      if (x > 0 && sig < 0) return TFormulaValue::Err(feNum);
      if (x == 0) return TFormulaValue::Num(0);
      // CEILING is the nearest multiple at or above x, FLOOR the one at or below it.
      double a = std::fabs(sig);
      double q = Approx15(x / a);
      double r = (index == 59 ? std::ceil(q) : std::floor(q)) * a;
      return TFormulaValue::Num(Approx15(r));
    }
    case 61: {  // CONCATENATE, in written order
      std::string r;
      TFormulaValue error;
      ForEachValue(args, [&](const TFormulaValue& v, bool) {
        std::string s;
        TFormulaValue e;
        if (!ToText(v, s, e)) { error = e; return false; }
        r += s;
        return true;
      });
      if (error.IsError()) return error;
      return TFormulaValue::Str(r);
    }
    case 62: return numeric1([](double x) { return x * 180.0 / kPi; }, nullptr);
    case 63: {  // FIXED: the number rounded, as text with or without thousands separators
      double x, dec = 2;
      bool noCommas = false;
      if (!num(0, x) || (argc > 1 && !num(1, dec))) return err;
      if (argc > 2 && !ToBool(Scalar(args[2]), noCommas, err)) return err;
      dec = std::trunc(dec);
      if (dec > 127) return TFormulaValue::Err(feValue);
      double r = RoundDigits(x, dec, 0);
      std::string pattern = noCommas ? "0" : "#,##0";
      if (dec > 0) pattern += "." + std::string(size_t(dec), '0');
      std::string s = FormatFloat(pattern, std::fabs(r), H.Settings());
      if (r < 0) s = "-" + s;
      return TFormulaValue::Str(s);
    }
    case 64: case 65: case 66: {  // HOUR, MINUTE, SECOND
      double s;
      if (!dateOf(s)) return err;
      Int64 sec = secondsOf(s);
      if (index == 64) return TFormulaValue::Num(double(sec / 3600));
      if (index == 65) return TFormulaValue::Num(double((sec / 60) % 60));
      return TFormulaValue::Num(double(sec % 60));
    }
    case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: {
      // IS functions: only their own argument counts.
      const TItem& a = args[0];
      TFormulaValue v = Scalar(a);
      bool r = false;
      switch (index) {
        case 67: r = v.Kind == TFormulaValue::fvBool; break;
        case 68: r = v.IsError() && v.Error != feNA; break;
        case 69: r = v.IsError(); break;
        case 70: r = v.Kind != TFormulaValue::fvString; break;
        case 71: r = a.IsRef && v.Kind == TFormulaValue::fvEmpty; break;
        case 72: r = v.IsError() && v.Error == feNA; break;
        case 73: r = v.Kind == TFormulaValue::fvNumber; break;
        case 74: r = v.Kind == TFormulaValue::fvString; break;
      }
      return TFormulaValue::Boolean(r);
    }
    case 75: {  // LEN, in characters
      std::string s;
      if (!text(0, s)) return err;
      return TFormulaValue::Num(double(Utf8Length(s)));
    }
    case 76: case 77: {  // LEFT, RIGHT, in characters
      std::string s;
      double k = 1;
      if (!text(0, s) || (argc > 1 && !num(1, k))) return err;
      k = std::trunc(k);
      if (k < 0) return TFormulaValue::Err(feValue);
      size_t len = Utf8Length(s);
      size_t n = k > double(len) ? len : size_t(k);
      if (index == 76) return TFormulaValue::Str(s.substr(0, Utf8Offset(s, n)));
      return TFormulaValue::Str(s.substr(Utf8Offset(s, len - n)));
    }
    case 78: {  // MID
      std::string s;
      double start, count;
      if (!text(0, s) || !num(1, start) || !num(2, count)) return err;
      start = std::trunc(start);
      count = std::trunc(count);
      if (start < 1 || count < 0) return TFormulaValue::Err(feValue);
      size_t len = Utf8Length(s);
      if (start > double(len)) return TFormulaValue::Str("");
      size_t b = size_t(start) - 1;
      size_t e = count > double(len - b) ? len : b + size_t(count);
      size_t ob = Utf8Offset(s, b);
      return TFormulaValue::Str(s.substr(ob, Utf8Offset(s, e) - ob));
    }
    case 79: case 80: {  // LOWER, UPPER
      std::string s;
      if (!text(0, s)) return err;
      return TFormulaValue::Str(index == 79 ? AnsiLowerCase(s) : AnsiUpperCase(s));
    }
  }
  (void)name;
  return TFormulaValue::Err(feName);
}

void TFunHan::Evaluate(TFormulaRec* rec) {
  if (!rec) return;
  Reset(rec, true);
  TFormulaEvaluator ev(*this, FEngine, rec);
  TFormulaValue v = ev.Run();
  rec->Result = v;
  rec->HasResult = true;
  rec->State = v.IsError() ? 0 : 2;
  if (v.IsError()) SetError(v.Error);
}

}  // namespace kx
