/*
 * Shows an embedded OLE object as a picture inside a rectangular frame and keeps the object's
 * bytes for storing. The container reads and writes a block that opens with a signature, and
 * decodes the picture at the first draw. The figure adds position, size and editing through shared
 * frame helpers, several of which receive it once as a figure and once as frame geometry. Its
 * HasObject flag decides whether the container is painted, stored or copied.
 */
#include "figures/Ole.h"

#include <algorithm>
#include <cmath>

#include "drawing/FigurePoint.h"
#include "drawing/FigureSet.h"
#include "figures/FigureKind.h"
#include "figures/forms/FrameForms.h"
#include "platform/graphics/OlePresentation.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomOle, TCustomFigure)
KX_DRAW_CLASS_INFO(TTxOle, TCustomOle)

namespace {

Cardinal ReadUInt32(TReader& reader) {
  Byte b[4];
  reader.Read(b, 4);
  // The lowest byte comes first whatever the machine's own byte order: 01 02 00 00 gives 513.
  // WriteUInt32 is the exact counterpart.
  return Cardinal(b[0]) | Cardinal(b[1]) << 8 | Cardinal(b[2]) << 16 | Cardinal(b[3]) << 24;
}

void WriteUInt32(TWriter& writer, Cardinal v) {
  const Byte b[4] = {Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)};
  writer.Write(b, 4);
}

}  // namespace

// ---- TMyOleContainer ----

void TMyOleContainer::LoadFromReader(TReader& reader) {
  // The old content is dropped first and HasObject is set last, so a failed read leaves an empty
  // container rather than a mixture.
  HasObject = false;
  Image.clear();
  presentation_.reset();
  presentationRead_ = false;
  const Cardinal signature = ReadUInt32(reader);
  const Cardinal aspect = ReadUInt32(reader);
  const Cardinal size = ReadUInt32(reader);
  if (signature != Signature) throw EOleError("Invalid stream format");
  // Read in pieces: a size beyond the data ends in the reader's error, never in a huge buffer.
  std::string image;
  constexpr Cardinal kPiece = 1 << 16;
  for (Cardinal done = 0; done < size;) {
    // A size of 150000 is read as 65536, 65536 and 18928 bytes; a size of zero skips the loop.
    const Cardinal n = std::min(kPiece, size - done);
    const size_t at = image.size();
    image.resize(at + n);
    reader.Read(&image[at], Integer(n));
    done += n;
  }
  DrawAspect = aspect;
  Image = std::move(image);
  HasObject = true;
}

void TMyOleContainer::Draw(TCanvas& canvas, const TRect& rect) {
  if (!HasObject) return;
  if (!presentationRead_) {
    // Set before loading, so a block whose picture cannot be decoded is tried once and not at each
    // repaint; LoadFromReader clears it for new data.
    presentationRead_ = true;
    presentation_ = LoadOlePresentation(Image, dvaspectContent);
  }
  if (presentation_) canvas.StretchDraw(rect, presentation_.get());
}

void TMyOleContainer::SaveToWriter(TWriter& writer) const {
  if (!HasObject) throw EOleError("Operation not allowed on an empty OLE container");
  WriteUInt32(writer, Signature);
  WriteUInt32(writer, DrawAspect);
  WriteUInt32(writer, Cardinal(Image.size()));
  writer.Write(Image.data(), Integer(Image.size()));
}

// ---- TCustomOle ----

TCustomOle::TCustomOle(TMyPersistent* owner) : TCustomFigure(owner) { KindName = Utf8ToAnsi("Ole对象"); }

void TCustomOle::SetWidth(double w) { SetPositiveSize(*this, Width, w); }

void TCustomOle::SetHeight(double h) { SetPositiveSize(*this, Height, h); }

void TCustomOle::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  X = reader.ReadFloat();
  Y = reader.ReadFloat();
  Width = reader.ReadFloat();
  Height = reader.ReadFloat();
  // Records of version 1.0 carry an extra byte here, and its lowest bit decides whether the frame
  // is drawn, replacing the style Pen had. For other versions the byte must not be read, or the
  // following fields would shift.
  if (ReadingFileVersion == 1.0) {
    Byte frame;
    reader.Read(&frame, 1);
    Pen.SetStyle(frame & 1 ? psSolid : psClear);
  }
  HasObject = reader.ReadBoolean();
  if (!HasObject) return;
  Container = std::make_unique<TMyOleContainer>();
  // After a failure Container stays assigned but HasObject is false, which keeps Paint, WriteData
  // and AssignTo from using it.
  try {
    Container->LoadFromReader(reader);
  } catch (const Exception&) {
    // The figure stays, as an empty frame; what the block left unread misleads the reader after it.
    HasObject = false;
  }
}

