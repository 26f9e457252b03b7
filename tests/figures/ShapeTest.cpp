// The circle, the ellipse and the rounded rectangle: definition by the two-point tool, bounds,
// polygons, handles, rotation, hit tests, snap, placement, records, painting by pixels (brush and
// tiled fill block), and their direct-protocol forms.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/Circle.h"
#include "figures/Ellipse.h"
#include "figures/Rect.h"
#include "figures/RoundRect.h"
#include "figures/forms/ShapeForms.h"
#include "platform/rtl/CodePage.h"
#include "support/AllocationCount.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Shapes = FigureFixture;

// Sets fields without calling Changed, and leaves ownership with the caller. X and Y are the
// centre.
TCircle* NewCircle(double x, double y, double r, double scale = 1) {
  auto* c = new TCircle(nullptr);
  c->X = x, c->Y = y, c->Radius = r, c->Scale = scale;
  return c;
}
TEllipse* NewEllipse(double x, double y, double rx, double ry, double angle = 0) {
  auto* e = new TEllipse(nullptr);
  e->X = x, e->Y = y, e->RadiusX = rx, e->RadiusY = ry, e->Angle = angle;
  return e;
}
// X and Y are the centre here, unlike the plain rectangle, where they are a corner: 100 by 40 at
// the origin spans -50 to 50 and -20 to 20.
TmyRoundRect* NewRoundRect(double x, double y, double w, double h, double rx, double ry, double angle = 0) {
  auto* r = new TmyRoundRect(nullptr);
  r->X = x, r->Y = y, r->Width = w, r->Height = h, r->RadiusX = rx, r->RadiusY = ry, r->Angle = angle;
  return r;
}

TEST_F(Shapes, CircleGeometryHandlesAndHits) {
  std::unique_ptr<TCircle> c(NewCircle(0, 0, 0));
  // The first point is the centre and the second lies on the circle, so the offset (3, 4) gives
  // radius 5.
  c->DefineFromPoints(PointList({{0, 0}, {3, 4}}).get());
  EXPECT_EQ(c->Radius, 5);
  c->DefineFromPoints(PointList({{1, 1}, {2, 2}, {3, 3}}).get());  // not two points: unchanged
  EXPECT_EQ(c->X, 0);
  // The circle's handles go round it from the left. The ellipse numbers its handles differently,
  // the two on the X axis first, so the numbers cannot be shared between the two shapes.
  const TPoint handles[4] = {Point(-5, 0), Point(0, -5), Point(5, 0), Point(0, 5)};
  for (Integer i = 1; i <= 4; ++i) {
    TPoint p;
    c->GetHandle(i, p);
    EXPECT_EQ(p, handles[i - 1]) << i;
  }
  EXPECT_TRUE(c->HitTest({3, 4}, 1));  // exactly on the circle
  EXPECT_TRUE(c->HitTest({0, 0}, 1));
  // The distance is about 5.06, just over the radius of 5.
  EXPECT_FALSE(c->HitTest({3.1, 4}, 1));
  c->MoveHandle(2, Point(0, -8), nullptr);
  EXPECT_EQ(c->Radius, 8);
  std::unique_ptr<TCircle> scaled(NewCircle(0, 0, 5, 2));
  TRect b;
  // Radius stays 5 in the field; the bounds use it times Scale, which is 10.
  scaled->GetBounds(b);
  EXPECT_EQ(b, Rect(-10, -10, 10, 10));
  scaled->Mirror(MakeLine({5, 0}, {5, 1}), 180);
  EXPECT_EQ(scaled->X, 10);
  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {100, 50};
  std::unique_ptr<TCircle> m(NewCircle(10, 0, 3));
  m->Angle = 7;
  // (10, 0) is doubled, turned to (0, 20) and shifted to (100, 70). Scale takes up the factor 2.
  m->ApplyPlacement(&set);
  EXPECT_NEAR(m->X, 100, 1e-9);
  EXPECT_NEAR(m->Y, 70, 1e-9);
  EXPECT_EQ(m->Scale, 2);
  EXPECT_EQ(m->Angle, 7);  // the circle has no orientation
}

