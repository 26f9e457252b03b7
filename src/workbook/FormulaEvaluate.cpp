// Evaluation of token strings and the function library.
//
// The values of a formula are strings, numbers and Booleans; references stay on the stack and
// are read only when an operator or a function takes them, as a number, a text or a Boolean. An
// error is not a value: it is one code per evaluation, the first one set stays, and the operator
// or function that met it goes on with a stand-in value (0, an empty text, FALSE), so the rest of
// the formula still runs. IF with a false condition and the IS functions clear the code. The
// result of a formula passes through its text: a number text becomes a number (so it keeps the
// 15 significant digits of the text form), TRUE or FALSE in any case a Boolean, an empty text 0.
// Texts count in bytes of code page 936 where a length or a position is asked for.
//
// The token string runs left to right on a value stack without recursion. The branch of IF that
// is not chosen is skipped, so that an error in it (the division a condition guards against)
// does not count.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/FloatText.h"
#include "platform/rtl/SysUtils.h"
#include "workbook/FormulaEngine.h"
#include "workbook/FormulaFunctions.h"

namespace kx {

namespace {

constexpr double kPi = 3.141592653589793;
const char* const kMsgUnsupported = "The formula holds an operator that cannot be calculated";

// An operand on the evaluation stack: a value, or a reference that is read when it is taken.
struct TItem {
  enum TKind : Byte {
    ikStr,
    ikNum,
    ikBool,
    ikCell,  // one cell: a cell reference, or a name of one cell
    ikArea,  // an area, or a name of several cells
    ikBad,   // a token that is no value: reading it sets Code
  };
  TKind Kind = ikStr;
  std::string Text;
  double Number = 0;
  bool Bool = false;
  Integer Sheet = 0;
  Integer C1 = 0, R1 = 0, C2 = 0, R2 = 0;
  bool Invalid = false;  // a reference before row or column 0: reading it sets error 4
  Byte Code = feValue;
};

TItem MakeItem(TItem::TKind kind) {
  TItem it;
  it.Kind = kind;
  return it;
}
TItem StrItem(std::string s) { TItem it = MakeItem(TItem::ikStr); it.Text = std::move(s); return it; }
TItem NumItem(double v) { TItem it = MakeItem(TItem::ikNum); it.Number = v; return it; }
TItem BoolItem(bool b) { TItem it = MakeItem(TItem::ikBool); it.Bool = b; return it; }
TItem BadItem(Byte code) { TItem it = MakeItem(TItem::ikBad); it.Code = code; return it; }

// X to 15 significant digits, the digits its decimal text shows: scaling 2.675 (held as
// 2.67499999...) by 100 gives 267.5, and 0.29 by 100 gives 29, as the typed number means.
double Approx15(double x) {
  if (!std::isfinite(x) || x == 0) return x;
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 14);
  double v = x;
  std::from_chars(buf, r.ptr, v, std::chars_format::scientific);
  return v;
}

// Rounded to the nearest integer, halves to the even neighbour (the rounding of arguments).
double RoundEven(double x) { return std::isfinite(x) ? std::nearbyint(x) : x; }

double RoundHalfAway(double x) { return x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5); }

// X scaled by 10^Digits, rounded by Round and scaled back; the scaled value is taken to 15
// digits first. An out-of-range scale leaves X.
double RoundToDigits(double x, double digits, double (*round)(double)) {
  if (digits > 308) digits = 308;
  if (digits < -308) digits = -308;
  const double f = std::pow(10.0, std::fabs(digits));
  const double scaled = digits >= 0 ? x * f : x / f;
  if (!std::isfinite(scaled)) return x;
  const double r = round(Approx15(scaled));
  return digits >= 0 ? r / f : r * f;
}

double Down(double x) { return std::floor(x); }
double Up(double x) { return std::ceil(x); }
double TowardZero(double x) { return std::trunc(x); }

}  // namespace

// Runs one formula record. A friend of TFunHan and TForSta.
class TFormulaEvaluator {
 public:
  TFormulaEvaluator(TFunHan& han, TForSta* engine, TFormulaRec* rec)
      : H(han), E(engine), Rec(rec) {}

  TFormulaValue Run();

 private:
  // A cell as formulas read it: its text, and its value (a formula cell's error result is the
  // invalid-value text).
  struct TCellRead {
    std::string Text;
    TFormulaValue Value;
  };

