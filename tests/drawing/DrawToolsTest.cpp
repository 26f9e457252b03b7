// The drawing tools driven by scripted mouse events in a view: the select tool's clicks, drags,
// rectangle, copies and double clicks; the creation tools with snap and ortho; rubber bands by
// pixels on the window image; the mirror tool.
#include "ViewFixture.h"

namespace kx::test {
namespace {

using DrawTools = ViewFixture;

std::vector<std::string> VertexTexts(TCustomFigure* f) {
  std::vector<std::string> out;
  for (const TFloatPoint& p : dynamic_cast<TTestVertexFigure*>(f)->WorldPoints()) out.push_back(PointText(p));
  return out;
}

TEST_F(DrawTools, DocumentHasOneToolPerRegisteredFigureClass) {
  EXPECT_NE(dynamic_cast<TMirrorTool*>(doc->FindTool(nullptr)), nullptr);
  EXPECT_NE(dynamic_cast<TSelectTool*>(doc->FindTool(TDocItem::StaticClass())), nullptr);
  EXPECT_NE(dynamic_cast<TMultiLineTool*>(doc->FindTool(TMulLine::StaticClass())), nullptr);
  EXPECT_NE(dynamic_cast<TTwoPointTool*>(doc->FindTool(TTxBlock::StaticClass())), nullptr);
  EXPECT_NE(dynamic_cast<TOnePointTool*>(doc->FindTool(TFigPoint::StaticClass())), nullptr);
  EXPECT_EQ(doc->FindTool(TTestBar::StaticClass()), nullptr);  // not a figure kind of the tool list
}

TEST_F(DrawTools, PolylineWithOrthoAndSnap) {
  Environment().Ortho = true;
  struct Case {
    TPoint second;
    const char* vertex;
  };
  for (const Case& c : {Case{Point(10, 3), "10,0"}, Case{Point(3, 10), "0,10"}, Case{Point(5, 5), "5,0"}}) {
    UseTool("TMulLine");
    Click(20, 20);
    Move(20 + c.second.X, 20 + c.second.Y);
    Click(20 + c.second.X, 20 + c.second.Y);
    EXPECT_TRUE(view->DrawingInProgress);
    RightClick(0, 0);
    EXPECT_FALSE(view->DrawingInProgress);
    auto* line = dynamic_cast<TMulLine*>(Figure(0));
    ASSERT_NE(line, nullptr);
    const std::string expected = std::to_string(20 + std::stoi(c.vertex)) + "," +
                                 std::to_string(20 + std::stoi(std::string(c.vertex).substr(std::string(c.vertex).find(',') + 1)));
    EXPECT_EQ(VertexTexts(line), (std::vector<std::string>{"20,20", expected})) << c.vertex;
    EXPECT_EQ(view->ToolClass, TDocItem::StaticClass());
  }
  EXPECT_EQ(doc->GetUndoCount(), 3);
  // A snap point wins over ortho.
  UseTool("TMulLine");
  Click(20, 20);
  view->SnapKind = 1;
  view->SnapPoint = {33, 47};
  Click(90, 90);
  view->SnapKind = 0;
  RightClick(0, 0);
  EXPECT_EQ(VertexTexts(Figure(0)).back(), "33,47");
  // One vertex only: the polyline is dropped.
  UseTool("TMulLine");
  Click(20, 20);
  RightClick(0, 0);
  EXPECT_EQ(FigureCount(), 4);
}

TEST_F(DrawTools, PolygonNeedsThreeVertices) {
  UseTool("TmyPolygon");
  Click(10, 10);
  Move(50, 10);
  Click(50, 10);
  Move(60, 60);  // the rubber vertex
  EXPECT_EQ(dynamic_cast<TmyPolygon*>(Figure(0))->GetVertexCount(), 3);
  RightClick(60, 60);  // two vertices once the rubber vertex goes
  EXPECT_EQ(FigureCount(), 0);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  UseTool("TmyPolygon");
  Click(10, 10);
  Move(50, 10);
  Click(50, 10);
  Move(50, 60);
  Click(50, 60);
  EXPECT_EQ(view->LastFixedPoint, Point(50, 60));
  Move(20, 80);
  RightClick(20, 80);
  ASSERT_EQ(FigureCount(), 1);
  EXPECT_EQ(VertexTexts(Figure(0)), (std::vector<std::string>{"10,10", "50,10", "50,60"}));
  EXPECT_EQ(doc->GetUndoCount(), 1);
  view->Undo();
  EXPECT_EQ(FigureCount(), 0);
}

TEST_F(DrawTools, TwoPointFigureFromTwoClicksAndWithoutTheMouse) {
  UseTool("TmyRectangle");
  Click(20, 20);
  Move(40, 30);
  Click(60, 50);
  ASSERT_EQ(FigureCount(), 1);  // the temporary polyline is gone
  auto* r = dynamic_cast<TmyRectangle*>(Figure(0));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->CX, 40);
  EXPECT_EQ(r->CY, 35);
  EXPECT_EQ(r->W, 40);
  EXPECT_EQ(r->H, 30);
  EXPECT_TRUE(view->IsSelected(r));
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_EQ(view->ToolClass, TDocItem::StaticClass());
  // A right click between the clicks cancels.
  UseTool("TmyRectangle");
  Click(20, 20);
  RightClick(30, 30);
  EXPECT_EQ(FigureCount(), 1);
  // Placed without the mouse.
  view->SetTool(TmyRectangle::StaticClass());
  view->Tool->PlaceFigure(view.get(), {0, 0}, {10, 20});
  ASSERT_EQ(FigureCount(), 2);
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(Figure(0))->H, 20);
}