TEST_F(Shapes, CircleSnapsIncludingTangents) {
  TCircle* c = Add(NewCircle(100, 100, 20));
  struct Case {
    TPoint cursor;
    Byte flags;
    bool hit;
    Byte kind;
    TFloatPoint at;
  };
  // Flag 2 finds the four axis points (kind 1), 8 the centre (kind 3), 0x20 the nearest point of
  // the curve (kind 5) and 0x10 tangent points (kind 4). In the kind 5 case the expected point is
  // a filler.
  const Case cases[] = {
      {Point(118, 102), 2, true, 1, {120, 100}}, {Point(102, 82), 2, true, 1, {100, 80}},
      {Point(103, 98), 8, true, 3, {100, 100}},  {Point(100 + 14, 100 + 15), 0x20, true, 5, {0, 0}},
      {Point(103, 98), 0x10, false, 0, {}},      // no reference point: no tangent
  };
  for (const Case& k : cases) {
    TFloatPoint at;
    Byte kind = 0;
    EXPECT_EQ(c->Snap(at, kind, view.get(), k.cursor, k.flags), k.hit) << k.cursor.X;
    if (!k.hit) continue;
    EXPECT_EQ(kind, k.kind);
    if (k.kind == 5) {
      // Any point of the curve will do here, so the check is that the answer lies one radius, 20,
      // from the centre.
      EXPECT_NEAR(VectorLength(PointDelta({100, 100}, at)), 20, 1e-9);
      continue;
    }
    EXPECT_NEAR(at.X, k.at.X, 1e-9);
    EXPECT_NEAR(at.Y, k.at.Y, 1e-9);
  }
  // From the reference point (140, 100): tangent points at 60 degrees either side.
  view->DrawingInProgress = true;
  view->LastFixedPoint = Point(140, 100);
  TFloatPoint at;
  Byte kind = 0;
  // The centre is 40 away from the reference point and the radius is 20; cos 60 = 20 / 40 puts the
  // touching points at x = 100 + 20 cos 60 = 110, on either side of the axis.
  ASSERT_TRUE(c->Snap(at, kind, view.get(), Point(110, 117), 0x10));
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(at.X, 110);
  EXPECT_EQ(at.Y, 117);  // 20 sin 60 = 17.32, rounded
  ASSERT_TRUE(c->Snap(at, kind, view.get(), Point(110, 83), 0x10));
  EXPECT_EQ(at.Y, 83);
  view->LastFixedPoint = Point(105, 100);  // inside: none
  EXPECT_FALSE(c->Snap(at, kind, view.get(), Point(110, 117), 0x10));
}

