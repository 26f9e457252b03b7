#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../LayoutHost.h"

namespace kx::test {
namespace {

constexpr Integer kLeft = 0x8, kShift = 0x1;

// A document that records the host events a mouse script causes.
class TMouseDoc : public TLayoutDoc {
 public:
  using TLayoutDoc::TLayoutDoc;
  TPoint Mouse{0, 0};
  std::vector<Integer> Jumps;
  std::vector<std::string> DblClicks;
  Integer SelectionChanges = 0;
  TPoint GetMouseClientPos() override { return Mouse; }
  bool HasJumpHandler() override { return true; }
  void DoJump(Integer id) override { Jumps.push_back(id); }
  void DoDblClick(const AnsiString& word, Integer) override { DblClicks.push_back(word); }
  void DoSelectionChanged() override { ++SelectionChanges; }

  void Drag(Integer x0, Integer y0, const std::vector<TPoint>& moves, Integer shift = 0) {
    MouseDown(0, kLeft | shift, x0, y0);
    for (const TPoint& p : moves) MouseMove(kLeft | shift, p.X, p.Y);
    const TPoint end = moves.empty() ? TPoint{x0, y0} : moves.back();
    MouseUp(0, shift, end.X, end.Y);
  }
  std::vector<Integer> Range() {
    Integer si = 0, so = 0, ei = 0, eo = 0;
    GetSelectionItemRange(si, so, ei, eo, true);
    return {si, so, ei, eo};
  }
};

// "alpha beta gamma": alpha is characters 1-5 (x 0..35), beta 7-10 (x 42..70), gamma 12-16.
void Build(TMouseDoc& d, TTakeDocOption mode) {
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  d.Sheet.SelectionMode = mode;
  d.Options = kxoMouseSelect;
  d.Add("alpha beta gamma");
  d.Add("delta");
  d.Layout();
}

using R = std::vector<Integer>;

TEST(SelectionTest, ScriptedDragsByCharactersWordsAndParagraphs) {
  struct Case {
    const char* Name;
    TTakeDocOption Mode;
    TPoint Down;
    std::vector<TPoint> Moves;
    R Expected;
  };
  const std::vector<Case> cases = {
      {"characters", tdoA, {14, 5}, {{49, 5}}, {0, 3, 0, 8}},
      {"characters backwards", tdoNone, {49, 5}, {{14, 5}}, {0, 3, 0, 8}},
      {"from inside a word to the next word: from the first word's start to the word's end",
       tdoTwoA, {14, 5}, {{49, 5}}, {0, 1, 0, 11}},
      {"back into the first word: from the click point by characters", tdoTwoA, {14, 5},
       {{49, 5}, {21, 5}}, {0, 3, 0, 4}},
      {"backwards over words: the moving end snaps to word starts", tdoTwoA, {91, 5},
       {{49, 5}}, {0, 7, 0, 17}},
      {"beyond the end of the line: to the line end", tdoTwoA, {14, 5}, {{300, 5}},
       {0, 1, 0, 17}},
      {"starting on a space: the moving end still snaps to words", tdoTwoA, {38, 5}, {{49, 5}},
       {0, 6, 0, 11}},
      {"paragraph mode over two paragraphs selects both whole", tdoVTwoA, {14, 5},
       {{14, 18}}, {0, 1, 1, 6}},
      {"paragraph mode inside one paragraph: characters", tdoVTwoA, {14, 5}, {{49, 5}},
       {0, 3, 0, 8}},
      {"a click without a move leaves a caret", tdoTwoA, {14, 5}, {}, {0, 3, 0, 3}},
  };
  for (const Case& c : cases) {
    TMouseDoc d(300);
    Build(d, c.Mode);
    d.Drag(c.Down.X, c.Down.Y, c.Moves);
    EXPECT_EQ(d.Range(), c.Expected) << c.Name;
    EXPECT_FALSE(d.State & kxdsMouseSelecting) << c.Name;
    EXPECT_FALSE(d.Selecting) << c.Name;
  }
}

TEST(SelectionTest, LeftMarginSelectsVisualLines) {
  TMouseDoc d(80);
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  d.Options = kxoMouseSelect;
  d.Left = 10;
  d.Add("aaaa bbbb cccc dddd eeee ffff");  // three visual lines at 70 pixels
  d.Layout();
  ASSERT_EQ(d.Lines.Count(), 3);
  d.MouseDown(0, kLeft, 3, 15);  // the margin beside line 1
  EXPECT_TRUE(d.State & kxdsLineSelecting);
  EXPECT_EQ(d.Range(), (R{0, 11, 0, 21}));
  d.MouseMove(kLeft, 3, 30);  // down into line 2
  d.MouseUp(0, 0, 3, 30);
  EXPECT_EQ(d.Range(), (R{0, 11, 0, 30}));
  EXPECT_FALSE(d.State & kxdsLineSelecting);
}

TEST(SelectionTest, ShiftClickExtendsFromTheStart) {
  TMouseDoc d(300);
  Build(d, tdoA);
  d.Drag(0, 5, {{35, 5}});
  ASSERT_EQ(d.Range(), (R{0, 1, 0, 6}));
  d.Drag(80, 5, {}, kShift);
  EXPECT_EQ(d.Range(), (R{0, 1, 0, 12}));
}

TEST(SelectionTest, DoubleClickSelectsTheWordAndTheNextPressKeepsIt) {
  TMouseDoc d(300);
  Build(d, tdoTwoA);
  d.Options |= kxoDblClickSelectsWord;
  d.Mouse = TPoint{50, 5};
  d.HandleDblClick();
  EXPECT_EQ(d.Range(), (R{0, 7, 0, 11}));
  ASSERT_EQ(d.DblClicks.size(), 1u);
  EXPECT_EQ(d.DblClicks[0], "beta");
  // The press that follows a double click does not start a new selection.
  d.MouseDown(0, kLeft, 50, 5);
  EXPECT_EQ(d.Range(), (R{0, 7, 0, 11}));
  d.MouseUp(0, 0, 50, 5);
  EXPECT_FALSE(d.State & kxdsDblClickHandled);
}

TEST(SelectionTest, ExpandAndQueries) {
  TMouseDoc d(300);
  Build(d, tdoA);
  d.SetSelectionBounds(0, 8, 1, 2);
  EXPECT_TRUE(d.SelectionExists(false, false));
  EXPECT_TRUE(d.SelectionSpansParas());
  EXPECT_TRUE(d.IsItemPosSelected(0, 17));
  EXPECT_FALSE(d.IsItemPosSelected(1, 3));
  d.ExpandSelectionToParas(true);
  EXPECT_EQ(d.Range(), (R{0, 1, 1, 6}));
  d.SelectAll();
  EXPECT_EQ(d.Range(), (R{0, 1, 1, 6}));
  d.Deselect(nullptr, true);
  EXPECT_FALSE(d.SelectionExists(false, false));
  EXPECT_EQ(d.SelStartLine, -1);
  // Offsets outside a line are clamped into it.
  d.SetSelectionBounds(1, 0, 1, 99);
  EXPECT_EQ(d.Range(), (R{1, 1, 1, 6}));
}

// A full re-layout at another width (the window resized) puts the selection on the new lines:
// the same characters stay selected, and the end where it began stays the anchor.
TEST(SelectionTest, SelectionIsKeptAcrossAFullRelayout) {
  TMouseDoc d(300);
  Build(d, tdoA);
  d.SetSelectionBounds(1, 3, 0, 7);  // from "delta" back to "beta"
  ASSERT_EQ(d.Lines.Count(), 2);
  d.ClientWidth = 56;  // eight characters a line: "alpha ", "beta ", "gamma", "delta"
  d.Format(true, false, 0, 0, false, nullptr, 0, true);
  ASSERT_EQ(d.Lines.Count(), 4);
  EXPECT_EQ(d.Range(), (R{0, 7, 1, 3}));
  EXPECT_EQ((R{d.SelStartLine, d.SelStartOffset, d.SelEndLine, d.SelEndOffset}), (R{3, 3, 0, 7}));
}

TEST(SelectionTest, SelectedObjectIsTheOneCoveredNonTextItem) {
  TMouseDoc d(300);
  d.Add("ab");
  d.AddItemAt(new TLayoutBox(), 0, false);
  d.Add("cd", 0, 0, false);
  d.Layout();
  struct TGraphicBox : TLayoutBox {};
  // The box has no graphic: the answer is nil, but the cases must not pick a text item either.
  for (R r : {R{1, 0, 1, 1}, R{0, 3, 1, 1}, R{1, 0, 2, 1}, R{0, 3, 2, 1}, R{0, 1, 2, 1}}) {
    d.SetSelectionBounds(r[0], r[1], r[2], r[3]);
    EXPECT_EQ(d.GetSelectedObject(), nullptr);
  }
}

TEST(HotLinkTest, WrappedLinkHasOneIdAndAClickJumps) {
  TMouseDoc d(60);
  d.Sheet.kxTextFormats.GetItem(0)->Unicode = false;
  d.Sheet.kxTextFormats.GetItem(0)->Jump = true;
  d.StateFlags = kxesHotLinks;
  d.FirstJumpNo = 100;
  d.Add("aaaa bbbb cccc");  // three draw lines of one link
  d.Layout();
  ASSERT_EQ(d.Lines.Count(), 3);
  ASSERT_EQ(d.HotLinks.size(), 3u);
  for (auto& rec : d.HotLinks) EXPECT_EQ(rec->LinkId, 0);
  TkxCusRichValue* doc = nullptr;
  Integer item = -1;
  d.FindHotLinkItem(100, doc, item);
  EXPECT_EQ(doc, &d);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(d.MouseMove(0, 5, 15), 0);
  EXPECT_EQ(d.HoveredLinkDoc, &d);
  EXPECT_EQ(d.HoveredLinkId, 0);
  d.MouseDown(0, kLeft, 5, 15);
  d.MouseUp(0, 0, 5, 15);
  EXPECT_EQ(d.Jumps, (std::vector<Integer>{100}));
  // A press on the link and a release elsewhere does not jump.
  d.MouseDown(0, kLeft, 5, 15);
  d.MouseUp(0, 0, 55, 200);
  EXPECT_EQ(d.Jumps.size(), 1u);
  // Off the link: the hover is gone.
  d.MouseMove(0, 55, 200);
  EXPECT_EQ(d.HoveredLinkDoc, nullptr);

  // Clearing the lines clears the records and the hover with them.
  d.MouseMove(0, 5, 15);
  ASSERT_EQ(d.HoveredLinkDoc, &d);
  d.ClearLines();
  EXPECT_TRUE(d.HotLinks.empty());
  EXPECT_EQ(d.HoveredLinkDoc, nullptr);
  EXPECT_EQ(d.HoveredLinkId, -1);
  // A record left naming a line or item that is gone is no link to the hover code.
  d.Layout();
  ASSERT_EQ(d.HotLinks.size(), 3u);
  d.HotLinks[0]->LineIndex = 7;
  EXPECT_FALSE(d.HoverHotLink(5, 5, 0));
  d.HotLinks[0]->LineIndex = 0;
  d.Lines[0]->ItemNo = 5;
  EXPECT_FALSE(d.HoverHotLink(5, 5, 0));
  d.HotLinks[0]->LineIndex = -1;
  d.FindHotLinkItem(100, doc, item);
  EXPECT_EQ(item, 0);
}

}  // namespace
}  // namespace kx::test
