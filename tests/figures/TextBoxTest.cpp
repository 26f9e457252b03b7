// The boxed texts: the edit box, the text box and the label: defaults, records with the legacy
// versions, handles on the plain and the turned box, painting by pixels, text cutting, the forms
// and the one-point tool.
#include "FigureFixture.h"
#include "TextCatcher.h"
#include "figures/TxLabel.h"
#include "figures/XLabel.h"
#include "figures/forms/TextBoxForms.h"
#include "platform/graphics/Graphics.h"
#include "platform/rtl/CodePage.h"

namespace kx::test {
namespace {

class TextBoxes : public FigureFixture {
 protected:
  TextBoxes() : fixed_(GetFixedMetricsFonts()) { SetFixedMetricsFonts(true); }
  ~TextBoxes() override {
    SetFixedMetricsFonts(fixed_);
    ReadingFileVersion = 3.01;
  }
  template <class Form>
  void Run(TCustomFigure* f, std::function<Integer(Form&)> script) {
    services->Dialogs.ModalScripts.push_back([script](TForm& form) { return script(dynamic_cast<Form&>(form)); });
    f->ShowProperties(view.get());
  }
  // Whether some pixel of the logical rectangle has colour C.
  bool Shows(TColor c, Integer x0, Integer y0, Integer x1, Integer y1) {
    for (Integer x = x0; x <= x1; ++x)
      for (Integer y = y0; y <= y1; ++y)
        if (Pixel(x, y) == c) return true;
    return false;
  }

