// The rectangle: defining from two points, handles, rotation, mirror, placement, snap, the
// stored record, painting by pixels, and the two-point tool drawing one.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/Rect.h"
#include "platform/rtl/Arithmetic.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;
using Rectangles = FigureFixture;

// Returns a raw pointer that the caller must place: tests wrap it in a unique_ptr or hand it to
// Add or InsertItem. The fields are assigned directly, so Changed() has to follow them for the
// geometry derived from them to match.
TmyRectangle* Box(double x, double y, double w, double h, double angle = 0, double scale = 1) {
  auto* r = new TmyRectangle(nullptr);
  r->X = x, r->Y = y, r->Width = w, r->Height = h, r->Angle = angle, r->Scale = scale;
  r->Changed();
  return r;
}

TEST_F(Rectangles, DefinedFromTwoRoundedPoints) {
  std::unique_ptr<TmyRectangle> r(Box(0, 0, 0, 0));
  // Coordinates are rounded before the box is formed: x 10.4 and 3.2 become 10 and 3, y 20.6 and
  // 5.5 become 21 and 6, so the size is 7 by 15. The larger point comes first to show that X and Y
  // take the smaller coordinates whatever the order.
  r->DefineFromPoints(PointList({{10.4, 20.6}, {3.2, 5.5}}).get());
  EXPECT_EQ(r->X, 3);
  EXPECT_EQ(r->Y, 6);
  EXPECT_EQ(r->Width, 7);
  EXPECT_EQ(r->Height, 15);
  r->DefineFromPoints(PointList({{50, 50}}).get());  // one point: nothing
  EXPECT_EQ(r->Width, 7);
  EXPECT_EQ(r->KindName, Utf8ToAnsi("矩形"));
}

TEST_F(Rectangles, HandlesAndTheirDrags) {
  std::unique_ptr<TmyRectangle> base(Box(10, 20, 40, 20));
  // Handle numbers start at 1 on the corner at X, Y and run round the outline: odd numbers are
  // corners, even numbers the midpoints between them.
  const TPoint expected[8] = {Point(10, 20), Point(30, 20), Point(50, 20), Point(50, 30),
                              Point(50, 40), Point(30, 40), Point(10, 40), Point(10, 30)};
  for (Integer i = 1; i <= 8; ++i) {
    TPoint p;
    base->GetHandle(i, p);
    EXPECT_EQ(p, expected[i - 1]) << i;
  }
  struct Case {
    Integer handle;
    TPoint to;
    double x, y, w, h;
  };
  // A dragged corner keeps the opposite corner fixed: handle 1 moved to (15, 25) against (50, 40)
  // leaves 35 by 15. A midpoint handle follows one coordinate of the cursor and ignores the other,
  // so handle 2 at (0, 30) changes Y and Height alone. A drag that would leave a zero or negative
  // size changes nothing.
  const Case cases[] = {
      {1, Point(15, 25), 15, 25, 35, 15},  {1, Point(60, 25), 10, 20, 40, 20},  // past C: refused
      {2, Point(0, 30), 10, 30, 40, 10},   {3, Point(60, 25), 10, 25, 50, 15},
      {4, Point(70, 0), 10, 20, 60, 20},   {4, Point(5, 0), 10, 20, 40, 20},    // left of A: refused
      {5, Point(30, 30), 10, 20, 20, 10},  {5, Point(5, 30), 10, 20, 40, 20},   // left of A: refused
      {6, Point(0, 45), 10, 20, 40, 25},   {7, Point(20, 50), 20, 20, 30, 30},
      {8, Point(0, 99), 0, 20, 50, 20},    {8, Point(50, 0), 10, 20, 40, 20},   // onto the far side
  };
  for (const Case& c : cases) {
    // A fresh box per case, so the result of one drag does not become the start of the next.
    std::unique_ptr<TmyRectangle> r(Box(10, 20, 40, 20));
    r->MoveHandle(c.handle, c.to, nullptr);
    EXPECT_NEAR(r->X, c.x, 1e-9) << c.handle;
    EXPECT_NEAR(r->Y, c.y, 1e-9) << c.handle;
    EXPECT_NEAR(r->Width, c.w, 1e-9) << c.handle;
    EXPECT_NEAR(r->Height, c.h, 1e-9) << c.handle;
  }
  // With scale 2 the cursor offsets are divided by it.
  std::unique_ptr<TmyRectangle> scaled(Box(0, 0, 10, 10, 0, 2));
  // The offsets from the corner are (30, 8); halved they give the stored size 15 by 4, since Width
  // and Height are kept unscaled.
  scaled->MoveHandle(5, Point(30, 8), nullptr);
  EXPECT_EQ(scaled->Width, 15);
  EXPECT_EQ(scaled->Height, 4);
}

