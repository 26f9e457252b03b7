// Blocks and child sets: frame handles, rotation, fitting, placement, mirror, snap, streams and
// exploding into the page.
#include <gtest/gtest.h>

#include "DrawTestClasses.h"
#include "drawing/Environment.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

// Registers the test figure classes before each test in the fixture, so the tests here that clone
// or stream figures need no setup call of their own.
class Blocks : public ::testing::Test {
 protected:
  void SetUp() override { RegisterDrawTestClasses(); }
};

// A corner drag scales the frame evenly and moves Origin so that the centre keeps its place.
// Origin is the frame's upper left corner here, so both fields have to change together.
TEST_F(Blocks, HandleDragScalesAboutTheFrameCentre) {
  TTxBlock b(nullptr);
  b.SetFrameSize(100, 50);
  TPoint h;
  b.GetHandle(3, h);
  EXPECT_EQ(h, Point(100, 0));
  // From the centre (50, 25) the handle's horizontal distance grows from 50 to 150, which gives
  // scale 3. The origin follows as 50 - 3 * 50 = -100 and 25 - 3 * 25 = -50.
  b.MoveHandle(3, Point(200, 0), nullptr);
  EXPECT_EQ(b.Scale, 3);
  EXPECT_EQ(b.Origin.X, -100);
  EXPECT_EQ(b.Origin.Y, -50);
  b.GetHandle(5, h);
  EXPECT_EQ(h, Point(200, 100));  // the centre (50, 25) stays
  // A frame without height cannot derive a scale from a vertical handle.
  TTxBlock flat(nullptr);
  flat.SetFrameSize(100, 0);
  // Handle 2 is the middle of the top edge. With height 0 it lies on the centre, so a ratio of
  // distances would divide by zero, and the drag must leave the scale at 1.
  flat.MoveHandle(2, Point(50, 80), nullptr);
  EXPECT_EQ(flat.Scale, 1);
}

TEST_F(Blocks, RotationFittingAndPlacement) {
  TTxBlock b(nullptr);
  b.SetFrameSize(100, 100);
  b.RotateByHandle(5, Point(100, 0), nullptr);
  EXPECT_NEAR(b.Angle, -45, 1e-9);
  b.RotateByHandle(3, Point(0, 100), nullptr);
  EXPECT_NEAR(b.Angle, 90, 1e-9);

  TTxBlock fit(nullptr);
  fit.SetFrameSize(100, 100);
  TTxCollectBxdy pts(nullptr);
  pts.AddNew();
  pts.AddNew();
  pts.Vertex(1)->X = 200;
  pts.Vertex(1)->Y = 50;
  // The points span 200 by 50. The expected scale is 100 / 200 = 0.5 from the width; the height
  // alone would give 100 / 50 = 2 and make the drawing four times as wide as the frame.
  fit.DefineFromPoints(&pts);
  EXPECT_EQ(fit.Scale, 0.5);
  EXPECT_EQ(fit.Origin.X, 0);

  TTxBlock outer(nullptr);
  outer.Origin = {10, 0};
  outer.Scale = 2;
  outer.Angle = 90;
  TTxBlock inner(nullptr);
  inner.Origin = {5, 0};
  // The outer block's placement is applied in the order scale, turn, shift: (5, 0) doubles to (10,
  // 0), turns by 90 degrees to (0, 10), and with the outer origin (10, 0) added becomes (10, 10).
  // Scales multiply and angles add.
  inner.ApplyPlacement(&outer);
  EXPECT_NEAR(inner.Origin.X, 10, 1e-9);
  EXPECT_NEAR(inner.Origin.Y, 10, 1e-9);
  EXPECT_EQ(inner.Scale, 2);
  EXPECT_EQ(inner.Angle, 90);
  inner.SetWidth(50);  // Width 0: no scale to derive
  EXPECT_EQ(inner.Scale, 2);
}

