// The point figure and the vertex records.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "drawing/Environment.h"
#include "platform/graphics/RecordingCanvas.h"

namespace kx::test {
namespace {

class Points : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDrawTestClasses(); }
};

TEST_F(Points, TypesColourTheBrushAndPaintTheirMarks) {
  TFigPoint p(nullptr);
  // The pen colour is set before the type, since type 1 gives the brush the pen's colour while
  // type 2 makes it white.
  p.Pen.SetColor(clRed);
  p.SetPointType(2);
  EXPECT_EQ(p.Brush.GetColor(), 0xFFFFFF);
  p.SetPointType(1);
  EXPECT_EQ(p.Brush.GetColor(), clRed);
  struct Case { Integer type; const char* call; size_t count; } cases[] = {
      {0, "StrokePath", 6}, {1, "Ellipse", 1}, {2, "Ellipse", 1}, {3, "Rectangle", 1}, {4, "Rectangle", 1}, {9, "", 0}};
  // A fresh canvas for each case keeps the recorded calls from adding up. Type 9 has no mark, so
  // its zero count leads to the check that neither shape was drawn.
  for (const Case& c : cases) {
    p.SetPointType(c.type);
    p.X = 20, p.Y = 20;
    TRecordingCanvas canvas(40, 40);
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    p.Draw(ctx);
    if (c.count) EXPECT_EQ(canvas.CallsNamed(c.call).size(), c.count) << c.type;
    else EXPECT_TRUE(canvas.CallsNamed("Rectangle").empty() && canvas.CallsNamed("Ellipse").empty());
  }
}

TEST_F(Points, HitBoundsSnapAndMoves) {
  // The environment is shared across tests, so the aperture that the hit limits below depend on is
  // set here.
  Environment().Aperture = 8;
  TTxFigureSet page(nullptr);
  page.Scale = 2;
  page.Angle = 90;  // a moved, rotated, scaled frame shows whether a move is a vector
  page.Origin = {50, 0};
  auto* p = new TFigPoint(nullptr);
  page.AddFigure(p);
  p->X = 10, p->Y = 0;
  TFloatPoint w;
  // The origin is scaled too: (50, 0) becomes (100, 0), and local (10, 0) becomes (0, 20) once
  // doubled and turned, giving world (100, 20).
  p->LocalToWorld(p->X, p->Y, w);
  EXPECT_TRUE(p->HitTest({w.X + 8.9, w.Y}, 1));
  EXPECT_FALSE(p->HitTest({w.X + 9, w.Y}, 1));
  TRect r;
  p->GetBounds(r);
  EXPECT_EQ(r.Right - r.Left, 8);
  TFloatPoint s;
  Byte kind = 0;
  EXPECT_NEAR(w.X, 100, 1e-9);
  EXPECT_NEAR(w.Y, 20, 1e-9);
  EXPECT_FALSE(p->Snap(s, kind, nullptr, Point(100, 20), 4));  // end points not asked for
  EXPECT_TRUE(p->Snap(s, kind, nullptr, Point(100, 21), 2));
  EXPECT_EQ(kind, 1);
  // MoveBy moves by the world offset (0, 20): two local units along the rotated frame.
  p->MoveBy(nullptr, 0, 20);
  // Undoing the scale and the turn makes the world offset 20 / 2 = 10 along local X, from 10 to
  // 20.
  EXPECT_NEAR(p->X, 20, 1e-9);
  EXPECT_NEAR(p->Y, 0, 1e-9);
  // The handle takes a world position, not an offset: 60 / 2 = 30 along local X.
  p->MoveHandle(1, Point(100, 60), nullptr);
  EXPECT_NEAR(p->X, 30, 1e-9);
  // The mirror line is in local coordinates: Y goes from 0 to 2 * 5 - 0 = 10.
  p->Mirror(MakeLine({0, 5}, {100, 5}), 0);
  EXPECT_NEAR(p->Y, 10, 1e-9);
  std::unique_ptr<TDocItem> clone(p->Clone());
  EXPECT_EQ(static_cast<TFigPoint*>(clone.get())->X, p->X);
  EXPECT_EQ(PenStyleName(9), "实线");
}

TEST_F(Points, VertexRecordsStoreArcsAsIntegers) {
  TTxCollectBxdy list(nullptr);
  list.AddNew();
  TTxPolygonBxdy* v = list.Vertex(0);
  v->IsArc = true;
  v->X = 1.5;
  v->Radius = 7;
  v->Direction = 1;
  std::string bytes = ObjectBytes(&list);
  EXPECT_NE(bytes.find("\x02\x01\x05"), std::string::npos);  // Integer 1, then CentreX
  TTxCollectBxdy back(nullptr);
  TMemoryStream m(bytes);
  TReader r(m);
  back.ReadData(r);
  // Stops the test here if no vertex was read, before Vertex(0) is used.
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_TRUE(back.Vertex(0)->IsArc);
  EXPECT_EQ(back.Vertex(0)->Radius, 7);
  TTxPolygonBxdy copy(nullptr);
  copy.Assign(v);
  EXPECT_EQ(copy.X, 1.5);
  EXPECT_EQ(copy.Direction, 1);
}

}  // namespace
}  // namespace kx::test
