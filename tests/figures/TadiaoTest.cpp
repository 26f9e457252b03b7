// The tower crane: its derived points, bounds through the arc's axes, handles, mirror and
// placement, snaps, the caption along the radius arrow, the record, the form and the tool.
#include <cmath>

#include "FigureFixture.h"
#include "TextCatcher.h"
#include "drawing/Block.h"
#include "figures/Tadiao.h"
#include "figures/forms/TadiaoForm.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

class Cranes : public FigureFixture {
 protected:
  Cranes() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~Cranes() override { SetFixedMetricsFonts(fixed_); }

 private:
  bool fixed_;
};

void ExpectPoint(const TFloatPoint& p, double x, double y) {
  EXPECT_NEAR(p.X, x, 1e-4);
  EXPECT_NEAR(p.Y, y, 1e-4);
}

TEST_F(Cranes, ANewCranesGeometry) {
  TmyTadiao t(nullptr);
  t.Changed();
  EXPECT_EQ(t.KindName, Utf8ToAnsi("塔吊"));
  EXPECT_EQ(t.Brush.GetColor(), clBlack);
  ExpectPoint(t.JibTip(), 100, 0);
  ExpectPoint(t.Counterweight(1), -43.75, 12.5);
  ExpectPoint(t.Counterweight(3), -56.25, -12.5);
  TRect b;
  t.GetBounds(b);
  EXPECT_EQ(b, Rect(-56, -34, 100, 34));  // the arc passes 0 degrees; arc ends at +-20 degrees
  EXPECT_TRUE(t.HitTest({0, 30}, 1));    // empty space inside the bounds selects it
  EXPECT_FALSE(t.HitTest({100, 0}, 1));  // right edge exclusive
  struct Axes {
    double start, end;
    std::vector<Integer> axes;
  };
  // Angles outside one turn (left by mirroring and placement) count by their direction.
  const Axes table[] = {{340, 20, {0}},        {300, 100, {0, 90}}, {100, 10, {180, 270, 0}},
                        {10, 20, {}},          {20, 10, {90, 180, 270, 0}}, {-20, 20, {0}},
                        {-90, 90, {0, 90}},    {430, 100, {90}},    {359.7, 90, {90}},
                        {-20, -340, {0}}};
  for (const Axes& a : table) EXPECT_EQ(ArcAxisDirections(a.start, a.end), a.axes) << a.start << " " << a.end;
  // A crane whose arc runs from -90 to 90 degrees, jib and arrow turned back: its bounds reach
  // the arc's point at 0 degrees, so a click there selects it.
  TmyTadiao m(nullptr);
  m.ArcStartAngle = -90;
  m.ArcEndAngle = 90;
  m.JibAngle = m.ArrowAngle = 180;
  m.Changed();
  m.GetBounds(b);
  EXPECT_EQ(b, Rect(-100, -100, 100, 100));
  EXPECT_TRUE(m.HitTest({97, 0}, 1));
}

TEST_F(Cranes, HandlesMirrorAndPlacement) {
  TmyTadiao t(nullptr);
  t.FixedRadius = true;
  t.MoveHandle(3, Point(0, 50), nullptr);
  EXPECT_EQ(t.JibAngle, 90);
  EXPECT_EQ(t.WorkRadius, 100);
  t.FixedRadius = false;
  t.MoveHandle(3, Point(0, -50), nullptr);
  EXPECT_EQ(t.JibAngle, 270);
  EXPECT_EQ(t.WorkRadius, 50);
  t.JibAngle = 0;
  t.MoveHandle(4, Point(10, 20), nullptr);  // the tower's side: nothing
  EXPECT_EQ(t.CounterweightWidth, 25);
  t.MoveHandle(4, Point(-40, 20), nullptr);
  EXPECT_EQ(t.CounterweightWidth, 40);
  EXPECT_EQ(t.CounterweightLength, 20);
  t.MoveHandle(1, Point(30, -10), nullptr);
  EXPECT_EQ(t.TowerWidth, 60);
  EXPECT_EQ(t.TowerHeight, 20);

  TmyTadiao m(nullptr);
  m.Mirror(MakeLine({0, 0}, {1, 0}), 0);
  EXPECT_EQ(m.JibAngle, 0);
  EXPECT_EQ(m.ArrowAngle, -10);
  EXPECT_EQ(m.ArcStartAngle, -20);
  EXPECT_EQ(m.ArcEndAngle, -340);

  TTxBlock set(nullptr);
  set.Angle = 90;
  set.Origin = {5, 5};
  TmyTadiao p(nullptr);
  p.Centre = {10, 0};
  p.ApplyPlacement(&set);
  ExpectPoint(p.Centre, 5, 15);
  EXPECT_EQ(p.JibAngle, 90);
  EXPECT_EQ(p.ArcStartAngle, 430);
}