 private:
  bool fixed_;
};

TEST_F(TextBoxes, NewBoxesAndTheirDefaults) {
  TmyEdit e(nullptr);
  EXPECT_EQ(e.Width, 100);
  EXPECT_EQ(e.Height, 20);
  EXPECT_EQ(e.Text, Utf8ToAnsi("编辑框"));
  EXPECT_EQ(e.KindName, Utf8ToAnsi("编辑框"));
  EXPECT_EQ(e.Pen.GetStyle(), psClear);
  EXPECT_EQ(e.Brush.GetStyle(), bsClear);
  TmyMemo m(nullptr);
  EXPECT_EQ(m.Height, 100);
  ASSERT_EQ(m.Lines.Count(), 1);
  EXPECT_EQ(m.Lines.Get(0), Utf8ToAnsi("文本框"));
  TmyLabel l(nullptr);
  EXPECT_EQ(l.Width, 100);
  EXPECT_EQ(l.Height, 20);
  EXPECT_EQ(l.Text, Utf8ToAnsi("标签"));
  EXPECT_EQ(l.Pen.GetStyle(), psClear);
  EXPECT_NE(FigureTextFont(&l), nullptr);
  EXPECT_NE(FigureTextFont(&m), nullptr);
}

TEST_F(TextBoxes, RecordsRoundTripAndLegacyVersions) {
  TmyMemo m(nullptr);
  m.X = 3, m.Y = -4, m.Width = 50, m.Height = 30;
  m.Lines.Clear();
  m.Lines.Add("a");
  m.Lines.Add(Utf8ToAnsi("乙"));
  m.Font.Style = 5;
  const std::string bytes = RecordBytes(m);
  TmyMemo back(nullptr);
  ReadRecord(back, bytes);
  EXPECT_EQ(back.Lines.Count(), 2);
  EXPECT_EQ(back.Font.Style, 5);
  EXPECT_EQ(RecordBytes(back), bytes);

  // A stored count of 0 keeps the default line.
  TmyMemo empty(nullptr);
  empty.Lines.Clear();
  const std::string none = RecordBytes(empty);
  TmyMemo fresh(nullptr);
  ReadRecord(fresh, none);
  ASSERT_EQ(fresh.Lines.Count(), 1);
  EXPECT_EQ(fresh.Lines.Get(0), Utf8ToAnsi("文本框"));

  // Version 1.0: legacy values around the font; 2.12 and older: the font as a point size.
  TmyEdit e(nullptr);
  TMemoryStream m10;
  {
    TWriter w(m10);
    TCustomFigure plain(nullptr);
    plain.WriteData(w);
    for (double v : {1.0, 2.0, 60.0, 15.0}) w.WriteFloat(v);
    w.Write("\x07", 1);
    w.WriteString("Arial");
    w.WriteInteger(255);
    w.WriteInteger(9);  // points
    w.Write("\x01", 1);
    w.Write("\x00", 1);
    w.WriteBoolean(true);
    w.WriteBoolean(true);   // auto size
    w.WriteBoolean(false);
    w.WriteString("abc");
  }
  ReadingFileVersion = 1.0;
  ScreenPixelsPerInch = 96;
  ReadRecord(e, m10.Bytes());
  ReadingFileVersion = 3.01;
  EXPECT_EQ(e.Width, 60);
  EXPECT_EQ(e.Font.Name, "Arial");
  EXPECT_EQ(e.Font.Height, -12);
  EXPECT_EQ(e.Font.Style, 1);
  EXPECT_TRUE(e.AutoSize);
  EXPECT_EQ(e.Text, "abc");
  Add(new TmyEdit(nullptr))->Assign(&e);
  Paint();
  EXPECT_EQ(dynamic_cast<TmyEdit*>(Figure(0))->Font.Height, 12);  // made positive by painting

  // The label's version-1.0 frame byte gives its border.
  TmyLabel l(nullptr);
  TMemoryStream l10;
  {
    TWriter w(l10);
    TCustomFigure plain(nullptr);
    plain.WriteData(w);
    for (double v : {0.0, 0.0, 10.0, 10.0}) w.WriteFloat(v);
    w.Write("\x01", 1);
    w.WriteString("f");
    w.WriteInteger(0);
    w.WriteInteger(12);
    w.Write("\x00", 1);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteBoolean(false);
    w.WriteString("t");
  }
  ReadingFileVersion = 1.0;
  ReadRecord(l, l10.Bytes());
  EXPECT_EQ(l.Pen.GetStyle(), psSolid);
  EXPECT_EQ(l.Text, "t");
}

TEST_F(TextBoxes, HandlesOfThePlainAndTheTurnedBox) {
  TmyEdit e(nullptr);
  e.X = 10, e.Y = 10;
  e.Changed();
  TPoint h;
  e.GetHandle(5, h);
  EXPECT_EQ(h, Point(110, 30));
  e.MoveHandle(4, Point(5, 0), nullptr);  // left of the left side: nothing
  EXPECT_EQ(e.Width, 100);
  e.MoveHandle(2, Point(0, 15), nullptr);
  EXPECT_EQ(e.Y, 15);
  EXPECT_EQ(e.Height, 15);

  TmyLabel l(nullptr);
  l.Scale = 2;
  l.MoveHandle(3, Point(60, 0), nullptr);
  EXPECT_EQ(l.Width, 30);  // the distance over S
  l.AutoSize = true;
  l.MoveHandle(3, Point(80, 0), nullptr);
  EXPECT_EQ(l.Width, 30);
  l.AutoSize = false;
  l.Scale = 1;
  l.Angle = 90;
  l.Width = 100, l.Height = 20;
  l.GetHandle(3, h);
  EXPECT_EQ(h, Point(0, 100));
  l.GetHandle(5, h);
  EXPECT_EQ(h, Point(-20, 100));
  TRect b;
  l.GetBounds(b);
  EXPECT_EQ(b, Rect(-20, 0, 0, 100));
  // The bottom side dragged across the turned box: the corner moves along the turned axis.
  l.MoveHandle(2, Point(-5, 50), nullptr);
  EXPECT_NEAR(l.Height, 15, 1e-9);
  EXPECT_NEAR(l.X, -5, 1e-9);
  EXPECT_NEAR(l.Y, 0, 1e-9);
  l.RotateByHandle(3, Point(-5, -100), nullptr);
  EXPECT_NEAR(l.Angle, 270, 1e-9);
}

TEST_F(TextBoxes, CuttingTextIntoLines) {
  const AnsiString gbk = Utf8ToAnsi("甲乙");  // two characters of two bytes
  struct Case {
    AnsiString text;
    Int64 n, max;
    std::vector<AnsiString> lines;
  };
  const Case cases[] = {
      {"abcdefg", 3, 9, {"abc", "def", "g"}},
      {"abcdefg", 3, 2, {"abc", "def"}},                         // cut off at the line limit
      {"a" + gbk, 2, 9, {"a", gbk.substr(0, 2), gbk.substr(2)}},  // never split: the line ends early
      {gbk, 1, 9, {}},                                           // a line that takes nothing ends it
      {"ab", 0, 1000000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(CutTextLines(c.text, c.n, c.max), c.lines) << c.text;
}

TEST_F(TextBoxes, PaintingEditBoxAndTurnedLabel) {
  auto* e = Add(new TmyEdit(nullptr));
  e->X = 20, e->Y = 50, e->Width = 80, e->Height = 20;
  e->Text = "ab";
  e->Font.Color = clRed;
  e->Font.Height = 10;
  e->Pen.SetStyle(psSolid);
  e->Pen.SetColor(clBlue);
  e->Changed();
  Paint();
  EXPECT_EQ(Pixel(60, 70), clBlue);           // the frame
  EXPECT_TRUE(Shows(clRed, 23, 61, 32, 69));  // the text under the top edge, 3 units in
  EXPECT_FALSE(Shows(clRed, 23, 51, 32, 58));
  EXPECT_FALSE(Shows(clRed, 15, 61, 22, 69));

  // At 90 degrees the label's text runs up from the box's upper-left corner.
  TmyLabel l(nullptr);
  l.X = 150, l.Y = 50, l.Angle = 90;
  l.Text = "abcd";
  l.Font.Height = 10;
  l.AutoSize = true;
  l.Changed();
  TTextCatcher canvas;
  TDrawContext ctx;
  ctx.Canvas = &canvas;
  l.Paint(ctx);
  ASSERT_EQ(canvas.Calls.size(), 1u);
  EXPECT_EQ(canvas.Calls[0].Escapement, 900);
  EXPECT_EQ(canvas.Calls[0].X, 130);  // the upper edge (x = 150 - 20) stays
  EXPECT_EQ(canvas.Calls[0].Y, 50);
  EXPECT_NEAR(l.Width, 20, 1e-9);  // auto size: four characters of 5
  EXPECT_EQ(l.Height, 10);
  EXPECT_NEAR(l.X, 140, 1e-9);

  // Wrapped: lines of the box's width, one font height apart down the turned box.
  l.AutoSize = false;
  l.Angle = 0;
  l.X = 0, l.Y = 0, l.Width = 10, l.Height = 25;
  l.Text = "abcdefghij";
  canvas.Calls.clear();
  l.Paint(ctx);
  ASSERT_EQ(canvas.Calls.size(), 2u);  // 25 / 10: two lines of 2 characters
  EXPECT_EQ(canvas.Calls[0].Text, "ab");
  EXPECT_EQ(canvas.Calls[0].Y, 25);
  EXPECT_EQ(canvas.Calls[1].Text, "cd");
  EXPECT_EQ(canvas.Calls[1].Y, 15);
  EXPECT_EQ(canvas.Calls[1].Escapement, 0);
}

TEST_F(TextBoxes, AutoSizeKeepsTheTopEdge) {
  auto* e = Add(new TmyEdit(nullptr));
  e->Text = "abcd";
  e->Font.Height = 10;
  e->AutoSize = true;
  e->Y = 0, e->Height = 20;
  Paint();
  EXPECT_EQ(e->Height, 10);
  EXPECT_EQ(e->Y, 10);
  EXPECT_EQ(e->Width, 20);
  e->Font.Height = 16;
  Paint();
  EXPECT_EQ(e->Y + e->Height, 20);
  EXPECT_EQ(e->Width, 32);
}

TEST_F(TextBoxes, EditFormAppliesInOrderAndKeepsCaseChanges) {
  auto* e = Add(new TmyEdit(nullptr));
  e->Text = "abc";
  e->Scale = 2;
  view->Select(e, false);
  Run<TP_Edit>(e, [](TP_Edit& f) {
    EXPECT_EQ(f.GetCaption(), "定义编辑框属性");
    EXPECT_EQ(f.E_Width->GetText(), "200.000");
    EXPECT_EQ(f.E_Text->GetText(), "abc");
    EXPECT_FALSE(f.CK_Frame->GetChecked());
    EXPECT_TRUE(f.CK_Transparent->GetChecked());
    EXPECT_EQ(f.FormFont.Height, 24);
    f.E_Text->SetText("ABC");
    f.E_Width->SetText("50");
    f.CK_Frame->SetChecked(true);
    f.CK_Transparent->SetChecked(false);
    f.CK_AutoSize->SetChecked(true);
    return Integer(mrOk);
  });
  EXPECT_EQ(e->Text, "ABC");
  EXPECT_EQ(e->Width, 25);
  EXPECT_EQ(e->Pen.GetStyle(), psSolid);
  EXPECT_EQ(e->Brush.GetStyle(), bsSolid);
  EXPECT_TRUE(e->AutoSize);
  EXPECT_EQ(e->Font.Height, 12);
  EXPECT_EQ(doc->GetUndoCount(), 1);

  // A bad height ends the applying: the width before it stays, the text after it does not.
  Run<TP_Edit>(e, [](TP_Edit& f) {
    f.E_Width->SetText("60");
    f.E_Height->SetText("x");
    f.E_Text->SetText("later");
    return Integer(mrOk);
  });
  EXPECT_EQ(e->Width, 30);
  EXPECT_EQ(e->Text, "ABC");
  EXPECT_EQ(doc->GetUndoCount(), 2);
  Run<TP_Edit>(e, [](TP_Edit& f) {
    f.E_Text->SetText("gone");
    return Integer(mrCancel);
  });
  EXPECT_EQ(e->Text, "ABC");
  EXPECT_EQ(doc->GetUndoCount(), 2);
}

TEST_F(TextBoxes, MemoAndLabelForms) {
  auto* m = Add(new TmyMemo(nullptr));
  view->Select(m, false);
  Run<TP_Memo>(m, [](TP_Memo& f) {
    EXPECT_EQ(f.CK_AutoSize, nullptr);
    EXPECT_EQ(f.M_Text->Lines().Count(), 1);
    f.M_Text->SetText("one\ntwo");
    return Integer(mrOk);
  });
  ASSERT_EQ(m->Lines.Count(), 2);
  EXPECT_EQ(m->Lines.Get(1), "two");

  auto* l = Add(new TmyLabel(nullptr));
  l->Angle = 30.4;
  view->Select(l, false);
  Run<TP_XLabel>(l, [](TP_XLabel& f) {
    EXPECT_EQ(f.GetCaption(), "定义标签属性");
    EXPECT_EQ(f.E_Xzjd->GetText(), "30");
    f.E_Xzjd->SetText("400.5");
    f.E_Width->SetText("-5");  // no lower bound
    f.E_Text->SetText("x");
    return Integer(mrOk);
  });
  EXPECT_EQ(l->Angle, 400.5);
  EXPECT_EQ(l->Width, -5);
  EXPECT_EQ(l->Text, "x");
}

TEST_F(TextBoxes, InPlaceEditorTakesItsTextBack) {
  auto* e = Add(new TmyEdit(nullptr));
  e->BeginEdit(view.get());
  ASSERT_NE(e->Editor(), nullptr);
  EXPECT_EQ(e->Editor()->GetText(), "编辑框");
  e->Editor()->SetText("new");
  view->Select(e, false);
  view->Deselect(e);
  EXPECT_EQ(e->Editor(), nullptr);
  EXPECT_EQ(e->Text, "new");
  auto* m = Add(new TmyMemo(nullptr));
  m->BeginEdit(view.get());
  ASSERT_NE(m->Editor(), nullptr);
  m->Editor()->SetText("a\nb");
  m->EndEdit(view.get());
  EXPECT_EQ(m->Lines.Count(), 2);
  m->BeginEdit(view.get());  // the view frees the editor first
  view.reset();
  EXPECT_EQ(m->Editor(), nullptr);
}

TEST_F(TextBoxes, TheOnePointToolPlacesALabel) {
  UseTool("TmyLabel");
  Click(40, 30);
  ASSERT_EQ(FigureCount(), 1);
  auto* l = dynamic_cast<TmyLabel*>(Figure(0));
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->X, 40);
  EXPECT_EQ(l->Y, 30);
  EXPECT_DOUBLE_EQ(l->Scale, 1 / doc->Page->GetScale());
}

}  // namespace
}  // namespace kx::test