  void SetError(Byte code) {
    if (Error == 0) Error = code;
  }
  bool TextToNumber(const std::string& s, double& out) const;
  std::string NumberText(double v) const { return FloatToStr(v, H.Settings()); }
  TCellRead ReadCell(Integer sheet, Integer col, Integer row);

  // The value of an operand as a number, a text and a Boolean; a value that cannot be read so
  // sets an error code and gives 0, an empty text or FALSE.
  double Number(const TItem& it);
  std::string Text(const TItem& it);
  bool Boolean(const TItem& it);
  // The one cell of IT (a cell reference or a name of one cell); false when there is none.
  bool SingleCell(const TItem& it, TCellRead& out);
  TItem Finite(double v);

  TItem RefItem(const Byte* p, Byte code);
  TItem NameItem(Word index);
  bool Compare(const std::string& left, const std::string& right, Byte op);
  TItem CallFunction(Integer index, std::vector<TItem>& args);

  // Every cell of a reference, row by row from the top row, left to right within a row:
  // F(cell, times). Cells beyond the sheet's used extent are empty and come in one call.
  template <class F>
  void WalkCells(const TItem& a, F&& f) {
    if (a.Invalid) {
      SetError(feRef);
      return;
    }
    Integer cols = 0, rows = 0;
    if (E && E->Host()) E->Host()->UsedExtent(a.Sheet, cols, rows);
    const Integer lastC = std::min(a.C2, cols - 1), lastR = std::min(a.R2, rows - 1);
    Int64 inside = 0;
    for (Integer r = a.R1; r <= lastR; ++r)
      for (Integer c = a.C1; c <= lastC; ++c) {
        ++inside;
        f(ReadCell(a.Sheet, c, r), Int64(1));
      }
    const Int64 total = (Int64(a.R2) - a.R1 + 1) * (Int64(a.C2) - a.C1 + 1);
    if (total > inside) f(TCellRead(), total - inside);
  }

  // The text walk: every value of the arguments as a text, the last argument first: F(text,
  // times).
  template <class F>
  void TextWalk(const std::vector<TItem>& args, size_t count, F&& f) {
    for (size_t k = count; k-- > 0;) {
      const TItem& a = args[k];
      switch (a.Kind) {
        case TItem::ikCell:
        case TItem::ikArea:
          WalkCells(a, [&](const TCellRead& c, Int64 times) { f(c.Text, times); });
          break;
        case TItem::ikBad: SetError(a.Code); break;
        default: f(Text(a), Int64(1)); break;
      }
    }
  }

  // The numeric walk: F(number, times) for every number among the arguments, the last argument
  // first. A string argument must be a number text; a cell gives 0 when empty, its number, 1 or
  // 0 for TRUE or FALSE, and nothing for any other text.
  template <class F>
  void NumericWalk(const std::vector<TItem>& args, F&& f) {
    for (size_t k = args.size(); k-- > 0;) {
      const TItem& a = args[k];
      switch (a.Kind) {
        case TItem::ikCell:
        case TItem::ikArea:
          WalkCells(a, [&](const TCellRead& c, Int64 times) {
            switch (c.Value.Kind) {
              case TFormulaValue::fvEmpty: f(0.0, times); break;
              case TFormulaValue::fvNumber: f(c.Value.Number, times); break;
              case TFormulaValue::fvBool: f(c.Value.Bool ? 1.0 : 0.0, times); break;
              default: break;
            }
          });
          break;
        case TItem::ikStr: {
          double v;
          if (TextToNumber(a.Text, v))
            f(v, Int64(1));
          else
            SetError(feValue);
          break;
        }
        case TItem::ikBad: SetError(a.Code); break;
        default: f(Number(a), Int64(1)); break;
      }
    }
  }

  TFunHan& H;
  TForSta* E;
  TFormulaRec* Rec;
  Byte Error = 0;
};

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

TFormulaEvaluator::TCellRead TFormulaEvaluator::ReadCell(Integer sheet, Integer col, Integer row) {
  TCellRead out;
  if (!E || !E->Host()) return out;
  TFormulaCell cell = E->Host()->ReadCell(sheet, col, row);
  if (!cell.Formula || cell.Formula->Failed) {
    out.Text = cell.Text;
    out.Value = cell.Formula ? E->CellValue(cell) : cell.Value;
    return out;
  }
  const TFormulaValue v = E->CellValue(cell);
  switch (v.Kind) {
    case TFormulaValue::fvEmpty: break;  // still being calculated
    case TFormulaValue::fvNumber: out.Text = NumberText(v.Number); out.Value = v; break;
    case TFormulaValue::fvBool: out.Text = v.Bool ? "TRUE" : "FALSE"; out.Value = v; break;
    case TFormulaValue::fvString: out.Text = v.Text; out.Value = v; break;
    case TFormulaValue::fvError:
      out.Text = FormulaErrorText(feValue);
      out.Value = TFormulaValue::Str(out.Text);
      break;
  }
  return out;
}

