/*
 * Implements the layered figure container and the closed-outline figure, with the list helpers and
 * fill tiling they use. Each layer is a line in Layers whose object is its figure list, and
 * CurrentList is a second pointer to one of those lists, so code that rebuilds the layers has to
 * keep the two in step. Reading and copying layers follow the same path: drop every list but
 * CurrentList, append lines, fill their lists, then make sure a current layer exists. A closed
 * figure turns its outline into DevicePolygon when its bounds are taken; painting and regions use
 * that stored polygon, so it has to be refreshed after a change of shape or placement.
 */
#include "drawing/FigureSet.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "platform/graphics/Bitmap.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TTxCollectFigure, TUndoSaveComponentList)
KX_DRAW_CLASS_INFO(TCustomFigureSet, TCustomFigure)
KX_DRAW_CLASS_INFO(TCustomWdbxFigure, TCustomFigure)

Integer LayerLineState(const std::string& line) {
  // The first equals sign ends the name: "A=3" gives 3, while "A=B=1" leaves "B=1", which is not a
  // number, and gives 0.
  size_t eq = line.find('=');
  return eq == std::string::npos ? 0 : StrToIntDef(line.substr(eq + 1), 0);
}

namespace {

bool Painted(Integer state) { return state == 1 || state == 2 || state == 3; }

void InflateNormalized(TRect& r, Integer n) { NormalizeRect(r, n); }

// The integer rectangle of two world points, each checked and rounded.
TRect RectOf(const TFloatPoint& a, const TFloatPoint& b) {
  // The corners are taken as they come, not sorted, so Left can exceed Right in a turned frame; a
  // caller that needs ordered edges normalizes the result.
  TPoint p = FloatToPoint(a), q = FloatToPoint(b);
  return Rect(p.X, p.Y, q.X, q.Y);
}

}  // namespace

// ---- lists ----

void DrawFigureList(TUndoSaveComponentList* list, const TDrawContext& ctx) {
  for (Integer i = list->GetCount() - 1; i >= 0; --i)
    if (auto* f = dynamic_cast<TCustomFigure*>(list->GetItem(i))) f->Draw(ctx);
}

// Walks the list in the opposite direction to DrawFigureList, so where figures overlap the one
// painted on top is found.
TCustomFigure* FindFigureInList(TUndoSaveComponentList* list, const TFloatPoint& p, TClass figureClass,
                                double unitsPerPixel) {
  for (Integer i = 0; i < list->GetCount(); ++i) {
    auto* f = dynamic_cast<TCustomFigure*>(list->GetItem(i));
    if (!f || (figureClass && !f->InheritsFrom(figureClass))) continue;
    if (f->HitTest(p, unitsPerPixel)) return f;
  }
  return nullptr;
}

void TakeFigureFromList(TUndoSaveComponentList* list, TCustomFigure* figure) {
  try {
    // Remove gives a negative result for a figure that is not in the list, and EndEdit is then
    // skipped. Because errors stop here, RemoveFigure still goes on to clear the owner set.
    if (list && list->Remove(figure) >= 0) figure->EndEdit(nullptr);
  } catch (const Exception&) {
  }
}

// ---- TCustomFigureSet ----

TCustomFigureSet::TCustomFigureSet(TMyPersistent* owner) : TCustomFigure(owner) {
  // The list has to exist before its line is added, since the line carries it as its object. A new
  // set thus starts with one layer of state 2 that matches CurrentList.
  CurrentList = new TTxCollectFigure(this);
  Layers.AddObject(Utf8ToAnsi("图层1=2"), CurrentList);
}

TCustomFigureSet::~TCustomFigureSet() { FreeLayers(); }

void TCustomFigureSet::FreeLayers() {
  // CurrentList is normally also the object of a layer line; collecting the pointers in a set
  // first makes each list be deleted once.
  std::set<TTxCollectFigure*> lists;
  for (Integer i = 0; i < LayerCount(); ++i)
    if (TTxCollectFigure* l = LayerList(i)) lists.insert(l);
  if (CurrentList) lists.insert(CurrentList);
  // The lines and the map keyed by list are emptied before the lists are deleted, so neither holds
  // a pointer to a freed list.
  Layers.Clear();
  LayerLinesW.clear();
  CurrentList = nullptr;
  for (TTxCollectFigure* l : lists) delete l;
}