TEST_F(Shapes, EllipseFromTwoPointsPolygonAndHandles) {
  std::unique_ptr<TEllipse> e(NewEllipse(0, 0, 0, 0));
  // Both points are opposite corners of the enclosing box, unlike the circle, whose first point is
  // the centre.
  e->DefineFromPoints(PointList({{0, 0}, {10, 4}}).get());
  EXPECT_EQ(e->X, 5);
  EXPECT_EQ(e->Y, 2);
  EXPECT_EQ(e->RadiusX, 5);
  EXPECT_EQ(e->RadiusY, 2);
  TRect b;
  e->GetBounds(b);
  ASSERT_EQ(e->Polygon.size(), 36u);
  // The 36 points are 10 degrees apart and begin on the Y axis, so nine steps further, at index 9,
  // the polygon reaches the end of the X axis.
  EXPECT_EQ(e->Polygon[0], Point(5, 4));
  EXPECT_EQ(e->Polygon[9], Point(10, 2));
  EXPECT_EQ(b, Rect(0, 0, 10, 4));
  // Rounding comes first: 0.4 and 9.6 become 0 and 10, giving radius 5. The raw difference of 9.2
  // would give 4.6.
  e->DefineFromPoints(PointList({{0.4, 0}, {9.6, 4}}).get());
  EXPECT_EQ(e->X, 5);
  EXPECT_EQ(e->RadiusX, 5);  // the rounded rectangle is 10 wide

  std::unique_ptr<TEllipse> r(NewEllipse(0, 0, 20, 10));
  const TPoint handles[4] = {Point(-20, 0), Point(20, 0), Point(0, 10), Point(0, -10)};
  for (Integer i = 1; i <= 4; ++i) {
    TPoint p;
    r->GetHandle(i, p);
    EXPECT_EQ(p, handles[i - 1]) << i;
  }
  // A handle sets its radius from the cursor's offset along its own axis, so the 5 across it does
  // not count.
  r->MoveHandle(2, Point(30, 5), nullptr);
  EXPECT_EQ(r->RadiusX, 30);
  r->MoveHandle(1, Point(0, 7), nullptr);  // on the other axis: kept
  EXPECT_EQ(r->RadiusX, 30);
  r->MoveHandle(4, Point(3, -4), nullptr);
  EXPECT_EQ(r->RadiusY, 4);
  // The angle is the cursor's direction less that of the handle: handle 3 already lies at 90
  // degrees, so the result is 0, while handle 2 lies at 0 and gives 90.
  r->RotateByHandle(3, Point(0, 50), nullptr);  // straight above the centre
  EXPECT_EQ(r->Angle, 0);
  r->RotateByHandle(2, Point(0, 50), nullptr);
  EXPECT_EQ(r->Angle, 90);
  // After the turn the radius of 30 runs along Y and the radius of 4 along X.
  EXPECT_TRUE(r->HitTest({0, 25}, 1));  // now upright
  EXPECT_FALSE(r->HitTest({25, 0}, 1));
}

TEST_F(Shapes, RoundRectFromTwoPointsHandlesAndHits) {
  std::unique_ptr<TmyRoundRect> r(NewRoundRect(0, 0, 0, 0, 0, 0));
  // The corner radii start as a quarter of the size: 8 / 4 = 2 and 4 / 4 = 1.
  r->DefineFromPoints(PointList({{0, 0}, {8, 4}}).get());
  EXPECT_EQ(r->X, 4);
  EXPECT_EQ(r->Y, 2);
  EXPECT_EQ(r->Width, 8);
  EXPECT_EQ(r->Height, 4);
  EXPECT_EQ(r->RadiusX, 2);
  EXPECT_EQ(r->RadiusY, 1);

  std::unique_ptr<TmyRoundRect> q(NewRoundRect(0, 0, 100, 40, 10, 10));
  TRect b;
  // Must come before Polygon is read: the helper merely set fields, and this call is what builds
  // the points from them.
  q->GetBounds(b);
  EXPECT_EQ(b, Rect(-50, -20, 50, 20));
  // Four corner arcs of ten points, 10 degrees apart; the straight edges are the gaps between one
  // arc's last point and the next one's first, such as index 9 to 10.
  ASSERT_EQ(q->Polygon.size(), 40u);
  EXPECT_EQ(q->Polygon[0], Point(50, 10));   // the end of the right edge
  EXPECT_EQ(q->Polygon[9], Point(40, 20));   // the start of the top edge
  EXPECT_EQ(q->Polygon[10], Point(-40, 20));
  EXPECT_TRUE(q->HitTest({49, 0}, 1));       // just inside the straight right edge
  // From the corner arc's centre (40, 10) the offset is (9.5, 9.5), a distance of about 13.4
  // against the radius of 10.
  EXPECT_FALSE(q->HitTest({49.5, 19.5}, 1)); // cut off by the corner arc
  TPoint h;
  // Handle 9 sits at the centre of a corner arc, 10 in from both sides, and sets the two corner
  // radii.
  q->GetHandle(9, h);
  EXPECT_EQ(h, Point(40, -10));
  // The centre stays put, so the cursor's offset is half the new size: 60 gives a width of 120.
  q->MoveHandle(4, Point(60, 3), nullptr);
  EXPECT_EQ(q->Width, 120);
  q->MoveHandle(6, Point(0, 5), nullptr);  // below the corner radius: ignored
  EXPECT_EQ(q->Height, 40);
  q->MoveHandle(5, Point(30, 30), nullptr);
  EXPECT_EQ(q->Width, 60);
  EXPECT_EQ(q->Height, 60);
  q->MoveHandle(9, Point(0, 0), nullptr);  // onto the centre: the radii become the half sizes
  EXPECT_EQ(q->RadiusX, 30);
  EXPECT_EQ(q->RadiusY, 30);
  q->RotateByHandle(4, Point(0, 50), nullptr);
  EXPECT_EQ(q->Angle, 90);
  q->RotateByHandle(5, Point(-50, 0), nullptr);  // corner 5 lies at 45 degrees
  EXPECT_EQ(q->Angle, 135);
}