TEST_F(Blocks, FrameHitBoundsAndSnap) {
  Environment().Aperture = 8;
  TTxBlock b(nullptr);
  b.SetFrameSize(40, 20);
  b.Pen.SetStyle(psSolid);
  TRect r;
  b.GetBounds(r);
  EXPECT_EQ(r, Rect(-2, -2, 42, 22));
  EXPECT_TRUE(b.HitTest({20, 10}, 1));
  EXPECT_FALSE(b.HitTest({45, 10}, 1));
  TFloatPoint s;
  Byte kind = 0;
  // The last argument is a mask of snap kinds, and the kind returned is the number of the matching
  // bit: 2 gives 1, 4 gives 2 and 0x20 gives 5. The point (38, 3) is caught by the corner (40, 0),
  // and (21, 2) below by the middle of the top edge.
  EXPECT_TRUE(b.Snap(s, kind, nullptr, Point(38, 3), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(s.X, 40);
  EXPECT_TRUE(b.Snap(s, kind, nullptr, Point(21, 2), 4));
  EXPECT_EQ(kind, 2);
  // No corner or edge middle is near (30, 18), but the lower edge is 2 away, so Y is pulled to 20.
  EXPECT_TRUE(b.Snap(s, kind, nullptr, Point(30, 18), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_EQ(s.Y, 20);
  TDocView view(nullptr);
  view.Select(&b, false);
  EXPECT_FALSE(b.Snap(s, kind, &view, Point(38, 3), 2));  // never to itself while selected
  // With a clear pen the members are asked.
  b.Pen.SetStyle(psClear);
  auto* p = new TFigPoint(nullptr);
  p->X = 30;
  p->Y = 10;
  b.AddFigure(p);
  EXPECT_TRUE(b.Snap(s, kind, nullptr, Point(31, 11), 2));
  EXPECT_EQ(s.X, 30);
}

TEST_F(Blocks, MirrorReflectsTheFrameAndItsMembers) {
  TTxBlock b(nullptr);
  b.SetFrameSize(10, 10);
  b.Origin = {10, 0};
  auto* p = new TFigPoint(nullptr);
  p->X = 2;
  p->Y = 3;
  b.AddFigure(p);
  // The frame covers X 10 to 20 and must end up covering -20 to -10. A turn by 180 degrees about
  // the new origin (-10, 10) does that without a mirror flag on the block.
  b.Mirror(MakeLine({0, 0}, {0, 100}), 180);  // the Y axis
  EXPECT_EQ(b.Angle, 180);
  EXPECT_NEAR(b.Origin.X, -10, 1e-9);
  EXPECT_NEAR(b.Origin.Y, 10, 1e-9);
  TFloatPoint w;
  // The turn alone would carry the member's old place (2, 3) to (-12, 7). Its Y must also be
  // flipped inside the frame, to 7, so that the world point is (-10 - 2, 10 - 7) = (-12, 3).
  p->LocalToWorld(p->X, p->Y, w);
  EXPECT_NEAR(w.X, -12, 1e-9);  // (12, 3) mirrored
  EXPECT_NEAR(w.Y, 3, 1e-9);
}

TEST_F(Blocks, StreamsRoundTripWithMembersAndLayers) {
  TTxBlock b(nullptr);
  b.SetFrameSize(30, 20);
  b.Origin = {1, 2};
  b.AddFigure(new TTestBar(nullptr));
  TTxBlock nested(nullptr);
  nested.AddFigure(new TFigPoint(nullptr));
  // The block is given a heap clone, like its other members, while the nested block itself stays a
  // local of the test.
  b.AddFigure(static_cast<TCustomFigure*>(nested.Clone()));
  TTxBlock back(nullptr);
  TMemoryStream m(ObjectBytes(&b));
  {
    // The reader lives in its own scope so that it is gone before ReadBinary continues on the same
    // stream. The two parts must be read in this order.
    TReader r(m);
    back.ReadData(r);
  }
  back.ReadBinary(m);
  EXPECT_EQ(ObjectBytes(&back), ObjectBytes(&b));
  // The owner is a pointer, so comparing the written bytes would not show a member still tied to
  // another set.
  EXPECT_EQ(static_cast<TCustomFigure*>(back.CurrentList->GetItem(0))->OwnerSet, &back);

  TChildFigureSet child(nullptr);
  child.BaseX = 4;
  // The new layer is not the current one, so its figure goes in through LayerList(1), while
  // AddFigure below fills the current layer.
  child.Layers.AddObject("two=1", new TTxCollectFigure(&child));
  child.LayerList(1)->Add(new TFigPoint(nullptr), false);
  child.AddFigure(&*new TTxBlock(nullptr));
  TChildFigureSet childBack(nullptr);
  TMemoryStream cm(ObjectBytes(&child));
  {
    TReader r(cm);
    childBack.ReadData(r);
  }
  childBack.ReadBinary(cm);
  EXPECT_EQ(childBack.LayerCount(), 2);
  EXPECT_EQ(childBack.BaseX, 4);
  EXPECT_EQ(ObjectBytes(&childBack), ObjectBytes(&child));
  TChildFigureSet copy(nullptr);
  copy.Assign(&child);
  EXPECT_EQ(ObjectBytes(&copy), ObjectBytes(&child));
  // A second current layer in a damaged file keeps its own figures, so a save does not double them.
  child.Layers.Put(1, "two=2");
  TChildFigureSet twice(nullptr);
  TMemoryStream tm(ObjectBytes(&child));
  {
    TReader r(tm);
    twice.ReadData(r);
  }
  twice.ReadBinary(tm);
  // Each layer was written with one figure. A count of 2 would mean that both layers had been read
  // into one shared list.
  EXPECT_EQ(twice.CurrentList->GetCount(), 1);
  EXPECT_EQ(ObjectBytes(&twice), ObjectBytes(&child));
  // So does a copy of it (a click with Ctrl, copy and paste, undo of a change).
  TChildFigureSet twiceCopy(nullptr);
  twiceCopy.Assign(&twice);
  EXPECT_NE(twiceCopy.LayerList(0), twiceCopy.LayerList(1));
  EXPECT_EQ(ObjectBytes(&twiceCopy), ObjectBytes(&child));
  // A damaged layer line is refused when read.
  std::string bytes = ObjectBytes(&child);
  // The replacement has the same length, so the rest of the stream stays aligned and only the
  // layer's number is bad.
  bytes.replace(bytes.find("two=2"), 5, "two=x");
  TMemoryStream bad(bytes);
  TReader r(bad);
  EXPECT_THROW(TChildFigureSet(nullptr).ReadData(r), EReadError);
}

TEST_F(Blocks, ExplodePutsPlacedCopiesAtTheBlocksPlace) {
  TTxFigureSet page(nullptr);
  TPageView view(&page);
  auto* block = new TTxBlock(nullptr);
  block->Origin = {100, 0};
  block->Scale = 2;
  auto* a = new TFigPoint(nullptr);
  a->X = 1;
  auto* b = new TFigPoint(nullptr);
  b->X = 2;
  block->AddFigure(b);
  block->AddFigure(a);  // A in front
  auto* other = new TFigPoint(nullptr);
  page.AddFigure(other);
  page.AddFigure(block);
  view.Select(block, false);
  // The copies take the block's place in the list, in the members' own front-to-back order: the
  // copy of a, the copy of b, then the other figure. Their X values are 100 + 2 * 1 = 102 and 100
  // + 2 * 2 = 104.
  block->Explode(&view);
  ASSERT_EQ(page.CurrentList->GetCount(), 3);
  auto* a2 = static_cast<TFigPoint*>(page.CurrentList->GetItem(0));
  auto* b2 = static_cast<TFigPoint*>(page.CurrentList->GetItem(1));
  EXPECT_EQ(a2->X, 102);  // placed by the block's origin and scale
  EXPECT_EQ(b2->X, 104);
  EXPECT_EQ(page.CurrentList->GetItem(2), other);
  EXPECT_FALSE(view.IsSelected(block));
  ASSERT_EQ(page.UndoList.size(), 1u);
  EXPECT_EQ(page.UndoList[0]->Kind, 4);
  view.Select(nullptr, false);
  // One undo step reverts the whole explosion: the two copies go and the same block object
  // returns, so pointers to it must stay valid while the undo record exists.
  page.Undo(&view);
  EXPECT_EQ(page.CurrentList->GetCount(), 2);
  EXPECT_EQ(page.CurrentList->GetItem(0), block);  // back at the front
}

}  // namespace
}  // namespace kx::test
