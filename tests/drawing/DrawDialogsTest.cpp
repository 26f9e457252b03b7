// The drawing dialogs: align offsets, the move dialog's coordinate kinds and moves, the size
// dialog's input check, and the line-style dialog run modally.
#include "ViewFixture.h"
#include "drawing/dialogs/DrawDialogs.h"

namespace kx::test {
namespace {

TEST(DrawDialogs, AlignOffsets) {
  const TRect ref = Rect(0, 0, 10, 10), fig = Rect(20, 30, 25, 33);
  struct Case {
    Integer horz, vert;
    TPoint offset;
  };
  // Choice 0 leaves an axis alone. Choice 1 lines up the left or top edges (0 - 20, 0 - 30), 2 the
  // centres, and 3 the right or bottom edges (10 - 25, 10 - 33).
  for (const Case& c : {Case{0, 0, Point(0, 0)}, Case{1, 1, Point(-20, -30)}, Case{3, 3, Point(-15, -23)},
                        // Centres: (10 - 45) / 2 = -17.5 and (10 - 63) / 2 = -26.5 round to even.
                        Case{2, 2, Point(-18, -26)}})
    EXPECT_EQ(AlignOffset(ref, fig, c.horz, c.vert), c.offset) << c.horz;
}

using DrawDialogsInView = ViewFixture;

TEST_F(DrawDialogsInView, AlignAndMoveTheSelection) {
  TmyRectangle* ref = AddBox(20, 20, 10, 10);
  TmyRectangle* other = AddBox(80, 50, 20, 6);
  // The figure selected first is the reference and stays put; the one added to the selection moves
  // to its centre, (20, 20).
  view->Select(ref, false);
  view->Select(other, true);
  AlignSelection(view.get(), 2, 2);
  EXPECT_EQ(other->CX, 20);
  EXPECT_EQ(other->CY, 20);
  TMoveCopyFigures form(nullptr);
  form.RadioGroup1->SetItemIndex(1);
  EXPECT_EQ(form.Label1->GetCaption(), "长度:");
  EXPECT_EQ(form.Label2->GetCaption(), "角度:");
  form.Edit1->SetText("10");
  form.edit2->SetText("90");
  // In this mode the entries are a length and an angle in degrees: 10 at 90 degrees is (0, 10).
  // The cosine is not exactly zero, hence the tolerance.
  double x, y;
  ASSERT_TRUE(form.EnteredOffset(x, y));
  EXPECT_NEAR(x, 0, 1e-9);
  EXPECT_NEAR(y, 10, 1e-9);
  form.RadioGroup1->SetItemIndex(0);
  EXPECT_EQ(form.Label1->GetCaption(), "X轴:");
  // Changing the kind resets the entry, so the old length 10 is not taken for an X offset.
  EXPECT_EQ(form.Edit1->GetText(), "0");
  form.Edit1->SetText("5");
  form.edit2->SetText("-2");
  MoveSelection(view.get(), form, false);
  EXPECT_EQ(ref->CX, 25);
  EXPECT_EQ(other->CY, 18);
  MoveSelection(view.get(), form, true);  // copies move; the originals stay
  EXPECT_EQ(FigureCount(), 4);
  EXPECT_EQ(ref->CX, 25);
  EXPECT_FALSE(view->IsSelected(ref));
  // The copies replace the originals in the selection, so a further move acts on them. The first
  // is the copy of ref, at 25 + 5 = 30.
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(view->GetSelection()->First())->CX, 30);
  form.Edit1->SetText("x");
  MoveSelection(view.get(), form, false);  // not a number: nothing moves
  EXPECT_EQ(dynamic_cast<TmyRectangle*>(view->GetSelection()->First())->CX, 30);
}

TEST(DrawDialogs, SizeInputKeepsThreeDecimalsAndThreeDigits) {
  TF_InputSize form(nullptr);
  // Carries the last accepted text from one case to the next, so the order of the cases matters:
  // "abc" shows "999" because that was accepted before it. A lone "." passes, as the start of a
  // number being typed.
  std::string last = "1";
  struct Case {
    const char* typed;
    const char* shown;
  };
  for (const Case& c : {Case{"12.345", "12.345"}, Case{"12.3456", "12.345"}, Case{"999", "999"}, Case{"1000", "999"},
                        Case{"abc", "999"}, Case{".", "."}}) {
    form.Edit_Width->SetText(c.typed);
    TF_InputSize::CheckSize(*form.Edit_Width, last);
    EXPECT_EQ(form.Edit_Width->GetText(), c.shown) << c.typed;
  }
}

TEST(DrawDialogs, LineStyleDialogAnswersTheChosenStyle) {
  TRecordingServices& services = InstallRecordingServices();
  TPenStyleDialog form(nullptr);
  form.PenStyleView1->SetPenStyle(psDot);
  // The script plays the user while the dialog is open, and its return value becomes the modal
  // result. It has to be queued before ShowModal is called.
  services.Dialogs.ModalScripts.push_back([](TForm& f) {
    auto& d = dynamic_cast<TPenStyleDialog&>(f);
    d.PenStyleView1->SetPenStyle(psDashDot);
    return Integer(mrOk);
  });
  EXPECT_EQ(form.ShowModal(), mrOk);
  // The answer is read from the form after it has closed, and must be the script's choice, not the
  // psDot set beforehand.
  EXPECT_EQ(form.PenStyleView1->GetPenStyle(), psDashDot);
  EXPECT_EQ(form.PenStyleView1->GetPenStyleName(), "破折单点线");
  EXPECT_EQ(form.GetCaption(), "定义线型");
}

}  // namespace
}  // namespace kx::test
