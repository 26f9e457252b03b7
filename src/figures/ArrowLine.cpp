/*
 * Draws a dimension line: a base line from StartPoint to EndPoint, divided into consecutive
 * segments that carry a text, arrows or slashes at both ends, and cross lines at right angles.
 * Segment limits are fractions of the base line, and neighbours share one, so edits must change
 * both sides together. SetStartPoint comes first, then SetEndPoint, which sets Angle and creates
 * the first segment; the two offset setters do nothing without a segment. Points are local, Angle
 * is in degrees, and cross line lengths are stored before the figure's scale, which PaintSegment
 * multiplies back in.
 */
#include "figures/ArrowLine.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/Line.h"
#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/forms/ArrowLineForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomArrowLine, TCustomFigure)
KX_DRAW_CLASS_INFO(TArrowLine, TCustomArrowLine)

// ---- TCustomArrowLine ----

TCustomArrowLine::TCustomArrowLine(TMyPersistent* owner) : TCustomFigure(owner), ArrowAngle(kPi / 4) {
  KindName = Utf8ToAnsi("标注线");
}

TBzLineData TCustomArrowLine::InitSegment() const {
  TBzLineData s;
  // Gives cross lines of 10 world units at any scale. With chain scale 2 and figure scale 5 the
  // stored length is 1, which is drawn as 5 local or 10 world units.
  const double d = 10 / (GetChainScale() * GetScale());
  s.StartLen1 = s.StartLen2 = s.EndLen1 = s.EndLen2 = d;
  return s;
}

TFloatPoint TCustomArrowLine::SegmentStart(size_t i) const {
  return LinePointAt(MakeLine(StartPoint, EndPoint), Segments[i].StartFrac);
}

TFloatPoint TCustomArrowLine::SegmentEnd(size_t i) const {
  return LinePointAt(MakeLine(StartPoint, EndPoint), Segments[i].EndFrac);
}

void TCustomArrowLine::SetStartPoint(const TFloatPoint& p) {
  WorldToLocal(p.X, p.Y, StartPoint);
  // Turns a height given in world units into a local one, since PaintSegment multiplies it by the
  // chain scale again. Each call divides once more, so a second call on the same figure alters the
  // text size unless the chain scale is 1.
  Font.Height = Font.Height / GetChainScale();
}

void TCustomArrowLine::SetEndPoint(const TFloatPoint& p) {
  // Invalidate runs while the old points still hold, so that it refers to the area the figure is
  // about to leave.
  Invalidate();
  WorldToLocal(p.X, p.Y, EndPoint);
  Angle = LineAngle(StartPoint, EndPoint) / kRadPerDeg;
  if (Segments.empty()) Segments.push_back(InitSegment());
  Changed();
}

// Shifts the dimension line, parallel to Angle, so that it passes through c, and makes the cross
// lines reach back to p1 and p2. It relies on the Angle left by SetEndPoint.
void TCustomArrowLine::SetAlignedOffset(const TFloatPoint& p1, const TFloatPoint& p2, const TFloatPoint& c) {
  if (Segments.empty()) return;
  Invalidate();
  const double d = 10 / GetChainScale() / GetScale();
  TFloatPoint cl;
  WorldToLocal(c.X, c.Y, cl);
  const double a = Angle * kRadPerDeg;
  const TFloatLine l = MakeDirectionLine(cl, a);
  WorldToLocal(p1.X, p1.Y, StartPoint);
  // The unshifted start is kept because StartPoint is overwritten below and the distance between
  // the two is needed.
  const TFloatPoint o = StartPoint;
  WorldToLocal(p2.X, p2.Y, EndPoint);
  double t1, t2;
  TFloatPoint q;
  LineIntersection(l, MakeDirectionLine(StartPoint, a + kPi / 2), t1, q, t2);
  StartPoint = q;
  LineIntersection(l, MakeDirectionLine(EndPoint, a + kPi / 2), t1, q, t2);
  EndPoint = q;
  // One distance serves both ends, which holds when p1 to p2 runs in the direction Angle. It is
  // divided by the figure's scale because painting multiplies by it.
  const double u = VectorLength(PointDelta(o, StartPoint)) / GetScale();
  TBzLineData& s = Segments.front();
  // t2 comes from the second intersection and tells on which side of p2 the line lies. For p1
  // (0,0), p2 (100,0), c (50,30) and scales of 1 the line runs at y = 30 on the +90 degree side,
  // so the second lengths, drawn towards -90 degrees, become 30 and the first ones 10.
  if (t2 >= 0) {
    s.StartLen1 = d, s.StartLen2 = u, s.EndLen1 = d, s.EndLen2 = u;
  } else {
    s.StartLen1 = u, s.StartLen2 = d, s.EndLen1 = u, s.EndLen2 = d;
  }
  Changed();
}