TTxCollectFigure* TCustomFigureSet::LayerList(Integer index) const {
  return static_cast<TTxCollectFigure*>(Layers.GetObject(index));
}

void TCustomFigureSet::SetWidth(double w) {
  // A zero or negative width is ignored and the former one kept. Reading and assignment write the
  // field directly and do not pass through this check.
  if (w > 0) Width = w;
}

void TCustomFigureSet::SetHeight(double h) {
  if (h > 0) Height = h;
}

void TCustomFigureSet::SetOrigin(const TFloatPoint& p) {
  Origin = p;
  Changed();
}

void TCustomFigureSet::AddFigure(TCustomFigure* f) {
  if (!f) return;
  CurrentList->Insert(0, f);
  f->OwnerSet = this;
}

void TCustomFigureSet::RemoveFigure(TCustomFigure* f) {
  if (!f || f == this) return;
  // The list is taken from the figure's owner rather than searched for, so a figure of any layer
  // can be removed. With an owner that is no such list nothing is taken out, but the owner set is
  // still cleared.
  TakeFigureFromList(dynamic_cast<TUndoSaveComponentList*>(f->Owner), f);
  f->OwnerSet = nullptr;
}

TCustomFigure* TCustomFigureSet::FindFigureAt(const TFloatPoint& p, TClass figureClass, double unitsPerPixel) {
  // Only the current layer is searched here. The set itself is the answer only when exactly its
  // own class is asked for and no member matched, so a nested set under the point wins over this
  // one.
  if (TCustomFigure* f = FindFigureInList(CurrentList, p, figureClass, unitsPerPixel)) return f;
  if (figureClass == TCustomFigureSet::StaticClass() && HitTest(p, unitsPerPixel)) return this;
  return nullptr;
}

void TCustomFigureSet::GetBounds(TRect& r) {
  TFloatPoint p1, p2;
  LocalToWorld(Origin.X, Origin.Y, p1);
  // Width and Height are unscaled, so the set's own scale is applied before the mapping: origin
  // (10, 20), scale 2, width 30 and height 5 put the far corner at (70, 30).
  LocalToWorld(Origin.X + GetScale() * Width, Origin.Y + GetScale() * Height, p2);
  r = RectOf(p1, p2);
}

void TCustomFigureSet::MoveBy(TDocView* view, double dx, double dy) {
  // The distances come in world units but Origin does not, so they are divided by the chain scale:
  // at scale 4 a dx of 10 moves Origin.X by 2.5.
  double k = GetChainScale();
  MoveTo(view, Origin.X + dx / k, Origin.Y + dy / k);
}

void TCustomFigureSet::MoveTo(TDocView*, double x, double y) {
  if (x == Origin.X && y == Origin.Y) return;
  // Must run while Origin still has the old value, so that the area being left is the one marked
  // for repainting.
  Invalidate();
  WithUpdating(*this, [&] { Origin = {x, y}; });
  Changed();
}

void TCustomFigureSet::Paint(TDrawContext ctx) {
  TCanvas* c = ctx.Canvas;
  TRect b;
  GetBounds(b);
  if (FrameVisible) {
    std::vector<TPoint> frame{{b.Left, b.Top}, {b.Left, b.Bottom}, {b.Right, b.Bottom}, {b.Right, b.Top},
                              {b.Left, b.Top}};
    c->Polyline(frame);
  }
  // The frame is drawn before the clip is set, so only the members are cut off at the frame.
  Integer saved = c->SaveDC();
  // The clip is one unit larger than the frame, which keeps figures lying on its edge from losing
  // their outer line.
  InflateNormalized(b, 1);
  c->IntersectClipRect(b.Left, b.Top, b.Right, b.Bottom);
  try {
    for (Integer i = 0; i < LayerCount(); ++i)
      if (Painted(LayerState(i)) && LayerList(i)) DrawFigureList(LayerList(i), ctx);
  } catch (...) {
    // The saved state is restored on an error too; otherwise the clip would stay on the canvas for
    // whatever is drawn next.
    c->RestoreDC(saved);
    throw;
  }
  c->RestoreDC(saved);
}

