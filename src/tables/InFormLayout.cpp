// Table layout: column widths from the table's and the cells' widths and the contents' minimum
// widths, row heights from the contents, and the box of every cell.
#include <algorithm>
#include <climits>
#include <set>

#include "document/model/TextItem.h"
#include "platform/rtl/Arithmetic.h"
#include "tables/InForm.h"

namespace kx {

namespace {
enum : Byte { csFree = 0, csPixel = 1, csPercent = 2 };
}

// The running values of one width pass, shared with the span spreading.
struct TInForm::TSpread {
  std::vector<Integer>* Widths = nullptr;
  std::vector<Byte> State;
  Integer Spare = 0;
  Integer SumMin = 0;
  bool Fixed = false;
  bool MinimumMode = true;
};

// The minimum widths of one layout pass, by grid position, for the scale they were measured at.
struct TInForm::TMinWidths {
  static constexpr Integer kUnknown = INT32_MIN;
  const TDeviceScale* Scale = nullptr;
  Integer Cols = 0;
  std::vector<Integer> Widths;
  // What each cell's own layout pass would measure (at unit scale), for the pass to take.
  std::vector<Integer> Measured;
  // Kept for a pass of the root document: that document and the pass.
  const TkxCusRichValue* Root = nullptr;
  Cardinal Pass = 0;
};

TInForm::TMinWidths* TInForm::RootPassMinWidths(bool create) {
  TkxCustomValue* doc = GetDocument();
  auto* root = doc ? dynamic_cast<TkxCusRichValue*>(doc->GetRootValue()) : nullptr;
  if (!root || !(root->State & kxdsFormatting)) return nullptr;
  const Integer R = RowCount(), C = ColCount();
  TMinWidths* m = rootPassWidths_.get();
  if (m && m->Root == root && m->Pass == root->FormatPass && m->Cols == C &&
      m->Widths.size() == size_t(R) * size_t(C))
    return m;
  if (!create) return nullptr;
  if (!m) {
    rootPassWidths_ = std::make_shared<TMinWidths>();
    m = rootPassWidths_.get();
  }
  m->Root = root;
  m->Pass = root->FormatPass;
  m->Scale = nullptr;
  m->Cols = C;
  m->Widths.assign(size_t(R) * size_t(C), TMinWidths::kUnknown);
  m->Measured.assign(size_t(R) * size_t(C), TkxCusRichValue::kNoKnownMinWidth);
  return m;
}

Integer TInForm::CellMinWidth(Integer row, Integer col, TInFormCell* cell, const TDeviceScale* scale,
                              TCanvas& canvas) {
  // The number row's digits ask no width: the columns are the table's own rows', and a column
  // narrower than its number keeps its width (the digit, shown on the screen only, overflows it).
  if (IsNumberRow(row)) return 0;
  TMinWidths* m = minWidths_;
  if (!m || m->Scale != scale || col >= m->Cols || size_t(row) * size_t(m->Cols) + size_t(col) >= m->Widths.size())
    return cell->GetContentMinWidth(scale, canvas);
  const size_t at = size_t(row) * size_t(m->Cols) + size_t(col);
  Integer& w = m->Widths[at];
  if (w == TMinWidths::kUnknown) w = cell->GetContentMinWidth(scale, canvas, &m->Measured[at]);
  return w;
}

Integer TInForm::ColMinWidth(Integer col, const TDeviceScale* scale, TCanvas& canvas) {
  Integer w = 0;
  for (Integer r = 0; r < RowCount(); ++r)
    if (TInFormCell* cell = Rows->GetRow(r)->GetCell(col); cell && cell->ColSpan == 1)
      w = std::max(w, CellMinWidth(r, col, cell, scale, canvas));
  return w;
}

bool TInForm::PrintInProgress() const {
  const auto& hook = TableEditorHooks().PrintInProgress;
  TkxCustomValue* doc = GetDocument();
  return hook && doc && hook(doc->GetRootValue());
}

void TInForm::SpreadSpanWidth(TSpread& sp, TInFormCell* cell, Integer col, Integer rq,
                              Integer depth, bool constrained, Integer levels) {
  if (rq == 0) return;
  std::vector<Integer>& w = *sp.Widths;
  const Integer C = Integer(w.size());
  const Integer P = ScaleX(2 * cellPadding_);
  const Integer gap = ScaleX(CellHSpacing + 2 * cellPadding_ + 2 * CellBorderWidth);
  const bool proportional = constrained || depth > 30;
  const Integer last = std::min(C, col + cell->ColSpan);
  Integer level = 0;
  auto eligible = [&](Integer k) { return !constrained || sp.State[size_t(k)] <= level; };
  Integer have = 0, sum = 0, n = 0;
  for (;;) {
    have = ScaleX(-CellHSpacing - 2 * CellBorderWidth);
    sum = 0;
    n = 0;
    for (Integer k = col; k < last; ++k) {
      have += w[size_t(k)] + gap;
      if (!eligible(k)) continue;
      Integer v = w[size_t(k)] + P;
      sum += (proportional && v == 0) ? 1 : v;
      ++n;
    }
    if (!constrained || n > 0 || level >= levels) break;
    ++level;
  }
  if (have >= rq + P || n == 0) return;
  Integer shortBy = rq + P - have;
  if (constrained && !sp.Fixed) {
    shortBy = std::min(shortBy, sp.Spare);
    sp.Spare -= shortBy;
  }
  if (proportional) {
    Integer t = sum + shortBy;
    for (Integer k = col; k < last && sum > 0; ++k) {
      if (!eligible(k)) continue;
      // A column of no width counts 1 so that it takes a share; that 1 is no width of its own,
      // so the column ends up with its share alone and the cell gets what it asked for.
      Integer v = w[size_t(k)] + P;
      const Integer counted = v == 0 ? 1 : 0;
      v += counted;
      const Integer nw = MulDiv(v, t, sum);
      w[size_t(k)] = nw - P - counted;
      t -= nw;
      sum -= v;
      if (!constrained) sp.SumMin += nw - v;
    }
    return;
  }
  Integer t = sum + shortBy;
  std::vector<bool> out(size_t(C), false);
  for (Integer k = col; k < last && n > 0 && t > 0; ++k) {
    if (w[size_t(k)] + P >= Integer(Round(double(t) / n))) {
      out[size_t(k)] = true;
      t -= w[size_t(k)] + P;
      --n;
    }
  }
  for (Integer k = col; k < last && n > 0 && t > 0; ++k) {
    if (out[size_t(k)]) continue;
    const Integer s = Integer(Round(double(t) / n));
    if (w[size_t(k)] + P < s) {
      sp.SumMin += s - (w[size_t(k)] + P);
      w[size_t(k)] = s - P;
      --n;
      t -= s;
    }
  }
  SpreadSpanWidth(sp, cell, col, rq, depth + 1, constrained, levels);
}

// Cells spanning columns with a pixel width widen their columns. A cell over a single free column
// gives that column exactly what the cell lacks; so the cells over the fewest free columns go
// first, and each one's free columns are fixed before the next cell is taken. Widths that the
// cells determine together (a cell of two columns, one of them also under a cell of its own
// beside the other) come out as the cells give them instead of by the order of the rows; cells
// over no free column go last, in row order.
void TInForm::SpreadSpanPixelWidths(TSpread& sp, Integer& fixedCount, Integer& pixelCount) {
  std::vector<Byte>& state = sp.State;
  const Integer C = Integer(state.size());
  struct TSpan {
    TInFormCell* Cell;
    Integer Col, Last, Free;
  };
  std::vector<TSpan> spans;
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c); cell && cell->ColSpan > 1 && cell->InnerWidth > 0)
        spans.push_back({cell, c, std::min(C, c + cell->ColSpan), 0});
  if (spans.empty()) return;
  std::vector<std::vector<Integer>> under;  // the spans over each column
  under.resize(size_t(C));
  std::set<std::pair<Integer, Integer>> pending;      // (free columns, span) of spans with some
  for (Integer i = 0; i < Integer(spans.size()); ++i) {
    TSpan& s = spans[size_t(i)];
    for (Integer k = s.Col; k < s.Last; ++k) {
      under[size_t(k)].push_back(i);
      if (state[size_t(k)] == csFree) ++s.Free;
    }
    if (s.Free > 0) pending.insert({s.Free, i});
  }
  std::vector<bool> done(spans.size(), false);
  auto spread = [&](Integer i) {
    const TSpan& s = spans[size_t(i)];
    pending.erase({s.Free, i});
    done[size_t(i)] = true;
    SpreadSpanWidth(sp, s.Cell, s.Col, ScaleX(s.Cell->InnerWidth), 0, true, 1);
    for (Integer k = s.Col; k < s.Last; ++k) {
      if (state[size_t(k)] != csFree) continue;
      state[size_t(k)] = csPixel;
      ++fixedCount;
      ++pixelCount;
      for (Integer j : under[size_t(k)]) {
        TSpan& other = spans[size_t(j)];
        if (done[size_t(j)]) continue;
        pending.erase({other.Free, j});
        if (--other.Free > 0) pending.insert({other.Free, j});
      }
    }
  };
  while (!pending.empty()) spread(pending.begin()->second);
  for (Integer i = 0; i < Integer(spans.size()); ++i)
    if (!done[size_t(i)]) spread(i);
}