TEST_F(Rectangles, RotationByHandles) {
  std::unique_ptr<TmyRectangle> r(Box(0, 0, 10, 10));
  // The new angle is the cursor's direction from the X, Y corner less the handle's own direction
  // in the unturned box. Handle 5 lies at 45 degrees and the cursor at 90, which gives 45.
  r->RotateByHandle(5, FloatToPoint({0, 10 * std::sqrt(2.0)}), nullptr);  // (0, 14)
  EXPECT_NEAR(r->Angle, 45, 1e-9);
  // Handle 3 lies at 0 degrees, so the cursor's direction of 270 is the angle itself; the previous
  // 45 is replaced, not added to.
  r->RotateByHandle(3, Point(0, -10), nullptr);
  EXPECT_NEAR(r->Angle, 270, 1e-9);
  // Handle 1 is the pivot and has no direction of its own, so dragging it must leave the angle
  // alone.
  r->RotateByHandle(1, Point(5, 5), nullptr);
  EXPECT_NEAR(r->Angle, 270, 1e-9);
  r->RotateByHandle(7, Point(10, 0), nullptr);  // D lies at 90 degrees: the result is negative
  EXPECT_NEAR(r->Angle, -90, 1e-9);
  TPoint c;
  // The angle of -90 is used as it stands: the corner (10, 10) turns to (10, -10).
  r->GetHandle(5, c);
  EXPECT_EQ(c, Point(10, -10));
}

TEST_F(Rectangles, MirrorPlacementAndMoves) {
  std::unique_ptr<TmyRectangle> r(Box(1, 0, 2, 1));
  // The box covers x 1 to 3, and its image x -3 to -1. A mirrored rectangle is stored as a turned
  // one with positive sizes: at 180 degrees the anchor has to be (-1, 1) for Width 2 and Height 1
  // to reach back to (-3, 0).
  r->Mirror(MakeLine({0, 0}, {0, 1}), 180);
  r->Changed();
  EXPECT_NEAR(r->Angle, 180, 1e-9);
  EXPECT_NEAR(r->X, -1, 1e-9);
  EXPECT_NEAR(r->Y, 1, 1e-9);
  TRect b;
  r->GetBounds(b);
  EXPECT_EQ(b, Rect(-3, 0, -1, 1));
  EXPECT_EQ(r->Width, 2);

  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {100, 50};
  std::unique_ptr<TmyRectangle> m(Box(10, 0, 5, 3, 10));
  // Placement scales, turns, then shifts: (10, 0) doubles to (20, 0), turns by 90 degrees to (0,
  // 20) and moves by (100, 50) to (100, 70). The angles add up to 100, while Width stays 5 because
  // Scale carries the enlargement.
  m->ApplyPlacement(&set);
  EXPECT_NEAR(m->X, 100, 1e-9);
  EXPECT_NEAR(m->Y, 70, 1e-9);
  EXPECT_EQ(m->Scale, 2);
  EXPECT_EQ(m->Angle, 100);
  EXPECT_EQ(m->Width, 5);

  TmyRectangle* onPage = Add(Box(10, 10, 5, 5));
  onPage->MoveBy(view.get(), 3, -4);
  EXPECT_EQ(onPage->X, 13);
  EXPECT_EQ(onPage->Y, 6);
  onPage->MoveTo(view.get(), 0, 1);
  EXPECT_EQ(onPage->X, 0);
  EXPECT_EQ(onPage->Y, 1);
}

TEST_F(Rectangles, SnapsToCornersMidpointsAndEdgesUnlessSelected) {
  TmyRectangle* r = Add(Box(0, 0, 40, 20));
  struct Case {
    TPoint cursor;
    Byte flags;
    bool hit;
    Byte kind;
    TFloatPoint at;
  };
  // Flag 2 asks for corners (kind 1), 4 for edge midpoints (kind 2) and 0x20 for any point of an
  // edge (kind 5). At (40, 10) both corners of that side are 10 away, out of reach, so the
  // midpoint answers although corners were asked for too.
  const Case cases[] = {
      {Point(38, 3), 2, true, 1, {40, 0}},   {Point(21, 19), 4, true, 2, {20, 20}},
      {Point(21, 19), 2, false, 0, {}},      {Point(30, 3), 0x20, true, 5, {30, 0}},
      {Point(40, 10), 2 | 4, true, 2, {40, 10}}, {Point(60, 60), 0x3E, false, 0, {}},
      {Point(3, 3), 2 | 0x20, true, 1, {0, 0}},  // corners are tried before edges
  };
  for (const Case& c : cases) {
    TFloatPoint at;
    Byte kind = 0;
    EXPECT_EQ(r->Snap(at, kind, view.get(), c.cursor, c.flags), c.hit) << c.cursor.X;
    // After a miss the point and kind are not compared, so the empty values in those cases are
    // mere fillers.
    if (!c.hit) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_NEAR(at.X, c.at.X, 1e-9);
    EXPECT_NEAR(at.Y, c.at.Y, 1e-9);
  }
  TFloatPoint at;
  Byte kind;
  // Same cursor and flag as the first case, which hit, so the selection alone accounts for the
  // refusal. The figure is deselected again before the mode changes, to test that cause by itself.
  view->Select(r, false);
  EXPECT_FALSE(r->Snap(at, kind, view.get(), Point(38, 3), 2));
  view->Deselect(r);
  view->SetMode(7);
  EXPECT_FALSE(r->Snap(at, kind, view.get(), Point(38, 3), 2));
}

