// The drawing view: mapping and painting (by pixels), selection hints, keys, deleting with
// confirmation, the figure clipboard, zoom history and modes.
#include "ViewFixture.h"

namespace kx::test {
namespace {

using DrawView = ViewFixture;

TEST_F(DrawView, SmallPageIsCentredWithTheYAxisUp) {
  // A 200 x 100 page in a 400 x 300 window: ranges 201 x 101, centred 99 pixels in.
  EXPECT_EQ(Dev(0, 0), Point(99, 199));
  EXPECT_EQ(Dev(0, 100), Point(99, 99));
  TPoint l = Point(149, 119);
  view->DPtoLPPoint(l);
  EXPECT_EQ(l, Point(50, 80));
  AddBox(50, 80, 20, 10, clRed);
  Paint();
  EXPECT_EQ(Pixel(Point(20, 20)), ColorToRGB(view->GetColor()));  // beside the page
  EXPECT_EQ(Pixel(Dev(50, 80)), clRed);                 // a larger y shows higher
  EXPECT_EQ(Pixel(Dev(50, 20)), clWhite);               // the page colour
  // A page larger than the window starts at the scroll origin and scrolls.
  doc->Page->Width = 1000;
  doc->Page->Height = 1000;
  view->RefreshView();
  EXPECT_EQ(Dev(0, 1000), Point(0, 0));
  view->SetVertPosition(100);
  EXPECT_EQ(Dev(0, 1000), Point(0, -100));
}

TEST_F(DrawView, SelectedFiguresShowInvertedHandles) {
  auto* bar = new TTestBar(nullptr);
  bar->Start = {100, 50};
  doc->InsertItem(bar, Point(0, 0), view.get());
  const TPoint corner = Dev(98, 48);  // inside the handle square about (100, 50), off the stroke
  Paint();
  EXPECT_EQ(Pixel(corner), clWhite);
  view->Select(bar, false);
  Paint();
  EXPECT_EQ(Pixel(corner), clBlack);
  view->Select(nullptr, false);
  EXPECT_EQ(Selected(), 0);
}

TEST_F(DrawView, ArrowKeysMoveTheSelectionAndF8TogglesOrtho) {
  TmyRectangle* box = AddBox(50, 50, 10, 10);
  doc->SetModified(false);
  Key(VK_RIGHT);  // nothing selected: no step, not modified
  EXPECT_FALSE(doc->Modified);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  view->Select(box, false);
  Environment().ArrowStepX = 5;
  Environment().ArrowStepY = 2;
  Key(VK_RIGHT);
  Key(VK_UP);
  EXPECT_EQ(box->CX, 55);
  EXPECT_EQ(box->CY, 52);
  EXPECT_TRUE(doc->Modified);
  EXPECT_EQ(doc->GetUndoCount(), 2);
  view->Undo();
  EXPECT_EQ(box->CY, 50);
  Key(VK_F8);
  EXPECT_TRUE(Environment().Ortho);
  Key(VK_F8);
  EXPECT_FALSE(Environment().Ortho);
}

TEST_F(DrawView, DeletingAsksFirstAndUndoBringsTheFiguresBack) {
  TmyRectangle* box = AddBox(50, 50, 10, 10);
  view->Select(box, false);
  Environment().ConfirmDelete = true;
  services->Dialogs.MessageAnswers.push_back(IDCANCEL);
  view->DeleteSelection();
  ASSERT_EQ(services->Dialogs.Calls.size(), 1u);
  EXPECT_EQ(services->Dialogs.Calls[0].Text, "确实要删除这1个被选择的图形吗?");
  EXPECT_EQ(FigureCount(), 1);
  EXPECT_EQ(Selected(), 1);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  services->Dialogs.MessageAnswers.push_back(IDOK);
  view->DeleteSelection();
  EXPECT_EQ(FigureCount(), 0);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  view->Undo();
  EXPECT_EQ(FigureCount(), 1);
  EXPECT_TRUE(view->IsSelected(box));
}

TEST_F(DrawView, HintsReachTheOtherViewsButNotTheSender) {
  TDocView other(nullptr);
  other.SetBounds(0, 0, 100, 100);
  other.SetDocument(doc.get());
  TmyRectangle* box = AddBox(50, 50, 10, 10);
  view->Select(box, false);
  other.Select(box, false);
  // Hint 3 with a view's own selection leaves that view's selection.
  doc->UpdateAllViews(nullptr, uhRemoveFromList, view->GetSelection());
  EXPECT_TRUE(view->IsSelected(box));
  EXPECT_FALSE(other.IsSelected(box));
  other.Select(box, false);
  view->DeleteSelection();
  EXPECT_FALSE(other.IsSelected(box));
}

TEST_F(DrawView, ZoomHistoryKeepsTwentyEntries) {
  const Integer before = view->ZoomCount;
  for (int i = 1; i <= 21; ++i) view->RecordZoom(i);
  EXPECT_EQ(before, 0);
  EXPECT_EQ(view->ZoomCount, 20);
  EXPECT_EQ(view->ZoomHistory[0].Scale, 2);
  EXPECT_EQ(view->ZoomHistory[19].Scale, 21);
  view->SetZoom(2);
  EXPECT_EQ(doc->Page->GetScale(), 2);
  // The page is 400 x 200 pixels now: as wide as the window, which gets a horizontal scroll bar
  // and centres the page in the 283 pixels left.
  EXPECT_EQ(Dev(0, 0), Point(0, 41 + 200));
  view->ZoomToFit();
  EXPECT_DOUBLE_EQ(doc->Page->GetScale(), 1.9);  // (400 - 20) / 200
}

TEST_F(DrawView, ModesSwitchToTheSelectToolWithTheirCursors) {
  UseTool("TmyPolygon");
  EXPECT_EQ(view->Mode, 2);
  EXPECT_EQ(view->GetCursor(), 4);
  EXPECT_EQ(view->ToolClass->ClassName, "TmyPolygon");
  view->SetMode(3);
  EXPECT_EQ(view->ToolClass, TDocItem::StaticClass());
  EXPECT_EQ(view->Mode, 3);
  EXPECT_EQ(view->GetCursor(), 3);
  for (Byte m : {0, 4, 5, 7, 8, 200}) {
    view->SetMode(m);
    EXPECT_EQ(view->GetCursor(), TDocView::ModeCursor(m));
  }
  EXPECT_EQ(TDocView::ModeCursor(7), 5);
  EXPECT_EQ(TDocView::ModeCursor(8), 6);
}

TEST_F(DrawView, CopyAndPasteThroughTheClipboard) {
  TmyRectangle* box = AddBox(50, 80, 20, 10);
  view->Select(box, false);
  view->CopySelection();
  EXPECT_TRUE(ClipboardHasFigures());
  RightClick(150, 20);  // the release point is where the copy goes
  EXPECT_EQ(view->LastMouseUp, Point(150, 20));
  view->PasteFromClipboard();
  ASSERT_EQ(FigureCount(), 2);
  auto* pasted = dynamic_cast<TmyRectangle*>(Figure(0));
  ASSERT_NE(pasted, nullptr);
  EXPECT_NE(pasted, box);
  EXPECT_TRUE(view->IsSelected(pasted));
  EXPECT_EQ(Selected(), 1);
  // The corner of the copied figures' box lands on the release point.
  TRect b;
  pasted->GetBounds(b);
  NormalizeRect(b, 0);
  EXPECT_EQ(Point(b.Left, b.Top), Point(150, 20));
  EXPECT_EQ(pasted->W, 20);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  view->Undo();
  EXPECT_EQ(FigureCount(), 1);
  // Cut takes the figure off the page as an undoable step.
  view->Select(box, false);
  view->CutSelection();
  EXPECT_EQ(FigureCount(), 0);
  EXPECT_TRUE(ClipboardHasFigures());
  // Something else on the clipboard pastes nothing.
  Clipboard().SetAsAnsiText("text");
  view->PasteFromClipboard();
  EXPECT_EQ(FigureCount(), 0);
}

TEST_F(DrawView, ScrollingToTheSelectionAndByPages) {
  doc->Page->Width = 2000;
  doc->Page->Height = 2000;
  view->RefreshView();
  TmyRectangle* far = AddBox(1500, 500, 20, 20);
  view->Select(far, false);
  view->ScrollToSelection();
  // The box is centred in the client area.
  const TPoint d = Dev(1500, 500);
  EXPECT_NEAR(d.X, view->ClientWidth() / 2, 1);
  EXPECT_NEAR(d.Y, view->ClientHeight() / 2, 1);
  const Integer v = view->GetVertPosition();
  Key(VK_NEXT);
  EXPECT_EQ(view->GetVertPosition(), v + view->ClientHeight());
  Key(VK_PRIOR);
  EXPECT_EQ(view->GetVertPosition(), v);
  for (int i = 0; i < 10; ++i) Key(VK_PRIOR);
  EXPECT_EQ(view->GetVertPosition(), 0);
}

TEST_F(DrawView, SelectAllAndRectangleSelection) {
  TmyRectangle* a = AddBox(20, 20, 10, 10);
  TmyRectangle* b = AddBox(100, 50, 10, 10);
  view->SelectAll();
  EXPECT_EQ(Selected(), 2);
  // Strictly inside the rectangle; by intersection when the environment says so.
  TPoint p1 = Dev(10, 30), p2 = Dev(60, 0);
  view->SelectInRect(Rect(p1.X, p1.Y, p2.X, p2.Y));
  EXPECT_TRUE(view->IsSelected(a));
  EXPECT_FALSE(view->IsSelected(b));
  p1 = Dev(21, 30);
  view->SelectInRect(Rect(p1.X, p1.Y, p2.X, p2.Y));
  EXPECT_EQ(Selected(), 0);
  Environment().SelectByIntersection = 1;
  view->SelectInRect(Rect(p1.X, p1.Y, p2.X, p2.Y));
  EXPECT_TRUE(view->IsSelected(a));
}

}  // namespace
}  // namespace kx::test
