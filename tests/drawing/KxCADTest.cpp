// The embedded drawing editor: a new drawing, the escaped stream and its reading back, tools and
// modes, object snap, the crosshair, zoom to a rectangle, rendering into bitmaps, and the commands
// on the selection with their dialogs answered by scripts (the figure kinds' dialogs through
// scripted services), checked by the figures on the page, undo and pixels.
#include <cmath>
#include <cstdio>
#include <map>

#include "ViewFixture.h"
#include "drawing/Block.h"
#include "drawing/FigurePoint.h"
#include "drawing/dialogs/DrawDialogs.h"
#include "drawing/FigureDialogHooks.h"
#include "drawing/dialogs/PropertyForms.h"
#include "drawing/view/KxCAD.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/FileUtils.h"
#include "support/TempDir.h"

namespace kx::test {
namespace {

// Gives each test a fresh editor with an empty 200 x 200 drawing and runs its commands as a user
// would. Dialogs do not wait for input: scripts queued in the recording services, or functions put
// into the global dialog hooks, fill in the answers. A script has to be in place before the
// command that opens its dialog. Results are read from the figures on the page, the selection,
// undo and pixels, and the global settings and hooks are put back afterwards.
class KxCADTest : public ::testing::Test {
 protected:
  KxCADTest() {
    // Registration comes first, because the editor is created through its registered class name
    // below.
    RegisterToolTestFigures();
    RegisterDrawingEditorClasses();
    services = &InstallRecordingServices();
    // Settings and hooks are global, so both are saved before anything here changes them.
    saved.CopyStored(Environment());
    savedKinds = FigureDialogHooks();
    std::unique_ptr<TPersistent> made(GetClass("TkxCAD")->Create(nullptr));
    // The registry hands out the base type. Ownership passes from made to cad.
    cad.reset(dynamic_cast<TkxCAD*>(made.release()));
    // Fixed settings keep the tests independent of defaults: no question before deleting, ten undo
    // steps, no snapping of directions and no crosshair.
    Environment().ConfirmDelete = false;
    Environment().UndoLevels = 10;
    Environment().ReturnToSelect = true;
    Environment().Ortho = false;
    Environment().Crosshair = 0;
    // The size has to be set before the new drawing, whose page takes it over.
    cad->SetBounds(0, 0, 200, 200);
    cad->NewDrawing();
  }
  ~KxCADTest() override {
    // The editor goes first, while the hooks and settings it worked with are still in place.
    cad.reset();
    FigureDialogHooks() = savedKinds;
    Environment().CopyStored(saved);
  }
  TFiguresDoc* Doc() { return cad->GetFiguresDoc(); }
  TmyRectangle* AddBox(double cx, double cy, double w, double h, TColor colour = clRed) {
    return AddTestBox(Doc(), cad.get(), cx, cy, w, h, colour);
  }
  Integer FigureCount() { return Doc()->Page->CurrentList->GetCount(); }
  // Null when the item is not a figure. A new figure goes in at index 0, so the highest index is
  // the oldest.
  TCustomFigure* Figure(Integer i) { return dynamic_cast<TCustomFigure*>(Doc()->Page->CurrentList->GetItem(i)); }
  TmyRectangle* Box(Integer i) { return dynamic_cast<TmyRectangle*>(Figure(i)); }
  void SelectAllFigures() {
    // Selecting null without adding empties the selection; the loop then adds the figures one by
    // one, oldest first.
    cad->Select(nullptr, false);
    for (Integer i = FigureCount() - 1; i >= 0; --i) cad->Select(Figure(i), true);
  }