// Every column lies under a cell of a pixel width and none under a cell of a percentage: the
// table is as wide as its cells say. A column covered only by merged cells (a cell spanning it
// and its neighbour) takes its share of the spanning cell's width.
bool TInForm::AllColumnsFixed() const {
  const Integer C = ColCount(), R = RowCount();
  for (Integer c = 0; c < C; ++c) {
    bool sized = false;
    for (Integer r = 0; r < R; ++r) {
      Integer cc, cr;
      TInFormCell* cell = Rows->GetCoveringCell(r, c, cc, cr);
      if (!cell) continue;
      if (cell->InnerWidth < 0) return false;
      if (cell->InnerWidth > 0) sized = true;
    }
    if (!sized) return false;
  }
  return true;
}

Integer TInForm::GetMinWidth(const TDeviceScale* scale, TkxCustomValue* document) {
  if (!Rows->Document) Rows->Document = document;
  auto* rich = dynamic_cast<TkxCusRichValue*>(document ? document : GetDocument());
  TCanvas* canvas = rich ? rich->GetCanvas() : nullptr;
  if (!canvas) return ScaleX(2 * (BorderWidth + BorderHSpacing));
  return GetMinWidthOn(scale, *canvas);
}

Integer TInForm::GetMinWidthOn(const TDeviceScale* scale, TCanvas& canvas) {
  const TDeviceScale* saved = DeviceScale;
  DeviceScale = scale;
  struct Restore {
    TInForm* t;
    const TDeviceScale* s;
    ~Restore() { t->DeviceScale = s; }
  } restore{this, saved};
  if (IsEmpty()) return ScaleX(2 * (BorderWidth + BorderHSpacing));
  // Asked outside a table pass while the root document lays out: what is measured is kept for
  // the table's pass that follows in the same root pass.
  struct TPassWidths {
    TMinWidths*& Slot;
    TMinWidths* Saved;
    ~TPassWidths() { Slot = Saved; }
  } passWidths{minWidths_, minWidths_};
  if (!minWidths_ && !scale) minWidths_ = RootPassMinWidths(true);
  // A table of fixed columns has one width only, the one its columns add up to: its minimum is
  // that width (the share-out below may come to more, and a cell holding the table would then
  // grow by the difference).
  if (InnerWidth == 0 && AllColumnsFixed()) {
    TInFormFormatDoing widths;
    SizeColumns(0, true, widths, canvas);
    return widths.TableWidth;
  }
  const Integer C = ColCount();
  const bool forgetW = HasOption(fpForgetValueW);
  std::vector<Integer> m(size_t(C), 0);
  Integer total = 0;
  for (Integer c = 0; c < C; ++c) {
    if (!forgetW) m[size_t(c)] = ColMinWidth(c, scale, canvas);
    if (InnerWidth == 0) m[size_t(c)] = std::max(m[size_t(c)], ScaleX(Rows->GetColPixelWidth(c)));
    total += m[size_t(c)];
  }
  TSpread sp;
  sp.Widths = &m;
  sp.State.assign(size_t(C), csFree);
  sp.SumMin = total;
  for (Integer r = 0; r < RowCount(); ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell || cell->ColSpan <= 1) continue;
      Integer a = forgetW ? 0 : CellMinWidth(r, c, cell, scale, canvas);
      if (InnerWidth == 0) a = std::max(a, ScaleX(cell->InnerWidth));
      SpreadSpanWidth(sp, cell, c, a, 0, false, 0);
    }
  const Integer overhead = ScaleX((C - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing) +
                                  2 * C * CellBorderWidth);
  Integer result = ScaleX(C * 2 * cellPadding_) + overhead + sp.SumMin;
  return std::max(result, ScaleX(InnerWidth));
}

