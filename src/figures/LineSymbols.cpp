/*
 * Paints polylines as map symbols by walking the straight chord of each edge and repeating a
 * pattern along it. The telecom and power lines share one circle painter and differ in minimum gap
 * and chevron count, while the railway line builds filled blocks. The chain itself comes from the
 * polyline base; each kind appends its own values to the base record, so reading and writing must
 * keep the same order.
 */
#include "figures/LineSymbols.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/LinePaint.h"
#include "figures/forms/LineSymbolForms.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomDxLine, TCustomMltLine)
KX_DRAW_CLASS_INFO(TCustomDLine, TCustomMltLine)
KX_DRAW_CLASS_INFO(TCustomTrailLine, TCustomMltLine)
KX_DRAW_CLASS_INFO(TDxLine, TCustomDxLine)
KX_DRAW_CLASS_INFO(TDLine, TCustomDLine)
KX_DRAW_CLASS_INFO(TTrailLine, TCustomTrailLine)

namespace {

// More steps than this along one edge are not painted (a gap far below a pixel).
constexpr double kMaxSteps = 1e6;

}  // namespace

// ---- TLineSymbol ----

void TLineSymbol::GetBounds(TRect& r) {
  TCustomMltLine::GetBounds(r);
  if (!Segments.empty()) NormalizeRect(r, BoundsMargin());
}

bool TLineSymbol::HitTest(const TFloatPoint& p, double) { return NearEdges(p, 4 / GetChainScale()); }

void TLineSymbol::AddVertex(const TFloatPoint& p, double a, double b) {
  // Tested before the base call appends the vertex, since the count is no longer zero afterwards;
  // further vertices do not reset values changed in between.
  if (VertexCount() == 0) SetDefaults();
  TCustomMltLine::AddVertex(p, a, b);
}

void TLineSymbol::PaintCircleSymbols(TCanvas* c, double minimumGap, Integer chevrons) {
  if (Segments.empty()) return;
  // The raised value stays in the figure, so a later WriteData stores it.
  if (Gap < minimumGap) Gap = minimumGap;
  const double r = 3 / GetChainScale(), g = Gap / GetChainScale();
  for (const TOutlineSegment& e : Segments) {
    const TFloatPoint a = e.StartPoint, b = e.EndPoint;
    const double theta = LineAngle(a, b), steps = std::trunc(VectorLength(PointDelta(a, b)) / g);
    // Negated so that a NaN count skips the edge too; the limit also keeps the conversion to
    // Integer below in range.
    if (!(steps <= kMaxSteps)) continue;
    auto at = [&](double t) { return Along(a, t, theta); };
    auto chevron = [&](const TFloatPoint& tip, double spread) {
      DrawSegment(tip, Along(tip, r, theta + spread), c);
      DrawSegment(tip, Along(tip, r, theta - spread), c);
    };
    TFloatPoint from = a;
    const Integer n = Integer(steps);
    for (Integer i = 0; i < n; ++i) {
      // With g 30 and r 3, an edge of 100 has three intervals and circles centred at 15, 45 and
      // 75. Two chevrons before the first circle have their tips at 3 and 6, and the line stops at
      // 12 and resumes at 18.
      const double m = i * g + g / 2;
      for (Integer k = 0; k < chevrons; ++k) chevron(at(m - (4 - k) * r), kPi / 4);
      DrawSegment(from, at(m - r), c);
      DrawPointMark(at(m), c, r);
      for (Integer k = 0; k < chevrons; ++k) chevron(at(m + (4 - k) * r), 3 * kPi / 4);
      from = at(i * g + g);
      DrawSegment(from, at(m + r), c);
    }
    // The rest too short for a whole interval, 90 to 100 in that example; without a whole interval
    // this is the entire edge.
    DrawSegment(at(n * g), b, c);
  }
}

// ---- the telecom line ----

TCustomDxLine::TCustomDxLine(TMyPersistent* owner) : TLineSymbol(owner) { KindName = Utf8ToAnsi("电讯线"); }

void TCustomDxLine::ReadData(TReader& reader) {
  TCustomMltLine::ReadData(reader);
  Gap = reader.ReadFloat();
}

void TCustomDxLine::WriteData(TWriter& writer) {
  TCustomMltLine::WriteData(writer);
  writer.WriteFloat(Gap);
}

void TCustomDxLine::ShowProperties(TDocView* view) { ShowDxLineProperties(this, view); }

void TCustomDxLine::Paint(TDrawContext ctx) { PaintCircleSymbols(ctx.Canvas, 15.0, 0); }

void TCustomDxLine::AssignTo(TPersistent* dest) const {
  // Copied before the base call, because that call sets the vertices and runs Changed on the
  // target.
  if (auto* d = dynamic_cast<TCustomDxLine*>(dest)) d->Gap = Gap;
  TCustomMltLine::AssignTo(dest);
}