  TRecordingServices* services = nullptr;
  TEnvironment saved{nullptr};
  TFigureDialogHooks savedKinds;
  std::unique_ptr<TkxCAD> cad;
};

TEST_F(KxCADTest, NewDrawingTakesTheControlSizeAndTheStreamComesBack) {
  TTxFigureSet* page = Doc()->Page;
  EXPECT_EQ(page->GetWidth(), 200);
  EXPECT_EQ(page->GetHeight(), 200);
  EXPECT_EQ(Doc()->DisplayScale, 1.0);
  EXPECT_EQ(page->ScaleDenominator, 100);
  EXPECT_TRUE(page->Landscape);
  EXPECT_EQ(page->PaperType, 5);
  EXPECT_EQ(cad->ToolClass, TDocItem::StaticClass());
  EXPECT_EQ(cad->CrosshairPos, Point(-100, -100));
  EXPECT_TRUE(cad->Active);

  AddBox(50, 60, 20, 10);
  AddBox(120, 30, 8, 8, clBlue);
  TMemoryStream stream;
  cad->SaveToStream(stream);
  // The stream is left at its end, so a reader has to go back or use a copy, as this test does.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  const std::string text = stream.Bytes();
  // The escaped form must fit into one line of text, so it holds no zero byte and no line break.
  for (char bad : {'\0', '\n', '\r'}) EXPECT_EQ(text.find(bad), std::string::npos) << int(bad);

  TkxCAD other(nullptr);
  other.SetBounds(0, 0, 200, 200);
  TMemoryStream copy(text);
  LoadDrawingFromStream(&other, copy);
  ASSERT_NE(other.GetFiguresDoc(), nullptr);
  EXPECT_EQ(other.GetFiguresDoc()->Page->CurrentList->GetCount(), 2);
  // Index 1 is the box added first, which shows that the order survived.
  auto* box = dynamic_cast<TmyRectangle*>(other.GetFiguresDoc()->Page->CurrentList->GetItem(1));
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->CX, 50);
  // Loading is not an edit, so the drawing must not ask to be saved right afterwards.
  EXPECT_FALSE(other.GetFiguresDoc()->Modified);
  EXPECT_EQ(other.ToolClass, TDocItem::StaticClass());

