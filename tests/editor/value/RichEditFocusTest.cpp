// The editor-bound value's keyboard focus on embedded items, headless: Tab and Shift+Tab through
// the focusable items of a document (controls and hot links, past a table without any) and on to
// the other controls of the form; Enter on a focused hot link; the dotted focus rectangles by
// pixels; buffered painting against direct painting; the shared hint window on mouse moves.
#include <gtest/gtest.h>

#include "editor/EditorOnForm.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "document/model/ControlItems.h"
#include "document/model/ItemKinds.h"
#include "document/settings/PageSetup.h"
#include "document/settings/SizeNames.h"
#include "document/styles/StyleSheet.h"
#include "editor/control/PageWeaver.h"
#include "platform/controls/Forms.h"
#include "platform/controls/HintWindow.h"
#include "platform/controls/StdCtrls.h"
#include "platform/graphics/GraphicClasses.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "tables/InForm.h"

namespace kx {
namespace {

class RichEditFocusTest : public test::EditorOnFormTest {
 protected:
  void SetUp() override {
    SetUpForm(300, 200, [](TFormat& sheet) {
      auto* link = sheet.kxTextFormats.Add();
      link->Unicode = false;
      link->Jump = true;
    });
  }
  void AddText(const std::string& text, Integer style, bool newPara) {
    TCusDocElement* item = CreateDocItem(style, Value());
    item->ParaNo = 0;
    if (!newPara) item->ItemOptions = kxioSameAsPrev;
    Value()->AppendItem(text, item);
  }
  TEdit* AddEdit() {
    auto* edit = new TEdit(editor);
    edit->SetBounds(0, 0, 40, 20);
    TKxVisiObjectElement* item = TKxVisiObjectElement::New(0, edit, Value());
    item->ItemOptions = kxioSameAsPrev;
    Value()->AppendItem("", item);
    return edit;
  }
  // "ab " [edit 1] / table 2 x 2 / "link" [edit 2]: items 0 .. 4.
  void BuildDocument() {
    AddText("ab ", 0, true);
    edit1 = AddEdit();
    TInForm* table = TInForm::CreateSized(2, 2, Value(), "t");
    Value()->AppendItem("t", table);
    AddText("link", 1, true);
    edit2 = AddEdit();
    Value()->FormatAll(nullptr);
  }
  // One Tab (Shift+Tab) as the editor meets it: pressed in the editor itself, or arriving with
  // the focus from the embedded control that had it (the editor's focus handling moves on).
  TEdit* edit1 = nullptr;
  TEdit* edit2 = nullptr;
};

// Where the focus stands after one move: the focused window and the item with the rectangles.
struct TFocusStep {
  TWinControl* Window;
  Integer Item;
};

TEST_F(RichEditFocusTest, TabWalksTheFocusableItemsThenLeavesForTheNextControlOfTheForm) {
  BuildDocument();
  ASSERT_EQ(Value()->ItemCount(), 5);
  TRichEditValue* v = Value();
  editor->SetFocus();
  const std::vector<TFocusStep> forward = {
      {edit1, 1}, {editor, 3}, {edit2, 4}, {after, -1}};
  for (const TFocusStep& step : forward) {
    Tab(false);
    EXPECT_EQ(TWinControl::FocusedControl(), step.Window) << "item " << step.Item;
    EXPECT_EQ(v->FocusedItemNo, step.Item);
    EXPECT_EQ(v->FocusedValue, step.Item < 0 ? nullptr : v);
    EXPECT_EQ(v->FocusedItem, step.Item);
  }

  // Shift+Tab from the control after the editor: the editor receives the focus from it and the
  // last focusable item takes it; further back the items come in reverse, then the control
  // before the editor.
  after->SetFocus();
  SetKeyboardShift(ssShift);
  editor->SetFocus();
  SetKeyboardShift(0);
  EXPECT_EQ(TWinControl::FocusedControl(), edit2);
  EXPECT_EQ(v->FocusedItemNo, 4);
  const std::vector<TFocusStep> backward = {{editor, 3}, {edit1, 1}, {before, -1}};
  for (const TFocusStep& step : backward) {
    Tab(true);
    EXPECT_EQ(TWinControl::FocusedControl(), step.Window) << "item " << step.Item;
    EXPECT_EQ(v->FocusedItemNo, step.Item);
  }
}

TEST_F(RichEditFocusTest, TabWrapsRoundTheFormAndSkipsControlsInsideTheEditor) {
  BuildDocument();
  TRichEditValue* v = Value();
  // Without a control after the editor the walk goes round to the first control of the form;
  // the embedded edits (children of the editor) are never chosen by it.
  after->SetVisible(false);
  editor->SetFocus();
  for (int i = 0; i < 3; ++i) Tab(false);
  ASSERT_EQ(TWinControl::FocusedControl(), edit2);
  Tab(false);
  EXPECT_EQ(TWinControl::FocusedControl(), before);
  EXPECT_EQ(v->FocusedItem, -1);

  // With no other control at all, a Tab past the last item comes back to the first one.
  before->SetVisible(false);
  editor->SetFocus();
  for (int i = 0; i < 3; ++i) Tab(false);
  ASSERT_EQ(v->FocusedItemNo, 4);
  Tab(false);
  EXPECT_EQ(TWinControl::FocusedControl(), edit1);
  EXPECT_EQ(v->FocusedItemNo, 1);
}

// An editor that keeps the keyboard (its Tab also types a tab): Tab and Shift+Tab walk the
// focusable items and, past the last or the first, come back to the text instead of going on to
// the form's other controls; without such items the keyboard stays in the text.
TEST_F(RichEditFocusTest, AnEditorThatKeepsTheKeyboardComesBackToItsTextPastTheItems) {
  TRichEditValue* v = Value();
  v->KeepsKeyboard = true;
  AddText("plain", 0, true);
  v->FormatAll(nullptr);
  editor->SetFocus();
  for (const bool backward : {false, true, false}) {
    Tab(backward);
    EXPECT_EQ(TWinControl::FocusedControl(), editor) << backward;
    EXPECT_EQ(v->FocusedItemNo, -1);
  }

  editor->ClearDocument();
  BuildDocument();
  editor->SetFocus();
  const std::vector<TFocusStep> forward = {{edit1, 1}, {editor, 3}, {edit2, 4}, {editor, -1}, {edit1, 1}};
  for (const TFocusStep& step : forward) {
    Tab(false);
    EXPECT_EQ(TWinControl::FocusedControl(), step.Window) << "item " << step.Item;
    EXPECT_EQ(v->FocusedItemNo, step.Item);
  }
  const std::vector<TFocusStep> backward = {{editor, -1}, {edit2, 4}, {editor, 3}};
  for (const TFocusStep& step : backward) {
    Tab(true);
    EXPECT_EQ(TWinControl::FocusedControl(), step.Window) << "item " << step.Item;
    EXPECT_EQ(v->FocusedItemNo, step.Item);
  }
}

TEST_F(RichEditFocusTest, FocusArrivingFromOutsideOrFromAnEmbeddedControl) {
  // A document without focusable items keeps the focus that arrives from another control.
  AddText("plain", 0, true);
  Value()->FormatAll(nullptr);
  TRichEditValue* v = Value();
  before->SetFocus();
  v->FocusNextControl(false, before);
  EXPECT_EQ(TWinControl::FocusedControl(), editor);
  EXPECT_EQ(v->FocusedItemNo, -1);
  // Tab in it goes to the next control of the form.
  v->FocusNextControl(false, editor);
  EXPECT_EQ(TWinControl::FocusedControl(), after);

  // Skipping flag: the focus came from no window; no item is focused and the flag is spent.
  v->State |= kxdsSkipFocusMove;
  v->FocusNextControl(false, nullptr);
  EXPECT_EQ(v->FocusedItemNo, -1);
  EXPECT_FALSE(v->State & kxdsSkipFocusMove);

  // A control of another form is ignored.
  TForm other(nullptr);
  auto* stranger = new TButton(&other);
  stranger->SetParent(&other);
  v->FocusNextControl(false, stranger);
  EXPECT_EQ(TWinControl::FocusedControl(), after);
}

TEST_F(RichEditFocusTest, LeavingAnEmbeddedControlMovesOnToTheItemAfterIt) {
  BuildDocument();
  TRichEditValue* v = Value();
  edit1->SetFocus();
  v->FocusNextControl(false, edit1);
  EXPECT_EQ(v->FocusedItemNo, 3);
  EXPECT_EQ(v->FocusedItem, 3);
  EXPECT_EQ(TWinControl::FocusedControl(), edit1);  // a hot link leaves the focus where it is
  edit2->SetFocus();
  v->FocusNextControl(true, edit2);
  EXPECT_EQ(v->FocusedItemNo, 3);
}

TEST_F(RichEditFocusTest, TheEditorControlDrivesTabNavigation) {
  BuildDocument();
  TRichEditValue* v = Value();
  // The editor comes again before each of its embedded controls and once more after them.
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{before, editor, editor, edit1, editor, edit2, editor,
                                              after}));
  v->TabNavigation = 0;
  order.clear();
  form->GetTabOrderList(order);
  EXPECT_EQ(order, (std::vector<TWinControl*>{before, editor, edit1, edit2, after}));
  // The editing control wants arrows, characters, all keys and Tab, whatever the navigation.
  const LRESULT editorKeys = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_WANTALLKEYS | DLGC_WANTTAB;
  EXPECT_EQ(editor->Perform(WM_GETDLGCODE), editorKeys);