void TInForm::CalcSize(Integer availableWidth, TCanvasLine* drawLine, bool, TCanvas* canvas,
                       TkxCustomValue* document, const TDeviceScale*, Integer& xOffset,
                       Integer& descent, Integer&) {
  xOffset = 0;
  descent = 0;
  auto* print = dynamic_cast<TInFormOutDevi*>(drawLine);
  // A print copy lays out the items of the document the table belongs to: the table stays its.
  if (document && !(print && print->Table == this)) Rows->Document = document;
  if (!canvas) return;
  if (Flags & ifChanged) {
    Flags &= Word(~ifChanged);
    LayoutState->TableWidth = 0;
  }
  if (print && print->Table == this) {
    LayoutForPrint(*print, availableWidth, *canvas);
    return;
  }
  LayoutTable(availableWidth, *LayoutState, false, false, *canvas);
}

Integer TInForm::CellContentHeight(TInFormCell* cell) {
  Integer h = 0;
  if (cell->InnerHeight == 0 || !HasOption(fpForgetValueH)) h = cell->DocHeight;
  return std::max(h, cell->InnerHeight);
}

// The width part of a layout pass: the table's width W (0 for a table of fixed columns, whose
// width the columns give) shared out among the columns.
void TInForm::SizeColumns(Integer W, bool fixed, TInFormFormatDoing& st, TCanvas& canvas) {
  const Integer C = ColCount(), R = RowCount();
  const Integer pad = cellPadding_;
  const Integer P = ScaleX(2 * pad);
  const Integer overhead = ScaleX((C - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing) +
                                  2 * C * CellBorderWidth);
  st.TableWidth = W;
  Integer avail = W - overhead;
  Integer availContent = avail - ScaleX(C * 2 * pad);
  if (fixed) avail = availContent = 0;
  st.ResetLists();
  st.ColWidths.assign(size_t(C), 0);
  std::vector<Integer>& w = st.ColWidths;
  const bool forgetW = HasOption(fpForgetValueW);
  TSpread sp;
  sp.Widths = &w;
  sp.State.assign(size_t(C), csFree);
  sp.Fixed = fixed;
  for (Integer c = 0; c < C; ++c) {
    if (!forgetW) w[size_t(c)] = ColMinWidth(c, DeviceScale, canvas);
    sp.SumMin += w[size_t(c)];
  }
  auto forSpanningCells = [&](auto&& fn) {
    for (Integer r = 0; r < R; ++r)
      for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
        if (TInFormCell* cell = GetCell(r, c); cell && cell->ColSpan > 1) fn(cell, r, c);
  };
  // The columns of a fixed table take the widths their cells give them, those merged across
  // included, before the cells merged across ask for their contents' room; such a cell then
  // widens its columns only where those widths leave it short. A table thus keeps the boundaries
  // it was read from: sharing the room out over the columns first would widen a column that the
  // widths of its neighbours already make room for.
  if (fixed) {
    Integer fixedCount = 0, pixelCount = 0;
    for (Integer c = 0; c < C; ++c)
      if (const Integer fw = ScaleX(Rows->GetColPixelWidth(c)); fw > 0) {
        w[size_t(c)] = std::max(w[size_t(c)], fw);
        sp.State[size_t(c)] = csPixel;
      }
    SpreadSpanPixelWidths(sp, fixedCount, pixelCount);
  }
  if (!forgetW)
    forSpanningCells([&](TInFormCell* cell, Integer r, Integer c) {
      SpreadSpanWidth(sp, cell, c, CellMinWidth(r, c, cell, DeviceScale, canvas), 0, fixed,
                      fixed ? 1 : 0);
    });
  if (fixed || sp.SumMin < availContent) {
    std::vector<Byte>& state = sp.State;
    Integer fixedCount = 0, pixelCount = 0;
    if (!fixed) {
      sp.Spare = availContent - sp.SumMin;
      // Percent columns.
      std::vector<Integer> want(size_t(C), 0);
      Integer cur = 0, den = 0;
      for (Integer c = 0; c < C; ++c) {
        want[size_t(c)] = std::max(0, Rows->GetColPercentWidth(c, avail) - P);
        if (w[size_t(c)] < want[size_t(c)]) {
          sp.Spare += w[size_t(c)];
          cur += w[size_t(c)];
          den += want[size_t(c)];
        }
      }
      if (den != 0) {
        if (den < sp.Spare) den = sp.Spare;
        for (Integer c = 0; c < C; ++c) {
          if (want[size_t(c)] <= 0) continue;
          if (w[size_t(c)] >= want[size_t(c)]) {
            state[size_t(c)] = csPercent;
            ++fixedCount;
            continue;
          }
          const Integer old = w[size_t(c)];
          Integer nw = MulDiv(want[size_t(c)], sp.Spare, den);
          if (nw > 0) {
            state[size_t(c)] = csPercent;
            ++fixedCount;
          }
          const Integer cap = old + sp.Spare - cur;
          const bool usedUp = nw >= cap && cur == old;
          nw = std::min(nw, cap);
          w[size_t(c)] = std::max(w[size_t(c)], nw);
          sp.Spare -= w[size_t(c)];
          cur -= old;
          den -= want[size_t(c)];
          if (usedUp || den <= 0) break;
        }
      }
      // Spanning percent cells.
      if (sp.Spare > 0)
        forSpanningCells([&](TInFormCell* cell, Integer, Integer c) {
          if (cell->InnerWidth >= 0) return;
          SpreadSpanWidth(sp, cell, c, MulDiv(-cell->InnerWidth, avail, 100) - P, 0, true, 2);
          for (Integer k = c; k < std::min(C, c + cell->ColSpan); ++k)
            if (state[size_t(k)] == csFree) {
              state[size_t(k)] = csPercent;
              ++fixedCount;
            }
        });
    }
    // Pixel columns.
    if (fixed) {
      for (Integer c = 0; c < C; ++c) {
        const Integer fw = ScaleX(Rows->GetColPixelWidth(c));
        if (state[size_t(c)] != csFree || fw <= 0) continue;
        state[size_t(c)] = csPixel;
        ++fixedCount;
        ++pixelCount;
        w[size_t(c)] = std::max(w[size_t(c)], fw);
      }
    } else if (sp.Spare > 0) {
      std::vector<bool> wanted(size_t(C), false);
      Integer den = 0;
      for (Integer c = 0; c < C; ++c) {
        const Integer fix = ScaleX(Rows->GetColPixelWidth(c));
        if (state[size_t(c)] != csFree || fix <= 0) continue;
        state[size_t(c)] = csPixel;
        ++fixedCount;
        ++pixelCount;
        if (w[size_t(c)] < fix) {
          wanted[size_t(c)] = true;
          sp.Spare += w[size_t(c)];
          den += fix;
        }
      }
      Integer num = std::min(sp.Spare, den);
      for (Integer c = 0; c < C && den > 0; ++c) {
        if (!wanted[size_t(c)]) continue;
        const Integer fix = ScaleX(Rows->GetColPixelWidth(c));
        const Integer a = std::min(MulDiv(fix, num, den), sp.Spare);
        const Integer nw = std::max(a, w[size_t(c)]);
        sp.Spare -= nw;
        w[size_t(c)] = nw;
        den -= fix;
        num -= nw;
      }
    }
    if (fixed || sp.Spare > 0)
      SpreadSpanPixelWidths(sp, fixedCount, pixelCount);
    if (fixed) {
      Integer sum = 0;
      for (Integer v : w) sum += v;
      st.TableWidth = overhead + ScaleX(C * 2 * pad) + sum;
    } else if (sp.Spare > 0) {
      if (fixedCount < C) {
        for (Integer c = 0; c < C && sp.Spare >= 1; ++c) {
          if (state[size_t(c)] != csFree) continue;
          const Integer add = sp.Spare / (C - fixedCount);
          w[size_t(c)] += add;
          sp.Spare -= add;
          ++fixedCount;
        }
      } else {
        std::vector<Integer> weight(size_t(C), 0);
        Integer den = 0;
        for (Integer c = 0; c < C; ++c) {
          if (pixelCount == 0)
            weight[size_t(c)] = state[size_t(c)] == csPercent
                                    ? std::max(1, Rows->GetColPercentWidth(c, avail) - P)
                                    : 0;
          else if (state[size_t(c)] != csPercent)
            weight[size_t(c)] = std::max(1, Rows->GetColPixelWidth(c));
          den += weight[size_t(c)];
        }
        for (Integer c = 0; c < C && sp.Spare >= 1 && den > 0; ++c) {
          if (weight[size_t(c)] <= 0) continue;
          Integer add = MulDiv(sp.Spare, weight[size_t(c)], den);
          if (pixelCount == 0) add = std::min(add, sp.Spare);
          w[size_t(c)] += add;
          sp.Spare -= add;
          den -= weight[size_t(c)];
        }
      }
    }
  } else {
    st.TableWidth += sp.SumMin - availContent;
  }
}

