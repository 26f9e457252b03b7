#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../LayoutHost.h"
#include "document/layout/PrintSlices.h"
#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/model/ListMarker.h"
#include "document/model/PictureItems.h"

namespace kx {
namespace {

using test::TLayoutDoc;

bool AnyInk(TMemorySurface& s, Integer l, Integer t, Integer r, Integer b) {
  for (Integer y = t; y < b; ++y)
    for (Integer x = l; x < r; ++x)
      if ((s.ScanLine(y)[x] & 0xFFFFFF) != 0xFFFFFF) return true;
  return false;
}

// The items in a laid-out document: a numbered marker before its text, and a picture in the line
// with a print slicer for its draw line.
TEST(ItemsLayout, MarkerAndPicture) {
  RegisterDocItemKinds();
  TLayoutDoc doc(300, 200);
  TNodeLevel* level = doc.Sheet.kxListFormats.Add()->Levels()->Add();
  level->ListType = rtOne;
  level->FormatString = "%0:s.";
  level->FirstIndent = 0;
  level->GetFont()->SetSize(10);  // 13 pixels high: 7 a character

  auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, &doc));
  marker->Init(&doc, false, 0, 0, 0);
  marker->ParaNo = 0;
  doc.AddItem("", marker);
  doc.AddMarkerToList(0);
  doc.Add("ab", 0, 0, false);
  auto* pic = TKxPictureEle::New(0, std::make_unique<TBitmap>(20, 10), &doc);
  pic->ParaNo = -1;
  pic->MinHeightOnPage = 5;
  doc.AddItem("", pic);
  doc.StateFlags = kxesItemDrawLines;
  doc.Layout();

  ASSERT_EQ(doc.Lines.Count(), 3);
  EXPECT_EQ(marker->MarkerText, "1.");
  EXPECT_EQ(doc.Lines[0]->Width, 14);
  EXPECT_EQ(doc.Lines[1]->Left, 14);
  EXPECT_EQ(doc.Lines[2]->Left, 28);
  EXPECT_EQ(doc.Lines[2]->Width, 22);
  EXPECT_EQ(doc.Lines[2]->Height, 12);
  EXPECT_NE(dynamic_cast<TKxGrasPrintC*>(doc.Lines[2]), nullptr);

  doc.PaintLines(*doc.Canvas, TRect{0, 0, 300, 200});
  EXPECT_TRUE(AnyInk(doc.Surface, 0, 0, 14, 13));  // the marker text
}

// A tab takes the leader of the tab stop it reaches and paints it across its gap.
TEST(ItemsLayout, TabTakesTheLeaderOfItsStop) {
  RegisterDocItemKinds();
  TLayoutDoc doc(300, 200);
  TKxCharEight* stop = doc.Sheet.kxSegFormats.GetItem(0)->Tabs()->Add();
  stop->SetPosition(100);
  stop->Leader = ".";
  doc.Add("a", 0, 0, true);
  auto* tab = static_cast<TFormEle*>(CreateDocItem(kxsTab, &doc));
  tab->ParaNo = -1;
  doc.AddItem("", tab);
  doc.Add("b", 0, 0, false);
  doc.Layout();
  ASSERT_EQ(doc.Lines.Count(), 3);
  EXPECT_EQ(tab->Leader, ".");
  EXPECT_EQ(doc.Lines[1]->Left, 7);
  EXPECT_EQ(doc.Lines[1]->Width, 93);
  EXPECT_EQ(doc.Lines[1]->Height, 13);
  EXPECT_EQ(doc.Lines[2]->Left, 100);
  doc.PaintLines(*doc.Canvas, TRect{0, 0, 300, 200});
  EXPECT_TRUE(AnyInk(doc.Surface, 14, 0, 86, 13));  // leader dots inside the gap
  // The last copy (at 84) ends a leader width before the stop.
  EXPECT_FALSE(AnyInk(doc.Surface, 92, 0, 100, 13));
}

class TJumpDoc : public TLayoutDoc {
 public:
  ~TJumpDoc() override { Destroy(); }
  void DoJump(Integer id) override { Jumps.push_back(id); }
  std::vector<Integer> Jumps;
};

TEST(ItemsLayout, HotPictureAndHotspotJump) {
  RegisterDocItemKinds();
  TJumpDoc doc;
  doc.FirstJumpNo = 10;
  std::unique_ptr<TActivePictureEle> pic(
      TActivePictureEle::New(0, std::make_unique<TBitmap>(4, 4), &doc));
  pic->JumpIndex = 3;
  pic->ExecuteJump(&doc);
  TEnteredspotEle spot;
  spot.JumpIndex = 5;
  spot.ExecuteJump(&doc);
  spot.ExecuteJump(nullptr);  // not a formatted document: nothing
  EXPECT_EQ(doc.Jumps, (std::vector<Integer>{13, 15}));
}

}  // namespace
}  // namespace kx