// ---- the power line ----

TCustomDLine::TCustomDLine(TMyPersistent* owner) : TLineSymbol(owner) { KindName = Utf8ToAnsi("电线"); }

void TCustomDLine::ReadData(TReader& reader) {
  TCustomMltLine::ReadData(reader);
  Gap = reader.ReadFloat();
  VoltageType = reader.ReadInteger();
}

void TCustomDLine::WriteData(TWriter& writer) {
  TCustomMltLine::WriteData(writer);
  writer.WriteFloat(Gap);
  writer.WriteInteger(VoltageType);
}

void TCustomDLine::ShowProperties(TDocView* view) { ShowDLineProperties(this, view); }

void TCustomDLine::Paint(TDrawContext ctx) { PaintCircleSymbols(ctx.Canvas, 24.0, VoltageType == 1 ? 2 : 1); }

void TCustomDLine::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TCustomDLine*>(dest)) {
    d->Gap = Gap;
    d->VoltageType = VoltageType;
  }
  TCustomMltLine::AssignTo(dest);
}

// ---- the railway line ----

TCustomTrailLine::TCustomTrailLine(TMyPersistent* owner) : TLineSymbol(owner) {
  KindName = Utf8ToAnsi("铁路线");
  Brush.SetStyle(bsSolid);
}

void TCustomTrailLine::SetDefaults() {
  // Paint multiplies by the figure's scale and the chain scale magnifies the result, so dividing
  // by both gives a new line blocks 30 world units long: with chain scale 2 and scale 1, Gap is
  // 15.
  const double k = GetChainScale() * GetScale();
  Gap = 30 / k;
  Width = 5 / k;
}

Integer TCustomTrailLine::BoundsMargin() { return RoundedLength(GetChainScale() * GetScale() * Width); }

void TCustomTrailLine::ReadData(TReader& reader) {
  TCustomMltLine::ReadData(reader);
  Gap = reader.ReadFloat();
  Width = reader.ReadFloat();
}

void TCustomTrailLine::WriteData(TWriter& writer) {
  TCustomMltLine::WriteData(writer);
  writer.WriteFloat(Gap);
  writer.WriteFloat(Width);
}

void TCustomTrailLine::ShowProperties(TDocView* view) { ShowTrailLineProperties(this, view); }

void TCustomTrailLine::Paint(TDrawContext ctx) {
  // A block length of 0 or below has no blocks to count: nothing is painted.
  const double p = GetScale() * Gap, q = GetScale() * Width / 2;
  if (Segments.empty() || !(p > 0)) return;
  TCanvas* c = ctx.Canvas;
  // Declared outside the edge loop, so the colours keep alternating across vertices although the
  // block lengths restart.
  bool white = true;
  auto block = [&](const TFloatPoint& s, const TFloatPoint& n, double theta) {
    std::vector<TPoint> pts;
    // The corners lean forward at both ends of the block, so the far side of one full block is the
    // near side of the next.
    for (const TFloatPoint& f : {s, Along(s, q, theta + kPi / 4), Along(n, q, theta + kPi / 4), n,
                                 Along(n, q, theta - kPi / 4), Along(s, q, theta - kPi / 4)}) {
      TPoint px;
      if (!LocalToPixel(f, px)) return;
      pts.push_back(px);
    }
    c->Brush()->SetColor(white ? TColor(0xFFFFFF) : TColor(0));
    c->Polygon(pts);
    white = !white;
  };
  for (const TOutlineSegment& e : Segments) {
    const TFloatPoint a = e.StartPoint, b = e.EndPoint;
    const double theta = LineAngle(a, b), d = VectorLength(PointDelta(a, b)), steps = std::trunc(d / p);
    if (!(steps <= kMaxSteps)) continue;
    TFloatPoint s = a;
    for (Integer i = 1; i <= Integer(steps); ++i) {
      // Measured from the start of the edge, so rounding errors do not add up from block to block.
      const TFloatPoint n = Along(a, i * p, theta);
      block(s, n, theta);
      s = n;
    }
    // An edge of 100 with p 30 gets three full blocks and this one of 10; an exact multiple gets
    // no extra block.
    if (d - steps * p > 0) block(s, b, theta);
  }
}

void TCustomTrailLine::AssignTo(TPersistent* dest) const {
  if (auto* d = dynamic_cast<TCustomTrailLine*>(dest)) {
    d->Gap = Gap;
    d->Width = Width;
  }
  TCustomMltLine::AssignTo(dest);
}

TDocItem* TDxLine::Clone() { return CloneFigure(this); }
TDocItem* TDLine::Clone() { return CloneFigure(this); }
TDocItem* TTrailLine::Clone() { return CloneFigure(this); }

}  // namespace kx
