/*
 * Draws and edits a tower crane symbol whose points are all derived from one centre, a few
 * unscaled lengths and four angles. The helpers turn these into local points with the scale
 * applied, and painting, bounds, handles and snapping share those points, so a change to a helper
 * moves them all together. Recalculate must run after a change of centre, scale, radius or arc
 * angles, because Paint takes the arc from the segment it stores. Dragging a handle solves the
 * same formulas backwards for the stored values.
 */
#include "figures/Tadiao.h"

#include <cmath>

#include "figures/LinePaint.h"
#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/forms/TadiaoForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomTadiao, TCustomFigure)
KX_DRAW_CLASS_INFO(TmyTadiao, TCustomTadiao)

namespace {

TFloatPoint Dir(double degrees) { return {std::cos(degrees * kRadPerDeg), std::sin(degrees * kRadPerDeg)}; }
TFloatPoint Add(const TFloatPoint& a, const TFloatPoint& b) { return {a.X + b.X, a.Y + b.Y}; }
TFloatPoint Mix(const TFloatPoint& a, const TFloatPoint& b, double t) {
  return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}
// The direction from A to B in degrees (0 to 360).
double Degrees(const TFloatPoint& a, const TFloatPoint& b) { return LineAngle(a, b) / kRadPerDeg; }

}  // namespace

namespace {

// The same direction with whole turns taken off, in [-0.5, 359.5) so that it rounds to 0 .. 359:
// mirroring and placement leave angles such as -90 or 430.
double WithinOneTurn(double degrees) {
  // fmod keeps the sign, so -90 stays -90 and needs the added turn to become 270. An angle such as
  // 359.7 would round to 360 and land in a fifth quadrant; it becomes -0.3 instead, which rounds
  // to 0.
  double a = std::fmod(degrees, 360.0);
  if (a < 0) a += 360;
  if (Round(a) >= 360) a -= 360;
  return a;
}

}  // namespace

std::vector<Integer> ArcAxisDirections(double start, double end) {
  // A non-finite angle has no quadrant, and the loop below ends only when it meets an end quadrant
  // from 0 to 3.
  if (!std::isfinite(start) || !std::isfinite(end)) return {};
  start = WithinOneTurn(start);
  end = WithinOneTurn(end);
  const Int64 qs = Round(start) / 90, qe = Round(end) / 90;
  std::vector<Integer> axes;
  // With both angles in one quadrant the arc either stays inside it or goes nearly all the way
  // round. From 10 to 80 it meets no axis; from 80 to 10 it meets 90, 180, 270 and 0. Equal angles
  // count as an empty arc.
  if (qs == qe) {
    if (start <= end) return {};
    return {Integer((qs + 1) % 4 * 90), Integer((qs + 2) % 4 * 90), Integer((qs + 3) % 4 * 90), Integer(qs * 90)};
  }
  // q runs on past 3 so that an arc can cross direction 0. From 340 (quadrant 3) to 20 (quadrant
  // 0), q starts at 4, gives axis 0 and stops.
  for (Int64 q = qs + 1;; ++q) {
    axes.push_back(Integer(q % 4 * 90));
    if (q % 4 == qe) break;
  }
  return axes;
}

TCustomTadiao::TCustomTadiao(TMyPersistent* owner) : TCustomFigure(owner) {
  KindName = Utf8ToAnsi("塔吊");
  Brush.SetColor(clBlack);
}

void TCustomTadiao::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

TFloatPoint TCustomTadiao::CirclePoint(double degrees) const {
  const TFloatPoint d = Dir(degrees);
  const double r = GetScale() * WorkRadius;
  return {Centre.X + r * d.X, Centre.Y + r * d.Y};
}

// The corners are laid out with the jib along +x, so the weight lies at negative x, and are then
// turned by JibAngle. With the default sizes, scale 1 and the centre at the origin, the near edge
// is at x = -43.75, the far edge at -56.25, and corner 1 is (-43.75, 12.5).
TFloatPoint TCustomTadiao::Counterweight(Integer k) const {
  const double s = GetScale();
  const double nearX = -s * (CounterweightDistance - CounterweightLength / 2);
  const double farX = -s * (CounterweightDistance + CounterweightLength / 2), half = s * CounterweightWidth / 2;
  const TFloatPoint local[4] = {{nearX, half}, {nearX, -half}, {farX, -half}, {farX, half}};
  // The mask maps corners 1 to 4 onto 0 to 3 and keeps any other k inside the array.
  return Add(Centre, RotateVector(local[(k - 1) & 3], JibAngle * kRadPerDeg));
}