  // A click gives the focus by the mouse: no item takes it.
  v->TabNavigation = 1;
  before->SetFocus();
  editor->DeliverMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(150, 150));
  editor->DeliverMessage(WM_LBUTTONUP, 0, MakeLParam(150, 150));
  EXPECT_EQ(TWinControl::FocusedControl(), editor);
  EXPECT_EQ(v->FocusedItemNo, -1);
  EXPECT_FALSE(v->State & kxdsSkipFocusMove);
  EXPECT_EQ(editor->Perform(WM_GETDLGCODE), editorKeys);
  // Arriving by Tab from the control before, the focus moves on to the first focusable item.
  before->SetFocus();
  editor->SetFocus();
  EXPECT_EQ(TWinControl::FocusedControl(), edit1);
  EXPECT_EQ(v->FocusedItemNo, 1);
  EXPECT_EQ(editor->Perform(WM_GETDLGCODE), editorKeys);

  // Mode 2: plain Tab leaves the focus, Ctrl+Tab moves it; mode 0: neither; Alt never.
  struct Case {
    Byte Mode;
    TShiftState Shift;
    bool Moves;
  } cases[] = {{2, 0, false}, {2, ssCtrl, true}, {1, ssCtrl, false}, {1, 0, true},
               {1, ssAlt, false}, {0, 0, false}, {0, ssCtrl, false}};
  for (const Case& k : cases) {
    editor->SetFocus();
    v->FocusNextControl(false, edit1);  // item 3 focused, the editor keeps the focus
    ASSERT_EQ(v->FocusedItemNo, 3);
    v->TabNavigation = k.Mode;
    SetKeyboardShift(k.Shift);
    editor->DeliverMessage(WM_KEYDOWN, VK_TAB, 0);
    SetKeyboardShift(0);
    EXPECT_EQ(v->FocusedItemNo == 4, k.Moves) << int(k.Mode) << " " << k.Shift;
    v->TabNavigation = 1;
  }
}