bool TFormulaEvaluator::SingleCell(const TItem& it, TCellRead& out) {
  if (it.Kind == TItem::ikBad) {
    SetError(it.Code);
    return false;
  }
  if (it.Kind != TItem::ikCell) {
    SetError(feValue);
    return false;
  }
  if (it.Invalid) {
    SetError(feRef);
    return false;
  }
  out = ReadCell(it.Sheet, it.C1, it.R1);
  return true;
}

double TFormulaEvaluator::Number(const TItem& it) {
  switch (it.Kind) {
    case TItem::ikNum: return it.Number;
    case TItem::ikBool: return it.Bool ? 1 : 0;
    case TItem::ikStr: {
      double v;
      if (TextToNumber(it.Text, v)) return v;
      SetError(feValue);
      return 0;
    }
    default: {
      TCellRead c;
      if (!SingleCell(it, c)) return 0;
      switch (c.Value.Kind) {
        case TFormulaValue::fvNumber: return c.Value.Number;
        case TFormulaValue::fvBool: return c.Value.Bool ? 1 : 0;
        default: return 0;  // empty, or any other text
      }
    }
  }
}

std::string TFormulaEvaluator::Text(const TItem& it) {
  switch (it.Kind) {
    case TItem::ikStr: return it.Text;
    case TItem::ikNum: return NumberText(it.Number);
    case TItem::ikBool: return it.Bool ? "TRUE" : "FALSE";
    default: {
      TCellRead c;
      return SingleCell(it, c) ? c.Text : std::string();
    }
  }
}

bool TFormulaEvaluator::Boolean(const TItem& it) {
  switch (it.Kind) {
    case TItem::ikStr: return SameText(it.Text, "TRUE");
    case TItem::ikNum: return it.Number != 0;
    case TItem::ikBool: return it.Bool;
    default: {
      TCellRead c;
      return SingleCell(it, c) && c.Value.Kind == TFormulaValue::fvBool && c.Value.Bool;
    }
  }
}

TItem TFormulaEvaluator::Finite(double v) {
  if (std::isfinite(v)) return NumItem(v == 0 ? 0 : v);
  SetError(feNum);
  return NumItem(0);
}

TItem TFormulaEvaluator::RefItem(const Byte* p, Byte code) {
  TItem it;
  it.Kind = (code == ptgRef || code == ptgRef3d) ? TItem::ikCell : TItem::ikArea;
  Int64 r1, r2, c1, c2;
  Integer baseRow = Rec->Row, baseCol = Rec->Col;
  const Byte* q = p + 1;
  it.Sheet = Rec->Sheet;
  if (code == ptgRef3d || code == ptgArea3d) {
    it.Sheet = GetWordLE(q);
    q += 2;
    baseRow = baseCol = 0;
  }
  if (it.Kind == TItem::ikCell) {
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
    it.Invalid = true;
    return it;
  }
  it.R1 = Integer(r1);
  it.R2 = Integer(r2);
  it.C1 = Integer(c1);
  it.C2 = Integer(c2);
  return it;
}

TItem TFormulaEvaluator::NameItem(Word index) {
  TItem it;
  it.Kind = TItem::ikCell;
  if (!E || index >= E->Names().size()) {
    it.Invalid = true;
    return it;
  }
  const TMZD& nm = E->Names()[index];
  it.Sheet = nm.Sheet;
  it.C1 = std::min(nm.FirstCol, nm.LastCol);
  it.C2 = std::max(nm.FirstCol, nm.LastCol);
  it.R1 = std::min(nm.FirstRow, nm.LastRow);
  it.R2 = std::max(nm.FirstRow, nm.LastRow);
  if (it.C1 != it.C2 || it.R1 != it.R2) it.Kind = TItem::ikArea;
  it.Invalid = it.C1 < 0 || it.R1 < 0;
  return it;
}