// Lays the line level through c for axis 1 and upright otherwise, so it measures one coordinate
// difference. The ends get separate cross line lengths, as p1 and p2 may lie at different
// distances from the line or on opposite sides of it.
void TCustomArrowLine::SetOrthoOffset(const TFloatPoint& p1, const TFloatPoint& p2, Byte axis, const TFloatPoint& c) {
  if (Segments.empty()) return;
  const double d = 10 / GetChainScale() / GetScale(), k = GetScale();
  Invalidate();
  TFloatPoint cl;
  WorldToLocal(c.X, c.Y, cl);
  WorldToLocal(p1.X, p1.Y, StartPoint);
  WorldToLocal(p2.X, p2.Y, EndPoint);
  const double x1 = StartPoint.X, y1 = StartPoint.Y, x2 = EndPoint.X, y2 = EndPoint.Y, cx = cl.X, cy = cl.Y;
  TBzLineData& s = Segments.front();
  if (axis == 1) {
    if (x1 == x2) return;
    // The first length points to +90 degrees of the line's direction, which is +y when x1 < x2 and
    // -y when x1 > x2; that is why the comparison turns round. With p1 (0,0), p2 (80,20), cy 50
    // and scales of 1, the second lengths become 50 at the start and 30 at the end.
    if ((x1 < x2 && y1 <= cy) || (x1 > x2 && y1 >= cy))
      s.StartLen1 = d, s.StartLen2 = std::fabs(cy - y1) / k;
    else
      s.StartLen1 = std::fabs(y1 - cy) / k, s.StartLen2 = d;
    if ((x1 < x2 && cy >= y2) || (x1 > x2 && cy <= y2))
      s.EndLen1 = d, s.EndLen2 = std::fabs(cy - y2) / k;
    else
      s.EndLen1 = std::fabs(y2 - cy) / k, s.EndLen2 = d;
    StartPoint.Y = EndPoint.Y = cy;
  } else {
    if (y1 == y2) return;
    // Here the +90 degree side is +x for a line running towards -y and -x for one running towards
    // +y.
    if ((y1 > y2 && cx >= x1) || (y1 < y2 && cx <= x1))
      s.StartLen1 = d, s.StartLen2 = std::fabs(x1 - cx) / k;
    else
      s.StartLen1 = std::fabs(x1 - cx) / k, s.StartLen2 = d;
    if ((y1 > y2 && cx <= x2) || (y1 < y2 && cx >= x2))
      s.EndLen1 = std::fabs(x2 - cx) / k, s.EndLen2 = d;
    else
      s.EndLen1 = d, s.EndLen2 = std::fabs(x2 - cx) / k;
    StartPoint.X = EndPoint.X = cx;
  }
  Changed();
}

void TCustomArrowLine::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

void TCustomArrowLine::SetArrowAngle(double a) {
  // In radians, measured from the line to one side of the arrowhead, so pi/4 opens the head by 90
  // degrees.
  ArrowAngle = a;
  Changed();
}

void TCustomArrowLine::SetArrowLength(double l) {
  // A world length: PaintSegment divides it by the chain scale and leaves out the figure's scale,
  // so arrows do not grow with the figure.
  ArrowLength = l;
  Changed();
}

