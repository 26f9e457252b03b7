// The scrolling control base, headless: ranges and clamping, bar states, scroll-bar messages,
// keyboard and wheel steps, child controls that move with the document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/model/CustomValue.h"
#include "document/model/TextItem.h"
#include "editor/control/ScrollControl.h"
#include "platform/controls/Forms.h"

namespace kx {
namespace {

// These tests drive a scrolling control through window messages and direct calls, then read back
// its position, page, range and bar state. Each test gets a fresh 300 by 200 control whose scroll
// events append entries such as "v50" or "h10" to a shared log, so a test can check which moves
// fired and in what order. Vertical positions count units of 10 pixels, while horizontal ones
// count pixels. Most tests call UpdateScrollBars first, because the document size given there sets
// how far later scrolling can go. The derived class only opens up inherited members that the tests
// need.
class Scroller : public TMyCustomControl {
 public:
  using TMyCustomControl::TMyCustomControl;
  using TMyCustomControl::CreateLogPalette;
  using TMyCustomControl::WheelScrollUnits;
  // Only the field changes here; the bars follow at the next UpdateScrollBars call, which is why
  // the test repeats that call after setting it.
  void SetDisableNoScroll(bool v) { disableNoScroll_ = v; }
};

class ScrollControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitApplication();
    c = new Scroller(nullptr);
    c->SetBounds(0, 0, 300, 200);
    // Forces the window into existence now, so the unit and ranges set at creation are ready. The
    // handlers are attached afterwards, which keeps anything fired during creation out of the log.
    c->HandleNeeded();
    c->OnVScrolled = [this](TObject*) { log.push_back("v" + std::to_string(c->GetVScrollPos())); };
    c->OnHScrolled = [this](TObject*) { log.push_back("h" + std::to_string(c->GetHScrollPos())); };
  }
  void TearDown() override {
    delete c;
    // The wheel setting outlives the control, so a test that changed it must not leave its value
    // to the next one.
    SetWheelScrollLines(3);
    DoneApplication();
  }
  // fMask has to be filled in before the call, since it selects which fields are returned.
  TScrollInfo Bar(Integer bar) {
    TScrollInfo si;
    si.fMask = SIF_ALL;
    c->GetScrollInfo(bar, si);
    return si;
  }
  // The wheel delta travels in the high word of wParam. Narrowing it to 16 bits first keeps a
  // negative delta from spilling sign bits above that word: -120 becomes 0xFF88, giving
  // 0xFF880000.
  LRESULT Wheel(Integer delta) {
    return c->DeliverMessage(WM_MOUSEWHEEL, WPARAM(Word(SmallInt(delta))) << 16, 0);
  }
  Scroller* c = nullptr;
  std::vector<std::string> log;
};

TEST_F(ScrollControlTest, WindowCreationSetsTheUnitAndFitsTheRangesToTheClient) {
  EXPECT_EQ(c->GetVScrollUnit(), 10);
  EXPECT_EQ(c->GetCreateParams().Style & (WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN),
            Cardinal(WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN));
  EXPECT_TRUE(c->GetTabStop());
  EXPECT_TRUE(c->ControlStyle & csReplicatable);
  EXPECT_FALSE(c->ScrollBarVisible(SB_VERT));
  EXPECT_FALSE(c->ScrollBarVisible(SB_HORZ));
  // With no document set, the ranges equal the client: 300 pixels across, and 200 / 10 = 20 units
  // down.
  EXPECT_EQ(c->GetHRange(), 300);
  EXPECT_EQ(c->GetVRange(), 20);
  c->SetBorderStyle(bsSingleBorder);
  EXPECT_TRUE(c->GetCreateParams().ExStyle & WS_EX_CLIENTEDGE);
  c->SetBiDiMode(kxbdRToL);
  EXPECT_TRUE(c->GetCreateParams().ExStyle & WS_EX_LEFTSCROLLBAR);
}