  // Half a stream has to end in an exception, not in a drawing with some of its figures.
  TMemoryStream damaged(text.substr(0, text.size() / 2));
  EXPECT_THROW(LoadDrawingFromStream(&other, damaged), Exception);
}

TEST_F(KxCADTest, ToolsModesAndTheAddVertexMode) {
  cad->SelectFigureTool(11);  // rectangle
  EXPECT_EQ(cad->ToolClass, FindClass("TmyRectangle"));
  EXPECT_EQ(cad->Mode, 2);
  // Both failures, an unknown number and a kind without a registered class, leave the earlier tool
  // and mode in place.
  cad->SelectFigureTool(27);  // no such kind: the tool stays
  EXPECT_EQ(cad->ToolClass, FindClass("TmyRectangle"));
  cad->SelectFigureTool(16);  // the circle is not registered here: no tool of its own
  EXPECT_EQ(cad->ToolClass, FindClass("TmyRectangle"));
  EXPECT_EQ(cad->Mode, 2);
  cad->SetSelectMode(3);
  EXPECT_EQ(cad->Mode, 3);
  cad->SetSelectMode(5);
  // A value that SetSelectMode does not take leaves mode 3 as it was.
  EXPECT_EQ(cad->Mode, 3);

  // Adding vertices replaces the user's snap kinds for as long as it lasts. A value different from
  // 0x20 shows that they come back.
  Environment().SnapKinds = 0x0E;
  cad->SetAddPointMode(true);
  EXPECT_EQ(cad->Mode, 7);
  EXPECT_TRUE(cad->AddPointActive);
  EXPECT_EQ(Environment().SnapKinds, 0x20);
  cad->SetAddPointMode(false);
  EXPECT_EQ(Environment().SnapKinds, 0x0E);
  // Leaving ends in mode 1, not in the mode 3 that was set before.
  EXPECT_EQ(cad->Mode, 1);
  EXPECT_FALSE(cad->AddPointActive);
}

TEST_F(KxCADTest, ObjectSnapFindsThePointOnlyWithItsKind) {
  auto* point = new TFigPoint(nullptr);
  point->X = 60;
  point->Y = 80;
  Doc()->InsertItem(point, Point(0, 0), cad.get());
  TPoint near = Point(62, 81);
  // The point is two units right and one up on the page. TrackSnap takes device coordinates, hence
  // the conversion.
  cad->LPtoDPPoint(near);
  Environment().SnapKinds = 0;
  cad->TrackSnap(near);
  EXPECT_EQ(cad->SnapKind, 0);
  Environment().SnapKinds = 2;
  cad->TrackSnap(near);
  EXPECT_EQ(cad->SnapKind, 1);
  // The snap gives the figure's own coordinates, not those of the cursor.
  EXPECT_EQ(cad->SnapPoint.X, 60);
  EXPECT_EQ(cad->SnapPoint.Y, 80);
}

TEST_F(KxCADTest, CrosshairFollowsTheCursorInsideThePage) {
  cad->DrawCrosshair(Point(50, 50));
  // This position far outside the page stands for no crosshair.
  EXPECT_EQ(cad->CrosshairPos, Point(-100, -100));  // the setting is off
  Environment().Crosshair = 2;
  cad->DrawCrosshair(Point(50, 50));
  EXPECT_EQ(cad->CrosshairPos, Point(50, 50));
  EXPECT_TRUE(cad->CrosshairShown);
  cad->DrawCrosshair(Point(500, 50));  // outside: erased, none drawn
  EXPECT_EQ(cad->CrosshairPos, Point(-100, -100));
  EXPECT_FALSE(cad->CrosshairShown);
}

TEST_F(KxCADTest, ZoomToRectangleKeepsThePageWithinItsLimits) {
  const double before = Doc()->Page->GetScale();
  // One unit filling 200 pixels is a factor of 200, which would make the page 40000 pixels wide.
  // The command then changes nothing at all.
  cad->ZoomToRect(Rect(10, 10, 11, 11));  // 200 times: the page would exceed 9999 pixels
  EXPECT_EQ(Doc()->Page->GetScale(), before);
  // An empty width would mean a division by zero.
  cad->ZoomToRect(Rect(0, 0, 0, 50));  // no width
  EXPECT_EQ(Doc()->Page->GetScale(), before);
  cad->ZoomToRect(Rect(0, 0, 100, 100));  // twice, less a tenth
  // 200 / 100 = 2, and the command takes off 0.1.
  EXPECT_NEAR(Doc()->Page->GetScale(), 1.9, 1e-9);
  cad->ZoomToRect(Rect(0, 0, 1000, 1000));  // the page would shrink below 101 pixels
  EXPECT_NEAR(Doc()->Page->GetScale(), 1.9, 1e-9);
}

TEST_F(KxCADTest, RenderingGivesTheUprightPageWithoutGrid) {
  Doc()->Page->PageColor = clYellow;
  Doc()->Page->GridVisible = true;
  // Y points up on the page and down in the bitmap: a centre at 170 appears in row 200 - 170 = 30.
  AddBox(30, 170, 20, 20, clBlue);  // near the top left corner (y up)
  TBitmap bitmap;
  cad->DrawToBitmap(bitmap);
  ASSERT_EQ(bitmap.GetWidth(), 200);
  ASSERT_EQ(bitmap.GetHeight(), 200);
  // The mask drops the top byte, so that the three colour bytes alone are compared.
  auto rgb = [&](Integer x, Integer y) { return bitmap.ScanLine(y)[x] & 0xFFFFFFu; };
  EXPECT_EQ(rgb(30, 30), 0x0000FFu);    // the box, 30 pixels below the top edge
  EXPECT_EQ(rgb(30, 170), 0xFFFF00u);   // page colour below
  EXPECT_EQ(rgb(150, 100), 0xFFFF00u);  // no grid line drawn anywhere on the row
  // The flag is raised for the drawing alone; left set, it would affect the normal painting that
  // follows.
  EXPECT_FALSE(cad->Rendering);

  TempDir folder;
  cad->SaveAsBitmap(folder / "plan.bmp");
  cad->SaveAsBitmap(folder / "plan.png");
  EXPECT_TRUE(FileExists(folder / "plan.bmp"));
  // The extension is added to any name that does not already end in .bmp, so the second file keeps
  // its .png in the middle.
  EXPECT_TRUE(FileExists(folder / "plan.png.BMP"));
  EXPECT_FALSE(FileExists(folder / "plan.png"));
  TBitmap read;
  read.LoadFromFile(folder / "plan.bmp");
  EXPECT_EQ(read.ScanLine(30)[30] & 0xFFFFFFu, 0x0000FFu);
}

TEST_F(KxCADTest, GroupingMakesOneBlockAndUndoBringsTheFiguresBack) {
  AddBox(40, 40, 20, 20);
  AddBox(100, 60, 10, 10, clBlue);
  SelectAllFigures();
  // Without a function in the hook there is nobody to ask, and the command ends without a change.
  cad->GroupFigures();  // no make-block dialog: nothing
  EXPECT_EQ(FigureCount(), 2);
  FigureDialogHooks().MakeBlock = [&](TMakeBlockChoice& c) {
    c.ScaleText = "abc";
    return true;
  };
  cad->GroupFigures();  // a scale that is not a number ends the command
  EXPECT_EQ(FigureCount(), 2);
  // This also checks the proposed scale: if it were not "1", the answer would be no and the
  // figures would stay apart.
  FigureDialogHooks().MakeBlock = [&](TMakeBlockChoice& c) { return c.ScaleText == "1"; };
  cad->GroupFigures();
  ASSERT_EQ(FigureCount(), 1);
  auto* block = dynamic_cast<TTxBlock*>(Figure(0));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->CurrentList->GetCount(), 2);
  EXPECT_TRUE(cad->IsSelected(block));
  // The frame is the union of the figures' boxes.
  EXPECT_EQ(block->Origin.X, 30);
  EXPECT_EQ(block->Origin.Y, 30);
  // The boxes reach from 30 to 50 and from 95 to 105 in X, and from 30 to 50 and from 55 to 65 in
  // Y. Together that is 75 by 35 from the corner (30, 30).
  EXPECT_EQ(block->Width, 75);
  EXPECT_EQ(block->Height, 35);
  cad->Undo();
  EXPECT_EQ(FigureCount(), 2);
  cad->Redo();
  EXPECT_EQ(FigureCount(), 1);
  // Selects again instead of using block, because undo and redo may have put another object in its
  // place.
  cad->SelectAll();
  cad->UngroupFigures();
  EXPECT_EQ(FigureCount(), 2);