TFloatPoint TCustomTadiao::CounterweightMiddle() const {
  return Add(Centre, RotateVector({-GetScale() * CounterweightDistance, 0}, JibAngle * kRadPerDeg));
}

TFloatPoint TCustomTadiao::TowerCorner(double sx, double sy) const {
  const double s = GetScale();
  return {Centre.X + sx * s * TowerWidth / 2, Centre.Y + sy * s * TowerHeight / 2};
}

void TCustomTadiao::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  ReadFontGroup(reader, CaptionFont);
  ReadWholeText(reader, Caption, CaptionW);
  AutoCaption = reader.ReadBoolean();
  CaptionPlace = reader.ReadInteger();
  CaptionPosition = reader.ReadFloat();
  // The order of this list is the record's order and must stay the same as the list in WriteData;
  // swapping two entries would still read, but into the wrong fields.
  for (double* v : {&Centre.X, &Centre.Y, &CounterweightWidth, &CounterweightLength, &TowerWidth, &TowerHeight,
                    &WorkRadius, &CounterweightDistance, &ArcStartAngle, &ArcEndAngle, &ArrowAngle, &JibAngle})
    *v = reader.ReadFloat();
  FixedRadius = reader.ReadBoolean();
}

void TCustomTadiao::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  WriteFontGroup(writer, CaptionFont);
  WriteWholeText(writer, Caption, CaptionW);
  writer.WriteBoolean(AutoCaption);
  writer.WriteInteger(CaptionPlace);
  writer.WriteFloat(CaptionPosition);
  for (double v : {Centre.X, Centre.Y, CounterweightWidth, CounterweightLength, TowerWidth, TowerHeight, WorkRadius,
                   CounterweightDistance, ArcStartAngle, ArcEndAngle, ArrowAngle, JibAngle})
    writer.WriteFloat(v);
  writer.WriteBoolean(FixedRadius);
}

// Rebuilds the single arc segment from the current centre, scaled radius and angles before the
// base class does its own recalculation.
void TCustomTadiao::Recalculate() {
  TOutlineSegment arc;
  arc.Kind = 1;
  arc.StartPoint = CirclePoint(ArcStartAngle);
  arc.EndPoint = CirclePoint(ArcEndAngle);
  arc.Centre = Centre;
  arc.Radius = GetScale() * WorkRadius;
  arc.Direction = 1;
  UpdateArcSegmentAngles(arc);
  ArcSegments = {arc};
  TCustomFigure::Recalculate();
}

void TCustomTadiao::GetBounds(TRect& r) {
  TFloatPoint lo = TowerCorner(-1, -1), hi = TowerCorner(1, 1);
  auto extend = [&](const TFloatPoint& p) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
  };
  // An arc reaches furthest at its ends or where it crosses an axis direction. The default arc
  // from 340 to 20 has its ends at x of about 94 for radius 100, and only the point at direction 0
  // gives the full 100.
  for (Integer axis : ArcAxisDirections(ArcStartAngle, ArcEndAngle)) extend(CirclePoint(axis));
  for (double a : {ArrowAngle, JibAngle, ArcStartAngle, ArcEndAngle}) extend(CirclePoint(a));
  for (Integer k = 1; k <= 4; ++k) extend(Counterweight(k));
  TFloatPoint a, b;
  LocalToWorld(lo.X, lo.Y, a);
  LocalToWorld(hi.X, hi.Y, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
}

