// The double line and the telecom, power and railway symbols: their defaults from the first
// vertex, painting by pixels, hit tests, bounds, mirror, records and the edge-browsing forms.
#include <cmath>

#include "FigureFixture.h"
#include "figures/DoubleLine.h"
#include "figures/LineSymbols.h"
#include "figures/forms/LineSymbolForms.h"
#include "platform/graphics/Canvas.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

using LineSymbols = FigureFixture;

// A grey y-up canvas of 300 x 300 pixels: logical (x, y) is the pixel (x + 50, 200 - y).
struct TGreyCanvas {
  TGreyCanvas() : canvas(&surface) {
    // The grey ground lets both black and white strokes show, and an unpainted pixel reads back as
    // 0x808080.
    surface.SetSize(300, 300, 0xFF808080u);
    // The mapping mode comes first because the extents are ignored in the fixed modes. The
    // viewport height of -1 turns y upwards.
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetWindowExtEx(1, 1);
    canvas.SetViewportExtEx(1, -1);
    canvas.SetViewportOrgEx(50, 200);
  }
  void Draw(TCustomFigure& f) {
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    f.Draw(ctx);
  }
  TColor At(Integer x, Integer y) { return canvas.GetPixel(x, y); }
  // Must stay declared before canvas: members are built in this order and the canvas takes the
  // surface's address.
  TMemorySurface surface;
  TCanvas canvas;
};

// Builds a figure vertex by vertex through AddVertex instead of filling a list, so the defaults
// that come with the first vertex are in place. The tests check gaps of 10, 50 and 30 that they
// never set.
template <class T>
std::unique_ptr<T> Chain(std::initializer_list<TFloatPoint> pts) {
  auto f = std::make_unique<T>(nullptr);
  for (const TFloatPoint& p : pts) f->AddVertex(p);
  return f;
}

TEST_F(LineSymbols, DoubleLineRunsItsSecondLineOnTheRight) {
  auto d = Chain<TDoubleLine>({{0, 0}, {100, 0}, {100, 100}});
  EXPECT_EQ(d->KindName, Utf8ToAnsi("双线"));
  EXPECT_EQ(d->Gap, 10);
  EXPECT_EQ(d->GetHandleCount(), 5);
  d->SecondPen.SetColor(clRed);
  TGreyCanvas c;
  c.Draw(*d);
  EXPECT_EQ(c.At(50, 0), clBlack);
  EXPECT_EQ(c.At(50, -10), clRed);   // right of the direction of travel
  EXPECT_EQ(c.At(110, -5), clRed);   // the runs meet at (110, -10)
  EXPECT_EQ(c.At(110, 50), clRed);
  EXPECT_NE(c.At(50, 10), clRed);
  TRect b;
  d->GetBounds(b);
  EXPECT_EQ(b, Rect(-12, -12, 112, 112));  // the polyline's (pen 1 + 1) widened by the gap

  // A mirror swaps left and right of the direction of travel. With Gap still 10 the second line
  // would run at y = -10 along the first edge; negated, it runs at y = 10, where the mirror puts
  // it.
  d->Mirror(MakeLine({0, 0}, {1, 0}), 0);
  d->Changed();
  EXPECT_EQ(d->Gap, -10);
  // Nothing clears a canvas between drawings, so a check for an unpainted pixel needs a fresh one.
  TGreyCanvas m;
  m.Draw(*d);
  EXPECT_EQ(m.At(50, 10), clRed);  // still on the mirrored side: left of travel now
  EXPECT_EQ(m.At(50, -10), TColor(0x808080));

  auto straight = Chain<TDoubleLine>({{0, 0}, {50, 0}, {100, 0}});
  straight->Pen.SetStyle(psClear);
  // The wide pen proves that the hit distance does not come from the pen width: 3.9 hits and 4.1
  // misses, although half of 9 would be 4.5.
  straight->Pen.SetWidth(9);
  straight->SecondPen.SetColor(clRed);
  TGreyCanvas s;
  s.Draw(*straight);
  EXPECT_EQ(s.At(50, -10), clRed);  // collinear: one straight run
  EXPECT_EQ(s.At(50, 0), TColor(0x808080));
  EXPECT_TRUE(straight->HitTest({40, 3.9}, 1));  // the invisible main line still hits
  EXPECT_FALSE(straight->HitTest({40, 4.1}, 1));  // 4 units whatever the pen width
  // This point lies right on the second line, which takes no part in the hit test.
  EXPECT_FALSE(straight->HitTest({40, -10}, 1));

  const std::string bytes = RecordBytes(*d);
  TDoubleLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.Gap, -10);
  EXPECT_EQ(back.SecondPen.GetColor(), clRed);
  EXPECT_EQ(RecordBytes(back), bytes);
}

