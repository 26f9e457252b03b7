// The drawing page: its record, point search, grid, and the undo mechanism. Each edit of the
// table is undone and redone back to the page's exact object stream bytes.
#include <gtest/gtest.h>

#include <functional>

#include "DrawTestClasses.h"
#include "drawing/Environment.h"
#include "platform/graphics/RecordingCanvas.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using namespace std::string_literals;

class Pages : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDrawTestClasses();
    Environment().UndoLevels = 10;
  }
  void TearDown() override { Environment().UndoLevels = 10; }
};

TFigPoint* Pt(double x, double y) {
  auto* p = new TFigPoint(nullptr);
  p->X = x;
  p->Y = y;
  return p;
}

// A page with points P0 (front) .. P2 and a block of two points behind them.
struct Drawing {
  TTxFigureSet page{nullptr};
  TPageView view{&page};
  std::vector<TCustomFigure*> f;
  Drawing() {
    auto* block = new TTxBlock(nullptr);
    block->SetFrameSize(10, 10);
    block->AddFigure(Pt(1, 1));
    block->AddFigure(Pt(2, 2));
    page.AddFigure(block);
    for (int i = 2; i >= 0; --i) page.AddFigure(Pt(10.0 * i, 5));
    for (Integer i = 0; i < page.CurrentList->GetCount(); ++i)
      f.push_back(static_cast<TCustomFigure*>(page.CurrentList->GetItem(i)));
  }
  void SelectOnly(std::initializer_list<TCustomFigure*> figures) {
    view.Select(nullptr, false);
    for (TCustomFigure* x : figures) view.Select(x, true);
  }
};

TEST_F(Pages, EveryEditUndoesAndRedoesToTheSameBytes) {
  struct Case {
    const char* what;
    std::function<void(Drawing&)> edit;
    std::function<void(Drawing&)> setup = nullptr;
  } cases[] = {
      {"add", [](Drawing& d) {
         TFigPoint* p = Pt(7, 7);
         d.page.AddFigure(p);
         d.SelectOnly({p});
         d.view.SaveUndo(1);
       }},
      {"delete the front two", [](Drawing& d) {
         d.SelectOnly({d.f[1], d.f[0]});
         d.page.RemoveFigure(d.f[0]);
         d.page.RemoveFigure(d.f[1]);
         d.view.SaveUndo(0);
       }},
      {"change", [](Drawing& d) {
         d.SelectOnly({d.f[0], d.f[1]});
         d.view.SaveUndo(2);
         d.f[0]->MoveTo(nullptr, 99, 98);
         d.f[1]->SetScale(3);
         d.f[1]->Pen.SetColor(clRed);
       }},
      {"group", [](Drawing& d) {
         auto* block = new TTxBlock(nullptr);
         block->AddFigure(static_cast<TCustomFigure*>(d.f[0]->Clone()));
         block->AddFigure(static_cast<TCustomFigure*>(d.f[1]->Clone()));
         d.page.RemoveFigure(d.f[0]);
         d.page.RemoveFigure(d.f[1]);
         d.page.AddFigure(block);
         d.SelectOnly({d.f[1], d.f[0], block});
         d.view.SaveUndo(3);
       }},
      {"explode", [](Drawing& d) {
         d.SelectOnly({d.f[3]});
         static_cast<TTxBlock*>(d.f[3])->Explode(&d.view);
       },
       [](Drawing& d) {
         d.page.CurrentList->Move(3, 0);  // undo puts the block back at the front
         d.f[3]->MoveTo(nullptr, 1, 1);
       }},
      {"explode a child set holding a block", [](Drawing& d) {
         auto* child = new TChildFigureSet(nullptr);
         child->Layers.AddObject("upper=1", new TTxCollectFigure(child));
         child->AddFigure(static_cast<TCustomFigure*>(d.f[3]->Clone()));
         child->LayerList(1)->Insert(0, Pt(4, 4));
         static_cast<TCustomFigure*>(child->LayerList(1)->GetItem(0))->OwnerSet = child;
         d.page.AddFigure(child);
         TMyList added(nullptr);
         added.Add(child);
         d.page.SaveUndo(&added, 1);
         d.SelectOnly({child});
         child->Explode(&d.view);
       }},
  };
  for (const Case& c : cases) {
    Drawing d;
    if (c.setup) c.setup(d);
    std::string before = ObjectBytes(&d.page);
    c.edit(d);
    std::string after = ObjectBytes(&d.page);
    ASSERT_NE(after, before) << c.what;
    size_t steps = d.page.UndoList.size();
    for (size_t i = 0; i < steps; ++i) {
      d.view.Select(nullptr, false);
      d.page.Undo(&d.view);
    }
    EXPECT_EQ(ObjectBytes(&d.page), before) << c.what;
    EXPECT_TRUE(d.page.UndoList.empty()) << c.what;
    EXPECT_EQ(d.page.RedoList.size(), steps) << c.what;
    for (size_t i = 0; i < steps; ++i) {
      d.view.Select(nullptr, false);
      d.page.Redo(&d.view);
    }
    EXPECT_EQ(ObjectBytes(&d.page), after) << c.what;
  }
}

