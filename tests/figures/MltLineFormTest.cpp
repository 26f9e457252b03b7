// The polyline's working-copy form: the edge browser, edits of points, lengths, angles and arcs,
// and what OK and Cancel do to the figure.
#include <functional>

#include "FigureFixture.h"
#include "figures/DoubleLine.h"
#include "figures/LineSymbols.h"
#include "figures/Polygon.h"
#include "figures/TextLine.h"
#include "figures/forms/MltLineForm.h"
#include "platform/controls/ExtCtrls.h"

namespace kx::test {
namespace {

// Drives the polyline's modal form without a user. Line puts a selected polyline into the
// document, and Run queues a script that plays the user's part, then opens the form on that
// polyline. The script's return value is the modal result, so it decides between OK and Cancel,
// and checks on the figure itself belong after Run returns.
class PolylineForm : public FigureFixture {
 protected:
  TMulLine* Line(std::initializer_list<TFloatPoint> pts) {
    auto* f = new TMulLine(nullptr);
    for (const TFloatPoint& p : pts) f->AddVertex(p);
    Add(f);
    view->Select(f, false);
    return f;
  }
  // The script has to be queued before ShowProperties, which does not return until the form has
  // closed. The cast is to a reference, so a form of another type throws instead of passing
  // unnoticed.
  void Run(TMulLine* f, std::function<Integer(TP_MltLine&)> script) {
    services->Dialogs.ModalScripts.push_back([script](TForm& form) { return script(dynamic_cast<TP_MltLine&>(form)); });
    f->ShowProperties(view.get());
  }
};

TEST_F(PolylineForm, TheBrowserWalksTheEdgesAndWrapsRound) {
  TMulLine* f = Line({{0, 0}, {10, 0}, {10, 20}});
  Run(f, [](TP_MltLine& form) {
    EXPECT_EQ(form.GetCaption(), "定义折线属性");
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 1 条边线");
    EXPECT_EQ(form.L_LineCount->GetCaption(), "共有 2 条边线");
    EXPECT_EQ(form.L_Sumcd->GetText(), "30.000");
    EXPECT_EQ(form.E_LineLength->GetText(), "10.000");
    EXPECT_EQ(form.E_Linejd->GetText(), "0");
    // Edge 2 runs from (10, 0) to (10, 20), hence the angle of 90 and the start X of 10. One more
    // step wraps to edge 1, because an open chain of three vertices has two edges.
    form.NextEdgeClick();
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 2 条边线");
    EXPECT_EQ(form.E_Linejd->GetText(), "90");
    EXPECT_EQ(form.L_qdx->GetText(), "10.000");
    form.NextEdgeClick();
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 1 条边线");
    return Integer(mrCancel);
  });
  // With a single edge, stepping on wraps at once to the same edge.
  TMulLine* two = Line({{0, 0}, {5, 0}});
  Run(two, [](TP_MltLine& form) {
    form.NextEdgeClick();
    EXPECT_EQ(form.L_LineIndex->GetCaption(), "第 1 条边线");
    return Integer(mrCancel);
  });
  EXPECT_EQ(doc->GetUndoCount(), 0);
}

// Figures read from outside data may have fewer vertices than one edge needs: every edge-browsing
// form opens on them, shows no edge, and its edge boxes and buttons change nothing without an
// error; OK keeps the figure's vertices.
TEST_F(PolylineForm, EdgeBrowsersOnFiguresWithTooFewVertices) {
  // One row per figure kind. Chains and polygons reach their vertices through different base
  // classes, so each row brings its own way to count them.
  struct TKind {
    const char* Name;
    std::function<TCustomFigure*()> Make;
    std::function<Integer(TCustomFigure*)> Vertices;
  };
  auto chain = [](TCustomFigure* f) { return dynamic_cast<TCustomMltLine*>(f)->VertexCount(); };
  const TKind kinds[] = {
      {"polyline", [] { return new TMulLine(nullptr); }, chain},
      {"text line", [] { return new TTextedLine(nullptr); }, chain},
      {"double line", [] { return new TDoubleLine(nullptr); }, chain},
      {"telecom line", [] { return new TDxLine(nullptr); }, chain},
      {"power line", [] { return new TDLine(nullptr); }, chain},
      {"railway", [] { return new TTrailLine(nullptr); }, chain},
      {"polygon", [] { return new TmyPolygon(nullptr); },
       [](TCustomFigure* f) { return dynamic_cast<TCustomPolygon*>(f)->VertexCount(); }},
  };
  for (const TKind& k : kinds)
    for (Integer n : {0, 1}) {
      SCOPED_TRACE(std::string(k.Name) + " with " + std::to_string(n) + " vertices");
      TCustomFigure* f = k.Make();
      if (n == 1) {
        // AddNew gives a vertex with no coordinates set here, standing for sparse data read from
        // outside. The two casts pick the vertex list that fits the figure's base class.
        if (auto* line = dynamic_cast<TCustomMltLine*>(f)) line->Vertices->AddNew();
        if (auto* polygon = dynamic_cast<TCustomPolygon*>(f)) polygon->Vertices->AddNew();
      }
      Add(f);
      view->Select(f, false);
      services->Dialogs.ModalScripts.push_back([](TForm& form) {
        // Every box typed into, every check box and choice changed, "下一边线" pressed.
        for (Integer i = 0; i < form.ComponentCount(); ++i) {
          TComponent* c = form.Components(i);
          if (auto* e = dynamic_cast<TEdit*>(c)) e->SetText("5");
          if (auto* box = dynamic_cast<TCheckBox*>(c)) box->SetChecked(!box->GetChecked());
          if (auto* group = dynamic_cast<TRadioGroup*>(c)) group->SetItemIndex(1);
          if (auto* b = dynamic_cast<TButton*>(c); b && b->GetCaption() == "下一边线") b->Click();
        }
        // OK rather than Cancel, so that the code copying the form back to the figure also runs
        // with no edge to show.
        return Integer(mrOk);
      });
      EXPECT_NO_THROW(f->ShowProperties(view.get()));
      // An empty queue proves that the form really opened and ran the script; without this check a
      // form that never appeared would pass too.
      EXPECT_TRUE(services->Dialogs.ModalScripts.empty());
      EXPECT_EQ(k.Vertices(f), n);
    }
}

TEST_F(PolylineForm, LengthAngleAndPointEdits) {
  TMulLine* f = Line({{0, 0}, {10, 0}, {10, 20}});
  Run(f, [](TP_MltLine& form) {
    form.E_LineLength->SetText("0");  // nothing
    EXPECT_EQ(form.Working->Vertex(1)->X, 10);
    form.E_LineLength->SetText("-3");
    EXPECT_EQ(form.Working->Vertex(1)->X, 10);
    // A new length keeps the edge's start and direction and moves its end vertex, here from (10,
    // 0) to (20, 0). Zero and negative lengths were ignored above.
    form.E_LineLength->SetText("20");
    EXPECT_NEAR(form.Working->Vertex(1)->X, 20, 1e-9);
    EXPECT_EQ(form.L_zdx->GetText(), "20.000");
    // A new angle turns the end vertex about the start at the same length, so (20, 0) goes to (0,
    // 20).
    form.E_Linejd->SetText("90");
    EXPECT_NEAR(form.Working->Vertex(1)->Y, 20, 1e-9);
    form.E_Linejd->SetText("abc");  // the shown values come back
    EXPECT_EQ(form.E_Linejd->GetText(), "90");
    EXPECT_EQ(form.E_LineLength->GetText(), "20.000");
    form.L_qdx->SetText("-5");
    EXPECT_EQ(form.Working->Vertex(0)->X, -5);
    form.L_zdy->SetText("y");
    EXPECT_EQ(form.L_zdy->GetText(), "20.000");
    form.E_LineWidth->SetText("7");
    return Integer(mrOk);
  });
  EXPECT_EQ(f->Vertex(0)->X, -5);
  EXPECT_NEAR(f->Vertex(1)->Y, 20, 1e-9);
  EXPECT_EQ(f->Pen.GetWidth(), 7);
  // All the edits were made on the working copy and reach the figure together, as a single undo
  // step.
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_EQ(f->Segments.size(), 2u);
}

TEST_F(PolylineForm, ArcSettings) {
  TMulLine* f = Line({{0, 0}, {10, 0}, {10, 20}});
  // A vertex carries the arc settings of the edge that starts at it, so vertex 1 shapes edge 2,
  // whose chord is 20 long.
  f->Vertex(1)->IsArc = true;
  f->Vertex(1)->Radius = 30;
  f->Vertex(1)->Direction = 1;
  f->Vertex(1)->CentreX = 100;
  f->Changed();
  Run(f, [](TP_MltLine& form) {
    EXPECT_FALSE(form.CK_Arc->GetChecked());
    EXPECT_FALSE(form.E_Bj->GetEnabled());
    form.NextEdgeClick();  // the arc edge after the straight one keeps its radius
    EXPECT_TRUE(form.CK_Arc->GetChecked());
    EXPECT_EQ(form.E_Bj->GetText(), "30.000");
    EXPECT_EQ(form.RG_Fx->GetItemIndex(), 1);
    EXPECT_FALSE(form.E_LineLength->GetEnabled());
    EXPECT_EQ(form.Working->Vertex(1)->Radius, 30);
    form.E_Bj->SetText("5");  // below half the chord: drawn as a line
    form.Working->Changed();
    // Two steps go round both edges and back to edge 2, which reloads its boxes. The radius of 5
    // is under half the chord, 10, so the box shows 0 while the vertex keeps 5, as the last check
    // on the figure confirms.
    form.NextEdgeClick();
    form.NextEdgeClick();
    EXPECT_EQ(form.E_Bj->GetText(), "0");
    form.RG_Fx->SetItemIndex(0);
    EXPECT_EQ(form.Working->Vertex(1)->Direction, 0);
    form.NextEdgeClick();  // edge 1: tick the arc box
    form.CK_Arc->SetChecked(true);
    EXPECT_TRUE(form.Working->Vertex(0)->IsArc);
    EXPECT_EQ(form.Working->Vertex(0)->Radius, 0);
    EXPECT_EQ(form.E_Bj->GetText(), "0");
    // Half the chord of edge 1 is 5, so a radius of 6 is enough for a real arc and the segment's
    // kind becomes 1.
    form.E_Bj->SetText("6");
    EXPECT_EQ(form.Working->Vertex(0)->Radius, 6);
    return Integer(mrOk);
  });
  EXPECT_TRUE(f->Vertex(0)->IsArc);
  EXPECT_EQ(f->Segments[0].Kind, 1);
  EXPECT_EQ(f->Vertex(1)->Radius, 5);
}

}  // namespace
}  // namespace kx::test