TEST_F(LineSymbols, PowerAndTelecomSymbols) {
  auto p = Chain<TDLine>({{0, 0}, {120, 0}});
  EXPECT_EQ(p->Gap, 50);
  TGreyCanvas c;
  // Symbols sit in the middle of each whole gap: 120 holds two gaps of 50, with circles at 25 and
  // 75, and the last 20 units stay a plain line.
  c.Draw(*p);
  EXPECT_EQ(c.At(10, 0), clBlack);
  EXPECT_EQ(c.At(25, 3), clBlack);  // the circle's top
  EXPECT_NE(c.At(25, 0), clBlack);  // hollow, the line broken under it
  EXPECT_EQ(c.At(75, 3), clBlack);
  EXPECT_EQ(c.At(110, 0), clBlack);  // the plain rest
  EXPECT_EQ(c.At(14, 1), clBlack);   // chevron tip at 13 pointing back
  EXPECT_NE(c.At(17, 1), clBlack);
  TRect b;
  p->GetBounds(b);
  EXPECT_EQ(b, Rect(-5, -5, 125, 5));

  p->VoltageType = 1;
  TGreyCanvas high;
  high.Draw(*p);
  EXPECT_EQ(high.At(17, 1), clBlack);  // a second chevron at 16
  EXPECT_EQ(high.At(33, 1), clBlack);  // and one each at 34 and 37 pointing forward

  // Painting raises a gap that is too small and stores it in the figure, here from 10 to 24 and
  // for the telecom line below from 10 to 15. Drawing can therefore change what is later saved.
  p->Gap = 10;
  high.Draw(*p);
  EXPECT_EQ(p->Gap, 24);
  auto t = Chain<TDxLine>({{0, 0}, {60, 0}});
  EXPECT_EQ(t->Gap, 30);
  t->Gap = 10;
  TGreyCanvas tc;
  tc.Draw(*t);
  EXPECT_EQ(t->Gap, 15);
  // A gap of 20 is above the minimum and stays. The circles fall at 10, 30 and 50, so 40 lies on
  // the bare line between two of them.
  t->Gap = 20;
  TGreyCanvas tc2;
  tc2.Draw(*t);
  EXPECT_EQ(tc2.At(30, 3), clBlack);
  EXPECT_NE(tc2.At(30, 0), clBlack);
  EXPECT_EQ(tc2.At(40, 0), clBlack);
  EXPECT_NE(tc2.At(19, 1), clBlack);  // no chevrons

  const std::string bytes = RecordBytes(*p);
  TDLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.VoltageType, 1);
  EXPECT_EQ(RecordBytes(back), bytes);
}

TEST_F(LineSymbols, RailwayBlocksAlternateAcrossEdges) {
  auto r = Chain<TTrailLine>({{0, 0}, {100, 0}});
  EXPECT_EQ(r->Gap, 30);
  EXPECT_EQ(r->Width, 5);
  EXPECT_EQ(r->Brush.GetStyle(), bsSolid);
  TGreyCanvas c;
  c.Draw(*r);
  // Blocks are one gap long: white to 30, black to 60, white to 90, and black for the 10 units
  // left. The band is 5 wide around the line, so y = 1 is inside it and y = 4 is outside.
  EXPECT_EQ(c.At(15, 1), clWhite);
  EXPECT_EQ(c.At(45, 1), clBlack);
  EXPECT_EQ(c.At(75, 1), clWhite);
  EXPECT_EQ(c.At(95, 1), clBlack);  // the short last block
  EXPECT_EQ(c.At(50, 4), TColor(0x808080));

  auto two = Chain<TTrailLine>({{0, 0}, {45, 0}, {45, 45}});
  TGreyCanvas t;
  // The first edge holds a white block to 30 and a black one cut off at 45. The cut block is not
  // finished round the corner: the second edge starts a full white block, then black from 30 up.
  t.Draw(*two);
  EXPECT_EQ(t.At(15, 1), clWhite);
  EXPECT_EQ(t.At(38, 1), clBlack);
  EXPECT_EQ(t.At(46, 15), clWhite);  // the second edge goes on with the next colour
  EXPECT_EQ(t.At(46, 40), clBlack);
  auto telecom = Chain<TDxLine>({{0, 0}, {9, 9}});
  // The casts give the list one element type, which the loop needs to deduce it.
  for (TCustomMltLine* f : {static_cast<TCustomMltLine*>(two.get()), static_cast<TCustomMltLine*>(telecom.get())}) {
    const std::string bytes = RecordBytes(*f);
    std::unique_ptr<TDocItem> back(f->Clone());
    auto* copy = dynamic_cast<TCustomMltLine*>(back.get());
    // The clone supplies an object of the right class. Reading must replace its vertices, not add
    // to them, or the bytes would differ.
    ReadRecord(*copy, bytes);
    EXPECT_EQ(RecordBytes(*copy), bytes);
  }
  two->Gap = 0;  // no blocks to count: nothing painted
  TGreyCanvas none;
  none.Draw(*two);
  EXPECT_EQ(none.At(15, 1), TColor(0x808080));
}