TEST_F(Rectangles, RecordBytesAndRoundTrip) {
  std::unique_ptr<TmyRectangle> r(Box(1, 2, 30, 0.5, 12.5, 2));
  r->Name = "n";
  r->Pen.SetColor(0x0000FF);
  r->Pen.SetWidth(300);
  r->Brush.SetStyle(bsSolid);
  const std::string bytes = RecordBytes(*r);
  // A floating-point value in the record is the tag byte 5 followed by ten bytes of extended
  // precision.
  auto ext = [](double v) {
    Byte b[10];
    DoubleToExtended(v, b);
    return "\x05"s + std::string(reinterpret_cast<char*>(b), 10);
  };
  // The s suffix is needed because the pieces contain zero bytes, at which a plain literal would
  // be cut short. Integers are written low byte first after a tag that tells their size: width 300
  // is 0x012C, hence 2C 01. Scale and angle stand near the front, while the rectangle's own X, Y,
  // Width and Height close the record.
  const std::string expected = "\x06\x01n"s + ext(2) + ext(12.5) + "\x06\x00"s + "\x03\xFF\x00"s  // name .. pen colour
                               + "\x04\x00"s + "\x03\x2C\x01"s + "\x04\xFF\xFF\xFF\x00"s + "\x00\x08"s  // mode, style, width, brush
                               + ext(1) + ext(2) + ext(30) + ext(0.5);
  // Pen colour 255 does not fit a signed byte: a 2-byte integer.
  EXPECT_EQ(bytes, expected);
  TmyRectangle back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.Width, 30);
  EXPECT_EQ(back.Angle, 12.5);
  EXPECT_EQ(RecordBytes(back), bytes);
  EXPECT_EQ(back.Outline.Segments.size(), 4u);  // geometry rebuilt on load
  // Unlike the record, a clone drops the name: the source is called "n", the copy has an empty
  // name but the same height.
  std::unique_ptr<TDocItem> clone(r->Clone());
  EXPECT_EQ(clone->ClassName(), "TmyRectangle");
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(clone.get())->Name, "");
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(clone.get())->Height, 0.5);
}

TEST_F(Rectangles, ComeBackFromTheDrawingStreamByClassName) {
  TTxProjectFile file(nullptr);
  file.GetTxProject()->GetTxSpaces()->AddNew();
  TFiguresDoc* d = file.GetTxProject()->GetTxSpaces()->Document(0);
  d->InsertItem(Box(5, 5, 20, 10, 30), Point(0, 0), nullptr);
  TMemoryStream out;
  WriteProjectStream(out, &file);
  // The class name is stored behind its length, 0x0c for twelve characters; it is what lets the
  // reader create the right type.
  EXPECT_NE(out.Bytes().find("\x0cTmyRectangle"s), std::string::npos);
  TTxProjectFile back(nullptr);
  TMemoryStream in(out.Bytes());
  ReadProjectStream(in, &back);
  auto* r = dynamic_cast<TmyRectangle*>(back.GetTxProject()->GetTxSpaces()->Document(0)->Page->CurrentList->GetItem(0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Angle, 30);
  // Turned back by 30 degrees about (5, 5), the point (10, 10) lies about 6.8 along and 1.8
  // across, inside 20 by 10. The point (30, 5) comes out at about 21.7 along, past the end.
  EXPECT_TRUE(r->HitTest({10, 10}, 1));
  EXPECT_FALSE(r->HitTest({30, 5}, 1));
}

TEST_F(Rectangles, PaintFilledAndHitInside) {
  TmyRectangle* r = Add(Box(20, 20, 60, 30));
  r->Brush.SetStyle(bsSolid);
  r->Brush.SetColor(clRed);
  r->Pen.SetColor(clBlue);
  Paint();
  // The three pixels are the interior in the brush colour, the edge at y 20 in the pen colour, and
  // the page beyond the right edge at x 80.
  EXPECT_EQ(Pixel(50, 35), clRed);
  EXPECT_EQ(Pixel(50, 20), clBlue);
  EXPECT_EQ(Pixel(90, 35), clWhite);
  EXPECT_TRUE(r->HitTest({21, 21}, 1));
  EXPECT_FALSE(r->HitTest({19, 21}, 1));
}

TEST_F(Rectangles, TheTwoPointToolDrawsOne) {
  UseTool("TmyRectangle");
  // The press fixes the first point and the final click the second; the position moved through on
  // the way leaves no trace in the result, which spans (20, 20) to (60, 50).
  Down(20, 20);
  Move(40, 30);
  Up(60, 50);
  Click(60, 50);
  ASSERT_EQ(FigureCount(), 1);
  auto* r = dynamic_cast<TmyRectangle*>(Figure(0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->X, 20);
  EXPECT_EQ(r->Y, 20);
  EXPECT_EQ(r->Width, 40);
  EXPECT_EQ(r->Height, 30);
  EXPECT_TRUE(view->IsSelected(r));
}

}  // namespace
}  // namespace kx::test