TEST_F(Pages, UndoBringsFiguresBackSelectedAndANewStepDropsTheRedoRecords) {
  Drawing d;
  d.SelectOnly({d.f[0]});
  d.page.RemoveFigure(d.f[0]);
  d.view.SaveUndo(0);
  d.view.Select(nullptr, false);
  d.page.Undo(&d.view);
  EXPECT_TRUE(d.view.IsSelected(d.f[0]));
  EXPECT_EQ(d.page.RedoList.size(), 1u);
  d.SelectOnly({d.f[1]});
  d.view.SaveUndo(2);
  EXPECT_TRUE(d.page.RedoList.empty());  // the redo record named a figure this step may change
  d.page.Redo(&d.view);
  EXPECT_EQ(d.page.CurrentList->GetCount(), 4);
}

TEST_F(Pages, UndoLevelsBoundTheStacks) {
  Drawing d;
  d.SelectOnly({d.f[0]});
  for (int i = 0; i < 11; ++i) d.view.SaveUndo(2);
  EXPECT_EQ(d.page.UndoList.size(), 10u);
  // Lowering the levels drops one oldest record per later push.
  Environment().UndoLevels = 3;
  d.view.SaveUndo(2);
  EXPECT_EQ(d.page.UndoList.size(), 10u);
}

TEST_F(Pages, WithoutUndoDeletedFiguresAreFreedAfterLeavingTheSelection) {
  Environment().UndoLevels = 0;
  Drawing d;
  TPageView second(&d.page);
  TDocument doc(nullptr);
  d.page.SetDocument(&doc);
  d.view.SetDocument(&doc);
  second.SetDocument(&doc);
  d.SelectOnly({d.f[0], d.f[1]});
  second.Select(d.f[0], false);
  d.page.RemoveFigure(d.f[0]);
  d.page.RemoveFigure(d.f[1]);
  d.view.SaveUndo(0);  // frees both (the sanitizer sees any use after this)
  EXPECT_EQ(d.view.GetSelection()->GetCount(), 0);
  EXPECT_EQ(second.GetSelection()->GetCount(), 0);
  EXPECT_TRUE(d.page.UndoList.empty());
  d.page.Undo(&d.view);
  EXPECT_EQ(d.page.CurrentList->GetCount(), 2);
  d.view.SetDocument(nullptr);
  second.SetDocument(nullptr);
}

// Without undo the exploded set is freed by its undo step; nothing of it is used afterwards (the
// sanitizer sees any use), and its members stay on the page in its place.
TEST_F(Pages, ExplodingWithoutUndoLeavesTheMembers) {
  Environment().UndoLevels = 0;
  for (bool child : {false, true}) {
    SCOPED_TRACE(child ? "child set" : "block");
    Drawing d;
    TDocument doc(nullptr);
    d.page.SetDocument(&doc);
    d.view.SetDocument(&doc);
    TCustomFigureSet* set = static_cast<TTxBlock*>(d.f[3]);
    if (child) {
      auto* c = new TChildFigureSet(nullptr);
      c->AddFigure(Pt(6, 6));
      d.page.AddFigure(c);
      set = c;
    }
    set->SetDocument(&doc);
    d.SelectOnly({set});
    doc.SetModified(false);
    set->Explode(&d.view);
    EXPECT_EQ(d.view.GetSelection()->GetCount(), child ? 1 : 2);  // the members' copies
    EXPECT_EQ(d.page.CurrentList->GetCount(), 5);
    EXPECT_TRUE(doc.Modified);
    EXPECT_TRUE(d.page.UndoList.empty());
    d.view.Select(nullptr, false);
    d.view.SetDocument(nullptr);
  }
}