void TCustomArrowLine::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  ReadFontGroup(reader, Font);
  ArrowAngle = reader.ReadFloat();
  FilledArrows = reader.ReadBoolean();
  UseArrows = reader.ReadBoolean();
  ArrowLength = reader.ReadFloat();
  MarkLineWidth = reader.ReadInteger();
  StartPoint.X = reader.ReadFloat();
  StartPoint.Y = reader.ReadFloat();
  EndPoint.X = reader.ReadFloat();
  EndPoint.Y = reader.ReadFloat();
  // The count precedes the segment records; zero leaves the figure without segments, which the
  // painting and editing code accepts. Field order must match WriteData exactly.
  const Integer n = reader.ReadInteger();
  Segments.clear();
  for (Integer i = 0; i < n; ++i) {
    TBzLineData s;
    for (double* v : {&s.StartFrac, &s.EndFrac, &s.StartLen1, &s.StartLen2, &s.EndLen1, &s.EndLen2})
      *v = reader.ReadFloat();
    ReadWholeText(reader, s.Text, s.TextW);
    s.AutoText = reader.ReadBoolean();
    s.TextAlign = reader.ReadInteger();
    s.TextPos = reader.ReadFloat();
    Segments.push_back(s);
  }
}

void TCustomArrowLine::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  WriteFontGroup(writer, Font);
  writer.WriteFloat(ArrowAngle);
  writer.WriteBoolean(FilledArrows);
  writer.WriteBoolean(UseArrows);
  writer.WriteFloat(ArrowLength);
  writer.WriteInteger(MarkLineWidth);
  for (double v : {StartPoint.X, StartPoint.Y, EndPoint.X, EndPoint.Y}) writer.WriteFloat(v);
  writer.WriteInteger(Integer(Segments.size()));
  for (const TBzLineData& s : Segments) {
    for (double v : {s.StartFrac, s.EndFrac, s.StartLen1, s.StartLen2, s.EndLen1, s.EndLen2}) writer.WriteFloat(v);
    WriteWholeText(writer, s.Text, s.TextW);
    writer.WriteBoolean(s.AutoText);
    writer.WriteInteger(s.TextAlign);
    writer.WriteFloat(s.TextPos);
  }
}

void TCustomArrowLine::GetBounds(TRect& r) {
  if (Segments.empty()) {
    r = Rect(0, 0, 0, 0);
    return;
  }
  // Only the first segment draws a cross line at its start, so the start lengths of the others are
  // ignored. The longest one, converted to world units, becomes the margin around the base line.
  double m = std::max(Segments.front().StartLen1, Segments.front().StartLen2);
  for (const TBzLineData& s : Segments) m = std::max({m, s.EndLen1, s.EndLen2});
  TFloatPoint a, b;
  LocalToWorld(std::min(StartPoint.X, EndPoint.X), std::min(StartPoint.Y, EndPoint.Y), a);
  LocalToWorld(std::max(StartPoint.X, EndPoint.X), std::max(StartPoint.Y, EndPoint.Y), b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, RoundedLength(GetChainScale() * GetScale() * m) + 1);
}