// Numbers when the right text is a number and the left one empty or a number; TRUE and FALSE as
// 1 and 0 when both are such words; otherwise the texts ignoring case in the locale's order.
bool TFormulaEvaluator::Compare(const std::string& left, const std::string& right, Byte op) {
  int c;
  double a = 0, b = 0;
  auto word = [](const std::string& s, double& v) {
    if (SameText(s, "TRUE")) v = 1;
    else if (SameText(s, "FALSE")) v = 0;
    else return false;
    return true;
  };
  if (TextToNumber(right, b) && (left.empty() || TextToNumber(left, a))) {
    c = a < b ? -1 : (a > b ? 1 : 0);
  } else if (word(left, a) && word(right, b)) {
    c = a < b ? -1 : (a > b ? 1 : 0);
  } else {
    c = AnsiCompareText(left, right);
  }
  switch (op) {
    case ptgLT: return c < 0;
    case ptgLE: return c <= 0;
    case ptgEQ: return c == 0;
    case ptgGE: return c >= 0;
    case ptgGT: return c > 0;
    default: return c != 0;
  }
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
  auto pop = [&stack]() {
    TItem it = std::move(stack.back());
    stack.pop_back();
    return it;
  };
  size_t i = 0;
  while (i < n) {
    bool skipped = false;
    for (const auto& b : branches[i]) {
      // The condition of the IF is on top before its then-branch, below the then-value before
      // its else-branch; it is read as a Boolean once, at the then-branch.
      size_t condAt = stack.size() - (b.Arg == 1 ? 1 : 2);
      if (condAt >= stack.size()) break;
      TItem& cond = stack[condAt];
      if (b.Arg == 1) cond = BoolItem(Boolean(cond));
      const bool take = b.Arg == 1 ? cond.Bool : !cond.Bool;
      if (!take) {
        stack.push_back(StrItem(std::string()));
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
        const double b = Number(pop());
        const double a = Number(pop());
        double v = 0;
        switch (code) {
          case ptgAdd: v = a + b; break;
          case ptgSub: v = a - b; break;
          case ptgMul: v = a * b; break;
          case ptgDiv:
            if (b == 0) SetError(feDiv0);
            else v = a / b;
            break;
          case ptgPower: v = std::pow(a, b); break;
        }
        stack.push_back(Finite(v));
        break;
      }
      case ptgConcat: {
        std::string b = Text(pop());
        std::string a = Text(pop());
        stack.push_back(StrItem(a + b));
        break;
      }
      case ptgLT: case ptgLE: case ptgEQ: case ptgGE: case ptgGT: case ptgNE: {
        std::string b = Text(pop());
        std::string a = Text(pop());
        stack.push_back(BoolItem(Compare(a, b, code)));
        break;
      }
      case ptgIsect: {
        TItem r = pop();
        TItem l = pop();
        auto isRef = [](const TItem& x) { return x.Kind == TItem::ikCell || x.Kind == TItem::ikArea; };
        if (!isRef(l) || !isRef(r)) {
          SetError(feValue);
          stack.push_back(NumItem(0));
          break;
        }
        TItem x;
        x.Kind = TItem::ikArea;
        x.Sheet = l.Sheet;
        x.C1 = std::max(l.C1, r.C1);
        x.C2 = std::min(l.C2, r.C2);
        x.R1 = std::max(l.R1, r.R1);
        x.R2 = std::min(l.R2, r.R2);
        if (l.Invalid || r.Invalid || l.Sheet != r.Sheet || x.C1 > x.C2 || x.R1 > x.R2) {
          SetError(feRef);
          stack.push_back(NumItem(0));
          break;
        }
        stack.push_back(x);
        break;
      }
      case ptgUnion: case ptgRange:
        stack.pop_back();
        stack.back() = NumItem(0);
        SetError(feValue);
        H.Report(kMsgUnsupported);
        break;
      case ptgUplus: case ptgUminus: case ptgPercent: {
        double a = Number(pop());
        if (code == ptgUminus) a = -a;
        if (code == ptgPercent) a /= 100;
        stack.push_back(Finite(a));
        break;
      }
      case ptgParen:
        break;
      case ptgStr:
        stack.push_back(StrItem(WideToUtf8(TMARKs::ReadStr(p, t.size() - offsets[i]))));
        break;
      case ptgBool:
        stack.push_back(BoolItem(p[1] != 0));
        break;
      case ptgNum:
        stack.push_back(NumItem(GetDoubleLE(p + 1)));
        break;
      case ptgName:
        stack.push_back(NameItem(GetWordLE(p + 1)));
        break;
      case ptgRef: case ptgArea: case ptgRef3d: case ptgArea3d:
        stack.push_back(RefItem(p, code));
        break;
      case ptgFuncVarV: {
        size_t cnt = p[1];
        Integer f = FindFunctionByNumber(GetWordLE(p + 2));
        std::vector<TItem> args(std::make_move_iterator(stack.end() - std::ptrdiff_t(cnt)),
                                std::make_move_iterator(stack.end()));
        stack.resize(stack.size() - cnt);
        // An unknown function, or a call with an argument count the function does not take.
        if (f < 0 || cnt < FunctionAt(f).MinArgs || cnt > FunctionAt(f).MaxArgs) {
          SetError(feValue);
          stack.push_back(NumItem(0));
          break;
        }
        stack.push_back(CallFunction(f, args));
        break;
      }
      default:
        stack.push_back(BadItem(feValue));
        break;
    }
    ++i;
  }
  if (stack.size() != 1) return TFormulaValue::Err(feValue);
  const std::string text = Text(stack.back());
  if (Error != 0) return TFormulaValue::Err(Error);
  double v = 0;
  if (text.empty()) return TFormulaValue::Num(0);
  if (TextToNumber(text, v)) return TFormulaValue::Num(v == 0 ? 0 : v);
  if (SameText(text, "TRUE") || SameText(text, "FALSE")) return TFormulaValue::Boolean(SameText(text, "TRUE"));
  return TFormulaValue::Str(text);
}

