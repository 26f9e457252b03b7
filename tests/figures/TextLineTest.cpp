// The text line: texts and line stretches along edges and across edge ends, the gap taken from
// the first paint, bounds and hits with the text height, the record with the legacy versions,
// the multi-line tool and the working-copy form.
#include "FigureFixture.h"
#include "TextCatcher.h"
#include "drawing/FigureDialogHooks.h"
#include "figures/TextLine.h"
#include "figures/forms/TextLineForm.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

class TextLines : public FigureFixture {
 protected:
  TextLines() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~TextLines() override {
    SetFixedMetricsFonts(fixed_);
    ReadingFileVersion = 3.01;
  }
  // A text line through the points with the text "abcd" (20 units long at height 10).
  static std::unique_ptr<TTextedLine> Line(std::initializer_list<TFloatPoint> points, double gap) {
    auto f = std::make_unique<TTextedLine>(nullptr);
    for (const TFloatPoint& p : points) f->AddVertex(p);
    f->Text = "abcd";
    f->Font.Height = 10;
    f->Font.Color = clRed;
    f->Pen.SetColor(clBlue);
    f->Gap = gap;
    f->Changed();
    return f;
  }
  static std::vector<TPoint> Texts(const TTextCatcher& c) {
    std::vector<TPoint> r;
    for (const auto& call : c.Calls) r.push_back(Point(call.X, call.Y));
    return r;
  }

 private:
  bool fixed_;
};

TEST_F(TextLines, TextsAndStretchesAlongTheEdges) {
  struct Case {
    std::initializer_list<TFloatPoint> points;
    std::vector<TPoint> texts;
  };
  const Case cases[] = {
      {{{0, 100}, {100, 100}}, {Point(20, 105), Point(60, 105)}},
      // Two edges of 50: the second goes on with the 10 units of line already drawn.
      {{{0, 100}, {50, 100}, {100, 100}}, {Point(20, 105), Point(60, 105)}},
      // Exactly two periods: the next edge starts with a whole gap (upwards, the text 5 left).
      {{{0, 100}, {80, 100}, {80, 150}}, {Point(20, 105), Point(60, 105), Point(75, 120)}},
      {{{0, 100}, {30, 100}}, {}},  // shorter than a period: only the line
  };
  for (const Case& c : cases) {
    auto f = Line(c.points, 20);
    TTextCatcher canvas;
    TDrawContext ctx;
    ctx.Canvas = &canvas;
    f->Paint(ctx);
    EXPECT_EQ(Texts(canvas), c.texts);
    if (c.texts.size() == 3) { EXPECT_EQ(canvas.Calls[2].Escapement, 900); }
  }
  TTextedLine* f = Add(Line({{0, 50}, {100, 50}}, 20).release());
  Paint();
  EXPECT_EQ(Pixel(10, 50), clBlue);  // line 0-20
  Integer red = 0;
  for (Integer x = 20; x < 40; ++x) red += Pixel(x, 52) == clRed && Pixel(x, 48) == clRed;
  EXPECT_GT(red, 8);  // text 20-40 centred on the line
  EXPECT_EQ(Pixel(50, 50), clBlue);
  EXPECT_EQ(Pixel(90, 50), clBlue);  // the rest 80-100
  EXPECT_EQ(Pixel(30, 57), clWhite);
  EXPECT_EQ(f->TextHeight, 10);
}

TEST_F(TextLines, GapZeroBecomesTheTextLengthAndBoundsGrow) {
  TTextedLine* f = Add(Line({{0, 0}, {100, 0}}, 0).release());
  TRect b;
  f->GetBounds(b);
  EXPECT_EQ(b, Rect(-2, -2, 102, 2));  // unpainted: the polyline's margins
  EXPECT_FALSE(f->HitTest({50, 7}, 1));
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  f->Paint(ctx);
  EXPECT_EQ(f->Gap, 20);
  f->GetBounds(b);
  EXPECT_EQ(b, Rect(-7, -7, 107, 7));
  EXPECT_TRUE(f->HitTest({50, 8}, 1));  // 4 + half the text height
  EXPECT_FALSE(f->HitTest({50, 10}, 1));
  f->Text.clear();  // an empty text: the plain polyline
  canvas.Calls.clear();
  f->Paint(ctx);
  EXPECT_TRUE(canvas.Calls.empty());
  f->Changed();
  Paint();
  EXPECT_EQ(Pixel(30, 0), clBlue);
}

// The drawing editor's font command sets a text figure's font through the hook the figure kinds
// install: the height divided by the figure's scale, and the figure told that it changed.
TEST_F(TextLines, TheFontHookSetsTheFontAndTellsTheFigure) {
  struct TCounting : TTextedLine {
    using TTextedLine::TTextedLine;
    void Changed() override {
      ++changes;
      TTextedLine::Changed();
    }
    int changes = 0;
  };
  TCounting f(nullptr);
  f.Scale = 2;
  ASSERT_EQ(FigureDialogHooks().TextFont(&f), &f.Font);
  TMyFont font;
  font.Height = 30;
  font.Name = "黑体";
  FigureDialogHooks().SetTextFont(&f, font);
  EXPECT_EQ(f.Font.Height, 15);
  EXPECT_EQ(f.Font.Name, "黑体");
  EXPECT_EQ(f.changes, 1);
}

