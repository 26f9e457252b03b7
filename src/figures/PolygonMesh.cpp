/*
 * Loads, stores, copies, edits and draws a grid of points held row by row in one vector. Paint
 * draws nothing unless the point count equals rows times columns, while handles, snapping and
 * moves walk Points alone without looking at the grid shape. Points are figure-local; they leave
 * through LocalToWorld or, for painting, LocalToPixel. The hit test rests on GetBounds, so a click
 * anywhere in the surrounding box counts.
 */
#include "figures/PolygonMesh.h"

#include <algorithm>

#include "figures/Line.h"
#include "platform/rtl/CodePage.h"

namespace kx {

KX_DRAW_CLASS_INFO(TCustomPolygonMesh, TCustomFigure)
KX_DRAW_CLASS_INFO(TPolygonMesh, TCustomPolygonMesh)

namespace {

// Paint divides this by the column count to get whole rows: with 100 columns, 8192 / 100 leaves 81
// rows, and with more than 8192 columns no row fits and nothing is drawn.
constexpr size_t kMaxPaintedPoints = 8192;

}  // namespace

TCustomPolygonMesh::TCustomPolygonMesh(TMyPersistent* owner) : TCustomFigure(owner) {
  KindName = Utf8ToAnsi("三维网格");
}

void TCustomPolygonMesh::ReadData(TReader& reader) {
  TCustomFigure::ReadData(reader);
  const Integer rows = reader.ReadInteger(), columns = reader.ReadInteger();
  if (rows < 0 || columns < 0) throw EReadError(SInvalidPropertyValue);
  ColumnsClosed = reader.ReadBoolean();
  RowsClosed = reader.ReadBoolean();
  // The points gather in a local vector so that an exception from the reader leaves Rows, Columns
  // and Points as they were.
  std::vector<TFloatPoint> points;
  for (Int64 i = 0, n = Int64(rows) * columns; i < n; ++i) {
    TFloatPoint p;
    p.X = reader.ReadFloat();
    p.Y = reader.ReadFloat();
    points.push_back(p);
  }
  Rows = rows;
  Columns = columns;
  Points.insert(Points.end(), points.begin(), points.end());
}

void TCustomPolygonMesh::WriteData(TWriter& writer) {
  TCustomFigure::WriteData(writer);
  writer.WriteInteger(Rows);
  writer.WriteInteger(Columns);
  writer.WriteBoolean(ColumnsClosed);
  writer.WriteBoolean(RowsClosed);
  for (const TFloatPoint& p : Points) {
    writer.WriteFloat(p.X);
    writer.WriteFloat(p.Y);
  }
}

void TCustomPolygonMesh::GetBounds(TRect& r) {
  r = Rect(0, 0, 0, 0);
  if (Rows == 0 || Points.empty()) return;
  bool first = true;
  for (const TFloatPoint& p : Points) {
    TFloatPoint w;
    LocalToWorld(p.X, p.Y, w);
    const TPoint q = FloatToPoint(w);
    if (first) {
      r = Rect(q.X, q.Y, q.X, q.Y);
      first = false;
    }
    r.Left = std::min(r.Left, q.X);
    r.Top = std::min(r.Top, q.Y);
    r.Right = std::max(r.Right, q.X);
    r.Bottom = std::max(r.Bottom, q.Y);
  }
}

// Handle numbers start at 1 and follow the storage order: with 4 columns, handle 6 is Points[5],
// the second point of the second row. An index out of range leaves p untouched.
void TCustomPolygonMesh::GetHandle(Integer index, TPoint& p) {
  if (index < 1 || index > GetHandleCount()) return;
  const TFloatPoint& q = Points[size_t(index - 1)];
  TFloatPoint w;
  LocalToWorld(q.X, q.Y, w);
  p = FloatToPoint(w);
}

void TCustomPolygonMesh::MoveHandle(Integer index, const TPoint& p, TDocView*) {
  if (index < 1 || index > GetHandleCount()) return;
  Invalidate();
  WorldToLocal(p.X, p.Y, Points[size_t(index - 1)]);
  Changed();
}

void TCustomPolygonMesh::MoveBy(TDocView*, double dx, double dy) {
  const double lx = WorldLengthToLocal(dx), ly = WorldLengthToLocal(dy);
  ChangeGeometry(*this, [&] {
    for (TFloatPoint& p : Points) p = {p.X + lx, p.Y + ly};
  });
}

void TCustomPolygonMesh::Paint(TDrawContext ctx) {
  if (Rows <= 0 || Columns <= 0 || Points.size() != size_t(Rows) * size_t(Columns)) return;
  const size_t columns = size_t(Columns);
  const size_t rows = std::min(size_t(Rows), kMaxPaintedPoints / columns);
  if (rows == 0) return;
  std::vector<TPoint> pts(rows * columns);
  // Points is in row order, so its first rows * columns entries are exactly the rows kept. One
  // point that cannot be converted to a pixel abandons the paint before anything is drawn.
  for (size_t i = 0; i < pts.size(); ++i)
    if (!LocalToPixel(Points[i], pts[i])) return;
  TCanvas* c = ctx.Canvas;
  for (size_t r = 0; r < rows; ++r) {
    if (RowsClosed)
      c->Polygon(&pts[r * columns], Integer(columns));
    else
      c->Polyline(&pts[r * columns], Integer(columns));
  }
  for (size_t col = 0; col < columns; ++col) {
    c->MoveTo(pts[col].X, pts[col].Y);
    for (size_t r = 1; r < rows; ++r) c->LineTo(pts[r * columns + col].X, pts[r * columns + col].Y);
    if (ColumnsClosed) c->LineTo(pts[col].X, pts[col].Y);
  }
}

bool TCustomPolygonMesh::HitTest(const TFloatPoint& p, double) {
  TRect r;
  GetBounds(r);
  TPoint q;
  if (!CheckedWorldPoint(p, q)) return false;
  // Right and bottom edges count as outside, so the zero rectangle GetBounds gives for an empty
  // mesh contains no point.
  return q.X >= r.Left && q.X < r.Right && q.Y >= r.Top && q.Y < r.Bottom;
}

void TCustomPolygonMesh::ApplyPlacement(TCustomFigureSet* set) {
  for (TFloatPoint& p : Points) p = PlacePoint(p, set);
  Changed();
}

void TCustomPolygonMesh::Mirror(const TFloatLine& axis, double) {
  for (TFloatPoint& p : Points) p = MirrorPoint(p, axis);
  Changed();
}

bool TCustomPolygonMesh::Snap(TFloatPoint& snapPt, Byte& kind, TDocView* view, const TPoint& p, Byte flags) {
  if (SnapRefused(this, view) || !(flags & 2)) return false;
  // The first point in row order that is accepted wins; later ones are not compared for distance.
  for (const TFloatPoint& q : Points)
    if (SnapLocalPoint(*this, p, q, 1, snapPt, kind)) return true;
  return false;
}

void TCustomPolygonMesh::AssignTo(TPersistent* dest) const {
  auto* d = dynamic_cast<TCustomPolygonMesh*>(dest);
  if (!d) return TCustomFigure::AssignTo(dest);
  WithUpdating(*d, [&] {
    d->Rows = Rows;
    d->Columns = Columns;
    d->ColumnsClosed = ColumnsClosed;
    d->RowsClosed = RowsClosed;
    d->Points = Points;
    TCustomFigure::AssignTo(d);
  });
}

TDocItem* TPolygonMesh::Clone() { return CloneFigure(this); }

}  // namespace kx