void TInForm::LayoutTable(Integer availableWidth, TInFormFormatDoing& st, bool refreshEditor,
                          bool force, TCanvas& canvas) {
  const Integer C = ColCount(), R = RowCount();
  if (IsEmpty()) {
    st.TableWidth = ScaleX(2 * (BorderWidth + BorderHSpacing));
    st.TableHeight = ScaleY(2 * (BorderWidth + BorderVSpacing));
    st.ResetLists();
    return;
  }
  const Integer pad = cellPadding_;
  // The table's minimum width and the columns' each measure the cells' content: once a pass,
  // or once a pass of the root document when the root measured them for its own least width.
  TMinWidths minWidths;
  TMinWidths* widths = DeviceScale ? nullptr : RootPassMinWidths(false);
  if (!widths) {
    minWidths.Scale = DeviceScale;
    minWidths.Cols = C;
    minWidths.Widths.assign(size_t(R) * size_t(C), TMinWidths::kUnknown);
    minWidths.Measured.assign(size_t(R) * size_t(C), TkxCusRichValue::kNoKnownMinWidth);
    widths = &minWidths;
  }
  struct TPass {
    TMinWidths*& Slot;
    TMinWidths* Saved;
    ~TPass() { Slot = Saved; }
  } pass{minWidths_, minWidths_};
  minWidths_ = widths;
  bool fixed = false;
  Integer W = 0;
  if (InnerWidth > 0)
    W = ScaleX(InnerWidth);
  else if (InnerWidth < 0)
    W = Integer(Int64(availableWidth) * -Int64(InnerWidth) / 100);
  else if (AllColumnsFixed())
    fixed = true;
  else
    W = std::max(GetMinWidthOn(DeviceScale, canvas), availableWidth);
  if (W != 0 && W == st.TableWidth && !force) return;
  SizeColumns(W, fixed, st, canvas);
  PlaceColumns(st, refreshEditor, canvas);
  if (Flags & ifWidthsOnly) return;

  // Heights.
  st.TableHeight = ScaleY(2 * (R * pad + BorderWidth + BorderVSpacing) + (R - 1) * CellVSpacing +
                          2 * R * CellBorderWidth);
  const bool printing = DeviceScale != nullptr;
  const bool forgetH = HasOption(fpForgetValueH);
  TFormat* sheet = GetDocument() ? GetDocument()->GetStyle() : nullptr;
  for (Integer r = 0; r < R; ++r) {
    TInFormRows* row = Rows->GetRow(r);
    Integer h = 0;
    if (!printing) {
      for (Integer c = 0; c < row->Count(); ++c)
        if (TInFormCell* cell = row->GetCell(c); cell && cell->RowSpan <= 1)
          h = std::max(h, CellContentHeight(cell));
      h = ScaleY(h == 0 ? 10 : h);
    } else {
      for (Integer c = 0; c < row->Count(); ++c)
        if (TInFormCell* cell = row->GetCell(c); cell && cell->RowSpan <= 1)
          h = std::max(h, cell->InnerHeight);
      h = ScaleY(h);
      if (h == 0 || !forgetH) {
        for (Integer c = 0; c < row->Count(); ++c) {
          TInFormCell* cell = row->GetCell(c);
          if (!cell || cell->RowSpan != 1 || (cell->InnerHeight != 0 && forgetH)) continue;
          TInFormPrintCell* doc = st.GetPrintCell(r, c, C);
          Integer ch = doc ? doc->GetContentHeight() : ScaleY(cell->DocHeight);
          if (ch == 0 && cell->ItemCount() > 0 && cell->IsTextItem(0) && sheet) {
            sheet->ApplyStyle(canvas, cell->GetItemStyle(0), 0, false);
            const TParagra* para = sheet->kxSegFormats.GetItem(cell->GetItemParaNo(0));
            ch = canvas.TextHeight(AnsiString(" ")) + ScaleY(para->kxGapBefore + para->SpaceAfter);
          }
          h = std::max(h, ch);
        }
      }
      if (h == 0) h = 10;
    }
    if (IsNumberRow(r)) h = PrintInProgress() ? 0 : 12;
    st.RowHeights.push_back(h);
    st.TableHeight += h;
  }
  // Cells merged down take their height from their rows, top to bottom by the row they end in
  // and, of those ending in one row, the ones over the fewest rows first: a row that only merged
  // cells cover gets what the first of them needs beyond its other rows, and a later cell counts
  // it, instead of spreading its own need over rows whose cells of their own fix them (which a
  // later, shorter cell would then pay again). With each cell's extra going to one row (below),
  // this order makes the layout a fixed point of the heights it stores: a table whose cells hold
  // their laid-out heights (a merged cell the sum of its rows, as a sheet gives them back) lays
  // out to the same rows.
  std::vector<std::pair<Integer, Integer>> merged;  // (row, column)
  for (Integer r = 0; r < R; ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count(); ++c)
      if (TInFormCell* cell = GetCell(r, c); cell && cell->RowSpan > 1) merged.emplace_back(r, c);
  std::stable_sort(merged.begin(), merged.end(), [this](const auto& a, const auto& b) {
    const Integer spanA = GetCell(a.first, a.second)->RowSpan, spanB = GetCell(b.first, b.second)->RowSpan;
    const Integer endA = a.first + spanA, endB = b.first + spanB;
    return endA != endB ? endA < endB : spanA < spanB;
  });
  for (const auto& [r, c] : merged) {
    TInFormCell* cell = GetCell(r, c);
    Integer need = ScaleY(CellContentHeight(cell) + 2 * pad);
    if (printing) {
      need = ScaleY(cell->InnerHeight);
      if (!(cell->InnerHeight != 0 && forgetH)) {
        TInFormPrintCell* doc = st.GetPrintCell(r, c, C);
        need = std::max(need, doc ? doc->GetContentHeight() : ScaleY(cell->DocHeight));
      }
      need += ScaleY(2 * pad);
    }
    SpreadSpanHeight(st, cell, r, need);
  }
  PlaceRows(st);
}