void TCustomTadiao::GetHandle(Integer index, TPoint& p) {
  TFloatPoint q;
  switch (index) {
    case 1: q = TowerCorner(1, 1); break;
    case 2: q = ArrowTip(); break;
    case 3: q = JibTip(); break;
    case 4: q = Counterweight(1); break;
    case 5: q = CounterweightMiddle(); break;
    case 6: q = CirclePoint(ArcStartAngle); break;
    case 7: q = CirclePoint(ArcEndAngle); break;
    // An unknown index leaves p as the caller set it.
    default: return;
  }
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomTadiao::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint qi;
  WorldPointToLocal(p, qi);
  const TFloatPoint q = PointToFloat(qi);
  const double s = GetScale();
  // The cursor's offset from the centre, turned back into the jib's own axes: x along the jib, y
  // across it. It uses the jib angle from before this drag step.
  const TFloatPoint v = RotateVector(PointDelta(Centre, q), -JibAngle * kRadPerDeg);
  Invalidate();
  switch (index) {
    // The box is symmetric about the centre, so the offset is doubled: a corner dragged 30 away at
    // scale 1 makes the box 60 wide.
    case 1:
      TowerWidth = 2 * std::fabs(q.X - Centre.X) / s;
      TowerHeight = 2 * std::fabs(q.Y - Centre.Y) / s;
      break;
    case 2: ArrowAngle = Degrees(Centre, q); break;
    case 3:
      JibAngle = Degrees(Centre, q);
      // A fixed radius lets this handle turn the jib without changing its length.
      if (!FixedRadius) WorkRadius = VectorLength(PointDelta(Centre, q)) / s;
      break;
    case 4: {
      // Solves the near edge x = -s (distance - length / 2) for the length. With distance 50,
      // scale 1 and the corner at x = -40, it gives 2 (-40 + 50) = 20. The test below ignores a
      // drag to the front of the centre or one that would leave no length.
      const double h = 2 * (v.X / s + CounterweightDistance);
      if (v.X < 0 && h > 0) {
        CounterweightWidth = 2 * v.Y / s;
        CounterweightLength = h;
      }
      break;
    }
    // Only the part of the drag along the jib counts; moving sideways changes nothing.
    case 5: CounterweightDistance = std::fabs(v.X) / s; break;
    case 6: ArcStartAngle = Degrees(Centre, q); break;
    case 7: ArcEndAngle = Degrees(Centre, q); break;
    default: break;
  }
  Changed();
}

void TCustomTadiao::ShowProperties(TDocView* view) { ShowTadiaoProperties(this, view); }

void TCustomTadiao::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, Centre.X + WorldLengthToLocal(dx), Centre.Y + WorldLengthToLocal(dy));
}

void TCustomTadiao::MoveTo(TDocView*, double x, double y) {
  ChangeGeometry(*this, [&] { Centre = {x, y}; });
}

void TCustomTadiao::PaintArrow(TCanvas* c) {
  const double r = GetScale() * WorkRadius;
  const TFloatPoint p = ArrowTip();
  // An automatic caption is rewritten at each paint, so it follows the radius, and any text stored
  // in Caption is replaced. Without a document the radius is shown unconverted.
  if (AutoCaption) Caption = Format("%1.3f", {Document ? ToDisplayLength(r) : r});
  MakeFontHeightPositive(CaptionFont);
  // The font scope must exist before the text is measured below, since the extent depends on the
  // selected font. The height was made positive just before for the same reason.
  TFigureFontScope font(c, CaptionFont, GetChainScale() * GetScale() * CaptionFont.Height, ArrowAngle + GetChainAngle(),
                        TPrinterTextTurn::ReversedUnlessKept);
  const double w =
      WorldLengthToLocal(WithDrawText(Caption, CaptionW, [&](const auto& text) { return c->TextExtent(text); }).cx) / 2;
  // w is half the text's width in local units. The caption needs that much line on both sides of
  // its position: at radius 100 and position 0.5, a text wider than 100 is left out and the plain
  // line drawn.
  if (Caption.empty() || r * (1 - CaptionPosition) < w || r * CaptionPosition < w) {
    DrawSegment(Centre, p, c);
    return;
  }
  // A caption place that the form never sets (0 to 2 only) writes the caption without a line.
  WithDrawText(Caption, CaptionW, [&](const auto& text) {
    PaintTextOnLine(*this, c, Centre, p, text, CaptionPosition, CaptionPlace, false);
  });
}