TEST_F(Shapes, EllipseAndRoundRectSnap) {
  TEllipse* e = Add(NewEllipse(100, 100, 40, 20));
  TmyRoundRect* r = Add(NewRoundRect(100, 200, 80, 40, 10, 10));
  struct Case {
    TCustomFigure* f;
    TPoint cursor;
    Byte flags;
    bool hit;
    Byte kind;
    TFloatPoint at;
  };
  // Flag 2 gives the ellipse's axis ends, but for the rounded rectangle the points where straight
  // edges meet arcs: (130, 180) is 10 in from the corner (140, 180). Flag 4 finds the middle of a
  // straight edge, which an ellipse does not have.
  const Case cases[] = {
      {e, Point(102, 118), 2, true, 1, {100, 120}}, {e, Point(138, 101), 2, true, 1, {140, 100}},
      {e, Point(102, 98), 8, true, 3, {100, 100}},  {e, Point(102, 98), 4, false, 0, {}},
      {r, Point(131, 181), 2, true, 1, {130, 180}}, {r, Point(141, 211), 2, true, 1, {140, 210}},
      {r, Point(102, 222), 4, true, 2, {100, 220}}, {r, Point(100, 200), 8, false, 0, {}},  // no centre snap
      {r, Point(120, 223), 0x20, true, 5, {120, 220}},
  };
  for (const Case& c : cases) {
    TFloatPoint at;
    Byte kind = 0;
    EXPECT_EQ(c.f->Snap(at, kind, view.get(), c.cursor, c.flags), c.hit) << c.cursor.X << "," << c.cursor.Y;
    if (!c.hit) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(at.X, c.at.X, 1e-9);
    EXPECT_NEAR(at.Y, c.at.Y, 1e-9);
  }
  TFloatPoint at;
  Byte kind = 0;
  // At x 120 the curve is at about y 117.3, so the cursor is less than 2 away; the kind alone is
  // checked.
  ASSERT_TRUE(e->Snap(at, kind, view.get(), Point(120, 119), 0x20));
  EXPECT_EQ(kind, 5);
}

TEST_F(Shapes, RecordsRoundTrip) {
  std::unique_ptr<TCircle> c(NewCircle(1, 2, 3));
  std::unique_ptr<TEllipse> e(NewEllipse(1, 2, 3, 4, 30));
  std::unique_ptr<TmyRoundRect> r(NewRoundRect(1, 2, 8, 9, 3, 4));
  // The strings are the tail of each record, behind the fields common to the figures; the
  // ellipse's angle of 30 is in that common part. For the rounded rectangle the radii come before
  // the width and height, not in the helper's argument order.
  const std::pair<TCustomFigure*, std::string> cases[] = {
      {c.get(), ExtBytes(1) + ExtBytes(2) + ExtBytes(3)},
      {e.get(), ExtBytes(1) + ExtBytes(2) + ExtBytes(3) + ExtBytes(4)},
      {r.get(), ExtBytes(1) + ExtBytes(2) + ExtBytes(3) + ExtBytes(4) + ExtBytes(8) + ExtBytes(9)},
  };
  for (const auto& [f, own] : cases) {
    const std::string bytes = RecordBytes(*f);
    EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own) << f->ClassName();
    std::unique_ptr<TDocItem> clone(f->Clone());
    auto* back = dynamic_cast<TCustomFigure*>(clone.get());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ClassName(), f->ClassName());
    // Creates the object by its class name, so the test also covers the registration that reading
    // a drawing relies on.
    std::unique_ptr<TPersistent> fresh(FindClass(f->ClassName())->Create(nullptr));
    auto* read = dynamic_cast<TCustomFigure*>(fresh.get());
    ReadRecord(*read, bytes);
    EXPECT_EQ(RecordBytes(*read), bytes);
    // This holds because none of the figures was given a name, which a clone does not take over.
    EXPECT_EQ(RecordBytes(*back), bytes);
  }
  EXPECT_EQ(c->KindName, Utf8ToAnsi("圆形"));
  EXPECT_EQ(e->KindName, Utf8ToAnsi("椭圆"));
  EXPECT_EQ(r->KindName, Utf8ToAnsi("圆角矩形"));
}