  SelectAllFigures();
  FigureDialogHooks().MakeBlock = [](TMakeBlockChoice& c) {
    c.KeepSources = true;
    return true;
  };
  cad->GroupFigures();
  // With the sources kept, the block comes on top of them: 2 + 1.
  EXPECT_EQ(FigureCount(), 3);
}

TEST_F(KxCADTest, CombiningNeedsClosedFigures) {
  // Counts the calls, to show that an open figure stops the command before a combined figure is
  // even asked for.
  Integer made = 0;
  FigureDialogHooks().NewComboFigure = [&](Byte mode) -> TCustomFigureSet* {
    ++made;
    EXPECT_EQ(mode, 2);
    return new TTxBlock(nullptr);
  };
  AddBox(40, 40, 20, 20);
  auto* line = new TMulLine(nullptr);
  Doc()->InsertItem(line, Point(0, 0), cad.get());
  SelectAllFigures();
  cad->CombineFigures(2);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(FigureCount(), 2);
  // The selection is emptied before the line is deleted, so that it does not keep a pointer to it.
  // DeleteFigure only takes the line off the page, and the test frees it.
  cad->Select(nullptr, false);
  Doc()->DeleteFigure(line);
  delete line;
  AddBox(70, 40, 20, 20, clBlue);
  SelectAllFigures();
  cad->CombineFigures(2);
  EXPECT_EQ(made, 1);
  ASSERT_EQ(FigureCount(), 1);
  EXPECT_EQ(dynamic_cast<TCustomFigureSet*>(Figure(0))->CurrentList->GetCount(), 2);
  cad->Undo();
  EXPECT_EQ(FigureCount(), 2);
}