void TCustomArrowLine::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > GetHandleCount()) return;
  TFloatPoint q = StartPoint, w;
  // Handle 1 is the start and handle i is the end of segment i - 2, so n segments have n + 1
  // handles. These ends are rounded to whole local units before conversion.
  if (index >= 2) q = PointToFloat(FloatToPoint(SegmentEnd(size_t(index - 2))));
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomArrowLine::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  const Integer n = Integer(Segments.size());
  if (n == 0 || index < 1 || index > n + 1) return;
  TPoint qi;
  WorldPointToLocal(p, qi);
  const TFloatPoint q = PointToFloat(qi);
  Invalidate();
  const double l = VectorLength(PointDelta(StartPoint, EndPoint));
  if (index == 1) {
    const double d = VectorLength(PointDelta(q, EndPoint));
    // The start may not come closer to the end than the first inner vertex is, or the first
    // segment would turn inside out. d > 0 also guards the division.
    if (d >= (1 - Segments.front().EndFrac) * l && d > 0) {
      StartPoint = q;
      Angle = LineAngle(StartPoint, EndPoint) / kRadPerDeg;
      // Keeps the distance of an inner vertex from EndPoint, (1 - f) * l, when the length changes.
      // With l = 100, f = 0.4 and d = 120 the result is 0.5, which is 60 from the end before and
      // after.
      auto keep = [&](double f) { return 1 - (1 - f) * l / d; };
      Segments.front().EndFrac = keep(Segments.front().EndFrac);
      for (Integer i = 1; i < n; ++i) {
        Segments[size_t(i)].StartFrac = keep(Segments[size_t(i)].StartFrac);
        if (i < n - 1) Segments[size_t(i)].EndFrac = keep(Segments[size_t(i)].EndFrac);
      }
    }
  } else if (index == n + 1) {
    const double d = VectorLength(PointDelta(StartPoint, q));
    if (d >= Segments.back().StartFrac * l && d > 0) {
      EndPoint = q;
      Angle = LineAngle(StartPoint, EndPoint) / kRadPerDeg;
      // The counterpart for a moved end: the distance from StartPoint, f * l, is kept. With l =
      // 100, f = 0.4 and d = 80 the fraction becomes 0.5, still 40 from the start.
      Segments.back().StartFrac = Segments.back().StartFrac * l / d;
      for (Integer i = 0; i < n - 1; ++i) {
        if (i > 0) Segments[size_t(i)].StartFrac = Segments[size_t(i)].StartFrac * l / d;
        Segments[size_t(i)].EndFrac = Segments[size_t(i)].EndFrac * l / d;
      }
    }
  } else {
    double t;
    TFloatPoint foot;
    PerpendicularFoot(q, MakeLine(StartPoint, EndPoint), t, foot);
    TBzLineData &before = Segments[size_t(index - 2)], &after = Segments[size_t(index - 1)];
    // An inner vertex slides along the line, strictly between its neighbours so that neither
    // segment becomes empty. Both fractions are set together because they describe one vertex.
    if (before.StartFrac < t && t < after.EndFrac) before.EndFrac = after.StartFrac = t;
  }
  Changed();
}

void TCustomArrowLine::ShowProperties(TDocView* view) { ShowArrowLineProperties(this, view); }

void TCustomArrowLine::MoveBy(TDocView*, double dx, double dy) {
  const double lx = dx / GetChainScale(), ly = dy / GetChainScale();
  ChangeGeometry(*this, [&] {
    StartPoint = {StartPoint.X + lx, StartPoint.Y + ly};
    EndPoint = {EndPoint.X + lx, EndPoint.Y + ly};
  });
}

void TCustomArrowLine::SetAngle(double a) {
  if (a == Angle) return;
  // Turns the line about its start by the difference, so its length and the segment fractions
  // remain valid.
  EndPoint = RotatePointAbout(StartPoint, EndPoint, (a - Angle) * kRadPerDeg);
  Angle = a;
  Changed();
}