bool TCustomFigureSet::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  // In local coordinates the frame is upright, so comparing against its four edges is enough even
  // when the set is rotated. Points on an edge count as inside, and the tolerance is not used.
  WorldToLocal(p.X, p.Y, l);
  return Origin.X <= l.X && l.X <= Origin.X + GetWidth() * GetScale() && Origin.Y <= l.Y &&
         l.Y <= Origin.Y + GetHeight() * GetScale();
}

void TCustomFigureSet::SetDocument(TDocument* doc) {
  TCustomFigure::SetDocument(doc);
  // Hidden and locked layers are included, so no member is left with a former document.
  ForEachMember([doc](TCustomFigure* f) { f->SetDocument(doc); });
}

void TCustomFigureSet::ReadBinary(TStream& stream) {
  Byte b[4];
  stream.ReadBuffer(b, 4);
  // The count is stored low byte first: bytes 2, 1, 0, 0 give 2 + 256 = 258.
  Integer n = Integer(Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24);
  for (Integer i = 0; i < n; ++i) {
    // The layers must already exist, as this only fills their lists. A count larger than the
    // layers present fails at the first surplus index, after the earlier layers were read; a
    // negative count reads nothing.
    if (i >= LayerCount()) throw EListError(Format("List index out of bounds (%d)", {i}));
    LayerList(i)->ReadBinary(stream);
  }
}

void TCustomFigureSet::WriteBinary(TStream& stream) {
  Integer n = LayerCount();
  Byte b[4] = {Byte(n), Byte(n >> 8), Byte(n >> 16), Byte(n >> 24)};
  stream.WriteBuffer(b, 4);
  for (Integer i = 0; i < n; ++i) LayerList(i)->WriteBinary(stream);
}

void TCustomFigureSet::MoveFigureToLayer(TCustomFigure* figure, Integer fromIndex, Integer toIndex) {
  // Without this test a move to the same layer would bring the figure to the front.
  if (fromIndex == toIndex) return;
  TakeFigureFromList(LayerList(fromIndex), figure);
  LayerList(toIndex)->Insert(0, figure);
}

WideString TCustomFigureSet::WholeLayerLine(Integer index) const {
  // The wide form is looked up by list, so it stays with its layer if line indexes shift. An empty
  // result tells callers to use the line in Layers.
  const auto at = LayerLinesW.find(LayerList(index));
  return at != LayerLinesW.end() && WholeTextCounts(Layers.Get(index), at->second) ? at->second : WideString();
}

void TCustomFigureSet::SetLayerLine(Integer index, std::u16string_view line) {
  AnsiString ansi;
  WideString whole;
  SetWholeText(ansi, whole, line);
  Layers.Put(index, ansi);
  // An empty wide form means the line in Layers says everything, so an entry left from an earlier
  // name is removed.
  if (whole.empty())
    LayerLinesW.erase(LayerList(index));
  else
    LayerLinesW[LayerList(index)] = whole;
}

std::string TCustomFigureSet::ShownLayerName(Integer index) const {
  if (index < 0 || index >= LayerCount()) return std::string();
  const WideString whole = WholeLayerLine(index);
  if (whole.empty()) return AnsiToUtf8(Layers.Names(index));
  const size_t eq = whole.find(u'=');
  return eq == WideString::npos ? std::string() : WideToUtf8(std::u16string_view(whole).substr(0, eq));
}

std::vector<std::string> TCustomFigureSet::ShownLayerNames() const {
  std::vector<std::string> names;
  for (Integer i = 0; i < LayerCount(); ++i) names.push_back(ShownLayerName(i));
  return names;
}

std::string TCustomFigureSet::GetCurrentLayerName() const {
  Integer i = Layers.IndexOfObject(CurrentList);
  return i >= 0 ? Layers.Names(i) : std::string();
}

Integer TCustomFigureSet::GetLayerIndexOf(const TCustomFigure* figure) const {
  for (Integer i = 0; i < LayerCount(); ++i)
    if (LayerList(i) && LayerList(i)->IndexOf(figure) >= 0) return i;
  return LayerCount();
}

std::string TCustomFigureSet::GetLayerNameOf(const TCustomFigure* figure) const {
  Integer i = GetLayerIndexOf(figure);
  // An index equal to the layer count is the "not found" answer of GetLayerIndexOf and must not be
  // used to read a line.
  return i < LayerCount() ? Layers.Names(i) : std::string();
}