TEST_F(KxCADTest, ArraysMakeTheirCopies) {
  AddBox(40, 40, 10, 10);
  SelectAllFigures();
  FigureDialogHooks().ArrayFigures = [](TArrayChoice& c) {
    c.Kind = 0;
    // Two rows of three include the source, so five copies are added. They sit at 40 + 20 * column
    // and 40 + 30 * row, for example (80, 70).
    c.Rows = "2", c.Cols = "3", c.RowDistance = "30", c.ColDistance = "20";
    return true;
  };
  cad->ArrayObjects();
  ASSERT_EQ(FigureCount(), 6);
  // The copies are selected and the source is not.
  EXPECT_EQ(cad->GetSelection()->GetCount(), 5);
  std::vector<std::pair<double, double>> centres;
  for (Integer i = 0; i < FigureCount(); ++i) centres.emplace_back(Box(i)->CX, Box(i)->CY);
  // Exact comparison works because all these coordinates are small whole numbers.
  for (std::pair<double, double> want : {std::make_pair(60.0, 40.0), std::make_pair(80.0, 70.0)})
    EXPECT_NE(std::find(centres.begin(), centres.end(), want), centres.end()) << want.first << "," << want.second;
  cad->Undo();
  EXPECT_EQ(FigureCount(), 1);

  struct Case {
    const char* angle;
    double expectedDegrees[3];
  };
  // A full circle is divided by the count, 360 / 4 = 90, because a copy at 360 would cover the
  // source. A smaller angle includes its end and is divided by the gaps, 90 / 3 = 30.
  for (const Case& c : {Case{"360", {90, 180, 270}}, Case{"90", {30, 60, 90}}}) {
    SelectAllFigures();
    FigureDialogHooks().ArrayFigures = [&](TArrayChoice& a) {
      a.Kind = 1;
      a.Count = 4;
      a.CentreX = "100", a.CentreY = "40", a.AngleText = c.angle;
      return true;
    };
    cad->ArrayObjects();
    ASSERT_EQ(FigureCount(), 4) << c.angle;
    for (Integer k = 0; k < 3; ++k) {
      const double a = c.expectedDegrees[k] * kPi / 180;
      // The source lies 60 to the left of the centre (100, 40), so the offset (-60, 0) is turned.
      // At 90 degrees the copy lands at (100, -20).
      const double x = 100 + std::cos(a) * -60, y = 40 + std::sin(a) * -60;
      bool found = false;
      // Searches the whole page, because the order in which the copies are inserted is of no
      // interest.
      for (Integer i = 0; i < FigureCount(); ++i)
        found = found || (std::abs(Box(i)->CX - x) < 1e-6 && std::abs(Box(i)->CY - y) < 1e-6);
      EXPECT_TRUE(found) << c.angle << " copy " << k;
    }
    cad->Undo();
    ASSERT_EQ(FigureCount(), 1);
  }
}

// A box that counts the ends of its editing (its copies are plain boxes).
class TEditedBox : public TmyRectangle {
 public:
  using TmyRectangle::TmyRectangle;
  // Counts calls to EndEdit, which shows whether a figure was properly deselected.
  Integer Ended = 0;
  void EndEdit(TDocView*) override { ++Ended; }
};

TEST_F(KxCADTest, MoveCopyAndMoveThroughTheirDialog) {
  auto* box = new TEditedBox(nullptr);
  box->CX = box->CY = 40;
  Doc()->InsertItem(box, Point(0, 0), cad.get());
  cad->Select(box, false);
  // The script runs when the command shows its form, and its return value is the result of the
  // dialog. The cast throws if another form appears.
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TMoveCopyFigures&>(f);
    EXPECT_EQ(d.GetCaption(), "平移拷贝");
    // Choice 1 reads the fields as distance and angle: 10 at 90 degrees is an offset of (0, 10),
    // so the copy lands at (40, 50).
    d.RadioGroup1->SetItemIndex(1);
    d.Edit1->SetText("10");
    d.edit2->SetText("90");
    return Integer(mrOk);
  });
  cad->MoveCopy();
  ASSERT_EQ(FigureCount(), 2);
  EXPECT_EQ(box->CX, 40);
  EXPECT_FALSE(cad->IsSelected(box));
  EXPECT_EQ(box->Ended, 1);  // deselected, not only dropped from the list
  auto* copy = dynamic_cast<TmyRectangle*>(cad->GetSelection()->First());
  ASSERT_NE(copy, nullptr);
  EXPECT_NEAR(copy->CX, 40, 1e-9);
  EXPECT_NEAR(copy->CY, 50, 1e-9);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TMoveCopyFigures&>(f);
    EXPECT_EQ(d.GetCaption(), "平移");
    // The choice is left alone here, and the fields are plain offsets: (40, 50) becomes (35, 53).
    d.Edit1->SetText("-5");
    d.edit2->SetText("3");
    return Integer(mrOk);
  });
  cad->MoveObject();
  EXPECT_NEAR(copy->CX, 35, 1e-9);
  EXPECT_NEAR(copy->CY, 53, 1e-9);
  cad->Undo();  // the move
  // The figure is looked up on the page again instead of through copy, as undo may have put
  // another object there.
  EXPECT_NEAR(dynamic_cast<TmyRectangle*>(Figure(0))->CX, 40, 1e-9);
  cad->Undo();  // the copy
  EXPECT_EQ(FigureCount(), 1);
}