TEST_F(RichEditFocusTest, EnterFiresTheJumpOfTheFocusedHotLink) {
  BuildDocument();
  TRichEditValue* v = Value();
  std::vector<Integer> jumps;
  editor->OnJump = [&](TObject*, Integer id) { jumps.push_back(id); };
  v->ActivateFocusedItem();  // nothing focused
  EXPECT_TRUE(jumps.empty());
  v->GetItem(3)->JumpIndex = 2;
  editor->SetFocus();
  Tab(false);
  Tab(false);
  ASSERT_EQ(v->FocusedItemNo, 3);
  editor->DeliverMessage(WM_KEYDOWN, VK_RETURN, 0);  // Enter in the editor
  EXPECT_EQ(jumps, (std::vector<Integer>{v->FirstJumpNo + 2}));
  // A focused control item is no hot link: Enter does nothing.
  Tab(false);
  ASSERT_EQ(v->FocusedItemNo, 4);
  v->ActivateFocusedItem();
  EXPECT_EQ(jumps.size(), 1u);
}

TEST_F(RichEditFocusTest, AClickOnAHotLinkFocusesItWhenTabNavigationIsOn) {
  BuildDocument();
  TRichEditValue* v = Value();
  Integer left = 0, top = 0;
  ASSERT_TRUE(v->GetItemClientCoords(3, left, top));
  for (Byte mode : {Byte(0), Byte(1)}) {
    v->TabNavigation = mode;
    v->FocusedItemNo = -1;
    v->FocusedItem = -1;
    v->FocusedValue = nullptr;
    v->MouseDown(0, 0x8, left + 3, top + 3);
    v->MouseUp(0, 0, left + 3, top + 3);
    EXPECT_EQ(v->FocusedItemNo, mode ? 3 : -1) << int(mode);
    EXPECT_EQ(v->FocusedValue, mode ? v : nullptr);
  }
}