TEST_F(Cranes, SnapsButNotToTheCentre) {
  auto* t = Add(new TmyTadiao(nullptr));
  t->MoveTo(view.get(), 100, 50);
  TFloatPoint at;
  Byte kind = 0;
  EXPECT_FALSE(t->Snap(at, kind, view.get(), Point(100, 50), 0x0E));
  EXPECT_TRUE(t->Snap(at, kind, view.get(), Point(76, 39), 2));
  EXPECT_EQ(kind, 1);
  ExpectPoint(at, 75, 37.5);
  Environment().Aperture = 2;
  EXPECT_TRUE(t->Snap(at, kind, view.get(), Point(56, 54), 2));  // the jib's end on the counterweight
  ExpectPoint(at, 56.25, 50 + 25.0 / 6);
  Environment().Aperture = 8;
  EXPECT_TRUE(t->Snap(at, kind, view.get(), Point(200, 51), 0x20));
  EXPECT_EQ(kind, 5);
  EXPECT_NEAR(at.X, 100 + std::sqrt(100.0 * 100 - 1), 1e-6);
}

TEST_F(Cranes, CaptionAlongTheArrow) {
  TmyTadiao t(nullptr);
  t.ArrowAngle = 0;
  t.CaptionFont.Height = 10;
  t.Changed();
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  t.Paint(ctx);
  EXPECT_EQ(t.Caption, "100.000");  // no document: the radius itself
  ASSERT_EQ(canvas.Calls.size(), 1u);
  // Seven characters of 5 centred at 50 (from 32.5, halves to even); placed across the line by
  // half the text height.
  EXPECT_EQ(canvas.Calls[0].X, 32);
  EXPECT_EQ(canvas.Calls[0].Y, 5);
  t.CaptionPlace = 0;
  canvas.Calls.clear();
  t.Paint(ctx);
  EXPECT_EQ(canvas.Calls[0].Y, 10);
  t.CaptionPosition = 1;
  canvas.Calls.clear();
  t.Paint(ctx);
  EXPECT_TRUE(canvas.Calls.empty());
}

// The radius arrow's line with a caption that fits: whole above and below the line, broken round
// the caption in it, and not drawn at all for a place the form never sets (a damaged record),
// while the caption is still written. An empty caption draws the whole line at any place.
TEST_F(Cranes, ArrowLineByCaptionPlace) {
  struct Case {
    Integer place;
    bool line;
  };
  for (const Case& k : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, false}, Case{-1, false}}) {
    SCOPED_TRACE(k.place);
    for (const bool empty : {false, true}) {
      TmyTadiao t(nullptr);
      t.Centre = {100, 150};
      t.ArrowAngle = 0;
      t.JibAngle = 180;  // the jib away from the arrow
      t.CaptionFont.Height = 10;
      t.CaptionPlace = k.place;
      if (empty) {
        t.AutoCaption = false;
        t.Caption.clear();
      }
      t.Changed();
      TTextCatcher canvas;
      TDrawContext ctx;
      ctx.Canvas = &canvas;
      t.Paint(ctx);
      EXPECT_EQ(canvas.Calls.size(), empty ? 0u : 1u);
      // Between the tower box and the caption, and between the caption and the working arc.
      const TColor expected = k.line || empty ? clBlack : clWhite;
      EXPECT_EQ(canvas.At(129, 150), expected) << empty;
      EXPECT_EQ(canvas.At(175, 150), expected) << empty;
    }
  }
}

// On a raster printer the caption turns the other way unless the environment keeps its turn.
TEST_F(Cranes, CaptionTurnOnAPrinter) {
  TmyTadiao t(nullptr);
  t.ArrowAngle = 30;
  t.CaptionFont.Height = 10;
  t.Changed();
  EXPECT_EQ(EscapementsOnScreenAndPrinters([&](TDrawContext& ctx) { t.Paint(ctx); }),
            (std::vector<Integer>{300, -300, 300}));
}

TEST_F(Cranes, RecordFormAndTool) {
  TmyTadiao t(nullptr);
  t.Caption = "x";
  t.JibAngle = 33;
  t.FixedRadius = true;
  const std::string bytes = RecordBytes(t);
  TmyTadiao back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.JibAngle, 33);
  EXPECT_TRUE(back.FixedRadius);
  EXPECT_EQ(RecordBytes(back), bytes);

  UseTool("TmyTadiao");
  Click(100, 50);
  ASSERT_EQ(FigureCount(), 1);
  auto* c = dynamic_cast<TmyTadiao*>(Figure(0));
  ASSERT_NE(c, nullptr);
  ExpectPoint(c->Centre, 100, 50);
  view->Select(c, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_Tadiao&>(form);
    EXPECT_EQ(p.GetCaption(), "定义塔吊属性");
    EXPECT_EQ(p.E_Text->GetText(), "<>");
    EXPECT_EQ(p.TrackBar1->GetPosition(), 5);
    p.E_Text->SetText("");
    p.TrackBar1->SetPosition(3);
    p.RG_TextAlign->SetItemIndex(2);
    p.E_LineWidth->SetText("w");  // ends the block: centre and radius stay
    p.E_Bj->SetText("1");
    return Integer(mrOk);
  });
  c->ShowProperties(view.get());
  EXPECT_FALSE(c->AutoCaption);
  EXPECT_EQ(c->Caption, "");
  EXPECT_NEAR(c->CaptionPosition, 0.3, 1e-12);
  EXPECT_EQ(c->CaptionPlace, 2);
  EXPECT_EQ(c->WorkRadius, 100);
  EXPECT_EQ(doc->GetUndoCount(), 2);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    dynamic_cast<TP_Tadiao&>(form).E_Text->SetText("<>");
    return Integer(mrOk);
  });
  c->ShowProperties(view.get());
  EXPECT_TRUE(c->AutoCaption);
}

}  // namespace
}  // namespace kx::test
