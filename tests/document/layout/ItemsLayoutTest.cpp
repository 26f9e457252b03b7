#include <gtest/gtest.h>

#include <memory>
#include <string>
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

// The items in a laid-out document: a numbered marker before its text, and a picture with a print
// slicer for its draw line, which starts a line of its own.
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
  EXPECT_EQ(doc.Lines[2]->Left, 0);
  EXPECT_TRUE(doc.Lines[2]->FromNewLine);
  EXPECT_EQ(doc.Lines[2]->Top, 13);
  EXPECT_EQ(doc.Lines[2]->Width, 22);
  EXPECT_EQ(doc.Lines[2]->Height, 12);
  EXPECT_NE(dynamic_cast<TKxGrasPrintC*>(doc.Lines[2]), nullptr);

  doc.PaintLines(*doc.Canvas, TRect{0, 0, 300, 200});
  EXPECT_TRUE(AnyInk(doc.Surface, 0, 0, 14, 13));  // the marker text
}

// The painted document as rows of text: one row a visual line, one character a 7-pixel cell
// ("#" where anything is drawn).
std::vector<std::string> PaintedRows(TLayoutDoc& doc) {
  doc.PaintBackground(*doc.Canvas, TRect{0, 0, doc.ClientWidth, doc.ClientHeight});
  doc.PaintLines(*doc.Canvas, TRect{0, 0, doc.ClientWidth, doc.ClientHeight});
  std::vector<std::string> rows;
  for (Integer j = 0; j < doc.Lines.Count(); ++j) {
    if (!doc.Lines[j]->FromNewLine) continue;
    const Integer top = doc.Lines[j]->Top;
    std::string row;
    for (Integer x = 0; x + 7 <= doc.ClientWidth; x += 7)
      row += AnyInk(doc.Surface, x, top, x + 7, top + 13) ? '#' : '.';
    rows.push_back(row);
  }
  return rows;
}

// A list paragraph of one level: its marker at the level's marker indent, the text after it at
// the level's left indent, and the wrapped lines under that text.
struct TListDoc : TLayoutDoc {
  explicit TListDoc(TRowType kind, const char* format, Integer leftIndent) : TLayoutDoc(70, 200) {
    RegisterDocItemKinds();
    Sheet.kxTextFormats.GetItem(0)->Unicode = false;  // ANSI text breaks at spaces
    Level = Sheet.kxListFormats.Add()->Levels()->Add();
    Level->ListType = kind;
    Level->FormatString = format;
    Level->MarkerIndent = 0;
    Level->FirstIndent = 0;
    Level->LeftIndent = leftIndent;
    Level->GetFont()->SetSize(10);  // 7 pixels a character, as the text
  }
  ~TListDoc() override { Destroy(); }
  void AddListParagraph(const std::string& text) {
    auto* marker = static_cast<TFlager*>(CreateDocItem(kxsListMarker, this));
    marker->Init(this, false, 0, 0, 0);
    marker->ParaNo = 0;
    AddItem("", marker);
    AddMarkerToList(ItemCount() - 1);
    Add(text, 0, 0, false);
  }
  bool GetCarriedListCounter(Integer& listNo, Integer& level) override {
    listNo = CarriedList;
    level = 0;
    return CarriedList >= 0;
  }
  TNodeLevel* Level;
  Integer CarriedList = -1;
};

TEST(ItemsLayout, WrappedListParagraphsContinueUnderTheText) {
  TListDoc bullets(rtTwo, "o", 14);
  bullets.AddListParagraph("aaaa bbbb cccc");
  bullets.Layout();
  EXPECT_EQ(PaintedRows(bullets), (std::vector<std::string>{"#.####....", "..####....",
                                                            "..####...."}));

  TListDoc numbers(rtOne, "%0:s.", 21);
  numbers.AddListParagraph("aaaa bbbb");
  numbers.AddListParagraph("cc dddd");
  numbers.Layout();
  EXPECT_EQ(PaintedRows(numbers), (std::vector<std::string>{"##.####...", "...####...",
                                                            "##.##.####"}));
  // The indents a list paragraph needs at the narrowest: the level's.
  numbers.Level->FirstIndent = 5;
  EXPECT_EQ(numbers.GetParaIndentSum(1, nullptr), 21 + 5);

  // A document that continues a list from an earlier page part: its first paragraph, without a
  // marker, lies at the carried level's left indent.
  TListDoc carried(rtOne, "%0:s.", 21);
  carried.Add("aaaa bbbb cccc");
  carried.Layout();
  EXPECT_EQ(PaintedRows(carried), (std::vector<std::string>{"####.####.", "####......"}));
  carried.CarriedList = 0;
  carried.State |= kxdsCarriedListCounter;
  carried.Layout();
  EXPECT_EQ(PaintedRows(carried),
            (std::vector<std::string>{"...####...", "...####...", "...####..."}));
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