// Counts the pixels of a surface that differ from white inside a rectangle's frame.
Integer InvertedFramePixels(const TMemorySurface& s, const TRect& r) {
  Integer n = 0;
  for (Integer y = r.Top; y < r.Bottom; ++y)
    for (Integer x = r.Left; x < r.Right; ++x) {
      const bool frame = y == r.Top || y == r.Bottom - 1 || x == r.Left || x == r.Right - 1;
      if (frame && (s.ScanLine(y)[x] & 0xFFFFFF) != 0xFFFFFF) ++n;
    }
  return n;
}

TEST_F(RichEditFocusTest, FocusRectanglesAreDottedFramesOneOutsideEachDrawLineAndDrawingTwiceRemovesThem) {
  BuildDocument();
  TRichEditValue* v = Value();
  editor->SetFocus();
  Tab(false);
  Tab(false);
  ASSERT_EQ(v->FocusedItemNo, 3);
  Integer line = -1;
  v->GetItemFirstLine(3, line);
  ASSERT_GE(line, 0);
  const TCanvasLine* l = v->Lines[line];
  const TRect frame = Bounds(l->Left - 1, l->Top - v->GetVScrollPos() - 1, l->Width + 2, l->Height + 2);

  TMemorySurface surface(300, 200);
  TCanvas canvas(&surface);
  v->DrawFocusRects(canvas);
  // Every other pixel of the frame is inverted (white becomes black), on the bottom row and the
  // right column too; nothing else changes.
  auto black = [&](Integer x, Integer y) { return (surface.ScanLine(y)[x] & 0xFFFFFF) == 0; };
  Integer bottom = 0, right = 0, all = 0;
  for (Integer x = std::max(0, frame.Left); x < frame.Right; ++x) bottom += black(x, frame.Bottom - 1);
  for (Integer y = std::max(0, frame.Top); y < frame.Bottom; ++y) right += black(frame.Right - 1, y);
  for (Integer y = 0; y < 200; ++y)
    for (Integer x = 0; x < 300; ++x) all += black(x, y);
  const Integer visibleWidth = frame.Right - std::max(0, frame.Left);
  const Integer visibleHeight = frame.Bottom - std::max(0, frame.Top);
  EXPECT_NEAR(bottom, visibleWidth / 2, 1);
  EXPECT_NEAR(right, visibleHeight / 2, 1);
  EXPECT_EQ(all, InvertedFramePixels(surface, frame));
  EXPECT_FALSE(black(frame.Left + 2, frame.Top + 2));
  v->DrawFocusRects(canvas);
  EXPECT_EQ(InvertedFramePixels(surface, frame), 0);

  // A focused control item gets no rectangles (the control shows its own focus).
  Tab(false);
  ASSERT_EQ(v->FocusedItemNo, 4);
  TMemorySurface clean(300, 200);
  TCanvas other(&clean);
  v->DrawFocusRects(other);
  for (Integer y = 0; y < 200; ++y)
    for (Integer x = 0; x < 300; ++x) ASSERT_EQ(clean.ScanLine(y)[x], 0xFFFFFFFFu);
}

