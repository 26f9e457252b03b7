// The vertex list editor: the three display modes, adding, deleting, editing and moving vertices
// with the entry form answered by scripts.
#include "FigureFixture.h"
#include "figures/MltLine.h"
#include "figures/dialogs/EditPoints.h"

namespace kx::test {
namespace {

class VertexEditor : public FigureFixture {
 protected:
  VertexEditor() {
    for (TFloatPoint p : {TFloatPoint{0, 0}, TFloatPoint{10, 0}, TFloatPoint{10, 5}}) line->AddVertex(p);
    Add(line);
  }
  std::string Lines(TEditPoints& e) {
    std::string s;
    for (Integer i = 0; i < e.ListBox1->Count(); ++i) s += e.ListBox1->Items().Get(i) + " ";
    return s;
  }
  // The entry form's next answer: the texts typed, or a cancel.
  void Answer(const char* x, const char* y, bool ok = true) {
    services->Dialogs.ModalScripts.push_back([=](TForm& f) {
      auto& d = dynamic_cast<TDef_Point&>(f);
      d.E_x->SetText(x);
      d.E_y->SetText(y);
      return Integer(ok ? mrOk : mrCancel);
    });
  }
  TMulLine* line = new TMulLine(nullptr);
};

TEST_F(VertexEditor, DisplayModes) {
  TEditPoints e(nullptr, line->Vertices, line);
  EXPECT_EQ(Lines(e), "0.000,0.000 10.000,0.000 10.000,5.000 ");
  e.RG_Lx->SetItemIndex(1);
  EXPECT_EQ(Lines(e), "0.000,0.000 10.000,0.000 10.000,5.000 ");
  e.RG_Lx->SetItemIndex(2);
  EXPECT_EQ(Lines(e), "0.000,0.000 10.000,0.000 0.000,5.000 ");
  doc->DisplayScale = 0.5;
  e.RG_Lx->SetItemIndex(0);
  EXPECT_EQ(Lines(e), "0.000,0.000 5.000,0.000 5.000,2.500 ");
}

TEST_F(VertexEditor, EditingKeepsTheFirstVertexToAbsoluteMode) {
  TEditPoints e(nullptr, line->Vertices, line);
  e.RG_Lx->SetItemIndex(2);
  e.ListBox1->SetItemIndex(0);
  e.EditClick();  // nothing asked
  EXPECT_TRUE(services->Dialogs.ModalScripts.empty());
  EXPECT_EQ(services->Dialogs.Calls.size(), 0u);
  // Vertex 1 relative to vertex 0: only vertex 1 moves; the next line changes with it.
  e.ListBox1->SetItemIndex(1);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TDef_Point&>(f);
    EXPECT_EQ(d.E_x->GetText(), "10.000");
    d.E_x->SetText("4");
    d.E_y->SetText("1");
    return Integer(mrOk);
  });
  e.EditClick();
  EXPECT_EQ(Lines(e), "0.000,0.000 4.000,1.000 6.000,4.000 ");
  EXPECT_EQ(line->Vertex(1)->X, 10);  // the figure keeps its vertices until the caller takes them
  Answer("x", "1");
  e.EditClick();
  EXPECT_EQ(e.Points->Vertex(1)->X, 4);
  e.RG_Lx->SetItemIndex(0);
  e.ListBox1->SetItemIndex(0);
  Answer("-2", "3");
  e.EditClick();
  EXPECT_EQ(e.Points->Vertex(0)->X, -2);
  EXPECT_EQ(Lines(e), "-2.000,3.000 4.000,1.000 10.000,5.000 ");
}

TEST_F(VertexEditor, AddDeleteAndMove) {
  TEditPoints e(nullptr, line->Vertices, line);
  Answer("20", "20");
  e.InsertClick();  // no selection: after the last
  ASSERT_EQ(e.Points->GetCount(), 4);
  EXPECT_EQ(e.Points->Vertex(3)->X, 20);
  EXPECT_EQ(e.ListBox1->GetItemIndex(), 3);
  e.RG_Lx->SetItemIndex(2);
  e.ListBox1->SetItemIndex(0);
  Answer("1", "1");
  e.InsertClick();  // relative to the selected vertex, after it
  EXPECT_EQ(e.Points->Vertex(1)->X, 1);
  EXPECT_EQ(e.Points->Vertex(2)->X, 10);
  Answer("1", "1", false);
  e.InsertClick();
  EXPECT_EQ(e.Points->GetCount(), 5);
  e.ListBox1->SetItemIndex(1);
  e.DeleteClick();
  EXPECT_EQ(e.Points->GetCount(), 4);
  e.ListBox1->SetItemIndex(1);
  e.UpClick();
  EXPECT_EQ(e.Points->Vertex(0)->X, 10);
  EXPECT_EQ(e.ListBox1->GetItemIndex(), 0);
  e.ListBox1->SetItemIndex(3);
  e.DownClick();  // the last: nothing
  EXPECT_EQ(e.Points->Vertex(3)->X, 20);
  e.ListBox1->SetItemIndex(2);
  e.DownClick();
  EXPECT_EQ(e.Points->Vertex(3)->Y, 5);
  // Down to two vertices, then delete refuses.
  for (Integer n : {3, 2, 2}) {
    e.ListBox1->SetItemIndex(0);
    e.DeleteClick();
    EXPECT_EQ(e.Points->GetCount(), n);
  }
  EXPECT_EQ(e.Points->GetCount(), 2);
  // The caller takes the list after OK.
  services->Dialogs.ModalScripts.push_back([](TForm&) { return Integer(mrOk); });
  TTxCollectBxdy copy(nullptr);
  copy.Assign(line->Vertices);
  ASSERT_TRUE(RunVertexEditor(copy, line));
  EXPECT_EQ(copy.GetCount(), 3);
}

// The first vertex of an empty list is the point typed, in every mode (there is nothing to be
// relative to), and its line shows it as the mode does.
TEST_F(VertexEditor, AddingToAnEmptyList) {
  doc->DisplayScale = 0.5;
  const TTxCollectBxdy none(nullptr);
  for (Integer mode : {0, 1, 2}) {
    TEditPoints e(nullptr, &none, line);
    e.RG_Lx->SetItemIndex(mode);
    Answer("20", "10");
    e.InsertClick();
    ASSERT_EQ(e.Points->GetCount(), 1) << mode;
    EXPECT_EQ(e.Points->Vertex(0)->X, 40) << mode;
    EXPECT_EQ(e.Points->Vertex(0)->Y, 20) << mode;
    EXPECT_EQ(Lines(e), mode == 0 ? "20.000,10.000 " : "0.000,0.000 ") << mode;
  }
}

}  // namespace
}  // namespace kx::test