void TInForm::SpreadSpanHeight(TInFormFormatDoing& st, TInFormCell* cell, Integer row,
                               Integer need) {
  const Integer R = Integer(st.RowHeights.size());
  const Integer last = std::min(R - 1, row + cell->RowSpan - 1);
  Integer have = ScaleY(-CellVSpacing - 2 * CellBorderWidth);
  for (Integer r = row; r <= last; ++r)
    have += st.RowHeights[size_t(r)] +
            ScaleY(CellVSpacing + 2 * cellPadding_ + 2 * CellBorderWidth);
  if (have >= need) return;
  Integer extra = need - have;
  st.TableHeight += extra;
  // The extra goes to the last free row: one where every cell of its own but the ones merged
  // over these same rows (the spanning cell and any beside it) reaches below the cell. (Counting
  // those made their first row never free: a row that only merged cells cover shared the extra
  // with the rows below it that have cells of their own, and one of those grew at every reading
  // of a sheet.) One row, not every free row in proportion: a free row that a cell ending lower
  // raises later would have taken a share here, and the next layout of the stored heights,
  // where this cell asks for the rows it got, gave its other free rows more at every round.
  // Without a free row the rows share it in proportion to their heights.
  std::vector<Integer> targets;
  for (Integer r = last; r >= row && targets.empty(); --r)
    if (!Rows->GetRow(r)->HasCellEndingWithin(r, row, last - row + 1, true)) targets.push_back(r);
  if (targets.empty())
    for (Integer r = row; r <= last; ++r) targets.push_back(r);
  Integer den = 0;
  for (Integer r : targets) den += st.RowHeights[size_t(r)];
  if (den <= 0) {
    // Rows without height share nothing in proportion: the last one takes it all.
    st.RowHeights[size_t(targets.back())] += extra;
    return;
  }
  for (Integer r : targets) {
    const Integer old = st.RowHeights[size_t(r)];
    const Integer add = den > 0 ? MulDiv(old, extra, den) : extra;
    st.RowHeights[size_t(r)] += add;
    extra -= add;
    den -= old;
  }
}

