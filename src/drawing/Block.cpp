/*
 * Geometry, editing, painting and storage of figure sets that sit on a page as one scaled and
 * rotated frame. An offset along the frame's own sides is scaled, rotated about Origin and then
 * converted to world coordinates; pointer positions take the way back. Outline, bounds, hit test,
 * snapping and block painting share the corner points found that way. Exploding removes a set from
 * its owner list and puts clones of its members there, each with the set's placement folded into
 * its own. The two concrete sets differ in corner rounding, fitting, member lists and stored form.
 */
#include "drawing/Block.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/dialogs/PropertyForms.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx {

namespace {

// Angle is kept in degrees while RotateVector and LineAngle work in radians: multiply by this
// going in, divide coming out.
constexpr double kRad = kPi / 180;

}  // namespace

// ---- TFramedFigureSet ----

TClass TFramedFigureSet::StaticClass() {
  static const TClassInfo info =
      TClassBuilder<TFramedFigureSet>("TFramedFigureSet", TCustomFigureSet::StaticClass()).Build();
  return &info;
}

void TFramedFigureSet::GetCorners(TPoint c[5]) const {
  // With Width 100, Height 50 and scale 2 the offsets before rotation are (0,0), (200,0),
  // (200,100) and (0,100).
  double w = GetScale() * Width, h = GetScale() * Height;
  const TFloatPoint offsets[4] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
  for (int i = 0; i < 4; ++i) {
    TFloatPoint r = RotateVector(offsets[i], Angle * kRad);
    TFloatPoint p{Origin.X + r.X, Origin.Y + r.Y};
    if (IsBlockFrame()) {
      LocalPointToWorld(FloatToPoint(p), c[i]);
    } else {
      TFloatPoint wp;
      LocalToWorld(p.X, p.Y, wp);
      c[i] = FloatToPoint(wp);
    }
  }
  // The repeated first corner lets callers take edge i as c[i] to c[i + 1] without wrapping, and
  // closes the polygon in PaintFrame.
  c[4] = c[0];
}

TOutline TFramedFigureSet::GetOutline() const {
  TPoint c[5];
  GetCorners(c);
  TOutline o;
  for (int i = 0; i < 4; ++i) {
    TOutlineSegment s;
    s.StartPoint = PointToFloat(c[i]);
    s.EndPoint = PointToFloat(c[i + 1]);
    o.Segments.push_back(s);
  }
  CloseOutline(o);
  BuildOutlineRegions(o);
  return o;
}

void TFramedFigureSet::GetBounds(TRect& r) {
  TPoint c[5];
  GetCorners(c);
  r = Rect(c[0].X, c[0].Y, c[0].X, c[0].Y);
  for (int i = 1; i < 4; ++i) {
    r.Left = std::min(r.Left, c[i].X), r.Right = std::max(r.Right, c[i].X);
    r.Top = std::min(r.Top, c[i].Y), r.Bottom = std::max(r.Bottom, c[i].Y);
  }
}

TFloatPoint TFramedFigureSet::HandleOffset(Integer index) const {
  return BoxHandleOffset(index, Scale * Width, Scale * Height);
}

void TFramedFigureSet::GetHandle(Integer index, TPoint& p) {
  TFloatPoint r = RotateVector(HandleOffset(index), Angle * kRad);
  TFloatPoint w;
  LocalToWorld(Origin.X + r.X, Origin.Y + r.Y, w);
  p = FloatToPoint(w);
}

void TFramedFigureSet::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  l = PointToFloat(FloatToPoint(l));
  // Turning the pointer back by Angle gives its position along the frame's own sides, so one
  // coordinate is enough to derive the scale, whatever the rotation.
  TFloatPoint v = RotateVector({l.X - Origin.X, l.Y - Origin.Y}, -Angle * kRad);
  double old = Scale;
  Invalidate();
  WithUpdating(*this, [&] {
    // The distance from the frame's centre to the pointer becomes half the new side: with Height
    // 100, scale 1 and v.Y 120 the scale is |120 - 50| * 2 / 100 = 1.4. An index outside 1 to 8
    // keeps the old scale.
    double s = old;
    if (index == 2 || index == 6)
      s = std::fabs(v.Y - old * Height / 2) * 2 / Height;
    else if (index == 1 || index == 3 || index == 4 || index == 5 || index == 7 || index == 8)
      s = std::fabs(v.X - old * Width / 2) * 2 / Width;
    // A frame without width or height has no scale to derive.
    if (UsableScale(s)) Scale = s;
  });
  // The frame grows away from Origin, so Origin moves back by half the growth to keep the centre
  // in place: from scale 1 to 1.4 with Height 100 that is 20 along the side. A rejected scale
  // gives a zero shift.
  TFloatPoint d = RotateVector({(Scale - old) * Width / 2, (Scale - old) * Height / 2}, Angle * kRad);
  MoveTo(nullptr, Origin.X - d.X, Origin.Y - d.Y);
}