TEST_F(KxCADTest, LineWidthStyleScaleAndAlignOnTheSelection) {
  TmyRectangle* a = AddBox(40, 40, 10, 10);
  TmyRectangle* b = AddBox(100, 80, 20, 6);
  SelectAllFigures();
  // The answer function receives the proposed text, here the present width, and replaces it.
  services->Dialogs.InputAnswers.push_back([](std::string& v) {
    EXPECT_EQ(v, "1");
    v = "3";
    return true;
  });
  cad->SetPenWidth();
  EXPECT_EQ(a->Pen.GetWidth(), 3);
  EXPECT_EQ(b->Pen.GetWidth(), 3);
  services->Dialogs.InputAnswers.push_back([](std::string& v) {
    v = "x";
    return true;
  });
  cad->SetPenWidth();  // not a number: nothing
  EXPECT_EQ(a->Pen.GetWidth(), 3);
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    dynamic_cast<TPenStyleDialog&>(f).PenStyleView1->SetPenStyle(psDot);
    return Integer(mrOk);
  });
  cad->SetPenStyle();
  EXPECT_EQ(b->Pen.GetStyle(), psDot);
  // One step takes the style back on both figures' page, and the selection is made anew before the
  // next command.
  cad->Undo();
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(Figure(0))->Pen.GetStyle(), psSolid);

  SelectAllFigures();
  auto* first = dynamic_cast<TmyRectangle*>(cad->GetSelection()->GetItem(0));
  auto* second = dynamic_cast<TmyRectangle*>(cad->GetSelection()->GetItem(1));
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TItemAlign&>(f);
    // Choice 2 in both groups lines up the centres. The boxes differ in size, so aligned edges
    // would not pass for aligned centres.
    d.RadioGroup1->SetItemIndex(2);
    d.RadioGroup2->SetItemIndex(2);
    return Integer(mrOk);
  });
  cad->AlignFigures();
  EXPECT_EQ(second->CX, first->CX);
  EXPECT_EQ(second->CY, first->CY);

  services->Dialogs.InputAnswers.push_back([](std::string& v) {
    v = "2";
    return true;
  });
  cad->ZoomObject();
  // The typed factor of 2 applies to figures that still have scale 1.
  EXPECT_EQ(first->GetScale(), 2);
}

TEST_F(KxCADTest, KeysReachTheViewThroughTheKeyEdit) {
  TmyRectangle* box = AddBox(40, 40, 10, 10);
  cad->Select(box, false);
  Environment().ArrowStepX = 5;
  // The keys go to the edit control, not to the editor, and still have to move the figure by the
  // step of 5.
  PressKey(*cad->KeyEdit, VK_RIGHT);
  EXPECT_EQ(box->CX, 45);
  const bool ortho = Environment().Ortho;
  PressKey(*cad->KeyEdit, VK_F8);
  // F8 toggles, so the test compares with the value before and not with a fixed one.
  EXPECT_NE(Environment().Ortho, ortho);
}

TEST_F(KxCADTest, StackingAndMirrorPreparation) {
  TmyRectangle* back = AddBox(40, 40, 10, 10);
  TmyRectangle* front = AddBox(60, 40, 10, 10);
  cad->Select(back, false);
  cad->BringToFront();
  // Index 0 is the top of the stack: the box inserted last starts there and the older one now
  // takes its place.
  EXPECT_EQ(Figure(0), back);
  cad->Select(back, false);
  cad->SendToBack();
  EXPECT_EQ(Figure(0), front);
  cad->Select(back, false);
  cad->Select(front, true);
  // This command only prepares. Both figures go into a pending block, the originals are
  // remembered, and the selection is emptied; the mirroring itself has not taken place.
  cad->MirrorObject();
  ASSERT_NE(cad->PendingBlock, nullptr);
  EXPECT_EQ(cad->PendingBlock->CurrentList->GetCount(), 2);
  EXPECT_EQ(cad->MirrorSources.GetCount(), 2);
  EXPECT_EQ(cad->GetSelection()->GetCount(), 0);
  EXPECT_EQ(cad->ToolClass, nullptr);
}