void TInForm::PlaceColumns(TInFormFormatDoing& st, bool, TCanvas& canvas) {
  const Integer C = ColCount(), R = RowCount();
  const Integer pad = cellPadding_;
  const Integer totalGaps = ScaleX(C * (2 * (pad + CellBorderWidth) + CellHSpacing));
  Integer gaps = totalGaps;
  Integer x = ScaleX(BorderWidth + BorderHSpacing + CellBorderWidth);
  st.ColLefts.assign(size_t(C), 0);
  for (Integer c = 0; c < C; ++c) {
    const Integer n = C - c;
    st.ColLefts[size_t(c)] = x;
    const Integer step = gaps / n;
    gaps -= step;
    x += step + st.ColWidths[size_t(c)];
  }
  for (Integer r = 0; r < R; ++r)
    for (Integer c = 0; c < Rows->GetRow(r)->Count() && c < C; ++c) {
      TInFormCell* cell = GetCell(r, c);
      if (!cell) continue;
      const Integer k = std::min(cell->ColSpan, C - c);
      Integer width = ScaleX(2 * pad) + MulDiv(totalGaps, k - 1, C);
      for (Integer j = c; j < c + k; ++j) width += st.ColWidths[size_t(j)];
      if (st.HasPrintCells()) {
        // The print documents take the content boxes; the cells keep their screen layout.
        if (TInFormPrintCell* doc = st.GetPrintCell(r, c, C)) {
          doc->Left = st.ColLefts[size_t(c)] + ScaleX(pad);
          doc->Width = width - 2 * ScaleX(pad);
          doc->LayoutAt(doc->Width, canvas);
        }
        continue;
      }
      cell->Left = st.ColLefts[size_t(c)];
      cell->Width = width;
      if (Flags & ifWidthsOnly) continue;
      // A cell edited in place is empty: its content, and so its height, is the editor's.
      if (InPlaceEditor && InPlaceEditor->GetCell() == cell) {
        cell->DocHeight = InPlaceEditor->GetContentHeight();
        continue;
      }
      cell->State |= kxcsLaidOutByTable;
      // The pass takes the minimum width this table measured for the cell a moment ago.
      if (minWidths_ && !minWidths_->Scale && r < R && size_t(r) * size_t(C) + size_t(c) < minWidths_->Measured.size())
        cell->KnownMinWidth = minWidths_->Measured[size_t(r) * size_t(C) + size_t(c)];
      try {
        cell->Format(false, true, 0, 0, false, &canvas, 0, true);
      } catch (...) {
        cell->State &= ~Cardinal(kxcsLaidOutByTable);
        cell->KnownMinWidth = TkxCusRichValue::kNoKnownMinWidth;
        throw;
      }
      cell->State &= ~Cardinal(kxcsLaidOutByTable);
      cell->KnownMinWidth = TkxCusRichValue::kNoKnownMinWidth;
    }
}

