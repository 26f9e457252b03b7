/*
 * Keeps a picture in a frame and handles its drawing, dragging and storage. The frame and flags go
 * through ReadData and WriteData, while the graphic travels separately as a tagged, sized block
 * through ReadBinary and WriteBinary. The origin X, Y is a plain local position, but Width and
 * Height are multiplied by the scale wherever the frame is measured. Frame helpers receive the
 * object twice, once as the figure and once as its frame geometry.
 */
#include "figures/Picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "drawing/view/KxCAD.h"
#include "figures/FigureKind.h"
#include "figures/forms/FrameForms.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomTxPicture, TCustomFigure)
KX_DRAW_CLASS_INFO(TTxPicture, TCustomTxPicture)

namespace {

// The position in this table is the tag stored in drawings, so entries must keep their places and
// a new class can only go at the end. Entry 0 stands for no known class.
const char* const kTagClasses[] = {"", "TBitmap", "TJPEGImage", "TPNGObject", "TMetafile", "TIcon", "TGIFImage",
                                   "TmyGIFImage"};
constexpr Cardinal kTagCount = sizeof(kTagClasses) / sizeof(kTagClasses[0]);

// A class outside the table gives 0. WriteBinary then stores tag 0 with a real size, and
// ReadBinary finds the class from the bytes.
Cardinal TagOf(const TGraphic& g) {
  for (Cardinal t = 1; t < kTagCount; ++t)
    if (SameText(g.ClassName(), kTagClasses[t])) return t;
  return 0;
}

// Writes the low byte first whatever the machine's own byte order: 258 becomes 2, 1, 0, 0.
void PutUInt32(TStream& s, Cardinal v) {
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  s.WriteBuffer(b, 4);
}

Cardinal GetUInt32(TStream& s) {
  Byte b[4];
  s.ReadBuffer(b, 4);
  // The bytes are widened before the shift; a plain int could overflow when the top byte moves up
  // by 24.
  return Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24;
}

}  // namespace

TCustomTxPicture::TCustomTxPicture(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("图片"); }

void TCustomTxPicture::SetStretch(bool v) {
  if (v == Stretch) return;
  Stretch = v;
  if (v) return;
  // The frame is drawn at scale times Width, so the scale is divided out here: a local length of
  // 200 at scale 2 is stored as 100. Without a graphic both sides become 0.
  const double s = GetScale();
  Width = WorldLengthToLocal(Picture ? Picture->GetWidth() : 0) / s;
  Height = WorldLengthToLocal(Picture ? Picture->GetHeight() : 0) / s;
}

void TCustomTxPicture::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  // The value is unused, but skipping the read would shift the fields after it.
  if (ReadingFileVersion == 1.0) reader.ReadBoolean();
  Stretch = reader.ReadBoolean();
  // An older record has no such field, so the flag is set to false and does not keep its earlier
  // value.
  KeepAspect = ReadingFileVersion > 3 ? reader.ReadBoolean() : false;
}

void TCustomTxPicture::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(Width);
  writer.WriteFloat(Height);
  writer.WriteBoolean(Stretch);
  writer.WriteBoolean(KeepAspect);
}

void TCustomTxPicture::ReadBinary(TStream& stream) {
  const Cardinal tag = GetUInt32(stream);
  const Cardinal size = GetUInt32(stream);
  // Checked before the buffer is allocated, so a damaged size cannot ask for up to 4 GB. Int64
  // keeps large sizes from turning negative.
  if (Int64(size) > stream.Remaining()) throw EReadError("Stream read error");
  std::string image(size, '\0');
  if (size) stream.ReadBuffer(&image[0], Integer(size));
  if (!Picture) Picture = std::make_unique<TPicture>();
  std::string cls = tag < kTagCount ? kTagClasses[tag] : "";
  if (cls.empty() && size) cls = GraphicClassForContent(image);
  std::unique_ptr<TGraphic> g = cls.empty() ? nullptr : CreateGraphic(cls);
  // The N bytes are already consumed here, so the next record still starts in the right place.
  if (!g) return Picture->SetGraphic(nullptr);
  TMemoryStream m(image);
  // The graphic loads from its own copy of the bytes, so a loader that stops early cannot move the
  // outer stream. It is handed to Picture after loading, so an exception leaves the earlier
  // graphic in place.
  g->LoadFromStream(m);
  Picture->SetGraphic(std::move(g));
}

void TCustomTxPicture::WriteBinary(TStream& stream) {
  TGraphic* g = Graphic();
  if (!g || g->Empty()) {
    PutUInt32(stream, 0);
    PutUInt32(stream, 0);
    return;
  }
  // The size stands before the data, so the image is first written to memory to learn its length.
  TMemoryStream m;
  g->SaveToStream(m);
  const std::string bytes = m.Bytes();
  PutUInt32(stream, TagOf(*g));
  PutUInt32(stream, Cardinal(bytes.size()));
  stream.WriteBuffer(bytes.data(), Integer(bytes.size()));
}