void TCustomArrowLine::PaintSegment(TCanvas* c, TBzLineData& seg, bool first) {
  const TFloatPoint a = LinePointAt(MakeLine(StartPoint, EndPoint), seg.StartFrac);
  const TFloatPoint b = LinePointAt(MakeLine(StartPoint, EndPoint), seg.EndFrac);
  const double s = LineAngle(a, b), r = VectorLength(PointDelta(a, b));
  TFigureFontScope font(c, Font, GetChainScale() * GetScale() * Font.Height, s / kRadPerDeg + GetChainAngle());
  const double al = ArrowLength / GetChainScale(), aa = ArrowAngle, k = GetScale();
  // An automatic text is rewritten at each painting from the local length r, which is why seg is
  // not const. The stored text therefore follows every change of the line.
  if (seg.AutoText) seg.Text = Fixed3(ToDisplayLength(r));
  WithDrawText(seg.Text, seg.TextW, [&](const auto& text) { PaintTextOnLine(*this, c, a, b, text, seg.TextPos, seg.TextAlign); });
  {
    TOwnPenScope pen(c, Pen, MarkLineWidth);
    if (UseArrows) {
      const TFloatPoint a1 = Along(a, al, s + aa), a2 = Along(a, al, s - aa);
      // The negative length points back from b into the segment, and the swapped signs of aa put
      // b1 on the same side as a1.
      const TFloatPoint b1 = Along(b, -al, s - aa), b2 = Along(b, -al, s + aa);
      if (FilledArrows) {
        c->Brush()->SetColor(Pen.GetColor());
        auto triangle = [&](const TFloatPoint& tip, const TFloatPoint& p1, const TFloatPoint& p2) {
          std::vector<TPoint> pts(3);
          if (LocalToPixel(tip, pts[0]) && LocalToPixel(p1, pts[1]) && LocalToPixel(p2, pts[2])) c->Polygon(pts);
        };
        triangle(a, a1, a2);
        triangle(b, b1, b2);
      } else {
        for (const TFloatPoint& e : {a1, a2}) DrawSegment(a, e, c);
        for (const TFloatPoint& e : {b1, b2}) DrawSegment(b, e, c);
      }
    } else {
      // Without arrows each end gets a slash of length 2 * al, centred on the end and tilted by aa
      // against the line.
      DrawSegment(Along(a, al, s + aa), Along(a, -al, s + aa), c);
      DrawSegment(Along(b, al, s + aa), Along(b, -al, s + aa), c);
    }
  }
  // Each segment draws the cross line at its end, but only the first one at its start, so a shared
  // vertex is not drawn twice. This happens after the scope of the MarkLineWidth pen has closed.
  if (first) DrawSegment(Along(a, k * seg.StartLen1, s + kPi / 2), Along(a, k * seg.StartLen2, s - kPi / 2), c);
  DrawSegment(Along(b, k * seg.EndLen1, s + kPi / 2), Along(b, k * seg.EndLen2, s - kPi / 2), c);
}

void TCustomArrowLine::Paint(TDrawContext ctx) {
  MakeFontHeightPositive(Font);
  TCanvas* c = ctx.Canvas;
  c->Font()->SetColor(Font.Color);
  for (size_t i = 0; i < Segments.size(); ++i) PaintSegment(c, Segments[i], i == 0);
}

TFloatPoint TCustomArrowLine::ViewPointToLocal(const TPoint& p, TDocView* view) const {
  // With a view, p is in device coordinates and is converted first; without one it is taken as a
  // world point.
  TPoint world = p;
  if (view) view->DeviceToLogical(world);
  TPoint q;
  WorldPointToLocal(world, q);
  return PointToFloat(q);
}

bool TCustomArrowLine::InsertVertex(const TPoint& p, TDocView* view) {
  const TFloatPoint q = ViewPointToLocal(p, view);
  const double t = LineParamOfPoint(q, MakeLine(StartPoint, EndPoint));
  for (size_t i = 0; i < Segments.size(); ++i) {
    TBzLineData& s = Segments[i];
    // Strict on both sides, so a point at an existing vertex does not create an empty segment.
    if (!(s.StartFrac < t && t < s.EndFrac)) continue;
    if (view) view->SaveUndo(2);
    TBzLineData n = InitSegment();
    n.StartFrac = t;
    n.EndFrac = s.EndFrac;
    s.EndFrac = t;
    // The new segment takes over the old outer end and therefore its cross line lengths, while the
    // new vertex gets the default ones. Splitting 0..1 at 0.3 gives 0..0.3 and 0.3..1.
    std::swap(n.EndLen1, s.EndLen1);
    std::swap(n.EndLen2, s.EndLen2);
    // The insertion may move the elements and invalidate s, so all changes through s are made
    // before it.
    Segments.insert(Segments.begin() + std::ptrdiff_t(i) + 1, n);
    Invalidate();
    SetDocModified();
    return true;
  }
  return false;
}