TEST_F(LineSymbols, EdgeBrowsingForms) {
  TDoubleLine* d = Add(Chain<TDoubleLine>({{0, 0}, {100, 0}, {100, 50}}).release());
  view->Select(d, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_DoubleLine&>(form);
    EXPECT_EQ(p.GetCaption(), "定义双线属性");
    EXPECT_EQ(p.L_LineCount->GetCaption(), "共有 2 条边线");
    EXPECT_EQ(p.L_LineIndex->GetCaption(), "第 1 条边线");
    EXPECT_EQ(p.L_Zc->GetText(), "150.000");
    EXPECT_EQ(p.E_Gap->GetText(), "10.000");
    // Steps on to the second edge, from (100, 0) up to (100, 50), hence the start x of 100 and the
    // angle of 90.
    p.Button4->Click();
    EXPECT_EQ(p.L_qdx->GetCaption(), "X: 100.000");
    EXPECT_EQ(p.E_Linejd->GetText(), "90");
    p.E_LineLength->SetText("0");  // changes nothing
    EXPECT_EQ(p.L_zdy->GetCaption(), "Y: 50.000");
    // A new length moves the edge's end along its direction, to y = 0 + 80, and the total becomes
    // 100 + 80 = 180.
    p.E_LineLength->SetText("80");
    EXPECT_EQ(p.L_zdy->GetCaption(), "Y: 80.000");
    EXPECT_EQ(p.L_Zc->GetText(), "180.000");
    // Switches the pen fields to the second line, so the width of 3 below reaches SecondPen while
    // Pen keeps 1.
    p.B_Line->Click();
    EXPECT_EQ(p.B_Line->GetCaption(), "从线");
    p.E_LineWidth->SetText("3");
    p.E_Gap->SetText("-4");
    // Stepping on from the last edge wraps round to the first.
    p.Button4->Click();
    EXPECT_EQ(p.L_LineIndex->GetCaption(), "第 1 条边线");
    return Integer(mrOk);
  });
  d->ShowProperties(view.get());
  EXPECT_EQ(d->Vertex(2)->Y, 80);
  EXPECT_EQ(d->SecondPen.GetWidth(), 3);
  EXPECT_EQ(d->Pen.GetWidth(), 1);
  EXPECT_EQ(d->Gap, -4);
  // All the edits made in one showing of the form are a single undo step.
  EXPECT_EQ(doc->GetUndoCount(), 1);

  TDLine* p = Add(Chain<TDLine>({{0, 0}, {100, 0}}).release());
  view->Select(p, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& f = dynamic_cast<TP_DLine&>(form);
    EXPECT_EQ(f.GetCaption(), "定义电线属性");
    EXPECT_EQ(f.E_Gap->GetText(), "50.000");
    f.E_Gap->SetText("30");
    f.RG_Lx->SetItemIndex(1);
    // The fields are taken in order and the first bad one ends it: the gap of 30 is already in the
    // figure, the voltage is not reached.
    f.E_LineWidth->SetText("w");  // stops before the voltage
    return Integer(mrOk);
  });
  p->ShowProperties(view.get());
  EXPECT_EQ(p->Gap, 30);
  EXPECT_EQ(p->VoltageType, 0);
  EXPECT_EQ(p->Pen.GetWidth(), 1);

  TTrailLine* r = Add(Chain<TTrailLine>({{0, 0}, {100, 0}}).release());
  view->Select(r, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& f = dynamic_cast<TP_TrailLine&>(form);
    EXPECT_EQ(f.GetCaption(), "定义铁路线属性");
    EXPECT_EQ(f.Button3, nullptr);  // no line-style button
    EXPECT_EQ(f.E_Width->GetText(), "5.000");
    f.E_Gap->SetText("20");
    // The gap is taken before the width, so 20 is kept while the width stays at 5.
    f.E_Width->SetText("x");
    return Integer(mrOk);
  });
  r->ShowProperties(view.get());
  EXPECT_EQ(r->Gap, 20);
  EXPECT_EQ(r->Width, 5);

  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    dynamic_cast<TP_TrailLine&>(form).E_Gap->SetText("7");
    // On cancel the typed gap never reaches the figure, and no undo step is added.
    return Integer(mrCancel);
  });
  const Integer undo = doc->GetUndoCount();
  r->ShowProperties(view.get());
  EXPECT_EQ(r->Gap, 20);
  EXPECT_EQ(doc->GetUndoCount(), undo);
}

TEST_F(LineSymbols, MultiLineToolDrawsThem) {
  UseTool("TDxLine");
  Click(20, 20);
  Click(120, 20);
  RightClick(120, 20);
  ASSERT_EQ(FigureCount(), 1);
  auto* t = dynamic_cast<TDxLine*>(Figure(0));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->VertexCount(), 2);
  // A figure drawn with the tool gets the same default gap as one built by Chain.
  EXPECT_EQ(t->Gap, 30);
}

}  // namespace
}  // namespace kx::test
