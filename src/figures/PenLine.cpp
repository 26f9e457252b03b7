/*
 * Grows a freehand curve from dragged positions and draws it as a polyline with optional ticks.
 * World positions pass through a distance filter in AddPoint or MoveHandle and are stored as local
 * points, which painting, hit testing, snapping and the stored record then work from.
 * ForEachStroke alone turns the points and tick settings into line pieces, and Paint hands these
 * on to the canvas. Edits that add points call Invalidate before the list changes and Changed
 * after it.
 */
#include "figures/PenLine.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/CurveForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomPenLine, TCustomFigure)
KX_DRAW_CLASS_INFO(TFreeLine, TCustomPenLine)

TCustomPenLine::TCustomPenLine(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("自由曲线"); }

// Takes the list as it is, without the distance filter of AddPoint, so close or repeated points
// stay in.
void TCustomPenLine::SetPoints(const std::vector<TFloatPoint>& points) {
  Points = points;
  Changed();
}

void TCustomPenLine::AddPoint(const TPoint& p) {
  Invalidate();
  if (Points.empty()) {
    // Dividing by the chain scale stores 10 world units as a local length: at a chain scale of 2
    // the fields become 5.
    HatchLength1 = HatchLength2 = HatchSpacing = 10 / GetChainScale();
  } else {
    TFloatPoint last;
    LocalToWorld(Points.back().X, Points.back().Y, last);
    // Measured in world units, so the filter does not depend on the figure's scale. From a last
    // point at (0, 0), the position (3, 2) lies about 3.6 away and is dropped, while (4, 0) lies
    // exactly 4 away and is kept.
    if (VectorLength(PointDelta(last, PointToFloat(p))) < 4) return;
  }
  TPoint q;
  WorldPointToLocal(p, q);
  Points.push_back(PointToFloat(q));
  Changed();
}

// The result is in local units with no scale applied; an empty curve or a single point gives 0.
double TCustomPenLine::GetLength() const {
  double sum = 0;
  for (size_t i = 1; i < Points.size(); ++i) sum += VectorLength(PointDelta(Points[i - 1], Points[i]));
  return sum;
}

// Walks the curve once, sending a piece and then the ticks standing on it. The distance left over
// since the last tick passes to the next piece, so corners do not disturb the spacing. With
// spacing 10 and pieces of 14 and 9, the first tick stands at 10 and leaves 4; the second piece
// has its tick 6 from its start and leaves 3.
void TCustomPenLine::ForEachStroke(const std::function<void(const TFloatPoint&, const TFloatPoint&)>& stroke) const {
  const double s = GetScale(), spacing = s * HatchSpacing;
  double carry = 0;
  Int64 tick = 0;  // ticks drawn so far along the whole curve
  for (size_t i = 0; i + 1 < Points.size(); ++i) {
    const TFloatPoint a = Points[i], b = Points[i + 1];
    stroke(a, b);
    // Written as a negated comparison so that a NaN spacing is refused along with zero and
    // negative ones.
    if (!Hatched || !(spacing > 0)) continue;
    const double l = VectorLength(PointDelta(a, b));
    const double count = std::trunc((carry + l) / spacing);
    // Must come before the conversion to Int64, which is undefined for an infinite or NaN count.
    // The skipped piece itself is already drawn, and carry and tick stay as they were.
    if (!std::isfinite(count) || count > 1e6) continue;  // a spacing too fine to draw
    const double d = LineAngle(a, b) + HatchAngle;
    for (Int64 k = 1; k <= Int64(count); ++k) {
      // The tick lies k * spacing - carry from a, and dividing by l makes that a fraction of the
      // piece. A piece of zero length gets a count of 0, so the division is not reached.
      const TFloatPoint foot = LinePointAt(MakeLine(a, b), (k * spacing - carry) / l);
      // The counter runs on across pieces: ticks 1, 3, 5 take HatchLength1 and ticks 2, 4, 6 take
      // HatchLength2, wherever the corners fall.
      const double len = s * (++tick % 2 == 1 ? HatchLength1 : HatchLength2);
      stroke(foot, {foot.X + len * std::cos(d), foot.Y + len * std::sin(d)});
    }
    carry = carry + l - count * spacing;
  }
}

void TCustomPenLine::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  const Integer n = reader.ReadInteger();
  // Refused before the old points are cleared; a count of 0 is valid and gives an empty curve.
  if (n < 0) throw EReadError(SInvalidPropertyValue);
  Points.clear();  // grows as values are read: a count beyond the data ends in a read error
  for (Integer i = 0; i < n; ++i) {
    const double x = reader.ReadFloat();
    Points.push_back({x, reader.ReadFloat()});
  }
  Hatched = reader.ReadBoolean();
  HatchAngle = reader.ReadFloat();
  HatchLength1 = reader.ReadFloat();
  HatchLength2 = reader.ReadFloat();
  HatchSpacing = reader.ReadFloat();
}

// The order must match ReadData value for value, as the record carries no field names.
void TCustomPenLine::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteInteger(Integer(Points.size()));
  for (const TFloatPoint& p : Points) {
    writer.WriteFloat(p.X);
    writer.WriteFloat(p.Y);
  }
  writer.WriteBoolean(Hatched);
  writer.WriteFloat(HatchAngle);
  writer.WriteFloat(HatchLength1);
  writer.WriteFloat(HatchLength2);
  writer.WriteFloat(HatchSpacing);
}