void TCustomFigureSet::CopyCurrentList(TUndoSaveComponentList* source) {
  Invalidate();
  CurrentList->Assign(source);
  // The new figures must point to this set rather than to the one they came from. The document is
  // not set here; AssignTo does that itself afterwards.
  for (Integer i = 0; i < CurrentList->GetCount(); ++i)
    if (auto* f = dynamic_cast<TCustomFigure*>(CurrentList->GetItem(i))) f->OwnerSet = this;
  Changed();
}

void TCustomFigureSet::ClearLayersKeepingCurrentList() {
  // CurrentList survives but no line refers to it once Layers is cleared, so callers have to add
  // lines again and finish with EnsureCurrentLayer.
  for (Integer i = 0; i < LayerCount(); ++i)
    if (LayerList(i) != CurrentList) delete LayerList(i);
  Layers.Clear();
  // The keys are list addresses; a new list could get the address of a deleted one and would then
  // find its old name.
  LayerLinesW.clear();
}

TTxCollectFigure* TCustomFigureSet::AddLayerLine(const std::string& line, Integer state) {
  // Only the first current layer takes CurrentList: sharing it between two lines would paint
  // and write its figures twice and lose those of the other layer.
  bool current = state == 2 && Layers.IndexOfObject(CurrentList) < 0;
  // A later line of state 2 keeps its text, and so is still painted, but its figures go into a
  // list of its own.
  TTxCollectFigure* list = current ? CurrentList : new TTxCollectFigure(this);
  Layers.AddObject(line, list);
  return list;
}

void TCustomFigureSet::EnsureCurrentLayer() {
  // Figures drawn, pasted or grouped go into the current layer: a set without one would take
  // them into a list that is neither painted nor stored. Such a set gets the default current
  // layer back, on top of the others, under a name none of them has.
  if (Layers.IndexOfObject(CurrentList) >= 0) return;
  std::string name;
  // Takes the lowest free number: with layers numbered 1 and 3 the new one gets 2. The search ends
  // after at most one try more than there are layers.
  for (Integer k = 1;; ++k) {
    name = Utf8ToAnsi("图层") + IntToStr(k);
    bool used = false;
    for (Integer i = 0; i < LayerCount() && !used; ++i) used = Layers.Names(i) == name;
    if (!used) break;
  }
  Layers.AddObject(name + "=2", CurrentList);
}

void TCustomFigureSet::CopyAllLayers(const TCustomFigureSet& source) {
  // Source has to be a different set, because this set's lines are gone before the loop reads
  // Source.
  ClearLayersKeepingCurrentList();
  for (Integer i = 0; i < source.LayerCount(); ++i) {
    TTxCollectFigure* target = AddLayerLine(source.Layers.Get(i), source.LayerState(i));
    const WideString whole = source.WholeLayerLine(i);
    // Stored under the new list, since the source's entry is keyed by the source's own list.
    if (!whole.empty()) LayerLinesW[target] = whole;
    target->Assign(source.LayerList(i));
    for (Integer j = 0; j < target->GetCount(); ++j)
      if (auto* f = dynamic_cast<TCustomFigure*>(target->GetItem(j))) {
        f->OwnerSet = this;
        f->SetDocument(Document);
      }
  }
  EnsureCurrentLayer();
}

void TCustomFigureSet::ReadLayers(TReader& reader) {
  // Read before anything is cleared, so a failure on the count leaves the present layers as they
  // are.
  Integer n = reader.ReadInteger();
  ClearLayersKeepingCurrentList();
  // Every layer takes bytes, so a count beyond the data ends in a read error.
  for (Integer i = 0; i < n; ++i) {
    AnsiString line;
    WideString whole;
    ReadWholeText(reader, line, whole);
    size_t eq = line.find('=');
    Integer state;
    // Stricter than LayerLineState: a line without a numeric state, such as "A=", is a read error
    // here and not a hidden layer.
    if (eq == std::string::npos || !TryStrToInt(line.substr(eq + 1), state)) throw EReadError(SInvalidPropertyValue);
    // The list is attached to its line before it is filled, so if reading the figures fails it
    // already belongs to the set and is freed with it.
    TTxCollectFigure* list = AddLayerLine(line, state);
    if (!whole.empty()) LayerLinesW[list] = whole;
    list->ReadData(reader);
    for (Integer j = 0; j < list->GetCount(); ++j)
      if (auto* f = dynamic_cast<TCustomFigure*>(list->GetItem(j))) {
        f->OwnerSet = this;
        f->SetDocument(Document);
      }
  }
  EnsureCurrentLayer();
}