// A stored page whose layers have no current one (state 2) gets the default current layer back,
// so that figures added afterwards are painted and stored.
TEST_F(Pages, APageWithoutACurrentLayerGetsOneOnReading) {
  Drawing d;
  d.page.Layers.Put(0, Utf8ToAnsi("图层1=1"));  // the only layer, shown but not current
  d.page.Layers.AddObject("walls=0", new TTxCollectFigure(&d.page));
  TTxFigureSet back(nullptr);
  TMemoryStream m(ObjectBytes(&d.page));
  {
    TReader r(m);
    back.ReadData(r);
  }
  back.ReadBinary(m);
  ASSERT_EQ(back.LayerCount(), 3);
  EXPECT_EQ(back.Layers.Get(2), Utf8ToAnsi("图层2=2"));
  EXPECT_EQ(back.LayerList(2), back.CurrentList);
  EXPECT_EQ(back.LayerList(0)->GetCount(), 4);  // the stored figures stay where they were
  back.AddFigure(Pt(9, 9));
  TTxFigureSet again(nullptr);
  TMemoryStream m2(ObjectBytes(&back));
  {
    TReader r(m2);
    again.ReadData(r);
  }
  again.ReadBinary(m2);
  ASSERT_EQ(again.LayerCount(), 3);
  EXPECT_EQ(again.CurrentList->GetCount(), 1);  // the added figure was stored
  EXPECT_EQ(ObjectBytes(&again), ObjectBytes(&back));
}

TEST_F(Pages, RecordRoundTripAndOldFiles) {
  Drawing d;
  d.page.GridX = 12.5;
  d.page.PaperType = 5;
  d.page.Landscape = true;
  d.page.ScaleDenominator = 100;
  d.page.SpareA = 7;
  d.page.Layers.AddObject("hidden=0", new TTxCollectFigure(&d.page));
  d.page.LayerList(1)->Insert(0, Pt(3, 3));
  std::string bytes = ObjectBytes(&d.page);
  TTxFigureSet back(nullptr);
  TMemoryStream m(bytes);
  {
    TReader r(m);
    back.ReadData(r);
  }
  back.ReadBinary(m);
  EXPECT_EQ(ObjectBytes(&back), bytes);
  EXPECT_TRUE(back.Landscape);
  EXPECT_EQ(back.LayerCount(), 2);
  EXPECT_EQ(static_cast<TCustomFigure*>(back.LayerList(1)->GetItem(0))->OwnerSet, &back);

  // A 2.11 file has no spare integers: the paper settings follow the layers.
  TMemoryStream w;
  {
    TWriter wr(w);
    d.page.SpareA = 0, d.page.SpareB = 0;
    d.page.WriteData(wr);
  }
  std::string v3 = w.Bytes();
  std::string spares = "\x02\x00\x02\x00"s;
  size_t at = v3.rfind(spares);
  std::string v211 = v3.substr(0, at) + v3.substr(at + spares.size());
  ReadingFileVersion = 2.11;
  TTxFigureSet old(nullptr);
  TMemoryStream om(v211);
  TReader r(om);
  old.ReadData(r);
  ReadingFileVersion = 3.01;
  EXPECT_EQ(old.PaperType, 5);
  EXPECT_EQ(old.ScaleDenominator, 100);
}

TEST_F(Pages, ScaleGridAndPointSearch) {
  TTxFigureSet page(nullptr);
  page.Width = 200, page.Height = 100;
  TRecordingCanvas canvas(250, 150);
  page.DrawGrid(&canvas);
  EXPECT_EQ(canvas.GetPixel(30, 50), TColor(0xE8E4E8));
  EXPECT_EQ(canvas.GetPixel(45, 50), clWhite);
  page.SetScale(0.5);
  TRecordingCanvas none(250, 150);
  page.DrawGrid(&none);  // 15 units: no grid
  EXPECT_TRUE(none.CallsNamed("LineTo").empty());
  page.SetScale(0);
  EXPECT_EQ(page.Scale, 0.5);
  TRect r;
  page.GetBounds(r);
  EXPECT_EQ(r, Rect(0, 0, 100, 50));
  page.ScaleMode = 2;
  page.ModeScale2 = 4;
  EXPECT_EQ(page.GetScale(), 4);
  EXPECT_EQ(page.GetHandleCount(), 0);
}

}  // namespace
}  // namespace kx::test