void TCustomPenLine::GetBounds(TRect& r) {
  r = TRect{};
  if (Points.empty()) return;
  // Ticks can lean to either side, so the box grows by the longer one in all four directions.
  // Ticks of 6 and 10 at scale 2 with a pen 4 wide give 20 + 2 = 22.
  const double g = (Hatched ? GetScale() * std::max(HatchLength1, HatchLength2) : 0) + Pen.GetWidth() / 2.0;
  TFloatPoint lo = Points[0], hi = Points[0];
  for (const TFloatPoint& p : Points) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
  }
  TFloatPoint a, b;
  LocalToWorld(lo.X - g, lo.Y - g, a);
  LocalToWorld(hi.X + g, hi.Y + g, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  // The mapping to world units may exchange the corners, so the edges are put in order again.
  NormalizeRect(r, 0);
}

void TCustomPenLine::GetHandle(Integer index, TPoint& p) {
  if (Points.empty()) return;
  // Index 1 is the start of the curve and other values mean its end. On an empty curve P is left
  // untouched.
  const TFloatPoint& q = index == 1 ? Points.front() : Points.back();
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

// Dragging a handle lengthens the curve instead of moving its end point: the end handle appends
// through AddPoint, the start handle inserts in front.
void TCustomPenLine::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  if (index != 1) return AddPoint(p);
  // The first handle grows the curve at its start.
  Invalidate();
  if (Points.empty()) return;
  TFloatPoint first;
  LocalToWorld(Points.front().X, Points.front().Y, first);
  if (VectorLength(PointDelta(first, PointToFloat(p))) < 4) return;
  TPoint q;
  WorldPointToLocal(p, q);
  // Ticks are counted from the first point, so a new start also shifts the ticks already on the
  // curve.
  Points.insert(Points.begin(), PointToFloat(q));
  Changed();
}

void TCustomPenLine::ShowProperties(TDocView* view) { ShowPenLineProperties(this, view); }

void TCustomPenLine::MoveBy(TDocView*, double dx, double dy) {
  const double lx = WorldLengthToLocal(dx), ly = WorldLengthToLocal(dy);
  ChangeGeometry(*this, [&] {
    for (TFloatPoint& p : Points) p = {p.X + lx, p.Y + ly};
  });
}

void TCustomPenLine::Paint(TDrawContext ctx) {
  if (Points.size() < 2) return;
  ForEachStroke([&](const TFloatPoint& a, const TFloatPoint& b) { DrawSegment(a, b, ctx.Canvas); });
}

bool TCustomPenLine::HitTest(const TFloatPoint& p, double) {
  TFloatPoint q;
  WorldToLocal(p.X, p.Y, q);
  // The test covers the pieces of the curve, not its ticks. Writing i + 1 < size() keeps an empty
  // list from wrapping the unsigned count.
  for (size_t i = 0; i + 1 < Points.size(); ++i)
    if (PointNearLine(q, MakeLine(Points[i], Points[i + 1]), GetChainScale())) return true;
  return false;
}

void TCustomPenLine::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale(), phi = set->Angle * kRadPerDeg;
  for (TFloatPoint& p : Points) {
    // Scale and turn come before the shift, since both work about the local zero point. With scale
    // 2, angle 180 and origin (5, 5), the point (1, 0) becomes (2, 0), then (-2, 0), then (3, 5).
    const TFloatPoint r = RotateVector({k * p.X, k * p.Y}, phi);
    p = {r.X + set->Origin.X, r.Y + set->Origin.Y};
  }
}

void TCustomPenLine::Mirror(const TFloatLine& axis, double) {
  for (TFloatPoint& p : Points) p = MirrorPoint(p, axis);
}

// Tries the points, then the middles of the pieces, then the pieces themselves, as the flags
// allow. The first match wins, not the nearest, so a corner is preferred to the line running
// through it.
bool TCustomPenLine::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  if (flags & 2)
    for (const TFloatPoint& q : Points)
      if (SnapLocalPoint(*this, p, q, 1, snapPt, kind)) return true;
  if (flags & 4)
    for (size_t i = 0; i + 1 < Points.size(); ++i) {
      const TFloatPoint m{(Points[i].X + Points[i + 1].X) / 2, (Points[i].Y + Points[i + 1].Y) / 2};
      if (SnapLocalPoint(*this, p, m, 2, snapPt, kind)) return true;
    }
  if (flags & 0x20)
    for (size_t i = 0; i + 1 < Points.size(); ++i)
      if (SnapToSegment(p, Points[i], Points[i + 1], snapPt)) {
        kind = 5;
        return true;
      }
  return false;
}

void TCustomPenLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomPenLine*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  // SetPoints calls Changed while the tick fields still hold their old values, so the whole copy
  // runs inside one WithUpdating.
  WithUpdating(*d, [&] {
    d->SetPoints(Points);
    d->Hatched = Hatched;
    d->HatchAngle = HatchAngle;
    d->HatchLength1 = HatchLength1;
    d->HatchLength2 = HatchLength2;
    d->HatchSpacing = HatchSpacing;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TFreeLine::Clone() { return CloneFigure(this); }

}  // namespace kx