TEST_F(TextLines, RecordAndLegacyVersions) {
  auto f = Line({{0, 0}, {10, 5}}, 2.5);
  f->Font.Style = 2;
  const std::string bytes = RecordBytes(*f);
  TTextedLine back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.Text, "abcd");
  EXPECT_EQ(back.Gap, 2.5);
  EXPECT_EQ(back.VertexCount(), 2);
  EXPECT_EQ(RecordBytes(back), bytes);

  // 1.0: a byte before the font; the font as a point size.
  TMemoryStream m;
  {
    TWriter w(m);
    TMulLine plain(nullptr);
    plain.WriteData(w);
    w.Write("\x09", 1);
    w.WriteString("f");
    w.WriteInteger(0);
    w.WriteInteger(12);
    w.Write("\x00", 1);
    w.WriteString("t");
    w.WriteFloat(0);
  }
  ReadingFileVersion = 1.0;
  ScreenPixelsPerInch = 96;
  TTextedLine old(nullptr);
  ReadRecord(old, m.Bytes());
  ReadingFileVersion = 3.01;
  EXPECT_EQ(old.Font.Height, -16);
  EXPECT_EQ(old.Text, "t");
  old.AddVertex({0, 0});
  old.AddVertex({50, 0});
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  old.Paint(ctx);
  EXPECT_EQ(old.Font.Height, 16);
  ASSERT_FALSE(canvas.Calls.empty());
  EXPECT_EQ(canvas.Calls[0].Height, 16);
}

TEST_F(TextLines, TheMultiLineToolDrawsOne) {
  UseTool("TTextedLine");
  Click(10, 10);
  Click(60, 10);
  RightClick(60, 10);
  ASSERT_EQ(FigureCount(), 1);
  auto* f = dynamic_cast<TTextedLine*>(Figure(0));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->VertexCount(), 2);
  EXPECT_EQ(f->Text, Utf8ToAnsi("文字"));
  EXPECT_DOUBLE_EQ(f->Font.Height, 12 / doc->Page->GetScale());
}

TEST_F(TextLines, WorkingCopyForm) {
  auto* f = Add(Line({{0, 0}, {10, 0}, {10, 10}}, 4).release());
  f->Text = "abc";
  f->Vertex(1)->IsArc = 1;
  f->Changed();
  view->Select(f, false);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    auto& p = dynamic_cast<TP_TextLine&>(form);
    EXPECT_EQ(p.GetCaption(), "定义字线属性");
    EXPECT_EQ(p.E_Gap->GetText(), Fixed3(p.Working->ToDisplayLength(4)));
    EXPECT_EQ(p.L_LineCount->GetCaption(), "共有 2 条边线");
    EXPECT_EQ(p.L_qdx->GetCaption(), "X: 0.000");
    p.E_Text->SetText("ABC");  // only the case: kept as it was
    p.E_Gap->SetText("-1");    // negative: ignored
    p.NextEdgeClick();
    EXPECT_TRUE(p.CK_Arc->GetChecked());
    EXPECT_EQ(p.E_Bj->GetText(), "0");  // radius below half the chord: built straight
    p.E_Bj->SetText(Fixed3(p.Working->ToDisplayLength(20)));
    p.NextEdgeClick();  // to the first edge and back: the typed radius stays
    p.NextEdgeClick();
    EXPECT_EQ(p.E_Bj->GetText(), Fixed3(p.Working->ToDisplayLength(20)));
    p.E_LineWidth->SetText("3");
    p.FormFont.Height = 30;
    return Integer(mrOk);
  });
  f->ShowProperties(view.get());
  EXPECT_EQ(f->Text, "abc");
  EXPECT_EQ(f->Gap, 4);
  EXPECT_NEAR(f->Vertex(1)->Radius, 20, 1e-9);
  EXPECT_EQ(f->Pen.GetWidth(), 3);
  EXPECT_EQ(f->Font.Height, 30);
  EXPECT_EQ(f->Segments[1].Kind, 1);
  EXPECT_EQ(doc->GetUndoCount(), 1);
  services->Dialogs.ModalScripts.push_back([](TForm& form) {
    dynamic_cast<TP_TextLine&>(form).E_Text->SetText("other");
    return Integer(mrCancel);
  });
  f->ShowProperties(view.get());
  EXPECT_EQ(f->Text, "abc");
  EXPECT_EQ(doc->GetUndoCount(), 1);
}

}  // namespace
}  // namespace kx::test