TEST_F(Shapes, PaintWithBrushDashesAndFillBlock) {
  // The page is 200 x 100.
  TCircle* c = Add(NewCircle(40, 50, 30));
  c->Brush.SetStyle(bsSolid);
  c->Brush.SetColor(clRed);
  c->Pen.SetColor(clBlue);
  c->Pen.SetWidth(3);  // a wide pen: the 61-point polygon
  TEllipse* e = Add(NewEllipse(120, 75, 30, 15));
  e->Brush.SetStyle(bsSolid);
  e->Brush.SetColor(clLime);
  e->Pen.SetStyle(psDash);
  TmyRoundRect* r = Add(NewRoundRect(170, 40, 60, 30, 10, 10, 90));
  r->Brush.SetStyle(bsSolid);
  r->Brush.SetColor(clYellow);
  Paint();
  // Several points are chosen to tell the shape from its bounds: (145, 88) lies in the ellipse's
  // box but gives 0.69 + 0.75 in its equation, above 1. (10, 50) is the leftmost point of the
  // circle, 40 - 30.
  EXPECT_EQ(Pixel(40, 50), clRed);
  EXPECT_EQ(Pixel(10, 50), clBlue);
  EXPECT_EQ(Pixel(40, 85), clWhite);
  EXPECT_EQ(Pixel(120, 75), clLime);
  EXPECT_EQ(Pixel(140, 80), clLime);
  EXPECT_EQ(Pixel(145, 88), clWhite);
  EXPECT_EQ(Pixel(170, 65), clYellow);  // turned upright: 30 wide, 60 high
  EXPECT_EQ(Pixel(190, 40), clWhite);
}

// A damaged record's corner radius far beyond the size is bound on read as the form bounds it;
// a dashed rounded rectangle far larger than the view paints at the cost of what shows.
TEST_F(Shapes, DamagedRoundRectsPaintWhatShows) {
  std::unique_ptr<TmyRoundRect> good(NewRoundRect(100, 50, 60, 30, 10, 5));
  std::string bytes = RecordBytes(*good);
  // The same six values as the good record's tail, in stored order, with both radii replaced. The
  // length does not change, so everything before them stays readable.
  const std::string own = ExtBytes(100) + ExtBytes(50) + ExtBytes(1.45e77) + ExtBytes(1.45e77) + ExtBytes(60) +
                          ExtBytes(30);
  bytes.replace(bytes.size() - own.size(), own.size(), own);
  auto* read = Add(new TmyRoundRect(nullptr));
  ReadRecord(*read, bytes);
  // The radii are cut to half the size, 60 / 2 and 30 / 2, which turns the outline into an
  // ellipse.
  EXPECT_EQ(read->RadiusX, 30);
  EXPECT_EQ(read->RadiusY, 15);
  read->Pen.SetStyle(psDash);
  read->Pen.SetColor(clBlue);
  read->Changed();
  Paint();
  // An ellipse of 60 x 30 in dashes: about 140 units of its 145 drawn and gapped.
  auto count = [&](uint32_t rgb) {
    long n = 0;
    // The mask drops the top byte of the pixel; the rest is compared as red, green, blue, so
    // 0x0000FF counts blue pixels.
    for (Integer y = 0; y < image.Height(); ++y)
      for (Integer x = 0; x < image.Width(); ++x) n += (image.ScanLine(y)[x] & 0xFFFFFFu) == rgb;
    return n;
  };
  const long blue = count(0x0000FFu);
  // The limits are loose on purpose of the dash pattern: the lower one catches an outline that is
  // mostly missing, the upper one a filled or smeared shape.
  EXPECT_GT(blue, 60);
  EXPECT_LT(blue, 400);
  EXPECT_EQ(Pixel(100, 50), clWhite);

  // Sides of 1e12 would take an enormous number of dashes if they were generated along the whole
  // outline.
  auto* huge = Add(NewRoundRect(100, 50, 1e12, 1e12, 1e11, 1e11));
  huge->Pen.SetStyle(psDashDot);
  huge->Pen.SetColor(clRed);
  huge->Changed();
#ifdef KX_COUNTS_ALLOCATIONS
  long withoutHuge = 0;
  {
    // The baseline paints the same page with this figure's pen cleared, so the difference is the
    // cost of its dashes. The inner braces end this counter before the second one starts.
    huge->Pen.SetStyle(psClear);
    TAllocationCount blocks;
    Paint();
    withoutHuge = blocks.Count();
  }
  huge->Pen.SetStyle(psDashDot);
  TAllocationCount blocks;
#endif
  Paint();
#ifdef KX_COUNTS_ALLOCATIONS
  // A fixed allowance over the baseline: the allocations must not grow with the length of the
  // outline.
  EXPECT_LT(blocks.Count(), withoutHuge + 200);
#endif
  // Its edges lie far outside the view, where nothing of it shows; the small one is whole.
  EXPECT_EQ(count(0xFF0000u), 0);
  EXPECT_EQ(count(0x0000FFu), blue);
}

