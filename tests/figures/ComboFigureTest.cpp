// The combined figure through the drawing editor's combine command: its region by union,
// difference and intersection painted by pixels, hit tests from the last paint, handles, the
// record, the form and explode; the array and make-block dialogs through the editor's commands.
#include "FigureFixture.h"
#include "drawing/view/KxCAD.h"
#include "figures/ComboFigure.h"
#include "figures/Rect.h"
#include "figures/forms/ComboFigureForm.h"
#include "platform/graphics/Bitmap.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

class Combos : public FigureFixture {
 protected:
  Combos() {
    RegisterDrawingEditorClasses();
    std::unique_ptr<TPersistent> made(GetClass("TkxCAD")->Create(nullptr));
    cad.reset(dynamic_cast<TkxCAD*>(made.release()));
    cad->SetBounds(0, 0, 200, 200);
    cad->NewDrawing();
  }
  ~Combos() override { cad.reset(); }

  TFiguresDoc* Doc() { return cad->GetFiguresDoc(); }
  TmyRectangle* Box(double x, double y, double w, double h) {
    auto* r = new TmyRectangle(nullptr);
    Doc()->InsertItem(r, Point(0, 0), cad.get());
    auto pts = PointList({{x, y}, {x + w, y + h}});
    r->DefineFromPoints(pts.get());
    r->Brush.SetStyle(bsSolid);
    r->Brush.SetColor(clRed);
    return r;
  }
  Integer Count() { return Doc()->Page->CurrentList->GetCount(); }
  TCustomFigure* At(Integer i) { return dynamic_cast<TCustomFigure*>(Doc()->Page->CurrentList->GetItem(i)); }
  // Selects the figures in the order given and combines them.
  TComboFigure* Combine(std::initializer_list<TCustomFigure*> figures, Byte mode) {
    cad->Select(nullptr, false);
    for (TCustomFigure* f : figures) cad->Select(f, true);
    cad->CombineFigures(mode);
    return dynamic_cast<TComboFigure*>(At(0));
  }
  // Paints the combined figure on a white y-up canvas, as the drawing editor does.
  TColor PaintedAt(TComboFigure* c, Integer x, Integer y) {
    surface.SetSize(200, 200, 0xFFFFFFFFu);
    TCanvas canvas(&surface);
    canvas.SetMapMode(MM_ANISOTROPIC);
    canvas.SetWindowExtEx(1, 1);
    canvas.SetViewportExtEx(1, -1);
    canvas.SetViewportOrgEx(0, 200);
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    ctx.View = cad.get();
    c->Draw(ctx);
    return canvas.GetPixel(x, y);
  }

  std::unique_ptr<TkxCAD> cad;
  TMemorySurface surface;
};

TEST_F(Combos, RegionsByModeAndMemberOrder) {
  TmyRectangle* a = Box(10, 10, 40, 30);
  TmyRectangle* b = Box(30, 20, 40, 30);
  TComboFigure* c = Combine({a, b}, 4);  // difference: the first selected is the base
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(Count(), 1);
  EXPECT_EQ(c->KindName, Utf8ToAnsi("图块"));
  EXPECT_EQ(c->CurrentList->GetCount(), 2);
  EXPECT_FALSE(c->HitTest({20, 20}, 1));  // not painted in the editor yet
  c->Brush.SetStyle(bsSolid);
  c->Brush.SetColor(clBlue);
  EXPECT_EQ(PaintedAt(c, 20, 20), clBlue);
  EXPECT_EQ(PaintedAt(c, 40, 30), clWhite);  // cut out
  EXPECT_EQ(PaintedAt(c, 60, 40), clWhite);
  EXPECT_TRUE(c->HitTest({20, 20}, 1));
  EXPECT_FALSE(c->HitTest({40, 30}, 1));
  TRect r;
  c->GetBounds(r);
  EXPECT_EQ(r, Rect(8, 8, 72, 52));

  c->CombineMode = 2;
  EXPECT_EQ(PaintedAt(c, 40, 30), clBlue);
  EXPECT_EQ(PaintedAt(c, 60, 40), clBlue);
  EXPECT_EQ(PaintedAt(c, 60, 15), clWhite);
  c->CombineMode = 1;
  EXPECT_EQ(PaintedAt(c, 40, 30), clBlue);
  EXPECT_EQ(PaintedAt(c, 20, 20), clWhite);

  TFloatPoint at;
  Byte kind = 0;
  cad->Select(nullptr, false);
  EXPECT_TRUE(c->Snap(at, kind, cad.get(), Point(49, 30), 2));  // members' nearest points only
  EXPECT_EQ(kind, 5);

  // Any handle scales about the centre.
  c->MoveHandle(3, Point(90, 20), cad.get());
  c->GetBounds(r);
  EXPECT_EQ(r.Left + r.Right, 80);
  EXPECT_EQ(r.Right - r.Left, 104);  // the 60 wide frame at scale 5 / 3, and 2 on each side
}

