/*
 * Draws a polyline and writes a text on a shelf that continues from its last point. The shelf is
 * not stored: its end is worked out from the last point, Side and the text width. That width is
 * measured in Paint and in DefineFromPoints and then read by GetBounds, so the bounds depend on
 * the latest measurement. The other geometry methods work on Points alone.
 */
#include "figures/Dimension.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "figures/Line.h"
#include "figures/FigureKind.h"
#include "figures/TextFont.h"
#include "figures/forms/DimensionForm.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomDimension, TCustomFigure)
KX_DRAW_CLASS_INFO(TDimension, TCustomDimension)

TCustomDimension::TCustomDimension(TMyPersistent* owner) : TCustomFigure(owner), Text("100") {
  KindName = Utf8ToAnsi("引出线");
}

void TCustomDimension::SetFont(const TMyFont& font) {
  SetFigureTextFont(this, font);
}

void TCustomDimension::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  ReadFontGroup(reader, Font);
  ReadWholeText(reader, Text, TextW);
  Side = reader.ReadInteger();
  const Integer n = reader.ReadInteger();
  // The old points are dropped first, so reading into a used figure replaces its line; a count of
  // zero leaves it empty.
  Points.clear();
  for (Integer i = 0; i < n; ++i) {
    TFloatPoint p;
    p.X = reader.ReadFloat();
    p.Y = reader.ReadFloat();
    Points.push_back(p);
  }
}

void TCustomDimension::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  WriteFontGroup(writer, Font);
  WriteWholeText(writer, Text, TextW);
  writer.WriteInteger(Side);
  writer.WriteInteger(Integer(Points.size()));
  for (const TFloatPoint& p : Points) {
    writer.WriteFloat(p.X);
    writer.WriteFloat(p.Y);
  }
}

void TCustomDimension::GetBounds(TRect& r) {
  // With fewer than two points there is nothing to draw, and r is left as the caller passed it.
  if (Points.size() < 2) return;
  TFloatPoint lo = Points.front(), hi = lo;
  for (const TFloatPoint& p : Points) {
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y)};
  }
  // The shelf can reach beyond every point, so its far end is added to the range. A last point at
  // x = 100 with Side 0 and a text width of 30 extends the box to x = 70.
  const double shelf = Points.back().X + (Side == 0 ? -TextWidth : TextWidth);
  lo.X = std::min(lo.X, shelf);
  hi.X = std::max(hi.X, shelf);
  // The margin of one text height on all four sides makes room for the text standing above the
  // shelf, with half the pen width on top.
  const double h = Pen.GetWidth() / 2.0 + TextHeight;
  TFloatPoint a, b;
  LocalToWorld(lo.X - h, lo.Y - h, a);
  LocalToWorld(hi.X + h, hi.Y + h, b);
  const TPoint pa = FloatToPoint(a), pb = FloatToPoint(b);
  r = Rect(pa.X, pa.Y, pb.X, pb.Y);
  NormalizeRect(r, 0);
}

void TCustomDimension::GetHandle(Integer index, TPoint& p) {
  // Handles are numbered from 1, so handle 1 is Points[0]; other numbers must be stopped here,
  // before the index is used.
  if (index < 1 || index > GetHandleCount()) return;
  const TFloatPoint& q = Points[size_t(index - 1)];
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomDimension::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  if (index < 1 || index > GetHandleCount()) return;
  TPoint q;
  WorldPointToLocal(p, q);
  Invalidate();
  // Moving the last point takes the shelf and text with it, as both are placed from that point.
  Points[size_t(index - 1)] = PointToFloat(q);
  Changed();
}

void TCustomDimension::ShowProperties(TDocView* view) { ShowDimensionProperties(this, view); }

void TCustomDimension::MoveBy(TDocView*, double dx, double dy) {
  // The shift arrives in world units, while Points are local.
  const double lx = WorldLengthToLocal(dx), ly = WorldLengthToLocal(dy);
  ChangeGeometry(*this, [&] {
    for (TFloatPoint& p : Points) p = {p.X + lx, p.Y + ly};
  });
}