TEST_F(Shapes, FillBlockTiledInsideTheCircle) {
  auto* block = new TTxBlock(nullptr);
  block->SetFrameSize(10, 10);
  auto* cell = new TmyRectangle(block);
  cell->Width = 10, cell->Height = 10;
  cell->Brush.SetStyle(bsSolid);
  cell->Brush.SetColor(clRed);
  // Without an outline the cell fills its whole 10 by 10 frame, so the tiles join in plain red.
  cell->Pen.SetStyle(psClear);
  cell->Changed();
  block->AddFigure(cell);
  TCircle* tiled = Add(NewCircle(100, 50, 25));
  tiled->SetFillBlock(block);
  // The block is deleted before painting, and the tiles are still expected: the circle must not
  // depend on the caller's block after SetFillBlock.
  delete block;
  tiled->Changed();
  Paint();
  EXPECT_EQ(Pixel(100, 50), clRed);
  // The offset (-20, -22) is about 29.7 from the centre, beyond the radius of 25.
  EXPECT_EQ(Pixel(80, 28), clWhite);  // inside the bounds, outside the disc
}

TEST_F(Shapes, TwoPointToolDrawsEachShape) {
  for (const char* name : {"TCircle", "TEllipse", "TmyRoundRect"}) {
    UseTool(name);
    Down(100, 100);
    Move(110, 110);
    Up(130, 120);
    Click(130, 120);
    // Index 0 is the figure drawn last, which is why the circle, drawn first, is found at index 2
    // after the loop.
    auto* f = Figure(0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ClassName(), name);
    // The point suits all three: it is the middle of the two shapes defined by corners, and about
    // 18 from the circle's centre at (100, 100), within its radius of about 36.
    EXPECT_TRUE(f->HitTest({115, 110}, 1)) << name;
  }
  EXPECT_EQ(FigureCount(), 3);
  EXPECT_NEAR(dynamic_cast<TCircle*>(Figure(2))->Radius, std::sqrt(30.0 * 30 + 20 * 20), 1e-9);
}

// ---- forms ----