void TCustomFigureSet::WriteLayers(TWriter& writer) {
  writer.WriteInteger(LayerCount());
  for (Integer i = 0; i < LayerCount(); ++i) {
    WriteWholeText(writer, Layers.Get(i), WholeLayerLine(i));
    LayerList(i)->WriteData(writer);
  }
}

void TCustomFigureSet::ReadFrameAndLayers(TReader& reader) {
  // The order must match WriteFrameAndLayers exactly, as the values carry no names.
  BaseX = reader.ReadFloat();
  BaseY = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  Origin.X = reader.ReadFloat();
  Origin.Y = reader.ReadFloat();
  ReadLayers(reader);
}

void TCustomFigureSet::WriteFrameAndLayers(TWriter& writer) {
  writer.WriteFloat(BaseX);
  writer.WriteFloat(BaseY);
  // The virtual getters are used, so a set that overrides its size stores that size, while reading
  // puts it back into the plain field.
  writer.WriteFloat(GetWidth());
  writer.WriteFloat(GetHeight());
  writer.WriteFloat(Origin.X);
  writer.WriteFloat(Origin.Y);
  WriteLayers(writer);
}

void TCustomFigureSet::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomFigureSet*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    TCustomFigure::AssignTo(d);
    d->BaseX = BaseX;
    d->BaseY = BaseY;
    d->SetOrigin(Origin);
    d->Width = Width;
    d->Height = Height;
    // Only the current layer's figures are copied; the target keeps its layer lines and its other
    // layers. Copying all layers is the work of CopyAllLayers.
    d->CopyCurrentList(CurrentList);
    for (Integer i = 0; i < d->CurrentList->GetCount(); ++i)
      if (auto* f = dynamic_cast<TCustomFigure*>(d->CurrentList->GetItem(i))) {
        f->OwnerSet = d;
        f->SetDocument(d->Document);
      }
  });
}

// ---- TCustomWdbxFigure ----

void TCustomWdbxFigure::UpdateDevicePolygon() {
  TPointList pts = FlattenOutline(Outline);
  std::vector<TPoint> poly;
  poly.reserve(pts.size() + 1);
  for (const TFloatPoint& p : pts) {
    TFloatPoint w;
    LocalToWorld(p.X, p.Y, w);
    TPoint q;
    // One point out of range discards the whole polygon, so the figure is not painted at all
    // rather than painted with a corner missing.
    if (!CheckedWorldPoint(w, q)) {
      DevicePolygon.clear();
      return;
    }
    poly.push_back(q);
  }
  // Repeats the first point to close the shape: four corners become five points.
  if (!poly.empty()) poly.push_back(poly.front());
  DevicePolygon = std::move(poly);
}

void TCustomWdbxFigure::GetBounds(TRect& r) {
  const TSegmentList& segs = Outline.Segments;
  if (segs.size() < 2) {
    r = TRect{};
    return;
  }
  TFloatPoint lo, hi;
  SegmentExtent(segs, lo, hi);
  TFloatPoint a, b;
  LocalToWorld(lo.X, lo.Y, a);
  LocalToWorld(hi.X, hi.Y, b);
  r = RectOf(a, b);
  NormalizeRect(r, 0);
  // Taking the bounds also refreshes DevicePolygon; PaintFillBlock depends on this side effect.
  UpdateDevicePolygon();
}

std::unique_ptr<TRegion> TCustomWdbxFigure::GetRegion() {
  return std::make_unique<TRegion>(
      TRegion::CreatePolygon(DevicePolygon.data(), Integer(DevicePolygon.size()), WINDING));
}

std::unique_ptr<TRegion> TCustomWdbxFigure::GetDeviceRegion(TCanvas* dc) {
  // LPtoDP converts the points in place, so it works on a copy and DevicePolygon stays in world
  // units.
  std::vector<TPoint> pts = DevicePolygon;
  dc->LPtoDP(pts.data(), Integer(pts.size()));
  return std::make_unique<TRegion>(TRegion::CreatePolygon(pts.data(), Integer(pts.size()), WINDING));
}