bool TCustomArrowLine::DeleteVertex(const TPoint& p, TDocView* view) {
  // The last remaining segment cannot be removed.
  if (Segments.size() <= 1) return false;
  const TFloatPoint q = ViewPointToLocal(p, view);
  auto done = [&] {
    Changed();
    SetDocModified();
    return true;
  };
  for (size_t i = 0; i < Segments.size(); ++i) {
    if (!PointsClose(q, SegmentStart(i))) continue;
    if (view) view->SaveUndo(2);
    Invalidate();
    if (i > 0) {
      // The preceding segment takes over the range of the removed one: with limits 0, 0.3, 0.6, 1,
      // deleting the vertex at 0.3 leaves 0..0.6 and 0.6..1.
      Segments[i - 1].EndFrac = Segments[i].EndFrac;
    } else {
      // Must be read before StartFrac is set to 0, since SegmentStart(1) depends on that fraction.
      StartPoint = SegmentStart(1);
      Segments[1].StartFrac = 0;
    }
    Segments.erase(Segments.begin() + std::ptrdiff_t(i));
    return done();
  }
  if (!PointsClose(q, EndPoint)) return false;
  if (view) view->SaveUndo(2);
  Invalidate();
  // The start of the last segment becomes the new end, so it has to be taken before that segment
  // is dropped.
  EndPoint = SegmentStart(Segments.size() - 1);
  Segments.pop_back();
  Segments.back().EndFrac = 1;
  return done();
}

bool TCustomArrowLine::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  // Only the base line is tested; text, arrows and cross lines do not count as hits.
  return PointNearLine(l, MakeLine(StartPoint, EndPoint), GetChainScale());
}

void TCustomArrowLine::ApplyPlacement(TCustomFigureSet* set) {
  StartPoint = PlacePoint(StartPoint, set);
  EndPoint = PlacePoint(EndPoint, set);
  // Cross lines and text are multiplied by the figure's scale when drawn, so they grow with the
  // set through this factor. The fractions need no change.
  Scale = set->GetScale() * Scale;
  Angle = Angle + set->Angle;
}

void TCustomArrowLine::Mirror(const TFloatLine& axis, double axisAngle2) {
  StartPoint = MirrorPoint(StartPoint, axis);
  EndPoint = MirrorPoint(EndPoint, axis);
  Angle = axisAngle2 - Angle;
}

bool TCustomArrowLine::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  // A selected figure offers no snap points in its own view, except in modes 7 and 8.
  if (view && view->IsSelected(this) && view->GetMode() != 7 && view->GetMode() != 8) return false;
  auto accept = [&](const TFloatPoint& local, Byte k) { return SnapLocalPoint(*this, p, local, k, snapPt, kind); };
  if (flags & 2) {
    // The segment starts plus EndPoint cover each vertex once, because an inner end is also the
    // start of the next segment.
    for (size_t i = 0; i < Segments.size(); ++i)
      if (accept(SegmentStart(i), 1)) return true;
    if (accept(EndPoint, 1)) return true;
  }
  if (flags & 4)
    for (const TBzLineData& s : Segments)
      if (accept(LinePointAt(MakeLine(StartPoint, EndPoint), (s.StartFrac + s.EndFrac) / 2), 2)) return true;
  if ((flags & 0x20) && SnapToSegment(p, StartPoint, EndPoint, snapPt)) return kind = 5, true;
  return false;
}

void TCustomArrowLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomArrowLine*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    // The points are assigned directly, because SetStartPoint and SetEndPoint expect world
    // coordinates and the former also rescales the font height.
    d->StartPoint = StartPoint;
    d->EndPoint = EndPoint;
    d->SetArrowAngle(ArrowAngle);
    d->SetArrowLength(ArrowLength);
    d->FilledArrows = FilledArrows;
    d->UseArrows = UseArrows;
    d->MarkLineWidth = MarkLineWidth;
    d->Font.Assign(&Font);
    d->Segments = Segments;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TArrowLine::Clone() { return CloneFigure(this); }

}  // namespace kx
