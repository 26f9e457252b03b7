// The polyline: edges from vertices (straight and arc), handles and their drags, bounds, hit
// tolerance, vertex insertion and deletion, snap, transforms, the record, painting and the
// multi-line tool.
#include <cmath>

#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/MltLine.h"

namespace kx::test {
namespace {

using Polylines = FigureFixture;

// Coordinates are written directly into the new vertices, so one Changed() at the end builds the
// segments from them. An empty list is allowed and gives a chain without vertices.
TMulLine* Chain(std::initializer_list<TFloatPoint> pts) {
  auto* f = new TMulLine(nullptr);
  for (const TFloatPoint& p : pts) {
    f->Vertices->AddNew();
    f->Vertex(f->VertexCount() - 1)->X = p.X;
    f->Vertex(f->VertexCount() - 1)->Y = p.Y;
  }
  f->Changed();
  return f;
}

// Shapes the edge that starts at vertex i. Two circles of the given radius can pass through both
// ends of an edge, and the hint, stored as the centre, picks the nearer one. Changed() then
// replaces the hint with the computed centre, so a later call has to give its hint again.
void MakeArc(TMulLine& f, Integer i, double radius, Integer direction, TFloatPoint hint) {
  TTxPolygonBxdy* v = f.Vertex(i);
  v->IsArc = true;
  v->Radius = radius;
  v->Direction = direction;
  v->CentreX = hint.X;
  v->CentreY = hint.Y;
  f.Changed();
}

TEST_F(Polylines, EdgesHandlesAndBounds) {
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {10, 0}, {10, 6}}));
  EXPECT_EQ(f->Segments.size(), 2u);
  // Three vertices and two edge midpoints. The vertices are numbered first, from 1, so handle 4 is
  // the middle of the first edge.
  EXPECT_EQ(f->GetHandleCount(), 5);
  TPoint h;
  f->GetHandle(4, h);
  EXPECT_EQ(h, Point(5, 0));
  f->GetHandle(2, h);
  EXPECT_EQ(h, Point(10, 0));
  TRect b;
  f->GetBounds(b);
  EXPECT_EQ(b, Rect(-2, -2, 12, 8));  // pen width 1 + 1
  // A single vertex has a handle but no edge, so its bounds are empty and even a point exactly on
  // it is no hit.
  std::unique_ptr<TMulLine> one(Chain({{5, 5}}));
  one->GetBounds(b);
  EXPECT_EQ(b, TRect{});
  EXPECT_EQ(one->GetHandleCount(), 1);
  EXPECT_FALSE(one->HitTest({5, 5}, 1));
  std::unique_ptr<TMulLine> none(Chain({}));
  EXPECT_EQ(none->GetHandleCount(), 0);
}

TEST_F(Polylines, ArcEdgesTakeTheNearerCentre) {
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {30, 0}}));
  MakeArc(*f, 0, 10, 1, {15, 100});
  EXPECT_EQ(f->Segments[0].Kind, 0);  // radius below half the chord
  // Half the chord is 15, so the centre lies sqrt(400 - 225), about 13.2, above or below it; the
  // hint at y = 100 picks the upper one.
  MakeArc(*f, 0, 20, 1, {15, 100});
  ASSERT_EQ(f->Segments[0].Kind, 1);
  EXPECT_NEAR(f->Vertex(0)->CentreY, std::sqrt(400.0 - 225), 1e-9);  // the upper (left) one
  EXPECT_NEAR(f->Vertex(0)->CentreX, 15, 1e-9);

  const double r = 5 * std::sqrt(2.0);
  std::unique_ptr<TMulLine> g(Chain({{0, 0}, {10, 0}}));
  struct Case {
    Integer direction;
    double midY;
  };
  // The centre is 5 below the chord and the radius about 7.07. Direction 1 goes the long way round
  // through y = -5 - 7.07, direction 0 takes the short arc through y = -5 + 7.07. Direction 0 has
  // to stay last, because the bounds after the loop are those of the short arc.
  for (const Case& c : {Case{1, -12.0710678}, Case{0, 2.0710678}}) {
    MakeArc(*g, 0, r, c.direction, {5, -5});
    EXPECT_NEAR(g->Segments[0].Centre.X, 5, 1e-9);
    EXPECT_NEAR(g->Segments[0].Centre.Y, -5, 1e-9);
    const TFloatPoint m = EdgeMidpoint(g->Segments[0]);
    EXPECT_NEAR(m.X, 5, 1e-6) << c.direction;
    EXPECT_NEAR(m.Y, c.midY, 1e-6) << c.direction;
  }
  TRect b;
  g->GetBounds(b);  // the quarter arc above the chord
  EXPECT_EQ(b, Rect(-2, -2, 12, 4));
}