bool TCustomWdbxFigure::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  // Tests the exact outline, not the flattened polygon, so a hit does not depend on DevicePolygon
  // being current or filled. Only the interior is tested; the tolerance is not used.
  return PointInOutline(l, Outline);
}

void TCustomWdbxFigure::PaintDevicePolygon(TCanvas* canvas, bool fillToo) {
  PaintClosedPolygon(canvas, DevicePolygon, Brush.GetStyle(), Pen.GetStyle(), fillToo);
}

void PaintClosedPolygon(TCanvas* canvas, const std::vector<TPoint>& points, TBrushStyle brush, TPenStyle pen,
                        bool fillToo) {
  if (fillToo && brush != bsClear) {
    // Fill and stroke use separate paths, because FillPath consumes the path and the outline has
    // to be built again for the stroke.
    canvas->BeginPath();
    canvas->Polygon(points);
    canvas->EndPath();
    canvas->FillPath();
  }
  if (pen == psClear) return;
  canvas->BeginPath();
  const std::vector<Integer>& pattern = PenStylePattern(pen);
  // An empty pattern means an unbroken line. The pattern routine gets plain points, so the
  // repeated first point is what supplies the closing edge.
  if (!pattern.empty())
    DrawPatternPoints(canvas, points.data(), Integer(points.size()), pattern);
  else
    canvas->Polygon(points);
  canvas->EndPath();
  canvas->StrokePath();
}

void TCustomWdbxFigure::Paint(TDrawContext ctx) {
  if (DevicePolygon.empty()) return;
  if (!FillBlock) return PaintDevicePolygon(ctx.Canvas, true);
  // The outline comes second so that the tiles do not cover its inner half.
  PaintFillBlock(ctx);
  PaintDevicePolygon(ctx.Canvas, false);
}

namespace {

// The range 0 .. last of tile indexes along one axis whose tiles (of Size, from Start) meet the
// visible span [lo, hi); the tile count of the whole extent otherwise. False when none is visible.
bool TileRange(Integer start, Integer extent, Integer size, Integer lo, Integer hi, Int64& first, Int64& last) {
  first = 0;
  last = Int64(std::abs(Int64(extent))) / size;
  // Size must be above zero, which both callers check first. One spare tile on each side covers
  // the truncating division: start 0, extent 1000, size 100 and a visible span of 350 to 620 give
  // tiles 2 to 7. The 64-bit arithmetic keeps the differences from overflowing.
  first = std::max<Int64>(first, (Int64(lo) - start) / size - 1);
  last = std::min<Int64>(last, (Int64(hi) - start) / size + 1);
  return first <= last;
}

}  // namespace

void TCustomWdbxFigure::PaintFillBlock(TDrawContext ctx) {
  auto* block = dynamic_cast<TCustomFigureSet*>(FillBlock);
  if (!block || DevicePolygon.empty()) return;
  TRect bounds;
  // Must come before GetDeviceRegion, which uses the polygon that GetBounds rebuilds.
  GetBounds(bounds);
  auto region = GetDeviceRegion(ctx.Canvas);
  if (region) PaintFillTiles(*this, ctx, block, *region, bounds);
}