void TCustomTadiao::Paint(TDrawContext ctx) {
  TCanvas* c = ctx.Canvas;
  PaintArrow(c);
  const TFloatPoint p = ArrowTip();
  // Dividing by the chain scale, which the conversion to pixels applies again, keeps the
  // arrowhead's sides 10 units long at any chain scale.
  const double a = 10 / GetChainScale();
  const TFloatPoint d1 = Dir(ArrowAngle - 7), d2 = Dir(ArrowAngle + 7);
  std::vector<TPoint> head(4);
  if (LocalToPixel(p, head[0]) && LocalToPixel({p.X - a * d1.X, p.Y - a * d1.Y}, head[1]) &&
      LocalToPixel({p.X - a * d2.X, p.Y - a * d2.Y}, head[2])) {
    head[3] = head[0];
    c->Polygon(head);
  }
  // The tower box is axis-parallel on the page.
  TFloatPoint wlo, whi;
  const TFloatPoint lo = TowerCorner(-1, -1), hi = TowerCorner(1, 1);
  LocalToWorld(lo.X, lo.Y, wlo);
  LocalToWorld(hi.X, hi.Y, whi);
  // Clamping comes before rounding so that a far-off corner still fits an Integer device
  // coordinate.
  TRect box = Rect(Integer(Round(std::clamp(wlo.X, -kMaxDeviceCoordinate, kMaxDeviceCoordinate))),
                   Integer(Round(std::clamp(wlo.Y, -kMaxDeviceCoordinate, kMaxDeviceCoordinate))),
                   Integer(Round(std::clamp(whi.X, -kMaxDeviceCoordinate, kMaxDeviceCoordinate))),
                   Integer(Round(std::clamp(whi.Y, -kMaxDeviceCoordinate, kMaxDeviceCoordinate))));
  NormalizeRect(box, 0);
  StrokePixels(c, Pen.GetStyle(), {Point(box.Left, box.Top), Point(box.Left, box.Bottom), Point(box.Right, box.Bottom),
                   Point(box.Right, box.Top), Point(box.Left, box.Top)});
  DrawSegment(hi, lo, c);
  DrawSegment(TowerCorner(-1, 1), TowerCorner(1, -1), c);
  const TFloatPoint j = JibTip(), k1 = Counterweight(1), k2 = Counterweight(2);
  // The two jib lines leave the tip for the points at one third and two thirds of the
  // counterweight's near edge, forming a narrow wedge.
  DrawSegment(j, Mix(k1, k2, 1.0 / 3), c);
  DrawSegment(j, Mix(k1, k2, 2.0 / 3), c);
  StrokeLocal({k1, k2, Counterweight(3), Counterweight(4), k1}, c);
  StrokeLocal(FlattenSegments(ArcSegments), c);
}

bool TCustomTadiao::HitTest(const TFloatPoint& p, double) {
  TRect r;
  GetBounds(r);
  TPoint q;
  if (!CheckedWorldPoint(p, q)) return false;
  // The whole bounding rectangle is sensitive, including the empty space between the parts; its
  // left and top edges count, its right and bottom edges do not.
  return q.X >= r.Left && q.X < r.Right && q.Y >= r.Top && q.Y < r.Bottom;
}

// Takes over the set's scale, turn and shift, in that order. With scale 2, angle 90 and origin
// (10, 0), a centre at (3, 0) goes to (6, 0), (0, 6) and then (10, 6). The lengths stay as stored
// because Scale absorbs the factor, and the tower box has no angle to turn.
void TCustomTadiao::ApplyPlacement(TCustomFigureSet* set) {
  const double k = set->GetScale();
  const TFloatPoint r = RotateVector({k * Centre.X, k * Centre.Y}, set->Angle * kRadPerDeg);
  Centre = {r.X + set->Origin.X, r.Y + set->Origin.Y};
  Scale = k * Scale;
  for (double* a : {&ArcStartAngle, &ArcEndAngle, &ArrowAngle, &JibAngle}) *a += set->Angle;
}

void TCustomTadiao::Mirror(const TFloatLine& axis, double a2) {
  Centre = MirrorPoint(Centre, axis);
  const double start = ArcStartAngle;
  // A reflection maps angle a to a2 - a and reverses the sense of rotation, so start and end
  // change places to keep the arc counter-clockwise. With a2 = 180, the arc 340 to 20 becomes 160
  // to -160, still 40 degrees.
  ArcStartAngle = a2 - ArcEndAngle;
  ArcEndAngle = a2 - start;
  ArrowAngle = a2 - ArrowAngle;
  JibAngle = a2 - JibAngle;
}