TEST_F(KxCADTest, PropertiesOfOneBlockOrSeveralFigures) {
  AddBox(40, 40, 20, 20);
  AddBox(80, 40, 20, 20);
  SelectAllFigures();
  TDocView* asked = nullptr;
  // The hook just notes the view it was given, which shows that several selected figures lead to
  // this form.
  FigureDialogHooks().EditMultiFigureProperties = [&](TDocView* v) { asked = v; };
  cad->EditProperties();  // several figures: the multi-figure form of the figure kinds
  EXPECT_EQ(asked, cad.get());

  // Accepting the defaults makes one block of the two boxes, so the next call opens the block's
  // own form.
  FigureDialogHooks().MakeBlock = [](TMakeBlockChoice&) { return true; };
  SelectAllFigures();
  cad->GroupFigures();
  services->Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TP_Item&>(f);
    EXPECT_EQ(d.GetCaption(), "定义图块属性");
    d.E_LineWidth->SetText("2");
    return Integer(mrOk);
  });
  cad->EditProperties();
  EXPECT_EQ(Figure(0)->Pen.GetWidth(), 2);
}

TEST_F(KxCADTest, CopyWithBasePointFillAndFontThroughTheKindsDialogs) {
  TmyRectangle* box = AddBox(40, 40, 10, 10);
  TmyRectangle* other = AddBox(80, 40, 10, 10, clBlue);
  cad->Select(box, false);
  cad->CopyObject();
  // The copy exists at once and takes over the selection, while the mode waits for the base point.
  EXPECT_EQ(FigureCount(), 3);
  EXPECT_FALSE(cad->IsSelected(box));
  EXPECT_EQ(cad->GetSelection()->GetCount(), 1);
  EXPECT_EQ(cad->Mode, 9);
  EXPECT_EQ(cad->GetHint(), "先选择基点,之后左键复制对象,右键结束");

  // The order matters: the fill dialog starts from the figure selected first, so its colour must
  // be red and not the other box's blue.
  cad->Select(box, false);
  cad->Select(other, true);
  FigureDialogHooks().RunFillDialog = [](TFillChoice& c) {
    EXPECT_EQ(c.Color, clRed);  // from the first selected figure
    EXPECT_FALSE(c.HideLibrary);
    EXPECT_EQ(c.Block, nullptr);
    c.Style = bsCross;
    c.Color = clGreen;
    return true;
  };
  cad->SetBrushStyle();
  EXPECT_EQ(other->Brush.GetStyle(), bsCross);
  EXPECT_EQ(box->Brush.GetColor(), clGreen);

  // Stands in for the figures' texts. Just one box has an entry, so the other counts as a figure
  // without text.
  std::map<TCustomFigure*, TMyFont> fonts;
  fonts[other].Height = 8;
  FigureDialogHooks().TextFont = [&](TCustomFigure* f) { return fonts.count(f) ? &fonts[f] : nullptr; };
  // Halving the height shows that the new font went through this function: 20 has to arrive as 10.
  FigureDialogHooks().SetTextFont = [&](TCustomFigure* f, const TMyFont& font) { fonts[f].Height = font.Height / 2; };
  FigureDialogHooks().RunFontDialog = [](TMyFont& font) {
    EXPECT_EQ(font.Height, 8);  // the first selected figure with a text
    font.Height = 20;
    return true;
  };
  cad->SetFont();
  EXPECT_EQ(fonts[other].Height, 10);
  // Indexing the map would have made an entry, so a count of 0 shows that the box without text was
  // left alone.
  EXPECT_EQ(fonts.count(box), 0u);
}

TEST_F(KxCADTest, InsertPictureFillsThePendingPicture) {
  TempDir folder;
  TBitmap source(7, 5);
  source.SaveToFile(folder / "p.bmp");
  cad->InsertPicture(folder / "p.bmp");
  ASSERT_NE(PendingPicture(), nullptr);
  EXPECT_EQ(PendingPicture()->GetWidth(), 7);
  EXPECT_EQ(cad->Mode, 2);
  WriteAll(folder / "bad.bmp", "not a picture");
  // The file is no picture, so loading throws before the pending picture is replaced.
  EXPECT_THROW(cad->InsertPicture(folder / "bad.bmp"), Exception);
  EXPECT_EQ(PendingPicture()->GetWidth(), 7);  // the earlier picture stays
  // The pending picture lives outside the editor, so it is dropped here and later tests start
  // without one.
  PendingPicture().reset();
}