void TFramedFigureSet::RotateByHandle(Integer index, const TPoint& p, TDocView*) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  Invalidate();
  WithUpdating(*this, [&] {
    // Handles 2 and 3 are taken to lie in the direction of Angle itself, so the line from Origin
    // to the pointer is the new angle.
    if (index == 2 || index == 3) {
      Angle = LineAngle(Origin, l) / kRad;
    } else if (index >= 4 && index <= 8) {
      TFloatPoint h = HandleOffset(index);
      // The handle's direction in the unrotated frame is subtracted, which puts the handle on the
      // line to the pointer: a handle at 45 degrees with the pointer at 75 gives Angle 30.
      Angle = (LineAngle(Origin, l) - LineAngle(Origin, {Origin.X + h.X, Origin.Y + h.Y})) / kRad;
    }
  });
  Changed();
}

void TFramedFigureSet::MoveTo(TDocView*, double x, double y) {
  Invalidate();
  WithUpdating(*this, [&] { Origin = {x, y}; });
  Changed();
}

void TFramedFigureSet::SetScale(double s) {
  if (!UsableScale(s) || s == Scale) return;
  Scale = s;
  Changed();
}

void TFramedFigureSet::ScaleToExtent(double value, double extent) {
  // The negated comparison turns away NaN along with zero and negative sizes. The ratio then
  // multiplies the current Scale: 150 against an extent of 100 turns scale 2 into 3.
  if (value == extent || !(value > 0)) return;
  double s = value / extent * Scale;
  if (!UsableScale(s)) return;  // a frame without that extent has no scale to derive
  Scale = s;
  Changed();
}

void TFramedFigureSet::SetWidth(double w) { ScaleToExtent(w, Width); }
void TFramedFigureSet::SetHeight(double h) { ScaleToExtent(h, Height); }

// Any point inside the frame is a hit, whether or not a member lies there; the tolerance is not
// used.
bool TFramedFigureSet::HitTest(const TFloatPoint& p, double) { return PointInOutline(p, GetOutline()); }

void TFramedFigureSet::DefineFromPoints(TTxCollectBxdy* points) {
  if (!points || points->GetCount() < 2) return;
  WithUpdating(*this, [&] {
    TTxPolygonBxdy* a = points->Vertex(0);
    TTxPolygonBxdy* b = points->Vertex(1);
    TRect r = Rect(RoundToInt(a->X), RoundToInt(a->Y), RoundToInt(b->X), RoundToInt(b->Y));
    NormalizeRect(r, 0);
    double w = r.Right - r.Left, h = r.Bottom - r.Top;
    double fw = IsBlockFrame() ? Width : Scale * Width, fh = IsBlockFrame() ? Height : Scale * Height;
    double sx = w / fw, sy = h / fh;
    // The smaller ratio keeps the whole frame inside the rectangle: a block of 100 by 50 in a
    // rectangle of 300 by 100 gets min(3, 2) = 2 and covers 200 by 100.
    double s = sx <= sy ? sx : sy;
    if (UsableScale(s)) Scale = s;
    Origin = {double(r.Left), double(r.Top)};
  });
  Changed();
}

// Scales multiply and angles add: scale 1.5 and angle 30 inside a set with scale 2 and angle 45
// become 3 and 75. Nothing is announced here; InsertPlacedClones puts Invalidate before the call
// and Changed after it.
void TFramedFigureSet::ApplyPlacement(TCustomFigureSet* set) {
  TFloatPoint r = RotateVector({Origin.X * set->GetScale(), Origin.Y * set->GetScale()}, set->Angle * kRad);
  Origin = {r.X + set->Origin.X, r.Y + set->Origin.Y};
  Scale *= set->GetScale();
  Angle += set->Angle;
}