void PaintFillTiles(TCustomFigure& owner, TDrawContext ctx, TCustomFigureSet* block, const TRegion& deviceClip,
                    const TRect& bounds) {
  TCanvas* c = ctx.Canvas;
  Integer saved = c->SaveDC();
  c->ExtSelectClipRgn(&deviceClip, RGN_AND);
  TRect visible;
  // The clip box comes back in logical units, so it can be compared with the bounds directly; it
  // is sorted next because an axis may run the other way.
  c->GetClipBox(visible);
  NormalizeRect(visible, 0);
  Integer width = bounds.Right - bounds.Left, height = bounds.Bottom - bounds.Top;
  // The pattern is tiled in the filled figure's own set, the frame its scale was fitted to when
  // the fill was given, so that tiles and tile picture agree; the owner it had (the page, after
  // a change) is given back afterwards, so every paint lays the same tiles.
  TCustomFigureSet* foundOwner = block->OwnerSet;
  block->OwnerSet = owner.OwnerSet;
  try {
    // These lengths are in the owner set's frame and place the tiles; the world lengths below
    // serve to count them.
    double tw = block->GetWidth() * block->GetScale(), th = block->GetHeight() * block->GetScale();
    double worldW = block->LocalLengthToWorld(tw), worldH = block->LocalLengthToWorld(th);
    if (c->GetDeviceCaps(TECHNOLOGY) == DT_RASPRINTER) {
      // A tile that rounds to nothing would divide by zero: no tiled fill then.
      Integer sx = RoundToInt(worldW), sy = RoundToInt(worldH);
      Int64 i0, i1, j0, j1;
      if (sx > 0 && sy > 0 && TileRange(bounds.Left, width, sx, visible.Left, visible.Right, i0, i1) &&
          TileRange(bounds.Top, height, sy, visible.Top, visible.Bottom, j0, j1)) {
        TFloatPoint base;
        owner.WorldToLocal(bounds.Left, bounds.Top, base);
        for (Int64 i = i0; i <= i1; ++i)
          for (Int64 j = j0; j <= j1; ++j) {
            // Steps by the unrounded size, so rounding does not add up: a tile 10.4 wide is
            // counted as 10, yet tile 50 starts 520 from the corner, not 500.
            block->SetOrigin({base.X + double(i) * tw, base.Y + double(j) * th});
            block->Draw(ctx);
          }
      }
    } else {
      double k = owner.GetChainScale();
      double wd = block->LocalLengthToWorld(block->GetWidth() * block->GetScale());
      double hd = block->LocalLengthToWorld(block->GetHeight() * block->GetScale());
      // A length too large to round safely becomes 0, which the test below treats as nothing to
      // tile.
      Integer w = std::fabs(wd) < 1e9 ? RoundToInt(wd) : 0, h = std::fabs(hd) < 1e9 ? RoundToInt(hd) : 0;
      Int64 i0, i1, j0, j1;
      // The product is taken in 64 bits, since 100000 by 100000 would overflow an Integer. A tile
      // beyond the surface limit gives no tiled fill.
      if (w > 0 && h > 0 && Int64(w) * h <= TMemorySurface::MaxSurfacePixels &&
          TileRange(bounds.Left, width, w, visible.Left, visible.Right, i0, i1) &&
          TileRange(bounds.Top, height, h, visible.Top, visible.Bottom, j0, j1)) {
        TBitmap tile(w, h);
        TCanvas* tc = tile.Canvas();
        // This mode has to be set first, as the extents are ignored in the fixed modes. The result
        // is one unit per pixel with y upward: y = h falls on pixel row 0 and y = 0 on row h.
        tc->SetMapMode(MM_ANISOTROPIC);
        tc->SetViewportExtEx(2540, -2540);
        tc->SetWindowExtEx(2540, 2540);
        tc->SetWindowOrgEx(0, h);
        // Without an owner set the block no longer gets the chain scale, so its own scale takes it
        // over for the drawing: scale 0.5 with k = 4 becomes 2, and is divided back to 0.5
        // afterwards.
        block->OwnerSet = nullptr;
        block->SetScale(block->GetScale() * k);
        block->SetOrigin({0, 0});
        block->DrawToDC(tc, ctx.View, Rect(0, 0, w, h));
        block->SetScale(block->GetScale() / k);
        block->OwnerSet = owner.OwnerSet;
        // Back to plain pixels, so that the source rectangle of CopyRect covers the bitmap
        // exactly.
        tc->SetMapMode(MM_TEXT);
        tc->SetWindowOrgEx(0, 0);
        tc->SetViewportOrgEx(0, 0);
        // Tiles are laid at whole multiples of the rounded size and so meet without gaps: left
        // edge 100 and width 30 put tile 2 at 160 to 190.
        for (Int64 i = i0; i <= i1; ++i)
          for (Int64 j = j0; j <= j1; ++j)
            c->CopyRect(Rect(Integer(bounds.Left + i * w), Integer(bounds.Top + j * h),
                             Integer(bounds.Left + (i + 1) * w), Integer(bounds.Top + (j + 1) * h)),
                        tc, Rect(0, 0, w, h));
      }
    }
  } catch (...) {
    block->OwnerSet = foundOwner;
    c->RestoreDC(saved);
    throw;
  }
  block->OwnerSet = foundOwner;
  c->RestoreDC(saved);
}

}  // namespace kx
