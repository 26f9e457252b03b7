/*
 * Draws a second line beside a polyline, at the distance Gap and with its own pen. Only the
 * polyline's segments and Gap are stored; Paint derives the second line each time by shifting
 * every edge sideways and cutting neighbouring shifted edges at their crossing. UseMainPen tells
 * DrawSegment which pen to use, so Paint sets it before each piece and leaves it true at the end.
 */
#include "figures/DoubleLine.h"

#include <cmath>

#include "figures/FigureKind.h"
#include "figures/LinePaint.h"
#include "figures/TextFont.h"
#include "figures/forms/LineSymbolForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomDoubleLine, TCustomMltLine)
KX_DRAW_CLASS_INFO(TDoubleLine, TCustomDoubleLine)

TCustomDoubleLine::TCustomDoubleLine(TMyPersistent* owner) : TCustomMltLine(owner) {
  KindName = Utf8ToAnsi("双线");
  SecondPen.SetColor(clBlack);
}

void TCustomDoubleLine::AddVertex(const TFloatPoint& p, double a, double b) {
  // The first vertex sets Gap, replacing any earlier value, to 10 units after the chain's scale:
  // under a scale of 2 it becomes 5.
  if (VertexCount() == 0) Gap = 10 / GetChainScale();
  TCustomMltLine::AddVertex(p, a, b);
}

void TCustomDoubleLine::ReadData(TReader& reader) {
  TCustomMltLine::ReadData(reader);
  SecondPen.SetColor(reader.ReadInteger());
  SecondPen.SetMode(ReadEnumByte<TPenMode>(reader, 16));
  SecondPen.SetStyle(ReadEnumByte<TPenStyle>(reader, 7));
  SecondPen.SetWidth(reader.ReadInteger());
  Gap = reader.ReadFloat();
}

void TCustomDoubleLine::WriteData(TWriter& writer) {
  TCustomMltLine::WriteData(writer);
  writer.WriteInteger(Integer(SecondPen.GetColor()));
  const Byte mode = Byte(SecondPen.GetMode()), style = Byte(SecondPen.GetStyle());
  // Mode and style take one byte each, as ReadData expects; writing them as integers would shift
  // everything after them.
  writer.Write(&mode, 1);
  writer.Write(&style, 1);
  writer.WriteInteger(SecondPen.GetWidth());
  writer.WriteFloat(Gap);
}

void TCustomDoubleLine::GetBounds(TRect& r) {
  TCustomMltLine::GetBounds(r);
  if (Segments.empty()) return;
  // Gap can be negative after a mirror, so its absolute value widens the box.
  NormalizeRect(r, RoundedLength(GetChainScale() * GetScale() * std::fabs(Gap)));
}

void TCustomDoubleLine::ShowProperties(TDocView* view) { ShowDoubleLineProperties(this, view); }

void TCustomDoubleLine::Paint(TDrawContext ctx) {
  if (Segments.empty()) return;
  TCanvas* c = ctx.Canvas;
  const double w = GetScale() * Gap;
  // A positive Gap lies to the right of the direction of travel: going along +x with a Gap of 10
  // at scale 1, (0,0) moves to (0,-10).
  auto offset = [&](const TFloatPoint& p, double theta) { return Along(p, w, theta - kPi / 2); };
  const TOutlineSegment& first = Segments.front();
  double theta = LineAngle(first.StartPoint, first.EndPoint);
  TFloatPoint d = offset(first.StartPoint, theta);
  TFloatLine l = MakeDirectionLine(d, theta);
  UseMainPen = true;
  DrawSegment(first.StartPoint, first.EndPoint, c);
  for (size_t i = 1; i < Segments.size(); ++i) {
    const TOutlineSegment& e = Segments[i];
    theta = LineAngle(e.StartPoint, e.EndPoint);
    const TFloatLine next = MakeDirectionLine(offset(e.StartPoint, theta), theta);
    // Parallel neighbours have no single crossing. Then q stays at d, the piece drawn has no
    // length, and the start is kept, so a later piece covers the whole straight run.
    TFloatPoint q = d;
    if (!LinesParallel(l, next)) {
      double t1, t2;
      // The crossing is the second line's corner. For (0,0), (10,0), (10,20) and a shift of 2, the
      // lines y = -2 and x = 12 meet at (12,-2).
      LineIntersection(l, next, t1, q, t2);
    }
    UseMainPen = false;
    DrawSegment(d, q, c);
    UseMainPen = true;
    DrawSegment(e.StartPoint, e.EndPoint, c);
    d = q;
    l = next;
  }
  UseMainPen = false;
  // The last piece has no following edge to cut it, so it ends at the shifted end point, using the
  // angle left by the last edge.
  DrawSegment(d, offset(Segments.back().EndPoint, theta), c);
  UseMainPen = true;
}

bool TCustomDoubleLine::HitTest(const TFloatPoint& p, double) { return NearEdges(p, 4 / GetChainScale()); }

void TCustomDoubleLine::Mirror(const TFloatLine& axis, double axisAngle2) {
  TCustomMltLine::Mirror(axis, axisAngle2);
  // A reflection turns right into left, so the sign changes to keep the second line on the
  // mirrored side.
  Gap = -Gap;
}

void TCustomDoubleLine::DrawSegment(const TFloatPoint& p1, const TFloatPoint& p2, TCanvas* canvas) {
  const TPen& pen = UseMainPen ? Pen : SecondPen;
  if (pen.GetStyle() == psClear) return;
  TPoint a, b;
  // If either end cannot be mapped to pixels, the whole segment is skipped.
  if (!LocalToPixel(p1, a) || !LocalToPixel(p2, b)) return;
  TOwnPenScope scope(canvas, pen, pen.GetWidth());
  StrokePixels(canvas, pen.GetStyle(), {a, b});
}

void TCustomDoubleLine::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomDoubleLine*>(dest);
  // The base call is made for every target, while the pen and gap go only to another double line.
  if (d) {
    d->SecondPen.Assign(SecondPen);
    d->Gap = Gap;
  }
  TCustomMltLine::AssignTo(dest);
}

TDocItem* TDoubleLine::Clone() { return CloneFigure(this); }

}  // namespace kx
