// The arrow line: defaults and heads by pixels, handles, rounded moves, hits, snaps, placement,
// the record, the two-point tool and the form.
#include "FigureFixture.h"
#include "drawing/Block.h"
#include "figures/Line.h"
#include "figures/forms/LineForms.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using Lines = FigureFixture;

// Both end points are written straight into the fields, so Changed() comes last and sees the
// finished pair. The caller gets a bare pointer and either passes it to Add or keeps it in a
// unique_ptr.
TNormalLine* NewLine(TFloatPoint a, TFloatPoint b) {
  auto* f = new TNormalLine(nullptr);
  f->StartPoint = a;
  f->EndPoint = b;
  f->Changed();
  return f;
}

TEST_F(Lines, ArrowHeadsByPixels) {
  TNormalLine* f = Add(NewLine({20, 50}, {120, 50}));
  EXPECT_EQ(f->KindName, Utf8ToAnsi("箭头线"));
  EXPECT_NEAR(f->ArrowAngle, kPi / 20, 1e-15);
  f->Pen.SetColor(clRed);
  Paint();
  EXPECT_EQ(Pixel(60, 50), clRed);
  // The tip is at x = 120, so x = 110 lies 10 behind it, where the head reaches 10 * tan(9
  // degrees), about 1.6, to each side: y = 51 is inside and y = 53 outside.
  EXPECT_EQ(Pixel(110, 51), clRed);   // the filled end head: 15 long, 9 degrees each side
  EXPECT_EQ(Pixel(110, 53), clWhite);
  EXPECT_EQ(Pixel(25, 51), clWhite);  // no head at the start
  f->StartArrow = true;
  f->EndArrow = false;
  f->FilledArrows = false;
  f->Pen.SetStyle(psClear);
  Paint();
  EXPECT_EQ(Pixel(60, 50), clWhite);  // a clear pen hides the line and the open heads
  EXPECT_EQ(Pixel(30, 51), clWhite);
  f->FilledArrows = true;
  Paint();
  // The probe sits 10 behind the start tip at x = 20. It is red although the pen style is clear,
  // so the fill takes the pen's colour but not its style.
  EXPECT_EQ(Pixel(30, 50), clRed);  // filled heads still show
}

TEST_F(Lines, HandlesMovesHitsAndSnaps) {
  TNormalLine* f = Add(NewLine({0, 0}, {40, 0}));
  TPoint h;
  f->GetHandle(2, h);
  EXPECT_EQ(h, Point(40, 0));
  f->MoveHandle(2, Point(40, 30), view.get());
  EXPECT_EQ(f->EndPoint.Y, 30);
  // The shifts round to 0 and 3, so the line now runs from (0, 3) to (40, 33). The bounds below
  // are that box widened by 5 on each side.
  f->MoveBy(view.get(), 0.4, 2.6);  // whole local units
  EXPECT_EQ(f->StartPoint.X, 0);
  EXPECT_EQ(f->StartPoint.Y, 3);
  TRect b;
  f->GetBounds(b);
  EXPECT_EQ(b, Rect(-5, -2, 45, 38));
  // At x = 20 the line passes y = 3 + 20 * 30 / 40 = 18, so the first point is one unit off it and
  // the second eight.
  EXPECT_TRUE(f->HitTest({20, 19}, 1));
  EXPECT_FALSE(f->HitTest({20, 10}, 1));
  TFloatPoint at;
  Byte kind = 0;
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(38, 31), 2));
  EXPECT_EQ(kind, 1);
  EXPECT_EQ(at.X, 40);
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(21, 18), 4));
  EXPECT_EQ(kind, 2);
  EXPECT_TRUE(f->Snap(at, kind, view.get(), Point(10, 12), 0x20));
  EXPECT_EQ(kind, 5);
  view->Select(f, false);
  // The same point and mask found the end point above; only the selection differs, so a selected
  // line offers no snap.
  EXPECT_FALSE(f->Snap(at, kind, view.get(), Point(38, 31), 2));

  TTxBlock set(nullptr);
  set.Scale = 2;
  set.Angle = 90;
  set.Origin = {100, 0};
  std::unique_ptr<TNormalLine> m(NewLine({10, 0}, {10, 5}));
  // Scale comes first, then rotation, then the origin: (10, 0) becomes (20, 0), then (0, 20), then
  // (100, 20).
  m->ApplyPlacement(&set);
  EXPECT_NEAR(m->StartPoint.X, 100, 1e-9);
  EXPECT_NEAR(m->StartPoint.Y, 20, 1e-9);
  EXPECT_NEAR(m->EndPoint.X, 90, 1e-9);
  EXPECT_EQ(m->Scale, 2);
  m->Mirror(MakeLine({0, 0}, {0, 1}), 180);
  EXPECT_NEAR(m->StartPoint.X, -100, 1e-9);
}

