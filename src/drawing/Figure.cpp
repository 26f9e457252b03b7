/*
 * Gives figures their shared drawing, coordinate, snapping and storage behaviour, and cuts lines
 * into dashes. Draw saves the canvas state, installs the figure's brush and an undashed pen, calls
 * the virtual Paint and restores the state. Points go from local to world coordinates through the
 * chain of owner sets, then through a range check to pixels, which StrokePixels strokes as one
 * path. SetScale and SetAngle store their value and call Changed, which runs Recalculate unless
 * Updating is set.
 */
#include "drawing/Figure.h"

#include <algorithm>
#include <cmath>

#include "drawing/Environment.h"
#include "drawing/FigureSet.h"
#include "platform/rtl/Arithmetic.h"

namespace kx {

namespace {

constexpr double kDegToRad = kPi / 180;

TFloatPoint RotateDegrees(const TFloatPoint& p, double degrees) { return RotateVector(p, degrees * kDegToRad); }

double DisplayScaleOf(const TDocument* doc) { return doc ? doc->DisplayScale : 1.0; }

}  // namespace

bool CheckedWorldPoint(const TFloatPoint& p, TPoint& out) {
  // The comparisons are negated so that NaN, which fails them, is refused like an infinity. Out is
  // not written on failure, so callers must test the result.
  if (!(std::fabs(p.X) <= kMaxDeviceCoordinate) || !(std::fabs(p.Y) <= kMaxDeviceCoordinate)) return false;
  out = FloatToPoint(p);
  return true;
}

const std::vector<Integer>& PenStylePattern(TPenStyle style) {
  static const std::vector<Integer> kPatterns[5] = {
      {}, {25, -8}, {4, -4}, {4, -8, 13, -7}, {4, -4, 4, -4, 12, -4}};
  return style >= psDash && style <= psDashDotDot ? kPatterns[style] : kPatterns[0];
}

std::string PenStyleName(Integer style) {
  static const char* const kNames[7] = {"实线", "破折线", "点线", "破折单点线", "破折双点线", "空白", "内框架线"};
  return kNames[style >= 0 && style < 7 ? style : 0];
}

namespace {

// Where a dash pattern stands: the element at Index, of which Left units are still to come.
struct TDashPhase {
  const std::vector<Integer>& Pattern;
  Int64 Period = 0;  // the length of one round of the pattern
  size_t Index = 0;
  Int64 Left = 0;