// Tries points, then midpoints, then nearest points, as the flags allow, and the first candidate
// in range wins; an exact corner therefore goes before the edge it lies on.
bool TCustomTadiao::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  TFloatPoint a, b;
  const TFloatPoint lo = TowerCorner(-1, -1), hi = TowerCorner(1, 1);
  LocalToWorld(lo.X, lo.Y, a);
  LocalToWorld(hi.X, hi.Y, b);
  auto world = [&](const TFloatPoint& w, Byte k) {
    if (!InSnapRange(p, w)) return false;
    snapPt = w;
    kind = k;
    return true;
  };
  auto local = [&](const TFloatPoint& l, Byte k) {
    TFloatPoint w;
    LocalToWorld(l.X, l.Y, w);
    return world(w, k);
  };
  const TFloatPoint k1 = Counterweight(1), k2 = Counterweight(2), k3 = Counterweight(3), k4 = Counterweight(4);
  if (flags & 2) {
    for (const TFloatPoint& w : {a, b, TFloatPoint{a.X, b.Y}, TFloatPoint{b.X, a.Y}})
      if (world(w, 1)) return true;
    for (const TFloatPoint& l : {ArrowTip(), k1, k2, k3, k4, CounterweightMiddle(), Mix(k1, k2, 1.0 / 3),
                                 Mix(k1, k2, 2.0 / 3), CirclePoint(ArcStartAngle), CirclePoint(ArcEndAngle)})
      if (local(l, 1)) return true;
  }
  if (flags & 4) {
    const double mx = double(Round((a.X + b.X) / 2)), my = double(Round((a.Y + b.Y) / 2));
    for (const TFloatPoint& w : {TFloatPoint{mx, a.Y}, TFloatPoint{mx, b.Y}, TFloatPoint{a.X, my}, TFloatPoint{b.X, my}})
      if (world(w, 2)) return true;
    const double r = GetScale() * WorkRadius;
    const TFloatPoint d = Dir(ArrowAngle);
    // The plain mean is on the wrong side when the arc crosses direction 0: 340 and 20 average
    // 180, and the extra half turn gives 360, the arc's true middle.
    const double middle = (ArcStartAngle + ArcEndAngle) / 2 + (ArcStartAngle > ArcEndAngle ? 180 : 0);
    // The fractions 1/6, 1/2 and 5/6 are the middles of the three pieces into which the jib lines
    // cut the near edge.
    for (const TFloatPoint& l : {TFloatPoint{Centre.X + r / 2 * d.X, Centre.Y + r / 2 * d.Y}, Mix(k1, k2, 1.0 / 6),
                                 Mix(k1, k2, 0.5), Mix(k1, k2, 5.0 / 6), Mix(k2, k3, 0.5), Mix(k3, k4, 0.5),
                                 Mix(k4, k1, 0.5), CirclePoint(middle)})
      if (local(l, 2)) return true;
  }
  if (flags & 0x20) {
    const TFloatPoint lt = TowerCorner(-1, 1), rb = TowerCorner(1, -1);
    const TFloatPoint sides[4][2] = {{lo, lt}, {rb, hi}, {lo, rb}, {lt, hi}};
    for (const auto& side : sides)
      if (SnapToSegment(p, side[0], side[1], snapPt)) return kind = 5, true;
    if (SnapToSegment(p, ArrowTip(), Centre, snapPt)) return kind = 5, true;
    TFloatPoint cursor;
    // SnapToArc gets the cursor in local units, matching the centre and radius passed with it.
    WorldToLocal(p.X, p.Y, cursor);
    if (SnapToArc(cursor, Centre, GetScale() * WorkRadius, ArcStartAngle * kRadPerDeg, ArcEndAngle * kRadPerDeg,
                  snapPt))
      return kind = 5, true;
  }
  return false;
}

// Copies the stored values and leaves out ArcSegments, which Recalculate derives from them. A new
// stored field must be added here as well as in ReadData and WriteData.
void TCustomTadiao::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomTadiao*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->CaptionFont.Assign(&CaptionFont);
    d->Caption = Caption;
    d->CaptionW = CaptionW;
    d->AutoCaption = AutoCaption;
    d->CaptionPlace = CaptionPlace;
    d->CaptionPosition = CaptionPosition;
    d->Centre = Centre;
    d->CounterweightWidth = CounterweightWidth;
    d->CounterweightLength = CounterweightLength;
    d->TowerWidth = TowerWidth;
    d->TowerHeight = TowerHeight;
    d->WorkRadius = WorkRadius;
    d->CounterweightDistance = CounterweightDistance;
    d->ArcStartAngle = ArcStartAngle;
    d->ArcEndAngle = ArcEndAngle;
    d->ArrowAngle = ArrowAngle;
    d->JibAngle = JibAngle;
    d->FixedRadius = FixedRadius;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TmyTadiao::Clone() { return CloneFigure(this); }

}  // namespace kx