TEST_F(KxCADTest, RotatedCircularArrayTurnsItsCopies) {
  AddBox(40, 40, 10, 10);
  SelectAllFigures();
  FigureDialogHooks().ArrayFigures = [](TArrayChoice& a) {
    a.Kind = 1;
    a.Count = 2;
    // Two figures have one gap between them, so the single copy turns by the whole -180 degrees.
    a.CentreX = "100", a.CentreY = "40", a.AngleText = "-180";
    a.Rotate = true;
    return true;
  };
  cad->ArrayObjects();
  ASSERT_EQ(FigureCount(), 2);
  EXPECT_EQ(cad->GetSelection()->GetCount(), 1);
  auto* copy = dynamic_cast<TmyRectangle*>(cad->GetSelection()->First());
  ASSERT_NE(copy, nullptr);
  TRect b;
  copy->GetBounds(b);
  // The sides are put in order before the middle is taken. The bounds are whole numbers, hence the
  // tolerance of 1.
  NormalizeRect(b, 0);
  // Half a turn about (100, 40): the box lands about (160, 40).
  EXPECT_NEAR((b.Left + b.Right) / 2.0, 160, 1);
  EXPECT_NEAR((b.Top + b.Bottom) / 2.0, 40, 1);
}

TEST_F(KxCADTest, ThePointFormIsTheFigureKinds) {
  auto* point = new TFigPoint(nullptr);
  Doc()->InsertItem(point, Point(0, 0), cad.get());
  cad->Select(point, false);
  const auto noForm = PointPropertiesForm;
  // An empty function is a valid state, and the command has to check for it before calling.
  PointPropertiesForm = nullptr;
  cad->EditProperties();  // no form registered: nothing happens
  PointPropertiesForm = noForm;
  TFigPoint* shown = nullptr;
  const auto savedForm = PointPropertiesForm;
  // The function refers to local variables, so it must be taken out again before the test ends.
  PointPropertiesForm = [&](TFigPoint* p, TDocView* v) {
    shown = p;
    EXPECT_EQ(v, cad.get());
  };
  cad->EditProperties();
  PointPropertiesForm = savedForm;
  EXPECT_EQ(shown, point);
}

TEST_F(KxCADTest, TheDocumentReachesItThroughTheEmbeddedDrawingInterface) {
  std::unique_ptr<TPersistent> made(GetClass("TkxCAD")->Create(nullptr));
  // From here on the object is used through the interface alone, as a caller would that does not
  // know the editor's class.
  auto* drawing = dynamic_cast<TEmbeddedDrawingControl*>(made.get());
  ASSERT_NE(drawing, nullptr);
  // The same object seen as a control, which is needed to give it a size before the drawing
  // starts.
  auto* control = dynamic_cast<TControl*>(made.get());
  control->SetBounds(0, 0, 120, 80);
  drawing->StartNewDrawing();
  EXPECT_TRUE(drawing->DrawingHasDocument());
  EXPECT_TRUE(drawing->RunDrawingCommand("SelectFigureTool", 11));
  EXPECT_EQ(drawing->DrawingMode(), 2);
  EXPECT_TRUE(drawing->RunDrawingCommand("SetSelectMode", 1));
  EXPECT_EQ(drawing->DrawingMode(), 1);
  // An unknown name is reported by false and not by an exception.
  EXPECT_FALSE(drawing->RunDrawingCommand("NoSuchCommand"));
  // The box goes into the fixture's editor, not into this one. Its saved stream carries it over,
  // and selecting all in the second editor then finds exactly one figure.
  AddBox(50, 60, 20, 10);
  TMemoryStream stream;
  cad->SaveDrawingToStream(stream);
  drawing->LoadDrawingFromEscapedStream(stream);
  EXPECT_TRUE(drawing->RunDrawingCommand("SelectAll"));
  EXPECT_EQ(drawing->DrawingSelectionCount(), 1);
  drawing->SetDrawingOnScreen(0);
  EXPECT_EQ(dynamic_cast<TkxCAD*>(control)->OnScreen, 0);
}

}  // namespace
}  // namespace kx::test