TEST_F(DrawTools, OnePointFigureTakesTheInverseOfThePageScale) {
  doc->Page->SetScale(2);
  UseTool("TmyLabel");
  Click(30, 40);
  ASSERT_EQ(FigureCount(), 1);
  EXPECT_EQ(Figure(0)->GetScale(), 0.5);
  EXPECT_EQ(view->ToolClass->ClassName, "TmyLabel");  // the tool stays for the next label
  Click(60, 40);
  EXPECT_EQ(FigureCount(), 2);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

TEST_F(DrawTools, FreeCurveRecordsNoUndoAndASplineDropsItsStepWhenCancelled) {
  UseTool("TFreeLine");
  Down(10, 10);
  Move(20, 10, MK_LBUTTON);
  Move(30, 15, MK_LBUTTON);
  Up(30, 15);
  ASSERT_EQ(FigureCount(), 1);
  EXPECT_EQ(VertexTexts(Figure(0)).size(), 3u);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  UseTool("TPolyBezier");
  Click(10, 50);
  EXPECT_EQ(doc->GetUndoCount(), 1);  // recorded at the first point
  RightClick(40, 50);                 // one point: cancelled
  EXPECT_EQ(FigureCount(), 1);
  EXPECT_EQ(doc->GetUndoCount(), 0);
  UseTool("TPolyBezier");
  Click(10, 50);
  Move(30, 60);
  Click(30, 60);
  RightClick(40, 50);
  EXPECT_EQ(FigureCount(), 2);
  EXPECT_EQ(VertexTexts(Figure(0)), (std::vector<std::string>{"10,50", "30,60"}));
  EXPECT_EQ(doc->GetUndoCount(), 1);
}

TEST_F(DrawTools, DimensionFinishesOnTheThirdPressWithTheLastPlacement) {
  UseTool("TArrowLine");
  Click(10, 10);
  Move(50, 10);
  Click(50, 10);
  Move(30, 40);
  Click(90, 90);  // no move before the third press: the placement of the last move stays
  auto* a = dynamic_cast<TArrowLine*>(Figure(0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->Calls, (std::vector<std::string>{"start 10,10", "end 50,10", "end 50,10", "aligned 10,10 50,10 30,40"}));
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_EQ(view->ToolClass, TDocItem::StaticClass());
  // With ortho the cursor's side of the measured box chooses the direction.
  Environment().Ortho = true;
  UseTool("TArrowLine");
  Click(10, 10);
  Click(50, 30);
  Move(70, 20);  // right of the box: vertical
  Move(30, 60);  // above it: horizontal
  Move(30, 20);  // inside: unchanged
  a = dynamic_cast<TArrowLine*>(Figure(0));
  ASSERT_EQ(a->Calls.size(), 5u);
  EXPECT_EQ(a->Calls[2], "ortho 0 10,10 50,30 70,20");
  EXPECT_EQ(a->Calls[3], "ortho 1 10,10 50,30 30,60");
  EXPECT_EQ(a->Calls[4], "ortho 1 10,10 50,30 30,20");
  RightClick(0, 0);
  EXPECT_EQ(FigureCount(), 1);
}

TEST_F(DrawTools, SelectToolClicksShiftCtrlAndDoubleClicks) {
  TmyRectangle* a = AddBox(20, 20, 10, 10);
  TmyRectangle* b = AddBox(80, 20, 10, 10);
  Click(20, 20);
  EXPECT_TRUE(view->IsSelected(a));
  Click(80, 20, MK_SHIFT);
  EXPECT_EQ(Selected(), 2);
  Click(80, 20, MK_SHIFT);  // a selected figure shift-clicked is deselected
  EXPECT_FALSE(view->IsSelected(b));
  // Ctrl adds copies offset by (+10, -10) and selects them.
  Click(20, 20, MK_CONTROL);
  ASSERT_EQ(FigureCount(), 3);
  auto* copy = dynamic_cast<TmyRectangle*>(view->GetSelection()->First());
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, a);
  EXPECT_EQ(copy->CX, 30);
  EXPECT_EQ(copy->CY, 10);
  // A click on the empty page clears the selection.
  Click(150, 90);
  EXPECT_EQ(Selected(), 0);
  // The property form opens on a double click in mode 1 only with return-to-select on.
  Environment().ReturnToSelect = false;
  view->SetMode(1);
  auto* line = new TMulLine(nullptr);
  line->Append({100, 60});
  line->Append({140, 60});
  doc->InsertItem(line, Point(0, 0), view.get());
  DoubleClick(120, 60);
  EXPECT_EQ(line->ShownProperties, 0);
  Environment().ReturnToSelect = true;
  DoubleClick(120, 60);
  EXPECT_EQ(line->ShownProperties, 1);
}

TEST_F(DrawTools, DraggingMovesTheSelectionAndLeavesNoGhost) {
  TmyRectangle* a = AddBox(20, 20, 10, 10);
  Down(20, 20);
  EXPECT_EQ(FigureCount(), 2);  // the ghost at the old place
  EXPECT_EQ(a->Pen.GetStyle(), psDot);
  Move(30, 25, MK_LBUTTON);
  Move(45, 30, MK_LBUTTON);
  Up(45, 30);
  EXPECT_EQ(FigureCount(), 1);
  EXPECT_EQ(a->Pen.GetStyle(), psSolid);
  EXPECT_EQ(a->CX, 45);
  EXPECT_EQ(a->CY, 30);
  view->Undo();
  EXPECT_EQ(a->CX, 20);
  // With ortho the drag keeps to the larger direction.
  Environment().Ortho = true;
  Down(20, 20);
  Move(30, 24, MK_LBUTTON);
  Up(30, 24);
  EXPECT_EQ(a->CX, 30);
  EXPECT_EQ(a->CY, 20);
}

TEST_F(DrawTools, RubberRectangleIsDrawnByXorOnTheWindowAndSelects) {
  TmyRectangle* a = AddBox(20, 20, 10, 10);
  AddBox(120, 60, 10, 10);
  Paint();
  view->SetWindowImage(&image);
  const TPoint edge = Dev(10, 40);
  EXPECT_EQ(Pixel(edge), clWhite);
  Down(5, 40);
  Move(40, 5, MK_LBUTTON);
  EXPECT_EQ(Pixel(Dev(5, 30)), clRed);  // the rectangle's left edge, in the band colour
  Move(60, 2, MK_LBUTTON);
  EXPECT_EQ(Pixel(Dev(40, 20)), clWhite);  // the old band is erased
  Up(60, 2);
  EXPECT_EQ(Pixel(Dev(5, 30)), clWhite);  // and the last one too
  EXPECT_TRUE(view->IsSelected(a));
  EXPECT_EQ(Selected(), 1);
  view->SetWindowImage(nullptr);
}

TEST_F(DrawTools, CopyWithABasePointPlacesASetPerClick) {
  TmyRectangle* floating = AddBox(20, 20, 10, 10);
  view->Select(floating, false);
  view->SetMode(9);
  view->Select(floating, false);
  Click(20, 20);  // the base point
  Move(50, 20);
  Click(50, 20);
  Move(80, 30);
  Click(80, 30);
  EXPECT_EQ(FigureCount(), 3);
  EXPECT_TRUE(view->IsSelected(floating));
  EXPECT_EQ(floating->CX, 80);
  EXPECT_EQ(doc->GetUndoCount(), 2);
  RightClick(0, 0);  // ends the mode: the floating copy goes
  EXPECT_EQ(FigureCount(), 2);
  EXPECT_EQ(Selected(), 0);
  EXPECT_EQ(view->Mode, 1);
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(Figure(0))->CX, 80);
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(Figure(1))->CX, 50);
}