void TCustomTxPicture::GetBounds(TRect& r) {
  r = FrameBounds(*this, *this);
}

void TCustomTxPicture::GetHandle(Integer index, TPoint& p) { p = FrameHandle(*this, *this, index); }

void TCustomTxPicture::MoveHandle(Integer index, const TPoint& p, TDocView* view) {
  if (!Stretch) return;
  TPoint q;
  WorldPointToLocal(p, q);
  Invalidate();
  const double s = GetScale();
  if (KeepAspect) {
    // The whole figure scales about its centre.
    const TFloatPoint o = RotateVector({q.X - X, q.Y - Y}, -Angle * kRadPerDeg);
    // Handles 2 and 6 take the scale from the height, the others from the width. The distance from
    // the centre, doubled, is the new extent: with Height 100, scale 1 and the pointer at 150,
    // |150 - 50| * 2 / 100 gives 2.
    const double next = index == 2 || index == 6 ? std::fabs(o.Y - s * Height / 2) * 2 / Height
                                                 : std::fabs(o.X - s * Width / 2) * 2 / Width;
    // A handle dragged onto the centre line (or a frame without extent) gives no scale: the
    // picture keeps the one it has.
    if (!UsableScale(next)) return;
    const double d = next - s;
    Scale = next;
    // Moving the origin back by half the growth keeps the centre still. For Width 100 and a scale
    // going from 1 to 2, X drops by 50 and the centre stays at the old X + 50.
    MoveTo(view, X - d * Width / 2, Y - d * Height / 2);
    return;
  }
  WithUpdating(*this, [&] { DragHandle(index, q.X, q.Y, s); });
  Changed();
}

void TCustomTxPicture::ShowProperties(TDocView* view) { ShowPictureProperties(this, view); }

void TCustomTxPicture::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomTxPicture::MoveTo(TDocView*, double x, double y) { MoveFrameTo(*this, *this, x, y); }

void TCustomTxPicture::Paint(TDrawContext ctx) {
  TRect r;
  GetBounds(r);
  if (TGraphic* g = Graphic()) {
    // Under the y-up mapping a picture is drawn with its top and bottom exchanged to stand
    // upright; icons and GIF images are drawn as they are.
    const bool asIs = SameText(g->ClassName(), "TIcon") || SameText(g->ClassName(), "TGIFImage");
    ctx.Canvas->StretchDraw(asIs ? r : Rect(r.Left, r.Bottom, r.Right, r.Top), g);
  }
  // The frame is drawn after the picture so that it lies on top; a clear pen leaves the picture
  // without one.
  if (Pen.GetStyle() == psClear) return;
  TFloatPoint c[4];
  Corners(GetScale(), c);
  for (Integer i = 0; i < 4; ++i) DrawSegment(c[i], c[(i + 1) % 4], ctx.Canvas);
}

// The whole area of the frame counts, edges included, even where no graphic or frame line is
// drawn.
bool TCustomTxPicture::HitTest(const TFloatPoint& p, double) {
  TFloatPoint l;
  WorldToLocal(p.X, p.Y, l);
  const double s = GetScale();
  return X <= l.X && l.X <= X + s * Width && Y <= l.Y && l.Y <= Y + s * Height;
}

void TCustomTxPicture::DefineFromPoints(TTxCollectBxdy* points) {
  // Works on a copy, so points that FrameFromPoints refuses leave the figure as it was.
  TFrameGeometry g = *this;
  if (!FrameFromPoints(points, g)) return;
  WithUpdating(*this, [&] {
    static_cast<TFrameGeometry&>(*this) = g;
    // The figure takes over the pending picture, and the one it held before is freed.
    Picture = std::move(PendingPicture());
  });
  Changed();
}

void TCustomTxPicture::ApplyPlacement(TCustomFigureSet* set) {
  PlaceFrameOrigin(*this, set);
  // The size follows through Scale while Width and Height stay as stored: Scale 2 in a set of
  // scale 3 becomes 6.
  Scale = Scale * set->GetScale();
}

void TCustomTxPicture::Mirror(const TFloatLine& axis, double axisAngle2) {
  const TFloatPoint o = MirrorPoint({X, Y}, axis);
  X = o.X;
  Y = o.Y;
  Angle = Angle + axisAngle2;
}

bool TCustomTxPicture::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  // With a clear pen no frame is visible, so there is nothing to snap to.
  if (SnapRefused(this, view) || Pen.GetStyle() == psClear) return false;
  return SnapToFrame(*this, *this, snapPt, kind, p, flags);
}

void TCustomTxPicture::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomTxPicture*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    static_cast<TFrameGeometry&>(*d) = *this;
    d->Stretch = Stretch;
    d->KeepAspect = KeepAspect;
    // The target gets a TPicture of its own, even when this figure has no graphic to pass on.
    if (!d->Picture) d->Picture = std::make_unique<TPicture>();
    d->Picture->SetGraphic(Graphic());
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TTxPicture::Clone() { return CloneFigure(this); }

}  // namespace kx