TEST_F(Lines, RecordAndTool) {
  std::unique_ptr<TNormalLine> f(NewLine({1, 2}, {3, 4}));
  f->StartArrow = true;
  f->ArrowLength = 7;
  const std::string bytes = RecordBytes(*f);
  TNormalLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_TRUE(back.StartArrow);
  EXPECT_EQ(back.ArrowLength, 7);
  EXPECT_EQ(back.EndPoint.Y, 4);
  // Comparing the rewritten bytes covers whatever the record stores, beyond the three fields
  // checked by name.
  EXPECT_EQ(RecordBytes(back), bytes);
  std::unique_ptr<TDocItem> clone(f->Clone());
  EXPECT_EQ(dynamic_cast<TNormalLine*>(clone.get())->EndPoint.X, 3);

  UseTool("TNormalLine");
  Down(10, 10);
  Up(50, 40);
  Click(50, 40);
  ASSERT_EQ(FigureCount(), 1);
  auto* l = dynamic_cast<TNormalLine*>(Figure(0));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->StartPoint.X, 10);
  EXPECT_EQ(l->EndPoint.Y, 40);
}

TEST_F(Lines, FormTakesTheChecksFirstAndStopsAtABadValue) {
  TNormalLine* f = Add(NewLine({1, 2}, {3, 4}));
  view->Select(f, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Line&>(form);
    EXPECT_EQ(p.GetCaption(), "定义箭头线属性");
    EXPECT_EQ(p.E_qdx->GetText(), "1.000");
    EXPECT_EQ(p.E_Arrowjd->GetText(), "9.0");
    EXPECT_TRUE(p.CheckBox2->GetChecked());
    p.CheckBox1->SetChecked(true);
    p.E_LineWidth->SetText("4");
    p.E_qdx->SetText("a");
    p.E_ArrowLength->SetText("30");
    return Integer(mrOk);
  });
  // OK applies the check boxes and the pen width before it reaches the start X. The "a" there
  // stops the rest, so the arrow length stays 15, yet what was already applied remains and counts
  // as one undo step.
  f->ShowProperties(view.get());
  EXPECT_TRUE(f->StartArrow);
  EXPECT_EQ(f->Pen.GetWidth(), 4);
  EXPECT_EQ(f->StartPoint.X, 1);
  EXPECT_EQ(f->ArrowLength, 15);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Line&>(form);
    p.E_zdx->SetText("9");
    p.E_Arrowjd->SetText("45");
    return Integer(mrOk);
  });
  f->ShowProperties(view.get());
  EXPECT_EQ(f->EndPoint.X, 9);
  EXPECT_NEAR(f->ArrowAngle, kPi / 4, 1e-12);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    dynamic_cast<TP_Line&>(form).E_zdx->SetText("19");
    return Integer(mrCancel);
  });
  // Cancel leaves the end at 9 and adds no undo step; the count of 2 comes from the two OK runs.
  f->ShowProperties(view.get());
  EXPECT_EQ(f->EndPoint.X, 9);
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

}  // namespace
}  // namespace kx::test