TEST_F(DrawTools, MirrorToolPlacesMirroredCopies) {
  auto* source = new TMulLine(nullptr);
  source->Append({80, 50});
  source->Append({90, 60});
  doc->InsertItem(source, Point(0, 0), view.get());
  view->SetPendingBlock(new TTxBlock(nullptr));
  view->PendingBlock->AddFigure(static_cast<TCustomFigure*>(source->Clone()));
  view->MirrorSources.Add(source);
  view->SetTool(nullptr);
  ASSERT_NE(dynamic_cast<TMirrorTool*>(view->Tool), nullptr);
  Down(100, 0);
  Up(100, 0);
  EXPECT_EQ(view->PendingBlock, nullptr);
  EXPECT_EQ(FigureCount(), 2);
  Move(100, 80);  // a vertical axis through x = 100
  Down(100, 80);
  Up(100, 80);
  ASSERT_EQ(FigureCount(), 2);
  EXPECT_EQ(VertexTexts(Figure(0)), (std::vector<std::string>{"120,50", "110,60"}));
  EXPECT_EQ(VertexTexts(source), (std::vector<std::string>{"80,50", "90,60"}));
  EXPECT_TRUE(view->IsSelected(Figure(0)));
  EXPECT_EQ(doc->GetUndoCount(), 1);
  EXPECT_EQ(view->ToolClass, TDocItem::StaticClass());
  // A right click while choosing the axis takes the copies away.
  view->SetPendingBlock(new TTxBlock(nullptr));
  view->PendingBlock->AddFigure(static_cast<TCustomFigure*>(source->Clone()));
  view->SetTool(nullptr);
  Click(100, 0);
  EXPECT_EQ(FigureCount(), 3);
  RightClick(100, 50);
  EXPECT_EQ(FigureCount(), 2);
}