void TFramedFigureSet::Mirror(const TFloatLine& axis, double axisAngle2) {
  TFloatPoint half{GetScale() * Width / 2, GetScale() * Height / 2};
  TFloatPoint r = RotateVector(half, Angle * kRad);
  TFloatPoint mc = MirrorPoint({Origin.X + r.X, Origin.Y + r.Y}, axis);
  // Reflecting a direction a about an axis at angle t gives 2t - a, and axisAngle2 is that 2t in
  // degrees: an axis at 45 turns Angle 30 into 60. Origin is then worked back from the mirrored
  // centre with the new angle.
  Angle = axisAngle2 - Angle;
  r = RotateVector(half, Angle * kRad);
  Origin = {mc.X - r.X, mc.Y - r.Y};
  TCustomFigure* first = nullptr;
  for (TTxCollectFigure* l : MemberLists())
    for (Integer i = 0; l && i < l->GetCount() && !first; ++i) first = dynamic_cast<TCustomFigure*>(l->GetItem(i));
  if (!first) return;
  TFloatPoint w, a;
  // The new Angle carries only the rotation part of the reflection; the flip itself is done on the
  // members, about a line of direction 0 through the frame's centre. The centre is converted after
  // Origin and Angle have changed, through the first member's own coordinates.
  LocalToWorld(mc.X, mc.Y, w);
  first->WorldToLocal(w.X, w.Y, a);
  TFloatLine line = MakeDirectionLine(a, 0);
  for (TTxCollectFigure* l : MemberLists())
    for (Integer i = 0; l && i < l->GetCount(); ++i)
      if (auto* f = dynamic_cast<TCustomFigure*>(l->GetItem(i))) f->Mirror(line, 0);
}

bool TFramedFigureSet::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  // A selected set offers neither its frame nor its members, so it cannot catch on itself while
  // being dragged.
  if (view && (view->IsSelected(this) || view->GetMode() == 7 || view->GetMode() == 8)) return false;
  // With a clear pen only the members offer points. Corners are tried before midpoints and edges,
  // so a corner wins over the edge it ends.
  if (Pen.GetStyle() != psClear) {
    TPoint c[5];
    GetCorners(c);
    if (flags & 2)
      for (int i = 0; i < 4; ++i)
        if (InSnapRange(p, PointToFloat(c[i]))) {
          snapPt = PointToFloat(c[i]);
          kind = 1;
          return true;
        }
    if (flags & 4)
      for (int i = 0; i < 4; ++i) {
        TFloatPoint m{(c[i].X + c[i + 1].X) / 2.0, (c[i].Y + c[i + 1].Y) / 2.0};
        if (InSnapRange(p, m)) {
          snapPt = m;
          kind = 2;
          return true;
        }
      }
    if (flags & 0x20)
      for (int i = 0; i < 4; ++i) {
        TFloatPoint a, b;
        WorldToLocal(c[i].X, c[i].Y, a);
        WorldToLocal(c[i + 1].X, c[i + 1].Y, b);
        if (SnapToSegment(p, a, b, snapPt)) {
          kind = 5;
          return true;
        }
      }
  }
  std::vector<TTxCollectFigure*> lists = MemberLists();
  // A child set asks its last layer first; the first member to answer ends the search.
  if (!IsBlockFrame()) std::reverse(lists.begin(), lists.end());
  for (TTxCollectFigure* l : lists)
    for (Integer i = 0; l && i < l->GetCount(); ++i)
      if (auto* f = dynamic_cast<TCustomFigure*>(l->GetItem(i)))
        if (f->Snap(snapPt, kind, view, p, flags)) return true;
  return false;
}

TDocItem* TFramedFigureSet::Clone() {
  // Creation by class name gives a copy of the set's actual class. The caller owns the result.
  std::unique_ptr<TMyPersistent> copy = CreateDrawObject(ClassName(), Owner);
  copy->Assign(this);
  return static_cast<TDocItem*>(copy.release());
}