TEST_F(Polylines, DraggingHandles) {
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {10, 0}}));
  f->MoveHandle(2, Point(12, 3), nullptr);
  EXPECT_EQ(f->Vertex(1)->X, 12);
  f->MoveHandle(3, Point(6, 8), nullptr);  // a straight edge's midpoint: nothing
  EXPECT_FALSE(f->Vertex(0)->IsArc);
  std::unique_ptr<TMulLine> g(Chain({{0, 0}, {10, 0}}));
  MakeArc(*g, 0, 5 * std::sqrt(2.0), 0, {5, -5});  // the quarter arc above
  // The circle through both ends and (5, -3) has its centre above the chord, at y = 8/3, with
  // radius 17/3. The drag therefore has to move the centre to the other side and turn the
  // direction as well as change the radius.
  g->MoveHandle(3, Point(5, -3), nullptr);           // drag through a point below the chord
  ASSERT_EQ(g->Segments[0].Kind, 1);
  const TFloatPoint m = EdgeMidpoint(g->Segments[0]);
  EXPECT_NEAR(m.X, 5, 1e-6);
  EXPECT_NEAR(m.Y, -3, 1e-6);
  // No circle passes through three points on one line, so the drag leaves the last valid arc in
  // place.
  g->MoveHandle(3, Point(7, 0), nullptr);  // collinear: unchanged
  EXPECT_NEAR(EdgeMidpoint(g->Segments[0]).Y, -3, 1e-6);
}

TEST_F(Polylines, InsertAndDeleteVertices) {
  TMulLine* f = Add(Chain({{20, 20}, {80, 20}}));
  view->Select(f, false);
  view->SetMode(8);
  EXPECT_FALSE(f->DeleteVertex(Dev(20, 20), view.get()));  // two vertices
  EXPECT_FALSE(f->InsertVertex(Dev(50, 25), view.get()));  // 5 units beside
  // The new vertex lands on the cursor at (50, 23), not on the nearest point of the edge. The two
  // refused calls before it leave no undo step.
  EXPECT_TRUE(f->InsertVertex(Dev(50, 23), view.get()));   // 3 units beside
  ASSERT_EQ(f->VertexCount(), 3);
  EXPECT_EQ(f->Vertex(1)->X, 50);
  EXPECT_EQ(f->Vertex(1)->Y, 23);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_FALSE(f->DeleteVertex(Dev(35, 40), view.get()));
  // The point is 5 off in both x and y from the inserted vertex at (50, 23). Removing that one
  // joins its neighbours again, so index 1 is back at x = 80.
  EXPECT_TRUE(f->DeleteVertex(Dev(45, 28), view.get()));  // within 10 on both axes
  EXPECT_EQ(f->VertexCount(), 2);
  EXPECT_EQ(f->Vertex(1)->X, 80);
}

TEST_F(Polylines, HitToleranceFollowsPenAndChainScale) {
  TTxBlock set(nullptr);
  set.Scale = 2;
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {100, 0}}));
  f->OwnerSet = &set;
  f->Pen.SetWidth(6);
  // Tolerance (3 + 4) / 2 = 3.5 local units, that is 7 world units.
  EXPECT_TRUE(f->HitTest({50, 6.9}, 1));
  EXPECT_FALSE(f->HitTest({50, 7.1}, 1));
  // Only about one unit from the start, well within the tolerance, but beyond the end of the edge:
  // the tolerance widens an edge sideways and does not lengthen it.
  EXPECT_FALSE(f->HitTest({-1, 0.5}, 1));
  f->OwnerSet = nullptr;
}