void TCustomOle::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteFloat(X);
  writer.WriteFloat(Y);
  writer.WriteFloat(Width);
  writer.WriteFloat(Height);
  writer.WriteBoolean(HasObject);
  if (!HasObject) return;
  if (!Container) throw EOleError("Operation not allowed on an empty OLE container");
  Container->SaveToWriter(writer);
}

void TCustomOle::GetBounds(TRect& r) {
  r = FrameBounds(*this, *this);
  NormalizeRect(r, 0);
}

void TCustomOle::GetHandle(Integer index, TPoint& p) { p = FrameHandle(*this, *this, index); }

void TCustomOle::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  TPoint q;
  WorldPointToLocal(p, q);
  ChangeGeometry(*this, [&] { DragHandle(index, q.X, q.Y, GetScale()); });
}

void TCustomOle::EndEdit(TDocView*) {
  // Nothing runs: the object is never activated, so there is nothing to close.
}

void TCustomOle::ShowProperties(TDocView* view) { ShowOleProperties(this, view); }

void TCustomOle::MoveBy(TDocView* view, double dx, double dy) {
  MoveTo(view, X + WorldLengthToLocal(dx), Y + WorldLengthToLocal(dy));
}

void TCustomOle::MoveTo(TDocView*, double x, double y) { MoveFrameTo(*this, *this, x, y); }

void DrawFrameRect(TCanvas* canvas, const TRect& r) {
  // The first corner is repeated at the end, because a polyline does not close itself.
  const std::vector<TPoint> pts{Point(r.Left, r.Top), Point(r.Left, r.Bottom), Point(r.Right, r.Bottom),
                                Point(r.Right, r.Top), Point(r.Left, r.Top)};
  canvas->Polyline(pts);
}

void TCustomOle::Paint(TDrawContext ctx) {
  TRect r;
  GetBounds(r);
  try {
    // The object in the content aspect, whatever aspect its block carries; under the y-up
    // mapping its rectangle has top and bottom exchanged so that the picture stands upright.
    if (HasObject && Container) Container->Draw(*ctx.Canvas, Rect(r.Left, r.Bottom, r.Right, r.Top));
    DrawFrameRect(ctx.Canvas, r);
  } catch (const Exception&) {
    // Painting never fails visibly: the figure shows what it got to.
  }
}

bool TCustomOle::HitTest(const TFloatPoint& p, double) {
  TRect r;
  GetBounds(r);
  const TPoint q = FloatToPoint(p);
  // The whole rectangle counts, borders included, so an empty frame can be picked by its inside as
  // well.
  return r.Left <= q.X && q.X <= r.Right && r.Top <= q.Y && q.Y <= r.Bottom;
}

void TCustomOle::DefineFromPoints(TTxCollectBxdy* points) {
  // Worked out on a copy, so points that FrameFromPoints rejects leave the figure as it was.
  TFrameGeometry g = *this;
  if (!FrameFromPoints(points, g)) return;
  // No server is started: the new figure is an empty frame.
  WithUpdating(*this, [&] { static_cast<TFrameGeometry&>(*this) = g; });
  Changed();
}

void TCustomOle::ApplyPlacement(TCustomFigureSet* set) {
  // The origin is placed while Scale and Angle still hold the figure's own values; a figure of
  // scale 2 in a set of scale 1.5 then ends at scale 3.
  PlaceFrameOrigin(*this, set);
  Scale = Scale * set->GetScale();
  Angle = Angle + set->Angle;
}

void TCustomOle::Mirror(const TFloatLine& axis, double) { MirrorBoxAboutCentre(*this, X, Y, Width, Height, axis); }

bool TCustomOle::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view) || !FrameShown()) return false;
  return SnapToFrame(*this, *this, snapPt, kind, p, flags);
}

void TCustomOle::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomOle*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->X = X;
    d->Y = Y;
    d->SetWidth(Width);
    d->SetHeight(Height);
    if (HasObject && Container) {
      // The target gets a container of its own, so reloading or destroying one figure's container
      // leaves the other figure with its object.
      d->Container = std::make_unique<TMyOleContainer>(*Container);
      d->HasObject = true;
    }
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TTxOle::Clone() { return CloneFigure(this); }

}  // namespace kx