void TFramedFigureSet::InsertPlacedClones(TUndoSaveComponentList* list, Integer index, TDocView* view) {
  for (TTxCollectFigure* l : MemberLists()) {
    // Inserting at the same index from last to first keeps a list's order: A, B, C go in as C, B,
    // A and stand as A, B, C. The members of a later list end up ahead of those of an earlier one.
    for (Integer i = l ? l->GetCount() - 1 : -1; i >= 0; --i) {
      auto* member = dynamic_cast<TCustomFigure*>(l->GetItem(i));
      if (!member) continue;
      std::unique_ptr<TDocItem> clone(member->Clone());
      auto* c = dynamic_cast<TCustomFigure*>(clone.get());
      if (!c) continue;
      list->Insert(index, c);
      // Ownership is given up only once the list has taken the clone, so a throwing Insert still
      // frees it.
      clone.release();
      // The clone stands where the set stood, under the set's own owner set, and therefore has to
      // absorb the set's placement below.
      c->OwnerSet = OwnerSet;
      c->SetDocument(Document);
      c->Invalidate();
      c->ApplyPlacement(this);
      c->Changed();
      if (view) view->Select(c, true);
      if (Document) Document->NotifyFigureAdded(c);
    }
  }
}

Integer TFramedFigureSet::ReplaceByMembers(TDocView* view) {
  auto* list = dynamic_cast<TUndoSaveComponentList*>(Owner);
  if (!list) return -1;
  // The set is taken out but not freed here, as its members are still to be cloned.
  Integer index = list->Remove(this);
  if (index < 0) return -1;
  InsertPlacedClones(list, index, view);
  return index;
}

void TFramedFigureSet::ReadBlockFrame(TReader& reader) {
  Origin.X = reader.ReadFloat();
  Origin.Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  FrameVisible = reader.ReadBoolean();
}

void TFramedFigureSet::WriteBlockFrame(TWriter& writer) {
  writer.WriteFloat(Origin.X);
  writer.WriteFloat(Origin.Y);
  writer.WriteFloat(Width);
  writer.WriteFloat(Height);
  writer.WriteBoolean(FrameVisible);
}

void TFramedFigureSet::ReadMemberList(TReader& reader) {
  CurrentList->ReadData(reader);
  for (Integer i = 0; i < CurrentList->GetCount(); ++i)
    if (auto* f = dynamic_cast<TCustomFigure*>(CurrentList->GetItem(i))) f->OwnerSet = this;
  CurrentList->Refresh();
}

void TFramedFigureSet::ExplodeMembers(TDocView* view, bool undoFirst) {
  // When no undo is kept, the undo step frees the set (it would have owned it): nothing of the
  // set is read after that step, and the deselection finds it no longer selected.
  TDocument* document = Document;
  if (document) document->NotifyFigureRemoved(this);
  if (ReplaceByMembers(view) < 0) return;
  // Blocks mark the document before the undo step, child sets after it.
  if (document && !undoFirst) document->SetModified(true);
  if (view) view->SaveUndo(4);
  if (document && undoFirst) document->SetModified(true);
  if (view) view->Deselect(this);
}

// ---- TTxBlock ----

KX_DRAW_CLASS_INFO(TTxBlock, TFramedFigureSet)

TTxBlock::TTxBlock(TMyPersistent* owner) : TFramedFigureSet(owner) {
  KindName = Utf8ToAnsi("图块");
  // With a clear pen a new block draws no border and its frame gives no snap points.
  Pen.SetStyle(psClear);
}

void TTxBlock::SetFrameSize(double w, double h) {
  Width = w;
  Height = h;
}

void TTxBlock::GetBounds(TRect& r) {
  TFramedFigureSet::GetBounds(r);
  NormalizeRect(r, 2);
}

void TTxBlock::PaintFrame(TCanvas* canvas) {
  TPoint c[5];
  GetCorners(c);
  std::vector<TPoint> poly(c, c + 5);
  // Filling comes before the test for a clear pen, so a block can show a background without a
  // border.
  if (Brush.GetStyle() != bsClear) {
    canvas->BeginPath();
    canvas->Polygon(poly);
    canvas->EndPath();
    canvas->FillPath();
  }
  if (Pen.GetStyle() == psClear) return;
  const std::vector<Integer>& pattern = PenStylePattern(Pen.GetStyle());
  canvas->BeginPath();
  if (!pattern.empty())
    DrawPatternPoints(canvas, poly.data(), 5, pattern);
  else
    canvas->Polygon(poly);
  canvas->EndPath();
  canvas->StrokePath();
}