TEST_F(ScrollControlTest, AShortDocumentHidesTheBarOrShowsItDisabled) {
  c->VScrollTo(5);
  // Three units are 30 pixels, far less than the client height, so there is nowhere to scroll and
  // the position must end at 0.
  c->UpdateScrollBars(100, 3, true, true);
  EXPECT_EQ(c->GetVScrollPos(), 0);
  EXPECT_EQ(c->GetHScrollPos(), 0);
  EXPECT_FALSE(c->ScrollBarVisible(SB_VERT));  // disable-no-scroll is off
  c->SetDisableNoScroll(true);
  c->UpdateScrollBars(100, 3, true, true);
  EXPECT_TRUE(c->ScrollBarVisible(SB_VERT));
  EXPECT_FALSE(c->ScrollBarEnabled(SB_VERT));
  c->UpdateScrollBars(100, 3, true, false);  // the argument must ask for it too
  EXPECT_FALSE(c->ScrollBarVisible(SB_VERT));
}

TEST_F(ScrollControlTest, AVeryTallDocumentScrollsWithinItsRange) {
  // 320,000 pixels in units of 10: the 32000-unit limit exactly.
  c->UpdateScrollBars(1000, 32000, true, true);
  ASSERT_TRUE(c->ScrollBarVisible(SB_VERT));
  // Whole units that fit in the client; the division drops a partly visible one.
  Integer page = c->ClientHeight() / 10;
  EXPECT_EQ(c->GetVScrollPage(), page);
  EXPECT_EQ(c->GetVScrollMax(), 31999);
  TScrollInfo v = Bar(SB_VERT);
  EXPECT_EQ(v.nMax, 31999);
  EXPECT_EQ(Integer(v.nPage), page);

  c->Perform(WM_VSCROLL, SB_BOTTOM, 0);
  // The maximum is inclusive, so the last position is 31999 - page + 1. With a page of 18, for
  // example, that is 31982, showing units 31982 to 31999.
  EXPECT_EQ(c->GetVScrollPos(), 32000 - page);
  c->Perform(WM_VSCROLL, SB_PAGEUP, 0);
  EXPECT_EQ(c->GetVScrollPos(), 32000 - 2 * page);
  c->Perform(WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(c->GetVScrollPos(), 32000 - 2 * page + 1);
  c->Perform(WM_VSCROLL, WPARAM(SB_THUMBPOSITION) | (WPARAM(31000) << 16), 0);
  EXPECT_EQ(c->GetVScrollPos(), 31000);
  c->Perform(WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(c->GetVScrollPos(), 0);
  c->Perform(WM_VSCROLL, SB_LINEUP, 0);  // already at the top: nothing fires
  c->Perform(WM_VSCROLL, SB_ENDSCROLL, 0);
  // One entry per real change of position. The line-up at the top and the end-scroll message add
  // none, and neither did setting the ranges.
  EXPECT_EQ(log, (std::vector<std::string>{"v" + std::to_string(32000 - page),
                                           "v" + std::to_string(32000 - 2 * page),
                                           "v" + std::to_string(32000 - 2 * page + 1), "v31000",
                                           "v0"}));

  // A shrinking document clamps the position.
  c->VScrollTo(20000);
  c->UpdateScrollBars(1000, 500, true, true);
  EXPECT_EQ(c->GetVScrollPos(), 500 - c->GetVScrollPage());
}

TEST_F(ScrollControlTest, ThumbTrackingAndHorizontalSteps) {
  c->UpdateScrollBars(2000, 1000, true, true);
  c->SetTracking(false);
  // With tracking off, dragging the thumb leaves the position alone; the same message moves it
  // once tracking is on.
  c->Perform(WM_VSCROLL, WPARAM(SB_THUMBTRACK) | (WPARAM(50) << 16), 0);
  EXPECT_EQ(c->GetVScrollPos(), 0);
  c->SetTracking(true);
  c->Perform(WM_VSCROLL, WPARAM(SB_THUMBTRACK) | (WPARAM(50) << 16), 0);
  EXPECT_EQ(c->GetVScrollPos(), 50);

  c->Perform(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(c->GetHScrollPos(), 10);  // unit x small step pixels
  // A page step uses the present client width, whereas the far end below depends on the page
  // stored when the ranges were set.
  c->Perform(WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(c->GetHScrollPos(), 10 + c->ClientWidth());
  c->Perform(WM_HSCROLL, SB_RIGHT, 0);
  // The page is the client width when the ranges were set (before the vertical bar appeared).
  EXPECT_EQ(c->GetHScrollPos(), 2000 - c->GetHScrollPage());
  EXPECT_LE(c->GetHScrollPos(), 2000 - c->ClientWidth());
  c->Perform(WM_HSCROLL, SB_LEFT, 0);
  EXPECT_EQ(c->GetHScrollPos(), 0);
}

TEST_F(ScrollControlTest, KeyboardScrollingCanBeSwitchedOff) {
  c->UpdateScrollBars(300, 1000, true, true);
  c->DeliverMessage(WM_KEYDOWN, VK_NEXT, 0);
  Integer page = c->GetVScrollPage();
  EXPECT_EQ(c->GetVScrollPos(), page);
  c->DeliverMessage(WM_KEYDOWN, VK_DOWN, 0);
  EXPECT_EQ(c->GetVScrollPos(), page + 1);
  // After this the End key must leave the position where it was, yet the control still asks the
  // dialog code for the arrow keys.
  c->SetKeyboardScroll(false);
  c->DeliverMessage(WM_KEYDOWN, VK_END, 0);
  EXPECT_EQ(c->GetVScrollPos(), page + 1);
  EXPECT_EQ(c->Perform(WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST_F(ScrollControlTest, WheelStepsFollowTheSystemSetting) {
  c->UpdateScrollBars(300, 5000, true, true);
  // The expected units are Lines * WheelStep / 3, rounded to nearest: 6 * 2 / 3 = 4, and 4 * 2 / 3
  // = 2.67 gives 3. The -2 is no distance but tells the loop to work out the page from the client
  // height.
  struct Case {
    Integer Lines, WheelStep, Expected;
  } cases[] = {
      {3, 2, 2},   // the default: one notch moves 20 pixels
      {6, 2, 4},   {4, 2, 3},  // 2.67 rounds to 3
      {1, 2, 1},   // 0.67 rounds to 1
      {0, 2, 0},   // a setting of 0 lines scrolls 0
      {-1, 2, -2},  // a page per notch: the client height in units (marker below)
  };
  for (const Case& k : cases) {
    SetWheelScrollLines(k.Lines);
    c->WheelStep = k.WheelStep;
    // Starting far from both ends means no step is clamped, so one notch down and one up must
    // return exactly here.
    c->VScrollTo(1000);
    Integer expected = k.Expected == -2 ? c->ClientHeight() / 10 : k.Expected;
    EXPECT_EQ(c->WheelScrollUnits(), expected) << k.Lines;
    EXPECT_EQ(Wheel(-120), 1);
    EXPECT_EQ(c->GetVScrollPos(), 1000 + expected) << k.Lines;
    EXPECT_EQ(Wheel(120), 1);
    EXPECT_EQ(c->GetVScrollPos(), 1000) << k.Lines;
  }
  // A wheel step of 0 leaves the notch unhandled.
  SetWheelScrollLines(3);
  c->WheelStep = 0;
  EXPECT_EQ(Wheel(-120), 0);
}

TEST_F(ScrollControlTest, ChildControlsMoveWithTheDocumentAndClampTheirTop) {
  TForm form(nullptr);
  c->SetParent(&form);
  auto* child = new TCustomControl(&form);
  child->SetParent(c);
  child->SetBounds(5, 30, 20, 20);
  // The tag carries the child's unclamped top, so it must start equal to the real top of 30.
  // Scrolling 3 units takes off 30 pixels and brings both to 0.
  child->SetTag(30);
  c->UpdateScrollBars(1000, 3000, true, true);
  c->VScrollTo(3);
  EXPECT_EQ(child->GetTag(), 0);
  EXPECT_EQ(child->GetTop(), 0);
  c->SetHScrollPos(7);
  EXPECT_EQ(child->GetLeft(), -2);
  c->VScrollTo(2000);
  // The tag keeps the true offset of -19970 while the top stops at -10000, so the real place is
  // not lost.
  EXPECT_EQ(child->GetTag(), 30 - 20000);
  EXPECT_EQ(child->GetTop(), -10000);  // clamped
  // The shift is applied to the tag, not the clamped top: -19970 + 40000 = 20030, which is then
  // limited to 10000.
  c->ShiftChildControls(0, 40000);
  EXPECT_EQ(child->GetTop(), 10000);
  // The form is destroyed at the end of this test, before TearDown deletes the control, so the two
  // must be parted first.
  c->SetParent(nullptr);
}

TEST_F(ScrollControlTest, HidingABarParksItAndKeepsThePositionClamped) {
  c->UpdateScrollBars(2000, 1000, true, true);
  c->VScrollTo(995);
  Integer page = c->GetVScrollPage();
  c->SetVScrollBarVisible(false);
  TScrollInfo v = Bar(SB_VERT);
  // A page of 2 covers the whole range 0 to 1, which leaves the parked bar nothing to scroll.
  EXPECT_EQ(v.nMin, 0);
  EXPECT_EQ(v.nMax, 1);
  EXPECT_EQ(v.nPage, 2u);
  EXPECT_FALSE(c->ScrollBarVisible(SB_VERT));
  // The client grew by the bar's width, but not its height: the page stays.
  EXPECT_EQ(c->GetVScrollPage(), page);
  EXPECT_EQ(c->GetVScrollPos(), 1000 - page);
  c->VScrollTo(5000);  // hidden: clamped by the stored maximum and page
  EXPECT_EQ(c->GetVScrollPos(), 1000 - page);
  c->SetHScrollBarVisible(false);
  EXPECT_FALSE(c->ScrollBarVisible(SB_HORZ));
}

// A sub-document and the item that owns it, recording when in-place editing ends.
class OwnerItem : public TDocStringEle {
 public:
  // Counts the calls, so the test can tell a release from a plain change of the slot.
  void ResetChildState() override { ++Resets; }
  Integer Resets = 0;
};
class SubValue : public TkxCustomValue {
 public:
  // Destroy runs while this class's overrides are still in effect; from a base destructor, virtual
  // calls would no longer reach them.
  ~SubValue() override { Destroy(); }
  Word GetStateFlags() override { return 0; }
  void SetStateFlags(Word) override {}
};

TEST_F(ScrollControlTest, InplaceSlotReleasesOnlyItsOwnValue) {
  SubValue a, b;
  OwnerItem owner;
  EXPECT_EQ(c->SetInplaceItem(&a, &owner), nullptr);  // no cell editor in this class
  EXPECT_EQ(c->GetInplaceValue(), &a);
  EXPECT_EQ(c->GetInplaceOwnerItem(), &owner);
  c->ReleaseInplaceItem(&b);  // not the in-place value: nothing
  EXPECT_EQ(c->GetInplaceValue(), &a);
  EXPECT_EQ(owner.Resets, 0);
  // The old value is released before the new pair is stored. Both share one owner, and it must
  // still be set afterwards.
  c->SetInplaceItem(&b, &owner);  // a new value releases the old one
  EXPECT_EQ(owner.Resets, 1);
  EXPECT_EQ(c->GetInplaceValue(), &b);
  EXPECT_EQ(c->GetInplaceOwnerItem(), &owner);
  c->ReleaseInplaceItem(&b);
  EXPECT_EQ(owner.Resets, 2);
  EXPECT_EQ(c->GetInplaceValue(), nullptr);
  EXPECT_EQ(c->GetInplaceOwnerItem(), nullptr);
  c->SetInplaceItem(&a, &owner);
  // The values and owner are locals that die before TearDown deletes the control, so the slot must
  // be empty by then.
  c->SetActiveInplaceValue(nullptr);  // forgets without releasing
  EXPECT_EQ(owner.Resets, 2);
  EXPECT_EQ(c->GetInplaceOwnerItem(), nullptr);
  EXPECT_FALSE(c->IsEditorChainFocused());
}

TEST_F(ScrollControlTest, PaletteIsASixLevelColourCube) {
  auto p = c->CreateLogPalette();
  // Six levels for each of three colours give 6 * 6 * 6 = 216 entries, spaced 51 apart so that the
  // sixth level is 5 * 51 = 255. Blue changes slowest, stepping up once every 36 entries.
  ASSERT_EQ(p->Entries.size(), 216u);
  EXPECT_EQ(p->Version, 0x300);
  const TPaletteEntry& e1 = p->Entries[1];  // red changes fastest
  EXPECT_EQ(e1.Red, 51);
  EXPECT_EQ(e1.Green, 0);
  const TPaletteEntry& e = p->Entries[215];
  EXPECT_EQ(e.Red, 255);
  EXPECT_EQ(e.Green, 255);
  EXPECT_EQ(e.Blue, 255);
  EXPECT_EQ(p->Entries[36].Blue, 51);
}

}  // namespace
}  // namespace kx