void TCustomDimension::Paint(TDrawContext ctx) {
  if (Points.size() < 2) return;
  MakeFontHeightPositive(Font);
  TCanvas* c = ctx.Canvas;
  // The font must be in force before the extents below are taken. Its height is the stored one
  // times both scales, and its angle adds the figure's own to the chain's.
  TFigureFontScope font(c, Font, GetChainScale() * GetScale() * Font.Height, GetChainAngle() + Angle,
                        TPrinterTextTurn::ReversedUnlessKept);
  for (size_t i = 1; i < Points.size(); ++i) DrawSegment(Points[i - 1], Points[i], c);
  // The extents come back at drawn size and are turned into local units, because the shelf is
  // built from local points.
  TextWidth = WorldLengthToLocal(WithDrawText(Text, TextW, [&](const auto& text) { return c->TextExtent(text); }).cx);
  TextHeight = WorldLengthToLocal(c->TextExtent(AnsiString("W")).cy);
  const TFloatPoint l = Points.back();
  const TFloatPoint e{Side == 0 ? l.X - TextWidth : l.X + TextWidth, l.Y};
  DrawSegment(l, e, c);
  // Text is written from its left end, which is the far end of the shelf on Side 0 and the last
  // point on Side 1. With the last point at x = 100 and a width of 30, it starts at 70 or at 100.
  const TFloatPoint anchor = Side == 0 ? e : l;
  TFloatPoint w;
  LocalToWorld(anchor.X, anchor.Y, w);
  TPoint at;
  // The output position is the top of the text, so it is raised by one text height to let the text
  // stand on the shelf. If the position fails the check, the lines remain and only the text is
  // left out.
  if (CheckedWorldPoint({w.X, w.Y + double(Round(LocalLengthToWorld(TextHeight)))}, at))
    WithDrawText(Text, TextW, [&](const auto& text) { c->TextOut(at.X, at.Y, text); });
}

bool TCustomDimension::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  // Only the polyline counts: a point on the shelf or on the text is not a hit.
  for (size_t i = 1; i < Points.size(); ++i)
    if (PointNearLine(l, MakeLine(Points[i - 1], Points[i]), GetChainScale())) return true;
  return false;
}

void TCustomDimension::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() < 2) return;
  ChangeGeometry(*this, [&] {
    Points.clear();
    for (Integer i = 0; i < points->GetCount(); ++i) Points.push_back({points->Vertex(i)->X, points->Vertex(i)->Y});
    // Dividing by the chain's scale lets the text appear at the height that was set: 20 under a
    // scale of 2 is stored as 10.
    Font.Height = Font.Height / GetChainScale();
    // A surface of one pixel is enough to measure text on, which gives the bounds a text size
    // before the first paint.
    TMemorySurface surface;
    surface.SetSize(1, 1, 0xFFFFFFFFu);
    TCanvas scratch(&surface);
    TFigureFontScope font(&scratch, Font, double(Round(GetChainScale() * Font.Height * GetScale())), 0);
    TextWidth = WithDrawText(Text, TextW, [&](const auto& text) { return scratch.TextExtent(text); }).cx;
    TextHeight = scratch.TextExtent(AnsiString("W")).cy;
  });
}

void TCustomDimension::ApplyPlacement(TCustomFigureSet* set) {
  for (TFloatPoint& p : Points) p = PlacePoint(p, set);
}

void TCustomDimension::Mirror(const TFloatLine& axis, double) {
  for (TFloatPoint& p : Points) p = MirrorPoint(p, axis);
  // Side swaps between 0 and 1, so the shelf leaves on the other side of the mirrored last point
  // while the text still reads from left to right.
  Side = 1 - Side;
}

bool TCustomDimension::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view)) return false;
  auto accept = [&](const TFloatPoint& local, Byte k) { return SnapLocalPoint(*this, p, local, k, snapPt, kind); };
  // Each pass covers the whole line before the next begins, so a vertex anywhere wins over a
  // midpoint, and a midpoint over a place on an edge. The edge from (0,0) to (10,4) offers (5,2)
  // as its midpoint.
  if (flags & 2)
    for (const TFloatPoint& q : Points)
      if (accept(q, 1)) return true;
  if (flags & 4)
    for (size_t i = 1; i < Points.size(); ++i)
      if (accept({(Points[i - 1].X + Points[i].X) / 2, (Points[i - 1].Y + Points[i].Y) / 2}, 2)) return true;
  if (flags & 0x20)
    for (size_t i = 1; i < Points.size(); ++i)
      if (SnapToSegment(p, Points[i - 1], Points[i], snapPt)) return kind = 5, true;
  return false;
}

void TCustomDimension::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomDimension*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    // The target's old area is invalidated while it still has its old points.
    d->Invalidate();
    d->Points = Points;
    d->Changed();
    d->Text = Text;
    d->TextW = TextW;
    d->Font.Assign(&Font);
    d->Side = Side;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TDimension::Clone() { return CloneFigure(this); }

}  // namespace kx