TEST_F(Shapes, CircleFormAppliesInOrderBrushAfterWidth) {
  TCircle* c = Add(NewCircle(1, 2, 5));
  c->Pen.SetWidth(2);
  view->Select(c, false);
  RunForm<TP_Circle>(c, [](TP_Circle& f) {
    EXPECT_EQ(f.GetCaption(), "定义圆属性");
    EXPECT_EQ(f.E_Yxx->GetText(), "1.000");
    EXPECT_EQ(f.E_Bj->GetText(), "5.000");
    // The measures follow the typed text at once: 2 pi = 6.283 and pi = 3.142 for radius 1.
    f.E_Bj->SetText("1");
    EXPECT_EQ(f.L_Zc->GetCaption(), "6.283");
    EXPECT_EQ(f.L_Mj->GetCaption(), "3.142");
    f.E_Bj->SetText("x");  // the measures keep their text
    EXPECT_EQ(f.L_Zc->GetCaption(), "6.283");
    f.E_Bj->SetText("7");
    f.E_Yxy->SetText("9");
    return Integer(mrOk);
  });
  EXPECT_EQ(c->Radius, 7);
  EXPECT_EQ(c->Y, 9);
  // Radius and Y changed together, yet accepting the form makes one undo step.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  RunForm<TP_Circle>(c, [](TP_Circle& f) {
    f.ShapeBrush.SetStyle(bsSolid);
    f.ShapePen.SetColor(clRed);
    // Text that is not a number stops the applying at the width. The pen colour, applied earlier,
    // stays; the brush and the radius, which come later, keep their old values.
    f.E_LineWidth->SetText("abc");
    f.E_Bj->SetText("3");
    return Integer(mrOk);
  });
  EXPECT_EQ(c->Pen.GetColor(), clRed);
  EXPECT_EQ(c->Brush.GetStyle(), bsClear);  // the brush comes after the width
  EXPECT_EQ(c->Radius, 7);
  RunForm<TP_Circle>(c, [](TP_Circle& f) {
    f.E_Bj->SetText("4");
    return Integer(mrCancel);
  });
  EXPECT_EQ(c->Radius, 7);
  // The partly applied form counted as a step, the cancelled one did not.
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

TEST_F(Shapes, EllipseAndRoundRectForms) {
  TEllipse* e = Add(NewEllipse(0, 0, 4, 2, 46.5));
  RunForm<TP_Ellipse>(e, [](TP_Ellipse& f) {
    // The form shows a whole number for 46.5, but the figure keeps its fraction as long as no
    // valid angle is applied.
    EXPECT_EQ(f.E_Xzjd->GetText(), "46");
    f.E_Hzbj->SetText("2");
    f.E_Vzbj->SetText("1");
    // The perimeter shown is pi (2 + 1) = 9.425, a simple approximation; the area is pi * 2 * 1 =
    // 6.283.
    EXPECT_EQ(f.L_Zc->GetCaption(), "9.425");
    EXPECT_EQ(f.L_Mj->GetCaption(), "6.283");
    f.E_LineWidth->SetText("bad");
    return Integer(mrOk);
  });
  EXPECT_EQ(e->RadiusX, 4);  // the bad width ends the applying
  RunForm<TP_Ellipse>(e, [](TP_Ellipse& f) {
    f.E_Hzbj->SetText("3");
    f.E_Xzjd->SetText("x");  // after both radii: they stay applied
    return Integer(mrOk);
  });
  EXPECT_EQ(e->RadiusX, 3);
  EXPECT_EQ(e->Angle, 46.5);

  TmyRoundRect* r = Add(NewRoundRect(0, 0, 8, 4, 2, 1));
  RunForm<TP_RoundRect>(r, [](TP_RoundRect& f) {
    EXPECT_EQ(f.GetCaption(), "定义圆角矩形属性");
    // The straight parts add up to 2 (8 - 4) + 2 (4 - 2) = 12 and the arcs to pi (2 + 1) = 9.425.
    // The area is 32 less the cut corners, (4 - pi) * 2 * 1 = 1.717.
    EXPECT_EQ(f.L_Zc->GetCaption(), "21.425");
    EXPECT_EQ(f.L_Mj->GetCaption(), "30.283");
    f.E_Hzbj->SetText("9");  // larger than half the size: cut back
    f.E_Vzbj->SetText("9");
    f.E_Xzjd->SetText("30");
    return Integer(mrOk);
  });
  EXPECT_EQ(r->RadiusX, 4);
  EXPECT_EQ(r->RadiusY, 2);
  EXPECT_EQ(r->Angle, 30);
}

}  // namespace
}  // namespace kx::test