TEST_F(Combos, RecordFormAndExplode) {
  TmyRectangle* a = Box(10, 10, 40, 30);
  TmyRectangle* b = Box(30, 20, 40, 30);
  TComboFigure* c = Combine({a, b}, 2);
  ASSERT_NE(c, nullptr);
  const std::string bytes = RecordBytes(*c);
  TComboFigure back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.CurrentList->GetCount(), 2);
  EXPECT_EQ(back.CombineMode, 2);
  EXPECT_EQ(RecordBytes(back), bytes);

  cad->Select(c, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_ComboFigure&>(form);
    EXPECT_EQ(p.GetCaption(), "定义组合块属性");
    EXPECT_EQ(p.E_Width->GetText(), "60.000");
    EXPECT_EQ(p.E_Xzjd->GetText(), "0");
    p.E_Height->SetText("80");
    p.E_Xzjd->SetText("a");  // ends the block: angle and line width stay
    p.E_LineWidth->SetText("4");
    return Integer(mrOk);
  });
  const Integer undo = Doc()->GetUndoCount();
  c->ShowProperties(cad.get());
  EXPECT_EQ(c->Height, 80);
  EXPECT_EQ(c->Angle, 0);
  EXPECT_EQ(c->Pen.GetWidth(), 1);
  EXPECT_EQ(Doc()->GetUndoCount(), undo + 1);

  c->Explode(cad.get());
  EXPECT_EQ(Count(), 2);
  EXPECT_NE(dynamic_cast<TmyRectangle*>(At(0)), nullptr);
}

TEST_F(Combos, ArrayAndMakeBlockDialogs) {
  Box(10, 10, 10, 10);
  cad->Select(At(0), false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& d = dynamic_cast<TArrayFigure&>(form);
    EXPECT_EQ(d.GetCaption(), "阵列");
    EXPECT_EQ(d.E_RowDistance->GetText(), "0");
    EXPECT_EQ(d.E_Jd->Increment, 10);
    d.E_RowCount->SetValue(2);
    d.E_ColCount->SetValue(3);
    d.E_RowDistance->SetText("20");
    d.E_ColDistance->SetText("30");
    return Integer(mrOk);
  });
  cad->ArrayObjects();
  EXPECT_EQ(Count(), 6);

  cad->Select(nullptr, false);
  for (Integer i = 0; i < Count(); ++i) cad->Select(At(i), true);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& d = dynamic_cast<TMakeItemInfo&>(form);
    EXPECT_EQ(d.GetCaption(), "生成图块");
    EXPECT_EQ(d.E_Scale->GetText(), "1");
    d.CheckBox1->SetChecked(true);
    return Integer(mrOk);
  });
  cad->GroupFigures();
  EXPECT_EQ(Count(), 7);  // the block and the kept figures
}

}  // namespace
}  // namespace kx::test