void TTxBlock::Paint(TDrawContext ctx) {
  // Painted before the clip is set, so the members cover the frame and the clip does not cut its
  // line.
  PaintFrame(ctx.Canvas);
  TCanvas* c = ctx.Canvas;
  TRect b;
  GetBounds(b);
  NormalizeRect(b, 2);
  Integer saved = c->SaveDC();
  // The clip is the upright rectangle around the frame, so members of a rotated block can show
  // beyond its slanted edges.
  c->IntersectClipRect(b.Left, b.Top, b.Right, b.Bottom);
  try {
    DrawFigureList(CurrentList, ctx);
  } catch (...) {
    // The clip must not outlast this call on the caller's canvas, even when a member's painting
    // throws.
    c->RestoreDC(saved);
    throw;
  }
  c->RestoreDC(saved);
}

void TTxBlock::Recalculate() {
  CurrentList->Recalculate();
  TFramedFigureSet::Recalculate();
}

void TTxBlock::Refresh() {
  Changed();
  CurrentList->Refresh();
}

void TTxBlock::Explode(TDocView* view) { ExplodeMembers(view); }

void TTxBlock::ExplodeInto(TTxBlock* block, TDocView* view) {
  auto* list = dynamic_cast<TUndoSaveComponentList*>(block->Owner);
  if (!list) return;
  Integer index = list->Remove(block);
  if (index < 0) return;
  // The old selection goes first, so that the placed copies are selected alone.
  if (view) view->Select(nullptr, false);
  block->InsertPlacedClones(list, index, view);
  if (view) view->SaveUndo(1);
  if (block->Document) block->Document->SetModified(true);
}

void TTxBlock::ReadData(TReader& reader) {
  TFramedFigureSet::ReadData(reader);
  ReadBlockFrame(reader);
  ReadMemberList(reader);
}

void TTxBlock::WriteData(TWriter& writer) {
  TFramedFigureSet::WriteData(writer);
  WriteBlockFrame(writer);
  CurrentList->WriteData(writer);
}

void TTxBlock::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TTxBlock*>(dest);
  if (!d) return TFramedFigureSet::AssignTo(dest);
  WithUpdating(*d, [&] {
    TFramedFigureSet::AssignTo(d);
    // The gaps are not in the stored record, so copying is the only way they pass to another block
    // here.
    d->HorzFillGap = HorzFillGap;
    d->VertFillGap = VertFillGap;
  });
}

// ---- TChildFigureSet ----

KX_DRAW_CLASS_INFO(TChildFigureSet, TFramedFigureSet)

TChildFigureSet::TChildFigureSet(TMyPersistent* owner) : TFramedFigureSet(owner) { KindName = Utf8ToAnsi("子图形"); }

TFloatPoint TChildFigureSet::GetMemberAnchor() const {
  // Scale and Origin apply, Angle does not: BaseX 10 with scale 2 and Origin.X 5 gives 25.
  return {GetScale() * BaseX + Origin.X, GetScale() * BaseY + Origin.Y};
}

std::vector<TTxCollectFigure*> TChildFigureSet::MemberLists() const {
  std::vector<TTxCollectFigure*> lists;
  for (Integer i = 0; i < LayerCount(); ++i) lists.push_back(LayerList(i));
  return lists;
}

void TChildFigureSet::Explode(TDocView* view) { ExplodeMembers(view, true); }

void TChildFigureSet::ReadData(TReader& reader) {
  TFramedFigureSet::ReadData(reader);
  ReadFrameAndLayers(reader);
}

void TChildFigureSet::WriteData(TWriter& writer) {
  TFramedFigureSet::WriteData(writer);
  WriteFrameAndLayers(writer);
}

void TChildFigureSet::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TChildFigureSet*>(dest);
  if (!d) return TFramedFigureSet::AssignTo(dest);
  d->CopyAllLayers(*this);
  TFramedFigureSet::AssignTo(d);
}

void TFramedFigureSet::ShowProperties(TDocView* view) { ShowFramedSetProperties(this, view, !IsBlockFrame()); }

}  // namespace kx
