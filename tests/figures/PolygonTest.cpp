// The polygon: its outline with arc edges, perimeter and area, handles, the drawing tool, vertex
// deletion, snap, the record, painting, and its working-copy form.
#include <cmath>
#include <functional>

#include "FigureFixture.h"
#include "figures/dialogs/FillDialog.h"
#include "figures/forms/PolygonForm.h"

namespace kx::test {
namespace {

using Polygons = FigureFixture;

// The vertices run counter-clockwise from the origin, so vertex 3 at (0, size) starts the closing
// edge down the left side. The tests below rely on that index when they bend this edge.
TmyPolygon* Square(double size = 10) {
  auto* p = new TmyPolygon(nullptr);
  for (TFloatPoint v : {TFloatPoint{0, 0}, TFloatPoint{size, 0}, TFloatPoint{size, size}, TFloatPoint{0, size}})
    p->AddVertex(v);
  return p;
}

TEST_F(Polygons, OutlineMeasuresAndHandles) {
  std::unique_ptr<TmyPolygon> p(Square());
  EXPECT_EQ(p->Outline.Segments.size(), 4u);
  EXPECT_NEAR(p->DisplayPerimeter(), 40, 1e-9);
  EXPECT_NEAR(p->DisplayArea(), 100, 1e-6);
  EXPECT_EQ(p->GetHandleCount(), 8);
  TPoint h;
  p->GetHandle(8, h);
  EXPECT_EQ(h, Point(0, 5));
  struct Case {
    Integer direction;
    double perimeter, area, midX;
  };
  // The centre lies on the chord of 10, so a radius of 5 gives a half circle either way: 5 * pi
  // replaces 10 of the perimeter, and 12.5 * pi is added to or taken from the area. Direction 1
  // bulges out to x = -5, direction 0 cuts in to x = 5. The hit tests after the loop depend on
  // direction 0 coming last.
  for (const Case& c : {Case{1, 30 + 5 * kPi, 100 + 12.5 * kPi, -5}, Case{0, 30 + 5 * kPi, 100 - 12.5 * kPi, 5}}) {
    TTxPolygonBxdy* last = p->Vertex(3);
    last->IsArc = true;
    last->Radius = 5;
    last->Direction = c.direction;
    last->CentreX = 0, last->CentreY = 5;
    p->Changed();
    EXPECT_NEAR(p->DisplayPerimeter(), c.perimeter, 1e-9) << c.direction;
    EXPECT_NEAR(p->DisplayArea(), c.area, 1.5) << c.direction;  // from the flattened outline
    p->GetHandle(8, h);
    EXPECT_EQ(h, Point(Integer(c.midX), 5));
  }
  EXPECT_TRUE(p->HitTest({-2, 5}, 1) == false);  // direction 0 bends inwards
  EXPECT_TRUE(p->HitTest({8, 5}, 1));
}

TEST_F(Polygons, TwoVerticesPaintOneLineAndTheToolRules) {
  UseTool("TmyPolygon");
  Click(20, 20);
  RightClick(20, 20);  // a single fixed vertex: removed
  EXPECT_EQ(FigureCount(), 0);
  UseTool("TmyPolygon");
  Click(20, 20);
  Move(60, 20);
  Click(60, 20);
  Move(60, 50);
  auto* p = dynamic_cast<TmyPolygon*>(Figure(0));
  ASSERT_NE(p, nullptr);
  // Two vertices are fixed by clicks and the third follows the cursor until the next click fixes
  // it.
  ASSERT_EQ(p->VertexCount(), 3);
  Click(60, 50);
  Move(40, 60);
  RightClick(40, 60);  // the rubber vertex goes, three fixed ones stay
  ASSERT_EQ(FigureCount(), 1);
  EXPECT_EQ(p->VertexCount(), 3);
  std::unique_ptr<TmyPolygon> two(new TmyPolygon(nullptr));
  two->AddVertex({10, 10});
  two->AddVertex({30, 20});
  TRect b;
  two->GetBounds(b);
  EXPECT_EQ(b, Rect(8, 8, 32, 22));
  // The middle of the only edge is no hit, although the same point is painted red further down:
  // two vertices enclose no area.
  EXPECT_FALSE(two->HitTest({20, 15}, 1));
  two->Pen.SetColor(clRed);
  Add(two.release());
  p->Brush.SetStyle(bsSolid);
  p->Brush.SetColor(clGreen);
  view->Deselect(p);
  Paint();
  EXPECT_EQ(Pixel(20, 15), clRed);  // the two-vertex polygon's line
  // The point is inside the triangle (20, 20), (60, 20), (60, 50), whose slanted side is at about
  // y = 46 for x = 55.
  EXPECT_EQ(Pixel(55, 30), clGreen);
}

TEST_F(Polygons, VertexDeletionSnapAndMoves) {
  TmyPolygon* p = Add(Square(40));
  EXPECT_TRUE(p->DeleteVertex(Dev(35, 5), view.get()));  // the first within 10: (40, 0)
  EXPECT_EQ(p->VertexCount(), 3);
  EXPECT_EQ(p->Vertex(1)->X, 40);
  // A polygon keeps at least three vertices, so the triangle refuses although the point is exactly
  // on one.
  EXPECT_FALSE(p->DeleteVertex(Dev(0, 0), view.get()));
  TFloatPoint at;
  Byte kind;
  EXPECT_TRUE(p->Snap(at, kind, view.get(), Point(38, 38), 2));
  EXPECT_EQ(kind, 1);
  view->Select(p, false);
  EXPECT_FALSE(p->Snap(at, kind, view.get(), Point(38, 38), 2));
  // The selection alone already blocks the snap, so it is lifted first; the next refusal is then
  // due to mode 7.
  view->Deselect(p);
  view->SetMode(7);
  EXPECT_FALSE(p->Snap(at, kind, view.get(), Point(38, 38), 2));
  p->MoveTo(view.get(), 100, 100);  // no absolute placement
  EXPECT_EQ(p->Vertex(0)->X, 0);
  p->MoveBy(view.get(), 5, 0);
  EXPECT_EQ(p->Vertex(0)->X, 5);
}

TEST_F(Polygons, RecordRoundTrip) {
  std::unique_ptr<TmyPolygon> p(Square());
  p->Vertex(3)->IsArc = true;
  p->Vertex(3)->Radius = 5;
  p->Vertex(3)->Direction = 1;
  p->Changed();
  const std::string bytes = RecordBytes(*p);
  TmyPolygon back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(RecordBytes(back), bytes);
  EXPECT_NEAR(back.DisplayPerimeter(), p->DisplayPerimeter(), 1e-9);
  // The point lies outside the square but within the half circle on its left side, so reading also
  // restored the arc and rebuilt the outline.
  EXPECT_TRUE(back.HitTest({-2, 5}, 1));
}

TEST_F(Polygons, FormEditsAWorkingCopy) {
  TmyPolygon* p = Add(Square());
  view->Select(p, false);
  services->Dialogs.ModalScripts.push_back([this](TForm& f) {
    auto& form = dynamic_cast<TP_Polygon&>(f);
    EXPECT_EQ(form.L_LineCount->GetCaption(), "共有 4 条边线");
    EXPECT_EQ(form.L_Zc->GetCaption(), "40.000");
    EXPECT_EQ(form.L_Mj->GetCaption(), "100.000");
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 1 条边线");
    // Three steps lead from edge 1 to edge 4, which starts at vertex 3, (0, 10), and closes the
    // outline.
    for (int i = 0; i < 3; ++i) form.NextEdgeClick();
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 4 条边线");  // the closing edge
    EXPECT_EQ(form.L_qdy->GetCaption(), "Y: 10.000");
    form.CK_Arc->SetChecked(true);
    EXPECT_EQ(form.E_Bj->GetText(), "0");
    form.E_Bj->SetText("5");
    form.RG_Fx->SetItemIndex(1);
    EXPECT_EQ(form.L_Zc->GetCaption(), Fixed3(30 + 5 * kPi));
    form.E_LineWidth->SetText("w");
    EXPECT_EQ(form.E_LineWidth->GetText(), "1");
    // The fill dialog opens while this form's script is still running, so its own script is queued
    // here, just before the click that opens it.
    services->Dialogs.ModalScripts.push_back([](TForm& d) {
      auto& fill = dynamic_cast<TBrushStyleDialog&>(d);
      fill.BrushStyleView1->SetBrushStyle(bsHorizontal);
      return Integer(mrOk);
    });
    form.WorkingFillClick();
    EXPECT_EQ(form.Working->Brush.GetStyle(), bsHorizontal);
    form.NextEdgeClick();
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 1 条边线");
    return Integer(mrOk);
  });
  p->ShowProperties(view.get());
  EXPECT_TRUE(p->Vertex(3)->IsArc);
  EXPECT_EQ(p->Vertex(3)->Radius, 5);
  EXPECT_EQ(p->Brush.GetStyle(), bsHorizontal);
  EXPECT_NEAR(p->DisplayPerimeter(), 30 + 5 * kPi, 1e-9);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    // The change goes to the working copy, which Cancel drops, so the figure keeps its 0 and the
    // undo count stays at 1.
    dynamic_cast<TP_Polygon&>(f).Working->Vertex(0)->X = 99;
    return Integer(mrCancel);
  });
  p->ShowProperties(view.get());
  EXPECT_EQ(p->Vertex(0)->X, 0);
  EXPECT_EQ(doc->GetUndoCount(), 1);
}

TEST_F(Polygons, BrowsingEdgesLeavesRadiiAsTheyAre) {
  // Showing an arc edge fills the radius box; that alone changes no vertex, neither by the
  // rounding to three decimals nor for an arc too small to be drawn.
  TmyPolygon* p = Add(Square());
  p->Vertex(1)->IsArc = true;
  p->Vertex(1)->Radius = 7.123456;
  p->Vertex(3)->IsArc = true;
  p->Vertex(3)->Radius = 2;  // below half the chord
  p->Changed();
  view->Select(p, false);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& form = dynamic_cast<TP_Polygon&>(f);
    // Four steps visit the whole square and end on edge 1 again, so both arc edges have been shown
    // before OK.
    for (int i = 0; i < 4; ++i) form.NextEdgeClick();
    return Integer(mrOk);
  });
  p->ShowProperties(view.get());
  // The comparison is exact on purpose: a value written back from a box rounded to three decimals
  // would be 7.123.
  EXPECT_EQ(p->Vertex(1)->Radius, 7.123456);
  EXPECT_EQ(p->Vertex(3)->Radius, 2);
}

}  // namespace
}  // namespace kx::test