TRect TInForm::CellBoxIn(const TInFormFormatDoing& st, Integer row, Integer col) const {
  TInFormCell* cell = GetCell(row, col);
  const Integer C = ColCount(), R = RowCount();
  if (!cell || row >= Integer(st.RowTops.size()) || col >= Integer(st.ColLefts.size())) return {};
  const Integer pad = cellPadding_;
  const Integer kc = std::min(cell->ColSpan, C - col), kr = std::min(cell->RowSpan, R - row);
  Integer width = ScaleX(2 * pad) +
                  MulDiv(ScaleX(C * (2 * (pad + CellBorderWidth) + CellHSpacing)), kc - 1, C);
  for (Integer j = col; j < col + kc; ++j) width += st.ColWidths[size_t(j)];
  Integer height = ScaleY(2 * pad) +
                   MulDiv(ScaleY(R * (2 * (pad + CellBorderWidth) + CellVSpacing)), kr - 1, R);
  for (Integer j = row; j < row + kr; ++j) height += st.RowHeights[size_t(j)];
  const Integer left = st.ColLefts[size_t(col)], top = st.RowTops[size_t(row)];
  return TRect{left, top, left + width, top + height};
}

void TInForm::PlaceRows(TInFormFormatDoing& st) {
  const Integer R = RowCount(), C = ColCount();
  const Integer pad = cellPadding_;
  const Integer totalGaps = ScaleY(R * (2 * (pad + CellBorderWidth) + CellVSpacing));
  Integer gaps = totalGaps;
  Integer y = ScaleY(BorderWidth + BorderVSpacing + CellBorderWidth);
  st.RowTops.assign(size_t(R), 0);
  for (Integer r = 0; r < R; ++r) {
    const Integer n = R - r;
    st.RowTops[size_t(r)] = y;
    TInFormRows* row = Rows->GetRow(r);
    for (Integer c = 0; c < row->Count(); ++c) {
      TInFormCell* cell = row->GetCell(c);
      if (!cell) continue;
      const Integer k = std::min(cell->RowSpan, R - r);
      Integer height = ScaleY(2 * pad) + MulDiv(totalGaps, k - 1, R);
      for (Integer j = r; j < r + k; ++j) height += st.RowHeights[size_t(j)];
      if (st.HasPrintCells()) {
        if (TInFormPrintCell* doc = st.GetPrintCell(r, c, C)) {
          doc->Top = y + ScaleY(pad);
          doc->Height = height - 2 * ScaleY(pad);
        }
        continue;
      }
      cell->Top = y;
      cell->Height = height;
    }
    const Integer step = gaps / n;
    gaps -= step;
    y += st.RowHeights[size_t(r)] + step;
  }
}

}  // namespace kx