TEST_F(RichEditFocusTest, BufferedPaintGivesTheDirectPaintsPixelsPlusTheFocusRectangles) {
  AddText("first line of text", 0, true);
  AddText("link", 1, true);
  AddText("more text after", 0, false);
  Value()->FormatAll(nullptr);
  TRichEditValue* v = Value();
  v->SelStartLine = 0;
  v->SelStartOffset = 3;
  v->SelEndLine = 0;
  v->SelEndOffset = 9;

  auto paint = [&](bool buffered, const TRect& clip, TMemorySurface& surface) {
    surface.SetSize(300, 200, 0xFF808080u);
    TCanvas& c = *editor->GetCanvas();
    c.SetSurface(&surface);
    const Integer saved = c.SaveDC();
    c.IntersectClipRect(clip.Left, clip.Top, clip.Right, clip.Bottom);
    if (buffered) {
      v->PaintBuffered();
    } else {
      // The direct paint draws in canvas coordinates whose origin is the clip rectangle's corner.
      TMemorySurface part(clip.Width(), clip.Height());
      TCanvas pc(&part);
      v->PaintBackground(pc, clip);
      v->PaintLines(pc, clip);
      c.BitBlt(clip.Left, clip.Top, clip.Width(), clip.Height(), &pc, 0, 0, SRCCOPY);
    }
    c.RestoreDC(saved);
    c.SetSurface(nullptr);
  };
  for (const TRect& clip : {TRect{0, 0, 300, 200}, TRect{7, 5, 160, 43}}) {
    TMemorySurface direct, buffered;
    paint(false, clip, direct);
    paint(true, clip, buffered);
    Integer differ = 0, ink = 0;
    for (Integer y = 0; y < 200; ++y)
      for (Integer x = 0; x < 300; ++x) {
        if (direct.ScanLine(y)[x] != buffered.ScanLine(y)[x]) ++differ;
        if ((direct.ScanLine(y)[x] & 0xFFFFFF) == 0) ++ink;
      }
    EXPECT_EQ(differ, 0) << clip.Left;
    EXPECT_GT(ink, 0) << clip.Left;  // text was painted
    // Outside the clip rectangle nothing was touched.
    if (clip.Right < 300) {
      EXPECT_EQ(buffered.ScanLine(150)[250], 0xFF808080u);
    }
  }

  // With a focused hot link the buffered paint adds its rectangle to the same pixels.
  v->FocusNextControl(false, editor);
  ASSERT_EQ(v->FocusedItemNo, 1);
  TMemorySurface direct, buffered;
  paint(false, TRect{0, 0, 300, 200}, direct);
  paint(true, TRect{0, 0, 300, 200}, buffered);
  TCanvas dc(&direct);
  v->DrawFocusRects(dc);
  Integer differ = 0;
  for (Integer y = 0; y < 200; ++y)
    for (Integer x = 0; x < 300; ++x) differ += direct.ScanLine(y)[x] != buffered.ScanLine(y)[x];
  EXPECT_EQ(differ, 0);
}

TEST_F(RichEditFocusTest, ItemHintsShowInTheSharedHintWindowAtTheCursor) {
  CreateSharedHintWindow();
  THintWindow* hint = SharedHintWindow();
  ASSERT_NE(hint, nullptr);
  AddText("no hint", 0, true);
  AddText("hinted", 0, true);
  // A link's hint: the editor shows the part after the separator.
  Value()->GetItem(1)->Hint = "http://example.com/HinBOpen it";
  Value()->FormatAll(nullptr);
  TRichEditValue* v = Value();
  v->SetOptions(v->GetOptions() | kxoShowItemHints);
  Integer x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ASSERT_TRUE(v->GetItemClientCoords(0, x0, y0));
  ASSERT_TRUE(v->GetItemClientCoords(1, x1, y1));

  SetCursorPos(120, 80);
  v->MouseMove(0, x1 + 2, y1 + 2);
  EXPECT_TRUE(hint->IsActive());
  EXPECT_EQ(hint->GetCaption(), "Open it");
  EXPECT_EQ(hint->BoundsRect(), (TRect{120, 80, 120 + 7 * 7, 95}));
  EXPECT_EQ(editor->GetHint(), "Open it");

  // The same hint again stays where it was shown.
  SetCursorPos(130, 85);
  v->MouseMove(0, x1 + 3, y1 + 2);
  EXPECT_EQ(hint->BoundsRect(), (TRect{120, 80, 169, 95}));

  // An item without a hint takes the window off the screen.
  v->MouseMove(0, x0 + 2, y0 + 2);
  EXPECT_FALSE(hint->IsActive());
  EXPECT_EQ(editor->GetHint(), "");

  // A Chinese hint counts characters, not bytes; below the last line the document's hint for no
  // item shows (the editor's item-hint event gives it).
  editor->OnItemHint = [](TObject*, TkxCustomValue*, AnsiString& h, Integer item) {
    if (item < 0) h = Utf8ToAnsi("空白处");
  };
  SetCursorPos(10, 20);
  v->MouseMove(0, 5, 190);
  EXPECT_TRUE(hint->IsActive());
  EXPECT_EQ(hint->GetCaption(), "空白处");
  EXPECT_EQ(hint->BoundsRect(), (TRect{10, 20, 31, 35}));

  // Without the option nothing is shown or hidden.
  v->SetOptions(v->GetOptions() & ~kxoShowItemHints);
  v->MouseMove(0, x0 + 2, y0 + 2);
  EXPECT_TRUE(hint->IsActive());
}

}  // namespace
}  // namespace kx