TEST_F(DrawTools, VertexModesEditTheFigureUnderTheCursor) {
  auto* line = new TMulLine(nullptr);
  line->Append({20, 20});
  line->Append({80, 20});
  doc->InsertItem(line, Point(0, 0), view.get());
  view->SetMode(7);
  Click(50, 20);
  EXPECT_TRUE(view->IsSelected(line));
  view->SetMode(8);
  Click(60, 20);
  const TPoint a = Dev(50, 20), b = Dev(60, 20);
  EXPECT_EQ(line->VertexEdits, (std::vector<std::string>{"+" + std::to_string(a.X) + "," + std::to_string(a.Y),
                                                         "-" + std::to_string(b.X) + "," + std::to_string(b.Y)}));
  RightClick(0, 0);  // back to select and move
  EXPECT_EQ(view->Mode, 1);
}

TEST_F(DrawTools, ToolsLeftWhileDrawingTakeTheirFigureAway) {
  UseTool("TmyPolygon");
  Click(10, 10);
  Move(50, 10);
  UseTool("TMulLine");  // the polygon tool is cancelled
  EXPECT_EQ(FigureCount(), 0);
  EXPECT_FALSE(view->DrawingInProgress);
  Click(10, 10);
  view.reset();  // a view and document going away while a line is drawn
  doc.reset();
}

}  // namespace
}  // namespace kx::test
