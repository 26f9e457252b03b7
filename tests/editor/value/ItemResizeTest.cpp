// The resize frame: its arithmetic as a table of drags, and a picture resized with scripted mouse
// events on the offscreen platform, undone in one step; cancelled by a key; refused read-only.
#include <gtest/gtest.h>

#include "editor/EditingFixture.h"
#include "document/layout/DrawLine.h"
#include "editor/value/ItemZoomer.h"

namespace kx {
namespace {

using test::EditingTest;

struct TDragCase {
  const char* Name;
  Integer Handle;
  TShiftState Shift;
  Integer X, Y;  // where the mouse goes, the grab at the handle's own place
  Integer Left, Top, Right, Bottom;
};

TEST(ItemZoomerTest, DragsOfA100By50Box) {
  TCanvasLine line;
  line.Init(0, 0, true, 0, 100, 50);
  TKxPictureEle picture;
  picture.Spacing = 0;
  const TDragCase cases[] = {
      {"a corner keeps the aspect ratio", 2, 0, 200, 80, 0, 0, 200, 100},
      {"a side alone", 5, 0, 150, 25, 0, 0, 150, 50},
      {"a side with Shift keeps the ratio", 5, ssShift, 150, 25, 0, 0, 150, 75},
      {"Ctrl resizes about the centre", 5, ssCtrl, 120, 25, -20, 0, 120, 50},
      {"the left side past the right leaves 2 pixels", 7, 0, 150, 25, 98, 0, 100, 50},
      {"the top side past the bottom leaves 2 pixels", 4, 0, 50, 90, 0, 48, 100, 50},
      {"the top-left corner moves left and top", 0, 0, -100, -10, -100, -50, 100, 50},
  };
  for (const TDragCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TKxItemZoomer z(&line, 0, &picture);
    Integer hx = 0, hy = 0;
    z.HandlePos(c.Handle, hx, hy);
    ASSERT_TRUE(z.BeginDrag(hx, hy, 0, 0));
    EXPECT_EQ(z.Handle, c.Handle);
    z.DragTo(c.Shift, c.X, c.Y, 0, 0);
    EXPECT_EQ(std::vector<Integer>({z.NewLeft, z.NewTop, z.NewRight, z.NewBottom}),
              std::vector<Integer>({c.Left, c.Top, c.Right, c.Bottom}));
    z.EndDrag();
    EXPECT_EQ(z.Width, c.Right - c.Left);
    EXPECT_EQ(z.Height, c.Bottom - c.Top);
  }
}

TEST(ItemZoomerTest, HandlesCursorsAndCancel) {
  TCanvasLine line;
  line.Init(10, 20, true, 0, 100, 50);
  TKxPictureEle picture;
  TKxItemZoomer z(&line, 0, &picture);
  Integer x = 0, y = 0, h = -1;
  z.DisplayedHandlePos(2, x, y);
  EXPECT_EQ(std::vector<Integer>({x, y}), std::vector<Integer>({97, 47})) << "3 pixels inside";
  EXPECT_TRUE(z.HitTest(10 + 97 + 3, 20 + 47 - 3, 0, 0, h));
  EXPECT_EQ(h, 2);
  EXPECT_FALSE(z.HitTest(10 + 50, 20 + 25, 0, 0, h)) << "the middle of the box is no handle";
  EXPECT_TRUE(z.HitTest(10 + 97 - 5, 20 + 47 - 7, 5, 7, h)) << "scroll positions count";
  const TCursor cursors[] = {crSizeNWSE, crSizeNESW, crSizeNWSE, crSizeNESW,
                             crSizeNS,   crSizeWE,   crSizeNS,   crSizeWE};
  for (Integer k = 0; k < 8; ++k) EXPECT_EQ(TKxItemZoomer::GetHandleCursor(k), cursors[k]);
  ASSERT_TRUE(z.BeginDrag(10 + 97, 20 + 47, 0, 0));
  z.DragTo(0, 300, 300, 0, 0);
  z.CancelDrag();
  z.EndDrag();
  EXPECT_EQ(z.Width, 100);
  EXPECT_EQ(z.Height, 50);

  line.Init(0, 0, true, 0, 10, 10);
  TKxItemZoomer small(&line, 0, &picture);
  small.DisplayedHandlePos(0, x, y);
  EXPECT_EQ(std::vector<Integer>({x, y}), std::vector<Integer>({-3, -3}))
      << "a box below 12 pixels shows its handles outside";
}

class ResizeTest : public EditingTest {
 public:
  // Builds "ab|[pic]|cd" with a 40 x 20 picture (spacing 1: a 42 x 22 box) and selects it with a
  // click; answers its draw line.
  const TCanvasLine* ClickPicture(const std::string& after = "") {
    Build("ab|[pic]|cd" + after);
    auto* pic = static_cast<TKxPictureEle*>(V()->GetItem(1));
    pic->SetGraphic(std::make_unique<TBitmap>(40, 20));
    editor->Reformat();
    const TCanvasLine* l = PictureLine();
    Mouse(WM_LBUTTONDOWN, l->Left + l->Width / 2, l->Top + l->Height / 2);
    Mouse(WM_LBUTTONUP, l->Left + l->Width / 2, l->Top + l->Height / 2);
    Application->ProcessMessages();
    return PictureLine();
  }
  const TCanvasLine* PictureLine() {
    for (Integer i = 0; i < V()->Lines.Count(); ++i)
      if (V()->Lines[i]->ItemNo == 1) return V()->Lines[i];
    return nullptr;
  }
  void Mouse(Cardinal message, Integer x, Integer y, WPARAM keys = 0) {
    const Integer sx = x - V()->GetHScrollPos(), sy = y - V()->GetVScrollPos();
    if (message != WM_LBUTTONUP) keys |= MK_LBUTTON;
    editor->DeliverMessage(message, keys, MakeLParam(Word(sx), Word(sy)));
  }
  TKxPictureEle* Picture() { return static_cast<TKxPictureEle*>(V()->GetItem(1)); }
};

TEST_F(ResizeTest, APictureResizedWithTheMouseAndUndone) {
  const TCanvasLine* l = ClickPicture();
  ASSERT_TRUE(l);
  ASSERT_TRUE(V()->ItemZoomer) << "a clicked picture gets a frame";
  EXPECT_EQ(V()->ItemZoomer->ItemNo, 1);
  // The right-middle handle, shown 3 pixels inside the box, dragged 30 pixels right.
  const Integer hx = l->Left + l->Width - 3, hy = l->Top + l->Height / 2;
  Mouse(WM_LBUTTONDOWN, hx, hy);
  Mouse(WM_MOUSEMOVE, hx + 15, hy);
  Mouse(WM_MOUSEMOVE, hx + 30, hy);
  Mouse(WM_LBUTTONUP, hx + 30, hy);
  Application->ProcessMessages();
  EXPECT_EQ(Picture()->GetWidth(), 70);
  EXPECT_EQ(Picture()->GetHeight(), 20);
  EXPECT_EQ(Ed()->GetUndoKind(), kxukItemProps);
  EXPECT_EQ(V()->UndoList->Count(), 1) << "one step holds both properties";
  EXPECT_EQ(V()->UndoList->GroupDepth, 0);
  EXPECT_EQ(PictureLine()->Width, 72) << "laid out with the new size";
  Ed()->Undo();
  EXPECT_EQ(Picture()->GetWidth(), 40);
  EXPECT_EQ(Picture()->GetHeight(), 20);
  EXPECT_EQ(PictureLine()->Width, 42);
  Ed()->Redo();
  EXPECT_EQ(Picture()->GetWidth(), 70);
}

TEST_F(ResizeTest, ACornerDragKeepsTheAspectRatio) {
  const TCanvasLine* l = ClickPicture();
  ASSERT_TRUE(V()->ItemZoomer);
  const Integer hx = l->Left + l->Width - 3, hy = l->Top + l->Height - 3;
  Mouse(WM_LBUTTONDOWN, hx, hy);
  Mouse(WM_MOUSEMOVE, hx + 40, hy + 2);
  Mouse(WM_LBUTTONUP, hx + 40, hy + 2);
  Application->ProcessMessages();
  EXPECT_EQ(Picture()->GetWidth(), 80);
  EXPECT_EQ(Picture()->GetHeight(), 39) << "the box of 82 x 41 less the spacing";
}

TEST_F(ResizeTest, AKeyCancelsTheDrag) {
  const TCanvasLine* l = ClickPicture();
  ASSERT_TRUE(V()->ItemZoomer);
  const Integer hx = l->Left + l->Width - 3, hy = l->Top + l->Height / 2;
  Mouse(WM_LBUTTONDOWN, hx, hy);
  Mouse(WM_MOUSEMOVE, hx + 30, hy);
  Ed()->DeliverMessage(WM_KEYDOWN, VK_DELETE, 0);
  Mouse(WM_LBUTTONUP, hx + 30, hy);
  Application->ProcessMessages();
  EXPECT_EQ(Picture()->GetWidth(), 40);
  EXPECT_EQ(Doc(), "ab|[pic]|cd") << "the key did nothing else";
  EXPECT_EQ(Ed()->GetUndoKind(), 0);
}

// A framed picture stays where the person scrolled it: caret updates do not bring it back.
TEST_F(ResizeTest, AFramedPictureIsNotScrolledBackIntoView) {
  std::string after;
  for (Integer i = 0; i < 40; ++i) after += "/line";
  ClickPicture(after);
  ASSERT_TRUE(V()->ItemZoomer);
  editor->ScrollToPixel(400);
  const Integer scrolled = V()->GetVScrollPos();
  ASSERT_GT(scrolled, 0);
  V()->UpdateCaret(true, false, true);
  EXPECT_EQ(V()->GetVScrollPos(), scrolled);
  EXPECT_TRUE(V()->ItemZoomer);
}

TEST_F(ResizeTest, FramesComeAndGo) {
  ClickPicture();
  ASSERT_TRUE(V()->ItemZoomer);
  Select(0, 1, 2, 2);
  EXPECT_FALSE(V()->ItemZoomer) << "selecting text with the picture removes the frame";
  Select(1, 0, 1, 1);
  EXPECT_TRUE(V()->ItemZoomer);
  Ed()->SetReadOnly(true);
  Select(1, 0, 1, 1);
  EXPECT_FALSE(V()->ItemZoomer) << "no frame in a read-only editor";
  Ed()->SetReadOnly(false);
  Caret(2, 2);
  Ed()->InsertPicture("box tickmkT", std::make_unique<TBitmap>(12, 12), 0);
  ASSERT_EQ(V()->GetItem(3)->Tag.AsInteger(), 1) << "a check-box picture";
  Select(3, 0, 3, 1);
  EXPECT_FALSE(V()->ItemZoomer) << "a check-box picture never shows a frame";
}

TEST_F(ResizeTest, TheFramePaintsItsHandles) {
  const TCanvasLine* l = ClickPicture();
  ASSERT_TRUE(V()->ItemZoomer);
  TMemorySurface target(400, 300, 0xFFFFFFFFu);
  TCanvas canvas(&target);
  editor->PaintTo(canvas, 0, 0);
  // The right-middle handle: a black square 3 pixels out, green squares inside it.
  const Integer x = l->Left + l->Width - 3 - V()->GetHScrollPos();
  const Integer y = l->Top + l->Height / 2 - V()->GetVScrollPos();
  auto px = [&](Integer dx) { return target.ScanLine(y)[x + dx] & 0xFFFFFFu; };
  EXPECT_EQ(px(-3), 0x000000u);
  EXPECT_EQ(px(-2), 0x00FF00u);
  EXPECT_EQ(px(-1), 0x00FF00u);
}

// A partial layout paints the window before the caret update renews the frame: the frame of the
// replaced draw line is not painted, and the caret update gives the new line its frame.
TEST_F(ResizeTest, APaintBetweenTheLayoutAndTheCaretUpdateSkipsTheOldFrame) {
  ClickPicture();
  ASSERT_TRUE(V()->ItemZoomer);
  Picture()->SetGraphic(std::make_unique<TBitmap>(60, 20));
  V()->ReformatRange(1, 1, 0, false);
  TMemorySurface target(400, 300, 0xFFFFFFFFu);
  TCanvas canvas(&target);
  editor->PaintTo(canvas, 0, 0);
  V()->UpdateCaret(false, false, true);
  ASSERT_TRUE(V()->ItemZoomer);
  EXPECT_EQ(V()->ItemZoomer->DrawItem, PictureLine());
  EXPECT_EQ(PictureLine()->Width, 62);
}

// A read-only editor resizes nothing and leaves the undo group as it was.
TEST_F(ResizeTest, ARefusedResizeChangesNothing) {
  ClickPicture();
  Ed()->SetReadOnly(true);
  V()->ResizeItem(1, 100, 60);
  EXPECT_EQ(Picture()->GetWidth(), 40);
  EXPECT_EQ(V()->UndoList->GroupDepth, 0);
  EXPECT_EQ(V()->UndoList->Count(), 0);
  Ed()->SetReadOnly(false);
  V()->ResizeItem(1, 100, 60);
  EXPECT_EQ(Picture()->GetWidth(), 98);
  EXPECT_EQ(Picture()->GetHeight(), 58);
  EXPECT_EQ(V()->UndoList->GroupDepth, 0);
}

// A resize to the size the picture has (a handle let go where it was) changes nothing and leaves
// no step, which an undo would be spent on while the edit before it stayed.
TEST_F(ResizeTest, AResizeToTheSizeItHasLeavesNoStep) {
  ClickPicture();
  V()->ResizeItem(1, 72, 22);
  ASSERT_EQ(Picture()->GetWidth(), 70);
  ASSERT_EQ(V()->UndoList->Count(), 1);
  V()->ResizeItem(1, 72, 22);
  EXPECT_EQ(V()->UndoList->Count(), 1);
  Ed()->Undo();
  EXPECT_EQ(Picture()->GetWidth(), 40) << "the one undo takes the resize back";
  EXPECT_EQ(V()->UndoList->GroupDepth, 0);
  EXPECT_FALSE(Ed()->UndoEnabled());
}

TEST_F(ResizeTest, ResizingInTheWidestParagraphLaysOutTheWholeDocument) {
  ClickPicture();
  const Integer before = V()->MinTextWidth;
  V()->ResizeItem(1, 602, 22);
  EXPECT_GT(V()->MinTextWidth, before) << "the document's minimum width follows the picture";
  ExpectLayoutCurrent();
}

}  // namespace
}  // namespace kx