TEST_F(Polylines, TransformsKeepRadii) {
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {10, 0}, {10, 10}}));
  MakeArc(*f, 1, 8, 1, {0, 5});
  // The scaling goes into the vertices and Scale stays 1. The radius stays 8 while the arc's chord
  // grows from 10 to 20, so the edge falls back to a straight line.
  f->SetScale(2);  // about the bounds centre
  EXPECT_EQ(f->Scale, 1);
  EXPECT_EQ(f->Vertex(1)->Radius, 8);
  EXPECT_NEAR(f->Vertex(2)->Y - f->Vertex(1)->Y, 20, 1);
  EXPECT_EQ(f->Segments[1].Kind, 0);  // the chord now exceeds the diameter
  f->MoveTo(nullptr, 100, 50);
  EXPECT_EQ(f->Vertex(0)->X, 100);
  EXPECT_EQ(f->Vertex(0)->Y, 50);
  EXPECT_NEAR(f->Vertex(1)->X - f->Vertex(0)->X, 20, 1);
  // A mirror image turns the other way, so direction 1 becomes 0 while x = 100 becomes -100.
  f->Mirror(MakeLine({0, 0}, {0, 1}), 180);
  EXPECT_EQ(f->Vertex(0)->X, -100);
  EXPECT_EQ(f->Vertex(1)->Direction, 0);
  TTxBlock set(nullptr);
  set.Scale = 3;
  set.Origin = {1, 2};
  // Unlike SetScale, a placement scales the radius too: 8 * 3 = 24. The first vertex goes to -100
  // * 3 + 1 = -299.
  f->ApplyPlacement(&set);
  EXPECT_EQ(f->Vertex(0)->X, -299);
  EXPECT_EQ(f->Vertex(1)->Radius, 24);
}

TEST_F(Polylines, SnapRulesOfTheChainKinds) {
  TMulLine* f = Add(Chain({{20, 20}, {80, 20}}));
  TFloatPoint at;
  Byte kind = 0;
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(22, 21), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(52, 21), 4));
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(62, 23), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(at.X, 62);
  EXPECT_EQ(at.Y, 20);
  view->Select(f, false);
  EXPECT_FALSE(f->Snap(at, kind, view.get(), Point(22, 21), 2));
  view->SetMode(8);  // selected, deleting vertices: snaps
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(22, 21), 2));
}

TEST_F(Polylines, RecordRoundTripAndClone) {
  std::unique_ptr<TMulLine> f(Chain({{0, 0}, {10, 0}, {10, 10}}));
  MakeArc(*f, 0, 8, 1, {5, 5});
  const std::string bytes = RecordBytes(*f);
  // The length of 18 is the four leading bytes plus the fourteen letters of the class name.
  EXPECT_NE(bytes.find("\x02\x03\x06\x0eTTxPolygonBxdy", 0, 18), std::string::npos);  // count 3, class name
  TMulLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  ASSERT_EQ(back.Segments.size(), 2u);
  EXPECT_EQ(back.Segments[0].Kind, 1);
  std::unique_ptr<TDocItem> c(f->Clone());
  auto* copy = dynamic_cast<TMulLine*>(c.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->VertexCount(), 3);
  f->Vertex(0)->X = 99;
  EXPECT_EQ(copy->Vertex(0)->X, 0);  // copied by content
}

TEST_F(Polylines, TheMultiLineToolDrawsAndPaints) {
  UseTool("TMulLine");
  Click(20, 20);
  Move(60, 20);
  Click(60, 20);
  Click(60, 60);
  RightClick(60, 60);
  ASSERT_EQ(FigureCount(), 1);
  auto* f = dynamic_cast<TMulLine*>(Figure(0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->VertexCount(), 3);
  f->Pen.SetColor(clBlue);
  f->Pen.SetWidth(3);
  view->Deselect(f);
  Paint();
  EXPECT_EQ(Pixel(40, 20), clBlue);
  EXPECT_EQ(Pixel(60, 40), clBlue);
  // This point lies on the straight way from the last vertex back to the first, so white shows
  // that the chain is neither closed nor filled.
  EXPECT_EQ(Pixel(40, 40), clWhite);
  // The two-point tool collects its points in a temporary polyline.
  UseTool("TmyRectangle");
  Click(100, 20);
  Click(140, 50);
  // Two and not three: the temporary polyline does not stay in the document. The newest figure is
  // at index 0, where the polyline was before.
  EXPECT_EQ(FigureCount(), 2);
  EXPECT_EQ(Figure(0)->ClassName(), "TmyRectangle");
}

}  // namespace
}  // namespace kx::test
