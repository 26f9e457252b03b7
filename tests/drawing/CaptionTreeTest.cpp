// The figure caption tree: layers, kinds and figures, lookup by caption, copies and collection.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "drawing/CaptionTree.h"
#include "platform/classes/WholeText.h"

namespace kx::test {
namespace {

TEST(CaptionTree, LayersKindsAndFigures) {
  RegisterDrawTestClasses();
  TTxFigureSet page(nullptr);
  // The page already has a first layer, so this one becomes the second root node. It holds no
  // figures and must still appear in the tree, without children.
  auto* empty = new TTxCollectFigure(&page);
  page.Layers.AddObject("empty=1", empty);
  auto* b1 = new TTestBar(nullptr);
  auto* b2 = new TTestBar(nullptr);
  auto* p = new TFigPoint(nullptr);
  page.AddFigure(b1);
  page.AddFigure(p);
  page.AddFigure(b2);  // list: b2, p, b1
  // The caller owns the returned tree. Its nodes run from layer to kind to figure, and figure
  // nodes only point at the page's figures through Data.
  std::unique_ptr<TCustomNodeList> root(BuildCaptionTree(&page));
  ASSERT_EQ(root->GetCount(), 2);
  TCustomNodeItem* layer = root->GetItem(0);
  EXPECT_EQ(layer->Caption, "Figure");
  ASSERT_EQ(layer->Children->GetCount(), 2);
  TCustomNodeItem* bars = layer->Children->GetItem(0);  // from the last figure: b1 first
  EXPECT_EQ(bars->Caption, "bar");
  ASSERT_EQ(bars->Children->GetCount(), 2);
  EXPECT_EQ(bars->Children->GetItem(0)->Data, b1);
  EXPECT_EQ(bars->Children->GetItem(1)->Data, b2);
  EXPECT_EQ(bars->Children->GetItem(0)->Caption, ObjectIdentityText(b1));
  EXPECT_EQ(ObjectIdentityText(b1).size(), 9u);
  EXPECT_FALSE(root->GetItem(1)->HasChildren());
  EXPECT_EQ(root->GetItem(1)->Text, "empty");
  EXPECT_EQ(layer->Children->IndexOfCaption("BAR"), 0);
  // The wide text stays empty when the narrow text already holds the whole name.
  EXPECT_TRUE(root->GetItem(1)->TextW.empty());

  std::vector<TObject*> found;
  // The search goes down through the kind nodes to the figures and keeps those of the given class,
  // so the point is left out.
  layer->CollectData(found, TTestBar::StaticClass());
  EXPECT_EQ(found, (std::vector<TObject*>{b1, b2}));

  std::unique_ptr<TCustomNodeItem> copy(layer->Clone());
  EXPECT_EQ(copy->Children->GetItem(0)->Children->GetCount(), 2);
  // A clone copies the nodes at every level but not their Data, so it holds no pointers to the
  // page's figures.
  EXPECT_EQ(copy->Children->GetItem(0)->Children->GetItem(0)->Data, nullptr);
  std::vector<std::string> path;
  copy->Children->GetItem(0)->GetPath(path);
  EXPECT_EQ(path, (std::vector<std::string>{"bar"}));
  // The list's Level limits how far GetPath climbs. Before this change the path stops at "bar";
  // with 1 it also takes in the parent, "Figure".
  copy->Children->Level = 1;
  path.clear();
  copy->Children->GetItem(0)->GetPath(path);
  EXPECT_EQ(path, (std::vector<std::string>{"Figure", "bar"}));

  TCustomNodeItem* leaf = bars->Children->GetItem(0);
  leaf->Delete();
  EXPECT_EQ(bars->Children->GetCount(), 1);
  TCustomNodeItem* detached = bars->Children->GetItem(0);
  // Unlike Delete, DetachChild only unhooks the node and answers its old index, here 0. The caller
  // then has to delete it.
  EXPECT_EQ(bars->DetachChild(detached), 0);
  delete detached;
  EXPECT_FALSE(bars->HasChildren());
}

TEST(CaptionTree, LayerNamesGbkLacksAreKeptWhole) {
  // Two names that narrow alike in GBK: each layer node keeps its own whole name.
  TTxFigureSet page(nullptr);
  page.Layers.AddObject("", new TTxCollectFigure(&page));
  page.SetLayerLine(0, u"레이어=1");
  page.SetLayerLine(1, u"가나다😀=1");
  std::unique_ptr<TCustomNodeList> root(BuildCaptionTree(&page));
  ASSERT_EQ(root->GetCount(), 2);
  EXPECT_EQ(WholeText(root->GetItem(0)->Text, root->GetItem(0)->TextW), u"레이어");
  EXPECT_EQ(WholeText(root->GetItem(1)->Text, root->GetItem(1)->TextW), u"가나다😀");
  // The narrow text remains the lossy conversion, so code that needs the real name must combine it
  // with TextW through WholeText.
  EXPECT_EQ(root->GetItem(0)->Text, WideToAnsi(u"레이어"));
}

}  // namespace
}  // namespace kx::test