  // The pattern is held by reference and must outlive the phase. It must not be empty, since
  // Length reads Pattern[0].
  explicit TDashPhase(const std::vector<Integer>& pattern) : Pattern(pattern) {
    for (Integer e : pattern) Period += e < 0 ? -Int64(e) : Int64(e);
    Left = Length();
  }
  Int64 Length() const { return Pattern[Index] < 0 ? -Int64(Pattern[Index]) : Int64(Pattern[Index]); }
  bool Drawn() const { return Pattern[Index] > 0; }
  void Next() {
    Index = (Index + 1) % Pattern.size();
    Left = Length();
  }
  // Moves on by D units as the walk would, whole rounds of the pattern at once.
  void Skip(Int64 d) {
    if (d < Left) {
      Left -= d;
      return;
    }
    d -= Left;
    Next();
    // Dropping whole rounds limits the loop below to one round. With {4, -4} at its start,
    // Skip(10) uses the first 4, leaves 6, passes the gap of 4 and ends with Left 2 in the next
    // dash. Period must not be 0.
    d %= Period;
    // Equality moves on too, so an element used up exactly gives way and Left ends above 0.
    while (d >= Left) {
      d -= Left;
      Next();
    }
    Left -= d;
  }
};

struct TBox {
  double Left, Top, Right, Bottom;
};

bool InBox(const TPoint& p, const TBox& r) {
  return p.X >= r.Left && p.X <= r.Right && p.Y >= r.Top && p.Y <= r.Bottom;
}

}  // namespace

// Each segment is walked in whole units (its length rounded), the pattern running on from the
// segment before. Only the part of a segment that can show is walked: the canvas's clip box,
// grown by the pen's width and a few units so that no dash end shows. The pattern moves over
// the parts outside arithmetically, and the pen moves to where the walk leaves them, so a
// segment far longer than the visible area costs what its visible part costs.
void DrawPatternPoints(TCanvas* canvas, const TPoint* points, Integer count, const std::vector<Integer>& pattern) {
  if (count <= 0 || pattern.empty()) return;
  // One phase serves the whole polyline: with {25, -8} a first segment of 30 units draws 25 and
  // leaves 5 blank, and the next begins with the remaining 3 of the gap.
  TDashPhase phase(pattern);
  if (phase.Period <= 0) return;
  TRect clip;
  canvas->GetClipBox(clip);
  const double margin = std::max<double>(canvas->Pen()->GetWidth(), 1) + 8;
  const TBox visible{clip.Left - margin, clip.Top - margin, clip.Right + margin, clip.Bottom + margin};
  canvas->MoveTo(points[0].X, points[0].Y);
  for (Integer k = 1; k < count; ++k) {
    const TPoint& c = points[k - 1];
    const TPoint& e = points[k];
    const double dx = double(e.X) - c.X, dy = double(e.Y) - c.Y;
    const Int64 l = Round(std::sqrt(dx * dx + dy * dy));
    // Repeated points use up no pattern, and their length of 0 would be a divisor in at().
    if (l <= 0) continue;
    // The point Pos units along the segment.
    auto at = [&](Int64 pos) {
      const double done = double(pos) / double(l), left = double(l - pos) / double(l);
      return TPoint{RoundToInt(e.X * done + c.X * left), RoundToInt(e.Y * done + c.Y * left)};
    };
    Int64 pos = 0, end = l;  // the part walked
    if (!InBox(c, visible) || !InBox(e, visible)) {
      double from = 0, to = 0;
      if (!SegmentPartInBox(c.X, c.Y, e.X, e.Y, visible.Left, visible.Top, visible.Right, visible.Bottom, from, to)) {
        // Nothing shows here, but without these two moves the next segment would start in the
        // wrong dash and at the wrong place.
        phase.Skip(l);
        canvas->MoveTo(e.X, e.Y);
        continue;
      }
      // Rounding outwards keeps the visible ends: with l 1000, fractions 0.2503 and 0.5001 give
      // units 250 to 501. The clamps hold 0 <= pos <= end <= l.
      pos = std::clamp<Int64>(Int64(std::floor(from * double(l))), 0, l);
      end = std::clamp<Int64>(Int64(std::ceil(to * double(l))), pos, l);
      if (pos > 0) {
        phase.Skip(pos);
        const TPoint q = at(pos);
        canvas->MoveTo(q.X, q.Y);
      }
    }
    while (pos < end) {
      const Int64 step = std::min(phase.Left, end - pos);
      pos += step;
      const TPoint q = pos == l ? e : at(pos);
      if (phase.Drawn())
        canvas->LineTo(q.X, q.Y);
      else
        canvas->MoveTo(q.X, q.Y);
      phase.Skip(step);
    }
    if (end < l) {
      phase.Skip(l - end);
      canvas->MoveTo(e.X, e.Y);
    }
  }
}

void DrawPatternPolyline(TCanvas* canvas, const std::vector<TPoint>& points, const std::vector<Integer>& pattern) {
  DrawPatternPoints(canvas, points.data(), Integer(points.size()), pattern);
}

void StrokePixels(TCanvas* canvas, TPenStyle style, const std::vector<TPoint>& points, bool closed) {
  if (style == psClear || points.size() < 2) return;
  canvas->BeginPath();
  const std::vector<Integer>& pattern = PenStylePattern(style);
  if (!pattern.empty()) {
    std::vector<TPoint> run = points;
    // The dash walk handles open runs, so the first point is repeated to give the closing edge its
    // dashes.
    if (closed) run.push_back(points.front());
    DrawPatternPolyline(canvas, run, pattern);
  } else if (closed) {
    canvas->Polygon(points);
  } else {
    canvas->Polyline(points);
  }
  canvas->EndPath();
  canvas->StrokePath();
}

// ---- TCustomFigure ----

KX_DRAW_CLASS_INFO(TCustomFigure, TDocItem)

TCustomFigure::TCustomFigure(TMyPersistent* owner) : TDocItem(owner) {
  Pen.SetMode(pmCopy);
  Pen.SetColor(clBlack);
  Pen.SetWidth(1);
  Brush.SetStyle(bsClear);
}

TCustomFigure::~TCustomFigure() { delete FillBlock; }

void TCustomFigure::SetScale(double s) {
  if (!UsableScale(s)) return;
  Scale = s;
  Changed();
}

void TCustomFigure::SetAngle(double a) {
  if (a == Angle) return;
  Angle = a;
  Changed();
}

void TCustomFigure::Paint(TDrawContext) {}

void TCustomFigure::Draw(TDrawContext ctx) {
  TRect clip = ctx.ClipRect;
  // The corners may come in either order; without this a reversed rectangle would count as empty
  // and skip the test.
  NormalizeRect(clip, 0);
  if (clip.Width() > 0 && clip.Height() > 0 && !IntersectsRect(ctx.ClipRect)) return;
  TCanvas* canvas = ctx.Canvas;
  Integer saved = canvas->SaveDC();
  TBrush oldBrush;
  oldBrush.Assign(*canvas->Brush());
  TPen oldPen;
  oldPen.Assign(*canvas->Pen());
  auto restore = [&] {
    canvas->SetPen(oldPen);
    canvas->SetBrush(oldBrush);
    canvas->RestoreDC(saved);
  };
  canvas->SetBrush(Brush);
  canvas->Font()->SetCharset(134);
  canvas->Font()->SetName("宋体");
  canvas->Font()->SetSize(4);
  TPen pen;
  pen.SetColor(Pen.GetColor());
  pen.SetWidth(Pen.GetWidth());
  // The mode comes from the pen the canvas had before, so the caller decides how strokes combine
  // with the picture, not Pen's own mode.
  pen.SetMode(oldPen.GetMode());
  // Dashed styles become solid because StrokePixels cuts the dashes itself; a dashed pen would
  // break them up again.
  pen.SetStyle(Pen.GetStyle() == psClear ? psClear : Pen.GetStyle() == psInsideFrame ? psInsideFrame : psSolid);
  pen.SetGeometric(true, pecFlat, pjMiter);
  canvas->SetPen(pen);
  try {
    Paint(ctx);
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

// Applies neither origin nor chain scale. With a chain angle of 180 and DisplayScale 2, (3, 0)
// turns to (-3, 0) and becomes (-6, 0).
void TCustomFigure::ToDisplayPoint(const TFloatPoint& p, TFloatPoint& q) {
  TFloatPoint r = RotateDegrees(p, GetChainAngle());
  double ds = DisplayScaleOf(Document);
  q = {r.X * ds, r.Y * ds};
}

void TCustomFigure::FromDisplayPoint(const TFloatPoint& q, TFloatPoint& p) {
  double ds = DisplayScaleOf(Document);
  p = RotateDegrees({q.X / ds, q.Y / ds}, -GetChainAngle());
}

double TCustomFigure::ToDisplayLength(double l) { return l * DisplayScaleOf(Document); }
double TCustomFigure::FromDisplayLength(double l) { return l / DisplayScaleOf(Document); }

bool TCustomFigure::LocalToPixel(const TFloatPoint& p, TPoint& out) const {
  TFloatPoint w;
  LocalToWorld(p.X, p.Y, w);
  return CheckedWorldPoint(w, out);
}

void TCustomFigure::DrawSegment(const TFloatPoint& p1, const TFloatPoint& p2, TCanvas* canvas) {
  if (Pen.GetStyle() == psClear) return;
  TPoint a, b;
  if (!LocalToPixel(p1, a) || !LocalToPixel(p2, b)) return;
  StrokePixels(canvas, Pen.GetStyle(), {a, b});
}

void TCustomFigure::StrokeLocal(const std::vector<TFloatPoint>& points, TCanvas* canvas) const {
  if (Pen.GetStyle() == psClear || points.size() < 2) return;
  std::vector<TPoint> pts;
  pts.reserve(points.size());
  for (const TFloatPoint& f : points) {
    TPoint q;
    if (!LocalToPixel(f, q)) return;
    pts.push_back(q);
  }
  StrokePixels(canvas, Pen.GetStyle(), pts);
}

void TCustomFigure::Changed() {
  // Calls made while Updating is set are dropped, not queued, so code changing fields in that
  // state must call Changed afterwards.
  if (Updating) return;
  WithUpdating(*this, [this] { Recalculate(); });
}

void TCustomFigure::Recalculate() {
  if (FillBlock) {
    // Fill patterns are placed and scaled in page coordinates, not in those of a containing block.
    TCustomFigureSet* outer = OwnerSet;
    for (size_t guard = 0; outer && outer->OwnerSet && guard < 4096; ++guard) outer = outer->OwnerSet;
    // Without a drawing page the block has no owner, so its chain has scale 1 and angle 0.
    FillBlock->OwnerSet = outer && outer->IsDrawingPage() ? outer : nullptr;
  }
  Invalidate();
}

void TCustomFigure::ReadData(TReader& reader) {
  // Order and types must match WriteData; a field added on one side only would shift all later
  // reads.
  TDocItem::ReadData(reader);
  ReadWholeText(reader, Name, NameW);
  double scale = reader.ReadFloat();
  // A stored scale of 0, below 0 or not finite would divide every length: the default stays.
  if (UsableScale(scale)) Scale = scale;
  Angle = reader.ReadFloat();
  ReadWholeText(reader, Title, TitleW);
  Pen.SetColor(reader.ReadInteger());
  Pen.SetMode(ReadEnumByte<TPenMode>(reader, 16));
  Pen.SetStyle(ReadEnumByte<TPenStyle>(reader, 7));
  Pen.SetWidth(reader.ReadInteger());
  Brush.SetColor(reader.ReadInteger());
  Brush.SetStyle(ReadEnumByte<TBrushStyle>(reader, 8));
  delete FillBlock;
  // Cleared before reading on, so an exception below leaves no dangling pointer for the destructor
  // to delete again.
  FillBlock = nullptr;
  if (reader.ReadBoolean()) {
    // A fill block's record can itself hold a fill block, so the reads nest as deep as the stored
    // data goes.
    TReader::DepthGuard guard(reader);
    std::unique_ptr<TMyPersistent> block = CreateDrawObject("TTxBlock", nullptr);
    block->ReadData(reader);
    FillBlock = dynamic_cast<TCustomFigure*>(block.release());
  }
}

void TCustomFigure::WriteData(TWriter& writer) {
  TDocItem::WriteData(writer);
  WriteWholeText(writer, Name, NameW);
  writer.WriteFloat(Scale);
  writer.WriteFloat(Angle);
  WriteWholeText(writer, Title, TitleW);
  writer.WriteInteger(Pen.GetColor());
  Byte b = Pen.GetMode();
  writer.Write(&b, 1);
  b = Pen.GetStyle();
  writer.Write(&b, 1);
  writer.WriteInteger(Pen.GetWidth());
  writer.WriteInteger(Brush.GetColor());
  b = Brush.GetStyle();
  writer.Write(&b, 1);
  writer.WriteBoolean(FillBlock != nullptr);
  if (FillBlock) FillBlock->WriteData(writer);
}

void TCustomFigure::GetLayerName(std::string& name) const {
  name = OwnerSet ? OwnerSet->GetLayerNameOf(this) : std::string();
}

Integer TCustomFigure::GetLayerIndex() const { return OwnerSet ? OwnerSet->GetLayerIndexOf(this) : 0; }

bool TCustomFigure::IsBehind(const TCustomFigure* other) const {
  auto* mine = dynamic_cast<TUndoSaveComponentList*>(Owner);
  // Within one list the higher index lies below, so index 5 is behind index 2. Across lists the
  // lower layer is behind, looked up in this figure's owner set.
  if (mine && mine == other->Owner) return mine->IndexOf(this) > mine->IndexOf(other);
  if (!OwnerSet) return false;
  return GetLayerIndex() < OwnerSet->GetLayerIndexOf(other);
}

void TCustomFigure::SetFillBlock(TCustomFigure* block) {
  // Without this test the current block would be deleted and then cloned.
  if (block == FillBlock) return;
  delete FillBlock;
  FillBlock = nullptr;
  if (!block) return;
  // Block stays the caller's. If the clone is not a figure, it is freed and no fill block remains.
  std::unique_ptr<TDocItem> clone(block->Clone());
  auto* fill = dynamic_cast<TCustomFigure*>(clone.get());
  if (!fill) return;
  clone.release();
  // Keeps the block's world size: scale 6 under a chain scale of 3 is stored as 2.
  fill->Scale = fill->GetScale() / GetChainScale();
  fill->OwnerSet = OwnerSet;
  FillBlock = fill;
}

double TCustomFigure::GetChainScale() const {
  double s = 1;
  // The product starts at the owner set: in a set of scale 2 inside one of scale 3 it is 6. Owner
  // links must not form a loop, or the walk would not end.
  for (const TCustomFigure* f = this; f->OwnerSet; f = f->OwnerSet) s *= f->OwnerSet->GetScale();
  return s;
}

double TCustomFigure::GetChainAngle() const {
  double a = 0;
  for (const TCustomFigure* f = this; f->OwnerSet; f = f->OwnerSet) a += f->OwnerSet->Angle;
  return a;
}

TFloatPoint TCustomFigure::ChainOrigin() const {
  const TCustomFigureSet* s = OwnerSet;
  if (!s) return {0, 0};
  TFloatPoint base = s->ChainOrigin();
  // The anchor lies in the frame of the set's owner, so the set's own Angle and Scale stay out.
  // Outer anchor (10, 5), outer scale 2, angle 0 and inner anchor (3, 0) give (16, 5).
  TFloatPoint anchor = RotateDegrees(s->GetMemberAnchor(), s->GetChainAngle());
  double k = s->GetChainScale();
  return {base.X + k * anchor.X, base.Y + k * anchor.Y};
}

void TCustomFigure::LocalToWorld(double x, double y, TFloatPoint& q) const {
  TFloatPoint o = ChainOrigin();
  TFloatPoint r = RotateDegrees({x, y}, GetChainAngle());
  double k = GetChainScale();
  q = {o.X + k * r.X, o.Y + k * r.Y};
}

void TCustomFigure::WorldToLocal(double x, double y, TFloatPoint& p) const {
  TFloatPoint o = ChainOrigin();
  double k = GetChainScale();
  p = RotateDegrees({(x - o.X) / k, (y - o.Y) / k}, -GetChainAngle());
}

void TCustomFigure::LocalPointToWorld(const TPoint& p, TPoint& q) const {
  TFloatPoint w;
  LocalToWorld(p.X, p.Y, w);
  q = FloatToPoint(w);
}

void TCustomFigure::WorldPointToLocal(const TPoint& q, TPoint& p) const {
  TFloatPoint l;
  WorldToLocal(q.X, q.Y, l);
  p = FloatToPoint(l);
}

void TCustomFigure::DrawToDC(TCanvas* dc, TDocView* view, const TRect& clipRect) {
  TDrawContext ctx;
  ctx.Canvas = dc;
  ctx.ClipRect = clipRect;
  ctx.View = view;
  TSize vp = dc->GetViewportExt(), win = dc->GetWindowExt();
  // Window extent 2000 over viewport extent 500 gives 4. The absolute value covers mirrored axes,
  // whose extents differ in sign.
  ctx.UnitsPerPixel = vp.cx != 0 ? std::fabs(double(win.cx) / double(vp.cx)) : 1.0;
  Draw(ctx);
}

void TCustomFigure::DrawPointMark(const TFloatPoint& p, TCanvas* canvas, double radius) {
  TPoint w;
  if (!LocalToPixel(p, w)) return;
  double rr = radius * GetChainScale();
  if (!(std::fabs(rr) <= kMaxDeviceCoordinate)) return;
  Integer r = RoundToInt(rr);
  if (canvas->Pen()->GetWidth() < r)
    canvas->Ellipse(w.X - r, w.Y - r, w.X + r, w.Y + r);
  else
    canvas->Rectangle(w.X - r, w.Y - r, w.X + r, w.Y + r);
}

void TCustomFigure::DrawStarMark(const TFloatPoint& p, TCanvas* canvas, double radius) {
  // Six spokes, 60 degrees apart, given in local coordinates, so the star turns and scales with
  // the chain.
  for (int i = 0; i < 6; ++i)
    DrawSegment(p, {p.X + radius * std::cos(i * kPi / 3), p.Y + radius * std::sin(i * kPi / 3)}, canvas);
}

Integer TCustomFigure::HandleAtPoint(const TPoint& p, TDocView* view) {
  for (Integer i = 1; i <= GetHandleCount(); ++i) {
    TRect r;
    GetHandleRect(i, view, r);
    // Right and bottom edges are excluded, so squares sharing an edge do not both claim it; where
    // squares overlap, the lowest number wins.
    if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return i;
  }
  return 0;
}

bool TCustomFigure::InSnapRange(const TPoint& cursor, const TFloatPoint& candidate) const {
  return VectorLength(PointDelta(PointToFloat(cursor), candidate)) * GetChainScale() < Environment().Aperture;
}

bool TCustomFigure::SnapToSegment(const TPoint& cursor, const TFloatPoint& a, const TFloatPoint& b,
                                  TFloatPoint& foot) const {
  TFloatPoint wa, wb;
  LocalToWorld(a.X, a.Y, wa);
  LocalToWorld(b.X, b.Y, wb);
  double t;
  PerpendicularFoot(PointToFloat(cursor), MakeLine(wa, wb), t, foot);
  // T runs from 0 to 1 between the ends; outside that, the foot lies on the line's extension and
  // is no snap point.
  if (t < 0 || t > 1) return false;
  return VectorLength(PointDelta(PointToFloat(cursor), foot)) < Environment().Aperture;
}

bool TCustomFigure::SnapToArc(const TFloatPoint& cursorLocal, const TFloatPoint& centre, double radius,
                              double startAngle, double endAngle, TFloatPoint& snapPt) const {
  auto bring = [](double a) {
    // Shifts by one turn at most. Exactly 2 pi stays, so a circle given as 0 to 2 pi keeps its
    // span instead of shrinking to one direction.
    if (a > 2 * kPi)
      a -= 2 * kPi;
    else if (a < 0)
      a += 2 * kPi;
    return a;
  };
  double s = bring(startAngle), e = bring(endAngle);
  double dir = LineAngle(centre, cursorLocal);
  // A start above the end means the arc crosses angle 0: from 5.5 to 0.5, directions 6 and 0.2 are
  // inside and 3 is not.
  bool inSpan = s <= e ? (dir >= s && dir <= e) : (dir >= s || dir <= e);
  if (!inSpan) return false;
  // This distance is local, so it is scaled to world units before the comparison with the
  // aperture.
  double off = std::fabs(VectorLength(PointDelta(centre, cursorLocal)) - radius);
  if (!(off * GetChainScale() < Environment().Aperture)) return false;
  LocalToWorld(centre.X + radius * std::cos(dir), centre.Y + radius * std::sin(dir), snapPt);
  return true;
}

void TCustomFigure::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomFigure*>(dest);
  if (!d) return TDocItem::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Pen.Assign(Pen);
    d->Brush.Assign(Brush);
    d->Angle = Angle;
    d->SetDocument(Document);
    // Must precede SetFillBlock, which divides the block's scale by the target's chain scale.
    d->OwnerSet = OwnerSet;
    d->Scale = Scale;
    if (FillBlock) {
      // The clone keeps the pattern's size in world units across the two figures' chains.
      double k = GetChainScale();
      // The source block is enlarged only while it is cloned: scale 2 with k 3 is cloned as 6, and
      // d divides by its chain scale 3 to get 2.
      FillBlock->Scale *= k;
      try {
        d->SetFillBlock(FillBlock);
      } catch (...) {
        FillBlock->Scale /= k;
        throw;
      }
      FillBlock->Scale /= k;
    } else {
      d->SetFillBlock(nullptr);
    }
  });
  TDocItem::AssignTo(dest);
}

}  // namespace kx