TItem TFormulaEvaluator::CallFunction(Integer index, std::vector<TItem>& args) {
  const size_t argc = args.size();
  auto num = [&](size_t k) { return Number(args[k]); };
  auto text = [&](size_t k) { return Text(args[k]); };
  // A function of one number with the domain it is defined on; outside it error 5.
  auto numeric1 = [&](double (*fn)(double), bool (*domain)(double)) -> TItem {
    const double x = num(0);
    if (domain && !domain(x)) {
      SetError(feNum);
      return NumItem(0);
    }
    return Finite(fn(x));
  };
  auto isText = [&](const std::string& s, double& v) {
    return !s.empty() && !TextToNumber(s, v) && !SameText(s, "TRUE") && !SameText(s, "FALSE");
  };
  // The date of a serial; false (error 5) for a serial outside the years 1 to 9999.
  auto dateOf = [&](double serial, Word& y, Word& m, Word& d) {
    DecodeDate(serial, y, m, d);
    if (y != 0) return true;
    SetError(feNum);
    return false;
  };
  // HOUR, MINUTE and SECOND take the argument as a text, blanks trimmed; empty is 0.
  auto timeOf = [&](Word& h, Word& m, Word& s) {
    const std::string t = Trim(text(0));
    double serial = 0;
    if (!t.empty() && !TextToNumber(t, serial)) {
      SetError(feValue);
      return false;
    }
    Word ms;
    DecodeTime(serial, h, m, s, ms);
    return true;
  };
  // The text of the first argument in bytes of code page 936.
  auto bytes = [&]() { return Utf8ToAnsi(text(0)); };

  switch (index) {
    case 0: return numeric1([](double x) { return std::fabs(x); }, nullptr);
    case 1: return numeric1([](double x) { return std::acos(x); }, [](double x) { return x >= -1 && x <= 1; });
    case 2: return numeric1([](double x) { return std::acosh(x); }, [](double x) { return x >= 1; });
    case 3:    // AND
    case 34: { // OR
      bool all = true, any = false;
      for (size_t k = argc; k-- > 0;) {
        const bool b = Boolean(args[k]);
        all = all && b;
        any = any || b;
      }
      return BoolItem(index == 3 ? all : any);
    }
    case 4: return numeric1([](double x) { return std::asin(x); }, [](double x) { return x >= -1 && x <= 1; });
    case 5: return numeric1([](double x) { return std::asinh(x); }, nullptr);
    case 6: return numeric1([](double x) { return std::atan(x); }, nullptr);
    case 7: {  // ATAN2(x, y)
      const double y = num(1), x = num(0);
      return Finite(std::atan2(y, x));
    }
    case 8: return numeric1([](double x) { return std::atanh(x); }, [](double x) { return x > -1 && x < 1; });
    case 9:     // AVERAGE
    case 10: {  // AVERAGEA: the sum over the count of non-empty texts
      double sum = 0;
      Int64 count = 0;
      NumericWalk(args, [&](double x, Int64 times) {
        sum += x * double(times);
        count += times;
      });
      if (index == 10) {
        count = 0;
        TextWalk(args, argc, [&](const std::string& s, Int64 times) {
          if (!s.empty()) count += times;
        });
      }
      if (count == 0) {
        SetError(feDiv0);
        return NumItem(0);
      }
      return Finite(sum / double(count));
    }
    case 11: return numeric1([](double x) { return std::cos(x); }, nullptr);
    case 12: return numeric1([](double x) { return std::cosh(x); }, nullptr);
    case 13: {  // COUNT: the numbers of the numeric walk; empty cells of a range count
      Int64 count = 0;
      NumericWalk(args, [&](double, Int64 times) { count += times; });
      return NumItem(double(count));
    }
    case 14:    // COUNTA
    case 15: {  // COUNTBLANK
      Int64 count = 0;
      TextWalk(args, argc, [&](const std::string& s, Int64 times) {
        if (s.empty() == (index == 15)) count += times;
      });
      return NumItem(double(count));
    }
    case 16: {  // COUNTIF: a leading >=, >, <= or < compares texts; anything else is equality
      const std::string crit = text(argc - 1);
      Byte op = ptgEQ;
      std::string target = crit;
      static const struct {
        const char* Prefix;
        Byte Op;
      } kPrefixes[] = {{">=", ptgGE}, {">", ptgGT}, {"<=", ptgLE}, {"<", ptgLT}};
      for (const auto& k : kPrefixes) {
        if (crit.rfind(k.Prefix, 0) == 0) {
          op = k.Op;
          target = crit.substr(std::string(k.Prefix).size());
          break;
        }
      }
      Int64 count = 0;
      TextWalk(args, argc - 1, [&](const std::string& s, Int64 times) {
        const int c = AnsiCompareText(s, target);
        const bool match = op == ptgGE ? c >= 0 : op == ptgGT ? c > 0 : op == ptgLE ? c <= 0
                         : op == ptgLT ? c < 0 : c == 0;
        if (match) count += times;
      });
      return NumItem(double(count));
    }
    case 17: {  // DATE: no carrying over; a month or day out of range is invalid
      const double d = RoundEven(num(2)), m = RoundEven(num(1)), y = RoundEven(num(0));
      TDateTime serial;
      if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31 ||
          !TryEncodeDate(Word(y), Word(m), Word(d), serial)) {
        SetError(feValue);
        return NumItem(0);
      }
      return NumItem(serial);
    }
    case 18: {  // DAY: the argument as a text read as a number
      double serial;
      if (!TextToNumber(text(0), serial)) {
        SetError(feValue);
        return NumItem(0);
      }
      Word y, m, d;
      return dateOf(serial, y, m, d) ? NumItem(d) : NumItem(0);
    }
    case 19: {  // DOLLAR: the currency format of the locale with the decimals asked for
      const double dec = argc > 1 ? RoundEven(num(1)) : 2;
      const double x = num(0);
      const int digits = int(std::clamp(dec, 0.0, 18.0));
      return StrItem(floattext::FloatToText(x, floattext::TFloatFormat::Currency, 18, digits, H.Settings()));
    }
    case 20: return numeric1([](double x) { return std::exp(x); }, nullptr);
    case 21: {  // FACT
      const double x = std::floor(num(0));
      if (x > 170) {
        SetError(feNum);
        return NumItem(0);
      }
      double r = 1;
      for (int k = 2; k <= int(x); ++k) r *= k;
      return NumItem(r);
    }
    case 22: return numeric1([](double x) { return std::floor(x); }, nullptr);
    case 23: {  // IF: the branch taken, as a text; a false condition clears the error code
      if (Boolean(args[0])) return StrItem(text(1));
      Error = 0;
      return StrItem(argc == 3 ? text(2) : std::string("FALSE"));
    }
    case 24: return numeric1([](double x) { return std::log(x); }, [](double x) { return x > 0; });
    case 25: {  // LOG
      const double b = argc > 1 ? num(1) : 10;
      const double x = num(0);
      if (x <= 0 || b <= 0) {
        SetError(feNum);
        return NumItem(0);
      }
      return Finite(std::log(x) / std::log(b));
    }
    case 26: return numeric1([](double x) { return std::log10(x); }, [](double x) { return x > 0; });
    case 27:    // MAX
    case 28: {  // MIN
      double best = 0;
      bool seen = false;
      NumericWalk(args, [&](double x, Int64) {
        if (!seen || (index == 27 ? x > best : x < best)) best = x;
        seen = true;
      });
      return NumItem(best);
    }
    case 29: {  // MOD: the remainder rounded down, with the dividend's sign
      const double d = num(1), x = num(0);
      if (d == 0) {
        SetError(feDiv0);
        return NumItem(x);
      }
      if (d < 0) {
        SetError(feNum);
        return NumItem(0);
      }
      return Finite(std::floor(std::fmod(x, d)));
    }
    case 30: case 53: {  // MONTH, YEAR
      Word y, m, d;
      if (!dateOf(num(0), y, m, d)) return NumItem(0);
      return NumItem(index == 30 ? m : y);
    }
    case 31: return BoolItem(!Boolean(args[0]));
    case 32: return NumItem(Now());
    case 33:    // ODD
    case 58: {  // EVEN: away from zero to an integer, then to the next odd or even one
      const double x = num(0);
      double a = std::ceil(std::fabs(x));
      if ((std::fmod(a, 2) == 0) == (index == 33)) a += 1;
      return Finite(x < 0 ? -a : a);
    }
    case 35: return NumItem(kPi);
    case 36: {  // POWER
      const double e = num(1), b = num(0);
      return Finite(std::pow(b, e));
    }
    case 37: return numeric1([](double x) { return x * kPi / 180.0; }, nullptr);
    case 38: return NumItem(double(std::rand()) / (double(RAND_MAX) + 1.0));
    case 39: case 40: case 41: case 52: {  // ROUND, ROUNDDOWN, ROUNDUP, TRUNC
      const double digits = argc > 1 ? RoundEven(num(1)) : 0;
      const double x = num(0);
      if (index == 39) return Finite(RoundToDigits(x, digits, RoundHalfAway));
      double (*round)(double) = index == 40 ? Down : index == 41 ? Up : TowardZero;
      // Negative digits round to an integer, not to tens or hundreds.
      return Finite(digits >= 0 ? RoundToDigits(x, digits, round) : round(x));
    }
    case 42: return numeric1([](double x) { return double((x > 0) - (x < 0)); }, nullptr);
    case 43: return numeric1([](double x) { return std::sin(x); }, nullptr);
    case 44: return numeric1([](double x) { return std::sinh(x); }, nullptr);
    case 45: return numeric1([](double x) { return std::sqrt(x); }, [](double x) { return x >= 0; });
    case 46:    // SUM
    case 47: {  // SUMSQ
      double sum = 0;
      NumericWalk(args, [&](double x, Int64 times) { sum += (index == 47 ? x * x : x) * double(times); });
      return Finite(sum);
    }
    case 48: return numeric1([](double x) { return std::tan(x); }, nullptr);
    case 49: return numeric1([](double x) { return std::tanh(x); }, nullptr);
    case 50: {  // TIME: no carrying over; a part out of range is invalid
      const double s = RoundEven(num(2)), m = RoundEven(num(1)), h = RoundEven(num(0));
      if (h < 0 || h >= 24 || m < 0 || m >= 60 || s < 0 || s >= 60) {
        SetError(feValue);
        return NumItem(0);
      }
      return NumItem((h * 3600 + m * 60 + s) / 86400.0);
    }
    case 51: return NumItem(Date());
    case 54: {  // WEEKDAY
      double type = argc > 1 ? RoundEven(num(1)) : 1;
      const double serial = num(0);
      if (type < 1 || type > 3) type = 1;
      Word y, m, d;
      if (!dateOf(serial, y, m, d)) return NumItem(0);
      const Integer dow = DayOfWeek(serial);  // 1 = Sunday
      if (type == 1) return NumItem(dow);
      if (type == 2) return NumItem(dow == 1 ? 7 : dow - 1);
      return NumItem(dow == 1 ? 6 : dow - 2);
    }
    case 55: return BoolItem(false);
    case 56: return BoolItem(true);
    case 57: {  // TRIM: every blank goes, also between words
      std::string s = text(0);
      s.erase(std::remove(s.begin(), s.end(), ' '), s.end());
      return StrItem(s);
    }
    case 59: case 60: {  // CEILING, FLOOR: away from zero or toward zero to a multiple
      if (argc < 2) {
        SetError(feName);
        return NumItem(0);
      }
      const double sig = num(1), x = num(0);
      if (sig == 0) {
        SetError(feDiv0);
        return NumItem(0);
      }
      if (!((x > 0 && sig > 0) || (x < 0 && sig < 0))) {
        SetError(feNum);
        return NumItem(0);
      }
      // Both scaled by the smallest power of ten that makes the significance whole.
      double scale = 1, s = sig;
      for (int k = 0; k < 15 && Approx15(s) != std::trunc(Approx15(s)); ++k) {
        scale *= 10;
        s = sig * scale;
      }
      s = Approx15(s);
      const double q = Approx15(Approx15(x * scale) / s);
      const double whole = index == 59 ? std::ceil(q) : std::trunc(q);
      return Finite(whole * s / scale);
    }
    case 61: {  // CONCATENATE: each text goes in front of those walked before it
      std::string r;
      TextWalk(args, argc, [&](const std::string& s, Int64) { r = s + r; });
      return StrItem(r);
    }
    case 62: return numeric1([](double x) { return x * 180.0 / kPi; }, nullptr);
    case 63: {  // FIXED: below one decimal the number is cut to a multiple of 10^-decimals
      if (argc > 2) Boolean(args[2]);
      const double dec = argc > 1 ? RoundEven(num(1)) : 2;
      const double x = num(0);
      if (dec >= 1) return NumItem(x);
      return Finite(RoundToDigits(x, dec, TowardZero));
    }
    case 64: case 65: case 66: {  // HOUR, MINUTE, SECOND
      Word h = 0, m = 0, s = 0;
      if (!timeOf(h, m, s)) return NumItem(0);
      return NumItem(index == 64 ? h : index == 65 ? m : s);
    }
    case 67: case 68: case 69: case 70: case 71: case 72: case 73: case 74: {
      // The IS functions look at their argument's text and clear the error code.
      const std::string s = text(0);
      const std::string trimmed = Trim(s);
      double v;
      bool r = false;
      switch (index) {
        case 67: r = SameText(s, "TRUE") || SameText(s, "FALSE"); break;
        case 68: case 69: r = Error != 0 || s == FormulaErrorText(feValue); break;
        case 70: r = !isText(trimmed, v); break;
        case 71: r = trimmed.empty(); break;
        case 72: r = trimmed == FormulaErrorText(feNA); break;
        case 73: r = TextToNumber(s, v); break;
        case 74: r = isText(trimmed, v); break;
      }
      Error = 0;
      return BoolItem(r);
    }
    case 75: return NumItem(double(bytes().size()));  // LEN
    case 76: case 77: {  // LEFT, RIGHT: bytes; a double-byte character is not cut in two
      const double count = argc > 1 ? RoundEven(num(1)) : -1;
      const AnsiString s = bytes();
      if (argc > 1 && count < 0) {
        SetError(feValue);
        return StrItem(std::string());
      }
      if (argc == 1 || count >= double(s.size())) return StrItem(AnsiToUtf8(s));
      const size_t k = size_t(count);
      if (k == 0) return StrItem(std::string());
      if (index == 76) return StrItem(AnsiToUtf8(s.substr(0, AnsiSafeCut(s, k))));
      size_t from = s.size() - k;
      if (!IsAnsiCharStart(s, from)) ++from;
      return StrItem(AnsiToUtf8(s.substr(from)));
    }
    case 78: {  // MID: bytes from a start, whole characters only
      const double count = RoundEven(num(2)), start = RoundEven(num(1));
      const AnsiString s = bytes();
      if (start < 1 || count < 1 || start > double(s.size())) {
        SetError(feValue);
        return StrItem(std::string());
      }
      size_t from = size_t(start) - 1;
      const size_t to = count >= double(s.size() - from) ? s.size() : from + size_t(count);
      if (!IsAnsiCharStart(s, from)) ++from;
      if (from >= to) return StrItem(std::string());
      return StrItem(AnsiToUtf8(s.substr(from, AnsiSafeCut(s.substr(from), to - from))));
    }
    case 79: return StrItem(AnsiLowerCase(text(0)));
    case 80: return StrItem(AnsiUpperCase(text(0)));
  }
  SetError(feValue);
  return NumItem(0);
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
